#include "mainwindow/HelpWindow.h"

#include "platform/Anchors.h"
#include "platform/WebBrowser.h"
#include "platform/WindowShow.h"

namespace harvelle::ui {

TForm41::TForm41(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form41"));
    setWindowTitle(QStringLiteral("ヘルプ"));
    constexpr QSize kDesign(455, 500);
    setFixedSize(kDesign);
    auto* a = new Anchors(this, kDesign);
    WebBrowser1 = new TWebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    a->Place(WebBrowser1, QRect(QPoint(0, 0), kDesign), AnchorAll);
    new FirstShow(this, [this] { FormShow(); });
}

void TForm41::FormShow() { WebBrowser1->Navigate(Url); }

}  // namespace harvelle::ui
