// The "Flexible File Import" window on a real embedded database: the layout list, the
// dropped file, and the Process button's questions and outcome with rejected lines; the file's
// encoding told in the outcome, and a file of no one encoding refused with its line.

#include "controls/frmProgress.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "imports/FlexImport.h"
#include "imports/ManageFlexImport.h"
#include "imports/core/FlexImportEngine.h"
#include "members/core/MemberDuesServices.h"
#include "platform/core/FileReaders.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

using testsupport::TestDatabase;

namespace tst_imp_flex_window {

// Writes the text as UTF-8 with its line ends untouched, so a window reading such a file is
// expected to report "Read as UTF-8". The file closes when the function returns, which puts the
// content on disk before the form opens it. A failed QVERIFY leaves this helper, not the test that
// called it.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace tst_imp_flex_window

using namespace tst_imp_flex_window;

namespace impflexwindow {

/// Saves a picture of `widget` into the folder TH_SCREENSHOT_DIR names; nothing without one.
void saveScreenshot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(name));
}

} // namespace impflexwindow

using impflexwindow::saveScreenshot;

// The tests share one database and the PHONES layout made in initTestCase, while the member row
// and the files are renewed before each test. A test that adds a layout has to take it away again,
// because others compare the whole layout list or its length.
class TestImpFlexWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void processAsksAndUpdates_data();
    void processAsksAndUpdates();
    void manageListsAndWritesLayouts();
    void fileEncodings_data();
    void fileEncodings();
    void failingLinesGoToAFile();
    void cancelKeepsWholeLinesAndSaysSo();

private:
    void exec(const QString &sql);
    QString value(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    // A second attachment beside the one the window works on. What value() reads through it has
    // therefore been committed by the window, not merely held in a dataset.
    fb::Attachment m_admin;
    std::unique_ptr<facadetest::Connected> m_c;
    ScriptedPromptService m_prompts;
    // Declared after m_prompts, so it is destroyed first and does not outlive the scripted service
    // it refers to.
    std::unique_ptr<PromptServiceScope> m_scope;
    QTemporaryDir m_dir;
};

// The prompt scope is set up before the tests create a form, so the questions a form asks reach
// m_prompts. The PHONES layout skips one line, the header, and its positions count from 0:
// position 0 is MEMBER_ID and position 1 is HOME_PHONE.
void TestImpFlexWindow::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION (IMPORT_NAME, SKIP_LINE_COUNT) values "
                        "('PHONES', 1)"));
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
                        "TARGET_FIELD_NAME) values ('PHONES', 0, 'MEMBER_ID')"));
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
                        "TARGET_FIELD_NAME) values ('PHONES', 1, 'HOME_PHONE')"));
}

// Undoes initTestCase in reverse: the prompt scope goes first, then both connections, and the
// database they are attached to goes last.
void TestImpFlexWindow::cleanupTestCase()
{
    m_scope.reset();
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

void TestImpFlexWindow::init()
{
    m_prompts.clear();
    exec(QStringLiteral("delete from MEMBER"));
    exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                        "HOME_PHONE) values (1, '123-45-6789', 'Lee', '555-0000')"));
    for (const QString &file : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::remove(m_dir.filePath(file));
}

// Commits at once in a transaction of its own, since the window's connection cannot see the change
// before that.
void TestImpFlexWindow::exec(const QString &sql)
{
    fb::Transaction t(m_admin);
    m_admin.executeImmediate(t, sql);
    t.commit();
}

// Starts a new transaction for the read, so it sees what the window has committed up to this
// moment.
QString TestImpFlexWindow::value(const QString &sql)
{
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, {}).toString();
}

void TestImpFlexWindow::processAsksAndUpdates_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("continue") << true;
    QTest::newRow("stop") << false;
}

