// The start of the program as the entry runs it: the locks of the run, the
// leftovers and the backup before the main window, and the safety nets that
// the window's stores then carry.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include "mainwindow/MainWindow.h"
#include "mainwindow/Program.h"
#include "platform/Clock.h"
#include "platform/qt/Application.h"
#include "store/Backups.h"
#include "store/DataFile.h"
#include "store/RunStart.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "support/ZipReader.h"

namespace harvelle::ui {
namespace {

const std::string kOneYear = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><nikki_year target=\"2013\"/></data>";
const std::string kSettings = "[APP]\r\nFIRST_STARTING=1\r\n[LAYOUT]\r\nGRID_ROW_HEIGHT=100\r\nGRID_FONT=\x92\x86\r\n";

class Start : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::FixedToday today{2013, 5, 3};

    void SetUp() override { testing::ClearMessages(); }
};

// A desktop launcher and a shell see different runtime folders: the series
// locks do not meet, and the program folder's lock ends the second start.
TEST_F(Start, twoStartsOnOneProgramFolder_underDifferentRuntimeFolders_theSecondEndsWithTheWarning) {
    test::TempFolder launcher, shell;
    std::optional<RunLocks> first;
    {
        test::RuntimeFolder runtime(launcher.path());
        first.emplace(TakeRunLocks(program));
    }
    ASSERT_EQ(first->outcome(), RunLocks::Outcome::Held);
    EXPECT_TRUE(first->HoldsSeries());
    EXPECT_TRUE(first->HoldsFolder());
    EXPECT_TRUE(testing::Messages().empty());

    test::RuntimeFolder runtime(shell.path());
    EXPECT_EQ(TakeRunLocks(program).outcome(), RunLocks::Outcome::Busy);
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("Tilloraシリーズが起動中です。")});
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Warning);

    first.reset();  // the first one ends
    EXPECT_EQ(TakeRunLocks(program).outcome(), RunLocks::Outcome::Held);
    EXPECT_EQ(testing::Messages().size(), 1u);
}

TEST_F(Start, noLockFileAnywhere_refusesWithAMessageNamingTheFolders) {
    test::TempFolder runtimeDir, tmpDir;
    test::RuntimeFolder runtime(runtimeDir.path());
    test::ScopedEnv tmpEnv("TMPDIR", tmpDir.path());
    // A first start (no data folder to lock yet), and folders where the lock
    // files should be: none can be made.
    std::filesystem::remove_all(program.DataFolder());
    std::filesystem::create_directory(runtimeDir.path() / "Tillora.lock");
    std::filesystem::create_directory(InstanceLock::FallbackPathFor("Tillora"));
    std::filesystem::create_directory(program.LockFile());
    for (const auto& file : RunLocks::DataFolderLockFiles(program.DataFolder(), program.dir)) {
        std::filesystem::create_directory(file);
    }

    ::testing::internal::CaptureStderr();
    const RunLocks locks = TakeRunLocks(program);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(locks.outcome(), RunLocks::Outcome::Unavailable);
    ASSERT_EQ(testing::Messages().size(), 1u);
    const QString text = testing::Messages()[0].text;
    EXPECT_EQ(text, NoLockMessage(locks));
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);
    EXPECT_TRUE(text.startsWith(QStringLiteral("起動中かどうかを確かめるためのロックファイルを作成できないため")));
    for (const auto& folder : {runtimeDir.path(), tmpDir.path(), program.dir}) {
        EXPECT_TRUE(text.contains(QString::fromStdString(folder.string()))) << folder;
        EXPECT_NE(log.find(folder.string()), std::string::npos) << log;
    }
}

// The whole start: leftovers gone and an archive of the files before the
// window loads them; then the first save of the run finds the settings file
// changed by an editor, keeps that version aside and says so once.
TEST_F(Start, atStart_leftoversGo_andAnArchiveIsMade_thenAChangedSettingsFileIsKept) {
    test::RuntimeFolder runtime(tmp.path());
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    test::WriteBytes(program.SettingsFile(), kSettings);
    test::WriteBytes(program.DataFile(".nikki.xml.saving-x"), "<data><nikki_ye");

    const RunLocks locks = TakeRunLocks(program);
    ASSERT_EQ(locks.outcome(), RunLocks::Outcome::Held);
    MessageBoxNotifier notifier;
    test::StampClock clock("20130503090000");
    auto w = std::make_unique<TMainWindow>(PrepareRun(program, locks, notifier, clock));
    w->BrowserWaitMs = 3000;
    int helpShown = 0;
    w->HelpShown = [&](const QUrl&) { ++helpShown; };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    EXPECT_FALSE(std::filesystem::exists(program.DataFile(".nikki.xml.saving-x")));
    EXPECT_EQ(w->TheDiary().Entries().Years.Count(), 1u);
    const auto archive = program.BackupFolder() / "harvelle-20130503-090000.zip";
    ASSERT_TRUE(std::filesystem::exists(archive));
    EXPECT_EQ(test::ReadZip(archive),
              (std::map<std::string, std::string>{{"data/nikki.xml", kOneYear}, {"harvelle.ini", kSettings}}));
    EXPECT_TRUE(testing::Messages().empty());

    // A text editor saves its own version of the settings meanwhile.
    const std::string edited = "; tried a bigger font\r\n" + kSettings;
    test::WriteBytes(program.dir / "edited.ini", edited);
    std::filesystem::rename(program.dir / "edited.ini", program.SettingsFile());

    // The first visit to the diary tab saves the settings.
    clock.stamp = "20130503093000";
    w->Tabs->setCurrentIndex(1);
    EXPECT_EQ(helpShown, 1);
    const auto copies = test::FilesStartingWith(program.dir, "harvelle.ini.changed-elsewhere-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::ReadBytes(copies[0]), edited);
    EXPECT_EQ(test::MessageTexts(),
              std::vector<QString>{QString::fromStdString(ChangedElsewhereMessage(program.SettingsFile(), copies[0]))});
    // Saved all the same; the editor's line is kept, as every unknown line is.
    const std::string now = test::ReadBytes(program.SettingsFile());
    EXPECT_NE(now.find("FIRST_STARTING=0"), std::string::npos);
    EXPECT_NE(now.find("; tried a bigger font"), std::string::npos);
    // This run made its archive at start.
    EXPECT_EQ(test::FilesStartingWith(program.BackupFolder(), "harvelle-").size(), 1u);
}

}  // namespace
}  // namespace harvelle::ui
