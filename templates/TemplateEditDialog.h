#pragma once
// The template editor "定型文": one template's title and phrase.

#include <QDialog>
#include <array>

#include "templates/TemplateStore.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace harvelle::ui {

class TTemplateEditDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TTemplateEditDialog(QWidget* parent = nullptr);

    TNikkiTemplate* Template = nullptr;  // not owned

    QLabel* LabelTitle;          // 略称（ボタン名）
    QLineEdit* EditTitle;        // the title (the button's caption)
    QPlainTextEdit* MemoPhrase;  // the phrase
    QPushButton* ButtonOk;       // ＯＫ
    QPushButton* ButtonCancel;   // キャンセル

    void OkClick();

private:
    void FormShow();
};

}  // namespace harvelle::ui
