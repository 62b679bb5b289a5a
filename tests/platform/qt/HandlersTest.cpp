// Handlers connected through the guard: what they throw reaches the error
// report and stops there, even when the signal is emitted outside any event
// (so HarvelleApplication::notify cannot be what catches it).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "photos/ImagePipeline.h"
#include "platform/FileSafety.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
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
    void ButtonClick() { throw UserError("日記を保存できませんでした。", "cannot write 'nikki.xml'"); }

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

// The person never reads a library's words: an error made for them (a file
// error, a refused photo) is told in its Japanese text, anything else as an
// unexpected error, whatever its text holds.
TEST_F(HandlersTest, englishErrorTexts_neverReachThePerson) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString shown;
    };
    const Case cases[] = {
        {"library", [] { throw std::runtime_error("basic_string::_M_create"); },
         QStringLiteral("予期しないエラーが発生しました。")},
        {"file",
         [] {
             throw files::FileError("cannot write '/d/.x.saving-AbC': No space left on device",
                                    files::FileError::Action::Save, "/d/x.jpg", ENOSPC);
         },
         QStringLiteral("「/d/x.jpg」を保存できませんでした。\nディスクの空きが足りません。")},
        {"file without a file", [] { throw files::FileError("cannot start an archive: Zip error"); },
         QStringLiteral("予期しないエラーが発生しました。")},
        {"photo",
         [] { throw PhotoError(PhotoError::Kind::NotJpeg, "写真を読み込めませんでした。", "libpng: IDAT: CRC error"); },
         QStringLiteral("写真を読み込めませんでした。")},
        // Japanese words that were never meant for the person (a library's
        // message in the session's language) are not told either.
        {"japanese library text", [] { throw std::runtime_error("メモリ不足です"); },
         QStringLiteral("予期しないエラーが発生しました。")},
    };
    for (const Case& c : cases) {
        testing::ClearMessages();
        Window w;
        On(w.button, &QPushButton::clicked, &w, c.raise);
        emit w.button->clicked();
        EXPECT_EQ(test::MessageTexts(), std::vector<QString>{c.shown}) << c.name;
    }
}

}  // namespace
}  // namespace harvelle::ui
