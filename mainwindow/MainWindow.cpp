#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "controls/WeekGrid.h"
#include "controls/WeekGridLook.h"
#include "diary/DiaryRules.h"
#include "entry/DiaryEditor.h"
#include "entry/DiarySelectDialog.h"
#include "entry/DiaryViewer.h"
#include "favourites/FavouriteRegisterDialog.h"
#include "favourites/FavouritesListDialog.h"
#include "garden/qt/GardenWindow.h"
#include "mainwindow/DayStrip.h"
#include "mainwindow/HelpWindow.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/StartMarks.h"
#include "platform/StartUpHeap.h"
#include "platform/qt/AfterPaint.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WebBrowser.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "print/qt/PrintDialog.h"
#include "records/SagyouRules.h"
#include "records/SagyouStore.h"
#include "records/qt/CropWindow.h"
#include "search/SearchDialog.h"
#include "settings/AddYearDialog.h"
#include "settings/FirstStartDialog.h"
#include "settings/SettingsDialog.h"
#include "store/DataFile.h"
#include "store/NewYear.h"
#include "store/NikkiSetting.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {
namespace {

// The tab pages are laid out for this client size (the page control at
// 793 x 649 less its tabs).
constexpr QSize kSheetDesign(785, 621);
// The latest the favourites page starts after the site pages did.
constexpr int kOkiniStartLimitMs = 3000;

// The help button's picture: a question mark in a blue disc.
QIcon HelpIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 110, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pm);
}

}  // namespace

