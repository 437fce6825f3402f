/*
 * Holds the decisions behind launching reports: file type, folders, dialog filters, output device,
 * export names and the list of recent reports. Nearly all are plain functions that turn an action,
 * kind or type into a value, with no state kept between calls. The surroundings come in as
 * arguments, such as folder options, parameters or callbacks; only the path expansion reads the
 * environment itself. Export naming takes two steps: ExportExtension supplies the ending that
 * ExportFileName puts after the report's name.
 */
#include "framework/core/ReportLauncherRules.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace reportlauncher {

// Only the ending of the name decides, in any case, and the file is not opened. rtZorvanView is
// never returned, because no ending leads to it.
TzbvReportType GetReportType(const QString &ReportFileName)
{
    const QString name = ReportFileName.toUpper();
    if (name.endsWith(QLatin1String(".KZW")))
        return rtZorvan;
    if (name.endsWith(QLatin1String(".RTM")))
        return rtReportBuilder;
    if (name.endsWith(QLatin1String(".RAF")))
        return rtReportBuilderArchive;
    if (name.endsWith(QLatin1String(".KQB")))
        return rtZorvanBriskQuery;
    return rtUnknown;
}

QString GetReportHint(TzbvReportAction ReportAction)
{
    // There is no default branch: raNewBlank, or a value outside the list, falls through to the
    // empty hint.
    switch (ReportAction) {
    case raNewTemplate:
        return QStringLiteral("Create new template");
    case raNewSpecial:
        return QStringLiteral("Create new special template");
    case raEdit:
        return QStringLiteral("Edit this report");
    case raPrint:
        return QStringLiteral("Print this report");
    case raPreview:
        return QStringLiteral("Preview this report");
    case raExportNew:
        return QStringLiteral("Create new export");
    case raExportEdit:
        return QStringLiteral("Edit this export");
    case raExportNewMember:
        return QStringLiteral("Create new member export");
    case raExportPrint:
        return QStringLiteral("Print this export");
    case raExportPreview:
        return QStringLiteral("Preview this export");
    case raExportComma:
        return QStringLiteral("Export comma-delimited file from this report");
    case raExportTab:
        return QStringLiteral("Export tab-delimited file from this report");
    case raExportFixed:
        return QStringLiteral("Export fixed format file from this report");
    case raExportParadox:
        return QStringLiteral("Export Paradox table from this report");
    case raExportdBase:
        return QStringLiteral("Export dBase table from this report");
    case raExportArchive:
        return QStringLiteral("Export archive from this report");
    case raExportPDF:
        return QStringLiteral("Export PDF file from this report");
    case raNewBlank:
        break;
    }
    return QString();
}

QString StripAccelerators(const QString &caption)
{
    QString result = caption;
    return result.remove(QLatin1Char('&'));
}

bool AddToLastReportStack(LastReportList &items, const QString &ReportFileName,
                          TzbvReportAction ReportAction, bool AddAutoHeader)
{
    // A stored caption may carry a leading "&", so both spellings count as the same report. The
    // action must match too: one report can be listed once for printing and once for editing. A
    // repeat returns false and leaves the order alone; it is not moved to the front.
    for (const LastReportEntry &item : items) {
        if ((item.Caption == ReportFileName || item.Caption == QLatin1Char('&') + ReportFileName) &&
            item.Action == ReportAction)
            return false;
    }
    // Works from the back so that each entry is copied before it is overwritten. The size stays
    // fixed and the oldest entry drops out: A, B, C with D added becomes D, A, B. The list must
    // have at least one slot.
    for (std::size_t i = items.size() - 1; i > 0; --i)
        items[i] = items[i - 1];
    items[0] = {ReportFileName, GetReportHint(ReportAction), ReportAction, AddAutoHeader, true};
    return true;
}

