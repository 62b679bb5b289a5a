// Merges where they happen: a save that finds the file changed on disk, a
// load that finds this computer's last change overwritten, and a sync
// program's conflict copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

// Every entry made here falls in June 2026, so the expected lists in these tests follow the day
// numbers. The pointer returned is to the diary's own entry.
TNikkiDay* AddEntry(TNikki& n, const std::string& day, const std::string& sdate, const std::string& text) {
    return test::AddDiaryEntry(n, test::ProgramEntry("2026", "6", day, sdate, text));
}

// The entry both computers share, rewritten at `udate`.
TNikkiDay* Rewrite(TNikki& n, const std::string& text, const std::string& udate) {
    // The result is used unchecked, so the diary must already hold an entry on 1 June 2026, the
    // one Agree() writes. SDate is left alone; a rewrite changes just the text and UDate.
    TNikkiDay* e = n.FindDay("2026", "6", "1");
    e->Text = text;
    e->UDate = udate;
    return e;
}

// The order is that of CollectAllDays, and tests compare whole lists, so an entry in the wrong
// place fails as surely as a missing one.
std::vector<std::string> Texts(const TNikki& n) {
    std::vector<std::string> texts;
    TNikkiDayRefList all;
    n.CollectAllDays(all);
    for (const TNikkiDay* e : all) {
        texts.push_back(e->Text);
    }
    return texts;
}

// How the sync program brings one computer's file to the other: over the
// file there (a new file renamed over the old one), or beside it as a
// conflict copy.
enum class Carrying { Over, AsConflictCopy };

// Two program folders that share their diary through a sync program, which
// the tests play by carrying the file over.
struct Computers {
    // Members are initialised in the order they are declared, so the folders must stand above the
    // two programs built from them.
    TempFolder here, there;
    ProgramFolder a = here.Program();
    ProgramFolder b = there.Program();
    // Both computers tell their messages here, so a test that counts them counts those of A and B
    // together.
    RecordingNotifier said;
    int copies = 0;
    void Carry(const ProgramFolder& from, const ProgramFolder& to, const std::string& asName = "nikki.xml") {
        // The source is nikki.xml whatever asName says; the name applies to the target alone. The
        // sending computer must have saved its diary before this.
        files::ReplaceAtomically(to.DataFile(asName), ReadBytes(from.DataFile("nikki.xml")));
    }
    void Carry(const ProgramFolder& from, const ProgramFolder& to, Carrying how) {
        if (how == Carrying::Over) {
            Carry(from, to);
        } else {
            // The counter completes the six-digit time: the first copy is 031400, the second
            // 031401. A second copy therefore never replaces one still waiting, and ten copies fit
            // before the time grows a digit.
            Carry(from, to, "nikki.sync-conflict-20261216-03140" + std::to_string(copies++) + "-ABCDEFG.xml");
        }
    }
    // Both start from one diary with one entry.
    void Agree() {
        // ASSERT_TRUE leaves the enclosing function with a bare return, so Agree() has to return
        // void.
        ASSERT_TRUE(Change(a, [](TNikki& n) { AddEntry(n, "1", "20260601080000", "共通の記入"); }));
        Carry(a, b);
        TNikki m(b, said);
        m.LoadFromFile();
        // Cleared so that a test counting messages starts from none.
        said.texts.clear();
    }
    // One computer's program started, its diary changed and saved, and the
    // program closed.
    template <typename F>
    [[nodiscard]] bool Change(const ProgramFolder& at, F&& change) {
        return test::ChangeDiary(at, said, change);
    }
    // The texts a computer's program shows when it starts.
    std::vector<std::string> Start(const ProgramFolder& at) {
        // A new store for each start: nothing is left in memory from the last one, so what is
        // shown comes from what the disk holds.
        TNikki n(at, said);
        n.LoadFromFile();
        return Texts(n);
    }
    // Both computers started until their files agree; answers whether they do.
    bool Settle() {
        // A round has no save in it, so the other computer receives just what a load left in the
        // file. The limit of four makes two files that keep changing each other a failed test
        // instead of an endless loop.
        for (int round = 0; round < 4; ++round) {
            Start(a);
            Carry(a, b);
            Start(b);
            Carry(b, a);
            // Carry(b, a) has just made the files equal, so this load is the real test: they still
            // match below only if A found nothing more to merge or rewrite.
            Start(a);
            if (ReadBytes(a.DataFile("nikki.xml")) == ReadBytes(b.DataFile("nikki.xml"))) {
                return true;
            }
        }
        return false;
    }
};

