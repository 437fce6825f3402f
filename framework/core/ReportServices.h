#pragma once

// The report engines the main window drives but does not make: the report writer's viewer (with
// its designer, query designer and exports), the report pack for ".rtm" templates and ".raf"
// archives with its designer, the label wizard, the letter merge form, the query tool's data
// model and query builder, and the printer facts of the printing subsystem. Each engine is one
// small interface with a settable instance; the subsystem that makes it installs it at start-up.
// Until then the defaults raise "Feature not enabled" (or, for the printer facts, report no
// routing and no printers).

#include "framework/core/ReportLauncherRules.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TDataSet;
class TField;
class TzbvPrinter;
class QObject;

class IQorlDataModel;

namespace report_services {
/// What an engine's default (or a part it cannot do) raises.
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
} // namespace report_services

// ------------------------------------------------------------------------ report writer viewer

/// What the one viewer is made with.
struct TZorvViewerSetup
{
    QString DatabaseName;
    IQorlDataModel *DataModel = nullptr;
    TzbvPrinter *Printer = nullptr;
    bool PreventZorvanScaling = false;
    QString DefaultPrinter;
    QString DataModelFile;
    QString ReportDialogCaption;
    /// The report's standard-name fix (off for SYSDBA).
    bool StandardNameFix = true;
};

/// The filter operators the program's screens set on a stored report's values.
enum TZorvFilterOperator { zfoEqual, zfoGreaterOrEqual, zfoLessThan, zfoBetween };

/// The export formats of the viewer's report.
enum TZorvExportType { zeComma, zeTab, zeFixed, zeParadox, zedBase };

/// The report writer's viewer form: opens, designs, shows, prints and exports ".kzw" reports and
/// opens ".kqb" queries in its query designer. Errors of the engine are raised as exceptions.
class IZorvViewer
{
public:
    virtual ~IZorvViewer();
    virtual void UpdateDirectoryVars(const QString &Standard, const QString &Custom,
                                     const QString &Custom2, const QString &Query,
                                     const QString &Added) = 0;
    /// The switch that turns scaling off while a report is displayed.
    virtual void SetNoScalingDuringDisplay(bool Value) = 0;
    /// The procedure that adds the automatic header to new and edited reports (none: empty).
    virtual void SetHeaderProcedure(std::function<void()> Procedure) = 0;
    /// Opens a report (of the catalogue, or by full path with UserReport) for the printer.
    virtual bool OpenZorvaanReport(const QString &FileName, const QString &TargetPrinter,
                                   bool IgnoreErrorMessage, bool UserReport) = 0;
    /// Shows or prints the open report; with CheckForRecords runs its query first and, when it
    /// has no rows, says so unless QuietWhenEmpty and answers false.
    virtual bool DisplayOrPrintZorvaanReport(bool Preview, bool AskAboutPrinter,
                                             bool HideExportMenu, bool QuietWhenEmpty,
                                             bool CheckForRecords) = 0;
    /// Opens a report ("NEW" or "EDIT") in the designer or only the report dialog; answers the
    /// file name the report dialog ended with (empty when none was saved).
    virtual QString OpenCustomKZWReport(const QString &Mode, bool ShowDesigner,
                                        const QString &FileName) = 0;
    /// The report dialog's layout page.
    virtual void SetLayoutPageVisible(bool Visible) = 0;
    /// A new report without the designer whose first query gets `Table` under `Alias` with the
    /// values `Fields`; the report dialog runs and its resulting file name is answered.
    virtual QString NewReportWithValues(const QString &Table, const QString &Alias,
                                        const QStringList &Fields) = 0;
    virtual void OpenZorvanBriskquery(const QString &Mode, bool Flag, const QString &FileName) = 0;
    virtual void EditReportLabel(const QString &LabelName, const QString &Caption) = 0;
    virtual bool GetSQLFromQueryFields(TField *QueryTextField, TField *QueryFileField, QString &SQL,
                                       bool AskForParams) = 0;
    /// Adds the standard automatic header to the open report.
    virtual void CreateKZWAutoHeader() = 0;
    /// Runs the report's query and writes its records to the file (false when the query did not
    /// run).
    virtual bool ExportRecords(const QString &FileName, TZorvExportType Type) = 0;
    /// Runs the report's query and writes it as a table.
    virtual bool ExportTable(const QString &FileName, TZorvExportType Type) = 0;
    /// The viewer's data-model dialog.
    virtual void RunDataModelDialog() = 0;
    /// Restricts the open report's first query to rows whose value `ValueName` equals `Value`.
    /// A viewer that cannot raises "Feature not enabled" rather than show the report
    /// unrestricted.
    virtual void SetFirstQueryFilter(const QString &ValueName, const QString &Value);
    /// Restricts the open report's first query to rows whose value `ValueName` lies from `From`
    /// through `To` (the values as the statement takes them). A viewer that cannot raises
    /// "Feature not enabled".
    virtual void SetFirstQueryFilterBetween(const QString &ValueName, const QString &From,
                                            const QString &To);
    /// Sets the filter of the open report's first-query value `ValueName`: equal to one of
    /// `Values`, greater or equal, less than, or between the first and second (the values as
    /// the statement takes them). A viewer that cannot raises "Feature not enabled".
    virtual void SetZorvaanFilter(const QString &ValueName, const QStringList &Values,
                                  TZorvFilterOperator Operator);
    /// Deletes every filter of the value. A viewer that cannot raises "Feature not enabled".
    virtual void DeleteZorvaanFilter(const QString &ValueName);
    /// Sorts the open report by the value, ascending, or takes the value out of the sort. A
    /// viewer that cannot raises "Feature not enabled".
    virtual void SetZorvaanSort(const QString &ValueName, bool Ascending);
    /// Prints the open report as a PDF through the program's PDF printer (routed by job type
    /// "PDF" or PDFReportPrinterName) to FileName, or without one to a file named after the
    /// report in a private folder; answers the file's name, empty when nothing was printed. A
    /// route that does not reach the PDF printer and a file that was not written raise
    /// Exception. A viewer that cannot raises "Feature not enabled".
    virtual QString PrintZorvaanReportToPDF(const QString &FileName, bool ExecuteReport,
                                            const QString &PDFReportPrinterName);
    /// Runs the open report's query and writes the report with its pages as the report
    /// writer's archive (".qxv") to FileName. A viewer that cannot raises "Feature not enabled".
    virtual void SaveReportArchive(const QString &FileName);
    /// Runs the open report's query and writes its rows to a new workbook FileName. A viewer
    /// that cannot raises "Feature not enabled".
    virtual void ExportToWorkbook(const QString &FileName);
};