ReportFolders FoldersFor(TzbvReportAction Action, TzbvReportKind Kind,
                         const ReportFolderOptions &options)
{
    ReportFolders result;
    auto byKind = [&](const QString &report, const QString &label, const QString &query) {
        switch (Kind) {
        case rkReport:
            return report;
        case rkLabel:
            return label;
        case rkQuery:
            return query;
        }
        // Reached only for a kind outside the three listed, which is treated as a report.
        return report;
    };
    switch (Action) {
    case raNewTemplate:
        // Only labels have template folders of their own here; a query takes the same folders as a
        // report. Opening and saving differ, so a new report is not saved over its template by
        // default.
        result.openFolder =
            Kind == rkLabel ? options.LabelTemplateDirectory : options.ReportTemplatePath;
        result.saveFolder = Kind == rkLabel ? options.LabelReportPath : options.AddedReportPath;
        result.title = QStringLiteral("Choose template to use");
        result.showsNew = true;
        break;
    case raEdit:
    case raPrint:
    case raPreview:
        result.openFolder = result.saveFolder =
            byKind(options.AddedReportPath, options.LabelReportPath, options.QueryFilePath);
        result.title = Action == raEdit    ? QStringLiteral("Choose report to edit")
                       : Action == raPrint ? QStringLiteral("Choose report to print")
                                           : QStringLiteral("Choose report to preview");
        break;
    case raExportEdit:
    case raExportPrint:
    case raExportPreview:
        result.openFolder = result.saveFolder = options.ExportFormatDirectory;
        result.title = Action == raExportEdit ? QStringLiteral("Choose export format to edit")
                       : Action == raExportPrint
                           ? QStringLiteral("Choose export format to print")
                           : QStringLiteral("Choose export format to preview");
        break;
    case raExportComma:
    case raExportTab:
    case raExportFixed:
    case raExportParadox:
    case raExportdBase:
    case raExportArchive:
        // The format is read from one folder and the exported data goes to another, unlike the
        // export cases above, which work on the format itself.
        result.openFolder = options.ExportFormatDirectory;
        result.saveFolder = options.ImportExportDirectory;
        result.title = QStringLiteral("Choose export format to create file");
        break;
    case raNewBlank:
    case raNewSpecial:
    case raExportNew:
    case raExportNewMember:
    case raExportPDF:
        // Leaves before opensDialog is set, so these actions return an untouched result. An action
        // added to this group gets no folder dialog.
        return result;
    }
    result.opensDialog = true;
    return result;
}

// Each filter is a label, a bar and the patterns. A known type decides alone; the action matters
// only when the type names no single kind of file.
QString ReportFilter(TzbvReportType ReportType, TzbvReportAction Action)
{
    switch (ReportType) {
    case rtZorvan:
        return QStringLiteral("Quick Reports (*.kzw)|*.kzw");
    case rtReportBuilder:
        return QStringLiteral("Advanced Reports (*.rtm)|*.rtm");
    case rtReportBuilderArchive:
        return QStringLiteral("Saved Report Archive (*.raf)|*.raf");
    case rtZorvanBriskQuery:
        return QStringLiteral("Queries (*.kqb)|*.kqb");
    case rtZorvanView:
    case rtUnknown:
        break;
    }
    // The editing list takes in *.kqb and leaves out *.raf, while the general list does the
    // reverse.
    return Action == raEdit
               ? QStringLiteral("Editable Reports/Queries (*.kzw,*.rtm)|*.kzw;*.rtm;*.kqb")
               : QStringLiteral("All Reports (*.kzw,*.rtm,*.raf)|*.kzw;*.rtm;*.raf");
}

// The extension comes without a dot, because ExportFileName keeps or adds the dot itself. Actions
// that write none of these files get an empty string.
QString ExportExtension(TzbvReportAction Action)
{
    switch (Action) {
    case raExportComma:
        return QStringLiteral("csv");
    case raExportTab:
        return QStringLiteral("tab");
    case raExportFixed:
        return QStringLiteral("txt");
    case raExportParadox:
        return QStringLiteral("db");
    case raExportdBase:
        return QStringLiteral("dbf");
    default:
        return QString();
    }
}

