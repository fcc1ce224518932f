// The keyed window over a listing or a search gives exactly the list's rows in its order,
// wherever it is read first, and keeps only a bounded number of blocks.
#include <gtest/gtest.h>

#include <functional>

#include "archive/connection.h"
#include "archive/query.h"
#include "archive/topic_count.h"
#include "archive/topic_list.h"
#include "archive/topic_window.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "support/test_archive.h"

namespace zenta {
namespace {

using Ids = std::vector<std::int64_t>;

// Forum 1 "大论坛" holds 2,800 topics, 2,155 of them listed (34 blocks); forums 2 and 3, in two categories, both
// bear the name "同名" and hold every seventh key of another run between them. The authors
// run over 0..12 and only 1..10 have a member row; every third title holds "数据库".
constexpr const char* kBoard = R"(
INSERT INTO FORUM_CATEGORY (cat_id, cat_name, cat_pid, cat_order) VALUES (1, 'A', 0, 1), (2, 'B', 0, 2);
INSERT INTO FORUM_FORUM (FORUM_ID, CAT_ID, F_SUBJECT) VALUES (1, 1, '大论坛'), (2, 1, '同名'), (3, 2, '同名');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO FORUM_MEMBERS (MEMBER_ID, M_NAME) SELECT i, 'member ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2800)
INSERT INTO FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message)
  SELECT i * 3, 1, 1, i % 13, CASE WHEN i % 3 = 0 THEN 'about 数据库 ' || i ELSE 'topic ' || i END,
         'message ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message)
  SELECT 10000 + i, 2 + i % 7 % 2, 1 + i % 7 % 2, i % 11, '同名 数据库 ' || i, 'm' FROM n;
INSERT INTO topic_title_trigrams(topic_title_trigrams) VALUES ('rebuild');
)";

class TopicWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeArchive(dir_.File("a.mdb"), kBoard);
        connection_.Open(dir_.File("a.mdb"));
    }

    // The list's rows as the statement gives them, walked in order to the end.
    std::vector<TopicRow> Sequential(const TopicListFill& fill) {
        Query rs(&connection_);
        fill(rs, {}, TopicColumns::Rows);
        std::vector<TopicRow> rows;
        for (; !rs.Eof(); rs.Next()) rows.push_back(ReadListedTopicRow(rs, kMessageBytes));
        return rows;
    }

    static constexpr std::size_t kMessageBytes = 5;
    test::TempDir dir_;
    Connection connection_;
};

TEST_F(TopicWindowTest, EveryPlaceOfTheWindowHoldsTheListsOwnRow) {
    struct Case {
        const char* what;
        TopicListFill fill;
        std::int64_t rows;  // the rows whose author has a member row
    } cases[] = {
        {"a forum of its own name",
         [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
             ListForumTopics(q, connection_, ToNarrow("大论坛"), r, c);
         },
         2155},  // authors 0, 11 and 12 have no member row
        {"a name two forums bear",
         [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
             ListForumTopics(q, connection_, ToNarrow("同名"), r, c);
         },
         -1},
        {"a title search through the index",
         [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
             SearchTopics(q, connection_, SearchBy::Title, ToNarrow("数据库"), r, c);
         },
         -1},
        {"a title search too short for the index",
         [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
             SearchTopics(q, connection_, SearchBy::Title, ToNarrow("据"), r, c);
         },
         -1},
        {"an author search",
         [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
             SearchTopics(q, connection_, SearchBy::Author, "member 1", r, c);
         },
         -1},
    };
    for (const Case& c : cases) {
        const std::vector<TopicRow> whole = Sequential(c.fill);
        const auto length = static_cast<std::int64_t>(whole.size());
        ASSERT_GT(length, 3 * TopicWindow::kBlockRows) << c.what;
        if (c.rows >= 0) {
            EXPECT_EQ(length, c.rows) << c.what;
        }
        for (const TopicRow& row : whole)
            ASSERT_NE(row[topic_row::kSpeaker].kind(), Value::Kind::Null) << c.what << ": a row without its author";

        TopicWindow window(connection_, c.fill, kMessageBytes);
        // Counted in uneven slices, so that the walk stops on either side of block boundaries.
        int slices = 0;
        while (!window.WalkSome(slices % 2 ? 63 : 130)) ++slices;
        EXPECT_EQ(window.Rows(), length) << c.what;
        // A jump to the end, then the middle, then the start: each read by key alone.
        const std::int64_t middle = length / 2;
        for (std::int64_t row : {length - 1, length - 2, middle, middle - 1, std::int64_t{0}, std::int64_t{1}})
            EXPECT_EQ(window.Row(row), whole[row]) << c.what << ", row " << row;
        for (std::int64_t row = 0; row < length; ++row)
            ASSERT_EQ(window.Row(row), whole[row]) << c.what << ", row " << row << " read in order";
        EXPECT_LE(window.BlocksKept(), TopicWindow::kBlocksKept) << c.what;
        EXPECT_THROW(window.Row(length), Error) << c.what;
    }
}

TEST_F(TopicWindowTest, RowsAreReadableAsSoonAsTheyAreCounted) {
    TopicListFill fill = [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
        ListForumTopics(q, connection_, ToNarrow("大论坛"), r, c);
    };
    const std::vector<TopicRow> whole = Sequential(fill);
    TopicWindow window(connection_, fill, kMessageBytes);
    EXPECT_FALSE(window.WalkSome(100));
    ASSERT_EQ(window.Rows(), 100);
    EXPECT_EQ(window.Row(99), whole[99]);
    EXPECT_THROW(window.Row(100), Error);
    EXPECT_EQ(window.Row(0), whole[0]);
}

