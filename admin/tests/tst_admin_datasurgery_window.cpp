// The data-surgery console on a real database: a statement rolled back leaves nothing and a
// committed one stays; the close question after executed statements; saved statements kept
// between windows; a table with an odd name browsed and edited; the member page listing the
// tables keyed by the member with their counts.

#include "admin/DataSurgery.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/DebugMode.h"

#include <QTableWidget>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Drives the data-surgery window through its own controls on a real test database, with the
// answers to its prompts scripted. initTestCase() makes the tables and the one connection that the
// windows share; open() builds a window on it, submit() runs a statement there, and count() looks
// at the result from outside that connection. A prompt must be queued before the click that raises
// it, and cleanup() fails a test that met an unexpected one. Exceptions from the window are
// gathered in m_errors, which a test has to look at itself. The database and the settings folder
// last for the whole run, so what one test commits or saves is there for the next.
class AdminDataSurgeryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rolledBackOrCommitted_data();
    void rolledBackOrCommitted();
    void closeAsksOnlyAfterExecutedStatements();
    void savedStatementsKeptBetweenWindows();
    void oddTableNameBrowsedAndEdited();
    void memberPageListsKeyedTables();
    void dumpWritesTheGridRows();
    void statementsAreLoggedWithUserAndTime();
    void screenshot();

private:
    TCustDataSurgeryForm *open();
    void submit(TCustDataSurgeryForm *form, const QString &sql);
    int count(const QString &sql);

    // Declared before m_connected: members are destroyed in reverse order, so the connection goes
    // before its database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_connected;
    // One folder for the whole run, holding the saved statements and the log file.
    QTemporaryDir m_settings;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    // Turns null when a test deletes its window itself, so cleanup() does not delete it twice.
    QPointer<TCustDataSurgeryForm> m_form;
};

void AdminDataSurgeryWindowTest::initTestCase()
{
    InstallDataSurgeryForm();
    SetPromptService(&m_prompts);
    // Puts the text of an exception into a list instead of a message, so a failing statement does
    // not stop the run.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    // The MEMBER_TABLE_ID column is what brings this table onto the member page; the two rows
    // below belong to member 7.
    run(*m_db, "CREATE TABLE SURGERY_DETAIL (ID INTEGER NOT NULL PRIMARY KEY, "
               "MEMBER_TABLE_ID INTEGER, NOTE VARCHAR(20))");
    // The blank and the mixed case make both names valid only in double quotes.
    run(*m_db, "CREATE TABLE \"Odd Table\" (ID INTEGER NOT NULL PRIMARY KEY, \"Va lue\" "
               "VARCHAR(20))");
    // The only member: queries on MEMBER expect one record, and the member page shows the '123'.
    run(*m_db, "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME) VALUES (7, '123', "
               "'SEVEN')");
    // The column's name marks its values as secret for the statement log.
    run(*m_db, "CREATE TABLE SURGERY_LOGIN (ID INTEGER NOT NULL PRIMARY KEY, "
               "LOGIN_PASSWORD VARCHAR(40))");
    run(*m_db, "INSERT INTO SURGERY_DETAIL VALUES (1, 7, 'a')");
    run(*m_db, "INSERT INTO SURGERY_DETAIL VALUES (2, 7, 'b')");
    run(*m_db, "INSERT INTO \"Odd Table\" VALUES (1, 'old')");
    m_connected = std::make_unique<Connected>(*m_db);
}

void AdminDataSurgeryWindowTest::cleanupTestCase()
{
    m_connected.reset();
    // m_prompts dies with this object, so the global pointer to it is taken back first.
    SetPromptService(nullptr);
}

void AdminDataSurgeryWindowTest::init()
{
    m_prompts.clear();
    m_errors.clear();
}

