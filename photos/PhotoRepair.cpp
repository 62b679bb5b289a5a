#include "photos/PhotoRepair.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/OwnPhotos.h"
#include "store/SyncConflicts.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;

// The content hash of each file looked at, read once for the whole repair.
class Hashes {
public:
    std::uint64_t Of(const fs::path& file) {
        const auto it = known_.find(file);
        if (it != known_.end()) {
            return it->second;
        }
        return known_.emplace(file, FileHash(file)).first->second;
    }

private:
    std::map<fs::path, std::uint64_t> known_;
};

// The conflict copies in each folder looked at, the folder listed once for the
// whole repair (a month holds a hundred photos, each of which asks). Forgotten
// after files were moved.
class Copies {
public:
    const std::vector<fs::path>& Of(const fs::path& file) {
        const fs::path folder = file.parent_path();
        auto it = folders_.find(folder);
        if (it == folders_.end()) {
            it = folders_.emplace(folder, ConflictCopiesIn(folder)).first;
        }
        static const std::vector<fs::path> none;
        const auto copies = it->second.find(file.filename().string());
        return copies == it->second.end() ? none : copies->second;
    }
    void Forget() { folders_.clear(); }

private:
    std::map<fs::path, ConflictCopies> folders_;
};

// The catalogue's records by their folder and file, the first of each as the
// catalogue lists them; kept up with the records the repair adds.
class RecordsByFile {
public:
    explicit RecordsByFile(const TNikkiPhotoList& catalogue) {
        for (std::size_t i = 0; i < catalogue.Count(); ++i) {
            Add(catalogue[i]);
        }
    }
    TNikkiPhoto* Find(const OwnPhoto& p) const {
        const auto it = records_.find({p.FolderName, p.FileName});
        return it == records_.end() ? nullptr : it->second;
    }
    void Add(TNikkiPhoto* record) {
        if (record) {
            records_.emplace(std::pair{record->FolderName, record->FileName}, record);
        }
    }

private:
    std::map<std::pair<std::string, std::string>, TNikkiPhoto*> records_;
};

// One step of a renumbering: a file moved (or, where nothing may leave the
// name, copied) to a new name.
struct Step {
    fs::path from, to;
    bool copy = false;
};

// How this computer's version of the file at `at` (at the name, or in one of
// its conflict copies) comes to `target`. Where ours sits at the name and
// another version in a conflict copy, that one takes the freed name. With no
// other version, ours stays at the name too (copied), so that no record
// loses its file. Nothing when ours is nowhere.
std::optional<std::vector<Step>> PlanOurs(const fs::path& at, const fs::path& target, std::uint64_t ours,
                                          Hashes& hashes, Copies& listed) {
    const std::vector<fs::path> copies = listed.Of(at);
    if (hashes.Of(at) == ours) {
        for (const fs::path& c : copies) {
            const std::uint64_t h = hashes.Of(c);
            if (h != 0 && h != ours) {
                return std::vector<Step>{{at, target}, {c, at}};
            }
        }
        return std::vector<Step>{{at, target, true}};
    }
    for (const fs::path& c : copies) {
        if (hashes.Of(c) == ours) {
            return std::vector<Step>{{c, target}};
        }
    }
    return std::nullopt;
}

// Takes the steps in order; when one fails, those taken are undone in
// reverse, so that a photo is renumbered whole or not at all.
bool TakeSteps(const std::vector<Step>& steps) {
    std::vector<const Step*> done;
    for (const Step& s : steps) {
        bool ok = false;
        try {
            ok = s.copy ? files::CopyExclusively(s.from, s.to) : files::MoveNoReplace(s.from, s.to);
        } catch (const std::exception& e) {
            LogFileProblem("cannot renumber", s.from, e.what());
        }
        if (!ok) {
            LogFileProblem("cannot renumber", s.from, "cannot take it to " + s.to.string() + "; undone");
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                const Step& back = **it;
                std::error_code ec;
                const bool undone = back.copy ? fs::remove(back.to, ec) : [&] {
                    try {
                        return files::MoveNoReplace(back.to, back.from);
                    } catch (const std::exception&) {
                        return false;
                    }
                }();
                if (!undone) {
                    LogFileProblem("cannot undo the renumbering of", back.from, "it stays at " + back.to.string());
                }
            }
            return false;
        }
        done.push_back(&s);
    }
    return true;
}

// `name` with the number `from` at its start changed to `to`.
std::string Renamed(const std::string& name, const std::string& from, const std::string& to) {
    if (name.compare(0, from.size(), from) == 0 && (name.size() == from.size() || name[from.size()] == '.')) {
        return to + name.substr(from.size());
    }
    return to + fs::path(name).extension().string();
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
    Hashes hashes;
    Copies listed;
    RecordsByFile records(catalogue);
    bool logChanged = false, catalogueChanged = false;
    for (OwnPhoto& p : photos) {
        const fs::path month = catalogue.PhotoDir() / p.FolderName;
        const TNikkiPhoto* record = records.Find(p);
        if (!record) {
            // A repair whose catalogue could not be saved: the files were
            // renamed, the record is added again. (Not into a catalogue that
            // holds nothing: one that could not be read.)
            if (catalogue.Count() > 0 && !catalogue.FindPhoto(p.No) && p.reducedHash != 0 &&
                FileHash(month / "reduce" / p.FileName) == p.reducedHash) {
                records.Add(catalogue.AddPhoto(p.No, p.FolderName, p.FileName));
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
        const std::vector<fs::path> copies = listed.Of(reduced);
        if (copies.empty()) {
            continue;
        }
        const std::uint64_t atName = hashes.Of(reduced);
        if (atName == 0 || atName == p.reducedHash) {
            continue;
        }
        if (std::none_of(copies.begin(), copies.end(),
                         [&](const fs::path& c) { return hashes.Of(c) == p.reducedHash; })) {
            continue;
        }
        // Our photo lost the number: every move decided first, then taken
        // together.
        const std::string from = p.No;
        const std::string to = FreePhotoNumber(catalogue);
        const std::string original = Renamed(p.Original, from, to);
        const std::string fileName = Renamed(p.FileName, from, to);
        std::vector<Step> steps;
        bool planned = true;
        for (const auto& [at, target, hash, needed] :
             {std::tuple{month / p.Original, month / original, p.originalHash, false},
              std::tuple{month / "thumbnail" / p.FileName, month / "thumbnail" / fileName, p.thumbnailHash, false},
              std::tuple{reduced, month / "reduce" / fileName, p.reducedHash, true}}) {
            const auto plan = PlanOurs(at, target, hash, hashes, listed);
            if (plan) {
                steps.insert(steps.end(), plan->begin(), plan->end());
            } else if (needed) {
                planned = false;
            }
        }
        // Whether they are taken or undone, the folders are listed again.
        const bool taken = planned && TakeSteps(steps);
        if (planned) {
            listed.Forget();
        }
        if (!taken) {
            LogFileProblem("cannot renumber", reduced, "left as it is");
            continue;
        }
        records.Add(catalogue.AddPhoto(to, p.FolderName, fileName));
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
