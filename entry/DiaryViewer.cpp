/*
 * Shows the entries of one grid row as a read-only page of ruled paper with a strip of photo
 * thumbnails below, and saves that page as a JPEG. The constructor builds the widgets, and
 * FormShow later turns RowYear into text_, which the page area paints through a pointer, and into
 * thumbnails. RowYear must therefore be set before the dialog is shown. ShowStrip divides the
 * height between page and strip, both for display and for the picture, which is rendered from the
 * live window after a temporary change of layout.
 */
#include "entry/DiaryViewer.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <cstring>

#include "controls/WeekGrid.h"
#include "controls/WeekGridLook.h"
#include "entry/PhotoStrip.h"
#include "entry/PhotoView.h"
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/FileSafety.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "records/SagyouRules.h"

namespace harvelle::ui {
namespace {

constexpr QSize kDesign(524, 615);
constexpr int kStrip = 153;
// Serves as both the rule spacing and the text's pixel size, so changing it in one place only
// would move the writing off the lines.
constexpr int kPitch = 16;

// The ruled area: white, with a dotted silver line on the lowest pixel row of
// every 16 px text line.
class RuledArea final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
        // Starts at 15 because rows count from 0: the first text line covers 0 to 15, and the next
        // rules fall at 31 and 47.
        for (int y = 15; y < height(); y += kPitch) {
            p.drawLine(4, y, width() - 1, y);
        }
    }
};

// The entry text over the ruled area: Gothic 16 px, lines broken at the
// width, clipped at the bottom; transparent.
class PageTextArea final : public QWidget {
public:
    // Keeps only the pointer, so the string must outlive every paint; in return FormShow can fill
    // it after construction without handing it over again.
    PageTextArea(QWidget* parent, const QString* text) : QWidget(parent), text_(text) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        font_ = GridFont(12);
        // Overrides the size GridFont chose, so that the height is 16 pixels at any screen
        // resolution.
        font_.setPixelSize(kPitch);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        p.setPen(Qt::black);
        // The grid's own line layout; a box one pitch taller keeps the line
        // that shows only partly at the bottom, clipped like a label's.
        TWeekGrid::DrawCellText(p, QRect(0, 0, width(), height() + kPitch - 1), *text_, font_, true);
    }

private:
    const QString* text_;
    QFont font_;
};

}  // namespace

TDiaryViewer::TDiaryViewer(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    anchors_ = SetUpAnchoredWindow(this, "DiaryViewer", QStringLiteral("日記"), kDesign, Sizing::Grows);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    LabelRow = new QLabel(this);
    LabelRow->setObjectName(QStringLiteral("LabelRow"));
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(16);
    title.setBold(true);
    LabelRow->setFont(title);
    ButtonSavePicture = MakeButton(this, "ButtonSavePicture", QStringLiteral("日記を画像で保存"));
    anchors_->Place(ButtonSavePicture, QRect(kDesign.width() - 140, 8, 132, 24), AnchorTop | AnchorRight);
    PageBorder = new QWidget(this);
    PageBorder->setObjectName(QStringLiteral("PageBorder"));
    PageBorder->setAutoFillBackground(true);
    QPalette silver = PageBorder->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    PageBorder->setPalette(silver);
    anchors_->Place(PageBorder, QRect(8, 35, kDesign.width() - 16, 1), AnchorLeft | AnchorTop | AnchorRight);
    PagePaper = new RuledArea(this);
    PagePaper->setObjectName(QStringLiteral("PagePaper"));
    // Created after PagePaper and so stacked above it; it paints no background, which lets the
    // rules show through. Both get the same top and height in ShowStrip, which keeps text and
    // rules in step.
    PageText = new PageTextArea(this, &text_);
    PageText->setObjectName(QStringLiteral("PageText"));

    PhotoScroller = new QScrollArea(this);
    PhotoScroller->setObjectName(QStringLiteral("PhotoScroller"));
    PhotoScroller->setFrameShape(QFrame::NoFrame);
    PhotoScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PhotoScroller->viewport()->setAutoFillBackground(true);
    PhotoScroller->viewport()->setPalette(white);
    // Needs no parent here, since setWidget below hands it to the scroller, which then owns it.
    PhotoPanel = new QWidget;
    PhotoPanel->setObjectName(QStringLiteral("PhotoPanel"));
    PhotoPanel->setAutoFillBackground(true);
    PhotoPanel->setPalette(white);
    PhotoPanel->resize(10, kStrip - 17);
    PhotoScroller->setWidget(PhotoPanel);
    anchors_->Place(PhotoScroller, QRect(0, kDesign.height() - kStrip, kDesign.width() - 2, kStrip),
                    AnchorLeft | AnchorRight | AnchorBottom);
    // Needs PagePaper, PageText and PhotoScroller to exist, so it comes after all three. FormShow
    // calls it again once the number of photos is known.
    ShowStrip(true);

    On(ButtonSavePicture, &QPushButton::clicked, this, &TDiaryViewer::SavePictureClick);

    // FormCreate: the strip never shows its delete buttons here.
    PhotoStrip = std::make_unique<TNikkiPhotoComponentList>(
        this, PhotoPanel, [this](TTurboImage* image) { ThumbnailClick(image); }, nullptr);
    // Filling waits for the show because RowYear is still unset while the constructor runs.
    new FirstShow(this, [this] { FormShow(); });
}

TDiaryViewer::~TDiaryViewer() = default;

