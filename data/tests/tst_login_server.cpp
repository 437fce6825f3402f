// The login against a Firebird server with real users, passwords, roles and grants: the
// technical accounts come from the site settings, ordinary users are checked with their own
// password and reach the database through the technical account.

#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"

#include "controls/zbvPasswordDlg.h"
#include "data/zbvDatabase.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QTimer>
#include <QUuid>

using namespace facadetest;
using namespace logintest;
using testsupport::TestDatabase;

// Opens the main connection against a real server and answers its login dialog from code. The
// setup creates accounts with one random suffix and grants them zero, one or three roles. Each
// test then builds a fresh connection, scripts the dialog through drive or installs a handler that
// fails if the dialog shows, and calls Open, which returns or throws once the login has ended. The
// tests share the accounts, the settings override, the prompt service and the registry directory,
// so the cleanup drops the accounts and resets the rest.
class TestLoginServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void userWithOneRole();
    void userWithThreeRoles();
    void userWithoutRoles();
    void wrongPassword();
    void roleNotGranted();
    void serverDown();
    void checkAccountMissing();

private:
    std::unique_ptr<TzbvDatabase> mainConnection();
    /// Presses OK with the given credentials; `then` sees the dialog after each press.
    void drive(TzbvDatabase &db, const QString &user, const QString &password, const QString &role,
               std::function<void(TzbvPasswordDlg *)> then = {});
    void admin(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Handed by address to SetLoginSettingsOverride, so it has to stay alive until the cleanup
    // passes nullptr.
    TLoginSettings m_settings;
    QString m_suffix;
    // Accounts belong to the server and would outlast the test database, so their names are kept
    // for the cleanup to drop.
    QStringList m_users;
    // Passed to the constructor of each connection. The connections are locals of the tests, so
    // they are gone before this member is.
    QObject m_owner;
};

void TestLoginServer::admin(const QString &sql)
{
    run(*m_db, sql);
}

// The settings must be filled in before the accounts are created, because the check and technical
// accounts take their names and password from them.
void TestLoginServer::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    InstallLoginForm();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    m_folder = std::make_unique<ProgramFolder>();
    // The alias leads to the database just created. serverDown writes the same alias again with a
    // target that cannot be reached.
    ProgramFolder::write(
        m_folder->runTimeFile(),
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(m_db->params().database));
    // Id128 gives 32 hex digits without braces or dashes, and the first eight make names such as
    // TH1_3FA9C20B. The random part keeps runs on one server apart. Upper case matters because
    // Firebird folds unquoted names to it, and the tests compare the names exactly.
    m_suffix = QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    m_settings = testSettings();
    m_settings.CheckUser = QStringLiteral("THCHK_") + m_suffix;
    m_settings.TechnicalUser = QStringLiteral("THTECH_") + m_suffix;
    m_settings.TechnicalPassword = QStringLiteral("techpw9");
    SetLoginSettingsOverride(&m_settings);

    const auto user = [this](const QString &name, const QString &password) {
        admin(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(name, password));
        // Reached only when CREATE USER did not throw, so the cleanup does not try to drop an
        // account this run failed to create.
        m_users << name;
    };
    user(m_settings.CheckUser, m_settings.TechnicalPassword);
    user(m_settings.TechnicalUser, m_settings.TechnicalPassword);
    // This account gets no grant below, which is what userWithoutRoles depends on.
    user(QStringLiteral("TH0_") + m_suffix, QStringLiteral("pw0"));
    user(QStringLiteral("TH1_") + m_suffix, QStringLiteral("pw1"));
    user(QStringLiteral("TH3_") + m_suffix, QStringLiteral("pw3"));
    // The technical account works under the administrator role the connection presets ask for.
    admin(QStringLiteral("GRANT RDB$ADMIN TO %1").arg(m_settings.TechnicalUser));
    // The roles are granted but not created here, so the test database must already contain them.
    admin(QStringLiteral("GRANT CLERK TO TH1_%1").arg(m_suffix));
    for (const char *role : {"ADM", "CLERK", "OFFSHORE_REMOTE"})
        admin(QStringLiteral("GRANT %1 TO TH3_%2").arg(QLatin1String(role), m_suffix));
}

