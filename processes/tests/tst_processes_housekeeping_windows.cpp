// The housekeeping windows on a real database: "Delete Charges & Batches" (the charge list
// following the batch list, Batch Details, Cancel writing nothing, a deletion), "Reminders"
// (tree by role, caption, a reminder opened at its record) and "Tasks" (tree and filter, New
// without the miscellaneous right, the editor's completed date, Delete).

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/ChargesBatches.h"
#include "processes/HousekeepingInstall.h"
#include "processes/ReminderSetup.h"
#include "processes/Reminders.h"
#include "processes/Tasks.h"

#include <QApplication>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

/// A record form that remembers what it was asked to find.
class THousekeepingRecordForm : public TEntryForm
{
    Q_OBJECT
public:
    using TEntryForm::TEntryForm;
    // Stands in for a real record window: it notes the action and the "FIELD=value" lines instead
    // of searching. Empty parts are skipped so that a line break at the end of the text adds no
    // entry.
    void GetFormRecord(const QString &Action, TStrings *ValueList) override
    {
        LastAction = Action;
        LastLines = ValueList->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // Static, so the tests can read them without a pointer to the form that was opened, and even
    // after it is freed. They are not reset between tests: reminderWindow leaves
    // MEMBER_TABLE_ID=2, and taskWindow expects a different line, so an old value cannot pass
    // there.
    static inline QString LastAction;
    static inline QStringList LastLines;
};

// Opens the real housekeeping windows inside an MDI main form, drives them through their buttons
// and public members, and checks trees, captions and the database. Prompts are answered by
// m_prompts, and exceptions that reach the application are collected in m_errors, so a test has to
// look at both to notice a failure inside a click handler. Database, connection and main form are
// shared; settings, form utility and roles are set afresh for each test.
class ProcessesHousekeepingWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void chargeDeletionWindow();
    void reminderWindow();
    void taskWindow();
    void noticeEditorPages();
    void screenshot();

private:
    template <class T> T *open(const char *className);
    QString value(const QString &sql);
    QStringList treeTexts(TTreeView *tree);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection, so the connection is destroyed first even when cleanupTestCase
    // has not reset it.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Holds what the windows store through TRegistry, and is deleted together with the test
    // object.
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// Reads over an attachment of its own, so it sees only what a window has committed. The result is
// trimmed text, which is why counts are compared with strings such as "3".
QString ProcessesHousekeepingWindowsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// Gives one line per node with two spaces for each level, so a nested tree can be compared as a
// flat list. A node on level 2 such as Adams (Ann) starts with four spaces.
QStringList ProcessesHousekeepingWindowsTest::treeTexts(TTreeView *tree)
{
    QStringList texts;
    for (TTreeNode *node : tree->AllNodes())
        texts << QString(node->Level() * 2, QLatin1Char(' ')) + node->Text();
    return texts;
}

// Creates the form by its registered class name, as the program does, and returns it as T, which
// may be a base class: "TChargesBatchesForm" is handled as TCustomChargesBatchesForm. The result
// is null when the form is not a T, so callers check it first.
template <class T> T *ProcessesHousekeepingWindowsTest::open(const char *className)
{
    auto *form = qobject_cast<T *>(CreateFormOf(FindFormClass(QLatin1String(className)), m_main));
    if (!form)
        return nullptr;
    form->Show();
    // Lets events queued by creating and showing the form run before the test looks at it.
    QCoreApplication::processEvents();
    return form;
}

void ProcessesHousekeepingWindowsTest::initTestCase()
{
    InstallHousekeepingForms();
    // Registered by name because the LATE reminder type below names this class in FORM_NAME, and
    // taskWindow puts it in place of the grievance form.
    RegisterFormType<THousekeepingRecordForm>();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // An exception caught by the application would not reach the test function, so its message is
    // kept for the tests to check.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // OFFICE may see the DUES group with its LATE type and the task kinds M and G, while only ADM
    // gets X. The tests rely on this split to show nodes and buttons appearing or missing by role.
    // The LATE query returns both members ordered by last name, which fixes the node positions
    // used later.
    for (const char *sql : {
             "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_ID) VALUES (1, "
             "'Adams', 'Ann', '111')",
             "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_ID) VALUES (2, "
             "'Baker', 'Bob', '222')",
             "INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE, PAID_THRU_FLAGS) VALUES "
             "('MON', 'M', 0)",
             "INSERT INTO REMINDER_GROUP VALUES ('DUES', 'Dues reminders')",
             "INSERT INTO REMINDER_GROUP_ROLE VALUES ('OFFICE', 'DUES')",
             "INSERT INTO REMINDER_TYPE_ROLE VALUES ('OFFICE', 'DUES', 'LATE')",
             "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION, "
             "KEY_FIELD, DESCRIPTION_FIELD, FORM_NAME, SEARCH_FIELD, FORM_ACTION, "
             "REMINDER_QUERY) VALUES ('LATE', 'DUES', 'Late payers', 'LAST_NAME', 'FIRST_NAME', "
             "'THousekeepingRecordForm', 'MEMBER_TABLE_ID', 'SEARCH', 'SELECT MEMBER_TABLE_ID, "
             "LAST_NAME, FIRST_NAME FROM MEMBER ORDER BY LAST_NAME')",
             "INSERT INTO TASK_GROUP_ROLE VALUES ('OFFICE', 'M')",
             "INSERT INTO TASK_GROUP_ROLE VALUES ('OFFICE', 'G')",
             "INSERT INTO TASK_GROUP_ROLE VALUES ('ADM', 'X')",
         })
        run(*m_db, QString::fromUtf8(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // The windows under test are created with this form as owner, so findChild on it finds the
    // ones that other windows open.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void ProcessesHousekeepingWindowsTest::cleanupTestCase()
{
    // The application must let go of the main form before it is deleted.
    Application->SetMainForm(nullptr);
    // Goes before the connection is closed, so that windows still open under it are destroyed
    // while their datasets have a live connection.
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // m_prompts is a member of this object, so the global pointer to it must not outlive the test.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Runs before each test. Setting the roles here means a test that switches to ADM does not have to
// switch back.
void ProcessesHousekeepingWindowsTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    // TEMP has no rights of its own in the seeded tables; what the windows show comes through the
    // master role OFFICE.
    m_connection->SetCurrentRole(QStringLiteral("TEMP"));
    m_connection->SetCurrentMasterRole(QStringLiteral("OFFICE"));
}

void ProcessesHousekeepingWindowsTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    delete INIForm;
}

// Follows the batch being deleted: list, details, a cancelled deletion, then a real one with its
// effect on the member's paid-through date.
void ProcessesHousekeepingWindowsTest::chargeDeletionWindow()
{
    run(*m_db, QStringLiteral("INSERT INTO CHARGE_BATCH (CHARGE_BATCH_TABLE_ID, BATCH_CODE, "
                              "BATCH_DATE) VALUES (1, 'OLDER', '2024-01-01')"));
    run(*m_db, QStringLiteral("INSERT INTO CHARGE_BATCH (CHARGE_BATCH_TABLE_ID, BATCH_CODE, "
                              "BATCH_DATE) VALUES (2, 'LATEST', '2024-04-01')"));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                              "CHARGE_THRU_DATE) VALUES (1, 'MON', '2024-03-31')"));
    // The charges run to the last day of January, February and March 2024: for month 2, 2024-01-01
    // plus two months less a day is 2024-02-29. Both %1 marks are filled by the one arg call.
    for (int month = 1; month <= 3; ++month)
        run(*m_db, QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                  "CHARGE_BATCH_TABLE_ID, CHARGE_CODE, CHARGE_QUANTITY, "
                                  "CHARGE_AMOUNT, PAID_THRU_DATE, CHARGE_ORIGIN) VALUES (%1, 1, "
                                  "2, 'MON', 1, 12.5, DATEADD(-1 DAY TO DATEADD(%1 MONTH TO "
                                  "DATE '2024-01-01')), 'O')")
                       .arg(month));

