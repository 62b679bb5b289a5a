#pragma once
// The few things every window builds its controls with.

#include <QFont>
#include <QPushButton>
#include <QString>

namespace harvelle::ui {

// Tahoma at a character height in pixels (the layouts give pixel heights).
inline QFont Tahoma(int px, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A push button with its control name; Enter does not press it unless a
// window makes it the default.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    QPushButton* b = MakeButton(parent, name, caption);
    b->setGeometry(geometry);
    return b;
}

}  // namespace harvelle::ui
