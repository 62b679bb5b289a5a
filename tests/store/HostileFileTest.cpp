// Odd and hostile files in place of the XML stores: none stalls the
// program, eats its memory, or is replaced by a save without a copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "entry/PhotoStore.h"
#include "favourites/OkiniStore.h"
#include "platform/Cp932.h"
#include "records/SagyouStore.h"
#include "store/Nikki.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle {
namespace {

// One store seen through what the cases need of it.
class Handle {
public:
    virtual ~Handle() = default;
    virtual void Load() = 0;
    virtual bool Save() = 0;
    virtual std::size_t Records() const = 0;
    // The longest text the store read, where it keeps one.
    virtual std::optional<std::size_t> LongestText() const = 0;
};

template <typename Store>
class StoreHandle : public Handle {
public:
    StoreHandle(const ProgramFolder& f, Notifier& n) : store(f, n) {}
    void Load() override { store.LoadFromFile(); }
    bool Save() override { return store.SaveToFile(); }
    Store store;
};

class Diary final : public StoreHandle<TNikki> {
    using StoreHandle::StoreHandle;
    std::vector<std::size_t> Texts() const {
        TNikkiDayRefList all;
        store.CollectAllDays(all);
        std::vector<std::size_t> out;
        for (const TNikkiDay* e : all) {
            out.push_back(e->Text.size());
        }
        return out;
    }
    std::size_t Records() const override { return Texts().size(); }
    std::optional<std::size_t> LongestText() const override {
        const auto t = Texts();
        return t.empty() ? 0 : *std::max_element(t.begin(), t.end());
    }
};

class Templates final : public StoreHandle<TNikkiTemplateList> {
    using StoreHandle::StoreHandle;
    std::size_t Records() const override {
        std::size_t n = 0;
        for (std::size_t i = 0; i < store.Count(); ++i) {
            n += store[i]->Order != 0 ? 1 : 0;
        }
        return n;
    }
    std::optional<std::size_t> LongestText() const override {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < store.Count(); ++i) {
            longest = std::max(longest, store[i]->Text.size());
        }
        return longest;
    }
};

class Favourites final : public StoreHandle<TOkiniList> {
    using StoreHandle::StoreHandle;
    std::size_t Records() const override { return store.Count(); }
    std::optional<std::size_t> LongestText() const override {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < store.Count(); ++i) {
            longest = std::max(longest, store[i]->Memo.size());
        }
        return longest;
    }
};

class Photos final : public StoreHandle<TNikkiPhotoList> {
    using StoreHandle::StoreHandle;
    std::size_t Records() const override { return store.Count(); }
    std::optional<std::size_t> LongestText() const override { return std::nullopt; }
};

class WorkRecords final : public StoreHandle<TSagyouList> {
    using StoreHandle::StoreHandle;
    std::size_t Records() const override { return store.Count(); }
    std::optional<std::size_t> LongestText() const override {
        std::size_t longest = 0;
        for (const TSagyou& r : store.Rows()) {
            longest = std::max(longest, r.Note.size());
        }
        return longest;
    }
};

struct Store {
    const char* file;
    std::string readFailed;
    std::string saveFailed;
    std::string readInPart;
    // A complete record holding `text` as character data and `attr` as an
    // attribute value.
    std::function<std::string(const std::string& text, const std::string& attr)> record;
    std::function<std::unique_ptr<Handle>(const ProgramFolder&, Notifier&)> make;
};

std::string InPart(const std::string& name) {
    return "データの一部しか読み込めませんでした（" + name + "）。元のファイルは次の保存の前に別の名前で残します。";
}

