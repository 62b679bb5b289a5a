#include "platform/WebBrowser.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/Dialogs.h"
#include "platform/Handlers.h"

namespace harvelle::ui {
namespace {

bool SameAddress(const QUrl& a, const QUrl& b) {
    const auto opts = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments | QUrl::RemoveFragment;
    return a.adjusted(opts) == b.adjusted(opts);
}

// A page that keeps link clicks to web addresses out of the embedded view.
class GuardedPage final : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, QObject* parent, const QUrl* localBase)
        : QWebEnginePage(profile, parent), localBase_(localBase) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type != NavigationTypeLinkClicked || !isMainFrame) {
            return true;
        }
        // Site pages may link to one another inside the view.
        if (url.isLocalFile() && !localBase_->isEmpty() && localBase_->isLocalFile() &&
            url.toLocalFile().startsWith(localBase_->toLocalFile())) {
            return true;
        }
        OpenExternally(url, QWebEngineView::forPage(this));
        return false;
    }

    // target="_blank" and window.open: the address goes to the system browser
    // once the throw-away page learns it.
    QWebEnginePage* createWindow(WebWindowType) override { return new Catcher(profile(), this); }

private:
    class Catcher final : public QWebEnginePage {
    public:
        Catcher(QWebEngineProfile* profile, GuardedPage* opener) : QWebEnginePage(profile, opener), opener_(opener) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            OpenExternally(url, QWebEngineView::forPage(opener_));
            deleteLater();
            return false;
        }

    private:
        GuardedPage* opener_;
    };

    const QUrl* localBase_;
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

TWebBrowser::TWebBrowser(QWidget* parent) : QWebEngineView(parent) {
    setPage(new GuardedPage(QWebEngineProfile::defaultProfile(), this, &localBase_));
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

void TWebBrowser::Navigate(const QUrl& url) {
    pending_ = url;
    SetState(Loading);
    load(url);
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
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TWebBrowser::ReadyStateChanged, &loop, [&loop](int s) {
        if (s >= Interactive) {
            loop.quit();
        }
    });
    limit.start(timeoutMs);
    loop.exec();
    return state_ >= Interactive;
}

}  // namespace harvelle::ui
