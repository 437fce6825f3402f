// Automatic checks and their export file on a real database: the file's exact bytes, buffered
// writing, the selection and its marking (only the checks written, also when another connection
// adds one meanwhile), and the creation batch's prepare and post.

#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "processes/core/AutoChecks.h"
#include "testsupport/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using processes::AutoCheckBatch;
using processes::CheckExport;
using processes::CheckExportSelection;
using processes::ExportCheck;
using processes::MemberCheck;
using testsupport::TestDatabase;
namespace ckmsg = autocheck_messages;

// Runs CheckExport and AutoCheckBatch against one database that lives for the whole run.
// initTestCase stores two definitions and three members, and init empties MEMBER_CHECK before each
// test, so a test adds the checks it needs and leaves the shared rows alone. The export tests
// write into a temporary folder and compare the bytes, the returned count and the EXPORTED flags,
// which are read back in a fresh transaction. The batch tests read the REBATE definition, change
// their own copy, queue the expected prompts and then call Prepare and Post. Answers have to be
// queued before the call that asks for them, since the prompts come up inside it.
class ProcessesChecksDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void goldenFile();
    void amountsAndDates_data();
    void amountsAndDates();
    void bufferedWritingEqualsOneWrite();
    void emptySelectionWritesNoFile();
    void selectionAndMarking();
    void checkAddedMeanwhileStaysUnmarked();
    void prepareZeroMembersStillConfirms();
    void secondPrepareAddsNoSecondCheck();
    void addressFromQueryOrMember_data();
    void addressFromQueryOrMember();
    void postWritesAndEmptiesCache();
    void prepareRefusals_data();
    void prepareRefusals();

private:
    void addMember(int id, const QString &last, const QString &first, const QString &address);
    void addCheck(int id, const QString &code, const QDate &date, const QString &last,
                  const QString &amount, const QString &exported = QStringLiteral("F"));
    QString exported(int id);
    QByteArray exportFile(const CheckExportSelection &sel, int *written = nullptr);

    // Declared ahead of m_a, so the attachment is destroyed before the database it belongs to.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_a;
    // Shared by the export tests. The tests that name their own file use different names, while
    // exportFile reuses one name and removes the old file first.
    QTemporaryDir m_dir;
    // initTestCase passes its address to SetPromptService, so the prompts raised by a batch are
    // answered from the queue the running test has filled.
    ScriptedPromptService m_prompts;
};

void ProcessesChecksDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_a = m_db->attach();
    fb::Transaction t(m_a);
    // REBATE has the fixed amount 25, which addressFromQueryOrMember expects in each of its rows.
    // Its two account names turn up in the golden file, Checking on the TRNS line and Rebates on
    // the SPL line.
    m_a.execute(t, QStringLiteral("INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, CHECKING_ACCOUNT, "
                                  "EXPENSE_ACCOUNT, CHECK_AMOUNT_TYPE, CHECK_AMOUNT) VALUES "
                                  "('REBATE', 'Checking', 'Rebates', 'F', 25)"));
    // A second code, so that selectionAndMarking can show a check being left out because of its
    // code.
    m_a.execute(t, QStringLiteral("INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, CHECKING_ACCOUNT, "
                                  "EXPENSE_ACCOUNT) VALUES ('STRIKE', 'Strike Fund', 'Benefits')"));
    // Committed here because addMember opens a transaction of its own for each row.
    t.commit();
    addMember(1, QStringLiteral("ADAMS"), QStringLiteral("ANN"), QStringLiteral("1 Elm St"));
    addMember(2, QStringLiteral("BAKER"), QStringLiteral("BOB"), QStringLiteral("2 Oak Ave"));
    addMember(3, QStringLiteral("CRUZ"), QStringLiteral("CARMEN"), QString());
}

// Qt Test calls this before each test function and again before each data row. Members and
// definitions stay. The checks have to go because the tests reuse IDs:
// bufferedWritingEqualsOneWrite takes 1 to 450, which covers the 11, 12, 21 to 25, 31 and 32 of
// the others. Clearing the prompts keeps an unused answer from being taken by the next test.
void ProcessesChecksDbTest::init()
{
    m_prompts.clear();
    fb::Transaction t(m_a);
    m_a.execute(t, QStringLiteral("DELETE FROM MEMBER_CHECK"));
    t.commit();
}

