#pragma once

#include "platform/core/Component.h"
#include "platform/core/StringList.h"

#include <QMetaObject>
#include <QPointer>
#include <functional>

/// The class of a component that can be made by name: its meta-object. The class must have a
/// Q_INVOKABLE constructor taking the owner (QObject *).
using TComponentClass = const QMetaObject *;

class TzbvCustomComponentShepherd;

/// A component that belongs to its owner (which frees it and finds it by name) and also to one
/// shepherd, which lists it by name and frees it with itself.
class TzbvCustomSheepComponent : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString OwnerName READ OwnerName WRITE SetOwnerName)

public:
    Q_INVOKABLE explicit TzbvCustomSheepComponent(QObject *AOwner = nullptr);
    ~TzbvCustomSheepComponent() override;

    TzbvCustomComponentShepherd *Shepherd() const { return FShepherd; }
    /// Leaves the old shepherd's list and joins the new one's.
    void SetShepherd(TzbvCustomComponentShepherd *value);
    const QString &OwnerName() const { return FOwnerName; }
    void SetOwnerName(const QString &value) { FOwnerName = value; }
    bool ChangedASigProp() const { return FChangedASigProp; }

    /// Renames the component, then tells the shepherd so its list stays sorted by name.
    /// An empty name, or a rename while being destroyed, is ignored.
    void SetName(const QString &name) override;

    // Streaming hooks: the sheep is stored as a child of its shepherd.
    TComponent *GetParentComponent() const;
    bool HasParent() const { return true; }
    void SetChildOrder(int) {}
    /// Attaches to `value` when it is a shepherd; ignored while loading (the stored Shepherd
    /// property re-attaches the sheep).
    void SetParentComponent(TComponent *value);

protected:
    void markSignificantChange();

private:
    friend class TzbvCustomComponentShepherd;
    QPointer<TzbvCustomComponentShepherd> FShepherd;
    QString FOwnerName;
    bool FChangedASigProp = false;
};

/// Called for each child handed to the streaming system.
using TGetChildProc = std::function<void(TComponent *Child)>;

/// Keeps a list of its sheep sorted by name without regard to case (a second sheep of the same
/// name is not listed). Destroying the shepherd frees every listed sheep, last to first.
class TzbvCustomComponentShepherd : public TComponent
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TzbvCustomComponentShepherd(QObject *AOwner = nullptr);
    ~TzbvCustomComponentShepherd() override;

    /// The base name for new sheep.
    virtual QString GetSheepName() const;
    /// The class of new sheep.
    virtual TComponentClass GetSheepClass() const;

    /// Makes a sheep of `aSheepClass` owned by `aOwner`, names it, records the owner's class
    /// name and lists it here. Raises Exception when the class is not a sheep class.
    TzbvCustomSheepComponent *CreateaSheep(TComponentClass aSheepClass, QObject *aOwner,
                                           const QString &aName);
    void AddSheepToList(TzbvCustomSheepComponent *aSheep);
    virtual void RemoveASheep(TzbvCustomSheepComponent *aSheep);
    /// Re-lists the sheep of OldName under NewName; true when OldName was listed.
    bool ChangeSheepName(const QString &OldName, const QString &NewName);
    /// Has no effect: the list stays sorted by name.
    void SetSheepIndex(TzbvCustomSheepComponent *aSheep, int Value);
    /// Hands every listed sheep owned by `Root` to `Proc`, in list order.
    void GetChildren(const TGetChildProc &Proc, QObject *Root) const;

    int SheepCount() const { return FSheepList.Count(); }
    TzbvCustomSheepComponent *SheepAt(int index) const;
    const TStringList &SheepList() const { return FSheepList; }
    const QString &ChangedAName() const { return FChangedAName; }

protected:
    bool destroying() const { return m_destroying; }

private:
    QString FChangedAName;
    TStringList FSheepList;
    bool m_destroying = false;
};

namespace controls {
/// Makes a class creatable by its class name. The shepherd family registers itself.
void RegisterClass(TComponentClass aClass);
/// The registered class of that name (ignoring case), or nullptr.
TComponentClass GetClass(const QString &className);
/// Makes a component of a registered class owned by `owner`; nullptr when not registered.
TComponent *CreateComponentByClassName(const QString &className, QObject *owner);
} // namespace controls
