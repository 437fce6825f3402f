/*
 * Links components to a shepherd that lists them by name and frees the listed ones, and makes
 * components from class names. The sheep drives the link: setting its shepherd, renaming it or
 * destroying it calls into the shepherd, which updates its sorted list. A shepherd being destroyed
 * instead clears each listed sheep's pointer itself. The class registry below is a separate,
 * process-wide table; creating a sheep through a shepherd takes the class directly and does not
 * consult it.
 */
#include "controls/core/zbvSheep.h"

#include "controls/core/zbvIndexedSheep.h"
#include "controls/core/zbvProcessCreationController.h"
#include "controls/core/zbvProcessException.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"

#include <QHash>

// ---------------------------------------------------------------- sheep

TzbvCustomSheepComponent::TzbvCustomSheepComponent(QObject *AOwner) : TComponent(AOwner) {}

TzbvCustomSheepComponent::~TzbvCustomSheepComponent()
{
    // Set before detaching, so a SetName call from here on returns early and cannot touch the
    // list.
    SetComponentStateFlag(csDestroying, true);
    if (FShepherd)
        FShepherd->RemoveASheep(this);
}

void TzbvCustomSheepComponent::SetShepherd(TzbvCustomComponentShepherd *value)
{
    if (FShepherd == value)
        return;
    // The old entry goes before the pointer changes, because afterwards the old shepherd can no
    // longer be reached from here.
    if (FShepherd)
        FShepherd->RemoveASheep(this);
    FShepherd = value;
    if (value)
        value->AddSheepToList(this);
}

void TzbvCustomSheepComponent::SetName(const QString &name)
{
    if ((ComponentState() & csDestroying) || name.isEmpty())
        return;
    // Read before the rename: the shepherd finds the list entry by the old name.
    const QString oldName = Name();
    TComponent::SetName(name);
    if (FShepherd)
        FShepherd->ChangeSheepName(oldName, name);
    markSignificantChange();
}

TComponent *TzbvCustomSheepComponent::GetParentComponent() const
{
    return FShepherd.data();
}

void TzbvCustomSheepComponent::SetParentComponent(TComponent *value)
{
    if (ComponentState() & csLoading)
        return;
    // A value that is null or no shepherd casts to null, which detaches the sheep from its present
    // one.
    SetShepherd(qobject_cast<TzbvCustomComponentShepherd *>(value));
}

void TzbvCustomSheepComponent::markSignificantChange()
{
    if (ComponentState() & csDesigning)
        FChangedASigProp = true;
}

// ---------------------------------------------------------------- shepherd

TzbvCustomComponentShepherd::TzbvCustomComponentShepherd(QObject *AOwner) : TComponent(AOwner)
{
    FSheepList.SetSorted(true);
    FSheepList.SetCaseSensitive(false);
    FSheepList.SetDuplicates(dupIgnore);
}

TzbvCustomComponentShepherd::~TzbvCustomComponentShepherd()
{
    // From here on AddSheepToList and ChangeSheepName do nothing, so the list can only shrink
    // while the loop runs.
    m_destroying = true;
    SetComponentStateFlag(csDestroying, true);
    // Last to first; each sheep is detached first so its destructor does not touch our list.
    for (int i = FSheepList.Count() - 1; i >= 0; --i) {
        auto *sheep = static_cast<TzbvCustomSheepComponent *>(FSheepList.Objects(i));
        FSheepList.Delete(i);
        if (sheep) {
            sheep->FShepherd = nullptr;
            delete sheep;
        }
    }
}

QString TzbvCustomComponentShepherd::GetSheepName() const
{
    return QStringLiteral("CustomSheep");
}

TComponentClass TzbvCustomComponentShepherd::GetSheepClass() const
{
    return &TzbvCustomSheepComponent::staticMetaObject;
}

TzbvCustomSheepComponent *TzbvCustomComponentShepherd::CreateaSheep(TComponentClass aSheepClass,
                                                                    QObject *aOwner,
                                                                    const QString &aName)
{
    if (!aSheepClass || !aSheepClass->inherits(&TzbvCustomSheepComponent::staticMetaObject))
        throw Exception(QStringLiteral("Not a sheep class"));
    // Gives null when the class has no invokable constructor taking a QObject pointer; the check
    // below turns that into an exception.
    QObject *made = aSheepClass->newInstance(Q_ARG(QObject *, aOwner));
    auto *sheep = qobject_cast<TzbvCustomSheepComponent *>(made);
    if (!sheep) {
        delete made;
        throw Exception(QStringLiteral("Cannot create a %1")
                            .arg(QString::fromLatin1(aSheepClass->className())));
    }
    th::PendingObject<TzbvCustomSheepComponent> pending(sheep);
    // Named while it has no shepherd yet, so no rename is reported and SetShepherd below lists it
    // once, under its final name.
    sheep->SetName(aName);
    pending.release();
    if (aOwner)
        sheep->SetOwnerName(QString::fromLatin1(aOwner->metaObject()->className()));
    sheep->SetShepherd(this);
    return sheep;
}