// Stores one member and commits. The middle initial, city, state and ZIP are the same for
// everyone, so the tests tell members apart by name and first address line. An empty address is
// stored as NULL, as for CRUZ.
void ProcessesChecksDbTest::addMember(int id, const QString &last, const QString &first,
                                      const QString &address)
{
    fb::Transaction t(m_a);
    m_a.execute(t,
                QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI, "
                               "ADDRESS_1, CITY, STATE, ZIP, PLUS_4) VALUES (?, ?, ?, 'Q', ?, "
                               "'Springfield', 'IL', '62701', '1234')"),
                {id, last, first, address.isEmpty() ? fb::Value() : fb::Value(address)});
    t.commit();
}

// Stores one check for member 1 and commits, so that an export started afterwards finds it. An
// empty code becomes NULL, which makes a check that belongs to no definition. The date is bound as
// the start of that day.
void ProcessesChecksDbTest::addCheck(int id, const QString &code, const QDate &date,
                                     const QString &last, const QString &amount,
                                     const QString &exportedFlag)
{
    fb::Transaction t(m_a);
    // MEMBER_TABLE_ID is the literal 1 in second place, so the six bound values run ID, code,
    // date, amount, exported flag and last name. Keep that order when adding a column.
    m_a.execute(t,
                QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, "
                               "AUTO_CHECK_CODE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, LAST_NAME, "
                               "FIRST_NAME, ADDRESS_1, CITY, STATE, ZIP, PLUS_4) VALUES (?, 1, "
                               "?, ?, ?, ?, ?, 'X', '1 Elm St', 'Springfield', 'IL', '62701', "
                               "'1234')"),
                {id, code.isEmpty() ? fb::Value() : fb::Value(code), date.startOfDay(),
                 Decimal::fromString(amount), exportedFlag, last});
    t.commit();
}

// Opens a new transaction for each call, so it sees the marks an export has committed by then and
// not an older snapshot.
QString ProcessesChecksDbTest::exported(int id)
{
    fb::Transaction t(m_a);
    return m_a
        .queryValue(t, QStringLiteral("SELECT EXPORTED FROM MEMBER_CHECK WHERE CHECK_TABLE_ID = ?"),
                    {id})
        .toString();
}

