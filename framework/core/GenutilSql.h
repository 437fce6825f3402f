#pragma once

// Single-statement helpers of the general utility unit: run one statement on a named database
// without a dataset on a form (a row exists, one value, one count, execute with or without a
// transaction of its own), generator values, catalogue tests, a one-table self-updating dataset,
// and the one routine that appends a member note from code.
//
// Every helper exists in two forms: the text-only one for the program's own fixed statements,
// and one that takes named parameter values (":NAME" in the statement) for anything that comes
// from the user or from data. Values never reach the statement text.

#include "platform/core/Exception.h"
#include "platform/dataset/Variant.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class TDatabase;
class TDataSet;
class TFields;
class TLiteQuery;
class TQuery;
class TzbvSQLDataSet;

/// Messages of these helpers, byte for byte.
namespace genutil_messages {
inline const QString SPreviousTransactionNotCommitted =
    QStringLiteral("previous transaction could not be committed.  Rolling back and aborting");
inline const QString STransactionNotCommitted =
    QStringLiteral("Transaction could not be committed.  Rolling back and aborting.  ");
inline const QString SCannotSaveNote = QStringLiteral("Cannot save note: ");
/// Raised before a generator name that is not a plain identifier reaches a statement.
inline const QString SInvalidGeneratorName = QStringLiteral("Invalid generator name: ");
inline const QString SFetchNSyncNeedsSQLDataSet =
    QStringLiteral("FetchNSync requires a TzbvSQLDataSet");
} // namespace genutil_messages

/// Statement texts of these helpers.
namespace genutil_sql {
inline const QString SGeneratorExists =
    QStringLiteral("select * from rdb$generators where rdb$generator_name = :GENERATOR_NAME");
inline const QString SNextGeneratedValue =
    QStringLiteral("Select (GEN_ID(%1,%2)) from RDB$DATABASE");
inline const QString STableExists = QStringLiteral(
    "Select RDB$RELATION_NAME FROM RDB$RELATION_FIELDS\nWHERE RDB$RELATION_NAME = :TABLE_NAME");
inline const QString SFieldExists = QStringLiteral(
    "Select RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\nWHERE (RDB$RELATION_NAME = :TABLE_NAME)\n"
    "AND (RDB$FIELD_NAME = :FIELD_NAME)");
inline const QString SPrimaryKeyColumns = QStringLiteral(
    "SELECT S.RDB$FIELD_NAME\nFrom RDB$RELATION_CONSTRAINTS RC\nLEFT OUTER JOIN RDB$INDICES I\n"
    "On I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME\nLEFT OUTER JOIN RDB$INDEX_SEGMENTS S\n"
    "On S.RDB$INDEX_NAME =RC.RDB$INDEX_NAME\nWhere RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'\n"
    "and RC.RDB$RELATION_NAME = :TABLE_NAME");
inline const QString SMemberNoteFields =
    QStringLiteral("NOTE_TABLE_ID, MEMBER_TABLE_ID, NOTE_DATE, NOTE_TYPE_CODE, NOTE, STAFF_CODE");
inline const QString SEmptyWhere = QStringLiteral("WHERE 0 = 1");
} // namespace genutil_sql

