/*
 * Builds the pages that show topic rows as a table. For lists paged by key, a Fill callback opens
 * the query for a range. ReadRows reads one row past a page, ReadPage turns that extra row into
 * the earlier and later flags and puts a page read "above" back into list order, and
 * TopicTablePage takes the previous and next links from the first and last keys shown. A content
 * search instead ranks topic ids, takes a page of them by number, then fetches those rows and a
 * snippet for each. TablePage encloses the table and its navigation between PageStart and PageEnd.
 */
#include "serve/topic_table_page.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "archive/content_search.h"
#include "archive/query.h"
#include "base/codepage.h"
#include "serve/html.h"

namespace zenta::serve {
namespace {

using Fill = std::function<void(Query& rs, const TopicKeyRange& range)>;

// One page of rows, in the list's order, whether rows lie before and after it, and for a
// content search where each row's topic holds the words (UTF-8, one a row).
struct TopicPage {
    std::vector<TopicRow> rows;
    bool earlier = false;
    bool later = false;
    // Empty for lists paged by key. Table pairs snippet r with row r and adds nothing for rows
    // beyond the end of this list.
    std::vector<std::string> snippets;
};

// Reads a page and one row more, to know whether another page follows; closes the list at
// once, so that no read lasts beyond the request.
std::vector<TopicRow> ReadRows(const Fill& fill, const TopicKeyRange& range) {
    Query rs;
    fill(rs, range);
    std::vector<TopicRow> rows;
    // The condition rows.size() <= kTopicsAPage lets up to 51 rows in: 50 for the page, plus one
    // that only tells whether more lie beyond it.
    for (; !rs.Eof() && rows.size() <= kTopicsAPage; rs.Next()) rows.push_back(ReadTopicRow(rs));
    rs.Close();
    return rows;
}

TopicPage ReadPage(const Fill& fill, const TopicKeyRange& range) {
    TopicPage page;
    page.rows = ReadRows(fill, range);
    // Rows above a key come in the reverse of the list's order. With 51 read, the 51st shows that
    // earlier rows exist, so it is dropped and the other 50 are reversed for display.
    if (range.side == TopicKeyRange::Side::Above) {
        // Fewer than a page above the key: the page before it is the first page.
        if (page.rows.size() < kTopicsAPage) return ReadPage(fill, {});
        page.earlier = page.rows.size() > kTopicsAPage;
        // A page read from above a key always has the key's own rows after it.
        page.later = true;
        if (page.earlier) page.rows.pop_back();
        std::reverse(page.rows.begin(), page.rows.end());
        return page;
    }
    // A page reached by "below" always has the rows it was reached from before it; the default
    // range is the first page, so it has none.
    page.earlier = range.side == TopicKeyRange::Side::Below;
    // With 51 rows read, later is true and the extra row is dropped; with exactly 50 no next link
    // is offered.
    page.later = page.rows.size() > kTopicsAPage;
    if (page.later) page.rows.pop_back();
    return page;
}

// Archive values are in the narrow code page, so they are converted to UTF-8 before they are
// escaped.
std::string Cell(const Value& value) { return EscapeHtml(FromNarrow(value.AsString())); }

std::string Table(const TopicPage& page) {
    std::string html = "<div class=\"scroll\"><table><thead><tr>";
    for (const char* name : kTopicRowColumns) html += "<th>" + std::string(name) + "</th>";
    html += "</tr></thead><tbody>\n";
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        const TopicRow& row = page.rows[r];
        html += "<tr>";
        for (std::size_t i = 0; i < row.size(); ++i) {
            const Value& value = row[i];
            // Integer and Real values get the number class, which the style sheet right-aligns.
            bool number = value.kind() == Value::Kind::Integer || value.kind() == Value::Kind::Real;
            if (i == topic_row::kTitle || i == topic_row::kTopicId) {
                // The key links too, for a topic without a title.
                html += i == topic_row::kTopicId ? "<td class=\"number\">" : "<td>";
                // The title cell and the key cell both link to /topic/ followed by the row's key.
                html += "<a href=\"/topic/" + row[topic_row::kTopicId].AsString() + "\">" + Cell(value) + "</a></td>";
            } else if (i == topic_row::kMessage) {
                // The narrow text is cut to kListedMessageBytes by NarrowStart before conversion,
                // then escaped like the other cells.
                html += "<td class=\"message\">" +
                        EscapeHtml(FromNarrow(NarrowStart(value.AsString(), kListedMessageBytes))) + "</td>";
            } else {
                html += number ? "<td class=\"number\">" : "<td>";
                html += Cell(value) + "</td>";
            }
        }
        html += "</tr>\n";
        if (r < page.snippets.size())
            html += "<tr class=\"snippet\"><td colspan=\"" + std::to_string(row.size()) + "\">" +
                    EscapeHtml(page.snippets[r]) + "</td></tr>\n";
    }
    html += "</tbody></table></div>";
    return html;
}

// The links to other pages, each the query that follows the list's own address; an empty
// one is not offered.
struct PageLinks {
    std::string first, previous, next;
};

std::string Navigation(const TopicPage& page, const std::string& link, const PageLinks& links) {
    // An empty page offers no links at all.
    if (page.rows.empty()) return "";
    std::string html = "<nav class=\"pages\">";
    // First and previous are shown only when earlier rows exist. An empty query in links.first
    // leads to the list's own address, which is its first page.
    if (page.earlier) {
        html += "<a href=\"" + link + links.first + "\">First page</a>";
        html += "<a rel=\"prev\" href=\"" + link + links.previous + "\">Previous page</a>";
    }
    if (page.later) html += "<a rel=\"next\" href=\"" + link + links.next + "\">Next page</a>";
    return html + "</nav>";
}

std::string TablePage(const std::string& title, const std::string& kind, const std::string& words,
                      const TopicPage& page, const std::string& link, const PageLinks& links) {
    std::string html = PageStart(title, kind, words);
    html += "<h1>" + EscapeHtml(title) + "</h1>";
    html += page.rows.empty() ? "<p class=\"note\">No topics.</p>" : Table(page);
    html += Navigation(page, link, links);
    return html + PageEnd();
}

std::string TopicTablePage(const std::string& title, const std::string& kind, const std::string& words,
                           const Fill& fill, const TopicKeyRange& range, const std::string& link) {
    TopicPage page = ReadPage(fill, range);
    PageLinks links;
    if (!page.rows.empty()) {
        // Previous asks for rows above the first key shown and next for rows below the last. The &
        // is written as &amp; because it sits inside an href attribute, where the browser reads it
        // back as &.
        links.previous = "&amp;above=" + page.rows.front()[topic_row::kTopicId].AsString();
        links.next = "&amp;below=" + page.rows.back()[topic_row::kTopicId].AsString();
    }
    return TablePage(title, kind, words, page, link, links);
}

}  // namespace

