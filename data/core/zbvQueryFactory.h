#pragma once

// How service code that holds only a connection object gets a query for SQL text, without
// depending on the facade's classes.

#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace query_factory_messages {
inline const QString SNoQueryFactory = QStringLiteral(
    "Developer error: Please set a QueryFactory for your application.  See zbvQueryFactory for "
    "more information.");
} // namespace query_factory_messages

class EQueryFactory : public Exception
{
public:
    using Exception::Exception;
};

/// Returns a new, unopened query for `SQL` on the connection `Database`; the caller owns it.
/// `Options` is a comma-separated list (SKIPQUOTEREPLACEMENT). Statements run in the
/// connection's current transaction: `Transaction` gives no isolation of its own.
using TQueryFactory = std::function<std::unique_ptr<TDataSet>(
    QObject *Database, QObject *Transaction, const QString &SQL, const QString &Options)>;
using TStoredProcFactory = std::function<std::unique_ptr<TDataSet>(
    QObject *Database, QObject *Transaction, const QString &StoredProcName)>;

/// Both raise EQueryFactory with the developer-error message until start-up installs an
/// implementation (InstallNoBdeQueryFactory).
extern TQueryFactory QueryFactory;
extern TStoredProcFactory StoredProcFactory;

/// The routines installed before any implementation: they raise the developer error.
std::unique_ptr<TDataSet> DeveloperErrorQueryFactory(QObject *, QObject *, const QString &,
                                                     const QString &);
std::unique_ptr<TDataSet> DeveloperErrorStoredProcFactory(QObject *, QObject *, const QString &);
