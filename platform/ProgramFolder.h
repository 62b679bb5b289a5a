#pragma once
// The folder of the program file, and where the data folder and the settings
// file live: beside the program (a portable install), or in the person's own
// folders when the program's folder is the system's (see FolderChoice.h).
// Stores are given one when they are made and never look it up; only the
// program's entry asks where the running program is.

#include <filesystem>
#include <memory>
#include <string>

namespace harvelle {

// What runs before a store replaces one of the folder's files (a run's
// backups hang here).
class SaveHook {
public:
    virtual ~SaveHook() = default;
    // Never throws: nothing done here may stop a save.
    virtual void BeforeSave() = 0;
};

struct ProgramFolder {
    std::filesystem::path dir;             // the program's own: its site pages and fonts are read here
    std::string programName = "harvelle";  // the program file's base name
    // Set for a real run once the folder is locked; none in most tests.
    std::shared_ptr<SaveHook> beforeSave = nullptr;
    // Where data/, backup/ and the lock file live when not beside the program.
    std::filesystem::path dataHome{};
    // The settings file when it does not sit beside the program.
    std::filesystem::path settingsFile{};

    // The folder that holds data/, backup/ and the lock file.
    std::filesystem::path DataRoot() const { return dataHome.empty() ? dir : dataHome; }
    std::filesystem::path DataFolder() const { return DataRoot() / "data"; }
    std::filesystem::path DataFile(const std::string& name) const { return DataFolder() / name; }
    // The settings file: beside the program, the program file's own name with ".ini".
    std::filesystem::path SettingsFile() const {
        return settingsFile.empty() ? dir / (programName + ".ini") : settingsFile;
    }
    // The automatic backups, beside the data folder.
    std::filesystem::path BackupFolder() const { return DataRoot() / "backup"; }
    // Held locked by the one program that works on this data folder.
    std::filesystem::path LockFile() const { return DataRoot() / "harvelle.lock"; }

    static ProgramFolder OfRunningProgram();
};

}  // namespace harvelle
