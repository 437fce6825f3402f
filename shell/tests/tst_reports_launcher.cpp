// The main window's report launcher with fake engines: the last-report menu as the commands fill
// it, the dispatch by extension, the report pack's PDF output and its driver switch, the record
// check in debug mode, quick labels, the merge form's word-processor check, and the data-model
// commands (the site's stored procedures read from an embedded database).

#include "controls/frmProgress.h"
#include "data/core/zbvSecurityBits.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/zbvOptions.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/core/TagBits.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "shell/core/DebugMode.h"
#include "framework/core/ReportServices.h"
#include "shell/tests/MainWindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace reportlauncher;

namespace {

/// Records what the launcher asks of the report writer's viewer.
class FakeViewer : public IZorvViewer
{
public:
    // Entries keep the order of the calls, and tests compare them as text. A fresh FakeEngines is
    // built for each test, so the log starts empty there.
    QStringList log;
    bool lastCheckForRecords = false;

    void UpdateDirectoryVars(const QString &, const QString &, const QString &, const QString &,
                             const QString &) override
    {
        // A bare marker without the paths. The merge form test looks for it, while the dispatch
        // test filters it out because it belongs to setup and not to running a report.
        log << QStringLiteral("folders");
    }
    void SetNoScalingDuringDisplay(bool) override {}
    void SetHeaderProcedure(std::function<void()>) override {}
    bool OpenZorvaanReport(const QString &FileName, const QString &, bool, bool) override
    {
        log << QStringLiteral("open ") + FileName;
        return true;
    }
    bool DisplayOrPrintZorvaanReport(bool Preview, bool, bool, bool, bool Check) override
    {
        // Keeps the record check flag of the latest call only. It starts out false, so a false
        // value by itself does not show that a report was displayed.
        lastCheckForRecords = Check;
        log << (Preview ? QStringLiteral("preview") : QStringLiteral("print"));
        return true;
    }
    QString OpenCustomKZWReport(const QString &Mode, bool, const QString &FileName) override
    {
        log << Mode + QLatin1Char(' ') + FileName;
        return QString();
    }
    void SetLayoutPageVisible(bool) override {}
    QString NewReportWithValues(const QString &, const QString &, const QStringList &) override
    {
        return QString();
    }
    void OpenZorvanBriskquery(const QString &Mode, bool, const QString &FileName) override
    {
        // The "query " prefix tells a query from a custom report, which logs its mode first.
        // Editing /q/members.kqb gives "query EDIT /q/members.kqb".
        log << QStringLiteral("query ") + Mode + QLatin1Char(' ') + FileName;
    }
    void EditReportLabel(const QString &, const QString &) override {}
    bool GetSQLFromQueryFields(TField *, TField *, QString &, bool) override { return false; }
    void CreateKZWAutoHeader() override {}
    bool ExportRecords(const QString &FileName, TZorvExportType Type) override
    {
        // The file name is appended after arg() has run, so a percent sequence in a path is not
        // taken for a placeholder. The number is the enum value of the export type.
        log << QStringLiteral("export %1 ").arg(int(Type)) + FileName;
        return true;
    }
    bool ExportTable(const QString &FileName, TZorvExportType Type) override
    {
        log << QStringLiteral("table %1 ").arg(int(Type)) + FileName;
        return true;
    }
    void RunDataModelDialog() override {}
};

/// The shared report-pack report; a print can be made to fail. It notes the PDF driver's bypass
/// switch as the print found it.
class FakeReport : public IReportPackReport
{
public:
    // Each setter overwrites its field, so after a command these hold the last values the launcher
    // set. They stay readable when Print throws.
    QString templateFile, printer, port, device, textFile;
    // Successful prints as "device template"; FakeEngines::OpenDesigner adds its "designer"
    // entries to the same list, so an empty list means that neither happened.
    QStringList printed;
    QString bypassAtPrint;
    bool failPrint = false;

