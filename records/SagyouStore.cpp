/*
 * Keeps work records in memory sorted by date and moves them to and from an XML file. SagyouFormat
 * bundles the shape, the reader and the writer, and LoadFromFile and SaveToFile hand that bundle
 * to file_. Both the reader and Add end in a stable sort by date, which the binary searches in
 * OfDate and HasDate need.
 */
#include "records/SagyouStore.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/XmlDocument.h"
#include "records/SagyouMerge.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（NikkiSagyou）。";
const char* const kSaveFailed = "データの保存に失敗しました（NikkiSagyou）。";
const char* const kRecord = "nikki_sagyou";

// What SaveToFile writes, and all that a load keeps.
const xml::Shape kShape{
    "data", {}, false, false, {{kRecord, {"date", "work", "crop", "amount", "unit"}, true, true, {}}}};

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

// Throws instead of returning a default, so a row that lacks an attribute ends the read.
std::string Required(const xml::Node& node, const char* name) {
    auto value = node.Attribute(name);
    if (!value) {
        throw ReadProblem();
    }
    return std::move(*value);
}

// "20240501" only: eight digits that name a day of the calendar.
std::int32_t ParseDate(const std::string& text) {
    // The digit test comes first so that the three cuts hold digits only: "20240501" splits into
    // 2024, 05 and 01, while "2024-5-1", also eight characters long, gives 0.
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    return SagyouDate(text.substr(0, 4), text.substr(4, 2), text.substr(6, 2));
}

bool ByDate(const TSagyou& a, const TSagyou& b) { return a.Date < b.Date; }

void ReadEachRow(const xml::Document& doc, std::vector<TSagyou>& fresh);

void ReadSagyouRows(const xml::Document& doc, std::vector<TSagyou>& fresh) {
    // A bad row ends the read, and the rows before it are kept: in date
    // order too, which every lookup by day relies on.
    try {
        ReadEachRow(doc, fresh);
    } catch (...) {
        std::stable_sort(fresh.begin(), fresh.end(), ByDate);
        throw;
    }
    std::stable_sort(fresh.begin(), fresh.end(), ByDate);
}

void ReadEachRow(const xml::Document& doc, std::vector<TSagyou>& fresh) {
    for (const xml::Node& node : doc.Select("/data/nikki_sagyou")) {
        TSagyou row;
        row.Date = ParseDate(Required(node, "date"));
        // 0 is ParseDate's answer for a text that is no date; a row with it must not get into the
        // list.
        if (row.Date == 0) {
            throw ReadProblem();
        }
        row.Work = Required(node, "work");
        row.Crop = Required(node, "crop");
        row.Amount = Required(node, "amount");
        row.Unit = Required(node, "unit");
        row.Note = node.Text();
        // Added only once its fields are all read, so a throw halfway leaves no partly filled row
        // in fresh.
        fresh.push_back(std::move(row));
    }
}

void WriteSagyouRows(xml::Writer& w, const std::vector<TSagyou>& rows) {
    char date[16];
    for (const TSagyou& r : rows) {
        w.Open(kRecord);
        // Padded to eight digits because ParseDate takes no other length: 9870501 is written as
        // "09870501".
        std::snprintf(date, sizeof date, "%08d", static_cast<int>(r.Date));
        w.Attribute("date", date);
        w.Attribute("work", r.Work);
        w.Attribute("crop", r.Crop);
        w.Attribute("amount", r.Amount);
        w.Attribute("unit", r.Unit);
        w.Text(r.Note);
        w.Close();
    }
}

}  // namespace

const RecordFormat<std::vector<TSagyou>>& SagyouFormat() {
    static const RecordFormat<std::vector<TSagyou>> format{kShape, ReadSagyouRows, WriteSagyouRows};
    return format;
}

std::int32_t SagyouDate(const std::string& year, const std::string& month, const std::string& day) {
    const int y = ToIntDef(year, 0);
    const int m = ToIntDef(month, 0);
    const int d = ToIntDef(day, 0);
    // The day is held against the length of its own month: 2023, 2, 29 gives 0, while 2024, 2, 29
    // gives 20240229.
    if (y < 1 || y > 9999 || d < 1 || d > DaysInMonth(y, m)) {
        return 0;
    }
    // Packed this way, dates compare as plain numbers in calendar order, which ByDate builds on.
    return y * 10000 + m * 100 + d;
}

TSagyouList::TSagyouList(const ProgramFolder& folder, Notifier& notifier)
    : file_(folder.DataFile("NikkiSagyou.xml"), notifier, kReadFailed, kSaveFailed, kShape, folder.beforeSave) {
    file_.LimitSize(kMaxBytes);
    SagyouMerging::Enable(*this, folder);
}

std::string TSagyouList::FilePath() const { return file_.Path().string(); }

void TSagyouList::LoadFromFile() {
    // Counted before the load, so a view also refreshes when the load fails partway.
    ++changes_;
    file_.LoadInto(SagyouFormat(), rows_);
}

bool TSagyouList::SaveToFile() { return file_.Save(SagyouFormat(), rows_); }

std::vector<TSagyou> TSagyouList::OfDate(std::int32_t date) const {
    TSagyou key;
    key.Date = date;
    // ByDate looks at Date alone, so the key's other fields can stay empty. A date without rows
    // gives an empty range and so an empty vector.
    const auto range = std::equal_range(rows_.begin(), rows_.end(), key, ByDate);
    return {range.first, range.second};
}

bool TSagyouList::HasDate(std::int32_t date) const {
    TSagyou key;
    key.Date = date;
    return std::binary_search(rows_.begin(), rows_.end(), key, ByDate);
}

void TSagyouList::Add(const std::vector<TSagyou>& rows) {
    ++changes_;
    // After the rows already there: a stable sort keeps a date's rows in the
    // order they came.
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    std::stable_sort(rows_.begin(), rows_.end(), ByDate);
}

void TSagyouList::Clear() {
    ++changes_;
    rows_.clear();
}

std::size_t TSagyouList::RemoveDate(std::int32_t date) {
    ++changes_;
    const auto before = rows_.size();
    // The remaining rows keep their order, so no new sort is needed.
    std::erase_if(rows_, [date](const TSagyou& r) { return r.Date == date; });
    return before - rows_.size();
}

}  // namespace harvelle
