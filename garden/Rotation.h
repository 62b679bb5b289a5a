#pragma once
// What grew in each bed through the years, from the work rows that name a
// bed, and the rule of rotation: a family should not go back into a bed
// before its rest years have passed (連作障害). Only a warning: the person
// may always go on.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "garden/GardenStore.h"
#include "records/SagyouStore.h"

namespace harvelle {

// The name a row shows for a bed that is no longer in the garden's file.
inline constexpr std::string_view kRemovedBedName = "（削除した区画）";

// A crop that grew in a bed in a year, with its family (empty: unknown).
struct GrownCrop {
    std::string crop;
    std::string family;
    bool operator==(const GrownCrop&) const = default;
};

// Bed id → year → the crops of that year, each once, in the order of their
// first row. Sowing, planting and harvest rows count; その他 does not.
using BedYears = std::map<std::string, std::map<int, std::vector<GrownCrop>>>;
BedYears GrownInBeds(const std::vector<TSagyou>& rows, const std::vector<TCropFamily>& own);

// The name of a row's bed: its name, kRemovedBedName for an id the garden no
// longer has, empty for none.
std::string BedNameOf(const TGarden& garden, std::string_view bedId);

// Too soon: `family` grew (or is planned) in the bed in `year`, and the new
// crop's year is within `restMin` years of it.
struct RotationWarning {
    std::string bed;       // the bed's name
    std::string newCrop;   // the crop being put there
    std::string family;    // their family
    int year = 0;          // when the family was there (or is planned)
    std::string crop;      // what grew then; empty for a plan
    bool planned = false;  // a plan of that year, not a row
    int restMin = 0;
    int restMax = 0;
};
// The warning for putting `crop` into the bed in `year`: the nearest year
// before it where the same family grew there within its rest years, else
// the nearest plan of a year around it that names the family within them.
// Rows of `year` itself are the same season's and never count.
std::optional<RotationWarning> RotationWarningFor(const TGarden& garden, const BedYears& grown, std::string_view bedId,
                                                  std::string_view crop, int year);
// The warnings of the rows a day is written with: each sowing or planting
// row that names a bed, once per bed and family, against what grew before.
std::vector<RotationWarning> RotationWarningsFor(const TGarden& garden, const BedYears& grown,
                                                 const std::vector<TSagyou>& newRows);
// The person's words for a warning.
std::string WarningText(const RotationWarning& warning);

// A bed's outlook for a year (来年の作付け案): the families that should still
// wait, and until which year, from what grew there before.
struct FamilyWait {
    std::string family;
    int lastYear = 0;  // when it last grew there
    int until = 0;     // the first year it may go back
    bool operator==(const FamilyWait&) const = default;
};
std::vector<FamilyWait> FamiliesWaiting(const TGarden& garden, const BedYears& grown, std::string_view bedId, int year);

// Whether the bed's crops of `year` break the rest of their family (for the
// map's marks): a crop of the year with a warning.
bool BedTooSoon(const TGarden& garden, const BedYears& grown, std::string_view bedId, int year);
// Whether the bed's plan of `year` names a family that should still wait then.
bool PlanTooSoon(const TGarden& garden, const BedYears& grown, std::string_view bedId, int year);

// Every year that has a row naming a bed, ascending.
std::vector<int> YearsWithBeds(const BedYears& grown);

// The table every rotation guide asks for: a bed per row (the garden's beds
// in their order, then the ids rows name that the garden no longer has), a
// year per column (the years with rows from `firstYear` to `lastYear`; 0
// leaves a side open), the crops of each cell and whether they came back too
// soon. For a span, only the beds in use then or with crops in it.
struct BedYearTable {
    struct Row {
        std::string bed;   // the id
        std::string name;  // as BedNameOf gives it
        int retired = 0;
        std::vector<std::vector<GrownCrop>> cells;  // one a year
        std::vector<bool> tooSoon;                  // one a year
    };
    std::vector<int> years;
    std::vector<Row> rows;
    bool Empty() const { return years.empty() || rows.empty(); }
};
BedYearTable BedYearTableOf(const TGarden& garden, const BedYears& grown, int firstYear = 0, int lastYear = 0);

}  // namespace harvelle
