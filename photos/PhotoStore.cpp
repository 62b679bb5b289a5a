#include "photos/PhotoStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>

#include "photos/ImagePipeline.h"
#include "photos/PhotoMerge.h"
#include "platform/ContentHash.h"
#include "platform/FileSafety.h"
#include "platform/SystemMemory.h"
#include "platform/XmlDocument.h"
#include "store/OwnPhotos.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（NikkiPhotoList）。";
const char* const kSaveFailed = "データの保存に失敗しました（NikkiPhoto）。";

// What SaveToFile writes, and all that a load keeps.
const xml::Shape kShape{
    "data",
    {},
    false,
    false,
    {{"NikkiPhoto", {"no"}, false, true, {{"FolderName", {}, true, false, {}}, {"file", {}, true, false, {}}}}}};

// A file that parses but lacks what a record needs.
struct MissingNumber : std::runtime_error {
    MissingNumber() : std::runtime_error("incomplete record") {}
};

std::string FirstChildText(const xml::Node& node, const char* name) {
    const auto children = node.Children(name);
    return children.empty() ? std::string() : children.front().Text();
}

}  // namespace

TNikkiPhotoList::TNikkiPhotoList(ProgramFolder folder, Notifier& notifier)
    : folder_(std::move(folder)),
      file_(folder_.DataFile(kFileName), notifier, kReadFailed, kSaveFailed, kShape, folder_.beforeSave) {
    file_.LimitSize(kMaxBytes);
    PhotoMerging::Enable(*this, folder_);
}

std::string TNikkiPhotoList::FilePath() const { return file_.Path().string(); }

namespace {

void ReadPhotoRecords(const xml::Document& doc, OwnedList<TNikkiPhoto>& fresh) {
    for (const xml::Node& node : doc.Select("/data/NikkiPhoto")) {
        auto no = node.Attribute("no");
        if (!no) {
            throw MissingNumber();
        }
        auto p = std::make_unique<TNikkiPhoto>();
        p->No = *no;
        p->FolderName = FirstChildText(node, "FolderName");
        p->FileName = FirstChildText(node, "file");
        fresh.push_back(std::move(p));
    }
}

void WritePhotoRecords(xml::Writer& w, const OwnedList<TNikkiPhoto>& items) {
    for (const auto& p : items) {
        w.Open("NikkiPhoto");
        w.Attribute("no", p->No);
        for (const auto& [name, text] : {std::pair{"FolderName", &p->FolderName}, {"file", &p->FileName}}) {
            w.Open(name);
            w.Text(*text);
            w.Close();
        }
        w.Close();
    }
}

}  // namespace

const RecordFormat<OwnedList<TNikkiPhoto>>& PhotoFormat() {
    static const RecordFormat<OwnedList<TNikkiPhoto>> format{kShape, ReadPhotoRecords, WritePhotoRecords};
    return format;
}

// Every record is kept, also one whose files are not there: a sync program
// may carry the catalogue before the photos, and a record dropped here would
// be gone from the file at the next save.
void TNikkiPhotoList::LoadFromFile() {
    file_.LoadInto(PhotoFormat(), items_);
    // Two computers that gave one number to two photos while apart: the
    // second gets a number of its own, which the next save keeps.
    RenumberSharedPhotoNumbers(items_);
}

bool TNikkiPhotoList::SaveToFile() { return file_.Save(PhotoFormat(), items_); }

TNikkiPhoto* TNikkiPhotoList::FindPhoto(const std::string& no) const {
    for (const auto& p : items_) {
        if (p->No == no) {
            return p.get();
        }
    }
    return nullptr;
}

std::string TNikkiPhotoList::MaxNo() const {
    std::int64_t max = -1;
    for (const auto& p : items_) {
        max = std::max(max, ToInt64Def(p->No, -1));
    }
    return std::to_string(max);
}

