#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <functional>
#include <optional>

#include "controls/WeekGrid.h"
#include "mainwindow/DataWatcher.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Program.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/qt/WebBrowser.h"
#include "records/SagyouStore.h"
#include "records/qt/CropWindow.h"
#include "store/NikkiSetting.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle::ui {
namespace {

const std::string kOneYear = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><nikki_year target=\"2013\"/></data>";

class MainWindow : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::FixedToday today{2013, 5, 3};
    test::RuntimeFolder runtime{tmp.path()};

    void SetUp() override { testing::ClearMessages(); }

    std::unique_ptr<TMainWindow> Make() {
        auto w = std::make_unique<TMainWindow>(program);
        w->BrowserWaitMs = 3000;
        // Without a diary file the first-start dialog would open; the tests
        // that are about it set their own answer.
        w->FirstStartDialog = [](Diary&) { return false; };
        return w;
    }

    void Show(TMainWindow& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(test::WaitFor([&] { return w.FirstStartChecked; }));  // it runs after the showing
        // The favourites page follows the two site pages.
        ASSERT_TRUE(test::WaitFor([&] { return w.OkiniPageShown; }));
    }

    // The diary tab is laid out at its size once it is shown; its first
    // visit opens the help, closed here.
    void ShowDiaryTab(TMainWindow& w) {
        test::WhenModal([](QWidget* m) { m->close(); });
        w.Tabs->setCurrentIndex(1);
    }

    std::vector<bool> DiaryButtons(TMainWindow& w) {
        return {w.ButtonWrite->isEnabled(), w.ButtonChange->isEnabled(), w.ButtonView->isEnabled(),
                w.ButtonSearch->isEnabled()};
    }
};

TEST_F(MainWindow, secondStart_isRefusedWithTheWarning_andMakesNoWindow) {
    std::optional<RunLocks> first(TakeRunLocks(program));
    ASSERT_EQ(first->outcome(), RunLocks::Outcome::Held);
    EXPECT_TRUE(testing::Messages().empty());

    // Another program of the series, on another program folder.
    test::TempFolder other;
    EXPECT_EQ(TakeRunLocks(other.Program()).outcome(), RunLocks::Outcome::Busy);
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text, QStringLiteral("Tilloraシリーズが起動中です。"));
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Warning);
    EXPECT_EQ(testing::Messages()[0].buttons, Buttons::Ok);

    first.reset();  // the first program ends
    EXPECT_EQ(TakeRunLocks(other.Program()).outcome(), RunLocks::Outcome::Held);
}

// An open crop window follows the rows: those written here (every change
// ends in showing the week again) and those another computer's file brings.
TEST_F(MainWindow, anOpenCropWindow_followsTheRows) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    ShowDiaryTab(*w);
    w->ButtonCrops->click();
    ASSERT_TRUE(w->CropWindow);
    EXPECT_TRUE(w->CropWindow->Crop().empty());

    w->TheDiary().Records().Add({SagyouRow(test::Ymd(20130503), "収穫", "", "トマト", "3", "個")});
    ASSERT_TRUE(w->TheDiary().Records().SaveToFile());
    w->ShowWeek();
    EXPECT_EQ(w->CropWindow->Crop(), "トマト");
    ASSERT_EQ(w->CropWindow->Answers().size(), 1u);
    EXPECT_EQ(w->CropWindow->Answers()[0].HarvestDays, 1);

    // Another computer's version of the file, with a second harvest.
    test::WriteBytes(program.DataFile("NikkiSagyou.xml"),
                     *cp932::FromUtf8("<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data>"
                                      "<nikki_sagyou date=\"20130503\" work=\"収穫\" crop=\"トマト\" amount=\"3\" "
                                      "unit=\"個\"></nikki_sagyou><nikki_sagyou date=\"20130504\" work=\"収穫\" "
                                      "crop=\"トマト\" amount=\"2\" unit=\"個\"></nikki_sagyou></data>"));
    ASSERT_TRUE(w->TheDiary().Records().ChangedOnDisk());
    w->ReloadChangedFiles();
    EXPECT_EQ(w->CropWindow->Answers()[0].HarvestDays, 2);
}

