/*
 * Turns a book into a PDF file or a print job. WritePdf is the core: DrawBook paints on a
 * QPdfWriter whose bytes pass through ChunkDevice into the atomic replace, and a cancel leaves
 * that replace as an exception. PrintOn uses it in both its cases, either straight to the chosen
 * file or into a JobFolder whose PDF then goes to the print queue with the options read from the
 * printer. PrintProgressWindow stands apart from these; its Step can serve as the progress
 * callback, whose false answer stops the painting.
 */
#include "print/qt/PrintJob.h"

#include <QDir>
#include <QElapsedTimer>
#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/FileSafety.h"
#include "platform/qt/TextBridge.h"
#include "print/qt/PrintQueue.h"

namespace harvelle::ui {
namespace {

// The PDF writer's output: pieces gathered into larger ones (the writer sends
// many small ones) for the atomic replace's writer. A failed write is kept and
// thrown on once the painting is over: an exception must not cross Qt's
// PDF engine.
class ChunkDevice final : public QIODevice {
public:
    // Keeps a reference to the write function, which must therefore outlive the device.
    explicit ChunkDevice(const files::ChunkWriter& write) : write_(write) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // Writes what is gathered; throws what a write threw.
    void Finish() {
        // The last piece is usually shorter than kChunk and still waits in buffer_; without this
        // call the end of the PDF would be missing and a kept failure would go unnoticed.
        Flush();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }
    bool Failed() const { return failure_ != nullptr; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (failure_) {
            return -1;
        }
        buffer_.append(data, static_cast<std::size_t>(size));
        // With 65,000 bytes gathered, a piece of 1,000 makes 66,000, past the 65,536 of kChunk,
        // and all of it goes out in one write.
        if (buffer_.size() >= kChunk && !Flush()) {
            return -1;
        }
        return size;
    }

private:
    // Runs inside Qt's call to writeData, so it catches everything. The buffer is emptied after a
    // failure too: unsent bytes are dropped, and failure_ keeps the first error because no write
    // follows it.
    bool Flush() {
        if (!failure_ && !buffer_.empty()) {
            try {
                write_(buffer_);
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        buffer_.clear();
        return !failure_;
    }

    static constexpr std::size_t kChunk = 1 << 16;
    const files::ChunkWriter& write_;
    std::string buffer_;
    std::exception_ptr failure_;
};

// Thrown through the atomic replace, which then removes its temporary file.
struct Cancelled {};

// Margins are left, top, right, bottom. On A4's 210 x 297 mm they leave 178 x 273 mm to paint on.
QPageLayout A4Layout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(16, 14, 16, 10),
                       QPageLayout::Millimeter);
}

// The printer's paper and orientation, with margins no narrower than the
// book's own nor than what the printer can reach.
QPageLayout PrinterLayout(const QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    const QMarginsF own = A4Layout().margins(QPageLayout::Millimeter);
    const QMarginsF reach = layout.margins(QPageLayout::Millimeter);
    layout.setUnits(QPageLayout::Millimeter);
    // setMargins refuses values below the layout's minimum, so the minimum is dropped first. The
    // larger value wins side by side: a printer margin of 5 mm on the left becomes 16, one of 12
    // mm at the bottom stays 12.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF(std::max(own.left(), reach.left()), std::max(own.top(), reach.top()),
                                std::max(own.right(), reach.right()), std::max(own.bottom(), reach.bottom())));
    return layout;
}

// The job options that the print dialog set on the printer.
print::QueueOptions QueueOptionsOf(const QPrinter& printer) {
    print::QueueOptions options;
    options.emplace_back("media", printer.pageLayout().pageSize().key().toStdString());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies()) {
            options.emplace_back("Collate", "True");
        }
    }
    // Automatic duplex has to be settled here, since the queue is given a definite edge: the long
    // one for portrait, the short one for landscape.
    const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            options.emplace_back("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
            break;
        case QPrinter::DuplexLongSide:
            options.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            options.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    if (!portrait) {
        options.emplace_back("landscape", "");
    }
    // The print dialog's further choices (its CUPS options page), kept by
    // the print engine as name, value, name, value ...
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList pairs = engine->property(kCupsOptions).toStringList();
        // Stops before a name that has no value: five strings give two options and the fifth is
        // left out.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            options.emplace_back(pairs[i].toStdString(), pairs[i + 1].toStdString());
        }
    }
    return options;
}

