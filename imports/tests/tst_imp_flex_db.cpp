// The flexible member-file import on a real embedded database: the check pass's rejects, the
// update pass's changes and audit calls, new members, a failing line undone alone, and the error
// file's name and contents. Also the online-form tables' open-submission rule and result rows,
// which share the database.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "imports/core/FlexImportEngine.h"
#include "imports/core/ImportTables.h"
#include "members/core/MemberWrite.h"
#include "platform/core/FileReaders.h"
#include "platform/fb/Statement.h"

#include <QTemporaryDir>

using testsupport::TestDatabase;

namespace tst_imp_flex_db {

/// Marks its ciphertexts so a test sees which form a column holds.
class FakeGovId : public IGovIdService
{
public:
    // Does nothing, so the engine may call it at any time; this fake has no key or setup to check.
    void CheckInitialized() const override {}
    QString Encrypt(const QString &value) override
    {
        // Reversing makes the stored form differ from the plain one beyond its prefix:
        // "123-45-6789" becomes "ENC:9876-54-321". The result is the same for the same input,
        // which lets a test look a member up by its encrypted ID.
        QString reversed(value);
        std::reverse(reversed.begin(), reversed.end());
        return QStringLiteral("ENC:") + reversed;
    }
    QString Decrypt(const QString &value) override
    {
        // Drops the four characters of "ENC:" without checking them, so only values made by
        // Encrypt come back right.
        QString plain = value.mid(4);
        std::reverse(plain.begin(), plain.end());
        return plain;
    }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

// The local the import runs for. init() puts member 102 in it, while 101 and 103 belong to local
// 12, so rules about the own local's active members bear on 102 alone.
const QString OwnLocal = QStringLiteral("77");

} // namespace tst_imp_flex_db

using namespace tst_imp_flex_db;

// Runs the import engine against a real database and checks what it returned, what the tables hold
// and which audit calls were made. Qt Test calls the private slots in the order declared here, and
// a slot ending in _data feeds the test of the same name row by row. Layouts are added once and
// stay for the whole run; the members are made anew before each test and each data row.
class TestImpFlexDb : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: initTestCase runs once before the first test,
    // cleanupTestCase once after the last, and init before each test function and again before
    // each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void checkPassRejects_data();
    void checkPassRejects();
    void headerLineHeadsTheErrorFile();
    void controlCharactersInAnIdRefuseTheirLineOnly();
    void windows1252FileStoresItsText();
    void updateWritesChangesThroughTheAudit();
    void newMemberIsCreated_data();
    void newMemberIsCreated();
    void failedCreationLeavesNothing();
    void failingLineIsUndoneAloneAndListed();
    void activeMemberKeepsTypeAndStatus();
    void repeatedMemberSeesItsOwnChanges_data();
    void repeatedMemberSeesItsOwnChanges();
    void badLineWritesNothing_data();
    void badLineWritesNothing();
    void cancelKeepsWholeLines_data();
    void cancelKeepsWholeLines();
    void cancelledCheckStopsAtItsLine();
    void defaultEmployer_data();
    void defaultEmployer();
    void layoutRefusals_data();
    void layoutRefusals();
    void openSubmissions();
    void resultRowsArePerKeyValue();

private:
    // Runs one statement in a transaction of its own and commits it, so the import's connection
    // can see the result.
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    // Returns the first value of a query as text, read in a new transaction so that whatever the
    // import has committed by then is seen.
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    /// A layout: name, delimiter, header lines, new members, default employer, and
    /// "POSITION:TARGET" details.
    void addLayout(const QString &name, const QString &delimiter, int skip, bool allowNew,
                   const QString &defaultEmployer, const QStringList &details);
    void addMember(int key, const QString &id, const QString &status, const QString &local,
                   const QString &phone);
    // Builds an import for a layout that must already be stored. The returned object points at
    // m_govId and its audit callbacks write to m_audit, so it must not outlive this test object.
    TFlexImportRun run(const QString &layout, bool encrypted = false);
    members::MemberDuesServices recordingAudit();

    std::unique_ptr<TestDatabase> m_db;
    // The tests' own connection, apart from the one the import uses. What is read here is
    // therefore what the import really committed, not what it still holds open.
    fb::Attachment m_admin;
    // The connection the import works on. Several tests end by asking it whether a transaction was
    // left open.
    std::unique_ptr<facadetest::Connected> m_c;
    FakeGovId m_govId;
    // The audit calls of the current test as text, in the order they came; init() empties it.
    QStringList m_audit;
};

