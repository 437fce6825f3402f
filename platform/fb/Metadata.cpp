/*
 * Reads the database's system tables through the caller's attachment and transaction and turns the
 * rows into plain lists and records. Queries for bare names go through one helper that trims the
 * first column; those that need more open a cursor and build records from its rows, one per row
 * or, for indexes, one per run of rows with the same name. A shared function turns numeric type
 * codes into SQL text. Generators are advanced and read with GEN_ID instead of a catalogue query.
 */
#include "platform/fb/Metadata.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace fb {

namespace {

// Keeps the order the SQL gives, so sorting is up to each caller's statement. System tables hold
// names in fixed-width CHAR columns; without the trim, the padding would break comparisons with
// plain names.
QStringList names(Attachment &attachment, Transaction &transaction, const QString &sql,
                  const std::vector<Value> &params = {})
{
    QStringList result;
    for (const Value &v : attachment.queryColumn(transaction, sql, params))
        result << v.toString().trimmed();
    return result;
}

QString typeName(int fieldType, int subType, int scale, int precision, int charLength)
{
    // Sub type 1 is NUMERIC and 2 is DECIMAL. The scale alone is not enough: a NUMERIC(9,0) has
    // scale 0 and would come out as INTEGER.
    const bool scaled = scale < 0 || subType == 1 || subType == 2;
    if (scaled && (fieldType == 7 || fieldType == 8 || fieldType == 16)) {
        const QString kind = subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
        // With no stored precision, the digits that fit the storage are assumed: 4, 9 or 18 for 2,
        // 4 or 8 bytes. Type 8 with sub type 0, scale -2 and precision 0 gives NUMERIC(9,2).
        if (precision == 0)
            precision = fieldType == 7 ? 4 : fieldType == 8 ? 9 : 18;
        return QStringLiteral("%1(%2,%3)").arg(kind).arg(precision).arg(-scale);
    }
    switch (fieldType) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 16:
        return QStringLiteral("BIGINT");
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(charLength);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(charLength);
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 261:
        return subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT")
                            : QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    // A type code missing from the cases keeps its number in the text, so one such column does not
    // fail the whole listing.
    default:
        return QStringLiteral("UNKNOWN(%1)").arg(fieldType);
    }
}

} // namespace

