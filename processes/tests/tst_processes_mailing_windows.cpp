// The mailing export and report batch windows on a real database: an export run by the process
// runner writes the table and advances the date, Update reads the returned table back, a tab
// export leaves the date alone, a report batch runs from its list; and screenshots.

#include "controls/DPIUtil.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"
#include "processes/AutoExportChoice.h"
#include "processes/AutoReportChoice.h"
#include "processes/ProcessForm.h"
#include "processes/core/ReportBatch.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace dbase = processes::dbase;
namespace mmsg = processes::mailing_messages;

namespace {

// Plays both the service and the batch window it hands out, so one object records what the report
// list does. Nothing is shown or printed; reportBatchFromList reads the plain fields afterwards.
class WindowManagerDouble : public processes::IReportBatchManager,
                            public processes::IReportManagerService
{
public:
    // Reads the batch file through the real reader, so BatchCount gives the number of entries in
    // the file and not an invented figure. The path is kept as it was passed in, for the test to
    // compare.
    void LoadBatchFromFile(const QString &FileName) override
    {
        loaded = FileName;
        count = int(processes::ReadReportBatchFile(FileName, {}).size());
    }
    int BatchCount() const override { return count; }
    void PrintBatch() override { ++printed; }
    void Show() override { shown = true; }
    // Hands out this same object and reports that the call created nothing. FreeManager does
    // nothing to match, because the object lives on the test's stack and must not be deleted by
    // the code that opened it.
    processes::IReportBatchManager *OpenManager(bool &createdHere) override
    {
        createdHere = false;
        return this;
    }
    void FreeManager(processes::IReportBatchManager *) override {}

    QString loaded;
    int count = 0;
    int printed = 0;
    bool shown = false;
};

} // namespace

class ProcessesMailingWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void exportByRunnerThenUpdate();
    void tabExportKeepsDate();
    void reportBatchFromList();
    void screenshot();