    QString TemplateFileName() const override { return templateFile; }
    void SetTemplateFileName(const QString &FileName) override { templateFile = FileName; }
    void NewTemplate() override {}
    void LoadTemplate() override {}
    void SetPrinterName(const QString &PrinterName) override { printer = PrinterName; }
    QString PrinterName() const override { return printer; }
    void SetPrinterPort(const QString &Port) override { port = Port; }
    void SetShowPrintDialog(bool) override {}
    void SetDeviceType(const QString &Device) override { device = Device; }
    QString DeviceType() const override { return device; }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &FileName) override { textFile = FileName; }
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void Print() override
    {
        TRegistry registry;
        registry.OpenKey(TallyhallPdfKey, true);
        // Read before the possible failure, so the failing row can also check what the driver
        // switch was during printing. A missing value has to read as empty here, which is what the
        // rows without the driver expect.
        bypassAtPrint = registry.ReadString(ByPassSaveAsValue);
        if (failPrint)
            throw Exception(QStringLiteral("printer jammed"));
        // Reached only when the print succeeds, for example "Screen /r/card.rtm" for a previewed
        // template.
        printed << device + QLatin1Char(' ') + templateFile;
    }
    bool modified = false;
    QStringList saved;
    bool Modified() const override { return modified; }
    void SetModified(bool Value) override { modified = Value; }
    // Saving leaves the modified flag alone. The close query test can therefore tell that
    // DesignerCloseQuery cleared the flag itself through SetModified.
    void SaveToFile(const QString &FileName) override { saved << FileName; }
    IRBSQL *FirstQueryViewSQL() override { return nullptr; }
};

// One object stands in for all five engine interfaces, so a test can look in one place for what
// the launcher did. It hands out the same viewer and the same report on each request, which lets
// calls from several commands gather in one log. The launcher's services get raw pointers to it,
// so it has to outlive their registration.
class FakeEngines : public IZorvViewerEngine,
                    public IReportPackEngine,
                    public ILettersLabelsEngine,
                    public IQorlDataModel,
                    public IReportPrinting
{
public:
    std::shared_ptr<FakeViewer> viewer = std::make_shared<FakeViewer>();
    std::shared_ptr<FakeReport> report = std::make_shared<FakeReport>();
    QStringList archives, addedTables, savedModels;
    QString preferredPdf;
    QStringList installed;

    struct Merge : IMergeProcessForm
    {
        // Stays at -1 until the launcher chooses a method, so a comparison with a real method also
        // proves that SetMergeMethod was called.
        int method = -1;
        QString letterTable;
        void SetMergeMethod(TMergeMethod Method) override { method = Method; }
        void SetDocumentdirectory(const QString &) override {}
        void SetQueryDirectory(const QString &) override {}
        void SetNoteStaffCode(const QString &) override {}
        void setDatabaseName(const QString &) override {}
        void SetLetterTableName(const QString &TableName) override { letterTable = TableName; }
    };

    std::shared_ptr<IZorvViewer> InitializeZorvViewerForm(const TZorvViewerSetup &) override
    {
        return viewer;
    }
    std::shared_ptr<IReportPackReport> CreateReport() override { return report; }
    void OpenDesigner(const TRBDesignRequest &Request) override
    {
        // Goes into the report's printed list, so opening the designer would appear as "pack:"
        // output in the dispatch test.
        report->printed << QStringLiteral("designer ") + Request.Caption;
    }
    void PrintArchive(const QString &ArchiveFile, const QString &Device, int) override
    {
        archives << Device + QLatin1Char(' ') + ArchiveFile;
    }
    IRBSQL *PipelineSQL(QObject *, const QString &) override { return nullptr; }
    std::unique_ptr<ILabelWizard> CreateLabelWizard() override { return nullptr; }
    std::shared_ptr<IMergeProcessForm> CreateMergeForm() override
    {
        // Unlike the viewer and the report, each call makes a new form. Tests reach it through the
        // global MergeProcessForm.
        return std::make_shared<Merge>();
    }
    void ClearTables() override {}
    void AutoLoad(const QString &, const QStringList &,
                  const std::function<void(double)> &Progress) override
    {
        // A single fractional step, so the caller's progress handler has to accept a value that is
        // not a whole number.
        Progress(50.7);
    }
    void AddTable(const QString &, const QString &Name) override { addedTables << Name; }
    void RemoveTable(const QString &) override {}
    void SaveToFile(const QString &FileName) override { savedModels << FileName; }
    QString PreferredPDFPrinterName() override { return preferredPdf; }
    QStringList InstalledPrinters() override { return installed; }
};