void TestImpFlexDb::initTestCase()
{
    // The order matters: both connections need the database, and addLayout below writes through
    // m_admin.
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    // Standard layouts of the tests.
    addLayout(QStringLiteral("PHONES"), QStringLiteral(","), 0, false, QString(),
              {QStringLiteral("0:MEMBER_ID"), QStringLiteral("1:NAME"),
               QStringLiteral("2:HOME_PHONE"), QStringLiteral("3:CITY_MIXED")});
    // Maps the status column, which brings in the rules about active members that PHONES does not
    // touch.
    addLayout(QStringLiteral("STATUS"), QStringLiteral(","), 0, false, QString(),
              {QStringLiteral("0:MEMBER_ID"), QStringLiteral("1:MEMBER_STATUS_CODE"),
               QStringLiteral("2:HOME_PHONE")});
    // The one standard layout that may create members. It maps NAME because a new member's name
    // comes from there.
    addLayout(
        QStringLiteral("NEW"), QStringLiteral(","), 0, true, QString(),
        {QStringLiteral("0:MEMBER_ID"), QStringLiteral("1:NAME"), QStringLiteral("2:HOME_PHONE")});
    // Has a date column beside the phone, so a line can hold one good value and one that cannot be
    // stored.
    addLayout(QStringLiteral("DATES"), QStringLiteral(","), 0, false, QString(),
              {QStringLiteral("0:MEMBER_ID"), QStringLiteral("1:HOME_PHONE"),
               QStringLiteral("2:BIRTHDATE")});
    // Tab-delimited with one header line to skip; the header still counts when lines are numbered.
    addLayout(QStringLiteral("TABBED"), QStringLiteral("\t"), 1, false, QString(),
              {QStringLiteral("0:MEMBER_ID"), QStringLiteral("1:HOME_PHONE")});
}

void TestImpFlexDb::cleanupTestCase()
{
    // Both connections are closed before the database object goes.
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

void TestImpFlexDb::init()
{
    m_audit.clear();
    // Also has to clear the side rows of members created by earlier tests:
    // failedCreationLeavesNothing expects an empty MEMBER_OTHER although newMemberIsCreated has
    // run before it.
    exec(QStringLiteral("delete from MEMBER"));
    // Inactive and in another local: the plain case that an import may change. CITY_MIXED is not
    // set for any of the three, so a first city shows an empty old value in the audit.
    addMember(101, QStringLiteral("123-45-6789"), QStringLiteral("I"), QStringLiteral("12"),
              QStringLiteral("555-0000"));
    // Active and in the own local, the one member whose type and status an import must leave
    // alone.
    addMember(102, QStringLiteral("222-33-4444"), QStringLiteral("A"), OwnLocal,
              QStringLiteral("555-0001"));
    addMember(103, QStringLiteral("333-44-5555"), QStringLiteral("I"), QStringLiteral("12"),
              QStringLiteral("555-0002"));
}

void TestImpFlexDb::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    fb::Statement s(m_admin, t, sql);
    s.setValues(params);
    s.execute();
    // Without the commit the import, which reads through another connection, would not find the
    // row.
    t.commit();
}

QString TestImpFlexDb::value(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toString();
}

void TestImpFlexDb::addLayout(const QString &name, const QString &delimiter, int skip,
                              bool allowNew, const QString &defaultEmployer,
                              const QStringList &details)
{
    // Flags are stored as "T" and "F". An empty default employer goes in as NULL, so "no default"
    // is not confused with a blank code.
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION (IMPORT_NAME, DELIMITOR, "
                        "SKIP_LINE_COUNT, ALLOW_NEW_MEMBER, DEFAULT_EMPLOYER_CODE) values "
                        "(?, ?, ?, ?, ?)"),
         {name, delimiter, skip, allowNew ? "T" : "F",
          defaultEmployer.isEmpty() ? fb::Value() : fb::Value(defaultEmployer)});
    // Splits at the first colon: "2:HOME_PHONE" gives position 2 and target HOME_PHONE. Positions
    // count from 0, and everything after that colon belongs to the target.
    for (const QString &detail : details)
        exec(QStringLiteral("insert into IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, "
                            "FIELD_POSITION, TARGET_FIELD_NAME) values (?, ?, ?)"),
             {name, detail.section(QLatin1Char(':'), 0, 0).toInt(),
              detail.section(QLatin1Char(':'), 1)});
}

void TestImpFlexDb::addMember(int key, const QString &id, const QString &status,
                              const QString &local, const QString &phone)
{
    // Stores the ID in both forms, so a lookup by either column finds the member whichever way the
    // site is set.
    exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                        "LAST_NAME_MIXED, MEMBER_STATUS_CODE, LOCAL_CODE, HOME_PHONE, "
                        "MEMBER_TYPE_CODE) values (?, ?, ?, 'Lee', ?, ?, ?, 'REG')"),
         {key, id, m_govId.Encrypt(id), status, local, phone});
}

members::MemberDuesServices TestImpFlexDb::recordingAudit()
{
    members::MemberDuesServices audit;
    // The callbacks turn each call into one line of text, so a test can compare the whole sequence
    // at once, order included.
    audit.PrepareAuditTransaction = [this](int id) {
        m_audit.append(QStringLiteral("prepare %1").arg(id));
    };
    // The arguments arrive as new value, then old value, but are written old>new. A forced change
    // of a phone reads "MEMBER.HOME_PHONE!:555-0000>555-9999"; the "!" stands for force.
    audit.AuditMeThis = [this](const QString &table, const QString &field, bool force,
                               const QString &newValue, const QString &oldValue) {
        m_audit.append(QStringLiteral("%1.%2%3:%4>%5")
                           .arg(table, field, force ? "!" : "", oldValue, newValue));
    };
    audit.FinishAuditTransaction = [this] { m_audit.append(QStringLiteral("finish")); };
    // Recorded so that tests can see that a failed line dropped its pending audit.
    audit.ResetHiddenAudit = [this] { m_audit.append(QStringLiteral("reset")); };
    return audit;
}

