#include "controls/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "photos/ImagePipeline.h"

namespace harvelle::ui {

TTurboImage::TTurboImage(QWidget* parent) : QWidget(parent) { AmendKind.clear(); }

void TTurboImage::DoAmend() {
    if (OnAmend) {
        OnAmend(this, AmendKind);
    }
}

void TTurboImage::DoAmended() {
    if (OnAmended) {
        OnAmended(this, AmendKind);
    }
}

TPictureType TTurboImage::PictureType() const {
    switch (picture_.index()) {
        case 0:
            return TPictureType::picNil;
        case 1:
            return TPictureType::picBitmap;
        case 2:
            return TPictureType::picMetafile;
        case 3:
            return TPictureType::picIcon;
        default:
            return TPictureType::picUnknown;
    }
}

QSize TTurboImage::PictureSize() const {
    if (const auto* b = std::get_if<Bitmap_>(&picture_)) {
        return b->image.size();
    }
    if (const auto* m = std::get_if<Metafile_>(&picture_)) {
        return m->size;
    }
    if (const auto* i = std::get_if<Icon_>(&picture_)) {
        return i->size;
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
    } else if (const auto* m = std::get_if<Metafile_>(&picture_)) {
        p.save();
        if (!m->size.isEmpty()) {
            p.translate(target.topLeft());
            p.scale(static_cast<double>(target.width()) / m->size.width(),
                    static_cast<double>(target.height()) / m->size.height());
        }
        p.drawPicture(0, 0, m->picture);
        p.restore();
    } else if (const auto* i = std::get_if<Icon_>(&picture_)) {
        i->icon.paint(&p, target);
    }
}

void TTurboImage::SetPictureType(TPictureType v) {
    const TPictureType c = PictureType();
    if (v == c || v == TPictureType::picIcon || v == TPictureType::picUnknown) {
        return;
    }
    if (v == TPictureType::picNil) {
        ClearPicture();
        return;
    }
    // The work bitmap: a copy of a bitmap, the picture drawn at (0, 0) otherwise.
    QImage work;
    if (c == TPictureType::picBitmap) {
        work = std::get<Bitmap_>(picture_).image.copy();
    } else if (c != TPictureType::picNil) {
        const QSize size = PictureSize();
        work = QImage(size, QImage::Format_RGB32);
        work.fill(Qt::white);
        QPainter p(&work);
        DrawPicture(p, QRect(QPoint(0, 0), size));
    }
    if (v == TPictureType::picBitmap) {
        SetBitmap(work);
        return;
    }
    // v == picMetafile: record the bitmap at the scaled size, then size it back.
    const QPoint scale = MetafileScale();
    QSize size(work.width() * 100 / scale.x(), work.height() * 100 / scale.y());
    QPicture recording;
    {
        QPainter p(&recording);
        if (!work.isNull()) {
            p.drawImage(0, 0, work);
        }
    }
    size = QSize(size.width() * scale.x() / 100, size.height() * scale.y() / 100);
    SetMetafile(recording, size);
}

void TTurboImage::LoadFromFile(const std::filesystem::path& file) {
    const RgbImage decoded = DecodeJpeg(file);
    QImage image(decoded.rgb.data(), decoded.width, decoded.height, decoded.width * 3, QImage::Format_RGB888);
    SetJpeg(image.copy());
}

void TTurboImage::SetBitmap(const QImage& image) {
    picture_ = Bitmap_{image};
    Changed();
}

void TTurboImage::SetMetafile(const QPicture& picture, QSize size) {
    picture_ = Metafile_{picture, size};
    Changed();
}

void TTurboImage::SetIcon(const QIcon& icon, QSize size) {
    picture_ = Icon_{icon, size};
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

QPoint MetafileScale() { return {100, 100}; }

}  // namespace harvelle::ui
