// The automatic check windows on a real database: a definition created, posted and exported
// from its list, both schedules advanced; an export that cannot write its file says why and
// marks nothing; closing with an unposted batch asks first.

#include "controls/DPIUtil.h"
#include "data/core/zbvClientDataSet.h"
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
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/AutoCheckChoice.h"
#include "processes/AutoVerifyChoice.h"
#include "processes/ProcessForm.h"
#include "reportwriter/kzwReportPack.h"

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace ckwmsg = autocheck_messages;

// Operates the automatic check and address verification windows through their buttons, on one
// database, one main connection and one MDI main form that last for the whole run. Forms are
// created by class name, as the program does it, and hooks on them replace the steps that would
// wait for a user, such as a file dialog or a nested window. Prompts are answered from a queue
// filled before each click. Results are read back through value(), on a connection of its own, so
// they show what was really committed. init empties MEMBER_CHECK, while the REBATE definition and
// the two members carry over from test to test.
class ProcessesChecksWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void createPostExportFromList();
    void exportFailureIsShown();
    void closeWithUnpostedBatchAsks();
    void insertedCheckNeedsCode();
    void exportGridEditsApplyOnClose();
    void editorFollowsAmountTypeAndExportMethod();
    void reviewReportListsPreparedChecks();
    void verificationRunFromRunner();
    void screenshot();

private:
    QString value(const QString &sql);
    TCustomAutoCheckChoiceForm *openList();

    // Declared first, so it is the last of these members to be destroyed, after the connection
    // that uses it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Passed to m_connection as its owner and declared before it, so it is still there when the
    // connection goes.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Backs the registry for the whole run, so the tests neither read nor change the settings of
    // the user running them.
    QTemporaryDir m_registry;
    QTemporaryDir m_files;
    ScriptedPromptService m_prompts;
    // Collects the messages of exceptions that reach Application->OnException. An error inside a
    // button handler would otherwise not reach the test that clicked.
    QStringList m_errors;
    // Owned by this class: created in initTestCase and deleted in cleanupTestCase.
    TForm *m_main = nullptr;
};

// Returns the first value of a query as trimmed text. Each call opens a new attachment and
// transaction, so edits still pending in a window's dataset do not show.
QString ProcessesChecksWindowsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// Creates the list by class name and shows it. InstallAutoCheckForms must have run, or the name
// cannot be found. The caller releases the form with Free.
TCustomAutoCheckChoiceForm *ProcessesChecksWindowsTest::openList()
{
    auto *form = qobject_cast<TCustomAutoCheckChoiceForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckChoiceForm")), m_main));
    form->Show();
    // Lets the events queued by showing the form run before a test looks at its controls.
    QCoreApplication::processEvents();
    return form;
}

