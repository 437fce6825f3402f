// "Standard Reports" on an embedded database: the report list control (captions, selections,
// copying into the batch, groups by name), the manager's tabs from the catalogue, batches
// loaded, saved and run on schedule through the installed manager service into a recording
// report pack, the catalogue editor (report files, checks, a used tab deleted) and the report
// e-mail dialog; and a picture of the window.

#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/CustReportManager.h"
#include "output/ReportEmail.h"
#include "output/ReportListing.h"
#include "output/ReportManager.h"
#include "output/tests/FakePrinterSystem.h"
#include "output/tests/ReportManagerUiSupport.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "processes/core/ReportBatch.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace msg = output::report_manager_messages;

namespace {

/// A report of the recording pack: what was loaded and how it was printed.
struct PrintRecord
{
    QString file, device, printer;
    // Starts as true so that the false expected from a batch can only come from a call to
    // SetShowPrintDialog().
    bool dialog = true;
};

// Setters gather the settings in one record, and Print() adds a copy of it to the log. The setters
// with empty bodies accept their value without recording it, so a test can check only the file,
// the device, the printer and the dialog flag.
class RecordingReport : public IReportPackReport
{
public:
    // The log is held by reference and belongs to the pack, so the pack must outlive the reports
    // it has created.
    explicit RecordingReport(QList<PrintRecord> &log) : m_log(log) {}
    QString TemplateFileName() const override { return m_record.file; }
    void SetTemplateFileName(const QString &FileName) override { m_record.file = FileName; }
    void NewTemplate() override {}
    void LoadTemplate() override {}
    void SetPrinterName(const QString &PrinterName) override { m_record.printer = PrinterName; }
    QString PrinterName() const override { return m_record.printer; }
    void SetPrinterPort(const QString &) override {}
    void SetShowPrintDialog(bool Value) override { m_record.dialog = Value; }
    void SetDeviceType(const QString &Device) override { m_record.device = Device; }
    QString DeviceType() const override { return m_record.device; }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &) override {}
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void Print() override { m_log.append(m_record); }
    // A report that never counts as modified gives its user no reason to ask about saving the
    // layout.
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &) override {}
    // Points into the report itself; the pointer is valid only as long as the report lives.
    IRBSQL *FirstQueryViewSQL() override { return &m_sql; }

private:
    class QueryLines : public IRBSQL
    {
    public:
        QStringList SQLText() const override { return lines; }
        void SetSQLText(const QStringList &Text) override { lines = Text; }
        // Two lines are the whole query, so index 1 is the last one that can be edited. The test
        // of EditRBSQL() replaces it and then asks for index 5, which does not exist.
        QStringList lines{QStringLiteral("SELECT *"), QStringLiteral("FROM MEMBER")};
    };
    QList<PrintRecord> &m_log;
    PrintRecord m_record;
    QueryLines m_sql;
};

// Every report made here writes to the same list, so the list holds the prints of all reports in
// the order they were made. Designer and archive calls are accepted and ignored.
class RecordingPack : public IReportPackEngine
{
public:
    std::shared_ptr<IReportPackReport> CreateReport() override
    {
        return std::make_shared<RecordingReport>(printed);
    }
    void OpenDesigner(const TRBDesignRequest &) override {}
    void PrintArchive(const QString &, const QString &, int) override {}
    IRBSQL *PipelineSQL(QObject *, const QString &) override { return nullptr; }
    QList<PrintRecord> printed;
};

/// The manager with the test's report folders.
class TestManager : public TReportManagerForm
{
public:
    TestManager(QWidget *owner, const output::ReportFolders &folders)
        : TReportManagerForm(owner), m_folders(folders)
    {
    }

protected:
    // Puts the folders of the test in place of configured ones. A virtual call made from the base
    // constructor would not reach this override, and m_folders is not set by then either, so it
    // has to be called after construction.
    void ReadFolders() override
    {
        Folders = m_folders;
        // The custom folder is written without a slash at its end, so one is added here.
        ImportExportDirectory = m_folders.Custom + QLatin1Char('/');
    }

private:
    output::ReportFolders m_folders;
};

void writeManagerFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

/// Selects exactly these lines of a list.
void selectLines(TListView *view, const QList<int> &rows)
{
    // The old selection is cleared first, since setSelected(true) only adds lines. The lines are
    // then selected one after another, so the list may report several changes before the final
    // selection stands.
    view->clearSelection();
    for (int row : rows)
        view->Items(row)->setSelected(true);
}

} // namespace

// The database, the main window, the fake printers and the recording pack are made once. The
// catalogue rows, INIForm and FormUtility are renewed before each test, and the manager is opened
// by the test itself. Tests may therefore change the catalogue freely, but files written to the
// folders stay for the tests that follow.
class OutputReportManagerUiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listControlCaptions_data();
    void listControlCaptions();
    void listControlCopiesAndGroups();
    void catalogueOnTabs();
    void batchLoadAndSave();
    void batchCopiesChecked();
    void scheduledBatchPrints();
    void listingEditorFilesAndChecks();
    void deletingUsedTabMovesReports();
    void emailAddsMemberWithoutAddress();
    void screenshot();

