// The diary object without windows: each thing a person does changes every
// store it concerns, and whoever listens hears what changed.
#include <gtest/gtest.h>

#include "diary/Diary.h"
#include "favourites/OkiniStore.h"
#include "photos/PhotoStore.h"
#include "records/SagyouStore.h"
#include "store/Backups.h"
#include "store/Nikki.h"
#include "support/DiaryFixture.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

class DiaryObject : public test::DiaryTest {
protected:
    std::vector<DiaryChange> heard;
    int key = diary.Listen([this](const DiaryChange& c) { heard.push_back(c); });

    void SetUp() override { nikki.AddYear("2024"); }

    static std::vector<std::string> Texts(const TNikki& n) {
        TNikkiDayRefList all;
        n.CollectAllDays(all);
        std::vector<std::string> out;
        for (const TNikkiDay* e : all) {
            out.push_back(e->Year + "/" + e->Month + "/" + e->Day + " " + e->Text);
        }
        return out;
    }
    std::string ImportPicture(const char* name) {
        const auto picked = tmp.path() / name;
        test::WriteBytes(picked, test::MakeJpeg(120, 90, test::Gradient()));
        return ImportPhoto(photos, picked, "202406")->No;
    }
};

// A new entry with a work row and two imported photos, one of them taken off
// the strip before OK: the entry and the row are saved, the photo no entry
// refers to is gone, and the listener hears of the three stores at once.
TEST_F(DiaryObject, writingAnEntry_savesItsRows_andTakesBackUnusedImports) {
    const std::string kept = ImportPicture("a.jpg");
    const std::string dropped = ImportPicture("b.jpg");
    const EntryResult r = diary.WriteEntry(
        {.draft = {.Year = "2024", .Month = "6", .Day = "12", .Tenki = "晴れ", .Text = "トマトの苗", .Photos = {kept}},
         .rows = {SagyouRow(Date(), "植え付け", "", "トマト", "4", "株")},
         .imported = {kept, dropped}});
    EXPECT_EQ(r.Mode, EntryMode::New);
    EXPECT_TRUE(r.Saved);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].entries && heard[0].records && heard[0].photos);
    EXPECT_FALSE(heard[0].replaced);

    // As the next start reads them.
    Diary next(program, notifier);
    next.LoadEntries();
    EXPECT_EQ(Texts(next.Entries()), std::vector<std::string>{"2024/6/12 トマトの苗"});
    next.LoadPhotosAndRecords();
    ASSERT_EQ(next.Records().Count(), 1u);
    EXPECT_EQ(next.Records().Rows()[0].Date, test::Ymd(20240612));
    EXPECT_NE(next.Photos().FindPhoto(kept), nullptr);
    EXPECT_EQ(next.Photos().FindPhoto(dropped), nullptr);
    EXPECT_TRUE(notifier.texts.empty());
}

// A delete takes the day's rows with the entry, unless another entry of
// that day is still there; the question's count says the same.
TEST_F(DiaryObject, deletingAnEntry_takesTheDaysRows_unlessAnotherEntryKeepsThem) {
    TNikkiDay* first = test::PutEntry(nikki, "2024", "6", "12", "朝");
    TNikkiDay* second = test::PutEntry(nikki, "2024", "6", "12", "夕方");
    records.Add({SagyouRow(test::Ymd(20240612), "収穫", "", "ナス", "2", "本"),
                 SagyouRow(test::Ymd(20240613), "収穫", "", "ナス", "1", "本")});
    ASSERT_TRUE(records.SaveToFile());

    EXPECT_EQ(diary.RowsGoingWith(*first), 0u);
    EXPECT_TRUE(diary.DeleteEntry(nullptr, first));
    EXPECT_EQ(records.Count(), 2u);
    EXPECT_EQ(diary.RowsGoingWith(*second), 1u);
    EXPECT_TRUE(diary.DeleteEntry(nullptr, second));
    ASSERT_EQ(records.Count(), 1u);
    EXPECT_EQ(records.Rows()[0].Date, test::Ymd(20240613));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].entries && !heard[0].records);
    EXPECT_TRUE(heard[1].entries && heard[1].records);

    TSagyouList again(program, notifier);
    again.LoadFromFile();
    EXPECT_EQ(again.Count(), 1u);
}

