/*
 * Maintains the dues set-up tables: standard charges, which span a type, an item and dated
 * formulas; dues amounts per division; and the dues structure. Small helpers build a TQuery for a
 * named database, bind its parameters, and open or execute it. Functions that change several
 * tables hold a TransactionScope on the connection of that same name, so their statements are
 * committed together. A new charge goes through CheckNewChargeCode and NewStandardChargeRow and is
 * written by PostStandardCharge; removal takes the formula first and then, through
 * DeleteUnusedChargeSetup, the item and type that no longer have one.
 */
#include "dues/setup/DuesSetup.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/sql/TransactionScope.h"

#include <functional>
#include <memory>

namespace {

using DuesSetupBind = std::function<void(TQuery &)>;

// Returns a query that is bound but not yet opened or executed, since callers differ in which they
// need. bind runs before the return, so it may capture the caller's locals by reference.
std::unique_ptr<TQuery> duesSetupQuery(const QString &databaseName, const QString &sql,
                                       const DuesSetupBind &bind = {})
{
    auto query = std::make_unique<TQuery>();
    query->SetDatabaseName(databaseName);
    query->SQL().Add(sql);
    if (bind)
        bind(*query);
    return query;
}

bool duesSetupAny(const QString &databaseName, const QString &sql, const DuesSetupBind &bind)
{
    auto q = duesSetupQuery(databaseName, sql, bind);
    q->Open();
    const bool found = !q->IsEmpty();
    q->Close();
    return found;
}

void duesSetupExec(const QString &databaseName, const QString &sql, const DuesSetupBind &bind)
{
    duesSetupQuery(databaseName, sql, bind)->ExecSQL();
}

// Turns an unregistered name into an exception, as callers need a reference and cannot work with a
// null pointer.
TDatabase &duesSetupDatabase(const QString &databaseName)
{
    TDatabase *db = Session.FindDatabase(databaseName);
    if (!db)
        throw Exception(QStringLiteral("No database connection is registered"));
    return *db;
}

// Clear comes after the assignment so that an empty value ends as null; in the opposite order the
// empty string would remain.
void duesSetupNullableString(TParam &p, const QString &value)
{
    p.SetAsString(value);
    if (value.isEmpty())
        p.Clear();
}

const QString duesSetupChargeExistsSql =
    QStringLiteral("Select First 1 Charge_Code from Charge where Charge_Code = :MyChargeCode");

// Called first by both functions that delete set-up rows: a code with at least one row in Charge
// must keep its set-up.
void duesSetupRefuseUsedCode(const QString &databaseName, const QString &code)
{
    if (ChargeCodeUsedByCharges(databaseName, code))
        throw Exception(dues_setup_messages::SChargesExistCannotDelete);
}

} // namespace

// Carries four values of a row over to the next NewStandardChargeRow call; the code, date and
// description are not kept.
void StandardChargeDefaults::remember(const StandardChargeRow &Row)
{
    ACTIVE_CHARGE = Row.ACTIVE_CHARGE;
    USER_INPUTS_COST = Row.USER_INPUTS_COST;
    CONSTANT_AMOUNT = Row.CONSTANT_AMOUNT;
    CHARGE_GROUP_CODE = Row.CHARGE_GROUP_CODE;
}

// Builds the row in memory; PostStandardCharge stores it. A code "d1" becomes "D1" and also the
// local code, unless FlatRate leaves that empty. The code is not trimmed here, so pass the result
// of CheckNewChargeCode. Fields not set here, such as ITEM_NUMBER, keep the defaults of
// StandardChargeRow.
StandardChargeRow NewStandardChargeRow(const QString &Code, const StandardChargeDefaults &Defaults,
                                       const QDate &Today, bool FlatRate)
{
    StandardChargeRow row;
    row.CHARGE_CODE = Code.toUpper();
    row.LOCAL_CODE = FlatRate ? QString() : row.CHARGE_CODE;
    row.DESCRIPTION = dues_setup_messages::SNewChargeDescription;
    row.EFFECTIVE_DATE = Today;
    row.CONSTANT_AMOUNT = Defaults.CONSTANT_AMOUNT;
    row.ACTIVE_CHARGE = Defaults.ACTIVE_CHARGE;
    row.USER_INPUTS_COST = Defaults.USER_INPUTS_COST;
    row.CHARGE_GROUP_CODE = Defaults.CHARGE_GROUP_CODE;
    return row;
}

