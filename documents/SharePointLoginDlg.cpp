/*
 * Runs an authorization code sign-in inside a modal dialog. The constructor makes the verifier and
 * state and starts a timer, whose ticks load the sign-in address until the browser reports its
 * first navigation. From then on NavigationStarting judges the addresses and, when one carries a
 * code, queues CompleteSignIn, which exchanges the code on a worker thread and closes the dialog
 * with mrOk once the token is stored. FState ties the redirect to this dialog, and FCodeVerifier
 * ties the exchange to the address that was loaded.
 */
#include "documents/SharePointLoginDlg.h"

#include "documents/SharePointRequests.h"
#include "documents/core/SharePointAuthSession.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/browser/BrowserView.h"

#include <QSslCertificate>
#include <QTimer>
#include <QVBoxLayout>

using namespace sharepoint;

namespace {

const QString SBrowserNotStarted =
    QStringLiteral("The embedded browser did not start (no error reported - possibly the "
                   "WebView2 Runtime is not installed on this machine).");
const QString SCouldNotStart = QStringLiteral("Could not start the embedded browser: ");
const QString SSignInCaption = QStringLiteral("SharePoint sign-in");

/// A certificate the browser does not trust is refused, unless the deployment's own trusted
/// certificate file names one of the server's chain (a site's own authority).
bool trustedByDeployment(const QList<QSslCertificate> &chain)
{
    // Without a configured file the list is empty, so no chain matches and the certificate stays
    // refused. The file is read again at each check.
    const QList<QSslCertificate> trusted =
        TSharePointConfig::CAFile.isEmpty()
            ? QList<QSslCertificate>()
            : QSslCertificate::fromPath(TSharePointConfig::CAFile, QSsl::Pem);
    for (const QSslCertificate &certificate : chain)
        if (trusted.contains(certificate))
            return true;
    return false;
}

} // namespace

TSharePointLoginDlg::TSharePointLoginDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("SharePointLoginDlg"));
    SetCaption(QStringLiteral("Log in to SharePoint"));
    SetPosition(poScreenCenter);
    SetBorderIcons({biSystemMenu});
    SetKeyPreview(true);
    resize(700, 650);
    StatusLabel = new TLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setFixedHeight(24);
    StatusLabel->SetCaption(SWaitingForLogin);
    // Every navigation goes to the dialog first; links asking for a new window stay in it.
    Browser = new th::BrowserView(false, this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // The filter's answer decides whether the browser goes on, so it has to be given at once,
    // without waiting for a request.
    Browser->setNavigationFilter([this](const QUrl &url) { return NavigationStarting(url); });
    Browser->setCertificateCheck(&trustedByDeployment);
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->setFixedHeight(30);
    CancelButton->SetModalResult(mrCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StatusLabel);
    layout->addWidget(Browser, 1);
    layout->addWidget(CancelButton);

    // New for every dialog, from the system's random generator.
    FCodeVerifier = RandomUnreserved(64);
    FState = RandomUnreserved(24);
    FRedirectURI = TSharePointConfig::RedirectURI;
    FInitTimer = new QTimer(this);
    // The first address is loaded by the first tick, half a second after the dialog is made, not
    // by the constructor.
    FInitTimer->setInterval(500);
    connect(FInitTimer, &QTimer::timeout, this, [this] { InitTimerTick(); });
    FInitTimer->start();
}

TSharePointLoginDlg::~TSharePointLoginDlg()
{
    // The browser calls the navigation filter, which reads this dialog's members.
    delete Browser;
}

// Repeats every half second until a navigation or a final failure stops the timer.
void TSharePointLoginDlg::InitTimerTick()
{
    ++FInitAttempts;
    // A browser that is not loaded ends the attempts at once; its own error text is shown and the
    // dialog stays open for Cancel.
    if (!Browser->isLoaded()) {
        FInitTimer->stop();
        StatusLabel->SetCaption(SCouldNotStart + Browser->errorString());
        return;
    }
    // Thirty ticks may try; the 31st, about 15.5 seconds after the start, gives up. The last
    // address error is shown if there was one, else the general text.
    if (FInitAttempts > 30) {
        FInitTimer->stop();
        StatusLabel->SetCaption(FLastInitError.isEmpty() ? SBrowserNotStarted
                                                         : SCouldNotStart + FLastInitError);
        return;
    }
    // Each attempt uses the same state and verifier, so a redirect that answers an earlier attempt
    // still matches. The address carries the challenge derived from the verifier, while the
    // verifier itself goes out with the token request.
    const QUrl address(AuthorizeAddress(FState, CodeChallenge(FCodeVerifier)));
    if (!address.isValid()) {
        FLastInitError = QStringLiteral("QUrl: ") + address.errorString();
        StatusLabel->SetCaption(
            SWaitingForLogin +
            QStringLiteral(" (attempt %1: %2)").arg(FInitAttempts).arg(FLastInitError));
        // The timer keeps running here, so the next tick tries again.
        return;
    }
    // Loading leads to NavigationStarting, which stops the timer; if no navigation follows, the
    // next tick loads the address again.
    Browser->setUrl(address);
}

bool TSharePointLoginDlg::NavigationStarting(const QUrl &Address)
{
    // A navigation shows that the browser works, so the start attempts end here, whatever the
    // address is.
    FInitTimer->stop();
    // While an exchange is pending or running, navigations pass unread, so a second redirect
    // cannot start a second exchange.
    if (FCompleting)
        return true;
    const TRedirectOutcome outcome =
        ReadNavigation(Address.toString(QUrl::FullyEncoded), FRedirectURI, FState);
    StatusLabel->SetCaption(outcome.Status);
    if (!outcome.Caught)
        return true;
    // The redirect was caught but brought no code: it is cancelled, the label keeps the outcome's
    // text and no exchange starts.
    if (outcome.Code.isEmpty())
        return false;
    // Set before the call is queued, so the flag already covers the time until CompleteSignIn
    // runs.
    FCompleting = true;
    // Once the browser has taken back its refusal of this navigation: no wait inside its call.
    QTimer::singleShot(0, this, [this, code = outcome.Code] { CompleteSignIn(code); });
    return false;
}

void TSharePointLoginDlg::CompleteSignIn(const QString &Code)
{
    // Filled on the worker thread. RunRequests waits for that thread to end before it returns, so
    // the answer can be read here without a lock.
    TTokenAnswer answer;
    const bool awaited = RunRequests(
        SSignInCaption, [&](const std::atomic<bool> &, const std::function<void(int)> &) {
            answer = RequestToken(Code, FCodeVerifier);
        });
    // Lets a further redirect be taken when this exchange did not succeed.
    FCompleting = false;
    // A token that came before Cancel was seen is kept: the sign-in is done.
    const QString error = StoreTokenAnswer(answer);
    // Success depends on the stored token alone; `awaited` merely picks between the error text and
    // the cancelled text.
    if (error.isEmpty())
        SetModalResult(mrOk);
    else
        StatusLabel->SetCaption(awaited ? error : SSignInCancelled);
}

void InstallSharePointLogin()
{
    TSharePointAuthSession::InteractiveLogin = [](QObject *AOwner) {
        // An owner that is not a widget casts to null, and the dialog is then made without a
        // parent.
        auto *dialog = TForm::Create<TSharePointLoginDlg>(qobject_cast<QWidget *>(AOwner));
        const th::FormGuard guard(dialog);
        return dialog->ShowModal() == mrOk;
    };
}
