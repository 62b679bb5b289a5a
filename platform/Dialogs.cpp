/*
 * Shows message boxes and file choosers through Qt, or answers from queues without opening a
 * window when the testing hooks are enabled. One shared Hooks object holds the switch, the queued
 * replies and a record of messages. ShowMessage and the file-name functions look at the switch
 * before any Qt dialog is made. Both forms of ReportError end in ShowMessage, so errors land in
 * the same record. Replies must be pushed before the code that asks for them runs.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>

#include "platform/FileSafety.h"

namespace harvelle::ui {
namespace {

struct Hooks {
    bool enabled = false;
    std::deque<Answer> answers;
    std::deque<QStringList> fileNames;
    std::vector<testing::Shown> shown;
};

Hooks& TheHooks() {
    static Hooks h;
    return h;
}

// The reply when no answer is queued: the least committing one the buttons offer, so YesNo gives
// No and YesNoCancel gives Cancel.
Answer DefaultAnswer(Buttons b) {
    return b == Buttons::Ok ? Answer::Ok : b == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

QStringList NextFileNames() {
    Hooks& h = TheHooks();
    if (h.fileNames.empty()) {
        return {};
    }
    QStringList names = h.fileNames.front();
    h.fileNames.pop_front();
    // An empty name stands for a cancelled chooser: a pushed list of one empty name is used up
    // here and comes back as an empty list.
    names.removeAll(QString());
    return names;
}

// Uses up a whole queued entry even though one name is returned: after a push of {a, b} this
// answers a, and b is gone.
QString NextFileName() {
    const QStringList names = NextFileNames();
    return names.isEmpty() ? QString() : names.front();
}

}  // namespace

Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons) {
    Hooks& h = TheHooks();
    if (h.enabled) {
        // Recorded before an answer is looked for, so the message is kept even when the queue is
        // empty.
        h.shown.push_back({text, icon, buttons});
        if (h.answers.empty()) {
            return DefaultAnswer(buttons);
        }
        const Answer a = h.answers.front();
        h.answers.pop_front();
        return a;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Harvelle"));
    box.setText(text);
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
                : icon == Icon::Warning   ? QMessageBox::Warning
                                          : QMessageBox::Critical);
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        default:
            // Cancel has no case of its own and arrives here; the result always fits the buttons
            // that were offered.
            return buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    if (TheHooks().enabled) {
        return NextFileName();
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList AskOpenFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    if (TheHooks().enabled) {
        return NextFileNames();
    }
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter) {
    if (TheHooks().enabled) {
        return NextFileName();
    }
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void ReportError(QWidget* parent, const QString& text) { ShowMessage(parent, text, Icon::Error, Buttons::Ok); }

void ReportError(QWidget* parent, const std::exception& error) {
    // The person reads Japanese words; the technical account goes to standard
    // error, where the desktop session's journal keeps it.
    QString text;
    const auto* file = dynamic_cast<const files::FileError*>(&error);
    if (file) {
        std::fprintf(stderr, "harvelle: %s\n", file->what());
        text = QString::fromStdString(file->UserText());
    } else {
        text = QString::fromUtf8(error.what());
    }
    // One character from U+3000 up is enough: "あ" is U+3042 and passes, while plain ASCII text
    // does not.
    const bool japanese = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x3000; });
    if (!japanese) {
        // A text for developers (a library's own words): never shown as it is.
        if (!file) {
            std::fprintf(stderr, "harvelle: %s\n", error.what());
        }
        text = QStringLiteral("予期しないエラーが発生しました。");
    }
    ReportError(parent, text);
}

namespace testing {

void Enable() { TheHooks().enabled = true; }
// Also drops queued replies and recorded messages, whereas ClearMessages leaves the switch as it
// is.
void Disable() { TheHooks() = Hooks{}; }
bool Enabled() { return TheHooks().enabled; }
void PushAnswer(Answer a) { TheHooks().answers.push_back(a); }
void PushFileName(const QString& name) { TheHooks().fileNames.push_back(QStringList{name}); }
void PushFileNames(const QStringList& names) { TheHooks().fileNames.push_back(names); }
// Refers to the live record, so later messages appear in it and clearing empties it; copy what
// must outlast that.
const std::vector<Shown>& Messages() { return TheHooks().shown; }
void ClearMessages() {
    TheHooks().shown.clear();
    TheHooks().answers.clear();
    TheHooks().fileNames.clear();
}

}  // namespace testing
}  // namespace harvelle::ui
