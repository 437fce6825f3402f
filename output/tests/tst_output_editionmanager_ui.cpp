// The edition's "Standard Reports" on an embedded database: a report run set up from its
// settings page into a recording report pack and report writer, a required setting that stops
// the run and takes the focus, what a user of one division sees, and a picture of a page.

#include "controls/DPIUtil.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/ReportManager.h"
#include "output/tests/FakePrinterSystem.h"
#include "output/tests/ReportManagerUiSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

/// A layout report that notes its template and parameters.
class EditionRecordingReport : public IReportPackReport
{
public:
    // The log belongs to the pack that creates the report, so the notes outlive the report itself.
    explicit EditionRecordingReport(QStringList &log) : m_log(log) {}
    QString TemplateFileName() const override { return m_file; }
    void SetTemplateFileName(const QString &FileName) override { m_file = FileName; }
    void NewTemplate() override {}
    // Notes the bare file name, since the folder is a temporary one whose path differs from run to
    // run.
    void LoadTemplate() override
    {
        m_log << QStringLiteral("load ") + QFileInfo(m_file).fileName();
    }
    // Writes one entry per parameter as name=value, for instance "prm_Division_Code=6", which the
    // tests look up as a whole string.
    void SetParameter(const QString &Name, const QString &Value) override
    {
        m_log << Name + QLatin1Char('=') + Value;
    }
    void SetPrinterName(const QString &) override {}
    QString PrinterName() const override { return QString(); }
    void SetPrinterPort(const QString &) override {}
    void SetShowPrintDialog(bool) override {}
    void SetDeviceType(const QString &) override {}
    QString DeviceType() const override { return QString(); }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &) override {}
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void Print() override { m_log << QStringLiteral("print"); }
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &) override {}
    // No query is offered: code that asks this report for its SQL gets null.
    IRBSQL *FirstQueryViewSQL() override { return nullptr; }

private:
    QStringList &m_log;
    QString m_file;
};

class EditionRecordingPack : public IReportPackEngine
{
public:
    // Hands out a new report per call, all writing to the same log, so the order of entries is the
    // order of calls across reports.
    std::shared_ptr<IReportPackReport> CreateReport() override
    {
        return std::make_shared<EditionRecordingReport>(log);
    }
    void OpenDesigner(const TRBDesignRequest &) override {}
    void PrintArchive(const QString &, const QString &, int) override {}
    IRBSQL *PipelineSQL(QObject *, const QString &) override { return nullptr; }
    QStringList log;
};

/// A report writer that notes what it opens and each filter it is given.
class EditionRecordingViewer : public IZorvViewer
{
public:
    explicit EditionRecordingViewer(QStringList &log) : m_log(log) {}
    // Several values are joined with a bar, so values 12 and 14 for PORT_CODE_ASSIGNED would read
    // "filter PORT_CODE_ASSIGNED 12|14". The operator is not noted, so a test cannot tell an
    // equality filter from another kind.
    void SetZorvaanFilter(const QString &Name, const QStringList &Values,
                          TZorvFilterOperator) override
    {
        m_log << QStringLiteral("filter ") + Name + QLatin1Char(' ') + Values.join(u'|');
    }
    void DeleteZorvaanFilter(const QString &Name) override { m_log << "delete " + Name; }
    void SetZorvaanSort(const QString &, bool) override {}
    void EditReportLabel(const QString &, const QString &) override {}
    void UpdateDirectoryVars(const QString &, const QString &, const QString &, const QString &,
                             const QString &) override
    {
    }
    void SetNoScalingDuringDisplay(bool) override {}
    void SetHeaderProcedure(std::function<void()>) override {}
    // Reports success without touching the file, so the caller can carry on to the filters and the
    // display.
    bool OpenZorvaanReport(const QString &FileName, const QString &, bool, bool) override
    {
        m_log << QStringLiteral("open ") + QFileInfo(FileName).fileName();
        return true;
    }
    // The "show" entry marks a run that got as far as its output; its absence is how a test sees
    // that a run was stopped. The flags are dropped, so preview and print look alike here.
    bool DisplayOrPrintZorvaanReport(bool, bool, bool, bool, bool) override
    {
        m_log << QStringLiteral("show");
        return true;
    }
    QString OpenCustomKZWReport(const QString &, bool, const QString &) override
    {
        return QString();
    }
    void SetLayoutPageVisible(bool) override {}
    QString NewReportWithValues(const QString &, const QString &, const QStringList &) override
    {
        return QString();
    }
    void OpenZorvanBriskquery(const QString &, bool, const QString &) override {}
    bool GetSQLFromQueryFields(TField *, TField *, QString &, bool) override { return false; }
    void CreateKZWAutoHeader() override {}
    bool ExportRecords(const QString &, TZorvExportType) override { return false; }
    bool ExportTable(const QString &, TZorvExportType) override { return false; }
    void RunDataModelDialog() override {}

private:
    QStringList &m_log;
};

