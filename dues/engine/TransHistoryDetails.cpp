/*
 * Builds and shows a modal, read-only dialog with the details of one payment: its own fields, its
 * charges with a total, and a receipt button. ShowTransDetailsReadOnly creates the dialog, hands
 * it the requester and the caller's dataset, then calls OpenFor, which runs two queries for the
 * payment key and fills the edits. The left column is read from the current row of the caller's
 * dataset, while the right column and the charge grid come from the dialog's own queries. The
 * receipt button works through the requester.
 */
#include "dues/engine/TransHistoryDetails.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/HistoryGridFooter.h"
#include "dues/engine/PaymentHistory.h"
#include "dues/engine/TransLookupRules.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QLoggingCategory>
#include <memory>

namespace tdmsg = dues::history_messages;

QPointer<TTransHistoryDetailsForm> TransHistoryDetailsForm;

Q_LOGGING_CATEGORY(lcTransDetails, "tallyhall.dues.history")

namespace {

const QString SPaymentOther = QStringLiteral(
    "select * \nfrom payment_OTHER\nwhere payment_OTHER.payment_Table_id = :PaymentTableID");
// The outer join keeps a charge whose code has no Charge_Type row; it is listed, and totalled,
// with a null description. The parameter is spelled Payment_Table_ID here but PaymentTableID in
// the statement above, and OpenFor has to use each spelling as it stands.
const QString STransDetails = QStringLiteral(
    "select C.*,  CT.Description \nfrom Charge C\nLEFT OUTER JOin Charge_Type CT on   "
    "(C.Charge_code = CT.Charge_Code) \nWhere C.Payment_Table_ID = :Payment_Table_ID");

// The query is only prepared here and belongs to the owner passed in; OpenFor binds the key and
// opens it.
TQuery *detailsQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *query = new TQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

/// A field's text as the dialog shows it: dates as mm/dd/yyyy, amounts as $0.00.
QString detailsText(TDataSet *dataSet, const QString &name)
{
    // A missing, closed or empty dataset and an unknown field all end as empty text, so an edit is
    // blanked instead of keeping an earlier value.
    TField *field =
        dataSet && dataSet->Active() && !dataSet->IsEmpty() ? dataSet->FindField(name) : nullptr;
    if (!field || field->IsNull())
        return QString();
    // The field's type picks the format, not its name: a currency value of 12.5 shows as $12.50,
    // and a text field is trimmed.
    switch (field->DataType()) {
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
        return FormatDateTime(QStringLiteral("mm/dd/yyyy"), field->AsDateTime());
    case ftBCD:
    case ftFMTBcd:
    case ftCurrency:
        return FormatCurr(QStringLiteral("$0.00"), field->AsCurrency());
    default:
        return field->AsString().trimmed();
    }
}

} // namespace

