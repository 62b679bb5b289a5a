// The main window's side of a synced data folder: the data files are watched
// and read again when another program replaced them.
#include "favourites/OkiniStore.h"
#include "mainwindow/DataWatcher.h"
#include "mainwindow/MainWindow.h"
#include "photos/PhotoRepair.h"
#include "photos/PhotoStore.h"
#include "platform/qt/Dialogs.h"
#include "records/SagyouStore.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "templates/TemplateStore.h"

namespace harvelle::ui {

void TForm20::StartWatching() {
    if (watcher_) {
        return;
    }
    // The other computer may still be fetching a conflict copy that the
    // sync program just made here: it is taken in a few seconds later.
    DataFile::SetConflictCopySettleTime(std::chrono::seconds(3));
    watcher_ = new TDataWatcher(
        this, folder_.DataFolder(),
        [this] {
            return Nikki->ChangedOnDisk() || TemplateList->ChangedOnDisk() || OkiniList->ChangedOnDisk() ||
                   PhotoList->ChangedOnDisk() || Sagyou->ChangedOnDisk() || FoldersMark(photoFolders_) != photoMark_;
        },
        [this] { ReloadChangedFiles(); });
}

void TForm20::RepairPhotos() {
    const PhotoRepairResult r = RepairPhotoNumbers(*PhotoList, *Nikki);
    photoFolders_ = PhotoFoldersToWatch(*PhotoList);
    photoMark_ = FoldersMark(photoFolders_);
    if (r.entriesChanged > 0) {
        RebuildWeekView();
    }
}

void TForm20::ReloadChangedFiles() {
    try {
        // Photo files that arrived (a late photo, a conflict copy of one).
        const bool photoFiles = FoldersMark(photoFolders_) != photoMark_;
        if (TemplateList->ChangedOnDisk()) {
            TemplateList->LoadFromFile();
        }
        const bool photos = PhotoList->ChangedOnDisk();
        if (photos) {
            PhotoList->LoadFromFile();
        }
        const bool records = Sagyou->ChangedOnDisk();
        if (records) {
            Sagyou->LoadFromFile();
        }
        const bool diary = Nikki->ChangedOnDisk();
        if (diary) {
            // The week's rows refer to the entries being replaced: they are
            // made again at once, before anything is drawn.
            Nikki->LoadFromFile();
            SetNoDiary(Nikki->Years.Empty());
            RebuildWeekView();
        }
        if (diary || photos || photoFiles) {
            RepairPhotos();
            ShowDayStrip();
        }
        if (OkiniList->ChangedOnDisk()) {
            OkiniList->LoadFromFile();
            RefreshOkiniPageReporting();
        }
        FollowInCropWindow();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

}  // namespace harvelle::ui