namespace metadata {

QStringList tables(Attachment &attachment, Transaction &transaction)
{
    // Tables and views share rdb$relations; only a view has a stored definition in rdb$view_blr. A
    // null system flag counts as a user object.
    return names(attachment, transaction,
                 QStringLiteral("select rdb$relation_name from rdb$relations "
                                "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                "order by 1"));
}

QStringList views(Attachment &attachment, Transaction &transaction)
{
    return names(
        attachment, transaction,
        QStringLiteral("select rdb$relation_name from rdb$relations "
                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null "
                       "order by 1"));
}

std::vector<ColumnDef> columns(Attachment &attachment, Transaction &transaction,
                               const QString &table)
{
    // The type sits in rdb$fields, reached through the column's field source. The null flag is
    // looked up on the column first, then on its domain, and counts as 0 (nullable) when neither
    // has one.
    Statement statement(
        attachment, transaction,
        QStringLiteral(
            "select rf.rdb$field_name, f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), "
            "f.rdb$field_length, coalesce(f.rdb$character_length, 0), "
            "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$field_precision, 0), "
            "coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), rf.rdb$field_source "
            "from rdb$relation_fields rf "
            "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = ? order by rf.rdb$field_position"));
    statement.setValue(0, table);
    ResultSet rows = statement.openCursor();
    std::vector<ColumnDef> result;
    while (rows.fetchNext()) {
        ColumnDef c;
        c.name = rows.asString(0).trimmed();
        c.fieldType = rows.asInt(1);
        c.subType = rows.asInt(2);
        c.length = rows.asInt(3);
        c.charLength = rows.asInt(4);
        c.scale = rows.asInt(5);
        c.precision = rows.asInt(6);
        c.nullable = rows.asInt(7) == 0;
        c.domain = rows.asString(8).trimmed();
        // Counted from the rows, not read from rdb$field_position, so it runs 0, 1, 2 even where
        // the stored positions have gaps.
        c.position = int(result.size());
        c.typeName = typeName(c.fieldType, c.subType, c.scale, c.precision, c.charLength);
        result.push_back(c);
    }
    return result;
}

QStringList procedures(Attachment &attachment, Transaction &transaction)
{
    // Procedures inside packages are left out: their names are unique only within the package, and
    // a bare name would not say which one is meant.
    return names(
        attachment, transaction,
        QStringLiteral("select rdb$procedure_name from rdb$procedures "
                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null "
                       "order by 1"));
}

std::vector<ProcedureParam> procedureParameters(Attachment &attachment, Transaction &transaction,
                                                const QString &procedure)
{
    // Parameter type 0 is input and 1 is output, so the inputs come first. The package condition
    // keeps out the parameters of a packaged procedure with the same name.
    Statement statement(
        attachment, transaction,
        QStringLiteral(
            "select p.rdb$parameter_name, p.rdb$parameter_type, p.rdb$parameter_number, "
            "f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$field_scale, 0), "
            "coalesce(f.rdb$field_precision, 0), coalesce(f.rdb$character_length, 0) "
            "from rdb$procedure_parameters p "
            "join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
            "where p.rdb$procedure_name = ? and p.rdb$package_name is null "
            "order by p.rdb$parameter_type, p.rdb$parameter_number"));
    statement.setValue(0, procedure);
    ResultSet rows = statement.openCursor();
    std::vector<ProcedureParam> result;
    while (rows.fetchNext()) {
        ProcedureParam p;
        p.name = rows.asString(0).trimmed();
        p.output = rows.asInt(1) == 1;
        // Numbering starts again for the outputs: two inputs and one output give 0, 1, 0. A
        // position identifies a parameter only together with its direction.
        p.position = rows.asInt(2);
        p.fieldType = rows.asInt(3);
        p.scale = rows.asInt(5);
        p.typeName = typeName(p.fieldType, rows.asInt(4), p.scale, rows.asInt(6), rows.asInt(7));
        result.push_back(p);
    }
    return result;
}

QStringList generators(Attachment &attachment, Transaction &transaction)
{
    return names(attachment, transaction,
                 QStringLiteral("select rdb$generator_name from rdb$generators "
                                "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
}

QStringList primaryKeyColumns(Attachment &attachment, Transaction &transaction,
                              const QString &table)
{
    // The constraint names the index that enforces it, and that index's segments are the key
    // columns. They come in key order, not by name; a table without a primary key gives an empty
    // list.
    return names(attachment, transaction,
                 QStringLiteral("select s.rdb$field_name from rdb$relation_constraints rc "
                                "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                                "where rc.rdb$relation_name = ? "
                                "and rc.rdb$constraint_type = 'PRIMARY KEY' "
                                "order by s.rdb$field_position"),
                 {Value(table)});
}

std::vector<IndexDef> indexes(Attachment &attachment, Transaction &transaction,
                              const QString &table)
{
    // Yields one row per index column. The left join keeps an index without segments, such as one
    // on an expression, as a single row with a null field name.
    Statement statement(
        attachment, transaction,
        QStringLiteral("select i.rdb$index_name, coalesce(i.rdb$unique_flag, 0), "
                       "coalesce(i.rdb$index_type, 0), coalesce(i.rdb$index_inactive, 0), "
                       "s.rdb$field_name, i.rdb$relation_name "
                       "from rdb$indices i "
                       "left join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
                       "where i.rdb$relation_name = ? "
                       "order by i.rdb$index_name, s.rdb$field_position"));
    statement.setValue(0, table);
    ResultSet rows = statement.openCursor();
    std::vector<IndexDef> result;
    while (rows.fetchNext()) {
        const QString name = rows.asString(0).trimmed();
        // Relies on the sort by index name, which keeps the rows of one index together. For an
        // index on A and B, the first row adds the record and column A, and the second only
        // appends B.
        if (result.empty() || result.back().name != name) {
            IndexDef index;
            index.name = name;
            index.unique = rows.asInt(1) == 1;
            index.descending = rows.asInt(2) == 1;
            index.active = rows.asInt(3) == 0;
            index.table = rows.asString(5).trimmed();
            result.push_back(index);
        }
        if (!rows.isNull(4))
            result.back().columns << rows.asString(4).trimmed();
    }
    return result;
}

} // namespace metadata

// GEN_ID works outside transaction control: a rollback does not give the value back, so gaps in
// the numbers are normal. A negative step lowers the generator. The cast gives the parameter a
// type the engine can prepare.
std::int64_t nextValue(Attachment &attachment, Transaction &transaction, const QString &generator,
                       std::int64_t step)
{
    // A generator name cannot be a parameter; it passes through the identifier quoting.
    return attachment
        .queryValue(transaction,
                    QStringLiteral("select gen_id(%1, cast(? as bigint)) from rdb$database")
                        .arg(quoteIdentifier(generator)),
                    {Value(static_cast<long long>(step))})
        .toInt64();
}

// A step of 0 returns the value unchanged. Another connection may advance the generator right
// afterwards, so the result must not be used to allocate a key; nextValue does that in one step.
std::int64_t currentValue(Attachment &attachment, Transaction &transaction,
                          const QString &generator)
{
    return attachment
        .queryValue(transaction, QStringLiteral("select gen_id(%1, 0) from rdb$database")
                                     .arg(quoteIdentifier(generator)))
        .toInt64();
}

} // namespace fb
