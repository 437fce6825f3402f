#include "imports/ImportsInstall.h"

#include "framework/Formutil.h"
#include "imports/FlexImport.h"
#include "imports/FormStack.h"
#include "imports/FormStackImport.h"
#include "imports/FormStackRecordHandlers.h"
#include "imports/FormstackConfig.h"
#include "imports/OnlineFormsReportHelper.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "members/CustYvqMemberNew.h"

void InstallImportForms()
{
    InstallFlexImportForms();
    // The online-form windows the main window's "Online Forms" and "Online Forms Config" open.
    RegisterFormType<TFormStackImportForm>();
    RegisterFormType<TFormStackForm>();
    RegisterFormType<TFormstackConfigForm>();
    // The handler classes a form's handler rows may name; installing twice adds nothing.
    if (!KnownFieldHandlers().ContainsKey(QStringLiteral("TFormStackStringHandler"))) {
        AddCommonFieldHandlers();
        AddRecordFieldHandlers();
    }
    TMemberFormBaseServices services = MemberFormBaseServices();
    services.PrintOnlineForm = [](const TOnlineFormPrintRequest &request) {
        PrintOnlineFormReport(request);
    };
    SetMemberFormBaseServices(services);
}
