// The demo office's training: two programmes with a few class types, this year's classes with
// their weekly sessions and rosters, and the code tables the class form offers.

#include "schema/DatabaseBuilder.h"
#include "schema/demo/DemoGroups.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDate>
#include <QTime>

namespace schema::demo {

namespace {

struct DemoClass
{
    const char *sequence;
    const char *type;
    const char *code;
    int startMonth; ///< of the current year
    int weeks;
    int weekday; ///< Qt's: 1 Monday ... 7 Sunday
    int secondWeekday;
    QTime start;
    QTime end;
    const char *schedule;
    const char *location;
    const char *instructor;
    bool complete;
};

} // namespace

void loadDemoEducation(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction transaction(attachment);
    const auto run = [&](const char *sql, const std::vector<fb::Value> &params) {
        attachment.execute(transaction, QString::fromLatin1(sql), params);
    };
    for (const auto &[code, description] :
         {std::pair{"HALL-A", "Union hall, room A"}, std::pair{"HALL-B", "Union hall, room B"},
          std::pair{"YARD", "Training yard"}})
        run("INSERT INTO MEETING_LOCATION (LOCATION_CODE, DESCRIPTION) VALUES (?, ?)",
            {code, description});
    for (const auto &[name, city, phone] : {std::tuple{"Ruth Calder", "Harbour City", "555-0141"},
                                            std::tuple{"Owen Pryce", "Harbour City", "555-0178"},
                                            std::tuple{"Lena Marsh", "Eastport", "555-0193"}})
        run("INSERT INTO INSTRUCTOR (INSTRUCTOR_NAME, CITY, PHONE) VALUES (?, ?, ?)",
            {name, city, phone});
    for (const auto &[code, description, start, end] :
         {std::tuple{"EVE", "Evening", QTime(18, 0), QTime(21, 0)},
          std::tuple{"DAY", "Full day", QTime(8, 0), QTime(16, 30)}})
        run("INSERT INTO TIME_SLOT (TIME_SLOT_CODE, DESCRIPTION, START_TIME, END_TIME) VALUES "
            "(?, ?, ?, ?)",
            {code, description, start, end});
    run("INSERT INTO GRADING_SYSTEM (GRADING_SYSTEM_CODE, DESCRIPTION) VALUES ('PF', 'Pass or "
        "fail')",
        {});
    for (const auto &[minimum, grade] : {std::pair{0.0, "F"}, std::pair{70.0, "P"}})
        run("INSERT INTO GRADING_SYSTEM_RANGE (GRADING_SYSTEM_CODE, MINIMUM_SCORE, GRADE_CODE) "
            "VALUES ('PF', ?, ?)",
            {minimum, grade});
    for (const auto &[code, description] :
         {std::pair{"QZ", "Quiz"}, std::pair{"EX", "Exam"}, std::pair{"LAB", "Practical"}})
        run("INSERT INTO EVALUATION_TYPE_CODE (EVALUATION_TYPE_CODE, DESCRIPTION) VALUES (?, ?)",
            {code, description});
    const int year = QDate::currentDate().year();
    for (const auto &[date, description] :
         {std::pair{QDate(year, 1, 1), "New Year's Day"}, std::pair{QDate(year, 7, 4), "Holiday"},
          std::pair{QDate(year, 12, 25), "Christmas Day"}})
        run("INSERT INTO CLASS_HOLIDAY (HOLIDAY_DATE, DESCRIPTION) VALUES (?, ?)",
            {date, description});

    for (const auto &[code, description, order] :
         {std::tuple{"APP", "Apprenticeship", 1}, std::tuple{"G", "Steward training", 2}})
        run("INSERT INTO SEQUENCE (SEQUENCE_CODE, DESCRIPTION, INACTIVE_SEQUENCE, SORT_ORDER) "
            "VALUES (?, ?, 'F', ?)",
            {code, description, std::int16_t(order)});
    for (const auto &[sequence, type, description, order, hours] :
         {std::tuple{"APP", "WELD1", "Welding, first year", 1, 60.0},
          std::tuple{"APP", "RIG1", "Rigging basics", 2, 24.0},
          std::tuple{"APP", "SAFE", "Site safety", 3, 8.0},
          std::tuple{"G", "ST", "Steward basics", 1, 12.0}})
        run("INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, DESCRIPTION, SORT_ORDER, "
            "GRADING_SYSTEM_CODE, WEIGHTING_METHOD, CLASS_HOURS) VALUES (?, ?, ?, ?, 'PF', 'I', ?)",
            {sequence, type, description, std::int16_t(order), hours});
    for (int number = 1; number <= 4; ++number)
        run("INSERT INTO CLASS_TYPE_SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, SESSION_NUMBER, "
            "START_TIME, END_TIME, ROOM_NUMBER, SESSION_HOURS) VALUES ('G', 'ST', ?, '18:00', "
            "'21:00', 'A', 3)",
            {std::int16_t(number)});

    const DemoClass classes[] = {
        {"APP", "WELD1", "WELD1.SPRING", 2, 10, 1, 3, QTime(18, 0), QTime(21, 0),
         "Mondays 6:00p-9:00p & Wednesdays 6:00p-9:00p", "YARD", "Owen Pryce", true},
        {"APP", "RIG1", "RIG1.FALL", 9, 6, 2, 4, QTime(18, 0), QTime(21, 0),
         "Tuesdays 6:00p-9:00p & Thursdays 6:00p-9:00p", "HALL-B", "Lena Marsh", false},
        {"APP", "SAFE", "SAFE.MAY", 5, 1, 6, 6, QTime(8, 0), QTime(16, 30), "Saturdays 8:00a-4:30p",
         "HALL-A", "Ruth Calder", false},
        {"G", "ST", "ST.SPRING", 3, 4, 4, 4, QTime(18, 0), QTime(21, 0), "Thursdays 6:00p-9:00p",
         "HALL-A", "Ruth Calder", true},
    };
    const std::vector<fb::Value> members =
        attachment.queryColumn(transaction, QStringLiteral("SELECT FIRST 24 MEMBER_TABLE_ID FROM "
                                                           "MEMBER ORDER BY MEMBER_TABLE_ID"));
    size_t nextMember = 0;
    for (const DemoClass &c : classes) {
        const QDate first(year, c.startMonth, 1);
        const QDate last = first.addDays(c.weeks * 7 - 1);
        run("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, LOCATION_CODE, "
            "INSTRUCTOR_NAME, START_DATE, END_DATE, CLASS_PERIOD, CLASS_SCHEDULE_DESC, "
            "CLASS_SIZE, GRADES_COMPLETE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 12, ?)",
            {c.sequence, c.type, c.code, c.location, c.instructor, first, last, QDate(year, 12, 31),
             c.schedule, c.complete ? "T" : "F"});
        int number = 0;
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            if (day.dayOfWeek() != c.weekday && day.dayOfWeek() != c.secondWeekday)
                continue;
            const double lunch = c.end.hour() - c.start.hour() > 6 ? 0.5 : 0.0;
            run("INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, "
                "SESSION_DATE, START_TIME, END_TIME, SESSION_HOURS) VALUES (?, ?, ?, ?, ?, ?, ?, "
                "?)",
                {c.sequence, c.type, c.code, std::int16_t(++number), day, c.start, c.end,
                 c.start.secsTo(c.end) / 3600.0 - lunch});
        }
        for (int seat = 0; seat < 6 && nextMember < members.size(); ++seat, ++nextMember)
            run("INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, "
                "CLASS_CODE) VALUES (?, ?, ?, ?)",
                {members[nextMember], c.sequence, c.type, c.code});
    }
    transaction.commit();
}

} // namespace schema::demo