TMainWindow::TMainWindow(ProgramFolder folder, QWidget* parent)
    : QWidget(parent),
      folder_(std::move(folder)),
      siteBase_(SiteBaseUrl(folder_)),
      notifier_(std::make_unique<MessageBoxNotifier>(this)) {
    SetUpWindow(this, "MainWindow", QStringLiteral("Harvelle Ver.1.3.0"), QSize(793, 649), Sizing::Grows, 11);
    // Narrower than designed, the diary tab's rows of buttons would run into
    // each other and out of the tab; lower, the grid keeps its first row.
    setMinimumSize(793, 400);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    Tabs->tabBar()->setFont(Tahoma(13));
    constexpr QSize kClientDesign(793, 649);
    (new Anchors(this, kClientDesign))->Place(Tabs, QRect(QPoint(0, 0), kClientDesign), AnchorAll);

    TabInfo = new QWidget;
    TabInfo->setObjectName(QStringLiteral("TabInfo"));
    TabDiary = new QWidget;
    TabDiary->setObjectName(QStringLiteral("TabDiary"));
    TabOsusume = new QWidget;
    TabOsusume->setObjectName(QStringLiteral("TabOsusume"));
    TabFavourites = new QWidget;
    TabFavourites->setObjectName(QStringLiteral("TabFavourites"));
    Tabs->addTab(TabInfo, QStringLiteral("菜園情報"));
    Tabs->addTab(TabDiary, QStringLiteral("日記"));
    Tabs->addTab(TabOsusume, QStringLiteral("オススメ"));
    Tabs->addTab(TabFavourites, QStringLiteral("お気に入り"));

    infoAnchors_ = new Anchors(TabInfo, kSheetDesign);
    osusumeAnchors_ = new Anchors(TabOsusume, kSheetDesign);

    BuildDiaryTab();
    BuildFavouritesTab();
    FormCreate();
    new FirstShow(this, [this] { FormShow(); });
    // The first paint of the page control is the window's first paint.
    Tabs->installEventFilter(this);

    // Centred on the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

void TMainWindow::BuildDiaryTab() {
    auto* a = new Anchors(TabDiary, kSheetDesign);
    ButtonWrite = MakeButton(TabDiary, "ButtonWrite", QStringLiteral("日記を書く"));
    ButtonChange = MakeButton(TabDiary, "ButtonChange", QStringLiteral("日記を変更"));
    ButtonView = MakeButton(TabDiary, "ButtonView", QStringLiteral("日記を表示"));
    ButtonSearch = MakeButton(TabDiary, "ButtonSearch", QStringLiteral("日記を検索"));
    ButtonSettings = MakeButton(TabDiary, "ButtonSettings", QStringLiteral("設定（年の追加）"));
    ButtonHelp = MakeButton(TabDiary, "ButtonHelp", QString());
    for (QPushButton* b : {ButtonWrite, ButtonChange, ButtonView, ButtonSearch}) {
        b->setFont(Tahoma(16));
    }
    ButtonSettings->setFont(Tahoma(15));
    ButtonHelp->setFont(Tahoma(15));
    ButtonHelp->setIcon(HelpIcon());
    ButtonHelp->setIconSize(QSize(32, 32));
    ButtonHelp->setToolTip(QStringLiteral("ヘルプ"));
    a->Place(ButtonWrite, QRect(3, 14, 132, 47));
    a->Place(ButtonChange, QRect(139, 14, 132, 47));
    a->Place(ButtonView, QRect(275, 14, 132, 47));
    a->Place(ButtonSearch, QRect(411, 14, 132, 47));
    a->Place(ButtonSettings, QRect(573, 14, 155, 47));
    a->Place(ButtonHelp, QRect(734, 14, 47, 47));
    On(ButtonHelp, &QPushButton::clicked, this, &TMainWindow::HelpClick);
    On(ButtonWrite, &QPushButton::clicked, this, &TMainWindow::WriteClick);
    On(ButtonChange, &QPushButton::clicked, this, &TMainWindow::ChangeClick);
    On(ButtonView, &QPushButton::clicked, this, &TMainWindow::ViewClick);
    On(ButtonSearch, &QPushButton::clicked, this, &TMainWindow::SearchClick);
    On(ButtonSettings, &QPushButton::clicked, this, &TMainWindow::SettingsClick);

    RuleLine = new QFrame(TabDiary);
    RuleLine->setObjectName(QStringLiteral("RuleLine"));
    RuleLine->setStyleSheet(QStringLiteral("background-color: rgb(128, 128, 128);"));
    a->Place(RuleLine, QRect(3, 71, 778, 1), AnchorLeft | AnchorTop | AnchorRight);

    ComboMonth = new QComboBox(TabDiary);
    ComboMonth->setObjectName(QStringLiteral("ComboMonth"));
    ComboMonth->setFont(Tahoma(16));
    ComboMonth->setMaxVisibleItems(20);
    for (int m = 1; m <= 12; ++m) {
        ComboMonth->addItem(ToQ(ToFullWidth(std::to_string(m)) + "月"));
    }
    ComboWeek = new QComboBox(TabDiary);
    ComboWeek->setObjectName(QStringLiteral("ComboWeek"));
    ComboWeek->setFont(Tahoma(16));
    for (const char* w : {"１週（１日～７日）", "２週（８日～１４日）", "３週（１５日～２１日）",
                          "４週（２２日～２８日）", "５週（２９日～３１日）"}) {
        ComboWeek->addItem(QString::fromUtf8(w));
    }
    ButtonWeekBack = MakeButton(TabDiary, "ButtonWeekBack", QStringLiteral("＜"));
    ButtonWeekForward = MakeButton(TabDiary, "ButtonWeekForward", QStringLiteral("＞"));
    ButtonThisWeek = MakeButton(TabDiary, "ButtonThisWeek", QStringLiteral("今週"));
    a->Place(ComboMonth, QRect(3, 82, 81, 26));
    a->Place(ComboWeek, QRect(90, 82, 209, 26));
    a->Place(ButtonWeekBack, QRect(305, 81, 33, 28));
    a->Place(ButtonWeekForward, QRect(342, 81, 33, 28));
    a->Place(ButtonThisWeek, QRect(381, 81, 60, 28));
    // Made left to right: the tab order is the order of making.
    ButtonGarden = MakeButton(TabDiary, "ButtonGarden", QStringLiteral("畑の図"));
    a->Place(ButtonGarden, QRect(447, 81, 64, 28), AnchorTop | AnchorRight);
    ButtonGarden->setFont(Tahoma(15));
    On(ButtonGarden, &QPushButton::clicked, this, &TMainWindow::ButtonGardenClick);
    ButtonPrint = MakeButton(TabDiary, "ButtonPrint", QStringLiteral("印刷・PDF"));
    a->Place(ButtonPrint, QRect(517, 81, 120, 28), AnchorTop | AnchorRight);
    ButtonPrint->setFont(Tahoma(15));
    On(ButtonPrint, &QPushButton::clicked, this, &TMainWindow::ButtonPrintClick);
    ButtonCrops = MakeButton(TabDiary, "ButtonCrops", QStringLiteral("作物の記録"));
    ButtonCrops->setFont(Tahoma(15));
    a->Place(ButtonCrops, QRect(651, 81, 130, 28), AnchorTop | AnchorRight);
    On(ButtonCrops, &QPushButton::clicked, this, &TMainWindow::ButtonCropsClick);

    PhotoMarkImage = new QLabel(TabDiary);
    PhotoMarkImage->setObjectName(QStringLiteral("PhotoMarkImage"));
    PhotoMarkImage->setPixmap(CameraMark());
    a->Place(PhotoMarkImage, QRect(750, 78, 32, 32));
    PhotoMarkImage->hide();

    DayStrip = new TDayStrip(TabDiary);
    a->Place(DayStrip, QRect(3, 115, 596, 24));

    LabelToday = new QLabel(TabDiary);
    LabelToday->setObjectName(QStringLiteral("LabelToday"));
    LabelToday->setFont(Tahoma(16));
    LabelToday->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    a->Place(LabelToday, QRect(636, 115, 145, 19));

    WeekGrid = new TWeekGrid(TabDiary);
    WeekGrid->setObjectName(QStringLiteral("WeekGrid"));
    WeekGrid->setColumnCount(2);
    WeekGrid->SetGridLineWidth(2);
    WeekGrid->SetRowCount(1);
    WeekGrid->SetWordWrap(true);
    WeekGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WeekGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WeekGrid->SetColWidth(0, 60);
    WeekGrid->setFont(GridFont(9));
    WeekGrid->OnDrawCell = [this](int col, int row, const QRect& rect, QPainter& p) {
        WeekGridDrawCell(col, row, rect, p);
    };
    // The text keeps clear of the photo mark, and a week longer than its cell
    // says so; the viewer shows it whole.
    WeekGrid->MarkCutText = true;
    WeekGrid->KeepClear = [this](int col, int row, const QSize& box) {
        const TWeekYear* year = col == 1 ? RowObject(row) : nullptr;
        return year && year->HasPhotos() ? PhotoMarkRect(box) : QRect();
    };
    WeekGrid->OnEnter = [this] { WeekGridEnter(); };
    WeekGrid->OnExit = [this] { WeekGridExit(); };
    WeekGrid->OnDblClick = [this] { WeekGridDblClick(); };
    a->Place(WeekGrid, QRect(3, 143, 778, 472), AnchorAll);

    On(ComboMonth, &QComboBox::activated, this, [this] { ComboMonthChange(); });
    On(ComboWeek, &QComboBox::activated, this, [this] { ComboWeekChange(); });
    On(ButtonThisWeek, &QPushButton::clicked, this, [this] { ThisWeekClick(); });
    On(ButtonWeekBack, &QPushButton::clicked, this, [this] { WeekBackClick(); });
    On(ButtonWeekForward, &QPushButton::clicked, this, [this] { WeekForwardClick(); });
    On(Tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) {
            DiaryTabShow();
        }
    });
}

