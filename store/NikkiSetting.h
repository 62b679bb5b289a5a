#pragma once
// The three user settings, in the INI file beside the program.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileSafety.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"

namespace harvelle {

class TNikkiSetting final {
public:
    explicit TNikkiSetting(std::filesystem::path iniFile) : file_(std::move(iniFile)) {}
    // The program's own settings file; the notifier tells the person about a
    // file that another program changed, and the folder's save hook (the
    // run's backups) runs before every save.
    TNikkiSetting(const ProgramFolder& folder, Notifier& notifier)
        : file_(folder.SettingsFile()), notifier_(&notifier), beforeSave_(folder.beforeSave) {}

    std::string GridRowHeight;   // pixels as typed; kept exactly as read
    std::string GridFont;        // "大", "中" or "小"; anything else counts as "小"
    bool FirstStarting = false;  // true until the diary tab was shown with the help window
    // Kept apart from the three settings, each written alone by its own save
    // so that the file changes only by that line.
    std::string PhotoFolder;   // the photo dialog's last folder; empty for none
    std::string NewYearAsked;  // the year the new-year question was last asked for

    // Missing file or keys give the defaults. Values are not validated.
    void LoadFromFile();
    // Writes all three keys, keeping every other line of the file. Throws
    // files::FileError when the file cannot be read again (something that is
    // not a regular file is refused without waiting on it, and never
    // replaced) or written: the caller's error report shows it. A file that
    // another program changed since it was last read or written is first
    // copied aside, and the person is told.
    void SaveToFile();
    // Write only PhotoFolder's or NewYearAsked's line (added when missing);
    // the three settings and every other line stay as they are. The same
    // frame as SaveToFile. A folder that the file cannot hold (characters
    // without a CP932 form, a line break, blanks at either end that a read
    // would drop) is not written: answers whether it was.
    bool SavePhotoFolder();
    void SaveNewYearAsked();
    int GridFontSize() const;

    const std::filesystem::path& File() const { return file_; }

private:
    template <class Change>
    void Save(const Change& change);
    std::filesystem::path file_;
    Notifier* notifier_ = nullptr;
    std::shared_ptr<SaveHook> beforeSave_;
    // The version of the file last read or written; nullopt until then.
    std::optional<files::FileIdentity> known_;
};

}  // namespace harvelle
