// "Standard Reports" running its reports, on an embedded database, against a recording report
// writer viewer and a recording report pack: what each output mode of each kind of report
// produces or hands on, the sender of a run, the PDF button's batch number and member-document
// step, a cancelled file-name prompt, the audit switch, and a report e-mailed as a PDF to the
// local SMTP server (python3-aiosmtpd; that case is skipped without it).

#include "../../comms/tests/SmtpTestServer.h"
#include "comms/CustzbvEmail.h"
#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/CustReportManager.h"
#include "output/ReportEmail.h"
#include "output/ReportManager.h"
#include "output/core/ReportOutput.h"
#include "output/tests/FakePrinterSystem.h"
#include "output/tests/ReportManagerUiSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <tuple>

using namespace facadetest;
using testsupport::TestDatabase;
using namespace output;
namespace rrm = output::report_run_messages;

namespace {

/// Every call of interest, one line each.
QStringList runLog;
/// Called with the file a recording report writes as a PDF (a template that also writes one
/// file per member).
std::function<void(const QString &)> onPdfWritten;

// Replaces the file's content with the text. The folder must already exist, because QFile does not
// create it; a file that cannot be opened is skipped without an error and is noticed only when
// something looks for it later.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

/// The report writer's viewer: notes what it is asked to do and writes the files it is asked
/// for.
class RecordingViewer : public IZorvViewer
{
public:
    void UpdateDirectoryVars(const QString &, const QString &, const QString &, const QString &,
                             const QString &) override
    {
    }
    void SetNoScalingDuringDisplay(bool) override {}
    void SetHeaderProcedure(std::function<void()>) override {}
    // Logs the bare file name without its folder, so the expected lines of a case do not depend on
    // the temporary path. Reporting success lets the manager go on to the step that produces the
    // output.
    bool OpenZorvaanReport(const QString &FileName, const QString &, bool, bool) override
    {
        runLog << QStringLiteral("viewer open ") + QFileInfo(FileName).fileName();
        return true;
    }
    // Only the first two flags reach the log: Preview false with Ask true gives "viewer print
    // asking", and Ask false leaves the line without a tail.
    bool DisplayOrPrintZorvaanReport(bool Preview, bool Ask, bool, bool, bool) override
    {
        runLog << QStringLiteral("viewer %1%2")
                      .arg(Preview ? "preview" : "print", Ask ? " asking" : "");
        return true;
    }
    // Logs the mode word as received and the full path, so an edit run gives "viewer EDIT "
    // followed by the folder and Letters.kzw.
    QString OpenCustomKZWReport(const QString &Mode, bool, const QString &FileName) override
    {
        runLog << QStringLiteral("viewer ") + Mode + QLatin1Char(' ') + FileName;
        return QString();
    }
    void SetLayoutPageVisible(bool) override {}
    QString NewReportWithValues(const QString &, const QString &, const QStringList &) override
    {
        return QString();
    }
    void OpenZorvanBriskquery(const QString &, bool, const QString &) override {}
    void EditReportLabel(const QString &, const QString &) override {}
    bool GetSQLFromQueryFields(TField *, TField *, QString &, bool) override { return false; }
    void CreateKZWAutoHeader() override { runLog << QStringLiteral("viewer header"); }
    // The type is logged as its enum number, the 0 in "viewer export 0 ...". A small real file is
    // written because the cases check that an output file exists before it counts as opened.
    bool ExportRecords(const QString &FileName, TZorvExportType Type) override
    {
        runLog << QStringLiteral("viewer export %1 ").arg(int(Type)) + FileName;
        writeFile(FileName, "A,B\r\n1,2\r\n");
        return !failExport;
    }
    bool ExportTable(const QString &, TZorvExportType) override { return false; }
    void RunDataModelDialog() override {}
    // Writes to exactly the name it is given and adds no extension. An answer of "letters"
    // therefore stays "letters" in the log and on disk, which the "writer pdf" row relies on.
    QString PrintZorvaanReportToPDF(const QString &FileName, bool, const QString &) override
    {
        runLog << QStringLiteral("viewer pdf ") + FileName;
        writeFile(FileName, "%PDF-1.4\n% viewer\n");
        return FileName;
    }
    void SaveReportArchive(const QString &FileName) override
    {
        runLog << QStringLiteral("viewer archive ") + FileName;
    }
    // The content is only there to make the file exist; nothing in these tests reads it as a
    // workbook.
    void ExportToWorkbook(const QString &FileName) override
    {
        runLog << QStringLiteral("viewer workbook ") + FileName;
        writeFile(FileName, "PK");
    }
    bool failExport = false;
};

class RecordingViewerEngine : public IZorvViewerEngine
{
public:
    // Hands the same viewer to every caller, whatever the setup. The shared pointer held here
    // keeps it alive after a form lets go of it, so anything set on the viewer carries over from
    // one report to the next.
    std::shared_ptr<IZorvViewer> InitializeZorvViewerForm(const TZorvViewerSetup &) override
    {
        return viewer;
    }
    std::shared_ptr<RecordingViewer> viewer = std::make_shared<RecordingViewer>();
};

/// A report of the recording pack: notes its device, file and dialog when it prints and writes
/// the file of a file device.
class RunRecordingReport : public IReportPackReport
{
public:
    QString TemplateFileName() const override { return m_file; }
    void SetTemplateFileName(const QString &FileName) override { m_file = FileName; }
    void NewTemplate() override {}
    // Uses the template name stored by SetTemplateFileName, so the name has to be set before
    // loading. Only the file name without folder is logged.
    void LoadTemplate() override
    {
        runLog << QStringLiteral("pack load ") + QFileInfo(m_file).fileName();
    }
    void SetPrinterName(const QString &PrinterName) override { m_printer = PrinterName; }
    QString PrinterName() const override { return m_printer; }
    void SetPrinterPort(const QString &) override {}
    void SetShowPrintDialog(bool Value) override { m_dialog = Value; }
    void SetDeviceType(const QString &Device) override { m_device = Device; }
    QString DeviceType() const override { return m_device; }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &FileName) override { m_text = FileName; }
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void CreateAutoHeader(const QString &Name, const QString &, const QString &) override
    {
        runLog << QStringLiteral("pack header ") + Name;
    }
    // Four digits on purpose: the success message of a text file must show it as "1,234", which
    // covers the thousands separator as well as the count.
    int RecordCount() const override { return 1234; }
    // Reports the state collected by the setters, so device, file name and dialog flag must be set
    // before this call. The file name sits between two spaces: a printer run without a file gives
    // "pack Printer  dialog" with a double space, and the expected lines repeat that.
    void Print() override
    {
        runLog << QStringLiteral("pack %1 %2%3")
                      .arg(m_device, m_text, m_dialog ? QStringLiteral(" dialog") : QString());
        // Any device with a file name gets a file, not just PDF. A device without one, such as
        // Printer or Screen, writes nothing.
        if (!m_text.isEmpty())
            writeFile(m_text, m_device == QLatin1String("PDF") ? "%PDF-1.4\n" : "A,B\r\n");
        // Called after the report's own file is on disk, so the hook can add sibling files next to
        // it, as a template with one file per member would.
        if (m_device == QLatin1String("PDF") && onPdfWritten)
            onPdfWritten(m_text);
    }
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &) override {}
    IRBSQL *FirstQueryViewSQL() override { return nullptr; }

