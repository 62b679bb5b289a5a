#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "controls/NumberField.h"
#include "controls/WeekGrid.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "records/SagyouStore.h"
#include "settings/AddYearDialog.h"
#include "settings/FirstStartDialog.h"
#include "settings/RestoreDialog.h"
#include "settings/SettingsDialog.h"
#include "store/Backups.h"
#include "store/NikkiSetting.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "support/ZipReader.h"

namespace harvelle::ui {
namespace {

class SettingsDialog : public test::DiaryTest {
protected:
    TNikkiSetting& setting = diary.Settings();

    void SetUp() override {
        testing::ClearMessages();
        setting.LoadFromFile();
        nikki.AddYear("2013");
        nikki.AddYear("2012");
    }

    std::unique_ptr<TSettingsDialog> Open() {
        auto d = std::make_unique<TSettingsDialog>(diary);
        d->show();
        return d;
    }
};

TEST_F(SettingsDialog, rowHeights_inRangeClose_othersKeepTheDialogOpen) {
    const std::pair<const char*, bool> cases[] = {{"50", true},   {"300", true}, {"080", true}, {"49", false},
                                                  {"301", false}, {"", false},   {"0", false},  {"abc", false}};
    for (const auto& [height, closes] : cases) {
        testing::ClearMessages();
        auto d = Open();
        d->FieldRowHeight->setText(QString::fromLatin1(height));
        d->RadioLarge->setChecked(true);
        d->ButtonClose->click();
        EXPECT_EQ(d->isVisible(), !closes) << height;
        if (closes) {
            EXPECT_EQ(setting.GridRowHeight, height);
            EXPECT_EQ(setting.GridFont, "大");
            TNikkiSetting back(program.SettingsFile());
            back.LoadFromFile();
            EXPECT_EQ(back.GridRowHeight, height);
        } else {
            // The refused value is named: the box may cover its field.
            const QString named = *height ? QStringLiteral("「%1」は受け付けられません。\n").arg(height) : QString();
            EXPECT_EQ(test::MessageTexts(),
                      (std::vector<QString>{named + QStringLiteral("行の高さは50～300の範囲で設定してください。")}));
            EXPECT_EQ(d->Tabs->currentIndex(), 1);
            EXPECT_NE(setting.GridRowHeight, height);
            d->FieldRowHeight->setText(QStringLiteral("100"));
            d->close();  // the close box goes through the same check
            EXPECT_FALSE(d->isVisible());
        }
    }
}

TEST_F(SettingsDialog, unknownFontClass_showsSmall_andClosingStoresSmall) {
    setting.GridFont = "特大";
    auto d = Open();
    EXPECT_TRUE(d->RadioSmall->isChecked());
    d->ButtonClose->click();
    EXPECT_EQ(setting.GridFont, "小");
}

TEST_F(SettingsDialog, addYear_cases) {
    struct Case {
        QString typed;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("2013"),
         QStringLiteral("「2013」は受け付けられません。\nすでに存在する年が指定されています。")},
        {QStringLiteral("13"), QStringLiteral("「13」は受け付けられません。\n年は4桁の西暦で入力してください。")},
        {QString(), QStringLiteral("年は4桁の西暦で入力してください。")},
        {QStringLiteral("0001"), QString()},
    };
    for (const Case& c : cases) {
        testing::ClearMessages();
        TAddYearDialog add(diary);
        add.show();
        add.FieldYear->setText(c.typed);
        add.ButtonOk->click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(add.result(), QDialog::Accepted);
            EXPECT_TRUE(nikki.HasYear("0001"));
            EXPECT_EQ(nikki.Years[nikki.Years.Count() - 1]->Year, "0001");  // sorted: oldest last
            EXPECT_NE(test::ReadBytes(nikki.FilePath()).find("target=\"0001\""), std::string::npos);
        } else {
            EXPECT_EQ(test::MessageTexts(), std::vector<QString>{c.message}) << c.typed.toStdString();
            EXPECT_TRUE(add.isVisible());
        }
    }
}

TEST_F(SettingsDialog, deleteYear_askedWithItsText_noKeepsIt_yesRemovesAndSaves) {
    auto d = Open();
    d->ButtonDelete->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("削除する年を選択してください。")}));
    d->YearList->setCurrentRow(1);  // 2012
    testing::ClearMessages();
    testing::PushAnswer(Answer::No);
    d->ButtonDelete->click();
    EXPECT_EQ(
        test::MessageTexts(),
        (std::vector<QString>{QStringLiteral("2012年の日記を削除します。削除した日記は元に戻すことができません！！"
                                             "削除してもよろしいですか？")}));
    // It cannot be undone: Enter answers no.
    EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNoDefaultNo);
    EXPECT_TRUE(nikki.HasYear("2012"));
    testing::PushAnswer(Answer::Yes);
    d->ButtonDelete->click();
    EXPECT_FALSE(nikki.HasYear("2012"));
    EXPECT_EQ(d->YearList->count(), 1);
    EXPECT_EQ(test::ReadBytes(nikki.FilePath()).find("2012"), std::string::npos);
}

