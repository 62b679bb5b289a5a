/*
 * Holds photo records in memory, reads and writes them as NikkiPhoto.xml, and imports new picture
 * files. Loading fills a separate list and swaps it in when DataFile::TakesFresh accepts the
 * result, so otherwise the current records stay. ImportPhoto scales the picture, takes the next
 * number after MaxNo, writes the original and two scaled copies into the month folder, and then
 * adds and saves a record. ThumbnailPath and ReducedPath rebuild the places of those copies from a
 * record.
 */
#include "entry/PhotoStore.h"

#include <filesystem>
#include <stdexcept>

#include "entry/ImagePipeline.h"
#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（NikkiPhotoList）。";
const char* const kSaveFailed = "データの保存に失敗しました（NikkiPhoto）。";

// A file that parses but lacks what a record needs.
struct MissingNumber : std::runtime_error {
    MissingNumber() : std::runtime_error("incomplete record") {}
};

// A missing child reads as empty text, while a missing "no" attribute ends the whole load with
// MissingNumber.
std::string FirstChildText(const xml::Node& node, const char* name) {
    const auto children = node.Children(name);
    return children.empty() ? std::string() : children.front().Text();
}

}  // namespace

TNikkiPhotoList::TNikkiPhotoList(ProgramFolder folder, Notifier& notifier)
    : folder_(std::move(folder)),
      file_(folder_.DataFile("NikkiPhoto.xml"), notifier, kReadFailed, kSaveFailed, folder_.beforeSave) {}

std::string TNikkiPhotoList::FilePath() const { return file_.Path().string(); }

void TNikkiPhotoList::LoadFromFile() {
    std::vector<std::unique_ptr<TNikkiPhoto>> fresh;
    const auto result = file_.Load([&](const xml::Document& doc) {
        std::error_code ec;
        for (const xml::Node& node : doc.Select("/data/NikkiPhoto")) {
            auto no = node.Attribute("no");
            if (!no) {
                throw MissingNumber();
            }
            auto p = std::make_unique<TNikkiPhoto>();
            p->No = *no;
            p->FolderName = FirstChildText(node, "FolderName");
            p->FileName = FirstChildText(node, "file");
            // A record is kept when its reduced copy is on disk. With ec given, a failing check
            // returns false instead of throwing, so that record is left out too.
            if (std::filesystem::exists(ReducedPath(*this, *p), ec)) {
                fresh.push_back(std::move(p));
            }
        }
    });
    if (DataFile::TakesFresh(result)) {
        // The old records die with fresh when the method returns, so pointers from FindPhoto or
        // AddPhoto must not be kept across a load.
        items_.swap(fresh);
    }
}

bool TNikkiPhotoList::SaveToFile() {
    return file_.Save([&](xml::Node& root) {
        for (const auto& p : items_) {
            xml::Node node = root.AppendElement("NikkiPhoto");
            node.SetAttribute("no", p->No);
            node.AppendElement("FolderName").SetText(p->FolderName);
            node.AppendElement("file").SetText(p->FileName);
        }
    });
}

// Numbers are compared as text, so "7" does not find "07". With duplicates the first record wins,
// and an unknown number gives null.
TNikkiPhoto* TNikkiPhotoList::FindPhoto(const std::string& no) const {
    for (const auto& p : items_) {
        if (p->No == no) {
            return p.get();
        }
    }
    return nullptr;
}

std::string TNikkiPhotoList::MaxNo() const {
    // Compared as integers because text order would put "3" above "12". A number that does not
    // parse counts as -1, and so does an empty list.
    std::int64_t max = -1;
    for (const auto& p : items_) {
        max = std::max(max, ToInt64Def(p->No, -1));
    }
    return std::to_string(max);
}

// Changes memory only; the caller saves. The returned pointer stays valid as the list grows,
// because the vector moves the owning pointers and not the records.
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

TNikkiPhoto* ImportPhoto(TNikkiPhotoList& catalogue, const std::filesystem::path& picked, const std::string& yyyymm) {
    // Read once; decode and shrink before anything is written: a bad file
    // changes nothing.
    std::unique_ptr<files::MappedFile> mapped;
    try {
        mapped = std::make_unique<files::MappedFile>(picked);
    } catch (const files::FileError&) {
        throw PhotoError("写真のファイルを開けませんでした: " + picked.string());
    }
    const ScaledCopies copies = MakeScaledCopiesFromBytes(mapped->Bytes());
    mapped.reset();

    // An empty catalogue gives -1 + 1, so the first photo is number 0; after "3" and "12" comes
    // 13. Picking cat.jpg then makes 13.jpg, the name used in all three folders.
    const std::string number = std::to_string(ToInt64Def(catalogue.MaxNo(), -1) + 1);
    const std::string fileName = number + picked.extension().string();
    const std::filesystem::path month = catalogue.PhotoDir() / yyyymm;
    std::error_code ec;
    if (!std::filesystem::exists(month, ec)) {
        // The subfolders are made only together with a new month folder.
        std::filesystem::create_directories(month);
        std::filesystem::create_directory(month / "reduce");
        std::filesystem::create_directory(month / "thumbnail");
    }
    files::CopyAtomically(picked, month / fileName);
    // An existing month folder may lack a subfolder; the import then stops here, before any record
    // names the photo.
    for (const char* sub : {"reduce", "thumbnail"}) {
        if (!std::filesystem::is_directory(month / sub, ec)) {
            throw files::FileError("写真のフォルダーがありません: " + (month / sub).string());
        }
    }
    files::ReplaceAtomically(month / "reduce" / fileName, copies.reduced);
    files::ReplaceAtomically(month / "thumbnail" / fileName, copies.thumbnail);
    // The record comes last, so it never points at copies that were not yet written.
    TNikkiPhoto* record = catalogue.AddPhoto(number, yyyymm, fileName);
    catalogue.SaveToFile();
    return record;
}

}  // namespace harvelle
