/*
 * Tries out a user's SQL statement and words the outcome. TestUserSQL prepares the text in a
 * read-only transaction of its own and, on request, binds the values, runs it and counts rows; the
 * two message functions build the texts for failure and success.
 */
#include "framework/core/UserSQLTest.h"

#include "platform/dataset/Params.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

namespace framework {

using namespace custmemoedit_messages;

QString UserSQLFailureMessage(const QString &SQL, const QString &ErrorMessage)
{
    return SStatementFailed + SQL + QStringLiteral("\r\r") + ErrorMessage;
}

QString UserSQLCountMessage(int RecordCount)
{
    return QString::number(RecordCount) + SRecordsReturned;
}

int TestUserSQL(TSQLConnection &Connection, const QString &SQL,
                const Genutil::TSQLParamValues &Params, bool Execute)
{
    Connection.CheckConnected();
    QString positional = SQL;
    // The names are used by position below: entry i belongs to the i-th placeholder of the
    // rewritten text.
    const QStringList names = ParseParamNames(SQL, &positional);

    fb::TransactionOptions options;
    options.readOnly = true;
    // The guard rolls back on every path: a test never keeps anything.
    fb::Transaction transaction(Connection.Attachment(), options);
    fb::Statement statement(Connection.Attachment(), transaction);
    statement.prepare(positional);
    // Preparing alone already makes the engine check the statement, so no parameter values are
    // needed here.
    if (!Execute)
        return 0;
    for (int i = 0; i < statement.paramCount(); ++i) {
        const QString name = i < names.size() ? names.at(i) : QString();
        const Variant *value = nullptr;
        for (const auto &param : Params) {
            if (param.first.compare(name, Qt::CaseInsensitive) == 0) {
                value = &param.second;
                break;
            }
        }
        // A parameter without a value stops the test before anything runs; an unnamed one is
        // reported by its number, counted from 1.
        if (!value)
            throw Exception(
                sql_messages::SParamNotSet.arg(name.isEmpty() ? QString::number(i + 1) : name));
        statement.setValue(i, ValueFromVariant(*value, statement.paramInfo(i).type));
    }
    int count = 0;
    const fb::StatementType type = statement.type();
    if (type == fb::StatementType::Select || type == fb::StatementType::SelectForUpdate) {
        fb::ResultSet rows = statement.openCursor();
        // Counting fetches every row, so a large result takes correspondingly long.
        while (rows.fetchNext())
            ++count;
        rows.close();
    } else {
        count = int(statement.execute());
    }
    transaction.rollback();
    return count;
}

} // namespace framework
