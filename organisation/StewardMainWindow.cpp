/*
 * Serves two requests through the main form: showing the stored steward list report and merging
 * the steward letter. Both reach the form by one checked lookup that raises instead of returning
 * null, so the pointer is used untested. The letter asks for the main form only when no merge form
 * exists yet.
 */
#include "organisation/StewardMainWindow.h"

#include "framework/core/ChoiceServices.h"
#include "organisation/core/StewardReimbursement.h"
#include "platform/core/Exception.h"
#include "shell/CustMAIN.h"
#include "framework/core/ReportServices.h"

#include <QScopeGuard>

namespace organisation {

namespace {

TCustomMainForm *stewardMainForm()
{
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    if (!main)
        throw Exception(framework::choice_messages::SFeatureNotEnabled);
    return main;
}

} // namespace

void ShowActiveStewardsReport()
{
    TCustomMainForm *main = stewardMainForm();
    if (main->InitializeZorvanReport(steward_messages::SActiveStewardsReport, false, false,
                                     QStringLiteral("Reports")))
        main->DisplayOrPrintKZWReport(true, false, false, false, false);
}

void MergeStewardLetter(const QString &SQL, const QDate &AsOf)
{
    // A merge form already open is used as it is; one made here goes again afterwards.
    TCustomMainForm *main = nullptr;
    if (!MergeProcessForm) {
        main = stewardMainForm();
        main->InitializeMergeForm(true);
    }
    // Set only when the merge form was made in this call, so a form somebody else opened is left
    // alone.
    const bool made = main != nullptr;
    // The guard also runs when the merge raises.
    const auto free = qScopeGuard([main, made] {
        if (made)
            main->FreeMergeForm();
    });
    MergeProcessForm->PrintAutoLetterCustom(steward_messages::SStewardLetter, SQL,
                                            {{QStringLiteral("AS_OF"), AsOf}}, true);
}

} // namespace organisation
