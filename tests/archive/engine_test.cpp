// The engine layer runs the board's Jet statements with Jet's meaning.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "archive/connection.h"
#include "archive/query.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "support/test_archive.h"

namespace zenta {
namespace {

// Each test gets a fresh archive in its own temporary folder. The archive holds two members, three
// topics and a numdate table with REAL, INTEGER and TEXT columns, and connection_ is opened on it.
// Members are destroyed in reverse order, so connection_ goes before path_ and dir_.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("a.mdb");
        // Several rows exist for their edge cases. Member 2 has a CJK name and Null posts. Topic 2
        // has an eight-digit date and a Null view count. Topic 3 has author 9, who has no member
        // row, a Null date, and a subject holding both LIKE wildcards as plain characters. In
        // numdate, the first row holds a 14-digit real and the second a 12-digit real with Null n
        // and t.
        test::MakeArchive(path_, R"(
INSERT INTO FORUM_MEMBERS VALUES (1, 'Tom', NULL, 3), (2, '来啊', NULL, NULL);
INSERT INTO FORUM_TOPICS (TOPIC_ID, T_AUTHOR, t_subject, t_date, t_view_count) VALUES
  (1, 1, 'Hello', '20021231143000', 5), (2, 2, '你好', '20020423', NULL), (3, 9, 'x_y%z', NULL, 1);
CREATE TABLE numdate (d REAL, n INTEGER, t TEXT);
INSERT INTO numdate VALUES (20021231143000.0, 7, 'ab'), (200211101658.0, NULL, NULL);
)");
        // Open comes after MakeArchive because the file must already exist with its schema when
        // the connection reads it.
        connection_.Open(path_);
    }

    // Runs a statement and returns every row's values as text (Null as "<null>").
    std::vector<std::vector<std::string>> Rows(const std::string& sql, std::vector<Value> params = {}) {
        Query q(&connection_);
        q.SQL().Add(sql);
        // These values feed the '?' markers in sql, as the LIKE test below uses them.
        q.Parameters() = std::move(params);
        // The loop relies on Eof being true straight after Open when the statement yields no row,
        // so an empty result gives an empty vector.
        q.Open();
        std::vector<std::vector<std::string>> rows;
        for (; !q.Eof(); q.Next()) {
            rows.emplace_back();
            for (int i = 0; i < q.FieldCount(); ++i) {
                Value v = q.Fields(i);
                // AsString returns narrow code-page bytes, so FromNarrow turns them back into
                // UTF-8 to compare with the literals. Null is spelled "<null>" because AsString on
                // a Null gives "", which could not be told apart from an empty text.
                rows.back().push_back(v.IsNull() ? "<null>" : FromNarrow(v.AsString()));
            }
        }
        return rows;
    }
    // at() throws rather than reading past the end if the select yields no row.
    std::string One(const std::string& expression) { return Rows("select " + expression + " as x").at(0).at(0); }

    test::TempDir dir_;
    std::string path_;
    Connection connection_;
};

TEST_F(Engine, JetExpressionsHaveJetMeaning) {
    struct Case {
        const char* expression;
        const char* result;
    } cases[] = {
        {"mid('abcdef',2,3)", "bcd"},
        {"mid('abcdef',5)", "ef"},
        {"mid('abc',3,10)", "c"},
        {"mid('数据库开发',2,2)", "据库"},
        {"mid(20021231,5,2)", "12"},
        {"cstr(12)", "12"},
        {"cstr(20021231143000.0)", "20021231143000"},
        {"cstr(2.5)", "2.5"},
        {"cstr('text')", "text"},
        {"cstr(null)", "<null>"},
        {"'a'+'b'+'c'", "abc"},
        {"1+2", "3"},
        {"'1'+2", "3"},
        {"'a'+null", "<null>"},
        {"null+'a'+'b'", "<null>"},
        {"2*3+4", "10"},
        {"10-2+1", "9"},
        {"(1+2)*3", "9"},
        {"'x'+mid('abc',1,1)+\"y\"", "xay"},
        {"'it''s'+'!'", "it's!"},
    };
    // Each failure prints its expression. mid is 1-based and counts characters, not bytes, and
    // clips a length past the end: mid('abc',3,10) gives "c". A number is first turned into text,
    // so mid(20021231,5,2) gives "12". '+' joins texts and adds numbers, '1'+2 gives 3, and any
    // Null operand makes the whole sum Null.
    for (const Case& c : cases) EXPECT_EQ(One(c.expression), c.result) << c.expression;
}

