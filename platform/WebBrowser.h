#pragma once
// The embedded browser: a web view with a ready state 0 to 4 and a bounded
// wait for it. Links to http and https, and links that ask for a new window,
// go to the system browser; other schemes are never handed out.

#include <QUrl>
#include <QWebEngineView>

namespace harvelle::ui {

class TWebBrowser final : public QWebEngineView {
    Q_OBJECT
public:
    // 0 uninitialised, 1 loading, 3 interactive, 4 complete.
    enum ReadyState { Uninitialized = 0, Loading = 1, Loaded = 2, Interactive = 3, Complete = 4 };

    explicit TWebBrowser(QWidget* parent = nullptr);

    // Start loading an address; the ready state drops to Loading.
    void Navigate(const QUrl& url);
    int ReadyState() const { return state_; }
    QUrl PendingUrl() const { return pending_; }

    // Processes events until the page asked for last is interactive or
    // complete, or the time limit passes. Returns whether it got ready.
    bool WaitReady(int timeoutMs = 10000);

    // The base under which links may open inside the view (the site pages).
    void SetLocalBase(const QUrl& base) { localBase_ = base; }

signals:
    void ReadyStateChanged(int state);

private:
    void SetState(int s);
    int state_ = Uninitialized;
    QUrl pending_;
    QUrl localBase_;
};

// Hands an address to the system browser when it is http or https; returns
// whether it did. When no browser could be started, the person is told, with
// the address, in a message box over `from`'s window.
bool OpenExternally(const QUrl& url, QWidget* from = nullptr);

}  // namespace harvelle::ui
