// Where a run keeps the diary: beside a program whose folder can be written,
// in the person's own folders for one that the system installed, and an
// earlier install's diary taken over only when the person says so, once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/FolderChoice.h"
#include "platform/InstanceLock.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;

// Raw bytes, not text: \x82\xa0 is one Shift-JIS character and not valid UTF-8, and the line ends
// in CRLF. A take-over that re-encoded the diary or changed its line ends would fail the byte
// comparison.
const std::string kDiary =
    "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><nikki_year target=\"2025\">\x82\xa0\r\n</nikki_year></data>";
const std::string kPhoto = "\xff\xd8 photo";
const std::string kArchive = "PK archive";
const std::string kSettings = "[APP]\r\nFIRST_STARTING=0\r\n[LAYOUT]\r\nGRID_FONT=\x91\xe5\r\n";

// Every file and folder under a folder with its bytes; the lock file, which
// only says that someone looked, left out.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    // Keyed by relative path and sorted by the map, so two snapshots compare equal whatever order
    // the disk lists its entries in. A folder that doesn't exist sets ec and gives an empty map,
    // the same as an empty folder; where the difference matters, the caller checks the folder too.
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = fs::relative(it->path(), dir).string();
        if (name != "harvelle.lock") {
            // Folders count as entries, so an empty folder that appears or vanishes also shows up
            // in a comparison.
            found[name] = it->is_directory() ? "<folder>" : test::ReadBytes(it->path());
        }
    }
    return found;
}

// Another file system: rename refuses, as the kernel does.
void MoveAcrossDisks(const fs::path&, const fs::path&, std::error_code& ec) {
    // Touches nothing and reports EXDEV. Handed to TakeOverEarlierData in place of its own way of
    // moving, it forces the copying path without a second disk.
    ec = std::make_error_code(std::errc::cross_device_link);
}

// ReadOnly takes the write permission away; MarkedAsSystems leaves the permissions alone and adds
// a mark file, so there the mark has to decide.
enum class Program { Writable, ReadOnly, MarkedAsSystems };
// None belongs to rows where no question is expected. The test treats a reply other than No as a
// yes, so a row with asked set needs a real reply.
enum class Reply { None, Yes, YesFromAnotherDisk, No };
enum class Diary { AsItWas, Empty, TheEarlierOne };

struct Case {
    const char* name;
    Program program;
    bool earlierDiary;  // ~/Harvelle/data from a source install
    Reply reply;
    // What must come of it.
    bool perUser;
    // Compared with whether ChooseFolder fills in earlierInstall, which is how the question
    // reaches the caller.
    bool asked;
    Diary diary;       // what the run's data folder holds
    // Looked at only when earlierDiary is set; in the other rows its value has no effect.
    bool earlierKept;  // the earlier data/, backup/ and settings file byte for byte where they were
};

class FolderChoiceTable : public ::testing::TestWithParam<Case> {
protected:
    // Must stay the first member: programDir and user are initialised from its path, in the order
    // of declaration.
    test::TempFolder tmp;
    const fs::path programDir = tmp.path() / "lib" / "harvelle";
    // In order: the data folder's parent, the settings file, the earlier install. They are only
    // paths here; nothing is created on disk until a test or the code under test does it.
    const UserFolders user{tmp.path() / "share" / "harvelle", tmp.path() / "config" / "harvelle" / "harvelle.ini",
                           tmp.path() / "home" / "Harvelle"};

    void LayProgram(Program kind) {
        fs::create_directories(programDir / "site");
        test::WriteBytes(programDir / "harvelle", "program");
        test::WriteBytes(programDir / "site" / "help.html", "<html></html>");
        test::WriteBytes(programDir / "fonts.conf", "<fontconfig/>");
        if (kind == Program::Writable) {
            fs::create_directory(programDir / "data");  // as the source install lays it
        } else if (kind == Program::MarkedAsSystems) {
            test::WriteBytes(programDir / kSystemInstallMark, "");
        } else {
            // Comes after the files are written, since nothing can be added to the folder once its
            // write bit is gone. Reading and listing still work, which Contents needs.
            ASSERT_EQ(::chmod(programDir.c_str(), 0555), 0);
        }
    }

