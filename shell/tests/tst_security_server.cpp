// User, password, role and grant administration against a Firebird server: real accounts,
// memberships and grants, names and passwords with quotes, the main connection left alone.

#include "shell/core/SecurityAdmin.h"

#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "testsupport/TestDatabase.h"

#include <QUuid>
#include <QtTest>

using namespace security;
using testsupport::TestDatabase;

// Runs the account, password, role and division functions of SecurityAdmin against a real server
// and checks the outcome through separate logins and catalog counts. initTestCase builds the
// shared state first: the database, a SYSDBA attachment, a name suffix, a technical administrator
// and an ordinary CLERK user. The tests then open administrator attachments from the technical
// login in sources(), or pass connection parameters, and expect either a message constant or an
// exception carrying one. Accounts noted in m_users are dropped in cleanupTestCase, before the
// database object goes. Prompts are answered from a script, so a test can also prove that nobody
// was asked.
class TestSecurityServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void addUserKeepsMainConnection();
    void namesWithQuotesAreRefused();
    void ownPasswordChange();
    void passwordForOtherUser();
    void pickerLeavesOutAdministrators();
    void refusedPasswordAsksAgain();
    void rolesAndMemberships();
    void lastMembershipDropsLoginOnlyWhenConfirmed();
    void divisionsRewriteIsAtomic();
    void restrictedRoleCannotUpdateChargeDirectly();
    void changeRoleReconnectsUnderNewRole();

private:
    // The suffix keeps the server-wide accounts of one run apart from those of another. It must be
    // set before the first call, or the bare stem is returned.
    QString name(const char *stem) const { return QLatin1String(stem) + m_suffix; }
    void admin(const QString &sql);
    void makeUser(const QString &user, const QString &password, bool adminRole = false);
    bool canLogin(const QString &user, const QString &password, const QString &role = {});
    fb::Attachment openAs(const QString &user, const QString &password, const QString &role = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    AdminLoginSources sources() const;

    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_sysdba;
    // Registered by address with SetPromptService, so cleanupTestCase has to withdraw it before
    // this object is destroyed.
    ScriptedPromptService m_prompts;
    QString m_suffix;
    // Accounts to drop at the end. A test that creates a user without makeUser has to add the name
    // itself, and one that drops a user takes it out.
    QStringList m_users;
};

void TestSecurityServer::admin(const QString &sql)
{
    // The statement runs as SYSDBA with names placed in it unquoted, so Firebird folds them to
    // upper case: thnew_ and THNEW_ are the same account.
    RunStatement(m_sysdba, sql);
}

void TestSecurityServer::makeUser(const QString &user, const QString &password, bool adminRole)
{
    // QuotedStr doubles the single quote, so te'ch"pw is sent as 'te''ch"pw'. The three-argument
    // arg() substitutes in one pass, so a password containing %1 would not be expanded again.
    admin(QStringLiteral("CREATE USER %1 PASSWORD %2%3")
              .arg(user, QuotedStr(password),
                   adminRole ? QStringLiteral(" GRANT ADMIN ROLE") : QString()));
    // Noted right after the account exists and before the grant, so that cleanup still drops it if
    // the grant throws.
    m_users << user;
    if (adminRole)
        admin(QStringLiteral("GRANT RDB$ADMIN TO %1").arg(user));
}

fb::Attachment TestSecurityServer::openAs(const QString &user, const QString &password,
                                          const QString &role)
{
    // Works on a copy of the parameters, so the database stays the same while user, password and
    // role are replaced. A refused login leaves here as fb::Error.
    fb::ConnectionParams p = m_db->params();
    p.user = user;
    p.password = password;
    p.role = role;
    fb::Attachment a;
    a.attach(p);
    return a;
}

bool TestSecurityServer::canLogin(const QString &user, const QString &password, const QString &role)
{
    try {
        // The returned attachment is a temporary, gone at the end of this statement, so the check
        // leaves no session open that could hinder a later DROP USER.
        openAs(user, password, role);
        return true;
    } catch (const fb::Error &e) {
        // Only a refused login counts as "no". Any other error, such as an unreachable server, is
        // passed on; otherwise a test expecting a refusal would pass for the wrong reason.
        if (!IsLoginRefused(e))
            throw;
        return false;
    }
}

