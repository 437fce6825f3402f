// The program as a whole on the demo office: with every subsystem's windows registered as at
// start-up, each window the edition's form disables or hides is reachable from the main window's
// menus for the demo's clerk (the rights rows of the demo enable and show it), and the
// administrator, whose role the rights never touch, keeps the form as the edition defines it.

#include "app/tests/ProgramTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Menus.h"
#include "shell/MAIN.h"
#include "shell/tests/MainWindowTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QPointer>
#include <QTest>
#include <memory>

class AppMenusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void builtWindowsReachableForTheClerk_data();
    void builtWindowsReachableForTheClerk();
    void administratorKeepsTheEditionsStates();

private:
    /// Applies the rights of `role` to the main window as the login does.
    void secureAs(const QString &role);
    TMenuItem *item(const char *name) const;
    /// The item and every menu above it are enabled and shown.
    static bool reachable(const TMenuItem *item);

    programtest::OpenProgram m_program;
};

void AppMenusTest::initTestCase()
{
    m_program.open();
}

void AppMenusTest::cleanupTestCase()
{
    m_program.close();
}

void AppMenusTest::secureAs(const QString &role)
{
    QString master;
    m_program.connection->SetCurrentRole(role);
    m_program.connection->LoadRoles(role, master);
    m_program.connection->SetDataControls(m_program.form, false, false);
}

TMenuItem *AppMenusTest::item(const char *name) const
{
    return m_program.form->findChild<TMenuItem *>(QString::fromLatin1(name));
}

bool AppMenusTest::reachable(const TMenuItem *item)
{
    for (const TMenuItem *at = item; at && at->Parent(); at = at->Parent()) {
        if (!at->Enabled() || !at->Visible())
            return false;
    }
    return true;
}

void AppMenusTest::builtWindowsReachableForTheClerk_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    const std::pair<const char *, const char *> rows[] = {
        {"AutomaticActivities1", "TAutoActivityChoiceForm"},
        {"AutomaticCharges1", "TAutoChargeChoiceForm"},
        {"AutomaticChecks1", "TAutoCheckChoiceForm"},
        {"HistoryProcessing1", "TAutoHistoryChoiceForm"},
        {"ReportBatches1", "TAutoReportChoiceForm"},
        {"DeleteChargesBatches1", "TChargesBatchesForm"},
        {"ApplyPayments1", "TApplyPaymentsForm"},
        {"DeleteOldHistory1", "TDelOldHistoryForm"},
        {"Member2", "TMemberForm"},
        {"Committees1", "TCommitteeChoiceForm"},
        {"Officers1", "TOfficeChoiceForm"},
        {"PoliticalDivisions1", "TDivisionChoiceForm"},
        {"Education1", "TEducationTreeForm"},
        {"Events1", "TEventChoiceForm"},
        {"Skills1", "TSkillChoiceForm"},
        {"EventOrganizing1", "TOrgEventChoiceForm"},
        {"ManageStewards1", "TStewardForm"},
        {"Directory1", "TDirectoryForm"},
        {"Reminders1", "TReminderForm"},
        {"ToDo1", "TTaskForm"},
        {"Processes1", "TProcessForm"},
        {"ReminderSetup1", "TReminderChoiceForm"},
        {"NoticeSetup1", "TNoticeChoiceForm"},
    };
    for (const auto &[name, window] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(window);
}

void AppMenusTest::builtWindowsReachableForTheClerk()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    QVERIFY2(FindFormType(window), qPrintable(window + QStringLiteral(" is not registered")));
    secureAs(QStringLiteral("CLERK"));
    TMenuItem *menuItem = m_program.form->findChild<TMenuItem *>(item);
    QVERIFY(menuItem);
    QVERIFY2(reachable(menuItem), qPrintable(item));
    // The clerk's own rows still hide the administrator's tools.
    QVERIFY(!this->item("Security1")->Visible());
}

void AppMenusTest::administratorKeepsTheEditionsStates()
{
    // A window logged in as the administrator: the rights are not applied to this role, so the
    // rows that open the office's windows to the clerk do not reach it.
    std::unique_ptr<TMainForm> form(new TMainForm());
    QString master;
    m_program.connection->SetCurrentRole(QStringLiteral("ADM"));
    m_program.connection->LoadRoles(QStringLiteral("ADM"), master);
    m_program.connection->SetDataControls(form.get(), false, false);
    const auto named = [&](const char *name) {
        return form->findChild<TMenuItem *>(QString::fromLatin1(name));
    };
    QVERIFY(!named("Committees1")->Enabled());
    QVERIFY(!named("BulkProcessing1")->Visible());
    QVERIFY(named("Security1")->Visible());
    QVERIFY(reachable(named("Batches1")));
}

QTEST_MAIN(AppMenusTest)
#include "tst_app_menus.moc"
