// The member window's registration, dispatch and PRO commands on an embedded database, with the
// dispatch subsystem's dialogs, the eligibility chain, the report writer and the communications
// service replaced by recording fakes: what each command writes (all of it or nothing), what it
// asks, which reports it runs and what e-mail it hands over; and the rules behind them.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/CustzbvSearchMember.h"
#include "members/Member.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberNotesPage.h"
#include "members/MemberProPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/DispatchServices.h"
#include "members/core/MemberDispatchRules.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "platform/core/Colors.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using namespace facadetest;
using namespace members;
using namespace members::memberdispatch_messages;
using testsupport::TestDatabase;

namespace {

/// Monday 2 June 2025, 10:00.
const QDateTime DispatchNow(QDate(2025, 6, 2), QTime(10, 0));

// What the member form environment answers about the database role and the SYSDBA user. The
// lambdas set up in initTestCase read this object when they are called, so a test can change it at
// any time before the window asks; init puts it back to no role and not SYSDBA.
struct DispatchWindowState
{
    QString role;
    bool sysdba = false;
};
DispatchWindowState Window;

/// What the fakes of the later subsystems saw and answer.
struct Fakes
{
    // Answer of the eligibility check. init fills in the rating AB and a dues override comment; a
    // test that needs a member without the override clears the comment before it clicks.
    TEligibility eligibility;
    // A non-empty text makes the eligibility check throw an Exception with that text instead of
    // answering.
    QString refusal;
    // Kind of each eligibility check in call order, so a test can prove that exactly one ran, or
    // none.
    QList<TDispatchCheck> checks;
    // The result of the registration, dispatch and PRO dialogs alike; false stands for the user
    // cancelling.
    bool dialogOk = true;
    // Plays the user's typing: it changes the request's row while the dialog is "open", before
    // dialogOk is returned. It runs on cancel too, so an edit with dialogOk false must leave no
    // trace in the database.
    std::function<void(TDispatchRow &)> edit;
    // Copies of the requests, taken before edit runs. The row hangs on the request through a
    // pointer, so read only the plain fields, such as PermitOnly or TopLabel, once the dialog has
    // returned.
    QList<TRegistrationDialogRequest> registrationDialogs;
    QList<TDispatchDialogRequest> dispatchDialogs;
    // Top labels of both PRO dialogs, registration and dispatch, in one list in the order they
    // were opened.
    QStringList proDialogs;
    QList<TKzwReportRun> reports;
    QList<TDispatchEmail> emails;
    // One "present" or "missing" for each send, noted at the moment of sending, because the PDF no
    // longer exists by the time a test could look for it.
    QStringList attachmentsSeen;
    // Number of sends still to fail. Each failing send lowers it by one, so with 2 the first and
    // second send throw and the third goes through.
    int failSends = 0;
    // Fixed port time; 0 lets the server time pass through unchanged.
    TDateTime portTime = 0;
};
Fakes Fake;

// Builds the services that stand in for dialogs, reports and mail. The lambdas capture no state of
// their own and work on the global Fake, which is why one installation in initTestCase is enough
// and init only has to replace Fake.
DispatchServices fakeServices()
{
    DispatchServices s;
    s.CheckEligibility = [](QObject *, TDispatchCheck check) {
        // Recorded before a possible refusal, so a refused check still counts as made.
        Fake.checks << check;
        if (!Fake.refusal.isEmpty())
            throw Exception(Fake.refusal);
        return Fake.eligibility;
    };
    s.RegistrationDetail = [](TRegistrationDialogRequest &request) {
        // Copied before edit touches the row: the plain fields show what the window handed to the
        // dialog.
        Fake.registrationDialogs << request;
        if (Fake.edit)
            Fake.edit(*request.Row);
        return Fake.dialogOk;
    };
    s.DispatchMember = [](TDispatchDialogRequest &request) {
        Fake.dispatchDialogs << request;
        if (Fake.edit)
            Fake.edit(*request.Row);
        return Fake.dialogOk;
    };
    // Accepts the dates without a record and without a change to the row, so dispatch goes on with
    // the dates already there.
    s.ReviewAssignmentDates = [](QObject *, TDispatchRow &) { return true; };
    // One lambda serves both PRO dialogs; what tells them apart afterwards is the label alone.
    auto pro = [](TProDialogRequest &request) {
        Fake.proDialogs << request.TopLabel;
        if (Fake.edit)
            Fake.edit(*request.Row);
        return Fake.dialogOk;
    };
    s.PRORegistrationDetail = pro;
    s.PRODispatchMember = pro;
    s.RunReport = [](const TKzwReportRun &run) {
        Fake.reports << run;
        // A run with a file name is a PDF run and must leave a file behind, as the mail step
        // attaches it. A few bytes are enough, since the tests look only at whether the file
        // exists and what it is called. Printed runs have no file name and write nothing.
        if (!run.PdfFile.isEmpty()) {
            QFile pdf(run.PdfFile);
            pdf.open(QIODevice::WriteOnly);
            pdf.write("%PDF-1.4");
        }
        return true;
    };
    s.SendEmail = [](const TDispatchEmail &email) {
        // The mail is recorded before it can fail, so the size of Fake.emails counts attempts and
        // not successes.
        Fake.emails << email;
        Fake.attachmentsSeen << (QFileInfo::exists(email.AttachmentFile) ? "present" : "missing");
        // Throws the way a busy mail server would be reported. The counter goes down first,
        // because the throw leaves the lambda.
        if (Fake.failSends > 0) {
            --Fake.failSends;
            throw Exception(QStringLiteral("Error: Email failed due to: 421 busy"));
        }
    };
    // The port of the user at work; new registrations and assignments are expected to carry SEA.
    s.UserPort = [] { return QStringLiteral("SEA"); };
    // With init's value of 10:00 on 2 June 2025 the result does not depend on the server time
    // passed in, so the expected dates in the tests can be written out as constants.
    s.ToPortTime = [](TDateTime server) { return Fake.portTime > 0 ? Fake.portTime : server; };
    return s;
}

/// Fills a list assignment as the dispatch dialog would.
void fillAssignment(TDispatchRow &row)
{
    // ACME is the employer whose contacts initTestCase stores, so this code decides who receives
    // the assignment letter.
    row.insert(QStringLiteral("EMPLOYER_CODE"), QStringLiteral("ACME"));
    row.insert(QStringLiteral("EMPLOYER_NAME"), QStringLiteral("Acme Marine"));
    row.insert(QStringLiteral("VESSEL_DESCRIPTION"), QStringLiteral("Ocean Star"));
    // The job request stored by initTestCase with the request date 9 May 2025, which comes back in
    // the mail body as 5/9/2025. Without this value no letter is mailed.
    row.insert(QStringLiteral("JOB_REQUEST_TABLE_ID"), 900);
    // Gives the end of the assignment: a start on 9 June 2025 plus 30 days is 9 July 2025.
    row.insert(QStringLiteral("ASSIGNMENT_DAYS"), 30);
}

} // namespace

// Concrete member search form for the tests, with default search options. initTestCase registers
// it under the name of its base class, so code that asks for the search form by that name can be
// given this one.
class TDispatchMemberSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    TMemberSearchOptions SearchOptions() const override { return {}; }
};

