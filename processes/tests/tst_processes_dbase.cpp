// The dBase IV table of our own: what the writer puts in the header, the column descriptors and
// the memo file, read back by the reader; Windows-1252 text; a table cut short; headers and memos
// that claim more than their files hold.

#include "platform/core/Exception.h"
#include "processes/core/DbaseTable.h"
#include "testsupport/DamagedInput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace dbase = processes::dbase;

// Checks the table writer and reader against each other and against literal bytes, so that an
// error made the same way on both sides still shows. Sound files come from the writer, and some
// tests then cut or patch them on disk; files the writer would not produce are built by
// craftedTable. Refusals are checked by the exact message of the Exception that Table::read
// raises, so changing which check fires first in the reader can fail a test. The slots share only
// the temporary directory, and each works on file names of its own.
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
    void craftedHeaders_data();
    void craftedHeaders();
    void overlappingMemosAreRefused();

private:
    static std::vector<dbase::Field> fields();
    QString writeSample(const QString &name);
    // Holds every file the tests write and deletes them when the test object goes. The rows of a
    // data-driven test reuse one name, so each row must write its file afresh.
    QTemporaryDir m_dir;
};

// One column of each type the tests write. Order and widths matter, because roundTrip addresses
// columns by index and computes byte offsets from them. The lower-case "amount" is there to show
// that names are stored in upper case.
std::vector<dbase::Field> ProcessesDbaseTest::fields()
{
    return {{QStringLiteral("NAME"), 'C', 12, 0},
            {QStringLiteral("BORN"), 'D', 8, 0},
            {QStringLiteral("amount"), 'N', 9, 2},
            {QStringLiteral("ACTIVE"), 'L', 1, 0},
            {QStringLiteral("NOTES"), 'M', 10, 0}};
}

