#pragma once

// Which fields of a query-backed dataset an index or sort combo lists, and whether the database
// has an index on each (the "fast" ones). Widget-free so the rule can be tested on its own.

#include <QString>
#include <vector>

class TDataSet;

/// Messages raised by the index combo, byte for byte.
namespace indexcombo_messages {
inline const QString SNoDataSource = QStringLiteral("No datasource or dataset associated with ");
inline const QString SClientNeedsQuery =
    QStringLiteral("zbvClientDataSets must have an associated Query for indexdropdowns");
} // namespace indexcombo_messages

/// One entry of the list: a field name and whether an index names it.
struct TIndexComboEntry
{
    QString FieldName;
    bool Fast = false;
};

/// The entries for `DataSet` in field order. A field is fast when a one-column index of its table
/// names it: for a search query (or the query of a client dataset, whose own fields are then used)
/// through the query's IndexedFields; for an SQL dataset through the tables of its table list in
/// order. Other data fields are slow and left out with `ShowOnlyFast`; calculated and lookup
/// fields are never slow. Raises SNoDataSource + `ControlClassName` without a dataset,
/// SClientNeedsQuery for a client dataset without its query, and "zbvSearch must use a
/// zbvDataSet" for any other kind of dataset.
std::vector<TIndexComboEntry> IndexComboEntries(TDataSet *DataSet, bool ShowOnlyFast,
                                                const QString &ControlClassName);