std::string ForumListingPage(Connection& connection, const std::string& caption, const TopicKeyRange& range) {
    // The narrow caption goes to the query; the UTF-8 caption is used for the title and the link.
    std::string narrow = ToNarrow(caption);
    // The lambda holds references to connection and narrow, which stay alive because
    // TopicTablePage runs within this call.
    Fill fill = [&](Query& rs, const TopicKeyRange& r) { ListForumTopics(rs, connection, narrow, r); };
    return TopicTablePage(caption, "", "", fill, range, "/forum?caption=" + EncodeUrlComponent(caption));
}

std::string ContentResultsPage(Connection& connection, const std::string& words, std::int64_t number) {
    const std::string narrow = ToNarrow(words);
    // For example, number 2 gives first = 100, so the ranking asks for 151 ids: 50 to show (100 to
    // 149) plus one that tells whether a fourth page exists.
    const auto first = static_cast<std::size_t>(number) * kTopicsAPage;
    // The ranked list up to this page and one topic more, to know whether another follows.
    std::vector<std::int64_t> ranked =
        SearchContent(connection, narrow, ContentSearchWay::Index, static_cast<std::int64_t>(first + kTopicsAPage + 1));
    TopicPage page;
    page.earlier = number > 0;
    page.later = ranked.size() > first + kTopicsAPage;
    if (ranked.size() > first) {
        std::vector<std::int64_t> shown(ranked.begin() + static_cast<std::ptrdiff_t>(first),
                                        ranked.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(ranked.size(), first + kTopicsAPage)));
        Query rs;
        ListTopicsInOrder(rs, connection, shown);
        for (; !rs.Eof(); rs.Next()) page.rows.push_back(ReadTopicRow(rs));
        rs.Close();
    }
    for (const TopicRow& row : page.rows)
        page.snippets.push_back(FromNarrow(ContentSnippet(connection, row[topic_row::kTopicId].integer(), narrow)));
    const std::string link = "/search?by=content&amp;words=" + EncodeUrlComponent(words);
    // The page argument counts from 1 while number counts from 0. From number 2, the third page,
    // previous asks for page=2 and next for page=4. First is empty, which leads to the search's
    // own address, page 1.
    PageLinks links{"", "&amp;page=" + std::to_string(number), "&amp;page=" + std::to_string(number + 2)};
    return TablePage("Article Content: " + words, "content", words, page, link, links);
}

std::string SearchResultsPage(Connection& connection, const SearchKind& kind, const std::string& words,
                              const TopicKeyRange& range) {
    std::string narrow = ToNarrow(words);
    Fill fill = [&](Query& rs, const TopicKeyRange& r) { SearchTopics(rs, connection, kind.by, narrow, r); };
    return TopicTablePage(std::string(kind.label) + ": " + words, kind.name, words, fill, range,
                          "/search?by=" + std::string(kind.name) + "&amp;words=" + EncodeUrlComponent(words));
}

}  // namespace zenta::serve
