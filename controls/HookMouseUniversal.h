#pragma once

// Tells a form when the left or right mouse button is released over one of its windowed
// controls. One application-wide event filter serves every form that asks (one hooker per
// form); it exists while at least one hooker is registered.

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <QList>

/// The control under the mouse (the nearest windowed one) and the released button.
using THookedMouseEvent = std::function<void(QWidget *aWinControl, TMouseButton Button)>;

class TMouseControlHooker : public QObject
{
    Q_OBJECT

public:
    /// Registers `Owner`'s handler. Raises Exception "More than one mouse event hook created on "
    /// + the form's name when the form already has a hooker.
    static TMouseControlHooker *Create(TForm *Owner, THookedMouseEvent OnMouseDown);
    ~TMouseControlHooker() override;

    TForm *aForm() const { return m_form; }
    THookedMouseEvent aHookedEvent;

    /// Cancels a mouse capture in progress and removes the application's filter.
    static void UnhookMe();

private:
    TMouseControlHooker(TForm *Owner, THookedMouseEvent OnMouseDown);
    QPointer<TForm> m_form;
};

/// The registered hookers.
class TMouseHookList : public QList<TMouseControlHooker *>
{
public:
    /// The hooker of `aWincontrol` when it is a form (held by no other form) that has one.
    TMouseControlHooker *GetHookByWinControl(QWidget *aWincontrol) const;
};

extern TMouseHookList *const MouseHookList;

/// The form holding `control` (or the control itself when it is the outermost window).
QWidget *GetTopParent(QWidget *control);
/// The first visible windowed child of `control` containing `point` (in `control`'s
/// coordinates); display-only children such as labels are passed over.
QWidget *AnycontrolAtPos(QWidget *control, const QPoint &point);
/// The innermost windowed control under `globalPos`, starting from `start`; nullptr unless it
/// sits on a form.
QWidget *getControlAtMouse(QWidget *start, const QPoint &globalPos);
