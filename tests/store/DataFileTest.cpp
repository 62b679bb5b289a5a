// The load/save frame the four XML stores share: one clearing rule, and the
// cause of every failure on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "favourites/OkiniStore.h"
#include "photos/PhotoStore.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "store/SyncState.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle {
namespace {

// One store under test, seen through what every store has: a load, a save
// and the number of records it holds.
struct StoreCase {
    const char* file;
    const char* goodRecord;  // a complete record
    const char* badRecord;   // a record the reader stops at
    std::function<void(const ProgramFolder&)> prepare;
    std::function<std::size_t(const ProgramFolder&, Notifier&, bool addOneFirst)> loadAndCount;
};

std::vector<StoreCase> Cases() {
    return {
        {"nikki.xml", "<nikki_year target=\"2020\"/>", "<nikki_year/>", [](const ProgramFolder&) {},
         [](const ProgramFolder& f, Notifier& n, bool addOne) {
             TNikki s(f, n);
             if (addOne) {
                 s.AddYear("1999");
             }
             s.LoadFromFile();
             return s.Years.Count();
         }},
        {"nikki_template.xml", "<nikki_template order=\"1\" title=\"t\"/>", "<nikki_template title=\"x\"/>",
         [](const ProgramFolder&) {},
         [](const ProgramFolder& f, Notifier& n, bool addOne) {
             TNikkiTemplateList s(f, n);
             if (addOne) {
                 s[5]->Title = "in memory";
             }
             s.LoadFromFile();
             std::size_t titled = 0;
             for (std::size_t i = 0; i < s.Count(); ++i) {
                 titled += s[i]->Title.empty() ? 0 : 1;
             }
             return titled;
         }},
        {"OkiniList.xml", "<okini><name>a</name><url>u</url><memo>m</memo></okini>", "<okini><name>b</name></okini>",
         [](const ProgramFolder&) {},
         [](const ProgramFolder& f, Notifier& n, bool addOne) {
             TOkiniList s(f, n);
             if (addOne) {
                 s.Add(std::make_unique<TOkini>(TOkini{"old", "http://old/", ""}));
             }
             s.LoadFromFile();
             return s.Count();
         }},
        {"NikkiPhoto.xml", "<NikkiPhoto no=\"0\"><FolderName>202401</FolderName><file>0.jpg</file></NikkiPhoto>",
         "<NikkiPhoto><FolderName>202401</FolderName><file>1.jpg</file></NikkiPhoto>",
         [](const ProgramFolder& f) {
             std::filesystem::create_directories(f.DataFile("NikkiPhoto/202401/reduce"));
             test::WriteBytes(f.DataFile("NikkiPhoto/202401/reduce/0.jpg"), "x");
         },
         [](const ProgramFolder& f, Notifier& n, bool addOne) {
             TNikkiPhotoList s(f, n);
             if (addOne) {
                 s.AddPhoto("7", "202312", "7.jpg");
             }
             s.LoadFromFile();
             return s.Count();
         }},
    };
}

std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data>" + body + "</data>\r\n";
}

// The same with the file parsed ahead of the load, as the start-up does for
// the diary: a load that takes a parse made before it behaves the same.
TEST(DataFileFrame, everyStore_followsOneClearingRule_andLogsTheCause) {
    for (const bool ahead : {false, true}) {
        for (const StoreCase& c : Cases()) {
            SCOPED_TRACE(std::string(c.file) + (ahead ? " read ahead" : ""));
            test::TempFolder tmp;
            const ProgramFolder program = tmp.Program();
            c.prepare(program);
            const auto path = program.DataFile(c.file);
            test::RecordingNotifier notifier;
            const auto loadAndCount = [&] {
                // Each load as the first of this folder: the frame's rule
                // on its own, without what this computer kept of earlier
                // versions (see the test below).
                std::filesystem::remove_all(SyncState::Folder(program));
                if (ahead) {
                    DataFile::ReadAhead(path, TNikki::kMaxBytes);
                }
                return c.loadAndCount(program, notifier, true);
            };

            // No file: what is in memory stays, and nobody is told.
            EXPECT_EQ(loadAndCount(), 1u);
            EXPECT_TRUE(notifier.texts.empty());

            // A complete file replaces what was in memory.
            test::WriteBytes(path, Doc(std::string(c.goodRecord) + c.goodRecord));
            EXPECT_EQ(loadAndCount(), 2u);
            EXPECT_TRUE(notifier.texts.empty());

            // A problem in the second record: the first stays, memory is replaced.
            test::WriteBytes(path, Doc(std::string(c.goodRecord) + c.badRecord + c.goodRecord));
            testing::internal::CaptureStderr();
            EXPECT_EQ(loadAndCount(), 1u);
            const std::string partialLog = testing::internal::GetCapturedStderr();
            EXPECT_EQ(notifier.texts.size(), 1u);
            EXPECT_NE(partialLog.find(path.string()), std::string::npos) << partialLog;

            // A file that does not parse leaves memory as it was; the cause is logged.
            test::WriteBytes(path, "<data><unclosed></data>");
            testing::internal::CaptureStderr();
            EXPECT_EQ(loadAndCount(), 1u);
            const std::string parseLog = testing::internal::GetCapturedStderr();
            EXPECT_EQ(notifier.texts.size(), 2u);
            EXPECT_NE(parseLog.find("cannot read " + path.string()), std::string::npos) << parseLog;
        }
    }
}

