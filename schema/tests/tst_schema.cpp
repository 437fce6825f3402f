#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tablesTheAccessLayerReads_data();
    void tablesTheAccessLayerReads();
    void registerCurrentUserRecordsTheSession();
    void demoDataIsPlausible();
    void demoDataRepeatsForTheSameSeed();

private:
    std::unique_ptr<testsupport::TestDatabase> m_db;
};

void TestSchema::initTestCase()
{
    m_db = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Where::Embedded,
                                                       true, 300);
}

void TestSchema::cleanupTestCase()
{
    m_db.reset();
}

void TestSchema::tablesTheAccessLayerReads_data()
{
    QTest::addColumn<QString>("table");
    for (const char *table : {"ZBV_ROLE_DATA", "SUB_ROLE", "ZBV_APP_ROLE", "OPTION_VALUE",
                              "OPTIONS", "PROCESS_INFORMATION", "MEMBER", "MEMBER_STATUS_CODE"})
        QTest::newRow(table) << QString::fromLatin1(table);
}

void TestSchema::tablesTheAccessLayerReads()
{
    QFETCH(QString, table);
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    const auto count = attachment
                           .queryValue(transaction,
                                       QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                                      "RDB$RELATION_NAME = ?"),
                                       {table})
                           .toInt64();
    QCOMPARE(count, 1);
}

void TestSchema::registerCurrentUserRecordsTheSession()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    fb::Statement proc(attachment, transaction,
                       QStringLiteral("EXECUTE PROCEDURE REGISTER_CURRENT_USER(?)"));
    QCOMPARE(proc.paramCount(), 1);
    proc.setValues({QStringLiteral("O'Neil")});
    proc.execute();
    QCOMPARE(attachment
                 .queryValue(transaction,
                             QStringLiteral("SELECT LOCAL_USER_NAME FROM ZBV_USER_SESSION WHERE "
                                            "ATTACHMENT_ID = CURRENT_CONNECTION"))
                 .toString(),
             QStringLiteral("O'Neil"));
    QCOMPARE(attachment
                 .queryValue(transaction, QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', "
                                                         "'LOCAL_USER_NAME') FROM RDB$DATABASE"))
                 .toString(),
             QStringLiteral("O'Neil"));
    transaction.commit();
}

void TestSchema::demoDataIsPlausible()
{
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    QCOMPARE(
        attachment.queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER")).toInt64(),
        300);
    // Every member has a known status, and the key generator stands above the keys in use.
    QCOMPARE(
        attachment
            .queryValue(transaction,
                        QStringLiteral("SELECT COUNT(*) FROM MEMBER M WHERE NOT EXISTS (SELECT 1 "
                                       "FROM MEMBER_STATUS_CODE S WHERE S.MEMBER_STATUS_CODE = "
                                       "M.MEMBER_STATUS_CODE)"))
            .toInt64(),
        0);
    QVERIFY(attachment
                .queryValue(transaction,
                            QStringLiteral("SELECT GEN_ID(MEMBER_TABLE_ID, 0) FROM RDB$DATABASE"))
                .toInt64() >=
            attachment
                .queryValue(transaction, QStringLiteral("SELECT MAX(MEMBER_TABLE_ID) FROM MEMBER"))
                .toInt64());
    const auto active =
        attachment
            .queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE "
                                                    "MEMBER_STATUS_CODE = 'A'"))
            .toInt64();
    QVERIFY2(active > 150 && active < 270, qPrintable(QString::number(active)));
    // The clerk's role hides the administrator's tools of the main window.
    QStringList hidden =
        attachment
            .queryValue(transaction, QStringLiteral("SELECT LIST(SUBOBJECT_NAME, ',') FROM "
                                                    "ZBV_ROLE_DATA WHERE ROLE_NAME = 'CLERK' "
                                                    "AND UPPER(OBJECT_NAME) = 'TMAINFORM' AND "
                                                    "BIN_AND(FLAGS, 1) = 1"))
            .toString()
            .split(u',');
    hidden.sort();
    QCOMPARE(hidden,
             QStringList({"DataSurgery1", "FirebirdManager1", "MenuDesigner1", "Security1"}));
    // Money is exact: credit balances are whole cents.
    QCOMPARE(
        attachment
            .queryValue(transaction,
                        QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE CREDIT_BALANCE * 100 <> "
                                       "CAST(CREDIT_BALANCE * 100 AS BIGINT)"))
            .toInt64(),
        0);
    // The office's money: closed and open batches, the check-off batch balancing its check, and
    // a charge status that is what the rows give.
    const auto count = [&](const char *sql) {
        return attachment.queryValue(transaction, QString::fromLatin1(sql)).toInt64();
    };
    QCOMPARE(count("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE RECONCILED = 'T'"), 3);
    QCOMPARE(count("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE RECONCILED = 'F'"), 1);
    QVERIFY(count("SELECT COUNT(*) FROM PAYMENT") > 20);
    QCOMPARE(count("SELECT COUNT(*) FROM TRANSACTION_BATCH B WHERE BATCH_TYPE_CODE = "
                   "'DUES CHECK-OFF' AND CHECK_AMOUNT = (SELECT SUM(P.PAYMENT_AMOUNT) FROM "
                   "PAYMENT P JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = "
                   "P.TRANSACTION_TABLE_ID WHERE T.TRANSACTION_BATCH_TABLE_ID = "
                   "B.TRANSACTION_BATCH_TABLE_ID)"),
             1);
    QVERIFY(count("SELECT COUNT(*) FROM MEMBER_CHARGE_STATUS") > 10);
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_CHARGE_STATUS S WHERE NOT EXISTS (SELECT 1 FROM "
                   "CALC_MEMBER_CHARGE_STATUS(S.MEMBER_TABLE_ID, S.CHARGE_CODE) C WHERE "
                   "C.CHARGE_BALANCE = S.CHARGE_BALANCE AND C.LY_BALANCE = S.LY_BALANCE AND "
                   "C.YTD_OWED = S.YTD_OWED)"),
             0);
    // Every member lives at a port the office knows.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER M WHERE NOT EXISTS (SELECT 1 FROM PORT_CODE P "
                   "WHERE P.PORT_CODE = M.PORT_CODE)"),
             0);
}

void TestSchema::demoDataRepeatsForTheSameSeed()
{
    testsupport::TestDatabase other(testsupport::TestDatabase::Where::Embedded, true, 300);
    const QString sql =
        QStringLiteral("SELECT LIST(LAST_NAME || FIRST_NAME || MEMBER_ID, ',') FROM "
                       "(SELECT * FROM MEMBER ORDER BY MEMBER_TABLE_ID)");
    fb::Attachment a = m_db->attach();
    fb::Attachment b = other.attach();
    fb::Transaction ta(a);
    fb::Transaction tb(b);
    QCOMPARE(a.queryValue(ta, sql).toString(), b.queryValue(tb, sql).toString());
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