int TestSecurityServer::count(const QString &sql, const std::vector<fb::Value> &params)
{
    // A fresh transaction for each count, so it sees what other attachments have committed since
    // the last one.
    fb::Transaction t(m_sysdba);
    const int n = m_sysdba.queryValue(t, sql, params).toInt();
    t.commit();
    return n;
}

AdminLoginSources TestSecurityServer::sources() const
{
    AdminLoginSources s;
    s.technicalUser = name("THTECH_");
    // Must equal the password given to this account in initTestCase. It holds both kinds of quote,
    // so each login through sources() also tries quote handling.
    s.technicalPassword = QStringLiteral("te'ch\"pw");
    return s;
}

void TestSecurityServer::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    m_sysdba = m_db->attach();
    // The Id128 form is 32 hex digits without braces or dashes; eight are kept. Upper case makes
    // the name match the catalog, where unquoted names are stored folded.
    m_suffix = QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    makeUser(name("THTECH_"), QStringLiteral("te'ch\"pw"), true);
    makeUser(name("THMAIN_"), QStringLiteral("main"));
    admin(QStringLiteral("GRANT CLERK TO %1").arg(name("THMAIN_")));
}

void TestSecurityServer::cleanupTestCase()
{
    for (const QString &user : m_users) {
        // The try sits inside the loop, so one account that is already gone does not keep the
        // others from being dropped.
        try {
            admin(QStringLiteral("DROP USER %1").arg(user));
        } catch (const fb::Error &) {
            // Dropped by the test itself.
        }
    }
    // The attachment is closed before the database object it came from is released.
    m_sysdba.detach();
    m_db.reset();
    SetPromptService(nullptr);
}

void TestSecurityServer::init()
{
    // Answers and recorded prompts left by the previous test would upset the exact prompt counts
    // checked here.
    m_prompts.clear();
}

void TestSecurityServer::addUserKeepsMainConnection()
{
    fb::Attachment main = openAs(name("THMAIN_"), QStringLiteral("main"), QStringLiteral("CLERK"));
    const ServerIdentity before = IdentityOf(main);
    QCOMPARE(before.role, QStringLiteral("CLERK"));

    const QString user = name("thnew_");
    const QString password = QStringLiteral("it's \"quoted\"");
    {
        fb::Attachment adm = OpenAdminAttachment(m_db->params(), sources());
        QCOMPARE(AddUser(adm, user, password), msg::SUserCreated);
        // Created through AddUser rather than makeUser, so it is listed for cleanup by hand, in
        // the upper-case form the server stores.
        m_users << user.toUpper();
        try {
            AddUser(adm, user, QStringLiteral("other"));
            QFAIL("a second user of the same name was created");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), msg::SUserExists);
        }
    }
    QVERIFY(canLogin(user, password));
    // The refused second AddUser must not have replaced the first password with its own.
    QVERIFY(!canLogin(user, QStringLiteral("other")));
    QCOMPARE(IdentityOf(main), before);
    // The technical login was enough to get an administrator attachment, so no password was asked
    // for.
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestSecurityServer::namesWithQuotesAreRefused()
{
    fb::Attachment adm = OpenAdminAttachment(m_db->params(), sources());
    for (const QString &typed :
         {QStringLiteral("O'Brien"), QStringLiteral("x\" password 'y"), QStringLiteral("a b"),
          QStringLiteral("x'; DROP TABLE CHARGE; --")}) {
        try {
            AddUser(adm, typed, QStringLiteral("pw"));
            QFAIL(qPrintable(QStringLiteral("accepted: ") + typed));
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), msg::SInvalidName);
        }
    }
    // SEC$USER_NAME is padded with blanks; without trim every shorter name would contain a space
    // and be counted.
    QCOMPARE(count(QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME like "
                                  "'%BRIEN%' or trim(SEC$USER_NAME) containing ' '")),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = "
                                  "'CHARGE'")),
             1);
}