// Each TEST_P runs once per way of carrying. The parameter reaches just the carries a test makes
// itself; Settle() carries over the file in both runs.
class SyncTraces : public testing::TestWithParam<Carrying> {};

// A closes its program between its save and B's version arriving.
TEST_P(SyncTraces, aRestartBetweenASaveAndTheOtherVersionLosesNothing) {
    Computers c;
    c.Agree();
    ASSERT_TRUE(c.Change(c.a, [](TNikki& n) { AddEntry(n, "2", "20260602080000", "こちらの記入"); }));
    // Two entries: the shared one and A's own. This restart must not make A forget that its entry
    // has not reached B yet.
    EXPECT_EQ(c.Start(c.a).size(), 2u);  // started again
    ASSERT_TRUE(c.Change(c.b, [](TNikki& n) { AddEntry(n, "3", "20260603080000", "向こうの記入"); }));
    // B never received A's entry, so its file holds days 1 and 3. When it lands over A's file, day
    // 2 is gone from nikki.xml and has to come back from what A kept elsewhere.
    c.Carry(c.b, c.a, GetParam());
    const std::vector<std::string> all{"共通の記入", "こちらの記入", "向こうの記入"};
    EXPECT_EQ(c.Start(c.a), all);
    ASSERT_TRUE(c.Settle());
    EXPECT_EQ(c.Start(c.b), all);
    EXPECT_TRUE(test::FilesStartingWith(c.a.DataFolder(), "nikki.sync-conflict").empty());
}

TEST_P(SyncTraces, anEntryEditedInTurnIsNeverJoined) {
    Computers c;
    c.Agree();
    // Even turns are B's and odd turns A's, so the last, turn 5, is A's.
    const ProgramFolder* by[] = {&c.b, &c.a};
    for (int turn = 0; turn < 6; ++turn) {
        const ProgramFolder& at = *by[turn % 2];
        const ProgramFolder& other = *by[(turn + 1) % 2];
        const std::string text = "手入れ" + std::to_string(turn);
        // The stamps run from 20260605100000 to 20260605100005. Each edit is made after that
        // computer has started with the previous one, so it replaces that text and there is
        // nothing to join.
        ASSERT_TRUE(c.Change(at, [&](TNikki& n) { Rewrite(n, text, "2026060510000" + std::to_string(turn)); }));
        c.Carry(at, other, GetParam());
        EXPECT_EQ(c.Start(other), std::vector<std::string>{text}) << "turn " << turn;
    }
    ASSERT_TRUE(c.Settle());
    EXPECT_EQ(c.Start(c.a), std::vector<std::string>{"手入れ5"});
}

TEST_P(SyncTraces, theOtherVersionCarriedTwiceTakesNothingAway) {
    Computers c;
    c.Agree();
    ASSERT_TRUE(c.Change(c.a, [](TNikki& n) { AddEntry(n, "2", "20260602080000", "こちらの記入"); }));
    ASSERT_TRUE(c.Change(c.b, [](TNikki& n) { AddEntry(n, "3", "20260603080000", "向こうの記入"); }));
    c.Carry(c.b, c.a, GetParam());
    EXPECT_EQ(c.Start(c.a).size(), 3u);
    // Nothing has gone from A to B, so B's second file holds days 1, 3 and 4, still without day 2.
    // That absence must not be read as a deletion of A's entry.
    ASSERT_TRUE(c.Change(c.b, [](TNikki& n) { AddEntry(n, "4", "20260604080000", "向こうの二つ目"); }));
    c.Carry(c.b, c.a, GetParam());
    EXPECT_EQ(c.Start(c.a), (std::vector<std::string>{"共通の記入", "こちらの記入", "向こうの記入", "向こうの二つ目"}));
}

