/*
 * Runs picture imports against real files in a temporary folder and checks the outcome in three
 * places: the files on disk, the records in memory and the texts sent to the notifier. PhotoFolder
 * supplies the picked picture and the catalogue; ImportPhoto then stores the original, a reduced
 * copy and a thumbnail under a month folder and saves the record. Tests of loading open a second
 * TNikkiPhotoList on the same program folder, which sees only what the first one saved. Tests of
 * failure or damage mostly compare the data folder before and after, through Snapshot. The last
 * test measures the reading and paging of the calling thread instead.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <map>

#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/FileSafety.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// A program folder with a catalogue and a picked picture.
struct PhotoFolder {
    // Members are initialised in the order they are declared: the program folder comes from tmp,
    // and the catalogue is built from program and notifier, so these must stay above it.
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikkiPhotoList catalogue{program, notifier};
    std::filesystem::path picked = tmp.path() / "IMG_0001.jpg";

    PhotoFolder() { test::WriteBytes(picked, test::MakeJpeg(800, 600, test::Gradient())); }
    // Only builds the path and creates nothing, so a test can ask whether an import made the month
    // folder.
    std::filesystem::path Month() { return catalogue.PhotoDir() / "202612"; }
};

// GoogleTest builds a new fixture for each TEST_F, so every one starts with its own folder and an
// empty catalogue. PhotoNumbering makes its PhotoFolder by hand because it needs a new one per
// case.
class Photos : public ::testing::Test, protected PhotoFolder {};

TEST_F(Photos, firstImport_numberZero_threeCopies_andTheCatalogueFile) {
    TNikkiPhoto* p = ImportPhoto(catalogue, picked, "202612");
    EXPECT_EQ(p->No, "0");
    EXPECT_EQ(p->FolderName, "202612");
    EXPECT_EQ(p->FileName, "0.jpg");
    EXPECT_EQ(test::ReadBytes(Month() / "0.jpg"), test::ReadBytes(picked));  // byte for byte
    // Copies keep the proportions of the picture. 800 x 600 scaled to a width of 600 gives 450; at
    // a width of 130 the height is 600 * 130 / 800 = 97.5, rounded up to 98.
    EXPECT_EQ(JpegSize(Month() / "reduce" / "0.jpg"), (Size{600, 450}));
    EXPECT_EQ(JpegSize(Month() / "thumbnail" / "0.jpg"), (Size{130, 98}));
    EXPECT_EQ(test::ReadRecords(catalogue.FilePath()),
              "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data><NikkiPhoto no=\"0\"><FolderName>202612"
              "</FolderName><file>0.jpg</file></NikkiPhoto></data>\n");
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Photos, numbering_andExtensionsAsWritten) {
    catalogue.AddPhoto("0", "x", "a");
    catalogue.AddPhoto("5", "x", "b");
    catalogue.AddPhoto("1", "x", "c");
    catalogue.AddPhoto("abc", "x", "d");
    // The highest number counts, not the last one added: "1" comes after "5", and "abc" is no
    // number and is passed over. The imports below therefore go on with 6.
    EXPECT_EQ(catalogue.MaxNo(), "5");
    const auto upper = tmp.path() / "Tomato.JPEG";
    const auto bare = tmp.path() / "noext";
    std::filesystem::copy_file(picked, upper);
    std::filesystem::copy_file(picked, bare);
    EXPECT_EQ(ImportPhoto(catalogue, upper, "202612")->FileName, "6.JPEG");
    // Without an extension the stored name is the bare number, and the copies in the subfolders
    // carry that same name.
    EXPECT_EQ(ImportPhoto(catalogue, bare, "202612")->FileName, "7");
    EXPECT_EQ(ImportPhoto(catalogue, picked, "202612")->No, "8");
    EXPECT_EQ(ImportPhoto(catalogue, picked, "202612")->No, "9");  // the same file twice: two photos
    EXPECT_TRUE(std::filesystem::exists(Month() / "thumbnail" / "7"));
    EXPECT_TRUE(std::filesystem::exists(Month() / "reduce" / "6.JPEG"));
    TNikkiPhotoList empty(program, notifier);
    // This list is never loaded, so it has no records even though the catalogue file exists by
    // now. -1 as the highest makes highest + 1 come out as 0 for a first import.
    EXPECT_EQ(empty.MaxNo(), "-1");
}

TEST_F(Photos, smallPictureIsNotEnlarged) {
    test::WriteBytes(picked, test::MakeJpeg(500, 400, test::Gradient()));
    ImportPhoto(catalogue, picked, "202612");
    // Both sides are already within 600, so the reduced copy keeps its size. The thumbnail still
    // shrinks: 400 * 130 / 500 = 104.
    EXPECT_EQ(JpegSize(Month() / "reduce" / "0.jpg"), (Size{500, 400}));
    EXPECT_EQ(JpegSize(Month() / "thumbnail" / "0.jpg"), (Size{130, 104}));
}

TEST_F(Photos, badPicture_changesNothing) {
    ImportPhoto(catalogue, picked, "202612");
    const std::string before = test::ReadBytes(catalogue.FilePath());
    test::WriteBytes(picked, "not a jpeg");
    // Goes to a month that has no folder yet, so a folder created before the picture was found to
    // be bad would show in the next check.
    EXPECT_THROW(ImportPhoto(catalogue, picked, "202701"), PhotoError);
    EXPECT_FALSE(std::filesystem::exists(catalogue.PhotoDir() / "202701"));
    EXPECT_EQ(catalogue.Count(), 1u);
    EXPECT_EQ(test::ReadBytes(catalogue.FilePath()), before);
}

TEST_F(Photos, missingSubfolderOfAnExistingMonth_failsAndLeavesTheCatalogue) {
    ImportPhoto(catalogue, picked, "202612");
    std::filesystem::remove_all(Month() / "thumbnail");
    // An import into an existing month does not put a missing subfolder back; it fails. The failed
    // import would have been number 1, and that number must not stay in use either.
    EXPECT_THROW(ImportPhoto(catalogue, picked, "202612"), PhotoError);
    EXPECT_FALSE(std::filesystem::exists(Month() / "1.jpg"));  // nothing of the failed import stays
    EXPECT_EQ(catalogue.Count(), 1u);
    EXPECT_EQ(catalogue.MaxNo(), "0");
}

// A sync program may carry the catalogue before the photo files: a record
// whose reduced copy is not there (yet) stays through a load and an import.
TEST_F(Photos, load_keepsRecordsWithoutReducedCopy_andTheNextSaveToo) {
    ImportPhoto(catalogue, picked, "202612");
    ImportPhoto(catalogue, picked, "202612");
    std::filesystem::remove(Month() / "reduce" / "0.jpg");
    // Stands for the next start of the program: it knows only what the two imports saved to the
    // catalogue file.
    TNikkiPhotoList loaded(program, notifier);
    loaded.LoadFromFile();
    ASSERT_EQ(loaded.Count(), 2u);
    EXPECT_NE(loaded.FindPhoto("0"), nullptr);
    EXPECT_EQ(loaded.FindPhoto("1"), loaded[1]);
    EXPECT_EQ(ImportPhoto(loaded, picked, "202612")->No, "2");
    // The import saved the loaded list over the file. Had the load dropped record 0, this save
    // would have removed it from the disk for good.
    EXPECT_NE(test::ReadBytes(loaded.FilePath()).find("no=\"0\""), std::string::npos);
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Photos, load_recordWithoutNumber_keepsTheEarlierOnes_andSaysSo) {
    ImportPhoto(catalogue, picked, "202612");
    // The second record has no number. Reading ends there, so record 3 is not taken although it is
    // complete in itself, and only record 0 remains.
    test::WriteBytes(catalogue.FilePath(),
                     "<?xml version=\"1.0\"?><data><NikkiPhoto no=\"0\"><FolderName>202612</FolderName>"
                     "<file>0.jpg</file></NikkiPhoto><NikkiPhoto><FolderName>202612</FolderName></NikkiPhoto>"
                     "<NikkiPhoto no=\"3\"><FolderName>202612</FolderName><file>0.jpg</file></NikkiPhoto></data>");
    TNikkiPhotoList loaded(program, notifier);
    loaded.LoadFromFile();
    EXPECT_EQ(loaded.Count(), 1u);
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの読み込みに失敗しました（NikkiPhotoList）。"});
}

// Every file below the data folder with its bytes.
std::map<std::filesystem::path, std::string> Snapshot(const std::filesystem::path& data) {
    std::map<std::filesystem::path, std::string> files;
    // Folders are skipped, so an empty folder left behind does not show in a comparison. The
    // iterator throws when the data folder does not exist.
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (e.is_regular_file()) {
            files[e.path()] = test::ReadBytes(e.path());
        }
    }
    return files;
}

// Photo numbers never overwrite: whatever the catalogue lost, the next import
// steps past every number that has a file or a record, keeps every existing
// file as it was, and otherwise numbers highest + 1.
TEST(PhotoNumbering, stepsPastEveryNumberInTheWay_andKeepsEveryFile) {
    const std::string record = "<NikkiPhoto no=\"%\"><FolderName>202612</FolderName><file>%.jpg</file></NikkiPhoto>";
    auto recordOf = [&](int n) {
        std::string r = record;
        // Replaces both % signs with the number. The loop ends because the digits put in never
        // contain a % themselves.
        for (std::size_t at; (at = r.find('%')) != std::string::npos;) {
            r.replace(at, 1, std::to_string(n));
        }
        return r;
    };
    struct Case {
        const char* name;
        // Runs after four imports, numbers 0 to 3, and before the catalogue is loaded again;
        // expected is the number the next import must get.
        std::function<void(PhotoFolder&)> damage;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing in the way", [](PhotoFolder&) {}, "4"},
        {"catalogue that does not parse",
         [](PhotoFolder& t) { test::WriteBytes(t.catalogue.FilePath(), "<data><NikkiPhoto no=\"0\">"); }, "4"},
        {"catalogue read up to a record without a number",
         [&](PhotoFolder& t) {
             // Records 2 and 3 stand behind the one without a number, so the load ends with 0 and
             // 1. Highest + 1 would be 2, but 2.jpg and 3.jpg are still on the disk, which moves
             // the next number to 4.
             test::WriteBytes(t.catalogue.FilePath(), "<?xml version=\"1.0\"?><data>" + recordOf(0) + recordOf(1) +
                                                          "<NikkiPhoto><FolderName>202612</FolderName></NikkiPhoto>" +
                                                          recordOf(2) + recordOf(3) + "</data>");
         },
         "4"},
        {"highest record dropped with its reduced copy",
         [](PhotoFolder& t) { std::filesystem::remove(t.Month() / "reduce" / "3.jpg"); }, "4"},
        {"files left without records, here and in another month",
         [](PhotoFolder& t) {
             // Each leftover blocks its number whatever its extension, subfolder or month: 4 by an
             // original, 5 by a thumbnail, 6 by a reduced copy in 202501. The x7.jpg blocks
             // nothing because its name is not a number, so 7 is free.
             test::WriteBytes(t.Month() / "4.JPEG", "left by a crash");
             test::WriteBytes(t.Month() / "thumbnail" / "5", "thumbnail only");
             std::filesystem::create_directories(t.catalogue.PhotoDir() / "202501" / "reduce");
             test::WriteBytes(t.catalogue.PhotoDir() / "202501" / "reduce" / "6.png", "other month");
             test::WriteBytes(t.Month() / "x7.jpg", "not a photo number");
         },
         "7"},
    };
    for (const Case& c : cases) {
        PhotoFolder t;
        for (int i = 0; i < 4; ++i) {
            ImportPhoto(t.catalogue, t.picked, "202612");
        }
        c.damage(t);
        // Taken after the damage, so the leftover files count among those that must survive the
        // import.
        const auto before = Snapshot(t.tmp.path() / "data");
        TNikkiPhotoList loaded(t.program, t.notifier);
        loaded.LoadFromFile();
        const TNikkiPhoto* p = ImportPhoto(loaded, t.picked, "202612");
        EXPECT_EQ(p->No, c.expected) << c.name;
        const auto after = Snapshot(t.tmp.path() / "data");
        for (const auto& [file, bytes] : before) {
            // The catalogue file is the one file an import is meant to rewrite, so it is left out
            // of the comparison.
            if (file != t.catalogue.FilePath()) {
                ASSERT_TRUE(after.count(file)) << c.name << ": " << file;
                EXPECT_EQ(after.at(file), bytes) << c.name << ": " << file << " changed";
            }
        }
        EXPECT_EQ(test::ReadBytes(t.Month() / (c.expected + ".jpg")), test::ReadBytes(t.picked)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(t.Month() / "thumbnail" / (c.expected + ".jpg"))) << c.name;
        EXPECT_TRUE(test::FilesStartingWith(t.Month(), ".").empty()) << c.name << ": a temporary file is left";
    }
}

TEST_F(Photos, catalogueSaveFails_theImportFailsAsAWhole) {
    ImportPhoto(catalogue, picked, "202612");
    ImportPhoto(catalogue, picked, "202612");
    // Replaces the permissions with read only for the owner: saving fails, while Snapshot can
    // still read the file.
    std::filesystem::permissions(catalogue.FilePath(), std::filesystem::perms::owner_read);
    const auto before = Snapshot(tmp.path() / "data");
    try {
        ImportPhoto(catalogue, picked, "202612");
        ADD_FAILURE() << "an import without its catalogue record succeeded";
    } catch (const PhotoError& e) {
        EXPECT_EQ(e.kind(), PhotoError::Kind::NotStored);
        EXPECT_EQ(std::string(e.what()), "写真の一覧を保存できなかったため、写真を取り込みませんでした。");
    }
    EXPECT_EQ(Snapshot(tmp.path() / "data"), before);  // every file as it was, nothing left of the new one
    EXPECT_EQ(catalogue.Count(), 2u);
    // The record must be gone from memory too, or a later save would write an entry that has no
    // files.
    EXPECT_EQ(catalogue.FindPhoto("2"), nullptr);
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（NikkiPhoto）。"});
    // Once the catalogue can be written, the number is free again.
    std::filesystem::permissions(catalogue.FilePath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ImportPhoto(catalogue, picked, "202612")->No, "2");
}

TEST_F(Photos, damagedPicture_isImportedOnlyWhenTheQuestionSaysYes) {
    const std::string good = test::MakeJpeg(800, 600, test::Gradient());
    // Half the picture data is cut away and the JPEG end marker put back. The header is whole, so
    // the file is still recognised as a JPEG and is reported as damaged.
    test::WriteBytes(picked, good.substr(0, good.size() / 2) + "\xFF\xD9");
    const auto before = Snapshot(tmp.path() / "data");
    int asked = 0;
    // The comma counts the question and then gives the answer. Answering no is a choice, not an
    // error: the result is null and nothing is thrown.
    EXPECT_EQ(ImportPhoto(catalogue, picked, "202612", [&] { return ++asked, false; }), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Snapshot(tmp.path() / "data"), before);
    EXPECT_EQ(catalogue.Count(), 0u);
    try {
        ImportPhoto(catalogue, picked, "202612");  // nobody to ask: refused
        ADD_FAILURE() << "a damaged picture was taken without asking";
    } catch (const PhotoError& e) {
        EXPECT_EQ(e.kind(), PhotoError::Kind::Damaged);
    }
    EXPECT_EQ(Snapshot(tmp.path() / "data"), before);
    const TNikkiPhoto* p = ImportPhoto(catalogue, picked, "202612", [&] { return ++asked, true; });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(asked, 2);
    // The original is kept as picked, damage included, and is number 0 because the two refused
    // attempts used up none.
    EXPECT_EQ(test::ReadBytes(Month() / "0.jpg"), test::ReadBytes(picked));
    EXPECT_EQ(JpegSize(Month() / "reduce" / "0.jpg"), (Size{600, 450}));
}

// Every valid JPEG comes in: four-colour files, and a progressive picture at
// full colour resolution whose coefficients alone (288 MB) are more than a
// fixed 256 MB decoder cap would allow.
TEST_F(Photos, everyValidJpeg_imports) {
    struct Case {
        const char* name;
        // A function rather than the bytes, so a picture is made only when its turn comes and the
        // large one is not held in memory during the others.
        std::function<std::string()> make;
        Size reduced, thumbnail;
    };
    // The 288 MB of the last case are 8000 * 6000 pixels * 3 components * 2 bytes per coefficient.
    const Case cases[] = {
        {"Adobe CMYK",
         [] { return test::MakeFourColourJpeg(400, 300, test::Gradient(), test::FourColour::AdobeCmyk); },
         {400, 300},
         {130, 98}},
        {"Adobe YCCK",
         [] { return test::MakeFourColourJpeg(300, 400, test::Gradient(), test::FourColour::AdobeYcck); },
         {300, 400},
         {98, 130}},
        {"48 megapixels, progressive, 4:4:4",
         [] { return test::MakeJpeg(8000, 6000, test::Gradient(), 0, /*progressive=*/true, /*subsampled=*/false); },
         {600, 450},
         {130, 98}},
    };
    for (const Case& c : cases) {
        test::WriteBytes(picked, c.make());
        // The cases share one catalogue, so the numbers run on; the checks below take the file
        // name from the record.
        const TNikkiPhoto* p = ImportPhoto(catalogue, picked, "202612");
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(test::ReadBytes(Month() / p->FileName), test::ReadBytes(picked)) << c.name;
        EXPECT_EQ(JpegSize(Month() / "reduce" / p->FileName), c.reduced) << c.name;
        EXPECT_EQ(JpegSize(Month() / "thumbnail" / p->FileName), c.thumbnail) << c.name;
    }
    EXPECT_TRUE(notifier.texts.empty());
}