// Runs a command and turns a thrown Exception into its message, so one comparison covers both
// outcomes: an empty result means the command finished, anything else is the error text.
// Exceptions of unrelated types pass through and fail the test.
QString errorOf(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace

// QtTest calls initTestCase once, then init and cleanup around each test function and around each
// row of its _data table. Every row thus gets its own directory, engines and main window; only the
// prompt service and the program directory live on between them.
class ReportLauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lastReportMenu();
    void dispatchByExtension_data();
    void dispatchByExtension();
    void pdfOutput_data();
    void pdfOutput();
    void debugModeSkipsRecordCheck();
    void labelErrors();
    void quickLabelWithMissingTemplate();
    void mergeFormWordCheck_data();
    void mergeFormWordCheck();
    void dataModelRefreshAddsReviewedProcedures();
    void reloadDefaultDataModel();
    void designerCloseQuery_data();
    void designerCloseQuery();
    void exportProposesFileFromReportName();

private:
    // Sets an option from its text form, whatever its type. The lookup result is used without a
    // null test, so the name must be a registered option and init must have run.
    void setOption(const QString &name, const QString &value)
    {
        GlobalOptionByName(name)->SetAsString(value);
    }

    QTemporaryDir m_programDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    std::unique_ptr<TzbvOptions> m_options;
    std::unique_ptr<FakeEngines> m_engines;
    // Installed once by address in initTestCase and emptied in init, so scripted answers do not
    // carry over from one test to the next.
    ScriptedPromptService m_prompts;
    // Owned by the fixture: created in init and deleted first in cleanup.
    TMainForm *m_form = nullptr;
};

void ReportLauncherTest::initTestCase()
{
    RegisterMainWindowClasses();
    SetPromptService(&m_prompts);
}

// Builds the surroundings from the outside in: directory, environment, options, engines, and the
// main window last, so that everything is in place when DoCreate runs. cleanup takes them down
// starting with the window.
void ReportLauncherTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_environment = std::make_unique<SettableEnvironment>();
    m_environment->setProgramFile(m_programDir.filePath(QStringLiteral("tallyhall")));
    // No word processor on the path.
    m_environment->setVariable(QStringLiteral("PATH"), m_dir->path());
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    mainwindowtest::setUp(m_dir->path(), m_options);
    m_engines = std::make_unique<FakeEngines>();
    SetZorvViewerEngine(m_engines.get());
    SetReportPackEngine(m_engines.get());
    SetLettersLabelsEngine(m_engines.get());
    SetQorlDataModel(m_engines.get());
    SetReportPrinting(m_engines.get());
    m_prompts.clear();
    m_form = new TMainForm();
    m_form->SetParams({QStringLiteral("tallyhall")});
    m_form->DoCreate();
    // The trailing slash matters, because file names such as DataModel.txt are appended directly
    // to this path.
    m_form->ReportTemplatePath = m_dir->path() + QLatin1Char('/');
}

