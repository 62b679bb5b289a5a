/*
 * The rules for work records: checking a typed row, putting rows into words, applying an edit to
 * the list, and summing harvests by crop, year and week. Amounts stay text in the rows;
 * AmountMilli turns them into whole thousandths for adding up and MilliText turns sums back into
 * text, so no binary rounding enters. CropYears and CropTable both feed their rows through Fold,
 * which relies on date order, and sort the totals by unit afterwards. CropTableCsv writes the
 * finished table out.
 */
#include "records/SagyouRules.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "records/CropCalendar.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

// Counts characters by skipping continuation bytes (10xxxxxx): トマト is nine bytes and counts as
// three.
std::size_t Utf8Length(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A unit not in UnitNames gets the list's size as its rank, which puts it after the known ones.
int UnitRank(std::string_view unit) {
    const auto& units = UnitNames();
    const auto it = std::find(units.begin(), units.end(), unit);
    return static_cast<int>(it - units.begin());
}

// Units of equal rank, such as two unknown ones, fall back to their text, so that different units
// never tie and the sorted order is fixed.
bool UnitBefore(std::string_view a, std::string_view b) {
    const int ra = UnitRank(a);
    const int rb = UnitRank(b);
    return ra != rb ? ra < rb : a < b;
}

// Keeps the dates sorted and free of repeats, so two sowings on one day show as one date.
void AddOnce(std::vector<Date>& dates, Date date) {
    const auto it = std::lower_bound(dates.begin(), dates.end(), date);
    if (it == dates.end() || *it != date) {
        dates.insert(it, date);
    }
}

// Folds one row of the crop into its year's answer. Rows come in date order.
void Fold(CropYear& y, const TSagyou& r, std::optional<Date>& lastHarvestDay) {
    switch (r.Work) {
        case WorkKind::Sowing:
            AddOnce(y.Sowing, r.Date);
            break;
        case WorkKind::Planting:
            AddOnce(y.Planting, r.Date);
            break;
        case WorkKind::Harvest: {
            if (!y.FirstHarvest || r.Date < *y.FirstHarvest) {
                y.FirstHarvest = r.Date;
            }
            if (!y.LastHarvest || *y.LastHarvest < r.Date) {
                y.LastHarvest = r.Date;
            }
            // Compares only with the previous harvest, which is why the rows must come by date:
            // 5/1, 5/1, 5/3 counts two days, but 5/1, 5/3, 5/1 would count three. The empty
            // optional differs from any date, so the first harvest counts.
            if (r.Date != lastHarvestDay) {
                ++y.HarvestDays;
                lastHarvestDay = r.Date;
            }
            // A harvest with no readable amount still counts for the dates and days above; it just
            // adds to no total.
            if (const auto milli = AmountMilli(r.Amount)) {
                const std::string_view unit = UnitWord(r);
                auto it =
                    std::find_if(y.Totals.begin(), y.Totals.end(), [&](const UnitTotal& t) { return t.Unit == unit; });
                if (it == y.Totals.end()) {
                    y.Totals.push_back({std::string(unit), 0});
                    it = y.Totals.end() - 1;
                }
                it->Milli += *milli;
            }
            break;
        }
        case WorkKind::Other:
            break;
    }
}

void SortTotals(CropYear& y) {
    std::sort(y.Totals.begin(), y.Totals.end(),
              [](const UnitTotal& a, const UnitTotal& b) { return UnitBefore(a.Unit, b.Unit); });
}

// A field as a spreadsheet shows it: quoted where it holds a separator, and
// a text that starts like a formula (=, +, -, @, a tab, a carriage return)
// kept as text by a leading apostrophe, so that opening the file never runs it.
std::string CsvField(const std::string& s) {
    // A text that starts like a formula is quoted even without a separator: =1+2 becomes "'=1+2".
    // Inner quotes are doubled, so a"b becomes "a""b".
    const bool formula = !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
    if (!formula && s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    std::string out = formula ? "\"'" : "\"";
    for (char c : s) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

std::string DatesText(const std::vector<Date>& dates) {
    std::string out;
    for (const Date& d : dates) {
        out += (out.empty() ? "" : " ") + d.SlashText();
    }
    return out;
}

std::string DateText(const std::optional<Date>& date) { return date ? date->SlashText() : std::string(); }

}  // namespace

const std::vector<std::string>& WorkNames() {
    static const std::vector<std::string> names = {"種まき", "植え付け", "収穫", "その他"};
    return names;
}

// The order matters: UnitRank takes the position as rank, so it decides the order of totals and
// table columns and which unit wins a tie in MainUnit.
const std::vector<std::string>& UnitNames() {
    static const std::vector<std::string> names = {"個", "本", "株", "束", "g", "kg"};
    return names;
}

// For other work, the named work and the note go in the brackets with "：" between them when both
// are there; with neither, the plain word stands alone.
std::string WorkText(const TSagyou& row) {
    if (row.Work != WorkKind::Other) {
        return std::string(WorkName(row.Work));
    }
    std::string said = row.OtherWork.value_or(std::string());
    if (!row.Note.empty()) {
        said += (said.empty() ? "" : "：") + row.Note;
    }
    return said.empty() ? "その他" : "その他（" + said + "）";
}

std::string RowText(const TSagyou& row) {
    std::string text = WorkText(row);
    if (!row.Crop.empty()) {
        text += "　" + row.Crop;
    }
    if (!row.Amount.empty()) {
        text += "　" + row.Amount + std::string(UnitWord(row));
    }
    return text;
}

// No rows give an empty text, so the heading never stands without a line below it.
std::string DayRowsText(const std::vector<TSagyou>& rows) {
    if (rows.empty()) {
        return {};
    }
    std::string text = "［作業］";
    for (const TSagyou& r : rows) {
        text += "\r\n・" + RowText(r);
    }
    return text;
}

// Reads plain digits with an optional point, and nothing else: no sign, no spaces, and digits on
// both sides of a point, so "5." and ".5" are refused. The fraction is padded to full length: with
// three decimals, 2.5 has fraction 5, becomes 500, and the answer is 2500. The factor 1000 here
// and in MilliText must go with kAmountDecimals.
std::optional<std::int64_t> AmountMilli(std::string_view text) {
    std::int64_t whole = 0;
    std::size_t i = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        // Stops long before the number could overflow. This bound is looser than the permitted
        // maximum, which CheckRow tests itself.
        if (whole > kMaxAmount * 1000) {
            return std::nullopt;
        }
    }
    std::int64_t fraction = 0;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
            // One digit too many is refused and not rounded, even when it is a zero.
            if (decimals == kAmountDecimals) {
                return std::nullopt;
            }
            fraction = fraction * 10 + (text[i] - '0');
        }
        if (decimals == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size() || digits == 0) {
        return std::nullopt;
    }
    for (; decimals < kAmountDecimals; ++decimals) {
        fraction *= 10;
    }
    return whole * 1000 + fraction;
}

