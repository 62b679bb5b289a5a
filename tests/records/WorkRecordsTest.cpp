// The work records in the windows: the editor's list "作業" through its write
// modes, the viewer under the text, the delete of an entry, and the crop
// window with its charts, table and CSV.
#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>

#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/DiaryViewer.h"
#include "records/qt/CropWindow.h"
#include "records/qt/WorkList.h"
#include "store/TilloraUtils.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

class WorkRecords : public test::DiaryWithTemplatesTest {
protected:
    test::FixedToday today{2013, 5, 3};

    void SetUp() override {
        testing::ClearMessages();
        DiaryWithTemplatesTest::SetUp();
    }

    TNikkiDay* Put(const std::string& m, const std::string& d, const std::string& text) {
        return test::PutEntry(nikki, "2013", m, d, text, {.sdate = "20130101000000"});
    }

    std::unique_ptr<TDiaryEditor> Editor(TNikkiDay* editing = nullptr) {
        auto f = std::make_unique<TDiaryEditor>(diary);
        f->DateYear = editing ? editing->Year : "2013";
        f->DateMonth = editing ? editing->Month : "5";
        f->DateDay = editing ? editing->Day : "3";
        f->EditDay = editing;
        f->show();
        return f;
    }

    // Types a row into the fields and presses 追加.
    static void AddRow(TWorkList* w, const char* work, const char* crop, const char* amount = "",
                       const char* unit = "個", const char* note = "") {
        w->ComboWork->setCurrentIndex(w->ComboWork->findText(QString::fromUtf8(work)));
        w->ComboCrop->setEditText(QString::fromUtf8(crop));
        w->EditAmount->setText(QString::fromUtf8(amount));
        w->ComboUnit->setCurrentIndex(w->ComboUnit->findText(QString::fromUtf8(unit)));
        w->EditNote->setText(QString::fromUtf8(note));
        w->ButtonAdd->click();
    }

    std::vector<std::string> Saved() {
        TSagyouList again(program, notifier);
        again.LoadFromFile();
        std::vector<std::string> out;
        for (const TSagyou& r : again.Rows()) {
            out.push_back(r.Date.Digits() + " " + RowText(r));
        }
        return out;
    }
};

TEST_F(WorkRecords, newEntry_withRows_savesThemOnItsDay) {
    auto f = Editor();
    // Under the text, across the editor, clear of everything else in it.
    const QRect text(f->MemoText->mapTo(f.get(), QPoint(0, 0)), f->MemoText->size());
    EXPECT_GT(f->WorkList->y(), text.bottom());
    EXPECT_EQ(f->WorkList->width(), f->width());
    EXPECT_EQ(f->WorkList->height(), TWorkList::kHeight);
    EXPECT_EQ(test::Crowded(f.get()), std::vector<std::string>{});
    // The crops offered: the calendar's, since nothing is recorded yet.
    EXPECT_EQ(f->WorkList->ComboCrop->itemText(0), QStringLiteral("トマト"));
    f->MemoText->setPlainText(QStringLiteral("収穫した"));
    AddRow(f->WorkList, "収穫", "トマト", "１．５", "kg");
    AddRow(f->WorkList, "その他", "", "", "個", "草取り");
    // Typed and not added: OK adds it.
    f->WorkList->ComboWork->setCurrentIndex(0);
    f->WorkList->ComboCrop->setEditText(QStringLiteral(" ナス "));
    EXPECT_EQ(f->WorkList->RowList->count(), 2);
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(testing::Messages().empty());
    EXPECT_EQ(Saved(), (std::vector<std::string>{"20130503 収穫　トマト　1.5kg", "20130503 その他（草取り）",
                                                 "20130503 種まき　ナス"}));
}