void TMainWindow::BuildFavouritesTab() {
    auto* a = new Anchors(TabFavourites, kSheetDesign);
    LabelFavouritesHint = new QLabel(
        QStringLiteral("よく訪問するサイトや、参考にしているサイトを「追加」ボタンから登録します。"), TabFavourites);
    LabelFavouritesHint->setObjectName(QStringLiteral("LabelFavouritesHint"));
    LabelFavouritesHint->setFont(Tahoma(12));
    a->Place(LabelFavouritesHint, QRect(QPoint(14, 8), LabelFavouritesHint->sizeHint()));

    okiniAnchors_ = a;

    ButtonAddFavourite = MakeButton(TabFavourites, "ButtonAddFavourite", QStringLiteral("追加"));
    ButtonChangeFavourite = MakeButton(TabFavourites, "ButtonChangeFavourite", QStringLiteral("変更"));
    ButtonDeleteFavourite = MakeButton(TabFavourites, "ButtonDeleteFavourite", QStringLiteral("削除"));
    a->Place(ButtonAddFavourite, QRect(8, 592, 50, 23), AnchorLeft | AnchorBottom);
    a->Place(ButtonChangeFavourite, QRect(58, 592, 50, 23), AnchorLeft | AnchorBottom);
    a->Place(ButtonDeleteFavourite, QRect(108, 592, 50, 23), AnchorLeft | AnchorBottom);
    On(ButtonAddFavourite, &QPushButton::clicked, this, &TMainWindow::AddFavouriteClick);
    On(ButtonChangeFavourite, &QPushButton::clicked, this, &TMainWindow::ChangeFavouriteClick);
    On(ButtonDeleteFavourite, &QPushButton::clicked, this, &TMainWindow::DeleteFavouriteClick);
}

