/*
 * Decides from the diary's years and the year last asked about whether to put the new-year
 * question, and words it.
 */
#include "store/NewYear.h"

#include "store/TilloraUtils.h"

namespace harvelle {

bool AskToStartYear(const std::vector<std::string>& keptYears, bool diaryFileExists, int year,
                    const std::string& askedYear) {
    // Only the years the diary can hold: four digits.
    if (!diaryFileExists || year < 1000 || year > 9999) {
        return false;
    }
    if (ToIntDef(askedYear, 0) == year) {
        return false;
    }
    // One kept year equal or later is enough to stay silent.
    for (const std::string& kept : keptYears) {
        if (ToIntDef(kept, 0) >= year) {
            return false;
        }
    }
    return true;
}

std::string StartYearQuestion(int year) { return std::to_string(year) + "年の日記を始めますか？"; }

}  // namespace harvelle
