// The number generator on a real database: discards first, ranges closing on exhaustion and on
// their disable date, restarts, batches, patterns, refusals, and the caller's transaction.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/zbvNumberGenerator.h"
#include "framework/tests/NumGenTestSupport.h"
#include "platform/sql/SQLConnection.h"

using namespace facadetest;
using namespace numgentest;
using testsupport::TestDatabase;

// All slots share one database, but each works with generator codes of its own, so the ranges of
// one test cannot disturb another. Numbers are drawn over the application connection, while setup
// and checks go through the separate admin attachment.
class TestNumGen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void discardComesFirstUnformatted();
    void exhaustedRangeMovesOnOrFails();
    void restartBeginsAgainAtFirst();
    void disabledRangeClosesOnItsDate();
    void openEndedPatternAndLast();
    void batchHandsOutBeforeClosing();
    void refusals_data();
    void refusals();
    void callerTransactionDecides();

private:
    // The false leaves date letters in a pattern unreplaced; openEndedPatternAndLast passes true
    // to get them filled in.
    QString draw(const QString &code) { return numgen::GetNext(*m_c->database, code, false); }
    QString rangeActive(const QString &code, int rangeId);

    // Declared first and so destroyed last, after the two members below that are connected to it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    fb::Attachment m_admin;
};

// Runs once before the tests. The database must exist before either connection to it can be
// opened.
void TestNumGen::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<Connected>(*m_db, QStringLiteral("NUMGEN"));
    // The day of the test's clock.
    m_c->folder.environment.setNow(QDateTime(QDate(2026, 3, 14), QTime(10, 30)));
}

