#include "platform/FolderChoice.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/InstanceLock.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;

// An environment variable that names a folder; a relative one counts as unset,
// as the XDG base directories want.
std::optional<fs::path> FolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || fs::path(value).is_relative()) {
        return std::nullopt;
    }
    return fs::path(value);
}

fs::path HomeFolder() {
    if (auto home = FolderFromEnvironment("HOME")) {
        return *home;
    }
    // Linux: the account's home from the user database. A Windows branch
    // would ask SHGetKnownFolderPath.
    if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr) {
        return account->pw_dir;
    }
    return fs::current_path();
}

void MakeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "harvelle: cannot make the folder " << dir.string() << ": " << ec.message() << "\n";
    }
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// A copy under a name of its own, renamed into place once it is complete.
void CopyIntoPlace(const fs::path& from, const fs::path& to, std::error_code& ec) {
    const fs::path partial = to.parent_path() / ("." + to.filename().string() + ".copying");
    std::error_code ignored;
    fs::remove_all(partial, ignored);  // what an earlier copy that was cut off left
    fs::copy(from, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) {
        // On the disk before it is taken for the diary.
        ::sync();
        fs::rename(partial, to, ec);
    }
    if (ec) {
        fs::remove_all(partial, ignored);
    }
}

enum class Transfer { Moved, Copied, Failed };

Transfer MoveOrCopy(const fs::path& from, const fs::path& to, const MoveFunction& move, std::error_code& ec) {
    move(from, to, ec);
    if (!ec) {
        return Transfer::Moved;
    }
    // Another file system, or an earlier folder that cannot be written: the
    // earlier one stays exactly as it was.
    std::cerr << "harvelle: cannot move " << from.string() << " to " << to.string() << " (" << ec.message()
              << "); copying it\n";
    CopyIntoPlace(from, to, ec);
    if (ec) {
        std::cerr << "harvelle: cannot copy " << from.string() << " to " << to.string() << ": " << ec.message() << "\n";
        return Transfer::Failed;
    }
    return Transfer::Copied;
}

}  // namespace

UserFolders UserFolders::FromEnvironment() {
    const fs::path home = HomeFolder();
    UserFolders user;
    user.dataHome = FolderFromEnvironment("XDG_DATA_HOME").value_or(home / ".local" / "share") / "harvelle";
    user.settingsFile =
        FolderFromEnvironment("XDG_CONFIG_HOME").value_or(home / ".config") / "harvelle" / "harvelle.ini";
    user.earlierInstall = FolderFromEnvironment("HARVELLE_HOME").value_or(home / "Harvelle");
    return user;
}

bool FolderCanBeWritten(const fs::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return false;
    }
    return ::access(dir.c_str(), W_OK) == 0;
}

bool KeepsDataBeside(const fs::path& programDir) {
    return FolderCanBeWritten(programDir) && !Exists(programDir / kSystemInstallMark);
}

FolderChoice ChooseFolder(const ProgramFolder& program, const UserFolders& user) {
    FolderChoice choice{program, std::nullopt};
    if (KeepsDataBeside(program.dir)) {
        return choice;
    }
    choice.folder.dataHome = user.dataHome;
    choice.folder.settingsFile = user.settingsFile;
    MakeFolder(user.dataHome);
    MakeFolder(user.settingsFile.parent_path());
    std::error_code ec;
    if (!Exists(choice.folder.DataFolder()) && fs::is_directory(user.earlierInstall / "data", ec)) {
        choice.earlierInstall = user.earlierInstall;
    } else {
        MakeFolder(choice.folder.DataFolder());
    }
    return choice;
}

void StartFresh(const FolderChoice& choice) { MakeFolder(choice.folder.DataFolder()); }

void MoveByRename(const fs::path& from, const fs::path& to, std::error_code& ec) { fs::rename(from, to, ec); }

TakeOverResult TakeOverEarlierData(const FolderChoice& choice, const MoveFunction& move) {
    TakeOverResult result;
    if (!choice.earlierInstall) {
        result.error = std::make_error_code(std::errc::no_such_file_or_directory);
        return result;
    }
    const fs::path earlier = *choice.earlierInstall;
    // A program that works on the earlier folder would go on writing a diary
    // that is no longer the one in use. Where no lock file can be made there,
    // no program of ours can be writing either.
    const InstanceLock::Attempt lock = InstanceLock::TryFile(earlier / "harvelle.lock");
    if (lock.heldElsewhere) {
        result.outcome = TakeOverResult::Outcome::EarlierRunning;
        return result;
    }

    const fs::path data = choice.folder.DataFolder();
    if (Exists(data)) {
        result.error = std::make_error_code(std::errc::file_exists);
        return result;
    }
    switch (MoveOrCopy(earlier / "data", data, move, result.error)) {
        case Transfer::Moved:
            result.outcome = TakeOverResult::Outcome::Moved;
            break;
        case Transfer::Copied:
            result.outcome = TakeOverResult::Outcome::Copied;
            break;
        case Transfer::Failed:
            result.outcome = TakeOverResult::Outcome::Failed;
            return result;
    }

    const std::pair<fs::path, fs::path> along[] = {
        {earlier / "backup", choice.folder.BackupFolder()},
        {earlier / "harvelle.ini", choice.folder.SettingsFile()},
    };
    for (const auto& [from, to] : along) {
        if (!Exists(from)) {
            continue;
        }
        std::error_code ec;
        if (Exists(to) || MoveOrCopy(from, to, move, ec) == Transfer::Failed) {
            result.leftBehind.push_back(from);
        }
    }
    return result;
}

}  // namespace harvelle
