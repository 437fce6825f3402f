/*
 * Answers what a report designer asks about databases, tables and columns, and reads registered
 * master/detail data sets into rows. The session methods look names up in the global Session and
 * fall back on one shared connection kept in this unit. The dataset class wraps a lazily made
 * query that serves only to discover columns. Template sets sit in a registry in memory: they must
 * be registered before the open functions can find them by description, and each open function
 * runs the master statement and feeds its values to the detail's parameters. Rows come back either
 * nested per master or joined into one flat in-memory data set.
 */
#include "framework/core/ReportDataView.h"

#include "data/core/NoBDE.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QCoreApplication>
#include <QThread>

namespace output {

namespace dvmsg = report_data_messages;

namespace {

// Holds the one shared connection in a local static, so it exists from the first call on. It
// starts empty, GetDefaultDatabase fills it and FreeDefaultBDEDatabase empties it again.
std::unique_ptr<TDatabase> &defaultDatabase()
{
    static std::unique_ptr<TDatabase> value;
    return value;
}

// Without an application object there is no thread to compare with, so the caller counts as being
// on the main thread.
bool inMainThread()
{
    return !QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Reads column descriptions only and never moves the cursor, so a result without rows gives the
// same list as a full one.
std::vector<TdaField> fieldsOf(TDataSet &dataSet, const QString &tableName)
{
    std::vector<TdaField> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField *field = dataSet.Fields().Fields(i);
        TdaField f;
        f.TableName = tableName;
        f.FieldName = field->FieldName();
        f.FieldAlias = field->DisplayLabel();
        f.Length = field->Size();
        f.DataType = field->DataType();
        f.DisplayWidth = field->DisplayWidth();
        fields.push_back(f);
    }
    return fields;
}

} // namespace

QStringList TdaBDESession::GetDatabaseNames()
{
    TStringList names;
    Session.GetAliasNames(names);
    return names.toQStringList();
}

// The caller gets a borrowed pointer. When no session connection has the name, each call hands out
// the same shared object: asking for "A" and then "B" leaves the first caller's pointer on "B".
TDatabase *TdaBDESession::GetDefaultDatabase(const QString &DatabaseName)
{
    if (TDatabase *found = Session.FindDatabase(DatabaseName))
        return found;
    std::unique_ptr<TDatabase> &shared = defaultDatabase();
    if (!shared) {
        shared = std::make_unique<TDatabase>();
        shared->setObjectName(dvmsg::SDefaultDatabaseName);
    }
    if (shared->DatabaseName() != DatabaseName) {
        // The connection is closed before it is renamed, so an open link to the old database does
        // not live on under the new name. Asking again for the current name skips this block and
        // keeps the connection open.
        if (shared->Connected())
            shared->Close();
        shared->SetDatabaseName(DatabaseName);
    }
    return shared.get();
}

bool TdaBDESession::IsNamedDatabase(const QString &Name, const TDatabase *Database)
{
    if (!Database)
        return false;
    return Name.compare(Database->DatabaseName(), Qt::CaseInsensitive) == 0 ||
           Name.compare(Database->objectName(), Qt::CaseInsensitive) == 0 ||
           Name.compare(Database->AliasName(), Qt::CaseInsensitive) == 0;
}

QStringList TdaBDESession::GetTableNames(const QString &DatabaseName)
{
    // An empty name is refused before the lookup. The wording depends on the thread, because a
    // caller off the main thread is also told that it needs a connection of its own.
    if (DatabaseName.isEmpty())
        throw EDatabaseError(inMainThread() ? dvmsg::SNoDatabaseName
                                            : dvmsg::SNoDatabaseNameThread);
    if (!Session.FindDatabase(DatabaseName))
        throw EDatabaseError(dvmsg::SNoDatabaseObject + DatabaseName);
    TStringList names;
    Session.GetTableNames(DatabaseName, QStringLiteral("*.*"), false, false, names, false);
    return names.toQStringList();
}

QString TdaBDESession::GetAliasDriverName(const QString &Name)
{
    // Aliases win over connections of the same name. A connection that has an alias takes the
    // alias's driver, and only one without an alias answers with its own driver name.
    if (Session.IsAlias(Name))
        return Session.GetAliasDriverName(Name);
    const TDatabase *database = Session.FindDatabase(Name);
    if (!database)
        return QString();
    if (!database->AliasName().isEmpty())
        return Session.GetAliasDriverName(database->AliasName());
    return database->DriverName();
}

TdaDatabaseType TdaBDESession::GetDatabaseType(const QString &Name)
{
    return DatabaseTypeOfDriver(GetAliasDriverName(Name));
}

// The tests look for parts of the upper-cased name and the first match wins, so their order
// matters. "Sybase SQL Anywhere" holds SQL but not SERVER, passes the SQL Server test and is
// caught as dtSybaseASA; were the plain SYBASE test placed earlier, it would come out as
// dtSybaseASE. An empty or unknown name ends as dtOther.
TdaDatabaseType TdaBDESession::DatabaseTypeOfDriver(const QString &DriverName)
{
    const QString driver = DriverName.toUpper();
    const auto has = [&driver](const char *text) { return driver.contains(QLatin1String(text)); };
    if (has("STANDARD"))
        return dtParadox;
    if (has("INTRBASE") || has("INTERBASE"))
        return dtInterBase;
    if (has("ACCESS"))
        return dtMSAccess;
    if (has("SQL") && has("SERVER"))
        return dtMSSQLServer;
    if ((has("SQL") || has("ADAPTIVE")) && has("ANYWHERE"))
        return dtSybaseASA;
    if (has("SYBASE"))
        return dtSybaseASE;
    if (has("ORACLE"))
        return dtOracle;
    return dtOther;
}

std::vector<TdaDatabaseType> TdaBDESession::ValidDatabaseTypes()
{
    return {dtInterBase, dtMSAccess, dtMSSQLServer, dtSybaseASE,
            dtSybaseASA, dtOracle,   dtParadox,     dtOther};
}

int TdaBDESession::GetMaxFieldAliasLength(const QString &TableName)
{
    // Only the last three characters count: "member.dbf" gives 10, while "member.db" ends in ".db"
    // and gives 25.
    return TableName.right(3).compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0 ? 10 : 25;
}

TdaBDEDataSet::TdaBDEDataSet() = default;
TdaBDEDataSet::~TdaBDEDataSet() = default;

// Makes the query on first use. The const methods test m_query themselves instead of calling this,
// so asking for the state or the text creates nothing.
TQuery &TdaBDEDataSet::query()
{
    if (!m_query)
        m_query = std::make_unique<TQuery>();
    return *m_query;
}

bool TdaBDEDataSet::Active() const
{
    return m_query && m_query->Active();
}

void TdaBDEDataSet::SetActive(bool Value)
{
    query().SetActive(Value);
}

// The database is borrowed and must outlive its use here. Its names are copied into the query at
// this moment, so renaming the database later does not reach the query until this is called again.
// After a null database the two ForSQL methods raise.
void TdaBDEDataSet::SetDatabase(TDatabase *Database)
{
    if (Active())
        m_query->Close();
    m_database = Database;
    if (Database) {
        query().SetDatabaseName(Database->DatabaseName());
        query().SetSessionName(Database->SessionName());
    }
}

void TdaBDEDataSet::SetDataName(const QString &TableName)
{
    // The name is joined into the statement text, since a table name cannot be passed as a
    // parameter, so it is checked first. When the check raises, the old name, statement and open
    // state are all still in place.
    if (!IsPlainIdentifier(TableName))
        throw EDatabaseError(dvmsg::SInvalidDataName + TableName);
    if (Active())
        m_query->Close();
    m_dataName = TableName;
    // The condition compares two equal constants and is never true, so the database returns the
    // column layout without any rows. For "member" the text is "SELECT * FROM member WHERE 'c' <>
    // 'c' ".
    query().SQL().SetText(QStringLiteral("SELECT * FROM ") + TableName +
                          QStringLiteral(" WHERE 'c' <> 'c' "));
}

QString TdaBDEDataSet::SQLText() const
{
    return m_query ? m_query->Text() : QString();
}

// The query stays open afterwards, so Active turns true and a second call reads the columns
// without running the statement again.
std::vector<TdaField> TdaBDEDataSet::BuildFieldList()
{
    if (!query().Active())
        query().Open();
    return fieldsOf(query(), m_dataName);
}

QStringList TdaBDEDataSet::GetFieldNamesForSQL(const QString &SQL)
{
    // GetFieldsForSQL makes the same check, but its message names that method; testing here first
    // makes the error name the one the caller used.
    if (!m_database)
        throw EDatabaseError(dvmsg::SFieldNamesNoDatabase);
    QStringList names;
    for (const TdaField &field : GetFieldsForSQL(SQL))
        names << field.FieldName;
    return names;
}

std::vector<TdaField> TdaBDEDataSet::GetFieldsForSQL(const QString &SQL)
{
    if (!m_database)
        throw EDatabaseError(dvmsg::SFieldsNoDatabase);
    // A local query runs the statement, so the object's own query, data name and open state stay
    // untouched. The fields carry an empty table name because a free statement is not tied to one
    // table.
    TQuery temporary;
    temporary.SetDatabaseName(m_database->DatabaseName());
    temporary.SetSessionName(m_database->SessionName());
    temporary.SQL().SetText(SQL);
    temporary.Open();
    return fieldsOf(temporary, QString());
}

int TdaBDEDataSet::RecordCount() const
{
    return Active() ? m_query->RecordCount() : 0;
}

// Pointers handed out earlier by GetDefaultDatabase for the shared connection dangle after this. A
// later call there builds a new object.
void FreeDefaultBDEDatabase()
{
    defaultDatabase().reset();
}

namespace {

std::vector<TemplateDataSet> &templateDataSets()
{
    static std::vector<TemplateDataSet> sets;
    return sets;
}

// A null field still gets its key, with an invalid QVariant as value, so a reader can tell a null
// column from an absent one. If two columns share a name, the later one overwrites the earlier.
QVariantMap rowOf(TDataSet &DataSet)
{
    QVariantMap row;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField *field = DataSet.Fields().Fields(i);
        row.insert(field->FieldName(), field->IsNull() ? QVariant() : field->AsVariant());
    }
    return row;
}

} // namespace

