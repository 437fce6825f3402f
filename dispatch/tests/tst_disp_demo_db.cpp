// The demo office's dispatch-ready member (member 10) opened in the real member window on a demo
// database: the Dispatch page lists her registration, and the dispatch checks the window runs
// before a dispatch pass without a question or a refusal. The demo dates everything from the day
// it is made, so the test holds on any day.

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/CustzbvSearchMember.h"
#include "members/Member.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/DispatchServices.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Transaction.h"

#include <QTest>

using testsupport::TestDatabase;

namespace tst_disp_demo_db {

/// The member of the demo office that holds every credential a dispatch checks.
constexpr int DispatchReadyMember = 10;

} // namespace tst_disp_demo_db

// Registered in initTestCase() under the name of its base class, to take the place of the ordinary
// member search window in this test.
class TDemoMemberSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    // Answers with default options, so the search depends on nothing outside the test.
    TMemberSearchOptions SearchOptions() const override { return {}; }
};

// A single test on a full member window. The setup replaces everything the window would ask of the
// running program, so the outcome depends on the demo data and on the code under test.
class DispDemoDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dispatchReadyMemberPassesTheChecks();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // No answer is scripted anywhere in this class, so every prompt that appears counts as
    // unexpected.
    ScriptedPromptService m_prompts;
    // Collects the exceptions that reach the application's handler; the test requires it to be
    // empty at the end.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

void DispDemoDbTest::initTestCase()
{
    // Sends Qt's standard paths to test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    RegisterMemberSearchForms();
    // Comes after the general registration and uses the same name, so that a lookup by that name
    // is meant to find the class above.
    RegisterSearchFormClass<TDemoMemberSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    // The real eligibility checks come with the member windows.
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 20);
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = membertest::makeMainFrame(1200, 900);
    // Each hook answers with a constant: an ordinary clerk, not SYSDBA, not an offshore user, with
    // debug mode off. The hooks are set before the member window is created, which happens only in
    // the test.
    members::MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return QStringLiteral("CLERK"); };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    // Does nothing, so opening the member does not start a reconciling step that could change the
    // demo data.
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    environment.StaffCode = [] { return QStringLiteral("DEMO"); };
    members::SetMemberFormEnvironment(environment);
    // This form and the form utility below are globals made with new, and cleanupTestCase()
    // deletes them.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
}

// The windows go first, while the services, the environment and the connection they use still
// exist; the connection is closed only after the last form is gone.
void DispDemoDbTest::cleanupTestCase()
{
    // The two exceptions are deleted by hand further down, and deleting them here as well would
    // free them twice.
    membertest::deleteFormsExcept({FormUtility, m_main});
    delete FormUtility;
    delete INIForm;
    members::SetDispatchServices({});
    members::SetMemberFormEnvironment({});
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Follows the path of a user: open the member, turn to the Dispatch page, then run the check that
// comes before a dispatch.
void DispDemoDbTest::dispatchReadyMemberPassesTheChecks()
{
    using namespace tst_disp_demo_db;
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(DispatchReadyMember));
    QCOMPARE(form->MemberTableID(), DispatchReadyMember);
    // The page is made the active one before its data set is read, as a user would do.
    form->MainPageControl->SetActivePage(form->DispatchTab);

    // The page lists her registration: active, on the general list, not expired.
    TDataSet *registrations = form->memberPage<TMemberDispatchPage>()->AppRegSDS;
    QVERIFY(registrations->Active());
    QCOMPARE(registrations->RecordCount(), 1);
    QCOMPARE(registrations->FieldByName(QStringLiteral("BOOK_NAME"))->AsString(),
             QStringLiteral("OTB"));
    QCOMPARE(registrations->FieldByName(QStringLiteral("REGISTRATION_STATUS_CODE"))->AsString(),
             QStringLiteral("A"));
    // Must lie after today, not on it. The demo dates are relative to the day the database was
    // made, so a fixed date would be wrong here.
    QVERIFY(registrations->FieldByName(QStringLiteral("INACTIVE_DATE"))
                ->AsDateTime()
                .toDate() > Date().toDate());
    // The grid has to show the same single row that the data set holds.
    QCOMPARE(form->memberPage<TMemberDispatchPage>()->RegGrid->model()->rowCount(), 1);
    // Reads past the window through a connection of its own, to confirm that book OTB is the
    // general list.
    fb::Attachment attachment = m_db->attach();
    fb::Transaction transaction(attachment);
    QCOMPARE(attachment
                 .queryValue(transaction, QStringLiteral("SELECT BOOK_DESCRIPTION FROM BOOK_NAME "
                                                         "WHERE BOOK_NAME = 'OTB'"))
                 .toString(),
             QStringLiteral("Offshore general list"));

    // The checks the Dispatch command runs pass: no question, no warning, no refusal.
    const members::TEligibility result = members::GetDispatchServices().CheckEligibility(
        form, members::TDispatchCheck::ListDispatch);
    // The rating comes out of the check itself, so this also proves that it went all the way to a
    // result.
    QCOMPARE(result.LicensedRating, QStringLiteral("AB"));
    QVERIFY(!result.IsExpired);
    // A text here would mean that a dues balance had to be overridden, which a ready member does
    // not need.
    QVERIFY(result.DuesBalanceOverrideComment.isEmpty());
    // Looks at every message shown, while the next check also catches prompts of other kinds, such
    // as a request for input.
    QVERIFY2(m_prompts.messageTexts().isEmpty(), qPrintable(m_prompts.messageTexts().join('\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

QTEST_MAIN(DispDemoDbTest)
#include "tst_disp_demo_db.moc"
