#pragma once

// Trying out a user's SQL text before it is stored: prepared, or run and counted, in a read-only
// transaction of its own that is always rolled back, so nothing the statement does can be kept.

#include "framework/core/GenutilSql.h"

#include <QString>

class TSQLConnection;

/// Messages of the custom SQL edit dialog, byte for byte.
namespace custmemoedit_messages {
inline const QString SPrepareSuccessful = QStringLiteral("Prepare test successful!");
inline const QString SStatementFailed = QStringLiteral("SQL statement failed: \r\r");
inline const QString SRecordsReturned = QStringLiteral(" records returned");
inline const QString SNoConnection = QStringLiteral("No database is open for ");
} // namespace custmemoedit_messages

namespace framework {

/// The message shown when the test of `SQL` failed with `ErrorMessage`.
QString UserSQLFailureMessage(const QString &SQL, const QString &ErrorMessage);

/// The message shown after a successful run: the number of records and " records returned".
QString UserSQLCountMessage(int RecordCount);

/// Prepares `SQL` (":NAME" parameters taking `Params` by name) on the connection in a read-only
/// transaction; with `Execute` the statement is also run and the rows of its cursor counted (a
/// statement without a cursor counts the rows it affected, which a read-only transaction refuses
/// to change). The transaction is rolled back in every case. Raises the engine's error.
int TestUserSQL(TSQLConnection &Connection, const QString &SQL,
                const Genutil::TSQLParamValues &Params, bool Execute);

} // namespace framework
