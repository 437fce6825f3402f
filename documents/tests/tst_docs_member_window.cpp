// The member window with the documents panel installed: its Documents page shows the real panel
// for the member on screen, following the member from one to the next.

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "documents/DocumentsInstall.h"
#include "documents/zbvDocumentManager.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/Member.h"
#include "members/MemberWindowServices.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "organisation/CodeGroupInstall.h"
#include "organisation/EmployerInstall.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

class DocsMemberWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentsPageShowsThePanel();
    void otherHostsGetThePanel_data();
    void otherHostsGetThePanel();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Registry values go to this temporary folder, so a run neither reads nor changes the user's
    // own settings.
    QTemporaryDir m_registry;
    // Supplies the DOCUMENT_PATH of the stored rows. Only the rows are made, not the files they
    // name.
    QTemporaryDir m_files;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    // Held by a plain pointer and deleted in cleanupTestCase, after the windows that were created
    // under it.
    TForm *m_main = nullptr;
};

// Registers the forms first, because the tests create windows through those registrations, one of
// them by class name. The database, connection and main frame follow, then the two global forms.
void DocsMemberWindowTest::initTestCase()
{
    InstallDocumentForms();
    InstallCodeGroupForms();
    InstallEmployerForms();
    RegisterMemberSearchForms();
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    const QString folder = m_files.path() + QLatin1Char('/');
    // Two members, 11 and 12, each with a MEMBER_UNION row. Only 11 is given documents below, so a
    // change of member shows in the panel.
    for (const char *sql :
         {"INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_STATUS_CODE, LAST_NAME_MIXED, "
          "FIRST_NAME_MIXED, MI) VALUES (11, '111-11-1111', 'A', 'Rivera', 'Dolores', 'M')",
          "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (11)",
          "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_STATUS_CODE, LAST_NAME_MIXED, "
          "FIRST_NAME_MIXED) VALUES (12, '222-22-2222', 'A', 'Okafor', 'Chidi')",
          "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (12)",
          "INSERT INTO DOCUMENT_TYPE VALUES ('CARD', 'Signed union card')",
          "INSERT INTO DOCUMENT_TYPE VALUES ('LETTER', 'Letter')"})
        run(*m_db, QString::fromLatin1(sql));
    // The columns are file name, type code, description and date.
    const char *documents[][4] = {
        {"Rivera Dolores card.pdf", "CARD", "Signed card", "2025-03-02"},
        {"Rivera Dolores welcome.pdf", "LETTER", "Welcome letter", "2025-03-09"},
        {"Rivera Dolores rates.pdf", "LETTER", "Wage rates", "2026-01-15"}};
    int id = 1;
    // Numbers the documents 1 to 3, all for member 11. The second arg() fills %2 to %6 in one
    // pass, so a percent sign in the temporary folder's path is not taken for a placeholder.
    for (const auto &d : documents)
        run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                                  "DOCUMENT_PATH, FILE_NAME, DOCUMENT_TYPE_CODE, DESCRIPTION, "
                                  "DOCUMENT_DATE, USER_ID) VALUES (%1, 11, '%2', '%3', '%4', '%5', "
                                  "'%6', 'CLERK')")
                       .arg(id++)
                       .arg(folder, QLatin1String(d[0]), QLatin1String(d[1]), QLatin1String(d[2]),
                            QLatin1String(d[3])));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = membertest::makeMainFrame(1200, 860);
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
}

// Windows go first, while the connection they use is still open. The two forms excepted are
// deleted by hand below and must not be deleted twice, and the main form is unset before its
// deletion so that Application keeps no pointer to it.
void DocsMemberWindowTest::cleanupTestCase()
{
    membertest::deleteFormsExcept({FormUtility, m_main});
    delete FormUtility;
    delete INIForm;
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    SetMemberDocumentsPanelFactory({});
    TRegistry::SetStorageDirectory(QString());
}

void DocsMemberWindowTest::documentsPageShowsThePanel()
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->SetWindowState(wsMaximized);
    QCoreApplication::processEvents();
    // Member 11 is loaded before the Documents page is opened, so the panel has a record to show
    // when it becomes active.
    form->GetMemberRecord(QStringLiteral("11"));
    // Searched by type alone: a null result means that no real panel was placed in the window.
    auto *panel = form->findChild<TzbvDocumentManager *>();
    QVERIFY(panel);
    auto *pages = form->findChild<TcsPageControl *>(QStringLiteral("MainPageControl"));
    auto *docs = form->findChild<TcsTabSheet *>(QStringLiteral("DocsTab"));
    QVERIFY(pages && docs);
    pages->SetActivePage(docs);
    QCoreApplication::processEvents();
    // Activates the panel if turning to the page has not done so; the checks below need its table
    // open.
    if (!panel->Active())
        panel->SetActive(true);
    QVERIFY(panel->Active());
    QCOMPARE(panel->KeyFieldName, QStringLiteral("MEMBER_TABLE_ID"));
    QCOMPARE(panel->DocumentTable()->RecordCount(), 3);
    // isVisible() is true only when all parents are shown as well, so this also proves that the
    // Documents page is in front.
    QVERIFY(panel->EmailButton->isVisible());
    QVERIFY(panel->TypeFilter()->isVisible());
    // isEnabledTo() also covers the parents between the panel and the window, any of which could
    // disable the panel while its own flag stays on.
    QVERIFY(panel->AddButton->isEnabled() && panel->isEnabledTo(form));
    // Scan is offered; whether scanning is switched on is said when it is pressed.
    QVERIFY(panel->ScanButton->isEnabled());

    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // Saving an image does not create missing folders.
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        m_main->grab().save(QDir(dir).filePath(QStringLiteral("docs.png")));
    }

    // Only the member changes; the panel is neither activated again nor refreshed by hand, so an
    // empty table shows that it followed. Member 12 has no documents.
    form->GetMemberRecord(QStringLiteral("12"));
    QVERIFY(panel->DocumentTable()->IsEmpty());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Each host ties its documents to its own key, where the member window uses MEMBER_TABLE_ID.
void DocsMemberWindowTest::otherHostsGetThePanel_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("key");
    QTest::newRow("directory") << "TDirectoryForm"
                               << "DIRECTORY_TABLE_ID";
    QTest::newRow("employer") << "TAdvancedEmployerForm"
                              << "EMPLOYER_CODE";
}

void DocsMemberWindowTest::otherHostsGetThePanel()
{
    QFETCH(QString, className);
    QFETCH(QString, key);
    // The window is found by its registered name, so the test needs no header of its class. An
    // unregistered name would have no class to create from.
    TForm *form = CreateFormOf(FindFormClass(className), m_main);
    QVERIFY(form);
    form->Show();
    QCoreApplication::processEvents();
    auto *panel = form->findChild<TzbvDocumentManager *>();
    QVERIFY(panel);
    QCOMPARE(panel->KeyFieldName, key);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Deleted here so that the next row starts without this window, and while the connection is
    // still open.
    delete form;
}

QTEST_MAIN(DocsMemberWindowTest)
#include "tst_docs_member_window.moc"
