#pragma once
// The frame every XML store of the data folder shares: where its file is, how
// a load and a save fail, and what is kept when they do.
//
// - A missing file is not a failure: the store simply starts empty.
// - A load reads into a fresh list that the store swaps in once the file has
//   parsed, so every store follows the same clearing rule: a file that does
//   not parse leaves the store as it was; otherwise the store holds exactly
//   what could be read (everything read before a problem stays).
// - A file that failed to load is copied aside before the first save replaces
//   it, and that copy is never deleted. So is a file that loaded but is not
//   what the program writes (another encoding, an element, attribute or text
//   that the store's xml::Shape does not hold, at any depth): the next save
//   would drop what the reader passed over. The person is told that it was
//   read only in part.
// - A link loop (or a chain of links too long to follow) in the file's place
//   is unreadable, not missing: a store never starts afresh over it.
// - Something that is not a regular file (a FIFO, a device) is unreadable at
//   once and is never replaced: a save fails with the store's message.
// - The person is told once, in the store's own words; the cause (a
//   permission, a parser complaint) goes to standard error, where the
//   desktop session's journal keeps it. A full disk is also said in the
//   message, since the person can do something about it.
// - The store remembers which version of the file it last read or wrote. A
//   file that another program changed since then is copied aside before a
//   save replaces it, and the person is told which copy was kept. A rewrite
//   that kept the size and set the modification time back is told by the
//   hash of the bytes last read or written.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSafety.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/RecordFormat.h"

namespace harvelle {

struct HistoryHooks;
namespace history {
struct Item;
}

namespace xml {
class Document;
class Node;
class Writer;
struct Shape;
struct Limits;
}  // namespace xml

class DataFile final {
public:
    // `shape` is what the store writes (it must outlive the DataFile);
    // `beforeSave` (the run's backups) runs before every save.
    DataFile(std::filesystem::path path, Notifier& notifier, std::string readFailed, std::string saveFailed,
             const xml::Shape& shape, std::shared_ptr<SaveHook> beforeSave = nullptr);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The largest file that is read at all: a store sets what it can ever
    // hold, so that a file far beyond it is refused before it is parsed.
    // This computer's state beside it may be twice as large (the history).
    void LimitSize(std::size_t maxBytes) { maxBytes_ = maxBytes; }
    std::size_t MaxBytes() const { return maxBytes_; }

    // Missing: no file. Unparsed: the file could not be read or parsed.
    // Partial: `read` stopped at a problem. Loaded: read completely.
    enum class LoadResult { Missing, Unparsed, Partial, Loaded };
    // Parses the file and hands the document to `read`. Any exception from
    // the parser or from `read` is a read failure: reported once, and the
    // file is kept aside before the next save. A file that reads but is not
    // what the store's shape describes is reported once as read in part and
    // kept aside the same way.
    //
    // With `keepDocument` the parsed document is not given back at once but
    // kept until ReleaseDocument (or the next load or save): for a large file
    // that takes a while, which a caller in a hurry may spend later.
    LoadResult Load(const std::function<void(const xml::Document&)>& read, bool keepDocument = false);
    // Starts parsing `file` on a thread of its own, for the start-up: the
    // next Load of that file takes the parsed document (or the failure) from
    // there instead of reading the file itself, and behaves exactly as if it
    // had read it then. Its version is taken before the parse, as Load takes
    // it, so a change made in between is noticed at the next save.
    static void ReadAhead(const std::filesystem::path& file, std::size_t maxBytes);
    void ReleaseDocument();
    // Whether a store swaps in what Load gave it.
    static bool TakesFresh(LoadResult r) { return r == LoadResult::Partial || r == LoadResult::Loaded; }

    // Writes the store's records through `write` into a writer of the
    // store's shape (see xml::Writer; its root is the shape's) and replaces
    // the file atomically. Returns whether the file now holds them; on
    // failure the old file is untouched and the person has been told.
    bool SaveWritten(const std::function<void(xml::Writer& root)>& write);

    // Load and SaveWritten through the store's record format. A load reads
    // into a fresh container, which `records` takes when the file gave any
    // (TakesFresh).
    template <class Records>
    LoadResult LoadInto(const RecordFormat<Records>& format, Records& records) {
        Records fresh;
        const LoadResult result = Load([&](const xml::Document& doc) { format.read(doc, fresh); });
        if (TakesFresh(result)) {
            records.swap(fresh);
        }
        return result;
    }
    template <class Records>
    bool Save(const RecordFormat<Records>& format, const Records& records) {
        return SaveWritten([&](xml::Writer& w) { format.write(w, records); });
    }

