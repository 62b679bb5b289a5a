// The automatic backups: what an archive holds, when one is made, which ones
// are kept, and that a backup that fails never stops a save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/FileSafety.h"
#include "store/Backups.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "support/TestSupport.h"
#include "support/ZipReader.h"

namespace harvelle {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::string Name(const std::string& stamp) { return "harvelle-" + stamp.substr(0, 8) + "-" + stamp.substr(8) + ".zip"; }

// Forty archives over five years, newest first, each with whether the keep
// rule lets it stay and why. 2024-06-15 is a Saturday; weeks run Monday to
// Sunday.
struct Dated {
    const char* stamp;
    bool stays;
    const char* why;
};
const Dated kForty[] = {
    {"20240615210000", true, "day 1, week 1, month 1"},
    {"20240615080000", true, "the newest two days: every archive"},
    {"20240614190000", true, "day 2"},
    {"20240612070000", true, "day 3"},
    {"20240610070000", true, "day 4 (a Monday)"},
    {"20240609220000", true, "day 5, week 2 (a Sunday)"},
    {"20240609070000", false, "older on the same day"},
    {"20240605120000", true, "day 6"},
    {"20240601120000", true, "day 7, week 3"},
    {"20240531120000", true, "month 2 (day 8 is one too many)"},
    {"20240530120000", false, "week 3 and May have newer ones"},
    {"20240526120000", true, "week 4"},
    {"20240521120000", false, "week 4 has a newer one"},
    {"20240519120000", true, "week 5"},
    {"20240513120000", false, "week 5 has a newer one"},
    {"20240512120000", false, "week 6 is one too many"},
    {"20240501120000", false, "May has a newer one"},
    {"20240430120000", true, "month 3"},
    {"20240402120000", false, "April has a newer one"},
    {"20240331120000", true, "month 4"},
    {"20240301120000", false, "March has a newer one"},
    {"20240229120000", true, "month 5 (a leap day)"},
    {"20240115120000", true, "month 6"},
    {"20240101000000", false, "January has a newer one"},
    {"20231231235959", true, "month 7"},
    {"20231120120000", true, "month 8"},
    {"20231102120000", false, "November has a newer one"},
    {"20231010120000", true, "month 9"},
    {"20230909120000", true, "month 10"},
    {"20230808120000", true, "month 11"},
    {"20230707120000", true, "month 12"},
    {"20230701120000", false, "July has a newer one"},
    {"20230630120000", false, "month 13 is one too many"},
    {"20230505120000", false, "too old"},
    {"20230101120000", false, "too old"},
    {"20221225120000", false, "too old"},
    {"20220615120000", false, "too old"},
    {"20210303120000", false, "too old"},
    {"20200229120000", false, "too old"},
    {"20191231120000", false, "too old"},
};

TEST(BackupRetention, fortyArchives_sevenDaily_fiveWeekly_twelveMonthly) {
    ASSERT_EQ(std::size(kForty), 40u);
    std::vector<std::string> names, expectedGone;
    for (const Dated& d : kForty) {
        names.push_back(Name(d.stamp));
        if (!d.stays) {
            expectedGone.push_back(Name(d.stamp));
        }
    }
    EXPECT_EQ(expectedGone.size(), 19u);
    EXPECT_EQ(ArchivesToRemove(names), expectedGone);
    // The order in which the folder lists them does not matter.
    std::vector<std::string> shuffled = names;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 13, shuffled.end());
    EXPECT_EQ(Sorted(ArchivesToRemove(shuffled)), Sorted(expectedGone));
    for (const Dated& d : kForty) {
        const auto gone = ArchivesToRemove(names);
        EXPECT_EQ(std::find(gone.begin(), gone.end(), Name(d.stamp)) == gone.end(), d.stays)
            << d.stamp << ": " << d.why;
    }
}

TEST(BackupRetention, onlyArchiveNamesAreEverRemoved) {
    std::vector<std::string> names;
    for (int day = 1; day <= 28; ++day) {
        names.push_back(Name("202401" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "120000"));
    }
    const std::vector<std::string> strangers = {
        "harvelle-20240230-120000.zip",  // no such day
        "harvelle-20240101-250000.zip",  // no such hour
        "harvelle-20240101-120000.zip.bak",
        "harvelle-2024010-1120000.zip",
        ".harvelle-20240101-120000.zip.saving-abcdef",
        "notes.txt",
        "Harvelle-20240101-120000.zip",
    };
    names.insert(names.end(), strangers.begin(), strangers.end());
    const auto gone = ArchivesToRemove(names);
    for (const std::string& s : strangers) {
        EXPECT_EQ(std::find(gone.begin(), gone.end(), s), gone.end()) << s;
    }
    // 28 days of one month: the 7 newest days stay (22 to 28), and the
    // newest of each week: 1-7 January 2024 is Monday to Sunday, so the
    // weeks' newest are the 7th, 14th, 21st and 28th.
    std::vector<std::string> expected;
    for (int day = 1; day <= 20; ++day) {
        if (day != 7 && day != 14) {
            expected.push_back(Name("202401" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "120000"));
        }
    }
    EXPECT_EQ(gone, expected);
    EXPECT_TRUE(ArchivesToRemove({}).empty());
}

