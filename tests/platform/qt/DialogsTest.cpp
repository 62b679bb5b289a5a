// The toolkit's own dialogs as the program opens them: centred exactly on
// their owner, their default buttons, and not a word of English.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>
#include <memory>
#include <string_view>

#include "controls/NumberField.h"
#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/DiaryViewer.h"
#include "favourites/FavouriteRegisterDialog.h"
#include "favourites/FavouritesListDialog.h"
#include "favourites/OkiniStore.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WebBrowser.h"
#include "platform/qt/WindowShow.h"
#include "print/qt/PrintDialog.h"
#include "search/SearchDialog.h"
#include "settings/AddYearDialog.h"
#include "settings/FirstStartDialog.h"
#include "settings/SettingsDialog.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "templates/TemplateEditDialog.h"
#include "templates/TemplateListDialog.h"
#include "templates/TemplateStore.h"

namespace harvelle::ui {
namespace {

// Message boxes and file dialogs really shown, with Qt's Japanese texts as
// the program loads them.
class RealDialogs : public ::testing::Test {
protected:
    // Every test gets a fixture of its own, and so a fresh owner window that no earlier dialog has
    // moved or resized.
    QDialog owner;

    void SetUp() override {
        // Paired with Enable in TearDown, so the switch holds for these tests only and the ones
        // that follow find the test hooks on again.
        testing::Disable();
        InstallTranslations(*qApp);
        // An explicit size and place: without a frame the owner spans x 100 to 699 and y 60 to
        // 509, so its centre is near (399, 284).
        owner.resize(600, 450);
        owner.move(100, 60);
        owner.show();
        // The frame's geometry can be relied on only once the window is really up. A fatal failure
        // here makes the framework skip the test's body, though TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    void TearDown() override { testing::Enable(); }

    // Compares the centres of the frames, title bars included, not of the client areas. One pixel
    // of slack is needed because a centre is rounded to whole pixels: an owner spanning 100 to 699
    // has its middle at 399.5, so a dialog of odd width can sit only half a pixel to one side of
    // it, and center() may then differ by one.
    void ExpectCentred(QWidget* dialog, const char* what) {
        const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 1) << what << " " << offset.x();
        EXPECT_LE(std::abs(offset.y()), 1) << what << " " << offset.y();
    }
};

// Any run of Latin letters that is not one of the allowed names.
QStringList EnglishWords(const QString& text, const QStringList& allowed = {}) {
    QStringList found;
    // At least two letters, so a lone mnemonic such as the Y in "はい(Y)" is no word, while "150 KB"
    // yields "KB". Being static, the expression is compiled once.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        // The whole run is compared, whatever its case: "jpg" in the list lets "JPG" pass, but not
        // "jpgs".
        if (!allowed.contains(w, Qt::CaseInsensitive)) {
            found << w;
        }
    }
    return found;
}

// Enter answers with the default button: yes for an ordinary question, no for
// one whose yes cannot be undone. The box sits on its owner's centre and its
// buttons are Japanese.
TEST_F(RealDialogs, messageBox_centred_japaneseButtons_enterTakesTheDefault) {
    struct Case {
        Buttons buttons;
        Answer enter;
        QStringList captions;
    };
    const Case cases[] = {
        {Buttons::Ok, Answer::Ok, {QStringLiteral("OK")}},
        {Buttons::YesNo, Answer::Yes, {QStringLiteral("はい"), QStringLiteral("いいえ")}},
        {Buttons::YesNoDefaultNo, Answer::No, {QStringLiteral("はい"), QStringLiteral("いいえ")}},
        {Buttons::YesNoCancel,
         Answer::Yes,
         {QStringLiteral("はい"), QStringLiteral("いいえ"), QStringLiteral("キャンセル")}},
    };
    for (const Case& c : cases) {
        QStringList captions;
        // Set up before ShowMessage, which does not return until the box is answered. The lambda
        // may capture by reference because the call ends within the same turn of the loop.
        test::WhenModal([&](QWidget* m) {
            ExpectCentred(m, "message box");
            for (QAbstractButton* b : m->findChildren<QAbstractButton*>()) {
                // Reduces a caption to its plain word: "はい(&Y)" becomes "はい(Y)", then "はい". The
                // ampersand has to go first, since the pattern allows just one character between
                // the brackets. text() hands back a copy, so the button keeps its caption.
                captions << b->text().remove(QLatin1Char('&')).remove(QRegularExpression(QStringLiteral("\\(.\\)")));
            }
            // The key goes to the box and not to one of its buttons, so the answer shows which
            // button the box treats as its default.
            QTest::keyClick(m, Qt::Key_Return);
        });
        const Answer a = ShowMessage(&owner, QStringLiteral("よろしいですか？"), Icon::Information, c.buttons);
        EXPECT_EQ(a, c.enter) << static_cast<int>(c.buttons);
        // Both lists are sorted because the order in which the buttons are found is not what is
        // being tested.
        captions.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(captions, expected) << static_cast<int>(c.buttons);
    }
}

// A question that wraps keeps its last words together: its last line is
// never 「か？」 alone.
TEST_F(RealDialogs, messageBox_aWrappedQuestionKeepsItsEndTogether) {
    const QString question = QStringLiteral("選択中の日記と、この日の作業の記録（12件）を削除します。よろしいですか？");
    int lines = 0;
    QString last;
    test::WhenModal([&](QWidget* m) {
        auto* label = m->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // A label does not tell where it breaks its lines, so the same text is laid out again with
        // the label's font and width, and the breaks are read from that.
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line is asked for its range: only then is it known
            // how much text fits. Each turn overwrites `last`, so after the loop it holds the
            // final line.
            line.setLineWidth(label->contentsRect().width());
            last = label->text().mid(line.textStart(), line.textLength());
            ++lines;
        }
        layout.endLayout();
        // Closes the box so that ShowMessage returns. The answer does not matter here and is
        // ignored.
        QTest::keyClick(m, Qt::Key_Escape);
    });
    ShowMessage(&owner, question, Icon::Information, Buttons::YesNoDefaultNo);
    // Zero lines would mean that the label was never laid out, and the length check below would
    // then be about an empty text.
    ASSERT_GE(lines, 1);
    // U+2060 is the word joiner, an invisible character that forbids a line break. It is taken out
    // so that only characters one can see are counted.
    last.remove(QChar(0x2060));
    // A last line of 「か？」 counts 2 and fails, 「よろしいですか？」 counts 8 and passes. A question that fits
    // on one line passes too, as its last line is the whole text.
    EXPECT_GE(last.size(), 5) << lines << " lines, the last: " << last.toStdString();
}

