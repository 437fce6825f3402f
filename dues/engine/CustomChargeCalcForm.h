#pragma once

// The charge calculation engine: computes (or reverses) one member's charge, its items and the
// member's charge-thru date or count from the charge set-up and the calcs it names. It works on
// the caller's rows in memory and writes nothing to the database; the caller posts the results.

#include "controls/core/zbvPeriods.h"
#include "dues/setup/ChargeCalcCatalogue.h"
#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QMap>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class IOptionsAdapter;

/// Messages of the engine, byte for byte.
namespace engine_messages {
inline const QString SPaidThruMissing = QStringLiteral("PaidThruDataset cannot be missing here");
inline const QString SMemberNotOpen = QStringLiteral("Member Table must be open");
inline const QString SNotOnMember = QStringLiteral("Not on correct member");
inline const QString SNotEditing =
    QStringLiteral("Must be editing Charge Dataset to compute charges");
inline const QString SChargeThruRequired =
    QStringLiteral("Charge thru date required for this charge code");
inline const QString SInvalidPaidThru =
    QStringLiteral("Invalid Paid Thru/Charge Thru record present for member ");
inline const QString SNoPaidThru = QStringLiteral("No PaidThru record present for member ");
inline const QString SForChargeCode = QStringLiteral(" for Charge Code ");
inline const QString SCalcNotFound = QStringLiteral("Calc Object in Table not found on Form: ");
inline const QString SDateCalcNotFound =
    QStringLiteral("Date Calc Object in Table not found on Form: ");
inline const QString SConstantCalcNotFound =
    QStringLiteral("Constant Calc Object in Table not found on Form: ");
inline const QString SMissingOnForm = QStringLiteral(" missing on ChargeCalc Form");
inline const QString SLookupFailed = QStringLiteral(
    "Please call support with the following error message: Could not set Lookup Value for Calc "
    "object: ");
inline const QString SItemMismatch = QStringLiteral("Charge / item mismatch: ");
inline const QString SNoItems = QStringLiteral("Charge with no items: ");
} // namespace engine_messages

/// One CHARGE_TYPE row (the columns the engine reads).
struct ChargeTypeRow
{
    QString CHARGE_CODE;
    QString DATE_VARIABLE_TYPE;
    QString RESTRICTION_PERIOD;
    QString USER_INPUTS_COST = QStringLiteral("F");
    QString FIELD_CODE;
    QString CHARGE_HISTORY_FIELD_CODE;
    int PAID_THRU_FLAGS = 0;
    int SPLIT_CHARGE_FLAGS = 0;
};

/// One CHARGE_TYPE_ITEM row.
struct ChargeTypeItemRow
{
    QString CHARGE_CODE;
    int ITEM_NUMBER = 1;
    QString ACTIVE_CHARGE = QStringLiteral("T");
    QString CALC_NAME;
    QString DATE_VARIABLE_TYPE;
    QString DATE_VARIABLE_CALC_NAME;
    QString USE_EFFECTIVE_DATE;
    QString USE_LOOKUP_VALUE;
};

/// The whole charge set-up, loaded once by the caller and shared by every computation of a run.
struct ChargeSetup
{
    std::vector<ChargeTypeRow> Types;
    std::vector<ChargeTypeItemRow> Items;
    const ChargeTypeRow *FindType(const QString &code) const;
    /// The code's items in item-number order.
    std::vector<const ChargeTypeItemRow *> ItemsOf(const QString &code) const;
};

/// The charge row being computed (a TDateTime of 0 stands for a null date).
struct ChargeRow
{
    int CHARGE_TABLE_ID = 0;
    QString CHARGE_CODE;
    int CHARGE_QUANTITY = 0;
    Decimal CHARGE_AMOUNT;
    std::optional<Decimal> CHARGE_UNIT_COST;
    int CONTROL_FLAG = 0;
    TDateTime PAID_THRU_DATE;
    std::optional<int> CHARGE_COUNT;
    std::optional<int> MASTER_CHARGE_TABLE_ID;
    /// Set only when the caller's charge rows carry MASTER_CHARGE_AMOUNT.
    std::optional<Decimal> MASTER_CHARGE_AMOUNT;
    bool HasMasterChargeAmount = false;
    QString CHARGE_SUBCODE;
    QString SHOP_FIELD_CODE;
    TDateTime CHARGE_PERIOD;
    /// The row is in edit or insert state.
    bool Editing = false;
    /// The engine dropped the row (a zero charge it was told to delete).
    bool Deleted = false;
};

/// One CHARGE_ITEM row.
struct ChargeItemRow
{
    QString CHARGE_CODE;
    int CHARGE_TABLE_ID = 0;
    int MEMBER_TABLE_ID = 0;
    int ITEM_NUMBER = 0;
    int ITEM_QUANTITY = 0;
    Decimal ITEM_AMOUNT;
};

/// One MEMBER_PAYMENT_DATE row.
struct PaidThruRow
{
    int MEMBER_TABLE_ID = 0;
    QString CHARGE_CODE;
    TDateTime CHARGE_THRU_DATE;
    TDateTime PAID_THRU_DATE;
    std::optional<int> CHARGE_THRU_COUNT;
    std::optional<Decimal> CHARGE_AMOUNT;
    std::optional<Decimal> PAID_AMOUNT;
};

