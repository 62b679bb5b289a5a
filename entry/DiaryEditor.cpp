#include "entry/DiaryEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "controls/WeekGridLook.h"
#include "entry/PhotoStrip.h"
#include "entry/PhotoView.h"
#include "garden/Rotation.h"
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/Clock.h"
#include "platform/FileSafety.h"
#include "platform/qt/AfterPaint.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "records/SagyouRules.h"
#include "records/qt/WorkList.h"
#include "store/DataFile.h"
#include "store/EntryOps.h"
#include "store/NikkiSetting.h"
#include "store/TilloraUtils.h"
#include "templates/TemplateEditDialog.h"
#include "templates/TemplateListDialog.h"
#include "templates/TemplateStore.h"

namespace harvelle::ui {
namespace {

constexpr QSize kDesign(522, 450 + TWorkList::kHeight);
constexpr int kStripHeight = 143;

// Phones write the extensions in capitals, and the file dialog tells case apart.
const QString kPhotoFilter = QStringLiteral(
    "写真 (*.jpg *.jpeg *.jpe *.heic *.heif *.hif *.png *.webp *.JPG *.JPEG *.JPE *.HEIC *.HEIF *.HIF *.PNG *.WEBP);;"
    "JPEG イメージファイル (*.jpg *.jpeg *.jpe);;すべてのファイル (*)");

QComboBox* MakeList(Anchors* a, QWidget* parent, const char* name, QRect geometry, int rows, int px,
                    int edges = AnchorLeft | AnchorTop) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    a->Place(c, geometry, edges);
    c->setMaxVisibleItems(rows);
    c->setFont(Tahoma(px));
    return c;
}

// The dotted grey line between the "定型文" label and the buttons.
class DottedLine final : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
        p.drawLine(0, 0, 0, height());
    }
};

// Files dragged from the desktop's file manager onto the photo strip (or the
// photo button, which is there also while the strip is hidden). The import
// runs once the drop has been answered, so that the file manager is not kept
// waiting for it.
class PictureDrop final : public QObject {
public:
    PictureDrop(QWidget* target, std::function<void(const QStringList&)> import)
        : QObject(target), import_(std::move(import)) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDropEvent*>(event);
                if (!LocalFiles(e->mimeData()).isEmpty()) {
                    e->acceptProposedAction();
                } else {
                    e->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                const QStringList files = LocalFiles(e->mimeData());
                if (files.isEmpty()) {
                    e->ignore();
                    return true;
                }
                e->acceptProposedAction();
                QTimer::singleShot(0, this, Guarded(this, [this, files] { import_(files); }));
                return true;
            }
            default:
                return false;
        }
    }

private:
    static QStringList LocalFiles(const QMimeData* mime) {
        QStringList files;
        if (mime && mime->hasUrls()) {
            for (const QUrl& url : mime->urls()) {
                if (url.isLocalFile()) {
                    files.push_back(url.toLocalFile());
                }
            }
        }
        return files;
    }

    std::function<void(const QStringList&)> import_;
};

}  // namespace

