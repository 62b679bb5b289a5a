// A file that another program changed after a store read it is kept aside
// before the store's save replaces it; a store file that is a link stays a
// link. The same for every data file and the settings file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include "favourites/OkiniStore.h"
#include "photos/PhotoStore.h"
#include "records/SagyouStore.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle {
namespace {

// One store seen through what they all have.
struct Handle {
    std::function<void()> load;
    std::function<bool()> save;
    std::function<void()> change;  // one more record (or a setting one up)
};

struct StoreCase {
    const char* name;
    std::function<std::filesystem::path(const ProgramFolder&)> file;
    std::function<Handle(const ProgramFolder&, Notifier&)> make;
    // What a fresh load finds: grows by one with every change saved.
    std::function<int(const ProgramFolder&)> count;
};

template <typename Store, typename... Args>
std::shared_ptr<Store> Made(Args&&... args) {
    return std::make_shared<Store>(std::forward<Args>(args)...);
}

std::vector<StoreCase> Stores() {
    std::vector<StoreCase> cases;
    cases.push_back({"nikki.xml", [](const ProgramFolder& f) { return f.DataFile("nikki.xml"); },
                     [](const ProgramFolder& f, Notifier& n) {
                         auto s = Made<TNikki>(f, n);
                         return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                                       [s] { s->AddYear(std::to_string(2000 + s->Years.Count())); }};
                     },
                     [](const ProgramFolder& f) {
                         test::RecordingNotifier n;
                         TNikki s(f, n);
                         s.LoadFromFile();
                         return static_cast<int>(s.Years.Count());
                     }});
    cases.push_back({"nikki_template.xml", [](const ProgramFolder& f) { return f.DataFile("nikki_template.xml"); },
                     [](const ProgramFolder& f, Notifier& n) {
                         auto s = Made<TNikkiTemplateList>(f, n);
                         return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                                       [s] {
                                           for (std::size_t i = 0; i < s->Count(); ++i) {
                                               if ((*s)[i]->Title.empty()) {
                                                   (*s)[i]->Title = "定型文";
                                                   return;
                                               }
                                           }
                                       }};
                     },
                     [](const ProgramFolder& f) {
                         test::RecordingNotifier n;
                         TNikkiTemplateList s(f, n);
                         s.LoadFromFile();
                         int titled = 0;
                         for (std::size_t i = 0; i < s.Count(); ++i) {
                             titled += s[i]->Title.empty() ? 0 : 1;
                         }
                         return titled;
                     }});
    cases.push_back({"OkiniList.xml", [](const ProgramFolder& f) { return f.DataFile("OkiniList.xml"); },
                     [](const ProgramFolder& f, Notifier& n) {
                         auto s = Made<TOkiniList>(f, n);
                         return Handle{
                             [s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                             [s] {
                                 s->Add(std::make_unique<TOkini>(TOkini{"畑の友", "http://example.com/", ""}));
                             }};
                     },
                     [](const ProgramFolder& f) {
                         test::RecordingNotifier n;
                         TOkiniList s(f, n);
                         s.LoadFromFile();
                         return static_cast<int>(s.Count());
                     }});
    cases.push_back({"NikkiPhoto.xml", [](const ProgramFolder& f) { return f.DataFile("NikkiPhoto.xml"); },
                     [](const ProgramFolder& f, Notifier& n) {
                         // A record is read back only while its reduced copy is there.
                         std::filesystem::create_directories(f.DataFile("NikkiPhoto/202406/reduce"));
                         for (int i = 0; i < 10; ++i) {
                             test::WriteBytes(f.DataFile("NikkiPhoto/202406/reduce/" + std::to_string(i) + ".jpg"),
                                              "x");
                         }
                         auto s = Made<TNikkiPhotoList>(f, n);
                         return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                                       [s] {
                                           const std::string no = std::to_string(s->Count());
                                           s->AddPhoto(no, "202406", no + ".jpg");
                                       }};
                     },
                     [](const ProgramFolder& f) {
                         test::RecordingNotifier n;
                         TNikkiPhotoList s(f, n);
                         s.LoadFromFile();
                         return static_cast<int>(s.Count());
                     }});
    cases.push_back({"NikkiSagyou.xml", [](const ProgramFolder& f) { return f.DataFile("NikkiSagyou.xml"); },
                     [](const ProgramFolder& f, Notifier& n) {
                         auto s = Made<TSagyouList>(f, n);
                         return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                                       [s] {
                                           s->Add({{20240501, "収穫", "", "トマト", "1.5", "kg"}});
                                       }};
                     },
                     [](const ProgramFolder& f) {
                         test::RecordingNotifier n;
                         TSagyouList s(f, n);
                         s.LoadFromFile();
                         return static_cast<int>(s.Count());
                     }});
    cases.push_back({"harvelle.ini", [](const ProgramFolder& f) { return f.SettingsFile(); },
                     [](const ProgramFolder& f, Notifier& n) {
                         auto s = Made<TNikkiSetting>(f, n);
                         s->GridRowHeight = "100";
                         return Handle{[s] { s->LoadFromFile(); },
                                       [s] {
                                           s->SaveToFile();  // throws on failure
                                           return true;
                                       },
                                       [s] { s->GridRowHeight = std::to_string(std::stoi(s->GridRowHeight) + 1); }};
                     },
                     [](const ProgramFolder& f) {
                         TNikkiSetting s(f.SettingsFile());
                         s.LoadFromFile();
                         return std::stoi(s.GridRowHeight) - 100;
                     }});
    return cases;
}

