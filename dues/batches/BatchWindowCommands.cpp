// The batch window's commands: closing and reopening, deleting, new and edited batches,
// statistics, moving and finding transactions, the journal and labels, and the payment form for
// the edition's transactions. The database work is in BatchOps; this file asks the questions
// and keeps the lists in step.

#include "dues/batches/BatchNGo.h"

#include "controls/SelectAllDateRangeDlg.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "dues/batches/BatchDateChange.h"
#include "data/zbvDatabase.h"
#include "dues/batches/BatchEntry.h"
#include "dues/batches/BatchNew.h"
#include "dues/batches/BatchOps.h"
#include "dues/batches/BatchReports.h"
#include "dues/batches/BatchSelection.h"
#include "dues/batches/DuesActivity.h"
#include "dues/batches/PaymentFileImport.h"
#include "dues/data/Data.h"
#include "dues/engine/Payment.h"
#include "dues/engine/SearchTrans.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QStackedWidget>

#include <utility>

namespace bwcmsg = dues::batchwin_messages;
namespace bomsg = batchops::messages;

namespace {

// Also forms the tail of the text built by batchWireUnsavedError, so it has to read as a complete
// sentence after the batch code.
const QString batchWireUnsavedPayment =
    QStringLiteral("A payment has been created but not saved in this batch.  Please save this "
                   "payment and try again.");
const QString batchWireNoBatchesSelected = QStringLiteral("No batch(es) selected");
const QString batchWireNoBatchToEdit = QStringLiteral("No batch selected to edit");
const QString batchWireInvalidSearch = QStringLiteral("Invalid search value");
const QString batchWireMissingSearch = QStringLiteral("Missing correct search field information.");
const QString batchWireMoveCaption = QStringLiteral("Move Transactions");
const QString batchWireMovePrompt = QStringLiteral("Select the batch to move to");
const QString batchWireVoided = QStringLiteral("Transaction has been voided");
const QString batchWireEmployerDone = QStringLiteral("Employer Change completed.");

QString batchWireSameEmployer(const QString &EmployerName)
{
    return QStringLiteral("Employer selected is the same as the existing employer (") +
           EmployerName + QStringLiteral("), please try again");
}

QString batchWireEmployerQuestion(const QString &EmployerName)
{
    return QStringLiteral("This will change the employer code, batch name, and potentially "
                          "member's current employement to reflect employer: ") +
           EmployerName + QStringLiteral(", Continue?");
}

// Returns an empty string when the dataset has no such column, so callers can't tell a missing
// column from an empty value. Reads the dataset's current row.
QString batchWireField(TDataSet *DataSet, const QString &Name)
{
    TField *field = DataSet->FindField(Name);
    return field ? field->AsString() : QString();
}

// An option that doesn't exist reads as an empty string, the same as one that is set to nothing.
QString batchWireOption(const QString &Name)
{
    TzbvNoFormOptionItem *item = GlobalOptionByName(Name);
    return item ? item->AsString() : QString();
}

/// The payment form when it is open.
TPaymentForm *batchWirePaymentForm()
{
    return qobject_cast<TPaymentForm *>(PaymentForm.data());
}

/// Opens (or shows) the payment form through the main window.
TPaymentForm *batchWireOpenPaymentForm()
{
    // The form is looked up again after the open request instead of being assumed open. With no
    // main window, or when the request leaves no payment form behind, this ends in an exception,
    // so callers may use the returned pointer without a null check.
    if (MainForm)
        MainForm->SafeOpenPaymentForm();
    TPaymentForm *form = batchWirePaymentForm();
    if (!form)
        throw Exception(bwcmsg::SFeatureNotEnabled);
    return form;
}

// For batch "A7" the text starts " Batch A7 cannot be closed.  " and goes on with the unsaved
// payment sentence.
QString batchWireUnsavedError(const QString &BatchCode)
{
    return QStringLiteral(" Batch ") + BatchCode + QStringLiteral(" cannot be closed.  ") +
           batchWireUnsavedPayment;
}

/// Raises the message of a close that changed nothing.
void batchWireCloseRefused(batchops::CloseResult Result)
{
    // Only Closed returns to the caller; every other result leaves through an exception. NotOpen
    // breaks out of the switch to the general "changed meanwhile" message, because the list
    // believed the batch was open and the database disagreed. Code placed after a call to this
    // function can therefore rely on the batch having been closed.
    switch (Result) {
    case batchops::CloseResult::Closed:
        return;
    case batchops::CloseResult::NotBalanced:
        throw Exception(bomsg::SCheckOffNotBalanced);
    case batchops::CloseResult::Busy:
        throw Exception(bomsg::SBatchBusy);
    case batchops::CloseResult::NotOpen:
        break;
    }
    throw Exception(bomsg::SBatchChangedMeanwhile);
}

/// Lists a new batch among its owner's batches, so "my batches only" shows it.
void batchWireLinkOwner(QObject *Owner, int BatchID, const QString &User)
{
    TQuery link(Owner);
    link.SetDatabaseName(MainConnectionDatabaseName);
    link.SQL().SetText(QStringLiteral("insert into USER_TRANSACTION_BATCH "
                                      "(TRANSACTION_BATCH_TABLE_ID, RDB$USER) values (:ID, :USR)"));
    link.ParamByName(QStringLiteral("ID")).SetAsInteger(BatchID);
    link.ParamByName(QStringLiteral("USR")).SetAsString(User);
    link.ExecSQL();
}

} // namespace

void TCustomBatchNGoForm::FeatureNotEnabled()
{
    ShowMessage(bwcmsg::SFeatureNotEnabled);
}

TSQLConnection &TCustomBatchNGoForm::BatchConnection()
{
    // The update attachment of the main connection, as the lists' own writes use.
    TDatabase *database = Session.FindDatabase(MainConnectionDatabaseName);
    if (!database)
        throw Exception(bwcmsg::SFeatureNotEnabled);
    // A database known to the connection services is replaced by its update attachment when it has
    // one. In the remaining cases the main connection itself is returned, so the reference is
    // valid whenever no exception was raised.
    if (ConnectionServices().IsZBVDatabase(database))
        if (TSQLConnection *update = ConnectionServices().GetUpdateDataBase(database))
            return *update;
    return *database;
}

// ---- new and edited batches (base)

void TCustomBatchNGoForm::NewBatchClick(TObject *)
{
    EditBatchWithDialog(true);
}

void TCustomBatchNGoForm::EditBatchClick(TObject *)
{
    EditBatchWithDialog(false);
}

