/*
 * Empties the tables involved and fills them with a fixed set of rows, passing each statement as
 * text to a callback. The caller thereby chooses the connection and the transaction, and has to
 * commit if others are to see the rows.
 */
#pragma once

// The transaction the repair tests work on: member 77, transaction 900 pays charges 1 to 3
// (made by transaction 800) and itself makes charge 4; charge 1 has two items, charge 4 one.

#include <QLatin1String>
#include <functional>

// `run` is called once per statement and must execute them in the order given, since the inserts
// reuse keys the deletes free.
inline void repairFixture(const std::function<void(const QLatin1String &)> &run)
{
    // Dependent rows go before the rows whose keys they carry: items, charges, payments,
    // transactions, then members.
    for (const char *sql : {"DELETE FROM AUTO_AUDIT", "DELETE FROM CHARGE_ITEM", "DELETE FROM CHARGE",
                            "DELETE FROM PAYMENT", "DELETE FROM MEMBER_TRANSACTION",
                            "DELETE FROM MEMBER"})
        run(QLatin1String(sql));
    // The reverse order, owners first. Adjacent literals join into one statement, so the comma
    // after each complete statement is what separates it from the next.
    const char *const rows[] = {
        "INSERT INTO MEMBER (MEMBER_TABLE_ID) VALUES (77)",
        "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID) VALUES (800, 77)",
        "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID) VALUES (900, 77)",
        "INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, CHECK_NUMBER) "
        "VALUES (900, 900, '101')",
        "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, TRANSACTION_TABLE_ID, "
        "PAYMENT_TABLE_ID, CONTROL_FLAG) VALUES (1, 77, 'DUES', 800, 900, 1024)",
        "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, TRANSACTION_TABLE_ID, "
        "PAYMENT_TABLE_ID, CONTROL_FLAG) VALUES (2, 77, 'DUES', 800, 900, 0)",
        "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, TRANSACTION_TABLE_ID, "
        "PAYMENT_TABLE_ID, CONTROL_FLAG) VALUES (3, 77, 'FEE', 800, 900, 0)",
        "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, TRANSACTION_TABLE_ID, "
        "CONTROL_FLAG) VALUES (4, 77, 'ADJ', 900, 0)",
        "INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, CHARGE_CODE) VALUES (1, 1, 'a')",
        "INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, CHARGE_CODE) VALUES (1, 2, 'b')",
        "INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, CHARGE_CODE) VALUES (4, 1, 'c')",
    };
    for (const char *sql : rows)
        run(QLatin1String(sql));
}