TEST_F(RealDialogs, addYearAndProgressWindows_centredOnTheirOwner) {
    test::TempFolder tmp;
    test::RecordingNotifier notifier;
    Diary diary(tmp.Program(), notifier);
    TAddYearDialog add(diary, &owner);
    // Checked after exec(): without it the test would pass even if the lambda with the centring
    // check had never run.
    bool seen = false;
    test::WhenModal([&](QWidget* m) {
        seen = true;
        ExpectCentred(m, "年を追加");
        static_cast<QDialog*>(m)->reject();
    });
    add.exec();
    EXPECT_TRUE(seen);

    Centred<QProgressDialog> progress(QString(), QStringLiteral("中止"), 0, 3, &owner);
    // The text is set before the window is shown, so the size that gets centred already allows for
    // both lines.
    progress.setLabelText(QStringLiteral("写真を取り込んでいます（1 / 3）\nトマト.jpg"));
    progress.setWindowModality(Qt::WindowModal);
    // Shown by hand, since a progress dialog left to itself waits for its minimum duration before
    // it appears. show() does not block, so the check can follow directly instead of running
    // inside WhenModal.
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    ExpectCentred(&progress, "progress");
}

// The photo dialog: every text Japanese (sizes and kinds of files too), and
// each column as wide as its texts.
TEST_F(RealDialogs, fileDialog_japanese_withReadableColumns) {
    test::TempFolder tmp;
    std::filesystem::create_directories(tmp.path() / "苗");
    // Large enough for the size column to speak of kilobytes rather than bytes, so that the unit's
    // text is tested as well.
    test::WriteBytes(tmp.path() / "トマト.jpg", std::string(150000, 'x'));
    const QStringList allowed = {QStringLiteral("KB"),   QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                 QStringLiteral("JPEG"), QStringLiteral("jpe"),  QStringLiteral("png"),
                                 QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("hif"),
                                 QStringLiteral("webp")};
    QStringList english;
    QStringList narrow;
    bool listed = false;
    test::WhenModal([&](QWidget* m) {
        auto* view = m->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The file model reads the folder in the background, so the rows turn up some time after
        // the dialog does. Two are expected: the folder 苗 and the photo. With no tree view the
        // test ends up with `listed` false instead of a null access.
        listed = view && test::WaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 5000);
        // Lets pending events run before the column widths are read.
        QTest::qWait(100);
        // Notes each foreign word with the place it was found, so one run reports them all instead
        // of stopping at the first.
        const auto check = [&](const QString& where, const QString& text) {
            for (const QString& w : EnglishWords(text, allowed)) {
                english << where + QStringLiteral(": ") + w;
            }
        };
        for (QLabel* l : m->findChildren<QLabel*>()) {
            if (l->isVisible()) {
                check(QStringLiteral("label"), l->text());
            }
        }
        for (QAbstractButton* b : m->findChildren<QAbstractButton*>()) {
            if (b->isVisible()) {
                check(QStringLiteral("button"), b->text());
                check(QStringLiteral("tooltip"), b->toolTip());
            }
        }
        // Every entry of the list is checked, not just the one showing, because the others appear
        // as soon as the list is opened.
        for (QComboBox* c : m->findChildren<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < c->count(); ++i) {
                check(QStringLiteral("filter"), c->itemText(i));
            }
        }
        if (view) {
            QAbstractItemModel* model = view->model();
            const QFontMetrics fm(view->font());
            for (int col = 0; col < model->columnCount(view->rootIndex()); ++col) {
                const QString head = model->headerData(col, Qt::Horizontal).toString();
                check(QStringLiteral("header"), head);
                // The width needed starts from the heading, in the header's own font, and grows
                // with each cell below.
                int widest = view->header()->fontMetrics().horizontalAdvance(head);
                for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                    const QString text = model->index(row, col, view->rootIndex()).data().toString();
                    // Column 0 holds the names of files, which belong to the person and may be in
                    // any language, so only the other columns are checked for foreign words.
                    if (col > 0) {
                        check(QStringLiteral("column %1").arg(col), text);
                    }
                    // The first column also draws an icon before the name, hence the 40 pixels
                    // more. A name 100 pixels wide makes `widest` 140, and with the margin of 8
                    // below the column must be at least 148 wide.
                    widest = std::max(widest, fm.horizontalAdvance(text) + (col == 0 ? 40 : 0));
                }
                if (view->header()->sectionSize(col) < widest + 8) {
                    narrow << QStringLiteral("%1: %2 < %3").arg(head).arg(view->header()->sectionSize(col)).arg(widest);
                }
            }
        }
        // Rejecting ends AskOpenFileNames, which must then give back an empty list.
        static_cast<QDialog*>(m)->reject();
    });
    const QStringList picked =
        AskOpenFileNames(&owner, QStringLiteral("写真を取り込む"), QString::fromStdString(tmp.path().string()),
                         QStringLiteral("写真 (*.jpg *.jpeg);;すべてのファイル (*)"));
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(listed);
    EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(narrow.isEmpty()) << narrow.join(QStringLiteral(", ")).toStdString();
}