// Expects an amount that is not negative. 2500 gives "2" and ".500", cut to "2.5"; 2000 has no
// remainder and gives "2". The trimming loop ends because a remainder other than zero has a digit
// other than 0.
std::string MilliText(std::int64_t milli) {
    std::string text = std::to_string(milli / 1000);
    if (const std::int64_t f = milli % 1000) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(f));
        std::string frac = buf;
        while (frac.back() == '0') {
            frac.pop_back();
        }
        text += frac;
    }
    return text;
}

// Turns full-width digits and points into ASCII, so that １２．５ becomes 12.5 and can pass CheckRow
// and AmountMilli, which know only ASCII digits.
std::string NormaliseAmount(std::string_view typed) {
    std::string out;
    for (std::size_t i = 0; i < typed.size();) {
        const auto c = static_cast<unsigned char>(typed[i]);
        // Full-width digits U+FF10..U+FF19 are EF BC 90..99, the full-width
        // point U+FF0E is EF BC 8E, the ideographic space U+3000 E3 80 80.
        if (c == 0xEF && i + 2 < typed.size() && static_cast<unsigned char>(typed[i + 1]) == 0xBC) {
            // Other characters with the same two leading bytes match neither case and are copied
            // unchanged, byte by byte, below.
            const auto t = static_cast<unsigned char>(typed[i + 2]);
            if (t >= 0x90 && t <= 0x99) {
                out += static_cast<char>('0' + (t - 0x90));
                i += 3;
                continue;
            }
            if (t == 0x8E) {
                out += '.';
                i += 3;
                continue;
            }
        }
        out += typed[i++];
    }
    const auto isSpace = [](std::string_view s, std::size_t at) {
        return s.compare(at, 1, " ") == 0 || s.compare(at, 3, "\xE3\x80\x80") == 0;
    };
    while (!out.empty() && isSpace(out, 0)) {
        out.erase(0, out[0] == ' ' ? 1 : 3);
    }
    while (!out.empty() && (out.back() == ' ' || (out.size() >= 3 && isSpace(out, out.size() - 3)))) {
        out.erase(out.size() - (out.back() == ' ' ? 1 : 3));
    }
    return out;
}

