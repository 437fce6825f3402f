#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

/// The class library's TObject is QObject here: `Sender` arguments are QObject pointers.
using TObject = QObject;

/// The class library's plain event: one handler, tested for being assigned, called, copied.
/// Event chaining keeps the previous handler in a copy, calls it, and puts it back when unhooking.
using TNotifyEvent = std::function<void(TObject *Sender)>;

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag {
    csLoading = 0x1,
    csReading = 0x2,
    csWriting = 0x4,
    csDestroying = 0x8,
    csDesigning = 0x10,
};
Q_DECLARE_FLAGS(TComponentState, TComponentStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TComponentState)

/// The class library's component: `Name` is the object name, the owner is the QObject parent
/// (and owns it), `Components` are the owned components in the order they were added.
/// Free notification: a component that holds a reference to another calls FreeNotification on it
/// and is told through Notification(other, opRemove) just before the other goes away.
///
/// Visual controls are QWidgets and cannot also be QObjects of this class; they carry `Name`,
/// `Tag` and the other names as properties of their own, and the routines below that take a
/// QObject (ComponentsOf, FindComponentIn) treat both alike.
class TComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TComponent(QObject *AOwner = nullptr);
    ~TComponent() override;

    QString Name() const { return objectName(); }
    /// Raises Exception when the name is not a valid identifier or another component of the
    /// same owner already has it.
    virtual void SetName(const QString &name);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    QObject *Owner() const { return parent(); }
    /// The components this one owns, in the order they were added (children that are
    /// TComponents or carry a Name).
    int ComponentCount() const;
    QObject *Components(int index) const;
    /// A direct owned component by name, ignoring case as the class library does; nullptr if none.
    QObject *FindComponent(const QString &name) const;

    TComponentState ComponentState() const { return m_state; }
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);

    /// Called once the owner has finished building this component (after its properties are set).
    virtual void Loaded();

    void FreeNotification(TComponent *other);
    void RemoveFreeNotification(TComponent *other);

protected:
    /// `component` is inserted into or removed from this component's world; on opRemove every
    /// reference to it must be cleared. Overrides call the inherited handler.
    virtual void Notification(TComponent *component, TOperation operation);

    /// Tells the components that hold this one that it goes away, and marks it csDestroying.
    /// ~TComponent does it at the latest; a class that others hold as that class (a
    /// `QPointer<TDataSet>`) calls it first thing in its own destructor, so they are told while
    /// the object is still whole. Only the first call notifies.
    void notifyRemoval();

private:
    int m_tag = 0;
    TComponentState m_state;
    QVector<QPointer<TComponent>> m_freeNotifies;
};

/// Owned components of any QObject (a form or a TComponent): direct children with an object name,
/// in creation order.
QObjectList ComponentsOf(const QObject *owner);
/// Finds a component by name among all descendants of `owner`, ignoring case; nullptr if none.
/// A form owns every control on it whatever panel holds it, so the search is not limited to
/// direct children.
QObject *FindComponentIn(const QObject *owner, const QString &name);
