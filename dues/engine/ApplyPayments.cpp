/*
 * Runs the dialog that matches payments with charges for one batch, one member, one period or
 * everything. FormCreate fills the batch list and FormShow the charge list, and enableOK decides
 * after each choice whether OK is available. On OK, BitBtn1Click turns the controls into a
 * selection and a set of rules, hands them to an applier from MakeApplier and shows its counters.
 * The item index of PaymentSelection links these steps: 0 is batch, 1 member, 2 period, 3 all.
 * TKrqApplyPaymentsForm changes only the starting credit boxes and the applier.
 */
#include "dues/engine/ApplyPayments.h"

#include "controls/core/zbvPeriods.h"
#include "data/core/DMLookup.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/DebugMode.h"

#include <QApplication>
#include <QGridLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace apply_payments_messages {
QString ConfirmCount(int count)
{
    // QLocale groups the digits in the user's manner, so 1234 reads "1,234" under a US English
    // locale.
    return QStringLiteral("Transactions from ") + QLocale().toString(count) +
           QStringLiteral(" member(s) may be affected.  Continue?");
}

QString Summary(const dues::ApplyPaymentsCounters &c)
{
    // Each arg call fills the lowest marker still left, so the calls must keep the order of %1 to
    // %5.
    return QStringLiteral("Reconciliation of Payments with Charges is complete.\n\n"
                          "Charges Paid: %1\nPayments Applied: %2\nCredits Used: %3\n"
                          "History Changed: %4\nPaid-Thru Dates Changed: %5")
        .arg(c.ChargesDone)
        .arg(c.PaymentsDone)
        .arg(c.CreditsDone)
        .arg(c.HistoryDone)
        .arg(c.PaidthruDone);
}
} // namespace apply_payments_messages

namespace {

// Looks the update connection up afresh on each call and throws when the central module or its
// database is missing. FormCreate logs that error, while the OK button shows it to the user.
TDatabase *applyPaymentsUpdateConnection()
{
    TDataForm *module = CentralDataForm();
    if (!module || !module->DatabaseYvq)
        throw Exception(QStringLiteral("The main database is not open."));
    return module->DatabaseYvq->GetUpdateDataBase();
}

// Makes a check box without placing it; the constructor adds the boxes to the layout in one loop,
// and that loop sets their order on screen.
TCheckBox *applyPaymentsBox(QWidget *parent, const char *name, const QString &caption, bool checked,
                            bool visible = true)
{
    auto *box = new TCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetCaption(caption);
    box->SetChecked(checked);
    box->setVisible(visible);
    return box;
}

} // namespace