// A save is proposed in the documents folder, or in the home folder where
// there is none (never in the folder the program was started from).
TEST(SaveNames, proposedInTheDocumentsFolder_elseAtHome) {
    test::TempFolder home;
    test::ScopedEnv homeEnv("HOME", home.path());
    // The desktop's configuration folder can name another documents folder. Pointing it into the
    // empty home keeps the settings of whoever runs the test out of the result.
    test::ScopedEnv xdg("XDG_CONFIG_HOME", home.path() / ".config");
    EXPECT_EQ(DocumentsFile(QStringLiteral("a.csv")), QString::fromStdString((home.path() / "a.csv").string()));
    // Made between two calls in the same process, so the second answer has to come from a fresh
    // look at the disk and not from a remembered one.
    std::filesystem::create_directory(home.path() / "Documents");
    EXPECT_EQ(DocumentsFile(QStringLiteral("a.csv")),
              QString::fromStdString((home.path() / "Documents" / "a.csv").string()));
}

// A save dialog puts its suffix on the typed name before it asks whether to
// replace a file: "季節" asks about the existing 季節.pdf; a new name is
// taken with the suffix and without a question.
TEST_F(RealDialogs, saveDialog_addsTheSuffixBeforeTheReplaceQuestion) {
    test::TempFolder tmp;
    test::WriteBytes(tmp.path() / "季節.pdf", "%PDF-1.4");
    // The proposal's folder is where the dialog opens, so the bare names typed below are taken to
    // lie in `tmp`.
    const QString proposed = QString::fromStdString((tmp.path() / "2024年.pdf").string());
    struct Case {
        const char* typed;
        bool asks;
        const char* chosen;
    };
    // The last case has a dot in its name: 「春」 must not be taken for a suffix, so the result is
    // 2024.春.pdf and not 2024.春.
    const Case cases[] = {
        {"季節", true, ""}, {"季節.pdf", true, ""}, {"新しい", false, "新しい.pdf"}, {"2024.春", false, "2024.春.pdf"}};
    for (const Case& c : cases) {
        QString question;
        test::WhenModal([&](QWidget* m) {
            auto* edit = m->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromUtf8(c.typed));
            if (c.asks) {
                // Set up before Return is pressed, because the question runs its own event loop
                // inside that key press. A second handler is added only where a question is
                // expected.
                test::WhenModal([&](QWidget* box) {
                    question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
                    static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
                });
            }
            QTest::keyClick(edit, Qt::Key_Return);
            // After No the file dialog stays open for another name, and it has to be rejected for
            // AskSaveFileName to return. Where no question was asked, Return has already closed
            // it.
            if (m->isVisible()) {
                static_cast<QDialog*>(m)->reject();
            }
        });
        const QString chosen = AskSaveFileName(&owner, QStringLiteral("PDF で保存"), proposed,
                                               QStringLiteral("PDF ファイル (*.pdf)"), QStringLiteral("pdf"));
        if (c.asks) {
            // The dot is the proof: the typed 「季節」 has none, so finding 「季節.」 in the question
            // shows that the suffix was added before the question was put.
            EXPECT_TRUE(question.contains(QStringLiteral("季節."))) << question.toStdString();
            EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
        } else {
            EXPECT_EQ(chosen, QString::fromStdString((tmp.path() / c.chosen).string()));
        }
    }
}