/// The member's payment-date rows keyed by member and code. A plain value: copying it is the
/// save point.
struct PaidThruStore
{
    std::map<std::pair<int, QString>, PaidThruRow> Rows;
    PaidThruRow *Find(int memberId, const QString &code);
    PaidThruRow &Insert(int memberId, const QString &code);
};

/// One record of MEMBER or MEMBER_WORK: field name (upper case) to text; an empty record is a
/// table that is not open.
struct MemberRecord
{
    bool Active = true;
    QMap<QString, QString> Fields;
};

/// One MEMBER_HISTORY row (a history mark or value).
struct MemberHistoryValueRow
{
    QString CHARGE_CODE;
    TDateTime HISTORY_DATE;
    int MEMBER_TABLE_ID = 0;
    QString FIELD_CODE;
    QString PARAMETER_STRING;
    std::optional<int> CHARGE_TABLE_ID;
};

/// One MEMBER_HISTORY_STRUCTURE row.
struct MemberHistoryStructureRow
{
    QString FIELD_CODE;
    QString TABLE_NAME;
    QString FIELD_NAME;
};

/// The member's history as one row per HISTORY_DATE with one value per field name.
struct MemberHistoryDateRow
{
    TDateTime HISTORY_DATE;
    QMap<QString, QString> Fields;
};

/// What one computation works on. The charge, items, member and member-work records are
/// required; the others may be null (the engine then skips what needs them).
struct ChargeCalcData
{
    ChargeRow *Charge = nullptr;
    std::vector<ChargeItemRow> *ChargeItems = nullptr;
    const ChargeSetup *Setup = nullptr;
    PaidThruStore *PaidThru = nullptr;
    const MemberRecord *Member = nullptr;
    const MemberRecord *MemberWork = nullptr;
    std::vector<MemberHistoryDateRow> *MemberHistory = nullptr;
    std::vector<MemberHistoryValueRow> *MemberHistoryValues = nullptr;
    const std::vector<MemberHistoryStructureRow> *MemberHistoryStructure = nullptr;
};

/// The values GET_CHARGE_ITEM_AMOUNT is asked with (a null unit cost is passed as null).
struct GenericChargeItemAmountParams
{
    QString CHARGE_CODE;
    int ITEM_NUMBER = 0;
    TDateTime TARGET_PERIOD;
    QString MEMBER_TYPE_CODE;
    QString CATEGORY_CODE;
    std::optional<Decimal> IN_UNIT_COST;
    Currency GROSS;
    double HOURS_WORKED = 0;
    Currency PAYRATE;
    QString USE_EFFECTIVE_DATE;
    QString USE_LOOKUP_VALUE;
    int MTID = 0;
    QString PRS;
    int CTID = 0;
};

/// The values GET_ALL_CHARGE_ITEM_AMOUNTS is asked with.
struct AllChargeItemAmountsParams
{
    QString CHARGE_CODE;
    QString MEMBER_TYPE_CODE;
    QString SYSTEM_COUNCIL;
    QString CATEGORY_CODE;
    TDateTime CHARGE_DATE;
    Currency GROSS;
    double HOURS_WORKED = 0;
    Currency PAYRATE;
    int MTID = 0;
    QString PAYRATE_SOURCE;
};

/// One row of GET_ALL_CHARGE_ITEM_AMOUNTS.
struct ChargeItemAmountRow
{
    int ITEM_NUMBER = 0;
    Decimal ITEM_AMT;
};

/// The engine and the catalogue of the calcs it evaluates. One instance serves any number of
/// computations, one after the other, on the main thread.
class TCustomChargeCalcForm : public TChargeCalcCatalogue, private TzbvCalcRecordSource
{
    Q_OBJECT
public:
    /// Reads the discontinuous-charge options through `options` (the program's options when
    /// null; an option that does not exist counts as off).
    explicit TCustomChargeCalcForm(QObject *AOwner = nullptr,
                                   const IOptionsAdapter *options = nullptr);
    ~TCustomChargeCalcForm() override;

    /// Computes the charge in `data`: reverses the old code's effect, makes the items, moves the
    /// charge-thru date or count and fills the charge's columns. Returns 0, or 1 when the
    /// restriction period refuses the charge (nothing then changed but a payment-date row the
    /// early check may have made). On an error the payment-date rows and the member history
    /// return to their state at the start and the error is raised again; the charge and item
    /// rows are the caller's to discard.
    int ComputeCharge(int inMemberID, const QString &inOldChargeCode, const QString &inChargeCode,
                      int inOldChargeQty, int inChargeQty, bool inDeleting,
                      const ChargeCalcData &data, TDateTime OverrideChargePeriod = TDateTime());