void SetModified(const std::filesystem::path& f, std::int64_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, f.c_str(), times, 0);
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
         std::string bytes = test::ReadBytes(f);
         bytes.back() = bytes.back() == 'x' ? 'y' : 'x';
         test::WriteBytes(f, bytes);
         SetModified(f, 1700000000);
     }},
    {"rewritten in place, same size, the time set back to the nanosecond", true,
     [](const std::filesystem::path& f) {
         struct stat st {};
         ::stat(f.c_str(), &st);
         std::string bytes = test::ReadBytes(f);
         bytes.back() = bytes.back() == 'x' ? 'y' : 'x';
         test::WriteBytes(f, bytes);
         const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
         ::utimensat(AT_FDCWD, f.c_str(), times, 0);
     }},
    {"made after a load that found none", false,
     [](const std::filesystem::path& f) { test::WriteBytes(f, "<data>made elsewhere</data>"); }},
};

std::vector<std::filesystem::path> CopiesOf(const std::filesystem::path& file) {
    return test::FilesStartingWith(file.parent_path(), file.filename().string() + ".changed-elsewhere-");
}

TEST(ChangedElsewhere, everyStore_everyWay_theOtherVersionIsKeptByteForByte_andToldOnce) {
    for (const StoreCase& c : Stores()) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(c.name) + ": " + way.what);
            test::TempFolder tmp;
            const ProgramFolder program = tmp.Program();
            const auto file = c.file(program);
            test::RecordingNotifier notifier;
            int saved = 0;
            if (way.fileBeforeLoad) {
                Handle first = c.make(program, notifier);
                first.change();
                ASSERT_TRUE(first.save());
                ++saved;
            }
            Handle store = c.make(program, notifier);
            store.load();
            way.apply(file);
            const std::string theirs = test::ReadBytes(file);

            store.change();
            testing::internal::CaptureStderr();
            EXPECT_TRUE(store.save());
            const std::string log = testing::internal::GetCapturedStderr();
            ++saved;
            const auto copies = CopiesOf(file);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), theirs);
            EXPECT_EQ(copies[0].filename().string().size(), file.filename().string().size() + 19 + 14);
            EXPECT_EQ(notifier.texts, std::vector<std::string>{ChangedElsewhereMessage(file, copies[0])});
            EXPECT_NE(notifier.texts[0].find("「" + file.filename().string() + "」"), std::string::npos);
            EXPECT_NE(notifier.texts[0].find(copies[0].filename().string()), std::string::npos);
            EXPECT_NE(log.find(copies[0].string()), std::string::npos) << log;
            // The save went on: the file holds what the store holds.
            EXPECT_NE(test::ReadBytes(file), theirs);

            // The next save replaces the store's own file: no copy, no word.
            store.change();
            EXPECT_TRUE(store.save());
            EXPECT_EQ(CopiesOf(file).size(), 1u);
            EXPECT_EQ(notifier.texts.size(), 1u);
            EXPECT_EQ(c.count(program), way.fileBeforeLoad ? 3 : 2);
        }
    }
}

