#pragma once
// Every message box and file dialog of the program goes through here, so that
// tests can answer them and read what the person would have seen.

#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

class QWidget;

namespace harvelle::ui {

enum class Icon { Information, Warning, Error };
// YesNo and YesNoCancel have はい as the default button (Enter answers
// yes); YesNoDefaultNo has いいえ, for a question whose yes cannot be undone.
enum class Buttons { Ok, YesNo, YesNoCancel, YesNoDefaultNo };
enum class Answer { Ok, Yes, No, Cancel };

Answer ShowMessage(QWidget* parent, const QString& text, Icon icon = Icon::Information, Buttons buttons = Buttons::Ok);

// A file-open or file-save dialog; an empty text when the person cancels.
// The dialogs open large enough for each of their columns, with sizes and
// kinds in Japanese.
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// A file-open dialog in which several files may be chosen; they come in the
// order the person chose them, none when the person cancels.
QStringList AskOpenFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// A file-save dialog. The suffix (without its dot) goes on a typed name that
// does not end in it before the dialog asks whether to replace a file.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                        const QString& suffix);
// A line of text asked for in a small box with OK and キャンセル; nullopt
// when the person cancels.
std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& label, const QString& proposed);
// A name proposed for a save: in the person's documents folder (the home
// folder where there is none).
QString DocumentsFile(const QString& name);

// The program-wide error report: a text in a message box. Of an exception,
// a UserError's text for the person (its cause to standard error); any other
// is told as an unexpected error.
void ReportError(QWidget* parent, const QString& text);
void ReportError(QWidget* parent, const std::exception& error);

namespace testing {

struct Shown {
    QString text;
    Icon icon;
    Buttons buttons;
};

// While enabled no box or dialog is shown: each takes the next queued answer
// or file name (Ok, Cancel or No, and "" when none is queued) and is recorded.
// A dialog for several files takes the next queued list (a name pushed alone
// is a list of one); one for a single file takes the first name of it.
void Enable();
void Disable();
bool Enabled();
void PushAnswer(Answer a);
void PushFileName(const QString& name);
void PushFileNames(const QStringList& names);
// The next text box takes this text (none queued: it is cancelled).
void PushText(const QString& text);
const std::vector<Shown>& Messages();
// The folder (or proposed name) each file dialog was opened with, in order.
const std::vector<QString>& FileDialogFolders();
// Forgets what was shown and every answer and file name still queued.
void ClearMessages();

}  // namespace testing
}  // namespace harvelle::ui