// Drives the real member window by clicking its buttons and then reads the database. A test stores
// its rows, opens the member with showMember, prepares Fake and the expected prompts, clicks, and
// compares what was written with what the fakes recorded. The database, the connection and the
// main frame live as long as the class; rows, settings, fakes and forms are renewed for each test.
class MembersDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these four slots by name and does not count them as tests: the first two frame
    // the whole class, init and cleanup frame each test, and each data row of a test as well.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // rules
    void recipients_data();
    void recipients();
    void reviewLastDispatch_data();
    void reviewLastDispatch();
    void settingsFromRegistry();
    void letterTexts();
    void registrationChanges();
    void rowColours();

    // list registration and dispatch
    void newRegistration_data();
    void newRegistration();
    void editRegistrationAudit_data();
    void editRegistrationAudit();
    void dispatchWritesEverythingAndMails();
    void dispatchFailureLeavesNothing();
    void dispatchEmailFailureIsReported();
    void dispatchEmailRetriesEnd();
    void dispatchWithoutJobRequestSendsNothing();
    void cancelAssignment_data();
    void cancelAssignment();

    // PRO
    void proRegistrationExpires90Days();
    void proRegistrationRefusedWhenActive();
    void proDispatchAndCancel_data();
    void proDispatchAndCancel();

    // Qt Test runs the slots in the order declared here. Keep this one at the end and put new
    // tests above it, as it closes the connection the others work on.
    void demoShowcaseMemberCanBeDispatched();

private:
    // Stores a member and its MEMBER_UNION row; an empty classification is stored as null.
    void addMember(int id, const QString &type = QStringLiteral("MEMBER"),
                   const QString &classification = QStringLiteral("AB"));
    // Stores a registration in port SEA. The date is an SQL literal such as 2025-05-01 08:00:00.
    void addRegistration(int id, int member, const QString &book, const QString &status,
                         const QString &date);
    // Stores an ACME assignment that points to its registration. The registration's own
    // EMPLOYMENT_HISTORY_TABLE_ID is not set by this.
    void addAssignment(int id, int member, int registration, const QString &date);
    // Opens the member window on a member already stored and loads the grids the commands work on.
    TMemberForm *showMember(int id);
    // Reads a single value over a connection of its own, so a test sees what the window committed
    // and not what it merely holds in memory.
    QString value(const QString &sql);
    void exec(const QString &sql);
    // Messages caught so far, one per line; an empty text means that no command raised an error.
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection and therefore destroyed after it, since members go in reverse
    // order: the owner must outlive the connection that was created with it.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Temporary folder behind TRegistry, so that writing to HKEY_LOCAL_MACHINE in a test stays out
    // of the machine's real settings.
    QTemporaryDir m_registry;
    // Answers the message boxes and input boxes. Expectations are queued before the click, in the
    // order in which the prompts will come.
    ScriptedPromptService m_prompts;
    // Filled by Application->OnException. An exception in a button's handler ends up here instead
    // of leaving Click(), so a test has to look at this list to notice it.
    QStringList m_errors;
    // Main frame shared by the tests: cleanup spares it, and cleanupTestCase deletes it.
    TForm *m_main = nullptr;
};

// Prepares what the whole class shares. The services that keep the run away from the user's
// machine, namely test paths, registry folder and prompts, are in place before the database is
// opened and the main frame is made.
void MembersDispatchTest::initTestCase()
{
    // Sends Qt's standard locations to test folders, so a run does not touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    RegisterMemberSearchForms();
    RegisterSearchFormClass<TDispatchMemberSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Collects the message instead of showing it; a real error box would stop an unattended run.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // Master data the tests rely on and init leaves alone. PERMIT expires after 6 months and OTB,
    // with 0, not at all. The three ACME contacts cover the address rules: blanks around an
    // address, a text without @, and an apostrophe, doubled here only for SQL and stored once.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('PERMIT', 'Permit', 'ALL')",
          "INSERT INTO BOOK_NAME (BOOK_NAME, EXPIRE_MONTHS) VALUES ('PERMIT', 6)",
          "INSERT INTO BOOK_NAME (BOOK_NAME, EXPIRE_MONTHS) VALUES ('OTB', 0)",
          "INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, EMPLOYER_CODE, REQUEST_DATE) VALUES "
          "(900, 'ACME', '2025-05-09 14:00:00')",
          "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, EMAIL) VALUES "
          "(1, 'ACME', ' crew@acme.example ')",
          "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, EMAIL) VALUES "
          "(2, 'ACME', 'no address')",
          "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, EMAIL) VALUES "
          "(3, 'ACME', 'o''brien@acme.example')"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // The name is put in upper case because the rows below are keyed by the database user, and
    // Firebird holds unquoted user names in upper case.
    const QString user = m_connection->GetCurrentUserID().toUpper();
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) VALUES "
                        "('%1', '1')")
             .arg(user));
    // Source of the staff address, which is expected as the first recipient of the assignment
    // letter.
    exec(QStringLiteral("INSERT INTO STAFF (STAFF_CODE, WORK_E_MAIL) VALUES ('%1', "
                        "'clerk@local.example')")
             .arg(user));

    m_main = membertest::makeMainFrame(1200, 900);
    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    // Reads Window at each call, so a role set inside a test takes effect without a new
    // environment.
    environment.DatabaseRole = [] { return Window.role; };
    environment.IsSysdba = [] { return Window.sysdba; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    // Does nothing, so opening a member changes no dues data behind the test's back.
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    environment.StaffCode = [] { return QStringLiteral("KLV"); };
    SetMemberFormEnvironment(environment);
    SetDispatchServices(fakeServices());
}

