/*
 * Keeps measured text sizes by exact text: a miss leaves Extent untouched, and the first size
 * stored stays until Clear empties the cache.
 */
#include "controls/core/CSTCTExC.h"

bool TcsTextExtentCache::Find(const QString &AString, QSize &Extent) const
{
    const auto it = FCache.constFind(AString);
    if (it == FCache.constEnd())
        return false;
    Extent = it->FExtent;
    return true;
}

void TcsTextExtentCache::Add(const QString &AString, const QSize &Extent)
{
    if (!FCache.contains(AString))
        FCache.insert(AString, TcsTextExtentCacheItem(Extent));
}

void TcsTextExtentCache::Clear()
{
    FCache.clear();
}
