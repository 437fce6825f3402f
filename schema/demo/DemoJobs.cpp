// The demo office's dispatch lists, trade routes, reasons for leave, a few more vessels and the
// open job requests of its employers (offshore, company and port relief), so the Available Jobs
// list and the dispatch dialogs show something.

#include "schema/demo/DemoGroups.h"

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDate>

namespace schema::demo {

// Reference rows go in first, then the job requests that name them. The reference rows use UPDATE
// OR INSERT, which without a MATCHING clause goes by the primary key, so a code that already
// exists is updated instead of duplicated. The requests are plain inserts with the fixed ids 1 to
// 7, so a second run would try to add the same ids again.
void loadDemoJobs(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction transaction(attachment);
    // The requests below use the three vessels, the route TPAC and the reason AC from this list,
    // so renaming a code means changing it there too. PACIFIC STAR is not added here and has to
    // come from an earlier loader. The closing UPDATE only changes an existing employer and does
    // nothing if that row is absent.
    const char *const rows[] = {
        "UPDATE OR INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION, INACTIVE_RECORD, "
        "EXPIRE_MONTHS) VALUES ('OTB', 'Offshore general list', 'F', 6)",
        "UPDATE OR INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION, INACTIVE_RECORD, "
        "EXPIRE_MONTHS) VALUES ('CE', 'Company employees', 'F', 12)",
        "UPDATE OR INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION, INACTIVE_RECORD, "
        "EXPIRE_MONTHS) VALUES ('PERMIT', 'Permit list', 'F', 6)",
        "UPDATE OR INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION, INACTIVE_RECORD, "
        "EXPIRE_MONTHS) VALUES ('RELIEF', 'Relief list', 'F', 0)",
        "UPDATE OR INSERT INTO TRADE_ROUTE (TRADE_ROUTE_CODE, TRADE_ROUTE_DESCRIPTION) VALUES "
        "('TPAC', 'Trans-Pacific')",
        "UPDATE OR INSERT INTO TRADE_ROUTE (TRADE_ROUTE_CODE, TRADE_ROUTE_DESCRIPTION) VALUES "
        "('GULF', 'Gulf coastal')",
        "UPDATE OR INSERT INTO TERMINATION_REASON (TERMINATION_REASON_CODE, "
        "TERMINATION_REASON_DESCRIPTION) VALUES ('AC', 'Assignment Complete')",
        "UPDATE OR INSERT INTO TERMINATION_REASON (TERMINATION_REASON_CODE, "
        "TERMINATION_REASON_DESCRIPTION) VALUES ('V', 'Vacation')",
        "UPDATE OR INSERT INTO TERMINATION_REASON (TERMINATION_REASON_CODE, "
        "TERMINATION_REASON_DESCRIPTION) VALUES ('LOA', 'LOA')",
        "UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION, "
        "INACTIVE_VESSEL, PROPULSION_TYPE) VALUES ('NORSEALIFT', 'NORTHERN LIGHT', 'Northern "
        "Light', 'F', 'DIESEL')",
        "UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION, "
        "INACTIVE_VESSEL, PROPULSION_TYPE) VALUES ('GULFMAR', 'GULF PRIDE', 'Gulf Pride', 'F', "
        "'STEAM')",
        "UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION, "
        "INACTIVE_VESSEL, PROPULSION_TYPE) VALUES ('GULFMAR', 'GULF SPIRIT', 'Gulf Spirit', 'F', "
        "'DIESEL')",
        "UPDATE EMPLOYER SET COMPANY_REQUEST_REQUIRED = 'T' WHERE EMPLOYER_CODE = 'NORSEALIFT'",
    };
    for (const char *sql : rows)
        attachment.executeImmediate(transaction, QString::fromLatin1(sql));

    // One job request in short form; the text fields point at string literals, so nothing is owned
    // or freed.
    struct Request
    {
        int id;
        const char *employer, *vessel, *rating, *port, *type;
        // The start is an offset from today, not a date.
        int startInDays, duration;
        // Flags are the text "T" or "F", exactly as the columns store them.
        const char *flyOut, *pro, *availability, *notes;
        // Numbers for the first, second and day watch, which are non-zero only in the port relief
        // rows.
        int first, second, day;
    };
    // The values are matched to the fields by position. Many neighbouring fields are plain text,
    // so two swapped entries would still compile and end up in the wrong columns.
    const Request requests[] = {
        {1, "PACTANK", "PACIFIC STAR", "AB", "SEA", "ROTARY", 5, 60, "T", "F", "PORT",
         "Join in Tacoma, crew change on arrival", 0, 0, 0},
        {2, "PACTANK", "PACIFIC STAR", "OS", "SEA", "RELIEF", 9, 30, "F", "F", "ALL",
         "Relieving for family leave", 0, 0, 0},
        {3, "NORSEALIFT", "NORTHERN LIGHT", "MASTER", "ORF", "COMPANY", 14, 90, "T", "F", "PORT",
         "Company employee rotation", 0, 0, 0},
        {4, "GULFMAR", "GULF PRIDE", "CHIEF ENG", "HOU", "LOA", 3, 45, "F", "F", "UNAPPROVED",
         "Chief engineer on leave of absence", 0, 0, 0},
        {5, "GULFMAR", "GULF SPIRIT", "AB", "HOU", "CE RELIEF", 7, 21, "F", "F", "ALL",
         "Company relief", 0, 0, 0},
        {6, "PACTANK", "PACIFIC STAR", "AB", "SEA", "PRO", 2, 1, "F", "T", "PORT",
         "Port relief at pier 91", 1, 1, 2},
        {7, "GULFMAR", "GULF PRIDE", "AB", "HOU", "PRO", 4, 1, "F", "T", "PORT",
         "Port relief, shipyard berth", 0, 2, 1},
    };
    // Prepared once and executed for each request. Of the 23 columns, 20 are bound and three are
    // fixed: each request is active, asks for one position and has none filled.
    fb::Statement insert(
        attachment, transaction,
        QStringLiteral("INSERT INTO JOB_REQUEST (JOB_REQUEST_TABLE_ID, JOB_REQUEST_ID, "
                       "EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, PORT_CODE, JOB_TYPE_CODE, "
                       "REQUEST_DATE, START_DATE, JOB_DURATION, FLY_OUT, PRO_FLAG, "
                       "JOB_AVAILABILITY_STATUS, JOB_NOTES, FIRST_WATCH, SECOND_WATCH, DAY_WATCH, "
                       "REQUEST_STATUS_CODE, POSITIONS_REQUESTED, POSITIONS_FILLED, DOCK, "
                       "TRADE_ROUTE_CODE, TERMINATION_REASON_CODE) VALUES (?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'ACTIVE', 1, 0, ?, ?, ?)"));
    // Read once, so the rows share one day even if the load runs past midnight. Dates relative to
    // today keep the starts in the future whenever the database is built.
    const QDate base = QDate::currentDate();
    for (const Request &r : requests) {
        // Compares the text; == would compare two pointers.
        const bool pro = qstrcmp(r.pro, "T") == 0;
        // The order must follow the column list, with dock, route and reason last. Request 6 is a
        // port relief: it gets number 5006, a start two days from now, a dock, and nulls for route
        // and reason. Request 4 gets 5004, no dock, and TPAC and AC.
        insert.setValues({r.id,
                          5000 + r.id,
                          QString::fromLatin1(r.employer),
                          QString::fromLatin1(r.vessel),
                          QString::fromLatin1(r.rating),
                          QString::fromLatin1(r.port),
                          QString::fromLatin1(r.type),
                          QDateTime(base.addDays(-3), QTime(9, 0)),
                          QDateTime(base.addDays(r.startInDays), QTime(0, 0)),
                          r.duration,
                          QString::fromLatin1(r.flyOut),
                          QString::fromLatin1(r.pro),
                          QString::fromLatin1(r.availability),
                          QString::fromLatin1(r.notes),
                          r.first,
                          r.second,
                          r.day,
                          pro ? fb::Value(QStringLiteral("Pier 91")) : fb::Value(),
                          pro ? fb::Value() : fb::Value(QStringLiteral("TPAC")),
                          pro ? fb::Value() : fb::Value(QStringLiteral("AC"))});
        insert.execute();
    }
    transaction.commit();
}

} // namespace schema::demo
