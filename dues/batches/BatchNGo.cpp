/*
 * Adapts the general batch window of TCustomBatchNGoForm to this edition: it hides some inherited
 * controls, adds buttons, a grid menu and a summary query, and supplies its own columns, row
 * colours and search limits. The constructor builds and wires the controls once, and FormCreate
 * then publishes the form through the global pointer. RefreshPeriodSettings loads the last batch
 * ID, which the batch grid's colouring reads later. The date and ownership limits come from the
 * shared permission record at each call, so a change there shows the next time a condition is
 * built.
 */
#include "dues/batches/BatchNGo.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/batches/BatchSelection.h"
#include "dues/batches/DuesActivity.h"
#include "dues/data/Data.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>

using namespace dues;
namespace bwmsg = dues::batchwin_messages;

// Null until FormCreate has run and again after the published form is destroyed, so users of it
// must test it.
TBatchNGoForm *BatchNGoForm = nullptr;

namespace {

const QString batchNGoClosedMessage =
    QStringLiteral("This batch has been closed, and no transactions can be edited.");
const QString batchNGoNothingToEdit = QStringLiteral("Nothing to edit.");

// Zero means "no date" in the permission record. It becomes a null QDate here, so the range code
// sees an unset limit and not the calendar day that zero converts to.
QDate batchNGoDate(TDateTime value)
{
    return value.value() == 0 ? QDate() : value.toDate();
}

// The parent owns the button. The caller still has to place it in a layout and set its click
// handler.
TButton *batchNGoButton(QWidget *parent, const char *name, const QString &caption,
                        const QString &hint)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetHint(hint);
    return button;
}

} // namespace