// Takes back the global hooks that point into this object or its fakes, so nothing keeps a pointer
// to m_prompts or m_main after they are gone.
void MembersDispatchTest::cleanupTestCase()
{
    SetDispatchServices({});
    SetMemberFormEnvironment({});
    // Cleared before the delete, so that Application holds no pointer to a destroyed form.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Gives each test, and each data row, empty member tables, a fixed clock and fresh fakes. A test
// therefore stores all the member rows it needs and may reuse the same keys, such as member 10 and
// registration 5.
void MembersDispatchTest::init()
{
    // MEMBER goes last, after the tables whose rows depend on a member.
    for (const char *table :
         {"REGISTRATION_AUDIT", "EMPLOYMENT_HISTORY", "JOB_REFERRAL_REGISTRATION",
          "PRO_ASSIGNMENTS", "PRO_REGISTRATION", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    // Left behind only if dispatchFailureLeavesNothing stopped half way. Usually there is no such
    // trigger and the statement fails, which exec lets pass for exactly this kind of statement.
    exec(QStringLiteral("drop trigger FAIL_DISPATCH_AUDIT"));
    m_folder->environment.setNow(DispatchNow);
    Window = DispatchWindowState();
    Fake = Fakes();
    // Set after Fake is replaced, which would otherwise put the port time back to 0 and let the
    // server's time through.
    Fake.portTime = TDateTime::fromDateTime(DispatchNow);
    Fake.eligibility.LicensedRating = QStringLiteral("AB");
    Fake.eligibility.DuesBalanceOverrideComment =
        QStringLiteral("Dues balance override: dues-checkoff");
    // Back to the default settings, because LoadDispatchSettings also changes the ones in use and
    // settingsFromRegistry would otherwise affect the tests after it.
    SetDispatchSettings(TDispatchSettings());
    // Both globals are created anew for each test and deleted in cleanup, so no window state is
    // carried over.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

// Runs after each test and is part of the check: it fails a test whose prompts did not match the
// script, even if the test itself never looked at them.
void MembersDispatchTest::cleanup()
{
    // FormUtility is spared here because it is deleted by hand below, after the member windows
    // that may still use it.
    membertest::deleteFormsExcept({FormUtility, m_main});
    // No prompt may have come that the test did not announce.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The other direction: an announced prompt that never came, for example a missing question
    // about printing, fails the test as well.
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

// Runs one statement on the test database. Any failure other than that of a trigger drop fails the
// test.
void MembersDispatchTest::exec(const QString &sql)
{
    try {
        // Whatever is thrown, the statement text decides: only one that starts with "drop trigger"
        // is allowed to fail.
        run(*m_db, sql);
    } catch (...) {
        // Only the trigger drop may fail (no such trigger).
        QVERIFY(sql.startsWith(QLatin1String("drop trigger")));
    }
}

// A new attachment and transaction for each call show committed data alone. That makes a count of
// 0 after a failed command proof of the rollback, and a count of 1 proof of the commit.
QString MembersDispatchTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // Null becomes a visible text, so that it can be told from an empty string in a comparison.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void MembersDispatchTest::addMember(int id, const QString &type, const QString &classification)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // The two phone numbers differ on purpose: the PRO registration test expects the mobile
    // number, 2065550199, as contact number. Type and classification go in as parameters, since
    // the classification may have to be null.
    a.execute(t,
              QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                             "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, "
                             "DUES_CHECK_OFF, BAD_ADDRESS, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
                             "CITY_MIXED, COUNTRY, HOME_PHONE, HOME_MOBILE_PHONE, "
                             "CLASSIFICATION_CODE) VALUES (?, '123-45-6789', '7', 'A', ?, 'F', "
                             "'F', 'Walker', 'Ann', 'Tacoma', 'USA', '2065550100', '2065550199', "
                             "?)"),
              {id, type, classification.isEmpty() ? fb::Value() : fb::Value(classification)});
    a.execute(t, QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (?)"), {id});
    // Without the commit the rows would be rolled back with the transaction and the window's own
    // connection would find no member.
    t.commit();
}

void MembersDispatchTest::addRegistration(int id, int member, const QString &book,
                                          const QString &status, const QString &date)
{
    // The port is always SEA, which the audit tests rely on as the prior value in
    // PORT_CODE:SEA>NOLA.
    exec(QStringLiteral("INSERT INTO JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, "
                        "MEMBER_TABLE_ID, BOOK_NAME, REGISTRATION_STATUS_CODE, REGISTRATION_DATE, "
                        "PORT_CODE) VALUES (%1, %2, '%3', '%4', '%5', 'SEA')")
             .arg(id)
             .arg(member)
             .arg(book, status, date));
}

void MembersDispatchTest::addAssignment(int id, int member, int registration, const QString &date)
{
    exec(QStringLiteral("INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, "
                        "MEMBER_TABLE_ID, REGISTRATION_TABLE_ID, DISPATCH_DATE, EMPLOYER_CODE) "
                        "VALUES (%1, %2, %3, '%4', 'ACME')")
             .arg(id)
             .arg(member)
             .arg(registration)
             .arg(date));
}

// Everything a test wants to see in the window has to be stored before this call, because the data
// is read here.
TMemberForm *MembersDispatchTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    // Loads the registration and assignment sets of the list and PRO pages at once, whichever page
    // is in front, so that a button can be clicked without first turning to its page.
    for (TzbvSQLDataSet *set : {form->memberPage<TMemberDispatchPage>()->AppRegSDS,
                                form->memberPage<TMemberDispatchPage>()->EmploymentHistorySDS,
                                form->memberPage<TMemberProPage>()->PRORegistrationsSDS,
                                form->memberPage<TMemberProPage>()->PROAssignmentHistory})
        form->GetFreshData(set);
    return form;
}

// ------------------------------------------------------------------ rules

void MembersDispatchTest::recipients_data()
{
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QStringList>("contacts");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QStringList>("expected");
    // The expected lists take the mailboxes from default settings instead of repeating the
    // addresses, so a changed default does not break the test.
    TDispatchSettings s;
    QTest::newRow("staff, contacts with @, IT last")
        << " me@local.example "
        << QStringList{"crew@acme.example", "ops at acme", "a b@acme.example"} << false
        << QStringList{"me@local.example", "crew@acme.example", s.ITMailbox};
    QTest::newRow("staff address with a blank is left out")
        << "me @local.example" << QStringList{} << false << QStringList{s.ITMailbox};
    // An empty staff address adds no entry, and the IT mailbox, added at the end in any case, is
    // not repeated.
    QTest::newRow("a contact that is the IT mailbox is sent once")
        << "" << QStringList{s.ITMailbox} << false << QStringList{s.ITMailbox};
    // In debug mode neither the staff member nor the employer gets mail, though both addresses are
    // valid.
    QTest::newRow("debug: only support and IT")
        << "me@local.example" << QStringList{"crew@acme.example"} << true
        << QStringList{s.SupportMailbox, s.ITMailbox};
}

void MembersDispatchTest::recipients()
{
    QFETCH(QString, staff);
    QFETCH(QStringList, contacts);
    QFETCH(bool, debug);
    QFETCH(QStringList, expected);
    QCOMPARE(DispatchEmailRecipients(staff, contacts, debug, TDispatchSettings()), expected);
}

void MembersDispatchTest::reviewLastDispatch_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("employer");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<bool>("expected");
    // The name is matched without regard to case, as kelvarn finds the setting KELVARN. 59 days
    // before 2 June 2025 is 4 April, still inside the limit.
    QTest::newRow("KELVARN, W51, 59 days ago") << "kelvarn"
                                               << "W51" << 59 << true;
    // The limit itself is outside: 60 days before 2 June 2025 is 3 April, and the review is no
    // longer needed.
    QTest::newRow("SYSDBA, W51, exactly 60 days ago") << "SYSDBA"
                                                      << "W51" << 60 << false;
    // User and employer must both match; this row and the next one each break one of the two
    // conditions while the date is well inside the limit.
    QTest::newRow("other user") << "CLERK"
                                << "W51" << 10 << false;
    QTest::newRow("other employer") << "SYSDBA"
                                    << "ACME" << 10 << false;
}

void MembersDispatchTest::reviewLastDispatch()
{
    QFETCH(QString, user);
    QFETCH(QString, employer);
    QFETCH(int, daysAgo);
    QFETCH(bool, expected);
    const QDate today(2025, 6, 2);
    QCOMPARE(ReviewLastDispatchNeeded(user, employer,
                                      QDateTime(today.addDays(-daysAgo), QTime(0, 0)), today,
                                      TDispatchSettings()),
             expected);
    // The users and the employer are settings.
    TDispatchSettings other;
    // CLERK and ACME each gave false in the data rows above; with these settings the pair gives
    // true, so neither the names nor the employer are built into the rule.
    other.ReviewUsers = {QStringLiteral("CLERK")};
    other.ReviewEmployer = QStringLiteral("ACME");
    QCOMPARE(ReviewLastDispatchNeeded(QStringLiteral("CLERK"), QStringLiteral("ACME"),
                                      QDateTime(today, QTime(0, 0)), today, other),
             true);
}

// Works on the temporary registry folder. The first comparison needs the Dispatch key to be
// absent, the later ones read back what is stored here.
void MembersDispatchTest::settingsFromRegistry()
{
    // Missing values keep the defaults; stored ones replace them.
    QCOMPARE(LoadDispatchSettings().ReviewUsers,
             (QStringList{QStringLiteral("KELVARN"), QStringLiteral("SYSDBA")}));
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Dispatch"), true));
        // The list is split at the comma and the blanks are trimmed, but the spelling stays: ops1
        // is not turned into upper case on loading.
        reg.WriteString(QStringLiteral("ReviewUsers"), QStringLiteral(" ops1, OPS2 "));
        reg.WriteString(QStringLiteral("ITMailbox"), QStringLiteral("help@union.example"));
        reg.CloseKey();
    }
    const TDispatchSettings loaded = LoadDispatchSettings();
    QCOMPARE(loaded.ReviewUsers, (QStringList{QStringLiteral("ops1"), QStringLiteral("OPS2")}));
    QCOMPARE(loaded.ITMailbox, QStringLiteral("help@union.example"));
    // ReviewEmployer was not stored, so its default survives next to the two values that were.
    QCOMPARE(loaded.ReviewEmployer, QStringLiteral("W51"));
    // Loading also replaces the settings in use, not just the returned copy.
    QCOMPARE(DispatchSettings().ITMailbox, QStringLiteral("help@union.example"));
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The registry folder serves the whole class, so the key is removed to let later loads see the
    // defaults again.
    reg.DeleteKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Dispatch"));
}

// Fixes the texts to the letter, including the blank at the end of the subject, which is there
// with and without the PRO addition.
void MembersDispatchTest::letterTexts()
{
    const QDate requested(2025, 5, 9);
    QCOMPARE(AssignmentLetterSubject(QStringLiteral("Ocean Star"), false),
             QStringLiteral("KR&Q Assignment letter for the Ocean Star "));
    // The date has no leading zeros: 9 May 2025 reads 5/9/2025, month first.
    QCOMPARE(AssignmentLetterBody(QStringLiteral("Ocean Star"), false, requested),
             QStringLiteral("Attached is the Assignment letter for the Ocean Star job requested "
                            "on 5/9/2025"));
    QCOMPARE(AssignmentLetterSubject(QStringLiteral("Ocean Star"), true),
             QStringLiteral("KR&Q Assignment letter for the Ocean Star Port Relief Officer "));
    QCOMPARE(AssignmentLetterBody(QStringLiteral("Ocean Star"), true, requested),
             QStringLiteral("Attached is the Assignment letter for the Ocean Star Port Relief "
                            "Officer job requested on 5/9/2025"));
    // The assignment key makes the file name unique, and the prefix keeps list and PRO assignments
    // apart when they share a number.
    QCOMPARE(AssignmentLetterPdfName(false, 77), QStringLiteral("ShpAssn_77.pdf"));
    QCOMPARE(AssignmentLetterPdfName(true, 77), QStringLiteral("PROAssn_77.pdf"));
}

// Compares two states of a registration and checks which differences are worth an audit row, how
// they are named and how their values are written.
void MembersDispatchTest::registrationChanges()
{
    TDispatchRow before{{"BOOK_NAME", "OTB"},
                        {"PORT_CODE", "SEA"},
                        {"REGISTRATION_DATE", QDateTime(QDate(2025, 5, 1), QTime(9, 5, 7))},
                        {"REGISTRATION_COMMENT", "old"},
                        {"INACTIVE_DATE", QVariant()}};
    TDispatchRow after = before;
    after.insert("REGISTRATION_COMMENT", "remarks are not audited");
    // A null date before and an empty text after mean the same, so a dialog that hands back an
    // empty string does not produce a change.
    after.insert("INACTIVE_DATE", QString());
    QVERIFY(RegistrationChanges(before, after).isEmpty());
    after.insert("BOOK_NAME", "PERMIT");
    after.insert("REGISTRATION_DATE", QDateTime(QDate(2025, 5, 2), QTime(13, 0)));
    const QList<TRegistrationChange> changes = RegistrationChanges(before, after);
    QCOMPARE(changes.size(), 2);
    // The date comes first although the list was changed first: the order of the changes is that
    // of the rule and not that of the edits.
    QCOMPARE(changes[0].FieldName, QStringLiteral("REGISTRATION_DATE"));
    // Dates are written as month/day/year with two digits and a 24-hour time with seconds, here
    // 09:05:07.
    QCOMPARE(changes[0].PriorValue, QStringLiteral("05/01/2025 09:05:07"));
    QCOMPARE(changes[0].NewValue, QStringLiteral("05/02/2025 13:00:00"));
    // The audit names the column BOOK_NAME as LIST; code that searches the audit by field name has
    // to use that word.
    QCOMPARE(changes[1].FieldName, QStringLiteral("LIST"));
    QCOMPARE(changes[1].NewValue, QStringLiteral("PERMIT"));
}

// The first argument of RegistrationRowColors marks the registration as coloured and the second
// says that the cell is highlighted.
void MembersDispatchTest::rowColours()
{
    QCOMPARE(RegistrationRowColors(true, false).Background, clAqua);
    QCOMPARE(RegistrationRowColors(false, false).Background, clBtnFace);
    // The highlighted cell keeps the highlight and takes the colour as its text.
    QCOMPARE(RegistrationRowColors(true, true).Background, clNone);
    QCOMPARE(RegistrationRowColors(true, true).Font, clAqua);
    QCOMPARE(AssignmentRowColors(true).Background, clAqua);
    QCOMPARE(AssignmentRowColors(true).Font, clBlack);
    // clNone means that the rule sets no background, unlike registrations, where the plain row
    // gets clBtnFace.
    QCOMPARE(AssignmentRowColors(false).Background, clNone);
}

// ------------------------------------------------------------------ list registration

void MembersDispatchTest::newRegistration_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("classification");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("written");
    // existing: status/list of an older registration; written: the new row's list/expiry/status
    QTest::newRow("active registration refuses") << "MEMBER"
                                                 << "AB"
                                                 << "A/OTB" << true << SExistingRegistration << "";
    // PERMIT runs 6 months from 2 June 2025, so the expiry falls in December. The query keeps only
    // the first 8 characters of the date, which gives "2025-12-" and leaves the day open.
    QTest::newRow("permit member: PERMIT list, 6 months") << "PERMIT"
                                                          << "AB"
                                                          << "" << true << ""
                                                          << "PERMIT/2025-12-/A";
    // The old registration is dispatched and not active, so it does not stand in the way, and its
    // list OTB is taken over for the new one. OTB has 0 months, which is stored as no expiry date.
    QTest::newRow("member: newest list, no expiry") << "MEMBER"
                                                    << "AB"
                                                    << "D/OTB" << true << ""
                                                    << "OTB/<null>/A";
    // Refused before the dialog opens, as there is no classification to copy into the
    // registration.
    QTest::newRow("licensed member without classification")
        << "MEMBER"
        << ""
        << "" << true << SMissingClassification << "";
    // The dialog does open here; only its answer false keeps the registration and the audit row
    // from being written.
    QTest::newRow("cancel writes nothing") << "MEMBER"
                                           << "AB"
                                           << "" << false << ""
                                           << "";
}