private:
    QString m_file, m_printer, m_device, m_text;
    bool m_dialog = false;
};

class RunRecordingPack : public IReportPackEngine
{
public:
    // Each run gets a new report object, so the device, file name and dialog flag of one report
    // cannot leak into the next one.
    std::shared_ptr<IReportPackReport> CreateReport() override
    {
        return std::make_shared<RunRecordingReport>();
    }
    void OpenDesigner(const TRBDesignRequest &Request) override
    {
        runLog << QStringLiteral("designer ") + Request.ReportFile;
    }
    // Logs path, device and copies in that order, for example the archive's path followed by
    // "Printer 1". The two strings go in with one call so that a percent sign in the path cannot
    // be taken for a placeholder of the device.
    void PrintArchive(const QString &File, const QString &Device, int Copies) override
    {
        runLog << QStringLiteral("archive reader %1 %2 %3").arg(File, Device).arg(Copies);
    }
    IRBSQL *PipelineSQL(QObject *, const QString &) override { return nullptr; }
};

/// The e-mail form with its settings in the test's folder.
class ReportMailForm : public TCustzbvEmailForm
{
public:
    using TCustzbvEmailForm::TCustzbvEmailForm;
    // Static because the form is created by a factory without arguments; the path can be set once,
    // before any form exists.
    static inline QString fileName;
    QString GetStoreFileName() override { return fileName; }
};

/// The manager with the test's folders and scripted prompts, e-mail dialog and desktop.
class RunManager : public TReportManagerForm
{
public:
    // The folders are only kept here; ReadFolders hands them to the base class when it asks for
    // them.
    RunManager(QWidget *owner, const ReportFolders &folders, const QString &importExport)
        : TReportManagerForm(owner), m_folders(folders), m_importExport(importExport)
    {
    }
    /// The answers of the file-name prompts in turn; none left: cancelled.
    QStringList names;
    // Given back as the ShowFile answer of each scripted prompt.
    bool display = false;
    /// The e-mail dialog's type and recipients (name, address).
    QString mailType;
    // Copied into the recipient table of the e-mail dialog each time it is executed, so the list
    // stays in force for later runs until a case replaces it.
    QList<QPair<QString, QString>> recipients;
    // Files the manager wants to show to the user. They are collected here instead of being
    // started on the desktop.
    QStringList opened;
    // One entry for each call of MakeMemberDocumentLinks, so an empty list means the step was not
    // reached at all.
    QStringList batchIds;

    /// The window's own prompts instead of the scripted answers.
    bool realPrompts = false;
    // The request is logged before the answer is chosen, so a cancelled prompt leaves its line
    // too: kind 2 with a default name gives "prompt 2 Roster.raf". With no answers left, Abort
    // leaves by exception, which is why takeFirst below never meets an empty list.
    QString PromptOutputFileName(OutputNameKind Kind, const QString &DefaultName,
                                 bool &ShowFile) override
    {
        if (realPrompts)
            return TReportManagerForm::PromptOutputFileName(Kind, DefaultName, ShowFile);
        runLog << QStringLiteral("prompt %1 %2").arg(int(Kind)).arg(DefaultName);
        if (names.isEmpty())
            Abort();
        ShowFile = display;
        return names.takeFirst();
    }
    // Stands in for the user: picks the file type, fills in the recipients and confirms. The
    // offered types are logged first, so a case can check the list even when the wanted type is
    // missing; a missing type is answered like a cancelled dialog.
    bool ExecuteEmailDialog(TReportEmailDlg &Dialog) override
    {
        QStringList types;
        for (int i = 0; i < Dialog.FileTypeCombo->count(); ++i)
            types << Dialog.FileTypeCombo->itemData(i).toString();
        runLog << QStringLiteral("mail types ") + types.join(QLatin1Char(','));
        const int row = Dialog.FileTypeCombo->findData(mailType);
        if (row < 0)
            return false;
        Dialog.FileTypeCombo->setCurrentIndex(row);
        // Each recipient is appended and posted separately, so that every address ends up as a
        // stored row of its own.
        for (const auto &[name, address] : recipients) {
            Dialog.RecipientCDS->Append();
            Dialog.RecipientCDS->FieldByName(QStringLiteral("FullName"))->SetAsString(name);
            Dialog.RecipientCDS->FieldByName(QStringLiteral("EMail"))->SetAsString(address);
            Dialog.RecipientCDS->Post();
        }
        return true;
    }
    void OpenOutputFile(const QString &FileName) override { opened << FileName; }
    // Fixes the two mail options the runs depend on, independent of what the database holds; other
    // names go to the normal lookup.
    QString OptionValue(const QString &Name) override
    {
        if (Name == u"EMailMethod")
            return QStringLiteral("2");
        if (Name == u"EMailFrom")
            return QStringLiteral("office@x.org");
        return TReportManagerForm::OptionValue(Name);
    }
    // The number is noted before the base method runs, because the manager empties PDFBatchID by
    // the end of the run and a case could not read it afterwards.
    void MakeMemberDocumentLinks() override
    {
        batchIds << PDFBatchID;
        TReportManagerForm::MakeMemberDocumentLinks();
    }

protected:
    // Replaces the normal lookup of folders altogether, so reports are read from and written to
    // the test's temporary folders.
    void ReadFolders() override
    {
        Folders = m_folders;
        ImportExportDirectory = m_importExport;
    }

private:
    ReportFolders m_folders;
    QString m_importExport;
};

} // namespace