bool ChargeCodeInSetup(const QString &DatabaseName, const QString &Code)
{
    // Fresh from the database each time: another workstation may have added the code meanwhile.
    static const QString tables[] = {QStringLiteral("Charge_Type"),
                                     QStringLiteral("Charge_Type_Item"),
                                     QStringLiteral("Charge_Type_Item_Formula")};
    // One hit in any of the three tables is enough, so a row left in the item or formula table
    // blocks a code whose type is gone. The code is compared as passed; CheckNewChargeCode trims
    // and upper-cases it first.
    for (const QString &table : tables) {
        const QString sql =
            QStringLiteral("Select First 1 Charge_Code from %1 where Charge_Code = :CODE")
                .arg(table);
        if (duesSetupAny(DatabaseName, sql, [&](TQuery &q) {
                q.ParamByName(QStringLiteral("CODE")).SetAsString(Code);
            }))
            return true;
    }
    return false;
}

// Callers must go on with the returned code, not their input: " ab1 " is looked up and returned as
// "AB1". The check reserves nothing in the database.
QString CheckNewChargeCode(const QString &DatabaseName, const QString &Code)
{
    const QString code = Code.trimmed().toUpper();
    if (ChargeCodeInSetup(DatabaseName, code))
        throw Exception(dues_setup_messages::SChargeCodePrefix + code +
                        dues_setup_messages::SChargeCodeExistsTail);
    return code;
}

void ApplyStandardChargeCalcName(StandardChargeRow &Row)
{
    Row.CALC_NAME = Row.CONSTANT_AMOUNT <= Decimal::fromString(QStringLiteral("0.001"))
                        ? dues_setup_messages::SUserSetCalc
                        : QString();
}

