// The demo office's stewards, division representatives and contribution-fund gifts: enough rows
// that the steward window shows months owed and an exception month, the representatives dialog
// assignments and gaps, and the gift catalogue stock that gifts handed out have reduced.

#include "schema/demo/DemoGroups.h"

#include "platform/core/Decimal.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDate>
#include <QDateTime>

namespace schema::demo {

namespace {

// Gives 00:00 on the last day of the month that lies monthsBack before today's month. Counting
// starts from the first of the month, so the day on which the office is made has no influence: on
// any day of March 2024, monthsBack 1 leads to 1 February and then to 29 February 2024.
QDateTime demoStewardMonthEnd(const QDate &today, int monthsBack)
{
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-monthsBack);
    return QDateTime(QDate(first.year(), first.month(), first.daysInMonth()), QTime(0, 0));
}

// Members of the bulk office that have an employer, in key order.
std::vector<int> demoStewardMembers(fb::Attachment &attachment, fb::Transaction &transaction,
                                    const QString &division, int count)
{
    // The highest keys come first, and fewer than count rows come back when the division has fewer
    // matching members. The fixed order lets a second call for the same division with a larger
    // count begin with the same members, which loadDemoRepresentatives relies on to step past the
    // stewards.
    fb::Statement query(attachment, transaction,
                        QStringLiteral("SELECT FIRST %1 MEMBER_TABLE_ID FROM MEMBER WHERE "
                                       "EMPLOYER_CODE IS NOT NULL AND MEMBER_DIVISION_CODE = ? "
                                       "AND MEMBER_STATUS_CODE = 'A' ORDER BY MEMBER_TABLE_ID "
                                       "DESC")
                            .arg(count));
    query.setValues({division});
    fb::ResultSet rows = query.openCursor();
    std::vector<int> keys;
    while (rows.fetchNext())
        keys.push_back(rows.asInt(0));
    return keys;
}

// Position in the member list alone decides who has left, who is inactive and how far behind each
// payment is, so a change in how members are picked moves these cases to other people. With fewer
// than four members no exception row is written.
void loadDemoStewardRows(fb::Attachment &attachment, fb::Transaction &transaction)
{
    const QDate today = QDate::currentDate();
    fb::Statement steward(
        attachment, transaction,
        QStringLiteral("INSERT INTO STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, EFFECTIVE_DATE, "
                       "ADDITIONAL_AMOUNT, TERMINATION_DATE, STATUS_NOTE, UPDATE_DATE, "
                       "PAID_TO_DATE) VALUES (?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?)"));
    // Months behind on the reimbursement, one per steward; the eighth has left, the ninth is no
    // longer a steward.
    const int behind[] = {1, 1, 2, 3, 1, 4, 2, 3, 6, 1};
    // The ten asked for here must not exceed the entries of behind, which the loop indexes by the
    // member's position without a check.
    const std::vector<int> members =
        demoStewardMembers(attachment, transaction, QStringLiteral("7"), 10);
    for (size_t i = 0; i < members.size(); ++i) {
        // The eighth steward keeps ACTIVE_STEWARD 'T' and gets a termination date and a note; the
        // ninth gets 'F' and no termination date.
        const bool left = i == 7;
        const bool inactive = i == 8;
        // The paid-to month lies one further back than the months behind. In June, behind 1 gives
        // two months back, 30 April, so May is owed. The fourth steward, 3 behind, is paid to the
        // end of February and owes March, April and May; the exception below, three months back,
        // is March.
        steward.setValues(
            {members[i], QString(inactive ? u'F' : u'T'),
             QDateTime(today.addYears(-1 - int(i % 3)).addDays(-int(i) * 17), QTime(9, 0)),
             i % 4 == 0 ? fb::Value(::Decimal::fromString(QStringLiteral("12.50"))) : fb::Value(),
             left ? fb::Value(demoStewardMonthEnd(today, 1).addDays(-10)) : fb::Value(),
             left ? fb::Value(QStringLiteral("Left the shop")) : fb::Value(),
             demoStewardMonthEnd(today, behind[i] + 1)});
        steward.execute();
    }
    // The fourth steward is to be paid only the earlier of the months owed.
    if (members.size() > 3)
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO STEWARD_EXCEPTION (MEMBER_TABLE_ID, "
                                          "EXCEPTION_MONTH) VALUES (?, ?)"),
                           {members[3], demoStewardMonthEnd(today, 3)});
}

