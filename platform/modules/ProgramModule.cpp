/*
 * Finds a module's shared library on disk, loads it through Qt's plugin loader and remembers its
 * root object under the module's name. The first candidate file that exists decides the outcome.
 * One mutex covers lookup, load and insertion, so callers that arrive together get the same root.
 */
#include "platform/modules/ProgramModule.h"

#include "platform/core/EnvironmentService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>
#include <QThread>

#include <mutex>

namespace th {

QString ProgramModuleFileName(const QString &name)
{
    return QStringLiteral("tallyhall-%1.so").arg(name);
}

QStringList ProgramModuleSearchPath(const QString &name, const QString &programFolder)
{
    const QString fileName = ProgramModuleFileName(name);
    QStringList files{QDir(programFolder).filePath(fileName)};
    const QString built = QDir(QStringLiteral(TH_MODULE_BUILD_DIR)).filePath(fileName);
    // Compared as absolute paths, so a program that runs from the build folder itself gets one
    // entry and the "looked for" message does not name the file twice.
    if (QFileInfo(built).absoluteFilePath() != QFileInfo(files.first()).absoluteFilePath())
        files << built;
    return files;
}

namespace {

QObject *loadModule(const QString &name, QString *error)
{
    const QStringList files = ProgramModuleSearchPath(name, Environment().programDirectory());
    for (const QString &file : files) {
        if (!QFileInfo::exists(file))
            continue;
        // The loader is not unloaded when it goes: what the module made may outlive any caller.
        QPluginLoader loader(file);
        QObject *root = loader.instance();
        // A file that exists but does not load ends the search: falling through to the build tree
        // would hide the loader's reason behind another copy of the module.
        if (!root) {
            *error = loader.errorString();
            return nullptr;
        }
        // Made on whichever thread loaded it first; it belongs with the application's objects.
        if (QCoreApplication *application = QCoreApplication::instance();
            application && root->thread() != application->thread())
            root->moveToThread(application->thread());
        return root;
    }
    *error = QStringLiteral("%1 was not found (looked for %2)")
                 .arg(ProgramModuleFileName(name), files.join(QStringLiteral(", ")));
    return nullptr;
}

} // namespace

QObject *LoadProgramModule(const QString &name, QString *error)
{
    static std::mutex mutex;
    static QHash<QString, QObject *> loaded;
    const std::lock_guard lock(mutex);
    if (QObject *root = loaded.value(name))
        return root;
    QString reason;
    QObject *root = loadModule(name, &reason);
    if (root)
        loaded.insert(name, root);
    else if (error)
        *error = reason;
    return root;
}

} // namespace th