class EditionRecordingViewerEngine : public IZorvViewerEngine
{
public:
    // Ignores the setup and returns a new viewer per call; the log lives in the engine, so it can
    // be read after the viewer is gone.
    std::shared_ptr<IZorvViewer> InitializeZorvViewerForm(const TZorvViewerSetup &) override
    {
        return std::make_shared<EditionRecordingViewer>(log);
    }
    QStringList log;
};

/// The manager with the test's folders and a division user chosen by the test.
class EditionTestManager : public TReportManagerForm
{
public:
    EditionTestManager(QWidget *owner, const output::ReportFolders &folders)
        : TReportManagerForm(owner), m_folders(folders)
    {
    }
    // Has to be set before DoCreate, as openManager does, so that the answer of DivisionUser is
    // already right while the manager sets itself up.
    TDivisionUser user = duNone;
    TDivisionUser DivisionUser() const override { return user; }

protected:
    void ReadFolders() override { Folders = m_folders; }

private:
    output::ReportFolders m_folders;
};

/// Selects the report of that name on its tab.
void selectReport(TReportManagerForm *Manager, const QString &Name)
{
    // Looks the entry up by ITEM_NAME, such as "F/S Dues", not by the title shown in REPORT_NAME.
    TzbvReportListItem *item = Manager->zbvReportControl1->GetItemByName(Name);
    QVERIFY(item);
    Manager->zbvReportControl1->SetActivePage(item->Group()->TabSheet());
    // Clears the list first so that the entry ends up as the sole selection, then lets pending
    // events run before checking that the manager sees it as the current report.
    item->ListItem()->treeWidget()->clearSelection();
    item->ListItem()->setSelected(true);
    QCoreApplication::processEvents();
    QCOMPARE(Manager->GetCurrentReportItem(), item);
}

} // namespace

class OutputEditionManagerUiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void settingsPagesOfReports();
    void brevalleStatusByEmployer();
    void portOneWithoutPortTakesFocus();
    void divisionUsers_data();
    void divisionUsers();
    void memberTypesFollowDivision();
    void choosingTicksOne();
    void screenshot();

private:
    EditionTestManager *
    openManager(TReportManagerForm::TDivisionUser User = TReportManagerForm::duNone);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Built with m_owner and declared after it, so that it is destroyed first; members go in
    // reverse order of declaration.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    QTemporaryDir m_files;
    output::ReportFolders m_reportFolders;
    ScriptedPromptService m_prompts;
    EditionRecordingPack m_pack;
    EditionRecordingViewerEngine m_viewers;
    std::unique_ptr<outputtest::FakePrinterSystem> m_printers;
    QStringList m_errors;
    TForm *m_main = nullptr;
    // Turns null by itself when the manager is destroyed, which lets cleanup tell whether there is
    // still one to free.
    QPointer<EditionTestManager> m_manager;
};

