#include "entry/PhotoView.h"

#include <QShowEvent>
#include <QTimer>

#include "controls/PictureBox.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace harvelle::ui {

TForm44::TForm44(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form44"));
    setWindowTitle(QStringLiteral("フォトビュー"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    TurboImage1 = new TTurboImage(this);
    TurboImage1->setObjectName(QStringLiteral("TurboImage1"));
    TurboImage1->Stretch = true;
    TurboImage1->move(10, 10);
}

void TForm44::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        try {
            ShowPhoto();
        } catch (const std::exception& e) {
            ReportError(this, e);
            QTimer::singleShot(0, this, &QDialog::reject);
        }
    }
}

void TForm44::ShowPhoto() {
    BusyCursor busy;
    TurboImage1->LoadFromFile(PhotoFolder / "reduce" / PhotoFile);
    const QSize size = TurboImage1->PictureSize();
    resize(size.width() + 20, size.height() + 20);
    TurboImage1->setGeometry(10, 10, size.width(), size.height());
}

void TForm44::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Anchored to all four sides: the picture stretches with the window.
    TurboImage1->setGeometry(10, 10, std::max(0, width() - 20), std::max(0, height() - 20));
}

}  // namespace harvelle::ui
