/*
 * Drives a three-item check list with simulated mouse and key events and compares the picture
 * index of the items, 0 for unchecked and 1 for checked, along with the events fired. Each test
 * gets a new fixture, so the switches and the recorded events start afresh. Covered are single and
 * multiple choice, odd picture indexes, the space key and two ways to switch input off.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "controls/CheckListView.h"
#include "support/GuiTestSupport.h"

namespace harvelle::ui {
namespace {

class CheckList : public ::testing::Test {
protected:
    TCheckListView view;
    std::vector<std::pair<int, bool>> events;

    void SetUp() override {
        view.setColumnCount(2);
        view.AddItem({QString(), QStringLiteral("A")});
        view.AddItem({QString(), QStringLiteral("B")});
        view.AddItem({QString(), QStringLiteral("C")});
        view.OnCheckItem = [this](TCheckListView*, QTreeWidgetItem* item, bool checked) {
            events.emplace_back(view.indexOfTopLevelItem(item), checked);
        };
        view.resize(300, 200);
        view.show();
        // A failed ASSERT here keeps the test body from running; Press needs a view that is laid
        // out on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void Press(int i, Qt::MouseButton button = Qt::LeftButton) {
        // Item rectangles are in viewport coordinates, so the events go to the viewport and not to
        // the view.
        const QRect r = view.visualItemRect(view.topLevelItem(i));
        QTest::mousePress(view.viewport(), button, {}, r.center());
        QTest::mouseRelease(view.viewport(), button, {}, r.center());
    }
    std::vector<int> Marks() {
        std::vector<int> out;
        for (int i = 0; i < view.topLevelItemCount(); ++i) {
            out.push_back(TCheckListView::ImageIndex(view.topLevelItem(i)));
        }
        return out;
    }
};

TEST_F(CheckList, newList_nothingChecked) {
    EXPECT_EQ(view.CheckedIndex(), -1);
    EXPECT_EQ(view.CheckedCount(), 0);
    EXPECT_EQ(view.CheckedItem(), nullptr);
    EXPECT_FALSE(view.Checkboxes());
}

TEST_F(CheckList, singleCheck_byMouse) {
    Press(0);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 0, 0}));
    // Drops what the first press recorded, leaving just the events of the move from item 0 to item
    // 1.
    events.clear();
    Press(1, Qt::RightButton);  // any button
    EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 0}));
    // The order matters: the old item is unchecked before the new one is checked.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
    Press(1);
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0}));
}

TEST_F(CheckList, multiCheck_andOddPictureIndexes) {
    view.MultiCheck = true;
    Press(0);
    Press(1);
    EXPECT_EQ(view.CheckedCount(), 2);
    Press(0);
    EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 0}));
    // Index 5 is neither picture: a press takes it to 0 with MultiCheck on, and to 1 with it off.
    view.SetImageIndex(view.topLevelItem(2), 5);
    Press(2);
    EXPECT_EQ(TCheckListView::ImageIndex(view.topLevelItem(2)), 0);  // counts as checked
    view.MultiCheck = false;
    view.SetImageIndex(view.topLevelItem(2), 5);
    view.SetImageIndex(view.topLevelItem(1), 0);
    Press(2);
    EXPECT_EQ(TCheckListView::ImageIndex(view.topLevelItem(2)), 1);  // counts as unchecked
}

TEST_F(CheckList, spaceKey_onTheSelectedItem_only) {
    view.setFocus();
    view.clearSelection();
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(view.CheckedCount(), 0);  // nothing selected
    view.setCurrentItem(view.topLevelItem(2));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(view.CheckedIndex(), 2);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(view.CheckedIndex(), -1);
}

TEST_F(CheckList, readOnly_andInputSwitchedOff) {
    // Read-only stops CheckItem as well as the mouse, and no event fires.
    view.CheckboxesReadOnly = true;
    Press(0);
    view.CheckItem(1);
    EXPECT_EQ(view.CheckedCount(), 0);
    EXPECT_TRUE(events.empty());

    view.CheckboxesReadOnly = false;
    // Checkboxes2 off stops the mouse but not calls from code, which still check and uncheck.
    view.Checkboxes2 = false;
    Press(0);
    EXPECT_EQ(view.CheckedCount(), 0);
    view.CheckItem(1);
    view.CheckItem(1);  // again: the event fires again
    EXPECT_EQ(view.CheckedIndex(), 1);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, true}, {1, true}}));
    view.UncheckItem(1);
    EXPECT_EQ(view.CheckedIndex(), -1);
}

}  // namespace
}  // namespace harvelle::ui