TEST_F(TopicWindowTest, AWindowOfAKnownLengthFindsARowAheadOfTheWalkFromTheNearerEnd) {
    TopicListFill fill = [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
        ListForumTopics(q, connection_, ToNarrow("大论坛"), r, c);
    };
    const std::vector<TopicRow> whole = Sequential(fill);
    const auto length = static_cast<std::int64_t>(whole.size());
    TopicWindow window(connection_, fill, kMessageBytes, length);
    EXPECT_TRUE(window.Counted());
    EXPECT_EQ(window.Rows(), length);
    for (std::int64_t row : {length - 1, length / 2, std::int64_t{0}})
        EXPECT_EQ(window.Row(row), whole[row]) << "row " << row;
    EXPECT_FALSE(window.Walked()) << "the end and the middle were found without walking every key";
    for (std::int64_t row = 0; row < length; ++row)
        ASSERT_EQ(window.Row(row), whole[row]) << "row " << row << " read in order";

    // A length that the walk does not find (the archive changed): once walked, the walk is believed.
    TopicWindow wrong(connection_, fill, kMessageBytes, length + 10);
    EXPECT_EQ(wrong.Rows(), length + 10);
    wrong.Row(length + 5);
    while (!wrong.WalkSome(500)) {
    }
    EXPECT_EQ(wrong.Rows(), length);
    EXPECT_EQ(wrong.Row(length - 1), whole.back());
    EXPECT_EQ(wrong.Row(length / 2), whole[length / 2]);
}

TEST_F(TopicWindowTest, AForumIsCountedFromTheIndexesAsItsListingCountsIt) {
    ListingCounter counter(connection_);
    auto listed = [&](const char* caption) {
        return static_cast<std::int64_t>(Sequential([&](Query& q, const TopicKeyRange& r, TopicColumns c) {
                                             ListForumTopics(q, connection_, ToNarrow(caption), r, c);
                                         }).size());
    };
    EXPECT_EQ(counter.CountForum(ToNarrow("大论坛")), listed("大论坛"));
    EXPECT_EQ(counter.CountForum(ToNarrow(" 大论坛 ")), listed("大论坛")) << "the caption is trimmed";
    EXPECT_EQ(counter.CountForum(ToNarrow("同名")), std::nullopt) << "two forums bear the name: walked instead";
    EXPECT_EQ(counter.CountForum(ToNarrow("no such forum")), std::nullopt);

    // Every author given a member row, a topic without an author: counted anew once forgotten.
    test::RunSql(dir_.File("a.mdb"), R"(
INSERT INTO FORUM_MEMBERS (MEMBER_ID, M_NAME) VALUES (11, 'member 11'), (12, 'member 12'), (0, 'member 0');
UPDATE FORUM_TOPICS SET T_AUTHOR = NULL WHERE TOPIC_ID = 3;
)");
    const std::int64_t before = listed("大论坛");
    Connection reopened(dir_.File("a.mdb"));
    ListingCounter again(reopened);
    EXPECT_EQ(again.CountForum(ToNarrow("大论坛")), before);
    test::RunSql(dir_.File("a.mdb"), "DELETE FROM FORUM_MEMBERS WHERE MEMBER_ID = 0");
    again.Forget();
    EXPECT_EQ(again.CountForum(ToNarrow("大论坛")), listed("大论坛"));
    EXPECT_LT(listed("大论坛"), before);

    // An archive made before the index of a forum's topics by author: walked instead.
    test::RunSql(dir_.File("a.mdb"), "DROP INDEX topic_authors_by_forum");
    again.Forget();
    EXPECT_EQ(again.CountForum(ToNarrow("大论坛")), std::nullopt);
}

TEST_F(TopicWindowTest, AnEmptyListIsCountedAtOnce) {
    TopicWindow window(
        connection_,
        [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
            SearchTopics(q, connection_, SearchBy::Title, "no such title", r, c);
        },
        kMessageBytes);
    EXPECT_TRUE(window.WalkSome(10));
    EXPECT_EQ(window.Rows(), 0);
    EXPECT_THROW(window.Row(0), Error);
}

TEST_F(TopicWindowTest, AListWhoseKeysAreNoWholeNumbersIsRefused) {
    test::RunSql(dir_.File("a.mdb"), R"(
DROP TABLE FORUM_TOPICS;
CREATE TABLE FORUM_TOPICS (TOPIC_ID TEXT, FORUM_ID INTEGER, CAT_ID INTEGER, T_AUTHOR INTEGER, t_subject TEXT,
  t_view_count INTEGER, t_date TEXT, t_message TEXT, t_kind INTEGER, t_language INTEGER, t_good TEXT,
  T_REPLIES INTEGER, T_LAST_POST TEXT);
INSERT INTO FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject) VALUES ('k7', 1, 1, 1, 'keyed');
)");
    Connection reopened(dir_.File("a.mdb"));
    TopicWindow window(
        reopened,
        [&](Query& q, const TopicKeyRange& r, TopicColumns c) {
            ListForumTopics(q, reopened, ToNarrow("大论坛"), r, c);
        },
        kMessageBytes);
    EXPECT_THROW(window.WalkSome(10), DatabaseError);
}

}  // namespace
}  // namespace zenta
