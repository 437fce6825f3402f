/*
 * Answers questions about the query's own statement from string lists filled on demand. The SQL
 * parser supplies the table names, the first becomes the main table, and that name drives the
 * lookups of indexes and columns. An empty list means not read yet, so a lookup that finds nothing
 * is repeated on the next call. Index, column and count reads share fTempQuery, so they cannot be
 * nested. Registration of search and sort controls is separate state.
 */
#include "data/core/zbvQuery.h"

#include "data/core/SQLBuild.h"
#include "data/core/rttlutil.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"

#include <QRegularExpression>

using namespace zbvquery_messages;
using namespace zbvquery_sql;

namespace {

// Closes the helper query whatever happens, so a failed read leaves nothing open.
struct CloseOnExit
{
    TDataSet *dataSet;
    ~CloseOnExit()
    {
        try {
            dataSet->Close();
        } catch (...) {
            // The read's own error, if any, is the one to report.
        }
    }
};

} // namespace

TzbvQuery::TzbvQuery(QObject *AOwner)
    : TQuery(AOwner), fTempQuery(new TLiteQuery(this)),
      fSqlParsingService(std::make_unique<TSqlParsingService>(false))
{
    fSearchAllowed = true;
}

TzbvQuery::~TzbvQuery() = default;

// Holds back lookups while the component is loading, designed or destroyed. Resetall raises
// fDoingReset to get past this, since SetDoReset calls it only in the design state.
bool TzbvQuery::settled() const
{
    if (fDoingReset)
        return true;
    return !(ComponentState() & (csLoading | csDesigning | csDestroying));
}

// The first copy wins: Loaded takes it, or DoBeforeOpen if there was no SQL by then. Later SQL
// changes do not replace it; only the Save methods overwrite unconditionally.
void TzbvQuery::keepOriginals()
{
    if (OriginalSQL.Count() == 0)
        OriginalSQL.Assign(SQL());
    if (OriginalParams.Count() == 0 && ParamCount() > 0)
        OriginalParams.Assign(Params());
}

void TzbvQuery::Loaded()
{
    TQuery::Loaded();
    keepOriginals();
}

void TzbvQuery::DoBeforeOpen()
{
    if (DoNotOpen)
        Abort();
    keepOriginals();
    TQuery::DoBeforeOpen();
}

void TzbvQuery::SaveOriginalSQL()
{
    OriginalSQL.Assign(SQL());
}

void TzbvQuery::SaveOriginalParams()
{
    OriginalParams.Assign(Params());
}

TStringList &TzbvQuery::AllTableNames()
{
    if (fTableNames.Count() == 0 && settled()) {
        const QString text = SQL().Text();
        if (text.trimmed().isEmpty())
            fMainTableName.clear();
        else
            fSqlParsingService->FillTableList(text, fTableNames, false);
    }
    return fTableNames;
}

// The parsed list wins over a name set by hand, which counts only while no tables are listed.
QString TzbvQuery::MainTableName()
{
    if (AllTableNames().Count() > 0)
        fMainTableName = fTableNames[0];
    return RemoveBlanks(fMainTableName);
}

// One scan fills all three index lists, so it also replaces lists assigned through the other
// setters. A table with no unique index leaves this list empty and is scanned again on the next
// call.
TStringList &TzbvQuery::UniqueFieldNames()
{
    if (fPrimaryKeyFields.Count() == 0)
        scanIndexes(fIndexNames, fPrimaryKeyFields, fIndexedFields);
    return fPrimaryKeyFields;
}

TStringList &TzbvQuery::IndexedFields()
{
    if (fIndexedFields.Count() == 0)
        scanIndexes(fIndexNames, fPrimaryKeyFields, fIndexedFields);
    return fIndexedFields;
}

TStringList &TzbvQuery::IndexNames()
{
    if (fIndexNames.Count() == 0)
        scanIndexes(fIndexNames, fPrimaryKeyFields, fIndexedFields);
    return fIndexNames;
}

void TzbvQuery::RefreshFields()
{
    scanIndexes(fIndexNames, fPrimaryKeyFields, fIndexedFields);
}

