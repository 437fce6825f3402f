// The main connection's login end to end on an embedded database: the dialog driven through
// its OK button, the role grants, the rights, the session registration and the application type.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "controls/zbvDBPeriodSpin.h"
#include "controls/zbvPasswordDlg.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "data/zbvRoleRights.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/AttachmentHold.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QTimer>

using namespace facadetest;
using namespace logintest;
using testsupport::TestDatabase;

namespace {

/// Fills the dialog and presses OK once it shows; `then` runs after each press.
void answerDialog(TzbvDatabase &db, const QString &user, const QString &password,
                  std::function<void(TzbvPasswordDlg *)> then = {})
{
    // The handler runs after this function has returned, so it holds copies of the user name, the
    // password and the callback.
    db.OnNewLoginShow = OnLoginDialog([user, password, then](TzbvPasswordDlg *dialog) {
        // The zero timer puts the input off until the dialog's event loop runs. With the dialog as
        // context, the call is dropped if the dialog is gone by then.
        QTimer::singleShot(0, dialog, [dialog, user, password, then] {
            dialog->UserEdit->SetText(user);
            dialog->PasswordEdit->SetText(password);
            // Click() handles the press before it returns, so the callback already sees its
            // outcome, such as a list of roles to choose from.
            dialog->BitBtn1->Click();
            if (then)
                then(dialog);
        });
    });
}

} // namespace

// Opens the program's main connection and compares what the login leaves behind: user, role,
// parameters, session row and saved name. A slot makes the connection, arranges the answers
// through OnNewLoginShow or the prompt service, and then calls Open(), which returns once the
// login has ended or raises EAbort. The database, alias file, registry folder, prompts and login
// settings are shared by the slots, so a slot that changes the schema for its test puts it back or
// works on a database of its own.
class TestLoginDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownerRequired();
    void loginWithOneRole();
    void mainConnectionGoesOnWithTheCheckAttachment();
    void userCheckNeedsNoAttachmentOfItsOwn();
    void loginChoosingAmongRoles();
    void loginAnsweredByThePromptService();
    void apostropheInUserName();
    void cancelAbortsSilently();
    void programmerOverrideSkipsDialog();
    void autoLogin_data();
    void autoLogin();
    void loginHandlersAndPeriod();
    void registration();
    void applicationTypeWithoutAppRoles();
    void dialogShowsSavedUserAndLaysOut();
    void capsLockWarning();

private:
    // Hides QObject::connect inside this class. Slots that must set something before Loaded()
    // build the connection themselves.
    std::unique_ptr<TzbvDatabase> connect(QObject *owner);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    // Keeps the saved user name in a temporary folder, away from the real settings of whoever runs
    // the tests.
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // A member and not a local variable, because the override is installed by address and stays in
    // force until cleanupTestCase().
    TLoginSettings m_settings;
};

void TestLoginDatabase::initTestCase()
{
    // Comes first, so that nothing below reads or writes the real storage.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    InstallLoginForm();
    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    // The alias entry needs the path of the database, so m_db has to exist by now.
    ProgramFolder::write(
        m_folder->runTimeFile(),
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(m_db->params().database));
    // The embedded engine trusts the user name; the administrator stands in for the technical
    // account, which needs rights on the program's tables.
    m_settings = testSettings();
    m_settings.TechnicalUser = QStringLiteral("SYSDBA");
    SetLoginSettingsOverride(&m_settings);
    // BOB holds one role and can log in without a choice. CAROL gets three, so her first press of
    // OK cannot settle the role.
    run(*m_db, QStringLiteral("GRANT CLERK TO BOB"));
    run(*m_db, QStringLiteral("GRANT CLERK TO CAROL"));
    run(*m_db, QStringLiteral("GRANT ADM TO CAROL"));
    run(*m_db, QStringLiteral("GRANT OFFSHORE_REMOTE TO CAROL"));
}