TFlexImportRun TestImpFlexDb::run(const QString &layout, bool encrypted)
{
    TFlexImportSite site;
    // Compared with a member's LOCAL_CODE to tell the own local's members from others.
    site.LocalNumber = OwnLocal;
    // Decides which column identifies a member: E_MEMBER_ID when true, MEMBER_ID when false.
    site.EncryptedSSN = encrypted;
    site.GovId = &m_govId;
    // Ends up in CREATED_BY of a new member, which newMemberIsCreated checks.
    site.UserName = QStringLiteral("CLERK");
    return TFlexImportRun(*m_c->database, LoadFlexImportLayout(*m_c->database, layout), site,
                          recordingAudit());
}

// ------------------------------------------------------------------ check pass

void TestImpFlexDb::checkPassRejects_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason"); // empty: accepted

    // The file has nine bare digits, the table has "123-45-6789"; the lookup must bring both to
    // the same form.
    QTest::newRow("found, dashes added") << "PHONES"
                                         << "123456789,x,1,2"
                                         << "";
    QTest::newRow("found as typed") << "PHONES"
                                    << "123-45-6789,x"
                                    << "";
    // Five digits cannot make an ID, so the line is refused for its form and not reported as an
    // unknown member.
    QTest::newRow("too short") << "PHONES"
                               << "12345,x" << fleximport_messages::SNotValidMemberId;
    // A field of blanks gets its own reason, apart from an ID that is there but malformed.
    QTest::newRow("blank") << "PHONES"
                           << "  ,x" << fleximport_messages::SBlankMemberId;
    QTest::newRow("unknown") << "PHONES"
                             << "999887777,x" << fleximport_messages::SNoMatchingMemberId;
    // Member 102 is active in local 77 and this layout would change its status. The same member
    // passes two rows further on, where the layout maps no status.
    QTest::newRow("own active with status")
        << "STATUS"
        << "222334444,I,1" << fleximport_messages::SActiveMember;
    QTest::newRow("other local with status") << "STATUS"
                                             << "123456789,I,1"
                                             << "";
    QTest::newRow("own active without status") << "PHONES"
                                               << "222334444,x"
                                               << "";
    // Blanks around an ID go; control characters never belong to one, wherever they stand.
    QTest::newRow("NUL before") << "PHONES"
                                << QString::fromLatin1("\0\0"
                                                       "123-45-6789,x",
                                                       15)
                                << fleximport_messages::SNotValidMemberId;
    // The length is given because the conversion would otherwise stop at the NUL: 5 digits, the
    // NUL, 4 digits and ",x" make 12. The literal is split because "\06" would be read as a single
    // octal escape.
    QTest::newRow("NUL inside") << "PHONES"
                                << QString::fromLatin1("12345\0"
                                                       "6789,x",
                                                       12)
                                << fleximport_messages::SNotValidMemberId;
    // A hex escape takes in all hex digits that follow it, so "\x02" has to end its literal before
    // "123". The control characters stand at both ends here, where blanks would have been trimmed.
    QTest::newRow("control characters") << "PHONES"
                                        << "\x01\x02"
                                           "123-45-6789\x7F,x"
                                        << fleximport_messages::SNotValidMemberId;
}

void TestImpFlexDb::checkPassRejects()
{
    QFETCH(QString, layout);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    const TFlexCheckResult result = run(layout).CheckPass({line});
    QCOMPARE(result.BadCount, reason.isEmpty() ? 0 : 1);
    // A reject is the line exactly as it came, then the layout's delimiter and the reason, so the
    // user can correct it and feed it in again.
    QCOMPARE(result.Rejects, reason.isEmpty() ? QStringList() : QStringList{line + ',' + reason});
    // Neither layout in the rows allows new members, so even an unknown ID must not be counted as
    // one to create.
    QCOMPARE(result.ToCreate, 0);
}

void TestImpFlexDb::headerLineHeadsTheErrorFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("members.txt"));
    const QStringList lines = {QStringLiteral("ID\tPHONE"), QStringLiteral("12345\t1"),
                               QStringLiteral("123456789\t2")};
    TFlexImportRun import = run(QStringLiteral("TABBED"));
    // One data line is bad but Rejects has two entries: the header goes first, with an "Error"
    // column added after the same delimiter, so it still fits the rows below it.
    const TFlexCheckResult result = import.CheckPass(lines);
    QCOMPARE(result.BadCount, 1);
    QCOMPARE(result.Rejects,
             QStringList({QStringLiteral("ID\tPHONE\tError"),
                          QStringLiteral("12345\t1\t") + fleximport_messages::SNotValidMemberId}));
    // Two error files in a row: the second takes the next free name.
    const QString first = WriteFlexErrorFile(file, result.Rejects);
    const QString second = WriteFlexErrorFile(file, result.Rejects);
    QCOMPARE(first, dir.filePath(QStringLiteral("members_Error.txt")));
    QCOMPARE(second, dir.filePath(QStringLiteral("members_Error_1.txt")));
    // Reading the file back must give the same lines, which shows that an error file can itself be
    // imported.
    QCOMPARE(ReadFlexImportFile(second), result.Rejects);
    // A file that cannot be opened is an error, not an empty import.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             ReadFlexImportFile(dir.filePath(QStringLiteral("missing.txt"))));
}

