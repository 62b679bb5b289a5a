// Photo numbers that two computers gave out while apart: the computer whose
// photo lost the number moves it, and its own entries, to a free one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "photos/PhotoRepair.h"
#include "photos/PhotoStore.h"
#include "platform/ContentHash.h"
#include "store/EntryOps.h"
#include "store/Nikki.h"
#include "store/OwnPhotos.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;

class FixedClock final : public clock::Clock {
public:
    std::string NowStamp() const override { return "20261216101010"; }
    Date Today() const override { return *Date::Of(2026, 12, 16); }
};

const char* const kConflict = "1.sync-conflict-20261216-101010-ABCDEFG.jpg";

// Where the sync program left this computer's ("ours") and the other
// computer's ("theirs") version of one of the photo's files.
enum class Where {
    OursAtName,    // ours at 1.jpg, theirs in a conflict copy
    TheirsAtName,  // theirs at 1.jpg, ours in a conflict copy
    TheirsOnly,    // theirs at 1.jpg, no conflict copy (yet)
    Missing,       // nothing has arrived
};

std::string Bytes(bool ours, const std::string& which) { return (ours ? "ours-" : "theirs-") + which; }
std::uint64_t Hash(const std::string& bytes) { return files::ContentHash::Of(bytes); }

// A program folder where both computers imported photo 1 in December 2026
// into an entry of their own, and the two diaries and catalogues merged.
struct Collision {
    test::TempFolder tmp;
    ProgramFolder folder = tmp.Program();
    test::RecordingNotifier said;
    fs::path month = folder.DataFile("NikkiPhoto") / "202612";
    const std::string oursSDate = "20261201080000";
    const std::string theirsSDate = "20261202080000";

    Collision() {
        fs::create_directories(month / "reduce");
        fs::create_directories(month / "thumbnail");
        TNikki nikki(folder, said);
        nikki.AddYear("2026");
        for (const auto& [day, sdate] : {std::pair{"1", oursSDate}, {"2", theirsSDate}}) {
            auto e = std::make_unique<TNikkiDay>();
            e->Year = "2026";
            e->Month = "12";
            e->Day = day;
            e->SDate = sdate;
            e->Text = day;
            e->Images = {"1"};
            nikki.AddDay("2026", "12", std::move(e));
        }
        EXPECT_TRUE(nikki.SaveToFile());
        // This computer noted its import and the entry it saved with it.
        NoteOwnPhoto(folder, OwnPhoto{"1",
                                      "202612",
                                      "1.jpg",
                                      "1.jpg",
                                      Hash(Bytes(true, "original")),
                                      Hash(Bytes(true, "reduce")),
                                      Hash(Bytes(true, "thumbnail")),
                                      {{"2026", "12", "1", oursSDate}}});
    }
    fs::path Dir(const std::string& which) const { return which == "original" ? month : month / which; }
    void Place(const std::string& which, Where w) {
        const fs::path dir = Dir(which);
        switch (w) {
            case Where::OursAtName:
                test::WriteBytes(dir / "1.jpg", Bytes(true, which));
                test::WriteBytes(dir / kConflict, Bytes(false, which));
                break;
            case Where::TheirsAtName:
                test::WriteBytes(dir / "1.jpg", Bytes(false, which));
                test::WriteBytes(dir / kConflict, Bytes(true, which));
                break;
            case Where::TheirsOnly:
                test::WriteBytes(dir / "1.jpg", Bytes(false, which));
                break;
            case Where::Missing:
                break;
        }
    }
    void Catalogue(const std::vector<TNikkiPhoto>& records) {
        TNikkiPhotoList c(folder, said);
        for (const TNikkiPhoto& r : records) {
            c.AddPhoto(r.No, r.FolderName, r.FileName);
        }
        ASSERT_TRUE(c.SaveToFile());
    }
    PhotoRepairResult Repair() {
        TNikkiPhotoList c(folder, said);
        c.LoadFromFile();
        TNikki nikki(folder, said);
        nikki.LoadFromFile();
        return RepairPhotoNumbers(c, nikki);
    }
    // Each entry's photo numbers, by its day.
    std::vector<std::vector<std::string>> EntryPhotos() {
        TNikki nikki(folder, said);
        nikki.LoadFromFile();
        return {nikki.FindDay("2026", "12", "1")->Images, nikki.FindDay("2026", "12", "2")->Images};
    }
    std::vector<std::string> Records() {
        TNikkiPhotoList c(folder, said);
        c.LoadFromFile();
        std::vector<std::string> r;
        for (std::size_t i = 0; i < c.Count(); ++i) {
            r.push_back(c[i]->No + " " + c[i]->FolderName + "/" + c[i]->FileName);
        }
        return r;
    }
    // Every file of the three folders with its bytes.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> f;
        for (const char* which : {"original", "reduce", "thumbnail"}) {
            for (const auto& e : fs::directory_iterator(Dir(which))) {
                if (e.is_regular_file()) {
                    f[std::string(which) + "/" + e.path().filename().string()] = test::ReadBytes(e.path());
                }
            }
        }
        return f;
    }
};

