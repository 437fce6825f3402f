// The grievance windows on a real database. Set-up: one procedure under "*" with the contract
// panels hidden, or per contract; the derived event codes and field names; Save writes all
// pending changes or none; an event code grievances use cannot be renamed. Grievance window: a new
// grievance gets the day code and its procedure's events, "no main grievant" is stored empty,
// Save is all or nothing when a detail table refuses its row, Delete needs the exact typed YES
// and removes every detail, a duplicate participant is refused by the key, Recalc fills the
// deadlines and the current step.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormClasses.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "framework/zbvGrievSearch.h"
#include "organisation/Griev.h"
#include "organisation/GrievFormParts.h"
#include "organisation/GrievSetup.h"
#include "organisation/GrievanceInstall.h"
#include "organisation/GrievanceSummary.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "schema/DatabaseBuilder.h"
#include "schema/demo/DemoGroups.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace gm = grievance_messages;

namespace tst_org_griev_windows {

/// A layout report that records what it would show instead of opening the preview.
class RecordingGrievReport : public reportpack::TkzwPackReport
{
public:
    // Takes the place of the real printing call. The destination, the printer and the SQL of the
    // first query view are copied at the moment Print runs, so a test can tell a report that was
    // printed from one that was only created: in the second case all three strings stay empty. A
    // report without a query view leaves sql empty as well.
    void Print() override
    {
        device = DeviceType();
        printer = PrinterName();
        IRBSQL *query = FirstQueryViewSQL();
        sql = query ? query->SQLText().join(QLatin1Char('\n')) : QString();
    }
    QString device, printer, sql;
};

// Hands out recording reports and keeps the newest one. Since last shares ownership with the
// caller, the recorded strings can still be read after PrintGrievanceForm has returned and let go
// of its own pointer. A second CreateReport replaces the first report here.
class RecordingGrievEngine : public reportpack::TkzwReportPackEngine
{
public:
    std::shared_ptr<IReportPackReport> CreateReport() override
    {
        last = std::make_shared<RecordingGrievReport>();
        return last;
    }
    std::shared_ptr<RecordingGrievReport> last;
};

// Supplies a fixed printer name, so the test that checks the chosen printer does not depend on the
// printers of the machine it runs on.
class OnePrinter : public IReportPrinting
{
public:
    QString CurrentPrinterName() override { return QStringLiteral("Office laser"); }
};

// Writes through the field as an edit in the window would, so the window's derived values follow:
// setting EVENT_TYPE_CODE also fills EVENT_CODE, DESCRIPTION and DEADLINE. The dataset must
// already be in edit or insert state, which is why the callers run Edit or Append first.
void setText(TDataSet *ds, const char *field, const QString &value)
{
    ds->FieldByName(QLatin1String(field))->SetAsString(value);
}

void setInt(TDataSet *ds, const char *field, int value)
{
    ds->FieldByName(QLatin1String(field))->SetAsInteger(value);
}

} // namespace tst_org_griev_windows

using namespace tst_org_griev_windows;

class OrgGrievWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void setupSingleProcedure();
    void setupPerContract();
    void setupSaveAllOrNothing();
    void setupInUseEventNotRenamed();
    void newGrievanceNumberedWithEvents();
    void noMainGrievantStoredEmpty();
    void saveAllOrNothing();
    void deleteNeedsExactYes_data();
    void deleteNeedsExactYes();
    void duplicateParticipant();
    void recalcDeadlines();
    void processChoice_data();
    void processChoice();
    void sectionFirstFillsArticle();
    void noCategoryCodes();
    void insertFromButton_data();
    void insertFromButton();
    void witnessFilledWithoutId();
    void filingDateDatesFilingEvent();
    void remedyTextAtCaret();
    void formRecordByKey();
    void searchGoToOpensTheChosenGrievance_data();
    void searchGoToOpensTheChosenGrievance();
    void newGrievanceFromTheOpeningSearch_data();
    void newGrievanceFromTheOpeningSearch();
    void summaryFilters();
    void grievFormShowsTheGrievance();
    void grievFormRefusesATemplateItCannotEdit_data();
    void grievFormRefusesATemplateItCannotEdit();
    // Qt Test runs the slots in the order they are declared. This one empties code tables such as
    // GRIEVANCE_EVENT_TYPE, which initTestCase fills only once for the whole run, so a test that
    // needs those rows belongs above it.
    void screenshot();

private:
    TForm *open(const QString &className);
    TGrievSetupForm *openSetup(TGrievanceMode mode);
    TGrievanceForm *newGrievance(int memberId);
    QString value(const QString &sql);
    void procedure();

    // The database, the program folder and the connection live for the whole run. The windows and
    // the check queries both work on this one database, so a test has to leave the rows that init
    // does not delete as the next test expects them.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reach the application's handler, for instance out of a button's
    // Click. Nothing fails by itself when one arrives: a test that clicks buttons has to check
    // this list, or the error goes unnoticed.
    QStringList m_errors;
    TForm *m_main = nullptr;
    /// The member each search answers, by its caption (none: cancelled).
    QMap<QString, int> m_choices;
};

// Reads one value over an attachment and transaction of its own, so it sees what the window has
// committed and not what is still pending in its datasets. The result is trimmed because CHAR
// columns come back padded with blanks. An SQL NULL becomes an empty string, which is why queries
// that must tell NULL apart use COALESCE with "-" or -1.
QString OrgGrievWindowsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// Builds what all tests share. The registry folder, the prompt service and the member chooser are
// replaced before the first window opens, so that settings go to a temporary folder and no
// question waits for a user.
void OrgGrievWindowsTest::initTestCase()
{
    InstallGrievanceForms();
    RegisterFrameworkSearchForms();
    // Replaces the member search. The chooser returns the member's MEMBER_TABLE_ID, 0 for "no main
    // grievant" and -1 for a cancelled search. A caption without an entry in m_choices gives -1,
    // so a search the test did not prepare behaves as if the user had cancelled it.
    SetGrievanceMemberChooser(
        [this](const QString &caption) { return m_choices.value(caption, -1); });
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Exceptions raised in event handlers end here instead of in an error box, which would stop an
    // unattended run.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Rows that every test may rely on and init does not delete: two members, two contracts, the
    // event types F (Filing, 10) and H (Hearing, 5) and the detail type Notes with data type 16.
    // The expected names and deadlines further down are derived from these values.
    for (const char *sql :
         {"INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI) VALUES (1, 'DOE', "
          "'JANE', 'Q')",
          "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI) VALUES (2, 'ROE', "
          "'RICHARD', '')",
          "INSERT INTO CONTRACT (CONTRACT_CODE, DESCRIPTION) VALUES ('OFFSHORE', 'Offshore')",
          "INSERT INTO CONTRACT (CONTRACT_CODE, DESCRIPTION) VALUES ('HARBOR', 'Harbor')",
          "INSERT INTO GRIEVANCE_EVENT_TYPE VALUES ('F', 'Filing', 10)",
          "INSERT INTO GRIEVANCE_EVENT_TYPE VALUES ('H', 'Hearing', 5)",
          "INSERT INTO GRIEVANCE_DETAIL_STRUCTURE VALUES ('Notes', 16, 'Notes')"})
        run(*m_db, QLatin1String(sql));

    // The grievance windows are created with this form as owner, and newGrievance and
    // summaryFilters find an open window again by searching its children. It must therefore exist
    // before the first call of open and outlast the windows.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 780);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Undoes the set-up from the outside in. The main form goes first, together with any window a
// failed test left open under it, while the connection their datasets use is still there. After
// that the global hooks are cleared, because they refer to members of this object, which is about
// to be destroyed.
void OrgGrievWindowsTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    SetGrievanceMemberChooser({});
    TRegistry::SetStorageDirectory(QString());
}

