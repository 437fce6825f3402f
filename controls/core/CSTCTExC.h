#pragma once

#include <QHash>
#include <QSize>
#include <QString>

/// One measured text extent.
class TcsTextExtentCacheItem
{
public:
    explicit TcsTextExtentCacheItem(const QSize &Extent) : FExtent(Extent) {}
    QSize FExtent;
};

/// Measured text extents by text. Texts are compared exactly: captions that differ only in case
/// have different widths.
class TcsTextExtentCache
{
public:
    /// True and the stored extent when the text is in the cache.
    bool Find(const QString &AString, QSize &Extent) const;
    /// Stores the text with its extent unless the text is already there.
    void Add(const QString &AString, const QSize &Extent);
    void Clear();
    int GetCount() const { return int(FCache.size()); }

private:
    QHash<QString, TcsTextExtentCacheItem> FCache;
};
