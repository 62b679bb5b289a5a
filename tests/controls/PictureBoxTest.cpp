#include <gtest/gtest.h>

#include "controls/PictureBox.h"
#include "support/GuiTestSupport.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

TEST(TurboImage, pictureTypeReadAndConversions) {
    test::TempFolder tmp;
    test::WriteBytes(tmp.path() / "p.jpg", test::MakeJpeg(40, 30, test::Gradient()));

    TTurboImage img;
    EXPECT_EQ(img.PictureType(), TPictureType::picNil);
    img.SetPictureType(TPictureType::picBitmap);  // empty control: an empty bitmap
    EXPECT_EQ(img.PictureType(), TPictureType::picBitmap);
    EXPECT_EQ(img.PictureSize(), QSize(0, 0));

    img.LoadFromFile(tmp.path() / "p.jpg");
    EXPECT_EQ(img.PictureType(), TPictureType::picUnknown);
    for (TPictureType ignored : {TPictureType::picIcon, TPictureType::picUnknown}) {
        img.SetPictureType(ignored);
        EXPECT_EQ(img.PictureType(), TPictureType::picUnknown);
    }
    const QRgb corner = img.Bitmap().pixel(39, 29);
    img.SetPictureType(TPictureType::picBitmap);
    EXPECT_EQ(img.PictureType(), TPictureType::picBitmap);
    EXPECT_EQ(img.PictureSize(), QSize(40, 30));
    EXPECT_EQ(img.Bitmap().pixel(39, 29), corner);

    img.SetPictureType(TPictureType::picMetafile);
    EXPECT_EQ(img.PictureType(), TPictureType::picMetafile);
    EXPECT_EQ(img.PictureSize(), QSize(40, 30));
    img.SetPictureType(TPictureType::picBitmap);  // drawn back into a bitmap
    EXPECT_EQ(img.PictureSize(), QSize(40, 30));
    EXPECT_EQ(img.Bitmap().pixel(39, 29) & 0xFFFFFF, corner & 0xFFFFFF);

    img.SetPictureType(TPictureType::picNil);
    EXPECT_EQ(img.PictureType(), TPictureType::picNil);
}

TEST(TurboImage, amendNotifications) {
    TTurboImage img;
    img.DoAmend();  // no handler: nothing happens
    std::vector<std::pair<TTurboImage*, std::string>> calls;
    img.OnAmend = [&](TTurboImage* s, const std::string& k) { calls.emplace_back(s, "amend:" + k); };
    img.OnAmended = [&](TTurboImage* s, const std::string& k) { calls.emplace_back(s, "amended:" + k); };
    img.DoAmend();
    img.DoAmended();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(&img, std::string("amend:")));
    EXPECT_EQ(calls[1], std::make_pair(&img, std::string("amended:")));
}

}  // namespace
}  // namespace harvelle::ui