void TestImpFlexDb::controlCharactersInAnIdRefuseTheirLineOnly()
{
    // The check pass goes on past the line; the update pass leaves it alone.
    const QStringList lines = {QStringLiteral("123456789,x,555-1001,Oslo"),
                               QString::fromLatin1("\x01\x02"
                                                   "123-45-6789,x,555-1002,Oslo"),
                               QString::fromLatin1("\0\0"
                                                   "333-44-5555,x,555-1003,Oslo",
                                                   29),
                               QStringLiteral("999887777,x,555-1004,Oslo")};
    TFlexImportRun import = run(QStringLiteral("PHONES"));
    const TFlexCheckResult check = import.CheckPass(lines);
    QCOMPARE(check.BadCount, 3);
    QCOMPARE(check.Rejects,
             QStringList({lines[1] + ',' + fleximport_messages::SNotValidMemberId,
                          lines[2] + ',' + fleximport_messages::SNotValidMemberId,
                          lines[3] + ',' + fleximport_messages::SNoMatchingMemberId}));
    // Gets all four lines, rejects included, and must sort them out again itself. They are passed
    // over without an error because the check pass has already reported them.
    const TFlexUpdateResult result = import.UpdatePass(lines);
    QCOMPARE(result.Errors, QStringList());
    QCOMPARE(result.Processed, 1);
    // The inner query sorts by key, so the phones are listed for members 101, 102 and 103 in that
    // order. Several tests below read the table this way.
    QCOMPARE(value(QStringLiteral("select list(HOME_PHONE, ' ') from (select HOME_PHONE from "
                                  "MEMBER order by MEMBER_TABLE_ID)")),
             QStringLiteral("555-1001 555-0001 555-0002"));
}

void TestImpFlexDb::windows1252FileStoresItsText()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cities.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Raw Windows-1252 bytes: F6 and FC are ö and ü, 93 and 94 are curly quotes. None of them is
    // valid UTF-8 where it stands, so the reader cannot take the file for UTF-8.
    out.write("123456789,x,555-2001,K\xF6ln\r\n333445555,x,555-2002,\x93Z\xFCrich\x94\r\n");
    // Closing flushes the bytes to disk before the file is read back by name.
    out.close();
    const QStringList lines = ReadFlexImportFile(file);
    TFlexImportRun import = run(QStringLiteral("PHONES"));
    QCOMPARE(import.CheckPass(lines).BadCount, 0);
    const TFlexUpdateResult result = import.UpdatePass(lines);
    QCOMPARE(result.Errors, QStringList());
    // The curly quotes are still part of the city: only the straight quote encloses a field.
    QCOMPARE(value(QStringLiteral("select list(CITY_MIXED, '|') from (select CITY_MIXED from "
                                  "MEMBER where MEMBER_TABLE_ID in (101, 103) order by "
                                  "MEMBER_TABLE_ID)")),
             QString::fromUtf8("K\u00F6ln|\u201CZ\u00FCrich\u201D"));
}

// ------------------------------------------------------------------ update pass

void TestImpFlexDb::updateWritesChangesThroughTheAudit()
{
    // Quoted fields keep the delimiter and quotes inside them; an unchanged value is no change.
    const QStringList lines = {
        QStringLiteral("123456789,\"Lee, Ann\",555-9999,\"Springfield, IL\""),
        QStringLiteral("333-44-5555,x,555-0002,Paris"),
        QStringLiteral("999887777,x,1,2"),
    };
    TFlexImportRun import = run(QStringLiteral("PHONES"));
    const TFlexUpdateResult result = import.UpdatePass(lines);
    QCOMPARE(result.Errors, QStringList());
    // The third line matches no member and the layout may not create one, so it is neither
    // processed nor an error.
    QCOMPARE(result.Processed, 2);
    QCOMPARE(value(QStringLiteral("select HOME_PHONE || '|' || CITY_MIXED from MEMBER where "
                                  "MEMBER_TABLE_ID = 101")),
             QStringLiteral("555-9999|Springfield, IL"));
    QCOMPARE(value(QStringLiteral("select CITY_MIXED from MEMBER where MEMBER_TABLE_ID = 103")),
             QStringLiteral("Paris"));
    // Member ID and name columns are never written back.
    QCOMPARE(value(QStringLiteral("select MEMBER_ID from MEMBER where MEMBER_TABLE_ID = 101")),
             QStringLiteral("123-45-6789"));
    // A prepare and a finish enclose the changes of each line. CITY_MIXED comes before HOME_PHONE
    // although the layout has the phone first. Member 103 has no phone entry because its file
    // value, 555-0002, is what the table held.
    QCOMPARE(m_audit,
             QStringList({QStringLiteral("prepare 101"),
                          QStringLiteral("MEMBER.CITY_MIXED!:>Springfield, IL"),
                          QStringLiteral("MEMBER.HOME_PHONE!:555-0000>555-9999"),
                          QStringLiteral("finish"), QStringLiteral("prepare 103"),
                          QStringLiteral("MEMBER.CITY_MIXED!:>Paris"), QStringLiteral("finish")}));
}

void TestImpFlexDb::newMemberIsCreated_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain IDs") << false;
    QTest::newRow("encrypted IDs") << true;
}

