#pragma once

#include <QPointer>
#include <QString>
#include <optional>

class TSQLConnection;
namespace fb {
class Transaction;
}

/// One unit of work on a connection, written completely or not at all.
///
/// Joining: when the connection already has a transaction open, the scope joins it. The unit's
/// statements run in that transaction, commit() commits nothing, and the destructor undoes
/// nothing: the code that started the transaction decides its fate. Scopes therefore nest, and
/// only the outermost one, the one that started the transaction, commits.
///
/// Owning: otherwise the constructor starts a transaction (on the data layer's connection
/// facade, its user transaction) and the scope owns it. commit() commits it; a scope destroyed
/// without commit(), by an exception or an early return, rolls it back.
///
/// Errors: the constructor raises when the transaction cannot be started, commit() when the
/// engine refuses the commit, rollback() when the rollback fails (the transaction is rolled back
/// and gone then, and the destructor has nothing left to do). A rollback that fails in the
/// destructor is logged (category "tallyhall.sql") and never thrown, so the error that ended the
/// unit is the one the caller sees.
///
/// Other code may end the owned transaction while the scope lives (a commit of all open work,
/// a disconnect); commit() and the destructor then find nothing to end. The connection may be
/// destroyed while the scope lives; the scope then does nothing. Not copyable, not movable.
class TransactionScope
{
public:
    /// Joins the open transaction of `connection` or starts one. Raises the connection's
    /// errors (TDBXError, or the facade's EDBEngineError).
    explicit TransactionScope(TSQLConnection &connection);
    /// Rolls back an owned transaction that was not committed; never throws.
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    /// Ends the unit: commits the transaction when this scope started it; a joined scope only
    /// marks the unit done. Raises when the commit fails. Calling it twice does nothing more.
    void commit();
    /// Ends the unit without its writes now: rolls back the transaction this scope started and
    /// raises when that fails. A joined scope cannot undo a transaction it shares and leaves it
    /// to its owner.
    void rollback();
    /// True when this scope started the transaction (and commits it).
    bool ownsTransaction() const { return m_owned; }

private:
    bool ownedStillOpen() const;

    QPointer<TSQLConnection> m_connection;
    unsigned m_transactionId = 0;
    bool m_owned = false;
    bool m_done = false;
};

/// One unit of work inside a longer transaction (one member of a long run, one line of an
/// import): when it fails, exactly its own writes are undone and the transaction goes on with
/// the writes made before it.
///
/// With a transaction open, the constructor sets a savepoint in it (SAVEPOINT); commit()
/// releases the savepoint (RELEASE SAVEPOINT), which keeps the unit's writes in the
/// transaction; a scope destroyed without commit() rolls the transaction back to the savepoint
/// (ROLLBACK TO SAVEPOINT) and releases it. Nothing is committed to the database here: that
/// stays with the transaction's owner.
///
/// With no transaction open, the unit becomes a transaction of its own, exactly as a
/// TransactionScope (committed by commit(), rolled back otherwise).
///
/// Savepoint names are made here and unique in the process, so savepoint scopes nest. Errors
/// are handled as by TransactionScope: the constructor, commit() and rollback() raise; a failing
/// rollback in the destructor is logged, never thrown. Not copyable, not movable.
class SavepointScope
{
public:
    explicit SavepointScope(TSQLConnection &connection);
    ~SavepointScope();
    SavepointScope(const SavepointScope &) = delete;
    SavepointScope &operator=(const SavepointScope &) = delete;

    /// Keeps the unit's writes: releases the savepoint, or commits the transaction this scope
    /// started. Raises when that fails.
    void commit();
    /// Undoes the unit's writes now (or rolls back the transaction this scope started) and
    /// raises when that fails: for a caller that handles the unit's error and goes on, where a
    /// failed undo must not pass unnoticed.
    void rollback();
    /// True when a savepoint marks the unit (a transaction was open at the start).
    bool usesSavepoint() const { return !m_savepoint.isEmpty(); }

private:
    bool savepointStillThere() const;
    void rollbackToSavepoint();

    QPointer<TSQLConnection> m_connection;
    QString m_savepoint;
    /// The transaction the savepoint lives in; once it has ended there is nothing to undo.
    fb::Transaction *m_inTransaction = nullptr;
    /// Set when no transaction was open: the unit is a transaction of its own.
    std::optional<TransactionScope> m_transaction;
    bool m_done = false;
};