// Bytes this thread has read through system calls, and pages it has faulted
// in (a mapped file counts there).
std::uint64_t BytesRead() {
    // The entry of the calling thread alone, so reads by other threads do not disturb the
    // measurement. Each line is a name with its colon and a value, which the loop reads in pairs.
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}
long PagesFaulted() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    // Minor faults are pages already in memory, major ones had to come from the disk. A mapped
    // file can cause either, so both are added.
    return u.ru_minflt + u.ru_majflt;
}

// A picked file of gigabytes that is no JPEG is refused at its first bytes:
// neither read nor mapped in full.
TEST_F(Photos, hugeFileThatIsNoJpeg_isRefusedFromItsHeader) {
    struct Case {
        const char* name;
        // The second start contains zero bytes, so it is built with an explicit length; a plain
        // literal would end after four bytes.
        std::string start;
    };
    const Case cases[] = {
        {"a ZIP archive", std::string("PK\x03\x04", 4)},
        {"a JPEG start followed by nothing", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)},
    };
    for (const Case& c : cases) {
        const auto big = tmp.path() / "huge.jpg";
        test::WriteBytes(big, c.start);
        std::filesystem::resize_file(big, std::uint64_t{4} << 30);  // sparse: takes no disk
        // Both counters are read after the file has been made, so writing the fixture does not
        // count towards the import.
        const std::uint64_t read = BytesRead();
        const long faults = PagesFaulted();
        try {
            ImportPhoto(catalogue, big, "202612");
            ADD_FAILURE() << c.name << " was imported";
        } catch (const PhotoError& e) {
            EXPECT_EQ(e.kind(), PhotoError::Kind::NotJpeg) << c.name;
        }
        // 32 MiB is 1/128 of the file. The limit on faults matches it: 8192 pages of 4 KiB are 32
        // MiB, while touching the whole mapping page by page would take over a million.
        EXPECT_LT(BytesRead() - read, std::uint64_t{32} << 20) << c.name;
        EXPECT_LT(PagesFaulted() - faults, 8192) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Month())) << c.name;
        std::filesystem::remove(big);
    }
}

}  // namespace
}  // namespace harvelle