// The order matters: form classes, registry folder and prompt service come first, then the
// database with its rows, then the main connection, and last the main form that the tests pass as
// parent of their windows.
void ProcessesChecksWindowsTest::initTestCase()
{
    InstallAutoCheckForms();
    InstallAutoVerifyForms();
    QStandardPaths::setTestModeEnabled(true);
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    // REBATE pays a fixed 50 to each member the query returns, here both. Its check and export
    // schedules are monthly on the first and start at 2025-03-01, the dates
    // createPostExportFromList begins from.
    for (const char *sql : {
             "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, ADDRESS_1, CITY, STATE, "
             "ZIP) VALUES (1, 'Adams', 'Ann', '1 Elm St', 'Springfield', 'IL', '62701')",
             "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, ADDRESS_1, CITY, STATE, "
             "ZIP) VALUES (2, 'Baker', 'Bob', '2 Oak Ave', 'Springfield', 'IL', '62702')",
             "INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, DESCRIPTION, CHECKING_ACCOUNT, "
             "EXPENSE_ACCOUNT, CHECK_AMOUNT_TYPE, CHECK_AMOUNT, USE_MEMBER_ADDRESS, CHECK_QUERY, "
             "METHOD, FREQUENCY, REMINDER_DAY, NEXT_CHECK_DATE, METHOD_EXPORT, FREQUENCY_EXPORT, "
             "DAY_EXPORT, NEXT_CHECK_DATE_EXPORT) VALUES ('REBATE', 'Dues rebate', 'Checking', "
             "'Rebates', 'F', 50, 'T', 'SELECT MEMBER_TABLE_ID FROM MEMBER', 'R', 'M', 'First', "
             "'2025-03-01', 'R', 'M', 'First', '2025-03-01')",
         })
        run(*m_db, QString::fromUtf8(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    // Set before Show, so the main form is already known to Application when it appears.
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes things down in reverse: the application lets go of the main form before it is deleted, and
// the connection closes while its database still exists. The global hooks are then cleared,
// because the prompt service they refer to is a member of this object.
void ProcessesChecksWindowsTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Gives each test new settings and a new form utility, so nothing a form stored in them carries
// over. Changes to AUTO_CHECK and MEMBER are not undone here.
void ProcessesChecksWindowsTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    run(*m_db, QStringLiteral("DELETE FROM MEMBER_CHECK"));
}

void ProcessesChecksWindowsTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    // Goes after FormUtility, the reverse of the order in init.
    delete INIForm;
}

// Follows one batch from the list through the create dialog to the export form. The outer hook
// runs inside CreateTBClick and the inner one inside the click on the dialog's Export button, so
// the code in the lambdas runs later than its place in the text suggests. The test starts from the
// seeded dates and moves them on, so it passes once per database.
void ProcessesChecksWindowsTest::createPostExportFromList()
{
    auto *list = openList();
    QVERIFY(list->SetSelection(QStringLiteral("REBATE")));
    QVERIFY(list->CreateTB->isEnabled());
    const QString path = m_files.filePath(QStringLiteral("rebate.iif"));
    // Still 0 at the end if the export form was never shown, which the comparison after the click
    // would catch.
    int exportResult = 0;
    // Called in place of showing the dialog modally. A failing check in here leaves the lambda,
    // not the test function, but is still recorded as a failure.
    list->ShowCreateForm = [&](TCustomAutoCheckCreateForm &dialog) {
        QCOMPARE(dialog.CodeLabel->Caption(), QStringLiteral("REBATE"));
        // The picker starts at the definition's NEXT_CHECK_DATE, not at today's date.
        QCOMPARE(dialog.CheckDatePicker->Date().toDate(), QDate(2025, 3, 1));
        QVERIFY(!dialog.PostButton->isEnabled());
        m_prompts.expectMessage(mrOk, ckwmsg::ConfirmCreate(2));
        m_prompts.expectMessage(mrOk, ckwmsg::SCreated);
        QTest::mouseClick(dialog.PrepareButton, Qt::LeftButton);
        QCOMPARE(dialog.MemberCheckBSDS->RecordCount(), 2);
        // The buttons open up in step with the batch: Post after Prepare, Export after Post.
        // Offering Export earlier would miss checks that are not stored yet.
        QVERIFY(dialog.PostButton->isEnabled() && !dialog.ExportButton->isEnabled());
        m_prompts.expectMessage(mrOk, ckwmsg::ConfirmPost(2));
        m_prompts.expectMessage(mrOk, ckwmsg::SPosted);
        QTest::mouseClick(dialog.PostButton, Qt::LeftButton);
        // Posting moves the checks from the cache to the table, so the dialog's grid is empty.
        QCOMPARE(dialog.MemberCheckBSDS->RecordCount(), 0);
        QVERIFY(dialog.ExportButton->isEnabled());
        dialog.ShowExportForm = [&](TCustomAutoCheckExportForm &form) {
            QCOMPARE(form.CheckTypeRadioGroup->ItemIndex(), 1);
            QCOMPARE(form.MemberCheckSDS->RecordCount(), 2);
            // Replaces the file dialog, which would otherwise wait for a user.
            form.ChooseFile = [&] { return path; };
            m_prompts.expectMessage(mrOk, ckwmsg::SExportComplete);
            QTest::mouseClick(form.ExportButton, Qt::LeftButton);
            // Copied out because the form is reachable only while the hook runs.
            exportResult = form.ProcessResult;
            QCOMPARE(form.MemberCheckSDS->RecordCount(), 0); // exported checks leave the list
        };
        QTest::mouseClick(dialog.ExportButton, Qt::LeftButton);
        // The result 1 of a successful export is passed back to the dialog that opened the form.
        QCOMPARE(dialog.ExportProcessResult, 1);
    };
    list->CreateTBClick();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(exportResult, 1);
    QVERIFY(QFile::exists(path));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CHECK WHERE EXPORTED = 'T'")),
             QStringLiteral("2"));
    // Both schedules are monthly on the first, so one run takes each from 2025-03-01 to
    // 2025-04-01.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHECK_DATE AS DATE) FROM AUTO_CHECK")),
             QStringLiteral("2025-04-01"));
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHECK_DATE_EXPORT AS DATE) FROM AUTO_CHECK")),
             QStringLiteral("2025-04-01"));
    list->Free();
}