// Writes three records chosen for their edge cases and returns the path of the finished table,
// with its memo file beside it. The record count, the date and the memo sizes are repeated as
// literals in roundTrip, so both must change together.
QString ProcessesDbaseTest::writeSample(const QString &name)
{
    const QString path = m_dir.filePath(name);
    dbase::Writer w(path, fields(), QDate(2024, 6, 30));
    // A memo longer than one block, with characters outside ASCII.
    const QString longMemo = QString(600, QLatin1Char('x')) + QStringLiteral(" Größe €");
    w.append({QStringLiteral("Müller café"), QDate(1970, 1, 2), 125.5, true, longMemo});
    // The name has 19 characters for a width of 12 and comes back as "A name far t". The invalid
    // date and the empty memo stand for missing values.
    w.append({QStringLiteral("A name far too long"), QDate(), -3, false, QString()});
    w.append({QStringLiteral("Ng"), QVariant(), QVariant(), QVariant(), QStringLiteral("short")});
    // Finishing here and again through the destructor must not add anything twice: roundTrip
    // expects exactly one end mark in the file size.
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
    // The year is stored as an offset from 1900: 0x7C is 124, so 2024, followed by month 6 and day
    // 0x1E, which is 30.
    QCOMPARE(QByteArray(bytes.constData() + 1, 3), QByteArray("\x7C\x06\x1E", 3));
    QCOMPARE(quint8(bytes[4]), quint8(3));
    const int headerLength = 32 + 32 * 5 + 1;
    // Lengths are stored low byte first. With five columns the header takes 32 + 160 + 1 = 193
    // bytes, the last one being the mark that ends the descriptors.
    QCOMPARE(quint8(bytes[8]) | (quint8(bytes[9]) << 8), headerLength);
    // The leading 1 is the deletion flag before the columns, a space in a live record. The widths
    // add 40, so a record takes 41 bytes.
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
    // 193 + 3 * 41 + 1 = 317 bytes, the last being the end-of-file mark checked next.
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
    // The long memo is 608 characters, one byte each in Windows-1252, plus 8 bytes of block
    // header: 616 bytes, so two blocks of 512. With the file's header block and the block of
    // "short" that makes four, and the next free block is number 4.
    QCOMPARE(memoBytes.size(), 4 * dbase::MemoBlockSize);
    QCOMPARE(quint8(memoBytes[0]), quint8(4));
    QCOMPARE(quint8(memoBytes[20]) | (quint8(memoBytes[21]) << 8), dbase::MemoBlockSize);
    // Each memo starts with this four-byte mark, then a four-byte length, then the text. That is
    // why the text of "short", in block 3, is looked for 8 bytes into its block.
    QCOMPARE(memoBytes.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    QCOMPARE(memoBytes.mid(3 * 512 + 8, 5), QByteArray("short"));

    const dbase::Table t = dbase::Table::read(path);
    QCOMPARE(t.header.recordCount, 3u);
    QCOMPARE(t.header.lastUpdate, QDate(2024, 6, 30));
    QCOMPARE(int(t.fields.size()), 5);
    QCOMPARE(t.fields[2].name, QStringLiteral("AMOUNT"));
    QCOMPARE(t.fields[4].type, 'M');
    // Columns are found whatever the case of the name asked for.
    QCOMPARE(t.indexOf(QStringLiteral("notes")), 4);
    const auto &first = t.records[0].values;
    QCOMPARE(first[0].toString(), QStringLiteral("Müller café"));
    QCOMPARE(first[1].toDate(), QDate(1970, 1, 2));
    // Numbers come back with the column's two decimals, so 125.5 reads as "125.50" and -3 as
    // "-3.00".
    QCOMPARE(first[2].toString(), QStringLiteral("125.50"));
    QCOMPARE(first[3].toBool(), true);
    QCOMPARE(first[4].toString(), QString(600, QLatin1Char('x')) + QStringLiteral(" Größe €"));
    const auto &second = t.records[1].values;
    QCOMPARE(second[0].toString(), QStringLiteral("A name far t"));
    QVERIFY(!second[1].toDate().isValid());
    QCOMPARE(second[2].toString(), QStringLiteral("-3.00"));
    QCOMPARE(second[4].toString(), QString());
    QCOMPARE(t.text(t.records[2], QStringLiteral("NOTES")), QStringLiteral("short"));
    // Asking for a column the table lacks gives an empty string and raises nothing.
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
    // 193 + 20 = 213 bytes keep the whole header and about half of the first 41-byte record.
    QTest::newRow("inside a record") << (32 + 32 * 5 + 1 + 20) << dbase::dbase_messages::STruncated;
    // 100 bytes end inside the third descriptor, which starts at 96. The fixed 32 bytes are whole,
    // so the file still passes for a table and is refused as truncated.
    QTest::newRow("inside the header") << 100 << dbase::dbase_messages::STruncated;
    // Fewer bytes than the fixed 32-byte header, so there is nothing to recognise as a table and
    // the message differs.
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
    // Skips the header block and the memo's four-byte mark to reach its length field; four 0xFF
    // bytes there read as 4294967295.
    QVERIFY(memo.seek(dbase::MemoBlockSize + 4));
    memo.write(QByteArray(4, '\xFF'));
    // Closing flushes the buffered write, so the reader sees the patched length.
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
                               dbase::dbase_messages::SMemoMissing,
                               dbase::dbase_messages::SRecordLength};
    // The width message with any column, type and width in it.
    QString widthPattern;
    // Turns a sample message into a pattern: the two control characters mark where name and type
    // go and the 7 where the width goes, and all other characters are escaped. This relies on the
    // message's own wording containing none of the three.
    for (const QChar c : dbase::dbase_messages::BadColumnWidth(QStringLiteral("\x01"), '\x02', 7))
        widthPattern += c == u'\x01' || c == u'\x02' ? QStringLiteral(".*")
                        : c == u'7'                  ? QStringLiteral("[0-9]+")
                                                     : QRegularExpression::escape(QString(c));
    // A damaged column name may contain a line break, so the dot has to match that too.
    const QRegularExpression badWidth(QRegularExpression::anchoredPattern(widthPattern),
                                      QRegularExpression::DotMatchesEverythingOption);
    const auto readOrRefuse = [&](int round) {
        try {
            const dbase::Table t = dbase::Table::read(path);
            // A record takes at least its one flag byte, so more records than the sound table has
            // bytes would mean that a false count had been believed.
            QVERIFY(t.records.size() <= std::size_t(table.size()));
        } catch (const Exception &e) {
            // Other exception types are not caught here and so fail the test. The round number
            // tells which damaged copy was being read.
            QVERIFY2(messages.contains(e.Message()) || badWidth.match(e.Message()).hasMatch(),
                     qPrintable(QString("round %1: %2").arg(round).arg(e.Message())));
        }
    };
    testsupport::forEachDamagedCopy(table, 7531, 300, [&](int round, const QByteArray &bytes) {
        write(path, bytes);
        readOrRefuse(round);
    });
    // Puts the sound table back first, so that in the second pass only the memo file is damaged
    // and the reader gets as far as using it.
    write(path, table);
    testsupport::forEachDamagedCopy(memo, 8642, 300, [&](int round, const QByteArray &bytes) {
        write(dbase::MemoPath(path), bytes);
        readOrRefuse(round);
    });
}