// Gives each test fresh settings and form utility objects, empty prompt, error and choice lists,
// and a database without grievances or procedures. It also repairs the state after a test that
// stopped halfway, since a failed check returns at once and skips the rest of its test.
void OrgGrievWindowsTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    m_choices.clear();
    // Rows that refer to others are deleted before the rows they refer to: events, grievants and
    // notes before GRIEVANCE, and section codes before article codes. Keep that order when adding
    // a table. MEMBER, MEMBER_NOTE and GRIEVANCE_STATUS_CODE are not in the list, so what a test
    // writes there stays unless the test removes it.
    for (const char *table :
         {"GRIEVANCE_EVENT", "GRIEVANCE_DETAIL_VALUE", "GRIEVANT", "GRIEVANCE_WITNESS",
          "GRIEVANCE_CATEGORY", "GRIEVANCE_ARTICLE_SECTION", "GRIEVANCE_NOTE", "GRIEVANCE",
          "CONTR_GRIEV_DETAIL_STRUCTURE", "CONTR_GRIEV_EVENT_TYPE", "CONTR_GRIEV_STEP_TYPE",
          "GRIEV_SECTION_CODE", "GRIEV_ARTICLE_CODE"})
        run(*m_db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

void OrgGrievWindowsTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    // Deleted in the reverse order of their creation in init.
    delete INIForm;
}

