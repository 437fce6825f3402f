// The letter merge on an embedded database with the demo letters: record conditions (keys and
// quoted codes found, anything else refused before any SQL), the individual and group "no
// records" errors, Force Merge, the letter list with and without MERGE_TYPE, notes (text,
// missing key, nothing written after a failed merge), label rows per connection, and the letter
// commands' calls previewing a demo letter.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "output/CustzbvMergeProcess.h"
#include "output/LetterServices.h"
#include "output/OutputInstall.h"
#include "output/core/LetterMerge.h"
#include "output/core/RTFReport2.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/ui/StdCtrls.h"
#include "framework/core/ReportServices.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;
namespace mmsg = mergeprocess_messages;

namespace {

// The escapes 'ab and 'bb are the RTF codes of « and », the marks around a merge field. For the
// member prepared in initTestCase() the letter comes out as: Dear Ann Lee,
const QByteArray SLetterRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Dear "
                              "\\'abFIRST_NAME\\'bb \\'abLAST_NAME\\'bb,\\par\r\n}";
const QByteArray SEmployerRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard To "
                                "\\'abEMPLOYER_NAME\\'bb,\\par\r\n}";
// Each kind of letter opens with a different word, so a test can tell from the shown text that the
// right letter was merged.
const QByteArray SGrievanceRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Grievance "
                                 "\\'abGRIEVANCE_CODE\\'bb,\\par\r\n}";

} // namespace

// The tests share one database and a recorder that takes the place of the desktop's viewer: a
// previewed letter is read into m_shown and compared as text. Forms are made per test. Since the
// data is shared too, a test that adds a letter or a constraint removes it again before it ends,
// and counts of notes depend on what the other tests write for the same member.
class OutputLetterMergeDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void conditions_data();
    void conditions();
    void conditionFindsItsRecord_data();
    void conditionFindsItsRecord();
    void refusedConditionRunsNoSql();
    void noRecordsIndividualAgainstGroup();
    void forceMergeDropsTheQueryWhere();
    void letterListWithAndWithoutMergeType();
    void notesTextAndMissingKey();
    void failedMergeWritesNoNotes();
    void labelRowsOfTwoConnections();
    void letterCommandsPreviewDemoLetters_data();
    void letterCommandsPreviewDemoLetters();
    void letterPreviewWithoutDesktopProgram_data();
    void letterPreviewWithoutDesktopProgram();

private:
    TCustomzbvMergeProcessForm *newForm();
    void recordShownLetters();
    int notesOf(int member, const QString &like);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    QList<TCustomzbvMergeProcessForm *> m_forms;
    // Contents of the files handed to the viewer since init(), in the order shown.
    QStringList m_shown;
    // The lowest member key. initTestCase() gives this member the name and postal code that the
    // expected texts use.
    int m_member = 0;
};

void OutputLetterMergeDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 60);
    // Read once the database exists and before the data functions run; they put the key into their
    // conditions.
    m_member = m_db->queryValue(QStringLiteral("SELECT MIN(MEMBER_TABLE_ID) FROM MEMBER")).toInt();
    // Fixed values for the member: the name is expected in the letters, and the two postal fields
    // become "60601 - 1234" on the label.
    facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET ZIP = '60601', PLUS_4 = '1234', "
                                          "FIRST_NAME = 'Ann', LAST_NAME = 'Lee' WHERE "
                                          "MEMBER_TABLE_ID = %1")
                               .arg(m_member));
    // One code with an apostrophe and one with a double quote, the two characters that a quoted
    // condition has to carry. The code also fills the name, which makes "Employer O'Brien".
    // Doubling the apostrophe serves this INSERT; the stored code has a single one.
    for (const char *code : {"O'Brien", "a\"b"})
        facadetest::run(*m_db, QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, "
                                              "EMPLOYER_NAME) VALUES ('%1', 'Employer %1')")
                                   .arg(QString::fromLatin1(code).replace(u'\'', "''")));
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
    // Source documents in the folder that newForm() gives to the forms. Three of the five share
    // the member text.
    for (const auto &[name, rtf] :
         {std::pair{"Member Welcome.rtf", SLetterRtf}, std::pair{"Dues Reminder.rtf", SLetterRtf},
          std::pair{"Grievance Ack.rtf", SGrievanceRtf},
          std::pair{"Employer Notice.rtf", SEmployerRtf},
          std::pair{"Steward Letter.rtf", SLetterRtf}}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rtf);
    }
    InstallOutput();
    // Comes after InstallOutput(), because it takes the services installed by then and changes one
    // of them.
    recordShownLetters();
}

