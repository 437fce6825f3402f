// The process runner on a real database: the schedule rule on a live definition row, which rows
// are due, the role filter, Ignore and Cancel, and the run of an offered definition on its list
// form (made hidden and freed, or an open one reused).

#include "controls/DPIUtil.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/CustListChoiceEntry.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "processes/ProcessForm.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

/// A list form of automatic charges that records its runs.
class TRunnerTestListForm : public TListChoiceEntryForm, public IProcessListForm
{
    Q_OBJECT
public:
    // Sets up the least a run needs: a list of AUTO_CHARGE rows and a button to press. The data
    // set reads through the main connection, so that must be open before the form is used.
    explicit TRunnerTestListForm(QWidget *AOwner = nullptr) : TListChoiceEntryForm(AOwner)
    {
        // The form is the data set's parent, so the data set is deleted along with it.
        auto *view = new TzbvSQLDataSet(this);
        view->SetDatabaseName(framework::MainDatabaseName);
        view->SQL().SetText(QStringLiteral("SELECT * FROM AUTO_CHARGE ORDER BY AUTO_CHARGE_CODE"));
        DBListViewer->SetViewDataSet(view);
        // The index field is the charge code, the same key that RunTargetForm receives and that
        // runOnListForm looks for in the selection.
        DBListViewer->SetIndexField(QStringLiteral("AUTO_CHARGE_CODE"));
        DBListViewer->SetDisplayFields(TStringList(QStringList{QStringLiteral("Description")}));
        // RunTargetForm is given this button's name. A name that is not on the toolbar ends in
        // STargetButtonMissing.
        choiceparts::toolButton(ChoiceToolbar, "ChargeTB", QStringLiteral("Charge"));
    }
    void run(const QString &code) override
    {
        // Recorded before the abort below, so an aborted run still shows up in Runs.
        Runs << code;
        if (code == QLatin1String("ABORT"))
            Abort();
    }
    // Static because the form made for a run is freed before the test can look at it. init empties
    // the list, so runs do not carry over between tests.
    static inline QStringList Runs;
};

class ProcessesRunnerDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void resetReminderDate_data();
    void resetReminderDate();
    void dueRowsAndRoles();
    void ignoreAndCancel();
    void runOnListForm();
    void nothingDue();

private:
    void exec(const QString &sql);
    QString value(const QString &sql);
    void charge(const char *code, const char *method, const char *next);
    processes::ProcessScanner scanner(QStringList &asked, processes::ProcessAnswer answer,
                                      fb::Attachment &a);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Created with m_owner as its parent. It is declared after m_owner and so destroyed before it,
    // which takes it off the parent's list and avoids a second delete.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reach Application's handler are collected here; nothingDue
    // checks that there were none.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

void ProcessesRunnerDbTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

// Reads through a new attachment and transaction each time, so it sees committed data and nothing
// still pending in a data set or scanner. Trimming removes the padding of fixed-length columns.
QString ProcessesRunnerDbTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// Adds a monthly charge due on the first, described as "Charge" plus its code, which is the text
// the scan tests look for. A null next becomes SQL NULL. The values are pasted into the statement,
// so they must not contain a single quote.
void ProcessesRunnerDbTest::charge(const char *code, const char *method, const char *next)
{
    exec(QStringLiteral("INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, DESCRIPTION, METHOD, "
                        "FREQUENCY, REMINDER_DAY, NEXT_CHARGE_DATE) VALUES ('%1', 'Charge %1', "
                        "'%2', 'M', 'First', %3)")
             .arg(QLatin1String(code), QLatin1String(method),
                  next ? QStringLiteral("'%1'").arg(QLatin1String(next)) : QStringLiteral("NULL")));
}