void MembersDispatchTest::newRegistration()
{
    QFETCH(QString, type);
    QFETCH(QString, classification);
    QFETCH(QString, existing);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, written);
    addMember(10, type, classification);
    // The part before the slash is the status and the rest is the list, so "D/OTB" is a dispatched
    // registration on OTB. It gets the number 999, by which the queries below leave it out.
    if (!existing.isEmpty())
        addRegistration(999, 10, existing.section('/', 1), existing.section('/', 0, 0),
                        QStringLiteral("2025-01-10 08:00:00"));
    TMemberForm *form = showMember(10);
    Fake.dialogOk = ok;
    // The question about the card comes only after a registration has been written. On an error or
    // a cancel no prompt is announced, and cleanup would report one that came.
    if (ok && error.isEmpty())
        m_prompts.expectMessage(mrYes, SPrintRegistrationCard);
    form->memberPage<TMemberDispatchPage>()->bbRegistrationInsert->Click();

    QCOMPARE(errors(), error);
    const QString count = value(QStringLiteral(
        "select count(*) from JOB_REFERRAL_REGISTRATION where REGISTRATION_TABLE_ID <> 999"));
    // Two kinds of ending share this branch: a refusal must not have opened the dialog at all, a
    // cancel must have opened it once.
    if (written.isEmpty()) {
        QCOMPARE(count, QStringLiteral("0"));
        QCOMPARE(value(QStringLiteral("select count(*) from REGISTRATION_AUDIT")),
                 QStringLiteral("0"));
        QCOMPARE(Fake.registrationDialogs.size(), error.isEmpty() ? 1 : 0);
        return;
    }
    QCOMPARE(count, QStringLiteral("1"));
    const QString row = value(QStringLiteral(
        "select BOOK_NAME || '/' || coalesce(substring(cast(INACTIVE_DATE as varchar(24)) from 1 "
        "for 8), '<null>') || '/' || REGISTRATION_STATUS_CODE || '/' || PORT_CODE || '/' || "
        "BOOK_PRIORITY_NUMBER || '/' || CLASSIFICATION_CODE || '/' || iif(REGISTERED_BY = "
        "CURRENT_USER, 'me', REGISTERED_BY) from JOB_REFERRAL_REGISTRATION where "
        "REGISTRATION_TABLE_ID <> 999"));
    // The part after the data row's text is the same for each written registration: port of the
    // user, priority 1, the member's classification, and the current database user as the one who
    // registered.
    QCOMPARE(row, written + QStringLiteral("/SEA/1/AB/me"));
    // A permit member may choose only the PERMIT list, which the dialog is told through this flag.
    QCOMPARE(Fake.registrationDialogs.first().PermitOnly, type == QLatin1String("PERMIT"));
    QCOMPARE(Fake.registrationDialogs.first().TopLabel, SNewRegistrationLabel);
    QCOMPARE(Fake.checks, QList<TDispatchCheck>{TDispatchCheck::Registration});
    // The audit row goes with the registration; the card is printed on Yes.
    QCOMPARE(
        value(QStringLiteral("select DESCRIPTION || '/' || FIELD_NAME || '/' || COMMENT || '/' || "
                             "coalesce(NEW_VALUE, '-') from REGISTRATION_AUDIT a join "
                             "JOB_REFERRAL_REGISTRATION r on r.REGISTRATION_TABLE_ID = "
                             "a.REGISTRATION_TABLE_ID")),
        QStringLiteral("INITIAL REGISTRATION/REGISTRATION_DATE/Dues balance override: "
                       "dues-checkoff/-"));
    QCOMPARE(Fake.reports.size(), 1);
    QCOMPARE(Fake.reports.first().FileName, QStringLiteral("Shipping Card.kzw"));
    // The card is selected by the member's number, 10, and not by that of the new registration.
    QCOMPARE(Fake.reports.first().FilterValue, 10);
}

