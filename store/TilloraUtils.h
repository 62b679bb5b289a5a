#pragma once
// Small helpers shared by the dialogs: dates as decimal texts, full-width
// forms, word counts and the photo-number list of an entry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"

namespace harvelle {

// Decimal whole number, optional sign; def when the text is not one or does
// not fit.
std::int32_t ToIntDef(std::string_view text, std::int32_t def);
std::int64_t ToInt64Def(std::string_view text, std::int64_t def);

// The date of the diary's texts, decimal whole numbers ("2024", "5", "01");
// nullopt when they name no day.
std::optional<Date> DateOfTexts(std::string_view year, std::string_view month, std::string_view day);

// Week of the month "1" to "5" for a day text; "" outside 1 to 31.
std::string ShuuOfDay(std::string_view day);
// Weekday kanji of a Gregorian date; "" for a date that does not exist.
std::string YoubiOf(std::string_view year, std::string_view month, std::string_view day);
// The weekday kanji of day i of the week, Sunday 0 to Saturday 6; "" outside.
std::string YoubiKanji(int i);

// Full-width forms: ASCII and the space, half-width katakana (voiced and
// semi-voiced marks joined to their kana). Other characters stay as they are.
std::string ToFullWidth(std::string_view text);
// The full-width form of the character at `at` (see ToFullWidth) without
// making the text; `length` is set to the bytes it takes (a half-width kana
// with its mark, two characters). A byte that starts no character gives a
// value above U+10FFFF that no character has.
char32_t FullWidthCharAt(std::string_view text, std::size_t at, std::size_t& length);

// Non-overlapping occurrences of word in text, left to right, matched only at
// character starts. 0 for an empty word or text.
int CountOccurrences(std::string_view text, std::string_view word);

// The photo-number list as stored in the diary file: "12,15".
std::string JoinImages(const std::vector<std::string>& items);
// Splits a stored list back; double-quoted items may hold commas.
void SplitImages(std::string_view text, std::vector<std::string>& items);

}  // namespace harvelle
