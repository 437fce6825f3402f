#pragma once

// The report catalogue without widgets: the rows of REPORT_LISTING as the report manager reads
// them (flags, groups, the application type), where a listed report file is found among the
// three report folders, the checks of the listing editor and the batch file the manager writes.

#include "processes/core/ReportBatch.h"
#include "framework/core/ReportLauncherRules.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace fb {
class Attachment;
}

namespace output {

namespace report_manager_messages {
inline const QString SCaption = QStringLiteral("Standard Reports");
inline const QString SReportFileNotFound = QStringLiteral("Report file \"%1\" was not found.");
inline const QString SBlankItemName =
    QStringLiteral("Programmer Error: Report List item name is blank.");
inline const QString SRestoreSortOrder =
    QStringLiteral("Standard Reports must be closed and re-opened to restore original sort order.");
inline const QString SNoReportsInBatch = QStringLiteral("No reports selected in batch.");
inline const QString SInvalidCopies = QStringLiteral("\"%1\" is not a valid number of copies.");
inline const QString SCopiesCaption = QStringLiteral("Copies for report \"%1\"");
inline const QString SCopiesPrompt = QStringLiteral("Enter number of Copies:");
inline const QString SSetPrinterCaption = QStringLiteral("Set Printer Name");
inline const QString SPrinterNameRow = QStringLiteral("Printer Name:");
inline const QString SLoadBatchTitle = QStringLiteral("Load Report Batch File");
inline const QString SSaveBatchTitle = QStringLiteral("Save Report Batch File");
inline const QString SBatchFilter = QStringLiteral("Report Batch Files (*.srb)|*.srb");
inline const QString SChangeValueCaption = QStringLiteral("Change report value");
inline const QString SChangeValuePrompt = QStringLiteral("Change report value: ");
inline const QString SCannotArchive = QStringLiteral("This report cannot be archived");
inline const QString SSettingsFor = QStringLiteral("Report Settings for: ");
// The listing editor.
inline const QString SListingCaption = QStringLiteral("Edit Report Items");
inline const QString SFileNameBlank = QStringLiteral("Report File name should not be blank.");
inline const QString SFileNameMissing =
    QStringLiteral("Report File name of \"%1\" should exist as entered or should be in the "
                   "Standard, Custom, or Added Reports folder.");
inline const QString STabBlank = QStringLiteral("Tab name should not be blank.");
inline const QString SItemBlank =
    QStringLiteral("Item name should not be blank. Choose an existing item or enter a new one.");
inline const QString SDescriptionBlank = QStringLiteral("Description should not be blank.");
inline const QString SSheetNotListed =
    QStringLiteral("Question Sheet name is not on drop-down list.");
inline const QString SRecordErrors = QStringLiteral("This list record contains errors: \r\n");
inline const QString SSaveAnyway = QStringLiteral("Save Anyway? (Choose Cancel to edit record.)");
inline const QString STabTextRequired =
    QStringLiteral("You must enter text for the name of the tab.");
inline const QString STabInUse =
    QStringLiteral("This report tab is in use. Reports will be moved to the \"%1\" tab. Continue?");
inline const QString SChooseReportTitle = QStringLiteral("Choose Report File Name");
inline const QString SChooseReportFilter = QStringLiteral(
    "Report Files (*.kzw, *.rtm, *.qxv, *.raf))|*.kzw;*.rtm;*.qxv;*.raf|All Files (*.*)|*.*");
inline const QString SChooseArchiveTitle = QStringLiteral("Choose Archive File Name");
inline const QString SChooseArchiveFilter =
    QStringLiteral("Zorvan Archive Files (*.qxv)|*.qxv|ReportBuilder Archive Files (*.raf)|*.raf");
inline const QString SChooseTextTitle = QStringLiteral("Choose Text File Name");
inline const QString SChooseTextFilter =
    QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
// The e-mail dialog.
inline const QString SEmailCaption = QStringLiteral("Report e-mail Options");
inline const QString SAddMemberCaption = QStringLiteral("Add member to recipient list");
inline const QString SAddDirectoryCaption =
    QStringLiteral("Add individual from directory to recipient list");
inline const QString SEmployerSearchCaption = QStringLiteral("Employer Search");
} // namespace report_manager_messages

/// Output modes of a run.
enum TzbvPrintMode {
    pmPrint,
    pmPreview,
    pmCreateArchive,
    pmCreateTextFile,
    pmCreateSpreadsheet,
    pmCreateExcel,
    pmCreateEMail,
    pmEdit,
    pmCreatePDF,
    pmCreateRBInternalEmails
};
enum TzbvRBCachePages { cpTemplate, cpAlways, cpNever };
/// A report started by the user (dialogs shown) or one of a batch (prompts suppressed).
enum TzbvInterfaceMode { imManual, imBatch };

/// The report manager's type of a report file, by its extension: ".KZW", ".RTM", ".QXV",
/// ".RAF"; anything else is rtUnknown.
TzbvReportType ReportTypeOfFile(const QString &FileName);

/// A catalogue flag: true only for exactly "T"; a null (invalid) value gives the default.
bool CatalogueFlag(const QVariant &Value, bool Default);

/// The group name of a group row's item name: every '#' removed.
QString GroupNameOfItem(const QString &ItemName);
/// A group row's item name for a new group, from a generator value.
QString NewGroupItemName(qint64 GeneratorValue);
/// Whether an item name is a group row's ("##name##").
bool IsGroupItemName(const QString &ItemName);

/// One row of REPORT_LISTING as read; a null column is an invalid QVariant.
struct CatalogueRow
{
    QString ItemName;
    QVariant ReportName, ReportGroup, TabSheetName, FileName, Copies, TextFileName, ArchiveFileName,
        PrinterName, Enabled, Visible, UseAutoHeader, AllowBatch, UseMemberDocStorage,
        AttachTimestamp;
};

/// The statement text of the listing (reports, or only groups). With the APPLICATION_TYPE
/// column the rows of the application type (one parameter) and of none are read, and group
/// rows are kept apart; without it every row is read.
QStringList ListingSQL(bool HasApplicationType, bool GroupsOnly);

/// Whether REPORT_LISTING has the column.
bool ReportListingHasColumn(fb::Attachment &Db, const QString &Column);

/// The catalogue's rows in item-name order, for the application type (see ListingSQL).
std::vector<CatalogueRow> ReadCatalogue(fb::Attachment &Db, const QString &ApplicationType,
                                        bool GroupsOnly);

/// The next value of the generator that names new groups.
qint64 NextReportGroupNumber(fb::Attachment &Db);

/// The three report folders (any separator, with or without a trailing one).
struct ReportFolders
{
    QString Standard, Custom, Added;
};

/// A listed report file as a path: a name without a folder in the custom, standard, then added
/// folder; a name with a folder part (either separator) as given when absolute, else under the
/// folders in that order. A name that climbs out of its folder through ".." is never found.
/// Empty when not found.
QString FindReportFile(const QString &Name, const ReportFolders &Folders);
/// FindReportFile, raising SReportFileNotFound when there is none.
QString GetFullReportName(const QString &Name, const ReportFolders &Folders);

/// What the listing stores for a chosen report file: the bare name when its folder is one of
/// the report folders (compared as canonical paths), else the full path.
QString StoredReportFileName(const QString &ChosenFile, const ReportFolders &Folders);

/// The import/export folder with a trailing '/': the option with environment variables
/// expanded, or the user's documents folder when the option names no folder.
QString ImportExportFolder(const QString &Option);

/// The fields the listing editor checks.
struct ListingRecord
{
    QString ItemName, ReportName, ReportGroup, TabSheetName, FileName;
};
/// The problems of a listing row, one text each (empty when none).
QStringList ValidateListingRecord(const ListingRecord &Record, const ReportFolders &Folders,
                                  const QStringList &SheetNames);
/// The warning for the problems: each on its own line after CR LF and a tab.
QString ListingErrorsMessage(const QStringList &Problems);

/// A number of copies typed by the user; raises SInvalidCopies for anything but a whole number
/// that fits 16 bits.
quint16 ParseCopies(const QString &Text);

/// Writes the batch: the old "Report<i>" sections erased, "Count" under "Main", one section per
/// entry; other sections and keys stay.
void WriteReportBatchFile(const QString &FileName,
                          const std::vector<processes::ReportBatchEntry> &Entries);

} // namespace output