// The pages' right-click menu: three Japanese entries, and no way to save a
// page or show its source.
TEST(BrowserMenu, onlyBackForwardAndReload_inJapanese) {
    TWebBrowser b;
    // The caller owns the menu. Being declared after the browser, it is destroyed before it.
    std::unique_ptr<QMenu> menu(b.MakeContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << a->text();
    }
    // The complete list is compared, so an entry too many fails the test just as a missing or
    // reordered one does.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("戻る"), QStringLiteral("進む"), QStringLiteral("再読み込み")}));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());  // nothing to go back to yet
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
}

}  // namespace
}  // namespace harvelle::ui

namespace harvelle::ui {
namespace {

// Where `a` comes before `b` when a window is read from the top left to the
// bottom right: wholly above it, or beside it on the left.
bool ReadBefore(const QRect& a, const QRect& b) {
    // bottom() is the last row inside the rectangle: one at y 0 with a height of 20 ends at 19, so
    // a neighbour starting at 20 lies wholly below it.
    if (a.bottom() < b.top()) {
        return true;
    }
    // Sharing a single pixel row is enough to be side by side, so a label-high button next to a
    // taller field counts as the same row. Rectangles that overlap both ways come before each
    // other in neither direction and are never reported.
    const bool sameRow = a.top() <= b.bottom() && b.top() <= a.bottom();
    return sameRow && a.right() < b.left();
}

// The controls Tab reaches, in order, from the first one of the window.
std::vector<QWidget*> TabChain(QWidget* window) {
    std::vector<QWidget*> chain;
    // A control with a focus proxy is left out because the focus lands on the proxy, which is in
    // the chain itself. isVisibleTo leaves out what is hidden within the window, such as the pages
    // of tabs not chosen.
    const auto reachable = [window](QWidget* w) {
        return w != window && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
               !w->focusProxy() && w->window() == window;
    };
    QWidget* first = window->nextInFocusChain();
    // The focus chain is a ring that runs through the window itself, so coming back to the window
    // means that nothing is reachable. The result is then empty.
    while (first != window && !reachable(first)) {
        first = first->nextInFocusChain();
    }
    for (QWidget* w = first; w != window;) {
        chain.push_back(w);
        // Moves on at least one step before testing, otherwise the loop would stay on the control
        // just added.
        do {
            w = w->nextInFocusChain();
        } while (w != window && w != first && !reachable(w));
        if (w == first) {
            break;
        }
    }
    return chain;
}

// Each step of the Tab key goes on in reading order (the last one returns to
// the first control).
QStringList OutOfOrder(QWidget* window) {
    QStringList wrong;
    const std::vector<QWidget*> chain = TabChain(window);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        // Controls may sit in different containers, so their corners are converted to the window's
        // coordinates before they are compared.
        const QRect prev(chain[i - 1]->mapTo(window, QPoint(0, 0)), chain[i - 1]->size());
        const QRect next(chain[i]->mapTo(window, QPoint(0, 0)), chain[i]->size());
        // Only a step that clearly goes back is wrong. From a field at the top right to one at the
        // lower left is fine, as the latter is not read before the former.
        if (ReadBefore(next, prev)) {
            wrong << chain[i - 1]->objectName() + QStringLiteral(" → ") + chain[i]->objectName();
        }
    }
    return wrong;
}

}  // namespace
}  // namespace harvelle::ui