struct RepairCase {
    const char* name;
    Where original, reduce, thumbnail;
    bool lost;  // whether this computer's photo lost the number
};

class PhotoRepairTable : public testing::TestWithParam<RepairCase> {};

TEST_P(PhotoRepairTable, onlyTheComputerWhoseReducedCopyLostMovesItsPhoto) {
    const RepairCase& c = GetParam();
    Collision x;
    x.Place("original", c.original);
    x.Place("reduce", c.reduce);
    x.Place("thumbnail", c.thumbnail);
    ASSERT_NO_FATAL_FAILURE(x.Catalogue({{"1", "202612", "1.jpg"}}));
    const auto before = x.Files();

    const PhotoRepairResult r = x.Repair();
    EXPECT_TRUE(r.saved);
    if (!c.lost) {
        EXPECT_TRUE(r.renumbered.empty());
        EXPECT_EQ(x.Files(), before);
        EXPECT_EQ(x.Records(), std::vector<std::string>{"1 202612/1.jpg"});
        EXPECT_EQ(x.EntryPhotos(), (std::vector<std::vector<std::string>>{{"1"}, {"1"}}));
        return;
    }
    EXPECT_EQ(r.renumbered, (std::vector<std::pair<std::string, std::string>>{{"1", "2"}}));
    // Each picture at a name of its own, nothing lost, no conflict copy left.
    std::map<std::string, std::string> expected;
    for (const char* which : {"original", "reduce", "thumbnail"}) {
        expected[std::string(which) + "/1.jpg"] = Bytes(false, which);
        expected[std::string(which) + "/2.jpg"] = Bytes(true, which);
    }
    EXPECT_EQ(x.Files(), expected);
    EXPECT_EQ(x.Records(), (std::vector<std::string>{"1 202612/1.jpg", "2 202612/2.jpg"}));
    // Our entry shows our photo, theirs keeps theirs.
    EXPECT_EQ(x.EntryPhotos(), (std::vector<std::vector<std::string>>{{"2"}, {"1"}}));
    // A second look finds nothing more to do.
    EXPECT_TRUE(x.Repair().renumbered.empty());
    EXPECT_EQ(x.Files(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoRepairTable,
    testing::Values(
        RepairCase{"allThreeLost", Where::TheirsAtName, Where::TheirsAtName, Where::TheirsAtName, true},
        RepairCase{"mixedWinnersTradePlaces", Where::OursAtName, Where::TheirsAtName, Where::OursAtName, true},
        RepairCase{"reducedCopyKeptTheNumber", Where::TheirsAtName, Where::OursAtName, Where::TheirsAtName, false},
        RepairCase{"noConflictCopyYet", Where::TheirsOnly, Where::TheirsOnly, Where::TheirsOnly, false},
        RepairCase{"filesNotArrived", Where::Missing, Where::Missing, Where::Missing, false}),
    [](const testing::TestParamInfo<RepairCase>& i) { return std::string(i.param.name); });

TEST(PhotoRepair, theOtherComputerFindsNothingToDoAfterTheLoserMoved) {
    Collision x;
    x.Place("original", Where::OursAtName);
    x.Place("reduce", Where::TheirsAtName);
    x.Place("thumbnail", Where::OursAtName);
    ASSERT_NO_FATAL_FAILURE(x.Catalogue({{"1", "202612", "1.jpg"}}));
    ASSERT_EQ(x.Repair().renumbered.size(), 1u);
    // The same folder as the other computer sees it: its photo 1 at the name,
    // its own entry on day 2.
    test::TempFolder otherTmp;
    const ProgramFolder other = otherTmp.Program();
    fs::copy(x.folder.DataFolder(), other.DataFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    NoteOwnPhoto(other, OwnPhoto{"1",
                                 "202612",
                                 "1.jpg",
                                 "1.jpg",
                                 Hash(Bytes(false, "original")),
                                 Hash(Bytes(false, "reduce")),
                                 Hash(Bytes(false, "thumbnail")),
                                 {{"2026", "12", "2", x.theirsSDate}}});
    TNikkiPhotoList c(other, x.said);
    c.LoadFromFile();
    TNikki nikki(other, x.said);
    nikki.LoadFromFile();
    EXPECT_TRUE(RepairPhotoNumbers(c, nikki).renumbered.empty());
}

TEST(PhotoRepair, entriesFollowARecordThatTheCatalogueMergeMoved) {
    // Both imported number 1, here in December and there in November: the
    // catalogue merge kept theirs at 1 and gave ours 2, still naming our files.
    Collision x;
    test::WriteBytes(x.month / "1.jpg", Bytes(true, "original"));
    test::WriteBytes(x.month / "reduce" / "1.jpg", Bytes(true, "reduce"));
    test::WriteBytes(x.month / "thumbnail" / "1.jpg", Bytes(true, "thumbnail"));
    ASSERT_NO_FATAL_FAILURE(x.Catalogue({{"1", "202611", "1.jpg"}, {"2", "202612", "1.jpg"}}));
    const auto files = x.Files();

    const PhotoRepairResult r = x.Repair();
    EXPECT_EQ(r.renumbered, (std::vector<std::pair<std::string, std::string>>{{"1", "2"}}));
    EXPECT_EQ(x.EntryPhotos(), (std::vector<std::vector<std::string>>{{"2"}, {"1"}}));
    EXPECT_EQ(x.Files(), files);
    EXPECT_EQ(x.Records(), (std::vector<std::string>{"1 202611/1.jpg", "2 202612/1.jpg"}));
    EXPECT_EQ(OwnPhotoLog(x.folder).Load().at(0).No, "2");
}

TEST(PhotoRepair, aWaitingRecordsArrivingFilesChangeTheMarkOfTheFoldersWatched) {
    test::TempFolder tmp;
    const ProgramFolder folder = tmp.Program();
    test::RecordingNotifier said;
    const fs::path photos = folder.DataFile("NikkiPhoto");
    for (const char* month : {"202611", "202612"}) {
        fs::create_directories(photos / month / "reduce");
        fs::create_directories(photos / month / "thumbnail");
    }
    // November's photo is all there; December's has not arrived.
    test::WriteBytes(photos / "202611" / "reduce" / "1.jpg", "r");
    test::WriteBytes(photos / "202611" / "thumbnail" / "1.jpg", "t");
    TNikkiPhotoList c(folder, said);
    c.AddPhoto("1", "202611", "1.jpg");
    c.AddPhoto("2", "202612", "2.jpg");

    const std::vector<fs::path> watched = PhotoFoldersToWatch(c);
    EXPECT_EQ(watched, (std::vector<fs::path>{photos / "202612", photos / "202612" / "reduce",
                                              photos / "202612" / "thumbnail"}));
    const std::string before = FoldersMark(watched);
    EXPECT_EQ(FoldersMark(watched), before);
    // Directory times have a fine grain, but not an infinitely fine one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::WriteBytes(photos / "202612" / "thumbnail" / ".2.jpg.tmp", "t");
    fs::rename(photos / "202612" / "thumbnail" / ".2.jpg.tmp", photos / "202612" / "thumbnail" / "2.jpg");
    EXPECT_NE(FoldersMark(watched), before);
}

TEST(PhotoRepair, anImportAndAnEntrySavedWithItAreNoted) {
    test::TempFolder tmp;
    const ProgramFolder folder = tmp.Program();
    test::RecordingNotifier said;
    const fs::path picked = tmp.path() / "picked.jpg";
    test::WriteBytes(picked, test::MakeJpeg(64, 48, test::Gradient()));
    TNikkiPhotoList c(folder, said);
    const TNikkiPhoto* p = ImportPhoto(c, picked, "202612");
    ASSERT_NE(p, nullptr);
    TNikki nikki(folder, said);
    nikki.AddYear("2026");
    const FixedClock clock;
    const EntryResult r =
        ApplyEntry(nikki, nullptr, nullptr, nullptr, false, EntryDraft{"2026", "12", "16", "", "苗", {p->No}}, clock);
    ASSERT_TRUE(r.Saved);

    const std::vector<OwnPhoto> log = OwnPhotoLog(folder).Load();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].No, p->No);
    EXPECT_EQ(log[0].reducedHash, FileHash(ReducedPath(c, *p)));
    EXPECT_EQ(log[0].thumbnailHash, FileHash(ThumbnailPath(c, *p)));
    EXPECT_EQ(log[0].originalHash, Hash(test::ReadBytes(picked)));
    EXPECT_EQ(log[0].entries, (std::vector<EntryIdentity>{{"2026", "12", "16", "20261216101010"}}));
}

}  // namespace
}  // namespace harvelle
