#pragma once

#include "controls/core/zbvSheep.h"

/// A sheep with an integer Index, by which its shepherd offers an ordered view.
class TzbvCustomIndexedSheepComponent : public TzbvCustomSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(int Index READ Index WRITE SetIndex)

public:
    Q_INVOKABLE explicit TzbvCustomIndexedSheepComponent(QObject *AOwner = nullptr);

    int Index() const { return FIndex; }
    void SetIndex(int value);

private:
    int FIndex = 0;
};

/// A shepherd whose Sheep view lists its sheep by Index (keys "000007"), built on first use and
/// not rebuilt afterwards.
class TzbvCustomIndexedComponentShepherd : public TzbvCustomComponentShepherd
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TzbvCustomIndexedComponentShepherd(QObject *AOwner = nullptr);

    QString GetSheepName() const override;
    TComponentClass GetSheepClass() const override;

    /// The index view; builds it on first use.
    /// Also drops the sheep from the index view, so the view never holds a freed sheep.
    void RemoveASheep(TzbvCustomSheepComponent *aSheep) override;

    const TStringList &Sheep();
    bool IndexInitialized() const { return FIndexInitialized; }
    /// The sheep at `position` of the index view.
    TzbvCustomIndexedSheepComponent *IndexedSheep(int position);

    /// The key of an index in the view: decimal digits left-filled with zeros to six places.
    static QString IndexKey(int index);

protected:
    void InitializeIndex();

private:
    TStringList FSheep;
    bool FIndexInitialized = false;
};