void TestNumGen::cleanupTestCase()
{
    // Both connections are given up before the database they use goes away.
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

QString TestNumGen::rangeActive(const QString &code, int rangeId)
{
    // A new transaction on the admin attachment sees only what other connections have committed,
    // so the flag returned is the stored one: "T" for active, "F" for closed.
    fb::Transaction t(m_admin);
    return m_admin
        .queryValue(t,
                    QStringLiteral("SELECT ACTIVE_RANGE FROM GENERATOR_RANGE WHERE "
                                   "GENERATOR_CODE = ? AND RANGE_ID = ?"),
                    {code, rangeId})
        .toString();
}

void TestNumGen::discardComesFirstUnformatted()
{
    addCode(m_admin, QStringLiteral("RE"), true);
    addRange(m_admin, QStringLiteral("RE"),
             range(1, 1000, 1002, 1, false, QStringLiteral("00000")));
    QCOMPARE(draw(QStringLiteral("RE")), QStringLiteral("01000"));
    // The discarded number is given with blanks around it and comes back without them. It does not
    // use up a new number: after the second "01000" the sequence goes on with 01001.
    numgen::Discard(*m_c->database, QStringLiteral("RE"), {QStringLiteral(" 01000 ")});
    QCOMPARE(draw(QStringLiteral("RE")), QStringLiteral("01000"));
    QCOMPARE(draw(QStringLiteral("RE")), QStringLiteral("01001"));
    // A code without reuse records nothing.
    addCode(m_admin, QStringLiteral("NR"));
    addRange(m_admin, QStringLiteral("NR"), range(1, 10, QVariant(), 1));
    // "X" is dropped, as the next draw starts the range at 10 instead of returning it.
    numgen::Discard(*m_c->database, QStringLiteral("NR"), {QStringLiteral("X")});
    QCOMPARE(draw(QStringLiteral("NR")), QStringLiteral("10"));
}

// LAST is itself handed out: 1000 to 1002 gives three numbers. The fourth draw finds range 1 used
// up, closes it and takes 5000 from range 2 within the same call, so the caller notices only the
// jump.
void TestNumGen::exhaustedRangeMovesOnOrFails()
{
    addCode(m_admin, QStringLiteral("EX"));
    addRange(m_admin, QStringLiteral("EX"), range(1, 1000, 1002, 1));
    addRange(m_admin, QStringLiteral("EX"), range(2, 5000, QVariant(), 1));
    for (const char *expected : {"1000", "1001", "1002", "5000", "5001"})
        QCOMPARE(draw(QStringLiteral("EX")), QString::fromLatin1(expected));
    QCOMPARE(rangeActive(QStringLiteral("EX"), 1), QStringLiteral("F"));

    addCode(m_admin, QStringLiteral("EY"));
    addRange(m_admin, QStringLiteral("EY"), range(1, 1000, 1001, 1));
    // These two draws use up 1000 and 1001. With no second range to move on to, the third has to
    // raise.
    draw(QStringLiteral("EY"));
    draw(QStringLiteral("EY"));
    try {
        draw(QStringLiteral("EY"));
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No Ranges are active for Generator Code EY"));
    }
}

void TestNumGen::restartBeginsAgainAtFirst()
{
    addCode(m_admin, QStringLiteral("RS"));
    addRange(m_admin, QStringLiteral("RS"), range(1, 1000, 1002, 1, true));
    // The fourth draw would be 1003, above LAST, so the range begins again at 1000. It stays
    // active instead of being closed.
    for (const char *expected : {"1000", "1001", "1002", "1000", "1001"})
        QCOMPARE(draw(QStringLiteral("RS")), QString::fromLatin1(expected));
    QCOMPARE(rangeActive(QStringLiteral("RS"), 1), QStringLiteral("T"));
    // Counting down: exhausted below LAST.
    addCode(m_admin, QStringLiteral("DN"));
    // With an interval of -1 the limit works the other way round: after 9 comes 8, which is below
    // LAST, so the range returns to 10.
    addRange(m_admin, QStringLiteral("DN"), range(1, 10, 9, -1, true));
    for (const char *expected : {"10", "9", "10"})
        QCOMPARE(draw(QStringLiteral("DN")), QString::fromLatin1(expected));
}

void TestNumGen::disabledRangeClosesOnItsDate()
{
    addCode(m_admin, QStringLiteral("DD"));
    RangeSpec disabled = range(1, 100, QVariant(), 1);
    // The same day as the test's clock, so the disable date itself already counts as disabled.
    disabled.disableDate = QDate(2026, 3, 14);
    addRange(m_admin, QStringLiteral("DD"), disabled);
    addRange(m_admin, QStringLiteral("DD"), range(2, 700, QVariant(), 1));
    QCOMPARE(draw(QStringLiteral("DD")), QStringLiteral("700"));
    QCOMPARE(rangeActive(QStringLiteral("DD"), 1), QStringLiteral("F"));
    // Its generator was still advanced once.
    fb::Transaction t(m_admin);
    // GEN_ID with a step of 0 reads the generator without moving it. It stands at 100, the range's
    // first number, although the draw returned 700.
    QCOMPARE(m_admin.queryValue(t, QStringLiteral("SELECT GEN_ID(G_DD_1, 0) FROM RDB$DATABASE"))
                 .toInt64(),
             100);
}

void TestNumGen::openEndedPatternAndLast()
{
    addCode(m_admin, QStringLiteral("PT"));
    addRange(m_admin, QStringLiteral("PT"),
             range(1, 42, QVariant(), 1, false, QStringLiteral("yy-\"INV\"-0000")));
    // With the date pass on, "yy" becomes 26. GetLast below formats the same number 42 without it,
    // so "yy" stays while the quotes are still removed.
    QCOMPARE(numgen::GetNext(*m_c->database, QStringLiteral("PT"), true),
             QStringLiteral("26-INV-0042"));
    QCOMPARE(numgen::GetLast(*m_c->database, QStringLiteral("PT")), QStringLiteral("yy-INV-0042"));
}

void TestNumGen::batchHandsOutBeforeClosing()
{
    // LAST 0: a single draw closes the range at once, a batch first hands out the whole batch.
    addCode(m_admin, QStringLiteral("Z1"));
    addRange(m_admin, QStringLiteral("Z1"), range(1, 1, 0, 1));
    addRange(m_admin, QStringLiteral("Z1"), range(2, 900, QVariant(), 1));
    // The first number, 1, is already above LAST 0, so range 1 yields nothing and the draw moves
    // on to 900.
    QCOMPARE(draw(QStringLiteral("Z1")), QStringLiteral("900"));

    addCode(m_admin, QStringLiteral("Z2"));
    addRange(m_admin, QStringLiteral("Z2"), range(1, 1, 0, 1));
    addRange(m_admin, QStringLiteral("Z2"), range(2, 900, QVariant(), 1));
    // The same two ranges as for Z1, but the limit takes effect only after the batch: 1, 2 and 3
    // are handed out first and then the range is closed.
    QCOMPARE(numgen::GetNextBatch(*m_c->database, QStringLiteral("Z2"), 3),
             QStringList({"1", "2", "3"}));
    QCOMPARE(rangeActive(QStringLiteral("Z2"), 1), QStringLiteral("F"));

    // A batch across a block end continues in the next range, with exactly the numbers drawn.
    addCode(m_admin, QStringLiteral("BT"), true);
    addRange(m_admin, QStringLiteral("BT"), range(1, 1000, 1002, 1));
    addRange(m_admin, QStringLiteral("BT"), range(2, 2000, QVariant(), 1));
    numgen::Discard(*m_c->database, QStringLiteral("BT"), {QStringLiteral("D-1")});
    // The discard counts as one of the six; three numbers come from range 1 and the last two from
    // range 2. The following draw gives 2002, so the batch took no spare numbers.
    QCOMPARE(numgen::GetNextBatch(*m_c->database, QStringLiteral("BT"), 6),
             QStringList({"D-1", "1000", "1001", "1002", "2000", "2001"}));
    QCOMPARE(draw(QStringLiteral("BT")), QStringLiteral("2002"));
}

// Each message is compared only as a prefix, which is why the last one can stop before the name it
// reports.
void TestNumGen::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown code") << "NOPE"
                                  << ""
                                  << "Generator code NOPE not found";
    QTest::newRow("no procedure") << "NP"
                                  << ""
                                  << "Generator Stored procedure is missing";
    QTest::newRow("procedure name not an identifier") << "BADP"
                                                      << "P_X(1); DELETE FROM MEMBER --"
                                                      << "Invalid generator object name: ";
}

