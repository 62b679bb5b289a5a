/*
 * Turns a choice of dates into the contents and wording of a printed book. A quick choice becomes
 * a span of whole months or the diary's own extent; collecting walks the tree of years, months and
 * entries, keeps what falls in the span, sorts it and cuts it into months while counting. The
 * title and the proposed file name rest on the same classification of the span, so they agree on
 * what is a month, a season or a year. The collected book points into the diary's tree, which must
 * outlive it unchanged.
 */
#include "print/PrintRange.h"

#include <algorithm>
#include <cstdio>

#include "store/TilloraUtils.h"

namespace harvelle::print {
namespace {

// The first month of the month's season: 3, 6, 9 or 12.
int SeasonStart(int month) { return month <= 2 ? 12 : month - (month % 3); }

// A day of a quick span; the year is kept within the calendar's.
Date DayOf(int year, int month, int day) { return Date::Of(std::clamp(year, 1, 9999), month, day).value(); }

// The year is clamped here as well as in DayOf, so the month's length is taken from the year the
// date is built with: February of 10000 becomes 28 February 9999.
Date LastDayOf(int year, int month) { return DayOf(year, month, DaysInMonth(std::clamp(year, 1, 9999), month)); }

bool IsFirstOfMonth(const Date& d) { return d.Day() == 1; }
bool IsLastOfMonth(const Date& d) { return d.Day() == DaysInMonth(d.Year(), d.Month()); }

// The month index of a date counted from year 0, to step across years.
int MonthIndex(const Date& d) { return d.Year() * 12 + (d.Month() - 1); }

std::string Num(int n) { return std::to_string(n); }

std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string Compact(const Date& d) { return Num(d.Year()) + Two(d.Month()) + Two(d.Day()); }

// Orders by day, then by SDate read as a number; text that is no number counts as 0 and so comes
// first among positive ones.
bool EntryBefore(const TNikkiDay* a, const TNikkiDay* b) {
    const std::optional<Date> da = EntryDate(*a);
    const std::optional<Date> db = EntryDate(*b);
    if (da != db) {
        return da < db;
    }
    return ToInt64Def(a->SDate, 0) < ToInt64Def(b->SDate, 0);
}

// What a span is as a whole, for its title and its file name.
enum class Shape { Month, Season, Year, Years, Other };

// Both ends must be month boundaries before months are counted. 1 December 2026 to 28 February
// 2027 has the indexes 24323 and 24325, so three months, and begins at a season's start: a Season.
Shape ShapeOf(const Span& s) {
    if (!IsFirstOfMonth(s.from) || !IsLastOfMonth(s.to) || s.to < s.from) {
        return Shape::Other;
    }
    const int months = MonthIndex(s.to) - MonthIndex(s.from) + 1;
    if (months == 1) {
        return Shape::Month;
    }
    // Three months alone are not enough: April to June has the season start 3, not 4, and stays
    // Other.
    if (months == 3 && SeasonStart(s.from.Month()) == s.from.Month()) {
        return Shape::Season;
    }
    if (s.from.Month() == 1 && s.to.Month() == 12) {
        return s.from.Year() == s.to.Year() ? Shape::Year : Shape::Years;
    }
    return Shape::Other;
}

}  // namespace

std::string SeasonName(int month) {
    if (month < 1 || month > 12) {
        return {};
    }
    switch (SeasonStart(month)) {
        case 3:
            return "春";
        case 6:
            return "夏";
        case 9:
            return "秋";
        default:
            return "冬";
    }
}

std::optional<Span> QuickSpanOf(QuickSpan kind, int year, int month, const TNikki& nikki) {
    switch (kind) {
        case QuickSpan::Month:
            return Span{DayOf(year, month, 1), LastDayOf(year, month)};
        case QuickSpan::Season: {
            const int start = SeasonStart(month);
            // January and February belong to the winter that began the December before.
            const int startYear = month <= 2 ? year - 1 : year;
            const int endMonth = start == 12 ? 2 : start + 2;
            const int endYear = start == 12 ? startYear + 1 : startYear;
            return Span{DayOf(startYear, start, 1), LastDayOf(endYear, endMonth)};
        }
        case QuickSpan::Year:
            return Span{DayOf(year, 1, 1), DayOf(year, 12, 31)};
        case QuickSpan::All:
            break;
    }
    // All: the whole tree is searched for the smallest and largest date, so the order of the
    // entries does not matter. Entries without a valid date are passed over.
    std::optional<Date> first;
    std::optional<Date> last;
    for (const auto& y : nikki.Years) {
        for (const auto& m : y->Months) {
            for (const TNikkiDay* e : m->Days) {
                const std::optional<Date> d = EntryDate(*e);
                if (d && (!first || *d < *first)) {
                    first = d;
                }
                if (d && (!last || *last < *d)) {
                    last = d;
                }
            }
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return Span{*first, *last};
}

PrintBook CollectBook(const TNikki& nikki, const Span& span) {
    PrintBook book;
    book.span = span;
    std::vector<const TNikkiDay*> found;
    for (const auto& y : nikki.Years) {
        const int year = ToIntDef(y->Year, 0);
        // Skips whole years by the year's own text before any entry is read. Text that is no
        // number counts as 0.
        if (year < span.from.Year() || year > span.to.Year()) {
            continue;
        }
        for (const auto& m : y->Months) {
            for (const TNikkiDay* e : m->Days) {
                const std::optional<Date> d = EntryDate(*e);
                // Written with "less than" alone, so both end days are included; a reversed span
                // lets nothing through.
                if (d && !(*d < span.from) && !(span.to < *d)) {
                    found.push_back(e);
                }
            }
        }
    }
    // The sort has to come before the grouping, which compares an entry with the last month only;
    // unsorted entries would open the same month twice. Being stable, it leaves entries that tie
    // in the tree's order.
    std::stable_sort(found.begin(), found.end(), EntryBefore);
    for (const TNikkiDay* e : found) {
        const Date d = EntryDate(*e).value();  // only entries of a day were collected
        if (book.months.empty() || book.months.back().year != d.Year() || book.months.back().month != d.Month()) {
            book.months.push_back(PrintMonth{d.Year(), d.Month(), {}});
        }
        book.months.back().days.push_back(e);
        book.photos += e->Images.size();
    }
    book.entries = found.size();
    return book;
}

std::string SpanText(const Span& s) { return s.from.KanjiText() + "～" + s.to.KanjiText(); }

// A winter carries the year of its December: January 2026 lies in the span from 1 December 2025,
// titled "2025年 冬".
std::string SpanTitle(const Span& s) {
    switch (ShapeOf(s)) {
        case Shape::Month:
            return MonthHeading(s.from.Year(), s.from.Month());
        case Shape::Season:
            return Num(s.from.Year()) + "年 " + SeasonName(s.from.Month());
        case Shape::Year:
            return Num(s.from.Year()) + "年";
        case Shape::Years:
            return Num(s.from.Year()) + "年～" + Num(s.to.Year()) + "年";
        case Shape::Other:
            break;
    }
    return SpanText(s);
}

std::string MonthHeading(int year, int month) { return Num(year) + "年" + Num(month) + "月"; }

// A weekday stored with the entry wins over the calculated one; if both are empty the brackets are
// left out. Month and day pass through a number, so "04" prints as 4.
std::string EntryHeading(const TNikkiDay& e) {
    std::string youbi = e.Youbi.empty() ? YoubiOf(e.Year, e.Month, e.Day) : e.Youbi;
    std::string text = Num(ToIntDef(e.Month, 0)) + "月" + Num(ToIntDef(e.Day, 0)) + "日";
    if (!youbi.empty()) {
        text += "（" + youbi + "）";
    }
    if (!e.Tenki.empty()) {
        text += "　" + e.Tenki;
    }
    return text;
}

std::string CountsText(const PrintBook& book) {
    return "日記 " + std::to_string(book.entries) + "件　写真 " + std::to_string(book.photos) + "枚";
}

std::string PageNumberText(std::size_t number) { return "- " + std::to_string(number) + " -"; }

// The month is padded to two digits so that names sort by date, 2026-04 before 2026-10.
std::string ProposedFileName(const Span& s) {
    std::string name = "harvelle-";
    switch (ShapeOf(s)) {
        case Shape::Month:
            name += Num(s.from.Year()) + "-" + Two(s.from.Month());
            break;
        case Shape::Season:
            name += Num(s.from.Year()) + "-" + SeasonName(s.from.Month());
            break;
        case Shape::Year:
            name += Num(s.from.Year());
            break;
        case Shape::Years:
            name += Num(s.from.Year()) + "-" + Num(s.to.Year());
            break;
        case Shape::Other:
            name += Compact(s.from) + "-" + Compact(s.to);
            break;
    }
    return name + ".pdf";
}

}  // namespace harvelle::print