    // Whether a store would start empty at that path: nothing is there, or a
    // link that leads nowhere. A link loop is something there (unreadable).
    static bool NothingAt(const std::filesystem::path& file);
    // From now on the file carries the history of its records, and this
    // computer keeps its own state of them outside data/ (store/History.h,
    // store/SyncState.h). A load joins into that state whatever the file on
    // disk and a sync program's conflict copies of it hold, shows the result,
    // and writes the file only when it does not hold that result already; a
    // save takes the store's records as the person's changes, joins a version
    // on disk that another computer wrote since, and writes the result. See
    // store/DataFileMerge.cpp.
    void EnableMerge(HistoryHooks hooks, const ProgramFolder& folder);
    // Whether a load would find something new: the file on disk is not the
    // version last read or written, or a sync program left a conflict copy
    // of it that has not been tried yet.
    bool ChangedOnDisk() const;
    // A conflict copy is taken in (and moved away) only once the sync
    // program is done with it: unchanged for this long, and with no
    // download of it in progress (Syncthing's ".syncthing.<name>.tmp"),
    // since the other computer may still be fetching it. Until then a load
    // leaves it for a later one. Zero (the default) takes it at once.
    static void SetConflictCopySettleTime(std::chrono::milliseconds settle);
    // The records in the file on disk become the person's own change (a
    // restore from a backup): new versions above everything this computer
    // has seen, so that the other computer takes them instead of undoing
    // them. The store's memory follows. Nothing without merging.
    void TakeAsOwn();

    // Reports a failure of this file that happened outside Load and Save.
    void ReportReadFailure(const std::string& cause);
    // Reports a file that was read only in part, and keeps it aside before
    // the next save.
    void ReportReadInPart(const std::string& cause);

private:
    // Makes the bytes and replaces the file with them.
    bool SaveBytes(const std::function<std::string()>& make);
    struct Merging;
    xml::Limits FileLimits() const;
    xml::Limits StateLimits() const;
    // Reads this computer's state from sync/ once; `disk` is the data file
    // as just parsed (with the hash of its bytes), which stands in for the
    // state when it holds the same bytes.
    void StartHistory(const xml::Document* disk = nullptr, std::optional<std::uint64_t> diskHash = std::nullopt);
    LoadResult LoadWithHistory(const std::function<void(const xml::Document&)>& read, bool keepDocument);
    bool SaveWithHistory();
    // The state's bytes, written to sync/ when they changed; `shown` gets
    // the records they show.
    // `memory`, the store's records as items, lets the store write them
    // itself when they are just what is shown.
    std::string WriteState(std::vector<history::Item>* shown = nullptr,
                           const std::vector<history::Item>* memory = nullptr);
    std::shared_ptr<Merging> merging_;
    std::filesystem::path path_;
    Notifier& notifier_;
    std::string readFailed_;
    std::string saveFailed_;
    const xml::Shape& shape_;
    std::size_t maxBytes_ = files::kMaxLoadBytes;
    std::shared_ptr<SaveHook> beforeSave_;
    // Set when the file on disk failed to load.
    bool keepUnreadable_ = false;
    // The version of the file last read or written; nullopt until then.
    std::optional<files::FileIdentity> known_;
    // The document of the last load, while it is kept.
    std::unique_ptr<xml::Document> kept_;
};

namespace detail {
// A file read and parsed, or why it could not be; its version is the one
// taken before the read.
struct ParsedFile {
    files::FileIdentity identity;
    bool exists = false;
    std::unique_ptr<xml::Document> document;
    std::string failure;
};
ParsedFile ParseDataFile(const std::filesystem::path& file, const files::FileIdentity& identity, std::size_t maxBytes);
// The parse that DataFile::ReadAhead started for `file`, if any.
std::optional<ParsedFile> TakeReadAhead(const std::filesystem::path& file);
}  // namespace detail

// Writes one line about a file problem to standard error.
void LogFileProblem(const std::string& what, const std::filesystem::path& file, const std::string& cause);

// Before a file that a store or the settings know as `known` (nullopt: never
// read nor written) is replaced: when the file on disk is another one, its
// bytes are copied aside as "<name>.changed-elsewhere-<stamp>" (never over an
// earlier copy) and `known` becomes what is on disk. Answers the copy, or
// nullopt when nothing had changed. Throws files::FileError when the copy
// cannot be made: the save must not go on then.
std::optional<std::filesystem::path> KeepChangedElsewhere(const std::filesystem::path& file,
                                                          std::optional<files::FileIdentity>& known,
                                                          const std::string& stamp);

// Whether the file on disk is still the version `known` names (see
// KeepChangedElsewhere); `known` learns the change time when it is.
bool FileStillKnown(const std::filesystem::path& file, files::FileIdentity& known, const files::FileIdentity& now);

// What the person is told about such a copy.
std::string ChangedElsewhereMessage(const std::filesystem::path& file, const std::filesystem::path& copy);

// What a store or the settings know of a file they just wrote with `bytes`:
// `written` (the replace's answer) with the hash of the bytes, and the change
// time the rename gave it.
files::FileIdentity KnownAfterWriting(const std::filesystem::path& file, files::FileIdentity written,
                                      std::string_view bytes);

// A store's save-failure message, with the cause where the person can act on
// it: a full disk.
std::string SaveFailedText(const std::string& storeMessage, const std::exception& cause);

}  // namespace harvelle
