#pragma once
// The garden's map: its beds (区画・畝), the plan noted for a bed and a year,
// and the families the person gave to crops that the built-in table does not
// know, in data/NikkiHatake.xml. The Windows program never reads this file;
// it goes through the same frame, history and backups as the others.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

// A bed of the garden: a rectangle on the map, in centimetres from the top
// left corner. A retired bed stays, with its history, but is no longer offered.
struct TBed final {
    std::string Id;  // made once, never shown: the work rows name a bed by it
    std::string Name;
    int X = 0;
    int Y = 0;
    int W = 100;
    int H = 100;
    int Retired = 0;  // the year it was retired; 0 while in use
    bool operator==(const TBed&) const = default;
};

// What the person means to grow in a bed in a year (来年の作付け案).
struct TBedPlan final {
    std::string Bed;  // the bed's Id
    int Year = 0;
    std::string Family;  // "マメ科"; empty: only a note
    std::string Note;
    bool operator==(const TBedPlan&) const = default;
};

// A crop the person gave a family (and rest years) of their own; it goes
// before the built-in table.
struct TCropFamily final {
    std::string Crop;
    std::string Family;
    int RestYears = 0;
    bool operator==(const TCropFamily&) const = default;
};

// Everything the file holds, for its reader, writer and merge.
struct GardenRecords {
    std::vector<TBed> beds;
    std::vector<TBedPlan> plans;
    std::vector<TCropFamily> families;
    void swap(GardenRecords& other) noexcept {
        beds.swap(other.beds);
        plans.swap(other.plans);
        families.swap(other.families);
    }
};

class TGarden final {
public:
    // The largest file read: a garden of a few hundred beds and decades of
    // plans is well under 1 MB.
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;
    // The largest a bed may be drawn, and the furthest from the corner: 1 km.
    static constexpr int kMaxCentimetres = 100000;

    TGarden(const ProgramFolder& folder, Notifier& notifier);
    TGarden(const TGarden&) = delete;
    TGarden& operator=(const TGarden&) = delete;

    void LoadFromFile();
    // Returns whether the file now holds the garden; a failure has been reported.
    bool SaveToFile();
    std::string FilePath() const;
    bool ChangedOnDisk() const { return file_.ChangedOnDisk(); }
    void TakeFileAsOwn() { file_.TakeAsOwn(); }

    // In the order they were drawn.
    const std::vector<TBed>& Beds() const { return records_.beds; }
    const TBed* FindBed(std::string_view id) const;
    // A new bed with an id of its own; its place and size are kept within
    // the map's bounds.
    const TBed& AddBed(std::string name, int x, int y, int w, int h);
    // The bed of that Id takes these fields (within bounds); false when there is none.
    bool UpdateBed(const TBed& bed);

    const std::vector<TBedPlan>& Plans() const { return records_.plans; }
    const TBedPlan* PlanOf(std::string_view bed, int year) const;
    // Sets the plan of its bed and year; an empty family and note removes it.
    void SetPlan(const TBedPlan& plan);

    const std::vector<TCropFamily>& OwnFamilies() const { return records_.families; }
    // Sets the crop's own family; an empty family removes it.
    void SetOwnFamily(const TCropFamily& family);

    void Clear();
    // Counts every change (and every load), so that a view knows when to
    // show the garden again.
    std::uint64_t Changes() const { return changes_; }

private:
    friend struct GardenMerging;
    std::uint64_t changes_ = 0;
    GardenRecords records_;
    DataFile file_;
};

}  // namespace harvelle