void MembersDispatchTest::editRegistrationAudit_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("audit");
    QTest::newRow("no audited change: no comment, no audit") << "A"
                                                             << "" << 0 << ""
                                                             << "";
    // A single input prompt supplies the comment "moved" for both rows. They are listed by field
    // name, so LIST comes before PORT_CODE.
    QTest::newRow("two changes: two rows, one comment")
        << "A"
        << "" << 2 << ""
        << "LIST:OTB>PERMIT:moved|PORT_CODE:SEA>NOLA:moved";
    // A dispatched registration is closed to ordinary roles: the edit is refused and nothing is
    // stored.
    QTest::newRow("dispatched registration, clerk")
        << "D"
        << "CLERK" << 1 << SOnlyActiveRegistration << "";
    // The same registration and the same edit as in the row before; the role alone makes the
    // difference.
    QTest::newRow("dispatched registration, offshore remote") << "D"
                                                              << "OFFSHORE_REMOTE" << 1 << ""
                                                              << "PORT_CODE:SEA>NOLA:moved";
}

void MembersDispatchTest::editRegistrationAudit()
{
    QFETCH(QString, status);
    QFETCH(QString, role);
    QFETCH(int, changes);
    QFETCH(QString, error);
    QFETCH(QString, audit);
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), status, QStringLiteral("2025-05-01 08:00:00"));
    Window.role = role;
    TMemberForm *form = showMember(10);
    // changes is captured by value, since the function is kept in Fake and called later. The
    // remark is changed in each row of the test, which shows that the edit was stored even where
    // no audit row is expected.
    Fake.edit = [changes](TDispatchRow &row) {
        row.insert(QStringLiteral("REGISTRATION_COMMENT"), QStringLiteral("not audited"));
        if (changes >= 1)
            row.insert(QStringLiteral("PORT_CODE"), QStringLiteral("NOLA"));
        if (changes >= 2)
            row.insert(QStringLiteral("BOOK_NAME"), QStringLiteral("PERMIT"));
    };
    // The comment is asked for only if an audited field changed. With 0 changes an input prompt
    // would be unexpected and fail the test in cleanup.
    if (error.isEmpty() && changes > 0)
        m_prompts.expectInput(QStringLiteral("moved"));
    form->memberPage<TMemberDispatchPage>()->bbRegistrationEdit->Click();
    QCOMPARE(errors(), error);
    // The inner query sorts so that the joined text is stable, and coalesce turns the null that
    // list() gives for no rows into the empty text expected by the data rows.
    QCOMPARE(value(QStringLiteral("select coalesce(list(FIELD_NAME || ':' || PRIOR_VALUE || '>' "
                                  "|| NEW_VALUE || ':' || COMMENT, '|'), '') from (select * from "
                                  "REGISTRATION_AUDIT where DESCRIPTION = 'CHANGE' order by "
                                  "FIELD_NAME)")),
             audit);
    // A refused edit leaves the remark null, an accepted one stores it.
    QCOMPARE(value(QStringLiteral("select coalesce(REGISTRATION_COMMENT, '<null>') from "
                                  "JOB_REFERRAL_REGISTRATION")),
             error.isEmpty() ? QStringLiteral("not audited") : QStringLiteral("<null>"));
}

