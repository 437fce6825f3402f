/*
 * Shows the charge batches above the charges of the selected one, and deletes a batch's unpaid
 * charges after a confirmation. The constructor builds the datasets, grids and buttons, FormCreate
 * attaches the handlers, and FormShow opens the batch list, so the handlers are in place before
 * the first rows arrive. Moving in the batch list restarts a one-second timer, whose handler
 * reloads the charge list for the batch then current. Counting and deleting go through
 * ChargeBatchDeletion on the update connection, not through the lists' datasets, so both lists are
 * closed and read again after a deletion.
 */
#include "processes/ChargesBatches.h"

#include "controls/core/DpiScaling.h"
#include "controls/frmProgress.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DetailView.h"
#include "processes/ProcessConnection.h"
#include "processes/core/ChargeBatchDeletion.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

namespace cbmsg = charges_batches_messages;
namespace cdmsg = processes::charge_deletion_messages;

namespace {

// The date order matters to FormShow and to the refresh after a deletion: both go to the last row,
// which is meant to be the batch with the latest date.
const QString chargeBatchSQL = QStringLiteral("SELECT * FROM CHARGE_BATCH\nORDER BY BATCH_DATE");
// The outer join keeps a charge in the list even when no member row matches it; its name columns
// are then null. Charge_Table_ID and Payment_Table_ID are not grid columns but must stay in the
// select, because ChargeDetailsBtnClick and FindChargeBtnClick read them from the current row.
const QString chargeSQL =
    QStringLiteral("SELECT C.CHARGE_BATCH_TABLE_ID, C.CHARGE_CODE, \n"
                   "              C.PAID_THRU_DATE, C.CHARGE_AMOUNT, C.CHARGE_PERIOD,\n"
                   "              C.CHARGE_DATE, M.LAST_NAME, M.FIRST_NAME, M.MI,\n"
                   "              M.NAME_SUFFIX,M.MEMBER_ID,C.Charge_Table_ID,C.Payment_Table_ID\n"
                   "FROM CHARGE C \n"
                   "Left Outer JOIN MEMBER M ON (C.MEMBER_TABLE_ID=M.MEMBER_TABLE_ID)\n"
                   "WHERE C.CHARGE_BATCH_TABLE_ID=:CHARGE_BATCH_TABLE_ID\n"
                   "Order by M.LAST_NAME, M.FIRST_NAME, M.MI");
// An item finds its description by the charge's code and the item number together. Both joins are
// inner, so an item with no matching Charge_Type_Item row is left out of the details.
const QString chargeDetailsSQL =
    QStringLiteral("Select CI.*, CTI.Description from Charge_Item CI\n"
                   "Join Charge C\n"
                   "On (C.Charge_Table_ID=CI.Charge_Table_ID)\n"
                   "Join Charge_Type_Item CTI\n"
                   "On ((C.Charge_Code=CTI.Charge_Code) and (CTI.Item_Number=CI.Item_Number))\n"
                   "where (CI.Charge_Table_ID=:Charge_Table_ID)\n"
                   "Order by  Item_Number");
// Takes a positional parameter because it runs through fb::Statement, not through a dataset with
// named ones. The outer join lets a payment without a transaction still return one row, with nulls
// in both columns, while an unknown payment returns no row; FindChargeBtnClick reports the two
// cases differently.
const QString findChargeSQL =
    QStringLiteral("Select T.Transaction_Batch_Table_ID, T.Transaction_Table_ID\n"
                   "from Payment P\n"
                   "Left Outer Join Member_Transaction T\n"
                   "on T.Transaction_Table_ID=P.Transaction_Table_ID\n"
                   "Where P.Payment_Table_ID=?");

// The dataset belongs to `owner` and is returned closed. A query with a parameter needs its value
// set before it is opened.
TzbvSQLDataSet *chargesBatchesQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    return sds;
}