TDiaryEditor::TDiaryEditor(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    auto* form = SetUpAnchoredWindow(this, "DiaryEditor", QStringLiteral("日記"), kDesign, Sizing::Fixed, 11);

    PanelDate = new QFrame(this);
    PanelDate->setObjectName(QStringLiteral("PanelDate"));
    form->Place(PanelDate, QRect(0, 0, 522, 258));
    auto* top = new Anchors(PanelDate, QSize(522, 258));
    // Wider than the classic layout: at 16 px "２０２６年" and "２９日(水)" need
    // the room, and a clipped date is no good.
    ComboYear = MakeList(top, PanelDate, "ComboYear", QRect(8, 11, 112, 26), 20, 16);
    ComboMonth = MakeList(top, PanelDate, "ComboMonth", QRect(126, 11, 74, 26), 20, 16);
    ComboDay = MakeList(top, PanelDate, "ComboDay", QRect(206, 11, 118, 26), 13, 16);
    ButtonToday = MakeButton(PanelDate, "ButtonToday", QStringLiteral("今日"));
    top->Place(ButtonToday, QRect(332, 10, 47, 28));
    ButtonToday->setFont(Tahoma(16));
    ComboWeather = MakeList(top, PanelDate, "ComboWeather", QRect(417, 10, 97, 26), 8, 13, AnchorTop | AnchorRight);
    for (const char* w : {"（天気）", "晴れ", "曇り", "雨", "雪"}) {
        ComboWeather->addItem(QString::fromUtf8(w));
    }
    ComboWeather->setCurrentIndex(0);

    MemoText = new QPlainTextEdit(PanelDate);
    MemoText->setObjectName(QStringLiteral("MemoText"));
    top->Place(MemoText, QRect(8, 42, 506, 153));
    // Tab moves on to the next control, as everywhere else; a diary has no
    // use for a tab character.
    MemoText->setTabChangesFocus(true);
    QFont gothic = GridFont(12);
    gothic.setPixelSize(16);
    MemoText->setFont(gothic);
    MemoText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    LabelTemplates = new QLabel(QStringLiteral("定型文"), PanelDate);
    LabelTemplates->setObjectName(QStringLiteral("LabelTemplates"));
    top->Place(LabelTemplates, QRect(QPoint(21, 203), LabelTemplates->sizeHint()));
    TemplateRule = new DottedLine(PanelDate);
    TemplateRule->setObjectName(QStringLiteral("TemplateRule"));
    top->Place(TemplateRule, QRect(86, 203, 1, 44));

    static constexpr int kLefts[] = {93, 178, 264, 349, 435};
    for (int tag = 1; tag <= 10; ++tag) {
        const int i = tag - 1;
        const std::string name = "ButtonTemplate" + std::to_string(tag);
        QPushButton* b = MakeButton(PanelDate, name.c_str(), QString());
        top->Place(b, QRect(kLefts[i % 5], i < 5 ? 201 : 225, 80, 23));
        b->setProperty("Tag", tag);
        On(b, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
        TemplateButtons[static_cast<std::size_t>(i)] = b;
    }
    ButtonTemplateSettings = MakeButton(PanelDate, "ButtonTemplateSettings", QStringLiteral("設定"));
    top->Place(ButtonTemplateSettings, QRect(8, 225, 73, 23));
    // Tab reads the panel as it is laid out: "設定" starts the second row.
    setTabOrder(TemplateButtons[4], ButtonTemplateSettings);

    WorkList = new TWorkList(this);
    form->Place(WorkList, QRect(0, 258, 522, TWorkList::kHeight));

    PhotoScroller = new QScrollArea(this);
    PhotoScroller->setObjectName(QStringLiteral("PhotoScroller"));
    form->Place(PhotoScroller, QRect(0, 258 + TWorkList::kHeight, 522, kStripHeight));
    PhotoScroller->setFrameShape(QFrame::NoFrame);
    PhotoScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PhotoScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PhotoPanel = new QWidget;
    PhotoPanel->setObjectName(QStringLiteral("PhotoPanel"));
    PhotoPanel->setAutoFillBackground(true);
    QPalette white = PhotoPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    PhotoPanel->setPalette(white);
    PhotoPanel->resize(522, kStripHeight - 17);
    PhotoScroller->setWidget(PhotoPanel);
    PhotoScroller->viewport()->setAutoFillBackground(true);
    PhotoScroller->viewport()->setPalette(white);
    PhotoScroller->setWidgetResizable(false);

    PanelOk = new QFrame(this);
    PanelOk->setObjectName(QStringLiteral("PanelOk"));
    // The bottom panel keeps to the bottom edge: it moves up when the strip goes.
    form->Place(PanelOk, QRect(0, 401 + TWorkList::kHeight, 522, 49), AnchorLeft | AnchorBottom);
    auto* bottom = new Anchors(PanelOk, QSize(522, 49));
    ButtonImport = MakeButton(PanelOk, "ButtonImport", QString());
    bottom->Place(ButtonImport, QRect(8, 5, 38, 38));
    ButtonImport->setIcon(QIcon(CameraMark()));
    ButtonImport->setIconSize(QSize(32, 32));
    ButtonImport->setToolTip(QStringLiteral("写真を取り込む"));
    ButtonImport->setFocusPolicy(Qt::NoFocus);
    LabelMode = new QLabel(QStringLiteral("（変更）"), PanelOk);
    LabelMode->setObjectName(QStringLiteral("LabelMode"));
    LabelMode->setFont(Tahoma(13, true));
    QPalette red = LabelMode->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelMode->setPalette(red);
    bottom->Place(LabelMode, QRect(QPoint(302, 23), LabelMode->sizeHint()));
    ButtonOk = MakeButton(PanelOk, "ButtonOk", QStringLiteral("ＯＫ"));
    bottom->Place(ButtonOk, QRect(358, 18, 75, 25));
    ButtonCancel = MakeButton(PanelOk, "ButtonCancel", QStringLiteral("キャンセル"));
    bottom->Place(ButtonCancel, QRect(439, 18, 75, 25));

    On(ComboYear, &QComboBox::activated, this, [this] { ComboYearChange(); });
    On(ComboMonth, &QComboBox::activated, this, [this] { ComboMonthChange(); });
    On(ComboDay, &QComboBox::activated, this, [this] { ComboDayChange(); });
    On(ButtonToday, &QPushButton::clicked, this, &TDiaryEditor::TodayClick);
    On(ButtonTemplateSettings, &QPushButton::clicked, this, &TDiaryEditor::TemplateSettingsClick);
    On(ButtonOk, &QPushButton::clicked, this, &TDiaryEditor::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    On(ButtonImport, &QPushButton::clicked, this, &TDiaryEditor::ImportClick);

    // FormCreate
    Nen = std::make_unique<TNen>();
    PhotoStrip = std::make_unique<TNikkiPhotoComponentList>(
        this, PhotoPanel, [this](TTurboImage* image) { ThumbnailClick(image); },
        [this](QPushButton* button) { TemplateButtonClick(button); });
    new FirstShow(this, [this] { FormShow(); });
    new PictureDrop(PhotoScroller->viewport(), [this](const QStringList& files) { ImportFiles(files); });
    new PictureDrop(ButtonImport, [this](const QStringList& files) { ImportFiles(files); });
}

TDiaryEditor::~TDiaryEditor() = default;

void TDiaryEditor::FormShow() {
    PhotoDir = diary_.Photos().PhotoDir();
    std::error_code ec;
    std::filesystem::create_directories(PhotoDir, ec);  // a failure shows at the first import

    if (EditDay) {
        setWindowTitle(QStringLiteral("日記（変更）"));
        LabelMode->show();
    } else {
        LabelMode->hide();
    }
    ComboYear->clear();
    for (const auto& year : diary_.Entries().Years) {
        ComboYear->addItem(ToQ(ToFullWidth(year->Year) + "年"), ToQ(year->Year));
    }
    if (EditDay) {
        SelectYear(DateYear);
    } else if (ComboYear->count() > 0) {
        ComboYear->setCurrentIndex(0);
    }
    ShowGivenMonthAndDay();

    if (EditDay) {
        const int weather = ComboWeather->findText(ToQ(EditDay->Tenki));
        ComboWeather->setCurrentIndex(EditDay->Tenki.empty() || weather < 0 ? 0 : weather);
        ComboYear->setEnabled(false);
        ComboMonth->setEnabled(false);
        MemoText->setPlainText(ToQ(EditDay->Text));
        // Every number the catalogue lists stays, also when its thumbnail
        // cannot be read (the strip shows a placeholder): OK writes the strip's
        // numbers back, and only a number the catalogue lacks may be dropped.
        // Their thumbnails are read once the window has been painted.
        for (const std::string& no : EditDay->Images) {
            if (diary_.Photos().FindPhoto(no)) {
                thumbnailsToShow_.push_back(no);
            }
        }
        if (!thumbnailsToShow_.empty()) {
            RunAfterNextPaint(
                this, [this] { ShowWaitingThumbnails(); }, std::chrono::milliseconds(200));
        }
    }
    {
        const TSagyouList& records = diary_.Records();
        WorkList->SetCrops(CropChoices(records.Rows()));
        std::vector<TWorkList::BedChoice> offered;
        for (const TBed& bed : diary_.Garden().Beds()) {
            if (bed.Retired == 0) {
                offered.push_back({bed.Id, bed.Name});
            }
        }
        WorkList->SetBeds(offered, [this](const std::string& id) { return BedNameOf(diary_.Garden(), id); });
        if (EditDay) {
            openedDate_ = EntryDate(*EditDay);
            if (openedDate_) {
                WorkList->SetRows(records.OfDate(*openedDate_));
            }
        }
    }
    if (PhotoStrip->Count() == 0 && thumbnailsToShow_.empty()) {
        ShowStrip(false);
    }
    ShowTemplateTitles();
    ComboWeather->setFocus();
    initial_ = Typed();
}

void TDiaryEditor::ShowStrip(bool shown) {
    PhotoScroller->setVisible(shown);
    setFixedSize(kDesign.width(), shown ? kDesign.height() : kDesign.height() - kStripHeight);
}

void TDiaryEditor::ShowWaitingThumbnails() {
    for (const std::string& no : std::exchange(thumbnailsToShow_, {})) {
        if (const TNikkiPhoto* p = diary_.Photos().FindPhoto(no)) {
            PhotoStrip->AddThumbnail(no, ThumbnailPath(diary_.Photos(), *p), true);
        }
    }
}

std::vector<std::string> TDiaryEditor::PhotoNos() const {
    std::vector<std::string> nos = PhotoStrip->PhotoNos();
    nos.insert(nos.end(), thumbnailsToShow_.begin(), thumbnailsToShow_.end());
    return nos;
}

TDiaryEditor::Input TDiaryEditor::Typed() const {
    return {MemoText->toPlainText(), ComboWeather->currentIndex(), PhotoNos(), WorkList->Rows(),
            WorkList->HasPending()};
}

bool TDiaryEditor::Changed() const { return Typed() != initial_; }

void TDiaryEditor::reject() {
    // Esc, キャンセル and the close box all come here: typed work is not thrown
    // away without a word.
    if (isVisible() && Changed() &&
        ShowMessage(this, QStringLiteral("入力した内容を破棄しますか？"), Icon::Information, Buttons::YesNoDefaultNo) !=
            Answer::Yes) {
        return;
    }
    DiscardImports();
    QDialog::reject();
}

void TDiaryEditor::DiscardImports() {
    // The photos this edit imported that no entry refers to now: those of a
    // cancelled edit, and those taken off the strip before OK.
    diary_.DiscardImports(importedHere_);
    importedHere_.clear();
}

// ---- date lists -------------------------------------------------------------

std::string TDiaryEditor::YearOfItem(int item) const {
    return item >= 0 ? FromQ(ComboYear->itemData(item).toString()) : std::string();
}

void TDiaryEditor::SelectYear(const std::string& year) {
    for (int i = 0; i < ComboYear->count(); ++i) {
        if (YearOfItem(i) == year) {
            ComboYear->setCurrentIndex(i);
            return;
        }
    }
}

void TDiaryEditor::ComboYearChange() {
    const int i = ComboYear->currentIndex();
    Nen->SetYear(YearOfItem(i));
    FillMonths();
}

void TDiaryEditor::FillMonths() {
    ComboMonth->clear();
    for (const std::string& m : Nen->MonthNames()) {
        ComboMonth->addItem(ToQ(m));
    }
    ComboMonth->setCurrentIndex(0);
    ComboMonthChange();
}

void TDiaryEditor::ComboMonthChange() {
    const int i = ComboMonth->currentIndex();
    Nen->SetMonth(i >= 0 ? std::to_string(i + 1) : std::string());
    FillDays();
}

void TDiaryEditor::FillDays() {
    ComboDay->clear();
    for (const std::string& d : Nen->DayNames()) {
        ComboDay->addItem(ToQ(d));
    }
    ComboDay->setCurrentIndex(ComboDay->count() > 0 ? 0 : -1);
    ComboDayChange();
}

void TDiaryEditor::ComboDayChange() {
    const int i = ComboDay->currentIndex();
    Nen->SetDay(i >= 0 ? std::to_string(i + 1) : std::string());
}

void TDiaryEditor::TodayClick() {
    SelectYear(DateYear);
    ShowGivenMonthAndDay();
}

void TDiaryEditor::ShowGivenMonthAndDay() {
    ComboYearChange();
    ComboMonth->setCurrentIndex(ToIntDef(DateMonth, 1) - 1);
    ComboMonthChange();
    const int day = ToIntDef(DateDay, 1) - 1;
    ComboDay->setCurrentIndex(day < ComboDay->count() ? day : -1);
    ComboDayChange();
}

// ---- templates --------------------------------------------------------------

void TDiaryEditor::ShowTemplateTitles() {
    TNikkiTemplateList& templates = diary_.Templates();
    templates.SortByOrder();
    for (std::size_t i = 0; i < TemplateButtons.size() && i < templates.Count(); ++i) {
        SetCaption(TemplateButtons[i], ToQ(templates[i]->Title));
    }
}

void TDiaryEditor::ButtonClick(int tag) {
    const TNikkiTemplate* t = diary_.Templates()[static_cast<std::size_t>(tag - 1)];
    if (t->Text.empty()) {
        return;
    }
    const QString phrase = ToQ(t->Text);
    const QString text = MemoText->toPlainText();
    // Put at the end as one edit, so that Ctrl+Z takes it back.
    QTextCursor c = MemoText->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? phrase + QLatin1Char('\n')
                                                                    : QLatin1Char('\n') + phrase);
    MemoText->setTextCursor(c);
}

void TDiaryEditor::TemplateSettingsClick() {
    {
        TTemplateListDialog list(diary_, this);
        list.exec();
    }
    ShowTemplateTitles();
}

// ---- photos -----------------------------------------------------------------

void TDiaryEditor::ImportClick() {
    QString folder;
    const TNikkiSetting& setting = diary_.Settings();
    if (!setting.PhotoFolder.empty() && QDir(ToQ(setting.PhotoFolder)).exists()) {
        folder = ToQ(setting.PhotoFolder);
    }
    const QStringList picked = AskOpenFileNames(this, QStringLiteral("写真を取り込む"), folder, kPhotoFilter);
    if (picked.isEmpty()) {
        return;
    }
    RememberPhotoFolder(QFileInfo(picked.front()).absolutePath());
    ImportFiles(picked);
}

void TDiaryEditor::RememberPhotoFolder(const QString& folder) {
    TNikkiSetting& setting = diary_.Settings();
    if (FromQ(folder) == setting.PhotoFolder) {
        return;
    }
    setting.PhotoFolder = FromQ(folder);
    try {
        // A folder the file cannot hold is remembered for this run only.
        setting.SavePhotoFolder();
    } catch (const std::exception& e) {
        // Only a convenience: the import goes on, and the cause is logged.
        LogFileProblem("cannot save", setting.File(), e.what());
    }
}

void TDiaryEditor::ImportFiles(const QStringList& files) {
    ShowWaitingThumbnails();  // the imported ones come after them
    // The question names the file it is about; a damaged picture is taken
    // only when the person says so.
    QString current;
    const auto askDamaged = [this, &current] {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const Answer a = ShowMessage(
            this, QStringLiteral("「%1」\n\n写真の一部が壊れている可能性があります。取り込みますか？").arg(current),
            Icon::Warning, Buttons::YesNoDefaultNo);
        QApplication::restoreOverrideCursor();
        return a == Answer::Yes;
    };
    // One file goes the way several do, so that its failure names it too.
    std::vector<std::filesystem::path> paths;
    for (const QString& f : files) {
        paths.emplace_back(f.toStdString());
    }
    // The pictures are read by the reader child while this window keeps
    // painting; the progress window, there for one picture as for twenty,
    // keeps the editor from being used meanwhile and offers 中止.
    const auto progress =
        std::make_unique<Centred<QProgressDialog>>(QString(), QStringLiteral("中止"), 0, files.size(), this);
    progress->setObjectName(QStringLiteral("ImportProgress"));
    progress->setWindowTitle(QStringLiteral("写真を取り込んでいます"));
    // Wide enough for its title and a long file name; nothing to minimise or
    // maximise.
    progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    progress->setMinimumWidth(420);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    std::vector<ImportOutcome> outcomes;
    {
        BusyCursor busy;
        const WhileDecoding painting([&progress] {
            QApplication::processEvents();
            return !progress->wasCanceled();
        });
        outcomes = ImportPhotos(diary_.Photos(), paths, ImportMonth(diary_.Clock()), askDamaged, [&](std::size_t i) {
            current = ToQ(paths[i].filename().string());
            progress->setLabelText(
                QStringLiteral("写真を取り込んでいます（%1 / %2）\n%3").arg(i + 1).arg(files.size()).arg(current));
            progress->setValue(static_cast<int>(i));
            QApplication::processEvents();
            return !progress->wasCanceled();
        });
        progress->setValue(progress->maximum());
        progress->close();
    }
    TNikkiPhotoComponent* newest = nullptr;
    for (const ImportOutcome& o : outcomes) {
        if (o.record) {
            importedHere_.push_back(o.record->No);
            newest = PhotoStrip->AddThumbnail(o.record->No, ThumbnailPath(diary_.Photos(), *o.record), true);
        }
    }
    // The strip opens for a photo, never for a failure alone; the window
    // that grows with it stays on the screen.
    if (newest && !PhotoScroller->isVisibleTo(this)) {
        ShowStrip(true);
        KeepOnScreen(this);
    }
    ShowNewest(newest);
    const std::string failed = FailedImportsText(outcomes);
    if (!failed.empty()) {
        ShowMessage(this, ToQ(failed), Icon::Warning);
    }
}

void TDiaryEditor::ShowNewest(TNikkiPhotoComponent* newest) {
    // The strip scrolls to what was just imported, with its delete button.
    if (newest) {
        PhotoScroller->ensureWidgetVisible(newest->DeleteButton, 10, 0);
        PhotoScroller->ensureWidgetVisible(newest->Image, 10, 0);
    }
}

void TDiaryEditor::ThumbnailClick(TTurboImage* image) {
    const TNikkiPhoto* p = diary_.Photos().FindPhoto(std::to_string(image->Tag));
    if (!p) {
        return;
    }
    TPhotoView view(this);
    view.PhotoFile = p->FileName;
    view.PhotoFolder = PhotoDir / p->FolderName;
    view.exec();
}

void TDiaryEditor::TemplateButtonClick(QPushButton* button) {
    PhotoStrip->RemoveThumbnail(std::to_string(button->property("Tag").toInt()));
}

// ---- OK -------------------------------------------------------------------

void TDiaryEditor::OkClick() {
    if (MemoText->toPlainText().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記の内容を入力してください。"));
        MemoText->setFocus();
        return;
    }
    const std::string year = YearOfItem(ComboYear->currentIndex());
    if (year.empty()) {
        ShowMessage(this, QStringLiteral("年を選択してください。"));
        ComboYear->setFocus();
        return;
    }
    // The preset day may not exist in the chosen month: the day list then has
    // no selection, and nothing may be written.
    if (ComboDay->currentIndex() < 0) {
        ShowMessage(this, QStringLiteral("日を選択してください。"));
        ComboDay->setFocus();
        return;
    }
    if (!WorkList->TakePending()) {
        return;
    }
    EntryDraft draft;
    draft.Year = year;
    draft.Month = std::to_string(ComboMonth->currentIndex() + 1);
    draft.Day = std::to_string(ComboDay->currentIndex() + 1);
    draft.Tenki = ComboWeather->currentIndex() > 0 ? FromQ(ComboWeather->currentText()) : std::string();
    draft.Text = FromQ(MemoText->toPlainText());
    draft.Photos = PhotoNos();

    // A family back in its bed too soon: said, and the person may go on.
    if (const std::optional<Date> date = DateOfTexts(draft.Year, draft.Month, draft.Day)) {
        std::vector<TSagyou> rows = WorkList->Rows();
        for (TSagyou& r : rows) {
            r.Date = *date;
        }
        const std::vector<RotationWarning> warnings = diary_.RotationWarnings(rows);
        if (!warnings.empty()) {
            std::string text = "連作の注意：";
            for (const RotationWarning& w : warnings) {
                text += "\r\n" + WarningText(w);
            }
            text += "\r\n\r\nこのまま書きますか？";
            if (ShowMessage(this, ToQ(text), Icon::Warning, Buttons::YesNo) != Answer::Yes) {
                return;
            }
        }
    }
    TNikkiDay* other = FindOtherEntry(diary_.Entries(), draft, EditDay);
    bool append = false;
    if (other) {
        const Answer a = ShowMessage(
            this,
            ToQ(other->Year + "年" + other->Month + "月" + other->Day + "日の日記が既に存在します。追記しますか？"),
            Icon::Information, Buttons::YesNoCancel);
        if (a == Answer::Cancel) {
            return;
        }
        append = a == Answer::Yes;
    }
    DateYear = draft.Year;
    DateMonth = draft.Month;
    DateDay = draft.Day;
    DateShuu = ShuuOfDay(draft.Day);
    // The entry, the day's work rows and the photos this edit imported, as
    // one change; imports that no entry refers to afterwards go again.
    EntryWrite write{.draft = draft,
                     .row = RowYear,
                     .editing = EditDay,
                     .other = other,
                     .append = append,
                     .openedDate = openedDate_,
                     .rows = WorkList->Rows(),
                     .imported = importedHere_};
    const EntryResult result = diary_.WriteEntry(std::move(write));
    importedHere_.clear();
    Mode = result.Mode;
    if (result.Mode == EntryMode::New || result.Mode == EntryMode::ExistingNew) {
        EditDay = result.Entry;
    } else if (result.Mode == EntryMode::AppendChange) {
        EditDay = nullptr;  // merged into the other entry and destroyed
    }
    accept();
}

}  // namespace harvelle::ui
