#include "store/DataFile.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Clock.h"
#include "platform/ContentHash.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"
#include "platform/XmlDocument.h"

namespace harvelle {

DataFile::DataFile(std::filesystem::path path, Notifier& notifier, std::string readFailed, std::string saveFailed,
                   const xml::Shape& shape, std::shared_ptr<SaveHook> beforeSave)
    : path_(std::move(path)),
      notifier_(notifier),
      readFailed_(std::move(readFailed)),
      saveFailed_(std::move(saveFailed)),
      shape_(shape),
      beforeSave_(std::move(beforeSave)) {}

namespace {

// The hash of the file's bytes as they are now; nullopt when they cannot be
// read (nor then copied: the save goes on as it would have).
std::optional<std::uint64_t> HashOfFile(const std::filesystem::path& file) {
    try {
        files::ReadOnlyFile in(file);
        files::ContentHash hash;
        std::string piece(std::size_t{1} << 20, '\0');
        while (const std::size_t n = in.Read(piece.data(), piece.size())) {
            hash.Add(std::string_view(piece.data(), n));
        }
        return hash.Value();
    } catch (const std::exception& e) {
        LogFileProblem("cannot compare", file, e.what());
        return std::nullopt;
    }
}

// Whether the file on disk is still the version `known` names. Size,
// modification time and inode tell, unless the inode was touched since (its
// change time moved, which no program can set back) while they stayed the
// same: a rewrite that set the time back, or only a chmod or a rename. Only
// then are the bytes read, and their hash tells which.
}  // namespace

bool FileStillKnown(const std::filesystem::path& file, files::FileIdentity& known, const files::FileIdentity& now) {
    if (!(known == now)) {
        return false;
    }
    if (known.ctimeNs == now.ctimeNs || !known.contentHash) {
        return true;
    }
    const std::optional<std::uint64_t> hash = HashOfFile(file);
    if (hash && *hash != *known.contentHash) {
        return false;
    }
    // The same bytes: no need to read them again until the next touch.
    known.ctimeNs = now.ctimeNs;
    return true;
}

files::FileIdentity KnownAfterWriting(const std::filesystem::path& file, files::FileIdentity written,
                                      std::string_view bytes) {
    written.contentHash = files::ContentHash::Of(bytes);
    // The replace took the identity before its rename, which moves the change
    // time on most file systems.
    if (const files::FileIdentity now = files::IdentityOf(file); now == written) {
        written.ctimeNs = now.ctimeNs;
    }
    return written;
}

std::string SaveFailedText(const std::string& storeMessage, const std::exception& cause) {
    const auto* error = dynamic_cast<const files::FileError*>(&cause);
    if (error && (error->Errno() == ENOSPC || error->Errno() == EDQUOT)) {
        return storeMessage + "\n" + files::FileCauseWords(error->Errno(), files::FileError::Action::Save) + "。";
    }
    return storeMessage;
}

bool DataFile::NothingAt(const std::filesystem::path& file) {
    const files::FileIdentity id = files::IdentityOf(file);
    return !id.exists && id.unreachable == 0;
}

std::optional<std::filesystem::path> KeepChangedElsewhere(const std::filesystem::path& file,
                                                          std::optional<files::FileIdentity>& known,
                                                          const std::string& stamp) {
    const files::FileIdentity now = files::IdentityOf(file);
    if (!now.exists || (known && FileStillKnown(file, *known, now))) {
        // Nothing there, or the very file last read or written.
        return std::nullopt;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // A pipe or a device has no version to keep (and reading it could
        // wait for ever); the replace refuses it.
        return std::nullopt;
    }
    // Changed, replaced or made by someone else; or a file this run never
    // read, which is just as unknown.
    const std::filesystem::path copy = files::CopyAsideAs(file, "changed-elsewhere", stamp);
    known = now;
    return copy;
}

std::string ChangedElsewhereMessage(const std::filesystem::path& file, const std::filesystem::path& copy) {
    return "「" + file.filename().string() +
           "」は、Harvelleが読み込んだ後にほかのプログラムで書き換えられていました。" + "書き換えられた内容は「" +
           copy.filename().string() + "」として同じフォルダーに残し、" + "Harvelleの内容で保存します。";
}

void LogFileProblem(const std::string& what, const std::filesystem::path& file, const std::string& cause) {
    std::fprintf(stderr, "harvelle: %s %s: %s\n", what.c_str(), file.c_str(), cause.c_str());
}

DataFile::~DataFile() = default;

namespace detail {

ParsedFile ParseDataFile(const std::filesystem::path& file, const files::FileIdentity& identity, std::size_t maxBytes) {
    ParsedFile r;
    r.identity = identity;
    // A loop of links is there, only unreadable: never a missing file, over
    // which the store would start afresh.
    r.exists = identity.exists || identity.unreachable != 0;
    if (!r.exists) {
        return r;
    }
    try {
        xml::Limits limits;
        limits.maxBytes = maxBytes;
        r.document = std::make_unique<xml::Document>(xml::Document::Load(file, limits));
        r.identity.contentHash = r.document->ReadHash();
    } catch (const std::exception& e) {
        r.failure = e.what();
    }
    return r;
}

}  // namespace detail

namespace {

using detail::ParseDataFile;
using detail::ParsedFile;

struct ReadAheads {
    std::mutex mutex;
    std::map<std::filesystem::path, std::future<ParsedFile>> pending;
};

ReadAheads& PendingReadAheads() {
    static ReadAheads ahead;
    return ahead;
}

}  // namespace

std::optional<ParsedFile> detail::TakeReadAhead(const std::filesystem::path& file) {
    ReadAheads& ahead = PendingReadAheads();
    std::future<ParsedFile> pending;
    {
        const std::lock_guard<std::mutex> lock(ahead.mutex);
        const auto it = ahead.pending.find(file);
        if (it == ahead.pending.end()) {
            return std::nullopt;
        }
        pending = std::move(it->second);
        ahead.pending.erase(it);
    }
    return pending.get();
}

void DataFile::ReadAhead(const std::filesystem::path& file, std::size_t maxBytes) {
    // The version is taken here, before the parse can start: a change made
    // from now on is noticed at the next save, at worst as a copy too many.
    const files::FileIdentity identity = files::IdentityOf(file);
    std::future<ParsedFile> pending =
        std::async(std::launch::async, [file, identity, maxBytes] { return ParseDataFile(file, identity, maxBytes); });
    ReadAheads& ahead = PendingReadAheads();
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    ahead.pending[file] = std::move(pending);
}

void DataFile::ReleaseDocument() { kept_.reset(); }

xml::Limits DataFile::FileLimits() const {
    xml::Limits limits;
    limits.maxBytes = maxBytes_;
    return limits;
}

xml::Limits DataFile::StateLimits() const {
    xml::Limits limits;
    limits.maxBytes = 2 * maxBytes_;
    return limits;
}

DataFile::LoadResult DataFile::Load(const std::function<void(const xml::Document&)>& read, bool keepDocument) {
    ReleaseDocument();
    if (merging_) {
        return LoadWithHistory(read, keepDocument);
    }
    // Without a read ahead, the version is taken before reading: a change
    // made while the file is read is then noticed at the next save, at worst
    // as a copy too many.
    std::optional<ParsedFile> ahead = detail::TakeReadAhead(path_);
    ParsedFile parsed = ahead ? std::move(*ahead) : ParseDataFile(path_, files::IdentityOf(path_), maxBytes_);
    known_ = parsed.identity;
    if (!parsed.exists) {
        return LoadResult::Missing;
    }
    if (!parsed.document) {
        ReportReadFailure(parsed.failure);
        return LoadResult::Unparsed;
    }
    std::unique_ptr<xml::Document> doc = std::move(parsed.document);
    LoadResult result = LoadResult::Loaded;
    try {
        read(*doc);
    } catch (const std::exception& e) {
        ReportReadFailure(e.what());
        result = LoadResult::Partial;
    }
    if (result == LoadResult::Loaded) {
        if (const std::string difference = doc->DifferenceFromWritten(shape_); !difference.empty()) {
            ReportReadInPart(difference);
        }
    }
    if (keepDocument) {
        kept_ = std::move(doc);
    }
    return result;
}

void DataFile::ReportReadFailure(const std::string& cause) {
    LogFileProblem("cannot read", path_, cause);
    keepUnreadable_ = true;
    notifier_.Notify(readFailed_);
}

void DataFile::ReportReadInPart(const std::string& cause) {
    LogFileProblem("read only in part", path_, cause);
    keepUnreadable_ = true;
    // The store's short name, as in its other messages.
    notifier_.Notify("データの一部しか読み込めませんでした（" + path_.stem().string() +
                     "）。元のファイルは次の保存の前に別の名前で残します。");
}

bool DataFile::SaveWritten(const std::function<void(xml::Writer& root)>& write) {
    return SaveBytes([&] {
        xml::Writer writer(shape_);
        write(writer);
        return writer.Finish();
    });
}

bool DataFile::SaveBytes(const std::function<std::string()>& make) {
    ReleaseDocument();
    if (merging_) {
        // The bytes come from the history's state, which takes the store's
        // records in.
        return SaveWithHistory();
    }
    try {
        std::string bytes = make();
        if (beforeSave_) {
            beforeSave_->BeforeSave();
        }
        if (const auto kept = KeepChangedElsewhere(path_, known_, clock::NowStamp())) {
            // What failed to load is no longer what is on disk; the copy just
            // made keeps what is.
            keepUnreadable_ = false;
            LogFileProblem("changed elsewhere", path_, "kept as " + kept->string());
            notifier_.Notify(ChangedElsewhereMessage(path_, *kept));
        }
        known_ = KnownAfterWriting(path_, files::ReplaceDataFile(path_, bytes, keepUnreadable_), bytes);
        return true;
    } catch (const std::exception& e) {
        LogFileProblem("cannot save", path_, e.what());
        notifier_.Notify(SaveFailedText(saveFailed_, e));
        return false;
    }
}

}  // namespace harvelle
