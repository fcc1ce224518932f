#include "archive/topic_count.h"

#include "archive/query.h"
#include "archive/topic_list.h"

namespace zenta {

void ListingCounter::ReadFacts() {
    Query query(&connection_);
    query.SQL().Add("select name from sqlite_master where type='index' and name='topic_keys_by_forum'");
    query.Open();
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
    if (!indexed_ || authorsWithoutMember_.size() > kMostAuthorsLeftOut) return std::nullopt;
    std::optional<std::pair<Value, Value>> forum = OnlyForumNamed(connection_, caption);
    if (!forum) return std::nullopt;
    // As the listing's join does, a topic without an author is left out too.
    std::string statement =
        "select count(*) from FORUM_TOPICS where (FORUM_ID=?) and (CAT_ID=?) and (T_AUTHOR is not null)";
    std::vector<Value> parameters = {forum->first, forum->second};
    if (!authorsWithoutMember_.empty()) {
        statement += " and (T_AUTHOR not in (";
        for (const Value& author : authorsWithoutMember_) {
            statement += parameters.size() > 2 ? ",?" : "?";
            parameters.push_back(author);
        }
        statement += "))";
    }
    Query count(&connection_);
    count.SQL().Add(statement);
    count.Parameters() = std::move(parameters);
    count.Open();
    return count.Fields(0).integer();
}

}  // namespace zenta
