#pragma once

// Reading and writing delimited text for the imports and exports of the program: splitting a
// line into fields, loading a delimited file into a table (optionally through a field map, a
// look-up and update-or-insert), writing tables to pipe-delimited files, and small helpers.

#include "platform/core/PromptService.h"
#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDatabase;
class TzbvBatchSQLDataset;

/// Messages of this unit, byte for byte.
namespace harborne_messages {
inline const QString SDataFileNotFound = QStringLiteral("Data file: %1 not found");
inline const QString SErrorFileInUse =
    QStringLiteral("Error file may be in use.  Please close file and try again.");
inline const QString SRecordsFailed = QStringLiteral(" records failed to be imported.");
inline const QString SRecordsImported = QStringLiteral(" records were successfully imported");
inline const QString SDisplayErrorFile = QStringLiteral("Display error file (%1) now?");
inline const QString SCommitFailed = QStringLiteral("Commit of tranasactions failed");
inline const QString SExportComplete = QStringLiteral("Export complete");
inline const QString SChoicesCaption = QStringLiteral("Choices Dialog");
inline const QString SFileCopyError = QStringLiteral("File Copy Error");
inline const QString SNumberCaption = QStringLiteral("Enter a number..");
inline const QString SNumberLabel = QStringLiteral("Enter the number of records to export:");
inline const QString SErrorFileSuffix = QStringLiteral("_error.csv");
/// A rejected line's error starts with its number in the data file.
inline const QString SLineFailed = QStringLiteral("Line %1: ");
/// A value that does not fit its column fails its line rather than being cut or stored.
inline const QString SValueTooLong =
    QStringLiteral("%1 holds at most %3 characters, the value has %2");
inline const QString SNotAFlag = QStringLiteral("%1 takes T or F, not \"%2\"");
/// A table or column name that is not a plain identifier never reaches statement text.
inline const QString SBadIdentifier = QStringLiteral("Invalid table or field name: %1");
} // namespace harborne_messages

/// Fills the list with the line's fields (the list is cleared first unless KeepLongest). A line
/// ending in the delimiter gives a last field of one blank (empty when trimming). A field that
/// starts with a double quote runs to the closing quote; doubled quotes inside it stand for
/// one. With KeepLongest a field replaces the entry at its position only when it is longer.
bool ParseStringIntoStringList(const QString &Line, TStrings &TargetList, QChar DelimiterChar,
                               bool KeepLongest, bool TrimFields);

/// True for a plain SQL identifier (letter, then letters, digits, '_' or '$').
bool IsPlainIdentifier(const QString &Name);

/// Loads TargetDirectory/TargetFileName into a table of the database (the table named
/// TargetDatabaseTable, or the file name without its extension). The field names come from the
/// first line of the ".map" file beside the data file, or of the data file itself; when none of
/// them is a field of the table, the table's first fields are taken in order and the first line
/// is data. Each line of at least 3 characters becomes one row (insert, or update-else-insert
/// keyed on the first field when `Update`); child-record mode writes one row per further value
/// of a line under its first value. A look-up (table, match field, return field, extra
/// condition line) fills the return field of each row.
/// A value must fit its column: a text no longer than the column, 'T' or 'F' in a flag column
/// (domains PSEUDO_LOG and LOGICAL), a number or date the column's type reads; a line with one
/// that does not fit is rejected. Rejected lines go to the "_error.csv" file beside the data
/// file, each with the delimiter and, in single quotes, "Line " + its number in the file + ": "
/// and the error; the other lines are written and committed in one transaction (a
/// rejected line leaves none of its rows behind). Unless SuppressMessage the counts are shown
/// and, after failures, the user may open the error file; the routine then ends with a silent
/// abort. Returns true when every line was imported.
bool ImportSampleFile(const QString &TargetDirectory, const QString &TargetFileName,
                      const QString &LookupTableName, const QString &LookupMatchField,
                      const QString &LookupReturnField, const QString &ExtraString,
                      TDatabase *TargetDatabase, bool ChildRecord, bool Update, QChar DelimiterChar,
                      const QString &TargetDatabaseTable, bool CopyMemberID, bool SuppressMessage);

/// The error file of a data file: its name with "_error.csv" in place of its extension.
QString ImportErrorFileName(const QString &DataFile);

/// The table's field names joined by "|".
QString GetFieldMapString(const QString &DatabaseName, const QString &TableName);
/// A new, opened batch dataset on "Select * from " + table; the caller frees it.
TzbvBatchSQLDataset *MakeMeADataset(const QString &DatabaseName, const QString &TableName);
/// Writes the table to FileName: the field-name header, then one line per row of the values
/// joined by "|" (a value holding "|", a quote or a line break is quoted), at most ExportCount
/// rows (0 or below: all). Lines end in CRLF.
bool ExportData(const QString &DatabaseName, const QString &TableName, const QString &FileName,
                int ExportCount);

/// Chooses tables of the database for ExportDataTables: given the caption and the candidate
/// names, answers the chosen ones (none: stop). Installed by the database administration tools.
using TTableChooser = std::function<QStringList(const QString &Caption, const QStringList &Tables)>;
extern TTableChooser ExportTableChooser;
/// The number dialog behind GetMeANumber; installed by the program's widgets.
using TNumberDialog =
    std::function<TModalResult(const QString &FormCaption, const QString &LabelCaption,
                               bool AllButtonVisible, bool ShowAllChoice, int &Value)>;
extern TNumberDialog GetMeANumberDialog;

/// Asks for the number of records to export. With the choices shown and "All" selected the
/// value becomes -1. The result is the dialog's modal result (mrOk, mrCancel, or mrAll for
/// "OK to All"); without a dialog installed, mrCancel.
TModalResult GetMeANumber(const QString &FormCaption, const QString &LabelCaption,
                          bool AllButtonVisible, bool ShowAllChoice, int &Value);

/// The INI file that remembers the export folder: "<program>.INI" in the user's configuration
/// folder.
QString ProgramIniFileName();
/// Interactive export of the database's tables matching the mask (wildcards "*" and "?") to
/// pipe-delimited files in a remembered folder.
void ExportDataTables(const QString &DatabaseName, const QString &TableMask);

/// Lets the user choose a folder starting from the one remembered under PathType in section
/// "Paths" of the INI file (or the program's folder); writes the choice back. False on Cancel.
bool GetAndSaveDirectoryPath(QString &Directory, const QString &PathType,
                             const QString &IniFileName, bool MustExist);

/// The text without its leading "0" characters.
QString StripLeadingZeros(const QString &Text);
/// Copies a file, replacing the destination, and gives the copy the source's modification
/// time. The sharing mode of the source has no meaning here and is ignored. Any failure shows
/// "File Copy Error" and answers false.
bool ZBVCopyFileWithMode(const QString &SourceFile, const QString &DestinationFile,
                         int OpenMode = 0);