TEST_F(SettingsDialog, firstStart_okWritesTheYear_cancelWritesNothing_fourCharacters) {
    test::FixedToday today{2026, 12, 15};
    Diary fresh(program, notifier);
    const TNikki& empty = fresh.Entries();
    {
        TFirstStartDialog first(fresh);
        first.show();
        EXPECT_EQ(first.FieldYear->text(), QStringLiteral("2026"));
        first.FieldYear->setText(QStringLiteral("13"));
        first.ButtonOk->click();
        EXPECT_EQ(
            test::MessageTexts(),
            (std::vector<QString>{QStringLiteral("「13」は受け付けられません。\n年は4桁の西暦で入力してください。")}));
        first.ButtonCancel->click();
        EXPECT_FALSE(std::filesystem::exists(empty.FilePath()));
    }
    {
        TFirstStartDialog first(fresh);
        first.show();
        first.ButtonOk->click();
        EXPECT_EQ(first.result(), QDialog::Accepted);
    }
    EXPECT_EQ(test::ReadRecords(empty.FilePath()),
              "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data><nikki_year target=\"2026\"/></data>\n");
}

// After a refusal the field's whole text is selected again, so that what the
// person types next replaces the refused text instead of joining it.
TEST_F(SettingsDialog, refusedNumber_isSelectedWhole_soTypingReplacesIt) {
    test::FixedToday today{2026, 12, 15};
    Diary fresh(program, notifier);
    TAddYearDialog add(diary);
    TFirstStartDialog first(fresh);
    auto settings = std::make_unique<TSettingsDialog>(diary);
    struct Case {
        const char* window;
        QDialog* dialog;
        Sujiin* field;
        QPushButton* ok;
        QString refused;
        QString retyped;
    };
    const Case cases[] = {
        {"年を追加", &add, add.FieldYear, add.ButtonOk, QStringLiteral("2013"), QStringLiteral("2014")},
        {"初期設定", &first, first.FieldYear, first.ButtonOk, QStringLiteral("13"), QStringLiteral("2")},
        {"設定", settings.get(), settings->FieldRowHeight, settings->ButtonClose, QStringLiteral("30"),
         QStringLiteral("120")},
    };
    for (const Case& c : cases) {
        testing::ClearMessages();
        c.dialog->show();
        QApplication::setActiveWindow(c.dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog)) << c.window;
        if (c.dialog == settings.get()) {
            settings->Tabs->setCurrentIndex(1);
        }
        // Typed into the focused field, then the button pressed from the keyboard
        // side: the field keeps the focus through the message.
        c.field->setFocus();
        c.field->selectAll();
        QTest::keyClicks(c.field, c.refused);
        ASSERT_EQ(c.field->text(), c.refused) << c.window;
        c.ok->click();
        ASSERT_EQ(testing::Messages().size(), 1u) << c.window;
        EXPECT_TRUE(c.dialog->isVisible()) << c.window;
        EXPECT_TRUE(c.field->hasFocus()) << c.window;
        EXPECT_EQ(c.field->selectedText(), c.refused) << c.window;
        QTest::keyClicks(c.field, c.retyped);
        EXPECT_EQ(c.field->text(), c.retyped) << c.window;
        c.dialog->hide();
    }
}

// ---- through the main window -------------------------------------------------

TEST_F(SettingsDialog, deletingTheLastYear_disablesTheDiaryButtons_andTheGridNeverKeepsItsEntries) {
    nikki.Years.Clear();
    nikki.AddYear("2013");
    auto e = std::make_unique<TNikkiDay>();
    e->Day = "3";
    e->Shuu = "1";
    e->Text = "gone";
    nikki.AddDay("2013", "5", std::move(e));
    nikki.SaveToFile();
    test::FixedToday today{2013, 5, 3};
    test::RuntimeFolder runtime(tmp.path());
    TMainWindow w(program);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.ButtonWrite->isEnabled());
    bool rowObjectDuringDialog = true;
    test::WhenModal([&](QWidget* m) {
        auto* s = static_cast<TSettingsDialog*>(m);
        s->YearList->setCurrentRow(0);
        testing::PushAnswer(Answer::Yes);
        s->ButtonDelete->click();
        // While the dialog is still open the grid refers to nothing deleted.
        rowObjectDuringDialog = w.RowObject(0) != nullptr && w.RowObject(0)->Year == "2013";
        w.WeekGrid->viewport()->repaint();
        s->ButtonClose->click();
    });
    w.ButtonSettings->click();
    EXPECT_FALSE(rowObjectDuringDialog);
    EXPECT_FALSE(w.ButtonWrite->isEnabled());
    EXPECT_FALSE(w.ButtonSearch->isEnabled());
    EXPECT_EQ(w.WeekGrid->rowCount(), 1);
    EXPECT_EQ(w.WeekGrid->Cell(1, 0), QString());
}

