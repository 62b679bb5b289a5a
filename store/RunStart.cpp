/*
 * Prepares a folder for a run: it sweeps away temporary files of interrupted saves, then makes the
 * start-up backup and hands back a copy of the folder that carries the backups object. PrepareRun
 * insists on held locks first, because the sweep could otherwise delete a file that another
 * running program is still writing.
 */
#include "store/RunStart.h"

#include <stdexcept>
#include <system_error>

#include "platform/FileSafety.h"
#include "store/Backups.h"
#include "store/DataFile.h"

namespace harvelle {
namespace {

void Append(std::vector<std::filesystem::path>& to, std::vector<std::filesystem::path> more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::filesystem::path> RemoveLeftovers(const ProgramFolder& folder) {
    std::vector<std::filesystem::path> removed;
    Append(removed, files::RemoveSavingLeftovers(folder.DataFolder()));
    Append(removed, files::RemoveSavingLeftovers(folder.BackupFolder()));

    // The month folders and their reduce/ and thumbnail/ folders.
    const std::filesystem::path photos = folder.DataFile("NikkiPhoto");
    Append(removed, files::RemoveSavingLeftovers(photos));
    std::error_code ec;
    // A missing or unreadable photo folder ends the walk through ec instead of throwing. Linked
    // folders are not swept, so the walk stays inside data/.
    for (std::filesystem::recursive_directory_iterator it(photos, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)) {
            Append(removed, files::RemoveSavingLeftovers(it->path()));
        }
    }

    // Folders that hold other files too: only what a save of ours would make.
    std::vector<std::filesystem::path> own = {folder.SettingsFile()};
    for (const char* name : {"nikki.xml", "nikki_template.xml", "OkiniList.xml", "NikkiPhoto.xml", "OkiniList.html"}) {
        own.push_back(folder.DataFile(name));
    }
    for (const std::filesystem::path& file : own) {
        std::filesystem::path target;
        try {
            target = files::ResolveLinks(file);
        } catch (const files::FileError&) {
            continue;  // a loop of links: nothing of ours behind it
        }
        // The settings file goes on even when it is no link, as its folder was not swept above.
        if (target == file && file != folder.SettingsFile()) {
            continue;  // in data/, swept above
        }
        // The file name limits the sweep to this file's own leftovers.
        Append(removed, files::RemoveSavingLeftovers(target.parent_path(), target.filename().string()));
    }
    for (const auto& p : removed) {
        LogFileProblem("removed", p, "left by an interrupted save");
    }
    return removed;
}

ProgramFolder PrepareRun(const ProgramFolder& folder, const RunLocks& locks, Notifier& notifier,
                         const clock::Clock& clock) {
    if (locks.outcome() != RunLocks::Outcome::Held) {
        throw std::logic_error("a run starts only while it holds its locks");
    }
    RemoveLeftovers(folder);
    auto backups = std::make_shared<TBackups>(folder, notifier, clock);
    backups->AtStartUp();
    ProgramFolder run = folder;
    // The copy shares ownership of the backups, so they live as long as any store holding the
    // hook.
    run.beforeSave = std::move(backups);
    return run;
}

}  // namespace harvelle
