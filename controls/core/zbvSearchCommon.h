#pragma once

// SQL text and parameters of the program's three query-backed dataset kinds, for controls that
// do not know which kind they have, and the search component that rewrites a dataset's SELECT
// from typed search items. Every search starts again from the dataset's starting SELECT.
//
// Values typed by the user never reach the SQL text: each becomes a parameter of the rewritten
// SELECT (named with the prefix ZBVS_, which no other SQL of the program uses), converted by the
// field's type. Field names reach the text only when the dataset has such a field and the name
// is a plain identifier, optionally qualified.

#include "data/core/SqlParsingService.h"
#include "platform/core/Component.h"
#include "platform/core/StringList.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldType.h"
#include "platform/dataset/Params.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

/// Messages raised by this unit, byte for byte.
namespace zbvsearch_messages {
inline const QString SNeedZbvDataSets =
    QStringLiteral("Filter and Search components need zbvDataSets ");
inline const QString SClientNeedsQuery =
    QStringLiteral("For search, TzbvClientDataSet must be connected to a zbvQuery");
inline const QString SClientNeedsQueryForSet =
    QStringLiteral("For SQLsearches, TzbvClientDataSet must be connected to a zbvQuery");
inline const QString SMustReferToZbv =
    QStringLiteral("ZBV Search objects must refer to ZBV DataSets");
inline const QString SSearchNeedsZbv = QStringLiteral("zbvSearch must use a zbvDataSet");
inline const QString SInvalidInList = QStringLiteral("'%1' is not a valid list of values");
inline const QString SEmptySearchValue = QStringLiteral("There is no value to search %1 for");
} // namespace zbvsearch_messages

enum TDataSetType { dszbvQuery, dszbvClientDS, dszbvCustomSQLDataset, dsQuery };

/// The kind by published properties: AutoIntKey (client dataset), else DoReset (search query),
/// else the SQL dataset (whose table list is filled first). Anything else raises.
TDataSetType GetDataSetType(TDataSet *DataSet);
/// The live SQL lines of the dataset.
TStringList &GetDataSetSQL(TDataSet *DataSet);
/// The SELECT a search starts from: the stored filter's SQL while a filter is on, otherwise the
/// SQL the dataset was first opened with (its live SQL when it has not been opened yet).
TStringList GetOriginalDataSetSQL(TDataSet *DataSet);
/// The starting SELECT without any stored filter.
TStringList GetUnfilteredDataSetSQL(TDataSet *DataSet);
void SetDataSetSQL(TDataSet *DataSet, const TStringList &SQL);
void SetDataSetSQL(TDataSet *DataSet, const QString &SQL);
/// The parameters the dataset's SQL is run with.
TParams &GetDataSetParams(TDataSet *DataSet);

/// `Value` as an SQL literal for a column of type `FieldType`, for SQL that must stay text (a
/// stored filter's): strings quoted with apostrophes doubled; integers and decimals validated
/// and written as numbers; dates, times and timestamps converted by the current format and
/// written as quoted text. Conversion errors raise EConvertError; an unsupported type raises
/// Exception.
QString SearchLiteral(TFieldType FieldType, const QString &Value);
/// An IN list ("'A', 'B'" or "1, 2") checked to hold only string or number literals separated
/// by commas, returned with its items re-quoted; anything else raises SInvalidInList. With
/// `AsText` numbers are quoted too, as a list for a text column must be (Firebird would convert
/// every row's text to a number and fail on the first that is none).
QString ValidatedInList(const QString &Value, bool AsText = false);

using TAfterSearchEvent = std::function<void(QObject *Sender, TDataSet *DataSet)>;
using TBeforeSearchEvent = std::function<void(QObject *Sender, TDataSet *DataSet, TStringList &SQL,
                                              TParams &Params, bool &RunSQL)>;
using TSetOrderByEvent =
    std::function<void(QObject *Sender, TDataSet *DataSet, TStringList &OrderBy)>;

/// Rewrites a dataset's SELECT from search items "FIELD<op>VALUE" (op one of ! & + - / < = > | ~)
/// and an optional sort field, and reopens it.
class TzbvSQLSearchComponent : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString OrderByFieldName READ OrderByFieldName WRITE SetOrderByFieldName)