TTransHistoryDetailsForm::TTransHistoryDetailsForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("TransHistoryDetailsForm"));
    SetCaption(tdmsg::SDetailsCaption);
    SetPosition(poMainFormCenter);
    SetClientWidth(760);
    SetClientHeight(490);

    PaymentOtherQry = detailsQuery(this, "PaymentOtherQry", SPaymentOther);
    TransDetailsSDS = detailsQuery(this, "TransDetailsSDS", STransDetails);
    TransDetailsDS = new TDataSource(this);
    TransDetailsDS->setObjectName(QStringLiteral("TransDetailsDS"));
    TransDetailsDS->SetDataSet(TransDetailsSDS);

    auto *fields = new TPanel(this);
    fields->setObjectName(QStringLiteral("FieldsPanel"));
    fields->SetAlign(alTop);
    // Tall enough for the longer list: its eleventh row starts at 8 + 10 * 21 = 218 and ends at
    // 238. Another row would end at 259 and needs a taller panel.
    fields->SetHeight(250);
    fields->SetBevelOuter(bvNone);
    // The first name of each pair is both the dataset field to read and the stem of the control
    // names. This list becomes column 0, filled from TransactionSource.
    const std::initializer_list<std::pair<const char *, const char *>> source{
        {"TRANSACTION_DATE", "Payment Date"},
        {"RECEIPT_NUMBER", "Receipt"},
        {"CHECK_NUMBER", "Check #"},
        {"TOTAL_PAYMENT_AMOUNT", "Amt. Rcvd."},
        {"USER_CODE", "Staff"},
        {"PAYMENT_TYPE", "Payment Type"},
        {"PORT_CODE", "Port"},
        {"ADJUSTMENT_CODE", "Adjustment"},
        {"DEPOSIT_DATE", "Deposited"},
        {"PAYMENT_NOTE", "Payment Note"},
        {"EMPLOYER_NAME", "Employer"}};
    int row = 0;
    for (const auto &[field, caption] : source)
        addEdit(fields, field, QLatin1String(caption), 0, row++);
    // These become column 1 and are filled from PaymentOtherQry, so a name added here must be a
    // column of payment_OTHER or its edit stays blank.
    const std::initializer_list<std::pair<const char *, const char *>> other{
        {"TEMP_RECEIPT_NUMBER", "Temp. Receipt"},
        {"OLD_RECEIPT_NUMBER", "Old Receipt"},
        {"MEDICAL_WAIVER_FROM", "Med. Wvr. From"},
        {"MEDICAL_WAIVER_TO", "Med. Wvr. To"},
        {"DATE_VOID_ADJUST", "Adjust Date"},
        {"REFUND_DATE", "Refund Date"},
        {"REFUND_CHECK_NUMBER", "Refund Check #"},
        {"VOID_ADJUST_COMMENT", "Adjustment Note"},
        {"VOIDED_BY", "Adjusted by:"}};
    row = 0;
    for (const auto &[field, caption] : other)
        addEdit(fields, field, QLatin1String(caption), 1, row++);

    auto *bottom = new TPanel(this);
    bottom->setObjectName(QStringLiteral("ButtonPanel"));
    bottom->SetAlign(alBottom);
    bottom->SetHeight(44);
    bottom->SetBevelOuter(bvNone);
    VoidLabel = new TLabel(bottom);
    VoidLabel->setObjectName(QStringLiteral("VoidLabel"));
    VoidLabel->SetAutoSize(false);
    VoidLabel->SetBounds(8, 12, 380, 18);
    VoidLabel->SetCaption(tdmsg::SVoided);
    QPalette voidPalette = VoidLabel->palette();
    voidPalette.setColor(QPalette::WindowText, Qt::red);
    VoidLabel->setPalette(voidPalette);
    // Hidden until OpenFor sets it from the caller's flag; the dialog does not work out the voided
    // state from the data.
    VoidLabel->SetVisible(false);
    bbReceipt = new TBitBtn(bottom);
    bbReceipt->setObjectName(QStringLiteral("bbReceipt"));
    bbReceipt->SetCaption(QStringLiteral("Receipt"));
    bbReceipt->SetBounds(540, 8, 100, 27);
    bbClose = new TBitBtn(bottom);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbClose->SetKind(bkClose);
    bbClose->SetBounds(650, 8, 100, 27);

    auto *chargeCaption = new TLabel(this);
    chargeCaption->setObjectName(QStringLiteral("ChargeDetailLabel"));
    chargeCaption->SetAlign(alTop);
    chargeCaption->SetCaption(QStringLiteral("Charge Detail"));
    ChargeDetailGrid = new TzbvDBGrid(this);
    ChargeDetailGrid->setObjectName(QStringLiteral("ChargeDetailGrid"));
    ChargeDetailGrid->SetReadOnly(true);
    ChargeDetailGrid->SetDataSource(TransDetailsDS);
    // Each entry holds field name, width and title, separated by tabs.
    ChargeDetailGrid->SetSelected({QStringLiteral("CHARGE_CODE\t6\tCode"),
                                   QStringLiteral("DESCRIPTION\t24\tCharge"),
                                   QStringLiteral("CHARGE_AMOUNT\t10\tAmount"),
                                   QStringLiteral("PAID_FROM_DATE\t15\tPaid From Date"),
                                   QStringLiteral("PAID_THRU_DATE\t15\tPaid Thru Date")});
    ChargeDetailFooter = new THistoryGridFooter(this, ChargeDetailGrid);
    ChargeDetailFooter->setObjectName(QStringLiteral("ChargeDetailFooter"));
    ChargeDetailFooter->SetAlign(alBottom);
    ChargeDetailFooter->SetHeight(20);
    ChargeDetailFooter->SetBevelOuter(bvNone);
    ChargeDetailGrid->SetAlign(alClient);
}

// Places one label and edit pair and files the edit under its column's list, which decides the
// dataset it is filled from. For column 1, row 2, left is 388, the label's top is 53, and the edit
// sits at 500, 50; the extra 3 lowers the label towards the middle of the edit.
void TTransHistoryDetailsForm::addEdit(QWidget *parent, const char *field, const QString &caption,
                                       int column, int row)
{
    const int left = 8 + column * 380;
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(field) + QStringLiteral("Label"));
    label->SetAutoSize(false);
    label->SetBounds(left, 8 + row * 21 + 3, 110, 18);
    label->SetCaption(caption);
    auto *edit = new TEdit(parent);
    edit->setObjectName(QLatin1String(field) + QStringLiteral("Edit"));
    edit->SetBounds(left + 112, 8 + row * 21, 250, 20);
    edit->SetReadOnly(true);
    (column == 0 ? m_sourceEdits : m_otherEdits) << qMakePair(QString::fromLatin1(field), edit);
}

void TTransHistoryDetailsForm::FormCreate()
{
    TForm::FormCreate();
    ChargeDetailGrid->Loaded();
    bbReceipt->OnClick = [this](TObject *Sender) { bbReceiptClick(Sender); };
    // The formats are applied after every open, when the result's fields can be looked up, so this
    // handler must be in place before OpenFor runs. A field the result lacks is skipped.
    TransDetailsSDS->AfterOpen = [](TDataSet *DataSet) {
        if (TField *amount = DataSet->FindField(QStringLiteral("CHARGE_AMOUNT")))
            amount->SetDisplayFormat(QStringLiteral("$0.00"));
        for (const char *name : {"PAID_FROM_DATE", "PAID_THRU_DATE"})
            if (TField *date = DataSet->FindField(QLatin1String(name)))
                date->SetDisplayFormat(QStringLiteral("mm/dd/yyyy"));
    };
}

