#pragma once

// Statement texts over the online-form tables that more than one unit of the import uses.

#include <QString>

namespace importtables_sql {
/// Submissions still to be imported: at least one answer neither ignored nor processed.
inline const QString SOpenSubmissions = QStringLiteral(
    "select distinct FORMSTACK_ID from FORMSTACK_DATA where coalesce(IGNORE,'F') <> 'T' and "
    "coalesce(PROCESSED,'F') <> 'T'");
/// One key an import made from an answer row; writing the same key again leaves one row, and
/// each key of a name (a registration per book) is a row of its own.
inline const QString SWriteResult = QStringLiteral(
    "UPDATE or INSERT INTO FS_IMPORT_RESULT (FORMSTACK_DATA_TABLE_ID,RESULT_KEY_NAME,"
    "RESULT_KEY_VALUE) VALUES(:fdtid,:keyName,:keyValue) MATCHING(FORMSTACK_DATA_TABLE_ID,"
    "RESULT_KEY_NAME,RESULT_KEY_VALUE)");
/// The child handler rows of one parent handler row.
inline const QString SChildHandlers = QStringLiteral(
    "select it.FORMSTACK_FORM_ID, cfh.* from FS_IMPORT_CHILD_FIELD_HNDLR cfh join "
    "FS_IMPORT_FIELD_HANDLER fh on fh.IMPORT_FIELD_HANDLER_TABLE_ID = "
    "cfh.IMPORT_FIELD_HANDLER_TABLE_ID join FS_IMPORT_TYPE it on fh.IMPORT_TYPE_TABLE_ID = "
    "it.IMPORT_TYPE_TABLE_ID where fh.IMPORT_FIELD_HANDLER_TABLE_ID = :fhtid");
/// The columns of the submissions list for a new import type, as stored.
inline const QString SDefaultGridFields = QStringLiteral(
    "[{\"displayName\":\"Last Name\",\"fieldName\":\"member_name.last\",\"lookAhead\":false,"
    "\"fieldType\":\"ftString\",\"fieldWidth\":100},{\"displayName\":\"First Name\","
    "\"fieldName\":\"member_name.first\",\"lookAhead\":false,\"fieldType\":\"ftString\","
    "\"fieldWidth\":100}, {\"displayName\":\"Submitted\",\"fieldName\":\"submission_timestamp\","
    "\"lookAhead\":false,\"fieldType\":\"ftDateTime\",\"fieldWidth\":100}]");
} // namespace importtables_sql
