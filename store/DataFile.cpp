#include "store/DataFile.h"

#include <cstdio>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Clock.h"
#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"

namespace harvelle {

DataFile::DataFile(std::filesystem::path path, Notifier& notifier, std::string readFailed, std::string saveFailed,
                   std::shared_ptr<SaveHook> beforeSave)
    : path_(std::move(path)),
      notifier_(notifier),
      readFailed_(std::move(readFailed)),
      saveFailed_(std::move(saveFailed)),
      beforeSave_(std::move(beforeSave)) {}

std::optional<std::filesystem::path> KeepChangedElsewhere(const std::filesystem::path& file,
                                                          std::optional<files::FileIdentity>& known,
                                                          const std::string& stamp) {
    const files::FileIdentity now = files::IdentityOf(file);
    if (!now.exists || (known && *known == now)) {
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

namespace {

// A file read and parsed, or why it could not be; its version is the one
// taken before the read.
struct ParsedFile {
    files::FileIdentity identity;
    bool exists = false;
    std::unique_ptr<xml::Document> document;
    std::string failure;
};

ParsedFile Parse(const std::filesystem::path& file, const files::FileIdentity& identity) {
    ParsedFile r;
    r.identity = identity;
    std::error_code ec;
    r.exists = std::filesystem::exists(file, ec);
    if (!r.exists) {
        return r;
    }
    try {
        r.document = std::make_unique<xml::Document>(xml::Document::Load(file));
    } catch (const std::exception& e) {
        r.failure = e.what();
    }
    return r;
}

struct ReadAheads {
    std::mutex mutex;
    std::map<std::filesystem::path, std::future<ParsedFile>> pending;
};

ReadAheads& PendingReadAheads() {
    static ReadAheads ahead;
    return ahead;
}

std::optional<ParsedFile> TakeReadAhead(const std::filesystem::path& file) {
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

}  // namespace

void DataFile::ReadAhead(const std::filesystem::path& file) {
    // The version is taken here, before the parse can start: a change made
    // from now on is noticed at the next save, at worst as a copy too many.
    const files::FileIdentity identity = files::IdentityOf(file);
    std::future<ParsedFile> pending =
        std::async(std::launch::async, [file, identity] { return Parse(file, identity); });
    ReadAheads& ahead = PendingReadAheads();
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    ahead.pending[file] = std::move(pending);
}

void DataFile::ReleaseDocument() { kept_.reset(); }

DataFile::LoadResult DataFile::Load(const char* recordName, const std::function<void(const xml::Document&)>& read,
                                    bool keepDocument) {
    ReleaseDocument();
    if (merging_ && MergeOnDisk()) {
        // A parse started earlier read the file the merge replaced.
        TakeReadAhead(path_);
    }
    // Without a read ahead, the version is taken before reading: a change
    // made while the file is read is then noticed at the next save, at worst
    // as a copy too many.
    std::optional<ParsedFile> ahead = TakeReadAhead(path_);
    ParsedFile parsed = ahead ? std::move(*ahead) : Parse(path_, files::IdentityOf(path_));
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
        if (const std::string difference = doc->DifferenceFromWritten("data", recordName); !difference.empty()) {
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

bool DataFile::Save(const std::function<void(xml::Node& root)>& build) {
    return SaveBytes([&] {
        xml::Document doc = xml::Document::Create("data");
        xml::Node root = doc.Root();
        build(root);
        return doc.Serialize();
    });
}

bool DataFile::SaveWritten(const std::function<void(xml::Writer& root)>& write) {
    return SaveBytes([&] {
        xml::Writer writer("data");
        write(writer);
        return writer.Finish();
    });
}

bool DataFile::SaveBytes(const std::function<std::string()>& make) {
    ReleaseDocument();
    try {
        std::string bytes = make();
        if (beforeSave_) {
            beforeSave_->BeforeSave();
        }
        bool merged = false;
        if (const auto kept = KeepChangedElsewhere(path_, known_, clock::NowStamp())) {
            // What failed to load is no longer what is on disk; the copy just
            // made keeps what is.
            keepUnreadable_ = false;
            LogFileProblem("changed elsewhere", path_, "kept as " + kept->string());
            bool told = false;
            merged = merging_ && MergeAtSave(*kept, told);
            if (merged) {
                bytes = make();
            }
            if (!told) {
                notifier_.Notify(ChangedElsewhereMessage(path_, *kept));
            }
        }
        known_ = files::ReplaceDataFile(path_, bytes, keepUnreadable_);
        if (merging_) {
            RememberSaved(merged);
        }
        return true;
    } catch (const std::exception& e) {
        LogFileProblem("cannot save", path_, e.what());
        notifier_.Notify(saveFailed_);
        return false;
    }
}

}  // namespace harvelle