// Enter in a field of the row adds the row, as 追加 does; it never presses
// the editor's OK.
TEST_F(WorkRecords, enterInARowField_addsTheRow) {
    auto f = Editor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->MemoText->setPlainText(QStringLiteral("畑へ"));
    TWorkList* w = f->WorkList;
    struct Case {
        const char* work;
        QLineEdit* field;  // besides the crop; none: the crop itself
        const char* typed;
    };
    const Case cases[] = {
        {"種まき", nullptr, ""},
        {"収穫", w->EditAmount, "2"},
        {"その他", w->EditNote, "草取り"},
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work);
        w->ComboWork->setCurrentIndex(w->ComboWork->findText(QString::fromUtf8(c.work)));
        w->ComboCrop->setEditText(std::string(c.work) == "その他" ? QString() : QStringLiteral("ナス"));
        QWidget* field = c.field ? static_cast<QWidget*>(c.field) : static_cast<QWidget*>(w->ComboCrop);
        field->setFocus();
        if (c.field) {
            c.field->setText(QString::fromUtf8(c.typed));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(w->RowList->count(), ++rows);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(testing::Messages().empty()) << test::MessageTexts().front().toStdString();
    }
}

// Bad input is refused with a message naming the field; nothing is added and
// the field has the focus.
TEST_F(WorkRecords, refusedRows_sayWhichFieldIsWrong) {
    struct Case {
        const char* work;
        const char* crop;
        const char* amount;
        QString message;
    };
    const QString longCrop = QString(51, QChar(0x30C8));  // ト × 51
    const Case cases[] = {
        {"収穫", "トマト", "たくさん",
         QStringLiteral("収穫量には数を入力してください（「たくさん」は数ではありません）。")},
        {"収穫", "トマト", "-3", QStringLiteral("収穫量にマイナスの数は入力できません。")},
        {"収穫", "トマト", "2000000", QStringLiteral("収穫量は1,000,000以下で入力してください。")},
        {"植え付け", "", "", QStringLiteral("作業「植え付け」の作物を入力してください。")},
    };
    auto f = Editor();
    for (const Case& c : cases) {
        testing::ClearMessages();
        AddRow(f->WorkList, c.work, c.crop, c.amount);
        EXPECT_EQ(test::MessageTexts(), std::vector<QString>{c.message}) << c.amount;
        EXPECT_EQ(f->WorkList->RowList->count(), 0);
    }
    testing::ClearMessages();
    f->WorkList->ComboCrop->setEditText(longCrop);
    f->WorkList->ButtonAdd->click();
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("作物の名前は50文字以内で入力してください。")});
    // At OK the same refusal stops the write.
    testing::ClearMessages();
    f->MemoText->setPlainText(QStringLiteral("x"));
    f->ButtonOk->click();
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("作物の名前は50文字以内で入力してください。")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(std::filesystem::exists(records.FilePath()));
}

// Changing an entry shows its day's rows; a row changed or removed is
// written back, and another version's work and unit stay as they were.
TEST_F(WorkRecords, change_showsTheDaysRows_andWritesWhatChanged) {
    TNikkiDay* e = Put("5", "3", "before");
    records.Add({SagyouRow(test::Ymd(20130503), "収穫", "", "トマト", "3", "個"),
                 SagyouRow(test::Ymd(20130503), "剪定", "", "ナス", "2", "箱"),
                 SagyouRow(test::Ymd(20130504), "種まき", "", "ダイコン", "", "")});
    auto f = Editor(e);
    TWorkList* w = f->WorkList;
    ASSERT_EQ(w->RowList->count(), 2);
    EXPECT_EQ(w->RowList->item(1)->text(), QStringLiteral("その他（剪定）　ナス　2箱"));
    EXPECT_EQ(w->ComboCrop->itemText(0), QStringLiteral("ダイコン"));  // recorded crops first
    EXPECT_FALSE(f->Changed());

    w->RowList->setCurrentRow(0);
    EXPECT_EQ(w->ComboCrop->currentText(), QStringLiteral("トマト"));
    w->EditAmount->setText(QStringLiteral("4.5"));
    w->ButtonChange->click();
    EXPECT_TRUE(f->Changed());  // a changed row is typed work
    testing::ClearMessages();
    f->ButtonCancel->click();
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("入力した内容を破棄しますか？")});
    EXPECT_TRUE(f->isVisible());

    // The unknown row, changed only in its crop, keeps its work and unit.
    w->RowList->setCurrentRow(1);
    w->ComboCrop->setEditText(QStringLiteral("ピーマン"));
    w->ButtonChange->click();
    f->ButtonOk->click();
    EXPECT_EQ(f->Mode, EntryMode::Change);
    EXPECT_EQ(Saved(),
              (std::vector<std::string>{"20130503 収穫　トマト　4.5個", "20130503 その他（剪定）　ピーマン　2箱",
                                        "20130504 種まき　ダイコン"}));
}

