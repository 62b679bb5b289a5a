#include <gtest/gtest.h>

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
