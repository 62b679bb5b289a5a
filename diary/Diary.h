#pragma once
// The diary as one object: the program folder, the clock, the five stores
// (entries, work records, photo catalogue, phrases, favourites) and the
// settings, and the things a person does to them, each as one change that
// keeps the stores in step. Windows show what it holds, hand it what the
// person did, and hear from it what changed; none of them owns a store.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "garden/GardenStore.h"
#include "garden/Rotation.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "records/CropSummary.h"
#include "records/SagyouStore.h"
#include "store/Backups.h"
#include "store/EntryOps.h"

namespace harvelle {

class Notifier;
class TNikki;
struct TNikkiDay;
class TNikkiYear;
class TNikkiPhotoList;
class TNikkiSetting;
class TNikkiTemplateList;
class TOkiniList;
class TWeekYear;

// What changed, for whoever shows it.
struct DiaryChange {
    bool entries = false;     // entries or years
    bool records = false;     // work rows
    bool photos = false;      // the photo catalogue or the photo files
    bool favourites = false;  // the favourite sites
    bool templates = false;   // the phrase templates
    bool settings = false;
    bool garden = false;  // the garden's beds, plans and own families
    // Read again from disk (a reload, a restore): whatever pointed into the
    // stores points at what was replaced and must be made again at once.
    bool replaced = false;
    bool Any() const { return entries || records || photos || favourites || templates || settings || garden; }
};

// What the editor's OK hands over: the entry as typed, whether it goes onto
// another entry of its date (`other`, `append`), the work rows of the day,
// and the photos this edit imported.
struct EntryWrite {
    EntryDraft draft;
    TWeekYear* row = nullptr;        // the week copy the entry was picked from
    TNikkiDay* editing = nullptr;    // the entry being changed; none: a new one
    TNikkiDay* other = nullptr;      // another entry of the draft's date
    bool append = false;             // the text goes onto `other`
    std::optional<Date> openedDate;  // the date whose rows the editor showed (changing)
    std::vector<TSagyou> rows;       // the day's rows as the editor holds them
    std::vector<std::string> imported;
};

class Diary {
public:
    // The stores are made empty; nothing is read until a Load call.
    Diary(ProgramFolder folder, Notifier& notifier, const clock::Clock& clock = clock::SystemClock());
    ~Diary();
    Diary(const Diary&) = delete;
    Diary& operator=(const Diary&) = delete;

    const ProgramFolder& Folder() const { return folder_; }
    const clock::Clock& Clock() const { return *clock_; }

    // ---- what the windows read (and the single-store changes they make)
    TNikki& Entries() { return *entries_; }
    const TNikki& Entries() const { return *entries_; }
    TSagyouList& Records() { return *records_; }
    const TSagyouList& Records() const { return *records_; }
    TNikkiPhotoList& Photos() { return *photos_; }
    const TNikkiPhotoList& Photos() const { return *photos_; }
    TNikkiTemplateList& Templates() { return *templates_; }
    TNikkiSetting& Settings() { return *settings_; }
    TOkiniList& Favourites() { return *favourites_; }
    const TOkiniList& Favourites() const { return *favourites_; }
    TGarden& Garden() { return *garden_; }
    const TGarden& Garden() const { return *garden_; }

    // ---- the start, in the order the main window shows things
    void LoadSettingsAndTemplates();
    // `keepParsedFile`: the parsed file's memory stays until ReleaseParsedEntries.
    void LoadEntries(bool keepParsedFile = false);
    void ReleaseParsedEntries();
    void LoadFavourites();
    // The photo catalogue (this computer's photos that lost their number to
    // another computer's get their own, with their entries), the work
    // records and the garden's map. Answers whether entries changed.
    bool LoadPhotosAndRecords();

    // ---- when the diary file is written
    // With a runner, an entry written or deleted reaches nikki.xml and the
    // work records once the runner calls back (the window hands it its
    // next free moment, after the change has been painted): the diary is
    // some 10 MB after 30 years, and writing it is the most of an OK's time.
    // Without one (the default), every change is saved before it returns.
    // Every load, reload, restore and the end of the Diary save first what
    // waits.
    using SaveRunner = std::function<void(std::function<void()>)>;
    void SaveWhenFree(SaveRunner runner) { saveRunner_ = std::move(runner); }
    // Saves what waits; answers false when a save failed (it was reported).
    bool SaveWaiting();
    bool Waiting() const { return waiting_.entries || waiting_.records; }

