/*
 * Turns a dialog's field criteria into SQL conditions, adds them to the dataset's unfiltered
 * SELECT and reopens it. A single shared manager keeps an entry per filtered dataset with its SQL,
 * criteria and dialog, so a dialog can move to another data source and pick up the earlier filter
 * on return. Execute prepares the SQL and shows the form, ApplyFilter builds the statement, and
 * FilterExecuteSQL reopens the dataset and records the result. SQL is replaced only while the
 * dataset is closed, with its controls disabled if it was open.
 */
#include "controls/core/zbvFilterDialog.h"

#include "controls/core/zbvSearchCommon.h"
#include "data/core/SQLBuild.h"
#include "data/core/SqlParsingService.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"

#include <QObject>
#include <algorithm>

using namespace zbvfilter_messages;

namespace {

bool isFilterStringType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo;
}

// Drops a table prefix first, so "CUST.NAME" is looked up as "NAME". Live fields come before field
// definitions, which are updated only when no field is found. An unknown name counts as a string
// and is therefore compared as text.
TFieldType fieldTypeOf(TDataSet *DataSet, const QString &FieldName)
{
    QString name = FieldName;
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name = name.mid(dot + 1);
    if (TField *f = DataSet ? DataSet->FindField(name) : nullptr)
        return f->DataType();
    if (DataSet) {
        DataSet->FieldDefs().Update();
        if (const TFieldDef *def = DataSet->FieldDefs().Find(name))
            return def->DataType;
    }
    return ftString;
}

} // namespace

// Returns an empty string when the criterion has no value to compare with, which ApplyFilter takes
// as nothing to add. Unless CaseSensitive is set, text is upper-cased on both sides: a start match
// of "Sm" on NAME compares UPPER(NAME) with the literal for "SM".
QString FilterCriterionSQL(const TwwFieldFilter &Criterion, TDataSet *DataSet)
{
    const QString field = GetQualifiedFieldName(Criterion.FieldName, DataSet);
    const TFieldType type = fieldTypeOf(DataSet, Criterion.FieldName);
    const bool isString = isFilterStringType(type);
    const bool upper = isString && !Criterion.CaseSensitive;
    const QString F = upper ? QStringLiteral("UPPER(") + field + QStringLiteral(")") : field;
    auto literal = [&](const QString &v) { return SearchLiteral(type, upper ? v.toUpper() : v); };

    QString condition;
    switch (Criterion.MatchType) {
    // Either bound may be missing, which leaves the range open on that side: a minimum of 10 alone
    // gives only the >= part. Both bounds are inclusive.
    case fdMatchRange: {
        QStringList parts;
        if (!Criterion.MinValue.isEmpty())
            parts << F + QStringLiteral(" >= ") + literal(Criterion.MinValue);
        if (!Criterion.MaxValue.isEmpty())
            parts << F + QStringLiteral(" <= ") + literal(Criterion.MaxValue);
        condition = parts.join(QStringLiteral(" AND "));
        break;
    }
    case fdMatchExact:
        if (!Criterion.FilterValue.isEmpty())
            condition = F + QStringLiteral(" = ") + literal(Criterion.FilterValue);
        break;
    case fdMatchStart:
        // Only text can be matched by its beginning; for other types the test falls back to
        // equality.
        if (!Criterion.FilterValue.isEmpty())
            condition = F + (isString ? QStringLiteral(" STARTING WITH ") : QStringLiteral(" = ")) +
                        literal(Criterion.FilterValue);
        break;
    case fdMatchAny:
        // CONTAINING ignores case on its own.
        if (!Criterion.FilterValue.isEmpty())
            condition = isString ? field + QStringLiteral(" CONTAINING ") +
                                       SearchLiteral(type, Criterion.FilterValue)
                                 : F + QStringLiteral(" = ") + literal(Criterion.FilterValue);
        break;
    }
    if (condition.isEmpty())
        return condition;
    // The parentheses keep the AND of a range together under NOT and beside other criteria. By
    // SQL's null rules, NOT of a comparison with a null field is not true, so such rows are
    // missing from the negated result too.
    return Criterion.NonMatching ? QStringLiteral("NOT (") + condition + QStringLiteral(")")
                                 : QStringLiteral("(") + condition + QStringLiteral(")");
}

// ---------------------------------------------------------------- TzbvFilterlistManager

TzbvFilterlistManager &FilterListManager()
{
    // Created on first use and shared by all dialogs, which is how a filter stored by one can be
    // found by another.
    static TzbvFilterlistManager manager;
    return manager;
}

