// The login dialog's decisions without widgets or a server: which checks run, the status line,
// the progress and the outcome for each kind of user and authentication setting.

#include "data/tests/LoginTestSupport.h"

#include "data/core/zbvUserNameSQL.h"
#include "platform/core/Registry.h"
#include "platform/dataset/Params.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace logintest;
using namespace login_messages;

// Drives TzbvLoginSteps the way the dialog would: a test fills in the text fields, calls OkPressed
// and reads back Accepted, Status, Progress and Role. A FakeCheckConnection stands in for the
// server and records attachments and role queries, while a ScriptedDirectory, put in place by a
// DirectoryScope, answers for the directory. Settings are assigned before the first press. Other
// tests call AddParams and TestForOptions directly, or check the helpers around the login: the
// user name clauses, the PAM authenticator and SSPLogonUser.
class TestLoginSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void decisionTable_data();
    void decisionTable();
    void sysdbaRole_data();
    void sysdbaRole();
    void rolesFromGrants();
    void typedRoleMustBeGranted_data();
    void typedRoleMustBeGranted();
    void technicalAccountRefused();
    void oneTechnicalAttachmentChecksOptionsAndRoles_data();
    void oneTechnicalAttachmentChecksOptionsAndRoles();
    void engineTakingAnyPasswordNeedsNoUserAttachment_data();
    void engineTakingAnyPasswordNeedsNoUserAttachment();
    void serverDownRaises();
    void customLogin();
    void addParams_data();
    void addParams();
    void optionTest();
    void userNameClauses();
    void pamService_data();
    void pamService();
    void noDomainRefuses();

private:
    QTemporaryDir m_registry;
};

// Runs before the tests, so what an accepted login saves lands in the temporary directory and not
// in the user's own settings.
void TestLoginSteps::initTestCase()
{
    TRegistry::SetStorageDirectory(m_registry.path());
}

void TestLoginSteps::cleanupTestCase()
{
    TRegistry::SetStorageDirectory(QString());
}

