#pragma once
// Where a run keeps the diary. A program whose folder can be written (built
// into ~/Harvelle, or a copied folder: a portable install) keeps everything
// beside itself. A program installed by the system's package tools cannot
// write there, so each person's data folder, backup/ and lock file live in
// their own data folder and the settings file in their own settings folder;
// the site pages and the fonts are still read from the program's folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/ProgramFolder.h"

namespace harvelle {

// A file beside the program that the package lays: the folder belongs to the
// system even when the one who runs the program (the administrator) could
// write it.
inline constexpr const char* kSystemInstallMark = "system-install";

// The person's own places, from the XDG base directories and the home folder.
struct UserFolders {
    std::filesystem::path dataHome;        // $XDG_DATA_HOME/harvelle, by default ~/.local/share/harvelle
    std::filesystem::path settingsFile;    // $XDG_CONFIG_HOME/harvelle/harvelle.ini, by default ~/.config/...
    std::filesystem::path earlierInstall;  // the folder a source install goes to: HARVELLE_HOME, or ~/Harvelle

    static UserFolders FromEnvironment();
};

// Whether this user can write into the folder. A folder that grants writing to
// nobody counts as read-only also for the administrator, who could write it
// anyway.
bool FolderCanBeWritten(const std::filesystem::path& dir);

// Whether a program in that folder keeps its data beside itself: the folder
// can be written and is not marked as the system's.
bool KeepsDataBeside(const std::filesystem::path& programDir);

struct FolderChoice {
    ProgramFolder folder;  // where this run works
    // Set when the person has an earlier install's diary (its data folder is
    // there) and has not yet said whether to take it over: the per-user data
    // folder is then not made, so that the question is asked exactly once.
    std::optional<std::filesystem::path> earlierInstall;
};

// Decides the folder of the run. For a per-user run, makes the data home and
// the settings folder, and the data folder unless the question is open. A
// folder that cannot be made is said on standard error; the lock then tells
// the person.
FolderChoice ChooseFolder(const ProgramFolder& program, const UserFolders& user);

// "いいえ": a new diary in the per-user folder; the earlier one is left as it is.
void StartFresh(const FolderChoice& choice);

// How a folder or a file is moved: std::filesystem::rename, which fails
// across file systems.
using MoveFunction =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec)>;
void MoveByRename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

struct TakeOverResult {
    enum class Outcome {
        Moved,           // the earlier data folder is now the per-user one
        Copied,          // it could not be moved: copied, and the earlier one kept as it was
        EarlierRunning,  // a program works on the earlier folder now: nothing done
        Failed           // it could be neither moved nor copied: nothing done
    };
    Outcome outcome = Outcome::Failed;
    // What came along besides the data folder and could not be moved or
    // copied (the backups, the settings file): still in the earlier folder.
    std::vector<std::filesystem::path> leftBehind;
    std::error_code error;  // why, when Failed
};

// "はい": the earlier install's data folder, its backup/ and its settings
// file go to the per-user places, each moved, or where that fails (another
// file system) copied while the original stays as it was. A copy is made
// under a temporary name and renamed into place, so a copy cut off halfway is
// never taken for a diary. Holds the earlier folder's lock meanwhile. A place
// that already holds something keeps it, and the earlier item stays.
TakeOverResult TakeOverEarlierData(const FolderChoice& choice, const MoveFunction& move = MoveByRename);

}  // namespace harvelle