// The database, connection, engines and main window live for the whole run, while the report
// listing, the utility forms and the manager are set up anew for each case. Cases may therefore
// change listing rows freely, but files in the import/export folder stay for the cases that
// follow.
class OutputReportRunUiTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dispatch_data();
    void dispatch();
    void senderDecidesMode();
    void pdfButtonNumbersRunAndLinks();
    void pdfButtonFilesMemberDocuments();
    void cancelledPromptStopsSilently();
    void textPromptAsUserWould();
    void auditSwitch();
    void emailedPdfReachesServer();

private:
    RunManager *openManager();
    void select(const QStringList &Items);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after the database and the program folder. Members are destroyed in reverse order,
    // so a connection still held at the end goes before the things it works on.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    QTemporaryDir m_files;
    ReportFolders m_reportFolders;
    QString m_importExport;
    ScriptedPromptService m_prompts;
    RunRecordingPack m_pack;
    RecordingViewerEngine m_viewers;
    std::unique_ptr<outputtest::FakePrinterSystem> m_printers;
    smtptest::SmtpTestServer m_server;
    // The server is started by the first case that needs it and then kept; this flag prevents a
    // second start.
    bool m_serverUp = false;
    TForm *m_main = nullptr;
    // Becomes null by itself when the manager is destroyed, so cleanup does not free a window that
    // is already gone.
    QPointer<RunManager> m_manager;
};

// The replacements for registry, prompts, report pack, viewer and printers are put in place before
// the connection and the main window are created, so nothing in the set-up reaches the real ones.
void OutputReportRunUiTest::initTestCase()
{
    InstallReportManager();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Settings written by the forms go to a temporary folder, not to the user's own storage.
    TRegistry::SetStorageDirectory(m_registry.path());
    // The services are registered by address and are members of this object, so they remain valid
    // for all cases.
    SetPromptService(&m_prompts);
    SetReportPackEngine(&m_pack);
    SetZorvViewerEngine(&m_viewers);
    m_printers = std::make_unique<outputtest::FakePrinterSystem>();
    m_printers->add(QStringLiteral("Office"));
    m_printers->SetPrinterIndex(0);
    ReportMailForm::fileName = m_files.filePath(QStringLiteral("zbvMailInfo.ini"));

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    AppDB = m_connection.get();

    m_reportFolders = outputtest::makeReportFolders(m_files);
    // This path ends in a slash, unlike the Custom folder, where the slash is added at each use.
    // The comparisons in dispatch need it in this form.
    m_importExport = m_files.filePath(QStringLiteral("export")) + QLatin1Char('/');
    QDir().mkpath(m_importExport);
    // The extension decides how a report is run, so there is one file for each kind. The content
    // can be arbitrary because the recording engines never read it.
    for (const char *file :
         {"Roster.rtm", "Letters.kzw", "Old.raf", "View.qxv", "Notes.txt", "Roster2.rtm"})
        writeFile(m_reportFolders.Custom + QLatin1Char('/') + QLatin1String(file), "layout");

    m_main = outputtest::showMainFrame();
}

// The factory is cleared first, so no e-mail form can be created any more while the main window,
// printers and connection are being closed.
void OutputReportRunUiTest::cleanupTestCase()
{
    TCustomReportManagerForm::EmailFormFactory = {};
    outputtest::closeReportManagerProgram(m_main, m_printers, m_connection);
}

// Rebuilds the listing from nothing, which undoes any change an earlier case made, such as the
// storage flag set on Roster by the member-document case.
void OutputReportRunUiTest::init()
{
    run(*m_db, QStringLiteral("DELETE FROM REPORT_LISTING"));
    const QString insert = QStringLiteral(
        "INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, ENABLED, "
        "VISIBLE, TEXT_FILENAME, ARCHIVE_FILENAME) VALUES (%1)");
    // Roster2 has its own text and archive file names, so writing those files asks for nothing;
    // Roster and Letters have none and lead to a prompt. The cases choose their item by this
    // difference.
    for (const char *row :
         {"'##Run##', NULL, 'Run', NULL, NULL, NULL, NULL, NULL",
          "'Roster', 'Member roster', 'Run', 'Roster.rtm', 'T', 'T', NULL, NULL",
          "'Roster2', 'Roster to files', 'Run', 'Roster2.rtm', 'T', 'T', 'roster.csv', "
          "'roster.pdf'",
          "'Letters', 'Member letters', 'Run', 'Letters.kzw', 'T', 'T', NULL, NULL",
          "'Old', 'Old archive', 'Run', 'Old.raf', 'T', 'T', NULL, NULL",
          "'View', 'Old view', 'Run', 'View.qxv', 'T', 'T', NULL, NULL",
          "'Notes', 'Notes', 'Run', 'Notes.txt', 'T', 'T', NULL, NULL"})
        run(*m_db, insert.arg(QLatin1String(row)));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // Drops prompts and log lines from the set-up or an earlier case, so each case counts only its
    // own.
    m_prompts.clear();
    runLog.clear();
}