void TestLoginDatabase::cleanupTestCase()
{
    // Withdraws the pointers to this object's members before the members are destroyed.
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Sets the connection up and then calls Loaded(), in that order, because Loaded() works on the
// properties it finds. Callers declare the owner before the result, so the connection is destroyed
// first.
std::unique_ptr<TzbvDatabase> TestLoginDatabase::connect(QObject *owner)
{
    auto db = std::make_unique<TzbvDatabase>(owner);
    SetupMainConnection(db.get());
    db->Loaded();
    return db;
}

void TestLoginDatabase::ownerRequired()
{
    try {
        // The constructor itself raises the exception, so no half-made connection remains to be
        // closed.
        TzbvDatabase db(nullptr);
        QFAIL("a connection without an owner was made");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), zbvdatabase_messages::SNeedsOwner);
    }
}

void TestLoginDatabase::loginWithOneRole()
{
    QObject owner;
    auto db = connect(&owner);
    int completed = 0;
    db->OnLoginComplete = [&](TObject *) { ++completed; };
    answerDialog(*db, QStringLiteral("bob"), QStringLiteral("pw"));
    db->Open();
    QVERIFY(db->Connected());
    QVERIFY(db->LoginOK);
    QCOMPARE(completed, 1);
    // Typed in lower case and held in upper case, the form in which the role was granted.
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("BOB"));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));
    QCOMPARE(db->property("CurrentRole").toString(), QStringLiteral("CLERK"));
    // CLERK is no sub-role: the sub-role table gives it no master.
    QCOMPARE(db->property("CurrentMasterRole").toString(), QString());
    QCOMPARE(db->GetApplicationTypeString(), QStringLiteral("DUES"));
    QVERIFY(!db->IsAdminRole());
    // Ordinary users reach the server through the technical account.
    QCOMPARE(db->Params().Values(QStringLiteral("User_Name")), QStringLiteral("SYSDBA"));
    // The object that carries the steps of a login is gone once the login is complete.
    QVERIFY(db->LoginSteps() == nullptr);
    QCOMPARE(ConnectionServices().GetUpdateDataBase(db.get()), db.get());
    QVERIFY(ConnectionServices().IsZBVDatabase(db.get()));

    TLiteQuery q;
    // Has to use the main connection itself: CURRENT_CONNECTION in the statement finds the session
    // row only from the attachment that registered it.
    q.SetSQLConnection(db.get());
    q.SQL().SetText(QStringLiteral(
        "select LOCAL_USER_NAME from ZBV_USER_SESSION where ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.Open();
    QVERIFY(!q.Eof());
    QCOMPARE(q.Fields()[0]->AsString(), QStringLiteral("BOB"));
    q.Close();
    // The saved name keeps the spelling the user typed, unlike the current user ID.
    QCOMPARE(LoadSavedUserName(), QStringLiteral("bob"));
    db->Close();
}

void TestLoginDatabase::mainConnectionGoesOnWithTheCheckAttachment()
{
    // The engine counts every attachment made to the database from here on.
    run(*m_db, QStringLiteral("CREATE SEQUENCE TST_ATTACHMENTS"));
    // Fires once for each attachment. A generator is not subject to transactions, so its count
    // stays even if the connecting transaction is rolled back.
    run(*m_db, QStringLiteral("CREATE TRIGGER TST_COUNT_ATTACHMENTS ON CONNECT AS "
                              "DECLARE N BIGINT; BEGIN N = GEN_ID(TST_ATTACHMENTS, 1); END"));
    // Counts its own attachment too.
    const auto attachments = [this] {
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // A step of 0 reads the generator without moving it.
        return a.queryValue(t, QStringLiteral("select GEN_ID(TST_ATTACHMENTS, 0) from "
                                              "RDB$DATABASE"))
            .toInt64();
    };
    QObject owner;
    auto db = connect(&owner);
    answerDialog(*db, QStringLiteral("bob"), QStringLiteral("pw"));
    // Taken just before the login, after the setup statements have made whatever attachments they
    // need.
    const qint64 before = attachments();
    {
        // As the program's start-up opens its main connection.
        const TAttachmentHold keepOpen;
        db->Open();
    }
    // Subtracts the attachment made by the second reading itself. If the first reading gives 5 and
    // the login attaches twice, the second gives 8, and 8 - 5 - 1 is 2.
    const qint64 made = attachments() - before - 1;
    // Dropped before the checks, because a failed check leaves the slot at once and the trigger
    // would stay for the later slots. The trigger uses the sequence and therefore goes first.
    run(*m_db, QStringLiteral("DROP TRIGGER TST_COUNT_ATTACHMENTS"));
    run(*m_db, QStringLiteral("DROP SEQUENCE TST_ATTACHMENTS"));
    QVERIFY(db->Connected());
    QVERIFY(db->LoginOK);
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("BOB"));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));
    // The technical account's check (options and roles), kept on as the main connection, and
    // the user's own password check: nothing attaches a third time.
    QCOMPARE(made, qint64(2));
    // The connection kept from the check works as the main connection: the session is the user's.
    TLiteQuery q;
    q.SetSQLConnection(db.get());
    q.SQL().SetText(QStringLiteral(
        "select LOCAL_USER_NAME from ZBV_USER_SESSION where ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.Open();
    QVERIFY(!q.Eof());
    QCOMPARE(q.Fields()[0]->AsString(), QStringLiteral("BOB"));
    q.Close();
    db->Close();
}

void TestLoginDatabase::userCheckNeedsNoAttachmentOfItsOwn()
{
    // While the database stays open, the engine numbers each attachment one above the last.
    fb::Attachment observer = m_db->attach();
    const auto idOf = [](fb::Attachment &attachment) {
        fb::Transaction t(attachment);
        const qint64 id = attachment.attachmentId(t);
        // Ends the reading transaction cleanly, so that nothing stays open on the attachment being
        // observed.
        t.commit();
        return id;
    };
    const qint64 before = idOf(observer);
    QObject owner;
    auto db = connect(&owner);
    answerDialog(*db, QStringLiteral("bob"), QStringLiteral("any password"));
    {
        const TAttachmentHold keepOpen;
        db->Open();
    }
    QVERIFY(db->LoginOK);
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("BOB"));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));
    // This process's engine takes any password: the technical account's check is the one
    // attachment of the login, and it goes on as the main connection.
    QCOMPARE(idOf(db->Attachment()), before + 1);
    // A fresh attachment shows whether any number was used up in between. If the observer has 10,
    // the login has 11 and this one must have 12; an extra attachment would push it to 13, even
    // one already closed.
    fb::Attachment after = m_db->attach();
    QCOMPARE(idOf(after), before + 2);
    db->Close();
}