public:
    explicit TzbvSQLSearchComponent(QObject *AOwner = nullptr);
    ~TzbvSQLSearchComponent() override;

    TDataSet *DataSet() const { return fDAtaSet; }
    void SetDataSet(TDataSet *value) { fSetDataSet(value); }
    void fSetDataSet(TDataSet *value);
    TStringList &FieldValuesList() { return fFieldValuesList; }
    void fSetFieldValuesList(const TStringList &value) { fFieldValuesList.Assign(value); }
    void SetFieldValuesList(const TStringList &value) { fSetFieldValuesList(value); }
    const QString &OrderByFieldName() const { return fOrderByFieldName; }
    void SetOrderByFieldName(const QString &v) { fOrderByFieldName = v; }
    bool AutoCap() const { return fAutoCap; }
    void SetAutoCap(bool v) { fAutoCap = v; }
    bool ExactSearch() const { return fExactSearch; }
    void SetExactSearch(bool v) { fExactSearch = v; }
    bool ContainingSearch() const { return fContainingSearch; }
    void SetContainingSearch(bool v) { fContainingSearch = v; }
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool v) { fCaseSensitive = v; }
    const QString &PhoneSearchFieldNames() const { return fPhoneSearchFieldNames; }
    void SetPhoneSearchFieldNames(const QString &v) { fPhoneSearchFieldNames = v; }
    bool PhoneSearchExact() const { return fPhoneSearchExact; }
    void SetPhoneSearchExact(bool v) { fPhoneSearchExact = v; }
    TDataSetType DataSetType() const { return fDataSetType; }
    bool Prepared() const { return fPrepared; }

    TAfterSearchEvent OnAfterSearch;
    TBeforeSearchEvent OnBeforeSearch;
    TSetOrderByEvent OnSetOrderBy;

    bool UsePastParams = false;
    bool DiscardOldWhereClause = false;

    /// Rewrites, reopens and reports; true when the SQL was rewritten.
    virtual bool ApplySQLSearch();
    /// Rewrites without closing or opening the dataset.
    bool ApplySQLButDontOpen();
    /// Back to the starting SELECT, reopened.
    void ClearSQLSearch();
    TParams &GetDataSetParams();

    /// Splits one item; false skips it (no operator, nothing after it, a field that cannot be
    /// typed, or an operator that has no meaning for the field's type).
    bool ParseFieldValue(const QString &Line, QString &FieldName, int &FieldSize,
                         TFieldType &FieldType, QString &Value, QString &Token);
    /// Builds the new SELECT and sets it on the dataset, each value as a parameter; true when it
    /// did. Conversion errors of values raise EConvertError, a malformed IN list Exception.
    bool CreateNonParamSQLSearch();

protected:
    TStringList fOldWhereClause;
    std::unique_ptr<TSqlParsingService> fSqlParsingService;

private:
    QString phoneCriterion(const QString &Value);
    /// Adds a parameter holding `Value` converted for a column of type `FieldType` and returns
    /// its marker for the SQL text. `FieldSize` is a text field's length in characters, 0
    /// when unknown.
    QString searchParam(TFieldType FieldType, const QString &Value, int FieldSize = 0);
    /// Sets `SQL` on the dataset: the starting SELECT's parameters keep their values, an earlier
    /// search's parameters go, and `Search` (this search's, or none) are added.
    void setSQLWithParams(const TStringList &SQL, const TParams &Search);
    /// Puts the starting SELECT back, keeping the values of its parameters.
    void restoreStartingSelect();

    QPointer<TDataSet> fDAtaSet;
    bool fPrepared = false;
    TStringList fFieldValuesList;
    bool fExactSearch = false;
    bool fContainingSearch = false;
    bool fCaseSensitive = true;
    QString fOrderByFieldName;
    bool fAutoCap = false;
    TDataSetType fDataSetType = dsQuery;
    QString fPhoneSearchFieldNames;
    bool fPhoneSearchExact = false;
    TParams fSearchParams;
};