    // ---- what a person does
    // The editor's OK: the entry written (the diary saved), the day's work
    // rows replaced and saved, and the imported photos that no entry refers
    // to afterwards removed again.
    EntryResult WriteEntry(EntryWrite write);
    // The rows a delete of `entry` takes with it: the day's rows, unless
    // another entry of that date keeps them.
    std::size_t RowsGoingWith(const TNikkiDay& entry) const;
    // An entry and the rows that go with it; answers whether the diary was saved.
    bool DeleteEntry(TWeekYear* row, const TNikkiDay* entry);
    // A cancelled edit: its imported photos that no entry refers to go,
    // record and files. Answers how many went.
    std::size_t DiscardImports(const std::vector<std::string>& numbers);
    // The garden's map changed (a bed drawn, moved, renamed or retired, a
    // plan, a crop's family): saved and told. Answers whether it was saved.
    bool SaveGarden();
    // Rows of the map given a bed (dragged onto it): each row equal to one of
    // `rows` takes `bed`. Saved and told; answers how many rows changed.
    std::size_t PutRowsInBed(const std::vector<TSagyou>& rows, const std::string& bed);
    // A year added to the diary (saved).
    void AddYear(const std::string& year);
    // A year and its entries removed from the diary (saved).
    void RemoveYear(const TNikkiYear* year);
    // After a restore from a backup: every store is this computer's own
    // change now and reads its file again; a store the archive did not hold
    // is emptied.
    void TakeRestored(const RestoreResult& restored);
    // Whether another program changed a data file (or left a conflict copy)
    // or a photo arrived.
    bool ChangedOnDisk() const;
    // Reads again what changed on disk; says what that was.
    DiaryChange ReloadChanged();

    // ---- the questions of the crop window and print
    // The diary's years, newest first.
    std::vector<int> Years() const;
    // What the crop window shows of the work records, made again only after
    // the rows changed.
    std::shared_ptr<const CropSummary> Crops() const;
    // The family of each recorded crop that one is known for (crop → family).
    std::map<std::string, std::string> CropFamilies() const;
    // The work lines printed under an entry: its day's rows, under the day's
    // first entry only (two entries of one day share them).
    std::vector<std::string> WorkLinesOf(const TNikkiDay& entry) const;
    // The editor's question before OK: the rows it writes that put a family
    // back into a bed before its rest years have passed.
    std::vector<RotationWarning> RotationWarnings(const std::vector<TSagyou>& rows) const;
    // What grew in each bed, every year, made again only after the rows or
    // the garden changed.
    std::shared_ptr<const BedYears> GrownInBeds() const;

    // ---- who hears of changes
    using Listener = std::function<void(const DiaryChange&)>;
    // Answers a key for StopListening.
    int Listen(Listener listener);
    void StopListening(int key);
    // Tells every listener; the windows that change a store themselves
    // (favourites, phrases, years) call it after their change.
    void Tell(const DiaryChange& change);

private:
    void WatchPhotoFolders();
    // Saves the entries (and the records when `records`) now, or marks them
    // for the runner.
    bool SaveEntries(bool records, const TNikkiDay* noted = nullptr);

    struct WaitingSaves {
        bool entries = false;
        bool records = false;
        bool posted = false;
        std::vector<TNikkiDay> noted;  // entries whose photos are noted once saved
    };
    SaveRunner saveRunner_;
    WaitingSaves waiting_;

    ProgramFolder folder_;
    const clock::Clock* clock_;
    // Made in this order and destroyed in the reverse.
    std::unique_ptr<TOkiniList> favourites_;
    std::unique_ptr<TNikki> entries_;
    std::unique_ptr<TNikkiSetting> settings_;
    std::unique_ptr<TNikkiTemplateList> templates_;
    std::unique_ptr<TNikkiPhotoList> photos_;
    std::unique_ptr<TSagyouList> records_;
    std::unique_ptr<TGarden> garden_;
    // The photo folders where a late photo or a conflict copy is awaited,
    // and how they looked at the last load.
    std::vector<std::filesystem::path> photoFolders_;
    std::string photoMark_;
    std::map<int, Listener> listeners_;
    mutable std::shared_ptr<const CropSummary> crops_;
    mutable std::uint64_t cropsChanges_ = 0;
    mutable std::shared_ptr<const BedYears> grown_;
    mutable std::pair<std::uint64_t, std::uint64_t> grownChanges_{0, 0};
    int nextKey_ = 0;
};

}  // namespace harvelle
