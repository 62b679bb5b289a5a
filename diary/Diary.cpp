/*
 * Carries a person's actions through the stores of entries, work records, photos, favourites,
 * phrases, settings and garden. An action changes the stores in memory, saves them or queues the
 * save, and tells the listeners which parts changed. Writes and deletes of entries may wait in
 * waiting_ until the runner calls back, so the loads of entries and records call SaveWaiting
 * first; otherwise they would replace what has not reached the disk. LoadPhotosAndRecords belongs
 * after LoadEntries, because it matches photo numbers against the loaded entries. The crop and bed
 * summaries are cached and compared with the stores' change counts.
 */
#include "diary/Diary.h"

#include <algorithm>
#include <utility>

#include "diary/DiaryRules.h"
#include "favourites/OkiniStore.h"
#include "garden/CropFamilies.h"
#include "photos/PhotoRepair.h"
#include "photos/PhotoStore.h"
#include "records/SagyouRules.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "store/OwnPhotos.h"
#include "store/TilloraUtils.h"
#include "templates/TemplateStore.h"

namespace harvelle {
namespace {

// Tells the listeners what changed when it goes, also when a step failed
// half-way: a window must never keep showing entries that were replaced.
class TellOnLeaving {
public:
    // Keeps a reference, so flags set after this line still count when the scope ends. The change
    // must be declared before this object, so that it is destroyed after it.
    TellOnLeaving(Diary& diary, DiaryChange& change) : diary_(diary), change_(change) {}
    ~TellOnLeaving() {
        // Any() leaves out `replaced`, so a change that carries only that flag is not told.
        if (change_.Any()) {
            diary_.Tell(change_);
        }
    }
    TellOnLeaving(const TellOnLeaving&) = delete;
    TellOnLeaving& operator=(const TellOnLeaving&) = delete;

private:
    Diary& diary_;
    DiaryChange& change_;
};

}  // namespace

Diary::Diary(ProgramFolder folder, Notifier& notifier, const clock::Clock& clock)
    : folder_(std::move(folder)),
      clock_(&clock),
      favourites_(std::make_unique<TOkiniList>(folder_, notifier)),
      entries_(std::make_unique<TNikki>(folder_, notifier)),
      settings_(std::make_unique<TNikkiSetting>(folder_, notifier)),
      templates_(std::make_unique<TNikkiTemplateList>(folder_, notifier)),
      photos_(std::make_unique<TNikkiPhotoList>(folder_, notifier)),
      records_(std::make_unique<TSagyouList>(folder_, notifier)),
      garden_(std::make_unique<TGarden>(folder_, notifier)) {}

// The stores go in the reverse order of their making.
Diary::~Diary() {
    // An exception must not leave a destructor: it would end the program.
    try {
        SaveWaiting();
    } catch (const std::exception& e) {
        // The stores have reported their own failures; this is anything else.
        LogFileProblem("cannot save at the end", folder_.DataFile(TNikki::kFileName), e.what());
    }
}

// ---- when the diary file is written ---------------------------------------------

bool Diary::SaveEntries(bool records, const TNikkiDay* noted) {
    waiting_.entries = true;
    waiting_.records = waiting_.records || records;
    if (noted) {
        // Copied, because the entry may be changed or destroyed before the runner calls back.
        waiting_.noted.push_back(*noted);
    }
    if (!saveRunner_) {
        return SaveWaiting();
    }
    // One callback covers several changes: three entries written before the runner is free post
    // once and are saved together.
    if (!waiting_.posted) {
        waiting_.posted = true;
        saveRunner_([this] { SaveWaiting(); });
    }
    // With a runner, false means only that the save is still to come, not that it failed.
    return false;
}

bool Diary::SaveWaiting() {
    // Taken first: a save's message may run the event loop, and a runner
    // called back then finds nothing left to do.
    WaitingSaves now = std::move(waiting_);
    // Moving leaves the three flags as they were, so they are cleared here. With `posted` cleared
    // too, the next change asks the runner for a new callback.
    waiting_ = {};
    bool ok = true;
    if (now.entries) {
        ok = entries_->SaveToFile();
        if (ok) {
            // Photos are noted only for entries that are now in the file; after a failed save
            // nothing is noted.
            for (const TNikkiDay& e : now.noted) {
                NotePhotoEntry(folder_, e);
            }
        }
    }
    if (now.records) {
        // The save stands left of the &&, so the records are written even when the entries failed.
        // The answer is true only if each save that was due succeeded, and also when nothing was
        // waiting.
        ok = records_->SaveToFile() && ok;
    }
    return ok;
}

// ---- the start ---------------------------------------------------------------

void Diary::LoadSettingsAndTemplates() {
    SaveWaiting();
    settings_->LoadFromFile();
    templates_->LoadFromFile();
}

void Diary::LoadEntries(bool keepParsedFile) {
    SaveWaiting();
    entries_->LoadFromFile(keepParsedFile);
}

void Diary::ReleaseParsedEntries() { entries_->ReleaseParsedFile(); }

void Diary::LoadFavourites() { favourites_->LoadFromFile(); }

bool Diary::LoadPhotosAndRecords() {
    SaveWaiting();
    photos_->LoadFromFile();
    // Needs both the catalogue just read and the entries from LoadEntries. The folders are marked
    // after it, so that the mark describes the state the repair left.
    const PhotoRepairResult repaired = RepairPhotoNumbers(*photos_, *entries_);
    WatchPhotoFolders();
    records_->LoadFromFile();
    garden_->LoadFromFile();
    return repaired.entriesChanged > 0;
}

void Diary::WatchPhotoFolders() {
    // The mark is the yardstick for ChangedOnDisk and must be taken again whenever the program
    // itself changes the photo files or reads the catalogue; otherwise its own work would pass for
    // a change from outside.
    photoFolders_ = PhotoFoldersToWatch(*photos_);
    photoMark_ = FoldersMark(photoFolders_);
}

// ---- what a person does --------------------------------------------------------

EntryResult Diary::WriteEntry(EntryWrite write) {
    // A reference into `write`: moving write.rows further down leaves the draft intact.
    const EntryDraft& draft = write.draft;
    DiaryChange change;
    const TellOnLeaving tell(*this, change);
    change.entries = true;
    EntryResult result =
        ApplyEntry(*entries_, write.row, write.editing, write.other, write.append, draft, *clock_, false);
    const std::optional<Date> date = DateOfTexts(draft.Year, draft.Month, draft.Day);
    // Texts that make no date leave the work rows untouched. Both dates are passed because an edit
    // may move the entry, say from the 3rd to the 5th: openedDate is then the 3rd and *date the
    // 5th.
    change.records = date && ApplySagyou(*records_, result.Mode, write.openedDate, *date, std::move(write.rows));
    result.Saved = SaveEntries(change.records, result.Entry);
    // Comes after ApplyEntry, so that photos the entry now refers to count as used. The check
    // reads the entries in memory and therefore also works while the save is still waiting.
    if (DiscardImports(write.imported) > 0) {
        change.photos = true;
    }
    return result;
}

std::size_t Diary::RowsGoingWith(const TNikkiDay& entry) const {
    // Passing &entry leaves the entry itself out of the search. With two entries on one date the
    // answer is 0 for either; with a single entry it is the number of that date's rows.
    if (entries_->FindOtherDay(entry.Year, entry.Month, entry.Day, &entry)) {
        return 0;
    }
    const std::optional<Date> date = EntryDate(entry);
    return date ? records_->OfDate(*date).size() : 0;
}

bool Diary::DeleteEntry(TWeekYear* row, const TNikkiDay* entry) {
    // Read before the delete, after which `entry` may no longer be used.
    const std::optional<Date> date = EntryDate(*entry);
    DiaryChange change;
    const TellOnLeaving tell(*this, change);
    change.entries = true;
    // Qualified, because the member of the same name hides the free function here.
    harvelle::DeleteEntry(*entries_, row, entry, false);
    change.records = date && RemoveSagyouOfDeleted(*records_, *entries_, *date);
    return SaveEntries(change.records);
}

std::size_t Diary::DiscardImports(const std::vector<std::string>& numbers) {
    if (numbers.empty()) {
        return 0;
    }
    const std::size_t gone = DiscardUnusedImports(*photos_, *entries_, numbers);
    // The files just removed changed the folders, so the mark is renewed.
    if (gone > 0) {
        WatchPhotoFolders();
    }
    return gone;
}

bool Diary::SaveGarden() {
    const bool saved = garden_->SaveToFile();
    // Told also when the save failed, since the garden in memory has changed either way.
    Tell({.garden = true});
    return saved;
}

std::size_t Diary::PutRowsInBed(const std::vector<TSagyou>& rows, const std::string& bed) {
    // Entry changes that wait go to disk first; the moved rows are then saved at once, without the
    // runner.
    SaveWaiting();
    std::size_t moved = 0;
    for (const TSagyou& row : rows) {
        if (records_->PutInBed(row, bed)) {
            ++moved;
        }
    }
    // When no row matched, nothing is written and no listener is told. The count speaks of rows
    // changed in memory, whatever the save answers.
    if (moved > 0) {
        records_->SaveToFile();
        Tell({.records = true});
    }
    return moved;
}

void Diary::AddYear(const std::string& year) {
    SaveWaiting();
    DiaryChange change{.entries = true};
    // The listeners hear of the year when this scope ends, after the save, even if a step throws.
    const TellOnLeaving tell(*this, change);
    entries_->AddYear(year);
    entries_->SaveToFile();
}

void Diary::RemoveYear(const TNikkiYear* year) {
    SaveWaiting();
    entries_->RemoveYear(year);
    // At once: a failed save below may show a message, and nothing may paint
    // the removed entries meanwhile.
    Tell({.entries = true, .replaced = true});
    entries_->SaveToFile();
}

void Diary::TakeRestored(const RestoreResult& restored) {
    SaveWaiting();
    // The restored records are this computer's own change now, above
    // everything it has seen: without this, each load would bring the
    // replaced records back from this computer's state, and the other
    // computer would undo the restore.
    templates_->TakeFileAsOwn();
    entries_->TakeFileAsOwn();
    favourites_->TakeFileAsOwn();
    photos_->TakeFileAsOwn();
    records_->TakeFileAsOwn();
    garden_->TakeFileAsOwn();
    // Every part except the entries, which are told separately below as soon as they are read.
    DiaryChange rest{.records = true,
                     .photos = true,
                     .favourites = true,
                     .templates = true,
                     .settings = true,
                     .garden = true,
                     .replaced = true};
    const TellOnLeaving tell(*this, rest);
    settings_->LoadFromFile();
    templates_->LoadFromFile();
    entries_->LoadFromFile();
    // The entries at once, before a later store's message can paint them.
    Tell({.entries = true, .replaced = true});
    favourites_->LoadFromFile();
    photos_->LoadFromFile();
    WatchPhotoFolders();
    records_->LoadFromFile();
    garden_->LoadFromFile();
    // Must come after the loads, because it looks at what each store holds once its file has been
    // read.
    EmptyStoresTheArchiveDidNotHold(restored, *records_, *favourites_, *garden_);
}

bool Diary::ChangedOnDisk() const {
    return entries_->ChangedOnDisk() || templates_->ChangedOnDisk() || favourites_->ChangedOnDisk() ||
           photos_->ChangedOnDisk() || records_->ChangedOnDisk() || garden_->ChangedOnDisk() ||
           FoldersMark(photoFolders_) != photoMark_;
}

DiaryChange Diary::ReloadChanged() {
    SaveWaiting();
    DiaryChange rest;  // what the listeners have not heard yet
    // Has no effect alone: if nothing changed on disk, Any() stays false and the guard tells
    // nobody.
    rest.replaced = true;
    const TellOnLeaving tell(*this, rest);
    // Photo files that arrived (a late photo, a conflict copy of one).
    const bool photoFiles = FoldersMark(photoFolders_) != photoMark_;
    if (templates_->ChangedOnDisk()) {
        rest.templates = true;
        templates_->LoadFromFile();
    }
    if (photos_->ChangedOnDisk()) {
        rest.photos = true;
        photos_->LoadFromFile();
    }
    if (records_->ChangedOnDisk()) {
        rest.records = true;
        records_->LoadFromFile();
    }
    bool entries = false;
    if (entries_->ChangedOnDisk()) {
        entries = true;
        entries_->LoadFromFile();
        // The entries at once, before a later store's message can paint them.
        Tell({.entries = true, .replaced = true});
    }
    // Any of the three can upset the match between numbers and entries, so the repair runs for
    // each. photoFiles was read at the top because WatchPhotoFolders renews the mark it was
    // compared with.
    if (entries || rest.photos || photoFiles) {
        rest.photos = true;
        if (RepairPhotoNumbers(*photos_, *entries_).entriesChanged > 0) {
            // The entries may already have been told above; changes made by the repair need a
            // second telling, which the guard gives.
            rest.entries = true;
        }
        WatchPhotoFolders();
    }
    if (favourites_->ChangedOnDisk()) {
        rest.favourites = true;
        favourites_->LoadFromFile();
    }
    if (garden_->ChangedOnDisk()) {
        rest.garden = true;
        garden_->LoadFromFile();
    }
    DiaryChange all = rest;  // what the caller hears
    all.entries = all.entries || entries;
    // Cleared again when nothing changed, so a caller sees `replaced` only together with a part
    // that was read again.
    all.replaced = all.Any();
    return all;
}

// ---- questions -------------------------------------------------------------------

std::vector<int> Diary::Years() const {
    std::vector<int> years;
    for (const auto& y : entries_->Years) {
        // A year that is not a number becomes 0 and so sorts behind the real years.
        years.push_back(ToIntDef(y->Year, 0));
    }
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

std::shared_ptr<const CropSummary> Diary::Crops() const {
    // The null check is needed for the first call, when both counts may be 0. A caller that still
    // holds an older summary keeps it alive through its shared pointer.
    if (!crops_ || cropsChanges_ != records_->Changes()) {
        crops_ = std::make_shared<const CropSummary>(records_->Rows());
        cropsChanges_ = records_->Changes();
    }
    return crops_;
}

std::map<std::string, std::string> Diary::CropFamilies() const {
    std::map<std::string, std::string> families;
    for (const std::string& crop : Crops()->Crops()) {
        if (const auto family = FamilyOf(crop, garden_->OwnFamilies())) {
            families.emplace(crop, family->family);
        }
    }
    return families;
}

std::vector<std::string> Diary::WorkLinesOf(const TNikkiDay& entry) const {
    std::vector<std::string> lines;
    const TNikkiYear* y = entries_->Years.FindYear(entry.Year);
    const TNikkiMonth* m = y ? y->Months.FindMonth(entry.Month) : nullptr;
    if (m) {
        for (const TNikkiDay* first : m->Days) {
            if (first->Day == entry.Day) {
                // Compared by address, not content: of two entries on the 5th, the one listed
                // first gets the lines and the other an empty list.
                if (first != &entry) {
                    return lines;
                }
                break;
            }
        }
    }
    if (const std::optional<Date> date = EntryDate(entry)) {
        for (const TSagyou& row : records_->OfDate(*date)) {
            lines.push_back(RowText(row));
        }
    }
    return lines;
}

std::vector<RotationWarning> Diary::RotationWarnings(const std::vector<TSagyou>& rows) const {
    return RotationWarningsFor(*garden_, *GrownInBeds(), rows);
}

std::shared_ptr<const BedYears> Diary::GrownInBeds() const {
    // Either count moving makes the result stale: with {4, 2} stored, both {5, 2} and {4, 3} lead
    // to a new calculation.
    const std::pair<std::uint64_t, std::uint64_t> now{records_->Changes(), garden_->Changes()};
    if (!grown_ || grownChanges_ != now) {
        grown_ = std::make_shared<const BedYears>(harvelle::GrownInBeds(records_->Rows(), garden_->OwnFamilies()));
        grownChanges_ = now;
    }
    return grown_;
}

// ---- listeners -----------------------------------------------------------------

int Diary::Listen(Listener listener) {
    // Keys count upwards and are not reused, so an old key cannot remove a later listener. The map
    // is ordered by key, so listeners are told in the order they joined.
    const int key = nextKey_++;
    listeners_.emplace(key, std::move(listener));
    return key;
}

void Diary::StopListening(int key) { listeners_.erase(key); }

void Diary::Tell(const DiaryChange& change) {
    // A listener may stop listening (a window closing) while it is told.
    const auto listeners = listeners_;
    // Runs over the copy, so erasing from listeners_ neither breaks the loop nor destroys a
    // function while it runs. One that joins during the telling hears only the next change.
    for (const auto& [key, listener] : listeners) {
        if (listeners_.count(key) != 0) {
            listener(change);
        }
    }
}

}  // namespace harvelle