// The grid keeps the selected year's row across the settings dialog, also
// when a year added there moves the rows; 日記を表示 then shows that year.
TEST_F(SettingsDialog, selectedGridRow_survivesTheDialog_followingItsYear) {
    nikki.SaveToFile();
    test::FixedToday today{2013, 5, 3};
    test::RuntimeFolder runtime(tmp.path());
    struct Case {
        const char* what;
        const char* addedYear;  // added while the dialog is open, or none
        int rowAfter;
    };
    const Case cases[] = {{"nothing changed", nullptr, 1}, {"a newer year added", "2014", 2}};
    for (const Case& c : cases) {
        TMainWindow w(program);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.WeekGrid->setCurrentCell(1, 1);  // 2012
        ASSERT_EQ(w.RowObject(1)->Year, "2012");
        test::WhenModal([&](QWidget* m) {
            auto* s = static_cast<TSettingsDialog*>(m);
            if (c.addedYear) {
                w.TheDiary().AddYear(c.addedYear);
            }
            s->ButtonClose->click();
        });
        w.ButtonSettings->click();
        EXPECT_EQ(w.WeekGrid->currentRow(), c.rowAfter) << c.what;
        ASSERT_NE(w.RowObject(w.WeekGrid->currentRow()), nullptr) << c.what;
        EXPECT_EQ(w.RowObject(w.WeekGrid->currentRow())->Year, "2012") << c.what;

        std::string viewed;
        w.ViewerShown = [&](TWeekYear& year) { viewed = year.Year; };
        testing::ClearMessages();
        w.ButtonView->click();
        EXPECT_TRUE(testing::Messages().empty()) << c.what;
        EXPECT_EQ(viewed, "2012") << c.what;
        nikki.Years.Clear();  // the diary file as the next case expects it
        nikki.AddYear("2013");
        nikki.AddYear("2012");
        nikki.SaveToFile();
    }
}

// ---- バックアップから戻す ------------------------------------------------------

// The list: the folder's archives newest first, each with its date, its
// diary entries and its files; what only looks like an archive is not there.
TEST_F(SettingsDialog, restoreList_showsTheArchivesByDate_withTheirCounts) {
    auto e = std::make_unique<TNikkiDay>();
    e->Day = "3";
    e->Shuu = "1";
    e->Text = "one";
    nikki.AddDay("2013", "5", std::move(e));
    nikki.SaveToFile();
    test::StampClock clock("20130503090000");
    TBackups backups(program, notifier, clock);
    ASSERT_TRUE(backups.MakeArchive());
    setting.SaveToFile();
    clock.stamp = "20130504181500";
    ASSERT_TRUE(backups.MakeArchive());
    test::WriteBytes(program.BackupFolder() / "harvelle-20130505-120000.zip", "not an archive");

    TRestoreDialog d(backups);
    d.show();
    ASSERT_EQ(d.ArchiveList->count(), 2);
    EXPECT_EQ(d.ArchiveList->item(0)->text(), QStringLiteral("2013/05/04 18:15:00　日記 1件（2ファイル）"));
    EXPECT_EQ(d.ArchiveList->item(1)->text(), QStringLiteral("2013/05/03 09:00:00　日記 1件（1ファイル）"));
    testing::ClearMessages();
    d.ButtonRestore->click();  // nothing chosen
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("戻すバックアップを選択してください。")}));
    d.ArchiveList->setCurrentRow(1);
    testing::ClearMessages();
    testing::PushAnswer(Answer::No);
    d.ButtonRestore->click();
    ASSERT_EQ(test::MessageTexts().size(), 1u);
    EXPECT_TRUE(
        test::MessageTexts()[0].startsWith(QStringLiteral("2013/05/03 09:00:00のバックアップの内容に戻します。")));
    EXPECT_FALSE(d.Restored);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(test::FilesStartingWith(program.BackupFolder(), "harvelle-").size(), 3u);
}

