#pragma once

// Calculation components: the objects that give a charge type item its rate. A calc yields one
// amount (constant, supplied by a handler, or looked up in a case or range list whose items may
// hold further calcs), rounds it and can clamp it. Calcs are owned by a TzbvCalcOwner, which finds
// them by name and gives them the member record they read.
//
// Amounts are Decimal (four places), never double, so the rounding below is exact.

#include "platform/core/Component.h"
#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldType.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TzbvCustomCalc;
class TzbvCustomLookupListCalc;

/// Messages of this unit, byte for byte.
namespace calc_messages {
inline const QString SRecursion = QStringLiteral("Call ZBV.  Recursion in Calc component named ");
inline const QString SNoOnGetValue =
    QStringLiteral("OnGetValue method not yet defined in component: ");
inline const QString SNoLookupValue1 = QStringLiteral("Calc object ");
inline const QString SNoLookupValue2 = QStringLiteral(
    " cannot give a value. "
    "LookupValue must be set or one LookupDatasource/LookupFieldName must be set and "
    "active, and datasource must contain "
    "indicated LookupFieldName.");
inline const QString SNoItems = QStringLiteral("No Items in ");
inline const QString SNotInteger = QStringLiteral("Value is not an integer datatype in ");
inline const QString SNotBoolean = QStringLiteral("Value is not TRUE or FALSE in ");
inline const QString SNotFloat = QStringLiteral("Value is not a float datatype in ");
inline const QString SNotDate = QStringLiteral("Value is not a date datatype in ");
inline const QString SCaseNoListDataset =
    QStringLiteral("ListDataset required for external table lookup in calc component ");
inline const QString SCaseNoValueField =
    QStringLiteral("CaseValueField required to use ListDataset in calc component named ");
inline const QString SCaseNoResultField = QStringLiteral(
    "ConstantResultField or CalcNameField required to use ListDataset in calc component named ");
inline const QString SRangeNoListDataset =
    QStringLiteral("ListDataset required for external table lookup");
inline const QString SRangeNoBoundFields =
    QStringLiteral("RangeFrom Field and RangeToField required to use ListDataset");
inline const QString SRangeNoResultField =
    QStringLiteral("ConstantResultField or CalcNameField required to use ListDataset");
} // namespace calc_messages

enum TzbvRoundOffMethod { rmNormal, rmNone, rmUp, rmDown };
enum TzbvCalcListType { ltCase, ltRange };

/// Any failure inside a calc's evaluation arrives as this class.
class EzbvCalcError : public Exception
{
public:
    EzbvCalcError(const QString &message, const QString &originalExceptionClass,
                  TzbvCustomCalc *calc);
    /// The calc that failed (the innermost one); null once that calc is gone.
    QPointer<TzbvCustomCalc> CalcObject;
    /// Class name of the exception that was converted, else "Exception".
    QString OriginalExceptionClass;
};

/// Where lookup calcs read member data: the current record of the tables the engine works on,
/// addressed as "TABLE.FIELD" (upper case, e.g. "MEMBER.DUES_TYPE_CODE").
class TzbvCalcRecordSource
{
public:
    virtual ~TzbvCalcRecordSource() = default;
    /// The field's value as text; nothing when the table is not open, holds no record, or has no
    /// such field.
    virtual std::optional<QString> FieldText(const QString &tableField) const = 0;
    /// The field's data type; ftUnknown when there is no such field.
    virtual TFieldType FieldDataType(const QString &tableField) const = 0;
};

/// The table a data source stands for: its name without the suffix "DS", upper-cased
/// ("MemberDS" -> "MEMBER").
QString CalcTableOfDatasource(const QString &datasourceName);