// Answers the message for the first problem found, or nothing when the row may be kept. An empty
// amount ends the check early, so a unit is asked for only when there is an amount.
std::optional<std::string> CheckRow(const TSagyou& row) {
    if (row.Crop.empty() && row.Work != WorkKind::Other) {
        return "作業「" + std::string(WorkWord(row)) + "」の作物を入力してください。";
    }
    if (Utf8Length(row.Crop) > kMaxCropLength) {
        return "作物の名前は" + std::to_string(kMaxCropLength) + "文字以内で入力してください。";
    }
    if (row.Amount.empty()) {
        return std::nullopt;
    }
    std::string_view a = row.Amount;
    const bool negative = a.front() == '-';
    if (negative) {
        a.remove_prefix(1);
    }
    // The sign is set aside before the digits are checked, so that "-5" is told that it is
    // negative while "-x" is told that it is not a number.
    const auto point = a.find('.');
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : a.substr(point + 1);
    if (!digits(a.substr(0, point)) || (point != std::string_view::npos && !digits(fraction))) {
        return "収穫量には数を入力してください（「" + row.Amount + "」は数ではありません）。";
    }
    if (negative) {
        return "収穫量にマイナスの数は入力できません。";
    }
    if (fraction.size() > kAmountDecimals) {
        return "収穫量の小数は" + std::to_string(kAmountDecimals) + "桁までで入力してください。";
    }
    // The form and the decimals have passed by now, so no answer from AmountMilli can only mean a
    // number too large. The comparison is in thousandths: kMaxAmount itself passes, a thousandth
    // more does not.
    const auto milli = AmountMilli(a);
    if (!milli || *milli > kMaxAmount * 1000) {
        return "収穫量は1,000,000以下で入力してください。";
    }
    if (UnitWord(row).empty()) {
        return "収穫量の単位を選んでください。";
    }
    return std::nullopt;
}

std::vector<std::string> RecordedCrops(const std::vector<TSagyou>& rows) {
    std::vector<std::string> crops;
    for (const TSagyou& r : rows) {
        if (!r.Crop.empty()) {
            crops.push_back(r.Crop);
        }
    }
    std::sort(crops.begin(), crops.end());
    crops.erase(std::unique(crops.begin(), crops.end()), crops.end());
    return crops;
}

// The most used crops come first, then the calendar's crops not yet used, in the calendar's order.
// The map hands the names over sorted and the stable sort keeps that, so crops used equally often
// stay in name order.
std::vector<std::string> CropChoices(const std::vector<TSagyou>& rows) {
    std::map<std::string, int> uses;
    for (const TSagyou& r : rows) {
        if (!r.Crop.empty()) {
            ++uses[r.Crop];
        }
    }
    std::vector<std::pair<std::string, int>> used(uses.begin(), uses.end());
    std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> out;
    out.reserve(used.size() + CropCalendar().size());
    for (const auto& u : used) {
        out.push_back(u.first);
    }
    for (const CropMonths& c : CropCalendar()) {
        if (!uses.count(c.Crop)) {
            out.emplace_back(c.Crop);
        }
    }
    return out;
}

