// What the content index adds to SQLite's FTS5: its tokenizer and the function that reads
// where a search's words occur in a row.
//
// The tokenizer, "zenta_pairs": every character that is not a blank
// yields one token, the pair it forms with the next character (ASCII letters lower-cased), or
// the character alone before a blank or the text's end. A word of two characters or more is
// then found exactly as the phrase of its pairs, and a word of one character as the prefix
// query of that character. Pairs serve Chinese, English and code alike: no dictionary, no
// word breaks, and words of two characters, the most common Chinese queries, are one token.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zenta {

// Where the current row of a MATCH query holds each phrase of the query: the positions (in
// tokens) of each phrase in each column, starts[column][phrase].
struct ContentHits {
    std::vector<std::vector<std::vector<int>>> starts;
};

// The pointer type zenta_hits takes (sqlite3_bind_pointer).
inline constexpr const char* kContentHitsPointer = "zenta_content_hits";

// Registers the tokenizer and zenta_hits(TABLE, HITS) on a connection; every connection that
// writes or reads the content index needs them. Raises DatabaseError when the engine has no
// FTS5. zenta_hits fills the ContentHits bound as HITS for the current row (its columns and
// phrases sized to the table's and the query's) and returns nothing: no blob to build and read
// back for each of the hundred thousand rows a common word matches.
void RegisterContentFts(sqlite3* db);

// The tokens the tokenizer gives a text being indexed, in order (the n-th at position n).
void ForEachContentToken(std::string_view text, const std::function<void(std::string_view token)>& visit);

}  // namespace zenta
