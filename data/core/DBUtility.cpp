/*
 * Maps field type names to Firebird column types, adds columns, turns table and component names
 * into titles, and restores a lost server connection. Type lookups run both ways over one table of
 * names. AddField works out the table and closes the dataset, then AddFieldToTable builds the
 * statement through AddFieldStatement and runs it. CheckAndReconnectDatabase first classifies the
 * error, then collects the open datasets, and then closes and reopens the connection and those
 * datasets in up to three tries. The name and type helpers are static; adding columns and
 * reconnecting use the instance's database name, roots and Pause.
 */
#include "data/core/DBUtility.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/fb/Error.h"
#include "platform/sql/SQLConnection.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

using namespace dbutility_messages;

// The constructor does not set this pointer, but the destructor clears it.
TDBUtility *DBUtility = nullptr;

namespace {

struct TypeRow
{
    TFieldType type;
    const char *name;
};

// The names the helpers know, in the order of the field types.
constexpr TypeRow TypeNames[] = {
    {ftUnknown, "Unknown"}, {ftString, "String"},     {ftSmallint, "SmallInt"},
    {ftInteger, "Integer"}, {ftWord, "Word"},         {ftBoolean, "Boolean"},
    {ftFloat, "Float"},     {ftCurrency, "Currency"}, {ftBCD, "BCD"},
    {ftDate, "Date"},       {ftTime, "Time"},         {ftDateTime, "DateTime"},
    {ftBytes, "Bytes"},     {ftVarBytes, "VarBytes"}, {ftBlob, "Blob"},
    {ftMemo, "Memo"},       {ftGraphic, "Graphic"},
};

// A fixed name stands in for an empty application name, so the default leaves no gap in the
// reconnect messages.
QString defaultMessageName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Tallyhall") : name;
}

} // namespace

TDBUtility::TDBUtility(QObject *AOwner) : TComponent(AOwner)
{
    setObjectName(QStringLiteral("DBUtility"));
    Pause = [](int ms) { QThread::msleep(ulong(ms)); };
    ApplicationMessageName = defaultMessageName;
}

TDBUtility::~TDBUtility()
{
    // Destroying a second instance must not clear the pointer to the one in use.
    if (DBUtility == this)
        DBUtility = nullptr;
}

// A type without a row in TypeNames gives an empty string, not "Unknown".
QString TDBUtility::FTypetoFStr(TFieldType FType)
{
    for (const TypeRow &row : TypeNames)
        if (row.type == FType)
            return QString::fromLatin1(row.name);
    return QString();
}

// The match is exact and case-sensitive: "Integer" gives ftInteger, while "integer" falls through
// to ftUnknown.
TFieldType TDBUtility::FStrtoFType(const QString &FStr)
{
    for (const TypeRow &row : TypeNames)
        if (FStr == QLatin1String(row.name))
            return row.type;
    return ftUnknown;
}