// The manager goes first and waiting events are handled next, while FormUtility and INIForm still
// exist. Any prompt nobody announced fails the case here, even if its own checks passed.
void OutputReportRunUiTest::cleanup()
{
    if (m_manager)
        m_manager->Free();
    QCoreApplication::processEvents();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    delete FormUtility;
    delete INIForm;
}

// Events are processed once after showing, so work queued by opening the window is done before a
// case selects anything. The main window is the owner; cleanup frees the manager through
// m_manager.
RunManager *OutputReportRunUiTest::openManager()
{
    m_manager = new RunManager(m_main, m_reportFolders, m_importExport);
    m_manager->DoCreate();
    m_manager->Show();
    QCoreApplication::processEvents();
    return m_manager;
}

// Selects exactly the given items. The list must not be empty, and all items must belong to the
// group of the first one, because only that group's page is opened. A failed check leaves just
// this helper; the calling case continues.
void OutputReportRunUiTest::select(const QStringList &Items)
{
    TzbvReportControl *control = m_manager->zbvReportControl1;
    TzbvReportListItem *first = control->GetItemByName(Items.first());
    QVERIFY(first && first->Group());
    // The page has to be switched before the list view is fetched, since CurrentListView follows
    // the active page.
    control->SetActivePage(first->Group()->TabSheet());
    TListView *view = control->CurrentListView();
    QVERIFY(view);
    // Removes what an earlier call or the opening of the window selected; otherwise those reports
    // would run as well.
    view->clearSelection();
    for (const QString &name : Items)
        control->GetItemByName(name)->ListItem()->setSelected(true);
}

// Each row names an item, the object name of the sender, the prompt answers, the exact log in
// order, the file opened for the user and the error text. Qt calls this after initTestCase, so the
// folder members used below are already filled.
void OutputReportRunUiTest::dispatch_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("names"); // the prompts' answers
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("opened"); // "" none, "tmp:" + name in the private folder
    QTest::addColumn<QString>("error");
    const QString ie = m_importExport;
    const QString custom = m_reportFolders.Custom + QLatin1Char('/');
    // Fills the column of opened files in the rows below and means that no file is shown to the
    // user; whether a prompt appears is told by the log lines instead.
    const QString noPrompt = QString();
    // Report-pack reports.
    QTest::newRow("pack print") << "Roster"
                                << "PrintButton" << QStringList()
                                << QStringList{"pack load Roster.rtm", "pack Printer  dialog"}
                                << noPrompt << QString();
    QTest::newRow("pack preview") << "Roster"
                                  << "Preview1" << QStringList()
                                  << QStringList{"pack load Roster.rtm", "pack Screen  dialog"}
                                  << noPrompt << QString();
    // The answer has no folder, so the import/export folder is put in front of it. The default
    // offered is the template's name with the archive extension: Roster.rtm becomes Roster.raf.
    QTest::newRow("pack archive prompted")
        << "Roster"
        << "ArchiveButton" << QStringList{"kept.raf"}
        << QStringList{"pack load Roster.rtm", "prompt 2 Roster.raf",
                       "pack ArchiveFile " + ie + "kept.raf dialog"}
        << noPrompt << QString();
    // An archive name from the listing that ends in .pdf switches the device from ArchiveFile to
    // PDF. No prompt line is expected because the name is already known.
    QTest::newRow("pack archive named .pdf")
        << "Roster2"
        << "ArchiveButton" << QStringList()
        << QStringList{"pack load Roster2.rtm", "pack PDF " + ie + "roster.pdf dialog"} << noPrompt
        << QString();
    QTest::newRow("pack text file")
        << "Roster2"
        << "TextFileButton" << QStringList()
        << QStringList{"pack load Roster2.rtm", "pack TextFile " + ie + "roster.csv dialog"}
        << noPrompt << QString();
    // This sender and the Excel button both write Roster.xlsx to the private folder and open it,
    // but through different devices, XLSData here and XlsxData there. Neither shows the print
    // dialog.
    QTest::newRow("pack spreadsheet")
        << "Roster"
        << "Spreadsheet1" << QStringList()
        << QStringList{"pack load Roster.rtm", "pack XLSData tmp:Roster.xlsx"} << "tmp:Roster.xlsx"
        << QString();
    QTest::newRow("pack excel") << "Roster"
                                << "ExcelButton" << QStringList()
                                << QStringList{"pack load Roster.rtm",
                                               "pack XlsxData tmp:Roster.xlsx"}
                                << "tmp:Roster.xlsx" << QString();
    // An answer that already has a folder is used as it is. The prompt line ends in a space
    // because no default name is offered for a PDF.
    QTest::newRow("pack pdf menu")
        << "Roster"
        << "PDF1" << QStringList{ie + "roster out.pdf"}
        << QStringList{"pack load Roster.rtm", "prompt 1 ", "pack PDF " + ie + "roster out.pdf"}
        << noPrompt << QString();
    // Editing goes straight to the designer with the full path; the report is not loaded first, so
    // there is no "pack load" line.
    QTest::newRow("pack edit") << "Roster"
                               << "EditButton" << QStringList()
                               << QStringList{"designer " + custom + "Roster.rtm"} << noPrompt
                               << QString();
    // Report-writer reports.
    QTest::newRow("writer print") << "Letters"
                                  << "PrintButton" << QStringList()
                                  << QStringList{"viewer open Letters.kzw", "viewer print asking"}
                                  << noPrompt << QString();
    QTest::newRow("writer preview")
        << "Letters"
        << "PreviewButton" << QStringList()
        << QStringList{"viewer open Letters.kzw", "viewer preview asking"} << noPrompt << QString();
    QTest::newRow("writer archive")
        << "Letters"
        << "Archive1" << QStringList{"letters.qxv"}
        << QStringList{"viewer open Letters.kzw", "prompt 2 Letters.qxv",
                       "viewer archive " + ie + "letters.qxv"}
        << noPrompt << QString();
    QTest::newRow("writer text file") << "Letters"
                                      << "TextFile1" << QStringList{"letters.csv"}
                                      << QStringList{"viewer open Letters.kzw", "prompt 0 ",
                                                     "viewer export 0 " + ie + "letters.csv"}
                                      << noPrompt << QString();
    // The viewer has no spreadsheet step for this sender: the records are exported as CSV into the
    // private folder and that file is opened.
    QTest::newRow("writer spreadsheet")
        << "Letters"
        << "SheetButton" << QStringList()
        << QStringList{"viewer open Letters.kzw", "viewer export 0 tmp:Letters.csv"}
        << "tmp:Letters.csv" << QString();
    QTest::newRow("writer excel") << "Letters"
                                  << "ExcelButton" << QStringList()
                                  << QStringList{"viewer open Letters.kzw",
                                                 "viewer workbook tmp:Letters.xlsx"}
                                  << "tmp:Letters.xlsx" << QString();
    QTest::newRow("writer pdf") << "Letters"
                                << "PDF1" << QStringList{"letters"}
                                << QStringList{"viewer open Letters.kzw", "prompt 1 ",
                                               "viewer pdf " + ie + "letters"}
                                << noPrompt << QString();
    QTest::newRow("writer edit") << "Letters"
                                 << "EditReport1" << QStringList()
                                 << QStringList{"viewer EDIT " + custom + "Letters.kzw"} << noPrompt
                                 << QString();
    // A report-pack archive goes to the archive reader: printed, shown, and in the other modes
    // on the device it had.
    QTest::newRow("pack archive entry printed")
        << "Old"
        << "PrintButton" << QStringList()
        << QStringList{"archive reader " + custom + "Old.raf Printer 1"} << noPrompt << QString();
    QTest::newRow("pack archive entry previewed")
        << "Old"
        << "Preview1" << QStringList()
        << QStringList{"archive reader " + custom + "Old.raf Screen 1"} << noPrompt << QString();
    QTest::newRow("pack archive entry as PDF")
        << "Old"
        << "PDF1" << QStringList() << QStringList{"archive reader " + custom + "Old.raf Screen 1"}
        << noPrompt << QString();
    // Kinds that do not run.
    QTest::newRow("writer archive entry") << "View"
                                          << "PreviewButton" << QStringList() << QStringList()
                                          << noPrompt << rrm::SArchiveCannotRun.arg("View.qxv");
    // The same file gives two different errors: archiving is refused with its own text, while
    // printing, in the next row, reports the unknown type together with the full path.
    QTest::newRow("other file archived")
        << "Notes"
        << "ArchiveButton" << QStringList() << QStringList() << noPrompt
        << QStringLiteral("This report cannot be archived");
    QTest::newRow("other file printed")
        << "Notes"
        << "PrintButton" << QStringList() << QStringList() << noPrompt
        << rrm::SUnknownReportType.arg(custom + "Notes.txt");
}

