// What the topic grid shows of a content search beyond its ten columns: where the words were
// found in each topic (the text around the first place), as the row's tooltip and on the
// line under the grid for the current row. Each topic's snippet is looked up only when its
// row is asked for, and kept until the grid's list changes.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>

class QLabel;
class QTableView;

namespace zenta {

class Connection;
class TopicListModel;

class ContentResults : public QObject {
    Q_OBJECT

public:
    // `line` sits under `grid`; both belong to the caller. The grid's model is `model`.
    ContentResults(QTableView* grid, TopicListModel* model, QLabel* line, Connection& connection,
                   QObject* parent = nullptr);

    // The grid now lists the topics a content search for `words` (narrow) found.
    void Show(const std::string& words);
    // Whether the grid lists a content search's topics.
    bool Active() const { return active_; }
    // The words (narrow) of the search the grid lists; empty when it lists none.
    const std::string& Words() const { return words_; }
    // Where the words were found in the topic of the grid's row (UTF-8 for the window).
    QString SnippetOfRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Clear();
    void ShowLine();

    QTableView* grid_;
    TopicListModel* model_;
    QLabel* line_;
    Connection& connection_;
    bool active_ = false;
    std::string words_;
    std::unordered_map<std::int64_t, QString> snippets_;
};

}  // namespace zenta