// Looks through both columns without regard to case and answers nullptr for a name that neither
// holds, so callers must check the result.
TEdit *TTransHistoryDetailsForm::FieldEdit(const QString &FieldName) const
{
    for (const auto &list : {m_sourceEdits, m_otherEdits})
        for (const auto &[name, edit] : list)
            if (name.compare(FieldName, Qt::CaseInsensitive) == 0)
                return edit;
    return nullptr;
}

// Reads whatever row each dataset stands on, so TransactionSource must be set and PaymentOtherQry
// opened for the payment beforehand. A payment without a payment_OTHER row leaves the right column
// blank.
void TTransHistoryDetailsForm::showSourceRow()
{
    for (const auto &[name, edit] : m_sourceEdits)
        edit->SetText(detailsText(TransactionSource, name));
    for (const auto &[name, edit] : m_otherEdits)
        edit->SetText(detailsText(PaymentOtherQry, name));
}

void TTransHistoryDetailsForm::OpenFor(int PaymentTableID, bool Voided)
{
    // Closed first so that the reopening runs the statement with the new key.
    TransDetailsSDS->Close();
    TransDetailsSDS->ParamByName(QStringLiteral("Payment_Table_ID")).SetAsInteger(PaymentTableID);
    TransDetailsSDS->Open();
    PaymentOtherQry->Close();
    PaymentOtherQry->ParamByName(QStringLiteral("PaymentTableID")).SetAsInteger(PaymentTableID);
    PaymentOtherQry->Open();
    VoidLabel->SetVisible(Voided);
    showSourceRow();

    QMap<QString, QString> &texts = ChargeDetailFooter->Texts;
    try {
        // Without charges the footer texts are left untouched. Otherwise the amounts are summed
        // row by row, so 25.00 and 10.50 give $35.50.
        if (!TransDetailsSDS->IsEmpty()) {
            Decimal total;
            for (TransDetailsSDS->First(); !TransDetailsSDS->Eof(); TransDetailsSDS->Next())
                total +=
                    TransDetailsSDS->FieldByName(QStringLiteral("CHARGE_AMOUNT"))->AsCurrency();
            texts.insert(QStringLiteral("DESCRIPTION"), tdmsg::STotal);
            texts.insert(QStringLiteral("CHARGE_AMOUNT"),
                         FormatCurr(QStringLiteral("$0.00"), total));
        }
    } catch (const Exception &e) {
        // The total is a convenience: it stays as it was, and the cause is kept.
        qCWarning(lcTransDetails) << "transaction details footer:" << e.Message();
    }
    // The summing loop leaves the cursor past the last row; this puts the grid back on the first
    // charge, also when the sum failed part way.
    TransDetailsSDS->First();
    ChargeDetailFooter->update();
}

void TTransHistoryDetailsForm::bbReceiptClick(TObject *)
{
    // From the payment history the row's own receipt is printed; a member window prints its
    // current row through its own receipt command.
    if (qobject_cast<TPaymentHistoryDlg *>(Requester.data())) {
        TDataForm *module = CentralDataForm();
        if (!module)
            throw Exception(members::membermoney_messages::SFeatureNotEnabled);
        // The key comes from the caller's current row, not from the payment key the dialog was
        // opened with. With no dataset, no such field or a null key, nothing is printed.
        TField *key = TransactionSource
                          ? TransactionSource->FindField(QStringLiteral("TRANSACTION_TABLE_ID"))
                          : nullptr;
        if (key && !key->IsNull())
            module->PrintThisReceipt(key->AsInteger(), false, QString());
        return;
    }
    // The requester's button is found by type and object name, so renaming it there would silently
    // disable this path. A requester that is gone or has no such button makes the click do
    // nothing.
    if (Requester)
        if (auto *receipt = Requester->findChild<TButton *>(QStringLiteral("bbReceipt")))
            receipt->Click();
}

// Shows the dialog and returns once it is closed. A request whose source is not a dataset is
// ignored without a message.
void ShowTransDetailsReadOnly(const members::TTransDetailsRequest &Request)
{
    auto *source = qobject_cast<TDataSet *>(Request.TransactionSource);
    if (!source)
        return;
    // The smart pointer destroys the dialog on leaving, also by an exception, and the global
    // QPointer then becomes null by itself.
    std::unique_ptr<TTransHistoryDetailsForm> dialog(
        TForm::Create<TTransHistoryDetailsForm>(qobject_cast<QWidget *>(Request.Owner)));
    TransHistoryDetailsForm = dialog.get();
    // Both must be set before OpenFor, which fills the left column from TransactionSource; set
    // later, those edits would stay blank.
    dialog->Requester = Request.Owner;
    dialog->TransactionSource = source;
    dialog->OpenFor(Request.PaymentTableID, Request.Voided);
    dialog->ShowModal();
}