private:
    TestManager *openManager();
    QString value(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    QTemporaryDir m_files;
    output::ReportFolders m_reportFolders;
    ScriptedPromptService m_prompts;
    RecordingPack m_pack;
    std::unique_ptr<outputtest::FakePrinterSystem> m_printers;
    QStringList m_errors;
    TForm *m_main = nullptr;
    // Turns null by itself when the form is deleted, so cleanup() can tell whether there is still
    // a manager to free.
    QPointer<TestManager> m_manager;
};

// Reads through a new attachment and transaction, so it sees only what the code under test has
// committed. Null becomes "<null>" to keep it apart from an empty text, and trimming removes the
// padding of fixed-length columns.
QString OutputReportManagerUiTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString().trimmed();
}

void OutputReportManagerUiTest::initTestCase()
{
    InstallReportManager();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Registry values go to a temporary folder, so the test neither reads nor changes the settings
    // of the person who runs it.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    SetReportPackEngine(&m_pack);
    m_printers = std::make_unique<outputtest::FakePrinterSystem>();
    m_printers->add(QStringLiteral("Office"));
    m_printers->SetPrinterIndex(0);
    // Exceptions that reach the application's handler are collected as text instead of being shown
    // in a window that would wait for an answer.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // AppDB is a plain pointer to the connection; the unique_ptr stays the owner, so AppDB is
    // usable only while m_connection holds the object.
    AppDB = m_connection.get();

    m_reportFolders = outputtest::makeReportFolders(m_files);
    // Only "Arrears.rtm" lies in the custom folder. The tests of printing rely on that when they
    // expect one path below custom and the other below standard.
    for (const char *file :
         {"custom/Arrears.rtm", "standard/Summary.rtm", "standard/Roster.rtm", "standard/Paid.rtm"})
        writeManagerFile(m_files.filePath(QLatin1String(file)), "layout");

    m_main = outputtest::showMainFrame();
}

void OutputReportManagerUiTest::cleanupTestCase()
{
    outputtest::closeReportManagerProgram(m_main, m_printers, m_connection);
}

void OutputReportManagerUiTest::init()
{
    // The catalogue is built anew each time, so a tab deleted or a file name changed by one test
    // does not reach the next.
    run(*m_db, QStringLiteral("DELETE FROM REPORT_LISTING"));
    const QString insert = QStringLiteral(
        "INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, ENABLED, "
        "VISIBLE, APPLICATION_TYPE) VALUES (%1)");
    // The two hash-marked rows become the tabs. The other rows differ in their flags on purpose:
    // "T", null, a small "t", a VISIBLE of "F" and a foreign application type. The Dues tab is
    // left with two lines, Arrears and Summary.
    for (const char *row :
         {"'##Dues##', NULL, 'Dues Reports', NULL, NULL, NULL, NULL",
          "'##Members##', NULL, 'Member Lists', NULL, NULL, NULL, NULL",
          "'Arrears', 'Members in arrears', 'Dues', 'Arrears.rtm', 'T', NULL, NULL",
          "'Summary', 'Dues summary', 'Dues', 'Summary.rtm', NULL, NULL, NULL",
          "'Roster', 'Member roster', 'Members', 'Roster.rtm', 't', 'T', NULL",
          "'Paid', 'Paid members', 'Members', 'Paid.rtm', 'T', 'T', NULL",
          "'Hidden', 'Not listed', 'Dues', 'Summary.rtm', 'T', 'F', NULL",
          "'Referral', 'Other office', 'Dues', 'Summary.rtm', 'T', 'T', 'REFERRAL'"})
        run(*m_db, insert.arg(QLatin1String(row)));
    // These two are globals made anew for every test and deleted again in cleanup(), once the
    // manager is gone.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    m_pack.printed.clear();
}

void OutputReportManagerUiTest::cleanup()
{
    if (m_manager)
        m_manager->Free();
    // Lets events left over from closing the manager run while FormUtility and INIForm still
    // exist.
    QCoreApplication::processEvents();
    // A prompt nobody expected fails the test here, even if each check in its body passed. The
    // tests lean on this when they expect a call to ask nothing.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    delete FormUtility;
    delete INIForm;
}

// DoCreate() is called by hand between the constructor and Show(). The form belongs to the test
// object and is freed in cleanup(), so a test uses the returned pointer but does not delete it.
TestManager *OutputReportManagerUiTest::openManager()
{
    m_manager = new TestManager(m_main, m_reportFolders);
    m_manager->DoCreate();
    m_manager->Show();
    QCoreApplication::processEvents();
    return m_manager;
}

