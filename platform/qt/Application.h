#pragma once
// The program's application object and what must happen around its creation:
// fonts, the Japanese standard buttons, the program-wide error report.

#include <QApplication>
#include <QUrl>
#include <string>

#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"

namespace harvelle::ui {

// The last resort for what escapes an event handler (connected handlers have
// their own guard, see Handlers.h): shows the error's own text; the program
// keeps running.
class HarvelleApplication final : public QApplication {
public:
    HarvelleApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// Before the application object exists: the program's fontconfig file (maps
// the Windows Gothic names to IPAGothic) and the settings the embedded browser
// reads at start.
void PrepareEnvironment(const ProgramFolder& folder);

// After it exists: Qt's Japanese texts for the standard buttons.
void InstallTranslations(QApplication& app);

// The site base URL, ending in "/": HARVELLE_SITE_URL when set, otherwise the
// pages in "site/" beside the program.
QUrl SiteBaseUrl(const ProgramFolder& folder);

// Stores report file problems through this: a message box.
class MessageBoxNotifier final : public Notifier {
public:
    explicit MessageBoxNotifier(QWidget* parent = nullptr) : parent_(parent) {}
    void Notify(const std::string& text) override;

private:
    QWidget* parent_;
};

// The hourglass for a long operation, restored also when it fails.
class BusyCursor final {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace harvelle::ui
