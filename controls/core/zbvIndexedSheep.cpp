/*
 * Keeps a shepherd's sheep in a list ordered by their Index, and checks action settings that
 * arrive as plain integers. The list is filled from the base shepherd's sheep on the first call to
 * Sheep, and removal keeps it in step.
 */
#include "controls/core/zbvIndexedSheep.h"

#include "platform/core/Exception.h"

TzbvCustomIndexedSheepComponent::TzbvCustomIndexedSheepComponent(QObject *AOwner)
    : TzbvCustomSheepComponent(AOwner)
{
}

void TzbvCustomIndexedSheepComponent::SetIndex(int value)
{
    FIndex = value;
    markSignificantChange();
}

TzbvCustomIndexedComponentShepherd::TzbvCustomIndexedComponentShepherd(QObject *AOwner)
    : TzbvCustomComponentShepherd(AOwner)
{
}

QString TzbvCustomIndexedComponentShepherd::GetSheepName() const
{
    return QStringLiteral("Sheep");
}

TComponentClass TzbvCustomIndexedComponentShepherd::GetSheepClass() const
{
    return &TzbvCustomIndexedSheepComponent::staticMetaObject;
}

// The zero padding makes text order equal number order from 0 to 999999: 7 gives "000007" and 12
// gives "000012", whereas "12" would sort before "7".
QString TzbvCustomIndexedComponentShepherd::IndexKey(int index)
{
    return QStringLiteral("%1").arg(index, 6, 10, QLatin1Char('0'));
}

const TStringList &TzbvCustomIndexedComponentShepherd::Sheep()
{
    if (!FIndexInitialized)
        InitializeIndex();
    return FSheep;
}

TzbvCustomIndexedSheepComponent *TzbvCustomIndexedComponentShepherd::IndexedSheep(int position)
{
    return static_cast<TzbvCustomIndexedSheepComponent *>(Sheep().Objects(position));
}

// Sheep of another class are left out, which is what lets IndexedSheep cast without a check. Sheep
// sharing an Index all stay in the view.
void TzbvCustomIndexedComponentShepherd::InitializeIndex()
{
    FSheep.Clear();
    FSheep.SetSorted(false);
    FSheep.SetDuplicates(dupAccept);
    for (int i = 0; i < SheepCount(); ++i) {
        auto *sheep = qobject_cast<TzbvCustomIndexedSheepComponent *>(SheepAt(i));
        if (sheep)
            FSheep.AddObject(IndexKey(sheep->Index()), sheep);
    }
    FSheep.Sort();
    FIndexInitialized = true;
}

void TzbvCustomIndexedComponentShepherd::RemoveASheep(TzbvCustomSheepComponent *aSheep)
{
    TzbvCustomComponentShepherd::RemoveASheep(aSheep);
    const int i = FSheep.IndexOfObject(aSheep);
    if (i >= 0)
        FSheep.Delete(i);
}

TzbvUserQuestion::TzbvUserQuestion(QObject *AOwner) : TzbvCustomIndexedSheepComponent(AOwner) {}

TzbvAction::TzbvAction(QObject *AOwner) : TzbvCustomIndexedSheepComponent(AOwner) {}

// The bounds are the first and last enumerators, so 0 and 1 pass while 2 raises and leaves the old
// value. An enumerator added at the end needs a new bound.
void TzbvAction::setActionTypeValue(int v)
{
    if (v < atRecord || v > atField)
        throw Exception(QStringLiteral("Invalid action type: %1").arg(v));
    FActionType = TzbvActionType(v);
}

void TzbvAction::setActionPositionValue(int v)
{
    if (v < apBefore || v > apReplace)
        throw Exception(QStringLiteral("Invalid action position: %1").arg(v));
    FActionPosition = TzbvActionPosition(v);
}
