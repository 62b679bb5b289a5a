#pragma once
// Registering a favourite "URL登録": a name and a URL.

#include <QDialog>

#include "favourites/OkiniStore.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace harvelle::ui {

class TForm18 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm18(QWidget* parent = nullptr);

    TOkiniList* OkiniList = nullptr;  // not owned
    TOkini* Okini = nullptr;          // the one to change, or none for a new one

    QLabel* Label2;
    QLineEdit* Edit1;  // name
    QLabel* Label3;
    QLabel* Label19;
    QLineEdit* Edit3;  // address
    QLabel* Label4;
    QLabel* Label1;
    QLineEdit* Edit2;  // memo
    QLabel* Label5;
    QPushButton* Button1;
    QPushButton* Button2;

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace harvelle::ui
