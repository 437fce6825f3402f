#pragma once

// The general utility unit's routines over grids and list views: key lists from a grid's chosen
// rows, check-box list views over a code table with the SQL IN list of the ticked codes, keeping
// a grid's row in place across a refresh, fields that follow a grid's columns, and pictures kept
// in blob fields.

#include "framework/core/GenutilParams.h"

#include <QImage>
#include <QString>

class TBlobField;
class TDBGrid;
class TListView;
class TzbvDBGrid;

namespace genutil_views_messages {
inline const QString SGridNoDataSource =
    QStringLiteral("GetListFromGrid requires that Grid have a datasource.");
inline const QString SGridNoDataSet =
    QStringLiteral("GetListFromGrid requires that Grid have a datasource with a dataset.");
inline const QString SGridInactive =
    QStringLiteral("GetListFromGrid requires that Grid have an active dataset.");
/// "Problem adding items for <list view> ListView."
QString ProblemAddingItems(const QString &listViewName);
} // namespace genutil_views_messages

namespace Genutil {

/// The key field over the grid's chosen rows, in the order they were chosen, separated by ",",
/// each quoted (apostrophes doubled) unless `NoQuotes`. The dataset stays on the last of them.
QString GetListFromGrid(TDBGrid *Grid, const QString &KeyField, bool NoQuotes = false);

/// One item per row of the lookup table: caption the description (the key when it is empty),
/// first sub-item the key.
void PopulateListView(TListView *ListView, TDataSet *LookupTable, const QString &KeyField,
                      const QString &DescriptionField);
void DepopulateListView(TListView *ListView);
/// "(" + the ticked items' keys quoted + ")"; "()" when none is ticked.
QString GetSqlInList(TListView *ListView);
/// Adds the ticked keys to the dataset's filter as "<key> IN  (...)"; nothing when none is ticked.
void AddListToFilter(TListView *ListView, const QString &KeyField, TDataSet *Dataset);

/// Refreshes the grid's dataset and brings the current record back to the same grid row.
void Refresh_PreservePosition(TDBGrid *Grid);
/// Hides every field of the grid's dataset, then shows the grid's selected fields in the grid's
/// order with its widths and titles.
void SetFieldsToMatchGrid(TzbvDBGrid *Grid);

/// Stores the picture in the blob field as a bitmap.
void CopyBitmapToBlobField(const QImage &Bitmap, TBlobField *BlobField);
/// Loads a JPEG file and stores it in the blob field as a bitmap; an unreadable file raises.
void Jpeg2Bmp(TBlobField *BlobField, const QString &JpgFileName);

} // namespace Genutil