// Covers two exports that end without a file: one cannot create it, the other has nothing to
// write. The same form is used for both, with a new Setup in between.
void ProcessesChecksWindowsTest::exportFailureIsShown()
{
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, AUTO_CHECK_CODE, "
                              "CHECK_DATE, CHECK_AMOUNT, EXPORTED) VALUES (5, 'REBATE', "
                              "'2025-06-01', 10, 'F')"));
    auto *form = qobject_cast<TCustomAutoCheckExportForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckExportForm")), m_main));
    form->Setup(QString(), QDate(2025, 6, 1), QDate(2025, 6, 1));
    form->PrepareMemberCheckDataset();
    QCOMPARE(form->MemberCheckSDS->RecordCount(), 1);
    // The folders in this path do not exist, so the file cannot be created there.
    form->ChooseFile = [this] { return m_files.filePath(QStringLiteral("missing/dir/x.iif")); };
    m_prompts.expectMessage(mrOk, QStringLiteral("Cannot create the file"));
    form->ExportButtonClick();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // 2 stands for a failed export, against the 1 that createPostExportFromList gets.
    QCOMPARE(form->ProcessResult, 2);
    // The check stays F, so it is selected again by the next export and is not lost.
    QCOMPARE(value(QStringLiteral("SELECT EXPORTED FROM MEMBER_CHECK")), QStringLiteral("F"));

    // Dates without checks give a message of their own, which separates an empty selection from a
    // failed one.
    form->Setup(QString(), QDate(2030, 1, 1), QDate(2030, 1, 1));
    m_prompts.expectMessage(mrOk, ckwmsg::SNoChecks);
    form->ExportButtonClick();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    form->Free();
}

// Prepares a batch and then asks to close twice, answering Cancel and then Yes. CloseQuery returns
// whether the window may close, so the test needs no real closing.
void ProcessesChecksWindowsTest::closeWithUnpostedBatchAsks()
{
    auto *dialog = qobject_cast<TCustomAutoCheckCreateForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckCreateForm")), m_main));
    dialog->SetDefinition(
        processes::ReadAutoCheck(m_connection->Attachment(), QStringLiteral("REBATE")));
    dialog->Show();
    // Answers for the confirmation and the closing message of Prepare.
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk);
    dialog->PrepareButtonClick();
    m_prompts.expectMessage(mrCancel, ckwmsg::SCloseUnposted);
    QVERIFY(!dialog->CloseQuery());
    m_prompts.expectMessage(mrYes, ckwmsg::SCloseUnposted);
    QVERIFY(dialog->CloseQuery());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Prepared checks exist only in the batch's cache until they are posted, so closing leaves
    // nothing behind in the table.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CHECK")), QStringLiteral("0"));
    dialog->Free();
}

// Tries to insert a check first without a code and then with one. A check without a code would not
// be selected by an export, so the form refuses to create it.
void ProcessesChecksWindowsTest::insertedCheckNeedsCode()
{
    auto *form = qobject_cast<TCustomAutoCheckExportForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckExportForm")), m_main));
    // These two hooks fix today's date and the member picked, so no selection window opens and the
    // new check falls inside the dates given to Setup.
    form->Today = [] { return TDateTime::fromDate(QDate(2025, 8, 1)); };
    form->ChooseMember = [] { return 2; };
    form->Setup(QString(), QDate(2025, 8, 1), QDate(2025, 8, 1));
    m_prompts.expectMessage(mrOk, ckwmsg::SNeedsCode);
    form->InsertButtonClick();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CHECK")), QStringLiteral("0"));

    form->Setup(QStringLiteral("REBATE"), QDate(2025, 8, 1), QDate(2025, 8, 1));
    form->InsertButtonClick();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(form->MemberCheckSDS->RecordCount(), 1);
    QCOMPARE(form->MemberCheckSDS->FieldByName(QStringLiteral("Name"))->AsString(),
             QStringLiteral("Baker, Bob"));
    // Joins three columns so that one comparison covers them: the code from Setup, the flag F, and
    // the address copied from member 2. As value() reads on another connection, the row is already
    // committed while the form is still open.
    QCOMPARE(value(QStringLiteral("SELECT AUTO_CHECK_CODE || '/' || EXPORTED || '/' || ADDRESS_1 "
                                  "FROM MEMBER_CHECK")),
             QStringLiteral("REBATE/F/2 Oak Ave"));
    form->Free();
}

