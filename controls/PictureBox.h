#pragma once
// The picture control of every window that shows photos: a picture (none, a
// bitmap, a recorded picture, an icon, or a decoded JPEG) drawn at its size
// or stretched, with a click, a tag, and the PictureType conversion.

#include <QIcon>
#include <QImage>
#include <QPicture>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace harvelle::ui {

enum class TPictureType { picNil, picBitmap, picMetafile, picIcon, picUnknown };

class TTurboImage : public QWidget {
    Q_OBJECT
public:
    explicit TTurboImage(QWidget* parent = nullptr);
    ~TTurboImage() override = default;

    // Kept for completeness and unused by the program: notifications the
    // control offers; nothing raises them on its own.
    using TNotifyAmendEvent = std::function<void(TTurboImage* sender, const std::string& kind)>;
    std::string AmendKind;
    TNotifyAmendEvent OnAmend;
    TNotifyAmendEvent OnAmended;
    virtual void DoAmend();
    virtual void DoAmended();

    TPictureType PictureType() const;
    void SetPictureType(TPictureType v);

    // The picture.
    void LoadFromFile(const std::filesystem::path& file);  // a JPEG: throws PhotoError
    void SetBitmap(const QImage& image);
    // Kept for completeness and unused by the program: a recorded picture
    // and an icon (the windows show bitmaps and JPEGs only).
    void SetMetafile(const QPicture& picture, QSize size);
    void SetIcon(const QIcon& icon, QSize size);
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
    struct Metafile_ {
        QPicture picture;
        QSize size;
    };
    struct Icon_ {
        QIcon icon;
        QSize size;
    };
    struct Jpeg_ {
        QImage image;
    };
    void Changed();
    void DrawPicture(QPainter& p, const QRect& target) const;
    std::variant<std::monostate, Bitmap_, Metafile_, Icon_, Jpeg_> picture_;
};

// The scale in percent between a recorded picture and the screen; Qt records
// in device pixels, so it is 100 in both directions.
QPoint MetafileScale();

}  // namespace harvelle::ui
