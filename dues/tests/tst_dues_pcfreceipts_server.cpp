// Receipt numbers of the contribution fund with two workstations on a Firebird server: numbers
// taken between asking and saving, and numbers typed by hand, never give two receipts one number.

#include "data/tests/FacadeTestSupport.h"
#include "dues/setup/PCFUtils.h"

#include <QSet>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

class DuesPcfReceiptsServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoWorkstationsNeverShareANumber();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_first;
    std::unique_ptr<Connected> m_second;
};

void DuesPcfReceiptsServerTest::initTestCase()
{
    QString why;
    QVERIFY2(testsupport::testServerConfigured(&why), qPrintable(why));
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    run(*m_db, QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (1, 'ONE')"));
    m_first = std::make_unique<Connected>(*m_db, QStringLiteral("PcfWorkstation1"));
    m_second = std::make_unique<Connected>(*m_db, QStringLiteral("PcfWorkstation2"));
}

void DuesPcfReceiptsServerTest::cleanupTestCase()
{
    m_first.reset();
    m_second.reset();
    m_db.reset();
}

void DuesPcfReceiptsServerTest::twoWorkstationsNeverShareANumber()
{
    const QString one = m_first->database->DatabaseName();
    const QString two = m_second->database->DatabaseName();
    PcfContribution row;
    row.MEMBER_TABLE_ID = 1;
    QSet<int> numbers;
    for (int round = 0; round < 20; ++round) {
        // Every few rounds the next numbers are typed by hand elsewhere, so that both
        // workstations have to pass over the same taken numbers at once.
        if (round % 4 == 1) {
            const int next = NextPcfReceiptNumber(one);
            numbers << next;
            row.RECEIPT_NUMBER = next;
            InsertPcfReceipt(one, row);
            for (int taken = next + 1; taken <= next + 3; ++taken) {
                run(*m_db, QStringLiteral("insert into PCF_RECEIPT (MEMBER_TABLE_ID, "
                                          "RECEIPT_NUMBER) values (1, %1)")
                               .arg(taken));
                numbers << taken;
            }
        }
        // Both ask before either saves, as two clerks starting a receipt together.
        const int first = NextPcfReceiptNumber(one);
        const int second = NextPcfReceiptNumber(two);
        QVERIFY(first != second);
        row.RECEIPT_NUMBER = second;
        InsertPcfReceipt(two, row);
        row.RECEIPT_NUMBER = first;
        InsertPcfReceipt(one, row);
        QVERIFY2(!numbers.contains(first) && !numbers.contains(second),
                 qPrintable(QStringLiteral("%1 / %2 handed out twice").arg(first).arg(second)));
        numbers << first << second;
    }
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    QCOMPARE(a.queryValue(t, QStringLiteral("select count(distinct RECEIPT_NUMBER) - count(*) "
                                            "from PCF_RECEIPT"))
                 .toInt(),
             0);
}

QTEST_MAIN(DuesPcfReceiptsServerTest)
#include "tst_dues_pcfreceipts_server.moc"
