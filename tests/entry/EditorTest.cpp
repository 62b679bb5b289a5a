#include <gtest/gtest.h>

#include <QComboBox>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/PhotoStrip.h"
#include "photos/ImagePipeline.h"
#include "platform/Clock.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WindowShow.h"
#include "store/NikkiSetting.h"
#include "store/TilloraUtils.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/PictureFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

class Editor : public test::DiaryWithTemplatesTest {
protected:
    test::FixedToday today{2013, 5, 3};

    void SetUp() override {
        // The recorded messages are kept outside the fixture and would otherwise carry over from
        // the test before.
        testing::ClearMessages();
        DiaryWithTemplatesTest::SetUp();
    }

    // The creation stamp is fixed and old, so a test can tell a stamp that was kept from one
    // written anew. The image numbers go into the entry as given, whether the catalogue knows them
    // or not, which lets a test refer to a photo that does not exist.
    TNikkiDay* Put(const std::string& y, const std::string& m, const std::string& d, const std::string& text,
                   std::vector<std::string> images = {}, const std::string& tenki = "") {
        return test::PutEntry(
            nikki, y, m, d, text,
            {.tenki = tenki, .images = std::move(images), .sdate = "20130101000000", .soft = "Harvelle"});
    }

    // Leaves DateYear and EditDay unset: with no entry to change, the editor writes a new one, and
    // it starts on the newest year of the diary.
    std::unique_ptr<TDiaryEditor> New(const std::string& month = "5", const std::string& day = "3") {
        auto f = std::make_unique<TDiaryEditor>(diary);
        f->DateMonth = month;
        f->DateDay = day;
        f->show();
        return f;
    }

    // The editor on an entry, once its thumbnails are shown (unless `painted`
    // is false: as the window is before its first paint).
    std::unique_ptr<TDiaryEditor> Change(TNikkiDay* e, TWeekYear* row = nullptr, bool painted = true) {
        auto f = std::make_unique<TDiaryEditor>(diary);
        f->DateYear = e->Year;
        f->DateMonth = e->Month;
        f->DateDay = e->Day;
        f->RowYear = row;
        f->EditDay = e;
        f->show();
        if (painted) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f->ThumbnailsWaiting(); }, 2000));
        }
        return f;
    }

    // Collects afresh on each call, so a test sees the store as it is after its last step. The
    // pointers are the store's own entries, which lets tests compare them with the entry an editor
    // worked on.
    std::vector<TNikkiDay*> All() {
        TNikkiDayRefList all;
        nikki.CollectAllDays(all);
        return {all.begin(), all.end()};
    }

    // Reads the file, not the objects in memory, so a text found or missing here shows that the
    // change was really saved.
    std::string Saved() { return test::ReadBytes(nikki.FilePath()); }

    // Imports without the editor, so no edit counts the photo as its own. Each call writes the
    // same picture again and still gets a new number. The file pick.jpg stays in the temporary
    // folder, where a later step may pick it.
    std::string AddPhoto() {
        const auto picked = tmp.path() / "pick.jpg";
        test::WriteBytes(picked, test::MakeJpeg(160, 120, test::Gradient()));
        return ImportPhoto(photos, picked, "201305")->No;
    }
};

TEST_F(Editor, newEntryOnAFreeDate) {
    auto f = New();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("日記"));
    EXPECT_FALSE(f->LabelMode->isVisibleTo(f.get()));
    // The lists show full-width digits, while the entry stores plain ones, as the 2013/5/3 below
    // shows.
    EXPECT_EQ(f->ComboYear->currentText(), QStringLiteral("２０１３年"));
    EXPECT_EQ(f->ComboMonth->currentText(), QStringLiteral("５月"));
    EXPECT_EQ(f->ComboDay->currentText(), QStringLiteral("３日(金)"));
    // 554 is the height with the photo strip and 143 the part it takes, which leaves the 411 that
    // other tests expect.
    EXPECT_EQ(f->height(), 554 - 143);  // no photos: no strip
    test::Pick(f->ComboWeather, 1);
    f->MemoText->setPlainText(QStringLiteral("トマトを植えた。\n支柱も立てた。"));
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(f->Mode, EntryMode::New);
    ASSERT_EQ(All().size(), 1u);
    const TNikkiDay* e = All()[0];
    EXPECT_EQ(e, f->EditDay);
    EXPECT_EQ(e->Year + "/" + e->Month + "/" + e->Day, "2013/5/3");
    EXPECT_EQ(e->Shuu, "1");
    EXPECT_EQ(e->Youbi, "金");
    EXPECT_EQ(e->Tenki, "晴れ");
    // The text box separates lines with \n; the entry stores them with \r\n.
    EXPECT_EQ(e->Text, "トマトを植えた。\r\n支柱も立てた。");
    // A stamp has 14 characters, like 20130101000000. A new entry gets the creation stamp, while
    // the change stamp stays empty until the entry is changed.
    EXPECT_EQ(e->SDate.size(), 14u);
    EXPECT_EQ(e->UDate, "");
    EXPECT_EQ(e->Soft, "Harvelle");
    EXPECT_EQ(f->DateShuu, "1");
    EXPECT_NE(Saved().find("soft=\"Harvelle\""), std::string::npos);
}

TEST_F(Editor, failedSave_closesWithOk_keepsTheEntry_andSaysTheFileWasNotWritten) {
    // (A missing data folder would not do: the editor makes the photo folder
    // with its parents when it opens.)
    nikki.SaveToFile();
    // The save before this makes sure that the file exists; without write permission on it the
    // next save fails, while the folder stays usable for the photos.
    std::filesystem::permissions(nikki.FilePath(), std::filesystem::perms::owner_read);
    auto f = New();
    f->MemoText->setPlainText(QStringLiteral("keep me"));
    f->ButtonOk->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(All()[0]->Text, "keep me");
    // The failure is told through the store's notifier. The dialog still closes as accepted,
    // because the entry is in the diary in memory and a later save can write it.
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（nikki）。"});
}

