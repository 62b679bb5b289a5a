#pragma once
// The folder of the program file, where the data folder and the settings file
// live. Stores are given one when they are made and never look it up; only the
// program's entry asks where the running program is.

#include <filesystem>
#include <string>

namespace harvelle {

struct ProgramFolder {
    std::filesystem::path dir;
    std::string programName = "harvelle";  // the program file's base name

    std::filesystem::path DataFolder() const { return dir / "data"; }
    std::filesystem::path DataFile(const std::string& name) const { return DataFolder() / name; }
    // The settings file: the program file's own name with ".ini", beside it.
    std::filesystem::path SettingsFile() const { return dir / (programName + ".ini"); }

    static ProgramFolder OfRunningProgram();
};

}  // namespace harvelle
