// The start of a run: leftovers of interrupted saves removed while the locks
// are held, and the day's backup made before anything is loaded.
#include <gtest/gtest.h>

#include <stdexcept>

#include "store/Nikki.h"
#include "store/RunStart.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

const std::string kDiary =
    "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data><nikki_year target=\"2024\"><nikki_month target=\"6\">"
    "<nikki_day target=\"15\" shuu=\"3\" youbi=\"\x93\x79\" tenki=\"\" image=\"\" sdate=\"20240615090000\" udate=\"\" "
    "soft=\"Harvelle\">\x83\x67\x83\x7d\x83\x67</nikki_day></nikki_month></nikki_year></data>\r\n";

class RunStart : public ::testing::Test {
protected:
    test::TempFolder tmp, sync;
    ProgramFolder program = tmp.Program();
    // The series lock of one test never meets another's.
    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", tmp.path()};
    test::RecordingNotifier notifier;
    test::StampClock clock{"20240615093000"};

    RunLocks Locks() { return RunLocks::Acquire("Tillora-test", program.LockFile()); }
};

TEST_F(RunStart, leftoversOfInterruptedSavesAreRemoved_andNothingElse) {
    test::WriteBytes(program.DataFile("nikki.xml"), kDiary);
    const auto month = program.DataFile("NikkiPhoto/202406");
    std::filesystem::create_directories(month / "reduce");
    std::filesystem::create_directories(month / "thumbnail");
    std::filesystem::create_directories(program.BackupFolder());
    // The favourites in a synced folder, through a link.
    test::WriteBytes(sync.path() / "fav.xml", "<data/>");
    std::filesystem::create_symlink(sync.path() / "fav.xml", program.DataFile("OkiniList.xml"));

    const std::vector<std::filesystem::path> leftovers = {
        program.DataFile(".nikki.xml.saving-x"),
        program.DataFile(".OkiniList.html.saving-Ab12Cd"),
        month / ".3.jpg.saving-q1w2e3",
        month / "reduce" / ".3.jpg.saving-q1w2e3",
        month / "thumbnail" / ".3.jpg.saving-q1w2e3",
        program.BackupFolder() / ".harvelle-20240614-080000.zip.saving-zzzzzz",
        program.dir / ".harvelle.ini.saving-a1b2c3",
        sync.path() / ".fav.xml.saving-a1b2c3",
        // Exclusive creates of an interrupted import, by an earlier version.
        program.DataFile(".NikkiPhoto.xml.creating-Zx9Yw8"),
        month / ".4.png.creating-AbCdEf",
        month / "reduce" / ".4.jpg.creating-AbCdEf",
        month / "thumbnail" / ".4.jpg.creating-AbCdEf",
        program.dir / ".harvelle.ini.creating-a1b2c3",
    };
    // Not ours, or not of a file we write there.
    const std::vector<std::filesystem::path> others = {
        program.DataFile("nikki.xml.saving-x"),
        program.DataFile("OkiniList.html"),
        month / "3.jpg",
        program.dir / ".other.ini.saving-a1b2c3",
        program.dir / "notes.txt",
        sync.path() / ".their-file.saving-a1b2c3",
        sync.path() / ".their-file.creating-a1b2c3",
        program.dir / ".other.ini.creating-a1b2c3",
        // Copies aside and archives are the person's.
        program.DataFile("nikki.xml.unreadable-20240614080000"),
        program.DataFile("OkiniList.xml.changed-elsewhere-20240614080000-2"),
        program.dir / "harvelle.ini.unreadable-20240614080000",
        month / "reduce" / "4.jpg",
        program.BackupFolder() / "harvelle-20240614-080000.zip",
    };
    for (const auto& p : leftovers) {
        test::WriteBytes(p, "half written");
    }
    for (const auto& p : others) {
        test::WriteBytes(p, "keep me");
    }

    const RunLocks locks = Locks();
    testing::internal::CaptureStderr();
    PrepareRun(program, locks, notifier, clock);
    const std::string log = testing::internal::GetCapturedStderr();

    for (const auto& p : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(p)) << p;
        EXPECT_NE(log.find(p.string()), std::string::npos) << p;
    }
    for (const auto& p : others) {
        EXPECT_EQ(test::ReadBytes(p), "keep me") << p;
    }
    // The diary is intact, and reads as it was.
    EXPECT_EQ(test::ReadBytes(program.DataFile("nikki.xml")), kDiary);
    TNikki nikki(program, notifier);
    nikki.LoadFromFile();
    ASSERT_EQ(nikki.Years.Count(), 1u);
    EXPECT_EQ(nikki.Years[0]->Months[0]->Days[0]->Text, "トマト");
    EXPECT_TRUE(notifier.texts.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(program.DataFile("OkiniList.xml")));
}

TEST_F(RunStart, backupAtStart_andTheFoldersBackupsReachTheStores) {
    test::WriteBytes(program.DataFile("nikki.xml"), kDiary);
    const RunLocks locks = Locks();
    const ProgramFolder run = PrepareRun(program, locks, notifier, clock);
    ASSERT_NE(run.beforeSave, nullptr);
    EXPECT_EQ(test::FilesStartingWith(program.BackupFolder(), "harvelle-").size(), 1u);

    // This run has its archive: the first save makes no second one.
    clock.stamp = "20240615100000";
    TNikki nikki(run, notifier);
    nikki.LoadFromFile();
    nikki.AddYear("2025");
    EXPECT_TRUE(nikki.SaveToFile());
    EXPECT_EQ(test::FilesStartingWith(program.BackupFolder(), "harvelle-").size(), 1u);

    // The next run of the day: none at start, one before its first save.
    const ProgramFolder next = PrepareRun(program, locks, notifier, clock);
    EXPECT_EQ(test::FilesStartingWith(program.BackupFolder(), "harvelle-").size(), 1u);
    TNikki again(next, notifier);
    again.LoadFromFile();
    again.AddYear("2026");
    EXPECT_TRUE(again.SaveToFile());
    EXPECT_TRUE(std::filesystem::exists(program.BackupFolder() / "harvelle-20240615-100000.zip"));
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(RunStart, onlyWhileTheLocksAreHeld) {
    const RunLocks mine = Locks();
    const RunLocks second = Locks();
    ASSERT_EQ(second.outcome(), RunLocks::Outcome::Busy);
    test::WriteBytes(program.DataFile(".nikki.xml.saving-abcdef"), "perhaps still being written");
    EXPECT_THROW(PrepareRun(program, second, notifier, clock), std::logic_error);
    EXPECT_TRUE(std::filesystem::exists(program.DataFile(".nikki.xml.saving-abcdef")));
}

}  // namespace
}  // namespace harvelle
