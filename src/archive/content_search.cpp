#include "archive/content_search.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "archive/connection.h"
#include "archive/content_fts.h"
#include "archive/content_index.h"
#include "archive/content_words.h"
#include "archive/sqlite_handles.h"
#include "base/codepage.h"
#include "base/errors.h"

namespace zenta {
namespace {

// What a topic's texts hold of the words so far; masks have one bit a word. Its own texts (title
// and message) and its replies are counted apart: the replies rank only a topic whose own texts
// hold none of the words.
struct TopicScore {
    std::int64_t topic = 0;
    std::uint64_t inTitle = 0;
    std::uint64_t inMessage = 0;
    std::uint64_t anywhere = 0;
    std::int64_t ownOccurrences = 0;
    std::int64_t replyOccurrences = 0;
    int ownSpan = INT_MAX;  // the fewest characters holding all the words in one text
    int replySpan = INT_MAX;

    bool FoundInOwnTexts() const { return (inTitle | inMessage) != 0; }
    std::int64_t Occurrences() const { return FoundInOwnTexts() ? ownOccurrences : replyOccurrences; }
    int Span() const { return FoundInOwnTexts() ? ownSpan : replySpan; }
};

bool Better(const TopicScore& a, const TopicScore& b) {
    int titleA = std::popcount(a.inTitle), titleB = std::popcount(b.inTitle);
    if (titleA != titleB) return titleA > titleB;
    int messageA = std::popcount(a.inMessage), messageB = std::popcount(b.inMessage);
    if (messageA != messageB) return messageA > messageB;
    if (a.Occurrences() != b.Occurrences()) return a.Occurrences() > b.Occurrences();
    if (a.Span() != b.Span()) return a.Span() < b.Span();
    return a.topic > b.topic;
}

// Where one text holds the words: each word's starting positions.
using WordStarts = std::vector<std::vector<int>>;

// The fewest characters from the first to the end of the last of a run of occurrences that
// holds every word; INT_MAX when some word is missing. Only a query of several words has one.
int ShortestSpan(const WordStarts& starts, const std::vector<int>& lengths) {
    const std::size_t words = starts.size();
    if (words < 2) return INT_MAX;
    std::vector<std::pair<int, int>> all;  // start, word
    for (std::size_t w = 0; w < words; ++w) {
        if (starts[w].empty()) return INT_MAX;
        for (int start : starts[w]) all.emplace_back(start, static_cast<int>(w));
    }
    std::sort(all.begin(), all.end());
    std::vector<int> inWindow(words, 0);
    std::size_t covered = 0, first = 0;
    int best = INT_MAX;
    for (std::size_t last = 0; last < all.size(); ++last) {
        if (inWindow[all[last].second]++ == 0) ++covered;
        while (covered == words) {
            best = std::min(best, all[last].first + lengths[all[last].second] - all[first].first);
            if (--inWindow[all[first].second] == 0) --covered;
            ++first;
        }
    }
    return best;
}

enum class Place { Title, Message, Reply };

class Scores {
public:
    explicit Scores(const std::vector<std::string>& words) {
        for (const std::string& word : words) lengths_.push_back(CharacterCount(word));
        all_ = words.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << words.size()) - 1;
    }
    std::uint64_t AllWords() const { return all_; }

    // Adds what one text of the topic holds.
    void AddText(std::int64_t topic, Place place, const WordStarts& starts) {
        std::uint64_t mask = 0;
        std::int64_t occurrences = 0;
        for (std::size_t w = 0; w < starts.size(); ++w) {
            if (starts[w].empty()) continue;
            mask |= std::uint64_t{1} << w;
            occurrences += static_cast<std::int64_t>(starts[w].size());
        }
        if (!mask) return;
        auto [at, added] = index_.try_emplace(topic, scores_.size());
        if (added) scores_.push_back(TopicScore{topic});
        TopicScore& score = scores_[at->second];
        score.anywhere |= mask;
        if (place == Place::Title) score.inTitle |= mask;
        if (place == Place::Message) score.inMessage |= mask;
        const int span = ShortestSpan(starts, lengths_);
        if (place == Place::Reply) {
            score.replyOccurrences += occurrences;
            score.replySpan = std::min(score.replySpan, span);
        } else {
            score.ownOccurrences += occurrences;
            score.ownSpan = std::min(score.ownSpan, span);
        }
    }

