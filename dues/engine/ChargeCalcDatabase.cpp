/*
 * Connects a charge calculator to the database by filling its loader and look-up callables with
 * lambdas that each run one query and turn the result into plain rows, an optional amount or a
 * yes/no answer. Installing them reads nothing: a query runs when the calculator calls one, and
 * each call opens a fresh query, so no result is cached here. Two free functions price charge
 * items through stored procedures and take their arguments from a parameter struct. All of these
 * go through openQuery, and the query it returns lives just as long as the function or lambda that
 * asked for it.
 */
#include "dues/engine/ChargeCalcDatabase.h"

#include "data/core/NoBDE.h"

#include <memory>

namespace {

// The steps depend on each other: the SQL text must be in place before bind can look up its
// parameters by name, and the parameters must hold their values before Open runs the statement.
// The caller owns the returned query, so field pointers taken from it must not be kept after it is
// destroyed.
std::unique_ptr<TQuery> openQuery(const QString &databaseName, const QString &sql,
                                  const std::function<void(TQuery &)> &bind = {})
{
    auto query = std::make_unique<TQuery>();
    query->SetDatabaseName(databaseName);
    query->SQL().Add(sql);
    // Statements without parameters pass no bind function, and calling an empty std::function
    // would throw.
    if (bind)
        bind(*query);
    query->Open();
    return query;
}

// Keeps a null column apart from a stored zero: null gives nullopt, while 0.00 gives an optional
// that holds zero. The query must be on a row, so callers test Eof first where a row may be
// missing.
std::optional<Decimal> optionalAmount(const TDataSet &query, const QString &field)
{
    const TField *f = query.FieldByName(field);
    return f->IsNull() ? std::nullopt : std::optional(f->AsCurrency());
}

// Blanks at both ends are cut, so a value padded to its column width, such as "T  ", still
// compares equal to "T" in the look-ups below.
QString text(const TDataSet &query, const QString &field)
{
    return query.FieldByName(field)->AsString().trimmed();
}

} // namespace

// Reads one row at most. A row with a null amount counts as zero, so nullopt tells the caller that
// the procedure gave no row and nothing else.
std::optional<Decimal> QueryGenericChargeItemAmount(const QString &databaseName,
                                                    const GenericChargeItemAmountParams &p)
{
    auto q = openQuery(
        databaseName,
        QStringLiteral("select CHARGE_ITEM_AMOUNT from GET_CHARGE_ITEM_AMOUNT(:CHARGE_CODE, "
                       ":ITEM_NUMBER, :TARGET_PERIOD, :MEMBER_TYPE_CODE, :CATEGORY_CODE, "
                       ":IN_UNIT_COST, :GROSS, :HOURS_WORKED, :PAYRATE, :USE_EFFECTIVE_DATE, "
                       ":USE_LOOKUP_VALUE, :MTID, :PRS, :CTID)"),
        [&](TQuery &query) {
            query.ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(p.CHARGE_CODE);
            query.ParamByName(QStringLiteral("ITEM_NUMBER")).SetAsInteger(p.ITEM_NUMBER);
            query.ParamByName(QStringLiteral("TARGET_PERIOD")).SetAsDateTime(p.TARGET_PERIOD);
            query.ParamByName(QStringLiteral("MEMBER_TYPE_CODE")).SetAsString(p.MEMBER_TYPE_CODE);
            query.ParamByName(QStringLiteral("CATEGORY_CODE")).SetAsString(p.CATEGORY_CODE);
            // A missing unit cost has to reach the procedure as null, because zero would be a real
            // cost. The currency value is set first so that the parameter has a data type, and
            // Clear then removes the value. The reference matters too: a copy of the parameter
            // would leave the query's own one unchanged.
            TParam &unitCost = query.ParamByName(QStringLiteral("IN_UNIT_COST"));
            unitCost.SetAsCurrency(p.IN_UNIT_COST.value_or(Decimal()));
            if (!p.IN_UNIT_COST)
                unitCost.Clear();
            query.ParamByName(QStringLiteral("GROSS")).SetAsCurrency(p.GROSS);
            query.ParamByName(QStringLiteral("HOURS_WORKED")).SetAsFloat(p.HOURS_WORKED);
            query.ParamByName(QStringLiteral("PAYRATE")).SetAsCurrency(p.PAYRATE);
            query.ParamByName(QStringLiteral("USE_EFFECTIVE_DATE"))
                .SetAsString(p.USE_EFFECTIVE_DATE);
            query.ParamByName(QStringLiteral("USE_LOOKUP_VALUE")).SetAsString(p.USE_LOOKUP_VALUE);
            query.ParamByName(QStringLiteral("MTID")).SetAsInteger(p.MTID);
            query.ParamByName(QStringLiteral("PRS")).SetAsString(p.PRS);
            query.ParamByName(QStringLiteral("CTID")).SetAsInteger(p.CTID);
        });
    if (q->Eof())
        return std::nullopt;
    // The select list has a single column, so index 0 is CHARGE_ITEM_AMOUNT; a column added in
    // front of it would break this.
    const TField *f = q->Fields()[0];
    return f->IsNull() ? Decimal() : f->AsCurrency();
}