TEST_F(MainWindow, startUp_firstTab_todayLabel_andDiaryButtonsWithAYear) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    int firstStartCalls = 0;
    w->FirstStartDialog = [&](Diary&) { return ++firstStartCalls, true; };
    w->Tabs->setCurrentIndex(3);
    Show(*w);

    EXPECT_EQ(w->Tabs->currentIndex(), 0);
    EXPECT_EQ(w->Tabs->tabText(0), QStringLiteral("菜園情報"));
    EXPECT_EQ(w->Tabs->tabText(1), QStringLiteral("日記"));
    EXPECT_EQ(w->Tabs->tabText(2), QStringLiteral("オススメ"));
    EXPECT_EQ(w->Tabs->tabText(3), QStringLiteral("お気に入り"));
    EXPECT_EQ(w->LabelToday->text(), QStringLiteral("今日は5月3日(金)"));
    EXPECT_EQ(w->TodayShuu, "1");
    EXPECT_EQ(w->TodayYoubi, "金");
    EXPECT_EQ(w->TodayYear + "/" + w->TodayMonth + "/" + w->TodayDay, "2013/5/3");
    EXPECT_EQ(DiaryButtons(*w), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(firstStartCalls, 0);
    EXPECT_TRUE(testing::Messages().empty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Harvelle Ver.1.3.0"));
}

TEST_F(MainWindow, diaryFileWithoutYears_disablesTheButtons_withoutFirstStart) {
    test::WriteBytes(program.DataFile("nikki.xml"), "<?xml version=\"1.0\"?><data/>");
    auto w = Make();
    int firstStartCalls = 0;
    w->FirstStartDialog = [&](Diary&) { return ++firstStartCalls, true; };
    Show(*w);
    EXPECT_EQ(DiaryButtons(*w), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(firstStartCalls, 0);
}

TEST_F(MainWindow, firstStart_onlyWhileTheDiaryFileIsMissing) {
    for (const bool ok : {false, true}) {
        auto w = Make();
        int calls = 0;
        // As the dialog does: OK writes the year the person gave.
        w->FirstStartDialog = [&](Diary& d) {
            if (ok) {
                d.Entries().AddYear("2013");
            }
            return ++calls, ok;
        };
        Show(*w);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(w->NoDiary, !ok);
        EXPECT_EQ(DiaryButtons(*w), (std::vector<bool>(4, ok)));
        // The new year's row is shown at once, not only after a step.
        EXPECT_EQ(w->WeekGrid->Cell(0, 0), ok ? QStringLiteral("2013年\n５月") : QString());
    }
}

// A loop of links in the diary's place is an unreadable diary: the person
// hears so, and no first start offers to make a new one over it.
TEST_F(MainWindow, aLinkLoopInTheDiarysPlace_isUnreadable_notAFirstStart) {
    std::filesystem::create_symlink("nikki.xml", program.DataFile("nikki.xml"));
    auto w = Make();
    int calls = 0;
    w->FirstStartDialog = [&](Diary&) { return ++calls, true; };
    Show(*w);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("データの読み込みに失敗しました。")});
    EXPECT_TRUE(std::filesystem::is_symlink(program.DataFile("nikki.xml")));
}

TEST_F(MainWindow, startUpLoadsTheStoresInOrder_eachReportingItsOwnFailureOnce) {
    // Every data file unreadable: the messages tell the order of the loads.
    for (const char* file : {"nikki.xml", "nikki_template.xml", "OkiniList.xml", "NikkiPhoto.xml"}) {
        test::WriteBytes(program.DataFile(file), "not xml");
    }
    auto w = Make();
    Show(*w);
    EXPECT_EQ(test::MessageTexts(),
              (std::vector<QString>{QStringLiteral("データの読み込みに失敗しました（nikki_template）。"),
                                    QStringLiteral("データの読み込みに失敗しました。"),
                                    QStringLiteral("データの読み込みに失敗しました（OkiniList）。"),
                                    QStringLiteral("データの読み込みに失敗しました（NikkiPhotoList）。")}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->LabelToday->text(), QStringLiteral("今日は5月3日(金)"));
    EXPECT_EQ(w->TheDiary().Templates().Count(), 10u);
}

TEST_F(MainWindow, missingDataFolder_thePageShowsFromMemory_andTheRestOfStartUpRuns) {
    std::filesystem::remove_all(program.DataFolder());
    auto w = Make();
    Show(*w);
    EXPECT_EQ(test::MessageTexts(),
              std::vector<QString>{QStringLiteral("データの保存に失敗しました（OkiniList.html）。")});
    EXPECT_EQ(w->FavouritesBrowser->url(), w->OkiniPageUrl());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindow, diaryTabLayout) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    ShowDiaryTab(*w);
    EXPECT_EQ(w->ButtonWrite->geometry(), QRect(3, 14, 132, 47));
    EXPECT_EQ(w->ButtonWrite->text(), QStringLiteral("日記を書く"));
    EXPECT_EQ(w->ButtonChange->geometry(), QRect(139, 14, 132, 47));
    EXPECT_EQ(w->ButtonView->geometry(), QRect(275, 14, 132, 47));
    EXPECT_EQ(w->ButtonSearch->geometry(), QRect(411, 14, 132, 47));
    EXPECT_EQ(w->ButtonSettings->geometry(), QRect(573, 14, 155, 47));
    EXPECT_EQ(w->ButtonSettings->text(), QStringLiteral("設定（年の追加）"));
    EXPECT_EQ(w->ButtonHelp->geometry(), QRect(734, 14, 47, 47));
    EXPECT_TRUE(w->ButtonHelp->text().isEmpty());
    EXPECT_EQ(w->LabelToday->geometry(), QRect(636, 115, 145, 19));
    EXPECT_EQ(w->ButtonWrite->font().pixelSize(), 16);
    EXPECT_EQ(w->ButtonSettings->font().pixelSize(), 15);
    EXPECT_EQ(w->ComboMonth->count(), 12);
    EXPECT_EQ(w->ComboMonth->itemText(11), QStringLiteral("１２月"));
    EXPECT_EQ(w->ComboWeek->itemText(4), QStringLiteral("５週（２９日～３１日）"));
    // The grid starts under the first button and reaches at least as far as
    // the help button (the tab itself may be a little wider than designed);
    // no control of the tab covers another.
    EXPECT_EQ(w->WeekGrid->x(), w->ButtonWrite->x());
    EXPECT_GE(w->WeekGrid->geometry().right(), w->ButtonHelp->geometry().right());
    EXPECT_EQ(test::Crowded(w->TabDiary), std::vector<std::string>{});
    EXPECT_EQ(w->LabelFavouritesHint->text(),
              QStringLiteral("よく訪問するサイトや、参考にしているサイトを「追加」ボタンから登録します。"));
}

