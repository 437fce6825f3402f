// The demo office's class results: the attendance codes, the steward class's attendance, and the
// spring welding class's evaluation set-up with raw scores, worked out into scores, grades and
// ranks by the database's own procedures.

#include "schema/DatabaseBuilder.h"
#include "schema/demo/DemoGroups.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QDate>

namespace schema::demo {

// Sets up attendance first, then the welding evaluation. The order inside the welding part
// matters: weights and items are written before the raw scores, and the procedures run last
// because they work on the rows inserted here.
void loadDemoClassResults(fb::Attachment &attachment, const DemoOptions &)
{
    // One transaction covers the whole load, so the procedures at the end see the uncommitted rows
    // above them. An exception on the way skips the commit.
    fb::Transaction transaction(attachment);
    const auto run = [&](const char *sql, const std::vector<fb::Value> &params) {
        attachment.execute(transaction, QString::fromLatin1(sql), params);
    };
    // UPDATE OR INSERT with MATCHING overwrites a code that is already there instead of adding it
    // twice.
    for (const auto &[code, description] : {std::pair{"P", "Present"}, std::pair{"A", "Absent"},
                                            std::pair{"E", "Excused"}, std::pair{"L", "Late"}})
        run("UPDATE OR INSERT INTO ATTENDANCE_CODE (ATTENDANCE_CODE, DESCRIPTION) VALUES (?, ?) "
            "MATCHING (ATTENDANCE_CODE)",
            {code, description});

    // The steward class: ticks for most evenings; the last member has none yet and is kept on
    // the list by his placeholder row.
    const std::vector<fb::Value> stewards = attachment.queryColumn(
        transaction, QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER_CLASS WHERE "
                                    "CLASS_CODE = 'ST.SPRING' ORDER BY MEMBER_TABLE_ID"));
    // Ordered by date, so the index s below counts evenings in calendar order, whatever their
    // session numbers are.
    const std::vector<fb::Value> sessions = attachment.queryColumn(
        transaction, QStringLiteral("SELECT SESSION_NUMBER FROM SESSION WHERE CLASS_CODE = "
                                    "'ST.SPRING' ORDER BY SESSION_DATE"));
    for (size_t m = 0; m < stewards.size(); ++m) {
        // The list is ordered by id, so this is the member with the highest id. A class of one
        // gets just the placeholder under session number 0, and an empty class gets no rows.
        if (m + 1 == stewards.size()) {
            run("INSERT INTO MEMBER_SESSION (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, "
                "CLASS_CODE, SESSION_NUMBER, ATTENDANCE) VALUES (?, 'G', 'ST', 'ST.SPRING', 0, "
                "'T')",
                {stewards[m]});
            continue;
        }
        // The absence moves with the member: member 0 gets "F" at evenings 3 and 8, member 1 at 2
        // and 7, member 4 at 4 and 9, since (4 + 4) % 5 is 3. That is one evening in five, counted
        // from 0.
        for (size_t s = 0; s < sessions.size(); ++s)
            run("INSERT INTO MEMBER_SESSION (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, "
                "CLASS_CODE, SESSION_NUMBER, ATTENDANCE) VALUES (?, 'G', 'ST', 'ST.SPRING', ?, ?)",
                {stewards[m], sessions[s], (m + s) % 5 == 3 ? "F" : "T"});
    }

