#pragma once
// The picture control of every window that shows photos: a picture (none, a
// bitmap or a decoded JPEG) drawn at its size or stretched, with a click and
// a tag.

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace harvelle::ui {

class TTurboImage : public QWidget {
    Q_OBJECT
public:
    explicit TTurboImage(QWidget* parent = nullptr);
    ~TTurboImage() override = default;

    // The picture.
    void LoadFromFile(const std::filesystem::path& file);  // a JPEG: throws PhotoError
    void SetBitmap(const QImage& image);
    void SetJpeg(const QImage& decoded);
    void ClearPicture();
    QSize PictureSize() const;
    QImage Bitmap() const;  // the held bitmap or decoded JPEG; null otherwise

    bool Stretch = false;
    bool AutoSize = false;
    bool Transparent = false;
    int Tag = 0;

signals:
    void Click(TTurboImage* sender);
    void DblClick(TTurboImage* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Bitmap_ {
        QImage image;
    };
    struct Jpeg_ {
        QImage image;
    };
    void Changed();
    void DrawPicture(QPainter& p, const QRect& target) const;
    std::variant<std::monostate, Bitmap_, Jpeg_> picture_;
};

}  // namespace harvelle::ui
