#pragma once

// What the report engine's data side asks of the program's database facade: the databases and
// tables it may offer, the kind of database by its driver, how long a field alias may be, and
// the columns of a table or of a statement. Widget-free; the main thread only.

#include "platform/dataset/FieldType.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class TDataSet;
class TDatabase;
class TQuery;

namespace output {

namespace report_data_messages {
inline const QString SNoDatabaseName = QStringLiteral("No DatabaseName specified.");
inline const QString SNoDatabaseNameThread = QStringLiteral(
    "No DatabaseName specified.  A separate database connection is required for each thread.");
inline const QString SNoDatabaseObject =
    QStringLiteral("No TDatabase object found for database name: ");
inline const QString SNoSessionObject =
    QStringLiteral("No TSession object found for database name: ");
inline const QString SDefaultSessionThreads =
    QStringLiteral("TdaBDESession.GetBDESessionForDatabase: Cannot use the default Session for "
                   "mult-threaded applications.");
inline const QString SFieldNamesNoDatabase =
    QStringLiteral("TdaBDEDataSet.GetFieldNamesForSQL: Database property is nil");
inline const QString SFieldsNoDatabase =
    QStringLiteral("TdaBDEDataSet.GetFieldsForSQL: Database property is nil");
/// A data name that is no plain table name never reaches a statement.
inline const QString SInvalidDataName = QStringLiteral("Invalid table name: ");
inline const QString SDefaultDatabaseName = QStringLiteral("DefaultBDEDatabase");
inline const QString SSessionDescription = QStringLiteral("BDESession");
inline const QString SDataSetDescription = QStringLiteral("BDEDataSet");
inline const QString SMustCodeRptFormClass =
    QStringLiteral("Must code RptFormClass on zbvCustomDataview");
inline const QString SMemberNotesData = QStringLiteral("Member Notes Data");
} // namespace report_data_messages

/// The kinds of database the report engine tells apart.
enum TdaDatabaseType {
    dtParadox,
    dtInterBase,
    dtMSAccess,
    dtMSSQLServer,
    dtSybaseASA,
    dtSybaseASE,
    dtOracle,
    dtOther
};

/// One column as the report engine lists it.
struct TdaField
{
    QString TableName;
    QString FieldName;
    QString FieldAlias;
    int Length = 0;
    TFieldType DataType = ftUnknown;
    int DisplayWidth = 0;
};

/// The session side: databases, tables and their kinds.
class TdaBDESession
{
public:
    /// The facade's alias names.
    static QStringList GetDatabaseNames();
    /// The facade's connection of that name, else the shared "DefaultBDEDatabase" renamed to
    /// it (disconnected first when its name changes).
    static TDatabase *GetDefaultDatabase(const QString &DatabaseName);
    /// Whether the name is the database's name, component name or alias (any case).
    static bool IsNamedDatabase(const QString &Name, const TDatabase *Database);
    /// The database's tables, without procedures and system tables. Raises for an empty name
    /// (SNoDatabaseName) or a name no connection has (SNoDatabaseObject).
    static QStringList GetTableNames(const QString &DatabaseName);
    /// The driver of an alias, or of the connection of that name; empty when there is none.
    static QString GetAliasDriverName(const QString &Name);
    /// The kind of database of an alias or connection, from its driver's name.
    static TdaDatabaseType GetDatabaseType(const QString &Name);
    /// The kind of database a driver name stands for.
    static TdaDatabaseType DatabaseTypeOfDriver(const QString &DriverName);
    static std::vector<TdaDatabaseType> ValidDatabaseTypes();
    /// 10 for a table name ending in "DBF" (any case), else 25.
    static int GetMaxFieldAliasLength(const QString &TableName);
};

/// The dataset side: the columns of a table (no rows) or of a statement.
class TdaBDEDataSet
{
public:
    TdaBDEDataSet();
    ~TdaBDEDataSet();
    TdaBDEDataSet(const TdaBDEDataSet &) = delete;
    TdaBDEDataSet &operator=(const TdaBDEDataSet &) = delete;

    bool Active() const;
    void SetActive(bool Value);
    TDatabase *Database() const { return m_database; }
    /// Closes the query and points it at the database.
    void SetDatabase(TDatabase *Database);
    /// Closes the query and sets it to read the table's columns and no rows. Raises
    /// SInvalidDataName for a name that is no plain identifier.
    void SetDataName(const QString &TableName);
    QString DataName() const { return m_dataName; }
    /// The query's statement text.
    QString SQLText() const;
    /// Opens the query when closed and answers its columns, each under the data name.
    std::vector<TdaField> BuildFieldList();
    /// The field names of a statement's result. Raises SFieldNamesNoDatabase without a database.
    QStringList GetFieldNamesForSQL(const QString &SQL);
    /// The columns of a statement's result. Raises SFieldsNoDatabase without a database.
    std::vector<TdaField> GetFieldsForSQL(const QString &SQL);
    /// The rows the open query holds.
    int RecordCount() const;

private:
    TQuery &query();
    TDatabase *m_database = nullptr;
    QString m_dataName;
    std::unique_ptr<TQuery> m_query;
};

/// A ready-made data set a report designer may offer instead of a query its user builds: a
/// master statement and a detail statement whose parameters take the master row's columns of
/// the same names (any case).
struct TemplateDataSet
{
    QString Description;
    QString MasterName;
    QString MasterSQL;
    QString DetailName;
    QString DetailSQL;
};

/// One master row with its detail rows, each a map of column name to value.
struct TemplateDataRow
{
    QVariantMap Master;
    QList<QVariantMap> Details;
};

/// Registers a template data set; one of the same description is replaced, not added twice.
void RegisterTemplateDataSet(const TemplateDataSet &Set);
/// The descriptions of the registered template data sets, in registration order.
QStringList TemplateDataSetNames();
/// The registered set of that description, or nullptr.
const TemplateDataSet *FindTemplateDataSet(const QString &Description);
/// Reads a registered set on the facade's connection of that name: every master row with its
/// detail rows. A set without a master statement raises SMustCodeRptFormClass, an unknown
/// description "Unknown template data set: " + the description.
std::vector<TemplateDataRow> OpenTemplateDataSet(const QString &DatabaseName,
                                                 const QString &Description);
/// The columns a report made on a template data set reads, by pipeline: the master's columns
/// under their own names, then the detail's. A detail column that links to the master (a
/// parameter of the detail statement) is left out, being the master's value; any other detail
/// column named like a master column is named DetailName + "_" + its name.
struct TemplateDataFields
{
    QStringList Master;
    QStringList Detail;
};

/// The columns of a registered set on the facade's connection of that name (the statements are
/// opened without rows for the detail). Raises as OpenTemplateDataSet does.
TemplateDataFields TemplateDataSetFields(const QString &DatabaseName, const QString &Description);

/// The rows of a registered set as a report reads them: one row per detail row, carrying its
/// master row's columns, in master order; a master without detail rows gives one row whose
/// detail columns are null. Columns as TemplateDataSetFields names them. Raises as
/// OpenTemplateDataSet does.
std::unique_ptr<TDataSet> OpenTemplateDataRows(const QString &DatabaseName,
                                               const QString &Description);

/// Registers "Member Notes Data": every member with the member's notes.
void RegisterMemberNotesData();

/// Frees the shared "DefaultBDEDatabase" (at shut-down).
void FreeDefaultBDEDatabase();

} // namespace output
