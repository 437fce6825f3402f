#pragma once

// What the built program links: the tests that keep heavy libraries out of its start-up read it
// from the dynamic loader.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace apptest {

/// The built program: ctest names it; run by hand, the test sits in the program's tests folder.
inline QString builtProgram()
{
    const QString named = qEnvironmentVariable("TH_PROGRAM");
    return named.isEmpty()
               ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tallyhall"))
               : named;
}

/// The libraries the dynamic loader maps for `file`, one line each; ldd names each library by
/// itself and by its path, and a leading slash makes both match.
inline QStringList linkedLibraries(const QString &file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    if (!ldd.waitForFinished(30000) || ldd.exitStatus() != QProcess::NormalExit ||
        ldd.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(ldd.readAllStandardOutput())
        .replace(u'\t', u'/')
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace apptest
