// The demo office's course requirements: the courses two offshore employers require per vessel,
// rating and list, an equivalent they accept, the course catalogue and the courses a dozen
// offshore members hold (some current, one expired, some missing).

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <QDate>

namespace schema::demo {

namespace demo_courses {

// One row of the course catalogue. The code is the key that the requirements and the members'
// courses below refer to by plain text, so renaming one means changing it there too.
struct Course
{
    const char *code;
    const char *description;
    // Years until the course lapses; 0 stands for no expiry and is stored as NULL, not as 0.
    int expiryYears;
};

const Course courses[] = {{"BST", "Basic safety training", 5},
                          {"AFF", "Advanced fire fighting", 5},
                          {"VPDSD", "Vessel personnel with designated security duties", 0},
                          {"MEDPIC", "Medical care provider", 5},
                          {"TANKPIC", "Tankerman person in charge", 5},
                          {"ECDIS", "Electronic chart display", 0}};

// One course asked for on one vessel in one rating. Several rows with the same employer, vessel
// and rating add up to the full set of courses for that place.
struct Requirement
{
    const char *employer;
    const char *vessel;
    const char *rating;
    const char *course;
    // The dispatch list the row is for: "ALL", or a list name such as "CE", which is added to
    // BOOK_NAME below.
    const char *list;
};

// Each course here is also in the catalogue above. An AB on PACIFIC STAR, for example, has BST and
// TANKPIC under "ALL" and VPDSD under "CE" only.
const Requirement requirements[] = {{"PACTANK", "PACIFIC STAR", "AB", "BST", "ALL"},
                                    {"PACTANK", "PACIFIC STAR", "AB", "TANKPIC", "ALL"},
                                    {"PACTANK", "PACIFIC STAR", "AB", "VPDSD", "CE"},
                                    {"PACTANK", "PACIFIC STAR", "OS", "BST", "ALL"},
                                    {"PACTANK", "PACIFIC STAR", "CHIEF MATE", "BST", "ALL"},
                                    {"PACTANK", "PACIFIC STAR", "CHIEF MATE", "MEDPIC", "ALL"},
                                    {"PACTANK", "PACIFIC STAR", "CHIEF MATE", "ECDIS", "ALL"},
                                    {"NORSEALIFT", "NORTHERN LIGHT", "AB", "BST", "ALL"},
                                    {"NORSEALIFT", "NORTHERN LIGHT", "AB", "AFF", "ALL"},
                                    {"NORSEALIFT", "NORTHERN LIGHT", "OS", "BST", "ALL"}};

} // namespace demo_courses

// Writes vessels, lists, catalogue, requirements and the members' courses in one transaction,
// which is committed only after the last row. The dates count from today, so the mix of current
// and expired courses stays the same whenever the demo is built.
void loadDemoCourses(fb::Attachment &attachment, const DemoOptions &)
{
    using namespace demo_courses;
    fb::Transaction transaction(attachment);
    // Vessels and lists may already be there from other demo data, so they are matched on their
    // keys and updated; the equivalent is a plain insert with an id from its sequence.
    for (const char *sql :
         {"UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION, "
          "INACTIVE_VESSEL) VALUES ('NORSEALIFT', 'NORTHERN LIGHT', 'Northern Light', 'F') "
          "MATCHING (EMPLOYER_CODE, VESSEL_CODE)",
          "UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION, "
          "INACTIVE_VESSEL) VALUES ('NORSEALIFT', 'ARCTIC TERN', 'Arctic Tern', 'F') "
          "MATCHING (EMPLOYER_CODE, VESSEL_CODE)",
          "UPDATE OR INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION) VALUES ('CE', 'Company "
          "employees') MATCHING (BOOK_NAME)",
          // The same description as the dispatch lists give it: the general list.
          "UPDATE OR INSERT INTO BOOK_NAME (BOOK_NAME, BOOK_DESCRIPTION) VALUES ('OTB', "
          "'Offshore general list') MATCHING (BOOK_NAME)",
          "INSERT INTO COURSE_EQUIVALENTS (COURSE_EQUIVALENTS_TABLE_ID, EMPLOYER_CODE, "
          "VESSEL_CODE, RATING_CODE, COURSE_CODE, ALT_COURSE_CODE) VALUES (NEXT VALUE FOR "
          "COURSE_EQUIVALENTS_TABLE_ID, 'NORSEALIFT', 'NORTHERN LIGHT', 'AB', 'AFF', 'MEDPIC')"})
        attachment.execute(transaction, QString::fromLatin1(sql));

    // Prepared once and executed per row with new values, as are the two statements further down.
    fb::Statement course(attachment, transaction,
                         QStringLiteral("UPDATE OR INSERT INTO COURSE_CODE (COURSE_CODE, "
                                        "COURSE_DESCRIPTION, EXPIRY_YEARS) VALUES (?, ?, ?) "
                                        "MATCHING (COURSE_CODE)"));
    for (const Course &c : courses) {
        // BST is stored with 5 years, VPDSD with NULL. A plain 0 would read as a period of no
        // years instead of no expiry.
        course.setValues(
            {QString::fromLatin1(c.code), QString::fromLatin1(c.description),
             c.expiryYears > 0 ? fb::Value(std::int16_t(c.expiryYears)) : fb::Value()});
        course.execute();
    }
    fb::Statement requirement(
        attachment, transaction,
        QStringLiteral("INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, "
                       "RATING_CODE, COURSE_CODE, DISPATCH_LIST) VALUES (?, ?, ?, ?, ?)"));
    for (const Requirement &r : requirements) {
        // The values go in by position, so their order must follow the column list of the INSERT.
        requirement.setValues({QString::fromLatin1(r.employer), QString::fromLatin1(r.vessel),
                               QString::fromLatin1(r.rating), QString::fromLatin1(r.course),
                               QString::fromLatin1(r.list)});
        requirement.execute();
    }

    // A dozen offshore members: every one has basic safety (the fourth an expired one), every
    // other one fire fighting, every third the tankerman course.
    const std::vector<fb::Value> members = attachment.queryColumn(
        transaction, QStringLiteral("SELECT FIRST 12 MEMBER_TABLE_ID FROM MEMBER WHERE "
                                    "MEMBER_DIVISION_CODE = '1' ORDER BY MEMBER_TABLE_ID"));
    fb::Statement held(attachment, transaction,
                       QStringLiteral("INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, "
                                      "DATE_COMPLETED, LOCATION_CODE, PASS_FAIL, USER_ID) VALUES "
                                      "(?, ?, ?, 'PINEY POINT', 'P', 'DEMO')"));
    const QDate today = QDate::currentDate();
    // The index is a signed int because it goes into a negative month count below. With fewer than
    // twelve members the loop simply ends earlier.
    for (int i = 0; i < int(members.size()); ++i) {
        const int member = members[size_t(i)].toInt();
        // Completion dates are spread five months apart: 3 months ago for the first member, 18 for
        // the fourth, 58 for the twelfth. That keeps the last one just inside the five years of
        // BST; a larger step or a longer list would make more courses expire.
        const QDate completed = today.addMonths(-(3 + 5 * i));
        // Index 3 is the fourth member: six years ago is a year past the five-year limit. Only
        // this course uses the old date; the same member's TANKPIC is 18 months old and still
        // current.
        held.setValues({member, QStringLiteral("BST"),
                        QDateTime(i == 3 ? today.addYears(-6) : completed, QTime(9, 0))});
        held.execute();
        // Indexes 0, 2, 4 and so on. Member 1 therefore holds BST alone, while members 0 and 6
        // hold BST, AFF and TANKPIC.
        if (i % 2 == 0) {
            held.setValues({member, QStringLiteral("AFF"), QDateTime(completed, QTime(9, 0))});
            held.execute();
        }
        // Indexes 0, 3, 6 and 9. VPDSD, MEDPIC and ECDIS are given to nobody here, so requirements
        // naming them show up as missing.
        if (i % 3 == 0) {
            held.setValues({member, QStringLiteral("TANKPIC"), QDateTime(completed, QTime(9, 0))});
            held.execute();
        }
    }
    transaction.commit();
}

} // namespace schema::demo
