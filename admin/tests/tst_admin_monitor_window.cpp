// The connected-users window on a real database: what each mode shows, logging a user off only
// after a typed capital YES, and the statements of the chosen connection.

#include "admin/DatabaseAdminInstall.h"
#include "admin/MonitorForm.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilControls.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QSplitter>
#include <QTableWidget>
#include <QtTest>

namespace tst_admin_monitor_window {

/// The grid row of a connection, -1 when it is not listed.
int rowOf(QTableWidget *grid, std::int64_t connectionId)
{
    // The connection id is compared as decimal text in column 4. item() returns null for a cell
    // without an item, so every listed row must have one there.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 4)->text() == QString::number(connectionId))
            return r;
    // The log-off test reads this negative value as proof that the connection has left the list.
    return -1;
}

std::int64_t connectionIdOf(fb::Attachment &attachment)
{
    fb::Transaction transaction(attachment);
    return attachment.attachmentId(transaction);
}

} // namespace tst_admin_monitor_window

using namespace tst_admin_monitor_window;

// One database and one facade connection serve all the tests. Each test opens its own window with
// open(), and cleanup() deletes it again.
class AdminMonitorWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void modes_data();
    void modes();
    void logOffAsksForCapitalYes_data();
    void logOffAsksForCapitalYes();
    void statementsOfTheChosenConnection();

private:
    TCustMonitorForm *open();
    fb::Attachment attachWorker();

    // Declared before m_connected, so that destruction in reverse order closes the connection
    // before the database object goes.
    testsupport::TestDatabase m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    ScriptedPromptService m_prompts;
    // Becomes null by itself if the form is destroyed elsewhere, so the delete in cleanup() cannot
    // hit the same form twice.
    QPointer<TCustMonitorForm> m_form;
};

void AdminMonitorWindowTest::initTestCase()
{
    // open() looks the form class up by name, so the forms have to be installed before the first
    // test.
    InstallDatabaseAdminForms();
    SetPromptService(&m_prompts);
    m_connected = std::make_unique<facadetest::Connected>(m_db);
}

void AdminMonitorWindowTest::cleanup()
{
    // The window goes before the check, so a prompt raised while it closes is counted too.
    // Deleting null does nothing.
    delete m_form;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    m_prompts.clear();
}

TCustMonitorForm *AdminMonitorWindowTest::open()
{
    m_form = qobject_cast<TCustMonitorForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TMonitorForm")), nullptr));
    // The database is set before Show(), because the tests read the mode and the grid as soon as
    // open() returns.
    m_form->SetDatabase(m_connected->database.get());
    // Emptied so that no follow-up hook runs after a log-off in these tests.
    m_form->Queries()->AfterLogOff = nullptr;
    m_form->Show();
    return m_form;
}

// Makes a second connection to the test database under another user. It lives as long as the
// caller's variable, so the caller decides when it ends.
fb::Attachment AdminMonitorWindowTest::attachWorker()
{
    fb::ConnectionParams params = m_db.params();
    params.user = QStringLiteral("TEMPWORKER");
    fb::Attachment attachment;
    attachment.attach(params);
    return attachment;
}

void AdminMonitorWindowTest::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("logOff");
    QTest::addColumn<bool>("statements");
    // Rights grow from row to row: a user gets neither part, an administrator the log-off
    // controls, and a database administrator the statements as well.
    QTest::newRow("user") << int(mmUser) << false << false;
    QTest::newRow("administrator") << int(mmAdmin) << true << false;
    QTest::newRow("database administrator") << int(mmSystem) << true << true;
}

void AdminMonitorWindowTest::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, logOff);
    QFETCH(bool, statements);
    TCustMonitorForm *form = open();
    QCOMPARE(form->FMonitorMode, mmSystem); // the test connection is SYSDBA's
    // The mode is forced by writing the field. ResetAdminMode() then has to carry it over to the
    // controls.
    form->FMonitorMode = TzbvMonitorMode(mode);
    form->ResetAdminMode();
    // isVisible() is true only when the parents are shown as well, which is why open() shows the
    // window.
    QCOMPARE(form->LogOffUserBtn->isVisible(), logOff);
    QCOMPARE(form->LogOffAllUsersBtn->isVisible(), logOff);
    QCOMPARE(form->UsersGrid->isColumnHidden(3), !logOff);
    QCOMPARE(form->UsersGrid->isColumnHidden(6), !logOff);
    QVERIFY(!form->UsersGrid->isColumnHidden(2));
    QCOMPARE(form->StatementsPanel->isVisible(), statements);
    QCOMPARE(form->HistorySheet->TabVisible(), statements);
}

