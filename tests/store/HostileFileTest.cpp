// Odd and hostile files in place of the XML stores: none stalls the
// program, eats its memory, or is replaced by a save without a copy.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Cp932.h"
#include "store/DataFile.h"
#include "support/StoreTable.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

using test::kSjisDeclaration;
using test::StoreRow;

// The settings file is INI, not XML: its odd files are read in IniFileTest.
std::vector<StoreRow> Stores() { return test::DataStores(); }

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

// Loads the store of `at` in a child with 100 MB of room (plenty for a
// refusal, and nothing for an expansion). Answers what the person was told:
// "whole" for nothing, "unreadable" or "in part" for the store's one message,
// else the first message; "log: ..." where standard error lacks `logged`.
std::string LoadedInBoundedChild(test::StorePlace& at, const std::string& logged) {
    return InBoundedChild(
        [&] {
            std::string log;
            at.Loaded(log);
            if (log.find(logged) == std::string::npos) {
                return "log: " + log;
            }
            const std::vector<std::string>& said = at.notifier.texts;
            if (said.empty()) {
                return std::string("whole");
            }
            return said == std::vector<std::string>{at.row.readFailed}   ? std::string("unreadable")
                   : said == std::vector<std::string>{at.row.readInPart} ? std::string("in part")
                                                                         : "messages: " + said[0];
        },
        std::size_t{100} << 20);
}

// A file that declares a document type, an entity bomb above all, is refused
// before anything is expanded: a read failure, the store keeps what it held,
// and the file is copied aside byte for byte before the next save replaces it.
TEST(HostileFile, documentTypeDeclarations_areRefused_andKeptAside) {
    for (const StoreRow& s : Stores()) {
        struct Case {
            const char* what;
            std::string bytes;
        };
        const Case cases[] = {
            {"entity bomb in text", test::EntityBomb("<data>" + s.record("&e9;", "a") + "</data>")},
            {"entity bomb in an attribute", test::EntityBomb("<data>" + s.record("t", "&e9;") + "</data>")},
            {"plain document type", kSjisDeclaration + "<!DOCTYPE data><data>" + s.record("t", "a") + "</data>"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.file) + ": " + c.what);
            test::StorePlace at(s, c.bytes);

            EXPECT_EQ(LoadedInBoundedChild(at, "document type declaration"), "unreadable");

            auto store = at.Loaded();
            EXPECT_EQ(store->Records(), 0u);
            EXPECT_TRUE(store->Save());
            const auto copies = at.Copies("unreadable");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), c.bytes);
        }
    }
}

// A fifty-megabyte text loads in the store that can hold one (the diary);
// every other store refuses such a file unread, as far beyond what it holds.
TEST(HostileFile, aFiftyMegabyteText_loadsWhereItCanBe_elseIsRefusedUnread) {
    const std::string text(50 << 20, 'x');
    for (const StoreRow& s : Stores()) {
        if (!s.xml) {
            continue;
        }
        SCOPED_TRACE(s.file);
        test::StorePlace at(s, kSjisDeclaration + "<data>" + s.record(text, "a") + "</data>");
        auto store = at.Loaded();
        if (s.MaxBytes() < text.size()) {
            EXPECT_EQ(at.notifier.texts, std::vector<std::string>{s.readFailed});
            EXPECT_EQ(store->Records(), 0u);
            continue;
        }
        EXPECT_EQ(at.notifier.texts, s.textKnown ? std::vector<std::string>{} : std::vector<std::string>{s.readInPart});
        EXPECT_EQ(store->Records(), 1u);
        if (const auto longest = store->LongestText()) {
            EXPECT_EQ(*longest, text.size());
        }
    }
}

// A FIFO in place of the file has no writer, so opening it to read would wait
// for ever. It is unreadable at once, and a save fails instead of replacing it.
TEST(HostileFile, aFifo_isUnreadableAtOnce_andNeverReplaced) {
    for (const StoreRow& s : Stores()) {
        SCOPED_TRACE(s.file);
        test::StorePlace at(s);
        ASSERT_EQ(::mkfifo(at.file.c_str(), 0644), 0);
        const std::string report = InBoundedChild(
            [&] {
                const bool saved = at.Loaded()->Save();
                if (at.notifier.texts != std::vector<std::string>{s.readFailed, s.saveFailed}) {
                    return "messages: " + std::to_string(at.notifier.texts.size());
                }
                return std::string(saved ? "saved" : "refused");
            },
            std::size_t{100} << 20);
        EXPECT_EQ(report, "refused");
        EXPECT_TRUE(std::filesystem::is_fifo(at.file));
        EXPECT_TRUE(test::FilesStartingWith(at.program.DataFolder(), std::string(s.file) + ".").empty());
    }
}