    auto *form = open<TCustomChargesBatchesForm>("TChargesBatchesForm");
    QVERIFY(form);
    QCOMPARE(form->Caption(), QStringLiteral("Delete Charges & Batches"));
    // The list opens on the latest batch; the charges follow once the timer fires.
    QCOMPARE(form->ChargeBatchSDS->FieldByName(QStringLiteral("BATCH_CODE"))->AsString(),
             QStringLiteral("LATEST"));
    // Moving in the batch list only starts the timer. The handler is called directly so the test
    // need not wait for it.
    QVERIFY(form->ChargeTimer->isActive());
    form->ChargeTimerTimer();
    QCOMPARE(form->ChargeSDS->RecordCount(), 3);
    QCOMPARE(form->ChargeSDS->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("Adams, Ann"));
    QVERIFY(form->DeleteBatchBtn->isEnabled());

    // The expected text is only part of the message; the end is checked separately below. Three
    // charges of 12.50 make $37.50.
    m_prompts.expectMessage(mrOk, QStringLiteral("Total Charges in Batch: 3"));
    form->BatchDetailsBtn->Click();
    QVERIFY(m_prompts.messageTexts().last().endsWith(QStringLiteral("$37.50")));

    // Cancel at the question must leave the three charges in place.
    m_prompts.expectMessage(mrCancel, QStringLiteral("This will delete 3 of 3 records."));
    form->DeleteBatchBtn->Click();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE")), QStringLiteral("3"));

