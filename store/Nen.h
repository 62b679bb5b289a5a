#pragma once
// The calendar of the month selected in the diary editor: the month names and
// the day names with their weekdays.

#include <string>
#include <vector>

namespace harvelle {

class TNen final {
public:
    TNen();

    std::string Year;
    std::string Month;
    std::string Day;

    // Changing the year empties the month, so the day names are rebuilt even
    // when the same month is selected again (February follows the leap year).
    void SetYear(const std::string& y);
    void SetMonth(const std::string& m);
    void SetDay(const std::string& d);

    const std::vector<std::string>& MonthNames() const { return monthNames_; }
    const std::vector<std::string>& DayNames() const { return dayNames_; }

private:
    std::vector<std::string> monthNames_;
    std::vector<std::string> dayNames_;
};

}  // namespace harvelle
