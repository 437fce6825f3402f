// The housekeeping windows on a real database: "Delete Old History " asks with the counts and
// deletes only on Yes; "Edit Generated Code" makes a new range's generator and procedure, resets
// its last value, repairs a damaged range when shown and drops both objects with the range; a
// code that is not an identifier is refused; none of them opens for a non-administrator.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DelOldHistory.h"
#include "processes/GeneratorChoice.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace gcmsg = processes::gencode_messages;

// Drives the two administrator windows through their own controls and datasets, then checks the
// outcome in the tables. One database, connection and MDI main window serve the whole run, while
// the settings object and the form utility are made anew for each test. Rows stay in the database
// between tests, so the range tests work with separate codes. Prompts are answered from a script
// and errors reaching the application handler are collected as text, so a test queues its answers
// before the action that asks and looks at both records afterwards.
class ProcessesGeneratorsWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void administratorsOnly_data();
    void administratorsOnly();
    void oldHistoryAsksWithCounts_data();
    void oldHistoryAsksWithCounts();
    void rangeMadeResetAndDropped();
    void damagedRangeRepairedWhenShown();
    void codeMustBeIdentifier();
    void screenshot();

private:
    TForm *open(const QString &className);
    TGeneratorEditForm *openEdit(TGeneratorChoiceForm *choice, const QString &code);
    QString value(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_owner, and reset in cleanupTestCase, so the connection goes before the
    // object that was passed to it as owner.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Registered by address as the global prompt service, so cleanupTestCase has to unregister it
    // before this object is destroyed.
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    TForm *m_main = nullptr;
};

QString ProcessesGeneratorsWindowsTest::value(const QString &sql)
{
    // Each call attaches anew instead of using the window's connection, so a test sees only what
    // the window has committed.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // Trimming removes the padding of CHAR columns, and numbers come back as text, which is why
    // the expectations are strings such as "999".
    return a.queryValue(t, sql).toString().trimmed();
}

void ProcessesGeneratorsWindowsTest::initTestCase()
{
    // The forms are looked up by class name later, so they have to be registered before the first
    // call of open.
    InstallGeneratedCodeForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Registry settings go to a temporary directory, which keeps the tests apart from the settings
    // of the user running them.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // An exception raised inside an event handler, such as a button click, does not come back to
    // the test. It is kept here as text, and the tests assert that the list is empty or holds the
    // expected message.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // The windows work on this connection, so it is opened before any form is created.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // This form is made directly and not through the class registry, so DoCreate is called by
    // hand. It is the parent handed to each window, and openEdit searches it for the editor.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void ProcessesGeneratorsWindowsTest::cleanupTestCase()
{
    processes::SetAdministratorCheck({});
    // The application lets go of the main form before it is deleted, so it is not left with a
    // dangling pointer. The form goes before the connection is closed, because the windows under
    // it may still hold datasets on that connection.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    // This override and the prompt service are global and outlive the fixture, so they are cleared
    // here while the members are still alive.
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void ProcessesGeneratorsWindowsTest::init()
{
    // Each test, and each data row, starts as an administrator. A test that installs a refusing
    // check therefore does not affect the next one.
    processes::SetAdministratorCheck([] { return true; });
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // Answers left unused by a failed test would otherwise be given to the next test's prompts.
    m_prompts.clear();
    m_errors.clear();
}

void ProcessesGeneratorsWindowsTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    // Deleted in the reverse of the order in which init created the two.
    delete INIForm;
}

// Returns null when no form could be created, so callers verify the result before using it. The
// caller also frees the window.
TForm *ProcessesGeneratorsWindowsTest::open(const QString &className)
{
    TForm *form = CreateFormOf(FindFormClass(className), m_main);
    if (!form)
        return nullptr;
    form->Show();
    // Work the form queued while showing runs here, before the test inspects its controls.
    QCoreApplication::processEvents();
    return form;
}

TGeneratorEditForm *ProcessesGeneratorsWindowsTest::openEdit(TGeneratorChoiceForm *choice,
                                                               const QString &code)
{
    // An unknown code yields null instead of opening the editor on some other record.
    if (!choice->SetSelection(code))
        return nullptr;
    choice->DBListViewer->OpenDetailForm();
    QCoreApplication::processEvents();
    // The editor is not returned by the viewer, so it is looked up by type under the main window.
    // findChild gives a single match, so a test closes its editor before another one is opened.
    return m_main->findChild<TGeneratorEditForm *>();
}

void ProcessesGeneratorsWindowsTest::administratorsOnly_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("old history") << "TDelOldHistoryForm";
    QTest::newRow("generated codes") << "TGeneratorChoiceForm";
}

