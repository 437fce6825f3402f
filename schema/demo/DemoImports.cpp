// The demo office's stored import layouts and one configured online form.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

namespace schema::demo {

void loadDemoImports(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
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
             "'MEMBER_TABLE_ID', 'select MEMBER_TABLE_ID from MEMBER where LAST_NAME = "
             "upper(:LAST) and FIRST_NAME = upper(:FIRST)', 'LAST=member_name.last,"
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
    t.commit();
}

} // namespace schema::demo
