#include "platform/qt/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/UserError.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
namespace {

constexpr QSize kFileDialogSize(900, 560);

struct Hooks {
    bool enabled = false;
    std::deque<Answer> answers;
    std::deque<QStringList> fileNames;
    std::deque<QString> texts;
    std::vector<testing::Shown> shown;
    std::vector<QString> folders;
};

Hooks& TheHooks() {
    static Hooks h;
    return h;
}

Answer DefaultAnswer(Buttons b) {
    return b == Buttons::Ok ? Answer::Ok : b == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
}

QStringList NextFileNames(const QString& folder) {
    Hooks& h = TheHooks();
    h.folders.push_back(folder);
    if (h.fileNames.empty()) {
        return {};
    }
    QStringList names = h.fileNames.front();
    h.fileNames.pop_front();
    names.removeAll(QString());
    return names;
}

QString NextFileName(const QString& folder) {
    const QStringList names = NextFileNames(folder);
    return names.isEmpty() ? QString() : names.front();
}

// The file list's sizes, kinds and dates as a Japanese Windows shows them:
// the toolkit's own are "KiB", "Folder" and "Dec" whatever the language.
class JapaneseFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid() || index.column() < 1 || index.column() > 3) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3) {
            // The toolkit writes the date in the session's language ("Dec").
            return files->lastModified(source).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        }
        if (files->isDir(source)) {
            return index.column() == 1 ? QString() : QStringLiteral("フォルダー");
        }
        if (index.column() == 2) {
            return QIdentityProxyModel::data(index, role);
        }
        return SizeText(files->size(source));
    }

    static QString SizeText(qint64 bytes) {
        // Whole kilobytes, rounded up, as the Explorer counts them.
        const qint64 kb = (bytes + 1023) / 1024;
        return QLocale(QLocale::Japanese, QLocale::Japan).toString(kb) + QStringLiteral(" KB");
    }
};

// The columns of the detail list wide enough for their texts; the name takes
// the rest.
void WidenColumns(QFileDialog& dialog) {
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        if (header->count() < 4) {
            continue;
        }
        const QFontMetrics fm(view->font());
        header->resizeSection(1, fm.horizontalAdvance(QStringLiteral("999,999 KB")) + 24);
        header->resizeSection(2, fm.horizontalAdvance(QStringLiteral("ＰＮＧ イメージ画像")) + 24);
        header->resizeSection(3, fm.horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + 24);
        header->resizeSection(0, std::max(200, view->viewport()->width() - header->sectionSize(1) -
                                                   header->sectionSize(2) - header->sectionSize(3)));
    }
}

// The name the person typed, with the kind's suffix when it does not end in
// it ("season" and "season.2024" become "season.pdf" and "season.2024.pdf").
QString WithSuffix(const QString& name, const QString& suffix) {
    if (suffix.isEmpty() || name.isEmpty() || name.endsWith(QLatin1Char('/')) ||
        name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive)) {
        return name;
    }
    return name + QLatin1Char('.') + suffix;
}

// A save dialog that puts the suffix on the typed name before the toolkit
// checks whether such a file exists: the question to replace it is asked of
// the file that will be written.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter, QString suffix)
        : QFileDialog(parent, caption, start, filter), suffix_(std::move(suffix)) {}

    void accept() override {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit && !suffix_.isEmpty()) {
            const QString typed = edit->text().trimmed();
            const QFileInfo info(directory(), typed);
            if (!typed.isEmpty() && !info.isDir()) {
                edit->setText(WithSuffix(typed, suffix_));
            }
        }
        QFileDialog::accept();
    }

private:
    QString suffix_;
};