    // Every topic seen so far, in no order.
    std::vector<TopicScore>& All() { return scores_; }

    // The topics that hold every word, best first.
    std::vector<std::int64_t> Ranked() {
        std::erase_if(scores_, [this](const TopicScore& s) { return s.anywhere != all_; });
        std::sort(scores_.begin(), scores_.end(), Better);
        std::vector<std::int64_t> topics;
        topics.reserve(scores_.size());
        for (const TopicScore& score : scores_) topics.push_back(score.topic);
        return topics;
    }

private:
    std::vector<int> lengths_;
    std::uint64_t all_ = 0;
    std::vector<TopicScore> scores_;
    std::unordered_map<std::int64_t, std::size_t> index_;
};

// The index's query: any of the words, each as the phrase of its pairs, or as the prefix of
// its one character.
std::string MatchExpression(const std::vector<std::string>& words) {
    std::string expression;
    for (const std::string& word : words) {
        if (!expression.empty()) expression += " OR ";
        expression += '"';
        for (char c : word) expression += c == '"' ? std::string("\"\"") : std::string(1, c);
        expression += CharacterCount(word) == 1 ? "\" *" : "\"";
    }
    return expression;
}

// Walks the rows of an index query whose placeholders take the MATCH expression (1) and the
// hits (2); `row` reads each, with the hits of its columns.
template <class Row>
void WalkIndex(sqlite3* db, const std::string& sql, const std::vector<std::string>& words, Row&& row) {
    ContentHits hits;
    Statement query(db, sql);
    query.BindText(1, MatchExpression(words));
    sqlite3_bind_pointer(query.get(), 2, &hits, kContentHitsPointer, nullptr);
    while (query.Step()) row(query, hits.starts);
}

// Every topic whose title or message holds one of the words.
void ScoreOwnTextsByIndex(sqlite3* db, const std::vector<std::string>& words, Scores& scores) {
    WalkIndex(db, "SELECT rowid, zenta_hits(topic_words, ?2) FROM topic_words WHERE topic_words MATCH ?1", words,
              [&](Statement& row, const std::vector<WordStarts>& columns) {
                  const std::int64_t topic = row.Integer(0);
                  scores.AddText(topic, Place::Title, columns.at(0));
                  scores.AddText(topic, Place::Message, columns.at(1));
              });
}

// Every reply that holds one of the words, found by its own key; its topic is read beside it.
void ScoreRepliesByIndex(sqlite3* db, const std::vector<std::string>& words, Scores& scores) {
    WalkIndex(db,
              "SELECT r.TOPIC_ID, zenta_hits(reply_words, ?2) FROM reply_words CROSS JOIN FORUM_REPLY r "
              "ON r.REPLY_ID = reply_words.rowid WHERE reply_words MATCH ?1 AND r.TOPIC_ID IS NOT NULL",
              words, [&](Statement& row, const std::vector<WordStarts>& columns) {
                  scores.AddText(row.Integer(0), Place::Reply, columns.at(0));
              });
}

void FindWords(std::string_view text, const std::vector<std::string>& words, WordStarts& starts) {
    starts.resize(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) starts[w] = FindWord(text, words[w]);
}

void ScoreByScan(sqlite3* db, const std::vector<std::string>& words, Scores& scores) {
    WordStarts hits;
    Statement topics(db, "SELECT TOPIC_ID, t_subject, t_message FROM FORUM_TOPICS");
    while (topics.Step()) {
        std::int64_t topic = topics.Integer(0);
        FindWords(topics.Text(1), words, hits);
        scores.AddText(topic, Place::Title, hits);
        FindWords(topics.Text(2), words, hits);
        scores.AddText(topic, Place::Message, hits);
    }
    Statement replies(db, "SELECT TOPIC_ID, R_MESSAGE FROM FORUM_REPLY WHERE TOPIC_ID IS NOT NULL");
    while (replies.Step()) {
        FindWords(replies.Text(1), words, hits);
        scores.AddText(replies.Integer(0), Place::Reply, hits);
    }
}

// Whether the grid can show a topic: ListTopicsInOrder leaves out a topic without its author's
// member row, so a limit counts only the others.
class Shown {
public:
    explicit Shown(sqlite3* db)
        : query_(db, "SELECT 1 FROM FORUM_TOPICS CROSS JOIN FORUM_MEMBERS WHERE TOPIC_ID = ? AND T_AUTHOR = MEMBER_ID") {}
    bool operator()(std::int64_t topic) {
        query_.BindInteger(1, topic);
        bool shown = query_.Step();
        query_.Reset();
        return shown;
    }

private:
    Statement query_;
};

// The first `limit` topics of a ranking that the grid can show.
std::vector<std::int64_t> FirstShown(sqlite3* db, const std::vector<std::int64_t>& ranked, std::int64_t limit) {
    Shown shown(db);
    std::vector<std::int64_t> first;
    for (std::size_t i = 0; i < ranked.size() && static_cast<std::int64_t>(first.size()) < limit; ++i)
        if (shown(ranked[i])) first.push_back(ranked[i]);
    return first;
}

// The words a topic's replies hold of `wanted`, read from their texts.
std::uint64_t WordsInReplies(Statement& replies, std::int64_t topic, const std::vector<std::string>& words,
                             std::uint64_t wanted) {
    std::uint64_t found = 0;
    replies.BindInteger(1, topic);
    while (found != wanted && replies.Step()) {
        std::string_view text = replies.Text(0);
        for (std::size_t w = 0; w < words.size(); ++w)
            if ((wanted & ~found) >> w & 1 && FindWordOffset(text, words[w]) != std::string_view::npos)
                found |= std::uint64_t{1} << w;
    }
    replies.Reset();
    return found;
}

// Topics whose own texts lack some word and whose replies are read to see whether they hold it,
// at most: beyond, the whole ranking is cheaper.
constexpr int kReplyChecks = 1000;

// The first `limit` shown topics by the index without ranking every match: a topic whose title
// or message holds one of the words ranks by those alone, before every topic found by its replies
// only, so the topics the title and message index finds are taken in order, each checked for the
// words its own texts lack (in its replies' texts) and for its member row, until `limit` are
// taken. Falls back to the whole ranking when too many need their replies read or too few are
// found this way. Gives the same topics as the whole ranking's first shown.
std::optional<std::vector<std::int64_t>> FirstByIndex(sqlite3* db, const std::vector<std::string>& words,
                                                      std::int64_t limit) {
    Scores scores(words);
    ScoreOwnTextsByIndex(db, words, scores);
    std::vector<TopicScore>& own = scores.All();
    Shown shown(db);
    Statement replies(db, "SELECT R_MESSAGE FROM FORUM_REPLY WHERE TOPIC_ID = ?");
    std::vector<std::int64_t> first;
    int checks = 0;
    // Sorted a slice at a time: most searches take all they need from the first.
    std::size_t sorted = 0;
    for (std::size_t i = 0; i < own.size() && static_cast<std::int64_t>(first.size()) < limit; ++i) {
        if (i == sorted) {
            sorted = std::min(own.size(), i + static_cast<std::size_t>(limit) * 4 + 256);
            std::partial_sort(own.begin() + static_cast<std::ptrdiff_t>(i), own.begin() + static_cast<std::ptrdiff_t>(sorted),
                              own.end(), Better);
        }
        const TopicScore& score = own[i];
        if (const std::uint64_t missing = scores.AllWords() & ~score.anywhere) {
            if (++checks > kReplyChecks) return std::nullopt;
            if (WordsInReplies(replies, score.topic, words, missing) != missing) continue;
        }
        if (shown(score.topic)) first.push_back(score.topic);
    }
    if (static_cast<std::int64_t>(first.size()) < limit) return std::nullopt;
    return first;
}

std::vector<std::string> WordsOf(const std::string& narrow) {
    std::vector<std::string> words = SplitContentWords(FromNarrow(narrow));
    if (words.size() > kMaxContentWords)
        throw Error("A content search looks for at most " + std::to_string(kMaxContentWords) + " words");
    return words;
}

// The text around `at` (a byte offset): a few characters before, more after, blanks folded
// into single spaces, "…" where it is cut.
std::string SnippetAround(std::string_view text, std::size_t at) {
    constexpr int kBefore = 12, kAfter = 48;
    std::size_t begin = 0;
    std::vector<std::size_t> starts;  // of the characters before `at`
    for (std::size_t i = 0; i < at; i += CharacterLength(text, i)) starts.push_back(i);
    if (starts.size() > kBefore) begin = starts[starts.size() - kBefore];
    std::size_t end = at;
    for (int n = 0; n < kAfter && end < text.size(); ++n) end += CharacterLength(text, end);
    std::string snippet = begin > 0 ? "…" : "";
    bool blank = false;
    for (std::size_t i = begin; i < end; ++i) {
        if (IsBlank(static_cast<unsigned char>(text[i]))) {
            blank = true;
            continue;
        }
        if (blank && !snippet.empty() && snippet != "…") snippet += ' ';
        blank = false;
        snippet += text[i];
    }
    if (end < text.size()) snippet += "…";
    return snippet;
}

// The first place in the text where one of the words begins, or npos.
std::size_t FirstOffset(std::string_view text, const std::vector<std::string>& words) {
    std::size_t first = std::string_view::npos;
    for (const std::string& word : words) first = std::min(first, FindWordOffset(text, word));
    return first;
}

}  // namespace