// Replaces the viewer in a copy of the current services and installs the copy, so the other
// services stay as they were. The file is read at the moment it is shown, which makes the tests
// independent of how long it exists afterwards. If it cannot be opened nothing is added, and the
// tests that count the shown letters fail.
void OutputLetterMergeDbTest::recordShownLetters()
{
    TRTFReportServices services = RTFReportServices();
    services.ShowFile = [this](const QString &FileName) {
        QFile file(FileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_shown << QString::fromLatin1(file.readAll());
    };
    SetRTFReportServices(services);
}

void OutputLetterMergeDbTest::cleanupTestCase()
{
    // The connection stands on the database, so it is closed first.
    m_connected.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void OutputLetterMergeDbTest::init()
{
    m_prompts.clear();
    m_shown.clear();
}

// Besides the forms, this resets the choice callback and the global merge form. Both live outside
// the test object and would otherwise carry over to the next test.
void OutputLetterMergeDbTest::cleanup()
{
    qDeleteAll(m_forms);
    m_forms.clear();
    TCustomzbvMergeProcessForm::ChoiceDialog = {};
    MergeProcessForm.reset();
}

// Returns a form on the first connection that merges by the RTF method. The staff code marks the
// notes it writes. After a change of the database or the letter table, SetupQueries() has to be
// called again, as two of the tests do.
TCustomzbvMergeProcessForm *OutputLetterMergeDbTest::newForm()
{
    auto *form = TForm::Create<TMergeProcessForm>(nullptr);
    m_forms << form;
    form->SetMergeMethod(mmRTF);
    form->SetDocumentdirectory(m_dir.path());
    form->SetNoteStaffCode(QStringLiteral("CLERK"));
    form->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    form->SetupQueries();
    return form;
}

// Counts the member's notes that match an SQL LIKE pattern. Without a percent sign the pattern has
// to fit the whole note, so the callers check the full text and not just a part. The pattern is
// placed in the statement as it is, so it must not hold an apostrophe.
int OutputLetterMergeDbTest::notesOf(int member, const QString &like)
{
    return m_db
        ->queryValue(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE WHERE MEMBER_TABLE_ID = %1 "
                                    "AND NOTE LIKE '%2'")
                         .arg(member)
                         .arg(like))
        .toInt();
}

// Columns are the condition, then the column name and value expected from it. An exclamation mark
// as the column means that the condition must be refused.
void OutputLetterMergeDbTest::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("member key") << "Member.Member_Table_ID=42"
                                << "Member.Member_Table_ID"
                                << "42";
    // Two apostrophes inside the literal stand for one, so the value is O'Brien.
    QTest::newRow("code in apostrophes") << "EMPLOYER.EMPLOYER_CODE = 'O''Brien'"
                                         << "EMPLOYER.EMPLOYER_CODE"
                                         << "O'Brien";
    QTest::newRow("code in double quotes") << "EMPLOYER.EMPLOYER_CODE = \"a\"\"b\""
                                           << "EMPLOYER.EMPLOYER_CODE"
                                           << "a\"b";
    // Inside apostrophes a double quote is an ordinary character and needs no doubling.
    QTest::newRow("double quote inside apostrophes") << "EMPLOYER.EMPLOYER_CODE = 'a\"b'"
                                                     << "EMPLOYER.EMPLOYER_CODE"
                                                     << "a\"b";
    // Blanks alone are accepted and give an empty column and value, which is not the same as a
    // refusal.
    QTest::newRow("empty") << "  "
                           << ""
                           << "";
    // Placed between brackets in a WHERE clause, this text would close the bracket and let every
    // record through.
    QTest::newRow("widened by OR") << "1=1) OR (1=1"
                                   << "!"
                                   << "";
    // It starts like a proper key condition, so the parser has to check the text to its end and
    // not just the beginning.
    QTest::newRow("key with OR") << "Member.Member_Table_ID=5 OR 1=1"
                                 << "!"
                                 << "";
    // The apostrophe in the middle is not doubled, so the literal ends there and the rest is left
    // over.
    QTest::newRow("lone apostrophe") << "EMPLOYER.EMPLOYER_CODE = 'a'b'"
                                     << "!"
                                     << "";
    // A column without its table name is refused, even with a plain number as the value.
    QTest::newRow("unqualified column") << "MEMBER_TABLE_ID = 5"
                                        << "!"
                                        << "";
    // The comment sign would cut off whatever follows the condition in the finished statement.
    QTest::newRow("comment") << "Member.Member_Table_ID=5 --"
                             << "!"
                             << "";
}

