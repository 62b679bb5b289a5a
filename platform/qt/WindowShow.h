#pragma once
// How a window comes on screen: the work it does when it is first shown (its
// FormShow), and its place centred on the window that owns it.

#include <QObject>
#include <QRect>
#include <QShowEvent>
#include <functional>

class QWidget;

namespace harvelle::ui {

// Runs a window's FormShow once, the first time the window is shown, before
// it becomes visible. Every window is made for one showing; a restore from
// minimised or a second show() never runs it again. What the work throws goes
// to the error report, as for any handler. A dialog is then centred on its
// owner at the size the work gave it: no window is left to where the window
// manager would put it.
class FirstShow final : public QObject {
public:
    FirstShow(QWidget* window, std::function<void()> work);
    // Whether the window has been shown (and the work has run).
    bool Done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void()> work_;
    bool done_ = false;
};

// The screen area a window may use: the available area of the screen its
// owner is on (or its own), without the task bar and panels.
QRect AvailableArea(const QWidget* window);

// The size a window's frame adds to its client area. Before a window is on
// screen its own frame is unknown; its owner's is the best guess, as the
// window manager gives both the same decoration.
QSize FrameExtra(const QWidget* window);

// Moves a top-level window so that its centre is the centre of its owner
// (the window of its parent; the screen without one), kept inside the
// available area. Call it once the window has its final size.
void CentreOnOwner(QWidget* window);

// Moves a top-level window that reaches past the available area back inside
// it (its top left first, when it is larger than the area).
void KeepOnScreen(QWidget* window);

// A dialog of the toolkit's (a message box, a progress window, a file
// dialog) centred on its owner exactly: the toolkit's own placement guesses
// the frame and lands 20 px above the centre under a window manager. The
// dialog's own show handling sizes it first; the window is placed before it
// is mapped.
template <class Dialog>
class Centred final : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        if (!event->spontaneous()) {
            CentreOnOwner(this);
        }
    }
};

}  // namespace harvelle::ui
