#pragma once

// "Change Roles": the roles the logged-in user is a member of; OK reconnects the main connection
// under the chosen role, so that the server enforces the role whose rights the screens apply.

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
    /// Applies the chosen role (empty: nothing). Raises when the server refuses it.
    static void ApplyRole(const QString &role);

protected:
    void FormCreate() override;

private:
    void RoleComboChange();
    void OKBtnClick();
};