// With the name column the caption quotes name and description together; without it only the
// description is shown and the column shrinks to a width of 1. A nameWidth of -1 means that the
// width is not checked.
void OutputReportManagerUiTest::listControlCaptions_data()
{
    QTest::addColumn<bool>("showName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("nameWidth");
    QTest::newRow("name column") << true << "Report Settings for: \"Arrears: In arrears\"" << -1;
    QTest::newRow("no name column") << false << "Report Settings for: In arrears" << 1;
}

void OutputReportManagerUiTest::listControlCaptions()
{
    QFETCH(bool, showName);
    QFETCH(QString, caption);
    QFETCH(int, nameWidth);
    QWidget host;
    TzbvReportControl control(&host);
    control.ShowNameColumn = showName;
    TPageControl dialog(&host);
    dialog.setObjectName(QStringLiteral("DialogPageControl"));
    auto *defaultSheet = new TTabSheet(&dialog);
    defaultSheet->setObjectName(QStringLiteral("DefaultSheet"));
    auto *yearSheet = new TTabSheet(&dialog);
    yearSheet->setObjectName(QStringLiteral("PickAYear"));
    TLabel label(&host);
    control.SetDialogControl(&dialog);
    control.SetDialogLabel(&label);
    // The sheet is found in any case, and the property then gives the sheet's own spelling instead
    // of the text that was set.
    control.SetDialogDefaultSheetName(QStringLiteral("defaultsheet"));
    QCOMPARE(control.DialogDefaultSheetName(), QStringLiteral("DefaultSheet"));

    // The group has to exist, with its name, list and page, before the reports: an item can only
    // be put into a group the control already holds, and SetupListItem() then gives it a line.
    TzbvReportGroupItem *group = control.AddGroup();
    group->SetName(QStringLiteral("Dues"));
    group->CreateListView();
    group->CreateTabSheet();
    for (const char *name : {"Arrears", "Summary"}) {
        TzbvReportListItem *item = control.AddItem();
        item->SetName(QLatin1String(name));
        item->SetReportName(name == QLatin1String("Arrears") ? QStringLiteral("In arrears")
                                                             : QStringLiteral("Summary"));
        item->SetGroup(QStringLiteral("Dues"));
        // Written in small letters to show that the page "PickAYear" is found all the same when
        // the line is selected.
        item->SetTabSheetName(QStringLiteral("pickayear"));
        control.SetupListItem(item);
    }
    TListView *view = group->ListView();
    if (nameWidth > 0)
        QCOMPARE(view->columnWidth(0), nameWidth);
    selectLines(view, {0});
    QCOMPARE(label.Caption(), caption);
    QCOMPARE(dialog.ActivePage(), yearSheet);
    // Two lines: no single report, so the default page and no caption.
    selectLines(view, {0, 1});
    QCOMPARE(label.Caption(), QString());
    QCOMPARE(dialog.ActivePage(), defaultSheet);
}

void OutputReportManagerUiTest::listControlCopiesAndGroups()
{
    QWidget host;
    TzbvReportControl control(&host);
    TListView selected(&host);
    // These positions are used in the checks below: the name is column 0 and the copies are column
    // 3. SubItems() starts after the name, so there the copies are the third text.
    for (const char *caption :
         {"Name", "Description", "File Name", "Copies", "Archive", "Text File", "Printer"})
        selected.AddColumn(QLatin1String(caption));
    control.SetSelectedListView(&selected);
    TzbvReportListItem *orphan = control.AddItem();
    orphan->SetName(QStringLiteral("Orphan"));
    // A group can be set only when the control has groups. The refusal names the component, and
    // the item stays in the control without a group.
    try {
        orphan->SetGroup(QStringLiteral("Dues"));
        QFAIL("a control without groups took a group");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("zbvReportControl component zbvReportControl1 has "
                                             "no groups"));
    }
    TzbvReportGroupItem *group = control.AddGroup();
    group->SetName(QStringLiteral("Dues"));
    group->CreateListView();
    group->CreateTabSheet();
    // Every field carries the number of its report, so a value in the wrong column would show. For
    // i = 2 the copies are 3 and the file is "R2.rtm".
    for (int i = 0; i < 3; ++i) {
        TzbvReportListItem *item = control.AddItem();
        item->SetName(QStringLiteral("R%1").arg(i));
        item->SetReportName(QStringLiteral("Report %1").arg(i));
        item->SetFileName(QStringLiteral("R%1.rtm").arg(i));
        item->SetCopies(quint16(i + 1));
        item->ArchiveFileName = QStringLiteral("a%1.raf").arg(i);
        item->TextFileName = QStringLiteral("t%1.txt").arg(i);
        item->PrinterName = QStringLiteral("Front");
        // Only R1 is disabled; it is the one that must not reach the batch below.
        item->Enabled = i != 1;
        // "dues" binds the group "Dues" and keeps its spelling.
        item->SetGroup(QStringLiteral("dues"));
        QCOMPARE(item->ReportGroup(), QStringLiteral("Dues"));
        control.SetupListItem(item);
    }
    // The lookups by name are case-sensitive, unlike SetGroup() above, which took "dues" for
    // "Dues".
    QVERIFY(control.GetItemByName(QStringLiteral("r0")) == nullptr);
    QVERIFY(control.GetItemByName(QStringLiteral("R0")) != nullptr);
    QVERIFY(control.GetGroupByName(QStringLiteral("dues")) == nullptr);
    // An unknown group is only reported; the report keeps its group.
    TzbvReportListItem *r1 = control.GetItemByName(QStringLiteral("R1"));
    m_prompts.expectMessage(mrOk, QStringLiteral("does not contain Group Payroll"));
    r1->SetGroup(QStringLiteral("Payroll"));
    QCOMPARE(r1->ReportGroup(), QStringLiteral("Dues"));

    selectLines(group->ListView(), {0, 1, 2});
    control.AddToSelected(group->ListView());
    // Three lines were selected but the disabled R1 is passed over, so the batch gets R0 and R2,
    // in that order.
    QCOMPARE(selected.ItemCount(), 2);
    QCOMPARE(selected.Items(0)->Caption(), QStringLiteral("R0"));
    QCOMPARE(selected.Items(1)->SubItems(),
             (QStringList{"Report 2", "R2.rtm", "3", "a2.raf", "t2.txt"}));
    // A line of the batch leads back to the same item object as the line on the tab. A change made
    // to the item therefore concerns both lists.
    QCOMPARE(TzbvReportControl::ItemOfLine(selected.Items(1)),
             control.GetItemByName(QStringLiteral("R2")));
    // A changed copy count shows on the report's line.
    TzbvReportListItem *r0 = control.GetItemByName(QStringLiteral("R0"));
    r0->SetCopies(7);
    QCOMPARE(r0->ListItem()->text(3), QStringLiteral("7"));
}

