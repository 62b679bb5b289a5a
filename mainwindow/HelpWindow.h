#pragma once
// The help window: one embedded browser on the help page.

#include <QDialog>
#include <QUrl>

namespace harvelle::ui {

class TWebBrowser;

class TForm41 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm41(QWidget* parent = nullptr);

    QUrl Url;  // set by the opener before showing
    TWebBrowser* WebBrowser1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

}  // namespace harvelle::ui
