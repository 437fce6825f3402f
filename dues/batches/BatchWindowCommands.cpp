// The batch window's commands. Finding a batch and a transaction work here; the others answer
// "Feature not enabled" until the batch operations are wired to them.

#include "dues/batches/BatchNGo.h"
#include "dues/batches/BatchSelection.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "dues/engine/SearchTrans.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/StdCtrls.h"

#include <QItemSelectionModel>

namespace bwcmsg = dues::batchwin_messages;

void TCustomBatchNGoForm::FeatureNotEnabled()
{
    ShowMessage(bwcmsg::SFeatureNotEnabled);
}

void TCustomBatchNGoForm::NewBatchClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::EditBatchClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::FindBatchClick(TObject *)
{
    dues::TBatchSearchCriteria restrictions;
    GetPreDeterminedRestrictions(restrictions);
    TzbvBatchSearchForm search(this);
    search.DoCreate();
    search.Restrictions = restrictions;
    if (search.ShowModal() != mrOk || search.ChosenBatchID() == 0)
        return;
    if (!FindBatch(search.ChosenBatchID(), search.ChosenBatchDate()))
        throw Exception(bwcmsg::SUnableToFindBatch);
    BatchBDSScrollDelayTimer();
    BatchGRD->setFocus();
    const int row = BatchSDS->RecNo() - 1;
    if (row >= 0)
        BatchGRD->selectionModel()->select(BatchGRD->model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
}

void TCustomBatchNGoForm::BatchDetailsClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::DeleteBatchClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::JournalClick(TObject *)
{
    // The base window wires no action to the journal.
}

void TCustomBatchNGoForm::ReceiptsClick(TObject *)
{
    DisplayTransactions(true);
}

void TCustomBatchNGoForm::ReconcileClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::TransListClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::LabelEnvClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::InsertTransClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::RepeatInsertClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::EditTransClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::FindTransClick(TObject *)
{
    GetMeATransactionWithinTheseBatches(
        BatchSDS, [this](int TransactionTableID, int BatchTableID, bool ShowTrans) {
            DoOnTransactionFound(TransactionTableID, BatchTableID, ShowTrans);
        });
}

void TCustomBatchNGoForm::MoveTransClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::AddPersonClick(TObject *)
{
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::EditTrans(int TransID)
{
    (void)TransID;
    FeatureNotEnabled();
}

void TCustomBatchNGoForm::HandleClosedPeriodBatch()
{
    FeatureNotEnabled();
}

int TCustomBatchNGoForm::GetBatchTableID()
{
    FeatureNotEnabled();
    return 0;
}

int TCustomBatchNGoForm::AutoCreateBatch(bool MakeDefault)
{
    (void)MakeDefault;
    FeatureNotEnabled();
    return 0;
}

// ---- the edition's commands

void TBatchNGoForm::NewDCOBatchClick(TObject *)
{
    FeatureNotEnabled();
}

void TBatchNGoForm::VoidTransClick(TObject *)
{
    FeatureNotEnabled();
}

void TBatchNGoForm::ImportTransClick(TObject *)
{
    FeatureNotEnabled();
}

void TBatchNGoForm::VoidsClick(TObject *)
{
    FeatureNotEnabled();
}

void TBatchNGoForm::ChangeEmployerClick(TObject *)
{
    FeatureNotEnabled();
}

void TBatchNGoForm::ChangePaidDatesClick(TObject *)
{
    FeatureNotEnabled();
}
