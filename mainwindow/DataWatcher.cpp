#include "mainwindow/DataWatcher.h"

#include <QApplication>
#include <QWidget>

#include "platform/qt/InnerLoop.h"

namespace harvelle::ui {

TDataWatcher::TDataWatcher(QObject* parent, const std::filesystem::path& dataFolder, std::function<bool()> changed,
                           std::function<void()> reload)
    : QObject(parent), changed_(std::move(changed)), reload_(std::move(reload)) {
    // The folder, not the files: a replace renames a new file over the old
    // one, which a watch on the old file never sees.
    watcher_.addPath(QString::fromStdString(dataFolder.string()));
    settle_.setSingleShot(true);
    settle_.setInterval(300);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    connect(&settle_, &QTimer::timeout, this, &TDataWatcher::Check);
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, &TDataWatcher::Check);
    poll_.start();
}

void TDataWatcher::Check() {
    if (reloading_ || InnerLoop::Running() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        return;  // the next look comes within a second
    }
    if (!changed_()) {
        return;
    }
    // A message box shown by a reload (a merge) must not start another.
    reloading_ = true;
    reload_();
    reloading_ = false;
}

}  // namespace harvelle::ui