void ProcessesRunnerDbTest::initTestCase()
{
    // RunTargetForm and FindFormType look the form up by class name, so it has to be registered
    // before any test runs.
    RegisterFormType<TRunnerTestListForm>();
    InstallProcessRunner();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Keeps the registry storage in a temporary directory, away from the user's own settings.
    TRegistry::SetStorageDirectory(m_registry.path());
    // Prompts are answered from a script. A real dialog would wait for a user and block the run.
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // Needs the database and the program folder made just above, and must come before any form or
    // data set that uses the main database name.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void ProcessesRunnerDbTest::cleanupTestCase()
{
    // Application lets go of the form before it is deleted, so it is not left with a dangling
    // pointer.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // m_prompts is a member of this object, so the global pointer is withdrawn before the object
    // goes away.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// QtTest calls this before each test function and before each data row. Emptying the tables is
// what lets every row of resetReminderDate insert code 'S' again.
void ProcessesRunnerDbTest::init()
{
    for (const char *table :
         {"AUTO_CHARGE", "AUTO_ACTIVITY", "AUTO_MEMBER_HISTORY", "PROCESS_ROLE"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    TRunnerTestListForm::Runs.clear();
}

void ProcessesRunnerDbTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    // Deleted after FormUtility, the reverse of the order in which init made them.
    delete INIForm;
}

void ProcessesRunnerDbTest::resetReminderDate_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<QString>("result"); // ISO date, or the error message

    const QDate march15(2024, 3, 15);
    // Monthly moves to the month after the stored date: 15 March gives April, and First gives its
    // first day.
    QTest::newRow("first") << "R"
                           << "M"
                           << "First" << march15 << "2024-04-01";
    // Last is worked out for the target month, so April ends on the 30th.
    QTest::newRow("last") << "A"
                          << "M"
                          << "Last" << march15 << "2024-04-30";
    QTest::newRow("day 10") << "R"
                            << "M"
                            << "10" << march15 << "2024-04-10";
    // April has 30 days: day 31 runs into May.
    QTest::newRow("day 31 spills over") << "R"
                                        << "M"
                                        << "31" << march15 << "2024-05-01";
    // The next quarter after 15 March starts on 1 April. Day 45 is 44 days later, 15 May.
    QTest::newRow("quarterly 45") << "R"
                                  << "Q"
                                  << "45" << march15 << "2024-05-15";
    // With both columns NULL the result equals the "first" row, so the defaults are monthly and
    // First.
    QTest::newRow("empty day and frequency") << "R"
                                             << ""
                                             << "" << march15 << "2024-04-01";
    // With no stored date the calculation starts from the date passed as today, 20 June 2024, so
    // the target month is July and its last day the 31st.
    QTest::newRow("empty date is today") << "A"
                                         << "M"
                                         << "Last" << QDate() << "2024-07-31";
    // Method N means no reminder, and the stored date is left exactly as it was.
    QTest::newRow("method N keeps the date") << "N"
                                             << "M"
                                             << "First" << march15 << "2024-03-15";
    // The keywords are case-sensitive, so "first" is rejected just like "Tuesday" below.
    QTest::newRow("lower-case first") << "R"
                                      << "M"
                                      << "first" << march15 << process_messages::SIllegalDay;
    QTest::newRow("illegal day") << "R"
                                 << "M"
                                 << "Tuesday" << march15 << process_messages::SIllegalDay;
}

void ProcessesRunnerDbTest::resetReminderDate()
{
    QFETCH(QString, method);
    QFETCH(QString, frequency);
    QFETCH(QString, day);
    QFETCH(QDate, next);
    QFETCH(QString, result);
    // Empty strings and invalid dates from the data row are written as NULL, so the rule is tested
    // on missing values and not on blank text.
    exec(
        QStringLiteral("INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, METHOD, FREQUENCY, "
                       "REMINDER_DAY, NEXT_CHARGE_DATE) VALUES ('S', '%1', %2, %3, %4)")
            .arg(method, frequency.isEmpty() ? QStringLiteral("NULL") : "'" + frequency + "'",
                 day.isEmpty() ? QStringLiteral("NULL") : "'" + day + "'",
                 next.isValid() ? "'" + next.toString(Qt::ISODate) + "'" : QStringLiteral("NULL")));
    TzbvSQLDataSet edit;
    edit.SetDatabaseName(framework::MainDatabaseName);
    edit.SQL().SetText(QStringLiteral("SELECT * FROM AUTO_CHARGE WHERE AUTO_CHARGE_CODE = 'S'"));
    edit.TableList().Add(QStringLiteral("AUTO_CHARGE"));
    edit.Open();
    const auto field = [&](const char *name) { return edit.FieldByName(QLatin1String(name)); };
    QString error;
    try {
        // The last argument fixes today's date. The stored date takes precedence over it, so it
        // matters in the row without one.
        processes::ResetReminderDate(field("METHOD"), field("FREQUENCY"), field("REMINDER_DAY"),
                                     field("NEXT_CHARGE_DATE"),
                                     TDateTime::fromDate(QDate(2024, 6, 20)));
    } catch (const Exception &e) {
        error = e.Message();
        // Drops the edit left open by the exception before the data set is closed.
        edit.Cancel();
    }
    edit.Close();
    // Read through a separate attachment, so the new date must really have been saved. The test
    // itself never posts the row.
    const QString stored =
        value(QStringLiteral("SELECT CAST(NEXT_CHARGE_DATE AS DATE) FROM AUTO_CHARGE WHERE "
                             "AUTO_CHARGE_CODE = 'S'"));
    // Expected dates begin with 2024 while the messages do not, so the prefix tells whether to
    // compare the stored date or the error text.
    if (result.startsWith(QLatin1String("20")))
        QCOMPARE(stored, result);
    else
        QCOMPARE(error, result);

    QString incomplete;
    try {
        processes::ResetReminderDate(nullptr, nullptr, nullptr, nullptr);
    } catch (const Exception &e) {
        incomplete = e.Message();
    }
    QCOMPARE(incomplete, process_messages::SFieldsIncomplete);
}

// Makes a scanner with a fixed role, clock and answer that logs its questions and runs. The log is
// captured by reference and the attachment is passed by reference, so both must outlive the
// returned scanner.
processes::ProcessScanner ProcessesRunnerDbTest::scanner(QStringList &asked,
                                                         processes::ProcessAnswer answer,
                                                         fb::Attachment &a)
{
    processes::ProcessScanner s(a);
    s.CurrentRole = QStringLiteral("CLERK");
    // The time is late in the day on purpose. Charge A3 is set for 08:30 on this date and still is
    // not due, so the scan compares against the start of the day.
    s.Today = [] { return TDateTime::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(16, 0))); };
    s.Ask = [&asked, answer](const QString &text, bool offer) {
        // Takes the text between the first pair of double quotes, which is the definition's
        // description: a message with "Charge A1" in quotes is logged as "offer Charge A1".
        asked << (offer ? "offer " : "remind ") + text.section(QLatin1Char('"'), 1, 1);
        return answer;
    };
    // Logs the form type and key instead of opening a form; real forms are covered by
    // runOnListForm.
    s.Run = [&asked](const TzbvProcessInfo &info, const QString &key) {
        asked << "run " + info.FormType + " " + key;
    };
    return s;
}