void OutputEditionManagerUiTest::initTestCase()
{
    InstallReportManager();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Both engines are installed by address and stay in place for all tests, so they are members
    // of the test object and not locals.
    SetReportPackEngine(&m_pack);
    SetZorvViewerEngine(&m_viewers);
    // One printer exists and is the selected one, so a report run does not depend on the printers
    // of the machine.
    m_printers = std::make_unique<outputtest::FakePrinterSystem>();
    m_printers->add(QStringLiteral("Office"));
    m_printers->SetPrinterIndex(0);
    // Exceptions that reach the application are collected as messages, so a test can compare their
    // texts after clicking a button.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    AppDB = m_connection.get();
    // A type of division 2 with a category of its own: memberTypesFollowDivision watches it leave
    // the list when another division is chosen.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
                              "MEMBER_DIVISION_CODE, TYPE_CATEGORY) VALUES ('PILOTAPP', "
                              "'Pilot applicant', '2', 'PILOT APPLICANT')"));
    // The port that portOneWithoutPortTakesFocus picks for its second, successful run.
    run(*m_db, QStringLiteral("INSERT INTO PORT_CODE (PORT_CODE, PORT_DESCRIPTION, "
                              "MEMBER_DIVISION_CODE) VALUES ('12', 'Harbour', '1')"));

    m_reportFolders = outputtest::makeReportFolders(m_files);
    // The files merely have to exist under these names: the recording engines note the name and do
    // not read the content. The employer variant has no listing row of its own, as it is reached
    // through the settings of "F/S Dues".
    for (const char *file : {"FS STATUS.RTM", "FS STATUS EMP.RTM", "ASSIGNMENT LIST.KZW"}) {
        QFile f(QDir(m_reportFolders.Standard).filePath(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("report");
    }

    m_main = outputtest::showMainFrame();
}

void OutputEditionManagerUiTest::cleanupTestCase()
{
    outputtest::closeReportManagerProgram(m_main, m_printers, m_connection);
}

void OutputEditionManagerUiTest::init()
{
    // Starts from an empty listing, so the tabs and entries a test sees are exactly the rows
    // inserted below.
    run(*m_db, QStringLiteral("DELETE FROM REPORT_LISTING"));
    const QString insert = QStringLiteral(
        "INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, "
        "TABSHEET_NAME, ENABLED, VISIBLE) VALUES (%1)");
    // Rows with ## around the name are groups and carry no file. A report joins its group by the
    // name between the marks: "Shipping" says OffshoreGroup and belongs to '##OffshoreGroup##',
    // whose tab is captioned "Offshore". TABSHEET_NAME names the settings page that opens when the
    // report is selected.
    for (const char *row :
         {"'##Dues##', 'Dues', 'Dues', NULL, NULL, NULL, NULL",
          "'##Brevalle##', 'Brevalle', 'Brevalle', NULL, NULL, NULL, NULL",
          "'##OffshoreGroup##', 'Offshore', 'Offshore', NULL, NULL, NULL, NULL",
          "'Shipping', 'Shipping list', 'OffshoreGroup', 'SHIPPING LIST.KZW', "
          "'ShippingListTab', 'T', 'T'",
          "'F/S Dues', 'Financial status', 'Dues', 'FS STATUS.RTM', 'FSDuesTab', 'T', 'T'",
          "'Assignments', 'Assignment list', 'Dues', 'ASSIGNMENT LIST.KZW', "
          "'AssignmentListTab', 'T', 'T'",
          "'Brevalle Count', 'Members', 'Brevalle', 'FS STATUS.RTM', 'MemberCountTab', 'T', 'T'"})
        run(*m_db, insert.arg(QLatin1String(row)));
    // Both globals are made anew for the test and must exist before openManager; cleanup deletes
    // them once the manager is gone.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // The prompt service, the error list and the two logs are shared by all tests, so they are
    // emptied here; otherwise checks such as log.last() could pass on an earlier test's entries.
    m_prompts.clear();
    m_errors.clear();
    m_pack.log.clear();
    m_viewers.log.clear();
}

void OutputEditionManagerUiTest::cleanup()
{
    // Frees the manager and lets pending events run while FormUtility and INIForm still exist, as
    // these are deleted last.
    if (m_manager)
        m_manager->Free();
    QCoreApplication::processEvents();
    // Checked here and not in the tests, so a prompt nobody scripted fails whichever test caused
    // it.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    delete FormUtility;
    delete INIForm;
}

// Creates, sets up and shows the manager in that order, with the user set in between. The result
// is also kept in m_manager, through which cleanup frees it, so tests must not delete it.
EditionTestManager *OutputEditionManagerUiTest::openManager(TReportManagerForm::TDivisionUser User)
{
    m_manager = new EditionTestManager(m_main, m_reportFolders);
    m_manager->user = User;
    m_manager->DoCreate();
    m_manager->Show();
    QCoreApplication::processEvents();
    return m_manager;
}

void OutputEditionManagerUiTest::settingsPagesOfReports()
{
    EditionTestManager *m = openManager();
    // Names the missing page in the failure message, which a single comparison of both lists would
    // not do.
    for (const QString &page : TReportManagerForm::EditionPageNames())
        QVERIFY2(m->SettingsPageNames().contains(page), qPrintable(page));
    selectReport(m, QStringLiteral("F/S Dues"));
    // The page follows from the row's TABSHEET_NAME, here FSDuesTab.
    QCOMPARE(m->DialogPageControl->ActivePage(), m->FSDuesTab);
    // The F/S Dues report alone offers the member types and the grouping.
    QVERIFY(m->MemberTypeLookup->isVisibleTo(m));
    QVERIFY(m->rgGroupBy->isVisibleTo(m));
    // MEMBER is preset without any choice made; brevalleStatusByEmployer relies on this default.
    QCOMPARE(m->MemberTypeLookup->Code(), QStringLiteral("MEMBER"));
    selectReport(m, QStringLiteral("Assignments"));
    QCOMPARE(m->DialogPageControl->ActivePage(), m->AssignmentListTab);
    QVERIFY(!m->MemberTypeLookup->isVisibleTo(m));
    // The default periods: the quarter and month before today's.
    const QDate now = QDate::currentDate();
    // First day of the current quarter, by integer division: August gives (8 - 1) / 3 = 2, then 2
    // * 3 + 1 = 7, so 1 July. The spin must hold the day before, 30 June, which lies in the
    // previous quarter. In January to March the day before is 31 December of last year.
    const QDate quarterStart(now.year(), (now.month() - 1) / 3 * 3 + 1, 1);
    QCOMPARE(m->QuarterSpin->GetDate().toDate(), quarterStart.addDays(-1));
    // The same idea for the month: any day in August leads to 1 August and from there to 31 July.
    QCOMPARE(m->MonthSpin->GetDate().toDate(), QDate(now.year(), now.month(), 1).addDays(-1));
}

/// Brevalle grouped by employer runs the employer variant with division 6.
void OutputEditionManagerUiTest::brevalleStatusByEmployer()
{
    EditionTestManager *m = openManager();
    selectReport(m, QStringLiteral("F/S Dues"));
    // The fifth choice, index 4, is Brevalle. Its position is not its code: the report must
    // receive division 6, as checked below.
    m->rgDivision->SetItemIndex(4);
    // The second grouping, index 1, is by employer and replaces the listed FS STATUS.RTM with FS
    // STATUS EMP.RTM.
    m->rgGroupBy->SetItemIndex(1);
    m->RunSelected(output::pmPreview);
    // Checked first, because an exception caught on the way would explain the missing log entries
    // better than the later checks.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY2(m_pack.log.contains(QStringLiteral("load FS STATUS EMP.RTM")),
             qPrintable(m_pack.log.join(u'\n')));
    QVERIFY(m_pack.log.contains(QStringLiteral("prm_Division_Code=6")));
    QVERIFY(m_pack.log.contains(QStringLiteral("prm_Member_Type=MEMBER")));
    // A preview also ends in Print on the report, and it has to come last, after the template and
    // the parameters are set.
    QCOMPARE(m_pack.log.last(), QStringLiteral("print"));
}