// Writes one charge over three tables, inserting or updating each by its own key. Row is changed
// as well: its CALC_NAME is set first, so the caller sees the name that is stored. Saving with a
// new EFFECTIVE_DATE adds a formula beside the older ones, while the same date overwrites.
void PostStandardCharge(const QString &DatabaseName, StandardChargeRow &Row)
{
    ApplyStandardChargeCalcName(Row);
    // The statements find their connection by DatabaseName, so the scope must be opened on the
    // database of that name to cover them.
    TransactionScope scope(duesSetupDatabase(DatabaseName));
    // The formula refers to its item and the item to its type, so they are written in that order.
    duesSetupExec(
        DatabaseName,
        QStringLiteral("update or insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, "
                       "USER_INPUTS_COST, CHARGE_GROUP_CODE) values (:CHARGE_CODE, "
                       ":DESCRIPTION, :USER_INPUTS_COST, :CHARGE_GROUP_CODE) matching "
                       "(CHARGE_CODE)"),
        [&](TQuery &q) {
            q.ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(Row.CHARGE_CODE);
            q.ParamByName(QStringLiteral("DESCRIPTION")).SetAsString(Row.DESCRIPTION);
            q.ParamByName(QStringLiteral("USER_INPUTS_COST")).SetAsString(Row.USER_INPUTS_COST);
            duesSetupNullableString(q.ParamByName(QStringLiteral("CHARGE_GROUP_CODE")),
                                    Row.CHARGE_GROUP_CODE);
        });
    // The active flag is written to the item alone; this function does not set the ACTIVE_CHARGE
    // column of CHARGE_TYPE.
    duesSetupExec(
        DatabaseName,
        QStringLiteral("update or insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, "
                       "DESCRIPTION, ACTIVE_CHARGE, CALC_NAME, IO_CODE, LOCAL_CODE) values "
                       "(:CHARGE_CODE, :ITEM_NUMBER, :DESCRIPTION, :ACTIVE_CHARGE, :CALC_NAME, "
                       ":IO_CODE, :LOCAL_CODE) matching (CHARGE_CODE, ITEM_NUMBER)"),
        [&](TQuery &q) {
            q.ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(Row.CHARGE_CODE);
            q.ParamByName(QStringLiteral("ITEM_NUMBER")).SetAsInteger(Row.ITEM_NUMBER);
            q.ParamByName(QStringLiteral("DESCRIPTION")).SetAsString(Row.DESCRIPTION);
            q.ParamByName(QStringLiteral("ACTIVE_CHARGE")).SetAsString(Row.ACTIVE_CHARGE);
            duesSetupNullableString(q.ParamByName(QStringLiteral("CALC_NAME")), Row.CALC_NAME);
            duesSetupNullableString(q.ParamByName(QStringLiteral("IO_CODE")), Row.IO_CODE);
            duesSetupNullableString(q.ParamByName(QStringLiteral("LOCAL_CODE")), Row.LOCAL_CODE);
        });
    // The date is part of the key, so an item can hold several formulas, one per effective date.
    duesSetupExec(
        DatabaseName,
        QStringLiteral(
            "update or insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, "
            "EFFECTIVE_DATE, FORMULA_CODE, CONSTANT_AMOUNT, PERCENTAGE, USE_MIN, USE_MAX, MIN_AMT, "
            "MAX_AMT, REQUIRED_FIELDS, ROUNDOFF_METHOD, ROUNDOFF_DECIMAL_PLACES) values "
            "(:CHARGE_CODE, :ITEM_NUMBER, :EFFECTIVE_DATE, :FORMULA_CODE, :CONSTANT_AMOUNT, "
            ":PERCENTAGE, :USE_MIN, :USE_MAX, :MIN_AMT, :MAX_AMT, :REQUIRED_FIELDS, "
            ":ROUNDOFF_METHOD, :ROUNDOFF_DECIMAL_PLACES) matching (CHARGE_CODE, ITEM_NUMBER, "
            "EFFECTIVE_DATE)"),
        [&](TQuery &q) {
            q.ParamByName(QStringLiteral("CHARGE_CODE")).SetAsString(Row.CHARGE_CODE);
            q.ParamByName(QStringLiteral("ITEM_NUMBER")).SetAsInteger(Row.ITEM_NUMBER);
            // The deletes turn the plain date into a date-time in the same way, so that their
            // comparison finds the value stored here.
            q.ParamByName(QStringLiteral("EFFECTIVE_DATE"))
                .SetAsDateTime(TDateTime::fromDate(Row.EFFECTIVE_DATE));
            q.ParamByName(QStringLiteral("FORMULA_CODE")).SetAsString(Row.FORMULA_CODE);
            q.ParamByName(QStringLiteral("CONSTANT_AMOUNT")).SetAsCurrency(Row.CONSTANT_AMOUNT);
            q.ParamByName(QStringLiteral("PERCENTAGE")).SetAsFloat(Row.PERCENTAGE);
            q.ParamByName(QStringLiteral("USE_MIN")).SetAsString(Row.USE_MIN);
            q.ParamByName(QStringLiteral("USE_MAX")).SetAsString(Row.USE_MAX);
            q.ParamByName(QStringLiteral("MIN_AMT")).SetAsCurrency(Row.MIN_AMT);
            q.ParamByName(QStringLiteral("MAX_AMT")).SetAsCurrency(Row.MAX_AMT);
            duesSetupNullableString(q.ParamByName(QStringLiteral("REQUIRED_FIELDS")),
                                    Row.REQUIRED_FIELDS);
            duesSetupNullableString(q.ParamByName(QStringLiteral("ROUNDOFF_METHOD")),
                                    Row.ROUNDOFF_METHOD);
            q.ParamByName(QStringLiteral("ROUNDOFF_DECIMAL_PLACES"))
                .SetAsInteger(Row.ROUNDOFF_DECIMAL_PLACES);
        });
    scope.commit();
}

// Looks in Charge, not in the set-up tables that ChargeCodeInSetup searches: a code can be set up
// and yet unused.
bool ChargeCodeUsedByCharges(const QString &DatabaseName, const QString &Code)
{
    return duesSetupAny(DatabaseName, duesSetupChargeExistsSql, [&](TQuery &q) {
        q.ParamByName(QStringLiteral("MyChargeCode")).SetAsString(Code);
    });
}

