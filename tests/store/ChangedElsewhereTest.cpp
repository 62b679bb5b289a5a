// A file that another program changed after a store read it is kept aside
// before the store's save replaces it; a store file that is a link stays a
// link. The same for every data file and the settings file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include "store/DataFile.h"
#include "store/Nikki.h"
#include "support/StoreTable.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

using test::StoreRow;

std::vector<StoreRow> Stores() { return test::SavedFiles(); }

void SetModified(const std::filesystem::path& f, std::int64_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, f.c_str(), times, 0);
}

// Writes `bytes` over the file in place and sets its time back to what it
// was, to the nanosecond.
void RewriteKeepingTheTime(const std::filesystem::path& f, const std::string& bytes) {
    struct stat st {};
    ::stat(f.c_str(), &st);
    test::WriteBytes(f, bytes);
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::utimensat(AT_FDCWD, f.c_str(), times, 0);
}

// The file's bytes with the last one changed: the same size, other content.
std::string LastByteChanged(const std::filesystem::path& f) {
    std::string bytes = test::ReadBytes(f);
    bytes.back() = bytes.back() == 'x' ? 'y' : 'x';
    return bytes;
}

// How another program changes the file between the store's load and save.
struct Way {
    const char* what;
    bool fileBeforeLoad;
    std::function<void(const std::filesystem::path&)> apply;
};

const Way kWays[] = {
    {"replaced by a new file (an editor, a sync tool)", true,
     [](const std::filesystem::path& f) {
         const auto other = f.parent_path() / "theirs.tmp";
         test::WriteBytes(other, "<?xml version=\"1.0\"?><data>\x91\xbc\x82\xcc PC</data>");
         std::filesystem::rename(other, f);
     }},
    {"rewritten in place with other bytes", true,
     [](const std::filesystem::path& f) { test::WriteBytes(f, test::ReadBytes(f) + "<!-- theirs -->"); }},
    {"rewritten in place, same size, other time", true,
     [](const std::filesystem::path& f) {
         test::WriteBytes(f, LastByteChanged(f));
         SetModified(f, 1700000000);
     }},
    {"rewritten in place, same size, the time set back to the nanosecond", true,
     [](const std::filesystem::path& f) { RewriteKeepingTheTime(f, LastByteChanged(f)); }},
    {"made after a load that found none", false,
     [](const std::filesystem::path& f) { test::WriteBytes(f, "<data>made elsewhere</data>"); }},
};

std::vector<std::filesystem::path> CopiesOf(const std::filesystem::path& file) {
    return test::KeptCopies(file, "changed-elsewhere");
}

// The file as another store of the program saved it, with one record.
bool SavedElsewhere(test::StorePlace& at) { return at.Store()->AddOneAndSave(); }

TEST(ChangedElsewhere, everyStore_everyWay_theOtherVersionIsKeptByteForByte_andToldOnce) {
    for (const StoreRow& c : Stores()) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(c.file) + ": " + way.what);
            test::StorePlace at(c);
            if (way.fileBeforeLoad) {
                ASSERT_TRUE(SavedElsewhere(at));
            }
            auto store = at.Loaded();
            way.apply(at.file);
            const std::string theirs = test::ReadBytes(at.file);

            testing::internal::CaptureStderr();
            EXPECT_TRUE(store->AddOneAndSave());
            const std::string log = testing::internal::GetCapturedStderr();
            const auto copies = at.ChangedElsewhereCopies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), theirs);
            EXPECT_EQ(copies[0].filename().string().size(), at.file.filename().string().size() + 19 + 14);
            if (c.xml) {
                // Told when the other version held records of its own, or
                // could not be read; either way naming the copy.
                ASSERT_LE(at.notifier.texts.size(), 1u);
                for (const std::string& said : at.notifier.texts) {
                    EXPECT_NE(said.find("「" + at.file.filename().string() + "」"), std::string::npos);
                    EXPECT_NE(said.find(copies[0].filename().string()), std::string::npos);
                }
            } else {
                EXPECT_EQ(at.notifier.texts, std::vector<std::string>{ChangedElsewhereMessage(at.file, copies[0])});
                EXPECT_NE(at.notifier.texts[0].find(copies[0].filename().string()), std::string::npos);
            }
            EXPECT_NE(log.find(copies[0].string()), std::string::npos) << log;
            // The save went on: the file holds what the store holds.
            EXPECT_NE(test::ReadBytes(at.file), theirs);

            // The next save replaces the store's own file: no copy, no word.
            const std::size_t told = at.notifier.texts.size();
            EXPECT_TRUE(store->AddOneAndSave());
            EXPECT_EQ(at.ChangedElsewhereCopies().size(), 1u);
            EXPECT_EQ(at.notifier.texts.size(), told);
            EXPECT_EQ(at.RecordsOnDisk(), way.fileBeforeLoad ? 3u : 2u);
        }
    }
}

