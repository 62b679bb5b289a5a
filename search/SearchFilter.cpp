#include "search/SearchFilter.h"

#include <algorithm>
#include <functional>

#include "records/SagyouRules.h"

namespace harvelle {

void NarrowByWord(TNikkiDayRefList& results, const std::string& word, const TSagyouList* records) {
    // UTF-8 matches only at character starts, as the character-aware count
    // does; one occurrence is enough, so the first one found decides. Most
    // kanji share their first byte, so a plain find stops at nearly every
    // character; the searcher skips ahead by the word's length.
    if (word.empty()) {
        results.RemoveIf([](const TNikkiDay&) { return true; });
        return;
    }
    const std::boyer_moore_horspool_searcher searcher(word.begin(), word.end());
    results.RemoveIf([&](const TNikkiDay& e) {
        return std::search(e.Text.begin(), e.Text.end(), searcher) == e.Text.end() &&
               !(records && DateHasCropWord(*records, SagyouDate(e.Year, e.Month, e.Day), word));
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