void TestLoginDatabase::loginChoosingAmongRoles()
{
    QObject owner;
    auto db = connect(&owner);
    QStringList shownRoles;
    QString statusAfterFirst;
    answerDialog(*db, QStringLiteral("carol"), QStringLiteral("pw"), [&](TzbvPasswordDlg *dialog) {
        // Without a role list the press has already ended the login, and there is nothing left to
        // choose.
        if (!dialog->RoleComboBox->Visible())
            return;
        // Recorded here and compared after Open(), when the dialog is done.
        shownRoles = dialog->RoleComboBox->Items();
        statusAfterFirst = dialog->StatusLabel->Text();
        QCOMPARE(dialog->RoleComboBox->Text(), QStringLiteral("ADM"));
        // Picks a role other than the preselected ADM, so that the final role proves the choice
        // was used.
        dialog->RoleComboBox->SetItemIndex(
            dialog->RoleComboBox->IndexOf(QStringLiteral("OFFSHORE_REMOTE")));
        // The user name and password stay as typed for the second press.
        dialog->BitBtn1->Click();
    });
    db->Open();
    // The list is in alphabetical order; the grants were made with CLERK first.
    QCOMPARE(shownRoles, (QStringList{"ADM", "CLERK", "OFFSHORE_REMOTE"}));
    QCOMPARE(statusAfterFirst, login_messages::SSelectRole);
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("CAROL"));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("OFFSHORE_REMOTE"));
    db->Close();
}

