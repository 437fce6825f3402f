/*
 * Keeps pictures as icons addressed by their position in one list. Pixmaps are fitted to the
 * list's size when stored, icons only when painted. A bad index throws when changing an entry, but
 * reading gives an empty result and drawing does nothing.
 */
#include "platform/ui/ImgList.h"

#include "platform/core/Exception.h"

#include <QPainter>

TImageList::TImageList(QObject *AOwner) : TComponent(AOwner) {}

int TImageList::Add(const QPixmap &image)
{
    // The aspect ratio is kept, so a 32 by 16 image in a 16 by 16 list becomes 16 by 8.
    m_images.append(QIcon(
        image.size() == QSize(m_width, m_height)
            ? image
            : image.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return int(m_images.size()) - 1;
}

int TImageList::AddIcon(const QIcon &icon)
{
    m_images.append(icon);
    return int(m_images.size()) - 1;
}

int TImageList::AddStrip(const QPixmap &strip)
{
    int first = -1;
    // Only full widths are cut: at width 16, a 40 pixel strip gives images from x 0 and 16 and
    // drops the last 8 pixels. A strip narrower than one image returns -1.
    for (int x = 0; x + m_width <= strip.width(); x += m_width) {
        const int index = Add(strip.copy(x, 0, m_width, std::min(m_height, strip.height())));
        if (first < 0)
            first = index;
    }
    return first;
}

void TImageList::Replace(int index, const QPixmap &image)
{
    if (index < 0 || index >= m_images.size())
        throw Exception(QStringLiteral("Invalid ImageList Index"));
    m_images[index] =
        QIcon(image.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= m_images.size())
        throw Exception(QStringLiteral("Invalid ImageList Index"));
    // Later images move down one index.
    m_images.removeAt(index);
}

void TImageList::Clear()
{
    m_images.clear();
}

QIcon TImageList::GetIcon(int index) const
{
    if (index < 0 || index >= m_images.size())
        return QIcon();
    return m_images.at(index);
}

QPixmap TImageList::GetBitmap(int index) const
{
    if (index < 0 || index >= m_images.size())
        return QPixmap();
    // The icon may hand back a smaller picture than asked for; a bitmap of the list always has
    // the list's size.
    QPixmap bitmap(m_width, m_height);
    // A new QPixmap starts with undefined pixels, which would show around a smaller icon.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    m_images.at(index).paint(&painter, bitmap.rect());
    return bitmap;
}

void TImageList::Draw(QPainter *painter, int X, int Y, int index, bool enabled) const
{
    if (!painter || index < 0 || index >= m_images.size())
        return;
    m_images.at(index).paint(painter, QRect(X, Y, m_width, m_height), Qt::AlignCenter,
                             enabled ? QIcon::Normal : QIcon::Disabled);
}
