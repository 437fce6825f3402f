// The rules of user, role and rights administration that need no server: which names pass,
// how statements quote them, the dialogs' checks, the confirmation texts, the order in which
// administrative credentials are tried and the defaults of new rights rows.

#include "shell/core/SecurityAdmin.h"

#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Error.h"

#include <QtTest>

using namespace security;

// Checks name rules, statement texts, messages and defaults by comparing returned values, without
// any server. Where an attachment would be opened, the test passes its own callback, which notes
// the credentials it is given and throws the error the case needs. Password prompts are answered
// by a scripted service that is installed for that one test. The slots share no fields, so each
// prepares all it uses.
class TestSecurityRules : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void statementsQuoteNamesAndPasswords();
    void dialogChecks_data();
    void dialogChecks();
    void deleteRoleConfirmation();
    void credentialOrder();
    void nonLoginErrorsAreRaised();
    void newRowsByTab_data();
    void newRowsByTab();
    void engineVersion();
};

void TestSecurityRules::names_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("plain") << "bob"
                           << "BOB";
    // Outer blanks are trimmed and letters raised to capitals, so "  Clerk_2 " is stored as
    // CLERK_2. A blank inside the name is refused, as a later row shows.
    QTest::newRow("blanks around") << "  Clerk_2 "
                                   << "CLERK_2";
    QTest::newRow("dollar") << "A$B"
                            << "A$B";
    // The longest name that passes has 63 characters; the next row is one longer and is refused.
    QTest::newRow("63 characters") << QString(63, u'A') << QString(63, u'A');
    QTest::newRow("64 characters") << QString(64, u'A') << QString();
    QTest::newRow("apostrophe") << "O'Brien" << QString();
    QTest::newRow("double quote") << "x\"y" << QString();
    QTest::newRow("inner blank") << "a b" << QString();
    QTest::newRow("statement") << "x; DROP ROLE ADM" << QString();
    QTest::newRow("leading digit") << "1ABC" << QString();
    QTest::newRow("empty") << "" << QString();
    // Only ASCII letters pass, so a name can be refused although it consists of letters alone.
    QTest::newRow("non-ASCII letter") << "J\u00F6rg" << QString();
}

void TestSecurityRules::names()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const auto name = NormalizedName(typed);
    // A refusal comes back as an empty optional. value_or() turns it into an empty string, which
    // is how the table marks refused names.
    QCOMPARE(name.value_or(QString()), stored);
    if (stored.isEmpty()) {
        try {
            // The statement builder has to apply the same rule by itself, since a caller may not
            // have checked the name. BOB is valid, so the exception can only come from the typed
            // name.
            GrantRoleSql(typed, QStringLiteral("BOB"));
            QFAIL("a refused name reached a statement");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), msg::SInvalidName);
        }
    }
}

void TestSecurityRules::statementsQuoteNamesAndPasswords()
{
    // Names are capitalized and put in double quotes. Passwords go in single quotes with each
    // apostrophe doubled, while case and double quotes stay as typed.
    QCOMPARE(CreateUserSql(QStringLiteral("bob"), QStringLiteral("it's \"x\"")),
             QStringLiteral("CREATE USER \"BOB\" PASSWORD 'it''s \"x\"'"));
    // A password of two apostrophes becomes four inside the two enclosing quotes, six in a row.
    QCOMPARE(AlterUserSql(QStringLiteral("Bob"), QStringLiteral("''")),
             QStringLiteral("ALTER USER \"BOB\" PASSWORD ''''''"));
    QCOMPARE(AlterCurrentUserSql(QStringLiteral("a'b")),
             QStringLiteral("ALTER CURRENT USER SET PASSWORD 'a''b'"));
    // The last argument adds the GRANTED BY clause. The blank after SYSDBA is part of the exact
    // text compared.
    QCOMPARE(RevokeRoleSql(QStringLiteral("clerk"), QStringLiteral("bob"), true),
             QStringLiteral("REVOKE \"CLERK\" FROM \"BOB\" GRANTED BY SYSDBA "));
    QCOMPARE(RevokeRoleSql(QStringLiteral("clerk"), QStringLiteral("bob"), false),
             QStringLiteral("REVOKE \"CLERK\" FROM \"BOB\""));
    QCOMPARE(DropRoleSql(QStringLiteral("x")), QStringLiteral("DROP ROLE \"X\""));
}

