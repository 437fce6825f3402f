// Start-up registration of the security forms (kept apart so that linking the user commands
// does not pull the forms in).

#include "framework/Formutil.h"
#include "shell/UsersPasswords.h"
#include "shell/security/RoleChange.h"
#include "shell/security/Security.h"

void InstallSecurityCommands()
{
    RegisterFormType<TSecurityForm>();
    RegisterFormType<TRoleChangeDlg>();
}