// Removes one dated formula and leaves its item and type in place; DeleteUnusedChargeSetup clears
// those once no formula needs them. The use check comes first and throws, so a used code loses
// nothing.
void DeleteStandardChargeFormula(const QString &DatabaseName, const QString &Code, int ItemNumber,
                                 const QDate &EffectiveDate)
{
    duesSetupRefuseUsedCode(DatabaseName, Code);
    duesSetupExec(DatabaseName,
                  QStringLiteral("delete from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = :CODE "
                                 "and ITEM_NUMBER = :ITEM and EFFECTIVE_DATE = :EFFECTIVE_DATE"),
                  [&](TQuery &q) {
                      q.ParamByName(QStringLiteral("CODE")).SetAsString(Code);
                      q.ParamByName(QStringLiteral("ITEM")).SetAsInteger(ItemNumber);
                      q.ParamByName(QStringLiteral("EFFECTIVE_DATE"))
                          .SetAsDateTime(TDateTime::fromDate(EffectiveDate));
                  });
}

// Works from the bottom up: items without a formula go first, then the type if no item is left.
// Say item 1 has a formula and item 2 has none: item 2 is deleted, item 1 keeps the type in place,
// and the result is false. True means that the code has no type row left.
bool DeleteUnusedChargeSetup(const QString &DatabaseName, const QString &Code)
{
    duesSetupRefuseUsedCode(DatabaseName, Code);
    const auto bindCode = [&](TQuery &q) {
        q.ParamByName(QStringLiteral("CODE")).SetAsString(Code);
    };
    TransactionScope scope(duesSetupDatabase(DatabaseName));
    duesSetupExec(
        DatabaseName,
        QStringLiteral("delete from CHARGE_TYPE_ITEM I where I.CHARGE_CODE = :CODE and "
                       "not exists (select 1 from CHARGE_TYPE_ITEM_FORMULA F where "
                       "F.CHARGE_CODE = I.CHARGE_CODE and F.ITEM_NUMBER = I.ITEM_NUMBER)"),
        bindCode);
    // Asked inside the transaction and after the delete, so it sees just the items that survived
    // it.
    const bool itemsLeft = duesSetupAny(
        DatabaseName,
        QStringLiteral(
            "Select First 1 Charge_Code from Charge_Type_Item where Charge_Code = :CODE"),
        bindCode);
    if (!itemsLeft)
        duesSetupExec(DatabaseName,
                      QStringLiteral("delete from CHARGE_TYPE where CHARGE_CODE = :CODE"),
                      bindCode);
    scope.commit();
    return !itemsLeft;
}

// Moves one formula to a new code by writing it under the new key and then removing the old one.
// Row must already carry a code or date that differs from the old pair: if both were equal, the
// delete would remove the row just posted. The item number is taken from Row for both codes, so it
// cannot change in this step.
void ChangeStandardChargeCode(const QString &DatabaseName, StandardChargeRow &Row,
                              const QString &OldCode, const QDate &OldEffectiveDate)
{
    const auto bindOld = [&](TQuery &q) {
        q.ParamByName(QStringLiteral("CODE")).SetAsString(OldCode);
        q.ParamByName(QStringLiteral("ITEM_NUMBER")).SetAsInteger(Row.ITEM_NUMBER);
    };
    TransactionScope scope(duesSetupDatabase(DatabaseName));
    // PostStandardCharge opens its own scope inside this one, so the move relies on a nested scope
    // joining the outer transaction.
    PostStandardCharge(DatabaseName, Row);
    duesSetupExec(DatabaseName,
                  QStringLiteral("delete from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = :CODE "
                                 "and ITEM_NUMBER = :ITEM_NUMBER and EFFECTIVE_DATE = "
                                 ":EFFECTIVE_DATE"),
                  [&](TQuery &q) {
                      bindOld(q);
                      q.ParamByName(QStringLiteral("EFFECTIVE_DATE"))
                          .SetAsDateTime(TDateTime::fromDate(OldEffectiveDate));
                  });
    // The old item goes once its last formula has gone. With formulas for two dates under the old
    // code, one is moved and the other keeps the old item, and with it the old type, in place.
    duesSetupExec(DatabaseName,
                  QStringLiteral("delete from CHARGE_TYPE_ITEM I where I.CHARGE_CODE = :CODE and "
                                 "I.ITEM_NUMBER = :ITEM_NUMBER and not exists (select 1 from "
                                 "CHARGE_TYPE_ITEM_FORMULA F where F.CHARGE_CODE = I.CHARGE_CODE "
                                 "and F.ITEM_NUMBER = I.ITEM_NUMBER)"),
                  bindOld);
    // This statement has no ITEM_NUMBER parameter, so it cannot share bindOld. Any other item of
    // the old code keeps the type.
    duesSetupExec(DatabaseName,
                  QStringLiteral("delete from CHARGE_TYPE C where C.CHARGE_CODE = :CODE and not "
                                 "exists (select 1 from CHARGE_TYPE_ITEM I where I.CHARGE_CODE = "
                                 "C.CHARGE_CODE)"),
                  [&](TQuery &q) { q.ParamByName(QStringLiteral("CODE")).SetAsString(OldCode); });
    scope.commit();
}

