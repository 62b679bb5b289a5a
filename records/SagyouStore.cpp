/*
 * Holds the diary's work rows in memory, ordered by date, and moves them to and from their XML
 * file. A load goes through ReadSagyouRows, which builds rows from the file's words with SagyouRow
 * and sorts them; a save goes through WriteSagyouRows, which gets the same words back from
 * WorkWord and UnitWord. A word outside the two name tables is kept beside the enum value, so it
 * survives the round trip. The lookups by day are binary searches over rows_, so whatever fills or
 * changes the list has to leave it in date order. Each change to rows_ also raises changes_.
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
    "data", {}, false, false, {{kRecord, {"date", "work", "crop", "amount", "unit", "kukaku"}, true, true, {}}}};

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

// Tells a missing attribute from an empty one: only the missing one throws, so a record with an
// empty amount is still read.
std::string Required(const xml::Node& node, const char* name) {
    auto value = node.Attribute(name);
    if (!value) {
        throw ReadProblem();
    }
    return std::move(*value);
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
    // The path spells out the record name that kRecord holds for the shape and the writer, so a
    // change of one has to be made in both.
    for (const xml::Node& node : doc.Select("/data/nikki_sagyou")) {
        // "20240501" only: eight digits that name a day of the calendar.
        const auto date = Date::FromDigits(Required(node, "date"));
        if (!date) {
            throw ReadProblem();
        }
        const std::string work = Required(node, "work");
        std::string crop = Required(node, "crop");
        std::string amount = Required(node, "amount");
        // The row is appended only once its required attributes have all been read: if the third
        // record lacks its unit, the read throws with exactly two rows in `fresh`.
        fresh.push_back(
            SagyouRow(*date, work, node.Text(), std::move(crop), std::move(amount), Required(node, "unit")));
        fresh.back().Bed = node.Attribute("kukaku").value_or("");
    }
}

void WriteSagyouRows(xml::Writer& w, const std::vector<TSagyou>& rows) {
    for (const TSagyou& r : rows) {
        w.Open(kRecord);
        w.Attribute("date", r.Date.Digits());
        w.Attribute("work", std::string(WorkWord(r)));
        w.Attribute("crop", r.Crop);
        w.Attribute("amount", r.Amount);
        w.Attribute("unit", std::string(UnitWord(r)));
        // Only a row that names a bed has it: the rows of earlier versions
        // are written back as they were.
        if (!r.Bed.empty()) {
            w.Attribute("kukaku", r.Bed);
        }
        w.Text(r.Note);
        w.Close();
    }
}

}  // namespace

const RecordFormat<std::vector<TSagyou>>& SagyouFormat() {
    static const RecordFormat<std::vector<TSagyou>> format{kShape, ReadSagyouRows, WriteSagyouRows};
    return format;
}

namespace {
// Both tables are indexed by the enum's numeric value, and searched to get that value back, so
// their order has to follow WorkKind and AmountUnit: "kg" is at index 6, which is
// AmountUnit::Kilograms.
constexpr std::string_view kWorkNames[] = {"種まき", "植え付け", "収穫", "その他"};
constexpr std::string_view kUnitNames[] = {"", "個", "本", "株", "束", "g", "kg"};
}  // namespace

std::string_view WorkName(WorkKind kind) { return kWorkNames[static_cast<std::size_t>(kind)]; }

std::string_view UnitName(AmountUnit unit) {
    const auto i = static_cast<std::size_t>(unit);
    // AmountUnit::Other is 7, one past the seven names, and so gets the empty answer.
    return i < std::size(kUnitNames) ? kUnitNames[i] : std::string_view();
}

std::string_view WorkWord(const TSagyou& row) {
    return row.OtherWork ? std::string_view(*row.OtherWork) : WorkName(row.Work);
}

std::string_view UnitWord(const TSagyou& row) {
    return row.Unit == AmountUnit::Other ? std::string_view(row.OtherUnit) : UnitName(row.Unit);
}

void SetWorkWord(TSagyou& row, std::string_view word) {
    // WorkWord prefers OtherWork whenever it is set, so a word left from before would hide the new
    // work.
    row.OtherWork.reset();
    const auto* known = std::find(std::begin(kWorkNames), std::end(kWorkNames), word);
    // その他 is itself in the table and ends here with OtherWork unset; only an unknown word fills
    // OtherWork.
    if (known != std::end(kWorkNames)) {
        row.Work = static_cast<WorkKind>(known - std::begin(kWorkNames));
        return;
    }
    row.Work = WorkKind::Other;
    row.OtherWork = std::string(word);
}

// An empty word matches the first entry of the table and gives AmountUnit::None, so a row without
// a unit does not become Other.
void SetUnitWord(TSagyou& row, std::string_view word) {
    row.OtherUnit.clear();
    const auto* known = std::find(std::begin(kUnitNames), std::end(kUnitNames), word);
    if (known != std::end(kUnitNames)) {
        row.Unit = static_cast<AmountUnit>(known - std::begin(kUnitNames));
        return;
    }
    row.Unit = AmountUnit::Other;
    row.OtherUnit = std::string(word);
}

TSagyou SagyouRow(harvelle::Date date, std::string_view work, std::string note, std::string crop, std::string amount,
                  std::string_view unit) {
    TSagyou row;
    row.Date = date;
    SetWorkWord(row, work);
    row.Note = std::move(note);
    row.Crop = std::move(crop);
    row.Amount = std::move(amount);
    SetUnitWord(row, unit);
    return row;
}

TSagyouList::TSagyouList(const ProgramFolder& folder, Notifier& notifier)
    : file_(folder.DataFile(kFileName), notifier, kReadFailed, kSaveFailed, kShape, folder.beforeSave) {
    file_.LimitSize(kMaxBytes);
    SagyouMerging::Enable(*this, folder);
}

std::string TSagyouList::FilePath() const { return file_.Path().string(); }

void TSagyouList::LoadFromFile() {
    // Raised before the load, so the count moves however the load ends.
    ++changes_;
    file_.LoadInto(SagyouFormat(), rows_);
}

bool TSagyouList::SaveToFile() { return file_.Save(SagyouFormat(), rows_); }

std::vector<TSagyou> TSagyouList::OfDate(harvelle::Date date) const {
    // ByDate compares nothing but Date, so the other fields of the key can stay at their defaults.
    TSagyou key;
    key.Date = date;
    const auto range = std::equal_range(rows_.begin(), rows_.end(), key, ByDate);
    return {range.first, range.second};
}

bool TSagyouList::HasDate(harvelle::Date date) const {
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

// The match takes in every field, the present Bed included, so the caller has to pass the row as
// the list holds it now; a copy from before a change of bed is no longer found. Date stays as it
// was, so no new sort is needed.
bool TSagyouList::PutInBed(const TSagyou& row, const std::string& bed) {
    const auto range = std::equal_range(rows_.begin(), rows_.end(), row, ByDate);
    const auto it = std::find(range.first, range.second, row);
    if (it == range.second) {
        return false;
    }
    ++changes_;
    it->Bed = bed;
    return true;
}

void TSagyouList::Clear() {
    ++changes_;
    rows_.clear();
}

// changes_ rises even for a date without rows; only the returned number tells whether something
// went.
std::size_t TSagyouList::RemoveDate(harvelle::Date date) {
    ++changes_;
    const auto before = rows_.size();
    std::erase_if(rows_, [date](const TSagyou& r) { return r.Date == date; });
    return before - rows_.size();
}

}  // namespace harvelle
