#pragma once

// The report wizard: the one window through which the program's screens run stored reports
// (".kzw") and stored queries (".kqb"), and the engine that makes it for the main window.

#include "framework/core/ReportServices.h"
#include "platform/core/TDateTime.h"
#include "querytool/core/ZorvReportChanges.h"
#include "querytool/core/ZorvViewerFiles.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;
class TButton;
class TDataSource;
class TLabel;
class TMenuItem;
class TOpenDialog;
class TPageControl;
class TPanel;
class TPopupMenu;
class TSaveDialog;
class TTabSheet;
class TkqbBriskQuery;
class TkqbModel;
class TkzwPreview;
class TkzwPreviewToolbar;
class TkzwReportDialog;
class TkzwReport;
class TzbvDBGrid;
class TzbvQueryBuilder;

namespace zorvviewer {
inline const QString SReportWizardCaption = QStringLiteral("Report Wizard");
inline const QString SNewReportAudit = QStringLiteral("NEW REPORT");
inline const QString SPdfJobNotRouted =
    QStringLiteral("The \"PDF\" job type prints on %1, not on the PDF printer %2.  The report "
                   "was not written as a PDF file.");
inline const QString SPdfNotWritten = QStringLiteral("The PDF file %1 was not written.");
inline const QString SRecordsOf = QStringLiteral(" of ");
inline const QString SRecordsEnd = QStringLiteral(" record(s)");
inline const QString SQueryBuilderCaption = QStringLiteral("Query Builder");
inline const QString SQueriesDialogFilter = QStringLiteral("Queries (*.kqb)|*.kqb");
inline const QString SReportFilesFilter =
    QStringLiteral("KZW Files (*.kzw)|*.kzw|All files (*.*)|*.*");
inline const QString SOpenReportTitle = QStringLiteral("Open Zorvan Report");
inline const QString SSaveReportTitle = QStringLiteral("Save Zorvan Report File");
inline const QString SMicrosoftPdfPrinter = QStringLiteral("Microsoft Print to PDF");
inline const QString SMicrosoftPdfNotInstalled =
    QStringLiteral("Microsoft Print to PDF is not installed.  This print driver is required for "
                   "the Print to PDF feature. ");
inline const QString SDateRangeCaption = QStringLiteral("Select Range of Dates:");
inline const QString SDateRangeThru = QStringLiteral("Thru");

/// Where a new wizard's OnAudit sends every report file opened: the main window's optional
/// audit, installed at start-up (none: nowhere).
const std::function<void(const QString &FileName)> &ReportAudit();
void SetReportAudit(std::function<void(const QString &FileName)> Audit);
} // namespace zorvviewer

/// The report wizard (`ZorvViewerForm`). Holds the report being run (`kzwReport1`, with its
/// preview) and the stored query the query-file operations work on (`kqbBriskQuery1`); shows a
/// report's pages on the "&Preview" page and the rows of a report without layout objects on the
/// "&Records" page (named "Grid"). Errors of files and queries are shown in message boxes as
/// the tool does; unknown value names raise EkqbError to the caller.
class TZorvViewerForm : public TKzwScaledForm, public IZorvViewer
{
    Q_OBJECT

public:
    explicit TZorvViewerForm(QWidget *AOwner = nullptr);
    ~TZorvViewerForm() override;

    /// Binds the wizard to the database alias, the data model (not owned) and the printer
    /// routing, and loads the data-model file when it exists.
    void InitializeZorvViewerForm(const TZorvViewerSetup &Setup, TkqbModel *Model);
    void UpdateZorvCaption();

