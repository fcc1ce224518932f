// The narrow code page: GBK texts keep their bytes, nothing outside GBK is lost.
#include <gtest/gtest.h>
#include <iconv.h>

#include "base/codepage.h"
#include "base/trim.h"

namespace zenta {
namespace {

TEST(Codepage, GbkTextHasItsGbkBytes) {
    // ToNarrow turns UTF-8 into the narrow code page, and FromNarrow turns those bytes back.
    EXPECT_EQ(ToNarrow("啊　"), "\xB0\xA1\xA1\xA1");
    EXPECT_EQ(ToNarrow("【问题】"), "\xA1\xBE\xCE\xCA\xCC\xE2\xA1\xBF");
    EXPECT_EQ(FromNarrow("\xB0\xA1\xA1\xA1"), "啊　");
}

TEST(Codepage, TextOutsideGbkSurvivesTheRoundTrip) {
    // Characters such as emoji still come back unchanged after the round trip, and the empty text
    // stays empty.
    const std::string cases[] = {"😀 emoji", "€ euro", "𠀀 ext-B", "ASCII only", ""};
    for (const std::string& utf8 : cases) EXPECT_EQ(FromNarrow(ToNarrow(utf8)), utf8) << utf8;
}

TEST(Codepage, InvalidBytesBecomeQuestionMarksInsteadOfFailing) {
    // A byte that is not valid UTF-8 becomes one '?', and the characters around it are kept.
    EXPECT_EQ(ToNarrow("a\xFF"
                       "b"),
              "a?b");
    EXPECT_EQ(FromNarrow("a\xFF"), "a?");
}

// iconv's own conversion, '?' for each byte it cannot take: what ToNarrow gives, however fast.
std::string IconvNarrow(const std::string& utf8) {
    // iconv into GB18030 serves as the reference for ToNarrow.
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out;
    char* src = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        char buffer[64];
        char* dst = buffer;
        size_t room = sizeof buffer;
        // Output goes through a 64-byte buffer. E2BIG only means the buffer filled up, so its
        // bytes are appended and the loop goes on.
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        // Any other failure, including a sequence cut off at the end, writes one '?', skips one
        // input byte and resets iconv's state, so each bad byte costs exactly one '?'.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out.push_back('?');
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// Encodes a code point as one to four UTF-8 bytes. For example, 0x554A gives 0xE0|0x5 = E5,
// 0x80|(0x155&0x3F) = 95, and 0x80|0xA = 8A.
std::string Utf8Of(char32_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

TEST(Codepage, EveryCharacterOfThePlaneHasIconvsBytes) {
    // Each character alone (the first meeting fills the table) and again inside a text.
    for (char32_t code = 0x80; code < 0x10000; ++code) {
        // Surrogates are skipped because they are not characters and have no UTF-8 form.
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const std::string utf8 = Utf8Of(code);
        ASSERT_EQ(ToNarrow(utf8), IconvNarrow(utf8)) << std::hex << static_cast<std::uint32_t>(code);
        // Each character is checked again between ASCII and its own repeat, so a conversion that
        // differs after a cache is filled, or next to other text, is caught.
        ASSERT_EQ(ToNarrow("a" + utf8 + utf8 + "bc"), IconvNarrow("a" + utf8 + utf8 + "bc"))
            << std::hex << static_cast<std::uint32_t>(code);
    }
}

TEST(Codepage, MalformedAndDistantTextsConvertAsIconvDoes) {
    const std::string cases[] = {
        "啊\xE5\x95",              // cut off at the end
        "啊\xE5x啊",                // cut off inside
        "\xC0\xAF overlong",       // an overlong '/'
        "\xED\xA0\x80 surrogate",  // a surrogate
        "\xF0\xA0\x80\x80 ext-B 啊", // beyond the plane
        "\x80 a trail byte alone, then 啊",
        "ASCII run longer than eight bytes, then 啊, then more ASCII",
    };
    for (const std::string& utf8 : cases) EXPECT_EQ(ToNarrow(utf8), IconvNarrow(utf8)) << utf8;
}

// NarrowStart cuts a narrow text to about the given number of bytes without splitting a two-byte
// pair. With a limit of 2, "a" plus a pair gives three bytes. A lone lead byte at the end is kept,
// and an empty text stays empty.
TEST(Codepage, AStartEndsBetweenCharacters) {
    struct Case {
        const char* narrow;
        size_t bytes;
        const char* start;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"ab", 3, "ab"},
        {"a\xB0\xA1\xB0\xA1", 2, "a\xB0\xA1"},
        {"a\xB0\xA1\xB0\xA1", 3, "a\xB0\xA1"},
        {"\xB0\xA1\xB0", 3, "\xB0\xA1\xB0"},
        {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NarrowStart(c.narrow, c.bytes), c.start) << c.narrow << " " << c.bytes;
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEndsOnly) {
    // Tab, CR, LF, spaces and the control byte are stripped from both ends, while the inner space
    // stays.
    EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
    EXPECT_EQ(Trim("\xA1\xA1x\xA1\xA1"), "\xA1\xA1x\xA1\xA1");  // a full-width space is no blank
    // A text of blanks only becomes empty.
    EXPECT_EQ(Trim("   "), "");
}

}  // namespace
}  // namespace zenta
