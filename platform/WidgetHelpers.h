#pragma once
// The few things every window builds its controls with.

#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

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

// After a refusal: the field gets the focus back with its whole text
// selected, so that what the person types next replaces the refused text.
inline void FocusAndSelectAll(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
}

// A caption that shows what it says: "&" as itself (never a shortcut letter),
// cut at the end with "…" when it is wider than the button, and the whole
// text as the tooltip. Place the button before captioning it.
inline void SetCaption(QPushButton* b, const QString& text) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    // A little air on both sides, as the style leaves around a caption.
    const int room = std::max(0, contents.width() - 4);
    QString shown = b->fontMetrics().elidedText(text, Qt::ElideRight, room);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    b->setText(shown);
    b->setToolTip(text);
}

}  // namespace harvelle::ui