// ------------------------------------------------------------------ dispatch

void MembersDispatchTest::dispatchWritesEverythingAndMails()
{
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), QStringLiteral("A"),
                    QStringLiteral("2025-05-01 08:00:00"));
    TMemberForm *form = showMember(10);
    Fake.edit = fillAssignment;
    // The confirmation of the mail is the one prompt of a smooth dispatch; the letter is printed
    // without a question.
    m_prompts.expectMessage(mrOk, SEmailSent);
    form->memberPage<TMemberDispatchPage>()->bbDispatch->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));

    QCOMPARE(Fake.dispatchDialogs.size(), 1);
    const TDispatchDialogRequest &dialog = Fake.dispatchDialogs.first();
    QCOMPARE(dialog.TargetList, QStringLiteral("OTB"));
    QCOMPARE(dialog.MemberLicenseRating, QStringLiteral("AB"));
    // Pay records are offered from 1000 days back, which from 2 June 2025 is 6 September 2022.
    QCOMPARE(dialog.MinPayStart, QDate(2025, 6, 2).addDays(-1000));
    // The key is generated by the database, so it is read once and used below to check the link,
    // the report filter and the file name.
    const QString key = value(QStringLiteral("select EMPLOYMENT_HISTORY_TABLE_ID from "
                                             "EMPLOYMENT_HISTORY"));
    // The start is seven days after the dispatch, 2 June to 9 June, and the end is the 30
    // ASSIGNMENT_DAYS later, 9 July. The edit sets neither date, so both come from the dispatch
    // command.
    QCOMPARE(value(QStringLiteral(
                 "select cast(DISPATCH_DATE as date) || '/' || cast(START_DATE as date) || '/' "
                 "|| cast(TERMINATION_EFFECTIVE_DATE as date) || '/' || RATING_CODE || '/' || "
                 "PORT_CODE || '/' || PORT_CODE_ASSIGNED || '/' || REGISTRATION_TABLE_ID from "
                 "EMPLOYMENT_HISTORY")),
             QStringLiteral("2025-06-02/2025-06-09/2025-07-09/AB/SEA/SEA/5"));
    // The link runs both ways: the assignment names registration 5 and the registration, now D,
    // names the assignment.
    QCOMPARE(value(QStringLiteral("select REGISTRATION_STATUS_CODE || '/' || "
                                  "EMPLOYMENT_HISTORY_TABLE_ID from JOB_REFERRAL_REGISTRATION")),
             QStringLiteral("D/") + key);
    QCOMPARE(value(QStringLiteral("select DESCRIPTION || '|' || FIELD_NAME || '|' || COMMENT from "
                                  "REGISTRATION_AUDIT where REGISTRATION_TABLE_ID = 5")),
             QStringLiteral("DISPATCHED Dues balance override: dues-checkoff|"
                            "REGISTRATION_STATUS_CODE|Acme Marine: Ocean Star"));

    // The letter is printed, then written as PDF for the e-mail in a private folder.
    QCOMPARE(Fake.reports.size(), 2);
    QCOMPARE(Fake.reports[0].FileName, QStringLiteral("AssignmentLetter.kzw"));
    QCOMPARE(Fake.reports[0].PrinterGroup, QStringLiteral("Reports"));
    QCOMPARE(QString::number(Fake.reports[0].FilterValue), key);
    QCOMPARE(Fake.reports[1].PrinterGroup, QStringLiteral("PDF"));
    QCOMPARE(QFileInfo(Fake.reports[1].PdfFile).fileName(),
             QStringLiteral("ShpAssn_") + key + QStringLiteral(".pdf"));
    // The PDF is removed once the mail has gone. Together with "present" in attachmentsSeen this
    // shows that it existed exactly as long as it was needed.
    QVERIFY(!QFileInfo::exists(Fake.reports[1].PdfFile));
    QCOMPARE(Fake.emails.size(), 1);
    QCOMPARE(Fake.attachmentsSeen, QStringList{QStringLiteral("present")});
    const TDispatchEmail &mail = Fake.emails.first();
    // Contact 1 arrives without its blanks, contact 2 has no @ and drops out, and contact 3 keeps
    // its apostrophe. The staff address leads and the IT mailbox closes the list.
    QCOMPARE(
        mail.Recipients,
        (QStringList{QStringLiteral("clerk@local.example"), QStringLiteral("crew@acme.example"),
                     QStringLiteral("o'brien@acme.example"), TDispatchSettings().ITMailbox}));
    QCOMPARE(mail.Subject, QStringLiteral("KR&Q Assignment letter for the Ocean Star "));
    QVERIFY(mail.Body.endsWith(QLatin1String("job requested on 5/9/2025")));
    QVERIFY(mail.HTMLFormat);
}

void MembersDispatchTest::dispatchFailureLeavesNothing()
{
    // Shows that a dispatch is one unit: the assignment, the status of the registration and the
    // audit row are written together or not at all.
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), QStringLiteral("A"),
                    QStringLiteral("2025-05-01 08:00:00"));
    // The audit row, the last write of the dispatch, fails.
    exec(QStringLiteral("create exception E_DISPATCH_TEST 'audit refused'"));
    // Refusing the last write is the strictest case, because the assignment and the changed
    // registration have already gone to the database and must be taken back.
    exec(QStringLiteral("create trigger FAIL_DISPATCH_AUDIT for REGISTRATION_AUDIT before insert "
                        "as begin exception E_DISPATCH_TEST; end"));
    TMemberForm *form = showMember(10);
    Fake.edit = fillAssignment;
    form->memberPage<TMemberDispatchPage>()->bbDispatch->Click();
    QVERIFY2(errors().contains(QLatin1String("audit refused")), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select count(*) from EMPLOYMENT_HISTORY")), QStringLiteral("0"));
    // Status A and no link: the update of the registration was undone too. coalesce gives 0 for
    // the null link, hence "A/0".
    QCOMPARE(value(QStringLiteral("select REGISTRATION_STATUS_CODE || '/' || "
                                  "coalesce(EMPLOYMENT_HISTORY_TABLE_ID, 0) from "
                                  "JOB_REFERRAL_REGISTRATION")),
             QStringLiteral("A/0"));
    // Letter and mail come after the writes have succeeded, so nobody hears of an assignment that
    // does not exist.
    QVERIFY(Fake.emails.isEmpty());
    QVERIFY(Fake.reports.isEmpty());
    // The failed unit ended: the next write commits on its own and the assignment stays gone.
    exec(QStringLiteral("drop trigger FAIL_DISPATCH_AUDIT"));
    // A write through the same window proves that no transaction is left open or broken. Had the
    // failed one stayed open, this commit could have brought the lost assignment back, which the
    // last count rules out.
    form->memberPage<TMemberNotesPage>()->CreateRegAudit(5, QStringLiteral("LATER"), QString(),
                                                         QString(), QString(), QString(), Now());
    QCOMPARE(value(QStringLiteral("select count(*) from REGISTRATION_AUDIT")), QStringLiteral("1"));
    QCOMPARE(value(QStringLiteral("select count(*) from EMPLOYMENT_HISTORY")), QStringLiteral("0"));
}

