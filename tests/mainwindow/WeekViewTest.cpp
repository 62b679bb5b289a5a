/*
 * Drives the main window's week view and checks what a user would see: cell text, drawn pixels,
 * the selected month and week, focus and dialogs. A test writes its settings and diary into a
 * temporary program folder, then calls Start, which builds the window on that folder and switches
 * to the second tab, so both files must be in place first. Today is pinned to 3 May 2013, so a
 * fresh window opens at month 5, week 1, and many expected values rest on that. The drawing tests
 * compare pixels of the grabbed grid with the rectangles the grid reports for its cells and marks.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "controls/WeekGrid.h"
#include "controls/WeekGridLook.h"
#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "mainwindow/DayStrip.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "store/TilloraUtils.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

// Text goes in unescaped, so the caller passes XML-ready content. The week attribute is worked out
// from the day by ShuuOfDay, which keeps the two consistent, but the weekday is taken as given and
// has to suit the date by hand.
std::string Day(const std::string& d, const std::string& youbi, const std::string& sdate, const std::string& text,
                const std::string& image = "", const std::string& tenki = "") {
    return "<nikki_day target=\"" + d + "\" shuu=\"" + ShuuOfDay(d) + "\" youbi=\"" + youbi + "\" tenki=\"" + tenki +
           "\" image=\"" + image + "\" sdate=\"" + sdate + "\" udate=\"\" soft=\"Harvelle\">" + text + "</nikki_day>";
}

// tmp is declared first because program and runtime are initialised from it. Later members are
// built on earlier ones, so keep this order.
class WeekView : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::FixedToday today{2013, 5, 3};
    test::RuntimeFolder runtime{tmp.path()};
    std::unique_ptr<TMainWindow> w;

    void SetUp() override {
        // Recorded messages outlive a single test, so they are emptied here; otherwise a test that
        // compares the whole list could see those of an earlier one.
        testing::ClearMessages();
        Settings("0", "100", "中");
    }
    // The window goes while the folder, the fixed date and the helps counter it refers to still
    // exist.
    void TearDown() override { w.reset(); }

    // Replaces the whole file, so a test can call it again to override the values from SetUp, as
    // long as it does so before Start. The font is a Japanese word, hence the conversion to CP932
    // bytes.
    void Settings(const std::string& first, const std::string& height, const std::string& font) {
        test::WriteBytes(program.SettingsFile(), *cp932::FromUtf8("[APP]\r\nFIRST_STARTING=" + first +
                                                                  "\r\n[LAYOUT]\r\nGRID_ROW_HEIGHT=" + height +
                                                                  "\r\nGRID_FONT=" + font + "\r\n"));
    }

    // Takes only the year elements and adds the declaration and root around them. The bytes are
    // CP932 to agree with the declared encoding; an empty string gives a diary without years.
    void Diary(const std::string& years) {
        test::WriteBytes(program.DataFile("nikki.xml"),
                         *cp932::FromUtf8("<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data>" + years + "</data>"));
    }

    void Start() {
        w = std::make_unique<TMainWindow>(program);
        // Hooked up before show, so that help opened at any point from then on is counted.
        w->HelpShown = [this](const QUrl&) { ++helps; };
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The first-start check finishes some time after the window is shown; changing the tab
        // before it is done would make the tests depend on timing.
        ASSERT_TRUE(test::WaitFor([&] { return w->FirstStartChecked; }));
        w->Tabs->setCurrentIndex(1);
    }

    QString Cell(int col, int row) { return w->WeekGrid->Cell(col, row); }
    // The combo boxes count from 0, months and weeks from 1. With nothing selected the index is
    // -1, which shows up here as 0.
    std::pair<int, int> Selection() { return {w->ComboMonth->currentIndex() + 1, w->ComboWeek->currentIndex() + 1}; }

    int helps = 0;
};

TEST_F(WeekView, yearsStoredOutOfOrder_showNewestFirst_andTheTreeFollows) {
    Diary("<nikki_year target=\"2011\"/><nikki_year target=\"2013\"><nikki_month target=\"5\">" +
          Day("3", "金", "20130503090000", "a") + "</nikki_month></nikki_year><nikki_year target=\"2012\"/>");
    Start();
    ASSERT_EQ(w->WeekGrid->rowCount(), 3);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("2013年\n５月"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2012年\n５月"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("2011年\n５月"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("【3日(金)】a"));
    EXPECT_EQ(Cell(1, 1), QString());  // no month node for May
    EXPECT_EQ(w->TheDiary().Entries().Years[0]->Year, "2013");
    EXPECT_EQ(w->TheDiary().Entries().Years[2]->Year, "2011");
    EXPECT_EQ(w->RowObject(1), w->Week->Row(1));
    EXPECT_EQ(Selection(), std::make_pair(5, 1));
}

// The entries are stored as 3rd at 12:00, 2nd, 3rd at 08:00 and 8th, so file order alone can't
// pass. The weather appears in brackets only for the entry that has one, and the CR LF in the text
// shows as a single line break.
TEST_F(WeekView, entriesByDayThenCreation_withTheirHeadings) {
    Diary("<nikki_year target=\"2013\"><nikki_month target=\"5\">" + Day("3", "金", "20130503120000", "later") +
          Day("2", "木", "20130502090000", "second", "", "晴れ") + Day("3", "金", "20130503080000", "earlier\r\nline") +
          Day("8", "水", "20130508080000", "next week") + "</nikki_month></nikki_year>");
    Start();
    EXPECT_EQ(Cell(1, 0), QStringLiteral("【2日(木)(晴れ)】second\n【3日(金)】earlier\nline\n【3日(金)】later"));
    QTest::mouseClick(w->ButtonWeekForward, Qt::LeftButton);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("【8日(水)】next week"));
}

TEST_F(WeekView, navigationStopsAtTheEndsOfTheYear) {
    Diary("<nikki_year target=\"2013\"/>");
    Start();
    struct Case {
        int month, week;
        QPushButton* TMainWindow::*button;
        int month2, week2;
    };
    // The first two cases stay put at the ends of the year. The next two cross a month boundary:
    // forward from 3/5 gives 4/1, and back from 4/1 gives 3/5. The last two move within a month.
    const Case cases[] = {
        {12, 5, &TMainWindow::ButtonWeekForward, 12, 5}, {1, 1, &TMainWindow::ButtonWeekBack, 1, 1},
        {3, 5, &TMainWindow::ButtonWeekForward, 4, 1},   {4, 1, &TMainWindow::ButtonWeekBack, 3, 5},
        {6, 2, &TMainWindow::ButtonWeekForward, 6, 3},   {6, 2, &TMainWindow::ButtonWeekBack, 6, 1},
    };
    for (const Case& c : cases) {
        // Sets the starting week afresh, so no case depends on where the previous one ended.
        w->SelectWeek(std::to_string(c.month), std::to_string(c.week));
        QTest::mouseClick((*w).*(c.button), Qt::LeftButton);
        EXPECT_EQ(Selection(), std::make_pair(c.month2, c.week2)) << c.month << "/" << c.week;
        EXPECT_EQ(w->DayStrip->ShownMonth, std::to_string(c.month2));
        EXPECT_EQ(w->DayStrip->ShownWeek, std::to_string(c.week2));
        // The month in one width, as the month list shows it.
        EXPECT_EQ(Cell(0, 0), QStringLiteral("2013年\n") + w->ComboMonth->currentText());
    }
    // The last case left the view at 6/1, so this click has to bring the month back to May.
    QTest::mouseClick(w->ButtonThisWeek, Qt::LeftButton);  // 今週: 3 May
    EXPECT_EQ(Selection(), std::make_pair(5, 1));
    EXPECT_EQ(w->DayStrip->DayColour(3), TDayStrip::Aqua);
}

// Pixels of the grid as drawn on the screen.
QImage Grab(TMainWindow& w) { return w.WeekGrid->viewport()->grab().toImage(); }

// An exact match, so blended edge pixels of text don't count as part of a ruled line.
bool Silver(QRgb c) { return qRed(c) == 192 && qGreen(c) == 192 && qBlue(c) == 192; }

TEST_F(WeekView, ruledLinesOnTheLowestPixelRowOfEachTextLine) {
    Settings("0", "100", "大");
    Diary("<nikki_year target=\"2013\"><nikki_month target=\"5\">" + Day("3", "金", "20130503090000", "日日日日") +
          "</nikki_month></nikki_year>");
    Start();
    const QRect cell = w->WeekGrid->CellRect(1, 0);
    EXPECT_EQ(cell.height(), 100);
    const QImage img = Grab(*w);
    // Right half of the cell: no text there, only the ruled lines.
    auto silverInRow = [&](int y) {
        int n = 0;
        for (int x = cell.left() + cell.width() / 2; x < cell.right() - 4; ++x) {
            n += Silver(img.pixel(x, y)) ? 1 : 0;
        }
        return n;
    };
    std::vector<int> lineRows;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        // A ruled line gives a long run of silver; the threshold keeps a few stray pixels from
        // counting as one.
        if (silverInRow(y) > 20) {
            lineRows.push_back(y - cell.top());
        }
    }
    // Text starts 2 pixels down and lines are 17 apart, so the first line covers rows 2 to 18 and
    // its rule lies on 18. Then come 35, 52, 69 and 86; the next would be 103, outside the 100
    // pixel cell.
    EXPECT_EQ(lineRows, (std::vector<int>{18, 35, 52, 69, 86}));
    // The first text line's glyphs end on the first ruled line's row or just above it.
    int lowestInk = -1;
    for (int y = cell.top() + 2; y < cell.top() + 2 + 17; ++y) {
        for (int x = cell.left() + 2; x < cell.left() + 200; ++x) {
            const QRgb c = img.pixel(x, y);
            // Silver has a grey value of 192, so the ruled line itself is not taken for ink. Rows
            // are scanned downwards, so the last hit is the lowest; if no text is drawn, the value
            // stays -1 and the check for 14 fails.
            if (qGray(c) < 100) {
                lowestInk = y - cell.top();
            }
        }
    }
    EXPECT_GE(lowestInk, 14);
    EXPECT_LE(lowestInk, 18);
}

TEST_F(WeekView, photoMarkOnlyInTheRowsWhoseEntriesHavePhotoNumbers) {
    Settings("0", "120", "中");
    // No photo file is written for number 7: the mark follows the number in the entry alone. The
    // 2012 entry has text but no number.
    Diary("<nikki_year target=\"2013\"><nikki_month target=\"5\">" + Day("3", "金", "20130503090000", "x", "7") +
          "</nikki_month></nikki_year><nikki_year target=\"2012\"><nikki_month target=\"5\">" +
          Day("3", "木", "20120503090000", "y") + "</nikki_month></nikki_year>");
    Start();
    w->ComboMonth->setFocus();  // no focus rectangle over the cell
    const QImage img = Grab(*w);
    const QImage mark = w->PhotoMarkImage->pixmap().toImage();
    auto markAt = [&](int row) {
        const QRect r = w->WeekGrid->CellRect(1, row).adjusted(2, 2, 0, 0);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a cell on rows
        // 0 to 119 the 32 pixel mark starts at 119 + 1 - 32 = 88 and ends on row 119.
        const QPoint origin(r.left() + 3, r.bottom() + 1 - 32);
        int same = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                same += img.pixel(origin + QPoint(x, y)) == mark.pixel(x, y) ? 1 : 0;
            }
        }
        return same == 32 * 32;
    };
    EXPECT_TRUE(markAt(0));
    EXPECT_FALSE(markAt(1));
}

// At every row height and font size the text keeps clear of the photo mark,
// and a week longer than its cell shows the cut mark, clear of the text too.
TEST_F(WeekView, textKeepsClearOfThePhotoMark_andALongWeekShowsItIsCut) {
    std::string longText;
    for (int i = 0; i < 30; ++i) {
        // The carriage return is written as a character reference because an XML parser turns a
        // literal CR LF into a plain LF. Thirty such lines overflow the cell at all three heights.
        longText += "トマトの苗に水をやった。&#13;\n";
    }
    const std::pair<const char*, const char*> cases[] = {{"100", "中"}, {"150", "大"}, {"50", "小"}};
    for (const auto& [height, font] : cases) {
        Settings("0", height, font);
        Diary("<nikki_year target=\"2013\"><nikki_month target=\"5\">" +
              Day("3", "金", "20130503090000", longText, "7") +
              "</nikki_month></nikki_year><nikki_year target=\"2012\"><nikki_month target=\"5\">" +
              Day("3", "木", "20120503090000", "y", "8") + "</nikki_month></nikki_year>");
        Start();
        w->ComboMonth->setFocus();
        TWeekGrid* g = w->WeekGrid;
        // The layout and both mark rectangles are relative to the cell's content, which starts 2
        // pixels in from its top left corner. The same offset is added back below when the drawn
        // pixels are looked up.
        const QSize box = g->CellRect(1, 0).size() - QSize(2, 2);
        const QRect photo = PhotoMarkRect(box);
        const QRect cutMark = g->CutMarkRect(box);
        const int pitch = TWeekGrid::LinePitch(g->font());
        const QFontMetrics fm(g->font());
        const TWeekGrid::CellText laid = g->CellLayout(1, 0);
        EXPECT_TRUE(laid.cut) << height;
        // Only whole lines are laid out: a box 148 pixels high with a pitch of 17 holds 8, and the
        // remaining 12 pixels stay unused.
        ASSERT_EQ(laid.lines.size(), box.height() / pitch) << height;
        int beside = 0;
        for (int i = 0; i < laid.lines.size(); ++i) {
            // An empty line would raise the count of lines beside the mark without showing that
            // any text was moved aside.
            if (laid.lines[i].isEmpty()) {
                continue;
            }
            const QRect line(laid.indents[static_cast<std::size_t>(i)], i * pitch, fm.horizontalAdvance(laid.lines[i]),
                             pitch);
            EXPECT_FALSE(line.intersects(photo)) << height << " line " << i;
            EXPECT_FALSE(line.intersects(cutMark)) << height << " line " << i;
            beside += line.top() <= photo.bottom() && line.bottom() >= photo.top() ? 1 : 0;
        }
        EXPECT_GT(beside, 0) << height;  // the lines beside the mark are indented, not dropped

        // The short week fits: no cut mark. The mark is drawn where it is laid.
        EXPECT_FALSE(g->CellLayout(1, 1).cut) << height;
        const QImage img = Grab(*w);
        // Counts dark pixels where the cut mark belongs, in either row. The short week serves as
        // the control: none there means that ink found in the long one comes from the mark, not
        // from the photo mark or the text.
        auto inkIn = [&](int row) {
            const QRect r = cutMark.translated(g->CellRect(1, row).topLeft() + QPoint(2, 2));
            int dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    dark += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
                }
            }
            return dark;
        };
        EXPECT_GT(inkIn(0), 0) << height;
        EXPECT_EQ(inkIn(1), 0) << height;
        // Start assigns a new window over the old one, which would build the second while the
        // first still existed. Releasing it here also ends its use of the files before the next
        // case rewrites them.
        w.reset();
    }
}

TEST_F(WeekView, firstVisitShowsHelpOnce_andWritesTheSettings) {
    Settings("1", "080", "大");
    Diary("<nikki_year target=\"2013\"/>");
    Start();
    EXPECT_EQ(helps, 1);
    w->Tabs->setCurrentIndex(0);
    w->Tabs->setCurrentIndex(1);
    EXPECT_EQ(helps, 1);
    // Compared byte for byte, so only the first-start flag may change. The height keeps its
    // leading zero in the file, although the grid reads it as 80.
    EXPECT_EQ(test::ReadBytes(program.SettingsFile()),
              *cp932::FromUtf8("[APP]\r\nFIRST_STARTING=0\r\n[LAYOUT]\r\nGRID_ROW_HEIGHT=080\r\nGRID_FONT=大\r\n"));
    EXPECT_EQ(w->WeekGrid->DefaultRowHeight(), 80);
    EXPECT_TRUE(w->WeekGrid->hasFocus());
}

TEST_F(WeekView, focusMovesTheCurrentCellBetweenTheColumns_andDoubleClickOpensTheRow) {
    Diary("<nikki_year target=\"2013\"/><nikki_year target=\"2012\"/>");
    Start();
    std::vector<TWeekYear*> viewed;
    w->ViewerShown = [&](TWeekYear& y) { viewed.push_back(&y); };
    w->WeekGrid->setFocus();
    w->WeekGrid->SetCurrentCell(0, 1);
    w->WeekGrid->clearFocus();
    // Without focus the current cell rests in the year column; gaining focus moves it to the text
    // column of the same row.
    EXPECT_EQ(w->WeekGrid->Col(), 0);
    w->WeekGrid->setFocus();
    EXPECT_EQ(w->WeekGrid->Col(), 1);
    EXPECT_EQ(w->WeekGrid->Row(), 1);
    const QRect r = w->WeekGrid->CellRect(1, 1);
    QTest::mouseClick(w->WeekGrid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(w->WeekGrid->viewport(), Qt::LeftButton, {}, r.center());
    // Exactly one call: the single click before it must not open the viewer. Row 1 is 2012 because
    // years are shown newest first.
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0]->Year, "2012");
}

TEST_F(WeekView, writingAnEntry_movesTheViewToItsWeek) {
    Diary("<nikki_year target=\"2013\"/>");
    Start();
    // Registered before the click, because the click does not return until the editor has closed.
    test::WhenModal([](QWidget* w) {
        auto* f = static_cast<TDiaryEditor*>(w);
        f->ComboMonth->setCurrentIndex(5);  // June
        // Setting the index from code does not send activated, which Qt reserves for a choice by
        // the user, so the test sends it itself.
        emit f->ComboMonth->activated(5);
        f->ComboDay->setCurrentIndex(9);  // the 10th
        emit f->ComboDay->activated(9);
        f->MemoText->setPlainText(QStringLiteral("梅雨入り"));
        f->ButtonOk->click();
    });
    w->ButtonWrite->click();
    EXPECT_EQ(Selection(), std::make_pair(6, 2));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("【10日(月)】梅雨入り"));
    EXPECT_EQ(w->DayStrip->ShownMonth, "6");
}

TEST_F(WeekView, changeButton_needsARowWithItsYear) {
    Diary("<nikki_year target=\"2013\"><nikki_month target=\"5\">" + Day("3", "金", "20130503090000", "a") +
          "</nikki_month></nikki_year>");
    Start();
    // This is Qt's own method, which takes row, then column; -1 leaves no current cell.
    // SetCurrentCell, with a capital, takes column, then row.
    w->WeekGrid->setCurrentCell(-1, -1);
    w->ButtonChange->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("変更する日記を選択してください。")}));
    testing::ClearMessages();
    w->WeekGrid->SetCurrentCell(0, 0);
    test::WhenModal([](QWidget* d) {
        auto* s = static_cast<TDiarySelectDialog*>(d);
        s->EntryList->setCurrentRow(0);
        // Queued before the delete button is clicked, since the question is asked and answered
        // within that click.
        testing::PushAnswer(Answer::Yes);
        s->ButtonDelete->click();  // 削除
        s->ButtonClose->click();   // 閉じる
    });
    w->ButtonChange->click();
    EXPECT_EQ(Cell(1, 0), QString());  // the grid shows the week again
    EXPECT_TRUE(w->TheDiary().Entries().FindDay("2013", "5", "3") == nullptr);
}

// Without years the grid still keeps one blank row, with no year behind it, so code that handles a
// row must expect a null object. A double click there opens nothing.
TEST_F(WeekView, emptyDiary_oneEmptyRowWithoutObject) {
    Diary("");
    Start();
    std::vector<TWeekYear*> viewed;
    w->ViewerShown = [&](TWeekYear& y) { viewed.push_back(&y); };
    EXPECT_EQ(w->WeekGrid->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), QString());
    EXPECT_EQ(w->RowObject(0), nullptr);
    w->WeekGridDblClick();
    EXPECT_TRUE(viewed.empty());
}

}  // namespace

}  // namespace harvelle::ui