void ProcessesRunnerDbTest::dueRowsAndRoles()
{
    charge("A1", "A", nullptr);               // never run: due at every scan
    charge("A2", "A", "2024-03-15");          // today
    charge("A3", "A", "2024-03-15 08:30:00"); // today with a time: due tomorrow
    charge("A4", "R", "2024-03-14");          // a reminder
    charge("A5", "N", "2024-01-01");          // no reminder
    charge("A6", "R", "2024-03-16");          // not yet
    // This and the history row below have no next date and so are due. What keeps them out of the
    // first scan is the missing role row.
    exec(QStringLiteral("INSERT INTO AUTO_ACTIVITY (AUTO_ACTIVITY_CODE, DESCRIPTION, METHOD) "
                        "VALUES ('ACT', 'Activity', 'A')"));
    exec(QStringLiteral("INSERT INTO AUTO_MEMBER_HISTORY (AUTO_HISTORY_CODE, DESCRIPTION, "
                        "METHOD) VALUES ('HIS', 'History', 'R')"));
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('C', 'CLERK')"));
    // Letters and roles are compared exactly.
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('A', 'clerk')"));
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('h', 'CLERK')"));

    fb::Attachment a = m_db->attach();
    QStringList asked;
    processes::ProcessScanner s = scanner(asked, processes::ProcessAnswer::Run, a);
    s.ScanProcesses();
    // Method A is offered and then run. Method R is a reminder, so A4 is not run even though the
    // answer given is Run. A3, A5 and A6 are not asked about at all.
    QCOMPARE(asked,
             QStringList({"offer Charge A1", "run TAutoChargeChoiceForm A1", "offer Charge A2",
                          "run TAutoChargeChoiceForm A2", "remind Charge A4"}));
    QVERIFY(s.HasProcesses);

    // With the activity and history rights the kinds come in the scan's order.
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('A', 'CLERK')"));
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('H', 'CLERK')"));
    // A4 is still there to be asked about again: the first scan did not move its date.
    exec(QStringLiteral("DELETE FROM AUTO_CHARGE WHERE AUTO_CHARGE_CODE <> 'A4'"));
    asked.clear();
    processes::ProcessScanner second = scanner(asked, processes::ProcessAnswer::Ok, a);
    second.ScanProcesses();
    // Answering Ok to the offer does not start a run, so no "run" entry follows "offer Activity".
    QCOMPARE(asked, QStringList({"offer Activity", "remind History", "remind Charge A4"}));

    QCOMPARE(process_messages::ReminderNotice(processes::ProcessInfo(ptCharge), "Dues"),
             QStringLiteral("Processing Reminder:\r\rIt is time to create charge batch \"Dues\"."
                            "\r\rCancel -- End process reminders.\rIgnore -- Do not remind me "
                            "again.\r(Hint: Change reminder settings in Financial/"
                            "BatchProcessing/Automatic Charges)"));
    // Checks the opening only; the rest of this offer's text is not pinned here.
    QVERIFY(process_messages::RunOffer(processes::ProcessInfo(ptExport), "Mail")
                .startsWith(QStringLiteral("Scheduled Process:\r\rRun mailing export \"Mail\" "
                                           "now?\r\r")));
}