void ReportLauncherTest::cleanup()
{
    // The window goes while the engines, options and environment it may use still exist.
    delete m_form;
    m_form = nullptr;
    // A prompt nobody scripted fails the test, and so does a scripted answer that was never asked
    // for. Tests must therefore queue exactly the prompts a command shows, which also proves that
    // a command without any stays silent.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    // The debug flag and the merge form are global, so they are reset here to keep one test from
    // influencing the next.
    SetZBVDebug(false);
    MergeProcessForm.reset();
    // The engines are unregistered before the object behind these pointers is destroyed.
    SetZorvViewerEngine(nullptr);
    SetReportPackEngine(nullptr);
    SetLettersLabelsEngine(nullptr);
    SetQorlDataModel(nullptr);
    SetReportPrinting(nullptr);
    m_engines.reset();
    mainwindowtest::tearDown(m_options);
    m_scope.reset();
    m_environment.reset();
    TRegistry::SetStorageDirectory(QString());
    // Destroying the QTemporaryDir removes it from disk, so it comes after everything that was
    // given a path inside it.
    m_dir.reset();
}

void ReportLauncherTest::lastReportMenu()
{
    const QString file = QStringLiteral("/reports/dues.kzw");
    // Previewing the same file twice must leave one entry: the second menu item is still hidden
    // afterwards.
    for (int i = 0; i < 2; ++i) {
        m_prompts.expectFile(file);
        m_form->OpenReport(rtUnknown, raPreview, false, rkReport);
    }
    QCOMPARE(m_form->LastReport1->Caption(), file);
    QCOMPARE(m_form->LastReport1->Hint(), QStringLiteral("Preview this report"));
    QVERIFY(m_form->LastReport1->Visible());
    QVERIFY(m_form->LastReportDivider->Visible());
    QVERIFY(!m_form->LastReport2->Visible());

    // The action is kept in a property of the item and not in its Tag, whose bits role security
    // changes further down.
    const auto action = [](const TMenuItem *item) {
        return TzbvReportAction(item->property(LastReportActionProperty).toInt());
    };
    // File and action together identify an entry. Printing the file that was just previewed adds a
    // second entry on top and moves the preview down to LastReport2.
    m_prompts.expectFile(file);
    m_form->OpenReport(rtUnknown, raPrint, false, rkReport);
    QCOMPARE(action(m_form->LastReport1), raPrint);
    QCOMPARE(m_form->LastReport2->Caption(), file);
    QCOMPARE(action(m_form->LastReport2), raPreview);

    // Role security marks bits 16, 17 and 23 of an item's Tag: a click still runs the item's
    // file without its accelerator, with the item's action, and the list still knows it.
    for (TMenuItem *item : {m_form->LastReport1, m_form->LastReport2})
        for (int bit : {ctSetHidden, ctSetReadOnly, ctSetDisabled})
            SetTagBit(item, bit);
    // Emptied so that the comparison below sees only what the click itself ran.
    m_engines->viewer->log.clear();
    m_form->LastReport2->SetCaption(QLatin1Char('&') + file);
    m_form->LastReport2->Click();
    QCOMPARE(m_engines->viewer->log,
             (QStringList{QStringLiteral("open ") + file, QStringLiteral("preview")}));
    // The preview is already in second place, so nothing is added and nothing moves: the print
    // stays on top and the third item stays hidden.
    m_prompts.expectFile(file);
    m_form->OpenReport(rtUnknown, raPreview, false, rkReport);
    QCOMPARE(action(m_form->LastReport1), raPrint);
    QVERIFY(!m_form->LastReport3->Visible());

    // Cancelling the file choice runs nothing and adds nothing.
    m_prompts.expectFile(QString());
    m_form->OpenReport(rtUnknown, raEdit, false, rkReport);
    QCOMPARE(action(m_form->LastReport1), raPrint);
}

