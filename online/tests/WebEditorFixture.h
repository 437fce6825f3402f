/*
 * Builds, for one test, an office with its database, main connection, options and mail pickup, and
 * on request an editor in a window that follows a member list. Office comes first: its constructor
 * opens the connection that EditorUnderTest's dataset reads through, and load() then fills the
 * tables with the rows below. EditorUnderTest positions the member list before hooking up the
 * editor, and goTo() moves the same cursor later. Office must outlive the editor, which uses its
 * connection and options. Results are read back with Office::value(), through an attachment
 * separate from the editor's.
 */
#pragma once

// The account editor's test office: members with and without e-mail, accounts stored hashed and
// in clear, taken user names, and one account's logins, requests and payment attempt; the main
// connection, the program's options and the member window's record the editor follows.

#include "WebAccountTestSupport.h"

#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/tests/EntryTestSupport.h"
#include "online/WebUserEditor.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Forms.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace webeditortest {

inline const char *const fixture[] = {
    "DELETE FROM WEB_USER",
    "DELETE FROM WEB_SESSION_HISTORY",
    "DELETE FROM WEB_REQUEST",
    "DELETE FROM WEB_PAYMENT_REQUEST",
    "DELETE FROM OPTION_WEB",
    "DELETE FROM OPTIONS",
    "DELETE FROM MEMBER WHERE MEMBER_TABLE_ID >= 900",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI, MEMBER_ID, HOME_E_MAIL, "
    "MEMBER_STATUS_CODE) VALUES (901, 'Adams', 'Ann', 'B', '1001', 'ann@x.test', 'A')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_ID, MEMBER_STATUS_CODE) "
    "VALUES (902, 'Baker', 'Bob', '1002', 'A')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_ID, HOME_E_MAIL, "
    "MEMBER_STATUS_CODE) VALUES (903, 'Cole', 'Cy', '1003', 'cy@x.test', 'A')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_ID, MEMBER_STATUS_CODE) "
    "VALUES (904, 'Dunn', 'Dee', '1004', 'A')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI, MEMBER_ID, "
    "MEMBER_STATUS_CODE) VALUES (950, 'Zed', 'Zoe', 'Q', '7750', 'A')",
    "INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, OVERRIDE_FLAGS, MEMBER_TABLE_ID) "
    "VALUES ('ANN@X.TEST', '0123456789abcdef0123456789abcdef012', 69633, 901)",
    "INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, OVERRIDE_FLAGS, MEMBER_TABLE_ID) "
    "VALUES ('CLEAR', 'PLAINTEXT', 0, 904)",
    "INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, OVERRIDE_FLAGS, MEMBER_TABLE_ID) "
    "VALUES ('CY@X.TEST', 'x', 0, 950)",
    "INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, OVERRIDE_FLAGS, MEMBER_TABLE_ID) "
    "VALUES ('CY@X.TEST_1', 'x', 0, 950)",
    "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME, "
    "SESSION_ID, USER_AGENT) VALUES (1, 'ANN@X.TEST', DATEADD(-200 DAY TO CURRENT_TIMESTAMP), "
    "'S1', 'Mozilla/5.0 (X11; Linux x86_64)')",
    "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME, "
    "SESSION_ID) VALUES (2, 'ANN@X.TEST', DATEADD(-400 DAY TO CURRENT_TIMESTAMP), NULL)",
    "INSERT INTO WEB_REQUEST (SESSION_ID, REQUEST_DATE, PATH_INFO, REQUEST_INFO) VALUES ('S1', "
    "DATEADD(-198 DAY TO CURRENT_TIMESTAMP), '/mystery', 'x')",
    "INSERT INTO WEB_REQUEST (SESSION_ID, REQUEST_DATE, PATH_INFO, REQUEST_INFO) VALUES ('S1', "
    "DATEADD(-199 DAY TO CURRENT_TIMESTAMP), '/changepassword', '{\"old\":\"x\"}')",
    "INSERT INTO WEB_REQUEST (SESSION_ID, REQUEST_DATE, PATH_INFO, REQUEST_INFO) VALUES ('S1', "
    "DATEADD(-287280 MINUTE TO CURRENT_TIMESTAMP), '/processpayment', 'amount=5,x=1,y=2,')",
    "INSERT INTO WEB_PAYMENT_REQUEST (SESSION_ID, REQUEST_SUBMIT_TIME, LOCAL_STATUS_CODE, "
    "AN_RESPONSE_CODE, AN_RESPONSE_REASON, AN_APPROVAL_CODE, AN_TRANSACTION_ID) VALUES ('S1', "
    "DATEADD(-287136 MINUTE TO CURRENT_TIMESTAMP), 1, '1', 'Approved', 'A1', 'T-77')",
};