// A file that reads but is not what the program writes loads as far as it
// can; the person is told once, and the next save keeps the file aside, byte
// for byte, before it replaces it. Later saves make no more copies.
TEST(HostileFile, aFileUnlikeWhatTheProgramWrites_isKeptAsideBeforeTheFirstSave) {
    const std::string kanji = cp932::FromUtf8("トマトの芽").value();
    for (const StoreRow& s : Stores()) {
        struct Case {
            const char* what;
            std::string bytes;
            std::size_t records;
        };
        const Case cases[] = {
            {"another encoding",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><data>" + s.record(kanji, "a") + "</data>", 1},
            {"another root", kSjisDeclaration + "<diary>" + s.record("t", "a") + "</diary>", 0},
            {"an unknown element at the top", kSjisDeclaration + "<data>" + s.record("t", "a") + "<other/></data>", 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.file) + ": " + c.what);
            test::StorePlace at(s, c.bytes);
            auto store = at.Loaded();
            EXPECT_EQ(at.notifier.texts, std::vector<std::string>{s.readInPart});
            EXPECT_EQ(store->Records(), c.records);
            // Nothing is copied until a save would replace it.
            EXPECT_TRUE(at.Copies("unreadable").empty());

            EXPECT_TRUE(store->Save());
            EXPECT_TRUE(store->Save());
            const auto copies = at.Copies("unreadable");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), c.bytes);
            EXPECT_NE(test::ReadBytes(at.file), c.bytes);
            EXPECT_EQ(at.notifier.texts.size(), 1u);

            // What was written is what the program writes: it loads without a word.
            at.notifier.texts.clear();
            auto reloaded = at.Loaded();
            EXPECT_TRUE(at.notifier.texts.empty());
            EXPECT_EQ(reloaded->Records(), c.records);
        }
    }
}

// Repeats `unit(i)` until the text reaches `size` bytes.
std::string Repeated(std::size_t size, const std::function<std::string(std::size_t)>& unit) {
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i) {
        out += unit(i);
    }
    return out;
}

std::string Attributes(std::size_t count, const std::string& prefix = "a") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += " " + prefix + std::to_string(i) + "=\"\"";
    }
    return out;
}

std::string NamespaceDeclarations(std::size_t from, std::size_t count) {
    std::string out;
    for (std::size_t i = from; i < from + count; ++i) {
        out += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
    }
    return out;
}

