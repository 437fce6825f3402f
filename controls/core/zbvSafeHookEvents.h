#pragma once

// Event chaining: several components hook one event of another component without taking the
// place of the handler the form assigned. Each link of a chain holds the handler its wrapper put
// on the event; a wrapper's handler asks PriorHook for the handler before it, calls it first and
// then does its own work, so the form's handler runs first and the newest wrapper's last.
//
// Events are the std::function members of our components. A wrapped event is named either by
// the address of its storage (what the program's components use) or by its published name (see
// TEventProperties); the two forms build separate chains.

#include "platform/core/Component.h"
#include "platform/core/Exception.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

/// A failed assertion of the chaining (a call that needs chains before any exist).
class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
};

namespace hook_messages {
inline const QString SNoHookedEvents = QStringLiteral("HookedEvents object does not exit");
}

/// The published event properties of component classes, by name: what the class library reads
/// through its run-time property information. A class registers each event it publishes
/// (`InternalAfterScroll`, `AfterScroll`, ...); lookup ignores case, as property names do.
class TEventProperties
{
public:
    template <class C, class Sig>
    static void Register(const QString &name, std::function<Sig> C::*member)
    {
        add(name, std::type_index(typeid(Sig)), [member](QObject *object) -> void * {
            C *instance = dynamic_cast<C *>(object);
            return instance ? static_cast<void *>(&(instance->*member)) : nullptr;
        });
    }

    /// The storage of `object`'s event `name` with signature Sig, or nullptr.
    template <class Sig> static std::function<Sig> *Find(QObject *object, const QString &name)
    {
        return static_cast<std::function<Sig> *>(find(object, name, std::type_index(typeid(Sig))));
    }

private:
    static void add(const QString &name, std::type_index type,
                    std::function<void *(QObject *)> accessor);
    static void *find(QObject *object, const QString &name, std::type_index type);
};

/// One link of a chain: the wrapper that installed it (none for link 0) and its handler (for link
/// 0 the handler the event had before anybody chained onto it).
struct TEventHook
{
    const void *FObject = nullptr;
    std::any FEvent;
};

/// One chained event of one component.
struct THookedEvent
{
    QObject *FComponent = nullptr;
    void *FPEventProperty = nullptr; ///< the storage, when named by address
    QString FEventName;              ///< the name, when named by name
    void *storage = nullptr;         ///< where the event lives, either way
    std::type_index type = std::type_index(typeid(void));
    /// Writes a handler (held in a std::any) into `storage`.
    std::function<void(void *, const std::any &)> write;
    std::vector<TEventHook> FEventHooks;
};

/// Carries out the chaining; the one instance is MHookedEvents. Chains of a wrapped component
/// vanish when it is destroyed; links of a wrapper vanish when the wrapper is destroyed.
class TEventHooker : public QObject
{
    Q_OBJECT

public:
    TEventHooker();
    ~TEventHooker() override;

    /// Type-erased forms used by TEventHookMaster. `eventName` empty: named by address.
    void HookProc(QObject *Wrapper, QObject *Wrapped, void *PWrappedEvent, const QString &EventName,
                  std::type_index type, const std::any &newEvent, const std::any &emptyEvent,
                  std::function<void(void *, const std::any &)> write,
                  std::function<std::any(void *)> read);
    std::any PriorHook(const void *Wrapper, QObject *Wrapped, void *PWrappedEvent,
                       const QString &EventName) const;
    void UnhookProc(const void *Wrapper, QObject *Wrapped, void *PWrappedEvent,
                    const QString &EventName);
    /// Removes the links of `PObject` from chain `PIndex`, writes the last remaining handler into
    /// the event and drops the chain when only link 0 is left.
    void PurgeList(int PIndex, const void *PObject);

    /// For tests and diagnostics: the number of chains, and the links of one event.
    int ChainCount() const { return int(FHookedEvents.size()); }
    int LinkCount(QObject *Wrapped, void *PWrappedEvent, const QString &EventName = {}) const;

private:
    int findChain(QObject *Wrapped, void *PWrappedEvent, const QString &EventName) const;
    void watch(QObject *object);
    void objectDestroyed(QObject *object);

    std::vector<std::unique_ptr<THookedEvent>> FHookedEvents;
    QSet<QObject *> m_watched;
};

/// The entry point of event chaining (the one instance is EventHookMaster).
class TEventHookMaster
{
public:
    TEventHookMaster() = default;
    ~TEventHookMaster();
    TEventHookMaster(const TEventHookMaster &) = delete;
    TEventHookMaster &operator=(const TEventHookMaster &) = delete;