// Creates a registered window by its class name, as the program does, and shows it. The events are
// processed before returning so that work queued by the opening is finished when the test looks at
// the controls. Returns null when no form could be created; the callers check for that.
TForm *OrgGrievWindowsTest::open(const QString &className)
{
    TForm *form = CreateFormOf(FindFormClass(className), m_main);
    if (!form)
        return nullptr;
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

// Opens the set-up window and switches it to the wanted mode only when it did not open in that
// mode already. With gmSingle the rows are kept under contract "*"; with gmMultiple they belong to
// the contract chosen in the combo box.
TGrievSetupForm *OrgGrievWindowsTest::openSetup(TGrievanceMode mode)
{
    auto *form = qobject_cast<TGrievSetupForm *>(open(QStringLiteral("TGrievSetupForm")));
    if (form && mode != form->GrievanceMode())
        form->SetupForGrievanceMode(mode);
    return form;
}

// Writes the procedure most tests start from: contract "*", one step, with "Step 1 F" (sequence 1,
// deadline 10) and "Step 1 H" (sequence 2, deadline 5). A new grievance therefore gets exactly two
// events. A test that does not call this must expect the message SNoEventsSetUp when it creates a
// grievance.
void OrgGrievWindowsTest::procedure()
{
    for (const char *sql :
         {"INSERT INTO CONTR_GRIEV_STEP_TYPE VALUES ('*', 1, 'S1', 'Step one')",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, EVENT_TYPE_CODE, DESCRIPTION, DEADLINE) VALUES ('*', 'Step 1 F', "
          "1, 1, 'F', 'Step 1 Filing', 10)",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, EVENT_TYPE_CODE, DESCRIPTION, DEADLINE) VALUES ('*', 'Step 1 H', "
          "1, 2, 'H', 'Step 1 Hearing', 5)"})
        run(*m_db, QLatin1String(sql));
}

// Starts a grievance in the open window, or opens one first. Calling it twice therefore adds a
// second grievance in the same window, and the pointer from the first call then shows the second
// grievance. BeginInsert and GrievantChosen are called directly, without the grievant search;
// memberId 0 means no main grievant. The new row is in the database on return, since tests query
// it straight away.
TGrievanceForm *OrgGrievWindowsTest::newGrievance(int memberId)
{
    auto *form = m_main->findChild<TGrievanceForm *>();
    if (!form)
        form = qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    if (!form) {
        qWarning("no form");
        return nullptr;
    }
    // A refused insert is reported with the dataset's state and whether it is open. The caller
    // only sees a null pointer and could not tell the reasons apart.
    if (!form->BeginInsert()) {
        qWarning("insert refused, state %d active %d", int(form->GrievanceSDS->State()),
                 int(form->GrievanceSDS->Active()));
        return nullptr;
    }
    form->GrievantChosen(memberId);
    return form;
}

void OrgGrievWindowsTest::setupSingleProcedure()
{
    TGrievSetupForm *form = openSetup(gmSingle);
    QVERIFY(form);
    QVERIFY(!form->ContractPanel->isVisible());
    QVERIFY(!form->ArticleContractPanel->isVisible());
    // Each level builds on the current row of the one above it, so the step is posted before the
    // event is appended and the event before its field. The step number 2 is typed only once, and
    // the names below are derived from it.
    form->StepsBDS->Append();
    setInt(form->StepsBDS, "STEP_NUMBER", 2);
    form->StepsBDS->Post();
    form->EventsBDS->Append();
    setText(form->EventsBDS, "EVENT_TYPE_CODE", QStringLiteral("H"));
    // The code is made from the step and the event type: step 2 and type H give "Step 2 H". The
    // description takes the type's text, "Step 2 Hearing", and the deadline 5 is copied from the
    // event type row.
    QCOMPARE(form->EventsBDS->FieldByName(QStringLiteral("EVENT_CODE"))->AsString(),
             QStringLiteral("Step 2 H"));
    QCOMPARE(form->EventsBDS->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("Step 2 Hearing"));
    QCOMPARE(form->EventsBDS->FieldByName(QStringLiteral("DEADLINE"))->AsInteger(), 5);
    form->EventsBDS->Post();
    form->FieldsBDS->Append();
    setText(form->FieldsBDS, "DETAIL_CODE", QStringLiteral("Notes"));
    // The field name is the event's code followed by the detail code: "Step 2 H" and "Notes" give
    // "Step 2 H Notes".
    QCOMPARE(form->FieldsBDS->FieldByName(QStringLiteral("FIELDNAME"))->AsString(),
             QStringLiteral("Step 2 H Notes"));
    form->FieldsBDS->Post();
    form->ArticlesBDS->Append();
    setText(form->ArticlesBDS, "GRIEVANCE_ARTICLE_CODE", QStringLiteral("12"));
    form->ArticlesBDS->Post();
    // Posting a row only makes it a pending change, and pending changes enable the button. The
    // button being off after the click shows that nothing is left to write.
    QVERIFY(form->SaveButton->Enabled());
    form->SaveButtonClick(form->SaveButton);
    QVERIFY(!form->SaveButton->Enabled());
    QCOMPARE(value("SELECT CONTRACT_CODE || '/' || STEP_NUMBER FROM CONTR_GRIEV_STEP_TYPE"),
             QStringLiteral("*/2"));
    // The contract "*" and the data type 16 were never entered in the test. The window supplies
    // the contract in single mode, and the type comes from the Notes row in
    // GRIEVANCE_DETAIL_STRUCTURE.
    QCOMPARE(value("SELECT CONTRACT_CODE || '/' || FIELDNAME || '/' || PARAMETER_DATATYPE FROM "
                   "CONTR_GRIEV_DETAIL_STRUCTURE"),
             QStringLiteral("*/Step 2 H Notes/16"));
    QCOMPARE(value("SELECT CONTRACT_CODE FROM GRIEV_ARTICLE_CODE"), QStringLiteral("*"));
    form->Free();
}

void OrgGrievWindowsTest::setupPerContract()
{
    TGrievSetupForm *form = openSetup(gmMultiple);
    QVERIFY(form);
    QVERIFY(form->ContractPanel->isVisible());
    QVERIFY(form->ContractCombo->Items().contains(QStringLiteral("HARBOR")));
    form->ContractCombo->SetText(QStringLiteral("HARBOR"));
    // The handler is called directly after the text is set, as it would run when a user picks a
    // contract. Rows appended from then on belong to HARBOR, so the step must not be appended
    // earlier.
    form->ContractComboChange(form->ContractCombo);
    form->StepsBDS->Append();
    setInt(form->StepsBDS, "STEP_NUMBER", 1);
    form->StepsBDS->Post();
    form->SaveButtonClick(form->SaveButton);
    QCOMPARE(value("SELECT CONTRACT_CODE FROM CONTR_GRIEV_STEP_TYPE"), QStringLiteral("HARBOR"));
    form->Free();
}

void OrgGrievWindowsTest::setupSaveAllOrNothing()
{
    run(*m_db, QStringLiteral("INSERT INTO CONTR_GRIEV_STEP_TYPE VALUES ('*', 1, 'S1', 'One')"));
    TGrievSetupForm *form = openSetup(gmSingle);
    QVERIFY(form);
    // The article is valid by itself and is there only to show that it is not written alone when
    // another table of the same Save fails.
    form->ArticlesBDS->Append();
    setText(form->ArticlesBDS, "GRIEVANCE_ARTICLE_CODE", QStringLiteral("7"));
    form->ArticlesBDS->Post();
    // The same step number again: the key refuses it, and the article goes unwritten with it.
    form->StepsBDS->Append();
    setInt(form->StepsBDS, "STEP_NUMBER", 1);
    form->StepsBDS->Post();
    bool raised = false;
    try {
        // Post accepted the duplicate step because the rows are only pending. The key is checked
        // when Save writes them, so the exception is expected here and not at the Post above.
        form->SaveButtonClick(form->SaveButton);
    } catch (const Exception &) {
        raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEV_ARTICLE_CODE"), QStringLiteral("0"));
    // A failed Save must not lose the user's work: the changes stay pending, so they can be
    // corrected and saved again.
    QVERIFY(form->HasPendingChanges());
    // Closing with changes and answering Cancel keeps the window and the changes.
    m_prompts.expectMessage(mrCancel, QStringLiteral("You have unsaved setup changes."));
    QVERIFY(!form->CloseQuery());
    QVERIFY(form->HasPendingChanges());
    // The pending changes are dropped before the window is freed, so that nothing unsaved is left
    // that could lead to another question.
    form->SetupAssistant->CancelUpdates();
    form->Free();
}

void OrgGrievWindowsTest::setupInUseEventNotRenamed()
{
    procedure();
    run(*m_db, QStringLiteral("INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, CONTRACT_CODE) VALUES "
                              "(900, '*')"));
    // This event makes "Step 1 H" a code in use, while "Step 1 F" stays unused. The rest of the
    // test depends on that difference.
    run(*m_db, QStringLiteral("INSERT INTO GRIEVANCE_EVENT (GRIEVANCE_EVENT_TABLE_ID, "
                              "GRIEVANCE_TABLE_ID, CONTRACT_CODE, EVENT_CODE) VALUES (900, 900, "
                              "'*', 'Step 1 H')"));
    TGrievSetupForm *form = openSetup(gmSingle);
    QVERIFY(form);
    QVERIFY(
        form->EventsBDS->Locate(QStringLiteral("EVENT_CODE"), Variant(QStringLiteral("Step 1 H"))));
    form->EventsBDS->Edit();
    // Changing the type also changes the event code derived from it, so this edit amounts to
    // renaming an event that a grievance refers to.
    setText(form->EventsBDS, "EVENT_TYPE_CODE", QStringLiteral("F2"));
    QVERIFY_THROWS_EXCEPTION(Exception, form->EventsBDS->Post());
    // The refused Post leaves the dataset in edit state with the new values. Cancel restores the
    // row, so that the Delete that follows is tried on the unchanged event.
    form->EventsBDS->Cancel();
    QVERIFY_THROWS_EXCEPTION(Exception, form->EventsBDS->Delete());
    // An event no grievance uses can go.
    QVERIFY(
        form->EventsBDS->Locate(QStringLiteral("EVENT_CODE"), Variant(QStringLiteral("Step 1 F"))));
    form->EventsBDS->Delete();
    form->SaveButtonClick(form->SaveButton);
    // Only the event in use is left. The refused rename and the refused delete have left no trace,
    // and the delete of "Step 1 F" was written by Save.
    QCOMPARE(value("SELECT LIST(EVENT_CODE) FROM CONTR_GRIEV_EVENT_TYPE"),
             QStringLiteral("Step 1 H"));
    form->Free();
}

void OrgGrievWindowsTest::newGrievanceNumberedWithEvents()
{
    procedure();
    const QString day = organisation::DayCodeBase(Date().toDate());
    TGrievanceForm *form = newGrievance(1);
    QVERIFY2(form, qPrintable(m_errors.join('\n')));
    // The first grievance of a day gets the plain day code and the second the same code with "-A"
    // added, so the two numbers of one day stay different.
    QCOMPARE(form->GrievanceSDS->FieldByName(QStringLiteral("GRIEVANCE_CODE"))->AsString(), day);
    QCOMPARE(form->EventsSDS->RecordCount(), 2);
    QVERIFY(newGrievance(2));
    QCOMPARE(form->GrievanceSDS->FieldByName(QStringLiteral("GRIEVANCE_CODE"))->AsString(),
             day + "-A");
    // Asked again and cancelled, the events stay as they are.
    m_prompts.expectMessage(mrCancel, gm::SEventsExist);
    m_prompts.expectMessage(mrOk, gm::SEventsNotChanged);
    QVERIFY(!form->AddGrievEvents());
    // Confirmed, they are made afresh from the procedure.
    run(*m_db, QStringLiteral("UPDATE GRIEVANCE_EVENT SET GRIEVANCE_EVENT_STATUS = 'C'"));
    m_prompts.expectMessage(mrYes, gm::SEventsExist);
    QVERIFY(form->AddGrievEvents());
    // Both grievances have two events, which makes 4. All four were marked 'C' just before. Only
    // the two of the grievance in the window are made again and come back without a status, so 2
    // are NULL and the other grievance's events are untouched.
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE_EVENT"), QStringLiteral("4"));
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE_EVENT WHERE GRIEVANCE_EVENT_STATUS IS NULL"),
             QStringLiteral("2"));
    QCOMPARE(value("SELECT LIST(DISTINCT CONTRACT_CODE) FROM GRIEVANCE"), QStringLiteral("*"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    form->Free();
}

void OrgGrievWindowsTest::noMainGrievantStoredEmpty()
{
    // This test has no procedure, so creating the grievance brings up this message. It must be
    // scripted before newGrievance is called, or it would count as unexpected.
    m_prompts.expectMessage(mrOk, gm::SNoEventsSetUp);
    TGrievanceForm *form = newGrievance(0);
    QVERIFY(form);
    // The chooser's 0 for "no main grievant" must be stored as NULL. COALESCE turns NULL into -1,
    // so a stored 0 would show up as "0" and fail the comparison.
    QCOMPARE(value("SELECT COALESCE(MAIN_GRIEVANT_MEMBER_TABLE_ID, -1) FROM GRIEVANCE"),
             QStringLiteral("-1"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    form->Free();
}

void OrgGrievWindowsTest::saveAllOrNothing()
{
    procedure();
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    // A trigger that refuses each new witness makes one detail table fail in the middle of a Save
    // whose grievance row is valid.
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_WITNESS_TEST 'refused'"));
    run(*m_db, QStringLiteral("CREATE TRIGGER T_WITNESS_TEST FOR GRIEVANCE_WITNESS BEFORE INSERT "
                              "AS BEGIN EXCEPTION E_WITNESS_TEST; END"));
    form->GrievanceSDS->Edit();
    setText(form->GrievanceSDS, "GRIEVANCE_STATUS_CODE", QStringLiteral("OPEN"));
    // Appending a witness runs the member search, so the choice has to be in place before Append.
    // The name the search fills in is then overwritten with SMITH, A.
    m_choices[QStringLiteral("Grievance Witness Lookup")] = 2;
    form->WitnessSDS->Append();
    setText(form->WitnessSDS, "WITNESS_NAME", QStringLiteral("SMITH, A"));
    bool raised = false;
    try {
        form->SaveButtonClick(form->SaveButton);
    } catch (const std::exception &) {
        raised = true;
    }
    // The trigger is dropped before the checks. A failed QVERIFY leaves the function at once, and
    // a trigger left behind would refuse the witnesses of later tests too. The exception goes
    // second because the trigger uses it.
    run(*m_db, QStringLiteral("DROP TRIGGER T_WITNESS_TEST"));
    run(*m_db, QStringLiteral("DROP EXCEPTION E_WITNESS_TEST"));
    QVERIFY(raised);
    // The status was valid, yet it is not in the database: the grievance row and the witness are
    // written in one unit, and the refusal undoes both.
    QCOMPARE(value("SELECT COALESCE(GRIEVANCE_STATUS_CODE, '-') FROM GRIEVANCE"),
             QStringLiteral("-"));
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE_WITNESS"), QStringLiteral("0"));
    // The refused row is still there to correct; saved again, both are written.
    QCOMPARE(form->WitnessSDS->State(), dsInsert);
    // The status is entered once more because its first write was undone together with the
    // witness. The witness row needs no new input, as it is still in insert state with its values.
    form->GrievanceSDS->Edit();
    setText(form->GrievanceSDS, "GRIEVANCE_STATUS_CODE", QStringLiteral("OPEN"));
    form->SaveButtonClick(form->SaveButton);
    QCOMPARE(value("SELECT GRIEVANCE_STATUS_CODE FROM GRIEVANCE"), QStringLiteral("OPEN"));
    QCOMPARE(value("SELECT WITNESS_NAME FROM GRIEVANCE_WITNESS"), QStringLiteral("SMITH, A"));
    form->Free();
}

void OrgGrievWindowsTest::deleteNeedsExactYes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("lower case") << "yes" << false;
    QTest::newRow("mixed case") << "Yes" << false;
    QTest::newRow("exact") << "YES" << true;
}

void OrgGrievWindowsTest::deleteNeedsExactYes()
{
    QFETCH(QString, typed);
    QFETCH(bool, deleted);
    procedure();
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    form->AddParticipant(2);
    // Clears what the creation of the grievance left in the prompt service, so the checks below
    // concern the delete alone.
    m_prompts.clear();
    // The delete asks in a fixed order: a question that names the kinds of detail present, then
    // the typed confirmation, then a message with the outcome. Only events and participants are
    // named, because this grievance has no other details.
    m_prompts.expectMessage(mrYes, QStringLiteral("Detail records exist for events, "
                                                  "participants. Do you want to continue?"));
    m_prompts.expectInput(typed);
    m_prompts.expectMessage(mrOk, deleted ? gm::SDeleted : gm::STypeYes);
    form->DeleteButtonClick(form->DeleteButton);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE"),
             deleted ? QStringLiteral("0") : QStringLiteral("1"));
    // Counts events and participants together: two events from the procedure plus one added
    // participant give 3. After a delete the sum must be 0, so no detail outlives its grievance.
    QCOMPARE(value("SELECT (SELECT COUNT(*) FROM GRIEVANCE_EVENT) + (SELECT COUNT(*) FROM "
                   "GRIEVANT) FROM RDB$DATABASE"),
             deleted ? QStringLiteral("0") : QStringLiteral("3"));
    form->Free();
}

void OrgGrievWindowsTest::duplicateParticipant()
{
    m_prompts.expectMessage(mrOk, gm::SNoEventsSetUp);
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    // A new row runs the participant search; the chosen member fills it.
    m_choices[QStringLiteral("Grievance Participant Lookup")] = 2;
    form->ParticipantsSDS->Append();
    form->SaveButtonClick(form->SaveButton);
    // The message names the participant as the list shows him. The refusal comes from the table's
    // key when the second row for member 2 is written, not from a check beforehand.
    m_prompts.expectMessage(mrOk, QStringLiteral("Duplicate entry.\r\n\r\n\"ROE, RICHARD\"") +
                                      gm::SDuplicateParticipant);
    form->AddParticipant(2);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANT"), QStringLiteral("1"));
    // The refused row is dropped and not kept for correction, unlike the refused witness in
    // saveAllOrNothing. The list is back in browse state with the one valid row.
    QCOMPARE(form->ParticipantsSDS->State(), dsBrowse);
    form->Free();
}

void OrgGrievWindowsTest::recalcDeadlines()
{
    procedure();
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    form->GrievanceSDS->Edit();
    // The violation date is the start of the first deadline, so it is saved before the
    // recalculation.
    form->GrievanceSDS->FieldByName(QStringLiteral("VIOLATION_TIMESTAMP"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2026, 3, 1)));
    form->SaveButtonClick(form->SaveButton);
    QVERIFY(
        form->EventsSDS->Locate(QStringLiteral("EVENT_CODE"), Variant(QStringLiteral("Step 1 F"))));
    form->EventsSDS->Edit();
    form->EventsSDS->FieldByName(QStringLiteral("GRIEVANCE_EVENT_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2026, 3, 4)));
    form->EventsSDS->Post();
    form->RecalcEvents();
    // Filing may take 10 days from the violation: 1 March gives 11 March. The hearing counts its 5
    // days from the actual filing date, not from the filing deadline: 4 March gives 9 March. That
    // is why the second date is earlier than the first. The inner query sorts by EVENT_CODE,
    // because LIST has no order of its own.
    QCOMPARE(value("SELECT LIST(CAST(GRIEVANCE_EVENT_DEADLINE AS DATE), ',') FROM (SELECT "
                   "GRIEVANCE_EVENT_DEADLINE FROM GRIEVANCE_EVENT ORDER BY EVENT_CODE)"),
             QStringLiteral("2026-03-11,2026-03-09"));
    QCOMPARE(value("SELECT CURRENT_STEP FROM GRIEVANCE"), QStringLiteral("1"));
    form->Free();
}

void OrgGrievWindowsTest::processChoice_data()
{
    // Each row gives the choice, the answer to the question and the events left afterwards.
    // "Follow" removes event F, "Skip" removes event S, and a cancelled question removes nothing.
    // The trailing blank in "Skip Step 3 " belongs to the text: it is looked up in the list as it
    // stands and repeated in the question.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("left");
    QTest::newRow("follow") << "Follow Step 3" << int(mrYes) << "Step 3 C,Step 3 K,Step 3 S";
    QTest::newRow("skip") << "Skip Step 3 " << int(mrYes) << "Step 3 C,Step 3 F,Step 3 K";
    QTest::newRow("cancelled") << "Follow Step 3" << int(mrCancel)
                               << "Step 3 C,Step 3 F,Step 3 K,Step 3 S";
}

void OrgGrievWindowsTest::processChoice()
{
    QFETCH(QString, choice);
    QFETCH(int, answer);
    QFETCH(QString, left);
    // Step 3 has an event that carries the choice (C, with a choice number), one that goes on
    // Follow (F, flag 8), one that goes on Skip (S, flag 4) and one that stays in all cases (K,
    // flag 0).
    for (const char *sql :
         {"INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, CHOICE_NUMBER, CHOICE_FLAG) VALUES ('*', 'Step 3 C', 3, 1, 1, 0)",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, CHOICE_FLAG) VALUES ('*', 'Step 3 F', 3, 2, 8)",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, CHOICE_FLAG) VALUES ('*', 'Step 3 S', 3, 3, 4)",
          "INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, STEP_NUMBER, "
          "EVENT_SEQUENCE_NUMBER, CHOICE_FLAG) VALUES ('*', 'Step 3 K', 3, 4, 0)"})
        run(*m_db, QLatin1String(sql));
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    QVERIFY(
        form->EventsSDS->Locate(QStringLiteral("EVENT_CODE"), Variant(QStringLiteral("Step 3 C"))));
    QVERIFY(!form->ConfirmedCB->isHidden());
    QVERIFY(!form->ConfirmChoiceButton->Enabled());
    // A choice that is not in the list gives the index -1, which selects nothing. The check on the
    // button that follows then fails, so a changed text is noticed here.
    form->ChoiceEdit->SetItemIndex(form->ChoiceEdit->Items().indexOf(choice));
    QVERIFY(form->ConfirmChoiceButton->Enabled());
    m_prompts.expectMessage(TModalResult(answer),
                            QStringLiteral("You are ready to set up events for ") + choice);
    m_prompts.expectMessage(mrOk, answer == mrYes ? gm::SEventsChanged : gm::SNoEventsDeleted);
    form->ConfirmChoiceButton->Click();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // A confirmed choice ticks the box and turns the button off, so it cannot be confirmed twice.
    // After a cancelled question the box stays clear and the button can be used again.
    QCOMPARE(form->ConfirmedCB->Checked(), answer == mrYes);
    QCOMPARE(form->ConfirmChoiceButton->Enabled(), answer != mrYes);
    QCOMPARE(value("SELECT LIST(EVENT_CODE, ',') FROM (SELECT EVENT_CODE FROM GRIEVANCE_EVENT "
                   "ORDER BY EVENT_CODE)"),
             left);
    // The confirmation is kept as a detail value of the event, under the event's code followed by
    // "Confirmed". A cancelled choice must not leave such a row.
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE_DETAIL_VALUE WHERE FIELDNAME = 'Step 3 C "
                   "Confirmed'"),
             answer == mrYes ? QStringLiteral("1") : QStringLiteral("0"));
    form->Free();
}

void OrgGrievWindowsTest::sectionFirstFillsArticle()
{
    procedure();
    for (const char *sql : {"INSERT INTO GRIEV_ARTICLE_CODE VALUES ('*', '12', 'Hours')",
                            "INSERT INTO GRIEV_ARTICLE_CODE VALUES ('*', '18', 'Discipline')",
                            "INSERT INTO GRIEV_SECTION_CODE VALUES ('*', '18', '18.1', 'Just "
                            "cause')"})
        run(*m_db, QLatin1String(sql));
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    TDataSet *gas = form->ArticleSectionSDS;
    gas->Append();
    // The section is entered while the article is still empty. Section 18.1 is set up only under
    // article 18, so the article and both descriptions can be filled from it. Article 12 is there
    // to show that the right one is picked.
    setText(gas, "GRIEVANCE_SECTION_CODE", QStringLiteral("18.1"));
    QCOMPARE(gas->FieldByName(QStringLiteral("GRIEVANCE_ARTICLE_CODE"))->AsString(),
             QStringLiteral("18"));
    QCOMPARE(gas->FieldByName(QStringLiteral("ARTICLE_DESCRIPTION"))->AsString(),
             QStringLiteral("Discipline"));
    QCOMPARE(gas->FieldByName(QStringLiteral("SECTION_DESCRIPTION"))->AsString(),
             QStringLiteral("Just cause"));
    form->SaveButtonClick(form->SaveButton);
    QCOMPARE(value("SELECT CONTRACT_CODE || '/' || GRIEVANCE_ARTICLE_CODE || '/' || "
                   "GRIEVANCE_SECTION_CODE FROM GRIEVANCE_ARTICLE_SECTION"),
             QStringLiteral("*/18/18.1"));
    // Another article clears the section.
    gas->Edit();
    // Section 18.1 does not belong to article 12, so it must be emptied. Otherwise the row would
    // hold a pair that does not exist in the set-up.
    setText(gas, "GRIEVANCE_ARTICLE_CODE", QStringLiteral("12"));
    QCOMPARE(gas->FieldByName(QStringLiteral("GRIEVANCE_SECTION_CODE"))->AsString(), QString());
    QCOMPARE(gas->FieldByName(QStringLiteral("ARTICLE_DESCRIPTION"))->AsString(),
             QStringLiteral("Hours"));
    gas->Cancel();
    form->Free();
}

void OrgGrievWindowsTest::noCategoryCodes()
{
    m_prompts.expectMessage(mrOk, gm::SNoEventsSetUp);
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    m_prompts.expectMessage(mrOk, gm::SNoCategories);
    // Without category codes there is nothing to choose from. The window shows its message and
    // ends the Append with EAbort, and the dataset must be back in browse state without an empty
    // row.
    QVERIFY_THROWS_EXCEPTION(EAbort, form->CategorySDS->Append());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(form->CategorySDS->State(), dsBrowse);
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE_CATEGORY"), QStringLiteral("0"));
    form->Free();
}

void OrgGrievWindowsTest::insertFromButton_data()
{
    // The three answers of the grievant search: a member, 0 for no main grievant and -1 for
    // cancelled. The second column is what the database then holds. It is empty for the cancelled
    // search, because LIST over no rows gives NULL and value returns that as an empty string.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("grievants");
    QTest::newRow("member chosen") << 1 << "1";
    QTest::newRow("no main grievant") << 0 << "-1";
    QTest::newRow("search cancelled") << -1 << "";
}

void OrgGrievWindowsTest::insertFromButton()
{
    QFETCH(int, chosen);
    QFETCH(QString, grievants);
    procedure();
    auto *form = qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    QVERIFY(form);
    m_choices[QStringLiteral("Primary Grievant Name Lookup")] = chosen;
    form->InsertButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value("SELECT LIST(COALESCE(MAIN_GRIEVANT_MEMBER_TABLE_ID, -1)) FROM GRIEVANCE"),
             grievants);
    // A cancelled search leaves the window without a grievance and not active. The answer 0 still
    // creates one, so the limit is chosen >= 0 and not chosen > 0.
    QCOMPARE(form->GrievanceId() != 0, chosen >= 0);
    QCOMPARE(form->FormActive(), chosen >= 0);
    form->Free();
}

