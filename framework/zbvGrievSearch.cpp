/*
 * Swaps the base form's two code edits for one on GRIEVANCE_CODE, built by AddSearchEdit, which
 * returns the edit and fills GrievCodeLabel through its last argument.
 */
#include "framework/zbvGrievSearch.h"

#include "framework/EntitySearchSupport.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

TzbvGrievSearchForm::TzbvGrievSearchForm(QWidget *AOwner) : TCustomzbvGrievSearchForm(AOwner)
{
    InitialGrievLabel->SetVisible(false);
    InitialGrievEdit->SetVisible(false);
    FormalGrievLabel->SetVisible(false);
    FormalGrievEdit->SetVisible(false);
    GrievCodeEdit =
        entitysearch::AddSearchEdit(this, "GrievCodeEdit", QStringLiteral("Griev #"),
                                    QStringLiteral("GRIEVANCE_CODE"), 128, &GrievCodeLabel);
}