void TestImpFlexDb::newMemberIsCreated()
{
    QFETCH(bool, encrypted);
    TFlexImportRun import = run(QStringLiteral("NEW"), encrypted);
    // The quotes keep "Doe, John Q" in one field. The second name has no comma to part last name
    // from first, so no member can be made from it.
    const QStringList lines = {QStringLiteral("444556666,\"Doe, John Q\",555-1111"),
                               QStringLiteral("555667777,NoComma,555-2222")};
    const TFlexCheckResult check = import.CheckPass(lines);
    QCOMPARE(check.ToCreate, 1);
    // The reason given is the missing match, the same as in a layout that allows no new members.
    QCOMPARE(check.Rejects,
             QStringList{lines.at(1) + ',' + fleximport_messages::SNoMatchingMemberId});
    // Nothing is made before the user has seen the rejects and gone on.
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER")), QStringLiteral("3"));
    const TFlexUpdateResult result = import.UpdatePass(lines);
    QCOMPARE(result.Errors, QStringList());
    // The created member counts in both totals, so Processed includes Created. The line without a
    // comma is skipped silently here.
    QCOMPARE(result.Created, 1);
    QCOMPARE(result.Processed, 1);
    // Looks the member up by the column that holds the full ID in the mode under test.
    const QString key = value(encrypted ? QStringLiteral("select MEMBER_TABLE_ID from MEMBER "
                                                         "where E_MEMBER_ID = ?")
                                        : QStringLiteral("select MEMBER_TABLE_ID from MEMBER "
                                                         "where MEMBER_ID = ?"),
                              {encrypted ? m_govId.Encrypt(QStringLiteral("444-55-6666"))
                                         : QStringLiteral("444-55-6666")});
    QVERIFY(!key.isEmpty());
    // The name is split and put in upper case, and the new member gets status Z. With encryption
    // on, MEMBER_ID keeps the last four digits only: "444-55-6666" becomes "000-00-6666". In SQL a
    // NULL in any part makes the whole concatenation NULL, so this also proves that every listed
    // column was filled.
    QCOMPARE(value(QStringLiteral("select LAST_NAME || '|' || FIRST_NAME || '|' || MI || '|' || "
                                  "MEMBER_STATUS_CODE || '|' || CREATED_BY || '|' || "
                                  "METAPHONE_LAST_NAME || '|' || MEMBER_ID || '|' || HOME_PHONE "
                                  "from MEMBER where MEMBER_TABLE_ID = ?"),
                   {key.toInt()}),
             QStringLiteral("DOE|JOHN|Q|Z|CLERK|") + members::lastNameMetaphone("DOE") +
                 (encrypted ? QStringLiteral("|000-00-6666") : QStringLiteral("|444-55-6666")) +
                 QStringLiteral("|555-1111"));
    // Adds the new member's rows in both side tables; 2 means one in each. RDB$DATABASE is
    // Firebird's one-row system table, used to select a bare expression.
    QCOMPARE(value(QStringLiteral("select (select count(*) from MEMBER_OTHER where "
                                  "MEMBER_TABLE_ID = ?) + (select count(*) from MEMBER_UNION "
                                  "where MEMBER_TABLE_ID = ?) from RDB$DATABASE"),
                   {key.toInt(), key.toInt()}),
             QStringLiteral("2"));
}

