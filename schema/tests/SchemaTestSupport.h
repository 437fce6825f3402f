#pragma once

// What the schema tests compare databases by.

#include "testsupport/TestDatabase.h"

#include <QHash>
#include <QStringList>

namespace schematest {

/// The user objects of a database, named so that two databases made by different roads
/// compare: names the engine makes up (RDB$..., INTEG_...) are replaced by what they stand for.
inline QStringList catalogue(const testsupport::TestDatabase &db)
{
    QStringList lines;
    const char *const queries[] = {
        "select 'COLUMN ' || trim(r.RDB$RELATION_NAME) || '.' || trim(r.RDB$FIELD_NAME) || ' ' || "
        "f.RDB$FIELD_TYPE || '/' || coalesce(f.RDB$FIELD_SUB_TYPE, 0) || '/' || "
        "coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) || '/' || "
        "coalesce(f.RDB$FIELD_SCALE, "
        "0) || '/' || coalesce(r.RDB$NULL_FLAG, 0) || '/' || iif(r.RDB$FIELD_SOURCE starting "
        "'RDB$', '', trim(r.RDB$FIELD_SOURCE)) from RDB$RELATION_FIELDS r join RDB$FIELDS f on "
        "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE join RDB$RELATIONS t on t.RDB$RELATION_NAME = "
        "r.RDB$RELATION_NAME where coalesce(t.RDB$SYSTEM_FLAG, 0) = 0",
        "select 'KEY ' || trim(c.RDB$RELATION_NAME) || ' ' || trim(c.RDB$CONSTRAINT_TYPE) || ' ' "
        "|| "
        "iif(c.RDB$CONSTRAINT_NAME starting 'INTEG_', '', trim(c.RDB$CONSTRAINT_NAME)) || ' (' || "
        "'%' || trim(coalesce(c.RDB$INDEX_NAME, '')) || '%)' from RDB$RELATION_CONSTRAINTS c join "
        "RDB$RELATIONS t on t.RDB$RELATION_NAME = c.RDB$RELATION_NAME where "
        "coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 and c.RDB$CONSTRAINT_TYPE <> 'NOT NULL'",
        "select 'INDEX ' || trim(i.RDB$RELATION_NAME) || ' ' || iif(i.RDB$INDEX_NAME starting "
        "'RDB$', '', trim(i.RDB$INDEX_NAME)) || ' ' || coalesce(i.RDB$UNIQUE_FLAG, 0) || ' ' || "
        "coalesce(i.RDB$INDEX_TYPE, 0) || ' (%' || trim(i.RDB$INDEX_NAME) || '%)' from "
        "RDB$INDICES i where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0",
        "select 'GENERATOR ' || trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where "
        "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$GENERATOR_NAME not starting 'RDB$'",
        "select 'PROCEDURE ' || trim(RDB$PROCEDURE_NAME) || ' ' || hash(RDB$PROCEDURE_SOURCE) from "
        "RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
        "select 'TRIGGER ' || trim(RDB$TRIGGER_NAME) || ' ' || coalesce(trim(RDB$RELATION_NAME), "
        "'') || ' ' || RDB$TRIGGER_TYPE || ' ' || coalesce(RDB$TRIGGER_INACTIVE, 0) || ' ' || "
        "hash(RDB$TRIGGER_SOURCE) from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
    };
    // An index's columns in their positions: the order in which the engine lists its segment
    // rows is not defined, and an upgraded database stores them where dropped ones were.
    QHash<QString, QString> columns;
    for (const QStringList &row : db.queryRows(QStringLiteral(
             "select trim(RDB$INDEX_NAME), trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS "
             "order by RDB$INDEX_NAME, RDB$FIELD_POSITION"))) {
        QString &list = columns[row.value(0)];
        list += (list.isEmpty() ? QString() : QStringLiteral(",")) + row.value(1);
    }
    for (const char *sql : queries)
        for (const QStringList &row : db.queryRows(QLatin1String(sql))) {
            QString line = row.value(0);
            const qsizetype open = line.indexOf(QLatin1String("(%"));
            if (open >= 0 && line.endsWith(QLatin1String("%)"))) {
                const QString index = line.mid(open + 2, line.size() - open - 4);
                line = line.left(open + 1) + columns.value(index) + QLatin1Char(')');
            }
            lines << line;
        }
    lines.sort();
    return lines;
}

} // namespace schematest
