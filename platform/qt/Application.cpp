/*
 * Turns exceptions that escape event delivery into message boxes, and derives fonts, locale,
 * translations and the site address from the program folder and the environment. The notifier and
 * both catch branches end in the dialogs of Dialogs.h, so they follow its test hooks too.
 */
#include "platform/qt/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "platform/qt/Dialogs.h"
#include "platform/qt/TextBridge.h"

namespace harvelle::ui {

bool HarvelleApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportError(activeWindow(), e);
    } catch (...) {
        ReportError(activeWindow(), QStringLiteral("予期しないエラーが発生しました。"));
    }
    // Reached only after an exception; tells Qt the event was not handled.
    return false;
}

void PrepareEnvironment(const ProgramFolder& folder) {
    const std::filesystem::path fonts = folder.dir / "fonts.conf";
    std::error_code ec;
    // With ec a failed lookup counts as no file instead of throwing; the final 0 keeps a
    // FONTCONFIG_FILE already set.
    if (std::filesystem::exists(fonts, ec)) {
        ::setenv("FONTCONFIG_FILE", fonts.c_str(), 0);
    }
}

void InstallTranslations(QApplication& app) {
    // Dates, sizes and names in Qt's own dialogs (the file dialogs) in
    // Japanese too, whatever language the session runs in.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(qt);
    }
}

QUrl SiteBaseUrl(const ProgramFolder& folder) {
    QUrl url;
    const QByteArray env = qgetenv("HARVELLE_SITE_URL");
    if (!env.isEmpty()) {
        url = QUrl::fromUserInput(QString::fromUtf8(env));
    } else {
        url = QUrl::fromLocalFile(QString::fromStdString((folder.dir / "site").string()));
    }
    // Relative addresses replace the last path segment: "a.html" against "/site" gives "/a.html",
    // against "/site/" gives "/site/a.html".
    if (!url.path().endsWith(QLatin1Char('/'))) {
        url.setPath(url.path() + QLatin1Char('/'));
    }
    return url;
}

void MessageBoxNotifier::Notify(const std::string& text) { ShowMessage(parent_, ToQ(text), Icon::Warning); }

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

// Qt stacks override cursors, so nested instances each undo just their own.
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace harvelle::ui
