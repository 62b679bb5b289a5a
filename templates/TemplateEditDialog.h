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

    QLabel* Label1;         // 略称（ボタン名）
    QLineEdit* Edit1;       // the title (the button's caption)
    QPlainTextEdit* Memo1;  // the phrase
    QPushButton* Button1;   // ＯＫ
    QPushButton* Button2;   // キャンセル

    void Button1Click();

private:
    void FormShow();
};

}  // namespace harvelle::ui
