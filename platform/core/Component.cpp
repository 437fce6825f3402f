/*
 * Keeps names unique among siblings, lists and finds owned children, and lets components hear of
 * each other's destruction. The notification links are two-sided: FreeNotification enters each
 * component in the other's list, and RemoveFreeNotification takes both entries out. On destruction
 * notifyRemoval walks that list and calls Notification with opRemove on each component still
 * alive.
 */
#include "platform/core/Component.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

TComponent::TComponent(QObject *AOwner) : QObject(AOwner) {}

TComponent::~TComponent()
{
    // The derived parts are already destroyed here, so receivers can use this object only as a
    // TComponent. If a derived destructor has notified before, the list is empty and nothing is
    // sent.
    notifyRemoval();
}

void TComponent::notifyRemoval()
{
    m_state |= csDestroying;
    // Copy first: a handler may call RemoveFreeNotification on us.
    const auto targets = m_freeNotifies;
    m_freeNotifies.clear();
    for (const QPointer<TComponent> &target : targets) {
        // A target may have been deleted by an earlier handler in this same loop; its QPointer is
        // then null.
        if (target) {
            target->RemoveFreeNotification(this);
            target->Notification(this, opRemove);
        }
    }
}

void TComponent::SetName(const QString &name)
{
    if (name == objectName())
        return;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.isEmpty() && !identifier.match(name).hasMatch())
        throw Exception(QStringLiteral("''%1'' is not a valid component name").arg(name));
    // An empty name skips this check, so several siblings may be unnamed. Without an owner there
    // is nothing to compare with.
    if (!name.isEmpty() && parent()) {
        // A form names hundreds of children: the length check spares most comparisons (a
        // valid name is ASCII, so only names of its length can match it in any case).
        for (QObject *sibling : parent()->children()) {
            // Skipping itself lets a component change just the case of its own name.
            if (sibling == this)
                continue;
            const QString other = sibling->objectName();
            if (other.size() == name.size() && other.compare(name, Qt::CaseInsensitive) == 0)
                throw Exception(QStringLiteral("A component named %1 already exists").arg(name));
        }
    }
    setObjectName(name);
}

int TComponent::ComponentCount() const
{
    return int(ComponentsOf(this).size());
}

QObject *TComponent::Components(int index) const
{
    // The index counts in the filtered list, not in children(), and the list is rebuilt on each
    // call.
    const QObjectList list = ComponentsOf(this);
    if (index < 0 || index >= list.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return list.at(index);
}

QObject *TComponent::FindComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (QObject *child : children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on)
{
    m_state.setFlag(flag, on);
}

void TComponent::Loaded()
{
    m_state &= ~TComponentState(csLoading);
}

void TComponent::FreeNotification(TComponent *other)
{
    if (!other || other == this)
        return;
    // Both sides learn of the other's removal, as the class library does.
    if (!other->m_freeNotifies.contains(this))
        other->m_freeNotifies.append(this);
    if (!m_freeNotifies.contains(other))
        m_freeNotifies.append(other);
}

void TComponent::RemoveFreeNotification(TComponent *other)
{
    // A null argument matches entries whose component is gone, so it clears those out.
    m_freeNotifies.removeAll(other);
    if (other)
        other->m_freeNotifies.removeAll(this);
}

void TComponent::Notification(TComponent *, TOperation) {}

QObjectList ComponentsOf(const QObject *owner)
{
    QObjectList result;
    if (!owner)
        return result;
    for (QObject *child : owner->children()) {
        // Plain QObjects without a name, such as internal helpers, are left out; a TComponent
        // counts even when unnamed.
        if (qobject_cast<TComponent *>(child) || !child->objectName().isEmpty())
            result.append(child);
    }
    return result;
}

QObject *FindComponentIn(const QObject *owner, const QString &name)
{
    if (!owner || name.isEmpty())
        return nullptr;
    for (QObject *child : owner->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    // Direct children were tried first, so they win over deeper ones. Below that the search
    // finishes one child's whole subtree before it starts the next.
    for (QObject *child : owner->children()) {
        if (QObject *found = FindComponentIn(child, name))
            return found;
    }
    return nullptr;
}