    /// Chains `Wrapper`'s handler onto the event `*PWrappedEvent` of `Wrapped`: the handler is
    /// `*NewClassEvent`, or, when that is null, the wrapper's published event named `NewEvent`.
    /// A wrapper that hooks again moves to the end of the chain. Nothing happens without a
    /// wrapper or a wrapped component.
    template <class Sig>
    void HookProc(QObject *Wrapper, QObject *Wrapped, std::function<Sig> *PWrappedEvent,
                  const QString &NewEvent, const std::function<Sig> *NewClassEvent)
    {
        if (!Wrapper || !Wrapped || !PWrappedEvent)
            return;
        hookTyped<Sig>(Wrapper, Wrapped, PWrappedEvent, QString(),
                       newHandler<Sig>(Wrapper, NewEvent, NewClassEvent));
    }
    /// The same with the wrapped event named by its published name.
    template <class Sig>
    void HookProc(QObject *Wrapper, QObject *Wrapped, const QString &EventName,
                  const QString &NewEvent, const std::function<Sig> *NewClassEvent)
    {
        if (!Wrapper || !Wrapped)
            return;
        std::function<Sig> *storage = TEventProperties::Find<Sig>(Wrapped, EventName);
        if (!storage)
            throw Exception(QStringLiteral("Event %1 not found").arg(EventName));
        hookTyped<Sig>(Wrapper, Wrapped, storage, EventName,
                       newHandler<Sig>(Wrapper, NewEvent, NewClassEvent));
    }

    /// The handler before `Wrapper`'s link; empty when the wrapper is not in the chain. Raises
    /// EAssertionFailed "HookedEvents object does not exit" before any HookProc.
    template <class Sig>
    std::function<Sig> PriorHook(const void *Wrapper, QObject *Wrapped,
                                 std::function<Sig> *PWrappedEvent) const
    {
        return priorTyped<Sig>(Wrapper, Wrapped, PWrappedEvent, QString());
    }
    template <class Sig>
    std::function<Sig> PriorHook(const void *Wrapper, QObject *Wrapped,
                                 const QString &EventName) const
    {
        return priorTyped<Sig>(Wrapper, Wrapped, nullptr, EventName);
    }
    /// Runs the handler before `Wrapper`'s link, if any, with `args`: the first thing every
    /// chained handler does.
    template <class Sig, class... Args>
    void CallPriorHook(const void *Wrapper, QObject *Wrapped, std::function<Sig> *PWrappedEvent,
                       Args &&...args) const
    {
        if (auto prior = PriorHook<Sig>(Wrapper, Wrapped, PWrappedEvent))
            prior(std::forward<Args>(args)...);
    }

    /// Removes `Wrapper`'s links from the chain of the event.
    template <class Sig>
    void UnhookProc(const void *Wrapper, QObject *Wrapped, std::function<Sig> *PWrappedEvent)
    {
        if (TEventHooker *hooker = Hooker())
            hooker->UnhookProc(Wrapper, Wrapped, PWrappedEvent, QString());
    }
    void UnhookProc(const void *Wrapper, QObject *Wrapped, const QString &EventName)
    {
        if (TEventHooker *hooker = Hooker())
            hooker->UnhookProc(Wrapper, Wrapped, nullptr, EventName);
    }

    /// MHookedEvents: nullptr until the first HookProc.
    static TEventHooker *Hooker();

private:
    template <class Sig>
    static std::function<Sig> newHandler(QObject *Wrapper, const QString &NewEvent,
                                         const std::function<Sig> *NewClassEvent)
    {
        if (NewClassEvent)
            return *NewClassEvent;
        if (std::function<Sig> *published = TEventProperties::Find<Sig>(Wrapper, NewEvent))
            return *published;
        throw Exception(QStringLiteral("Event %1 not found").arg(NewEvent));
    }

    template <class Sig>
    void hookTyped(QObject *Wrapper, QObject *Wrapped, std::function<Sig> *storage,
                   const QString &EventName, const std::function<Sig> &handler)
    {
        auto write = [](void *where, const std::any &value) {
            *static_cast<std::function<Sig> *>(where) = std::any_cast<std::function<Sig>>(value);
        };
        auto read = [](void *where) -> std::any {
            return *static_cast<std::function<Sig> *>(where);
        };
        ensureHooker()->HookProc(Wrapper, Wrapped, storage, EventName, std::type_index(typeid(Sig)),
                                 std::any(handler), std::any(std::function<Sig>()), write, read);
    }

    template <class Sig>
    std::function<Sig> priorTyped(const void *Wrapper, QObject *Wrapped, void *storage,
                                  const QString &EventName) const
    {
        const TEventHooker *hooker = Hooker();
        if (!hooker)
            throw EAssertionFailed(hook_messages::SNoHookedEvents);
        const std::any prior = hooker->PriorHook(Wrapper, Wrapped, storage, EventName);
        if (!prior.has_value())
            return {};
        return std::any_cast<std::function<Sig>>(prior);
    }

    static TEventHooker *ensureHooker();
};

/// The one chaining entry point of the program.
extern TEventHookMaster *const EventHookMaster;