TDataSource *chargesBatchesSource(QObject *owner, const char *name, TDataSet *dataSet)
{
    auto *source = new TDataSource(owner);
    source->setObjectName(QLatin1String(name));
    source->SetDataSet(dataSet);
    return source;
}

// Only the left edge varies: with a width of 110 and a gap of 8, the callers step by 118, as in 8,
// 126, 244. A wider button here means new positions for them too.
TButton *chargesBatchesButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetBounds(left, 8, 110, 27);
    return button;
}

// The charge-type period falls back to the office's period type for a code without one.
TzbvPeriodType chargesBatchesPeriodType()
{
    // Without the option there is nothing to convert, so monthly is the answer.
    if (!OptionExists(QStringLiteral("PeriodTypeStr")))
        return ptMonthly;
    // Option text that StrToPeriodType rejects also gives monthly, so a bad setting does not stop
    // a deletion that is about to start.
    try {
        return StrToPeriodType(GlobalOptionByName(QStringLiteral("PeriodTypeStr"))->AsString());
    } catch (const Exception &) {
        return ptMonthly;
    }
}

} // namespace

TCustomChargesBatchesForm::TCustomChargesBatchesForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(cbmsg::SCaption);
    ChargeBatchSDS = chargesBatchesQuery(this, "ChargeBatchSDS", chargeBatchSQL);
    ChargeBatchDS = chargesBatchesSource(this, "ChargeBatchDS", ChargeBatchSDS);
    ChargeSDS = chargesBatchesQuery(this, "ChargeSDS", chargeSQL);
    ChargeDS = chargesBatchesSource(this, "ChargeDS", ChargeSDS);
    // FullName is not a column of the query. The field is calculated: OnCalcFields fills it from
    // the name parts of the row, so those columns must stay in chargeSQL.
    auto *fullName = new TStringField(ChargeSDS);
    fullName->setObjectName(QStringLiteral("ChargeSDSFullName"));
    fullName->SetFieldName(QStringLiteral("FullName"));
    fullName->SetSize(80);
    fullName->SetFieldKind(fkCalculated);
    fullName->SetDataSet(ChargeSDS);
    ChargeSDS->OnCalcFields = [](TDataSet *DataSet) { Genutil::CalcFullMemberName(*DataSet); };
    ChargeDetailsSDS = chargesBatchesQuery(this, "ChargeDetailsSDS", chargeDetailsSQL);
    ChargeDetailsDS = chargesBatchesSource(this, "ChargeDetailsDS", ChargeDetailsSDS);

    auto *buttons = new TPanel(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    buttons->SetBevelOuter(bvNone);
    DeleteBatchBtn =
        chargesBatchesButton(buttons, "DeleteBatchBtn", QStringLiteral("Delete &Batch"), 8);
    BatchDetailsBtn =
        chargesBatchesButton(buttons, "BatchDetailsBtn", QStringLiteral("Batch Details"), 126);
    ChargeDetailsBtn =
        chargesBatchesButton(buttons, "ChargeDetailsBtn", QStringLiteral("Charge Details"), 244);
    FindChargeBtn =
        chargesBatchesButton(buttons, "FindChargeBtn", QStringLiteral("Find Charge"), 362);
    FindChargeBtn->SetHint(QStringLiteral("Search for a transaction"));
    FindBatchBtn = chargesBatchesButton(buttons, "FindBatchBtn", QStringLiteral("Find Batch"), 480);
    DeleteChargeBtn =
        chargesBatchesButton(buttons, "DeleteChargeBtn", QStringLiteral("Delete &Charge"), 598);
    for (TButton *hidden : {FindChargeBtn, FindBatchBtn, DeleteChargeBtn})
        hidden->setVisible(false);

    // The batch list has a fixed height and the charge list takes what is left: of 480 pixels, 44
    // go to the button panel and 180 to this grid, leaving about 256.
    BatchGrid = new TzbvDBGrid(this);
    BatchGrid->setObjectName(QStringLiteral("BatchGrid"));
    BatchGrid->SetReadOnly(true);
    BatchGrid->SetAlign(alTop);
    BatchGrid->SetHeight(180);
    BatchGrid->SetDataSource(ChargeBatchDS);
    // Each entry holds the field name, the column width and the title, separated by tabs; the
    // order of the entries is the order of the columns.
    BatchGrid->SetSelected({QStringLiteral("BATCH_CODE\t30\tBatch Name"),
                            QStringLiteral("BATCH_DATE\t12\tDate"),
                            QStringLiteral("BATCH_PERIOD\t12\tPeriod"),
                            QStringLiteral("BATCH_OWNER\t15\tBatch Owner")});
    ChargeGrid = new TzbvDBGrid(this);
    ChargeGrid->setObjectName(QStringLiteral("ChargeGrid"));
    ChargeGrid->SetReadOnly(true);
    ChargeGrid->SetAlign(alClient);
    ChargeGrid->SetDataSource(ChargeDS);
    ChargeGrid->SetSelected({QStringLiteral("MEMBER_ID\t11\tSSN"),
                             QStringLiteral("FullName\t30\tName"),
                             QStringLiteral("CHARGE_CODE\t10\tCharge Code"),
                             QStringLiteral("CHARGE_DATE\t12\tCharge Date"),
                             QStringLiteral("CHARGE_PERIOD\t12\tCharge Period"),
                             QStringLiteral("CHARGE_AMOUNT\t10\tCharge Amt"),
                             QStringLiteral("PAID_THRU_DATE\t12\tChargeThru Date")});

    // The class library's default timer interval: the charge list follows the batch list once
    // the user stops moving.
    ChargeTimer = new QTimer(this);
    ChargeTimer->setObjectName(QStringLiteral("ChargeTimer"));
    ChargeTimer->setSingleShot(true);
    ChargeTimer->setInterval(1000);
    SetClientWidth(760);
    SetClientHeight(480);
}

