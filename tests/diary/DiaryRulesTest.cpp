// The rules that span the stores, without windows: a restore to a moment
// before a store's file existed, and the photos of a cancelled edit.
#include <gtest/gtest.h>

#include "diary/DiaryRules.h"
#include "favourites/OkiniStore.h"
#include "garden/GardenStore.h"
#include "photos/PhotoStore.h"
#include "platform/Cp932.h"
#include "records/SagyouStore.h"
#include "store/Backups.h"
#include "store/Nikki.h"
#include "support/DiaryFixture.h"
#include "support/JpegFixture.h"
#include "support/PictureFixture.h"
#include "support/TestSupport.h"
#include "support/ZipReader.h"

namespace harvelle {
namespace {

// An archive made before the first work row, the first favourite and the
// first bed; all three written since. The restore brings the diary back, and
// the three stores the archive did not hold are emptied as this computer's change;
// the archive made first keeps what they held.
TEST(DiaryRules, restoreToAMomentBeforeAStoreExisted_emptiesIt) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    test::StampClock clock{"20240601090000"};
    TNikki nikki(program, notifier);
    nikki.AddYear("2024");
    ASSERT_TRUE(nikki.SaveToFile());
    TBackups backups(program, notifier, clock);
    const auto before = backups.MakeArchive();
    ASSERT_TRUE(before);

    TSagyouList records(program, notifier);
    records.Add({SagyouRow(test::Ymd(20240612), "収穫", "", "トマト", "3", "個")});
    ASSERT_TRUE(records.SaveToFile());
    TOkiniList favourites(program, notifier);
    favourites.Add(std::make_unique<TOkini>(TOkini{"種苗店", "https://example.jp/", ""}));
    ASSERT_TRUE(favourites.SaveToFile());
    TGarden garden(program, notifier);
    garden.AddBed("畝1", 0, 0, 100, 500);
    ASSERT_TRUE(garden.SaveToFile());

    clock.stamp = "20240615100000";
    const RestoreResult restored = backups.Restore(*before);
    ASSERT_EQ(restored.absent.size(), 3u);
    records.TakeFileAsOwn();
    favourites.TakeFileAsOwn();
    garden.TakeFileAsOwn();
    records.LoadFromFile();
    favourites.LoadFromFile();
    garden.LoadFromFile();
    EXPECT_EQ(records.Count(), 1u);  // the file was left as it was

    EXPECT_TRUE(EmptyStoresTheArchiveDidNotHold(restored, records, favourites, garden));
    EXPECT_EQ(records.Count(), 0u);
    EXPECT_EQ(favourites.Count(), 0u);
    EXPECT_TRUE(garden.Beds().empty());
    // Read again, as a next start would: still empty.
    TSagyouList again(program, notifier);
    again.LoadFromFile();
    EXPECT_EQ(again.Count(), 0u);
    TOkiniList favouritesAgain(program, notifier);
    favouritesAgain.LoadFromFile();
    EXPECT_EQ(favouritesAgain.Count(), 0u);
    TGarden gardenAgain(program, notifier);
    gardenAgain.LoadFromFile();
    EXPECT_TRUE(gardenAgain.Beds().empty());
    // What they held is in the archive the restore made first.
    ASSERT_TRUE(restored.before);
    EXPECT_NE(test::ReadZip(*restored.before).at("data/NikkiSagyou.xml").find(*cp932::FromUtf8("トマト")),
              std::string::npos);
    EXPECT_TRUE(notifier.texts.empty());

    // A restore of an archive that holds them empties nothing.
    const RestoreResult whole = backups.Restore(*restored.before);
    EXPECT_TRUE(whole.absent.empty());
    EXPECT_FALSE(EmptyStoresTheArchiveDidNotHold(whole, again, favouritesAgain, gardenAgain));
}

// Of the numbers an edit imported, those no entry refers to lose their record
// and their files; a photo an entry refers to stays, whatever it was given as.
TEST(DiaryRules, photosOfACancelledEdit_areTakenBack) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikki nikki(program, notifier);
    nikki.AddYear("2024");
    TNikkiPhotoList photos(program, notifier);
    std::vector<std::string> numbers;
    for (const char* name : {"a.jpg", "b.png"}) {
        const auto picked = tmp.path() / name;
        test::WriteBytes(picked, std::string(name) == "a.jpg" ? test::MakeJpeg(200, 150, test::Gradient())
                                                              : test::MakePng(200, 150, test::Gradient()));
        numbers.push_back(ImportPhoto(photos, picked, "202406")->No);
    }
    ASSERT_EQ(numbers, (std::vector<std::string>{"0", "1"}));
    const auto month = photos.PhotoDir() / "202406";
    ASSERT_TRUE(std::filesystem::exists(month / "1.png"));
    test::PutEntry(nikki, "2024", "6", "12", "苗", {.images = {"0"}});

    EXPECT_EQ(DiscardUnusedImports(photos, nikki, numbers), 1u);
    EXPECT_EQ(photos.Count(), 1u);
    EXPECT_NE(photos.FindPhoto("0"), nullptr);
    EXPECT_EQ(photos.FindPhoto("1"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(month / "1.png"));
    EXPECT_FALSE(std::filesystem::exists(month / "reduce" / "1.jpg"));
    EXPECT_FALSE(std::filesystem::exists(month / "thumbnail" / "1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(month / "0.jpg"));
    EXPECT_TRUE(std::filesystem::exists(month / "thumbnail" / "0.jpg"));
    TNikkiPhotoList again(program, notifier);
    again.LoadFromFile();
    EXPECT_EQ(again.Count(), 1u);
    EXPECT_TRUE(notifier.texts.empty());
}

}  // namespace
}  // namespace harvelle