// Grown and shrunk, each tab keeps its controls' distances to its edges: the
// week grid and the favourites page stretch with the window, the favourites
// buttons stay at the bottom left, and nothing on the two tabs covers another
// control or leaves its tab. (Narrower than it opens, the diary tab's row of
// buttons no longer fits: the window has no smallest size.)
TEST_F(MainWindow, resize_theGridAndTheFavouritesFollowTheTabEdges) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    ShowDiaryTab(*w);
    w->Tabs->setCurrentIndex(3);
    struct Held {
        QWidget* control;
        bool stretches;
        QMargins distances;
        QSize size;
    };
    std::vector<Held> held;
    for (QWidget* c : {static_cast<QWidget*>(w->WeekGrid), static_cast<QWidget*>(w->FavouritesBrowser)}) {
        held.push_back({c, true, test::EdgeDistances(c), c->size()});
    }
    for (QWidget* c : {w->ButtonAddFavourite, w->ButtonChangeFavourite, w->ButtonDeleteFavourite}) {
        held.push_back({c, false, test::EdgeDistances(c), c->size()});
    }
    const QSize opening = w->size();
    const QSize sheet = w->TabDiary->size();
    for (const QSize change : {QSize(200, 150), QSize(0, -200)}) {
        SCOPED_TRACE(change.width());
        w->resize(opening + change);
        for (QWidget* tab : {w->TabDiary, w->TabFavourites}) {
            w->Tabs->setCurrentWidget(tab);
            ASSERT_TRUE(test::WaitFor([&] { return tab->size() == sheet + change; }))
                << tab->objectName().toStdString() << " " << tab->width() << "x" << tab->height();
            EXPECT_EQ(test::Crowded(tab), std::vector<std::string>{}) << tab->objectName().toStdString();
        }
        for (const Held& h : held) {
            const std::string name = h.control->objectName().toStdString();
            const QMargins now = test::EdgeDistances(h.control);
            if (h.stretches) {
                EXPECT_EQ(now, h.distances) << name;
                EXPECT_EQ(h.control->size(), h.size + change) << name;
            } else {
                EXPECT_EQ(now.left(), h.distances.left()) << name;
                EXPECT_EQ(now.bottom(), h.distances.bottom()) << name;
                EXPECT_EQ(h.control->size(), h.size) << name;
            }
        }
    }
}

TEST_F(MainWindow, resize_neverNarrowerThanDesigned_soTheDiaryTabsControlsStayApart) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    ShowDiaryTab(*w);
    const QSize opening = w->size();
    const QSize sheet = w->TabDiary->size();
    w->resize(opening - QSize(200, 400));
    EXPECT_EQ(w->width(), opening.width());
    EXPECT_GE(w->height(), 400);
    ASSERT_TRUE(test::WaitFor([&] { return w->TabDiary->height() < sheet.height(); }));
    EXPECT_EQ(w->TabDiary->width(), sheet.width());
    EXPECT_EQ(test::Crowded(w->TabDiary), std::vector<std::string>{});
    EXPECT_GT(w->WeekGrid->height(), w->WeekGrid->DefaultRowHeight());
}

TEST_F(MainWindow, resize_gridColumnsFollowTheOuterWidth) {
    auto w = Make();
    Show(*w);
    const int frame = w->frameGeometry().width() - w->width();
    w->resize(1000 - frame, 700);
    ASSERT_TRUE(test::WaitFor([&] { return w->frameGeometry().width() == 1000; }));
    EXPECT_EQ(w->WeekGrid->ColWidth(0), 60);
    EXPECT_EQ(w->WeekGrid->ColWidth(1), 880);
}

TEST_F(MainWindow, helpButton_opensTheHelpPageUnderTheSiteUrl) {
    auto w = Make();
    Show(*w);
    std::vector<QUrl> shown;
    w->HelpShown = [&](const QUrl& url) { shown.push_back(url); };
    QTest::mouseClick(w->ButtonHelp, Qt::LeftButton);
    QTest::mouseClick(w->ButtonHelp, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QUrl::fromLocalFile(QString::fromStdString((program.dir / "site" / "help.html").string())));
}

// The help opens centred on the main window, from the button and on the
// first visit of the diary tab alike.
TEST_F(MainWindow, helpWindow_opensCentredOnTheMainWindow) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the diary tab's first visit", [&] { w->Tabs->setCurrentIndex(1); }},
        {"the help button", [&] { w->ButtonHelp->click(); }},
    };
    for (const auto& [way, open] : ways) {
        QRect help;
        QSize client;
        test::WhenModal([&](QWidget* m) {
            help = m->frameGeometry();
            client = m->size();
            m->close();
        });
        open();
        ASSERT_FALSE(help.isNull()) << way;
        const QPoint offset = help.center() - w->frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 1) << way;
        EXPECT_LE(std::abs(offset.y()), 1) << way;
        EXPECT_EQ(client, QSize(455, 500)) << way;
    }
}

