/*
 * Lays out a container's child widgets from stored design rectangles. Place records an entry or
 * replaces the widget's old one, then runs Apply; the event filter set in the constructor runs
 * Apply again on each container resize. Apply starts from the design rectangle, not the current
 * geometry, so clamping at small sizes is undone when the container grows.
 */
#include "platform/qt/Anchors.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace harvelle::ui {

Anchors::Anchors(QWidget* container, QSize designSize)
    : QObject(container), container_(container), design_(designSize) {
    container->installEventFilter(this);
}

void Anchors::Place(QWidget* w, QRect rect, int edges) {
    auto it = std::find_if(items_.begin(), items_.end(), [w](const Item& i) { return i.widget == w; });
    if (it != items_.end()) {
        *it = {w, rect, edges};
    } else {
        items_.push_back({w, rect, edges});
    }
    // Stands as the geometry while the container is empty, when Apply returns early.
    w->setGeometry(rect);
    Apply();
}

void Anchors::Apply() {
    const QSize size = container_->size();
    if (size.isEmpty()) {
        return;
    }
    for (const Item& it : items_) {
        const QRect& r = it.rect;
        int x = r.x(), w = r.width(), y = r.y(), h = r.height();
        // Design width 400, x 300, width 80: the gap is 20, so at container width 500 a right-only
        // anchor gives x = 500 - 20 - 80 = 400.
        const int rightGap = design_.width() - (r.x() + r.width());
        const int bottomGap = design_.height() - (r.y() + r.height());
        if (it.edges & AnchorRight) {
            if (it.edges & AnchorLeft) {
                w = std::max(0, size.width() - rightGap - x);
            } else {
                x = size.width() - rightGap - w;
            }
        }
        if (it.edges & AnchorBottom) {
            if (it.edges & AnchorTop) {
                h = std::max(0, size.height() - bottomGap - y);
            } else {
                y = size.height() - bottomGap - h;
            }
        }
        it.widget->setGeometry(x, y, w, h);
    }
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) {
        Apply();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace harvelle::ui
