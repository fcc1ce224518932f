#include "archive/topic_window.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/errors.h"

namespace zenta {

TopicWindow::TopicWindow(Connection& connection, TopicListFill fill, std::size_t messageBytes,
                         std::optional<std::int64_t> length)
    : query_(&connection), fill_(std::move(fill)), messageBytes_(messageBytes), length_(length) {}

namespace {

const char* const kChanged = "the topic list changed while it was shown";

// The key of the walk's current row.
std::int64_t KeyOf(Query& walk) {
    const Value key = walk.Fields(0);
    if (key.kind() == Value::Kind::Integer) return key.integer();
    walk.Close();
    throw DatabaseError("a topic's key is not a whole number; the list cannot be read by key");
}

}  // namespace

bool TopicWindow::WalkSome(std::int64_t keys) {
    if (walked_) return true;
    fill_(query_, walkedRows_ == 0 ? TopicKeyRange{} : TopicKeyRange{TopicKeyRange::Side::Below, lastKey_},
          TopicColumns::Keys);
    for (std::int64_t walked = 0; walked < keys && !query_.Eof(); query_.Next(), ++walked) {
        lastKey_ = KeyOf(query_);
        if (++walkedRows_ % kBlockRows == 0) blockEnds_[walkedRows_ / kBlockRows] = lastKey_;
    }
    walked_ = query_.Eof();
    query_.Close();
    // The walk ends on another length than the one given (the archive changed): blocks found
    // from the lowest key may be misplaced. Those the walk passed it has placed anew.
    if (walked_ && length_ && *length_ != walkedRows_) kept_.clear();
    return walked_;
}

void TopicWindow::WalkUp(std::int64_t keys) {
    // From the lowest key: every key is above the lowest whole number there is.
    fill_(query_,
          {TopicKeyRange::Side::Above, bottomRows_ == 0 ? std::numeric_limits<std::int64_t>::min() : bottomKey_},
          TopicColumns::Keys);
    for (std::int64_t walked = 0; walked < keys && bottomRows_ < *length_ && !query_.Eof(); query_.Next(), ++walked) {
        bottomKey_ = KeyOf(query_);
        const std::int64_t row = *length_ - 1 - bottomRows_++;
        if ((row + 1) % kBlockRows == 0) blockEnds_[(row + 1) / kBlockRows] = bottomKey_;
    }
    query_.Close();
}

void TopicWindow::FindBlockEnd(std::int64_t block) {
    const std::int64_t last = block * kBlockRows - 1;  // the row whose key ends the block before
    if (length_ && !walked_ && *length_ - 1 - last < last - walkedRows_) {
        WalkUp(*length_ - last - bottomRows_);
    } else {
        while (walkedRows_ <= last && !walked_) WalkSome(last + 1 - walkedRows_);
    }
    // The walk ended before that row: the archive changed under the list.
    if (!blockEnds_.contains(block)) throw DatabaseError(kChanged);
}

const TopicRow& TopicWindow::Row(std::int64_t row) {
    if (row < 0 || row >= Rows()) throw Error("row " + std::to_string(row) + " is not in the topic list");
    const std::int64_t block = row / kBlockRows;
    if (block > 0 && !blockEnds_.contains(block)) FindBlockEnd(block);
    const std::vector<TopicRow>& rows = ReadBlock(block);
    const auto place = static_cast<std::size_t>(row % kBlockRows);
    if (place >= rows.size()) throw DatabaseError(kChanged);
    return rows[place];
}

const std::vector<TopicRow>& TopicWindow::ReadBlock(std::int64_t block) {
    auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Block& kept) { return kept.first == block; });
    if (found != kept_.end()) {
        kept_.splice(kept_.begin(), kept_, found);
        return kept_.front().second;
    }
    std::vector<TopicRow> rows;
    fill_(query_, block == 0 ? TopicKeyRange{} : TopicKeyRange{TopicKeyRange::Side::Below, blockEnds_.at(block)},
          TopicColumns::Rows);
    for (; !query_.Eof() && static_cast<std::int64_t>(rows.size()) < kBlockRows; query_.Next())
        rows.push_back(ReadListedTopicRow(query_, messageBytes_));
    query_.Close();
    kept_.emplace_front(block, std::move(rows));
    if (kept_.size() > kBlocksKept) kept_.pop_back();
    return kept_.front().second;
}

}  // namespace zenta