TEST_F(MainWindow, siteUrl_fromTheEnvironment) {
    qputenv("HARVELLE_SITE_URL", "https://example.jp");
    auto w = Make();
    qunsetenv("HARVELLE_SITE_URL");
    EXPECT_EQ(w->SiteUrl(QStringLiteral("info.html")), QUrl(QStringLiteral("https://example.jp/info.html")));
}

// ---- the embedded browser ------------------------------------------------

TEST_F(MainWindow, refreshOkiniPage_returnsOnceThePageIsReady) {
    test::WriteBytes(program.DataFile("OkiniList.html"), "<html><body>ok</body></html>");
    auto w = Make();
    Show(*w);
    w->RefreshOkiniPage();
    EXPECT_EQ(w->FavouritesBrowser->ReadyState(), TWebBrowser::Complete);
    EXPECT_EQ(w->FavouritesBrowser->url(),
              QUrl::fromLocalFile(QString::fromStdString(program.DataFile("OkiniList.html").string())));
}

// Counts the paints of one widget, and notes how many there had been when
// the first browser view was added to another.
class PaintsBeforeView final : public QObject {
public:
    PaintsBeforeView(QWidget* painted, QWidget* sheet) : painted_(painted), sheet_(sheet) {
        painted->installEventFilter(this);
        sheet->installEventFilter(this);
    }
    int paints = 0;
    int paintsWhenViewCame = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == painted_ && event->type() == QEvent::Paint) {
            ++paints;
        }
        if (watched == sheet_ && event->type() == QEvent::ChildAdded && paintsWhenViewCame < 0 &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            paintsWhenViewCame = paints;
        }
        return false;
    }

private:
    QWidget* painted_;
    QWidget* sheet_;
};

TEST_F(MainWindow, browserViews_comeAfterTheFirstPaint_inTheirTabs_withTheirPages) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    PaintsBeforeView seen(w->Tabs, w->TabInfo);
    EXPECT_EQ(w->InfoBrowser, nullptr);
    Show(*w);

    ASSERT_NE(w->InfoBrowser, nullptr);
    EXPECT_GT(seen.paintsWhenViewCame, 0);  // the window was on screen before the browser started
    EXPECT_EQ(w->InfoBrowser->parentWidget(), w->TabInfo);
    EXPECT_EQ(w->OsusumeBrowser->parentWidget(), w->TabOsusume);
    EXPECT_EQ(w->FavouritesBrowser->parentWidget(), w->TabFavourites);
    EXPECT_EQ(w->InfoBrowser->PendingUrl(), w->SiteUrl(QStringLiteral("info.html")));
    EXPECT_EQ(w->OsusumeBrowser->PendingUrl(), w->SiteUrl(QStringLiteral("osusume.html")));
    EXPECT_EQ(w->FavouritesBrowser->url(), w->OkiniPageUrl());
    EXPECT_EQ(w->FavouritesBrowser->ReadyState(), TWebBrowser::Complete);
    // Placed on the sheets at their present size: the two site pages fill
    // theirs, the favourites page spans its sheet between the line of text
    // above it and the buttons below.
    EXPECT_EQ(w->InfoBrowser->geometry(), w->TabInfo->rect());
    EXPECT_EQ(w->OsusumeBrowser->geometry(), w->TabOsusume->rect());
    const QRect okini = w->FavouritesBrowser->geometry();
    EXPECT_EQ(okini.left(), 0);
    EXPECT_EQ(okini.width(), w->TabFavourites->width());
    EXPECT_GT(okini.top(), w->LabelFavouritesHint->geometry().bottom());
    EXPECT_LT(okini.bottom(), w->ButtonAddFavourite->geometry().top());
    w->Tabs->setCurrentIndex(3);
    EXPECT_TRUE(w->FavouritesBrowser->isVisible());
}

// Runs a script in the view's page and waits for its answer.
QString Eval(TWebBrowser& b, const QString& script) {
    QString out;
    bool done = false;
    b.page()->runJavaScript(script, [&](const QVariant& v) {
        out = v.toString();
        done = true;
    });
    test::WaitFor([&] { return done; });
    return out;
}

