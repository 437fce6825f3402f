#pragma once

// "Pay Charges": a portal page for one member inside the program, in an embedded browser logged
// in through a session from the session generator. The browser keeps to the portal's host and
// the page's allowed paths, over https with its certificates checked. An office without the
// portal's address says so in the window instead of asking the network.

#include "framework/zbvScaledForm.h"

#include <QStringList>

class QLabel;
class QTimer;
class TBitBtn;
class TPanel;

namespace th {
class BrowserView;
}

using TAlternatePaths = QStringList;

namespace member_web_view_messages {
/// Shown in place of the page when the service's ENDPOINT row is missing or holds no address.
inline const QString SPortalNotSetUp =
    QStringLiteral("No member portal is set up for this office: no web address is stored for "
                   "its \"%1\" service.");
} // namespace member_web_view_messages

class TMemberWebView : public TScaledForm
{
    Q_OBJECT

public:
    explicit TMemberWebView(QWidget *AOwner = nullptr);
    ~TMemberWebView() override;

    /// Path patterns the browser may go to (kept sorted, without duplicates).
    QStringList AllowedPaths() const { return FAllowedPaths; }
    void AddAllowedPath(const QString &Path);
    QString AppType;
    QString Context = QStringLiteral("DEFAULT");
    int MemberTableId = 0;
    QString Role = QStringLiteral("STAFF");
    QString Service;
    /// The portal's base address of the page loaded (the navigation filter's host).
    QString BaseUrl() const { return FBaseUrl; }

    /// Reads the ENDPOINT row and loads the page (the timer's first tick); without a stored
    /// portal address it shows SPortalNotSetUp instead. Without a browser (its module could not
    /// be loaded, which the browser's place says) nothing is asked.
    void LoadPage();
    /// Gets a member session, sets its cookies and goes to the page.
    void LoadPageAsMember(const QString &BaseUrl, const QString &Path, bool ContentOnly,
                          const QString &ApiKey, int Member, const QString &UserName);
    /// Sets the session cookies "ZBV_SESSION_ID" and "UserRole" for the portal.
    void SetSessionCookie(const QString &BaseUrl, const QString &SessionId);
    /// Goes to base address and path joined by one "/".
    void NavigateToPage(const QString &BaseUrl, const QString &Path);
    /// Whether the filter lets the browser go to `Url`.
    bool AcceptNavigation(const QUrl &Url) const;

    /// The embedded browser, with a profile of the window's own kept in memory: the session
    /// cookie ends with the window.
    th::BrowserView *Browser;
    /// In the browser's place when no portal is set up; hidden otherwise.
    QLabel *NotSetUpLabel;
    TPanel *BottomPanel;
    TBitBtn *CloseBtn;
    QTimer *Timer1;

protected:
    void FormShow() override;

private:
    void showNotSetUp();

    QStringList FAllowedPaths;
    QString FBaseUrl;
};

/// Shows the window modally for the member; always true.
bool ShowMemberWebViewModally(int MemberTableId, const QString &Caption, const QString &Service,
                              const QString &Context, const QString &Role,
                              const TAlternatePaths &AlternatePaths, const QString &AppType);
bool ShowMemberWebViewModally(int MemberTableId, const QString &Caption, const QString &Service,
                              const QString &Context, const QString &Role, const QString &AppType);

/// Puts the window behind the member form's Web Dues button.
void InstallMemberWebView();