TEST_F(Engine, TheDateExpressionShowsYearMonthAndDay) {
    // The date is built from the first eight digits. For '20021231143000' it is
    // '2002'+'-'+'12'+'-'+'31'. A Null t_date passes Null through cstr, mid and '+', which is why
    // the third row is "<null>".
    const char* date = "(mid(cstr(t_date),1,4)+'-'+mid(cstr(t_date),5,2)+'-'+mid(cstr(t_date),7,2))";
    auto rows = Rows(std::string("select ") + date + "  as SpeakDate from FORUM_TOPICS order by TOPIC_ID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "2002-12-31");
    EXPECT_EQ(rows[1][0], "2002-04-23");
    EXPECT_EQ(rows[2][0], "<null>");
    // This works on a REAL column only because cstr prints 20021231143000.0 with no fraction or
    // exponent. In the same way, 200211101658.0 gives 2002-11-10.
    auto numeric = Rows("select (mid(cstr(d),1,4)+'-'+mid(cstr(d),5,2)+'-'+mid(cstr(d),7,2)) as x from numdate");
    EXPECT_EQ(numeric[0][0], "2002-12-31");
    EXPECT_EQ(numeric[1][0], "2002-11-10");
}

TEST_F(Engine, LikeAndEqualsIgnoreAsciiLetterCaseAndLikeKeepsBothWildcards) {
    // With case ignored, only 'Hello' contains ELL. The column name is also written in mixed case.
    EXPECT_EQ(Rows("select TOPIC_ID from FORUM_TOPICS where t_SUBJECT like '%ELL%'").size(), 1u);
    EXPECT_EQ(Rows("select TOPIC_ID from FORUM_TOPICS where t_subject = 'hello'").size(), 1u);
    EXPECT_EQ(Rows("select TOPIC_ID from FORUM_TOPICS where t_subject like 'H_llo'").size(), 1u);
    // '%_%' needs at least one character of any kind, so all three subjects match, not only the
    // one holding a literal '_'.
    EXPECT_EQ(Rows("select TOPIC_ID from FORUM_TOPICS where t_subject like '%_%'").size(), 3u);
    // The pattern is bound as a narrow-code-page parameter, and only topic 2's subject contains
    // it.
    EXPECT_EQ(Rows("select TOPIC_ID from FORUM_TOPICS where t_subject like ?", {Value::Text(ToNarrow("%你%"))}).size(),
              1u);
}

TEST_F(Engine, IdentifiersAndResultNamesAreMatchedWithoutRegardToCase) {
    Query q(&connection_);
    // Sorting by topic descending puts topic 3 first. Its author 9 has no member row, so the join
    // drops it, and the first row is topic 2 by member 2.
    q.SQL().Add("select a.T_SUBJECT, b.m_name as Speaker from forum_topics a, FORUM_members b");
    q.SQL().Add("where a.t_author=b.MEMBER_id order by a.topic_ID desc");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(FromNarrow(q.FieldByName("speaker").AsString()), "来啊");
    EXPECT_EQ(FromNarrow(q.FieldByName("t_subject").AsString()), "你好");
    // A lookup by name in any case yields the same value as position 1, the column aliased
    // Speaker.
    EXPECT_EQ(q.FieldByName("SPEAKER"), q.Fields(1));
}

TEST_F(Engine, ValuesComeBackWithTheirKinds) {
    Query q(&connection_);
    // Descending order on d puts the 14-digit real first.
    q.SQL().Add("select d, n, t from numdate order by d desc");
    q.Open();
    // Each value keeps its stored kind. The whole-valued REAL stays Real and is not narrowed to
    // Integer.
    EXPECT_EQ(q.Fields(0), Value::Real(20021231143000.0));
    EXPECT_EQ(q.Fields(1), Value::Integer(7));
    EXPECT_EQ(q.Fields(2), Value::Text("ab"));
    q.Next();
    EXPECT_TRUE(q.Fields(1).IsNull());
    // A Null t read as a string gives an empty text.
    EXPECT_EQ(q.FieldByName("t").AsString(), "");
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(Engine, AMissingColumnNameRaisesTheFieldNotFoundMessage) {
    Query q(&connection_);
    q.SQL().Add("select TOPIC_ID from FORUM_TOPICS");
    q.Open();
    try {
        // FAIL is reached only if the lookup returns instead of throwing FieldNotFoundError. The
        // message must quote the name exactly as it was asked for.
        q.FieldByName("R_date");
        FAIL();
    } catch (const FieldNotFoundError& e) {
        EXPECT_STREQ(e.what(), "未发现字段 'R_date'");
    }
}

TEST_F(Engine, ARefusedStatementFailsAtOpenAndLeavesTheQueryClosed) {
    // The four refusals are an unknown table, an unknown column, a quote that ends the literal
    // early, and text that is no number added to a number (unlike '1'+2, which gives 3).
    const char* refused[] = {"select x from NO_SUCH_TABLE", "select no_such_column from FORUM_TOPICS",
                             "select * from FORUM_FORUM where F_SUBJECT='Tom's'", "select 'a'+1"};
    for (const char* sql : refused) {
        Query q(&connection_);
        q.SQL().Add(sql);
        EXPECT_THROW(q.Open(), DatabaseError) << sql;
        // After a failed Open the query is inactive and reports Eof, so a caller looping on Eof
        // reads nothing.
        EXPECT_FALSE(q.Active());
        EXPECT_TRUE(q.Eof());
    }
}

TEST_F(Engine, LinesAreJoinedWithLineBreaksAndAChangeClosesTheQuery) {
    Query q(&connection_);
    q.SQL().Add("select TOPIC_ID from");
    q.SQL().Add("FORUM_TOPICS order by TOPIC_ID desc");
    // Every added line, the last included, is followed by CRLF.
    EXPECT_EQ(q.SQL().Text(), "select TOPIC_ID from\r\nFORUM_TOPICS order by TOPIC_ID desc\r\n");
    q.Open();
    EXPECT_EQ(q.Fields(0), Value::Integer(3));
    // Any change to SQL closes the open query, even adding an empty line.
    q.SQL().Add("");
    EXPECT_FALSE(q.Active());
}

TEST_F(Engine, SeveralQueriesMayBeOpenAtOnce) {
    Query outer(&connection_), inner(&connection_);
    outer.SQL().Add("select MEMBER_ID from FORUM_MEMBERS order by MEMBER_ID");
    outer.Open();
    int rows = 0;
    for (; !outer.Eof(); outer.Next()) {
        // inner is reused for each outer row: it is closed, cleared and given new text while
        // outer's statement stays open at its row.
        inner.Close();
        inner.SQL().Clear();
        // The member id is pasted in as text. Members 1 and 2 each wrote exactly one topic, so the
        // count is 1 both times.
        inner.SQL().Add("select count(*) as n from FORUM_TOPICS where T_AUTHOR=" +
                        outer.FieldByName("member_id").AsString());
        inner.Open();
        EXPECT_EQ(inner.FieldByName("n"), Value::Integer(1));
        ++rows;
    }
    // Two members means two passes, which shows the inner queries did not move outer's position.
    EXPECT_EQ(rows, 2);
}

TEST_F(Engine, NumericColumnsRefuseTextThatIsNoNumber) {
    // The raw sqlite3 handle bypasses Query. The test expects 'many' to be refused in M_POSTS
    // while '12', text that reads as a number, is stored.
    sqlite3* db = connection_.handle();
    EXPECT_NE(sqlite3_exec(db, "insert into FORUM_MEMBERS (MEMBER_ID, M_POSTS) values (5, 'many')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db, "insert into FORUM_MEMBERS (MEMBER_ID, M_POSTS) values (6, '12')", nullptr, nullptr, nullptr),
        SQLITE_OK);
}

// There are four inputs: an HTML page, a zero-byte file, a file that starts with Jet header bytes,
// and a missing file. Each must throw DatabaseError with a message containing the path, and must
// leave the connection unconnected.
TEST(Connection, RefusesWhatIsNoArchiveWithAMessageNamingTheFile) {
    test::TempDir dir;
    std::string html = dir.File("page.html");
    std::string empty = dir.File("empty.mdb");
    std::string jet = dir.File("jet.mdb");
    { std::ofstream(html) << "<html><body>hi</body></html>"; }
    { std::ofstream touch(empty); }
    { std::ofstream(jet) << std::string("\0\1\0\0Standard Jet DB\0", 20); }
    for (const std::string& path : {html, empty, jet, dir.File("missing.mdb")}) {
        Connection c;
        try {
            c.Open(path);
            FAIL() << path;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(c.Connected());
    }
    // Trying to open a missing path must not create the file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.mdb")));
}

TEST_F(Engine, AReadOnlyConnectionReadsAndSeesOthersChangesButNeverWrites) {
    Connection reader(path_, Access::ReadOnly);
    // What the window asks before it builds an index in the archive.
    EXPECT_FALSE(reader.CanWrite());
    // A connection opened with the default access can write. A connection that was never opened
    // cannot.
    EXPECT_TRUE(Connection(path_).CanWrite());
    EXPECT_FALSE(Connection().CanWrite());
    Query q(&reader);
    q.SQL().Add("select M_NAME from FORUM_MEMBERS where MEMBER_ID=1");
    q.Open();
    EXPECT_EQ(q.Fields(0).text(), "Tom");
    q.Close();
    for (const char* write :
         {"update FORUM_MEMBERS set M_NAME='x'", "create table t (a)", "delete from FORUM_TOPICS"}) {
        Query w(&reader);
        w.SQL().Add(write);
        // Each writing statement is refused at Open on the read-only connection.
        EXPECT_THROW(w.Open(), DatabaseError) << write;
    }
    // RunSql changes the file through a connection of its own while reader stays open.
    test::RunSql(path_, "UPDATE FORUM_MEMBERS SET M_NAME='Ann' WHERE MEMBER_ID=1");
    // Opening q again runs the statement anew, so it sees the other connection's change.
    q.Open();
    EXPECT_EQ(q.Fields(0).text(), "Ann") << "a change by another connection is seen by the next statement";
    EXPECT_EQ(Rows("select count(*) from FORUM_TOPICS").at(0).at(0), "3");
}

TEST(Connection, RefusesADamagedArchive) {
    test::TempDir dir;
    std::string path = dir.File("damaged.mdb");
    test::MakeArchive(path, "INSERT INTO FORUM_MEMBERS VALUES (1,'a','b',1)");
    std::string bytes = test::ReadFile(path);
    // Every byte from offset 100 on is overwritten with one repeated value, so SQLite's 100-byte
    // file header survives while the pages after it are ruined.
    for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
    { std::ofstream(path, std::ios::binary) << bytes; }
    Connection c;
    // The damage must already be detected by Open, not later by a query.
    EXPECT_THROW(c.Open(path), DatabaseError);
}

// A step that yields no row for longer than the bound is stopped with a message in words,
// while a long reading that yields rows all the time, and a pause between two rows, are not.
TEST_F(Engine, AStepThatNeverYieldsARowIsStoppedAndRowsKeepTheReadingAlive) {
    // The bound of 300 ms applies to each step of a statement on connection_.
    connection_.LimitStepTime(std::chrono::milliseconds(300));
    Query endless(&connection_);
    // The recursion has no stop, and count(*) yields no row until it ends, so no step ever returns
    // a row.
    endless.SQL().Add(
        "select count(*) from (with recursive r(n) as (select 1 union all select n + 1 from r) select n from r)");
    try {
        endless.Open();
        FAIL() << "an endless statement ended";
    } catch (const DatabaseError& e) {
        // The error must say "ran too long" in words.
        EXPECT_NE(std::string(e.what()).find("ran too long"), std::string::npos) << e.what();
    }
    Query rows(&connection_);
    // The recursion stops at 3,000,000, and every step yields a row, so the bound never fires even
    // if the whole read lasts far longer than 300 ms.
    rows.SQL().Add("with recursive r(n) as (select 1 union all select n + 1 from r where n < 3000000) select n from r");
    rows.Open();
    std::int64_t count = 0;
    for (; !rows.Eof(); rows.Next()) {
        // At the tenth row the test sleeps 500 ms, longer than the bound, between two steps. Time
        // spent outside a step must not count.
        if (++count == 10) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(count, 3000000);
}

// Archives are data: with trusted schema off, a file's views may not call a function with
// side effects, and with defensive mode on, no statement may write the schema.
TEST_F(Engine, AFilesCodeMayNotCallUnsafeFunctionsNorWriteTheSchema) {
    // RunSql writes the view through a separate connection, like a file arriving from elsewhere.
    test::RunSql(path_, "create view touchy as select load_extension('/nonexistent/evil') as x");
    // A fresh connection is opened so its own settings govern how the view is read.
    Connection reopened(path_);
    Query view(&reopened);
    view.SQL().Add("select * from touchy");
    // Reading the view fails because the view calls load_extension.
    EXPECT_THROW(view.Open(), DatabaseError);
    // Turning on writable_schema and updating sqlite_master must end in DatabaseError.
    EXPECT_THROW(ExecuteStatements(reopened.handle(),
                                   "PRAGMA writable_schema = ON; update sqlite_master set sql = 'x' where name = 'touchy'"),
                 DatabaseError);
}

}  // namespace
}  // namespace zenta