// Len matters only for the types that print it: "String" with 20 gives CHARACTER(20), while
// "Integer" ignores it. In the BLOB forms the first number is the segment size, not a limit on the
// content.
QString TDBUtility::FStrToSQLStr(const QString &FStr, int Len)
{
    const QString n = QString::number(Len);
    switch (FStrtoFType(FStr)) {
    case ftString:
        return QStringLiteral("CHARACTER(") + n + QLatin1Char(')');
    case ftSmallint:
        return QStringLiteral("SMALLINT");
    case ftInteger:
    // A word runs up to 65535, beyond SMALLINT's 32767, so it needs the wider type.
    case ftWord:
        return QStringLiteral("INTEGER");
    case ftBoolean:
        return QStringLiteral("BOOLEAN");
    // Firebird has no FLOAT(p,s), MONEY, BCD, BYTES or VarBytes column types: the nearest
    // types it has take their place.
    case ftFloat:
        return QStringLiteral("DOUBLE PRECISION");
    case ftCurrency:
    case ftBCD:
        return QStringLiteral("NUMERIC(18,4)");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
        return QStringLiteral("TIME");
    // In dialect 3 DATE holds no time of day; a date-time needs TIMESTAMP.
    case ftDateTime:
        return QStringLiteral("TIMESTAMP");
    case ftBytes:
        // OCTETS marks the column as raw bytes, which the server stores without character set
        // conversion.
        return QStringLiteral("CHAR(") + n + QStringLiteral(") CHARACTER SET OCTETS");
    case ftVarBytes:
        return QStringLiteral("VARCHAR(") + n + QStringLiteral(") CHARACTER SET OCTETS");
    case ftBlob:
        return QStringLiteral("Blob");
    case ftMemo:
        // Sub-type 1 is text: "Memo" with 80 gives BLOB(80,1).
        return QStringLiteral("BLOB(") + n + QStringLiteral(",1)");
    // Firebird keeps sub-types above 1 for itself: pictures are plain binary blobs.
    case ftGraphic:
        return QStringLiteral("BLOB(") + n + QStringLiteral(",0)");
    default:
        // Covers ftUnknown as well; AddFieldStatement turns the empty result into an exception.
        return QString();
    }
}

QString TDBUtility::FStrTOFDesc(const QString &FStr)
{
    Q_UNUSED(FStr);
    throw ENotImplemented(SFStrTOFDescNotImplemented);
}

// The table name is put in upper case and the field name goes in as given, both unquoted.
// "member", "Nick", "String" and 20 give ALTER TABLE MEMBER ADD Nick CHARACTER(20).
QString TDBUtility::AddFieldStatement(const QString &TableName, const QString &FieldName,
                                      const QString &FStr, int Len)
{
    // Names become statement text, so only plain identifiers pass.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    // A name starts with a letter and has at most 63 characters, one plus up to 62.
    if (!identifier.match(FieldName).hasMatch())
        throw Exception(SBadFieldName + FieldName);
    // An empty table name fails here too, which is how AddField ends when it finds no table.
    if (!identifier.match(TableName).hasMatch())
        throw Exception(SBadFieldName + TableName);
    const QString type = FStrToSQLStr(FStr, Len);
    if (type.isEmpty())
        throw Exception(SBadFieldName + FStr);
    return QStringLiteral("ALTER TABLE ") + TableName.toUpper() + QStringLiteral(" ADD ") +
           FieldName + QLatin1Char(' ') + type;
}

bool TDBUtility::AddField(TzbvClientDataSet *CDS, const QString &FieldName, const QString &FStr,
                          int Len)
{
    QString table;
    // No client dataset, or one without a query, leaves the table name empty.
    if (TzbvQuery *query = CDS ? CDS->ZBVQuery() : nullptr)
        table = query->MainTableName();
    // A file-based table name keeps its extension; the column goes to the table itself.
    const int dot = table.indexOf(QLatin1Char('.'));
    // Takes out the dot and three characters: MEMBER.DBF becomes MEMBER.
    if (dot >= 0)
        table.remove(dot, 4);
    // The dataset stays closed whether or not the column could be added; reopening it is up to the
    // caller.
    if (CDS)
        CDS->Close();
    return AddFieldToTable(table, FieldName, FStr, Len);
}

bool TDBUtility::AddFieldToTable(const QString &TableName, const QString &FieldName,
                                 const QString &FStr, int Len)
{
    try {
        TLiteQuery GenQuery;
        GenQuery.setObjectName(QStringLiteral("GenQuery"));
        GenQuery.SetDatabaseName(FDatabaseName);
        GenQuery.SetCheckQuoteProblem(false);
        // Built inside the try block, so a refused name or type reaches the user as a message and
        // false, just like an error from the server.
        GenQuery.SQL().SetText(AddFieldStatement(TableName, FieldName, FStr, Len));
        GenQuery.ExecSQL();
        GenQuery.Close();
        return true;
    } catch (const std::exception &e) {
        Prompts().messageDlg(QString(), QString::fromUtf8(e.what()), mtError, mbOK, mbOK);
        return false;
    }
}