TEST_P(SyncTraces, changesMadeApartAreShownJoinedUntilThePersonEdits) {
    Computers c;
    c.Agree();
    ASSERT_TRUE(c.Change(c.b, [](TNikki& n) { Rewrite(n, "向こうで直した", "20260605090000"); }));
    // Neither computer has seen the other's text at this point, so neither version replaces the
    // other. A's stamp, 10:00, is the later of the two.
    ASSERT_TRUE(c.Change(c.a, [](TNikki& n) { Rewrite(n, "こちらで直した", "20260605100000"); }));
    c.Carry(c.b, c.a, GetParam());
    const std::string joined = std::string("こちらで直した\r\n") + merge::kOtherComputerLine + "\r\n向こうで直した";
    // One entry, not two: A's text, the dividing line, then B's text.
    EXPECT_EQ(c.Start(c.a), std::vector<std::string>{joined});
    ASSERT_TRUE(c.Settle());
    EXPECT_EQ(c.Start(c.b), std::vector<std::string>{joined});
    // Saved again unchanged, the join is no edit; the person's edit ends it.
    ASSERT_TRUE(c.Change(c.b, [](TNikki&) {}));
    ASSERT_TRUE(c.Change(c.a, [](TNikki& n) { Rewrite(n, "まとめた", "20260606100000"); }));
    ASSERT_TRUE(c.Settle());
    // B last saved the joined text, yet it must not be joined again with the edit that replaced
    // it.
    EXPECT_EQ(c.Start(c.b), std::vector<std::string>{"まとめた"});
}

// GoogleTest allows just letters, digits and underscores in these names. A run is listed as, for
// example, SyncMerge/SyncTraces.anEntryEditedInTurnIsNeverJoined/conflictCopy.
INSTANTIATE_TEST_SUITE_P(SyncMerge, SyncTraces, testing::Values(Carrying::Over, Carrying::AsConflictCopy),
                         [](const auto& info) {
                             return std::string(info.param == Carrying::Over ? "fileOverwritten" : "conflictCopy");
                         });

TEST(SyncMerge, aRestoreOnOneComputerReachesTheOtherAndStays) {
    Computers c;
    c.Agree();
    // Taken before A's changes, so it holds the shared entry alone, with its first text.
    const std::string archived = ReadBytes(c.a.DataFile("nikki.xml"));
    ASSERT_TRUE(c.Change(c.a, [](TNikki& n) {
        AddEntry(n, "2", "20260602080000", "あとで消える記入");
        Rewrite(n, "書き換えた", "20260603080000");
    }));
    // B must have both changes before the restore; otherwise the test would not show that the
    // restore takes them away there too.
    ASSERT_TRUE(c.Settle());
    // The restore writes the archived file back and takes it as this
    // computer's own change.
    WriteBytes(c.a.DataFile("nikki.xml"), archived);
    {
        TNikki n(c.a, c.said);
        // This has to come before the load. An older file found in place without it looks like
        // another computer's version written over this one's, and the load would bring the missing
        // changes back.
        n.TakeFileAsOwn();
        n.LoadFromFile();
        EXPECT_EQ(Texts(n), std::vector<std::string>{"共通の記入"});
    }
    // B still holds the rewritten text and the day 2 entry when it writes this one. After
    // settling, just the new entry may survive from B's side.
    ASSERT_TRUE(c.Change(c.b, [](TNikki& n) { AddEntry(n, "4", "20260604080000", "向こうの新しい記入"); }));
    ASSERT_TRUE(c.Settle());
    const std::vector<std::string> restored{"共通の記入", "向こうの新しい記入"};
    EXPECT_EQ(c.Start(c.a), restored);
    EXPECT_EQ(c.Start(c.b), restored);
}

