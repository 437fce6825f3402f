// The member window of the demo office with the online subsystem installed: its Web page holds
// the account editor for the member on screen, with the member's portal account and activity
// (and a picture of it with TH_SCREENSHOT_DIR).

#include "WebAccountTestSupport.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/Member.h"
#include "members/MemberWindowServices.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "online/WebModifyEditor.h"
#include "online/WebUserEditor.h"
#include "online/WebUserEditorHost.h"
#include "organisation/CodeGroupInstall.h"
#include "organisation/EmployerInstall.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Both tests share one embedded database, connection and main frame. Exceptions that reach the
// application's handler gather in m_errors, and each test ends by checking that it is empty and
// that no unexpected prompt came up. m_errors is not cleared between tests, so an error in the
// first also fails the second.
class OnlineMemberWebTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void webPageShowsTheAccount();
    void reviewOfTheDemoChanges();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Owner handed to the connection. It is declared earlier and so destroyed later, which leaves
    // the unique_ptr to delete the connection first.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    std::unique_ptr<webaccounttest::ProgramOptions> m_options;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    // Held as a plain pointer and deleted by hand in cleanupTestCase, after the other forms.
    TForm *m_main = nullptr;
};

void OnlineMemberWebTest::initTestCase()
{
    // The installers and registrations run before any form is made, so that the member window
    // opened later finds its Web editor.
    InstallMemberWebEditor();
    InstallWebModifyEditor();
    InstallCodeGroupForms();
    InstallEmployerForms();
    RegisterMemberSearchForms();
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // An exception raised inside an event handler does not reach the test function, so its message
    // is kept here for the checks at the end of each test.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true);
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_options = std::make_unique<webaccounttest::ProgramOptions>();
    m_main = membertest::makeMainFrame(1280, 800);
    // Two globals that the forms rely on. They are made once the connection is open and deleted in
    // the reverse order.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
}

void OnlineMemberWebTest::cleanupTestCase()
{
    // The first test leaves its member window open. It goes here, while the connection is still
    // open. FormUtility and m_main are spared because they are deleted by hand below and would
    // otherwise be freed twice.
    membertest::deleteFormsExcept({FormUtility, m_main});
    delete FormUtility;
    delete INIForm;
    // Application must not keep a pointer to the frame that the next line deletes.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_options.reset();
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // The global prompt service points at a member of this object, so it is withdrawn before the
    // object goes.
    SetPromptService(nullptr);
    SetMemberWebEditorFactory({});
    TRegistry::SetStorageDirectory(QString());
}

