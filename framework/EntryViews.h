#pragma once

// What the main entry forms share around their two views (one record on the pages, many in
// the grid) and their filter: the grid moves between the table page and the notebook panel,
// and clearing a filter puts back the statement and the sort order the user had.

#include <QString>

class QWidget;
class TDataSet;
class TForm;
class TPanel;
class TSpeedButton;
class TcsPageControl;
class TzbvDBGrid;
class TzbvDBNavigator;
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
/// Clears the dataset's filter: its statement back, then the navigator's clear where that button
/// is enabled; otherwise (the dataset closed, as after a filter that found nothing) the stored
/// filter is dropped and the dataset opened once on the statement put back.
void ClearFilter(TzbvDBNavigator *Navigator, TDataSet *DataSet);
/// Shows the bottom panel of table mode at `Height` (folds it away at 0); a form that is not
/// maximized grows or shrinks by the change, so its pages keep their size.
void FitBottomPanel(TForm *Form, TPanel *BottomPanel, int Height);
/// Sorts again by the sort box's choice unless it is the default item.
void ReapplySort(TzbvSortComboBox *SortBox);
/// A grid title click: the sort box shows the field and the records are sorted by it.
void SortByTitle(TzbvSortComboBox *SortBox, const QString &FieldName);

} // namespace entryviews
