/*
 * Holds the two replaceable routines that make queries and stored procedure datasets; each starts
 * as one that throws EQueryFactory, so use before installation fails at once.
 */
#include "data/core/zbvQueryFactory.h"

using namespace query_factory_messages;

std::unique_ptr<TDataSet> DeveloperErrorQueryFactory(QObject *, QObject *, const QString &,
                                                     const QString &)
{
    throw EQueryFactory(SNoQueryFactory);
}

std::unique_ptr<TDataSet> DeveloperErrorStoredProcFactory(QObject *, QObject *, const QString &)
{
    throw EQueryFactory(SNoQueryFactory);
}

TQueryFactory QueryFactory = DeveloperErrorQueryFactory;
TStoredProcFactory StoredProcFactory = DeveloperErrorStoredProcFactory;