/// Makes the viewer (subsystems 12 and 13).
class IZorvViewerEngine
{
public:
    virtual ~IZorvViewerEngine();
    virtual std::shared_ptr<IZorvViewer>
    InitializeZorvViewerForm(const TZorvViewerSetup &Setup) = 0;
};
/// The installed engine (never nullptr: the default raises "Feature not enabled"). Not owned.
IZorvViewerEngine &ZorvViewerEngine();
void SetZorvViewerEngine(IZorvViewerEngine *engine);

// ------------------------------------------------------------------------ report pack

/// The SQL of a query data view of a report-pack report.
class IRBSQL
{
public:
    virtual ~IRBSQL();
    virtual QStringList SQLText() const = 0;
    virtual void SetSQLText(const QStringList &Lines) = 0;
};

/// The main window's shared report-pack report (`ppReport1`).
class IReportPackReport
{
public:
    virtual ~IReportPackReport();
    virtual QString TemplateFileName() const = 0;
    virtual void SetTemplateFileName(const QString &FileName) = 0;
    virtual void NewTemplate() = 0;
    /// Loads the template file.
    virtual void LoadTemplate() = 0;
    virtual void SetPrinterName(const QString &PrinterName) = 0;
    virtual QString PrinterName() const = 0;
    /// The printer's port; a PDF printer driver writes to it without asking.
    virtual void SetPrinterPort(const QString &Port) = 0;
    virtual void SetShowPrintDialog(bool Value) = 0;
    /// "Printer", "Screen", "TextFile", "ArchiveFile", "PDF", "RTF", "HTML", or a spreadsheet's
    /// "XLSData", "XlsxData", "XLSXData".
    virtual void SetDeviceType(const QString &Device) = 0;
    virtual QString DeviceType() const = 0;
    virtual void SetAllowPrintToFile(bool Value) = 0;
    virtual void SetAllowPrintToArchive(bool Value) = 0;
    /// The file the text, archive and PDF devices write.
    virtual void SetTextFileName(const QString &FileName) = 0;
    /// "Comma", "Tab" or "Fixed".
    virtual void SetTextFileType(const QString &Type) = 0;
    /// The preview window: maximised, 100 %, the main window as pop-up parent; the spreadsheet
    /// export leaves out lines and shapes.
    virtual void SetStandardPreview() = 0;
    /// Adds the report pack's automatic header.
    virtual void CreateRBAutoHeader() = 0;
    /// Adds the automatic header with this name line (empty: the template's file name), first
    /// heading line (empty: option "Line1Info") and user code (empty: no user label). An engine
    /// without its own takes CreateRBAutoHeader.
    virtual void CreateAutoHeader(const QString &ReportName, const QString &Line1,
                                  const QString &UserCode)
    {
        Q_UNUSED(ReportName);
        Q_UNUSED(Line1);
        Q_UNUSED(UserCode);
        CreateRBAutoHeader();
    }
    /// The rows the last Print read from its query, or -1 when it read from no dataset.
    virtual int RecordCount() const { return -1; }
    virtual void Print() = 0;
    /// The template was changed in the designer since it was loaded or saved.
    virtual bool Modified() const = 0;
    virtual void SetModified(bool Value) = 0;
    /// Saves the template to the file.
    virtual void SaveToFile(const QString &FileName) = 0;
    /// The SQL of the first data view when it is a query view, or nullptr.
    virtual IRBSQL *FirstQueryViewSQL() = 0;
    /// Sets the report parameter of that name; an engine without parameters raises "Feature
    /// not enabled" rather than print the report unrestricted.
    virtual void SetParameter(const QString &Name, const QString &Value);
    /// Prints the rows of an open dataset in place of the report's own query (rows that exist
    /// only in memory); an engine that cannot raises "Feature not enabled".
    virtual void SetDataSet(TDataSet *Rows);
    /// The name of the print job and of the preview window.
    virtual void SetDocumentName(const QString &) {}
    /// The copies the "Printer" device prints (at least one); an engine without copies prints
    /// one.
    virtual void SetCopies(int Copies) { Q_UNUSED(Copies); }
};

