#include <gtest/gtest.h>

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

// An existing file is never replaced: the call says so and leaves it as it
// was, and no temporary file stays behind either way.
TEST(CreateExclusively, createsNewFiles_neverReplacesOne) {
    test::TempFolder tmp;
    const auto source = tmp.path() / "source.jpg";
    test::WriteBytes(source, "picked bytes");
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> create;
        std::string bytes;
    };
    const Case cases[] = {
        {"bytes", [](const std::filesystem::path& t) { return CreateExclusively(t, "new bytes"); }, "new bytes"},
        {"copy", [&](const std::filesystem::path& t) { return CopyExclusively(source, t); }, "picked bytes"},
    };
    for (const Case& c : cases) {
        const auto folder = tmp.path() / c.name;
        std::filesystem::create_directory(folder);
        EXPECT_TRUE(c.create(folder / "0.jpg")) << c.name;
        EXPECT_EQ(test::ReadBytes(folder / "0.jpg"), c.bytes) << c.name;
        test::WriteBytes(folder / "1.jpg", "earlier photo");
        EXPECT_FALSE(c.create(folder / "1.jpg")) << c.name;
        EXPECT_EQ(test::ReadBytes(folder / "1.jpg"), "earlier photo") << c.name;
        EXPECT_THROW(c.create(tmp.path() / "missing" / "2.jpg"), FileError) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << c.name;
    }
    EXPECT_THROW(CopyExclusively(tmp.path() / "gone.jpg", tmp.path() / "3.jpg"), FileError);
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "3.jpg"));
}

}  // namespace
}  // namespace harvelle::files
