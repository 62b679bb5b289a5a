/*
 * Turns the garden's records into keyed history items and back, so that versions of the garden's
 * file changed apart can be merged. ItemsOf packs the records, RecordsOf unpacks them through
 * AddContent, and JoinContents settles several contents of one record. Enable hands these steps to
 * the garden's DataFile as hooks that work on the garden's own records. A field added to a record
 * has to be added to its ItemOf and to AddContent together, because a content is recognised by its
 * kind and its exact number of fields.
 */
#include "garden/GardenMerge.h"

#include <algorithm>
#include <stdexcept>

#include "store/History.h"
#include "store/Merge.h"
#include "store/SyncState.h"

namespace harvelle {
namespace {

// Each record's content starts with its kind.
const char* const kBed = "kukaku";
const char* const kPlan = "sakutsuke";
const char* const kFamily = "kazoku";

history::Item ItemOf(const TBed& b) {
    return {"k:" + b.Id, history::Pack({kBed, b.Id, b.Name, std::to_string(b.X), std::to_string(b.Y),
                                        std::to_string(b.W), std::to_string(b.H), std::to_string(b.Retired)})};
}
history::Item ItemOf(const TBedPlan& p) {
    // Bed and year make the key, so family and note can change while the plan stays the same
    // record: bed "ab" in 2025 is "p:ab:2025".
    return {"p:" + p.Bed + ":" + std::to_string(p.Year),
            history::Pack({kPlan, p.Bed, std::to_string(p.Year), p.Family, p.Note})};
}
history::Item ItemOf(const TCropFamily& f) {
    return {"f:" + f.Crop, history::Pack({kFamily, f.Crop, f.Family, std::to_string(f.RestYears)})};
}

std::vector<history::Item> ItemsOf(const GardenRecords& records) {
    std::vector<history::Item> items;
    items.reserve(records.beds.size() + records.plans.size() + records.families.size());
    for (const TBed& b : records.beds) {
        items.push_back(ItemOf(b));
    }
    for (const TBedPlan& p : records.plans) {
        items.push_back(ItemOf(p));
    }
    for (const TCropFamily& f : records.families) {
        items.push_back(ItemOf(f));
    }
    // The file's reader does not refuse two records of one identity, such as two plans for the
    // same bed and year, so keys can repeat up to here.
    history::MakeKeysUnique(items);
    return items;
}

// Adds the record a content holds; throws when it is malformed.
void AddContent(const std::string& content, GardenRecords& out) {
    const std::vector<std::string> f = history::Unpack(content);
    // The same bounds as the file's.
    constexpr int kMax = TGarden::kMaxCentimetres;
    if (f.size() == 8 && f[0] == kBed) {
        // Retired is packed as a plain number, so 0 for a bed in use is valid here, while the file
        // writes an empty attribute for it.
        out.beds.push_back({f[1], f[2], GardenNumber(f[3], 0, kMax), GardenNumber(f[4], 0, kMax),
                            GardenNumber(f[5], 1, kMax), GardenNumber(f[6], 1, kMax), GardenNumber(f[7], 0, 9999)});
    } else if (f.size() == 5 && f[0] == kPlan) {
        out.plans.push_back({f[1], GardenNumber(f[2], 1, 9999), f[3], f[4]});
    } else if (f.size() == 4 && f[0] == kFamily) {
        out.families.push_back({f[1], f[2], GardenNumber(f[3], 0, 20)});
    } else {
        throw std::runtime_error("a record of the garden is malformed");
    }
}

GardenRecords RecordsOf(const std::vector<history::Item>& items) {
    GardenRecords records;
    for (const history::Item& item : items) {
        AddContent(item.content, records);
    }
    return records;
}

// Siblings: the content that sorts last goes first, whatever order they
// came in; two plans keep both notes.
std::string JoinContents(const std::vector<std::string>& contents) {
    // Needs at least one content, as the front is read unconditionally. Sorting a copy makes the
    // result independent of the order of arrival.
    std::vector<std::string> sorted = contents;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    GardenRecords first;
    AddContent(sorted.front(), first);
    if (first.plans.empty()) {
        // A bed or a crop's family is not mixed field by field: the content that sorts last is
        // taken whole.
        return sorted.front();
    }
    // The family comes from the content that sorts last; only the notes of the others are added to
    // it.
    TBedPlan plan = first.plans.front();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        GardenRecords other;
        AddContent(sorted[i], other);
        if (!other.plans.empty()) {
            plan.Note = merge::JoinTexts(plan.Note, other.plans.front().Note);
        }
    }
    return ItemOf(plan).content;
}

}  // namespace

void GardenMerging::Enable(TGarden& garden, const ProgramFolder& folder) {
    HistoryHooks hooks;
    hooks.read = [](const xml::Document& doc, std::vector<history::Item>& out) {
        GardenRecords fresh;
        try {
            GardenFormat().read(doc, fresh);
        } catch (...) {
            // The records read before the failure are still handed out, then the error goes on to
            // the caller.
            out = ItemsOf(fresh);
            throw;
        }
        out = ItemsOf(fresh);
    };
    hooks.write = [](const std::vector<history::Item>& items) { return WriteWhole(GardenFormat(), RecordsOf(items)); };
    // The hooks keep this address and the garden's reference; both stay valid because a TGarden
    // cannot be copied and owns the file that holds the hooks.
    GardenRecords* records = &garden.records_;
    hooks.memory = [records] { return ItemsOf(*records); };
    hooks.writeMemory = [records]() -> std::optional<std::string> { return WriteWhole(GardenFormat(), *records); };
    hooks.adopt = [&garden](const std::vector<history::Item>& items) {
        garden.records_ = RecordsOf(items);
        // Adopted records replace those in memory, so views have to learn of it as they do after a
        // load.
        ++garden.changes_;
    };
    hooks.codec.join = JoinContents;
    hooks.codec.readable = [](const std::string& content) {
        try {
            GardenRecords probe;
            AddContent(content, probe);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    hooks.recordWord = "区画";
    garden.file_.EnableMerge(std::move(hooks), folder);
}

}  // namespace harvelle
