#pragma once

// "Change Roles": the roles the logged-in user is a member of; OK applies the chosen role's rights.
// A main connection under the user's own account is reconnected under the role, so that the
// server enforces the role whose rights the screens apply; one under the site's technical account
// stays as it is.

#include "platform/ui/Forms.h"

class TLabel;
class TComboBox;
class TButton;

class TRoleChangeDlg : public TForm
{
    Q_OBJECT

public:
    explicit TRoleChangeDlg(QWidget *AOwner = nullptr);

    TLabel *Label1;
    TComboBox *RoleCombo;
    TButton *OKBtn;
    TButton *CancelBtn;

    /// The roles offered for `user` on the main connection.
    static QStringList RolesOf(const QString &user);
    /// Applies the chosen role (empty: nothing). Raises when the server refuses it to a connection
    /// under the user's own account.
    static void ApplyRole(const QString &role);

protected:
    void FormCreate() override;

private:
    void RoleComboChange();
    void OKBtnClick();
};