// The file has one good line and one with the number 12345, which the check rejects. Answering Yes
// imports the good line, and the phone becomes 555-9999. Answering No leaves 555-0000 and brings a
// second question, whether to view the error file.
void TestImpFlexWindow::processAsksAndUpdates()
{
    QFETCH(bool, goOn);
    const QString file = m_dir.filePath(QStringLiteral("members.csv"));
    writeFile(file, QStringLiteral("ID,PHONE\n123456789,555-9999\n12345,555-1111\n"));
    TFlexImportForm form;
    form.show();
    QCOMPARE(form.ImportCombo->Items(), QStringList{QStringLiteral("PHONES")});
    QVERIFY(!form.ProcessBtn->isEnabled());
    form.ImportCombo->SetItemIndex(0);
    // The index is set from code and no list is opened, so the test calls the close-up handler
    // itself. That step is what the Process button is expected to wait for.
    form.ImportComboCloseUp(form.ImportCombo);
    QVERIFY(form.ProcessBtn->isEnabled());
    // Two paths are dropped and the first is taken; other.csv does not even exist.
    form.DropFileTargetDrop({file, m_dir.filePath(QStringLiteral("other.csv"))});
    QCOMPARE(form.FileEdit->Text(), file);
    // Taken in the "stop" row alone, so the two rows do not write the same picture twice.
    if (!goOn)
        saveScreenshot(form, QStringLiteral("imp_flex_import.png"));

    const QString errorFile = m_dir.filePath(QStringLiteral("members_Error.csv"));
    // The answers are scripted before the click because the questions come up while mouseClick is
    // still running. A question without a script shows in unexpectedCount, and a scripted one that
    // was not asked shows in pendingCount.
    m_prompts.expectMessage(goOn ? mrYes : mrNo,
                            QStringLiteral("1 records will be rejected.  These records have been "
                                           "saved to an error file : ") +
                                errorFile + QStringLiteral(".  Continue?"));
    if (goOn)
        m_prompts.expectMessage(mrOk, QStringLiteral("1 records processed\nRead as UTF-8."));
    else
        m_prompts.expectMessage(mrNo, fleximport_messages::SViewErrorFile);
    QTest::mouseClick(form.ProcessBtn, Qt::LeftButton);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    // Compared in both rows: the error file is written before the question, so answering No does
    // not take it back. The skipped header line is kept and gains an Error column, and the
    // rejected line gains its reason.
    QCOMPARE(
        ReadFlexImportFile(errorFile),
        QStringList({QStringLiteral("ID,PHONE,Error"),
                     QStringLiteral("12345,555-1111,") + fleximport_messages::SNotValidMemberId}));
    QCOMPARE(value(QStringLiteral("select HOME_PHONE from MEMBER where MEMBER_TABLE_ID = 1")),
             goOn ? QStringLiteral("555-9999") : QStringLiteral("555-0000"));
}

// Checks that the detail rows follow the current layout: two for PHONES, none for a layout just
// added. The first count relies on PHONES being the sole layout in the table.
void TestImpFlexWindow::manageListsAndWritesLayouts()
{
    TManageFlexImportForm form;
    form.show();
    QVERIFY(form.LayoutSDS->Active());
    QCOMPARE(form.LayoutSDS->RecordCount(), 1);
    QCOMPARE(form.LayoutSDS->FieldByName(QStringLiteral("ALLOW_NEW_MEMBER"))->DisplayLabel(),
             QStringLiteral("Allow New Member"));
    // The details follow the current layout.
    QCOMPARE(form.DetailSDS->RecordCount(), 2);
    saveScreenshot(form, QStringLiteral("imp_manage_imports.png"));

    form.LayoutSDS->Append();
    form.LayoutSDS->FieldByName(QStringLiteral("IMPORT_NAME"))->SetAsString(QStringLiteral("DUES"));
    form.LayoutSDS->FieldByName(QStringLiteral("DELIMITOR"))->SetAsString(QStringLiteral(";"));
    form.LayoutSDS->Post();
    // Read through the other attachment, so Post must have stored and committed the row, not just
    // changed the dataset.
    QCOMPARE(value(QStringLiteral("select DELIMITOR from IMPORT_SPECIFICATION where IMPORT_NAME "
                                  "= 'DUES'")),
             QStringLiteral(";"));
    QCOMPARE(form.DetailSDS->RecordCount(), 0);
    // Other tests expect PHONES to be the only layout, or the one at index 0.
    exec(QStringLiteral("delete from IMPORT_SPECIFICATION where IMPORT_NAME = 'DUES'"));
}

