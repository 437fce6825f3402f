/*
 * Reads and writes charge types and their items for the set-up windows, and enforces which charges
 * may be added or removed. Writes run inside a TransactionScope that is committed at the end, so
 * an exception on the way leaves them uncommitted. Values travel as named parameters through
 * chargeSetupExec, with empty text turned into null by chargeSetupText. The editors for a full row
 * work on ChargeSetupRecord maps, whose written columns are set by the two column lists; the
 * simple pages use ChargeRow, which covers a charge and its item 1.
 */
#include "dues/setup/ChargeSetupRules.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <QHash>

namespace {

const QString chargeSetupInsertCharge = QStringLiteral(
    "insert into CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, ACTIVE_CHARGE, DATE_VARIABLE_TYPE) "
    "values (:CHARGE_CODE, :DESCRIPTION, :ACTIVE_CHARGE, :DATE_VARIABLE_TYPE)");
const QString chargeSetupInsertItem = QStringLiteral(
    "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, DESCRIPTION, ACTIVE_CHARGE, "
    "CALC_NAME, DATE_VARIABLE_TYPE, DATE_VARIABLE_CALC_NAME, IO_CODE, LOCAL_CODE) values "
    "(:CHARGE_CODE, 1, :DESCRIPTION, :ACTIVE_CHARGE, :CALC_NAME, :DATE_VARIABLE_TYPE, "
    ":DATE_VARIABLE_CALC_NAME, :IO_CODE, :LOCAL_CODE)");
const QString chargeSetupCountItems =
    QStringLiteral("select count(*) from CHARGE_TYPE_ITEM where CHARGE_CODE = :CHARGE_CODE");
const QString chargeSetupIOCodeOf = QStringLiteral(
    "select IO_CODE from CHARGE_TYPE_ITEM where CHARGE_CODE = :CHARGE_CODE and ITEM_NUMBER = 1");
const QString chargeSetupDeleteCharge =
    QStringLiteral("delete from CHARGE_TYPE where CHARGE_CODE = :CHARGE_CODE");
const QString CalcObjectNameQuery =
    QStringLiteral("Select Distinct CALC_NAME from Charge_Type_Item");
const QString CalcNameUpdateSQL = QStringLiteral(
    "Update Charge_Type_Item set CALC_NAME  = :NewCalcName where Calc_Name = :OldCalcName");

// Empty text becomes an empty Variant, so the column is stored as null and not as an empty string.
Variant chargeSetupText(const QString &text)
{
    return text.isEmpty() ? Variant() : Variant(text);
}

// Runs on the given connection, so the statement belongs to the transaction the caller has opened
// there. It returns the ExecSQL result, which UpdateChargeWithFirstItem reads as the number of
// rows hit.
int chargeSetupExec(TDatabase *database, const QString &sql, const Genutil::TSQLParamValues &params)
{
    TLiteQuery query;
    query.SetSQLConnection(database);
    query.SQL().Add(sql);
    for (const auto &[name, value] : params)
        query.ParamByName(name).SetValue(value);
    return query.ExecSQL();
}

// A column name cannot be bound as a parameter, so it is put into the SQL text; taking it from the
// enum limits it to two fixed names.
QString chargeSetupFlagColumn(TChargeFlagWord word)
{
    return word == TChargeFlagWord::Split ? QStringLiteral("SPLIT_CHARGE_FLAGS")
                                          : QStringLiteral("PAID_THRU_FLAGS");
}

} // namespace

int ChargeTypeFlags(const QString &chargeCode, TChargeFlagWord word, const QString &databaseName)
{
    return Genutil::GetGenericSQLCount(
        QStringLiteral("select coalesce(%1, 0) from CHARGE_TYPE where CHARGE_CODE = :CHARGE_CODE")
            .arg(chargeSetupFlagColumn(word)),
        {{QStringLiteral("CHARGE_CODE"), Variant(chargeCode)}}, databaseName);
}

// Replaces the whole word: bits not contained in value are lost, so callers start from
// ChargeTypeFlags and change that.
void SetChargeTypeFlags(const QString &chargeCode, TChargeFlagWord word, int value,
                        TDatabase *database)
{
    TransactionScope transaction(*database);
    chargeSetupExec(database,
                    QStringLiteral("update CHARGE_TYPE set %1 = :FLAGS where CHARGE_CODE = "
                                   ":CHARGE_CODE")
                        .arg(chargeSetupFlagColumn(word)),
                    {{QStringLiteral("FLAGS"), Variant(value)},
                     {QStringLiteral("CHARGE_CODE"), Variant(chargeCode)}});
    transaction.commit();
}