// Exports to a fixed file name and returns the file's bytes, with the number of checks through
// written when the caller passes a pointer. An empty result also stands for a file that could not
// be opened, which is the case after an export that selected nothing.
QByteArray ProcessesChecksDbTest::exportFile(const CheckExportSelection &sel, int *written)
{
    const QString path = m_dir.filePath(QStringLiteral("checks.iif"));
    // Without this, an export that writes no file would hand back the bytes of the previous one.
    QFile::remove(path);
    CheckExport e(m_a);
    const int n = e.Export(sel, path);
    if (written)
        *written = n;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void ProcessesChecksDbTest::goldenFile()
{
    // One check with an address line 1, no plus-four, an empty memo and an accented name; one
    // without address line 1 whose notes hold a TAB and a line break.
    fb::Transaction t(m_a);
    // The suffix goes after the last name in both forms of the name: "Núñez Jr, José A" as payee
    // and "José A Núñez Jr" in the address block. With both street lines present the block fills
    // ADDR1 to ADDR4, and the missing plus-four still leaves the hyphen, "62701-".
    m_a.execute(t,
                QStringLiteral(
                    "INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, AUTO_CHECK_CODE, "
                    "CHECK_DATE, CHECK_AMOUNT, EXPORTED, LAST_NAME, FIRST_NAME, MI, NAME_SUFFIX, "
                    "ADDRESS_1, ADDRESS_2, CITY, STATE, ZIP, PLUS_4, NOTES) VALUES "
                    "(11, 1, 'REBATE', '2025-03-04', 125.50, 'F', 'Núñez', 'José', 'A', 'Jr', "
                    "'1 Elm St', 'Apt 2', 'Springfield', 'IL', '62701', NULL, NULL)"));
    // EXPORTED is NULL here and the check is still selected, so NULL counts as not yet exported.
    // Without a first address line the later ones move up: PO Box 9 lands in ADDR2, the city line
    // in ADDR3, and ADDR4 stays empty.
    m_a.execute(t,
                QStringLiteral(
                    "INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, AUTO_CHECK_CODE, "
                    "CHECK_DATE, CHECK_AMOUNT, EXPORTED, LAST_NAME, FIRST_NAME, MI, "
                    "ADDRESS_1, ADDRESS_2, CITY, STATE, ZIP, PLUS_4, NOTES) VALUES "
                    "(12, 2, 'REBATE', '2025-03-04', 40, NULL, 'Baker', 'Bob', NULL, NULL, "
                    "'PO Box 9', 'New York', 'NY', '10001', '0042', ?)"),
                {QStringLiteral("Back\tpay\r\nMarch")});
    t.commit();

    CheckExportSelection sel;
    // Start and End are both part of the range, so equal dates select that single day.
    sel.Start = sel.End = QDate(2025, 3, 4);
    int written = 0;
    const QByteArray bytes = exportFile(sel, &written);
    QCOMPARE(written, 2);
    // Baker comes before Núñez although its ID is higher, so the order is by name. Accented
    // letters take one byte each: FA for ú, F1 for ñ, E9 for é. The literal is broken after F1
    // because the "e" of "ez" is a hex digit and would be read into the escape. In the memo the
    // TAB becomes one space and the CR LF pair two, so no note can start a new column or line. The
    // amount is negative on TRNS and positive on SPL, and trailing zeros are dropped: 125.50 gives
    // 125.5.
    const QByteArray golden =
        "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tTOPRINT\tADDR1\tADDR2\tADDR3\tADDR4\tMEMO\r\n"
        "!SPL\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\r\n"
        "TRNS\tCHECK\t03/04/25\tChecking\tBaker, Bob\t-40\tY\tBob Baker\tPO Box 9\t"
        "New York NY 10001-0042\t\tBack pay  March\r\n"
        "SPL\tCHECK\t03/04/25\tRebates\t40\r\n"
        "ENDTRNS\r\n"
        "TRNS\tCHECK\t03/04/25\tChecking\tN\xFA\xF1"
        "ez Jr, Jos\xE9 A\t-125.5\tY\t"
        "Jos\xE9 A N\xFA\xF1"
        "ez Jr\t1 Elm St\tApt 2\tSpringfield IL 62701-\t\r\n"
        "SPL\tCHECK\t03/04/25\tRebates\t125.5\r\n"
        "ENDTRNS\r\n";
    QCOMPARE(bytes, golden);
    QCOMPARE(exported(11), QStringLiteral("T"));
    // The flag that started as NULL is set to T just like the one that started as F.
    QCOMPARE(exported(12), QStringLiteral("T"));
}

// trns is the expected amount on the bank line and spl the one on the expense line. They are equal
// with opposite signs, so each pair sums to zero.
void ProcessesChecksDbTest::amountsAndDates_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("trns");
    QTest::addColumn<QByteArray>("spl");
    QTest::newRow("whole") << "125"
                           << "en_US" << QByteArray("-125") << QByteArray("125");
    QTest::newRow("half") << "125.5"
                          << "en_US" << QByteArray("-125.5") << QByteArray("125.5");
    // The sign is turned round, not forced to minus: -125.5 gives 125.5 on TRNS and -125.5 on SPL.
    QTest::newRow("negative") << "-125.5"
                              << "en_US" << QByteArray("125.5") << QByteArray("-125.5");
    QTest::newRow("cents") << "125.25"
                           << "en_US" << QByteArray("-125.25") << QByteArray("125.25");
    // A German default locale would write 1.234,5 and put the day first. The file has to keep the
    // decimal point, leave out a thousands separator and put the month first whatever the
    // workstation's locale.
    QTest::newRow("day first, comma decimals")
        << "1234.5"
        << "de_DE" << QByteArray("-1234.5") << QByteArray("1234.5");
}