void TestImpFlexDb::failedCreationLeavesNothing()
{
    // The side rows of a new member fail after the member row was written.
    exec(QStringLiteral("CREATE EXCEPTION E_IMP_NO_UNION 'no union row'"));
    // Fires only if the member row is already visible, so the failure is sure to come after that
    // row was written. It tests for 'FAILS' because the import stores last names in upper case,
    // and other members are let through.
    exec(QStringLiteral("CREATE TRIGGER IMP_NO_UNION FOR MEMBER_UNION BEFORE INSERT AS BEGIN IF "
                        "(EXISTS(SELECT 1 FROM MEMBER WHERE MEMBER_TABLE_ID = NEW.MEMBER_TABLE_ID "
                        "AND LAST_NAME = 'FAILS')) THEN EXCEPTION E_IMP_NO_UNION; END"));
    TFlexImportRun import = run(QStringLiteral("NEW"));
    // No check pass comes first: the update pass finds out for itself that the member is new.
    const TFlexUpdateResult result =
        import.UpdatePass({QStringLiteral("666778888,\"Fails, Al\",1")});
    // Removed before the comparisons, since a failed QCOMPARE leaves the function and the trigger
    // would stay for later tests. The trigger goes first because it depends on the exception.
    exec(QStringLiteral("DROP TRIGGER IMP_NO_UNION"));
    exec(QStringLiteral("DROP EXCEPTION E_IMP_NO_UNION"));
    QCOMPARE(result.Processed, 0);
    QCOMPARE(result.Created, 0);
    // The three members of init() and no side row: the member row went with the failure instead of
    // staying half made.
    QCOMPARE(value(QStringLiteral("select (select count(*) from MEMBER) || '/' || (select "
                                  "count(*) from MEMBER_OTHER) from RDB$DATABASE")),
             QStringLiteral("3/0"));
    // The failed creation must close its transaction, or later work on this connection would run
    // inside it.
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFlexDb::failingLineIsUndoneAloneAndListed()
{
    // The second line's date cannot be stored: its phone change goes with it, the others stay.
    const QStringList lines = {QStringLiteral("123456789,555-7001,1980-02-03"),
                               QStringLiteral("222334444,555-7002,not a date"),
                               QStringLiteral("333445555,555-7003,")};
    TFlexImportRun import = run(QStringLiteral("DATES"));
    const TFlexUpdateResult result = import.UpdatePass(lines);
    // The third line fails too: it ends in the delimiter, so its birthdate is blank, and a blank
    // cannot be stored as a date.
    QCOMPARE(result.Processed, 1);
    QCOMPARE(result.Errors.size(), 2);
    QVERIFY2(result.Errors.at(0).startsWith(QStringLiteral("Line 2: ")),
             qPrintable(result.Errors.at(0)));
    QVERIFY2(result.Errors.at(1).startsWith(QStringLiteral("Line 3: ")),
             qPrintable(result.Errors.at(1)));
    for (const QString &error : result.Errors)
        for (const char *id : {"222334444", "222-33-4444", "333445555", "333-44-5555"})
            QVERIFY2(!error.contains(id), qPrintable(error));
    // Only member 101 has its new phone. The phones of 102 and 103 were good values but went back
    // with their bad dates.
    QCOMPARE(value(QStringLiteral("select list(HOME_PHONE, ' ') from (select HOME_PHONE from "
                                  "MEMBER order by MEMBER_TABLE_ID)")),
             QStringLiteral("555-7001 555-0001 555-0002"));
    QVERIFY(m_audit.contains(QStringLiteral("reset")));
}

void TestImpFlexDb::activeMemberKeepsTypeAndStatus()
{
    TFlexImportRun import = run(QStringLiteral("STATUS"));
    const TFlexUpdateResult result = import.UpdatePass(
        {QStringLiteral("222334444,I,555-8001"), QStringLiteral("123456789,A,555-8002")});
    // The own local's active member: status kept, phone written. Activation is refused whole.
    QCOMPARE(result.Processed, 1);
    QCOMPARE(result.Errors,
             QStringList{QStringLiteral("Line 2: ") + fleximport_messages::SCannotActivate});
    QCOMPARE(value(QStringLiteral("select MEMBER_STATUS_CODE || HOME_PHONE from MEMBER where "
                                  "MEMBER_TABLE_ID = 102")),
             QStringLiteral("A555-8001"));
    QCOMPARE(value(QStringLiteral("select MEMBER_STATUS_CODE || HOME_PHONE from MEMBER where "
                                  "MEMBER_TABLE_ID = 101")),
             QStringLiteral("I555-0000"));
}

void TestImpFlexDb::repeatedMemberSeesItsOwnChanges_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("a line a chunk") << 1;
    QTest::newRow("two lines a chunk") << 2;
    QTest::newRow("one chunk") << 500;
}

