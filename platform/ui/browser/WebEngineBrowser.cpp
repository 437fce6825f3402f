// The browser module: pages on Qt WebEngine behind th::BrowserModule. Loaded on first use by
// th::BrowserView, so that only a window showing a web page maps the engine's libraries. It links
// Qt alone (the link refuses any symbol left for the program to give).

#include "platform/ui/browser/BrowserModule.h"

#include <QNetworkCookie>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

namespace {

/// Every navigation passes the owner's filter; links that ask for a new window stay here.
class FilteredPage : public QWebEnginePage
{
public:
    FilteredPage(const th::BrowserPage::Handlers &handlers, QWebEngineProfile *profile,
                 QObject *parent)
        : QWebEnginePage(profile, parent), m_handlers(handlers)
    {
    }
    FilteredPage(const th::BrowserPage::Handlers &handlers, QObject *parent)
        : QWebEnginePage(parent), m_handlers(handlers)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return !m_handlers.acceptNavigation || m_handlers.acceptNavigation(url);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return this; }

private:
    const th::BrowserPage::Handlers &m_handlers;
};

class WebEnginePage : public QWidget, public th::BrowserPage
{
public:
    WebEnginePage(QWidget *parent, bool ownProfile, Handlers handlers)
        : QWidget(parent), m_handlers(std::move(handlers))
    {
        // A profile without a storage name keeps everything in memory.
        QWebEngineProfile *profile = ownProfile ? new QWebEngineProfile(this) : nullptr;
        m_view = new QWebEngineView(this);
        m_view->setObjectName(QStringLiteral("WebEngineView"));
        auto *page = profile ? new FilteredPage(m_handlers, profile, m_view)
                             : new FilteredPage(m_handlers, m_view);
        connect(page, &QWebEnginePage::certificateError, this,
                [this](QWebEngineCertificateError error) {
                    if (m_handlers.acceptCertificate &&
                        m_handlers.acceptCertificate(error.certificateChain()))
                        error.acceptCertificate();
                    else
                        error.rejectCertificate();
                });
        m_view->setPage(page);
        connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_handlers.loadFinished)
                m_handlers.loadFinished(ok);
        });
        connect(m_view, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
            if (m_handlers.urlChanged)
                m_handlers.urlChanged(url);
        });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        setFocusProxy(m_view);
    }

    ~WebEnginePage() override
    {
        // The page goes before the profile it was made with.
        delete m_view;
    }

    QWidget *widget() override { return this; }
    void setUrl(const QUrl &url) override { m_view->setUrl(url); }
    QUrl url() const override { return m_view->url(); }
    void setCookie(const QNetworkCookie &cookie, const QUrl &origin) override
    {
        // The cookie store is there at once; no first navigation is needed to start the engine.
        m_view->page()->profile()->cookieStore()->setCookie(cookie, origin);
    }
    void runJavaScript(const QString &script) override { m_view->page()->runJavaScript(script); }

private:
    const Handlers m_handlers;
    QWebEngineView *m_view;
};

class WebEngineBrowserModule : public QObject, public th::BrowserModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TH_BROWSER_MODULE_IID)
    Q_INTERFACES(th::BrowserModule)

public:
    th::BrowserPage *createPage(QWidget *parent, bool ownProfile,
                                th::BrowserPage::Handlers handlers) override
    {
        return new WebEnginePage(parent, ownProfile, std::move(handlers));
    }
};

} // namespace

#include "WebEngineBrowser.moc"