// Builds and wires the controls but reads no data, so the form can be constructed without a
// database; the lists are filled later.
TCustomApplyPaymentsForm::TCustomApplyPaymentsForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    SetCaption(apply_payments_messages::SCaption);
    auto *layout = new QVBoxLayout(this);
    PaymentSelection = new TRadioGroup(this);
    PaymentSelection->setObjectName(QStringLiteral("PaymentSelection"));
    PaymentSelection->SetCaption(QStringLiteral("Payment &Selection"));
    PaymentSelection->SetItems({QStringLiteral("One Batch"), QStringLiteral("One Member"),
                                QStringLiteral("One Period"), QStringLiteral("All")});
    layout->addWidget(PaymentSelection);
    auto *grid = new QGridLayout;
    BatchLookup = new TComboBox(this);
    BatchLookup->setObjectName(QStringLiteral("BatchLookup"));
    MemberEdit = new TEdit(this);
    MemberEdit->setObjectName(QStringLiteral("MemberEdit"));
    // The text only displays the chosen member. The key that counts is MemberTableID, which typing
    // here could not change.
    MemberEdit->SetReadOnly(true);
    MemberLookupBtn = new TBitBtn(this);
    MemberLookupBtn->setObjectName(QStringLiteral("MemberLookupBtn"));
    MemberLookupBtn->SetCaption(QStringLiteral("..."));
    MemberLookupDlg = new TzbvDBLookupDlg(this);
    MemberLookupDlg->setObjectName(QStringLiteral("MemberLookupDlg"));
    MemberLookupDlg->SetCaption(apply_payments_messages::SChooseMember);
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberLookupDlg->SetDataField(QStringLiteral("MEMBER_TABLE_ID"));
    MemberLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberSearchForm"));
    MemberLookupDlg->SetDialogType(dtModal);
    // MemberLookupBtnClick takes no record from the dialog itself; it relies on this callback to
    // store the chosen member.
    MemberLookupDlg->OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *Result) {
        MemberChosen(Result);
    };
    ApplyPeriodSpin = new TEdit(this);
    ApplyPeriodSpin->setObjectName(QStringLiteral("ApplyPeriodSpin"));
    ChargeLookup = new TComboBox(this);
    ChargeLookup->setObjectName(QStringLiteral("ChargeLookup"));
    // Hidden, yet still filled and read by RulesFromBoxes. While its blank first entry is
    // selected, the rules carry an empty charge code.
    ChargeLookup->setVisible(false);
    grid->addWidget(BatchLookup, 0, 0, 1, 2);
    grid->addWidget(MemberEdit, 1, 0);
    grid->addWidget(MemberLookupBtn, 1, 1);
    grid->addWidget(ApplyPeriodSpin, 2, 0, 1, 2);
    grid->addWidget(ChargeLookup, 3, 0, 1, 2);
    layout->addLayout(grid);
    cbSubtractNegativeCredits = applyPaymentsBox(
        this, "cbSubtractNegativeCredits", QStringLiteral("Subtract negative balance"), false);
    cbAddPositiveCredits = applyPaymentsBox(this, "cbAddPositiveCredits",
                                            QStringLiteral("Add positive credit balance"), true);
    cbNoCredit = applyPaymentsBox(this, "cbNoCredit", QStringLiteral("Do not use credit"), false);
    cbOverPaymentOK = applyPaymentsBox(this, "cbOverPaymentOK",
                                       QStringLiteral("Payment Amount > Charge Amount"), true);
    cbInsufficientPaymentOK = applyPaymentsBox(
        this, "cbInsufficientPaymentOK", QStringLiteral("Payment Amount < Charge Amount"), true);
    cbMisMatchedPeriodsOK = applyPaymentsBox(
        this, "cbMisMatchedPeriodsOK", QStringLiteral("Payment Period <> Charge Period"), true);
    cbPayNegativeCharges = applyPaymentsBox(this, "cbPayNegativeCharges",
                                            QStringLiteral("Charge can be negative"), false);
    cbFirstApplicableChargeOnly =
        applyPaymentsBox(this, "cbFirstApplicableChargeOnly",
                         QStringLiteral("Only attempt to pay first applicable charge"), false);
    // This box and the next are created hidden and unchecked but still feed RulesFromBoxes, so
    // their rules stay off unless code checks them.
    cbMatchRestricted = applyPaymentsBox(
        this, "cbMatchRestricted",
        QStringLiteral("Pay restricted charge with restricted payment only"), false, false);
    cbPayPartialCharges = applyPaymentsBox(
        this, "cbPayPartialCharges", QStringLiteral("Charge is partially payable"), false, false);
    for (TCheckBox *box :
         {cbSubtractNegativeCredits, cbAddPositiveCredits, cbNoCredit, cbOverPaymentOK,
          cbInsufficientPaymentOK, cbMisMatchedPeriodsOK, cbPayNegativeCharges,
          cbFirstApplicableChargeOnly, cbMatchRestricted, cbPayPartialCharges})
        layout->addWidget(box);
    auto *buttons = new QHBoxLayout;
    BitBtn1 = new TBitBtn(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetCaption(QStringLiteral("OK"));
    BitBtn2 = new TBitBtn(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->SetCaption(QStringLiteral("Cancel"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    for (TCheckBox *box : {cbSubtractNegativeCredits, cbAddPositiveCredits, cbNoCredit})
        connect(box, &QCheckBox::clicked, this, [this, box] { creditBoxClicked(box); });
    connect(PaymentSelection, &QGroupBox::clicked, this, [this] { enableOK(); });
    connect(BatchLookup, &QComboBox::activated, this, [this] {
        PaymentSelection->SetItemIndex(0);
        enableOK();
    });
    connect(MemberLookupBtn, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions that escape a slot, so errors are caught here and shown.
        try {
            MemberLookupBtnClick(MemberLookupBtn);
        } catch (const std::exception &e) {
            MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        }
    });
    connect(ApplyPeriodSpin, &QLineEdit::textEdited, this, [this] {
        PaymentSelection->SetItemIndex(2);
        enableOK();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // An error skips the close() at the end of BitBtn1Click, so the form stays open with its
        // choices after the message.
        try {
            BitBtn1Click(BitBtn1);
        } catch (const std::exception &e) {
            MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { close(); });
}

void TCustomApplyPaymentsForm::FormCreate()
{
    TScaledForm::FormCreate();
    // The open batches, newest first.
    try {
        fb::Attachment &db = applyPaymentsUpdateConnection()->Attachment();
        fb::Transaction t(db, {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true});
        fb::Statement s(db, t,
                        QStringLiteral("SELECT TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, BATCH_DATE, "
                                       "BATCH_OWNER, BATCH_PERIOD FROM TRANSACTION_BATCH WHERE "
                                       "RECONCILED = 'F' ORDER BY BATCH_DATE DESC"));
        fb::ResultSet r = s.openCursor();
        QStringList items;
        while (r.fetchNext()) {
            // Keys, periods and list entries are added in step, because BitBtn1Click uses the
            // index of BatchLookup in both vectors. A batch without a period still gets a null
            // date to keep them aligned; sorting or filtering the list alone would select the
            // wrong batch.
            m_batchKeys.push_back(r.asInt(0));
            m_batchPeriods.push_back(r.isNull(4) ? QDate() : r.asDate(4));
            items << QStringLiteral("%1  %2  %3")
                         .arg(r.asString(1),
                              r.isNull(2) ? QString() : r.asDate(2).toString(Qt::ISODate),
                              r.asString(3));
        }
        BatchLookup->SetItems(items);
    } catch (const std::exception &e) {
        // The form still opens when the batches cannot be read. The list then stays empty, and a
        // member, a period or all can still be chosen.
        LogDebugMessage(QString::fromUtf8(e.what()));
    }
    // No click has happened yet, so enableOK is called here to set the first state of the inputs
    // and the OK button.
    PaymentSelection->SetItemIndex(0);
    enableOK();
}

void TCustomApplyPaymentsForm::FormShow()
{
    TScaledForm::FormShow();
    try {
        // Runs at every showing, so the list follows changes in the charge codes. A failure is
        // only logged, since a charge code is optional.
        OpenChargeLookup();
    } catch (const std::exception &e) {
        LogDebugMessage(QString::fromUtf8(e.what()));
    }
}

void TCustomApplyPaymentsForm::OpenChargeLookup()
{
    // Taken before clear(), which drops the current entry, so that the user's choice can be
    // restored at the end.
    const QString current = ChargeCode();
    ChargeLookup->clear();
    // The first entry is "no charge code".
    ChargeLookup->addItem(QString(), QString());
    // Without the lookup module or its dataset the list keeps just the blank entry, and
    // ChargeCode() returns an empty string.
    TzbvCustomSQLDataset *codes =
        DMLookup ? DMLookup->LookupDataSet(QStringLiteral("ChargeLookupSDS")) : nullptr;
    if (!codes)
        return;
    if (!codes->Active())
        codes->Open();
    for (codes->First(); !codes->Eof(); codes->Next()) {
        const QString code =
            codes->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString().trimmed();
        // The bare trimmed code is stored as item data beside the visible text, so ChargeCode()
        // and findData work on "A" rather than on "A - " and its description.
        ChargeLookup->addItem(
            code + QStringLiteral(" - ") +
                codes->FieldByName(QStringLiteral("DESCRIPTION"))->AsString().trimmed(),
            code);
    }
    // findData returns -1 when the earlier code is no longer listed; max turns that into 0, the
    // blank entry.
    ChargeLookup->setCurrentIndex(std::max(0, ChargeLookup->findData(current)));
}

QString TCustomApplyPaymentsForm::ChargeCode() const
{
    // With no current entry, as before the list is first filled, the data is an invalid QVariant
    // and the result is an empty string.
    return ChargeLookup->currentData().toString();
}

void TCustomApplyPaymentsForm::MemberLookupBtnClick(TObject *)
{
    // Cancelling leaves the earlier member and the radio choice as they were.
    if (!MemberLookupDlg->Execute())
        return;
    PaymentSelection->SetItemIndex(1);
    enableOK();
}

void TCustomApplyPaymentsForm::MemberChosen(TDataSet *Result)
{
    TField *key = Result ? Result->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
    // A result without a member key is ignored, so an earlier choice stays in force.
    if (!key || key->IsNull())
        return;
    MemberTableID = key->AsInteger();
    // A name column the result lacks gives empty text instead of an error, since only the key is
    // essential.
    const auto text = [Result](const char *name) {
        TField *f = Result->FindField(QLatin1String(name));
        return f ? f->AsString().trimmed() : QString();
    };
    MemberEdit->SetText(text("FIRST_NAME") + u' ' + text("LAST_NAME"));
}

// Must run after each change to the choice or its inputs. It tests only that something is present:
// any nonblank period text enables OK, and the text is not interpreted until BitBtn1Click. With no
// radio item selected, OK stays disabled.
void TCustomApplyPaymentsForm::enableOK()
{
    bool ok = false;
    switch (PaymentSelection->ItemIndex()) {
    case 0:
        ok = BatchLookup->ItemIndex() >= 0;
        break;
    case 1:
        ok = MemberTableID != 0;
        break;
    case 2:
        ok = !ApplyPeriodSpin->Text().trimmed().isEmpty();
        break;
    case 3:
        ok = true;
        break;
    default:
        break;
    }
    // Only the inputs that belong to the current choice can be used.
    BatchLookup->setEnabled(PaymentSelection->ItemIndex() == 0);
    MemberEdit->setEnabled(PaymentSelection->ItemIndex() == 1);
    MemberLookupBtn->setEnabled(PaymentSelection->ItemIndex() == 1);
    ApplyPeriodSpin->setEnabled(PaymentSelection->ItemIndex() == 2);
    BitBtn1->setEnabled(ok);
}

// Keeps two rules: at least one of the three credit boxes is checked, and "Do not use credit" is
// never checked together with another. For example, unchecking the add box while the subtract box
// is off checks cbNoCredit.
void TCustomApplyPaymentsForm::creditBoxClicked(TCheckBox *box)
{
    if (m_inCreditClick)
        return;
    // The SetChecked calls below may bring control back here; the flag stops such a nested call
    // from acting on a half-changed set of boxes.
    m_inCreditClick = true;
    if (box == cbNoCredit) {
        if (cbNoCredit->Checked()) {
            cbSubtractNegativeCredits->SetChecked(false);
            cbAddPositiveCredits->SetChecked(false);
        } else if (!cbSubtractNegativeCredits->Checked() && !cbAddPositiveCredits->Checked()) {
            // With both other boxes off, cbNoCredit cannot be unchecked by itself; the click is
            // undone.
            cbNoCredit->SetChecked(true);
        }
    } else if (box->Checked()) {
        cbNoCredit->SetChecked(false);
    } else if (!cbSubtractNegativeCredits->Checked() && !cbAddPositiveCredits->Checked()) {
        cbNoCredit->SetChecked(true);
    }
    m_inCreditClick = false;
}

dues::ApplyPaymentsRules TCustomApplyPaymentsForm::RulesFromBoxes() const
{
    dues::ApplyPaymentsRules r;
    r.SubtractNegativeCredits = cbSubtractNegativeCredits->Checked();
    r.AddPositiveCredits = cbAddPositiveCredits->Checked();
    r.NoCredit = cbNoCredit->Checked();
    // Easy to mix up: the box for a payment larger than its charge sets PartialPaymentOK, while
    // PartialChargeOK comes from cbPayPartialCharges below.
    r.PartialPaymentOK = cbOverPaymentOK->Checked();
    r.ShortForChargeOK = cbInsufficientPaymentOK->Checked();
    // Inverted: the box permits differing periods, whereas the rule demands equal ones.
    r.MatchPeriod = !cbMisMatchedPeriodsOK->Checked();
    r.PayNegativeCharges = cbPayNegativeCharges->Checked();
    r.FirstApplicableChargeOnly = cbFirstApplicableChargeOnly->Checked();
    r.MatchRestricted = cbMatchRestricted->Checked();
    r.PartialChargeOK = cbPayPartialCharges->Checked();
    // Has no check box; the value comes from the form's own member.
    r.AllowZeroCharges = AllowZeroCharges;
    r.ChargeCode = ChargeCode();
    return r;
}

std::unique_ptr<dues::CustomPaymentApplier>
TCustomApplyPaymentsForm::MakeApplier(dues::ApplyPaymentsRules rules)
{
    TDatabase *db = applyPaymentsUpdateConnection();
    return std::make_unique<dues::CustomPaymentApplier>(db->Attachment(), std::move(rules));
}

// A null Sender means a run without the user: the target and periods are taken from the members as
// already set, and neither the question nor the summary appears. The radio choice and the check
// boxes are read in both cases.
void TCustomApplyPaymentsForm::BitBtn1Click(TObject *Sender)
{
    dues::ApplyPaymentsSelection selection;
    // The cast needs dues::ApplySelection to follow the order of the radio items. An index of -1,
    // nothing selected, becomes 0, the batch choice.
    selection.Which = dues::ApplySelection(std::max(0, PaymentSelection->ItemIndex()));
    if (Sender) {
        const int batchIndex = BatchLookup->ItemIndex();
        switch (selection.Which) {
        case dues::ApplySelection::OneBatch:
            // An index without a matching key leaves TargetBatchID and the periods unchanged.
            if (batchIndex >= 0 && batchIndex < int(m_batchKeys.size())) {
                TargetBatchID = QString::number(m_batchKeys[size_t(batchIndex)]);
                BatchPeriod = ChargePeriod =
                    TDateTime::fromDate(m_batchPeriods[size_t(batchIndex)]);
            }
            break;
        case dues::ApplySelection::OnePeriod:
            BatchPeriod = ChargePeriod = PeriodToDate(ApplyPeriodSpin->Text(), ptMonthly);
            break;
        default:
            // One member and all have no period of their own, so today's date is used for both
            // periods.
            BatchPeriod = ChargePeriod = TDateTime::fromDate(QDate::currentDate());
            break;
        }
    }
    // Batch and member are both passed whatever the choice, so a member picked earlier still goes
    // along when all is selected; Which tells the cases apart.
    selection.TargetBatchID = TargetBatchID;
    selection.MemberTableID = MemberTableID;
    selection.BatchPeriod = BatchPeriod;
    selection.ChargePeriod = ChargePeriod;

    auto applier = MakeApplier(RulesFromBoxes());
    applier->Log = [](const QString &text) { LogDebugMessage(text); };
    // Lets the window repaint during a long run. Input events are delivered too, so other handlers
    // can run before Run returns.
    applier->ProcessMessages = [] { QApplication::processEvents(); };
    // Set only for a user's click, as the question would otherwise hold up an unattended run until
    // someone answered it.
    if (Sender)
        applier->Confirm = [](int count) {
            return MessageDlg(apply_payments_messages::ConfirmCount(count), mtConfirmation,
                              mbYesNo) == mrYes;
        };
    // A false result shows no summary and leaves the form open, so the choices can be changed and
    // tried again.
    if (!applier->Run(selection))
        return;
    if (Sender)
        MessageDlg(apply_payments_messages::Summary(applier->Counters()), mtInformation, mbOK);
    close();
}

TKrqApplyPaymentsForm::TKrqApplyPaymentsForm(QWidget *AOwner) : TCustomApplyPaymentsForm(AOwner) {}

void TKrqApplyPaymentsForm::FormCreate()
{
    // The base call comes first because it does the common set-up; the credit boxes are then moved
    // to their own starting state. cbSubtractNegativeCredits already starts unchecked, so changing
    // these two is enough to keep the rule of creditBoxClicked.
    TCustomApplyPaymentsForm::FormCreate();
    cbAddPositiveCredits->SetChecked(false);
    cbNoCredit->SetChecked(true);
}

std::unique_ptr<dues::CustomPaymentApplier>
TKrqApplyPaymentsForm::MakeApplier(dues::ApplyPaymentsRules rules)
{
    TDatabase *db = applyPaymentsUpdateConnection();
    return std::make_unique<dues::KrqPaymentApplier>(db->Attachment(), std::move(rules));
}

void InstallApplyPaymentsForm()
{
    RegisterFormType<TApplyPaymentsForm>();
}