// Runs one row through the click handler and compares log, opened file and error text exactly, so
// an additional step fails a row as surely as a missing one.
void OutputReportRunUiTest::dispatch()
{
    QFETCH(QString, item);
    QFETCH(QString, sender);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(QString, opened);
    QFETCH(QString, error);
    RunManager *manager = openManager();
    manager->names = names;
    select({item});
    // A bare object with the right name is enough, because the output mode is chosen by the
    // sender's object name. Menu items and buttons can be covered the same way.
    QObject button;
    button.setObjectName(sender);
    // Messages must be announced before the run, as they come up inside RunSelectedClick. Only the
    // report pack supplies a record count, so this text carries "1,234" and the viewer's messages
    // below do not.
    const bool textMessage = sender == u"TextFileButton" && item == u"Roster2";
    if (textMessage)
        m_prompts.expectMessage(mrOk, QStringLiteral("ROSTER.CSV has been successfully created "
                                                     "(Record count = 1,234)."));
    // The message shows the file name in capitals, without its folder: letters.csv is reported as
    // LETTERS.CSV.
    if (item == u"Letters" && (sender == u"TextFile1" || sender == u"ExcelButton"))
        m_prompts.expectMessage(mrOk, QStringLiteral("LETTERS.%1 has been successfully created.")
                                          .arg(sender == u"ExcelButton" ? "XLSX" : "CSV"));
    if (sender == u"PDF1" && item == u"Letters")
        m_prompts.expectMessage(mrOk, QStringLiteral("LETTERS has been successfully created."));
    // A row with an expected error must throw: if the run returns normally, the check after it
    // fails and prints the text that was awaited. If it throws, the message must equal the row's
    // text, so an unexpected error fails too.
    try {
        manager->RunSelectedClick(&button);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), error);
    }
    // The private folder has a different path in each run, so it is taken from the output file and
    // replaced: a path ending in /Roster.xlsx becomes "tmp:Roster.xlsx". Lines for the
    // import/export folder keep their full path, which the rows spell out.
    QString folder;
    if (!manager->OutputFileName.isEmpty())
        folder = QFileInfo(manager->OutputFileName).path() + QLatin1Char('/');
    for (QString &line : runLog)
        if (!folder.isEmpty() && folder != m_importExport)
            line.replace(folder, QStringLiteral("tmp:"));
    QCOMPARE(runLog, expected);
    QStringList openedFiles = manager->opened;
    for (QString &file : openedFiles)
        file.replace(folder, QStringLiteral("tmp:"));
    QCOMPARE(openedFiles, opened.isEmpty() ? QStringList() : QStringList{opened});
    if (!opened.isEmpty()) {
        // The private folder is not the import/export folder and holds the written file.
        QVERIFY(QFile::exists(manager->OutputFileName));
        QVERIFY(!manager->OutputFileName.startsWith(m_importExport));
    }
    // An announced message that never appeared is a failure as well.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Covers the mapping from sender to mode directly, then its effect on a run of two reports, and at