    // ---- IZorvViewer -----------------------------------------------------------------------
    /// `Custom2` is the folder whose reports override all others, `Added` the added folder.
    void UpdateDirectoryVars(const QString &Standard, const QString &Custom, const QString &Custom2,
                             const QString &Query, const QString &Added) override;
    void SetNoScalingDuringDisplay(bool Value) override
    {
        TurnOffScalingDuringReportDisplay = Value;
    }
    void SetHeaderProcedure(std::function<void()> Procedure) override;
    bool OpenZorvaanReport(const QString &FileName, const QString &TargetPrinter,
                           bool IgnoreErrorMessage, bool UserReport) override;
    bool DisplayOrPrintZorvaanReport(bool Preview, bool AskAboutPrinter, bool HideExportMenu,
                                     bool QuietWhenEmpty, bool CheckForRecords) override;
    /// "PRINT" and "PREVIEW" run the report; "NEW" and "EDIT" open it in the report window
    /// (with the designer: an edited report on its Layout tab).
    QString OpenCustomKZWReport(const QString &Mode, bool ShowDesigner,
                                const QString &FileName) override;
    void SetLayoutPageVisible(bool Visible) override { LayoutPageVisible = Visible; }
    QString NewReportWithValues(const QString &Table, const QString &Alias,
                                const QStringList &Fields) override;
    /// "EDIT" loads the query file (without a name, one chosen in the query folder; cancelling
    /// does nothing), any other mode starts a new query; with `Execute` the query designer
    /// opens on it, saving through CustomSaveDialog.
    void OpenZorvanBriskquery(const QString &Mode, bool Execute,
                              const QString &TargetFileName) override;
    void EditReportLabel(const QString &LabelName, const QString &Caption) override;
    bool GetSQLFromQueryFields(TField *QueryTextField, TField *QueryFileField, QString &SQL,
                               bool AskForParams) override;
    /// Nothing for a report without layout objects; the automatic header of a laid-out report
    /// says "Feature not enabled".
    void CreateKZWAutoHeader() override;
    bool ExportRecords(const QString &FileName, TZorvExportType Type) override;
    bool ExportTable(const QString &FileName, TZorvExportType Type) override;
    void RunDataModelDialog() override;
    void SetFirstQueryFilter(const QString &ValueName, const QString &Value) override;
    void SetFirstQueryFilterBetween(const QString &ValueName, const QString &From,
                                    const QString &To) override;
    QString PrintZorvaanReportToPDF(const QString &FileName, bool ExecuteReport,
                                    const QString &PDFReportPrinterName) override;
    void SetZorvaanFilter(const QString &ValueName, const QStringList &Values,
                          TZorvFilterOperator Operator) override;
    void DeleteZorvaanFilter(const QString &ValueName) override;
    void SetZorvaanSort(const QString &ValueName, bool Ascending) override;

    // ---- the wizard's own --------------------------------------------------------------------
    /// Runs the report and prints it when it has rows (nothing is said when it has none).
    void PrintOneOfManyZorvaanReports(bool AskAboutPrinter);
    /// Runs the open report: its layout into the preview, or (no layout objects) its rows into
    /// the grid. The statement runs on a worker thread behind a progress dialog with Cancel;
    /// a cancelled run shows no rows, says "Query cancelled" over the grid and gives false.
    /// False when it did not run.
    bool RunReport();
    /// The last RunReport was cancelled.
    bool RunCancelled() const { return m_runCancelled; }
    /// The rows of the last run (0 before one).
    int RecordCount() const;
    /// The report has no layout objects: it shows and prints as a record list.
    bool IsRecordList() const;
    /// The SQL of a query file in the query folder, for screens that run it themselves.
    QString GetSQLFromQueryFile(const QString &QueryFileName, bool AskForParams);
    QString GetJSONFromQueryFile(const QString &QueryFileName, bool AskForParams);
    /// The private folder the wizard writes its PDF files into (made on first use, removed
    /// with the wizard).
    QString PdfFolder();
    /// Tests the printer's queue (the program's own PDF printer has none).
    bool IsPrinterQueueEmpty(const QString &APrinterName);
    /// The PDF route through the system printer "Microsoft Print to PDF": its output goes to the
    /// file, printing is tried until the file has bytes (at most ten times). Raises when that
    /// printer is not installed; empty text when the report has no rows.
    QString PrintZorvaanReportToMicrosoftPDF(const QString &FileName, bool ExecuteReport);
    /// Runs the report and writes its archive to `FileName`; the result is that of running.
    bool SaveZorvToFile(const QString &FileName);
    /// Opens the query-builder wrapper on a query file: none (a new query), the name as given
    /// (`FullPathName`), else the name in the query folder, which must exist (else an error box
    /// and false).
    bool OpenzbvQueryBuilder(const QString &sFileName, bool FullPathName);
    /// The designer's save handler: the query's SQL is built, a file name asked for (starting
    /// at the query's own; cancelling raises EAbort) and the query saved to it.
    void CustomSaveDialog(bool SaveAs, QString &DesignerFileName);
    /// Asks for a range of dates ("Select Range of Dates:"): from `Date1` (below 1: 30 days
    /// before today) thru `Date2` (below 1: today), with their times when `ShowTime`. True on
    /// OK, with the chosen values written back.
    static bool GetMeADateRange(const QString &MyCaption, TDateTime &Date1, TDateTime &Date2,
                                bool ShowTime);