void TestImpFlexWindow::fileEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");

    const QByteArray header("ID,NAME\r\n");
    const QString name = QString::fromUtf8("M\u00FCller-Fran\u00E7ois");
    // The accented letters are the single bytes FC and E7 here. FC cannot occur in UTF-8, so these
    // bytes cannot pass for it.
    QTest::newRow("Windows-1252") << header + "123456789,M\xFCller-Fran\xE7ois\r\n"
                                  << QStringLiteral("1 records processed\nRead as Windows-1252.")
                                  << name;
    QTest::newRow("UTF-8") << header + "123456789," + name.toUtf8() + "\r\n"
                           << QStringLiteral("1 records processed\nRead as UTF-8.") << name;
    // One line saved from another program into a UTF-8 file.
    QTest::newRow("UTF-8 with a Windows-1252 line")
        << header + "123456789," + name.toUtf8() + "\r\n123456789,Fran\xE7ois\r\n"
        << filereaders_messages::UnknownEncoding(3) << QStringLiteral("Lee");
}

void TestImpFlexWindow::fileEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION (IMPORT_NAME, SKIP_LINE_COUNT) values "
                        "('NAMES', 1)"));
    // Set up right after the layout row, so an early return from a failed check still removes it.
    // The detail rows are deleted before the layout they belong to.
    const auto dropLayout = qScopeGuard([this] {
        exec(QStringLiteral("delete from IMPORT_SPECIFICATION_DETAIL where IMPORT_NAME = 'NAMES'"));
        exec(QStringLiteral("delete from IMPORT_SPECIFICATION where IMPORT_NAME = 'NAMES'"));
    });
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
                        "TARGET_FIELD_NAME) values ('NAMES', 0, 'MEMBER_ID')"));
    exec(QStringLiteral("insert into IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
                        "TARGET_FIELD_NAME) values ('NAMES', 1, 'LAST_NAME_MIXED')"));
    const QString file = m_dir.filePath(QStringLiteral("names.csv"));
    // Written byte for byte, because writeFile would encode the text as UTF-8 and undo the point
    // of the test. It is closed by hand since the object lives on while the window reads the file.
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    TFlexImportForm form;
    form.show();
    // NAMES comes ahead of PHONES in the list, so index 0 picks it below.
    QCOMPARE(form.ImportCombo->Items().first(), QStringLiteral("NAMES"));
    form.ImportCombo->SetItemIndex(0);
    form.ImportComboCloseUp(form.ImportCombo);
    form.DropFileTargetDrop({file});
    m_prompts.expectMessage(mrOk, message);
    QTest::mouseClick(form.ProcessBtn, Qt::LeftButton);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(value(QStringLiteral("select LAST_NAME_MIXED from MEMBER where MEMBER_TABLE_ID = 1")),
             stored);
    // Holds for the refused file too: it is turned down as a whole, with no lines set apart in an
    // error file.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("names_Error.csv"))));
}

