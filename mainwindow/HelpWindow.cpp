#include "mainwindow/HelpWindow.h"

#include <QKeySequence>
#include <QShortcut>

#include "platform/qt/Anchors.h"
#include "platform/qt/WebBrowser.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
    constexpr QSize kDesign(455, 500);
    auto* a = SetUpAnchoredWindow(this, "HelpWindow", QStringLiteral("ヘルプ"), kDesign, Sizing::Fixed);
    Browser = new TWebBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    a->Place(Browser, QRect(QPoint(0, 0), kDesign), AnchorAll);
    // Modal in every way it is shown: the main window takes no clicks while
    // the help is open. The page would take Esc for itself; the window's own
    // shortcut closes it wherever the focus is.
    setWindowModality(Qt::ApplicationModal);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);
    new FirstShow(this, [this] { FormShow(); });
}

void THelpWindow::FormShow() { Browser->Navigate(Url); }

}  // namespace harvelle::ui