// An edit that is cancelled hands back what it imported: nothing is left
// without an entry, and a photo an entry refers to stays.
TEST_F(DiaryObject, cancellingAfterImports_leavesNoPhotoWithoutAnEntry) {
    const std::string used = ImportPicture("a.jpg");
    const std::string unused = ImportPicture("b.jpg");
    test::PutEntry(nikki, "2024", "6", "1", "前から", {.images = {used}});
    EXPECT_EQ(diary.DiscardImports({used, unused}), 1u);
    EXPECT_NE(photos.FindPhoto(used), nullptr);
    EXPECT_EQ(photos.FindPhoto(unused), nullptr);
    EXPECT_EQ(diary.DiscardImports({}), 0u);
}

// Restored to a moment before the work records and the favourites existed:
// the diary is the archive's, the two stores are empty, and the listener
// hears that everything was read anew, the entries first.
TEST_F(DiaryObject, restoreToAMomentBeforeAStoreExisted_emptiesIt_andTellsTheWindows) {
    test::PutEntry(nikki, "2024", "6", "1", "古い");
    ASSERT_TRUE(nikki.SaveToFile());
    test::StampClock clock{"20240601090000"};
    TBackups backups(program, notifier, clock);
    const auto before = backups.MakeArchive();
    ASSERT_TRUE(before);
    test::PutEntry(nikki, "2024", "6", "12", "新しい");
    ASSERT_TRUE(nikki.SaveToFile());
    records.Add({SagyouRow(test::Ymd(20240612), "収穫", "", "トマト", "3", "個")});
    ASSERT_TRUE(records.SaveToFile());
    diary.Favourites().Add(std::make_unique<TOkini>(TOkini{"種苗店", "https://example.jp/", ""}));
    ASSERT_TRUE(diary.Favourites().SaveToFile());
    diary.Garden().AddBed("畝1", 0, 0, 100, 500);
    ASSERT_TRUE(diary.SaveGarden());
    heard.clear();

    clock.stamp = "20240615100000";
    diary.TakeRestored(backups.Restore(*before));
    EXPECT_EQ(Texts(nikki), std::vector<std::string>{"2024/6/1 古い"});
    EXPECT_EQ(records.Count(), 0u);
    EXPECT_EQ(diary.Favourites().Count(), 0u);
    EXPECT_TRUE(diary.Garden().Beds().empty());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].entries && heard[0].replaced);
    EXPECT_TRUE(heard[1].records && heard[1].favourites && heard[1].photos && heard[1].garden && heard[1].replaced);

    Diary next(program, notifier);
    next.LoadPhotosAndRecords();
    EXPECT_EQ(next.Records().Count(), 0u);
    EXPECT_TRUE(next.Garden().Beds().empty());
    // The garden's file is archived with the others and comes back.
    next.Garden().AddBed("畝2", 0, 0, 100, 500);
    ASSERT_TRUE(next.SaveGarden());
    clock.stamp = "20240616100000";
    const auto withBed = backups.MakeArchive();
    ASSERT_TRUE(withBed);
    next.Garden().Clear();
    ASSERT_TRUE(next.SaveGarden());
    next.TakeRestored(backups.Restore(*withBed));
    ASSERT_EQ(next.Garden().Beds().size(), 1u);
    EXPECT_EQ(next.Garden().Beds()[0].Name, "畝2");
}

