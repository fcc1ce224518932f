// The snippets of a content search's rows; see content_results.h.
#include "app/content_results.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolTip>

#include <exception>

#include "app/topic_list_model.h"
#include "archive/content_search.h"
#include "base/codepage.h"

namespace zenta {

ContentResults::ContentResults(QTableView* grid, TopicListModel* model, QLabel* line, Connection& connection,
                               QObject* parent)
    : QObject(parent), grid_(grid), model_(model), line_(line), connection_(connection) {
    line_->hide();
    // Any new list (a forum, another search, a closed list) ends what this one showed; a
    // content search shows its words again once its rows are in.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { Clear(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowLine(); });
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
}

void ContentResults::Show(const std::string& words) {
    Clear();
    active_ = true;
    words_ = words;
    ShowLine();
}

void ContentResults::Clear() {
    active_ = false;
    words_.clear();
    snippets_.clear();
    line_->clear();
    line_->hide();
}

QString ContentResults::SnippetOfRow(int row) {
    if (!active_ || row < 0 || row >= model_->rowCount()) return {};
    const Value& key = model_->TopicId(row);
    if (key.kind() != Value::Kind::Integer) return {};
    auto [at, added] = snippets_.try_emplace(key.integer());
    if (!added) return at->second;
    try {
        // One line: the text's own line breaks and runs of blanks become single spaces.
        at->second =
            QString::fromStdString(FromNarrow(ContentSnippet(connection_, key.integer(), words_))).simplified();
    } catch (const std::exception& error) {
        // Asked for outside any handler (a tooltip, the current row moving): said in place.
        at->second = QStringLiteral("(where the words are could not be read: %1)").arg(QString::fromUtf8(error.what()));
    }
    return at->second;
}

void ContentResults::ShowLine() {
    // The line goes with the grid: none over the search panel, which hides the grid.
    const bool shown = active_ && !grid_->isHidden();
    if (shown) {
        const QModelIndex current = grid_->currentIndex();
        const QString snippet = current.isValid() ? SnippetOfRow(current.row()) : QString();
        line_->setText(current.isValid() ? QStringLiteral("Found: ") + snippet
                                         : QStringLiteral("Click a row to see where the words were found"));
        line_->setToolTip(snippet);
    }
    line_->setVisible(shown);
}

bool ContentResults::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        ShowLine();
    } else if (watched == grid_->viewport() && event->type() == QEvent::ToolTip && active_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex at = grid_->indexAt(help->pos());
        const QString snippet = at.isValid() ? SnippetOfRow(at.row()) : QString();
        if (!snippet.isEmpty()) {
            QToolTip::showText(help->globalPos(), snippet, grid_->viewport(), grid_->visualRect(at));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zenta
