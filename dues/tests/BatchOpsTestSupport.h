/*
 * Gives a batch operation its own connection and lets the test prepare and check data from a
 * separate attachment. connectTo opens the first; Rows works on the second and commits in its
 * writing helpers, so the two sides see only each other's committed work. Members and batches come
 * first, since the payment helpers take their keys. Rows counts members, batches and transactions
 * separately.
 */
#pragma once

// What the batch operation tests share: a connection of the data layer on a test database (as
// the batch window's commands get it), one-line reads and writes on a second attachment, and
// batches, members and payments made in SQL.

#include "dues/batches/BatchOps.h"
#include "dues/tests/DuesTestSupport.h"
#include "platform/fb/Attachment.h"
#include "platform/sql/SQLConnection.h"
#include "testsupport/TestDatabase.h"

#include <memory>

namespace batchtest {

/// A connection of the data layer to `db`, as the owner.
inline std::unique_ptr<TSQLConnection> connectTo(const testsupport::TestDatabase &db)
{
    auto connection = std::make_unique<TSQLConnection>();
    // With the prompt off, the user and password set below are what the login has to go on, and no
    // dialog can stall an unattended test.
    connection->SetLoginPrompt(false);
    connection->Params().SetValues(QStringLiteral("Database"), db.params().database);
    connection->Params().SetValues(QStringLiteral("User_Name"), db.params().user);
    connection->Params().SetValues(QStringLiteral("Password"), db.params().password);
    // Dialect 3 is the Firebird dialect in which DATE holds no time of day and double quotes mark
    // identifiers.
    connection->Params().SetValues(QStringLiteral("SQLDialect"), QStringLiteral("3"));
    // Opened last, since the parameters above have to be in place when the connection is made.
    connection->Open();
    return connection;
}

// Borrows the attachment, which must outlive it. The counters belong to the object, so a second
// one on the same database starts again with the same keys.
class Rows
{
public:
    explicit Rows(fb::Attachment &admin) : m_admin(admin) {}

    // Reads in a new transaction each time, so a repeated call picks up what the operation has
    // committed in between.
    QString value(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        return duesValue(m_admin, sql, params);
    }
    void exec(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        duesExec(m_admin, sql, params);
    }

    // The first member gets key 101. All share one name, so tell them apart by key.
    int addMember()
    {
        const int id = ++m_nextMember;
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                            "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (?, 'BATCH', "
                            "'BEA', '1', 'A')"),
             {id});
        return id;
    }

    /// An open batch (or closed, with `reconciled` "T") of period `period`.
    int addBatch(const QString &code, const QString &type = QStringLiteral("PAYMENTS"),
                 const QDate &period = QDate(2025, 6, 30), const QString &checkAmount = {},
                 const QString &reconciled = QStringLiteral("F"))
    {
        const int id = ++m_nextBatch;
        // BATCH_DATE comes from the server's clock, so a test should not expect a fixed value
        // there; the period is midnight of the given day. An empty `checkAmount` is bound as a
        // default value, while "0" is stored as an amount.
        exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                            "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, "
                            "BATCH_PERIOD, CHECK_AMOUNT) VALUES (?, ?, ?, ?, 'BOB', "
                            "CURRENT_TIMESTAMP, ?, ?)"),
             {id, code, type, reconciled, QDateTime(period, QTime(0, 0)),
              checkAmount.isEmpty() ? fb::Value() : fb::Value(checkAmount)});
        return id;
    }

    /// A payment transaction (its PAYMENT shares the key) with one ledger dues line; written in
    /// one transaction, so a closed batch refuses all of it.
    int addPayment(int batch, int member, const QString &amount,
                   const QString &applied = QStringLiteral("T"), int status = 0)
    {
        // This one key serves as transaction, payment and charge key, so the returned number finds
        // all three rows.
        const int id = ++m_nextTransaction;
        fb::Transaction t(m_admin);
        m_admin.execute(
            t,
            QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                           "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, TRANSACTION_NUMBER, "
                           "TRANSACTION_DATE, ADJUSTMENT_CODE, VOIDED, STATUS) VALUES (?, ?, ?, "
                           "?, CURRENT_TIMESTAMP, 'P', 'F', ?)"),
            {id, member, batch, QString::number(id), status});
        // The credit is 0 because the charge line below takes the whole amount: a payment of 25.00
        // has a charge of 25.00 and nothing left over. `applied` affects this row only; the charge
        // is written with 'T' in any case.
        m_admin.execute(t,
                        QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, "
                                       "TRANSACTION_TABLE_ID, PAYMENT_TYPE_CODE, PAYMENT_AMOUNT, "
                                       "CREDIT_AMOUNT, APPLIED) VALUES (?, ?, 'K', ?, 0, ?)"),
                        {id, id, amount, applied});
        m_admin.execute(t,
                        QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                       "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, "
                                       "CHARGE_AMOUNT, APPLIED, CHARGE_ORIGIN) VALUES (?, ?, ?, "
                                       "?, 'A', ?, 'T', 'L')"),
                        {id, member, id, id, amount});
        t.commit();
        return id;
    }

    /// Several payments in one transaction, for large fixtures.
    void addPayments(int batch, int member, int count, const QString &amount)
    {
        // A single commit for the whole run saves one per payment. Unlike addPayment, it writes no
        // charge lines and no transaction date.
        fb::Transaction t(m_admin);
        for (int i = 0; i < count; ++i) {
            // Keys are consecutive but not returned: on a new object, a count of 3 uses 9001 to
            // 9003, and the next payment gets 9004.
            const int id = ++m_nextTransaction;
            m_admin.execute(
                t,
                QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                               "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, TRANSACTION_NUMBER, "
                               "ADJUSTMENT_CODE, VOIDED, STATUS) VALUES (?, ?, ?, ?, 'P', 'F', "
                               "0)"),
                {id, member, batch, QString::number(id)});
            m_admin.execute(t,
                            QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, "
                                           "TRANSACTION_TABLE_ID, PAYMENT_TYPE_CODE, "
                                           "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED) VALUES (?, ?, "
                                           "'K', ?, 0, 'T')"),
                            {id, id, amount});
        }
        t.commit();
    }

    // Only the exact text "T" counts as closed, and a close shows here only after the operation
    // has committed it.
    bool isClosed(int batch)
    {
        return value(QStringLiteral("SELECT RECONCILED FROM TRANSACTION_BATCH WHERE "
                                    "TRANSACTION_BATCH_TABLE_ID = ?"),
                     {batch}) == QLatin1String("T");
    }

private:
    fb::Attachment &m_admin;
    // Each counter holds the last key given out, so the first keys are 101, 501 and 9001. The
    // distant starts make it easy to see which kind of key a failing test prints.
    int m_nextMember = 100;
    int m_nextBatch = 500;
    int m_nextTransaction = 9000;
};

} // namespace batchtest
