/*
 * Works out from the work rows what grew in each bed in each year, and judges whether a crop
 * family returns to a bed too early. GrownInBeds comes first: its result is passed to the
 * warnings, the waiting list and the table. Rest years come from FamilyOf, with the person's own
 * entries ahead of the built-in table, and a warning is measured by the lower limit. What actually
 * grew goes before what was only planned. The families are stored in the result, so it has to be
 * built again when the rows or the person's own families change.
 */
#include "garden/Rotation.h"

#include <algorithm>
#include <set>

#include "garden/CropFamilies.h"

namespace harvelle {

BedYears GrownInBeds(const std::vector<TSagyou>& rows, const std::vector<TCropFamily>& own) {
    BedYears grown;
    for (const TSagyou& row : rows) {
        if (row.Bed.empty() || row.Crop.empty() || row.Work == WorkKind::Other) {
            continue;
        }
        // Creates the bed and the year on first use, which is why rows without a bed or crop are
        // dropped before this point.
        std::vector<GrownCrop>& crops = grown[row.Bed][row.Date.Year()];
        // Several rows for one crop, such as sowing and then harvest, leave a single entry per bed
        // and year.
        if (std::none_of(crops.begin(), crops.end(), [&](const GrownCrop& c) { return c.crop == row.Crop; })) {
            const auto family = FamilyOf(row.Crop, own);
            // A crop of unknown family is still recorded, with an empty family that no warning can
            // match.
            crops.push_back({row.Crop, family ? family->family : std::string()});
        }
    }
    return grown;
}

std::string BedNameOf(const TGarden& garden, std::string_view bedId) {
    if (bedId.empty()) {
        return {};
    }
    const TBed* bed = garden.FindBed(bedId);
    // A bed that work rows still name but the garden no longer holds gets a fixed name in place of
    // its own.
    return bed ? bed->Name : std::string(kRemovedBedName);
}

std::optional<RotationWarning> RotationWarningFor(const TGarden& garden, const BedYears& grown, std::string_view bedId,
                                                  std::string_view crop, int year) {
    const auto family = FamilyOf(crop, garden.OwnFamilies());
    // A lower limit of 0, as for タマネギ, means the family may follow itself at once, so there is
    // nothing to warn about.
    if (bedId.empty() || !family || family->restMin <= 0) {
        return std::nullopt;
    }
    RotationWarning w{BedNameOf(garden, bedId), std::string(crop), family->family, 0, {}, false,
                      family->restMin,          family->restMax};
    // The nearest earlier year of the family within its rest years.
    if (const auto bed = grown.find(std::string(bedId)); bed != grown.end()) {
        // Goes from the latest year backwards, so the first match is the most recent one. The
        // planting year itself and later ones are passed over.
        for (auto it = bed->second.rbegin(); it != bed->second.rend(); ++it) {
            const int was = it->first;
            if (was >= year) {
                continue;
            }
            // For ナス, with a lower limit of 4, planting in 2025 warns about 2022 (3 years) but not
            // 2021 (4 years). Years further back are more distant still, so the search can stop.
            if (year - was >= family->restMin) {
                break;
            }
            for (const GrownCrop& c : it->second) {
                if (c.family == family->family) {
                    w.year = was;
                    w.crop = c.crop;
                    return w;
                }
            }
        }
    }
    // A plan within the rest years on either side, for a year whose rows do
    // not already say what grew there.
    const TBedPlan* nearest = nullptr;
    // Plans count in both directions: planting トマト (at least 3 years) in 2025 conflicts with a ナス科
    // plan for 2027, two years on.
    for (const TBedPlan& plan : garden.Plans()) {
        if (plan.Bed != bedId || plan.Year == year || plan.Family != family->family ||
            std::abs(plan.Year - year) >= family->restMin) {
            continue;
        }
        if (const auto bed = grown.find(plan.Bed); bed != grown.end() && bed->second.count(plan.Year) != 0) {
            continue;
        }
        // The strict comparison keeps the plan listed first when two are equally near.
        if (!nearest || std::abs(plan.Year - year) < std::abs(nearest->Year - year)) {
            nearest = &plan;
        }
    }
    if (nearest) {
        w.year = nearest->Year;
        // The earlier crop stays empty, as a plan names only a family; WarningText picks its
        // wording by this flag.
        w.planned = true;
        return w;
    }
    return std::nullopt;
}

std::vector<RotationWarning> RotationWarningsFor(const TGarden& garden, const BedYears& grown,
                                                 const std::vector<TSagyou>& newRows) {
    std::vector<RotationWarning> warnings;
    std::set<std::pair<std::string, std::string>> told;  // bed and family
    for (const TSagyou& row : newRows) {
        if (row.Work != WorkKind::Sowing && row.Work != WorkKind::Planting) {
            continue;
        }
        if (auto w = RotationWarningFor(garden, grown, row.Bed, row.Crop, row.Date.Year())) {
            // One warning is enough for a bed and family: if トマト and ナス go into the same bed, only
            // the first row that raises a warning is reported.
            if (told.insert({row.Bed, w->family}).second) {
                warnings.push_back(std::move(*w));
            }
        }
    }
    return warnings;
}

std::string WarningText(const RotationWarning& w) {
    // A range is shown only when the limits differ, as in "3〜4". An own entry has equal limits and
    // shows one number.
    const std::string rest = w.restMax > w.restMin ? std::to_string(w.restMin) + "〜" + std::to_string(w.restMax)
                                                   : std::to_string(w.restMin);
    const std::string advice = w.family + "は" + rest + "年あけるのが目安です。";
    if (w.planned) {
        return w.newCrop + "：「" + w.bed + "」には" + std::to_string(w.year) + "年の作付け案で" + w.family +
               "が予定されています。" + advice;
    }
    return w.newCrop + "：「" + w.bed + "」では" + std::to_string(w.year) + "年に" + w.family + "の" + w.crop +
           "を育てました。" + advice;
}

std::vector<FamilyWait> FamiliesWaiting(const TGarden& garden, const BedYears& grown, std::string_view bedId,
                                        int year) {
    std::vector<FamilyWait> waits;
    const auto bed = grown.find(std::string(bedId));
    if (bed == grown.end()) {
        return waits;
    }
    // The latest year of each family before `year`.
    std::map<std::string, std::pair<int, int>> last;  // family → year, rest
    for (const auto& [was, crops] : bed->second) {
        if (was >= year) {
            continue;
        }
        for (const GrownCrop& c : crops) {
            const auto family = FamilyOf(c.crop, garden.OwnFamilies());
            if (!family) {
                continue;
            }
            // A new family starts at {0, 0}, so its first real year replaces it.
            auto& entry = last[family->family];
            if (was > entry.first) {
                entry = {was, family->restMin};
            } else if (was == entry.first) {
                // Crops of one family can need different rests. With トマト (3) and ナス (4) in the
                // same year, the longer one counts.
                entry.second = std::max(entry.second, family->restMin);
            }
        }
    }
    for (const auto& [family, when] : last) {
        const int until = when.first + when.second;
        // ナス grown in 2022 gives 2026: the family still waits in 2025 and is free in 2026.
        if (until > year) {
            waits.push_back({family, when.first, until});
        }
    }
    std::sort(waits.begin(), waits.end(), [](const FamilyWait& a, const FamilyWait& b) {
        // The longest wait comes first, and the name settles ties so that the order is fixed.
        return a.until != b.until ? a.until > b.until : a.family < b.family;
    });
    return waits;
}

bool BedTooSoon(const TGarden& garden, const BedYears& grown, std::string_view bedId, int year) {
    const auto bed = grown.find(std::string(bedId));
    if (bed == grown.end()) {
        return false;
    }
    const auto crops = bed->second.find(year);
    if (crops == bed->second.end()) {
        return false;
    }
    return std::any_of(crops->second.begin(), crops->second.end(), [&](const GrownCrop& c) {
        const auto w = RotationWarningFor(garden, grown, bedId, c.crop, year);
        // Only what really grew marks a bed here; a warning that rests on a plan is left out.
        return w && !w->planned;
    });
}

bool PlanTooSoon(const TGarden& garden, const BedYears& grown, std::string_view bedId, int year) {
    const TBedPlan* plan = garden.PlanOf(bedId, year);
    if (!plan || plan->Family.empty()) {
        return false;
    }
    const std::vector<FamilyWait> waits = FamiliesWaiting(garden, grown, bedId, year);
    // The rest is that of the crops grown before, since the plan itself names no crop.
    return std::any_of(waits.begin(), waits.end(), [&](const FamilyWait& w) { return w.family == plan->Family; });
}

std::vector<int> YearsWithBeds(const BedYears& grown) {
    // The set removes years shared by several beds and puts the rest in ascending order, which the
    // table relies on for its first year.
    std::set<int> years;
    for (const auto& [bed, byYear] : grown) {
        for (const auto& [year, crops] : byYear) {
            years.insert(year);
        }
    }
    return {years.begin(), years.end()};
}

BedYearTable BedYearTableOf(const TGarden& garden, const BedYears& grown, int firstYear, int lastYear) {
    BedYearTable table;
    for (int y : YearsWithBeds(grown)) {
        // A limit of 0 leaves that end open; both limits are inclusive.
        if ((firstYear == 0 || y >= firstYear) && (lastYear == 0 || y <= lastYear)) {
            table.years.push_back(y);
        }
    }
    const bool span = firstYear != 0 || lastYear != 0;
    const auto add = [&](const std::string& id, int retired) {
        BedYearTable::Row row{id, BedNameOf(garden, id), retired, {}, {}};
        const auto byYear = grown.find(id);
        bool any = false;
        for (int y : table.years) {
            std::vector<GrownCrop> crops;
            if (byYear != grown.end()) {
                if (const auto it = byYear->second.find(y); it != byYear->second.end()) {
                    crops = it->second;
                }
            }
            any = any || !crops.empty();
            // Pushed once for each year together with the cell, so both lists line up with
            // `table.years`. It has to come before the crops are moved away.
            row.tooSoon.push_back(!crops.empty() && BedTooSoon(garden, grown, id, y));
            row.cells.push_back(std::move(crops));
        }
        // With the first year shown 2023, a bed retired in 2024 still counts as in use, but one
        // retired in 2023 does not.
        const bool inUse = retired == 0 || (!table.years.empty() && retired > table.years.front());
        // Without a span every bed gets a row. With one, a bed needs crops in the years shown, or
        // must still be in the garden and in use.
        if (!span || any || (inUse && garden.FindBed(id))) {
            table.rows.push_back(std::move(row));
        }
    };
    for (const TBed& b : garden.Beds()) {
        add(b.Id, b.Retired);
    }
    // Beds that survive only in the work rows follow the garden's own, so their past crops stay
    // visible.
    for (const auto& [id, byYear] : grown) {
        if (!garden.FindBed(id)) {
            add(id, 0);
        }
    }
    return table;
}

}  // namespace harvelle