/// Amount and notes are edited, a check deleted, and nothing reaches the database before Close;
/// a check changed at another workstation meanwhile keeps its stored values and is named.
void ProcessesChecksWindowsTest::exportGridEditsApplyOnClose()
{
    // The key fills both the ID and the name, so check 21 is Name21. The amounts start equal, and
    // a difference at the end comes from an edit.
    for (int key : {21, 22, 23})
        run(*m_db, QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, "
                                  "AUTO_CHECK_CODE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, "
                                  "LAST_NAME) VALUES (%1, 1, 'REBATE', '2025-07-01', 10, 'F', "
                                  "'Name%1')")
                       .arg(key));
    auto *form = qobject_cast<TCustomAutoCheckExportForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckExportForm")), m_main));
    form->Setup(QStringLiteral("REBATE"), QDate(2025, 7, 1), QDate(2025, 7, 1));
    form->PrepareMemberCheckDataset();
    TzbvClientDataSet *grid = form->MemberCheckSDS;
    QCOMPARE(grid->RecordCount(), 3);
    // The name and the exported flag are shown but locked; amount and notes are the fields edited
    // below.
    QVERIFY(!grid->FieldByName(QStringLiteral("Name"))->CanModify());
    QVERIFY(!grid->FieldByName(QStringLiteral("Exported"))->CanModify());
    // Moves the grid to the check with this key. Edit and the Delete button work on the current
    // row, so each step has to position first.
    const auto row = [grid](int key) {
        QVERIFY(grid->Locate(QStringLiteral("CHECK_TABLE_ID"), key, {}));
    };
    row(21);
    grid->Edit();
    grid->FieldByName(QStringLiteral("Amount"))->SetAsString(QStringLiteral("125.5"));
    grid->FieldByName(QStringLiteral("Notes"))->SetAsString(QStringLiteral("Back pay"));
    grid->Post();
    row(22);
    QTest::mouseClick(form->DeleteButton, Qt::LeftButton);
    row(23);
    grid->Edit();
    // No Post follows, so this edit is still open when Close is clicked, and closing has to take
    // it in as well.
    grid->FieldByName(QStringLiteral("Amount"))->SetAsString(QStringLiteral("30"));
    // The count is still 3 although check 22 is gone from the grid, so the deletion is held back
    // until Close.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CHECK")), QStringLiteral("3"));
    // Another workstation changes check 23 before this one closes.
    run(*m_db,
        QStringLiteral("UPDATE MEMBER_CHECK SET CHECK_AMOUNT = 99 WHERE CHECK_TABLE_ID = 23"));
    m_prompts.expectMessage(mrOk, ckwmsg::SChangedElsewhere + QStringLiteral("23"));
    QTest::mouseClick(form->CloseButton, Qt::LeftButton);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(form->ModalResult(), mrOk);
    // Puts all rows into one text in ID order. COALESCE is needed because joining a NULL note
    // would make the whole entry NULL, and the CAST fixes two decimals. The result shows 21
    // edited, 22 deleted, and 23 with the other workstation's 99 instead of the 30 typed here.
    QCOMPARE(value(QStringLiteral("SELECT LIST(CHECK_TABLE_ID || ':' || CAST(CHECK_AMOUNT AS "
                                  "NUMERIC(9,2)) || ':' || COALESCE(NOTES, ''), ' ') FROM (SELECT "
                                  "* FROM MEMBER_CHECK ORDER BY CHECK_TABLE_ID)")),
             QStringLiteral("21:125.50:Back pay 23:99.00:"));
    form->Free();

    // Cancel leaves the stored checks as they were.
    form = qobject_cast<TCustomAutoCheckExportForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckExportForm")), m_main));
    form->Setup(QStringLiteral("REBATE"), QDate(2025, 7, 1), QDate(2025, 7, 1));
    form->PrepareMemberCheckDataset();
    // Deletes whichever row is current. Which one does not matter, since Cancel has to leave both
    // remaining checks stored.
    QTest::mouseClick(form->DeleteButton, Qt::LeftButton);
    QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    QCOMPARE(form->ModalResult(), mrCancel);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CHECK")), QStringLiteral("2"));
    form->Free();
}