void OutputReportManagerUiTest::catalogueOnTabs()
{
    TestManager *manager = openManager();
    TzbvReportControl *control = manager->zbvReportControl1;
    QCOMPARE(control->GroupCount(), 2);
    QCOMPARE(control->Groups(0)->Caption(), QStringLiteral("Dues Reports"));
    QCOMPARE(control->Groups(0)->TabSheet()->Caption(), QStringLiteral("Dues Reports"));
    // The rows of another application type stay out; a hidden report has no line.
    QVERIFY(!control->GetItemByName(QStringLiteral("Referral")));
    QVERIFY(control->GetItemByName(QStringLiteral("Hidden")));
    QVERIFY(!control->GetItemByName(QStringLiteral("Hidden"))->ListItem());
    TListView *dues = control->Groups(0)->ListView();
    // Four rows of the catalogue name the group Dues. Referral belongs to another application type
    // and Hidden has no line, which leaves two.
    QCOMPARE(dues->ItemCount(), 2);
    // "t" is not "T": the roster is disabled; a null VISIBLE keeps a report listed.
    QVERIFY(!control->GetItemByName(QStringLiteral("Roster"))->Enabled);
    QVERIFY(control->GetItemByName(QStringLiteral("Summary"))->Visible);
    QVERIFY(control->GetItemByName(QStringLiteral("Summary"))->Enabled);

    control->SetActivePageIndex(1);
    TListView *members = control->CurrentListView();
    QCOMPARE(members, control->Groups(1)->ListView());
    members->setFocus();
    // The line is looked up by its caption, so the test does not depend on how the list is sorted.
    selectLines(members, {members->FindCaption(QStringLiteral("Roster"))->Index()});
    // Roster is disabled, so selecting it must turn printing off; Paid, selected next, turns it on
    // again.
    QVERIFY(!manager->PrintButton->isEnabled());
    selectLines(members, {members->FindCaption(QStringLiteral("Paid"))->Index()});
    QVERIFY(manager->PrintButton->isEnabled());
    // ReportName holds the file name from the listing, not the item name. The full path is found
    // only for the preview, as the recorded file below shows.
    QCOMPARE(manager->ReportName, QStringLiteral("Paid.rtm"));

    // Preview of the selected report goes to the pack with the standard folder's file.
    manager->PreviewButton->click();
    QCOMPARE(m_pack.printed.size(), 1);
    QCOMPARE(m_pack.printed[0].device, QStringLiteral("Screen"));
    QCOMPARE(QFileInfo(m_pack.printed[0].file).canonicalFilePath(),
             QFileInfo(m_reportFolders.Standard + QStringLiteral("/Paid.rtm")).canonicalFilePath());

    // The loaded layout's query is edited by line; a line it lacks is refused.
    manager->EditRBSQL(1, QStringLiteral("FROM MEMBER WHERE 1 = 0"));
    QCOMPARE(manager->GetRBSQL()->SQLText().last(), QStringLiteral("FROM MEMBER WHERE 1 = 0"));
    try {
        manager->EditRBSQL(5, QStringLiteral("x"));
        QFAIL("a missing line was edited");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("SQL edit error"));
    }

    // Sorting: the name sort is not offered without the name column.
    control->ShowNameColumn = false;
    manager->UpdateSortMenu();
    QVERIFY(!manager->SortByName1->isVisible());
    // Expected prompts are queued before the call that shows them, since the call needs its answer
    // at once.
    m_prompts.expectMessage(mrOk, msg::SRestoreSortOrder);
    manager->SetSortMode(rsmNone);
    QVERIFY(manager->SortDefault1->Checked());
}

