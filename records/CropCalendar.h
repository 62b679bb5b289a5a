#pragma once
// The usual months of the information page's sowing, planting and harvest
// calendar (site/info.html), as data: the crop window draws them behind a
// garden's own dates. A month counts when any part of it is in the page's
// span ("2月下旬～3月" is February and March).

#include <cstdint>
#include <string>
#include <vector>

namespace harvelle {

struct CropMonths {
    const char* Crop;
    // Bit m-1 for month m.
    std::uint16_t Sowing;
    std::uint16_t Planting;
    std::uint16_t Harvest;
};

// The page's crops in its order.
const std::vector<CropMonths>& CropCalendar();
// nullptr for a crop the page does not list.
const CropMonths* CalendarOf(const std::string& crop);
inline bool InMonth(std::uint16_t months, int month) {
    return month >= 1 && month <= 12 && (months >> (month - 1)) & 1;
}

}  // namespace harvelle