void TNikkiPhotoList::UndoAddPhoto(const TNikkiPhoto* record) {
    std::erase_if(items_, [&](const auto& p) { return p.get() == record; });
}

TNikkiPhoto* TNikkiPhotoList::AddPhoto(const std::string& no, const std::string& folderName,
                                       const std::string& fileName) {
    items_.push_back(std::make_unique<TNikkiPhoto>(TNikkiPhoto{no, folderName, fileName}));
    return items_.back().get();
}

std::filesystem::path ThumbnailPath(const TNikkiPhotoList& c, const TNikkiPhoto& p) {
    return c.PhotoDir() / p.FolderName / "thumbnail" / p.FileName;
}

std::filesystem::path ReducedPath(const TNikkiPhotoList& c, const TNikkiPhoto& p) {
    return c.PhotoDir() / p.FolderName / "reduce" / p.FileName;
}

namespace {

const char* const kNotStored = "写真を保存できませんでした。";

// Every number in the way of a new photo: the catalogue's, and the name
// (before its extension) of every file in the month folders and their
// reduce and thumbnail subfolders that is a photo number.
std::set<std::int64_t> NumbersInUse(const TNikkiPhotoList& catalogue) {
    std::set<std::int64_t> used;
    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        const std::int64_t n = ToInt64Def(catalogue[i]->No, -1);
        if (n >= 0) {
            used.insert(n);
        }
    }
    namespace fs = std::filesystem;
    auto collect = [&](const fs::path& folder) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string stem = it->path().stem().string();
            const std::int64_t n = ToInt64Def(stem, -1);
            if (n >= 0 && std::to_string(n) == stem) {
                used.insert(n);
            }
        }
    };
    std::error_code ec;
    for (fs::directory_iterator it(catalogue.PhotoDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirEc;
        if (it->is_directory(dirEc)) {
            collect(it->path());
            collect(it->path() / "reduce");
            collect(it->path() / "thumbnail");
        }
    }
    return used;
}

std::int64_t FirstFree(const TNikkiPhotoList& catalogue, const std::set<std::int64_t>& used) {
    std::int64_t n = ToInt64Def(catalogue.MaxNo(), -1) + 1;
    while (used.count(n)) {
        ++n;
    }
    return n;
}

// The files of one import attempt; removed again unless kept.
class WrittenFiles final {
public:
    WrittenFiles() = default;
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;
    ~WrittenFiles() { RemoveAll(); }

    void Add(std::filesystem::path p) { files_.push_back(std::move(p)); }
    void Keep() { files_.clear(); }
    void RemoveAll() {
        for (const auto& p : files_) {
            std::error_code ec;
            if (!std::filesystem::remove(p, ec) && ec) {
                LogFileProblem("cannot remove", p, ec.message());
            }
        }
        files_.clear();
    }

private:
    std::vector<std::filesystem::path> files_;
};

void MakeMonthFolder(const std::filesystem::path& month) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(month, ec)) {
        // The subfolders are made only together with a new month folder.
        fs::create_directories(month, ec);
        if (!ec) {
            fs::create_directory(month / "reduce", ec);
        }
        if (!ec) {
            fs::create_directory(month / "thumbnail", ec);
        }
        if (ec) {
            throw PhotoError(PhotoError::Kind::NotStored, kNotStored,
                             "cannot make " + month.string() + ": " + ec.message());
        }
    }
    for (const char* sub : {"reduce", "thumbnail"}) {
        if (!fs::is_directory(month / sub, ec)) {
            throw PhotoError(PhotoError::Kind::NotStored, "写真のフォルダーがありません: " + (month / sub).string(),
                             "missing folder " + (month / sub).string());
        }
    }
}

