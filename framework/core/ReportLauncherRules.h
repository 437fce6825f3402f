#pragma once

// The report launcher's decisions that need no widget: report types by extension, the actions'
// hint texts, the last-report list with its de-duplication and push-out, the folders, titles and
// filters of the open dialog, export file names, the record check in debug mode, the report
// pack's device per action, and the messages of the launcher, labels, letters and data model.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

/// What a report command does with the chosen file.
enum TzbvReportAction {
    raNewBlank,
    raNewTemplate,
    raNewSpecial,
    raEdit,
    raPrint,
    raPreview,
    raExportNew,
    raExportEdit,
    raExportNewMember,
    raExportPrint,
    raExportPreview,
    raExportComma,
    raExportTab,
    raExportFixed,
    raExportParadox,
    raExportdBase,
    raExportArchive,
    raExportPDF
};

/// Which printer routing and folders a report command uses.
enum TzbvReportKind { rkReport, rkLabel, rkQuery };

/// The engine a report file belongs to.
enum TzbvReportType {
    rtZorvan,
    rtReportBuilder,
    rtZorvanView,
    rtReportBuilderArchive,
    rtZorvanBriskQuery,
    rtUnknown
};

namespace reportlauncher {

// ---- messages, byte for byte
inline const QString SUnknownReportType = QStringLiteral("Unknown report type");
inline const QString SQueriesOnlyEdited = QStringLiteral("Queries can only be edited");
inline const QString SReportSQLNotFound = QStringLiteral("Report SQL not found");
inline const QString SSQLEditError = QStringLiteral("SQL edit error");
inline const QString SMicrosoftPdfMissing = QStringLiteral(
    "Microsoft Print to PDF is not installed.  This print driver is required for the Print to PDF "
    "feature. ");
inline const QString SCacheCleared = QStringLiteral("Cache cleared successfully!");
inline const QString SNoRecordsMeetCriteria = QStringLiteral(
    "No records meet the selection criteria.  Report will not be displayed or printed.");
inline const QString SLabelDatasetNil = QStringLiteral("Label Dataset cannot be nil.");
inline const QString SClosedDatasetNotOpened =
    QStringLiteral("Closed dataset Could not be opened.");
inline const QString SQuickLabelOption =
    QStringLiteral("Quick Label option must be set to an existing file.");
inline const QString SUpdatingDataModel = QStringLiteral("Updating Quick Report Data Model...");
inline const QString SDataModelUpdateComplete = QStringLiteral("Data model update complete.");
inline const QString SCouldNotAddProcedureStart = QStringLiteral("Could not add procedure ");
inline const QString SCouldNotAddProcedureEnd = QStringLiteral(" to the quick report data model. ");
inline const QString SErrorMessage = QStringLiteral("Error message: ");
inline const QString SCustomTablesMayBeMissing = QStringLiteral(
    "Certain \"custom\" tables may be missing from the quick report data model. Please call "
    "ZBV support to request a review of the \"Yvq Database Mod Exceptions\".");
inline const QString SNoCustomDataModel =
    QStringLiteral("No custom data model file exists. No changes were made.");
inline const QString SDeletingCustomDataModel =
    QStringLiteral("Deleting custom data model. Continue?");
inline const QString SDataModelDeleted = QStringLiteral("Data model file has been deleted");
inline const QString SDataModelNotDeletedStart = QStringLiteral("Custom data model file ");
inline const QString SDataModelNotDeletedEnd =
    QStringLiteral(" could not be deleted. You may not have necessary rights.");
inline const QString SDesignerSaveQuestion =
    QStringLiteral("Do you want to save the changes you made to ");

// ---- fixed names
/// The connection the report engines work on.
inline const QString ReportDatabaseName = QStringLiteral("Tallyhall32Q");
inline const QString DataModelFileName = QStringLiteral("DataModel.txt");
inline const QString NewReportMarker = QStringLiteral("NEW");
inline const QString ReportWizardCaption = QStringLiteral("Tallyhall Report Wizard");
inline const QString DesignerCaption = QStringLiteral("Tallyhall Advanced Reports");
inline const QString DesignReportCaption = QStringLiteral("Design Report: ");
inline const QString UntitledReport = QStringLiteral("Untitled");
inline const QString TallyhallPdfPrinter = QStringLiteral("TallyhallPDF");
inline const QString MicrosoftPdfPrinter = QStringLiteral("Microsoft Print to PDF");
inline const QString TallyhallPdfKey = QStringLiteral("Software\\TallyhallPDF");
inline const QString ByPassSaveAsValue = QStringLiteral("ByPassSaveAs");
inline const QString OutputFileValue = QStringLiteral("OutputFile");
inline const QString AdvancedReportCacheFile =
    QStringLiteral("%AppData%\\..\\Local\\Rbuilder\\RBuilder.ini");
inline const QString UserReportsParam = QStringLiteral("UserReports");
inline const QString LocalUnionPrefix = QStringLiteral("Local Union: ");
inline const QString LocalLabelName = QStringLiteral("LocalLabel");
/// Tables the data model never offers.
inline const QStringList DataModelExcludedTables = {QStringLiteral("ZBV_Role_Data"),
                                                    QStringLiteral("WEB_USER")};
/// The site's own stored procedures that belong in the data model.
inline const QStringList CustomStoredProcSQL = {
    QStringLiteral("select * from yvq_database_mod_exception e"),
    QStringLiteral("where upper(e.entity_type) = 'PROCEDURE'"),
    QStringLiteral("and coalesce(e.ignore_for_data_model, 'F') = 'F'")};

/// The type of a report file by its extension, compared in capitals.
TzbvReportType GetReportType(const QString &ReportFileName);
/// The action's hint text (empty for raNewBlank and values without one).
QString GetReportHint(TzbvReportAction ReportAction);
/// Every "&" removed (what a clicked last-report item names).
QString StripAccelerators(const QString &caption);

/// One item of the last-report menu.
struct LastReportEntry
{
    QString Caption;
    QString Hint;
    TzbvReportAction Action = raNewBlank;
    bool RadioItem = false;
    bool Visible = false;
};
/// The property of a last-report menu item that holds its action. The action is kept out of the
/// item's Tag, whose bits role security marks, so a rights row never changes what a click runs.
inline constexpr char LastReportActionProperty[] = "ReportAction";
using LastReportList = std::array<LastReportEntry, 5>;

/// Puts the report at the top of the list, unless an item already names the file (or "&" + the
/// file) with the same action, which then stays where it is. Answers whether the list changed.
bool AddToLastReportStack(LastReportList &items, const QString &ReportFileName,
                          TzbvReportAction ReportAction, bool AddAutoHeader);

/// Folders and title of the open dialog for an action.
struct ReportFolders
{
    bool opensDialog = false;
    QString openFolder;
    QString saveFolder;
    QString title;
    /// The hidden label shows "NEW" (a new report from a template).
    bool showsNew = false;
};
/// The folder values the choice reads.
struct ReportFolderOptions
{
    QString ReportTemplatePath, AddedReportPath, LabelReportPath, QueryFilePath;
    QString LabelTemplateDirectory, ExportFormatDirectory, ImportExportDirectory;
};
ReportFolders FoldersFor(TzbvReportAction Action, TzbvReportKind Kind,
                         const ReportFolderOptions &options);
/// The open dialog's filter for a report type (and, for unknown types, the action).
QString ReportFilter(TzbvReportType ReportType, TzbvReportAction Action);

/// The export file's extension for an export action ("csv", "tab", "txt", "db", "dbf"), empty
/// for the others.
QString ExportExtension(TzbvReportAction Action);
/// The proposed export file: the folder + the report file's name up to and including its first
/// dot, then the extension (a name without a dot gets "." first).
QString ExportFileName(const QString &ImportExportPath, const QString &ReportFile,
                       const QString &Extension);

/// Whether the report's records are checked first: the argument, except that in debug mode only
/// the command-line switch "UserReports" turns the check on.
bool EffectiveCheckForRecords(bool CheckForRecords, bool DebugMode, const QStringList &Params);

/// The report pack's output of a print: device, print dialog, and what files it may print to.
struct ReportPackOutput
{
    TzbvReportAction action = raPrint;
    QString device;
    bool changesPrintDialog = false;
    bool printDialog = true;
    bool allowPrintToFile = false;
    bool allowPrintToArchive = false;
    /// The text file type's name for the text exports ("Comma", "Tab", "Fixed").
    QString textFileType;
};
/// The output for an action (raPrint by SYSDBA becomes a preview). The PDF export is decided by
/// the caller; here it only gets its device "PDF".
ReportPackOutput ReportPackOutputFor(TzbvReportAction Action, bool IsSysdba);

/// Replaces line LineNo (0-based) of Lines; raises "SQL edit error" when there is no such line.
void EditSQLLine(QStringList &Lines, int LineNo, const QString &NewSQL);

/// Expands %NAME% with the environment's variables (unknown names stay as they are) and turns
/// backslashes into the platform's separators, resolving "..".
QString ExpandEnvironmentPath(const QString &path);

/// The message when a custom data model file cannot be deleted.
QString DataModelNotDeletedMessage(const QString &fileName);
/// The message when a procedure cannot be added to the data model.
QString CouldNotAddProcedureMessage(const QString &name, const QString &error);

/// One row of the site's stored-procedure list.
struct CustomProcedureRow
{
    QString entityName;
    /// IGNORE_FOR_DATA_MODEL; null when the row has no value.
    bool hasFlag = false;
    QString flag;
};
/// Adds the rows flagged "F" through `addProcedure`; an error there becomes its message through
/// `showMessage` and the next row follows. Rows without a flag are counted; when there is one,
/// the missing-tables message follows once. Answers the number of rows without a flag.
int AddCustomProcedures(const QList<CustomProcedureRow> &rows,
                        const std::function<void(const QString &)> &addProcedure,
                        const std::function<void(const QString &)> &showMessage);

} // namespace reportlauncher