// Each row expects either an error or a run, with the other column empty. The ran text has the
// form "engine: entries", with the entries joined by commas.
void ReportLauncherTest::dispatchByExtension_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("ran");
    // The extension is matched without regard to case, while the path reaches the viewer
    // unchanged.
    QTest::newRow("KZW in capitals") << "/r/DUES.KZW" << int(raPreview) << ""
                                     << "viewer: open /r/DUES.KZW,preview";
    QTest::newRow("unknown extension")
        << "/r/dues.doc" << int(raPreview) << SUnknownReportType << "";
    QTest::newRow("query printed") << "/q/members.kqb" << int(raPrint) << SQueriesOnlyEdited << "";
    QTest::newRow("query edited") << "/q/members.kqb" << int(raEdit) << ""
                                  << "viewer: query EDIT /q/members.kqb";
    QTest::newRow("advanced report previewed") << "/r/card.rtm" << int(raPreview) << ""
                                               << "pack: Screen /r/card.rtm";
    QTest::newRow("archive printed") << "/r/saved.raf" << int(raPrint) << ""
                                     << "archive: Printer /r/saved.raf";
}

void ReportLauncherTest::dispatchByExtension()
{
    QFETCH(QString, file);
    QFETCH(int, action);
    QFETCH(QString, error);
    QFETCH(QString, ran);
    m_prompts.expectFile(file);
    QCOMPARE(
        errorOf([&] { m_form->OpenReport(rtUnknown, TzbvReportAction(action), false, rkReport); }),
        error);
    // Collects the output of all three engines into one text. Since an engine adds a part only if
    // it was used, the exact comparison also proves that the others stayed idle, and for the error
    // rows that nothing ran at all.
    QStringList what;
    // Keeps the entries that run or edit something and drops the "folders" marker. For DUES.KZW,
    // "open /r/DUES.KZW" and "preview" remain.
    const QStringList viewer = m_engines->viewer->log.filter(
        QRegularExpression(QStringLiteral("^(open|preview|print|query|EDIT|NEW)")));
    if (!viewer.isEmpty())
        what << QStringLiteral("viewer: ") + viewer.join(QLatin1Char(','));
    if (!m_engines->report->printed.isEmpty())
        what << QStringLiteral("pack: ") + m_engines->report->printed.join(QLatin1Char(','));
    if (!m_engines->archives.isEmpty())
        what << QStringLiteral("archive: ") + m_engines->archives.join(QLatin1Char(','));
    QCOMPARE(what.join(QLatin1Char(';')), ran);
}

void ReportLauncherTest::pdfOutput_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("failPrint");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("bypassAtPrint");
    const QStringList own{QStringLiteral("Office"), TallyhallPdfPrinter};
    // The own PDF printer is preferred but not installed, so the report is written through the
    // "PDF" device and the driver switch stays untouched.
    QTest::newRow("own PDF writer without PDF printer")
        << TallyhallPdfPrinter << QStringList{QStringLiteral("Office")} << false << ""
        << "PDF"
        << "";
    QTest::newRow("PDF driver") << TallyhallPdfPrinter << own << false << ""
                                << "Printer"
                                << "1";
    // Expects the same device and switch as the successful row, because both are set before
    // printing starts; only the error differs.
    QTest::newRow("PDF driver, failing print")
        << TallyhallPdfPrinter << own << true << "printer jammed"
        << "Printer"
        << "1";
    // The preferred name only steers away from the own driver: the job is sent to
    // MicrosoftPdfPrinter, not to CutePDF.
    QTest::newRow("other PDF printer")
        << "CutePDF" << QStringList{QStringLiteral("CutePDF"), MicrosoftPdfPrinter} << false << ""
        << "Printer"
        << "";
    // The missing printer is noticed before a device is set, hence the empty device column.
    QTest::newRow("other PDF printer without its driver")
        << "CutePDF" << QStringList{QStringLiteral("CutePDF")} << false << SMicrosoftPdfMissing
        << ""
        << "";
}