// The name of the reduced copy and the thumbnail, which the catalogue
// records. A JPEG's copies bear the name of its kept original, whatever its
// extension, as they always have. Another format's copies are JPEG named
// <number>.jpg, so that everything that reads the catalogue's name as JPEG
// (the photo view, the viewer, the same folder on Windows) keeps working; the
// kept original keeps its own extension beside them.
std::string CopyName(std::int64_t n, const std::string& original, PictureFormat format) {
    return format == PictureFormat::Jpeg ? original : std::to_string(n) + ".jpg";
}

// Stores a decoded picture: its file and copies under a free number, and its
// record in the catalogue.
TNikkiPhoto* Store(TNikkiPhotoList& catalogue, const std::filesystem::path& picked, const std::string& yyyymm,
                   const DamagedQuestion& askDamaged, const ScaledCopies& copies) {
    if (copies.damaged) {
        LogFileProblem("corrupt data in", picked, copies.damage);
        if (!askDamaged) {
            throw PhotoError(PhotoError::Kind::Damaged, "写真の一部が壊れているため、取り込みませんでした。",
                             copies.damage);
        }
        if (!askDamaged()) {
            return nullptr;
        }
    }

    const std::filesystem::path month = catalogue.PhotoDir() / yyyymm;
    MakeMonthFolder(month);
    std::set<std::int64_t> used = NumbersInUse(catalogue);
    std::int64_t n = FirstFree(catalogue, used);
    WrittenFiles written;
    std::string original, fileName;
    try {
        for (int attempt = 0;; ++attempt) {
            if (attempt == 1000) {
                throw files::FileError("no free photo number after 1000 tries in " + month.string());
            }
            while (used.count(n)) {
                ++n;
            }
            // A file that appeared since the look above belongs to someone
            // else: step past its number.
            used.insert(n);
            original = std::to_string(n) + picked.extension().string();
            fileName = CopyName(n, original, copies.format);
            if (!files::CopyExclusively(picked, month / original)) {
                continue;
            }
            written.Add(month / original);
            if (!files::CreateExclusively(month / "reduce" / fileName, copies.reduced)) {
                written.RemoveAll();
                continue;
            }
            written.Add(month / "reduce" / fileName);
            if (!files::CreateExclusively(month / "thumbnail" / fileName, copies.thumbnail)) {
                written.RemoveAll();
                continue;
            }
            written.Add(month / "thumbnail" / fileName);
            break;
        }
    } catch (const files::FileError& e) {
        throw PhotoError(PhotoError::Kind::NotStored, kNotStored, e.what());
    }
    TNikkiPhoto* record = catalogue.AddPhoto(std::to_string(n), yyyymm, fileName);
    if (!catalogue.SaveToFile()) {
        // The store has said that its file was not saved. Photo files without
        // a saved record would belong to no photo after the next start: the
        // import is taken back as a whole (the files go with `written`).
        catalogue.UndoAddPhoto(record);
        throw PhotoError(PhotoError::Kind::NotStored, "写真の一覧を保存できなかったため、写真を取り込みませんでした。");
    }
    written.Keep();
    // Which picture this number means here, should another computer give the
    // same number to another picture while the two are apart.
    NoteOwnPhoto(catalogue.Folder(), OwnPhoto{record->No,
                                              yyyymm,
                                              original,
                                              fileName,
                                              FileHash(month / original),
                                              files::ContentHash::Of(copies.reduced),
                                              files::ContentHash::Of(copies.thumbnail),
                                              {}});
    return record;
}

}  // namespace

std::string FreePhotoNumber(const TNikkiPhotoList& catalogue) {
    return std::to_string(FirstFree(catalogue, NumbersInUse(catalogue)));
}