void OutputReportManagerUiTest::batchLoadAndSave()
{
    TestManager *manager = openManager();
    const QString file = m_files.filePath(QStringLiteral("custom/three.srb"));
    // Three sections are counted, but the second has no name and is skipped, so the batch gets two
    // lines. The third gives no copies.
    writeManagerFile(file,
                     "[MAIN]\r\nCount=3\r\n[Report1]\r\nName=Arrears\r\nCopies=2\r\n"
                     "PrinterName=Front\r\n[Report2]\r\nCopies=5\r\n[Report3]\r\nName=Paid\r\n");
    manager->LoadBatchFromFile(file);
    QCOMPARE(manager->BatchCount(), 2);
    QCOMPARE(manager->SelectedListView->Items(0)->SubItems(),
             (QStringList{"Members in arrears", "Arrears.rtm", "2", "", "", "Front"}));
    // Missing copies read as one; the entry on the tab shares the batch's settings.
    QCOMPARE(manager->SelectedListView->Items(1)->text(3), QStringLiteral("1"));
    QCOMPARE(manager->zbvReportControl1->GetItemByName(QStringLiteral("Arrears"))->PrinterName,
             QStringLiteral("Front"));
    QCOMPARE(manager->CurrentBatchFile, file);

    // An unknown report stops the load, keeping the rows read before it.
    const QString bad = m_files.filePath(QStringLiteral("custom/bad.srb"));
    writeManagerFile(
        bad, "[MAIN]\r\nCount=2\r\n[Report1]\r\nName=Paid\r\n[Report2]\r\nName=Nonesuch\r\n");
    try {
        manager->LoadBatchFromFile(bad);
        QFAIL("an unknown report was loaded");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), processes::report_batch_messages::SUnknownReports);
    }
    // Only Paid, read before the unknown name, is in the batch. The two lines of the earlier load
    // are gone, so a load that fails does not bring the old batch back.
    QCOMPARE(manager->BatchCount(), 1);

    // Save As leaves no current file: the next Save asks again.
    manager->ClearBatch();
    QVERIFY(!manager->SaveBatchButton->isEnabled());
    // The empty batch is refused before a file name is asked for: no file answer is queued, and a
    // prompt would count as unexpected.
    try {
        manager->SaveBatch();
        QFAIL("an empty batch was saved");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), msg::SNoReportsInBatch);
    }
    TListView *dues = manager->zbvReportControl1->Groups(0)->ListView();
    selectLines(dues, {0, 1});
    manager->zbvReportControl1->AddToSelected(dues);
    // The lines were added through the control and not through a button of the manager, so the
    // state of the batch buttons is brought up to date by hand.
    manager->SetBatchButtons();
    const QString first = m_files.filePath(QStringLiteral("custom/first.srb"));
    const QString second = m_files.filePath(QStringLiteral("custom/second.srb"));
    m_prompts.expectFile(first);
    manager->SaveAsBatchToFile();
    QVERIFY(manager->CurrentBatchFile.isEmpty());
    m_prompts.expectFile(second);
    manager->SaveBatch();
    // Both queued file names have been used, which proves that Save asked for a file after Save As
    // instead of writing to the first one.
    QCOMPARE(m_prompts.pendingCount(), 0);
    for (const QString &saved : {first, second})
        QCOMPARE(processes::ReadReportBatchFile(saved, {}).size(), size_t(2));
    // A loaded batch saves to its own file without asking.
    manager->LoadBatchFromFile(first);
    // With no line selected nothing is removed. The next call takes out the second of two lines,
    // so the file ends with Count=1.
    manager->RemoveFromBatch(); // nothing selected
    selectLines(manager->SelectedListView, {1});
    manager->RemoveFromBatch();
    manager->SaveBatch();
    QCOMPARE(TIniFile(first).ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Count"), -1), 1);
}

void OutputReportManagerUiTest::batchCopiesChecked()
{
    TestManager *manager = openManager();
    const QString file = m_files.filePath(QStringLiteral("custom/one.srb"));
    writeManagerFile(file, "[MAIN]\r\nCount=1\r\n[Report1]\r\nName=Arrears\r\nCopies=2\r\n");
    manager->LoadBatchFromFile(file);
    selectLines(manager->SelectedListView, {0});
    // The text is refused by an exception, and the copies must still read 2 afterwards: it is
    // checked before anything is stored.
    m_prompts.expectInput(QStringLiteral("x"));
    try {
        manager->BatchCopiesClick();
        QFAIL("copies x taken");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("\"x\" is not a valid number of copies."));
    }
    // The refused text never shows as the copies.
    QCOMPARE(manager->SelectedListView->Items(0)->text(3), QStringLiteral("2"));
    m_prompts.expectInput(QStringLiteral("4"));
    manager->BatchCopiesClick();
    QCOMPARE(manager->SelectedListView->Items(0)->text(3), QStringLiteral("4"));
    // The new number has reached the report itself and not just the line in the batch, because the
    // two share one item.
    QCOMPARE(manager->zbvReportControl1->GetItemByName(QStringLiteral("Arrears"))->Copies(), 4);
}