// The diary changed by another program right after the start-up began to
// parse it: whichever version the parse saw, the next save keeps the newer
// one aside byte for byte before replacing it, and says so once.
TEST(DataFileFrame, aChangeAfterTheReadAhead_isKeptAtTheNextSave) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    const auto path = program.DataFile("nikki.xml");
    test::WriteBytes(path, Doc("<nikki_year target=\"2020\"/>"));
    DataFile::ReadAhead(path, TNikki::kMaxBytes);
    // Replaced by a new file (a new inode), as an editor's save would.
    const std::string newer = Doc("<nikki_year target=\"2020\"/><nikki_year target=\"2021\"/>");
    test::WriteBytes(path.string() + ".new", newer);
    std::filesystem::rename(path.string() + ".new", path);

    test::RecordingNotifier notifier;
    TNikki nikki(program, notifier);
    nikki.LoadFromFile();
    EXPECT_GE(nikki.Years.Count(), 1u);
    nikki.AddYear("2022");
    ASSERT_TRUE(nikki.SaveToFile());
    const auto copies = test::FilesStartingWith(SyncState::MergedFolder(program), "nikki.xml.changed-elsewhere-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::ReadBytes(copies[0]), newer);
    EXPECT_LE(notifier.texts.size(), 1u);
    const std::string saved = test::ReadBytes(path);
    EXPECT_NE(saved.find("2022"), std::string::npos);
    EXPECT_NE(saved.find("2021"), std::string::npos);
}

// The state in sync/ is read at a load only when the data file is not what
// this computer last wrote there; its noted hash is trusted only while the
// state file is still the version noted. Another state put in its place is
// read, and joined, at the next load.
TEST(DataFileFrame, aStateFileReplacedAfterItsVersionWasNoted_isReadAgain) {
    test::TempFolder here, there;
    test::RecordingNotifier notifier;
    const auto save = [&](const ProgramFolder& at, std::vector<const char*> years) {
        TNikki nikki(at, notifier);
        nikki.LoadFromFile();
        for (const char* y : years) {
            nikki.AddYear(y);
        }
        ASSERT_TRUE(nikki.SaveToFile());
    };
    const auto years = [&](const ProgramFolder& at) {
        TNikki nikki(at, notifier);
        nikki.LoadFromFile();
        return nikki.Years.Count();
    };
    save(here.Program(), {"2020", "2021"});
    save(there.Program(), {"2019"});
    const auto state = SyncState::StatePath(here.Program(), "nikki.xml");
    ASSERT_TRUE(std::filesystem::exists(state.string() + ".known"));
    EXPECT_EQ(years(here.Program()), 2u);  // the usual start

    const std::string other = test::ReadBytes(SyncState::StatePath(there.Program(), "nikki.xml"));
    test::WriteBytes(state.string() + ".new", other);
    std::filesystem::rename(state.string() + ".new", state);
    EXPECT_EQ(years(here.Program()), 3u);
    EXPECT_TRUE(notifier.texts.empty());
}

// What this computer knows stays when the file is later read only in part,
// or not at all: nothing is deleted on a file's failure to say it.
TEST(DataFileFrame, aFileReadInPartOrNotAtAll_takesNothingThisComputerKnew) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    const auto path = program.DataFile("nikki.xml");
    test::RecordingNotifier notifier;
    {
        TNikki nikki(program, notifier);
        nikki.AddYear("2020");
        nikki.AddYear("2021");
        ASSERT_TRUE(nikki.SaveToFile());
    }
    for (const std::string& bytes : {Doc("<nikki_year target=\"2020\"/><nikki_year/>"), std::string("<data><x")}) {
        SCOPED_TRACE(bytes);
        notifier.texts.clear();
        test::WriteBytes(path, bytes);
        TNikki nikki(program, notifier);
        nikki.LoadFromFile();
        EXPECT_EQ(nikki.Years.Count(), 2u);
        EXPECT_EQ(notifier.texts.size(), 1u);
        // The file is kept aside before the next save replaces it.
        ASSERT_TRUE(nikki.SaveToFile());
        EXPECT_EQ(test::FilesStartingWith(path.parent_path(), "nikki.xml.unreadable-").size(), 1u);
        std::filesystem::remove(test::FilesStartingWith(path.parent_path(), "nikki.xml.unreadable-")[0]);
    }
}

TEST(DataFileFrame, failedSave_logsTheCause_andReportsFalse) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program(/*withData=*/false);
    test::RecordingNotifier notifier;
    TNikki nikki(program, notifier);
    nikki.AddYear("2024");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(nikki.SaveToFile());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（nikki）。"});
    EXPECT_NE(log.find("No such file or directory"), std::string::npos) << log;
}

// A full disk is said after the store's own message, in the person's words;
// other causes stay on standard error.
TEST(SaveFailedText, addsAFullDisk_only) {
    const std::string store = "データの保存に失敗しました（nikki）。";
    const std::pair<int, std::string> cases[] = {
        {ENOSPC, store + "\nディスクの空きが足りません。"},
        {EDQUOT, store + "\nディスクの空きが足りません。"},
        {EACCES, store},
        {EIO, store},
    };
    for (const auto& [err, text] : cases) {
        EXPECT_EQ(SaveFailedText(store, files::FileError("cannot write", files::FileError::Action::Save, "x", err)),
                  text)
            << err;
    }
    EXPECT_EQ(SaveFailedText(store, std::runtime_error("no space")), store);
}

}  // namespace
}  // namespace harvelle
