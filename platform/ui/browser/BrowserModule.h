#pragma once

// What the embedded-browser module offers. The module is a Qt plugin built next to the program
// and loaded on first use (th::BrowserView), so that the program does not map the browser
// engine's libraries at every start. Header only, with no symbol of ours: the module links Qt
// alone, and a second copy of our static libraries inside it would bring second singletons.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QNetworkCookie;
class QWidget;

namespace th {

/// One browser page in a widget, made by the module. The widget owns everything the page uses;
/// deleting it (or its parent) ends the page. The handlers are called on the window's thread.
class BrowserPage
{
public:
    struct Handlers
    {
        /// Every navigation of the page (typed, link, redirect, script); false refuses it.
        /// Unset: every navigation is allowed.
        std::function<bool(const QUrl &)> acceptNavigation;
        /// A certificate chain the engine does not trust; true accepts it. Unset: refused.
        std::function<bool(const QList<QSslCertificate> &)> acceptCertificate;
        std::function<void(bool ok)> loadFinished;
        std::function<void(const QUrl &)> urlChanged;
    };

    virtual ~BrowserPage() = default;
    virtual QWidget *widget() = 0;
    virtual void setUrl(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    /// Stores a cookie as if `origin` had set it.
    virtual void setCookie(const QNetworkCookie &cookie, const QUrl &origin) = 0;
    virtual void runJavaScript(const QString &script) = 0;
};

/// The module's root object implements this.
class BrowserModule
{
public:
    virtual ~BrowserModule() = default;
    /// A page as a child widget of `parent`. `ownProfile`: cookies and cache of this page's own,
    /// in memory, gone with the page; otherwise the engine's default profile.
    virtual BrowserPage *createPage(QWidget *parent, bool ownProfile,
                                    BrowserPage::Handlers handlers) = 0;
};

} // namespace th

#define TH_BROWSER_MODULE_IID "org.tallyhall.BrowserModule/1"
Q_DECLARE_INTERFACE(th::BrowserModule, TH_BROWSER_MODULE_IID)
