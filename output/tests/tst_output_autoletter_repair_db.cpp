// The automatic-letter list's repair of an AUTO_LETTER table made by an older program, on a
// scratch table of an embedded database: an administrator gets the missing columns (and a new
// table when there is none and he agrees), a plain user gets the message and an unchanged table,
// and a table that lacks only the wizard's RECIPIENTS is left to the wizard.

#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "output/AutoLetterChoice.h"
#include "output/OutputInstall.h"
#include "output/core/AutoLetterTemplates.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Forms.h"

#include <QtTest>

using testsupport::TestDatabase;
namespace almsg = autoletter_messages;

namespace {

/// The template table as an older program left it: no e-mail body, merge type or recipients.
const char *const SOldLetterTable = "CREATE TABLE AUTO_LETTER (AUTO_LETTER_CODE VARCHAR(35) NOT "
                                    "NULL PRIMARY KEY, DESCRIPTION VARCHAR(50), FREQUENCY "
                                    "VARCHAR(35), REMINDER_DAY VARCHAR(10), NEXT_PRINT_DATE "
                                    "TIMESTAMP, METHOD VARCHAR(10), SELECT_QUERY BLOB SUB_TYPE "
                                    "TEXT, QUERY_FILE VARCHAR(255), SOURCE_FILE VARCHAR(255), "
                                    "DESTINATION_FILE VARCHAR(255), AUTO_LETTER_TYPE_CODE "
                                    "VARCHAR(35), EMAIL_ADDRESS_FIELDNAME VARCHAR(80), "
                                    "EMAIL_SUBJECT_LINE VARCHAR(50), EMAIL_AS_ATTACHMENT CHAR(1), "
                                    "CREATE_NOTE CHAR(1), NOTE_TYPE_CODE VARCHAR(35), NOTE_TEXT "
                                    "VARCHAR(255)%1)";

} // namespace

// The scratch database and the main form last for the whole run, while the INI and utility objects
// are made anew for each case. A case builds its own AUTO_LETTER with makeOldTable, opens the list
// through openList and reads the resulting schema back with columns, so the cases do not depend on
// their order.
class AutoLetterRepairDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void administratorAddsTheMissingColumns();
    void plainUserChangesNothing();
    void missingTableCreatedWhenAgreed_data();
    void missingTableCreatedWhenAgreed();
    void onlyRecipientsMissingIsLeftToTheWizard();

private:
    void makeOldTable(const QString &extraColumns = QString());
    QStringList columns() const;
    /// Opens the list as `user`; the error it raised, or empty.
    QString openList(const QString &user);

    // Used to set up and check the table; its file and password also serve the connection that
    // openList makes.
    std::unique_ptr<TestDatabase> m_db;
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
};

void AutoLetterRepairDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    InstallOutput();
    m_db = std::make_unique<TestDatabase>();
    m_main = new TForm();
    m_main->SetFormStyle(fsMDIForm);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
}

void AutoLetterRepairDbTest::cleanupTestCase()
{
    // The application lets go of the main form before it is deleted, so it is not left with a
    // dangling pointer.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_db.reset();
    SetPromptService(nullptr);
}

void AutoLetterRepairDbTest::init()
{
    // Both are globals that the program code reaches directly, so they must exist before a list is
    // opened.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
}

void AutoLetterRepairDbTest::cleanup()
{
    // The globals go before the checks, because a failing QVERIFY2 returns at once and would skip
    // the deletes.
    delete FormUtility;
    delete INIForm;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // A prompt that was expected but not asked fails the case as well.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void AutoLetterRepairDbTest::makeOldTable(const QString &extraColumns)
{
    // Dropping a table that does not exist would be an error, and the cases that remove the table
    // can leave none behind.
    if (m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                        "RDB$RELATION_NAME = 'AUTO_LETTER'"))
            .toInt() > 0)
        facadetest::run(*m_db, QStringLiteral("DROP TABLE AUTO_LETTER"));
    // The extra columns land straight after the last column's type, so the text must begin with a
    // comma or be empty.
    facadetest::run(*m_db, QString::fromLatin1(SOldLetterTable).arg(extraColumns));
    facadetest::run(*m_db, QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, "
                                          "DESCRIPTION) VALUES ('OLD', 'Kept letter')"));
    // Dropping the table took its grants along, so the plain user's right to read is given again.
    // He gets no more than SELECT.
    facadetest::run(*m_db, QStringLiteral("GRANT SELECT ON AUTO_LETTER TO USER TYPIST"));
}

// Reads the names in column order from the system tables, where they are padded with blanks, hence
// the TRIM. A missing table gives an empty list, not an error.
QStringList AutoLetterRepairDbTest::columns() const
{
    QStringList names;
    for (const QStringList &row :
         m_db->queryRows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                        "WHERE RDB$RELATION_NAME = 'AUTO_LETTER' ORDER BY "
                                        "RDB$FIELD_POSITION")))
        names << row.first();
    return names;
}

