#pragma once
// A one-line edit for short, mostly numeric input: aligned text, digits only,
// a length limit in characters or Shift-JIS bytes, typing over a full
// selection, a colour while focused, and focus moves on the arrows and Enter.

#include <QColor>
#include <QLineEdit>
#include <QPointer>

namespace harvelle::ui {

class Sujiin : public QLineEdit {
    Q_OBJECT
public:
    explicit Sujiin(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }
    bool NumOnly = true;
    QColor EnterColor = Qt::yellow;
    bool EnterColChg = true;
    QString ValidValue;
    bool LengthIsKeta = false;  // true: MaxLength2 counts characters; false: Shift-JIS bytes
    int MaxLength2 = 0;         // 0: no limit
    // Where Enter moves the focus: in a year field, on to OK.
    QPointer<QWidget> MoveRetrun;

    // The text's length as MaxLength2 counts it.
    int CountedLength() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
};

}  // namespace harvelle::ui
