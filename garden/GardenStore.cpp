/*
 * Keeps the garden's beds, plans and own crop families in memory and moves them to and from its
 * XML file. GardenFormat joins the file's shape with ReadGarden and WriteGarden, and DataFile uses
 * it for loading and saving. The editing methods change only the memory; nothing reaches the file
 * through them until SaveToFile is called. Each edit that takes effect raises the change counter,
 * which views compare to know when to redraw. Reading checks numbers strictly and throws, whereas
 * beds added or updated in the program are clamped into range.
 */
#include "garden/GardenStore.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <stdexcept>

#include "garden/GardenMerge.h"
#include "platform/XmlDocument.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（NikkiHatake）。";
const char* const kSaveFailed = "データの保存に失敗しました（NikkiHatake）。";

// What SaveToFile writes, and all that a load keeps.
const xml::Shape kShape{"data",
                        {},
                        false,
                        false,
                        {{"kukaku", {"id", "name", "x", "y", "w", "h", "retired"}, false, true, {}},
                         {"sakutsuke", {"kukaku", "year", "family"}, true, true, {}},
                         {"kazoku", {"crop", "family", "rest"}, false, true, {}}}};

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

// Only a missing attribute throws. An empty value passes, so a caller that can't accept one, as
// for a bed's id or a crop's name, has to test for it.
std::string Required(const xml::Node& node, const char* name) {
    auto value = node.Attribute(name);
    if (!value) {
        throw ReadProblem();
    }
    return std::move(*value);
}

// Appends to `fresh` record by record, so after a throw it holds what came before the bad record.
// The merge's read hook passes that part on.
void ReadGarden(const xml::Document& doc, GardenRecords& fresh) {
    for (const xml::Node& node : doc.Select("/data/kukaku")) {
        TBed bed;
        bed.Id = Required(node, "id");
        if (bed.Id.empty()) {
            throw ReadProblem();
        }
        bed.Name = Required(node, "name");
        bed.X = GardenNumber(Required(node, "x"), 0, TGarden::kMaxCentimetres);
        bed.Y = GardenNumber(Required(node, "y"), 0, TGarden::kMaxCentimetres);
        // Sizes from 1 are accepted here although Bound raises drawn beds to 10: a width of 5 in
        // the file stays 5 until that bed is updated.
        bed.W = GardenNumber(Required(node, "w"), 1, TGarden::kMaxCentimetres);
        bed.H = GardenNumber(Required(node, "h"), 1, TGarden::kMaxCentimetres);
        const std::string retired = node.Attribute("retired").value_or("");
        // A missing or empty attribute means the bed is in use. A written "0" is refused, since a
        // retirement year starts at 1.
        bed.Retired = retired.empty() ? 0 : GardenNumber(retired, 1, 9999);
        fresh.beds.push_back(std::move(bed));
    }
    for (const xml::Node& node : doc.Select("/data/sakutsuke")) {
        TBedPlan plan;
        plan.Bed = Required(node, "kukaku");
        plan.Year = GardenNumber(Required(node, "year"), 1, 9999);
        plan.Family = Required(node, "family");
        plan.Note = node.Text();
        fresh.plans.push_back(std::move(plan));
    }
    for (const xml::Node& node : doc.Select("/data/kazoku")) {
        TCropFamily family;
        family.Crop = Required(node, "crop");
        family.Family = Required(node, "family");
        family.RestYears = GardenNumber(Required(node, "rest"), 0, 20);
        if (family.Crop.empty()) {
            throw ReadProblem();
        }
        fresh.families.push_back(std::move(family));
    }
}

void WriteGarden(xml::Writer& w, const GardenRecords& records) {
    for (const TBed& bed : records.beds) {
        w.Open("kukaku");
        w.Attribute("id", bed.Id);
        w.Attribute("name", bed.Name);
        w.Attribute("x", std::to_string(bed.X));
        w.Attribute("y", std::to_string(bed.Y));
        w.Attribute("w", std::to_string(bed.W));
        w.Attribute("h", std::to_string(bed.H));
        // The empty text for a bed in use is what ReadGarden turns back into 0.
        w.Attribute("retired", bed.Retired == 0 ? std::string() : std::to_string(bed.Retired));
        w.Close();
    }
    for (const TBedPlan& plan : records.plans) {
        w.Open("sakutsuke");
        w.Attribute("kukaku", plan.Bed);
        w.Attribute("year", std::to_string(plan.Year));
        w.Attribute("family", plan.Family);
        // The note is the element's text and not an attribute, so it follows the attributes.
        w.Text(plan.Note);
        w.Close();
    }
    for (const TCropFamily& family : records.families) {
        w.Open("kazoku");
        w.Attribute("crop", family.Crop);
        w.Attribute("family", family.Family);
        w.Attribute("rest", std::to_string(family.RestYears));
        w.Close();
    }
}

// Clamps each number by itself: an x of -20 becomes 0 and a width of 3 becomes 10. Id, name and
// retirement year are left as they are.
void Bound(TBed& bed) {
    bed.X = std::clamp(bed.X, 0, TGarden::kMaxCentimetres);
    bed.Y = std::clamp(bed.Y, 0, TGarden::kMaxCentimetres);
    bed.W = std::clamp(bed.W, 10, TGarden::kMaxCentimetres);
    bed.H = std::clamp(bed.H, 10, TGarden::kMaxCentimetres);
}

