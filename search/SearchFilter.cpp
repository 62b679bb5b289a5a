#include "search/SearchFilter.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "records/SagyouRules.h"
#include "store/TilloraUtils.h"

namespace harvelle {

namespace {

// Whether a character has a form of another width that the search treats as
// the same: ASCII and full-width letters, digits and signs, the two spaces,
// katakana and the half-width kana with their punctuation.
bool HasOtherWidth(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || c == 0x3000 || (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFF61 && c <= 0xFF9F) ||
           (c >= 0x30A1 && c <= 0x30FC) || c == 0x3001 || c == 0x3002 || c == 0x300C || c == 0x300D;
}

// A word matched across widths (ﾄﾏﾄ finds トマト, ｔｏｍａｔｏ finds tomato): both
// sides are compared in their full-width form, the text's a character at a
// time without copying it. A word without such a character is searched for
// as it is, by its bytes.
class WordMatcher {
public:
    explicit WordMatcher(const std::string& word) : raw_(word), searcher_(raw_.begin(), raw_.end()) {
        for (std::size_t i = 0, len = 0; i < word.size(); i += len) {
            const char32_t c = FullWidthCharAt(word, i, len);
            folded_.push_back(c);
            // Every form of another width folds into one that this tells.
            varies_ = varies_ || HasOtherWidth(c);
        }
    }

    bool In(const std::string& text) const {
        if (!varies_) {
            return std::search(text.begin(), text.end(), searcher_) != text.end();
        }
        const std::string_view t(text);
        std::size_t first = 0;
        for (std::size_t i = 0; i < t.size(); i += first) {
            if (FullWidthCharAt(t, i, first) != folded_.front()) {
                continue;
            }
            std::size_t at = i + first, len = 0, matched = 1;
            while (matched < folded_.size() && at < t.size() && FullWidthCharAt(t, at, len) == folded_[matched]) {
                at += len;
                ++matched;
            }
            if (matched == folded_.size()) {
                return true;
            }
        }
        return false;
    }

private:
    std::string raw_;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
    std::vector<char32_t> folded_;
    bool varies_ = false;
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
            const std::optional<Date> date = EntryDate(e);
            for (const TSagyou& r : date ? records->OfDate(*date) : std::vector<TSagyou>()) {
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
