/*
 * Finds, shows and saves one year-end dues adjustment for a member and division. UpdateCharge
 * loads the year shown and leaves its findings in ChargeExists, ExistingChargeTableID and
 * StoredNote; SaveCharge later relies on them to choose between updating the row and creating a
 * charge. Each click on the year spinner runs UpdateCharge again, so the saved row is the one for
 * the year last shown. MemberTableID and MyDivision must be set before the first UpdateCharge,
 * since both feed its queries.
 */
#include "dues/engine/CreateNewDCKOCharge.h"

#include "controls/zbvSpinButton.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/AdjustmentRules.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

using namespace dues;
using namespace dues::adjust_messages;

QPointer<TCreateNewDCKOChargeDlg> CreateNewDCKOChargeDlg;

namespace {

// Matches unapplied dues charges whose control flag is 3 or 4 and whose paid-thru date is exactly
// the year end shown. The left join keeps a charge that has no note row.
const QString SMemberChargeLookup = QStringLiteral(
    "SELECT C.*, CN.CHARGE_NOTE from CHARGE C LEFT JOIN CHARGE_NOTE CN on CN.CHARGE_TABLE_ID = "
    "C.CHARGE_TABLE_ID where C.MEMBER_TABLE_ID = :MEMBER_TABLE_ID and C.CHARGE_CODE = 'A' and "
    "C.APPLIED = 'F' and (( C.CONTROL_FLAG = 3) or ( C.CONTROL_FLAG = 4)) and C.PAID_THRU_DATE = "
    ":ThisYearEnd and C.CHARGE_SUBCODE = :ThisDivision");
// The window excludes its begin date and includes its end date, so a pay period ending on the
// boundary between two adjoining windows is counted once. As a SUM without grouping it returns one
// row even when no payment matches.
const QString STotalDCKOPaid = QStringLiteral(
    "Select  SUM(C.CHARGE_AMOUNT) from charge C join PAYMENT P on P.PAYMENT_TABLE_ID = "
    "C.PAYMENT_TABLE_ID where C.CHARGE_CODE = 'A' and P.PAYMENT_TYPE_CODE = 'DCKO' and "
    "p.pay_period_end > :BeginDate and p.pay_period_end <= :EndDate and C.MEMBER_TABLE_ID = "
    ":MTID");
/// The edit of an existing adjustment; every value is a parameter.
const QString SUpdateAdjustment =
    QStringLiteral("UPDATE CHARGE C set C.CONTROL_FLAG = 3, C.CHARGE_AMOUNT = :CHARGE_AMOUNT "
                   "WHERE CHARGE_TABLE_ID = :CHARGE_TABLE_ID");
// MATCHING on the charge id updates the note if the charge has one and inserts it otherwise, so
// the caller need not know which case applies.
const QString SStoreAdjustmentNote =
    QStringLiteral("UPDATE or INSERT INTO CHARGE_NOTE (CHARGE_TABLE_ID, CHARGE_NOTE) VALUES "
                   "(:CHARGE_TABLE_ID, :CHARGE_NOTE) MATCHING (CHARGE_TABLE_ID) ");

// The owner frees the query, so callers keep a plain pointer and never delete it.
TQuery *dckoQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *query = new TQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

// Midnight keeps the bound values to whole days, which the equality test on PAID_THRU_DATE depends
// on.
TDateTime dckoDay(const QDate &date)
{
    return TDateTime::fromDateTime(date, QTime(0, 0));
}

} // namespace