void OutputReportManagerUiTest::scheduledBatchPrints()
{
    TestManager *manager = openManager();
    writeManagerFile(
        m_files.filePath(QStringLiteral("custom/weekly.srb")),
        "[MAIN]\r\nCount=2\r\n[Report1]\r\nName=Arrears\r\n[Report2]\r\nName=Paid\r\n");
    // Other schedules are removed so that the query for NEXT_RUN_DATE further down has one row to
    // read.
    run(*m_db, QStringLiteral("DELETE FROM AUTO_REPORT"));
    // BATCH_FILE holds a bare name; the run finds the file through the CustomReportDirectory set
    // below.
    run(*m_db, QStringLiteral("INSERT INTO AUTO_REPORT (AUTO_REPORT_CODE, DESCRIPTION, "
                              "BATCH_FILE, PAUSE_ON_RUN, METHOD, FREQUENCY, REMINDER_DAY, "
                              "NEXT_RUN_DATE) VALUES ('WEEKLY', 'Weekly', 'weekly.srb', 'F', "
                              "'A', 'M', 'First', '2024-03-01')"));
    QVERIFY(processes::ReportManagerService());
    fb::Attachment a = m_db->attach();
    processes::ReportBatchRun batch(a, *processes::ReportManagerService());
    batch.CustomReportDirectory = m_reportFolders.Custom;
    // The date is fixed two weeks after the stored run date of 1 March 2024, so the result does
    // not depend on the day the test is run.
    batch.Today = [] { return TDateTime::fromDate(QDate(2024, 3, 15)); };
    // Run() returning false is no sign that nothing was done: both reports are printed and the
    // next run date moves on.
    QVERIFY(!batch.Run(QStringLiteral("WEEKLY")));
    QCOMPARE(manager->BatchCount(), 2);
    QCOMPARE(m_pack.printed.size(), 2);
    for (const PrintRecord &record : m_pack.printed) {
        QCOMPARE(record.device, QStringLiteral("Printer"));
        QVERIFY(!record.dialog); // a batch asks nothing
    }
    // Each file comes from the folder where initTestCase() put it: Arrears from custom, Paid from
    // standard.
    QVERIFY(m_pack.printed[0].file.endsWith(QLatin1String("custom/Arrears.rtm")));
    QVERIFY(m_pack.printed[1].file.endsWith(QLatin1String("standard/Paid.rtm")));
    QVERIFY(value(QStringLiteral("SELECT CAST(NEXT_RUN_DATE AS DATE) FROM AUTO_REPORT")) !=
            QStringLiteral("2024-03-01"));
    // A report missing from the folders stops the batch at that report.
    run(*m_db, QStringLiteral("UPDATE REPORT_LISTING SET FILE_NAME = 'Gone.rtm' WHERE "
                              "ITEM_NAME = 'Arrears'"));
    manager->zbvReportControl1->GetItemByName(QStringLiteral("Arrears"))
        ->SetFileName(QStringLiteral("Gone.rtm"));
    manager->SelectedListView->Items(0)->setText(2, QStringLiteral("Gone.rtm"));
    // Emptied so that the count below speaks for this run alone. Arrears is first in the batch and
    // fails, so Paid behind it must not be printed either.
    m_pack.printed.clear();
    try {
        manager->PrintBatch();
        QFAIL("a missing report printed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), msg::SReportFileNotFound.arg(QStringLiteral("Gone.rtm")));
    }
    QCOMPARE(m_pack.printed.size(), 0);
}

void OutputReportManagerUiTest::listingEditorFilesAndChecks()
{
    TestManager *manager = openManager();
    // The editor lives on the stack and is destroyed when the test returns, before cleanup() frees
    // the manager it was given.
    TReportListingForm editor(manager);
    editor.OpenDataSets();
    // The button and field calls that follow work on the current row, so the editor is first
    // placed on Summary.
    QVERIFY(editor.ReportListingSDS->Locate(QStringLiteral("ITEM_NAME"),
                                            Variant(QStringLiteral("Summary"))));
    // A file in a report folder is stored by its bare name, while the second choice, outside all
    // of them, is stored with its full path.
    m_prompts.expectFile(m_reportFolders.Custom + QStringLiteral("/Arrears.rtm"));
    editor.ReportFileButtonClick();
    QCOMPARE(editor.ReportListingSDS->FieldByName(QStringLiteral("FILE_NAME"))->AsString(),
             QStringLiteral("Arrears.rtm"));
    const QString elsewhere = m_files.filePath(QStringLiteral("Elsewhere.rtm"));
    writeManagerFile(elsewhere, "layout");
    m_prompts.expectFile(elsewhere);
    editor.ReportFileButtonClick();
    QCOMPARE(editor.ReportListingSDS->FieldByName(QStringLiteral("FILE_NAME"))->AsString(),
             elsewhere);
    // Nothing is wrong with the row now, so it is posted without a question. Asking would count as
    // an unexpected prompt.
    QVERIFY(editor.AcceptChanges());
    // The manager's entry follows the posted row.
    QCOMPARE(manager->zbvReportControl1->GetItemByName(QStringLiteral("Summary"))->FileName(),
             elsewhere);
    QCOMPARE(value(QStringLiteral("SELECT FILE_NAME FROM REPORT_LISTING WHERE ITEM_NAME = "
                                  "'Summary'")),
             elsewhere);

    // A new row without name and description: both lines, and Cancel keeps editing.
    editor.ReportListingSDS->Insert();
    QCOMPARE(editor.ReportListingSDS->FieldByName(QStringLiteral("ALLOW_BATCH"))->AsString(),
             QStringLiteral("T"));
    editor.ReportListingSDS->FieldByName(QStringLiteral("REPORT_GROUP"))
        ->SetAsString(QStringLiteral("Dues"));
    editor.ReportListingSDS->FieldByName(QStringLiteral("FILE_NAME"))
        ->SetAsString(QStringLiteral("Summary.rtm"));
    // Group and file are filled in, so only the item name and the description are reported. Cancel
    // means that nothing is posted: the call returns false and the new row stays open in its
    // insert state.
    m_prompts.expectMessage(mrCancel, QStringLiteral("\r\n\tItem name should not be blank. "
                                                     "Choose an existing item or enter a new "
                                                     "one.\r\n\tDescription should not be "
                                                     "blank.\r\n\r\nSave Anyway?"));
    QVERIFY(!editor.AcceptChanges());
    QCOMPARE(editor.ReportListingSDS->State(), dsInsert);
    // Choosing an existing item fills the row from it.
    editor.FillFromItem(QStringLiteral("Roster"));
    // The catalogue holds a small "t" for Roster, which counts as false, so the filled row shows
    // "F" and not the stored letter.
    QCOMPARE(editor.ReportListingSDS->FieldByName(QStringLiteral("ENABLED"))->AsString(),
             QStringLiteral("F"));
    QCOMPARE(editor.ReportListingSDS->FieldByName(QStringLiteral("REPORT_GROUP"))->AsString(),
             QStringLiteral("Members"));
    // Drops the row that was never posted, so closing the editor has no pending change to deal
    // with.
    editor.ReportListingSDS->Cancel();
}

void OutputReportManagerUiTest::deletingUsedTabMovesReports()
{
    TestManager *manager = openManager();
    TReportListingForm editor(manager);
    editor.OpenDataSets();
    // A new tab gets a generated name, not a random one, and its own list.
    editor.ReportGroupSDS->Insert();
    m_prompts.expectMessage(mrOk, msg::STabTextRequired);
    // Post() shows the message and then stops with EAbort. The new row stays open, so the caption
    // can be set and the same row posted again.
    try {
        editor.ReportGroupSDS->Post();
        QFAIL("a tab without caption was posted");
    } catch (const EAbort &) {
    }
    editor.ReportGroupSDS->FieldByName(QStringLiteral("REPORT_GROUP"))
        ->SetAsString(QStringLiteral("Payroll"));
    editor.ReportGroupSDS->Post();
    const QString newName =
        editor.ReportGroupSDS->FieldByName(QStringLiteral("ITEM_NAME"))->AsString().trimmed();
    QVERIFY2(newName.startsWith(QLatin1String("##G")), qPrintable(newName));
    // The group is known by its name without the hash marks, as "##Dues##" is "Dues", and the
    // manager has it as soon as the row is posted.
    QVERIFY(manager->zbvReportControl1->GetGroupByName(output::GroupNameOfItem(newName)));

    // Members is used by two reports: after OK both move to the first tab, "Dues".
    QVERIFY(editor.ReportGroupSDS->Locate(QStringLiteral("ITEM_NAME"),
                                          Variant(QStringLiteral("##Members##"))));
    m_prompts.expectMessage(mrOk, QStringLiteral("Reports will be moved to the \"Dues Reports\" "
                                                 "tab. Continue?"));
    editor.ReportGroupSDS->Delete();
    // Three places must agree after the delete: both reports carry the new group in the table, the
    // tab's own row is gone, and the open manager shows the reports on the Dues tab without being
    // reopened.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM REPORT_LISTING WHERE REPORT_GROUP = "
                                  "'Dues' AND ITEM_NAME IN ('Roster', 'Paid')")),
             QStringLiteral("2"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM REPORT_LISTING WHERE ITEM_NAME = "
                                  "'##Members##'")),
             QStringLiteral("0"));
    QVERIFY(!manager->zbvReportControl1->GetGroupByName(QStringLiteral("Members")));
    TListView *dues =
        manager->zbvReportControl1->GetGroupByName(QStringLiteral("Dues"))->ListView();
    QVERIFY(dues->FindCaption(QStringLiteral("Roster")));
    QVERIFY(dues->FindCaption(QStringLiteral("Paid")));

    // Cancel keeps a used tab.
    QVERIFY(editor.ReportGroupSDS->Locate(QStringLiteral("ITEM_NAME"),
                                          Variant(QStringLiteral("##Dues##"))));
    // The new tab has no reports yet. The first row of the listing is moved to it, since only a
    // tab in use makes the delete ask.
    editor.ReportListingSDS->First();
    editor.ReportListingSDS->Edit();
    editor.ReportListingSDS->FieldByName(QStringLiteral("REPORT_GROUP"))
        ->SetAsString(output::GroupNameOfItem(newName));
    editor.ReportListingSDS->Post();
    QVERIFY(editor.ReportGroupSDS->Locate(QStringLiteral("ITEM_NAME"), Variant(newName)));
    m_prompts.expectMessage(mrCancel, QStringLiteral("This report tab is in use."));
    // The abort itself is not required here. What counts is the check below: the row of the tab
    // must still be in the table after Cancel.
    try {
        editor.ReportGroupSDS->Delete();
    } catch (const EAbort &) {
    }
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM REPORT_LISTING WHERE ITEM_NAME = '") +
                   newName + QStringLiteral("'")),
             QStringLiteral("1"));
}

