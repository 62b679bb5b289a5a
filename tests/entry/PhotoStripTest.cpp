/*
 * Checks the thumbnail strip and the single photo window against exact pixel geometry. JPEGs of
 * known size are written to a temporary folder, handed to the widget, and the resulting rectangles
 * are compared with sums worked out by hand. The strip test carries one object through a chain of
 * adds and removals, so each step relies on the state the previous one left. The photo window
 * takes its folder and file as plain fields, set before show(), since its size already follows the
 * picture right after that call.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "entry/PhotoStrip.h"
#include "entry/PhotoView.h"
#include "support/GuiTestSupport.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

TEST(PhotoStrip, layoutAndRemoval) {
    test::TempFolder tmp;
    test::WriteBytes(tmp.path() / "a.jpg", test::MakeJpeg(130, 98, test::Gradient()));
    test::WriteBytes(tmp.path() / "b.jpg", test::MakeJpeg(98, 130, test::Gradient()));
    QWidget form;
    QWidget panel(&form);
    // The strip's callback appends here by reference, so the vector is declared first and outlives
    // the strip. The button's Tag is the photo number as an integer: "12" gives 12.
    std::vector<int> removedTags;
    TNikkiPhotoComponentList strip(&form, &panel, nullptr,
                                   [&](QPushButton* b) { removedTags.push_back(b->property("Tag").toInt()); });
    strip.AddThumbnail("12", tmp.path() / "a.jpg", true);
    strip.AddThumbnail("15", tmp.path() / "b.jpg", true);
    // Pictures are laid out with gaps of 10: the second starts at 10 + 130 + 10 = 150, and the
    // next free place is 150 + 98 + 10 = 258, which is also the panel's width.
    EXPECT_EQ(strip[0]->Image->geometry(), QRect(10, 5, 130, 98));
    EXPECT_EQ(strip[1]->Image->geometry(), QRect(150, 5, 98, 130));
    EXPECT_EQ(strip[1]->DeleteButton->geometry(), QRect(150, 5, 35, 20));
    EXPECT_EQ(strip[1]->DeleteButton->text(), QStringLiteral("削除"));
    EXPECT_EQ(strip[1]->DeleteButton->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel.width(), 258);
    EXPECT_EQ(strip.NextLeft(), 258);
    EXPECT_EQ(strip.PhotoNos(), (std::vector<std::string>{"12", "15"}));

    // The button's own click removes its thumbnail; it must survive its handler.
    QPointer<QPushButton> first = strip[0]->DeleteButton;
    QObject::connect(first, &QPushButton::clicked, [&] { strip.RemoveThumbnail("12"); });
    first->click();
    EXPECT_EQ(removedTags, std::vector<int>{12});
    ASSERT_EQ(strip.Count(), 1u);
    EXPECT_EQ(strip[0]->Image->geometry(), QRect(10, 5, 98, 130));
    EXPECT_EQ(strip[0]->DeleteButton->x(), 10);
    // Removal moves the remaining picture to the left edge but leaves the panel at 258, although
    // the pictures now need only 10 + 98 + 10 = 118.
    EXPECT_EQ(panel.width(), 258);
    QTest::qWait(10);  // the deferred delete runs
    EXPECT_TRUE(first.isNull());

    strip.RemoveThumbnail("99");  // not there: nothing happens
    EXPECT_EQ(strip.Count(), 1u);

    // A thumbnail that cannot be read stays on the strip as a placeholder.
    strip.AddThumbnail("16", tmp.path() / "gone.jpg", true);
    ASSERT_EQ(strip.Count(), 2u);
    EXPECT_TRUE(strip[1]->Placeholder);
    EXPECT_FALSE(strip[0]->Placeholder);
    // The new place is counted from the pictures present, hence 118 and not the panel's 258.
    EXPECT_EQ(strip[1]->Image->geometry(), QRect(118, 5, 130, 98));
    EXPECT_EQ(strip.PhotoNos(), (std::vector<std::string>{"15", "16"}));

    TNikkiPhotoComponentList hidden(&form, &panel, nullptr, nullptr);
    // The form is never shown, so isVisible() would be false in either case; isVisibleTo() asks
    // whether the button itself was hidden within the panel.
    EXPECT_FALSE(hidden.AddThumbnail("1", tmp.path() / "a.jpg", false)->DeleteButton->isVisibleTo(&panel));
}

TEST(PhotoView, opensAtThePictureSizeWithAMargin) {
    test::TempFolder tmp;
    std::filesystem::create_directories(tmp.path() / "202612" / "reduce");
    test::WriteBytes(tmp.path() / "202612" / "reduce" / "3.jpg", test::MakeJpeg(600, 450, test::Gradient()));
    TPhotoView view;
    view.PhotoFolder = tmp.path() / "202612";
    view.PhotoFile = "3.jpg";
    view.show();
    // A margin of 10 on each side gives 600 + 20 by 450 + 20.
    EXPECT_EQ(view.size(), QSize(620, 470));
    EXPECT_EQ(view.Picture->geometry(), QRect(10, 10, 600, 450));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("フォトビュー"));
    view.resize(820, 570);
    EXPECT_EQ(view.Picture->geometry(), QRect(10, 10, 800, 550));
}

// The view opens centred on the window it was opened from, and a picture too
// tall for the screen is scaled down, keeping its proportions, so that the
// whole window stays on the screen.
TEST(PhotoView, centredOnItsOwner_andInsideTheScreen) {
    test::TempFolder tmp;
    std::filesystem::create_directories(tmp.path() / "202612" / "reduce");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // QRect::center() rounds down, so a 700 x 500 rectangle at the origin has its centre at (349,
    // 249); subtracting that puts the owner's centre on the screen's.
    owner.setGeometry(QRect(QPoint(0, 0), QSize(700, 500)).translated(screen.center() - QPoint(349, 249)));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    for (const QSize picture : {QSize(600, 450), QSize(450, 600)}) {
        const std::string file = std::to_string(picture.width()) + ".jpg";
        test::WriteBytes(tmp.path() / "202612" / "reduce" / file,
                         test::MakeJpeg(picture.width(), picture.height(), test::Gradient()));
        TPhotoView view(&owner);
        view.PhotoFolder = tmp.path() / "202612";
        view.PhotoFile = file;
        view.show();
        const QPoint offset = view.frameGeometry().center() - owner.frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 1) << file;
        EXPECT_LE(std::abs(offset.y()), 1) << file;
        EXPECT_TRUE(screen.contains(view.frameGeometry())) << file;
        const QSize shown = view.Picture->size();
        // The margins come off the screen first. With 800 x 600 available the room is 780 x 580,
        // so 600 x 450 stays as it is and 450 x 600 shrinks to 435 x 580.
        const QSize room = screen.size() - QSize(20, 20);
        if (picture.width() <= room.width() && picture.height() <= room.height()) {
            EXPECT_EQ(shown, picture) << file;
        } else {
            EXPECT_EQ(shown, picture.scaled(room, Qt::KeepAspectRatio)) << file;
        }
        EXPECT_EQ(view.Picture->geometry().topLeft(), QPoint(10, 10));
    }
}

TEST(PhotoView, unreadableCopy_goesToTheErrorReport_andRestoresTheCursor) {
    testing::ClearMessages();
    test::TempFolder tmp;
    TPhotoView view;
    view.PhotoFolder = tmp.path();
    view.PhotoFile = "gone.jpg";
    view.show();
    EXPECT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The window closes by itself, possibly only once the event loop runs, so the test waits up to
    // two seconds.
    EXPECT_TRUE(test::WaitFor([&] { return !view.isVisible(); }, 2000));
}

}  // namespace
}  // namespace harvelle::ui