// Each row is one press of OK. The rows name no grants or accounts, so they build on what
// FakeCheckConnection holds from the start, such as BOB with the role CLERK. A refused row expects
// progress 0 and no role.
void TestLoginSteps::decisionTable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("useNT"); // option value, empty: no entry
    QTest::addColumn<QString>("bypass");
    QTest::addColumn<QString>("az");
    QTest::addColumn<bool>("directoryOk"); // the directory accepts the typed password
    QTest::addColumn<bool>("fallback");    // the site allows the administrator's password
    QTest::addColumn<QString>("hostDomain");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("role");

    const QString on = QStringLiteral("True");
    const QString off = QStringLiteral("False");
    // An empty value makes the test leave the option out altogether, which is a different case
    // from an entry that says False.
    const QString none;
    const QString domain = QStringLiteral("example.org");
    // clang-format off
    QTest::newRow("sysdba, database ok") << "SYSDBA" << "masterkey" << off << none << none << false << false << domain << true << SValidating << 60 << "ADM";
    // The administrator ends with SValidating and an ordinary user with SUserValidated, although
    // both stop at progress 60.
    QTest::newRow("sysdba lower case, database ok") << "sysdba" << "masterkey" << off << none << none << false << false << domain << true << SValidating << 60 << "ADM";
    QTest::newRow("sysdba, wrong password") << "SYSDBA" << "nope" << off << none << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    // The directory is switched on and would refuse, so the acceptance shows that SYSDBA is
    // checked by the database alone.
    QTest::newRow("sysdba skips the directory") << "SYSDBA" << "masterkey" << on << none << none << false << false << domain << true << SValidating << 60 << "ADM";
    QTest::newRow("other, database ok") << "bob" << "bobpw" << off << none << none << false << false << domain << true << SUserValidated << 60 << "CLERK";
    QTest::newRow("other, wrong password") << "bob" << "wrong" << off << none << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    QTest::newRow("other, admin password, fallback off") << "bob" << "masterkey" << off << none << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    // The password belongs to the administrator, not to bob. Compare the row above: with the same
    // input, only the fallback setting turns the refusal into an acceptance.
    QTest::newRow("other, admin password, fallback on") << "bob" << "masterkey" << off << none << none << false << true << domain << true << SUserValidated << 60 << "CLERK";
    QTest::newRow("check account, wrong password") << "QZVK" << "x" << off << none << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    QTest::newRow("directory ok") << "bob" << "dirpw" << on << none << none << true << false << domain << true << SUserValidated << 60 << "CLERK";
    QTest::newRow("directory refuses") << "bob" << "dirpw" << on << none << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    QTest::newRow("directory refuses, admin password, fallback off") << "bob" << "masterkey" << on << none << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    QTest::newRow("directory refuses, admin password, fallback on") << "bob" << "masterkey" << on << none << none << false << true << domain << true << SUserValidated << 60 << "CLERK";
    // The directory does not know this password but the database does, so with the bypass on the
    // database's answer counts.
    QTest::newRow("directory refuses, bypass, database ok") << "bob" << "bobpw" << on << on << none << false << false << domain << true << SUserValidated << 60 << "CLERK";
    QTest::newRow("directory refuses, bypass, database refuses") << "bob" << "wrong" << on << on << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    // An entry that says False must behave like no entry: the directory's refusal stands although
    // the database would take the password.
    QTest::newRow("directory refuses, bypass entry False") << "bob" << "bobpw" << on << off << none << false << false << domain << false << SIncorrectPassword << 0 << "";
    QTest::newRow("directory refuses, bypass, AZ") << "bob" << "bobpw" << on << on << on << false << false << domain << true << SUserValidated << 60 << "CLERK";
    // The bypass hands the decision to the database even when the directory is the cloud one.
    QTest::newRow("directory refuses, bypass, AZ, database refuses") << "bob" << "wrong" << on << on << on << false << false << domain << false << SIncorrectPassword << 0 << "";
    // An empty password reaches the server as "X"; the outcome keeps what was typed.
    QTest::newRow("other, empty password") << "nopw" << "" << off << none << none << false << false << domain << true << SUserValidated << 60 << "CLERK";
    // No host domain is known here, yet the directory is still asked, because the AZ option brings
    // its own domain name, AzureAd.
    QTest::newRow("AZ, directory ok") << "bob" << "dirpw" << on << none << on << true << false << "" << true << SUserValidated << 60 << "CLERK";
    // The directory would accept the password, but without a domain it is not asked and the login
    // is refused.
    QTest::newRow("no host domain") << "bob" << "dirpw" << on << none << none << true << false << "" << false << SIncorrectPassword << 0 << "";
    // The directory would refuse, so the acceptance can only come from the database account of
    // that name.
    QTest::newRow("exempt user skips the directory") << "vraskol" << "vpw" << on << none << none << false << false << domain << true << SUserValidated << 60 << "CLERK";
    // The directory would accept this password as well, so the outcome alone proves little; the
    // check on directory.calls shows that it was not asked.
    QTest::newRow("directory entry False") << "bob" << "bobpw" << off << none << none << true << false << domain << true << SUserValidated << 60 << "CLERK";
    // clang-format on
}