// Formats a check built in memory with CheckExportLines and picks the fields out by position, so
// no row is stored for it.
void ProcessesChecksDbTest::amountsAndDates()
{
    QFETCH(QString, amount);
    QFETCH(QString, locale);
    QFETCH(QByteArray, trns);
    QFETCH(QByteArray, spl);
    // A default-constructed QLocale is a copy of the current default, which makes this the value
    // to restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    ExportCheck e;
    // 31 cannot be a month, so a swapped day and month would show up in the text.
    e.Check.CheckDate = QDate(2024, 12, 31);
    e.Check.CheckAmount = Decimal::fromString(amount);
    const QList<QByteArray> lines = processes::CheckExportLines(e).split('\n');
    // Restored before the comparisons, because a failing QCOMPARE leaves the function and would
    // pass the German locale on to later tests.
    QLocale::setDefault(previous);
    // On the TRNS line field 2 is the date and field 5 the amount. The SPL line has no name
    // column, so its amount is field 4.
    const QList<QByteArray> t = lines.at(0).split('\t');
    const QList<QByteArray> s = lines.at(1).split('\t');
    QCOMPARE(t.at(2), QByteArray("12/31/24"));
    QCOMPARE(t.at(5), trns);
    QCOMPARE(s.at(2), QByteArray("12/31/24"));
    // Splitting at the line feed leaves the carriage return on the last field of the line, and on
    // SPL that field is the amount.
    QCOMPARE(s.at(4), spl + '\r');
}