TEST(SyncMerge, saveOverAnotherComputersVersion_keepsItOutsideDataAndTellsOnce) {
    Computers c;
    c.Agree();
    // This store stays open while B's file replaces the one it loaded, so the merge has to happen
    // inside SaveToFile().
    TNikki here(c.a, c.said);
    here.LoadFromFile();
    ASSERT_TRUE(c.Change(c.b, [](TNikki& there) { AddEntry(there, "2", "20260602080000", "向こうの記入"); }));
    c.Carry(c.b, c.a);
    TNikkiDay* mine = AddEntry(here, "3", "20260603080000", "こちらの記入");
    ASSERT_TRUE(here.SaveToFile());

    EXPECT_EQ(Texts(here), (std::vector<std::string>{"共通の記入", "向こうの記入", "こちらの記入"}));
    EXPECT_EQ(mine->Text, "こちらの記入");  // the entry a window holds is still the diary's
    EXPECT_EQ(c.Start(c.a), Texts(here));
    // Not in data/, where the sync program would carry it on as a new file.
    EXPECT_TRUE(test::FilesStartingWith(c.a.DataFolder(), "nikki.xml.changed-elsewhere-").empty());
    EXPECT_EQ(test::FilesStartingWith(fs::path(c.a.dir) / "backup" / "merged", "nikki.xml.changed-elsewhere-").size(),
              1u);
    ASSERT_EQ(c.said.texts.size(), 1u);
    // The message gives the number of entries that came from the other computer, here one.
    EXPECT_NE(c.said.texts[0].find("もう一方のパソコンから来た記入：1件"), std::string::npos) << c.said.texts[0];
}

TEST(SyncMerge, aDiaryFromBeforeTheHistoryStartsItWithNothingLost) {
    Computers c;
    // Both computers' files as an earlier version wrote them: no history.
    TNikki legacy(c.a, c.said);
    AddEntry(legacy, "1", "20260601080000", "共通の記入");
    // Taken between the two additions, so B's file gets the shared entry alone while A's gets
    // both. Writing Years by itself leaves the history out.
    const std::string both = NikkiFileBytes(legacy.Years);
    AddEntry(legacy, "2", "20260602080000", "こちらだけの記入");
    WriteBytes(c.a.DataFile("nikki.xml"), NikkiFileBytes(legacy.Years));
    WriteBytes(c.b.DataFile("nikki.xml"), both);
    c.said.texts.clear();
    EXPECT_EQ(c.Start(c.a).size(), 2u);
    EXPECT_TRUE(c.said.texts.empty()) << "nothing came from elsewhere";
    ASSERT_TRUE(c.Settle());
    EXPECT_EQ(c.Start(c.b), (std::vector<std::string>{"共通の記入", "こちらだけの記入"}));
}

