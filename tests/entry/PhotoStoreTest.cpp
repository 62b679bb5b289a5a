/*
 * Imports a generated picture into a month folder and checks what lands on disk (the unchanged
 * original and a copy each under reduce and thumbnail) and in the catalogue file. Every test gets
 * a fresh fixture, so numbering starts at 0 unless records are added first. A second list on the
 * same program folder acts like a restart: it knows the saved records only after LoadFromFile.
 */
#include <gtest/gtest.h>

#include "entry/ImagePipeline.h"
#include "entry/PhotoStore.h"
#include "platform/FileSafety.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

class Photos : public ::testing::Test {
protected:
    // Declaration order matters: program and picked are built from tmp, and catalogue from program
    // and notifier.
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikkiPhotoList catalogue{program, notifier};
    std::filesystem::path picked = tmp.path() / "IMG_0001.jpg";

    void SetUp() override { test::WriteBytes(picked, test::MakeJpeg(800, 600, test::Gradient())); }

    std::filesystem::path Month() { return catalogue.PhotoDir() / "202612"; }
};

TEST_F(Photos, firstImport_numberZero_threeCopies_andTheCatalogueFile) {
    TNikkiPhoto* p = ImportPhoto(catalogue, picked, "202612");
    EXPECT_EQ(p->No, "0");
    EXPECT_EQ(p->FolderName, "202612");
    EXPECT_EQ(p->FileName, "0.jpg");
    EXPECT_EQ(test::ReadBytes(Month() / "0.jpg"), test::ReadBytes(picked));  // byte for byte
    EXPECT_EQ(JpegSize(Month() / "reduce" / "0.jpg"), (Size{600, 450}));
    EXPECT_EQ(JpegSize(Month() / "thumbnail" / "0.jpg"), (Size{130, 98}));
    // Comparing the whole text fixes the layout too: a line break after the XML declaration, none
    // between elements and one at the end.
    EXPECT_EQ(test::ReadBytes(catalogue.FilePath()),
              "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data><NikkiPhoto no=\"0\"><FolderName>202612"
              "</FolderName><file>0.jpg</file></NikkiPhoto></data>\n");
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Photos, numbering_andExtensionsAsWritten) {
    catalogue.AddPhoto("0", "x", "a");
    catalogue.AddPhoto("5", "x", "b");
    catalogue.AddPhoto("1", "x", "c");
    catalogue.AddPhoto("abc", "x", "d");
    // "abc" is skipped, though it would win a text comparison, and the order of adding does not
    // count. The next import takes 5 + 1 = 6 and appends the extension as spelled.
    EXPECT_EQ(catalogue.MaxNo(), "5");
    const auto upper = tmp.path() / "Tomato.JPEG";
    const auto bare = tmp.path() / "noext";
    std::filesystem::copy_file(picked, upper);
    std::filesystem::copy_file(picked, bare);
    EXPECT_EQ(ImportPhoto(catalogue, upper, "202612")->FileName, "6.JPEG");
    EXPECT_EQ(ImportPhoto(catalogue, bare, "202612")->FileName, "7");
    EXPECT_EQ(ImportPhoto(catalogue, picked, "202612")->No, "8");
    EXPECT_EQ(ImportPhoto(catalogue, picked, "202612")->No, "9");  // the same file twice: two photos
    EXPECT_TRUE(std::filesystem::exists(Month() / "thumbnail" / "7"));
    EXPECT_TRUE(std::filesystem::exists(Month() / "reduce" / "6.JPEG"));
    TNikkiPhotoList empty(program, notifier);
    // Adding 1 to -1 gives the first import number 0. This list was never loaded, so the photos
    // saved above do not count.
    EXPECT_EQ(empty.MaxNo(), "-1");
}

TEST_F(Photos, smallPictureIsNotEnlarged) {
    test::WriteBytes(picked, test::MakeJpeg(500, 400, test::Gradient()));
    ImportPhoto(catalogue, picked, "202612");
    EXPECT_EQ(JpegSize(Month() / "reduce" / "0.jpg"), (Size{500, 400}));
    EXPECT_EQ(JpegSize(Month() / "thumbnail" / "0.jpg"), (Size{130, 104}));
}

TEST_F(Photos, badPicture_changesNothing) {
    ImportPhoto(catalogue, picked, "202612");
    const std::string before = test::ReadBytes(catalogue.FilePath());
    test::WriteBytes(picked, "not a jpeg");
    EXPECT_THROW(ImportPhoto(catalogue, picked, "202701"), PhotoError);
    // The month is new, so a folder found here would mean something was created before the picture
    // was checked.
    EXPECT_FALSE(std::filesystem::exists(catalogue.PhotoDir() / "202701"));
    EXPECT_EQ(catalogue.Count(), 1u);
    EXPECT_EQ(test::ReadBytes(catalogue.FilePath()), before);
}

TEST_F(Photos, missingSubfolderOfAnExistingMonth_failsAndLeavesTheCatalogue) {
    ImportPhoto(catalogue, picked, "202612");
    std::filesystem::remove_all(Month() / "thumbnail");
    // An import does not restore a subfolder missing from an existing month, and a failed one uses
    // up no number.
    EXPECT_THROW(ImportPhoto(catalogue, picked, "202612"), files::FileError);
    EXPECT_EQ(catalogue.Count(), 1u);
    EXPECT_EQ(catalogue.MaxNo(), "0");
}

TEST_F(Photos, load_dropsRecordsWithoutReducedCopy_andTheNextSaveForgetsThem) {
    ImportPhoto(catalogue, picked, "202612");
    ImportPhoto(catalogue, picked, "202612");
    // Only the reduced copy goes; the original and the thumbnail of photo 0 stay, yet they do not
    // keep its record alive.
    std::filesystem::remove(Month() / "reduce" / "0.jpg");
    TNikkiPhotoList loaded(program, notifier);
    loaded.LoadFromFile();
    ASSERT_EQ(loaded.Count(), 1u);
    EXPECT_EQ(loaded[0]->No, "1");
    EXPECT_EQ(loaded.FindPhoto("0"), nullptr);
    EXPECT_EQ(loaded.FindPhoto("1"), loaded[0]);
    // The import writes out the list in memory, which no longer holds 0, so the record leaves the
    // file as well.
    ImportPhoto(loaded, picked, "202612");
    EXPECT_EQ(test::ReadBytes(loaded.FilePath()).find("no=\"0\""), std::string::npos);
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Photos, load_recordWithoutNumber_keepsTheEarlierOnes_andSaysSo) {
    ImportPhoto(catalogue, picked, "202612");
    test::WriteBytes(catalogue.FilePath(),
                     "<?xml version=\"1.0\"?><data><NikkiPhoto no=\"0\"><FolderName>202612</FolderName>"
                     "<file>0.jpg</file></NikkiPhoto><NikkiPhoto><FolderName>202612</FolderName></NikkiPhoto>"
                     "<NikkiPhoto no=\"3\"><FolderName>202612</FolderName><file>0.jpg</file></NikkiPhoto></data>");
    // The third record is complete and its reduced copy exists from the import above, so a count
    // of 1 shows that loading stops at the record without a number.
    TNikkiPhotoList loaded(program, notifier);
    loaded.LoadFromFile();
    EXPECT_EQ(loaded.Count(), 1u);
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの読み込みに失敗しました（NikkiPhotoList）。"});
}

}  // namespace
}  // namespace harvelle