// Builds the expected file in one string from CheckExportHeader, SelectChecks and
// CheckExportLines, then compares it with what Export wrote in pieces. A check lost or doubled
// where one piece ends and the next begins would change the bytes.
void ProcessesChecksDbTest::bufferedWritingEqualsOneWrite()
{
    fb::Transaction t(m_a);
    for (int i = 1; i <= 450; ++i) {
        // Amount and name both come from i, for example 7 and N0007. No two names are equal, so a
        // sort by name leaves no ties that could come out differently in the two selections being
        // compared.
        m_a.execute(t,
                    QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, AUTO_CHECK_CODE, "
                                   "CHECK_DATE, CHECK_AMOUNT, LAST_NAME, FIRST_NAME) VALUES "
                                   "(?, 'REBATE', '2025-05-01', ?, ?, 'M')"),
                    {i, Decimal::fromString(QString::number(i)),
                     QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'))});
    }
    t.commit();
    CheckExportSelection sel;
    sel.Start = sel.End = QDate(2025, 5, 1);
    fb::Transaction r(m_a);
    // Has to be built before Export runs: the export marks the checks, and the same selection
    // would then find none of them.
    QByteArray expected = processes::CheckExportHeader();
    for (const ExportCheck &e : processes::SelectChecks(m_a, r, sel))
        expected += processes::CheckExportLines(e);
    // Ends the reading transaction before Export starts to update the same rows.
    r.rollback();

    const QString path = m_dir.filePath(QStringLiteral("many.iif"));
    CheckExport e(m_a);
    QCOMPARE(e.Export(sel, path), 450);
    QCOMPARE(e.Flushes, 4); // headers, after 200, after 400, the rest
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
}

// With no check selected the file is not created at all, not even with its two header lines.
void ProcessesChecksDbTest::emptySelectionWritesNoFile()
{
    CheckExportSelection sel;
    sel.Start = sel.End = QDate(2030, 1, 1);
    const QString path = m_dir.filePath(QStringLiteral("none.iif"));
    CheckExport e(m_a);
    QCOMPARE(e.Export(sel, path), 0);
    QVERIFY(!QFile::exists(path));
}

// Exports three times with a changing selection. The flags left by one round decide what the next
// one finds, so the rounds cannot be reordered.
void ProcessesChecksDbTest::selectionAndMarking()
{
    const QDate d(2025, 6, 30);
    // Check 21 is the one that fits the first selection. Each of the next four differs from it in
    // one respect that matters: code, flag, date, or having no code.
    addCheck(21, QStringLiteral("REBATE"), d, QStringLiteral("A"), QStringLiteral("10"));
    addCheck(22, QStringLiteral("STRIKE"), d, QStringLiteral("B"), QStringLiteral("20"));
    addCheck(23, QStringLiteral("REBATE"), d, QStringLiteral("C"), QStringLiteral("30"),
             QStringLiteral("T"));
    addCheck(24, QStringLiteral("REBATE"), d.addDays(1), QStringLiteral("D"), QStringLiteral("1"));
    addCheck(25, QString(), d, QStringLiteral("E"), QStringLiteral("5")); // no code

    CheckExportSelection sel;
    sel.Start = sel.End = d;
    sel.OneType = true;
    sel.Code = QStringLiteral("REBATE");
    int n = 0;
    exportFile(sel, &n);
    QCOMPARE(n, 1); // only 21: 22 another code, 23 exported, 24 outside, 25 no code
    QCOMPARE(exported(21), QStringLiteral("T"));
    QCOMPARE(exported(22), QStringLiteral("F"));
    QCOMPARE(exported(24), QStringLiteral("F"));
    QCOMPARE(exported(25), QStringLiteral("F"));

    // The same selection finds nothing now, because the first round set check 21 to T.
    exportFile(sel, &n);
    QCOMPARE(n, 0);
    sel.IncludeExported = true;
    const QByteArray again = exportFile(sel, &n);
    QCOMPARE(n, 2); // 21 and 23 again
    // A negative amount between two tabs can only come from a TRNS line, since the SPL amount here
    // is positive and ends its line.
    QVERIFY(again.contains("\t-10\t") && again.contains("\t-30\t"));
    QCOMPARE(exported(23), QStringLiteral("T"));

    // Code still holds REBATE, yet STRIKE check 22 is the one selected, so Code has no effect
    // while OneType is false.
    sel.OneType = false;
    sel.IncludeExported = false;
    exportFile(sel, &n);
    QCOMPARE(n, 1); // "All": 22; the check without a code is never selected
    QCOMPARE(exported(25), QStringLiteral("F"));
}

void ProcessesChecksDbTest::checkAddedMeanwhileStaysUnmarked()
{
    const QDate d(2025, 7, 1);
    addCheck(31, QStringLiteral("REBATE"), d, QStringLiteral("A"), QStringLiteral("10"));
    // A second connection to the same database plays the other workstation.
    fb::Attachment other = m_db->attach();
    CheckExportSelection sel;
    sel.Start = sel.End = d;
    const QString path = m_dir.filePath(QStringLiteral("race.iif"));
    CheckExport e(m_a);
    // Export calls this after it has chosen its checks and before it marks them. The row added
    // here has the same code, date and flag as check 31, so marking by the selection's conditions
    // would catch it too. It stays F because the marking is limited to the checks that were
    // written.
    e.BeforeMark = [&] {
        fb::Transaction t(other);
        other.execute(t, QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, "
                                        "AUTO_CHECK_CODE, CHECK_DATE, CHECK_AMOUNT, EXPORTED) "
                                        "VALUES (32, 'REBATE', '2025-07-01', 7, 'F')"));
        t.commit();
    };
    QCOMPARE(e.Export(sel, path), 1);
    QCOMPARE(exported(31), QStringLiteral("T"));
    QCOMPARE(exported(32), QStringLiteral("F"));
}

void ProcessesChecksDbTest::prepareZeroMembersStillConfirms()
{
    // Reads the stored REBATE row. The changes below are made to the local copy, so the other
    // tests still find the definition as it was seeded.
    processes::AutoCheckDefinition def = processes::ReadAutoCheck(m_a, QStringLiteral("REBATE"));
    // The condition is false for each row, so the query is valid and returns no members.
    def.CheckQuery = QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER WHERE 1 = 0");
    AutoCheckBatch batch(m_a, def);
    m_prompts.expectMessage(mrOk, ckmsg::ConfirmCreate(0));
    m_prompts.expectMessage(mrOk, ckmsg::SCreated);
    // The first argument is the time of creation and the second the date the checks will carry. A
    // null QTime with a valid date gives midnight.
    QCOMPARE(batch.Prepare(QDateTime(QDate(2025, 1, 1), QTime()), QDate(2025, 1, 2)), 0);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY(batch.Cache.empty());
    // 1 means prepared, even with nothing in the cache. prepareRefusals sees 0 after a failed
    // Prepare and postWritesAndEmptiesCache sees 2 after posting.
    QCOMPARE(batch.CheckFormState, 1);
}