// Another program (the other computer, through the sync program) writes the
// work records: the diary sees it, reads them again and tells the listener;
// a second look finds nothing new.
TEST_F(DiaryObject, aChangeOnDisk_isReadAgain_andReachesTheListener) {
    ASSERT_TRUE(nikki.SaveToFile());
    // As the main window starts.
    diary.LoadSettingsAndTemplates();
    diary.LoadEntries();
    diary.LoadFavourites();
    diary.LoadPhotosAndRecords();
    EXPECT_FALSE(diary.ChangedOnDisk());

    {
        Diary other(program, notifier);
        other.LoadPhotosAndRecords();
        other.Records().Add({SagyouRow(test::Ymd(20240620), "収穫", "", "キュウリ", "5", "本")});
        ASSERT_TRUE(other.Records().SaveToFile());
    }
    ASSERT_TRUE(diary.ChangedOnDisk());
    const DiaryChange change = diary.ReloadChanged();
    EXPECT_TRUE(change.records && change.replaced);
    EXPECT_FALSE(change.entries);
    EXPECT_EQ(records.Count(), 1u);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].records && heard[0].replaced);

    EXPECT_FALSE(diary.ChangedOnDisk());
    EXPECT_FALSE(diary.ReloadChanged().Any());
    EXPECT_EQ(heard.size(), 1u);

    // The crop window's summary is made again only after the rows changed.
    const auto crops = diary.Crops();
    EXPECT_EQ(diary.Crops(), crops);
    EXPECT_EQ(crops->Crops(), std::vector<std::string>{"キュウリ"});
    records.Add({SagyouRow(test::Ymd(20240621), "収穫", "", "ナス", "1", "本")});
    EXPECT_EQ(diary.Crops()->Crops(), (std::vector<std::string>{"キュウリ", "ナス"}));

    // A listener that stopped hears nothing more.
    diary.StopListening(key);
    diary.Tell({.entries = true});
    EXPECT_EQ(heard.size(), 1u);
}

// With a runner, an entry and its rows reach the files when the runner calls
// back, a change written meanwhile joins the same save, and anything that
// reads the files again (or the end of the diary) saves first what waits.
TEST_F(DiaryObject, savesThatWaitForTheWindow_reachTheFilesBeforeAnythingReadsThem) {
    ASSERT_TRUE(nikki.SaveToFile());
    std::vector<std::function<void()>> posted;
    diary.SaveWhenFree([&](std::function<void()> save) { posted.push_back(std::move(save)); });
    const auto onDisk = [&] {
        Diary next(program, notifier);
        next.LoadEntries();
        next.LoadPhotosAndRecords();
        return std::make_pair(Texts(next.Entries()), next.Records().Count());
    };
    const auto draft = [](const char* day, const char* text) {
        return EntryDraft{.Year = "2024", .Month = "6", .Day = day, .Text = text};
    };

    const EntryResult r =
        diary.WriteEntry({.draft = draft("12", "朝"), .rows = {SagyouRow(Date(), "収穫", "", "ナス", "2", "本")}});
    EXPECT_FALSE(r.Saved);
    EXPECT_TRUE(diary.Waiting());
    EXPECT_EQ(onDisk(), std::make_pair(std::vector<std::string>{}, std::size_t{0}));
    diary.WriteEntry({.draft = draft("13", "夕方")});
    ASSERT_EQ(posted.size(), 1u);  // one save for both
    posted[0]();
    EXPECT_FALSE(diary.Waiting());
    EXPECT_EQ(onDisk(), std::make_pair(std::vector<std::string>{"2024/6/12 朝", "2024/6/13 夕方"}, std::size_t{1}));

    diary.DeleteEntry(nullptr, r.Entry);
    ASSERT_EQ(posted.size(), 2u);
    diary.ReloadChanged();  // reads the disk: saves first
    EXPECT_EQ(onDisk(), std::make_pair(std::vector<std::string>{"2024/6/13 夕方"}, std::size_t{0}));
    posted[1]();  // nothing left to do

    {
        Diary ending(program, notifier);
        ending.LoadEntries();
        ending.SaveWhenFree([](std::function<void()>) {});  // never calls back
        ending.WriteEntry({.draft = draft("14", "雨")});
    }
    EXPECT_EQ(onDisk().first, (std::vector<std::string>{"2024/6/13 夕方", "2024/6/14 雨"}));
    EXPECT_TRUE(notifier.texts.empty());
}

}  // namespace
}  // namespace harvelle