void TestNumGen::refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, procedure);
    QFETCH(QString, message);
    // "NOPE" is left unregistered so that looking up the code itself fails. The other codes exist
    // and get a range row written directly, which allows a procedure name that is NULL or
    // malformed.
    if (code != QStringLiteral("NOPE")) {
        addCode(m_admin, code);
        exec(m_admin,
             QStringLiteral("INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, \"INTERVAL\", "
                            "GENERATOR_PROC) VALUES (?, 1, 1, ?)"),
             {code, procedure.isEmpty() ? fb::Value() : fb::Value(procedure)});
    }
    try {
        draw(code);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
    }
}

void TestNumGen::callerTransactionDecides()
{
    addCode(m_admin, QStringLiteral("CT"));
    // FIRST and LAST are both 1, so the first draw empties the range but leaves it active. Closing
    // it falls to the next draw, which here runs inside the caller's transaction.
    addRange(m_admin, QStringLiteral("CT"), range(1, 1, 1, 1));
    addRange(m_admin, QStringLiteral("CT"), range(2, 50, QVariant(), 1));
    QCOMPARE(draw(QStringLiteral("CT")), QStringLiteral("1"));
    TDatabase &db = *m_c->database;
    db.StartTransaction();
    QCOMPARE(draw(QStringLiteral("CT")), QStringLiteral("50"));
    db.Rollback();
    // The closing went back with the caller's work; the range is closed again by the next draw.
    QCOMPARE(rangeActive(QStringLiteral("CT"), 1), QStringLiteral("T"));
    // Firebird generators stand outside transactions: the rollback reopened range 1 but did not
    // give back 50, so the next number is 51.
    QCOMPARE(draw(QStringLiteral("CT")), QStringLiteral("51"));
}

QTEST_GUILESS_MAIN(TestNumGen)
#include "tst_utilities_numgen.moc"
