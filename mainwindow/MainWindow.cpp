#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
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
#include "mainwindow/DayStrip.h"
#include "mainwindow/HelpWindow.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WebBrowser.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "print/PrintDialog.h"
#include "records/CropWindow.h"
#include "records/SagyouRules.h"
#include "records/SagyouStore.h"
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

TForm20::TForm20(ProgramFolder folder, QWidget* parent)
    : QWidget(parent),
      folder_(std::move(folder)),
      siteBase_(SiteBaseUrl(folder_)),
      notifier_(std::make_unique<MessageBoxNotifier>(this)) {
    SetUpWindow(this, "Form20", QStringLiteral("Harvelle Ver.1.3.0"), QSize(793, 649), Sizing::Grows, 11);
    // Narrower than designed, the diary tab's rows of buttons would run into
    // each other and out of the tab; lower, the grid keeps its first row.
    setMinimumSize(793, 400);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->tabBar()->setFont(Tahoma(13));
    constexpr QSize kClientDesign(793, 649);
    (new Anchors(this, kClientDesign))->Place(PageControl1, QRect(QPoint(0, 0), kClientDesign), AnchorAll);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet7 = new QWidget;
    TabSheet7->setObjectName(QStringLiteral("TabSheet7"));
    TabSheet6 = new QWidget;
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    PageControl1->addTab(TabSheet1, QStringLiteral("菜園情報"));
    PageControl1->addTab(TabSheet2, QStringLiteral("日記"));
    PageControl1->addTab(TabSheet7, QStringLiteral("オススメ"));
    PageControl1->addTab(TabSheet6, QStringLiteral("お気に入り"));

    infoAnchors_ = new Anchors(TabSheet1, kSheetDesign);
    osusumeAnchors_ = new Anchors(TabSheet7, kSheetDesign);

    BuildDiaryTab();
    BuildFavouritesTab();
    FormCreate();
    new FirstShow(this, [this] { FormShow(); });
    // The first paint of the page control is the window's first paint.
    PageControl1->installEventFilter(this);

    // Centred on the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

void TForm20::BuildDiaryTab() {
    auto* a = new Anchors(TabSheet2, kSheetDesign);
    BitBtn1 = MakeButton(TabSheet2, "BitBtn1", QStringLiteral("日記を書く"));
    BitBtn3 = MakeButton(TabSheet2, "BitBtn3", QStringLiteral("日記を変更"));
    BitBtn6 = MakeButton(TabSheet2, "BitBtn6", QStringLiteral("日記を表示"));
    BitBtn2 = MakeButton(TabSheet2, "BitBtn2", QStringLiteral("日記を検索"));
    BitBtn5 = MakeButton(TabSheet2, "BitBtn5", QStringLiteral("設定（年の追加）"));
    BitBtn4 = MakeButton(TabSheet2, "BitBtn4", QString());
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn6, BitBtn2}) {
        b->setFont(Tahoma(16));
    }
    BitBtn5->setFont(Tahoma(15));
    BitBtn4->setFont(Tahoma(15));
    BitBtn4->setIcon(HelpIcon());
    BitBtn4->setIconSize(QSize(32, 32));
    BitBtn4->setToolTip(QStringLiteral("ヘルプ"));
    a->Place(BitBtn1, QRect(3, 14, 132, 47));
    a->Place(BitBtn3, QRect(139, 14, 132, 47));
    a->Place(BitBtn6, QRect(275, 14, 132, 47));
    a->Place(BitBtn2, QRect(411, 14, 132, 47));
    a->Place(BitBtn5, QRect(573, 14, 155, 47));
    a->Place(BitBtn4, QRect(734, 14, 47, 47));
    On(BitBtn4, &QPushButton::clicked, this, &TForm20::BitBtn4Click);
    On(BitBtn1, &QPushButton::clicked, this, &TForm20::BitBtn1Click);
    On(BitBtn3, &QPushButton::clicked, this, &TForm20::BitBtn3Click);
    On(BitBtn6, &QPushButton::clicked, this, &TForm20::BitBtn6Click);
    On(BitBtn2, &QPushButton::clicked, this, &TForm20::BitBtn2Click);
    On(BitBtn5, &QPushButton::clicked, this, &TForm20::BitBtn5Click);

    Shape1 = new QFrame(TabSheet2);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setStyleSheet(QStringLiteral("background-color: rgb(128, 128, 128);"));
    a->Place(Shape1, QRect(3, 71, 778, 1), AnchorLeft | AnchorTop | AnchorRight);

    ComboBox1 = new QComboBox(TabSheet2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(Tahoma(16));
    ComboBox1->setMaxVisibleItems(20);
    for (int m = 1; m <= 12; ++m) {
        ComboBox1->addItem(ToQ(ToFullWidth(std::to_string(m)) + "月"));
    }
    ComboBox2 = new QComboBox(TabSheet2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFont(Tahoma(16));
    for (const char* w : {"１週（１日～７日）", "２週（８日～１４日）", "３週（１５日～２１日）",
                          "４週（２２日～２８日）", "５週（２９日～３１日）"}) {
        ComboBox2->addItem(QString::fromUtf8(w));
    }
    Button5 = MakeButton(TabSheet2, "Button5", QStringLiteral("＜"));
    Button6 = MakeButton(TabSheet2, "Button6", QStringLiteral("＞"));
    Button3 = MakeButton(TabSheet2, "Button3", QStringLiteral("今週"));
    a->Place(ComboBox1, QRect(3, 82, 81, 26));
    a->Place(ComboBox2, QRect(90, 82, 209, 26));
    a->Place(Button5, QRect(305, 81, 33, 28));
    a->Place(Button6, QRect(342, 81, 33, 28));
    a->Place(Button3, QRect(381, 81, 60, 28));
    // Made left to right: the tab order is the order of making.
    ButtonPrint = MakeButton(TabSheet2, "ButtonPrint", QStringLiteral("印刷・PDF"));
    a->Place(ButtonPrint, QRect(517, 81, 120, 28), AnchorTop | AnchorRight);
    ButtonPrint->setFont(Tahoma(15));
    On(ButtonPrint, &QPushButton::clicked, this, &TForm20::ButtonPrintClick);
    ButtonCrops = MakeButton(TabSheet2, "ButtonCrops", QStringLiteral("作物の記録"));
    ButtonCrops->setFont(Tahoma(15));
    a->Place(ButtonCrops, QRect(651, 81, 130, 28), AnchorTop | AnchorRight);
    On(ButtonCrops, &QPushButton::clicked, this, &TForm20::ButtonCropsClick);

    Image1 = new QLabel(TabSheet2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(CameraMark());
    a->Place(Image1, QRect(750, 78, 32, 32));
    Image1->hide();

    Frame261 = new TFrame26(TabSheet2);
    a->Place(Frame261, QRect(3, 115, 596, 24));

    Label1 = new QLabel(TabSheet2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Tahoma(16));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    a->Place(Label1, QRect(636, 115, 145, 19));

    MyStringGrid1 = new TMyStringGrid(TabSheet2);
    MyStringGrid1->setObjectName(QStringLiteral("MyStringGrid1"));
    MyStringGrid1->setColumnCount(2);
    MyStringGrid1->SetGridLineWidth(2);
    MyStringGrid1->SetRowCount(1);
    MyStringGrid1->SetWordWrap(true);
    MyStringGrid1->SetEditingAllowed(false);
    MyStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MyStringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MyStringGrid1->SetColWidth(0, 60);
    MyStringGrid1->setFont(GridFont(9));
    MyStringGrid1->OnDrawCell = [this](int col, int row, const QRect& rect, QPainter& p) {
        MyStringGrid1DrawCell(col, row, rect, p);
    };
    // The text keeps clear of the photo mark, and a week longer than its cell
    // says so; the viewer shows it whole.
    MyStringGrid1->MarkCutText = true;
    MyStringGrid1->KeepClear = [this](int col, int row, const QSize& box) {
        const TWeekYear* year = col == 1 ? RowObject(row) : nullptr;
        return year && year->HasPhotos() ? PhotoMarkRect(box) : QRect();
    };
    MyStringGrid1->OnEnter = [this] { StringGrid1Enter(); };
    MyStringGrid1->OnExit = [this] { StringGrid1Exit(); };
    MyStringGrid1->OnDblClick = [this] { MyStringGrid1DblClick(); };
    a->Place(MyStringGrid1, QRect(3, 143, 778, 472), AnchorAll);

    On(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    On(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    On(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    On(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    On(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    On(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) {
            TabSheet2Show();
        }
    });
}

void TForm20::BuildFavouritesTab() {
    auto* a = new Anchors(TabSheet6, kSheetDesign);
    Label11 = new QLabel(QStringLiteral("よく訪問するサイトや、参考にしているサイトを「追加」ボタンから登録します。"),
                         TabSheet6);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setFont(Tahoma(12));
    a->Place(Label11, QRect(QPoint(14, 8), Label11->sizeHint()));

    okiniAnchors_ = a;

    Button26 = MakeButton(TabSheet6, "Button26", QStringLiteral("追加"));
    Button27 = MakeButton(TabSheet6, "Button27", QStringLiteral("変更"));
    Button28 = MakeButton(TabSheet6, "Button28", QStringLiteral("削除"));
    a->Place(Button26, QRect(8, 592, 50, 23), AnchorLeft | AnchorBottom);
    a->Place(Button27, QRect(58, 592, 50, 23), AnchorLeft | AnchorBottom);
    a->Place(Button28, QRect(108, 592, 50, 23), AnchorLeft | AnchorBottom);
    On(Button26, &QPushButton::clicked, this, &TForm20::Button26Click);
    On(Button27, &QPushButton::clicked, this, &TForm20::Button27Click);
    On(Button28, &QPushButton::clicked, this, &TForm20::Button28Click);
}

void TForm20::MakeBrowsers() {
    if (WebBrowser1) {
        return;
    }
    // Each site view starts its page as soon as it is made.
    WebBrowser1 = new TWebBrowser(TabSheet1);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->SetLocalBase(siteBase_);
    infoAnchors_->Place(WebBrowser1, QRect(QPoint(0, 0), kSheetDesign), AnchorAll);
    WebBrowser1->show();  // made after the window was shown: shown with its tab
    WebBrowser1->Navigate(SiteUrl(QStringLiteral("info.html")));

    WebBrowser3 = new TWebBrowser(TabSheet7);
    WebBrowser3->setObjectName(QStringLiteral("WebBrowser3"));
    WebBrowser3->SetLocalBase(siteBase_);
    osusumeAnchors_->Place(WebBrowser3, QRect(QPoint(0, 0), kSheetDesign), AnchorAll);
    WebBrowser3->show();
    WebBrowser3->Navigate(SiteUrl(QStringLiteral("osusume.html")));
}

void TForm20::MakeOkiniBrowser() {
    if (WebBrowser2) {
        return;
    }
    WebBrowser2 = new TWebBrowser(TabSheet6);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    WebBrowser2->SetLocalBase(siteBase_);
    WebBrowser2->AllowPage(OkiniPageUrl());
    okiniAnchors_->Place(WebBrowser2, QRect(0, 31, 785, 559), AnchorAll);
    WebBrowser2->show();
}

void TForm20::FormCreate() {
    diary_ = std::make_unique<Diary>(folder_, *notifier_);
    Week = std::make_unique<TWeekView>();
    listening_ = diary_->Listen([this](const DiaryChange& change) { Follow(change); });
}

TForm20::~TForm20() {
    diary_->StopListening(listening_);
    // The week view's copies only refer to entries and never read them when
    // they go, so the diary may go first.
    diary_.reset();
    Week.reset();
}

void TForm20::Follow(const DiaryChange& change) {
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
        if (change.entries || change.records) {
            FollowInCropWindow();
        }
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

QUrl TForm20::SiteUrl(const QString& page) const { return siteBase_.resolved(QUrl(page)); }

void TForm20::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the toolkit's own showing work; the first time, after the first
    // paint (see eventFilter).
    if (painted_) {
        QTimer::singleShot(0, this, &TForm20::CheckFirstStart);
    }
}

void TForm20::FormShow() {
    // A failure that a step does not catch itself ends the sequence there and
    // goes to the error report; the window is shown all the same.
    try {
        FormShowSteps();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

void TForm20::FormShowSteps() {
    // 1. (The two web tabs start loading after the first paint: StartPages.)
    // 2.
    PageControl1->setCurrentIndex(0);
    // 3, 4. Today's date, once for the whole run.
    const clock::LocalDate today = clock::Today();
    TodayYear = std::to_string(today.year);
    TodayMonth = std::to_string(today.month);
    TodayDay = std::to_string(today.day);
    TodayShuu = ShuuOfDay(TodayDay);
    TodayYoubi = YoubiOf(TodayYear, TodayMonth, TodayDay);
    // 5, 6.
    diary_->LoadSettingsAndTemplates();
    // 7.
    Label1->setText(QStringLiteral("今日は") + QString::number(today.month) + QStringLiteral("月") +
                    QString::number(today.day) + QStringLiteral("日(") + ToQ(TodayYoubi) + QStringLiteral(")"));
    // 8. The parsed file's memory is given back after the first paint.
    diary_->LoadEntries(true);
    // 9.
    SetNoDiary(diary_->Entries().Years.Empty());
    // 10.
    ApplyGridSettings();
    // 11.
    Frame261->TodayMonth = TodayMonth;
    Frame261->TodayDay = TodayDay;
    // 12.
    Button3Click();
    // 13.
    diary_->LoadFavourites();
    // 14. (The favourites page is made and shown after the first paint: StartPages.)
    // 15.
    if (diary_->LoadPhotosAndRecords()) {
        RebuildWeekView();
    }
    StartWatching();
}

bool TForm20::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PageControl1 && event->type() == QEvent::Paint && !painted_ && isVisible()) {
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

void TForm20::StartPages() {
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
            if (!okiniStarted_) {
                RefreshOkiniPageReporting();
            }
        };
        for (TWebBrowser* b : {WebBrowser1, WebBrowser3}) {
            On(b, &TWebBrowser::ReadyStateChanged, this, [this, startOkini] {
                if (!okiniStarted_ && WebBrowser1->ReadyState() == TWebBrowser::Complete &&
                    WebBrowser3->ReadyState() == TWebBrowser::Complete) {
                    QTimer::singleShot(0, this, startOkini);
                }
            });
        }
        QTimer::singleShot(kOkiniStartLimitMs, this, startOkini);
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

void TForm20::CheckFirstStart() {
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
        TForm29 first(*diary_, this);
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

void TForm20::CheckNewYear() {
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

QUrl TForm20::OkiniPageUrl() const {
    return QUrl::fromLocalFile(QString::fromStdString(folder_.DataFile("OkiniList.html").string()));
}

void TForm20::RefreshOkiniPage() {
    okiniStarted_ = true;
    struct Shown {
        bool& flag;
        ~Shown() { flag = true; }
    } shown{OkiniPageShown};
    MakeOkiniBrowser();
    WebBrowser2->Navigate(QUrl(QStringLiteral("about:blank")));
    WebBrowser2->WaitReady(BrowserWaitMs);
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
        WebBrowser2->ShowHtml(QString::fromStdString(page.value_or(std::string())), OkiniPageUrl());
        WebBrowser2->WaitReady(BrowserWaitMs);
        return;
    }
    WebBrowser2->Navigate(OkiniPageUrl());
    WebBrowser2->WaitReady(BrowserWaitMs);
}

void TForm20::ShowHelp() {
    const QUrl url = SiteUrl(QStringLiteral("help.html"));
    if (HelpShown) {
        HelpShown(url);
        return;
    }
    TForm41 help(this);
    help.WebBrowser1->SetLocalBase(siteBase_);
    help.Url = url;
    help.exec();
}

void TForm20::BitBtn4Click() { ShowHelp(); }

void TForm20::BitBtn1Click() {
    std::string month, week;
    {
        TForm21 editor(*diary_, this);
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

void TForm20::BitBtn2Click() {
    std::string month, week;
    {
        TForm22 search(*diary_, this);
        if (search.exec() != QDialog::Accepted || !search.Chosen) {
            return;
        }
        month = search.Chosen->Month;
        week = search.Chosen->Shuu;
    }
    SelectWeek(month, week);
}

void TForm20::BitBtn5Click() {
    {
        TForm23 settings(*diary_, this);
        settings.exec();
    }
    SetNoDiary(diary_->Entries().Years.Empty());
    ApplyGridSettings();
    ShowWeek();
}

void TForm20::ReloadFiles(const RestoreResult& restored) {
    // The diary tells this window what to show again (Follow).
    diary_->TakeRestored(restored);
}

void TForm20::Button26Click() {
    {
        TForm18 add(*diary_, this);
        if (add.exec() != QDialog::Accepted) {
            return;
        }
    }
    SaveFavourites();
}

void TForm20::SaveFavourites() {
    diary_->Favourites().SaveToFile();
    diary_->Tell({.favourites = true});
    RefreshOkiniPageReporting();
}

TOkini* TForm20::ChooseFavourite() {
    TForm19 list(*diary_, this);
    return list.exec() == QDialog::Accepted ? list.ChosenOkini : nullptr;
}

void TForm20::Button27Click() {
    TOkini* chosen = ChooseFavourite();
    if (!chosen) {
        return;
    }
    {
        TForm18 change(*diary_, this);
        change.Okini = chosen;
        if (change.exec() != QDialog::Accepted) {
            return;
        }
    }
    SaveFavourites();
}

void TForm20::Button28Click() {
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

void TForm20::RefreshOkiniPageReporting() {
    try {
        RefreshOkiniPage();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

void TForm20::BitBtn6Click() {
    if (MyStringGrid1->currentColumn() < 0 || MyStringGrid1->currentRow() < 0) {
        ShowMessage(this, QStringLiteral("表示する日記を選択してください。"));
        MyStringGrid1->setFocus();
        return;
    }
    MyStringGrid1DblClick();
}

void TForm20::ButtonPrintClick() {
    const TWeekYear* row = RowObject(MyStringGrid1->currentRow());
    const int year = ToIntDef(row ? row->Year : TodayYear, QDate::currentDate().year());
    TPrintDialog dialog(*diary_, year, Week->Month(), this);
    dialog.exec();
}

void TForm20::BitBtn3Click() {
    if (MyStringGrid1->currentColumn() < 0 || MyStringGrid1->currentRow() < 0) {
        ShowMessage(this, QStringLiteral("変更する日記を選択してください。"));
        MyStringGrid1->setFocus();
        return;
    }
    TWeekYear* year = RowObject(MyStringGrid1->currentRow());
    if (!year) {
        return;
    }
    {
        TForm25 selection(*diary_, this);
        selection.DateYear = year->Year;
        selection.DateMonth = Week->MonthText();
        selection.RowYear = year;
        selection.exec();
    }
    ShowWeek();
}

void TForm20::ButtonCropsClick() {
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

void TForm20::FollowInCropWindow(bool always) {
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
    CropWindow->SetRecords(records.Rows(), years, ToIntDef(TodayYear, 0), CropWindow->Crop());
}

void TForm20::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm20::FormResize() {
    // Column 1 takes the window's outer width (frame included) less 120.
    MyStringGrid1->SetColWidth(0, 60);
    MyStringGrid1->SetColWidth(1, frameGeometry().width() - 60 - 60);
}

}  // namespace harvelle::ui
