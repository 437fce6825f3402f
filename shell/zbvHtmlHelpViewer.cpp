#include "shell/zbvHtmlHelpViewer.h"

#include "shell/core/zbvHtmlHelpViewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void InstallDesktopHelp(QWidget *mainWindow)
{
    HTMLHelpViewer().SetOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    if (!mainWindow)
        return;
    auto *shortcut = new QShortcut(QKeySequence::HelpContents, mainWindow);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, mainWindow,
                     [] { ShowContextHelp(QApplication::focusWidget()); });
}
