#pragma once
// The embedded browser: a web view with a ready state 0 to 4 and a bounded
// wait for it, and one check that every navigation passes.
//
// Where a navigation may go: the site pages (under the site base) and the
// pages allowed one by one (the favourites page) open in the view, as does an
// empty page; http and https addresses go to the system browser; anything
// else is dropped. Link clicks, forms, redirects, script, frames and new
// windows all pass the same check, and so do the program's own navigations.
// Only what a page asked for in its main frame or a new window goes to the
// system browser: never a frame, nor an address the program itself loads.

#include <QUrl>
#include <QWebEngineView>
#include <vector>

class QMenu;
class QWebEnginePage;

namespace harvelle::ui {

class TWebBrowser final : public QWebEngineView {
    Q_OBJECT
public:
    // 0 uninitialised, 1 loading, 3 interactive, 4 complete.
    enum ReadyState { Uninitialized = 0, Loading = 1, Loaded = 2, Interactive = 3, Complete = 4 };
    enum class Route { Inside, SystemBrowser, Dropped };

    explicit TWebBrowser(QWidget* parent = nullptr);

    // Start loading an address; the ready state drops to Loading.
    void Navigate(const QUrl& url);
    // Shows a page made in memory, as the page at `address` (a page allowed
    // inside the view) would be shown; the ready state runs as for Navigate.
    void ShowHtml(const QString& html, const QUrl& address);
    int ReadyState() const { return state_; }
    QUrl PendingUrl() const { return pending_; }

    // Processes events until the page asked for last is interactive or
    // complete, or the time limit passes. Returns whether it got ready.
    bool WaitReady(int timeoutMs = 10000);

    // The site base: the pages under it open inside the view.
    void SetLocalBase(const QUrl& base) { localBase_ = base; }
    // One more page that opens inside the view.
    void AllowPage(const QUrl& page) { pages_.push_back(page); }
    Route RouteOf(const QUrl& url) const;

    // The check itself, for the view's page and the pages of new windows.
    // Answers whether the navigation goes on in the view; hands web
    // addresses of the main frame to the system browser.
    bool Decide(const QUrl& url, int navigationType, bool isMainFrame);

    // The right-click menu: 戻る, 進む and 再読み込み, each enabled when it
    // can do something. The engine's own menu is English and offers what the
    // program does not (saving the page, its source). The caller owns it.
    QMenu* MakeContextMenu();

signals:
    void ReadyStateChanged(int state);
    // A navigation the view did not follow: handed to the system browser
    // (handedOut) or dropped.
    void NavigationRefused(const QUrl& url, bool handedOut);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SetState(int s);
    int state_ = Uninitialized;
    QUrl pending_;
    QUrl localBase_;
    std::vector<QUrl> pages_;
};

// Hands an address to the system browser when it is http or https; returns
// whether it did. When no browser could be started, the person is told, with
// the address, in a message box over `from`'s window.
bool OpenExternally(const QUrl& url, QWidget* from = nullptr);

// Whether the address lies under the base (same scheme, host and port, and a
// path inside the base's folder once "." and ".." are resolved).
bool IsUnder(const QUrl& url, const QUrl& base);

}  // namespace harvelle::ui
