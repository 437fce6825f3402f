#pragma once

// The report wizard's files: which folder a report or query name is read from, the name of a
// report's PDF, and the wait for a printer's queue. Report and query names come from records
// and menus written on other machines, so they are read with either separator and never leave
// their folder.

#include <QString>
#include <functional>

namespace zorvviewer {

/// Messages of the wizard's files, byte for byte.
inline const QString SReportFileStart = QStringLiteral("Report file \"");
inline const QString SReportNotFoundEnd =
    QStringLiteral("\" could not be found in either custom or standard reports directories.  "
                   "Please verify report file locations.");
inline const QString SQueryNotFoundEnd =
    QStringLiteral("\" could not be found in the system-specified query directory.  Please "
                   "verify query file locations.");
inline const QString SCouldNotOpenPrinter = QStringLiteral("Could not open printer: %1");
/// The queue of a printer did not clear within the wait's bound.
inline const QString SPrinterQueueNotCleared =
    QStringLiteral("The print queue of printer %1 did not clear within %2 seconds.");

/// The wizard's folders: shipped reports, site-customised reports, reports added by users,
/// query files, and reports that override all others.
struct TZorvFolders
{
    QString Standard;
    QString Custom;
    QString Added;
    QString Query;
    QString Special;
};

/// A non-empty special folder replaces the special folder (an empty one leaves it); the standard
/// and custom folders are always replaced; the added and query folders fall back to the custom
/// folder when empty.
void UpdateDirectoryVars(TZorvFolders &Folders, const QString &StandardDir,
                         const QString &CustomDir, const QString &AddedDir, const QString &QueryDir,
                         const QString &SpecialReportsDir);

/// The file `Name` (a stored name, "\" or "/" between its parts) names inside `Folder`, or
/// empty when the folder is blank or the name is absolute or would leave the folder.
QString FileInFolder(const QString &Folder, const QString &Name);

/// The report file a name stands for: the first of the special, custom, standard and added
/// folders that holds it; empty when none does (or the name would leave its folder).
QString FindReportFile(const TZorvFolders &Folders, const QString &Name);

/// The query file a stored name stands for: a name with a folder of its own (absolute) as it
/// is, else the file in the query folder; empty when the name would leave that folder.
QString QueryFilePath(const QString &QueryFolder, const QString &Name);

/// The PDF a report prints to in `Folder`: the report file's complete base name with ".pdf"
/// ("Tax.Stmt.kzw" gives "Tax.Stmt.pdf").
QString PdfFileNameFor(const QString &ReportFileName, const QString &Folder);

/// True when the file does not exist or has no bytes.
bool FileIsEmpty(const QString &FileName);

/// How the queue wait tests a printer and passes time (tests put in a clock of their own).
struct TQueueWait
{
    /// True when the printer's queue holds no job; raises when the printer cannot be opened.
    std::function<bool(const QString &PrinterName)> IsPrinterQueueEmpty;
    /// Lets `Milliseconds` pass.
    std::function<void(int Milliseconds)> Sleep;
    int PollMilliseconds = 500;
    int LimitMilliseconds = 60000;
};

/// Tests the queue every PollMilliseconds until it is empty; raises Exception
/// SPrinterQueueNotCleared with the printer's name once LimitMilliseconds have passed.
void WaitForPrinterQueueToClear(const QString &APrinterName, const TQueueWait &Wait);

} // namespace zorvviewer
