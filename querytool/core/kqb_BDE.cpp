/*
 * Reads table, column and procedure descriptions from Firebird's system tables and turns them into
 * tables and fields of the query model. A name is trimmed, upper-cased and looked up in the
 * catalogue first; then its columns are read as raw type numbers, mapped to a field type, size and
 * precision, and created as fields. The data explorer uses the same lookup before it points its
 * datasets at a table, and running or linking them has no effect until that setup has succeeded
 * once. Adding a table and setting up the explorer leave their errors in ErrorMessage and show a
 * box only when ShowError is on.
 */
#include "querytool/core/kqb_BDE.h"

#include "controls/core/zbvNoticeEngine.h"
#include "data/core/NoBDE.h"
#include "querytool/core/kqbUtil.h"

#include <memory>
#include <mutex>

namespace {

// The catalogue queries; every name travels as a parameter.
const QString kCatalogueEntrySQL =
    QStringLiteral("select 'T' as KIND from RDB$RELATIONS "
                   "where RDB$RELATION_NAME = cast(:TABLE_NAME as varchar(63)) "
                   "union all "
                   "select 'P' as KIND from RDB$PROCEDURES "
                   "where RDB$PROCEDURE_NAME = cast(:PROCEDURE_NAME as varchar(63)) "
                   "and RDB$PACKAGE_NAME is null");

// NOT NULL can be declared on the column or on its domain, so the column's flag is tried first,
// then the domain's, then 0. The constant IS_OUTPUT lets readCatalogue handle table columns and
// procedure parameters alike.
const QString kColumnsSQL = QStringLiteral(
    "select RF.RDB$FIELD_NAME as COLUMN_NAME, F.RDB$FIELD_TYPE as FIELD_TYPE, "
    "coalesce(F.RDB$FIELD_SUB_TYPE, 0) as SUB_TYPE, coalesce(F.RDB$FIELD_SCALE, 0) as SCALE, "
    "coalesce(F.RDB$CHARACTER_LENGTH, 0) as CHARACTER_COUNT, "
    "coalesce(F.RDB$FIELD_PRECISION, 0) as NUMERIC_PRECISION, "
    "coalesce(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) as NOT_NULL, 1 as IS_OUTPUT "
    "from RDB$RELATION_FIELDS RF "
    "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "where RF.RDB$RELATION_NAME = :TABLE_NAME order by RF.RDB$FIELD_POSITION");

// Firebird numbers input parameters 0 and output parameters 1, so the inputs come first, each
// group in declared order. The column aliases must stay the same as in kColumnsSQL because
// readCatalogue fetches both results by these names. The package test keeps out a packaged
// procedure of the same name.
const QString kProcedureParametersSQL = QStringLiteral(
    "select P.RDB$PARAMETER_NAME as COLUMN_NAME, F.RDB$FIELD_TYPE as FIELD_TYPE, "
    "coalesce(F.RDB$FIELD_SUB_TYPE, 0) as SUB_TYPE, coalesce(F.RDB$FIELD_SCALE, 0) as SCALE, "
    "coalesce(F.RDB$CHARACTER_LENGTH, 0) as CHARACTER_COUNT, "
    "coalesce(F.RDB$FIELD_PRECISION, 0) as NUMERIC_PRECISION, "
    "coalesce(P.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) as NOT_NULL, "
    "P.RDB$PARAMETER_TYPE as IS_OUTPUT "
    "from RDB$PROCEDURE_PARAMETERS P "
    "join RDB$FIELDS F on F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
    "where P.RDB$PROCEDURE_NAME = :PROCEDURE_NAME and P.RDB$PACKAGE_NAME is null "
    "order by P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER");

// The longest name the catalogue holds (Firebird 4 and later; 31 before).
constexpr int kMaxNameLength = 63;

// Firebird's RDB$FIELD_TYPE numbers.
enum : int {
    fbSmallint = 7,
    fbInteger = 8,
    fbFloat = 10,
    fbDate = 12,
    fbTime = 13,
    fbChar = 14,
    fbBigint = 16,
    fbBoolean = 23,
    fbDouble = 27,
    fbTimestamp = 35,
    fbVarchar = 37,
    fbBlob = 261
};

// Firebird stores NUMERIC and DECIMAL as integers with a negative scale: NUMERIC(9,2) is an
// fbInteger with scale -2. A NUMERIC(9,0) has scale 0 and is told from a plain integer only by its
// sub type, 1 for NUMERIC or 2 for DECIMAL.
bool isScaledInteger(const TkqbCatalogueColumn &column)
{
    const bool integer = column.FieldType == fbSmallint || column.FieldType == fbInteger ||
                         column.FieldType == fbBigint;
    return integer && (column.Scale < 0 || column.SubType == 1 || column.SubType == 2);
}

// One row of either structure query. For table columns output stays true; it is false only for a
// procedure's input parameters.
struct CatalogueRow
{
    QString name;
    TkqbCatalogueColumn column;
    bool required = false;
    bool output = true;
};

/// The rows of a catalogue query on the database Session knows by that name.
QList<CatalogueRow> readCatalogue(const QString &databaseName, const QString &sql,
                                  const QString &parameter, const QString &value)
{
    TLiteQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().SetText(sql);
    query.ParamByName(parameter).SetAsString(value);
    query.Open();
    QList<CatalogueRow> rows;
    for (; !query.Eof(); query.Next()) {
        CatalogueRow row;
        // Catalogue names are blank-padded CHAR columns, so without trimming the padding would
        // become part of the field name.
        row.name = query.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString().trimmed();
        row.column.FieldType = query.FieldByName(QStringLiteral("FIELD_TYPE"))->AsInteger();
        row.column.SubType = query.FieldByName(QStringLiteral("SUB_TYPE"))->AsInteger();
        row.column.Scale = query.FieldByName(QStringLiteral("SCALE"))->AsInteger();
        row.column.CharLength = query.FieldByName(QStringLiteral("CHARACTER_COUNT"))->AsInteger();
        row.column.Precision = query.FieldByName(QStringLiteral("NUMERIC_PRECISION"))->AsInteger();
        row.required = query.FieldByName(QStringLiteral("NOT_NULL"))->AsInteger() != 0;
        row.output = query.FieldByName(QStringLiteral("IS_OUTPUT"))->AsInteger() == 1;
        rows.append(row);
    }
    return rows;
}

// Throws instead of returning null. Several callers ignore the result and call it only so that an
// unknown database name stops them with this message before any query is prepared.
TDatabase *openDatabase(const QString &databaseName)
{
    TDatabase *database = Session.FindDatabase(databaseName);
    if (!database)
        throw EkqbError(QStringLiteral("Error: Database [%1] is not open").arg(databaseName));
    return database;
}

} // namespace

// ---- Types -------------------------------------------------------------------------------------

TFieldType ToFieldType(const TkqbCatalogueColumn &column)
{
    // Must come before the switch: scaled integers share their type numbers with plain ones, so a
    // NUMERIC(9,2) would otherwise come out as ftInteger and lose its decimals.
    if (isScaledInteger(column))
        return ftBCD;
    switch (column.FieldType) {
    case fbChar:
    case fbVarchar:
        return ftString;
    case fbDate:
        return ftDate;
    case fbBlob:
        // Blob sub type 1 is text in Firebird; every other sub type is treated as binary.
        return column.SubType == 1 ? ftMemo : ftBlob;
    case fbSmallint:
        return ftSmallint;
    case fbInteger:
        return ftInteger;
    case fbDouble:
        return ftFloat;
    case fbTime:
        return ftTime;
    case fbTimestamp:
        return ftDateTime;
    case fbFloat:
        return ftSingle;
    // 64-bit keys are numbers, not quoted text.
    case fbBigint:
        return ftLargeint;
    case fbBoolean:
        return ftBoolean;
    default:
        return ftUnknown;
    }
}

// Has to test for scaled integers first, as ToFieldType does, so that type and size agree. For
// example, VARCHAR(30) gives 30, and NUMERIC(9,2) gives 4 whatever its declared digits.
int ToSize(const TkqbCatalogueColumn &column)
{
    if (isScaledInteger(column))
        return 4;
    switch (column.FieldType) {
    case fbChar:
    case fbVarchar:
        return column.CharLength == 0 ? 50 : column.CharLength;
    case fbBlob:
        return 1;
    case fbDate:
    case fbSmallint:
    case fbInteger:
    case fbDouble:
    case fbTime:
    case fbTimestamp:
    case fbFloat:
        return 0;
    default:
        // Plain 64-bit integers, Booleans and unlisted types end here with the catalogue's digit
        // count, which the queries turn into 0 when it is null.
        return column.Precision;
    }
}

int ToPrecision(const TkqbCatalogueColumn &column)
{
    if (isScaledInteger(column))
        return 32;
    if (column.FieldType == fbChar || column.FieldType == fbVarchar)
        return 0;
    // Catalogue scales are zero or negative and are passed on with their sign. Scaled integers
    // never get here, since they have already returned 32.
    return column.Scale;
}

TAlignment AlignmentOfFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return taRightJustify;
    default:
        return taLeftJustify;
    }
}