/// The amount group writes the type and enables the matching edit; the export schedule shows
/// only for a reminder or an automatic export.
void ProcessesChecksWindowsTest::editorFollowsAmountTypeAndExportMethod()
{
    // The list is opened for its AutoCheckSDS dataset, which the editor works on through its data
    // source.
    auto *list = openList();
    TzbvSQLDataSet *definition = list->AutoCheckSDS;
    // Closed and opened again around the new parameter, so that the query runs for REBATE.
    definition->Close();
    definition->QueryParams()[0].SetAsString(QStringLiteral("REBATE"));
    definition->Open();
    auto *editor = qobject_cast<TCustomAutoCheckEditForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckEditForm")), m_main));
    editor->DetailEditSource->SetDataSet(definition);
    editor->Show();
    QCoreApplication::processEvents();
    // The seeded type F selects item 0. That enables the amount edit and disables the field name,
    // which has a use only when the amount comes from the query.
    QCOMPARE(editor->CheckAmountRadioGroup->ItemIndex(), 0);
    QVERIFY(editor->CheckAmountEdit->isEnabled() && !editor->FieldNameEdit->isEnabled());
    QVERIFY(editor->UseMemberAddressCheck->isChecked());
    // isHidden looks at the panel's own state, while isVisible would also depend on its parents
    // being shown.
    QVERIFY(!editor->ExportFrequencyPanel->isHidden());

    editor->CheckAmountRadioGroup->SetItemIndex(1);
    QCOMPARE(definition->FieldByName(QStringLiteral("CHECK_AMOUNT_TYPE"))->AsString(),
             QStringLiteral("D"));
    QVERIFY(!editor->CheckAmountEdit->isEnabled() && editor->FieldNameEdit->isEnabled());

    // The hidden case comes first, so the second one shows that the panel can come back. The
    // seeded method R was checked above.
    const struct
    {
        int index;
        QString stored;
        bool shown;
    } methods[] = {{2, QStringLiteral("N"), false}, {1, QStringLiteral("A"), true}};
    for (const auto &m : methods) {
        editor->MethodExportCombo->setCurrentIndex(m.index);
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
        // emits it to run the editor's handler.
        emit editor->MethodExportCombo->activated(m.index);
        QCOMPARE(definition->FieldByName(QStringLiteral("METHOD_EXPORT"))->AsString(), m.stored);
        QCOMPARE(!editor->ExportFrequencyPanel->isHidden(), m.shown);
    }
    // Drops the pending edits, and the radio group follows the dataset back to item 0. Saving them
    // would leave REBATE with type D for the tests that come after.
    definition->Cancel();
    QCOMPARE(editor->CheckAmountRadioGroup->ItemIndex(), 0);
    editor->Free();
    list->Free();
}