// From the main window: 設定, バックアップから戻す, an archive chosen. The data
// files are the archive's again (the diary through its link), an archive of
// the state before is kept, and the window shows the restored diary.
TEST_F(SettingsDialog, restore_fromTheMainWindow_replacesTheFiles_keepsAnArchiveOfBefore_andShowsThem) {
    nikki.Years.Clear();
    nikki.AddYear("2013");
    auto e = std::make_unique<TNikkiDay>();
    e->Day = "3";
    e->Shuu = "1";
    e->Text = "before";
    nikki.AddDay("2013", "5", std::move(e));
    nikki.SaveToFile();
    // The diary lives in a synced folder behind a link.
    test::TempFolder sync;
    std::filesystem::rename(program.DataFile("nikki.xml"), sync.path() / "nikki.xml");
    std::filesystem::create_symlink(sync.path() / "nikki.xml", program.DataFile("nikki.xml"));
    TSagyouList rows(program, notifier);
    const TSagyou row = SagyouRow(test::Ymd(20130503), "収穫", "", "トマト", "3", "個");
    rows.Add({row});
    rows.SaveToFile();
    test::StampClock clock("20130503090000");
    const auto archived = TBackups(program, notifier, clock).MakeArchive();
    ASSERT_TRUE(archived);
    const std::string archivedDiary = test::ReadBytes(program.DataFile("nikki.xml"));

    // A mistake since: the entry rewritten, a year added.
    nikki.Years[0]->Months[0]->Days[0]->Text = "after";
    nikki.AddYear("2014");
    nikki.SaveToFile();
    rows.Add({row});
    rows.SaveToFile();

    test::FixedToday today{2013, 5, 3};
    test::RuntimeFolder runtime(tmp.path());
    TMainWindow w(program);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.WeekGrid->rowCount(), 2);
    // And one more in this window after it read the file: this computer's
    // own last version is now newer than the base of a merge, and the
    // restore must not merge it back.
    TNikkiDay* mistake = nullptr;
    for (const auto& year : w.TheDiary().Entries().Years) {
        for (const auto& month : year->Months) {
            for (TNikkiDay* day : month->Days) {
                mistake = day->Text == "after" ? day : mistake;
            }
        }
    }
    ASSERT_NE(mistake, nullptr);
    mistake->Text = "after, in this window";
    ASSERT_TRUE(w.TheDiary().Entries().SaveToFile());
    const std::string mistaken = test::ReadBytes(program.DataFile("nikki.xml"));
    int listed = -1;
    QString firstLine;
    test::WhenModal([&](QWidget* m) {
        auto* s = static_cast<TSettingsDialog*>(m);
        ASSERT_TRUE(s->ButtonRestore->isEnabled());
        EXPECT_EQ(s->ButtonRestore->text(), QStringLiteral("バックアップから戻す"));
        test::WhenModal([&](QWidget* r) {
            auto* restore = static_cast<TRestoreDialog*>(r);
            listed = restore->ArchiveList->count();
            firstLine = listed > 0 ? restore->ArchiveList->item(0)->text() : QString();
            restore->ArchiveList->setCurrentRow(0);
            testing::PushAnswer(Answer::Yes);
            restore->ButtonRestore->click();
            if (restore->isVisible()) {
                restore->reject();
            }
        });
        s->ButtonRestore->click();
        if (s->isVisible()) {
            s->ButtonClose->click();
        }
    });
    w.ButtonSettings->click();
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(firstLine, QStringLiteral("2013/05/03 09:00:00　日記 1件（2ファイル）"));

    // The records are the archive's (their history now says the restore is
    // this computer's change), the link is still a link.
    EXPECT_EQ(test::ReadRecords(program.DataFile("nikki.xml")), test::RecordsOf(archivedDiary));
    EXPECT_TRUE(std::filesystem::is_symlink(program.DataFile("nikki.xml")));
    EXPECT_EQ(test::ReadRecords(sync.path() / "nikki.xml"), test::RecordsOf(archivedDiary));
    // The state before the restore is in an archive of its own.
    const auto archives = test::FilesStartingWith(program.BackupFolder(), "harvelle-");
    ASSERT_EQ(archives.size(), 2u);
    bool before = false;
    for (const auto& a : archives) {
        const auto members = test::ReadZip(a);
        before = before || (members.count("data/nikki.xml") && members.at("data/nikki.xml") == mistaken);
    }
    EXPECT_TRUE(before);
    // The window shows the restored diary: one year, the entry as it was.
    ASSERT_EQ(w.TheDiary().Entries().Years.Count(), 1u);
    EXPECT_EQ(w.TheDiary().Entries().Years[0]->Months[0]->Days[0]->Text, "before");
    EXPECT_EQ(w.WeekGrid->rowCount(), 1);
    EXPECT_TRUE(w.WeekGrid->Cell(0, 0).startsWith(QStringLiteral("2013年")));
    // The work records are read again too, so that their next save keeps the restored file.
    EXPECT_EQ(w.TheDiary().Records().Count(), 1u);
}

}  // namespace
}  // namespace harvelle::ui