TBatchNGoForm::TBatchNGoForm(QWidget *AOwner) : TCustomBatchNGoForm(AOwner)
{
    setObjectName(QStringLiteral("BatchNGoForm"));
    SetCaption(bwmsg::SEditionCaption);
    // These controls are hidden, not deleted, so inherited code that touches them still finds
    // valid pointers. The casts give the list one common pointer type.
    for (QWidget *hidden :
         {static_cast<QWidget *>(ReceiptsBtn), static_cast<QWidget *>(BatchDetailsBtn),
          static_cast<QWidget *>(RepeatInsertBtn), static_cast<QWidget *>(AddPersonBtn),
          static_cast<QWidget *>(ViewTransGroup)})
        hidden->setVisible(false);
    NewBatchBtn->SetHint(QStringLiteral("Start a new batch of individual Payments"));

    // The cast is unchecked: the panel's layout must be a QBoxLayout, because insertWidget at an
    // index is needed below.
    auto *batchButtons = static_cast<QBoxLayout *>(BatchButtonPanel->layout());
    NewDCOBatchBtn =
        batchNGoButton(BatchButtonPanel, "NewDCOBatchBtn", QStringLiteral("New DCO Batch"),
                       QStringLiteral("Start a new Dues Checkoff Batch"));
    // Index plus one places the button right after its neighbour. A neighbour that is not in this
    // layout has index -1, which would put the new button first.
    batchButtons->insertWidget(batchButtons->indexOf(NewBatchBtn) + 1, NewDCOBatchBtn);
    VoidsBtn = batchNGoButton(BatchButtonPanel, "VoidsBtn", QStringLiteral("Voids"),
                              QStringLiteral("Press to see transaction journals"));
    batchButtons->insertWidget(batchButtons->indexOf(JournalBtn) + 1, VoidsBtn);

    auto *transButtons = static_cast<QBoxLayout *>(TransButtonPanel->layout());
    VoidTransBtn =
        batchNGoButton(TransButtonPanel, "VoidTransBtn", QStringLiteral("&Void Trans"), QString());
    ImportTransBtn =
        batchNGoButton(TransButtonPanel, "ImportTransBtn", QStringLiteral("Import Trans"),
                       QStringLiteral("Import payments from file"));
    transButtons->insertWidget(transButtons->indexOf(MoveTransBtn) + 1, VoidTransBtn);
    // Needs VoidTransBtn to be in the layout already. With MoveTransBtn at index 3, Void Trans
    // goes to 4 and Import Trans to 5; in the reverse order the look-up would give -1 and Import
    // Trans would land at 0.
    transButtons->insertWidget(transButtons->indexOf(VoidTransBtn) + 1, ImportTransBtn);

    BatchPopupMenu = new QMenu(BatchGRD);
    BatchPopupMenu->setObjectName(QStringLiteral("BatchPopupMenu"));
    ChangeEmployeronDCOBatch1 =
        BatchPopupMenu->addAction(QStringLiteral("Change Employer on DCO Batch"));
    ChangeEmployeronDCOBatch1->setObjectName(QStringLiteral("ChangeEmployeronDCOBatch1"));
    ChangePaidDates1 =
        BatchPopupMenu->addAction(QStringLiteral("Change Paid From and Through dates"));
    ChangePaidDates1->setObjectName(QStringLiteral("ChangePaidDates1"));
    // Qt emits customContextMenuRequested only under this policy.
    BatchGRD->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BatchGRD, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The employer action is decided at each opening, from the current batch, and shows only
        // when that batch has an employer code. The dataset is tested first, so no field is looked
        // up while it is closed.
        TField *employer =
            BatchSDS->Active() ? BatchSDS->FindField(QStringLiteral("EMPLOYER_CODE")) : nullptr;
        ChangeEmployeronDCOBatch1->setVisible(employer && !employer->AsString().isEmpty());
        // For a scrolling grid Qt gives the point relative to the viewport, so the viewport must
        // map it; the grid's own mapping would shift the menu by the header and frame.
        BatchPopupMenu->popup(BatchGRD->viewport()->mapToGlobal(at));
    });

    BatchSummaryQuery = new TQuery(this);
    BatchSummaryQuery->setObjectName(QStringLiteral("BatchSummaryQuery"));
    BatchSummaryQuery->SetDatabaseName(MainConnectionDatabaseName);
    // The text is set once and only TBTID changes later. It has no condition on VOIDED, so voided
    // transactions are included in the count and sum.
    BatchSummaryQuery->SQL().SetText(
        QStringLiteral("Select count(*), SUM(PAYMENT_AMOUNT)\nfrom PAYMENT P\nJOIN "
                       "MEMBER_TRANSACTION MT on \n   MT.TRANSACTION_TABLE_ID = "
                       "P.TRANSACTION_TABLE_ID\nWHERE MT.TRANSACTION_BATCH_TABLE_ID = :TBTID"));

    // Turns a member function into a click handler that runs inside guarded. The returned lambda
    // copies the handler pointer, because it is called long after this constructor's locals are
    // gone.
    const auto click = [this](void (TBatchNGoForm::*handler)(TObject *)) {
        return [this, handler](TObject *Sender) { guarded([&] { (this->*handler)(Sender); }); };
    };
    NewDCOBatchBtn->OnClick = click(&TBatchNGoForm::NewDCOBatchClick);
    VoidTransBtn->OnClick = click(&TBatchNGoForm::VoidTransClick);
    ImportTransBtn->OnClick = click(&TBatchNGoForm::ImportTransClick);
    VoidsBtn->OnClick = click(&TBatchNGoForm::VoidsClick);
    // A menu action brings no TObject sender, so the form passes itself.
    connect(ChangeEmployeronDCOBatch1, &QAction::triggered, this,
            [this] { guarded([this] { ChangeEmployerClick(this); }); });
    connect(ChangePaidDates1, &QAction::triggered, this,
            [this] { guarded([this] { ChangePaidDatesClick(this); }); });
}

TBatchNGoForm::~TBatchNGoForm()
{
    // Another instance may have taken over the pointer in its own FormCreate; destroying the older
    // form must then leave it alone.
    if (BatchNGoForm == this)
        BatchNGoForm = nullptr;
}

void TBatchNGoForm::FormCreate(TObject *Sender)
{
    TCustomBatchNGoForm::FormCreate(Sender);
    BatchNGoForm = this;
    // The summary stays closed until RefreshBatchSummary gives it a batch.
    BatchSummaryQuery->Close();
}

void TBatchNGoForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TCustomBatchNGoForm::FormClose(Sender, Action);
    BatchSummaryQuery->Close();
}

