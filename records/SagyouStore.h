#pragma once
// The work records of the diary's days (sowing, planting, harvests), in
// data/NikkiSagyou.xml beside the diary. nikki.xml stays as the Windows
// program writes it; the records only refer to its days by date.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

// One row of a day's work. Every text stays as it was read, also a work or a
// unit that another version wrote: a save gives it back unchanged.
struct TSagyou final {
    std::int32_t Date = 0;  // yyyymmdd
    std::string Work;       // "種まき", "植え付け", "収穫", "その他", or another version's word
    std::string Note;       // the words of その他
    std::string Crop;
    std::string Amount;  // a decimal text, "1.5"; empty for none
    std::string Unit;    // "個", "本", "株", "束", "g", "kg", or another version's; empty without an amount
    bool operator==(const TSagyou&) const = default;
};

// yyyymmdd of a date given as the diary's texts; 0 when they are not a date.
std::int32_t SagyouDate(const std::string& year, const std::string& month, const std::string& day);

class TSagyouList final {
public:
    // The largest file read: thirty years of rows are about 1 MB, so room
    // for two centuries.
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;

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
    std::vector<TSagyou> OfDate(std::int32_t date) const;
    bool HasDate(std::int32_t date) const;
    // Appends the rows to their dates (each row's own Date), after the rows
    // those dates already have.
    void Add(const std::vector<TSagyou>& rows);
    // Removes every row of the date; answers how many went.
    std::size_t RemoveDate(std::int32_t date);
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