// A date that has another entry already: asked once, for a new entry and for a
// change moved onto that date alike. Yes appends to the other entry (its
// weather stays, the photos follow its own), No keeps both, Cancel returns to
// the editor with nothing written.
TEST_F(Editor, dateWithAnotherEntry_yesAppends_noKeepsBoth_cancelKeepsTheDialog) {
    struct Case {
        const char* name;
        bool change;  // the entry of the 3rd moved to the 2nd; else a new entry on the 2nd
        Answer answer;
        // The name of the mode the editor ends in, or an empty string when the question was
        // cancelled and no mode was set.
        const char* mode;
        // Entries left at the end. A new entry starts beside one old entry: Yes leaves 1, No makes
        // 2, Cancel leaves 1. A change starts with two: Yes merges them into 1, No and Cancel
        // leave 2.
        std::size_t entries;
    };
    const Case cases[] = {
        {"new, yes", false, Answer::Yes, "追記＆新規", 1}, {"new, no", false, Answer::No, "存在＆新規", 2},
        {"new, cancel", false, Answer::Cancel, "", 1},     {"change, yes", true, Answer::Yes, "追記＆変更", 1},
        {"change, no", true, Answer::No, "存在＆変更", 2}, {"change, cancel", true, Answer::Cancel, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the years removes the entries of the case before. The photo catalogue is not
        // cleared, so the photo number differs from case to case and is taken from AddPhoto().
        nikki.Years.Clear();
        nikki.AddYear("2013");
        const std::string photo = AddPhoto();
        TNikkiDay* old = Put("2013", "5", "2", "old", {"7"}, "雨");
        TNikkiDay* moving = c.change ? Put("2013", "5", "3", "moving") : nullptr;
        TWeekYearList week;
        // Collected after the entries are put in, since the row lists what is there at that
        // moment. The list is declared before the editor and so outlives it, as the row pointer
        // handed to Change() requires.
        nikki.CollectWeek("5", "1", week);
        TWeekYear* row = week[0];
        ASSERT_EQ(row->Months[0]->Days.Count(), c.change ? 2u : 1u);
        auto f = c.change ? Change(moving, row) : New("5", "2");
        if (c.change) {
            test::Pick(f->ComboDay, 1);  // the 2nd
        }
        test::Pick(f->ComboWeather, 1);
        f->MemoText->setPlainText(QStringLiteral("new"));
        f->PhotoStrip->AddThumbnail(photo, ThumbnailPath(photos, *photos.FindPhoto(photo)), true);
        testing::ClearMessages();
        testing::PushAnswer(c.answer);
        f->ButtonOk->click();
        ASSERT_EQ(testing::Messages().size(), 1u);
        EXPECT_EQ(testing::Messages()[0].text, QStringLiteral("2013年5月2日の日記が既に存在します。追記しますか？"));
        EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNoCancel);
        // Mode is empty until an answer decides it, so it is checked before it is read.
        EXPECT_EQ(f->Mode ? std::string(ModeName(*f->Mode)) : std::string(), c.mode);
        ASSERT_EQ(All().size(), c.entries);
        if (c.answer == Answer::Yes) {
            EXPECT_EQ(All()[0], old);
            EXPECT_EQ(old->Text, "old\r\nnew");
            EXPECT_EQ(old->Tenki, "雨");  // the weather chosen now does not change it
            // The photo of this edit goes behind the "7" the other entry had, and that number
            // stays although the catalogue does not list it.
            EXPECT_EQ(old->Images, (std::vector<std::string>{"7", photo}));
            EXPECT_EQ(old->UDate.size(), 14u);
            EXPECT_EQ(f->result(), QDialog::Accepted);
            // The week copy forgets the moved entry: only the one it went into is left.
            EXPECT_EQ(row->Months[0]->Days.Count(), 1u);
            EXPECT_EQ(row->Months[0]->Days[0], old);
        } else if (c.answer == Answer::No) {
            EXPECT_EQ(old->Text, "old");
            ASSERT_NE(f->EditDay, nullptr);
            // The separate entry stands after the one that was already on that day.
            EXPECT_EQ(All()[1], f->EditDay);
            EXPECT_EQ(f->EditDay->Text, "new");
            EXPECT_EQ(f->EditDay->Tenki, "晴れ");
            EXPECT_EQ(f->EditDay->Day, "2");
            // The weekday is worked out again for the new date: the 3rd is a Friday, the 2nd a
            // Thursday.
            EXPECT_EQ(f->EditDay->Youbi, "木");
        } else {
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->MemoText->toPlainText(), QStringLiteral("new"));
            EXPECT_EQ(old->Text, "old");
            EXPECT_EQ(old->UDate, "");
            // The moved entry must still have its old day and text: the editor may not write into
            // it before the question is answered.
            if (c.change) {
                EXPECT_EQ(moving->Day, "3");
                EXPECT_EQ(moving->Text, "moving");
            }
        }
        f->reject();
    }
}

TEST_F(Editor, validation_emptyText_noYear_noDay) {
    {
        auto f = New();
        f->ButtonOk->click();
        EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("日記の内容を入力してください。")}));
        EXPECT_TRUE(f->isVisible());
        f->MemoText->setPlainText(QStringLiteral(" "));  // one blank is text
        testing::ClearMessages();
        f->ButtonOk->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
    // 29 February preset while the newest year is not a leap year: no day selected.
    nikki.Years.Clear();
    nikki.AddYear("2013");
    testing::ClearMessages();
    // The day list follows year and month, so February 2013 ends at 28 and the preset 29 finds no
    // item. The index is then -1 and not some nearby day, which would file the entry under a date
    // nobody chose.
    auto f = New("2", "29");
    EXPECT_EQ(f->ComboDay->currentIndex(), -1);
    f->MemoText->setPlainText(QStringLiteral("x"));
    f->ButtonOk->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("日を選択してください。")}));
    // The focus goes to the list that still needs a choice.
    EXPECT_EQ(f->focusWidget(), f->ComboDay);
    EXPECT_TRUE(All().empty());

    // Without years the year list has nothing to select. The missing year is the one thing
    // reported, although a text is there.
    nikki.Years.Clear();
    testing::ClearMessages();
    auto g = New();
    g->MemoText->setPlainText(QStringLiteral("x"));
    g->ButtonOk->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("年を選択してください。")}));
}