TEST(ChangedElsewhere, nothingChanged_orTheFileRemoved_noCopy_noWord) {
    for (const StoreCase& c : Stores()) {
        SCOPED_TRACE(c.name);
        test::TempFolder tmp;
        const ProgramFolder program = tmp.Program();
        const auto file = c.file(program);
        test::RecordingNotifier notifier;

        // No file at load, none at save.
        Handle store = c.make(program, notifier);
        store.load();
        store.change();
        EXPECT_TRUE(store.save());
        // Read by a fresh store and saved twice.
        Handle again = c.make(program, notifier);
        again.load();
        again.change();
        EXPECT_TRUE(again.save());
        again.change();
        EXPECT_TRUE(again.save());
        // Removed by someone else: nothing to keep.
        std::filesystem::remove(file);
        again.change();
        EXPECT_TRUE(again.save());

        EXPECT_TRUE(CopiesOf(file).empty());
        EXPECT_TRUE(notifier.texts.empty());
        EXPECT_EQ(c.count(program), 4);
    }
}

// Touched without a change of content (its mode changed, or its very bytes
// written again and the time set back): nothing to keep, nothing to say.
TEST(ChangedElsewhere, touchedButTheSameBytes_noCopy_noWord) {
    const std::function<void(const std::filesystem::path&)> touches[] = {
        [](const std::filesystem::path& f) { ::chmod(f.c_str(), 0600); },
        [](const std::filesystem::path& f) {
            struct stat st {};
            ::stat(f.c_str(), &st);
            test::WriteBytes(f, test::ReadBytes(f));
            const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
            ::utimensat(AT_FDCWD, f.c_str(), times, 0);
        },
    };
    for (const StoreCase& c : Stores()) {
        for (const auto& touch : touches) {
            SCOPED_TRACE(c.name);
            test::TempFolder tmp;
            const ProgramFolder program = tmp.Program();
            const auto file = c.file(program);
            test::RecordingNotifier notifier;
            Handle first = c.make(program, notifier);
            first.change();
            ASSERT_TRUE(first.save());
            Handle store = c.make(program, notifier);
            store.load();
            touch(file);
            store.change();
            EXPECT_TRUE(store.save());
            // Saved over its own file, then touched after its own save.
            touch(file);
            store.change();
            EXPECT_TRUE(store.save());
            EXPECT_TRUE(CopiesOf(file).empty());
            EXPECT_TRUE(notifier.texts.empty());
            EXPECT_EQ(c.count(program), 3);
        }
    }
}

// A store that never read its file does not know what is there: the file is
// kept aside before the first save replaces it.
TEST(ChangedElsewhere, aFileTheStoreNeverRead_isKeptToo) {
    for (const StoreCase& c : Stores()) {
        SCOPED_TRACE(c.name);
        test::TempFolder tmp;
        const ProgramFolder program = tmp.Program();
        const auto file = c.file(program);
        test::RecordingNotifier notifier;
        Handle first = c.make(program, notifier);
        first.change();
        ASSERT_TRUE(first.save());
        const std::string before = test::ReadBytes(file);

        Handle unread = c.make(program, notifier);
        unread.change();
        EXPECT_TRUE(unread.save());
        const auto copies = CopiesOf(file);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(test::ReadBytes(copies[0]), before);
        EXPECT_EQ(notifier.texts.size(), 1u);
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
    for (const StoreCase& c : Stores()) {
        SCOPED_TRACE(c.name);
        test::TempFolder tmp, sync;
        const ProgramFolder program = tmp.Program();
        const auto file = c.file(program);
        test::RecordingNotifier notifier;
        Handle first = c.make(program, notifier);
        first.change();
        ASSERT_TRUE(first.save());
        const auto target = sync.path() / "synced-copy";
        std::filesystem::rename(file, target);
        std::filesystem::create_symlink(target, file);
        const std::string before = test::ReadBytes(target);

        Handle store = c.make(program, notifier);
        store.load();
        store.change();
        EXPECT_TRUE(store.save());
        store.change();
        EXPECT_TRUE(store.save());

        EXPECT_TRUE(std::filesystem::is_symlink(file));
        EXPECT_EQ(std::filesystem::read_symlink(file), target);
        EXPECT_NE(test::ReadBytes(target), before);
        EXPECT_EQ(c.count(program), 3);
        // Its own saves through the link are known; no temporary file stays.
        EXPECT_TRUE(notifier.texts.empty());
        EXPECT_TRUE(CopiesOf(file).empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sync.path()), {}), 1);
    }
}

}  // namespace
}  // namespace harvelle