void PostDivisionDuesAmount(const QString &DatabaseName, const DivisionDuesAmount &Row)
{
    // Spaces alone count as no division. The value itself is bound untrimmed below.
    if (Row.FORMULA_LOOKUP_VALUE.trimmed().isEmpty())
        throw Exception(dues_setup_messages::SDivisionRequired);
    duesSetupExec(
        DatabaseName,
        QStringLiteral("update or insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, "
                       "FORMULA_LOOKUP_VALUE, EFFECTIVE_DATE, CALCULATION_TYPE_CODE, "
                       "CONSTANT_AMOUNT, MULTIPLIER) values (:CATEGORY, :LOOKUP, :EFFECTIVE_DATE, "
                       ":CALC_TYPE, :AMOUNT, :MULTIPLIER) matching (FORMULA_CATEGORY_CODE, "
                       "FORMULA_LOOKUP_VALUE, EFFECTIVE_DATE)"),
        [&](TQuery &q) {
            // The category comes from the row, while ReadDivisionDuesAmounts and
            // DeleteDivisionDuesAmount work on 'QD' alone; a row must carry that category to be
            // found by them.
            q.ParamByName(QStringLiteral("CATEGORY")).SetAsString(Row.FORMULA_CATEGORY_CODE);
            q.ParamByName(QStringLiteral("LOOKUP")).SetAsString(Row.FORMULA_LOOKUP_VALUE);
            q.ParamByName(QStringLiteral("EFFECTIVE_DATE"))
                .SetAsDateTime(TDateTime::fromDate(Row.EFFECTIVE_DATE));
            q.ParamByName(QStringLiteral("CALC_TYPE")).SetAsString(Row.CALCULATION_TYPE_CODE);
            q.ParamByName(QStringLiteral("AMOUNT")).SetAsCurrency(Row.CONSTANT_AMOUNT);
            q.ParamByName(QStringLiteral("MULTIPLIER")).SetAsFloat(Row.MULTIPLIER);
        });
}

QVector<DivisionDuesAmount> ReadDivisionDuesAmounts(const QString &DatabaseName)
{
    // The outer join keeps amounts whose division code has no entry in MEMBER_DIVISION_CODE.
    // Sorting by division and then date lists the amounts of a division in order of time.
    auto q = duesSetupQuery(
        DatabaseName,
        QStringLiteral("Select CF.*, MDC.DIVISION_DESCRIPTION from Calc_Formula CF LEFT OUTER "
                       "JOIN MEMBER_DIVISION_CODE MDC on CF.FORMULA_LOOKUP_VALUE = "
                       "MDC.MEMBER_DIVISION_CODE where CF.FORMULA_CATEGORY_CODE = 'QD' order by "
                       "CF.FORMULA_LOOKUP_VALUE, CF.EFFECTIVE_DATE"));
    q->Open();
    QVector<DivisionDuesAmount> rows;
    for (; !q->Eof(); q->Next()) {
        DivisionDuesAmount row;
        row.FORMULA_LOOKUP_VALUE =
            q->FieldByName(QStringLiteral("FORMULA_LOOKUP_VALUE"))->AsString().trimmed();
        row.EFFECTIVE_DATE =
            q->FieldByName(QStringLiteral("EFFECTIVE_DATE"))->AsDateTime().toDate();
        row.CALCULATION_TYPE_CODE =
            q->FieldByName(QStringLiteral("CALCULATION_TYPE_CODE"))->AsString().trimmed();
        row.CONSTANT_AMOUNT = q->FieldByName(QStringLiteral("CONSTANT_AMOUNT"))->AsCurrency();
        row.MULTIPLIER = q->FieldByName(QStringLiteral("MULTIPLIER"))->AsFloat();
        rows << row;
    }
    return rows;
}

