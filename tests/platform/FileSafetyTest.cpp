/*
 * Runs the file saving, copying and sweeping functions against real files in temporary folders,
 * then checks both the result and what is left lying in the folder. Most tests follow one pattern:
 * a table of named cases, a folder prepared for the case, one call, and a count or listing of the
 * folder that would betray a stray temporary file. The functions meet in two places: a save
 * returns the same identity that a later look at the file gives, and a write cut short leaves a
 * name that the leftover check recognises and the sweep removes. That last part is tested in a
 * forked child, so that its file size limit and its death do not touch the test process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"
#include "support/TestSupport.h"

namespace harvelle::files {
namespace {

TEST(ReplaceAtomically, createsAndReplaces_keepingTheFileMode) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "f.txt";
    ReplaceAtomically(file, "one");
    EXPECT_EQ(test::ReadBytes(file), "one");
    // The mode is narrowed to 0600 between the two saves. A save that puts a new file in place of
    // the old one has to carry the mode over, or a private file would come back with the default
    // mode of a new one.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ReplaceAtomically(file, "two");
    EXPECT_EQ(test::ReadBytes(file), "two");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // One entry in the folder means that neither save left its temporary file beside f.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);
}

TEST(ReplaceAtomically, refusesAFolderInTheWay) {
    test::TempFolder tmp;
    std::filesystem::create_directory(tmp.path() / "d");
    EXPECT_THROW(ReplaceAtomically(tmp.path() / "d", "x"), FileError);
    // The parent folder has to exist already: a save does not create it, but throws.
    EXPECT_THROW(ReplaceAtomically(tmp.path() / "missing" / "f", "x"), FileError);
}

// What the person reads: Japanese, the file they know (never the temporary
// file beside it), and the cause in words.
TEST(FileError, userText_namesTheFileAndTheCause) {
    test::TempFolder tmp;
    const auto readOnly = tmp.path() / "nikki.xml";
    test::WriteBytes(readOnly, "old");
    // Renaming over a file needs write permission on the folder, not on the file. The read-only
    // mode would therefore not stop a plain rename, and the refusal has to come from looking at
    // the file itself.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    // The folder "data" is never created, so the save fails because of the folder and not because
    // of the file.
    const auto inMissingFolder = tmp.path() / "data" / "OkiniList.html";
    // The field says holds the end of the message, from the closing bracket on. The path before it
    // differs with each temporary folder and is put in front at the comparison.
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::function<void()> run;
        std::string says;
    };
    // The first and last cases both fail because a path does not exist, yet the words differ: a
    // save speaks of the folder, a read speaks of the file. The cause text therefore depends on
    // the action as well as on the error number.
    const Case cases[] = {
        {"a missing folder", inMissingFolder, [&] { ReplaceAtomically(inMissingFolder, "x"); },
         "」を保存できませんでした。\nフォルダがありません。"},
        {"a read-only file", readOnly, [&] { ReplaceAtomically(readOnly, "x"); },
         "」を保存できませんでした。\n書き込みが許可されていません。"},
        {"a missing file", tmp.path() / "gone.jpg", [&] { ReadWholeFile(tmp.path() / "gone.jpg"); },
         "」を読み込めませんでした。\nファイルがありません。"},
    };
    for (const Case& c : cases) {
        // A try block is used instead of EXPECT_THROW because the text of the caught error is
        // checked. Without the ADD_FAILURE, a call that throws nothing would pass unnoticed.
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.UserText(), "「" + c.file.string() + c.says) << c.what;
            // ".saving-" is the marker in the temporary file's name; finding it here would mean
            // that the message names the wrong file.
            EXPECT_EQ(e.UserText().find(".saving-"), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(test::ReadBytes(readOnly), "old");
}

TEST(FileError, causeWords) {
    // Several error numbers may share one wording: a full disk and an exhausted quota read the
    // same to the person.
    const std::pair<int, const char*> cases[] = {{ENOSPC, "ディスクの空きが足りません"},
                                                 {EDQUOT, "ディスクの空きが足りません"},
                                                 {EFBIG, "ファイルが大きすぎます"},
                                                 {EROFS, "書き込みが許可されていません"},
                                                 {ENOTDIR, "フォルダがありません"}};
    for (const auto& [err, words] : cases) {
        EXPECT_EQ(FileCauseWords(err, FileError::Action::Save), words) << err;
    }
    // The same kind of refusal is worded for reading here, where EROFS above is worded for
    // writing.
    EXPECT_EQ(FileCauseWords(EACCES, FileError::Action::Read), "読み込みが許可されていません");
    // A number without words of its own still appears in the text, so that an unexpected failure
    // can be traced.
    EXPECT_NE(FileCauseWords(12345, FileError::Action::Save).find("12345"), std::string::npos);
}

TEST(CopyAside, neverReplacesAnEarlierCopy) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "n.xml";
    test::WriteBytes(file, "first");
    const auto a = CopyAside(file, "20261215103000");
    test::WriteBytes(file, "second");
    // The same time stamp is passed on purpose, so that both copies want the same name. The second
    // has to move to a free one, as two copies made within one second would.
    const auto b = CopyAside(file, "20261215103000");
    EXPECT_EQ(a.filename(), "n.xml.unreadable-20261215103000");
    EXPECT_NE(a, b);
    EXPECT_EQ(test::ReadBytes(a), "first");
    EXPECT_EQ(test::ReadBytes(b), "second");
    EXPECT_THROW(CopyAside(tmp.path() / "missing", "1"), FileError);
}

// Every way another program can change a file is seen; reading it is not.
TEST(IdentityOf, tellsEachKindOfChange_andNotAReading) {
    struct Change {
        const char* what;
        std::function<void(const std::filesystem::path&)> apply;
        bool seen;
    };
    // The table also fixes what must not count. Reading can move the access time, so the identity
    // may not depend on it, or the program's own reading would look like a change.
    const Change changes[] = {
        {"read only", [](const auto& f) { (void)test::ReadBytes(f); }, false},
        {"rewritten in place, other size", [](const auto& f) { test::WriteBytes(f, "longer text"); }, true},
        {"rewritten in place, same size, new time",
         [](const auto& f) {
             // "TEXT" has four bytes like the original "text", so the size gives nothing away and
             // the modification time has to.
             test::WriteBytes(f, "TEXT");
             // The first entry is the access time, left alone by UTIME_OMIT; the second is the
             // modification time. Setting it explicitly keeps the case independent of the clock.
             const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         },
         true},
        {"same time to the second, other nanoseconds",
         [](const auto& f) {
             // The starting file has 1600000000 seconds and 1 nanosecond. This is the same second
             // with 2 nanoseconds, so a comparison in whole seconds would miss it.
             const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 2}};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         },
         true},
        {"replaced by a new file of the same bytes and time",
         [](const auto& f) {
             struct stat st {};
             ::stat(f.c_str(), &st);
             // The second file is made in the same folder, so that the rename stays within one
             // file system and swaps the file in one step.
             const auto other = f.parent_path() / "other";
             test::WriteBytes(other, test::ReadBytes(f));
             // With bytes, size and modification time all copied, a difference can come only from
             // the file being another one, such as its inode number.
             const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
             ::utimensat(AT_FDCWD, other.c_str(), times, 0);
             std::filesystem::rename(other, f);
         },
         true},
        {"removed", [](const auto& f) { std::filesystem::remove(f); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        test::TempFolder tmp;
        const auto file = tmp.path() / "f.xml";
        test::WriteBytes(file, "text");
        // A fixed starting time is set before the first identity is taken; the nanosecond case
        // above is measured against it.
        const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 1}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        const FileIdentity before = IdentityOf(file);
        EXPECT_TRUE(before.exists);
        EXPECT_EQ(before.size, 4u);
        c.apply(file);
        // For the removed file this call meets no file at all. That is an answer with exists set
        // to false, not an error, and it differs from the identity taken before.
        EXPECT_EQ(IdentityOf(file) != before, c.seen);
    }
    test::TempFolder tmp;
    EXPECT_FALSE(IdentityOf(tmp.path() / "missing").exists);
}

// A data file that is a link to a file elsewhere (a synced folder) stays a
// link: the file it links to is replaced, next to itself.
TEST(ReplaceAtomically, throughALink_replacesTheLinkedFile_andKeepsTheLink) {
    struct Case {
        const char* what;
        std::function<std::filesystem::path(const std::filesystem::path& data, const std::filesystem::path& sync)>
            makeLink;  // answers the file finally linked to
    };
    const Case cases[] = {
        {"absolute link",
         [](const auto& data, const auto& sync) {
             test::WriteBytes(sync / "nikki.xml", "old");
             std::filesystem::create_symlink(sync / "nikki.xml", data / "nikki.xml");
             return sync / "nikki.xml";
         }},
        {"relative link",
         [](const auto& data, const auto& sync) {
             // The stored link text is relative to the folder that holds the link, here
             // "../sync/n2.xml" as seen from data. Resolving it against the working directory
             // would miss the file.
             test::WriteBytes(sync / "n2.xml", "old");
             std::filesystem::create_symlink(std::filesystem::relative(sync / "n2.xml", data), data / "nikki.xml");
             return sync / "n2.xml";
         }},
        {"link to a link",
         [](const auto& data, const auto& sync) {
             test::WriteBytes(sync / "real.xml", "old");
             // "real.xml" counts from sync, where middle.xml lies, although the chain starts in
             // data. Each hop has to be resolved from the folder of its own link.
             std::filesystem::create_symlink("real.xml", sync / "middle.xml");
             std::filesystem::create_symlink(sync / "middle.xml", data / "nikki.xml");
             return sync / "real.xml";
         }},
        {"link to a file not made yet",
         [](const auto& data, const auto& sync) {
             // The link dangles at first, so the save has to create the file at the far end
             // instead of putting a plain file in the link's place.
             std::filesystem::create_symlink(sync / "new.xml", data / "nikki.xml");
             return sync / "new.xml";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder tmp;
        const auto data = tmp.path() / "data";
        const auto sync = tmp.path() / "sync";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(sync);
        const auto target = c.makeLink(data, sync);
        // Both values must be taken before the save, because afterwards the target exists in every
        // case.
        const auto before = std::distance(std::filesystem::directory_iterator(sync), {});
        const bool existed = std::filesystem::exists(target);
        const auto link = data / "nikki.xml";

        // The returned identity equals what IdentityOf gives later, through the link and directly.
        // A caller can keep it and compare it later to notice a change made by someone else.
        const FileIdentity written = ReplaceAtomically(link, "new content");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(test::ReadBytes(target), "new content");
        EXPECT_EQ(test::ReadBytes(link), "new content");
        EXPECT_EQ(written, IdentityOf(link));
        EXPECT_EQ(written, IdentityOf(target));
        // No temporary file left on either side.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), {}), 1);
        // The count grows only when the target is new. The link to a link starts with two entries
        // and keeps two; the file not made yet goes from none to one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sync), {}), before + (existed ? 0 : 1));
    }
}

TEST(ReplaceAtomically, aLoopOfLinks_isRefused) {
    test::TempFolder tmp;
    // The two links point at each other, so following them never reaches a file. The save has to
    // give up with an error instead of following them forever.
    std::filesystem::create_symlink(tmp.path() / "b", tmp.path() / "a");
    std::filesystem::create_symlink(tmp.path() / "a", tmp.path() / "b");
    EXPECT_THROW(ReplaceAtomically(tmp.path() / "a", "x"), FileError);
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.path() / "a"));
}

TEST(CopyAsideAs, namesTheCopyWithTheWord) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "OkiniList.xml";
    test::WriteBytes(file, "theirs");
    const auto a = CopyAsideAs(file, "changed-elsewhere", "20240501093000");
    // The name is free for the first copy; the second finds it taken and gets "-2" at the end. The
    // word and the stamp stay readable in both.
    const auto b = CopyAsideAs(file, "changed-elsewhere", "20240501093000");
    EXPECT_EQ(a.filename(), "OkiniList.xml.changed-elsewhere-20240501093000");
    EXPECT_EQ(b.filename(), "OkiniList.xml.changed-elsewhere-20240501093000-2");
    EXPECT_EQ(test::ReadBytes(a), "theirs");
    EXPECT_EQ(test::ReadBytes(b), "theirs");
}

TEST(SavingLeftovers, onlyTheTemporaryFilesOfAReplaceAreTaken) {
    // A temporary name is a dot, the name of the file being saved, ".saving-" or ".creating-", and
    // at least one more character. Asking for one owner narrows this, so the last field is true
    // only where the one before it is.
    struct Name {
        const char* name;
        bool leftover;         // of any file
        bool leftoverOfNikki;  // of nikki.xml
    };
    const Name names[] = {
        {".nikki.xml.saving-a1B2c3", true, true},
        {".nikki.xml.saving-x", true, true},
        {".nikki.xml.saving-", false, false},       // nothing after the marker
        {"nikki.xml.saving-a1B2c3", false, false},  // not hidden
        {".OkiniList.html.saving-ZZZZZZ", true, false},
        {".1.jpg.saving-000000", true, false},
        {".nikki.xml.bak", false, false},
        {"nikki.xml", false, false},
        {".saving-abcdef", false, false},
        {"..saving-abcdef", false, false},  // no file has an empty name
        {".old.nikki.xml.saving-abcdef", true, false},
        // An exclusive create of an earlier version.
        {".nikki.xml.creating-Q9w8E7", true, true},
        {".3.jpg.creating-a1b2c3", true, false},
        {"3.jpg.creating-a1b2c3", false, false},
        {".3.jpg.creating-", false, false},
        // Copies aside are the person's, never temporary.
        {"nikki.xml.unreadable-20240501093000", false, false},
        {".nikki.xml.unreadable-20240501093000", false, false},
        {"nikki.xml.changed-elsewhere-20240501093000-2", false, false},
    };
    for (const Name& n : names) {
        // The owner has to match as a whole. ".old.nikki.xml.saving-abcdef" belongs to
        // "old.nikki.xml", so it counts as a leftover but not as one of nikki.xml, although its
        // owner ends that way.
        SCOPED_TRACE(n.name);
        EXPECT_EQ(IsSavingLeftover(n.name), n.leftover);
        EXPECT_EQ(IsSavingLeftover(n.name, "nikki.xml"), n.leftoverOfNikki);
    }

    test::TempFolder tmp;
    for (const Name& n : names) {
        test::WriteBytes(tmp.path() / n.name, "x");
    }
    // A folder of such a name is not a leftover of ours.
    std::filesystem::create_directory(tmp.path() / ".d.saving-abcdef");
    // The narrow sweep comes first, while the leftovers of other files are still there to be
    // spared. The result is sorted because a folder is listed in no fixed order.
    auto removed = RemoveSavingLeftovers(tmp.path(), "nikki.xml");
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::filesystem::path>{tmp.path() / ".nikki.xml.creating-Q9w8E7",
                                                           tmp.path() / ".nikki.xml.saving-a1B2c3",
                                                           tmp.path() / ".nikki.xml.saving-x"}));
    // Seven names in the table are leftovers. Three went with the first sweep, so the sweep
    // without an owner reports the other four.
    removed = RemoveSavingLeftovers(tmp.path());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::filesystem::path>{
                           tmp.path() / ".1.jpg.saving-000000", tmp.path() / ".3.jpg.creating-a1b2c3",
                           tmp.path() / ".OkiniList.html.saving-ZZZZZZ", tmp.path() / ".old.nikki.xml.saving-abcdef"}));
    for (const Name& n : names) {
        EXPECT_EQ(std::filesystem::exists(tmp.path() / n.name), !n.leftover) << n.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / ".d.saving-abcdef"));
    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_TRUE(RemoveSavingLeftovers(tmp.path() / "missing").empty());
}

// An existing file is never replaced: the call says so and leaves it as it
// was, and no temporary file stays behind either way.
TEST(CreateExclusively, createsNewFiles_neverReplacesOne_norDoesAMove) {
    test::TempFolder tmp;
    const auto source = tmp.path() / "source.jpg";
    test::WriteBytes(source, "picked bytes");
    // The function create answers true when it made the file and false when the name was taken.
    // Other failures, such as a missing folder, are thrown, so a caller can try the next number on
    // false alone.
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> create;
        std::string bytes;
    };
    const Case cases[] = {
        {"bytes", [](const std::filesystem::path& t) { return CreateExclusively(t, "new bytes"); }, "new bytes"},
        {"copy", [&](const std::filesystem::path& t) { return CopyExclusively(source, t); }, "picked bytes"},
        {"move",
         [&](const std::filesystem::path& t) {
             // The source is written anew on each call because a successful move uses it up, and
             // the loop calls this three times.
             test::WriteBytes(tmp.path() / "moving.jpg", "moved bytes");
             return MoveNoReplace(tmp.path() / "moving.jpg", t);
         },
         "moved bytes"},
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
        // Only 0.jpg and 1.jpg may be there: the refused attempt added nothing. The source of the
        // move lies one folder higher and is not counted.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << c.name;
    }
    EXPECT_THROW(CopyExclusively(tmp.path() / "gone.jpg", tmp.path() / "3.jpg"), FileError);
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "3.jpg"));
    // A move that was refused leaves the file where it was; one that was made
    // leaves nothing behind.
    test::WriteBytes(tmp.path() / "moving.jpg", "moved bytes");
    // The loop left the folder "move" with "earlier photo" in 1.jpg, so this name is taken, while
    // 5.jpg below is free.
    EXPECT_FALSE(MoveNoReplace(tmp.path() / "moving.jpg", tmp.path() / "move" / "1.jpg"));
    EXPECT_EQ(test::ReadBytes(tmp.path() / "moving.jpg"), "moved bytes");
    EXPECT_TRUE(MoveNoReplace(tmp.path() / "moving.jpg", tmp.path() / "move" / "5.jpg"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "moving.jpg"));
    EXPECT_EQ(test::ReadBytes(tmp.path() / "move" / "5.jpg"), "moved bytes");
}

// A FIFO in place of a file: no writer ever comes, so a blocking open would
// never return. Reading refuses it at once, and nothing replaces it.
TEST(NonRegularFiles, areRefusedAtOnce_andNeverReplaced) {
    test::TempFolder tmp;
    const auto fifo = tmp.path() / "nikki.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_TRUE(IsNonRegular(fifo));
    // A folder counts as non-regular too, but a missing path does not, so saving a new file is not
    // refused on that ground.
    EXPECT_TRUE(IsNonRegular(tmp.path()));
    EXPECT_FALSE(IsNonRegular(tmp.path() / "missing"));
    test::WriteBytes(tmp.path() / "plain", "x");
    EXPECT_FALSE(IsNonRegular(tmp.path() / "plain"));

    EXPECT_THROW(ReadWholeFile(fifo), FileError);
    EXPECT_THROW(ReadWholeFile(tmp.path()), FileError);
    EXPECT_THROW(ReadOnlyFile{fifo}, FileError);
    EXPECT_THROW(CopyAside(fifo, "20261215103000"), FileError);
    // Both values of the flag are tried, since neither may lead to the FIFO being replaced or
    // copied aside. The call gets its own variable, so that nothing it does to the flag reaches
    // the loop.
    for (bool keepUnreadable : {false, true}) {
        bool flag = keepUnreadable;
        EXPECT_THROW(ReplaceDataFile(fifo, "<data/>", flag), FileError);
    }
    EXPECT_THROW(ReplaceAtomically(fifo, "x"), FileError);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // Nothing else was left in the folder: no copy, no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 2);
}

TEST(ReadWholeFile, refusesMoreThanTheLimit) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "f";
    test::WriteBytes(file, "12345");
    // The limit is inclusive: five bytes pass a limit of 5. With a limit of 4 the read throws
    // instead of returning the first four bytes, so a caller never mistakes a part for the whole.
    EXPECT_EQ(ReadWholeFile(file, 5), "12345");
    EXPECT_THROW(ReadWholeFile(file, 4), FileError);
    EXPECT_EQ(ReadWholeFile(file), "12345");
}

TEST(CopyAside, keepsALargeFileByteForByte) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "n.xml";
    // Three mebibytes are more than a copy is likely to move in one step, so the loop that carries
    // on after a partial one is used as well.
    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pattern runs 0, 138, 25 and so on, and repeats after 251 bytes. As 251 is a prime
        // and no block size is a multiple of it by chance of being a power of two, blocks put in
        // the wrong order would show.
        bytes[i] = static_cast<char>(i * 7919 % 251);
    }
    test::WriteBytes(file, bytes);
    EXPECT_EQ(test::ReadBytes(CopyAside(file, "1")), bytes);
}

// A kill in the middle of a write (here the file size limit, whose signal
// ends the process at the write that crosses it, as a kill would): every
// writer leaves the target as it was or complete, never a part of it under a
// name a person sees, and what it leaves besides is a temporary file that the
// start-up sweep of the target's folder takes.
TEST(TemporaryFileFrame, aKillDuringTheWrite_leavesNoPartialFile_andOnlyWhatTheSweepTakes) {
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7919 % 251);
    }
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& folder)> write;
        const char* owner;  // the file the temporary one is for
    };
    // The owner is not the same side in each case. A copy aside names its temporary file after the
    // source, nikki.xml, while the other copies name it after the target, copy.xml or 4.jpg. The
    // sweep by owner depends on this.
    const Case cases[] = {
        {"copy aside", [](const std::filesystem::path& f) { CopyAside(f / "nikki.xml", "20240501093000"); },
         "nikki.xml"},
        {"copy aside as changed elsewhere",
         [](const std::filesystem::path& f) { CopyAsideAs(f / "nikki.xml", "changed-elsewhere", "1"); }, "nikki.xml"},
        {"replace", [&](const std::filesystem::path& f) { ReplaceAtomically(f / "nikki.xml", big); }, "nikki.xml"},
        {"copy over", [](const std::filesystem::path& f) { CopyAtomically(f / "nikki.xml", f / "copy.xml"); },
         "copy.xml"},
        {"create", [&](const std::filesystem::path& f) { CreateExclusively(f / "3.jpg", big); }, "3.jpg"},
        {"copy create", [](const std::filesystem::path& f) { CopyExclusively(f / "nikki.xml", f / "4.jpg"); }, "4.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder tmp;
        // The old file has 3003 bytes, so even the cases that only copy it cross the limit of 1000
        // bytes. It is written before the fork, where no limit holds yet.
        const std::string old = big.substr(0, 3000) + "old";
        test::WriteBytes(tmp.path() / "nikki.xml", old);
        test::WriteBytes(tmp.path() / "copy.xml", "copy before");
        // The limits are set in the child alone; in the test process they would also stop later
        // tests from writing.
        const pid_t child = fork();
        if (child == 0) {
            // The signal for the file size limit dumps core by default, and a limit of zero keeps
            // a core file from being written.
            const rlimit core{0, 0};
            setrlimit(RLIMIT_CORE, &core);
            const rlimit size{1000, 1000};  // the write ends the process past the first kilobyte
            setrlimit(RLIMIT_FSIZE, &size);
            try {
                c.write(tmp.path());
            } catch (...) {
                // Leaving by _exit runs no destructors and flushes no buffers, so the child's
                // copies of the test's objects do nothing to the folder that the parent is about
                // to inspect.
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Either _exit above would be a normal end and fail here: a caught exception gives status
        // 768, which is code 3 shifted by eight bits. Passing proves that the write was really cut
        // off.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

        // What a person sees is whole: the old files as they were, no copy or new file at all.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        // This has to stop the test on a mismatch, since the lines below index the list. A dot
        // sorts before the letters, so the hidden temporary file is names[0].
        ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
        EXPECT_EQ(names[1], "copy.xml");
        EXPECT_EQ(names[2], "nikki.xml");
        EXPECT_TRUE(IsSavingLeftover(names[0], c.owner)) << names[0];
        EXPECT_EQ(test::ReadBytes(tmp.path() / "nikki.xml"), old);
        EXPECT_EQ(test::ReadBytes(tmp.path() / "copy.xml"), "copy before");
        // The sweep for this owner removes exactly the one file, so the next start finds the
        // folder as if the write had never begun.
        EXPECT_EQ(RemoveSavingLeftovers(tmp.path(), c.owner).size(), 1u);
    }
}

}  // namespace
}  // namespace harvelle::files