// The checks run from empty to non-numeric to too small, so each case gets its own message. " 26 "
// passes after trimming, "25" is too small, and "2.5" or "A30" is not a number. The trimmed text
// is used for the test alone; InsertChargeWithFirstItem stores the code as given.
void CheckNewChargeIOCode(const QString &ioCode)
{
    const QString code = ioCode.trimmed();
    if (code.isEmpty())
        throw Exception(chargesetup::SIOCodeRequired);
    bool ok = false;
    const int value = code.toInt(&ok);
    if (!ok)
        throw Exception(chargesetup::SIOCodeNotNumber);
    if (value <= 25)
        throw Exception(chargesetup::SIOCodeTooSmall);
}

// Text that is not a whole number counts as no IO charge. "7" is one because it lies in 1 to 11
// and is odd; "8" and "13" are not.
bool IsIOCharge(const QString &ioCode)
{
    bool ok = false;
    const int value = ioCode.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 11 && value % 2 == 1;
}

void CheckChargeDeletable(const QString &ioCode)
{
    if (IsIOCharge(ioCode))
        throw Exception(chargesetup::SIOChargeDelete);
}

// Three stored items give 4, and a charge without items gives 1. Nothing is reserved: until an
// item is written, a second call returns the same number.
int NextChargeItemNumber(const QString &chargeCode, const QString &databaseName)
{
    return Genutil::GetGenericSQLCount(chargeSetupCountItems,
                                       {{QStringLiteral("CHARGE_CODE"), Variant(chargeCode)}},
                                       databaseName) +
           1;
}

void InsertChargeWithFirstItem(const chargesetup::ChargeRow &row, TDatabase *database,
                               bool checkIOCode)
{
    // Checked before the transaction opens, so a refused code writes nothing.
    if (checkIOCode)
        CheckNewChargeIOCode(row.IOCode);
    TransactionScope transaction(*database);
    // The charge goes in ahead of its item, so the item does not refer to a charge that is not
    // there yet. Both rows receive the same description, active flag and date variable type.
    chargeSetupExec(
        database, chargeSetupInsertCharge,
        {{QStringLiteral("CHARGE_CODE"), Variant(row.ChargeCode)},
         {QStringLiteral("DESCRIPTION"), chargeSetupText(row.Description)},
         {QStringLiteral("ACTIVE_CHARGE"), chargeSetupText(row.ActiveCharge)},
         {QStringLiteral("DATE_VARIABLE_TYPE"), chargeSetupText(row.DateVariableType)}});
    chargeSetupExec(
        database, chargeSetupInsertItem,
        {{QStringLiteral("CHARGE_CODE"), Variant(row.ChargeCode)},
         {QStringLiteral("DESCRIPTION"), chargeSetupText(row.Description)},
         {QStringLiteral("ACTIVE_CHARGE"), chargeSetupText(row.ActiveCharge)},
         {QStringLiteral("CALC_NAME"), chargeSetupText(row.CalcName)},
         {QStringLiteral("DATE_VARIABLE_TYPE"), chargeSetupText(row.DateVariableType)},
         {QStringLiteral("DATE_VARIABLE_CALC_NAME"), chargeSetupText(row.DateVariableCalcName)},
         {QStringLiteral("IO_CODE"), chargeSetupText(row.IOCode)},
         {QStringLiteral("LOCAL_CODE"), chargeSetupText(row.LocalCode)}});
    transaction.commit();
}

// The IO code of item 1 decides for the whole charge; a blank one does not protect it. The delete
// names CHARGE_TYPE alone, so removal of the items is left to the database.
void DeleteCharge(const QString &chargeCode, TDatabase *database)
{
    const Genutil::TSQLParamValues key = {{QStringLiteral("CHARGE_CODE"), Variant(chargeCode)}};
    CheckChargeDeletable(
        Genutil::GetThisGenericSQLReturnValue(chargeSetupIOCodeOf, key, database->DatabaseName()));
    TransactionScope transaction(*database);
    chargeSetupExec(database, chargeSetupDeleteCharge, key);
    transaction.commit();
}

