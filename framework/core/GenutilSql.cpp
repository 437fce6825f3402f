/*
 * Runs SQL given as text with named parameters and reads back single values, and builds on that
 * for catalogue checks, generator values, member notes and updatable datasets. The single-value
 * readers go through firstValue, which uses makeQuery to bind the parameters; the overloads
 * without parameters forward an empty list. CommitThisGenericSQLStatement instead ties its query
 * to one connection so that it can manage the transaction there. AddMemberNote combines
 * BuildMeAnSQLDataset with the generator routines to insert one row.
 */
#include "framework/core/GenutilSql.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "platform/core/PromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <QRegularExpression>
#include <QtDebug>

using namespace genutil_messages;

namespace Genutil {

namespace {

std::unique_ptr<TLiteQuery> makeQuery(const QString &sql, const TSQLParamValues &params,
                                      const QString &databaseName)
{
    auto q = std::make_unique<TLiteQuery>();
    q->SetDatabaseName(databaseName);
    // The text goes in before the values, because the parameters looked up by name come from the
    // statement.
    q->SQL().Add(sql);
    for (const auto &[name, value] : params)
        q->ParamByName(name).SetValue(value);
    return q;
}

/// Runs the query and hands its first field (nullptr without a row) to `read`.
template <class Result, class Read>
Result firstValue(const QString &sql, const TSQLParamValues &params, const QString &databaseName,
                  Read read)
{
    auto q = makeQuery(sql, params, databaseName);
    q->Open();
    // A null pointer means there was no row; a row whose first column is null still gives a field.
    // The callback runs while the query is open and must return a value of its own, since the
    // field belongs to the query destroyed at the end of this function.
    TField *first = q->Eof() || q->FieldCount() == 0 ? nullptr : q->Fields()[0];
    Result result = read(first);
    q->Close();
    return result;
}

bool isPlainIdentifier(const QString &name)
{
    // One letter followed by at most 62 letters, digits, "_" or "$", so 63 characters at most.
    // Quotes, blanks and "%" do not match.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

template <class Query>
bool catalogueTest(Query *prepared, const QString &databaseName, const QString &sql,
                   const QString &tableName, const QString *fieldName)
{
    // A prepared query must have the table name as its first parameter and, for field checks, the
    // field name as its second. It is closed before new values are set and stays open on return,
    // so one query can serve many checks in a row.
    if (prepared) {
        prepared->Close();
        prepared->Params()[0].SetAsString(tableName.toUpper());
        if (fieldName)
            prepared->Params()[1].SetAsString(fieldName->toUpper());
        prepared->Open();
        return !prepared->Eof();
    }
    // Without a prepared query the names are compared as given: callers write them in capitals,
    // as the catalogue keeps unquoted names.
    TSQLParamValues params{{QStringLiteral("TABLE_NAME"), Variant(tableName)}};
    if (fieldName)
        params.emplace_back(QStringLiteral("FIELD_NAME"), Variant(*fieldName));
    return RecordExists(sql, params, databaseName);
}

} // namespace

bool RecordExists(const QString &SQL, const QString &DatabaseName)
{
    return RecordExists(SQL, TSQLParamValues{}, DatabaseName);
}

bool RecordExists(const QString &SQL, const TSQLParamValues &Params, const QString &DatabaseName)
{
    // Only the presence of a row counts: a query returning one row with a null or 0 in its first
    // column still gives true.
    return firstValue<bool>(SQL, Params, DatabaseName, [](TField *f) { return f != nullptr; });
}

bool GeneratorExists(const QString &GeneratorName, const QString &DatabaseName)
{
    return Genutil::RecordExists(genutil_sql::SGeneratorExists,
                                 {{QStringLiteral("GENERATOR_NAME"), Variant(GeneratorName)}},
                                 DatabaseName);
}

int GetNextGeneratedValue(const QString &GeneratorName, const QString &DatabaseName, int Increment)
{
    // The generator name becomes part of the statement text instead of a bound value, so it is
    // checked first. As it cannot contain "%", the second arg call cannot mistake part of the name
    // for a placeholder.
    if (!isPlainIdentifier(GeneratorName))
        throw Exception(SInvalidGeneratorName + GeneratorName);
    const QString sql = genutil_sql::SNextGeneratedValue.arg(GeneratorName).arg(Increment);
    return firstValue<int>(sql, {}, DatabaseName, [](TField *f) { return f ? f->AsInteger() : 0; });
}

int GetGenericSQLCount(const QString &SQL, const QString &DatabaseName)
{
    return GetGenericSQLCount(SQL, TSQLParamValues{}, DatabaseName);
}

int GetGenericSQLCount(const QString &SQL, const TSQLParamValues &Params,
                       const QString &DatabaseName)
{
    return firstValue<int>(SQL, Params, DatabaseName,
                           [](TField *f) { return f ? f->AsInteger() : 0; });
}

QString GetThisGenericSQLReturnValue(const QString &SQL, const QString &DatabaseName,
                                     const QString &Default)
{
    return GetThisGenericSQLReturnValue(SQL, TSQLParamValues{}, DatabaseName, Default);
}

QString GetThisGenericSQLReturnValue(const QString &SQL, const TSQLParamValues &Params,
                                     const QString &DatabaseName, const QString &Default)
{
    return firstValue<QString>(SQL, Params, DatabaseName, [&](TField *f) {
        // No row and an empty value both end in Default, so the caller cannot tell them apart.
        // With Default "N/A", an existing row holding an empty string also returns "N/A".
        if (!f)
            return Default;
        const QString value = f->AsString();
        return value.isEmpty() && !Default.isEmpty() ? Default : value;
    });
}

int RunThisGenericSQLStatement(const QString &SQL, const QString &DatabaseName)
{
    return RunThisGenericSQLStatement(SQL, TSQLParamValues{}, DatabaseName);
}

int RunThisGenericSQLStatement(const QString &SQL, const TSQLParamValues &Params,
                               const QString &DatabaseName)
{
    // No transaction is started or committed here; use CommitThisGenericSQLStatement where the
    // statement has to be committed as well.
    auto q = makeQuery(SQL, Params, DatabaseName);
    return q->ExecSQL();
}

void CommitThisGenericSQLStatement(const QString &SQL, TDatabase *Database)
{
    CommitThisGenericSQLStatement(SQL, TSQLParamValues{}, Database);
}

void CommitThisGenericSQLStatement(const QString &SQL, const TSQLParamValues &Params,
                                   TDatabase *Database)
{
    if (!Database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + SQL);
    // The services may name a separate connection for updates; without one, the statement runs on
    // the connection passed in.
    TDatabase *update = ConnectionServices().GetUpdateDataBase(Database);
    if (!update)
        update = Database;

    // The statement runs on the connection whose transaction is managed here, whatever other
    // connection shares its database name.
    auto q = std::make_unique<TLiteQuery>();
    q->SetSQLConnection(update);
    q->SQL().Add(SQL);
    for (const auto &[name, value] : Params)
        q->ParamByName(name).SetValue(value);

    // A transaction the caller holds is the caller's: the statement becomes part of it, its
    // error goes to the caller, and committing or undoing it stays with the caller.
    bool joined = false;
    try {
        TransactionScope transaction(*update);
        // Recorded before the statement runs, because the handler below needs it after the scope
        // object is gone. It stays false when the scope itself cannot be set up, so that failure
        // is also reported here.
        joined = !transaction.ownsTransaction();
        q->ExecSQL();
        transaction.commit();
        return;
    } catch (const Exception &) {
        if (joined)
            throw;
    }
    // Reached only for a failure outside a caller's transaction. The scope has already been
    // destroyed, so the dialog does not hold it open while it waits for the user. The user sees
    // the statement text, and the caller gets a silent abort.
    MessageDlg(STransactionNotCommitted + SQL, mtError, TMsgDlgButtons(mbOK));
    throw EAbort();
}

bool IBTableExists(const QString &TableName, const QString &DatabaseName, TLiteQuery *PreparedQuery)
{
    return catalogueTest(PreparedQuery, DatabaseName, genutil_sql::STableExists, TableName,
                         nullptr);
}

bool IBTableExists(const QString &TableName, const QString &DatabaseName, TQuery *PreparedQuery)
{
    return catalogueTest(PreparedQuery, DatabaseName, genutil_sql::STableExists, TableName,
                         nullptr);
}

bool IBFieldExists(const QString &TableName, const QString &FieldName, const QString &DatabaseName,
                   TLiteQuery *PreparedQuery)
{
    return catalogueTest(PreparedQuery, DatabaseName, genutil_sql::SFieldExists, TableName,
                         &FieldName);
}

bool IBFieldExists(const QString &TableName, const QString &FieldName, const QString &DatabaseName,
                   TQuery *PreparedQuery)
{
    return catalogueTest(PreparedQuery, DatabaseName, genutil_sql::SFieldExists, TableName,
                         &FieldName);
}

bool SetProviderFlags(const QString &DatabaseName, const QString &TableName, TFields &Fields)
{
    try {
        auto q =
            makeQuery(genutil_sql::SPrimaryKeyColumns,
                      {{QStringLiteral("TABLE_NAME"), Variant(TableName.toUpper())}}, DatabaseName);
        // Opening comes before the flags are reset, so a query that fails to open leaves them as
        // they were. Then all fields become updatable only, and the key columns gain the where and
        // key flags. A table without a primary key therefore ends with no field marked for the
        // where clause.
        q->Open();
        for (TField *f : Fields)
            f->SetProviderFlags(TProviderFlags(pfInUpdate));
        for (; !q->Eof(); q->Next()) {
            // Catalogue names are CHAR columns padded with blanks.
            const QString column = q->Fields()[0]->AsString().trimmed();
            if (TField *f = Fields.FindField(column))
                f->SetProviderFlags(TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
        }
        q->Close();
        return true;
    } catch (const Exception &e) {
        // Callers go on with the flags as they are; the reason goes to the debug output.
        qWarning() << "SetProviderFlags:" << TableName << e.Message();
        return false;
    }
}

// Returns an unopened dataset owned by the caller. The pieces enter the SQL as given: WhereClause
// must bring its own WHERE keyword, while SortOrder is only the column list, because ORDER BY is
// added here.
std::unique_ptr<TzbvSQLDataSet>
BuildMeAnSQLDataset(const QString &DatabaseName, const QString &TableName,
                    const QString &FieldNames, const QString &WhereClause, const QString &SortOrder)
{
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->SetDatabaseName(DatabaseName);
    ds->SQL().Add(QStringLiteral("SELECT ") + FieldNames + QStringLiteral(" FROM ") + TableName);
    if (!WhereClause.isEmpty())
        ds->SQL().Add(WhereClause);
    if (!SortOrder.isEmpty())
        ds->SQL().Add(QStringLiteral("ORDER BY ") + SortOrder);
    // A fresh dataset has no table yet, so the entry is the list's first.
    TTableListItem *item = ds->TableList().Add(TableName);
    item->SetDeleteRules(drAlways);
    item->SetInsertRules(irAlways);
    item->SetUpdateRules(urAlways);
    item->SetIgnoreTable(false);
    item->SetRandomIntegerKey(false);
    item->SetReturnDBValues(true);
    return ds;
}

void AddMemberNote(int MemberTableID, const QString &NoteText, const QString &UserID,
                   const QString &DatabaseName, const QString &NoteType)
{
    try {
        auto ds = BuildMeAnSQLDataset(DatabaseName, QStringLiteral("MEMBER_NOTE"),
                                      genutil_sql::SMemberNoteFields, genutil_sql::SEmptyWhere);
        ds->Open();
        ds->Append();
        // Entry 0 is the one BuildMeAnSQLDataset added for MEMBER_NOTE. Its settings are changed
        // before Post: the key is either taken from the generator now or left to the random
        // integer setting when the database has no such generator.
        TTableListItem *item = ds->TableList().Items(0);
        item->SetReturnDBValues(false);
        // The key comes from the database the row goes to.
        if (Genutil::GeneratorExists(NoteTableIdGenerator, DatabaseName))
            ds->FieldByName(QStringLiteral("NOTE_TABLE_ID"))
                ->SetAsInteger(GetNextGeneratedValue(NoteTableIdGenerator, DatabaseName, 1));
        else
            item->SetRandomIntegerKey(true);
        ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(MemberTableID);
        ds->FieldByName(QStringLiteral("NOTE_DATE"))->SetValue(Variant(Now()));
        if (!NoteType.isEmpty())
            ds->FieldByName(QStringLiteral("NOTE_TYPE_CODE"))->SetAsString(NoteType);
        ds->FieldByName(QStringLiteral("NOTE"))->SetAsString(NoteText);
        ds->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(UserID);
        ds->Post();
    } catch (const Exception &) {
        // The original error is replaced by a message that carries the note text, so what the user
        // typed is not lost with the failed insert.
        throw Exception(SCannotSaveNote + NoteText);
    }
}

void FetchNSync(TDataSet *Dataset, bool &Changed)
{
    // A null Dataset also fails this cast and raises the same error as a dataset of another class.
    auto *ds = dynamic_cast<TzbvSQLDataSet *>(Dataset);
    if (!ds)
        throw EInvalidCast(SFetchNSyncNeedsSQLDataSet);
    // Changed is only ever set to true, so the caller must initialise it to false. It then tells
    // whether this call switched the setting on.
    if (!ds->FetchOnDemand()) {
        ds->SetFetchOnDemand(true);
        Changed = true;
    }
}

} // namespace Genutil