void ProcessesRunnerDbTest::ignoreAndCancel()
{
    charge("B1", "A", "2024-03-01");
    charge("B2", "R", nullptr);
    charge("B3", "R", "2024-02-01");
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('C', 'CLERK')"));
    fb::Attachment a = m_db->attach();

    QStringList asked;
    processes::ProcessScanner ignoring = scanner(asked, processes::ProcessAnswer::Ignore, a);
    // Scans the charges alone, unlike ScanProcesses, which goes through all the kinds the role may
    // see.
    ignoring.RunOneProcess(ptCharge);
    QCOMPARE(asked.size(), 3);
    // Ignore sets the method to N and clears the date, so each row reads "N-". As the three
    // entries are equal, the unspecified order of LIST does not matter.
    QCOMPARE(value(QStringLiteral("SELECT LIST(METHOD || COALESCE(NEXT_CHARGE_DATE, '-'), ',') "
                                  "FROM AUTO_CHARGE")),
             QStringLiteral("N-,N-,N-"));
    asked.clear();
    ignoring.RunOneProcess(ptCharge);
    // Rows with method N are no longer due, so a second scan with the same scanner asks nothing.
    QVERIFY(asked.isEmpty());

    exec(QStringLiteral("DELETE FROM AUTO_CHARGE"));
    charge("C1", "R", nullptr);
    charge("C2", "A", nullptr);
    processes::ProcessScanner cancelling = scanner(asked, processes::ProcessAnswer::Cancel, a);
    // Cancel ends the whole scan by raising EAbort through ScanProcesses. C1 has been asked about
    // by then and C2 is never reached.
    QVERIFY_THROWS_EXCEPTION(EAbort, cancelling.ScanProcesses());
    QCOMPARE(asked, QStringList({"remind Charge C1"}));
}