void ReportLauncherTest::pdfOutput()
{
    QFETCH(QString, preferred);
    QFETCH(QStringList, installed);
    QFETCH(bool, failPrint);
    QFETCH(QString, error);
    QFETCH(QString, device);
    QFETCH(QString, bypassAtPrint);
    m_engines->preferredPdf = preferred;
    m_engines->installed = installed;
    m_engines->report->failPrint = failPrint;
    const QString target = m_dir->filePath(QStringLiteral("out/dues 2024.pdf"));

    QCOMPARE(errorOf([&] { m_form->PrintReportBuilderReport(raExportPDF, target); }), error);
    FakeReport &report = *m_engines->report;
    QCOMPARE(report.device, device);
    QCOMPARE(report.bypassAtPrint, bypassAtPrint);
    // Opened after the command, so it shows what the print left behind, whereas bypassAtPrint
    // shows what was in force during it.
    TRegistry registry;
    registry.OpenKey(TallyhallPdfKey, true);
    if (device == QLatin1String("PDF"))
        QCOMPARE(report.textFile, target);
    // With the own driver the switch must be "1" while printing and "0" afterwards. The failing
    // row comes through here as well, so the switch has to be put back even when Print throws.
    if (!bypassAtPrint.isEmpty()) {
        QCOMPARE(report.printer, TallyhallPdfPrinter);
        QCOMPARE(registry.ReadString(OutputFileValue), target);
        QCOMPARE(registry.ReadString(ByPassSaveAsValue), QStringLiteral("0"));
    }
    // On this route the target file travels as the printer port, and the own driver's switch must
    // not even be created.
    if (preferred != TallyhallPdfPrinter && error.isEmpty()) {
        QCOMPARE(report.printer, MicrosoftPdfPrinter);
        QCOMPARE(report.port, target);
        QVERIFY(!registry.ValueExists(ByPassSaveAsValue));
    }
    if (!error.isEmpty() && !failPrint)
        QVERIFY(report.printed.isEmpty());
}

void ReportLauncherTest::debugModeSkipsRecordCheck()
{
    SetZBVDebug(true);
    m_form->OpenZorvan(raPreview, QStringLiteral("/r/a.kzw"), false, QString());
    QVERIFY(!m_engines->viewer->lastCheckForRecords);
    // Debug mode is still on here; the UserReports parameter alone brings the record check back.
    // Seeing true also shows that the fake records the flag, which the first half cannot.
    m_form->SetParams({QStringLiteral("tallyhall"), QStringLiteral("UserReports")});
    m_form->OpenZorvan(raPreview, QStringLiteral("/r/a.kzw"), false, QString());
    QVERIFY(m_engines->viewer->lastCheckForRecords);
}

void ReportLauncherTest::labelErrors()
{
    QCOMPARE(errorOf([&] { m_form->RunIndLabel(nullptr, false, false, false, QString()); }),
             SLabelDatasetNil);
    TClientDataSet unopenable;
    // No provider of this name is set up, so the dataset cannot be opened. That must give a
    // different message from passing no dataset at all.
    unopenable.SetProviderName(QStringLiteral("NoSuchProvider"));
    QCOMPARE(errorOf([&] { m_form->RunIndLabel(&unopenable, false, false, false, QString()); }),
             SClosedDatasetNotOpened);
}

void ReportLauncherTest::quickLabelWithMissingTemplate()
{
    setOption(QStringLiteral("LabelTemplateDirectory"), m_dir->path() + QLatin1Char('/'));
    setOption(QStringLiteral("QuickLabelReport"), QStringLiteral("missing.rtm"));
    TClientDataSet members;
    // The template does not exist in the test's directory. The error has to come before the report
    // is touched, so its template name must still be empty.
    QCOMPARE(errorOf([&] { m_form->RunQuickLabel(&members, QString()); }), SQuickLabelOption);
    QVERIFY(m_engines->report->printed.isEmpty());
    QVERIFY(m_engines->report->templateFile.isEmpty());
}

void ReportLauncherTest::mergeFormWordCheck_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("wordCheck");
    QTest::addColumn<int>("method");
    // The method -1 stands for an aborted command. init points PATH at the test's directory, so
    // the check finds no word processor.
    QTest::newRow("word processor missing") << "0" << true << -1;
    QTest::newRow("word without check") << "0" << false << int(mmWord);
    QTest::newRow("RTF needs no word processor") << "1" << true << int(mmRTF);
}