// Builds the fake connection and directory from the row, presses OK once and compares the outcome.
// It then works out separately whether the directory should have been asked and compares that with
// the recorded calls.
void TestLoginSteps::decisionTable()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, useNT);
    QFETCH(QString, bypass);
    QFETCH(QString, az);
    QFETCH(bool, directoryOk);
    QFETCH(bool, fallback);
    QFETCH(QString, hostDomain);
    QFETCH(bool, accepted);
    QFETCH(QString, status);
    QFETCH(int, progress);
    QFETCH(QString, role);

    FakeCheckConnection check;
    if (!useNT.isEmpty())
        check.options.insert(login_options::UseNTAuthentication, useNT);
    if (!bypass.isEmpty())
        check.options.insert(login_options::BypassNTAuthentication, bypass);
    if (!az.isEmpty())
        check.options.insert(login_options::UseAZAuthentication, az);
    ScriptedDirectory directory;
    // The password is filed under the upper-cased name. When the directory is to refuse, it simply
    // stays empty.
    if (directoryOk)
        directory.passwords.insert(user.toUpper(), password);
    // Declared after the directory, so it is destroyed first and the directory outlives the scope
    // that uses it.
    DirectoryScope scope(&directory, hostDomain);

    TzbvLoginSteps steps(check, QStringLiteral("Tallyhall"));
    steps.Settings = testSettings();
    steps.Settings.AllowAdministratorFallback = fallback;
    QList<int> progressSeen;
    // Keeps a value only when it differs from the last one, so notifications at 5, 5 and 20 are
    // stored as 5, 20. Changes of the status text alone therefore add nothing.
    steps.OnChanged = [&] {
        if (progressSeen.isEmpty() || progressSeen.last() != steps.Progress())
            progressSeen << steps.Progress();
    };
    steps.UserText = user;
    steps.PasswordText = password;
    steps.OkPressed();

    QCOMPARE(steps.Accepted, accepted);
    QCOMPARE(steps.Status(), status);
    QCOMPARE(steps.Progress(), progress);
    QCOMPARE(steps.Role, role);
    // The check attachment must be closed whether the login was accepted or refused.
    QVERIFY(!check.connected);
    // Only the first two steps are compared, since what follows them depends on the row.
    QCOMPARE(progressSeen.mid(0, 2), (QList<int>{5, 20}));
    // On success the typed values move into UserName and Password and the text fields are emptied.
    // The name is upper-cased for the login but saved as typed: bob gives BOB in UserName and bob
    // as the saved name.
    if (accepted) {
        QCOMPARE(steps.UserName, user.toUpper());
        QCOMPARE(steps.Password, password);
        QVERIFY(steps.UserText.isEmpty());
        QVERIFY(steps.PasswordText.isEmpty());
        QCOMPARE(LoadSavedUserName(), user);
    } else {
        // The fields stay as typed for another try.
        QCOMPARE(steps.UserText, user);
        QCOMPARE(steps.PasswordText, password);
    }
    // SYSDBA and VRASKOL are exempt from the directory in any letter case.
    const bool directoryAsked = useNT == QLatin1String("True") &&
                                user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0 &&
                                user.compare(QLatin1String("VRASKOL"), Qt::CaseInsensitive) != 0;
    // Both conditions must hold before a call is expected. In the row without a host domain the
    // first is true and the second false, so the list of calls must be empty.
    const bool domainKnown = !hostDomain.isEmpty() || az == QLatin1String("True");
    QCOMPARE(!directory.calls.isEmpty(), directoryAsked && domainKnown);
    if (az == QLatin1String("True") && directoryOk)
        QVERIFY(directory.calls.contains(QStringLiteral("AzureAd")));
}

// Presses OK three times on the same object, so the test also shows that a refusal or an open role
// list leaves the steps ready for the next press.
void TestLoginSteps::rolesFromGrants()
{
    FakeCheckConnection check;
    // The grants are deliberately out of order, because the list offered later is expected sorted.
    check.grants.insert(QStringLiteral("BOB"), {QStringLiteral("OFFSHORE_REMOTE"),
                                                QStringLiteral("ADM"), QStringLiteral("CLERK")});
    check.grants.insert(QStringLiteral("NOBODY"), {});
    check.accounts.insert(QStringLiteral("NOBODY"), QStringLiteral("npw"));
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();

    // The account and its password are right but the grant list is empty, so the login is refused
    // and no role list appears.
    steps.UserText = QStringLiteral("nobody");
    steps.PasswordText = QStringLiteral("npw");
    steps.OkPressed();
    QVERIFY(!steps.Accepted);
    QCOMPARE(steps.Status(), SRoleNotFound);
    QCOMPARE(steps.Progress(), 0);
    QVERIFY(!steps.RoleListVisible);

    // Three grants and no typed role: the steps do not choose by themselves but show the list and
    // wait, with the first entry preselected.
    steps.UserText = QStringLiteral("bob");
    steps.PasswordText = QStringLiteral("bobpw");
    steps.OkPressed();
    QVERIFY(!steps.Accepted);
    QCOMPARE(steps.Status(), SSelectRole);
    QVERIFY(steps.RoleListVisible);
    QCOMPARE(steps.RoleListItems, (QStringList{"ADM", "CLERK", "OFFSHORE_REMOTE"}));
    QCOMPARE(steps.RoleListChoice, QStringLiteral("ADM"));

    // The user picks a role and presses OK again.
    steps.RoleListChoice = QStringLiteral("CLERK ");
    steps.OkPressed();
    QVERIFY(steps.Accepted);
    QVERIFY(!steps.RoleListVisible);
    // The choice was set with a trailing blank, so this also checks that the blank is removed
    // before the role is used.
    QCOMPARE(steps.Role, QStringLiteral("CLERK"));
    QCOMPARE(steps.Status(), SUserValidated);
}