void TestSecurityServer::ownPasswordChange()
{
    const QString user = name("THOWN_");
    makeUser(user, QStringLiteral("old'pw"));
    try {
        ChangeOwnPassword(m_db->params(), user, QStringLiteral("wrong"), QStringLiteral("new"));
        QFAIL("the wrong old password changed the password");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), msg::SChangePasswordFailed);
    }
    // After the refusal both sides are checked: the old password still works and the new one does
    // not.
    QVERIFY(canLogin(user, QStringLiteral("old'pw")));
    QVERIFY(!canLogin(user, QStringLiteral("new")));

    const QString fresh = QStringLiteral("n\"e'w");
    // The user name goes in lower case and both passwords contain quotes, so case folding and
    // quoting are tried in one call.
    QCOMPARE(ChangeOwnPassword(m_db->params(), user.toLower(), QStringLiteral("old'pw"), fresh),
             msg::SPasswordChanged);
    QVERIFY(canLogin(user, fresh));
    QVERIFY(!canLogin(user, QStringLiteral("old'pw")));
}

void TestSecurityServer::passwordForOtherUser()
{
    const QString user = name("THOTHER_");
    makeUser(user, QStringLiteral("first"));
    fb::Attachment adm = OpenAdminAttachment(m_db->params(), sources());
    QCOMPARE(ChangePasswordForUser(adm, user, QStringLiteral("sec'ond")), msg::SPasswordChanged);
    QVERIFY(canLogin(user, QStringLiteral("sec'ond")));
    try {
        // This name was never created, so the change must be reported as failed instead of passing
        // silently.
        ChangePasswordForUser(adm, name("THNOBODY_"), QStringLiteral("x"));
        QFAIL("a missing user's password was changed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), msg::SChangePasswordFailed);
    }
}

void TestSecurityServer::pickerLeavesOutAdministrators()
{
    // Both administrators are made members of CLERK, as THMAIN_ already is. Their absence from the
    // list then shows they were left out on purpose, not for want of a role.
    admin(QStringLiteral("GRANT CLERK TO SYSDBA"));
    admin(QStringLiteral("GRANT CLERK TO %1").arg(name("THTECH_")));
    const QStringList users = PickableUsers(m_sysdba, name("thtech_"));
    QVERIFY(users.contains(name("THMAIN_")));
    for (const QString &u : users) {
        QVERIFY2(u.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0, qPrintable(u));
        QVERIFY2(u.compare(name("THTECH_"), Qt::CaseInsensitive) != 0, qPrintable(u));
    }
    admin(QStringLiteral("REVOKE CLERK FROM SYSDBA"));
    admin(QStringLiteral("REVOKE CLERK FROM %1").arg(name("THTECH_")));
}

void TestSecurityServer::refusedPasswordAsksAgain()
{
    AdminLoginSources s = sources();
    // Both stored passwords are wrong, which leads to the prompt. The first answer is refused and
    // the second is right, hence exactly two prompts and a login as SYSDBA.
    s.technicalPassword = QStringLiteral("refused");
    s.siteAdministratorPassword = QStringLiteral("also refused");
    m_prompts.expectInput(QStringLiteral("still wrong"));
    m_prompts.expectInput(m_db->params().password);
    fb::Attachment adm = OpenAdminAttachment(m_db->params(), s);
    QCOMPARE(IdentityOf(adm).user, QStringLiteral("SYSDBA"));
    QCOMPARE(m_prompts.prompts().size(), 2);
    QCOMPARE(m_prompts.prompts().at(1).caption, msg::SAdminPasswordCaption);
    QVERIFY(m_prompts.prompts().at(1).password);

    m_prompts.clear();
    m_prompts.expectInput(QStringLiteral("wrong"));
    // An input without a value stands for a cancelled prompt: the attempt ends in EAbort, with no
    // third question.
    m_prompts.expectInput(std::nullopt);
    QVERIFY_THROWS_EXCEPTION(EAbort, OpenAdminAttachment(m_db->params(), s));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

void TestSecurityServer::rolesAndMemberships()
{
    fb::Attachment adm = OpenAdminAttachment(m_db->params(), sources());
    const QString role = name("THROLE_");
    QVERIFY(CreateRole(adm, role, QStringLiteral("DUES")));
    QVERIFY(!CreateRole(adm, role, QStringLiteral("DUES")));
    // The same role under a second application type returns true again, while the repeated DUES
    // pair above returned false: the result tells whether the pair was new.
    QVERIFY(CreateRole(adm, role, QStringLiteral("REFERRAL")));
    const QString member = name("THMEMBER_");
    makeUser(member, QStringLiteral("m"));
    AddUserToRole(adm, role, member.toLower());
    QCOMPARE(RoleUserCount(adm, role), 1);
    QVERIFY(canLogin(member, QStringLiteral("m"), role));

    // Another application type still lists the role: only this type's link goes.
    QVERIFY(!DeleteRole(adm, role, QStringLiteral("DUES")));
    QCOMPARE(count(QStringLiteral("select count(*) from RDB$ROLES where RDB$ROLE_NAME = ?"),
                   {fb::Value(role)}),
             1);
    // REFERRAL was the last type listing the role, so now the server role goes too, along with its
    // ZBV_APP_ROLE rows.
    QVERIFY(DeleteRole(adm, role, QStringLiteral("REFERRAL")));
    QCOMPARE(count(QStringLiteral("select count(*) from RDB$ROLES where RDB$ROLE_NAME = ?"),
                   {fb::Value(role)}),
             0);
    QCOMPARE(count(QStringLiteral("select count(*) from ZBV_APP_ROLE where ROLE_NAME = ?"),
                   {fb::Value(role)}),
             0);
    QVERIFY_THROWS_EXCEPTION(Exception, CreateRole(adm, QStringLiteral("R\"; DROP"), QString()));
}

void TestSecurityServer::lastMembershipDropsLoginOnlyWhenConfirmed()
{
    fb::Attachment adm = OpenAdminAttachment(m_db->params(), sources());
    const QString user = name("THLAST_");
    makeUser(user, QStringLiteral("l"));
    AddUserToRole(adm, QStringLiteral("CLERK"), user);
    AddUserToRole(adm, QStringLiteral("ADM"), user);
    int asked = 0;
    // Declines and counts the calls, which shows whether the question was put at all.
    const auto refuse = [&asked] {
        ++asked;
        return false;
    };
    QVERIFY(!DeleteUserFromRole(adm, QStringLiteral("ADM"), user, false, refuse));
    QCOMPARE(asked, 0); // another membership is left
    QVERIFY(!DeleteUserFromRole(adm, QStringLiteral("CLERK"), user, false, refuse));
    QCOMPARE(asked, 1);
    QVERIFY(canLogin(user, QStringLiteral("l")));

    // Makes sure the user holds CLERK again, so that the next call once more removes a last
    // membership, this time with consent.
    AddUserToRole(adm, QStringLiteral("CLERK"), user);
    QVERIFY(DeleteUserFromRole(adm, QStringLiteral("CLERK"), user, false, [] { return true; }));
    QVERIFY(!canLogin(user, QStringLiteral("l")));
    m_users.removeAll(user);
}

void TestSecurityServer::divisionsRewriteIsAtomic()
{
    const QString user = name("THDIV_");
    RewriteUserDivisions(m_sysdba, user, {QStringLiteral("10"), QStringLiteral("20")});
    const QString rows =
        QStringLiteral("select count(*) from USER_DIVISION_CODE where RDB$USER = ?");
    QCOMPARE(count(rows, {fb::Value(user)}), 2);
    try {
        // The callback throws at division 40, when the rewrite is already under way, and the
        // exception must reach the caller.
        RewriteUserDivisions(m_sysdba, user, {QStringLiteral("30"), QStringLiteral("40")},
                             [](const QString &division) {
                                 if (division == QLatin1String("40"))
                                     throw Exception(QStringLiteral("injected"));
                             });
        QFAIL("the failure was swallowed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("injected"));
    }
    QCOMPARE(count(rows, {fb::Value(user)}), 2);
    // The count of 2 alone proves little, since 30 and 40 would also give two rows. Finding
    // division 10 shows that the old rows survived.
    QCOMPARE(count(rows + QStringLiteral(" and MEMBER_DIVISION_CODE = '10'"), {fb::Value(user)}),
             1);
    RewriteUserDivisions(m_sysdba, user, {});
    QCOMPARE(count(rows, {fb::Value(user)}), 0);
}

void TestSecurityServer::restrictedRoleCannotUpdateChargeDirectly()
{
    const QString clerk = name("THCLERK_");
    makeUser(clerk, QStringLiteral("c"));
    // One user holds both roles, so the role chosen at login is the only difference between the
    // two update attempts below.
    admin(QStringLiteral("GRANT CLERK TO %1").arg(clerk));
    admin(QStringLiteral("GRANT ADM TO %1").arg(clerk));
    {
        fb::Transaction t(m_sysdba);
        m_sysdba.execute(t,
                         QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                                        "OBJECT_NAME, SUBOBJECT_NAME, FLAGS) VALUES (NEXT VALUE "
                                        "FOR ZBV_ROLE_DATA_ID, 'CLERK', 'CHARGE', '$MASTER', ?)"),
                         {fb::Value(1 << 3)});
        // Committed before the administrator attachment opens, so that RefreshPermissions can read
        // the new row, whose flag word is 1 << 3 = 8.
        t.commit();
    }
    {
        fb::Attachment adm = OpenAdminAttachment(m_db->params(), sources());
        RefreshPermissions(adm);
    }
    const auto tryUpdate = [this, &clerk](const QString &role) {
        fb::Attachment a = openAs(clerk, QStringLiteral("c"), role);
        fb::Transaction t(a);
        // Reading comes first and must succeed under the restricted role; the checks below then
        // make sure the error names UPDATE.
        a.queryValue(t, QStringLiteral("select count(*) from CHARGE"));
        // Sets the column to itself and is rolled back, so the permission is tried without
        // altering data.
        a.execute(t, QStringLiteral("update CHARGE set CHARGE_TABLE_ID = CHARGE_TABLE_ID"));
        t.rollback();
    };
    try {
        tryUpdate(QStringLiteral("CLERK"));
        QFAIL("the restricted role updated CHARGE");
    } catch (const fb::Error &e) {
        QVERIFY2(e.Message().contains(QLatin1String("no permission")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QLatin1String("UPDATE")), qPrintable(e.Message()));
    }
    tryUpdate(QStringLiteral("ADM"));
}

void TestSecurityServer::changeRoleReconnectsUnderNewRole()
{
    TSQLConnection main;
    main.SetDriverName(QStringLiteral("Firebird"));
    main.Params().SetValues(QStringLiteral("Database"), m_db->params().database);
    main.Params().SetValues(QStringLiteral("User_Name"), name("THMAIN_"));
    main.Params().SetValues(QStringLiteral("Password"), QStringLiteral("main"));
    main.Params().SetValues(QStringLiteral("RoleName"), QStringLiteral("CLERK"));
    main.Params().SetValues(QStringLiteral("SQLDialect"), QStringLiteral("3"));
    main.SetLoginPrompt(false);
    main.Open();
    admin(QStringLiteral("GRANT OFFSHORE_REMOTE TO %1").arg(name("THMAIN_")));

    const ServerIdentity id = ReconnectWithRole(main, QStringLiteral("offshore_remote"));
    QCOMPARE(id.role, QStringLiteral("OFFSHORE_REMOTE"));
    // Asks the connection itself as well, since the returned identity alone would not show that
    // main now runs under the new role.
    QCOMPARE(IdentityOf(main.Attachment()).role, QStringLiteral("OFFSHORE_REMOTE"));

    try {
        ReconnectWithRole(main, QStringLiteral("ADM"));
        QFAIL("a role the server does not grant was taken");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), msg::SRoleNotGranted.arg(QStringLiteral("ADM")));
    }
    // A refused role must not cost the user the session: main is still connected, under the role
    // it had before the attempt.
    QVERIFY(main.Connected());
    QCOMPARE(IdentityOf(main.Attachment()).role, QStringLiteral("OFFSHORE_REMOTE"));
    main.Close();
}

QTEST_MAIN(TestSecurityServer)
#include "tst_security_server.moc"