private:
    // Gives nullptr when the class name does not lead to a form of type T, so callers check the
    // result before using it.
    template <class T> T *openList(const char *formClass);
    QString value(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Owner passed to the connection. It is declared before m_connection, and members are
    // destroyed in reverse order, so it outlives the connection.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    QTemporaryDir m_files;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached Application->OnException. An exception in a click
    // handler may end there and not in the test, so the tests check that this list is empty after
    // a click.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// Opens its own attachment and transaction for each call, so it sees only what the program has
// committed and not work still pending on the program's connection. Trimming removes the padding
// of fixed-width columns, so results compare with plain text.
QString ProcessesMailingWindowsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// Finds the form class by its registered name, creates it under the main form and casts it to T.
// The events are processed before returning so that the work queued by showing the window is done
// when a test starts to select rows and click buttons.
template <class T> T *ProcessesMailingWindowsTest::openList(const char *formClass)
{
    auto *form = qobject_cast<T *>(CreateFormOf(FindFormClass(QLatin1String(formClass)), m_main));
    if (!form)
        return nullptr;
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

// Builds what all the tests share: the form registrations, the scripted prompts, the database with
// two members, the open connection and the main form. The automatic export rows are left to init,
// because the tests change them.
void ProcessesMailingWindowsTest::initTestCase()
{
    InstallProcessRunner();
    InstallAutoExportForms();
    InstallAutoReportForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Settings go to a temporary directory, so the run neither reads nor alters those of the
    // person running it.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // Member 201 is the control: its address must be the same after the update. Member 202,
    // inserted next, is the one whose address the returned table corrects.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, FIRST_NAME, "
                              "LAST_NAME, ADDRESS_1, CITY, STATE, ZIP) VALUES (201, "
                              "'111-22-3333', 'ANN', 'LEE', '1 A ST', 'TROY', 'NY', '12180')"));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, FIRST_NAME, "
                              "LAST_NAME, ADDRESS_1, CITY, STATE, ZIP) VALUES (202, "
                              "'444-55-6666', 'BO', 'RAY', '2 B ST', 'ROME', 'NY', '13440')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // Has no owner, so cleanupTestCase deletes it. It stays open for the whole run, and the list
    // windows are created under it.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes things down in the order of their dependence: the application lets go of the main form
// before it is deleted, and the form goes, with the windows under it, before the connection they
// use is closed. The report service is cleared here too, since a failed check leaves
// reportBatchFromList before its own reset.
void ProcessesMailingWindowsTest::cleanupTestCase()
{
    processes::SetReportManagerService(nullptr);
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Writes the two export definitions afresh before each test, so each starts with a next date of
// 2024-05-01 even if an earlier test moved it. The scripted prompts and collected errors are
// emptied for the same reason.
void ProcessesMailingWindowsTest::init()
{
    run(*m_db, QStringLiteral("DELETE FROM AUTO_EXPORT"));
    // The column order matters: the export test finds the member number in the first value, and
    // the tab test compares the whole header line. ORDER BY puts member 201 on the first data
    // line.
    const QString query =
        QStringLiteral("SELECT MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME, ADDRESS_1, CITY, STATE, "
                       "ZIP FROM MEMBER ORDER BY MEMBER_TABLE_ID");
    // Each string supplies the first four columns, and the rest are the same for both rows. The
    // query is pasted between single quotes, so it must not contain a single quote itself.
    for (const char *row : {"'ROUND', 'Mailing list', 'M', 'E'", "'TABS', 'Tab list', 'M', 'B'"})
        run(*m_db, QStringLiteral("INSERT INTO AUTO_EXPORT (AUTO_EXPORT_CODE, DESCRIPTION, "
                                  "SOURCE_TYPE, EXPORT_TYPE, UPDATE_CODE, SELECT_QUERY, METHOD, "
                                  "FREQUENCY, REMINDER_DAY, NEXT_EXPORT_DATE) VALUES (") +
                       QLatin1String(row) + QStringLiteral(", 'UPD', '") + query +
                       QStringLiteral("', 'A', 'M', 'First', '2024-05-01')"));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void ProcessesMailingWindowsTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    delete INIForm;
}

// Goes round the full circle: the runner exports the table, the test edits it as the mailing
// program would, and the list's Update button reads it back into MEMBER.
void ProcessesMailingWindowsTest::exportByRunnerThenUpdate()
{
    const QString path = m_files.filePath(QStringLiteral("MAILING.DBF"));
    // The prompts are scripted before the run, in the order they are asked: the confirmation, the
    // file and the closing message. The 2 is the number of members the query selects.
    m_prompts.expectMessage(mrOk, mmsg::ConfirmExport(2));
    m_prompts.expectFile(path);
    m_prompts.expectMessage(mrOk, mmsg::STableCreated);
    // The runner gets the window class, the definition's code and the action as text. The action
    // corresponds to the list's CreateTB button, which tabExportKeepsDate clicks directly.
    RunTargetForm(QStringLiteral("TAutoExportChoiceForm"), QStringLiteral("ROUND"),
                  QStringLiteral("CREATETB"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(int(dbase::Table::read(path).records.size()), 2);
    // The monthly definition began at 2024-05-01, so a completed export leaves it one month on, at
    // 2024-06-01.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_EXPORT_DATE AS DATE) FROM AUTO_EXPORT "
                                  "WHERE AUTO_EXPORT_CODE = 'ROUND'")),
             QStringLiteral("2024-06-01"));

    // The mailing program marks member 202 with a corrected address.
    {
        // The table must be read completely before the writer opens the same path, because the
        // records are then written back over the file they came from. The enclosing block ends the
        // writer's life before Update opens the file.
        dbase::Table t = dbase::Table::read(path);
        dbase::Writer w(path, t.fields);
        for (dbase::Record &r : t.records) {
            // The member number is the first column of the query set in init, so it is the first
            // value of each record.
            if (r.values[0].toString() == QLatin1String("202")) {
                // The mark is the UPDATE_CODE given to the definition in init. These columns are
                // looked up by name because they belong to the exported table and not to the
                // query.
                r.values[std::size_t(t.indexOf(QStringLiteral("GROUP")))] = QStringLiteral("UPD");
                r.values[std::size_t(t.indexOf(QStringLiteral("ADDRESS2")))] =
                    QStringLiteral("22 B STREET");
                r.values[std::size_t(t.indexOf(QStringLiteral("ADDRESS3")))] =
                    QStringLiteral("Rome, NY 13440");
                r.values[std::size_t(t.indexOf(QStringLiteral("ZIPVALID")))] = QStringLiteral("A");
            }
            // Records are appended whether changed or not, so the returned table still holds both
            // members and Update has to pick out the marked one.
            w.append(r.values);
        }
    }
    auto *list = openList<TCustomAutoExportChoiceForm>("TAutoExportChoiceForm");
    QVERIFY(list);
    QVERIFY(list->SetSelection(QStringLiteral("ROUND")));
    QVERIFY(list->UpdateTB->isEnabled());
    m_prompts.expectFile(path);
    // Two records come back but only member 202 carries the mark, so the confirmation counts 1.
    m_prompts.expectMessage(mrOk, mmsg::ConfirmUpdate(1));
    m_prompts.expectMessage(mrOk, mmsg::SUpdated);
    list->UpdateTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The city was stored as ROME and is now Rome, which shows that it was taken out of the line
    // "Rome, NY 13440". Joining with || gives null if one part is null, so a missing value fails
    // the comparison as well.
    QCOMPARE(value(QStringLiteral("SELECT ADDRESS_2 || '/' || CITY || '/' || ADDRESS_STATUS_CODE "
                                  "FROM MEMBER WHERE MEMBER_TABLE_ID = 202")),
             QStringLiteral("22 B STREET/Rome/31"));
    // The unmarked record must leave its member alone.
    QCOMPARE(value(QStringLiteral("SELECT ADDRESS_1 FROM MEMBER WHERE MEMBER_TABLE_ID = 201")),
             QStringLiteral("1 A ST"));
    list->Free();
}

// Runs the second definition from the list's own button. It differs from the first in its code,
// description and export type, so the unchanged date comes from the kind of export and not from
// the schedule.
void ProcessesMailingWindowsTest::tabExportKeepsDate()
{
    auto *list = openList<TCustomAutoExportChoiceForm>("TAutoExportChoiceForm");
    QVERIFY(list);
    QVERIFY(list->SetSelection(QStringLiteral("TABS")));
    const QString path = m_files.filePath(QStringLiteral("list.txt"));
    m_prompts.expectMessage(mrOk);
    m_prompts.expectFile(path);
    list->CreateTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return at the end of each line, which is why
    // the expected lines end in \r.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("MEMBER_TABLE_ID\tFIRST_NAME\tLAST_NAME\tADDRESS_1\tCITY\t"
                                        "STATE\tZIP\r"));
    QCOMPARE(lines.value(1), QByteArray("201\tANN\tLEE\t1 A ST\tTROY\tNY\t12180\r"));
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_EXPORT_DATE AS DATE) FROM AUTO_EXPORT "
                                  "WHERE AUTO_EXPORT_CODE = 'TABS'")),
             QStringLiteral("2024-05-01"));
    // Update with the file choice cancelled changes nothing.
    m_prompts.expectFile(QString());
    list->UpdateTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    list->Free();
}

