/*
 * Compares the results of recipient batching, address parsing, exchanger ordering and message
 * encoding with fixed expectations, without a server or a resolver. Most checks come in pairs: a
 * _data function fills a table, and the slot of the same name runs once for each row and fetches
 * the cells by column name. Cells must be streamed in the order and with the types of the
 * addColumn calls. The batch test also uses SplitAddressList to count and rejoin what TBccManager
 * hands out, so a change in splitting can show up in both places.
 */
#include "comms/SmtpClient.h"
#include "comms/core/BccManager.h"
#include "comms/core/MailAddress.h"
#include "comms/core/MxList.h"
#include "platform/core/Exception.h"

#include <QTest>

namespace smtptest {
// Numbers are padded to three digits, so prefix "b" and index 7 give a local part of b007. A count
// of 0 gives an empty string, and the separator stands only between addresses.
QString numberedAddresses(const QString &Prefix, int Count, const QString &Separator)
{
    QStringList addresses;
    for (int i = 0; i < Count; ++i)
        addresses << QStringLiteral("%1%2@x.org").arg(Prefix).arg(i, 3, 10, QLatin1Char('0'));
    return addresses.join(Separator);
}
} // namespace smtptest

/// Recipient batches, address lists, the mail-exchanger list and the DATA encoding: the pure
/// parts of SMTP submission and direct delivery.
class SmtpBatchesTest : public QObject
{
    Q_OBJECT

private slots:
    void bccBatches_data();
    void bccBatches();
    void splitAddressList_data();
    void splitAddressList();
    void getEmailAddr_data();
    void getEmailAddr();
    void mxEntriesSortByPreferenceAsNumber();
    void domainOfAddress();
    void prepareData_data();
    void prepareData();
};

// Every message carries the To and Cc recipients again, so a batch has room for max less their
// number. A non-empty error means the constructor must throw that exact text, and the sizes in
// such a row are not looked at.
void SmtpBatchesTest::bccBatches_data()
{
    using smtptest::numberedAddresses;
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<int>>("batchSizes");
    QTest::addColumn<int>("numEmails");
    QTest::addColumn<QString>("error");

    // One To recipient leaves 50 - 1 = 49 places, and 120 = 49 + 49 + 22 makes three messages.
    QTest::newRow("120 bcc, 1 to")
        << "to@x.org"
        << "" << numberedAddresses("b", 120, ",") << 50 << QList<int>{49, 49, 22} << 3 << "";
    // 30 + 20 recipients use up all 50 places, but a bcc needs at least one, so the limit quoted
    // drops to 49.
    QTest::newRow("to and cc fill max, one bcc")
        << numberedAddresses("t", 30, ",") << numberedAddresses("c", 20, ",") << "b@x.org" << 50
        << QList<int>{} << 0
        << "To many To and Cc recipients.  The maximum allowed is 49 due to the inclusion of 1 "
           "bcc recipients";
    // 30 + 21 = 51 is refused even without bcc, and here the full 50 is quoted. The Cc list uses
    // semicolons, so both separators have to be counted.
    QTest::newRow("to and cc over max")
        << numberedAddresses("t", 30, ",") << numberedAddresses("c", 21, ";") << "" << 50
        << QList<int>{} << 0 << "Too many To and Cc recipients.  The maximum allowed is 50";
    // Exactly 50 is still accepted when there is no bcc. NumEmails is 1 although the loop yields
    // no batch; the "no bcc" row, below the limit, expects 0.
    QTest::newRow("to and cc fill max, no bcc") << numberedAddresses("t", 50, ",") << ""
                                                << "" << 50 << QList<int>{} << 1 << "";
    // To and Cc take 2 of 4 places, so five bcc recipients go out as 2, 2 and 1.
    QTest::newRow("semicolons") << "to@x.org"
                                << "cc@x.org" << numberedAddresses("b", 5, "; ") << 4
                                << QList<int>{2, 2, 1} << 3 << "";
    QTest::newRow("no bcc") << "to@x.org"
                            << ""
                            << "" << 50 << QList<int>{} << 0 << "";
    // The comma inside the quoted name must not split the entry, or three bcc pieces would be
    // counted instead of two.
    QTest::newRow("display names stay whole")
        << "Ann Lee <ann@x.org>"
        << ""
        << "\"Smith, John\" <j@x.org>, Bob Roe <bob@x.org>" << 2 << QList<int>{1, 1} << 2 << "";
}

void SmtpBatchesTest::bccBatches()
{
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(int, max);
    QFETCH(QList<int>, batchSizes);
    QFETCH(int, numEmails);
    QFETCH(QString, error);

    try {
        TBccManager batches(to, cc, bcc, max);
        // Reached only if the constructor did not throw, so a row that expects an error fails
        // here.
        QVERIFY2(error.isEmpty(), "the batch manager should have refused");
        QCOMPARE(batches.NumEmails(), numEmails);
        QList<int> sizes;
        QStringList all;
        for (batches.First(); !batches.Eof(); batches.Next()) {
            const QStringList batch = comms::SplitAddressList(batches.BccList());
            sizes << int(batch.size());
            all << batch;
        }
        QCOMPARE(sizes, batchSizes);
        // The batches joined in order must equal the whole list: nobody lost, repeated or moved.
        // Past the end, BccList() is empty.
        QCOMPARE(all, comms::SplitAddressList(bcc));
        QVERIFY(batches.BccList().isEmpty());
    } catch (const Exception &e) {
        // Also catches an unwanted refusal, because its message is then compared with an empty
        // string.
        QCOMPARE(e.Message(), error);
    }
}

