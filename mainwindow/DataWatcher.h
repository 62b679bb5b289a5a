#pragma once
// Notices when another program (a sync program) replaced one of the data
// files while Harvelle runs, and has them read again: within two seconds
// when no dialog is open and no handler waits in an inner loop, otherwise
// as soon as the last has closed or ended (either may hold an entry of the
// diary being replaced).

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>

namespace harvelle::ui {

class TDataWatcher final : public QObject {
public:
    // `changed` tells whether a store would read something new; `reload`
    // reads what changed and shows it.
    TDataWatcher(QObject* parent, const std::filesystem::path& dataFolder, std::function<bool()> changed,
                 std::function<void()> reload);

    // Looks now (the timers call this; tests may too).
    void Check();

private:
    QFileSystemWatcher watcher_;
    // A watch on a file is lost when the file is replaced, and some file
    // systems report nothing: a look each second is the backstop, and also
    // the retry while a dialog is open.
    QTimer poll_;
    // A sync program writes several files one after the other.
    QTimer settle_;
    std::function<bool()> changed_;
    std::function<void()> reload_;
    bool reloading_ = false;
};

}  // namespace harvelle::ui
