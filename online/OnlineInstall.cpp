/*
 * Gathers the start-up wiring of the online services in one call: client handlers, address
 * corrector factory, then the district dialog and web editors.
 */
#include "online/OnlineInstall.h"

#include "framework/core/MemberStyleServices.h"
#include "online/UpdateDistrictDlg.h"
#include "online/WebModifyEditor.h"
#include "online/WebUserEditorHost.h"
#include "online/core/OnlineAddressCorrector.h"
#include "online/core/OrvekClient.h"

void InstallOnlineServices()
{
    online::InstallOrvekHandlers();
    // The factory builds a new corrector for each request.
    framework::SetAddressCorrectorFactory(
        [] { return std::make_unique<online::TOnlineAddressCorrector>(); });
    InstallUpdateDistrictDlg();
    InstallMemberWebEditor();
    InstallWebModifyEditor();
}