/// What a designer window is opened with.
struct TRBDesignRequest
{
    TzbvReportAction Action = raEdit;
    QString ReportFile;
    /// The caller's report (then the host is a modal plain window), or nullptr (a new report,
    /// the host an MDI child shown modeless).
    std::shared_ptr<IReportPackReport> UseThisReport;
    bool AddAutoHeader = false;
    /// "Design Report: " + file or "Untitled".
    QString Caption;
    /// The designer's component name.
    QString DesignerName = QStringLiteral("DESIGNERXXX");
    QString DesignerCaption;
    /// Printing to files is allowed only for administrators.
    bool AllowPrintToFile = false;
    QString DatabaseName;
    QString RoutedPrinter;
    /// Called with the file the designed report was saved to under a new name.
    std::function<void(const QString &)> SavedAs;
    /// Called after a template is loaded into the report (before the automatic header).
    std::function<void(IReportPackReport *)> AfterLoad;
};

/// The close query of a designer window (ClearModified true) and of its host, for the engine to
/// call: when the report is modified, asks "Do you want to save the changes you made to " + the
/// file name (or "Untitled") + "?" (Yes, No, Cancel). Cancel answers false (the window stays).
/// Yes saves to FileName, or without one to the file ChooseFile answers (empty: nothing saved),
/// which then goes to SavedAs. Yes and No answer true; with ClearModified the report is then no
/// longer modified.
bool DesignerCloseQuery(IReportPackReport &Report, const QString &FileName, bool ClearModified,
                        const std::function<QString()> &ChooseFile,
                        const std::function<void(const QString &)> &SavedAs);

/// The report pack (".rtm" and ".raf"), its designer and archive reader.
class IReportPackEngine
{
public:
    virtual ~IReportPackEngine();
    virtual std::shared_ptr<IReportPackReport> CreateReport() = 0;
    /// Opens a designer host for the request and shows it.
    virtual void OpenDesigner(const TRBDesignRequest &Request) = 0;
    /// Prints an archive file on the device ("Printer", with the print dialog on and Copies
    /// copies, or "Screen").
    virtual void PrintArchive(const QString &ArchiveFile, const QString &Device,
                              int Copies = 1) = 0;
    /// The SQL of the query data view, among `Owner`'s components (last first), whose pipeline's
    /// user name is PipelineName (any case); nullptr when there is none.
    virtual IRBSQL *PipelineSQL(QObject *Owner, const QString &PipelineName) = 0;
};
IReportPackEngine &ReportPackEngine();
void SetReportPackEngine(IReportPackEngine *engine);

