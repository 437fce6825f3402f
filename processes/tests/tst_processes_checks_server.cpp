// Two workstations on a Firebird server: a check another workstation adds while the export is
// writing its file is neither in the file nor marked exported.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "processes/core/AutoChecks.h"
#include "testsupport/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;

// Exports on one attachment while a second one commits a matching check from inside the BeforeMark
// hook. The returned count, the file's contents and both EXPORTED flags then show which checks the
// export took.
class ProcessesChecksServerTest : public QObject
{
    Q_OBJECT

private slots:
    void checkAddedDuringExportStaysUnmarked();
};

void ProcessesChecksServerTest::checkAddedDuringExportStaysUnmarked()
{
    QString why;
    // A missing server configuration fails the test with the reason in why; it is not skipped.
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    TestDatabase server(TestDatabase::Where::OnServer);
    fb::Attachment office = server.attach();
    fb::Attachment other = server.attach();
    {
        // The block ends this transaction before the export starts on the same attachment.
        fb::Transaction t(office);
        office.execute(t, QStringLiteral("INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, "
                                         "CHECKING_ACCOUNT, EXPENSE_ACCOUNT) VALUES ('R', 'C', "
                                         "'E')"));
        office.execute(t, QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, "
                                         "AUTO_CHECK_CODE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, "
                                         "LAST_NAME) VALUES (1, 'R', '2025-07-01', 10, 'F', 'A')"));
        t.commit();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("race.iif"));
    processes::CheckExport exporter(office);
    // Runs inside Export, before the marking. The new row matches the code, date and flag of the
    // first one, so conditions alone cannot tell them apart.
    exporter.BeforeMark = [&] {
        fb::Transaction t(other);
        other.execute(t, QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, "
                                        "AUTO_CHECK_CODE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, "
                                        "LAST_NAME) VALUES (2, 'R', '2025-07-01', 7, 'F', 'B')"));
        t.commit();
    };
    processes::CheckExportSelection sel;
    sel.Start = sel.End = QDate(2025, 7, 1);
    QCOMPARE(exporter.Export(sel, path), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each check's block ends with one ENDTRNS line, so counting them counts the checks in the
    // file.
    QCOMPARE(file.readAll().count("ENDTRNS"), 1);
    // Started after the export, so it sees the committed marks and the other attachment's row.
    fb::Transaction t(office);
    const QString exported =
        QStringLiteral("SELECT EXPORTED FROM MEMBER_CHECK WHERE CHECK_TABLE_ID = ?");
    QCOMPARE(office.queryValue(t, exported, {1}).toString(), QStringLiteral("T"));
    QCOMPARE(office.queryValue(t, exported, {2}).toString(), QStringLiteral("F"));
}

QTEST_GUILESS_MAIN(ProcessesChecksServerTest)
#include "tst_processes_checks_server.moc"