void TMainWindow::MakeBrowsers() {
    if (InfoBrowser) {
        return;
    }
    // Each site view starts its page as soon as it is made.
    InfoBrowser = new TWebBrowser(TabInfo);
    InfoBrowser->setObjectName(QStringLiteral("InfoBrowser"));
    InfoBrowser->SetLocalBase(siteBase_);
    infoAnchors_->Place(InfoBrowser, QRect(QPoint(0, 0), kSheetDesign), AnchorAll);
    InfoBrowser->show();  // made after the window was shown: shown with its tab
    InfoBrowser->Navigate(SiteUrl(QStringLiteral("info.html")));

    OsusumeBrowser = new TWebBrowser(TabOsusume);
    OsusumeBrowser->setObjectName(QStringLiteral("OsusumeBrowser"));
    OsusumeBrowser->SetLocalBase(siteBase_);
    osusumeAnchors_->Place(OsusumeBrowser, QRect(QPoint(0, 0), kSheetDesign), AnchorAll);
    OsusumeBrowser->show();
    OsusumeBrowser->Navigate(SiteUrl(QStringLiteral("osusume.html")));
}

void TMainWindow::MakeOkiniBrowser() {
    if (FavouritesBrowser) {
        return;
    }
    FavouritesBrowser = new TWebBrowser(TabFavourites);
    FavouritesBrowser->setObjectName(QStringLiteral("FavouritesBrowser"));
    FavouritesBrowser->SetLocalBase(siteBase_);
    FavouritesBrowser->AllowPage(OkiniPageUrl());
    okiniAnchors_->Place(FavouritesBrowser, QRect(0, 31, 785, 559), AnchorAll);
    FavouritesBrowser->show();
}

void TMainWindow::FormCreate() {
    diary_ = std::make_unique<Diary>(folder_, *notifier_);
    // An entry's save follows once the window has shown it.
    diary_->SaveWhenFree([this](std::function<void()> save) {
        // Runs from an event: what the save does not catch itself goes to
        // the error report, as from a button's handler.
        RunAfterNextPaint(
            this,
            [this, save = std::move(save)] {
                try {
                    save();
                } catch (const std::exception& e) {
                    ReportError(this, e);
                }
            },
            std::chrono::milliseconds(200));
    });
    Week = std::make_unique<TWeekView>();
    listening_ = diary_->Listen([this](const DiaryChange& change) { Follow(change); });
}

TMainWindow::~TMainWindow() {
    diary_->StopListening(listening_);
    // What waits for a free moment is saved now; no waiter calls back later.
    diary_->SaveWhenFree(nullptr);
    diary_->SaveWaiting();
    // The week view's copies only refer to entries and never read them when
    // they go, so the diary may go first.
    diary_.reset();
    Week.reset();
}