namespace {

// Decode and shrink before anything is written: a bad file changes nothing.
// `decoded` gives the copies (or throws as the decode did).
TNikkiPhoto* ImportDecoded(TNikkiPhotoList& catalogue, const std::filesystem::path& picked, const std::string& yyyymm,
                           const DamagedQuestion& askDamaged, const std::function<ScaledCopies()>& decoded) {
    try {
        return Store(catalogue, picked, yyyymm, askDamaged, decoded());
    } catch (const PhotoError& e) {
        if (!e.cause().empty()) {
            LogFileProblem("cannot import", picked, e.cause());
        }
        throw;
    }
}

// How many pictures are decoded at once: one picture reader per core, when
// the readers run as children.
std::size_t DecodersFor(std::size_t pictures) {
    if (PictureReader().empty() || pictures < 2) {
        return 1;
    }
    return std::clamp<std::size_t>(processors::Usable(), 1, pictures);
}

}  // namespace

TNikkiPhoto* ImportPhoto(TNikkiPhotoList& catalogue, const std::filesystem::path& picked, const std::string& yyyymm,
                         const DamagedQuestion& askDamaged) {
    return ImportDecoded(catalogue, picked, yyyymm, askDamaged, [&] { return MakeScaledCopies(picked); });
}

std::vector<ImportOutcome> ImportPhotos(TNikkiPhotoList& catalogue, const std::vector<std::filesystem::path>& picked,
                                        const std::string& yyyymm, const DamagedQuestion& askDamaged,
                                        const BeforeEachImport& beforeEach) {
    // The pictures are decoded ahead, as many at once as there are cores,
    // each reader's memory a share of what is available; they are stored one
    // by one in their pick order, here, where the questions are asked.
    const std::size_t decoders = DecodersFor(picked.size());
    std::atomic<bool> stop{false};
    std::vector<std::future<ScaledCopies>> ahead(picked.size());
    std::size_t started = 0;
    const std::uint64_t grant = memory::Available() / decoders;
    const auto startNext = [&] {
        if (decoders > 1 && started < picked.size() && !stop) {
            ahead[started] = std::async(std::launch::async, [file = picked[started], grant, &stop] {
                return MakeScaledCopiesInReader(file, grant, [&stop] { return !stop.load(); });
            });
            ++started;
        }
    };
    // Ends the decodes still running, whatever way this returns.
    struct StopAll {
        std::atomic<bool>& stop;
        std::vector<std::future<ScaledCopies>>& ahead;
        ~StopAll() {
            stop = true;
            for (auto& f : ahead) {
                if (f.valid()) {
                    f.wait();
                }
            }
        }
    } stopAll{stop, ahead};
    // Keeps as many readers at work as there are decoders: a quick picture
    // done makes room for the next while a slow one still runs.
    const auto topUp = [&](std::size_t from) {
        std::size_t running = 0;
        for (std::size_t k = from; k < started; ++k) {
            if (ahead[k].wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++running;
            }
        }
        for (; running < decoders && started < picked.size() && !stop; ++running) {
            startNext();
        }
    };
    topUp(0);
    std::vector<ImportOutcome> outcomes;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        if (beforeEach && !beforeEach(i)) {
            break;
        }
        ImportOutcome o;
        o.picked = picked[i];
        try {
            o.record = ImportDecoded(catalogue, picked[i], yyyymm, askDamaged, [&] {
                if (decoders == 1) {
                    return MakeScaledCopies(picked[i]);
                }
                // The window keeps painting while this picture's reader works.
                while (ahead[i].wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                    if (!DecodeGoesOn()) {
                        stop = true;
                    }
                    topUp(i);
                }
                topUp(i + 1);
                return ahead[i].get();
            });
        } catch (const PhotoError& e) {
            if (e.kind() == PhotoError::Kind::Stopped) {
                break;  // the person stopped the import: no failure to tell
            }
            o.error = e.what();
        }
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

std::string FailedImportsText(const std::vector<ImportOutcome>& outcomes) {
    std::string text;
    for (const ImportOutcome& o : outcomes) {
        if (!o.record && !o.error.empty()) {
            text += "\n\n" + o.picked.filename().string() + "\n" + o.error;
        }
    }
    return text.empty() ? text : "次の写真を取り込めませんでした。" + text;
}

}  // namespace harvelle