    const zorvviewer::TZorvFolders &Folders() const { return m_folders; }

    // ---- components --------------------------------------------------------------------------
    TkzwReport *kzwReport1;
    TkqbBriskQuery *kqbBriskQuery1;
    TzbvQueryBuilder *zbvQueryBuilder1;
    TOpenDialog *OpenDialog1;
    TSaveDialog *SaveDialog1;
    TPageControl *TabbedNotebook1;
    TTabSheet *PreviewPage;
    TTabSheet *RecordsPage;
    TkzwPreviewToolbar *kzwPreviewToolbar1;
    TkzwPreview *kzwPreview;
    TPanel *RecordCountPanel;
    TLabel *RecordCountLabel;
    TButton *GridPrintButton;
    TButton *EditButton;
    TzbvDBGrid *PreviewGrid;
    TDataSource *DataSource1;
    TPopupMenu *ExportPopupMenu;
    TMenuItem *AllowSelection1;

    // ---- state -------------------------------------------------------------------------------
    QString OpenFileName;
    QString DefaultPrinter;
    QString ReportDialogCaption = zorvviewer::SReportWizardCaption;
    bool ShowRecordCount = true;
    bool TurnOffScalingDuringReportDisplay = false;
    /// PDF output goes through the system printer "Microsoft Print to PDF".
    bool UseMicrosoftPrintToPDF = false;
    int TotalCount = 0;
    /// Receives the name of every report file opened ("NEW REPORT" for a new one); by default
    /// zorvviewer::ReportAudit().
    std::function<void(const QString &FileName)> OnAudit;
    /// How the PDF route waits for a printer's queue (tests give it a clock of their own).
    zorvviewer::TQueueWait QueueWait;
    /// The report window shows its Layout tab.
    bool LayoutPageVisible = true;
    /// Called with the report window's component before it runs (tests drive it from here).
    std::function<void(TkzwReportDialog *)> ReportDialogHook;

private:
    void buildPages();
    void buildExportMenu();
    void audit(const QString &FileName);
    void showRows();
    void updateRecordCount();
    void runHeaderProcedure();
    void newReport();
    QString designReport(bool isNew, bool ShowDesigner, const QString &FileName);
    QString runReportDialog(const QString &file, int startTab);
    /// The report's runner: builds the statement here (with its run-time questions) and opens
    /// it on a worker, or on the program's connection when it reads rows only that one sees.
    bool runQuery(TkqbBriskQuery &query);
    /// Opens `sql` on a connection of its own on a worker thread behind a progress dialog with
    /// Cancel, and hands the result to `query`; errors are shown, cancelling gives false.
    bool openOnWorker(TkqbBriskQuery &query, const QString &sql);

    zorvviewer::TZorvFolders m_folders;
    std::function<void()> FHeaderProcedure;
    std::unique_ptr<QTemporaryDir> m_pdfFolder;
    /// The last run's statement was cancelled by the user.
    bool m_runCancelled = false;
};

/// The engine the main window makes its wizard through: one wizard per program run.
class TZorvViewerEngine : public IZorvViewerEngine
{
public:
    std::shared_ptr<IZorvViewer> InitializeZorvViewerForm(const TZorvViewerSetup &Setup) override;
    /// The wizard, or nullptr before the first InitializeZorvViewerForm.
    TZorvViewerForm *Form() const;
    /// Frees the wizard (the program's end; tests between cases).
    void Free();

private:
    std::shared_ptr<TZorvViewerForm> m_form;
};

/// The installed engine (a static one).
TZorvViewerEngine &ZorvViewerFormEngine();

/// Installs the wizard's engine, the entry forms' query builder (query files read through the
/// wizard's query; designing one says "Feature not enabled") and the wizard's window class.
/// Safe to repeat.
void InstallZorvViewer();