// Representatives go in before the jurisdictions, whose subselects look one up and would yield a
// null member otherwise. A title code already present is overwritten, not duplicated. The states
// served are the three with the most active members of division 1.
void loadDemoRepresentatives(fb::Attachment &attachment, fb::Transaction &transaction)
{
    for (const auto &[code, description] :
         {std::pair{"BA", "Business Agent"}, std::pair{"PA", "Patrolman"},
          std::pair{"ORG", "Organizer"}, std::pair{"VP", "Vice President"}})
        attachment.execute(
            transaction,
            QStringLiteral("UPDATE OR INSERT INTO OFFICE_TITLE (TITLE_POSITION_CODE, "
                           "DESCRIPTION) VALUES (?, ?) MATCHING "
                           "(TITLE_POSITION_CODE)"),
            {QString::fromLatin1(code), QString::fromLatin1(description)});
    fb::Statement representative(
        attachment, transaction,
        QStringLiteral("INSERT INTO VEKRQ_REPRESENTATIVE (MEMBER_TABLE_ID, DIVISION_CODE, TITLE, "
                       "PHONE, EMAIL, POSITION_CODE) VALUES (?, ?, ?, ?, ?, ?)"));
    const char *const titles[] = {"Port Agent", "Patrolman", "Field Organizer"};
    const char *const positions[] = {"BA", "PA", "ORG"};
    for (const char *division : {"1", "3", "7"}) {
        // Of fourteen members, positions 11, 12 and 13 become n 0, 1 and 2, the last entries of
        // titles and positions; a higher count needs longer arrays. In division 7 the stewards
        // hold positions 0 to 9 of this same list. A division with eleven members or fewer gets no
        // representative.
        const std::vector<int> members =
            demoStewardMembers(attachment, transaction, QString::fromLatin1(division), 14);
        // Skip the stewards' members: the first picks of a division are theirs.
        for (size_t i = 11; i < members.size(); ++i) {
            const size_t n = i - 11;
            representative.setValues(
                {members[i], QString::fromLatin1(division), QString::fromLatin1(titles[n]),
                 QStringLiteral("(555) 010-%1").arg(2100 + int(i), 4, 10, QLatin1Char('0')),
                 QStringLiteral("rep%1@union.example").arg(members[i]),
                 QString::fromLatin1(positions[n])});
            representative.execute();
        }
    }
    // Some states and employers are served; the rest show as not assigned.
    attachment.execute(
        transaction,
        QStringLiteral("INSERT INTO VEKRQ_JURISDICTION (DIVISION_CODE, JURISDICTION_CODE, "
                       "STATE_CODE, MEMBER_TABLE_ID) SELECT FIRST 3 '1', M.STATE, M.STATE, "
                       "(SELECT FIRST 1 R.MEMBER_TABLE_ID FROM VEKRQ_REPRESENTATIVE R WHERE "
                       "R.DIVISION_CODE = '1') FROM MEMBER M WHERE M.MEMBER_DIVISION_CODE = '1' "
                       "AND M.MEMBER_STATUS_CODE = 'A' AND COALESCE(M.STATE, '') <> '' GROUP BY "
                       "M.STATE ORDER BY COUNT(*) DESC"));
    // Takes the active employer of division 7 with the lowest code. The inner select has no ORDER
    // BY, so the engine decides which of the division's representatives serves it.
    attachment.execute(
        transaction,
        QStringLiteral("INSERT INTO VEKRQ_JURISDICTION (DIVISION_CODE, JURISDICTION_CODE, "
                       "EMPLOYER_CODE, MEMBER_TABLE_ID) SELECT FIRST 1 '7', E.EMPLOYER_CODE, "
                       "E.EMPLOYER_CODE, (SELECT FIRST 1 R.MEMBER_TABLE_ID FROM "
                       "VEKRQ_REPRESENTATIVE R WHERE R.DIVISION_CODE = '7') FROM EMPLOYER E "
                       "WHERE E.DIVISION_CODE = '7' AND E.INACTIVE_RECORD = 'F' ORDER BY "
                       "E.EMPLOYER_CODE"));
}

