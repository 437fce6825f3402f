/*
 * Runs the transaction search form over a join of transactions, members, batches and payments. The
 * caller's batch restriction lives in the lookup dialog's ExtraFieldValues and follows a fixed
 * path: FormShow remembers its line in FOldBatchNumberString, SearchBtnClick lifts it or puts it
 * back before the inherited search runs, and hiding the form puts it back for the next show. The
 * settings for government IDs are read at create and again at each show.
 */
#include "framework/CustzbvTransSearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "framework/EntitySearchSupport.h"
#include "framework/core/EntitySearchRules.h"
#include "framework/csPropertySaver.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QHideEvent>

namespace {

// Field name, width and title, separated by tabs: BATCH_CODE is shown 12 wide under the title
// "Batch Name".
const QString batchColumn = QStringLiteral("BATCH_CODE\t12\tBatch Name");

// Builds the whole list anew each time, with the batch column in front when it is wanted, so
// switching it on and off cannot leave duplicates.
QStringList gridColumns(bool withBatch)
{
    QStringList columns;
    if (withBatch)
        columns << batchColumn;
    columns << QStringLiteral("TRANSACTION_NUMBER\t10\tTrans #")
            << QStringLiteral("TRANSACTION_DATE\t10\tDate") << QStringLiteral("MEMBER_ID\t11\tSSN")
            << QStringLiteral("LAST_NAME\t15\tLast") << QStringLiteral("FIRST_NAME\t12\tFirst")
            << QStringLiteral("MI\t2\tMI") << QStringLiteral("ACTIVITY_CODE\t6\tCode")
            << QStringLiteral("USER_CODE\t8\tUser") << QStringLiteral("PAYMENT_AMOUNT\t10\tAmount")
            << QStringLiteral("RECEIPT_NUMBER\t10\tReceipt #")
            << QStringLiteral("BATCH_DATE\t10\tBatch Date")
            << QStringLiteral("BATCH_OWNER\t10\tBatch Owner")
            << QStringLiteral("BATCH_PERIOD\t10\tPeriod");
    return columns;
}

} // namespace

// The inner joins drop a transaction that has no member or no batch. The outer join keeps one
// without a payment, with null amount and receipt number; a transaction with two payments gives
// two rows.
QString TransSearchBaseSQL()
{
    return QStringLiteral(
        "SELECT T.TRANSACTION_TABLE_ID, T.TRANSACTION_BATCH_TABLE_ID, T.MEMBER_TABLE_ID,\n"
        "T.ACTIVITY_CODE, T.TRANSACTION_DATE, T.USER_CODE, T.Transaction_Number,\n"
        "M.Member_ID, M.Last_Name, M.First_Name, M.MI,\n"
        "P.PAYMENT_AMOUNT, P.RECEIPT_NUMBER,\n"
        "B.Batch_Owner, B.Batch_Period, B.Batch_Code, B.Batch_Date, B.Batch_Type_Code,\n"
        "B.Reconciled\n"
        "FROM Member_Transaction T\n"
        "JOIN Member M ON T.Member_Table_ID=M.Member_Table_ID\n"
        "JOIN Transaction_Batch B ON T.Transaction_Batch_Table_ID=B.Transaction_Batch_Table_ID\n"
        "LEFT OUTER JOIN Payment P ON P.Transaction_Table_ID=T.Transaction_Table_ID");
}

