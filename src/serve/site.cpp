/*
 * Turns each request into a Response. Handle refuses methods other than GET and HEAD, and
 * addresses whose path or arguments are not UTF-8, before it borrows a connection from the pool.
 * Route then chooses the tree page, the style sheet, a search, a forum listing or a topic page by
 * the path. Keys in the URL go through Key, and the "below" and "above" arguments through Range,
 * before any query runs. An Error thrown while the archive is read becomes a 503 page. AddPolicy
 * runs last, so every response gets the same headers, error pages included.
 */
#include "serve/site.h"

#include <charconv>
#include <optional>

#include "archive/content_search.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "base/errors.h"
#include "render/topic_page.h"
#include "serve/html.h"
#include "serve/topic_table_page.h"
#include "serve/tree_page.h"

namespace zenta::serve {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

// No script runs and no frame loads, whatever an archived page holds; images may come from
// anywhere, as in the window, but they learn nothing of the page that shows them.
void AddPolicy(Response& response) {
    // The headers are inserted at the end, after any the response already carries, such as Allow
    // on a 405.
    response.headers.insert(
        response.headers.end(),
        {{"Content-Security-Policy",
          "default-src 'none'; script-src 'none'; style-src 'self' 'unsafe-inline'; img-src * data:; "
          "frame-src 'none'; frame-ancestors 'none'; form-action 'self'; base-uri 'none'; "
          "sandbox allow-forms allow-same-origin"},
         {"X-Content-Type-Options", "nosniff"},
         {"X-Frame-Options", "DENY"},
         {"Referrer-Policy", "no-referrer"},
         {"Cache-Control", "no-cache"}});
}

std::string_view StatusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

Response ErrorPage(int status, const std::string& why) {
    std::string title = std::to_string(status) + " " + std::string(StatusText(status));
    std::string body = PageStart(title) + "<h1>" + title + "</h1><p>" + EscapeHtml(why) + "</p>" + PageEnd();
    return Response(status, kHtml, std::move(body));
}

// Whether the bytes are UTF-8: no stray or missing continuation, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        // The lead byte gives the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4. A continuation byte or a byte of 0xF8 and above gives 0 and fails, as
        // does a sequence that runs past the end.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask 0x7F >> length keeps the lead byte's payload bits. For length 3 the mask is
        // 0x0F, so the lead byte 0xE4 contributes 4.
        char32_t point = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = text[i + k];
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // These are the least code points each length may carry, and anything below is an overlong
        // form. For example C0 80 decodes to 0, which is below 0x80, so it is refused.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A key in the URL: decimal digits only, as TOPIC_IDs are.
std::optional<std::int64_t> Key(std::string_view text) {
    std::int64_t key = 0;
    // At most 18 digits keeps every accepted key below 10^18, inside int64, so from_chars cannot
    // overflow and its result needs no check. Leading zeros pass: "007" is key 7.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), key);
    return key;
}

const std::string* Argument(const Request& request, const std::string& name) {
    auto found = request.arguments.find(name);
    return found == request.arguments.end() ? nullptr : &found->second;
}

// The range of a listing or a search from "below" or "above"; nullopt when it is malformed.
std::optional<TopicKeyRange> Range(const Request& request) {
    const std::string* below = Argument(request, "below");
    const std::string* above = Argument(request, "above");
    // Both sides at once is malformed. Neither side gives the default range, the one that ReadPage
    // treats as the list's first page.
    if (below && above) return std::nullopt;
    if (!below && !above) return TopicKeyRange{};
    std::optional<std::int64_t> key = Key(below ? *below : *above);
    if (!key) return std::nullopt;
    return TopicKeyRange{below ? TopicKeyRange::Side::Below : TopicKeyRange::Side::Above, *key};
}

Response Page(std::string html) { return Response(200, kHtml, std::move(html)); }

Response TopicPage(Connection& connection, std::string_view id) {
    std::optional<std::int64_t> key = Key(id);
    // /topic/abc, or /topic/ with nothing after it, gets the same 404 as an unknown address.
    if (!key) return ErrorPage(404, "There is no such page.");
    Query rs;
    OpenTopicRow(rs, connection, *key);
    if (rs.Eof()) return ErrorPage(404, "No listed topic has this TOPIC_ID.");
    TopicRow row = ReadTopicRow(rs);
    // The topic's row is closed before MakeTopicPage runs the replies query on the same
    // connection.
    rs.Close();
    // MakeTopicPage builds the page in the narrow code page, not UTF-8, so this response names
    // GB18030 instead of using kHtml. Handle still adds the policy headers.
    return Response(200, "text/html; charset=GB18030", MakeTopicPage(connection, row));
}

// A content search's pages are numbered from 1; a page deeper than this would rank most of a
// big board for one request.
constexpr std::int64_t kDeepestContentPage = 200;

Response ContentSearch(const Request& request, Connection& connection, const std::string& words) {
    std::int64_t number = 1;
    if (const std::string* page = Argument(request, "page")) {
        std::optional<std::int64_t> asked = Key(*page);
        // Key already refuses anything but digits, so page=0, page=201 and page=x all get this
        // 400. Page 3 gives number 3, which the call below passes as 2, the third page counted
        // from 0.
        if (!asked || *asked < 1 || *asked > kDeepestContentPage)
            return ErrorPage(400, "A content search's page is a number from 1 to " +
                                      std::to_string(kDeepestContentPage) + ".");
        number = *asked;
    }
    // Scanning every text instead would hold the server for seconds a request.
    if (!ContentIndexReady(connection))
        return ErrorPage(503, "The content index of this archive is not built yet (zenta-cli index builds it).");
    return Page(ContentResultsPage(connection, words, number - 1));
}

Response Search(const Request& request, Connection& connection) {
    // With no "by" argument the first offered kind, title, is used. A "by" that names none of the
    // kinds gets a 400.
    const SearchKind* kind = &kSearchKinds[0];
    if (const std::string* by = Argument(request, "by")) {
        kind = nullptr;
        for (const SearchKind& offered : kSearchKinds)
            if (*by == offered.name) kind = &offered;
        if (!kind) return ErrorPage(400, "There is no such kind of search.");
    }
    const std::string* words = Argument(request, "words");
    // With no words at all, only the frame, with the chosen kind checked, and a prompt are shown,
    // and no query runs.
    if (!words)
        return Page(PageStart("Search", kind->name) + "<p class=\"note\">Type the words to search for.</p>" +
                    PageEnd());
    // Blank words are refused as the window refuses them, before any statement runs.
    if (words->find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return ErrorPage(400, "Please Input Query Condition，Thanks!");
    // A content search pages by number, so any "below" or "above" on this path is ignored.
    if (kind->content) return ContentSearch(request, connection, *words);
    std::optional<TopicKeyRange> range = Range(request);
    if (!range) return ErrorPage(400, "The page's key is not a TOPIC_ID.");
    return Page(SearchResultsPage(connection, *kind, *words, *range));
}

}  // namespace

Response Site::Handle(const Request& request) {
    Response response;
    // The method is checked first, so a 405 never borrows a connection.
    if (request.method != "GET" && request.method != "HEAD") {
        response = ErrorPage(405, "Only GET and HEAD are served.");
        response.headers.emplace_back("Allow", "GET, HEAD");
    } else {
        bool utf8 = IsUtf8(request.path);
        // Each argument's name and value are checked as well as the path; a single bad byte
        // anywhere gives the 400.
        for (const auto& [name, value] : request.arguments) utf8 = utf8 && IsUtf8(name) && IsUtf8(value);
        if (!utf8) {
            response = ErrorPage(400, "The address is not UTF-8.");
        } else {
            try {
                ArchivePool::Lease connection = pool_.Borrow();
                response = Route(request, *connection);
            } catch (const Error& e) {
                // The reason goes to the log only: it may name the archive's file.
                response = ErrorPage(503, "The archive cannot be read just now.");
                response.logNote = e.what();
            }
        }
    }
    // Reached from every branch, so the 405, 400 and 503 pages carry the policy too.
    AddPolicy(response);
    return response;
}

Response Site::Route(const Request& request, Connection& connection) {
    const std::string& path = request.path;
    if (path == "/") return Page(TreePage(connection));
    if (path == "/style.css") return Response(200, "text/css; charset=utf-8", std::string(StyleSheet()));
    if (path == "/search") return Search(request, connection);
    if (path == "/forum") {
        const std::string* caption = Argument(request, "caption");
        std::optional<TopicKeyRange> range = Range(request);
        if (!caption || !range) return ErrorPage(400, "A listing needs a forum's caption and at most one key.");
        return Page(ForumListingPage(connection, *caption, *range));
    }
    // substr(7) drops "/topic/". The rest, which may be empty or hold further slashes, goes to
    // Key, and Key refuses anything but digits.
    if (path.starts_with("/topic/")) return TopicPage(connection, std::string_view(path).substr(7));
    return ErrorPage(404, "There is no such page.");
}

}  // namespace zenta::serve
