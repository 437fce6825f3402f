#pragma once

// The login dialog: user name, password and, where needed, role and working period; proves the
// user against the database server or the directory and settles the main connection's
// credentials. The decisions are in data/core/zbvLoginSteps.h.

#include "controls/ScaledLibraryForm.h"
#include "data/core/zbvLoginSteps.h"

#include <functional>
#include <memory>

class TPanel;
class TLabel;
class TEdit;
class TComboBox;
class TBitBtn;
class TProgressBar;
class TMemo;
class TTimer;
class TDatabase;
class TzbvDBPeriodSpin;
class TzbvDatabase;
class TStringList;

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
    TDatabase *CheckDatabase;
    TTimer *Timer1;

    TLoginSystem LoginSystem() const { return m_steps->LoginSystem; }
    void SetLoginSystem(TLoginSystem v) { m_steps->LoginSystem = v; }
    TCustomLoginEvent OnCustomLogin() const { return m_steps->OnCustomLogin; }
    void SetOnCustomLogin(TCustomLoginEvent v) { m_steps->OnCustomLogin = std::move(v); }
    bool ReloadUserName() const { return m_steps->ReloadUserName; }
    void SetReloadUserName(bool v) { m_steps->ReloadUserName = v; }
    TLoginOptions NewLoginOptions() const { return m_steps->NewLoginOptions; }
    void SetNewLoginOptions(TLoginOptions v) { m_steps->NewLoginOptions = v; }
    bool AutoLogin() const { return m_steps->AutoLogin; }
    void SetAutoLogin(bool v) { m_steps->AutoLogin = v; }
    /// The main connection this dialog logs in (nullptr: a plain connection).
    void SetMainDataBase(TzbvDatabase *database);
    TzbvDatabase *MainDataBase() const { return m_mainDataBase; }

    /// The outcome after OK.
    QString UserName() const { return m_steps->UserName; }
    QString Password() const { return m_steps->Password; }
    QString Role() const { return m_steps->Role; }
    bool UseNT() const { return m_steps->UseNT; }
    QStringList StatusMessages() const { return m_steps->StatusMessages; }

    /// Writes the main connection's credentials into `params`.
    void AddParams(TStringList &params);
    /// Replaces the status line and repaints it and the progress bar.
    void SetStatusLabel(const QString &text);
    TzbvLoginSteps &Steps() { return *m_steps; }

    void BitBtn1Click(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    void EditChange(TObject *Sender);
    /// Whether Caps Lock is on, as far as the keys typed so far tell.
    bool CapsLockOn() const { return m_capsLock; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void applyPanels();

    std::unique_ptr<TzbvCheckConnection> m_check;
    std::unique_ptr<TzbvLoginSteps> m_steps;
    TzbvDatabase *m_mainDataBase = nullptr;
    bool m_capsLock = false;
};
