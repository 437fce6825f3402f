/*
 * Builds a test's starting data row by row and reads the outcome back as text. Rows takes its keys
 * from one counter, so members, batches, payments and charges made by the same object have
 * different numbers. The keys that member and batch return are the arguments payment and charge
 * expect. The writing helpers commit before they return, because Firebird shows other transactions
 * only committed rows; value and rows then read in a transaction of their own.
 */
#pragma once

// Rows the payment applier's tests build: members with a credit balance, batches, payments
// with their transactions, open charges and payment-date rows, written with explicit keys.

#include "platform/core/Decimal.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDate>
#include <QStringList>

namespace appliertest {

// Midnight local time of the day; a day that does not exist, such as at(2023, 2, 29), gives an
// invalid QDateTime, not an error.
inline QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

/// Writes fixture rows in one transaction per call; keys count up from `firstKey`.
class Rows
{
public:
    // Keeps a reference, so the attachment must outlive this object. Two objects on one database
    // need different `firstKey` values, or both start handing out 1000.
    explicit Rows(fb::Attachment &db, int firstKey = 1000) : m_db(db), m_next(firstKey) {}

    // Returns the number before counting up: 1000 first, then 1001, whichever table the key is
    // for.
    int key() { return m_next++; }

    void exec(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        fb::Transaction t(m_db);
        m_db.execute(t, sql, params);
        t.commit();
    }

    /// The charge types every test uses: MD monthly without history, HD monthly with history
    /// field PAID, FE a count type, all of priority 1 (FE 2).
    void chargeTypes()
    {
        // The codes are literals and not taken from key(), so call this once per database content.
        exec(QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, DATE_VARIABLE_TYPE) "
                            "VALUES ('MD', 1, 'M')"));
        exec(QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, DATE_VARIABLE_TYPE, "
                            "FIELD_CODE_2) VALUES ('HD', 1, 'M', 'PAID')"));
        exec(QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, PRIORITY, DATE_VARIABLE_TYPE) "
                            "VALUES ('FE', 2, 'C')"));
    }

    int member(Decimal balance = Decimal())
    {
        const int id = key();
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                            "CREDIT_BALANCE) VALUES (?, 'A', ?)"),
             {id, balance});
        return id;
    }

    int batch(const QDateTime &period = at(2024, 1, 31))
    {
        const int id = key();
        // The code is derived from the key, so key 1001 gives batch code B1001 and codes differ as
        // long as keys do.
        exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                            "BATCH_CODE, BATCH_PERIOD, RECONCILED) VALUES (?, ?, ?, 'F')"),
             {id, QStringLiteral("B%1").arg(id), period});
        return id;
    }

    /// A transaction with its payment (same key); the credit is `amount` unless given.
    int payment(int member, int batch, Decimal amount, const QDateTime &date = at(2024, 1, 5),
                const QString &activity = QString(), std::optional<Decimal> credit = {},
                const QString &restricted = QStringLiteral("F"))
    {
        const int id = key();
        // One transaction spans both inserts, so no reader finds the transaction row without its
        // payment.
        fb::Transaction t(m_db);
        m_db.execute(
            t,
            QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                           "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, TRANSACTION_DATE, "
                           "ACTIVITY_CODE, ADJUSTMENT_CODE) VALUES (?, ?, ?, ?, ?, 'P')"),
            {id, member, batch, date, activity.isEmpty() ? fb::Value() : fb::Value(activity)});
        // An omitted credit and a zero credit differ: for an amount of 50 the first stores
        // CREDIT_AMOUNT 50, the second 0.
        m_db.execute(t,
                     QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                                    "PAYMENT_TYPE_CODE, PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, "
                                    "RESTRICTED) VALUES (?, ?, 'CK', ?, ?, 'F', ?)"),
                     {id, id, amount, credit.value_or(amount), restricted});
        t.commit();
        return id;
    }

    /// An open item.
    int charge(int member, const QString &code, Decimal amount, int flag = 0,
               const QDateTime &paidThru = at(2024, 1, 31), const QDateTime &date = at(2024, 1, 1),
               int quantity = 1)
    {
        const int id = key();
        // `amount` is bound twice and not multiplied: amount 10 with quantity 3 stores amount 10,
        // unit cost 10, quantity 3. No transaction or payment key is set.
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_UNIT_COST, CHARGE_QUANTITY, CONTROL_FLAG, "
                            "PAID_THRU_DATE, CHARGE_DATE, APPLIED, CHARGE_ORIGIN) VALUES "
                            "(?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', 'O')"),
             {id, member, code, amount, amount, quantity, flag, paidThru, date});
        return id;
    }

    void paymentDate(int member, const QString &code, const QDateTime &paidThru)
    {
        exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                            "PAID_THRU_DATE) VALUES (?, ?, ?)"),
             {member, code, paidThru});
    }

    QString value(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        fb::Transaction t(m_db);
        return m_db.queryValue(t, sql, params).toString();
    }

    /// Every row of a query, columns joined by ':' and rows by ';'.
    QString rows(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        // Declared before the statement and the cursor so that it is destroyed after them.
        fb::Transaction t(m_db);
        fb::Statement s(m_db, t, sql);
        s.setValues(params);
        fb::ResultSet r = s.openCursor();
        QStringList out;
        while (r.fetchNext()) {
            QStringList cols;
            // NULL becomes "-", which keeps it apart from an empty text; trimming drops the
            // padding of CHAR columns.
            for (int i = 0; i < r.columnCount(); ++i)
                cols << (r.isNull(i) ? QStringLiteral("-") : r.value(i).toString().trimmed());
            out << cols.join(QLatin1Char(':'));
        }
        // Two rows might read "1000:MD;1001:-", and no rows give an empty string. The order is the
        // query's, so a comparison of several rows needs ORDER BY.
        return out.join(QLatin1Char(';'));
    }

private:
    fb::Attachment &m_db;
    int m_next;
};

} // namespace appliertest
