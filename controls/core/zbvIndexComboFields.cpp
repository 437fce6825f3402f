/*
 * Lists the fields a combo can offer for ordering and marks those an index covers. The dataset is
 * classified first, and a client dataset is swapped for its query. The index names then come
 * either from the query's indexed fields or from the tables in an SQL dataset's list. Both paths
 * keep field order.
 */
#include "controls/core/zbvIndexComboFields.h"

#include "controls/core/zbvSearchCommon.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvTableList.h"
#include "platform/core/Exception.h"

using namespace indexcombo_messages;

namespace {

// Replaces a classification failure with the search message but passes EAbort on unchanged. The
// EAbort handler has to come first, or the Exception handler would replace it too.
TDataSetType kindFor(TDataSet *DataSet)
{
    try {
        return GetDataSetType(DataSet);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        throw Exception(zbvsearch_messages::SSearchNeedsZbv);
    }
}

bool listed(const TStringList &names, const QString &name)
{
    for (int i = 0; i < names.Count(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

std::vector<TIndexComboEntry> IndexComboEntries(TDataSet *DataSet, bool ShowOnlyFast,
                                                const QString &ControlClassName)
{
    if (!DataSet)
        throw Exception(SNoDataSource + ControlClassName);
    TDataSetType kind = kindFor(DataSet);
    TDataSet *source = DataSet;
    if (kind == dszbvClientDS) {
        TzbvQuery *query = static_cast<TzbvClientDataSet *>(DataSet)->ZBVQuery();
        if (!query)
            throw Exception(indexcombo_messages::SClientNeedsQuery);
        // The query's own fields, whatever the client dataset adds or leaves out.
        source = query;
        kind = dszbvQuery;
    }

    std::vector<TIndexComboEntry> entries;
    // A fast field is listed whatever its kind; a slow one needs fkData and ShowOnlyFast off. So
    // an unindexed calculated field is dropped in either mode.
    const auto add = [&](TField *field, bool fast) {
        if (fast)
            entries.push_back({field->FieldName(), true});
        else if (!ShowOnlyFast && field->FieldKind() == fkData)
            entries.push_back({field->FieldName(), false});
    };

    if (kind == dszbvQuery) {
        auto *query = static_cast<TzbvQuery *>(source);
        const TStringList &indexed = query->IndexedFields();
        if (query->FieldCount() == 0) {
            // A provider closes its query after the fetch, taking the default fields with it;
            // the field definitions remain and name the columns (all of them data fields).
            query->FieldDefs().Update();
            for (int i = 0; i < query->FieldDefs().Count(); ++i) {
                const QString name = query->FieldDefs()[i].Name;
                const bool fast = listed(indexed, name);
                if (fast || !ShowOnlyFast)
                    entries.push_back({name, fast});
            }
            return entries;
        }
        for (int i = 0; i < query->FieldCount(); ++i) {
            TField *field = query->Fields()[i];
            add(field, listed(indexed, field->FieldName()));
        }
        return entries;
    }

    auto *sqlDataSet = static_cast<TzbvCustomSQLDataset *>(source);
    // Gathered once before the fields are walked, so GetTableInfo is not called again for each
    // field. The pointers refer into the table info objects, which must outlive the loop below. A
    // table without info adds no names.
    std::vector<const TStringList *> tableIndexes;
    for (int t = 0; t < sqlDataSet->TableList().Count(); ++t) {
        TTableInfoObject *info = TableIndexManager.GetTableInfo(
            sqlDataSet->TableList()[t]->TableName(), sqlDataSet->DatabaseName());
        if (info)
            tableIndexes.push_back(&info->AllIndexFieldNames);
    }
    for (int i = 0; i < sqlDataSet->FieldCount(); ++i) {
        TField *field = sqlDataSet->Fields()[i];
        bool fast = false;
        for (const TStringList *names : tableIndexes)
            if (listed(*names, field->FieldName())) {
                fast = true;
                break;
            }
        add(field, fast);
    }
    return entries;
}