void OutputEditionManagerUiTest::portOneWithoutPortTakesFocus()
{
    EditionTestManager *m = openManager();
    // QApplication::focusWidget reports a widget only while a window of the application is active,
    // so the focus check below needs the manager activated first.
    m->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m));
    selectReport(m, QStringLiteral("Assignments"));
    // Index 1 asks for one port, and the cleared look-up leaves that port missing: the combination
    // the run has to refuse.
    m->rgAssignPort->SetItemIndex(1);
    m->AssignPortLookup->Clear();
    // Moves to a page that does not belong to the selected report, so finding AssignmentListTab
    // active afterwards proves that the failed run brought it back.
    m->DialogPageControl->SetActivePage(m->FSDuesTab);
    // Goes through the button like a user would; the refusal then arrives in m_errors by way of
    // Application->OnException.
    m->PreviewButton->click();
    QCOMPARE(m_errors, QStringList{QStringLiteral("Port code required")});
    QVERIFY(!m_viewers.log.contains(QStringLiteral("show")));
    QCOMPARE(m->DialogPageControl->ActivePage(), m->AssignmentListTab);
    // Retries for a while, as the focus may move only once the event loop has run. The cast gives
    // both sides the same type, which the comparison needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m->AssignPortLookup));

    // With the port chosen the list runs restricted to it.
    m_errors.clear();
    // The first run's failure must leave the manager usable: the same window and selection are run
    // again with just the port filled in.
    m->AssignPortLookup->SetCode(QStringLiteral("12"));
    m->PreviewButton->click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY2(m_viewers.log.contains(QStringLiteral("filter PORT_CODE_ASSIGNED 12")),
             qPrintable(m_viewers.log.join(u'\n')));
    QCOMPARE(m_viewers.log.last(), QStringLiteral("show"));
}