// Each query must yield the code as its first column and the text as its second, because the loop
// at the end reads by position.
QVector<DuesStructureChoice> DuesStructureChoices(const QString &DatabaseName,
                                                  DuesStructureLookup Lookup,
                                                  const QString &Division)
{
    const QString division = Division.trimmed();
    // A row without a division matches the entries without one, as a filter on the empty
    // division would.
    const QString sameDivision = QStringLiteral("coalesce(trim(%1), '') = :DIVISION");
    QString sql;
    switch (Lookup) {
    case DuesStructureLookup::Employer:
        sql = QStringLiteral("SELECT EMPLOYER_CODE, EMPLOYER_NAME FROM EMPLOYER where ") +
              sameDivision.arg(QStringLiteral("DIVISION_CODE")) +
              QStringLiteral(" order by EMPLOYER_NAME");
        break;
    case DuesStructureLookup::Position:
        sql = QStringLiteral("SELECT WORKING_POSITION_CODE, WORKING_POSITION_DESCRIPTION FROM "
                             "WORKING_POSITION where ") +
              sameDivision.arg(QStringLiteral("MEMBER_DIVISION_CODE")) +
              QStringLiteral(" order by WORKING_POSITION_CODE");
        break;
    case DuesStructureLookup::DuesType:
        sql = QStringLiteral("SELECT DUES_TYPE_CODE, DESCRIPTION FROM DUES_TYPE_CODE where ") +
              sameDivision.arg(QStringLiteral("MEMBER_DIVISION_CODE")) +
              QStringLiteral(" order by DUES_TYPE_CODE");
        break;
    // The rate code is selected twice to fill both fields of the choice. Rates marked 'ALL' are
    // offered for every division.
    case DuesStructureLookup::MemberRate:
        sql = QStringLiteral("Select distinct DUES_RATE_CODE, DUES_RATE_CODE from "
                             "MEMBER_TYPE_CODE where (MEMBER_DIVISION_CODE = :DIVISION or "
                             "MEMBER_DIVISION_CODE = 'ALL') and DUES_RATE_CODE is not null");
        break;
    }
    // A blank division asks for 'ALL' in the member-rate query, whose plain comparison does not
    // match null. So a blank lists the 'ALL' rates, and "A" lists those of A plus the 'ALL' ones;
    // the other lookups receive the empty text and match through coalesce.
    const QString parameter = Lookup == DuesStructureLookup::MemberRate && division.isEmpty()
                                  ? QStringLiteral("ALL")
                                  : division;
    auto q = duesSetupQuery(DatabaseName, sql, [&](TQuery &query) {
        query.ParamByName(QStringLiteral("DIVISION")).SetAsString(parameter);
    });
    q->Open();
    QVector<DuesStructureChoice> choices;
    for (; !q->Eof(); q->Next())
        choices << DuesStructureChoice{q->Fields()[0]->AsString().trimmed(),
                                       q->Fields()[1]->AsString().trimmed()};
    return choices;
}

// Takes the next number from a Firebird generator through the one-row system table RDB$DATABASE.
// Each call uses up a number, even when the row is never saved, so ids may have gaps.
int NextDuesStructureTableId(const QString &DatabaseName)
{
    auto q = duesSetupQuery(
        DatabaseName,
        QStringLiteral("select next value for GEN_DUES_STRUCTURE_TABLE_ID from RDB$DATABASE"));
    q->Open();
    return q->Fields()[0]->AsInteger();
}

// Division and date must both equal the stored values; Division is not trimmed here. When nothing
// matches, nothing is deleted and no error is raised here.
void DeleteDivisionDuesAmount(const QString &DatabaseName, const QString &Division,
                              const QDate &EffectiveDate)
{
    duesSetupExec(DatabaseName,
                  QStringLiteral("delete from CALC_FORMULA where FORMULA_CATEGORY_CODE = 'QD' and "
                                 "FORMULA_LOOKUP_VALUE = :LOOKUP and EFFECTIVE_DATE = :EFFECTIVE"),
                  [&](TQuery &q) {
                      q.ParamByName(QStringLiteral("LOOKUP")).SetAsString(Division);
                      q.ParamByName(QStringLiteral("EFFECTIVE"))
                          .SetAsDateTime(TDateTime::fromDate(EffectiveDate));
                  });
}

