// The pages of topic rows: a forum's listing and a search's results, 50 rows a page as a
// table of the ten columns (the message cut as the window's grid cuts it), each title linking
// to its topic page, with links to the first, previous and next pages: by key, or by number
// for a content search's ranked list, which has no order of keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/topic_list.h"

namespace zenta {
class Connection;
}

namespace zenta::serve {

struct SearchKind;

inline constexpr std::size_t kTopicsAPage = 50;

// The listing of the forums named `caption` (UTF-8), from the range's key.
std::string ForumListingPage(Connection& connection, const std::string& caption, const TopicKeyRange& range);

// The rows of a search by title or author for `words` (UTF-8, not blank), from the range's key.
std::string SearchResultsPage(Connection& connection, const SearchKind& kind, const std::string& words,
                              const TopicKeyRange& range);

// The rows of a content search for `words` (UTF-8, not blank), best first: page `page` (from 0)
// of the ranked list, each row followed by where the words were found. The content index must
// be complete.
std::string ContentResultsPage(Connection& connection, const std::string& words, std::int64_t page);

}  // namespace zenta::serve
