/*
 * Registers a character-pair tokenizer and an auxiliary function with SQLite's FTS5, and shares
 * the tokenizing loop with code that needs the same tokens outside the engine. RegisterContentFts
 * finds the FTS5 API, then installs Tokenize, which feeds Tokens, and Hits. ForEachContentToken
 * runs the same Tokens loop in indexing mode, so callers see exactly the tokens and order stored.
 * Hits writes into a caller-owned ContentHits passed by pointer, which must be bound before the
 * query steps.
 */
#include "archive/content_fts.h"

#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "archive/content_words.h"
#include "base/errors.h"

namespace zenta {
namespace {

// Gets FTS5's API through its pointer-passing query: the fts5() SQL function writes the api
// address into the bound fts5_api_ptr. When prepare fails, as on an engine built without FTS5, api
// stays null for the caller to report.
fts5_api* Fts5Api(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    return api;
}

// The tokenizer keeps no state: every call reads its text alone.
int CreatePairs(void*, const char**, int, Fts5Tokenizer** tokenizer) {
    // FTS5 only needs a non-null handle, so one static object serves every table and connection,
    // and DeletePairs has nothing to free.
    static int none;
    *tokenizer = reinterpret_cast<Fts5Tokenizer*>(&none);
    return SQLITE_OK;
}

void DeletePairs(Fts5Tokenizer*) {}

// Calls `token` with each token of the text and its byte range, until it fails.
template <class Visit>
int Tokens(std::string_view text, bool query, Visit&& token) {
    char pair[8];
    for (std::size_t at = 0; at < text.size();) {
        if (IsBlank(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::size_t first = CharacterLength(text, at);
        std::size_t next = at + first;
        bool alone = next >= text.size() || IsBlank(static_cast<unsigned char>(text[next]));
        // With one-byte characters, indexing "ab c" gives "ab" at [0,2), "b" at [1,2) and "c" at
        // [3,4). The query "ab" drops the lone "b" and leaves the phrase "ab".
        std::size_t length = first + (alone ? 0 : CharacterLength(text, next));
        // A query's last character stands alone only when it is the whole word: the phrase of
        // a longer word is its pairs.
        if (alone && query && at > 0 && !IsBlank(static_cast<unsigned char>(text[at - 1]))) {
            at = next;
            continue;
        }
        for (std::size_t i = 0; i < length; ++i) {
            char c = text[at + i];
            pair[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        // Offsets are bytes of the input text, which the lower-cased copy matches in length. A
        // callback's non-OK return stops tokenizing and is returned.
        if (int rc = token(std::string_view(pair, length), at, at + length); rc != SQLITE_OK) return rc;
        at = next;
    }
    return SQLITE_OK;
}

int Tokenize(Fts5Tokenizer*, void* context, int flags, const char* data, int size,
             int (*token)(void*, int, const char*, int, int, int)) {
    return Tokens(std::string_view(data, static_cast<std::size_t>(size)), (flags & FTS5_TOKENIZE_QUERY) != 0,
                  [&](std::string_view pair, std::size_t begin, std::size_t end) {
                      return token(context, 0, pair.data(), static_cast<int>(pair.size()), static_cast<int>(begin),
                                   static_cast<int>(end));
                  });
}

void Hits(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result, int count, sqlite3_value** values) {
    // FTS5 passes only the arguments after the table, so HITS is the one value. A pointer of
    // another type, or none, reads as null.
    auto* hits = count == 1 ? static_cast<ContentHits*>(sqlite3_value_pointer(values[0], kContentHitsPointer)) : nullptr;
    if (!hits) return sqlite3_result_error(result, "zenta_hits needs the hits to fill", -1);
    const int columns = api->xColumnCount(fts), phrases = api->xPhraseCount(fts);
    // Resized and cleared for each row, keeping the vectors' storage, so no positions from an
    // earlier row remain.
    hits->starts.resize(static_cast<std::size_t>(columns));
    for (auto& column : hits->starts) {
        column.resize(static_cast<std::size_t>(phrases));
        for (auto& starts : column) starts.clear();
    }
    for (int phrase = 0; phrase < phrases; ++phrase) {
        Fts5PhraseIter at;
        int column = 0, position = 0;
        if (int rc = api->xPhraseFirst(fts, phrase, &at, &column, &position); rc != SQLITE_OK)
            return sqlite3_result_error_code(result, rc);
        // xPhraseNext sets column to -1 after the last instance, which ends the loop.
        for (; column >= 0; api->xPhraseNext(fts, &at, &column, &position))
            if (column < columns)
                hits->starts[static_cast<std::size_t>(column)][static_cast<std::size_t>(phrase)].push_back(position);
    }
}

}  // namespace

void RegisterContentFts(sqlite3* db) {
    fts5_api* api = Fts5Api(db);
    if (!api) throw DatabaseError("The SQLite library has no FTS5, which the content index needs");
    fts5_tokenizer pairs{CreatePairs, DeletePairs, Tokenize};
    if (api->xCreateTokenizer(api, "zenta_pairs", nullptr, &pairs, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(db));
    if (api->xCreateFunction(api, "zenta_hits", nullptr, Hits, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(db));
}

void ForEachContentToken(std::string_view text, const std::function<void(std::string_view token)>& visit) {
    Tokens(text, false, [&](std::string_view pair, std::size_t, std::size_t) {
        visit(pair);
        return SQLITE_OK;
    });
}

}  // namespace zenta
