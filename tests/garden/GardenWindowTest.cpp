// The garden's map as a person uses it: beds drawn, dragged and sized,
// renamed and retired; the map through the years; rows dragged onto a bed;
// the plan; and the editor's warning before a family goes back too soon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "entry/DiaryEditor.h"
#include "garden/qt/FamilyColours.h"
#include "garden/qt/GardenWindow.h"
#include "records/qt/WorkList.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

TSagyou Row(std::int32_t date, const char* work, const char* crop, const std::string& bed = "") {
    TSagyou r = SagyouRow(test::Ymd(date), work, "", crop, "", "");
    r.Bed = bed;
    return r;
}

// A drag with the left button, as the window system delivers it: press,
// moves holding the button, release.
void Drag(QWidget* viewport, QPoint from, QPoint to) {
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + (to - from) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();  // the window takes the drop after the event
}

class GardenWindow : public test::DiaryWithTemplatesTest {
protected:
    test::FixedToday today{2013, 5, 3};

    void SetUp() override {
        testing::ClearMessages();
        DiaryWithTemplatesTest::SetUp();
    }

    std::unique_ptr<TGardenWindow> Open() {
        auto w = std::make_unique<TGardenWindow>(diary, 2013);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // The bed items of the map, by the id of their bed.
    static QGraphicsItem* Item(TGardenWindow& w, const std::string& id) {
        for (QGraphicsItem* item : w.MapScene->items()) {
            if (item->data(0).toString().toStdString() == id) {
                return item;
            }
        }
        return nullptr;
    }

    // The beds as the file holds them.
    std::vector<TBed> SavedBeds() {
        TGarden again(program, notifier);
        again.LoadFromFile();
        return again.Beds();
    }
};

TEST_F(GardenWindow, bedsAreAddedDraggedSizedRenamedAndRetired_andEachIsSaved) {
    auto w = Open();
    EXPECT_NE(w->LabelYearNote->text().indexOf(QStringLiteral("まだ区画がありません")), -1);
    EXPECT_FALSE(w->ButtonRename->isEnabled());

    testing::PushText(QStringLiteral("  南の畝  "));
    w->ButtonAddBed->click();
    ASSERT_EQ(SavedBeds().size(), 1U);
    const TBed added = SavedBeds()[0];
    EXPECT_EQ(added.Name, "南の畝");
    EXPECT_EQ(w->SelectedBed(), added.Id);
    EXPECT_TRUE(w->ButtonRename->isEnabled());
    // Cancelled and empty names add nothing.
    w->ButtonAddBed->click();
    testing::PushText(QStringLiteral(" "));
    w->ButtonAddBed->click();
    EXPECT_EQ(SavedBeds().size(), 1U);
    EXPECT_EQ(testing::Messages().back().text, QStringLiteral("区画の名前を入力してください。"));

    // Dragged by the mouse: 1 m right and 0.5 m down, snapped to 10 cm.
    QGraphicsItem* item = Item(*w, added.Id);
    ASSERT_NE(item, nullptr);
    const QPoint from = w->MapView->mapFromScene(item->sceneBoundingRect().center());
    const QPoint to = from + QPoint(static_cast<int>(TGardenWindow::kPixelsPerMetre),
                                    static_cast<int>(TGardenWindow::kPixelsPerMetre / 2) + 1);
    QWidget* viewport = w->MapView->viewport();
    Drag(viewport, from, to);
    TBed moved = SavedBeds()[0];
    EXPECT_EQ(moved.X, added.X + 100);
    EXPECT_EQ(moved.Y, added.Y + 50);
    EXPECT_EQ(moved.W, added.W);

    // Sized by its lower right corner.
    item = Item(*w, added.Id);
    ASSERT_NE(item, nullptr);
    const QPoint corner = w->MapView->mapFromScene(item->sceneBoundingRect().bottomRight() - QPointF(3, 3));
    Drag(viewport, corner, corner + QPoint(static_cast<int>(TGardenWindow::kPixelsPerMetre), 0));
    const TBed sized = SavedBeds()[0];
    EXPECT_EQ(sized.X, moved.X);
    EXPECT_EQ(sized.W, moved.W + 100);
    EXPECT_EQ(sized.H, moved.H);

    w->SelectBed(added.Id);
    testing::PushText(QStringLiteral("東の畝"));
    w->ButtonRename->click();
    EXPECT_EQ(SavedBeds()[0].Name, "東の畝");

    w->SelectBed(added.Id);
    testing::PushAnswer(Answer::Yes);
    w->ButtonRetire->click();
    EXPECT_EQ(SavedBeds()[0].Retired, 2013);
    // Retired from this year on: no longer drawn in it, still the year before.
    EXPECT_EQ(Item(*w, added.Id), nullptr);
    w->ShowYear(2012);
    EXPECT_NE(Item(*w, added.Id), nullptr);
}

// As the main window has it: closed by its title bar's button, it goes.
TEST_F(GardenWindow, closedWithABedSelected_goesQuietly) {
    const std::string a = diary.Garden().AddBed("畝1", 0, 0, 100, 500).Id;
    QPointer<TGardenWindow> w = new TGardenWindow(diary, 2013);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    w->SelectBed(a);
    ASSERT_EQ(w->SelectedBed(), a);
    EXPECT_TRUE(w->ButtonRename->isEnabled());
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    diary.Tell({.garden = true});  // no window listens any more
}

// A bed drawn inside another (a seed bed in a plot), whichever came first,
// is drawn above it and takes the clicks there.
TEST_F(GardenWindow, aBedInsideABed_isDrawnAboveIt) {
    const std::string inner = diary.Garden().AddBed("苗床", 10, 10, 50, 50).Id;
    const std::string outer = diary.Garden().AddBed("区画A", 0, 0, 300, 300).Id;
    auto w = Open();
    EXPECT_GT(Item(*w, inner)->zValue(), Item(*w, outer)->zValue());
    const QPointF centre = Item(*w, inner)->sceneBoundingRect().center();
    EXPECT_EQ(w->MapScene->items(centre).front()->data(0).toString().toStdString(), inner);
}

// A garden larger than the view opens at its top left corner, and stays
// there when the map is drawn again.
TEST_F(GardenWindow, aLargeGardenOpensAtItsTopLeftCorner) {
    diary.Garden().AddBed("畝1", 0, 0, 100, 500);
    diary.Garden().AddBed("遠くの畝", 5000, 3000, 100, 500);
    auto w = Open();
    QScrollBar* across = w->MapView->horizontalScrollBar();
    QScrollBar* down = w->MapView->verticalScrollBar();
    EXPECT_GT(across->maximum(), across->minimum());
    EXPECT_EQ(across->value(), across->minimum());
    EXPECT_EQ(down->value(), down->minimum());
    // The corner, with the beds' outlines that reach a little past it.
    const QPointF corner = w->MapView->mapToScene(QPoint(0, 0));
    EXPECT_LE(std::abs(corner.x()) + std::abs(corner.y()), 4.0);
    across->setValue(across->maximum() / 2);
    const int scrolled = across->value();
    w->ShowAll();
    EXPECT_EQ(across->value(), scrolled);
    // A bed added goes below the others, and the map shows it.
    testing::PushText(QStringLiteral("新しい畝"));
    w->ButtonAddBed->click();
    const std::string added = w->SelectedBed();
    ASSERT_FALSE(added.empty());
    const QRect seen = w->MapView->mapFromScene(Item(*w, added)->sceneBoundingRect()).boundingRect();
    EXPECT_TRUE(w->MapView->viewport()->rect().intersects(seen));
}

TEST_F(GardenWindow, theMapStepsThroughTheYears_colouredByFamily_andMarksAFamilyBackTooSoon) {
    TGarden& garden = diary.Garden();
    const std::string a = garden.AddBed("畝1", 0, 0, 100, 500).Id;
    const std::string b = garden.AddBed("畝2", 200, 0, 100, 500).Id;
    records.Add({Row(20110501, "植え付け", "トマト", a), Row(20120501, "植え付け", "キュウリ", b),
                 Row(20130501, "植え付け", "ナス", a), Row(20130601, "収穫", "ダイコン")});
    auto w = Open();
    // Every year with rows, this year and the next's plan, newest first.
    EXPECT_EQ(w->YearsOffered(), (std::vector<int>{2014, 2013, 2012, 2011}));
    EXPECT_EQ(w->Year(), 2013);
    EXPECT_NE(w->LabelYearNote->text().indexOf(QStringLiteral("赤い点線")), -1);
    ASSERT_NE(Item(*w, a), nullptr);
    EXPECT_NE(Item(*w, a)->toolTip().indexOf(QStringLiteral("2011年：トマト（ナス科）")), -1);
    // The year's rows without a bed are offered for a drag.
    ASSERT_EQ(w->UnplacedList->count(), 1);
    EXPECT_NE(w->UnplacedList->item(0)->text().indexOf(QStringLiteral("ダイコン")), -1);

    w->ButtonYearBack->click();
    EXPECT_EQ(w->Year(), 2012);
    EXPECT_EQ(w->LabelYearNote->text().indexOf(QStringLiteral("赤い点線")), -1);
    EXPECT_EQ(w->UnplacedList->count(), 0);

    // The table: a bed per row, a year per column, the mark in 2013.
    w->Tabs->setCurrentIndex(1);
    ASSERT_EQ(w->BedYearTable->rowCount(), 2);
    ASSERT_EQ(w->BedYearTable->columnCount(), 3);
    EXPECT_EQ(w->BedYearTable->item(0, 0)->text(), QStringLiteral("トマト"));
    EXPECT_EQ(w->BedYearTable->item(0, 2)->text(), QStringLiteral("！ナス"));
    EXPECT_EQ(w->BedYearTable->item(0, 0)->background().color(), FamilyColour("ナス科"));
    EXPECT_EQ(w->BedYearTable->item(1, 1)->background().color(), FamilyColour("ウリ科"));
    EXPECT_NE(FamilyColour("ナス科"), FamilyColour("ウリ科"));
}

TEST_F(GardenWindow, rowsDraggedOntoABed_nameIt_andTheMapFollowsTheDiary) {
    const std::string a = diary.Garden().AddBed("畝1", 0, 0, 100, 500).Id;
    records.Add({Row(20130501, "植え付け", "トマト"), Row(20130502, "種まき", "ダイコン")});
    auto w = Open();
    ASSERT_EQ(w->UnplacedList->count(), 2);
    // Chosen in the list, then a click on the bed.
    w->UnplacedList->item(0)->setSelected(true);
    const QPoint on = w->MapView->mapFromScene(Item(*w, a)->sceneBoundingRect().center());
    Drag(w->MapView->viewport(), on, on);
    EXPECT_EQ(records.OfDate(test::Ymd(20130501))[0].Bed, a);
    EXPECT_EQ(records.OfDate(test::Ymd(20130502))[0].Bed, "");
    EXPECT_EQ(w->UnplacedList->count(), 1);  // followed the change
    TSagyouList saved(program, notifier);
    saved.LoadFromFile();
    EXPECT_EQ(saved.OfDate(test::Ymd(20130501))[0].Bed, a);
    EXPECT_NE(Item(*w, a)->toolTip().indexOf(QStringLiteral("2013年：トマト")), -1);

    // A reload from another program reaches the open window too.
    {
        test::RecordingNotifier elsewhere;
        TGarden other(program, elsewhere);
        other.LoadFromFile();
        other.AddBed("畝2", 200, 0, 100, 500);
        ASSERT_TRUE(other.SaveToFile());
    }
    w->Tabs->setCurrentIndex(1);
    EXPECT_EQ(w->BedYearTable->rowCount(), 1);
    ASSERT_TRUE(diary.ChangedOnDisk());
    EXPECT_TRUE(diary.ReloadChanged().garden);
    EXPECT_EQ(w->BedYearTable->rowCount(), 2);
}

TEST_F(GardenWindow, nextYearsPlan_saysWhatWaits_andKeepsTheChosenFamilyAndNote) {
    const std::string a = diary.Garden().AddBed("畝1", 0, 0, 100, 500).Id;
    records.Add({Row(20120501, "植え付け", "トマト", a)});
    auto w = Open();
    w->Tabs->setCurrentIndex(2);
    ASSERT_EQ(w->PlanTable->rowCount(), 1);
    EXPECT_EQ(w->PlanTable->item(0, 1)->text(), QStringLiteral("ナス科（2015年から）"));
    EXPECT_EQ(w->PlanTable->item(0, 2)->text().indexOf(QStringLiteral("ナス科")), -1);
    auto* family = qobject_cast<QComboBox*>(w->PlanTable->cellWidget(0, 3));
    ASSERT_NE(family, nullptr);
    family->setCurrentText(QStringLiteral("ナス科"));
    ASSERT_NE(diary.Garden().PlanOf(a, 2014), nullptr);
    EXPECT_EQ(diary.Garden().PlanOf(a, 2014)->Family, "ナス科");
    // A plan of a family that should wait is marked in its row.
    EXPECT_TRUE(w->PlanTable->item(0, 1)->text().startsWith(QStringLiteral("！")));
    w->PlanTable->item(0, 4)->setText(QStringLiteral("中玉トマト"));
    EXPECT_EQ(diary.Garden().PlanOf(a, 2014)->Note, "中玉トマト");
    EXPECT_EQ(diary.Garden().PlanOf(a, 2014)->Family, "ナス科");
    TGarden saved(program, notifier);
    saved.LoadFromFile();
    ASSERT_NE(saved.PlanOf(a, 2014), nullptr);
    EXPECT_EQ(saved.PlanOf(a, 2014)->Note, "中玉トマト");
    // The map of the next year shows the plan.
    w->ShowYear(2014);
    EXPECT_NE(Item(*w, a), nullptr);
}

TEST_F(GardenWindow, aCropTheTableDoesNotKnow_isNamed_andGivenAFamily) {
    records.Add({Row(20130501, "植え付け", "ヤーコン")});
    auto w = Open();
    w->Tabs->setCurrentIndex(3);
    EXPECT_NE(w->LabelUnknownCrops->text().indexOf(QStringLiteral("ヤーコン")), -1);
    w->EditFamilyCrop->setText(QStringLiteral("ヤーコン"));
    w->ComboFamily->setEditText(QStringLiteral("キク科"));
    w->SpinRest->setValue(2);
    w->ButtonSetFamily->click();
    EXPECT_EQ(w->LabelUnknownCrops->text().indexOf(QStringLiteral("ヤーコン")), -1);
    ASSERT_EQ(diary.Garden().OwnFamilies().size(), 1U);
    EXPECT_EQ(diary.Garden().OwnFamilies()[0], (TCropFamily{"ヤーコン", "キク科", 2}));
    w->ButtonRemoveFamily->click();
    EXPECT_TRUE(diary.Garden().OwnFamilies().empty());
}

// ---- the editor ---------------------------------------------------------------

class EditorRotation : public GardenWindow {
protected:
    // The editor on a new entry of 2013-05-03.
    std::unique_ptr<TDiaryEditor> Editor() {
        auto f = std::make_unique<TDiaryEditor>(diary);
        f->DateMonth = "5";
        f->DateDay = "3";
        f->show();
        return f;
    }
};

TEST_F(EditorRotation, aPlantingInABedWhereItsFamilyGrewTooRecently_isSaid_andThePersonMayGoOn) {
    const std::string a = diary.Garden().AddBed("畝1", 0, 0, 100, 500).Id;
    diary.Garden().AddBed("古い畝", 0, 0, 100, 500);
    TBed old = diary.Garden().Beds()[1];
    old.Retired = 2010;
    diary.Garden().UpdateBed(old);
    records.Add({Row(20120501, "植え付け", "トマト", a)});
    auto f = Editor();
    TWorkList* list = f->WorkList;
    // Only the beds in use are offered, after "no bed".
    ASSERT_EQ(list->ComboBed->count(), 2);
    EXPECT_EQ(list->ComboBed->itemText(1), QStringLiteral("畝1"));
    list->ComboWork->setCurrentIndex(list->ComboWork->findText(QStringLiteral("植え付け")));
    EXPECT_TRUE(list->ComboBed->isVisibleTo(f.get()));
    list->ComboCrop->setEditText(QStringLiteral("ナス"));
    list->ComboBed->setCurrentIndex(1);
    list->ButtonAdd->click();
    EXPECT_NE(list->RowList->item(0)->text().indexOf(QStringLiteral("［畝1］")), -1);
    // A harvest has no bed to choose.
    list->ComboWork->setCurrentIndex(list->ComboWork->findText(QStringLiteral("収穫")));
    EXPECT_FALSE(list->ComboBed->isVisibleTo(f.get()));
    f->MemoText->setPlainText(QStringLiteral("ナスを植えた"));

    testing::PushAnswer(Answer::No);
    f->ButtonOk->click();
    ASSERT_EQ(testing::Messages().size(), 1U);
    const testing::Shown& said = testing::Messages()[0];
    EXPECT_EQ(said.buttons, Buttons::YesNo);
    EXPECT_NE(said.text.indexOf(QStringLiteral("「畝1」では2012年にナス科のトマトを育てました。")), -1);
    EXPECT_NE(said.text.indexOf(QStringLiteral("ナス科は4〜5年あけるのが目安です。")), -1);
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_TRUE(records.OfDate(test::Ymd(20130503)).empty());

    testing::PushAnswer(Answer::Yes);
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    const auto written = records.OfDate(test::Ymd(20130503));
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].Bed, a);
}

TEST_F(EditorRotation, aPlantingInAnotherBedOrOfAnotherFamily_asksNothing) {
    const std::string a = diary.Garden().AddBed("畝1", 0, 0, 100, 500).Id;
    const std::string b = diary.Garden().AddBed("畝2", 0, 0, 100, 500).Id;
    records.Add({Row(20120501, "植え付け", "トマト", a)});
    auto f = Editor();
    TWorkList* list = f->WorkList;
    list->ComboWork->setCurrentIndex(list->ComboWork->findText(QStringLiteral("植え付け")));
    list->ComboCrop->setEditText(QStringLiteral("ナス"));
    list->ComboBed->setCurrentIndex(list->ComboBed->findData(QString::fromStdString(b)));
    list->ButtonAdd->click();
    list->ComboCrop->setEditText(QStringLiteral("キュウリ"));
    list->ComboBed->setCurrentIndex(list->ComboBed->findData(QString::fromStdString(a)));
    list->ButtonAdd->click();
    f->MemoText->setPlainText(QStringLiteral("植えた"));
    f->ButtonOk->click();
    EXPECT_TRUE(testing::Messages().empty());
    EXPECT_EQ(f->result(), QDialog::Accepted);
}

}  // namespace
}  // namespace harvelle::ui