void TestLoginDatabase::loginAnsweredByThePromptService()
{
    // Without a login form the prompt service answers: the second press picks the role.
    SetLoginForm(nullptr);
    // Puts the form back even when a check leaves the slot early, because the slots after this one
    // need the dialog.
    const th::ScopeGuard restore([] { InstallLoginForm(); });
    m_prompts.clear();
    // The first answer names no role, and CAROL has three, so a second prompt must follow. It is
    // answered with the same user and a role.
    m_prompts.expectLogin(QStringLiteral("carol"), QStringLiteral("pw"));
    m_prompts.expectLogin(QStringLiteral("carol"), QStringLiteral("pw"), QString(),
                          QStringLiteral("OFFSHORE_REMOTE"));
    QObject owner;
    auto db = connect(&owner);
    db->Open();
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("CAROL"));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("OFFSHORE_REMOTE"));
    QCOMPARE(m_prompts.prompts().size(), 2);
    QCOMPARE(m_prompts.prompts().at(0).detail, login_messages::SSelectRole);
    // Together with the count of two above, this shows that the login asked exactly as often as
    // the script expected.
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    db->Close();

    // The same connection is opened again, this time with the prompt cancelled.
    m_prompts.expectLoginCancelled();
    QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
    QVERIFY(!db->Connected());
    // Reset by the failed attempt, although the login before it on this object succeeded.
    QVERIFY(!db->LoginOK);
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void TestLoginDatabase::apostropheInUserName()
{
    // The quoted name is stored exactly as written. It is in upper case because the login compares
    // the typed O'Neil in that form.
    run(*m_db, QStringLiteral("GRANT CLERK TO \"O'NEIL\""));
    QObject owner;
    auto db = connect(&owner);
    answerDialog(*db, QStringLiteral("O'Neil"), QStringLiteral("pw"));
    db->Open();
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("O'NEIL"));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));

    // The text forms that statements elsewhere are built with match the same grant.
    TLiteQuery q;
    q.SetSQLConnection(db.get());
    // The clause is joined into the statement as text, so the helper has to write the apostrophe
    // in a way that does not end the literal early.
    q.SQL().SetText(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where ") +
                    GetUserNameWhereClause(QStringLiteral("RDB$USER"), QStringLiteral("O'NEIL")) +
                    QStringLiteral(" and RDB$PRIVILEGE = 'M'"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    q.Close();
    // The second helper gives only the value, for a comparison written out by the caller.
    // Privilege M is role membership, so the count finds the one grant made above.
    q.SQL().SetText(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = ") +
                    GetUserNameValue(QStringLiteral("O'NEIL")) +
                    QStringLiteral(" and RDB$PRIVILEGE = 'M'"));
    q.Open();
    QCOMPARE(q.Fields()[0]->AsInteger(), 1);
    q.Close();
    db->Close();
}

void TestLoginDatabase::cancelAbortsSilently()
{
    QObject owner;
    auto db = connect(&owner);
    db->OnNewLoginShow = OnLoginDialog([](TzbvPasswordDlg *dialog) {
        // Put off by a zero timer so that Cancel is pressed in a dialog that is already running.
        QTimer::singleShot(0, dialog, [dialog] { dialog->Cancelbitbtn->Click(); });
    });
    // EAbort is the exception that ends an operation without an error message, which suits a user
    // who simply cancels.
    QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
    QVERIFY(!db->Connected());
    QVERIFY(!db->LoginOK);

    // With this set, Open() ends the same way but earlier: the handler below fails the slot if the
    // dialog appears.
    db->SetDoNotAcceptConnection(true);
    db->OnNewLoginShow = OnLoginDialog([](TzbvPasswordDlg *) { QFAIL("the dialog showed"); });
    QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
}

void TestLoginDatabase::programmerOverrideSkipsDialog()
{
    QObject owner;
    TzbvDatabase db(&owner);
    SetupMainConnection(&db);
    // Set together with the credentials before Loaded(). The user and password in Params then take
    // the place of what the dialog would ask for.
    db.SetProgrammerDBAOverride(true);
    db.Params().SetValues(QStringLiteral("User_Name"), m_db->params().user);
    db.Params().SetValues(QStringLiteral("Password"), m_db->params().password);
    db.Loaded();
    db.OnNewLoginShow = OnLoginDialog([](TzbvPasswordDlg *) { QFAIL("the dialog showed"); });
    db.Open();
    QVERIFY(db.Connected());
    QCOMPARE(db.GetCurrentUserID(), m_db->params().user);
    // No role was chosen anywhere; the override brings the administrator role with it.
    QCOMPARE(db.GetCurrentRole(), QStringLiteral("ADM"));
    db.Close();
}

void TestLoginDatabase::autoLogin_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("pressesOk");
    // The second column tells whether the dialog is expected to press OK by itself.
    QTest::newRow("user and password given") << "pw" << true;
    QTest::newRow("empty password waits") << "" << false;
}