void OutputLetterMergeDbTest::conditions()
{
    QFETCH(QString, condition);
    QFETCH(QString, column);
    QFETCH(QString, value);
    if (column == u"!") {
        // Reaching the line after the call means that the condition was let through, which fails
        // the test.
        try {
            lettermerge::ParseRecordCondition(condition);
            QFAIL("accepted");
        } catch (const Exception &e) {
            // The message quotes the condition without its outer blanks, so the expected text is
            // trimmed as well.
            QCOMPARE(e.Message(), mmsg::SConditionRefused.arg(condition.trimmed()));
        }
        return;
    }
    const lettermerge::RecordCondition parsed = lettermerge::ParseRecordCondition(condition);
    QCOMPARE(parsed.Column, column);
    // Compared as text, so one column of expected values serves both number keys and codes.
    QCOMPARE(parsed.Value.toString(), value);
}

// Pairs a letter with a condition on the table it is written for, and names the field that proves
// which record was found.
void OutputLetterMergeDbTest::conditionFindsItsRecord_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("member key") << "WELCOME"
                                << QStringLiteral("Member.Member_Table_ID=%1").arg(m_member)
                                << "LAST_NAME"
                                << "Lee";
    QTest::newRow("O'Brien") << "EMPLOYER NOTICE"
                             << "EMPLOYER.EMPLOYER_CODE = 'O''Brien'"
                             << "EMPLOYER_CODE"
                             << "O'Brien";
    QTest::newRow("a\"b") << "EMPLOYER NOTICE"
                          << "EMPLOYER.EMPLOYER_CODE = 'a\"b'"
                          << "EMPLOYER_CODE"
                          << "a\"b";
}

// Goes beyond the parsing: the condition is run against the database, and the codes with quotes
// must reach their record unchanged.
void OutputLetterMergeDbTest::conditionFindsItsRecord()
{
    QFETCH(QString, letter);
    QFETCH(QString, condition);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    TCustomzbvMergeProcessForm *form = newForm();
    // The letter comes first, because the condition is added to that letter's own query.
    form->SetAutoLetterInfo(letter);
    form->SetupIndividualMergeQuery(condition);
    QCOMPARE(form->RowsInQuery(), 1);
    // The count of one would also fit a wrong record, so the field is compared too.
    QCOMPARE(form->MergeQuery->FieldByName(field)->AsString(), expected);
}

void OutputLetterMergeDbTest::refusedConditionRunsNoSql()
{
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetAutoLetterInfo(QStringLiteral("WELCOME"));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             form->SetupIndividualMergeQuery(QStringLiteral("1=1) OR (1=1")));
    // The query is still closed after the refusal, which shows that the condition was rejected
    // before the statement was opened.
    QVERIFY(!form->MergeQuery->Active());
}

// Both merges report an empty result with the same wording but different types: the group merge
// raises ENoRecordsInQuery, the individual merge must not. A caller can therefore treat an empty
// group differently from a missing record.
void OutputLetterMergeDbTest::noRecordsIndividualAgainstGroup()
{
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetAutoLetterInfo(QStringLiteral("WELCOME"));
    const QString expected = mmsg::SNoRecords.arg(QStringLiteral("WELCOME"));
    try {
        // The condition is well formed, so it passes the parser and fails for want of a matching
        // member.
        form->SetupIndividualMergeQuery(QStringLiteral("Member.Member_Table_ID=-7"));
        QFAIL("no error");
    } catch (const ENoRecordsInQuery &) {
        QFAIL("the individual merge raised the group's error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), expected);
    }
    // A letter whose own query can never return a row, whatever the demo data holds.
    facadetest::run(*m_db, QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, "
                                          "AUTO_LETTER_TYPE_CODE, SELECT_QUERY) VALUES "
                                          "('NOTHING', 'M', 'SELECT * FROM MEMBER WHERE 1 = 0')"));
    form->SetAutoLetterInfo(QStringLiteral("NOTHING"));
    try {
        form->SetupGroupMergeQuery(false);
        QFAIL("no error");
    } catch (const ENoRecordsInQuery &e) {
        QCOMPARE(e.Message(), mmsg::SNoRecords.arg(QStringLiteral("NOTHING")));
    }
    // The letter is of type M and would otherwise turn up in letterListWithAndWithoutMergeType(),
    // which expects exactly two letters of that type.
    facadetest::run(*m_db,
                    QStringLiteral("DELETE FROM AUTO_LETTER WHERE AUTO_LETTER_CODE = 'NOTHING'"));
}