TEST_F(MainWindow, okiniPageThatCannotBeWritten_isShownFromMemory_andReportedOnce) {
    const std::string name = cp932::FromUtf8("種苗店 &amp; 畑").value();
    test::WriteBytes(program.DataFile("OkiniList.xml"),
                     "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><okini><name>" + name +
                         "</name><url>http://example.jp/?a=1&amp;b=2</url><memo>m</memo></okini></data>");
    const auto page = program.DataFile("OkiniList.html");
    std::filesystem::create_directory(page);  // in the way: the page cannot be written
    const QString failed = QStringLiteral("データの保存に失敗しました（OkiniList.html）。");

    auto w = Make();
    Show(*w);
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{failed});
    EXPECT_EQ(w->FavouritesBrowser->ReadyState(), TWebBrowser::Complete);
    EXPECT_EQ(w->FavouritesBrowser->url(), w->OkiniPageUrl());
    EXPECT_EQ(Eval(*w->FavouritesBrowser, QStringLiteral("document.querySelector('a').textContent")),
              QStringLiteral("種苗店 & 畑"));
    EXPECT_EQ(Eval(*w->FavouritesBrowser, QStringLiteral("document.querySelector('a').getAttribute('href')")),
              QStringLiteral("http://example.jp/?a=1&b=2"));
    EXPECT_EQ(Eval(*w->FavouritesBrowser, QStringLiteral("document.querySelector('link').href")),
              w->SiteUrl(QStringLiteral("okini.css")).toString());

    // Later refreshes while it still fails show the page again without a word.
    w->RefreshOkiniPage();
    w->RefreshOkiniPage();
    EXPECT_EQ(test::MessageTexts().size(), 1u);
    EXPECT_EQ(Eval(*w->FavouritesBrowser, QStringLiteral("document.querySelectorAll('p').length")),
              QStringLiteral("1"));

    // Once it can be written the tab shows the file; a new failure after that
    // is a new failure, and reported.
    std::filesystem::remove(page);
    w->RefreshOkiniPage();
    EXPECT_TRUE(std::filesystem::is_regular_file(page));
    EXPECT_EQ(w->FavouritesBrowser->url(), w->OkiniPageUrl());
    EXPECT_EQ(test::MessageTexts().size(), 1u);
    std::filesystem::remove(page);
    std::filesystem::create_directory(page);
    w->RefreshOkiniPage();
    EXPECT_EQ(test::MessageTexts(), (std::vector<QString>{failed, failed}));
}

TEST_F(MainWindow, helpWindow_showsTheHelpPageFromTheSite) {
    std::filesystem::create_directories(program.dir / "site");
    test::WriteBytes(program.dir / "site" / "help.html", "<html><head><title>help</title></head></html>");
    auto w = Make();
    Show(*w);
    QUrl shown;
    QString title;
    test::WhenModal([&](QWidget* modal) {
        auto* browser = modal->findChild<TWebBrowser*>(QStringLiteral("Browser"));
        if (browser && test::WaitFor([&] { return browser->ReadyState() == TWebBrowser::Complete; })) {
            shown = browser->url();
            title = browser->title();
        }
        static_cast<QDialog*>(modal)->reject();
    });
    w->ShowHelp();
    EXPECT_EQ(shown, w->SiteUrl(QStringLiteral("help.html")));
    EXPECT_EQ(title, QStringLiteral("help"));
}

TEST(WebBrowser, waitGivesUpAfterItsTimeLimit) {
    // A server that accepts and never answers: the page never gets ready.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QUrl site(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    TWebBrowser b;
    b.SetLocalBase(site);
    b.resize(200, 200);
    b.show();
    b.Navigate(site);
    // A change on disk is waiting all along: no reload replaces the stores
    // under the handler that waits; it comes once the wait is over.
    test::TempFolder data;
    int reloads = 0;
    TDataWatcher watcher(
        nullptr, data.path(), [] { return true; }, [&] { ++reloads; });
    int looks = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        ++looks;
        watcher.Check();
    });
    look.start(50);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(b.WaitReady(400));
    EXPECT_GE(t.elapsed(), 380);  // it did wait (a busy machine only makes this longer)
    EXPECT_EQ(b.ReadyState(), TWebBrowser::Loading);
    look.stop();
    EXPECT_GT(looks, 0);
    EXPECT_EQ(reloads, 0);
    watcher.Check();
    EXPECT_EQ(reloads, 1);
}

// Records the addresses handed to the system browser.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(WebBrowser, webLinksGoToTheSystemBrowser_otherSchemesNowhere) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");

    TWebBrowser b;
    b.resize(400, 300);
    b.show();
    QSignalSpy loaded(&b, &QWebEngineView::loadFinished);
    QSignalSpy refused(&b, &TWebBrowser::NavigationRefused);
    b.setHtml(QStringLiteral("<a id=blank target=_blank href='https://example.org/new'>a</a>"
                             "<a id=plain href='http://example.org/plain'>b</a>"
                             "<a id=js href='javascript:void(0)'>c</a>"
                             "<a id=file href='file:///etc/passwd'>d</a>"),
              QUrl(QStringLiteral("file:///nowhere/")));
    ASSERT_TRUE(loaded.wait(10000));
    // The plain link goes last: once it has arrived, the script and file
    // links clicked before it have been decided too.
    for (const char* id : {"blank", "js", "file", "plain"}) {
        b.page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
    }
    const auto arrived = [&](const char* url) {
        return std::find(catcher.urls.begin(), catcher.urls.end(), QUrl(QLatin1String(url))) != catcher.urls.end();
    };
    EXPECT_TRUE(
        test::WaitFor([&] { return arrived("http://example.org/plain") && arrived("https://example.org/new"); }));
    // The file link is dropped, not handed out.
    EXPECT_TRUE(test::WaitFor([&] { return refused.count() >= 3; }));
    std::vector<QString> got;
    for (const QUrl& u : catcher.urls) {
        got.push_back(u.toString());
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<QString>{QStringLiteral("http://example.org/plain"),
                                         QStringLiteral("https://example.org/new")}));
    EXPECT_EQ(b.url(), QUrl(QStringLiteral("file:///nowhere/")));  // the view stayed where it was

    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Every way a page can go somewhere passes one check: site pages stay inside,
