/*
 * Lets the first copy of the program keep a guard, while a later copy hands over to it and is told
 * to stop.
 */
#include "controls/MultipleInstances.h"

#include "controls/core/SingleInstanceGuard.h"
#include "platform/ui/Forms.h"

#include <QCoreApplication>

void ActivateMainForm()
{
    // A hand-over can arrive before there is a main form; it then has no effect.
    TForm *form = Application->MainForm();
    if (!form)
        return;
    if (form->WindowState() == wsMinimized)
        form->SetWindowState(wsNormal);
    form->show();
    form->raise();
    form->activateWindow();
}

bool MultipleInstancesStartup(const QString &programFileName)
{
    const QString program =
        programFileName.isEmpty() ? QCoreApplication::applicationFilePath() : programFileName;
    // Owned by the application object, so the lock and socket go away when the program ends.
    auto *guard = new TSingleInstanceGuard(TSingleInstanceGuard::DefaultName(), QString(),
                                           QString(), QCoreApplication::instance());
    // Set before Start, so the handler is in place once the guard is running.
    guard->OnActivate = ActivateMainForm;
    switch (guard->Start(AllowMultipleApps(program))) {
    case TSingleInstanceGuard::srHandedOver:
        delete guard;
        return false;
    case TSingleInstanceGuard::srAllowed:
    case TSingleInstanceGuard::srUnguarded:
        delete guard;
        return true;
    // The one case that keeps the guard alive, to answer later starts.
    case TSingleInstanceGuard::srFirstInstance:
        break;
    }
    return true;
}
