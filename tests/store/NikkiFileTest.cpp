/*
 * Saves and loads nikki.xml in a temporary folder and checks the bytes on disk, the tree in memory
 * and the messages shown to the person. Most checks fill or load one store, save it, then read the
 * file with a second store, so that what is compared has really been through the disk. Damaged
 * files must leave the readable part in memory and a copy of the original beside the next save.
 * The last tests make saves fail or kill them midway and expect a complete file afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/Cp932.h"
#include "store/Nikki.h"
#include "store/SyncState.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// Shown both for a file that is not well-formed and for an entry lacking a required attribute; a
// file read in part gets a different text.
const char* const kReadFailed = "データの読み込みに失敗しました。";
const char* const kSaveFailed = "データの保存に失敗しました（nikki）。";

// Expected file contents are written here in UTF-8 and converted. value() throws for a character
// CP932 lacks, so such characters cannot be used in the argument.
std::string Sjis(const std::string& utf8) { return cp932::FromUtf8(utf8).value(); }

class NikkiFile : public ::testing::Test {
protected:
    // The order of these members matters: program is built from tmp, and file from program.
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    std::filesystem::path file = program.DataFile("nikki.xml");
    // Shared by the stores a test creates from this fixture, so messages add up across loads and
    // saves until a test clears them.
    test::RecordingNotifier notifier;

    std::unique_ptr<TNikki> Fresh() { return std::make_unique<TNikki>(program, notifier); }

    // Starts from a new store, so what it holds comes from the file and not from an earlier
    // store's memory.
    std::unique_ptr<TNikki> Loaded() {
        auto n = Fresh();
        n->LoadFromFile();
        return n;
    }

    static TNikkiDay* Put(TNikki& n, const std::string& y, const std::string& m, TNikkiDay fields) {
        // The entry carries its year and month itself, beside its place in the tree; both are set
        // from the same arguments so that they agree.
        fields.Year = y;
        fields.Month = m;
        return test::AddDiaryEntry(n, std::move(fields));
    }

    // An entry of 3 May 2013 with every field but the last change filled.
    static TNikkiDay ThirdOfMay() {
        return {.Day = "3",
                .Shuu = "1",
                .Youbi = "金",
                .Tenki = "晴れ",
                .SDate = "20130503101112",
                .Soft = "Harvelle",
                .Text = "トマト",
                .Images = {"12", "15"}};
    }

    // Every field of every entry, years and months included, as one list of texts.
    static std::vector<std::string> Dump(const TNikki& n) {
        std::vector<std::string> out;
        for (const auto& y : n.Years) {
            // Years and months get lines of their own, so a year without months or a month without
            // entries still shows in the comparison.
            out.push_back("Y" + y->Year);
            for (const auto& m : y->Months) {
                out.push_back("M" + m->Month);
                for (const TNikkiDay* e : m->Days) {
                    std::string images;
                    for (const auto& i : e->Images) {
                        // The brackets keep the list unambiguous: photos 1 and 2 give <1><2>,
                        // photo 12 gives <12>.
                        images += "<" + i + ">";
                    }
                    out.push_back(e->Year + "|" + e->Month + "|" + e->Day + "|" + e->Shuu + "|" + e->Youbi + "|" +
                                  e->Tenki + "|" + e->SDate + "|" + e->UDate + "|" + e->Soft + "|" + e->Text + "|" +
                                  images);
                }
            }
        }
        return out;
    }
};

// A missing file is the normal first start and not a read failure, hence no message.
TEST_F(NikkiFile, missingFile_leavesTreeEmptyWithoutMessage) {
    auto n = Loaded();
    EXPECT_TRUE(n->Years.Empty());
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(NikkiFile, emptyTree_isDeclarationAndEmptyRoot) {
    Fresh()->SaveToFile();
    EXPECT_EQ(test::ReadRecords(file), "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data/>\n");
    auto n = Loaded();
    EXPECT_TRUE(n->Years.Empty());
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(NikkiFile, writtenElementsAndAttributes_inTheSpecifiedOrder) {
    auto n = Fresh();
    n->AddYear("2013");
    Put(*n, "2013", "5", ThirdOfMay());
    n->SaveToFile();
    const std::string bytes = test::ReadRecords(file);
    // The photo list becomes one attribute joined by commas, and the empty udate is still written.
    // That matters because a missing attribute such as tenki makes the reader give up on the year.
    EXPECT_EQ(bytes, Sjis("<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n"
                          "<data><nikki_year target=\"2013\"><nikki_month target=\"5\">"
                          "<nikki_day target=\"3\" shuu=\"1\" youbi=\"金\" tenki=\"晴れ\" image=\"12,15\" "
                          "sdate=\"20130503101112\" udate=\"\" soft=\"Harvelle\">トマト</nikki_day>"
                          "</nikki_month></nikki_year></data>\n"));
}

TEST_F(NikkiFile, roundTrip_keepsEveryFieldByteForByte) {
    auto n = Fresh();
    n->AddYear("2014");
    n->AddYear("2013");
    n->AddYear("2012");  // a year without months
    Put(*n, "2014", "1", {.Day = "1", .Shuu = "1", .Youbi = "水", .SDate = "20140101000000", .Soft = "Harvelle"});
    TNikkiDay full = ThirdOfMay();
    full.UDate = "20130504080000";
    // Covers what XML handling tends to lose: spaces and a tab at the ends, CR LF pairs, markup
    // characters, quotes and a character outside CP932.
    full.Text = "  種まき\r\n① ～ \\ <&> \"quote\" 'apos' 🍅\r\n\r\nend \t";
    Put(*n, "2013", "5", std::move(full));
    // A second entry on the same day, whose text is nothing but a line break; it must not be
    // dropped as blank.
    Put(*n, "2013", "5", {.Day = "3", .Shuu = "1", .Youbi = "金", .SDate = "20130503090000", .Text = "\r\n"});
    n->Years.FindYear("2013")->Months.Add(std::make_unique<TNikkiMonth>("6"));  // a month without entries
    n->SaveToFile();
    ASSERT_TRUE(notifier.texts.empty());

    auto back = Loaded();
    EXPECT_TRUE(notifier.texts.empty());
    EXPECT_EQ(Dump(*back), Dump(*n));
    // The character CP932 lacks went into the file as a reference.
    EXPECT_NE(test::ReadBytes(file).find("&#127813;"), std::string::npos);
}

TEST_F(NikkiFile, windowsFile_rawCrLfAndCp932OnlyCharacters) {
    // As Windows writes it: raw CR LF in the text; ① is 0x87 0x40, ～ is
    // 0x81 0x60, and 0x5C is the backslash.
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data><nikki_year target=\"2013\">"
        "<nikki_month target=\"5\"><nikki_day target=\"3\" shuu=\"1\" youbi=\"\x8b\xe0\" "
        "tenki=\"\" image=\"\" sdate=\"20130503101112\" udate=\"\" soft=\"Harvelle\">"
        "\x87\x40 a\x81\x60z\r\nC:\x5c\r\n</nikki_day></nikki_month></nikki_year></data>\r\n";
    test::WriteBytes(file, bytes);
    auto n = Loaded();
    ASSERT_TRUE(notifier.texts.empty());
    TNikkiDay* e = n->FindDay("2013", "5", "3");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Youbi, "金");
    // XML parsers turn a raw CR LF into a plain LF, yet the text in memory must have CR LF.
    EXPECT_EQ(e->Text, "① a～z\r\nC:\\\r\n");
    EXPECT_TRUE(e->Images.empty());

    // Written back, the text keeps the same characters and line breaks.
    n->SaveToFile();
    auto again = Loaded();
    EXPECT_EQ(again->FindDay("2013", "5", "3")->Text, "① a～z\r\nC:\\\r\n");
    // The CR is written as a reference because a raw one would be lost to the line-end rule of
    // XML; the LF after it stays raw.
    EXPECT_NE(test::ReadBytes(file).find("\x87\x40 a\x81\x60z&#13;\n"), std::string::npos);
}

// The start-up keeps the parsed file a while longer (its memory is given
// back after the first paint): what is read, what is said and what the next
// save writes are the same as with an ordinary load.
TEST_F(NikkiFile, keepingTheParsedFile_readsSaysAndSavesTheSame) {
    // One entry holds entities, a numeric reference, raw CR LF, a CR as a reference and a CDATA
    // section, so a difference in decoding between the two ways of loading shows up in Dump.
    const std::string day =
        "<nikki_day target=\"3\" shuu=\"1\" youbi=\"\x8b\xe0\" tenki=\"\" image=\"7,8\" sdate=\"20130503101112\" "
        "udate=\"\" soft=\"a&amp;b&#x3042;\">\x87\x40 &lt;x&gt;\r\nC:\x5c&#13;<![CDATA[<cdata>]]>end</nikki_day>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>";
    const std::string files[] = {
        head + "<data><nikki_year target=\"2013\"><nikki_month target=\"5\">" + day +
            "</nikki_month></nikki_year><nikki_year target=\"2012\"/></data>",
        head + "<data><nikki_year target=\"2013\"><nikki_month target=\"5\">" + day +
            "<nikki_day target=\"4\"/></nikki_month></nikki_year></data>",  // attributes missing
        head + "<data><nikki_year target=\"2013\"/><other/></data>",        // read in part
        head + "<data><nikki_year target=\"2013\">",                        // not well-formed
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes);
        // Each file as the first this folder's diary ever had.
        std::filesystem::remove_all(SyncState::Folder(program));
        // The second store gets a folder of its own, so neither save can touch the file or the
        // copies of the other.
        test::TempFolder otherTmp;
        const ProgramFolder other = otherTmp.Program();
        test::WriteBytes(file, bytes);
        test::WriteBytes(other.DataFile("nikki.xml"), bytes);
        test::RecordingNotifier plainNotes, keptNotes;
        TNikki plain(program, plainNotes), kept(other, keptNotes);
        plain.LoadFromFile();
        kept.LoadFromFile(true);
        EXPECT_EQ(Dump(kept), Dump(plain));
        EXPECT_EQ(keptNotes.texts, plainNotes.texts);
        // The saves come after the release, so the entries must no longer depend on the parsed
        // file's memory when they are written.
        kept.ReleaseParsedFile();
        plain.SaveToFile();
        kept.SaveToFile();
        EXPECT_EQ(test::ReadBytes(other.DataFile("nikki.xml")), test::ReadBytes(file));
        // Numbers of copies are compared, not names, because the names end in a varying suffix.
        EXPECT_EQ(test::FilesStartingWith(other.DataFolder(), "nikki.xml.").size(),
                  test::FilesStartingWith(program.DataFolder(), "nikki.xml.").size());
        // Cleared so that the next round counts from zero; the other folder is new in each round
        // anyway.
        for (const auto& f : test::FilesStartingWith(program.DataFolder(), "nikki.xml.")) {
            std::filesystem::remove(f);
        }
    }
    // A kept file is also let go by the next save without a release.
    test::WriteBytes(file, files[0]);
    auto n = Fresh();
    n->LoadFromFile(true);
    EXPECT_TRUE(n->SaveToFile());
    // Reads n after its save has let the parsed file go, so its fields have to stand on their own.
    EXPECT_EQ(Dump(*Loaded()), Dump(*n));
}

// A missing image attribute is accepted without a message, unlike a missing tenki, which counts as
// a read failure.
TEST_F(NikkiFile, imageAttribute_missingOrEmpty_meansNoPhotos) {
    test::WriteBytes(file,
                     "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><nikki_year target=\"2013\">"
                     "<nikki_month target=\"5\">"
                     "<nikki_day target=\"3\" shuu=\"1\" youbi=\"\" tenki=\"\" sdate=\"\" udate=\"\" soft=\"\"/>"
                     "<nikki_day target=\"4\" shuu=\"1\" youbi=\"\" tenki=\"\" image=\"7\" sdate=\"\" udate=\"\" "
                     "soft=\"\">x</nikki_day>"
                     "</nikki_month></nikki_year></data>");
    auto n = Loaded();
    EXPECT_TRUE(notifier.texts.empty());
    EXPECT_TRUE(n->FindDay("2013", "5", "3")->Images.empty());
    EXPECT_EQ(n->FindDay("2013", "5", "4")->Images, std::vector<std::string>{"7"});
}

TEST_F(NikkiFile, duplicatedYears_asWritten) {
    test::WriteBytes(file,
                     "<?xml version=\"1.0\"?><data><nikki_year target=\"2013\"/><nikki_year target=\"2013\"/></data>");
    auto n = Loaded();
    // Years with the same target are neither merged nor reported.
    EXPECT_EQ(n->Years.Count(), 2u);
    EXPECT_TRUE(notifier.texts.empty());
}

// What the reader passes over would be gone after the next save, so the
// person is told that the diary was read only in part (the file itself is
// kept aside then; see HostileFileTest).
TEST_F(NikkiFile, otherRootOrOtherElements_readAsFarAsTheyGo_withOneMessage) {
    const std::string inPart =
        "データの一部しか読み込めませんでした（nikki）。元のファイルは次の保存の前に別の名前で残します。";
    test::WriteBytes(file, "<?xml version=\"1.0\"?><diary><nikki_year target=\"2013\"/></diary>");
    // Under a foreign root even a well-known nikki_year is not taken over.
    EXPECT_TRUE(Loaded()->Years.Empty());
    EXPECT_EQ(notifier.texts, std::vector<std::string>{inPart});
    // Both loads report to the same notifier, so the first message has to go before the second is
    // checked.
    notifier.texts.clear();
    test::WriteBytes(file,
                     "<?xml version=\"1.0\"?><data><nikki_year target=\"2013\"/><other/>"
                     "<nikki_year target=\"2014\"/></data>");
    // The unknown element is stepped over and reading goes on: the years before and after it are
    // both there.
    EXPECT_EQ(Loaded()->Years.Count(), 2u);
    EXPECT_EQ(notifier.texts, std::vector<std::string>{inPart});
}

TEST_F(NikkiFile, missingAttribute_keepsCompleteYears_andTheFileIsKeptAsideAtTheNextSave) {
    // Year 2014 is complete. In 2013 the second entry lacks tenki, and 2012 follows it.
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data>"
        "<nikki_year target=\"2014\"><nikki_month target=\"1\"><nikki_day target=\"1\" shuu=\"1\" youbi=\"\" "
        "tenki=\"\" image=\"\" sdate=\"\" udate=\"\" soft=\"\">ok</nikki_day></nikki_month></nikki_year>"
        "<nikki_year target=\"2013\"><nikki_month target=\"1\"><nikki_day target=\"1\" shuu=\"1\" youbi=\"\" "
        "tenki=\"\" image=\"\" sdate=\"\" udate=\"\" soft=\"\"/>"
        "<nikki_day target=\"2\" shuu=\"1\" youbi=\"\" image=\"\" sdate=\"\" udate=\"\" soft=\"\"/>"
        "</nikki_month></nikki_year>"
        "<nikki_year target=\"2012\"/></data>";
    test::WriteBytes(file, bytes);
    auto n = Loaded();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{kReadFailed});
    // The year is the unit that is kept: 2013 goes as a whole, its good first entry included, and
    // 2012 is not reached, which leaves one of three.
    ASSERT_EQ(n->Years.Count(), 1u);
    EXPECT_EQ(n->Years[0]->Year, "2014");
    EXPECT_EQ(n->FindDay("2014", "1", "1")->Text, "ok");

    // Loading alone makes no copy; it is made by the save that is about to replace the file.
    EXPECT_TRUE(test::FilesStartingWith(program.DataFolder(), "nikki.xml.unreadable-").empty());
    n->SaveToFile();
    const auto kept = test::FilesStartingWith(program.DataFolder(), "nikki.xml.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::ReadBytes(kept[0]), bytes);
    // Fourteen characters follow the prefix, as many as in an sdate such as 20130503101112.
    EXPECT_EQ(kept[0].filename().string().size(), std::string("nikki.xml.unreadable-").size() + 14);
    // Later saves replace the file normally and keep the copy.
    n->SaveToFile();
    EXPECT_EQ(test::FilesStartingWith(program.DataFolder(), "nikki.xml.unreadable-").size(), 1u);
    EXPECT_EQ(notifier.texts.size(), 1u);
}

TEST_F(NikkiFile, notWellFormed_leavesTreeAsItWas_andIsKeptAside) {
    test::WriteBytes(file, "abc");
    auto n = Fresh();
    // Added before the load, to show that a failed load does not empty the tree.
    n->AddYear("2020");
    n->LoadFromFile();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{kReadFailed});
    ASSERT_EQ(n->Years.Count(), 1u);
    n->SaveToFile();
    const auto kept = test::FilesStartingWith(program.DataFolder(), "nikki.xml.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::ReadBytes(kept[0]), "abc");
    // The save has put the tree from memory in place of the unreadable file, and that new file
    // loads.
    EXPECT_TRUE(Loaded()->HasYear("2020"));
}

TEST_F(NikkiFile, controlCharacters_areDroppedSoTheFileStaysReadable) {
    auto n = Fresh();
    n->AddYear("2013");
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01b" would
    // be one escape, not a control character and the letter b. XML 1.0 does not allow these two
    // characters, while it does allow the tab.
    Put(*n, "2013", "5",
        {.Day = "3",
         .Text = std::string("a\x01"
                             "b\x1f"
                             "c\td")});
    n->SaveToFile();
    auto back = Loaded();
    EXPECT_TRUE(notifier.texts.empty());
    EXPECT_EQ(back->FindDay("2013", "5", "3")->Text, "abc\td");
}

// ---- failed saves: the old file stays byte for byte, the message shows once ----

class NikkiSaveFailure : public NikkiFile {
protected:
    const std::string old = "<?xml version=\"1.0\"?><data><nikki_year target=\"1999\"/></data>";

    // Read first, as the program does: a store that never read the file
    // would keep it aside as unknown before replacing it.
    std::unique_ptr<TNikki> Changed() {
        auto n = Loaded();
        n->AddYear("2013");
        // The long text makes the new file far larger than the 10000 bytes that the disk-full test
        // allows.
        Put(*n, "2013", "5", {.Day = "3", .Text = std::string(200000, 'x')});
        return n;
    }

    void ExpectOldFileAndNoLeftovers() {
        EXPECT_EQ(test::ReadBytes(file), old);
        // A temporary file from the broken save, or a copy kept aside, would fail here as well.
        for (auto& e : std::filesystem::directory_iterator(program.DataFolder())) {
            EXPECT_EQ(e.path().filename(), "nikki.xml") << "left behind: " << e.path();
        }
    }
};

// The load inside Changed finds no file and says nothing, so the one message comes from the save.
// The save must not create the folder.
TEST_F(NikkiSaveFailure, noDataFolder) {
    std::filesystem::remove_all(program.DataFolder());
    auto n = Changed();
    n->SaveToFile();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{kSaveFailed});
    EXPECT_FALSE(std::filesystem::exists(program.DataFolder()));
    EXPECT_TRUE(n->HasYear("2013"));  // memory unchanged
}

TEST_F(NikkiSaveFailure, readOnlyFile) {
    test::WriteBytes(file, old);
    // A rename over a read-only file succeeds on POSIX as long as the folder is writable, so the
    // refusal expected here cannot come from the rename alone.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Changed()->SaveToFile();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{kSaveFailed});
    ExpectOldFileAndNoLeftovers();
}

TEST_F(NikkiSaveFailure, diskFull_fileSizeLimit) {
    test::WriteBytes(file, old);
    auto n = Changed();
    // The limit applies to the whole process, so the save runs in a child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG instead of killing
        // The first number is the soft limit, the second the hard one. The text alone has 200000
        // bytes, so the write has to break off partway.
        rlimit limit{10000, 10000};
        setrlimit(RLIMIT_FSIZE, &limit);
        n->SaveToFile();
        // The child has its own copy of the notifier, and the parent never sees its texts; the
        // result travels back as the exit code.
        const bool once = notifier.texts == std::vector<std::string>{kSaveFailed};
        // Ends the child at once, without the rest of the test or the fixture's destructors, which
        // are the parent's to run.
        _exit(once ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see exactly one save-failure message";
    // Memory is separate after the fork but the disk is shared, so the parent can check what the
    // child left.
    ExpectOldFileAndNoLeftovers();
}

}  // namespace
}  // namespace harvelle

namespace harvelle {
namespace {

// A save killed at any moment leaves a diary that loads complete: the old one
// or the new one, never a torn file.
TEST(NikkiKilledDuringSave, theFileAlwaysLoadsComplete) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikki nikki(program, notifier);
    constexpr int kEntries = 3000;
    for (int y = 2000; y < 2010; ++y) {
        nikki.AddYear(std::to_string(y));
    }
    for (int i = 0; i < kEntries; ++i) {
        auto e = std::make_unique<TNikkiDay>();
        // Spreads the entries over years, months and days: i = 37 gives year 2007, month 2, day
        // 10.
        e->Year = std::to_string(2000 + i % 10);
        e->Month = std::to_string(1 + i % 12);
        e->Day = std::to_string(1 + i % 28);
        e->Text = std::string(200, 'x') + "トマトの成長記録\r\n" + std::to_string(i);
        // Copied first because e is moved away in the same call, and the order in which arguments
        // are evaluated is not fixed.
        const std::string y = e->Year, m = e->Month;
        nikki.AddDay(y, m, std::move(e));
    }
    // A complete file must exist before the first kill, or a round could find none at all.
    nikki.SaveToFile();
    ASSERT_TRUE(notifier.texts.empty());

    // The fixed seed gives the same series of delays on each run, though where a kill lands still
    // depends on the machine.
    std::mt19937 random(20261215);
    for (int round = 0; round < 10; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the same content over and over until the parent kills it, so the kill is
            // likely to land inside a save.
            for (;;) {
                nikki.SaveToFile();
            }
        }
        // Waits between 5 and 124 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 120));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up.
        kill(child, SIGKILL);
        // Waits until the child is really gone; otherwise the load below could overlap with a
        // write.
        waitpid(child, nullptr, 0);

        test::RecordingNotifier loadNotifier;
        // A new store and notifier in each round, so neither entries nor messages carry over.
        TNikki loaded(program, loadNotifier);
        loaded.LoadFromFile();
        EXPECT_TRUE(loadNotifier.texts.empty()) << "round " << round;
        TNikkiDayRefList all;
        loaded.CollectAllDays(all);
        // Old and new file hold the same 3000 entries, so a smaller number would mean that part of
        // the diary was lost.
        EXPECT_EQ(all.Count(), static_cast<std::size_t>(kEntries)) << "round " << round;
    }
}

}  // namespace
}  // namespace harvelle