/// Review prints the cached checks through the layout template, landscape, with their count,
/// total, page number and only the last four digits of the member's ID.
void ProcessesChecksWindowsTest::reviewReportListsPreparedChecks()
{
    // Stored before Prepare, so that the prepared check can carry the ID. The digits all differ,
    // which makes it possible to tell the last four from the rest.
    run(*m_db,
        QStringLiteral("UPDATE MEMBER SET MEMBER_ID = '123456789' WHERE MEMBER_TABLE_ID = 1"));
    InstallKzwReportPack();
    auto *dialog = qobject_cast<TCustomAutoCheckCreateForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckCreateForm")), m_main));
    dialog->SetDefinition(
        processes::ReadAutoCheck(m_connection->Attachment(), QStringLiteral("REBATE")));
    // Differs from the definition's next date, so 09/15/2025 in the report proves that the
    // picker's date was used.
    dialog->CheckDatePicker->SetDate(TDateTime::fromDate(QDate(2025, 9, 15)));
    dialog->Show();
    m_prompts.expectMessage(mrOk, ckwmsg::ConfirmCreate(2));
    m_prompts.expectMessage(mrOk, ckwmsg::SCreated);
    dialog->PrepareButtonClick();
    QVERIFY(dialog->ReviewButton->isEnabled());
    // Sorted by name: Adams first. Copies of Baker's check run the list onto a second page.
    std::vector<processes::MemberCheck> &cache = dialog->Batch()->Cache;
    // The cache is changed directly to get figures worth printing. A negative amount shows up in
    // brackets, as (1,234.50).
    cache.front().CheckAmount = Decimal::fromString(QStringLiteral("-1234.5"));
    // 2 prepared checks and 38 copies make the 40 expected below. The total is 39 x 50.00 -
    // 1,234.50 = 715.50.
    cache.insert(cache.end(), 38, cache.back());
    // The layout template is read from the source tree, so TH_SOURCE_DIR has to be set for this
    // test.
    dialog->StandardReportDirectory =
        qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports");
    dialog->ReviewDevice = QStringLiteral("PDF");
    dialog->ReviewFile = m_files.filePath(QStringLiteral("review.pdf"));
    dialog->ReviewButtonClick();

    QProcess text;
    // Needs the pdftotext program on the path. The -layout option keeps the columns side by side,
    // and the final "-" sends the text to standard output.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), dialog->ReviewFile, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected :
         {QStringLiteral("Prepared Checks"), QStringLiteral("Number of Checks: 40"),
          QStringLiteral("Total Check Amount: 715.50"), QStringLiteral("(1,234.50)"),
          QStringLiteral("50.00"), QStringLiteral("Adams"), QStringLiteral("Baker"),
          QStringLiteral("6789"), QStringLiteral("09/15/2025"), QStringLiteral("Page 1"),
          QStringLiteral("Page 2")})
        QVERIFY2(out.contains(expected), qPrintable(expected + QStringLiteral(" in:\n") + out));
    // The first digits of 123456789 must not appear anywhere. Finding 6789 alone would not rule
    // out that the whole ID was printed.
    QVERIFY(!out.contains(QStringLiteral("12345")));
    const QString shots = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // QFile::copy does not overwrite, so a file from an earlier run has to be removed first.
        QFile::remove(QDir(shots).filePath(QStringLiteral("prepared_checks.pdf")));
        QFile::copy(dialog->ReviewFile,
                    QDir(shots).filePath(QStringLiteral("prepared_checks.pdf")));
    }
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {dialog->ReviewFile});
    QVERIFY(info.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(info.readAllStandardOutput());
    // Page sizes are given in points, 72 to the inch: 792 x 612 is 11 x 8.5 inches, Letter in
    // landscape. The pattern accepts exactly two pages.
    QVERIFY2(pdf.contains(QStringLiteral("792 x 612")) &&
                 pdf.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))),
             qPrintable(pdf));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The batch is dropped without posting, so the altered amount and the copies do not reach
    // MEMBER_CHECK.
    dialog->Batch()->Reset();
    dialog->Free();
}

namespace {
/// Verifies every address as invalid (result 0) and counts the rows it saw.
class TRejectingCorrector : public framework::IAddressCorrector
{
public:
    // Reports whatever SetActive was last given, starting with false, so code that switches the
    // corrector on finds it active.
    bool Active() const override { return m_active; }
    void SetActive(bool Value) override { m_active = Value; }
    framework::TVerifyOptions ProcessOptions() const override { return {}; }
    framework::TDistrictOptions DistrictOptions() const override { return {}; }
    framework::TEndiciaStatus EndiciaStatus() const override { return framework::esOK; }
    bool DeleteDivisionIfNoMatch() const override { return false; }
    int Status() const override { return 0; }
    QString GetReturnDescription(int) const override
    {
        return QStringLiteral("Bad Request / Invalid Address");
    }
    bool GetUseGoogleAPI() const override { return false; }
    void SetUseGoogleAPI(bool) override {}
    void SetUseCountyLookupFromZip(bool) override {}
    void SetDatabaseName(const QString &) override {}
    bool DatasetAddressIsChanged(TDataSet *) override { return false; }
    // Counts the row and rejects it without looking at the address, so the run needs no outside
    // service and its result is known beforehand.
    framework::TAddressVerifyResult VerifyDatasetAddress(TDataSet *) override
    {
        ++Rows;
        return {0, QString()};
    }
    QString GetDistrictFromDatasetZip(const QString &, const QString &) override
    {
        return QString();
    }
    QString GetCounty() override { return QString(); }
    // Static because the factory creates the object inside the run and the test never holds it.
    // The test has to set it to 0 itself.
    static inline int Rows = 0;

private:
    bool m_active = false;
};
} // namespace

