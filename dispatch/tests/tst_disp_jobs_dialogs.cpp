// The Available Jobs list, the availability change, the report e-mail's temporary PDF, the watch
// chooser and the registration dialog's checks, driven as a user would on an embedded database.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "dispatch/DispatchMember.h"
#include "dispatch/EmployerVesselLookup.h"
#include "dispatch/JobRequestDlg.h"
#include "dispatch/ProDispatch.h"
#include "dispatch/RegistrationDetail.h"
#include "dispatch/core/RegistrationRules.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/core/DispatchServices.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwReportPack.h"
#include "shell/core/ReportMail.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace tst_disp_jobs_dialogs {

/// A report that writes its PDF without a template.
class RecordingReport : public reportpack::TkzwPackReport
{
public:
    // Does nothing, so the template file a dialog finds may be empty; emailOneUsesATemporaryPdf
    // relies on that.
    void LoadTemplate() override {}
    void SetTextFileName(const QString &FileName) override { m_file = FileName; }
    void SetDeviceType(const QString &Device) override { m_device = Device; }
    // Writes a file only when the device was set to PDF, so a caller that forgets SetDeviceType or
    // SetTextFileName leaves no file for the tests to find. The QFile is flushed and closed as it
    // goes out of scope, before Print returns.
    void Print() override
    {
        QFile pdf(m_file);
        if (m_device == QLatin1String("PDF") && pdf.open(QIODevice::WriteOnly))
            pdf.write("%PDF-1.4");
    }

private:
    QString m_file, m_device;
};

// Hands the dialogs a new RecordingReport for each print, so the file name and device of one
// report cannot carry over into the next.
class RecordingEngine : public reportpack::TkzwReportPackEngine
{
public:
    std::shared_ptr<IReportPackReport> CreateReport() override
    {
        return std::make_shared<RecordingReport>();
    }
};

// The port the program takes the user to be in. The UserPort service reads it at each call, so a
// test changes it by assignment; init() puts ORF back.
QString userPort = QStringLiteral("ORF");

} // namespace tst_disp_jobs_dialogs

using namespace tst_disp_jobs_dialogs;

class DispJobsDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test function, and again for each data row, so no test sees
    // the job requests another one changed.
    void init();

    void listsByKindAndPort_data();
    void listsByKindAndPort();
    void loaGetters();
    void availabilityOtherPortWritesNothing();
    void availabilitySameStatusWritesNothing();
    void emailOneUsesATemporaryPdf();
    void shippedLayoutsPrintTheList_data();
    void shippedLayoutsPrintTheList();
    void watchChooser();
    void takingAFullRequestIsRefused();
    void registrationOkChecks();
    void dispatchByHandAndFromAJobOrder();
    void vesselLookup();
    void screenshot();

private:
    // Opens the list on its first port choice. The caller frees the dialog.
    TJobDispatchDlg *openJobs();
    QList<int> listed(TJobDispatchDlg *jobs);
    // Reads through its own attachment and transaction, so it sees what has been committed and not
    // what a dialog's dataset still holds in memory. The trim removes the blanks that pad
    // fixed-length columns.
    QString value(const QString &sql)
    {
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        return a.queryValue(t, sql).toString().trimmed();
    }

    // Members are destroyed in reverse order, so the database and its folder outlive the
    // connection opened on them, and m_connection goes before the m_owner it was constructed with.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Answers message boxes from a script. A test queues the answer with expectMessage before the
    // click that brings up the message, then checks what was shown with messageTexts.
    ScriptedPromptService m_prompts;
    // Messages of the exceptions that reach Application->OnException. A dialog refuses by throwing
    // from its OK click, so a test reads the refusal here, and an empty list means that nothing
    // was refused.
    QStringList m_errors;
    TForm *m_main = nullptr;
    RecordingEngine m_engine;
};

