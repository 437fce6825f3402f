/*
 * Keeps tab regions in an owning pointer list ordered from newest to oldest: Add works at the
 * front and trim deletes at the back until the capacity is met.
 */
#include "controls/CSTCRgn.h"

#include "platform/core/Exception.h"

TcsTabRegionCache::~TcsTabRegionCache()
{
    Clear();
}

// The pointer aims into the cached item, so it dies when that item is trimmed or cleared.
const QRegion *TcsTabRegionCache::Find(const TRect &ARect) const
{
    for (const TcsTabRegionCacheItem *item : FCache) {
        if (item->FTabRect == ARect)
            return &item->FTabRegion;
    }
    return nullptr;
}

void TcsTabRegionCache::Add(const TRect &ARect, const QRegion &ARegion)
{
    for (int i = 0; i < FCache.size(); ++i) {
        if (FCache.at(i)->FTabRect == ARect) {
            FCache.move(i, 0);
            trim();
            return;
        }
    }
    auto *item = new TcsTabRegionCacheItem;
    item->FTabRect = ARect;
    item->SetTabRegion(ARegion);
    FCache.prepend(item);
    trim();
}

void TcsTabRegionCache::Clear()
{
    // The list holds raw pointers, so the items are deleted before it is emptied.
    qDeleteAll(FCache);
    FCache.clear();
}

void TcsTabRegionCache::SetCapacity(int Value)
{
    if (Value < -1 || Value == 0)
        throw Exception(CapacityMessage);
    if (Value == FCapacity)
        return;
    FCapacity = Value;
    trim();
}

void TcsTabRegionCache::trim()
{
    if (FCapacity == -1)
        return;
    while (FCache.size() > FCapacity)
        delete FCache.takeLast();
}