// web addresses go to the system browser, anything else (a local file above
// all) is dropped and the view stays on its page.
TEST(WebBrowser, everyNavigationPassesOneCheck) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");

    test::TempFolder tmp;
    const auto site = tmp.path() / "site";
    std::filesystem::create_directories(site);
    const auto secretFile = tmp.path() / "secret.html";
    test::WriteBytes(secretFile, "<html><head><title>secret</title></head><body>SECRET</body></html>");
    const QUrl secret = QUrl::fromLocalFile(QString::fromStdString(secretFile.string()));
    const std::string s = secret.toString().toStdString();
    test::WriteBytes(site / "index.html",
                     "<html><head><title>index</title></head><body>"
                     "<form id=get action='" +
                         s +
                         "'><input type=submit id=getSubmit></form>"
                         "<form id=post method=post action='" +
                         s +
                         "'><input type=submit id=postSubmit></form>"
                         "<form action='http://example.org/form'><input name=q value=x>"
                         "<input type=submit id=webSubmit></form>"
                         "<a id=file href='" +
                         s + "'>f</a><a id=fileBlank target=_blank href='" + s +
                         "'>fb</a>"
                         "<a id=other href='other.html'>o</a><a id=web href='https://example.org/page'>w</a>"
                         "</body></html>");
    test::WriteBytes(site / "other.html", "<html><head><title>other</title></head></html>");
    test::WriteBytes(
        site / "refresh.html",
        "<html><head><title>refresh</title><meta http-equiv=refresh content='0; url=" + s + "'></head></html>");
    // A folder beside the site whose name begins like it is not the site.
    std::filesystem::create_directories(tmp.path() / "site-other");
    test::WriteBytes(tmp.path() / "site-other" / "x.html", "<html><head><title>x</title></head></html>");
    const QUrl base = QUrl::fromLocalFile(QString::fromStdString(site.string() + "/"));
    const QUrl index = base.resolved(QUrl(QStringLiteral("index.html")));
    const QUrl other = base.resolved(QUrl(QStringLiteral("other.html")));
    const QUrl sibling = QUrl::fromLocalFile(QString::fromStdString((tmp.path() / "site-other" / "x.html").string()));

    auto click = [](const char* id) { return QStringLiteral("document.getElementById('%1').click()").arg(id); };
    auto frame = [](const QString& url) {
        return QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f)")
            .arg(url);
    };
    enum class Outcome { Dropped, SystemBrowser, Inside };
    struct Case {
        const char* what;
        QUrl start;
        QString script;  // empty: the page goes by itself
        Outcome outcome;
        QUrl target;
    };
    const Case cases[] = {
        {"form to a file", index, click("getSubmit"), Outcome::Dropped, secret},
        {"posted form to a file", index, click("postSubmit"), Outcome::Dropped, secret},
        {"link to a file", index, click("file"), Outcome::Dropped, secret},
        {"link to a file in a new window", index, click("fileBlank"), Outcome::Dropped, secret},
        {"script to a file", index, QStringLiteral("location.href = '%1'").arg(secret.toString()), Outcome::Dropped,
         secret},
        {"new window on a file", index, QStringLiteral("window.open('%1')").arg(secret.toString()), Outcome::Dropped,
         secret},
        {"frame on a file", index, frame(secret.toString()), Outcome::Dropped, secret},
        {"refresh to a file", base.resolved(QUrl(QStringLiteral("refresh.html"))), QString(), Outcome::Dropped, secret},
        {"folder beside the site", index, QStringLiteral("location.href = '%1'").arg(sibling.toString()),
         Outcome::Dropped, sibling},
        {"way out of the site", index, QStringLiteral("location.href = 'other.html/../../secret.html'"),
         Outcome::Dropped, secret},
        {"frame on the web", index, frame(QStringLiteral("https://example.org/frame")), Outcome::Dropped,
         QUrl(QStringLiteral("https://example.org/frame"))},
        {"form to the web", index, click("webSubmit"), Outcome::SystemBrowser,
         QUrl(QStringLiteral("http://example.org/form?q=x"))},
        {"link to the web", index, click("web"), Outcome::SystemBrowser,
         QUrl(QStringLiteral("https://example.org/page"))},
        {"new window on the web", index, QStringLiteral("window.open('https://example.org/new')"),
         Outcome::SystemBrowser, QUrl(QStringLiteral("https://example.org/new"))},
        {"link to a site page", index, click("other"), Outcome::Inside, other},
        {"new window on a site page", index, QStringLiteral("window.open('other.html')"), Outcome::Inside, other},
    };

    TWebBrowser b;
    b.SetLocalBase(base);
    b.resize(400, 300);
    b.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        catcher.urls.clear();
        b.Navigate(c.start);
        ASSERT_TRUE(b.WaitReady());
        const QString startTitle = b.title();
        QSignalSpy refused(&b, &TWebBrowser::NavigationRefused);
        if (!c.script.isEmpty()) {
            b.page()->runJavaScript(c.script);
        }
        if (c.outcome == Outcome::Inside) {
            EXPECT_TRUE(test::WaitFor([&] { return b.url() == c.target && b.title() == QStringLiteral("other"); }));
            EXPECT_TRUE(catcher.urls.empty());
            continue;
        }
        const bool handedOut = c.outcome == Outcome::SystemBrowser;
        EXPECT_TRUE(test::WaitFor([&] {
            for (const auto& args : refused) {
                if (args[0].toUrl().adjusted(QUrl::RemoveQuery | QUrl::StripTrailingSlash) ==
                        c.target.adjusted(QUrl::RemoveQuery | QUrl::StripTrailingSlash) &&
                    args[1].toBool() == handedOut) {
                    return true;
                }
            }
            return false;
        }));
        // The view stayed on its page, and its document is the same.
        EXPECT_EQ(b.url(), c.start);
        EXPECT_EQ(Eval(b, QStringLiteral("document.title")), startTitle);
        EXPECT_EQ(catcher.urls.empty(), !handedOut);
        if (handedOut && !catcher.urls.empty()) {
            EXPECT_EQ(catcher.urls.front(), c.target);
        }
    }

    // An address outside that the program itself asks for is not followed,
    // and no system browser opens for it.
    catcher.urls.clear();
    QSignalSpy refused(&b, &TWebBrowser::NavigationRefused);
    b.Navigate(QUrl(QStringLiteral("https://example.org/typed")));
    ASSERT_TRUE(test::WaitFor([&] { return !refused.isEmpty(); }));
    EXPECT_FALSE(refused[0][1].toBool());
    EXPECT_TRUE(catcher.urls.empty());
    EXPECT_EQ(b.url(), other);

    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(WebBrowser, routes) {
    TWebBrowser b;
    b.SetLocalBase(QUrl(QStringLiteral("file:///opt/harvelle/site/")));
    b.AllowPage(QUrl(QStringLiteral("file:///opt/harvelle/data/OkiniList.html")));
    using R = TWebBrowser::Route;
    const std::pair<const char*, R> cases[] = {
        {"file:///opt/harvelle/site/info.html", R::Inside},
        {"file:///opt/harvelle/site/sub/page.html#top", R::Inside},
        {"file:///opt/harvelle/data/OkiniList.html", R::Inside},
        {"about:blank", R::Inside},
        {"file:///opt/harvelle/site", R::Dropped},
        {"file:///opt/harvelle/site-old/info.html", R::Dropped},
        {"file:///opt/harvelle/site/../data/nikki.xml", R::Dropped},
        {"file:///opt/harvelle/site/%2e%2e/data/nikki.xml", R::Dropped},
        {"file:///opt/harvelle/data/nikki.xml", R::Dropped},
        {"file:///etc/passwd", R::Dropped},
        {"data:text/html,<p>x</p>", R::Dropped},
        {"javascript:alert(1)", R::Dropped},
        {"ftp://example.org/", R::Dropped},
        {"chrome://gpu", R::Dropped},
        {"http://example.org/", R::SystemBrowser},
        {"HTTPS://example.org/x", R::SystemBrowser},
    };
    for (const auto& [url, route] : cases) {
        EXPECT_EQ(b.RouteOf(QUrl(QString::fromUtf8(url))), route) << url;
    }
    // A site on the web: its own pages inside, the rest of the web outside.
    b.SetLocalBase(QUrl(QStringLiteral("https://maker.example.jp/garden/")));
    EXPECT_EQ(b.RouteOf(QUrl(QStringLiteral("https://maker.example.jp/garden/info.html"))), R::Inside);
    EXPECT_EQ(b.RouteOf(QUrl(QStringLiteral("https://MAKER.example.jp:443/garden/info.html"))), R::Inside);
    EXPECT_EQ(b.RouteOf(QUrl(QStringLiteral("http://maker.example.jp/garden/info.html"))), R::SystemBrowser);
    EXPECT_EQ(b.RouteOf(QUrl(QStringLiteral("https://maker.example.jp/shop/"))), R::SystemBrowser);
    EXPECT_EQ(b.RouteOf(QUrl(QStringLiteral("https://maker.example.jp.evil.example/garden/x"))), R::SystemBrowser);
    EXPECT_EQ(b.RouteOf(QUrl(QStringLiteral("https://user@maker.example.jp/garden/x"))), R::SystemBrowser);
}