void OutputReportManagerUiTest::emailAddsMemberWithoutAddress()
{
    // The ids are fixed, so rows left under them are removed first; otherwise the inserts could
    // clash.
    run(*m_db, QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID IN (301, 302)"));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, FIRST_NAME, "
                              "LAST_NAME, HOME_E_MAIL) VALUES (301, '301-00-0001', 'ANN', 'LEE', "
                              "NULL)"));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, FIRST_NAME, "
                              "LAST_NAME, HOME_E_MAIL) VALUES (302, '302-00-0002', 'BO', 'RAY', "
                              "'bo@example.org')"));
    TQuery members;
    members.SetDatabaseName(framework::MainDatabaseName);
    // Ordered by id so that ANN LEE, who has no address, is the first row and BO RAY the second.
    members.SQL().SetText(QStringLiteral("SELECT FIRST_NAME, LAST_NAME, HOME_E_MAIL FROM MEMBER "
                                         "WHERE MEMBER_TABLE_ID IN (301, 302) ORDER BY "
                                         "MEMBER_TABLE_ID"));
    members.Open();
    TReportEmailDlg dialog;
    QCOMPARE(dialog.FileTypeCombo->count(), 6);
    // The list shows a text for the user, and FileTypeValue() turns the chosen position into the
    // value the report pack is given.
    dialog.FileTypeCombo->setCurrentIndex(1);
    QCOMPARE(dialog.FileTypeValue(), QStringLiteral("PDFFile"));
    // The recipient is taken from the current row of the query, so the query is moved on between
    // the two calls.
    dialog.AddRecipient(&members, QStringLiteral("HOME_E_MAIL"));
    members.Next();
    dialog.AddRecipient(&members, QStringLiteral("HOME_E_MAIL"));
    QCOMPARE(dialog.RecipientCDS->RecordCount(), 2);
    QStringList rows;
    for (dialog.RecipientCDS->First(); !dialog.RecipientCDS->Eof(); dialog.RecipientCDS->Next())
        rows << dialog.RecipientCDS->FieldByName(QStringLiteral("FullName"))->AsString() + "|" +
                    dialog.RecipientCDS->FieldByName(QStringLiteral("EMail"))->AsString();
    // Nothing follows the bar: the member is listed with an empty address instead of being left
    // out. The check looks for the text anywhere, so the order of the recipients does not matter.
    QVERIFY2(rows.contains(QStringLiteral("ANN LEE|")), qPrintable(rows.join(',')));
    QVERIFY2(rows.contains(QStringLiteral("BO RAY|bo@example.org")), qPrintable(rows.join(',')));
}

