#include "store/TilloraUtils.h"

#include <charconv>
#include <limits>

namespace harvelle {
namespace {

// The whole text must be a number: blanks and one sign may lead, but "", "-", "12 " and "1x" all
// give def, as does a value that does not fit.
template <typename Int>
Int ParseDef(std::string_view text, Int def) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return def;
    }
    // Accumulate negatively so that the smallest value still fits.
    Int value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return def;
        }
        const Int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. For 32 bits with value
        // at -214748364, a digit 8 passes and gives -2147483648, while a digit 9 is refused.
        if (value < (std::numeric_limits<Int>::min() + digit) / 10) {
            return def;
        }
        value = static_cast<Int>(value * 10 - digit);
    }
    if (!negative) {
        // The smallest value has no positive counterpart: "-2147483648" is returned, but
        // "2147483648" gives def.
        if (value == std::numeric_limits<Int>::min()) {
            return def;
        }
        value = -value;
    }
    return value;
}

// Picks the length by the size of the code point: the first byte tells the length and each further
// byte carries six bits. U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 character at i; an invalid byte is returned as itself
// with length 1 so that nothing is lost.
char32_t NextChar(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // True when the byte k places on exists and has the form 10xxxxxx, so a character cut off at
    // the end of the text counts as invalid.
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    // Starts at C2 because C0 and C1 could only encode ASCII characters in two bytes.
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        len = 2;
        return ((b0 & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        len = 3;
        return ((b0 & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3F);
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        len = 4;
        return ((b0 & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3F);
    }
    len = 1;
    return 0xFFFFFFFF;  // marker: copy the raw byte
}

// Half-width katakana U+FF61..U+FF9F to their full-width forms.
constexpr char32_t kHalfKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

// Covers the ka, sa, ta and ha rows and U. The small tsu, 0x30C3, lies inside the first range but
// takes no mark.
bool TakesVoicedMark(char32_t kana) {
    return (kana >= 0x30AB && kana <= 0x30C8 && kana != 0x30C3) || (kana >= 0x30CF && kana <= 0x30DB) || kana == 0x30A6;
}

bool TakesSemiVoicedMark(char32_t kana) { return kana >= 0x30CF && kana <= 0x30DB; }

}  // namespace

std::int32_t ToIntDef(std::string_view text, std::int32_t def) { return ParseDef<std::int32_t>(text, def); }

std::int64_t ToInt64Def(std::string_view text, std::int64_t def) { return ParseDef<std::int64_t>(text, def); }

std::optional<Date> DateOfTexts(std::string_view year, std::string_view month, std::string_view day) {
    return Date::Of(ToIntDef(year, 0), ToIntDef(month, 0), ToIntDef(day, 0));
}

std::string ShuuOfDay(std::string_view day) {
    const int d = ToIntDef(day, 0);
    if (d < 1 || d > 31) {
        return {};
    }
    // Days 1 to 7 are "1", 8 to 14 are "2" and 22 to 28 are "4"; 29 to 31 are "5". The month's
    // real length is not looked at.
    return std::to_string(d <= 28 ? (d - 1) / 7 + 1 : 5);
}

namespace {
const char* const kKanji[] = {"日", "月", "火", "水", "木", "金", "土"};
}

std::string YoubiKanji(int i) { return i >= 0 && i < 7 ? kKanji[i] : ""; }

std::string YoubiOf(std::string_view year, std::string_view month, std::string_view day) {
    const auto date = DateOfTexts(year, month, day);
    return date ? kKanji[date->Weekday()] : "";
}

// Answers the full-width form of the character at `at` and sets length to the bytes used. The
// caller must pass a position inside the text and move on by length, which may cover two
// characters.
char32_t FullWidthCharAt(std::string_view text, std::size_t at, std::size_t& length) {
    const char32_t c = NextChar(text, at, length);
    if (c == 0xFFFFFFFF) {
        // A byte that starts no character stands for itself, apart from
        // every character.
        return 0x110000 + static_cast<unsigned char>(text[at]);
    }
    // The space needs its own case: the shift below would turn it into U+FF00, not the wide space
    // U+3000.
    if (c == 0x20) {
        return 0x3000;
    }
    if (c >= 0x21 && c <= 0x7E) {
        // Both ranges have the same order, so one shift serves all: "A", 0x41, becomes 0xFF21.
        return c - 0x21 + 0xFF01;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        char32_t kana = kHalfKana[c - 0xFF61];
        // A following voiced or semi-voiced mark joins the kana when it can.
        if (at + length < text.size()) {
            std::size_t markLength = 0;
            const char32_t mark = NextChar(text, at + length, markLength);
            if (mark == 0xFF9E && TakesVoicedMark(kana)) {
                // A voiced kana directly follows its plain form: 0x30AB with the mark becomes
                // 0x30AC, and length grows from 3 to 6. Only U is apart, with its voiced form at
                // 0x30F4.
                kana = kana == 0x30A6 ? 0x30F4 : kana + 1;
                length += markLength;
            } else if (mark == 0xFF9F && TakesSemiVoicedMark(kana)) {
                // In the ha row the semi-voiced form comes second after the plain one: 0x30CF
                // becomes 0x30D1.
                kana += 2;
                length += markLength;
            }
        }
        return kana;
    }
    return c;
}

std::string ToFullWidth(std::string_view text) {
    std::string out;
    // Enough for the worst case, in which each ASCII byte becomes a character of three bytes.
    out.reserve(text.size() * 3);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 0;
        const char32_t c = FullWidthCharAt(text, i, len);
        // Unicode ends at 0x10FFFF, so a value above it marks a stray byte, which is copied
        // unencoded.
        if (c >= 0x110000) {
            out.push_back(text[i]);
        } else {
            AppendUtf8(out, c);
        }
        // Includes a mark that was joined, so it is not written a second time.
        i += len;
    }
    return out;
}

int CountOccurrences(std::string_view text, std::string_view word) {
    // UTF-8 is self-synchronising: a match of a whole character sequence can
    // only start at a character start, never inside a multi-byte character.
    if (word.empty() || text.empty()) {
        return 0;
    }
    int count = 0;
    std::size_t p = text.find(word);
    while (p != std::string_view::npos) {
        ++count;
        // Goes on behind the match, so matches do not overlap: "aa" is found once in "aaa".
        p = text.find(word, p + word.size());
    }
    return count;
}

// Items are joined as they are, without quotes, so one that holds a comma would be split by
// SplitImages. An empty list gives "".
std::string JoinImages(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        out += items[i];
    }
    return out;
}

// Replaces what items held. Empty text gives no items, while "1,2," gives three, the last one
// empty.
void SplitImages(std::string_view text, std::vector<std::string>& items) {
    items.clear();
    if (text.empty()) {
        return;
    }
    std::string_view rest = text;
    bool quoted = false;
    while (true) {
        // Reset for each item, since after the loop it must tell about the last item alone.
        quoted = false;
        std::string_view delimiter = ",";
        if (!rest.empty() && rest.front() == '"') {
            rest.remove_prefix(1);
            // Inside quotes a bare comma is part of the item: "\"a,b\",c" gives "a,b" and "c".
            delimiter = "\",";
            quoted = true;
        }
        const std::size_t p = rest.find(delimiter);
        if (p == std::string_view::npos) {
            // No delimiter is left, so the rest is the last item and is added after the loop.
            break;
        }
        items.emplace_back(rest.substr(0, p));
        rest.remove_prefix(p + delimiter.size());
    }
    if (quoted && !rest.empty()) {
        // Drop the closing quote: the last character, whole.
        std::size_t cut = rest.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        rest = rest.substr(0, cut);
    }
    items.emplace_back(rest);
}

}  // namespace harvelle