// The same condition is tried twice on one form. First the letter's own limit and the member's key
// exclude each other and no row is left; then the ticked box removes the limit and the member is
// found.
void OutputLetterMergeDbTest::forceMergeDropsTheQueryWhere()
{
    // The dues reminder's own query keeps members up to key 20; this member is not among them.
    const int outside =
        m_db->queryValue(QStringLiteral("SELECT MAX(MEMBER_TABLE_ID) FROM MEMBER")).toInt();
    // Guards the premise: with a highest key of 20 or less the first attempt would succeed and the
    // test would prove nothing.
    QVERIFY(outside > 20);
    const QString condition = QStringLiteral("Member.Member_Table_ID=%1").arg(outside);
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetAutoLetterInfo(QStringLiteral("DUES REMINDER"));
    QVERIFY_THROWS_EXCEPTION(Exception, form->SetupIndividualMergeQuery(condition));
    // This is the Force Merge option. The query has to be set up again for it to take effect.
    form->GroupCriteriaCBX->SetChecked(true);
    form->SetupIndividualMergeQuery(condition);
    QCOMPARE(form->RowsInQuery(), 1);
    QCOMPARE(form->MergeQuery->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(),
             outside);
    // The member's row could also come from a limit changed in some other way, so the statement
    // itself is searched for the old one.
    QVERIFY(!form->MergeQuery->SQL().Text().contains(QStringLiteral("<= 20")));
}

void OutputLetterMergeDbTest::letterListWithAndWithoutMergeType()
{
    QCOMPARE(lettermerge::LetterListSQL(QStringLiteral("Auto_Letter"), false, true),
             QStringList({"Select * FROM Auto_Letter", "Where Auto_Letter_Type_Code = :TYPE1",
                          " and Coalesce(Merge_type, 'B') in ('I', 'B')", "",
                          "Order by Auto_Letter_Code"}));
    // With two types and no MERGE_TYPE column. The list has five entries in both forms, and a line
    // that is not needed stays in its place as an empty string.
    QCOMPARE(lettermerge::LetterListSQL(QStringLiteral("Auto_Letter"), true, false),
             QStringList({"Select * FROM Auto_Letter",
                          "Where Auto_Letter_Type_Code IN ( :TYPE1, :TYPE2)", "", "",
                          "Order by Auto_Letter_Code"}));

    // Reads the codes from the form's list box in the order shown, so the sorting is compared
    // along with the content.
    const auto codes = [](TCustomzbvMergeProcessForm *form) {
        QStringList list;
        for (int i = 0; i < form->LetterLookup->count(); ++i)
            list << form->LetterLookup->ItemValue(i).toString();
        return list;
    };
    // The steward letter is a group letter: not offered for a single record.
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetupAutoLetterList(QStringLiteral("STEW"), QString());
    QCOMPARE(codes(form), QStringList());
    // Two types in one list: the employer and the grievance letter appear together, sorted by code
    // and not by type.
    form->SetupAutoLetterList(QStringLiteral("E"), QStringLiteral("G"));
    QCOMPARE(codes(form), QStringList({"EMPLOYER NOTICE", "GRIEVANCE ACK"}));
    // A letter table without the column lists every letter of the type.
    facadetest::run(*m_db, QStringLiteral("CREATE TABLE OLD_LETTER (AUTO_LETTER_CODE "
                                          "VARCHAR(35), AUTO_LETTER_TYPE_CODE VARCHAR(35), "
                                          "DESCRIPTION VARCHAR(50), CREATE_NOTE CHAR(1))"));
    // No column names are given for the target, so the SELECT has to keep the column order of the
    // CREATE TABLE above.
    facadetest::run(*m_db, QStringLiteral("INSERT INTO OLD_LETTER SELECT AUTO_LETTER_CODE, "
                                          "AUTO_LETTER_TYPE_CODE, DESCRIPTION, CREATE_NOTE FROM "
                                          "AUTO_LETTER"));
    // The new table name takes effect through the second SetupQueries(). Later tests are not
    // touched, as they make new forms.
    form->SetLetterTableName(QStringLiteral("OLD_LETTER"));
    form->SetupQueries();
    form->SetupAutoLetterList(QStringLiteral("STEW"), QString());
    QCOMPARE(codes(form), QStringList({"STEW"}));
    // The note box follows the type being listed: disabled for STEW, enabled again for M below. It
    // has to change in both directions on the same form.
    QVERIFY(!form->NoteCBX->Enabled());
    form->SetupAutoLetterList(QStringLiteral("M"), QString());
    QCOMPARE(codes(form), QStringList({"DUES REMINDER", "WELCOME"}));
    QVERIFY(form->NoteCBX->Enabled());
}