// The user travels as an int and is cast back in divisionUsers. The column "buttons" tells whether
// the e-mail, PDF, list, setup and export buttons are offered.
void OutputEditionManagerUiTest::divisionUsers_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("buttons");
    // The tabs are expected in alphabetical order, although init inserts the Dues group before
    // Brevalle.
    QTest::newRow("everyone") << int(TReportManagerForm::duNone)
                              << QStringList{"Brevalle", "Dues", "Offshore"} << true;
    QTest::newRow("offshore") << int(TReportManagerForm::duOffshore) << QStringList{"Offshore"}
                              << false;
    QTest::newRow("brevalle") << int(TReportManagerForm::duBrevalle) << QStringList{"Brevalle"}
                              << false;
}

void OutputEditionManagerUiTest::divisionUsers()
{
    QFETCH(int, user);
    EditionTestManager *m = openManager(TReportManagerForm::TDivisionUser(user));
    QStringList shown;
    // Tabs closed to the user may still be counted as pages, so the hidden ones are filtered out
    // before comparing.
    for (int i = 0; i < m->zbvReportControl1->PageCount(); ++i)
        if (m->zbvReportControl1->Pages(i)->TabVisible())
            shown << m->zbvReportControl1->Pages(i)->Caption();
    // Compares with the "tabs" value of the current data row, so this column needs no fetch of its
    // own.
    QTEST(shown, "tabs");
    QFETCH(bool, buttons);
    // With a single tab left, that tab must also be the active one, not a hidden page. value(0)
    // yields an empty string if no tab was shown, where indexing would go out of range.
    if (!buttons)
        QCOMPARE(m->zbvReportControl1->ActivePage()->Caption(), shown.value(0));
    // One condition covers both directions: the buttons must be visible for the full user and
    // hidden for the others.
    for (TButton *b :
         {m->EmailButton, m->PDFButton, m->ListButton, m->SetupButton, m->TextFileButton})
        QVERIFY2(b->isVisibleTo(m) == buttons, qPrintable(b->objectName()));
    // Print and Preview stay for everyone; Edit follows the role and user last of all (the
    // test logs in as SYSDBA).
    QVERIFY(m->PrintButton->isVisibleTo(m));
    QVERIFY(m->PreviewButton->isVisibleTo(m));
    QVERIFY(m->EditAllowed());
    QVERIFY(m->EditButton->isVisibleTo(m));
    QCOMPARE(m->TextFileButton->Caption(), QStringLiteral("Export"));
    // Archive and batch stay hidden in all three data rows, the full user included.
    QVERIFY(!m->ArchiveButton->isVisibleTo(m));
    QVERIFY(!m->BatchBox->isVisibleTo(m));
}

