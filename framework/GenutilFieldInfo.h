#pragma once

// The field and object information dialogs of the general utilities: what table and field a data
// control shows, which form and control are active, and which objects of a form cannot be
// selected. The main window's help commands and the field-history popup call them.

#include "framework/core/FieldInfoTexts.h"
#include "platform/core/Component.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

/// The control on which the field-history popup was opened last (set by that popup).
extern QPointer<QWidget> AuditPopupWinControl;
/// Screen point of the click that opened that popup; (-1, -1) when unset.
extern QPoint MyPoint;

/// The field information text for the selected data control (no dialog; MyPoint is kept).
QString WhatIsThisFieldText();
/// Shows the table and field information of the selected data control and resets MyPoint.
void WhatIsThisField(TObject *Sender);

/// The active form, control, tab page and parent, as WhatIsThisObject shows them.
QString WhatIsThisObjectText();
void WhatIsThisObject(TObject *Sender);

/// The visible objects of the active form that cannot be selected; empty without an active form.
QString ShowSpecialObjectsText();
/// Shows that list, or the error "You must select a form on the screen.".
void ShowSpecialObjects(TObject *Sender);

/// The active form's active control or its nearest ancestor aligned to an edge of its parent;
/// nullptr without an active form, an active control or such a control.
QWidget *GetCurrentAlignedControl(TObject *Sender);