// ---- TkqbDataModel -----------------------------------------------------------------------------

TkqbDataModel::TkqbDataModel(QObject *AOwner) : TkqbModel(AOwner) {}

// Members are destroyed in reverse order of declaration, so the data source goes before the detail
// table that may still refer to it. Clearing the link here keeps that order harmless.
TkqbDataModel::~TkqbDataModel()
{
    // The detail table follows the master query through the data source: unlink first.
    if (fExplorerUpdate)
        fExplorerUpdate->SetMasterSource(nullptr);
}

TDataSet *TkqbDataModel::ExplorerItems()
{
    return fExplorerItems.get();
}

TDataSet *TkqbDataModel::ExplorerQuery()
{
    return fExplorerQuery.get();
}

TDataSet *TkqbDataModel::ExplorerUpdate()
{
    return fExplorerUpdate.get();
}

bool TkqbDataModel::ExplorerSetup(const QString &databaseName, const QString &tableName)
{
    // Firebird stores unquoted names in upper case and the catalogue comparison is exact, so
    // "orders " has to become "ORDERS" to be found.
    const QString name = tableName.trimmed().toUpper();
    ErrorMessage.clear();
    try {
        bool isProcedure = false;
        // A procedure is refused with the same message as an unknown name, because the detail
        // dataset must be a table. The check runs before any dataset is touched, so a refusal
        // leaves an earlier setup as it was.
        if (!CatalogueLists(databaseName, name, isProcedure) || isProcedure)
            throw EkqbError(NotInCatalogueMessage(name));
    } catch (const std::exception &error) {
        ErrorMessage = QString::fromUtf8(error.what());
        if (ShowError)
            MsgBox(ErrorMessage, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    // The four objects are made together, so testing one is enough here and in the other explorer
    // methods.
    if (!fExplorerItems) {
        fExplorerItems = std::make_unique<TQuery>();
        fExplorerQuery = std::make_unique<TQuery>();
        fExplorerUpdate = std::make_unique<TTable>();
        fExplorerSource = std::make_unique<TDataSource>();
    }
    // The detail table is closed before the master query it may follow, and all three are closed
    // before their database or table changes.
    fExplorerUpdate->Close();
    fExplorerQuery->Close();
    fExplorerItems->Close();
    fExplorerItems->SetDatabaseName(databaseName);
    fExplorerQuery->SetDatabaseName(databaseName);
    fExplorerUpdate->SetDatabaseName(databaseName);
    fExplorerSource->SetDataSet(fExplorerQuery.get());
    fExplorerUpdate->SetTableName(name);
    // This names only the linking field. The master source is left alone: a new detail table stays
    // unlinked until ExplorerSetMaster(true), and a link made earlier is kept.
    fExplorerUpdate->SetMasterFields(QStringLiteral("ITEM_ID"));
    return true;
}

bool TkqbDataModel::ExplorerExecute()
{
    // Before the first successful setup there is no query, so this gives false without showing a
    // box.
    if (!fExplorerQuery)
        return false;
    try {
        // Closing first makes the Open below run the current SQL text again. The statement is
        // checked before opening, so one that is not a SELECT never reaches the database from
        // here.
        fExplorerQuery->Close();
        const QString sql = fExplorerQuery->SQL().Text();
        if (!IsSelectStatement(fExplorerQuery->Database(), sql))
            throw EkqbError(QStringLiteral("Error: Only a SELECT statement can run here"));
        fExplorerQuery->Open();
        return true;
    } catch (const Exception &error) {
        MsgBox(error.Message(), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
}

// Does nothing before ExplorerSetup. With false the detail table is no longer limited to the
// master query's current ITEM_ID.
void TkqbDataModel::ExplorerSetMaster(bool value)
{
    if (fExplorerUpdate)
        fExplorerUpdate->SetMasterSource(value ? fExplorerSource.get() : nullptr);
}

QString TkqbDataModel::NotInCatalogueMessage(const QString &name)
{
    return QStringLiteral("Table or stored procedure [%1] does not exist").arg(name);
}

// Throws when the database is unknown, but returns false for a name that is merely not listed.
// isProcedure is written only when the result is true, so callers set it beforehand.
bool TkqbDataModel::CatalogueLists(const QString &databaseName, const QString &name,
                                   bool &isProcedure)
{
    openDatabase(databaseName);
    // A longer name cannot exist in the catalogue, and it would make the cast to varchar(63) fail
    // with a truncation error instead of simply finding nothing.
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    TLiteQuery query;
    query.SetDatabaseName(databaseName);
    query.SQL().SetText(kCatalogueEntrySQL);
    query.ParamByName(QStringLiteral("TABLE_NAME")).SetAsString(name);
    query.ParamByName(QStringLiteral("PROCEDURE_NAME")).SetAsString(name);
    query.Open();
    if (query.Eof())
        return false;
    isProcedure = query.FieldByName(QStringLiteral("KIND"))->AsString() == u"P";
    return true;
}

// The name is used exactly as given, so it must already have the catalogue's spelling. An unlisted
// name gives an empty list, not an error; addTable therefore calls CatalogueLists first, which
// also supplies isStoredProcedure.
QList<TkqbColumnDef> TkqbDataModel::GetEmptyDataSet(const QString &databaseName,
                                                    const QString &tableName,
                                                    bool isStoredProcedure)
{
    openDatabase(databaseName);
    const QList<CatalogueRow> rows =
        isStoredProcedure
            ? readCatalogue(databaseName, kProcedureParametersSQL, QStringLiteral("PROCEDURE_NAME"),
                            tableName)
            : readCatalogue(databaseName, kColumnsSQL, QStringLiteral("TABLE_NAME"), tableName);
    QList<TkqbColumnDef> columns;
    for (const CatalogueRow &row : rows) {
        // A procedure's result columns are its output parameters.
        if (!row.output)
            continue;
        TkqbColumnDef column;
        column.Name = row.name;
        column.DataType = ToFieldType(row.column);
        column.Size = ToSize(row.column);
        column.Precision = ToPrecision(row.column);
        column.Required = row.required;
        columns.append(column);
    }
    return columns;
}

// Skips the output parameters and writes one dummy literal per input, in declared order. Inputs of
// VARCHAR and BOOLEAN give "('A', True)"; with no inputs the brackets are left out as well.
QString TkqbDataModel::GetTestParamStr(const QString &databaseName, const QString &tableName)
{
    openDatabase(databaseName);
    QStringList values;
    for (const CatalogueRow &row :
         readCatalogue(databaseName, kProcedureParametersSQL, QStringLiteral("PROCEDURE_NAME"),
                       tableName.toUpper())) {
        if (row.output)
            continue;
        switch (ToFieldType(row.column)) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
            values << QStringLiteral("'A'");
            break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            values << QStringLiteral("1");
            break;
        case ftBoolean:
            values << QStringLiteral("True");
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
        case ftTimeStampOffset:
            values << QStringLiteral("'1/1/2010'");
            break;
        default:
            values << QStringLiteral("'?'");
            break;
        }
    }
    return values.isEmpty() ? QString() : u'(' + values.join(QStringLiteral(", ")) + u')';
}

int TkqbDataModel::AddTable(const QString &databaseName, const QString &tableName, bool hasParams)
{
    return addTable(databaseName, tableName, QString(), hasParams);
}

int TkqbDataModel::AddTableWithAlias(const QString &databaseName, const QString &tableName,
                                     const QString &aliasName, bool hasParams)
{
    return addTable(databaseName, tableName, aliasName, hasParams);
}

int TkqbDataModel::addTable(const QString &databaseName, const QString &tableName,
                            const QString &alias, bool)
{
    const QString name = tableName.trimmed().toUpper();
    int result = -1;
    ErrorMessage.clear();
    try {
        bool isProcedure = false;
        if (!CatalogueLists(databaseName, name, isProcedure))
            throw EkqbError(NotInCatalogueMessage(name));
        // The columns are read before the table is created, so a failing catalogue query leaves
        // the model without a half-built table.
        const QList<TkqbColumnDef> columns = GetEmptyDataSet(databaseName, name, isProcedure);
        result = CreateTable(databaseName, name, alias, false);
        if (result < 0)
            return result;
        TkqbTable *table = GetTables(result);
        for (int i = 0; i < columns.size(); ++i) {
            const TkqbColumnDef &column = columns.at(i);
            // CreateField returns an index, which GetFields turns into the field. The column name
            // is passed twice, and the position is the zero-based catalogue order.
            TkqbField *field = table->GetFields(
                table->CreateField(column.Name, column.Name, column.DataType, column.Size));
            field->SetPosition(i);
            field->SetAlignment(AlignmentOfFieldType(column.DataType));
        }
    } catch (const std::exception &error) {
        ErrorMessage = QString::fromUtf8(error.what());
        if (ShowError)
            MsgBox(ErrorMessage, mtError, TMsgDlgButtons(mbOK));
    }
    return result;
}

void TkqbDataModel::GetTableNames(const QString &databaseName, const QString &pattern,
                                  bool extensions, bool systemTables, QStringList &list)
{
    TStringList names;
    Session.GetTableNames(databaseName, pattern, extensions, systemTables, names);
    list.clear();
    for (int i = 0; i < names.Count(); ++i)
        list << names[i];
}

void TkqbDataModel::GetTableAndProcedureNames(const QString &databaseName, QStringList &list)
{
    // This call clears the list, so it must come before the procedure names are appended.
    GetTableNames(databaseName, QString(), false, false, list);
    TStringList procedures;
    Session.GetTableNames(databaseName, QString(), false, false, procedures, true);
    for (int i = 0; i < procedures.Count(); ++i)
        list << procedures[i];
}

void TkqbDataModel::GetDatabaseNames(QStringList &list)
{
    TStringList names;
    Session.GetDatabaseNames(names);
    list.clear();
    for (int i = 0; i < names.Count(); ++i)
        list << names[i];
}

// A file path is tested first, whatever the database type. Otherwise dBase and Paradox names are
// put between colons, "SALES" becoming ":SALES:", and other types get empty text.
QString TkqbDataModel::LookupDatabaseName(const QString &databaseName)
{
    if (IsFilePath(databaseName))
        return CheckFilePath(databaseName);
    if (DatabaseType() == kqbDbase || DatabaseType() == kqbParadox)
        return u':' + databaseName + u':';
    return QString();
}

QString TkqbDataModel::GetDatabaseName(const QObject *dataset) const
{
    return ReadDatabaseName(dataset);
}

// The once flag makes repeated or simultaneous calls register the classes a single time, the
// tool's own classes before this model.
void RegisterKqbDataModel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterKqbClasses();
        querytool::ObjectTextClasses::Register<TkqbDataModel>();
    });
}