// Drives both creating and editing: fill the dialog, show it, write the row, then rebuild the list
// and return to the batch. Nothing is written to the batch row unless the dialog ends with OK. The
// two modes differ in where the start values come from and in how the row is written: a new batch
// goes through InsertBatch, an edited one through the update statement below.
void TCustomBatchNGoForm::EditBatchWithDialog(bool NewBatch)
{
    // A period change rebuilds the list; the batch the user chose is still the one edited.
    const int chosen = CurrentBatchID();
    CheckForFirstOpenPeriodChange(false, false);
    // The search runs only when the period check has moved the list off the chosen batch. If it
    // was 14 and the list now stands on 20, batch 14 is looked up again, and failing to find it
    // stops the edit. Otherwise the dialog would silently open for batch 20.
    if (!NewBatch && chosen != 0 && CurrentBatchID() != chosen && !FindBatch(chosen, QDate()))
        throw Exception(batchWireNoBatchToEdit);
    // Cleared at the start of each run and set again only after a new batch has been written and
    // is the current one, so a cancelled dialog leaves it false.
    NewBatchCreated = false;
    IsNewBatch = NewBatch;
    if (!NewBatch) {
        if (!BatchSDS->Active() || BatchSDS->IsEmpty())
            throw Exception(batchWireNoBatchToEdit);
        // The check shows its own message for a closed period, so there is nothing left to do here
        // but leave.
        if (IsClosedPeriodBatchShown())
            return;
    }
    TSQLConnection &connection = BatchConnection();
    const QString user = CurrentUser();
    // Zero stands for "no row yet". InsertBatch supplies the real key later, and the steps after
    // the write use this variable for both modes.
    int id = NewBatch ? 0 : CurrentBatchID();
    TzbvNoFormOptionItem *unique = GlobalOptionByName(QStringLiteral("ForceUniqueBatchName"));

    TCustomBatchNewForm dialog(this);
    dialog.Connection = &connection;
    dialog.ForceUniqueName = unique && unique->AsBoolean();
    dialog.NewBatch = NewBatch;
    {
        // The inner scope ends the query before the dialog is shown. Codes are trimmed and stored
        // as the item value as well as the visible text, since the value is what chooseType
        // compares and what is saved.
        TQuery types(this);
        types.SetDatabaseName(MainConnectionDatabaseName);
        types.SQL().SetText(QStringLiteral("select BATCH_TYPE_CODE, DESCRIPTION from "
                                           "TRANSACTION_BATCH_TYPE order by BATCH_TYPE_CODE"));
        types.Open();
        for (; !types.Eof(); types.Next()) {
            const QString code = types.Fields()[0]->AsString().trimmed();
            dialog.TypeLookup->SetItemValue(dialog.TypeLookup->AddItem(code), code);
        }
        // No type is preselected. An index below zero is read back as an empty type after OK, and
        // that is a permitted outcome.
        dialog.TypeLookup->SetItemIndex(-1);
    }
    // When no item carries the code, the selection stays as it was, which is "none" at the time of
    // the call.
    const auto chooseType = [&dialog](const QString &code) {
        for (int i = 0; i < dialog.TypeLookup->count(); ++i)
            if (dialog.TypeLookup->ItemValue(i).toString() == code)
                dialog.TypeLookup->SetItemIndex(i);
    };
    // A missing column and a null both give an empty date. The charge and reference dates are
    // tested for zero before use, so the dialog's own start value stays in place when the batch
    // has none.
    const auto dateOf = [this](const QString &name) {
        TField *field = BatchSDS->FindField(name);
        return field && !field->IsNull() ? field->AsDateTime() : TDateTime();
    };
    if (NewBatch) {
        dialog.BatchOwner = user;
        dialog.SetCaption(QStringLiteral("Start New Batch"));
        dialog.cbBatchDefault->SetChecked(true);
        QString name =
            batchops::DefaultBatchName(batchWireOption(QStringLiteral("DefaultBatchNameCode")),
                                       user, Date().toDate(), PeriodText(WorkingPeriodDate), false);
        // The proposal is made only when the option forces unique names and there is a name to
        // start from. An empty default stays empty for the user to fill in.
        if (dialog.ForceUniqueName && !name.isEmpty())
            name = batchops::ProposeUniqueBatchName(connection, name, WorkingPeriodDate);
        dialog.BatchNameEDT->SetText(name);
        // NewBatchIsTimestamp decides whether the batch date carries a time of day or only the
        // day.
        dialog.BatchDateDTP->SetDateTime(NewBatchIsTimestamp ? Now() : Date());
        dialog.PeriodDTP->SetDate(TDateTime::fromDate(WorkingPeriodDate));
        LocalSetChargeDate();
    } else {
        dialog.BatchOwner = batchWireField(BatchSDS, QStringLiteral("BATCH_OWNER"));
        dialog.SetCaption(QStringLiteral("Edit Batch"));
        // LastBatchID is the user's default batch, so the box starts ticked exactly when that
        // batch is being edited.
        dialog.cbBatchDefault->SetChecked(id == LastBatchID);
        dialog.BatchNameEDT->SetText(batchWireField(BatchSDS, QStringLiteral("BATCH_CODE")));
        // Kept beside the editable name so that the dialog can tell the batch's own name from a
        // changed one.
        dialog.OriginalBatchName = dialog.BatchNameEDT->Text();
        dialog.RefEdit->SetText(batchWireField(BatchSDS, QStringLiteral("CHECK_NUMBER")));
        dialog.BatchDateDTP->SetDateTime(dateOf(QStringLiteral("BATCH_DATE")));
        if (dateOf(QStringLiteral("CHARGE_DATE")).value() != 0)
            dialog.ChargeDateDTP->SetDate(dateOf(QStringLiteral("CHARGE_DATE")));
        if (dateOf(QStringLiteral("REFERENCE_DATE")).value() != 0)
            dialog.RefDateDTP->SetDate(dateOf(QStringLiteral("REFERENCE_DATE")));
        dialog.PeriodDTP->SetDate(dateOf(QStringLiteral("BATCH_PERIOD")));
        chooseType(batchWireField(BatchSDS, QStringLiteral("BATCH_TYPE_CODE")));
    }
    dialog.OpenUserBatch(connection, NewBatch ? 0 : id);
    // Taken before the dialog is shown, as the state to compare with after OK. Only a real change
    // of the box then touches the default batch.
    const bool wasDefault = dialog.cbBatchDefault->Checked();
    BeforeShowBatchEditForm();
    dialog.SetOKButton();
    if (dialog.ShowModal() != mrOk)
        return;

    const int typeIndex = dialog.TypeLookup->ItemIndex();
    const QString type =
        typeIndex < 0 ? QString() : dialog.TypeLookup->ItemValue(typeIndex).toString();
    const QDate period = dialog.PeriodDTP->GetDate().toDate();
    const TDateTime chargeDate = dialog.ChargeDateDTP->Date();
    const TDateTime referenceDate = dialog.RefDateDTP->Date();
    if (NewBatch) {
        batchops::NewBatchRow row;
        row.Code = dialog.BatchNameEDT->Text().trimmed();
        row.TypeCode = type;
        row.Owner = user;
        row.BatchDate = dialog.BatchDateDTP->DateTime();
        row.Period = period;
        row.CheckNumber = dialog.RefEdit->Text().trimmed();
        // A zero date means "not entered" and becomes a null QDate, so that it isn't stored as a
        // real day.
        row.ChargeDate = chargeDate.value() == 0 ? QDate() : chargeDate.toDate();
        row.ReferenceDate = referenceDate.value() == 0 ? QDate() : referenceDate.toDate();
        id = batchops::InsertBatch(connection, row);
        // The link needs the key that InsertBatch has just returned, so the order of these two
        // calls is fixed.
        batchWireLinkOwner(this, id, user);
    } else {
        TQuery update(this);
        update.SetDatabaseName(MainConnectionDatabaseName);
        update.SQL().SetText(QStringLiteral(
            "update TRANSACTION_BATCH set BATCH_CODE = :CODE, BATCH_DATE = :BATCH_DATE, "
            "BATCH_TYPE_CODE = :TYPE_CODE, CHECK_NUMBER = :REF, CHARGE_DATE = :CHARGE_DATE, "
            "REFERENCE_DATE = :REFERENCE_DATE, BATCH_PERIOD = :PERIOD "
            "where TRANSACTION_BATCH_TABLE_ID = :ID"));
        update.ParamByName(QStringLiteral("CODE"))
            .SetAsString(dialog.BatchNameEDT->Text().trimmed());
        update.ParamByName(QStringLiteral("BATCH_DATE"))
            .SetAsDateTime(dialog.BatchDateDTP->DateTime());
        update.ParamByName(QStringLiteral("TYPE_CODE")).SetAsString(type);
        // An empty type is sent as null, not as an empty code.
        if (type.isEmpty())
            update.ParamByName(QStringLiteral("TYPE_CODE")).Clear();
        update.ParamByName(QStringLiteral("REF")).SetAsString(dialog.RefEdit->Text().trimmed());
        // Both optional dates follow the same rule: the value is set as a date first and then
        // cleared to null when it is zero, which means the user left it out.
        for (const auto &[name, value] :
             {std::pair{QStringLiteral("CHARGE_DATE"), chargeDate},
              std::pair{QStringLiteral("REFERENCE_DATE"), referenceDate}}) {
            update.ParamByName(name).SetAsDate(value);
            if (value.value() == 0)
                update.ParamByName(name).Clear();
        }
        update.ParamByName(QStringLiteral("PERIOD")).SetAsDate(TDateTime::fromDate(period));
        update.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        update.ExecSQL();
    }
    ProcessBatchNewForm();
    // Has to wait until the batch row exists, because for a new batch the key is known only after
    // the insert.
    dialog.ApplyUserBatch(connection, id);
    // Rebuilding the list loses the position, so the batch is looked up again by key before
    // anything that depends on the current row runs. The same sequence of reset, find, scroll
    // handling and button states follows several other commands in this window.
    ResetBatches();
    FindBatch(id, QDate());
    BatchBDSScrollDelayTimer();
    // For a new batch only a ticked box acts, so leaving it empty keeps the existing default. For
    // an edited batch only a change acts: ticked to unticked calls UpdateDefaultBatch(false),
    // while an untouched box calls nothing.
    if (NewBatch ? dialog.cbBatchDefault->Checked()
                 : dialog.cbBatchDefault->Checked() != wasDefault)
        UpdateDefaultBatch(dialog.cbBatchDefault->Checked());
    // The new batch may not be in the list that is shown, in which case another row is current and
    // must not be selected or treated as the new one.
    if (NewBatch && CurrentBatchID() == id) {
        DisplayTransactions(true);
        NewBatchCreated = true;
        // RecNo counts from 1 and the grid model from 0, so record 5 is row 4.
        BatchGRD->selectionModel()->select(BatchGRD->model()->index(BatchSDS->RecNo() - 1, 0),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    }
    SetBtnStates();
}

void TCustomBatchNGoForm::FindBatchClick(TObject *)
{
    // The window's fixed restrictions are handed to the search form, which keeps its results
    // within what this window may show.
    dues::TBatchSearchCriteria restrictions;
    GetPreDeterminedRestrictions(restrictions);
    TzbvBatchSearchForm search(this);
    search.DoCreate();
    search.Restrictions = restrictions;
    // A chosen key of zero means the form was accepted without a batch, and is treated like
    // Cancel.
    if (search.ShowModal() != mrOk || search.ChosenBatchID() == 0)
        return;
    // The batch date goes along with the key here, whereas the other commands pass an empty date
    // because their batch comes from the list already loaded.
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
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        throw Exception(bomsg::SNoBatchPresent);
    // The figures cover the whole selection, while the code in the heading starts as the current
    // batch's. Current and selected row can differ, so for a single selected batch that isn't
    // current the list is scanned for its own code.
    const QList<int> selected = SelectedBatchIDs();
    const batchops::BatchDetails details = batchops::GetBatchDetails(BatchConnection(), selected);
    QString code = batchWireField(BatchSDS, QStringLiteral("BATCH_CODE"));
    if (selected.size() == 1 && selected.first() != CurrentBatchID()) {
        for (int row = 0; row < BatchSDS->RecordCount(); ++row)
            if (BatchValueAt(row, QStringLiteral("TRANSACTION_BATCH_TABLE_ID")).toInt() ==
                selected.first())
                code = BatchValueAt(row, QStringLiteral("BATCH_CODE")).toString();
    }
    MessageDlg(batchops::FormatBatchDetails(details, selected.size(), code), mtInformation, mbOK);
}

// ---- closing and reopening (base)

void TCustomBatchNGoForm::ReconcileClick(TObject *)
{
    // The current batch decides the direction for the whole selection: if it is open, the command
    // closes, otherwise it reopens. With an open batch current and three selected, one of them
    // closed already, the question says "Close 3 selected batches?", two are closed and the third
    // is skipped.
    const bool closing = GetNonReconciled();
    if (!closing && IsClosedPeriodBatchShown())
        return;
    // The loop below moves the current row from batch to batch, so the starting batch is noted for
    // the return at the end.
    const int remembered = CurrentBatchID();
    const QList<int> selected = SelectedBatchIDs();
    if (selected.isEmpty())
        throw Exception(batchWireNoBatchesSelected);
    if (selected.size() > 1 &&
        MessageDlg((closing ? QStringLiteral("Close") : QStringLiteral("Open")) +
                       QStringLiteral(" ") + QString::number(selected.size()) +
                       QStringLiteral(" selected batches?"),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    TSQLConnection &connection = BatchConnection();
    bool changed = false;
    for (int id : selected) {
        // The state and permission checks that follow take no key and work on the current batch,
        // so the list must stand on this one first. A batch that can't be found is skipped.
        if (!FindBatch(id, QDate()))
            continue;
        // Batches already in the wanted state are passed over without a message.
        if (GetNonReconciled() != closing)
            continue;
        if (closing) {
            if (!OKToCloseBatch())
                continue;
            // Any result but Closed raises an exception here, so the line that records a change is
            // reached only after a successful close.
            batchWireCloseRefused(batchops::CloseBatch(connection, id, Now()).Result);
        } else {
            ValidateReOpenBatch();
            // The first open period is passed along so that the database step can apply the period
            // rule to each batch; the check at the top looked only at the current one.
            const batchops::ReopenResult result =
                batchops::ReopenBatch(connection, id, FirstOpenPeriodDate);
            if (result == batchops::ReopenResult::Busy)
                throw Exception(bomsg::SBatchBusy);
            if (result != batchops::ReopenResult::Reopened)
                throw Exception(bomsg::SBatchChangedMeanwhile);
        }
        changed = true;
    }
    // The list is rebuilt once after the loop, and only if some batch changed state. Rebuilding
    // inside the loop would repeat the work for each batch.
    if (changed)
        ResetBatches();
    FindBatch(remembered, QDate());
    BatchBDSScrollDelayTimer();
    SetBtnStates();
}

// Does more than answer: when the current batch lies in a closed period it also shows the message,
// so callers just return on true. An inactive or empty list counts as "not closed" and shows
// nothing.
bool TCustomBatchNGoForm::IsClosedPeriodBatchShown()
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        return false;
    const QDate period =
        BatchSDS->FieldByName(QStringLiteral("BATCH_PERIOD"))->AsDateTime().toDate();
    if (!batchops::IsClosedPeriod(period, FirstOpenPeriodDate))
        return false;
    HandleClosedPeriodBatch();
    return true;
}

// Reads the current row without checking for one, so the list must be open and standing on the
// batch in question.
void TCustomBatchNGoForm::HandleClosedPeriodBatch()
{
    const QDate period =
        BatchSDS->FieldByName(QStringLiteral("BATCH_PERIOD"))->AsDateTime().toDate();
    MessageDlg(batchops::ClosedPeriodMessage(period), mtInformation, mbOK);
}

// ---- deleting (base)

void TCustomBatchNGoForm::DeleteBatchClick(TObject *)
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        throw Exception(bomsg::SNothingToDelete);
    const int id = CurrentBatchID();
    TSQLConnection &connection = BatchConnection();
    // The wording depends on how many transactions would go with the batch. An empty question
    // means no confirmation is needed, and the delete goes ahead at once.
    const QString question =
        batchops::DeleteQuestion(batchops::CountBatchTransactions(connection, id));
    if (!question.isEmpty() && MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        return;
    batchops::DeleteBatch(connection, id);
    // No search by key follows, since the deleted batch is gone; the transactions are redisplayed
    // for whichever batch is current after the rebuild.
    ResetBatches();
    DisplayTransactions(true);
    SetBtnStates();
}

void TCustomBatchNGoForm::JournalClick(TObject *)
{
    // The base window wires no action to the journal.
}

void TCustomBatchNGoForm::ReceiptsClick(TObject *)
{
    DisplayTransactions(true);
}

void TCustomBatchNGoForm::TransListClick(TObject *)
{
    const dues::BatchReportServices services = dues::GetBatchReportServices();
    // The report functions are supplied from outside and may be unset. That case and "no current
    // batch" both end in the same "not enabled" message.
    if (!services.RunBatchReport || CurrentBatchID() == 0) {
        FeatureNotEnabled();
        return;
    }
    services.RunBatchReport(dues::STransactionListReport, CurrentBatchID());
}

void TCustomBatchNGoForm::LabelEnvClick(TObject *)
{
    const dues::BatchReportServices services = dues::GetBatchReportServices();
    if (!services.RunBatchLabels || CurrentBatchID() == 0) {
        FeatureNotEnabled();
        return;
    }
    services.RunBatchLabels(batchWireOption(QStringLiteral("MemberLabelReport")), CurrentBatchID());
}

void TCustomBatchNGoForm::InsertTransClick(TObject *)
{
    InsertThroughDuesActivity(false);
}

void TCustomBatchNGoForm::RepeatInsertClick(TObject *)
{
    InsertThroughDuesActivity(true);
}

// Insert and repeat share the same path through the dues form: open it, put it on the current
// batch, then trigger its repeat button or its new transaction handler. The batch must be opened
// first, as the new transaction is entered into it.
void TCustomBatchNGoForm::InsertThroughDuesActivity(bool Repeat)
{
    // A second click that arrives while the first is still being handled is dropped. The rollback
    // object restores the flag on every way out, including an exception, so the command can't stay
    // blocked.
    if (FAntiInsertRace)
        return;
    const QScopedValueRollback<bool> busy(FAntiInsertRace, true);
    TDuesActivityForm *dues = StartDuesForm(true);
    TzbvNoFormOptionItem *reset = GlobalOptionByName(QStringLiteral("ResetLastBatchOnTransInsert"));
    dues->OpenBatch(CurrentBatchID(), reset && reset->AsBoolean());
    if (Repeat)
        dues->RepeatBtn->Click();
    else
        dues->NewTransButtonClick(dues);
}

void TCustomBatchNGoForm::EditTransClick(TObject *)
{
    if (!TargetTransSDS->Active() || TargetTransSDS->IsEmpty())
        return;
    // The button is off while the transaction is being opened, so it can't be pressed twice.
    // SetBtnStates works out the proper state afterwards on both the normal and the exception
    // path, and the exception then continues to the caller.
    EditTransBtn->SetEnabled(false);
    try {
        EditTrans(TargetTransSDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger());
    } catch (...) {
        SetBtnStates();
        throw;
    }
    SetBtnStates();
}

void TCustomBatchNGoForm::FindTransClick(TObject *)
{
    // The search covers the batches in this list and reports its result through the callback,
    // which forwards it to DoOnTransactionFound together with the batch it belongs to.
    GetMeATransactionWithinTheseBatches(
        BatchSDS, [this](int TransactionTableID, int BatchTableID, bool ShowTrans) {
            DoOnTransactionFound(TransactionTableID, BatchTableID, ShowTrans);
        });
}

// ---- moving transactions

void TCustomBatchNGoForm::MoveTransClick(TObject *)
{
    // On the large-batch page no transactions are displayed, so there is no visible row the user
    // could have meant. The ampersand marking the shortcut key is removed from the caption before
    // it is quoted: "&Move" becomes "Move".
    if (TransMode == dues::tmLarge && TransactionPageControl->currentWidget() == LargeSheet) {
        MessageDlg(QStringLiteral("No transactions are visible.  Please use the display button to "
                                  "force display of transactions.  Select the transaction to be "
                                  "moved, and then press the \"") +
                       QString(MoveTransBtn->Caption()).remove(QLatin1Char('&')) +
                       QStringLiteral("\" button."),
                   mtInformation, mbOK);
        return;
    }
    if (!TargetTransSDS->Active() || TargetTransSDS->IsEmpty())
        throw Exception(bomsg::SNoTransactionToMove);
    // Two batches are the minimum: the one the transaction is in and one to receive it.
    if (!BatchSDS->Active() || BatchSDS->RecordCount() < 2)
        throw Exception(bomsg::SNoBatchToMoveTo);

    // The other open batches of the list with the current batch's period.
    const int from = CurrentBatchID();
    const QString period = batchWireField(BatchSDS, QStringLiteral("BATCH_PERIOD"));
    QStringList targets;
    for (int row = 0; row < BatchSDS->RecordCount(); ++row) {
        const int id = BatchValueAt(row, QStringLiteral("TRANSACTION_BATCH_TABLE_ID")).toInt();
        // A target must be another batch, still open, and in the same period. From batch 10 in one
        // period, open batch 12 in that period qualifies, while a closed batch or one in the next
        // period does not. Periods are compared as text, both sides coming from the same list
        // column.
        if (id != from &&
            BatchValueAt(row, QStringLiteral("RECONCILED")).toString() == QStringLiteral("F") &&
            BatchValueAt(row, QStringLiteral("BATCH_PERIOD")).toString() == period)
            targets << QString::number(id);
    }
    if (targets.isEmpty())
        throw Exception(bomsg::SNoBatchToMoveTo);
    TQuery choices(this);
    choices.SetDatabaseName(MainConnectionDatabaseName);
    // The keys come from the list just read, never from the user.
    choices.SQL().SetText(QStringLiteral("select BATCH_CODE, BATCH_DATE, DEPOSIT_NUMBER, "
                                         "TRANSACTION_BATCH_TABLE_ID from TRANSACTION_BATCH "
                                         "where TRANSACTION_BATCH_TABLE_ID in (") +
                          targets.join(QLatin1Char(',')) +
                          QStringLiteral(") order by BATCH_DATE, TRANSACTION_BATCH_TABLE_ID"));
    choices.Open();
    // PickRecord, when set, replaces the standard selection dialog. Either way the chosen record
    // is the query's current row on return, and the target key is read from there.
    const bool picked = PickRecord ? PickRecord(batchWireMoveCaption, batchWireMovePrompt, &choices)
                                   : GetMeADatasetRecord(batchWireMoveCaption, batchWireMovePrompt,
                                                         &choices, 0, 0, -1);
    if (!picked)
        return;
    const int target =
        choices.FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
    // Runs after the target is chosen and before the confirmation, at a point where nothing has
    // been moved yet.
    VerifyMovement();

    QList<int> moving;
    // The grid selection counts only with multi-select on and more than one row selected. With a
    // single row, the dataset's current transaction is moved instead, without a confirmation
    // question.
    if (AllowMultiSelect->isChecked() && TransactionGrid->selectionModel() &&
        TransactionGrid->selectionModel()->selectedRows().size() > 1) {
        QList<int> rows;
        for (const QModelIndex &index : TransactionGrid->selectionModel()->selectedRows())
            rows << index.row();
        // Qt doesn't promise an order for the selected rows, so they are sorted to move the
        // transactions in the order the grid shows them.
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            moving << TransValueAt(row, QStringLiteral("TRANSACTION_TABLE_ID")).toInt();
        if (MessageDlg(QStringLiteral("This will move ") + QString::number(moving.size()) +
                           QStringLiteral(" selected transactions, continue?"),
                       mtConfirmation, mbYesNo) != mrYes)
            return;
    } else {
        moving << TargetTransSDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger();
        // The hint appears when a single move goes to the same batch as the previous single move,
        // and not again while the flag stays set. Moving one transaction to batch 40 and then
        // another to batch 40 shows it on the second move. Moves of several transactions don't
        // update the remembered target.
        if (target == LastTargetBatchMoveID && !HintMultiSelectMessageShown) {
            HintMultiSelectMessageShown = true;
            MessageDlg(QStringLiteral("Hint: If you are wanting to move multiple transactions from "
                                      "one batch to another, you can right-click on the "
                                      "transaction grid and click on \"") +
                           bwcmsg::SAllowMultiSelect +
                           QStringLiteral("\".  Then you will be able to select multiple "
                                          "transactions using the shift and/or ctrl keys."),
                       mtInformation, mbOK);
        }
        LastTargetBatchMoveID = target;
    }
    MoveTransactionsTo(moving, target);
}

// The source batch is read before the refresh, which may change the current row. The refresh comes
// before the exception, so the lists show what the database really holds even when the move was
// refused.
void TCustomBatchNGoForm::MoveTransactionsTo(const QList<int> &TransIDs, int TargetBatchID)
{
    const int from = CurrentBatchID();
    const bool moved = batchops::MoveTransactions(BatchConnection(), TransIDs, from, TargetBatchID);
    bbRefreshClick();
    if (!moved)
        throw Exception(bomsg::SMoveProblem.arg(bomsg::SMoveRefused));
}

void TCustomBatchNGoForm::AddPersonClick(TObject *)
{
    DuesActivityData()->CreateANewMemberWithMemberEnterForm(true, false);
}

// The batch is opened before its transaction, so the form stands on the right batch when the
// details load. The current batch must therefore be the one holding the transaction.
void TCustomBatchNGoForm::EditTrans(int TransID)
{
    TDuesActivityForm *dues = StartDuesForm(true);
    dues->OpenBatch(CurrentBatchID(), true);
    dues->OpenTransActionAndDetails(TransID);
}

// ---- keys and automatic batches

int TCustomBatchNGoForm::GetBatchTableID()
{
    TQuery next(this);
    next.SetDatabaseName(MainConnectionDatabaseName);
    next.SQL().SetText(QStringLiteral("select NEXT_VALUE from GENERATE_TRANS_BATCH_TABLE_ID"));
    next.Open();
    return next.FieldByName(QStringLiteral("NEXT_VALUE"))->AsInteger();
}

// Creates a batch for the current user and the working period without showing a dialog, and
// returns its key. The name comes from the same option as in the dialog, but no uniqueness
// proposal is made and the type is left unset. The batch becomes the default only on request.
int TCustomBatchNGoForm::AutoCreateBatch(bool MakeDefault)
{
    const QDate today = Date().toDate();
    batchops::NewBatchRow row;
    row.ID = GetBatchTableID();
    row.Owner = CurrentUser();
    row.Code = batchops::DefaultBatchName(batchWireOption(QStringLiteral("DefaultBatchNameCode")),
                                          row.Owner, today, PeriodText(WorkingPeriodDate), true);
    row.BatchDate = Now();
    row.Period = WorkingPeriodDate;
    const int id = batchops::InsertBatch(BatchConnection(), row);
    batchWireLinkOwner(this, id, row.Owner);
    ResetBatches();
    FindBatch(id, QDate());
    if (MakeDefault)
        UpdateDefaultBatch(true);
    return id;
}

// ---- go-to-record

void TCustomBatchNGoForm::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    const QString action = Action.toUpper();
    // A missing value list, a missing name and text that isn't a whole number all raise the same
    // exception. Surrounding blanks are accepted, so " 25 " gives 25.
    const auto integer = [ValueList](const QString &Name) {
        bool ok = false;
        const int value = ValueList ? ValueList->Values(Name).trimmed().toInt(&ok) : 0;
        if (!ok)
            throw Exception(batchWireInvalidSearch);
        return value;
    };
    if (action == QStringLiteral("SEARCH")) {
        // Both keys are read before the list is moved, so a bad transaction key leaves the current
        // batch untouched. If the batch isn't in the list, nothing is opened and no message
        // appears.
        const int batch = integer(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
        const int trans = integer(QStringLiteral("TRANSACTION_TABLE_ID"));
        if (FindBatch(batch, QDate())) {
            BatchBDSScrollDelayTimer();
            EditTrans(trans);
        }
    } else if (action == QStringLiteral("RECEIPT")) {
        const int batch = integer(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
        // Goes through the button's click, so the request does whatever the receipts command does
        // in this window.
        if (FindBatch(batch, QDate()))
            ReceiptsBtn->Click();
    } else {
        MessageDlg(batchWireMissingSearch, mtError, mbOK);
    }
}

// ---- the edition's commands

void TBatchNGoForm::NewBatchClick(TObject *)
{
    EditBatchEntry(true, false);
}

void TBatchNGoForm::NewDCOBatchClick(TObject *)
{
    EditBatchEntry(true, true);
}

void TBatchNGoForm::EditBatchClick(TObject *)
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        throw Exception(batchWireNoBatchToEdit);
    EditBatchEntry(false, false);
}

// Handles new, new check-off and edited batches through one entry dialog. For a new batch the
// dialog gets prepared values and a PostBatch callback that writes the row when the dialog asks
// for it; an edited batch is passed by key. CheckOff matters only for new batches, since an edited
// one is judged by its stored type.
void TBatchNGoForm::EditBatchEntry(bool NewBatch, bool CheckOff)
{
    TDataForm *module = CentralDataForm();
    if (!module) {
        FeatureNotEnabled();
        return;
    }
    BatchEntryOptions options;
    const QString user = CurrentUser();
    int batchID = CurrentBatchID();
    bool checkOffBatch = CheckOff;
    if (NewBatch) {
        dues::BatchEntryBatch batch;
        // The key is fetched before the dialog opens. PostBatch writes the row under it, and
        // afterwards the list is searched for it to learn whether the batch was written.
        batch.BatchTableID = GetBatchTableID();
        batch.PortCode = MainForm ? MainForm->UserPort : QString();
        batch.BatchDate = Date();
        if (CheckOff) {
            batch.BatchTypeCode = batchops::SCheckOffBatchType;
        } else {
            TQuery types(this);
            types.SetDatabaseName(MainConnectionDatabaseName);
            types.SQL().SetText(
                QStringLiteral("select BATCH_TYPE_CODE from TRANSACTION_BATCH_TYPE "
                               "where DEFAULT_TYPE = 'T' order by BATCH_TYPE_CODE"));
            types.Open();
            // Without a type marked as default, type and name both stay empty. With several, the
            // first by code is used. The proposed name is the user, a blank and the date.
            if (!types.IsEmpty()) {
                batch.BatchTypeCode =
                    types.FieldByName(QStringLiteral("BATCH_TYPE_CODE"))->AsString();
                batch.BatchCode = user + QStringLiteral(" ") + DateToStr(batch.BatchDate);
            }
        }
        batchID = batch.BatchTableID;
        options.NewBatch = batch;
        // The order matters: the row must exist before the owner link, the deposit number update
        // and the saving of the remaining header can refer to it. The user and the data module
        // pointer are captured by value, so the callback doesn't depend on this function's locals.
        options.PostBatch = [this, module, user](const dues::BatchEntryBatch &Batch) {
            const QDate today = Date().toDate();
            batchops::NewBatchRow row;
            row.ID = Batch.BatchTableID;
            row.Code = Batch.BatchCode;
            row.TypeCode = Batch.BatchTypeCode;
            row.Owner = user;
            row.BatchDate = Batch.BatchDate;
            // The period is the last day of the current month: a batch entered on 10 February 2024
            // gets 29 February 2024. The base window uses its working period date instead.
            row.Period = QDate(today.year(), today.month(), today.daysInMonth());
            row.PortCode = Batch.PortCode;
            row.DivisionCode = Batch.DivisionCode;
            batchops::InsertBatch(BatchConnection(), row);
            batchWireLinkOwner(this, row.ID, user);
            TQuery deposit(this);
            deposit.SetDatabaseName(MainConnectionDatabaseName);
            deposit.SQL().SetText(
                QStringLiteral("update TRANSACTION_BATCH set OFFICE_CODE = :PORT, "
                               "DEPOSIT_NUMBER = (select NEXT_VALUE from GENERATE_DEPOSIT_NUMBER), "
                               "CREATE_DATE = :NOW where TRANSACTION_BATCH_TABLE_ID = :ID"));
            deposit.ParamByName(QStringLiteral("PORT")).SetAsString(Batch.PortCode);
            deposit.ParamByName(QStringLiteral("NOW")).SetAsDateTime(Now());
            deposit.ParamByName(QStringLiteral("ID")).SetAsInteger(Batch.BatchTableID);
            deposit.ExecSQL();
            // The rest of the header (employer, check, work period) as the dialog stores it.
            dues::BatchEntryStore(module).SaveBatch(Batch);
        };
        options.DefaultTicked = true;
    } else {
        // The stored type decides here, so an existing check-off batch gets its type locked just
        // like a new one.
        checkOffBatch = batchWireField(BatchSDS, QStringLiteral("BATCH_TYPE_CODE")) ==
                        batchops::SCheckOffBatchType;
        options.DefaultTicked = batchID == LastBatchID;
    }
    options.TypeReadOnly = checkOffBatch;
    options.FocusEmployer = NewBatch && CheckOff;
    // Keeps the total and the transactions behind the dialog up to date while payments are being
    // entered, before the dialog is left.
    options.AfterPayment = [this] {
        RefreshBatchSummary();
        DisplayTransactions(true);
    };
    const int previous = CurrentBatchID();
    const BatchEntryResult result = ShowBatchEntry(NewBatch ? 0 : batchID, options, this);
    ResetBatches();
    // A new batch that was cancelled before being written isn't in the list, so the search fails
    // and the window returns to the batch that was current before.
    if (!FindBatch(batchID, QDate()))
        FindBatch(previous, QDate());
    BatchBDSScrollDelayTimer();
    // A new batch is written by OK even when the dialog stays open for quick entry and is left
    // with Cancel afterwards; it is in the list exactly when it was written.
    if ((result.Result == mrOk || NewBatch) && result.DefaultTicked &&
        result.Batch.BatchTypeCode != batchops::SCheckOffBatchType && batchID != LastBatchID &&
        CurrentBatchID() == batchID)
        UpdateDefaultBatch(true);
    // Matching keys show that the new batch was written and is listed; only then is its row
    // selected. The row is one less than the record number.
    if (NewBatch && CurrentBatchID() == batchID) {
        const int row = BatchSDS->RecNo() - 1;
        BatchGRD->selectionModel()->select(BatchGRD->model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    }
    SetBtnStates();
}

// Closes or reopens exactly one batch, unlike the base window, which accepts several. Closing
// passes through the check-off balance, the report question, the confirmation, the window's own
// check and the unsaved payment test before anything is written, so leaving at any of these points
// keeps the batch open.
void TBatchNGoForm::ReconcileClick(TObject *)
{
    const QList<int> selected = SelectedBatchIDs();
    if (selected.isEmpty())
        throw Exception(bomsg::SNoBatchSelected);
    if (selected.size() > 1)
        throw Exception(bomsg::SMultipleBatchesSelected);
    if (CurrentBatchID() != selected.first())
        FindBatch(selected.first(), QDate());
    const int id = CurrentBatchID();
    const QString code = batchWireField(BatchSDS, QStringLiteral("BATCH_CODE"));
    TSQLConnection &connection = BatchConnection();
    TPaymentForm *payment = batchWirePaymentForm();
    bool lockPayment = false;
    if (GetNonReconciled()) {
        if (batchWireField(BatchSDS, QStringLiteral("BATCH_TYPE_CODE")) ==
            batchops::SCheckOffBatchType) {
            // The total must be fresh before it is compared, since payments may have been entered
            // since it was last read. A null sum means there is nothing to add up and counts as
            // zero.
            RefreshBatchSummary();
            const Currency total =
                BatchSummaryQuery->FieldByName(QStringLiteral("SUM"))->IsNull()
                    ? Currency()
                    : BatchSummaryQuery->FieldByName(QStringLiteral("SUM"))->AsCurrency();
            const Currency check =
                BatchSDS->FieldByName(QStringLiteral("CHECK_AMOUNT"))->AsCurrency();
            // Both amounts are rounded half up to cents first, so 100.004 balances against 100.00,
            // while 100.005 becomes 100.01 and does not.
            if (!(total.roundedHalfUp(2) == check.roundedHalfUp(2)))
                throw Exception(bomsg::SCheckOffNotBalanced);
        }
        const TModalResult print =
            MessageDlg(bomsg::SPrintPostReport, mtConfirmation, mbYesNoCancel);
        // Cancel and dismissing the question both stop the close. "No" only skips the report and
        // goes on.
        if (print == mrCancel || print == mrNone)
            return;
        if (print == mrYes)
            JournalClick(this);
        if (MessageDlg(bomsg::SAboutToClose.arg(code), mtConfirmation, mbYesNo) != mrYes)
            return;
        if (!OKToCloseBatch())
            return;
        // Only an open payment form on this same batch with changes blocks the close. Closing
        // anyway would leave the user with a payment for a batch that no longer takes one.
        if (payment && payment->CurrentBatchID == id && payment->ChangesMade())
            throw Exception(batchWireUnsavedError(code));
        batchWireCloseRefused(batchops::CloseBatch(connection, id, Now()).Result);
        // Noted now but acted on last, after the lists have been rebuilt. It stays false when the
        // payment form is shut or belongs to another batch.
        lockPayment = payment && payment->CurrentBatchID == id;
    } else {
        const batchops::ReopenResult result =
            batchops::ReopenBatch(connection, id, FirstOpenPeriodDate);
        // Nothing was changed in this case, so the lists are left alone and the current row still
        // supplies the period for the message.
        if (result == batchops::ReopenResult::ClosedPeriod) {
            HandleClosedPeriodBatch();
            return;
        }
        if (result == batchops::ReopenResult::Busy)
            throw Exception(bomsg::SBatchBusy);
        if (result != batchops::ReopenResult::Reopened)
            throw Exception(bomsg::SBatchChangedMeanwhile);
    }
    ResetBatches();
    FindBatch(id, QDate());
    BatchBDSScrollDelayTimer();
    SetBtnStates();
    if (lockPayment)
        payment->LockDownForm();
}

void TBatchNGoForm::DeleteBatchClick(TObject *)
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        throw Exception(bomsg::SNothingToDelete);
    const int id = CurrentBatchID();
    TSQLConnection &connection = BatchConnection();
    const QString question =
        batchops::DeleteQuestion(batchops::CountBatchTransactions(connection, id));
    if (!question.isEmpty() && MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        return;
    batchops::DeleteBatch(connection, id);
    // Shown only after the delete has returned, so an exception from it prevents the message.
    ShowMessage(bomsg::SBatchDeleted);
    ResetBatches();
    DisplayTransactions(true);
    SetBtnStates();
}

void TBatchNGoForm::JournalClick(TObject *)
{
    // The journal of this window is the transaction list report. The call names the base class, so
    // it runs that version directly. Answering yes to the report question in ReconcileClick ends
    // up here as well.
    TCustomBatchNGoForm::TransListClick(this);
}

void TBatchNGoForm::InsertTransClick(TObject *)
{
    CheckBatchOpen();
    const int id = CurrentBatchID();
    TPaymentForm *payment = batchWireOpenPaymentForm();
    // The batch must be set before the new button is pressed, because the payment started by the
    // click belongs to the form's current batch.
    payment->CurrentBatchID = id;
    payment->NewBtn->Click();
}

void TBatchNGoForm::EditTransClick(TObject *)
{
    CheckBatchOpen();
    CheckTransactionAvailable();
    EditTrans(TargetTransSDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger());
}

void TBatchNGoForm::EditTrans(int TransID)
{
    batchWireOpenPaymentForm()->OpenExistingPayment(TransID);
}

// Repeating has no separate path in this window and starts a new payment just like
// InsertTransClick.
void TBatchNGoForm::RepeatInsertClick(TObject *Sender)
{
    InsertTransClick(Sender);
}

void TBatchNGoForm::VoidTransClick(TObject *)
{
    CheckTransactionAvailable();
    TDataForm *module = CentralDataForm();
    if (!module) {
        FeatureNotEnabled();
        return;
    }
    const auto field = [this](const QString &Name) { return TargetTransSDS->FieldByName(Name); };
    TField *amount = field(QStringLiteral("PAYMENT_AMOUNT"));
    // A closed batch is asked about as posted money; the void is the only way to undo it.
    const bool voided =
        module->VoidThisTransaction(field(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger(),
                                    field(QStringLiteral("PAYMENT_TABLE_ID"))->AsInteger(),
                                    batchWireField(BatchSDS, QStringLiteral("RECONCILED")),
                                    field(QStringLiteral("VOIDED"))->AsString(),
                                    field(QStringLiteral("TRANSACTION_DATE"))->AsDateTime(),
                                    amount->IsNull() ? Currency() : amount->AsCurrency());
    // A false result covers a void that wasn't carried out, so neither the refresh nor the
    // "voided" message may follow.
    if (!voided)
        return;
    DisplayTransactions(true);
    ShowMessage(batchWireVoided);
}

void TBatchNGoForm::ImportTransClick(TObject *)
{
    TDataForm *module = CentralDataForm();
    if (!module) {
        FeatureNotEnabled();
        return;
    }
    // A false result ends the command without rebuilding the lists. After a true one the list is
    // reloaded and returned to the batch that was current.
    if (!RunPaymentImport(module, BatchSDS, this))
        return;
    const int id = CurrentBatchID();
    ResetBatches();
    FindBatch(id, QDate());
    BatchBDSScrollDelayTimer();
    SetBtnStates();
}

void TBatchNGoForm::VoidsClick(TObject *)
{
    const QDate today = Date().toDate();
    // The proposed range runs from the first of the month to today. On 18 March 2024 the heading
    // would read "From 03/01/2024 thru 03/18/2024" if the user keeps it.
    TDateTime start = TDateTime::fromDate(QDate(today.year(), today.month(), 1));
    TDateTime end = TDateTime::fromDate(today);
    bool allDates = false;
    if (!GetMeAllOrSelectedDates(start, end, allDates, false))
        return;
    const dues::BatchReportServices services = dues::GetBatchReportServices();
    if (!services.RunVoidReport) {
        FeatureNotEnabled();
        return;
    }
    const QString from = FormatDateTime(QStringLiteral("mm/dd/yyyy"), start);
    const QString to = FormatDateTime(QStringLiteral("mm/dd/yyyy"), end);
    services.RunVoidReport(dues::STransactionVoidListReport, start.toDate(), end.toDate(),
                           QStringLiteral("From ") + from + QStringLiteral(" thru ") + to);
}

void TBatchNGoForm::ChangeEmployerClick(TObject *)
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        throw Exception(bomsg::SNoBatchSelected);
    const int id = CurrentBatchID();
    // Kept apart from the working copy, which the selection dialog overwrites. The old code is
    // needed twice more: to detect an unchanged choice and to tell ChangeBatchEmployer what is
    // being replaced.
    const QString oldCode = batchWireField(BatchSDS, QStringLiteral("EMPLOYER_CODE")).trimmed();
    QString code = oldCode;
    QString name = batchWireField(BatchSDS, QStringLiteral("EMPLOYER_NAME")).trimmed();
    TSQLConnection &connection = BatchConnection();
    if (!GetMeAnEmployerCode(code, name, connection))
        return;
    // Both sides are trimmed, so "A10 " and "A10" count as the same employer and no change is
    // written. The message names the employer just picked.
    if (code.trimmed() == oldCode)
        throw Exception(batchWireSameEmployer(name));
    if (MessageDlg(batchWireEmployerQuestion(name), mtConfirmation, mbYesNo) != mrYes)
        return;
    batchops::ChangeBatchEmployer(connection, id, oldCode, code.trimmed());
    ResetBatches();
    FindBatch(id, QDate());
    BatchBDSScrollDelayTimer();
    SetBtnStates();
    ShowMessage(batchWireEmployerDone);
}

void TBatchNGoForm::ChangePaidDatesClick(TObject *)
{
    if (!BatchSDS->Active() || BatchSDS->IsEmpty())
        throw Exception(batchdates_messages::SNoBatchSelected);
    // The date dialog does its own work on the batch, and no list is rebuilt here afterwards.
    UpdateBatchDates(BatchConnection(), CurrentBatchID(), this);
}
