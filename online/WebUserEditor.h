#pragma once

// The web-portal account editor a record form embeds: the owner's WEB_USER row (user name,
// password, flag boxes), account creation and password reset with the password e-mail, and the
// account's web activity. `TCustWebUserEditorForm` holds the behaviour (the employer-contact
// editor derives from it too); the dues layer makes the member the web user, and
// `TWebUserEditorForm` is the member window's editor.

#include "framework/core/zbvOptionsNoForm.h"
#include "online/core/WebUserAccounts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/ExtCtrls.h"

#include <QPointer>
#include <functional>
#include <memory>

class TBitBtn;
class TCheckBox;
class TDataSet;
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TGroupBox;
class TLabel;
class TMemo;
class TMenuItem;
class TPageControl;
class TPopupMenu;
class TQuery;
class TTabSheet;
class TWebRequestTranslator;
class TWebLoginHelper;
class TWebLoginProgress;
class IOptionsAdapter;
class QUrl;
class TzbvDBGrid;
class TzbvNoFormOptions;
class TzbvSQLDataSet;
class TStringList;

namespace webuser_messages {
inline const QString SEmailRequired = QStringLiteral(
    "This user must have an email address to use the web site.  Please update the user's email "
    "address in the system before logging into the web site");
inline const QString SLoginNotAllowed =
    QStringLiteral("You are not allowed to log in to the web site as this user.");
} // namespace webuser_messages

namespace online {
/// Opens the portal in the desktop's browser after a staff login (tests put their own).
std::function<bool(const QUrl &Url)> &WebBrowserOpener();
} // namespace online

class TCustWebUserEditorForm : public TPanel
{
    Q_OBJECT

public:
    explicit TCustWebUserEditorForm(QWidget *AOwner = nullptr);
    /// Creates the editor and binds it: database, options set, owner record.
    TCustWebUserEditorForm(QWidget *AOwner, TDataSource *PrimarySource, TzbvNoFormOptions *Options,
                           const QString &DatabaseName);
    ~TCustWebUserEditorForm() override;

    QString DatabaseName() const { return FDatabaseName; }
    /// Sets the database of every dataset of the editor.
    void SetDatabaseName(const QString &Name);
    TzbvNoFormOptions *LocalOption() const { return FLocalOption; }
    /// Keeps the options set and switches the payment and user-agent parts of the activity query.
    void SetLocalOption(TzbvNoFormOptions *Options);
    TDataSource *MainDataSource() const { return FMainDataSource; }
    TWebRequestTranslator *WebRequestTranslator() const { return FWebRequestTranslator; }

