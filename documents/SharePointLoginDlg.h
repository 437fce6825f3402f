#pragma once

// "Log in to SharePoint": the identity platform's sign-in page in an embedded browser; the
// redirect carrying the code is caught before it loads, checked against the state sent and
// exchanged for a token (authorization code with PKCE, S256). The exchange waits off the
// window's thread behind a progress dialog whose Cancel stops it. The browser's module is loaded
// when the dialog is made.

#include "platform/ui/Forms.h"

class QTimer;
class TButton;
class TLabel;

namespace th {
class BrowserView;
}

class TSharePointLoginDlg : public TForm
{
    Q_OBJECT

public:
    explicit TSharePointLoginDlg(QWidget *AOwner = nullptr);
    ~TSharePointLoginDlg() override;

    TLabel *StatusLabel;
    TButton *CancelButton;
    /// The embedded browser on the engine's default profile.
    th::BrowserView *Browser;

    /// A navigation of the browser; false cancels it. The redirect's code is exchanged once
    /// the browser has its answer: OK closes the dialog, else the status label says why
    /// (SSignInCancelled after Cancel).
    bool NavigationStarting(const QUrl &Address);
    QString CodeVerifier() const { return FCodeVerifier; }
    QString State() const { return FState; }

private:
    void InitTimerTick();
    void CompleteSignIn(const QString &Code);

    QString FCodeVerifier;
    QString FState;
    QString FRedirectURI;
    QTimer *FInitTimer;
    int FInitAttempts = 0;
    QString FLastInitError;
    bool FCompleting = false;
};

/// Makes the sign-in dialog the session's interactive sign-in.
void InstallSharePointLogin();