// A link clicked where no web browser is set up: the person is told, with the
// address, instead of nothing happening.
TEST(WebBrowser, linkWithoutABrowser_tellsTheAddress) {
    testing::ClearMessages();
    test::TempFolder tmp;
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    qputenv("PATH", QByteArray::fromStdString(tmp.path().string()));  // no browser, no xdg-open
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    QWidget from;
    const bool opened = OpenExternally(QUrl(QStringLiteral("https://example.jp/tomato")), &from);
    qputenv("PATH", path);
    if (!browser.isEmpty()) {
        qputenv("BROWSER", browser);
    }
    EXPECT_FALSE(opened);
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_TRUE(testing::Messages()[0].text.startsWith(QStringLiteral("ウェブブラウザーを開けませんでした。")));
    EXPECT_TRUE(testing::Messages()[0].text.endsWith(QStringLiteral("https://example.jp/tomato")));
}

}  // namespace
}  // namespace harvelle::ui

#include "MainWindowTest.moc"

namespace harvelle::ui {
namespace {

// The help is modal: a click on the main window does nothing while it is
// open. Esc closes it, also while its page has the focus.
TEST_F(MainWindow, helpWindow_isModal_andEscClosesIt) {
    std::filesystem::create_directories(program.dir / "site");
    test::WriteBytes(program.dir / "site" / "help.html", "<html><body><p>help</p></body></html>");
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    w->TheDiary().Settings().FirstStarting = false;  // the help of a first visit is not what this is about
    w->Tabs->setCurrentIndex(1);
    bool modal = false;
    bool closedByEsc = false;
    test::WhenModal([&](QWidget* help) {
        // Offscreen, a synthetic click reaches a blocked window all the same;
        // what blocks the main window is the application-modal dialog on top.
        modal = help->objectName() == QStringLiteral("HelpWindow") && help->isModal() &&
                help->windowModality() == Qt::ApplicationModal && QApplication::activeModalWidget() == help;
        auto* browser = help->findChild<TWebBrowser*>(QStringLiteral("Browser"));
        test::WaitFor([&] { return browser->ReadyState() == TWebBrowser::Complete; });
        QWidget* page = browser->focusProxy() ? browser->focusProxy() : browser;
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Escape);
        closedByEsc = !help->isVisible();
        if (!closedByEsc) {
            help->hide();
        }
    });
    w->ShowHelp();
    EXPECT_TRUE(modal);
    EXPECT_TRUE(closedByEsc);
}

// The first start in a calendar year the diary does not hold yet asks once;
// yes adds the year as the settings dialog does.
TEST_F(MainWindow, newYear_askedOnce_yesAddsTheYear) {
    test::FixedToday newYear{2014, 1, 2};
    const QString question = QStringLiteral("2014年の日記を始めますか？");
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
        std::filesystem::remove(program.SettingsFile());
        testing::ClearMessages();
        {
            testing::PushAnswer(answer);
            auto w = Make();
            Show(*w);
            EXPECT_EQ(test::MessageTexts(), std::vector<QString>{question});
            EXPECT_EQ(testing::Messages()[0].buttons, Buttons::YesNo);
            EXPECT_EQ(w->TheDiary().Entries().HasYear("2014"), answer == Answer::Yes);
            if (answer == Answer::Yes) {
                EXPECT_EQ(w->WeekGrid->rowCount(), 2);
                EXPECT_EQ(w->WeekGrid->Cell(0, 0), QStringLiteral("2014年\n１月"));
                EXPECT_NE(test::ReadBytes(program.DataFile("nikki.xml")).find("target=\"2014\""), std::string::npos);
            }
        }
        // The next start of the same year asks no more, whatever the answer was.
        testing::ClearMessages();
        auto again = Make();
        Show(*again);
        EXPECT_TRUE(testing::Messages().empty()) << (answer == Answer::Yes ? "yes" : "no");
    }
}