QString AutoLetterRepairDbTest::openList(const QString &user)
{
    // The program's connection, signed in as `user`.
    facadetest::ProgramFolder folder;
    // Maps the alias to the scratch database file, so that the connection below is opened by alias
    // as the program does it.
    facadetest::ProgramFolder::write(
        folder.runTimeFile(),
        QStringLiteral("[Aliases]\nFACADE_TEST=%1\n[Dialect]\nFACADE_TEST=3\n")
            .arg(m_db->params().database));
    TDatabase database;
    database.SetAliasName(QStringLiteral("FACADE_TEST"));
    database.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    database.Params().SetValues(QStringLiteral("User_Name"), user);
    database.Params().SetValues(QStringLiteral("Password"), m_db->params().password);
    database.Params().SetValues(QStringLiteral("RoleName"), QString());
    // This stands outside the try block: a failed sign-in escapes as an exception and is not
    // mistaken for an error of the list.
    database.Open();
    try {
        // The form is destroyed on leaving the try block, while the database declared above it is
        // still there.
        std::unique_ptr<TForm> list(
            CreateFormOf(FindFormClass(QStringLiteral("TAutoLetterChoiceForm")), m_main));
        auto *choice = qobject_cast<TAutoLetterChoiceForm *>(list.get());
        if (!choice)
            return QStringLiteral("no list");
        // Success means exactly one row, the letter OLD that makeOldTable inserts. Another count
        // or caption gives a text that the cases can compare.
        if (choice->DBListViewer->ItemCount() != 1 ||
            choice->DBListViewer->Items(0)->Caption() != QLatin1String("OLD"))
            return QStringLiteral("the old letter is not listed");
    } catch (const EAbort &) {
        // Handled ahead of Exception so that a quiet abort gives a fixed text, which the "no"
        // answer is checked against.
        return QStringLiteral("abort");
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

void AutoLetterRepairDbTest::administratorAddsTheMissingColumns()
{
    makeOldTable();
    // An empty text says that the list opened and showed the old letter. No prompt is scripted, so
    // a question or message here would fail the case in cleanup.
    QCOMPARE(openList(m_db->params().user), QString());
    const QStringList after = columns();
    for (const char *name : {"MESSAGE_TEXT", "MERGE_TYPE", "RECIPIENTS"})
        QVERIFY2(after.contains(QLatin1String(name)), name);
    // The repair must alter the table in place, as a table made anew would have lost this row. The
    // sub-type is then read through RDB$FIELDS, because a column's type is held by the field its
    // RDB$FIELD_SOURCE names.
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT DESCRIPTION FROM AUTO_LETTER")).toString(),
             QStringLiteral("Kept letter"));
    // The schema script's types: the message is text, the merge type one character.
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT F.RDB$FIELD_SUB_TYPE FROM "
                                             "RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                             "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE "
                                             "R.RDB$RELATION_NAME = 'AUTO_LETTER' AND "
                                             "R.RDB$FIELD_NAME = 'MESSAGE_TEXT'"))
                 .toInt(),
             1);
}

void AutoLetterRepairDbTest::plainUserChangesNothing()
{
    makeOldTable();
    const QStringList before = columns();
    // The message must be scripted before the list opens, since openList returns only after it was
    // answered.
    m_prompts.expectMessage(mrOk, almsg::SFieldsMissing);
    const QString error = openList(QStringLiteral("TYPIST"));
    QVERIFY2(!error.isEmpty(), "the list opened");
    // The names are compared in column order, so an added, dropped or moved column would show.
    QCOMPARE(columns(), before);
}

void AutoLetterRepairDbTest::missingTableCreatedWhenAgreed_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(mrYes);
    QTest::newRow("no") << int(mrNo);
}

void AutoLetterRepairDbTest::missingTableCreatedWhenAgreed()
{
    QFETCH(int, answer);
    makeOldTable();
    // Building the table first and then dropping it gives the same start whether or not the case
    // before left one.
    facadetest::run(*m_db, QStringLiteral("DROP TABLE AUTO_LETTER"));
    m_prompts.expectMessage(TModalResult(answer), almsg::SCreateFromScratch);
    const QString error = openList(m_db->params().user);
    QVERIFY(m_prompts.messageTexts().first().startsWith(almsg::SProblemOpening));
    if (answer == mrNo) {
        QCOMPARE(error, QStringLiteral("abort"));
        QVERIFY(columns().isEmpty());
        // Puts a table back after the refusal, so the database is not left without one.
        makeOldTable();
        return;
    }
    // The new table is empty: the list cannot find the old letter.
    QCOMPARE(error, QStringLiteral("the old letter is not listed"));
    QStringList expected = autoletters::ListEditFields();
    expected << QStringLiteral("RECIPIENTS");
    QStringList made = columns();
    // Both sides are sorted because only the set of columns matters here, not their positions.
    expected.sort();
    made.sort();
    QCOMPARE(made, expected);
}

void AutoLetterRepairDbTest::onlyRecipientsMissingIsLeftToTheWizard()
{
    // With these two columns added, RECIPIENTS is the one repairable column still absent. The list
    // must open without adding it and without asking anything.
    makeOldTable(QStringLiteral(", MESSAGE_TEXT BLOB SUB_TYPE TEXT, MERGE_TYPE CHAR(1)"));
    QCOMPARE(openList(m_db->params().user), QString());
    QVERIFY(!columns().contains(QStringLiteral("RECIPIENTS")));
}

// The list is a real form, so the run needs the full application object and not only an event
// loop.
QTEST_MAIN(AutoLetterRepairDbTest)
#include "tst_output_autoletter_repair_db.moc"
