/*
 * Opens a member's portal page in an embedded browser. ShowMemberWebViewModally fills the window's
 * public fields and shows it; FormShow then starts a one-shot timer whose tick runs LoadPage. That
 * reads the stored interaction data and either shows a notice or obtains a session, sets the
 * cookies and navigates, in that order. The navigation filter reads the base address and the
 * allowed paths, so both must be in place before the browser is sent anywhere.
 */
#include "online/MemberWebView.h"

#include "comms/core/EndpointUtils.h"
#include "data/core/NoBDE.h"
#include "framework/core/CustomForm.h"
#include "members/core/MemberMoneyServices.h"
#include "online/core/SessionGeneratorClient.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/browser/BrowserView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkCookie>
#include <QSslCertificate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

/// A certificate the browser does not trust is refused, unless the site's own trusted
/// certificate file names one of the server's chain.
bool trustedBySite(const QList<QSslCertificate> &chain)
{
    // The file is read afresh on each check, so an edited file counts without a restart. With no
    // file set, or none that can be read, the list is empty and the answer is false. One exact
    // match anywhere in the chain is enough: a file holding just the issuer's certificate matches
    // when the server's chain includes that issuer.
    const QString file = online::SessionGeneratorSettings().CAFile;
    const QList<QSslCertificate> trusted =
        file.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(file, QSsl::Pem);
    for (const QSslCertificate &certificate : chain)
        if (trusted.contains(certificate))
            return true;
    return false;
}

} // namespace

TMemberWebView::TMemberWebView(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("MemberWebView"));
    SetCaption(QStringLiteral("Pay Charges"));
    SetPosition(poMainFormCenter);
    resize(1000, 700);
    // A profile of the window's own, kept in memory: the session cookie ends with the window.
    Browser = new th::BrowserView(true, this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setNavigationFilter([this](const QUrl &url) { return AcceptNavigation(url); });
    Browser->setCertificateCheck(&trustedBySite);
    NotSetUpLabel = new QLabel(this);
    NotSetUpLabel->setObjectName(QStringLiteral("NotSetUpLabel"));
    NotSetUpLabel->setAlignment(Qt::AlignCenter);
    NotSetUpLabel->setWordWrap(true);
    NotSetUpLabel->setMargin(24);
    NotSetUpLabel->setVisible(false);
    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetBevelOuter(bvNone);
    BottomPanel->setFixedHeight(44);
    // Hidden by default; ShowMemberWebViewModally turns the panel with the Close button on.
    BottomPanel->setVisible(false);
    CloseBtn = new TBitBtn(BottomPanel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->SetCaption(QStringLiteral("&Close"));
    CloseBtn->SetBounds(8, 8, 100, 28);
    CloseBtn->OnClick = [this](TObject *) { SetModalResult(mrOk); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Browser and label have the same stretch and are shown one at a time, so whichever is visible
    // fills the space above the panel.
    layout->addWidget(Browser, 1);
    layout->addWidget(NotSetUpLabel, 1);
    layout->addWidget(BottomPanel);

    Timer1 = new QTimer(this);
    // One tick, a second after showing, lets the window appear before LoadPage starts its database
    // and network work.
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    // LoadPage can throw, for instance when the main database is not found, and Qt does not
    // support exceptions leaving a slot, so the call goes through RunGuarded.
    connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded(this, [this] { LoadPage(); }); });
}

// Left to QWidget's destructor, the child browser would be deleted after FBaseUrl and
// FAllowedPaths were gone, and a late filter call would read destroyed members.
TMemberWebView::~TMemberWebView()
{
    // The browser calls the filter, which reads this window's members.
    delete Browser;
}

void TMemberWebView::AddAllowedPath(const QString &Path)
{
    // An interaction without a path therefore adds no pattern. Adding "/b", "/a" and "/b" again
    // leaves "/a", "/b"; the comparison is case-sensitive.
    if (Path.isEmpty() || FAllowedPaths.contains(Path))
        return;
    FAllowedPaths << Path;
    FAllowedPaths.sort();
}

void TMemberWebView::FormShow()
{
    TScaledForm::FormShow();
    Timer1->start();
}

void TMemberWebView::LoadPage()
{
    // LoadPage is public: a direct call before the tick cancels the pending one, so the page is
    // not loaded twice.
    Timer1->stop();
    if (!Browser->isLoaded())
        return;
    TDatabase *database = Session.FindDatabase(framework::MainDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("No database named ") + framework::MainDatabaseName);
    // A row without interaction data is a portal the office has not set up: neither the session
    // generator nor the page is asked for.
    bool stored = false;
    {
        // Only the first column of the first row counts, and Eof is tested before it is touched. A
        // value of nothing but blanks is treated like a missing row. The inner block frees this
        // dataset before InteractionData looks up the same keys.
        const std::unique_ptr<TDataSet> rows =
            GetEndpointDataset(*database, Service, AppType, EnvCode(), Context, Role);
        stored = !rows->Eof() && !rows->Fields()[0]->AsString().trimmed().isEmpty();
    }
    if (!stored) {
        showNotSetUp();
        return;
    }
    TDispatchJsonObject interaction =
        InteractionData(*database, Service, AppType, EnvCode(), Context, Role);
    // Interaction data can be stored and still lack an address, so this second test leads to the
    // same notice before any session is requested.
    if (interaction.Get(QStringLiteral("url")).value().toString().trimmed().isEmpty()) {
        showNotSetUp();
        return;
    }
    const QString path = interaction.Get(QStringLiteral("path")).value().toString();
    // The page's own path must be allowed before LoadPageAsMember navigates, or the filter would
    // judge the first page without it. AppType is passed on as UserName.
    AddAllowedPath(path);
    LoadPageAsMember(interaction.Get(QStringLiteral("url")).value().toString(), path, true,
                     interaction.Get(QStringLiteral("apiKey")).value().toString(), MemberTableId,
                     AppType);
}