void TestLoginSteps::typedRoleMustBeGranted_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("accepted");
    // Tells whether the typed text got as far as a role query on the check connection.
    QTest::addColumn<bool>("queried");
    QTest::newRow("granted") << "CLERK" << true << true;
    // A proper role name that bob lacks: the query runs and finds no grant.
    QTest::newRow("not granted") << "ADM" << false << true;
    // Text with quotes in it cannot be a role name, so it is refused before any query is made.
    QTest::newRow("hostile") << "X' OR '1'='1" << false << false;
    QTest::newRow("quoted") << "x\" OR \"1\"=\"1" << false << false;
}

// The refusals share one status, so the user sees the same message whether or not the role was
// looked up. The recorded queries are what tells the cases apart.
void TestLoginSteps::typedRoleMustBeGranted()
{
    QFETCH(QString, role);
    QFETCH(bool, accepted);
    QFETCH(bool, queried);
    FakeCheckConnection check;
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.UserText = QStringLiteral("bob");
    steps.PasswordText = QStringLiteral("bobpw");
    steps.RoleText = role;
    steps.OkPressed();
    QCOMPARE(steps.Accepted, accepted);
    QCOMPARE(check.roleQueries.contains(role), queried);
    if (!accepted)
        QCOMPARE(steps.Status(), SRoleNotFound);
}

// The attachments column lists the successful sign-ins in order, which fixes both who signs in and
// how often.
void TestLoginSteps::oneTechnicalAttachmentChecksOptionsAndRoles_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("useNT");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("attachments");
    // The technical account reads options and roles in one attachment, then the user's own
    // attachment proves the password.
    const QStringList shared{"TECH", "BOB"};
    // clang-format off
    QTest::newRow("one role") << "bob" << "bobpw" << "" << "False" << true << shared;
    QTest::newRow("typed role") << "bob" << "bobpw" << "CLERK" << "False" << true << shared;
    QTest::newRow("role not granted") << "bob" << "bobpw" << "ADM" << "False" << false << shared;
    // The attempt as bob fails, and connectedAs holds successful attachments only, so just the
    // technical one is left.
    QTest::newRow("wrong password") << "bob" << "nope" << "" << "False" << false << QStringList{"TECH"};
    // The directory's rule keeps the technical password's case: the role check signs in again.
    QTest::newRow("directory") << "bob" << "dirpw" << "" << "True" << true << QStringList{"TECH", "TECH", "TECH"};
    // The administrator's password is checked by attaching as SYSDBA; the technical account is
    // used once, before that.
    QTest::newRow("administrator") << "sysdba" << "masterkey" << "" << "False" << true << QStringList{"TECH", "SYSDBA"};
    // clang-format on
}

// The directory knows bob's directory password in each row, but it matters only in the row that
// switches the directory on.
void TestLoginSteps::oneTechnicalAttachmentChecksOptionsAndRoles()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, role);
    QFETCH(QString, useNT);
    QFETCH(bool, accepted);
    QFETCH(QStringList, attachments);
    FakeCheckConnection check;
    check.options.insert(login_options::UseNTAuthentication, useNT);
    ScriptedDirectory directory;
    directory.passwords.insert(QStringLiteral("BOB"), QStringLiteral("dirpw"));
    DirectoryScope scope(&directory, QStringLiteral("example.org"));
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.UserText = user;
    steps.PasswordText = password;
    steps.RoleText = role;
    steps.OkPressed();
    QCOMPARE(steps.Accepted, accepted);
    QCOMPARE(check.connectedAs, attachments);
    QVERIFY(!check.connected);
    // A refused row must end with the role message, except the one with the wrong password, which
    // fails before roles matter.
    if (accepted)
        QCOMPARE(steps.Role,
                 user == QLatin1String("sysdba") ? QStringLiteral("ADM") : QStringLiteral("CLERK"));
    else if (password != QLatin1String("nope"))
        QCOMPARE(steps.Status(), SRoleNotFound);
}