// The rectangles are in design coordinates, even when the window has grown. With the strip the
// page is 615 - 202 = 413 high and ends at 44 + 413 = 457, 5 above the strip's top at 462. Without
// it the page is 566 high and ends at 610.
void TDiaryViewer::ShowStrip(bool shown) {
    stripShown_ = shown;
    // The page reaches down to the strip, or to 5 px above the bottom without it.
    const int pageHeight = kDesign.height() - 202 + (shown ? 0 : kStrip);
    anchors_->Place(PagePaper, QRect(4, 44, kDesign.width() - 12, pageHeight), AnchorAll);
    anchors_->Place(PageText, QRect(12, 44, kDesign.width() - 17, pageHeight), AnchorAll);
    PhotoScroller->setVisible(shown);
}

// Title and text come from the first month only; a row without months shows just the year and an
// empty page.
void TDiaryViewer::FormShow() {
    PhotoDir = diary_.Photos().PhotoDir();
    std::string title = RowYear->Year + "年";
    if (!RowYear->Months.empty()) {
        title += RowYear->Months[0]->Month + "月";
    }
    LabelRow->setText(ToQ(title));
    std::string text;
    std::optional<Date> shownDate;
    if (!RowYear->Months.empty()) {
        for (const TNikkiDay* e : RowYear->Months[0]->Days) {
            if (!text.empty()) {
                text += "\r\n\r\n";
            }
            text += ViewText(*e);
            // A day's work rows once, under its first entry.
            const std::optional<Date> date = EntryDate(*e);
            if (date && date != shownDate) {
                const std::string rows = DayRowsText(diary_.Records().OfDate(*date));
                if (!rows.empty()) {
                    text += "\r\n" + rows;
                }
                // Set even when the day has no rows, so its records are not fetched again. Only
                // the last date is remembered, so entries of one day must be adjacent: for the
                // 5th, 5th and 6th, rows follow the first and third entries.
                shownDate = date;
            }
        }
    }
    text_ = ToQ(text);
    std::vector<std::string> numbers;
    RowYear->CollectImages(numbers);
    for (const std::string& no : numbers) {
        // A number without a photo record is skipped, so the strip can end up empty although the
        // entries name photos.
        if (const TNikkiPhoto* r = diary_.Photos().FindPhoto(no)) {
            PhotoStrip->AddThumbnail(no, ThumbnailPath(diary_.Photos(), *r), false);
        }
    }
    // Placed only now because the size hint depends on the text set above.
    anchors_->Place(LabelRow, QRect(QPoint(8, 8), LabelRow->sizeHint()));
    ShowStrip(PhotoStrip->Count() > 0);
}

// Reduces SiteUrl to scheme, host and port, set off by a full-width space; without a host only the
// fixed name remains.
QString TDiaryViewer::FooterText() const {
    QString footer = QStringLiteral("Harvelle");
    if (!SiteUrl.host().isEmpty()) {
        footer += QChar(0x3000) + SiteUrl
                                      .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                                QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                                      .toDisplayString();
    }
    return footer;
}

// Takes the window's current size, so a larger window gives a larger picture.
QImage TDiaryViewer::ExportPicture() {
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    render(&picture);
    // Opened only after render has finished, since a paint device accepts one painter at a time.
    QPainter p(&picture);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetrics fm(font);
    const QRect box(20, height() - 20, fm.horizontalAdvance(FooterText()), fm.height());
    // The page reaches to 5 above the bottom and the footer starts at 20 above it, so rules and
    // text are blanked out under it first.
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, FooterText());
    return picture;
}

void TDiaryViewer::SavePictureClick() {
    const QString file =
        AskSaveFileName(this, QStringLiteral("日記を画像で保存"), DocumentsFile(QStringLiteral("nikki.jpg")),
                        QStringLiteral("JPEG 画像 (*.jpg *.jpeg)"), QStringLiteral("jpg"));
    if (file.isEmpty()) {
        return;
    }
    // The export layout: no button, no strip; the page reaches down to H - 5.
    ButtonSavePicture->hide();
    // Remembered first because ShowStrip overwrites stripShown_.
    const bool hadStrip = stripShown_;
    ShowStrip(false);
    repaint();
    try {
        const QImage picture = ExportPicture().convertToFormat(QImage::Format_RGB888);
        RgbImage rgb{picture.width(), picture.height(), {}};
        rgb.rgb.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
        // Copied row by row because QImage pads each scan line to a multiple of 4 bytes, while the
        // target is packed: at width 525 a row holds 1575 bytes but occupies 1576.
        for (int y = 0; y < rgb.height; ++y) {
            std::memcpy(&rgb.rgb[static_cast<std::size_t>(y) * rgb.width * 3], picture.constScanLine(y),
                        static_cast<std::size_t>(rgb.width) * 3);
        }
        // Encoding finishes before the file is touched, so a failure there leaves an existing
        // picture as it was.
        files::ReplaceAtomically(file.toStdString(), EncodeJpeg(rgb));
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
    // Restored also after a failure.
    ButtonSavePicture->show();
    ShowStrip(hadStrip && PhotoStrip->Count() > 0);
}

// The image's Tag, written in decimal, is the photo number to look up; a photo no longer found
// makes the click do nothing.
void TDiaryViewer::ThumbnailClick(TTurboImage* image) {
    const TNikkiPhoto* r = diary_.Photos().FindPhoto(std::to_string(image->Tag));
    if (!r) {
        return;
    }
    TPhotoView view(this);
    view.PhotoFile = r->FileName;
    view.PhotoFolder = PhotoDir / r->FolderName;
    view.exec();
}

}  // namespace harvelle::ui
