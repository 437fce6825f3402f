/*
 * Answers directory and host checks through replaceable handlers and tidies folder paths. Without
 * a handler the directory check falls back to the file system, while the host check raises.
 */
#include "controls/core/zbvLibUtils.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

#include <QDir>
#include <QFileInfo>

TzbvTextCheck BetterDirectoryExistsHandler;
TzbvTextCheck DoesHostExistHandler;

bool BetterDirectoryExists(const QString &aPath)
{
    if (BetterDirectoryExistsHandler)
        return BetterDirectoryExistsHandler(aPath);
    return !aPath.isEmpty() && QFileInfo(aPath).isDir();
}

bool DoesHostExist(const QString &aHost)
{
    if (!DoesHostExistHandler)
        throw Exception(
            QStringLiteral("Library issue: cannot call zbvLibUtils functions. Call ZBV Support."));
    return DoesHostExistHandler(aHost);
}

QString AddTrailingSlashIfMissing(const QString &InputString)
{
    if (InputString.isEmpty() || InputString.endsWith(u'/') || InputString.endsWith(u'\\'))
        return InputString;
    return InputString + PathDelim;
}

// The path is cut at the first NUL, if there is one, so the separator is not added behind it.
QString GetWindowsTempPath()
{
    QString path = QDir::tempPath();
    const qsizetype nul = path.indexOf(QChar(0));
    if (nul >= 0)
        path.truncate(nul);
    return IncludeTrailingPathDelimiter(path);
}