/// Owner of calcs: finds them by name and hands them the record source (not owned) they read.
class TzbvCalcOwner : public TComponent
{
    Q_OBJECT
public:
    explicit TzbvCalcOwner(QObject *AOwner = nullptr) : TComponent(AOwner) {}
    TzbvCalcRecordSource *RecordSource() const { return m_recordSource; }
    void SetRecordSource(TzbvCalcRecordSource *source) { m_recordSource = source; }
    /// The owned calc of that name (ignoring case); nullptr if none.
    TzbvCustomCalc *FindCalc(const QString &name) const;
    /// The owned calcs in the order they were added.
    QList<TzbvCustomCalc *> Calcs() const;

private:
    TzbvCalcRecordSource *m_recordSource = nullptr;
};

/// Applies rounding (symmetric about zero; Normal rounds halves away from zero, Up is a true
/// ceiling of the magnitude, Down truncates), then Min, then Max (so Max wins over a larger Min).
/// Places beyond four leave the value as it is.
Decimal GenericApplyRoundOffMaxMin(TzbvRoundOffMethod method, bool useMin, bool useMax,
                                   int decimalPlaces, Decimal max, Decimal min, Decimal value);

/// The base calc. Evaluate only through GetBaseValue (or Value).
class TzbvCustomCalc : public TComponent
{
    Q_OBJECT
public:
    explicit TzbvCustomCalc(QObject *AOwner = nullptr);

    /// The amount after this calc's rounding and bounds. Raises EzbvCalcError for any failure
    /// inside (the innermost failing calc in CalcObject), also when the calc reaches itself again.
    Decimal GetBaseValue();
    Decimal Value() { return GetBaseValue(); }
    Decimal ApplyRoundOffMaxMin(Decimal value) const;
    /// True for constant and method calcs; for a list calc only when no item has a sub-calc.
    virtual bool IsFinalCalc() const { return true; }

    QString Description;
    QString Hint;
    bool Master = false;
    TzbvRoundOffMethod RoundOffMethod = rmNormal;
    int RoundOffDecimalPlaces = 2;
    Decimal Min;
    Decimal Max;
    bool UseMin = false;
    bool UseMax = false;

protected:
    virtual Decimal GetValue() = 0;
    bool Designing() const { return ComponentState() & csDesigning; }
    TzbvCalcOwner *CalcOwner() const { return qobject_cast<TzbvCalcOwner *>(parent()); }

private:
    bool m_firing = false;
};

class TzbvConstantCalc : public TzbvCustomCalc
{
    Q_OBJECT
public:
    explicit TzbvConstantCalc(QObject *AOwner = nullptr) : TzbvCustomCalc(AOwner) {}
    Decimal ConstantValue;

protected:
    Decimal GetValue() override { return ConstantValue; }
};

/// Handler of a method calc: sets the amount (which starts at 0).
using TzbvMethodCalcEvent = std::function<void(TzbvCustomCalc *Sender, Decimal &Value)>;

class TzbvMethodCalc : public TzbvCustomCalc
{
    Q_OBJECT
public:
    explicit TzbvMethodCalc(QObject *AOwner = nullptr) : TzbvCustomCalc(AOwner) {}
    TzbvMethodCalcEvent OnGetValue;
    /// "TABLE.FIELD" names the handler reads.
    QStringList RequiredFields;

protected:
    Decimal GetValue() override;
};

/// A calc that reads a lookup value: LookUpValue when set, else the field of data source 1,
/// else that of data source 2. Data sources are named after their table ("MemberDS").
class TzbvCustomLookupCalc : public TzbvCustomCalc
{
    Q_OBJECT
public:
    explicit TzbvCustomLookupCalc(QObject *AOwner = nullptr) : TzbvCustomCalc(AOwner) {}

    QString LookupDatasource1;
    QString LookupDatasource2;
    QString LookupFieldName1;
    QString LookupFieldName2;
    TFieldType LookupType = ftString;

    QString LookUpValue() const { return m_lookUpValue; }
    /// Stored upper-cased; while not empty it wins over both data sources.
    void SetLookUpValue(const QString &value) { m_lookUpValue = value.toUpper(); }

