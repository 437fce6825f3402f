// The demo office's political divisions and officials, union events, offices and skills with
// their members, and one organising drive with occurrences and attendance.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <QDate>
#include <QDateTime>

namespace schema::demo {

namespace {

// Builds a small, linked set of organising data in one pass. Fixed SQL first creates the codes,
// divisions, offices, skills, work locations and two events; parameterised statements then attach
// members already in the database to those codes. Which member gets which rows depends only on the
// member's position in one list read at the start, so the result is repeatable for the same member
// table. Every statement goes through a thin helper on the same transaction, and a single commit
// at the end keeps the whole load.
void organisingRun(fb::Attachment &a, fb::Transaction &t, const QString &sql,
                   const std::vector<fb::Value> &params = {})
{
    // Values bind to the question marks in order; the fixed statements have none and rely on the
    // empty default.
    a.execute(t, sql, params);
}

} // namespace

// MEMBER must already be filled, because members are only read here and never created. With no
// members, the fixed rows and the five drive meetings are still written, and each member loop runs
// zero times. The options parameter is unnamed, so no option changes this data.
void loadDemoOrganising(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
    // The position in this list, not the id, decides what a member receives in the loops below;
    // changing the query's order or limit reshuffles all of it.
    std::vector<int> members;
    // Descending ids put the highest one at index 0. A member whose status is NULL is left out
    // too, since NULL <> 'D' is not true in SQL.
    for (const fb::Value &v : attachment.queryColumn(
             t, QStringLiteral("SELECT FIRST 30 MEMBER_TABLE_ID FROM MEMBER WHERE "
                               "MEMBER_STATUS_CODE <> 'D' ORDER BY MEMBER_TABLE_ID DESC")))
        members.push_back(v.toInt());

    // Order matters: a code comes before the rows that name it, such as division 36 before its
    // representative and the event types before the events. Statements without a column list
    // depend on the table's column count and order, so a column added to one of those tables
    // breaks them. Event dates count back from the day of loading.
    for (const char *sql : {
             "INSERT INTO COUNTRY VALUES ('US', 'United States')",
             "INSERT INTO COUNTRY VALUES ('CA', 'Canada')",
             "INSERT INTO POLITICAL_DIVISION_TYPE VALUES ('US', 'WA', 'HOUSE', "
             "'Legislative district')",
             "INSERT INTO POLITICAL_DIVISION_TYPE VALUES ('US', 'WA', 'CONG', "
             "'Congressional district')",
             "INSERT INTO POLITICAL_DIVISION VALUES ('US', 'WA', 'HOUSE', '36', 'District 36')",
             "INSERT INTO POLITICAL_DIVISION VALUES ('US', 'WA', 'HOUSE', '43', 'District 43')",
             "INSERT INTO POLITICAL_DIVISION VALUES ('US', 'WA', 'CONG', '7', 'District 7')",
             "INSERT INTO POLITICAL_DIVISION VALUES ('US', 'WA', 'CONG', '9', 'District 9')",
             "INSERT INTO OFFICIAL (COUNTRY_CODE, DESCRIPTION, REP_LAST_NAME, REP_FIRST_NAME, "
             "REP_CITY, REP_STATE) VALUES ('US', 'Secretary of Labor', 'HOLLOWAY', 'JUNE', "
             "'WASHINGTON', 'DC')",
             "INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DESCRIPTION, REP_LAST_NAME, "
             "REP_FIRST_NAME, REP_CITY, REP_STATE, REP_PHONE) VALUES ('US', 'WA', 'Governor', "
             "'MARSH', 'ELLIS', 'OLYMPIA', 'WA', '360-555-0100')",
             "INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DIVISION_TYPE_CODE, DIVISION_CODE, "
             "DESCRIPTION, REP_LAST_NAME, REP_FIRST_NAME, REP_E_MAIL) VALUES ('US', 'WA', 'HOUSE', "
             "'36', 'State Representative', 'QUINTERO', 'ROSA', 'rquintero@example.org')",
             "INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DIVISION_TYPE_CODE, DIVISION_CODE, "
             "DESCRIPTION, REP_LAST_NAME, REP_FIRST_NAME) VALUES ('US', 'WA', 'CONG', '7', "
             "'Representative', 'ABERNATHY', 'COLE')",
             "INSERT INTO EVENT_TYPE_CODE VALUES ('MEETING', 'Membership meeting')",
             "INSERT INTO EVENT_TYPE_CODE VALUES ('RALLY', 'Rally')",
             "INSERT INTO EVENT_TYPE_CODE VALUES ('ORGANIZE', 'Organising drive')",
             "INSERT INTO MEMBER_EVENT_STATUS_CODE VALUES ('Called', 'Called, talked')",
             "INSERT INTO MEMBER_EVENT_STATUS_CODE VALUES ('Visited', 'House visit made')",
             "INSERT INTO MEMBER_EVENT_STATUS_CODE VALUES ('Signed', 'Signed a card')",
             "INSERT INTO OFFICE_TYPE_CODE VALUES ('ELECTED', 'Elected office')",
             "INSERT INTO OFFICE_TYPE_CODE VALUES ('APPOINTED', 'Appointed office')",
             "INSERT INTO OFFICE (OFFICE_CODE, DESCRIPTION, OFFICE_TYPE_CODE, TERM, NO_OCCUPANTS, "
             "SORT_ORDER) VALUES ('PRES', 'President', 'ELECTED', '3 years', 1, 1)",
             "INSERT INTO OFFICE (OFFICE_CODE, DESCRIPTION, OFFICE_TYPE_CODE, TERM, NO_OCCUPANTS, "
             "SORT_ORDER) VALUES ('SECTREAS', 'Secretary-Treasurer', 'ELECTED', '3 years', 1, 2)",
             "INSERT INTO OFFICE (OFFICE_CODE, DESCRIPTION, OFFICE_TYPE_CODE, TERM, NO_OCCUPANTS, "
             "SORT_ORDER) VALUES ('TRUSTEE', 'Trustee', 'ELECTED', '3 years', 3, 3)",
             "INSERT INTO OFFICE (OFFICE_CODE, DESCRIPTION, OFFICE_TYPE_CODE, TERM, NO_OCCUPANTS, "
             "SORT_ORDER) VALUES ('SGTARMS', 'Sergeant at arms', 'APPOINTED', '1 year', 1, 4)",
             "INSERT INTO SKILL_TYPE_CODE VALUES ('TRADE', 'Trade skill')",
             "INSERT INTO SKILL_TYPE_CODE VALUES ('SAFETY', 'Safety certificate')",
             "INSERT INTO SKILL (SKILL_CODE, DESCRIPTION, SKILL_TYPE_CODE) VALUES ('WELD', "
             "'Welding', 'TRADE')",
             "INSERT INTO SKILL (SKILL_CODE, DESCRIPTION, SKILL_TYPE_CODE) VALUES ('RIGGING', "
             "'Rigging', 'TRADE')",
             "INSERT INTO SKILL (SKILL_CODE, DESCRIPTION, SKILL_TYPE_CODE) VALUES ('FIRSTAID', "
             "'First aid and CPR', 'SAFETY')",
             "INSERT INTO WORK_LOCATION (BUILDING_CODE, DESCRIPTION, CITY) VALUES ('PIER91', "
             "'Pier 91 warehouse', 'SEATTLE')",
             "INSERT INTO WORK_LOCATION (BUILDING_CODE, DESCRIPTION, CITY) VALUES ('T5', "
             "'Terminal 5', 'SEATTLE')",
             "INSERT INTO UNION_EVENT (EVENT_CODE, DESCRIPTION, EVENT_TYPE_CODE, EVENT_DATE) "
             "VALUES ('SPRING DRIVE', 'Pier 91 warehouse campaign', 'ORGANIZE', "
             "CURRENT_DATE - 20)",
             "INSERT INTO UNION_EVENT (EVENT_CODE, DESCRIPTION, EVENT_TYPE_CODE, EVENT_DATE, "
             "EVENT_NOTES) VALUES ('LABOR DAY PICNIC', 'Labor Day picnic at the hall', 'MEETING', "
             "CURRENT_DATE - 90, 'Families welcome; bring a dish.')",
         })
        organisingRun(attachment, t, QString::fromLatin1(sql));

    // The index bands overlap on purpose of coverage: 0 to 7 get a division, 0 to 5 the picnic, 6
    // to 17 the drive and 0 to 9 a skill. Member 7, for example, has a division, a skill and a
    // place in the drive. A shorter list simply leaves the later bands partly or wholly empty.
    for (size_t i = 0; i < members.size(); ++i) {
        const int member = members[i];
        // Even positions go to district 36 and odd ones to 43, four members each when all eight
        // exist.
        if (i < 8)
            organisingRun(attachment, t,
                          QStringLiteral("INSERT INTO MEMBER_DIVISION (MEMBER_TABLE_ID, "
                                         "COUNTRY_CODE, STATE_CODE, DIVISION_TYPE_CODE, "
                                         "DIVISION_CODE) VALUES (?, 'US', 'WA', 'HOUSE', ?)"),
                          {member, QString::fromLatin1(i % 2 ? "43" : "36")});
        // The attendee count cycles 1, 2, 3, so six members bring twelve people in total.
        if (i < 6)
            organisingRun(attachment, t,
                          QStringLiteral("INSERT INTO MEMBER_EVENT (EVENT_CODE, MEMBER_TABLE_ID, "
                                         "EVENT_ATTENDANCE_CODE, ATTENDEE_COUNT) VALUES ('LABOR "
                                         "DAY PICNIC', ?, 'Y', ?)"),
                          {member, int(i % 3) + 1});
        // Starts where the picnic band ends, so no member is entered for both events.
        if (i >= 6 && i < 18) {
            // A member may already have a work row, so this one replaces the building of a row
            // matched by member instead of adding a second.
            organisingRun(attachment, t,
                          QStringLiteral("UPDATE OR INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID, "
                                         "BUILDING_CODE) VALUES (?, ?) MATCHING (MEMBER_TABLE_ID)"),
                          {member, QString::fromLatin1(i % 2 ? "PIER91" : "T5")});
            // Position modulo 4 picks the status: 6 gives Visited, 7 Signed, 8 No Contact, 9
            // Called. Buildings alternate by the same parity, so members at T5 are No Contact or
            // Visited and those at PIER91 are Called or Signed.
            static const char *const statuses[] = {"No Contact", "Called", "Visited", "Signed"};
            organisingRun(attachment, t,
                          QStringLiteral("INSERT INTO MEMBER_EVENT (EVENT_CODE, MEMBER_TABLE_ID, "
                                         "MEMBER_EVENT_STATUS_CODE) VALUES ('SPRING DRIVE', ?, ?)"),
                          {member, QString::fromLatin1(statuses[i % 4])});
        }
        // Modulo 3 over ten members gives four welders (0, 3, 6, 9), three riggers and three with
        // first aid.
        if (i < 10)
            organisingRun(attachment, t,
                          QStringLiteral("INSERT INTO MEMBER_SKILL (SKILL_CODE, MEMBER_TABLE_ID) "
                                         "VALUES (?, ?)"),
                          {QString::fromLatin1(i % 3 == 0   ? "WELD"
                                               : i % 3 == 1 ? "RIGGING"
                                                            : "FIRSTAID"),
                           member});
    }
    // One entry per office holder; TRUSTEE stands three times to fill the three occupants its
    // OFFICE row allows.
    static const char *const offices[] = {"PRES", "SECTREAS", "TRUSTEE", "TRUSTEE", "TRUSTEE"};
    // Officers come from positions 20 to 24, clear of the bands above, or from their own index
    // when the list is too short. With 22 members, the first two are 20 and 21 and the rest 2, 3
    // and 4, so nobody holds two offices. Terms start on 1 July of last year.
    for (size_t i = 0; i < members.size() && i < 5; ++i)
        organisingRun(attachment, t,
                      QStringLiteral("INSERT INTO MEMBER_OFFICE (OFFICE_CODE, MEMBER_TABLE_ID, "
                                     "SORT_ORDER, START_DATE) VALUES (?, ?, ?, ?)"),
                      {QString::fromLatin1(offices[i]),
                       members[20 + i < members.size() ? 20 + i : i], int(i) + 1,
                       QDate(QDate::currentDate().year() - 1, 7, 1)});

    // The drive meets twice a week at the hall; the first two meetings have attendance.
    const QDate first = QDate::currentDate().addDays(-14);
    // Days 0, 3, 6, 9 and 12 give five meetings, from 14 days ago to 2 days ago, all in the past.
    // Only the first has a note; the others store NULL.
    for (int day = 0; day < 14; day += 3)
        organisingRun(
            attachment, t,
            QStringLiteral("INSERT INTO EVENT_OCCURRENCE (EVENT_CODE, EVENT_DATE, "
                           "LOCATION_CODE, EVENT_NOTE) VALUES ('SPRING DRIVE', ?, "
                           "'HALL', ?)"),
            {first.addDays(day), day == 0 ? fb::Value(QStringLiteral("Kick-off")) : fb::Value()});
    // Takes the first six members of the drive band. Days 0 and 3 must stay among the meeting days
    // generated above, so that event, date and location match an occurrence. An N falls where
    // position plus day divides by 4: member 8 misses the first meeting and member 9 the second (9
    // + 3 = 12).
    for (size_t i = 6; i < members.size() && i < 12; ++i)
        for (int day : {0, 3})
            organisingRun(attachment, t,
                          QStringLiteral(
                              "INSERT INTO MEMBER_EVENT_ATTENDANCE (EVENT_CODE, EVENT_DATE, "
                              "LOCATION_CODE, MEMBER_TABLE_ID, INVITE, ATTENDANCE_CODE, "
                              "START_TIME_STAMP) VALUES ('SPRING DRIVE', ?, 'HALL', ?, 'Y', ?, ?)"),
                          {first.addDays(day), members[i],
                           QString::fromLatin1((i + size_t(day)) % 4 ? "Y" : "N"),
                           QDateTime(first.addDays(day), QTime(18, 30))});
    // An exception in any statement above skips this line, so a partly loaded set is never
    // committed here.
    t.commit();
}

} // namespace schema::demo