// Each entry holds field name, width and title, separated by tabs: "BATCH_CODE\t24\tBatch Name"
// shows BATCH_CODE at width 24 under "Batch Name". The field names must match the batch dataset.
QStringList TBatchNGoForm::BatchGridColumns() const
{
    return {QStringLiteral("BATCH_CODE\t24\tBatch Name"),
            QStringLiteral("DESCRIPTION\t14\tType"),
            QStringLiteral("BATCH_DATE\t10\tDate"),
            QStringLiteral("BATCH_OWNER\t10\tOwner"),
            QStringLiteral("RECONCILED\t6\tClosed"),
            QStringLiteral("DEPOSIT_NUMBER\t8\tReport #"),
            QStringLiteral("DIVISION_DESCRIPTION\t14\tDivision"),
            QStringLiteral("PORT_DESCRIPTION\t14\tPort"),
            QStringLiteral("EMPLOYER_NAME\t20\tEmployer"),
            QStringLiteral("CHECK_AMOUNT\t10\tCheck Amt.")};
}

QStringList TBatchNGoForm::TransGridColumns() const
{
    return {QStringLiteral("TRANSACTION_NUMBER\t10\tTrans. #"),
            QStringLiteral("TRANSACTION_DATE\t10\tEntered On"),
            QStringLiteral("EFFECTIVE_DATE\t10\tReceived"),
            QStringLiteral("FullName\t24\tName"),
            QStringLiteral("MEMBER_ID\t11\tSSN"),
            QStringLiteral("PAYMENT_AMOUNT\t10\tAmount"),
            QStringLiteral("PAYMENT_TYPE_DESCRIPTION\t14\tPayment Method"),
            QStringLiteral("PAYMENT_NOTE\t20\tNote"),
            QStringLiteral("USER_CODE\t8\tUser")};
}

void TBatchNGoForm::RefreshPeriodSettings()
{
    // Without a central module the last batch ID keeps its value and the dates below are still
    // set.
    if (TDataForm *module = CentralDataForm()) {
        QString defaultType;
        try {
            LastBatchID = module->LocalGetLastBatchID(defaultType);
        } catch (const Exception &error) {
            MessageDlg(error.Message(), mtError, mbOK);
            // After a failed read the period dates and the selection dialog also stay as they
            // were.
            return;
        }
    }
    const QDate today = Date().toDate();
    // The period is held as the last day of the current month: on 14 February 2024 daysInMonth is
    // 29, so the text becomes 02/29/2024.
    FirstOpenPeriodDate = QDate(today.year(), today.month(), today.daysInMonth());
    WorkingPeriodDate = FirstOpenPeriodDate;
    FirstOpenPeriod = FirstOpenPeriodDate.toString(QStringLiteral("MM/dd/yyyy"));
    WorkingPeriod = FirstOpenPeriod;
    if (MyMainOptionForm)
        MyMainOptionForm->SetBatchPermissionVariables();
    SetSelectionDialogFromRecord();
}

void TBatchNGoForm::AddBatchDateRestrictions(TBoundSQL &SQL)
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    QDate from, to;
    // GetPreDeterminedRestrictions calls the same helper with the same stored dates and today.
    // Keep the two calls alike, or the search criteria and this condition would cover different
    // ranges.
    EditionBatchDateRange(batchNGoDate(record.FromBatchDate), batchNGoDate(record.TobatchDate),
                          Date().toDate(), from, to);
    AddBatchDateRange(SQL, from, to);
}

void TBatchNGoForm::AddMyBatchesOnlyCondition(TBoundSQL &SQL)
{
    TDataForm *module = CentralDataForm();
    // The user is passed apart from the text, under one parameter name for both sources, so the
    // module's condition must use that same name.
    const QString condition =
        module ? module->GetUserAllowedBatchesConditionSQL() : data_sql::SUserAllowedBatches;
    AddMyBatchesCondition(SQL, condition, data_sql::SUserAllowedBatchesParam, CurrentUser());
}

QString TBatchNGoForm::AddBatchDateSelectionMemoLine()
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    // The special line needs both dates unset; with only one of them set, the inherited text is
    // used.
    if (record.FromBatchDate.value() == 0 && record.TobatchDate.value() == 0)
        return bwmsg::SCurrentMonthLine;
    return TCustomBatchNGoForm::AddBatchDateSelectionMemoLine();
}

