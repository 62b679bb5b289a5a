/*
 * Keeps each row's check state as a number stored on the item and shows it as the item's icon, so
 * there is no separate list of checked rows to keep in step. Mouse and space presses both end in
 * Toggle, which picks the rows to change and leaves the change to CheckItem and UncheckItem. Those
 * two store the number, swap the icon and then call OnCheckItem. Questions about what is checked
 * are answered by scanning the top-level items.
 */
#include "controls/CheckListView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace harvelle::ui {
namespace {
// Counted from Qt::UserRole, so it stays clear of the roles Qt uses itself.
constexpr int kImageRole = Qt::UserRole + 7;
}

TCheckListView::TCheckListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 20));
    SmallImages = CheckPictures();
}

// An item that never had a number set yields 0 here and so reads as unchecked.
int TCheckListView::ImageIndex(const QTreeWidgetItem* item) { return item->data(0, kImageRole).toInt(); }

void TCheckListView::SetImageIndex(QTreeWidgetItem* item, int index) {
    // The number is stored even when no picture exists for it; the icon is then cleared.
    item->setData(0, kImageRole, index);
    item->setIcon(0, index >= 0 && index < static_cast<int>(SmallImages.size())
                         ? SmallImages[static_cast<std::size_t>(index)]
                         : QIcon());
}

QTreeWidgetItem* TCheckListView::AddItem(const QStringList& columns) {
    auto* item = new QTreeWidgetItem(this, columns);
    SetImageIndex(item, 0);
    return item;
}

// Gives the first checked row from the top, or -1; with MultiCheck there may be more below it.
int TCheckListView::CheckedIndex() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (ImageIndex(topLevelItem(i)) == 1) {
            return i;
        }
    }
    return -1;
}

int TCheckListView::CheckedCount() const {
    int n = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        n += ImageIndex(topLevelItem(i)) == 1 ? 1 : 0;
    }
    return n;
}

QTreeWidgetItem* TCheckListView::CheckedItem() const {
    const int i = CheckedIndex();
    return i >= 0 ? topLevelItem(i) : nullptr;
}

// Does not clear other rows: keeping to a single check is Toggle's work. The read-only flag stops
// calls from the program too, and `position` must be an existing row.
void TCheckListView::CheckItem(int position) {
    if (CheckboxesReadOnly) {
        return;
    }
    QTreeWidgetItem* item = topLevelItem(position);
    SetImageIndex(item, 1);
    if (OnCheckItem) {
        OnCheckItem(this, item, true);
    }
}

void TCheckListView::UncheckItem(int position) {
    if (CheckboxesReadOnly) {
        return;
    }
    QTreeWidgetItem* item = topLevelItem(position);
    SetImageIndex(item, 0);
    if (OnCheckItem) {
        OnCheckItem(this, item, false);
    }
}

void TCheckListView::Toggle(int t, bool byMouse) {
    if (MultiCheck) {
        if (ImageIndex(topLevelItem(t)) != 0) {
            UncheckItem(t);
        } else {
            CheckItem(t);
        }
        return;
    }
    // With row 1 checked and row 3 chosen, OnCheckItem hears of 1 unchecked, then 3 checked. The
    // two branches differ only if the program checked several rows: with 1 and 3 checked, space on
    // 3 leaves it checked, while a click unchecks it.
    const int c = CheckedIndex();
    if (!byMouse) {
        if (c == t) {
            UncheckItem(c);
        } else {
            if (c >= 0) {
                UncheckItem(c);
            }
            CheckItem(t);
        }
        return;
    }
    if (c >= 0 && c != t) {
        UncheckItem(c);
    }
    if (ImageIndex(topLevelItem(t)) == 1) {
        UncheckItem(t);
    } else {
        CheckItem(t);
    }
}

void TCheckListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && Checkboxes2) {
        const auto selected = selectedItems();
        if (!selected.isEmpty()) {
            Toggle(indexOfTopLevelItem(selected.first()), false);
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void TCheckListView::mousePressEvent(QMouseEvent* event) {
    if (Checkboxes2) {
        // A press anywhere on the row toggles it, and OnCheckItem runs before the base class moves
        // the selection.
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            Toggle(indexOfTopLevelItem(item), true);
        }
    }
    QTreeWidget::mousePressEvent(event);
}

std::vector<QIcon> CheckPictures() {
    auto box = [](bool ticked) {
        QPixmap pm(16, 20);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        // Half coordinates centre the 1-pixel pen on whole pixels, so the antialiased edges stay
        // sharp.
        p.drawRect(QRectF(1.5, 3.5, 12, 12));
        if (ticked) {
            p.setPen(QPen(QColor(20, 160, 40), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4, 9.5), QPointF(7, 13), QPointF(14.5, 4)}));
        }
        return QIcon(pm);
    };
    // The order is the meaning: the position in this list is the number stored on an item.
    return {box(false), box(true)};
}

}  // namespace harvelle::ui