// Underscores become spaces and a capital after the first character gets a space before it:
// "LastName" gives "Last Name", "hire_date" gives "hire date". Position 0 is left alone, so no
// title starts with an added space.
QString TDBUtility::MakeNiceName(const QString &Name)
{
    QString result = Name;
    // Walking backwards keeps the positions still to be visited unchanged when a space is
    // inserted.
    for (int i = result.size() - 1; i >= 1; --i) {
        const QChar c = result.at(i);
        if (c == QLatin1Char('_'))
            result[i] = QLatin1Char(' ');
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            result.insert(i, QLatin1Char(' '));
    }
    return result;
}

QString TDBUtility::ExtractTableName(TDataSource *DataSource)
{
    if (!DataSource)
        return QString();
    TDataSet *ds = DataSource->DataSet();
    QString result;
    auto *sqlDataSet = qobject_cast<TzbvCustomSQLDataset *>(ds);
    if (sqlDataSet && sqlDataSet->TableList().Count() > 0) {
        // Lower case keeps the loop below from splitting an upper-case name at every letter:
        // MEMBER_STATUS_CODE becomes member_status_code and ends as "Member Status Code".
        result = sqlDataSet->TableList().Items(0)->TableName().toLower();
    } else {
        result = ds ? ds->objectName() : DataSource->objectName();
        // Each ending is tried once, in this order, on what the one before has left:
        // "MemberQuerySource" loses "Source", then "Query", and leaves "Member".
        for (const char *ending : {"Source", "Table", "Query", "SDS", "PDS", "BDS"})
            if (result.endsWith(QLatin1String(ending)))
                result.chop(int(qstrlen(ending)));
    }
    // An unnamed component, or a name made up of an ending alone, leaves no first character to
    // capitalise.
    if (result.isEmpty())
        return result;
    result[0] = result.at(0).toUpper();
    for (int i = result.size() - 1; i >= 1; --i) {
        if (result.at(i - 1) == QLatin1Char('_'))
            result[i - 1] = QLatin1Char(' ');
        const QChar c = result.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            result.insert(i, QLatin1Char(' '));
        if (result.at(i - 1) == QLatin1Char(' ') && i < result.size())
            result[i] = result.at(i).toUpper();
    }
    return result;
}

// Compares component names rather than pointers, so a source bound to another dataset object of
// the same name also matches. DataSource is null whenever the result is false.
bool TDBUtility::FindDataSource(QObject *Form, TDataSet *DataSet, TDataSource *&DataSource)
{
    DataSource = nullptr;
    if (!Form || !DataSet)
        return false;
    for (QObject *o : ComponentsOf(Form)) {
        auto *source = qobject_cast<TDataSource *>(o);
        if (source && source->DataSet() &&
            source->DataSet()->objectName() == DataSet->objectName()) {
            DataSource = source;
            return true;
        }
    }
    return false;
}

void TDBUtility::RefreshAll(TDataSet *DataSet)
{
    if (DataSet && DataSet->Active())
        DataSet->Refresh();
}

bool TDBUtility::IsConnectionLostError(const std::exception &E)
{
    // The text is checked first because it works for any exception class; the casts below need the
    // specific ones.
    if (QString::fromUtf8(E.what()).contains(SNetworkRequest))
        return true;
    if (auto *engine = dynamic_cast<const EDBEngineError *>(&E))
        return engine->EngineError() && engine->EngineError()->isConnectionLost();
    if (auto *dbx = dynamic_cast<const TDBXError *>(&E))
        return dbx->IsConnectionLost();
    return false;
}

void TDBUtility::AddDatasetRoot(QObject *Root)
{
    if (Root && !FRoots.contains(Root))
        FRoots.append(Root);
}

