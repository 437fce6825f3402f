#include "shell/zbvHtmlHelpViewer.h"

#include "shell/core/HelpViewerService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

bool OpenWithDesktop(const QUrl &url, const std::function<void()> &onFailure)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // QDesktopServices answers true as soon as xdg-open has started, even when it then finds no
    // browser; its exit code tells. It may take seconds, or run as long as the browser it
    // started, so it is not waited for.
    auto *process = new QProcess(qApp);
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || exitCode != 0) && onFailure)
                             onFailure();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->start(opener,
                   {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    return process->state() != QProcess::NotRunning || process->error() != QProcess::FailedToStart;
}

void InstallDesktopHelp(QWidget *mainWindow)
{
    HTMLHelpViewer().SetOpener([](const QUrl &url) {
        return OpenWithDesktop(url, [url] { HTMLHelpViewer().ReportNotShown(url); });
    });
    if (!mainWindow)
        return;
    auto *shortcut = new QShortcut(QKeySequence::HelpContents, mainWindow);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, mainWindow,
                     [] { ShowContextHelp(QApplication::focusWidget()); });
}