void TestLoginDatabase::autoLogin()
{
    QFETCH(QString, password);
    QFETCH(bool, pressesOk);
    QObject owner;
    auto db = connect(&owner);
    db->SetAutoLogin(true);
    // The driver presets would replace every other parameter at connect.
    db->SetUseDevartDriver(false);
    // These two entries fill the dialog's fields; they are separate from the User_Name and
    // Password that the connection itself uses.
    db->Params().SetValues(QStringLiteral("AUTO USER NAME"), QStringLiteral("bob"));
    db->Params().SetValues(QStringLiteral("AUTO PASSWORD"), password);
    bool timerOn = false;
    QString shownUser;
    db->OnNewLoginShow = OnLoginDialog([&](TzbvPasswordDlg *dialog) {
        // Refers to the slot's locals, which stay alive because Open() waits for the dialog. The
        // dialog pointer is copied, since it is a parameter of the outer handler, which has
        // returned by the time this runs.
        QTimer::singleShot(0, dialog, [&, dialog] {
            timerOn = dialog->Timer1->Enabled();
            shownUser = dialog->UserEdit->Text();
            // The timer's own tick, without waiting for it; without a password the dialog
            // waits for the user, who cancels here.
            if (timerOn)
                dialog->Timer1Timer(dialog->Timer1);
            else
                dialog->Cancelbitbtn->Click();
        });
    });
    if (pressesOk) {
        db->Open();
        QVERIFY(db->Connected());
        QCOMPARE(db->GetCurrentUserID(), QStringLiteral("BOB"));
        QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));
        db->Close();
    } else {
        QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
        QVERIFY(!db->Connected());
    }
    // The timer runs exactly when a password was supplied.
    QCOMPARE(timerOn, pressesOk);
    // The user name is filled in for both rows, so without a password the user has only that to
    // type.
    QCOMPARE(shownUser, QStringLiteral("bob"));
}

void TestLoginDatabase::loginHandlersAndPeriod()
{
    QObject owner;
    auto db = std::make_unique<TzbvDatabase>(&owner);
    SetupMainConnection(db.get());
    int earlierHandler = 0;
    // Has to be set before Loaded(), which moves it to OldOnLogin and puts the connection's own
    // login in its place.
    db->OnLogin = [&](TSQLConnection *, TStringList &) { ++earlierHandler; };
    db->Loaded();
    QVERIFY(db->OldOnLogin);
    // Adds the working period to the usual name, password and role.
    db->SetNewLoginOptions(TLoginOptions(loName | loPassword | loRole | loPeriod));
    const TDateTime period = EncodeDate(2024, 3, 31);
    TzbvDatabase *completedWith = nullptr;
    bool periodPanelShown = false;
    db->OnNewLoginComplete = [&](TzbvDatabase *database) { completedWith = database; };
    answerDialog(*db, QStringLiteral("bob"), QStringLiteral("pw"));
    // Keeps the handler that answerDialog() installed, because the next assignment replaces it.
    // The new handler calls it last, so both take part.
    const auto press = db->OnNewLoginShow;
    db->OnNewLoginShow = OnLoginDialog([&, press](TzbvPasswordDlg *dialog) {
        // Set before OK is pressed, so that the press takes this date over as the working period.
        dialog->LoginPeriodSpin->SetDate(period);
        // Queued ahead of the timer that presses OK, so it sees the panel while the dialog is
        // still waiting for input.
        QTimer::singleShot(0, dialog,
                           [&, dialog] { periodPanelShown = dialog->PeriodPanel->Visible(); });
        press(dialog);
    });
    db->Open();
    // The program's earlier handler still runs, and just once, although the login no longer
    // depends on it.
    QCOMPARE(earlierHandler, 1);
    QCOMPARE(completedWith, db.get());
    QVERIFY(periodPanelShown);
    QCOMPARE(double(db->WorkingPeriod()), double(period));
    // The main connection logs in with the credentials the dialog settled, not the stored ones.
    QCOMPARE(db->Params().Values(QStringLiteral("User_Name")), m_settings.TechnicalUser);
    // The password reaches the parameters in lower case, whatever its spelling in the settings.
    QCOMPARE(db->Params().Values(QStringLiteral("Password")),
             m_settings.TechnicalPassword.toLower());
    db->Close();
}

