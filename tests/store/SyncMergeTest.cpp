// Merges where they happen: a save that finds the file changed on disk, a
// load that finds this computer's last change overwritten, and a sync
// program's conflict copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "photos/PhotoMerge.h"
#include "photos/PhotoStore.h"
#include "platform/FileSafety.h"
#include "store/Merge.h"
#include "store/Nikki.h"
#include "store/NikkiMerge.h"
#include "store/SyncConflicts.h"
#include "support/JpegFixture.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RecordingNotifier;
using test::TempFolder;
using test::WriteBytes;

TNikkiDay* AddEntry(TNikki& n, const std::string& day, const std::string& sdate, const std::string& text) {
    return test::AddDiaryEntry(n, test::ProgramEntry("2026", "6", day, sdate, text));
}

// The entry both computers share, rewritten at `udate`.
TNikkiDay* Rewrite(TNikki& n, const std::string& text, const std::string& udate) {
    TNikkiDay* e = n.FindDay("2026", "6", "1");
    e->Text = text;
    e->UDate = udate;
    return e;
}

std::vector<std::string> Texts(const TNikki& n) {
    std::vector<std::string> texts;
    TNikkiDayRefList all;
    n.CollectAllDays(all);
    for (const TNikkiDay* e : all) {
        texts.push_back(e->Text);
    }
    return texts;
}

// Another computer's program folder, its data file carried over as a sync
// program does: a new file renamed over the old one.
struct Computers {
    TempFolder here, there;
    ProgramFolder a = here.Program();
    ProgramFolder b = there.Program();
    RecordingNotifier said;
    void Carry(const ProgramFolder& from, const ProgramFolder& to, const std::string& asName = "nikki.xml") {
        files::ReplaceAtomically(to.DataFile(asName), ReadBytes(from.DataFile("nikki.xml")));
    }
    // Both start from one diary with one entry.
    void Agree() {
        ASSERT_TRUE(Change(a, [](TNikki& n) { AddEntry(n, "1", "20260601080000", "共通の記入"); }));
        Carry(a, b);
        TNikki m(b, said);
        m.LoadFromFile();
        said.texts.clear();
    }
    // One computer's diary loaded, changed and saved.
    template <typename F>
    [[nodiscard]] bool Change(const ProgramFolder& at, F&& change) {
        return test::ChangeDiary(at, said, change);
    }
};

TEST(SyncMerge, saveOverAnotherComputersVersion_mergesKeepsTheCopyAndTellsOnce) {
    Computers c;
    c.Agree();
    TNikki here(c.a, c.said);
    here.LoadFromFile();
    ASSERT_TRUE(c.Change(c.b, [](TNikki& there) { AddEntry(there, "2", "20260602080000", "向こうの記入"); }));
    c.Carry(c.b, c.a);
    TNikkiDay* mine = AddEntry(here, "3", "20260603080000", "こちらの記入");
    ASSERT_TRUE(here.SaveToFile());

    EXPECT_EQ(Texts(here), (std::vector<std::string>{"共通の記入", "向こうの記入", "こちらの記入"}));
    EXPECT_EQ(mine->Text, "こちらの記入");  // the entry a window holds is still the diary's
    TNikki reread(c.a, c.said);
    reread.LoadFromFile();
    EXPECT_EQ(Texts(reread), Texts(here));
    EXPECT_EQ(test::FilesStartingWith(c.a.DataFolder(), "nikki.xml.changed-elsewhere-").size(), 1u);
    ASSERT_EQ(c.said.texts.size(), 1u);
    EXPECT_NE(c.said.texts[0].find("もう一方のパソコンから来た記入：1件"), std::string::npos) << c.said.texts[0];
}

TEST(SyncMerge, bothChangeTheSameEntry_oneEntryHoldsBothTexts) {
    Computers c;
    c.Agree();
    TNikki here(c.a, c.said);
    here.LoadFromFile();
    ASSERT_TRUE(c.Change(c.b, [](TNikki& there) { Rewrite(there, "向こうで直した", "20260605090000"); }));
    c.Carry(c.b, c.a);
    TNikkiDay* e = Rewrite(here, "こちらで直した", "20260605100000");
    ASSERT_TRUE(here.SaveToFile());
    EXPECT_EQ(e->Text, std::string("こちらで直した\r\n") + merge::kOtherComputerLine + "\r\n向こうで直した");
    EXPECT_EQ(Texts(here).size(), 1u);
}

