/*
 * Converts text between CP932 and UTF-8, with two ways into CP932. The strict way hands the text
 * to a per-thread iconv converter and gives nullopt as soon as something cannot be converted;
 * ByteLength builds on it. The other decodes the UTF-8 itself and looks up each non-ASCII
 * character in a table, made on first use with the help of the strict converters, so it has an
 * answer for whatever it is given: CP932 bytes or a numeric reference.
 */
#include "platform/Cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace harvelle::cp932 {
namespace {

class Converter final {
public:
    // When this throws, the destructor does not run, so iconv_close never sees the invalid
    // descriptor.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Convert(std::string_view in) {
        // The descriptor is reused, so it goes back to its initial state first; a call that failed
        // midway must not affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // A first guess that can be too small: 100 half-width katakana bytes become 300 bytes of
        // UTF-8, but 216 are reserved, so E2BIG doubles the buffer to 432.
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        std::size_t used = 0;
        while (true) {
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // Kept as a count because resize may move the buffer. src and srcLeft stay where iconv
            // stopped, so the next round continues without converting anything twice.
            used = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            return std::nullopt;  // EILSEQ or EINVAL: not convertible
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

Converter& Decoder() {
    // One per thread, since a conversion changes the descriptor's state and two threads must not
    // use it at once.
    static thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& Encoder() {
    static thread_local Converter c("CP932", "UTF-8");
    return c;
}

// Code point -> CP932 bytes for the whole BMP (0 = no form; values below 0x100
// are single bytes). Built once from glibc's own CP932 tables, keeping only
// pairs that survive a round trip, so it agrees with ToUtf8 byte for byte.
class EncodeTable final {
public:
    EncodeTable() : map_(0x10000, 0) {
        Converter dec("UTF-32LE", "CP932");
        auto add = [&](std::string bytes) {
            auto cp = dec.Convert(bytes);
            // One character is exactly four bytes here; naming the byte order in "UTF-32LE" keeps
            // iconv from writing a byte order mark in front.
            if (!cp || cp->size() != 4) {
                return;
            }
            const auto* u = reinterpret_cast<const unsigned char*>(cp->data());
            const std::uint32_t code = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
            if (code >= 0x10000) {
                return;
            }
            // Where several byte pairs read as the same character, keep the one
            // iconv itself writes.
            auto back = FromUtf8(*ToUtf8(bytes));
            if (!back || *back != bytes) {
                return;
            }
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
            // The bytes 0x82 0xA0 are stored as 0x82A0 at index 0x3042. Lead bytes start at 0x81,
            // so a pair can't fall below 0x100 and be taken for a single byte.
            map_[code] = bytes.size() == 1 ? b[0] : static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        };
        // Starts at 1 because 0 marks an empty entry; AppendWithReferences copies NUL with the
        // ASCII and never looks it up.
        for (int c = 0x01; c <= 0xFF; ++c) {
            add(std::string(1, static_cast<char>(c)));
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF) {
                continue;
            }
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                add(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    std::uint16_t operator[](std::uint32_t cp) const { return cp < 0x10000 ? map_[cp] : 0; }

private:
    std::vector<std::uint16_t> map_;
};

void AppendReference(std::string& out, std::uint32_t cp) {
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "&#%u;", cp);
    out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string FromUtf8WithReferences(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendWithReferences(out, utf8);
    return out;
}

void AppendWithReferences(std::string& out, std::string_view utf8) {
    static const EncodeTable table;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = s[i];
        if (b0 < 0x80) {
            std::size_t j = i + 1;
            while (j < n && s[j] < 0x80) {
                ++j;
            }
            // ASCII is copied as it stands, with & and < unescaped, so escaping markup is up to
            // the caller.
            out.append(utf8.data() + i, j - i);
            i = j;
            continue;
        }
        // These defaults stand when no branch below matches: the bytes C3 41 give &#65533; for C3
        // alone, and 41 is then read as an ordinary A.
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
            cp = ((b0 & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
            // For example E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042.
            cp = ((b0 & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
            cp = ((b0 & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            len = 4;
        }
        i += len;
        const std::uint16_t code = table[cp];
        if (code == 0) {
            AppendReference(out, cp);
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
}

std::optional<std::string> ToUtf8(std::string_view bytes) { return Decoder().Convert(bytes); }

std::optional<std::string> FromUtf8(std::string_view utf8) { return Encoder().Convert(utf8); }

std::size_t ByteLength(std::string_view utf8) {
    if (auto whole = FromUtf8(utf8)) {
        return whole->size();
    }
    // Measure character by character so that one foreign character does not
    // spoil the count of the rest.
    std::size_t total = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, utf8.size() - i);
        auto one = FromUtf8(utf8.substr(i, len));
        // An "a" followed by an emoji counts 1 + 2 = 3. The reference AppendWithReferences would
        // write is longer, so this does not measure its output.
        total += one ? one->size() : 2;
        i += len;
    }
    return total;
}

}  // namespace harvelle::cp932
