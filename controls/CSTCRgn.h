#pragma once

#include "controls/core/CSGfx.h"

#include <QList>
#include <QRegion>

/// One cached tab region and the mapped rectangle it was made for.
class TcsTabRegionCacheItem
{
public:
    TRect FTabRect = Rect(-1, -1, -1, -1);
    QRegion FTabRegion;
    void SetTabRegion(const QRegion &Value) { FTabRegion = Value; }
};

/// The most recently used tab regions, keyed by mapped tab rectangle; the first item is the most
/// recently added or re-added. The cache owns its regions; callers only read them.
class TcsTabRegionCache
{
public:
    static inline const QString CapacityMessage =
        QStringLiteral("Capacity must be -1 (to cache all regions) or > 0");

    TcsTabRegionCache() = default;
    ~TcsTabRegionCache();
    TcsTabRegionCache(const TcsTabRegionCache &) = delete;
    TcsTabRegionCache &operator=(const TcsTabRegionCache &) = delete;

    /// The region made for `ARect`, or nullptr; does not change the order.
    const QRegion *Find(const TRect &ARect) const;
    /// Puts a region at the front (an existing item for `ARect` moves to the front instead and
    /// `ARegion` is dropped), then trims to the capacity.
    void Add(const TRect &ARect, const QRegion &ARegion);
    void Clear();
    int GetCount() const { return int(FCache.size()); }
    int Capacity() const { return FCapacity; }
    /// -1 keeps every region; 0 or below -1 raises Exception with CapacityMessage.
    void SetCapacity(int Value);
    /// The rectangle of the item at `index` (0 = front), for inspection.
    TRect ItemRect(int index) const { return FCache.at(index)->FTabRect; }

private:
    void trim();
    QList<TcsTabRegionCacheItem *> FCache;
    int FCapacity = 1;
};
