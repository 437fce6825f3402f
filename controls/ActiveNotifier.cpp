/*
 * Relays the application's focus changes to registered notifiers. Constructing a notifier adds it
 * to a shared list and destroying it takes it out; the first one in, if qApp exists, makes the
 * connection and the last one out drops it.
 */
#include "controls/ActiveNotifier.h"

#include "platform/ui/Controls.h"

#include <QApplication>
#include <QWidget>

namespace {

QList<TCustomActiveNotifier *> *Fhooks = nullptr;
QMetaObject::Connection FocusHook;

void callWndProcHook(QWidget *old, QWidget *now)
{
    // Qt passes a null now when focus leaves the program, and that is not reported.
    if (!Fhooks || !now)
        return;
    // A copy: a handler may create or free notifiers.
    const QList<TCustomActiveNotifier *> notifiers = *Fhooks;
    for (TCustomActiveNotifier *notifier : notifiers) {
        // An earlier handler may have destroyed this notifier, so the live list decides whether
        // the pointer may still be used.
        if (Fhooks->contains(notifier))
            notifier->InternalHookProc(old, now);
    }
}

} // namespace

QList<TCustomActiveNotifier *> &Hooks()
{
    if (!Fhooks)
        Fhooks = new QList<TCustomActiveNotifier *>;
    return *Fhooks;
}

void AddHook(TCustomActiveNotifier *notifier)
{
    if (Hooks().isEmpty() && qApp)
        FocusHook = QObject::connect(qApp, &QApplication::focusChanged, qApp, callWndProcHook);
    Hooks().append(notifier);
}

void RemoveHook(TCustomActiveNotifier *notifier)
{
    Hooks().removeAll(notifier);
    if (Hooks().isEmpty() && FocusHook)
        QObject::disconnect(FocusHook);
}

void FreeHook()
{
    if (FocusHook)
        QObject::disconnect(FocusHook);
    delete Fhooks;
    Fhooks = nullptr;
}

TCustomActiveNotifier::TCustomActiveNotifier(QObject *AOwner) : TComponent(AOwner)
{
    AddHook(this);
}

TCustomActiveNotifier::~TCustomActiveNotifier()
{
    RemoveHook(this);
}

void TCustomActiveNotifier::InternalHookProc(QWidget *, QWidget *)
{
    FireEvent(this, fOnActiveChanged, this);
}