void TMainWindow::Follow(const DiaryChange& change) {
    // Told from inside the diary's own work: nothing may escape from here.
    try {
        if (change.entries && change.replaced) {
            // The week's rows refer to the entries that were replaced: they
            // are made again at once, before anything is drawn.
            SetNoDiary(diary_->Entries().Years.Empty());
            RebuildWeekView();
        }
        if (change.photos && change.replaced) {
            ShowDayStrip();
        }
        if (change.favourites && change.replaced && okiniStarted_) {
            RefreshOkiniPageReporting();
        }
        if (change.entries || change.records || change.garden) {
            // A crop given its family on the garden's map changes the table.
            FollowInCropWindow(change.garden);
        }
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

QUrl TMainWindow::SiteUrl(const QString& page) const { return siteBase_.resolved(QUrl(page)); }

void TMainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the toolkit's own showing work; the first time, after the first
    // paint (see eventFilter).
    if (painted_) {
        QTimer::singleShot(0, this, &TMainWindow::CheckFirstStart);
    }
}

void TMainWindow::FormShow() {
    // A failure that a step does not catch itself ends the sequence there and
    // goes to the error report; the window is shown all the same.
    try {
        FormShowSteps();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

void TMainWindow::FormShowSteps() {
    // 1. (The two web tabs start loading after the first paint: StartPages.)
    // 2.
    Tabs->setCurrentIndex(0);
    // 3, 4. Today's date, once for the whole run.
    const Date today = clock::Today();
    TodayYear = std::to_string(today.Year());
    TodayMonth = std::to_string(today.Month());
    TodayDay = std::to_string(today.Day());
    TodayShuu = ShuuOfDay(TodayDay);
    TodayYoubi = YoubiOf(TodayYear, TodayMonth, TodayDay);
    // 5, 6.
    diary_->LoadSettingsAndTemplates();
    StartMark("settings");
    // 7.
    LabelToday->setText(QStringLiteral("今日は") + QString::number(today.Month()) + QStringLiteral("月") +
                        QString::number(today.Day()) + QStringLiteral("日(") + ToQ(TodayYoubi) + QStringLiteral(")"));
    // 8. The parsed file's memory is given back after the first paint.
    diary_->LoadEntries(true);
    StartMark("entries");
    // 9.
    SetNoDiary(diary_->Entries().Years.Empty());
    // 10.
    ApplyGridSettings();
    // 11.
    DayStrip->TodayMonth = TodayMonth;
    DayStrip->TodayDay = TodayDay;
    // 12.
    ThisWeekClick();
    StartMark("week");
    // 13.
    diary_->LoadFavourites();
    StartMark("favourites");
    // 14. (The favourites page is made and shown after the first paint: StartPages.)
    // 15.
    if (diary_->LoadPhotosAndRecords()) {
        RebuildWeekView();
    }
    StartMark("photos and records");
    StartWatching();
    StartMark("watching");
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tabs && event->type() == QEvent::Paint && !painted_ && isVisible()) {
        painted_ = true;
        // Queued: runs once this paint of the whole window has been done.
        // The pages first, as when the showing made them: a first-start
        // dialog then comes over a complete window.
        QTimer::singleShot(0, this, [this] {
            StartPages();
            CheckFirstStart();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TMainWindow::StartPages() {
    // Once, after the first paint. A failure goes to the error report, as one
    // in the showing does.
    try {
        // The two web tabs start loading; nothing waits for them.
        MakeBrowsers();
        // The favourites page (its tab is not the one shown) follows once the
        // two site pages have loaded, so that its page process does not
        // share their start; a few seconds at most. The parsed diary's memory
        // is given back then too.
        const auto startOkini = [this] {
            diary_->ReleaseParsedEntries();
            memory::GiveBackStartUpHeap();
            if (!okiniStarted_) {
                RefreshOkiniPageReporting();
            }
        };
        for (TWebBrowser* b : {InfoBrowser, OsusumeBrowser}) {
            On(b, &TWebBrowser::ReadyStateChanged, this, [this, startOkini] {
                if (!okiniStarted_ && InfoBrowser->ReadyState() == TWebBrowser::Complete &&
                    OsusumeBrowser->ReadyState() == TWebBrowser::Complete) {
                    QTimer::singleShot(0, this, startOkini);
                }
            });
        }
        QTimer::singleShot(kOkiniStartLimitMs, this, startOkini);
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

void TMainWindow::CheckFirstStart() {
    struct Done {
        bool& flag;
        ~Done() { flag = true; }
    } done{FirstStartChecked};
    if (!isVisible()) {
        return;
    }
    repaint();
    // A link loop in the diary's place is an unreadable diary (the store has
    // said so), not a first start.
    if (!DataFile::NothingAt(folder_.DataFile("nikki.xml"))) {
        CheckNewYear();
        return;
    }
    bool ok = false;
    if (FirstStartDialog) {
        ok = FirstStartDialog(*diary_);
    } else {
        TFirstStartDialog first(*diary_, this);
        ok = first.exec() == QDialog::Accepted;
    }
    if (ok) {
        ApplyGridSettings();
        RebuildWeekView();
        SetNoDiary(false);
    } else {
        SetNoDiary(true);
    }
}

void TMainWindow::CheckNewYear() {
    // A diary without a year is one that could not be read (the person has
    // been told) or one emptied in the settings: neither is a new year.
    if (diary_->Entries().Years.Empty()) {
        return;
    }
    const int year = ToIntDef(TodayYear, 0);
    std::vector<std::string> kept;
    for (const auto& y : diary_->Entries().Years) {
        kept.push_back(y->Year);
    }
    TNikkiSetting& setting = diary_->Settings();
    if (!AskToStartYear(kept, true, year, setting.NewYearAsked)) {
        return;
    }
    // Asked once, whatever the answer: a "no" is not asked again this year.
    setting.NewYearAsked = std::to_string(year);
    try {
        setting.SaveNewYearAsked();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
    if (ShowMessage(this, ToQ(StartYearQuestion(year)), Icon::Information, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    // As the settings dialog adds a year, and the grid as it is after it.
    diary_->AddYear(std::to_string(year));
    SetNoDiary(diary_->Entries().Years.Empty());
    ApplyGridSettings();
    ShowWeek();
}

QUrl TMainWindow::OkiniPageUrl() const {
    return QUrl::fromLocalFile(QString::fromStdString(folder_.DataFile("OkiniList.html").string()));
}

void TMainWindow::RefreshOkiniPage() {
    okiniStarted_ = true;
    struct Shown {
        bool& flag;
        ~Shown() { flag = true; }
    } shown{OkiniPageShown};
    MakeOkiniBrowser();
    FavouritesBrowser->Navigate(QUrl(QStringLiteral("about:blank")));
    FavouritesBrowser->WaitReady(BrowserWaitMs);
    const std::string styleSheet = SiteUrl(QStringLiteral("okini.css")).toString().toStdString();
    try {
        diary_->Favourites().WriteHtmlPage(styleSheet);
        okiniPageFailing_ = false;
    } catch (const std::exception& e) {
        // A full disk, a missing data folder: the tab shows the same page
        // from memory, and the person hears of it once, not at every refresh.
        LogFileProblem("cannot save", folder_.DataFile("OkiniList.html"), e.what());
        if (!okiniPageFailing_) {
            okiniPageFailing_ = true;
            notifier_->Notify("データの保存に失敗しました（OkiniList.html）。");
        }
        const auto page = cp932::ToUtf8(diary_->Favourites().HtmlPage(styleSheet));
        FavouritesBrowser->ShowHtml(QString::fromStdString(page.value_or(std::string())), OkiniPageUrl());
        FavouritesBrowser->WaitReady(BrowserWaitMs);
        return;
    }
    FavouritesBrowser->Navigate(OkiniPageUrl());
    FavouritesBrowser->WaitReady(BrowserWaitMs);
}

void TMainWindow::ShowHelp() {
    const QUrl url = SiteUrl(QStringLiteral("help.html"));
    if (HelpShown) {
        HelpShown(url);
        return;
    }
    THelpWindow help(this);
    help.Browser->SetLocalBase(siteBase_);
    help.Url = url;
    help.exec();
}

void TMainWindow::HelpClick() { ShowHelp(); }

void TMainWindow::WriteClick() {
    std::string month, week;
    {
        TDiaryEditor editor(*diary_, this);
        editor.DateMonth = TodayMonth;
        editor.DateDay = TodayDay;
        if (editor.exec() != QDialog::Accepted) {
            return;
        }
        month = editor.DateMonth;
        week = editor.DateShuu;
    }
    SelectWeek(month, week);
}

void TMainWindow::SearchClick() {
    std::string month, week;
    {
        TSearchDialog search(*diary_, this);
        if (search.exec() != QDialog::Accepted || !search.Chosen) {
            return;
        }
        month = search.Chosen->Month;
        week = search.Chosen->Shuu;
    }
    SelectWeek(month, week);
}

void TMainWindow::SettingsClick() {
    {
        TSettingsDialog settings(*diary_, this);
        settings.exec();
    }
    SetNoDiary(diary_->Entries().Years.Empty());
    ApplyGridSettings();
    ShowWeek();
}

void TMainWindow::AddFavouriteClick() {
    {
        TFavouriteDialog add(*diary_, this);
        if (add.exec() != QDialog::Accepted) {
            return;
        }
    }
    SaveFavourites();
}

void TMainWindow::SaveFavourites() {
    diary_->Favourites().SaveToFile();
    diary_->Tell({.favourites = true});
    RefreshOkiniPageReporting();
}

TOkini* TMainWindow::ChooseFavourite() {
    TFavouritesListDialog list(*diary_, this);
    return list.exec() == QDialog::Accepted ? list.ChosenOkini : nullptr;
}

void TMainWindow::ChangeFavouriteClick() {
    TOkini* chosen = ChooseFavourite();
    if (!chosen) {
        return;
    }
    {
        TFavouriteDialog change(*diary_, this);
        change.Okini = chosen;
        if (change.exec() != QDialog::Accepted) {
            return;
        }
    }
    SaveFavourites();
}

void TMainWindow::DeleteFavouriteClick() {
    TOkini* chosen = ChooseFavourite();
    if (!chosen) {
        return;
    }
    if (ShowMessage(this, ToQ(chosen->Name) + QStringLiteral(" を削除します。よろしいですか？"), Icon::Information,
                    Buttons::YesNoDefaultNo) != Answer::Yes) {
        return;
    }
    diary_->Favourites().Remove(chosen);
    SaveFavourites();
}

void TMainWindow::RefreshOkiniPageReporting() {
    try {
        RefreshOkiniPage();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

void TMainWindow::ViewClick() {
    if (WeekGrid->currentColumn() < 0 || WeekGrid->currentRow() < 0) {
        ShowMessage(this, QStringLiteral("表示する日記を選択してください。"));
        WeekGrid->setFocus();
        return;
    }
    WeekGridDblClick();
}

void TMainWindow::ButtonPrintClick() {
    const TWeekYear* row = RowObject(WeekGrid->currentRow());
    const int year = ToIntDef(row ? row->Year : TodayYear, diary_->Clock().Today().Year());
    TPrintDialog dialog(*diary_, year, Week->Month(), this);
    dialog.exec();
}

void TMainWindow::ChangeClick() {
    if (WeekGrid->currentColumn() < 0 || WeekGrid->currentRow() < 0) {
        ShowMessage(this, QStringLiteral("変更する日記を選択してください。"));
        WeekGrid->setFocus();
        return;
    }
    TWeekYear* year = RowObject(WeekGrid->currentRow());
    if (!year) {
        return;
    }
    {
        TDiarySelectDialog selection(*diary_, this);
        selection.DateYear = year->Year;
        selection.DateMonth = Week->MonthText();
        selection.RowYear = year;
        selection.exec();
    }
    ShowWeek();
}

void TMainWindow::ButtonCropsClick() {
    if (!CropWindow) {
        CropWindow = new TCropWindow(this);
        CropWindow->setAttribute(Qt::WA_DeleteOnClose);
        CropWindow->JumpTo = [this](int, int month, int day) {
            SelectWeek(std::to_string(month), ShuuOfDay(std::to_string(day)));
        };
    }
    FollowInCropWindow(true);
    CropWindow->show();
    CropWindow->raise();
    CropWindow->activateWindow();
}

void TMainWindow::ButtonGardenClick() {
    if (!GardenWindow) {
        GardenWindow = new TGardenWindow(*diary_, ToIntDef(TodayYear, 0), this);
        GardenWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    GardenWindow->show();
    GardenWindow->raise();
    GardenWindow->activateWindow();
}

void TMainWindow::FollowInCropWindow(bool always) {
    if (!CropWindow) {
        return;
    }
    const std::vector<int> years = diary_->Years();
    const TSagyouList& records = diary_->Records();
    // Shown again only when the rows or the years changed since.
    if (!always && records.Changes() == cropChanges_ && years == cropYears_) {
        return;
    }
    cropChanges_ = records.Changes();
    cropYears_ = years;
    CropWindow->SetSummary(diary_->Crops(), years, ToIntDef(TodayYear, 0), CropWindow->Crop());
    CropWindow->SetFamilies(diary_->CropFamilies());
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TMainWindow::FormResize() {
    // Column 1 takes the window's outer width (frame included) less 120.
    WeekGrid->SetColWidth(0, 60);
    WeekGrid->SetColWidth(1, frameGeometry().width() - 60 - 60);
}

}  // namespace harvelle::ui
