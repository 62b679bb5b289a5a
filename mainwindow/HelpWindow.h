#pragma once
// The help window: one embedded browser on the help page, centred on the
// main window.

#include <QDialog>
#include <QUrl>

namespace harvelle::ui {

class TWebBrowser;

class TForm41 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm41(QWidget* parent = nullptr);

    QUrl Url;                  // set by the opener before showing
    TWebBrowser* WebBrowser1;  // the help page, filling the window

private:
    void FormShow();
};

}  // namespace harvelle::ui
