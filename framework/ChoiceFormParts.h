#pragma once

// Small building steps the choice forms share: named child controls, tool buttons and dropping a
// button's menu down under it.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"

namespace choiceparts {

/// A new control of type T on `parent`, named `name`.
template <class T> T *named(QWidget *parent, const char *name)
{
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

/// A captioned button appended to `bar`.
inline TToolButton *toolButton(TToolBar *bar, const char *name, const QString &caption)
{
    auto *button = named<TToolButton>(bar, name);
    button->SetCaption(caption);
    return button;
}

/// Shows `menu` under `button` without waiting.
inline void dropMenuDown(TToolButton *button, TPopupMenu *menu)
{
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    menu->SetPopupComponent(button);
    menu->Popup(at.x(), at.y());
}

} // namespace choiceparts