TEST(SyncMerge, loadAfterOurChangeWasOverwritten_mergesItBackAndKeepsOurVersion) {
    Computers c;
    c.Agree();
    ASSERT_TRUE(c.Change(c.a, [](TNikki& here) { AddEntry(here, "2", "20260602080000", "こちらの記入"); }));
    ASSERT_TRUE(c.Change(c.b, [](TNikki& there) { AddEntry(there, "3", "20260603080000", "向こうの記入"); }));
    // The sync program puts their file over ours without a conflict copy.
    c.Carry(c.b, c.a);
    TNikki restarted(c.a, c.said);
    restarted.LoadFromFile();
    EXPECT_EQ(Texts(restarted), (std::vector<std::string>{"共通の記入", "こちらの記入", "向こうの記入"}));
    TNikki again(c.a, c.said);
    again.LoadFromFile();
    EXPECT_EQ(Texts(again), Texts(restarted));
    EXPECT_EQ(test::FilesStartingWith(fs::path(c.a.dir) / "backup" / "merged", "nikki.xml.this-computer-").size(), 1u);
    // Their computer then takes the merge as it is.
    c.Carry(c.a, c.b);
    const std::string merged = ReadBytes(c.a.DataFile("nikki.xml"));
    TNikki there(c.b, c.said);
    there.LoadFromFile();
    EXPECT_EQ(ReadBytes(c.b.DataFile("nikki.xml")), merged);
    EXPECT_EQ(Texts(there), Texts(again));
}

TEST(SyncMerge, conflictCopiesOfEverySyncProgramAreMergedAndMovedToBackup) {
    Computers c;
    c.Agree();
    const std::vector<std::string> names = {
        "nikki.sync-conflict-20261216-031400-ABCDEFG.xml",
        "nikki (conflicted copy 2026-12-16 031400).xml",
        "nikki (Hanako's conflicted copy 2026-12-16).xml",
    };
    int day = 2;
    for (const std::string& name : names) {
        ASSERT_TRUE(c.Change(c.b, [&](TNikki& there) {
            AddEntry(there, std::to_string(day), "2026060" + std::to_string(day) + "080000", name);
        }));
        c.Carry(c.b, c.a, name);
        ++day;
    }
    WriteBytes(c.a.DataFile("nikki (copy).xml"), "not a conflict copy");
    c.said.texts.clear();
    TNikki here(c.a, c.said);
    here.LoadFromFile();
    const std::vector<std::string> texts = Texts(here);
    for (const std::string& name : names) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
        EXPECT_FALSE(fs::exists(c.a.DataFile(name))) << name;
        EXPECT_TRUE(fs::exists(fs::path(c.a.dir) / "backup" / "merged" / name)) << name;
    }
    EXPECT_EQ(ReadBytes(c.a.DataFile("nikki (copy).xml")), "not a conflict copy");
    // Told once, naming each copy taken in, each on a line of its own.
    ASSERT_EQ(c.said.texts.size(), 1u);
    for (const std::string& name : names) {
        EXPECT_NE(c.said.texts[0].find("\n" + name), std::string::npos) << c.said.texts[0];
    }
}

TEST(SyncMerge, unreadableConflictCopyIsLeftWhereItIsAndToldOnce) {
    Computers c;
    c.Agree();
    const fs::path copy = c.a.DataFile("nikki.sync-conflict-20261216-031400-ABCDEFG.xml");
    WriteBytes(copy, "<data><nikki_year");
    TNikki here(c.a, c.said);
    here.LoadFromFile();
    here.LoadFromFile();
    EXPECT_EQ(ReadBytes(copy), "<data><nikki_year");
    ASSERT_EQ(c.said.texts.size(), 1u);
    EXPECT_NE(c.said.texts[0].find(copy.filename().string()), std::string::npos);
    EXPECT_EQ(Texts(here), std::vector<std::string>{"共通の記入"});
}

TEST(SyncMerge, withoutABaseTheLaterStampWins) {
    Computers c;
    c.Agree();
    ASSERT_TRUE(c.Change(c.a, [](TNikki& here) { Rewrite(here, "こちらで直した（後）", "20260605100000"); }));
    ASSERT_TRUE(c.Change(c.b, [](TNikki& there) { Rewrite(there, "向こうで直した（先）", "20260605090000"); }));
    fs::remove(fs::path(c.a.dir) / "sync" / "nikki.xml.base");
    c.Carry(c.b, c.a);
    TNikki restarted(c.a, c.said);
    restarted.LoadFromFile();
    EXPECT_EQ(Texts(restarted), std::vector<std::string>{"こちらで直した（後）"});
}

