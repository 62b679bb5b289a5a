#pragma once
// What a printed book of the diary holds: the span of dates, the entries in
// it in date order grouped by month, the counts for the title page, and the
// texts the pages and the proposed file name are made of. No drawing here:
// the pages are laid out on the window side.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/Nikki.h"

namespace harvelle::print {

// From one day to another, both included.
struct Span {
    Date from;
    Date to;
    bool operator==(const Span&) const = default;
};

// The quick choices of the print dialog.
enum class QuickSpan { Month, Season, Year, All };

// The span of a quick choice for the shown year and month. この季節 is the
// season the month falls in (春 March to May, 夏 June to August, 秋 September
// to November, 冬 December to February, so a winter runs into the next
// year). すべて runs from the diary's first entry to its last; nullopt for a
// diary without entries.
std::optional<Span> QuickSpanOf(QuickSpan kind, int year, int month, const TNikki& nikki);

// The season's name of a month: "春", "夏", "秋", "冬"; "" outside 1 to 12.
std::string SeasonName(int month);

struct PrintMonth {
    int year = 0;
    int month = 0;
    std::vector<const TNikkiDay*> days;  // in date order; the tree owns them
};

struct PrintBook {
    Span span;
    std::vector<PrintMonth> months;
    std::size_t entries = 0;
    std::size_t photos = 0;  // photo numbers of the entries
    bool Empty() const { return entries == 0; }
};

// The entries of the span in date order (entries of one day by their
// creation), grouped by month. A span that ends before it begins holds none.
PrintBook CollectBook(const TNikki& nikki, const Span& span);

// Texts of the pages.
std::string SpanText(const Span& s);   // "2026年3月1日～2026年5月31日"
std::string SpanTitle(const Span& s);  // "2026年 春", "2026年4月", "2026年", "2001年～2030年", else SpanText
std::string MonthHeading(int year, int month);   // "2026年4月"
std::string EntryHeading(const TNikkiDay& e);    // "4月15日（水）　晴れ", the weather when there is one
std::string CountsText(const PrintBook& book);   // "日記 92件　写真 40枚"
std::string PageNumberText(std::size_t number);  // "- 3 -"

// The file name the save dialog proposes: "harvelle-2026-04.pdf",
// "harvelle-2026-春.pdf", "harvelle-2026-冬.pdf" (the winter that begins in
// December 2026), "harvelle-2026.pdf", "harvelle-2001-2030.pdf", else
// "harvelle-20260401-20260615.pdf".
std::string ProposedFileName(const Span& s);

// The work records of an entry, one line each, for the books that include
// them. Empty when there is no such record store yet.
using WorkLines = std::function<std::vector<std::string>(const TNikkiDay&)>;

}  // namespace harvelle::print