// Both lines name the same member. The first update has to survive the failure of the second, so
// the phone ends as 555-9999.
void TestImpFlexWindow::failingLinesGoToAFile()
{
    // The second line's phone is longer than the column: the engine refuses it in the update
    // pass, which the check pass cannot know. The message names the file, the file holds the line.
    const QString file = m_dir.filePath(QStringLiteral("members.csv"));
    const QString tooLong = QStringLiteral("123456789,5550000000000000000000001");
    writeFile(file, QStringLiteral("ID,PHONE\n123456789,555-9999\n") + tooLong + '\n');
    TFlexImportForm form;
    form.show();
    form.ImportCombo->SetItemIndex(0);
    form.ImportComboCloseUp(form.ImportCombo);
    form.DropFileTargetDrop({file});
    const QString failedFile = m_dir.filePath(QStringLiteral("members_Error.csv"));
    // A single message is scripted: the check pass rejects nothing, so no "Continue?" comes first.
    // The failed line is reported beside the one processed.
    m_prompts.expectMessage(mrOk, QStringLiteral("1 records processed\nRead as UTF-8.\n\n1 lines "
                                                 "could not be imported. They have been saved "
                                                 "with their reasons to ") +
                                      failedFile);
    QTest::mouseClick(form.ProcessBtn, Qt::LeftButton);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    const QStringList saved = ReadFlexImportFile(failedFile);
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0), QStringLiteral("ID,PHONE,Error"));
    // The line is compared in full but only the start of the engine's reason, whose further text
    // is left open.
    QVERIFY2(saved.at(1).startsWith(tooLong + QStringLiteral(",arithmetic exception")),
             qPrintable(saved.at(1)));
    QCOMPARE(value(QStringLiteral("select HOME_PHONE from MEMBER where MEMBER_TABLE_ID = 1")),
             QStringLiteral("555-9999"));
}

void TestImpFlexWindow::cancelKeepsWholeLinesAndSaysSo()
{
    // The audit of the first line holds the pass until the progress dialog's Cancel has been
    // pressed: the window keeps turning its events meanwhile, and the run stops after that line.
    const QString file = m_dir.filePath(QStringLiteral("members.csv"));
    // Three different phones for one member, so the value stored at the end tells which line was
    // the last to be applied.
    writeFile(file, QStringLiteral("ID,PHONE\n123456789,555-1\n123456789,555-2\n"
                                   "123456789,555-3\n"));
    const members::MemberDuesServices saved = members::GetMemberDuesServices();
    // The hook below holds references to locals of this method, so it must not stay installed
    // after the return. The guard puts the former services back on an early return too.
    const auto restore = qScopeGuard([&saved] { members::SetMemberDuesServices(saved); });
    QSemaphore gate;
    // Atomic because the hook sets it while the window's thread, where the timer runs, reads it.
    std::atomic<bool> held{false};
    members::MemberDuesServices holding;
    holding.PrepareAuditTransaction = [&](int) {
        held = true;
        // The wait ends after ten seconds even without a release, so a Cancel that is not pressed
        // makes the test fail instead of hanging.
        gate.tryAcquire(1, 10000);
    };
    members::SetMemberDuesServices(holding);

    int ticks = 0;
    bool pressed = false;
    QTimer poll;
    poll.setInterval(5);
    // Runs on the window's thread during the import. It does nothing until the hook has been
    // reached, presses Cancel once, and only then releases the gate, so the request is in place
    // before the first line is finished.
    connect(&poll, &QTimer::timeout, this, [&] {
        ++ticks;
        if (pressed || !held)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<TfrmProgress *>(widget); dialog && dialog->isVisible()) {
                QTest::mouseClick(dialog->bbClose, Qt::LeftButton);
                pressed = true;
                gate.release();
            }
    });
    // Started before the click, since mouseClick does not return until the run is over.
    poll.start();

    TFlexImportForm form;
    form.show();
    form.ImportCombo->SetItemIndex(0);
    form.ImportComboCloseUp(form.ImportCombo);
    form.DropFileTargetDrop({file});
    m_prompts.expectMessage(mrOk, QStringLiteral("1 records processed\nCancelled after line 2 of "
                                                 "4: the lines after it were not imported.\n"
                                                 "Read as UTF-8."));
    QTest::mouseClick(form.ProcessBtn, Qt::LeftButton);
    poll.stop();
    QVERIFY(pressed);
    // More than one tick shows that the window kept handling its events while the import was being
    // held.
    QVERIFY(ticks > 1);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(value(QStringLiteral("select HOME_PHONE from MEMBER where MEMBER_TABLE_ID = 1")),
             QStringLiteral("555-1"));
}

// Supplies the QApplication that the forms and their widgets need.
QTEST_MAIN(TestImpFlexWindow)
#include "tst_imp_flex_window.moc"
