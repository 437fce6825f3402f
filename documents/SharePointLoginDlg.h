#pragma once

// "Log in to SharePoint": the identity platform's sign-in page in an embedded browser; the
// redirect carrying the code is caught before it loads, checked against the state sent and
// exchanged for a token (authorization code with PKCE, S256). Qt WebEngine is linked only into
// this unit's library.

#include "platform/ui/Forms.h"

class QTimer;
class QWebEngineView;
class TButton;
class TLabel;

class TSharePointLoginDlg : public TForm
{
    Q_OBJECT

public:
    explicit TSharePointLoginDlg(QWidget *AOwner = nullptr);

    TLabel *StatusLabel;
    TButton *CancelButton;
    QWebEngineView *Browser;

    /// A navigation of the browser; false cancels it.
    bool NavigationStarting(const QUrl &Address);
    QString CodeVerifier() const { return FCodeVerifier; }
    QString State() const { return FState; }

private:
    void InitTimerTick();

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