// last a run with nothing selected.
void OutputReportRunUiTest::senderDecidesMode()
{
    RunManager *manager = openManager();
    QObject stranger;
    stranger.setObjectName(QStringLiteral("SomethingElse"));
    QCOMPARE(manager->ModeOfSender(&stranger), pmCreateTextFile);
    // A null sender is treated like an unknown name and must not be dereferenced.
    QCOMPARE(manager->ModeOfSender(nullptr), pmCreateTextFile);
    QCOMPARE(manager->ModeOfSender(manager->EmailButton), pmCreateEMail);
    QCOMPARE(manager->ModeOfSender(manager->PDFButton), pmCreatePDF);

    // An unknown sender writes the text file; two selected reports run top down.
    manager->names = {QStringLiteral("first.csv")};
    select({QStringLiteral("Roster2"), QStringLiteral("Letters")});
    // The messages are announced in the order of the list. One prompt answer is enough for both
    // reports, because Roster2 takes roster.csv from its listing row and only Letters asks.
    m_prompts.expectMessage(mrOk, QStringLiteral("ROSTER.CSV has been successfully created"));
    m_prompts.expectMessage(mrOk, QStringLiteral("FIRST.CSV has been successfully created."));
    manager->RunSelectedClick(&stranger);
    QCOMPARE(runLog.filter(QStringLiteral("TextFile")).size(), 1);
    QCOMPARE(runLog
                 .filter(QStringLiteral("viewer export 0 ") + m_importExport +
                         QStringLiteral("first.csv"))
                 .size(),
             1);

    // Nothing selected.
    manager->zbvReportControl1->CurrentListView()->clearSelection();
    // The test fails if the call returns; otherwise the exception has to carry the text that asks
    // for a selection.
    try {
        manager->RunSelectedClick(manager->PrintButton);
        QFAIL("ran without a selection");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), rrm::SMustSelectReports);
    }
}

// The batch number belongs to the PDF button alone. The same output mode started through
// RunSelected must neither create a number nor reach the step that links member documents.
void OutputReportRunUiTest::pdfButtonNumbersRunAndLinks()
{
    RunManager *manager = openManager();
    select({QStringLiteral("Roster")});
    manager->names = {m_importExport + QStringLiteral("by menu.pdf")};
    manager->RunSelected(pmCreatePDF);
    QVERIFY(manager->batchIds.isEmpty());

    manager->names = {m_importExport + QStringLiteral("by button.pdf")};
    // A real click is used so that the button's own handler runs and not just the output mode
    // behind it.
    manager->PDFButton->click();
    QCOMPARE(manager->batchIds.size(), 1);
    const QString id = manager->batchIds.first();
    // The anchors make this exactly 17 digits, with nothing before or after them.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{17}$")).match(id).hasMatch(), qPrintable(id));
    // The number is valid for one run only; if it stayed set, a later PDF run would pass for part
    // of this batch.
    QVERIFY(manager->PDFBatchID.isEmpty());
    QVERIFY(runLog.contains(QStringLiteral("pack PDF ") + m_importExport +
                            QStringLiteral("by button.pdf")));

    // A failing report still clears the number.
    select({QStringLiteral("Notes")});
    QVERIFY_THROWS_EXCEPTION(Exception, manager->RunSelectedClick(manager->PDFButton));
    QVERIFY(manager->PDFBatchID.isEmpty());
}

// Follows a PDF run from the button to the rows in DOCUMENT: the report writes its own file and
// three siblings, and only the siblings ending in a number are linked to members.
void OutputReportRunUiTest::pdfButtonFilesMemberDocuments()
{
    // The final query reads the whole table, so rows from elsewhere would break the comparison.
    run(*m_db, QStringLiteral("DELETE FROM DOCUMENT"));
    const QString docs = m_files.filePath(QStringLiteral("docs")) + QLatin1Char('/');
    QDir().mkpath(docs);
    // With the storage flag set, the listing's file name is the base for the output, so no
    // file-name prompt is needed and the manager's answer list stays empty.
    run(*m_db, QStringLiteral("UPDATE REPORT_LISTING SET USE_MEMBER_DOC_STORAGE = 'T', "
                              "TEXT_FILENAME = '%1' WHERE ITEM_NAME = 'Roster'")
                   .arg(docs + QStringLiteral("Dues Notice.pdf")));
    // The template writes one file per member beside its own.
    onPdfWritten = [](const QString &File) {
        // Cuts the four characters of ".pdf" so the member number goes before the extension:
        // "X.pdf" leads to "X_301.pdf".
        const QString base = File.left(File.size() - 4);
        for (const char *tail : {"_301.pdf", "_302.pdf", "_abc.pdf"})
            writeFile(base + QLatin1String(tail), "%PDF-1.4\n");
    };
    // The hook is global. The guard clears it even when a check leaves the case early, so later
    // cases do not get additional files.
    const auto reset = qScopeGuard([] { onPdfWritten = {}; });
    RunManager *manager = openManager();
    select({QStringLiteral("Roster")});
    // The text typed here becomes the description of every linked document, as the query at the
    // end shows.
    m_prompts.expectInput(QStringLiteral("Dues notices"));
    m_prompts.expectMessage(mrOk, QStringLiteral("2 documents were created, and linked to member "
                                                 "files."));
    manager->PDFButton->click();
    QCOMPARE(manager->batchIds.size(), 1);
    // The C locale gives English month names whatever the system language is, matching the name
    // the manager builds.
    const QString month = QLocale::c().toString(QDate::currentDate(), QStringLiteral("MMM_yyyy"));
    // Month and batch number are appended to the listed name, giving "Dues Notice_", the month and
    // year, an underscore and the 17 digits. The number is only known after the run, so the name
    // is put together from the recorded one.
    const QString written =
        docs + QStringLiteral("Dues Notice_") + month + u'_' + manager->batchIds.first();
    QVERIFY2(runLog.contains(QStringLiteral("pack PDF ") + written + QStringLiteral(".pdf")),
             qPrintable(runLog.join(u'|')));
    QCOMPARE(m_prompts.pendingCount(), 0);
    // The run's own file and "_abc" are not members' files.
    QVERIFY(m_prompts.messageTexts().last().contains(
        QStringLiteral("Warning: 2documents failed to be linked.")));
    // Sorting by the first column puts member 301 before 302 whatever the order of linking was.
    QCOMPARE(
        m_db->queryRows(QStringLiteral("SELECT MEMBER_TABLE_ID, FILE_NAME, DESCRIPTION FROM "
                                       "DOCUMENT ORDER BY 1")),
        QList<QStringList>({{"301", QFileInfo(written).fileName() + "_301.pdf", "Dues notices"},
                            {"302", QFileInfo(written).fileName() + "_302.pdf", "Dues notices"}}));
}

