/*
 * Holds one picture in a variant and paints it in a widget. Every setter replaces the variant and
 * ends in Changed, which fits the widget to a non-empty picture when AutoSize is on and schedules
 * the repaint; LoadFromFile gets there through SetJpeg. Stretch, AutoSize and Transparent are
 * plain fields, so assigning one repaints nothing by itself.
 */
#include "controls/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "photos/ImagePipeline.h"

namespace harvelle::ui {

TTurboImage::TTurboImage(QWidget* parent) : QWidget(parent) {}

QSize TTurboImage::PictureSize() const {
    if (const auto* b = std::get_if<Bitmap_>(&picture_)) {
        return b->image.size();
    }
    if (const auto* j = std::get_if<Jpeg_>(&picture_)) {
        return j->image.size();
    }
    return {0, 0};
}

QImage TTurboImage::Bitmap() const {
    if (const auto* b = std::get_if<Bitmap_>(&picture_)) {
        return b->image;
    }
    if (const auto* j = std::get_if<Jpeg_>(&picture_)) {
        return j->image;
    }
    return {};
}

void TTurboImage::DrawPicture(QPainter& p, const QRect& target) const {
    if (const auto* b = std::get_if<Bitmap_>(&picture_)) {
        p.drawImage(target, b->image);
    } else if (const auto* j = std::get_if<Jpeg_>(&picture_)) {
        p.drawImage(target, j->image);
    }
}

void TTurboImage::LoadFromFile(const std::filesystem::path& file) {
    const RgbImage decoded = DecodeJpeg(file);
    // This QImage only borrows the decoder's buffer, so SetJpeg is given a deep copy that outlives
    // `decoded`. The stride is passed because QImage otherwise expects rows padded to 4 bytes: 5
    // pixels are 15 bytes here, not 16.
    QImage image(decoded.rgb.data(), decoded.width, decoded.height, decoded.width * 3, QImage::Format_RGB888);
    SetJpeg(image.copy());
}

void TTurboImage::SetBitmap(const QImage& image) {
    picture_ = Bitmap_{image};
    Changed();
}

void TTurboImage::SetJpeg(const QImage& decoded) {
    picture_ = Jpeg_{decoded};
    Changed();
}

void TTurboImage::ClearPicture() {
    picture_ = std::monostate{};
    Changed();
}

void TTurboImage::Changed() {
    if (AutoSize && !PictureSize().isEmpty()) {
        resize(PictureSize());
    }
    update();
}

void TTurboImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!Transparent) {
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
    DrawPicture(p, Stretch ? rect() : QRect(QPoint(0, 0), PictureSize()));
}

// A release outside the widget is no click. A left double click emits Click, DblClick, Click, as
// Qt delivers the second release after the double-click event.
void TTurboImage::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Click(this);
    }
}

void TTurboImage::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    emit DblClick(this);
}

}  // namespace harvelle::ui
