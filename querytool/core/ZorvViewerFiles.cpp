/*
 * Turns configured folders and names stored on other machines into paths on disk.
 * UpdateDirectoryVars fills the folder set that FindReportFile searches through FileInFolder, and
 * an empty string stands for "no path" throughout. The remaining functions name a report's PDF,
 * test for empty files and poll a printer queue until it clears or a limit passes.
 */
#include "querytool/core/ZorvViewerFiles.h"

#include "framework/core/PrintingRules.h"
#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>

namespace zorvviewer {

void UpdateDirectoryVars(TZorvFolders &Folders, const QString &StandardDir,
                         const QString &CustomDir, const QString &AddedDir, const QString &QueryDir,
                         const QString &SpecialReportsDir)
{
    if (!SpecialReportsDir.isEmpty())
        Folders.Special = SpecialReportsDir;
    Folders.Standard = StandardDir;
    Folders.Custom = CustomDir;
    Folders.Added = AddedDir.isEmpty() ? CustomDir : AddedDir;
    Folders.Query = QueryDir.isEmpty() ? CustomDir : QueryDir;
}

namespace {

/// Stored names and folders come from Windows machines as well.
QString withSlashes(const QString &path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

} // namespace

QString FileInFolder(const QString &Folder, const QString &Name)
{
    if (Folder.trimmed().isEmpty())
        return QString();
    return ReportFileInFolder(withSlashes(Folder), withSlashes(Name));
}

QString FindReportFile(const TZorvFolders &Folders, const QString &Name)
{
    // The order decides which copy wins when several folders hold the same name. A blank folder
    // gives an empty path and is passed over.
    for (const QString &folder :
         {Folders.Special, Folders.Custom, Folders.Standard, Folders.Added}) {
        const QString file = FileInFolder(folder, Name);
        if (!file.isEmpty() && QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

QString QueryFilePath(const QString &QueryFolder, const QString &Name)
{
    const QString name = withSlashes(Name);
    // An absolute name skips FileInFolder and so ignores QueryFolder. The path comes back without
    // a test that the file exists.
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    return FileInFolder(QueryFolder, name);
}

QString PdfFileNameFor(const QString &ReportFileName, const QString &Folder)
{
    const QString base = QFileInfo(withSlashes(ReportFileName)).completeBaseName();
    return QDir(Folder).filePath(base + QStringLiteral(".pdf"));
}

bool FileIsEmpty(const QString &FileName)
{
    const QFileInfo info(FileName);
    return !info.exists() || info.size() == 0;
}

void WaitForPrinterQueueToClear(const QString &APrinterName, const TQueueWait &Wait)
{
    int waited = 0;
    while (!Wait.IsPrinterQueueEmpty(APrinterName)) {
        if (waited >= Wait.LimitMilliseconds)
            throw Exception(
                SPrinterQueueNotCleared.arg(APrinterName).arg(Wait.LimitMilliseconds / 1000));
        Wait.Sleep(Wait.PollMilliseconds);
        // Counts the sleep asked for, not the time the queue tests take. With 500 and 60000 the
        // queue is tested 121 times around 120 sleeps before the exception.
        waited += Wait.PollMilliseconds;
    }
}

} // namespace zorvviewer