    // ---- the virtual operations, in slot order -------------------------------------------
    virtual void WebAccountBtnClick(TObject *Sender);
    virtual void ResetPasswordBtnClick(TObject *Sender);
    virtual void SaveButtonClick(TObject *Sender);
    virtual void RevertButtonClick(TObject *Sender);
    virtual void WebEnableCBXClick(TObject *Sender);
    virtual void UpdatePasswordEdit();
    virtual QString GetMasterFieldName() const;
    virtual void EstablishMasterDetail(TDataSource *MasterSource);
    virtual void SetMasterDetailRelationship(TzbvSQLDataSet *DataSet, TDataSource *MasterSource,
                                             const QString &MasterFields);
    virtual int GetTheBitForCBX(QObject *FlagBox) const;
    virtual QString MakePassword(const QString &LastName, const QString &MemberId,
                                 const QDate &BirthDate);
    virtual int GetMasterMemberTableId() const;
    virtual QString GetNewWebUserName();
    virtual QString GetNewWebUserPassword();
    virtual QString GetWebUserStatusMsg();
    virtual bool GetWebPasswordHidden() const;
    virtual void SetWebPasswordHidden(bool Value);
    virtual int NeedsNewLogin() const;
    virtual void SetWebUserId();
    virtual bool ValidWebUserRecord();
    virtual bool ShouldWebEnableCBXBeVisible();
    virtual bool ShouldAdminViewCBXBeVisible();
    virtual bool ShouldChangePasswordCBXBeVisible();
    virtual bool ShouldBidDisableCBXBeVisible();
    virtual bool ShouldDuesDisableCBXBeVisible();
    virtual bool ShouldOfficeStaffCBXBeVisible();
    virtual bool ShouldBusinessRepCBXBeVisible();
    virtual bool ShouldEarlyAccessCBXBeVisible();
    virtual bool ShouldTwoFactorAuthCBXBeVisible();
    virtual bool ShouldLoginBitBtnBeVisible();
    virtual bool ShouldLoginBitBtnBeEnabled();
    virtual void SetLoginBitBtnAttributes();
    virtual void SetAdminViewCBXAttributes();
    virtual void SetBusRepCBXAttributes();
    virtual bool ShouldWebAccountBtnBeVisible();
    virtual bool ShouldWebAccountBtnBeEnabled();
    virtual void SetWebAccountBtnAttributes();
    virtual void ReportWebUserDuplicatesToUser(const QString &UserName);
    virtual bool ShouldResetPasswordBtnBeEnabled();
    virtual bool ShouldResetPasswordBtnBeVisible();
    virtual void SetResetPasswordBtnAttributes();
    virtual bool ShouldBusinessRepCBXBeEnabled();
    virtual bool ShouldAdminViewCBXBeEnabled();
    virtual bool ShouldSaveButtonBeEnabled();
    virtual bool ShouldSaveButtonBeVisible();
    virtual void SetSaveButtonAttributes();
    virtual bool ShouldRevertButtonBeEnabled();
    virtual bool ShouldRevertButtonBeVisible();
    virtual void SetRevertButtonAttributes();
    virtual void SetWebPasswordEditAttributes();
    virtual void PlaceCheckboxOnWebUserControlBox(QWidget *Control, int &Top, int Left);
    virtual int NewPasswordFlags() const;
    virtual bool DoSendEmail(const QString &To, const QString &From, const QString &Body,
                             const QString &Subject, const QString &Bcc, const QString &Cc,
                             QString &Error);
    virtual QString GetWebUserEmail() const;
    virtual QString GetPasswordFromAddr();
    virtual QString GetPasswordCcAddr();
    virtual QString GetPasswordBccAddr();
    virtual QString GetPasswordEmailSubject(bool NewAccount);
    virtual QString GetPasswordEmailBody(bool NewAccount);
    virtual QVariant WebUserId() const;
    virtual QString WebUserName() const;
    virtual TWebUserType WebUserType() const;
    virtual bool GetOptionWebAllowAlternateUserName();
    virtual bool AllowWebUsernameOverride();
    virtual bool AllowAlternateUsername();
    virtual void ShowAlternateUsername();
    virtual void HookUpDetails(TDataSource *DataSource);
    virtual int BuildWebUserControlGroupBox();

    // ---- other operations ----------------------------------------------------------------
    void SetDoNotMaskPasswordEdit(bool Value);
    bool DoNotMaskPasswordEdit() const { return FDoNotMaskPasswordEdit; }
    void SetWebUrl(const QString &Value) { FWebUrl = Value; }
    QString GetWebUrl() const;
    bool GetWebDuesEnabled() const;
    /// Whether the global list option names this editor's web user type.
    bool OptionHasUserType(const QString &OptionName);
    void SetControlsEnabled();
    void SetControls(bool Exists);
    /// Sends the password e-mail; false with the error text (empty when there is no address).
    bool SendPasswordEmail(bool NewAccount, QString &Error);
    /// The default user name, or its first free variant with "_1" to "_99".
    QString GetSafeWebUserName();
    /// The owner's address is valid, or the user chose to go on without it.
    bool VerifyEmail();
    /// Reopens the activity list for the account's user name when needed.
    void ResetWebActivitySDS();
    void SetHighlightSessionWebActivityMode(bool Value);
    bool HighlightSessionWebActivityMode() const { return FHighlightMode; }
    QString HighlightedSessionId() const { return FHighlightSessionId; }
    /// Shows the activity pages that fit the current activity row.
    void SetWebActivityTabs();
    void WebUpdateStatus(bool Requery);
    /// An account row exists for the owner.
    bool AccountExists() const;
    bool Editing() const;

