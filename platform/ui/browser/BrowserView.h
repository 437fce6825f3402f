#pragma once

// An embedded browser for the windows that show a web page. The browser engine lives in a
// module (platform/ui/browser/BrowserModule.h) loaded when the first view is made, not at the
// program's start.

#include <QList>
#include <QSslCertificate>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QNetworkCookie;

namespace th {

class BrowserPage;

namespace browser_view_messages {
/// Shown in the view's place when the module cannot be loaded; %1 is the loader's reason.
inline const QString SBrowserNotLoaded =
    QStringLiteral("The embedded browser could not be loaded: %1");
} // namespace browser_view_messages

/// Sets what the browser engine needs before the application object is made (it shares OpenGL
/// contexts between windows). Call first in main().
void PrepareEmbeddedBrowser();

/// The module's file name.
QString BrowserModuleFileName();
/// The files a program in `programFolder` tries, in order: the module next to it, then the one in
/// the build tree it was built in (tests and benchmarks run from their own folders).
QStringList BrowserModuleSearchPath(const QString &programFolder);

/// A web page in a widget. The module is loaded by the first view made; when it cannot be, the
/// view shows SBrowserNotLoaded and its calls do nothing.
class BrowserView : public QWidget
{
    Q_OBJECT

public:
    /// `ownProfile`: cookies and cache of this view's own, in memory, gone with the view;
    /// otherwise the engine's default profile.
    explicit BrowserView(bool ownProfile, QWidget *parent = nullptr);
    ~BrowserView() override;

    bool isLoaded() const { return m_page != nullptr; }
    /// Why the module could not be loaded; empty when it was.
    QString errorString() const { return m_error; }

    /// Asked for every navigation of the page; false refuses it. Unset: all are allowed.
    void setNavigationFilter(std::function<bool(const QUrl &)> filter);
    /// Asked for a certificate chain the engine does not trust; true accepts it. Unset: refused.
    void setCertificateCheck(std::function<bool(const QList<QSslCertificate> &)> check);

    void setUrl(const QUrl &url);
    QUrl url() const;
    /// Stores a cookie as if `origin` had set it.
    void setCookie(const QNetworkCookie &cookie, const QUrl &origin);
    void runJavaScript(const QString &script);

signals:
    void loadFinished(bool ok);
    void urlChanged(const QUrl &url);

private:
    BrowserPage *m_page = nullptr;
    QLabel *m_errorLabel = nullptr;
    QString m_error;
    std::function<bool(const QUrl &)> m_navigationFilter;
    std::function<bool(const QList<QSslCertificate> &)> m_certificateCheck;
};

} // namespace th
