/*
 * Builds the shown texts of a directory entry and folds a duplicate entry into the correct one.
 * The merge sends a fixed series of statements through one helper, inside a single transaction
 * scope: it checks both entries, moves the dependent rows table by table and deletes the source
 * last. The order matters, because codes both entries hold must go before the other codes can
 * move. The two text functions just join strings and touch no database.
 */
#include "organisation/core/DirectoryRecords.h"

#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

namespace organisation {

namespace {

// The keys are known to differ when this runs, so a count of 2 means that both entries exist.
const QString SMergeEntryCount =
    QStringLiteral("SELECT COUNT(*) FROM DIRECTORY WHERE DIRECTORY_TABLE_ID IN (:S, :D)");
// RDB$RELATIONS is Firebird's system list of tables; an update of a table that does not exist
// would fail the whole merge.
const QString SMergeDocumentTable =
    QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'DOCUMENT'");
const QString SMergeDropSharedCodes = QStringLiteral(
    "DELETE FROM DIRECTORY_CODE S WHERE S.DIRECTORY_TABLE_ID = :S AND EXISTS (SELECT 1 FROM "
    "DIRECTORY_CODE D WHERE D.DIRECTORY_TABLE_ID = :D AND D.CATEGORY_CODE = S.CATEGORY_CODE)");
const QString SMergeDeleteSource =
    QStringLiteral("DELETE FROM DIRECTORY WHERE DIRECTORY_TABLE_ID = :S");

// A table name cannot be a statement parameter, so it goes into the text itself; pass fixed names,
// as the merge does.
QString mergeMoveStatement(const QString &Table)
{
    return QStringLiteral("UPDATE %1 SET DIRECTORY_TABLE_ID = :D WHERE DIRECTORY_TABLE_ID = :S")
        .arg(Table);
}

// Binds S and D just where the text mentions them, since the DOCUMENT check has neither. With
// Select the result is the first column of the first row, otherwise whatever ExecSQL returns.
int runMergeStatement(TSQLConnection &Connection, const QString &SQL, int Source, int Destination,
                      bool Select = false)
{
    TSQLQuery q;
    q.SetSQLConnection(&Connection);
    q.SQL().SetText(SQL);
    if (SQL.contains(QStringLiteral(":S")))
        q.ParamByName(QStringLiteral("S")).SetValue(Source);
    if (SQL.contains(QStringLiteral(":D")))
        q.ParamByName(QStringLiteral("D")).SetValue(Destination);
    if (!Select)
        return q.ExecSQL();
    q.Open();
    return q.Fields().Fields(0)->AsInteger();
}

} // namespace

QString DirectoryDisplayName(const QString &LastName, const QString &FirstName,
                             const QString &ListingDescription, const QString &Organization)
{
    QString name = LastName;
    // The first name depends on the last name: Smith and Ann give "Smith, Ann", but without a last
    // name Ann is left out too.
    if (!LastName.isEmpty())
        name += QStringLiteral(", ") + FirstName;
    if (!ListingDescription.isEmpty())
        name += QStringLiteral(" (") + ListingDescription + QLatin1Char(')');
    if (!Organization.isEmpty())
        name += QStringLiteral(" (") + Organization + QLatin1Char(')');
    return name;
}

QString DirectoryMergeSummary(const QString &Organization, const QString &Address1,
                              const QString &Address2, const QString &City, const QString &State)
{
    // Trimming the joined address keeps a blank from standing before the comma when the second
    // address line is empty.
    return Organization + QLatin1Char('\n') + (Address1 + QLatin1Char(' ') + Address2).trimmed() +
           QStringLiteral(", ") + City + QLatin1Char(' ') + State;
}

void MergeDirectoryEntries(TSQLConnection &Connection, int Source, int Destination,
                           const DirectoryMergeHooks &Hooks)
{
    if (Source == Destination)
        throw Exception(directory_messages::SSameRecord);
    TransactionScope unit(Connection);
    if (runMergeStatement(Connection, SMergeEntryCount, Source, Destination, true) != 2)
        throw Exception(QStringLiteral("Directory record not found."));
    const bool documents =
        runMergeStatement(Connection, SMergeDocumentTable, Source, Destination, true) > 0;
    // The hook may be unset. It runs while the transaction is still open, so an exception from it
    // leaves the merge uncommitted.
    const auto moved = [&](const QString &Table) {
        if (Hooks.AfterTable)
            Hooks.AfterTable(Table);
    };
    for (const char *table : {"TASK", "CONTACT"}) {
        runMergeStatement(Connection, mergeMoveStatement(QLatin1String(table)), Source,
                          Destination);
        moved(QLatin1String(table));
    }
    // A code the destination already holds would break its key: the source's copy goes.
    runMergeStatement(Connection, SMergeDropSharedCodes, Source, Destination);
    runMergeStatement(Connection, mergeMoveStatement(QStringLiteral("DIRECTORY_CODE")), Source,
                      Destination);
    moved(QStringLiteral("DIRECTORY_CODE"));
    if (documents) {
        runMergeStatement(Connection, mergeMoveStatement(QStringLiteral("DOCUMENT")), Source,
                          Destination);
        moved(QStringLiteral("DOCUMENT"));
    }
    runMergeStatement(Connection, mergeMoveStatement(QStringLiteral("DIRECTORY_NOTE")), Source,
                      Destination);
    moved(QStringLiteral("DIRECTORY_NOTE"));
    runMergeStatement(Connection, SMergeDeleteSource, Source, Destination);
    unit.commit();
}

} // namespace organisation
