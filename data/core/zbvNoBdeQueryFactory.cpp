/*
 * Builds unopened, editable queries on a TDatabase and swaps this factory in and out of the global
 * QueryFactory, keeping the one it replaced.
 */
#include "data/core/zbvNoBdeQueryFactory.h"

#include "data/core/NoBDE.h"

TQueryFactory PreviousQueryFactory;

std::unique_ptr<TDataSet> NoBdeQueryFactory(QObject *Database, QObject *, const QString &SQL,
                                            const QString &Options)
{
    auto *db = qobject_cast<TDatabase *>(Database);
    if (!db)
        throw EInvalidCast(SInvalidCast);
    auto query = std::make_unique<TQuery>();
    // Options are compared trimmed and in upper case, so " skipQuoteReplacement" also turns the
    // quote check off.
    QStringList options;
    for (const QString &o : Options.split(QLatin1Char(','), Qt::SkipEmptyParts))
        options << o.trimmed().toUpper();
    query->SetCheckQuoteProblem(!options.contains(QStringLiteral("SKIPQUOTEREPLACEMENT")));
    query->SetDatabaseName(db->DatabaseName());
    query->SetRequestLive(true);
    query->SQL().SetText(SQL);
    return query;
}

void InstallNoBdeQueryFactory()
{
    PreviousQueryFactory = QueryFactory;
    QueryFactory = NoBdeQueryFactory;
}

void UninstallNoBdeQueryFactory()
{
    // With nothing remembered, DeveloperErrorQueryFactory takes over, so QueryFactory is not left
    // empty.
    QueryFactory =
        PreviousQueryFactory ? PreviousQueryFactory : TQueryFactory(DeveloperErrorQueryFactory);
    PreviousQueryFactory = nullptr;
}
