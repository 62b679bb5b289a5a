#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/FileSafety.h"
#include "support/TestSupport.h"

namespace harvelle::files {
namespace {

TEST(ReplaceAtomically, createsAndReplaces_keepingTheFileMode) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "f.txt";
    ReplaceAtomically(file, "one");
    EXPECT_EQ(test::ReadBytes(file), "one");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ReplaceAtomically(file, "two");
    EXPECT_EQ(test::ReadBytes(file), "two");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);
}

TEST(ReplaceAtomically, refusesAFolderInTheWay) {
    test::TempFolder tmp;
    std::filesystem::create_directory(tmp.path() / "d");
    EXPECT_THROW(ReplaceAtomically(tmp.path() / "d", "x"), FileError);
    EXPECT_THROW(ReplaceAtomically(tmp.path() / "missing" / "f", "x"), FileError);
}

// What the person reads: Japanese, the file they know (never the temporary
// file beside it), and the cause in words.
TEST(FileError, userText_namesTheFileAndTheCause) {
    test::TempFolder tmp;
    const auto readOnly = tmp.path() / "nikki.xml";
    test::WriteBytes(readOnly, "old");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    const auto inMissingFolder = tmp.path() / "data" / "OkiniList.html";
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::function<void()> run;
        std::string says;
    };
    const Case cases[] = {
        {"a missing folder", inMissingFolder, [&] { ReplaceAtomically(inMissingFolder, "x"); },
         "」を保存できませんでした。\nフォルダがありません。"},
        {"a read-only file", readOnly, [&] { ReplaceAtomically(readOnly, "x"); },
         "」を保存できませんでした。\n書き込みが許可されていません。"},
        {"a missing file", tmp.path() / "gone.jpg", [&] { ReadWholeFile(tmp.path() / "gone.jpg"); },
         "」を読み込めませんでした。\nファイルがありません。"},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.UserText(), "「" + c.file.string() + c.says) << c.what;
            EXPECT_EQ(e.UserText().find(".saving-"), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(test::ReadBytes(readOnly), "old");
}

TEST(FileError, causeWords) {
    const std::pair<int, const char*> cases[] = {{ENOSPC, "ディスクの容量が足りません"},
                                                 {EDQUOT, "ディスクの容量が足りません"},
                                                 {EROFS, "書き込みが許可されていません"},
                                                 {ENOTDIR, "フォルダがありません"}};
    for (const auto& [err, words] : cases) {
        EXPECT_EQ(FileCauseWords(err, FileError::Action::Save), words) << err;
    }
    EXPECT_EQ(FileCauseWords(EACCES, FileError::Action::Read), "読み込みが許可されていません");
    EXPECT_NE(FileCauseWords(12345, FileError::Action::Save).find("12345"), std::string::npos);
}

TEST(CopyAside, neverReplacesAnEarlierCopy) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "n.xml";
    test::WriteBytes(file, "first");
    const auto a = CopyAside(file, "20261215103000");
    test::WriteBytes(file, "second");
    const auto b = CopyAside(file, "20261215103000");
    EXPECT_EQ(a.filename(), "n.xml.unreadable-20261215103000");
    EXPECT_NE(a, b);
    EXPECT_EQ(test::ReadBytes(a), "first");
    EXPECT_EQ(test::ReadBytes(b), "second");
    EXPECT_THROW(CopyAside(tmp.path() / "missing", "1"), FileError);
}

}  // namespace
}  // namespace harvelle::files