namespace harvelle::ui {
namespace {

TEST(TabOrder, followsTheLayout_inEveryDialog) {
    testing::ClearMessages();
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    Diary diary(program, notifier);
    TNikki& nikki = diary.Entries();
    nikki.AddYear("2013");
    TNikkiTemplateList& templates = diary.Templates();
    templates.LoadFromFile();
    diary.Settings().LoadFromFile();
    test::FixedToday today{2013, 5, 3};
    diary.Favourites().Add(std::make_unique<TOkini>(TOkini{"菜園の広場", "https://example.com/", "基本"}));
    // Two of the dialogs below take their row from this list, so it is declared before the windows
    // and outlives them, as `diary` does.
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);

    std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> windows;
    {
        auto editor = std::make_unique<TDiaryEditor>(diary);
        // The date, and the rows and template of the dialogs further down, are set before show(),
        // so each window opens with something to display.
        editor->DateMonth = "5";
        editor->DateDay = "3";
        windows.emplace_back("日記", std::move(editor));
        auto search = std::make_unique<TSearchDialog>(diary);
        windows.emplace_back("日記検索", std::move(search));
        auto settings = std::make_unique<TSettingsDialog>(diary);
        windows.emplace_back("設定", std::move(settings));
        auto add = std::make_unique<TAddYearDialog>(diary);
        windows.emplace_back("年を追加", std::move(add));
        auto first = std::make_unique<TFirstStartDialog>(diary);
        windows.emplace_back("初期設定", std::move(first));
        auto selection = std::make_unique<TDiarySelectDialog>(diary);
        selection->RowYear = week.FindYear("2013");
        selection->DateYear = "2013";
        selection->DateMonth = "5";
        windows.emplace_back("日記の選択", std::move(selection));
        auto viewer = std::make_unique<TDiaryViewer>(diary);
        viewer->RowYear = week.FindYear("2013");
        windows.emplace_back("日記の表示", std::move(viewer));
        auto templateList = std::make_unique<TTemplateListDialog>(diary);
        windows.emplace_back("定型文", std::move(templateList));
        auto templateEdit = std::make_unique<TTemplateEditDialog>();
        templateEdit->Template = templates[0];
        windows.emplace_back("定型文の編集", std::move(templateEdit));
        auto favourite = std::make_unique<TFavouriteDialog>(diary);
        windows.emplace_back("お気に入りの登録", std::move(favourite));
        auto favourites = std::make_unique<TFavouritesListDialog>(diary);
        windows.emplace_back("お気に入りの一覧", std::move(favourites));
        windows.emplace_back("印刷・PDF", std::make_unique<TPrintDialog>(diary, 2013, 5));
    }
    for (auto& [name, window] : windows) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << name;
        // The viewer's one control is its save button (its photos take clicks only).
        const std::size_t controls = std::string_view(name) == "日記の表示" ? 1u : 2u;
        // A chain with fewer than two controls has no step to compare and would pass OutOfOrder
        // unnoticed, hence a least length first.
        EXPECT_GE(TabChain(window.get()).size(), controls) << name;
        const QStringList wrong = OutOfOrder(window.get());
        EXPECT_TRUE(wrong.isEmpty()) << name << ": " << wrong.join(QStringLiteral(", ")).toStdString();
        if (auto* settings = dynamic_cast<TSettingsDialog*>(window.get())) {
            // The first check saw only the page in front, since controls of a hidden page are not
            // reachable. The second page needs a check of its own.
            settings->Tabs->setCurrentIndex(1);
            const QStringList layoutTab = OutOfOrder(window.get());
            EXPECT_TRUE(layoutTab.isEmpty()) << "レイアウト: " << layoutTab.join(QStringLiteral(", ")).toStdString();
            settings->FieldRowHeight->setText(QStringLiteral("100"));
        }
        window->hide();
    }
}

