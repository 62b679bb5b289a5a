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

    // Missing file or keys give the defaults. Values are not validated.
    void LoadFromFile();
    // Writes all three keys, keeping every other line of the file. Throws
    // files::FileError with the store's save-failure message when the file
    // cannot be read again or written: the caller's error report shows it. A
    // file that another program changed since it was last read or written is
    // first copied aside, and the person is told.
    void SaveToFile();
    int GridFontSize() const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    Notifier* notifier_ = nullptr;
    std::shared_ptr<SaveHook> beforeSave_;
    // The version of the file last read or written; nullopt until then.
    std::optional<files::FileIdentity> known_;
};

}  // namespace harvelle
