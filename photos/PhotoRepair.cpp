#include "photos/PhotoRepair.h"

#include <filesystem>
#include <map>
#include <set>

#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/OwnPhotos.h"
#include "store/SyncConflicts.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;

// Puts this computer's version of the file at `at` (at the name, or in one of
// its conflict copies) under `target`. Where ours sits at the name and
// another version in a conflict copy, that one takes the freed name. With no
// other version, ours stays at the name too (copied), so that no record
// loses its file. Returns whether ours is now at the target.
bool MoveOurs(const fs::path& at, const fs::path& target, std::uint64_t ours) {
    const std::vector<fs::path> copies = ConflictCopiesOf(at);
    if (FileHash(at) == ours) {
        for (const fs::path& c : copies) {
            const std::uint64_t h = FileHash(c);
            if (h != 0 && h != ours) {
                if (!files::MoveNoReplace(at, target)) {
                    return false;
                }
                if (!files::MoveNoReplace(c, at)) {
                    LogFileProblem("cannot move back", c, "a file appeared at " + at.string());
                }
                return true;
            }
        }
        return files::CopyExclusively(at, target);
    }
    for (const fs::path& c : copies) {
        if (FileHash(c) == ours) {
            return files::MoveNoReplace(c, target);
        }
    }
    return false;
}

// `name` with the number `from` at its start changed to `to`.
std::string Renamed(const std::string& name, const std::string& from, const std::string& to) {
    if (name.compare(0, from.size(), from) == 0 && (name.size() == from.size() || name[from.size()] == '.')) {
        return to + name.substr(from.size());
    }
    return to + fs::path(name).extension().string();
}

TNikkiPhoto* RecordOfFiles(const TNikkiPhotoList& catalogue, const OwnPhoto& p) {
    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        if (catalogue[i]->FolderName == p.FolderName && catalogue[i]->FileName == p.FileName) {
            return catalogue[i];
        }
    }
    return nullptr;
}

// The entries noted for the photo get `to` in place of `from`.
std::size_t Renumber(TNikki& nikki, const OwnPhoto& p, const std::string& from, const std::string& to) {
    std::size_t changed = 0;
    for (const EntryIdentity& id : p.entries) {
        const TNikkiYear* y = nikki.Years.FindYear(id.Year);
        const TNikkiMonth* m = y ? y->Months.FindMonth(id.Month) : nullptr;
        if (!m) {
            continue;
        }
        for (TNikkiDay* e : m->Days) {
            if (e->Day != id.Day || e->SDate != id.SDate) {
                continue;
            }
            bool any = false;
            for (std::string& no : e->Images) {
                if (no == from) {
                    no = to;
                    any = true;
                }
            }
            changed += any ? 1 : 0;
        }
    }
    return changed;
}

}  // namespace

