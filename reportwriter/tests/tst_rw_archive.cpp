/*
 * Checks the LZH stream coder and the three-file report archive built on it, from the bytes up to
 * the prompts and messages. Helpers in the unnamed namespace make repeatable data and a temporary
 * store; the tests compress that store, change the archive, password or progress handler, expand
 * it under another name and compare files or error text. The prompt service and the progress
 * handler are global, so they are set before each test and dropped after it. Refused archives must
 * leave no target files behind, which is checked after each kind of refusal.
 */
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/core/kzwComp.h"
#include "reportwriter/core/kzwLzh.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// The same seed gives the same bytes on every run, so a failing case can be repeated. Such data
// hardly compresses, which exercises the coder where matches are rare.
QByteArray randomBytes(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    // The buffer may start uninitialized because the loop below assigns each byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

/// Bytes shaped like a page store: fixed records with a few fields changing.
QByteArray recordBytes(int records)
{
    // Record i differs from its neighbours in at most four of its 24 bytes. For i = 300 byte 1 is
    // 300 % 50 = 0, byte 3 is 2100 % 256 = 52, and bytes 15 and 16 hold 300 as 44 and 1, low byte
    // first. The long equal runs between them give the coder many matches.
    QByteArray bytes;
    for (int i = 0; i < records; ++i) {
        char record[24] = {0};
        record[1] = char(i % 50);
        record[3] = char((i * 7) % 256);
        record[15] = char(i & 0xFF);
        record[16] = char(i >> 8);
        bytes.append(record, 24);
    }
    return bytes;
}

// A file that cannot be opened reads as empty, the same as an empty file. A test that must tell
// the two apart checks QFile::exists first.
QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The macros return from this helper when they fail, not from the test that called it; the test is
// still marked as failed. Truncate matters where a shorter archive replaces a longer one under the
// same name, since old bytes would otherwise stay at its end.
void writeAll(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

/// A folder with store "abc" written from three byte arrays, and an empty target folder.
struct Stores
{
    // The paths below are built from dir in their initializers, so dir has to be declared first.
    // The folder and everything in it goes when the object is destroyed.
    QTemporaryDir dir;
    QString source = dir.filePath("source");
    QString target = dir.filePath("target/sub");
    QString archive = dir.filePath("report.QXV");
    QList<QByteArray> files;

    explicit Stores(const QList<QByteArray> &contents) : files(contents)
    {
        // Just the source folder is made. Nothing here creates target/sub, so a successful
        // expansion has to make it.
        QDir().mkpath(source);
        // File numbers run from 1 to 3 and the list from 0 to 2, so contents must hold at least
        // three entries, empty ones included.
        for (int n = 1; n <= 3; ++n)
            writeAll(MAKEFILENAME(source, n, "abc"), files[n - 1]);
    }

    bool targetsExist() const
    {
        // One file is enough for true, so a half-finished expansion counts as a leftover too.
        for (int n = 1; n <= 3; ++n)
            if (QFile::exists(MAKEFILENAME(target, n, "def")))
                return true;
        return false;
    }

    bool expand(const QString &password = QString())
    {
        // The store was archived as "abc" and is written out as "def", so the name inside the
        // target comes from this call. The version is of no interest to the tests and is dropped.
        // False means the password prompt was left empty; damage and wrong passwords arrive as
        // exceptions.
        quint8 version = 0;
        return EXPANDREPORT(archive, target, "def", version, password);
    }
};

/// The message of what an expansion raised; empty when it succeeded.
QString expandError(Stores &stores, const QString &password = QString())
{
    // The result of expand is dropped here, so a false return gives an empty string as well.
    // Exceptions of other types pass through and fail the test.
    try {
        stores.expand(password);
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

/// A stream in the smallest header another -lh5- reader accepts (level 0), one file "f".
QByteArray lzhArchive(const QByteArray &data)
{
    // The header is collected without its first two bytes, because these are its length and
    // checksum and can be worked out only when the rest is complete. The fields follow in fixed
    // order: method, packed size, full size, time, attributes, level, name length, name and CRC,
    // with numbers stored low byte first.
    const QByteArray stream = LzhCompress(data);
    QByteArray h;
    h += "-lh5-";
    char size[4];
    qToLittleEndian<quint32>(quint32(stream.size()), size);
    h.append(size, 4);
    qToLittleEndian<quint32>(quint32(data.size()), size);
    h.append(size, 4);
    // The upper 16 bits are the date: 0x5A21 is 45 years after 1980, month 1, day 1. The lower 16
    // bits are the time, midnight.
    qToLittleEndian<quint32>(0x5A210000u, size); // 1 Jan 2025, DOS date and time
    h.append(size, 4);
    h += char(0x20); // attributes
    h += char(0);    // header level
    h += char(1);
    h += 'f';
    char crc[2];
    // The CRC covers the unpacked data, not the stream, so the other reader can check what it has
    // expanded.
    qToLittleEndian<quint16>(TKzwCrc16().Calculate(data), crc);
    h.append(crc, 2);
    // The checksum is the sum of the header bytes modulo 256, leaving out the length and checksum
    // bytes themselves.
    quint8 sum = 0;
    for (char c : h)
        sum = quint8(sum + quint8(c));
    // With a one-letter name h has 5 + 4 + 4 + 4 + 1 + 1 + 1 + 1 + 2 = 23 bytes, and that is the
    // length byte. The zero after the stream stands where the next header's length would be and
    // ends the archive.
    return QByteArray(1, char(h.size())) + char(sum) + h + stream + QByteArray(1, '\0');
}

} // namespace

// Each pair of a test and its _data slot runs once per row. The prompt service lives as long as
// the class object, so prompts recorded by one test are still in it for the next; the tests here
// look at the last ones.
class ArchiveTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;

private slots:
    void init()
    {
        SetPromptService(&m_prompts);
        SetArchiveProgress(nullptr);
    }
    // Runs after a failed test as well. The handler set in cancelledByProgress refers to a local
    // list, so it must not stay installed once that test has returned.
    void cleanup()
    {
        SetPromptService(nullptr);
        SetArchiveProgress(nullptr);
    }

    void crcCheckValue()
    {
        // 0xBB3D is the published check value of this CRC-16 for the nine digits. Empty input
        // returns the starting value, 0, which is why an empty file adds nothing to the archive's
        // sum.
        QCOMPARE(TKzwCrc16().Calculate("123456789"), quint16(0xBB3D));
        QCOMPARE(TKzwCrc16().Calculate(QByteArray()), quint16(0));
    }

    void streamRoundTrip_data()
    {
        // The rows start at the smallest inputs, where no match can be formed, and go on to sizes
        // far beyond the 8 KB window of -lh5-, up to 1 MB of a single value.
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("three bytes") << QByteArray("abc");
        QTest::newRow("random") << randomBytes(7, 200000);
        QTest::newRow("records") << recordBytes(40000);
        QTest::newRow("one value") << QByteArray(1 << 20, 'z');
        QTest::newRow("spaces") << QByteArray(5000, ' ');
        QTest::newRow("text")
            << QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(3000);
        // 120000 bytes of records, 30000 of noise and 70000 zeros in one stream: the byte
        // statistics change twice, so code tables that suit one part do not suit the next.
        QByteArray mixed = recordBytes(5000) + randomBytes(3, 30000) + QByteArray(70000, 0);
        QTest::newRow("mixed") << mixed;
    }

    void streamRoundTrip()
    {
        QFETCH(QByteArray, data);
        const QByteArray stream = LzhCompress(data);
        // Empty data gives an empty stream, and data of at least one byte must give some output.
        // The stream is expanded with the size passed in beside it.
        QCOMPARE(stream.isEmpty(), data.isEmpty());
        QCOMPARE(LzhExpand(stream, data.size()), data);
        // A stated size shorter than the stream is refused, and nothing past it is written.
        if (data.size() > 10) {
            // The stream is whole, but the size given is halved: the 960000 bytes of the records
            // row are announced as 480000. The decoder has to notice that a code would go past
            // that size.
            const qint64 half = data.size() / 2;
            qint64 written = 0;
            qint64 at = 0;
            QVERIFY_THROWS_EXCEPTION(
                ELZHBADDECODETABLE, TLzhDecoder::Decode(
                                        [&](char *buffer, qint64 max) {
                                            // Hands out at most max bytes and moves on; once the
                                            // stream is used up n is 0, which tells the decoder
                                            // that the input has ended.
                                            const qint64 n =
                                                std::min(max, qint64(stream.size()) - at);
                                            memcpy(buffer, stream.constData() + at, size_t(n));
                                            at += n;
                                            return n;
                                        },
                                        half, [&](const char *, qint64 size) { written += size; }));
            // Output may have been delivered before the exception, so the sink's total is compared
            // with the limit and not with zero.
            QVERIFY(written <= half);
        }
    }

    void otherReaderExtractsTheStream_data()
    {
        // The round trip alone would miss an error that coder and decoder share. These rows go
        // through an independent reader of the same format.
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("records") << recordBytes(20000);
        QTest::newRow("random") << randomBytes(11, 50000);
        QTest::newRow("text") << QByteArray("Dues journal line 0001 ").repeated(4000);
    }

    void otherReaderExtractsTheStream()
    {
        QFETCH(QByteArray, data);
        // The outside program is optional: without it the test is skipped, not failed.
        const QString lha = QStandardPaths::findExecutable("lha");
        if (lha.isEmpty())
            QSKIP("lha (package lhasa) is not installed");
        QTemporaryDir dir;
        const QString name = dir.filePath("check.lzh");
        writeAll(name, lzhArchive(data));
        QProcess process;
        // Command p prints the file to standard output and q keeps messages out of it, so that the
        // output can be compared byte for byte.
        process.start(lha, {"pq", name});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), data);
    }

    void archiveRoundTrip_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QString>("password");
        QTest::newRow("store") << QList<QByteArray>{recordBytes(100), recordBytes(5000),
                                                    QByteArray("Page 1Page 2").repeated(50)}
                               << QString();
        // An empty third file takes no space in the archive, yet it has to come back as an
        // existing file of size 0.
        QTest::newRow("empty binary file")
            << QList<QByteArray>{recordBytes(3), recordBytes(10), QByteArray()} << QString();
        QTest::newRow("random") << QList<QByteArray>{randomBytes(1, 9000), randomBytes(2, 40000),
                                                     randomBytes(3, 70000)}
                                << QString();
        QTest::newRow("password") << QList<QByteArray>{recordBytes(100), recordBytes(800),
                                                       randomBytes(4, 333)}
                                  << QString("SECRET");
    }

    void archiveRoundTrip()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QString, password);
        Stores stores(files);
        // No exception is caught here, so a refusal to compress fails the row.
        COMPRESSREPORT(stores.archive, stores.source, "abc", KZWCOMPVERSION1ARCHIVE,
                       KZWCOMPLZH5COMPRESSION, password);
        QFile archive(stores.archive);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const TKZWCOMPFILEHEADER header = GETARCHIVEHEADER(archive);
        QCOMPARE(header.ENCRYPTED, quint8(password.isEmpty() ? 0 : 1));
        // The running total starts with the header, since nothing but the header and the three
        // streams may be in the archive.
        qint64 total = kzwCompHeaderSize;
        quint16 crc = 0;
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(header.FullSize(n), quint32(files[n - 1].size()));
            QCOMPARE(header.CompressedSize(n) == 0, files[n - 1].isEmpty());
            total += header.CompressedSize(n);
            // The header holds one check for all three files, the sum of their CRCs modulo 65536.
            // CRCs of 0xC000, 0x5000 and 0x1000 add up to 0x12000 and are stored as 0x2000.
            crc = quint16(crc + TKzwCrc16().Calculate(files[n - 1]));
        }
        QCOMPARE(archive.size(), total);
        QCOMPARE(header.CRC, crc);
        QVERIFY(stores.expand(password));
        for (int n = 1; n <= 3; ++n) {
            // Existence is checked first, because readAll would return the expected empty bytes
            // for a missing third file.
            QVERIFY(QFile::exists(MAKEFILENAME(stores.target, n, "def")));
            QCOMPARE(readAll(MAKEFILENAME(stores.target, n, "def")), files[n - 1]);
        }
    }

    void passwords()
    {
        Stores stores({recordBytes(200), recordBytes(3000), QByteArray("text").repeated(99)});
        COMPRESSREPORT(stores.archive, stores.source, "abc", 1, KZWCOMPLZH5COMPRESSION, "TIGER");
        // Any case of the same password opens it.
        QVERIFY(stores.expand("tiger"));
        QCOMPARE(readAll(MAKEFILENAME(stores.target, 2, "def")), stores.files[1]);
        // A wrong one is refused by a code table or the CRC, and leaves no files.
        const QString error = expandError(stores, "LION");
        QVERIFY2(error == SKzwCompEncrypted || error == SKzwCompBadCrc, qPrintable(error));
        // The files from the "tiger" expansion were standing here, so a refusal must also clear
        // older files of the same names.
        QVERIFY(!stores.targetsExist());
        // No password: the prompt asks; an empty answer gives false and writes nothing.
        m_prompts.expectInput(QString());
        QVERIFY(!stores.expand());
        QVERIFY(!stores.targetsExist());
        QCOMPARE(m_prompts.prompts().last().caption, SKzwCompPasswordCaption);
        QCOMPARE(m_prompts.prompts().last().text, SKzwCompPasswordPrompt);
        // The answer has to be queued before the expansion that asks for it. Its mixed case takes
        // the same path as a password passed in directly.
        m_prompts.expectInput(QString("Tiger"));
        QVERIFY(stores.expand());
        QCOMPARE(readAll(MAKEFILENAME(stores.target, 3, "def")), stores.files[2]);
    }

    void passNumbers()
    {
        QCOMPARE(CALCPASSNUMBER(QString()), 0u);
        // The number is the product of the code units: 65 * 66 = 4290.
        QCOMPARE(CALCPASSNUMBER("AB"), quint32('A') * quint32('B'));
        // Code units whose product is 0 modulo 2^32 still scramble.
        QCOMPARE(CALCPASSNUMBER(QString(32, QChar(0x100))), kzwCompZeroPassNumber);
    }

    void headerErrors_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("message");
        // The row data starts from a header that is in order, with all sizes 0, and each row
        // breaks one thing in its own copy. That way the message can be traced to one check.
        QByteArray good(35, 0);
        // The length is passed because the bytes contain zeros; without it the literal would end
        // after the Q.
        good.replace(0, 6, QByteArray("Q\0X\0V\0", 6));
        good[6] = 1;
        QTest::newRow("20 bytes") << good.left(20) << SKzwCompHeaderEnd;
        QByteArray magic = good;
        magic[2] = 'Y';
        QTest::newRow("magic") << magic << SKzwCompNotArchive;
        QByteArray version = good;
        version[6] = 2;
        QTest::newRow("version 2") << version << SKzwCompVersion;
        QByteArray method = good;
        method[7] = 1;
        QTest::newRow("method 1") << method
                                  << QString("Unrecognized compression method: \"1\" in header");
        QByteArray fourGigabytes = good;
        // The largest 32-bit value, 4294967295, as a stated file size.
        qToLittleEndian<quint32>(0xFFFFFFFFu, fourGigabytes.data() + 15);
        QTest::newRow("4 GB file") << fourGigabytes << SKzwCompSizes;
        QByteArray pastEnd = good;
        // The header announces 100 bytes of data, but the file ends right after its 35 bytes.
        qToLittleEndian<quint32>(100u, pastEnd.data() + 27);
        QTest::newRow("data past the end") << pastEnd << SKzwCompSizes;
    }

    void headerErrors()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, message);
        // The contents play no part here, but Stores needs three entries. The archive is written
        // by hand instead of being compressed from them.
        Stores stores({"a", "b", "c"});
        writeAll(stores.archive, header);
        QCOMPARE(expandError(stores), message);
        QVERIFY(!stores.targetsExist());
    }

    void damagedDataIsRefusedWithoutLeftovers_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<int>("step");
        // The step is the distance between damaged bytes: 1 tries each byte of the small store, 7
        // keeps the larger one quick.
        QTest::newRow("random bytes")
            << QList<QByteArray>{randomBytes(21, 600), randomBytes(22, 900), randomBytes(23, 300)}
            << 1;
        QTest::newRow("records") << QList<QByteArray>{recordBytes(300), recordBytes(2000),
                                                      QByteArray("abcdef").repeated(400)}
                                 << 7;
    }

    /// A flipped byte is refused and leaves no files, or it only moved a match to another copy
    /// of the same bytes and the files come out the same. The header's check is a 16-bit sum,
    /// so one damage in tens of thousands can pass it unseen; allow one in a thousand.
    void damagedDataIsRefusedWithoutLeftovers()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(int, step);
        Stores stores(files);
        COMPRESSREPORT(stores.archive, stores.source, "abc", 1, KZWCOMPLZH5COMPRESSION, QString());
        const QByteArray good = readAll(stores.archive);
        int unseen = 0;
        int tried = 0;
        // Starting behind the header leaves its sizes and CRC intact, so only the packed data is
        // damaged. One byte is changed at a time, always from the good copy.
        for (int at = kzwCompHeaderSize; at < good.size(); at += step, ++tried) {
            QByteArray bad = good;
            // The exclusive or flips a single bit, so the byte is certain to differ: 0x41 becomes
            // 0x51.
            bad[at] = char(bad[at] ^ 0x10);
            writeAll(stores.archive, bad);
            const QString error = expandError(stores);
            if (error.isEmpty()) {
                bool same = true;
                for (int n = 1; n <= 3; ++n)
                    same = same && readAll(MAKEFILENAME(stores.target, n, "def")) == files[n - 1];
                unseen += same ? 0 : 1;
                // The loop step still runs after this, so accepted damage counts as tried too.
                continue;
            }
            QVERIFY2(error == SKzwCompBadCrc || error == SLzhBadDecodeTable,
                     qPrintable(QString::number(at) + ": " + error));
            QVERIFY(!stores.targetsExist());
        }
        // Multiplying avoids a rounded division: 999 tries allow no unseen damage, 1000 allow one.
        QVERIFY2(unseen * 1000 <= tried, qPrintable(QString("%1 of %2").arg(unseen).arg(tried)));
    }

    void cancelledByProgress()
    {
        Stores stores({recordBytes(100), randomBytes(5, 30000), QByteArray()});
        QList<int> seen;
        // The percentage is passed by reference, and the handler cancels by setting it to -1. It
        // does so on the second call, when work is already under way.
        SetArchiveProgress([&](int &percent) {
            seen << percent;
            if (seen.size() == 2)
                percent = -1;
        });
        try {
            COMPRESSREPORT(stores.archive, stores.source, "abc", 1, KZWCOMPLZH5COMPRESSION, "");
            QFAIL("not cancelled");
        } catch (const EKZWCOMPOPERATIONABORTED &e) {
            QCOMPARE(e.Message(), SKzwCompAborted);
        }
        // The archive begun before the cancel must be removed.
        QVERIFY(!QFile::exists(stores.archive));
        // No further progress call may follow the one that cancelled.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(CALCPERCENTAGE(50, 200), 25);
        // Both amounts are beyond 32 bits, so this fails if the calculation is cut down to int.
        QCOMPARE(CALCPERCENTAGE(qint64(3) << 40, qint64(4) << 40), 75);
    }

    /// Mutations of a good archive and of raw streams, seeded: every one either expands or is
    /// refused with a message, and a refused archive leaves no files.
    void mutationFuzz()
    {
        Stores stores({recordBytes(150), recordBytes(1500), randomBytes(9, 800)});
        COMPRESSREPORT(stores.archive, stores.source, "abc", 1, KZWCOMPLZH5COMPRESSION, QString());
        const QByteArray good = readAll(stores.archive);
        const QByteArray stream = LzhCompress(recordBytes(3000));
        // A fixed seed makes the 1500 rounds repeatable. Even rounds damage the archive and odd
        // ones the raw stream, 750 each.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 1500; ++round) {
            const bool archive = round % 2 == 0;
            QByteArray bytes = archive ? good : stream;
            // One to eight edits are stacked on the same copy, each placed within the size the
            // last one left.
            const int edits = 1 + int(random.bounded(8));
            for (int e = 0; e < edits; ++e) {
                const int at = int(random.bounded(bytes.size()));
                switch (random.bounded(4)) {
                case 0:
                    bytes[at] = char(random.bounded(256));
                    break;
                case 1:
                    bytes.remove(at, 1 + int(random.bounded(16)));
                    break;
                case 2:
                    bytes.insert(at, randomBytes(random.generate(), 1 + int(random.bounded(16))));
                    break;
                default:
                    bytes.truncate(at);
                    break;
                }
                // The next edit draws a position below the size, which needs at least one byte.
                if (bytes.isEmpty())
                    bytes = "Q";
            }
            if (archive) {
                writeAll(stores.archive, bytes);
                try {
                    stores.expand();
                } catch (const Exception &) {
                    QVERIFY(!stores.targetsExist());
                }
            } else {
                try {
                    // 3000 records of 24 bytes are 72000 bytes. A damaged stream may expand to
                    // less, but not to more than the size asked for. Only the decoder's own
                    // exception is accepted; another type fails the test.
                    QVERIFY(LzhExpand(bytes, 3000 * 24).size() <= 3000 * 24);
                } catch (const ELZHBADDECODETABLE &) {
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(ArchiveTest)
#include "tst_rw_archive.moc"