    // The prompts are queued in the order the deletion shows them: the question first, then the
    // closing message.
    m_prompts.expectMessage(mrOk, QStringLiteral("Continue?"));
    m_prompts.expectMessage(mrOk, QStringLiteral("Deleting is complete"));
    form->DeleteBatchBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Catches message boxes the test did not announce, which would otherwise go unnoticed.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE")), QStringLiteral("0"));
    // The three monthly charges reached back from 2024-03-31, so removing them takes the date to
    // 2023-12-31, three months earlier and still a month end. The cast drops the time so that the
    // text is a plain date.
    QCOMPARE(value(QStringLiteral("SELECT CAST(CHARGE_THRU_DATE AS DATE) FROM "
                                  "MEMBER_PAYMENT_DATE WHERE MEMBER_TABLE_ID = 1")),
             QStringLiteral("2023-12-31"));
    // The list shows what is left.
    QCOMPARE(form->ChargeBatchSDS->RecordCount(), 1);
    QCOMPARE(form->ChargeBatchSDS->FieldByName(QStringLiteral("BATCH_CODE"))->AsString(),
             QStringLiteral("OLDER"));
    form->Free();
}

// Checks the window twice: as an office user with reminders to open, and as an administrator with
// only the number generator to watch.
void ProcessesHousekeepingWindowsTest::reminderWindow()
{
    auto *form = open<TReminderForm>("TReminderForm");
    QVERIFY(form);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Seen through the master role; no administrator, so no generator node.
    QCOMPARE(treeTexts(form->ReminderTree), (QStringList{"Dues reminders", "  Late payers",
                                                         "    Adams (Ann)", "    Baker (Bob)"}));
    QCOMPARE(form->Caption(), QStringLiteral("Reminders"));
    // Nothing that can be opened is selected yet, so Edit stays off until a reminder is chosen.
    QVERIFY(!form->EditBtn->isEnabled());
    // Node 3 is Baker, after the group, the type and Adams.
    form->ReminderTree->SetSelected(form->ReminderTree->AllNodes().at(3));
    QVERIFY(form->EditBtn->isEnabled());
    form->EditBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Action and key come from the reminder type's row: FORM_ACTION gives SEARCH, and SEARCH_FIELD
    // is joined with the value from Baker's row, 2.
    QCOMPARE(THousekeepingRecordForm::LastAction, QStringLiteral("SEARCH"));
    QCOMPARE(THousekeepingRecordForm::LastLines, QStringList{QStringLiteral("MEMBER_TABLE_ID=2")});

    // A role that sees nothing: the administrator's generator headings only, and the caption
    // says there is nothing; a generator warning is a reminder too.
    run(*m_db, QStringLiteral("DELETE FROM GENERATOR_NUM"));
    // The roles must change before the second window is opened. The empty master role takes away
    // the rights that came through OFFICE.
    m_connection->SetCurrentRole(QStringLiteral("ADM"));
    m_connection->SetCurrentMasterRole(QString());
    auto *admin = open<TReminderForm>("TReminderForm");
    admin->RefreshBtnClick(admin);
    QCOMPARE(treeTexts(admin->ReminderTree),
             (QStringList{"Number Generator", "  Low number of remaining codes",
                          "  Error in generator"}));
    QCOMPARE(admin->Caption(), QStringLiteral("Reminders: (none at this time)"));
    // A generator code without any range is enough for a warning under the first heading.
    run(*m_db, QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE) VALUES ('TAG')"));
    admin->RefreshBtnClick(admin);
    // Skips the top node and takes the first heading with its entry.
    QCOMPARE(treeTexts(admin->ReminderTree).mid(1, 2),
             (QStringList{"  Low number of remaining codes", "    TAG (No Active Ranges)"}));
    QCOMPARE(admin->Caption(), QStringLiteral("Reminders"));
    admin->Free();
    // Edit opened this form under m_main. It is freed here so that taskWindow's search by type
    // does not find it.
    if (auto *record = m_main->findChild<THousekeepingRecordForm *>())
        record->Free();
}