TEST_F(WorkRecords, appendingToAnotherDay_keepsBothDaysRows) {
    Put("5", "2", "target");
    TNikkiDay* moving = Put("5", "3", "moving");
    records.Add({SagyouRow(test::Ymd(20130502), "収穫", "", "ナス", "2", "本"),
                 SagyouRow(test::Ymd(20130503), "収穫", "", "トマト", "3", "個")});
    auto f = Editor(moving);
    test::Pick(f->ComboDay, 1);  // the 2nd
    testing::PushAnswer(Answer::Yes);
    f->ButtonOk->click();
    EXPECT_EQ(f->Mode, EntryMode::AppendChange);
    EXPECT_EQ(Saved(), (std::vector<std::string>{"20130502 収穫　ナス　2本", "20130502 収穫　トマト　3個"}));
}

TEST_F(WorkRecords, deletingAnEntry_asksOnce_andTakesItsRows) {
    Put("5", "3", "gone");
    records.Add({SagyouRow(test::Ymd(20130503), "収穫", "", "トマト", "3", "個"),
                 SagyouRow(test::Ymd(20130510), "収穫", "", "ナス", "1", "本")});
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    TDiarySelectDialog d(diary);
    d.DateYear = "2013";
    d.DateMonth = "5";
    d.RowYear = week.FindYear("2013");
    d.show();
    d.EntryList->setCurrentRow(0);
    testing::PushAnswer(Answer::Yes);
    d.ButtonDelete->click();
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral(
                                        "選択中の日記と、この日の作業の記録（1件）を削除します。よろしいですか？")});
    EXPECT_EQ(Saved(), std::vector<std::string>{"20130510 収穫　ナス　1本"});
}

TEST_F(WorkRecords, viewer_showsTheRowsUnderTheDaysText) {
    Put("5", "3", "収穫の日");
    records.Add({SagyouRow(test::Ymd(20130503), "収穫", "", "トマト", "3", "個"),
                 SagyouRow(test::Ymd(20130503), "その他", "支柱立て", "", "", "")});
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    TDiaryViewer v(diary);
    v.RowYear = week.FindYear("2013");
    v.show();
    EXPECT_EQ(v.Text(), QStringLiteral("3日(金)\n収穫の日\n［作業］\n・収穫　トマト　3個\n・その他（支柱立て）"));
}

class CropWindowTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    std::vector<TSagyou> rows = {
        SagyouRow(test::Ymd(20120301), "種まき", "", "トマト", "", ""),
        SagyouRow(test::Ymd(20120710), "収穫", "", "トマト", "3", "個"),
        SagyouRow(test::Ymd(20120720), "収穫", "", "トマト", "5", "個"),
        SagyouRow(test::Ymd(20130305), "種まき", "", "トマト", "", ""),
        SagyouRow(test::Ymd(20130501), "植え付け", "", "トマト", "", ""),
        SagyouRow(test::Ymd(20130705), "収穫", "", "トマト", "2", "個"),
        SagyouRow(test::Ymd(20130706), "収穫", "", "トマト", "0.5", "kg"),
        SagyouRow(test::Ymd(20130801), "収穫", "", "ナス", "4", "本"),
        SagyouRow(test::Ymd(20130802), "収穫", "", "ナス\"長\",青", "1", "本"),
    };
    std::unique_ptr<TCropWindow> Open() {
        auto w = std::make_unique<TCropWindow>();
        w->SetRecords(rows, {2013, 2012, 2011}, 2013, "トマト");
        w->show();
        return w;
    }
    // The points of the marks or line of that name; -1 when there is none.
    static int SeriesNamed(QChart* c, const QString& name) {
        for (QAbstractSeries* s : c->series()) {
            if (s->name() == name) {
                auto* xy = qobject_cast<QXYSeries*>(s);
                return xy ? static_cast<int>(xy->count()) : -1;
            }
        }
        return -1;
    }
    // How many months of the page's span of that name are drawn.
    static int BandMonths(QChart* c, const QString& name) {
        for (QAbstractSeries* s : c->series()) {
            auto* area = qobject_cast<QAreaSeries*>(s);
            if (area && s->name() == name && s->isVisible()) {
                int months = 0;
                for (const QPointF& p : area->upperSeries()->points()) {
                    months += p.y() > 0 ? 1 : 0;
                }
                return months / 2;
            }
        }
        return 0;
    }
    // The range of the cumulative chart's amounts; {-1, -1} without that axis.
    static std::pair<double, double> AmountRange(QChart* cumulative) {
        auto* axis = qobject_cast<QValueAxis*>(cumulative->axes(Qt::Vertical).value(0));
        return axis ? std::pair{axis->min(), axis->max()} : std::pair{-1.0, -1.0};
    }
    static std::vector<QString> VisibleLines(QChart* c) {
        std::vector<QString> names;
        for (QAbstractSeries* s : c->series()) {
            if (s->isVisible()) {
                names.push_back(s->name());
            }
        }
        return names;
    }
};

TEST_F(CropWindowTest, oneCrop_timelineMarks_perYear_andCumulativeLines) {
    auto w = Open();
    EXPECT_EQ(w->Crop(), "トマト");
    QChart* timeline = w->Charts.timelineView->chart();
    EXPECT_EQ(SeriesNamed(timeline, QStringLiteral("種まき")), 2);
    EXPECT_EQ(SeriesNamed(timeline, QStringLiteral("植え付け")), 1);
    EXPECT_EQ(SeriesNamed(timeline, QStringLiteral("最初の収穫")), 2);
    EXPECT_EQ(SeriesNamed(timeline, QStringLiteral("最後の収穫")), 2);
    EXPECT_EQ(BandMonths(timeline, QStringLiteral("収穫の目安")), 3);  // the page's July to September, behind
    EXPECT_EQ(BandMonths(timeline, QStringLiteral("種まきの目安")), 2);

    // Per year: newest first, units never added.
    ASSERT_EQ(w->YearGrid->rowCount(), 3);
    EXPECT_EQ(w->YearGrid->item(0, 0)->text(), QStringLiteral("2013年"));
    EXPECT_EQ(w->YearGrid->item(0, 1)->text(), QStringLiteral("2個・0.5kg"));
    EXPECT_EQ(w->YearGrid->item(1, 1)->text(), QStringLiteral("8個"));
    EXPECT_EQ(w->YearGrid->item(1, 2)->text(), QStringLiteral("2日"));

    // One cumulative line per year with a harvest in the unit; the current year strongest.
    QChart* cumulative = w->Charts.cumulativeView->chart();
    EXPECT_EQ(w->ComboUnit->currentText(), QStringLiteral("個"));
    EXPECT_EQ(VisibleLines(cumulative), (std::vector<QString>{QStringLiteral("2012"), QStringLiteral("2013")}));
    auto* current = static_cast<QLineSeries*>(cumulative->series().back());
    EXPECT_EQ(current->name(), QStringLiteral("2013"));
    EXPECT_GT(current->pen().widthF(), static_cast<QLineSeries*>(cumulative->series().front())->pen().widthF());
    EXPECT_EQ(current->at(52).y(), 2.0);
    // The amounts' axis: a round range over the highest total shown (8 in 2012).
    EXPECT_EQ(AmountRange(cumulative), (std::pair{0.0, 10.0}));

    // Switching the crop.
    w->ChooseCrop("ナス");
    EXPECT_EQ(w->ComboUnit->currentText(), QStringLiteral("本"));
    EXPECT_EQ(AmountRange(cumulative), (std::pair{0.0, 5.0}));
    EXPECT_EQ(SeriesNamed(timeline, QStringLiteral("種まき")), 0);
    EXPECT_EQ(w->YearGrid->item(0, 1)->text(), QStringLiteral("4本"));
    EXPECT_EQ(VisibleLines(cumulative), std::vector<QString>{QStringLiteral("2013")});
    EXPECT_EQ(BandMonths(timeline, QStringLiteral("種まきの目安")), 2);  // ナス: February and March
    w->ChooseCrop("ナス\"長\",青");                                      // not on the information page
    EXPECT_EQ(BandMonths(timeline, QStringLiteral("種まきの目安")), 0);
}

