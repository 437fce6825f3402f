#include "imports/ImportsInstall.h"

#include "imports/FlexImport.h"
#include "imports/FormStackRecordHandlers.h"
#include "imports/OnlineFormsReportHelper.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "members/CustYvqMemberNew.h"

void InstallImportForms()
{
    InstallFlexImportForms();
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
