#include "controls/NumberField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platform/Cp932.h"
#include "platform/qt/TextBridge.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {

namespace {

bool IsFullWidthDigit(char16_t u) { return u >= 0xFF10 && u <= 0xFF19; }

// Full-width digits (as a Japanese keyboard or a paste gives them) as the
// digits they are.
QString HalfWidthDigits(QString text) {
    for (QChar& c : text) {
        if (IsFullWidthDigit(c.unicode())) {
            c = QChar(static_cast<char16_t>(u'0' + (c.unicode() - 0xFF10)));
        }
    }
    return text;
}

}  // namespace

Sujiin::Sujiin(QWidget* parent) : QLineEdit(parent) {
    SetAlignment(Qt::AlignRight);
    // The input method is off in this control.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // A pasted or committed full-width number is taken as its digits.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString half = HalfWidthDigits(typed);
        if (half != typed) {
            const int at = cursorPosition();
            setText(half);
            setCursorPosition(at);
        }
    });
}

int Sujiin::CountedLength() const {
    return LengthIsKeta ? static_cast<int>(text().size()) : static_cast<int>(cp932::ByteLength(FromQ(text())));
}

void Sujiin::keyPressEvent(QKeyEvent* event) {
    // The key as a key: focus moves.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (MoveRetrun && MoveRetrun->isEnabled()) {
                MoveRetrun->setFocus(Qt::OtherFocusReason);
                event->accept();
                return;
            }
            // Enter never inserts anything, and is not handed on.
            event->accept();
            return;
        default:
            break;
    }

    // The key as a character; a full-width digit as its digit.
    const QString typed = event->text();
    if (typed.size() == 1 && IsFullWidthDigit(typed.at(0).unicode())) {
        const int digit = typed.at(0).unicode() - 0xFF10;
        QKeyEvent half(event->type(), Qt::Key_0 + digit, event->modifiers(), QString(QChar(u'0' + digit)),
                       event->isAutoRepeat(), static_cast<ushort>(event->count()));
        keyPressEvent(&half);
        event->setAccepted(half.isAccepted());
        return;
    }
    if (typed.size() == 1) {
        const QChar c = typed.at(0);
        const char16_t u = c.unicode();
        if (isReadOnly()) {
            event->ignore();
            return;
        }
        const bool control = u < 32 || u == 127;
        if (!ValidValue.isEmpty() && !ValidValue.contains(c) && u != 8 && u != 27) {
            event->accept();
            return;
        }
        const bool digit = u >= '0' && u <= '9';
        if (NumOnly && !digit && !control) {
            event->accept();  // the digits-only style refuses it
            return;
        }
        if (selectedText() == text() && NumOnly && digit) {
            clear();
        }
        if (MaxLength2 > 0 && CountedLength() >= MaxLength2 && !control) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void Sujiin::focusInEvent(QFocusEvent* event) {
    if (!isReadOnly() && EnterColChg) {
        QPalette p = palette();
        p.setColor(QPalette::Base, EnterColor);
        setPalette(p);
    }
    QLineEdit::focusInEvent(event);
    selectAll();
}

void Sujiin::focusOutEvent(QFocusEvent* event) {
    if (!isReadOnly() && EnterColChg) {
        QPalette p = palette();
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        setPalette(p);
    }
    QLineEdit::focusOutEvent(event);
}

}  // namespace harvelle::ui
