#include "platform/ui/browser/BrowserView.h"

#include "platform/modules/ProgramModule.h"
#include "platform/ui/browser/BrowserModule.h"

#include <QCoreApplication>
#include <QLabel>
#include <QNetworkCookie>
#include <QVBoxLayout>

namespace th {
namespace {

/// The module's name for the module loader: tallyhall-browser.so.
const QString BrowserModuleName = QStringLiteral("browser");

struct LoadedModule
{
    BrowserModule *module = nullptr;
    QString error;
};

/// Loaded once by the program's module loader; a failure is tried again by the next view (the
/// file may have come since).
LoadedModule browserModule()
{
    QString error;
    QObject *root = LoadProgramModule(BrowserModuleName, &error);
    if (!root)
        return {nullptr, error};
    if (auto *module = qobject_cast<BrowserModule *>(root))
        return {module, QString()};
    return {nullptr, BrowserModuleFileName() + QStringLiteral(" is not the browser module")};
}

} // namespace

void PrepareEmbeddedBrowser()
{
    // The engine sets this itself when the program links it; loaded later it must find it set.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString BrowserModuleFileName()
{
    return ProgramModuleFileName(BrowserModuleName);
}

QStringList BrowserModuleSearchPath(const QString &programFolder)
{
    return ProgramModuleSearchPath(BrowserModuleName, programFolder);
}

BrowserView::BrowserView(bool ownProfile, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const LoadedModule loaded = browserModule();
    if (!loaded.module) {
        m_error = loaded.error;
        m_errorLabel = new QLabel(browser_view_messages::SBrowserNotLoaded.arg(m_error), this);
        m_errorLabel->setObjectName(QStringLiteral("BrowserErrorLabel"));
        m_errorLabel->setAlignment(Qt::AlignCenter);
        m_errorLabel->setWordWrap(true);
        m_errorLabel->setMargin(24);
        m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_errorLabel);
        return;
    }
    BrowserPage::Handlers handlers;
    handlers.acceptNavigation = [this](const QUrl &url) {
        return !m_navigationFilter || m_navigationFilter(url);
    };
    handlers.acceptCertificate = [this](const QList<QSslCertificate> &chain) {
        return m_certificateCheck && m_certificateCheck(chain);
    };
    handlers.loadFinished = [this](bool ok) { emit loadFinished(ok); };
    handlers.urlChanged = [this](const QUrl &url) { emit urlChanged(url); };
    m_page = loaded.module->createPage(this, ownProfile, std::move(handlers));
    layout->addWidget(m_page->widget());
}

BrowserView::~BrowserView()
{
    // The page calls back into this view; it goes while the view is still whole.
    if (m_page)
        delete m_page->widget();
}

void BrowserView::setNavigationFilter(std::function<bool(const QUrl &)> filter)
{
    m_navigationFilter = std::move(filter);
}

void BrowserView::setCertificateCheck(std::function<bool(const QList<QSslCertificate> &)> check)
{
    m_certificateCheck = std::move(check);
}

void BrowserView::setUrl(const QUrl &url)
{
    if (m_page)
        m_page->setUrl(url);
}

QUrl BrowserView::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void BrowserView::setCookie(const QNetworkCookie &cookie, const QUrl &origin)
{
    if (m_page)
        m_page->setCookie(cookie, origin);
}

void BrowserView::runJavaScript(const QString &script)
{
    if (m_page)
        m_page->runJavaScript(script);
}

} // namespace th