TzbvFilterInfo *TzbvFilterlistManager::GetFilterInfo(TDataSet *DataSet) const
{
    // Null is refused first, because an entry whose dataset is gone holds a null pointer and would
    // match it.
    if (!DataSet)
        return nullptr;
    for (const auto &info : FilterInfoObjectList)
        if (info->DataSet == DataSet)
            return info.get();
    return nullptr;
}

// The pointer leads into the manager's entry and is valid only until that entry is freed.
TStringList *TzbvFilterlistManager::GetFilteredSQL(TDataSet *DataSet) const
{
    TzbvFilterInfo *info = GetFilterInfo(DataSet);
    return info ? &info->FilteredSQL : nullptr;
}

// Creates or refreshes the entry from the SQL the dataset has now. It leaves the filter marked
// inactive, so a caller that has just applied one must set FilterActive afterwards.
void TzbvFilterlistManager::StoreFilter(TDataSet *DataSet, TzbvFilterDialog *FilterDialog)
{
    TzbvFilterInfo *info = GetFilterInfo(DataSet);
    if (!info) {
        FilterInfoObjectList.push_back(std::make_unique<TzbvFilterInfo>());
        info = FilterInfoObjectList.back().get();
        // A destroyed dataset takes its filter with it (its guarded pointer is already null
        // when the signal comes).
        QObject::connect(DataSet, &QObject::destroyed, [this] {
            std::erase_if(FilterInfoObjectList, [](const auto &p) { return p->DataSet.isNull(); });
        });
    }
    info->FilterActive = false;
    info->DataSet = DataSet;
    info->FilterComp = FilterDialog;
    info->FilteredSQL.Assign(GetDataSetSQL(DataSet));
    // Without criteria in the dialog, the list stored earlier is kept.
    if (FilterDialog && !FilterDialog->FieldInfo().empty())
        info->FieldList = FilterDialog->FieldInfo();
}

// Hands stored criteria back to a dialog and marks the filter active, but does not touch the
// dataset's SQL or reopen it. Raises when the dataset has no entry.
void TzbvFilterlistManager::ReStoreFilter(TDataSet *DataSet, TzbvFilterDialog *FilterDialog)
{
    TzbvFilterInfo *info = GetFilterInfo(DataSet);
    if (!info)
        throw Exception(SNoFieldData + (DataSet ? DataSet->Name() : QString()));
    info->FilterActive = true;
    info->DataSet = DataSet;
    info->FilterComp = FilterDialog;
    if (FilterDialog) {
        if (!info->FieldList.empty())
            FilterDialog->FieldInfo() = info->FieldList;
        FilterDialog->OrigSQL().Assign(GetOriginalDataSetSQL(DataSet));
    }
}

// Does nothing without an entry, which also covers a null dataset. A dataset that was closed gets
// its original SQL but stays closed.
void TzbvFilterlistManager::ClearFilter(TDataSet *DataSet)
{
    TzbvFilterInfo *info = GetFilterInfo(DataSet);
    if (!info)
        return;
    if (info->FilterComp && info->FilterActive)
        info->FilterComp->ClearFilter();
    // The entry is gone after this, so info must not be used below.
    FreeFilterInfo(DataSet);
    const bool wasOpen = DataSet->Active();
    const th::DisableControlsScope controls(wasOpen ? DataSet : nullptr);
    if (wasOpen)
        DataSet->Close();
    SetDataSetSQL(DataSet, GetOriginalDataSetSQL(DataSet));
    if (wasOpen)
        DataSet->Open();
}

void TzbvFilterlistManager::FreeFilterInfo(TDataSet *DataSet)
{
    auto it = std::find_if(FilterInfoObjectList.begin(), FilterInfoObjectList.end(),
                           [DataSet](const auto &p) { return p->DataSet == DataSet; });
    if (it == FilterInfoObjectList.end())
        return;
    FilterInfoObjectList.erase(it);
}

// ---------------------------------------------------------------- TzbvFilterDialog

TzbvFilterDialog::TzbvFilterDialog(QObject *AOwner) : TComponent(AOwner) {}

TzbvFilterDialog::~TzbvFilterDialog() = default;

// Finds the query behind a dataset: that of a client or SQL dataset, or a TzbvQuery itself. Null
// gives null; any other class raises, which SetDataSource uses as its check.
TDataSet *TzbvFilterDialog::GetQuery(TDataSet *DataSet)
{
    if (!DataSet)
        return nullptr;
    if (auto *cds = qobject_cast<TzbvClientDataSet *>(DataSet))
        return cds->ZBVQuery();
    if (auto *sqlDataSet = qobject_cast<TzbvCustomSQLDataset *>(DataSet))
        return sqlDataSet->SourceQuery();
    if (qobject_cast<TzbvQuery *>(DataSet))
        return DataSet;
    throw Exception(SMustBeZbvDataSet);
}