TEST_F(Editor, dateLists_yearAndMonthReset_leapFebruary_andToday) {
    auto f = New("5", "3");
    // The newest year comes first, so 2013 is at 0 and 2012 at 1. Picking another year sets month
    // and day back to their first items.
    test::Pick(f->ComboYear, 1);  // 2012
    EXPECT_EQ(f->ComboMonth->currentIndex(), 0);
    EXPECT_EQ(f->ComboDay->currentIndex(), 0);
    test::Pick(f->ComboMonth, 1);  // February of a leap year
    EXPECT_EQ(f->ComboDay->count(), 29);
    // The list counts from 0, so item 28 is the 29th, and 29 February 2012 was a Wednesday.
    EXPECT_EQ(f->ComboDay->itemText(28), QStringLiteral("２９日(水)"));
    test::Pick(f->ComboDay, 10);
    f->ButtonToday->click();  // 今日: the year stays, month and day return
    EXPECT_EQ(f->ComboYear->currentText(), QStringLiteral("２０１２年"));
    // Counted from 0, index 4 is May and index 2 is the 3rd.
    EXPECT_EQ(f->ComboMonth->currentIndex(), 4);
    EXPECT_EQ(f->ComboDay->currentIndex(), 2);
}

TEST_F(Editor, templates_insertedAsLastLine_andTitlesInOrder) {
    // The orders run against the positions in the list, so the captions come out right only if the
    // buttons are sorted by Order. The other eight templates get 3 to 10, which keeps every order
    // distinct.
    templates[0]->Order = 2;
    templates[0]->Title = "second";
    templates[0]->Text = "水やり";
    templates[1]->Order = 1;
    templates[1]->Title = "first";
    templates[1]->Text = "";
    for (std::size_t i = 2; i < 10; ++i) {
        templates[i]->Order = static_cast<int>(i + 1);
    }
    auto f = New();
    EXPECT_EQ(f->TemplateButtons[0]->text(), QStringLiteral("first"));
    EXPECT_EQ(f->TemplateButtons[1]->text(), QStringLiteral("second"));
    f->TemplateButtons[0]->click();  // empty text: nothing
    EXPECT_EQ(f->MemoText->toPlainText(), QString());
    f->TemplateButtons[1]->click();
    f->TemplateButtons[1]->click();
    // In an empty text each phrase is followed by a line break, so the second click starts on a
    // fresh line. Behind a last line without a break, as with 朝 below, the break goes in front of
    // the phrase and none follows.
    EXPECT_EQ(f->MemoText->toPlainText(), QStringLiteral("水やり\n水やり\n"));
    // setPlainText() also clears the undo history, so the phrase inserted next is the one step
    // that Ctrl+Z can take back.
    f->MemoText->setPlainText(QStringLiteral("朝"));
    f->TemplateButtons[1]->click();
    EXPECT_EQ(f->MemoText->toPlainText(), QStringLiteral("朝\n水やり"));
    // Ctrl+Z takes the phrase back, and only the phrase.
    f->MemoText->setFocus();
    QTest::keyClick(f->MemoText, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f->MemoText->toPlainText(), QStringLiteral("朝"));
}

// A caption shows the title as it is: "&" as itself, never a shortcut
// letter, and a title wider than the button cut at its end with "…".
TEST_F(Editor, templateButtons_showAmpersand_andElideLongTitlesAtTheEnd) {
    const QString longTitle = QStringLiteral("トマトの芽かきと誘引をした");
    templates[0]->Title = "土&肥料";
    templates[1]->Title = FromQ(longTitle);
    // Orders that match the positions: button 0 shows template 0 and button 1 the long title.
    for (std::size_t i = 0; i < 10; ++i) {
        templates[i]->Order = static_cast<int>(i + 1);
    }
    auto f = New();
    QPushButton* amp = f->TemplateButtons[0];
    EXPECT_EQ(amp->text(), QStringLiteral("土&&肥料"));  // "&&" is drawn as one "&"
    EXPECT_EQ(amp->toolTip(), QStringLiteral("土&肥料"));
    EXPECT_TRUE(amp->shortcut().isEmpty());

    QPushButton* cut = f->TemplateButtons[1];
    ASSERT_TRUE(cut->text().endsWith(QChar(0x2026)));
    // Without the "…" the rest has to be the beginning of the title, which shows that the cut was
    // made at the end and not in the middle.
    const QString kept = cut->text().chopped(1);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_TRUE(longTitle.startsWith(kept));
    // The caption with its "…" has to leave at least 8 pixels of the button's width free.
    EXPECT_LE(cut->fontMetrics().horizontalAdvance(cut->text()), cut->width() - 8);
    EXPECT_EQ(cut->toolTip(), longTitle);
}

// Esc, キャンセル and the close box ask before typed work is thrown away; No
// returns to the editor with everything as it was.
TEST_F(Editor, cancelWithTypedWork_asks_noKeepsIt_yesCloses) {
    const QString question = QStringLiteral("入力した内容を破棄しますか？");
    using Close = std::function<void(TDiaryEditor&)>;
    // Three ways to close, each tried with a typed text and with a chosen weather, so a way that
    // skips the question, or a field that does not count as a change, fails under its own name.
    const std::pair<const char*, Close> ways[] = {
        {"Esc", [](TDiaryEditor& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"キャンセル", [](TDiaryEditor& f) { f.ButtonCancel->click(); }},
        {"close box", [](TDiaryEditor& f) { f.close(); }},
    };
    for (const auto& [way, close] : ways) {
        // Nothing typed: it closes at once, without a question.
        testing::ClearMessages();
        auto untouched = New();
        close(*untouched);
        EXPECT_FALSE(untouched->isVisible()) << way;
        EXPECT_TRUE(testing::Messages().empty()) << way;

        for (const char* change : {"text", "weather"}) {
            testing::ClearMessages();
            auto f = New();
            if (std::string(change) == "text") {
                f->MemoText->setFocus();
                // A commit string is how an input method delivers finished Japanese text.
                // sendEvent() handles it before returning, so the text is in the box when the
                // editor is closed.
                QInputMethodEvent typed;
                typed.setCommitString(QStringLiteral("トマトを植えた"));
                QApplication::sendEvent(f->MemoText, &typed);
            } else {
                test::Pick(f->ComboWeather, 2);
            }
            close(*f);  // answered No (the default)
            ASSERT_EQ(test::MessageTexts(), std::vector<QString>{question}) << way << " " << change;
            // No is the default button, so a hasty Enter keeps the work.
            EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNoDefaultNo);
            EXPECT_TRUE(f->isVisible()) << way << " " << change;
            if (std::string(change) == "text") {
                EXPECT_EQ(f->MemoText->toPlainText(), QStringLiteral("トマトを植えた")) << way;
            } else {
                EXPECT_EQ(f->ComboWeather->currentIndex(), 2) << way;
            }
            // The No before must leave the editor fully working: the same way of closing asks
            // again and this time goes through.
            testing::PushAnswer(Answer::Yes);
            close(*f);
            EXPECT_FALSE(f->isVisible()) << way << " " << change;
            EXPECT_EQ(f->result(), QDialog::Rejected);
        }
    }
    EXPECT_TRUE(All().empty());
}