class Backups : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    test::StampClock clock{"20240615093000"};

    // Bytes as the files hold them: CP932, CR LF, a byte that is not text.
    const std::map<std::string, std::string> files = {
        {"data/nikki.xml",
         "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data><nikki_year target=\"2024\"/>"
         "<!-- \x93\xfa\x8b\x4c --></data>\r\n"},
        {"data/nikki_template.xml", "<data>\x8e\xed\x82\xdc\x82\xab</data>"},
        {"data/OkiniList.xml", std::string("<data>\0\xff</data>", 15)},
        {"data/NikkiPhoto.xml", "<data/>"},
        {"data/NikkiSagyou.xml", "<data><nikki_sagyou crop=\"\x83\x67\x83\x7d\x83\x67\"/></data>"},
        {"harvelle.ini", "[APP]\r\nFIRST_STARTING=0\r\n[LAYOUT]\r\nGRID_FONT=\x91\xe5\r\n"},
    };

    void WriteAll() {
        for (const auto& [name, bytes] : files) {
            test::WriteBytes(tmp.path() / name, bytes);
        }
        // Photos are never archived.
        std::filesystem::create_directories(program.DataFile("NikkiPhoto/202406/reduce"));
        test::WriteBytes(program.DataFile("NikkiPhoto/202406/0.jpg"), "jpeg");
    }
    // The bytes of a real archive of these files.
    std::string ArchiveBytes() {
        test::TempFolder other;
        ProgramFolder elsewhere = other.Program();
        for (const auto& [name, bytes] : files) {
            test::WriteBytes(other.path() / name, bytes);
        }
        const auto made = TBackups(elsewhere, notifier, clock).MakeArchive();
        return made ? test::ReadBytes(*made) : std::string();
    }
    std::vector<std::string> Archives() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(program.BackupFolder(), ec)) {
            names.push_back(e.path().filename().string());
        }
        return Sorted(names);
    }
};

TEST_F(Backups, atStartUp_anArchiveOfTheFilesByteForByte_onceADay) {
    WriteAll();
    TBackups run(program, notifier, clock);
    run.AtStartUp();
    ASSERT_EQ(Archives(), std::vector<std::string>{"harvelle-20240615-093000.zip"});
    EXPECT_EQ(test::ReadZip(program.BackupFolder() / "harvelle-20240615-093000.zip"), files);

    // Later the same day, in this run or the next: no second one at start-up.
    clock.stamp = "20240615180000";
    run.AtStartUp();
    TBackups(program, notifier, clock).AtStartUp();
    EXPECT_EQ(Archives().size(), 1u);

    // The next day.
    clock.stamp = "20240616070000";
    TBackups(program, notifier, clock).AtStartUp();
    EXPECT_EQ(Archives(), (std::vector<std::string>{"harvelle-20240615-093000.zip", "harvelle-20240616-070000.zip"}));
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Backups, beforeTheFirstSaveOfARun_andNotAgain) {
    WriteAll();
    TBackups first(program, notifier, clock);
    first.AtStartUp();  // makes one
    clock.stamp = "20240615100000";
    first.BeforeSave();  // this run has one
    EXPECT_EQ(Archives().size(), 1u);

    // The next run of the day: none at start-up, one before its first save.
    clock.stamp = "20240615120000";
    TBackups second(program, notifier, clock);
    second.AtStartUp();
    EXPECT_EQ(Archives().size(), 1u);
    test::WriteBytes(program.DataFile("nikki.xml"), "changed by the first save");
    second.BeforeSave();
    clock.stamp = "20240615120500";
    second.BeforeSave();
    // The morning's archive stays: the state before the day's first run can
    // still be had back.
    EXPECT_EQ(Archives(), (std::vector<std::string>{"harvelle-20240615-093000.zip", "harvelle-20240615-120000.zip"}));
    EXPECT_EQ(test::ReadZip(program.BackupFolder() / "harvelle-20240615-093000.zip"), files);
    EXPECT_EQ(test::ReadZip(program.BackupFolder() / "harvelle-20240615-120000.zip").at("data/nikki.xml"),
              "changed by the first save");
}

