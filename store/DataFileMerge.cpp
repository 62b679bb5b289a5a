// The merging side of DataFile: what happens when the file on disk is not the
// version this computer last read or wrote (a synced data folder).
#include <set>
#include <system_error>

#include "platform/Clock.h"
#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/SyncConflicts.h"
#include "store/SyncState.h"

namespace harvelle {

struct DataFile::Merging {
    MergeHooks hooks;
    ProgramFolder folder;
    SyncState state;
    // Conflict copies that could not be read (told once) or not be moved
    // away: left where they are, and not tried again in this run.
    std::set<std::filesystem::path> unreadable;
};

void DataFile::EnableMerge(MergeHooks hooks, const ProgramFolder& folder) {
    merging_ =
        std::make_shared<Merging>(Merging{std::move(hooks), folder, SyncState(folder, path_.filename().string()), {}});
}

void DataFile::TakeAsOwn() {
    if (merging_) {
        merging_->state.Remember(path_, true, true);
    }
}

bool DataFile::ChangedOnDisk() const {
    if (!known_ || files::IdentityOf(path_) != *known_) {
        return true;
    }
    if (merging_) {
        for (const auto& c : ConflictCopiesOf(path_)) {
            if (!merging_->unreadable.count(c)) {
                return true;
            }
        }
    }
    return false;
}

namespace {

// The merge with the base when it can be read, else without one.
std::string MergeWithBase(const MergeHooks& hooks, std::optional<std::string>& base, const std::string& ours,
                          const std::string& theirs, merge::Stats& stats, const std::filesystem::path& file) {
    try {
        merge::Stats s;
        std::string r = hooks.bytes(base, ours, theirs, s);
        stats += s;
        return r;
    } catch (const merge::UnreadableVersion& e) {
        if (e.which() != merge::UnreadableVersion::Which::Base) {
            throw;
        }
        LogFileProblem("cannot read the merge base of", file, e.what());
        base.reset();
    }
    return hooks.bytes(base, ours, theirs, stats);
}

}  // namespace

bool DataFile::MergeOnDisk() {
    Merging& m = *merging_;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) {
        // Missing: nothing to merge with. Anything else: Load refuses it.
        return false;
    }
    std::vector<std::filesystem::path> copies;
    for (const auto& c : ConflictCopiesOf(path_)) {
        if (!m.unreadable.count(c)) {
            copies.push_back(c);
        }
    }
    std::string disk;
    try {
        disk = files::ReadWholeFile(path_, files::kMaxLoadBytes);
    } catch (const std::exception&) {
        return false;  // Load tells the person
    }
    const std::optional<std::string> mine = m.state.Mine();
    const bool mineLost = mine && *mine != disk;
    if (!mineLost && copies.empty()) {
        // Our last version, when there is one, is these bytes already: only
        // the base may need them (a long diary is read at every start).
        m.state.Keep(disk, true, !mine);
        return false;
    }

    std::optional<std::string> base = m.state.Base();
    std::string result = disk;
    merge::Stats stats;
    std::vector<std::filesystem::path> merged;
    try {
        if (mineLost) {
            // What this computer wrote last is no longer on disk: a sync
            // program put the other computer's version over it.
            try {
                result = MergeWithBase(m.hooks, base, *mine, result, stats, path_);
            } catch (const merge::UnreadableVersion& e) {
                LogFileProblem("cannot merge", path_, e.what());
                if (e.which() == merge::UnreadableVersion::Which::Theirs) {
                    return false;  // the file itself: Load tells the person
                }
            }
        }
        for (const auto& copy : copies) {
            try {
                const std::string theirs = files::ReadWholeFile(copy, files::kMaxLoadBytes);
                result = MergeWithBase(m.hooks, base, result, theirs, stats, path_);
                merged.push_back(copy);
            } catch (const merge::UnreadableVersion& e) {
                if (e.which() != merge::UnreadableVersion::Which::Theirs) {
                    throw;
                }
                LogFileProblem("cannot read the conflict copy", copy, e.what());
                m.unreadable.insert(copy);
                notifier_.Notify("同期ソフトが残したファイル「" + copy.filename().string() +
                                 "」を読み込めなかったため、取り込まずにそのまま残しました。");
            } catch (const files::FileError& e) {
                LogFileProblem("cannot read the conflict copy", copy, e.what());
                m.unreadable.insert(copy);
                notifier_.Notify("同期ソフトが残したファイル「" + copy.filename().string() +
                                 "」を読み込めなかったため、取り込まずにそのまま残しました。");
            }
        }
    } catch (const std::exception& e) {
        LogFileProblem("cannot merge", path_, e.what());
        notifier_.Notify("「" + path_.filename().string() +
                         "」をもう一方のパソコンでの変更とまとめられませんでした。ファイルはそのままです。");
        return false;
    }