TEST(SyncMerge, conflictCopiesOfEverySyncProgramAreMergedAndMovedToBackup) {
    Computers c;
    c.Agree();
    const std::vector<std::string> names = {
        "nikki.sync-conflict-20261216-031400-ABCDEFG.xml",
        "nikki (conflicted copy 2026-12-16 031400).xml",
        "nikki (Hanako's conflicted copy 2026-12-16).xml",
    };
    // Day 1 belongs to the shared entry. The day also goes into the stamp, 2 giving
    // 20260602080000, so it has to stay a single digit.
    int day = 2;
    for (const std::string& name : names) {
        ASSERT_TRUE(c.Change(c.b, [&](TNikki& there) {
            // The text is the name of the copy that first brings the entry, so a missing text
            // below points to its copy. B keeps its entries: the third copy holds those of days 2,
            // 3 and 4.
            AddEntry(there, std::to_string(day), "2026060" + std::to_string(day) + "080000", name);
        }));
        c.Carry(c.b, c.a, name);
        ++day;
    }
    // Close to a conflict copy's name but without the words that mark one, so it must be neither
    // read nor moved.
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
    // The second load meets the same broken copy again, and must not tell of it again.
    here.LoadFromFile();
    EXPECT_EQ(ReadBytes(copy), "<data><nikki_year");
    ASSERT_EQ(c.said.texts.size(), 1u);
    EXPECT_NE(c.said.texts[0].find(copy.filename().string()), std::string::npos);
    EXPECT_EQ(Texts(here), std::vector<std::string>{"共通の記入"});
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
    // The test itself never saves, so finding number 1 here shows that the import wrote the
    // catalogue, and finding 0 that it kept the entry without files.
    TNikkiPhotoList reread(program, said);
    reread.LoadFromFile();
    EXPECT_NE(reread.FindPhoto("0"), nullptr);
    EXPECT_NE(reread.FindPhoto("1"), nullptr);
}

TEST(SyncMerge, photosImportedUnderOneNumberOnTwoComputers_bothStay) {
    Computers c;
    const fs::path picked = c.here.path() / "IMG_0001.jpg";
    WriteBytes(picked, test::MakeJpeg(320, 240, test::Gradient()));
    // Both catalogues start empty, so both photos get number 0. The different months are what
    // tells them apart later.
    for (const auto& [at, month] : {std::pair{&c.a, "202612"}, std::pair{&c.b, "202611"}}) {
        TNikkiPhotoList catalogue(*at, c.said);
        catalogue.LoadFromFile();
        EXPECT_EQ(ImportPhoto(catalogue, picked, month)->No, "0");
    }
    // Carries the catalogue without any photo files, over the one already there, and returns what
    // the receiving computer then shows.
    const auto carry = [&](const ProgramFolder& from, const ProgramFolder& to) {
        files::ReplaceAtomically(to.DataFile("NikkiPhoto.xml"), ReadBytes(from.DataFile("NikkiPhoto.xml")));
        TNikkiPhotoList catalogue(to, c.said);
        catalogue.LoadFromFile();
        EXPECT_TRUE(catalogue.SaveToFile());  // the new number kept
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < catalogue.Count(); ++i) {
            shown.push_back(catalogue[i]->No + ":" + catalogue[i]->FolderName + "/" + catalogue[i]->FileName);
        }
        // Sorted so that the comparison does not depend on the catalogue's order.
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    // A's photo gives way and becomes number 1, but its folder and file name stay 202612/0.jpg:
    // the number changes, the file is not renamed.
    const std::vector<std::string> both{"0:202611/0.jpg", "1:202612/0.jpg"};
    EXPECT_EQ(carry(c.b, c.a), both);
    // The way back brings B a catalogue that already holds both, so nothing may be numbered anew
    // or listed twice.
    EXPECT_EQ(carry(c.a, c.b), both);
    EXPECT_EQ(ReadBytes(c.a.DataFile("NikkiPhoto.xml")), ReadBytes(c.b.DataFile("NikkiPhoto.xml")));
}

struct NameCase {
    const char* name;
    const char* original;  // "" when no conflict copy
};

TEST(SyncConflictNames, areRecognisedOnlyInTheSyncProgramsOwnPatterns) {
    // The refused names each miss one part: a date of four digits, nothing after the last hyphen,
    // or no file name before the marker. Copies set aside by the program itself are refused too.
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
    EXPECT_EQ(ConflictCopyOriginal("nikki.sync-conflict-20261216-031400-ABCDEFG.xml"), "nikki.xml");
    // The answer names one particular file, so a copy of the diary is not taken for a copy of the
    // favourites.
    EXPECT_NE(ConflictCopyOriginal("nikki.sync-conflict-20261216-031400-ABCDEFG.xml"), "OkiniList.xml");
}

}  // namespace
}  // namespace harvelle