// Tries both kinds of report with text and PDF output. No answers are scripted, so each prompt is
// cancelled, and the run must end with EAbort before anything is written or any message is shown.
void OutputReportRunUiTest::cancelledPromptStopsSilently()
{
    RunManager *manager = openManager();
    // Other cases leave files in this folder, so it is compared with its state at the start and
    // not expected to be empty.
    const QStringList filesBefore = QDir(m_importExport).entryList(QDir::Files);
    for (const char *item : {"Roster", "Letters"}) {
        for (TButton *button : {manager->TextFileButton, manager->PDFButton}) {
            runLog.clear();
            select({QLatin1String(item)});
            QVERIFY_THROWS_EXCEPTION(EAbort, manager->RunSelectedClick(button));
            // The opening of the report and the prompt itself may be logged; these words appear
            // only in lines of a step that writes output.
            QVERIFY2(runLog.filter(QRegularExpression(QStringLiteral("export|pdf|PDF|TextFile")))
                         .isEmpty(),
                     qPrintable(runLog.join('|')));
        }
    }
    QCOMPARE(QDir(m_importExport).entryList(QDir::Files), filesBefore);
    QCOMPARE(m_prompts.prompts().size(), 0);
}

// Drives the real dialog from a timer, because GetTextFileName blocks in the dialog's own event
// loop until it is closed.
void OutputReportRunUiTest::textPromptAsUserWould()
{
    RunManager *manager = openManager();
    manager->realPrompts = true;
    // The name typed first is "taken", without extension. The prompt adds .csv, finds this file
    // and has to ask before overwriting.
    writeFile(m_importExport + QStringLiteral("taken.csv"), "old");
    // The user types a name without extension, ticks Display and presses OK; the file exists,
    // "No" keeps the prompt open, a new name is taken.
    m_prompts.expectMessage(mrNo, QStringLiteral("already exists. Overwrite?"));
    QStringList typed{QStringLiteral("taken"), QStringLiteral("fresh")};
    const QString pictures = qEnvironmentVariable("TH_SCREENSHOT_DIR", QDir::tempPath());
    bool pictured = false;
    // Captures local variables by reference, which works because it runs only while
    // GetTextFileName below has not returned. It retries every 10 ms until the dialog with its
    // edit field is the active modal window.
    std::function<void()> answer = [&] {
        QWidget *popup = QApplication::activeModalWidget();
        auto *edit = popup ? popup->findChild<TEdit *>(QStringLiteral("TextFileEdit")) : nullptr;
        if (!edit) {
            QTimer::singleShot(10, answer);
            return;
        }
        edit->SetText(typed.takeFirst());
        popup->findChild<TCheckBox *>(QStringLiteral("DisplayCheck"))->setChecked(true);
        // The caption is checked and the picture taken on the first pass only; the second pass
        // finds the same dialog still open.
        if (!pictured) {
            QCOMPARE(popup->windowTitle(), rrm::STextPromptCaption);
            QVERIFY(popup->grab().save(QDir(pictures).filePath(QStringLiteral("text-prompt.png"))));
            pictured = true;
        }
        // Another pass is queued only while names are left. After "taken" one name remains, so the
        // lambda runs again with "fresh"; then the list is empty and no timer is left behind once
        // the dialog closes.
        if (!typed.isEmpty())
            QTimer::singleShot(10, answer);
        popup->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
    };
    QTimer::singleShot(10, answer);
    bool display = false;
    const QString name = manager->GetTextFileName(QString());
    display = manager->DisplayOutput;
    QCOMPARE(name, m_importExport + QStringLiteral("fresh.csv"));
    QVERIFY(display);
    QVERIFY(pictured);
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Printing with the switch off must leave the table empty; one preview with it on must add exactly
// one row. The order matters, as the second query would also show a row left by the first run.
void OutputReportRunUiTest::auditSwitch()
{
    run(*m_db, QStringLiteral("DELETE FROM AUDIT_MAIN"));
    RunManager *manager = openManager();
    select({QStringLiteral("Roster")});
    manager->RunSelected(pmPrint);
    QCOMPARE(m_db->queryRows(QStringLiteral("SELECT COUNT(*) FROM AUDIT_MAIN")).first().first(),
             QStringLiteral("0"));
    manager->AuditReports = true;
    manager->RunSelected(pmPreview);
    // The row keeps the output mode as its action and the full path of the template as its
    // description.
    QCOMPARE(m_db->queryRows(QStringLiteral("SELECT TABLE_NAME, ACTION_CODE, DESCRIPTION FROM "
                                            "AUDIT_MAIN")),
             QList<QStringList>(
                 {{"REPORT", "Preview", m_reportFolders.Custom + QStringLiteral("/Roster.rtm")}}));
}

// Sends real messages through the local server and checks both ends: the file produced for the
// attachment and the mail as the server received it.
void OutputReportRunUiTest::emailedPdfReachesServer()
{
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    // The assignment inside the check is intended: it stores the result and fails the case if the
    // server does not start.
    if (!m_serverUp)
        QVERIFY(m_serverUp = m_server.Start());
    m_server.ClearLog();
    // The port is known only once the server is running, so the settings file is written here and
    // not in initTestCase.
    QFile settings(ReportMailForm::fileName);
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(QStringLiteral("UserName=\nPassword=\nMailHost=127.0.0.1\nHeloName=\n"
                                  "EMailFrom=office@x.org\nPort=%1\nEncrypted=False\n"
                                  "MailMethod=2\n")
                       .arg(m_server.Port())
                       .toUtf8());
    // Closing writes the buffered text to disk before the e-mail form reads the file.
    settings.close();
    TCustomReportManagerForm::EmailFormFactory = [] {
        return TForm::Create<ReportMailForm>(nullptr);
    };
    const auto reset = qScopeGuard([] { TCustomReportManagerForm::EmailFormFactory = {}; });

    RunManager *manager = openManager();
    manager->EmailAllowUserEdit = false;
    // A description that would climb out of the folder stays in it.
    manager->zbvReportControl1->GetItemByName(QStringLiteral("Letters"))
        ->SetReportName(QStringLiteral("../Dues: March"));
    // Must be one of the types the dialog offers; otherwise the scripted dialog counts as
    // cancelled and no mail is sent.
    manager->mailType = QStringLiteral("PDFFile");
    manager->recipients = {{QStringLiteral("Ann Lee"), QStringLiteral("ann@x.org")},
                           {QStringLiteral("Cy Smith"), QStringLiteral("cy@x.org")}};
    select({QStringLiteral("Letters")});
    manager->RunSelected(pmCreateEMail);

    QVERIFY(runLog.contains(QStringLiteral("mail types TextFile,PDFFile")));
    const QStringList pdf = runLog.filter(QStringLiteral("viewer pdf "));
    QCOMPARE(pdf.size(), 1);
    // Cuts the log prefix and leaves the full path the viewer was asked to write.
    const QString file = pdf.first().mid(QStringLiteral("viewer pdf ").size());
    // The description "../Dues: March" loses its path parts and the colon in the file name, while
    // the subject checked below keeps it unchanged.
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Dues March.pdf"));
    QVERIFY(!file.startsWith(m_importExport));
    // The viewer did write this file, so its absence shows that it was removed after sending.
    QVERIFY2(!QFile::exists(file), "the e-mail file was left behind");

    const QList<QByteArray> messages = m_server.Messages();
    // Two recipients still mean a single message; both addresses are found in its envelope below.
    QCOMPARE(messages.size(), 1);
    const QJsonObject parsed = smtptest::ParseWithPython(messages.first());
    QCOMPARE(parsed.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Sending Report: ../Dues: March"));
    QString attachment;
    // The text of the mail is also a part but has no file name, so only an attachment passes this
    // test.
    for (const QJsonValue &part : parsed.value(QStringLiteral("parts")).toArray())
        if (!part.toObject().value(QStringLiteral("filename")).toString().isEmpty())
            attachment = part.toObject().value(QStringLiteral("filename")).toString();
    QCOMPARE(attachment, QStringLiteral("Dues March.pdf"));
    QStringList rcpts;
    for (const QJsonValue &v :
         m_server.Events(QStringLiteral("data")).first().value(QStringLiteral("rcpts")).toArray())
        rcpts << v.toString();
    // Sorted because the order in which the recipients were handed over is of no interest.
    rcpts.sort();
    QCOMPARE(rcpts, QStringList({"ann@x.org", "cy@x.org"}));

    // The RTF and HTML of a report-pack report come from the pack's devices of those names.
    for (const auto &[type, device, name] : {std::tuple{"RTFFile", "RTF", "Member roster.rtf"},
                                             std::tuple{"HTMLFile", "HTML", "Member roster.htm"}}) {
        // Log and server are emptied for each type, so the counts of one below refer to this run
        // alone. The recipients set earlier are still in use.
        runLog.clear();
        m_server.ClearLog();
        manager->mailType = QLatin1String(type);
        select({QStringLiteral("Roster")});
        manager->RunSelected(pmCreateEMail);
        const QStringList printed = runLog.filter(QStringLiteral("pack ") + QLatin1String(device));
        QCOMPARE(printed.size(), 1);
        // The attachment is named after the report's description, "Member roster", not its item
        // name. As the line must end with the file name, this also shows that no print dialog was
        // requested, which would add " dialog".
        QVERIFY2(printed.first().endsWith(QLatin1Char('/') + QLatin1String(name)),
                 qPrintable(printed.first()));
        QCOMPARE(m_server.Messages().size(), 1);
        QStringList files;
        for (const QJsonValue &part : smtptest::ParseWithPython(m_server.Messages().first())
                                          .value(QStringLiteral("parts"))
                                          .toArray())
            if (!part.toObject().value(QStringLiteral("filename")).toString().isEmpty())
                files << part.toObject().value(QStringLiteral("filename")).toString();
        QCOMPARE(files, QStringList{QLatin1String(name)});
    }
}

// Creates a QApplication, which the windows need, and runs the private slots as test cases. The
// include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(OutputReportRunUiTest)
#include "tst_output_reportrun_ui.moc"