TEST_F(Editor, cancelAfterAPhotoImport_asks_andTakesThePhotoBack) {
    auto f = New();
    const auto picked = tmp.path() / "pick.jpg";
    test::WriteBytes(picked, test::MakeJpeg(160, 120, test::Gradient()));
    // The name is queued first, because click() returns only after the file dialog has been
    // answered.
    testing::PushFileName(QString::fromStdString(picked.string()));
    f->ButtonImport->click();
    ASSERT_EQ(f->PhotoStrip->Count(), 1u);
    f->ButtonCancel->click();
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("入力した内容を破棄しますか？")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(photos.Count(), 1u);  // kept while the edit goes on

    // Thrown away: the photo goes with the edit, record and files.
    testing::PushAnswer(Answer::Yes);
    f->ButtonCancel->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(photos.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(photos.PhotoDir() / "201305" / "0.jpg"));
    EXPECT_FALSE(std::filesystem::exists(photos.PhotoDir() / "201305" / "thumbnail" / "0.jpg"));

    // Taken off the strip before OK: no entry refers to it, and it goes too;
    // the one the entry keeps stays.
    auto g = New();
    // The same file twice makes two photos with numbers of their own, so one can be dropped and
    // the other kept.
    testing::PushFileNames({QString::fromStdString(picked.string()), QString::fromStdString(picked.string())});
    g->ButtonImport->click();
    const std::vector<std::string> imported = g->PhotoStrip->PhotoNos();
    ASSERT_EQ(imported.size(), 2u);
    // Takes the photo off the strip; its record is removed when OK finds that no entry refers to
    // it.
    g->PhotoStrip->RemoveThumbnail(imported[1]);
    g->MemoText->setPlainText(QStringLiteral("苗"));
    g->ButtonOk->click();
    EXPECT_EQ(g->result(), QDialog::Accepted);
    EXPECT_NE(photos.FindPhoto(imported[0]), nullptr);
    EXPECT_EQ(photos.FindPhoto(imported[1]), nullptr);
}

// Changing an entry: what it showed when it opened is not a change.
TEST_F(Editor, change_closesWithoutAQuestion_untilSomethingIsChanged) {
    TNikkiDay* e = Put("2013", "5", "3", "old", {}, "雨");
    auto f = Change(e);
    f->ButtonCancel->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(testing::Messages().empty());
}

// Photos that were in the catalogue before the edit are treated otherwise than the edit's own
// imports: taken off the strip they leave the entry, but their record stays.
TEST_F(Editor, change_sameDay_keepsCreation_dropsUnknownPhotos_andRemovedThumbnails) {
    const std::string a = AddPhoto();
    const std::string b = AddPhoto();
    TNikkiDay* e = Put("2013", "5", "3", "before", {a, "99", b}, "曇り");
    auto f = Change(e);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("日記（変更）"));
    EXPECT_TRUE(f->LabelMode->isVisibleTo(f.get()));
    // A change stays within its month: year and month are locked, while the day can still be
    // picked.
    EXPECT_FALSE(f->ComboYear->isEnabled());
    EXPECT_FALSE(f->ComboMonth->isEnabled());
    EXPECT_EQ(f->ComboWeather->currentText(), QStringLiteral("曇り"));
    EXPECT_EQ(f->MemoText->toPlainText(), QStringLiteral("before"));
    EXPECT_EQ(f->PhotoStrip->PhotoNos(), (std::vector<std::string>{a, b}));  // 99 is not in the catalogue
    EXPECT_EQ(f->height(), 554);
    (*f->PhotoStrip)[0]->DeleteButton->click();
    f->MemoText->setPlainText(QStringLiteral("after"));
    f->ButtonOk->click();
    EXPECT_EQ(f->Mode, EntryMode::Change);
    EXPECT_EQ(e->Text, "after");
    EXPECT_EQ(e->SDate, "20130101000000");
    EXPECT_EQ(e->UDate.size(), 14u);
    EXPECT_EQ(e->Images, std::vector<std::string>{b});
    EXPECT_NE(photos.FindPhoto(a), nullptr);  // the photo itself stays
}

// The thumbnails are read after the window's first paint; an OK before
// they are shown keeps every photo of the entry, in its order.
TEST_F(Editor, thumbnailsComeAfterTheFirstPaint_andNoPhotoIsLostBefore) {
    const std::string a = AddPhoto(), b = AddPhoto();
    TNikkiDay* e = Put("2013", "5", "3", "photos", {a, b});
    auto f = Change(e, nullptr, false);
    EXPECT_TRUE(f->ThumbnailsWaiting());
    EXPECT_EQ(f->PhotoStrip->Count(), 0u);
    EXPECT_EQ(f->height(), 554);  // the strip's room is there from the start
    EXPECT_FALSE(f->Changed());
    f->ButtonOk->click();
    EXPECT_EQ(e->Images, (std::vector<std::string>{a, b}));

    auto g = Change(e);
    EXPECT_FALSE(g->ThumbnailsWaiting());
    EXPECT_EQ(g->PhotoStrip->PhotoNos(), (std::vector<std::string>{a, b}));
}

