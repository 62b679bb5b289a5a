/*
 * Checks how the settings object reads, holds and writes its ini file, mostly against a real file
 * in a temporary program folder. The loading cases write raw bytes, read them back through one
 * fixture helper and compare fields, which pins down what missing, empty and odd values mean. The
 * saving cases compare the whole file byte for byte, so Shift-JIS text, CRLF line ends, section
 * order and foreign lines are all part of the contract. Two further cases cover a path that cannot
 * be written and a path that is no regular file.
 */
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
    // Built from tmp, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file = tmp.Program().SettingsFile();

    // Makes a new object on each call, so what a test sees comes from the disk and not from values
    // left in an earlier object.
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
    // Of these values just 0 turns the flag off, with blanks around it ignored. Empty, yes and -1
    // all count as true.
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
    // A key without a value replaces the default 100 by an empty text. The empty font then gives
    // size 9, not the 11 of the default font.
    EXPECT_EQ(s.GridRowHeight, "");
    EXPECT_EQ(s.GridFont, "");
    EXPECT_EQ(s.GridFontSize(), 9);
}

TEST_F(Settings, fontSizeClasses) {
    TNikkiSetting s(file);
    // 大 and 中 have sizes of their own; an empty or unknown name gets the same 9 as 小.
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
    // The foreign section keeps its place at the top and the absent sections are added after it.
    // The height stays a text, so 080 keeps its zero, and 大 becomes the two Shift-JIS bytes 91 E5.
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
    // Loading from a folder that does not exist must pass quietly; only the save reports it.
    s.LoadFromFile();
    EXPECT_THROW(s.SaveToFile(), files::FileError);
}

// A FIFO in place of the settings file: reading does not wait for a writer
// that never comes, and saving leaves it where it is.
TEST_F(Settings, aFifo_readsAsTheDefaults_andIsNeverReplaced) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    TNikkiSetting s = Loaded();
    EXPECT_TRUE(s.FirstStarting);
    EXPECT_EQ(s.GridRowHeight, "100");
    s.FirstStarting = false;
    // Caught by hand instead of with EXPECT_THROW, because both the technical text and the text
    // for the user are checked.
    try {
        s.SaveToFile();
        ADD_FAILURE() << "saved over a FIFO";
    } catch (const files::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        EXPECT_EQ(e.UserText(), "「" + file.string() + "」を読み込めませんでした。\n通常のファイルではありません。");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

}  // namespace
}  // namespace harvelle

namespace harvelle {
namespace {

// The photo folder and the year last asked about are written each by its own
// line: the bytes of the file around that line stay exactly as they were.
TEST_F(Settings, photoFolderAndNewYear_changeOnlyTheirOwnLine) {
    // A file written on Windows: the three settings, a comment, a foreign
    // section, and a last line without its line end.
    const std::string before =
        "; mine\r\n[APP]\r\nFIRST_STARTING=0\r\n[LAYOUT]\r\nGRID_ROW_HEIGHT= 150 \r\n"
        "GRID_FONT=\x91\xE5\r\n[Other]\r\nx=1";
    test::WriteBytes(file, before);
    TNikkiSetting s = Loaded();
    EXPECT_EQ(s.PhotoFolder, "");
    EXPECT_EQ(s.NewYearAsked, "");
    s.PhotoFolder = "/home/hanako/写真/2013";
    ASSERT_TRUE(s.SavePhotoFolder());
    const std::string withFolder = test::ReadBytes(file);
    // The old last line had no line end, so a CRLF has to come before the new section, or its
    // header would be glued to x=1.
    EXPECT_EQ(withFolder, before + "\r\n[PHOTO]\r\nFOLDER=/home/hanako/\x8E\xCA\x90\x5E/2013\r\n");
    s.NewYearAsked = "2014";
    s.SaveNewYearAsked();
    // The APP section exists already, so the new key goes to its end, before LAYOUT, and not to
    // the end of the file.
    EXPECT_EQ(test::ReadBytes(file),
              "; mine\r\n[APP]\r\nFIRST_STARTING=0\r\nNEW_YEAR_ASKED=2014\r\n[LAYOUT]\r\n"
              "GRID_ROW_HEIGHT= 150 \r\nGRID_FONT=\x91\xE5\r\n[Other]\r\nx=1\r\n[PHOTO]\r\n"
              "FOLDER=/home/hanako/\x8E\xCA\x90\x5E/2013\r\n");

    const TNikkiSetting again = Loaded();
    EXPECT_EQ(again.PhotoFolder, "/home/hanako/写真/2013");
    EXPECT_EQ(again.NewYearAsked, "2014");
    // The blanks around 150 stay in the file but are dropped on reading.
    EXPECT_EQ(again.GridRowHeight, "150");
    EXPECT_FALSE(again.FirstStarting);
}

TEST_F(Settings, aFolderTheFileCannotHold_isNotWritten) {
    const std::string before = "[PHOTO]\r\nFOLDER=/old\r\n";
    // In order: a character Shift-JIS does not have, two line breaks that would split the line,
    // blanks at either end that reading would drop, and a byte that is not valid UTF-8.
    const char* cases[] = {"/photos/\xF0\x9F\x8D\x85", "/a\nb", "/a\r\nb", " /lead", "/trail ", "/bad\xFF"};
    for (const char* folder : cases) {
        test::WriteBytes(file, before);
        TNikkiSetting s = Loaded();
        s.PhotoFolder = folder;
        EXPECT_FALSE(s.SavePhotoFolder()) << folder;
        EXPECT_EQ(test::ReadBytes(file), before) << folder;
        EXPECT_EQ(s.PhotoFolder, folder);  // kept for the run
    }
}

// The settings' own save keeps the two lines it does not own.
TEST_F(Settings, saveToFile_keepsThePhotoFolderLine) {
    test::WriteBytes(file, "[PHOTO]\r\nFOLDER=/photos\r\n");
    TNikkiSetting s = Loaded();
    s.GridFont = "小";
    s.SaveToFile();
    EXPECT_EQ(Loaded().PhotoFolder, "/photos");
}

}  // namespace
}  // namespace harvelle
