#include "mainwindow/HelpWindow.h"

#include <QShowEvent>

#include "platform/WebBrowser.h"

namespace harvelle::ui {

TForm41::TForm41(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form41"));
    setWindowTitle(QStringLiteral("ヘルプ"));
    setFixedSize(455, 500);
    WebBrowser1 = new TWebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(0, 0, 455, 500);
}

void TForm41::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TForm41::FormShow() { WebBrowser1->Navigate(Url); }

}  // namespace harvelle::ui