TEST_F(Editor, importGrowsTheDialog_andBadPicturesGoToTheErrorReport) {
    auto f = New();
    EXPECT_EQ(f->height(), 411);
    // The bottom panel with ＯＫ follows the bottom edge as the dialog grows,
    // and the strip comes in above it.
    const QSize bottomPanel = f->PanelOk->size();
    // The panel touches the left, right and bottom edges. Its one distance is at the top, the
    // dialog's height less its own, so the same check holds at 411 and at 554.
    EXPECT_EQ(test::EdgeDistances(f->PanelOk), QMargins(0, f->height() - bottomPanel.height(), 0, 0));
    EXPECT_EQ(test::Crowded(f.get()), std::vector<std::string>{});
    const auto picked = tmp.path() / "pick.jpg";
    test::WriteBytes(picked, test::MakeJpeg(400, 300, test::Gradient()));
    testing::PushFileName(QString::fromStdString(picked.string()));
    f->ButtonImport->click();
    EXPECT_EQ(f->height(), 554);
    EXPECT_EQ(test::EdgeDistances(f->PanelOk), QMargins(0, f->height() - bottomPanel.height(), 0, 0));
    EXPECT_EQ(test::Crowded(f.get()), std::vector<std::string>{});
    EXPECT_EQ(f->PhotoStrip->PhotoNos(), std::vector<std::string>{"0"});
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "thumbnail" / "0.jpg"));

    test::WriteBytes(tmp.path() / "bad.jpg", "nope");
    testing::PushFileName(QString::fromStdString((tmp.path() / "bad.jpg").string()));
    f->ButtonImport->click();
    // One file that fails is named with its reason, as one of several is.
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Warning);
    // Compares the start with the file name; the reason that follows is left open.
    EXPECT_TRUE(testing::Messages()[0].text.startsWith(QStringLiteral("次の写真を取り込めませんでした。\n\nbad.jpg\n")))
        << testing::Messages()[0].text.toStdString();
    EXPECT_EQ(f->PhotoStrip->Count(), 1u);
    // The wait cursor must be gone after an import, whether it worked or failed, or it would stay
    // over the whole program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A change keeps every photo the catalogue lists, also one whose thumbnail
// cannot be read (the strip shows a placeholder for it); only a number the
// catalogue no longer lists is dropped.
TEST_F(Editor, change_keepsEveryListedPhoto_evenWithoutItsThumbnail) {
    auto removeRecord = [this](const std::string& no) {
        std::string xml = test::ReadBytes(photos.FilePath());
        const auto at = xml.find("<NikkiPhoto no=\"" + no + "\">");
        // 13 is the length of "</NikkiPhoto>", so the cut runs from the opening tag to just behind
        // the closing one and leaves the neighbouring records whole.
        xml.erase(at, xml.find("</NikkiPhoto>", at) + 13 - at);
        test::WriteBytes(photos.FilePath(), xml);
        // As this computer's own change: a record that only vanished from
        // the file is not deleted on that account.
        photos.TakeFileAsOwn();
        photos.LoadFromFile();
    };
    struct Case {
        const char* name;
        // Run after the entry is saved and before the editor opens, so the editor meets the damage
        // when it fills its strip.
        std::function<void(const TNikkiPhoto&)> damage;
        bool kept;
        bool placeholder = false;  // in the strip: its thumbnail cannot be shown
    };
    const Case cases[] = {
        {"thumbnail deleted", [&](const TNikkiPhoto& p) { std::filesystem::remove(ThumbnailPath(photos, p)); }, true,
         true},
        {"thumbnail unreadable", [&](const TNikkiPhoto& p) { test::WriteBytes(ThumbnailPath(photos, p), "junk"); },
         true, true},
        // Its files may still be on their way from the other computer.
        {"reduced copy deleted, the record still kept at load",
         [&](const TNikkiPhoto& p) {
             std::filesystem::remove(ReducedPath(photos, p));
             photos.LoadFromFile();
         },
         true},
        {"record gone from the catalogue", [&](const TNikkiPhoto& p) { removeRecord(p.No); }, false},
    };
    // Every case writes on its own day, 1 to 4 May, so OK meets no other entry on the date and
    // asks nothing.
    int day = 1;
    for (const Case& c : cases) {
        const std::string a = AddPhoto(), b = AddPhoto(), last = AddPhoto();
        TNikkiDay* e = Put("2013", "5", std::to_string(day++), "photos", {a, b, last});
        // The middle photo is damaged, so the ones on either side show that order and places are
        // kept.
        c.damage(*photos.FindPhoto(b));
        auto f = Change(e);
        const std::vector<std::string> expected =
            c.kept ? std::vector<std::string>{a, b, last} : std::vector<std::string>{a, last};
        EXPECT_EQ(f->PhotoStrip->PhotoNos(), expected) << c.name;
        // When the record is gone, place 1 holds the last photo, which has its thumbnail; hence no
        // placeholder is expected there.
        EXPECT_EQ((*f->PhotoStrip)[1]->Placeholder, c.placeholder) << c.name;
        if (c.placeholder) {
            EXPECT_EQ((*f->PhotoStrip)[1]->Image->size(), QSize(130, 98)) << c.name;
            // A margin of 10 and two steps of 130 + 10 put the third picture at 290, so the
            // placeholder is as wide as a real thumbnail.
            EXPECT_EQ((*f->PhotoStrip)[2]->Image->x(), 10 + 2 * (130 + 10)) << c.name;  // the strip goes on after it
        }
        EXPECT_FALSE((*f->PhotoStrip)[0]->Placeholder) << c.name;
        // OK writes back what the strip holds, so a photo the strip had left out on opening would
        // be lost from the entry here without anyone touching it.
        f->ButtonOk->click();  // OK without touching anything
        EXPECT_EQ(f->Mode, EntryMode::Change) << c.name;
        EXPECT_EQ(e->Images, expected) << c.name;
    }
}