// Answers false when the list was left alone. The draft gets the entry's date first, so that the
// comparison with the stored rows and the adding both use it. When editing, an empty draft clears
// the opened day; for a new entry it does nothing.
bool ApplySagyou(TSagyouList& list, EntryMode mode, std::optional<Date> openedDate, Date date,
                 std::vector<TSagyou> draft) {
    for (TSagyou& r : draft) {
        r.Date = date;
    }
    bool editing = false;
    switch (mode) {
        case EntryMode::Change:
        case EntryMode::ExistingChange:
        case EntryMode::AppendChange:
            editing = true;
            break;
        case EntryMode::New:
        case EntryMode::ExistingNew:
        case EntryMode::AppendNew:
            break;
    }
    if (editing) {
        // The editor showed every row of the day it opened; what it hands back
        // replaces them, on the day the entry now has.
        if (openedDate == date && list.OfDate(date) == draft) {
            return false;
        }
        // Only the opened day is cleared. When the entry moves to another date, rows already
        // recorded there stay and the draft is added to them.
        if (openedDate) {
            list.RemoveDate(*openedDate);
        }
    } else if (draft.empty()) {
        return false;
    }
    list.Add(draft);
    return true;
}

// To be called once the entry is gone from nikki: while the day is still found there, its rows are
// kept. Answers true only if rows were removed.
bool RemoveSagyouOfDeleted(TSagyouList& list, const TNikki& nikki, Date date) {
    if (nikki.FindDay(std::to_string(date.Year()), std::to_string(date.Month()), std::to_string(date.Day()))) {
        return false;
    }
    return list.RemoveDate(date) > 0;
}

std::vector<CropYear> CropYears(const std::vector<TSagyou>& rows, const std::string& crop,
                                const std::vector<int>& years) {
    std::vector<CropYear> out;
    out.reserve(years.size());
    std::map<int, std::size_t> at;
    for (int y : years) {
        // Remembers where each year stands in the result. Of a year given twice only the first
        // place is filled, because emplace keeps the earlier position.
        at.emplace(y, out.size());
        out.push_back({});
        out.back().Year = y;
    }
    // One last day per year, as Fold needs it for counting that year's harvest days.
    std::map<int, std::optional<Date>> lastHarvestDay;
    for (const TSagyou& r : rows) {
        if (r.Crop != crop) {
            continue;
        }
        const auto it = at.find(r.Date.Year());
        if (it != at.end()) {
            Fold(out[it->second], r, lastHarvestDay[it->first]);
        }
    }
    for (CropYear& y : out) {
        SortTotals(y);
    }
    return out;
}

// Goes by the number of harvest rows with a readable amount, not by how much was harvested. A tie
// goes to the unit earlier in UnitNames: three rows in kg and three in 個 give 個. Without such rows
// the answer is empty.
std::string MainUnit(const std::vector<TSagyou>& rows, const std::string& crop) {
    std::map<std::string, int, std::less<>> uses;
    for (const TSagyou& r : rows) {
        if (r.Crop == crop && r.Work == WorkKind::Harvest && AmountMilli(r.Amount)) {
            ++uses[std::string(UnitWord(r))];
        }
    }
    std::string best;
    int most = 0;
    for (const auto& [unit, n] : uses) {
        if (n > most || (n == most && UnitBefore(unit, best))) {
            best = unit;
            most = n;
        }
    }
    return best;
}

// Weeks are counted in sevens from the start of the year, not as calendar weeks. The cap puts the
// days left over at the year's end into the last week, so the result can index an array of kWeeks.
int WeekOfYear(Date date) { return std::min(date.DayOfYear() / 7, kWeeks - 1); }

