/*
 * Checks the window that shows one week of one year's diary: its title and text, its layout with
 * and without photos, and the picture it saves of itself. Each test stores entries for June 2013
 * through the fixture, opens the viewer on the collected week and reads its widgets. The saving
 * tests queue a file name, click the button and then examine either the JPEG's pixels or the
 * recorded error. They also check that the controls left out of the picture are back on screen
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "entry/DiaryViewer.h"
#include "entry/PhotoStrip.h"
#include "photos/ImagePipeline.h"
#include "store/TilloraUtils.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

// Supplies a diary with the year 2013 in it. The week list is a fixture member, so the row given
// to a viewer outlasts that viewer, which is a local of the test body.
class Viewer : public test::DiaryTest {
protected:
    TWeekYearList week;

    void SetUp() override {
        testing::ClearMessages();
        nikki.AddYear("2013");
    }

    void Put(const std::string& d, const std::string& sdate, const std::string& text, const std::string& tenki = "",
             std::vector<std::string> images = {}) {
        test::PutEntry(nikki, "2013", "6", d, text, {.tenki = tenki, .images = std::move(images), .sdate = sdate});
    }

    // Returns the number the catalogue gave the imported photo; an entry refers to its pictures by
    // that number.
    std::string Photo() {
        const auto picked = tmp.path() / "p.jpg";
        test::WriteBytes(picked, test::MakeJpeg(260, 195, test::Gradient()));
        return ImportPhoto(photos, picked, "201306")->No;
    }

    // The row and the site address are set before show(). Asking for a month without entries still
    // yields a row for the year, which yearWithoutTheMonth relies on.
    std::unique_ptr<TDiaryViewer> Open(const std::string& month = "6") {
        nikki.CollectWeek(month, "1", week);
        auto v = std::make_unique<TDiaryViewer>(diary);
        v->RowYear = week[0];
        v->SiteUrl = QUrl(QStringLiteral("https://harvelle.example.jp/"));
        v->show();
        return v;
    }
};

TEST_F(Viewer, twoEntries_titleAndTextWithAnEmptyLineBetween) {
    Put("4", "20130604090000", "second", "雨");
    Put("3", "20130603090000", "first\r\nline");
    auto v = Open();
    EXPECT_EQ(v->LabelRow->text(), QStringLiteral("2013年6月"));
    // The entries were stored with the 4th first but come out by day. CR LF turns into a single
    // line feed, and the weather's brackets appear only where a weather was given.
    EXPECT_EQ(v->Text(), QStringLiteral("3日(月)\nfirst\nline\n\n4日(火)(雨)\nsecond"));
    EXPECT_FALSE(v->PhotoScroller->isVisible());  // no photos: no strip
    // The ruled page starts under the title's line and stretches with the
    // window; the save button keeps to the top right, clear of the title.
    EXPECT_GT(v->PagePaper->y(), v->PageBorder->geometry().bottom());
    const QMargins page = test::EdgeDistances(v->PagePaper);
    EXPECT_LT(page.bottom(), v->PhotoScroller->height());  // no photos: the page takes the strip's place
    const QMargins button = test::EdgeDistances(v->ButtonSavePicture);
    const QSize buttonSize = v->ButtonSavePicture->size();
    for (const QSize size : {QSize(800, 700), QSize(480, 560)}) {
        SCOPED_TRACE(size.width());
        v->resize(size);
        // Guards the comparisons below: if the window refused the smaller size, unchanged
        // distances would prove nothing.
        ASSERT_EQ(v->size(), size);
        EXPECT_EQ(test::EdgeDistances(v->PagePaper), page);
        EXPECT_EQ(test::EdgeDistances(v->ButtonSavePicture).top(), button.top());
        EXPECT_EQ(test::EdgeDistances(v->ButtonSavePicture).right(), button.right());
        EXPECT_EQ(v->ButtonSavePicture->size(), buttonSize);
        EXPECT_FALSE(v->ButtonSavePicture->geometry().intersects(v->LabelRow->geometry()));
    }
}

TEST_F(Viewer, yearWithoutTheMonth_titleAlone) {
    Put("3", "20130603090000", "x");
    auto v = Open("7");
    EXPECT_EQ(v->LabelRow->text(), QStringLiteral("2013年"));
    EXPECT_EQ(v->Text(), QString());
}

TEST_F(Viewer, stripWithThumbnails_withoutDeleteButtons) {
    const std::string a = Photo();
    Put("3", "20130603090000", "x", "", {a, "77"});
    auto v = Open();
    EXPECT_TRUE(v->PhotoScroller->isVisible());
    ASSERT_EQ(v->PhotoStrip->Count(), 1u);  // 77 is not in the catalogue
    EXPECT_FALSE((*v->PhotoStrip)[0]->DeleteButton->isVisibleTo(v->PhotoPanel));
    // With a strip the page is 615 - 202 = 413 high, and the strip starts at 615 - 153 = 462, so
    // it ends exactly at the window's lower edge.
    EXPECT_EQ(v->PagePaper->height(), 615 - 202);
    EXPECT_EQ(v->PhotoScroller->geometry(), QRect(0, 615 - 153, 522, 153));
}

TEST_F(Viewer, savedPicture_sizeLayoutAndFooter) {
    const std::string a = Photo();
    Put("3", "20130603090000", "x", "", {a});
    auto v = Open();
    // The footer drops the slash at the end of the address.
    EXPECT_EQ(v->FooterText(), QStringLiteral("Harvelle　https://harvelle.example.jp"));
    for (const QSize size : {QSize(524, 615), QSize(800, 700)}) {
        v->resize(size);
        // Typed without its suffix, which the save puts on.
        const std::string name = "page-" + std::to_string(size.width());
        const auto file = tmp.path() / (name + ".jpg");
        // The name is queued before the click because the save asks for it while the click is
        // being handled.
        testing::PushFileName(QString::fromStdString((tmp.path() / name).string()));
        v->ButtonSavePicture->click();
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(testing::FileDialogFolders().back(), DocumentsFile(QStringLiteral("nikki.jpg")));
        EXPECT_EQ(JpegSize(file), (Size{size.width(), size.height()}));
        const RgbImage img = DecodeJpeg(file);
        // Mean of the three colour bytes of a pixel, with rows stored one after another. At width
        // 524 the pixel (450, 20) starts at byte (20 * 524 + 450) * 3 = 32790.
        auto grey = [&](int x, int y) {
            const auto* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
            return (p[0] + p[1] + p[2]) / 3;
        };
        // Where the button and the thumbnail would be: white page (or ruling).
        EXPECT_GT(grey(size.width() - 74, 20), 230) << "button";
        EXPECT_GT(grey(size.width() - 20, 20), 230) << "button";
        int darkInStrip = 0;
        // Samples every second pixel where the first thumbnail lies on screen. At height 615 this
        // covers rows 467 to 553, inside the strip that starts at 462 and well above the footer at
        // 595.
        for (int y = size.height() - 148; y < size.height() - 60; y += 2) {
            for (int x = 10; x < 140; x += 2) {
                darkInStrip += grey(x, y) < 150 ? 1 : 0;
            }
        }
        EXPECT_EQ(darkInStrip, 0) << "the thumbnail is in the picture";
        // The footer: ink inside its box at 20, H - 20, none left of it.
        int footerInk = 0, leftOfFooter = 0;
        for (int y = size.height() - 20; y < size.height() - 9; ++y) {
            for (int x = 20; x < 90; ++x) {
                footerInk += grey(x, y) < 110 ? 1 : 0;
            }
            // Columns 18 and 19 belong to neither count, so a soft edge on the first letter cannot
            // fail the test.
            for (int x = 0; x < 18; ++x) {
                leftOfFooter += grey(x, y) < 110 ? 1 : 0;
            }
        }
        EXPECT_GT(footerInk, 20);
        EXPECT_EQ(leftOfFooter, 0);
        // Back on screen: the button and the strip.
        EXPECT_TRUE(v->ButtonSavePicture->isVisible());
        EXPECT_TRUE(v->PhotoScroller->isVisible());
    }
    // Looked at after both saves, so neither size may have raised a message.
    EXPECT_TRUE(testing::Messages().empty());
}

TEST_F(Viewer, unwritableTarget_reportsTheError_andRestoresTheWindow) {
    const std::string a = Photo();
    Put("3", "20130603090000", "x", "", {a});
    auto v = Open();
    // A "folder" that is a plain file cannot take a picture, whoever runs this.
    test::WriteBytes(tmp.path() / "not-a-folder", "x");
    testing::PushFileName(QString::fromStdString((tmp.path() / "not-a-folder" / "nikki.jpg").string()));
    v->ButtonSavePicture->click();
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);
    EXPECT_TRUE(v->ButtonSavePicture->isVisible());
    EXPECT_TRUE(v->PhotoScroller->isVisible());
    // The page is back at 413, so the failed save also gave the strip its room again.
    EXPECT_EQ(v->PagePaper->height(), 615 - 202);
}

TEST_F(Viewer, footerWithoutAHost_isTheNameAlone) {
    Put("3", "20130603090000", "x");
    auto v = Open();
    // A file address has no host. It is set after the window was opened, so the footer text has to
    // be worked out at the time of the call.
    v->SiteUrl = QUrl::fromLocalFile(QStringLiteral("/opt/harvelle/site/"));
    EXPECT_EQ(v->FooterText(), QStringLiteral("Harvelle"));
}

}  // namespace
}  // namespace harvelle::ui