    // Welding: quizzes and an exam weighted by type, copied to the spring class.
    run("UPDATE CLASS_TYPE SET WEIGHTING_METHOD = 'T' WHERE CLASS_TYPE_CODE = 'WELD1'", {});
    // The class carries its own weighting method besides the one on its class type, so both rows
    // are set to 'T'.
    run("UPDATE CLASS SET GRADING_SYSTEM_CODE = 'PF', WEIGHTING_METHOD = 'T' WHERE CLASS_CODE = "
        "'WELD1.SPRING'",
        {});
    // The two weights add up to 100. Each is written twice, for the class type and for the spring
    // class, and the pairs should stay equal because the class rows are meant as a copy.
    for (const auto &[type, weight] : {std::pair{"QZ", 40.0}, std::pair{"EX", 60.0}}) {
        run("INSERT INTO CLASS_TYPE_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, "
            "EVALUATION_TYPE_CODE, WEIGHT) VALUES ('APP', 'WELD1', ?, ?)",
            {type, weight});
        run("INSERT INTO CLASS_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
            "EVALUATION_TYPE_CODE, WEIGHT) VALUES ('APP', 'WELD1', 'WELD1.SPRING', ?, ?)",
            {type, weight});
    }
    // The order here is also the column order of the scores table below; adding or moving an item
    // means changing both, and the loop bound of 3 with them.
    const char *const items[][3] = {
        {"QZ", "QZ01", "Joint types"}, {"QZ", "QZ02", "Safety gear"}, {"EX", "EX01", "Final exam"}};
    int order = 10;
    for (const auto &item : items) {
        // The number within the type comes from the last two digits of the code: "QZ02" gives 2
        // and "EX01" gives 1. A code not ending in two digits would give 0 or a wrong number.
        const int number = QString::fromLatin1(item[1]).right(2).toInt();
        run("INSERT INTO CLASS_TYPE_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
            "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE, DESCRIPTION, WEIGHT, "
            "SORT_ORDER) VALUES ('APP', 'WELD1', ?, ?, ?, ?, 100, ?)",
            {item[0], number, item[1], item[2], order});
        run("INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
            "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE, DESCRIPTION, WEIGHT, "
            "ACTIVE_ITEM, SORT_ORDER) VALUES ('APP', 'WELD1', 'WELD1.SPRING', ?, ?, ?, ?, 100, "
            "'T', ?)",
            {item[0], number, item[1], item[2], order});
        // The items get 10, 20 and 30, which leaves room to sort others in between.
        order += 10;
    }
    const std::vector<fb::Value> welders = attachment.queryColumn(
        transaction, QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER_CLASS WHERE "
                                    "CLASS_CODE = 'WELD1.SPRING' ORDER BY MEMBER_TABLE_ID"));
    // One row for each of the first five welders by id, with the columns QZ01, QZ02 and EX01.
    static const double scores[][3] = {
        {92, 88, 95}, {75, 80, 71}, {64, 70, 58}, {85, 90, 88}, {55, 62, 66}};
    for (size_t m = 0; m < welders.size(); ++m) {
        // Welders beyond the five score rows get a single row under evaluation code '000' with
        // score 0, which also keeps the index within the table.
        if (m >= std::size(scores)) {
            run("INSERT INTO MEMBER_CLASS_EVALUATION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                "CLASS_TYPE_CODE, CLASS_CODE, EVALUATION_CODE, RAW_SCORE) VALUES (?, 'APP', "
                "'WELD1', 'WELD1.SPRING', '000', 0)",
                {welders[m]});
            continue;
        }
        for (int i = 0; i < 3; ++i)
            run("INSERT INTO MEMBER_CLASS_EVALUATION (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                "CLASS_TYPE_CODE, CLASS_CODE, EVALUATION_CODE, RAW_SCORE) VALUES (?, 'APP', "
                "'WELD1', 'WELD1.SPRING', ?, ?)",
                {welders[m], items[i][1], scores[m][i]});
    }
    // Scores are set before grades for each type, and the rank follows once, after both passes.
    for (const char *type : {"C", "F"}) {
        run("EXECUTE PROCEDURE SET_CLASS_SCORES (?, ?, ?, ?)",
            {"APP", "WELD1", "WELD1.SPRING", type});
        run("EXECUTE PROCEDURE SET_CLASS_GRADES (?, ?, ?, ?)",
            {"APP", "WELD1", "WELD1.SPRING", type});
    }
    run("EXECUTE PROCEDURE SET_CLASS_RANK (?, ?, ?)", {"APP", "WELD1", "WELD1.SPRING"});
    transaction.commit();
}

} // namespace schema::demo