/// The member types offered are those of the chosen division or of every division.
void OutputEditionManagerUiTest::memberTypesFollowDivision()
{
    EditionTestManager *m = openManager();
    // Reads the look-up afresh at each call, since its items change with the division.
    const auto offered = [m] {
        QStringList types;
        for (int i = 0; i < m->MemberTypeLookup->count(); ++i)
            types << m->MemberTypeLookup->itemText(i);
        return types;
    };
    QVERIFY(offered().contains(QStringLiteral("PILOT APPLICANT")));
    m->MemberTypeLookup->SetCode(QStringLiteral("PILOT APPLICANT"));
    // Index 0 picks a division other than 2, so the pilot type chosen just above is no longer on
    // offer.
    m->rgDivision->SetItemIndex(0);
    QVERIFY(!offered().contains(QStringLiteral("PILOT APPLICANT")));
    QVERIFY(offered().contains(QStringLiteral("MEMBER")));
    // The chosen type left the list: the first listed type is taken.
    QCOMPARE(m->MemberTypeLookup->currentIndex(), 0);
    // Ticking "all" disables the look-up and empties its code, which leaves no single type chosen;
    // taking the tick off brings MEMBER back and not an empty choice.
    m->cbAllMemberTypes->SetChecked(true);
    QVERIFY(!m->MemberTypeLookup->isEnabled());
    QVERIFY(m->MemberTypeLookup->Code().isEmpty());
    m->cbAllMemberTypes->SetChecked(false);
    QCOMPARE(m->MemberTypeLookup->Code(), QStringLiteral("MEMBER"));
}

/// Choosing a value in a look-up ticks the One of its choice; the assignment page's port
/// look-up shows only while its One is ticked.
void OutputEditionManagerUiTest::choosingTicksOne()
{
    EditionTestManager *m = openManager();
    // Pairs a look-up with its radio group and the index of the "One" choice there. That index is
    // 1 except in rgShipList, where it is 0, so it cannot be assumed.
    const struct
    {
        TEditionLookup *lookup;
        TRadioGroup *group;
        int one;
    } cases[] = {{m->ShippingPortLookup, m->rgShipPort, 1},
                 {m->BookLookup, m->rgShipList, 0},
                 {m->VesselLookup, m->rgVessel, 1},
                 {m->RatingLookup, m->rgRating, 1},
                 {m->ListLookup, m->rgList, 1},
                 {m->CompanyLookup, m->rgCompany, 1},
                 {m->ProShippingPortLookup, m->rgProShipPort, 1},
                 {m->PaymentPortLookup, m->rgPayPort, 1},
                 {m->PilotPortLookup, m->rgAssignPort, 1}};
    for (const auto &c : cases) {
        // Starts from the opposite choice, 0 where One is 1 and 1 where One is 0, so the check
        // below cannot pass on a choice that was already right.
        c.group->SetItemIndex(c.one == 0 ? 1 : 0);
        // Raises the signal by hand, which stands for a user's pick and works the same whether or
        // not the look-up has any rows.
        emit c.lookup->activated(0);
        QVERIFY2(c.group->ItemIndex() == c.one, qPrintable(c.lookup->objectName()));
    }
    // Uses isHidden, which looks at the widget's own state, because the assignment page need not
    // be the current one here and isVisibleTo would then be false in either case.
    m->rgAssignPort->SetItemIndex(0);
    QVERIFY(m->AssignPortLookup->isHidden());
    m->rgAssignPort->SetItemIndex(1);
    QVERIFY(!m->AssignPortLookup->isHidden());
}

void OutputEditionManagerUiTest::screenshot()
{
    EditionTestManager *m = openManager();
    // A fixed size keeps the pictures of different runs comparable.
    m->resize(960, 620);
    selectReport(m, QStringLiteral("F/S Dues"));
    QCoreApplication::processEvents();
    // Without TH_SCREENSHOT_DIR the pictures go to the system's temporary directory. A directory
    // named there must already exist, since saving does not create it and the check would fail.
    const QString out = qEnvironmentVariable("TH_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(m->grab().save(QDir(out).filePath(QStringLiteral("report-manager-fsdues.png"))));
    // Switching the report also switches the settings page, so the second picture shows the
    // assignment settings; events run first so that the new page is laid out before it is grabbed.
    selectReport(m, QStringLiteral("Assignments"));
    QCoreApplication::processEvents();
    QVERIFY(m->grab().save(QDir(out).filePath(QStringLiteral("report-manager-assignment.png"))));
}

QTEST_MAIN(OutputEditionManagerUiTest)
#include "tst_output_editionmanager_ui.moc"
