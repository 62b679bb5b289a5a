#pragma once
// The question at the first start in a new calendar year: whether to start
// that year's diary.

#include <string>
#include <vector>

namespace harvelle {

// Whether this start asks "<year>年の日記を始めますか？". It asks when the diary
// file exists (a first start has its own dialog), the year is newer than
// every year the diary keeps (a clock set back never asks for a past year),
// and the question has not been asked for that year before (`askedYear`, as
// the settings keep it): once a year, whatever the answer was.
bool AskToStartYear(const std::vector<std::string>& keptYears, bool diaryFileExists, int year,
                    const std::string& askedYear);

// The question's text.
std::string StartYearQuestion(int year);

}  // namespace harvelle