    /// "TABLE.FIELD" of data source 1 (resp. 2) when both its parts are set; empty otherwise.
    QString LookupField1() const { return tableField(LookupDatasource1, LookupFieldName1); }
    QString LookupField2() const { return tableField(LookupDatasource2, LookupFieldName2); }
    /// The lookup value; at run time raises EzbvCalcError when none is available.
    QString GetLookupValue() const;
    /// The data type of the first lookup field the record source has; ftUnknown if none.
    TFieldType LookupFieldDataType() const;

private:
    static QString tableField(const QString &datasource, const QString &field);
    QString m_lookUpValue;
};

/// One item of a case or range list. Values are kept as upper-cased text.
class TzbvCustomCalcListItem
{
public:
    explicit TzbvCustomCalcListItem(TzbvCustomLookupListCalc *owner) : m_owner(owner) {}
    virtual ~TzbvCustomCalcListItem() = default;

    Decimal Constant;
    TzbvCustomCalc *Calc() const { return m_calc; }
    /// Also stores the calc's name as CalcName (cleared with the calc).
    void SetCalc(TzbvCustomCalc *calc);
    QString CalcName() const { return m_calcName; }
    void SetCalcName(const QString &name) { m_calcName = name.toUpper(); }

    virtual QString GetDisplayName() const = 0;
    virtual void Assign(const TzbvCustomCalcListItem &source);
    /// Raises EzbvCalcError when the text does not fit the data type of the owning calc's lookup
    /// field; nothing is checked without such a field.
    void CheckValueDataType(const QString &value) const;
    TzbvCustomLookupListCalc *OwnerCalc() const { return m_owner; }

private:
    TzbvCustomLookupListCalc *m_owner;
    // A guarded pointer: an item must not call a calc that was removed from the owner.
    QPointer<TzbvCustomCalc> m_calc;
    QString m_calcName;
};

class TzbvCaseCalcListItem : public TzbvCustomCalcListItem
{
public:
    using TzbvCustomCalcListItem::TzbvCustomCalcListItem;
    QString CaseValue() const { return m_caseValue; }
    void SetCaseValue(const QString &value);
    QString GetDisplayName() const override;
    void Assign(const TzbvCustomCalcListItem &source) override;

private:
    QString m_caseValue;
};

class TzbvRangeCalcListItem : public TzbvCustomCalcListItem
{
public:
    using TzbvCustomCalcListItem::TzbvCustomCalcListItem;
    QString RangeFrom() const { return m_rangeFrom; }
    QString RangeTo() const { return m_rangeTo; }
    void SetRangeFrom(const QString &value);
    void SetRangeTo(const QString &value);
    QString GetDisplayName() const override;
    void Assign(const TzbvCustomCalcListItem &source) override;

private:
    QString m_rangeFrom;
    QString m_rangeTo;
};

/// The items of a list calc, owned, of the list's item class.
class TzbvCustomCalcList
{
public:
    TzbvCustomCalcList(TzbvCustomLookupListCalc *owner, TzbvCalcListType listType)
        : m_owner(owner), m_listType(listType)
    {
    }
    ~TzbvCustomCalcList() { Clear(); }
    TzbvCustomCalcList(const TzbvCustomCalcList &) = delete;
    TzbvCustomCalcList &operator=(const TzbvCustomCalcList &) = delete;

    TzbvCalcListType ListType() const { return m_listType; }
    int Count() const { return int(m_items.size()); }
    TzbvCustomCalcListItem *Items(int index) const { return m_items.at(index).get(); }
    /// A new item at the end.
    TzbvCustomCalcListItem *Add();
    void Delete(int index);
    /// Deletes the items from the last to the first.
    void Clear();

private:
    TzbvCustomLookupListCalc *m_owner;
    TzbvCalcListType m_listType;
    std::vector<std::unique_ptr<TzbvCustomCalcListItem>> m_items;
};

