/*
 * Checks how several components share one event of a target by chaining their handlers. Hooking
 * puts a wrapper's handler at the end of the chain; when the event fires, that handler asks the
 * hook master for the one before it, calls it and then logs its own name, so the log shows the
 * chain from its oldest link to its newest. The tests take links out in different orders, destroy
 * either side, and address the event by member address or by registered name. The hook master is
 * shared by the whole process, so the order of the tests matters.
 */
#include "controls/core/zbvSafeHookEvents.h"

#include <QtTest>

namespace {

/// A component with an event the form assigns.
class Scroller : public TComponent
{
public:
    using TComponent::TComponent;
    // For hooks made by address, the address of this member together with its owner identifies the
    // chain.
    std::function<void(TObject *, QStringList &)> AfterScroll;
    void Scroll(QStringList &log)
    {
        // Calling an empty std::function throws, and the event is empty until a handler is
        // assigned or hooked.
        if (AfterScroll)
            AfterScroll(this, log);
    }
};

using ScrollSig = void(TObject *, QStringList &);

/// A wrapper following the program's convention: its handler asks for the prior one, calls it,
/// then does its own work; it unhooks in its destructor unless told not to.
class Wrapper : public TComponent
{
public:
    // Only prepares the handler; nothing is chained until Hook() is called.
    Wrapper(const QString &name, Scroller *target, bool unhookOnDestroy = true)
        : m_target(target), m_unhook(unhookOnDestroy)
    {
        setObjectName(name);
        InternalAfterScroll = [this](TObject *sender, QStringList &log) {
            // Looked up on every call and not stored, so that when a link in the middle goes away
            // the next call finds the new predecessor.
            auto prior =
                EventHookMaster->PriorHook<ScrollSig>(this, m_target, &m_target->AfterScroll);
            // Empty when this wrapper is the first link on an event that had no handler.
            if (prior)
                prior(sender, log);
            log << objectName();
        };
    }
    ~Wrapper() override
    {
        // The target may have died first, which clears m_target; taking the address of its event
        // would then be invalid.
        if (m_unhook && m_target)
            EventHookMaster->UnhookProc<ScrollSig>(this, m_target, &m_target->AfterScroll);
    }
    // The empty event name selects the form that goes by address. The target must still be alive.
    void Hook()
    {
        EventHookMaster->HookProc<ScrollSig>(this, m_target, &m_target->AfterScroll, QString(),
                                             &InternalAfterScroll);
    }
    void Unhook()
    {
        EventHookMaster->UnhookProc<ScrollSig>(this, m_target, &m_target->AfterScroll);
    }

    // Public so that a test can replace the handler, pass its address or register it by name.
    std::function<ScrollSig> InternalAfterScroll;

private:
    QPointer<Scroller> m_target;
    bool m_unhook;
};

QStringList scroll(Scroller &scroller)
{
    QStringList log;
    scroller.Scroll(log);
    return log;
}

// Call this before hooking, so that the plain assignment becomes the first link; assigning
// afterwards would overwrite the hooked handler.
void formHandler(Scroller &scroller)
{
    scroller.AfterScroll = [](TObject *, QStringList &log) { log << "form"; };
}

// Needs a hook master to exist, so something must have been hooked earlier in the process. The
// count includes the form's own handler.
int links(Scroller &scroller)
{
    return TEventHookMaster::Hooker()->LinkCount(&scroller, &scroller.AfterScroll);
}

} // namespace

class TestEventHooks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here, so this one has to stay at the top.
    void priorHookBeforeAnyHook();
    void chainRunsFormHandlerFirst();
    void middleWrapperUnhooks();
    void unhookInAnyOrderRestores_data();
    void unhookInAnyOrderRestores();
    void hookTwiceMovesToEnd();
    void wrappedDestroyed();
    void wrapperDestroyedWithoutUnhooking();
    void priorHookForStranger();
    void chainOnEmptyEvent();
    void namedEventsBuildTheirOwnChain();
};

// Must run first: no chain exists yet in this process.
void TestEventHooks::priorHookBeforeAnyHook()
{
    Scroller scroller;
    QVERIFY(TEventHookMaster::Hooker() == nullptr);
    bool raised = false;
    try {
        EventHookMaster->PriorHook<ScrollSig>(&scroller, &scroller, &scroller.AfterScroll);
    } catch (const EAssertionFailed &e) {
        raised = e.Message() == QLatin1String("HookedEvents object does not exit");
    }
    QVERIFY(raised);
    // Unhooking before anything was hooked is harmless.
    EventHookMaster->UnhookProc<ScrollSig>(&scroller, &scroller, &scroller.AfterScroll);
}

void TestEventHooks::chainRunsFormHandlerFirst()
{
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller), b("b", &scroller), c("c", &scroller);
    a.Hook();
    b.Hook();
    c.Hook();
    // The event enters at c, which calls b, then a, then the form handler; the names are logged on
    // the way back.
    QCOMPARE(scroll(scroller), QStringList({"form", "a", "b", "c"}));
    QCOMPARE(links(scroller), 4);
}

void TestEventHooks::middleWrapperUnhooks()
{
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller), b("b", &scroller), c("c", &scroller);
    a.Hook();
    b.Hook();
    c.Hook();
    // From here on c must find a as its prior handler.
    b.Unhook();
    QCOMPARE(scroll(scroller), QStringList({"form", "a", "c"}));
    QStringList prior;
    // Calls what c would call, leaving c out, to show the relinked part by itself.
    EventHookMaster->PriorHook<ScrollSig>(&c, &scroller, &scroller.AfterScroll)(&scroller, prior);
    QCOMPARE(prior, QStringList({"form", "a"}));
}