// Week 0 gives 1 January and week 2 gives 15 January. Years and weeks out of range are pulled to
// the nearest limit.
Date DateOfWeek(int year, int week) {
    const Date first = Date::Of(std::clamp(year, 1, 9999), 1, 1).value();
    return first.AddDays(7 * std::clamp(week, 0, kWeeks - 1));
}

std::array<std::int64_t, kWeeks> CumulativeByWeek(const std::vector<TSagyou>& rows, const std::string& crop, int year,
                                                  const std::string& unit) {
    std::array<std::int64_t, kWeeks> sums{};
    for (const TSagyou& r : rows) {
        if (r.Date.Year() != year || r.Crop != crop || UnitWord(r) != unit || r.Work != WorkKind::Harvest) {
            continue;
        }
        if (const auto milli = AmountMilli(r.Amount)) {
            sums[static_cast<std::size_t>(WeekOfYear(r.Date))] += *milli;
        }
    }
    // Turns the weekly sums into running ones: 2 kg in week 20 and 3 kg in week 22 give 2000 for
    // weeks 20 and 21, and 5000 from week 22 to the end.
    for (std::size_t w = 1; w < sums.size(); ++w) {
        sums[w] += sums[w - 1];
    }
    return sums;
}

// The map's key puts the table in order of crop name, then year. The last harvest day is kept per
// crop and year too, since rows of different crops are mixed within a date.
std::vector<CropTableRow> CropTable(const std::vector<TSagyou>& rows) {
    std::map<std::pair<std::string, int>, CropYear> cells;
    std::map<std::pair<std::string, int>, std::optional<Date>> lastHarvestDay;
    for (const TSagyou& r : rows) {
        if (r.Crop.empty()) {
            continue;
        }
        const std::pair<std::string, int> key{r.Crop, r.Date.Year()};
        CropYear& cell = cells[key];
        cell.Year = key.second;
        Fold(cell, r, lastHarvestDay[key]);
    }
    std::vector<CropTableRow> table;
    table.reserve(cells.size());
    for (auto& [key, cell] : cells) {
        SortTotals(cell);
        table.push_back({key.first, std::move(cell)});
    }
    return table;
}

std::vector<std::string> TableUnits(const std::vector<CropTableRow>& table) {
    std::vector<std::string> units;
    for (const CropTableRow& row : table) {
        for (const UnitTotal& t : row.Answer.Totals) {
            if (std::find(units.begin(), units.end(), t.Unit) == units.end()) {
                units.push_back(t.Unit);
            }
        }
    }
    std::sort(units.begin(), units.end(), UnitBefore);
    return units;
}

// Begins with the UTF-8 byte order mark, by which spreadsheets such as Excel recognise the
// encoding. The units are gathered once from the whole table, so the heading and the rows have the
// same columns.
std::string CropTableCsv(const std::vector<CropTableRow>& table) {
    const auto units = TableUnits(table);
    std::string csv = "\xEF\xBB\xBF作物,年,種まき,植え付け,最初の収穫,最後の収穫,収穫日数";
    for (const std::string& u : units) {
        csv += "," + CsvField("収穫量（" + u + "）");
    }
    csv += "\r\n";
    for (const CropTableRow& row : table) {
        const CropYear& a = row.Answer;
        csv += CsvField(row.Crop) + "," + std::to_string(a.Year) + "," + DatesText(a.Sowing) + "," +
               DatesText(a.Planting) + "," + DateText(a.FirstHarvest) + "," + DateText(a.LastHarvest) + "," +
               std::to_string(a.HarvestDays);
        for (const std::string& u : units) {
            const auto it =
                std::find_if(a.Totals.begin(), a.Totals.end(), [&](const UnitTotal& t) { return t.Unit == u; });
            // A crop without a total in this unit gets an empty field, not a 0, which keeps the
            // later columns in place.
            csv += "," + (it == a.Totals.end() ? std::string() : MilliText(it->Milli));
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace harvelle