// Sixteen hex digits: two computers drawing beds apart never name two the same.
std::string NewBedId() {
    // Seeded once for the whole run; later calls continue the same sequence.
    static std::mt19937_64 random{std::random_device{}()};
    static const char* const kHex = "0123456789abcdef";
    std::uint64_t bits = random();
    std::string id(16, '0');
    for (char& c : id) {
        // Each digit takes the lowest four bits and the shift brings up the next four, so 64 bits
        // fill exactly sixteen digits. Bits ending in hex 1f give an id that starts with "f1".
        c = kHex[bits & 15U];
        bits >>= 4U;
    }
    return id;
}

}  // namespace

int GardenNumber(const std::string& text, int lo, int hi) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading space or plus sign and ignores the locale. It stops at the first
    // character that doesn't fit, so "12a" is refused because `ptr` falls short of the end; a
    // number too large for an int is refused through `ec`.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) {
        throw std::runtime_error("a number of the garden is malformed");
    }
    return value;
}

const RecordFormat<GardenRecords>& GardenFormat() {
    static const RecordFormat<GardenRecords> format{kShape, ReadGarden, WriteGarden};
    return format;
}

TGarden::TGarden(const ProgramFolder& folder, Notifier& notifier)
    : file_(folder.DataFile("NikkiHatake.xml"), notifier, kReadFailed, kSaveFailed, kShape, folder.beforeSave) {
    file_.LimitSize(kMaxBytes);
    // Runs last, when the records and the counter the hooks refer to exist. Both are declared
    // before `file_`, so they also outlive it on destruction.
    GardenMerging::Enable(*this, folder);
}

std::string TGarden::FilePath() const { return file_.Path().string(); }

void TGarden::LoadFromFile() {
    // Counted before the load and whatever its outcome, so views redraw even when the records turn
    // out the same.
    ++changes_;
    file_.LoadInto(GardenFormat(), records_);
}

bool TGarden::SaveToFile() { return file_.Save(GardenFormat(), records_); }

// The pointer leads into the vector of beds: adding a bed, clearing or loading can leave it
// dangling.
const TBed* TGarden::FindBed(std::string_view id) const {
    const auto it = std::find_if(records_.beds.begin(), records_.beds.end(), [&](const TBed& b) { return b.Id == id; });
    return it == records_.beds.end() ? nullptr : &*it;
}

const TBed& TGarden::AddBed(std::string name, int x, int y, int w, int h) {
    ++changes_;
    TBed bed{NewBedId(), std::move(name), x, y, w, h, 0};
    // Draws again while a bed of this garden already has the id, since rows and plans find their
    // bed by it alone.
    while (FindBed(bed.Id) != nullptr) {
        bed.Id = NewBedId();
    }
    Bound(bed);
    records_.beds.push_back(std::move(bed));
    return records_.beds.back();
}

bool TGarden::UpdateBed(const TBed& bed) {
    const auto it =
        std::find_if(records_.beds.begin(), records_.beds.end(), [&](const TBed& b) { return b.Id == bed.Id; });
    if (it == records_.beds.end()) {
        return false;
    }
    // Every field is taken over, the retirement year included; the Id is equal already.
    ++changes_;
    *it = bed;
    Bound(*it);
    return true;
}

const TBedPlan* TGarden::PlanOf(std::string_view bed, int year) const {
    const auto it = std::find_if(records_.plans.begin(), records_.plans.end(),
                                 [&](const TBedPlan& p) { return p.Bed == bed && p.Year == year; });
    return it == records_.plans.end() ? nullptr : &*it;
}

// Keeps one plan for each bed and year it is given: replaces the old one, adds a new one, or
// removes it when nothing is left to say. The counter rises even if there was nothing to remove.
void TGarden::SetPlan(const TBedPlan& plan) {
    ++changes_;
    auto& plans = records_.plans;
    const auto it = std::find_if(plans.begin(), plans.end(),
                                 [&](const TBedPlan& p) { return p.Bed == plan.Bed && p.Year == plan.Year; });
    // A plan with only a note is kept; both texts have to be empty for a removal.
    const bool empty = plan.Family.empty() && plan.Note.empty();
    if (it != plans.end()) {
        if (empty) {
            plans.erase(it);
        } else {
            *it = plan;
        }
    } else if (!empty) {
        plans.push_back(plan);
    }
}

void TGarden::SetOwnFamily(const TCropFamily& family) {
    ++changes_;
    auto& families = records_.families;
    // The crop is matched exactly as written here, without the full-width conversion FamilyOf
    // applies when it looks an entry up.
    const auto it =
        std::find_if(families.begin(), families.end(), [&](const TCropFamily& f) { return f.Crop == family.Crop; });
    if (it != families.end()) {
        if (family.Family.empty()) {
            families.erase(it);
        } else {
            *it = family;
        }
    } else if (!family.Family.empty()) {
        families.push_back(family);
    }
}

void TGarden::Clear() {
    ++changes_;
    // Swapping with empty records also gives up the old vectors' storage when `none` goes out of
    // scope. The file on disk is untouched.
    GardenRecords none;
    records_.swap(none);
}

}  // namespace harvelle