// Database's owner is searched first, then the registered roots. Only children are looked at, at
// any depth, so a root that is itself a dataset is not listed.
QList<TDataSet *> TDBUtility::OpenDatasetsOf(TDatabase *Database) const
{
    QList<TDataSet *> result;
    if (!Database)
        return result;
    QList<QObject *> roots;
    if (Database->parent())
        roots.append(Database->parent());
    // Roots are held weakly: a destroyed form leaves a null entry, which is skipped.
    for (const QPointer<QObject> &root : FRoots)
        if (root && !roots.contains(root.data()))
            roots.append(root.data());
    for (QObject *root : roots) {
        for (TDataSet *ds : root->findChildren<TDataSet *>()) {
            // A SQL dataset's own source query follows the dataset; reopening the dataset is
            // enough.
            if (qobject_cast<TPrivateSourceQuery *>(ds))
                continue;
            // Read as a Qt property, so dataset classes need no common base for it; one without
            // the property gives an invalid value and is left out. The contains check below
            // matters when one root lies inside another.
            const QVariant name = ds->property("DatabaseName");
            if (ds->Active() && name.isValid() &&
                name.toString().compare(Database->DatabaseName(), Qt::CaseInsensitive) == 0 &&
                !result.contains(ds))
                result.append(ds);
        }
    }
    return result;
}

int TDBUtility::CheckAndReconnectDatabase(TDatabase *Database, const std::exception &E,
                                          bool TellUser)
{
    // Reset before the error is classified, so NumberOfAttempts speaks of the latest call even
    // when no reconnect was tried.
    FNumberofAttempts = 0;
    if (!IsConnectionLostError(E))
        return rcOtherError;
    const QString appName =
        ApplicationMessageName ? ApplicationMessageName() : defaultMessageName();
    if (TellUser) {
        const QString question = SConnectionBroken1 + QLatin1Char('\r') + SConnectionBroken2 +
                                 QStringLiteral("\r\r") + SConnectionBroken3 + appName +
                                 QLatin1Char('.');
        // Answering No returns rcConnectionLost without a single try. With TellUser false the
        // reconnect starts unasked.
        if (Prompts().messageDlg(QString(), question, mtError, mbYesNo, mbYes) == mrNo)
            return rcConnectionLost;
    }
    // Must come before the connection is closed, as only active datasets are listed. The same list
    // serves all the tries, so a dataset closed in a failed try is still reopened in the next.
    const QList<TDataSet *> dataSets = OpenDatasetsOf(Database);
    // A dataset destroyed in the meantime turns into a null entry instead of a dangling pointer.
    QList<QPointer<TDataSet>> guarded;
    for (TDataSet *ds : dataSets)
        guarded.append(ds);
    int result = rcConnectionLost;
    // A failed try pauses 4 seconds: two failures followed by a success wait 8 seconds and leave
    // the counter at 3.
    while (FNumberofAttempts < 3 && result != rcReconnected) {
        ++FNumberofAttempts;
        try {
            Database->Close();
            Database->Open();
            for (const QPointer<TDataSet> &ds : guarded) {
                if (!ds)
                    continue;
                // Rows kept in memory would hide the failure: read them again from the server.
                ds->Close();
                ds->Open();
            }
            // Reached once every remaining dataset is open again; if one fails, the whole try
            // counts as failed and the next starts by closing the connection.
            result = rcReconnected;
        } catch (const std::exception &) {
            // An empty Pause skips the wait; calling an empty std::function would throw.
            if (Pause)
                Pause(4000);
        }
    }
    if (TellUser) {
        if (result == rcReconnected)
            Prompts().messageDlg(QString(), SReconnected, mtInformation, mbOK, mbOK);
        else
            Prompts().messageDlg(QString(), SNotReconnected1 + appName + SNotReconnected2,
                                 mtInformation, mbOK, mbOK);
    }
    return result;
}
