#pragma once

// What the education window tests share: the education tree opened as its menu command does,
// and the forms a test left open freed before the next one.

#include "dispatch/EducationTree.h"
#include "framework/Formutil.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

namespace edutest {

/// The education tree, shown through the form utility.
inline TCustomEducationTreeForm *openTree()
{
    auto *form = static_cast<TCustomEducationTreeForm *>(
        TFormUtility::ShowForm(FindFormType(QStringLiteral("TEducationTreeForm"))));
    QCoreApplication::processEvents();
    return form;
}

/// Frees every form but the frame and the form utility.
inline void freeOpenForms(TForm *frame)
{
    QList<QPointer<TForm>> forms;
    for (TForm *form : Screen->Forms())
        if (form != FormUtility && form != frame)
            forms.append(form);
    for (const QPointer<TForm> &form : forms)
        delete form.data();
}

} // namespace edutest
