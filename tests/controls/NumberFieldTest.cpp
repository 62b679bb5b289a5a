/*
 * Checks a numeric line edit placed between two plain ones, so that focus can enter it and leave
 * it. Each test starts with the text 2013, a limit of 4 and the focus in the field. Covered are
 * the length limit, the filter on typed characters, full-width digits, the two ways of counting
 * length, the Return target and the colour shown while focused.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include "controls/NumberField.h"
#include "support/GuiTestSupport.h"

namespace harvelle::ui {
namespace {

class NumericEdit : public ::testing::Test {
protected:
    QWidget form;
    QLineEdit* before = new QLineEdit(&form);
    Sujiin* field = new Sujiin(&form);
    QLineEdit* after = new QLineEdit(&form);

    void SetUp() override {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        field->MaxLength2 = 4;
        field->setText(QStringLiteral("2013"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
        field->setFocus();
        // The focus has to arrive before a test starts, because entering the field selects its
        // text and changes its colour.
        ASSERT_TRUE(test::WaitFor([&] { return field->hasFocus(); }, 2000));
    }
};

TEST_F(NumericEdit, typingOverTheWholeText_andTheLengthLimit) {
    EXPECT_EQ(field->selectedText(), QStringLiteral("2013"));  // entering selects all
    // With all four digits selected, the typed one replaces them, so the limit does not get in the
    // way.
    QTest::keyClicks(field, QStringLiteral("2"));
    EXPECT_EQ(field->text(), QStringLiteral("2"));

    field->setText(QStringLiteral("2013"));
    field->setCursorPosition(4);
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("2013"));  // a fifth digit is refused
    // Removing a digit still works at the limit.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("201"));

    field->setText(QStringLiteral("2013"));
    field->setSelection(1, 1);  // only the "0"
    // The result would still be four long, yet the digit is refused: typing over part of a full
    // text is not treated like typing over all of it.
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("2013"));

    field->setText(QString());
    QTest::keyClicks(field, QStringLiteral("a1-"));  // digits only
    EXPECT_EQ(field->text(), QStringLiteral("1"));
}

// Full-width digits, typed or pasted, are taken as digits; other full-width
// characters are still refused.
TEST_F(NumericEdit, fullWidthDigits_areTakenAsDigits) {
    // As a keyboard in full-width mode sends them (no key code, the text only).
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            // sendEvent delivers the key before it returns, so the text can be compared right
            // after.
            QApplication::sendEvent(field, &press);
        }
    };
    field->setText(QString());
    type(QStringLiteral("２０２７"));
    EXPECT_EQ(field->text(), QStringLiteral("2027"));
    field->setText(QString());
    // The letter between the digits drops out and the digits around it stay.
    type(QStringLiteral("１Ａ９"));
    EXPECT_EQ(field->text(), QStringLiteral("19"));

    field->setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("２０３０"));
    // Four pasted digits just fill the limit, and the cursor ends up behind the last one.
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("2030"));
    EXPECT_EQ(field->cursorPosition(), 4);
}

TEST_F(NumericEdit, validValue_andByteCounting) {
    // The digits-only rule is switched off so that ValidValue can admit the minus sign. A
    // MaxLength2 of 0 does not hold the text at zero characters: three get in below.
    field->NumOnly = false;
    field->ValidValue = QStringLiteral("0123456789-");
    field->MaxLength2 = 0;
    field->setText(QString());
    QTest::keyClicks(field, QStringLiteral("1-a2"));
    EXPECT_EQ(field->text(), QStringLiteral("1-2"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("1-"));

    // Text set from code is not held to ValidValue, so the kana stay. Two kana of two bytes each
    // count as 4, and as 2 once LengthIsKeta counts characters.
    field->setText(QStringLiteral("あい"));
    EXPECT_EQ(field->CountedLength(), 4);  // Shift-JIS bytes
    field->LengthIsKeta = true;
    EXPECT_EQ(field->CountedLength(), 2);
}

TEST_F(NumericEdit, enterAndArrows) {
    // Position 2 is the starting point for the Left key below: arriving at 1 shows that Return did
    // not move the cursor.
    field->setCursorPosition(2);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("2013"));
    EXPECT_TRUE(field->hasFocus());  // no target: nothing

    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_TRUE(field->hasFocus());

    QWidget disabled;
    disabled.setEnabled(false);
    field->MoveRetrun = &disabled;
    QTest::keyClick(field, Qt::Key_Return);  // a disabled target: the focus stays
    EXPECT_TRUE(field->hasFocus());

    // Also replaces the pointer to the local widget before that widget goes out of scope.
    field->MoveRetrun = after;
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
}

TEST_F(NumericEdit, enterColour) {
    // SetUp has already given the field the focus, so the colour is on from the start.
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(Qt::yellow));
    before->setFocus();
    // Leaving brings back the application's own base colour, whatever the desktop theme makes it.
    EXPECT_EQ(field->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

}  // namespace
}  // namespace harvelle::ui