TDataSet *TzbvFilterDialog::boundDataSet() const
{
    return fOutsideDataSource ? fOutsideDataSource->DataSet() : nullptr;
}

void TzbvFilterDialog::SetDataSource(TDataSource *Value)
{
    if (!Value || !Value->DataSet() || Value == fOutsideDataSource)
        return;
    GetQuery(Value->DataSet()); // refuses a dataset of another kind before anything changes
    // The old dataset's criteria are stored before the dialog is cleared, since StoreFilter copies
    // them from it, and before fOutsideDataSource changes, since boundDataSet reads it.
    if (!fFieldInfo.empty()) {
        if (TDataSet *previous = boundDataSet()) {
            FilterListManager().StoreFilter(previous, this);
            if (TzbvFilterInfo *info = FilterListManager().GetFilterInfo(previous))
                info->FilterActive = false;
        }
        fOrigSQL.Clear();
        ClearFilter();
    }
    fOutsideDataSource = Value;
    if (FilterListManager().FilterOn(Value->DataSet()))
        FilterListManager().ReStoreFilter(Value->DataSet(), this);
}

void TzbvFilterDialog::DropFilter()
{
    FilterListManager().ClearFilter(boundDataSet());
}

bool TzbvFilterDialog::Execute()
{
    fExecuteResult = false;
    if (!fOutsideDataSource)
        throw Exception(SDataSourceMustBeSet);
    TDataSet *ds = fOutsideDataSource->DataSet();
    if (!ds)
        throw Exception(SDataSetMustBeSet);
    fTempDataSet = ds;
    const th::DisableControlsScope disabled(ds);
    // Runs on leaving the function, also through an exception, so a dataset left without criteria
    // does not keep an entry.
    const th::ScopeGuard endStep([&] {
        if (fFieldInfo.empty() && FilterListManager().GetFilterInfo(ds))
            FilterListManager().FreeFilterInfo(ds);
    });
    if (!FilterListManager().FilterOn(ds)) {
        // An earlier search must not leak into the filter.
        const TStringList original = GetOriginalDataSetSQL(ds);
        if (GetDataSetSQL(ds).Text() != original.Text()) {
            ds->Close();
            SetDataSetSQL(ds, original);
        }
        fOrigSQL.Assign(original);
    }
    ds->Open();
    const auto &show = OnShowDialog ? OnShowDialog : DefaultShowDialog;
    const bool shown = show ? show(*this) : false;
    // FilterExecuteSQL may have set the result while the form was open, so an applied filter
    // counts even if the form itself answers false.
    fExecuteResult = fExecuteResult || shown;
    return fExecuteResult;
}

void TzbvFilterDialog::ApplyFilter()
{
    TDataSet *ds = boundDataSet();
    if (!ds)
        throw Exception(SDataSourceMustBeSet);
    TSqlParsingService sps(false);
    // Always from the unfiltered SELECT, so a criterion removed in the form really goes.
    sps.PrepareBuilder(GetUnfilteredDataSetSQL(ds).Text());
    for (const TwwFieldFilter &criterion : fFieldInfo) {
        const QString condition = FilterCriterionSQL(criterion, ds);
        if (!condition.isEmpty())
            sps.AddCriteria(condition, whereAnd);
    }
    // New SQL may rebuild the parameter list, so the values are copied out first and put back
    // before the dataset is reopened.
    TParams saved;
    saved.Assign(GetDataSetParams(ds));
    {
        const th::DisableControlsScope disabled(ds);
        ds->Close();
        SetDataSetSQL(ds, sps.FixSql());
        GetDataSetParams(ds).AssignValues(saved);
    }
    FilterExecuteSQL();
}

void TzbvFilterDialog::FilterExecuteSQL()
{
    TDataSet *ds = boundDataSet();
    {
        const th::DisableControlsScope disabled(ds);
        ds->Close();
        ds->Open();
    }
    fExecuteResult = true;
    // Recorded only after Open succeeded: if it raises, the entry and the result stay as they
    // were.
    FilterListManager().StoreFilter(ds, this);
    if (TzbvFilterInfo *info = FilterListManager().GetFilterInfo(ds))
        info->FilterActive = true;
    Abort();
}
