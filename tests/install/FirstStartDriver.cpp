// Loaded into the installed program (LD_PRELOAD) by the package test, which
// has no hooks of its own: goes through a first start and writes one entry as
// a person would, finding the windows and controls by their object names,
// then closes the main window. Anything unexpected (a message box, a window
// that does not come) is said on standard error and ends the program with a
// code of its own, so the test fails with the reason.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGiveUpMs = 120000;
// What the entry says; the test finds it in the saved diary.
const char* const kEntryText = "パッケージの試験：大根の種をまいた。";

enum class Step { FirstStart, DiaryTab, Help, NewEntry, Editor, Saved, Done };
Step step = Step::FirstStart;
QElapsedTimer* started = nullptr;

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "first-start driver: %s\n", why.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(3);
}

QWidget* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (child == nullptr) {
        Fail(QStringLiteral("no %1 in %2").arg(QLatin1String(name), parent->objectName()));
    }
    return child;
}

// Later, from the event loop: a click that opens a modal dialog returns only
// when the dialog closes.
void ClickLater(QAbstractButton* button) { QTimer::singleShot(0, button, &QAbstractButton::click); }

void Pick(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void Tick() {
    if (started->elapsed() > kGiveUpMs) {
        Fail(QStringLiteral("gave up waiting at step %1").arg(static_cast<int>(step)));
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Fail(QStringLiteral("a message: ") + box->text());
    }
    const QString modalName = modal != nullptr && modal->isVisible() ? modal->objectName() : QString();
    QWidget* main = TopLevel("MainWindow");
    switch (step) {
        case Step::FirstStart:  // the first year, as the dialog proposes it
            if (modalName == QLatin1String("FirstStartDialog")) {
                ClickLater(Child<QAbstractButton>(modal, "ButtonOk"));
                step = Step::DiaryTab;
            }
            break;
        case Step::DiaryTab:
            if (modal == nullptr && main != nullptr) {
                auto* tabs = Child<QTabWidget>(main, "Tabs");
                QTimer::singleShot(0, tabs, [tabs] { tabs->setCurrentIndex(1); });
                step = Step::Help;
            }
            break;
        case Step::Help:  // shown once, on the first visit of the diary tab
            if (modalName == QLatin1String("HelpWindow")) {
                QTimer::singleShot(0, modal, &QWidget::close);
                step = Step::NewEntry;
            }
            break;
        case Step::NewEntry:
            if (modal == nullptr && main != nullptr) {
                auto* add = Child<QAbstractButton>(main, "ButtonWrite");
                if (add->isEnabled()) {
                    ClickLater(add);
                    step = Step::Editor;
                }
            }
            break;
        case Step::Editor:
            if (modalName == QLatin1String("DiaryEditor")) {
                Pick(Child<QComboBox>(modal, "ComboWeather"), 1);
                Child<QPlainTextEdit>(modal, "MemoText")->setPlainText(QString::fromUtf8(kEntryText));
                ClickLater(Child<QAbstractButton>(modal, "ButtonOk"));
                step = Step::Saved;
            }
            break;
        case Step::Saved:
            if (modal == nullptr && main != nullptr) {
                std::fprintf(stderr, "first-start driver: entry written\n");
                QTimer::singleShot(0, main, &QWidget::close);
                step = Step::Done;
            }
            break;
        case Step::Done:
            break;
    }
}

void Start() {
    started = new QElapsedTimer;
    started->start();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, &Tick);
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
