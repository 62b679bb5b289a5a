#pragma once
// The rules of the work records: what a row may hold, how the editor's write
// modes carry a day's rows, and the answers for one crop across the years
// (totals per unit, harvest days, first and last dates, the cumulative harvest
// by week). The windows only show these.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/SagyouStore.h"
#include "store/EntryOps.h"

namespace harvelle {

// The works and units the editor offers, in its order.
const std::vector<std::string>& WorkNames();  // 種まき, 植え付け, 収穫, その他
const std::vector<std::string>& UnitNames();  // 個, 本, 株, 束, g, kg

// "収穫", or for その他 and an unknown work "その他（…）" with what it says.
std::string WorkText(const TSagyou& row);
// The whole row in one line: "収穫　トマト　1.5kg".
std::string RowText(const TSagyou& row);

// The rows of a day as the viewer shows them under the day's text: a line
// "［作業］" and a line per row; empty for no rows.
std::string DayRowsText(const std::vector<TSagyou>& rows);

// ---- amounts ---------------------------------------------------------------

constexpr std::int64_t kMaxAmount = 1000000;
constexpr int kAmountDecimals = 3;
constexpr std::size_t kMaxCropLength = 50;  // characters

// An amount in thousandths: "1.5" is 1500. Digits with at most three
// decimals, no sign; nullopt for anything else.
std::optional<std::int64_t> AmountMilli(std::string_view text);
// 1500 as "1.5", 12000 as "12".
std::string MilliText(std::int64_t milli);
// The amount as typed, with full-width digits and point made half-width and
// the spaces around it gone.
std::string NormaliseAmount(std::string_view typed);

// What is wrong with a row the editor is about to write, in words that name
// the field; nullopt when it may be written.
std::optional<std::string> CheckRow(const TSagyou& row);

// Crops for the editor's list: those already recorded, most used first, then
// those of the information page's calendar that are not among them.
std::vector<std::string> CropChoices(const std::vector<TSagyou>& rows);
// Every crop recorded, by name.
std::vector<std::string> RecordedCrops(const std::vector<TSagyou>& rows);

// ---- the editor's write modes ------------------------------------------------

// After the editor's OK wrote the entry in `mode`: the rows the editor showed
// (those of `openedDate` when it changed an entry; none for a new one) are
// replaced by `draft`, now on `date`. Appending keeps the rows the other day
// already had. Answers whether the list changed (a save is then due).
bool ApplySagyou(TSagyouList& list, EntryMode mode, std::optional<Date> openedDate, Date date,
                 std::vector<TSagyou> draft);

// After an entry of `date` was deleted: its rows go too, unless another entry
// of that date is still in the diary (the rows are that day's). Answers
// whether the list changed.
bool RemoveSagyouOfDeleted(TSagyouList& list, const TNikki& nikki, Date date);

// ---- one crop across the years ---------------------------------------------

struct UnitTotal {
    std::string Unit;
    std::int64_t Milli = 0;
    bool operator==(const UnitTotal&) const = default;
};

struct CropYear {
    int Year = 0;
    std::vector<Date> Sowing;    // ascending, each once
    std::vector<Date> Planting;  // ascending, each once
    std::optional<Date> FirstHarvest;
    std::optional<Date> LastHarvest;
    int HarvestDays = 0;  // dates with a 収穫 row
    // Per unit, never added across units: the offered units in their order,
    // then others by name. A harvest row without a readable amount counts as
    // a harvest day only.
    std::vector<UnitTotal> Totals;
};

// One answer per year given (the diary's years), in that order; a year
// without rows of the crop has an empty answer.
std::vector<CropYear> CropYears(const std::vector<TSagyou>& rows, const std::string& crop,
                                const std::vector<int>& years);

// The unit most harvest rows of the crop use (ties: the earlier offered
// unit); empty when none has an amount.
std::string MainUnit(const std::vector<TSagyou>& rows, const std::string& crop);

// Weeks of a year for the chart: week w (0..52) holds the days from
// 1 January + 7w on; the last one also 31 December (and 30 December of a
// leap year).
constexpr int kWeeks = 53;
int WeekOfYear(Date date);
// The first day of week w of the year.
Date DateOfWeek(int year, int week);

// The harvest of the crop in the unit, added up to the end of each week.
std::array<std::int64_t, kWeeks> CumulativeByWeek(const std::vector<TSagyou>& rows, const std::string& crop, int year,
                                                  const std::string& unit);

// ---- the table of every crop and year ----------------------------------------

struct CropTableRow {
    std::string Crop;
    CropYear Answer;
};
// Every crop × year that has a row, by crop and then year.
std::vector<CropTableRow> CropTable(const std::vector<TSagyou>& rows);
// Every unit that a total of the table uses, in the order of CropYear::Totals.
std::vector<std::string> TableUnits(const std::vector<CropTableRow>& table);
// The table as CSV: UTF-8 with a byte order mark, CR LF, a header line, one
// column per unit.
std::string CropTableCsv(const std::vector<CropTableRow>& table);

}  // namespace harvelle
