/*
 * Decides start-up matters from values handed in: the title and caption, a command-line switch,
 * the admin-folder test and the replacement of a helper program. The title and switch rules work
 * on their arguments alone, while RefreshVersionCheckProgram changes files in the folder it is
 * given and reports what it did.
 */
#include "shell/core/StartupRules.h"

#include "framework/core/GenutilFiles.h"
#include "platform/core/EnvironmentService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace startup_texts;

bool ExecutedAtZBV = false;

bool EnvVarExists(const QString &VarName)
{
    return Environment().hasVariable(VarName);
}

TitleResult ComputeTitle(const TitleInputs &inputs)
{
    TitleResult result;
    result.applicationTitle =
        inputs.applicationTitle + SUserPart + inputs.userName + QLatin1Char('/') + inputs.role;
    if (inputs.adminRole)
        result.applicationTitle += SAdminRole;
    // The later tests replace only the caption, so applicationTitle keeps user and role even for a
    // test or practice database.
    result.caption = result.applicationTitle;
    if (inputs.firstAliasName.startsWith(STestAliasPrefix, Qt::CaseSensitive)) {
        result.caption = STestCaption;
        result.warningColour = true;
    }
    if (inputs.arguments.size() > 1 && inputs.arguments.at(1) == SPracticeArgument) {
        result.caption = SPracticeCaption;
        result.warningColour = true;
    }
    return result;
}

bool HasWindowsDialogsSwitch(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // mid(1) drops a single character, so "--WindowsDialogs" leaves "-WindowsDialogs" and does
        // not match.
        if ((argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))) &&
            argument.mid(1).compare(SWindowsDialogs, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool StartedFromAdminFolder(const QString &programFile, bool executedAtZBV)
{
    return !executedAtZBV && IsInAdminDirectory(programFile);
}

VersionCheckRefresh RefreshVersionCheckProgram(const QString &folder)
{
    VersionCheckRefresh done;
    const QDir dir(folder);
    const QFileInfo fresh(dir.filePath(SVerCheckNew));
    const QFileInfo current(dir.filePath(SVerCheck));
    // Zero stands for a missing file: without a new program 0 > 0 is false and nothing is copied,
    // and without a current one an ordinary file time wins. Equal times copy nothing.
    qint64 newTime = 0;
    qint64 existingTime = 0;
    if (fresh.exists()) {
        newTime = fresh.lastModified().toMSecsSinceEpoch();
        if (current.exists())
            existingTime = current.lastModified().toMSecsSinceEpoch();
    }
    if (newTime > existingTime) {
        // A copy never replaces an existing file by itself: copy beside it first, so that a
        // failed copy leaves the working program in place.
        const QString staged = current.filePath() + QStringLiteral(".copying");
        // QFile::copy refuses to overwrite, so a staged file left by an earlier run would block
        // the copy.
        QFile::remove(staged);
        if (QFile::copy(fresh.filePath(), staged)) {
            if (current.exists())
                QFile::remove(current.filePath());
            done.copied = QFile::rename(staged, current.filePath());
        }
        if (!done.copied)
            QFile::remove(staged);
    }
    const QString old = dir.filePath(SVerCheckOld);
    if (QFileInfo::exists(old))
        done.oldDeleted = QFile::remove(old);
    return done;
}