// Unlike the single-item query, this gives one pair of item number and amount for each row the
// procedure returns. No rows gives an empty vector, not an error, and callers should match on the
// item number instead of the position.
std::vector<ChargeItemAmountRow> QueryAllChargeItemAmounts(const QString &databaseName,
                                                           const AllChargeItemAmountsParams &p)
{
    auto q = openQuery(
        databaseName,
        QStringLiteral("select ITEM_NUMBER, ITEM_AMT from GET_ALL_CHARGE_ITEM_AMOUNTS("
                       ":CHARGE_CODE, :MEMBER_TYPE_CODE, :SYSTEM_COUNCIL, :CATEGORY_CODE, "
                       ":CHARGE_DATE, :GROSS, :HOURS_WORKED, :PAYRATE, :MTID, :PAYRATE_SOURCE)"),
        [&](TQuery &query) {
            // Parameters are matched by name, so the order of these calls is free, but each name
            // must be spelled as in the SQL text above.
            query.ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(p.CHARGE_CODE);
            query.ParamByName(QStringLiteral("MEMBER_TYPE_CODE")).SetAsString(p.MEMBER_TYPE_CODE);
            query.ParamByName(QStringLiteral("SYSTEM_COUNCIL")).SetAsString(p.SYSTEM_COUNCIL);
            query.ParamByName(QStringLiteral("CATEGORY_CODE")).SetAsString(p.CATEGORY_CODE);
            query.ParamByName(QStringLiteral("CHARGE_DATE")).SetAsDateTime(p.CHARGE_DATE);
            query.ParamByName(QStringLiteral("GROSS")).SetAsCurrency(p.GROSS);
            query.ParamByName(QStringLiteral("HOURS_WORKED")).SetAsFloat(p.HOURS_WORKED);
            query.ParamByName(QStringLiteral("PAYRATE")).SetAsCurrency(p.PAYRATE);
            query.ParamByName(QStringLiteral("MTID")).SetAsInteger(p.MTID);
            query.ParamByName(QStringLiteral("PAYRATE_SOURCE")).SetAsString(p.PAYRATE_SOURCE);
        });
    std::vector<ChargeItemAmountRow> rows;
    for (; !q->Eof(); q->Next())
        rows.push_back({q->FieldByName(QStringLiteral("ITEM_NUMBER"))->AsInteger(),
                        q->FieldByName(QStringLiteral("ITEM_AMT"))->AsCurrency()});
    return rows;
}

