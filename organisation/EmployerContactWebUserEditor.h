#pragma once

// The web-portal accounts of employer contacts, on the employer form's Web page: the portal's
// account editor for the contact chosen in the employer form's personnel list, with the
// contact's e-mail as user name and the "Employer Admin" flag (OVERRIDE_FLAGS bit 256).

#include "online/WebUserEditor.h"

class TCheckBox;
class TDataSet;
class TDataSource;

/// The account editor of employer contacts.
class TCustEmployerContactWebUserEditorForm : public TCustWebUserEditorForm
{
    Q_OBJECT

public:
    explicit TCustEmployerContactWebUserEditorForm(QWidget *parent = nullptr);

    using TCustWebUserEditorForm::HookUpDetails;
    /// Binds the editor to the database and to the contact list it follows.
    void HookUpDetails(const QString &DatabaseName, TDataSource *MasterSource);

    QString GetMasterFieldName() const override;
    void EstablishMasterDetail(TDataSource *MasterSource) override;
    int GetTheBitForCBX(QObject *FlagBox) const override;
    void SetWebUserId() override;
    bool ValidWebUserRecord() override;
    bool ShouldBidDisableCBXBeVisible() override { return false; }
    bool ShouldWebAccountBtnBeEnabled() override;
    QVariant WebUserId() const override;
    TWebUserType WebUserType() const override { return wutEmployerContact; }
    bool AllowAlternateUsername() override;
    void ShowAlternateUsername() override;
    void HookUpDetails(TDataSource *DataSource) override;
    int BuildWebUserControlGroupBox() override;
    QString GetWebUserEmail() const override;
    virtual bool ShouldEmployerAdminCBXBeVisible() { return true; }
    virtual int GetMasterEmployerContactTableId() const;
    /// Positions the contact list on the contact and keeps its e-mail.
    virtual void LoadEmployerContact(int Id, const QString &ContactEmail);

    /// The contact list; raises when no list is bound.
    TDataSet *GetMasterDataset() const;
    /// The employer form's Save and Revert for a pending account edit.
    void SaveBtnClick();
    void RevertBtnClick();

    TCheckBox *EmployerAdminCBX;

    /// The organisation's mail domain of generated user names (site setting).
    QString MailDomain;
    /// The employer the accounts belong to.
    QString EmployerCode;

protected:
    QString m_contactEmail;
    bool m_contactFound = false;
};

class TEmployerContactWebUserEditorForm : public TCustEmployerContactWebUserEditorForm
{
    Q_OBJECT

public:
    using TCustEmployerContactWebUserEditorForm::TCustEmployerContactWebUserEditorForm;

    QString GetNewWebUserName() override;
    QString GetNewWebUserPassword() override;
    int NeedsNewLogin() const override { return 0; }
    bool ShouldLoginBitBtnBeVisible() override { return true; }
    bool ShouldSaveButtonBeVisible() override { return true; }
    bool ShouldRevertButtonBeVisible() override { return true; }
};