TEST_F(CropWindowTest, amountsAxis_isTheSameForACropWhateverWasShownBefore) {
    // Totals of 102.5 and 93.5 kg in the current year: the round tops come
    // from the amounts alone, never from the crop shown before.
    const std::vector<TSagyou> harvests = {
        SagyouRow(test::Ymd(20130705), "収穫", "", "イチゴ", "102.5", "kg"),
        SagyouRow(test::Ymd(20130705), "収穫", "", "カブ", "93.5", "kg"),
    };
    TCropWindow w;
    w.SetRecords(harvests, {2013}, 2013, "イチゴ");
    w.show();
    QChart* cumulative = w.Charts.cumulativeView->chart();
    const auto top = [&] { return AmountRange(cumulative).second; };
    const double first = top();
    EXPECT_GE(first, 102.5);
    EXPECT_LT(first, 200.0);  // not more than half of the chart left empty
    w.ChooseCrop("カブ");
    EXPECT_GE(top(), 93.5);
    w.ChooseCrop("イチゴ");
    EXPECT_EQ(top(), first);
}

// The texts a chart shows now, with where they are drawn: its axis labels
// and its key's entries are text items of its scene.
std::vector<std::pair<QString, QRectF>> ShownTexts(QChartView* view) {
    std::vector<std::pair<QString, QRectF>> texts;
    for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
            texts.emplace_back(text->toPlainText(), text->sceneBoundingRect());
        }
        if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item); simple && simple->isVisible()) {
            texts.emplace_back(simple->text(), simple->sceneBoundingRect());
        }
    }
    return texts;
}