std::vector<Store> Stores() {
    return {
        {"nikki.xml", "データの読み込みに失敗しました。", "データの保存に失敗しました（nikki）。", InPart("nikki"),
         [](const std::string& text, const std::string& attr) {
             return "<nikki_year target=\"2020\"><nikki_month target=\"1\"><nikki_day target=\"1\" shuu=\"1\" "
                    "youbi=\"\" tenki=\"" +
                    attr + "\" image=\"\" sdate=\"\" udate=\"\" soft=\"\">" + text +
                    "</nikki_day></nikki_month></nikki_year>";
         },
         [](const ProgramFolder& f, Notifier& n) { return std::make_unique<Diary>(f, n); }},
        {"nikki_template.xml", "データの読み込みに失敗しました（nikki_template）。",
         "データの保存に失敗しました（nikki_template）。", InPart("nikki_template"),
         [](const std::string& text, const std::string& attr) {
             return "<nikki_template order=\"1\" title=\"" + attr + "\">" + text + "</nikki_template>";
         },
         [](const ProgramFolder& f, Notifier& n) { return std::make_unique<Templates>(f, n); }},
        {"OkiniList.xml", "データの読み込みに失敗しました（OkiniList）。", "データの保存に失敗しました（OkiniList）。",
         InPart("OkiniList"),
         [](const std::string& text, const std::string& attr) {
             return "<okini kind=\"" + attr + "\"><name>n</name><url>http://example.jp/</url><memo>" + text +
                    "</memo></okini>";
         },
         [](const ProgramFolder& f, Notifier& n) { return std::make_unique<Favourites>(f, n); }},
        {"NikkiPhoto.xml", "データの読み込みに失敗しました（NikkiPhotoList）。",
         "データの保存に失敗しました（NikkiPhoto）。", InPart("NikkiPhoto"),
         [](const std::string& text, const std::string& attr) {
             return "<NikkiPhoto no=\"0\" kind=\"" + attr +
                    "\"><FolderName>202401</FolderName><file>0.jpg</file><memo>" + text + "</memo></NikkiPhoto>";
         },
         [](const ProgramFolder& f, Notifier& n) {
             std::filesystem::create_directories(f.DataFile("NikkiPhoto/202401/reduce"));
             test::WriteBytes(f.DataFile("NikkiPhoto/202401/reduce/0.jpg"), "x");
             return std::make_unique<Photos>(f, n);
         }},
        {"NikkiSagyou.xml", "データの読み込みに失敗しました（NikkiSagyou）。",
         "データの保存に失敗しました（NikkiSagyou）。", InPart("NikkiSagyou"),
         [](const std::string& text, const std::string& attr) {
             return "<nikki_sagyou date=\"20240501\" work=\"weeding\" crop=\"" + attr + "\" amount=\"\" unit=\"\">" +
                    text + "</nikki_sagyou>";
         },
         [](const ProgramFolder& f, Notifier& n) { return std::make_unique<WorkRecords>(f, n); }},
    };
}

const std::string kSjis = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>";

// Nested internal entities: ten levels of ten references.
std::string EntityBomb(const std::string& body) {
    std::string dtd = "<!DOCTYPE data [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            dtd += "&e" + std::to_string(level - 1) + ";";
        }
        dtd += "\">";
    }
    return kSjis + dtd + "]>" + body;
}

// Runs `body` in a child process that may take only `budget` more bytes of
// address space than the test already has, so that a load that expanded what
// it read would fail there at once rather than swallow the machine. A
// watchdog ends a child that hangs. Returns what the child reported.
std::string InBoundedChild(const std::function<std::string()>& body, std::size_t budget) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit{now + budget, now + budget};
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(120);
        const std::string report = body();
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) {
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) {
        return "the child was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return report;
}

class HostileFile : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;

    std::vector<std::filesystem::path> CopiesOf(const char* file) const {
        return test::FilesStartingWith(program.DataFolder(), std::string(file) + ".unreadable-");
    }
};

// A file that declares a document type, an entity bomb above all, is refused
// before anything is expanded: a read failure, the store keeps what it held,
// and the file is copied aside byte for byte before the next save replaces it.
TEST_F(HostileFile, documentTypeDeclarations_areRefused_andKeptAside) {
    for (const Store& s : Stores()) {
        struct Case {
            const char* what;
            std::string bytes;
        };
        const Case cases[] = {
            {"entity bomb in text", EntityBomb("<data>" + s.record("&e9;", "a") + "</data>")},
            {"entity bomb in an attribute", EntityBomb("<data>" + s.record("t", "&e9;") + "</data>")},
            {"plain document type", kSjis + "<!DOCTYPE data><data>" + s.record("t", "a") + "</data>"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.file) + ": " + c.what);
            test::TempFolder folder;
            const ProgramFolder program = folder.Program();
            const auto path = program.DataFile(s.file);
            test::WriteBytes(path, c.bytes);

            // 100 MB of room is plenty for a refusal, and nothing for an expansion.
            const std::string report = InBoundedChild(
                [&] {
                    test::RecordingNotifier n;
                    auto store = s.make(program, n);
                    testing::internal::CaptureStderr();
                    store->Load();
                    const std::string log = testing::internal::GetCapturedStderr();
                    if (n.texts != std::vector<std::string>{s.readFailed}) {
                        return "messages: " + std::to_string(n.texts.size());
                    }
                    if (log.find("document type declaration") == std::string::npos) {
                        return "log: " + log;
                    }
                    return std::string("refused");
                },
                std::size_t{100} << 20);
            EXPECT_EQ(report, "refused");

            test::RecordingNotifier n;
            auto store = s.make(program, n);
            store->Load();
            EXPECT_EQ(store->Records(), 0u);
            EXPECT_TRUE(store->Save());
            const auto copies = test::FilesStartingWith(program.DataFolder(), std::string(s.file) + ".unreadable-");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), c.bytes);
        }
    }
}

