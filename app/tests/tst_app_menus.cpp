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
    void administratorsWindowsOnlyForAdministrators_data();
    void administratorsWindowsOnlyForAdministrators();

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

void AppMenusTest::administratorsWindowsOnlyForAdministrators_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("clerk") << QStringLiteral("CLERK") << false;
    QTest::newRow("administrator") << QStringLiteral("ADM") << true;
    // After the clerk, as a role change does.
    QTest::newRow("clerk, then administrator") << QStringLiteral("CLERK,ADM") << true;
}

/// The windows that refuse everyone but an administrator are not offered to other roles, even
/// where the role's rights rows open them; a user opens the menu before reaching them.
void AppMenusTest::administratorsWindowsOnlyForAdministrators()
{
    QFETCH(QString, role);
    QFETCH(bool, reachable);
    std::unique_ptr<TMainForm> form(TForm::Create<TMainForm>(nullptr));
    AppDB = m_program.connection.get();
    const auto unassign = qScopeGuard([] { AppDB = nullptr; });
    for (const QString &one : role.split(u',')) {
        QString master;
        m_program.connection->SetCurrentRole(one);
        m_program.connection->LoadRoles(one, master);
        m_program.connection->SetDataControls(form.get(), false, false);
        for (const char *menu : {"Dues1", "Maintenance1", "Tools1"})
            emit form->findChild<TMenuItem *>(QString::fromLatin1(menu))->SubMenu()->aboutToShow();
    }
    // The edition hides Maintenance from the administrator; its command itself stays enabled.
    for (const char *name : {"DeleteOldHistory1", "GeneratedCodes1"}) {
        const TMenuItem *item = form->findChild<TMenuItem *>(QString::fromLatin1(name));
        QVERIFY2(reachable ? item->Enabled() : !AppMenusTest::reachable(item), name);
    }
    QCOMPARE(
        AppMenusTest::reachable(form->findChild<TMenuItem *>(QStringLiteral("GeneratedCodes1"))),
        reachable);
}

QTEST_MAIN(AppMenusTest)
#include "tst_app_menus.moc"