// INVENTORY_QUANTITY stays at the counted figure; receipts are rows of their own, so the stock
// left follows from both. The navy jacket in M has 12 counted and one receipt after the count,
// which leaves 11.
void loadDemoGifts(fb::Attachment &attachment, fb::Transaction &transaction)
{
    const QDate today = QDate::currentDate();
    struct Gift
    {
        const char *name;
        const char *description;
        bool inactive;
    };
    const Gift gifts[] = {{"Jacket", "Union jacket, embroidered", false},
                          {"Cap", "Baseball cap with the union seal", false},
                          {"Mug", "Insulated travel mug", false},
                          {"Tote", "Canvas tote bag (discontinued)", true}};
    struct Size
    {
        // Index into gifts, turned into the database key through giftKeys.
        int gift;
        const char *size;
        const char *color;
        const char *minimum;
        int quantity;
    };
    const Size sizes[] = {{0, "M", "Navy", "150.00", 12},  {0, "L", "Navy", "150.00", 20},
                          {0, "XL", "Black", "150.00", 8}, {1, "", "Red", "40.00", 30},
                          {1, "", "White", "40.00", 25},   {2, "", "Steel", "60.00", 15},
                          {3, "", "Natural", "25.00", 5}};
    // One slot per entry of gifts; this size and the loop bound must both grow with that list.
    // Each key is drawn ahead of the insert because the size rows need it as well.
    int giftKeys[4] = {};
    for (int g = 0; g < 4; ++g) {
        giftKeys[g] =
            attachment
                .queryValue(transaction, QStringLiteral("SELECT NEXT VALUE FOR PCF_GIFT_GEN FROM "
                                                        "RDB$DATABASE"))
                .toInt();
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME, "
                                          "GIFT_DESCRIPTION, INACTIVE_GIFT) VALUES (?, ?, ?, ?)"),
                           {giftKeys[g], QString::fromLatin1(gifts[g].name),
                            QString::fromLatin1(gifts[g].description),
                            QString(gifts[g].inactive ? u'T' : u'F')});
    }
    // In June this is 1 April. The latest receipt falls eleven days later, so none is dated in the
    // future.
    const QDateTime counted(QDate(today.year(), today.month(), 1).addMonths(-2), QTime(0, 0));
    int handedOut = 0;
    for (const Size &s : sizes) {
        const int key = attachment
                            .queryValue(transaction,
                                        QStringLiteral("SELECT NEXT VALUE FOR "
                                                       "PCF_GIFT_SIZE_COLOR_GEN FROM RDB$DATABASE"))
                            .toInt();
        attachment.execute(
            transaction,
            QStringLiteral("INSERT INTO PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, "
                           "PCF_GIFT_TABLE_ID, PCF_GIFT_SIZE, PCF_GIFT_COLOR, MINIMUM_AMOUNT, "
                           "INVENTORY_QUANTITY, INVENTORY_DATE, INACTIVE_RECORD) VALUES (?, ?, ?, "
                           "?, ?, ?, ?, 'F')"),
            {key, giftKeys[s.gift], QString::fromLatin1(s.size), QString::fromLatin1(s.color),
             ::Decimal::fromString(QString::fromLatin1(s.minimum)), s.quantity, counted});
        // A few gifts were handed out since the count, and one before it.
        const int given = 1 + handedOut % 3;
        // Runs one step past given: the earlier steps are dated 3, 7 and 11 days after the count,
        // the last one five days before it. With given 2 and a count on 1 April, the receipts fall
        // on 4 April, 8 April and 27 March.
        for (int n = 0; n <= given; ++n) {
            const QDateTime when = n == given ? counted.addDays(-5) : counted.addDays(3 + 4 * n);
            // MIN without GROUP BY yields a single row, so each statement writes one receipt. As n
            // is at most 3, below the step of 7, no member offset repeats: the first size uses 0
            // and 1, the second 7 to 9.
            attachment.execute(
                transaction,
                QStringLiteral("INSERT INTO PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                               "RECEIPT_NUMBER, RECEIPT_DATE, AMOUNT, NOTE, "
                               "PCF_GIFT_SIZE_COLOR_TABLE_ID, GIFT_QUANTITY) SELECT NEXT VALUE "
                               "FOR PCF_RECEIPT_TABLE_ID, MIN(MEMBER_TABLE_ID) + ?, NEXT VALUE "
                               "FOR RECEIPT_NUMBER, ?, 0, 'Gift', ?, 1 FROM MEMBER"),
                {handedOut * 7 + n, when, key});
        }
        ++handedOut;
    }
}

} // namespace

// One transaction spans the three loaders, so their rows become visible together at the commit.
// MEMBER and EMPLOYER must be filled beforehand, because the loaders pick keys from them.
void loadDemoStewards(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction transaction(attachment);
    loadDemoStewardRows(attachment, transaction);
    loadDemoRepresentatives(attachment, transaction);
    loadDemoGifts(attachment, transaction);
    transaction.commit();
}

} // namespace schema::demo