// Prepares twice with one batch, the second time with a wider query. Members already in the cache
// are skipped, and Prepare returns the number it added, not the size of the cache.
void ProcessesChecksDbTest::secondPrepareAddsNoSecondCheck()
{
    processes::AutoCheckDefinition def = processes::ReadAutoCheck(m_a, QStringLiteral("REBATE"));
    def.CheckQuery = QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER WHERE MEMBER_TABLE_ID < 3");
    AutoCheckBatch batch(m_a, def);
    const QDateTime created(QDate(2025, 1, 1), QTime());
    m_prompts.expectMessage(mrOk, ckmsg::ConfirmCreate(2));
    m_prompts.expectMessage(mrOk, ckmsg::SCreated);
    QCOMPARE(batch.Prepare(created, QDate(2025, 1, 2)), 2);

    // Supplies the query text for the next Prepare. It returns all three members, two of whom are
    // cached already.
    batch.ChangeQuerySQL = [](const QString &) {
        return QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER");
    };
    // The first prompt counts the rows of the query, 3, before duplicates are taken out. The
    // second reports the 2 skipped, which leaves 3 - 2 = 1 as the return value.
    m_prompts.expectMessage(mrOk, ckmsg::ConfirmAdditional(3));
    m_prompts.expectMessage(mrOk, ckmsg::SkippedMembers(2));
    m_prompts.expectMessage(mrOk, ckmsg::SCreated);
    QCOMPARE(batch.Prepare(created, QDate(2025, 1, 2)), 1);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(int(batch.Cache.size()), 3);
    QCOMPARE(batch.Cache.at(0).LastName, QStringLiteral("ADAMS"));
    QCOMPARE(batch.Cache.at(2).LastName, QStringLiteral("CRUZ"));
}

void ProcessesChecksDbTest::addressFromQueryOrMember_data()
{
    QTest::addColumn<bool>("useMember");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("city");
    QTest::newRow("member's row") << true
                                  << "SELECT MEMBER_TABLE_ID FROM MEMBER WHERE "
                                     "MEMBER_TABLE_ID = 2"
                                  << "2 Oak Ave"
                                  << "Springfield";
    // With UseMemberAddress off the address comes from the query's own columns. This query
    // supplies the first line alone, and the member's city is not filled in beside it.
    QTest::newRow("query's columns")
        << false
        << "SELECT MEMBER_TABLE_ID, 'PO Box 1' AS ADDRESS_1 FROM MEMBER WHERE MEMBER_TABLE_ID = 2"
        << "PO Box 1"
        << "";
    QTest::newRow("query without address")
        << false << "SELECT MEMBER_TABLE_ID FROM MEMBER WHERE MEMBER_TABLE_ID = 2"
        << ""
        << "";
}

// Prepares one check for member 2 with each setting of UseMemberAddress. The name and the fixed
// amount are the same in all rows, and the address fields are what varies.
void ProcessesChecksDbTest::addressFromQueryOrMember()
{
    QFETCH(bool, useMember);
    QFETCH(QString, query);
    QFETCH(QString, address);
    QFETCH(QString, city);
    processes::AutoCheckDefinition def = processes::ReadAutoCheck(m_a, QStringLiteral("REBATE"));
    def.CheckQuery = query;
    def.UseMemberAddress = useMember;
    AutoCheckBatch batch(m_a, def);
    // Two answers for the confirmation and the closing message. Their wording is left open here
    // because other tests compare it.
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk);
    QCOMPARE(batch.Prepare(QDateTime(QDate(2025, 1, 1), QTime()), QDate(2025, 1, 2)), 1);
    const MemberCheck &c = batch.Cache.at(0);
    QCOMPARE(c.LastName, QStringLiteral("BAKER")); // the name always comes from the member
    QCOMPARE(c.FirstName, QStringLiteral("BOB"));
    QCOMPARE(c.Address1, address);
    QCOMPARE(c.City, city);
    QCOMPARE(c.CheckAmount->toString(), QStringLiteral("25"));
}