// Stored names are matched to calcNames through their upper-case form, then each differing
// spelling is replaced in the rows that carry it. With "MonthlyDues" in the list, a stored
// "monthlydues" and "MONTHLYDUES" are both rewritten and the result is 2, however many rows were
// changed.
int RepairCalcNameCase(const QStringList &calcNames, TDatabase *database)
{
    // If two names in the list differ by case alone, the later one replaces the earlier as the
    // target.
    QHash<QString, QString> byUpper;
    for (const QString &name : calcNames)
        byUpper.insert(name.toUpper(), name);
    QStringList stored;
    {
        // The names are collected first and the block ends the read query, so the updates do not
        // change a table that is still being read.
        TQuery query;
        query.SetDatabaseName(database->DatabaseName());
        query.SQL().Add(CalcObjectNameQuery);
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            stored.append(query.Fields()[0]->AsString());
    }
    int repaired = 0;
    // Updates go to the connection the service names for writing, with the passed one as fallback.
    // The transaction must be opened on that same connection to cover them.
    TDatabase *update = ConnectionServices().GetUpdateDataBase(database);
    if (!update)
        update = database;
    TransactionScope transaction(*update);
    for (const QString &old : stored) {
        // contains is case-sensitive here, so a name already spelt as in the list is skipped, even
        // when another spelling of it is the map's target.
        if (old.isEmpty() || calcNames.contains(old))
            continue;
        const auto found = byUpper.constFind(old.toUpper());
        if (found == byUpper.constEnd())
            continue;
        chargeSetupExec(update, CalcNameUpdateSQL,
                        {{QStringLiteral("NewCalcName"), Variant(found.value())},
                         {QStringLiteral("OldCalcName"), Variant(old)}});
        ++repaired;
    }
    transaction.commit();
    return repaired;
}

namespace {

// Returns the first row with upper-case column names as keys. Values are kept as text, numbers
// included. A null column is present with an invalid QVariant, which tells it apart from an empty
// string, while no row at all gives an empty map.
ChargeSetupRecord chargeSetupReadRow(const QString &sql, const Genutil::TSQLParamValues &params,
                                     const QString &databaseName)
{
    TQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().Add(sql);
    for (const auto &[name, value] : params)
        query.ParamByName(name).SetValue(value);
    query.Open();
    ChargeSetupRecord record;
    if (!query.Eof())
        for (int i = 0; i < query.FieldCount(); ++i) {
            TField *field = query.Fields()[i];
            record.insert(field->FieldName().toUpper(),
                          field->IsNull() ? QVariant() : QVariant(field->AsString()));
        }
    query.Close();
    return record;
}

// "update or insert" of the listed columns; the names are this file's own, never typed text.
void chargeSetupWriteRow(const QString &table, const QStringList &columns, const QString &matching,
                         const ChargeSetupRecord &record, TDatabase *database)
{
    // Columns, parameters and values are built in step. For an item the statement reads "update or
    // insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, ...) values (:CHARGE_CODE,
    // :ITEM_NUMBER, ...) matching (CHARGE_CODE, ITEM_NUMBER)".
    QStringList params;
    Genutil::TSQLParamValues values;
    for (const QString &column : columns) {
        params << QLatin1Char(':') + column;
        // A column missing from the record yields empty text and so is written as null. Callers
        // must therefore pass a full record, such as one from ReadChargeType or ReadChargeItem
        // with the edits applied.
        const QString text = record.value(column).toString();
        values.emplace_back(column, chargeSetupText(text));
    }
    TransactionScope transaction(*database);
    chargeSetupExec(database,
                    QStringLiteral("update or insert into %1 (%2) values (%3) matching (%4)")
                        .arg(table, columns.join(QStringLiteral(", ")),
                             params.join(QStringLiteral(", ")), matching),
                    values);
    transaction.commit();
}

} // namespace

// WriteChargeType overwrites each of these columns; CHARGE_TYPE columns outside the list keep
// their stored values on an update. The key must stay in the list, because the matching clause
// refers to it.
const QStringList &ChargeTypeEditColumns()
{
    static const QStringList columns = {QStringLiteral("CHARGE_CODE"),
                                        QStringLiteral("DESCRIPTION"),
                                        QStringLiteral("RESTRICTION_PERIOD"),
                                        QStringLiteral("VALIDATION_FILTER"),
                                        QStringLiteral("VALIDATION_HINT"),
                                        QStringLiteral("PRIORITY"),
                                        QStringLiteral("FIELD_CODE"),
                                        QStringLiteral("FIELD_CODE_2"),
                                        QStringLiteral("CHARGE_HISTORY_FIELD_CODE"),
                                        QStringLiteral("CHARGE_GROUP_CODE"),
                                        QStringLiteral("PAID_THRU_FLAGS"),
                                        QStringLiteral("SPLIT_CHARGE_FLAGS"),
                                        QStringLiteral("ACTIVE_CHARGE"),
                                        QStringLiteral("DEFAULT_CHARGE"),
                                        QStringLiteral("DATE_VARIABLE_TYPE"),
                                        QStringLiteral("USER_INPUTS_COST")};
    return columns;
}