TEST(SyncMerge, aPhotoWhoseFilesHaveNotArrived_staysThroughALoadAndAnImport) {
    TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    RecordingNotifier said;
    // The catalogue arrived before the photo files of number 0.
    WriteBytes(program.DataFile("NikkiPhoto.xml"),
               "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data><NikkiPhoto no=\"0\"><FolderName>202612"
               "</FolderName><file>0.jpg</file></NikkiPhoto></data>\n");
    const fs::path picked = tmp.path() / "IMG_0001.jpg";
    WriteBytes(picked, test::MakeJpeg(320, 240, test::Gradient()));
    {
        TNikkiPhotoList catalogue(program, said);
        catalogue.LoadFromFile();
        ASSERT_NE(catalogue.FindPhoto("0"), nullptr);
        const TNikkiPhoto* added = ImportPhoto(catalogue, picked, "202612");
        EXPECT_EQ(added->No, "1");  // never the number the late photo holds
    }
    TNikkiPhotoList reread(program, said);
    reread.LoadFromFile();
    EXPECT_NE(reread.FindPhoto("0"), nullptr);
    EXPECT_NE(reread.FindPhoto("1"), nullptr);
}

TEST(SyncMerge, photosImportedUnderOneNumberOnTwoComputers_bothStay) {
    const auto list = [](std::vector<TNikkiPhoto> photos) {
        std::vector<std::unique_ptr<TNikkiPhoto>> l;
        for (auto& p : photos) {
            l.push_back(std::make_unique<TNikkiPhoto>(p));
        }
        return l;
    };
    const TNikkiPhoto common{"0", "202611", "0.jpg"};
    const TNikkiPhoto mine{"1", "202612", "1.jpg"};
    const TNikkiPhoto theirs{"1", "202612", "1.JPG"};
    const auto base = list({common});
    std::vector<std::string> results;
    for (bool flipped : {false, true}) {
        auto live = list({common, flipped ? theirs : mine});
        merge::Stats s;
        MergePhotoRecords(&base, live, list({common, flipped ? mine : theirs}), s);
        std::string r;
        for (const auto& p : live) {
            r += p->No + ":" + p->FolderName + "/" + p->FileName + " ";
        }
        results.push_back(r);
        // Merged again with either side (the other computer's merge), it stays.
        auto again = list({common, flipped ? mine : theirs});
        std::vector<std::unique_ptr<TNikkiPhoto>> copy;
        for (const auto& p : live) {
            copy.push_back(std::make_unique<TNikkiPhoto>(*p));
        }
        MergePhotoRecords(&base, again, copy, s);
        EXPECT_EQ(again.size(), 3u);
    }
    EXPECT_EQ(results[0], "0:202611/0.jpg 1:202612/1.JPG 2:202612/1.jpg ");
    EXPECT_EQ(results[0], results[1]);
}

struct NameCase {
    const char* name;
    const char* original;  // "" when no conflict copy
};

TEST(SyncConflictNames, areRecognisedOnlyInTheSyncProgramsOwnPatterns) {
    for (const NameCase& c : std::vector<NameCase>{
             {"nikki.sync-conflict-20261216-031400-ABCDEFG.xml", "nikki.xml"},
             {"12.sync-conflict-20261216-031400-7QXN3ZP.jpg", "12.jpg"},
             {"nikki (conflicted copy 2026-12-16 031400).xml", "nikki.xml"},
             {"nikki (Hanako's conflicted copy 2026-12-16).xml", "nikki.xml"},
             {"nikki (Hanako\xE2\x80\x99s conflicted copy 2026-12-16) (1).xml", "nikki.xml"},
             {"nikki.xml", ""},
             {"nikki (copy).xml", ""},
             {"nikki.sync-conflict-2026-031400-ABCDEFG.xml", ""},
             {"nikki.sync-conflict-20261216-031400-.xml", ""},
             {".sync-conflict-20261216-031400-ABCDEFG.xml", ""},
             {"nikki.xml.changed-elsewhere-20261216031400", ""},
         }) {
        EXPECT_EQ(ConflictCopyOriginal(c.name), c.original) << c.name;
    }
    EXPECT_TRUE(IsConflictCopyOf("nikki.sync-conflict-20261216-031400-ABCDEFG.xml", "nikki.xml"));
    EXPECT_FALSE(IsConflictCopyOf("nikki.sync-conflict-20261216-031400-ABCDEFG.xml", "OkiniList.xml"));
}

}  // namespace
}  // namespace harvelle
