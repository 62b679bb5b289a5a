#pragma once
// The work records of the diary's days (sowing, planting, harvests), in
// data/NikkiSagyou.xml beside the diary. nikki.xml stays as the Windows
// program writes it; the records only refer to its days by date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

// What was done: 種まき, 植え付け, 収穫, その他. A work another version wrote
// counts as その他.
enum class WorkKind { Sowing, Planting, Harvest, Other };
// The unit of an amount: none, 個, 本, 株, 束, g, kg, or another version's.
enum class AmountUnit { None, Pieces, Stems, Plants, Bunches, Grams, Kilograms, Other };

// One row of a day's work. Every text stays as it was read, also a work or a
// unit that another version wrote: a save gives it back unchanged.
struct TSagyou final {
    harvelle::Date Date;
    WorkKind Work = WorkKind::Other;
    std::string Note;  // the words of その他
    std::string Crop;
    std::string Amount;  // a decimal text, "1.5"; empty for none
    AmountUnit Unit = AmountUnit::None;
    // Another version's word for the work (then Work is Other) or the unit
    // (then Unit is Other), kept for the save.
    std::optional<std::string> OtherWork;
    std::string OtherUnit;
    // The bed of the garden's map (TBed::Id) where it was done; empty for none.
    std::string Bed;
    bool operator==(const TSagyou&) const = default;
};

// The words of the file: "収穫", "kg", or another version's word as it was read.
std::string_view WorkWord(const TSagyou& row);
std::string_view UnitWord(const TSagyou& row);
std::string_view WorkName(WorkKind kind);    // "種まき", "植え付け", "収穫", "その他"
std::string_view UnitName(AmountUnit unit);  // "", "個", "本", "株", "束", "g", "kg"; "" for Other
// Sets the work or unit from a word of the file or the editor's list.
void SetWorkWord(TSagyou& row, std::string_view word);
void SetUnitWord(TSagyou& row, std::string_view word);
// A row from the file's words.
TSagyou SagyouRow(harvelle::Date date, std::string_view work, std::string note, std::string crop, std::string amount,
                  std::string_view unit);

class TSagyouList final {
public:
    // The largest file read: thirty years of rows are about 1 MB, so room
    // for two centuries.
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
    // Its name in the data folder.
    static constexpr const char* kFileName = "NikkiSagyou.xml";

    TSagyouList(const ProgramFolder& folder, Notifier& notifier);
    TSagyouList(const TSagyouList&) = delete;
    TSagyouList& operator=(const TSagyouList&) = delete;

    void LoadFromFile();
    // Returns whether the file now holds the list; a failure has been reported.
    bool SaveToFile();
    std::string FilePath() const;
    // Whether the file changed on disk since it was last read or written.
    bool ChangedOnDisk() const { return file_.ChangedOnDisk(); }
    // The file as it is on disk becomes this computer's own version (see
    // DataFile::TakeAsOwn).
    void TakeFileAsOwn() { file_.TakeAsOwn(); }

    // By date; the rows of one date in the order they were written.
    const std::vector<TSagyou>& Rows() const { return rows_; }
    std::size_t Count() const { return rows_.size(); }
    std::vector<TSagyou> OfDate(harvelle::Date date) const;
    bool HasDate(harvelle::Date date) const;
    // Appends the rows to their dates (each row's own Date), after the rows
    // those dates already have.
    void Add(const std::vector<TSagyou>& rows);
    // The first row equal to `row` names `bed` from now on; false when
    // there is no such row.
    bool PutInBed(const TSagyou& row, const std::string& bed);
    // Removes every row of the date; answers how many went.
    std::size_t RemoveDate(harvelle::Date date);
    void Clear();
    // Counts the changes of the rows (each add, removal and load), so that a
    // view knows when to show them again.
    std::uint64_t Changes() const { return changes_; }

private:
    friend struct SagyouMerging;
    std::uint64_t changes_ = 0;
    std::vector<TSagyou> rows_;
    DataFile file_;
};

}  // namespace harvelle