// Runs a stored verification the way the program's runner does, by form class, code and button
// name. Both members are rejected, and the run still completes and moves its schedule on.
void ProcessesChecksWindowsTest::verificationRunFromRunner()
{
    run(*m_db, QStringLiteral("INSERT INTO AUTO_VERIFY (AUTO_VERIFY_CODE, DESCRIPTION, "
                              "TARGET_TYPE, VERIFY_ADDRESS, ZIP_OPTION, SELECT_QUERY, METHOD, "
                              "FREQUENCY, REMINDER_DAY, NEXT_VERIFY_DATE) VALUES ('V1', "
                              "'Residences', 'M', 'T', 'T', 'SELECT MEMBER_TABLE_ID, LAST_NAME, "
                              "FIRST_NAME, ADDRESS_1, CITY, STATE, ZIP FROM MEMBER', 'R', 'M', "
                              "'First', '2025-03-01')"));
    framework::SetAddressCorrectorFactory([] { return std::make_unique<TRejectingCorrector>(); });
    // Takes the factory out again even when a failing check leaves the function early, so later
    // tests do not get the rejecting corrector.
    const auto restore = qScopeGuard([] { framework::SetAddressCorrectorFactory(nullptr); });
    TRejectingCorrector::Rows = 0;
    // Both counts are 2: two members selected and two rejected. Answering No to the second prompt
    // declines the report, so no report window has to be handled.
    m_prompts.expectMessage(mrOk, autoverify_messages::ConfirmCount(2));
    m_prompts.expectMessage(mrNo, autoverify_messages::ShowReport(2));
    m_prompts.expectMessage(mrOk, autoverify_messages::SComplete);
    RunTargetForm(QStringLiteral("TAutoVerifyChoiceForm"), QStringLiteral("V1"),
                  QStringLiteral("VerifyTB"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(TRejectingCorrector::Rows, 2);
    // Monthly on the first, so the date goes from 2025-03-01 to 2025-04-01 although no address was
    // accepted.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_VERIFY_DATE AS DATE) FROM AUTO_VERIFY")),
             QStringLiteral("2025-04-01"));
}

// Saves pictures of the create, export and edit windows for someone to look at. It compares
// nothing, and it is skipped unless TH_SCREENSHOT_DIR names a folder.
void ProcessesChecksWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    auto *dialog = qobject_cast<TCustomAutoCheckCreateForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckCreateForm")), m_main));
    dialog->SetDefinition(
        processes::ReadAutoCheck(m_connection->Attachment(), QStringLiteral("REBATE")));
    dialog->Show();
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk);
    dialog->PrepareButtonClick();
    dialog->grab().save(QDir(dir).filePath(QStringLiteral("autocheck_create.png")));
    // The prepared checks were needed for the picture alone and are dropped unposted.
    dialog->Batch()->Reset();
    dialog->Free();
    // The export window shows stored checks, so one is inserted for its grid. Its date matches the
    // range passed to Setup below.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, "
                              "AUTO_CHECK_CODE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, LAST_NAME, "
                              "FIRST_NAME, ADDRESS_1, CITY, STATE, ZIP) VALUES (9, 1, 'REBATE', "
                              "'2025-06-01', 10, 'F', 'Adams', 'Ann', '1 Elm St', 'Springfield', "
                              "'IL', '62701')"));
    auto *form = qobject_cast<TCustomAutoCheckExportForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckExportForm")), m_main));
    form->Setup(QStringLiteral("REBATE"), QDate(2025, 6, 1), QDate(2025, 6, 1));
    form->PrepareMemberCheckDataset();
    form->Show();
    form->grab().save(QDir(dir).filePath(QStringLiteral("autocheck_export.png")));
    form->Free();
    auto *list = openList();
    // The query has to be run again for REBATE before the editor gets the dataset, as in
    // editorFollowsAmountTypeAndExportMethod.
    list->AutoCheckSDS->Close();
    list->AutoCheckSDS->QueryParams()[0].SetAsString(QStringLiteral("REBATE"));
    list->AutoCheckSDS->Open();
    auto *editor = qobject_cast<TCustomAutoCheckEditForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoCheckEditForm")), m_main));
    editor->DetailEditSource->SetDataSet(list->AutoCheckSDS);
    editor->Show();
    // Lets layout and painting catch up before the window is grabbed.
    QCoreApplication::processEvents();
    editor->grab().save(QDir(dir).filePath(QStringLiteral("autocheck_edit.png")));
    // The editor goes before the list, whose dataset it is showing.
    editor->Free();
    list->Free();
}

// QTEST_MAIN creates a full QApplication, which the real widgets here need.
QTEST_MAIN(ProcessesChecksWindowsTest)
#include "tst_processes_checks_windows.moc"