void RegisterTemplateDataSet(const TemplateDataSet &Set)
{
    // Descriptions are compared exactly, case included. A replaced set keeps its place in the
    // list, so the order of the names offered does not change.
    for (TemplateDataSet &known : templateDataSets()) {
        if (known.Description == Set.Description) {
            known = Set;
            return;
        }
    }
    templateDataSets().push_back(Set);
}

QStringList TemplateDataSetNames()
{
    QStringList names;
    for (const TemplateDataSet &set : templateDataSets())
        names << set.Description;
    return names;
}

// The pointer leads into the registry's vector. Registering another set may move the elements, so
// don't keep it across RegisterTemplateDataSet.
const TemplateDataSet *FindTemplateDataSet(const QString &Description)
{
    for (const TemplateDataSet &set : templateDataSets())
        if (set.Description == Description)
            return &set;
    return nullptr;
}

namespace {

/// The registered set with its master and detail statements on the connection, not yet open.
const TemplateDataSet &prepareTemplate(const QString &DatabaseName, const QString &Description,
                                       TQuery &master, TQuery &detail)
{
    const TemplateDataSet *set = FindTemplateDataSet(Description);
    if (!set)
        throw Exception(QStringLiteral("Unknown template data set: ") + Description);
    // Only the master statement is compulsory. A blank detail is let through, and each caller
    // tests for it before opening the detail.
    if (set->MasterSQL.trimmed().isEmpty())
        throw Exception(dvmsg::SMustCodeRptFormClass);
    master.SetDatabaseName(DatabaseName);
    master.SQL().SetText(set->MasterSQL);
    detail.SetDatabaseName(DatabaseName);
    detail.SQL().SetText(set->DetailSQL);
    return *set;
}

/// Gives the detail's parameters the master row's columns of the same names and opens it.
void openDetailFor(TQuery &detail, TDataSet &master)
{
    // Runs once per master row: the old result is closed, the parameters are refilled and the
    // statement is opened anew. A parameter with no matching master column, or whose column is
    // null, is set to null, and an SQL equality test against null matches no row.
    detail.Close();
    for (int i = 0; i < detail.Params().Count(); ++i) {
        TParam &param = detail.Params().Items(i);
        TField *link = master.FindField(param.Name());
        param.SetAsVariant(link && !link->IsNull() ? link->AsVariant() : QVariant());
    }
    detail.Open();
}

/// Where a column of the joined rows comes from.
struct JoinedColumn
{
    // The index is the column's position within its own master or detail data set, not within the
    // joined list.
    bool fromDetail = false;
    int index = 0;
    QString name;
};

/// The joined rows' columns of the open master and detail (see TemplateDataFields).
QList<JoinedColumn> joinedColumns(const TemplateDataSet &set, TDataSet &master, TQuery *detail)
{
    QList<JoinedColumn> columns;
    QStringList masterNames;
    for (int i = 0; i < master.FieldCount(); ++i) {
        masterNames << master.Fields().Fields(i)->FieldName();
        columns.append({false, i, masterNames.last()});
    }
    if (!detail)
        return columns;
    // The detail's parameter names show which of its columns merely repeat the master's key.
    QStringList links;
    for (int i = 0; i < detail->Params().Count(); ++i)
        links << detail->Params().Items(i).Name();
    for (int i = 0; i < detail->FieldCount(); ++i) {
        const QString name = detail->Fields().Fields(i)->FieldName();
        if (!masterNames.contains(name, Qt::CaseInsensitive)) {
            columns.append({true, i, name});
            continue;
        }
        // Reached only when the master has a column of that name too. With the member notes set,
        // member_table_ID is also a parameter and is dropped, while any other shared column X
        // becomes "NotesPipeline_X", which keeps the joined names apart.
        if (!links.contains(name, Qt::CaseInsensitive))
            columns.append({true, i, set.DetailName + u'_' + name});
    }
    return columns;
}

} // namespace