// Only the batch list's handlers are cleared, because they capture this window. Those set on
// ChargeSDS capture nothing and work on the dataset passed to them.
TCustomChargesBatchesForm::~TCustomChargesBatchesForm()
{
    // The datasets close while the window's children go; their handlers must not reach this
    // half-destroyed window.
    if (ChargeBatchSDS) {
        ChargeBatchSDS->AfterScroll = {};
        ChargeBatchSDS->AfterOpen = {};
        ChargeBatchSDS->AfterClose = {};
        ChargeBatchSDS->AfterDelete = {};
    }
}

void TCustomChargesBatchesForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    BatchGrid->Loaded();
    ChargeGrid->Loaded();
    DeleteBatchBtn->OnClick = [this](TObject *S) { DeleteBatchBtnClick(S); };
    BatchDetailsBtn->OnClick = [this](TObject *S) { BatchDetailsBtnClick(S); };
    ChargeDetailsBtn->OnClick = [this](TObject *S) { ChargeDetailsBtnClick(S); };
    FindChargeBtn->OnClick = [this](TObject *S) { FindChargeBtnClick(S); };
    connect(ChargeTimer, &QTimer::timeout, this, [this] { ChargeTimerTimer(); });
    // Starting a running timer begins its interval again. Stepping through five batches at half a
    // second each therefore queries the charges once, a second after the last step, and not five
    // times.
    ChargeBatchSDS->AfterScroll = [this](TDataSet *) { ChargeTimer->start(); };
    ChargeBatchSDS->AfterOpen = [this](TDataSet *) { UpdateButtons(); };
    ChargeBatchSDS->AfterClose = [this](TDataSet *) { UpdateButtons(); };
    ChargeBatchSDS->AfterDelete = [this](TDataSet *) { UpdateButtons(); };
    // Set again at each opening, and only if the field is found, so the format does not depend on
    // the field existing while the dataset is closed.
    ChargeSDS->AfterOpen = [](TDataSet *DataSet) {
        if (TField *amount = DataSet->FindField(QStringLiteral("CHARGE_AMOUNT")))
            amount->SetDisplayFormat(QStringLiteral("$0.00"));
    };
    UpdateButtons();
}