TCustomzbvTransSearchForm::TCustomzbvTransSearchForm(QWidget *AOwner) : TzbvSearchForm(AOwner)
{
    using entitysearch::AddSearchEdit;
    setObjectName(QStringLiteral("zbvTransSearchForm"));
    LocalSearchQuery->SQL().SetText(TransSearchBaseSQL());
    IDEdit = AddSearchEdit(this, "IDEdit", QStringLiteral("Member SSN"),
                           QStringLiteral("MEMBER_ID"), 16, &IDLabel);
    LastNameEdit = AddSearchEdit(this, "LastNameEdit", QStringLiteral("Last Name"),
                                 QStringLiteral("LAST_NAME"), 44);
    FirstNameEdit = AddSearchEdit(this, "FirstNameEdit", QStringLiteral("First Name"),
                                  QStringLiteral("FIRST_NAME"), 72);
    MIEdit = AddSearchEdit(this, "MIEdit", QStringLiteral("MI"), QStringLiteral("MI"), 100);
    TransactionNumberEdit =
        AddSearchEdit(this, "TransactionNumberEdit", QStringLiteral("Transaction Number"),
                      QStringLiteral("Transaction_Number"), 128);
    ReceiptNumberEdit = AddSearchEdit(this, "ReceiptNumberEdit", QStringLiteral("Receipt Number"),
                                      QStringLiteral("RECEIPT_NUMBER"), 156);
    SearchAllCBX = new TCheckBox(SearchGroupBox);
    SearchAllCBX->setObjectName(QStringLiteral("SearchAllCBX"));
    SearchAllCBX->SetCaption(QStringLiteral("Search All"));
    SearchAllCBX->SetBounds(126, 186, 120, 20);
    zbvdbGrid1->SetSelected(gridColumns(false));
    PropertySaver1->SetItems({QStringLiteral("TzbvTransSearchForm.ActiveControl")});
    // Routes the click through this form's handler, because the batch restriction has to be
    // adjusted before the inherited search starts.
    SearchBtn->OnClick = [this](TObject *Sender) { SearchBtnClick(Sender); };
}

void TCustomzbvTransSearchForm::readGovIdSettings()
{
    EncryptedSSN = MainWindowEncryptedSSN();
    IsCanada = entitysearch::TransSearchIsCanada(entitysearch::MemberIDMaskOption());
}

void TCustomzbvTransSearchForm::FormCreate()
{
    TzbvSearchForm::FormCreate();
    readGovIdSettings();
}

void TCustomzbvTransSearchForm::FormShow()
{
    TzbvSearchForm::FormShow();
    readGovIdSettings();
    entitysearch::ApplyGovIdPresentation(IDLabel, IDEdit, IsCanada);
    entitysearch::DefineResultFields(this);
    // Taken at each show, since the dialog may carry other terms than last time. This relies on
    // the list holding the caller's restriction at that moment, which restoreBatchRestriction sees
    // to when the form is hidden.
    if (LookupDlg())
        FOldBatchNumberString = entitysearch::BatchRestrictionLine(LookupDlg()->ExtraFieldValues());
}

QString TCustomzbvTransSearchForm::GetEncryptedSSNValue(const QString &Value)
{
    return entitysearch::EncryptedSSNValue(EncryptedSSN, Value);
}

void TCustomzbvTransSearchForm::setBatchColumnVisible(bool Visible)
{
    zbvdbGrid1->SetSelected(gridColumns(Visible));
}

void TCustomzbvTransSearchForm::SearchBtnClick(TObject *Sender)
{
    if (TzbvDBLookupDlg *dlg = LookupDlg()) {
        // The check box is read once, so that column and restriction change together: checked
        // shows the batch column and lifts the restriction, unchecked hides the column and applies
        // the remembered line.
        const bool searchAll = SearchAllCBX->Checked();
        setBatchColumnVisible(searchAll);
        entitysearch::ApplyBatchRestriction(dlg->ExtraFieldValues(), searchAll,
                                            FOldBatchNumberString);
    }
    // Comes last so that the search meets the adjusted terms; without a lookup dialog it runs with
    // nothing to adjust.
    TzbvSearchForm::SearchBtnClick(Sender);
}

void TCustomzbvTransSearchForm::restoreBatchRestriction()
{
    // The caller's list is the caller's: a "Search All" lifts the restriction only for the
    // searches it runs, so the next show remembers the caller's restriction again.
    if (LookupDlg())
        entitysearch::ApplyBatchRestriction(LookupDlg()->ExtraFieldValues(), false,
                                            FOldBatchNumberString);
}

void TCustomzbvTransSearchForm::FormClose(TCloseAction &Action)
{
    TzbvSearchForm::FormClose(Action);
    entitysearch::StoreActiveControl(this, entitysearch::FirstSearchEdit(this));
}

void TCustomzbvTransSearchForm::hideEvent(QHideEvent *event)
{
    TzbvSearchForm::hideEvent(event);
    // When the window is merely minimized the search is still in progress, so the restriction
    // stays as the last search left it.
    if (event->spontaneous())
        return;
    restoreBatchRestriction();
    entitysearch::StoreActiveControl(this, entitysearch::FirstSearchEdit(this));
}