    void LayEarlierDiary() {
        fs::create_directories(user.earlierInstall / "data" / "NikkiPhoto" / "202512");
        test::WriteBytes(user.earlierInstall / "data" / "nikki.xml", kDiary);
        test::WriteBytes(user.earlierInstall / "data" / "NikkiPhoto" / "202512" / "0.jpg", kPhoto);
        fs::create_directories(user.earlierInstall / "backup");
        test::WriteBytes(user.earlierInstall / "backup" / "harvelle-20251201-080000.zip", kArchive);
        test::WriteBytes(user.earlierInstall / "harvelle.ini", kSettings);
        // The earlier program's own file, which is no part of the diary: after a move it must be
        // the one entry left.
        test::WriteBytes(user.earlierInstall / "harvelle", "old program");
    }
};

TEST_P(FolderChoiceTable, theDiaryGoesWhereItShould_andTheQuestionComesOnce) {
    const Case& c = GetParam();
    LayProgram(c.program);
    if (c.earlierDiary) {
        LayEarlierDiary();
    }
    // Both snapshots are taken after the laying and before the choice, so whatever ChooseFolder or
    // the take-over writes or removes shows as a difference.
    const auto programBefore = Contents(programDir);
    const auto earlierBefore = Contents(user.earlierInstall);

    const FolderChoice choice = ChooseFolder(ProgramFolder{programDir, "harvelle"}, user);
    EXPECT_EQ(choice.earlierInstall.has_value(), c.asked);
    if (choice.earlierInstall) {
        EXPECT_EQ(*choice.earlierInstall, user.earlierInstall);
        EXPECT_FALSE(fs::exists(choice.folder.DataFolder())) << "made before the person answered";
        if (c.reply == Reply::No) {
            // Must leave an empty data folder behind, and the refusal must last: the second
            // ChooseFolder below may not ask again.
            StartFresh(choice);
        } else {
            const bool otherDisk = c.reply == Reply::YesFromAnotherDisk;
            const TakeOverResult r =
                otherDisk ? TakeOverEarlierData(choice, MoveAcrossDisks) : TakeOverEarlierData(choice);
            EXPECT_EQ(r.outcome, otherDisk ? TakeOverResult::Outcome::Copied : TakeOverResult::Outcome::Moved);
            EXPECT_TRUE(r.leftBehind.empty());
        }
    }

    const ProgramFolder& f = choice.folder;
    EXPECT_EQ(f.dir, programDir);  // the site pages and the fonts: always the program's
    // Data, backup and lock file share this root. The settings file doesn't: for a per-user run it
    // lies under the config folder.
    const fs::path root = c.perUser ? user.dataHome : programDir;
    EXPECT_EQ(f.DataFolder(), root / "data");
    EXPECT_EQ(f.BackupFolder(), root / "backup");
    EXPECT_EQ(f.LockFile(), root / "harvelle.lock");
    EXPECT_EQ(f.SettingsFile(), c.perUser ? user.settingsFile : programDir / "harvelle.ini");
    if (c.perUser) {
        // The folder must be there even when no settings file was taken over, so that one can be
        // written later.
        EXPECT_TRUE(fs::is_directory(user.settingsFile.parent_path()));
    }

    switch (c.diary) {
        case Diary::AsItWas:
            // These rows run beside the program, so the comparison of programDir with its snapshot
            // further down already covers the data folder.
            break;
        case Diary::Empty:
            // Needed besides the next line, because Contents is empty for a missing folder as
            // well.
            EXPECT_TRUE(fs::is_directory(f.DataFolder()));
            EXPECT_TRUE(Contents(f.DataFolder()).empty());
            break;
        case Diary::TheEarlierOne:
            EXPECT_EQ(test::ReadBytes(f.DataFile("nikki.xml")), kDiary);
            EXPECT_EQ(test::ReadBytes(f.DataFile("NikkiPhoto/202512/0.jpg")), kPhoto);
            // The four are nikki.xml, NikkiPhoto, NikkiPhoto/202512 and NikkiPhoto/202512/0.jpg; a
            // stray file or a lost folder changes the count.
            EXPECT_EQ(Contents(f.DataFolder()).size(), 4u);
            EXPECT_EQ(test::ReadBytes(f.BackupFolder() / "harvelle-20251201-080000.zip"), kArchive);
            EXPECT_EQ(test::ReadBytes(f.SettingsFile()), kSettings);
            EXPECT_TRUE(test::FilesStartingWith(user.dataHome, ".").empty()) << "a copy's temporary name left";
            break;
    }
    if (c.earlierDiary) {
        if (c.earlierKept) {
            EXPECT_EQ(Contents(user.earlierInstall), earlierBefore);
        } else {
            // Moved: what stays is the earlier program's own.
            EXPECT_EQ(Contents(user.earlierInstall), (std::map<std::string, std::string>{{"harvelle", "old program"}}));
        }
    }
    EXPECT_EQ(Contents(programDir), programBefore) << "written beside the program";

    // The next start asks nothing and works on the same diary.
    const auto diaryNow = Contents(f.DataFolder());
    const FolderChoice next = ChooseFolder(ProgramFolder{programDir, "harvelle"}, user);
    // In the copied and refused rows the earlier diary is still in its place, so the question must
    // stay away for some other reason than the diary being gone.
    EXPECT_FALSE(next.earlierInstall.has_value());
    EXPECT_EQ(next.folder.DataFolder(), f.DataFolder());
    EXPECT_EQ(Contents(next.folder.DataFolder()), diaryNow);
    EXPECT_EQ(Contents(programDir), programBefore);
}