// Everything is read into memory before returning, so the rows outlive both queries. The detail
// statement runs once for each master row, which makes large masters costly. A set without a
// detail statement gives rows with empty Details.
std::vector<TemplateDataRow> OpenTemplateDataSet(const QString &DatabaseName,
                                                 const QString &Description)
{
    TQuery master;
    TQuery detail;
    const TemplateDataSet &set = prepareTemplate(DatabaseName, Description, master, detail);
    const bool withDetail = !set.DetailSQL.trimmed().isEmpty();
    std::vector<TemplateDataRow> rows;
    master.Open();
    for (; !master.Eof(); master.Next()) {
        TemplateDataRow row;
        row.Master = rowOf(master);
        if (withDetail) {
            openDetailFor(detail, master);
            for (; !detail.Eof(); detail.Next())
                row.Details << rowOf(detail);
        }
        rows.push_back(std::move(row));
    }
    detail.Close();
    master.Close();
    return rows;
}

// Takes the names from joinedColumns, the same source OpenTemplateDataRows uses, so the list shown
// to a designer matches the columns a report later reads.
TemplateDataFields TemplateDataSetFields(const QString &DatabaseName, const QString &Description)
{
    TQuery master;
    TQuery detail;
    const TemplateDataSet &set = prepareTemplate(DatabaseName, Description, master, detail);
    const bool withDetail = !set.DetailSQL.trimmed().isEmpty();
    master.Open();
    // Without its master's values the detail opens on no rows: its columns are all it gives.
    if (withDetail)
        detail.Open();
    TemplateDataFields fields;
    for (const JoinedColumn &column : joinedColumns(set, master, withDetail ? &detail : nullptr))
        (column.fromDetail ? fields.Detail : fields.Master) << column.name;
    detail.Close();
    master.Close();
    return fields;
}