void TestSecurityRules::dialogChecks_data()
{
    // Null and empty differ here: a null user sends the row to the password change check, while a
    // name of blanks still goes to the new user check.
    QTest::addColumn<QString>("user"); // null: a password change
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::newRow("user blank") << "  "
                                << "pw" << QString() << msg::SUserNameBlank;
    QTest::newRow("password blank") << "bob"
                                    << "" << QString() << msg::SPasswordBlank;
    QTest::newRow("user with quote") << "o'neil"
                                     << "pw" << QString() << msg::SInvalidName;
    // An apostrophe is allowed in a password although the row above refuses it in a name. An empty
    // error text means that the input passed.
    QTest::newRow("new user fine") << "bob"
                                   << "p'w" << QString() << QString();
    QTest::newRow("case differs") << QString() << "Secret"
                                  << "secret" << msg::SPasswordsDiffer;
    // The two entries match, yet the result is the blank password error: equality alone is not
    // enough.
    QTest::newRow("both blank") << QString() << ""
                                << "" << msg::SPasswordBlank;
    QTest::newRow("same") << QString() << "a\"b'c"
                          << "a\"b'c" << QString();
}

void TestSecurityRules::dialogChecks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    // Must be isNull() and not isEmpty(), or a row with an empty user name would be run as a
    // password change. The confirmation is used only in this branch.
    if (user.isNull())
        QCOMPARE(ValidateNewPassword(password, confirmation), error);
    else
        QCOMPARE(ValidateNewUser(user, password), error);
}

void TestSecurityRules::deleteRoleConfirmation()
{
    const QString tail = QStringLiteral(
        "  Please note, a different button on this panel (\"Delete user from role\") should be "
        "used for removing a single user.  Continue?");
    QCOMPARE(DeleteRoleConfirmation(QStringLiteral("CLERK"), 1),
             QStringLiteral("Warning: You are about to permanently delete an entire Role "
                            "\"CLERK\".") +
                 tail);
    // With 0 users, as with 1 above, the text leaves out the associated users. The closing part
    // says only "user", so counting "users" finds nothing.
    QCOMPARE(DeleteRoleConfirmation(QStringLiteral("CLERK"), 0).count(QLatin1String("users")), 0);
    // From two users on, the count and the warning about losing access are put between the
    // question's first part and the tail.
    QCOMPARE(DeleteRoleConfirmation(QStringLiteral("CLERK"), 2),
             QStringLiteral("Warning: You are about to permanently delete an entire Role "
                            "\"CLERK\" and 2 associated users.  If these users are not assigned "
                            "to any other roles, they will no longer be able to log into the "
                            "program.") +
                 tail);
    QCOMPARE(DeleteUserFromRoleConfirmation(QStringLiteral("BOB"), QStringLiteral("CLERK")),
             QStringLiteral("Delete User \"BOB\" from Role \"CLERK\"?"));
}

namespace {
// Builds the refusal that makes the search go on to the next credentials. It shares -902 with the
// network error used further down, so that number alone cannot tell the two apart.
fb::Error secRulesRefused()
{
    return fb::Error(QStringLiteral("Your user name and password are not defined."), {335544472},
                     -902, QStringLiteral("28000"), QString());
}
} // namespace

void TestSecurityRules::credentialOrder()
{
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    AdminLoginSources s;
    s.technicalUser = QStringLiteral("QZVK");
    s.technicalPassword = QStringLiteral("tech");
    s.sysdbaSessionPassword = QStringLiteral("session");
    s.siteAdministratorPassword = QStringLiteral("site");
    QStringList tried;
    // Captured by reference, so changing it later changes what the same callback lets through.
    QString accepted = QStringLiteral("typed 2");
    const auto attach = [&](fb::Attachment &, const fb::ConnectionParams &p) {
        // Noted before the possible throw, so refused attempts are listed too. An entry without a
        // role ends in a slash.
        tried << p.user + u'/' + p.password + u'/' + p.role;
        QCOMPARE(p.database, QStringLiteral("host:/db.fdb"));
        if (p.password != accepted)
            throw secRulesRefused();
    };
    fb::ConnectionParams db;
    db.database = QStringLiteral("host:/db.fdb");
    // The main connection's own user and password must not be tried: no entry in the expected list
    // contains MAIN. Only the database is taken over.
    db.user = QStringLiteral("MAIN");
    db.password = QStringLiteral("main");
    prompts.expectInput(QStringLiteral("typed 1"));
    prompts.expectInput(QStringLiteral("typed 2"));
    OpenAdminAttachment(db, s, attach);
    // The order is the SYSDBA session password, the technical user with role RDB$ADMIN, the site
    // password, and then typed passwords. "typed 1" is refused, so the prompt comes again and
    // "typed 2" ends the search.
    QCOMPARE(tried, (QStringList{"SYSDBA/session/", "QZVK/tech/RDB$ADMIN", "SYSDBA/site/",
                                 "SYSDBA/typed 1/", "SYSDBA/typed 2/"}));
    QCOMPARE(prompts.prompts().at(0).caption, msg::SAdminPasswordCaption);
    QCOMPARE(prompts.prompts().at(0).text, msg::SAdminPasswordPrompt);

    // The first source that works ends the search; missing sources are skipped; Cancel ends.
    tried.clear();
    accepted = QStringLiteral("site");
    // An empty password counts as a missing source, so the next run starts with the technical user
    // and stops at "site" without a prompt.
    s.sysdbaSessionPassword.clear();
    OpenAdminAttachment(db, s, attach);
    QCOMPARE(tried, (QStringList{"QZVK/tech/RDB$ADMIN", "SYSDBA/site/"}));
    tried.clear();
    accepted = QStringLiteral("never");
    prompts.clear();
    // An empty optional stands for Cancel. The two remaining sources are refused first, then
    // Cancel raises EAbort without a third attempt.
    prompts.expectInput(std::nullopt);
    QVERIFY_THROWS_EXCEPTION(EAbort, OpenAdminAttachment(db, s, attach));
    QCOMPARE(tried.size(), 2);
    // The service is a local object known globally by its address, so it must be withdrawn before
    // it goes out of scope.
    SetPromptService(nullptr);
}

