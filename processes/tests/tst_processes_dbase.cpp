// The dBase IV table of our own: what the writer puts in the header, the column descriptors and
// the memo file, read back by the reader; Windows-1252 text; a table cut short.

#include "platform/core/Exception.h"
#include "processes/core/DbaseTable.h"
#include "testsupport/DamagedInput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace dbase = processes::dbase;

class ProcessesDbaseTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void plainTableHasNoMemoFile();
    void truncatedTableRaises_data();
    void truncatedTableRaises();
    void memoClaimingMoreThanItsFile();
    void damagedTablesAndMemosAreRefused();

private:
    static std::vector<dbase::Field> fields();
    QString writeSample(const QString &name);
    QTemporaryDir m_dir;
};

std::vector<dbase::Field> ProcessesDbaseTest::fields()
{
    return {{QStringLiteral("NAME"), 'C', 12, 0},
            {QStringLiteral("BORN"), 'D', 8, 0},
            {QStringLiteral("amount"), 'N', 9, 2},
            {QStringLiteral("ACTIVE"), 'L', 1, 0},
            {QStringLiteral("NOTES"), 'M', 10, 0}};
}

QString ProcessesDbaseTest::writeSample(const QString &name)
{
    const QString path = m_dir.filePath(name);
    dbase::Writer w(path, fields(), QDate(2024, 6, 30));
    // A memo longer than one block, with characters outside ASCII.
    const QString longMemo = QString(600, QLatin1Char('x')) + QStringLiteral(" Größe €");
    w.append({QStringLiteral("Müller café"), QDate(1970, 1, 2), 125.5, true, longMemo});
    w.append({QStringLiteral("A name far too long"), QDate(), -3, false, QString()});
    w.append({QStringLiteral("Ng"), QVariant(), QVariant(), QVariant(), QStringLiteral("short")});
    w.finish();
    return path;
}

void ProcessesDbaseTest::roundTrip()
{
    const QString path = writeSample(QStringLiteral("SAMPLE.DBF"));
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Header: dBase IV with memo, date, count, lengths, Windows ANSI driver, no index file.
    QCOMPARE(quint8(bytes[0]), dbase::VersionWithMemo);
    QCOMPARE(QByteArray(bytes.constData() + 1, 3), QByteArray("\x7C\x06\x1E", 3));
    QCOMPARE(quint8(bytes[4]), quint8(3));
    const int headerLength = 32 + 32 * 5 + 1;
    QCOMPARE(quint8(bytes[8]) | (quint8(bytes[9]) << 8), headerLength);
    const int recordLength = 1 + 12 + 8 + 9 + 1 + 10;
    QCOMPARE(quint8(bytes[10]) | (quint8(bytes[11]) << 8), recordLength);
    QCOMPARE(quint8(bytes[28]), quint8(0));
    QCOMPARE(quint8(bytes[29]), dbase::LanguageDriverAnsi);
    // The third descriptor: an upper-case name padded with zeros, type, width and decimals.
    QCOMPARE(bytes.mid(96, 11), QByteArray("AMOUNT\0\0\0\0\0", 11));
    QCOMPARE(bytes.at(96 + 11), 'N');
    QCOMPARE(int(bytes.at(96 + 16)), 9);
    QCOMPARE(int(bytes.at(96 + 17)), 2);
    QCOMPARE(bytes.at(headerLength - 1), '\x0D');
    QCOMPARE(bytes.size(), headerLength + 3 * recordLength + 1);
    QCOMPARE(bytes.back(), '\x1A');
    // The first record in the file's own bytes: Windows-1252 text, date, right-aligned number.
    QCOMPARE(bytes.mid(headerLength, 1 + 12 + 8 + 9 + 1),
             QByteArray(" M\xFCller caf\xE9 19700102   125.50T"));

    // Memo file: next free block after two blocks of the long memo and one of the short.
    QFile memo(dbase::MemoPath(path));
    QCOMPARE(dbase::MemoPath(path), m_dir.filePath(QStringLiteral("SAMPLE.DBT")));
    QVERIFY(memo.open(QIODevice::ReadOnly));
    const QByteArray memoBytes = memo.readAll();
    QCOMPARE(memoBytes.size(), 4 * dbase::MemoBlockSize);
    QCOMPARE(quint8(memoBytes[0]), quint8(4));
    QCOMPARE(quint8(memoBytes[20]) | (quint8(memoBytes[21]) << 8), dbase::MemoBlockSize);
    QCOMPARE(memoBytes.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    QCOMPARE(memoBytes.mid(3 * 512 + 8, 5), QByteArray("short"));

    const dbase::Table t = dbase::Table::read(path);
    QCOMPARE(t.header.recordCount, 3u);
    QCOMPARE(t.header.lastUpdate, QDate(2024, 6, 30));
    QCOMPARE(int(t.fields.size()), 5);
    QCOMPARE(t.fields[2].name, QStringLiteral("AMOUNT"));
    QCOMPARE(t.fields[4].type, 'M');
    QCOMPARE(t.indexOf(QStringLiteral("notes")), 4);
    const auto &first = t.records[0].values;
    QCOMPARE(first[0].toString(), QStringLiteral("Müller café"));
    QCOMPARE(first[1].toDate(), QDate(1970, 1, 2));
    QCOMPARE(first[2].toString(), QStringLiteral("125.50"));
    QCOMPARE(first[3].toBool(), true);
    QCOMPARE(first[4].toString(), QString(600, QLatin1Char('x')) + QStringLiteral(" Größe €"));
    const auto &second = t.records[1].values;
    QCOMPARE(second[0].toString(), QStringLiteral("A name far t"));
    QVERIFY(!second[1].toDate().isValid());
    QCOMPARE(second[2].toString(), QStringLiteral("-3.00"));
    QCOMPARE(second[4].toString(), QString());
    QCOMPARE(t.text(t.records[2], QStringLiteral("NOTES")), QStringLiteral("short"));
    QCOMPARE(t.text(t.records[2], QStringLiteral("ABSENT")), QString());
}

void ProcessesDbaseTest::plainTableHasNoMemoFile()
{
    const QString path = m_dir.filePath(QStringLiteral("plain.dbf"));
    {
        dbase::Writer w(path, {{QStringLiteral("CODE"), 'C', 3, 0}});
        w.append({QStringLiteral("abc")});
    } // the destructor finishes the table
    QVERIFY(!QFile::exists(dbase::MemoPath(path)));
    const dbase::Table t = dbase::Table::read(path);
    QCOMPARE(t.header.version, dbase::VersionPlain);
    QCOMPARE(int(t.records.size()), 1);
    QCOMPARE(t.records[0].values[0].toString(), QStringLiteral("abc"));
}

void ProcessesDbaseTest::truncatedTableRaises_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("message");
    QTest::newRow("inside a record") << (32 + 32 * 5 + 1 + 20) << dbase::dbase_messages::STruncated;
    QTest::newRow("inside the header") << 100 << dbase::dbase_messages::STruncated;
    QTest::newRow("a few bytes") << 10 << dbase::dbase_messages::SNotATable;
}

