// A window over a topic list of any length (a forum's listing or a search): the list is
// counted by walking its keys alone, a slice at a time, noting the key that ends each block
// of rows; any block is then read by key, never by offset, so a row deep in the list costs
// what the first one does. Only the last blocks read are kept, whatever the list's length.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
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
    TopicWindow(Connection& connection, TopicListFill fill, std::size_t messageBytes);

    // Walks up to `keys` more keys from where the walk stopped. True once the whole list is
    // counted. A key that is no whole number raises DatabaseError: such a list cannot be
    // read by key.
    bool CountSome(std::int64_t keys);
    bool Counted() const { return counted_; }
    // The rows counted so far: the list's length once Counted().
    std::int64_t Rows() const { return rows_; }

    // A counted row (row < Rows()); its block is read when it is not kept. The reference
    // holds until the next call.
    const TopicRow& Row(std::int64_t row);
    std::size_t BlocksKept() const { return kept_.size(); }

private:
    using Block = std::pair<std::int64_t, std::vector<TopicRow>>;  // its number, its rows

    const std::vector<TopicRow>& ReadBlock(std::int64_t block);

    Query query_;
    TopicListFill fill_;
    std::size_t messageBytes_;
    bool counted_ = false;
    std::int64_t rows_ = 0;
    // The key of the last row before each block after the first: block b begins below
    // blockEnds_[b - 1].
    std::vector<std::int64_t> blockEnds_;
    std::int64_t lastKey_ = 0;
    std::list<Block> kept_;  // the most recently read first
};

}  // namespace zenta
