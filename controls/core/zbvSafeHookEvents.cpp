/*
 * Keeps, for each hooked event, a chain of handlers in the order they were put on, and keeps the
 * newest one stored in the event itself. The templates in the header erase the handler's signature
 * into std::any plus read and write functions, and TEventHooker works on those alone. Hooking
 * appends a link and writes its handler to the event; unhooking, or the destruction of a wrapper,
 * removes links and writes back the last one left. Handlers reach earlier ones through PriorHook,
 * so calling down the chain is their own job. The hooker is created by the first hook and freed
 * with the static TEventHookMaster.
 */
#include "controls/core/zbvSafeHookEvents.h"

namespace {

struct EventPropertyEntry
{
    QString name;
    std::type_index type;
    std::function<void *(QObject *)> accessor;
};

std::vector<EventPropertyEntry> &eventPropertyEntries()
{
    // Built on first use, so classes may register events during static initialisation, whatever
    // the order of the translation units.
    static std::vector<EventPropertyEntry> entries;
    return entries;
}

TEventHooker *MHookedEvents = nullptr;

TEventHookMaster theEventHookMaster;

} // namespace

TEventHookMaster *const EventHookMaster = &theEventHookMaster;

// ---- TEventProperties ---------------------------------------------------------------------------

void TEventProperties::add(const QString &name, std::type_index type,
                           std::function<void *(QObject *)> accessor)
{
    eventPropertyEntries().push_back({name, type, std::move(accessor)});
}

