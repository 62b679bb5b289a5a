#pragma once
// A list view in report view whose items carry a check mark drawn as the
// item's small picture (0 an empty box, 1 a ticked one), set with the mouse
// or the space key; one checked item at a time unless MultiCheck.

#include <QTreeWidget>
#include <functional>
#include <vector>

namespace harvelle::ui {

class TCheckListView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TCheckListView(QWidget* parent = nullptr);

    bool Checkboxes() const { return false; }  // the native check boxes are never shown
    bool Checkboxes2 = true;
    bool MultiCheck = false;
    bool CheckboxesReadOnly = false;
    std::function<void(TCheckListView* sender, QTreeWidgetItem* item, bool checked)> OnCheckItem;

    // The small-image list: picture 0 an empty box, picture 1 a ticked box.
    std::vector<QIcon> SmallImages;

    int CheckedIndex() const;
    int CheckedCount() const;
    QTreeWidgetItem* CheckedItem() const;
    void CheckItem(int position);
    void UncheckItem(int position);

    static int ImageIndex(const QTreeWidgetItem* item);
    void SetImageIndex(QTreeWidgetItem* item, int index);
    // A new item, unchecked.
    QTreeWidgetItem* AddItem(const QStringList& columns);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Toggle(int position, bool byMouse);
};

// The two check pictures, 16 x 20: an empty box and a box with a green tick.
std::vector<QIcon> CheckPictures();

}  // namespace harvelle::ui
