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
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/Clock.h"
#include "platform/FileSafety.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "records/SagyouRules.h"
#include "records/WorkList.h"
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

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    form->Place(Panel2, QRect(0, 0, 522, 258));
    auto* top = new Anchors(Panel2, QSize(522, 258));
    // Wider than the classic layout: at 16 px "２０２６年" and "２９日(水)" need
    // the room, and a clipped date is no good.
    ComboBox3 = MakeList(top, Panel2, "ComboBox3", QRect(8, 11, 112, 26), 20, 16);
    ComboBox1 = MakeList(top, Panel2, "ComboBox1", QRect(126, 11, 74, 26), 20, 16);
    ComboBox2 = MakeList(top, Panel2, "ComboBox2", QRect(206, 11, 118, 26), 13, 16);
    Button16 = MakeButton(Panel2, "Button16", QStringLiteral("今日"));
    top->Place(Button16, QRect(332, 10, 47, 28));
    Button16->setFont(Tahoma(16));
    ComboBox4 = MakeList(top, Panel2, "ComboBox4", QRect(417, 10, 97, 26), 8, 13, AnchorTop | AnchorRight);
    for (const char* w : {"（天気）", "晴れ", "曇り", "雨", "雪"}) {
        ComboBox4->addItem(QString::fromUtf8(w));
    }
    ComboBox4->setCurrentIndex(0);

    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    top->Place(Memo1, QRect(8, 42, 506, 153));
    // Tab moves on to the next control, as everywhere else; a diary has no
    // use for a tab character.
    Memo1->setTabChangesFocus(true);
    QFont gothic = GridFont(12);
    gothic.setPixelSize(16);
    Memo1->setFont(gothic);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    Label4 = new QLabel(QStringLiteral("定型文"), Panel2);
    Label4->setObjectName(QStringLiteral("Label4"));
    top->Place(Label4, QRect(QPoint(21, 203), Label4->sizeHint()));
    Shape1 = new DottedLine(Panel2);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    top->Place(Shape1, QRect(86, 203, 1, 44));

    static constexpr const char* kNames[] = {"Button4",  "Button7",  "Button8",  "Button9",  "Button10",
                                             "Button11", "Button12", "Button13", "Button14", "Button15"};
    static constexpr int kLefts[] = {93, 178, 264, 349, 435};
    for (int tag = 1; tag <= 10; ++tag) {
        const int i = tag - 1;
        QPushButton* b = MakeButton(Panel2, kNames[i], QString());
        top->Place(b, QRect(kLefts[i % 5], i < 5 ? 201 : 225, 80, 23));
        b->setProperty("Tag", tag);
        On(b, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
        TemplateButtons[static_cast<std::size_t>(i)] = b;
    }
    Button3 = MakeButton(Panel2, "Button3", QStringLiteral("設定"));
    top->Place(Button3, QRect(8, 225, 73, 23));
    // Tab reads the panel as it is laid out: "設定" starts the second row.
    setTabOrder(TemplateButtons[4], Button3);

    WorkList1 = new TWorkList(this);
    form->Place(WorkList1, QRect(0, 258, 522, TWorkList::kHeight));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    form->Place(ScrollBox1, QRect(0, 258 + TWorkList::kHeight, 522, kStripHeight));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Panel1->resize(522, kStripHeight - 17);
    ScrollBox1->setWidget(Panel1);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    ScrollBox1->viewport()->setPalette(white);
    ScrollBox1->setWidgetResizable(false);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    // The bottom panel keeps to the bottom edge: it moves up when the strip goes.
    form->Place(Panel3, QRect(0, 401 + TWorkList::kHeight, 522, 49), AnchorLeft | AnchorBottom);
    auto* bottom = new Anchors(Panel3, QSize(522, 49));
    BitBtn2 = MakeButton(Panel3, "BitBtn2", QString());
    bottom->Place(BitBtn2, QRect(8, 5, 38, 38));
    BitBtn2->setIcon(QIcon(CameraMark()));
    BitBtn2->setIconSize(QSize(32, 32));
    BitBtn2->setToolTip(QStringLiteral("写真を取り込む"));
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    Label3 = new QLabel(QStringLiteral("（変更）"), Panel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(Tahoma(13, true));
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);
    bottom->Place(Label3, QRect(QPoint(302, 23), Label3->sizeHint()));
    Button1 = MakeButton(Panel3, "Button1", QStringLiteral("ＯＫ"));
    bottom->Place(Button1, QRect(358, 18, 75, 25));
    Button2 = MakeButton(Panel3, "Button2", QStringLiteral("キャンセル"));
    bottom->Place(Button2, QRect(439, 18, 75, 25));

    On(ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
    On(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    On(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    On(Button16, &QPushButton::clicked, this, &TDiaryEditor::Button16Click);
    On(Button3, &QPushButton::clicked, this, &TDiaryEditor::Button3Click);
    On(Button1, &QPushButton::clicked, this, &TDiaryEditor::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    On(BitBtn2, &QPushButton::clicked, this, &TDiaryEditor::BitBtn2Click);

    // FormCreate
    Nen = std::make_unique<TNen>();
    PhotoStrip = std::make_unique<TNikkiPhotoComponentList>(
        this, Panel1, [this](TTurboImage* image) { TurboImage1Click(image); },
        [this](QPushButton* button) { Button5Click(button); });
    new FirstShow(this, [this] { FormShow(); });
    new PictureDrop(ScrollBox1->viewport(), [this](const QStringList& files) { ImportFiles(files); });
    new PictureDrop(BitBtn2, [this](const QStringList& files) { ImportFiles(files); });
}

TDiaryEditor::~TDiaryEditor() = default;

void TDiaryEditor::FormShow() {
    PhotoDir = diary_.Photos().PhotoDir();
    std::error_code ec;
    std::filesystem::create_directories(PhotoDir, ec);  // a failure shows at the first import

    if (EditDay) {
        setWindowTitle(QStringLiteral("日記（変更）"));
        Label3->show();
    } else {
        Label3->hide();
    }
    ComboBox3->clear();
    for (const auto& year : diary_.Entries().Years) {
        ComboBox3->addItem(ToQ(ToFullWidth(year->Year) + "年"), ToQ(year->Year));
    }
    if (EditDay) {
        SelectYear(DateYear);
    } else if (ComboBox3->count() > 0) {
        ComboBox3->setCurrentIndex(0);
    }
    ShowGivenMonthAndDay();

    if (EditDay) {
        const int weather = ComboBox4->findText(ToQ(EditDay->Tenki));
        ComboBox4->setCurrentIndex(EditDay->Tenki.empty() || weather < 0 ? 0 : weather);
        ComboBox3->setEnabled(false);
        ComboBox1->setEnabled(false);
        Memo1->setPlainText(ToQ(EditDay->Text));
        // Every number the catalogue lists stays, also when its thumbnail
        // cannot be read (the strip shows a placeholder): OK writes the strip's
        // numbers back, and only a number the catalogue lacks may be dropped.
        for (const std::string& no : EditDay->Images) {
            if (const TNikkiPhoto* p = diary_.Photos().FindPhoto(no)) {
                PhotoStrip->AddThumbnail(no, ThumbnailPath(diary_.Photos(), *p), true);
            }
        }
    }
    {
        const TSagyouList& records = diary_.Records();
        WorkList1->SetCrops(CropChoices(records.Rows()));
        if (EditDay) {
            openedDate_ = SagyouDate(EditDay->Year, EditDay->Month, EditDay->Day);
            WorkList1->SetRows(records.OfDate(openedDate_));
        }
    }
    if (PhotoStrip->Count() == 0) {
        ShowStrip(false);
    }
    ShowTemplateTitles();
    ComboBox4->setFocus();
    initial_ = Typed();
}

void TDiaryEditor::ShowStrip(bool shown) {
    ScrollBox1->setVisible(shown);
    setFixedSize(kDesign.width(), shown ? kDesign.height() : kDesign.height() - kStripHeight);
}

TDiaryEditor::Input TDiaryEditor::Typed() const {
    return {Memo1->toPlainText(), ComboBox4->currentIndex(), PhotoStrip->PhotoNos(), WorkList1->Rows(),
            WorkList1->HasPending()};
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
    return item >= 0 ? FromQ(ComboBox3->itemData(item).toString()) : std::string();
}

void TDiaryEditor::SelectYear(const std::string& year) {
    for (int i = 0; i < ComboBox3->count(); ++i) {
        if (YearOfItem(i) == year) {
            ComboBox3->setCurrentIndex(i);
            return;
        }
    }
}

void TDiaryEditor::ComboBox3Change() {
    const int i = ComboBox3->currentIndex();
    Nen->SetYear(YearOfItem(i));
    FillMonths();
}

void TDiaryEditor::FillMonths() {
    ComboBox1->clear();
    for (const std::string& m : Nen->MonthNames()) {
        ComboBox1->addItem(ToQ(m));
    }
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
}

void TDiaryEditor::ComboBox1Change() {
    const int i = ComboBox1->currentIndex();
    Nen->SetMonth(i >= 0 ? std::to_string(i + 1) : std::string());
    FillDays();
}

void TDiaryEditor::FillDays() {
    ComboBox2->clear();
    for (const std::string& d : Nen->DayNames()) {
        ComboBox2->addItem(ToQ(d));
    }
    ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
    ComboBox2Change();
}

void TDiaryEditor::ComboBox2Change() {
    const int i = ComboBox2->currentIndex();
    Nen->SetDay(i >= 0 ? std::to_string(i + 1) : std::string());
}

void TDiaryEditor::Button16Click() {
    SelectYear(DateYear);
    ShowGivenMonthAndDay();
}

void TDiaryEditor::ShowGivenMonthAndDay() {
    ComboBox3Change();
    ComboBox1->setCurrentIndex(ToIntDef(DateMonth, 1) - 1);
    ComboBox1Change();
    const int day = ToIntDef(DateDay, 1) - 1;
    ComboBox2->setCurrentIndex(day < ComboBox2->count() ? day : -1);
    ComboBox2Change();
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
    const QString text = Memo1->toPlainText();
    // Put at the end as one edit, so that Ctrl+Z takes it back.
    QTextCursor c = Memo1->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? phrase + QLatin1Char('\n')
                                                                    : QLatin1Char('\n') + phrase);
    Memo1->setTextCursor(c);
}

void TDiaryEditor::Button3Click() {
    {
        TTemplateListDialog list(diary_, this);
        list.exec();
    }
    ShowTemplateTitles();
}

// ---- photos -----------------------------------------------------------------

void TDiaryEditor::BitBtn2Click() {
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
    if (newest && !ScrollBox1->isVisibleTo(this)) {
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
        ScrollBox1->ensureWidgetVisible(newest->DeleteButton, 10, 0);
        ScrollBox1->ensureWidgetVisible(newest->Image, 10, 0);
    }
}

void TDiaryEditor::TurboImage1Click(TTurboImage* image) {
    const TNikkiPhoto* p = diary_.Photos().FindPhoto(std::to_string(image->Tag));
    if (!p) {
        return;
    }
    TPhotoView view(this);
    view.PhotoFile = p->FileName;
    view.PhotoFolder = PhotoDir / p->FolderName;
    view.exec();
}

void TDiaryEditor::Button5Click(QPushButton* button) {
    PhotoStrip->RemoveThumbnail(std::to_string(button->property("Tag").toInt()));
}

// ---- OK -------------------------------------------------------------------

void TDiaryEditor::Button1Click() {
    if (Memo1->toPlainText().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記の内容を入力してください。"));
        Memo1->setFocus();
        return;
    }
    const std::string year = YearOfItem(ComboBox3->currentIndex());
    if (year.empty()) {
        ShowMessage(this, QStringLiteral("年を選択してください。"));
        ComboBox3->setFocus();
        return;
    }
    // The preset day may not exist in the chosen month: the day list then has
    // no selection, and nothing may be written.
    if (ComboBox2->currentIndex() < 0) {
        ShowMessage(this, QStringLiteral("日を選択してください。"));
        ComboBox2->setFocus();
        return;
    }
    if (!WorkList1->TakePending()) {
        return;
    }
    EntryDraft draft;
    draft.Year = year;
    draft.Month = std::to_string(ComboBox1->currentIndex() + 1);
    draft.Day = std::to_string(ComboBox2->currentIndex() + 1);
    draft.Tenki = ComboBox4->currentIndex() > 0 ? FromQ(ComboBox4->currentText()) : std::string();
    draft.Text = FromQ(Memo1->toPlainText());
    draft.Photos = PhotoStrip->PhotoNos();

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
                     .rows = WorkList1->Rows(),
                     .imported = importedHere_};
    const EntryResult result = diary_.WriteEntry(std::move(write));
    importedHere_.clear();
    Mode = ModeName(result.Mode);
    if (result.Mode == EntryMode::New || result.Mode == EntryMode::ExistingNew) {
        EditDay = result.Entry;
    } else if (result.Mode == EntryMode::AppendChange) {
        EditDay = nullptr;  // merged into the other entry and destroyed
    }
    accept();
}

}  // namespace harvelle::ui