// Thirty years at the window's own size and on a small screen: every year
// label of the timeline is whole, the scroll bar reaches the oldest year,
// and the cumulative chart's key names the current year and the years in
// view, each entry inside the key.
TEST_F(CropWindowTest, thirtyYears_everyShownYearIsReadable) {
    std::vector<TSagyou> many;
    std::vector<int> years;
    for (int y = 2026; y >= 1997; --y) {
        years.push_back(y);
        many.push_back(SagyouRow(test::Ymd(y * 10000 + 705), "収穫", "", "トマト", "2", "個"));
        many.push_back(SagyouRow(test::Ymd(y * 10000 + 801), "収穫", "", "トマト", std::to_string(y % 7 + 1), "個"));
    }
    for (const QSize size : {QSize(1000, 700), QSize(1366, 728)}) {
        SCOPED_TRACE(size.width());
        TCropWindow w;
        w.SetRecords(many, years, 2026, "トマト");
        w.resize(size);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const auto check = [&](int newest, int oldest) {
            QApplication::processEvents();
            const std::vector<int> shown = w.ShownYears();
            ASSERT_GE(shown.size(), 3u);
            EXPECT_EQ(shown.front(), newest);
            EXPECT_EQ(shown.back(), oldest == 0 ? shown.back() : oldest);
            // The timeline: each year in view labelled in full, nothing cut.
            const auto labels = ShownTexts(w.Charts.timelineView);
            for (const auto& [text, where] : labels) {
                EXPECT_FALSE(text.contains(QStringLiteral("..."))) << text.toStdString();
            }
            for (const int y : shown) {
                EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const auto& l) {
                    return l.first == QString::number(y);
                })) << y;
            }
            // The key: the years in view and the current year, each inside it.
            QChart* cumulative = w.Charts.cumulativeView->chart();
            std::vector<int> keyed;
            for (QLegendMarker* m : cumulative->legend()->markers()) {
                if (m->isVisible()) {
                    keyed.push_back(m->label().toInt());
                }
            }
            std::vector<int> expected = shown;
            if (std::find(expected.begin(), expected.end(), 2026) == expected.end()) {
                expected.insert(expected.begin(), 2026);
            }
            std::sort(keyed.begin(), keyed.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(keyed, expected);
            const QRectF key = cumulative->legend()->sceneBoundingRect();
            const auto entries = ShownTexts(w.Charts.cumulativeView);
            for (const int y : expected) {
                EXPECT_TRUE(
                    std::any_of(entries.begin(), entries.end(),
                                [&](const auto& e) { return e.first == QString::number(y) && key.contains(e.second); }))
                    << y << " is not inside the key";
            }
        };
        check(2026, 0);
        ASSERT_TRUE(w.TimelineScroll->isVisible());
        w.TimelineScroll->setValue(w.TimelineScroll->maximum());
        check(static_cast<int>(1997 + w.ShownYears().size() - 1), 1997);
        // A taller window shows more years, still down to the ones scrolled to.
        const std::size_t rows = w.ShownYears().size();
        w.resize(size.width(), size.height() + 120);
        QApplication::processEvents();
        EXPECT_GT(w.ShownYears().size(), rows);
        EXPECT_EQ(w.ShownYears().back(), 1997);
    }
}

// The harvest table's last column reaches the right edge, also after the
// window showed the rows again while open (a harvest written meanwhile).
TEST_F(CropWindowTest, yearTable_lastColumnFillsTheWidth_afterFollowingAChange) {
    auto w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const auto rightEdge = [&] {
        QHeaderView* h = w->YearGrid->horizontalHeader();
        const int last = w->YearGrid->columnCount() - 1;
        return h->sectionViewportPosition(last) + h->sectionSize(last);
    };
    EXPECT_EQ(rightEdge(), w->YearGrid->viewport()->width());
    rows.push_back(SagyouRow(test::Ymd(20130720), "収穫", "", "トマト", "4", "個"));
    w->SetRecords(rows, {2013, 2012, 2011}, 2013, w->Crop());
    QApplication::processEvents();
    EXPECT_EQ(rightEdge(), w->YearGrid->viewport()->width());
}

TEST_F(CropWindowTest, clickingAPoint_jumpsToThatWeek) {
    auto w = Open();
    std::vector<int> jumped;
    w->JumpTo = [&](int y, int m, int d) { jumped = {y, m, d}; };
    auto* line = static_cast<QLineSeries*>(w->Charts.cumulativeView->chart()->series().back());
    emit line->clicked(QPointF(26.2, 1.0));  // week 26 of 2013
    EXPECT_EQ(jumped, (std::vector<int>{2013, 7, 2}));
    for (QAbstractSeries* s : w->Charts.timelineView->chart()->series()) {
        if (s->name() == QStringLiteral("植え付け")) {
            auto* marks = static_cast<QScatterSeries*>(s);
            emit marks->clicked(marks->at(0));
        }
    }
    EXPECT_EQ(jumped, (std::vector<int>{2013, 5, 1}));
}

