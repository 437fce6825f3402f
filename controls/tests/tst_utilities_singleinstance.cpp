/*
 * Checks that a later start of a program finds the first one and hands over to it, using several
 * guards inside one process. init gives each test its own directory and socket name, and the
 * guards that makeGuard builds within a test share them, so they compete as copies of one program
 * would. Two more tests cover the registry setting that allows several copies and the handler that
 * brings the main form back.
 */
#include "controls/MultipleInstances.h"
#include "controls/core/SingleInstanceGuard.h"
#include "platform/core/Registry.h"
#include "platform/ui/Forms.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartHandsOver();
    void severalCopiesAllowed();
    void lockOfACrashedCopyIsTakenOver();
    void firstCopyEndingFreesTheName();
    void allowMultipleAppsSetting_data();
    void allowMultipleAppsSetting();
    void activationRestoresTheMainForm();

private:
    std::unique_ptr<TSingleInstanceGuard> makeGuard() const
    {
        return std::make_unique<TSingleInstanceGuard>(
            TSingleInstanceGuard::DefaultName(), m_socketName,
            m_dir->filePath(QStringLiteral("guard.lock")));
    }

    // Holds the lock file and, for the setting test, the registry storage. Resetting the pointer
    // removes the directory from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_socketName;
};

void SingleInstanceTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The random part keeps test runs that overlap from reaching each other's socket.
    m_socketName = QStringLiteral("th-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

void SingleInstanceTest::cleanup()
{
    // The storage directory is static state of TRegistry and would outlive the test, so it is
    // cleared before the directory it may point to is removed.
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

void SingleInstanceTest::secondStartHandsOver()
{
    auto first = makeGuard();
    int activations = 0;
    first->OnActivate = [&activations] { ++activations; };
    QCOMPARE(first->Start(false), TSingleInstanceGuard::srFirstInstance);
    QVERIFY(first->Listening());

    auto second = makeGuard();
    bool secondActivated = false;
    second->OnActivate = [&secondActivated] { secondActivated = true; };
    QCOMPARE(second->Start(false), TSingleInstanceGuard::srHandedOver);
    QVERIFY(!second->Listening());
    // The first guard lives in this thread and may not have seen the request when Start returns,
    // so the check keeps the event loop turning until the count is right.
    QTRY_COMPARE(activations, 1);

    // Another start shows that the first guard goes on listening after a handover.
    auto third = makeGuard();
    QCOMPARE(third->Start(false), TSingleInstanceGuard::srHandedOver);
    QTRY_COMPARE(activations, 2);
    QVERIFY(!secondActivated);
}

void SingleInstanceTest::severalCopiesAllowed()
{
    auto first = makeGuard();
    int activations = 0;
    first->OnActivate = [&activations] { ++activations; };
    // The first start takes the guard even when several copies are allowed; that is why the third
    // start below has a copy to hand over to.
    QCOMPARE(first->Start(true), TSingleInstanceGuard::srFirstInstance);
    auto second = makeGuard();
    QCOMPARE(second->Start(true), TSingleInstanceGuard::srAllowed);
    // A copy that may not run beside the others still hands over to the guarded one.
    auto third = makeGuard();
    QCOMPARE(third->Start(false), TSingleInstanceGuard::srHandedOver);
    QTRY_COMPARE(activations, 1);
}

void SingleInstanceTest::lockOfACrashedCopyIsTakenOver()
{
    // The lock file of a copy whose process is gone, on this machine.
    QFile lock(m_dir->filePath(QStringLiteral("guard.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Three lines: process number, program name and host name. 0x7ffffff0 is 2147483632, a number
    // no running process is expected to have, and the local host name places that process on this
    // machine.
    lock.write(QByteArray::number(0x7ffffff0) + '\n' +
               QCoreApplication::applicationName().toUtf8() + '\n' +
               QHostInfo::localHostName().toUtf8() + '\n');
    // Closing writes the buffered lines to disk, where the guard has to find them.
    lock.close();

    auto guard = makeGuard();
    QCOMPARE(guard->Start(false), TSingleInstanceGuard::srFirstInstance);
}

void SingleInstanceTest::firstCopyEndingFreesTheName()
{
    auto first = makeGuard();
    QCOMPARE(first->Start(false), TSingleInstanceGuard::srFirstInstance);
    // Destroying the guard must be enough to free the name; no separate stop call is made.
    first.reset();
    auto second = makeGuard();
    QCOMPARE(second->Start(false), TSingleInstanceGuard::srFirstInstance);
}

void SingleInstanceTest::allowMultipleAppsSetting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("one") << "/opt/tallyhall"
                         << "1" << true;
    // The directory and everything after the first dot are dropped, so this path reads the key of
    // tallyhall.
    QTest::newRow("name up to the first dot") << "C:\\bin\\tallyhall.ex.exe"
                                              << "1" << true;
    QTest::newRow("other text") << "tallyhall"
                                << "yes" << false;
    // An empty value means that the test writes nothing, so this row covers an absent key.
    QTest::newRow("missing") << "tallyhall"
                             << "" << false;
    // The value is written under tallyhall whatever the program is, so otherprog must not find it.
    QTest::newRow("another program's key") << "otherprog"
                                           << "1" << false;
}

void SingleInstanceTest::allowMultipleAppsSetting()
{
    QFETCH(QString, program);
    QFETCH(QString, value);
    QFETCH(bool, allowed);
    // This comes before the first registry access, so that reading and writing both happen in the
    // temporary directory.
    TRegistry::SetStorageDirectory(m_dir->path());
    if (!value.isEmpty()) {
        TRegistry reg;
        QVERIFY(reg.OpenKey(
            QStringLiteral("\\Software\\ZBV\\Tallyhall\\tallyhall\\Options\\Startup"), true));
        reg.WriteString(QStringLiteral("AllowMultipleApps"), value);
        reg.CloseKey();
    }
    QCOMPARE(AllowMultipleApps(program), allowed);
}

void SingleInstanceTest::activationRestoresTheMainForm()
{
    TForm *form = TForm::Create<TForm>(nullptr);
    Application->SetMainForm(form);
    form->show();
    form->SetWindowState(wsMinimized);
    QCOMPARE(form->WindowState(), wsMinimized);

    auto first = makeGuard();
    first->OnActivate = ActivateMainForm;
    QCOMPARE(first->Start(false), TSingleInstanceGuard::srFirstInstance);
    // The second guard is a temporary and gone by the next statement; its request must still reach
    // the first one.
    QCOMPARE(makeGuard()->Start(false), TSingleInstanceGuard::srHandedOver);
    QTRY_COMPARE(form->WindowState(), wsNormal);
    QVERIFY(form->isVisible());
    // Taken out before the delete, so that Application is not left with a pointer to a deleted
    // form.
    Application->SetMainForm(nullptr);
    delete form;
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_utilities_singleinstance.moc"