// The folder must already end in a separator, as none is added. With "out/", "a.b/members.kzw" and
// "csv", the name is cut to "members.kzw", then to "members.", giving "out/members.csv". A name
// without a dot gets one.
QString ExportFileName(const QString &ImportExportPath, const QString &ReportFile,
                       const QString &Extension)
{
    // Only the name counts: a dot in a folder name must not cut the proposal short.
    QString name = ReportFile;
    // Both kinds of slash are searched and the later one wins. With neither present the result is
    // -1 and the name is used whole.
    const qsizetype separator =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (separator >= 0)
        name = name.mid(separator + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    name = dot >= 0 ? name.left(dot + 1) : name + QLatin1Char('.');
    return ImportExportPath + name + Extension;
}

bool EffectiveCheckForRecords(bool CheckForRecords, bool DebugMode, const QStringList &Params)
{
    // In debug mode the passed setting is ignored and only the presence of the parameter counts.
    if (!DebugMode)
        return CheckForRecords;
    return Params.contains(UserReportsParam, Qt::CaseInsensitive);
}

ReportPackOutput ReportPackOutputFor(TzbvReportAction Action, bool IsSysdba)
{
    ReportPackOutput out;
    // For the SYSDBA user a print becomes a preview. The switch below tests out.action, not
    // Action, so the device follows the changed action and is "Screen".
    out.action = Action == raPrint && IsSysdba ? raPreview : Action;
    switch (out.action) {
    case raPrint:
        out.device = QStringLiteral("Printer");
        break;
    case raPreview:
        out.device = QStringLiteral("Screen");
        break;
    case raExportComma:
    case raExportTab:
    case raExportFixed:
        out.allowPrintToFile = true;
        out.device = QStringLiteral("TextFile");
        out.changesPrintDialog = true;
        // Text, archive and PDF output set both dialog fields, while printer and screen leave them
        // at their defaults.
        out.printDialog = false;
        out.textFileType = out.action == raExportComma ? QStringLiteral("Comma")
                           : out.action == raExportTab ? QStringLiteral("Tab")
                                                       : QStringLiteral("Fixed");
        break;
    case raExportArchive:
        out.allowPrintToArchive = true;
        out.device = QStringLiteral("ArchiveFile");
        out.changesPrintDialog = true;
        out.printDialog = false;
        break;
    case raExportPDF:
        out.device = QStringLiteral("PDF");
        out.changesPrintDialog = true;
        out.printDialog = false;
        break;
    default:
        break;
    }
    return out;
}

void EditSQLLine(QStringList &Lines, int LineNo, const QString &NewSQL)
{
    // Lines are counted from zero. The check comes before the write, so a bad number raises and
    // leaves the list unchanged; the list never grows here.
    if (LineNo < 0 || LineNo >= Lines.size())
        throw Exception(SSQLEditError);
    Lines[LineNo] = NewSQL;
}

// Replaces each %NAME% by its value, then tidies the path. With DATA set to "C:\app",
// "%DATA%\x\..\out" becomes "C:/app/out". Inserted values are not searched again for further
// names.
QString ExpandEnvironmentPath(const QString &path)
{
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype last = 0;
    for (auto it = variable.globalMatch(path); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += path.mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        // An unknown variable stays in the path with its percent signs, while one that exists but
        // is empty vanishes.
        result += Environment().hasVariable(name) ? Environment().variable(name) : match.captured();
        last = match.capturedEnd();
    }
    result += path.mid(last);
    // fromNativeSeparators changes backslashes only on Windows, so the replace covers the other
    // platforms. It must come before cleanPath, which resolves ".." between forward slashes.
    return QDir::cleanPath(QDir::fromNativeSeparators(result).replace(QLatin1Char('\\'), u'/'));
}

QString DataModelNotDeletedMessage(const QString &fileName)
{
    return SDataModelNotDeletedStart + QLatin1Char('"') + fileName + QLatin1Char('"') +
           SDataModelNotDeletedEnd;
}

QString CouldNotAddProcedureMessage(const QString &name, const QString &error)
{
    return SCouldNotAddProcedureStart + name + SCouldNotAddProcedureEnd + SErrorMessage + error;
}

// Rows without a flag are counted, rows flagged exactly "F" are added, and others are passed over.
// An Exception from one row is shown and the loop goes on; other exception types leave the
// function. For rows with no flag, "F" and "T", one procedure is added and 1 is returned.
int AddCustomProcedures(const QList<CustomProcedureRow> &rows,
                        const std::function<void(const QString &)> &addProcedure,
                        const std::function<void(const QString &)> &showMessage)
{
    int unflagged = 0;
    for (const CustomProcedureRow &row : rows) {
        if (!row.hasFlag) {
            ++unflagged;
            continue;
        }
        if (row.flag != QLatin1String("F"))
            continue;
        try {
            addProcedure(row.entityName);
        } catch (const Exception &E) {
            showMessage(CouldNotAddProcedureMessage(row.entityName, E.Message()));
        }
    }
    // Shown once after the loop, however many rows lacked a flag.
    if (unflagged > 0)
        showMessage(SCustomTablesMayBeMissing);
    return unflagged;
}

} // namespace reportlauncher
