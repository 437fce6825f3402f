#pragma once

// The login form: user name, password and, where needed, role and working period. It shows a
// login request of the prompt service and hands each OK to the request's check (the main
// connection's login steps, data/core/zbvLoginSteps.h).

#include "controls/ScaledLibraryForm.h"
#include "data/core/NTPasswordUtils.h"
#include "platform/core/PromptServiceLogin.h"

#include <functional>

class TPanel;
class TLabel;
class TEdit;
class TComboBox;
class TBitBtn;
class TProgressBar;
class TMemo;
class TTimer;
class TzbvDBPeriodSpin;

class TzbvPasswordDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TzbvPasswordDlg(QWidget *AOwner = nullptr);
    ~TzbvPasswordDlg() override;

    TPanel *MainPanel;
    TPanel *NamePanel;
    TLabel *NameLabel;
    TEdit *UserEdit;
    TPanel *PasswordPanel;
    TLabel *PasswordLabel;
    TEdit *PasswordEdit;
    TPanel *RolePanel;
    TLabel *RoleLabel;
    TEdit *RoleEdit;
    TComboBox *RoleComboBox;
    TPanel *PeriodPanel;
    TLabel *PeriodLabel;
    TzbvDBPeriodSpin *LoginPeriodSpin;
    TPanel *ButtonPanel;
    TPanel *FieldsPanel;
    TBitBtn *BitBtn1;
    TBitBtn *Cancelbitbtn;
    TPanel *Panel2;
    TProgressBar *ProgressBar1;
    TMemo *StatusLabel;
    TTimer *Timer1;

    /// Shows `request` and writes into it (not owned; it outlives the form). Until set the form
    /// shows a request of its own with no check.
    void SetRequest(LoginRequest *request);
    LoginRequest &Request() { return *m_request; }
    /// The rows shown (name, password, role, period).
    void SetNewLoginOptions(TLoginOptions options);
    /// Whether the last OK press was accepted.
    bool Accepted() const { return m_accepted; }

    void BitBtn1Click(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    void EditChange(TObject *Sender);
    /// Whether Caps Lock is on, as far as the keys typed so far tell.
    bool CapsLockOn() const { return m_capsLock; }

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void applyPanels();

    LoginRequest m_ownRequest;
    LoginRequest *m_request = &m_ownRequest;
    bool m_accepted = false;
    bool m_capsLock = false;
};

/// Answers a login request with the form, shown modal over the main window.
bool RunLoginForm(LoginRequest &request);
/// Registers the form as the program's login form (start-up).
void InstallLoginForm();
/// A connection's show hook typed to this form, for tests that drive it.
inline std::function<void(QObject *)> OnLoginDialog(std::function<void(TzbvPasswordDlg *)> handler)
{
    return [handler = std::move(handler)](QObject *form) {
        handler(qobject_cast<TzbvPasswordDlg *>(form));
    };
}
