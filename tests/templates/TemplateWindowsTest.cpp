/*
 * Drives the template list window and the template editor through their widgets, then checks the
 * list in memory, the file on disk and the messages shown. The list window works on the templates
 * of a Diary; closing it numbers them by row and saves them. The editor works on a single template
 * through a pointer and writes to it only when its input is accepted. Rows in the window count
 * from 1, while the list and the grid items count from 0, so row 2 is list[1].
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "platform/Cp932.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "templates/TemplateEditDialog.h"
#include "templates/TemplateListDialog.h"

namespace harvelle::ui {
namespace {

class TemplateDialogs : public test::DiaryTest {
protected:
    // Bound to the diary of the base class, which is constructed before this member, so the
    // reference is valid from the start.
    TNikkiTemplateList& list = diary.Templates();

    // Also called directly between the cases of a test. It overwrites all three fields of every
    // slot, so whatever the load brought back from an earlier case does not matter.
    void SetUp() override {
        testing::ClearMessages();
        list.LoadFromFile();
        for (std::size_t i = 0; i < list.Count(); ++i) {
            list[i]->Order = static_cast<int>(i) + 1;
            list[i]->Title = "t" + std::to_string(i + 1);
            list[i]->Text = "text " + std::to_string(i + 1);
        }
    }

    std::unique_ptr<TTemplateListDialog> Open() {
        auto d = std::make_unique<TTemplateListDialog>(diary);
        d->show();
        return d;
    }

    // The titles in file order and their order values, after a load.
    std::vector<std::string> Saved() {
        // Reads through a list of its own, so the result shows what was written and not what the
        // window left in memory.
        TNikkiTemplateList back(program, notifier);
        back.LoadFromFile();
        std::vector<std::string> out;
        for (std::size_t i = 0; i < back.Count(); ++i) {
            out.push_back(back[i]->Title + "=" + std::to_string(back[i]->Order));
        }
        return out;
    }
};

TEST_F(TemplateDialogs, movesAndClose_giveTheRowsAsOrder) {
    struct Case {
        int select;
        // Pointers to members let the table name the buttons before a window exists; each is
        // applied to the window opened for its case.
        std::vector<QPushButton * TTemplateListDialog::*> presses;
        int selectedAfter;
        std::vector<std::string> orders;  // Order of t1..t10 after closing
    };
    // Pressing Up twice on row 3 takes t3 to row 1 and shifts t1 and t2 down to 2 and 3. Up on the
    // first row and Down on the last change nothing, and the selection stays on the row that
    // moved.
    const Case cases[] = {
        {3,
         {&TTemplateListDialog::ButtonUp, &TTemplateListDialog::ButtonUp},
         1,
         {"t1=2", "t2=3", "t3=1", "t4=4", "t5=5", "t6=6", "t7=7", "t8=8", "t9=9", "t10=10"}},
        {1,
         {&TTemplateListDialog::ButtonUp},
         1,
         {"t1=1", "t2=2", "t3=3", "t4=4", "t5=5", "t6=6", "t7=7", "t8=8", "t9=9", "t10=10"}},
        {10,
         {&TTemplateListDialog::ButtonDown},
         10,
         {"t1=1", "t2=2", "t3=3", "t4=4", "t5=5", "t6=6", "t7=7", "t8=8", "t9=9", "t10=10"}},
        {9,
         {&TTemplateListDialog::ButtonDown},
         10,
         {"t1=1", "t2=2", "t3=3", "t4=4", "t5=5", "t6=6", "t7=7", "t8=8", "t9=10", "t10=9"}},
    };
    for (const Case& c : cases) {
        SetUp();
        auto d = Open();
        d->SelectRow(c.select);
        for (auto button : c.presses) {
            ((*d).*button)->click();
        }
        EXPECT_EQ(d->SelectedRow(), c.selectedAfter);
        d->ButtonClose->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(Saved(), c.orders) << c.select;  // the file keeps the list's order
    }
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(TemplateDialogs, closeWithoutChanges_stillNumbersAndSaves) {
    // A second diary on the same folder. SetUp() numbered the templates of the first one in memory
    // only, so this one starts without a file.
    Diary other(program, notifier);
    TNikkiTemplateList& fresh = other.Templates();
    fresh.LoadFromFile();  // no file: ten Order 0
    auto d = std::make_unique<TTemplateListDialog>(other);
    d->show();
    EXPECT_EQ(d->TemplateGrid->horizontalHeaderItem(0)->text(), QStringLiteral("略称（ボタン名）"));
    EXPECT_EQ(d->TemplateGrid->horizontalHeaderItem(1)->text(), QStringLiteral("文"));
    EXPECT_EQ(d->SelectedRow(), 1);
    d->close();  // the window's close box
    EXPECT_EQ(Saved(), (std::vector<std::string>{"=1", "=2", "=3", "=4", "=5", "=6", "=7", "=8", "=9", "=10"}));
}

TEST_F(TemplateDialogs, editor_acceptsTheEmptyPair_refusesATitleWithoutPhrase) {
    TNikkiTemplate t{1, "old", "old text"};
    struct Case {
        QString title, text;
        bool accepted;
    };
    // An empty pair is a legal way to blank a template, and a phrase may stand without a title.
    // Only a title without a phrase is refused. The spaces in the last title must be kept, not
    // trimmed.
    const Case cases[] = {
        {QString(), QString(), true},
        {QString(), QStringLiteral("phrase"), true},
        {QStringLiteral("名前"), QString(), false},
        {QStringLiteral(" 名前 "), QStringLiteral("一\n二"), true},
    };
    for (const Case& c : cases) {
        testing::ClearMessages();
        t = {1, "old", "old text"};
        TTemplateEditDialog e;
        // Set before show(), because the fields must already hold the old values once the window
        // is up.
        e.Template = &t;
        e.show();
        EXPECT_EQ(e.EditTitle->text(), QStringLiteral("old"));
        e.EditTitle->setText(c.title);
        e.MemoPhrase->setPlainText(c.text);
        e.ButtonOk->click();
        if (c.accepted) {
            EXPECT_EQ(e.result(), QDialog::Accepted);
            EXPECT_EQ(t.Title, c.title.toStdString());
            // The text box works with bare \n, while the template stores \r\n, so "一\n二" is kept
            // as "一\r\n二".
            EXPECT_EQ(t.Text, QString(c.text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString());
            EXPECT_TRUE(testing::Messages().empty());
        } else {
            // After a refusal the window stays open with the focus on the empty phrase, and the
            // template keeps its old title.
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("内容を入力してください。")}));
            EXPECT_EQ(t.Title, "old");
            EXPECT_EQ(e.focusWidget(), e.MemoPhrase);
        }
    }
}

TEST_F(TemplateDialogs, changeThroughTheList_cancelChangesNothing_okUpdatesTheRow) {
    auto d = Open();
    d->SelectRow(2);
    // Arranged before the click, because the editor is modal: the code after click() runs only
    // once the editor is closed again.
    test::WhenModal([](QWidget* w) {
        // The cast is unchecked and relies on the editor being the modal window that this click
        // opens.
        auto* e = static_cast<TTemplateEditDialog*>(w);
        e->EditTitle->setText(QStringLiteral("changed"));
        e->ButtonCancel->click();  // キャンセル
    });
    d->ButtonChange->click();
    EXPECT_EQ(list[1]->Title, "t2");

    test::WhenModal([](QWidget* w) {
        auto* e = static_cast<TTemplateEditDialog*>(w);
        e->EditTitle->setText(QStringLiteral("水やり"));
        e->MemoPhrase->setPlainText(QStringLiteral("朝の水やり"));
        e->ButtonOk->click();
    });
    d->ButtonChange->click();
    EXPECT_EQ(list[1]->Title, "水やり");
    EXPECT_EQ(d->TemplateGrid->item(1, 0)->text(), QStringLiteral("水やり"));
    EXPECT_EQ(d->TemplateGrid->item(1, 1)->text(), QStringLiteral("朝の水やり"));
    d->ButtonClose->click();
    EXPECT_EQ(Saved()[1], "水やり=2");
}

TEST_F(TemplateDialogs, changeWithoutASelectedRow_saysSo) {
    auto d = Open();
    // A row is selected when the window opens, so the selection has to be cleared to reach this
    // message.
    d->TemplateGrid->clearSelection();
    d->ButtonChange->click();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("テンプレートを選択してください。")}));
}

}  // namespace
}  // namespace harvelle::ui
