/*
 * Checks one life of a picture box: empty at first, then picture, bitmap and widget all taking the
 * 40 by 30 pixels of a loaded JPEG, then picture and bitmap empty again after clearing.
 */
#include <gtest/gtest.h>

#include "controls/PictureBox.h"
#include "support/GuiTestSupport.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

TEST(TurboImage, showsAJpegAtItsSize_andClears) {
    test::TempFolder tmp;
    test::WriteBytes(tmp.path() / "p.jpg", test::MakeJpeg(40, 30, test::Gradient()));

    TTurboImage img;
    EXPECT_EQ(img.PictureSize(), QSize(0, 0));
    EXPECT_TRUE(img.Bitmap().isNull());
    // Set before the load, so that img.size() can be compared with the picture.
    img.AutoSize = true;
    img.LoadFromFile(tmp.path() / "p.jpg");
    EXPECT_EQ(img.PictureSize(), QSize(40, 30));
    EXPECT_EQ(img.size(), QSize(40, 30));
    EXPECT_EQ(img.Bitmap().size(), QSize(40, 30));
    img.ClearPicture();
    EXPECT_EQ(img.PictureSize(), QSize(0, 0));
    EXPECT_TRUE(img.Bitmap().isNull());
}

}  // namespace
}  // namespace harvelle::ui