void ProcessesDbaseTest::truncatedTableRaises()
{
    QFETCH(int, keep);
    QFETCH(QString, message);
    const QString path = writeSample(QStringLiteral("cut.dbf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(keep));
    f.close();
    try {
        dbase::Table::read(path);
        QFAIL("a cut table was read");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
}

void ProcessesDbaseTest::memoClaimingMoreThanItsFile()
{
    // A 1 KB memo file (its header block and one memo block) whose memo claims 4 GB.
    const QString path = m_dir.filePath(QStringLiteral("claim.dbf"));
    {
        dbase::Writer w(path, {{QStringLiteral("NOTES"), 'M', 10, 0}});
        w.append({QStringLiteral("short")});
    }
    QFile memo(dbase::MemoPath(path));
    QVERIFY(memo.open(QIODevice::ReadWrite));
    QCOMPARE(memo.size(), qint64(2 * dbase::MemoBlockSize));
    QVERIFY(memo.seek(dbase::MemoBlockSize + 4));
    memo.write(QByteArray(4, '\xFF'));
    memo.close();
    try {
        dbase::Table::read(path);
        QFAIL("a memo longer than its file was read");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), dbase::dbase_messages::SMemoMissing);
    }
}

void ProcessesDbaseTest::damagedTablesAndMemosAreRefused()
{
    // Damaged copies of the table and, separately, of its memo file: each is read or refused
    // with one of the reader's messages, never read past its end.
    const QString path = writeSample(QStringLiteral("FUZZ.DBF"));
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray table = bytesOf(path);
    const QByteArray memo = bytesOf(dbase::MemoPath(path));
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QStringList messages{dbase::dbase_messages::STruncated, dbase::dbase_messages::SNotATable,
                               dbase::dbase_messages::SMemoMissing};
    const auto readOrRefuse = [&](int round) {
        try {
            const dbase::Table t = dbase::Table::read(path);
            QVERIFY(t.records.size() <= std::size_t(table.size()));
        } catch (const Exception &e) {
            QVERIFY2(messages.contains(e.Message()),
                     qPrintable(QString("round %1: %2").arg(round).arg(e.Message())));
        }
    };
    testsupport::forEachDamagedCopy(table, 7531, 300, [&](int round, const QByteArray &bytes) {
        write(path, bytes);
        readOrRefuse(round);
    });
    write(path, table);
    testsupport::forEachDamagedCopy(memo, 8642, 300, [&](int round, const QByteArray &bytes) {
        write(dbase::MemoPath(path), bytes);
        readOrRefuse(round);
    });
}

QTEST_GUILESS_MAIN(ProcessesDbaseTest)
#include "tst_processes_dbase.moc"
