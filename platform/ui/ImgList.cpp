#include "platform/ui/ImgList.h"

#include "platform/core/Exception.h"

#include <QPainter>

TImageList::TImageList(QObject *AOwner) : TComponent(AOwner) {}

int TImageList::Add(const QPixmap &image)
{
    m_images.append(
        image.size() == QSize(m_width, m_height)
            ? image
            : image.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return int(m_images.size()) - 1;
}

int TImageList::AddIcon(const QIcon &icon)
{
    return Add(icon.pixmap(m_width, m_height));
}

int TImageList::AddStrip(const QPixmap &strip)
{
    int first = -1;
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
        image.scaled(m_width, m_height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= m_images.size())
        throw Exception(QStringLiteral("Invalid ImageList Index"));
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
    return QIcon(m_images.at(index));
}

QPixmap TImageList::GetBitmap(int index) const
{
    if (index < 0 || index >= m_images.size())
        return QPixmap();
    return m_images.at(index);
}

void TImageList::Draw(QPainter *painter, int X, int Y, int index, bool enabled) const
{
    if (!painter || index < 0 || index >= m_images.size())
        return;
    painter->drawPixmap(
        X, Y,
        GetIcon(index).pixmap(QSize(m_width, m_height), enabled ? QIcon::Normal : QIcon::Disabled));
}