TCreateNewDCKOChargeDlg::TCreateNewDCKOChargeDlg(QWidget *AOwner)
    : TCustKrqCreateNewChargeDlg(AOwner)
{
    setObjectName(QStringLiteral("CreateNewDCKOChargeDlg"));
    SetCaption(SDCKOCaption);
    SetClientHeight(330);
    MemberChargeLookupBDS = dckoQuery(this, "MemberChargeLookupBDS", SMemberChargeLookup);
    TotalDCKOPaidQuery = dckoQuery(this, "TotalDCKOPaidQuery", STotalDCKOPaid);

    // The charge is always the dues adjustment: the year takes the look-up's place.
    ChargeLabel->SetVisible(false);
    // The combo is hidden but still in use: the inherited OK check reads its selection, which
    // FormCreate sets to the dues code.
    ChargeLookupCombo->SetVisible(false);
    YearLabel = new TLabel(this);
    YearLabel->setObjectName(QStringLiteral("YearLabel"));
    YearLabel->SetBounds(12, 17, 110, 21);
    YearLabel->SetCaption(QStringLiteral("Year"));
    YearSpin = new TEdit(this);
    YearSpin->setObjectName(QStringLiteral("YearSpin"));
    YearSpin->SetBounds(130, 14, 60, 21);
    // The year changes only through the spinner, which keeps the text, m_period and the loaded
    // charge in step.
    YearSpin->SetReadOnly(true);
    YearSpinner = new TzbvSpinButton(this);
    YearSpinner->setObjectName(QStringLiteral("YearSpinner"));
    YearSpinner->SetBounds(192, 14, 18, 21);
    PaidFromLabel->SetCaption(QStringLiteral("Charge From"));
    PaidToLabel->SetCaption(QStringLiteral("Charge To"));
    NoteLabel = new TLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->SetAutoSize(false);
    NoteLabel->SetWordWrap(true);
    NoteLabel->SetBounds(12, 236, 406, 48);
    bbOK->SetTop(292);
    bbCancel->SetTop(292);
}

void TCreateNewDCKOChargeDlg::FormCreate()
{
    // The base class must run first because it fills the code list; SelectChargeCode finds nothing
    // in an empty list.
    TCustKrqCreateNewChargeDlg::FormCreate();
    SelectChargeCode(SDuesChargeCode);
    // The step starts from the period currently shown, so 31 December 2023 goes to 31 December
    // 2024 on an up click. Reloading replaces any amount and note typed for the previous year.
    YearSpinner->OnUpClick = [this](TObject *) { UpdateCharge(m_period.addYears(1)); };
    YearSpinner->OnDownClick = [this](TObject *) { UpdateCharge(m_period.addYears(-1)); };
}

// Loads a year in two stages: look for an existing adjustment, and only if there is none add up
// the year's payments as a proposal. Both branches fill the same controls, so the user edits
// either one the same way.
void TCreateNewDCKOChargeDlg::UpdateCharge(const QDate &TargetPeriod)
{
    m_period = TargetPeriod;
    const TDateTime period = dckoDay(TargetPeriod);
    PaidFromDTP->SetDate(period);
    PaidToDTP->SetDate(period);
    ChargeDateEdit->SetDate(period);
    YearSpin->SetText(QString::number(TargetPeriod.year()));
    // Cleared before the look-up so that a year without an adjustment does not keep the id or note
    // of the year shown before.
    FlagUpdateNeeded = false;
    ExistingChargeTableID = 0;
    StoredNote.clear();

    MemberChargeLookupBDS->Close();
    MemberChargeLookupBDS->ParamByName(QStringLiteral("MEMBER_TABLE_ID"))
        .SetAsInteger(MemberTableID);
    MemberChargeLookupBDS->ParamByName(QStringLiteral("ThisYearEnd")).SetAsDateTime(period);
    MemberChargeLookupBDS->ParamByName(QStringLiteral("ThisDivision")).SetAsString(MyDivision);
    MemberChargeLookupBDS->Open();
    if (!MemberChargeLookupBDS->IsEmpty()) {
        ChargeExists = true;
        auto field = [this](const char *name) {
            return MemberChargeLookupBDS->FieldByName(QLatin1String(name));
        };
        FlagUpdateNeeded = field("CONTROL_FLAG")->AsInteger() == AdjustmentNotAppliedFlag;
        ExistingChargeTableID = field("CHARGE_TABLE_ID")->AsInteger();
        const Decimal amount = field("CHARGE_AMOUNT")->AsCurrency();
        // Stored and shown amounts have opposite signs: a stored -40.00 appears as 40.00, and
        // SaveCharge negates it again when writing.
        ChargeAmountEdit->SetText(AmountText(-amount));
        // Kept apart from the edit box so that SaveCharge can tell whether the user changed the
        // note.
        StoredNote = field("CHARGE_NOTE")->AsString();
        ChargeNoteEdit->SetText(StoredNote);
        NoteLabel->SetCaption(
            ExistingAdjustmentNote(TargetPeriod.year(), amount, FlagUpdateNeeded));
        // The first row is the one edited; a second one is only reported.
        MemberChargeLookupBDS->Next();
        if (!MemberChargeLookupBDS->Eof())
            ShowMessage(SMoreThanOneAdjustment);
    } else {
        TotalDCKOPaidQuery->Close();
        TotalDCKOPaidQuery->ParamByName(QStringLiteral("BeginDate"))
            .SetAsDateTime(dckoDay(ProposalWindowStart(TargetPeriod)));
        TotalDCKOPaidQuery->ParamByName(QStringLiteral("EndDate")).SetAsDateTime(period);
        TotalDCKOPaidQuery->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
        TotalDCKOPaidQuery->Open();
        const Decimal total = TotalDCKOPaidQuery->Fields().Fields(0)->AsCurrency();
        TotalDCKOPaidQuery->Close();
        // The total is shown unchanged and negated on saving, so 120.00 in payments proposes a
        // charge of -120.00.
        ChargeAmountEdit->SetText(AmountText(total));
        ChargeExists = false;
        ChargeNoteEdit->SetText(NewAdjustmentChargeNote(TargetPeriod.year()));
        NoteLabel->SetCaption(NewAdjustmentNote(TargetPeriod.year()));
    }
    MemberChargeLookupBDS->Close();
}

