// The topic page: exact bytes of every piece, the labels, the conversions and the replies.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "archive/connection.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "render/topic_page.h"
#include "support/test_archive.h"
#include "support/topic_board.h"

namespace zenta {
namespace {

// Converts a UTF-8 literal into the narrow bytes the page code works with;
// TheFixedChinesePiecesAreGbkBytes shows these are GBK.
Value Text(const char* utf8) { return Value::Text(ToNarrow(utf8)); }

// In this row, kind and language are both 1 (问题, Delphi) and grade "Y" gives 黄金文章. The 101 is the
// topic for which ReadReplies finds three replies in the board archive.
TopicRow SampleRow() {
    return {Text("标题"), Value::Integer(42), Text("Tom"),       Text("2002-12-31"), Value::Integer(101),
            Text("正文"), Value::Integer(1),  Value::Integer(1), Text("Y"),          Value::Integer(3)};
}

constexpr const char* kHead =
    "<body bgcolor=\"#C0C0C0\"><table border=\"0\" width=\"100%\" bgcolor=\"#FFFFFF\" cellspacing=\"1\">"
    "<tr><td width=\"100%\" bgcolor=\"#339966\">";
constexpr const char* kTextCell = "</td></tr><tr><td width=\"100%\" bgcolor=\"#C0C0C0\">";

// The page as UTF-8, for readable comparisons.
std::string Page(const TopicRow& row, const std::vector<ReplyRow>& replies = {}) {
    // BuildTopicPage yields narrow bytes, which are turned back into UTF-8 so the expectations can
    // be read.
    return FromNarrow(BuildTopicPage(row, replies));
}

// The text between the page's topic text cell and its end.
std::string TextCell(const std::string& page) {
    // The text starts after the first kTextCell and ends at the next "</td></tr>". It is only
    // meaningful on a page that holds kTextCell.
    size_t from = page.find(kTextCell) + std::string(kTextCell).size();
    return page.substr(from, page.find("</td></tr>", from) - from);
}

// Order: title, reply count, speaker, kind, language and grade labels, the 42, the date line, then
// the text cell.
TEST(TopicPage, APageWithoutRepliesHasEveryPieceInOrder) {
    std::string expected = std::string(kHead) +
                           "标题->回复:3<br>Tom-【问题】-【Delphi】-【黄金文章】:42<br>发言日期:2002-12-31" +
                           kTextCell + "正文</td></tr></table></body>";
    EXPECT_EQ(Page(SampleRow()), expected);
}

TEST(TopicPage, TheFixedChinesePiecesAreGbkBytes) {
    // The raw page is searched without conversion, so the bytes themselves are checked.
    std::string page = BuildTopicPage(SampleRow(), {});
    EXPECT_NE(page.find("->\xBB\xD8\xB8\xB4:3<br>"), std::string::npos);            // ->回复:
    EXPECT_NE(page.find("-\xA1\xBE\xCE\xCA\xCC\xE2\xA1\xBF-"), std::string::npos);  // 【问题】
}

TEST(TopicPage, RepliesFollowInTheOrderGivenEachInTwoRows) {
    // ReplyRow fields are message, date and author. Each reply gives an author-and-date row in
    // #808000, then a message row in #FFFFFF; empty fields give empty cells.
    std::vector<ReplyRow> replies = {{ToNarrow("先"), "2003-01-04", ToNarrow("来啊")}, {"", "", "Tom"}};
    std::string page = Page(SampleRow(), replies);
    std::string tail = std::string("正文</td></tr>") +
                       "<tr><td width=\"100%\" bgcolor=\"#808000\">来啊<br>日期:2003-01-04</td></tr>"
                       "<tr><td width=\"100%\" bgcolor=\"#FFFFFF\">先</td></tr>"
                       "<tr><td width=\"100%\" bgcolor=\"#808000\">Tom<br>日期:</td></tr>"
                       "<tr><td width=\"100%\" bgcolor=\"#FFFFFF\"></td></tr></table></body>";
    ASSERT_GE(page.size(), tail.size());
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
}

// Integers 1 to 4 pick the kind and language labels; 0, 5 and Null fall back. The text "2" acts as
// 2, while "abc" does not. Only "Y" or "y", exactly, gives the golden grade: "Yes", " Y" and "" do
// not.
TEST(TopicPage, EachLabelIsChosenOnItsOwn) {
    struct Case {
        Value value;
        const char* kind;
        const char* language;
        const char* grade;
    } cases[] = {
        {Value::Integer(1), "【问题】", "【Delphi】", "【普通文章】"},
        {Value::Integer(2), "【发表】", "【BCB】", "【普通文章】"},
        {Value::Integer(3), "【转贴】", "【Kylix】", "【普通文章】"},
        {Value::Integer(4), "【未知】", "【Linux】", "【普通文章】"},
        {Value::Integer(0), "【未知】", "【未指定】", "【普通文章】"},
        {Value::Integer(5), "【未知】", "【未指定】", "【普通文章】"},
        {Value(), "【未知】", "【未指定】", "【普通文章】"},
        {Text("2"), "【发表】", "【BCB】", "【普通文章】"},
        {Text("abc"), "【未知】", "【未指定】", "【普通文章】"},
        {Text("Y"), "【未知】", "【未指定】", "【黄金文章】"},
        {Text("y"), "【未知】", "【未指定】", "【黄金文章】"},
        {Text("Yes"), "【未知】", "【未指定】", "【普通文章】"},
        {Text(" Y"), "【未知】", "【未指定】", "【普通文章】"},
        {Text(""), "【未知】", "【未指定】", "【普通文章】"},
    };
    for (const Case& c : cases) {
        std::string shown = c.value.IsNull() ? "Null" : FromNarrow(c.value.AsString());
        EXPECT_EQ(FromNarrow(KindLabel(c.value)), c.kind) << shown;
        EXPECT_EQ(FromNarrow(LanguageLabel(c.value)), c.language) << shown;
        EXPECT_EQ(FromNarrow(GradeLabel(c.value)), c.grade) << shown;
    }
}

TEST(TopicPage, ANullKindLeavesTheLaterLabelsInPlace) {
    TopicRow row = SampleRow();
    row[topic_row::kKind] = Value();
    // A Null kind falls back to 【未知】, and the language and grade labels after it still appear in
    // place.
    EXPECT_NE(Page(row).find("Tom-【未知】-【Delphi】-【黄金文章】:42"), std::string::npos);
}

TEST(TopicPage, NullsInTheHeaderShowAsEmptyText) {
    TopicRow row = SampleRow();
    // These positions are nulled; kind and language keep their values, so 问题 and Delphi remain,
    // and the Null grade shows the ordinary label.
    for (int position : {0, 1, 2, 3, 5, 8, 9}) row[position] = Value();
    std::string expected = std::string(kHead) +
                           "->回复:<br>-【问题】-【Delphi】-【普通文章】:<br>发言日期:" + kTextCell +
                           "</td></tr></table></body>";
    EXPECT_EQ(Page(row), expected);
}

TEST(TopicPage, LineBreaksFullWidthSpacesAndBoardCodesBecomeHtml) {
    struct Case {
        const char* text;
        const char* shown;
        const char* why;
    } cases[] = {
        {"a\r\nb\nc\rd", "a<br>b\nc\rd", "CR LF breaks the line; a lone LF or CR stays"},
        {"a\r\r\n\r\nb", "a\r<br><br>b", "each CR LF pair, after a lone CR"},
        {"甲　乙　　丙", "甲<br>乙<br><br>丙", "each full-width space"},
        {"啊　x", "啊<br>x", "啊 (B0 A1) stays whole before a full-width space"},
        {"啊、", "啊、", "A1 A1 across two characters is no full-width space"},
        {"[img]pic.gif[/img]", "<img src=pic.gif>", "an image, address unquoted"},
        {"[IMG]x[/IMG]", "[IMG]x[/IMG]", "codes in capitals stay"},
        {"[img]x[/IMG]", "<img src=x[/IMG]", "each code on its own, case exact"},
        {"[url]http://a.example/[/url]", "<a href=http://a.example/></a>", "a link without text"},
        {"[url=http://b.example/]text[/url]", "[url=http://b.example/]text></a>", "a code with a parameter stays"},
        {"[Url]x[/url]", "[Url]x></a>", "only the exact lower-case code"},
        {"<b>&amp;</b>", "<b>&amp;</b>", "HTML passes unescaped"},
    };
    // Only the message field changes in each case, and TextCell extracts it from the page, so each
    // case checks one conversion rule.
    for (const Case& c : cases) {
        TopicRow row = SampleRow();
        row[topic_row::kMessage] = Text(c.text);
        EXPECT_EQ(TextCell(Page(row)), c.shown) << c.why;
    }
}

// The title and speaker are set to names whose last character ends in byte A1, as the test name
// says. The checks show each keeps its bytes and the fixed piece after it.
TEST(TopicPage, ANameEndingInTheSecondByteA1KeepsItsCharacter) {
    TopicRow row = SampleRow();
    row[topic_row::kSpeaker] = Text("来啊");
    row[topic_row::kTitle] = Text("布丁");
    std::string page = Page(row, {{"", "2003-01-01", ToNarrow("好人啊")}});
    EXPECT_NE(page.find("布丁->回复:3<br>来啊-【问题】"), std::string::npos);
    EXPECT_NE(page.find(":42<br>发言日期:2002-12-31"), std::string::npos);
    EXPECT_NE(page.find("好人啊<br>日期:2003-01-01"), std::string::npos);
}

TEST(TopicPage, ReplaceAllMatchesOnlyOnCharacterBoundaries) {
    // 啊 is B0 A1; the full-width space is A1 A1; 、 is A1 A2.
    std::string space = ToNarrow("　");
    // A match counts only where a character starts. "aaa" gives "ba" because matching runs left to
    // right without overlap. A replacement equal to its pattern is not scanned again.
    EXPECT_EQ(ReplaceAllOnCharacters(ToNarrow("啊、啊　"), space, "_"), ToNarrow("啊、啊_"));
    EXPECT_EQ(ReplaceAllOnCharacters(ToNarrow("好人啊　好"), space, "_"), ToNarrow("好人啊_好"));
    EXPECT_EQ(ReplaceAllOnCharacters("\xB0\x41\xA1\xA1", space, "_"), "\xB0\x41_");  // a trail byte below 81
    // 81 A1 is one character, then A1 A1 is a full-width space, and the last A1 stands alone.
    EXPECT_EQ(ReplaceAllOnCharacters("\x81\xA1\xA1\xA1\xA1", space, "_"), "\x81\xA1_\xA1");
    EXPECT_EQ(ReplaceAllOnCharacters("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAllOnCharacters("[url][url]", "[url]", "[url]"), "[url][url]");
    // A lead byte at the very end stands alone and is copied.
    EXPECT_EQ(ReplaceAllOnCharacters("x\xB0", "x", "y"), "y\xB0");
}

// One rule over the whole text, reading it a character at a time from its start (a byte 81..FE
// and the byte after it are one character): the plain way, to hold the page's own against.
std::string ReplaceReadingForward(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // At each character boundary the pattern is tried first; otherwise one whole character is
    // copied. So a match can never start on a character's second byte.
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, pattern.size(), pattern) == 0) {
            out += replacement;
            at += pattern.size();
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // A lead byte at the last position has no byte after it and is copied as a single byte.
        const size_t length = c >= 0x81 && c <= 0xFE && at + 1 < text.size() ? 2 : 1;
        out.append(text, at, length);
        at += length;
    }
    return out;
}

TEST(TopicPage, TheReplacementsInOneScanEqualEachRunInTurn) {
    // Texts made of pieces that meet the patterns' edges: lone CR and LF, A1 bytes after lead
    // bytes and trail bytes, brackets and half codes; each rule run over the text in turn is
    // what the page must show.
    const std::string pieces[] = {"\r", "\n", "\r\n", "\xA1", "\xA1\xA1", "\xB0", "\xB0\xA1", "A", "\x81\x41",
                                  "[img]", "[/img]", "[url]", "[/url]", "[", "]", "img", "url", "/", "x"};
    const std::pair<std::string, std::string> rules[] = {{"\r\n", "<br>"},       {"\xA1\xA1", "<br>"},
                                                         {"[img]", "<img src="}, {"[/img]", ">"},
                                                         {"[url]", "<a href="},  {"[/url]", "></a>"}};
    // A fixed seed makes the 5000 texts the same on every run, so a failure can be repeated.
    std::mt19937 random(13);
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        for (int n = 1 + static_cast<int>(random() % 16); n > 0; --n) text += pieces[random() % std::size(pieces)];
        std::string expected = text;
        // The rules run one after another, each over the previous output, in the listed order.
        for (const auto& [pattern, replacement] : rules) expected = ReplaceReadingForward(expected, pattern, replacement);
        TopicRow row = SampleRow();
        // Value::Text takes the pieces as they are, since they are already narrow bytes and some
        // are not whole characters.
        row[topic_row::kMessage] = Value::Text(text);
        const std::string page = BuildTopicPage(row, {});
        const std::string cell = ToNarrow(kTextCell);
        const size_t from = page.find(cell) + cell.size();
        // The page is narrow, so kTextCell is converted before searching. The fixed closing markup
        // is cut off by its length.
        ASSERT_EQ(page.substr(from, page.size() - from - std::strlen("</td></tr></table></body>")), expected)
            << testing::PrintToString(text);
    }
}

// Each test gets an archive built from kTopicBoardSql and an open connection to it.
class TopicReplies : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeArchive(dir_.File("a.mdb"), test::kTopicBoardSql);
        connection_.Open(dir_.File("a.mdb"));
    }
    test::TempDir dir_;
    Connection connection_;
};