void DispJobsDialogsTest::initTestCase()
{
    InstallKzwReportPack();
    // Sends the standard locations to Qt's test folders, and the next lines keep registry values
    // in a temporary folder, so a run does not touch the settings of the user who starts it.
    QStandardPaths::setTestModeEnabled(true);
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    members::DispatchServices services;
    // Returns the variable's value at the time of the call, not at the time of this assignment;
    // availabilityOtherPortWritesNothing depends on it.
    services.UserPort = [] { return userPort; };
    members::SetDispatchServices(services);
    // Reports that the dialogs ask the engine for now come from RecordingEngine. A TkzwPackReport
    // that a test constructs itself does not pass through it and still prints for real.
    SetReportPackEngine(&m_engine);

    m_db = std::make_unique<TestDatabase>();
    // Reference rows shared by all the tests; init() does not put them back, so tests must leave
    // them alone. Several results follow from the values: CE expires after 12 months, ORDERS has
    // COMPANY_REQUEST_REQUIRED set, and BOSUN at level 3 lies above AB at level 2.
    for (const char *sql : {
             "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) VALUES "
             "('ACME', 'Acme Marine', '1')",
             "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
             "('ACME', 'OCEAN STAR', 'Ocean Star')",
             "INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION, INACTIVE_RECORD, EXPIRE_MONTHS) "
             "VALUES ('CE', 'Company employees', 'F', 12)",
             "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE, "
             "COMPANY_REQUEST_REQUIRED) VALUES ('ORDERS', 'Orders Only Lines', '1', 'T')",
             "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
             "('ORDERS', 'SEA LION', 'Sea Lion')",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, DISPATCH_LEVEL, "
             "ALWAYS_DISPLAY) VALUES ('UNL', 'AB', 2, 'T')",
             "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, DISPATCH_LEVEL, "
             "ALWAYS_DISPLAY) VALUES ('UNL', 'BOSUN', 3, 'T')",
             "INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION, INACTIVE_RECORD, EXPIRE_MONTHS) "
             "VALUES ('OTB', 'General', 'F', 0)",
         })
        run(*m_db, QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 700);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void DispJobsDialogsTest::cleanupTestCase()
{
    // The mailer, engine, services and main form are unhooked before the objects behind them go.
    // The engine is a member of this class, so a pointer left in place would dangle once the test
    // object is destroyed.
    SetReportMailer({});
    SetReportPackEngine(nullptr);
    members::SetDispatchServices({});
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DispJobsDialogsTest::init()
{
    // Assignments carry the ID of a job request, so they are deleted before the requests they
    // point to.
    run(*m_db, QStringLiteral("DELETE FROM PRO_ASSIGNMENTS"));
    run(*m_db, QStringLiteral("DELETE FROM JOB_REQUEST"));
    struct Row
    {
        int id;
        const char *port, *type, *pro, *status, *flyOut;
        int day;
    };
    // One request for each case the lists tell apart: 1 is a company request, 2 a pending rotary
    // job, 3 an LOA in Houston, 4 port relief with one day position, and 5 is closed and must not
    // appear in any list. QString::arg fills the lowest marker left: the ID goes into both places
    // of %1, the five strings into %2 to %6, and the day count into %7.
    for (const Row &r :
         {Row{1, "ORF", "COMPANY", "F", "ACTIVE", "F", 0},
          Row{2, "ORF", "ROTARY", "F", "PENDING", "T", 0},
          Row{3, "HOU", "LOA", "F", "ACTIVE", "F", 0}, Row{4, "ORF", "PRO", "T", "ACTIVE", "F", 1},
          Row{5, "ORF", "ROTARY", "F", "CLOSED", "F", 0}})
        run(*m_db, QStringLiteral("INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, JOB_REQUEST_ID, "
                                  "EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, PORT_CODE, "
                                  "JOB_TYPE_CODE, PRO_FLAG, REQUEST_STATUS_CODE, FLY_OUT, "
                                  "DAY_WATCH, TERMINATION_REASON_CODE, START_DATE, JOB_DURATION) "
                                  "VALUES (%1, %1, 'ACME', 'OCEAN STAR', 'AB', '%2', '%3', '%4', "
                                  "'%5', '%6', %7, 'V', '2026-01-10', 30)")
                       .arg(r.id)
                       .arg(QLatin1String(r.port), QLatin1String(r.type), QLatin1String(r.pro),
                            QLatin1String(r.status), QLatin1String(r.flyOut))
                       .arg(r.day));
    // Messages and errors of the test before would otherwise be counted in this one, as the tests
    // compare whole lists.
    m_prompts.clear();
    m_errors.clear();
    userPort = QStringLiteral("ORF");
}

TJobDispatchDlg *DispJobsDialogsTest::openJobs()
{
    auto *jobs = TForm::Create<TJobDispatchDlg>(m_main);
    jobs->Show();
    QCoreApplication::processEvents();
    // The first entry covers every port: with it the list holds request 2 in ORF as well as
    // request 3 in HOU, whatever userPort says.
    jobs->PortCombo->SetItemIndex(0);
    jobs->ApplyFilter();
    return jobs;
}

// Walks the dialog's own dataset, so it sees the rows left by the current filter. It moves the
// cursor and does not put it back; a test that needs a certain row must call Locate afterwards.
QList<int> DispJobsDialogsTest::listed(TJobDispatchDlg *jobs)
{
    QList<int> ids;
    TzbvSQLDataSet *set = jobs->JobRequestSDS;
    for (set->First(); !set->Eof(); set->Next())
        ids << set->FieldByName(QStringLiteral("JOB_REQUEST_TABLE_ID"))->AsInteger();
    // Sorted so that the expected lists do not depend on the order in which the dialog shows its
    // rows.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DispJobsDialogsTest::listsByKindAndPort_data()
{
    QTest::addColumn<bool>("picker");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QList<int>>("ids");
    // Request 1 is left out as a company request, 4 as port relief and 5 as closed. Request 2
    // stays, so a pending request is listed like an active one.
    QTest::newRow("board: other job requests of every port") << false << "JobRequestsRB"
                                                             << "All Ports" << QList<int>{2, 3};
    QTest::newRow("board: company requests") << false << "CompanyRB"
                                             << "All Ports" << QList<int>{1};
    QTest::newRow("board: port relief") << false << "PRORequestsRB"
                                        << "All Ports" << QList<int>{4};
    QTest::newRow("board: one port") << false << "JobRequestsRB"
                                     << "Houston" << QList<int>{3};
    // A picker row clicks no button and picks no port. Its button name serves only the check that
    // the port relief grid is hidden. Company request 1 is listed here, unlike on the board.
    QTest::newRow("picker: every kind but port relief") << true << "JobRequestsRB"
                                                        << "" << QList<int>{1, 2, 3};
}

void DispJobsDialogsTest::listsByKindAndPort()
{
    QFETCH(bool, picker);
    QFETCH(QString, button);
    QFETCH(QString, port);
    QFETCH(QList<int>, ids);
    // Does not use openJobs(), because a picker has to be configured before it is shown and a
    // picker row must keep the port the dialog starts with.
    auto *jobs = TForm::Create<TJobDispatchDlg>(m_main);
    if (picker)
        jobs->ConfigureAsPicker(dispatch::TJobListKind::JobRequests, true);
    jobs->Show();
    QCoreApplication::processEvents();
    if (!port.isEmpty())
        jobs->PortCombo->SetItemIndex(jobs->PortCombo->IndexOf(port));
    jobs->ApplyFilter();
    // The click lands near the left edge, on the button's indicator. A radio button reacts only
    // over its indicator and text, so a click in the middle of a wide one could miss.
    if (!picker)
        QTest::mouseClick(jobs->findChild<TRadioButton *>(button), Qt::LeftButton, {},
                          QPoint(5, 5));
    QCOMPARE(listed(jobs), ids);
    // The port relief list has a grid of its own, which must be visible for that kind and hidden
    // for the others.
    QCOMPARE(jobs->PROGrid->isVisible(), button == QLatin1String("PRORequestsRB"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    jobs->Free();
}

// The getters read the current row, so Locate comes first. For request 3 the job type LOA moves to
// the termination reason and the assignment type is empty; for request 2 the type stays ROTARY and
// the reason is the V stored in the row.
void DispJobsDialogsTest::loaGetters()
{
    TJobDispatchDlg *jobs = openJobs();
    QVERIFY(jobs->JobRequestSDS->Locate(QStringLiteral("JOB_REQUEST_TABLE_ID"), Variant(3)));
    QCOMPARE(jobs->GetAssignmentType(), QString());
    QCOMPARE(jobs->GetTermReason(), QStringLiteral("LOA"));
    QVERIFY(jobs->JobRequestSDS->Locate(QStringLiteral("JOB_REQUEST_TABLE_ID"), Variant(2)));
    QCOMPARE(jobs->GetAssignmentType(), QStringLiteral("ROTARY"));
    QCOMPARE(jobs->GetTermReason(), QStringLiteral("V"));
    jobs->Free();
}

void DispJobsDialogsTest::availabilityOtherPortWritesNothing()
{
    // Request 2 belongs to ORF, so a user in SEA may not change it. The port is set before the
    // dialog opens, so it holds however early the dialog asks for it.
    userPort = QStringLiteral("SEA");
    TJobDispatchDlg *jobs = openJobs();
    QVERIFY(jobs->JobRequestSDS->Locate(QStringLiteral("JOB_REQUEST_TABLE_ID"), Variant(2)));
    m_prompts.expectMessage(mrOk, dispatch::jobrequest_messages::SCannotChangeAvailability);
    jobs->AvailabilityBtn->Click();
    QCOMPARE(m_prompts.messageTexts(),
             QStringList{dispatch::jobrequest_messages::SCannotChangeAvailability});
    // init() inserts the requests without an availability status, so a single write to any of them
    // would make this count 1.
    QCOMPARE(value("select count(*) from JOB_REQUEST where JOB_AVAILABILITY_STATUS is not null"),
             QStringLiteral("0"));
    jobs->Free();
}

void DispJobsDialogsTest::availabilitySameStatusWritesNothing()
{
    // Done before the list opens, so that the dialog reads PORT as the status of request 2.
    run(*m_db, QStringLiteral("UPDATE JOB_REQUEST SET JOB_AVAILABILITY_STATUS = 'PORT' WHERE "
                              "JOB_REQUEST_TABLE_ID = 2"));
    TJobDispatchDlg *jobs = openJobs();
    QVERIFY(jobs->JobRequestSDS->Locate(QStringLiteral("JOB_REQUEST_TABLE_ID"), Variant(2)));
    QString homeCaption;
    bool allPreselected = true;
    // While the dialog is open another workstation marks the request; a write would undo that.
    auto answer = [&](bool allPorts) {
        // Queued before the button is clicked, because Click does not return until the modal
        // dialog closes; the timer fires inside that dialog's event loop. allPorts is captured by
        // value, since the parameter of answer is gone by then. The other captures are locals of
        // the test, which is still waiting in Click.
        QTimer::singleShot(0, [&, allPorts] {
            auto *dialog = qobject_cast<TJobAvailabilityDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            homeCaption = dialog->HomePortRB->Caption();
            allPreselected = dialog->AllPortsRB->Checked();
            run(*m_db, QStringLiteral("UPDATE JOB_REQUEST SET JOB_AVAILABILITY_STATUS = "
                                      "'UNAPPROVED' WHERE JOB_REQUEST_TABLE_ID = 2"));
            (allPorts ? dialog->AllPortsRB : dialog->HomePortRB)->SetChecked(true);
            dialog->OKBtn->Click();
        });
    };
    answer(false);
    jobs->AvailabilityBtn->Click();
    QCOMPARE(homeCaption, QStringLiteral("Home Port Only (Norfolk)"));
    QVERIFY(!allPreselected);
    // The list holds PORT and the user chose PORT again, so nothing is written and the UNAPPROVED
    // set meanwhile survives. A needless update would have put PORT back.
    QCOMPARE(
        value("select JOB_AVAILABILITY_STATUS from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 2"),
        QStringLiteral("UNAPPROVED"));
    // ALL differs from the status the list holds, so this time the choice is written over
    // UNAPPROVED.
    answer(true);
    jobs->AvailabilityBtn->Click();
    QCOMPARE(
        value("select JOB_AVAILABILITY_STATUS from JOB_REQUEST where JOB_REQUEST_TABLE_ID = 2"),
        QStringLiteral("ALL"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    jobs->Free();
}

void DispJobsDialogsTest::emailOneUsesATemporaryPdf()
{
    QTemporaryDir reports;
    QFile templateFile(QDir(reports.path()).filePath(QStringLiteral("JobRequest.rtm")));
    // Opening for writing is enough to create the template. It stays empty, since RecordingReport
    // does not read it.
    QVERIFY(templateFile.open(QIODevice::WriteOnly));
    templateFile.close();
    QStringList attachments;
    QStringList present;
    // Looks at the files while the mail is being handed over, as they are deleted afterwards. The
    // lambda holds references to locals of this test, which is why the mailer is reset at the end.
    SetReportMailer([&](const TReportMail &mail) {
        attachments << mail.Attachments;
        for (const QString &file : mail.Attachments)
            present << (QFileInfo::exists(file) ? "present" : "missing");
    });
    TJobDispatchDlg *jobs = openJobs();
    jobs->ReportFolder = reports.path();
    const QString filter = jobs->JobRequestSDS->Filter();
    QVERIFY(jobs->JobRequestSDS->Locate(QStringLiteral("JOB_REQUEST_TABLE_ID"), Variant(3)));
    // Sent twice to show that each mail gets a PDF of its own, so a second one cannot overwrite
    // the first.
    jobs->EmailOneBtn->Click();
    jobs->EmailOneBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(attachments.size(), 2);
    QCOMPARE(present, (QStringList{"present", "present"}));
    // The paths differ although the file name the recipient sees is the same, so it is the folder
    // that changes from one mail to the next.
    QVERIFY(attachments[0] != attachments[1]);
    QCOMPARE(QFileInfo(attachments[0]).fileName(), QStringLiteral("JobRequest.pdf"));
    QVERIFY(!QFileInfo::exists(attachments[0]) && !QFileInfo::exists(attachments[1]));
    // Printing a single request must leave the list as it was: the same filter, and requests 2 and
    // 3 still shown.
    QCOMPARE(jobs->JobRequestSDS->Filter(), filter);
    QCOMPARE(listed(jobs), (QList<int>{2, 3}));
    QCOMPARE(jobs->GetJobRequestTableId(), 3);
    SetReportMailer({});
    jobs->Free();
}

void DispJobsDialogsTest::shippedLayoutsPrintTheList_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("job requests") << "JobRequestsRB";
    QTest::newRow("company requests") << "CompanyRB";
    QTest::newRow("port relief") << "PRORequestsRB";
}

// Prints with the real TkzwPackReport and the layouts in the source tree, so TH_SOURCE_DIR must
// name the root of that tree.
void DispJobsDialogsTest::shippedLayoutsPrintTheList()
{
    QFETCH(QString, button);
    TJobDispatchDlg *jobs = openJobs();
    QTest::mouseClick(jobs->findChild<TRadioButton *>(button), Qt::LeftButton, {}, QPoint(5, 5));
    // Read after the click, because the kind selects which template file is loaded.
    const dispatch::TJobListKind kind = jobs->Kind();
    // The layout the program ships for the list, filled from the list's own rows.
    reportpack::TkzwPackReport report;
    report.SetTemplateFileName(qEnvironmentVariable("TH_SOURCE_DIR") +
                               QStringLiteral("/dispatch/reports/") +
                               dispatch::JobReportTemplate(kind));
    report.LoadTemplate();
    report.SetDataSet(jobs->JobRequestSDS);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("requests.pdf"));
    report.SetDeviceType(QStringLiteral("PDF"));
    report.SetTextFileName(pdf);
    report.Print();
    // Separates a filled page from a bare header; the eight bytes RecordingReport writes would not
    // pass.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    jobs->Free();
}

// The counts run first, second and day watch. First wants 0 and is hidden, second has 1 of 1 and
// is shown but disabled, and day has 0 of 2, so it is the one preselected.
void DispJobsDialogsTest::watchChooser()
{
    auto *shift = TForm::Create<TWhichShiftDlg>(m_main);
    dispatch::TWatchCounts counts;
    counts.Wanted = {0, 1, 2};
    counts.Filled = {0, 1, 0};
    shift->Prepare(counts);
    // A child widget reports itself invisible until its window is shown, so without this call the
    // checks for hidden controls would pass whatever Prepare did.
    shift->Show();
    QVERIFY(!shift->FirstWatchRB->isVisible() && !shift->FirstWatchLabel->isVisible());
    QVERIFY(!shift->SecondWatchRB->isEnabled());
    QCOMPARE(shift->SecondWatchLabel->Caption(), QStringLiteral("1 of 1 positions filled"));
    QCOMPARE(shift->DayWatchLabel->Caption(), QStringLiteral("0 of 2 positions filled"));
    QVERIFY(shift->DayWatchRB->Checked());
    QCOMPARE(shift->Chosen(), dispatch::TWatch::Day);
    shift->Free();
}

void DispJobsDialogsTest::takingAFullRequestIsRefused()
{
    // Request 4 wants one day position, and this assignment of member 1 fills it before member 2
    // tries to take it.
    run(*m_db, QStringLiteral("INSERT INTO PRO_ASSIGNMENTS (PRO_ASSIGNMENTS_TABLE_ID, "
                              "MEMBER_TABLE_ID, JOB_REQUEST_TABLE_ID, DAY_WATCH) VALUES (1, 1, 4, "
                              "'T')"));
    auto *dialog = TForm::Create<TPRODispatchMemberDlg>(m_main);
    members::TDispatchRow row{{QStringLiteral("MEMBER_TABLE_ID"), 2}};
    members::TProDialogRequest request;
    request.Row = &row;
    dialog->Load(request);
    bool asked = false;
    // Stands in for the watch chooser and records whether it was called: a full request must be
    // refused before the user is asked for a watch.
    dialog->ChooseWatch = [&asked](const dispatch::TWatchCounts &) {
        asked = true;
        return dispatch::TWatch::Day;
    };
    dispatch::TJobOrder order;
    order.JobRequestTableId = 4;
    order.EmployerCode = QStringLiteral("ACME");
    QString refusal;
    // TakeRequest is called directly and not from a click, so its exception arrives here and does
    // not pass through OnException into m_errors.
    try {
        dialog->TakeRequest(order);
    } catch (const Exception &E) {
        refusal = E.Message();
    }
    QCOMPARE(refusal, dispatch::pro_messages::SRequestFull);
    QVERIFY(!asked);
    // Starts empty, so a null value after Store shows that the refused request left neither a
    // watch nor a request ID in the dialog.
    members::TDispatchRow stored;
    dialog->Store(stored);
    QVERIFY(stored.value(QStringLiteral("DAY_WATCH")).isNull());
    QVERIFY(stored.value(QStringLiteral("JOB_REQUEST_TABLE_ID")).isNull());
    dialog->Free();
}

// Takes one dialog through its checks in turn, each step mending what the last one complained of.
// mrNone after an OK click means that the dialog stays open.
void DispJobsDialogsTest::registrationOkChecks()
{
    auto *dialog = TForm::Create<TRegistrationDetailDlg>(m_main);
    members::TDispatchRow row{
        {QStringLiteral("BOOK_NAME"), QStringLiteral("OTB")},
        {QStringLiteral("REGISTRATION_DATE"), QDateTime(QDate(2025, 8, 31), QTime(10, 30))},
        {QStringLiteral("REGISTRATION_STATUS_CODE"), QStringLiteral("A")}};
    members::TRegistrationDialogRequest request;
    request.Row = &row;
    request.Inserting = true;
    request.MostRecentRegistrationBook = QStringLiteral("CE");
    dialog->Load(request);
    dialog->Show();
    QVERIFY(!dialog->EmployerCombo->isVisible());

    dialog->OKBtn->Click();
    QCOMPARE(m_errors, QStringList{dispatch::registration_messages::SLastDischargeRequired});
    QCOMPARE(dialog->ModalResult(), mrNone);

    // With the discharge date given, the next check is reached. It is a question rather than an
    // error, and answering No must also keep the dialog open.
    dialog->LastDischargePicker->setDateTime(QDateTime(QDate(2025, 8, 1), QTime(0, 0)));
    m_prompts.expectMessage(mrNo, QStringLiteral("10 day waiting period"));
    dialog->OKBtn->Click();
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QCOMPARE(dialog->ModalResult(), mrNone);

    // Picking CE shows the employer, sets the expiry from the list's months, and asks for one.
    dialog->BookCombo->SetItemIndex(
        dialog->BookCombo->findText(QStringLiteral("CE"), Qt::MatchStartsWith));
    // Called by hand so that the test does not depend on whether SetItemIndex raises the event.
    dialog->BookCombo->OnSelect(dialog->BookCombo);
    QVERIFY(dialog->EmployerCombo->isVisible());
    // The registration date of 31 August 2025, 10:30, plus the 12 months of CE; the time of day is
    // kept.
    QCOMPARE(dialog->ExpirationDatePicker->dateTime(),
             QDateTime(QDate(2026, 8, 31), QTime(10, 30)));
    // The message about the last discharge is still in the list, and the next comparison is
    // against the whole list.
    m_errors.clear();
    dialog->OKBtn->Click();
    QCOMPARE(m_errors, QStringList{dispatch::registration_messages::SRegisteredEmployerRequired});

    // An inactive registration needs no employer, so the same OK click that was refused above now
    // goes through with the employer still not chosen.
    dialog->StatusCombo->SetItemIndex(dialog->StatusCombo->IndexOf(QStringLiteral("Inactive")));
    m_errors.clear();
    dialog->OKBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(dialog->ModalResult(), mrOk);
    members::TDispatchRow stored;
    dialog->Store(stored);
    QCOMPARE(stored.value(QStringLiteral("BOOK_NAME")).toString(), QStringLiteral("CE"));
    QCOMPARE(stored.value(QStringLiteral("REGISTRATION_STATUS_CODE")).toString(),
             QStringLiteral("I"));
    dialog->Free();
}

void DispJobsDialogsTest::dispatchByHandAndFromAJobOrder()
{
    auto *dialog = TForm::Create<TDispatchMemberDlg>(m_main);
    // Counted from today, so the pay start lies a week ahead whenever the test is run.
    const QDateTime payStart(QDate::currentDate().addDays(7), QTime(0, 0));
    members::TDispatchRow row{{QStringLiteral("MEMBER_TABLE_ID"), 1},
                              {QStringLiteral("RATING_CODE"), QStringLiteral("AB")},
                              {QStringLiteral("START_DATE"), payStart},
                              {QStringLiteral("ASSIGNMENT_DAYS"), 30}};
    members::TDispatchDialogRequest request;
    request.Row = &row;
    request.MemberLicenseRating = QStringLiteral("AB");
    request.LoadCompanyRequests = true;
    dialog->Load(request);
    dialog->Show();

    // By hand to an employer that takes job orders only: told at the pick, refused at OK.
    m_prompts.expectMessage(mrOk, QStringLiteral("Active Job Order"));
    dialog->EmployerCombo->SetItemIndex(
        dialog->EmployerCombo->findText(QStringLiteral("Orders"), Qt::MatchContains));
    // Runs the dialog's handling of a picked employer, which brings up the first of the two
    // messages; the OK click brings up the second.
    dialog->EmployerPicked();
    dialog->VesselCombo->SetItemIndex(1);
    m_prompts.expectMessage(mrOk, QStringLiteral("Active Job Order"));
    dialog->OKBtn->Click();
    QCOMPARE(m_prompts.messageTexts(), (QStringList{dispatch::dispatch_messages::SUseJobOrder,
                                                    dispatch::dispatch_messages::SUseJobOrder}));
    QCOMPARE(dialog->ModalResult(), mrNone);

    // A rating above the licence is refused.
    dispatch::TJobOrder order;
    // The order is filled in by hand and not read from the table: request 3 is stored with rating
    // AB, but the order says BOSUN to provoke the refusal.
    order.JobRequestTableId = 3;
    order.EmployerCode = QStringLiteral("ACME");
    order.EmployerName = QStringLiteral("Acme Marine");
    order.VesselCode = QStringLiteral("OCEAN STAR");
    order.VesselDescription = QStringLiteral("Ocean Star");
    order.RatingCode = QStringLiteral("BOSUN");
    order.JobTypeCode = QStringLiteral("LOA");
    order.PayStarts = payStart;
    order.Duration = 45;
    dialog->TakeJobOrder(order);
    m_errors.clear();
    dialog->OKBtn->Click();
    // The member's licence rating AB is level 2 and BOSUN is level 3. The job order message does
    // not come back, as the order has replaced ORDERS with ACME, which does not require one.
    QCOMPARE(m_errors, QStringList{dispatch::RatingNotAllowedMessage(QStringLiteral("AB"),
                                                                     QStringLiteral("BOSUN"))});
    QCOMPARE(dialog->ModalResult(), mrNone);

    dialog->RatingCombo->SetItemIndex(dialog->RatingCombo->IndexOf(QStringLiteral("AB")));
    m_errors.clear();
    dialog->OKBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(dialog->ModalResult(), mrOk);
    // Begins as a copy of the loaded row, so the checks show what Store changes: the 30 assignment
    // days become the 45 of the order.
    members::TDispatchRow stored = row;
    dialog->Store(stored);
    QCOMPARE(stored.value(QStringLiteral("EMPLOYER_NAME")).toString(),
             QStringLiteral("Acme Marine"));
    QCOMPARE(stored.value(QStringLiteral("VESSEL_DESCRIPTION")).toString(),
             QStringLiteral("Ocean Star"));
    // Follows the same rule as the list's getters: an LOA order leaves the assignment type null
    // and puts LOA in the termination reason.
    QVERIFY(stored.value(QStringLiteral("ASSIGNMENT_TYPE_CODE")).isNull());
    QCOMPARE(stored.value(QStringLiteral("TERMINATION_REASON_CODE")).toString(),
             QStringLiteral("LOA"));
    QCOMPARE(stored.value(QStringLiteral("ASSIGNMENT_DAYS")).toInt(), 45);
    QCOMPARE(stored.value(QStringLiteral("JOB_REQUEST_TABLE_ID")).toInt(), 3);
    dialog->Free();
}

void DispJobsDialogsTest::vesselLookup()
{
    QStringList shown;
    bool boxesVisible = true;
    auto answer = [&](const QString &search, bool various, bool ok) {
        // Queued ahead of the lookup, which blocks until its dialog closes. search, various and ok
        // are copied because they are parameters of answer and no longer exist when the timer
        // fires.
        QTimer::singleShot(0, [&, search, various, ok] {
            auto *dialog =
                qobject_cast<TEmployerVesselLookupDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            boxesVisible = dialog->VariousCB->isVisible();
            QTest::keyClicks(dialog->SearchEdit, search);
            QTest::keyClick(dialog->SearchEdit, Qt::Key_Return);
            // The codes are copied while the dialog is open, as ShownVessels hands out pointers to
            // rows and not the rows themselves.
            shown.clear();
            for (const dispatch::TVesselRow *vessel : dialog->ShownVessels())
                shown << vessel->VesselCode;
            if (various)
                dialog->VariousCB->SetChecked(true);
            (ok ? dialog->OKBtn : dialog->CancelBtn)->Click();
        });
    };
    // Placeholder values that no row contains, so the checks can tell a result that was set from
    // one left alone.
    QString employer = QStringLiteral("none");
    QString vessel = QStringLiteral("none");
    // A part of the name in lower case finds SEA LION and not OCEAN STAR. Ticking the box replaces
    // the vessel with Various, while the employer still comes from the row found.
    answer(QStringLiteral("lio"), true, true);
    QVERIFY(dispatch::GetEmployerVessel(employer, vessel, true));
    QCOMPARE(shown, QStringList{QStringLiteral("SEA LION")});
    QVERIFY(boxesVisible);
    QCOMPARE(vessel, QStringLiteral("Various"));
    QCOMPARE(employer, QStringLiteral("ORDERS"));

    // The last argument is now false, which hides the box. It is ticked all the same, to show that
    // a hidden box has no effect on the vessel returned.
    answer(QStringLiteral("OCEAN"), true, true);
    QVERIFY(dispatch::GetEmployerVessel(employer, vessel, false));
    QVERIFY(!boxesVisible);
    QCOMPARE(vessel, QStringLiteral("OCEAN STAR"));
    QCOMPARE(employer, QStringLiteral("ACME"));

    // LION would find SEA LION, but after Cancel the function returns false and the vessel keeps
    // the value of the call before.
    answer(QStringLiteral("LION"), false, false);
    QVERIFY(!dispatch::GetEmployerVessel(employer, vessel, false));
    QCOMPARE(vessel, QStringLiteral("OCEAN STAR"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void DispJobsDialogsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // QSKIP leaves the function, so an ordinary run without the variable writes no picture.
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    TJobDispatchDlg *jobs = openJobs();
    jobs->resize(1050, 480);
    // Lets the new size take effect in the layout before the window is grabbed.
    QCoreApplication::processEvents();
    jobs->grab().save(QDir(dir).filePath(QStringLiteral("disp2.png")));
    jobs->Free();
}

// Supplies main() with the application object the widgets need. The moc file included after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(DispJobsDialogsTest)
#include "tst_disp_jobs_dialogs.moc"
