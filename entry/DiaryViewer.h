#pragma once
// The diary viewer "日記": one grid row's entries as a ruled page with the
// photos below, and the page saved as a JPEG picture.

#include <QDialog>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "diary/Diary.h"
#include "store/Nikki.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace harvelle::ui {

class Anchors;
class TNikkiPhotoComponentList;
class TTurboImage;

class TDiaryViewer final : public QDialog {
    Q_OBJECT
public:
    explicit TDiaryViewer(Diary& diary, QWidget* parent = nullptr);
    ~TDiaryViewer() override;

    // ---- set by the opener
    TWeekYear* RowYear = nullptr;  // the grid row's week copy
    QUrl SiteUrl;                  // the site base URL; its host goes into the saved picture's footer

    std::filesystem::path PhotoDir;
    std::unique_ptr<TNikkiPhotoComponentList> PhotoStrip;

    QLabel* LabelRow;                // the row's year and month
    QPushButton* ButtonSavePicture;  // 日記を画像で保存
    QWidget* PageBorder;             // the page's border
    QWidget* PagePaper;              // the ruled page
    QWidget* PageText;               // the page's text
    QScrollArea* PhotoScroller;      // the photo strip's scroller
    QWidget* PhotoPanel;             // the photo strip

    QString Text() const { return text_; }
    // "Harvelle", a full-width space and the site's address, or "Harvelle" alone.
    QString FooterText() const;
    // The page as it is saved: the export layout with the footer.
    QImage ExportPicture();

    void SavePictureClick();
    void ThumbnailClick(TTurboImage* image);

private:
    Diary& diary_;
    void FormShow();
    // With the strip, or without it (no photos, or the saved picture): the
    // page then reaches down to the bottom.
    void ShowStrip(bool shown);
    Anchors* anchors_;
    bool stripShown_ = true;
    QString text_;
};

}  // namespace harvelle::ui
