#include "archive/topic_window.h"

#include <algorithm>
#include <string>

#include "base/errors.h"

namespace zenta {

TopicWindow::TopicWindow(Connection& connection, TopicListFill fill, std::size_t messageBytes,
                         std::optional<std::int64_t> length)
    : query_(&connection), fill_(std::move(fill)), messageBytes_(messageBytes), length_(length) {}

bool TopicWindow::WalkSome(std::int64_t keys) {
    if (walked_) return true;
    fill_(query_, walkedRows_ == 0 ? TopicKeyRange{} : TopicKeyRange{TopicKeyRange::Side::Below, lastKey_},
          TopicColumns::Keys);
    for (std::int64_t walked = 0; walked < keys && !query_.Eof(); query_.Next(), ++walked) {
        const Value key = query_.Fields(0);
        if (key.kind() != Value::Kind::Integer) {
            query_.Close();
            throw DatabaseError("a topic's key is not a whole number; the list cannot be read by key");
        }
        if (walkedRows_ > 0 && walkedRows_ % kBlockRows == 0) blockEnds_.push_back(lastKey_);
        lastKey_ = key.integer();
        ++walkedRows_;
    }
    walked_ = query_.Eof();
    query_.Close();
    return walked_;
}

const TopicRow& TopicWindow::Row(std::int64_t row) {
    if (row < 0 || row >= Rows()) throw Error("row " + std::to_string(row) + " is not in the topic list");
    // A row the walk has not reached yet (a jump soon after the list was opened): walk to it.
    while (row >= walkedRows_ && !walked_) WalkSome(row + 1 - walkedRows_);
    // Fewer rows than counted: the archive changed under the list.
    const char* changed = "the topic list changed while it was shown";
    if (row >= walkedRows_) throw DatabaseError(changed);
    const std::vector<TopicRow>& rows = ReadBlock(row / kBlockRows);
    const auto place = static_cast<std::size_t>(row % kBlockRows);
    if (place >= rows.size()) throw DatabaseError(changed);
    return rows[place];
}

const std::vector<TopicRow>& TopicWindow::ReadBlock(std::int64_t block) {
    auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Block& kept) { return kept.first == block; });
    if (found != kept_.end()) {
        kept_.splice(kept_.begin(), kept_, found);
        return kept_.front().second;
    }
    std::vector<TopicRow> rows;
    fill_(query_, block == 0 ? TopicKeyRange{} : TopicKeyRange{TopicKeyRange::Side::Below, blockEnds_.at(block - 1)},
          TopicColumns::Rows);
    for (; !query_.Eof() && static_cast<std::int64_t>(rows.size()) < kBlockRows; query_.Next())
        rows.push_back(ReadListedTopicRow(query_, messageBytes_));
    query_.Close();
    kept_.emplace_front(block, std::move(rows));
    if (kept_.size() > kBlocksKept) kept_.pop_back();
    return kept_.front().second;
}

}  // namespace zenta
