#include "entry/PhotoView.h"

#include <QTimer>
#include <algorithm>

#include "controls/PictureBox.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
namespace {

constexpr int kMargin = 10;
// The window as designed, before a picture gives it its size.
constexpr QSize kDesign(200, 200);

}  // namespace

TPhotoView::TPhotoView(QWidget* parent) : QDialog(parent) {
    auto* a = SetUpAnchoredWindow(this, "PhotoView", QStringLiteral("フォトビュー"), kDesign, Sizing::Grows);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    Picture = new TTurboImage(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->Stretch = true;
    a->Place(Picture, QRect(kMargin, kMargin, kDesign.width() - 2 * kMargin, kDesign.height() - 2 * kMargin),
             AnchorAll);
    new FirstShow(this, [this] { FormShow(); });
}

void TPhotoView::FormShow() {
    try {
        ShowPhoto();
    } catch (const std::exception& e) {
        ReportError(this, e);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void TPhotoView::ShowPhoto() {
    BusyCursor busy;
    Picture->LoadFromFile(PhotoFolder / "reduce" / PhotoFile);
    // The picture at its own size with the margin; when the window would not
    // fit on the screen, the picture is scaled down, keeping its proportions.
    QSize picture = Picture->PictureSize();
    const QSize room = AvailableArea(this).size() - FrameExtra(this) - QSize(2 * kMargin, 2 * kMargin);
    if (!picture.isEmpty() && (picture.width() > room.width() || picture.height() > room.height())) {
        picture = picture.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    }
    resize(picture.width() + 2 * kMargin, picture.height() + 2 * kMargin);
}

}  // namespace harvelle::ui
