#pragma once
// The program folder that the window benchmarks run on, laid out as an
// installer and a long-time gardener would leave it: the site pages and the
// fonts file beside the program, the generated 30-year diary, photos with real
// JPEG files on about a tenth of the entries (and five on one entry of the
// week shown at the start), about 200 work records a year over 40 crops,
// twenty favourites, the templates and settings
// that no longer ask for the help at the first showing of the diary tab.

#include <filesystem>

#include "platform/Clock.h"

namespace harvelle::bench {

// The date the benchmarks take as today: week 2 of June, with no entry yet in
// the newest year, so that an OK writes a new entry there.
inline const Date kToday = *Date::Of(2026, 6, 10);
// The entry with five photos: in the second grid row (2025) of today's week.
inline const Date kFivePhotoDay = *Date::Of(2025, 6, 9);

// Fills `dir` (which must exist); sourceDir is the source tree (site pages,
// fonts file).
void LayOutProgramFolder(const std::filesystem::path& dir, const std::filesystem::path& sourceDir);

// A fresh folder under the system's temporary folder.
std::filesystem::path MakeTempFolder(const char* name);

}  // namespace harvelle::bench