void TestEventHooks::unhookInAnyOrderRestores_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("first to last") << "abc";
    QTest::newRow("last to first") << "cba";
    QTest::newRow("middle first") << "bac";
}

void TestEventHooks::unhookInAnyOrderRestores()
{
    QFETCH(QString, order);
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller), b("b", &scroller), c("c", &scroller);
    a.Hook();
    b.Hook();
    c.Hook();
    // Maps the letters of the order column to the wrappers, so "bac" unhooks b, then a, then c.
    QHash<QChar, Wrapper *> wrappers{{u'a', &a}, {u'b', &b}, {u'c', &c}};
    for (QChar name : order)
        wrappers[name]->Unhook();
    QCOMPARE(scroll(scroller), QStringList({"form"}));
    // The form's own link goes along with the last wrapper, leaving the plain handler on the event
    // and no chain.
    QCOMPARE(links(scroller), 0);
}

void TestEventHooks::hookTwiceMovesToEnd()
{
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller), b("b", &scroller);
    a.Hook();
    b.Hook();
    // Hooking again moves the existing link and adds none: the form, b and a make three.
    a.Hook();
    QCOMPARE(links(scroller), 3);
    QCOMPARE(scroll(scroller), QStringList({"form", "b", "a"}));
}

void TestEventHooks::wrappedDestroyed()
{
    // Compared as a difference, so chains left by other tests do not matter. The hook master must
    // already exist from an earlier test.
    const int chainsBefore = TEventHookMaster::Hooker()->ChainCount();
    // Allocated on the heap so that the target can die before the wrapper.
    auto *scroller = new Scroller;
    formHandler(*scroller);
    Wrapper a("a", scroller);
    a.Hook();
    QCOMPARE(TEventHookMaster::Hooker()->ChainCount(), chainsBefore + 1);
    delete scroller;
    QCOMPARE(TEventHookMaster::Hooker()->ChainCount(), chainsBefore);
    // The wrapper's own unhook in its destructor finds nothing to do.
}

void TestEventHooks::wrapperDestroyedWithoutUnhooking()
{
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller);
    // Told not to unhook, so the chain itself must drop the link when b dies; its handler captures
    // the deleted object and must not be called again.
    auto *b = new Wrapper("b", &scroller, false);
    a.Hook();
    b->Hook();
    delete b;
    QCOMPARE(links(scroller), 2);
    QCOMPARE(scroll(scroller), QStringList({"form", "a"}));
}

// An owner without a link gets an empty handler, whether it is a live component or null. Hooking
// with a null owner is ignored, so the count stays at the form plus a.
void TestEventHooks::priorHookForStranger()
{
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller), stranger("x", &scroller);
    a.Hook();
    QVERIFY(!EventHookMaster->PriorHook<ScrollSig>(&stranger, &scroller, &scroller.AfterScroll));
    QVERIFY(!EventHookMaster->PriorHook<ScrollSig>(nullptr, &scroller, &scroller.AfterScroll));
    EventHookMaster->HookProc<ScrollSig>(nullptr, &scroller, &scroller.AfterScroll, QString(),
                                         &a.InternalAfterScroll);
    QCOMPARE(links(scroller), 2);
}

// With no handler to begin with, unhooking the only wrapper must leave the event empty again.
void TestEventHooks::chainOnEmptyEvent()
{
    Scroller scroller;
    Wrapper a("a", &scroller);
    a.Hook();
    QCOMPARE(scroll(scroller), QStringList({"a"}));
    a.Unhook();
    QVERIFY(!scroller.AfterScroll);
}

void TestEventHooks::namedEventsBuildTheirOwnChain()
{
    // Registration makes the members reachable by name; the lower-case "afterscroll" used below
    // shows that the look-up ignores case.
    TEventProperties::Register<Scroller, ScrollSig>("AfterScroll", &Scroller::AfterScroll);
    TEventProperties::Register<Wrapper, ScrollSig>("InternalAfterScroll",
                                                   &Wrapper::InternalAfterScroll);
    Scroller scroller;
    formHandler(scroller);
    Wrapper a("a", &scroller);
    // The wrapper's published handler is read by name; it asks for its prior by address, so
    // give it a handler that asks by name instead.
    a.InternalAfterScroll = [&](TObject *sender, QStringList &log) {
        if (auto prior = EventHookMaster->PriorHook<ScrollSig>(&a, &scroller, "afterscroll"))
            prior(sender, log);
        log << "named";
    };
    // With no handler address given, the handler is found through its registered name on the
    // wrapper.
    EventHookMaster->HookProc<ScrollSig>(&a, &scroller, QStringLiteral("afterscroll"),
                                         QStringLiteral("InternalAfterScroll"), nullptr);
    QCOMPARE(scroll(scroller), QStringList({"form", "named"}));
    // The address form sees no chain of its own.
    QCOMPARE(links(scroller), 0);
    // Must name the event just as the hook did, since a chain made by name is separate from one
    // made by address.
    EventHookMaster->UnhookProc(&a, &scroller, QStringLiteral("afterscroll"));
    QCOMPARE(scroll(scroller), QStringList({"form"}));
}

QTEST_GUILESS_MAIN(TestEventHooks)
#include "tst_periods_hooks.moc"
