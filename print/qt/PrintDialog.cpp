/*
 * Lets a person pick a span, photo size and extras, then turns the choice into a PDF or a print
 * job. The widgets hold the state: the span and options are read from them anew for each count and
 * each job. Quick buttons write the two dates, and a changed date refreshes the count below them.
 * Both job buttons take the same path: collect the book, ask where it goes, read the options, then
 * draw under a progress window that is gone before a result or an error is told.
 */
#include "print/qt/PrintDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "photos/PhotoStore.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
namespace {

QDate ToQDate(const Date& d) { return QDate(d.Year(), d.Month(), d.Day()); }
// The date fields hold days of 1900 to 9999 only.
Date FromQDate(const QDate& d) { return Date::Of(d.year(), d.month(), d.day()).value_or(Date()); }

QDateEdit* MakeDateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    edit->setCalendarPopup(true);
    edit->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    return edit;
}

}  // namespace

// The diary is kept by reference and must outlive the dialog. The shown year and month are fixed
// here, so the quick buttons keep to them even after the dates are edited.
TPrintDialog::TPrintDialog(const Diary& diary, int shownYear, int shownMonth, QWidget* parent)
    : QDialog(parent), diary_(diary), shownYear_(shownYear), shownMonth_(shownMonth) {
    // Asked once, on opening. Without records workLines_ stays an empty function, which is what
    // turns the check box off further down.
    if (diary_.Records().Count() > 0) {
        workLines_ = [this](const TNikkiDay& e) { return diary_.WorkLinesOf(e); };
    }
    setObjectName(QStringLiteral("PrintDialog"));
    setWindowTitle(QStringLiteral("印刷・PDF"));
    setFont(Tahoma(13));

    auto* span = new QGroupBox(QStringLiteral("期間"), this);
    // Made in reading order: the quick spans above the dates (the tab order
    // is the order of making).
    ButtonMonth = MakeButton(span, "ButtonMonth", QStringLiteral("この月"));
    ButtonSeason = MakeButton(span, "ButtonSeason", QStringLiteral("この季節"));
    ButtonYear = MakeButton(span, "ButtonYear", QStringLiteral("この年"));
    ButtonAll = MakeButton(span, "ButtonAll", QStringLiteral("すべて"));
    DateFrom = MakeDateEdit(span, "DateFrom");
    DateTo = MakeDateEdit(span, "DateTo");
    auto* dates = new QHBoxLayout;
    dates->addWidget(DateFrom);
    dates->addWidget(new QLabel(QStringLiteral("から"), span));
    dates->addWidget(DateTo);
    dates->addWidget(new QLabel(QStringLiteral("まで"), span));
    dates->addStretch();
    auto* quick = new QHBoxLayout;
    for (QPushButton* b : {ButtonMonth, ButtonSeason, ButtonYear, ButtonAll}) {
        quick->addWidget(b);
    }
    quick->addStretch();
    LabelCounts = new QLabel(span);
    LabelCounts->setObjectName(QStringLiteral("LabelCounts"));
    auto* spanLayout = new QVBoxLayout(span);
    spanLayout->addLayout(quick);
    spanLayout->addLayout(dates);
    spanLayout->addWidget(LabelCounts);

    auto* photoBox = new QGroupBox(QStringLiteral("写真"), this);
    PhotoNone = new QRadioButton(QStringLiteral("なし"), photoBox);
    PhotoNone->setObjectName(QStringLiteral("PhotoNone"));
    PhotoSmall = new QRadioButton(QStringLiteral("小さく（3枚ずつ）"), photoBox);
    PhotoSmall->setObjectName(QStringLiteral("PhotoSmall"));
    PhotoLarge = new QRadioButton(QStringLiteral("大きく（2枚ずつ）"), photoBox);
    PhotoLarge->setObjectName(QStringLiteral("PhotoLarge"));
    // The three buttons exclude each other because they share a parent, so one of them stays
    // chosen from here on.
    PhotoLarge->setChecked(true);
    auto* photoLayout = new QHBoxLayout(photoBox);
    photoLayout->addWidget(PhotoNone);
    photoLayout->addWidget(PhotoSmall);
    photoLayout->addWidget(PhotoLarge);
    photoLayout->addStretch();

    CheckWork = new QCheckBox(QStringLiteral("作業記録を含める"), this);
    CheckWork->setObjectName(QStringLiteral("CheckWork"));
    if (!workLines_) {
        CheckWork->setEnabled(false);
        CheckWork->setToolTip(QStringLiteral("作業記録はまだありません"));
    }

    CheckBeds = new QCheckBox(QStringLiteral("区画と年の表を含める（その前の4年から）"), this);
    CheckBeds->setObjectName(QStringLiteral("CheckBeds"));
    if (diary_.Garden().Beds().empty()) {
        CheckBeds->setEnabled(false);
        CheckBeds->setToolTip(QStringLiteral("畑の図に区画がまだありません"));
    }

    ButtonPdf = MakeButton(this, "ButtonPdf", QStringLiteral("PDF で保存"));
    ButtonPrint = MakeButton(this, "ButtonPrint", QStringLiteral("印刷"));
    ButtonClose = MakeButton(this, "ButtonClose", QStringLiteral("閉じる"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonPdf);
    buttons->addWidget(ButtonPrint);
    buttons->addWidget(ButtonClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(span);
    layout->addWidget(photoBox);
    layout->addWidget(CheckWork);
    layout->addWidget(CheckBeds);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    On(ButtonMonth, &QPushButton::clicked, this, [this] { SelectQuickSpan(print::QuickSpan::Month); });
    On(ButtonSeason, &QPushButton::clicked, this, [this] { SelectQuickSpan(print::QuickSpan::Season); });
    On(ButtonYear, &QPushButton::clicked, this, [this] { SelectQuickSpan(print::QuickSpan::Year); });
    On(ButtonAll, &QPushButton::clicked, this, [this] { SelectQuickSpan(print::QuickSpan::All); });
    On(DateFrom, &QDateEdit::dateChanged, this, [this] { ShowCounts(); });
    On(DateTo, &QDateEdit::dateChanged, this, [this] { ShowCounts(); });
    On(ButtonPdf, &QPushButton::clicked, this, &TPrintDialog::ButtonPdfClick);
    On(ButtonPrint, &QPushButton::clicked, this, &TPrintDialog::ButtonPrintClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    // Has to follow the making of the date fields and the count label, all of which it writes to.
    SelectQuickSpan(print::QuickSpan::Month);
    // Centring waits for the first showing, because the dialog's final size is not settled while
    // it is being built.
    new FirstShow(this, [this] { CentreOnOwner(this); });
}

// Writes a quick choice into the date fields. Only すべて can come back without a span, for a diary
// with no dated entry; the dates then stay as they were.
void TPrintDialog::SelectQuickSpan(print::QuickSpan kind) {
    const auto span = print::QuickSpanOf(kind, shownYear_, shownMonth_, diary_.Entries());
    if (!span) {
        ShowMessage(this, QStringLiteral("日記がまだありません。"));
        return;
    }
    // One count for the pair, not one for each date.
    const QSignalBlocker blockFrom(DateFrom);
    const QSignalBlocker blockTo(DateTo);
    DateFrom->setDate(ToQDate(span->from));
    DateTo->setDate(ToQDate(span->to));
    // With the signals blocked, the new dates do not refresh the label themselves, so it is done
    // here by hand.
    ShowCounts();
}

// The pair is passed on as it stands, even when the first date is the later one; such a span
// collects no entry, and TakeBook then asks for another.
print::Span TPrintDialog::SelectedSpan() const {
    return print::Span{FromQDate(DateFrom->date()), FromQDate(DateTo->date())};
}

PrintOptions TPrintDialog::SelectedOptions() const {
    PrintOptions options;
    options.photos = PhotoNone->isChecked()    ? PhotoSize::None
                     : PhotoSmall->isChecked() ? PhotoSize::Small
                                               : PhotoSize::Large;
    // A box that is off never counts, whatever its check mark says. When the records are left out,
    // options.workLines stays empty and the pages skip them.
    if (CheckWork->isEnabled() && CheckWork->isChecked()) {
        options.workLines = workLines_;
    }
    if (CheckBeds->isEnabled() && CheckBeds->isChecked()) {
        // The span's years and the four before: what the rotation looks back on.
        const print::Span span = SelectedSpan();
        // A span within 2026 gives the columns 2022 to 2026. The table is built at this call, so
        // it belongs to the dates of this moment.
        options.beds = BedYearTableOf(diary_.Garden(), *diary_.GrownInBeds(), span.from.Year() - 4, span.to.Year());
    }
    return options;
}

// Collects the complete book just to count it, by the same rule as the job, so the label and the
// title page give the same numbers for the same span.
void TPrintDialog::ShowCounts() {
    const print::PrintBook book = print::CollectBook(diary_.Entries(), SelectedSpan());
    LabelCounts->setText(book.Empty() ? QStringLiteral("この期間に日記はありません") : ToQ(print::CountsText(book)));
}

// Collects afresh at the click. The book holds pointers to the diary's entries, so the diary must
// not change until the job has finished.
bool TPrintDialog::TakeBook(print::PrintBook& book) {
    book = print::CollectBook(diary_.Entries(), SelectedSpan());
    if (book.Empty()) {
        ShowMessage(this, QStringLiteral("この期間には印刷する日記がありません。期間を選び直してください。"));
        return false;
    }
    return true;
}

// The window lives as long as this call: it is destroyed on return and also when the job throws,
// so messages of the callers do not appear beside it. The hook is asked first, and its false ends
// the job without a Step. Answers what the job answers.
template <typename Job>
bool TPrintDialog::RunWithProgress(std::size_t entries, Job job) {
    PrintProgressWindow window(this, entries);
    return job([&](std::size_t done) {
        if (ProgressHook && !ProgressHook(done)) {
            return false;
        }
        return window.Step(done);
    });
}

void TPrintDialog::ButtonPdfClick() {
    print::PrintBook book;
    if (!TakeBook(book)) {
        return;
    }
    const QString chosen =
        AskSaveFileName(this, QStringLiteral("PDF で保存"), DocumentsFile(ToQ(print::ProposedFileName(book.span))),
                        QStringLiteral("PDF ファイル (*.pdf)"), QStringLiteral("pdf"));
    // An empty name means that no file was chosen; the click ends without a message.
    if (chosen.isEmpty()) {
        return;
    }
    const std::filesystem::path target(chosen.toStdString());
    // Options and finder are named locals because the page painter keeps references to them for
    // the length of the job.
    const PrintOptions options = SelectedOptions();
    const PhotoFinder finder = [this](const std::string& no) { return FindPhoto(no); };
    bool done = false;
    try {
        done = RunWithProgress(book.entries, [&](const PrintProgress& progress) {
            return WritePdf(target, book, options, finder, progress);
        });
    } catch (const std::exception& e) {
        // Told once the progress window has gone.
        ReportError(this, e);
        return;
    }
    // A job stopped by 中止 answers false and ends silently.
    if (done) {
        ShowMessage(this, QStringLiteral("「%1」を保存しました。").arg(chosen));
    }
}

void TPrintDialog::ButtonPrintClick() {
    print::PrintBook book;
    if (!TakeBook(book)) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Set before the print dialog opens, so it starts from A4 portrait and the person's own choice
    // there comes last.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("菜園日記 ") + ToQ(print::SpanTitle(book.span)));
    if (AskPrinter) {
        if (!AskPrinter(printer)) {
            return;
        }
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("印刷"));
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
    }
    const PrintOptions options = SelectedOptions();
    const PhotoFinder finder = [this](const std::string& no) { return FindPhoto(no); };
    try {
        // The answer is not needed: a finished and a cancelled job both end without a message, and
        // a failure arrives as an exception.
        RunWithProgress(book.entries, [&](const PrintProgress& progress) {
            return PrintOn(printer, book, options, finder, progress);
        });
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
}

// An unknown number gives an empty path, which the pages draw as a grey box. Whether the file can
// be read is found out there, not here.
std::filesystem::path TPrintDialog::FindPhoto(const std::string& no) const {
    const TNikkiPhotoList& photos = diary_.Photos();
    const TNikkiPhoto* record = photos.FindPhoto(no);
    return record ? ReducedPath(photos, *record) : std::filesystem::path();
}

}  // namespace harvelle::ui