void ProcessesGeneratorsWindowsTest::administratorsOnly()
{
    QFETCH(QString, className);
    processes::SetAdministratorCheck([] { return false; });
    TForm *form = nullptr;
    // The refusal may be thrown out of open or be caught on the way and passed to the application
    // handler. Both routes end in m_errors, so one assertion covers them. When open throws, form
    // keeps its null value.
    try {
        form = open(className);
    } catch (const Exception &e) {
        m_errors << e.Message();
    }
    // A form object may exist after a refusal; what counts is that it never became visible.
    QVERIFY(!form || !form->isVisible());
    QVERIFY2(m_errors.contains(processes::SAdministratorsOnly), qPrintable(m_errors.join('\n')));
}

void ProcessesGeneratorsWindowsTest::oldHistoryAsksWithCounts_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void ProcessesGeneratorsWindowsTest::oldHistoryAsksWithCounts()
{
    QFETCH(bool, confirm);
    // Dependent rows are deleted before the transactions and members whose keys they carry.
    // Clearing all four tables matters because the test runs twice on one database and counts rows
    // exactly.
    for (const char *sql : {"DELETE FROM MEMBER_HISTORY", "DELETE FROM ACTIVITY_DETAIL_VALUE",
                            "DELETE FROM MEMBER_TRANSACTION", "DELETE FROM MEMBER"})
        run(*m_db, QLatin1String(sql));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID) VALUES (5)"));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                              "MEMBER_TABLE_ID, TRANSACTION_DATE) VALUES (50, 5, '2020-01-10')"));
    run(*m_db, QStringLiteral("INSERT INTO ACTIVITY_DETAIL_VALUE (TRANSACTION_TABLE_ID, "
                              "PARAMETER_CODE) VALUES (50, 'P')"));
    // Three month ends around the cut-off: the first two are to be counted and deleted, the third
    // is to stay.
    for (const char *date : {"2020-01-31", "2020-02-29", "2020-03-31"})
        run(*m_db, QStringLiteral("INSERT INTO MEMBER_HISTORY (MEMBER_TABLE_ID, CHARGE_CODE, "
                                  "HISTORY_DATE, FIELD_CODE) VALUES (5, 'HC', '%1', 'S')")
                       .arg(QLatin1String(date)));

    auto *form = qobject_cast<TDelOldHistoryForm *>(open(QStringLiteral("TDelOldHistoryForm")));
    QVERIFY(form);
    // A date inside the month is enough, since the control turns it into the period's end: 15
    // February 2020 becomes 29 February, which is checked below through DelPriorTo.
    form->DeletePeriodSpinEdit->SetDate(TDateTime::fromDate(QDate(2020, 2, 15)));
    form->MemberHistoryCheck->SetChecked(true);
    form->TransactionDetailsCheck->SetChecked(true);
    // The cut-off day itself is included: 31 January and 29 February give the 2 in the question,
    // and 31 March is not counted.
    m_prompts.expectMessage(confirm ? mrYes : mrNo, QStringLiteral("Member history records: 2"));
    // The closing message is queued only for Yes. After No, a further message would count as
    // unexpected and fail the test.
    if (confirm)
        m_prompts.expectMessage(mrOk, QStringLiteral("2 member history records"));
    form->DeleteBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Holds for both answers, because the period is taken over before the question is asked.
    QCOMPARE(form->DelPriorTo, QDate(2020, 2, 29));
    // After Yes only the March row is left of three; after No all three remain.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY")),
             confirm ? QStringLiteral("1") : QStringLiteral("3"));
    // The detail value has no date of its own here. It goes because its transaction, dated 10
    // January 2020, lies before the cut-off.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM ACTIVITY_DETAIL_VALUE")),
             confirm ? QStringLiteral("0") : QStringLiteral("1"));
    form->Free();
}