void ReportLauncherTest::mergeFormWordCheck()
{
    QFETCH(QString, format);
    QFETCH(bool, wordCheck);
    QFETCH(int, method);
    setOption(QStringLiteral("MergeDocumentFormat"), format);
    bool aborted = false;
    try {
        m_form->InitializeMergeForm(wordCheck);
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(aborted, method < 0);
    // An aborted start must leave no half-prepared form in the global.
    QCOMPARE(bool(MergeProcessForm), method >= 0);
    if (method < 0)
        return;
    // The cast holds because the merge forms in this test come from FakeEngines::CreateMergeForm,
    // which makes only this type.
    auto *merge = static_cast<FakeEngines::Merge *>(MergeProcessForm.get());
    QCOMPARE(merge->method, method);
    QCOMPARE(merge->letterTable, QStringLiteral("Auto_Letter"));
    QVERIFY(m_engines->viewer->log.contains(QStringLiteral("folders")));
    m_form->FreeMergeForm();
    QVERIFY(!MergeProcessForm);
}

void ReportLauncherTest::dataModelRefreshAddsReviewedProcedures()
{
    // Four rows of which one qualifies: DUES_PROC is a procedure with the ignore flag set to 'F',
    // and its type in mixed case must still match. NEW_PROC gives no flag, OLD_PROC is flagged
    // 'T', and SITE_TABLE is not a procedure.
    testsupport::TestDatabase db;
    facadetest::run(
        db, QStringLiteral("insert into YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, ENTITY_TYPE, "
                           "IGNORE_FOR_DATA_MODEL) values ('DUES_PROC', 'Procedure', 'F')"));
    facadetest::run(db, QStringLiteral("insert into YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, "
                                       "ENTITY_TYPE) values ('NEW_PROC', 'PROCEDURE')"));
    facadetest::run(
        db, QStringLiteral("insert into YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, ENTITY_TYPE, "
                           "IGNORE_FOR_DATA_MODEL) values ('OLD_PROC', 'PROCEDURE', 'T')"));
    facadetest::run(
        db, QStringLiteral("insert into YVQ_DATABASE_MOD_EXCEPTION (ENTITY_NAME, ENTITY_TYPE, "
                           "IGNORE_FOR_DATA_MODEL) values ('SITE_TABLE', 'TABLE', 'F')"));
    facadetest::Connected connection(db);

    m_prompts.expectMessage(mrOk, SCustomTablesMayBeMissing);
    m_prompts.expectMessage(mrOk, SDataModelUpdateComplete);
    m_form->UpdateDataModel(true);
    QCOMPARE(m_engines->addedTables, QStringList{QStringLiteral("DUES_PROC")});
    QCOMPARE(m_engines->savedModels,
             QStringList{m_form->ReportTemplatePath + QStringLiteral("DataModel.txt")});
    // The progress window must be gone once the refresh has finished.
    QVERIFY(!frmProgress);
    QCOMPARE(m_prompts.messageTexts().size(), 2);
}

void ReportLauncherTest::reloadDefaultDataModel()
{
    const QString model = m_form->ReportTemplatePath + QStringLiteral("DataModel.txt");
    // Without a custom model the command fails before it asks anything, and it does not create the
    // file.
    QCOMPARE(errorOf([&] { m_form->ReloadDefaultDataModel(); }), SNoCustomDataModel);
    QVERIFY(m_prompts.prompts().isEmpty());
    QVERIFY(!QFile::exists(model));

    // An empty file is enough, since only its existence matters to the command.
    QFile file(model);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Answering no keeps the file and shows no further message; yes deletes it and then confirms
    // the deletion.
    m_prompts.expectMessage(mrNo, SDeletingCustomDataModel);
    m_form->ReloadDefaultDataModel();
    QVERIFY(QFile::exists(model));
    m_prompts.expectMessage(mrYes, SDeletingCustomDataModel);
    m_prompts.expectMessage(mrOk, SDataModelDeleted);
    m_form->ReloadDefaultDataModel();
    QVERIFY(!QFile::exists(model));
}

void ReportLauncherTest::designerCloseQuery_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("lastReport");
    // An unchanged report closes without a question, so the answer 0 is never used.
    QTest::newRow("unchanged") << "/r/a.rtm" << false << 0 << "" << true << ""
                               << "";
    QTest::newRow("cancel keeps it open")
        << "/r/a.rtm" << true << int(mrCancel) << "" << false << ""
        << "";
    QTest::newRow("no") << "/r/a.rtm" << true << int(mrNo) << "" << true << ""
                        << "";
    QTest::newRow("yes saves to its file")
        << "/r/a.rtm" << true << int(mrYes) << "" << true << "/r/a.rtm"
        << "";
    QTest::newRow("yes on an untitled report")
        << "" << true << int(mrYes) << "/r/new.rtm" << true << "/r/new.rtm"
        << "/r/new.rtm";
    // Cancelling the save dialog still lets the designer close, with nothing saved and nothing
    // added to the menu.
    QTest::newRow("untitled, save dialog cancelled") << "" << true << int(mrYes) << "" << true << ""
                                                     << "";
}