// coalesce makes a null code sort as if it were empty, so such rows come before those with a
// filled code in the same column.
QVector<DuesStructureRow> ReadDuesStructure(const QString &DatabaseName)
{
    auto q = duesSetupQuery(
        DatabaseName,
        QStringLiteral("Select DS.* from DUES_STRUCTURE DS order by COALESCE(DUES_TYPE_CODE,'') , "
                       "COALESCE(WORKING_AS_POSITION,''), COALESCE(EMPLOYER_CODE,'')"));
    q->Open();
    QVector<DuesStructureRow> rows;
    const auto text = [&q](const char *field) {
        return q->FieldByName(QString::fromLatin1(field))->AsString().trimmed();
    };
    for (; !q->Eof(); q->Next()) {
        DuesStructureRow row;
        row.DUES_STRUCTURE_TABLE_ID =
            q->FieldByName(QStringLiteral("DUES_STRUCTURE_TABLE_ID"))->AsInteger();
        row.MEMBER_DIVISION_CODE = text("MEMBER_DIVISION_CODE");
        row.DUES_RATE_CODE = text("DUES_RATE_CODE");
        row.EMPLOYER_CODE = text("EMPLOYER_CODE");
        row.WORKING_AS_POSITION = text("WORKING_AS_POSITION");
        row.DUES_TYPE_CODE = text("DUES_TYPE_CODE");
        row.DUES_AMOUNT = q->FieldByName(QStringLiteral("DUES_AMOUNT"))->AsCurrency();
        rows << row;
    }
    return rows;
}

// Saves by id, so a new row needs a number from NextDuesStructureTableId first; a known id
// overwrites that row. Empty codes are stored as null, which leaves that criterion unset.
void PostDuesStructureRow(const QString &DatabaseName, const DuesStructureRow &Row)
{
    duesSetupExec(
        DatabaseName,
        QStringLiteral("update or insert into DUES_STRUCTURE (DUES_STRUCTURE_TABLE_ID, "
                       "MEMBER_DIVISION_CODE, DUES_RATE_CODE, EMPLOYER_CODE, WORKING_AS_POSITION, "
                       "DUES_TYPE_CODE, DUES_AMOUNT) values (:ID, :DIVISION, :RATE, :EMPLOYER, "
                       ":POSITION, :DUES_TYPE, :AMOUNT) matching (DUES_STRUCTURE_TABLE_ID)"),
        [&](TQuery &q) {
            q.ParamByName(QStringLiteral("ID")).SetAsInteger(Row.DUES_STRUCTURE_TABLE_ID);
            duesSetupNullableString(q.ParamByName(QStringLiteral("DIVISION")),
                                    Row.MEMBER_DIVISION_CODE);
            duesSetupNullableString(q.ParamByName(QStringLiteral("RATE")), Row.DUES_RATE_CODE);
            duesSetupNullableString(q.ParamByName(QStringLiteral("EMPLOYER")), Row.EMPLOYER_CODE);
            duesSetupNullableString(q.ParamByName(QStringLiteral("POSITION")),
                                    Row.WORKING_AS_POSITION);
            duesSetupNullableString(q.ParamByName(QStringLiteral("DUES_TYPE")), Row.DUES_TYPE_CODE);
            q.ParamByName(QStringLiteral("AMOUNT")).SetAsCurrency(Row.DUES_AMOUNT);
        });
}

void DeleteDuesStructureRow(const QString &DatabaseName, int DuesStructureTableId)
{
    duesSetupExec(
        DatabaseName,
        QStringLiteral("delete from DUES_STRUCTURE where DUES_STRUCTURE_TABLE_ID = :ID"),
        [&](TQuery &q) { q.ParamByName(QStringLiteral("ID")).SetAsInteger(DuesStructureTableId); });
}

// Sorted by description, though the code is the first field of each choice, as in
// DuesStructureChoices.
QVector<DuesStructureChoice> DivisionChoices(const QString &DatabaseName)
{
    auto q = duesSetupQuery(DatabaseName,
                            QStringLiteral("SELECT MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION FROM "
                                           "MEMBER_DIVISION_CODE order by DIVISION_DESCRIPTION"));
    q->Open();
    QVector<DuesStructureChoice> choices;
    for (; !q->Eof(); q->Next())
        choices << DuesStructureChoice{q->Fields()[0]->AsString().trimmed(),
                                       q->Fields()[1]->AsString().trimmed()};
    return choices;
}
