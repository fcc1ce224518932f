// The content search finds exactly the topics a substring scan finds, ranks them, and its index
// is built in batches that stop and resume, all on connections that do not trust the schema.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "archive/connection.h"
#include "archive/content_index.h"
#include "archive/content_search.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "support/test_archive.h"

namespace zenta {
namespace {

using Ids = std::vector<std::int64_t>;

// Opens the archive as a stranger's: the schema's triggers and views untrusted.
void OpenUntrusted(Connection& connection, const std::string& path) {
    // With trusted_schema off, SQLite limits which functions the archive's own triggers and views
    // may call. Every search below therefore runs as it would on a file from elsewhere.
    connection.Open(path);
    ASSERT_EQ(sqlite3_exec(connection.handle(), "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr), SQLITE_OK);
}

// The topics holding every word somewhere, by the engine's own substring test (`instr` over
// ASCII-lower-cased texts), in no particular order.
Ids ScanForTopics(Connection& connection, const std::vector<std::string>& words) {
    // `WHERE 1` lets each word append ` AND (...)` alike. With no words, the query returns every
    // topic.
    std::string sql = "SELECT TOPIC_ID FROM FORUM_TOPICS t WHERE 1";
    for (size_t i = 1; i <= words.size(); ++i) {
        // Parameters are numbered from 1, so word i binds to `?i` and is used three times.
        // SQLite's `lower` folds only ASCII letters, which matches the scan this stands in for.
        std::string w = "lower(?" + std::to_string(i) + ")";
        sql += " AND (instr(lower(t_subject), " + w + ") OR instr(lower(t_message), " + w +
               ") OR EXISTS (SELECT 1 FROM FORUM_REPLY r WHERE r.TOPIC_ID = t.TOPIC_ID AND instr(lower(R_MESSAGE), " +
               w + ")))";
    }
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy each word, so the bound text does not depend on the
    // vector's strings outliving the statement.
    for (size_t i = 0; i < words.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), words[i].c_str(), -1, SQLITE_TRANSIENT);
    Ids ids;
    while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    // The ids are sorted because the scan has no ranking. Callers compare them with
    // `Sorted(byIndex)`, not with the ranked list.
    std::sort(ids.begin(), ids.end());
    return ids;
}

Ids Sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A generated board with texts added for the edge cases: mixed case, characters the index's
// query language would read as syntax, wildcards of `like`, words split across a blank.
class ContentSearch : public ::testing::Test {
protected:
    // The board is generated once for the whole suite from a fixed seed, so every run sees the
    // same texts. Tests that build an index work on a copy of it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        path_ = dir_->File("board.mdb");
        ASSERT_EQ(test::RunCli("generate '" + path_ + "' --topics 1500 --replies 6000 --seed 3"), 0);
        // The added rows use ids from 900001 up so they stay clear of the generated ones. Topic
        // 900004 has NULL subject and message, so it can only be found through its two replies.
        test::RunSql(path_, R"(
INSERT INTO FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message) VALUES
  (900001, 1, 1, 1, 'TStringList loses items', 'after Sort, ADOQuery1.SQL.Add("select")'),
  (900002, 1, 1, 1, '100% a_b 百分', 'std::string s = "x*y"; NEAR(a b) AND OR NOT -x ^y {t_subject}: z'),
  (900003, 1, 1, 1, 'split TString List', 'tstringlist in lower case'),
  (900004, 1, 1, 1, NULL, NULL);
INSERT INTO FORUM_REPLY (REPLY_ID, TOPIC_ID, R_AUTHOR, R_MESSAGE) VALUES
  (900001, 900004, 1, 'only a reply holds 线程死锁 and QuErY'),
  (900002, 900004, 1, '"quoted" ''single'' 𠀀 astral');
)");
    }
    static void TearDownTestSuite() { delete dir_; }