// Task 1 belongs to a member and a grievance, task 2 is completed and has no staff code, and task
// 3 has neither link. Between them they cover the filters and the miscellaneous kind.
void ProcessesHousekeepingWindowsTest::taskWindow()
{
    // The apostrophe checks that the staff filter copes with one; in the SQL text below it is
    // doubled.
    const QString me = QStringLiteral("O'NEIL");
    run(*m_db, QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, MEMBER_TABLE_ID, "
                              "GRIEVANCE_TABLE_ID, TASK_TITLE, STAFF_CODE, DUE_DATE) VALUES (1, "
                              "1, 9, 'Both kinds', 'O''NEIL', '2024-02-01')"));
    run(*m_db, QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, MEMBER_TABLE_ID, TASK_TITLE, "
                              "COMPLETED, COMPLETED_DATE, DUE_DATE) VALUES (2, 2, 'Done', 'T', "
                              "'2024-01-15 09:00:00', '2024-01-10')"));
    run(*m_db, QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, TASK_TITLE) VALUES (3, 'Misc')"));

    auto *form = open<TTaskForm>("TTaskForm");
    QVERIFY(form);
    // The office role has no miscellaneous right: no New, no miscellaneous node.
    QVERIFY(!form->NewBtn->isEnabled());
    form->MyStaffCode = me;
    form->IncludeCompletedBox->SetChecked(true);
    form->BuildTree(true);
    // Task 1 appears under both of its kinds. Within a kind the earlier due date comes first, and
    // task 3 is missing because the role may not see miscellaneous tasks.
    QCOMPARE(treeTexts(form->TaskTree),
             (QStringList{"Member Tasks", "  Done (01/10/2024)", "  Both kinds (02/01/2024)",
                          "Grievance Tasks", "  Both kinds (02/01/2024)"}));
    form->IncludeCompletedBox->SetChecked(false);
    // Index 1 limits the tree to tasks of MyStaffCode. Task 1 must survive this, while Done drops
    // out both as completed and for its missing staff code.
    form->StaffGroup->SetItemIndex(1);
    form->BuildTree(false);
    QCOMPARE(treeTexts(form->TaskTree),
             (QStringList{"Member Tasks", "  Both kinds (02/01/2024)", "Grievance Tasks",
                          "  Both kinds (02/01/2024)"}));
    // Node 3 is task 1 under Grievance Tasks. The same task also sits at node 1 under Member
    // Tasks, so the choice of node decides which key is sent.
    form->TaskTree->SetSelected(form->TaskTree->AllNodes().at(3));
    QVERIFY(form->GoToBtn->isEnabled());
    // Go to asks the kind's form for the record; the grievance form stands in here.
    form->Kinds[1].FormName = QStringLiteral("THousekeepingRecordForm");
    form->GoToBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // The grievance key 9 is sent and not the member key 1, although the row holds both.
    QCOMPARE(THousekeepingRecordForm::LastLines,
             QStringList{QStringLiteral("GRIEVANCE_TABLE_ID=9")});
    if (auto *record = m_main->findChild<THousekeepingRecordForm *>())
        record->Free();

    // The editor: ticking "Completed?" keeps a date already set, fills an empty one.
    form->IncludeCompletedBox->SetChecked(true);
    // Back to all staff, since Done has no staff code and would not be listed otherwise.
    form->StaffGroup->SetItemIndex(0);
    form->BuildTree(false);
    form->TaskTree->SetSelected(form->TaskTree->AllNodes().at(1)); // Done
    form->DetailsBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    auto *edit = m_main->findChild<TCustomTaskEditForm *>();
    QVERIFY(edit);
    QCoreApplication::processEvents();
    QVERIFY(edit->IssuedByPanel->isVisible());
    // The flag and date rules act on the list window's own dataset, so the test sets the fields
    // there instead of typing into the editor.
    TDataSet *tasks = form->TaskSDS;
    tasks->Edit();
    // Unticking leaves the date alone, so ticking again finds it set and keeps 09:00 on 2024-01-15
    // instead of putting in the current time.
    tasks->FieldByName(QStringLiteral("COMPLETED"))->SetAsString(QStringLiteral("F"));
    tasks->FieldByName(QStringLiteral("COMPLETED"))->SetAsString(QStringLiteral("T"));
    QCOMPARE(tasks->FieldByName(QStringLiteral("COMPLETED_DATE"))->AsDateTime().toDateTime(),
             QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    // Clearing the date clears the flag; ticking again fills the date.
    tasks->FieldByName(QStringLiteral("COMPLETED_DATE"))->Clear();
    QCOMPARE(tasks->FieldByName(QStringLiteral("COMPLETED"))->AsString(), QStringLiteral("F"));
    tasks->FieldByName(QStringLiteral("COMPLETED"))->SetAsString(QStringLiteral("T"));
    QVERIFY(!tasks->FieldByName(QStringLiteral("COMPLETED_DATE"))->IsNull());
    // Drops the trial changes, so task 2 is still stored as it was when it is deleted below.
    tasks->Cancel();
    edit->Free();

    // Delete asks first.
    form->TaskTree->SetSelected(form->TaskTree->AllNodes().at(1));
    // The prompt has to be queued before the click, because the click handler asks and needs its
    // answer at once.
    m_prompts.expectMessage(mrOk, QStringLiteral("Confirm deletion of this task?"));
    form->DeleteBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TASK WHERE TASK_TABLE_ID = 2")),
             QStringLiteral("0"));
    form->Free();

    // The administrator has the miscellaneous right.
    m_connection->SetCurrentRole(QStringLiteral("ADM"));
    auto *admin = open<TTaskForm>("TTaskForm");
    QVERIFY(admin->NewBtn->isEnabled());
    admin->BuildTree(true);
    // Task 3 gives this node something to show; the office role did not see it above.
    QVERIFY(treeTexts(admin->TaskTree).contains(QStringLiteral("Miscellaneous Tasks")));
    admin->Free();
}

