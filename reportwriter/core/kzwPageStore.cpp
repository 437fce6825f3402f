/*
 * Keeps the pages of a report run in memory and turns them back into text. A run starts with an
 * emptied store; each page then begins, takes its items and ends, while texts and image bytes go
 * into two shared buffers that the items point into by start and length. Reading back resolves the
 * text offsets, so an item means nothing once the store has been emptied.
 */
#include "reportwriter/core/kzwPageStore.h"

TkzwPreviewBase::~TkzwPreviewBase() = default;

// Without an override printing counts as failed, which is what MemoryPreview answers.
bool TkzwPreviewBase::PrintPages(bool, int, int, const QString &)
{
    return false;
}

bool TkzwPreviewBase::ExportArchive(const QString &, const QString &)
{
    return false;
}

void MemoryPreview::BeginTempStore()
{
    m_pages.clear();
    m_global = TKzwPageRecord();
    m_strings.clear();
    m_images.clear();
    m_itemCount = 0;
}

void MemoryPreview::BeginPage(const TKzwPageRecord &page)
{
    Page stored;
    stored.record = page;
    // Items are numbered across pages: after a first page of 5 items the second one starts at 5,
    // whatever the caller passed.
    stored.record.FirstObject = m_itemCount;
    m_pages.append(stored);
}

void MemoryPreview::EndPage(const TKzwPageRecord &page)
{
    if (m_pages.isEmpty())
        return;
    // The closing record replaces the opening one except for the first item's number, which the
    // store worked out itself.
    const qint32 first = m_pages.last().record.FirstObject;
    m_pages.last().record = page;
    m_pages.last().record.FirstObject = first;
}

void MemoryPreview::SaveItem(const TKzwItemRecord &item)
{
    if (m_pages.isEmpty())
        return;
    m_pages.last().items.append(item);
    ++m_itemCount;
}

qint32 MemoryPreview::SaveString(const QString &text, qint32 &length)
{
    const qint32 start = qint32(m_strings.size());
    // Counted in UTF-16 units, not bytes, to match the way StringAt cuts the buffer.
    length = qint32(text.size());
    m_strings += text;
    return start;
}

void MemoryPreview::SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length)
{
    start = qint32(m_images.size());
    length = qint32(bitmap.size());
    m_images += bitmap;
}

namespace {

QString rectText(const TKzwItemRecord &item)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(item.Left)
        .arg(item.Top)
        .arg(item.Right)
        .arg(item.Bottom);
}

} // namespace

QStringList MemoryPreview::Dump(int page) const
{
    QStringList lines;
    if (page < 1 || page > m_pages.size())
        return lines;
    QString fontName;
    for (const TKzwItemRecord &item : m_pages.at(page - 1).items) {
        switch (item.ItemType) {
        case kzwItemLabel:
            lines << QStringLiteral("text %1 '%2'")
                         .arg(rectText(item), StringAt(item.LabelStart, item.LabelLength));
            break;
        case kzwItemFont: {
            // A font item without a name keeps the last name seen on this page.
            if (item.FontLength > 0)
                fontName = StringAt(item.FontStart, item.FontLength);
            QString style;
            const char *letters = "bius";
            // Bit 0 is b, bit 1 i, bit 2 u and bit 3 s, so a style of 5 gives "bu".
            for (int bit = 0; bit < 4; ++bit) {
                if (item.FontStyle & (1 << bit))
                    style += QChar::fromLatin1(letters[bit]);
            }
            lines << QStringLiteral("font %1 %2 [%3] %4")
                         .arg(fontName)
                         .arg(item.FontSize)
                         .arg(style)
                         .arg(item.FontColor, 6, 16, QChar(u'0'));
            break;
        }
        case kzwItemShape:
            lines << QStringLiteral("shape %1 %2").arg(item.ShapeType, rectText(item));
            break;
        case kzwItemImage:
            lines << QStringLiteral("image %1 %2").arg(rectText(item)).arg(item.ImageLength);
            break;
        default:
            lines << QStringLiteral("item %1").arg(int(item.ItemType));
            break;
        }
    }
    return lines;
}

QStringList MemoryPreview::Texts(int page) const
{
    QStringList texts;
    if (page < 1 || page > m_pages.size())
        return texts;
    for (const TKzwItemRecord &item : m_pages.at(page - 1).items) {
        if (item.ItemType == kzwItemLabel)
            texts << StringAt(item.LabelStart, item.LabelLength);
    }
    return texts;
}