// When the engine accepts any password, attaching as the user proves nothing, so the technical
// attachment is expected to be enough. The attempts column includes sign-ins that the engine
// refused.
void TestLoginSteps::engineTakingAnyPasswordNeedsNoUserAttachment_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("attempts");
    const QString longName(32, u'B');
    const QStringList technicalOnly{"TECH"};
    // clang-format off
    QTest::newRow("one role") << "bob" << "" << true << technicalOnly;
    QTest::newRow("typed role") << "bob" << "CLERK" << true << technicalOnly;
    // The password cannot fail here, so the missing grant is what refuses carl.
    QTest::newRow("no role granted") << "carl" << "" << false << technicalOnly;
    QTest::newRow("administrator") << "sysdba" << "" << true << technicalOnly;
    // What the engine still refuses is left to it.
    QTest::newRow("name too long") << longName << "" << false << QStringList{"TECH", longName};
    // Names the engine itself would reject are still tried as the user, so the refusal comes from
    // the engine. The second attempt shows the name upper-cased, with its quote kept.
    QTest::newRow("opening quote") << "\"bob" << "" << false << QStringList{"TECH", "\"BOB"};
    QTest::newRow("quoted role") << "bob" << "\"CLERK" << false << QStringList{"TECH", "BOB"};
    // clang-format on
}

// Runs the row on an engine that takes any password and, for accepted ordinary users, repeats it
// on one that checks passwords. The two lists of attempts must differ by exactly the user's own
// attachment.
void TestLoginSteps::engineTakingAnyPasswordNeedsNoUserAttachment()
{
    QFETCH(QString, user);
    QFETCH(QString, role);
    QFETCH(bool, accepted);
    QFETCH(QStringList, attempts);
    FakeCheckConnection check;
    check.takesAnyPassword = true;
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.UserText = user;
    steps.PasswordText = QStringLiteral("any");
    steps.RoleText = role;
    // Some refusals come as an exception and others as a plain status, so an exception is allowed
    // only where the row expects a refusal.
    try {
        steps.OkPressed();
    } catch (const Exception &) {
        QVERIFY(!accepted);
    }
    QCOMPARE(steps.Accepted, accepted);
    QCOMPARE(check.triedAs, attempts);
    QVERIFY(!check.connected);
    // The same check on an engine that checks passwords attaches as the user.
    if (accepted && user != QLatin1String("sysdba")) {
        FakeCheckConnection checking;
        // The account needs this password on the second engine, otherwise the repeated login would
        // be refused.
        checking.accounts.insert(user.toUpper(), QStringLiteral("any"));
        TzbvLoginSteps again(checking);
        again.Settings = testSettings();
        again.UserText = user;
        again.PasswordText = QStringLiteral("any");
        again.RoleText = role;
        again.OkPressed();
        QVERIFY(again.Accepted);
        QCOMPARE(checking.triedAs, (QStringList{"TECH", user.toUpper()}));
    }
}

// Bob's credentials are right, so the failure lies in the site's settings. It must be raised, not
// shown as a wrong password, and the exception and the status line carry different texts.
void TestLoginSteps::technicalAccountRefused()
{
    FakeCheckConnection check;
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.Settings.TechnicalPassword = QStringLiteral("stale");
    steps.UserText = QStringLiteral("bob");
    steps.PasswordText = QStringLiteral("bobpw");
    try {
        steps.OkPressed();
        QFAIL("the technical account was refused and nothing was raised");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SSecurityMisconfigured);
    }
    QCOMPARE(steps.Status(), SSecurityProblem);
    QVERIFY(!steps.Accepted);
}

// A server that cannot be reached raises instead of counting as a refusal. The status line shows
// the connection's own error text.
void TestLoginSteps::serverDownRaises()
{
    FakeCheckConnection check;
    check.serverDown = true;
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.UserText = QStringLiteral("bob");
    steps.PasswordText = QStringLiteral("bobpw");
    QVERIFY_THROWS_EXCEPTION(EServerCheckError, steps.OkPressed());
    QCOMPARE(steps.Status(), QStringLiteral("Connection refused"));
    QVERIFY(!steps.Accepted);
}