// The table names each crop's family and keeps only the rows of the one
// chosen; a crop of no known family is chosen as 「（科不明）」.
TEST_F(CropWindowTest, table_showsFamilies_andKeepsTheRowsOfTheFamilyChosen) {
    auto w = Open();
    w->SetFamilies({{"トマト", "ナス科"}, {"ナス", "ナス科"}});
    w->Tabs->setCurrentIndex(1);
    const QAbstractItemModel* m = w->TableGrid->model();
    ASSERT_EQ(m->rowCount(), 4);
    std::vector<QString> items;
    for (int i = 0; i < w->ComboFamily->count(); ++i) {
        items.push_back(w->ComboFamily->itemText(i));
    }
    EXPECT_EQ(items, (std::vector<QString>{QStringLiteral("すべての科"), QStringLiteral("ナス科"),
                                           QStringLiteral("（科不明）")}));
    const auto choose = [&](const QString& family) {
        w->ComboFamily->setCurrentIndex(w->ComboFamily->findText(family));
        emit w->ComboFamily->activated(w->ComboFamily->currentIndex());
    };
    choose(QStringLiteral("（科不明）"));
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("ナス\"長\",青"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QString());
    choose(QStringLiteral("ナス科"));
    ASSERT_EQ(m->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m->index(r, 1).data().toString(), QStringLiteral("ナス科"));
    }
    // The choice stays when the families are told again.
    w->SetFamilies({{"トマト", "ナス科"}});
    EXPECT_EQ(w->ComboFamily->currentText(), QStringLiteral("ナス科"));
    EXPECT_EQ(m->rowCount(), 2);
}

TEST_F(CropWindowTest, table_sortsByNumber_andCsvIsUtf8WithBom) {
    auto w = Open();
    w->Tabs->setCurrentIndex(1);
    QTableView* t = w->TableGrid;
    const QAbstractItemModel* m = t->model();
    const auto cell = [&](int r, int c) { return m->index(r, c).data().toString(); };
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("科"));
    EXPECT_EQ(m->headerData(8, Qt::Horizontal).toString(), QStringLiteral("収穫量（個）"));
    t->sortByColumn(10, Qt::DescendingOrder);  // 収穫量（kg）
    EXPECT_EQ(cell(0, 10), QStringLiteral("0.5"));
    t->sortByColumn(8, Qt::DescendingOrder);  // 8 before 2, as numbers
    EXPECT_EQ(cell(0, 8), QStringLiteral("8"));
    EXPECT_EQ(cell(1, 8), QStringLiteral("2"));
    t->selectRow(1);  // a selected row goes with its crop and year
    const QString selected = cell(1, 0) + cell(1, 2);
    t->sortByColumn(2, Qt::AscendingOrder);
    const QModelIndexList now = t->selectionModel()->selectedRows();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(cell(now[0].row(), 0) + cell(now[0].row(), 2), selected);
    t->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_LE(cell(0, 0), cell(3, 0));

    // Typed without its suffix; proposed in the documents folder.
    const auto file = tmp.path() / "crops.csv";
    testing::PushFileName(QString::fromStdString((tmp.path() / "crops").string()));
    w->ButtonCsv->click();
    ASSERT_EQ(testing::FileDialogFolders().size(), 1u);
    EXPECT_EQ(testing::FileDialogFolders()[0], DocumentsFile(QStringLiteral("作物の記録.csv")));
    const std::string csv = test::ReadBytes(file);
    EXPECT_EQ(csv, CropTableCsv(CropTable(rows)));
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF作物,年,", 0), 0u);
    EXPECT_NE(csv.find("\"ナス\"\"長\"\",青\",2013"), std::string::npos);
}

}  // namespace
}  // namespace harvelle::ui