void TMemberWebView::showNotSetUp()
{
    // The service name takes the place of %1. The switch is one-way: nothing in this class shows
    // the browser again, so the notice stays until the window closes.
    NotSetUpLabel->setText(member_web_view_messages::SPortalNotSetUp.arg(Service));
    Browser->setVisible(false);
    NotSetUpLabel->setVisible(true);
}

void TMemberWebView::LoadPageAsMember(const QString &BaseUrl, const QString &Path, bool ContentOnly,
                                      const QString &ApiKey, int Member, const QString &UserName)
{
    // Stored first because AcceptNavigation compares against it as soon as NavigateToPage runs.
    // The host application is sent as a bare file name, without its directory. If getting the
    // session throws, no cookie is set and no page is requested.
    FBaseUrl = BaseUrl;
    const QString hostApp = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString sessionId =
        online::GetMemberSession(BaseUrl, hostApp, UserName, ContentOnly, ApiKey, Member);
    // Cookies go in before navigation so that the first page request already carries the session.
    SetSessionCookie(BaseUrl, sessionId);
    NavigateToPage(BaseUrl, Path);
}

void TMemberWebView::SetSessionCookie(const QString &BaseUrl, const QString &SessionId)
{
    const QUrl origin(BaseUrl);
    // A portal reached by its address (no host name) gets host-only cookies: a domain cookie
    // cannot name an address.
    const bool byAddress = !QHostAddress(origin.host()).isNull();
    // QHostAddress is null for anything that is not a literal address, so a host such as
    // "localhost" still goes through GetCookieDomain.
    const QString domain = byAddress ? QString() : online::GetCookieDomain(BaseUrl);
    // UserRole is sent with this fixed value, whatever the window's Role member holds.
    for (const auto &[name, value] :
         {std::pair{QByteArrayLiteral("ZBV_SESSION_ID"), SessionId.toUtf8()},
          std::pair{QByteArrayLiteral("UserRole"), QByteArrayLiteral("6")}}) {
        // No expiry date is set, which makes these session cookies. Path "/" covers the whole
        // host, and the secure flag keeps them off plain http.
        QNetworkCookie cookie(name, value);
        cookie.setDomain(domain);
        cookie.setPath(QStringLiteral("/"));
        cookie.setSecure(true);
        Browser->setCookie(cookie, origin);
    }
}

void TMemberWebView::NavigateToPage(const QString &BaseUrl, const QString &Path)
{
    Browser->setUrl(QUrl(online::PageUrl(BaseUrl, Path)));
}

bool TMemberWebView::AcceptNavigation(const QUrl &Url) const
{
    return online::NavigationAllowed(FBaseUrl, FAllowedPaths, Url);
}

bool ShowMemberWebViewModally(int MemberTableId, const QString &Caption, const QString &Service,
                              const QString &Context, const QString &Role,
                              const TAlternatePaths &AlternatePaths, const QString &AppType)
{
    // The window gets no owner, so no parent would delete it; the guard holds it for the length of
    // this call.
    auto *view = new TMemberWebView(nullptr);
    const th::FormGuard guard(view);
    for (const QString &path : AlternatePaths)
        view->AddAllowedPath(path);
    // These fields must be set before ShowModal: the timer fires inside the modal loop and
    // LoadPage reads them then.
    view->AppType = AppType;
    view->SetCaption(Caption);
    view->Context = Context;
    view->MemberTableId = MemberTableId;
    view->Role = Role;
    view->Service = Service;
    // Takes the main window's height and keeps its own width of 1000; without a main window it
    // stays 700 high.
    if (TForm *main = Application->MainForm())
        view->resize(view->width(), main->height());
    view->BottomPanel->setVisible(true);
    view->ShowModal();
    return true;
}

bool ShowMemberWebViewModally(int MemberTableId, const QString &Caption, const QString &Service,
                              const QString &Context, const QString &Role, const QString &AppType)
{
    // With no alternate paths, the path from the interaction data is the only pattern added.
    return ShowMemberWebViewModally(MemberTableId, Caption, Service, Context, Role, {}, AppType);
}

void InstallMemberWebView()
{
    // The other money services stay as installed before.
    members::MemberMoneyServices services = members::GetMemberMoneyServices();
    // The function name is overloaded; the lambda picks the version without alternate paths, which
    // fits this slot.
    services.ShowMemberWebViewModally = [](int MemberTableID, const QString &Caption,
                                           const QString &Service, const QString &Context,
                                           const QString &Role, const QString &AppType) {
        return ShowMemberWebViewModally(MemberTableID, Caption, Service, Context, Role, AppType);
    };
    members::SetMemberMoneyServices(std::move(services));
}