void TestSecurityRules::nonLoginErrorsAreRaised()
{
    AdminLoginSources s;
    s.technicalUser = QStringLiteral("QZVK");
    s.technicalPassword = QStringLiteral("tech");
    s.siteAdministratorPassword = QStringLiteral("site");
    int attempts = 0;
    const auto attach = [&](fb::Attachment &, const fb::ConnectionParams &) {
        ++attempts;
        throw fb::Error(QStringLiteral("Unable to complete network request"), {335544721}, -902,
                        QStringLiteral("08006"), QString());
    };
    QVERIFY_THROWS_EXCEPTION(fb::Error, OpenAdminAttachment({}, s, attach));
    // Two sources are filled in, but the first failure is no login refusal. It is passed on at
    // once, and neither the site password nor a prompt follows.
    QCOMPARE(attempts, 1);
}

void TestSecurityRules::newRowsByTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("subObject");
    QTest::addColumn<int>("flags");
    // 56 is 8 + 16 + 32, so a new Forms row starts with bits 3, 4 and 5 set. The object is empty
    // here, while the option tabs further down fill in OPTION.
    QTest::newRow("forms forbid changes") << "Forms"
                                          << ""
                                          << "$FORM" << 56;
    QTest::newRow("tables") << "Tables"
                            << ""
                            << "$MASTER" << 0;
    QTest::newRow("fields") << "Fields"
                            << ""
                            << "$FIELD" << 0;
    QTest::newRow("shutdown") << "Auto Shutdown"
                              << "OPTION"
                              << "$SHUTDOWN" << 0;
    QTest::newRow("full ids") << "Full SSN"
                              << "OPTION"
                              << "$MEMBER_ID" << 0;
    QTest::newRow("notes") << "NotesTab"
                           << "OPTION"
                           << "$NOTE_AUTHOR_OVERRIDE" << 0;
}

void TestSecurityRules::newRowsByTab()
{
    QFETCH(QString, tab);
    QFETCH(QString, object);
    QFETCH(QString, subObject);
    QFETCH(int, flags);
    const auto row = NewRowForTab(tab);
    // Checked before the members are read, because an empty result must not be dereferenced. A tab
    // without default rows, such as Roles, gives that empty result.
    QVERIFY(row);
    QCOMPARE(row->objectName, object);
    QCOMPARE(row->subObjectName, subObject);
    QCOMPARE(row->flags, flags);
    QVERIFY(!NewRowForTab(QStringLiteral("Roles")));
    // The Auto Shutdown grid's one check box stores 128 alone.
    int disabled = 0;
    // Builds the mask from the column's bit number: 1 << 7 is 128, so the test fails if the
    // "Disabled" column moves to another bit.
    for (const FlagColumn &c : FlagColumns())
        if (QLatin1String(c.name) == QLatin1String("Disabled"))
            disabled |= 1 << c.bit;
    QCOMPARE(disabled, 128);
}

void TestSecurityRules::engineVersion()
{
    QVERIFY(IsVersion3OrLater(QStringLiteral("3.0.11")));
    // Shows that the major version is compared as a number: as text, "10.1" would sort before "3".
    QVERIFY(IsVersion3OrLater(QStringLiteral("10.1")));
    QVERIFY(!IsVersion3OrLater(QStringLiteral("2.5.9")));
    // An unknown, empty version counts as older than 3.
    QVERIFY(!IsVersion3OrLater(QString()));
}

QTEST_MAIN(TestSecurityRules)
#include "tst_security_rules.moc"
