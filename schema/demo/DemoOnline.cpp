// The demo office's district table: congressional, state house and state senate districts for
// the ZIP codes its members live in, so that district look-ups find something.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

namespace schema::demo {

void loadDemoOnline(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
    const std::vector<fb::Value> zips = attachment.queryColumn(
        t, QStringLiteral("SELECT FIRST 12 DISTINCT SUBSTRING(ZIP FROM 1 FOR 5) FROM MEMBER "
                          "WHERE ZIP IS NOT NULL AND CHAR_LENGTH(ZIP) >= 5 ORDER BY 1"));
    int n = 0;
    for (const fb::Value &zip : zips) {
        const QString z = zip.toString();
        const int base = z.right(2).toInt();
        // Lower and upper halves of the plus-four range lie in neighbouring districts.
        const struct
        {
            const char *office;
            QString low, high;
        } rows[] = {
            {"C", QStringLiteral("%1").arg(1 + base % 27, 2, 10, QLatin1Char('0')), QString()},
            {"H", QString::number(100 + base % 50), QString::number(101 + base % 50)},
            {"S", QString::number(40 + n % 8), QString()},
        };
        for (const auto &r : rows) {
            const QString high = r.high.isEmpty() ? r.low : r.high;
            attachment.execute(t,
                               QStringLiteral("INSERT INTO DISTRICT_LOOKUP (OFFICE, ZIP, "
                                              "PLUS4_LOW, PLUS4_HIGH, DISTRICT) VALUES (?, ?, "
                                              "'0000', '4999', ?)"),
                               {QString::fromLatin1(r.office), z, r.low});
            attachment.execute(t,
                               QStringLiteral("INSERT INTO DISTRICT_LOOKUP (OFFICE, ZIP, "
                                              "PLUS4_LOW, PLUS4_HIGH, DISTRICT) VALUES (?, ?, "
                                              "'5000', '9999', ?)"),
                               {QString::fromLatin1(r.office), z, high});
        }
        ++n;
    }
    t.commit();
}

} // namespace schema::demo