void TestLoginServer::cleanupTestCase()
{
    for (const QString &name : m_users) {
        // Each drop has its own try block, so one account that cannot be dropped does not keep the
        // others on the server.
        try {
            admin(QStringLiteral("DROP USER %1").arg(name));
        } catch (...) {
            qWarning() << "could not drop" << name;
        }
    }
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Applies the connection presets first and then calls Loaded by hand. The caller still has to set
// OnNewLoginShow before it calls Open.
std::unique_ptr<TzbvDatabase> TestLoginServer::mainConnection()
{
    auto db = std::make_unique<TzbvDatabase>(&m_owner);
    SetupMainConnection(db.get());
    db->Loaded();
    return db;
}

// The zero timer lets the dialog finish showing before the fields are filled and OK is pressed.
// The values are captured by copy because the handler runs after drive has returned. `then` runs
// once, after this first press; a press made inside it does not call it again.
void TestLoginServer::drive(TzbvDatabase &db, const QString &user, const QString &password,
                            const QString &role, std::function<void(TzbvPasswordDlg *)> then)
{
    db.OnNewLoginShow = OnLoginDialog([user, password, role, then](TzbvPasswordDlg *dialog) {
        QTimer::singleShot(0, dialog, [dialog, user, password, role, then] {
            dialog->UserEdit->SetText(user);
            dialog->PasswordEdit->SetText(password);
            dialog->RoleEdit->SetText(role);
            dialog->BitBtn1->Click();
            // A callback takes over the duty of ending a refused login, so it must press Cancel
            // itself.
            if (then) {
                then(dialog);
            } else if (!dialog->Accepted()) {
                // Never leave the dialog waiting: the failed press ends the login.
                qWarning() << "login refused:" << dialog->StatusLabel->Text();
                dialog->Cancelbitbtn->Click();
            }
        });
    });
}

// The name is typed in lower case and must come back in upper case. With a single grant the role
// is filled in without asking.
void TestLoginServer::userWithOneRole()
{
    auto db = mainConnection();
    drive(*db, QStringLiteral("th1_") + m_suffix, QStringLiteral("pw1"), QString());
    db->Open();
    QVERIFY(db->BasicConnectionCheckDone());
    QCOMPARE(db->GetCurrentUserID(), QStringLiteral("TH1_") + m_suffix);
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));
    QVERIFY(db->LoginOK);
    // Shows that two identities are in play: the session row of this attachment names the person
    // as local user and the technical account as database user.
    TLiteQuery q;
    q.SetSQLConnection(db.get());
    q.SQL().SetText(QStringLiteral("select LOCAL_USER_NAME, DATABASE_USER from ZBV_USER_SESSION "
                                   "where ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.Open();
    QVERIFY(!q.Eof());
    QCOMPARE(q.Fields()[0]->AsString(), QStringLiteral("TH1_") + m_suffix);
    QCOMPARE(q.Fields()[1]->AsString().trimmed(), m_settings.TechnicalUser);
    q.Close();
    db->Close();
}

// The first press has no role and must bring up the list; the second press, made in the callback,
// logs in with the chosen role. The locals can be captured by reference because the dialog runs
// inside Open.
void TestLoginServer::userWithThreeRoles()
{
    auto db = mainConnection();
    QStringList offered;
    QString unexpected;
    drive(*db, QStringLiteral("TH3_") + m_suffix, QStringLiteral("pw3"), QString(),
          [&](TzbvPasswordDlg *d) {
              if (!d->RoleComboBox->Visible()) {
                  // Never leave the dialog waiting: a failed press ends the test's login.
                  unexpected = d->StatusLabel->Text();
                  d->Cancelbitbtn->Click();
                  return;
              }
              offered = d->RoleComboBox->Items();
              d->RoleComboBox->SetItemIndex(d->RoleComboBox->IndexOf(QStringLiteral("CLERK")));
              d->BitBtn1->Click();
              if (!d->Accepted()) {
                  unexpected = d->StatusLabel->Text();
                  d->Cancelbitbtn->Click();
              }
          });
    // Cancel reaches the test as EAbort from Open. It is turned into a failure that carries the
    // status text saved by the callback.
    try {
        db->Open();
    } catch (const EAbort &) {
        QFAIL(qPrintable(QStringLiteral("the role list was not offered: ") + unexpected +
                         m_prompts.unexpectedReport()));
    }
    // The order counts too: the list is expected sorted by name.
    QCOMPARE(offered, (QStringList{"ADM", "CLERK", "OFFSHORE_REMOTE"}));
    QCOMPARE(db->GetCurrentRole(), QStringLiteral("CLERK"));
    db->Close();
}

// The password is right, so the missing grant alone causes the refusal.
void TestLoginServer::userWithoutRoles()
{
    auto db = mainConnection();
    QString status;
    drive(*db, QStringLiteral("TH0_") + m_suffix, QStringLiteral("pw0"), QString(),
          [&](TzbvPasswordDlg *d) {
              status = d->StatusLabel->Text();
              d->Cancelbitbtn->Click();
          });
    QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
    QCOMPARE(status, login_messages::SRoleNotFound);
    QVERIFY(!db->Connected());
}

// The account exists and holds a role, so the wrong password alone causes the refusal.
void TestLoginServer::wrongPassword()
{
    auto db = mainConnection();
    QString status;
    drive(*db, QStringLiteral("TH1_") + m_suffix, QStringLiteral("wrong"), QString(),
          [&](TzbvPasswordDlg *d) {
              status = d->StatusLabel->Text();
              QCOMPARE(d->PasswordEdit->Text(), QStringLiteral("wrong"));
              d->Cancelbitbtn->Click();
          });
    QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
    QCOMPARE(status, login_messages::SIncorrectPassword);
}

// ADM exists in the database, as TH3 holds it, but TH1 was not granted it. Both attempts happen in
// the same dialog, and the second status is read before Cancel.
void TestLoginServer::roleNotGranted()
{
    auto db = mainConnection();
    QStringList statuses;
    drive(*db, QStringLiteral("TH1_") + m_suffix, QStringLiteral("pw1"), QStringLiteral("ADM"),
          [&](TzbvPasswordDlg *d) {
              statuses << d->StatusLabel->Text();
              if (statuses.size() == 1) {
                  // A hostile role name is refused the same way.
                  d->RoleEdit->SetText(QStringLiteral("X' OR '1'='1"));
                  d->BitBtn1->Click();
                  statuses << d->StatusLabel->Text();
              }
              d->Cancelbitbtn->Click();
          });
    QVERIFY_THROWS_EXCEPTION(EAbort, db->Open());
    // value() gives an empty string for a missing entry, so a status that was never recorded fails
    // the comparison instead of stopping the program.
    QCOMPARE(statuses.value(0), login_messages::SRoleNotFound);
    QCOMPARE(statuses.value(1), login_messages::SRoleNotFound);
}

// The server is checked before the dialog appears, so the error must come out of Open without any
// credentials being asked for.
void TestLoginServer::serverDown()
{
    ProgramFolder folder;
    ProgramFolder::write(folder.runTimeFile(),
                         QStringLiteral("[Aliases]\nYvqKrq=127.0.0.1/1:/nowhere/x.fdb\n"));
    auto db = mainConnection();
    db->OnNewLoginShow = OnLoginDialog([](TzbvPasswordDlg *) { QFAIL("the dialog showed"); });
    QVERIFY_THROWS_EXCEPTION(EServerCheckError, db->Open());
    QVERIFY(!db->Connected());
}

// Only the check account's name changes, to one that was never created. The change is made on a
// copy, so m_settings keeps its values for the other tests.
void TestLoginServer::checkAccountMissing()
{
    TLoginSettings settings = m_settings;
    settings.CheckUser = QStringLiteral("THNONE_") + m_suffix;
    SetLoginSettingsOverride(&settings);
    auto db = mainConnection();
    db->OnNewLoginShow = OnLoginDialog([](TzbvPasswordDlg *) { QFAIL("the dialog showed"); });
    try {
        db->Open();
        QFAIL("the open succeeded without the check account");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), zbvdatabase_messages::SAlienUser);
    }
    SetLoginSettingsOverride(&m_settings);
    QVERIFY(!db->Connected());
}

// The dialog needs a GUI application object, which QTEST_MAIN supplies. The moc file is included
// below because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLoginServer)
#include "tst_login_server.moc"