// Checks the wording of a note, then that the form stores it with the member, and last that a
// letter without a member key is refused.
void OutputLetterMergeDbTest::notesTextAndMissingKey()
{
    // Description and additional text are joined with a full stop: "Dues reminder" and "Second
    // notice" become the note that is looked up in the table below.
    QCOMPARE(lettermerge::MergeNoteText(false, QStringLiteral("Dues reminder"),
                                        QStringLiteral("Second notice")),
             QStringLiteral("Letter sent: Dues reminder. Second notice"));
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetAutoLetterInfo(QStringLiteral("DUES REMINDER"));
    form->SetOption(fmsPrint);
    // The notes are written for the rows of this query, so it must be set up before CreateNotes().
    form->SetupIndividualMergeQuery(QStringLiteral("Member.Member_Table_ID=%1").arg(m_member));
    form->CreateNotes();
    QCOMPARE(notesOf(m_member, QStringLiteral("Letter sent: Dues reminder. Second notice")), 1);
    // CLERK is the staff code given in newForm(), so the demo data's notes of other staff do not
    // count here.
    QVERIFY(m_db->queryValue(QStringLiteral("SELECT MAX(NOTE_TABLE_ID) FROM MEMBER_NOTE WHERE "
                                            "STAFF_CODE = 'CLERK'"))
                .toInt() > 1000000);

    form->SetAutoLetterInfo(QStringLiteral("EMPLOYER NOTICE"));
    // The employer letter's query finds its record but has no Member_Table_ID, so there is no
    // member to attach a note to.
    form->SetupIndividualMergeQuery(QStringLiteral("EMPLOYER.EMPLOYER_CODE = 'O''Brien'"));
    try {
        form->CreateNotes();
        QFAIL("no error");
    } catch (const Exception &e) {
        // The two blanks before "when" belong to the message and must match.
        QCOMPARE(e.Message(),
                 QStringLiteral("Merge query for \"EMPLOYER NOTICE\" must include "
                                "Member_Table_ID field  when using Create Notes option."));
    }
}

// Two ways to fail: the viewer breaks off while the letter is being shown, then the database
// refuses one note of a group. In both cases the number of notes has to stay as it was.
void OutputLetterMergeDbTest::failedMergeWritesNoNotes()
{
    const QString note = QStringLiteral("Letter sent: Welcome letter. Welcome pack sent.");
    // Counted beforehand and compared as a difference, since the shared database may already hold
    // such a note.
    const int before = notesOf(m_member, note);
    TCustomzbvMergeProcessForm *form = newForm();
    // One copy is changed and the other kept for the guard below, because the services are global
    // and the recorder has to return for later tests.
    TRTFReportServices services = RTFReportServices();
    const TRTFReportServices saved = services;
    // The failure comes at the last moment, when the letter is already merged and about to be
    // shown.
    services.ShowFile = [](const QString &) { throw Exception(QStringLiteral("viewer failed")); };
    SetRTFReportServices(services);
    const auto restore = qScopeGuard([saved] { SetRTFReportServices(saved); });
    QVERIFY_THROWS_EXCEPTION(
        Exception, form->PrintAutoLetter(QStringLiteral("WELCOME"),
                                         QStringLiteral("Member.Member_Table_ID=%1").arg(m_member),
                                         true, false, true));
    // Notes were asked for, yet none may be there: a note says that the letter was sent, so it has
    // to wait for the letter to succeed.
    QCOMPARE(notesOf(m_member, note), before);

    // A note the database refuses halfway through a group takes the others with it.
    facadetest::run(*m_db, QStringLiteral("ALTER TABLE MEMBER_NOTE ADD CONSTRAINT CHK_LETTER_NOTE "
                                          "CHECK (MEMBER_TABLE_ID <> %1 OR NOTE NOT LIKE "
                                          "'Letter sent: Dues%%')")
                               .arg(m_member));
    // Taken after the constraint is in place. The constraint refuses a note that starts with
    // "Letter sent: Dues" for this one member; the other members' notes would pass.
    const int all = m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE")).toInt();
    form->SetAutoLetterInfo(QStringLiteral("DUES REMINDER"));
    form->SetOption(fmsPrint);
    form->SetupGroupMergeQuery(false);
    // With a single row the test could not show that accepted notes are undone together with the
    // refused one.
    QVERIFY(form->RowsInQuery() > 1);
    QVERIFY_THROWS_EXCEPTION(Exception, form->CreateNotes());
    // The total is compared over the whole table, so a note left behind for some other member
    // would show.
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE")).toInt(), all);
    // Later tests write notes to the same table for the same member.
    facadetest::run(*m_db,
                    QStringLiteral("ALTER TABLE MEMBER_NOTE DROP CONSTRAINT CHK_LETTER_NOTE"));
}