// Enter presses the focused button, as Space does.
TEST_F(MainWindow, enterPressesTheFocusedButton) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    w->TheDiary().Settings().FirstStarting = false;  // the help of a first visit is not what this is about
    w->Tabs->setCurrentIndex(1);
    int helps = 0;
    w->HelpShown = [&](const QUrl&) { ++helps; };
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        w->ButtonHelp->setFocus();
        QTest::keyClick(w->ButtonHelp, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_TRUE(test::WaitFor([&] { return helps == (key == Qt::Key_Return ? 1 : 2); }, 2000));
    }
    // Enter on another control presses no button.
    w->ComboMonth->setFocus();
    QTest::keyClick(w->WeekGrid, Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(helps, 2);
}

// Tab goes through the diary tab's controls from the top left to the bottom
// right.
TEST_F(MainWindow, tabOrder_followsTheLayout) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    w->TheDiary().Settings().FirstStarting = false;  // the help of a first visit is not what this is about
    w->Tabs->setCurrentIndex(1);
    const std::vector<QWidget*> expected = {w->ButtonWrite,    w->ButtonChange,      w->ButtonView,     w->ButtonSearch,
                                            w->ButtonSettings, w->ButtonHelp,        w->ComboMonth,     w->ComboWeek,
                                            w->ButtonWeekBack, w->ButtonWeekForward, w->ButtonThisWeek, w->ButtonGarden,
                                            w->ButtonPrint,    w->ButtonCrops,       w->WeekGrid};
    std::vector<QWidget*> chain;
    QWidget* next = w->ButtonWrite;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        chain.push_back(next);
        do {
            next = next->nextInFocusChain();
        } while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(w.get()) || !next->isEnabled() ||
                 next->focusProxy());
    }
    EXPECT_EQ(chain, expected);
}

}  // namespace
}  // namespace harvelle::ui

namespace harvelle::ui {
namespace {

// The bundled help page tells what the program does now.
TEST(HelpPage, tellsOfTodaysFeatures) {
    const std::string page = test::ReadBytes(std::filesystem::path(HARVELLE_SOURCE_DIR) / "site" / "help.html");
    for (const char* said :
         {"HEIC", "PNG", "WebP", "まとめて", "ドラッグ", "<code>backup</code>", "バックアップから戻す",
          ".changed-elsewhere-", ".unreadable-", "Enter キーを押すか", "Esc キー", "▼"}) {
        EXPECT_NE(page.find(said), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace harvelle::ui
