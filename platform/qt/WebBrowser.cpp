#include "platform/qt/WebBrowser.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/InnerLoop.h"

namespace harvelle::ui {
namespace {

bool SameAddress(const QUrl& a, const QUrl& b) {
    const auto opts = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments | QUrl::RemoveFragment;
    return a.adjusted(opts) == b.adjusted(opts);
}

// The page of a view: every navigation asks the view. New windows get a
// throw-away page that only learns where the window was to go and asks the
// view the same question.
class GuardedPage final : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, TWebBrowser* view) : QWebEnginePage(profile, view), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return view_->Decide(url, type, isMainFrame);
    }

    // target="_blank" and window.open. One such window at a time is waited
    // for; a script that opens many only replaces the one waited for.
    QWebEnginePage* createWindow(WebWindowType) override {
        if (catcher_) {
            catcher_->deleteLater();
        }
        catcher_ = new Catcher(profile(), this, view_);
        return catcher_;
    }

private:
    class Catcher final : public QWebEnginePage {
    public:
        Catcher(QWebEngineProfile* profile, QObject* parent, TWebBrowser* view)
            : QWebEnginePage(profile, parent), view_(view) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
            if (!isMainFrame) {
                return false;
            }
            // window.open() without an address starts on an empty page; the
            // address may still follow.
            if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) {
                return false;
            }
            // The window itself is never shown: what would open inside goes
            // to the view instead, the rest as the view's check says.
            if (view_->Decide(url, NavigationTypeLinkClicked, true)) {
                view_->load(url);
            }
            deleteLater();
            return false;
        }

    private:
        TWebBrowser* view_;
    };

    TWebBrowser* view_;
    QPointer<Catcher> catcher_;
};

}  // namespace

bool OpenExternally(const QUrl& url, QWidget* from) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        // No web browser is set up: a click that does nothing would leave the
        // person wondering, so say so and give the address to copy.
        ShowMessage(
            from ? from->window() : nullptr,
            QStringLiteral("ウェブブラウザーを開けませんでした。\n"
                           "このコンピューターには、リンクを開くウェブブラウザーが設定されていないようです。\n\n"
                           "アドレス：") +
                url.toDisplayString(),
            Icon::Warning);
        return false;
    }
    return true;
}

bool IsUnder(const QUrl& url, const QUrl& base) {
    if (base.isEmpty() || !url.isValid() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(base.host(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    auto port = [](const QUrl& u) {
        const QString scheme = u.scheme().toLower();
        return u.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    };
    if (port(url) != port(base)) {
        return false;
    }
    // Decoded first, so that an escaped ".." is resolved like a plain one.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty()) {
        path = QStringLiteral("/");
    }
    path = QDir::cleanPath(path);
    QString folder = base.path(QUrl::FullyDecoded);
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    }
    return path.startsWith(folder);
}

TWebBrowser::TWebBrowser(QWidget* parent) : QWebEngineView(parent) {
    setPage(new GuardedPage(QWebEngineProfile::defaultProfile(), this));
    page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    On(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (pending_.isEmpty() || !SameAddress(info.url(), pending_)) {
            return;
        }
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                SetState(Loading);
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
            case QWebEngineLoadingInfo::LoadFailedStatus:
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                // A page that could not be loaded shows the browser's own error
                // page: complete all the same.
                SetState(Complete);
                break;
        }
    });
}

TWebBrowser::Route TWebBrowser::RouteOf(const QUrl& url) const {
    if (url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc"))) {
        return Route::Inside;
    }
    for (const QUrl& page : pages_) {
        if (SameAddress(url, page)) {
            return Route::Inside;
        }
    }
    if (IsUnder(url, localBase_)) {
        return Route::Inside;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return Route::SystemBrowser;
    }
    return Route::Dropped;
}

bool TWebBrowser::Decide(const QUrl& url, int navigationType, bool isMainFrame) {
    // The program's own page made in memory (ShowHtml, setHtml) arrives as a
    // data address that the program itself typed; a page cannot make such a
    // navigation.
    if (isMainFrame && navigationType == QWebEnginePage::NavigationTypeTyped &&
        url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    switch (RouteOf(url)) {
        case Route::Inside:
            return true;
        case Route::SystemBrowser:
            // Only what the page asked for; the program's own navigations
            // stay inside, and a frame is part of its page.
            if (isMainFrame && navigationType != QWebEnginePage::NavigationTypeTyped) {
                OpenExternally(url, this);
                emit NavigationRefused(url, true);
                return false;
            }
            break;
        case Route::Dropped:
            break;
    }
    emit NavigationRefused(url, false);
    return false;
}

void TWebBrowser::Navigate(const QUrl& url) {
    pending_ = url;
    SetState(Loading);
    load(url);
}

void TWebBrowser::ShowHtml(const QString& html, const QUrl& address) {
    // The load reports the address once the page is there.
    pending_ = address;
    SetState(Loading);
    setHtml(html, address);
}

QMenu* TWebBrowser::MakeContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("BrowserMenu"));
    QAction* back = menu->addAction(QStringLiteral("戻る"), this, &QWebEngineView::back);
    back->setEnabled(history()->canGoBack());
    QAction* forward = menu->addAction(QStringLiteral("進む"), this, &QWebEngineView::forward);
    forward->setEnabled(history()->canGoForward());
    menu->addAction(QStringLiteral("再読み込み"), this, &QWebEngineView::reload);
    return menu;
}

void TWebBrowser::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = MakeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TWebBrowser::SetState(int s) {
    if (s != state_) {
        state_ = s;
        emit ReadyStateChanged(s);
    }
}

bool TWebBrowser::WaitReady(int timeoutMs) {
    if (state_ >= Interactive) {
        return true;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // A coarse timer may end the wait up to 5 % early.
    limit.setTimerType(Qt::PreciseTimer);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TWebBrowser::ReadyStateChanged, &loop, [&loop](int s) {
        if (s >= Interactive) {
            loop.quit();
        }
    });
    limit.start(timeoutMs);
    const InnerLoop waiting;
    loop.exec();
    return state_ >= Interactive;
}

}  // namespace harvelle::ui
