#include "platform/qt/WindowShow.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/qt/Handlers.h"

namespace harvelle::ui {

FirstShow::FirstShow(QWidget* window, std::function<void()> work)
    : QObject(window), window_(window), work_(std::move(work)) {
    window->installEventFilter(this);
}

bool FirstShow::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the show event before the window's own handler: the
    // work runs before the window is mapped, so whatever it sizes or moves
    // appears in its place at once.
    if (watched == window_ && event->type() == QEvent::Show && !done_) {
        done_ = true;
        window_->removeEventFilter(this);
        Guarded(window_, work_)();
        if (qobject_cast<QDialog*>(window_)) {
            CentreOnOwner(window_);
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

const QWidget* Owner(const QWidget* window) {
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

}  // namespace

QRect AvailableArea(const QWidget* window) {
    const QWidget* owner = Owner(window);
    QScreen* screen = owner ? owner->screen() : window->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

QMargins Margins(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The frame around a window: its own once the window manager has decorated
// it, before that its owner's.
QMargins FrameMargins(const QWidget* window) {
    const QMargins own = Margins(window);
    if (!own.isNull()) {
        return own;
    }
    const QWidget* owner = Owner(window);
    return owner && owner->isVisible() ? Margins(owner) : own;
}

}  // namespace

QSize FrameExtra(const QWidget* window) {
    const QMargins m = FrameMargins(window);
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void CentreOnOwner(QWidget* window) {
    const QRect area = AvailableArea(window);
    const QWidget* owner = Owner(window);
    const QPoint centre = owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    const QMargins margins = FrameMargins(window);
    const QSize frame = window->size() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    QPoint topLeft(centre.x() - (frame.width() - 1) / 2, centre.y() - (frame.height() - 1) / 2);
    // Inside the area; a window larger than the area keeps its top-left corner
    // (and so its title bar) on screen.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
    // Placed by its client area: before the window manager has decorated a
    // window, a position given for its frame would land on its client area.
    window->setGeometry(QRect(topLeft + QPoint(margins.left(), margins.top()), window->size()));
}

void KeepOnScreen(QWidget* window) {
    const QRect area = AvailableArea(window);
    const QMargins m = FrameMargins(window);
    const QRect frame = window->geometry().marginsAdded(m);
    QPoint topLeft = frame.topLeft();
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
    if (topLeft != frame.topLeft()) {
        window->setGeometry(QRect(topLeft + QPoint(m.left(), m.top()), window->size()));
    }
}

}  // namespace harvelle::ui