// clang-format off
const Case kCases[] = {
    // name                          program                   earlier  reply                      perUser asked  diary                 earlierKept
    {"portable",                     Program::Writable,        false,   Reply::None,               false,  false, Diary::AsItWas,       true},
    {"portable_earlierLeftAlone",    Program::Writable,        true,    Reply::None,               false,  false, Diary::AsItWas,       true},
    {"system_nothingEarlier",        Program::ReadOnly,        false,   Reply::None,               true,   false, Diary::Empty,         true},
    {"system_yes_moved",             Program::ReadOnly,        true,    Reply::Yes,                true,   true,  Diary::TheEarlierOne, false},
    {"system_yes_anotherDisk_copied",Program::ReadOnly,        true,    Reply::YesFromAnotherDisk, true,   true,  Diary::TheEarlierOne, true},
    {"system_no_freshDiary",         Program::ReadOnly,        true,    Reply::No,                 true,   true,  Diary::Empty,         true},
    {"administrator_nothingEarlier", Program::MarkedAsSystems, false,   Reply::None,               true,   false, Diary::Empty,         true},
    {"administrator_yes_moved",      Program::MarkedAsSystems, true,    Reply::Yes,                true,   true,  Diary::TheEarlierOne, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, FolderChoiceTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Borrows the table's folders for single tests. These are TEST_F tests without a parameter, so
// GetParam must not be called in them.
class FolderChoiceTakeOver : public FolderChoiceTable {
protected:
    void SetUp() override {
        LayProgram(Program::ReadOnly);
        LayEarlierDiary();
    }
};

// A program still working on the earlier folder would go on writing a diary
// that is no longer the one in use.
TEST_F(FolderChoiceTakeOver, earlierProgramRunning_nothingMoved_andAskedAgainNextTime) {
    const auto before = Contents(user.earlierInstall);
    const FolderChoice choice = ChooseFolder(ProgramFolder{programDir, "harvelle"}, user);
    ASSERT_TRUE(choice.earlierInstall.has_value());
    {
        // Held until the closing brace, so the last ChooseFolder runs with the earlier folder free
        // again. The lock file this makes doesn't disturb the comparison, as Contents skips it.
        const InstanceLock::Attempt running = InstanceLock::TryFile(user.earlierInstall / "harvelle.lock");
        ASSERT_NE(running.lock, nullptr);
        EXPECT_EQ(TakeOverEarlierData(choice).outcome, TakeOverResult::Outcome::EarlierRunning);
    }
    EXPECT_EQ(Contents(user.earlierInstall), before);
    EXPECT_FALSE(fs::exists(choice.folder.DataFolder()));
    EXPECT_TRUE(ChooseFolder(ProgramFolder{programDir, "harvelle"}, user).earlierInstall.has_value());
}

// Neither moved nor copied (a FIFO cannot be copied): the earlier diary is
// untouched, no half copy is left, and the question stays open.
TEST_F(FolderChoiceTakeOver, copyFails_earlierUntouched_noHalfCopy_askedAgainNextTime) {
    ASSERT_EQ(::mkfifo((user.earlierInstall / "data" / "pipe").c_str(), 0644), 0);
    // Only backup is snapshotted whole. Contents over data would open the FIFO for reading and
    // wait for a writer that never comes, so the diary and settings are compared file by file.
    const auto before = Contents(user.earlierInstall / "backup");
    const std::string diary = test::ReadBytes(user.earlierInstall / "data" / "nikki.xml");
    const FolderChoice choice = ChooseFolder(ProgramFolder{programDir, "harvelle"}, user);
    ASSERT_TRUE(choice.earlierInstall.has_value());

    testing::internal::CaptureStderr();
    // The refused rename leads to a copy, and the FIFO makes that copy fail: both ways are closed.
    const TakeOverResult r = TakeOverEarlierData(choice, MoveAcrossDisks);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.outcome, TakeOverResult::Outcome::Failed);
    EXPECT_TRUE(r.error);
    EXPECT_NE(log.find("cannot copy " + (user.earlierInstall / "data").string()), std::string::npos) << log;
    EXPECT_EQ(test::ReadBytes(user.earlierInstall / "data" / "nikki.xml"), diary);
    EXPECT_EQ(test::ReadBytes(user.earlierInstall / "harvelle.ini"), kSettings);
    EXPECT_EQ(Contents(user.earlierInstall / "backup"), before);
    // Hidden names are listed too, so a temporary copy left under a dotted name would be caught
    // here.
    EXPECT_EQ(Contents(user.dataHome), (std::map<std::string, std::string>{}));
    EXPECT_TRUE(ChooseFolder(ProgramFolder{programDir, "harvelle"}, user).earlierInstall.has_value());
}

// Settings the person already has in their own folder stay; the earlier ones
// stay where they were, and the person is told which.
TEST_F(FolderChoiceTakeOver, settingsAlreadyInTheirPlace_keptAndTheEarlierOnesLeftBehind) {
    // Goes before the write below, because choosing is what creates the folder for the settings
    // file.
    const FolderChoice choice = ChooseFolder(ProgramFolder{programDir, "harvelle"}, user);
    test::WriteBytes(user.settingsFile, "[APP]\r\nFIRST_STARTING=1\r\n");
    const TakeOverResult r = TakeOverEarlierData(choice);
    EXPECT_EQ(r.outcome, TakeOverResult::Outcome::Moved);
    // Settings left behind don't turn the outcome into a failure. The list names this one file, so
    // backup must have moved along with data.
    EXPECT_EQ(r.leftBehind, std::vector<fs::path>{user.earlierInstall / "harvelle.ini"});
    EXPECT_EQ(test::ReadBytes(user.settingsFile), "[APP]\r\nFIRST_STARTING=1\r\n");
    EXPECT_EQ(test::ReadBytes(user.earlierInstall / "harvelle.ini"), kSettings);
    EXPECT_EQ(test::ReadBytes(choice.folder.DataFile("nikki.xml")), kDiary);
}

TEST(UserFolders, fromTheXdgBaseDirectories_withTheirDefaults) {
    struct Env {
        const char* dataHome;
        const char* configHome;
        const char* harvelleHome;
        UserFolders expected;
    };
    // clang-format off
    const Env cases[] = {
        {"", "", "",
         {"/home/hana/.local/share/harvelle", "/home/hana/.config/harvelle/harvelle.ini", "/home/hana/Harvelle"}},
        {"/x/data", "/x/config", "/x/Garden",
         {"/x/data/harvelle", "/x/config/harvelle/harvelle.ini", "/x/Garden"}},
        // Relative paths are not base directories.
        {"data", "config", "Garden",
         {"/home/hana/.local/share/harvelle", "/home/hana/.config/harvelle/harvelle.ini", "/home/hana/Harvelle"}},
    };
    // clang-format on
    test::ScopedEnv home("HOME", "/home/hana");
    // The variables are set anew for each row and read while in force. In the second row /x/data
    // becomes /x/data/harvelle, while HARVELLE_HOME is taken as it stands: /x/Garden, with nothing
    // appended.
    for (const Env& e : cases) {
        test::ScopedEnv data("XDG_DATA_HOME", e.dataHome);
        test::ScopedEnv config("XDG_CONFIG_HOME", e.configHome);
        test::ScopedEnv harvelleHome("HARVELLE_HOME", e.harvelleHome);
        const UserFolders u = UserFolders::FromEnvironment();
        EXPECT_EQ(u.dataHome, e.expected.dataHome) << e.dataHome;
        EXPECT_EQ(u.settingsFile, e.expected.settingsFile) << e.configHome;
        EXPECT_EQ(u.earlierInstall, e.expected.earlierInstall) << e.harvelleHome;
    }
}

}  // namespace
}  // namespace harvelle