void OutputReportManagerUiTest::screenshot()
{
    TestManager *manager = openManager();
    // A fixed size keeps pictures from different runs comparable.
    manager->resize(960, 620);
    TListView *dues = manager->zbvReportControl1->Groups(0)->ListView();
    selectLines(dues, {0});
    manager->zbvReportControl1->AddToSelected(dues);
    manager->SetBatchButtons();
    // Pending layout and paint events are handled before the picture is taken, so it shows the
    // final state. The same is done for the two other windows.
    QCoreApplication::processEvents();
    // The pictures go to the folder named in the environment, or to the temporary one when the
    // variable is not set. The test checks only that they can be saved; judging them is left to a
    // person.
    const QString out = qEnvironmentVariable("TH_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(manager->grab().save(QDir(out).filePath(QStringLiteral("report-manager.png"))));
    TReportListingForm editor(manager);
    editor.OpenDataSets();
    editor.Show();
    QCoreApplication::processEvents();
    QVERIFY(editor.grab().save(QDir(out).filePath(QStringLiteral("report-listing.png"))));
    editor.Hide();
    TReportEmailDlg email;
    email.Show();
    QCoreApplication::processEvents();
    QVERIFY(email.grab().save(QDir(out).filePath(QStringLiteral("report-email.png"))));
    email.Hide();
}

// Unlike a test without windows, this one needs a full QApplication, because forms and lists are
// really created and shown.
QTEST_MAIN(OutputReportManagerUiTest)
#include "tst_output_reportmanager_ui.moc"
