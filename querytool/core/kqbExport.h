#pragma once

#include "querytool/core/kqbTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;

// Writing a query's result rows to a delimited text file.

/// Where a file name without a folder goes: the import/export folder of the program's options,
/// else the user's documents folder.
QString ExportFolder();
/// `fileName` with ExportFolder() in front when it names no folder.
QString ExportFilePath(const QString &fileName);

/// One field's text as an export line holds it (RFC 4180 quoting): numbers and Booleans bare;
/// memo text with line breaks (and, with a TAB separator, TABs) as two blanks, quoted; other
/// values as shown, quoted. Inner double quotes are doubled.
QString ExportFieldText(const class TField &field, QChar separator);

/// Writes the rows of `dataset` from its first to `fileName` (a bare name goes to the
/// import/export folder): comma-separated for kqbExportComma, TAB-separated for kqbExportTab,
/// lines ending CR LF, the display labels first when `fieldNames`. Rows are read one at a time
/// from the cursor and written as they come. With `showResult` the count is told in an
/// information box. Failures are shown; the result says whether the file was written.
/// `recordCount` receives the number of rows written.
bool ExportRecords(TDataSet *dataset, const QString &fileName, TkqbExportType fileType,
                   bool fieldNames, bool showResult, int *recordCount = nullptr);

// ---- The export dialog's choices ----

/// The pattern of a format caption: the text from the first "*" up to the next ")" ("*.csv");
/// empty when there is none.
QString ExportFormatPattern(const QString &caption);
/// The export type of a format caption by its extension (the pattern from its third character,
/// lower-cased). An unknown extension shows its message and gives kqbExportUnknown.
TkqbExportType ExportTypeOfFormat(const QString &caption);
/// Whether the options dialog has something to offer for the type: comma, archive, tab, text.
bool ExportHasOptions(TkqbExportType type);
/// Writers of a table format (the data model's table export).
bool IsTableExport(TkqbExportType type);
/// The export dialog's OK check of `fileName` for the format `caption`: blank refused, the
/// format's extension added to a name without ".", a name inconsistent with the format
/// refused, a bare name put in the import/export folder, an existing file replaced only when
/// the user says so, the name tried by creating the file. Each refusal is shown; false keeps
/// the dialog open. `fileName` receives the full name.
bool AcceptExportFileName(QString &fileName, const QString &caption);
/// The options dialog's check of an archive password: the two the same, ignoring case.
bool ExportPasswordsMatch(const QString &password, const QString &confirmation);

class TkqbModel;

/// What the export dialog works for: a query's result and its writers.
class IkqbExportTarget
{
public:
    virtual ~IkqbExportTarget() = default;
    /// The data model (its export formats and help); may be nullptr.
    virtual TkqbModel *ExportModel() const = 0;
    virtual bool ExportRecords(const QString &fileName, TkqbExportType fileType, bool fieldNames,
                               bool showResult) = 0;
    /// A table format through the data model; the table name may be changed.
    virtual bool ExportTable(QString &tableName, TkqbExportType tableType, bool showResult) = 0;
    /// The report archive with its password.
    virtual bool ExportReport(const QString &fileName, const QString &password) = 0;
};

/// The format list of the export dialog: the data model's formats, then the two delimited ones.
QStringList ExportFormatList(TkqbModel *model);
/// Hands a chosen export to its writer: table formats to ExportTable (showing the result), the
/// archive to ExportReport, every other type to ExportRecords.
bool RunChosenExport(IkqbExportTarget &target, const QString &fileName, TkqbExportType type,
                     bool fieldNames, const QString &password);

/// Runs the export dialog for a target and the chosen export; false when cancelled.
using TkqbExportDialogRunner = std::function<bool(IkqbExportTarget &target)>;
/// Installed by the windows at start-up (an empty runner removes it).
void SetExportDialogRunner(TkqbExportDialogRunner runner);
/// The installed dialog for `target`; false without one.
bool ShowExportDialog(IkqbExportTarget &target);