    static test::TempDir* dir_;
    static std::string path_;
};
// The static members need definitions outside the class. The folder lives until TearDownTestSuite
// deletes it.
test::TempDir* ContentSearch::dir_ = nullptr;
std::string ContentSearch::path_;

// The topics the grid shows, in the order given: those with their author's member row.
Ids Listed(Connection& connection, const Ids& topics) {
    Query rs;
    // ListTopicsInOrder keeps the order given and drops topics whose author has no member row. The
    // result is what the grid would show.
    ListTopicsInOrder(rs, connection, topics);
    Ids listed;
    for (; !rs.Eof(); rs.Next()) listed.push_back(rs.FieldByName("TOPIC_ID").integer());
    return listed;
}

TEST_F(ContentSearch, FindsExactlyTheTopicsASubstringScanFinds) {
    const std::string copy = dir_->File("indexed.mdb");
    // Copying keeps the shared board free of an index, so each test starts from the same file.
    std::filesystem::copy_file(path_, copy);
    Connection connection;
    OpenUntrusted(connection, copy);
    ASSERT_TRUE(BuildContentIndex(connection.handle()));
    // An empty string from CheckContentIndex means the check found nothing amiss.
    EXPECT_EQ(CheckContentIndex(connection.handle()), "");
    // clang-format off
    const char* queries[] = {
        "线", "锁", "的",                        // one Chinese character: the prefix of its pairs
        "线程", "死锁", "数据", "请问",          // two, the most common queries
        "数据库", "存储过程", "动态链接库",      // three and more
        "线程 死锁", "数据库 Delphi 请问",       // several words, anywhere in the topic
        "Delphi", "delphi", "DELPHI", "kylix",   // ASCII letters without regard to case
        "TStringList", "tstringlist", "ADOQuery1.SQL", "std::string", "ShowMessage",
        "a_b", "100%", "%", "_",                 // wildcards of `like` are plain characters
        "\"quoted\"", "'single'", "x*y", "NEAR(a", "AND", "-x", "^y", "{t_subject}:",  // query syntax
        "𠀀", "QuErY", "Q",                      // a character outside the BMP; one ASCII letter
        "TString List", "TStringList 线程",       // a word across a blank is two words
        "不在这里的词", "zzzqqq", "线程死锁不在",  // never occur
    };
    // clang-format on
    for (const char* query : queries) {
        std::vector<std::string> words;
        std::string word;
        // The trailing blank flushes the last word, and blanks in a row yield no empty word. For
        // example, "线程 死锁" splits into {"线程", "死锁"}, and "TString List" into two words.
        for (char c : std::string(query) + " ") {
            if (c == ' ') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        Ids expected = ScanForTopics(connection, words);
        Ids byIndex = SearchContent(connection, ToNarrow(query), ContentSearchWay::Index);
        Ids byScan = SearchContent(connection, ToNarrow(query), ContentSearchWay::Scan);
        // The index must find exactly the scan's set of topics. The next check compares the
        // unsorted lists, so the index and the built-in scan must also give the same ranking.
        EXPECT_EQ(Sorted(byIndex), expected) << query;
        EXPECT_EQ(byIndex, byScan) << query << ": the index and the scan rank alike";
    }
}

TEST_F(ContentSearch, RanksTitleBeforeMessageBeforeRepliesThenNewest) {
    test::TempDir dir;
    test::MakeArchive(dir.File("a.mdb"), R"(
INSERT INTO FORUM_MEMBERS (MEMBER_ID, M_NAME) VALUES (1, 'Tom');
INSERT INTO FORUM_TOPICS (TOPIC_ID, T_AUTHOR, t_subject, t_message) VALUES
  (1, 1, 'about 指针', 'nothing'), (2, 1, 'plain', 'a 指针 here'), (3, 1, 'plain', 'nothing'),
  (4, 1, 'older 指针', 'nothing'), (5, 1, 'plain', 'nothing'), (6, 1, '指针 and 线程', ''),
  (7, 1, '指针 far from here, then 线程', ''), (8, 1, '链表 twice 链表', ''), (9, 1, '链表 once', '');
INSERT INTO FORUM_REPLY (REPLY_ID, TOPIC_ID, R_MESSAGE) VALUES
  (1, 3, '指针 指针 指针 指针 指针 指针'), (2, 5, '指针 once'), (3, 9, '链表 链表 链表');
)");
    Connection connection;
    OpenUntrusted(connection, dir.File("a.mdb"));
    ASSERT_TRUE(BuildContentIndex(connection.handle()));
    struct Case {
        const char* words;
        Ids ranked;
        const char* why;
    } cases[] = {
        {"指针", {7, 6, 4, 1, 2, 3, 5}, "title, then message, then replies (more often first), newest among equals"},
        {"指针 线程", {6, 7}, "both in the title: closer together first"},
        {"链表", {8, 9}, "a topic found in its own texts ranks by them; its replies do not count"},
    };
    for (const Case& c : cases) {
        for (ContentSearchWay way : {ContentSearchWay::Index, ContentSearchWay::Scan})
            EXPECT_EQ(SearchContent(connection, ToNarrow(c.words), way), c.ranked) << c.words << ": " << c.why;
        // With a limit of 1, the index search gives just the head of the full ranking.
        EXPECT_EQ(SearchContent(connection, ToNarrow(c.words), ContentSearchWay::Index, 1), Ids{c.ranked[0]});
    }
    // A snippet for topic 3 comes from its reply, since its own texts lack the word. The next
    // snippet shows "HERE" matched without regard to case.
    EXPECT_EQ(FromNarrow(ContentSnippet(connection, 3, ToNarrow("指针"))), "指针 指针 指针 指针 指针 指针");
    EXPECT_EQ(FromNarrow(ContentSnippet(connection, 2, ToNarrow("HERE 指针"))), "a 指针 here");
    // Listed keeps the order it is given, not the order of the ids.
    EXPECT_EQ(Listed(connection, {5, 1, 3}), (Ids{5, 1, 3}));
}

TEST_F(ContentSearch, ALimitedSearchGivesTheFirstShownTopicsOfTheWholeRanking) {
    const std::string copy = dir_->File("limited.mdb");
    std::filesystem::copy_file(path_, copy);
    Connection connection;
    OpenUntrusted(connection, copy);
    ASSERT_TRUE(BuildContentIndex(connection.handle()));
    // Common and rare words, several words whose topics lack one in their own texts, words only
    // replies hold (the whole ranking is needed), one character, and a word that never occurs.
    const char* queries[] = {"线程", "死锁", "数据库 Delphi", "TStringList", "线程 死锁", "请问 线程 数据",
                             "QuErY", "线程死锁", "的", "Q", "不在这里的词"};
    for (const char* query : queries) {
        // The reference ranking is the unlimited search filtered to shown topics.
        const Ids whole = Listed(connection, SearchContent(connection, ToNarrow(query), ContentSearchWay::Index));
        for (std::int64_t limit : {1, 7, 50, 100000}) {
            // `first` is a prefix of the whole ranking no longer than the limit. For example, a
            // limit of 100000 on a 40-topic ranking takes all 40.
            const Ids first(whole.begin(), whole.begin() + std::min<std::ptrdiff_t>(limit, std::ssize(whole)));
            for (ContentSearchWay way : {ContentSearchWay::Index, ContentSearchWay::Scan})
                EXPECT_EQ(SearchContent(connection, ToNarrow(query), way, limit), first) << query << ", " << limit;
        }
    }
}

TEST_F(ContentSearch, ALimitCountsOnlyTopicsWhoseAuthorHasAMemberRow) {
    test::TempDir dir;
    test::MakeArchive(dir.File("a.mdb"), R"(
INSERT INTO FORUM_MEMBERS (MEMBER_ID, M_NAME) VALUES (1, 'Tom');
INSERT INTO FORUM_TOPICS (TOPIC_ID, T_AUTHOR, t_subject, t_message) VALUES
  (1, 1, '队列 one', ''), (2, 99, '队列 two', ''), (3, 99, '队列 three', ''), (4, 1, 'plain', '');
INSERT INTO FORUM_REPLY (REPLY_ID, TOPIC_ID, R_MESSAGE) VALUES (1, 4, '队列 in a reply');
)");
    Connection connection;
    OpenUntrusted(connection, dir.File("a.mdb"));
    ASSERT_TRUE(BuildContentIndex(connection.handle()));
    for (ContentSearchWay way : {ContentSearchWay::Index, ContentSearchWay::Scan}) {
        // Authors 99 have no member row, yet topics 2 and 3 are still ranked. They come first
        // among the titles because their ids are higher, and topic 4 comes last since only a reply
        // holds the word.
        EXPECT_EQ(SearchContent(connection, ToNarrow("队列"), way), (Ids{3, 2, 1, 4})) << "every match, shown or not";
        EXPECT_EQ(Listed(connection, SearchContent(connection, ToNarrow("队列"), way, 1)), Ids{1});
        EXPECT_EQ(Listed(connection, SearchContent(connection, ToNarrow("队列"), way, 2)), (Ids{1, 4}));
        // Only topics 1 and 4 can be shown, so limits 2 and 3 both give {1, 4}. The limit counts
        // shown topics, not matches.
        EXPECT_EQ(Listed(connection, SearchContent(connection, ToNarrow("队列"), way, 3)), (Ids{1, 4}));
    }
}

TEST_F(ContentSearch, AStoppedBuildResumesWhereItStoppedAndGivesTheSameIndex) {
    const std::string whole = dir_->File("whole.mdb"), resumed = dir_->File("resumed.mdb");
    std::filesystem::copy_file(path_, whole);
    std::filesystem::copy_file(path_, resumed);
    Connection connection;
    OpenUntrusted(connection, resumed);
    std::atomic<bool> stop{false};
    ContentIndexBuild build;
    build.batchTexts = 500;
    build.stop = &stop;
    int batches = 0;
    // The callback runs once per batch and asks for a stop after the fifth, so the build returns
    // false with the index unfinished.
    build.progress = [&](const ContentIndexProgress&) { stop = ++batches == 5; };
    EXPECT_FALSE(BuildContentIndex(connection.handle(), build));
    ContentIndexProgress part = ReadContentIndexProgress(connection.handle());
    EXPECT_FALSE(part.complete);
    // The 1500 generated topics plus the 4 added ones come to 1504. That makes 1504 topics plus
    // one batch of 500 replies done.
    EXPECT_EQ(part.done, 1504 + 500) << "every topic in four batches, then one batch of replies";
    // A search on an unfinished index throws rather than returning a partial answer, and
    // CheckContentIndex reports it as not sound.
    EXPECT_THROW(SearchContent(connection, ToNarrow("线程"), ContentSearchWay::Index), Error);
    EXPECT_NE(CheckContentIndex(connection.handle()), "");
    connection.Close();

    OpenUntrusted(connection, resumed);
    stop = false;
    build.progress = nullptr;
    // After reopening, the build carries on from the recorded progress. Without the callback it
    // runs to the end and returns true.
    EXPECT_TRUE(BuildContentIndex(connection.handle(), build));
    EXPECT_EQ(CheckContentIndex(connection.handle()), "");
    Connection other;
    OpenUntrusted(other, whole);
    ASSERT_TRUE(BuildContentIndex(other.handle()));
    // A full build on an untouched copy must rank every query the same as the resumed build.
    for (const char* words : {"线程", "TStringList 请问", "的"})
        EXPECT_EQ(SearchContent(connection, ToNarrow(words), ContentSearchWay::Index),
                  SearchContent(other, ToNarrow(words), ContentSearchWay::Index))
            << words;
}

TEST_F(ContentSearch, ABlankOrOverlongQueryFindsNothingOrIsRefused) {
    test::TempDir dir;
    test::MakeArchive(dir.File("a.mdb"));
    Connection connection;
    OpenUntrusted(connection, dir.File("a.mdb"));
    ASSERT_TRUE(BuildContentIndex(connection.handle()));
    // A query of blanks and tabs has no words and finds nothing, rather than throwing.
    EXPECT_TRUE(SearchContent(connection, " \t ", ContentSearchWay::Index).empty());
    std::string many;
    for (int i = 0; i < 65; ++i) many += "w" + std::to_string(i) + " ";
    // A query of 65 words is refused with an Error instead of being searched.
    EXPECT_THROW(SearchContent(connection, many, ContentSearchWay::Index), Error);
}

}  // namespace
}  // namespace zenta