TEST_F(HostileFile, aFiftyMegabyteText_stillLoads) {
    const std::string text(50 << 20, 'x');
    for (const Store& s : Stores()) {
        SCOPED_TRACE(s.file);
        test::TempFolder folder;
        const ProgramFolder program = folder.Program();
        test::WriteBytes(program.DataFile(s.file), kSjis + "<data>" + s.record(text, "a") + "</data>");
        test::RecordingNotifier n;
        auto store = s.make(program, n);
        store->Load();
        EXPECT_TRUE(n.texts.empty());
        EXPECT_EQ(store->Records(), 1u);
        if (const auto longest = store->LongestText()) {
            EXPECT_EQ(*longest, text.size());
        }
    }
}

// A FIFO in place of the file has no writer, so opening it to read would wait
// for ever. It is unreadable at once, and a save fails instead of replacing it.
TEST_F(HostileFile, aFifo_isUnreadableAtOnce_andNeverReplaced) {
    for (const Store& s : Stores()) {
        SCOPED_TRACE(s.file);
        test::TempFolder folder;
        const ProgramFolder program = folder.Program();
        const auto path = program.DataFile(s.file);
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        const std::string report = InBoundedChild(
            [&] {
                test::RecordingNotifier n;
                auto store = s.make(program, n);
                store->Load();
                const bool saved = store->Save();
                if (n.texts != std::vector<std::string>{s.readFailed, s.saveFailed}) {
                    return "messages: " + std::to_string(n.texts.size());
                }
                return std::string(saved ? "saved" : "refused");
            },
            std::size_t{100} << 20);
        EXPECT_EQ(report, "refused");
        EXPECT_TRUE(std::filesystem::is_fifo(path));
        EXPECT_TRUE(test::FilesStartingWith(program.DataFolder(), std::string(s.file) + ".").empty());
    }
}

// A file that reads but is not what the program writes loads as far as it
// can; the person is told once, and the next save keeps the file aside, byte
// for byte, before it replaces it. Later saves make no more copies.
TEST_F(HostileFile, aFileUnlikeWhatTheProgramWrites_isKeptAsideBeforeTheFirstSave) {
    const std::string kanji = cp932::FromUtf8("トマトの芽").value();
    for (const Store& s : Stores()) {
        struct Case {
            const char* what;
            std::string bytes;
            std::size_t records;
        };
        const Case cases[] = {
            {"another encoding",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><data>" + s.record(kanji, "a") + "</data>", 1},
            {"another root", kSjis + "<diary>" + s.record("t", "a") + "</diary>", 0},
            {"an unknown element at the top", kSjis + "<data>" + s.record("t", "a") + "<other/></data>", 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.file) + ": " + c.what);
            test::TempFolder folder;
            const ProgramFolder program = folder.Program();
            const auto path = program.DataFile(s.file);
            test::WriteBytes(path, c.bytes);

            test::RecordingNotifier n;
            auto store = s.make(program, n);
            store->Load();
            EXPECT_EQ(n.texts, std::vector<std::string>{s.readInPart});
            EXPECT_EQ(store->Records(), c.records);
            const auto copies = [&] {
                return test::FilesStartingWith(program.DataFolder(), std::string(s.file) + ".unreadable-");
            };
            EXPECT_TRUE(copies().empty());  // nothing is copied until a save would replace it

            EXPECT_TRUE(store->Save());
            EXPECT_TRUE(store->Save());
            ASSERT_EQ(copies().size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies()[0]), c.bytes);
            EXPECT_NE(test::ReadBytes(path), c.bytes);
            EXPECT_EQ(n.texts.size(), 1u);

            // What was written is what the program writes: it loads without a word.
            test::RecordingNotifier again;
            auto reloaded = s.make(program, again);
            reloaded->Load();
            EXPECT_TRUE(again.texts.empty());
            EXPECT_EQ(reloaded->Records(), c.records);
        }
    }
}

}  // namespace
}  // namespace harvelle
