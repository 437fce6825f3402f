#pragma once

// The gift catalogue of the contribution fund: the list queries (with the amount left of every
// size and colour computed in the query itself) and the pictures of a gift.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace fb {
class Attachment;
}

namespace organisation {

namespace gift_messages {
inline const QString SImageFilter = QStringLiteral("Image Files (*.bmp;*.jpg;*.png;*.gif)");
} // namespace gift_messages

/// The gift list; the parameter SHOW_INACTIVE ('T' or 'F') lets inactive gifts in.
extern const QString SGiftListSQL;
/// The sizes and colours of the gift PCF_GIFT_TABLE_ID; SHOW_INACTIVE as above.
extern const QString SGiftSizeColorSQL;

/// The amount left of every size and colour of a gift, by key, in one query: the counted
/// quantity less the gifts handed out after the inventory date (the rule of the dues
/// subsystem's inventory count).
QHash<int, int> GiftAmountsLeft(fb::Attachment &Attachment, int GiftTableId);

/// Which picture of a gift.
enum class GiftImage { Small, Large };

/// The pictures of the gift catalogue, each change in one transaction.
class GiftImageStore
{
public:
    explicit GiftImageStore(fb::Attachment &Attachment) : m_db(Attachment) {}

    /// Stores the bitmap and the file's name without its folder.
    void Store(int GiftTableId, GiftImage Which, const QByteArray &Bitmap, const QString &FileName);
    /// Clears the picture and its file name.
    void Clear(int GiftTableId, GiftImage Which);
    QByteArray Bitmap(int GiftTableId, GiftImage Which);

private:
    fb::Attachment &m_db;
};

} // namespace organisation