void AdminDataSurgeryWindowTest::cleanup()
{
    // A failed check leaves its test early, perhaps with a transaction open. It is rolled back
    // here because the next test uses the same connection.
    if (m_form) {
        if (m_connected->database->InTransaction())
            m_connected->database->Rollback();
        delete m_form;
    }
    // Comes last, so that the window is already gone if this check fails.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

TCustDataSurgeryForm *AdminDataSurgeryWindowTest::open()
{
    auto *form = qobject_cast<TCustDataSurgeryForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TDataSurgeryForm")), nullptr));
    // Keeps the statements in the test's own folder, where the next window finds them again.
    form->SetSavedStatementsPath(m_settings.filePath("DSurg.cds"));
    // Called by name through the meta-object, so a changed signature of InitDatabase shows only at
    // run time.
    QMetaObject::invokeMethod(form, "InitDatabase",
                              Q_ARG(QString, m_connected->database->DatabaseName()),
                              Q_ARG(QObject *, m_connected->database.get()));
    m_form = form;
    return form;
}

void AdminDataSurgeryWindowTest::submit(TCustDataSurgeryForm *form, const QString &sql)
{
    form->PageControl->SetActivePage(form->SQLSheet);
    form->SQLMemo->SetText(sql);
    // Only an executed statement is confirmed with a message; a query just shows its rows. The
    // expectation must therefore follow the same rule as the window.
    if (!admin::IsQueryStatement(sql))
        m_prompts.expectMessage(mrOk, admin_messages::SSubmitted);
    form->SubmitBtn->Click();
}

// Does not use the window's connection, so it sees a change only after the commit: 0 for row 50
// before CommitBtn is clicked, 1 after.
int AdminDataSurgeryWindowTest::count(const QString &sql)
{
    return m_db->queryValue(sql).toInt();
}

void AdminDataSurgeryWindowTest::rolledBackOrCommitted_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("roll back") << false;
    QTest::newRow("commit") << true;
}

