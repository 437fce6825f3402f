#include "shell/security/RoleChange.h"

#include "data/zbvDatabase.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/core/SecurityAdmin.h"

TRoleChangeDlg::TRoleChangeDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("RoleChangeDlg"));
    SetCaption(QStringLiteral("Change Roles"));
    resize(300, 120);
    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("New Role:"));
    Label1->setGeometry(16, 20, 70, 20);
    RoleCombo = new TComboBox(this);
    RoleCombo->setObjectName(QStringLiteral("RoleCombo"));
    RoleCombo->SetStyle(csDropDownList);
    RoleCombo->setGeometry(90, 16, 190, 24);
    OKBtn = new TButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetCaption(QStringLiteral("OK"));
    OKBtn->SetDefault(true);
    OKBtn->setEnabled(false);
    OKBtn->setGeometry(110, 70, 80, 28);
    CancelBtn = new TButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetCaption(QStringLiteral("Cancel"));
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->setGeometry(200, 70, 80, 28);
    RoleCombo->OnChange = [this](TObject *) { RoleComboChange(); };
    OKBtn->OnClick = [this](TObject *) { OKBtnClick(); };
}

void TRoleChangeDlg::FormCreate()
{
    if (AppDB && AppDB->Connected())
        RoleCombo->SetItems(RolesOf(AppDB->GetCurrentUserID()));
    RoleCombo->SetItemIndex(-1);
}

QStringList TRoleChangeDlg::RolesOf(const QString &user)
{
    QStringList roles;
    fb::Attachment &a = AppDB->Attachment();
    fb::Transaction t(a);
    for (const fb::Value &v : a.queryColumn(
             t,
             QStringLiteral("Select trim(RDB$Relation_Name) from RDB$USER_PRIVILEGES where "
                            "RDB$User = ? and RDB$PRIVILEGE = 'M' ORder by RDB$Relation_Name"),
             {fb::Value(user.trimmed().toUpper())}))
        roles << v.toString();
    t.commit();
    return roles;
}

void TRoleChangeDlg::RoleComboChange()
{
    OKBtn->setEnabled(!RoleCombo->Text().trimmed().isEmpty());
}

void TRoleChangeDlg::OKBtnClick()
{
    ApplyRole(RoleCombo->Text().trimmed());
    SetModalResult(mrOk);
}

void TRoleChangeDlg::ApplyRole(const QString &role)
{
    if (role.isEmpty() || !AppDB)
        return;
    // The server grants a role to the account a connection logs in with. Staff usually reach the
    // server through the site's technical account, which is not a member of their roles: then the
    // role (one the user is a member of, as the list offers) applies to the program's rights and
    // the connection stays as it is. Only a connection under the user's own account takes the
    // role on the server.
    const QString connectionUser = AppDB->Params().Values(QStringLiteral("User_Name")).trimmed();
    if (connectionUser.compare(AppDB->GetCurrentUserID().trimmed(), Qt::CaseInsensitive) == 0)
        security::ReconnectWithRole(*AppDB, role);
    AppDB->SetCurrentRole(role);
    QString master;
    AppDB->LoadRoles(role, master);
    if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm())) {
        AppDB->ResetMenu(main->MainMenu);
        AppDB->SetDataControls(main, false, false);
        main->SetTitle();
    }
    MainWindowServices()->ShutdownSetup();
}