// IO_CODE and LOCAL_CODE are not in this list, so WriteChargeItem leaves them as stored when it
// updates an item.
const QStringList &ChargeItemEditColumns()
{
    static const QStringList columns = {QStringLiteral("CHARGE_CODE"),
                                        QStringLiteral("ITEM_NUMBER"),
                                        QStringLiteral("DESCRIPTION"),
                                        QStringLiteral("CALC_NAME"),
                                        QStringLiteral("DATE_VARIABLE_CALC_NAME"),
                                        QStringLiteral("ACTIVE_CHARGE"),
                                        QStringLiteral("DATE_VARIABLE_TYPE")};
    return columns;
}

ChargeSetupRecord ReadChargeType(const QString &chargeCode, const QString &databaseName)
{
    return chargeSetupReadRow(
        QStringLiteral("select * from CHARGE_TYPE where CHARGE_CODE = :CHARGE_CODE"),
        {{QStringLiteral("CHARGE_CODE"), Variant(chargeCode)}}, databaseName);
}

ChargeSetupRecord ReadChargeItem(const QString &chargeCode, int itemNumber,
                                 const QString &databaseName)
{
    return chargeSetupReadRow(QStringLiteral("select * from CHARGE_TYPE_ITEM where CHARGE_CODE = "
                                             ":CHARGE_CODE and ITEM_NUMBER = :ITEM_NUMBER"),
                              {{QStringLiteral("CHARGE_CODE"), Variant(chargeCode)},
                               {QStringLiteral("ITEM_NUMBER"), Variant(itemNumber)}},
                              databaseName);
}

void WriteChargeType(const ChargeSetupRecord &record, TDatabase *database)
{
    chargeSetupWriteRow(QStringLiteral("CHARGE_TYPE"), ChargeTypeEditColumns(),
                        QStringLiteral("CHARGE_CODE"), record, database);
}

void WriteChargeItem(const ChargeSetupRecord &record, TDatabase *database)
{
    chargeSetupWriteRow(QStringLiteral("CHARGE_TYPE_ITEM"), ChargeItemEditColumns(),
                        QStringLiteral("CHARGE_CODE, ITEM_NUMBER"), record, database);
}

void UpdateChargeWithFirstItem(const chargesetup::ChargeRow &row, TDatabase *database)
{
    TransactionScope transaction(*database);
    // Another workstation may have deleted the charge meanwhile: nothing is written then.
    const int found = chargeSetupExec(
        database,
        QStringLiteral("update CHARGE_TYPE set DESCRIPTION = :DESCRIPTION, "
                       "ACTIVE_CHARGE = :ACTIVE_CHARGE, DATE_VARIABLE_TYPE = "
                       ":DATE_VARIABLE_TYPE where CHARGE_CODE = :CHARGE_CODE"),
        {{QStringLiteral("DESCRIPTION"), chargeSetupText(row.Description)},
         {QStringLiteral("ACTIVE_CHARGE"), chargeSetupText(row.ActiveCharge)},
         {QStringLiteral("DATE_VARIABLE_TYPE"), chargeSetupText(row.DateVariableType)},
         {QStringLiteral("CHARGE_CODE"), Variant(row.ChargeCode)}});
    if (found == 0)
        throw Exception(chargesetup::SChargeGone.arg(row.ChargeCode));
    Genutil::TSQLParamValues item = {{QStringLiteral("CALC_NAME"), chargeSetupText(row.CalcName)},
                                     {QStringLiteral("IO_CODE"), chargeSetupText(row.IOCode)},
                                     {QStringLiteral("LOCAL_CODE"), chargeSetupText(row.LocalCode)},
                                     {QStringLiteral("CHARGE_CODE"), Variant(row.ChargeCode)}};
    // Only the date-range page shows the date calc; the other pages leave it as stored.
    QString dateCalc;
    // The SQL fragment and its value are added together, since the parameter must occur in both.
    // An empty name means "leave as stored", so this function cannot clear a stored date calc.
    if (!row.DateVariableCalcName.isEmpty()) {
        dateCalc = QStringLiteral(", DATE_VARIABLE_CALC_NAME = :DATE_VARIABLE_CALC_NAME");
        item.emplace_back(QStringLiteral("DATE_VARIABLE_CALC_NAME"),
                          Variant(row.DateVariableCalcName));
    }
    chargeSetupExec(database,
                    QStringLiteral("update CHARGE_TYPE_ITEM set CALC_NAME = :CALC_NAME, IO_CODE = "
                                   ":IO_CODE, LOCAL_CODE = :LOCAL_CODE%1 where CHARGE_CODE = "
                                   ":CHARGE_CODE and ITEM_NUMBER = 1")
                        .arg(dateCalc),
                    item);
    transaction.commit();
}