void TestLoginDatabase::registration()
{
    QObject owner;
    auto db = connect(&owner);
    answerDialog(*db, QStringLiteral("bob"), QStringLiteral("pw"));
    db->Open();
    QVERIFY(db->FBVersion() > 199);
    // An engine older than 2.0 (or one whose version could not be read) registers nothing.
    QVERIFY(!db->RegisterUserSession(150));
    // Skipping an old engine is no error, so no message is left.
    QVERIFY(db->LastRegistrationError().isEmpty());
    // Registers a second time on the same attachment, after the login has already done so; the
    // repeat must succeed as well.
    QVERIFY2(db->RegisterUserSession(db->FBVersion()), qPrintable(db->LastRegistrationError()));
    db->Close();

    // Renames the procedure's parameter, so that the call no longer finds the one it fills. The
    // main connection is closed before the procedure is changed.
    run(*m_db,
        QStringLiteral("ALTER PROCEDURE REGISTER_CURRENT_USER (WHO VARCHAR(63)) AS BEGIN END"));
    db.reset();
    // A new connection object, so that nothing read about the procedure during the first login is
    // carried over.
    auto again = connect(&owner);
    answerDialog(*again, QStringLiteral("bob"), QStringLiteral("pw"));
    again->Open(); // the login goes on without the registration
    QVERIFY(again->LoginOK);
    // The error is kept for the caller to read and is not raised, and it names the parameter that
    // was found instead.
    QCOMPARE(again->LastRegistrationError(),
             zbvdatabase_messages::SWrongParamName + QStringLiteral("WHO"));
    // A failed registration must not leave its transaction open on the main connection.
    QVERIFY(!again->InTransaction());
    again->Close();
    // Puts back a working procedure for whatever logs in later on the shared database. Matching on
    // the attachment makes a repeated call update the session row instead of adding one.
    run(*m_db, QStringLiteral(
                   "ALTER PROCEDURE REGISTER_CURRENT_USER (LOCAL_USER_NAME VARCHAR(63)) AS BEGIN "
                   "UPDATE OR INSERT INTO ZBV_USER_SESSION (ATTACHMENT_ID, LOCAL_USER_NAME, "
                   "DATABASE_USER, LOGIN_TIME) VALUES (CURRENT_CONNECTION, :LOCAL_USER_NAME, "
                   "CURRENT_USER, CURRENT_TIMESTAMP) MATCHING (ATTACHMENT_ID); END"));
}

void TestLoginDatabase::applicationTypeWithoutAppRoles()
{
    // A database of its own, because dropping the table would break the role lookups of the other
    // slots.
    TestDatabase other;
    run(other, QStringLiteral("DROP TABLE ZBV_APP_ROLE"));
    QObject owner;
    TzbvDatabase db(&owner);
    SetupMainConnection(&db);
    // Without an alias, the connection goes by the Database parameter set next.
    db.SetAliasName(QString());
    db.Params().SetValues(QStringLiteral("Database"), other.params().database);
    db.Params().SetValues(QStringLiteral("SQLDialect"), QStringLiteral("3"));
    db.Params().SetValues(QStringLiteral("RoleName"), QString());
    db.Loaded();
    answerDialog(db, QStringLiteral("sysdba"), QStringLiteral("x"));
    // Before the connection is open the type comes from the program's side, not from the database.
    QCOMPARE(db.GetApplicationTypeString(), QStringLiteral("DUES"));
    db.Open();
    QCOMPARE(db.GetCurrentRole(), QStringLiteral("ADM"));
    QVERIFY(db.IsAdminRole());
    // Once connected, the roles decide. With their table gone the type is empty and counts as
    // unknown, but the login itself still succeeds.
    QCOMPARE(db.GetApplicationTypeString(), QString());
    QCOMPARE(db.ApplicationType(), atUnknown);
    db.Close();
}

