#pragma once

#include "platform/core/Component.h"

#include <QIcon>
#include <QList>
#include <QPixmap>

class QPainter;

/// A list of same-sized images addressed by index (ImageIndex of menu items, tool buttons, tree
/// and list views). An image added as an icon stays an icon, so a theme's vector picture is drawn
/// sharp at whatever device-pixel ratio the screen has; bitmaps are scaled to the list's size.
class TImageList : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Count READ Count)

public:
    explicit TImageList(QObject *AOwner = nullptr);

    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }
    int Count() const { return int(m_images.size()); }

    /// Adds an image scaled to the list's size; returns its index.
    int Add(const QPixmap &image);
    /// Adds an icon as it is; it is drawn at the list's size.
    int AddIcon(const QIcon &icon);
    /// Adds the images of a strip of width/Width() images laid side by side.
    int AddStrip(const QPixmap &strip);
    void Replace(int index, const QPixmap &image);
    void Delete(int index);
    void Clear();
    /// The image at `index`; an empty icon for an index out of range.
    QIcon GetIcon(int index) const;
    /// The image at `index` as a bitmap of the list's size; a null bitmap out of range.
    QPixmap GetBitmap(int index) const;
    void Draw(QPainter *painter, int X, int Y, int index, bool enabled = true) const;

private:
    int m_width = 16;
    int m_height = 16;
    QList<QIcon> m_images;
};