TEST_F(Backups, onlyTheFilesThereAre_andNoArchiveWithoutAny) {
    TBackups run(program, notifier, clock);
    run.AtStartUp();
    run.BeforeSave();
    EXPECT_FALSE(std::filesystem::exists(program.BackupFolder()));

    test::WriteBytes(program.DataFile("nikki.xml"), "diary");
    run.BeforeSave();
    const auto archives = Archives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(test::ReadZip(program.BackupFolder() / archives[0]),
              (std::map<std::string, std::string>{{"data/nikki.xml", "diary"}}));
}

// What no load would read is not archived either: a pipe, and a file larger
// than a load takes (sparse here, so the test writes nothing of that size).
TEST_F(Backups, aPipeAndAFileAboveTheLoadLimit_areLeftOut) {
    test::WriteBytes(program.DataFile("nikki.xml"), "diary");
    ASSERT_EQ(::mkfifo(program.DataFile("OkiniList.xml").c_str(), 0644), 0);
    test::WriteBytes(program.DataFile("NikkiPhoto.xml"), "<data/>");
    std::filesystem::resize_file(program.DataFile("NikkiPhoto.xml"), files::kMaxLoadBytes + 1);
    testing::internal::CaptureStderr();
    TBackups(program, notifier, clock).AtStartUp();
    const std::string log = testing::internal::GetCapturedStderr();
    const auto archives = Archives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(test::ReadZip(program.BackupFolder() / archives[0]),
              (std::map<std::string, std::string>{{"data/nikki.xml", "diary"}}));
    EXPECT_NE(log.find("not backed up " + program.DataFile("NikkiPhoto.xml").string() + ": larger than"),
              std::string::npos)
        << log;
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Backups, theKeepRuleIsAppliedToTheFolder_andLeavesOtherFilesAlone) {
    WriteAll();
    std::filesystem::create_directories(program.BackupFolder());
    std::set<std::string> expected = {"readme.txt", "harvelle-20240230-120000.zip"};
    for (const auto& name : expected) {
        test::WriteBytes(program.BackupFolder() / name, "mine");
    }
    const std::string archive = ArchiveBytes();
    for (const Dated& d : kForty) {
        test::WriteBytes(program.BackupFolder() / Name(d.stamp), archive);
        if (d.stays) {
            expected.insert(Name(d.stamp));
        }
    }
    // A Sunday in the week of the newest: the new archive takes over that
    // week and June, and the ones kept before stay (one a day for the 7
    // newest days still reaches back to 5 June).
    clock.stamp = "20240616100000";
    TBackups run(program, notifier, clock);
    run.AtStartUp();
    expected.insert("harvelle-20240616-100000.zip");
    const auto names = Archives();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST_F(Backups, anArchiveOfTheSameSecond_isKept) {
    WriteAll();
    std::filesystem::create_directories(program.BackupFolder());
    test::WriteBytes(program.BackupFolder() / "harvelle-20240615-093000.zip", "earlier");
    TBackups run(program, notifier, clock);
    run.BeforeSave();
    EXPECT_EQ(test::ReadBytes(program.BackupFolder() / "harvelle-20240615-093000.zip"), "earlier");
    EXPECT_TRUE(notifier.texts.empty());
}

// The backup folder's name taken by a file: every backup fails. The person
// is told once in the run, the cause goes to standard error, and each save
// happens all the same.
TEST_F(Backups, failingBackup_isToldOnce_andTheSavesStillHappen) {
    WriteAll();
    test::WriteBytes(program.BackupFolder(), "a file where the folder should be");
    auto backups = std::make_shared<TBackups>(program, notifier, clock);
    ProgramFolder run = program;
    run.beforeSave = backups;

    testing::internal::CaptureStderr();
    backups->AtStartUp();
    TNikki nikki(run, notifier);
    nikki.LoadFromFile();
    nikki.AddYear("2025");
    EXPECT_TRUE(nikki.SaveToFile());
    nikki.AddYear("2026");
    EXPECT_TRUE(nikki.SaveToFile());
    TNikkiSetting setting(run, notifier);
    setting.LoadFromFile();
    setting.GridFont = "大";
    setting.SaveToFile();
    const std::string log = testing::internal::GetCapturedStderr();

    const std::string told = BackupFailedMessage(program.BackupFolder());
    EXPECT_EQ(notifier.texts, std::vector<std::string>{told});
    EXPECT_NE(told.find("自動バックアップを作成できませんでした"), std::string::npos);
    EXPECT_NE(told.find(program.BackupFolder().string()), std::string::npos);
    EXPECT_NE(log.find("cannot back up into " + program.BackupFolder().string()), std::string::npos) << log;

    TNikki reread(program, notifier);
    reread.LoadFromFile();
    EXPECT_EQ(reread.Years.Count(), 3u);
    TNikkiSetting settingAgain(program.SettingsFile());
    settingAgain.LoadFromFile();
    EXPECT_EQ(settingAgain.GridFont, "大");
    EXPECT_EQ(test::ReadBytes(program.BackupFolder()), "a file where the folder should be");
}

// Every archive of the last two days stays, up to twenty: the first of each
// day and then the newest; older days are thinned as before.
TEST(BackupRetention, theLastTwoDays_everyArchive_upToTwenty) {
    struct Case {
        const char* what;
        std::vector<std::string> stamps;  // newest first
        std::vector<std::string> gone;
    };
    std::vector<std::string> many;  // 25 of one day, 08:00 to 08:24, newest first
    for (int minute = 24; minute >= 0; --minute) {
        many.push_back("20240615" + std::string("08") + (minute < 10 ? "0" : "") + std::to_string(minute) + "00");
    }
    std::vector<std::string> manyGone;  // the 20 kept: the first (08:00) and the 19 newest (08:06 to 08:24)
    for (int minute = 5; minute >= 1; --minute) {
        manyGone.push_back(Name("2024061508" + std::string("0") + std::to_string(minute) + "00"));
    }
    const Case cases[] = {
        {"three runs today", {"20240615200000", "20240615120000", "20240615080000"}, {}},
        {"yesterday's runs too",
         {"20240615080000", "20240614230000", "20240614120000", "20240614070000", "20240613230000", "20240613120000"},
         {Name("20240613120000")}},
        {"a gap: the newest archive's day and the day before it",
         {"20240620090000", "20240615200000", "20240615080000"},
         {Name("20240615080000")}},
        {"twenty-five today", many, manyGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (const auto& stamp : c.stamps) {
            names.push_back(Name(stamp));
        }
        EXPECT_EQ(ArchivesToRemove(names), c.gone);
    }
}

// Retention removes archives by name and by content: nothing else that
// merely bears such a name.
TEST_F(Backups, theKeepRule_removesOnlyRegularFilesThatAreArchives) {
    WriteAll();
    std::filesystem::create_directories(program.BackupFolder());
    const std::string archive = ArchiveBytes();
    ASSERT_FALSE(archive.empty());
    struct Stranger {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    test::TempFolder elsewhere;
    test::WriteBytes(elsewhere.path() / "real.zip", archive);
    const Stranger strangers[] = {
        {"a text file", [](const std::filesystem::path& p) { test::WriteBytes(p, "notes"); }},
        {"an empty folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"a link to an archive",
         [&](const std::filesystem::path& p) { std::filesystem::create_symlink(elsewhere.path() / "real.zip", p); }},
        {"a cut archive",
         [&](const std::filesystem::path& p) { test::WriteBytes(p, archive.substr(0, archive.size() - 10)); }},
        {"an archive of other files",
         [](const std::filesystem::path& p) {
             int err = 0;
             zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
             static const char kText[] = "other";
             zip_file_add(z, "notes.txt", zip_source_buffer(z, kText, 5, 0), 0);
             zip_close(z);
         }},
        {"an archive", [&](const std::filesystem::path& p) { test::WriteBytes(p, archive); }},
    };
    // Each in an old week of its own, so that the keep rule lets every one go.
    const char* const days[] = {"20230102", "20230109", "20230116", "20230123", "20230130", "20230206"};
    std::vector<std::filesystem::path> made;
    for (std::size_t i = 0; i < std::size(strangers); ++i) {
        made.push_back(program.BackupFolder() / Name(days[i] + std::string("120000")));
        strangers[i].make(made.back());
    }
    // Enough newer archives that none of the old weeks or months stays.
    for (int month = 1; month <= 12; ++month) {
        test::WriteBytes(program.BackupFolder() /
                             Name("2024" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "01120000"),
                         archive);
    }
    clock.stamp = "20241215120000";
    TBackups(program, notifier, clock).AtStartUp();
    for (std::size_t i = 0; i < made.size(); ++i) {
        const bool isArchive = i + 1 == made.size();
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(made[i])), !isArchive) << strangers[i].what;
    }
    EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "real.zip"));
}