    // ---- staff login to the portal ---------------------------------------------------------
    /// The Login button: a portal session for the account, then the browser at the portal.
    void LoginWithHelper();
    /// Creates and wires the login helper (the hook-up does it).
    void SetupLoginHelper();
    TWebLoginHelper *LoginHelper() const { return FLoginHelper.get(); }
    /// Whether the role may use the Login button (its rights row neither hides nor disables it).
    bool LoginAllowed() const;
    /// The progress dialog while a login waits for the portal, else nullptr.
    TWebLoginProgress *LoginProgress() const { return FLoginProgress; }

    QString NewPassword() const { return FNewPassword; }
    TWebUserEditorMode Mode() const { return FMode; }
    bool WebPasswordHashed() const { return FWebPasswordHashed; }
    bool WebPasswordCaseSensitive() const { return FWebPasswordCaseSensitive; }
    bool StatusChecking() const { return FStatusChecking; }
    bool ProgrammerChangingBoxes() const { return FProgrammerChangingBoxes; }
    QString MasterFieldName;
    bool Unified = false;
    bool WebTwoPhasePasswordRecovery = false;
    bool WebPasswordResetBtnVisible = false;
    int WebAuthCheckInterval = 3;
    int WebAuthCheckMaxWait = 30;
    std::function<void(TDataSet *DataSet)> OnAccountCreated;

    // ---- datasets and controls -------------------------------------------------------------
    TzbvSQLDataSet *WebUserSDS;
    TDataSource *WebUserSource;
    TzbvSQLDataSet *WebActivitySDS;
    TDataSource *WebActivitySource;
    TzbvSQLDataSet *WebSessionHistorySDS;
    TDataSource *WebSessionHistorySource;
    TzbvSQLDataSet *WebRequestSDS;
    TDataSource *WebRequestSource;
    TzbvSQLDataSet *WebUserStatusSDS;
    TQuery *WebIDInUseQuery;
    TQuery *WebUserNameCheckQuery;

    TPanel *TopPanel;
    TLabel *UserNameLabel;
    TDBEdit *WebuserNameEdit;
    TLabel *WebpasswordLabel;
    TDBEdit *WebpasswordEdit;
    TPopupMenu *PasswordPopupMenu;
    TMenuItem *ShowPassword1;
    TBitBtn *WebAccountBtn;
    TBitBtn *LoginBitBtn;
    TBitBtn *ResetPasswordBtn;
    TBitBtn *SaveButton;
    TBitBtn *RevertButton;
    TLabel *MemberWebStatusLabel;
    TMemo *MemberWebStatusMemo;
    TLabel *WebUserNameDetailLabel;
    TGroupBox *WebUserControlGroupBox;
    TCheckBox *WebEnableCBX;
    TCheckBox *AdminViewCBX;
    TCheckBox *ChangePasswordCBX;
    TCheckBox *OfficeStaffCBX;
    TCheckBox *BusinessRepCBX;
    TCheckBox *EarlyAccessCBX;
    TCheckBox *TwoFactorAuthCBX;
    TCheckBox *BidDisableCBX;
    TCheckBox *DuesDisableCBX;
    TPanel *WebActivityPanel;
    TzbvDBGrid *WebActivityGrid;
    TzbvDBGrid *WebSessionHistoryGrid;
    TzbvDBGrid *WebRequestGrid;
    TPageControl *WebActivityPageControl;
    TTabSheet *RequestTabSheet;
    TTabSheet *SessionTabSheet;
    TTabSheet *PaymentTabSheet;
    TDBMemo *RequestInfoMemo;
    TDBCheckBox *SuccessfulCBX;
    TDBEdit *SessionAgeEdit;
    TDBMemo *UserAgentMemo;
    TBitBtn *HighlightSessionBtn;
    TBitBtn *CancelHighlightBtn;

protected:
    /// The flag boxes in panel order.
    QList<TCheckBox *> FlagBoxes() const;
    /// The value of an option of the options set; empty when the set does not hold it.
    QString LocalOptionText(const QString &Name, bool *Exists = nullptr) const;
    bool LocalOptionOn(const QString &Name) const;
    /// A global option's text; a missing option shows the options' programmer-error box.
    QString GlobalOptionText(const QString &Name) const;
    /// A field of the owner record, or nullptr.
    TField *OwnerField(const QString &Name) const;
    void RefreshBoxes();
    void AccountScrolled();
    void ActivityCalcFields(TDataSet *DataSet);
    void SetUpActivityColumns();
    void ReopenLoginHistory();
    void ReopenRequests();
    int FlagsValue() const;
    /// The answer to another workstation's change of the account row under this one's edit:
    /// a changed password is kept as it is there (skip; the flags that go with it too), else
    /// this user's flag changes are applied to the row's current flags (correct).
    void AccountConcurrencyError(TzbvSQLDataSet *DataSet, TStringList &BadFields,
                                 TStringList &ServerFieldValues, TReconcileAction &Action);