// Opens the batch list and goes to its end. The charge list is not opened here; it follows when
// the timer started by the scrolling runs out.
void TCustomChargesBatchesForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    ChargeBatchSDS->Open();
    ChargeBatchSDS->Last();
    UpdateButtons();
}

void TCustomChargesBatchesForm::UpdateButtons()
{
    // A closed dataset counts as having no rows. That is the state when FormCreate calls this, so
    // both buttons start disabled.
    const bool rows = ChargeBatchSDS->Active() && !ChargeBatchSDS->IsEmpty();
    DeleteBatchBtn->setEnabled(rows);
    BatchDetailsBtn->setEnabled(rows);
}

// Reads the key from the current row, so the batch list must be open and not empty. The timer and
// delete handlers test this themselves; BatchDetailsBtnClick relies on its button being enabled
// only while there are rows.
int TCustomChargesBatchesForm::currentBatchId() const
{
    return ChargeBatchSDS->FieldByName(QStringLiteral("CHARGE_BATCH_TABLE_ID"))->AsInteger();
}

void TCustomChargesBatchesForm::ChargeTimerTimer()
{
    // Needed when the deletion's refresh calls this directly: reopening the batch list may have
    // started the timer, which would otherwise load the same charges a second time.
    ChargeTimer->stop();
    if (!ChargeBatchSDS->Active() || ChargeBatchSDS->IsEmpty())
        return;
    // The parameter is read when the query opens, so an open list has to be closed first to show
    // another batch.
    ChargeSDS->Close();
    ChargeSDS->QueryParams()
        .ParamByName(QStringLiteral("CHARGE_BATCH_TABLE_ID"))
        .SetAsInteger(currentBatchId());
    ChargeSDS->Open();
}

// Count and total are queried afresh for the whole batch, so they do not depend on whether the
// charge list has caught up with the selection.
void TCustomChargesBatchesForm::BatchDetailsBtnClick(TObject *)
{
    processes::ChargeBatchDeletion deletion(processes::UpdateConnection()->Attachment());
    const processes::ChargeBatchTotals totals = deletion.BatchDetails(currentBatchId());
    MessageDlg(cdmsg::BatchDetails(totals.Count, totals.Total), mtInformation, mbOK);
}

// Loads the items of the current charge and shows them in a modal window; without a current charge
// it does nothing.
void TCustomChargesBatchesForm::ChargeDetailsBtnClick(TObject *)
{
    if (!ChargeSDS->Active() || ChargeSDS->IsEmpty())
        return;
    ChargeDetailsSDS->Close();
    ChargeDetailsSDS->QueryParams()
        .ParamByName(QStringLiteral("Charge_Table_ID"))
        .SetAsInteger(ChargeSDS->FieldByName(QStringLiteral("Charge_Table_ID"))->AsInteger());
    ChargeDetailsSDS->Open();
    // Declared before the form guard and so run after it: the items stay open for as long as the
    // view is guarded, and are closed even if showing it throws.
    const auto closeItems = qScopeGuard([this] { ChargeDetailsSDS->Close(); });
    auto *view = TForm::Create<TDetailViewForm>(this);
    th::FormGuard guard(view);
    view->SetCaption(cbmsg::SChargeDetailsCaption);
    view->SetClientWidth(ScaleInteger(400));
    view->SetClientHeight(ScaleInteger(200));
    view->SetDataSource(ChargeDetailsDS);
    view->ShowModal();
}

