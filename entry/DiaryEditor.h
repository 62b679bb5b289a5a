#pragma once
// The diary editor "日記": writes a new entry or changes one, with the date,
// the weather, the text, ten phrase-template buttons and photos.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <string>

#include "diary/Diary.h"
#include "records/SagyouStore.h"
#include "store/Nen.h"
#include "store/Nikki.h"

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace harvelle::ui {

class TNikkiPhotoComponent;
class TNikkiPhotoComponentList;
class TTurboImage;
class TWorkList;

class TDiaryEditor final : public QDialog {
    Q_OBJECT
public:
    explicit TDiaryEditor(Diary& diary, QWidget* parent = nullptr);
    ~TDiaryEditor() override;

    // ---- set by the opener
    std::string DateYear;
    std::string DateMonth;
    std::string DateDay;
    std::string DateShuu;          // after OK
    TWeekYear* RowYear = nullptr;  // the week copy the entry was picked from, if any
    TNikkiDay* EditDay = nullptr;

    // ---- owned
    std::unique_ptr<TNen> Nen;
    std::filesystem::path PhotoDir;
    std::unique_ptr<TNikkiPhotoComponentList> PhotoStrip;

    // ---- controls
    QFrame* Panel2;                                  // the date and weather bar
    QComboBox* ComboBox3;                            // year
    QComboBox* ComboBox1;                            // month
    QComboBox* ComboBox2;                            // day
    QPushButton* Button16;                           // 今日
    QComboBox* ComboBox4;                            // weather
    QPlainTextEdit* Memo1;                           // the entry's text
    QLabel* Label4;                                  // 定型文 caption
    QFrame* Shape1;                                  // dotted line above the template buttons
    std::array<QPushButton*, 10> TemplateButtons{};  // by Tag 1..10: Button4, Button7 .. Button15
    QPushButton* Button3;                            // 設定
    TWorkList* WorkList1;                            // 作業: the day's work records
    QScrollArea* ScrollBox1;                         // the photo strip's scroller
    QWidget* Panel1;                                 // the photo strip
    QFrame* Panel3;                                  // the OK bar
    QLabel* Label3;                                  // the mode (（変更） when changing)
    QPushButton* Button1;                            // ＯＫ
    QPushButton* Button2;                            // キャンセル
    QPushButton* BitBtn2;                            // photo import

    // ---- handlers
    void ComboBox3Change();
    void ComboBox1Change();
    void ComboBox2Change();
    void Button16Click();
    // The chosen year's months and days, showing DateMonth and DateDay.
    void ShowGivenMonthAndDay();
    void ButtonClick(int tag);
    void Button3Click();
    void Button1Click();
    void BitBtn2Click();
    // Scrolls the strip to a thumbnail just added (none: nothing).
    void ShowNewest(TNikkiPhotoComponent* newest);
    // Imports picked or dropped files in their order, each as its own photo:
    // a progress dialog for more than two files, which stops between files
    // when cancelled; the files that fail are named in one message.
    void ImportFiles(const QStringList& files);
    // Keeps the photo dialog's folder in the settings.
    void RememberPhotoFolder(const QString& folder);
    void TurboImage1Click(TTurboImage* image);
    void Button5Click(QPushButton* button);

    // The mode the last OK settled on ("新規", "追記＆変更", ...).
    std::string Mode;

    // Whether the text, the weather, the photos or the work rows differ from what the
    // editor showed when it opened.
    bool Changed() const;
    // Cancel, Esc and the close box: asks before typed work is thrown away.
    void reject() override;

private:
    Diary& diary_;
    // Takes back the photos this edit imported that no entry refers to.
    void DiscardImports();
    std::vector<std::string> importedHere_;
    struct Input {
        QString text;
        int weather = 0;
        std::vector<std::string> photos;
        std::vector<TSagyou> rows;
        bool pending = false;  // a work row typed and not added
        bool operator==(const Input&) const = default;
    };
    Input Typed() const;

    void FormShow();
    // The year text of year-list item i; empty for no item.
    std::string YearOfItem(int item) const;
    void SelectYear(const std::string& year);
    void FillMonths();
    void FillDays();
    void ShowTemplateTitles();
    void ShowStrip(bool shown);

    Input initial_;
    std::int32_t openedDate_ = 0;  // the date whose work rows the list shows
};

}  // namespace harvelle::ui
