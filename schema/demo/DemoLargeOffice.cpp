/*
 * Adds rows to MEMBER in bulk, numbering them on from the small office. The names of the active
 * indexes that no constraint owns are collected first and the same list is used throughout, since
 * a second query after the switch-off would no longer find them. The rows then go in through one
 * prepared statement in one transaction, and only after its commit are the indexes activated and
 * their statistics refreshed. The random choices come from a single seeded generator, so adding,
 * removing or moving a draw changes the members that follow.
 */
#include "schema/demo/DemoLargeOffice.h"
#include "schema/demo/DemoGroups.h"

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

namespace schema::demo {

namespace {

// A large office has far more surnames than the small one: a stem and one or two endings make
// about 20 000 of them, so a typed surname finds tens of members, not thousands.
const char *const stems[] = {
    "SMITH", "JOHN", "WILL",   "BROWN", "JONES", "GARC",  "MILL", "DAV",    "RODR",  "MART",
    "HERN",  "LOP",  "GONZ",   "WILS",  "AND",   "THOM",  "TAYL", "MOOR",   "JACK",  "LEE",
    "PER",   "WHIT", "HARR",   "SANCH", "CLARK", "RAM",   "LEW",  "ROB",    "WALK",  "YOUNG",
    "ALL",   "KING", "WRIGHT", "SCOTT", "TORR",  "NGUY",  "HILL", "FLOR",   "GREEN", "AD",
    "NELS",  "BAK",  "HALL",   "RIV",   "CAMP",  "MITCH", "CART", "O'NEIL", "MCALL", "KOWAL",
    "OKAF",  "HANS", "BERG",   "LIND",  "STROM", "PETR"};
const char *const endings[] = {"",      "SON", "MAN", "LEY",  "TON",  "BERG", "FIELD", "WOOD",
                               "STEIN", "ER",  "INI", "OV",   "SKI",  "ELLI", "AGA",   "ANO",
                               "EZ",    "OS",  "ARD", "INGS", "HOLM", "DALE", "FORD",  "WELL",
                               "ACK",   "ICK", "ETT", "ON",   "AS",   "IS",   "ORE",   "ANT",
                               "ELL",   "UND", "ALD", "OLT",  "ERT",  "IAN",  "EN",    "Y"};
// Four of the ten entries are empty, so about 40 percent of surnames stop after the first ending:
// SMITH, SON and an empty entry give SMITHSON.
const char *const secondEndings[] = {"", "", "", "", "A", "E", "O", "S", "ER", "IN"};
const char *const largeOfficeFirstNames[] = {
    "JAMES",   "MARY",      "ROBERT",  "PATRICIA", "JOHN",    "JENNIFER", "MICHAEL", "LINDA",
    "DAVID",   "ELIZABETH", "WILLIAM", "BARBARA",  "RICHARD", "SUSAN",    "JOSEPH",  "JESSICA",
    "THOMAS",  "SARAH",     "CARLOS",  "KAREN",    "DANIEL",  "LISA",     "MATTHEW", "NANCY",
    "ANTHONY", "BETTY",     "MARK",    "MARGARET", "DONALD",  "SANDRA",   "STEVEN",  "ASHLEY",
    "PAUL",    "KIMBERLY",  "ANDREW",  "EMILY",    "JOSHUA",  "DONNA",    "KENNETH", "MICHELLE"};
// City, state and ZIP are drawn as one row so that they agree with each other.
struct Place
{
    const char *city;
    const char *state;
    const char *zip;
};
const Place places[] = {{"Oakland", "CA", "94607"},   {"San Pedro", "CA", "90731"},
                        {"Seattle", "WA", "98101"},   {"Tacoma", "WA", "98402"},
                        {"Portland", "OR", "97201"},  {"Honolulu", "HI", "96813"},
                        {"Anchorage", "AK", "99501"}, {"Long Beach", "CA", "90802"},
                        {"Norfolk", "VA", "23510"},   {"Houston", "TX", "77002"}};
/// The small office's divisions, weighted as it draws them: offshore, affiliated group,
/// associate, inland and non-members.
const char *const divisions[] = {"1", "1", "1", "1", "7", "7", "9", "3", "3", "8"};

/// The indexes of MEMBER that no constraint owns: those may be switched off for a bulk load.
QStringList plainMemberIndexes(fb::Attachment &attachment)
{
    fb::Transaction t(attachment);
    // TRIM removes the padding of the fixed-width system name. A null RDB$INDEX_INACTIVE counts as
    // active. An index that is already off is left out, so it is not switched on at the end
    // either.
    fb::Statement query(
        attachment, t,
        QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I WHERE "
                       "I.RDB$RELATION_NAME = 'MEMBER' AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
                       "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE "
                       "C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"));
    fb::ResultSet rows = query.openCursor();
    QStringList names;
    while (rows.fetchNext())
        names << rows.asString(0);
    rows.close();
    t.commit();
    return names;
}

// Activating an index makes Firebird build it anew from the rows in the table.
void setIndexesActive(fb::Attachment &attachment, const QStringList &names, bool active)
{
    for (const QString &name : names) {
        fb::Transaction t(attachment);
        attachment.executeImmediate(
            t, QStringLiteral("ALTER INDEX %1 %2")
                   .arg(name, active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
        // Firebird needs DDL committed before the next statement sees it.
        t.commit();
    }
}

} // namespace

void addBulkMembers(fb::Attachment &attachment, const DemoOptions &options, int totalMembers)
{
    // Returns before any index is touched, so asking for no more members than exist changes
    // nothing.
    if (totalMembers <= options.members)
        return;
    // The name index and the others are built once, sorted, after the rows are in: kept up to
    // date row by row they would cost more than the rows.
    const QStringList indexes = plainMemberIndexes(attachment);
    setIndexesActive(attachment, indexes, false);

    // The XOR gives this load a different sequence from a generator started with the plain seed,
    // yet one still fixed by that seed.
    QRandomGenerator random(options.seed ^ 0xb01d5eedu);
    // Surnames repeat often in a large load, so each distinct one is coded once. An empty code is
    // remembered too, and is stored as null.
    QHash<QString, QString> soundCodes;
    {
        // The block ends the statement and its transaction before the indexes are altered, so
        // neither still holds MEMBER in use.
        fb::Transaction transaction(attachment);
        fb::Statement insert(
            attachment, transaction,
            QStringLiteral(
                "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST4, LAST_NAME_MIXED, "
                "FIRST_NAME_MIXED, MI, CITY_MIXED, STATE, ZIP, COUNTRY, HOME_PHONE, HOME_E_MAIL, "
                "HOME_E_MAIL_UPPER, MEMBER_DIVISION_CODE, MEMBER_TYPE_CODE, MEMBER_STATUS_CODE, "
                "INACTIVE_RECORD, METAPHONE_LAST_NAME, CARD_NUMBER, LOCAL_CODE, CREATE_USER) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'USA', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'KRQ', "
                "'DEMO')"));
        // The counter is the table id and also feeds the member id, card number and e-mail
        // address, which keeps them distinct.
        for (int i = options.members + 1; i <= totalMembers; ++i) {
            const QString last = QString::fromLatin1(pick(random, stems)) +
                                 QString::fromLatin1(pick(random, endings)) +
                                 QString::fromLatin1(pick(random, secondEndings));
            const QString first = QString::fromLatin1(pick(random, largeOfficeFirstNames));
            const Place &place = pick(random, places);
            // IDs continue the small office's picture and never repeat below a billion.
            const QString digits = QStringLiteral("%1").arg(
                100000000 + (qint64(i) * 7919) % 800000000, 9, 10, QLatin1Char('0'));
            // For i = 1001 the digits are 100000000 + 7926919 = 107926919, which gives 107-92-6919
            // and LAST4 6919. The result has nine digits for any i. The product is taken in 64
            // bits because it outgrows an int from about i = 271 000.
            const QString memberId =
                digits.left(3) + u'-' + digits.mid(3, 2) + u'-' + digits.mid(5);
            const QString phone = QStringLiteral("(%1) %2-%3")
                                      .arg(200 + random.bounded(700))
                                      .arg(200 + random.bounded(700))
                                      .arg(random.bounded(10000), 4, 10, QLatin1Char('0'));
            const quint32 statusRoll = random.bounded(100);
            // One roll is tested against rising limits, giving 70 percent A, 8 P, 10 I, 4 S, 5 R
            // and 3 D; a roll of 91 is S.
            const char *status = statusRoll < 70   ? "A"
                                 : statusRoll < 78 ? "P"
                                 : statusRoll < 88 ? "I"
                                 : statusRoll < 92 ? "S"
                                 : statusRoll < 97 ? "R"
                                                   : "D";
            QString email;
            // Three in four members get an address. The apostrophe is dropped from the surname,
            // and the counter separates members of the same name.
            if (random.bounded(4) != 0)
                email = QStringLiteral("%1.%2%3@example.org")
                            .arg(first.toLower(), QString(last).remove(u'\'').toLower())
                            .arg(i);
            auto code = soundCodes.find(last);
            if (code == soundCodes.end())
                code = soundCodes.insert(last,
                                         options.soundCode ? options.soundCode(last) : QString());
            // Status also decides other columns: R makes the member a PENSIONER, and D marks the
            // record inactive. Other members are FULL two times in three, otherwise APPLICANT.
            insert.setValues(
                {i, memberId, memberId.right(4), mixedCase(last), mixedCase(first),
                 QString(QChar(u'A' + int(random.bounded(26)))), QString::fromLatin1(place.city),
                 QString::fromLatin1(place.state), QString::fromLatin1(place.zip), phone,
                 email.isEmpty() ? fb::Value() : fb::Value(email),
                 email.isEmpty() ? fb::Value() : fb::Value(email.toUpper()),
                 QString::fromLatin1(pick(random, divisions)),
                 QString::fromLatin1(status[0] == 'R'    ? "PENSIONER"
                                     : random.bounded(3) ? "FULL"
                                                         : "APPLICANT"),
                 QString::fromLatin1(status), QString(status[0] == 'D' ? u'T' : u'F'),
                 code->isEmpty() ? fb::Value() : fb::Value(*code), QString::number(20000 + i)});
            insert.execute();
        }
        // The ids were assigned by hand, so the generator is moved to the last one; the next id
        // drawn is totalMembers + 1.
        attachment.executeImmediate(
            transaction, QStringLiteral("SET GENERATOR MEMBER_TABLE_ID TO %1").arg(totalMembers));
        transaction.commit();
    }
    setIndexesActive(attachment, indexes, true);
    // The optimizer chooses by the indexes' selectivity, which is stale after a bulk load.
    for (const QString &name : indexes) {
        fb::Transaction t(attachment);
        attachment.executeImmediate(t, QStringLiteral("SET STATISTICS INDEX %1").arg(name));
        t.commit();
    }
}

} // namespace schema::demo