void OrgGrievWindowsTest::witnessFilledWithoutId()
{
    // Fills the member fields a witness row could take over. init does not restore MEMBER, so
    // member 2 keeps these values for the tests that follow.
    run(*m_db, QStringLiteral("UPDATE MEMBER SET MEMBER_ID = '123-45-6789', HOME_PHONE = "
                              "'5550100', CITY = 'Portland' WHERE MEMBER_TABLE_ID = 2"));
    m_prompts.expectMessage(mrOk, gm::SNoEventsSetUp);
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    m_choices[QStringLiteral("Grievance Witness Lookup")] = 2;
    form->WitnessSDS->Append();
    form->SaveButtonClick(form->SaveButton);
    // Name, phone and city are copied from the member, but the member's ID is not: WITNESS_ID
    // stays NULL and shows as "-".
    QCOMPARE(value("SELECT WITNESS_NAME || '/' || HOME_PHONE || '/' || CITY || '/' || "
                   "COALESCE(WITNESS_ID, '-') FROM GRIEVANCE_WITNESS"),
             QStringLiteral("ROE, RICHARD/5550100/Portland/-"));
    // A grievance note and a note on the main grievant's record.
    form->NotesSDS->Append();
    setText(form->NotesSDS, "NOTE", QStringLiteral("Called the port captain"));
    form->MemberNotesSDS->Append();
    setText(form->MemberNotesSDS, "NOTE", QStringLiteral("Prefers e-mail"));
    form->SaveButtonClick(form->SaveButton);
    QCOMPARE(value("SELECT CAST(NOTE AS VARCHAR(40)) FROM GRIEVANCE_NOTE"),
             QStringLiteral("Called the port captain"));
    // The second note goes to the main grievant's own record. It is stored for member 1 with note
    // type GRV, although the test set only its text.
    QCOMPARE(value("SELECT MEMBER_TABLE_ID || '/' || NOTE_TYPE_CODE FROM MEMBER_NOTE"),
             QStringLiteral("1/GRV"));
    // init does not empty MEMBER_NOTE, so the test removes its row itself.
    run(*m_db, QStringLiteral("DELETE FROM MEMBER_NOTE"));
    // A search without a choice drops the new row.
    m_choices.clear();
    // With no choice prepared the search counts as cancelled. The appended row is dropped, and the
    // one record left is the witness saved earlier.
    form->WitnessSDS->Append();
    QCOMPARE(form->WitnessSDS->State(), dsBrowse);
    QCOMPARE(form->WitnessSDS->RecordCount(), 1);
    form->Free();
}

