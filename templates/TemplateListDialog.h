#pragma once
// The template list "定型文一覧": the ten phrase templates, reordered,
// changed or emptied.

#include <QDialog>
#include <array>

#include "diary/Diary.h"
#include "templates/TemplateStore.h"

class QPushButton;
class QTableWidget;

namespace harvelle::ui {

class FirstShow;

class TTemplateListDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TTemplateListDialog(Diary& diary, QWidget* parent = nullptr);

    QTableWidget* TemplateGrid;  // the ten templates
    QPushButton* ButtonUp;       // ▲
    QPushButton* ButtonDown;     // ▼
    QPushButton* ButtonChange;   // 変更
    QPushButton* ButtonClose;    // 閉じる

    // The template bound to grid row r (1 to 10).
    TNikkiTemplate* RowTemplate(int r) const { return rows_[static_cast<std::size_t>(r - 1)]; }
    int SelectedRow() const;  // 1 to 10, or 0 when none
    void SelectRow(int r);

    void ChangeClick();
    void UpClick();
    void DownClick();
    void CloseClick();

    void done(int result) override;

private:
    Diary& diary_;
    void FormShow();
    void FormClose();
    void RefillRows();
    std::array<TNikkiTemplate*, TNikkiTemplateList::kCount> rows_{};
    FirstShow* firstShow_;
};

}  // namespace harvelle::ui