void SmtpBatchesTest::splitAddressList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("display name") << "A B <a@x.org>" << QStringList{"A B <a@x.org>"};
    QTest::newRow("quoted comma") << "\"Smith, John\" <j@x.org>, k@x.org"
                                  << QStringList{"\"Smith, John\" <j@x.org>", "k@x.org"};
    QTest::newRow("semicolons and commas mixed")
        << "a@x.org; b@x.org,c@x.org ;d@x.org"
        << QStringList{"a@x.org", "b@x.org", "c@x.org", "d@x.org"};
    // Pieces are trimmed, and those left blank are dropped rather than returned as empty entries.
    QTest::newRow("blanks and empty entries") << "  , a@x.org ,, ;  " << QStringList{"a@x.org"};
    // A backslash-escaped quote does not close the quoted name, so the comma after "Red" is still
    // protected.
    QTest::newRow("escaped quote in name")
        << "\"Ann \\\"Red, Jr\\\" Lee\" <ann@x.org>;b@x.org"
        << QStringList{"\"Ann \\\"Red, Jr\\\" Lee\" <ann@x.org>", "b@x.org"};
    QTest::newRow("comment with comma")
        << "a@x.org (Sales, East), b@x.org" << QStringList{"a@x.org (Sales, East)", "b@x.org"};
    // Quotes around a whole entry are kept by the splitter; GetEmailAddr is what removes them.
    QTest::newRow("comma text quoting")
        << "\"A B <a@x.org>\",c@x.org" << QStringList{"\"A B <a@x.org>\"", "c@x.org"};
    QTest::newRow("empty") << "" << QStringList{};
}

void SmtpBatchesTest::splitAddressList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(comms::SplitAddressList(text), entries);
}

void SmtpBatchesTest::getEmailAddr_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");

    QTest::newRow("bare") << " a@x.org "
                          << "a@x.org";
    QTest::newRow("display name") << "A B <a@x.org>"
                                  << "a@x.org";
    // Brackets inside a quoted name are skipped when a bracketed address follows the quotes. In
    // the next row the quotes enclose the whole entry, so the brackets within them do count.
    QTest::newRow("quoted name with brackets") << "\"A <odd>\" <a@x.org>"
                                               << "a@x.org";
    QTest::newRow("comma text quoted entry") << "\"A B <a@x.org>\""
                                             << "a@x.org";
    QTest::newRow("quoted bare") << "\"a@x.org\""
                                 << "a@x.org";
}

void SmtpBatchesTest::getEmailAddr()
{
    QFETCH(QString, entry);
    QFETCH(QString, address);
    QCOMPARE(comms::GetEmailAddr(entry), address);
}

// Sorted as text, "10" and "100" would come before "5". Equal preferences are ordered by host
// name, and a host name of 200 characters is cut to 128.
void SmtpBatchesTest::mxEntriesSortByPreferenceAsNumber()
{
    const QStringList entries =
        MxEntries({{100, "z.x.org"}, {10, "c.x.org"}, {5, "b.x.org"}, {10, "a.x.org"}});
    QCOMPARE(entries, (QStringList{"5=b.x.org", "10=a.x.org", "10=c.x.org", "100=z.x.org"}));
    QCOMPARE(MxHostOfEntry(entries.first()), QStringLiteral("b.x.org"));
    QCOMPARE(MxHostOfEntry("5=" + QString(200, u'h')).size(), 128);
    QVERIFY(MxEntries({}).isEmpty());
}

// The domain starts after the first @ sign, so a second one stays in the result. Text without the
// sign is returned whole, and 150 characters are cut to 100.
void SmtpBatchesTest::domainOfAddress()
{
    QCOMPARE(comms::DomainOfAddress("ann@x.org"), QStringLiteral("x.org"));
    QCOMPARE(comms::DomainOfAddress("no-at-sign.org"), QStringLiteral("no-at-sign.org"));
    QCOMPARE(comms::DomainOfAddress("a@b@c.org"), QStringLiteral("b@c.org"));
    QCOMPARE(comms::DomainOfAddress("a@" + QString(150, u'd')).size(), 100);
}

void SmtpBatchesTest::prepareData_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("wire");

    // A lone LF or CR becomes CRLF, while an existing CRLF is not doubled.
    QTest::newRow("lone LF and CR")
        << QByteArray("a\nb\rc\r\n") << QByteArray("a\r\nb\r\nc\r\n.\r\n");
    // A dot that starts a line is doubled, so a message line holding a single dot cannot be taken
    // for the end of the data; the dot in the middle of a line stays as it is.
    QTest::newRow("dot lines") << QByteArray(".\n..x\nmid.dle\n.")
                               << QByteArray("..\r\n...x\r\nmid.dle\r\n..\r\n.\r\n");
    QTest::newRow("no final line end") << QByteArray("abc") << QByteArray("abc\r\n.\r\n");
    // An empty message yields just the closing dot line, with no blank line before it.
    QTest::newRow("empty") << QByteArray() << QByteArray(".\r\n");
}

void SmtpBatchesTest::prepareData()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, wire);
    QCOMPARE(TSmtpClient::PrepareData(message), wire);
}

QTEST_GUILESS_MAIN(SmtpBatchesTest)
#include "tst_smtp_batches.moc"