TEST_F(Editor, damagedPicture_asksFirst_noWritesNothing_yesImports) {
    auto f = New();
    const auto picked = tmp.path() / "cut.jpg";
    const std::string good = test::MakeJpeg(400, 300, test::Gradient());
    // Half a JPEG closed with the end-of-image marker FF D9: the file has a proper beginning and
    // end, but part of its picture is missing. That is a case for a question and not for an error.
    test::WriteBytes(picked, good.substr(0, good.size() / 2) + "\xFF\xD9");
    const QString question = QStringLiteral("「cut.jpg」\n\n写真の一部が壊れている可能性があります。取り込みますか？");

    testing::PushFileName(QString::fromStdString(picked.string()));
    testing::PushAnswer(Answer::No);
    f->ButtonImport->click();
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text, question);
    EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNoDefaultNo);
    EXPECT_EQ(f->PhotoStrip->Count(), 0u);
    EXPECT_EQ(photos.Count(), 0u);
    // After No neither the catalogue file nor anything in the photo folder may exist. The folder
    // itself is there because the editor makes it on opening.
    EXPECT_FALSE(std::filesystem::exists(photos.FilePath()));
    EXPECT_TRUE(std::filesystem::is_empty(photos.PhotoDir()));

    testing::ClearMessages();
    testing::PushFileName(QString::fromStdString(picked.string()));
    testing::PushAnswer(Answer::Yes);
    f->ButtonImport->click();
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{question});
    // The number is still 0: the import that was refused used none up.
    EXPECT_EQ(f->PhotoStrip->PhotoNos(), std::vector<std::string>{"0"});
    // The picked file is stored byte for byte, not as a newly encoded picture.
    EXPECT_EQ(test::ReadBytes(photos.PhotoDir() / "201305" / "0.jpg"), test::ReadBytes(picked));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Editor, importWhoseCatalogueCannotBeSaved_leavesTheEntryWithoutIt) {
    const std::string first = AddPhoto();
    // AddPhoto() has written the catalogue, so the file is there to be made read-only. The next
    // import can then copy its picture but not save its record.
    std::filesystem::permissions(photos.FilePath(), std::filesystem::perms::owner_read);
    TNikkiDay* e = Put("2013", "5", "3", "text", {first});
    auto f = Change(e);
    const auto picked = tmp.path() / "pick.jpg";
    testing::PushFileName(QString::fromStdString(picked.string()));
    f->ButtonImport->click();
    EXPECT_EQ(test::MessageTexts(),
              std::vector<QString>{QStringLiteral("次の写真を取り込めませんでした。\n\npick.jpg\n"
                                                  "写真の一覧を保存できなかったため、写真を取り込みませんでした。")});
    // Two reports for one failure: the editor's message names the picture that was not imported,
    // the notifier the store that was not saved.
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（NikkiPhoto）。"});
    EXPECT_EQ(f->PhotoStrip->PhotoNos(), std::vector<std::string>{first});
    // A picture without a record would be out of the catalogue's reach, so no copy may stay
    // behind.
    EXPECT_FALSE(std::filesystem::exists(photos.PhotoDir() / "201305" / "1.jpg"));
    f->ButtonOk->click();
    EXPECT_EQ(e->Images, std::vector<std::string>{first});
}

// ---- the selection dialog ---------------------------------------------------

class Selection : public Editor {
protected:
    // A member and not a local of Open(), because the dialog's RowYear points into it. The test's
    // dialog is gone before the fixture is.
    TWeekYearList week;
    // The week is collected here, so a test has to put its entries in first.
    std::unique_ptr<TDiarySelectDialog> Open(const std::string& month = "5") {
        nikki.CollectWeek(month, "1", week);
        auto d = std::make_unique<TDiarySelectDialog>(diary);
        d->RowYear = week.FindYear("2013");
        d->DateYear = "2013";
        d->DateMonth = month;
        d->show();
        return d;
    }
};

TEST_F(Selection, listsTheRowsEntries_withTheTitle) {
    Put("2013", "3", "2", "b");
    Put("2013", "3", "2", "a\r\nsecond line", {}, "晴れ");
    auto d = Open("3");
    EXPECT_EQ(d->LabelRow->text(), QStringLiteral("2013年3月"));
    ASSERT_EQ(d->EntryList->count(), 2);
    // Entries of one day keep the order they were put in, "b" before "a", and are not sorted by
    // text. The weather stands in brackets when there is one, and line breaks are shown as " / "
    // to keep an entry on one row.
    EXPECT_EQ(d->EntryList->item(0)->text(), QStringLiteral("[2日(土)]　b"));
    EXPECT_EQ(d->EntryList->item(1)->text(), QStringLiteral("[2日(土)(晴れ)]　a / second line"));
    // Enter at once must not reach 削除: the list has the focus.
    EXPECT_EQ(d->focusWidget(), d->EntryList);
}

TEST_F(Selection, delete_askedOnce_noChangesNothing_yesRemovesAndSaves) {
    Put("2013", "5", "3", "only");
    auto d = Open();
    d->ButtonDelete->click();
    // With nothing selected the click asks for a selection and gets no further.
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("日記を選択してください。")}));
    d->EntryList->setCurrentRow(0);
    testing::ClearMessages();
    testing::PushAnswer(Answer::No);
    d->ButtonDelete->click();
    EXPECT_EQ(test::MessageTexts(),
              (std::vector<QString>{QStringLiteral("選択中の日記を削除します。よろしいですか？")}));
    EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNoDefaultNo);  // Enter keeps the entry
    EXPECT_EQ(All().size(), 1u);
    // The row is still selected after No, so the next click asks again without a new selection.
    testing::PushAnswer(Answer::Yes);
    d->ButtonDelete->click();
    EXPECT_TRUE(All().empty());
    EXPECT_EQ(d->EntryList->count(), 0);
    EXPECT_TRUE(d->isVisible());
    // Looks into the file, because an entry removed in memory alone would be back at the next
    // start.
    EXPECT_EQ(Saved().find("only"), std::string::npos);
}

TEST_F(Selection, changeThroughTheEditor_refillsOnOk_notOnCancel) {
    TNikkiDay* e = Put("2013", "5", "3", "first");
    Put("2013", "5", "3", "other");
    auto d = Open();
    d->EntryList->setCurrentRow(0);
    // ButtonChange->click() returns only when the editor is closed, so what is to happen in it is
    // set up first. The cast is unchecked and holds because the editor is the window that this
    // click opens.
    test::WhenModal([](QWidget* w) {
        auto* f = static_cast<TDiaryEditor*>(w);
        f->MemoText->setPlainText(QStringLiteral("changed"));
        testing::PushAnswer(Answer::Yes);  // throw the change away
        f->ButtonCancel->click();          // キャンセル
    });
    d->ButtonChange->click();
    EXPECT_EQ(e->Text, "first");
    test::WhenModal([](QWidget* w) {
        auto* f = static_cast<TDiaryEditor*>(w);
        f->MemoText->setPlainText(QStringLiteral("changed"));
        testing::PushAnswer(Answer::No);  // the other entry of the 3rd stays separate
        f->ButtonOk->click();
    });
    d->ButtonChange->click();
    EXPECT_EQ(e->Text, "changed");
    // The list is filled again after OK, so the row shows the new text.
    EXPECT_EQ(d->EntryList->item(0)->text(), QStringLiteral("[3日(金)]　changed"));
    EXPECT_EQ(All()[1]->Text, "other");
}

