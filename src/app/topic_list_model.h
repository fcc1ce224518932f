// The topic grid's model: the rows of the topic list `rs`, each column under its column name,
// read-only. A forum's listing or a search is shown through a window over it: the scroll bar
// spans every row (a search's once its keys are counted, in short slices behind its first
// rows), and the rows in view are read a block at a time by key, only the last blocks read
// kept. A list that has no window (topics in a given order) is read from `rs` as it comes
// into view. Of each message only the start the grid can show is kept.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/topic_count.h"
#include "archive/topic_list.h"
#include "archive/topic_window.h"

namespace zenta {

class Connection;
class Query;

class TopicListModel : public QAbstractTableModel {
public:
    explicit TopicListModel(Query& rs, QObject* parent = nullptr);

    // Takes the list anew from `rs`, read in its order as the grid scrolls: after a list that
    // has no window, or once `rs` was closed (no rows).
    void Reload();
    // Show the forum listing or the search just opened on `rs` through a window over it: a
    // forum's length is counted from the indexes before the first paint where it can be,
    // otherwise (and a search's always) in slices behind the first rows. A list that cannot
    // be read by key is read from `rs` as Reload reads it.
    void ShowForum(Connection& connection, const std::string& caption);
    void ShowSearch(Connection& connection, SearchBy by, const std::string& words);
    // Whether the grid has the list's full length.
    bool Counted() const;
    // The rows held in memory now.
    int RowsHeld() const;
    // The TOPIC_ID of a row as the list gave it; Null when the row cannot be read.
    Value TopicId(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void ShowWindow(Connection& connection, TopicListFill fill, std::optional<std::int64_t> length);
    void TakeColumnNames();
    void WalkSlice();
    void TakeWindowRows();
    const TopicRow* Row(int row) const;

    Query& rs_;
    std::vector<QString> names_;
    std::vector<TopicRow> rows_;  // a list without a window: every row read so far
    std::unique_ptr<TopicWindow> window_;
    int windowRows_ = 0;  // the window's rows the grid has been told of
    QTimer walking_;
    // Kept between listings; forgotten when Reload finds `rs` closed, as it is after every
    // write to the archive.
    std::unique_ptr<ListingCounter> counter_;
};

}  // namespace zenta