// The notice editor shows the page of the notice's type; the query group only on the query page.
void ProcessesHousekeepingWindowsTest::noticeEditorPages()
{
    auto *edit = qobject_cast<TCustomNoticeEditForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TNoticeEditForm")), m_main));
    QVERIFY(edit);
    QCOMPARE(edit->Caption(), QStringLiteral("Edit Notice Type"));
    // Pairs each position in the type list with the page it must bring up.
    const std::pair<int, TcsTabSheet *> pages[] = {{0, edit->ExpressionSheet},
                                                   {1, edit->LookupSheet},
                                                   {2, edit->ContainsSheet},
                                                   {3, edit->QuerySheet}};
    for (const auto &[index, page] : pages) {
        edit->TypeCombo->SetItemIndex(index);
        // Called by hand so the test does not depend on the combo box raising its change event
        // when the index is set from code.
        edit->TypeChange(edit->TypeCombo);
        QCOMPARE(edit->PageControl1->ActivePage(), page);
        // Checks every sheet and not just the active one, so a page left visible from the previous
        // type is caught.
        for (TcsTabSheet *sheet :
             {edit->ExpressionSheet, edit->LookupSheet, edit->ContainsSheet, edit->QuerySheet})
            QCOMPARE(sheet->TabVisible(), sheet == page);
        // isHidden asks for the widget's own state. isVisible would also be false while the editor
        // itself is not shown, and this test never calls Show.
        QCOMPARE(!edit->QueryGroup->isHidden(), page == edit->QuerySheet);
    }
    edit->Free();
}

// Checks nothing; it saves pictures of three windows when TH_SCREENSHOT_DIR names a folder, which
// has to exist already. It comes last and shows the data the other tests have left.
void ProcessesHousekeepingWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    auto *tasks = open<TTaskForm>("TTaskForm");
    tasks->BuildTree(true);
    tasks->grab().save(QDir(dir).filePath(QStringLiteral("tasks.png")));
    tasks->Free();
    auto *reminders = open<TReminderForm>("TReminderForm");
    reminders->grab().save(QDir(dir).filePath(QStringLiteral("reminders.png")));
    reminders->Free();
    auto *charges = open<TCustomChargesBatchesForm>("TChargesBatchesForm");
    // Fills the charge list right away; without this the picture could be taken before the timer
    // has fired.
    charges->ChargeTimerTimer();
    charges->grab().save(QDir(dir).filePath(QStringLiteral("chargesbatches.png")));
    charges->Free();
}

// The windows are real widgets, so unlike a guiless test this one needs a full QApplication.
QTEST_MAIN(ProcessesHousekeepingWindowsTest)
#include "tst_processes_housekeeping_windows.moc"
