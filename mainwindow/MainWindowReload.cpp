// The main window's side of a synced data folder: the data files are watched
// and read again when another program replaced them.
#include "mainwindow/DataWatcher.h"
#include "mainwindow/MainWindow.h"
#include "platform/qt/Dialogs.h"
#include "store/DataFile.h"

namespace harvelle::ui {

void TMainWindow::StartWatching() {
    if (watcher_) {
        return;
    }
    // The other computer may still be fetching a conflict copy that the
    // sync program just made here: it is taken in a few seconds later.
    DataFile::SetConflictCopySettleTime(std::chrono::seconds(3));
    watcher_ = new TDataWatcher(
        this, folder_.DataFolder(), [this] { return diary_->ChangedOnDisk(); }, [this] { ReloadChangedFiles(); });
}

void TMainWindow::ReloadChangedFiles() {
    // The diary tells this window what to show again (Follow).
    try {
        diary_->ReloadChanged();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

}  // namespace harvelle::ui