// Every byte as the low half of a UTF-16LE code unit, behind a byte order mark.
std::string Utf16(const std::string& ascii) {
    std::string out = "\xff\xfe";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

enum class Outcome { Unreadable, InPart, Whole };

// Shapes of markup on which libxml2 spends quadratic time (or that come
// close to the bounds against it), each about 2 MB, the size of seven years
// of diary. A bomb is refused as it is read, before the parser does the
// work: well inside the child's time limit (it took minutes before) and 100
// MB of memory. What stays inside the bounds loads as it did; what the
// counting must not mistake for attributes (in a comment, a processing
// instruction, CDATA, a quoted value) loads without a word.
TEST(HostileFile, markupThatCostsTheParserQuadraticTime_isRefusedAsItIsRead) {
    for (const StoreRow& s : Stores()) {
        // Well within what the store reads at all, also as UTF-16 (the
        // templates' file is the smallest).
        const std::size_t kSize = std::min(std::size_t{2} << 20, s.MaxBytes() / 8);
        const Outcome textWhole = s.textKnown ? Outcome::Whole : Outcome::InPart;
        struct Case {
            const char* what;
            std::string bytes;
            Outcome outcome;
            const char* logged;  // in the cause on standard error
        };
        const std::string attributeBomb =
            kSjisDeclaration + "<data" +
            Repeated(kSize, [](std::size_t i) { return " a" + std::to_string(i) + "=\"\""; }) + ">" +
            s.record("t", "a") + "</data>";
        const Case cases[] = {
            {"attributes on one element", attributeBomb, Outcome::Unreadable, "attributes on one element"},
            {"prefixed attributes on one element",
             kSjisDeclaration + "<data xmlns:p=\"urn:p\"" +
                 Repeated(kSize, [](std::size_t i) { return " p:a" + std::to_string(i) + "=\"\""; }) + "/>",
             Outcome::Unreadable, "attributes on one element"},
            {"namespace declarations on one element",
             kSjisDeclaration + "<data" + Repeated(kSize, [](std::size_t i) { return NamespaceDeclarations(i, 1); }) +
                 "/>",
             Outcome::Unreadable, "attributes on one element"},
            {"the attribute bomb in UTF-16", Utf16(attributeBomb.substr(kSjisDeclaration.size())), Outcome::Unreadable,
             "attributes on one element"},
            {"65 attributes", kSjisDeclaration + "<data" + Attributes(65) + ">" + s.record("t", "a") + "</data>",
             Outcome::Unreadable, "more than 64 attributes"},
            {"64 attributes", kSjisDeclaration + "<data" + Attributes(64) + ">" + s.record("t", "a") + "</data>",
             Outcome::InPart, ""},
            {"64 attributes on every one of many elements",
             kSjisDeclaration + "<data>" + Repeated(kSize, [](std::size_t) { return "<e" + Attributes(64) + "/>"; }) +
                 "</data>",
             Outcome::InPart, ""},
            {"namespace declarations on nested elements, 65 in scope",
             kSjisDeclaration + "<data" + NamespaceDeclarations(0, 40) + "><e" + NamespaceDeclarations(40, 25) +
                 "/></data>",
             Outcome::Unreadable, "more than 64 namespace declarations in scope"},
            {"namespace declarations on nested elements, never 65 in scope",
             kSjisDeclaration + "<data>" +
                 Repeated(kSize,
                          [](std::size_t) {
                              return "<e" + NamespaceDeclarations(0, 40) + "><e" + NamespaceDeclarations(40, 24) +
                                     "/></e>";
                          }) +
                 "</data>",
             Outcome::InPart, ""},
            {"nesting deeper than the parser's limit",
             kSjisDeclaration + Repeated(kSize / 2, [](std::size_t) { return "<a>"; }) +
                 Repeated(kSize / 2, [](std::size_t) { return "</a>"; }),
             Outcome::Unreadable, ""},
            {"long element names",
             kSjisDeclaration + "<data>" +
                 Repeated(kSize, [](std::size_t) { return "<" + std::string(40000, 'n') + "/>"; }) + "</data>",
             Outcome::InPart, ""},
            {"attributes inside a comment, a processing instruction and CDATA",
             kSjisDeclaration + "<data><!--<e" + Attributes(200) + ">--><?pi <e" + Attributes(200) + ">?>" +
                 s.record("<![CDATA[<e" + Attributes(200) + ">]]>", "a") + "</data>",
             textWhole, ""},
            {"equals signs and quotes inside quoted values",
             kSjisDeclaration + "<data>" + s.record("t", std::string(200, '=') + "'>'" + std::string(200, '=')) +
                 "</data>",
             textWhole, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.file) + ": " + c.what);
            test::StorePlace at(s, c.bytes);
            EXPECT_EQ(LoadedInBoundedChild(at, c.logged), c.outcome == Outcome::Unreadable ? "unreadable"
                                                          : c.outcome == Outcome::InPart   ? "in part"
                                                                                           : "whole");
        }
        // A refused file is kept aside byte for byte before the first save.
        test::StorePlace at(s, attributeBomb);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(at.Loaded()->Save());
        testing::internal::GetCapturedStderr();
        const auto copies = at.Copies("unreadable");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(test::ReadBytes(copies[0]), attributeBomb);
    }
}

