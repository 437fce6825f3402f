#include "platform/sql/TransactionScope.h"

#include "platform/sql/SQLConnection.h"

#include <QLoggingCategory>
#include <atomic>

Q_LOGGING_CATEGORY(lcSql, "tallyhall.sql")

namespace {

QString savepointName()
{
    static std::atomic<unsigned> next{1};
    return QStringLiteral("TH_UNIT_%1").arg(next++);
}

/// Runs an undo step while the scope is being left; its failure must not replace the error that
/// is unwinding (or end the program when none is).
template <class F> void undoLogged(const char *what, F undo) noexcept
{
    try {
        undo();
    } catch (const std::exception &e) {
        qCWarning(lcSql).noquote() << what << "failed:" << QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcSql) << what << "failed";
    }
}

} // namespace

// ---------------------------------------------------------------- TransactionScope

TransactionScope::TransactionScope(TSQLConnection &connection) : m_connection(&connection)
{
    if (connection.InTransaction())
        return;
    m_transactionId = connection.startScopeTransaction();
    m_owned = true;
}

TransactionScope::~TransactionScope()
{
    if (m_done || !ownedStillOpen())
        return;
    undoLogged("Rollback", [this] { m_connection->endScopeTransaction(m_transactionId, false); });
}

void TransactionScope::commit()
{
    if (m_done)
        return;
    if (ownedStillOpen())
        m_connection->endScopeTransaction(m_transactionId, true);
    m_done = true;
}

void TransactionScope::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (ownedStillOpen())
        m_connection->endScopeTransaction(m_transactionId, false);
}

bool TransactionScope::ownedStillOpen() const
{
    return m_owned && m_connection && m_connection->isTransactionOpen(m_transactionId);
}

// ---------------------------------------------------------------- SavepointScope

SavepointScope::SavepointScope(TSQLConnection &connection) : m_connection(&connection)
{
    if (!connection.InTransaction()) {
        m_transaction.emplace(connection);
        return;
    }
    const QString name = savepointName();
    connection.ExecuteDirect(QStringLiteral("SAVEPOINT ") + name);
    m_savepoint = name;
    m_inTransaction = connection.CurrentTransaction();
}

SavepointScope::~SavepointScope()
{
    // An own transaction rolls back through its scope.
    if (m_done || !savepointStillThere())
        return;
    undoLogged("Rollback to savepoint", [this] { rollbackToSavepoint(); });
}

void SavepointScope::commit()
{
    if (m_done)
        return;
    if (m_transaction)
        m_transaction->commit();
    else if (savepointStillThere())
        m_connection->ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    m_done = true;
}

void SavepointScope::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (m_transaction)
        m_transaction->rollback();
    else if (savepointStillThere())
        rollbackToSavepoint();
}

bool SavepointScope::savepointStillThere() const
{
    return !m_savepoint.isEmpty() && m_connection &&
           m_connection->CurrentTransaction() == m_inTransaction;
}

void SavepointScope::rollbackToSavepoint()
{
    m_connection->ExecuteDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    // Kept savepoints would pile up over a long run.
    m_connection->ExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}
