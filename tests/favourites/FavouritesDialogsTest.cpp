/*
 * Drives the favourites dialogs and the favourites tab through real widgets, then checks the
 * messages shown, the list in memory and the files on disk. The dialog tests open a dialog
 * directly on the fixture's diary, while the tab test starts a whole main window and reads back
 * the page it writes. Messages gather in a log that keeps earlier entries, so it is emptied before
 * each test and between two checks that compare it in full.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

#include "controls/CheckListView.h"
#include "favourites/FavouriteRegisterDialog.h"
#include "favourites/FavouritesListDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/qt/WebBrowser.h"
#include "support/DiaryFixture.h"
#include "support/FavouriteSteps.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

class FavouriteDialogs : public test::DiaryTest {
protected:
    // Refers to the diary's own list, so an entry that a dialog registers shows up here without
    // reloading.
    TOkiniList& list = diary.Favourites();

    void SetUp() override { testing::ClearMessages(); }
};

// A refused OK leaves the dialog usable, so one dialog goes through all three attempts: no name,
// no address, then both filled.
TEST_F(FavouriteDialogs, registration_checksNameThenAddress_andAcceptsHttpAlone) {
    TFavouriteDialog d(diary);
    d.show();
    EXPECT_EQ(d.EditUrl->text(), QStringLiteral("http://"));
    d.ButtonOk->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("名称を入力してください。")}));
    EXPECT_EQ(d.focusWidget(), d.EditName);
    d.EditName->setText(QStringLiteral("家庭菜園"));
    d.EditUrl->clear();
    testing::ClearMessages();
    d.ButtonOk->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("URLを入力してください。")}));
    EXPECT_EQ(list.Count(), 0u);
    // Only an empty address is refused. The prefilled scheme with nothing after it counts as
    // filled and is stored unchanged.
    d.EditUrl->setText(QStringLiteral("http://"));
    d.ButtonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0]->Url, "http://");
}

TEST_F(FavouriteDialogs, list_needsACheckedItem_notJustASelectedRow) {
    list.Add(std::make_unique<TOkini>(TOkini{"a", "http://a", ""}));
    list.Add(std::make_unique<TOkini>(TOkini{"b", "http://b", ""}));
    TFavouritesListDialog d(diary);
    d.show();
    ASSERT_EQ(d.FavouriteList->topLevelItemCount(), 2);
    // Selecting from code highlights the row but does not check it, and OK looks at the check.
    d.FavouriteList->topLevelItem(1)->setSelected(true);
    d.ButtonOk->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("お気に入りを選択してください。")}));
    d.FavouriteList->CheckItem(1);
    d.ButtonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The result is the list's own entry, not a copy with equal text.
    EXPECT_EQ(d.ChosenOkini, list[1]);
}

// The clicked row stays readable: its name is drawn in a colour that stands
// out from the row's painted background.
TEST_F(FavouriteDialogs, list_clickedRowShowsItsText) {
    list.Add(std::make_unique<TOkini>(TOkini{"家庭菜園の広場", "http://a.example.jp/", ""}));
    list.Add(std::make_unique<TOkini>(TOkini{"野菜だより", "http://b.example.jp/", ""}));
    TFavouritesListDialog d(diary);
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTreeWidgetItem* row = d.FavouriteList->topLevelItem(1);
    // The item's rectangle is cut down to the strip of column 1. The height of 100000 merely
    // exceeds any row position, so only the left and right edges are clipped.
    const QRect name = d.FavouriteList->visualItemRect(row).intersected(
        QRect(d.FavouriteList->columnViewportPosition(1), 0, d.FavouriteList->columnWidth(1), 100000));
    QTest::mouseClick(d.FavouriteList->viewport(), Qt::LeftButton, {}, name.center());
    ASSERT_TRUE(row->isSelected());
    ASSERT_EQ(d.FavouriteList->CheckedItem(), row);

    // The rectangle is in viewport coordinates, so grabbing the viewport lets the same numbers
    // address the pixels.
    const QImage shot = d.FavouriteList->viewport()->grab().toImage();
    // The background is what the cell's left edge shows; the text is whatever
    // differs from it clearly.
    const QColor background = shot.pixelColor(name.left() + 1, name.center().y());
    int textPixels = 0;
    for (int y = name.top() + 1; y < name.bottom() - 1; ++y) {
        for (int x = name.left() + 2; x < name.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Sums the three channel differences, giving 0 to 765. White on (0, 120, 215) gives
            // 255 + 135 + 40 = 430 and counts as text; a shade 40 away in each channel gives 120
            // and does not.
            const int diff = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                             std::abs(c.blue() - background.blue());
            textPixels += diff > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 20) << "background " << background.name().toStdString();
}

// ---- the three buttons of the favourites tab --------------------------------

class FavouritesTab : public FavouriteDialogs {
protected:
    test::FixedToday today{2013, 5, 3};
    test::RuntimeFolder runtime{tmp.path()};
    std::unique_ptr<TMainWindow> w;

    void Start() {
        // The data file has to exist before the window is built on this program folder.
        test::WriteBytes(program.DataFile("nikki.xml"), "<?xml version=\"1.0\"?><data/>");
        w = std::make_unique<TMainWindow>(program);
        w->BrowserWaitMs = 3000;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The favourites page is made once the site pages have loaded.
        ASSERT_TRUE(test::WaitFor([&] { return w->FirstStartChecked && w->OkiniPageShown; }));
    }
    // Destroys the window while the fixed date, the runtime folder and the diary fixture still
    // exist.
    void TearDown() override { w.reset(); }
    // Reads the file anew on each call, so a check sees the latest save.
    std::string Page() { return test::ReadBytes(program.DataFile("OkiniList.html")); }
};

TEST_F(FavouritesTab, addChangeDelete_savedAndShownEachTime) {
    Start();
    EXPECT_NE(Page().find("okini.css"), std::string::npos);
    for (const char* name : {"one", "two"}) {
        test::AddFavourite(*w, QString::fromLatin1(name),
                           QStringLiteral("https://example.org/") + QString::fromLatin1(name));
    }
    ASSERT_EQ(w->TheDiary().Favourites().Count(), 2u);
    // The angle brackets tie the match to an element's text, since the address also ends in the
    // name. A smaller offset means an earlier place on the page.
    EXPECT_LT(Page().find(">one<"), Page().find(">two<"));
    EXPECT_EQ(w->FavouritesBrowser->ReadyState(), TWebBrowser::Complete);

    // Change the first: it keeps its place.
    test::ChangeFavourite(*w, 0, [](TFavouriteDialog& e) {
        EXPECT_EQ(e.EditName->text(), QStringLiteral("one"));
        e.EditName->setText(QStringLiteral("zzz"));
    });
    EXPECT_EQ(w->TheDiary().Favourites()[0]->Name, "zzz");
    EXPECT_LT(Page().find(">zzz<"), Page().find(">two<"));

    // Delete the second, asked with its name and a half-width space.
    test::DeleteFavourite(*w, 1);
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("two を削除します。よろしいですか？")}));
    EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNoDefaultNo);  // Enter keeps it
    ASSERT_EQ(w->TheDiary().Favourites().Count(), 1u);
    EXPECT_EQ(Page().find(">two<"), std::string::npos);
    // A separate list loaded from disk shows that the deletion was saved, not just made in the
    // window's memory.
    TOkiniList saved(program, notifier);
    saved.LoadFromFile();
    EXPECT_EQ(saved.Count(), 1u);
}

}  // namespace
}  // namespace harvelle::ui