// Takes the expected user name straight from the tables, then opens the member window on the same
// member and compares what the Web page shows.
void OnlineMemberWebTest::webPageShowsTheAccount()
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // The join gives one row per session, so a member may come up many times; the order and FIRST
    // 1 settle on the lowest member id. With no match the text is empty, the second query runs
    // with id 0, and the check after the commit reports the missing data.
    const QString member =
        a.queryValue(t, QStringLiteral("SELECT FIRST 1 w.MEMBER_TABLE_ID FROM WEB_USER w JOIN "
                                       "WEB_SESSION_HISTORY h ON h.WEB_USER_NAME = "
                                       "w.WEB_USER_NAME WHERE w.MEMBER_TABLE_ID IS NOT NULL "
                                       "ORDER BY w.MEMBER_TABLE_ID"))
            .toString();
    const QString user = a.queryValue(t,
                                      QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER "
                                                     "WHERE MEMBER_TABLE_ID = ?"),
                                      {member.toInt()})
                             .toString();
    t.commit();
    QVERIFY2(!member.isEmpty(), "the demo office has a member with a web account and activity");

    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->SetWindowState(wsMaximized);
    QCoreApplication::processEvents();
    form->GetMemberRecord(member);
    // The controls are looked up by object name, and a renamed one gives null, hence the check
    // before use.
    auto *pages = form->findChild<TcsPageControl *>(QStringLiteral("MainPageControl"));
    auto *web = form->findChild<TcsTabSheet *>(QStringLiteral("WebTabSheet"));
    QVERIFY(pages && web);
    pages->SetActivePage(web);
    // Runs the events that the page change posted before the editor is looked up.
    QCoreApplication::processEvents();
    auto *editor = form->findChild<TWebUserEditorForm *>();
    QVERIFY(editor);
    // isVisibleTo looks at the parents up to the form, so an editor sitting on a page that is not
    // in front fails here.
    QVERIFY(editor->isVisibleTo(form));
    QCOMPARE(editor->WebuserNameEdit->Text(), user);
    // The password box holds a fixed text, not the account's password.
    QCOMPARE(editor->WebpasswordEdit->Text(), webuser_messages::SHidden);
    QVERIFY(editor->WebActivitySDS->Active());
    QVERIFY(editor->WebActivitySDS->RecordCount() >= 5);
    // This member already has an account, and the account button is off.
    QVERIFY(!editor->WebAccountBtn->isEnabled());

    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        m_main->grab().save(QDir(dir).filePath(QStringLiteral("member-web.png")));
        // Moves to the last activity record so that the second picture shows that one.
        editor->WebActivitySDS->Last();
        QCoreApplication::processEvents();
        form->grab().save(QDir(dir).filePath(QStringLiteral("member-web-session.png")));
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void OnlineMemberWebTest::reviewOfTheDemoChanges()
{
    // The demo office takes web dues, so Tools > Web Site > User Edits is there; it opens this.
    QVERIFY(OptionExists(QStringLiteral("WebDuesEnabled")));
    // Compared in upper case, so the case in which the option is stored does not matter.
    QCOMPARE(GlobalOptionByName(QStringLiteral("WebDuesEnabled"))->AsString().toUpper(),
             QStringLiteral("TRUE"));
    auto *form = TForm::Create<TWebModifyEditorForm>(nullptr);
    // The form has no owner and a failed check returns at once, so cleaning up is left to the
    // guard.
    const th::FormGuard guard(form);
    form->show();
    QCoreApplication::processEvents();
    QCOMPARE(form->MemberChangesSDS->RecordCount(), 7);
    QCOMPARE(form->EmployerChangesSDS->RecordCount(), 1);
    // Members' changes name the member, the employer's its employer.
    TDataSet *changes = form->MemberChangesSDS;
    for (changes->First(); !changes->Eof(); changes->Next()) {
        // A row for MEMBER needs a name such as "Doe, Jane"; ", Jane" fails because the part
        // before the comma is empty. Any other row needs a name that is not empty and has no
        // comma.
        const bool member = changes->FieldByName(QStringLiteral("TABLE_NAME"))->AsString() ==
                            QLatin1String("MEMBER");
        const QString by = changes->FieldByName(QStringLiteral("MODIFIED_BY"))->AsString();
        QVERIFY2(member ? by.contains(QStringLiteral(", ")) && !by.startsWith(QLatin1Char(','))
                        : !by.isEmpty() && !by.contains(QLatin1Char(',')),
                 qPrintable(by));
    }
    // Two decisions shown as the office would make them, not posted.
    form->MemberChangesSDS->First();
    // SetDecision names no record and works on the current one, so First and Next decide which
    // change is accepted and which is discarded.
    form->SetDecision(online::wmAccept);
    form->MemberChangesSDS->Next();
    form->SetDecision(online::wmDiscard);
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        form->grab().save(QDir(dir).filePath(QStringLiteral("web-modify.png")));
        form->ChangesPageControl->SetActivePage(form->EmployerTabSheet);
        QCoreApplication::processEvents();
        form->grab().save(QDir(dir).filePath(QStringLiteral("web-modify-employer.png")));
    }
    // Drops both decisions. It runs ahead of the last two checks, so an error or prompt caused by
    // cancelling fails the test too.
    form->CancelAllClick();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(OnlineMemberWebTest)
#include "tst_onl_member_web.moc"
