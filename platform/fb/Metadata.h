#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace fb {

class Attachment;
class Transaction;

/// A column of a table or view as the system tables describe it.
struct ColumnDef
{
    QString name;
    /// The type as SQL declares it: "INTEGER", "NUMERIC(18,4)", "VARCHAR(40)", "BLOB SUB_TYPE
    /// TEXT".
    QString typeName;
    int fieldType = 0; ///< RDB$FIELD_TYPE
    int subType = 0;
    int length = 0;     ///< bytes
    int charLength = 0; ///< characters of CHAR/VARCHAR
    int scale = 0;      ///< 0 or negative
    int precision = 0;
    bool nullable = true;
    int position = 0; ///< 0-based
    QString domain;
};

/// A parameter of a stored procedure.
struct ProcedureParam
{
    QString name;
    bool output = false;
    int position = 0;
    QString typeName;
    int fieldType = 0;
    int scale = 0;
};

/// An index of a table.
struct IndexDef
{
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
    bool descending = false;
    bool active = true;
};

/// Lists of the database's objects, read from the system tables; names come back trimmed,
/// sorted by name. `table` arguments are matched as stored (upper case for unquoted names).
namespace metadata {

QStringList tables(Attachment &attachment, Transaction &transaction);
QStringList views(Attachment &attachment, Transaction &transaction);
std::vector<ColumnDef> columns(Attachment &attachment, Transaction &transaction,
                               const QString &table);
QStringList procedures(Attachment &attachment, Transaction &transaction);
std::vector<ProcedureParam> procedureParameters(Attachment &attachment, Transaction &transaction,
                                                const QString &procedure);
QStringList generators(Attachment &attachment, Transaction &transaction);
QStringList primaryKeyColumns(Attachment &attachment, Transaction &transaction,
                              const QString &table);
std::vector<IndexDef> indexes(Attachment &attachment, Transaction &transaction,
                              const QString &table);

} // namespace metadata

/// Adds `step` to the generator and returns the new value (GEN_ID).
std::int64_t nextValue(Attachment &attachment, Transaction &transaction, const QString &generator,
                       std::int64_t step = 1);
/// The generator's value without changing it.
std::int64_t currentValue(Attachment &attachment, Transaction &transaction,
                          const QString &generator);

} // namespace fb
