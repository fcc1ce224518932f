#include "app/topic_list_model.h"

#include <QElapsedTimer>

#include "archive/query.h"
#include "base/codepage.h"
#include "base/errors.h"

namespace zenta {
namespace {

constexpr int kBatch = 64;             // rows read at a time from a list without a window: a few screens
constexpr int kFirstKeys = 256;        // keys walked before the first paint: a few screens
constexpr int kSliceKeys = 2048;       // keys a step of the walk covers
constexpr int kSliceMs = 5;            // a slice of the walk stops after this, so the window stays live

QVariant Shown(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            return {};
        case Value::Kind::Integer:
            return QVariant::fromValue<qlonglong>(value.integer());
        case Value::Kind::Real:
            return value.real();
        case Value::Kind::Text:
            return QString::fromStdString(FromNarrow(value.text()));
    }
    return {};
}

}  // namespace

TopicListModel::TopicListModel(Query& rs, QObject* parent) : QAbstractTableModel(parent), rs_(rs) {
    walking_.setInterval(0);
    connect(&walking_, &QTimer::timeout, this, [this] { WalkSlice(); });
}

void TopicListModel::TakeColumnNames() {
    names_.clear();
    for (int i = 0; i < rs_.FieldCount(); ++i) names_.push_back(QString::fromStdString(FromNarrow(rs_.FieldName(i))));
}

void TopicListModel::Reload() {
    walking_.stop();
    // A closed list: the archive may have been written since (Add data closes it first).
    if (counter_ && !rs_.Active()) counter_->Forget();
    beginResetModel();
    window_.reset();
    windowRows_ = 0;
    rows_.clear();
    TakeColumnNames();
    endResetModel();
    if (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
}

void TopicListModel::ShowForum(Connection& connection, const std::string& caption) {
    std::optional<std::int64_t> length;
    try {
        if (!counter_) counter_ = std::make_unique<ListingCounter>(connection);
        length = counter_->CountForum(caption);
    } catch (const Error&) {
        // Counted by walking it instead.
    }
    ShowWindow(
        connection,
        [&connection, caption](Query& q, const TopicKeyRange& range, TopicColumns columns) {
            ListForumTopics(q, connection, caption, range, columns);
        },
        length);
}

void TopicListModel::ShowSearch(Connection& connection, SearchBy by, const std::string& words) {
    ShowWindow(
        connection,
        [&connection, by, words](Query& q, const TopicKeyRange& range, TopicColumns columns) {
            SearchTopics(q, connection, by, words, range, columns);
        },
        std::nullopt);
}

void TopicListModel::ShowWindow(Connection& connection, TopicListFill fill, std::optional<std::int64_t> length) {
    if (rs_.FieldCount() != static_cast<int>(kTopicRowColumns.size())) return Reload();
    walking_.stop();
    beginResetModel();
    rows_.clear();
    TakeColumnNames();
    window_ = std::make_unique<TopicWindow>(connection, std::move(fill), kListedMessageBytes, length);
    try {
        window_->WalkSome(kFirstKeys);
    } catch (const Error&) {
        window_.reset();
    }
    windowRows_ = window_ ? static_cast<int>(window_->Rows()) : 0;
    endResetModel();
    if (!window_) {
        if (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
    } else if (!window_->Walked()) {
        walking_.start();
    }
}

void TopicListModel::WalkSlice() {
    bool done = false;
    QElapsedTimer slice;
    slice.start();
    try {
        while (!done && slice.elapsed() < kSliceMs) done = window_->WalkSome(kSliceKeys);
    } catch (const Error&) {
        done = true;  // a list that cannot be walked further ends where it broke
    }
    if (done) walking_.stop();
    TakeWindowRows();
}

// Tells the grid of the rows the window has now: more as a search is counted, and another
// length where a walk found the archive changed.
void TopicListModel::TakeWindowRows() {
    const int rows = static_cast<int>(window_->Rows());
    if (rows > windowRows_) {
        beginInsertRows(QModelIndex(), windowRows_, rows - 1);
        windowRows_ = rows;
        endInsertRows();
    } else if (rows < windowRows_) {
        beginRemoveRows(QModelIndex(), rows, windowRows_ - 1);
        windowRows_ = rows;
        endRemoveRows();
    }
}

bool TopicListModel::Counted() const { return window_ ? window_->Counted() : !canFetchMore(QModelIndex()); }

int TopicListModel::RowsHeld() const {
    return window_ ? static_cast<int>(window_->BlocksKept() * TopicWindow::kBlockRows) : static_cast<int>(rows_.size());
}

const TopicRow* TopicListModel::Row(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    if (!window_) return &rows_[row];
    try {
        return &window_->Row(row);
    } catch (const Error&) {
        // The view asks for rows outside any handler: a row that cannot be read shows empty.
        return nullptr;
    }
}

Value TopicListModel::TopicId(int row) const {
    const TopicRow* found = Row(row);
    return found ? (*found)[topic_row::kTopicId] : Value();
}

int TopicListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return window_ ? windowRows_ : static_cast<int>(rows_.size());
}

int TopicListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant TopicListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= static_cast<int>(kTopicRowColumns.size()))
        return {};
    const TopicRow* row = Row(index.row());
    return row ? Shown((*row)[index.column()]) : QVariant();
}

QVariant TopicListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    return names_[section];
}

Qt::ItemFlags TopicListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool TopicListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !window_ && rs_.Active() && !rs_.Eof() &&
           rs_.FieldCount() == static_cast<int>(kTopicRowColumns.size());
}

void TopicListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    std::vector<TopicRow> batch;
    try {
        for (; !rs_.Eof() && static_cast<int>(batch.size()) < kBatch; rs_.Next())
            batch.push_back(ReadListedTopicRow(rs_, kListedMessageBytes));
    } catch (const Error&) {
        // The view asks for rows outside any handler: a list that cannot be read further
        // ends where it broke.
        rs_.Close();
    }
    if (batch.empty()) return;
    int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
    for (TopicRow& row : batch) rows_.push_back(std::move(row));
    endInsertRows();
}

}  // namespace zenta