    bool FStatusChecking = false;
    bool FWebPasswordHashed = false;
    bool FWebPasswordCaseSensitive = false;
    QString FNewPassword;

private:
    void build();
    void buildActivity(QWidget *Parent);
    void newAccountRecord();
    void afterAccountPost();
    void beforeAccountPost();
    void runAccountPost(const QString &UserName);

    QString FDatabaseName;
    QPointer<TDataSource> FMainDataSource;
    TWebRequestTranslator *FWebRequestTranslator;
    QPointer<TzbvNoFormOptions> FLocalOption;
    bool FHighlightMode = false;
    QString FHighlightSessionId;
    int FActivityRecNo = 0;
    bool FWebPasswordHidden = false;
    bool FDoNotMaskPasswordEdit = false;
    QString FWebUrl;
    TWebUserEditorMode FMode = wueNone;
    bool FProgrammerChangingBoxes = false;
    bool FHookedUp = false;
    std::unique_ptr<IOptionsAdapter> FOptionsAdapter;
    std::unique_ptr<TWebLoginHelper> FLoginHelper;
    TWebLoginProgress *FLoginProgress = nullptr;
};

/// The member as the web user: the member table id is the key; reads the status option.
class TCustDuesWebUserEditorForm : public TCustWebUserEditorForm
{
    Q_OBJECT

public:
    using TCustWebUserEditorForm::TCustWebUserEditorForm;

    QVariant WebUserId() const override;
    TWebUserType WebUserType() const override { return wutMember; }
    QString GetNewWebUserName() override;
    QString GetNewWebUserPassword() override;
    void HookUpDetails(TDataSource *DataSource) override;
};

/// The member window's editor: user name from the home e-mail, a generated password, the Login
/// button always there and the administrative-view box only for administrators.
class TWebUserEditorForm : public TCustDuesWebUserEditorForm
{
    Q_OBJECT

public:
    using TCustDuesWebUserEditorForm::TCustDuesWebUserEditorForm;

    QString GetNewWebUserName() override;
    QString GetNewWebUserPassword() override;
    bool ShouldLoginBitBtnBeVisible() override { return true; }
    /// The administrative-view box only for SUPER_ADMIN or SYSDBA (set by the host).
    bool ShouldAdminViewCBXBeVisible() override;
    /// The organisation's mail domain of generated user names (site setting).
    QString MailDomain;
    /// The current role is SUPER_ADMIN or the user is SYSDBA.
    bool Administrator = false;
};
