#pragma once
// The help window: one embedded browser on the help page, centred on the
// main window.

#include <QDialog>
#include <QUrl>

namespace harvelle::ui {

class TWebBrowser;

class THelpWindow final : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    QUrl Url;              // set by the opener before showing
    TWebBrowser* Browser;  // the help page, filling the window

private:
    void FormShow();
};

}  // namespace harvelle::ui
