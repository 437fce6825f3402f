#pragma once

// The query that feature forms place: a facade query that knows what search and sort controls
// ask of it (its tables, its main table's fields, unique keys and indexes, a row count of the
// statement, the SQL it started with) and which search and sort control work on it.

#include "data/core/NoBDE.h"
#include "data/core/SqlParsingService.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

/// Messages shown by this unit, byte for byte.
namespace zbvquery_messages {
inline const QString SAlreadySearched = QStringLiteral(
    "Table is already being searched by another control on this application\rPlease clear or use "
    "the other search");
} // namespace zbvquery_messages

/// Statement texts of this unit.
namespace zbvquery_sql {
inline const QString STableFields = QStringLiteral("SELECT * FROM ");
/// Index definitions of one table, each index's fields in key order.
inline const QString SIndexes = QStringLiteral(
    "select I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, S.RDB$FIELD_NAME from RDB$INDICES I "
    "left join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
    "where I.RDB$RELATION_NAME = :TABLE_NAME order by I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
} // namespace zbvquery_sql

enum TQueryType { qtPrimary, qtShadow, qtLookup, qtView, qtIntermediate };
enum THighlightStyleItem { hsDelete = 0x1, hsInsert = 0x2, hsModify = 0x4, hsField = 0x8 };
Q_DECLARE_FLAGS(THighlightStyle, THighlightStyleItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(THighlightStyle)
using TUpdateRecordTypes = TUpdateStatusSet;

enum TwwFilterMatchType { fdMatchStart, fdMatchAny, fdMatchExact, fdMatchRange };

/// What a filter control keeps about one field's filter.
struct TwwFieldFilter
{
    QString FieldName;
    QString DisplayLabel;
    TwwFilterMatchType MatchType = fdMatchStart;
    QString FilterValue;
    QString MinValue;
    QString MaxValue;
    bool CaseSensitive = false;
    bool NonMatching = false;
};

/// The search query. Lists (tables, field names, unique-key fields, indexes) fill on first use
/// and stay until Resetall or a setter replaces them; a change of SQL does not refresh them.
/// One search control and one sort control work on it at a time.
class TzbvQuery : public TQuery
{
    Q_OBJECT
    Q_PROPERTY(bool DoReset READ DoReset WRITE SetDoReset)
    Q_PROPERTY(bool SearchAllowed READ SearchAllowed WRITE SetSearchAllowed)
    Q_PROPERTY(bool AutoPostCache READ AutoPostCache WRITE SetAutoPostCache)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString Group READ Group WRITE SetGroup)
    Q_PROPERTY(QString MainTableName READ MainTableName WRITE SetMainTableName)

public:
    explicit TzbvQuery(QObject *AOwner = nullptr);
    ~TzbvQuery() override;

    void Loaded() override;

    /// The tables of the SQL (names, not aliases), read when the list is empty.
    TStringList &AllTableNames();
    /// The first table, blanks removed.
    QString MainTableName();
    void SetMainTableName(const QString &name) { fMainTableName = name; }
    TStringList &UniqueFieldNames();
    void SetUniqueFieldNames(const TStringList &v) { fPrimaryKeyFields.Assign(v); }
    TStringList &IndexedFields();
    void SetIndexedFields(const TStringList &v) { fIndexedFields.Assign(v); }
    TStringList &IndexNames();
    void SetIndexNames(const TStringList &v) { fIndexNames.Assign(v); }
    /// The main table's columns ("SELECT * FROM" the main table), read when the list is empty.
    TStringList &TableFieldNames();
    void SetTableFieldNames(const TStringList &) {}

    /// Re-reads the index lists from the database.
    void RefreshFields();
    /// Rows the statement returns with the current parameter values; 0 when the connection is
    /// not SQL-based. Database errors propagate.
    int GetSQLRecordCount();

    bool DoReset() const { return false; }
    /// Resets only while being designed.
    void SetDoReset(bool value);
    bool Resetall();

    void SaveOriginalSQL();
    void SaveOriginalParams();
    TStringList OriginalSQL;
    TParams OriginalParams;
    bool DoNotOpen = false;
    bool CheckedFieldObjects = false;

    /// True when `aSearchComponent` may search (nobody else does); another control's request
    /// is refused with a message box.
    bool RegisterSearch(QObject *aSearchComponent);
    bool SearchOn() const { return fsearchOn; }
    /// Off: the recorded search control's "EndSearch" becomes 0 and it is forgotten.
    void SetSearchOn(bool value);
    QObject *SearchComponent() const { return m_searchComponent; }
    bool RegisterSort(QObject *aSortCombo);
    bool SortOn() const { return fSortOn; }
    void SetSortOn(bool value);
    QObject *SortObject() const { return m_sortObject; }
    bool FilterOn() const { return ffilteron; }
    void SetFilterOn(bool value) { ffilteron = value; }
    void SaveFilterInfo(const std::vector<TwwFieldFilter> &fieldInfo)
    {
        fwwFilterFields = fieldInfo;
    }
    void SetFilterInfo(std::vector<TwwFieldFilter> &FieldInfo) const
    {
        FieldInfo.insert(FieldInfo.end(), fwwFilterFields.begin(), fwwFilterFields.end());
    }

    // Settings for the screens; the query does not act on them.
    bool SearchAllowed() const { return fSearchAllowed; }
    void SetSearchAllowed(bool v) { fSearchAllowed = v; }
    bool AutoPostCache() const { return fAutoPostCache; }
    void SetAutoPostCache(bool v) { fAutoPostCache = v; }
    const QString &Description() const { return fDescription; }
    void SetDescription(const QString &v) { fDescription = v; }
    const QString &Group() const { return fGroup; }
    void SetGroup(const QString &v) { fGroup = v; }
    TQueryType QueryType() const { return fQueryType; }
    void SetQueryType(TQueryType v) { fQueryType = v; }
    TUpdateRecordTypes VisibleRecordTypes() const { return fUpdateRecordTypes; }
    void SetVisibleRecordTypes(TUpdateRecordTypes v) { fUpdateRecordTypes = v; }

protected:
    void DoBeforeOpen() override;

private:
    bool settled() const;
    void keepOriginals();
    void scanIndexes(TStringList &indexNames, TStringList &uniqueFields,
                     TStringList &indexedFields);

    bool fDoingReset = false;
    TLiteQuery *fTempQuery;
    std::unique_ptr<TSqlParsingService> fSqlParsingService;
    TStringList fFieldNames;
    QString fMainTableName;
    TStringList fTableNames;
    TStringList fPrimaryKeyFields;
    TStringList fIndexedFields;
    TStringList fIndexNames;
    bool ffilteron = false;
    bool fsearchOn = false;
    bool fSortOn = false;
    bool fSearchAllowed = true;
    bool fAutoPostCache = false;
    QString fDescription;
    QString fGroup;
    TQueryType fQueryType = qtPrimary;
    std::vector<TwwFieldFilter> fwwFilterFields;
    TUpdateRecordTypes fUpdateRecordTypes = AllUpdateStatuses;
    QPointer<QObject> m_searchComponent;
    QPointer<QObject> m_sortObject;
};