void ReportLauncherTest::designerCloseQuery()
{
    QFETCH(QString, file);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, chosen);
    QFETCH(bool, closes);
    QFETCH(QString, saved);
    QFETCH(QString, lastReport);
    FakeReport &report = *m_engines->report;
    report.modified = modified;
    // The question is scripted only for a modified report, so a question about an unchanged one
    // would fail in cleanup. A report without a file is called "Untitled" in it.
    if (modified)
        m_prompts.expectMessage(TModalResult(answer),
                                SDesignerSaveQuestion +
                                    (file.isEmpty() ? QStringLiteral("Untitled") : file) + u'?');
    // The first callback plays the save dialog and the second records a newly named file in the
    // last-report menu. Only the untitled report that gets a name is expected there; saving to an
    // existing file leaves the menu alone.
    const bool result = DesignerCloseQuery(
        report, file, true, [&] { return chosen; },
        [this](const QString &name) { m_form->AddToLastReportStack(name, raEdit, false); });
    QCOMPARE(result, closes);
    QCOMPARE(report.saved.join(u','), saved);
    // The flag survives only when the designer stays open: cancel leaves it true, while yes and no
    // both clear it.
    QCOMPARE(report.modified, modified && !closes);
    QCOMPARE(m_form->LastReport1->Caption(), lastReport);
}

void ReportLauncherTest::exportProposesFileFromReportName()
{
    setOption(QStringLiteral("ImportExportDirectory"), m_dir->path());
    setOption(QStringLiteral("ExportFormatDirectory"), QStringLiteral("/formats"));
    const QString target = m_dir->filePath(QStringLiteral("chosen.csv"));
    // Two file prompts follow each other: first the export format to open, then the file to write.
    m_prompts.expectFile(QStringLiteral("/formats/dues.2024.kzw"));
    m_prompts.expectFile(target);
    m_form->OpenReport(rtZorvan, raExportComma, false, rkReport);
    const auto &prompts = m_prompts.prompts();
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts.at(0).caption, QStringLiteral("Choose export format to create file"));
    QCOMPARE(prompts.at(0).text, QStringLiteral("/formats"));
    // The proposed name is cut at the first dot, not the last: dues.2024.kzw becomes dues.csv,
    // placed in the import/export directory.
    QCOMPARE(prompts.at(1).text, m_dir->filePath(QStringLiteral("dues.csv")));
    // Only the last entry is compared, because opening the format is logged before the export.
    QCOMPARE(m_engines->viewer->log.last(), QStringLiteral("export 0 ") + target);
}

QTEST_MAIN(ReportLauncherTest)
#include "tst_reports_launcher.moc"
