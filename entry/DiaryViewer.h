#pragma once
// The diary viewer "日記": one grid row's entries as a ruled page with the
// photos below, and the page saved as a JPEG picture.

#include <QDialog>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "entry/PhotoStore.h"
#include "store/Nikki.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace harvelle::ui {

class TNikkiPhotoComponentList;
class TTurboImage;

class TForm30 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm30(QWidget* parent = nullptr);
    ~TForm30() override;

    // ---- set by the opener
    TWeekYear* RowYear = nullptr;  // the grid row's week copy
    TNikkiPhotoList* PhotoList = nullptr;
    QUrl SiteUrl;  // the site base URL; its host goes into the saved picture's footer

    std::filesystem::path PhotoDir;
    std::unique_ptr<TNikkiPhotoComponentList> PhotoStrip;

    QLabel* Label1;
    QPushButton* Button1;
    QWidget* Shape1;
    QWidget* PaintBox1;
    QWidget* Label2;
    QScrollArea* ScrollBox1;
    QWidget* Panel1;

    QString Text() const { return text_; }
    // "Harvelle", a full-width space and the site's address, or "Harvelle" alone.
    QString FooterText() const;
    // The page as it is saved: the export layout with the footer.
    QImage ExportPicture();

    void Button1Click();
    void TurboImage1Click(TTurboImage* image);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void Layout();
    bool stripShown_ = true;
    bool exporting_ = false;
    bool shownOnce_ = false;
    QString text_;
};

}  // namespace harvelle::ui