// With lsCustom the site's handler decides. Three presses on one object cover a missing handler, a
// refusal and an acceptance.
void TestLoginSteps::customLogin()
{
    FakeCheckConnection check;
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.LoginSystem = lsCustom;
    QStringList shown;
    steps.OnShowMessage = [&](const QString &text) { shown << text; };
    steps.UserText = QStringLiteral("carol");
    steps.PasswordText = QStringLiteral("pw");

    steps.OkPressed();
    QCOMPARE(shown, QStringList{SCustomLoginMissing});
    QCOMPARE(steps.Status(), SProgrammerError);
    QVERIFY(!steps.Accepted);

    // The handler answers through its reference arguments. It sets the message on each call, so
    // the accepted press below also shows that a message does not turn an allowed login into a
    // refusal.
    steps.OnCustomLogin = [](const QString &user, const QString &password, bool &allow,
                             QString &message) {
        allow = user == QLatin1String("carol") && password == QLatin1String("right");
        message = QStringLiteral("Refused by the site");
    };
    // The password field still holds the text of the first press, because a refused login keeps
    // what was typed.
    steps.OkPressed();
    QCOMPARE(steps.Status(), QStringLiteral("Refused by the site"));
    QVERIFY(!steps.Accepted);

    // The typed role becomes the login's role without a look at the grants.
    steps.PasswordText = QStringLiteral("right");
    steps.RoleText = QStringLiteral("CLERK");
    steps.OkPressed();
    QVERIFY(steps.Accepted);
    QCOMPARE(steps.Role, QStringLiteral("CLERK"));
    // No role query: the site's own check decides.
    QVERIFY(check.roleQueries.isEmpty());
}

// No row is refused. A typed role that cannot be used, whether it is the administrator's own name,
// unknown to the database or not a valid name, falls back to ADM.
void TestLoginSteps::sysdbaRole_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("role");
    QTest::newRow("none") << ""
                          << "ADM";
    QTest::newRow("a role of the database") << "CLERK"
                                            << "CLERK";
    QTest::newRow("his own name") << "SYSDBA"
                                  << "ADM";
    QTest::newRow("no such role") << "NOSUCH"
                                  << "ADM";
    QTest::newRow("not a role name") << "A B"
                                     << "ADM";
}

/// The database administrator works as ADM unless he names a role the database has.
void TestLoginSteps::sysdbaRole()
{
    QFETCH(QString, typed);
    QFETCH(QString, role);
    FakeCheckConnection check;
    TzbvLoginSteps steps(check, QStringLiteral("Tallyhall"));
    steps.Settings = testSettings();
    steps.UserText = QStringLiteral("SYSDBA");
    steps.PasswordText = QStringLiteral("masterkey");
    steps.RoleText = typed;
    steps.OkPressed();
    QVERIFY(steps.Accepted);
    QCOMPARE(steps.Role, role);
}

// An ordinary user is mapped to the technical account, while the administrator keeps his own name
// and typed password. In the ordinary rows the role stays as it was.
void TestLoginSteps::addParams_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("useNT");
    QTest::addColumn<QString>("expectedUser");
    QTest::addColumn<QString>("expectedPassword");
    QTest::addColumn<QString>("expectedRole");
    QTest::newRow("ordinary user") << "BOB"
                                   << "CLERK" << false << "TECH"
                                   << "mixedcase"
                                   << "CLERK";
    // The directory setting decides the case of the technical password: MixedCase is passed
    // unchanged here but becomes mixedcase in the row above.
    QTest::newRow("ordinary user, directory") << "BOB"
                                              << "CLERK" << true << "TECH"
                                              << "MixedCase"
                                              << "CLERK";
    QTest::newRow("empty name") << ""
                                << "" << false << "TECH"
                                << "mixedcase"
                                << "";
    // The name is upper-cased and the missing role is filled in with ADM.
    QTest::newRow("sysdba") << "sysdba"
                            << "" << false << "SYSDBA"
                            << "typed"
                            << "ADM";
    QTest::newRow("sysdba with role") << "SYSDBA"
                                      << "CLERK" << false << "SYSDBA"
                                      << "typed"
                                      << "CLERK";
}