bool ContentIndexReady(Connection& connection) {
    return ContentIndexComplete(connection.handle());
}

std::vector<std::int64_t> SearchContent(Connection& connection, const std::string& narrowWords, ContentSearchWay way,
                                        std::int64_t limit) {
    std::vector<std::string> words = WordsOf(narrowWords);
    if (words.empty() || limit == 0) return {};
    sqlite3* db = connection.handle();
    if (way == ContentSearchWay::Index && !ContentIndexReady(connection))
        throw Error("The content index is not ready; build it, or search by scanning every text");
    if (way == ContentSearchWay::Index && limit > 0)
        if (std::optional<std::vector<std::int64_t>> first = FirstByIndex(db, words, limit)) return *first;
    Scores scores(words);
    if (way == ContentSearchWay::Index) {
        ScoreOwnTextsByIndex(db, words, scores);
        ScoreRepliesByIndex(db, words, scores);
    } else {
        ScoreByScan(db, words, scores);
    }
    std::vector<std::int64_t> ranked = scores.Ranked();
    return limit < 0 ? ranked : FirstShown(db, ranked, limit);
}

std::string ContentSnippet(Connection& connection, std::int64_t topic, const std::string& narrowWords) {
    std::vector<std::string> words = WordsOf(narrowWords);
    if (words.empty()) return {};
    sqlite3* db = connection.handle();
    Statement own(db, "SELECT t_subject, t_message FROM FORUM_TOPICS WHERE TOPIC_ID = ?");
    own.BindInteger(1, topic);
    if (own.Step()) {
        for (int column : {0, 1}) {
            std::string_view text = own.Text(column);
            if (std::size_t at = FirstOffset(text, words); at != std::string_view::npos)
                return ToNarrow(SnippetAround(text, at));
        }
    }
    Statement replies(db, "SELECT R_MESSAGE FROM FORUM_REPLY WHERE TOPIC_ID = ? ORDER BY R_DATE");
    replies.BindInteger(1, topic);
    while (replies.Step()) {
        std::string_view text = replies.Text(0);
        if (std::size_t at = FirstOffset(text, words); at != std::string_view::npos)
            return ToNarrow(SnippetAround(text, at));
    }
    return {};
}

}  // namespace zenta