void ProcessesChecksDbTest::postWritesAndEmptiesCache()
{
    processes::AutoCheckDefinition def = processes::ReadAutoCheck(m_a, QStringLiteral("REBATE"));
    // Type D takes the amount from the query column named in FieldName. PAY is the member ID times
    // 10.5, so the three checks differ and a mixed-up or repeated amount would change the sum.
    def.CheckAmountType = QStringLiteral("D");
    def.FieldName = QStringLiteral("PAY");
    def.CheckQuery =
        QStringLiteral("SELECT MEMBER_TABLE_ID, MEMBER_TABLE_ID * 10.5 AS PAY FROM MEMBER");
    AutoCheckBatch batch(m_a, def);
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk);
    QCOMPARE(batch.Prepare(QDateTime(QDate(2025, 2, 1), QTime(9, 0)), QDate(2025, 2, 3)), 3);
    m_prompts.expectMessage(mrOk, ckmsg::ConfirmPost(3));
    m_prompts.expectMessage(mrOk, ckmsg::SPosted);
    QVERIFY(batch.Post());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY(batch.Cache.empty());
    // 2 means posted. The cache is empty by now, so the stored rows are the one place left to look
    // for the checks.
    QCOMPARE(batch.CheckFormState, 2);
    fb::Transaction t(m_a);
    // The conditions test more than the sum: a check posted with another code, another date or a
    // flag other than F would be missing from the 63.
    QCOMPARE(m_a.queryValue(t, QStringLiteral("SELECT SUM(CHECK_AMOUNT) FROM MEMBER_CHECK WHERE "
                                              "AUTO_CHECK_CODE = 'REBATE' AND EXPORTED = 'F' "
                                              "AND CHECK_DATE = '2025-02-03'"))
                 .toDecimal()
                 .toString(),
             QStringLiteral("63")); // 10.5 + 21 + 31.5
}

void ProcessesChecksDbTest::prepareRefusals_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("cached");
    QTest::newRow("no query") << ""
                              << "F" << ckmsg::SNoQuery << 0;
    QTest::newRow("no member column") << "SELECT LAST_NAME FROM MEMBER"
                                      << "F" << ckmsg::SNeedsMemberTableID << 0;
    // Type D needs the PAY column set in prepareRefusals, and this query does not return it.
    QTest::newRow("amount column missing") << "SELECT MEMBER_TABLE_ID FROM MEMBER"
                                           << "D"
                                           << "Field 'PAY' not found" << 0;
}

// A refused Prepare throws, and the batch must then look as if it had never been called: nothing
// cached and CheckFormState still 0.
void ProcessesChecksDbTest::prepareRefusals()
{
    QFETCH(QString, query);
    QFETCH(QString, type);
    QFETCH(QString, error);
    QFETCH(int, cached);
    processes::AutoCheckDefinition def = processes::ReadAutoCheck(m_a, QStringLiteral("REBATE"));
    def.CheckQuery = query;
    def.CheckAmountType = type;
    def.FieldName = QStringLiteral("PAY");
    AutoCheckBatch batch(m_a, def);
    // One answer is ready in case a row gets as far as the confirmation. Whether it was used is
    // not checked.
    m_prompts.expectMessage(mrOk);
    try {
        batch.Prepare(QDateTime(QDate(2025, 1, 1), QTime()), QDate(2025, 1, 1));
        // Reached only when Prepare returns normally, which fails the test.
        QFAIL("Prepare should have failed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), error);
    }
    QCOMPARE(int(batch.Cache.size()), cached);
    QCOMPARE(batch.CheckFormState, 0);
}

// The guiless main creates a QCoreApplication, which is enough because no window is opened here
// and the prompts are answered by script.
QTEST_GUILESS_MAIN(ProcessesChecksDbTest)
#include "tst_processes_checks_db.moc"