// Takes the branch from the state UpdateCharge left behind and does not query again. The edit
// branch changes the amount, the control flag and, if needed, the note; the other branch creates a
// full charge with the dates shown.
QString TCreateNewDCKOChargeDlg::SaveCharge()
{
    TDataForm *module = CentralDataForm();
    if (!module)
        throw Exception(QStringLiteral("The data module is not open."));
    const Decimal amount = -TypedAmount();
    const QString note = ChargeNoteEdit->Text();
    if (ChargeExists) {
        TDatabase *database = module->DatabaseYvq->GetUpdateDataBase();
        // The amount and its note are one edit.
        TransactionScope unit(*database);
        Genutil::CommitThisGenericSQLStatement(
            SUpdateAdjustment,
            {{QStringLiteral("CHARGE_AMOUNT"), Variant(amount)},
             {QStringLiteral("CHARGE_TABLE_ID"), Variant(ExistingChargeTableID)}},
            database);
        // An unchanged note is not written, which also avoids adding an empty note row to a charge
        // that never had one.
        if (note != StoredNote)
            Genutil::CommitThisGenericSQLStatement(
                SStoreAdjustmentNote,
                {{QStringLiteral("CHARGE_TABLE_ID"), Variant(ExistingChargeTableID)},
                 {QStringLiteral("CHARGE_NOTE"), Variant(note)}},
                database);
        unit.commit();
        return SChargeActionEdited;
    }
    const TDateTime chargeTo = PaidToDTP->Date();
    module->MakeMeACharge(MemberTableID, SDuesChargeCode, amount, chargeTo, ChargeDateEdit->Date(),
                          0, 0, 1, MyDivision, chargeTo, PaidFromDTP->Date(), QStringLiteral("F"),
                          note, AdjustmentAppliedFlag);
    return SChargeActionCreated;
}

// Checks for the data module before showing anything, so the user does not fill in a dialog that
// cannot be saved. ChargeAction is left as the caller passed it when the dialog is cancelled.
bool MakeMeANewDCKOCharge(int mtid, const QString &MemberDivision, QString &ChargeAction)
{
    if (!CentralDataForm())
        throw Exception(QStringLiteral("The data module is not open."));
    std::unique_ptr<TCreateNewDCKOChargeDlg> dialog(
        TForm::Create<TCreateNewDCKOChargeDlg>(nullptr));
    CreateNewDCKOChargeDlg = dialog.get();
    dialog->MemberTableID = mtid;
    dialog->MyDivision = MemberDivision;
    dialog->HintLabel->SetCaption(SDebitHint);
    // Must follow the member and division assignments above, because it queries with them at once.
    dialog->UpdateCharge(DefaultAdjustmentYearEnd(Date().toDate()));
    if (dialog->ShowModal() != mrOk)
        return false;
    ChargeAction = dialog->SaveCharge();
    return true;
}