void MembersDispatchTest::dispatchEmailFailureIsReported()
{
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), QStringLiteral("A"),
                    QStringLiteral("2025-05-01 08:00:00"));
    TMemberForm *form = showMember(10);
    Fake.edit = fillAssignment;
    // The first send fails and Yes tries again; the second fails as well and No gives up. That
    // makes two attempts and two messages.
    Fake.failSends = 2;
    m_prompts.expectMessage(mrYes, SEmailNotSent + QLatin1Char('\n') + SEmailRetry);
    m_prompts.expectMessage(mrNo, SEmailNotSent);
    form->memberPage<TMemberDispatchPage>()->bbDispatch->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(Fake.emails.size(), 2);
    QVERIFY(!m_prompts.messageTexts().contains(SEmailSent));
    // The failure is shown as an error and not as an ordinary notice.
    QCOMPARE(m_prompts.prompts().first().type, mtError);
    // The dispatch itself stays written.
    QCOMPARE(value(QStringLiteral("select count(*) from EMPLOYMENT_HISTORY")), QStringLiteral("1"));
    // The public operation answers false while the send fails, true once it goes.
    Fake.failSends = 1;
    const int key = value(QStringLiteral("select EMPLOYMENT_HISTORY_TABLE_ID from "
                                         "EMPLOYMENT_HISTORY"))
                        .toInt();
    // Called directly and not through the button: it reports the failure by its result. The second
    // call finds failSends at 0 and goes through.
    QVERIFY(!form->memberPage<TMemberDispatchPage>()->EmailThisDispatch(false, key));
    QVERIFY(form->memberPage<TMemberDispatchPage>()->EmailThisDispatch(false, key));
}

/// A send that keeps failing is retried a few times on Yes, then told once as not sent.
void MembersDispatchTest::dispatchEmailRetriesEnd()
{
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), QStringLiteral("A"),
                    QStringLiteral("2025-05-01 08:00:00"));
    TMemberForm *form = showMember(10);
    Fake.edit = fillAssignment;
    // Far more failures than attempts, so it must be the command's own limit that ends the loop
    // and not a send that succeeds.
    Fake.failSends = 100;
    // Three retries are offered after the first attempt, which gives the four mails counted below.
    // The fourth failure offers no further retry and is only to be acknowledged with OK.
    for (int i = 0; i < 3; ++i)
        m_prompts.expectMessage(mrYes, SEmailNotSent + QLatin1Char('\n') + SEmailRetry);
    m_prompts.expectMessage(mrOk, SEmailNotSent);
    form->memberPage<TMemberDispatchPage>()->bbDispatch->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(Fake.emails.size(), 4);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_prompts.messageTexts().last(), SEmailNotSent);
    QCOMPARE(m_prompts.prompts().last().type, mtError);
}

void MembersDispatchTest::dispatchWithoutJobRequestSendsNothing()
{
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), QStringLiteral("A"),
                    QStringLiteral("2025-05-01 08:00:00"));
    TMemberForm *form = showMember(10);
    // Fills the assignment completely and takes out the one value, so the missing job request is
    // the only difference from a dispatch that mails.
    Fake.edit = [](TDispatchRow &row) {
        fillAssignment(row);
        row.remove(QStringLiteral("JOB_REQUEST_TABLE_ID"));
    };
    form->memberPage<TMemberDispatchPage>()->bbDispatch->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(Fake.emails.isEmpty());
    // Not a single message appears: without a job request the mail step is skipped silently, and
    // the dispatch itself is still written.
    QVERIFY(m_prompts.prompts().isEmpty());
    QCOMPARE(value(QStringLiteral("select count(*) from EMPLOYMENT_HISTORY")), QStringLiteral("1"));
    // An assignment that is not there is refused.
    QVERIFY_THROWS_EXCEPTION(
        Exception, form->memberPage<TMemberDispatchPage>()->EmailThisDispatch(false, 4711));
}

void MembersDispatchTest::cancelAssignment_data()
{
    QTest::addColumn<bool>("selectOlder");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("expected");
    // expected: remaining assignments / registration status / selected assignment
    QTest::newRow("older selected, No keeps the selection")
        << true << QList<int>{mrNo} << "61,62/D/61";
    // The newest assignment, 62, is selected from the start, so the questions are removal and then
    // re-activation. Yes and No delete 62, leave the registration at D and move the selection to
    // 61.
    QTest::newRow("remove, no re-activation: stays dispatched")
        << false << QList<int>{mrYes, mrNo} << "61/D/61";
    // Yes to the first question moves the selection from 61 to the newest, 62. No then keeps that
    // assignment, and Yes re-activates the registration, so the status becomes A although nothing
    // was deleted.
    QTest::newRow("older selected, Yes; keep it, re-activate")
        << true << QList<int>{mrYes, mrNo, mrYes} << "61,62/A/62";
}

void MembersDispatchTest::cancelAssignment()
{
    QFETCH(bool, selectOlder);
    QFETCH(QList<int>, answers);
    QFETCH(QString, expected);
    addMember(10);
    addRegistration(5, 10, QStringLiteral("OTB"), QStringLiteral("D"),
                    QStringLiteral("2025-05-01 08:00:00"));
    // Both assignments belong to registration 5; the dates make 62 the newest one.
    addAssignment(61, 10, 5, QStringLiteral("2025-01-05"));
    addAssignment(62, 10, 5, QStringLiteral("2025-05-20"));
    TMemberForm *form = showMember(10);
    // Without this the window stands on the newest assignment, as the row with selectOlder false
    // relies on.
    if (selectOlder)
        QVERIFY(form->memberPage<TMemberDispatchPage>()->EmploymentHistorySDS->Locate(
            QStringLiteral("EMPLOYMENT_HISTORY_TABLE_ID"), Variant(61)));
    // The answers are queued without texts, so what counts here is their number and order.
    for (int answer : answers)
        m_prompts.expectMessage(answer);
    form->memberPage<TMemberDispatchPage>()->bbCancelAssignment->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Joins the three results into one text, for example "61/D/61": the assignments left in the
    // database, the status stored, and the assignment the window now stands on.
    const QString result =
        value(QStringLiteral("select list(EMPLOYMENT_HISTORY_TABLE_ID, ',') from (select * from "
                             "EMPLOYMENT_HISTORY order by 1)")) +
        QLatin1Char('/') +
        value(QStringLiteral("select REGISTRATION_STATUS_CODE from JOB_REFERRAL_REGISTRATION")) +
        QLatin1Char('/') +
        form->memberPage<TMemberDispatchPage>()
            ->EmploymentHistorySDS->FieldByName(QStringLiteral("EMPLOYMENT_HISTORY_TABLE_ID"))
            ->AsString();
    QCOMPARE(result, expected);
}

// ------------------------------------------------------------------ PRO