// Several files from one dialog: in the order chosen, each its own number,
// with the progress dialog; a file that fails is named in one message and
// the others still go in.
TEST_F(Editor, severalFiles_importInOrder_andTheBrokenOneIsNamed) {
    const auto g = test::Gradient();
    struct Case {
        std::vector<std::pair<const char*, std::string>> files;
        std::vector<std::string> strip;
        // Whether the progress dialog must have been seen while the files were read.
        bool progress;
        const char* named;  // the file the message names; none when all went in
    };
    // The PNG cut to 60 bytes fails and takes no number, so its neighbours become 0 and 1. The
    // second case uses the same editor and goes on with 2 and 3.
    const Case cases[] = {
        {{{"a.heic", test::MakeHeic(160, 120, g)},
          {"壊れた.png", test::MakePng(160, 120, g).substr(0, 60)},
          {"c.webp", test::MakeWebp(160, 120, g)}},
         {"0", "1"},
         true,
         "壊れた.png"},
        {{{"a.png", test::MakePng(160, 120, g)}, {"b.jpg", test::MakeJpeg(160, 120, g)}}, {"2", "3"}, true, nullptr},
    };
    auto f = New();
    for (const Case& c : cases) {
        testing::ClearMessages();
        QStringList names;
        for (const auto& [name, bytes] : c.files) {
            const auto file = tmp.path() / name;
            test::WriteBytes(file, bytes);
            names.push_back(QString::fromStdString(file.string()));
        }
        // Takes the photos of the first case off the strip, so the second shows only its own. In
        // the first case the strip is still empty and there is nothing to remove.
        f->PhotoStrip->RemoveThumbnail("0");
        f->PhotoStrip->RemoveThumbnail("1");
        bool progressSeen = false;
        QTimer watch;
        // With interval 0 the timer fires whenever events are handled. As click() returns only
        // after the whole import, this is how the test gets to see the dialog in between.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* p = f->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
            // Once seen stays seen: the dialog is gone again when the flag is read.
            progressSeen = progressSeen || (p && p->isVisible());
        });
        watch.start();
        testing::PushFileNames(names);
        f->ButtonImport->click();
        watch.stop();
        EXPECT_EQ(f->PhotoStrip->PhotoNos(), c.strip);
        EXPECT_EQ(progressSeen, c.progress);
        if (c.named) {
            ASSERT_EQ(testing::Messages().size(), 1u);
            EXPECT_EQ(testing::Messages()[0].icon, Icon::Warning);
            EXPECT_TRUE(testing::Messages()[0].text.contains(QString::fromUtf8(c.named)))
                << testing::Messages()[0].text.toStdString();
            EXPECT_TRUE(testing::Messages()[0].text.contains(QStringLiteral("PNG ファイルが壊れています")));
        } else {
            EXPECT_TRUE(testing::Messages().empty());
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The original keeps its own format and suffix; the thumbnail is a .jpg for HEIC too.
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "0.heic"));
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "thumbnail" / "0.jpg"));
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "1.webp"));
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "2.png"));
}

// Among several files the damaged-picture question says which file it is
// about; and the strip scrolls to the newest photo, however many there are.
TEST_F(Editor, severalFiles_theQuestionNamesItsFile_andTheNewestIsInView) {
    auto f = New();
    const std::string good = test::MakeJpeg(400, 300, test::Gradient());
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        // The second of the eight files is the damaged one, so the question comes up in the middle
        // of the run and the rest has to follow after the answer.
        const auto file = tmp.path() / (i == 1 ? std::string("途中まで.jpg") : std::to_string(i) + ".jpg");
        test::WriteBytes(file, i == 1 ? good.substr(0, good.size() / 2) + "\xFF\xD9" : good);
        names.push_back(QString::fromStdString(file.string()));
    }
    testing::PushFileNames(names);
    testing::PushAnswer(Answer::No);
    f->ButtonImport->click();
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text,
              QStringLiteral("「途中まで.jpg」\n\n写真の一部が壊れている可能性があります。取り込みますか？"));
    // Eight files less the refused one make seven, so the newest has index 6.
    ASSERT_EQ(f->PhotoStrip->Count(), 7u);
    const TNikkiPhotoComponent* newest = (*f->PhotoStrip)[6];
    QWidget* viewport = f->PhotoScroller->viewport();
    // Picture and delete button must both lie wholly inside the visible part: contains() with a
    // rectangle fails if even one edge is cut off.
    for (QWidget* w : {static_cast<QWidget*>(newest->Image), static_cast<QWidget*>(newest->DeleteButton)}) {
        const QRect shown(w->mapTo(viewport, QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << w->objectName().toStdString();
    }
    const QRect first((*f->PhotoStrip)[0]->Image->mapTo(viewport, QPoint(0, 0)), (*f->PhotoStrip)[0]->Image->size());
    EXPECT_FALSE(viewport->rect().contains(first));  // the strip did scroll
}

TEST_F(Editor, severalFiles_cancelledInTheProgressDialog_stopsBetweenFiles) {
    auto f = New();
    QStringList names;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        const auto file = tmp.path() / name;
        test::WriteBytes(file, test::MakePng(120, 90, test::Gradient()));
        names.push_back(QString::fromStdString(file.string()));
    }
    // The person presses 中止 while the second file is up.
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* p = f->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
        // A value of 1 means that one file is done and the second is up. Cancelling then keeps the
        // first photo and leaves out the other three.
        if (p && p->isVisible() && p->value() == 1) {
            p->cancel();
        }
    });
    press.start();
    testing::PushFileNames(names);
    f->ButtonImport->click();
    press.stop();
    EXPECT_EQ(f->PhotoStrip->PhotoNos(), std::vector<std::string>{"0"});
    EXPECT_EQ(photos.Count(), 1u);
    // Stopping is the person's own choice and no failure, so nothing is reported.
    EXPECT_TRUE(testing::Messages().empty());
}

// One picture that takes long to read: the window keeps painting while the
// reader works, and 中止 in the progress window stops the reading itself,
// with nothing imported and nothing to tell.
TEST_F(Editor, aSlowPicture_theWindowPaints_andStopEndsTheReading) {
    auto f = New();
    const auto picked = tmp.path() / "large.png";
    test::WriteBytes(picked, test::MakePng(120, 90, test::Gradient()));
    const auto slow = tmp.path() / "slow-reader";
    // The reader is a program of its own, which lets a script that sleeps take its place. exec
    // turns the shell into the sleep, so ending the process ends the sleep as well and leaves no
    // child running.
    test::WriteBytes(slow, "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    // The reader is set for the whole program, not for this editor, so its path is kept and put
    // back below; later tests would otherwise read their pictures with the script.
    const std::filesystem::path real = PictureReader();
    SetPictureReader(slow, 120);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* p = f->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
        // Counts while the progress dialog is visible and cancels at the fifth tick, about a tenth
        // of a second after it appears. If events were not handled during the reading, the count
        // would stay below 5.
        if (p && p->isVisible() && ++ticks == 5) {
            p->cancel();
        }
    });
    tick.start(20);
    testing::PushFileName(QString::fromStdString(picked.string()));
    f->ButtonImport->click();
    tick.stop();
    SetPictureReader(real);
    EXPECT_GE(ticks, 5);  // events were handled while the reader ran
    EXPECT_EQ(f->PhotoStrip->Count(), 0u);
    EXPECT_EQ(photos.Count(), 0u);
    EXPECT_TRUE(testing::Messages().empty()) << test::MessageTexts().front().toStdString();
}