/// The general utility unit's routines; the namespace keeps them apart from same-named
/// routines of the data layer.
namespace Genutil {

/// The program's main database (its alias and database name).
inline const QString MainDatabaseName = QStringLiteral("Tallyhall32Q");
/// The generator that keys new member notes when the database has it.
inline const QString NoteTableIdGenerator = QStringLiteral("NOTE_TABLE_ID");

/// Named parameter values for a statement: {":NAME" without the colon, value}.
using TSQLParamValues = std::vector<std::pair<QString, Variant>>;

/// True when the statement returns at least one row.
bool RecordExists(const QString &SQL, const QString &DatabaseName = MainDatabaseName);
bool RecordExists(const QString &SQL, const TSQLParamValues &Params,
                  const QString &DatabaseName = MainDatabaseName);

/// True when the database has a generator of that name. The name is compared as stored, so a
/// generator made with an unquoted name must be given in capitals.
bool GeneratorExists(const QString &GeneratorName, const QString &DatabaseName = MainDatabaseName);

/// GEN_ID(generator, increment). The name must be a plain identifier (it is part of the
/// statement); another text raises before anything runs.
int GetNextGeneratedValue(const QString &GeneratorName,
                          const QString &DatabaseName = MainDatabaseName, int Increment = 1);

/// The first field of the first row as an integer; 0 without a row. A first field that is not a
/// number raises the dataset layer's conversion error.
int GetGenericSQLCount(const QString &SQL, const QString &DatabaseName = MainDatabaseName);
int GetGenericSQLCount(const QString &SQL, const TSQLParamValues &Params,
                       const QString &DatabaseName = MainDatabaseName);

/// The first field of the first row as text; `Default` when no row comes back, and also when the
/// value is empty (or NULL) and the default is not.
QString GetThisGenericSQLReturnValue(const QString &SQL,
                                     const QString &DatabaseName = MainDatabaseName,
                                     const QString &Default = QString());
QString GetThisGenericSQLReturnValue(const QString &SQL, const TSQLParamValues &Params,
                                     const QString &DatabaseName,
                                     const QString &Default = QString());

/// Executes the statement in whatever transaction the connection has (none: the engine commits
/// the statement on its own). Opens and commits nothing; errors propagate unchanged. Returns the
/// rows affected.
int RunThisGenericSQLStatement(const QString &SQL, const QString &DatabaseName = MainDatabaseName);
int RunThisGenericSQLStatement(const QString &SQL, const TSQLParamValues &Params,
                               const QString &DatabaseName = MainDatabaseName);

/// Executes the statement and makes it permanent. When the connection (its update connection)
/// has no open transaction, the statement runs in one of its own that is committed; a failure
/// rolls it back, shows "Transaction could not be committed..." with the statement and ends in
/// a silent abort (EAbort). When the caller already holds a transaction, the statement joins it
/// and the transaction stays open for the caller to commit or roll back; an error then
/// propagates unchanged and the caller's transaction is left to the caller.
void CommitThisGenericSQLStatement(const QString &SQL, TDatabase *Database);
void CommitThisGenericSQLStatement(const QString &SQL, const TSQLParamValues &Params,
                                   TDatabase *Database);

/// True when the table has at least one field. Without a prepared query the catalogue is asked
/// with the name as given (as a parameter; the catalogue keeps unquoted names in capitals); with
/// one (its first parameter the table name) it is closed, given the name in capitals, opened and
/// left open.
bool IBTableExists(const QString &TableName, const QString &DatabaseName = MainDatabaseName,
                   TLiteQuery *PreparedQuery = nullptr);
bool IBTableExists(const QString &TableName, const QString &DatabaseName, TQuery *PreparedQuery);
/// True when the table has that field; as IBTableExists, the prepared query's second parameter
/// takes the field name.
bool IBFieldExists(const QString &TableName, const QString &FieldName,
                   const QString &DatabaseName = MainDatabaseName,
                   TLiteQuery *PreparedQuery = nullptr);
bool IBFieldExists(const QString &TableName, const QString &FieldName, const QString &DatabaseName,
                   TQuery *PreparedQuery);

/// Marks every field of the list for updating only, then the table's primary-key fields among
/// them as update, where and key fields. An error is not raised (the fields keep what was set
/// so far); the result tells whether it went through.
bool SetProviderFlags(const QString &DatabaseName, const QString &TableName, TFields &Fields);

/// A new single-table dataset, not opened: "SELECT <fields> FROM <table>", the where clause as a
/// line of its own (the caller writes WHERE), "ORDER BY <sort>" when given; its table list holds
/// the table with every rule on, no random key, database values returned. The table, field
/// list, where clause and sort order are the program's own text, never user input.
std::unique_ptr<TzbvSQLDataSet> BuildMeAnSQLDataset(const QString &DatabaseName,
                                                    const QString &TableName,
                                                    const QString &FieldNames,
                                                    const QString &WhereClause = QString(),
                                                    const QString &SortOrder = QString());

/// Appends one MEMBER_NOTE row: key from the generator NOTE_TABLE_ID of the same database when
/// it has one, else a random key tested for uniqueness; the date is now; the note type only
/// when given. Any failure raises "Cannot save note: " + the note text.
void AddMemberNote(int MemberTableID, const QString &NoteText, const QString &UserID,
                   const QString &DatabaseName = MainDatabaseName,
                   const QString &NoteType = QString());

/// Switches a TzbvSQLDataSet to fetch on demand; `Changed` becomes true when it was off.
/// Another kind of dataset raises EInvalidCast.
void FetchNSync(TDataSet *Dataset, bool &Changed);

} // namespace Genutil