void MembersDispatchTest::proRegistrationExpires90Days()
{
    addMember(10);
    TMemberForm *form = showMember(10);
    // Another port time than the clock of 2 June, to prove that the registration date is taken
    // from the port time. 1 March plus 90 days is 30 May, with the time of day kept.
    Fake.portTime = TDateTime::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(7, 30)));
    // Without an override comment the registration gets the flag F; with init's comment the PRO
    // dispatch test sees T.
    Fake.eligibility.DuesBalanceOverrideComment.clear();
    m_prompts.expectMessage(mrNo, SPrintProRegistrationCard);
    form->memberPage<TMemberProPage>()->bbPRORegister->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(Fake.checks, QList<TDispatchCheck>{TDispatchCheck::ProRegistration});
    QCOMPARE(Fake.proDialogs, QStringList{SNewProRegistrationLabel});
    // The contact number is the member's mobile number, 2065550199, and not the home phone ending
    // in 0100.
    QCOMPARE(
        value(QStringLiteral(
            "select cast(REGISTRATION_DATE as varchar(24)) || '|' || cast(INACTIVE_DATE as "
            "varchar(24)) || '|' || REGISTRATION_STATUS_CODE || '|' || CONTACT_PHONE_NUMBER "
            "|| '|' || DUES_BALANCE_OVERRIDE || '|' || PORT_CODE from PRO_REGISTRATION")),
        QStringLiteral("2025-03-01 07:30:00.0000|2025-05-30 07:30:00.0000|A|2065550199|F|SEA"));

    // A changed registration date moves the expiry with it.
    Fake.edit = [](TDispatchRow &row) {
        // 10 March plus 90 days is 8 June, and the new time of 08:00 moves along as well. The edit
        // does not touch INACTIVE_DATE itself, so the command must work it out again.
        row.insert(QStringLiteral("REGISTRATION_DATE"), QDateTime(QDate(2025, 3, 10), QTime(8, 0)));
    };
    form->memberPage<TMemberProPage>()->bbPROEdit->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select cast(INACTIVE_DATE as varchar(24)) from "
                                  "PRO_REGISTRATION")),
             QStringLiteral("2025-06-08 08:00:00.0000"));
    // No was answered to printing the card, and the edit does not print one either.
    QVERIFY(Fake.reports.isEmpty());
}

void MembersDispatchTest::proRegistrationRefusedWhenActive()
{
    addMember(10);
    exec(QStringLiteral("INSERT INTO PRO_REGISTRATION (PRO_REGISTRATION_TABLE_ID, "
                        "MEMBER_TABLE_ID, REGISTRATION_DATE, REGISTRATION_STATUS_CODE) VALUES "
                        "(3, 10, '2025-05-01', 'A')"));
    TMemberForm *form = showMember(10);
    form->memberPage<TMemberProPage>()->bbPRORegister->Click();
    QCOMPARE(errors(), SExistingProRegistration);
    // The search for an active registration comes first: the command stops before the eligibility
    // chain is even asked.
    QVERIFY(Fake.checks.isEmpty());
    QCOMPARE(value(QStringLiteral("select count(*) from PRO_REGISTRATION")), QStringLiteral("1"));
}

void MembersDispatchTest::proDispatchAndCancel_data()
{
    QTest::addColumn<int>("reactivate");
    QTest::addColumn<QString>("status");
    // The cast is needed because the column is declared as int and the data must have exactly that
    // type.
    QTest::newRow("No to re-activation: stays dispatched") << int(mrNo) << "D";
    QTest::newRow("Yes to re-activation: active again") << int(mrYes) << "A";
}

// Takes one PRO registration through dispatch and cancellation, since the cancel needs an
// assignment that the dispatch has linked properly.
void MembersDispatchTest::proDispatchAndCancel()
{
    QFETCH(int, reactivate);
    QFETCH(QString, status);
    addMember(10);
    exec(QStringLiteral("INSERT INTO PRO_REGISTRATION (PRO_REGISTRATION_TABLE_ID, "
                        "MEMBER_TABLE_ID, REGISTRATION_DATE, REGISTRATION_STATUS_CODE) VALUES "
                        "(3, 10, '2025-05-01', 'A')"));
    TMemberForm *form = showMember(10);
    Fake.edit = fillAssignment;
    m_prompts.expectMessage(mrOk, SEmailSent);
    form->memberPage<TMemberProPage>()->bbPRODispatch->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    const QString key =
        value(QStringLiteral("select PRO_ASSIGNMENTS_TABLE_ID from PRO_ASSIGNMENTS"));
    // As with list assignments the registration becomes D and names its assignment, here in
    // PRO_ASSIGNMENT_TABLE_ID.
    QCOMPARE(value(QStringLiteral("select REGISTRATION_STATUS_CODE || '/' || "
                                  "PRO_ASSIGNMENT_TABLE_ID from PRO_REGISTRATION")),
             QStringLiteral("D/") + key);
    // T comes from the override comment that init puts into the eligibility, and the start is
    // again seven days after 2 June.
    QCOMPARE(value(QStringLiteral("select cast(START_DATE as date) || '/' || "
                                  "DUES_BALANCE_OVERRIDE || '/' || PRO_REGISTRATION_TABLE_ID from "
                                  "PRO_ASSIGNMENTS")),
             QStringLiteral("2025-06-09/T/3"));
    // The timesheet is the first report of a PRO dispatch; the last one is the letter written as
    // PDF for the mail.
    QCOMPARE(Fake.reports.first().FileName, QStringLiteral("PRO Timesheet.kzw"));
    QCOMPARE(QFileInfo(Fake.reports.last().PdfFile).fileName(),
             QStringLiteral("PROAssn_") + key + QStringLiteral(".pdf"));
    QCOMPARE(Fake.emails.first().Subject,
             QStringLiteral("KR&Q Assignment letter for the Ocean Star Port Relief Officer "));

    // Announced only now, after the dispatch has used up its own prompt, so the queue holds just
    // the two questions of the cancel.
    m_prompts.expectMessage(mrYes, SRemoveAssignment);
    m_prompts.expectMessage(reactivate, SReactivateRegistration);
    form->memberPage<TMemberProPage>()->bbCancelPROAssn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select count(*) from PRO_ASSIGNMENTS")), QStringLiteral("0"));
    // The assignment is deleted either way; the second answer decides only about the
    // registration's status.
    QCOMPARE(value(QStringLiteral("select REGISTRATION_STATUS_CODE from PRO_REGISTRATION")),
             status);
}

void MembersDispatchTest::demoShowcaseMemberCanBeDispatched()
{
    // The demo office's member 10 has every credential a dispatch checks.
    TestDatabase demo(TestDatabase::Where::Embedded, true, 20);
    // Closed before the demo database is opened as main connection in its place, so the member
    // window reads the demo data.
    m_connection->Close();
    TzbvDatabase connection(&m_owner);
    entrytest::openMainConnection(demo, *m_folder, m_settings, connection);
    // The last test of the class: the fixture's own connection stays closed.
    const auto close = qScopeGuard([&connection] { connection.Close(); });
    TMemberForm *form = showMember(10);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Asks the real credentials page and not the fake eligibility check, so the demo data itself
    // has to satisfy the rules.
    const members::TEligibilityResult result =
        form->memberPage<TMemberCredentialsPage>()->ValidateForDispatchOrPro(false);
    QCOMPARE(result.LicensedRating, QStringLiteral("AB"));
    // An empty comment means that the member's dues are in order without an override.
    QVERIFY(result.DuesBalanceOverrideComment.isEmpty());
    // The window is freed while its connection is still open; the guard closes the connection only
    // when the function ends, and the demo database goes after that.
    form->Free();
}

QTEST_MAIN(MembersDispatchTest)
#include "tst_members_dispatch.moc"
