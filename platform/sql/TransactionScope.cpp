#include "platform/sql/TransactionScope.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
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

/// Runs a savepoint statement in the connection's open transaction. Executed immediately: the
/// engine prepares, runs and frees it in one call, about a tenth of the work of a prepared
/// statement used once, and a long run sets one or two savepoints per unit.
void savepointStatement(TSQLConnection &connection, const QString &sql)
{
    connection.CheckConnected();
    try {
        connection.Attachment().executeImmediate(*connection.CurrentTransaction(), sql);
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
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
    savepointStatement(connection, QStringLiteral("SAVEPOINT ") + name);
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
        savepointStatement(*m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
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
    savepointStatement(*m_connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    // Kept savepoints would pile up over a long run.
    savepointStatement(*m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}