PhotoRepairResult RepairPhotoNumbers(TNikkiPhotoList& catalogue, TNikki& nikki) {
    PhotoRepairResult result;
    const OwnPhotoLog log(catalogue.Folder());
    std::vector<OwnPhoto> photos = log.Load();
    bool logChanged = false, catalogueChanged = false;
    for (OwnPhoto& p : photos) {
        const fs::path month = catalogue.PhotoDir() / p.FolderName;
        const TNikkiPhoto* record = RecordOfFiles(catalogue, p);
        if (!record) {
            // A repair whose catalogue could not be saved: the files were
            // renamed, the record is added again. (Not into a catalogue that
            // holds nothing: one that could not be read.)
            if (catalogue.Count() > 0 && !catalogue.FindPhoto(p.No) && p.reducedHash != 0 &&
                FileHash(month / "reduce" / p.FileName) == p.reducedHash) {
                catalogue.AddPhoto(p.No, p.FolderName, p.FileName);
                catalogueChanged = true;
            }
            continue;
        }
        if (record->No != p.No) {
            // A catalogue merge gave our record another number.
            const std::string from = p.No;
            p.No = record->No;
            result.entriesChanged += Renumber(nikki, p, from, p.No);
            result.renumbered.emplace_back(from, p.No);
            logChanged = true;
            continue;
        }
        const fs::path reduced = month / "reduce" / p.FileName;
        const std::vector<fs::path> copies = ConflictCopiesOf(reduced);
        if (copies.empty()) {
            continue;
        }
        const std::uint64_t atName = FileHash(reduced);
        if (atName == 0 || atName == p.reducedHash) {
            continue;
        }
        if (std::none_of(copies.begin(), copies.end(),
                         [&](const fs::path& c) { return FileHash(c) == p.reducedHash; })) {
            continue;
        }
        // Our photo lost the number.
        const std::string from = p.No;
        const std::string to = FreePhotoNumber(catalogue);
        const std::string original = Renamed(p.Original, from, to);
        const std::string fileName = Renamed(p.FileName, from, to);
        try {
            MoveOurs(month / p.Original, month / original, p.originalHash);
            MoveOurs(month / "thumbnail" / p.FileName, month / "thumbnail" / fileName, p.thumbnailHash);
            if (!MoveOurs(reduced, month / "reduce" / fileName, p.reducedHash)) {
                LogFileProblem("cannot renumber", reduced, "the new name is taken");
                continue;
            }
        } catch (const std::exception& e) {
            LogFileProblem("cannot renumber", reduced, e.what());
            continue;
        }
        catalogue.AddPhoto(to, p.FolderName, fileName);
        catalogueChanged = true;
        p.No = to;
        p.Original = original;
        p.FileName = fileName;
        result.entriesChanged += Renumber(nikki, p, from, to);
        result.renumbered.emplace_back(from, to);
        logChanged = true;
    }
    if (catalogueChanged && !catalogue.SaveToFile()) {
        result.saved = false;
    }
    if (result.entriesChanged > 0 && !nikki.SaveToFile()) {
        result.saved = false;
    }
    if (logChanged) {
        log.Save(photos);
    }
    return result;
}

std::vector<fs::path> PhotoFoldersToWatch(const TNikkiPhotoList& catalogue) {
    // Each month's folders are listed once: a long catalogue has thousands
    // of records, and a look at each file would read as many inodes at the
    // start.
    std::map<std::string, std::set<std::string>> present;  // "yyyymm/reduce" -> names
    const auto has = [&](const std::string& month, const char* sub, const std::string& name) {
        const std::string key = month + "/" + sub;
        auto it = present.find(key);
        if (it == present.end()) {
            std::set<std::string> names;
            std::error_code ec;
            for (fs::directory_iterator d(catalogue.PhotoDir() / month / sub, ec), end; !ec && d != end;
                 d.increment(ec)) {
                names.insert(d->path().filename().string());
            }
            it = present.emplace(key, std::move(names)).first;
        }
        return it->second.count(name) > 0;
    };
    std::set<std::string> months;
    for (std::size_t i = 0; i < catalogue.Count(); ++i) {
        const TNikkiPhoto& p = *catalogue[i];
        if (!has(p.FolderName, "reduce", p.FileName) || !has(p.FolderName, "thumbnail", p.FileName)) {
            months.insert(p.FolderName);
        }
    }
    for (const OwnPhoto& p : OwnPhotoLog(catalogue.Folder()).Load()) {
        months.insert(p.FolderName);
    }
    std::vector<fs::path> folders;
    for (const std::string& m : months) {
        for (const fs::path& dir :
             {catalogue.PhotoDir() / m, catalogue.PhotoDir() / m / "reduce", catalogue.PhotoDir() / m / "thumbnail"}) {
            folders.push_back(dir);
        }
    }
    return folders;
}

std::string FoldersMark(const std::vector<fs::path>& folders) {
    std::string mark;
    for (const fs::path& dir : folders) {
        std::error_code ec;
        const auto t = fs::last_write_time(dir, ec);
        mark += (ec ? std::string("-") : std::to_string(t.time_since_epoch().count())) + '\n';
    }
    return mark;
}

}  // namespace harvelle
