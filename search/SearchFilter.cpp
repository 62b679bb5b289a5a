#include "search/SearchFilter.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "records/SagyouRules.h"
#include "store/TilloraUtils.h"

namespace harvelle {

namespace {

// The code point at the start of a UTF-8 sequence and its length; a stray
// byte counts as itself.
char32_t Decode(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (len == 1 || i + len > s.size()) {
        len = 1;
        return b;
    }
    char32_t c = b & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    return c;
}

// Whether a character has a form of another width that the search treats as
// the same: ASCII and full-width letters, digits and signs, the two spaces,
// katakana and the half-width kana with their punctuation.
bool HasOtherWidth(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || c == 0x3000 || (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFF61 && c <= 0xFF9F) ||
           (c >= 0x30A1 && c <= 0x30FC) || c == 0x3001 || c == 0x3002 || c == 0x300C || c == 0x300D;
}

// A word matched across widths (ﾄﾏﾄ finds トマト, ｔｏｍａｔｏ finds tomato): both
// sides are compared in their full-width form. A word without such a
// character is searched for as it is; otherwise a text must first hold the
// word's longest run of characters that have only one width.
class WordMatcher {
public:
    explicit WordMatcher(const std::string& word)
        : folded_(ToFullWidth(word)), searcher_(folded_.begin(), folded_.end()) {
        std::size_t runStart = 0;
        for (std::size_t i = 0, len = 0; i < word.size(); i += len) {
            if (HasOtherWidth(Decode(word, i, len))) {
                varies_ = true;
                if (i - runStart > anchor_.size()) {
                    anchor_ = word.substr(runStart, i - runStart);
                }
                runStart = i + len;
            }
        }
        if (word.size() - runStart > anchor_.size()) {
            anchor_ = word.substr(runStart);
        }
    }

    bool In(const std::string& text) const {
        if (!varies_) {
            return std::search(text.begin(), text.end(), searcher_) != text.end();
        }
        if (!anchor_.empty() && text.find(anchor_) == std::string::npos) {
            return false;
        }
        const std::string wide = ToFullWidth(text);
        return std::search(wide.begin(), wide.end(), searcher_) != wide.end();
    }

private:
    std::string folded_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
    bool varies_ = false;
    std::string anchor_;
};

}  // namespace

bool HoldsWord(const std::string& text, const std::string& word) { return !word.empty() && WordMatcher(word).In(text); }

void NarrowByWord(TNikkiDayRefList& results, const std::string& word, const TSagyouList* records) {
    // UTF-8 matches only at character starts, as the character-aware count
    // does; one occurrence is enough, so the first one found decides. Most
    // kanji share their first byte, so a plain find stops at nearly every
    // character; the searcher skips ahead by the word's length.
    if (word.empty()) {
        results.RemoveIf([](const TNikkiDay&) { return true; });
        return;
    }
    const WordMatcher matcher(word);
    results.RemoveIf([&](const TNikkiDay& e) {
        if (matcher.In(e.Text)) {
            return false;
        }
        if (records) {
            for (const TSagyou& r : records->OfDate(SagyouDate(e.Year, e.Month, e.Day))) {
                if (matcher.In(r.Crop)) {
                    return false;
                }
            }
        }
        return true;
    });
}

void ApplyDateFilters(TNikkiDayRefList& results, const DateFilters& f) {
    if (!f.year.empty()) {
        results.RemoveIf([&](const TNikkiDay& e) { return e.Year != f.year; });
    }
    if (f.month > 0) {
        const std::string m = std::to_string(f.month);
        results.RemoveIf([&](const TNikkiDay& e) { return e.Month != m; });
    }
    if (f.day > 0) {
        const std::string d = std::to_string(f.day);
        results.RemoveIf([&](const TNikkiDay& e) { return e.Day != d; });
    }
    if (f.week > 0) {
        const std::string w = std::to_string(f.week);
        results.RemoveIf([&](const TNikkiDay& e) { return e.Shuu != w; });
    }
    if (!f.weekday.empty()) {
        results.RemoveIf([&](const TNikkiDay& e) { return e.Youbi != f.weekday; });
    }
}

}  // namespace harvelle
