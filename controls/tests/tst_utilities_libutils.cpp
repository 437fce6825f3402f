/*
 * Checks small helpers one by one: tag bits on a component, path slashes, directory and host
 * checks, a case-blind text key, a byte hash and address lookups. Most tests are independent and
 * compare results with fixed values. The directory and host checks go through global handlers that
 * a test may replace, so the cleanup step puts both back to null before the next test runs.
 */
#include "controls/core/WinsockUtils.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/core/zbvTextComparer.h"
#include "platform/core/Component.h"
#include "platform/core/Exception.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <unordered_map>

class LibUtilsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void tagBits();
    void bitValue();
    void trailingSlash_data();
    void trailingSlash();
    void tempPath();
    void replaceableChecks();
    void textComparerMakesOneKey();
    void hashLittleVectors();
    void addressLookups();
};

// Qt Test runs this after each test function, even one that a failed check ended early. The host
// handler set in replaceableChecks captures a local variable by reference, so it must not outlive
// that test.
void LibUtilsTest::cleanup()
{
    BetterDirectoryExistsHandler = nullptr;
    DoesHostExistHandler = nullptr;
}

void LibUtilsTest::tagBits()
{
    TComponent component;
    component.SetTag(1);
    SetTagBit(&component, 4);
    // Setting the same bit twice must change nothing: 1 + 16 stays 17, where adding 16 again would
    // give 33.
    SetTagBit(&component, 4);
    QCOMPARE(component.Tag(), 17);
    QVERIFY(IsTagBitSet(&component, 4));
    QVERIFY(!IsTagBitSet(&component, 5));
    // Clearing a bit that is not set must leave the tag alone, so 17 does not change.
    ClearTagBit(&component, 5);
    QCOMPARE(component.Tag(), 17);
    ClearTagBit(&component, 4);
    QCOMPARE(component.Tag(), 1);
    SetTagBit(&component, 30);
    QCOMPARE(component.Tag(), 1 + (1 << 30));
}

void LibUtilsTest::bitValue()
{
    QCOMPARE(GetBitValue(0), 1);
    QCOMPARE(GetBitValue(30), 1 << 30);
    // Bit 31 would be the sign bit of a 32-bit int, so 30 is the highest bit accepted.
    for (int bad : {31, -1}) {
        try {
            GetBitValue(bad);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid bit"));
        }
    }
}

void LibUtilsTest::trailingSlash_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // An empty path stays empty; a slash added here would turn it into the root directory.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "reports"
                           << "reports/";
    QTest::newRow("has slash") << "reports/"
                               << "reports/";
    // A closing backslash counts as a slash, so the path comes back unchanged.
    QTest::newRow("has backslash") << "C:\\Reports\\"
                                   << "C:\\Reports\\";
}

void LibUtilsTest::trailingSlash()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(AddTrailingSlashIfMissing(input), expected);
}

void LibUtilsTest::tempPath()
{
    const QString path = GetWindowsTempPath();
    QVERIFY(path.endsWith(u'/'));
    QVERIFY(BetterDirectoryExists(path));
}

void LibUtilsTest::replaceableChecks()
{
    QTemporaryDir dir;
    QVERIFY(BetterDirectoryExists(dir.path()));
    QVERIFY(!BetterDirectoryExists(dir.path() + QStringLiteral("/missing")));
    QVERIFY(!BetterDirectoryExists(QString()));
    BetterDirectoryExistsHandler = [](const QString &path) { return path == QStringLiteral("X:"); };
    QVERIFY(BetterDirectoryExists(QStringLiteral("X:")));
    // The handler replaces the built-in check entirely, so a directory that does exist is now
    // reported as absent.
    QVERIFY(!BetterDirectoryExists(dir.path()));

    // Unlike the directory check, this one has no built-in fallback and throws while no handler is
    // set.
    try {
        DoesHostExist(QStringLiteral("dbserver"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral("Library issue: cannot call zbvLibUtils functions. Call ZBV Support."));
    }
    QString asked;
    DoesHostExistHandler = [&asked](const QString &host) {
        asked = host;
        return true;
    };
    QVERIFY(DoesHostExist(QStringLiteral("dbserver")));
    QCOMPARE(asked, QStringLiteral("dbserver"));
}

void LibUtilsTest::textComparerMakesOneKey()
{
    TTextEqualityComparer comparer;
    QVERIFY(comparer.Equals(QStringLiteral("Member_Note"), QStringLiteral("MEMBER_NOTE")));
    QVERIFY(!comparer.Equals(QStringLiteral("MEMBER"), QStringLiteral("MEMBERS")));
    QCOMPARE(comparer.GetHashCode(QString()), 0);
    QCOMPARE(comparer.GetHashCode(QStringLiteral("member")),
             comparer.GetHashCode(QStringLiteral("MEMBER")));
    QVERIFY(comparer.GetHashCode(QStringLiteral("member")) !=
            comparer.GetHashCode(QStringLiteral("members")));

    // The comparer serves as both hash and equality, so keys that differ only in case share one
    // entry, and the second assignment overwrites 1 with 2.
    std::unordered_map<QString, int, TTextEqualityComparer, TTextEqualityComparer> datasets;
    datasets[QStringLiteral("Member")] = 1;
    datasets[QStringLiteral("MEMBER")] = 2;
    datasets[QStringLiteral("Employer")] = 3;
    QCOMPARE(datasets.size(), size_t(2));
    QCOMPARE(datasets.at(QStringLiteral("member")), 2);
}

void LibUtilsTest::hashLittleVectors()
{
    // The self-test values published with the hash.
    QCOMPARE(HashLittle("", 0, 0), 0xdeadbeefu);
    QCOMPARE(HashLittle("", 0, 0xdeadbeef), 0xbd5b7ddeu);
    QCOMPARE(HashLittle("Four score and seven years ago", 30, 0), 0x17770551u);
    // Only the last argument differs from the line above, which shows that the starting value
    // changes the result.
    QCOMPARE(HashLittle("Four score and seven years ago", 30, 1), 0xcd628161u);
}

void LibUtilsTest::addressLookups()
{
    QCOMPARE(GetIPFromHost(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    // The .invalid ending is reserved and never resolves; a failed lookup gives an empty string,
    // not an exception.
    QCOMPARE(GetIPFromHost(QStringLiteral("no-such-host.invalid")), QString());
    QCOMPARE(GetIPFromHost(QString()), QString());
    QVERIFY(!IPAddrToName(QStringLiteral("127.0.0.1")).isEmpty());
    QCOMPARE(IPAddrToName(QStringLiteral("not an address")), QString());
    // The address depends on the machine, so only its form is checked: empty or IPv4.
    const QString local = LocalIP();
    QVERIFY(local.isEmpty() || QHostAddress(local).protocol() == QAbstractSocket::IPv4Protocol);
}

QTEST_GUILESS_MAIN(LibUtilsTest)
#include "tst_utilities_libutils.moc"