void ProcessesGeneratorsWindowsTest::rangeMadeResetAndDropped()
{
    run(*m_db, QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE, DESCRIPTION) VALUES "
                              "('TAG', 'Tags')"));
    auto *choice =
        qobject_cast<TGeneratorChoiceForm *>(open(QStringLiteral("TGeneratorChoiceForm")));
    QVERIFY(choice);
    TGeneratorEditForm *edit = openEdit(choice, QStringLiteral("TAG"));
    QVERIFY(edit);
    QVERIFY(edit->RangesSDS->Active());
    // There is no range yet, so there is no last value to reset.
    QVERIFY(!edit->ResetLastValueBtn->isEnabled());

    edit->RangesSDS->Append();
    // The test has set no field so far: the number 1 and the active flag are filled in by the
    // window when the record is appended.
    QCOMPARE(edit->RangesSDS->FieldByName(QStringLiteral("RANGE_ID"))->AsInteger(), 1);
    QCOMPARE(edit->RangesSDS->FieldByName(QStringLiteral("ACTIVE_RANGE"))->AsString(),
             QStringLiteral("T"));
    edit->RangesSDS->FieldByName(QStringLiteral("FIRST"))->SetAsInteger(1000);
    edit->RangesSDS->FieldByName(QStringLiteral("LAST"))->SetAsInteger(2999);
    // Posting also creates the database objects. Their names are built from the code and the range
    // number, so TAG with range 1 gives TAG_GEN1 and TAG_GEN1_PROC.
    edit->RangesSDS->Post();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value(QStringLiteral("SELECT GENERATOR_NAME || '/' || GENERATOR_PROC FROM "
                                  "GENERATOR_RANGE WHERE GENERATOR_CODE = 'TAG'")),
             QStringLiteral("TAG_GEN1/TAG_GEN1_PROC"));
    // Argument 0 reads the value without advancing it. A new range stands one below its first
    // number, 999 for 1000, so that the first step of one yields 1000.
    QCOMPARE(value(QStringLiteral("SELECT NEXT_VALUE FROM TAG_GEN1_PROC(0)")),
             QStringLiteral("999"));

    // The button state is refreshed explicitly, because the range now exists and the reset is
    // expected to be available.
    edit->UpdateRangeButtons();
    QVERIFY(edit->ResetLastValueBtn->isEnabled());
    // The number typed is the last one used, not the next one: after 1999 the procedure hands out
    // 2000. This answer has to be queued before the click, which asks for it.
    m_prompts.expectInput(QStringLiteral("1999"));
    edit->ResetLastValueBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value(QStringLiteral("SELECT NEXT_VALUE FROM TAG_GEN1_PROC(1)")),
             QStringLiteral("2000"));

    // No answer is queued for the deletion, so a question asked here would turn up in the
    // unexpected count below.
    edit->RangesSDS->Delete();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The system tables are read directly, since removing the range row alone would leave the
    // generator and the procedure behind.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                                  "= 'TAG_GEN1'")),
             QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                                  "= 'TAG_GEN1_PROC'")),
             QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM GENERATOR_RANGE WHERE GENERATOR_CODE = "
                                  "'TAG'")),
             QStringLiteral("0"));
    edit->Close();
    choice->Free();
}

