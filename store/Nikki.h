#pragma once
// The diary in memory: years, their months and the entries of each month.
// The tree owns every entry; the week view and the search list only refer to them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

// One diary entry. A record: the tree never computes or changes its fields.
struct TNikkiDay final {
    std::string Year;
    std::string Month;
    std::string Day;
    std::string Shuu;                 // week of the month, "1" to "5"
    std::string Youbi;                // weekday kanji
    std::string Tenki;                // weather, or empty
    std::string SDate;                // created, "yyyymmddhhnnss"
    std::string UDate;                // last changed, or empty
    std::string Soft;                 // the program that wrote it
    std::string Text;                 // CR LF line breaks
    std::vector<std::string> Images;  // photo numbers
};

// The day an entry is for; nullopt when its texts name no day.
std::optional<Date> EntryDate(const TNikkiDay& e);

// Sets the entry's week of the month and weekday from its date (Year, Month,
// Day), as every program that writes the file does.
void SetWeekAndWeekday(TNikkiDay& e);

// Display texts of an entry.
std::string CellText(const TNikkiDay& e);
std::string ViewText(const TNikkiDay& e);
std::string ListText(const TNikkiDay& e);

// Ordering rules; each reads its keys as decimal whole numbers, 0 when not one.
bool CompareYearDesc(const std::string& a, const std::string& b);  // true when a goes first
bool CompareDay(const TNikkiDay& a, const TNikkiDay& b);           // true when a goes first

// An ordered list of entries. The two kinds are distinct types: the tree's
// TNikkiDayList owns its entries (removing, clearing or destroying the list
// destroys them); a TNikkiDayRefList (the week view, the search results) only
// refers to entries the tree owns.
template <bool Owning>
class BasicDayList {
public:
    BasicDayList() = default;
    ~BasicDayList() { Clear(); }
    BasicDayList(const BasicDayList&) = delete;
    BasicDayList& operator=(const BasicDayList&) = delete;

    // Removes the first reference to e, destroying e when the list owns it.
    // Returns whether e was in the list. Never reads *e.
    bool Remove(const TNikkiDay* e) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (*it == e) {
                TNikkiDay* item = *it;
                items_.erase(it);
                if constexpr (Owning) {
                    delete item;
                }
                return true;
            }
        }
        return false;
    }
    void Clear() {
        if constexpr (Owning) {
            for (TNikkiDay* e : items_) {
                delete e;
            }
        }
        items_.clear();
    }
    void SortByDay();
    // Removes every entry for which pred holds, keeping the order of the rest
    // (destroying them when the list owns them). One pass over the list.
    template <typename Pred>
    void RemoveIf(Pred pred) {
        auto keep = items_.begin();
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (pred(static_cast<const TNikkiDay&>(**it))) {
                if constexpr (Owning) {
                    delete *it;
                }
            } else {
                *keep++ = *it;
            }
        }
        items_.erase(keep, items_.end());
    }

    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    TNikkiDay* operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool HasPhotos() const;
    void CollectImages(std::vector<std::string>& list) const;  // appends

protected:
    std::vector<TNikkiDay*> items_;
};

class TNikkiDayList final : public BasicDayList<true> {
public:
    void Add(std::unique_ptr<TNikkiDay> e) { items_.push_back(e.release()); }
    // Hands every entry over to the caller and leaves the list empty.
    std::vector<std::unique_ptr<TNikkiDay>> TakeAll();
};

class TNikkiDayRefList final : public BasicDayList<false> {
public:
    void AddRef(TNikkiDay* e) { items_.push_back(e); }
};

extern template class BasicDayList<true>;
extern template class BasicDayList<false>;

class TNikkiMonth final {
public:
    explicit TNikkiMonth(std::string month) : Month(std::move(month)) {}
    std::string Month;
    TNikkiDayList Days;

    void RemoveDay(const TNikkiDay* e) { Days.Remove(e); }
    bool HasPhotos() const { return Days.HasPhotos(); }
    void CollectImages(std::vector<std::string>& list) const { Days.CollectImages(list); }
};

class TNikkiMonthList final {
public:
    TNikkiMonth* FindMonth(const std::string& month) const;
    TNikkiMonth* Add(std::unique_ptr<TNikkiMonth> m);
    std::size_t Count() const { return items_.size(); }
    TNikkiMonth* operator[](std::size_t i) const { return items_[i].get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TNikkiMonth>> items_;
};

class TNikkiYear final {
public:
    explicit TNikkiYear(std::string year) : Year(std::move(year)) {}
    std::string Year;
    TNikkiMonthList Months;