void TzbvQuery::scanIndexes(TStringList &indexNames, TStringList &uniqueFields,
                            TStringList &indexedFields)
{
    if (!settled())
        return;
    const QString table = MainTableName();
    if (table.isEmpty() || DatabaseName().isEmpty())
        return;
    indexNames.Clear();
    uniqueFields.Clear();
    indexedFields.Clear();

    // The index definitions come from the system tables, by parameter.
    fTempQuery->Close();
    fTempQuery->SetDatabaseName(DatabaseName());
    fTempQuery->SQL().SetText(SIndexes);
    // Firebird stores unquoted names in upper case, so orders has to be sought as ORDERS.
    fTempQuery->ParamByName(QStringLiteral("TABLE_NAME")).SetAsString(table.toUpper());
    {
        CloseOnExit guard{fTempQuery};
        fTempQuery->Open();
        QString current;
        bool unique = false;
        QStringList fields;
        // Files the index collected so far. Rows (A, 1, X), (A, 1, Y), (B, 0, Z) give names A and
        // B, unique fields X and Y, and indexed field Z; A adds no indexed field because it has
        // two columns. This needs the rows sorted by index name.
        const auto finish = [&] {
            if (current.isEmpty())
                return;
            indexNames.Add(current);
            if (unique)
                for (const QString &f : fields)
                    uniqueFields.Add(f);
            if (fields.size() == 1)
                indexedFields.Add(fields.first());
        };
        for (; !fTempQuery->Eof(); fTempQuery->Next()) {
            const QString name = fTempQuery->Fields()[0]->AsString().trimmed();
            if (name != current) {
                finish();
                current = name;
                unique = fTempQuery->Fields()[1]->AsInteger() == 1;
                fields.clear();
            }
            // The left join yields a null field name for an index without segments; its name is
            // still listed.
            if (!fTempQuery->Fields()[2]->IsNull())
                fields << fTempQuery->Fields()[2]->AsString().trimmed();
        }
        // No name change follows the last index, so it is filed here.
        finish();
    }
    Session.DropConnections();
}

TStringList &TzbvQuery::TableFieldNames()
{
    if (fFieldNames.Count() == 0 && settled()) {
        const QString table = MainTableName();
        // The table name comes from the statement; anything but a plain name is not sent.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
        if (!table.isEmpty() && !DatabaseName().isEmpty() && plainName.match(table).hasMatch()) {
            fTempQuery->Close();
            fTempQuery->SetDatabaseName(DatabaseName());
            fTempQuery->SQL().SetText(STableFields + table);
            CloseOnExit guard{fTempQuery};
            fTempQuery->Open();
            for (int i = 0; i < fTempQuery->FieldCount(); ++i)
                fFieldNames.Add(fTempQuery->Fields()[i]->FieldName());
        }
    }
    return fFieldNames;
}

int TzbvQuery::GetSQLRecordCount()
{
    TDatabase *db = Session.FindDatabase(DatabaseName());
    if (!db || !db->IsSQLBased())
        return 0;
    fTempQuery->Close();
    fTempQuery->SetDatabaseName(DatabaseName());
    fTempQuery->SQL().SetText(fSqlParsingService->GetCountSQL(SQL().Text()));
    if (ParamCount() > 0)
        fTempQuery->Params().AssignValues(Params());
    // In place before Prepare, so a failure there also closes the helper.
    CloseOnExit guard{fTempQuery};
    fTempQuery->Prepare();
    fTempQuery->Open();
    fTempQuery->First();
    return fTempQuery->Fields()[0]->AsInteger();
}

void TzbvQuery::SetDoReset(bool value)
{
    // An exact match: if csLoading is set as well, nothing happens.
    if (value && ComponentState() == TComponentState(csDesigning))
        Resetall();
}

bool TzbvQuery::Resetall()
{
    const th::ValueRollback<bool> resetting(fDoingReset, true);
    fIndexNames.Clear();
    fFieldNames.Clear();
    fPrimaryKeyFields.Clear();
    fIndexedFields.Clear();
    // Cleared before MainTableName is asked, or the name would come from the old statement.
    fTableNames.Clear();
    MainTableName();
    UniqueFieldNames();
    IndexedFields();
    IndexNames();
    TableFieldNames();
    return false;
}

bool TzbvQuery::RegisterSearch(QObject *aSearchComponent)
{
    if (!fsearchOn) {
        m_searchComponent = aSearchComponent;
        fsearchOn = true;
        return true;
    }
    if (m_searchComponent && m_searchComponent == aSearchComponent)
        return true;
    // Also reached when search is on with no control recorded, as after SetSearchOn(true).
    MessageDlg(SAlreadySearched, mtError, mbOK);
    return false;
}

void TzbvQuery::SetSearchOn(bool value)
{
    if (value) {
        fsearchOn = true;
        return;
    }
    if (m_searchComponent) {
        // Off before EndSearch is written, so code that runs on that change already sees SearchOn
        // as false.
        fsearchOn = false;
        ChangeOrdProperty(m_searchComponent, QStringLiteral("EndSearch"), 0);
        m_searchComponent = nullptr;
    }
}

// Unlike RegisterSearch, a newcomer takes over from the current control without a refusal.
bool TzbvQuery::RegisterSort(QObject *aSortCombo)
{
    // Switched on first: a change of SortOn forgets the control.
    SetSortOn(true);
    m_sortObject = aSortCombo;
    return true;
}

void TzbvQuery::SetSortOn(bool value)
{
    if (value != fSortOn)
        m_sortObject = nullptr;
    fSortOn = value;
}