void TBatchNGoForm::GetPreDeterminedRestrictions(TBatchSearchCriteria &Criteria)
{
    const mainoption::TPermissionRecord &record = PermissionRecord();
    Criteria.OpenOnly = record.OpenBatchesOnlyPreference;
    // Without the restriction the criteria's dates are left as the caller set them, while the
    // other fields are overwritten every time.
    if (record.BatchDateRestriction)
        EditionBatchDateRange(batchNGoDate(record.FromBatchDate), batchNGoDate(record.TobatchDate),
                              Date().toDate(), Criteria.BatchDateFrom, Criteria.BatchDateTo);
    Criteria.MyBatchesOnly = record.MyBatchesOnlyPreference;
    Criteria.User = CurrentUser();
}

void TBatchNGoForm::SetEditTransBtnCaption(bool Closed)
{
    // Edit Trans follows the batch alone here; the payment form refuses what it cannot open.
    EditTransBtn->SetEnabled(!Closed);
    EditTransBtn->SetCaption(bwmsg::SEditTrans);
}

QStringList TBatchNGoForm::SavedLayoutItems() const
{
    return {QStringLiteral("BatchGRD.Selected"), QStringLiteral("BatchPanel.Height"),
            QStringLiteral("TransactionGrid.Selected")};
}

QColor TBatchNGoForm::BatchRowBackground(int Row) const
{
    const QVariant id = BatchValueAt(Row, QStringLiteral("TRANSACTION_BATCH_TABLE_ID"));
    // The test for 0 matters because a NULL ID converts to 0 and would match a last batch ID that
    // was never loaded. The last batch's cyan wins over the inherited colours.
    if (id.isValid() && LastBatchID != 0 && id.toInt() == LastBatchID)
        return QColor(Qt::cyan);
    return TCustomBatchNGoForm::BatchRowBackground(Row);
}

QColor TBatchNGoForm::TransRowBackground(int Row) const
{
    // Tested before the amount, so a voided negative payment gets the button colour and not
    // orange.
    if (TransValueAt(Row, QStringLiteral("VOIDED")).toString() == QStringLiteral("T"))
        return QApplication::palette().color(QPalette::Button);
    const QVariant amount = TransValueAt(Row, QStringLiteral("PAYMENT_AMOUNT"));
    // The margin keeps rounding residue from counting as negative: -0.0004 stays plain, -5.00
    // turns orange. An invalid QColor, returned below, means no special background.
    if (amount.isValid() && amount.toDouble() < -0.001)
        return QColor(255, 128, 0);
    return QColor();
}

void TBatchNGoForm::RefreshBatchSummary()
{
    // A new parameter value takes effect only when the query is opened again. For a batch without
    // payments the one row holds a count of 0 and a NULL sum.
    BatchSummaryQuery->Close();
    BatchSummaryQuery->ParamByName(QStringLiteral("TBTID")).SetAsInteger(CurrentBatchID());
    BatchSummaryQuery->Open();
}

// Refuses by exception, so a caller needs no result to test. A closed or empty dataset passes, and
// the order of the tests keeps the field from being read in that state.
void TBatchNGoForm::CheckBatchOpen()
{
    if (BatchSDS->Active() && !BatchSDS->IsEmpty() &&
        BatchSDS->FieldByName(QStringLiteral("RECONCILED"))->AsString() == QStringLiteral("T"))
        throw Exception(batchNGoClosedMessage);
}

// Stricter than CheckBatchOpen about the dataset, since a closed or empty one is refused, but it
// does not look at the batch's closed flag. An edit that needs both conditions must call both.
void TBatchNGoForm::CheckTransactionAvailable()
{
    if (!TargetTransSDS->Active() || TargetTransSDS->IsEmpty())
        throw Exception(batchNGoNothingToEdit);
}

// Also installs the dues activity form, so one call covers both windows.
void InstallBatchNGoForm()
{
    RegisterFormType<TBatchNGoForm>();
    InstallDuesActivityForm();
}
