// A window over a topic list of any length (a forum's listing or a search): the list's keys
// alone are walked, a slice at a time, counting its rows and noting the key that ends each
// block of rows; any block is then read by key, never by offset, so a row deep in the list
// costs what the first one does. Only the last blocks read are kept, whatever the length.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "archive/query.h"
#include "archive/topic_list.h"

namespace zenta {

// Runs the list's statement on `rs` for a range of keys: its rows, or its keys alone.
using TopicListFill = std::function<void(Query& rs, const TopicKeyRange& range, TopicColumns columns)>;

class TopicWindow {
public:
    static constexpr std::int64_t kBlockRows = 64;
    static constexpr std::size_t kBlocksKept = 32;

    // Of each message the window keeps its first `messageBytes` bytes (what a list can show).
    // `length`, when known beforehand, is the list's number of rows: the window spans them all
    // at once, and walks the keys only to find where its blocks begin.
    TopicWindow(Connection& connection, TopicListFill fill, std::size_t messageBytes,
                std::optional<std::int64_t> length = std::nullopt);

    // Walks up to `keys` more keys from where the walk stopped. True once every key is
    // walked. A key that is no whole number raises DatabaseError: such a list cannot be read
    // by key.
    bool WalkSome(std::int64_t keys);
    bool Walked() const { return walked_; }
    // Whether Rows() is the list's length: it was known beforehand or every key is walked.
    bool Counted() const { return walked_ || length_.has_value(); }
    // The list's length once Counted(), otherwise the rows walked so far. A walk that ends
    // on another length than the one given (the archive changed) is believed.
    std::int64_t Rows() const { return walked_ ? walkedRows_ : length_.value_or(walkedRows_); }

    // A row (row < Rows()); its block is read when it is not kept. When the walk has not
    // reached it, the keys are walked to it first: on down from where the walk stopped, or,
    // the length known, up from the lowest key when that is nearer (a jump to the end). The
    // reference holds until the next call.
    const TopicRow& Row(std::int64_t row);
    std::size_t BlocksKept() const { return kept_.size(); }

private:
    using Block = std::pair<std::int64_t, std::vector<TopicRow>>;  // its number, its rows

    void FindBlockEnd(std::int64_t block);
    void WalkUp(std::int64_t keys);
    const std::vector<TopicRow>& ReadBlock(std::int64_t block);

    Query query_;
    TopicListFill fill_;
    std::size_t messageBytes_;
    std::optional<std::int64_t> length_;
    bool walked_ = false;
    std::int64_t walkedRows_ = 0;
    // The walk down from the highest key: the key it stopped at.
    std::int64_t lastKey_ = 0;
    // With a known length, rows near the end are found by walking up from the lowest key:
    // the keys walked so, and the last of them.
    std::int64_t bottomRows_ = 0;
    std::int64_t bottomKey_ = 0;
    // Block b (b >= 1) begins below blockEnds_[b], the key of the last row before it.
    std::map<std::int64_t, std::int64_t> blockEnds_;
    std::list<Block> kept_;  // the most recently read first
};

}  // namespace zenta
