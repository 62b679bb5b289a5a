#pragma once
// The photo view "フォトビュー": one reduced copy at its own size with a
// white margin, centred on the window it was opened from. A picture larger
// than the screen allows is shown scaled down to fit.

#include <QDialog>
#include <filesystem>

namespace harvelle::ui {

class TTurboImage;

class TPhotoView final : public QDialog {
    Q_OBJECT
public:
    explicit TPhotoView(QWidget* parent = nullptr);

    std::filesystem::path PhotoFolder;  // photo root + month folder
    std::string PhotoFile;
    TTurboImage* Picture;  // the reduced copy

    void ShowPhoto();

private:
    void FormShow();
};

}  // namespace harvelle::ui