void TzbvCustomComponentShepherd::AddSheepToList(TzbvCustomSheepComponent *aSheep)
{
    if (!aSheep || m_destroying)
        return;
    FSheepList.AddObject(aSheep->Name(), aSheep);
}

void TzbvCustomComponentShepherd::RemoveASheep(TzbvCustomSheepComponent *aSheep)
{
    // Looked up by pointer, not by name: a sheep left out as a duplicate must not remove the entry
    // of its listed namesake.
    const int i = FSheepList.IndexOfObject(aSheep);
    if (i >= 0)
        FSheepList.Delete(i);
}

bool TzbvCustomComponentShepherd::ChangeSheepName(const QString &OldName, const QString &NewName)
{
    // Names differing only in case share one entry, so renaming "Sheep1" to "SHEEP1" returns false
    // and the list keeps the old spelling.
    if (m_destroying || OldName.compare(NewName, Qt::CaseInsensitive) == 0)
        return false;
    if (ComponentState() & csDesigning)
        FChangedAName = NewName;
    const int i = FSheepList.IndexOf(OldName);
    if (i < 0)
        return false;
    // The pointer is taken before Delete drops the entry. Adding it again lets the list choose the
    // new place: with A1 and B1 listed, renaming A1 to C1 moves it from index 0 to 1.
    void *sheep = FSheepList.Objects(i);
    FSheepList.Delete(i);
    FSheepList.AddObject(NewName, sheep);
    return true;
}

void TzbvCustomComponentShepherd::SetSheepIndex(TzbvCustomSheepComponent *, int) {}

void TzbvCustomComponentShepherd::GetChildren(const TGetChildProc &Proc, QObject *Root) const
{
    for (int i = 0; i < FSheepList.Count(); ++i) {
        auto *sheep = static_cast<TzbvCustomSheepComponent *>(FSheepList.Objects(i));
        if (sheep && sheep->Owner() == Root)
            Proc(sheep);
    }
}

TzbvCustomSheepComponent *TzbvCustomComponentShepherd::SheepAt(int index) const
{
    return static_cast<TzbvCustomSheepComponent *>(FSheepList.Objects(index));
}

// ---------------------------------------------------------------- class registry

namespace controls {
namespace {

QHash<QString, TComponentClass> &registry()
{
    static QHash<QString, TComponentClass> classes;
    return classes;
}

// Done on first look-up rather than by static initialisers, which a static library may drop.
void registerShepherdFamily()
{
    static bool done = false;
    if (done)
        return;
    // Set before the loop, which writes to the table directly instead of going through
    // RegisterClass.
    done = true;
    for (TComponentClass c :
         {&TzbvCustomSheepComponent::staticMetaObject,
          &TzbvCustomComponentShepherd::staticMetaObject,
          &TzbvCustomIndexedSheepComponent::staticMetaObject,
          &TzbvCustomIndexedComponentShepherd::staticMetaObject,
          &TzbvUserQuestion::staticMetaObject, &TzbvProcessException::staticMetaObject,
          &TzbvProcessExceptionController::staticMetaObject, &TzbvAction::staticMetaObject,
          &TzbvProcessCreationTest::staticMetaObject,
          &TzbvProcessCreationController::staticMetaObject})
        registry().insert(QString::fromLatin1(c->className()).toUpper(), c);
}

} // namespace

void RegisterClass(TComponentClass aClass)
{
    // The built-in classes go in first, so a class registered here under an equal name replaces
    // the built-in entry and is not overwritten later.
    registerShepherdFamily();
    if (aClass)
        registry().insert(QString::fromLatin1(aClass->className()).toUpper(), aClass);
}

TComponentClass GetClass(const QString &className)
{
    registerShepherdFamily();
    // Keys are stored in upper case, so "tzbvaction" and "TzbvAction" both look up "TZBVACTION".
    return registry().value(className.toUpper(), nullptr);
}

TComponent *CreateComponentByClassName(const QString &className, QObject *owner)
{
    TComponentClass c = GetClass(className);
    if (!c)
        return nullptr;
    QObject *made = c->newInstance(Q_ARG(QObject *, owner));
    auto *component = qobject_cast<TComponent *>(made);
    // An object that is no TComponent is freed here and the caller gets nullptr, as for an
    // unregistered name.
    if (!component)
        delete made;
    return component;
}

} // namespace controls
