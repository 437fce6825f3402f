/*
 * Supplies the catalogue's list queries as text, works out what is left of each size and colour of
 * a gift, and reads and writes the gift pictures. The amounts come back keyed by
 * PCF_GIFT_SIZE_COLOR_TABLE_ID, the first column of the size and colour query, so a caller can
 * match them to its rows. Each picture takes two columns of PCF_GIFT, the bytes and the file name,
 * which are set and cleared together.
 */
#include "organisation/core/PcfGiftCatalogue.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QFileInfo>

namespace organisation {

// A null INACTIVE_GIFT counts as active, so old rows without the flag stay in the list.
const QString SGiftListSQL =
    QStringLiteral("select p.PCF_GIFT_TABLE_ID, p.GIFT_NAME, p.GIFT_DESCRIPTION, p.INACTIVE_GIFT, "
                   "p.SMALL_IMAGE, p.LARGE_IMAGE\n"
                   "from PCF_GIFT p\n"
                   "where (coalesce(p.inactive_gift, 'F') = 'F' or :SHOW_INACTIVE = 'T')\n"
                   "order by p.GIFT_NAME");

// The flag tested here belongs to the size and colour row; whether the gift itself is inactive is
// not looked at.
const QString SGiftSizeColorSQL =
    QStringLiteral("select p.PCF_GIFT_SIZE_COLOR_TABLE_ID, p.PCF_GIFT_TABLE_ID, p.PCF_GIFT_SIZE, "
                   "p.PCF_GIFT_COLOR, p.MINIMUM_AMOUNT, p.INVENTORY_QUANTITY, p.INVENTORY_DATE, "
                   "p.INACTIVE_RECORD\n"
                   "from PCF_GIFT_SIZE_COLOR p\n"
                   "where p.PCF_GIFT_TABLE_ID = :PCF_GIFT_TABLE_ID\n"
                   "and (coalesce(p.inactive_record, 'F') = 'F' or :SHOW_INACTIVE = 'T')\n"
                   "order by p.PCF_GIFT_SIZE, p.PCF_GIFT_COLOR");

QHash<int, int> GiftAmountsLeft(fb::Attachment &Attachment, int GiftTableId)
{
    // A receipt without a date counts as dated 31 December 1899, so it never falls after an
    // inventory date; without an inventory date nothing is counted against the quantity.
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(Attachment, options);
    // A receipt without a quantity counts as one gift. With 10 counted on 1 March, a receipt of 2
    // on 28 February, one without a quantity on 3 March and one of 3 on 5 March, 10 - (1 + 3) = 6
    // are left. The result can fall below zero.
    fb::Statement q(
        Attachment, t,
        QStringLiteral(
            "select p.PCF_GIFT_SIZE_COLOR_TABLE_ID, coalesce(p.INVENTORY_QUANTITY, 0) - "
            "(select coalesce(sum(coalesce(r.GIFT_QUANTITY, 1)), 0) from PCF_RECEIPT r where "
            "r.PCF_GIFT_SIZE_COLOR_TABLE_ID = p.PCF_GIFT_SIZE_COLOR_TABLE_ID and "
            "coalesce(r.RECEIPT_DATE, cast('1899-12-31' as timestamp)) > p.INVENTORY_DATE) "
            "from PCF_GIFT_SIZE_COLOR p where p.PCF_GIFT_TABLE_ID = ?"));
    q.setValues({GiftTableId});
    fb::ResultSet r = q.openCursor();
    QHash<int, int> left;
    while (r.fetchNext())
        left.insert(r.asInt(0), r.asInt(1));
    return left;
}

namespace {

// Large with binary set gives LARGE_IMAGE_BINARY, the column of the bytes; without it LARGE_IMAGE,
// the column of the file name.
QString giftImageColumn(GiftImage which, bool binary)
{
    const QString base =
        which == GiftImage::Small ? QStringLiteral("SMALL_IMAGE") : QStringLiteral("LARGE_IMAGE");
    return binary ? base + QStringLiteral("_BINARY") : base;
}

} // namespace

// One update sets both columns, so the bytes and the name cannot come from different files. The
// name is cut to 100 characters from the left, so a longer one loses its extension. An unknown
// gift key matches no row.
void GiftImageStore::Store(int GiftTableId, GiftImage Which, const QByteArray &Bitmap,
                           const QString &FileName)
{
    fb::Transaction t(m_db);
    // Column names come from the fixed pair above, never from input.
    m_db.execute(t,
                 QStringLiteral("update PCF_GIFT set %1 = ?, %2 = ? where PCF_GIFT_TABLE_ID = ?")
                     .arg(giftImageColumn(Which, true), giftImageColumn(Which, false)),
                 {Bitmap, QFileInfo(FileName).fileName().left(100), GiftTableId});
    t.commit();
}

void GiftImageStore::Clear(int GiftTableId, GiftImage Which)
{
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("update PCF_GIFT set %1 = null, %2 = null where "
                                "PCF_GIFT_TABLE_ID = ?")
                     .arg(giftImageColumn(Which, true), giftImageColumn(Which, false)),
                 {GiftTableId});
    t.commit();
}

QByteArray GiftImageStore::Bitmap(int GiftTableId, GiftImage Which)
{
    fb::Transaction t(m_db);
    return m_db
        .queryValue(t,
                    QStringLiteral("select %1 from PCF_GIFT where PCF_GIFT_TABLE_ID = ?")
                        .arg(giftImageColumn(Which, true)),
                    {GiftTableId})
        .toBytes();
}

} // namespace organisation