// Sets the results of a login directly, without pressing OK, so that AddParams is tested alone.
void TestLoginSteps::addParams()
{
    QFETCH(QString, userName);
    QFETCH(QString, role);
    QFETCH(bool, useNT);
    QFETCH(QString, expectedUser);
    QFETCH(QString, expectedPassword);
    QFETCH(QString, expectedRole);
    FakeCheckConnection check;
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.Settings.TechnicalPassword = QStringLiteral("MixedCase");
    steps.UserName = userName;
    steps.Password = QStringLiteral("typed");
    steps.Role = role;
    steps.UseNT = useNT;
    TStringList params;
    params.Add(QStringLiteral("Database=x.fdb"));
    // The old values are there to be replaced. A count that is still 3 afterwards shows that
    // nothing was appended, and the Database entry must survive untouched.
    params.Add(QStringLiteral("User_Name=old"));
    params.Add(QStringLiteral("Password=old"));
    steps.AddParams(params);
    QCOMPARE(params.Count(), 3);
    QCOMPARE(params.Values(QStringLiteral("User_Name")), expectedUser);
    QCOMPARE(params.Values(QStringLiteral("Password")), expectedPassword);
    QCOMPARE(params.Values(QStringLiteral("Database")), QStringLiteral("x.fdb"));
    // AddParams may also change Role, as the sysdba row shows: it starts empty and ends as ADM.
    QCOMPARE(steps.Role, expectedRole);
}

// Separates two answers: TestForOptions returns whether an entry exists, and UseNT follows its
// value. The steps are reused throughout, so each block starts from the options and flags left by
// the one before.
void TestLoginSteps::optionTest()
{
    // A minimal login host whose application type can be changed during the test, because the type
    // decides which option table is read.
    struct Host : IzbvLoginHost
    {
        TStringList params;
        TApplicationType type = atDues;
        const TStringList &LoginHostParams() const override { return params; }
        bool LoginHostQuickConnectCheck() const override { return false; }
        TApplicationType LoginHostApplicationType() const override { return type; }
        void LoginHostSetApplicationType(TApplicationType t) override { type = t; }
    } host;
    FakeCheckConnection check;
    // OkPressed is not called here, so the connection must already carry the technical account's
    // name and password.
    check.params.SetValues(QStringLiteral("User_Name"), QStringLiteral("tech"));
    check.params.SetValues(QStringLiteral("Password"), QStringLiteral("techpw"));
    TzbvLoginSteps steps(check);
    steps.Settings = testSettings();
    steps.MainDataBase = &host;
    const QString code = login_options::UseNTAuthentication;

    QVERIFY(!steps.TestForOptions(code));
    QVERIFY(!steps.UseNT);
    check.options.insert(code, QStringLiteral("false"));
    QVERIFY(steps.TestForOptions(code)); // an entry, whatever its value
    QVERIFY(!steps.UseNT);
    QVERIFY(!steps.OptionEnabled(code));
    // The value is compared without regard to case: TRUE works like the True used elsewhere.
    check.options.insert(code, QStringLiteral("TRUE"));
    QVERIFY(steps.TestForOptions(code));
    QVERIFY(steps.UseNT);
    // An automatic login keeps UseNT off although the entry is found and says TRUE.
    steps.AutoLogin = true;
    QVERIFY(steps.TestForOptions(code));
    QVERIFY(!steps.UseNT);
    steps.AutoLogin = false;

    // The referral program reads only the older table.
    host.type = atReferral;
    // The newer table still holds the entry from above, so a false result shows that it is not
    // consulted for this type.
    QVERIFY(!steps.TestForOptions(code));
    check.olderOptions.insert(code, QStringLiteral("True"));
    QVERIFY(steps.TestForOptions(code));
    QVERIFY(steps.UseNT);
}