// Picture files dropped from the file manager onto the photo button (the strip
// is hidden before the first photo) and then onto the strip.
TEST_F(Editor, droppedPictureFiles_areImportedLikePickedOnes) {
    auto f = New();
    // Writes the named pictures and sends what a file manager's drag causes: first the enter
    // event, which the target has to accept, then the drop.
    auto drop = [&](QWidget* target, const std::vector<std::string>& names) {
        QList<QUrl> urls;
        for (const std::string& name : names) {
            const auto file = tmp.path() / name;
            test::WriteBytes(file, name.ends_with(".heic") ? test::MakeHeic(200, 150, test::Gradient())
                                                           : test::MakePng(200, 150, test::Gradient()));
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        }
        // Lives until the end of the lambda, so the paths have to be taken out of it while the
        // drop is being handled.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    };
    drop(f->ButtonImport, {"first.heic"});
    // The import may finish after the drop event has returned, so the test waits for the count.
    ASSERT_TRUE(test::WaitFor([&] { return f->PhotoStrip->Count() == 1; }));
    EXPECT_TRUE(f->PhotoScroller->isVisibleTo(f.get()));
    // A scroll area gets its drag and drop events through its viewport, so that is the target.
    drop(f->PhotoScroller->viewport(), {"second.png", "third.heic"});
    ASSERT_TRUE(test::WaitFor([&] { return f->PhotoStrip->Count() == 3; }));
    EXPECT_EQ(f->PhotoStrip->PhotoNos(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "1.png"));
    EXPECT_TRUE(std::filesystem::exists(photos.PhotoDir() / "201305" / "reduce" / "2.jpg"));

    // Text without files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("トマト"));
    // The refusal has to come at the enter event, as that is what shows the person that a drop
    // will not be taken.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->PhotoScroller->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(testing::Messages().empty());
}

}  // namespace
}  // namespace harvelle::ui

namespace harvelle::ui {
namespace {

// Near the bottom of the screen the editor that grows for its photo strip
// moves up, so that its OK button stays in reach; a failed import does not
// grow the window for an empty strip.
TEST_F(Editor, growingForThePhotoStrip_staysOnTheScreen_andAFailureDoesNotGrow) {
    auto f = New();
    const QRect area = AvailableArea(f.get());
    // Puts the lower edge of the frame 10 pixels above the end of the usable area; the + 1 is
    // there because QRect::bottom() is the last row inside. The strip needs 143 pixels more, so
    // the dialog can grow on the screen only by moving up.
    f->move(f->x(), area.bottom() + 1 - f->frameGeometry().height() - 10);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));

    test::WriteBytes(tmp.path() / "bad.jpg", "nope");
    testing::PushFileName(QString::fromStdString((tmp.path() / "bad.jpg").string()));
    f->ButtonImport->click();
    EXPECT_EQ(f->height(), 411);
    EXPECT_FALSE(f->PhotoScroller->isVisibleTo(f.get()));

    const auto picked = tmp.path() / "pick.jpg";
    test::WriteBytes(picked, test::MakeJpeg(400, 300, test::Gradient()));
    testing::PushFileName(QString::fromStdString(picked.string()));
    f->ButtonImport->click();
    EXPECT_EQ(f->height(), 554);
    // frameGeometry() includes the title bar, so moving up must not push that off the top either.
    EXPECT_TRUE(area.contains(f->frameGeometry())) << f->frameGeometry().y() << " " << f->frameGeometry().height();
    EXPECT_TRUE(area.contains(f->ButtonOk->mapToGlobal(f->ButtonOk->rect().bottomRight())));
}

// The photo dialog opens where the last one was closed, in the same run and
// in the next one, through the settings file.
TEST_F(Editor, photoDialog_remembersItsFolder_inARunAndAcrossRuns) {
    // The folder name is not ASCII, so it also has to come through the settings file unchanged.
    const auto folder = tmp.path() / "写真";
    std::filesystem::create_directories(folder);
    const auto picked = folder / "pick.jpg";
    test::WriteBytes(picked, test::MakeJpeg(160, 120, test::Gradient()));
    diary.Settings().LoadFromFile();
    {
        auto f = New();
        testing::PushFileName(QString::fromStdString(picked.string()));
        f->ButtonImport->click();
        testing::PushFileName(QString());  // cancelled
        // The folder is recorded when a dialog opens, so a second one is needed to see what the
        // first left behind.
        f->ButtonImport->click();
    }
    ASSERT_EQ(testing::FileDialogFolders().size(), 2u);
    EXPECT_EQ(testing::FileDialogFolders()[0], QString());  // nothing remembered yet
    EXPECT_EQ(testing::FileDialogFolders()[1], QString::fromStdString(folder.string()));

    // The next run reads it from the settings file.
    testing::ClearMessages();
    // A second diary on the same program folder knows what is on disk and nothing else, so the
    // folder can reach it only through the saved settings.
    Diary next(program, notifier);
    next.LoadSettingsAndTemplates();
    // The entries are not loaded in this run, so the year is put in by hand to give the editor a
    // date to start on.
    next.Entries().AddYear("2013");
    TDiaryEditor f(next);
    f.DateMonth = "5";
    f.DateDay = "3";
    f.show();
    testing::PushFileName(QString());
    f.ButtonImport->click();
    // Clearing the messages also emptied the list of folders, which held two before; the one here
    // is from this run.
    ASSERT_EQ(testing::FileDialogFolders().size(), 1u);
    EXPECT_EQ(testing::FileDialogFolders()[0], QString::fromStdString(folder.string()));
}

}  // namespace
}  // namespace harvelle::ui
