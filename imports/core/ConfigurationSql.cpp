/*
 * Runs the import's SQL: select texts that come from configuration, and the import's own
 * statements. Both take values by name: the ':NAME' marks are made positional, the names are kept
 * in mark order, and binding asks for each value by its name. Statements that the connection keeps
 * are used again instead of being prepared anew. Rows are copied into client datasets or variants
 * before the transaction ends, so results stay usable afterwards. Configuration selects get a
 * read-only transaction of their own, which is rolled back; the other routines commit theirs once
 * the work is done.
 */
#include "imports/core/ConfigurationSql.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

using namespace configurationsql_messages;

namespace importsql {

namespace {

/// Sets configuration SQL apart in the connection's keeper: it is prepared from another text
/// (quotes fixed) than an own statement of the same text would be.
const QString ConfigurationKey = QStringLiteral("configuration\n");
/// Sets the import's reads apart among those the connection keeps.
const QString KeptReadKey = QStringLiteral("import read\n");

/// The statement kept for `key` in the connection's open transaction, else `local`.
TKeptStatement &keptOr(TSQLConnection &connection, const QString &key, TKeptStatement &local)
{
    // The keeper is asked only while the connection has a current transaction. Otherwise the
    // reference is to the caller's `local`, which must outlive its use. An entry without a
    // Statement tells the caller to prepare one.
    fb::Transaction *current = connection.CurrentTransaction();
    TKeptStatement *kept = current ? connection.KeptStatement(key, *current) : nullptr;
    return kept ? *kept : local;
}

/// Prepares `sql` into `entry` with its ':NAME' marks made positional.
void preparePositional(TSQLConnection &connection, fb::Transaction &transaction, const QString &sql,
                       TKeptStatement &entry)
{
    QString positional;
    // Must run before the statement is made, as it fills `positional`. The name at index i belongs
    // to parameter i, which bindByName relies on.
    QStringList names = ParseParamNames(sql, &positional);
    entry.Statement =
        std::make_unique<fb::Statement>(connection.Attachment(), transaction, positional);
    entry.ParamNames = std::move(names);
}

/// The import's own statement `sql`, ready in `transaction`: prepared now unless the
/// connection keeps it.
TKeptStatement &ownStatement(TSQLConnection &connection, fb::Transaction &transaction,
                             const QString &sql, TKeptStatement &local)
{
    return *connection.PreparedStatement(transaction, sql, &local, [&](TKeptStatement &entry) {
        preparePositional(connection, transaction, sql, entry);
    });
}

bool isSqlWordChar(QChar c)
{
    // The dollar sign counts as part of a name; without it a column called A$OR would end in a
    // separate word OR and pass for the operator.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

/// A client dataset with the statement's columns; names the engine leaves empty or repeats
/// get a number so every column stays reachable.
std::unique_ptr<TClientDataSet> datasetFor(const fb::Statement &statement)
{
    auto data = std::make_unique<TClientDataSet>();
    for (int i = 0; i < statement.columnCount(); ++i) {
        const fb::ColumnInfo &c = statement.column(i);
        QString name = c.alias.isEmpty() ? c.name : c.alias;
        if (name.isEmpty())
            name = QStringLiteral("COLUMN%1").arg(i + 1);
        // Three columns named COUNT become COUNT, COUNT_1 and COUNT_2; a number that is already
        // taken is passed over.
        if (data->FieldDefs().IndexOf(name) >= 0) {
            int k = 1;
            while (data->FieldDefs().IndexOf(QStringLiteral("%1_%2").arg(name).arg(k)) >= 0)
                ++k;
            name = QStringLiteral("%1_%2").arg(name).arg(k);
        }
        TFieldType type = FieldTypeOfColumn(c);
        int size = 0;
        switch (type) {
        case ftFixedChar:
            // Read trimmed, so a key compares as typed.
            type = ftString;
            size = c.charLength > 0 ? c.charLength : int(c.length);
            break;
        case ftString:
        case ftBytes:
        case ftVarBytes:
            size = c.charLength > 0 ? c.charLength : int(c.length);
            break;
        case ftFMTBcd:
            // The engine gives decimal places as a negative scale, the field wants them positive:
            // scale -2 becomes size 2.
            size = -c.scale;
            break;
        default:
            break;
        }
        TFieldDef &d = data->FieldDefs().Add(name, type, qMax(size, 0));
        if (type == ftFMTBcd)
            d.Precision = 18;
    }
    data->CreateDataSet();
    return data;
}

void copyRows(fb::Statement &statement, TClientDataSet &data)
{
    fb::ResultSet rows = statement.openCursor();
    // Set before the first fetch so that padded CHAR values arrive trimmed, in line with the plain
    // string type datasetFor gives them.
    rows.setTrimChar(true);
    while (rows.fetchNext()) {
        TVariantArray values;
        values.reserve(size_t(rows.columnCount()));
        for (int i = 0; i < rows.columnCount(); ++i)
            values.push_back(VariantFromValue(rows.value(i)));
        data.AppendRecord(values);
    }
    rows.close();
    // Makes the appended rows the dataset's original data; otherwise they would count as pending
    // inserts. First then goes back from the last appended row to the start.
    data.MergeChangeLog();
    data.First();
}

void bindByName(fb::Statement &statement, const QStringList &names, const ParamValueSource &value)
{
    // Goes by the statement's own parameter count; a position without a name asks the source for
    // an empty name. Values are converted to the type the engine reports for that parameter.
    for (int i = 0; i < statement.paramCount(); ++i) {
        const Variant v = value(i < names.size() ? names.at(i) : QString());
        if (v.isNull())
            statement.setNull(i);
        else
            statement.setValue(i, ValueFromVariant(v, statement.paramInfo(i).type));
    }
}

ParamValueSource fromNamedValues(const NamedValues &values)
{
    // Holds `values` by reference, so the function must not outlive them; the callers here use it
    // up within one bindByName call. The first name that matches wins, and a name not in the list
    // binds null instead of raising.
    return [&values](const QString &name) {
        for (const auto &[n, v] : values)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return Variant::null();
    };
}

/// The import's own read `sql` with `values` bound, kept prepared by the connection for every
/// transaction (see HasRow).
fb::Statement &keptRead(TSQLConnection &connection, fb::Transaction &transaction,
                        const QString &sql, const NamedValues &values)
{
    // The prefix belongs to the key alone; the text prepared is the plain `sql`. The entry is the
    // connection's, so the returned statement must not be kept as the caller's own.
    TKeptStatement &p =
        connection.PreparedRead(transaction, KeptReadKey + sql, [&](TKeptStatement &entry) {
            preparePositional(connection, transaction, sql, entry);
        });
    bindByName(*p.Statement, p.ParamNames, fromNamedValues(values));
    return *p.Statement;
}

} // namespace

// Walks the text once, skipping literals, quoted names and comments, and compares whole words. "A
// = 1 or B = 2" is true; "ORDER BY A", "A = 'x or y'" and "A = :OR" are false.
bool HasWholeWordOr(const QString &sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or quoted name; a doubled quote stays inside it.
            ++i;
            while (i < n) {
                if (sql.at(i) == c) {
                    // In 'it''s' the pair in the middle is stepped over as one, so the scan does
                    // not leave the literal early. A literal that is never closed runs to the end
                    // of the text.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (isSqlWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isSqlWordChar(sql.at(i)))
                ++i;
            // A parameter (:OR) or a qualified name's part (m.OR) is a name, not the operator.
            const QChar before = start > 0 ? sql.at(start - 1) : QChar();
            if (i - start == 2 && before != QLatin1Char(':') && before != QLatin1Char('.') &&
                sql.mid(start, 2).compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
                return true;
        } else {
            ++i;
        }
    }
    return false;
}

std::unique_ptr<TClientDataSet> RunConfigurationSelect(TSQLConnection &connection,
                                                       const QString &what, const QString &sql,
                                                       const ParamValueSource &value,
                                                       const std::function<void()> &beforeRun)
{
    connection.CheckConnected();
    fb::TransactionOptions options;
    // Configuration text is meant to read, so its transaction does not allow changes to the data.
    options.readOnly = true;
    fb::Transaction transaction(connection.Attachment(), options);
    // Declared after the transaction and so destroyed before it: a statement held here is released
    // while its transaction still exists.
    TKeptStatement local;
    TKeptStatement &p = keptOr(connection, ConfigurationKey + sql, local);
    if (p.Statement) {
        // A kept statement was last used in another transaction and has to be moved to this one
        // before it runs.
        p.Statement->setTransaction(transaction);
    } else {
        // Quotes are fixed first, so that the parameter names are read from the text that is
        // really prepared.
        const QString text = NeedsQuoteFix(sql) ? ApplyQuoteFix(sql) : sql;
        QString positional;
        QStringList names = ParseParamNames(text, &positional);
        auto statement = std::make_unique<fb::Statement>(connection.Attachment(), transaction);
        try {
            statement->prepare(positional);
        } catch (const fb::Error &e) {
            throw Exception(SNotPrepared.arg(what, e.Message()));
        }
        // Stored once preparing has succeeded, so a text the engine refuses leaves no half-filled
        // entry behind.
        p.Statement = std::move(statement);
        p.ParamNames = std::move(names);
    }
    fb::Statement &statement = *p.Statement;
    // Checked before binding and opening the cursor, so a statement of another kind is prepared
    // but not run.
    if (statement.type() != fb::StatementType::Select)
        throw Exception(SNotOneSelect.arg(what));
    bindByName(statement, p.ParamNames, value);
    // Called with the values bound and the cursor not yet open; an exception from it stops the
    // query from running.
    if (beforeRun)
        beforeRun();
    std::unique_ptr<TClientDataSet> data = datasetFor(statement);
    copyRows(statement, *data);
    // The rows are already in `data` and the cursor is closed, so nothing is lost by rolling back.
    transaction.rollback();
    return data;
}

int Execute(TSQLConnection &connection, const QString &sql, const NamedValues &values)
{
    connection.CheckConnected();
    StatementTransaction transaction(connection, false);
    TKeptStatement local;
    TKeptStatement &p = ownStatement(connection, *transaction, sql, local);
    bindByName(*p.Statement, p.ParamNames, fromNamedValues(values));
    const int rows = int(p.Statement->execute());
    // Reached only when execute has succeeded; an exception leaves the routine without committing.
    transaction.commit();
    return rows;
}

Variant ExecuteReturning(TSQLConnection &connection, const QString &sql, const NamedValues &values)
{
    connection.CheckConnected();
    StatementTransaction transaction(connection, false);
    TKeptStatement local;
    TKeptStatement &p = ownStatement(connection, *transaction, sql, local);
    fb::Statement &statement = *p.Statement;
    bindByName(statement, p.ParamNames, fromNamedValues(values));
    statement.execute();
    // Without a row to update the engine hands back an output of nulls.
    Variant result = Variant::null();
    // The column count comes first because a statement that returns nothing has no output to look
    // at. A null result can mean that no row was touched or that the returned value itself is
    // null.
    if (statement.columnCount() > 0 && !statement.outputRow().isNull(0))
        result = VariantFromValue(statement.outputRow().value(0));
    transaction.commit();
    return result;
}

std::unique_ptr<TClientDataSet> Select(TSQLConnection &connection, const QString &sql,
                                       const NamedValues &values)
{
    connection.CheckConnected();
    StatementTransaction transaction(connection, true);
    TKeptStatement local;
    TKeptStatement &p = ownStatement(connection, *transaction, sql, local);
    bindByName(*p.Statement, p.ParamNames, fromNamedValues(values));
    std::unique_ptr<TClientDataSet> data = datasetFor(*p.Statement);
    copyRows(*p.Statement, *data);
    transaction.commit();
    return data;
}

bool HasRow(TSQLConnection &connection, const QString &sql, const NamedValues &values)
{
    connection.CheckConnected();
    StatementTransaction transaction(connection, true);
    fb::ResultSet rows = keptRead(connection, *transaction, sql, values).openCursor();
    // One fetch settles the question, however many rows match. The cursor is closed before the
    // commit, and the statement stays prepared for the next call.
    const bool found = rows.fetchNext();
    rows.close();
    transaction.commit();
    return found;
}

std::vector<Variant> SelectColumn(TSQLConnection &connection, const QString &sql,
                                  const NamedValues &values)
{
    connection.CheckConnected();
    StatementTransaction transaction(connection, true);
    fb::ResultSet rows = keptRead(connection, *transaction, sql, values).openCursor();
    rows.setTrimChar(true);
    std::vector<Variant> column;
    while (rows.fetchNext())
        column.push_back(VariantFromValue(rows.value(0)));
    rows.close();
    transaction.commit();
    return column;
}

Variant SelectValue(TSQLConnection &connection, const QString &sql, const NamedValues &values)
{
    // Copies the whole result before taking the first column of its first row, so it suits
    // statements that return few rows. No row and a null value both come back as null.
    std::unique_ptr<TClientDataSet> data = Select(connection, sql, values);
    if (data->IsEmpty() || data->Fields().Count() == 0)
        return Variant::null();
    return data->Fields()[0]->Value();
}

} // namespace importsql