// Label rows of all users share one table and are told apart by the number of the database
// connection. Two forms on two connections fill it in turn, and neither may remove or repeat rows
// of the other.
void OutputLetterMergeDbTest::labelRowsOfTwoConnections()
{
    // The empty second address line still leaves its blanks, hence the two spaces before the line
    // break.
    QCOMPARE(lettermerge::LabelAddress(QStringLiteral("1 Main St"), QString(),
                                       QStringLiteral("Chicago"), QStringLiteral("IL"),
                                       QStringLiteral("60601"), QStringLiteral("1234")),
             QStringLiteral("1 Main St  \r\nChicago, IL 60601 - 1234"));
    // A blank extension counts as none, so the dash is left out too.
    QCOMPARE(lettermerge::LabelPostalCode(QStringLiteral("60601"), QStringLiteral(" ")),
             QStringLiteral("60601"));

    // A second connection to the same database. It gets a CURRENT_CONNECTION of its own, which two
    // forms on one connection would not have.
    auto second = std::make_unique<TDatabase>();
    second->SetAliasName(QStringLiteral("FACADE_TEST"));
    second->SetDatabaseName(QStringLiteral("SECOND"));
    second->Params().SetValues(QStringLiteral("User_Name"), m_db->params().user);
    second->Params().SetValues(QStringLiteral("Password"), m_db->params().password);
    second->Params().SetValues(QStringLiteral("RoleName"), QString());
    second->Open();

    TCustomzbvMergeProcessForm *one = newForm();
    TCustomzbvMergeProcessForm *two = newForm();
    // newForm() has already prepared the queries for the first connection, so they are set up
    // again after the change.
    two->setDatabaseName(QStringLiteral("SECOND"));
    two->SetupQueries();
    one->SetAutoLetterInfo(QStringLiteral("WELCOME"));
    one->SetupIndividualMergeQuery(QStringLiteral("Member.Member_Table_ID=%1").arg(m_member));
    two->SetAutoLetterInfo(QStringLiteral("DUES REMINDER"));
    two->SetupGroupMergeQuery(false);
    // Read before the label runs, as the number of label rows expected from this form.
    const int groupRows = two->RowsInQuery();
    // Both run at once: each replaces only its own connection's rows.
    one->CreateNotesMergeDocuments(QStringLiteral("Label for [first_name] [LAST_NAME]"),
                                   QStringLiteral("MEMBER"));
    // The order one, two, one matters: the last run has to replace the first form's own row while
    // the rows of the second form stay.
    two->CreateNotesMergeDocuments(QString(), QStringLiteral("MEMBER"));
    one->CreateNotesMergeDocuments(QString(), QStringLiteral("MEMBER"));

    // Reads the rows through the form's own connection, because CURRENT_CONNECTION in the
    // statement is evaluated for whoever asks.
    const auto ownRows = [](TCustomzbvMergeProcessForm *form) {
        TSQLQuery rows;
        rows.SetSQLConnection(form->MergeQuery->Database());
        rows.SQL().SetText(QStringLiteral("SELECT MEMBER_TABLE_ID, ADDRESS, FULL_NAME FROM "
                                          "AUTO_BILLING_TEMP_MASTER WHERE REPORT_ID = "
                                          "CURRENT_CONNECTION"));
        rows.Open();
        QStringList list;
        for (; !rows.Eof(); rows.Next())
            list << rows.Fields().Fields(1)->AsString();
        return list;
    };
    const QStringList mine = ownRows(one);
    // One row after two runs: the first one was replaced, not added to.
    QCOMPARE(mine.size(), 1);
    QVERIFY2(mine.first().endsWith(QStringLiteral("60601 - 1234")), qPrintable(mine.first()));
    QCOMPARE(ownRows(two).size(), groupRows);
    // Counts without regard to the connection. With 5 rows in the group the table would hold 6;
    // more would mean leftovers, fewer a loss.
    QCOMPARE(
        m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM AUTO_BILLING_TEMP_MASTER")).toInt(),
        1 + groupRows);
    // The text is stored in capitals while the names keep their own spelling, and the field names
    // in brackets are found in either case. One note is expected, so the second run with an empty
    // text wrote none.
    QCOMPARE(notesOf(m_member, QStringLiteral("LABEL FOR Ann Lee")), 1);
    // The query uses the second connection, and the form lives on until cleanup(), so the query is
    // closed before the connection goes.
    two->MergeQuery->Close();
    second.reset();
}

