#pragma once
// The photo view: one reduced copy at its own size with a white margin.

#include <QDialog>
#include <filesystem>

namespace harvelle::ui {

class TTurboImage;

class TForm44 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm44(QWidget* parent = nullptr);

    std::filesystem::path PhotoFolder;  // photo root + month folder
    std::string PhotoFile;
    TTurboImage* TurboImage1;

    void ShowPhoto();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool shownOnce_ = false;
};

}  // namespace harvelle::ui
