#pragma once

#include "platform/dataset/FieldType.h"
#include "querytool/core/kqbDataModelClasses.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

/// A column of a table, or a result parameter of a stored procedure, as the data model takes
/// it from the database catalogue.
struct TkqbColumnDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    bool Required = false;
};

/// The catalogue's description of a column (Firebird's RDB$FIELD_TYPE numbering).
struct TkqbCatalogueColumn
{
    int FieldType = 0;
    int SubType = 0;
    int Scale = 0;
    /// Characters of CHAR and VARCHAR columns.
    int CharLength = 0;
    /// Digits of NUMERIC and DECIMAL columns.
    int Precision = 0;
};

/// The field type of a catalogue column: strings, dates, text blobs as memos, other blobs,
/// small and 32-bit integers, doubles, fixed decimals (scaled integers) as BCD, times, time
/// stamps, single floats, 64-bit integers as large integers and Booleans; anything else
/// unknown.
TFieldType ToFieldType(const TkqbCatalogueColumn &column);
/// Strings take their length (50 when it is 0); blobs 1; BCD 4; dates, times, numbers 0.
int ToSize(const TkqbCatalogueColumn &column);
/// Strings 0, BCD 32, others their scale.
int ToPrecision(const TkqbCatalogueColumn &column);
/// Small, 32-bit, word, float, currency, BCD, auto-increment and large integer fields are
/// right-aligned, every other field left-aligned.
TAlignment AlignmentOfFieldType(TFieldType type);

/// The data model of the program: the tool's model bound to the program's databases, which it
/// finds in Session by database name. Structure comes from the Firebird catalogue, with every
/// name bound as a parameter; a name the catalogue does not list is refused before any
/// statement is built from it.
class TQuery;
class TTable;
class TDataSource;

class TkqbDataModel : public TkqbModel
{
    Q_OBJECT

public:
    explicit TkqbDataModel(QObject *AOwner = nullptr);
    ~TkqbDataModel() override;

    // ---- Data explorer ----
    /// The list query, the master query and the detail table (nullptr before ExplorerSetup).
    TDataSet *ExplorerItems() override;
    TDataSet *ExplorerQuery() override;
    TDataSet *ExplorerUpdate() override;
    /// Makes the explorer's datasets on first use, closes them and points them at the
    /// database; the detail table becomes `tableName`, linked to the master query by
    /// "ITEM_ID". A table the catalogue does not list is refused (false, the reason shown or in
    /// ErrorMessage as for AddTable).
    bool ExplorerSetup(const QString &databaseName, const QString &tableName) override;
    /// Opens the master query (its SQL is the caller's); only a SELECT statement runs. An
    /// error is shown in an error box and gives false.
    bool ExplorerExecute() override;
    /// Links the detail table to the master query, or unlinks it.
    void ExplorerSetMaster(bool value) override;

    /// Adds the table, view or stored procedure (any case) with one field per column, or per
    /// output parameter of a procedure, in order. Returns the new table's index, or -1 when
    /// nothing was added: then the reason is in ErrorMessage, or shown when ShowError is on.
    int AddTable(const QString &databaseName, const QString &tableName, bool hasParams) override;
    /// AddTable under a given table alias.
    int AddTableWithAlias(const QString &databaseName, const QString &tableName,
                          const QString &aliasName, bool hasParams);
    /// Procedure names with `procedureNames`, else table and view names (system tables too when
    /// asked), of the database Session knows by that name.
    void GetTableNames(const QString &databaseName, const QString &pattern, bool extensions,
                       bool systemTables, QStringList &list) override;
    /// Table and view names followed by stored procedure names.
    void GetTableAndProcedureNames(const QString &databaseName, QStringList &list);
    void GetDatabaseNames(QStringList &list) override;
    /// A database given by path gets a closing separator; a server database has nothing before
    /// its table names.
    QString LookupDatabaseName(const QString &databaseName) override;
    void ListExportFormats(QStringList &list) override { list.clear(); }
    /// The "DatabaseName" of a dataset.
    QString GetDatabaseName(const QObject *dataset) const;

    /// True when the catalogue lists `name` (upper case) as a table or view; `isProcedure`
    /// tells whether it is a stored procedure instead. False when it lists neither.
    bool CatalogueLists(const QString &databaseName, const QString &name, bool &isProcedure);
    /// The columns of a table, or the output parameters of a stored procedure, in order.
    QList<TkqbColumnDef> GetEmptyDataSet(const QString &databaseName, const QString &tableName,
                                         bool isStoredProcedure);
    /// The argument list for calling a stored procedure with dummy values: "(1, '1/1/2010')",
    /// or empty text for a procedure without input parameters.
    QString GetTestParamStr(const QString &databaseName, const QString &tableName);

    /// The message of a name the catalogue does not list.
    static QString NotInCatalogueMessage(const QString &name);

private:
    std::unique_ptr<TQuery> fExplorerItems;
    std::unique_ptr<TQuery> fExplorerQuery;
    std::unique_ptr<TTable> fExplorerUpdate;
    std::unique_ptr<TDataSource> fExplorerSource;

    int addTable(const QString &databaseName, const QString &tableName, const QString &alias,
                 bool hasParams);
};

/// Registers the bound model for object text (safe to repeat).
void RegisterKqbDataModel();
