#pragma once

// Tells components when keyboard focus has moved to any widget of the program. One connection to
// the application's focus changes serves every notifier; it exists while a notifier exists.

#include "platform/core/Component.h"

#include <QList>

class TCustomActiveNotifier : public TComponent
{
    Q_OBJECT

public:
    explicit TCustomActiveNotifier(QObject *AOwner = nullptr);
    ~TCustomActiveNotifier() override;

    /// Called after every focus change; fires OnActiveChanged.
    virtual void InternalHookProc(QWidget *old, QWidget *now);

protected:
    TNotifyEvent fOnActiveChanged;
};

class TActiveNotifier : public TCustomActiveNotifier
{
    Q_OBJECT

public:
    using TCustomActiveNotifier::TCustomActiveNotifier;

    TNotifyEvent &OnActiveChanged = fOnActiveChanged;
};

/// The notifiers, in creation order (created on first use).
QList<TCustomActiveNotifier *> &Hooks();
void AddHook(TCustomActiveNotifier *notifier);
void RemoveHook(TCustomActiveNotifier *notifier);
/// Removes the focus connection and forgets the notifiers (at the end of the program).
void FreeHook();
