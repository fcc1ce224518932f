// The length of a forum's listing from the indexes alone, cheap enough to know before the
// listing's first rows are shown: the forum's topics counted in the index of its topics by
// author, less those whose author has no member row (the listing leaves them out).
// Such authors are few on a board; they are found once (a walk of the index of authors) and
// kept until Forget(), which is called whenever the archive may have been written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace zenta {

class Connection;

class ListingCounter {
public:
    explicit ListingCounter(Connection& connection) : connection_(connection) {}

    // The number of rows ListForumTopics gives for the caption, when one forum alone bears
    // the name and the archive has the index; none otherwise (the list is then counted by
    // walking it). A failure raises the engine's error.
    std::optional<std::int64_t> CountForum(const std::string& caption);
    void Forget() { read_ = false; }

private:
    // More authors without a member row than this: the listing is counted by walking it.
    static constexpr std::size_t kMostAuthorsLeftOut = 256;

    void ReadFacts();

    Connection& connection_;
    bool read_ = false;  // whether the two facts below are read
    bool indexed_ = false;
    std::vector<Value> authorsWithoutMember_;
};

}  // namespace zenta
