/*
 * Drives the search dialog through its own widgets over a diary of a few known entries, and
 * follows one jump out into the main window. The fixture fills the diary before a test body
 * starts; a test may add entries of its own, then opens the dialog, narrows by word or by date
 * field, and reads the rows back from the table. Message boxes are read from a recorded list that
 * lives outside the fixture. A test comparing that list exactly has to clear it between steps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "search/SearchDialog.h"
#include "store/TilloraUtils.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

class Search : public test::DiaryTest {
protected:
    std::unique_ptr<TSearchDialog> d;

    void SetUp() override {
        testing::ClearMessages();
        nikki.AddYear("2012");
        nikki.AddYear("2013");
        // Stored out of date order on purpose.
        Put("2013", "6", "8", "トマトの苗と種");     // Saturday
        Put("2013", "6", "1", "苗を植えた tomato");  // Saturday
        Put("2013", "2", "28", "種まき");            // Thursday
        Put("2012", "3", "31", "ｔｏｍａｔｏ 苗");   // Saturday, full-width letters
        Put("2012", "6", "8", "雨 種");              // Friday
    }

    // The weather is the same for each entry; the opening test expects it in column 3.
    void Put(const std::string& y, const std::string& m, const std::string& day, const std::string& text) {
        test::PutEntry(nikki, y, m, day, text, {.tenki = "晴れ"});
    }

    void Open() {
        // A second call builds the new dialog before the assignment destroys the previous one, so
        // pointers taken from the old dialog's widgets are dead afterwards.
        d = std::make_unique<TSearchDialog>(diary);
        d->show();
    }

    // Reads the date column from the top row down, so one comparison checks the count and the
    // order together. An empty table gives an empty vector.
    std::vector<QString> Dates() {
        std::vector<QString> out;
        for (int r = 0; r < d->RowCount(); ++r) {
            out.push_back(d->Cell(r, 0));
        }
        return out;
    }

    // Successive calls add up: each word narrows what the earlier ones left. setText replaces
    // whatever the field held.
    void Narrow(const QString& word) {
        d->EditWord->setText(word);
        d->ButtonNarrow->click();
    }
};

TEST_F(Search, opening_listsEveryEntryInTreeOrder_withItsColumns) {
    Open();
    // Years come newest first although 2012 was added first, while months and days stay as they
    // were stored: 8 June before 1 June, and in 2012 March before June.
    EXPECT_EQ(Dates(), (std::vector<QString>{QStringLiteral("2013年6月8日"), QStringLiteral("2013年6月1日"),
                                             QStringLiteral("2013年2月28日"), QStringLiteral("2012年3月31日"),
                                             QStringLiteral("2012年6月8日")}));
    EXPECT_EQ(d->Cell(0, 1), QStringLiteral("2"));
    EXPECT_EQ(d->Cell(0, 2), QStringLiteral("土"));
    EXPECT_EQ(d->Cell(0, 3), QStringLiteral("晴れ"));
    EXPECT_EQ(d->Cell(0, 4), QStringLiteral("トマトの苗と種"));
    // Item 0 is the heading that stands for no filter, so day and month indices equal their
    // numbers: index 31 is the 31st.
    EXPECT_EQ(d->ComboYear->itemText(0), QStringLiteral("（年） "));
    EXPECT_EQ(d->ComboYear->itemText(1), QStringLiteral("２０１３年"));
    EXPECT_EQ(d->ComboDay->itemText(31), QStringLiteral("３１日"));
    EXPECT_EQ(d->ResultView->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("日記"));
}

// The window's fields reach the narrowing (its rules are SearchFilter's own
// table): the words with their label, and each date field.
TEST_F(Search, narrowingCases) {
    struct Case {
        std::vector<QString> words;
        // Pointers to members let a row name a combo box before its dialog exists; the loop
        // applies them to the dialog opened for that case.
        std::vector<std::pair<QComboBox * TSearchDialog::*, int>> filters;
        std::vector<QString> expected;
        QString label;
    };
    // Index 7 of the weekday box is Saturday, and index 2 of the year box is 2012, after the
    // heading and 2013. February with day 31 leaves nothing, as the one February entry is on the
    // 28th.
    const Case cases[] = {
        {{QStringLiteral("苗"), QStringLiteral("種")},
         {},
         {QStringLiteral("2013年6月8日")},
         QStringLiteral("ワード：苗,種")},
        {{QStringLiteral("種"), QStringLiteral("種")},
         {},
         {QStringLiteral("2013年6月8日"), QStringLiteral("2013年2月28日"), QStringLiteral("2012年6月8日")},
         QStringLiteral("ワード：種,種")},
        {{QStringLiteral("種")},
         {{&TSearchDialog::ComboMonth, 6}},
         {QStringLiteral("2013年6月8日"), QStringLiteral("2012年6月8日")},
         {}},
        {{},
         {{&TSearchDialog::ComboWeekday, 7}},
         {QStringLiteral("2013年6月8日"), QStringLiteral("2013年6月1日"), QStringLiteral("2012年3月31日")},
         {}},
        {{}, {{&TSearchDialog::ComboMonth, 2}, {&TSearchDialog::ComboDay, 31}}, {}, {}},
        {{}, {{&TSearchDialog::ComboYear, 2}, {&TSearchDialog::ComboWeek, 2}}, {QStringLiteral("2012年6月8日")}, {}},
    };
    for (const Case& c : cases) {
        Open();
        for (const QString& w : c.words) {
            Narrow(w);
        }
        for (const auto& [combo, index] : c.filters) {
            test::Pick((*d).*combo, index);
        }
        EXPECT_EQ(Dates(), c.expected) << c.words.size();
        // An empty label in a row means the label is not checked, not that it must be blank.
        if (!c.label.isEmpty()) {
            EXPECT_EQ(d->LabelWords->text(), c.label);
            EXPECT_FALSE(d->LabelNarrowing->isVisible());  // gone with the results
        }
    }
    EXPECT_TRUE(testing::Messages().empty());
}

// Narrowing shows the red "内容を絞り込み中..." while it reads, then the
// words: nothing else moves or shrinks, however long the list grows.
TEST_F(Search, narrowing_movesNothing) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    const QSize window = d->size();
    const QRect button = d->ButtonNarrow->geometry(), field = d->EditWord->geometry(), list = d->ResultView->geometry();
    // The label is hidden again by the time the click returns, so only a count of show events can
    // tell that it appeared.
    test::EventCounter shown(d->LabelNarrowing, QEvent::Show);
    // The first word leaves three rows; no entry holds the second, so the list empties just as the
    // label of words gets long.
    for (const char* word : {"苗", "トマトの苗と種を植えた日のことをとても長い言葉で書いておく"}) {
        Narrow(QString::fromUtf8(word));
        QApplication::processEvents();  // the layout settles
        EXPECT_GE(shown.count, 1) << word;
        EXPECT_FALSE(d->LabelNarrowing->isVisible()) << word;
        shown.count = 0;
        EXPECT_EQ(d->ButtonNarrow->geometry(), button) << word;
        EXPECT_EQ(d->EditWord->geometry(), field) << word;
        EXPECT_EQ(d->ResultView->geometry(), list) << word;
        EXPECT_EQ(d->size(), window) << word;
    }
}

TEST_F(Search, clear_bringsEverythingBack_butKeepsTheWordField) {
    Open();
    Narrow(QStringLiteral("種"));
    test::Pick(d->ComboMonth, 6);
    // Typed but not yet used for narrowing, so clearing must leave it.
    d->EditWord->setText(QStringLiteral("next"));
    d->ButtonClear->click();
    EXPECT_EQ(d->RowCount(), 5);
    EXPECT_EQ(d->LabelWords->text(), QString());
    EXPECT_FALSE(d->LabelNarrowing->isVisible());
    EXPECT_EQ(d->ComboMonth->currentIndex(), 0);
    EXPECT_EQ(d->EditWord->text(), QStringLiteral("next"));
    EXPECT_TRUE(d->Words.empty());
}

TEST_F(Search, emptyWord_enterInTheField_andAJumpWithoutSelection) {
    Open();
    d->ButtonNarrow->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("絞り込み条件を入力してください。")}));
    // Enter in the word field narrows, as the button does, and closes nothing.
    d->EditWord->setText(QStringLiteral("種"));
    QTest::keyClick(d->EditWord, Qt::Key_Return);
    EXPECT_EQ(Dates().size(), 3u);
    EXPECT_EQ(d->EditWord->text(), QString());
    EXPECT_TRUE(d->isVisible());
    // Without this the message from the empty word would still be in the list compared below.
    testing::ClearMessages();
    d->ButtonJump->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("日記を選択してください。")}));
}

// A long text is laid out only as far as the column can show it: what the
// row shows, elided to the column, is what the whole text would show, at the
// dialog's first width and after it is widened.
TEST_F(Search, longTexts_showTheSameStartAsTheWholeText) {
    std::string kana, mixed, emoji;
    for (int i = 0; i < 300; ++i) {
        kana += "あ";
        mixed += (i % 7 == 0) ? "\r\n" : "i l ";
        // Each of these takes two UTF-16 units in a QString, so a cut at an arbitrary unit could
        // split one.
        emoji += "🍅";
    }
    // Each あ is three bytes in UTF-8, so 600 bytes end exactly after 200 characters.
    const std::string texts[] = {kana, mixed, emoji, kana.substr(0, 600) + "\r\nトマト"};
    int day = 1;
    for (const std::string& t : texts) {
        Put("2012", "7", std::to_string(day++), t);
    }
    Open();
    for (const int width : {640, 1400}) {
        d->resize(width, 480);
        QTest::qWait(1);  // the layout's resize is posted
        QApplication::processEvents();
        const int column = d->ResultView->horizontalHeader()->sectionSize(4);
        const QFontMetrics metrics(d->ResultView->font());
        for (int r = 0; r < d->RowCount(); ++r) {
            QString whole = QString::fromStdString(d->RowEntry(r)->Text);
            // The pair goes first so that it becomes a single space; replacing the lone line feed
            // first would leave the carriage return behind.
            whole.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString shown = d->Cell(r, 4);
            // The comparison text runs 200 units past what the cell returned, so a cell cut too
            // short for the column elides differently and fails.
            EXPECT_EQ(metrics.elidedText(shown, Qt::ElideRight, column),
                      metrics.elidedText(whole.left(shown.size() + 200), Qt::ElideRight, column))
                << width << " " << r;
            EXPECT_LT(metrics.horizontalAdvance(shown), 2 * column + 100) << width << " " << r << " is laid out whole";
        }
    }
}

TEST_F(Search, jumpToTheEighthOfJune_showsWeekTwoOfJune) {
    // The main window is built from the program folder, so the entries must be on disk first.
    nikki.SaveToFile();
    // A January date keeps the window from starting in June, so the month checked below has to
    // come from the jump.
    test::FixedToday today{2013, 1, 10};
    test::RuntimeFolder runtime(tmp.path());
    TMainWindow w(program);
    w.FirstStartDialog = [](Diary&) { return false; };
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Set up before the click, because the search dialog is modal and the click does not return
    // until it closes.
    test::WhenModal([](QWidget* m) {
        auto* s = static_cast<TSearchDialog*>(m);
        s->ResultView->selectRow(0);  // 2013年6月8日
        s->ButtonJump->click();
    });
    w.ButtonSearch->click();
    // These boxes have no heading item, unlike the dialog's: index 5 is June and index 1 is week
    // 2.
    EXPECT_EQ(w.ComboMonth->currentIndex(), 5);
    EXPECT_EQ(w.ComboWeek->currentIndex(), 1);
}

TEST_F(Search, tabLeavesTheResultList) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    d->ResultView->setFocus();
    // A table view by default uses Tab to step between cells; a current row gives it a cell to
    // step from.
    d->ResultView->selectRow(0);
    QTest::keyClick(d->ResultView, Qt::Key_Tab);
    EXPECT_FALSE(d->ResultView->hasFocus());
}

}  // namespace
}  // namespace harvelle::ui
