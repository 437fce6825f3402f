#pragma once

// What the member window tests share: the screen set up as on a 96-dot Windows display, the
// multiple-document frame their windows open in, and closing every window a test left open.

#include "controls/DPIUtil.h"
#include "platform/ui/Forms.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <initializer_list>

namespace membertest {

inline void setUpScreen()
{
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    DPIMode = dmWindows;
    ActualWindowsDPI = 96;
    AdditionalZoomPercent = 100;
}

/// The main window stand-in: an MDI frame, made, shown and set as the application's main form.
inline TForm *makeMainFrame(int width, int height)
{
    auto *frame = new TForm();
    frame->setObjectName(QStringLiteral("MainFrame"));
    frame->SetFormStyle(fsMDIForm);
    frame->resize(width, height);
    frame->DoCreate();
    Application->SetMainForm(frame);
    frame->Show();
    return frame;
}

/// Deletes every open form but the ones to keep.
inline void deleteFormsExcept(std::initializer_list<const TForm *> keep)
{
    QList<QPointer<TForm>> forms;
    for (TForm *form : Screen->Forms())
        if (std::find(keep.begin(), keep.end(), form) == keep.end())
            forms << form;
    for (const QPointer<TForm> &form : forms)
        delete form.data();
}

} // namespace membertest