// Runs a batch whose PAUSE_ON_RUN is 'T' and checks that it is loaded and shown but not printed,
// and that its next date moves on all the same.
void ProcessesMailingWindowsTest::reportBatchFromList()
{
    run(*m_db, QStringLiteral("DELETE FROM AUTO_REPORT"));
    run(*m_db, QStringLiteral("INSERT INTO AUTO_REPORT (AUTO_REPORT_CODE, DESCRIPTION, "
                              "BATCH_FILE, PAUSE_ON_RUN, METHOD, FREQUENCY, REMINDER_DAY, "
                              "NEXT_RUN_DATE) VALUES ('WEEKLY', 'Weekly', 'Week.srb', 'T', 'R', "
                              "'M', 'First', '2024-05-01')"));
    // Registered by address and living only as long as this method, so the service is set back to
    // nullptr at the end.
    WindowManagerDouble manager;
    processes::SetReportManagerService(&manager);
    auto *list = openList<TCustomAutoReportChoiceForm>("TAutoReportChoiceForm");
    QVERIFY(list);
    QVERIFY(list->SetSelection(QStringLiteral("WEEKLY")));
    QVERIFY(list->RunTB->isEnabled());
    list->RunTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Only the file name is compared, because the folder in front of it can differ from run to
    // run.
    QVERIFY(manager.loaded.endsWith(QStringLiteral("/Week.srb")));
    QVERIFY(manager.shown);
    QCOMPARE(manager.printed, 0);
    // Needs no WHERE, since the table was emptied above and holds the one row.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_RUN_DATE AS DATE) FROM AUTO_REPORT")),
             QStringLiteral("2024-06-01"));
    list->Free();
    processes::SetReportManagerService(nullptr);
}

// Makes pictures only when TH_SCREENSHOT_DIR is set, and is skipped otherwise. Each list is opened
// with its detail form, and the export editor is also saved on its own.
void ProcessesMailingWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    auto *list = openList<TCustomAutoExportChoiceForm>("TAutoExportChoiceForm");
    QVERIFY(list && list->SetSelection(QStringLiteral("ROUND")));
    list->DBListViewer->OpenDetailForm();
    QCoreApplication::processEvents();
    m_main->grab().save(QDir(dir).filePath(QStringLiteral("mailingexport.png")));
    // The editor opened by the list is found by type, at whatever depth it sits below the main
    // form.
    auto *editor = m_main->findChild<TCustomAutoExportEditForm *>();
    QVERIFY(editor);
    editor->grab().save(QDir(dir).filePath(QStringLiteral("mailingexport_editor.png")));
    editor->Close();
    list->Free();
    // Lets the events left by closing the first windows run before the next list is opened and
    // pictured.
    QCoreApplication::processEvents();
    // Emptied first because reportBatchFromList may have left its WEEKLY row behind. Inserting it
    // again also lets this test run alone.
    run(*m_db, QStringLiteral("DELETE FROM AUTO_REPORT"));
    run(*m_db, QStringLiteral("INSERT INTO AUTO_REPORT (AUTO_REPORT_CODE, DESCRIPTION, "
                              "BATCH_FILE, PAUSE_ON_RUN, METHOD, FREQUENCY, REMINDER_DAY, "
                              "NEXT_RUN_DATE) VALUES ('WEEKLY', 'Weekly', 'Week.srb', 'T', 'R', "
                              "'M', 'First', '2024-05-01')"));
    auto *reports = openList<TCustomAutoReportChoiceForm>("TAutoReportChoiceForm");
    QVERIFY(reports && reports->SetSelection(QStringLiteral("WEEKLY")));
    reports->DBListViewer->OpenDetailForm();
    QCoreApplication::processEvents();
    m_main->grab().save(QDir(dir).filePath(QStringLiteral("reportbatches.png")));
    reports->Free();
}

QTEST_MAIN(ProcessesMailingWindowsTest)
#include "tst_processes_mailing_windows.moc"