QStringList RunFileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                          QFileDialog::FileMode mode, const QString& suffix = QString()) {
    Centred<SaveDialog> dialog(parent, caption, start, filter, suffix);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new JapaneseFileColumns(&dialog));
    // Every column readable, and never larger than the screen.
    const QRect area = AvailableArea(&dialog);
    dialog.resize(std::min(kFileDialogSize.width(), area.width() - 40),
                  std::min(kFileDialogSize.height(), area.height() - 80));
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog] { WidenColumns(dialog); });
    // Once the dialog is up and its list has its width.
    QTimer::singleShot(0, &dialog, [&dialog] { WidenColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

// A paragraph's last few characters held together (a word joiner between
// each), so that a wrapped question never leaves 「か？」 alone on its last line.
QString KeepEndsTogether(const QString& text) {
    constexpr int kHeld = 5;
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString& p : paragraphs) {
        if (p.size() <= kHeld) {
            continue;
        }
        QString end;
        for (int i = p.size() - kHeld; i < p.size(); ++i) {
            if (!end.isEmpty() && !p.at(i).isLowSurrogate()) {
                end += QChar(0x2060);
            }
            end += p.at(i);
        }
        p = p.left(p.size() - kHeld) + end;
    }
    return paragraphs.join(QLatin1Char('\n'));
}

}  // namespace

Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons) {
    Hooks& h = TheHooks();
    if (h.enabled) {
        h.shown.push_back({text, icon, buttons});
        if (h.answers.empty()) {
            return DefaultAnswer(buttons);
        }
        const Answer a = h.answers.front();
        h.answers.pop_front();
        return a;
    }
    Centred<QMessageBox> box(parent);
    box.setWindowTitle(QStringLiteral("Harvelle"));
    box.setText(KeepEndsTogether(text));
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
        case Buttons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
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
            return DefaultAnswer(buttons);
    }
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    if (TheHooks().enabled) {
        return NextFileName(folder);
    }
    const QStringList names = RunFileDialog(parent, caption, folder, filter, QFileDialog::ExistingFile);
    return names.isEmpty() ? QString() : names.front();
}

QStringList AskOpenFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    if (TheHooks().enabled) {
        return NextFileNames(folder);
    }
    return RunFileDialog(parent, caption, folder, filter, QFileDialog::ExistingFiles);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                        const QString& suffix) {
    if (TheHooks().enabled) {
        return WithSuffix(NextFileName(proposed), suffix);
    }
    const QStringList names = RunFileDialog(parent, caption, proposed, filter, QFileDialog::AnyFile, suffix);
    return names.isEmpty() ? QString() : WithSuffix(names.front(), suffix);
}

std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& label, const QString& proposed) {
    Hooks& h = TheHooks();
    if (h.enabled) {
        h.shown.push_back({label, Icon::Information, Buttons::Ok});
        if (h.texts.empty()) {
            return std::nullopt;
        }
        QString text = h.texts.front();
        h.texts.pop_front();
        return text;
    }
    QInputDialog box(parent);
    box.setWindowTitle(caption);
    box.setLabelText(label);
    box.setTextValue(proposed);
    if (box.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return box.textValue();
}

QString DocumentsFile(const QString& name) {
    // A documents folder the desktop names but nobody made would leave the
    // dialog in the folder the program was started from.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(name);
}

void ReportError(QWidget* parent, const QString& text) { ShowMessage(parent, text, Icon::Error, Buttons::Ok); }

void ReportError(QWidget* parent, const std::exception& error) {
    // The technical account goes to standard error, where the desktop
    // session's journal keeps it; the person reads the text made for them.
    if (const auto* told = dynamic_cast<const UserError*>(&error)) {
        if (!told->Cause().empty()) {
            std::fprintf(stderr, "harvelle: %s\n", told->Cause().c_str());
        }
        ReportError(parent, QString::fromStdString(told->UserText()));
        return;
    }
    // Anything else is a fault of the program, in a library's own words:
    // never shown as it is.
    std::fprintf(stderr, "harvelle: %s\n", error.what());
    ReportError(parent, QString::fromUtf8(kUnexpectedError));
}

namespace testing {

void Enable() { TheHooks().enabled = true; }
void Disable() { TheHooks() = Hooks{}; }
bool Enabled() { return TheHooks().enabled; }
void PushAnswer(Answer a) { TheHooks().answers.push_back(a); }
void PushFileName(const QString& name) { TheHooks().fileNames.push_back(QStringList{name}); }
void PushFileNames(const QStringList& names) { TheHooks().fileNames.push_back(names); }
void PushText(const QString& text) { TheHooks().texts.push_back(text); }
const std::vector<Shown>& Messages() { return TheHooks().shown; }
const std::vector<QString>& FileDialogFolders() { return TheHooks().folders; }
void ClearMessages() {
    TheHooks().shown.clear();
    TheHooks().folders.clear();
    TheHooks().answers.clear();
    TheHooks().fileNames.clear();
    TheHooks().texts.clear();
}

}  // namespace testing
}  // namespace harvelle::ui