namespace {

struct Column
{
    char type;
    int width;
};

/// A table written byte by byte: the header as given (record and header length computed unless
/// given), then `body` bytes of records holding 'A'.
QByteArray craftedTable(const std::vector<Column> &columns, quint32 records, qint64 body,
                        int recordLength = -1, int headerLength = -1, bool endMark = true)
{
    // Starts at 1 for the deletion flag: columns of 5 and 3 give records of 9 bytes.
    int sum = 1;
    for (const Column &c : columns)
        sum += c.width;
    const int naturalHeader = 32 + 32 * int(columns.size()) + (endMark ? 1 : 0);
    const auto u16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    // The fixed part comes to 32 bytes: 4 for version and date, 4 for the count, 2 each for header
    // and record length, and 20 zeros.
    QByteArray bytes(4, '\0');
    bytes[0] = 0x03;
    bytes[1] = 124;
    bytes[2] = 1;
    bytes[3] = 1;
    for (int i = 0; i < 4; ++i)
        bytes += char((records >> (8 * i)) & 0xFF);
    bytes += u16(headerLength < 0 ? naturalHeader : headerLength);
    bytes += u16(recordLength < 0 ? sum : recordLength);
    bytes += QByteArray(20, '\0');
    for (std::size_t i = 0; i < columns.size(); ++i) {
        QByteArray d = QByteArray("F") + QByteArray::number(qulonglong(i));
        d.resize(32, '\0');
        d[11] = columns[i].type;
        // Widths up to 255 fit the byte; 200 is stored as 0xC8 and must be read back unsigned.
        d[16] = char(columns[i].width);
        bytes += d;
    }
    if (endMark)
        bytes += '\x0D';
    return bytes + QByteArray(body, 'A');
}

} // namespace

