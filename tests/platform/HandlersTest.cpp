// Handlers connected through the guard: what they throw reaches the error
// report and stops there, even when the signal is emitted outside any event
// (so HarvelleApplication::notify cannot be what catches it).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "platform/Dialogs.h"
#include "platform/FileSafety.h"
#include "platform/Handlers.h"
#include "support/GuiTestSupport.h"

namespace harvelle::ui {
namespace {

class Window final : public QDialog {
public:
    Window() {
        button = new QPushButton(QStringLiteral("ＯＫ"), this);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("1月"), QStringLiteral("2月")});
    }
    void ButtonClick() { throw std::runtime_error("日記を保存できませんでした。"); }

    QPushButton* button;
    QComboBox* combo;
    int picked = -1;
};

class HandlersTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ClearMessages(); }
    void TearDown() override { testing::ClearMessages(); }
};

TEST_F(HandlersTest, anExceptionFromAHandlerReachesTheErrorReportAndGoesNoFurther) {
    Window w;
    On(w.button, &QPushButton::clicked, &w, &Window::ButtonClick);

    EXPECT_NO_THROW(emit w.button->clicked());
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text, QStringLiteral("日記を保存できませんでした。"));
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);

    // A real click goes the same way, reported once.
    testing::ClearMessages();
    w.show();
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("日記を保存できませんでした。")});
}

TEST_F(HandlersTest, handlersGetTheSignalsArgumentsWhenTheyTakeThemAndAnythingThrownIsReported) {
    Window w;
    On(w.combo, &QComboBox::activated, &w, [&w](int index) { w.picked = index; });
    emit w.combo->activated(1);
    EXPECT_EQ(w.picked, 1);
    EXPECT_TRUE(testing::Messages().empty());

    On(w.button, &QPushButton::clicked, &w, [] { throw 42; });
    EXPECT_NO_THROW(emit w.button->clicked());
    EXPECT_EQ(test::MessageTexts(), std::vector<QString>{QStringLiteral("予期しないエラーが発生しました。")});
}

// The person never reads a library's English: a file error is told in
// Japanese words, anything else in English as an unexpected error.
TEST_F(HandlersTest, englishErrorTexts_neverReachThePerson) {
    Window w;
    On(w.button, &QPushButton::clicked, &w, [] { throw std::runtime_error("basic_string::_M_create"); });
    On(w.combo, &QComboBox::activated, &w, [] {
        throw files::FileError("cannot write '/d/.x.saving-AbC': No space left on device",
                               files::FileError::Action::Save, "/d/x.jpg", ENOSPC);
    });
    emit w.button->clicked();
    emit w.combo->activated(0);
    EXPECT_EQ(
        test::MessageTexts(),
        (std::vector<QString>{QStringLiteral("予期しないエラーが発生しました。"),
                              QStringLiteral("「/d/x.jpg」を保存できませんでした。\nディスクの空きが足りません。")}));
}

}  // namespace
}  // namespace harvelle::ui
