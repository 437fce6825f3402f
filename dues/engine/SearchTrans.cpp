/*
 * Runs the modal transaction search over a list of batches and widens its "my batches" condition
 * with the user's port. GetMeATransactionWithinTheseBatches makes the shared form on first use,
 * gives it the caller's batches or has it build its own list, then calls Initialize and shows it.
 * The form outlives the call, so whatever depends on the caller is set again each time.
 */
#include "dues/engine/SearchTrans.h"

#include "dues/data/Data.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QScopeGuard>

using namespace dues;

QPointer<TSearchTransForm> SearchTransForm;

TSearchTransForm::TSearchTransForm(QWidget *AOwner) : TCustomSearchTransForm(AOwner)
{
    setObjectName(QStringLiteral("SearchTransForm"));
    QuickLabel->SetCaption(QStringLiteral("SIN or Last Name"));
}

void TSearchTransForm::AddMyBatchesOnlyCondition(TBoundSQL &TargetStrings)
{
    TTransSearchScope scope = Scope();
    scope.MyBatchesIncludePort = true;
    if (TDataForm *module = CentralDataForm())
        scope.UserPort = module->UserPort;
    // The main window's port, when it has one, replaces the port just taken from the data module.
    if (MainForm && !MainForm->UserPort.isEmpty())
        scope.UserPort = MainForm->UserPort;
    // Both restrictions are switched off in this local copy, so the condition is built without
    // them.
    scope.Permissions.OpenBatchesOnlyPreference = false;
    scope.Permissions.BatchDateRestriction = false;
    AddPreferenceConditions(TargetStrings, scope);
}

namespace {

/// The caller's batches, its current row the starting one; its position is kept.
QList<TSearchBatch> callerBatches(TDataSet *dataSet, int &current)
{
    QList<TSearchBatch> batches;
    current = 0;
    if (!dataSet->Active() || dataSet->IsEmpty())
        return batches;
    const int start =
        dataSet->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
    const TBookmark mark = dataSet->GetBookmark();
    dataSet->DisableControls();
    // Runs on a normal return and on an exception alike, so the caller's controls cannot stay
    // disabled after a failed read.
    const auto restore = qScopeGuard([dataSet, &mark] {
        dataSet->GotoBookmark(mark);
        dataSet->EnableControls();
    });
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        TSearchBatch batch;
        batch.TableID =
            dataSet->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
        batch.Code = dataSet->FieldByName(QStringLiteral("BATCH_CODE"))->AsString();
        // The size before the append is this batch's index: with keys 12, 15, 19 and the cursor on
        // 15, current becomes 1.
        if (batch.TableID == start)
            current = int(batches.size());
        batches << batch;
    }
    return batches;
}

} // namespace

int GetMeATransactionWithinTheseBatches(TDataSet *InBatchDataset,
                                        const TTransactionFoundEvent &DoOnTransactionFound)
{
    if (!SearchTransForm)
        SearchTransForm = TForm::Create<TSearchTransForm>(nullptr);
    TSearchTransForm *form = SearchTransForm;
    if (InBatchDataset) {
        int current = 0;
        form->SetBatches(callerBatches(InBatchDataset, current), current);
    } else {
        form->BuildValidBatchBDS();
    }
    form->StayOpenCB->SetVisible(bool(DoOnTransactionFound));
    form->SearchInRG->SetItemIndex(0);
    form->SearchInRG->SetVisible(true);
    form->Initialize();
    int result = -1;
    // Each GoTo overwrites the result, so closing a dialog that stayed open still answers the last
    // transaction found.
    do {
        if (form->ShowModal() != mrOk)
            break;
        if (DoOnTransactionFound)
            DoOnTransactionFound(form->FoundTransactionID, form->FoundBatchID,
                                 form->ShowTransCB->Checked());
        result = form->FoundTransactionID;
    } while (form->StayOpenCB->Checked());
    return result;
}