    bool wrote = false;
    std::filesystem::path keptBefore;
    if (result != disk) {
        try {
            if (beforeSave_) {
                beforeSave_->BeforeSave();
            }
            // Kept outside data/: the other computer merges the same versions
            // at the same time, and two copies of one name made there in the
            // same second would be a new conflict for the sync program.
            const std::string stamp = clock::NowStamp();
            const std::filesystem::path kept =
                KeepInMerged(m.folder, path_.filename().string() + ".changed-elsewhere-" + stamp, disk);
            if (mineLost) {
                KeepInMerged(m.folder, path_.filename().string() + ".this-computer-" + stamp, *mine);
            }
            known_ = files::ReplaceDataFile(path_, result, keepUnreadable_);
            wrote = true;
            keptBefore = kept;
        } catch (const std::exception& e) {
            LogFileProblem("cannot save the merge of", path_, e.what());
            notifier_.Notify(saveFailed_);
            return false;
        }
    }
    // Taken in: kept under backup/merged/, never deleted.
    std::vector<std::filesystem::path> moved;
    for (const auto& copy : merged) {
        try {
            const std::filesystem::path to = MoveInto(copy, SyncState::MergedFolder(m.folder));
            LogFileProblem("merged", copy, "moved to " + to.string());
            moved.push_back(copy);
        } catch (const std::exception& e) {
            // Merged already; not tried again in this run.
            LogFileProblem("cannot move the merged conflict copy", copy, e.what());
            m.unreadable.insert(copy);
        }
    }
    // Told once everything is in place: the copies are gone from data/ by now.
    if (wrote) {
        notifier_.Notify(MergedMessage(path_, m.hooks.recordWord, stats, keptBefore, true, moved));
    }
    m.state.Keep(result, true, true);
    return wrote;
}

bool DataFile::MergeAtSave(const std::filesystem::path& kept, bool& told) {
    Merging& m = *merging_;
    try {
        const std::string theirs = files::ReadWholeFile(kept, files::kMaxLoadBytes);
        std::optional<std::string> base = m.state.Base();
        merge::Stats stats;
        try {
            m.hooks.memory(base, theirs, stats);
        } catch (const merge::UnreadableVersion& e) {
            if (e.which() != merge::UnreadableVersion::Which::Base) {
                throw;
            }
            LogFileProblem("cannot read the merge base of", path_, e.what());
            m.hooks.memory(std::nullopt, theirs, stats);
        }
        if (stats.Any()) {
            notifier_.Notify(MergedMessage(path_, m.hooks.recordWord, stats, kept));
            told = true;
        }
        return true;
    } catch (const merge::UnreadableVersion& e) {
        // Not something to merge with (it is kept aside): saved as before.
        LogFileProblem("cannot merge with", kept, e.what());
        return false;
    } catch (...) {
        // Nothing was written; the next save must find the change again.
        known_.reset();
        throw;
    }
}

void DataFile::RememberSaved(bool merged) {
    // After a merge the file holds both computers' versions: the next merge
    // starts from it.
    merging_->state.Remember(path_, merged, true);
}

}  // namespace harvelle
