#include "entry/DiaryViewer.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <cstring>

#include "entry/ImagePipeline.h"
#include "entry/PhotoStrip.h"
#include "entry/PhotoView.h"
#include "mainwindow/WeekGrid.h"
#include "mainwindow/WeekGridLook.h"
#include "platform/Dialogs.h"
#include "platform/FileSafety.h"
#include "platform/Handlers.h"
#include "platform/TextBridge.h"

namespace harvelle::ui {
namespace {

constexpr int kStrip = 153;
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
        for (int y = 15; y < height(); y += kPitch) {
            p.drawLine(4, y, width() - 1, y);
        }
    }
};

// The entry text over the ruled area: Gothic 16 px, lines broken at the
// width, clipped at the bottom; transparent.
class PageText final : public QWidget {
public:
    PageText(QWidget* parent, const QString* text) : QWidget(parent), text_(text) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        font_ = GridFont(12);
        font_.setPixelSize(kPitch);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        p.setPen(Qt::black);
        // The grid's own line layout; a box one pitch taller keeps the line
        // that shows only partly at the bottom, clipped like a label's.
        TMyStringGrid::DrawCellText(p, QRect(0, 0, width(), height() + kPitch - 1), *text_, font_, true);
    }

private:
    const QString* text_;
    QFont font_;
};

}  // namespace

TForm30::TForm30(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form30"));
    setWindowTitle(QStringLiteral("日記"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(16);
    title.setBold(true);
    Label1->setFont(title);
    Label1->move(8, 8);
    Button1 = new QPushButton(QStringLiteral("日記を画像で保存"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette silver = Shape1->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    Shape1->setPalette(silver);
    PaintBox1 = new RuledArea(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    Label2 = new PageText(this, &text_);
    Label2->setObjectName(QStringLiteral("Label2"));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    ScrollBox1->viewport()->setPalette(white);
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setPalette(white);
    Panel1->resize(10, kStrip - 17);
    ScrollBox1->setWidget(Panel1);

    On(Button1, &QPushButton::clicked, this, &TForm30::Button1Click);

    // FormCreate: the strip never shows its delete buttons here.
    PhotoStrip = std::make_unique<TNikkiPhotoComponentList>(
        this, Panel1, [this](TTurboImage* image) { TurboImage1Click(image); }, nullptr);
    resize(524, 615);
}

TForm30::~TForm30() = default;

void TForm30::Layout() {
    const int W = width(), H = height();
    Label1->adjustSize();
    Button1->setGeometry(W - 140, 8, 132, 24);
    Shape1->setGeometry(8, 35, W - 9 - 8 + 1, 1);
    const int extra = stripShown_ ? 0 : kStrip;
    PaintBox1->setGeometry(4, 44, W - 12, H - 202 + extra);
    Label2->setGeometry(12, 44, W - 17, H - 202 + extra);
    ScrollBox1->setGeometry(0, H - kStrip, W - 2, kStrip);
    ScrollBox1->setVisible(stripShown_);
}

void TForm30::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Layout();
}

void TForm30::showEvent(QShowEvent* event) {
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TForm30::FormShow() {
    PhotoDir = PhotoList->PhotoDir();
    std::string title = RowYear->Year + "年";
    if (!RowYear->Months.empty()) {
        title += RowYear->Months[0]->Month + "月";
    }
    Label1->setText(ToQ(title));
    std::string text;
    if (!RowYear->Months.empty()) {
        for (const TNikkiDay* e : RowYear->Months[0]->Days) {
            if (!text.empty()) {
                text += "\r\n\r\n";
            }
            text += ViewText(*e);
        }
    }
    text_ = ToQ(text);
    std::vector<std::string> numbers;
    RowYear->CollectImages(numbers);
    for (const std::string& no : numbers) {
        if (const TNikkiPhoto* r = PhotoList->FindPhoto(no)) {
            PhotoStrip->AddThumbnail(no, ThumbnailPath(*PhotoList, *r), false);
        }
    }
    stripShown_ = PhotoStrip->Count() > 0;
    Layout();
}

QString TForm30::FooterText() const {
    QString footer = QStringLiteral("Harvelle");
    if (!SiteUrl.host().isEmpty()) {
        footer += QChar(0x3000) + SiteUrl
                                      .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                                QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                                      .toDisplayString();
    }
    return footer;
}

QImage TForm30::ExportPicture() {
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    render(&picture);
    QPainter p(&picture);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetrics fm(font);
    const QRect box(20, height() - 20, fm.horizontalAdvance(FooterText()), fm.height());
    p.fillRect(box, Qt::white);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, FooterText());
    return picture;
}

void TForm30::Button1Click() {
    const QString file =
        AskSaveFileName(this, QStringLiteral("日記を画像で保存"), QStringLiteral("nikki.jpg"), QString());
    if (file.isEmpty()) {
        return;
    }
    // The export layout: no button, no strip; the page reaches down to H - 5.
    Button1->hide();
    const bool hadStrip = stripShown_;
    stripShown_ = false;
    Layout();
    repaint();
    try {
        const QImage picture = ExportPicture().convertToFormat(QImage::Format_RGB888);
        RgbImage rgb{picture.width(), picture.height(), {}};
        rgb.rgb.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
        for (int y = 0; y < rgb.height; ++y) {
            std::memcpy(&rgb.rgb[static_cast<std::size_t>(y) * rgb.width * 3], picture.constScanLine(y),
                        static_cast<std::size_t>(rgb.width) * 3);
        }
        files::ReplaceAtomically(file.toStdString(), EncodeJpeg(rgb));
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
    // Restored also after a failure.
    Button1->show();
    stripShown_ = hadStrip && PhotoStrip->Count() > 0;
    Layout();
}

void TForm30::TurboImage1Click(TTurboImage* image) {
    const TNikkiPhoto* r = PhotoList->FindPhoto(std::to_string(image->Tag));
    if (!r) {
        return;
    }
    TForm44 view(this);
    view.PhotoFile = r->FileName;
    view.PhotoFolder = PhotoDir / r->FolderName;
    view.exec();
}

}  // namespace harvelle::ui