namespace reportpack {

/// Messages of the report pack's reports, byte for byte.
namespace messages {
inline const QString SCannotLoad = QStringLiteral("Cannot load report template %1: %2");
inline const QString SNotAReport = QStringLiteral("not a report of the report writer");
inline const QString SUnknownParameter = QStringLiteral("Unknown report parameter: %1");
inline const QString SUnknownField = QStringLiteral("Unknown report field: %1");
inline const QString SNoTemplate = QStringLiteral("No report template is loaded.");
} // namespace messages

/// One element of the automatic page header, measured in inches from the top left of the
/// printable area.
struct AutoHeaderElement
{
    enum Kind { Label, Date, Time, PageOfPages };
    QString name;
    Kind kind = Label;
    QString text;
    double top = 0, left = 0, width = 0, height = 0;
    enum Align { Default, Centre, Right };
    Align align = Default;
    bool bold = false;
    int pointSize = 10;
};

/// The texts of the automatic header.
struct AutoHeaderText
{
    QString reportName, line1, line2, line3, userCode;
};

/// The elements of the automatic header on a page of that width and side margins (inches):
/// date and time at the left, the user beside them (only with a user code), the name and the
/// three heading lines centred (line 1 always, lines 2 and 3 only when not empty) and the page
/// count at the right.
QList<AutoHeaderElement> AutoHeaderElements(const AutoHeaderText &Text, double PaperWidth,
                                            double LeftMargin, double RightMargin);

} // namespace reportpack

// ------------------------------------------------------------------------ labels and letters

/// The label wizard: prepared hidden, then shown modally.
class ILabelWizard
{
public:
    virtual ~ILabelWizard();
    virtual void RunLabel(TDataSet *DataSet, bool Single, bool AutoMode,
                          bool ShowSingleMultipleChoice, const QString &TemplateName) = 0;
    virtual void ShowModal() = 0;
};

/// The merge methods of the letter merge.
enum TMergeMethod { mmWord, mmRTF };

/// What a letter merge produces: the letter opened for editing with its data, a preview, the
/// printer, a new document from a template, e-mail, or an e-mail preview.
enum TfmsMergeOptions { fmsNoMerge, fmsPreview, fmsPrint, fmsNew, fmsEmail, fmsEmailPreview };

/// The letter merge form.
class IMergeProcessForm
{
public:
    virtual ~IMergeProcessForm();
    virtual void SetMergeMethod(TMergeMethod Method) = 0;
    virtual void SetDocumentdirectory(const QString &Folder) = 0;
    virtual void SetQueryDirectory(const QString &Folder) = 0;
    virtual void SetNoteStaffCode(const QString &StaffCode) = 0;
    virtual void setDatabaseName(const QString &DatabaseName) = 0;
    virtual void SetLetterTableName(const QString &TableName) = 0;
    /// Lets the user choose an automatic letter of the group for the rows of `Condition` (an
    /// SQL condition the caller built from keys only), answer the merge questions, and merges
    /// and prints it; `DocumentManager` (may be nullptr) is offered as a place to save the
    /// merged letter, chosen when SaveToDocuments. A merge form that cannot merge raises
    /// "Feature not enabled".
    virtual void ChooseAndPrintAutoLetter(const QString &LetterGroup, const QString &Condition,
                                          QObject *DocumentManager, bool SaveToDocuments,
                                          bool SaveAsNote);
    /// Merges the letter `LetterCode` for the rows of `Condition`, as a preview with Preview,
    /// letting the user edit it with AllowUserEdit.
    virtual void PrintAutoLetter(const QString &LetterCode, const QString &Condition, bool Preview,
                                 bool SaveToDocuments, bool AllowUserEdit);
    /// Merges the letter `LetterCode` over the rows of the query `SQL`, whose named parameters
    /// take `Params` (name without the colon, value), as a preview with Preview. A merge form
    /// that cannot merge raises "Feature not enabled".
    virtual void PrintAutoLetterCustom(const QString &LetterCode, const QString &SQL,
                                       const QList<QPair<QString, QVariant>> &Params, bool Preview);
    /// Lets the user choose an automatic letter of the type, or of either type when
    /// AdditionalTypeCode is given, and how to merge it, without merging; false when the user
    /// cancelled. AutoLetterCode(), LetterTypeCode() and Option() tell the choice.
    virtual bool ChooseAutoLetter(const QString &TypeCode, const QString &AdditionalTypeCode);
    /// Merges the letter `LetterCode` for the rows of `Condition` as Option says (printed,
    /// previewed or e-mailed), with the e-mail's receipts and whether the user may edit it first.
    virtual void PrintAutoLetter(const QString &LetterCode, const QString &Condition,
                                 TfmsMergeOptions AOption, bool DeliveryReceipt, bool ReadReceipt,
                                 bool AllowUserEdit);
    /// The automatic letter currently chosen in the form.
    virtual QString AutoLetterCode() const;
    /// The type of the chosen letter.
    virtual QString LetterTypeCode() const;
    /// What the next RunMerge produces.
    virtual TfmsMergeOptions Option() const;
    /// What the next RunMerge produces.
    virtual void SetOption(TfmsMergeOptions Option);
    /// Merges the chosen letter as Option says; SaveName (may be empty) names the merged
    /// document, DocumentPanel (may be nullptr) is offered as a place to save it. A merge form
    /// that cannot merge raises "Feature not enabled".
    virtual void RunMerge(const QString &SaveName, QObject *DocumentPanel);
};

