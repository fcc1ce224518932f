/*
 * Counts a forum's listing from the archive's index instead of walking the listing. ReadFacts runs
 * lazily on the first CountForum after construction or Forget(). It caches whether the index
 * topic_authors_by_forum exists and which distinct topic authors lack a FORUM_MEMBERS row.
 * CountForum then counts the forum's authored topics and subtracts those by the cached authors.
 */
#include "archive/topic_count.h"

#include "archive/query.h"
#include "archive/topic_list.h"

namespace zenta {

void ListingCounter::ReadFacts() {
    Query query(&connection_);
    query.SQL().Add("select name from sqlite_master where type='index' and name='topic_authors_by_forum'");
    query.Open();
    // The index's presence alone decides; without it the author list stays empty and CountForum
    // gives none.
    indexed_ = !query.Eof();
    authorsWithoutMember_.clear();
    if (indexed_) {
        query.SQL().Clear();
        query.SQL().Add(
            "select author from (select distinct T_AUTHOR as author from FORUM_TOPICS) "
            "where author not in (select MEMBER_ID from FORUM_MEMBERS)");
        query.Open();
        for (; !query.Eof(); query.Next()) authorsWithoutMember_.push_back(query.Fields(0));
    }
    read_ = true;
}

std::optional<std::int64_t> ListingCounter::CountForum(const std::string& caption) {
    if (!read_) ReadFacts();
    // With no index, or more than kMostAuthorsLeftOut such authors, none is returned and the
    // listing is walked instead.
    if (!indexed_ || authorsWithoutMember_.size() > kMostAuthorsLeftOut) return std::nullopt;
    std::optional<std::pair<Value, Value>> forum = OnlyForumNamed(connection_, caption);
    if (!forum) return std::nullopt;
    // Both counts are ranges of the index. As the listing's join does, a topic without an
    // author is left out too.
    auto count = [&](const std::string& authors, std::vector<Value> parameters) {
        Query query(&connection_);
        query.SQL().Add("select count(*) from FORUM_TOPICS where (FORUM_ID=?) and (CAT_ID=?) and " + authors);
        // The forum's two keys go first, matching the statement's first two marks.
        parameters.insert(parameters.begin(), {forum->first, forum->second});
        query.Parameters() = std::move(parameters);
        query.Open();
        return query.Fields(0).integer();
    };
    std::int64_t rows = count("(T_AUTHOR is not null)", {});
    if (!authorsWithoutMember_.empty()) {
        std::string marks;
        for (std::size_t i = 0; i < authorsWithoutMember_.size(); ++i) marks += i ? ",?" : "?";
        // Example: 120 authored topics, 3 of them by memberless authors: marks is "?,?,?" and the
        // result is 117.
        rows -= count("(T_AUTHOR in (" + marks + "))", authorsWithoutMember_);
    }
    return rows;
}

}  // namespace zenta