void OrgGrievWindowsTest::filingDateDatesFilingEvent()
{
    procedure();
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    // The calls follow a user's edit: entering the field, changing the date, then the handler for
    // the changed date. Keep this order when adding a case.
    form->ReportedDateEdit->OnEnter(form->ReportedDateEdit);
    form->GrievanceSDS->Edit();
    form->GrievanceSDS->FieldByName(QStringLiteral("FILING_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2026, 4, 2)));
    form->FilingDateChanged();
    form->SaveButtonClick(form->SaveButton);
    // Neither event gets a date. The comparison is with the type code "Filing", and "Step 1 F" has
    // the type code F; that this type's description reads Filing does not count.
    QCOMPARE(value("SELECT LIST(EVENT_CODE || '=' || COALESCE(CAST(CAST(GRIEVANCE_EVENT_DATE AS "
                   "DATE) AS VARCHAR(10)), '-'), ',') FROM (SELECT * FROM GRIEVANCE_EVENT ORDER "
                   "BY EVENT_CODE)"),
             QStringLiteral("Step 1 F=-,Step 1 H=-"));
    // Only an event of type "Filing" takes the date.
    run(*m_db, QStringLiteral("UPDATE CONTR_GRIEV_EVENT_TYPE SET EVENT_TYPE_CODE = 'Filing' "
                              "WHERE EVENT_CODE = 'Step 1 H'"));
    // The type was changed behind the window's back with plain SQL, so the events must be read
    // again before the window can know of it.
    form->EventsSDS->Refresh();
    form->ReportedDateEdit->OnEnter(form->ReportedDateEdit);
    form->GrievanceSDS->Edit();
    form->GrievanceSDS->FieldByName(QStringLiteral("FILING_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2026, 4, 3)));
    form->FilingDateChanged();
    form->SaveButtonClick(form->SaveButton);
    // The date goes to "Step 1 H", whose type code is now "Filing", and not to the event whose
    // name suggests a filing. The inner cast to DATE drops the time, so the text is just
    // 2026-04-03.
    QCOMPARE(value("SELECT LIST(EVENT_CODE || '=' || COALESCE(CAST(CAST(GRIEVANCE_EVENT_DATE AS "
                   "DATE) AS VARCHAR(10)), '-'), ',') FROM (SELECT * FROM GRIEVANCE_EVENT ORDER "
                   "BY EVENT_CODE)"),
             QStringLiteral("Step 1 F=-,Step 1 H=2026-04-03"));
    form->Free();
}

void OrgGrievWindowsTest::remedyTextAtCaret()
{
    m_prompts.expectMessage(mrOk, gm::SNoEventsSetUp);
    TGrievanceForm *form = newGrievance(1);
    QVERIFY(form);
    form->GrievanceSDS->Edit();
    setText(form->GrievanceSDS, "REMEDY_DESCRIPTION", QStringLiteral("Ask: XX now"));
    // Lets the memo take over the new field text before the caret is placed. Positions set earlier
    // would refer to the old text.
    QCoreApplication::processEvents();
    QTextCursor cursor = form->RemedyMemo->textCursor();
    // In "Ask: XX now" the two X stand at positions 5 and 6, so the selection runs from 5 to 7.
    // The inserted sentence replaces them, and the blanks on both sides stay.
    cursor.setPosition(5);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    form->RemedyMemo->setTextCursor(cursor);
    form->InsertRemedyText(QStringLiteral("To cease and desist, and in all ways be made whole."));
    QCOMPARE(form->GrievanceSDS->FieldByName(QStringLiteral("REMEDY_DESCRIPTION"))->AsString(),
             QStringLiteral("Ask: To cease and desist, and in all ways be made whole. now"));
    // The sentence has 51 characters and starts at 5, so the caret ends behind it at 56, with
    // nothing selected. Further typing continues there.
    QCOMPARE(form->RemedyMemo->textCursor().position(), 56);
    QVERIFY(!form->RemedyMemo->textCursor().hasSelection());
    form->CancelButtonClick(form->CancelButton);
    form->Free();
}

void OrgGrievWindowsTest::formRecordByKey()
{
    run(*m_db, QStringLiteral("INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE) VALUES "
                              "(700, 'K1')"));
    auto *form = qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    QVERIFY(form);
    TStringList values;
    m_prompts.expectMessage(mrOk, gm::SMissingSearchField);
    // The value list is still empty, so the key field is missing. The window says so and shows no
    // grievance.
    form->GetFormRecord(QStringLiteral("SEARCH"), &values);
    QCOMPARE(form->GrievanceId(), 0);
    values.Add(QStringLiteral("GRIEVANCE_TABLE_ID=700"));
    // The same command in lower case: commands are recognised whatever their case.
    form->GetFormRecord(QStringLiteral("search"), &values);
    QCOMPARE(form->GrievanceId(), 700);
    // "NONE" opens the dataset without a row. That differs from a closed dataset, as the first of
    // the two checks shows.
    form->GetGrievanceRecord(QStringLiteral("NONE"));
    QVERIFY(form->GrievanceSDS->Active());
    QVERIFY(form->GrievanceSDS->IsEmpty());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    form->Free();
}

void OrgGrievWindowsTest::grievFormShowsTheGrievance()
{
    run(*m_db, QStringLiteral("INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
                              "MAIN_GRIEVANT_MEMBER_TABLE_ID) VALUES (700, 'K1', 1)"));
    run(*m_db, QStringLiteral("INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE) VALUES "
                              "(701, 'K2')"));
    RecordingGrievEngine engine;
    OnePrinter printing;
    SetReportPackEngine(&engine);
    SetReportPrinting(&printing);
    // The engine and the printing object are local variables, while the global hooks point to
    // them. The guard is declared after them and so runs before they are destroyed, also when a
    // failed check leaves the function early.
    const auto restore = qScopeGuard([] {
        SetReportPackEngine(nullptr);
        SetReportPrinting(nullptr);
    });
    // The template the program ships, for grievance 700 only.
    PrintGrievanceForm(
        qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/organisation/reports"), 700);
    QVERIFY(engine.last);
    QCOMPARE(engine.last->device, QStringLiteral("Screen"));
    QCOMPARE(engine.last->printer, QStringLiteral("Office laser"));
    const QStringList lines = engine.last->sql.split(QLatin1Char('\n'));
    // The restriction to one grievance takes the place of one fixed line of the template's query,
    // the 58th, at index 57. If the query in the shipped template gains or loses a line above it,
    // this check fails.
    QCOMPARE(lines.value(57), QStringLiteral("WHERE ( GRIEVANCE_1.GRIEVANCE_TABLE_ID = 700)"));
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // Runs the edited query on the database to show that it is still valid SQL and returns
    // grievance 700 alone, although 701 exists too.
    QCOMPARE(a.queryValue(t, QStringLiteral("SELECT COUNT(*) FROM (") + engine.last->sql +
                                 QStringLiteral("\n)"))
                 .toInt(),
             1);
    QCOMPARE(a.queryValue(t, QStringLiteral("SELECT GRIEVANT_LAST_NAME FROM (") + engine.last->sql +
                                 QStringLiteral("\n)"))
                 .toString()
                 .trimmed(),
             QStringLiteral("DOE"));

    // The window's button shows the grievance on the screen; its template comes from the
    // standard report folder, which this test's office has not set.
    auto *form = qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    QVERIFY(form);
    QVERIFY(form->GrievFormButton->isVisible());
    form->GetGrievanceRecord(QStringLiteral("700"));
    form->GrievFormButton->Click();
    // The error of the click arrives in m_errors through the application's handler. Exactly one is
    // expected, and it must name the missing template file. The list is then cleared because this
    // error was wanted.
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(gm::SGrievanceFormTemplate), qPrintable(m_errors.first()));
    m_errors.clear();
    form->Free();
}

void OrgGrievWindowsTest::grievFormRefusesATemplateItCannotEdit_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    // Two templates that cannot be restricted to one grievance. The first has no query. In the
    // second the first line, 55 empty lines and the FROM line make 57, so the last index is 56 and
    // the line to be replaced, index 57, does not exist.
    QTest::newRow("no query") << QString() << gm::SReportSQLNotFound;
    QTest::newRow("a query of 57 lines")
        << QStringLiteral("SELECT GRIEVANCE_CODE\n") + QStringLiteral("\n").repeated(55) +
               QStringLiteral("FROM GRIEVANCE GRIEVANCE_1")
        << gm::SSQLEditError;
}

void OrgGrievWindowsTest::grievFormRefusesATemplateItCannotEdit()
{
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QTemporaryDir folder;
    reportpack::testing::writePackReport(folder.filePath(gm::SGrievanceFormTemplate), sql, {},
                                         {QStringLiteral("Grievance")});
    RecordingGrievEngine engine;
    SetReportPackEngine(&engine);
    const auto restore = qScopeGuard([] { SetReportPackEngine(nullptr); });
    try {
        PrintGrievanceForm(folder.path(), 700);
        QFAIL("the template was printed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // The report was created but never printed. A template that cannot be edited must not be shown
    // at all, since it would not be limited to the chosen grievance.
    QVERIFY(engine.last->device.isEmpty());
}

void OrgGrievWindowsTest::searchGoToOpensTheChosenGrievance_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<int>("expected");
    QTest::newRow("the second of three") << "ROE" << 702;
    QTest::newRow("the first") << "DOE" << 701;
}

void OrgGrievWindowsTest::searchGoToOpensTheChosenGrievance()
{
    QFETCH(QString, lastName);
    QFETCH(int, expected);
    // Grievance 700 has no main grievant and the other two have different ones, so each last name
    // fits exactly one row.
    for (const char *sql : {"INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
                            "MAIN_GRIEVANT_MEMBER_TABLE_ID) VALUES (700, 'K0', NULL)",
                            "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
                            "MAIN_GRIEVANT_MEMBER_TABLE_ID) VALUES (701, 'K1', 1)",
                            "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
                            "MAIN_GRIEVANT_MEMBER_TABLE_ID) VALUES (702, 'K2', 2)"})
        run(*m_db, QLatin1String(sql));
    auto *form = qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    QVERIFY(form);
    // Search, the grievant's name typed, Search, GoTo.
    form->GrievanceSearchDlg->OnShow = [&](TObject *, TzbvSearchForm *SearchForm) {
        auto *search = static_cast<TCustomzbvGrievSearchForm *>(SearchForm);
        search->LastNameEdit->SetText(lastName);
        search->SearchBtnClick(search->SearchBtn);
        search->OKBitBtn->Click();
    };
    form->FindButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(form->GrievanceId(), expected);
    // The window holds just the chosen grievance, not the whole result of the search.
    QCOMPARE(form->GrievanceSDS->RecordCount(), 1);
    QVERIFY(form->FormActive());
    form->Free();
}

void OrgGrievWindowsTest::newGrievanceFromTheOpeningSearch_data()
{
    QTest::addColumn<int>("chosen");
    QTest::newRow("member chosen") << 1;
    QTest::newRow("grievant search cancelled") << -1;
}

void OrgGrievWindowsTest::newGrievanceFromTheOpeningSearch()
{
    QFETCH(int, chosen);
    procedure();
    // As the Grievances command opens the window: the search first, whose Insert starts a new
    // grievance for the member then chosen.
    QPointer<TGrievanceForm> form =
        qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    QVERIFY(form);
    m_choices[QStringLiteral("Primary Grievant Name Lookup")] = chosen;
    form->GrievanceSearchDlg->OnShow = [](TObject *, TzbvSearchForm *SearchForm) {
        SearchForm->InsertBtn->Click();
    };
    // Opens the search dialog, whose OnShow clicks Insert at once. The button update and the event
    // processing that follow let work queued by the window run, such as closing itself, before its
    // state is checked.
    form->GetGrievanceRecord(QStringLiteral("SEARCHANDGO"));
    form->UpdateButtonState();
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    if (chosen < 0) {
        // Nothing chosen, nothing to show: no row, and the window goes as a cancelled search.
        QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE"), QStringLiteral("0"));
        // Either outcome is accepted: the window is already gone, or it is only hidden. Deleting
        // through the QPointer covers both, since deleting a null pointer does nothing.
        QVERIFY(!form || !form->isVisible());
        delete form.data();
        return;
    }
    // The new grievance stays open in the window, numbered, with its events, ready to fill.
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE"), QStringLiteral("1"));
    // The window's key must be that of the only row in the table. This shows that it displays the
    // new grievance and not an empty record.
    QCOMPARE(form->GrievanceId(), value("SELECT GRIEVANCE_TABLE_ID FROM GRIEVANCE").toInt());
    QVERIFY(form->FormActive());
    QVERIFY(form->MainPageControl->isEnabled());
    QVERIFY(form->TopPanel->isEnabled());
    QCOMPARE(form->MainPageControl->ActivePage(), form->TabSheet1);
    QCOMPARE(form->EventsSDS->RecordCount(), 2);
    if (const QString pictures = qEnvironmentVariable("TH_SCREENSHOT_DIR"); !pictures.isEmpty())
        form->window()->grab().save(QDir(pictures).filePath(QStringLiteral("griev-new.png")));
    // What the user fills in is saved on that grievance, not on another new one.
    QVERIFY(form->GrievanceSDS->FieldByName(QStringLiteral("GRIEVANCE_STATUS_CODE"))->IsNull());
    form->GrievanceSDS->Edit();
    setText(form->GrievanceSDS, "PROBLEM_DESCRIPTION", QStringLiteral("Overtime not paid"));
    // Save must update the row that the opening search created. The count of 1 below would be 2 if
    // the window had started another insert.
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value("SELECT COUNT(*) FROM GRIEVANCE"), QStringLiteral("1"));
    QCOMPARE(value("SELECT CAST(PROBLEM_DESCRIPTION AS VARCHAR(40)) FROM GRIEVANCE"),
             QStringLiteral("Overtime not paid"));
    form->Free();
}

void OrgGrievWindowsTest::summaryFilters()
{
    // The data aims at the weak spots of a filter: a status code and a problem text with an
    // apostrophe, and a filing date with a time of day. The status codes stay in the database
    // afterwards, because init does not delete them.
    for (const char *sql :
         {"INSERT INTO GRIEVANCE_STATUS_CODE VALUES ('OPEN', 'Open')",
          "INSERT INTO GRIEVANCE_STATUS_CODE VALUES ('O''PEN', 'Quoted')",
          "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
          "MAIN_GRIEVANT_MEMBER_TABLE_ID, "
          "GRIEVANCE_STATUS_CODE, FILING_DATE, PROBLEM_DESCRIPTION) VALUES (801, 'S1', 1, 'OPEN', "
          "'2026-03-05 15:30', 'Pay owed to O''Brien')",
          "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
          "MAIN_GRIEVANT_MEMBER_TABLE_ID, "
          "GRIEVANCE_STATUS_CODE, FILING_DATE, PROBLEM_DESCRIPTION) VALUES (802, 'S2', 2, "
          "'O''PEN', "
          "'2026-03-06', 'Rest period')"})
        run(*m_db, QLatin1String(sql));
    auto *form =
        qobject_cast<TGrievanceSummaryForm *>(open(QStringLiteral("TGrievanceSummaryForm")));
    QVERIFY(form);
    QCOMPARE(form->ListSDS->RecordCount(), 2);
    QCOMPARE(form->CountLabel->Caption(), QStringLiteral("Count: 2"));
    // No generator "G" in this database: the label stays empty and the window opens.
    QCOMPARE(form->LastAssignedLabel->Caption(), QStringLiteral("Last Assigned #: "));
    // Collects the codes in list order by moving through the dataset, which leaves it behind the
    // last row.
    const auto codes = [form] {
        QStringList list;
        for (form->ListSDS->First(); !form->ListSDS->Eof(); form->ListSDS->Next())
            list << form->ListSDS->FieldByName(QStringLiteral("GRIEVANCE_CODE"))->AsString();
        return list;
    };
    // The apostrophe has to be doubled when the filter becomes SQL. Entered plainly as O'PEN, it
    // must find S2 and neither raise an error nor match OPEN.
    form->StatusCombo->SetText(QStringLiteral("O'PEN"));
    form->FilterRecords();
    QCOMPARE(codes(), QStringList{QStringLiteral("S2")});
    form->ClearButtonClick(form->ClearButton);
    m_choices[QStringLiteral("Primary Grievant Name Lookup")] = 2;
    form->GrievantButton->Click();
    QCOMPARE(form->GrievantNameEdit->Text(), QStringLiteral("ROE, RICHARD"));
    QCOMPARE(codes(), QStringList{QStringLiteral("S2")});
    form->GrievantClearButton->Click();
    QCOMPARE(form->ListSDS->RecordCount(), 2);
    // The keyword is in lower case and the text reads O'Brien, so the search ignores case. The
    // upper date covers the whole day: S1 was filed on 5 March at 15:30 and must still be found
    // with the limit 03/05/2026, while S2 of 6 March does not qualify.
    form->KeywordsEdit->SetText(QStringLiteral("o'brien"));
    form->InProblemCB->SetChecked(true);
    form->FilingToEdit->SetText(QStringLiteral("03/05/2026"));
    form->FilterRecords();
    QCOMPARE(codes(), QStringList{QStringLiteral("S1")});
    // "Show Grievance" opens the grievance window on the listed grievance.
    form->ShowGrievanceButton->Click();
    // The summary opens the grievance window under the main form, so it can be found there. It is
    // freed before the summary is closed, so that no later newGrievance picks it up.
    auto *grievance = m_main->findChild<TGrievanceForm *>();
    QVERIFY(grievance);
    QCOMPARE(grievance->GrievanceId(), 801);
    grievance->Free();
    // The filter comes back on the next opening.
    form->Close();
    QCoreApplication::processEvents();
    form = qobject_cast<TGrievanceSummaryForm *>(open(QStringLiteral("TGrievanceSummaryForm")));
    QVERIFY(form);
    QCOMPARE(form->KeywordsEdit->Text(), QStringLiteral("o'brien"));
    QVERIFY(form->InProblemCB->Checked());
    QCOMPARE(codes(), QStringList{QStringLiteral("S1")});
    // Clears the restored filter again, so that it is not carried further, and checks that both
    // grievances are back in the list.
    form->ClearButtonClick(form->ClearButton);
    QCOMPARE(form->ListSDS->RecordCount(), 2);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    form->Free();
}

void OrgGrievWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Runs only when a folder for the pictures is given. An ordinary test run skips it and keeps
    // its code tables.
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    // The demo office's grievances over a few members.
    const char *names[] = {"GARCIA", "NGUYEN", "OLSEN", "PATEL", "QUINN", "RIVERA", "SATO",
                           "TANAKA", "URIBE",  "VOSS",  "WALSH", "YOUNG", "ZHANG"};
    // The members get the keys 10 to 22, clear of the keys 1 and 2 that initTestCase uses.
    for (int i = 0; i < 13; ++i)
        run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI) "
                                  "VALUES (%1, '%2', 'ALEX', 'M')")
                       .arg(10 + i)
                       .arg(QLatin1String(names[i])));
    // Emptied first because the demo data brings its own codes, which could collide with those
    // from initTestCase and summaryFilters.
    for (const char *table :
         {"GRIEVANCE_STATUS_CODE", "GRIEVANCE_EVENT_TYPE", "GRIEVANCE_DETAIL_STRUCTURE"})
        run(*m_db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    {
        // The block ends this attachment before the window opens, so the loading is finished when
        // the window reads the grievances.
        fb::Attachment a = m_db->attach();
        schema::demo::loadDemoGrievances(a, schema::DemoOptions());
    }
    auto *form = qobject_cast<TGrievanceForm *>(open(QStringLiteral("TGrievanceForm")));
    QVERIFY(form);
    form->GetGrievanceRecord(QStringLiteral("2"));
    form->MainPageControl->SetActivePage(form->EventsSheet);
    QCoreApplication::processEvents();
    form->grab().save(QDir(dir).filePath(QStringLiteral("griev.png")));
    form->MainPageControl->SetActivePage(form->TabSheet1);
    QCoreApplication::processEvents();
    form->grab().save(QDir(dir).filePath(QStringLiteral("griev_main.png")));
    form->Free();
    TGrievSetupForm *setup = openSetup(gmSingle);
    QVERIFY(setup);
    QCoreApplication::processEvents();
    setup->grab().save(QDir(dir).filePath(QStringLiteral("griev_setup.png")));
    setup->Free();
    auto *summary =
        qobject_cast<TGrievanceSummaryForm *>(open(QStringLiteral("TGrievanceSummaryForm")));
    QVERIFY(summary);
    QCoreApplication::processEvents();
    summary->grab().save(QDir(dir).filePath(QStringLiteral("griev_summary.png")));
    summary->Free();
}

QTEST_MAIN(OrgGrievWindowsTest)
#include "tst_org_griev_windows.moc"