// Enter presses the focused button of a dialog, not the dialog's default.
TEST(EnterKey, pressesTheFocusedButtonOfADialog) {
    testing::ClearMessages();
    test::TempFolder tmp;
    test::RecordingNotifier notifier;
    Diary diary(tmp.Program(), notifier);
    diary.Entries().AddYear("2013");
    diary.Settings().LoadFromFile();
    TSettingsDialog settings(diary);
    settings.show();
    // Keyboard focus belongs to the active window, so the window is activated and waited for
    // before a button is given the focus.
    QApplication::setActiveWindow(&settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    // 削除 with no year chosen: its message says the key reached it.
    settings.ButtonDelete->setFocus();
    QTest::keyClick(settings.ButtonDelete, Qt::Key_Return);
    // The wait is fatal on failure, so a press that has no effect ends the test here.
    ASSERT_TRUE(test::WaitFor([] { return !testing::Messages().empty(); }, 2000));
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{QStringLiteral("削除する年を選択してください。")}));
    // 追加 opens the add-year dialog.
    bool opened = false;
    // Prepared before the key press, as the dialog it opens has to be closed from within. The
    // object name tells that it was the add-year dialog, not some other window.
    test::WhenModal([&](QWidget* m) {
        opened = m->objectName() == QStringLiteral("AddYearDialog");
        static_cast<QDialog*>(m)->reject();
    });
    settings.ButtonAdd->setFocus();
    QTest::keyClick(settings.ButtonAdd, Qt::Key_Return);
    // `opened` is polled rather than read at once, so the test does not depend on the dialog
    // having opened by the time keyClick returns.
    EXPECT_TRUE(test::WaitFor([&] { return opened; }, 5000));
    settings.done(QDialog::Rejected);
}

// In the year dialogs Enter in the year goes on to OK, and Enter there
// presses it: a refused year is told.
TEST(EnterKey, inTheYearField_goesOnToOk_andPressesIt) {
    testing::ClearMessages();
    test::TempFolder tmp;
    test::RecordingNotifier notifier;
    Diary diary(tmp.Program(), notifier);
    diary.Entries().AddYear("2013");
    TAddYearDialog add(diary);
    add.show();
    QApplication::setActiveWindow(&add);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&add));
    add.FieldYear->setFocus();
    // A year that will be refused: the message then proves that OK was really pressed, which an
    // accepted year would not show.
    add.FieldYear->setText(QStringLiteral("12"));
    QTest::keyClick(add.FieldYear, Qt::Key_Return);
    // The first Enter must only move the focus. The second, sent to OK, is the one that submits
    // the year.
    EXPECT_TRUE(add.ButtonOk->hasFocus());
    QTest::keyClick(add.ButtonOk, Qt::Key_Return);
    ASSERT_TRUE(test::WaitFor([] { return !testing::Messages().empty(); }, 2000));
    // Only the opening is compared, the refused text in its brackets. Reading the first message is
    // sound because the wait above has made sure there is one.
    EXPECT_TRUE(test::MessageTexts()[0].startsWith(QStringLiteral("「12」"))) << test::MessageTexts()[0].toStdString();
    add.done(QDialog::Rejected);
}

}  // namespace
}  // namespace harvelle::ui
