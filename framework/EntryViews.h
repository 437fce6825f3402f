#pragma once

// What the main entry forms share around their two views (one record on the pages, many in
// the grid) and their filter: the grid moves between the table page and the notebook panel,
// and clearing a filter puts back the statement and the sort order the user had.

#include <QString>

class QWidget;
class TDataSet;
class TSpeedButton;
class TcsPageControl;
class TzbvDBGrid;
class TzbvSortComboBox;

namespace entryviews {

/// The grid back on its hidden table page, the pages shown.
void ShowFormView(TzbvDBGrid *Grid, QWidget *TableView, TcsPageControl *Pages,
                  TSpeedButton *FormBtn);
/// The grid over the whole notebook panel, the pages hidden.
void ShowTableView(TzbvDBGrid *Grid, QWidget *NotebookPanel, TcsPageControl *Pages,
                   TSpeedButton *TableBtn);
/// Puts back the statement a filter rewrote (SQL datasets only).
void RestoreOriginalSQL(TDataSet *DataSet);
/// Sorts again by the sort box's choice unless it is the default item.
void ReapplySort(TzbvSortComboBox *SortBox);
/// A grid title click: the sort box shows the field and the records are sorted by it.
void SortByTitle(TzbvSortComboBox *SortBox, const QString &FieldName);

} // namespace entryviews