void ProcessesDbaseTest::craftedHeaders_data()
{
    namespace msg = dbase::dbase_messages;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: the table reads
    QTest::addColumn<int>("records");

    // The one row that must read. Records of 1 + 5 + 3 = 9 bytes, two of them, fill the body
    // exactly.
    QTest::newRow("small table") << craftedTable({{'C', 5}, {'N', 3}}, 2, 2 * 9) << QString() << 2;
    // 2000 columns of no width over 75 KB of one-byte records: two thousand values per byte.
    QTest::newRow("zero-width columns")
        << craftedTable(std::vector<Column>(2000, {'C', 0}), 75000, 75000)
        << msg::BadColumnWidth(QStringLiteral("F0"), 'C', 0) << 0;
    QTest::newRow("one zero-width column among others")
        << craftedTable({{'C', 5}, {'N', 0}, {'C', 3}}, 2, 18)
        << msg::BadColumnWidth(QStringLiteral("F1"), 'N', 0) << 0;
    // As in the other width rows, record length and body agree with the declared width, so only
    // the width itself can be the reason for refusal.
    QTest::newRow("date of 200") << craftedTable({{'D', 200}}, 1, 201)
                                 << msg::BadColumnWidth(QStringLiteral("F0"), 'D', 200) << 0;
    QTest::newRow("logical of 2") << craftedTable({{'C', 1}, {'L', 2}}, 1, 4)
                                  << msg::BadColumnWidth(QStringLiteral("F1"), 'L', 2) << 0;
    QTest::newRow("memo pointer of 4")
        << craftedTable({{'M', 4}}, 1, 5) << msg::BadColumnWidth(QStringLiteral("F0"), 'M', 4) << 0;
    QTest::newRow("numeric of 40") << craftedTable({{'N', 40}}, 1, 41)
                                   << msg::BadColumnWidth(QStringLiteral("F0"), 'N', 40) << 0;
    QTest::newRow("widths summing beyond the record length")
        << craftedTable({{'C', 200}, {'C', 200}}, 1, 401, 11) << msg::SRecordLength << 0;
    QTest::newRow("records longer than the file")
        << craftedTable(std::vector<Column>(200, {'C', 255}), 1, 100) << msg::STruncated << 0;
    // The body holds two 6-byte records while the count claims 4294967295.
    QTest::newRow("record count beyond the file")
        << craftedTable({{'C', 5}}, 0xFFFFFFFFu, 12) << msg::STruncated << 0;
    QTest::newRow("header longer than the file")
        << craftedTable({{'C', 5}}, 1, 6, -1, 0xFFFF) << msg::STruncated << 0;
    QTest::newRow("descriptors filling the header without their end mark")
        << craftedTable(std::vector<Column>(2000, {'C', 1}), 30, 30 * 2001, -1, -1, false)
        << msg::SNotATable << 0;
}

void ProcessesDbaseTest::craftedHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, records);
    const QString path = m_dir.filePath(QStringLiteral("crafted.dbf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    try {
        const dbase::Table t = dbase::Table::read(path);
        QVERIFY2(message.isEmpty(), "a damaged table was read");
        QCOMPARE(int(t.records.size()), records);
        // Assumes that a row expected to read starts with a character column of width 5.
        QCOMPARE(t.records[0].values[0].toString(), QStringLiteral("AAAAA"));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message.isEmpty() ? QStringLiteral("(read)") : message);
    }
}

void ProcessesDbaseTest::overlappingMemosAreRefused()
{
    // Each memo block of a sound table is made to claim the rest of the memo file: every memo
    // fits the file alone, all of them together would hold it forty times over.
    const QString path = m_dir.filePath(QStringLiteral("overlap.dbf"));
    {
        dbase::Writer w(path, {{QStringLiteral("NOTES"), 'M', 10, 0}});
        for (int i = 0; i < 40; ++i)
            w.append({QStringLiteral("memo %1").arg(i)});
    }
    QFile memo(dbase::MemoPath(path));
    QVERIFY(memo.open(QIODevice::ReadWrite));
    const qint64 size = memo.size();
    QCOMPARE(size, qint64(41 * dbase::MemoBlockSize));
    // Proves the table reads before patching, so the later refusal can only come from the changed
    // lengths.
    QCOMPARE(dbase::Table::read(path).records.size(), std::size_t(40));
    for (qint64 block = 1; block <= 40; ++block) {
        const qint64 start = block * dbase::MemoBlockSize;
        // Block 1 claims 20992 - 512 = 20480 bytes and block 40 its own 512. The claims add up to
        // 419840 bytes, so the reader has to limit their sum as well as each length.
        const quint32 length = quint32(size - start);
        QByteArray bytes;
        for (int i = 0; i < 4; ++i)
            bytes += char((length >> (8 * i)) & 0xFF);
        QVERIFY(memo.seek(start + 4));
        memo.write(bytes);
    }
    memo.close();
    try {
        dbase::Table::read(path);
        QFAIL("memos claiming more than their file were read");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), dbase::dbase_messages::SMemoMissing);
    }
}

QTEST_GUILESS_MAIN(ProcessesDbaseTest)
#include "tst_processes_dbase.moc"