void *TEventProperties::find(QObject *object, const QString &name, std::type_index type)
{
    if (!object || name.isEmpty())
        return nullptr;
    // A name may be registered by several classes. An entry whose accessor returns null, because
    // the object is not of its class, is passed over and the search goes on.
    for (const EventPropertyEntry &entry : eventPropertyEntries()) {
        if (entry.type != type || entry.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (void *storage = entry.accessor(object))
            return storage;
    }
    return nullptr;
}

// ---- TEventHooker -------------------------------------------------------------------------------

TEventHooker::TEventHooker() = default;

TEventHooker::~TEventHooker()
{
    // Only at the end of the program: the chains go without writing handlers back.
    for (QObject *object : std::as_const(m_watched))
        disconnect(object, nullptr, this, nullptr);
    while (!FHookedEvents.empty())
        FHookedEvents.pop_back();
}

// Returns the chain's index or -1. With a name, only the name is compared and PWrappedEvent is
// ignored, so callers may pass null for it; without one, the storage address decides.
int TEventHooker::findChain(QObject *Wrapped, void *PWrappedEvent, const QString &EventName) const
{
    for (int i = 0; i < int(FHookedEvents.size()); ++i) {
        const THookedEvent &chain = *FHookedEvents[size_t(i)];
        if (chain.FComponent != Wrapped)
            continue;
        if (!EventName.isEmpty()
                ? chain.FEventName == EventName
                : (chain.FEventName.isEmpty() && chain.FPEventProperty == PWrappedEvent))
            return i;
    }
    return -1;
}

void TEventHooker::watch(QObject *object)
{
    if (m_watched.contains(object))
        return;
    m_watched.insert(object);
    // The pointer is captured only as a key to compare; when the signal arrives the derived parts
    // of the object are already destroyed.
    connect(object, &QObject::destroyed, this, [this, object] { objectDestroyed(object); });
}

void TEventHooker::HookProc(QObject *Wrapper, QObject *Wrapped, void *PWrappedEvent,
                            const QString &EventName, std::type_index type,
                            const std::any &newEvent, const std::any &emptyEvent,
                            std::function<void(void *, const std::any &)> write,
                            std::function<std::any(void *)> read)
{
    if (!Wrapper || !Wrapped || !PWrappedEvent)
        return;
    // A wrapper that hooks again moves to the end instead of standing in the chain twice.
    UnhookProc(Wrapper, Wrapped, PWrappedEvent, EventName);
    int index = findChain(Wrapped, PWrappedEvent, EventName);
    if (index < 0) {
        watch(Wrapped);
        auto chain = std::make_unique<THookedEvent>();
        chain->FComponent = Wrapped;
        chain->FPEventProperty = EventName.isEmpty() ? PWrappedEvent : nullptr;
        chain->FEventName = EventName;
        chain->storage = PWrappedEvent;
        chain->type = type;
        chain->write = std::move(write);
        // Read only after the unhook above. If this wrapper was the sole one, that call restored
        // the initial handler and dropped the chain; reading earlier would record the wrapper's
        // own handler as link 0, and it would then call itself as its prior.
        std::any initial = read(PWrappedEvent);
        chain->FEventHooks.push_back({nullptr, initial.has_value() ? initial : emptyEvent});
        FHookedEvents.push_back(std::move(chain));
        index = int(FHookedEvents.size()) - 1;
    }
    THookedEvent &chain = *FHookedEvents[size_t(index)];
    // The chain keeps the write function of its first hook, which can only unpack a handler of
    // that same signature.
    if (chain.type != type)
        throw Exception(QStringLiteral("Event hooked with a different signature"));
    watch(Wrapper);
    chain.FEventHooks.push_back({Wrapper, newEvent});
    chain.write(chain.storage, newEvent);
}

std::any TEventHooker::PriorHook(const void *Wrapper, QObject *Wrapped, void *PWrappedEvent,
                                 const QString &EventName) const
{
    if (!Wrapper || !Wrapped)
        return {};
    const int index = findChain(Wrapped, PWrappedEvent, EventName);
    if (index < 0)
        return {};
    const std::vector<TEventHook> &links = FHookedEvents[size_t(index)]->FEventHooks;
    // Starts at 1 because link 0 has no wrapper and nothing before it. With links initial, A, B,
    // the prior of B is A's handler and the prior of A is the initial one.
    for (size_t i = 1; i < links.size(); ++i) {
        if (links[i].FObject == Wrapper)
            return links[i - 1].FEvent;
    }
    return {};
}

void TEventHooker::UnhookProc(const void *Wrapper, QObject *Wrapped, void *PWrappedEvent,
                              const QString &EventName)
{
    if (!Wrapper || !Wrapped)
        return;
    const int index = findChain(Wrapped, PWrappedEvent, EventName);
    if (index >= 0)
        PurgeList(index, Wrapper);
}

void TEventHooker::PurgeList(int PIndex, const void *PObject)
{
    THookedEvent &chain = *FHookedEvents[size_t(PIndex)];
    std::vector<TEventHook> &links = chain.FEventHooks;
    const size_t before = links.size();
    // Runs backwards so that erasing does not shift links still to be visited, and stops before
    // link 0, which must survive as the handler to restore.
    for (size_t i = links.size(); i-- > 1;) {
        if (links[i].FObject == PObject)
            links.erase(links.begin() + std::ptrdiff_t(i));
    }
    if (links.size() == before)
        return;
    // The handler of the last remaining link goes back on the event: removing a wrapper from
    // the middle leaves the event as it is, removing the last one restores the one before it.
    chain.write(chain.storage, links.back().FEvent);
    // Destroys the chain that the references above point into, so it has to come last.
    if (links.size() == 1)
        FHookedEvents.erase(FHookedEvents.begin() + PIndex);
}

// Link 0 is counted too: an event with one wrapper gives 2, an unhooked event 0.
int TEventHooker::LinkCount(QObject *Wrapped, void *PWrappedEvent, const QString &EventName) const
{
    const int index = findChain(Wrapped, PWrappedEvent, EventName);
    return index < 0 ? 0 : int(FHookedEvents[size_t(index)]->FEventHooks.size());
}

void TEventHooker::objectDestroyed(QObject *object)
{
    m_watched.remove(object);
    // Goes from the end because either branch may erase chain i; the lower indexes still to come
    // stay valid.
    for (int i = int(FHookedEvents.size()) - 1; i >= 0; --i) {
        if (i >= int(FHookedEvents.size()))
            continue;
        if (FHookedEvents[size_t(i)]->FComponent == object) {
            // The wrapped component is going: its event storage is already gone with it, so
            // the chain is dropped without writing the initial handler back.
            FHookedEvents.erase(FHookedEvents.begin() + i);
        } else {
            PurgeList(i, object);
        }
    }
}

// ---- TEventHookMaster ---------------------------------------------------------------------------

TEventHookMaster::~TEventHookMaster()
{
    delete MHookedEvents;
    // Cleared so that a later unhook through the master finds no hooker and does nothing.
    MHookedEvents = nullptr;
}

TEventHooker *TEventHookMaster::Hooker()
{
    return MHookedEvents;
}

// Once made, the hooker stays even when its last chain is gone, so PriorHook then returns an empty
// handler instead of raising.
TEventHooker *TEventHookMaster::ensureHooker()
{
    if (!MHookedEvents)
        MHookedEvents = new TEventHooker;
    return MHookedEvents;
}
