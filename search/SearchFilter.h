#pragma once
// Narrowing the diary's entries by words and by the five date filters.

#include <string>

#include "records/SagyouStore.h"
#include "store/Nikki.h"

namespace harvelle {

// Keeps the entries whose text holds the word at least once: a
// case-sensitive search, matched only at character starts, that takes a
// character's half-width and full-width forms as the same (ﾄﾏﾄ finds トマト,
// tomato finds ｔｏｍａｔｏ). With the work records, an entry also stays when a
// work row of its day names a crop that holds the word.
bool HoldsWord(const std::string& text, const std::string& word);
void NarrowByWord(TNikkiDayRefList& results, const std::string& word, const TSagyouList* records = nullptr);

// The date filters; an empty text or 0 means no filter.
struct DateFilters {
    std::string year;     // the year text
    int month = 0;        // 1..12
    int day = 0;          // 1..31
    int week = 0;         // 1..5
    std::string weekday;  // the weekday kanji, "日" .. "土"
};
void ApplyDateFilters(TNikkiDayRefList& results, const DateFilters& f);

}  // namespace harvelle
