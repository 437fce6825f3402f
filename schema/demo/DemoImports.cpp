// The demo office's stored import layouts, one configured online form and a few submissions
// waiting to be imported.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

#include <utility>

namespace schema::demo {

// Everything here is plain SQL run in a fixed order. The import layouts and the online form come
// first, then submissions of that form, then two applications to a second form. The members must
// already be loaded, because the first two submissions copy their names from MEMBER rows that have
// both mixed-case names. With only one such member only one of those submissions appears, and with
// none neither does, without an error. The inserts are not written to be repeated, so run this
// once per database.
void loadDemoImports(fb::Attachment &attachment, const DemoOptions &)
{
    // One transaction carries all the statements, and later ones read what earlier ones wrote. The
    // name rows of the submissions go in first, and the address and phone rows are then selected
    // from them. A name row added after those selects would get neither. The values follow from
    // the submission number: 70001 gives house number 70001 - 69000 = 1001 and a phone ending in
    // 0101, while 70003 gives 1003 and 0103.
    fb::Transaction t(attachment);
    // Each layout is followed by its columns, and FIELD_POSITION counts from 0, so CONTACT UPDATE
    // maps positions 0 to 3 and NEW HIRES 0 to 6. The form takes its key from a generator, so the
    // two handler rows look that key up through form number 4101. They must follow the form row:
    // an INSERT from a SELECT that finds nothing adds nothing and raises no error. The paths
    // member_name.last and member_name.first correspond to the "last = " and "first = " lines in
    // the submissions below, so keep both spellings in step.
    for (const char *sql : {
             "INSERT INTO IMPORT_SPECIFICATION (IMPORT_NAME, SKIP_LINE_COUNT, DELIMITOR, "
             "ALLOW_NEW_MEMBER) VALUES ('CONTACT UPDATE', 1, ',', 'F')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('CONTACT UPDATE', 0, 'MEMBER_ID')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('CONTACT UPDATE', 1, 'NAME')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('CONTACT UPDATE', 2, 'HOME_PHONE')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('CONTACT UPDATE', 3, 'HOME_E_MAIL')",
             "INSERT INTO IMPORT_SPECIFICATION (IMPORT_NAME, SKIP_LINE_COUNT, DELIMITOR, "
             "ALLOW_NEW_MEMBER, DEFAULT_LOCAL_CODE) VALUES ('NEW HIRES', 1, '|', 'T', NULL)",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 0, 'MEMBER_ID')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 1, 'LAST_NAME')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 2, 'FIRST_NAME')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 3, 'MI')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 4, 'ADDRESS_1_MIXED')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 5, 'CITY_MIXED')",
             "INSERT INTO IMPORT_SPECIFICATION_DETAIL (IMPORT_NAME, FIELD_POSITION, "
             "TARGET_FIELD_NAME) VALUES ('NEW HIRES', 6, 'ZIP')",
             "INSERT INTO FS_IMPORT_TYPE (IMPORT_TYPE_TABLE_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, LOCATOR_PARAMS, KEY_GENERATION, "
             "COMPARE_PARAMS, ALLOW_INSERT, ALLOW_UPDATE, SUBMISSIONS_GRID_FIELDS, SORT_ORDER) "
             "VALUES (GEN_ID(GEN_FS_IMPORT_TYPE_ID, 1), 4101, 'Address change', 'MEMBER', "
             "'MEMBER_TABLE_ID', 'select m.* from MEMBER m where m.LAST_NAME = "
             "upper(:LAST) and m.FIRST_NAME = upper(:FIRST)', 'LAST=member_name.last,"
             "FIRST=member_name.first', 'select gen_id(MEMBER_TABLE_ID, 1) from RDB$DATABASE', "
             "'LAST_NAME=member_name.last,FIRST_NAME=member_name.first', 'F', 'T', "
             "'[{\"fieldName\":\"member_name.last\",\"displayName\":\"Last Name\","
             "\"fieldType\":\"ftString\",\"fieldWidth\":100,\"lookAhead\":false},"
             "{\"fieldName\":\"member_name.first\",\"displayName\":\"First Name\","
             "\"fieldType\":\"ftString\",\"fieldWidth\":100,\"lookAhead\":false},"
             "{\"fieldName\":\"submission_timestamp\",\"displayName\":\"Submitted\","
             "\"fieldType\":\"ftDateTime\",\"fieldWidth\":100,\"lookAhead\":false}]', 1)",
             "INSERT INTO FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
             "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, TARGET_FIELD_NAME, "
             "HANDLER_NAME, SORT_ORDER) SELECT GEN_ID(IMPORT_FIELD_HANDLER_TABLE_ID, 1), "
             "IMPORT_TYPE_TABLE_ID, 'member_address', 'MEMBER', 'ADDRESS_1_MIXED,CITY_MIXED,STATE,"
             "ZIP', 'TFormStackAddressHandler', 1 FROM FS_IMPORT_TYPE WHERE FORMSTACK_FORM_ID = "
             "4101",
             "INSERT INTO FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
             "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, TARGET_FIELD_NAME, "
             "HANDLER_NAME, SORT_ORDER) SELECT GEN_ID(IMPORT_FIELD_HANDLER_TABLE_ID, 1), "
             "IMPORT_TYPE_TABLE_ID, 'home_phone', 'MEMBER', 'HOME_PHONE', "
             "'TFormStackPhoneHandler', 2 FROM FS_IMPORT_TYPE WHERE FORMSTACK_FORM_ID = 4101",
         })
        attachment.executeImmediate(t, QString::fromLatin1(sql));
    // Submissions of the address-change form: two from members on file (their names taken from
    // the first members), one from somebody the office does not know yet; and two membership
    // applications for the older review window.
    for (const char *sql : {
             "INSERT INTO FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE) SELECT 70001 + r.N, 4101, "
             "'Address change', DATEADD(r.N DAY TO TIMESTAMP '2026-11-02 09:15:00'), "
             "'member_name', 'first = ' || m.FIRST_NAME_MIXED || ASCII_CHAR(10) || 'last = ' || "
             "m.LAST_NAME_MIXED FROM (SELECT FIRST 2 MEMBER_TABLE_ID, FIRST_NAME_MIXED, "
             "LAST_NAME_MIXED, ROW_NUMBER() OVER (ORDER BY MEMBER_TABLE_ID) - 1 AS N FROM MEMBER "
             "WHERE LAST_NAME_MIXED IS NOT NULL AND FIRST_NAME_MIXED IS NOT NULL ORDER BY "
             "MEMBER_TABLE_ID) r JOIN MEMBER m ON m.MEMBER_TABLE_ID = r.MEMBER_TABLE_ID",
             "INSERT INTO FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE) VALUES (70003, 4101, 'Address "
             "change', '2026-11-05 16:40:00', 'member_name', 'first = Rosa' || ASCII_CHAR(10) || "
             "'last = Delgado')",
             "INSERT INTO FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE) SELECT DISTINCT FORMSTACK_ID, 4101, "
             "'Address change', SUBMISSION_TIMESTAMP, 'member_address', 'address = ' || "
             "(FORMSTACK_ID - 69000) || ' Harbor Way' || ASCII_CHAR(10) || 'city = Springfield' "
             "|| ASCII_CHAR(10) || 'state = IL' || ASCII_CHAR(10) || 'zip = 62704' FROM "
             "FORMSTACK_DATA WHERE FORMSTACK_FORM_ID = 4101",
             "INSERT INTO FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE) SELECT DISTINCT FORMSTACK_ID, 4101, "
             "'Address change', SUBMISSION_TIMESTAMP, 'home_phone', '217-555-0' || "
             "(FORMSTACK_ID - 69900) FROM FORMSTACK_DATA WHERE FORMSTACK_FORM_ID = 4101 AND "
             "FIELD_NAME = 'member_name'",
             // The office imports online forms through the configured handlers.
             "UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE) VALUES "
             "('FormStackEnabled', 'True') MATCHING (OPTION_CODE)",
             "UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE) VALUES "
             "('UseFormStackHandlers', 'True') MATCHING (OPTION_CODE)",
         })
        attachment.executeImmediate(t, QString::fromLatin1(sql));
    // Each row holds a field name, then the SQL expression for FIELD_VALUE, then the one for
    // FIELD_DATE_VALUE. The last two are pasted into the statement as SQL, not as text. A string
    // therefore brings its own single quotes, NULL stays bare, and ASCII_CHAR(10) is evaluated by
    // the server to put each part of a name or address on its own line. An apostrophe inside a
    // value would have to be doubled. Only the birth date fills the third column: it is given as
    // month-first text and again as a timestamp.
    const char *const applicationAnswers[][3] = {
        {"member_name", "'first = Tomas' || ASCII_CHAR(10) || 'last = Reyes'", "NULL"},
        {"member_date_of_birth", "'04/12/1988'", "'1988-04-12 00:00:00'"},
        {"member_email", "'tomas.reyes@example.org'", "NULL"},
        {"member_gender", "'Male'", "NULL"},
        {"member_address",
         "'address = 88 Mill Rd' || ASCII_CHAR(10) || 'city = Decatur' || ASCII_CHAR(10) || "
         "'state = IL' || ASCII_CHAR(10) || 'zip = 62521'",
         "NULL"},
    };
    // Two submissions times five answers make ten rows. Both carry the same answers and differ
    // only in number and time. The first arg call fills %1, the lowest marker, and the second
    // fills %2 to %5 in a single pass, so a percent sign inside an answer would not be taken for
    // another marker. The field name and time stand inside quotes in the statement, while %4 and
    // %5 do not, because those answers are already SQL expressions. Form 4102 is separate from
    // 4101, so the handlers configured above are not attached to it.
    for (const auto &[id, submitted] :
         {std::pair{71001, "2026-11-06 10:05:00"}, std::pair{71002, "2026-11-07 13:30:00"}})
        for (const auto &answer : applicationAnswers)
            attachment.executeImmediate(
                t, QStringLiteral("INSERT INTO FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, "
                                  "FORM_NAME, SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE, "
                                  "FIELD_DATE_VALUE) VALUES (%1, 4102, 'Membership application', "
                                  "'%2', '%3', %4, %5)")
                       .arg(id)
                       .arg(QLatin1String(submitted), QLatin1String(answer[0]),
                            QLatin1String(answer[1]), QLatin1String(answer[2])));
    // This is the only commit, so other connections see the layouts, the form, its submissions and
    // the two options together. A statement that throws leaves the function before this line, and
    // nothing has been committed by then.
    t.commit();
}

} // namespace schema::demo