    /// An empty name gives GeneralMethodCalc; an unknown one raises.
    TzbvCustomCalc *GetCalcObject(const QString &name) const;
    /// "TABLE.FIELD" names the calc reads; raises for a calc not on the engine.
    QStringList GetTableFieldListNeeded(const QString &name) const;
    static QString MakeFieldListForTable(const QStringList &list, const QString &tableName);
    bool MemberHistoryIsUsed(const QString &name) const;
    static bool IsMaster(const ChargeRow &charge);
    /// Cents, halves away from zero.
    static Currency MakeCurrency(Currency amount);
    /// Every active item of a code with its amount at a date, from the database.
    std::vector<ChargeItemAmountRow> GetAllChargeItemAmounts(const AllChargeItemAmountsParams &p);

    // State of the current (or last) computation; calc handlers read it.
    int MemberID = 0;
    QString ChargeCode;
    QString OldChargeCode;
    int ChargeQty = 0;
    int OldChargeQty = 0;
    bool Deleting = false;
    int ChargeID = 0;
    int Iteration = 0;
    TDateTime EffectiveDate;
    int EffectiveCount = 0;
    Currency TotalChargeItemAmount;
    int TotalChargeItemCount = 0;
    bool OneAndOnlyOneChargeItem = false;
    QChar ChargeDateVariableType;
    QChar ChargeItemDateVariableType;
    bool DiscontinuousCharge = false;
    bool DeleteZeroCharge = false;
    bool PreserveZeroChargeItem = false;
    bool OverrideDeleteZeroCharge = false;
    bool PartialPayCharge = false;
    bool PriorityPayment = false;
    bool AllowMultipleCumulativeCharges = false;
    bool UserSetsUnitCost = false;
    /// From the options "DiscChargeReversalMode" and "DiscNewChargeSetToCurrent", read when the
    /// engine is made.
    bool SpecialReversalMode = false;
    bool SpecialDiscNewChargeMode = false;
    bool CheckingForRangeCharge = true;
    bool DebugCharge = true;
    bool AutoCharge = false;
    bool ActivityCreatedCharge = false;
    /// The data of the running computation; empty otherwise.
    ChargeCalcData Data;

    /// Today's date; tests replace it.
    std::function<TDateTime()> Today;
    /// Where the debug checks write; nothing when unset.
    std::function<void(const QString &)> DebugLog;
    /// The database the generic item calc and the all-items query read.
    QString DatabaseName;

    TzbvMethodCalc *GeneralMethodCalc;
    TzbvConstantCalc *UserConstantCalc;
    /// The current item's amount from GET_CHARGE_ITEM_AMOUNT.
    TzbvMethodCalc *GenericChargeItemMethodCalc;

protected:
    /// The set-up item being evaluated; null outside an item.
    const ChargeTypeItemRow *CurrentItem() const { return m_item; }
    /// The code whose set-up and payment-date row the engine is working on (the old code while
    /// reversing, else the new one).
    const QString &FilterCode() const { return m_filterCode; }

    virtual bool UpdatePaidThruDatasetWithPartialPayment(const QString &chargeCode,
                                                         Currency amount);
    virtual bool IgnoreThisChargeItem() { return false; }
    virtual bool IsPartialPayCharge() { return ChargeDateVariableType == QLatin1Char('Z'); }
    virtual void CreateChargeItemRecord(Currency amount);
    virtual void CheckPaidThruRecord();
    virtual bool VerifyWeAreCheckingforChargeRange() { return CheckingForRangeCharge; }
    virtual void AdjustFlags() {}
    virtual QString GetLookupValue();
    virtual QString GetPayrateSource() { return QString(); }
    virtual Currency GetGross() { return Currency(); }
    virtual double GetHours() { return 0; }
    virtual double GetRate() { return 0; }
    virtual Currency ApplySpecialLocalRounding(Currency amount, int /*qty*/) { return amount; }
    virtual void ValidateDuesDisplay() {}
    virtual Currency GetDefaultInitFee() { return Currency(); }

private:
    std::optional<QString> FieldText(const QString &tableField) const override;
    TFieldType FieldDataType(const QString &tableField) const override;

    void FilterTo(const QString &code);
    void SetSwitches();
    bool RangeTestPasses(TDateTime chargeThru);
    void ResetChargeThruDate();
    void ComputeNewChargeItems();
    void ComputeDetailCharge(const ChargeTypeItemRow &item);
    Decimal StepPeriods(const ChargeTypeItemRow &item, TzbvCustomCalc *calc,
                        TzbvCustomCalc *dateCalc, TDateTime override);
    void RecordChargeID(TDateTime period);
    void SummarizeCharges();
    void DebugChecks();
    void SetLookup(TzbvCustomCalc *dateCalc, const QString &name, const QString &value);
    PaidThruRow *CurrentPaidThru() const;
    PaidThruRow &RequirePaidThru() const;
    TzbvPeriodType CodePeriodType() const;
    TDateTime EndOfPreviousPeriod() const;
    QString MemberKey() const;
    void Finish();
    Decimal GenericChargeItemAmount();

    const ChargeTypeRow *m_type = nullptr;
    QString m_filterCode;
    const ChargeTypeItemRow *m_item = nullptr;
    TDateTime m_override;
    // The history row calcs read (the one of the period being evaluated).
    std::optional<TDateTime> m_historyDate;
    int m_itemCount = 0;
};