    void RemoveDay(const TNikkiDay* e);
    bool HasPhotos() const;
    void CollectImages(std::vector<std::string>& list) const;  // clears first
    std::string WeekText() const;
};

class TNikkiYearList final {
public:
    TNikkiYear* FindYear(const std::string& year) const;
    TNikkiYear* Add(std::unique_ptr<TNikkiYear> y);
    // Removes and destroys the first reference to y; returns whether it was there.
    bool Remove(const TNikkiYear* y);
    void Clear() { items_.clear(); }
    void Swap(TNikkiYearList& other) noexcept { items_.swap(other.items_); }
    void SortYearDesc();

    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    TNikkiYear* operator[](std::size_t i) const { return items_[i].get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TNikkiYear>> items_;
};

// The week view's copy of one year: its months hold references to the tree's
// entries of the chosen week and own none of them.
struct TWeekMonth final {
    explicit TWeekMonth(std::string month) : Month(std::move(month)) {}
    std::string Month;
    TNikkiDayRefList Days;
};

class TWeekYear final {
public:
    explicit TWeekYear(std::string year) : Year(std::move(year)) {}
    std::string Year;
    std::vector<std::unique_ptr<TWeekMonth>> Months;

    // Forgets the entry; the tree still owns it.
    void RemoveDay(const TNikkiDay* e);
    // The entries of all months in order, by index; nullptr past the last.
    TNikkiDay* Entry(std::size_t i) const;
    bool HasPhotos() const;
    void CollectImages(std::vector<std::string>& list) const;  // clears first
    std::string WeekText() const;
};

// The year copies of one week, newest year first.
class TWeekYearList final {
public:
    TWeekYear* FindYear(const std::string& year) const;
    TWeekYear* Add(std::unique_ptr<TWeekYear> y);
    void Clear() { items_.clear(); }
    void SortYearDesc();
    std::size_t Count() const { return items_.size(); }
    TWeekYear* operator[](std::size_t i) const { return items_[i].get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TWeekYear>> items_;
};

// The root of the diary, with its file data/nikki.xml.
class TNikki final {
public:
    // The largest diary file read: thirty years are about 9 MB.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
    // Its name in the data folder.
    static constexpr const char* kFileName = "nikki.xml";

    TNikki(const ProgramFolder& folder, Notifier& notifier);
    TNikki(const TNikki&) = delete;
    TNikki& operator=(const TNikki&) = delete;

    TNikkiYearList Years;

    // With keepParsedFile the parsed file's memory is given back only at
    // ReleaseParsedFile (or the next load or save): for a long diary that
    // takes a while, which the start-up spends once the window is on screen.
    void LoadFromFile(bool keepParsedFile = false);
    void ReleaseParsedFile() { file_.ReleaseDocument(); }
    // Returns whether the file now holds the tree; a failure has been reported.
    bool SaveToFile();
    std::string FilePath() const;
    // Whether the file changed on disk since it was last read or written.
    bool ChangedOnDisk() const { return file_.ChangedOnDisk(); }
    // The file as it is on disk becomes this computer's own version (see
    // DataFile::TakeAsOwn).
    void TakeFileAsOwn() { file_.TakeAsOwn(); }
    const ProgramFolder& Folder() const { return folder_; }

    TNikkiDay* FindDay(const std::string& y, const std::string& m, const std::string& d) const;
    TNikkiDay* FindOtherDay(const std::string& y, const std::string& m, const std::string& d,
                            const TNikkiDay* skip) const;
    void CollectWeek(const std::string& month, const std::string& week, TWeekYearList& dest) const;
    void CollectAllDays(TNikkiDayRefList& dest) const;
    bool HasYear(const std::string& y) const;
    void AddYear(const std::string& y);
    // The year node must exist; the tree takes ownership of e.
    void AddDay(const std::string& y, const std::string& m, std::unique_ptr<TNikkiDay> e);
    void RemoveDay(const TNikkiDay* e);
    void RemoveYear(const TNikkiYear* y);

private:
    friend class NikkiMerging;
    ProgramFolder folder_;
    DataFile file_;
    // Entries that a merge at a save removed (the other computer deleted
    // them): kept alive until the next load, since a window may still show
    // them.
    TNikkiDayList retired_;
};

}  // namespace harvelle