/// The editor on the member list of the fixture, in a window of its own.
struct EditorUnderTest
{
    // Owns the dataset, the data source and the editor, which is why those are raw pointers that
    // are not deleted here.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TzbvSQLDataSet *members;
    TDataSource *memberSource;
    TWebUserEditorForm *editor = nullptr;

    // `made` lets a test pass in an editor it built itself, such as a subclass; the window takes
    // ownership of it, so the caller must not delete it.
    explicit EditorUnderTest(TzbvNoFormOptions *options, int memberKey,
                             TWebUserEditorForm *made = nullptr)
    {
        members = new TzbvSQLDataSet(window.get());
        members->setObjectName(QStringLiteral("MemberSDS"));
        members->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        // The same key range that the fixture clears and fills, so other members in the database
        // stay out of the list.
        members->SQL().SetText(QStringLiteral(
            "SELECT * FROM MEMBER WHERE MEMBER_TABLE_ID >= 900 ORDER BY MEMBER_TABLE_ID"));
        members->TableList().Add(QStringLiteral("MEMBER"));
        memberSource = new TDataSource(window.get());
        memberSource->SetDataSet(members);
        members->Open();
        // Done before the editor is attached, so that it starts on this member. The result of
        // Locate is not checked: a key outside the fixture gives no error here.
        members->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(memberKey));
        editor = made ? made : new TWebUserEditorForm(window.get());
        editor->setParent(window.get());
        editor->MailDomain = QStringLiteral("union.test");
        editor->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        editor->SetLocalOption(options);
        // Comes after the database name and options are set, so the editor has both by the time it
        // meets a current member.
        editor->HookUpDetails(memberSource);
        editor->setGeometry(0, 0, 1100, 560);
        window->resize(1100, 560);
    }
    ~EditorUnderTest()
    {
        // The destructor body runs before `window` is destroyed, so the list closes while the
        // editor and data source still exist.
        if (members->Active())
            members->Close();
    }

    // Moves only the list's cursor; the editor learns of the new member through `memberSource`, as
    // it does when a user scrolls the list.
    void goTo(int memberKey)
    {
        members->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(memberKey));
    }
};

/// The database, the main connection, the options and the mail pickup folder.
struct Office
{
    // Members are destroyed in reverse order, so the database stays until the connections, options
    // and folders declared after it are gone.
    testsupport::TestDatabase db;
    facadetest::ProgramFolder folder;
    TLoginSettings settings;
    QObject owner;
    TzbvDatabase connection{&owner};
    // On a server the plain connection: the program's login checks belong to its own tests.
    std::unique_ptr<facadetest::Connected> serverConnection;
    QTemporaryDir registry;
    QTemporaryDir pickup;
    std::unique_ptr<webaccounttest::ProgramOptions> options;

    explicit Office(
        testsupport::TestDatabase::Where where = testsupport::TestDatabase::Where::Embedded)
        : db(where)
    {
        // Set before connecting and before the options are made, so registry access from here on
        // uses the temporary folder.
        TRegistry::SetStorageDirectory(registry.path());
        if (where == testsupport::TestDatabase::Where::OnServer)
            serverConnection = std::make_unique<facadetest::Connected>(db);
        else
            entrytest::openMainConnection(db, folder, settings, connection);
        // Needs the main connection opened above, because the option table is activated in this
        // constructor.
        options = std::make_unique<webaccounttest::ProgramOptions>();
        webaccounttest::CapturingEmailForm::install(pickup.path());
    }
    // Undoes the constructor in reverse: the options and their table go before the connection they
    // read through. The global settings are cleared in the body, while `settings` and the registry
    // folder still exist, so nothing global is left pointing at destroyed members.
    ~Office()
    {
        webaccounttest::CapturingEmailForm::uninstall();
        options.reset();
        serverConnection.reset();
        if (connection.Connected())
            connection.Close();
        SetLoginSettingsOverride(nullptr);
        TRegistry::SetStorageDirectory(QString());
    }

    // Not called by the constructor; call it before making an EditorUnderTest, whose list is
    // opened at once.
    void load()
    {
        for (const char *sql : fixture)
            facadetest::run(db, QString::fromUtf8(sql));
    }

    // Reads through a fresh attachment, so it sees committed changes only: a value the editor has
    // not yet committed shows up as its old one. Trimming removes the padding of fixed-width CHAR
    // columns, and also blanks that were really stored at the ends.
    QString value(const QString &sql)
    {
        fb::Attachment a = db.attach();
        fb::Transaction t(a);
        return a.queryValue(t, sql).toString().trimmed();
    }
};

} // namespace webeditortest
