// A gardener's first day with the program, through the windows, and the next
// start that must show everything as it was left.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "controls/CheckListView.h"
#include "controls/NumberField.h"
#include "controls/WeekGrid.h"
#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/DiaryViewer.h"
#include "entry/PhotoStrip.h"
#include "favourites/FavouriteRegisterDialog.h"
#include "favourites/FavouritesListDialog.h"
#include "mainwindow/MainWindow.h"
#include "photos/ImagePipeline.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "search/SearchDialog.h"
#include "settings/AddYearDialog.h"
#include "settings/FirstStartDialog.h"
#include "settings/SettingsDialog.h"
#include "store/NikkiSetting.h"
#include "support/FavouriteSteps.h"
#include "support/GuiTestSupport.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

// The editor, filled and confirmed: day index, text, optional template tag.
void WriteEntry(TMainWindow& w, int dayIndex, const QString& text, int templateTag = 0, const QString& photo = {}) {
    test::WhenModal([=](QWidget* m) {
        auto* f = static_cast<TDiaryEditor*>(m);
        test::Pick(f->ComboDay, dayIndex);
        test::Pick(f->ComboWeather, 1);
        if (templateTag > 0) {
            f->TemplateButtons[static_cast<std::size_t>(templateTag - 1)]->click();
        }
        f->MemoText->setPlainText(f->MemoText->toPlainText() + text);
        if (!photo.isEmpty()) {
            testing::PushFileName(photo);
            f->ButtonImport->click();
        }
        f->ButtonOk->click();
    });
    w.ButtonWrite->click();
}