/// Compares two texts as values of `type` (both bounds of a range are inclusive). Nothing when
/// either does not convert or the type is not comparable.
std::optional<int> CompareCalcValues(TFieldType type, const QString &a, const QString &b);

/// A case or range calc: picks an item by its lookup value, by scanning List or, with
/// FastLookup or a ListDataset, through an internal table ordered by value.
class TzbvCustomLookupListCalc : public TzbvCustomLookupCalc
{
    Q_OBJECT
public:
    TzbvCustomLookupListCalc(QObject *AOwner, TzbvCalcListType listType);
    ~TzbvCustomLookupListCalc() override;

    QPointer<TzbvCustomCalc> ListElseCalc;
    Decimal ListElseConstant;
    TzbvCustomCalcList &List() { return m_list; }
    const TzbvCustomCalcList &List() const { return m_list; }

    bool FastLookup() const { return m_fastLookup; }
    /// Turning it on builds the internal table (once).
    void SetFastLookup(bool on);
    TDataSet *ListDataset() const { return m_listDataset; }
    /// Assigning one builds the internal table (once) from it.
    void SetListDataset(TDataSet *dataset);

    bool IsFinalCalc() const override;

    /// Builds the internal table once, from ListDataset when set, else from List.
    void SetupInternalDataset();
    /// Refills the internal table from List.
    void CopyList();
    /// Refills the internal table from ListDataset (values exactly as stored).
    virtual void CopyListDataset() = 0;
    /// True when item `index` matches `value` (scan path).
    virtual bool IsItThisItem(const QString &value, int index) const = 0;
    /// Finds `value` through the internal table (indexed path); true with the row's constant and
    /// calc name when found.
    virtual bool GetValueInfo(const QString &value, Decimal &constant, QString &calcName) = 0;

protected:
    /// One row of the internal table; `from` holds the case value or the lower bound.
    struct Row
    {
        QString from;
        QString to;
        Decimal constant;
        QString calcName;
    };
    Decimal GetValue() override;
    /// Stores the rows ordered by `from` in the lookup type (stable, so equals keep their order).
    /// Raises when a value does not convert to the lookup type.
    void setRows(std::vector<Row> rows);
    virtual Row rowOfItem(const TzbvCustomCalcListItem &item) const = 0;
    std::vector<Row> m_rows;
    bool m_tableBuilt = false;

private:
    TzbvCustomCalcList m_list;
    bool m_fastLookup = false;
    QPointer<TDataSet> m_listDataset;
};

class TzbvCaseCalc : public TzbvCustomLookupListCalc
{
    Q_OBJECT
public:
    explicit TzbvCaseCalc(QObject *AOwner = nullptr) : TzbvCustomLookupListCalc(AOwner, ltCase) {}
    QString CaseValueField;
    QString ConstantResultField;
    QString CalcNameField;

    void CopyListDataset() override;
    bool IsItThisItem(const QString &value, int index) const override;
    bool GetValueInfo(const QString &value, Decimal &constant, QString &calcName) override;

protected:
    Row rowOfItem(const TzbvCustomCalcListItem &item) const override;
};

class TzbvRangeCalc : public TzbvCustomLookupListCalc
{
    Q_OBJECT
public:
    explicit TzbvRangeCalc(QObject *AOwner = nullptr) : TzbvCustomLookupListCalc(AOwner, ltRange) {}
    QString RangeToField;
    QString RangeFromField;
    QString ConstantResultField;
    QString CalcNameField;

    void CopyListDataset() override;
    bool IsItThisItem(const QString &value, int index) const override;
    bool GetValueInfo(const QString &value, Decimal &constant, QString &calcName) override;

protected:
    Row rowOfItem(const TzbvCustomCalcListItem &item) const override;
};

/// The "TABLE.FIELD" names a calc tree reads (lookup data sources and method calcs' required
/// fields), each once, in visiting order. A calc reached twice is visited once, so a cycle ends.
QStringList GetCalcFieldList(TzbvCustomCalc *calc);
