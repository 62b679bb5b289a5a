#pragma once
// What the crop window and its table show, made once from the work records
// and kept until the rows change: every crop's rows, its answer per year and
// its main unit, and the table of every crop and year. Choosing a crop or
// opening the window then reads it instead of going through every row.

#include <map>
#include <string>
#include <vector>

#include "records/SagyouRules.h"

namespace harvelle {

class CropSummary final {
public:
    explicit CropSummary(const std::vector<TSagyou>& rows);

    // Every crop recorded, by name.
    const std::vector<std::string>& Crops() const { return crops_; }
    // The crop's rows, by date; none for a crop not recorded.
    const std::vector<TSagyou>& RowsOf(const std::string& crop) const;
    // One answer per year given, in that order (as CropYears).
    std::vector<CropYear> YearsOf(const std::string& crop, const std::vector<int>& years) const;
    // As MainUnit.
    std::string MainUnitOf(const std::string& crop) const;
    // Every crop × year that has a row (as CropTable).
    const std::vector<CropTableRow>& Table() const { return table_; }

private:
    struct PerCrop {
        std::vector<TSagyou> rows;
        std::map<int, CropYear> years;
        std::string mainUnit;
    };
    std::vector<std::string> crops_;
    std::map<std::string, PerCrop, std::less<>> perCrop_;
    std::vector<CropTableRow> table_;
};

}  // namespace harvelle