void TestImpFlexDb::repeatedMemberSeesItsOwnChanges()
{
    // A member looked up with its chunk and changed by an earlier line is compared with what
    // that line wrote, not with what the chunk read.
    QFETCH(int, chunk);
    TFlexImportRun import = run(QStringLiteral("PHONES"));
    import.ChunkLines = chunk;
    const TFlexUpdateResult result = import.UpdatePass(
        {QStringLiteral("123456789,x,555-1,Oslo"), QStringLiteral("123456789,x,555-2,Oslo"),
         QStringLiteral("333445555,x,555-0002,Paris"), QStringLiteral("123456789,x,555-2,Oslo")});
    QCOMPARE(result.Errors, QStringList());
    QCOMPARE(result.Processed, 4);
    QCOMPARE(m_audit, QStringList({QStringLiteral("prepare 101"),
                                   QStringLiteral("MEMBER.CITY_MIXED!:>Oslo"),
                                   QStringLiteral("MEMBER.HOME_PHONE!:555-0000>555-1"),
                                   QStringLiteral("finish"), QStringLiteral("prepare 101"),
                                   QStringLiteral("MEMBER.HOME_PHONE!:555-1>555-2"),
                                   QStringLiteral("finish"), QStringLiteral("prepare 103"),
                                   QStringLiteral("MEMBER.CITY_MIXED!:>Paris"),
                                   QStringLiteral("finish")}));
    QCOMPARE(value(QStringLiteral("select HOME_PHONE || '|' || CITY_MIXED from MEMBER where "
                                  "MEMBER_TABLE_ID = 101")),
             QStringLiteral("555-2|Oslo"));
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFlexDb::badLineWritesNothing_data()
{
    // Sizes 2 and 500 put the failing line in one chunk with the line before it, where undoing it
    // must not take that line along.
    QTest::addColumn<int>("chunk");
    QTest::newRow("a line a chunk") << 1;
    QTest::newRow("two lines a chunk") << 2;
    QTest::newRow("one chunk") << 500;
}

void TestImpFlexDb::badLineWritesNothing()
{
    // The second line's phone would be written before its date fails: neither stays, and the
    // next line of the same member finds the phone of the first.
    QFETCH(int, chunk);
    const QStringList lines = {QStringLiteral("123456789,555-7001,1980-02-03"),
                               QStringLiteral("123456789,555-7002,not a date"),
                               QStringLiteral("123456789,555-7003,1980-02-03"),
                               QStringLiteral("333445555,555-7004,1981-03-04")};
    TFlexImportRun import = run(QStringLiteral("DATES"));
    import.ChunkLines = chunk;
    const TFlexUpdateResult result = import.UpdatePass(lines);
    QCOMPARE(result.Processed, 3);
    QCOMPARE(result.Errors.size(), 1);
    QVERIFY2(result.Errors.at(0).startsWith(QStringLiteral("Line 2: ")),
             qPrintable(result.Errors.at(0)));
    // The failing line as it stands, its reason on the same line after the delimiter.
    QCOMPARE(result.FailedLines,
             QStringList{lines.at(1) + ',' +
                         result.Errors.at(0).mid(QStringLiteral("Line 2: ").size()).simplified()});
    // The old value is the first line's 555-7001. Had the engine kept the undone 555-7002 in
    // memory, it would appear here instead, so undoing a line must also restore what is remembered
    // of the member.
    QVERIFY(m_audit.contains(QStringLiteral("MEMBER.HOME_PHONE!:555-7001>555-7003")));
    QVERIFY(m_audit.contains(QStringLiteral("reset")));
    QCOMPARE(value(QStringLiteral("select list(HOME_PHONE, ' ') from (select HOME_PHONE from "
                                  "MEMBER order by MEMBER_TABLE_ID)")),
             QStringLiteral("555-7003 555-0001 555-7004"));
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFlexDb::cancelKeepsWholeLines_data()
{
    QTest::addColumn<int>("chunk");
    // Counted in file lines from 1, header included. The outcome therefore names line cancelAt - 1
    // as the last one done and reports cancelAt - 2 records.
    QTest::addColumn<int>("cancelAt"); // the line whose progress call answers false
    QTest::addColumn<QString>("phones");
    QTest::addColumn<QString>("outcome");

    // The header is line 1; lines 2-4 change members 101, 102 and 103.
    QTest::newRow("between chunks")
        << 1 << 4 << "555-6002 555-6003 555-0002"
        << "2 records processed\nCancelled after line 3 of 4: the lines after it were not "
           "imported.\nRead as UTF-8.";
    QTest::newRow("inside a chunk")
        << 500 << 3 << "555-6002 555-0001 555-0002"
        << "1 records processed\nCancelled after line 2 of 4: the lines after it were not "
           "imported.\nRead as UTF-8.";
    // Refused at the first data line, so nothing is written and only the header counts as passed.
    QTest::newRow("at the first line")
        << 2 << 2 << "555-0000 555-0001 555-0002"
        << "0 records processed\nCancelled after line 1 of 4: the lines after it were not "
           "imported.\nRead as UTF-8.";
}

void TestImpFlexDb::cancelKeepsWholeLines()
{
    QFETCH(int, chunk);
    QFETCH(int, cancelAt);
    QFETCH(QString, phones);
    QFETCH(QString, outcome);
    TFlexImportRun import = run(QStringLiteral("TABBED"));
    import.ChunkLines = chunk;
    QList<int> told;
    const TFlexUpdateResult result =
        import.UpdatePass({QStringLiteral("ID\tPHONE"), QStringLiteral("123456789\t555-6002"),
                           QStringLiteral("222334444\t555-6003"),
                           QStringLiteral("333445555\t555-6004")},
                          [&](int line, int lines) {
                              told.append(line);
                              // Answers false also if the total is not 4, which would stop the
                              // import too early and fail the checks below. The header has to be
                              // part of the total.
                              return lines == 4 && line != cancelAt;
                          });
    QVERIFY(result.Cancelled);
    // No further progress call may follow the one that was answered with false.
    QCOMPARE(told.last(), cancelAt);
    QCOMPARE(value(QStringLiteral("select list(HOME_PHONE, ' ') from (select HOME_PHONE from "
                                  "MEMBER order by MEMBER_TABLE_ID)")),
             phones);
    QCOMPARE(FlexImportOutcome(result, filereaders_messages::ReadAs({}), QString()), outcome);
    // Cancelling must finish the open transaction too, or the kept lines would not be committed.
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFlexDb::cancelledCheckStopsAtItsLine()
{
    TFlexImportRun import = run(QStringLiteral("PHONES"));
    import.ChunkLines = 2;
    const TFlexCheckResult result = import.CheckPass(
        {QStringLiteral("12345,x"), QStringLiteral("999887777,x"), QStringLiteral("1234,x")},
        [](int line, int) { return line < 3; });
    QVERIFY(result.Cancelled);
    // The rejects found before the cancel are still returned: a malformed ID and an unknown one.
    QCOMPARE(result.BadCount, 2);
    QCOMPARE(result.Rejects.size(), 2);
}

void TestImpFlexDb::defaultEmployer_data()
{
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("employer");

    // The layout in which the file itself supplies the employer. The default then has no say, even
    // where the field is blank.
    const QStringList withColumn = {QStringLiteral("0:MEMBER_ID"),
                                    QStringLiteral("1:EMPLOYER_CODE")};
    QTest::newRow("no column") << QStringList{QStringLiteral("0:MEMBER_ID")} << "123456789"
                               << "ACME";
    // A line that ends in the delimiter has a blank last field, which is written.
    QTest::newRow("empty field, mapped") << withColumn << "123456789,"
                                         << " ";
    // The file's BOLT wins over the layout's ACME.
    QTest::newRow("field given") << withColumn << "123456789,BOLT"
                                 << "BOLT";
}

void TestImpFlexDb::defaultEmployer()
{
    QFETCH(QStringList, details);
    QFETCH(QString, line);
    QFETCH(QString, employer);
    // The data tag gives each row a layout name of its own, needed because layouts of earlier rows
    // are still in the table. The same cut to 35 characters is used for storing and for loading.
    const QString layout = QStringLiteral("EMP") + QTest::currentDataTag();
    // No delimiter is given, yet "123456789,BOLT" must still be split at its comma.
    addLayout(layout.left(35), QString(), 0, false, QStringLiteral("ACME"), details);
    TFlexImportRun import = run(layout.left(35));
    const TFlexUpdateResult result = import.UpdatePass({line});
    QCOMPARE(result.Errors, QStringList());
    QCOMPARE(result.Processed, 1);
    // The placeholder tells a NULL employer from a blank one, which matters for the row that
    // expects " ".
    QCOMPARE(value(QStringLiteral("select coalesce(EMPLOYER_CODE, '<null>') from MEMBER where "
                                  "MEMBER_TABLE_ID = 101")),
             employer);
}

void TestImpFlexDb::layoutRefusals_data()
{
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QString>("message");
    // Without a member ID column no line could be matched, so the layout is refused on loading,
    // before any line is read.
    QTest::newRow("no member id") << QStringList{QStringLiteral("1:HOME_PHONE")}
                                  << fleximport_messages::SNoMemberIdColumn;
    // Begins with the name of a real column, but the target has to match as a whole. The message
    // repeats it in full so the user can find the faulty entry.
    QTest::newRow("not a column") << QStringList{QStringLiteral("0:MEMBER_ID"),
                                                 QStringLiteral("1:HOME_PHONE=1--")}
                                  << fleximport_messages::SUnknownTarget +
                                         QStringLiteral("HOME_PHONE=1--");
}

void TestImpFlexDb::layoutRefusals()
{
    QFETCH(QStringList, details);
    QFETCH(QString, message);
    const QString layout = QStringLiteral("BAD ") + QTest::currentDataTag();
    addLayout(layout, QString(), 0, false, QString(), details);
    try {
        // Must throw. The exception is caught by hand because the test compares its message and
        // not just its type.
        LoadFlexImportLayout(*m_c->database, layout);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // A layout name that is not stored is an error, not an empty layout.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             LoadFlexImportLayout(*m_c->database, QStringLiteral("NOT THERE")));
}

// ------------------------------------------------------------------ online-form tables

void TestImpFlexDb::openSubmissions()
{
    // Submission 1: all processed; 2: all ignored; 3: one answer left; 4: nothing done yet.
    const QStringList rows = {"1,'T',NULL", "1,'T','F'",   "2,NULL,'T'", "2,'F','T'",
                              "3,'T',NULL", "3,NULL,NULL", "4,NULL,NULL"};
    // The rows are spliced in as SQL text so that NULL can stand beside 'T' and 'F': an unset flag
    // has to count as "not done" just as 'F' does.
    for (const QString &row : rows)
        exec(QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_ID, PROCESSED, IGNORE) values "
                            "(%1)")
                 .arg(row));
    fb::Transaction t(m_admin);
    QStringList open;
    // The constant is a query that can take an ORDER BY at its end; sorting makes the list
    // comparable.
    for (const fb::Value &v :
         m_admin.queryColumn(t, importtables_sql::SOpenSubmissions + QStringLiteral(" order by 1")))
        open.append(v.toString());
    t.commit();
    // One answer that is neither processed nor ignored keeps a submission open, as the second row
    // of 3 does. Submission 2 is closed although one answer has 'F' for processed, because that
    // answer is ignored.
    QCOMPARE(open, QStringList({QStringLiteral("3"), QStringLiteral("4")}));
    exec(QStringLiteral("delete from FORMSTACK_DATA"));
}

void TestImpFlexDb::resultRowsArePerKeyValue()
{
    // A fixed key is given so that the result rows can refer to this answer as 501.
    exec(QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_DATA_TABLE_ID, FORMSTACK_ID) "
                        "values (501, 9)"));
    // The same key written twice is one row; a second key of the name (a registration per
    // book) is a row of its own.
    for (const char *key : {"101", "102", "102"}) {
        TQuery query;
        // The query finds its connection by this database name instead of being handed one.
        query.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        query.SQL().SetText(importtables_sql::SWriteResult);
        query.ParamByName(QStringLiteral("fdtid")).SetAsInteger(501);
        query.ParamByName(QStringLiteral("keyName"))
            .SetAsString(QStringLiteral("MEMBER.MEMBER_TABLE_ID"));
        query.ParamByName(QStringLiteral("keyValue")).SetAsString(QString::fromLatin1(key));
        // No transaction is opened here and the count below reads on the other connection, so the
        // row must be committed by the time ExecSQL returns.
        query.ExecSQL();
    }
    // Three writes leave two rows, 101 and 102; the repeated 102 neither fails nor adds one.
    QCOMPARE(value(QStringLiteral("select count(*) || ':' || max(RESULT_KEY_VALUE) from "
                                  "FS_IMPORT_RESULT where FORMSTACK_DATA_TABLE_ID = 501")),
             QStringLiteral("2:102"));
    // Only the answer is deleted, yet the next check expects its result rows to be gone, so the
    // schema must remove them with it.
    exec(QStringLiteral("delete from FORMSTACK_DATA"));
    QCOMPARE(value(QStringLiteral("select count(*) from FS_IMPORT_RESULT")), QStringLiteral("0"));
}

// Makes the main function that runs the slots. The generated file is included after it because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestImpFlexDb)
#include "tst_imp_flex_db.moc"
