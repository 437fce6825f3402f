#pragma once

// SQL that the online-form import reads from its configuration tables (a form's locator, its key
// generation and the submissions list's look-ahead) is written by whoever edits the
// configuration and runs as the user, so it is held to what it is meant to be: one SELECT, run in
// a read-only transaction, with every value bound as a parameter. Also the statements the import
// runs on the import's own transaction, with values bound by name. Inside an open transaction
// of the connection each text is prepared once and kept by the connection for that transaction.

#include "platform/dataset/Variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TClientDataSet;
class TSQLConnection;

namespace configurationsql_messages {
/// %1 names the configuration column ("LOCATOR_SQL"), %2 the engine's reason.
inline const QString SNotPrepared =
    QStringLiteral("%1 could not be prepared as one SELECT statement; nothing was run.\r%2");
/// %1 names the configuration column.
inline const QString SNotOneSelect =
    QStringLiteral("%1 must be one SELECT statement; nothing was run.");
} // namespace configurationsql_messages

namespace importsql {

/// Named parameter values: {name without the colon, value}.
using NamedValues = std::vector<std::pair<QString, Variant>>;

/// The value for the parameter of a name (called once per parameter, in statement order).
using ParamValueSource = std::function<Variant(const QString &paramName)>;

/// True when `sql` joins conditions with a whole-word OR outside string literals, quoted
/// names and comments. ORDER, FOR, COLOR or a column named OR_CODE hold the letters but are no
/// OR.
bool HasWholeWordOr(const QString &sql);

/// Runs configuration SQL: double quotes become apostrophes as in all of the program's stored
/// SQL, the text is prepared in a read-only transaction of its own, and anything the engine does
/// not call a plain SELECT (several statements, an UPDATE, EXECUTE PROCEDURE, SELECT ... FOR
/// UPDATE) is refused before it runs, with a message naming `what`. Each parameter takes
/// `value(name)` bound as a value; `beforeRun`, when given, is called once every value is bound
/// and may refuse by raising. The rows are copied into a client dataset the caller owns, so they
/// outlive the transaction. Raises Exception with the messages above.
std::unique_ptr<TClientDataSet> RunConfigurationSelect(TSQLConnection &connection,
                                                       const QString &what, const QString &sql,
                                                       const ParamValueSource &value,
                                                       const std::function<void()> &beforeRun = {});

/// Runs one statement of the import's own in the connection's open transaction (or, with none
/// open, in one of its own that is committed), its ":NAME" parameters bound from `values` by
/// name (case ignored; a parameter without a value is bound as NULL). Returns the rows affected.
int Execute(TSQLConnection &connection, const QString &sql, const NamedValues &values = {});

/// Runs one statement with a RETURNING clause (or an EXECUTE PROCEDURE with outputs) as Execute
/// does and returns its first output value; null when it touched no row.
Variant ExecuteReturning(TSQLConnection &connection, const QString &sql,
                         const NamedValues &values = {});

/// The rows of a SELECT of the import's own, read in the connection's open transaction (or a
/// read-only one of its own), copied into a client dataset the caller owns.
std::unique_ptr<TClientDataSet> Select(TSQLConnection &connection, const QString &sql,
                                       const NamedValues &values = {});

/// Whether a SELECT of the import's own, run as Select runs it, gives a row (read no further).
/// Whether a row of a table exists changes with no trigger or added column, so the connection
/// keeps the statement prepared from transaction to transaction: `sql` reads tables only.
bool HasRow(TSQLConnection &connection, const QString &sql, const NamedValues &values = {});

/// The first column of every row of a SELECT of the import's own, run as HasRow runs it (its
/// statement kept prepared from transaction to transaction): `sql` reads named columns of
/// tables only.
std::vector<Variant> SelectColumn(TSQLConnection &connection, const QString &sql,
                                  const NamedValues &values = {});

/// The first column of the first row; null when there is no row.
Variant SelectValue(TSQLConnection &connection, const QString &sql, const NamedValues &values = {});

} // namespace importsql
