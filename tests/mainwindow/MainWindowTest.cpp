#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <functional>
#include <optional>

#include "mainwindow/MainWindow.h"
#include "mainwindow/Program.h"
#include "mainwindow/WeekGrid.h"
#include "platform/Clock.h"
#include "platform/WebBrowser.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

const std::string kOneYear = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><nikki_year target=\"2013\"/></data>";

class MainWindow : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::FixedToday today{{2013, 5, 3}};
    test::RuntimeFolder runtime{tmp.path()};

    void SetUp() override { testing::ClearMessages(); }

    std::unique_ptr<TForm20> Make() {
        auto w = std::make_unique<TForm20>(program);
        w->BrowserWaitMs = 3000;
        // Without a diary file the first-start dialog would open; the tests
        // that are about it set their own answer.
        w->FirstStartDialog = [](TNikki&) { return false; };
        return w;
    }

    void Show(TForm20& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(test::WaitFor([&] { return w.FirstStartChecked; }));  // it runs after the showing
    }

    std::vector<bool> DiaryButtons(TForm20& w) {
        return {w.BitBtn1->isEnabled(), w.BitBtn3->isEnabled(), w.BitBtn6->isEnabled(), w.BitBtn2->isEnabled()};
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

TEST_F(MainWindow, startUp_firstTab_todayLabel_andDiaryButtonsWithAYear) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    int firstStartCalls = 0;
    w->FirstStartDialog = [&](TNikki&) { return ++firstStartCalls, true; };
    w->PageControl1->setCurrentIndex(3);
    Show(*w);

    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("菜園情報"));
    EXPECT_EQ(w->PageControl1->tabText(1), QStringLiteral("日記"));
    EXPECT_EQ(w->PageControl1->tabText(2), QStringLiteral("オススメ"));
    EXPECT_EQ(w->PageControl1->tabText(3), QStringLiteral("お気に入り"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("今日は5月3日(金)"));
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
    w->FirstStartDialog = [&](TNikki&) { return ++firstStartCalls, true; };
    Show(*w);
    EXPECT_EQ(DiaryButtons(*w), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(firstStartCalls, 0);
}

TEST_F(MainWindow, firstStart_onlyWhileTheDiaryFileIsMissing) {
    for (const bool ok : {false, true}) {
        auto w = Make();
        int calls = 0;
        w->FirstStartDialog = [&](TNikki&) { return ++calls, ok; };
        Show(*w);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(w->NoDiary, !ok);
        EXPECT_EQ(DiaryButtons(*w), (std::vector<bool>(4, ok)));
    }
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
    EXPECT_EQ(w->Label1->text(), QStringLiteral("今日は5月3日(金)"));
    EXPECT_EQ(w->TemplateList->Count(), 10u);
}

TEST_F(MainWindow, missingDataFolder_pageFailureGoesToTheErrorReport_andTheWindowShows) {
    std::filesystem::remove_all(program.DataFolder());
    auto w = Make();
    Show(*w);
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);
    // In Japanese, naming the page the person knows and the cause in words.
    EXPECT_EQ(testing::Messages()[0].text, QStringLiteral("「") +
                                               QString::fromStdString(program.DataFile("OkiniList.html").string()) +
                                               QStringLiteral("」を保存できませんでした。\nフォルダがありません。"));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MainWindow, diaryTabLayout) {
    test::WriteBytes(program.DataFile("nikki.xml"), kOneYear);
    auto w = Make();
    Show(*w);
    EXPECT_EQ(w->BitBtn1->geometry(), QRect(3, 14, 132, 47));
    EXPECT_EQ(w->BitBtn1->text(), QStringLiteral("日記を書く"));
    EXPECT_EQ(w->BitBtn3->geometry(), QRect(139, 14, 132, 47));
    EXPECT_EQ(w->BitBtn6->geometry(), QRect(275, 14, 132, 47));
    EXPECT_EQ(w->BitBtn2->geometry(), QRect(411, 14, 132, 47));
    EXPECT_EQ(w->BitBtn5->geometry(), QRect(573, 14, 155, 47));
    EXPECT_EQ(w->BitBtn5->text(), QStringLiteral("設定（年の追加）"));
    EXPECT_EQ(w->BitBtn4->geometry(), QRect(734, 14, 47, 47));
    EXPECT_TRUE(w->BitBtn4->text().isEmpty());
    EXPECT_EQ(w->Label1->geometry(), QRect(636, 115, 145, 19));
    EXPECT_EQ(w->BitBtn1->font().pixelSize(), 16);
    EXPECT_EQ(w->BitBtn5->font().pixelSize(), 15);
    EXPECT_EQ(w->ComboBox1->count(), 12);
    EXPECT_EQ(w->ComboBox1->itemText(11), QStringLiteral("１２月"));
    EXPECT_EQ(w->ComboBox2->itemText(4), QStringLiteral("５週（２９日～３１日）"));
    // The grid follows the tab's edges: 4 px from the right, 6 px from the bottom.
    const QSize sheet = w->TabSheet2->size();
    EXPECT_EQ(w->MyStringGrid1->geometry(), QRect(3, 143, sheet.width() - 7, sheet.height() - 149));
    EXPECT_EQ(w->Button26->geometry(), QRect(8, w->TabSheet6->height() - 29, 50, 23));
    EXPECT_EQ(w->Label11->text(),
              QStringLiteral("よく訪問するサイトや、参考にしているサイトを「追加」ボタンから登録します。"));
}

TEST_F(MainWindow, resize_gridColumnsFollowTheOuterWidth) {
    auto w = Make();
    Show(*w);
    const int frame = w->frameGeometry().width() - w->width();
    w->resize(1000 - frame, 700);
    ASSERT_TRUE(test::WaitFor([&] { return w->frameGeometry().width() == 1000; }));
    EXPECT_EQ(w->MyStringGrid1->ColWidth(0), 60);
    EXPECT_EQ(w->MyStringGrid1->ColWidth(1), 880);
}

TEST_F(MainWindow, helpButton_opensTheHelpPageUnderTheSiteUrl) {
    auto w = Make();
    Show(*w);
    std::vector<QUrl> shown;
    w->HelpShown = [&](const QUrl& url) { shown.push_back(url); };
    QTest::mouseClick(w->BitBtn4, Qt::LeftButton);
    QTest::mouseClick(w->BitBtn4, Qt::LeftButton);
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
        {"the diary tab's first visit", [&] { w->PageControl1->setCurrentIndex(1); }},
        {"the help button", [&] { w->BitBtn4->click(); }},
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
    EXPECT_EQ(w->WebBrowser2->ReadyState(), TWebBrowser::Complete);
    EXPECT_EQ(w->WebBrowser2->url(),
              QUrl::fromLocalFile(QString::fromStdString(program.DataFile("OkiniList.html").string())));
}

TEST(WebBrowser, waitGivesUpAfterItsTimeLimit) {
    // A server that accepts and never answers: the page never gets ready.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TWebBrowser b;
    b.resize(200, 200);
    b.show();
    b.Navigate(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(b.WaitReady(400));
    EXPECT_GE(t.elapsed(), 380);  // it did wait (a busy machine only makes this longer)
    EXPECT_EQ(b.ReadyState(), TWebBrowser::Loading);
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
