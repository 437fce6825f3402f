/*
 * Sets up a test database on the configured Firebird server and checks, inside one transaction,
 * that the demo members and the ADM role are there. Without a server configuration the case fails
 * with the reason.
 */
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

/// The schema scripts and demo data on a Firebird server, as a multi-user site has them.
class TestSchemaServer : public QObject
{
    Q_OBJECT

private slots:
    void schemaAndDemoDataOnTheServer();
};

void TestSchemaServer::schemaAndDemoDataOnTheServer()
{
    QString why;
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    // The 50 must match the MEMBER count compared below. Declared first, db is destroyed after the
    // attachment and transaction.
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::OnServer, true, 50);
    fb::Attachment attachment = db.attach();
    fb::Transaction transaction(attachment);
    QCOMPARE(
        attachment.queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER")).toInt64(),
        50);
    QCOMPARE(attachment
                 .queryValue(
                     transaction,
                     QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'ADM'"))
                 .toInt64(),
             1);
}

QTEST_GUILESS_MAIN(TestSchemaServer)
#include "tst_schema_server.moc"