void ProcessesGeneratorsWindowsTest::damagedRangeRepairedWhenShown()
{
    run(*m_db, QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE, DESCRIPTION) VALUES "
                              "('CARD', 'Cards')"));
    // The stored names do not follow the pattern for range 2 of CARD, and this test creates no
    // objects under them, which makes the range damaged. FIRST, LAST and INTERVAL are quoted so
    // that they are read as column names.
    run(*m_db, QStringLiteral("INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, \"FIRST\", "
                              "\"LAST\", \"INTERVAL\", ACTIVE_RANGE, GENERATOR_NAME, "
                              "GENERATOR_PROC) VALUES ('CARD', 2, 500, 900, 1, 'T', 'WRONG', "
                              "'WRONG_PROC')"));
    auto *choice =
        qobject_cast<TGeneratorChoiceForm *>(open(QStringLiteral("TGeneratorChoiceForm")));
    QVERIFY(choice);
    // The repair happens while the editor opens, so its message must be queued before openEdit.
    m_prompts.expectMessage(mrOk, gcmsg::Damaged(2));
    TGeneratorEditForm *edit = openEdit(choice, QStringLiteral("CARD"));
    QVERIFY(edit);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The dataset has to show the corrected names as well, not just the database, because the user
    // goes on working with this record.
    QCOMPARE(edit->RangesSDS->FieldByName(QStringLiteral("GENERATOR_NAME"))->AsString(),
             QStringLiteral("CARD_GEN2"));
    QCOMPARE(edit->RangesSDS->FieldByName(QStringLiteral("GENERATOR_PROC"))->AsString(),
             QStringLiteral("CARD_GEN2_PROC"));
    // The call succeeds only if the repair created and committed the procedure. Its first step
    // gives 500, the FIRST of the stored range, so the repaired generator starts at 499.
    QCOMPARE(value(QStringLiteral("SELECT NEXT_VALUE FROM CARD_GEN2_PROC(1)")),
             QStringLiteral("500"));
    // Gives up any edit still pending on the range before the editor closes.
    edit->RangesSDS->Cancel();
    edit->Close();
    choice->Free();
}

void ProcessesGeneratorsWindowsTest::codeMustBeIdentifier()
{
    auto *choice =
        qobject_cast<TGeneratorChoiceForm *>(open(QStringLiteral("TGeneratorChoiceForm")));
    QVERIFY(choice);
    TDataSet *definition = choice->EditDataSet;
    // The dataset is closed while its parameter changes. No definition has the code NONE, so it
    // reopens empty and ready for a new record.
    definition->Close();
    choice->EditDataSet->QueryParams()[0].SetAsString(QStringLiteral("NONE"));
    definition->Open();
    definition->Append();
    // Defaults the window supplies to a new definition before anything is typed.
    QCOMPARE(definition->FieldByName(QStringLiteral("REMINDER_MINIMUM"))->AsInteger(), 50);
    QCOMPARE(definition->FieldByName(QStringLiteral("REUSE_DISCARDS"))->AsString(),
             QStringLiteral("F"));
    // The code becomes part of generator and procedure names, as TAG does in TAG_GEN1, so a
    // character such as the semicolon cannot be accepted.
    definition->FieldByName(QStringLiteral("GENERATOR_CODE"))->SetAsString(QStringLiteral("A;B"));
    // Post is called straight from the test, so the exception arrives here and not in m_errors.
    QVERIFY_THROWS_EXCEPTION(Exception, definition->Post());
    // The refused record is still being inserted after the failed Post and has to be discarded
    // before the window is freed.
    definition->Cancel();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM GENERATOR_NUM WHERE GENERATOR_CODE = "
                                  "'A;B'")),
             QStringLiteral("0"));
    choice->Free();
}

void ProcessesGeneratorsWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Pictures are made only on request, by naming a target directory in the environment; a normal
    // run reports the test as skipped.
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    TForm *history = open(QStringLiteral("TDelOldHistoryForm"));
    QVERIFY(history);
    history->grab().save(QDir(dir).filePath(QStringLiteral("deloldhistory.png")));
    history->Free();
    // MATCHING makes the statement repeatable: an existing SHOT row is updated instead of causing
    // a duplicate key.
    run(*m_db, QStringLiteral("UPDATE OR INSERT INTO GENERATOR_NUM (GENERATOR_CODE, DESCRIPTION) "
                              "VALUES ('SHOT', 'Membership cards') MATCHING (GENERATOR_CODE)"));
    auto *choice =
        qobject_cast<TGeneratorChoiceForm *>(open(QStringLiteral("TGeneratorChoiceForm")));
    QVERIFY(choice);
    TGeneratorEditForm *edit = openEdit(choice, QStringLiteral("SHOT"));
    QVERIFY(edit);
    edit->PageControl1->SetActivePage(edit->RangesSheet);
    // The newly chosen page is laid out and painted before the picture is taken.
    QCoreApplication::processEvents();
    m_main->grab().save(QDir(dir).filePath(QStringLiteral("generatedcodes.png")));
    edit->Close();
    choice->Free();
}

// The tests show real windows, so this main function creates a full application object and not
// just the core one.
QTEST_MAIN(ProcessesGeneratorsWindowsTest)
#include "tst_processes_generators_windows.moc"