/// Makes label wizards and merge forms (subsystem 11).
class ILettersLabelsEngine
{
public:
    virtual ~ILettersLabelsEngine();
    virtual std::unique_ptr<ILabelWizard> CreateLabelWizard() = 0;
    virtual std::shared_ptr<IMergeProcessForm> CreateMergeForm() = 0;
};
ILettersLabelsEngine &LettersLabelsEngine();
void SetLettersLabelsEngine(ILettersLabelsEngine *engine);

/// The letter-merge form, one at a time.
extern std::shared_ptr<IMergeProcessForm> MergeProcessForm;

// ------------------------------------------------------------------------ query tool

/// The query tool's data model (`QorlDataModel`): the tables and fields the end-user query and
/// report tools offer.
class IQorlDataModel
{
public:
    virtual ~IQorlDataModel();
    virtual void ClearTables() = 0;
    /// Loads every table of the database except the excluded ones; Progress gets percentages.
    virtual void AutoLoad(const QString &DatabaseName, const QStringList &ExcludeList,
                          const std::function<void(double)> &Progress) = 0;
    /// Adds a table or stored procedure of the database.
    virtual void AddTable(const QString &DatabaseName, const QString &Name) = 0;
    virtual void RemoveTable(const QString &Name) = 0;
    virtual void SaveToFile(const QString &FileName) = 0;
    /// The query tool's help files, ";"-separated (nothing to do without the query tool).
    virtual void SetHelpFile(const QString &Value) { Q_UNUSED(Value); }
};
/// The installed data model (never nullptr: the default raises "Feature not enabled").
IQorlDataModel &QorlDataModel();
void SetQorlDataModel(IQorlDataModel *model);

/// A query-builder component of a feature form.
class IzbvQueryBuilder
{
public:
    virtual ~IzbvQueryBuilder();
    virtual void SetDatabaseName(const QString &DatabaseName) = 0;
    virtual void SetDataModel(IQorlDataModel *DataModel) = 0;
    virtual void SetQueryFolder(const QString &Folder) = 0;
};

// ------------------------------------------------------------------------ printer facts

/// What the launcher needs of the printing subsystem besides the routing itself.
class IReportPrinting
{
public:
    virtual ~IReportPrinting();
    /// The main window's routing (`PrinterControl`), or nullptr when there is none: then every
    /// job prints on the current printer.
    virtual TzbvPrinter *Routing();
    /// The routing's preferred PDF printer.
    virtual QString PreferredPDFPrinterName();
    virtual QStringList InstalledPrinters();
    /// The current printer's name.
    virtual QString CurrentPrinterName();
};
IReportPrinting &ReportPrinting();
void SetReportPrinting(IReportPrinting *printing);

/// Makes the job's routed printer current (TzbvPrinter::SetCurrentPrinter); with no routing
/// installed every job prints on the current printer and this answers true.
bool SelectRoutedPrinter(const QString &JobType, bool AbortOnNoPrinters);