TEST_F(Backups, membersAreStoredAsPlainFilesThatOnlyTheOwnerMayWrite) {
    WriteAll();
    const auto made = TBackups(program, notifier, clock).MakeArchive();
    ASSERT_TRUE(made);
    int err = 0;
    zip_t* z = zip_open(made->c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    EXPECT_EQ(n, 6);  // the five data files and the settings
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        ASSERT_EQ(zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &system, &attributes), 0);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
        EXPECT_EQ(attributes >> 16, static_cast<zip_uint32_t>(S_IFREG | 0644)) << zip_get_name(z, i, 0);
    }
    zip_discard(z);
}

// A restore puts the archived bytes back through the stores' own replace (a
// link stays a link, a mode stays), after an archive of the state before it.
TEST_F(Backups, restore_putsTheFilesBack_keepsLinksAndModes_andAnArchiveOfBefore) {
    WriteAll();
    TBackups run(program, notifier, clock);
    const auto archived = run.MakeArchive();
    ASSERT_TRUE(archived);

    // Since then: the diary moved into a synced folder behind a link, the
    // templates made private, everything changed.
    test::TempFolder sync;
    std::filesystem::rename(program.DataFile("nikki.xml"), sync.path() / "nikki.xml");
    std::filesystem::create_symlink(sync.path() / "nikki.xml", program.DataFile("nikki.xml"));
    std::filesystem::permissions(program.DataFile("nikki_template.xml"), std::filesystem::perms(0600));
    std::map<std::string, std::string> changed;
    for (const auto& [name, bytes] : files) {
        changed[name] = "changed " + name;
        test::WriteBytes(tmp.path() / name, changed[name]);
    }

    clock.stamp = "20240615110000";
    const std::vector<ArchiveSummary> list = run.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].file, *archived);
    EXPECT_EQ(list[0].stamp, "20240615093000");
    EXPECT_EQ(list[0].files, 6);
    EXPECT_EQ(list[0].entries, 0);

    const RestoreResult done = run.Restore(*archived);
    ASSERT_TRUE(done.before);
    EXPECT_EQ(done.before->filename(), "harvelle-20240615-110000.zip");
    EXPECT_EQ(test::ReadZip(*done.before), changed);
    EXPECT_EQ(done.written.size(), 6u);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(test::ReadBytes(tmp.path() / name), bytes) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(program.DataFile("nikki.xml")));
    EXPECT_EQ(test::ReadBytes(sync.path() / "nikki.xml"), files.at("data/nikki.xml"));
    EXPECT_EQ(std::filesystem::status(program.DataFile("nikki_template.xml")).permissions(),
              std::filesystem::perms(0600));
    // The list now has both, newest first.
    const auto after = run.List();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].stamp, "20240615110000");
    EXPECT_TRUE(notifier.texts.empty());
}