// Without an apostrophe the name goes between plain quotes. With one, the clause replaces the
// apostrophe on both sides of the comparison by the same marker, so O'Neil is compared as
// O@@@@@Neil and the SQL text stays well formed.
void TestLoginSteps::userNameClauses()
{
    QCOMPARE(GetUserNameWhereClause(QStringLiteral("RDB$USER"), QStringLiteral("BOB")),
             QStringLiteral("RDB$USER = 'BOB'"));
    QCOMPARE(GetUserNameWhereClause(QStringLiteral("RDB$USER"), QStringLiteral("O'Neil")),
             QStringLiteral(" Replace(RDB$USER, '''','@@@@@') = 'O@@@@@Neil'"));
    QCOMPARE(GetUserNameValue(QStringLiteral("BOB")), QStringLiteral("'BOB'"));
    // The value form works the other way round: the literal carries the marker and the SQL turns
    // it back into an apostrophe.
    QCOMPARE(GetUserNameValue(QStringLiteral("O'Neil")),
             QStringLiteral("Replace('O@@@@@Neil','@@@@@','''' )"));
    // The overloads that take TParams put only a parameter name into the SQL and bind the name
    // unchanged, so quotes in it need no treatment. The parameter is called USER_NAME unless the
    // caller gives another name.
    TParams params;
    QCOMPARE(GetUserNameWhereClause(QStringLiteral("R.RDB$USER"), QStringLiteral("O'Neil"), params),
             QStringLiteral("R.RDB$USER = :USER_NAME"));
    QCOMPARE(params.ParamByName(QStringLiteral("USER_NAME")).AsString(), QStringLiteral("O'Neil"));
    QCOMPARE(GetUserNameValue(QStringLiteral("x\" OR \"1\"=\"1"), params, QStringLiteral("WHO")),
             QStringLiteral(":WHO"));
}

// A stack has an auth line and an account line, and both must pass. The last row lets the password
// through but refuses the account, so a check that stopped after the first stage would fail it.
void TestLoginSteps::pamService_data()
{
    QTest::addColumn<QString>("stack");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("permit") << "auth required pam_permit.so\naccount required pam_permit.so\n"
                            << true;
    QTest::newRow("deny") << "auth required pam_deny.so\naccount required pam_permit.so\n" << false;
    QTest::newRow("account refused")
        << "auth required pam_permit.so\naccount required pam_deny.so\n"
        << false;
}

// Writes the stack as a service file into a temporary directory and points the authenticator
// there, so the result does not depend on the machine's own PAM setup.
void TestLoginSteps::pamService()
{
    QFETCH(QString, stack);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("tallyhall-test")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stack.toUtf8());
    // Closing flushes the text to disk. PAM opens the file by its path and could otherwise find it
    // empty.
    file.close();
    PamAuthenticator pam(QStringLiteral("tallyhall-test"), dir.path());
    QCOMPARE(pam.authenticate(QStringLiteral("example.org"), QStringLiteral("bob"),
                              QStringLiteral("pw")),
             accepted);
    // A missing service is a refusal, not an error.
    PamAuthenticator missing(QStringLiteral("no-such-service"), dir.path());
    QVERIFY(!missing.authenticate(QStringLiteral("example.org"), QStringLiteral("bob"),
                                  QStringLiteral("pw")));
}

// With neither a domain argument nor a host domain, the logon is refused before the directory is
// reached, although the password is right. Naming a domain in the call is enough to make it
// succeed.
void TestLoginSteps::noDomainRefuses()
{
    ScriptedDirectory directory;
    directory.passwords.insert(QStringLiteral("BOB"), QStringLiteral("pw"));
    DirectoryScope scope(&directory, QString());
    QVERIFY(!SSPLogonUser(QString(), QStringLiteral("bob"), QStringLiteral("pw")));
    QCOMPARE(LastLogonError(), ntpassword_messages::SNoDomain);
    // Must come before the next logon, which reaches the directory.
    QVERIFY(directory.calls.isEmpty());
    QVERIFY(SSPLogonUser(QStringLiteral("aadds"), QStringLiteral("bob"), QStringLiteral("pw")));
    // A successful logon clears the error left by the refused one.
    QVERIFY(LastLogonError().isEmpty());
}

// The steps need no widgets, so an application object without a GUI is enough and the tests run
// without a display.
QTEST_GUILESS_MAIN(TestLoginSteps)
#include "tst_login_steps.moc"
