#pragma once
// What each computer keeps for itself about a synced data file, outside
// data/ (so that the sync program never carries it to the other computer),
// in the folder "sync" beside data/ and backup/: "<name>.state", the file as
// this computer knows it, every record with its history (store/History.h).
// The data file is only a message between computers: an old or overwritten
// one can add versions to the state but never take one away. A missing or
// unreadable state is no error: the data file then starts it again.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProgramFolder.h"
#include "store/History.h"
#include "store/Merge.h"

namespace harvelle {

namespace xml {
class Document;
}

// How one store's records are seen by the history.
struct HistoryHooks {
    // The records of a parsed file as items, in file order, into `out`;
    // throws at a record that lacks what it needs (what was read before it
    // stays in `out`).
    std::function<void(const xml::Document& doc, std::vector<history::Item>& out)> read;
    // The file's bytes for these items, in this order, without the history.
    std::function<std::string(const std::vector<history::Item>& items)> write;
    // The file's bytes (without the history) for what the store holds, the
    // store's own save; nullopt where it cannot tell. Optional.
    std::function<std::optional<std::string>()> writeMemory;
    // What the store holds in memory now.
    std::function<std::vector<history::Item>()> memory;
    // The store's memory becomes these items; records of the same key stay
    // the same objects, so that a window holding one still holds the store's.
    std::function<void(const std::vector<history::Item>& items)> adopt;
    history::Codec codec;
    // What the person calls one record: "記入", "定型文", "お気に入り", "写真".
    std::string recordWord;
};

class SyncState final {
public:
    static std::filesystem::path Folder(const ProgramFolder& folder) { return folder.DataRoot() / "sync"; }
    // backup/merged/: the versions a merge replaced or took in.
    static std::filesystem::path MergedFolder(const ProgramFolder& folder) { return folder.BackupFolder() / "merged"; }
    // This computer's state of the data file named `fileName`.
    static std::filesystem::path StatePath(const ProgramFolder& folder, const std::string& fileName) {
        return Folder(folder) / (fileName + ".state");
    }
};

// The message for a merge written to a data file: how many records came from
// the other computer and how many were joined, and where the file as it was
// before was kept (empty: nowhere; in backup/merged/).
// The sync program's conflict copies that were taken in are named too.
std::string MergedMessage(const std::filesystem::path& file, const std::string& recordWord, const merge::Stats& stats,
                          const std::filesystem::path& keptCopy,
                          const std::vector<std::filesystem::path>& conflictCopies = {});

// Stores the bytes under the name in backup/merged/ (never over an existing
// file: a counter is added) and answers the path. Throws files::FileError.
std::filesystem::path KeepInMerged(const ProgramFolder& folder, const std::string& name, const std::string& bytes);

}  // namespace harvelle