void ProcessesRunnerDbTest::runOnListForm()
{
    charge("D1", "A", nullptr);
    charge("ABORT", "A", nullptr);
    // Made for the run and freed afterwards.
    RunTargetForm(QStringLiteral("TRunnerTestListForm"), QStringLiteral("D1"),
                  QStringLiteral("chargetb"));
    // The button was named in lower case, "chargetb", and ChargeTB was still found, so the lookup
    // ignores case.
    QCOMPARE(TRunnerTestListForm::Runs, QStringList({"D1"}));
    QVERIFY(!TFormUtility::GetForm(QStringLiteral("TRunnerTestListForm")));

    // Returns the text of the exception raised by the call, or an empty string if there was none,
    // so a call that wrongly succeeds fails the comparison.
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    // No charge has the code GONE, so the run stops with a message before the button is pressed.
    QCOMPARE(message([] {
                 RunTargetForm(QStringLiteral("TRunnerTestListForm"), QStringLiteral("GONE"),
                               QStringLiteral("ChargeTB"));
             }),
             process_messages::SRecordMissing);
    QCOMPARE(message([] {
                 RunTargetForm(QStringLiteral("TRunnerTestListForm"), QStringLiteral("D1"),
                               QStringLiteral("RunTB"));
             }),
             process_messages::STargetButtonMissing);

    // An open form is reused, stays open with the definition selected; a silent abort of the run
    // is swallowed.
    auto *open = qobject_cast<TRunnerTestListForm *>(
        TFormUtility::ShowForm(FindFormType(QStringLiteral("TRunnerTestListForm"))));
    QVERIFY(open);
    // The form's run calls Abort for this code. No exception comes out of the call, or the test
    // would fail here.
    RunTargetForm(QStringLiteral("TRunnerTestListForm"), QStringLiteral("ABORT"),
                  QStringLiteral("ChargeTB"));
    QCOMPARE(TFormUtility::GetForm(QStringLiteral("TRunnerTestListForm")), open);
    QCOMPARE(open->DBListViewer->Selected()->Caption(), QStringLiteral("ABORT"));
    // The GONE and RunTB attempts left no entry, so neither of them got as far as run.
    QCOMPARE(TRunnerTestListForm::Runs, QStringList({"D1", "ABORT"}));
    // RunTargetForm frees only a form it made itself; this one was opened by the test and is
    // removed by it.
    delete open;
}

void ProcessesRunnerDbTest::nothingDue()
{
    // The date is far in the future, so the role may see charges but none is due.
    charge("E1", "R", "2099-01-01");
    exec(QStringLiteral("INSERT INTO PROCESS_ROLE VALUES ('C', 'CLERK')"));
    // Without the flag an empty scan ends silently. With it, the user is told that there is
    // nothing to run.
    for (const bool fromMenu : {false, true}) {
        auto *form = new TProcessForm();
        form->CurrentRole = QStringLiteral("CLERK");
        form->setProperty("NotifyIfNothing", fromMenu);
        // The answer is queued before the scan starts, because the prompt comes up while the scan
        // is running.
        if (fromMenu)
            m_prompts.expectMessage(mrOk, process_messages::SNothingToRun);
        QPointer<TProcessForm> guard(form);
        // Calls the method by name. The form lives in this thread, so the scan has finished when
        // the call returns.
        QMetaObject::invokeMethod(form, "ScanProcesses");
        // No event loop is running, so a deletion the form has scheduled for itself is carried out
        // here. The guard then becomes null, which proves that the form is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        // Zero pending means the expected message was shown. Zero unexpected means that nothing
        // else was, which covers the silent case.
        QCOMPARE(m_prompts.pendingCount(), 0);
        QCOMPARE(m_prompts.unexpectedCount(), 0);
    }
}

// The tests create real forms, so this main sets up a full GUI application object.
QTEST_MAIN(ProcessesRunnerDbTest)
#include "tst_processes_runner_db.moc"
