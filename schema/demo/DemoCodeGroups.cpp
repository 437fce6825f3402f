// The demo office's committees, report codes and directory of outside contacts.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <QDate>

namespace schema::demo {

namespace {

// The default for params lets fixed statements be run without an empty list at the call.
void run(fb::Attachment &a, fb::Transaction &t, const QString &sql,
         const std::vector<fb::Value> &params = {})
{
    a.execute(t, sql, params);
}

} // namespace

// Works in one transaction from codes to the rows that use them: committees, then meetings,
// members and attendance, then the directory with its notes and contacts. A shorter member list
// just gives fewer rows, as the loops below stop at its end.
void loadDemoCodeGroups(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
    std::vector<int> members;
    // Ordering by id makes the choice repeatable on the same data. Positions in this list decide
    // the roles below: 0 to 7 sit on the committee and 8 to 19 get the newsletter. A member whose
    // status is NULL is left out too, because the comparison is then not true.
    for (const fb::Value &v : attachment.queryColumn(
             t, QStringLiteral("SELECT FIRST 24 MEMBER_TABLE_ID FROM MEMBER WHERE "
                               "MEMBER_STATUS_CODE <> 'D' ORDER BY MEMBER_TABLE_ID")))
        members.push_back(v.toInt());

    // The order counts: code rows come before the committees that name them, and SAFETY comes
    // before its offices. The inserts without a column list depend on the number and order of the
    // table's columns, so a changed table means changing them here.
    for (const char *sql :
         {"INSERT INTO COMMITTEE_TYPE_CODE VALUES ('STANDING', 'Standing committee')",
          "INSERT INTO COMMITTEE_TYPE_CODE VALUES ('AD HOC', 'Ad hoc committee')",
          "INSERT INTO COMMITTEE_STATUS_CODE VALUES ('ACTIVE', 'Active')",
          "INSERT INTO COMMITTEE_STATUS_CODE VALUES ('ALTERNATE', 'Alternate')",
          "INSERT INTO MEETING_LOCATION VALUES ('HALL', 'Union hall')",
          "INSERT INTO MEETING_LOCATION VALUES ('ANNEX', 'Training annex')",
          "INSERT INTO CATEGORY_TYPE_CODE VALUES ('MAIL', 'Mailing list')",
          "INSERT INTO CATEGORY_TYPE_CODE VALUES ('POL', 'Political')",
          "INSERT INTO DIRECTORY_TYPE_CODE VALUES ('GOV', 'Government')",
          "INSERT INTO DIRECTORY_TYPE_CODE VALUES ('PRESS', 'Press')",
          "INSERT INTO DIRECTORY_TYPE_CODE VALUES ('VENDOR', 'Supplier')",
          "INSERT INTO CONTACT_TYPE_CODE VALUES ('CALL', 'Telephone call')",
          "INSERT INTO CONTACT_TYPE_CODE VALUES ('MEETING', 'Meeting')",
          "INSERT INTO COMMITTEE (COMMITTEE_CODE, DESCRIPTION, COMMITTEE_TYPE_CODE, SORT_ORDER, "
          "MEETING_INFO) VALUES ('SAFETY', 'Health and safety', 'STANDING', 1, "
          "'Second Tuesday, 7 pm, union hall')",
          "INSERT INTO COMMITTEE (COMMITTEE_CODE, DESCRIPTION, COMMITTEE_TYPE_CODE, SORT_ORDER) "
          "VALUES ('BYLAWS', 'Bylaws review', 'AD HOC', 2)",
          "INSERT INTO COMMITTEE_OFFICE VALUES ('SAFETY', 'CHAIR', 'Chair', '2 years', 1)",
          "INSERT INTO COMMITTEE_OFFICE VALUES ('SAFETY', 'SECRETARY', 'Secretary', '2 years', 1)",
          "UPDATE CATEGORY_CODE SET CATEGORY_TYPE_CODE = 'MAIL'"})
        run(attachment, t, QString::fromLatin1(sql));
    // Has to follow the last statement of the list above, which sets the type of each category to
    // 'MAIL' and would overwrite this one.
    run(attachment, t,
        QStringLiteral("UPDATE CATEGORY_CODE SET CATEGORY_TYPE_CODE = 'POL' WHERE CATEGORY_CODE = "
                       "'PAC'"));

    // Meetings on the second Tuesday of the last four months.
    const QDate today = QDate::currentDate();
    QList<QDate> meetings;
    // Counts from four months back to one, so the list runs from oldest to newest and the current
    // month is left out.
    for (int back = 4; back >= 1; --back) {
        QDate first = today.addMonths(-back);
        // Going to the 1st also evens out the shortened dates addMonths gives, such as 28 February
        // for three months before 31 May.
        first.setDate(first.year(), first.month(), 1);
        // dayOfWeek counts Monday as 1, so Tuesday is 2. The remainder is the number of days to
        // the first Tuesday, and 7 more lead to the second. If the 1st is a Thursday (4), that is
        // 5 + 7 = 12 days, the 13th; if it is a Tuesday, 0 + 7 gives the 8th.
        const QDate tuesday = first.addDays((2 - first.dayOfWeek() + 7) % 7 + 7);
        meetings << tuesday;
        run(attachment, t,
            QStringLiteral("INSERT INTO MEETING (COMMITTEE_CODE, MEETING_DATE, LOCATION_CODE) "
                           "VALUES ('SAFETY', ?, 'HALL')"),
            {tuesday});
    }
    static const char *const attendance[] = {"P", "P", "A", "E"};
    for (size_t i = 0; i < members.size() && i < 8; ++i) {
        // The first two members take the offices added to COMMITTEE_OFFICE above and the others
        // have NULL. The membership starts on the oldest meeting, so no attendance row below lies
        // before it.
        run(attachment, t,
            QStringLiteral("INSERT INTO MEMBER_COMMITTEE (COMMITTEE_CODE, MEMBER_TABLE_ID, "
                           "COMMITTEE_STATUS_CODE, OFFICE_CODE, MEMBER_DATE) VALUES ('SAFETY', "
                           "?, 'ACTIVE', ?, ?)"),
            {members[i],
             i == 0 ? fb::Value(QStringLiteral("CHAIR"))
                    : (i == 1 ? fb::Value(QStringLiteral("SECRETARY")) : fb::Value()),
             meetings.first()});
        // The pattern shifts by one place per member: member 0 gets P, P, A, E and member 1 gets
        // P, A, E, P. Over the four meetings each member has two P, one A and one E.
        for (int m = 0; m < meetings.size(); ++m)
            run(attachment, t,
                QStringLiteral("INSERT INTO MEMBER_MEETING (COMMITTEE_CODE, MEMBER_TABLE_ID, "
                               "MEETING_DATE, ATTENDANCE_CODE) VALUES ('SAFETY', ?, ?, ?)"),
                {members[i], meetings[m], QString::fromLatin1(attendance[(i + size_t(m)) % 4])});
    }
    // Starts where the committee members stop, so the two groups do not overlap; with eight
    // members or fewer nothing is added.
    for (size_t i = 8; i < members.size() && i < 20; ++i)
        run(attachment, t,
            QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (?, "
                           "'NEWSLETTER')"),
            {members[i]});

    struct Entry
    {
        // The entries below are filled in by position, so the field order must match them.
        const char *listing, *type, *last, *first, *organization, *phone, *mail, *city;
    };
    static const Entry entries[] = {
        {"MAYOR", "GOV", "HARTLEY", "JOAN", "CITY OF PORTSIDE", "5550101200",
         "MAYOR@PORTSIDE.EXAMPLE", "PORTSIDE"},
        {"LABOR DESK", "PRESS", "OKAFOR", "DANIEL", "PORTSIDE DAILY NEWS", "5550104410",
         "LABORDESK@DAILY.EXAMPLE", "PORTSIDE"},
        {"PRINTER", "VENDOR", "LINDQVIST", "MARTA", "HARBOUR PRINT SHOP", "5550107781", "",
         "BAYVIEW"},
        {"STATE REP", "GOV", "ALVAREZ", "RUBEN", "STATE HOUSE DISTRICT 12", "5550102290",
         "RALVAREZ@STATEHOUSE.EXAMPLE", "CAPITAL CITY"},
        {"RADIO", "PRESS", "", "", "KPRT COMMUNITY RADIO", "5550109932", "NEWS@KPRT.EXAMPLE",
         "PORTSIDE"},
        {"CATERER", "VENDOR", "NGUYEN", "TAM", "DOCKSIDE CATERING", "5550103345", "", "PORTSIDE"}};
    int key = 0;
    for (const Entry &e : entries) {
        // Ids are numbered by hand from 1, so the note, contact and category rows can refer to the
        // entry without reading its id back. The same number also varies the address: 112 for the
        // first entry, 172 for the sixth.
        ++key;
        run(attachment, t,
            QStringLiteral(
                "INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, LISTING_CODE, "
                "DIRECTORY_TYPE_CODE, LAST_NAME, FIRST_NAME, ORGANIZATION, VOICE_PHONE, "
                "E_MAIL, ADDRESS_1, CITY, STATE, ZIP, UNLISTED_VOICE_PHONE) VALUES (?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, 'CA', '94000', 'F')"),
            {key, QString::fromLatin1(e.listing), QString::fromLatin1(e.type),
             QString::fromLatin1(e.last), QString::fromLatin1(e.first),
             QString::fromLatin1(e.organization), QString::fromLatin1(e.phone),
             QString::fromLatin1(e.mail), QStringLiteral("%1 HARBOR WAY").arg(100 + key * 12),
             QString::fromLatin1(e.city)});
        // Entries 1, 3 and 5 join the category: MAYOR, PRINTER and RADIO.
        if (key % 2 == 1)
            run(attachment, t,
                QStringLiteral("INSERT INTO DIRECTORY_CODE (CATEGORY_CODE, DIRECTORY_TABLE_ID) "
                               "VALUES ('PAC', ?)"),
                {key});
        // Dates step back with the key: entry 2 has its note 18 days ago and its call, below, 10
        // days ago, so the call is always the later of the two.
        run(attachment, t,
            QStringLiteral("INSERT INTO DIRECTORY_NOTE (DIRECTORY_NOTE_TABLE_ID, "
                           "DIRECTORY_TABLE_ID, NOTE_DATE, NOTE) VALUES (NEXT VALUE FOR "
                           "DIRECTORY_NOTE_TABLE_ID, ?, ?, 'Added to the contact list.')"),
            {key, QDateTime(today.addDays(-key * 9), QTime(10, 0))});
        // The call belongs to the directory entry alone; the member and grievance ids are written
        // as 0, not NULL.
        run(attachment, t,
            QStringLiteral(
                "INSERT INTO CONTACT (CONTACT_TABLE_ID, DIRECTORY_TABLE_ID, "
                "MEMBER_TABLE_ID, GRIEVANCE_TABLE_ID, CONTACT_TYPE_CODE, CONTACT_DATE, "
                "CONTACT_NOTE) VALUES (NEXT VALUE FOR CONTACT_TABLE_ID, ?, 0, 0, 'CALL', "
                "?, 'Introductory call.')"),
            {key, QDateTime(today.addDays(-key * 5), QTime(14, 30))});
    }
    // The hand-numbered ids did not draw on the sequence, so it is set from the last key used. The
    // number goes into the text because this statement takes no parameters.
    run(attachment, t,
        QStringLiteral("ALTER SEQUENCE DIRECTORY_TABLE_ID RESTART WITH %1").arg(key));
    t.commit();
}

} // namespace schema::demo