// A folder of its own for a job's pages, removed with everything in it.
class JobFolder final {
public:
    JobFolder() {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/harvelle-print-XXXXXX"));
        // The QTemporaryDir ends with this constructor and would take the folder with it; from
        // here on the destructor of JobFolder does the removing.
        dir.setAutoRemove(false);
        if (!dir.isValid()) {
            throw PrintError("印刷の準備ができませんでした。一時フォルダに書き込めません。");
        }
        path_ = dir.path().toStdString();
    }
    ~JobFolder() {
        // The error code form is used because a destructor must not throw; a folder that cannot be
        // removed is left behind silently.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would share one folder, and the first to go would remove it under the other.
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

bool WritePdf(const std::filesystem::path& target, const print::PrintBook& book, const PrintOptions& options,
              const PhotoFinder& photos, const PrintProgress& progress) {
    return WritePdf(target, book, options, photos, progress, A4Layout());
}

bool WritePdf(const std::filesystem::path& target, const print::PrintBook& book, const PrintOptions& options,
              const PhotoFinder& photos, const PrintProgress& progress, const QPageLayout& layout) {
    try {
        files::ReplaceAtomicallyWith(target, [&](const files::ChunkWriter& write) {
            ChunkDevice out(write);
            {
                QPdfWriter writer(&out);
                writer.setPageLayout(layout);
                // Dots per inch, the unit the painting then works in: 1 mm is about 11.8 dots.
                writer.setResolution(300);
                writer.setCreator(QStringLiteral("Harvelle"));
                writer.setTitle(QStringLiteral("菜園日記 ") + ToQ(print::SpanTitle(book.span)));
                QPainter painter;
                if (!painter.begin(&writer)) {
                    // Throws the kept write error when there is one, as it is the real cause; the
                    // general error below is for a start that failed without it.
                    out.Finish();
                    throw files::Describe(files::FileError::Action::Save, "cannot start a PDF in", target, EIO);
                }
                const bool done = DrawBook(writer, painter, book, options, photos, progress);
                // Ending the painter writes the closing part of the PDF, so it comes before
                // Finish, while the writer and the device still exist. A cancelled job ends its
                // painter as well and is thrown away afterwards.
                painter.end();
                if (!done) {
                    throw Cancelled{};
                }
            }
            out.Finish();
        });
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}

bool PrintOn(QPrinter& printer, const print::PrintBook& book, const PrintOptions& options, const PhotoFinder& photos,
             const PrintProgress& progress) {
    const QString docName = printer.docName();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // 「ファイルに出力」 in the print dialog.
        if (printer.outputFileName().isEmpty()) {
            // PDF output without a file name has nowhere to go, so it is told as a missing
            // printer.
            throw PrintError("印刷できませんでした。プリンターが選ばれていません。");
        }
        return WritePdf(printer.outputFileName().toStdString(), book, options, photos, progress,
                        PrinterLayout(printer));
    }
    // Removed on every way out of PrintOn, by return or exception, so the PDF must not be needed
    // once SubmitPdf is done.
    const JobFolder folder;
    const std::filesystem::path pages = folder.path() / "book.pdf";
    if (!WritePdf(pages, book, options, photos, progress, PrinterLayout(printer))) {
        return false;
    }
    // Just the hand-over is covered: an error from making the pages passes through unchanged. The
    // queue's own message goes to standard error, and the person gets the text below.
    try {
        print::SubmitPdf(printer.printerName().toStdString(), pages, docName.toStdString(), QueueOptionsOf(printer));
    } catch (const print::QueueError& e) {
        std::fprintf(stderr, "harvelle: %s\n", e.what());
        throw PrintError("「" + printer.printerName().toStdString() +
                         "」で印刷できませんでした。プリンターの電源と接続、印刷の設定を確かめてください。");
    }
    return true;
}

struct PrintProgressWindow::Impl {
    // A member that also has a Qt parent: the window must be destroyed before that parent, which
    // would otherwise delete the dialog itself.
    QProgressDialog dialog;
    QElapsedTimer sinceShown;
    std::size_t entries;
    Impl(QWidget* parent, std::size_t n) : dialog(parent), entries(n) {}
};

PrintProgressWindow::PrintProgressWindow(QWidget* parent, std::size_t entries)
    : impl_(std::make_unique<Impl>(parent, entries)) {
    QProgressDialog& d = impl_->dialog;
    d.setWindowTitle(QStringLiteral("印刷・PDF"));
    d.setLabelText(QStringLiteral("ページを作っています…"));
    d.setCancelButtonText(QStringLiteral("中止"));
    d.setWindowModality(Qt::WindowModal);
    d.setMinimumDuration(1000);
    // Reaching the last entry would otherwise reset and hide the window while the PDF still has to
    // be finished and perhaps sent.
    d.setAutoClose(false);
    d.setAutoReset(false);
    // The dialog counts in int, so larger numbers are capped at 2^30, here and in Step.
    d.setRange(0, static_cast<int>(std::min<std::size_t>(entries, 1 << 30)));
    d.setValue(0);
    impl_->sinceShown.start();
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
PrintProgressWindow::~PrintProgressWindow() = default;

bool PrintProgressWindow::Step(std::size_t done) {
    // The window is looked after a few times a second, not after every entry:
    // a long span has thousands.
    if (impl_->sinceShown.elapsed() >= 50 || done == impl_->entries) {
        impl_->dialog.setLabelText(QStringLiteral("ページを作っています…（%1 / %2 件）")
                                       .arg(done)
                                       .arg(static_cast<qulonglong>(impl_->entries)));
        // For a modal dialog setValue also handles waiting events, so this is where a click on 中止
        // gets through. The last entry is shown even within the 50 ms, so the count ends complete.
        impl_->dialog.setValue(static_cast<int>(std::min<std::size_t>(done, 1 << 30)));
        impl_->sinceShown.restart();
    }
    return !impl_->dialog.wasCanceled();
}

}  // namespace harvelle::ui
