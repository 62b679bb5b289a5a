// The one question a system-installed program asks at its first start when an
// earlier install's diary is there, and what the person is told of the answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mainwindow/RunFolder.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

namespace fs = std::filesystem;

const std::string kDiary = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><nikki_year target=\"2025\"/></data>";

// Fails the way a rename between two file systems does and touches neither path. Passed to
// SettleRunFolder as its move step, it brings on the copy without needing a second disk.
void MoveAcrossDisks(const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::cross_device_link);
}

class EarlierDiary : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // This and the user folders below are built from tmp.path(), so tmp has to stay declared
    // before them.
    const fs::path programDir = tmp.path() / "lib" / "harvelle";
    const UserFolders user{tmp.path() / "share" / "harvelle", tmp.path() / "config" / "harvelle" / "harvelle.ini",
                           tmp.path() / "home" / "Harvelle"};
    FolderChoice choice;

    // The mark and the earlier diary must be on disk before ChooseFolder runs, because its choice
    // depends on them. If the ASSERT at the end fails, gtest skips the test body, so the tests can
    // count on choice.earlierInstall being set.
    void SetUp() override {
        testing::ClearMessages();
        fs::create_directories(programDir);
        test::WriteBytes(programDir / kSystemInstallMark, "");
        fs::create_directories(user.earlierInstall / "data");
        test::WriteBytes(user.earlierInstall / "data" / "nikki.xml", kDiary);
        choice = ChooseFolder(ProgramFolder{programDir, "harvelle"}, user);
        ASSERT_TRUE(choice.earlierInstall.has_value());
    }
};

TEST_F(EarlierDiary, question_namesTheEarlierDiaryAndEveryPlaceItGoes) {
    const QString q = EarlierDiaryQuestion(choice);
    EXPECT_TRUE(q.startsWith(QStringLiteral("以前のHarvelleの日記が見つかりました。\n"))) << q.toStdString();
    // One place the diary comes from, then the three places it would go to: data, backups and
    // settings.
    for (const fs::path& p :
         {user.earlierInstall / "data", user.dataHome / "data", user.dataHome / "backup", user.settingsFile}) {
        EXPECT_TRUE(q.contains(QString::fromStdString(p.string()))) << p;
    }
    EXPECT_TRUE(q.contains(QStringLiteral("「はい」"))) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("「いいえ」: 新しい日記を始めます。"))) << q.toStdString();
}

TEST_F(EarlierDiary, yes_theDiaryIsMoved_andNothingMoreIsSaid) {
    // Queued before the call, because the question is asked and answered inside SettleRunFolder.
    testing::PushAnswer(Answer::Yes);
    const RunFolder run = SettleRunFolder(choice);
    ASSERT_TRUE(run.folder.has_value());
    EXPECT_EQ(test::ReadBytes(run.folder->DataFile("nikki.xml")), kDiary);
    // Tells a move from a copy: after a move the old data folder is gone, so there is no second
    // diary to warn about.
    EXPECT_FALSE(fs::exists(user.earlierInstall / "data"));
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text, EarlierDiaryQuestion(choice));
    EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNo);
}

TEST_F(EarlierDiary, no_aFreshDiary_theEarlierOneStays) {
    testing::PushAnswer(Answer::No);
    const RunFolder run = SettleRunFolder(choice);
    ASSERT_TRUE(run.folder.has_value());
    // The fresh start gets its data folder at once, but no nikki.xml in it, so nothing of the
    // earlier diary has slipped across.
    EXPECT_TRUE(fs::is_directory(run.folder->DataFolder()));
    EXPECT_FALSE(fs::exists(run.folder->DataFile("nikki.xml")));
    EXPECT_EQ(test::ReadBytes(user.earlierInstall / "data" / "nikki.xml"), kDiary);
    EXPECT_EQ(testing::Messages().size(), 1u);
}

// A copy leaves two diaries: the person learns which one is used from now on.
TEST_F(EarlierDiary, yes_fromAnotherDisk_copied_andThePersonToldWhereBothAre) {
    testing::PushAnswer(Answer::Yes);
    const RunFolder run = SettleRunFolder(choice, MoveAcrossDisks);
    ASSERT_TRUE(run.folder.has_value());
    EXPECT_EQ(test::ReadBytes(run.folder->DataFile("nikki.xml")), kDiary);
    EXPECT_EQ(test::ReadBytes(user.earlierInstall / "data" / "nikki.xml"), kDiary);
    // Message 0 is the question, message 1 the report of the copy. A plain move stops at one.
    ASSERT_EQ(testing::Messages().size(), 2u);
    const QString told = testing::Messages()[1].text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("日記をコピーしました。これからは次のフォルダーの日記を使います。\n") +
                                QString::fromStdString((user.dataHome / "data").string())))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString((user.earlierInstall / "data").string())));
}

TEST_F(EarlierDiary, yes_butNeitherMovedNorCopied_theProgramEndsNamingTheFolders) {
    // The injected move fails in any case; the named pipe among the diary's files makes the copy
    // fail as well, which leaves SettleRunFolder no way to bring the diary over.
    ASSERT_EQ(::mkfifo((user.earlierInstall / "data" / "pipe").c_str(), 0644), 0);
    testing::PushAnswer(Answer::Yes);
    ::testing::internal::CaptureStderr();
    const RunFolder run = SettleRunFolder(choice, MoveAcrossDisks);
    ::testing::internal::GetCapturedStderr();
    // Without a folder the caller has nothing to run on and ends with exitCode.
    EXPECT_FALSE(run.folder.has_value());
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(testing::Messages().size(), 2u);
    const QString told = testing::Messages()[1].text;
    EXPECT_EQ(testing::Messages()[1].icon, Icon::Error);
    EXPECT_TRUE(told.startsWith(QStringLiteral("以前の日記を移すこともコピーすることもできなかったため")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString((user.earlierInstall / "data").string())));
    EXPECT_TRUE(told.contains(QString::fromStdString(user.dataHome.string())));
    // A failed attempt must leave the earlier diary as it was, byte for byte.
    EXPECT_EQ(test::ReadBytes(user.earlierInstall / "data" / "nikki.xml"), kDiary);
}

}  // namespace
}  // namespace harvelle::ui
