// The main window's side of a synced data folder: the data files are watched
// and read again when another program replaced them.
#include "entry/PhotoStore.h"
#include "favourites/OkiniStore.h"
#include "mainwindow/DataWatcher.h"
#include "mainwindow/MainWindow.h"
#include "platform/Dialogs.h"
#include "records/SagyouStore.h"
#include "store/Nikki.h"
#include "templates/TemplateStore.h"

namespace harvelle::ui {

void TForm20::StartWatching() {
    if (watcher_) {
        return;
    }
    watcher_ = new TDataWatcher(
        this, folder_.DataFolder(),
        [this] {
            return Nikki->ChangedOnDisk() || TemplateList->ChangedOnDisk() || OkiniList->ChangedOnDisk() ||
                   PhotoList->ChangedOnDisk() || Sagyou->ChangedOnDisk();
        },
        [this] { ReloadChangedFiles(); });
}

void TForm20::ReloadChangedFiles() {
    try {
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
        if (diary || photos) {
            ShowDayStrip();
        }
        if (OkiniList->ChangedOnDisk()) {
            OkiniList->LoadFromFile();
            RefreshOkiniPageReporting();
        }
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

}  // namespace harvelle::ui