TEST(ChangedElsewhere, nothingChanged_orTheFileRemoved_noCopy_noWord) {
    for (const StoreRow& c : Stores()) {
        SCOPED_TRACE(c.file);
        test::StorePlace at(c);

        // No file at load, none at save.
        EXPECT_TRUE(at.Loaded()->AddOneAndSave());
        // Read by a fresh store and saved twice.
        auto again = at.Loaded();
        EXPECT_TRUE(again->AddOneAndSave());
        EXPECT_TRUE(again->AddOneAndSave());
        // Removed by someone else: nothing to keep.
        std::filesystem::remove(at.file);
        EXPECT_TRUE(again->AddOneAndSave());

        EXPECT_TRUE(at.ChangedElsewhereCopies().empty());
        EXPECT_TRUE(at.notifier.texts.empty());
        EXPECT_EQ(at.RecordsOnDisk(), 4u);
    }
}

// Touched without a change of content (its mode changed, or its very bytes
// written again and the time set back): nothing to keep, nothing to say.
TEST(ChangedElsewhere, touchedButTheSameBytes_noCopy_noWord) {
    const std::function<void(const std::filesystem::path&)> touches[] = {
        [](const std::filesystem::path& f) { ::chmod(f.c_str(), 0600); },
        [](const std::filesystem::path& f) { RewriteKeepingTheTime(f, test::ReadBytes(f)); },
    };
    for (const StoreRow& c : Stores()) {
        for (const auto& touch : touches) {
            SCOPED_TRACE(c.file);
            test::StorePlace at(c);
            ASSERT_TRUE(SavedElsewhere(at));
            auto store = at.Loaded();
            touch(at.file);
            EXPECT_TRUE(store->AddOneAndSave());
            // Saved over its own file, then touched after its own save.
            touch(at.file);
            EXPECT_TRUE(store->AddOneAndSave());
            EXPECT_TRUE(at.ChangedElsewhereCopies().empty());
            EXPECT_TRUE(at.notifier.texts.empty());
            EXPECT_EQ(at.RecordsOnDisk(), 3u);
        }
    }
}

// A store that never read its file does not know what is there: the file is
// kept aside before the first save replaces it.
TEST(ChangedElsewhere, aFileTheStoreNeverRead_isKeptToo) {
    for (const StoreRow& c : Stores()) {
        SCOPED_TRACE(c.file);
        test::StorePlace at(c);
        ASSERT_TRUE(SavedElsewhere(at));
        const std::string before = test::ReadBytes(at.file);

        EXPECT_TRUE(at.Store()->AddOneAndSave());
        const auto copies = at.ChangedElsewhereCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(test::ReadBytes(copies[0]), before);
        if (c.xml) {
            // Saved by this computer's own program (the same record the
            // store adds): nothing came from elsewhere.
            EXPECT_TRUE(at.notifier.texts.empty());
        } else {
            EXPECT_EQ(at.notifier.texts.size(), 1u);
        }
    }
}

// A pipe put in the place of the file after the load has no version to keep:
// the save neither waits on it nor replaces it.
TEST(ChangedElsewhere, aPipeInThePlaceOfTheFile_isNeitherReadNorReplaced) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikki nikki(program, notifier);
    nikki.LoadFromFile();
    ASSERT_EQ(::mkfifo(program.DataFile("nikki.xml").c_str(), 0644), 0);
    nikki.AddYear("2024");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(nikki.SaveToFile());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（nikki）。"});
    EXPECT_TRUE(std::filesystem::is_fifo(program.DataFile("nikki.xml")));
    EXPECT_TRUE(CopiesOf(program.DataFile("nikki.xml")).empty());
}

// A store file that is a link to a file elsewhere (a synced folder) stays a
// link after a save, and the linked file gets the new content.
TEST(LinkedStoreFile, staysALink_andItsTargetHoldsTheSave) {
    for (const StoreRow& c : Stores()) {
        SCOPED_TRACE(c.file);
        test::StorePlace at(c);
        test::TempFolder sync;
        ASSERT_TRUE(SavedElsewhere(at));
        const auto target = sync.path() / "synced-copy";
        std::filesystem::rename(at.file, target);
        std::filesystem::create_symlink(target, at.file);
        const std::string before = test::ReadBytes(target);

        auto store = at.Loaded();
        EXPECT_TRUE(store->AddOneAndSave());
        EXPECT_TRUE(store->AddOneAndSave());

        EXPECT_TRUE(std::filesystem::is_symlink(at.file));
        EXPECT_EQ(std::filesystem::read_symlink(at.file), target);
        EXPECT_NE(test::ReadBytes(target), before);
        EXPECT_EQ(at.RecordsOnDisk(), 3u);
        // Its own saves through the link are known; no temporary file stays.
        EXPECT_TRUE(at.notifier.texts.empty());
        EXPECT_TRUE(CopiesOf(at.file).empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sync.path()), {}), 1);
    }
}

}  // namespace
}  // namespace harvelle