// A loop of links, or a chain longer than the system follows, in the place
// of a store's file is an unreadable file, not a missing one: the person is
// told, the store never starts afresh over it (no first start), and a save
// fails rather than replace what the links lead to. A link that leads
// nowhere is still a missing file.
TEST(HostileFile, aLinkLoop_orAChainTooLong_isUnreadable_notMissing) {
    for (const StoreRow& s : Stores()) {
        struct Case {
            const char* what;
            std::function<void(const std::filesystem::path& file)> make;
        };
        const Case cases[] = {
            {"a link to itself",
             [](const std::filesystem::path& f) { std::filesystem::create_symlink(f.filename(), f); }},
            {"two links to each other",
             [](const std::filesystem::path& f) {
                 std::filesystem::create_symlink("other.xml", f);
                 std::filesystem::create_symlink(f.filename(), f.parent_path() / "other.xml");
             }},
            {"a chain of 41 links to a file",
             [&](const std::filesystem::path& f) {
                 test::WriteBytes(f.parent_path() / "end.xml",
                                  kSjisDeclaration + "<data>" + s.record("t", "a") + "</data>");
                 std::string next = "end.xml";
                 for (int i = 0; i < 40; ++i) {
                     const std::string name = "link" + std::to_string(i) + ".xml";
                     std::filesystem::create_symlink(next, f.parent_path() / name);
                     next = name;
                 }
                 std::filesystem::create_symlink(next, f);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.file) + ": " + c.what);
            test::StorePlace at(s);
            c.make(at.file);
            EXPECT_FALSE(DataFile::NothingAt(at.file));
            testing::internal::CaptureStderr();
            EXPECT_FALSE(at.Loaded()->Save());
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(at.notifier.texts, (std::vector<std::string>{s.readFailed, s.saveFailed}));
            EXPECT_TRUE(std::filesystem::is_symlink(at.file));
        }
        test::StorePlace at(s);
        std::filesystem::create_symlink("nowhere.xml", at.file);
        EXPECT_TRUE(DataFile::NothingAt(at.file));
        EXPECT_TRUE(DataFile::NothingAt(at.program.DataFile("none.xml")));
    }
}

// Runs `body` with a file system of `bytes` bytes mounted on `folder`, in a
// mount namespace of its own (a user namespace too, for a test not run as
// root); answers "skip: ..." where the system allows neither.
std::string OnSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                        const std::function<std::string()>& body) {
    return InBoundedChild(
        [&]() -> std::string {
            const uid_t uid = ::geteuid();
            const gid_t gid = ::getegid();
            if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                return std::string("skip: no mount namespace: ") + std::strerror(errno);
            }
            if (uid != 0) {
                std::ofstream("/proc/self/setgroups") << "deny";
                std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
                std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
                return std::string("skip: cannot mount a small disk: ") + std::strerror(errno);
            }
            return body();
        },
        std::size_t{100} << 20);
}

// A save that finds the disk full says so in the person's words, after the
// store's own message; the old file stays as it was.
TEST(HostileFile, aFullDisk_isSaidInThePersonsWords_andTheOldFileStays) {
    for (const StoreRow& s : Stores()) {
        SCOPED_TRACE(s.file);
        test::TempFolder folder;
        const std::string report = OnSmallDisk(folder.path(), 256 << 10, [&] {
            const ProgramFolder program = folder.Program();
            std::filesystem::create_directories(program.DataFolder());
            const auto path = program.DataFile(s.file);
            const std::string before = kSjisDeclaration + "<data>" + s.record("t", "a") + "</data>";
            test::WriteBytes(path, before);
            test::RecordingNotifier n;
            auto store = s.make(program, n);
            store->Load();
            n.texts.clear();  // the photo catalogue's record is not quite the program's
            // Fill what is left of the disk.
            std::ofstream filler(folder.path() / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
            testing::internal::CaptureStderr();
            const bool saved = store->Save();
            testing::internal::GetCapturedStderr();
            if (saved) {
                return std::string("saved");
            }
            if (test::ReadBytes(path) != before) {
                return std::string("the old file changed");
            }
            return n.texts.size() == 1 ? n.texts[0] : "messages: " + std::to_string(n.texts.size());
        });
        if (report.rfind("skip: ", 0) == 0) {
            GTEST_SKIP() << report;
        }
        EXPECT_EQ(report, s.saveFailed + "\nディスクの空きが足りません。");
    }
}

}  // namespace
}  // namespace harvelle
