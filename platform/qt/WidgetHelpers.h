#pragma once
// The few things every window builds its controls with.

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "platform/qt/Anchors.h"

namespace harvelle::ui {

// Tahoma at a character height in pixels (the layouts give pixel heights).
inline QFont Tahoma(int px, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// How a window takes its designed size.
enum class Sizing { Grows, Fixed };

// The start every window's constructor shares: its control name, its title,
// the font of its controls (0: the application's own) and its designed size.
inline void SetUpWindow(QWidget* w, const char* name, const QString& title, QSize design, Sizing sizing,
                        int fontPx = 0) {
    w->setObjectName(QLatin1String(name));
    w->setWindowTitle(title);
    if (fontPx > 0) {
        w->setFont(Tahoma(fontPx));
    }
    if (sizing == Sizing::Fixed) {
        w->setFixedSize(design);
    } else {
        w->resize(design);
    }
}

// The same for a window whose controls are placed on its design: answers
// the Anchors that place them.
inline Anchors* SetUpAnchoredWindow(QWidget* w, const char* name, const QString& title, QSize design, Sizing sizing,
                                    int fontPx = 0) {
    SetUpWindow(w, name, title, design, sizing, fontPx);
    return new Anchors(w, design);
}

// Enter and Return press the focused button, as Space does; a button that is
// not focused is never pressed by them.
class EnterPressesButton final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (button && button->isEnabled() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
                button->animateClick();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A push button with its control name. Enter presses it while it has the
// focus; it does not become a dialog's default button by taking the focus,
// so Enter in a field presses nothing unless a window makes a default.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->installEventFilter(new EnterPressesButton(b));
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
