#pragma once

// Filters on query-backed datasets, kept per dataset for as long as the program runs: a filter
// stays in force when its dialog is pointed at another dataset and back, the clear-filter
// button drops it, and searches start from the filtered SELECT while it is on.
//
// The dialog here is the component: it holds the criteria, rewrites the dataset's WHERE from
// them and remembers the result. The form the user edits the criteria in is supplied by the
// caller (OnShowDialog), so the rules stay testable without a window.

#include "data/core/zbvQuery.h" // TwwFieldFilter, TwwFilterMatchType
#include "platform/core/Component.h"
#include "platform/core/StringList.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace zbvfilter_messages {
inline const QString SMustBeZbvDataSet =
    QStringLiteral("TzbvFilterDialog must be connected to zbvDataSet");
inline const QString SDataSourceMustBeSet =
    QStringLiteral("DataSource must be set for tzbvFilterDialog");
inline const QString SDataSetMustBeSet =
    QStringLiteral("DataSet must be set in DataSource for tzbvFilterDialog");
inline const QString SNoFieldData = QStringLiteral("No field data stored for ");
} // namespace zbvfilter_messages

class TzbvFilterDialog;

/// The WHERE condition of one criterion for `DataSet`'s field: exact (=), start (STARTING WITH),
/// any (CONTAINING) or range (>= minimum and/or <= maximum); strings compared in upper case
/// unless case sensitive; non-matching wraps it in NOT. Values become validated literals. Empty
/// when the criterion has no value to test.
QString FilterCriterionSQL(const TwwFieldFilter &Criterion, TDataSet *DataSet);

/// The remembered filter of one dataset. Its references clear themselves when the dataset or
/// dialog is destroyed.
class TzbvFilterInfo
{
public:
    bool FilterActive = false;
    QPointer<TDataSet> DataSet;
    QPointer<TzbvFilterDialog> FilterComp;
    TStringList FilteredSQL;
    std::vector<TwwFieldFilter> FieldList;
};

/// The stored filters of every dataset, at most one per dataset. An info is dropped when its
/// dataset is destroyed, so a later dataset at the same address never matches a stale entry.
class TzbvFilterlistManager
{
public:
    TzbvFilterlistManager() = default;
    TzbvFilterlistManager(const TzbvFilterlistManager &) = delete;
    TzbvFilterlistManager &operator=(const TzbvFilterlistManager &) = delete;

    TzbvFilterInfo *GetFilterInfo(TDataSet *DataSet) const;
    bool FilterOn(TDataSet *DataSet) const { return GetFilterInfo(DataSet) != nullptr; }
    TStringList *GetFilteredSQL(TDataSet *DataSet) const;
    void StoreFilter(TDataSet *DataSet, TzbvFilterDialog *FilterDialog);
    void ReStoreFilter(TDataSet *DataSet, TzbvFilterDialog *FilterDialog);
    /// Drops the filter and reopens the dataset on its unfiltered SELECT.
    void ClearFilter(TDataSet *DataSet);
    void FreeFilterInfo(TDataSet *DataSet);
    int Count() const { return int(FilterInfoObjectList.size()); }

private:
    std::vector<std::unique_ptr<TzbvFilterInfo>> FilterInfoObjectList;
};

/// The one list shared by every navigator and dialog.
TzbvFilterlistManager &FilterListManager();

/// The filter dialog of one navigator.
class TzbvFilterDialog : public TComponent
{
    Q_OBJECT

public:
    explicit TzbvFilterDialog(QObject *AOwner = nullptr);
    ~TzbvFilterDialog() override;

    TDataSource *DataSource() const { return fOutsideDataSource; }
    void SetDataSource(TDataSource *Value);
    TDataSource *GetDataSource() const { return fOutsideDataSource; }

    /// The criteria being edited or applied.
    std::vector<TwwFieldFilter> &FieldInfo() { return fFieldInfo; }
    /// The SELECT the criteria are added to.
    TStringList &OrigSQL() { return fOrigSQL; }

    /// Shows the criteria form; the form edits FieldInfo and calls ApplyFilter on OK. Its
    /// answer is what Execute returns when no filter was applied.
    std::function<bool(TzbvFilterDialog &)> OnShowDialog;
    /// The form shown by a dialog whose OnShowDialog is not set (installed by the widget layer).
    static inline std::function<bool(TzbvFilterDialog &)> DefaultShowDialog;

    /// Runs the form. A filter applied in it ends in the silent abort (EAbort), which passes to
    /// the caller after the dataset's controls are enabled again.
    bool Execute();
    /// Forgets the bound dataset's stored filter and reopens it unfiltered.
    void DropFilter();
    /// Empties the criteria.
    void ClearFilter() { fFieldInfo.clear(); }
    /// Rewrites the WHERE of the bound dataset from OrigSQL and the criteria, then applies it
    /// (FilterExecuteSQL).
    void ApplyFilter();
    /// The dataset the criteria are applied to; raises for a dataset of another kind.
    static TDataSet *GetQuery(TDataSet *DataSet);
    bool ExecuteResult() const { return fExecuteResult; }

protected:
    /// Reopens the bound dataset on its rewritten SQL, stores the filter, then raises the
    /// silent abort.
    void FilterExecuteSQL();

private:
    TDataSet *boundDataSet() const;

    QPointer<TDataSource> fOutsideDataSource;
    QPointer<TDataSet> fTempDataSet;
    bool fExecuteResult = false;
    std::vector<TwwFieldFilter> fFieldInfo;
    TStringList fOrigSQL;
};
