#pragma once
// The folder of the program file, where the data folder and the settings file
// live. Stores are given one when they are made and never look it up; only the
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
    std::filesystem::path dir;
    std::string programName = "harvelle";  // the program file's base name
    // Set for a real run once the folder is locked; none in most tests.
    std::shared_ptr<SaveHook> beforeSave = nullptr;

    std::filesystem::path DataFolder() const { return dir / "data"; }
    std::filesystem::path DataFile(const std::string& name) const { return DataFolder() / name; }
    // The settings file: the program file's own name with ".ini", beside it.
    std::filesystem::path SettingsFile() const { return dir / (programName + ".ini"); }
    // The automatic backups, beside the data folder.
    std::filesystem::path BackupFolder() const { return dir / "backup"; }
    // Held locked by the one program that works on this data folder.
    std::filesystem::path LockFile() const { return dir / "harvelle.lock"; }

    static ProgramFolder OfRunningProgram();
};

}  // namespace harvelle