// An archive that is not one of ours, or cannot be read whole, changes
// nothing: not even the archive of before is made.
TEST_F(Backups, restoreFromWhatCannotBeRead_writesNothing) {
    WriteAll();
    std::filesystem::create_directories(program.BackupFolder());
    const std::string archive = ArchiveBytes();
    const auto cut = program.BackupFolder() / Name("20240601120000");
    test::WriteBytes(cut, archive.substr(0, archive.size() / 2));
    const auto text = program.BackupFolder() / Name("20240602120000");
    test::WriteBytes(text, "notes");
    TBackups run(program, notifier, clock);
    for (const auto& file : {cut, text, program.BackupFolder() / Name("20240603120000")}) {
        EXPECT_THROW(run.Restore(file), files::FileError) << file;
    }
    EXPECT_EQ(Archives().size(), 2u);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(test::ReadBytes(tmp.path() / name), bytes) << name;
    }
    EXPECT_TRUE(run.List().empty());
}

// The entry count of the list is the diary's entries in the archive.
TEST_F(Backups, theListCountsTheDiaryEntries) {
    test::WriteBytes(program.DataFile("nikki.xml"),
                     "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data><nikki_year target=\"2024\">"
                     "<nikki_month target=\"6\"><nikki_day target=\"1\">a</nikki_day><nikki_day target=\"2\"/>"
                     "<nikki_day\r\ntarget=\"3\">&lt;nikki_day x</nikki_day></nikki_month></nikki_year></data>\r\n");
    TBackups run(program, notifier, clock);
    ASSERT_TRUE(run.MakeArchive());
    const auto list = run.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].entries, 3);
    EXPECT_EQ(list[0].files, 1);
}

}  // namespace
}  // namespace harvelle
