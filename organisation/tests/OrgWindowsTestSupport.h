#pragma once

// What the organisation window tests share: opening a window by the class name its menu command
// names, and an editor from a list choice window, both under the test's frame window.

#include "controls/zbvDBListView.h"
#include "framework/CustListChoiceEntry.h"
#include "platform/ui/Forms.h"

#include <QCoreApplication>
#include <QString>

namespace orgtest {

/// The window registered as `className`, made under `frame` and shown; null when none is.
inline TForm *openForm(TForm *frame, const QString &className)
{
    TForm *form = CreateFormOf(FindFormClass(className), frame);
    if (!form)
        return nullptr;
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

/// The editor the list window opens on the row of `code`; null when the row or editor is missing.
template <class Editor>
Editor *openEditor(TForm *frame, TListChoiceEntryForm *choice, const QString &code)
{
    if (!choice->SetSelection(code))
        return nullptr;
    choice->DBListViewer->OpenDetailForm();
    QCoreApplication::processEvents();
    return frame->findChild<Editor *>();
}

} // namespace orgtest