void TestLoginDatabase::dialogShowsSavedUserAndLaysOut()
{
    // Stored before the dialog is made, so that showing it can pick the name up.
    SaveUserName(QStringLiteral("dora"));
    auto *dialog = TForm::Create<TzbvPasswordDlg>(nullptr);
    QPointer<TzbvPasswordDlg> guard(dialog);
    dialog->SetNewLoginOptions(TLoginOptions(loName | loPassword | loRole | loPeriod));
    dialog->Show();
    QCOMPARE(dialog->UserEdit->Text(), QStringLiteral("dora"));
    // With the name already filled in, the cursor goes straight to the password.
    QCOMPARE(dialog->ActiveControl(), static_cast<QWidget *>(dialog->PasswordEdit));
    QVERIFY(dialog->PeriodPanel->Visible());
    // The list stays hidden until a login finds several roles to choose from.
    QVERIFY(!dialog->RoleComboBox->Visible());
    const int four = dialog->ClientHeight();
    QVERIFY(dialog->StatusLabel->geometry().bottom() <= dialog->height());
    QVERIFY(dialog->BitBtn1->isVisible());
    // The controls sit in different panels, and their own positions are relative to those panels.
    // Mapping them to the dialog makes them comparable.
    const auto onDialog = [dialog](QWidget *w) {
        return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size());
    };
    QVERIFY(!onDialog(dialog->BitBtn1).intersects(onDialog(dialog->UserEdit)));
    QVERIFY(!onDialog(dialog->Cancelbitbtn).intersects(onDialog(dialog->RoleEdit)));
    QVERIFY(onDialog(dialog->LoginPeriodSpin).bottom() < onDialog(dialog->ProgressBar1).top());
    dialog->Hide();
    // Changed while the dialog is hidden; the next Show() lays it out again.
    dialog->SetNewLoginOptions(TLoginOptions(loName | loPassword));
    dialog->Show();
    QVERIFY(!dialog->RolePanel->Visible());
    // Dropping the role and the period removes two rows of 35 pixels, so the dialog is 70 lower.
    QCOMPARE(four - dialog->ClientHeight(), 2 * 35);
    QVERIFY(dialog->Caption().endsWith(QStringLiteral(" Login")));
    dialog->Free();
}

void TestLoginDatabase::capsLockWarning()
{
    auto *dialog = TForm::Create<TzbvPasswordDlg>(nullptr);
    dialog->Show();
    // Lower-case letters without Shift are what a keyboard gives with Caps Lock off, so no warning
    // appears.
    QTest::keyClicks(dialog->PasswordEdit, QStringLiteral("ab"));
    QVERIFY(dialog->StatusLabel->Text().isEmpty());
    // A capital without Shift is the sign of Caps Lock. The state is worked out from the key press
    // and its modifiers.
    QTest::keyClicks(dialog->PasswordEdit, QStringLiteral("C"));
    QCOMPARE(dialog->StatusLabel->Text(), login_messages::SCapsLock);
    // A further key with Shift held leaves the warning standing.
    QTest::keyClick(dialog->PasswordEdit, Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(dialog->StatusLabel->Text(), login_messages::SCapsLock);
    // The warning concerns the password, so typing in the user field takes it away.
    QTest::keyClicks(dialog->UserEdit, QStringLiteral("e"));
    QVERIFY(dialog->StatusLabel->Text().isEmpty());
    dialog->Free();
}

QTEST_MAIN(TestLoginDatabase)
#include "tst_login_database.moc"
