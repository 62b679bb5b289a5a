#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/FileSafety.h"
#include "store/NikkiSetting.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

class Settings : public ::testing::Test {
protected:
    test::TempFolder tmp;
    std::filesystem::path file = tmp.Program().SettingsFile();

    TNikkiSetting Loaded() {
        TNikkiSetting s(file);
        s.LoadFromFile();
        return s;
    }
};

TEST_F(Settings, noFile_givesTheDefaults) {
    const TNikkiSetting s = Loaded();
    EXPECT_TRUE(s.FirstStarting);
    EXPECT_EQ(s.GridRowHeight, "100");
    EXPECT_EQ(s.GridFont, "中");
    EXPECT_EQ(s.GridFontSize(), 11);
    EXPECT_EQ(file.filename(), "harvelle.ini");
}

TEST_F(Settings, firstStartingValues) {
    const std::pair<const char*, bool> cases[] = {
        {"0", false}, {"1", true}, {"2", true}, {"yes", true}, {"", true}, {" 0 ", false}, {"-1", true},
    };
    for (const auto& [stored, expected] : cases) {
        test::WriteBytes(file, std::string("[APP]\r\nFIRST_STARTING=") + stored + "\r\n");
        EXPECT_EQ(Loaded().FirstStarting, expected) << stored;
    }
}

TEST_F(Settings, presentButEmpty_isEmpty_notTheDefault) {
    test::WriteBytes(file, "[LAYOUT]\r\nGRID_ROW_HEIGHT=\r\nGRID_FONT=\r\n");
    const TNikkiSetting s = Loaded();
    EXPECT_EQ(s.GridRowHeight, "");
    EXPECT_EQ(s.GridFont, "");
    EXPECT_EQ(s.GridFontSize(), 9);
}

TEST_F(Settings, fontSizeClasses) {
    TNikkiSetting s(file);
    const std::pair<const char*, int> cases[] = {{"大", 13}, {"中", 11}, {"小", 9}, {"", 9}, {"big", 9}};
    for (const auto& [font, size] : cases) {
        s.GridFont = font;
        EXPECT_EQ(s.GridFontSize(), size) << font;
    }
}

TEST_F(Settings, saveThenLoad_inShiftJisWithCrLf_keepingUnknownLines) {
    test::WriteBytes(file, "[Mine]\r\nkeep=me\r\n");
    TNikkiSetting s(file);
    s.FirstStarting = false;
    s.GridRowHeight = "080";
    s.GridFont = "大";
    s.SaveToFile();
    EXPECT_EQ(
        test::ReadBytes(file),
        "[Mine]\r\nkeep=me\r\n[APP]\r\nFIRST_STARTING=0\r\n[LAYOUT]\r\nGRID_ROW_HEIGHT=080\r\nGRID_FONT=\x91\xe5\r\n");
    const TNikkiSetting back = Loaded();
    EXPECT_FALSE(back.FirstStarting);
    EXPECT_EQ(back.GridRowHeight, "080");
    EXPECT_EQ(back.GridFont, "大");
}

TEST_F(Settings, failedWrite_reachesTheCaller) {
    TNikkiSetting s(tmp.path() / "missing-folder" / "harvelle.ini");
    s.LoadFromFile();
    EXPECT_THROW(s.SaveToFile(), files::FileError);
}

TEST_F(Settings, failedWrite_tellsTheStoresWords) {
    TNikkiSetting s(tmp.path() / "missing-folder" / "harvelle.ini");
    testing::internal::CaptureStderr();
    try {
        s.SaveToFile();
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const files::FileError& e) {
        EXPECT_STREQ(e.what(), "データの保存に失敗しました（harvelle.ini）。");
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing-folder"), std::string::npos);
}

// A FIFO in place of the settings file: reading does not wait for a writer
// that never comes, and saving leaves it where it is.
TEST_F(Settings, aFifo_readsAsTheDefaults_andIsNeverReplaced) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    TNikkiSetting s = Loaded();
    EXPECT_TRUE(s.FirstStarting);
    EXPECT_EQ(s.GridRowHeight, "100");
    s.FirstStarting = false;
    testing::internal::CaptureStderr();
    EXPECT_THROW(s.SaveToFile(), files::FileError);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

}  // namespace
}  // namespace harvelle