void AdminDataSurgeryWindowTest::rolledBackOrCommitted()
{
    QFETCH(bool, commit);
    TCustDataSurgeryForm *form = open();
    QVERIFY(!form->CommitBtn->isEnabled());
    submit(form, "INSERT INTO SURGERY_DETAIL VALUES (50, 8, 'new')");
    QVERIFY(m_errors.isEmpty());
    QVERIFY(form->CommitBtn->isEnabled() && form->RollbackBtn->isEnabled());
    // The window sees its own change inside the open transaction; nobody else does yet.
    submit(form, "select * from SURGERY_DETAIL where ID = 50");
    QCOMPARE(form->DataQuery->RecordCount(), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM SURGERY_DETAIL WHERE ID = 50"), 0);
    (commit ? form->CommitBtn : form->RollbackBtn)->Click();
    // Either button ends the transaction, and with it the reason to offer them.
    QVERIFY(!form->CommitBtn->isEnabled());
    QVERIFY(!m_connected->database->InTransaction());
    QCOMPARE(count("SELECT COUNT(*) FROM SURGERY_DETAIL WHERE ID = 50"), commit ? 1 : 0);
    // The table is shared: dumpWritesTheGridRows() expects exactly rows 1 and 2.
    if (commit)
        run(*m_db, "DELETE FROM SURGERY_DETAIL WHERE ID = 50");
}

void AdminDataSurgeryWindowTest::closeAsksOnlyAfterExecutedStatements()
{
    // Only queries: the transaction is rolled back without a question.
    TCustDataSurgeryForm *form = open();
    submit(form, "select * from MEMBER");
    // A plain select opens a transaction too, so closing always has one to end here.
    QVERIFY(m_connected->database->InTransaction());
    // CloseQuery() only asks whether the window may close. The window stays, so it can be asked
    // again further down.
    QVERIFY(form->CloseQuery());
    QVERIFY(!m_connected->database->InTransaction());
    delete form;

    // After an executed statement: Cancel keeps the window and its transaction; No rolls back.
    form = open();
    submit(form, "UPDATE SURGERY_DETAIL SET NOTE = 'changed' WHERE ID = 1");
    // Only part of the message is given; its ending is checked separately below.
    m_prompts.expectMessage(mrCancel, "Pending database changes exist");
    QVERIFY(!form->CloseQuery());
    QVERIFY(m_connected->database->InTransaction());
    QVERIFY(m_prompts.messageTexts().last().endsWith("return to the Data Surgery form"));
    m_prompts.expectMessage(mrNo, "Pending database changes exist");
    QVERIFY(form->CloseQuery());
    QVERIFY(!m_connected->database->InTransaction());
    // The answer No let the window close and also undid the update.
    QCOMPARE(count("SELECT COUNT(*) FROM SURGERY_DETAIL WHERE NOTE = 'changed'"), 0);
    // The flag stays: a later transaction of only queries still asks.
    submit(form, "select * from MEMBER");
    m_prompts.expectMessage(mrYes, "Pending database changes exist");
    QVERIFY(form->CloseQuery());
    // Makes sure that the last question was really asked: an answer left over would still be
    // pending.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void AdminDataSurgeryWindowTest::savedStatementsKeptBetweenWindows()
{
    // Earlier tests ran statements with the same file, while "1 of 1 (New)" needs an empty list.
    QFile::remove(m_settings.filePath("DSurg.cds"));
    TCustDataSurgeryForm *form = open();
    QCOMPARE(form->SQLMemo->Text(), admin::SWriteSqlHere);
    QCOMPARE(form->SQLCountLabel->Caption(), QStringLiteral("1 of 1 (New)"));
    // The placeholder runs (and fails at the server) but is never saved.
    form->PageControl->SetActivePage(form->SQLSheet);
    // Clicked directly: submit() would expect the confirmation, which a failing statement does not
    // bring.
    form->SubmitBtn->Click();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(form->SavedStatements().isEmpty());
    // Ctrl+Enter in the editor submits without adding a line break.
    form->SQLMemo->SetText("\n select * from MEMBER \n");
    QTest::keyClick(form->SQLMemo, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(form->DataQuery->RecordCount(), 1);
    submit(form, "select * from MEMBER");
    // The same text was run before with blanks and line breaks around it. One entry for both shows
    // that these are cut off before storing.
    QCOMPARE(form->SavedStatements(), QStringList({"select * from MEMBER"}));
    // A stored statement re-run unchanged adds nothing.
    form->PriorBtn->Click();
    // Without "(New)" the label stands for a stored statement rather than a fresh one.
    QCOMPARE(form->SQLCountLabel->Caption(), QStringLiteral("1 of 1"));
    form->SubmitBtn->Click();
    QCOMPARE(form->SavedStatements().size(), 1);
    // The queries left a transaction open; it is ended before the window goes.
    form->RollbackBtn->Click();
    delete form;

    form = open();
    QCOMPARE(form->SavedStatements(), QStringList({"select * from MEMBER"}));
    m_prompts.expectMessage(mrOk, admin_messages::SEraseAll);
    form->ClearAllBtn->Click();
    QVERIFY(form->SavedStatements().isEmpty());
    // Read from the file again, since an empty list in the window would not prove that the erasing
    // was stored.
    QVERIFY(admin::LoadSavedStatements(m_settings.filePath("DSurg.cds")).isEmpty());
}

void AdminDataSurgeryWindowTest::oddTableNameBrowsedAndEdited()
{
    TCustDataSurgeryForm *form = open();
    const int at = form->TableCombo->Items().indexOf("Odd Table");
    QVERIFY2(at >= 0, qPrintable(form->TableCombo->Items().join(',')));
    form->TableCombo->SetItemIndex(at);
    // Qt emits this signal only for a choice made by the user, so after setting the index in code
    // the test sends it.
    emit form->TableCombo->activated(at);
    QVERIFY(m_errors.isEmpty());
    TQuery *q = form->DataTableQuery;
    QVERIFY(q->Active());
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(form->RecordLabel->Caption(), QStringLiteral("1 Recs"));
    q->Edit();
    // The field is looked up by its bare name; the quotes belong to SQL only.
    q->FieldByName("Va lue")->SetAsString("new");
    q->Post();
    // The posted edit is visible outside without a click on CommitBtn, unlike a statement run on
    // the SQL page.
    QCOMPARE(count("SELECT COUNT(*) FROM \"Odd Table\" WHERE \"Va lue\" = 'new'"), 1);
}

void AdminDataSurgeryWindowTest::memberPageListsKeyedTables()
{
    TCustDataSurgeryForm *form = open();
    form->SetupForMember(7);
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(form->PageControl->ActivePage(), form->MemberSheet);
    QCOMPARE(form->SSNEdit->Text(), QStringLiteral("123"));
    QTableWidget *grid = form->TableGrid;
    int detailRow = -1;
    for (int i = 0; i < grid->rowCount(); ++i) {
        // The member's own table has the key column as well but must not be listed among its
        // details.
        QVERIFY(grid->item(i, 0)->text() != "MEMBER");
        if (grid->item(i, 0)->text() == "SURGERY_DETAIL")
            detailRow = i;
    }
    QVERIFY(detailRow >= 0);
    // The tables of the regular schema must be listed too, not just the one made for this test.
    QVERIFY(grid->rowCount() > 5);
    form->ShowCountsBtn->Click();
    QCOMPARE(grid->item(detailRow, 1)->text(), QStringLiteral("2"));
    // Filtered rows are hidden, not removed, so detailRow keeps its meaning. The loop checks both
    // directions: hidden exactly when the count is "0".
    form->RecsCB->SetChecked(true);
    for (int i = 0; i < grid->rowCount(); ++i)
        QVERIFY2(grid->isRowHidden(i) == (grid->item(i, 1)->text() == "0"),
                 qPrintable(grid->item(i, 0)->text() + " " + grid->item(i, 1)->text()));
    QVERIFY(!grid->isRowHidden(detailRow));
    // Typing picks the nearest table, Enter shows its rows for the member.
    QTest::keyClicks(grid, "surg");
    // SURGERY_LOGIN begins the same way but has no member key, so it is not in the grid to
    // compete.
    QCOMPARE(grid->currentRow(), detailRow);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(form->MemberDetailQuery->RecordCount(), 2);
    QCOMPARE(form->DetailLabel->Caption(), QStringLiteral("Detail Data: SURGERY_DETAIL"));
}

void AdminDataSurgeryWindowTest::dumpWritesTheGridRows()
{
    TCustDataSurgeryForm *form = open();
    submit(form, "select ID, NOTE from SURGERY_DETAIL order by ID");
    QTemporaryDir dir;
    const QString file = dir.filePath("rows.txt");
    // The dialog as it opens, accepted unchanged, writes the rows.
    TDumpType preset = dtHTML;
    bool delimiterEnabled = false;
    // Takes the place of showing the dialog; true means accepted. The box for displaying the file
    // must be off by default, otherwise this cancels the dump and the checks below fail.
    form->RunDumpDialog = [&](TDumpDlg &dialog) {
        preset = dialog.Kind();
        delimiterEnabled = dialog.DelimiterRG->isEnabled();
        return !dialog.DisplayCB->Checked();
    };
    // The prompts are queued in the order in which the dump raises them: first the file, then the
    // closing message.
    m_prompts.expectFile(file);
    m_prompts.expectMessage(mrOk, "Dump complete!");
    form->DumpBtn->Click();
    QVERIFY(m_errors.isEmpty());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The dialog starts with a bar as delimiter, whereas DumpBytes() called without one uses a
    // comma.
    QCOMPARE(written.readAll(), QByteArray("ID|NOTE\r\n1|a\r\n2|b\r\n"));
    // preset began as dtHTML, so this also proves that the dialog function ran.
    QCOMPARE(preset, dtDelimitedText);
    QVERIFY(delimiterEnabled);
    // Every kind the dialog offers writes its file; none is offered that cannot.
    const QStringList kinds = TDumpDlg().FormatRG->Items();
    QVERIFY(!kinds.contains("Native Database Table"));
    for (int item = 0; item < kinds.size(); ++item) {
        // The item is captured by value; the function is replaced on each turn before the click
        // that calls it.
        form->RunDumpDialog = [item](TDumpDlg &dialog) {
            dialog.FormatRG->SetItemIndex(item);
            dialog.DisplayCB->SetChecked(false);
            return true;
        };
        const QString kindFile = dir.filePath(QStringLiteral("kind%1").arg(item));
        m_prompts.expectFile(kindFile);
        m_prompts.expectMessage(mrOk, "Dump complete!");
        form->DumpBtn->Click();
        QVERIFY2(m_errors.isEmpty(), qPrintable(kinds.at(item) + ": " + m_errors.join(',')));
        QVERIFY2(QFileInfo(kindFile).size() > 0, qPrintable(kinds.at(item)));
    }
}

void AdminDataSurgeryWindowTest::statementsAreLoggedWithUserAndTime()
{
    // The log keeps the console's statements even out of debug mode.
    TzbvFileLogger logger(m_settings.path());
    const QString logFile = m_settings.filePath("debug.txt");
    logger.SetFileName(logFile);
    logger.GlobalDebug = false;
    DebugLogger = &logger;
    SetDebugUserNameProvider([] { return QStringLiteral("SURGEON"); });
    // A fixed clock lets the stamp in the log be compared exactly.
    m_connected->folder.environment.setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Declared after the logger, so it runs first on leaving, even after a failed check, and the
    // global pointer never refers to a destroyed logger.
    const auto restore = qScopeGuard([] {
        DebugLogger = nullptr;
        SetDebugUserNameProvider({});
    });

    TCustDataSurgeryForm *form = open();
    submit(form, "select NOTE from SURGERY_DETAIL where ID = 2");
    submit(form, "insert into SURGERY_LOGIN (ID, LOGIN_PASSWORD) values (1, 'Tr0ub4dor&3')");
    form->CommitBtn->Click();
    // The row really went in, so masking touches the log text and not the statement that runs.
    QCOMPARE(count("select count(*) from SURGERY_LOGIN"), 1);

    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // One line each for the query, the insert and the commit; the empty part after the last line
    // break was skipped.
    QCOMPARE(lines.size(), 3);
    const QString stamp = DateTimeToStr(TDateTime::fromDateTime(Environment().now()));
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(stamp + " User name: SURGEON "), qPrintable(line));
    QVERIFY2(lines.at(0).endsWith("select NOTE from SURGERY_DETAIL where ID = 2"),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains("insert into SURGERY_LOGIN (ID, LOGIN_PASSWORD) values"),
             qPrintable(lines.at(1)));
    QVERIFY2(!lines.at(1).contains("Tr0ub4dor"), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains("committed"), qPrintable(lines.at(2)));
}

void AdminDataSurgeryWindowTest::screenshot()
{
    TCustDataSurgeryForm *form = open();
    form->Show();
    form->resize(1100, 700);
    submit(form, "select MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME from MEMBER");
    QCOMPARE(form->wwDBGrid1->DataSource()->DataSet(), form->DataQuery);
    QVERIFY(form->RecordLabel->Caption().endsWith(" Recs"));
    // Lets the pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QString dir = qEnvironmentVariable("TH_SHOTS_DIR");
    // Without the variable no picture is written, but the checks above still count.
    if (!dir.isEmpty())
        QVERIFY(form->grab().save(dir + "/datasurgery.png"));
}

QTEST_MAIN(AdminDataSurgeryWindowTest)
#include "tst_admin_datasurgery_window.moc"
