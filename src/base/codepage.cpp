// Code page conversion with iconv, one converter per direction and thread; UTF-8 to GB18030
// mostly from a table iconv fills as characters are met.
#include "base/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zenta {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::string Convert(std::string_view in) {
        std::string out;
        out.reserve(in.size() + in.size() / 2 + 8);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buffer[4096];
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, dst - buffer);
            if (rc == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL: an invalid or cut-off sequence; one byte becomes '?'.
                out.push_back('?');
                ++src;
                --left;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

// The GB18030 form of each character of the Basic Multilingual Plane, asked of iconv once per
// character and thread: a page of a megabyte converts several times faster than through iconv,
// whose cost is per byte. Both encodings are stateless, so a text's form is its characters'
// forms in a row. A text with anything else (a malformed sequence, a character beyond the
// plane or one iconv refuses) goes whole through iconv, which gives it its '?'s.
class NarrowTable {
public:
    NarrowTable() : cd_(iconv_open("GB18030", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert from UTF-8 to GB18030");
    }
    ~NarrowTable() { iconv_close(cd_); }
    NarrowTable(const NarrowTable&) = delete;
    NarrowTable& operator=(const NarrowTable&) = delete;

    // Writes the narrow form of `utf8` at `out`, which has room for twice its bytes; returns
    // the end of what it wrote, or null when iconv must convert the whole text.
    char* Write(std::string_view utf8, char* out) {
        const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
        const auto* end = in + utf8.size();
        while (in < end) {
            const unsigned char c = *in;
            if (c < 0x80) {
                // A run of ASCII is copied as it is, eight bytes at a time while it lasts.
                const auto* run = in + 1;
                for (std::uint64_t word; end - run >= 8; run += 8) {
                    std::memcpy(&word, run, 8);
                    if (word & 0x8080808080808080u) break;
                }
                while (run < end && *run < 0x80) ++run;
                std::memcpy(out, in, static_cast<size_t>(run - in));
                out += run - in;
                in = run;
                continue;
            }
            char32_t code;
            int length;
            if (c >= 0xC2 && c <= 0xDF && end - in >= 2 && IsTrail(in[1])) {
                code = (c & 0x1Fu) << 6 | (in[1] & 0x3Fu);
                length = 2;
            } else if (c >= 0xE0 && c <= 0xEF && end - in >= 3 && IsTrail(in[1]) && IsTrail(in[2])) {
                code = (c & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
                length = 3;
                if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return nullptr;  // overlong, surrogate
            } else {
                return nullptr;
            }
            std::uint32_t narrow = codes_[code];
            if (narrow == kUnknown)
                narrow = codes_[code] = Ask(std::string_view(reinterpret_cast<const char*>(in), length));
            if (narrow == kRefused) return nullptr;
            if (narrow > 0xFFFF) {  // four bytes for two or three: within the room
                *out++ = static_cast<char>(narrow >> 24);
                *out++ = static_cast<char>(narrow >> 16);
            }
            *out++ = static_cast<char>(narrow >> 8);
            *out++ = static_cast<char>(narrow);
            in += length;
        }
        return out;
    }

private:
    static constexpr std::uint32_t kUnknown = 0, kRefused = 1;

    static bool IsTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

    // One character's narrow bytes from iconv: two (first byte 81..FE) or four (second byte
    // 30..39) packed big-endian, or kRefused.
    std::uint32_t Ask(std::string_view character) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(character.data());
        size_t left = character.size();
        unsigned char bytes[8];
        char* dst = reinterpret_cast<char*>(bytes);
        size_t room = sizeof bytes;
        if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return kRefused;
        const size_t written = sizeof bytes - room;
        if (written == 2 && bytes[0] >= 0x81) return std::uint32_t{bytes[0]} << 8 | bytes[1];
        if (written == 4 && bytes[0] >= 0x81)
            return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
                   bytes[3];
        return kRefused;
    }

    iconv_t cd_;
    std::vector<std::uint32_t> codes_ = std::vector<std::uint32_t>(0x10000, kUnknown);
};

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string ToNarrow(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local NarrowTable table;
    std::string out(utf8.size() * 2, '\0');
    if (char* end = table.Write(utf8, out.data())) {
        out.resize(static_cast<size_t>(end - out.data()));
        return out;
    }
    thread_local Converter converter("GB18030", "UTF-8");
    return converter.Convert(utf8);
}

std::string FromNarrow(std::string_view narrow) {
    if (IsAscii(narrow)) return std::string(narrow);
    thread_local Converter converter("UTF-8", "GB18030");
    return converter.Convert(narrow);
}

std::string NarrowStart(std::string_view narrow, size_t bytes) {
    size_t at = 0;
    while (at < narrow.size() && at < bytes) {
        unsigned char c = narrow[at];
        at += c >= 0x81 && c <= 0xFE ? 2 : 1;
    }
    return std::string(narrow.substr(0, std::min(at, narrow.size())));
}

}  // namespace zenta
