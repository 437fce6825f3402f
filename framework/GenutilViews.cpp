/*
 * Moves data between grids, check-box list views, datasets and blob fields. Grid rows become a key
 * list by way of bookmarks. A list view is filled from a lookup table with the key as first
 * sub-item, which is what the SQL IN list is later built from and what the filter then receives.
 * The grid routines move the dataset's own cursor or change its fields, so whatever else shows
 * that dataset is affected too.
 */
#include "framework/GenutilViews.h"

#include "controls/core/GridColumnRules.h"
#include "controls/zbvDBGrid.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"

#include <QBuffer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <set>

using namespace genutil_views_messages;

QString genutil_views_messages::ProblemAddingItems(const QString &listViewName)
{
    return QStringLiteral("Problem adding items for ") + listViewName +
           QStringLiteral(" ListView.");
}

namespace Genutil {

// The four checks run before the cursor is touched, so a call that raises here leaves the dataset
// on its current record.
QString GetListFromGrid(TDBGrid *Grid, const QString &KeyField, bool NoQuotes)
{
    TDataSource *source = Grid->DataSource();
    if (!source)
        throw Exception(SGridNoDataSource);
    TDataSet *ds = source->DataSet();
    if (!ds)
        throw Exception(SGridNoDataSet);
    if (!ds->Active())
        throw Exception(SGridInactive);
    if (!ds->FindField(KeyField))
        throw Exception(genutil_params_messages::KeyFieldNotFound(KeyField));

    // Rows in the order the user chose them, each once.
    std::vector<int> rows;
    // A selection holds one index per cell, so a chosen row with five selected cells turns up five
    // times; the set lets only its first index through and keeps the order of choice.
    std::set<int> seen;
    if (QItemSelectionModel *selection = Grid->selectionModel())
        for (const QModelIndex &index : selection->selectedIndexes())
            if (seen.insert(index.row()).second)
                rows.push_back(index.row());

    std::vector<TBookmark> marks;
    {
        const th::DisableControlsScope guard(ds);
        for (int row : rows) {
            // Grid rows count from 0 and record numbers from 1, so row 4 is record 5.
            ds->SetRecNo(row + 1);
            marks.push_back(ds->GetBookmark());
        }
    }
    return GetListFromBookmarks(ds, marks, KeyField, NoQuotes);
}

// Items are added to whatever the list already holds; call DepopulateListView first when
// refilling, or the codes appear twice.
void PopulateListView(TListView *ListView, TDataSet *LookupTable, const QString &KeyField,
                      const QString &DescriptionField)
{
    try {
        TField *key = LookupTable->FieldByName(KeyField);
        TField *description = LookupTable->FieldByName(DescriptionField);
        for (LookupTable->First(); !LookupTable->Eof(); LookupTable->Next()) {
            const QString text = description->AsString();
            TListItem *item = ListView->AddItem(text.isEmpty() ? key->AsString() : text);
            item->AddSubItem(key->AsString());
        }
        ListView->update();
    } catch (const Exception &) {
        // Any Exception from the fields or the loop ends here: the table is rewound and the caller
        // gets a message naming the list view in place of the original one.
        LookupTable->First();
        throw Exception(ProblemAddingItems(ListView->objectName()));
    }
}

void DepopulateListView(TListView *ListView)
{
    ListView->ClearItems();
    ListView->update();
}

QString GetSqlInList(TListView *ListView)
{
    QStringList codes;
    for (int i = 0; i < ListView->ItemCount(); ++i) {
        TListItem *item = ListView->Items(i);
        if (item->Checked()) {
            const QStringList sub = item->SubItems();
            // The key sits in the first sub-item, where PopulateListView puts it; the caption may
            // be the description.
            codes << (sub.isEmpty() ? QString() : sub.front());
        }
    }
    return SqlInListOf(codes);
}

void AddListToFilter(TListView *ListView, const QString &KeyField, TDataSet *Dataset)
{
    AddInListToFilter(GetSqlInList(ListView), KeyField, Dataset);
}

void Refresh_PreservePosition(TDBGrid *Grid)
{
    TDataSource *source = Grid->DataSource();
    TDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    const int current = Grid->Model() ? Grid->Model()->currentRow() : -1;
    const int top = Grid->rowAt(0);
    // 1-based row of the current record among the rows the grid shows.
    const int activeRow = current >= 0 && top >= 0 ? current - top + 1 : 1;
    // Taken before the refresh, since the record number is all that leads back to the place; it is
    // capped below in case the refreshed data has fewer rows.
    const int recNo = ds->RecNo();
    ds->Refresh();
    const th::DisableControlsScope guard(ds);
    if (recNo > 0)
        ds->SetRecNo(std::min(recNo, ds->RecordCount()));
    // With the top row at 10 and the current one at 12, activeRow is 3: the cursor goes up 2 and
    // down again. The way down uses the distance really moved, so a stop at the first record does
    // not shift the final position.
    const int back = ds->MoveBy(-(activeRow - 1));
    ds->MoveBy(-back);
}

void SetFieldsToMatchGrid(TzbvDBGrid *Grid)
{
    TDataSource *source = Grid->DataSource();
    TDataSet *ds = source ? source->DataSet() : nullptr;
    const QStringList selected = Grid->Selected();
    // A grid without a column list shows every field: there is nothing to match.
    if (!ds || selected.isEmpty())
        return;
    // Hiding everything first means that a field missing from the grid's list stays hidden.
    for (TField *f : ds->Fields())
        f->SetVisible(false);
    for (int i = 0; i < selected.size(); ++i) {
        TField *f = ds->FindField(controls::SelectedFieldName(selected[i]));
        if (!f)
            continue;
        f->SetDisplayWidth(controls::SelectedWidth(selected[i]));
        const QString title = controls::SelectedTitle(selected[i]);
        if (!title.isEmpty())
            f->SetDisplayLabel(title);
        // Indexes are given in ascending order, so placing a later field does not push an earlier
        // one out of its place.
        f->SetIndex(i);
        f->SetVisible(true);
    }
}

void CopyBitmapToBlobField(const QImage &Bitmap, TBlobField *BlobField)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Bitmap.save(&buffer, "BMP");
    BlobField->SetValue(Variant(bytes));
}

void Jpeg2Bmp(TBlobField *BlobField, const QString &JpgFileName)
{
    QImage image;
    // The blob field is written only after a successful load, so a failure keeps its old picture.
    if (!image.load(JpgFileName, "JPG"))
        throw Exception(QStringLiteral("Cannot load picture ") + JpgFileName);
    CopyBitmapToBlobField(image, BlobField);
}

} // namespace Genutil