// One row per kind of record, with the type of letter, the condition a window would pass and the
// line the letter must contain.
void OutputLetterMergeDbTest::letterCommandsPreviewDemoLetters_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    QTest::newRow("member") << "M" << QStringLiteral("Member.Member_Table_ID=%1").arg(m_member)
                            << "Dear Ann Lee,";
    // The join leaves out grievances whose main grievant is not in the member table.
    const int grievance =
        m_db->queryValue(QStringLiteral("SELECT MIN(GRIEVANCE_TABLE_ID) FROM GRIEVANCE G JOIN "
                                        "MEMBER M ON M.MEMBER_TABLE_ID = "
                                        "G.MAIN_GRIEVANT_MEMBER_TABLE_ID"))
            .toInt();
    // The code is read from the demo data instead of being fixed here, so the expected text
    // follows the chosen grievance.
    const QString code = m_db->queryValue(QStringLiteral("SELECT GRIEVANCE_CODE FROM GRIEVANCE "
                                                         "WHERE GRIEVANCE_TABLE_ID = %1")
                                              .arg(grievance))
                             .toString();
    QTest::newRow("grievance") << "G"
                               << QStringLiteral("Grievance.Grievance_Table_ID=%1").arg(grievance)
                               << "Grievance " + code + ",";
    QTest::newRow("employer") << "E"
                              << "EMPLOYER.EMPLOYER_CODE = 'O''Brien'"
                              << "To Employer O'Brien,";
}

// Follows the path of a letter command: engine, global form, choice of letter, merge, viewer. The
// choice is made by a callback in place of the dialog, and the recorder receives the result.
void OutputLetterMergeDbTest::letterCommandsPreviewDemoLetters()
{
    QFETCH(QString, group);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    // The commands reach the form through the installed engine, as the windows do.
    MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
    // Confirms that the engine delivers this kind of form; the choice callback below is called
    // with a reference to it.
    auto *form = dynamic_cast<TCustomzbvMergeProcessForm *>(MergeProcessForm.get());
    QVERIFY(form);
    MergeProcessForm->SetMergeMethod(mmRTF);
    MergeProcessForm->SetDocumentdirectory(m_dir.path());
    MergeProcessForm->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    MergeProcessForm->SetLetterTableName(QStringLiteral("Auto_Letter"));
    // Answers for the user: takes the first entry of the group, ticks Preview so that the letter
    // goes to the viewer, and agrees only if the list holds a letter.
    TCustomzbvMergeProcessForm::ChoiceDialog = [](TCustomzbvMergeProcessForm &Form, bool, bool,
                                                  bool) {
        Form.MergeGroup->SetItemIndex(0);
        Form.PreviewCBX->SetChecked(true);
        return Form.LetterLookup->count() > 0;
    };
    MergeProcessForm->ChooseAndPrintAutoLetter(group, condition, nullptr, false, false);
    // Exactly one file for one record, checked before first() is used on the list.
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().contains(expected), qPrintable(m_shown.first()));

    // Needs the member prepared in initTestCase(), so it runs with that data row alone.
    if (group == u"M") {
        // The steward list's merge: the letter over the list's own statement and its date.
        m_shown.clear();
        // Makes the member an active steward whether or not a row exists, since the procedure used
        // below returns active stewards.
        facadetest::run(*m_db, QStringLiteral("UPDATE OR INSERT INTO STEWARD (MEMBER_TABLE_ID, "
                                              "ACTIVE_STEWARD) VALUES (%1, 'T') MATCHING "
                                              "(MEMBER_TABLE_ID)")
                                   .arg(m_member));
        // Here the caller supplies the whole statement and its date parameter by name, and the
        // letter's own query is not what selects the rows. The member key in the WHERE keeps the
        // result to one letter.
        MergeProcessForm->PrintAutoLetterCustom(
            QStringLiteral("STEW"),
            QStringLiteral("SELECT * FROM GET_ACTIVE_STEWARDS (:AS_OF) WHERE MEMBER_TABLE_ID = "
                           "%1 ORDER BY LAST_NAME, FIRST_NAME, MIDDLE_INIT")
                .arg(m_member),
            {{QStringLiteral("AS_OF"), QDate::currentDate()}}, true);
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().contains(QStringLiteral("Dear Ann Lee,")),
                 qPrintable(m_shown.first()));
    }
}

// Both rows end in the program's own preview. They differ in how the desktop fails: the opener
// starts and reports an error, or it cannot be started at all.
void OutputLetterMergeDbTest::letterPreviewWithoutDesktopProgram_data()
{
    QTest::addColumn<bool>("opener"); // a stand-in xdg-open that finds no program, or none
    QTest::newRow("the desktop's opener finds no program for letters") << true;
    QTest::newRow("no desktop opener at all") << false;
}

