#include "search/SearchFilter.h"

namespace harvelle {

void NarrowByWord(TNikkiDayRefList& results, const std::string& word) {
    // UTF-8 matches only at character starts, as the character-aware count
    // does; one occurrence is enough, so the first one found decides.
    results.RemoveIf([&](const TNikkiDay& e) { return word.empty() || e.Text.find(word) == std::string::npos; });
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
