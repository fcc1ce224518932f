// Every page kind, fetched over HTTP, is what zenta-cli gives for the same archive: the tree's
// lines, the listing's and the search's rows in order (across pages), the topic page's bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/codepage.h"
#include "base/value.h"
#include "http_client.h"
#include "serve/html.h"
#include "support/test_archive.h"
#include "support/topic_board.h"

namespace zenta {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Wraps the text in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so It's becomes 'It'\''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs zenta-cli and fails the test on a nonzero exit, showing the arguments and stderr, but still
// returns whatever stdout it got so the calling comparison reports too.
std::string Cli(const std::string& arguments) {
    std::string out, err;
    EXPECT_EQ(test::RunCli(arguments, &out, &err), 0) << arguments << ": " << err;
    return out;
}

// zenta-cli's JSON rows as the served table shows them: Null as nothing, the message's start.
Rows CliRows(const std::string& jsonLines) {
    // Each input line is one JSON object and becomes one row, so a row's index matches the line's
    // index in the command's output.
    Rows rows;
    std::istringstream in(jsonLines);
    for (std::string line; std::getline(in, line);) {
        rows.emplace_back();
        // ordered_json keeps the keys in the order the command wrote them, and that order is the
        // served table's column order.
        const nlohmann::ordered_json row = nlohmann::ordered_json::parse(line);
        for (const auto& [name, value] : row.items()) {
            // A null, boolean or other non-number, non-string value leaves text empty, which is
            // how the table shows it.
            std::string text;
            if (value.is_number_integer())
                text = std::to_string(value.get<std::int64_t>());
            else if (value.is_number())
                text = FormatJetNumber(value.get<double>());
            else if (value.is_string())
                text = value.get<std::string>();
            // The snippet's text is worked out like the others but then dropped, so rows never
            // carry a snippet column.
            if (name == "snippet") continue;  // shown under the row, not in it
            // The message is cut by NarrowStart to 160 in the narrow form and then widened back,
            // so a cut can only fall where the narrow bytes allow.
            if (name == "t_message") text = FromNarrow(NarrowStart(ToNarrow(text), 160));
            rows.back().push_back(text);
        }
    }
    return rows;
}

// Inflates a whole gzip body in one call; windowBits 15 + 16 makes zlib expect a gzip header
// rather than a raw zlib one.
std::string Inflated(const std::string& gzip) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    // A fixed 4 MiB (1 << 22) buffer is used, so a body inflating to more than that cannot reach
    // Z_STREAM_END and the expectation fails.
    std::string out(1 << 22, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Trims the buffer to the bytes actually written.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The small board with 120 more topics in forum 1, 1001 to 1120, titled "第<i> 问题 100% a_b"
// and by two authors in turn; `message` is each one's message, an expression of i.
std::string WithManyTopics(const std::string& message) {
    // The author is 1 + (i % 2) * 5, so odd i gives author 6 and even i author 1; for i = 7 the
    // title is '第7 问题 100% a_b'. `message` is spliced in as raw SQL, evaluated once per i.
    return std::string(test::kTopicBoardSql) +
           "INSERT INTO FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_date, t_message) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
           "SELECT 1000 + i, 1, 1, 1 + (i % 2) * 5, '第' || i || ' 问题 100% a_b', '20040101', " +
           message + " FROM n;";
}

// dir_ holds the archives each test builds.
class ServePages : public ::testing::Test {
protected:
    // Follows the next-page links from `first`, checking each previous-page link on the way
    // back, and returns every row in order.
    Rows WalkPages(const test::ServedArchive& served, const std::string& first) {
        // targets[k] is the target that fetched pages[k]: the first is pushed up front and each
        // non-empty next link as it is found, so the two vectors stay aligned.
        std::vector<std::string> targets = {first};
        std::vector<Rows> pages;
        for (std::string target = first; !target.empty();) {
            auto result = served.Get(target);
            // A failed request gives no rows at all, which then differs from the expected rows.
            if (!result) return {};
            EXPECT_EQ(result->status, 200) << target;
            pages.push_back(test::TableRows(result->body));
            // No page may hold more than 50 rows.
            EXPECT_LE(pages.back().size(), 50u) << target;
            target = test::LinkTarget(result->body, "next");
            if (!target.empty()) targets.push_back(target);
        }
        // Back from the last page: each previous page is the page that led to it.
        for (size_t i = pages.size() - 1; i > 0; --i) {
            auto result = served.Get(targets[i]);
            if (!result) return {};
            // The prev link of page i must lead to exactly the rows first seen on page i - 1.
            auto previous = served.Get(test::LinkTarget(result->body, "prev"));
            if (!previous) return {};
            EXPECT_EQ(test::TableRows(previous->body), pages[i - 1]) << "the page before " << targets[i];
        }
        Rows all;
        for (const Rows& page : pages) all.insert(all.end(), page.begin(), page.end());
        return all;
    }

    test::TempDir dir_;
};

TEST_F(ServePages, TheSampleBoardsPagesAreTheCommandLinesOwn) {
    ASSERT_TRUE(test::FixturesAvailable());
    std::string archive = dir_.File("sample.mdb");
    // Converts the fixture database into an archive in the temporary directory, so the fixture
    // itself is never served or changed.
    Cli("convert --quiet " + Quoted(test::FixturePath("sample.mdb")) + " " + Quoted(archive));
    test::ServedArchive served(archive);

    auto tree = served.Get("/");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The tree page, reduced to lines, must equal the command's tree output byte for byte.
    EXPECT_EQ(test::TreeLines(tree->body), Cli("tree " + Quoted(archive)));

    // Every captioned link of the tree lists what `zenta-cli list` lists for that caption.
    std::set<std::string> captions;
    // Group 2 is the link's visible text; it is turned to plain text and used as the caption,
    // rather than the URL-encoded query in group 1.
    std::regex link("href=\"/forum\\?caption=([^\"]*)\">([^<]*)</a>");
    for (std::sregex_iterator it(tree->body.begin(), tree->body.end(), link), end; it != end; ++it)
        captions.insert(test::PlainText((*it)[2].str()));
    ASSERT_GE(captions.size(), 5u);
    std::set<std::string> topics;
    for (const std::string& caption : captions) {
        Rows rows = WalkPages(served, "/forum?caption=" + serve::EncodeUrlComponent(caption));
        EXPECT_EQ(rows, CliRows(Cli("list " + Quoted(archive) + " " + Quoted(caption)))) << caption;
        // Column 4 of each listing row is taken as the topic id for the page checks below.
        for (const auto& row : rows) topics.insert(row.at(4));
    }
    ASSERT_GE(topics.size(), 10u);

    // Each listed topic's page: the bytes of `zenta-cli page`, declared GB18030, compressed
    // when asked, and under the policy that forbids scripts and frames.
    for (const std::string& id : topics) {
        std::string expected = Cli("page " + Quoted(archive) + " " + id);
        auto page = served.Get("/topic/" + id);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->body, expected) << id;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=GB18030");
        std::string policy = page->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("script-src 'none'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("sandbox"), std::string::npos) << policy;
        // The client is used directly so the request can carry an Accept-Encoding header.
        auto gzip = served.Client()->Get("/topic/" + id, {{"Accept-Encoding", "gzip, deflate"}});
        ASSERT_TRUE(gzip);
        // Only bodies of at least 1024 bytes are required to come back gzipped; smaller ones may
        // be sent as they are.
        if (expected.size() >= 1024) {
            EXPECT_EQ(gzip->get_header_value("Content-Encoding"), "gzip") << id;
            EXPECT_EQ(Inflated(gzip->body), expected) << id;
        }
    }
}

TEST_F(ServePages, SearchesAndPagedListingsGiveTheCommandLinesRowsInOrder) {
    // The small board, with 120 more topics in one forum so that its listing runs to three
    // pages, and titles that the searches below page through as well.
    std::string archive = dir_.File("board.mdb");
    // In SQLite's printf, %.*c repeats the character as many times as the precision, giving 201 to
    // 320 copies of 啊; every message is longer than 160, so the cut in CliRows is exercised.
    test::MakeArchive(archive, WithManyTopics("printf('%.*c', 200 + i, '啊')"));
    test::ServedArchive served(archive);

    Rows listed = WalkPages(served, "/forum?caption=" + serve::EncodeUrlComponent("Delphi 基础"));
    // 125 rows at no more than 50 a page means at least three pages, so both next and prev links
    // are walked.
    EXPECT_EQ(listed.size(), 125u);
    EXPECT_EQ(listed, CliRows(Cli("list " + Quoted(archive) + " " + Quoted("Delphi 基础"))));

    struct Case {
        const char* by;
        const char* words;
    } cases[] = {
        {"title", "It's"}, {"title", "100%"},    {"title", "a_b"}, {"title", "%"},
        {"title", "_"},    {"title", "问题"},    {"title", "第1"}, {"author", "啊"},
        {"author", "Tom"}, {"author", "O'Neil"}, {"title", "+"},   {"title", " quote "},
    };
    // The words carry quotes, the LIKE wildcards % and _, a plus sign and surrounding spaces, and
    // each must survive URL encoding and the shell and still give the command's rows.
    for (const Case& c : cases) {
        std::string target = "/search?by=" + std::string(c.by) + "&words=" + serve::EncodeUrlComponent(c.words);
        EXPECT_EQ(WalkPages(served, target),
                  CliRows(Cli("search " + Quoted(archive) + " --" + c.by + " " + Quoted(c.words))))
            << c.by << " " << c.words;
    }
}

TEST_F(ServePages, AContentSearchGivesTheCommandLinesRankedRowsAndSnippets) {
    // The small board with 120 topics whose titles hold "问题", and a reply "answer 问题" to every
    // third, so that the ranking mixes titles and replies over three pages.
    std::string archive = dir_.File("board.mdb");
    // Messages hold i % 7 copies of 啊, from none up to six.
    std::string more = WithManyTopics("printf('%.*c', i % 7, '啊')");
    // The recursion yields i = 3, 6, … 120, so 40 replies, ids 103 to 220, one on each topic 1003
    // to 1120.
    more +=
        "INSERT INTO FORUM_REPLY (REPLY_ID, TOPIC_ID, R_AUTHOR, R_MESSAGE, R_DATE) "
        "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 3 FROM n WHERE i < 120) "
        "SELECT 100 + i, 1000 + i, 1, 'an answer 问题 here', '20040102' FROM n;";
    test::MakeArchive(archive, more);
    test::ServedArchive served(archive);
    auto before = served.Get("/search?by=content&words=" + serve::EncodeUrlComponent("问题"));
    ASSERT_TRUE(before);
    // Before the content index is built, a content search is refused with 503 and a body naming
    // the content index.
    EXPECT_EQ(before->status, 503);
    EXPECT_NE(before->body.find("content index"), std::string::npos) << before->body;

    // The index is built by the command line while the archive is being served, and later requests
    // must use it.
    Cli("index " + Quoted(archive));
    // The words include a mixed-case term, two-word queries and one with no hits, whose walk gives
    // no rows.
    for (const char* words : {"问题", "啊", "answer", "100% a_b", "问题 answer", "ANSWER 第1", "never here"}) {
        std::string target = "/search?by=content&words=" + serve::EncodeUrlComponent(words);
        std::string expected = Cli("search " + Quoted(archive) + " --content " + Quoted(words));
        EXPECT_EQ(WalkPages(served, target), CliRows(expected)) << words;
        // The snippet under each row of the first page is the command line's.
        auto first = served.Get(target);
        ASSERT_TRUE(first);
        std::vector<std::string> shown, given;
        // The lazy match stops at the first </td>, so each snippet row is taken separately.
        std::regex snippet("<tr class=\"snippet\"><td colspan=\"10\">([\\s\\S]*?)</td>");
        for (std::sregex_iterator it(first->body.begin(), first->body.end(), snippet), end; it != end; ++it)
            shown.push_back(test::PlainText((*it)[1].str()));
        std::istringstream lines(expected);
        // Only the first 50 snippets are compared, since the first page holds at most 50 rows.
        for (std::string line; std::getline(lines, line) && given.size() < 50;)
            given.push_back(nlohmann::json::parse(line).at("snippet").get<std::string>());
        EXPECT_EQ(shown, given) << words;
    }
}

TEST_F(ServePages, AMalformedOrBlankSearchIsRefusedWithItsReason) {
    std::string archive = dir_.File("board.mdb");
    test::MakeArchive(archive, test::kTopicBoardSql);
    test::ServedArchive served(archive);
    struct Case {
        const char* target;
        int status;
        const char* says;
    } cases[] = {
        {"/search", 200, "Type the words"},
        {"/search?words=", 400, "Please Input Query Condition"},
        {"/search?words=%20%09", 400, "Please Input Query Condition"},
        {"/search?by=body&words=x", 400, "no such kind"},
        {"/search?words=x&below=12a", 400, "not a TOPIC_ID"},
        {"/search?by=content&words=x&page=0", 400, "from 1 to 200"},
        {"/search?by=content&words=x&page=201", 400, "from 1 to 200"},
        {"/search?by=content&words=x&page=2x", 400, "from 1 to 200"},
        {"/search?by=content&words=%20", 400, "Please Input Query Condition"},
        {"/forum", 400, "caption"},
        {"/forum?caption=x&below=1&above=2", 400, "at most one key"},
        {"/forum?caption=nothing%20here", 200, "No topics."},
    };
    // Each case must give its status and have the reason text somewhere in the body; a bare
    // /search is the empty form, not an error.
    for (const Case& c : cases) {
        auto result = served.Get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << c.target;
        EXPECT_NE(result->body.find(c.says), std::string::npos) << c.target << ": " << result->body;
    }
}

TEST_F(ServePages, AMergeWhileServingIsSeenByTheNextRequest) {
    std::string archive = dir_.File("board.mdb");
    std::string source = dir_.File("more.mdb");
    test::MakeArchive(archive, test::kTopicBoardSql);
    // The source archive holds one topic, 500, in forum 2, which is not yet in the served archive.
    test::MakeArchive(source,
                      "INSERT INTO FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_message) "
                      "VALUES (500, 2, 1, 1, 'merged while serving', 'new')");
    test::ServedArchive served(archive);
    std::string target = "/forum?caption=" + serve::EncodeUrlComponent("Delphi's Tips");
    auto before = served.Get(target);
    ASSERT_TRUE(before);
    // The forum starts with two topics, and topic 500 is not yet found.
    ASSERT_EQ(test::TableRows(before->body).size(), 2u);
    ASSERT_EQ(served.Get("/topic/500")->status, 404);

    // The merge runs while the server still has the archive open.
    Cli("merge " + Quoted(archive) + " " + Quoted(source));
    auto after = served.Get(target);
    ASSERT_TRUE(after);
    Rows rows = test::TableRows(after->body);
    ASSERT_EQ(rows.size(), 3u);
    // The merged topic is listed first in the forum's table.
    EXPECT_EQ(rows[0][0], "merged while serving");
    EXPECT_EQ(served.Get("/topic/500")->status, 200);
}

}  // namespace
}  // namespace zenta