// The lambdas outlive this call, so each keeps its own copy of databaseName; holding the reference
// would leave it dangling if the caller passed a temporary. Calling this again with another name
// replaces the callables, but does not reload rows the calculator has already fetched.
void BindChargeCalcToDatabase(TChargeCalcForm &calc, const QString &databaseName)
{
    calc.DatabaseName = databaseName;
    // The statement has no order by, so the rows come in no promised order, and code that needs
    // the formula in force on a date has to compare EFFECTIVE_DATE itself.
    calc.LoadItemFormulas = [databaseName] {
        std::vector<ChargeTypeItemFormulaRow> rows;
        auto q = openQuery(databaseName, QStringLiteral("Select * from CHARGE_TYPE_ITEM_FORMULA"));
        for (; !q->Eof(); q->Next()) {
            ChargeTypeItemFormulaRow r;
            r.CHARGE_CODE = text(*q, QStringLiteral("CHARGE_CODE"));
            r.ITEM_NUMBER = q->FieldByName(QStringLiteral("ITEM_NUMBER"))->AsInteger();
            r.EFFECTIVE_DATE = q->FieldByName(QStringLiteral("EFFECTIVE_DATE"))->AsDateTime();
            r.FORMULA_CODE = text(*q, QStringLiteral("FORMULA_CODE"));
            // Stays optional so that a formula without a constant can be told from one whose
            // constant is zero.
            r.CONSTANT_AMOUNT = optionalAmount(*q, QStringLiteral("CONSTANT_AMOUNT"));
            // Read as a floating-point number because a currency value holds four decimals: a rate
            // of 0.01375 would lose its last digit.
            r.PERCENTAGE = q->FieldByName(QStringLiteral("PERCENTAGE"))->AsFloat();
            r.USE_MIN = text(*q, QStringLiteral("USE_MIN"));
            r.USE_MAX = text(*q, QStringLiteral("USE_MAX"));
            r.MIN_AMT = q->FieldByName(QStringLiteral("MIN_AMT"))->AsCurrency();
            r.MAX_AMT = q->FieldByName(QStringLiteral("MAX_AMT"))->AsCurrency();
            r.ROUNDOFF_METHOD = text(*q, QStringLiteral("ROUNDOFF_METHOD"));
            r.ROUNDOFF_DECIMAL_PLACES =
                q->FieldByName(QStringLiteral("ROUNDOFF_DECIMAL_PLACES"))->AsInteger();
            r.REQUIRED_FIELDS = text(*q, QStringLiteral("REQUIRED_FIELDS"));
            rows.push_back(r);
        }
        return rows;
    };
    // The braces below fill JobClassRow by position. The three texts share one type and so do the
    // two fees, so swapping two of them, or reordering the struct, would still compile and put
    // values in the wrong fields.
    calc.LoadJobClasses = [databaseName] {
        std::vector<JobClassRow> rows;
        auto q = openQuery(databaseName,
                           QStringLiteral("Select * from JOB_CLASS_CODE order by Job_Class_Code"));
        for (; !q->Eof(); q->Next())
            rows.push_back({text(*q, QStringLiteral("JOB_CLASS_CODE")),
                            text(*q, QStringLiteral("JOB_CLASS_DESCRIPTION")),
                            text(*q, QStringLiteral("JOB_CLASS_TYPE_CODE")),
                            q->FieldByName(QStringLiteral("SHOP_INITIATION_FEE"))->AsCurrency(),
                            q->FieldByName(QStringLiteral("FIELD_INITIATION_FEE"))->AsCurrency()});
        return rows;
    };
    // As with the item formulas, the rows arrive unsorted, and a null CONSTANT_AMOUNT is kept as
    // "none" instead of becoming zero.
    calc.LoadCalcFormulas = [databaseName] {
        std::vector<CalcFormulaRow> rows;
        auto q = openQuery(databaseName, QStringLiteral("Select * from Calc_Formula"));
        for (; !q->Eof(); q->Next()) {
            CalcFormulaRow r;
            r.FORMULA_CATEGORY_CODE = text(*q, QStringLiteral("FORMULA_CATEGORY_CODE"));
            r.FORMULA_LOOKUP_VALUE = text(*q, QStringLiteral("FORMULA_LOOKUP_VALUE"));
            r.CALCULATION_TYPE_CODE = text(*q, QStringLiteral("CALCULATION_TYPE_CODE"));
            r.EFFECTIVE_DATE = q->FieldByName(QStringLiteral("EFFECTIVE_DATE"))->AsDateTime();
            r.CONSTANT_AMOUNT = optionalAmount(*q, QStringLiteral("CONSTANT_AMOUNT"));
            r.MULTIPLIER = q->FieldByName(QStringLiteral("MULTIPLIER"))->AsFloat();
            rows.push_back(r);
        }
        return rows;
    };
    // The answer is whether a row was found; no column is read, and several matching rows count
    // the same as one. The code is sent as passed, without trimming.
    calc.MemberCodeExists = [databaseName](int memberId, const QString &code) {
        auto q = openQuery(databaseName,
                           QStringLiteral("select Member_Table_ID, Category_Code from MEMBER_CODE "
                                          "where Member_Table_ID = :MTID and Category_Code = "
                                          ":MyCode"),
                           [&](TQuery &query) {
                               query.ParamByName(QStringLiteral("MTID")).SetAsInteger(memberId);
                               query.ParamByName(QStringLiteral("MyCode")).SetAsString(code);
                           });
        return !q->Eof();
    };
    // No row and a null amount both give nullopt, which GetOneMonthDues turns into an exception.
    // An amount of zero is passed on as a valid result, so a month that costs nothing does not
    // fail.
    calc.MonthlyDuesAmount = [databaseName](TDateTime month, const QString &jobClass,
                                            const QString &shopFieldCode) {
        auto q = openQuery(
            databaseName,
            QStringLiteral("select DUES_AMOUNT from GET_MONTHLY_DUES_AMOUNT(:INPUT_MONTH, "
                           ":INPUT_JOB_CLASS_CODE, :INPUT_SHOP_FIELD_CODE)"),
            [&](TQuery &query) {
                query.ParamByName(QStringLiteral("INPUT_MONTH")).SetAsDateTime(month);
                query.ParamByName(QStringLiteral("INPUT_JOB_CLASS_CODE")).SetAsString(jobClass);
                query.ParamByName(QStringLiteral("INPUT_SHOP_FIELD_CODE"))
                    .SetAsString(shopFieldCode);
            });
        return q->Eof() ? std::nullopt : optionalAmount(*q, QStringLiteral("DUES_AMOUNT"));
    };
    // The date is bound to PAID_THRU_DATE. Just a "T" in the first row means a duplicate; any
    // other value, or no row, means none. The Eof test must come first, since there is no field
    // value to read on an empty result.
    calc.DuplicateChargeQuery = [databaseName](const QString &code, TDateTime date, int memberId) {
        auto q = openQuery(
            databaseName,
            QStringLiteral("select CHARGE_EXISTS from DUPLICATE_CHARGE_EXISTS("
                           ":CHARGE_CODE, :PAID_THRU_DATE, :MEMBER_TABLE_ID)"),
            [&](TQuery &query) {
                query.ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(code);
                query.ParamByName(QStringLiteral("PAID_THRU_DATE")).SetAsDateTime(date);
                query.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(memberId);
            });
        return !q->Eof() && text(*q, QStringLiteral("CHARGE_EXISTS")) == QLatin1String("T");
    };
    // Each pair holds the unit cost first and the charge amount second, the order in which
    // GetUnpaidChargeAmountForMember unpacks it. Both are Currency, so a swap would compile and
    // exchange the two totals. A charge whose Applied column is null does not match 'F' and is
    // left out.
    calc.UnappliedCharges = [databaseName](const QString &code, int memberId) {
        std::vector<std::pair<Currency, Currency>> rows;
        auto q =
            openQuery(databaseName,
                      QStringLiteral("select CHARGE_UNIT_COST, CHARGE_AMOUNT from CHARGE "
                                     "where CHARGE_CODE = :MyCode and MEMBER_TABLE_ID = "
                                     ":MyTableID and Applied = 'F'"),
                      [&](TQuery &query) {
                          query.ParamByName(QStringLiteral("MyCode")).SetAsString(code);
                          query.ParamByName(QStringLiteral("MyTableID")).SetAsInteger(memberId);
                      });
        for (; !q->Eof(); q->Next())
            rows.emplace_back(q->FieldByName(QStringLiteral("CHARGE_UNIT_COST"))->AsCurrency(),
                              q->FieldByName(QStringLiteral("CHARGE_AMOUNT"))->AsCurrency());
        return rows;
    };
    // Uses the first matching row. No row and a null default both give nullopt, and
    // GetDefaultChargeAmountForMember then makes that zero.
    calc.DefaultChargeAmount = [databaseName](const QString &code, int memberId) {
        auto q = openQuery(
            databaseName,
            QStringLiteral("select DEFAULT_CHARGE_AMOUNT from MEMBER_PAYMENT_DATE "
                           "where CHARGE_CODE = :MyChargeCode and MEMBER_TABLE_ID "
                           "= :MyMember_Table_ID"),
            [&](TQuery &query) {
                query.ParamByName(QStringLiteral("MyChargeCode")).SetAsString(code);
                query.ParamByName(QStringLiteral("MyMember_Table_ID")).SetAsInteger(memberId);
            });
        return q->Eof() ? std::nullopt
                        : optionalAmount(*q, QStringLiteral("DEFAULT_CHARGE_AMOUNT"));
    };
}