void AdminMonitorWindowTest::logOffAsksForCapitalYes_data()
{
    // A QVariant, because an invalid one can stand for a cancelled input, which is not the same as
    // an empty answer.
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("loggedOff");
    QTest::addColumn<QString>("message");
    QTest::newRow("YES") << QVariant(QStringLiteral("YES")) << true << QString();
    QTest::newRow("lower case") << QVariant(QStringLiteral("yes")) << false
                                << genutil_controls_messages::STypeYesToConfirm;
    QTest::newRow("cancelled") << QVariant() << false << genutil_controls_messages::SActionCanceled;
}

void AdminMonitorWindowTest::logOffAsksForCapitalYes()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, loggedOff);
    QFETCH(QString, message);
    // Attached before the window opens, so that its row is there when the grid is first filled.
    fb::Attachment worker = attachWorker();
    const std::int64_t id = connectionIdOf(worker);
    TCustMonitorForm *form = open();
    const int row = rowOf(form->UsersGrid, id);
    QVERIFY(row >= 0);
    QCOMPARE(form->UsersGrid->item(row, 0)->text(), QStringLiteral("EXTERNAL"));
    form->UsersGrid->selectRow(row);

    // The answers are queued before the click, since the prompts come up while mouseClick() is
    // still running.
    m_prompts.expectInput(answer.isValid() ? std::optional<QString>(answer.toString())
                                           : std::nullopt);
    if (!message.isEmpty())
        m_prompts.expectMessage(mrOk, message);
    QTest::mouseClick(form->LogOffUserBtn, Qt::LeftButton);
    // The result is checked from both ends: the worker's own connection and the refreshed grid.
    // The window's own connection must stay listed in every case.
    QCOMPARE(worker.isConnected(), !loggedOff);
    QCOMPARE(rowOf(form->UsersGrid, id) < 0, loggedOff);
    QVERIFY(rowOf(form->UsersGrid, connectionIdOf(m_connected->database->Attachment())) >= 0);
}

void AdminMonitorWindowTest::statementsOfTheChosenConnection()
{
    fb::Attachment worker = attachWorker();
    fb::Transaction transaction(worker);
    // Prepared but never opened, so it counts as inactive. The other statement has an open cursor
    // and is active.
    fb::Statement idle(worker, transaction, QStringLiteral("select 2 from rdb$database"));
    fb::Statement running(worker, transaction,
                          QStringLiteral("select rdb$relation_name from rdb$relations"));
    fb::ResultSet cursor = running.openCursor();
    // One fetch from a table with many rows leaves the cursor open while the window reads the
    // statements.
    QVERIFY(cursor.fetchNext());

    TCustMonitorForm *form = open();
    form->UsersGrid->selectRow(rowOf(form->UsersGrid, connectionIdOf(worker)));
    QCOMPARE(form->StatementsGrid->rowCount(), 1);
    QVERIFY(form->StatementsGrid->item(0, 0)->text().contains(QStringLiteral("rdb$relations")));
    // With the filter on, one row is listed; taking it off brings in the idle statement and makes
    // two.
    form->ActiveOnlyCB->SetChecked(false);
    QCOMPARE(form->StatementsGrid->rowCount(), 2);

    form->resize(820, 560);
    // Lets the new size reach the layout before the picture is taken.
    QCoreApplication::processEvents();
    const QString dir = qEnvironmentVariable("TH_SHOTS_DIR");
    if (!dir.isEmpty())
        QVERIFY(form->grab().save(dir + "/adm-users.png"));
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(AdminMonitorWindowTest)
#include "tst_admin_monitor_window.moc"