// Checks that the current charge's payment leads to one transaction in a batch, then shows the
// dues window if its class is registered. Each failed check raises its own message.
void TCustomChargesBatchesForm::FindChargeBtnClick(TObject *)
{
    if (!ChargeSDS->Active() || ChargeSDS->IsEmpty())
        return;
    // A null payment key marks an unpaid charge, for which there is no transaction to look up.
    TField *payment = ChargeSDS->FieldByName(QStringLiteral("Payment_Table_ID"));
    if (payment->IsNull())
        throw Exception(cdmsg::SNotPaid);
    fb::Attachment &db = processes::UpdateConnection()->Attachment();
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction t(db, o);
    fb::Statement q(db, t, findChargeSQL);
    q.setValues({payment->AsInteger()});
    fb::ResultSet r = q.openCursor();
    int rows = 0;
    // Stays true only while both keys are present in the rows read. One row with a null batch key
    // gives rows = 1 and keys = false, which passes the first test below and fails the second.
    bool keys = true;
    while (r.fetchNext()) {
        ++rows;
        keys = keys && !r.isNull(0) && !r.isNull(1);
    }
    if (rows != 1)
        throw Exception(cdmsg::SPaymentProblem);
    if (!keys)
        throw Exception(cdmsg::SCannotBeViewed);
    // The dues activity window of this edition only shows itself for these requests.
    if (const TFormType dues = FindFormType(QStringLiteral("TBatchNGoForm")))
        TFormUtility::ShowForm(dues);
}

void TCustomChargesBatchesForm::DeleteBatchBtnClick(TObject *)
{
    if (!ChargeBatchSDS->Active() || ChargeBatchSDS->IsEmpty())
        return;
    const int batch = currentBatchId();
    processes::ChargeBatchDeletion deletion(processes::UpdateConnection()->Attachment());
    // The unpaid count is both the number offered for deletion and the end of the progress bar;
    // the full count only informs the user. With 10 charges of which 7 are unpaid, the question
    // gets 7 and 10, and the bar runs to 7.
    const int chargeCount = deletion.UnpaidCount(batch);
    const int allChargeCount = deletion.BatchDetails(batch).Count;
    if (MessageDlg(cdmsg::ConfirmDelete(chargeCount, allChargeCount), mtConfirmation, mbOKCancel) !=
        mrOk)
        return;

    // Cleared only after the user has confirmed, so a cancelled deletion leaves the positions of
    // the previous one in place.
    ProgressPositions.clear();
    auto *progress = TForm::Create<TfrmProgress>(this);
    {
        th::FormGuard guard(progress);
        progress->SetMax(chargeCount);
        progress->SetPosition(0);
        progress->SetComment(cdmsg::SDeletingCharges);
        progress->Show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // The period type and the progress callback have to be set before DeleteBatch is called
        // below, as that call does the work.
        deletion.DefaultPeriodType = chargesBatchesPeriodType();
        // Runs during the deletion. Handling events here lets the progress window repaint, since
        // control does not return to the event loop until DeleteBatch ends.
        deletion.ShowProgress = [this, progress](int handled) {
            ProgressPositions << handled;
            progress->SetPosition(handled);
            QApplication::processEvents();
        };
        // Whatever was committed stays deleted, so the lists are refreshed even after an error.
        const auto refresh = qScopeGuard([this] {
            // The charge list is closed first, so if no batch remains, ChargeTimerTimer returns
            // early and the list stays closed instead of showing the deleted batch's charges.
            ChargeSDS->Close();
            ChargeBatchSDS->Close();
            ChargeBatchSDS->Open();
            ChargeBatchSDS->Last();
            ChargeTimerTimer();
        });
        deletion.DeleteBatch(batch);
        // Fills the bar even if the last reported position was lower. An exception from
        // DeleteBatch skips this and the completion message, but not the refresh or the cursor's
        // restoration.
        progress->SetPosition(chargeCount);
    }
    MessageDlg(cdmsg::SDeletingComplete, mtInformation, mbOK);
}

// Has to run before the window is requested by its class name.
void InstallChargesBatchesForm()
{
    RegisterFormType<TChargesBatchesForm>();
}
