#pragma once
// Helpers of the window tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/qt/Dialogs.h"

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QUrl& u, std::ostream* os) { *os << u.toString().toStdString(); }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }
inline void PrintTo(const QMargins& m, std::ostream* os) {
    *os << "left " << m.left() << ", top " << m.top() << ", right " << m.right() << ", bottom " << m.bottom();
}

namespace harvelle::test {

// The contrast ratio of two colours as the accessibility guidelines define
// it: 1 for the same luminance, 21 for black on white.
inline double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Counts the events of one type that reach a widget, e.g. each time it is shown.
class EventCounter final : public QObject {
public:
    EventCounter(QObject* target, QEvent::Type type) : type_(type) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type_ ? 1 : 0;
        return false;
    }

private:
    QEvent::Type type_;
};

// Processes events until the condition holds or the time runs out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

// Chooses an item of a list as the person does: the window reacts to the
// choice (activated), not to the index changing under program control.
inline void Pick(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// How far a control stands in from each edge of the widget it sits on: what
// a control anchored to an edge keeps when its window is resized.
inline QMargins EdgeDistances(const QWidget* w) {
    const QRect r = w->geometry();
    const QSize room = w->parentWidget()->size();
    return {r.left(), r.top(), room.width() - 1 - r.right(), room.height() - 1 - r.bottom()};
}

// The controls shown on a widget that stick out of it or overlap each other,
// each named in a line; none in a sound layout.
inline std::vector<std::string> Crowded(const QWidget* on) {
    std::vector<const QWidget*> shown;
    for (const QWidget* c : on->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isVisibleTo(on) && !c->isWindow()) {
            shown.push_back(c);
        }
    }
    std::vector<std::string> found;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string name = shown[i]->objectName().toStdString();
        if (!on->rect().contains(shown[i]->geometry())) {
            found.push_back(name + " sticks out of " + on->objectName().toStdString());
        }
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry())) {
                found.push_back(name + " overlaps " + shown[j]->objectName().toStdString());
            }
        }
    }
    return found;
}

inline std::vector<QString> MessageTexts() {
    std::vector<QString> out;
    for (const auto& m : ui::testing::Messages()) {
        out.push_back(m.text);
    }
    return out;
}

// Fixes the date clock::Today() answers for the guard's lifetime; the date is
// copied, so nothing dangles when a test ends early on a failed assertion.
class FixedToday final {
public:
    FixedToday(int year, int month, int day) { clock::SetTodayForTest(Date::Of(year, month, day).value()); }
    ~FixedToday() { clock::SetTodayForTest(std::nullopt); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;
};

// Sets the user's runtime folder for the test's lifetime, so that the
// series lock of one test never meets another's.
class RuntimeFolder final {
public:
    explicit RuntimeFolder(const std::filesystem::path& dir) : old_(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.string()));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", old_); }

private:
    QByteArray old_;
};

}  // namespace harvelle::test

namespace harvelle::test {

// Runs the action on the next modal dialog that opens (other than one already
// open), polling from the event loop; set it up before the click that opens
// the dialog. When no such dialog opens in time the test fails, and every
// modal dialog still open is closed, so that the exec() waiting on it returns.
inline void WhenModal(std::function<void(QWidget*)> action, int timeoutMs = 10000) {
    // A guarded pointer: a dialog that closes and goes may be followed by a
    // new one at the very same address.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, started, before, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete started;
            action(modal);
        } else if (started->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete started;
            ADD_FAILURE() << "the expected dialog did not open";
            while (QWidget* open = QApplication::activeModalWidget()) {
                open->close();
                if (QApplication::activeModalWidget() == open) {
                    open->hide();
                }
            }
        }
    });
    timer->start();
}

}  // namespace harvelle::test