std::unique_ptr<TDataSet> OpenTemplateDataRows(const QString &DatabaseName,
                                               const QString &Description)
{
    TQuery master;
    TQuery detail;
    const TemplateDataSet &set = prepareTemplate(DatabaseName, Description, master, detail);
    const bool withDetail = !set.DetailSQL.trimmed().isEmpty();
    master.Open();
    // This first opening only makes the detail's columns known, since the target's fields must be
    // defined before any row is added. The loop below reopens it for every master row.
    if (withDetail)
        detail.Open();
    const QList<JoinedColumn> columns =
        joinedColumns(set, master, withDetail ? &detail : nullptr);
    auto rows = std::make_unique<TClientDataSet>();
    // Fields are defined in the order of the column list, so field i of the target belongs to
    // columns[i]. The append step relies on that match.
    for (const JoinedColumn &column : columns) {
        const TField *field = (column.fromDetail ? static_cast<TDataSet &>(detail) : master)
                                  .Fields()
                                  .Fields(column.index);
        TFieldDef &def = rows->FieldDefs().Add(column.name, field->DataType(), field->Size());
        def.Precision = field->Precision();
    }
    rows->CreateDataSet();
    // Switched off before the first Append, so the copied rows are not logged as changes.
    rows->SetLogChanges(false);
    // Copies from wherever the master and detail cursors stand at the moment of the call. Without
    // a detail row the detail's columns are skipped and stay null.
    const auto append = [&](bool withDetailRow) {
        rows->Append();
        for (int i = 0; i < columns.size(); ++i) {
            const JoinedColumn &column = columns.at(i);
            if (column.fromDetail && !withDetailRow)
                continue;
            const TField *from =
                (column.fromDetail ? static_cast<TDataSet &>(detail) : master)
                    .Fields()
                    .Fields(column.index);
            if (!from->IsNull())
                rows->Fields().Fields(i)->SetAsVariant(from->AsVariant());
        }
        rows->Post();
    };
    for (; !master.Eof(); master.Next()) {
        if (!withDetail) {
            append(false);
            continue;
        }
        openDetailFor(detail, master);
        // Being at the end straight after opening means the master has no details, and it still
        // gets one row. A member with three notes gives three rows, one with none gives one, and
        // the loop below then does nothing.
        if (detail.Eof())
            append(false);
        for (; !detail.Eof(); detail.Next())
            append(true);
    }
    detail.Close();
    master.Close();
    // Appending leaves the cursor on the last row; the caller gets the set open and standing on
    // the first.
    rows->First();
    return rows;
}

// Calling this again replaces the set instead of adding a second. The ID closes the sort order, so
// members with the same name still come in a fixed order.
void RegisterMemberNotesData()
{
    // Every member: the designer's sample filter on the last name is not kept.
    RegisterTemplateDataSet({dvmsg::SMemberNotesData, QStringLiteral("MemberPipeline"),
                             QStringLiteral("select * from member order by LAST_NAME, "
                                            "FIRST_NAME, MEMBER_TABLE_ID"),
                             QStringLiteral("NotesPipeline"),
                             QStringLiteral("select * from member_Note\nwhere "
                                            "member_table_ID=:Member_Table_ID")});
}

} // namespace output
