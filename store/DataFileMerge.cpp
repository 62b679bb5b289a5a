// The merging side of DataFile: every record's history travels inside the
// file (store/History.h); this computer's own state of them lives in sync/
// and is only ever joined with what arrives, never replaced by it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <system_error>

#include "platform/Clock.h"
#include "platform/ContentHash.h"
#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "store/DataFile.h"
#include "store/SyncConflicts.h"
#include "store/SyncState.h"

namespace harvelle {

struct DataFile::Merging {
    HistoryHooks hooks;
    ProgramFolder folder;
    std::filesystem::path statePath;
    history::Session session;
    history::State state;
    // The state was read from sync/ (or found missing) in this run.
    bool started = false;
    // What the store holds came from the state (a load, or a join at a
    // save): a record missing from it was deleted. Before that, the store
    // holds only what was added to it, and nothing it lacks is deleted.
    bool memoryFollows = false;
    // The hash of the state's bytes as last read from or written to sync/;
    // 0: none.
    std::uint64_t stateHash = 0;
    // Conflict copies that could not be read (told once) or not be moved
    // away: left where they are, and not tried again in this run.
    std::set<std::filesystem::path> unreadable;
};

void DataFile::EnableMerge(HistoryHooks hooks, const ProgramFolder& folder) {
    merging_ = std::make_shared<Merging>();
    merging_->hooks = std::move(hooks);
    merging_->folder = folder;
    merging_->statePath = SyncState::StatePath(folder, path_.filename().string());
}

namespace {

std::atomic<std::int64_t> settleMs{0};

// Whether the sync program may still be busy with the conflict copy.
bool StillArriving(const std::filesystem::path& copy) {
    std::error_code ec;
    if (std::filesystem::exists(copy.parent_path() / (".syncthing." + copy.filename().string() + ".tmp"), ec)) {
        return true;
    }
    const std::int64_t settle = settleMs.load();
    if (settle <= 0) {
        return false;
    }
    const files::FileIdentity id = files::IdentityOf(copy);
    const std::int64_t nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::int64_t touched = std::max(id.mtimeNs, id.ctimeNs);
    return nowNs - touched < settle * 1'000'000;
}

}  // namespace

// What this computer last wrote into its state file: the file's version
// (size, times, inode) and the hash of its bytes, kept beside it as
// "<state>.known". While the state file is still that version, its hash is
// known without reading it; any other write to it changes the version.
std::filesystem::path KnownPath(const std::filesystem::path& statePath) {
    return statePath.parent_path() / (statePath.filename().string() + ".known");
}

void RecordKnownState(const std::filesystem::path& statePath, const files::FileIdentity& id, std::uint64_t hash) {
    char line[160];
    std::snprintf(line, sizeof line, "%llu %lld %llu %llu %lld %llu\n", static_cast<unsigned long long>(id.size),
                  static_cast<long long>(id.mtimeNs), static_cast<unsigned long long>(id.inode),
                  static_cast<unsigned long long>(id.device), static_cast<long long>(id.ctimeNs),
                  static_cast<unsigned long long>(hash));
    try {
        files::ReplaceAtomically(KnownPath(statePath), line);
    } catch (const std::exception& e) {
        // The next start reads the state file itself.
        LogFileProblem("cannot note the version of", statePath, e.what());
    }
}

// The hash of the state file's bytes when it is still the version noted.
std::optional<std::uint64_t> KnownStateHash(const std::filesystem::path& statePath) {
    std::string text;
    try {
        text = files::ReadWholeFile(KnownPath(statePath), 256);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    unsigned long long size = 0, inode = 0, device = 0, hash = 0;
    long long mtime = 0, ctime = 0;
    if (std::sscanf(text.c_str(), "%llu %lld %llu %llu %lld %llu", &size, &mtime, &inode, &device, &ctime, &hash) !=
        6) {
        return std::nullopt;
    }
    const files::FileIdentity now = files::IdentityOf(statePath);
    if (!now.exists || now.size != size || now.mtimeNs != mtime || now.inode != inode || now.device != device ||
        now.ctimeNs != ctime) {
        return std::nullopt;
    }
    return hash;
}

void DataFile::SetConflictCopySettleTime(std::chrono::milliseconds settle) { settleMs = settle.count(); }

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

// The state a parsed file stands for. `problem` is set when a record stopped
// the read: the records before it count.
struct Arrival {
    history::State state;
    std::vector<history::Item> items;  // the file's records, in file order
    bool hadHistory = false;
    std::string problem;
};

Arrival ArrivalOf(const HistoryHooks& hooks, const xml::Document& doc) {
    Arrival a;
    try {
        hooks.read(doc, a.items);
    } catch (const std::exception& e) {
        a.problem = e.what();
        if (a.problem.empty()) {
            a.problem = "a record could not be read";
        }
    }
    const history::FileHistory h = history::ReadHistory(doc.Instructions());
    a.hadHistory = h.present;
    a.state = history::FromFile(a.items, h, hooks.codec);
    return a;
}

const char* const kConflictCopyUnreadable = "」を読み込めなかったため、取り込まずにそのまま残しました。";

}  // namespace

void DataFile::StartHistory(const xml::Document* disk, std::optional<std::uint64_t> diskHash) {
    Merging& m = *merging_;
    if (m.started) {
        return;
    }
    m.started = true;
    std::error_code ec;
    if (!std::filesystem::exists(m.statePath, ec)) {
        return;
    }
    if (disk && diskHash && KnownStateHash(m.statePath) == diskHash) {
        // The state file is noted to hold the bytes of the parsed file: the
        // history is taken from that document, without reading the state.
        Arrival a = ArrivalOf(m.hooks, *disk);
        if (a.problem.empty()) {
            m.state = std::move(a.state);
            m.stateHash = *diskHash;
            return;
        }
    }
    try {
        // The state holds each record's history beside it: up to twice the file.
        const files::FileIdentity version = files::IdentityOf(m.statePath);
        const std::string bytes = files::ReadWholeFile(m.statePath, 2 * maxBytes_);
        const std::uint64_t hash = files::ContentHash::Of(bytes);
        if (KnownStateHash(m.statePath) != hash && files::IdentityOf(m.statePath) == version) {
            // Noted for the next start, which then need not read it.
            RecordKnownState(m.statePath, version, hash);
        }
        if (disk && diskHash == hash) {
            // The data file is this computer's state to the byte (the usual
            // start): one parse serves both.
            Arrival a = ArrivalOf(m.hooks, *disk);
            if (a.problem.empty()) {
                m.state = std::move(a.state);
                m.stateHash = hash;
                return;
            }
        }
        const xml::Document doc = xml::Document::Parse(bytes, StateLimits());
        Arrival a = ArrivalOf(m.hooks, doc);
        if (!a.problem.empty()) {
            throw std::runtime_error(a.problem);
        }
        m.state = std::move(a.state);
        m.stateHash = files::ContentHash::Of(bytes);
    } catch (const std::exception& e) {
        // Moved away whole, never overwritten: what it held may be nowhere else.
        LogFileProblem("cannot read the merge state", m.statePath, e.what());
        try {
            MoveInto(m.statePath, SyncState::MergedFolder(m.folder));
        } catch (const std::exception& moveFailed) {
            LogFileProblem("cannot move aside", m.statePath, moveFailed.what());
        }
        m.state = {};
    }
}

std::string DataFile::WriteState(std::vector<history::Item>* shown, const std::vector<history::Item>* memory) {
    Merging& m = *merging_;
    std::vector<history::Item> view = m.state.View(m.hooks.codec);
    std::optional<std::string> records;
    if (memory && m.hooks.writeMemory && *memory == view) {
        // What is shown is just what the store holds: written from there.
        records = m.hooks.writeMemory();
    }
    if (!records) {
        records = m.hooks.write(view);
    }
    std::string bytes = std::move(*records) + history::HistoryText(m.state, view);
    if (shown) {
        *shown = std::move(view);
    }
    const std::uint64_t hash = files::ContentHash::Of(bytes);
    if (hash != m.stateHash) {
        try {
            std::error_code ec;
            std::filesystem::create_directories(m.statePath.parent_path(), ec);
            RecordKnownState(m.statePath, files::ReplaceAtomically(m.statePath, bytes), hash);
            m.stateHash = hash;
        } catch (const std::exception& e) {
            // The data file still carries the history to the next load.
            LogFileProblem("cannot keep the merge state in", m.statePath, e.what());
        }
    }
    return bytes;
}

DataFile::LoadResult DataFile::LoadWithHistory(const std::function<void(const xml::Document&)>& read,
                                               bool keepDocument) {
    Merging& m = *merging_;
    const history::Codec& codec = m.hooks.codec;
    std::optional<detail::ParsedFile> ahead = detail::TakeReadAhead(path_);
    detail::ParsedFile parsed =
        ahead ? std::move(*ahead) : detail::ParseDataFile(path_, files::IdentityOf(path_), maxBytes_);
    known_ = parsed.identity;
    std::vector<std::filesystem::path> copies;
    for (const auto& copy : ConflictCopiesOf(path_)) {
        if (!m.unreadable.count(copy) && !StillArriving(copy)) {
            copies.push_back(copy);
        }
    }
    // The usual start: the file is this computer's state to the byte, as it
    // was last written, and no copy waits. The history is read when a save
    // or a change from elsewhere first needs it, not on the window's time.
    if (!m.started && parsed.document && parsed.identity.contentHash && copies.empty() &&
        KnownStateHash(m.statePath) == parsed.identity.contentHash) {
        m.stateHash = *parsed.identity.contentHash;
    } else {
        StartHistory(parsed.document.get(), parsed.identity.contentHash);
    }

    // Nothing to tell when this computer had no state yet: everything is new.
    const bool fresh = m.state.records.empty();
    merge::Stats stats;
    std::string problem;     // a record that stopped the read of the file
    std::string difference;  // what the file holds beyond what the store writes
    // The file's records, when it carries no history of its own (an older
    // version's file, the Windows program's): it is written again only when
    // they differ from what is shown, not merely to add the history.
    std::optional<std::vector<history::Item>> plainRecords;
    // The file is this computer's state to the byte: nothing to join from it.
    const bool same = parsed.document && m.stateHash != 0 && parsed.identity.contentHash == m.stateHash;
    bool joined = false;
    if (parsed.document) {
        if (!same) {
            Arrival a = ArrivalOf(m.hooks, *parsed.document);
            problem = std::move(a.problem);
            joined |= m.state.Join(a.state, codec, stats);
            difference = parsed.document->DifferenceFromWritten(shape_);
            if (!a.hadHistory) {
                plainRecords = std::move(a.items);
            }
        }
    }
    if (fresh) {
        stats = {};
    }
    // The sync program's conflict copies.
    std::vector<std::filesystem::path> taken;
    for (const auto& copy : copies) {
        try {
            const xml::Document doc = xml::Document::Load(copy, FileLimits());
            Arrival a = ArrivalOf(m.hooks, doc);
            if (!a.problem.empty()) {
                throw std::runtime_error(a.problem);
            }
            joined |= m.state.Join(a.state, codec, stats);
            taken.push_back(copy);
        } catch (const std::exception& e) {
            LogFileProblem("cannot read the conflict copy", copy, e.what());
            m.unreadable.insert(copy);
            notifier_.Notify("同期ソフトが残したファイル「" + copy.filename().string() + kConflictCopyUnreadable);
        }
    }

    std::vector<history::Item> view;
    std::string bytes;
    std::uint64_t hash = m.stateHash;
    if (!same || joined) {
        // (The usual start, where the file is the state and nothing came
        // in, needs no bytes at all.)
        bytes = WriteState(&view);
        hash = files::ContentHash::Of(bytes);
    }
    const bool parsedHolds = parsed.document && parsed.identity.contentHash == hash;
    bool diskHolds = parsedHolds;
    // Written only when it does not hold the state already, and only over a
    // file that was read whole and as the store writes it: anything else is
    // copied aside by the next save first.
    // A missing file is not made at a load either: the next save makes it
    // (a sync program may just be replacing it).
    const bool replaceable = parsed.document && problem.empty() && difference.empty();
    const bool onlyHistoryMissing = plainRecords && *plainRecords == view;
    std::filesystem::path kept;
    if (!diskHolds && replaceable && !onlyHistoryMissing && !m.state.records.empty()) {
        try {
            if (beforeSave_) {
                beforeSave_->BeforeSave();
            }
            if (parsed.document && stats.Any()) {
                // The other computer's file as it came, outside data/.
                kept = KeepInMerged(m.folder, path_.filename().string() + ".changed-elsewhere-" + clock::NowStamp(),
                                    files::ReadWholeFile(path_, maxBytes_));
            }
            known_ = KnownAfterWriting(path_, files::ReplaceDataFile(path_, bytes, keepUnreadable_), bytes);
            diskHolds = true;
        } catch (const std::exception& e) {
            LogFileProblem("cannot save the merge of", path_, e.what());
            notifier_.Notify(saveFailed_);
        }
    }
    // Taken in: kept under backup/merged/, never deleted.
    std::vector<std::filesystem::path> moved;
    for (const auto& copy : taken) {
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
    if (stats.Any() && (!kept.empty() || !moved.empty())) {
        notifier_.Notify(MergedMessage(path_, m.hooks.recordWord, stats, kept, moved));
    }

    // What the store reads: the file itself when it holds the state, else
    // the state's own bytes.
    LoadResult result = LoadResult::Loaded;
    if (parsed.exists && !parsed.document) {
        ReportReadFailure(parsed.failure);
        result = LoadResult::Unparsed;
    } else if (!problem.empty()) {
        ReportReadFailure(problem);
        result = LoadResult::Partial;
    } else if (!difference.empty()) {
        ReportReadInPart(difference);
    }
    if (m.state.records.empty() && !diskHolds) {
        // Nothing known anywhere: as without a history.
        if (!parsed.exists) {
            return LoadResult::Missing;
        }
        if (!parsed.document) {
            return LoadResult::Unparsed;
        }
    }
    std::unique_ptr<xml::Document> doc;
    if (parsedHolds) {
        doc = std::move(parsed.document);
    } else {
        doc = std::make_unique<xml::Document>(xml::Document::Parse(bytes, FileLimits()));
    }
    try {
        read(*doc);
    } catch (const std::exception& e) {
        ReportReadFailure(e.what());
        result = LoadResult::Partial;
    }
    if (result == LoadResult::Unparsed) {
        // The state stands in for the file that could not be read.
        result = LoadResult::Partial;
    }
    if (keepDocument) {
        kept_ = std::move(doc);
    }
    m.memoryFollows = true;
    return result;
}

bool DataFile::SaveWithHistory() {
    Merging& m = *merging_;
    const history::Codec& codec = m.hooks.codec;
    try {
        // The document of the last load, while it is kept, is the state when
        // the load found the file to be it.
        StartHistory(kept_.get(), known_ ? known_->contentHash : std::nullopt);
        if (beforeSave_) {
            beforeSave_->BeforeSave();
        }
        const std::vector<history::Item> memory = m.hooks.memory();
        m.state.TakeLocal(memory, m.session, codec, m.memoryFollows);

        bool diskChanged = false;
        bool joined = false;
        const files::FileIdentity now = files::IdentityOf(path_);
        std::error_code ec;
        if (now.exists && !(known_ && FileStillKnown(path_, *known_, now)) &&
            std::filesystem::is_regular_file(path_, ec)) {
            // Changed, replaced or made by someone else since this run read
            // or wrote it: kept outside data/, and joined in.
            diskChanged = true;
            const std::string disk = files::ReadWholeFile(path_, maxBytes_);
            const std::filesystem::path kept =
                KeepInMerged(m.folder, path_.filename().string() + ".changed-elsewhere-" + clock::NowStamp(), disk);
            LogFileProblem("changed elsewhere", path_, "kept as " + kept.string());
            // What failed to load is no longer what is on disk; the copy
            // just made keeps what is.
            keepUnreadable_ = false;
            merge::Stats stats;
            try {
                const xml::Document doc = xml::Document::Parse(disk, FileLimits());
                Arrival a = ArrivalOf(m.hooks, doc);
                joined = m.state.Join(a.state, codec, stats);
                if (stats.Any()) {
                    notifier_.Notify(MergedMessage(path_, m.hooks.recordWord, stats, kept));
                }
            } catch (const std::exception& e) {
                LogFileProblem("cannot merge with", kept, e.what());
                notifier_.Notify("「" + path_.filename().string() +
                                 "」は、Harvelleが読み込んだ後にほかのプログラムで書き換えられていました。" +
                                 "書き換えられた内容はbackup/mergedフォルダーに「" + kept.filename().string() +
                                 "」として残し、Harvelleの内容で保存します。");
            }
        }
        const std::string bytes = WriteState(nullptr, joined ? nullptr : &memory);
        if (joined || !m.memoryFollows) {
            m.hooks.adopt(m.state.View(codec));
            m.memoryFollows = true;
        }
        const std::uint64_t hash = files::ContentHash::Of(bytes);
        if (!diskChanged && known_ && known_->contentHash == hash && !keepUnreadable_) {
            return true;  // the file holds these bytes already
        }
        known_ = KnownAfterWriting(path_, files::ReplaceDataFile(path_, bytes, keepUnreadable_), bytes);
        return true;
    } catch (const std::exception& e) {
        LogFileProblem("cannot save", path_, e.what());
        notifier_.Notify(SaveFailedText(saveFailed_, e));
        return false;
    }
}

void DataFile::TakeAsOwn() {
    if (!merging_) {
        return;
    }
    Merging& m = *merging_;
    if (NothingAt(path_)) {
        return;  // a file the archive did not hold stays as it was
    }
    StartHistory();
    try {
        const xml::Document doc = xml::Document::Load(path_, FileLimits());
        std::vector<history::Item> items;
        m.hooks.read(doc, items);
        m.state.TakeLocal(items, m.session, m.hooks.codec);
        const std::string bytes = WriteState();
        known_ = KnownAfterWriting(path_, files::ReplaceDataFile(path_, bytes, keepUnreadable_), bytes);
        m.hooks.adopt(m.state.View(m.hooks.codec));
        m.memoryFollows = true;
    } catch (const std::exception& e) {
        LogFileProblem("cannot take as this computer's own", path_, e.what());
    }
}

}  // namespace harvelle