TEST(Journey, aGardenersDay_andTheNextStart) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RuntimeFolder runtime(tmp.path());
    test::FixedToday today{2026, 12, 15};
    testing::ClearMessages();
    // One phrase template, as the template dialog would have left it.
    test::WriteBytes(
        program.DataFile("nikki_template.xml"),
        *cp932::FromUtf8("<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data>"
                         "<nikki_template order=\"1\" title=\"収穫\">大根を収穫した。</nikki_template></data>"));
    const auto photo = tmp.path() / "daikon.jpg";
    test::WriteBytes(photo, test::MakeJpeg(640, 480, test::Gradient()));
    const QString shot = QString::fromStdString((tmp.path() / "page.jpg").string());

    {
        auto w = std::make_unique<TMainWindow>(program);
        // First start: the year the dialog proposes.
        test::WhenModal([](QWidget* m) { static_cast<TFirstStartDialog*>(m)->ButtonOk->click(); });
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(test::WaitFor([&] { return w->TheDiary().Entries().HasYear("2026"); }));
        EXPECT_TRUE(w->ButtonWrite->isEnabled());
        bool helpShown = false;
        test::WhenModal([&](QWidget* m) {
            helpShown = m->objectName() == QStringLiteral("HelpWindow");
            m->close();
        });
        w->Tabs->setCurrentIndex(1);  // the diary tab; help opens once
        EXPECT_TRUE(helpShown);

        // A new entry with the template and a photo. The nine empty templates
        // (order 0) come first, so the one from the file is on the tenth button.
        WriteEntry(*w, 14, QString(), 10, QString::fromStdString(photo.string()));
        EXPECT_EQ(w->WeekGrid->Cell(1, 0), QStringLiteral("【15日(火)(晴れ)】大根を収穫した。\n"));
        ASSERT_NE(w->RowObject(0), nullptr);
        EXPECT_TRUE(w->RowObject(0)->HasPhotos());

        // The viewer, and the page saved as a picture.
        w->WeekGrid->SetCurrentCell(1, 0);
        test::WhenModal([shot](QWidget* m) {
            auto* v = static_cast<TDiaryViewer*>(m);
            EXPECT_EQ(v->PhotoStrip->Count(), 1u);
            testing::PushFileName(shot);
            v->ButtonSavePicture->click();
            v->close();
        });
        w->ButtonView->click();
        EXPECT_EQ(JpegSize(shot.toStdString()), (Size{524, 615}));

        // Search for it and jump there from another month.
        w->SelectWeek("1", "1");
        test::WhenModal([](QWidget* m) {
            auto* s = static_cast<TSearchDialog*>(m);
            s->EditWord->setText(QStringLiteral("大根"));
            s->ButtonNarrow->click();
            s->ResultView->selectRow(0);
            s->ButtonJump->click();
        });
        w->ButtonSearch->click();
        EXPECT_EQ(w->ComboMonth->currentIndex(), 11);
        EXPECT_EQ(w->ComboWeek->currentIndex(), 2);

        // A second entry, changed onto the 15th and appended there.
        WriteEntry(*w, 15, QStringLiteral("ほうれん草の種まき。"));
        w->WeekGrid->SetCurrentCell(1, 0);
        test::WhenModal([](QWidget* m) {
            auto* s = static_cast<TDiarySelectDialog*>(m);
            s->EntryList->setCurrentRow(1);
            test::WhenModal([](QWidget* e) {
                auto* f = static_cast<TDiaryEditor*>(e);
                test::Pick(f->ComboDay, 14);
                testing::PushAnswer(Answer::Yes);
                f->ButtonOk->click();
            });
            s->ButtonChange->click();
            EXPECT_EQ(s->EntryList->count(), 1);
            s->ButtonClose->click();
        });
        w->ButtonChange->click();

        // A third, deleted again.
        WriteEntry(*w, 16, QStringLiteral("消す日記"));
        test::WhenModal([](QWidget* m) {
            auto* s = static_cast<TDiarySelectDialog*>(m);
            s->EntryList->setCurrentRow(1);
            testing::PushAnswer(Answer::Yes);
            s->ButtonDelete->click();
            s->ButtonClose->click();
        });
        w->ButtonChange->click();

        // Favourites: two added, one changed, one deleted.
        for (const char* name : {"種苗店", "消すサイト"}) {
            test::AddFavourite(*w, QString::fromUtf8(name), QStringLiteral("https://example.org/"));
        }
        test::ChangeFavourite(*w, 0, [](TFavouriteDialog& e) { e.EditMemo->setText(QStringLiteral("苗が安い")); });
        test::DeleteFavourite(*w, 1);

        // The layout.
        test::WhenModal([](QWidget* m) {
            auto* s = static_cast<TSettingsDialog*>(m);
            s->FieldRowHeight->setText(QStringLiteral("150"));
            s->RadioLarge->setChecked(true);
            s->ButtonClose->click();
        });
        w->ButtonSettings->click();
        EXPECT_EQ(w->WeekGrid->DefaultRowHeight(), 150);
    }

    // The next start shows everything as it was left, with no first-start dialog.
    bool firstStartAgain = false;
    auto w = std::make_unique<TMainWindow>(program);
    w->FirstStartDialog = [&](Diary&) { return firstStartAgain = true; };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(test::WaitFor([&] { return w->FirstStartChecked && w->OkiniPageShown; }));
    EXPECT_FALSE(firstStartAgain);
    EXPECT_EQ(w->WeekGrid->Cell(1, 0), QStringLiteral("【15日(火)(晴れ)】大根を収穫した。\n\nほうれん草の種まき。"));
    ASSERT_NE(w->RowObject(0), nullptr);
    EXPECT_TRUE(w->RowObject(0)->HasPhotos());
    EXPECT_EQ(w->WeekGrid->DefaultRowHeight(), 150);
    EXPECT_EQ(w->TheDiary().Settings().GridFont, "大");
    ASSERT_EQ(w->TheDiary().Favourites().Count(), 1u);
    EXPECT_EQ(w->TheDiary().Favourites()[0]->Memo, "苗が安い");
    EXPECT_EQ(w->TheDiary().Photos().Count(), 1u);
    EXPECT_NE(test::ReadBytes(program.DataFile("OkiniList.html")).find(*cp932::FromUtf8("種苗店")), std::string::npos);
    // Nothing went wrong along the way.
    for (const auto& m : testing::Messages()) {
        EXPECT_NE(m.icon, Icon::Error) << m.text.toStdString();
        EXPECT_EQ(m.text.indexOf(QStringLiteral("失敗")), -1) << m.text.toStdString();
    }
}

}  // namespace
}  // namespace harvelle::ui