// With Preview ticked the merged letter goes to the desktop; a desktop with no program for it
// shows the letter in the program's own print preview, which restores to a usable size.
void OutputLetterMergeDbTest::letterPreviewWithoutDesktopProgram()
{
    QFETCH(bool, opener);
    // Brings back the real viewer in place of the recorder, which would otherwise swallow the
    // letter.
    output::InstallLetterServices();
    // Puts the recorder back however the test ends.
    const auto backToRecorder = qScopeGuard([this] { recordShownLetters(); });
    QTemporaryDir bin;
    if (opener) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The failure is told by the exit code; the program can start the opener without trouble
        // and learns of it afterwards.
        script.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
        // Closed before it is made executable and run, as a script still open for writing cannot
        // be started on Linux.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // With an opener the test's folder goes in front of the usual path and hides an installed
    // xdg-open. Without one the path is the empty folder alone, so no program is found.
    qputenv("PATH", bin.path().toLocal8Bit() + (opener ? ':' + path : QByteArray()));
    // Covers an early end of the test. On the normal way the path is put back sooner, further
    // down.
    const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });

    MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
    MergeProcessForm->SetMergeMethod(mmRTF);
    MergeProcessForm->SetDocumentdirectory(m_dir.path());
    MergeProcessForm->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    MergeProcessForm->SetLetterTableName(QStringLiteral("Auto_Letter"));
    // The same answers as a user who picks the first letter and ticks Preview; Preview is what
    // sends the letter to the viewer.
    TCustomzbvMergeProcessForm::ChoiceDialog = [](TCustomzbvMergeProcessForm &Form, bool, bool,
                                                  bool) {
        Form.MergeGroup->SetItemIndex(0);
        Form.PreviewCBX->SetChecked(true);
        return Form.LetterLookup->count() > 0;
    };
    MergeProcessForm->ChooseAndPrintAutoLetter(
        QStringLiteral("M"), QStringLiteral("Member.Member_Table_ID=%1").arg(m_member), nullptr,
        false, false);
    // Needed before the checks, because pdftotext is looked up through the same path.
    qputenv("PATH", path);
    // The program opens the dialog by itself and returns no pointer, so it is searched for among
    // the visible top-level windows.
    const auto findPreview = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(widget))
                if (preview->isVisible())
                    return preview;
        return static_cast<QPrintPreviewDialog *>(nullptr);
    };
    // Waits with the event loop running, since the dialog may appear some time after the command
    // has returned.
    QTRY_VERIFY_WITH_TIMEOUT(findPreview(), 10000);
    // A guarded pointer: it turns null if the dialog is deleted, and the closing guard below tests
    // for that.
    QPointer<QPrintPreviewDialog> preview = findPreview();
    const auto closePreview = qScopeGuard([&preview] {
        if (preview)
            preview->close();
    });
    // The change to the own preview has to happen quietly, without an error box about the missing
    // program.
    QVERIFY2(m_prompts.messageTexts().isEmpty(), qPrintable(m_prompts.messageTexts().join('|')));
    QVERIFY(preview->isMaximized());

    // What the preview draws is the merged letter.
    QPrinter pdf(QPrinter::HighResolution);
    // The preview's pages cannot be read as text, so they are printed to a PDF file and that is
    // converted.
    const QString file = m_dir.filePath(QStringLiteral("preview.pdf"));
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file);
    // This is the signal with which the dialog asks for its pages. Sent with another printer, it
    // makes the same drawing code write to the file.
    emit preview->paintRequested(&pdf);
    QProcess text;
    // The dash sends the text to standard output instead of a file.
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains(QStringLiteral("Dear Ann Lee,")), qPrintable(words));

    // Restore gives a window to work in, and the page at a readable zoom.
    preview->showNormal();
    // The window system may carry out the change later, so the state is polled and not read once.
    QTRY_VERIFY(!preview->isMaximized());
    // Measured against the screen the dialog is on, without panels. On 1920 by 1080 free pixels
    // the window must be at least 960 by 540.
    const QSize available = preview->screen()->availableGeometry().size();
    QVERIFY2(preview->width() >= available.width() / 2 &&
                 preview->height() >= available.height() / 2,
             qPrintable(QStringLiteral("%1x%2").arg(preview->width()).arg(preview->height())));
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    // Lets the pending resize reach the page view, whose zoom is read next.
    QCoreApplication::processEvents();
    // A factor of 1 is full size, so the page has to be shown at a quarter of it or more.
    QVERIFY2(pages->zoomFactor() >= 0.25, qPrintable(QString::number(pages->zoomFactor())));
}

// With Qt Widgets in use this macro creates a QApplication, which the forms and the preview dialog
// require.
QTEST_MAIN(OutputLetterMergeDbTest)
#include "tst_output_lettermerge_db.moc"
