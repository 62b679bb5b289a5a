/*
 * Sorts the work records by crop once, so that later questions are answered by a lookup. The
 * constructor builds the table, then hands out rows and yearly answers per crop; the copies do not
 * follow later changes to the rows.
 */
#include "records/CropSummary.h"

namespace harvelle {

CropSummary::CropSummary(const std::vector<TSagyou>& rows) : table_(CropTable(rows)) {
    for (const TSagyou& r : rows) {
        if (!r.Crop.empty()) {
            perCrop_[r.Crop].rows.push_back(r);
        }
    }
    for (const CropTableRow& cell : table_) {
        perCrop_[cell.Crop].years.emplace(cell.Answer.Year, cell.Answer);
    }
    crops_.reserve(perCrop_.size());
    // Runs after the rows are handed out, because MainUnit counts them. The map's order leaves the
    // names sorted.
    for (auto& [crop, c] : perCrop_) {
        crops_.push_back(crop);
        c.mainUnit = MainUnit(c.rows, crop);
    }
}

const std::vector<TSagyou>& CropSummary::RowsOf(const std::string& crop) const {
    static const std::vector<TSagyou> none;
    const auto it = perCrop_.find(crop);
    return it == perCrop_.end() ? none : it->second.rows;
}

// A crop or year without rows gets a blank answer carrying its year, so the result lines up with
// the years given.
std::vector<CropYear> CropSummary::YearsOf(const std::string& crop, const std::vector<int>& years) const {
    std::vector<CropYear> out;
    out.reserve(years.size());
    const auto it = perCrop_.find(crop);
    for (int y : years) {
        if (it != perCrop_.end()) {
            if (const auto at = it->second.years.find(y); at != it->second.years.end()) {
                out.push_back(at->second);
                continue;
            }
        }
        out.push_back({});
        out.back().Year = y;
    }
    return out;
}

std::string CropSummary::MainUnitOf(const std::string& crop) const {
    const auto it = perCrop_.find(crop);
    return it == perCrop_.end() ? std::string() : it->second.mainUnit;
}

}  // namespace harvelle