TEST_F(TopicReplies, RepliesComeInRawDateOrderWithoutThoseOfMissingAuthors) {
    // Three replies are expected, in raw date order, with replies by missing authors left out.
    std::vector<ReplyRow> replies = ReadReplies(connection_, SampleRow());
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].message, "early");
    EXPECT_EQ(replies[0].date, "2003-01-04");
    EXPECT_EQ(replies[0].author, "Tom");
    EXPECT_EQ(replies[1].message, "");  // a Null message reads as empty text
    EXPECT_EQ(FromNarrow(replies[1].author), "好人啊");
    EXPECT_EQ(replies[2].message, "late");
    EXPECT_EQ(replies[2].date, "2003-01-05");
}

TEST_F(TopicReplies, ATopicWithoutRepliesEndsWithItsTextCell) {
    TopicRow row = SampleRow();
    row[topic_row::kTopicId] = Value::Integer(106);
    // Topic 106 has no replies, so the page ends right after its text cell.
    EXPECT_TRUE(ReadReplies(connection_, row).empty());
    std::string page = FromNarrow(MakeTopicPage(connection_, row));
    EXPECT_TRUE(page.ends_with("正文</td></tr></table></body>"));
}

TEST_F(TopicReplies, ATopicIdIsAValueNeverPartOfTheStatement) {
    // Pasted into the statement, this id read the replies of every topic.
    TopicRow row = SampleRow();
    row[topic_row::kTopicId] = Value::Text("101 or 1=1");
    // The id is bound as a value, so "101 or 1=1" matches no topic, while the text "101" finds the
    // same three replies as the integer.
    EXPECT_TRUE(ReadReplies(connection_, row).empty());
    row[topic_row::kTopicId] = Value::Text("101");  // a text of digits still names the topic
    EXPECT_EQ(ReadReplies(connection_, row).size(), 3u);
}

TEST_F(TopicReplies, ANullTopicIdIsAConversionError) {
    TopicRow row = SampleRow();
    row[topic_row::kTopicId] = Value();
    // A Null topic id cannot name a topic, and MakeTopicPage throws ConversionError instead of
    // building a page.
    EXPECT_THROW(MakeTopicPage(connection_, row), ConversionError);
}

}  // namespace
}  // namespace zenta
