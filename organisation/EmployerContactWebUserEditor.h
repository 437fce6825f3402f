#pragma once

// The web-portal accounts of employer contacts, on the employer form's Web page: the account of
// the contact chosen in the employer form's personnel list, its user name (the contact's e-mail
// where there is one), a generated password that is stored only as the portal's hash and never
// shown, and the "Employer Admin" flag (OVERRIDE_FLAGS bit 256).

#include "platform/ui/ExtCtrls.h"

class TBitBtn;
class TDBEdit;
class TDataSet;
class TDataSource;
class TLabel;
class TzbvSQLDataSet;
class TCheckBox;

/// The account editor of employer contacts. Stands in for the portal's generic account editor:
/// the operations below are the ones the employer form and its contacts rely on.
class TCustEmployerContactWebUserEditorForm : public TPanel
{
    Q_OBJECT

public:
    explicit TCustEmployerContactWebUserEditorForm(QWidget *parent = nullptr);
    ~TCustEmployerContactWebUserEditorForm() override;

    /// Binds the editor to the database and to the contact list it follows.
    void HookUpDetails(const QString &DatabaseName, TDataSource *MasterSource);

    virtual QString GetMasterFieldName() const;
    virtual void EstablishMasterDetail(TDataSource *MasterSource);
    /// The OVERRIDE_FLAGS bit a flag box stands for; 0 for a box the editor does not know.
    virtual int GetTheBitForCBX(TCheckBox *FlagBox) const;
    virtual void SetWebUserId();
    /// The message that keeps the account from being written, or empty.
    virtual QString ValidWebUserRecord() const;
    virtual bool ShouldBidDisableCBXBeVisible() const { return false; }
    virtual bool ShouldWebAccountBtnBeEnabled() const;
    virtual int WebUserId() const;
    virtual int WebUserType() const;
    virtual void ShowAlternateUsername();
    virtual bool ShouldEmployerAdminCBXBeVisible() const { return true; }
    virtual int GetMasterEmployerContactTableId() const;
    /// Positions the contact list on the contact and keeps its e-mail.
    virtual void LoadEmployerContact(int Id, const QString &ContactEmail);
    virtual QString GetNewWebUserName();
    virtual QString GetNewWebUserPassword();
    virtual bool NeedsNewLogin() const { return false; }

    /// The contact list; raises when no list is bound.
    TDataSet *GetMasterDataset() const;
    TzbvSQLDataSet *WebUserSDS;
    TDataSource *WebUserSource;

    /// Creates the contact's account (new name, generated password, flags) and writes it.
    void WebAccountBtnClick();
    /// Gives the account a new generated password.
    void NewPasswordBtnClick();
    void SaveBtnClick();
    void RevertBtnClick();
    /// Account row being edited.
    bool Editing() const;
    /// Refreshes the controls from the account row.
    void UpdateControls();

    TLabel *UserNameLabel;
    TDBEdit *WebuserNameEdit;
    TLabel *WebUserNameDetailLabel;
    TLabel *WebpasswordLabel;
    TLabel *WebpasswordEdit;
    TCheckBox *EmployerAdminCBX;
    TBitBtn *WebAccountBtn;
    TBitBtn *NewPasswordBtn;
    TBitBtn *SaveBtn;
    TBitBtn *RevertBtn;

    /// The organisation's mail domain of generated user names (site setting).
    QString MailDomain;
    /// The employer the accounts belong to.
    QString EmployerCode;

protected:
    QString m_contactEmail;
    bool m_contactFound = false;

private:
    void employerAdminClicked();
    TDataSource *m_master = nullptr;
    QString m_databaseName;
    bool m_loading = false;
};

class TEmployerContactWebUserEditorForm : public TCustEmployerContactWebUserEditorForm
{
    Q_OBJECT

public:
    using TCustEmployerContactWebUserEditorForm::TCustEmployerContactWebUserEditorForm;
};
