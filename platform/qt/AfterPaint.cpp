/*
 * Holds a job back until a window's next paint or a timeout, whichever comes first. An
 * application-wide filter spots the paint and posts an event whose handler calls Finish, as the
 * timer does. The waiter is the window's child, so it goes with it.
 */
#include "platform/qt/AfterPaint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

namespace harvelle::ui {
namespace {

class AfterNextPaint final : public QObject {
public:
    AfterNextPaint(QWidget* window, std::function<void()> job)
        : QObject(window), window_(window), job_(std::move(job)) {}

    void Finish() {
        qApp->removeEventFilter(this);
        // Emptying job_ makes a second call do nothing; the local copy survives if the job
        // destroys the window and this object.
        if (auto job = std::exchange(job_, nullptr)) {
            deleteLater();
            job();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter runs before the widget paints, so the job is posted, not called here.
        if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            painted_ = true;
            // Low priority: behind whatever else the paint posted.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        return false;
    }
    void customEvent(QEvent*) override { Finish(); }

private:
    QWidget* window_;
    std::function<void()> job_;
    bool painted_ = false;
};

}  // namespace

void RunAfterNextPaint(QWidget* window, std::function<void()> job, std::chrono::milliseconds latest) {
    auto* waiter = new AfterNextPaint(window, std::move(job));
    qApp->installEventFilter(waiter);
    QTimer::singleShot(latest, waiter, [waiter] { waiter->Finish(); });
}

}  // namespace harvelle::ui
