#pragma once
// What each computer keeps for itself about a synced data file, outside
// data/ (so that the sync program never carries it to the other computer),
// in the folder "sync" beside data/ and backup/:
// - "<name>.base": the version both computers last agreed on (the file as
//   last loaded or merged here), against which the next merge tells who
//   changed what;
// - "<name>.mine": the version this computer last wrote, so that a change of
//   ours that a sync program overwrote without a conflict copy is found and
//   merged back at the next load.
// A missing or unreadable state file is no error: the merge then goes by the
// records' time stamps. Nothing here ever stops a load or a save.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProgramFolder.h"
#include "store/Merge.h"

namespace harvelle {

// How one store merges versions of its file.
struct MergeHooks {
    // Three files' bytes (base nullopt: none) to the bytes of the merge.
    // Throws merge::UnreadableVersion.
    std::function<std::string(const std::optional<std::string>& base, const std::string& ours,
                              const std::string& theirs, merge::Stats& stats)>
        bytes;
    // The file's bytes `theirs` merged into what the store holds in memory.
    // Throws merge::UnreadableVersion; the memory is then unchanged.
    std::function<void(const std::optional<std::string>& base, const std::string& theirs, merge::Stats& stats)> memory;
    // What the person calls one record: "記入", "定型文", "お気に入り", "写真".
    std::string recordWord;
};

class SyncState final {
public:
    SyncState(const ProgramFolder& folder, const std::string& fileName);

    static std::filesystem::path Folder(const ProgramFolder& folder) { return folder.DataRoot() / "sync"; }
    // backup/merged/: the versions a merge replaced or took in.
    static std::filesystem::path MergedFolder(const ProgramFolder& folder) { return folder.BackupFolder() / "merged"; }

    const std::filesystem::path& BasePath() const { return base_; }
    const std::filesystem::path& MinePath() const { return mine_; }
    std::optional<std::string> Base() const { return Read(base_); }
    std::optional<std::string> Mine() const { return Read(mine_); }
    // The data file's current bytes become the base, our own last version,
    // or both. Failures go to standard error only.
    void Remember(const std::filesystem::path& dataFile, bool asBase, bool asMine) const;
    // The same with the file's bytes at hand.
    void Keep(const std::string& bytes, bool asBase, bool asMine) const;

private:
    static std::optional<std::string> Read(const std::filesystem::path& p);
    std::filesystem::path base_;
    std::filesystem::path mine_;
};

// The message for a merge written to a data file: how many records came from
// the other computer and how many were joined, and where the file as it was
// before was kept (empty: nowhere; beside the file, or in backup/merged/).
// The sync program's conflict copies that were taken in are named too.
std::string MergedMessage(const std::filesystem::path& file, const std::string& recordWord, const merge::Stats& stats,
                          const std::filesystem::path& keptCopy, bool keptInMerged = false,
                          const std::vector<std::filesystem::path>& conflictCopies = {});

// Stores the bytes under the name in backup/merged/ (never over an existing
// file: a counter is added) and answers the path. Throws files::FileError.
std::filesystem::path KeepInMerged(const ProgramFolder& folder, const std::string& name, const std::string& bytes);

}  // namespace harvelle
