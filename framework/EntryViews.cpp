#include "framework/EntryViews.h"

#include "controls/CSPC.h"
#include "controls/core/zbvFilterDialog.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvSortCombo.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include <QLayout>

namespace entryviews {

namespace {

/// A control moved onto another container takes its place there at once.
void relayout(QWidget *container)
{
    if (QLayout *layout = container->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

} // namespace

void ShowFormView(TzbvDBGrid *Grid, QWidget *TableView, TcsPageControl *Pages,
                  TSpeedButton *FormBtn)
{
    Grid->SetParent(TableView);
    Grid->SetAlign(alClient);
    relayout(TableView);
    Pages->SetVisible(true);
    FormBtn->SetDown(true);
}

void ShowTableView(TzbvDBGrid *Grid, QWidget *NotebookPanel, TcsPageControl *Pages,
                   TSpeedButton *TableBtn)
{
    Grid->SetParent(NotebookPanel);
    Grid->SetAlign(alClient);
    Grid->SetVisible(true);
    Pages->SetVisible(false);
    relayout(NotebookPanel);
    TableBtn->SetDown(true);
}

void RestoreOriginalSQL(TDataSet *DataSet)
{
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(DataSet)) {
        const QString original = sql->OriginalSQL().Text();
        if (!original.isEmpty() && original != sql->SQL().Text())
            sql->SQL().SetText(original);
    }
}

void ClearFilter(TzbvDBNavigator *Navigator, TDataSet *DataSet)
{
    RestoreOriginalSQL(DataSet);
    if (Navigator->Button(nbClearFilter)->OwnEnabled()) {
        Navigator->BtnClick(nbClearFilter);
    } else if (DataSet) {
        // The stored filter must go too, or reopening shows the filtered set again. The
        // statement may have been put back under an open cursor: the dataset is opened anew on
        // it, one read, where a refresh would fetch the old cursor's rows a second time.
        FilterListManager().ClearFilter(DataSet);
        DataSet->Close();
        DataSet->Open();
    }
}

void FitBottomPanel(TForm *Form, TPanel *BottomPanel, int Height)
{
    if (Height > 0)
        BottomPanel->SetVisible(true);
    const int delta = Height - BottomPanel->Height();
    if (delta != 0) {
        BottomPanel->SetHeight(Height);
        if (Form->WindowState() != wsMaximized) {
            if (QMdiSubWindow *sub = Form->SubWindow())
                sub->resize(sub->width(), sub->height() + delta);
            else
                Form->resize(Form->width(), Form->height() + delta);
        }
    }
    if (Height == 0)
        BottomPanel->SetVisible(false);
}

void ReapplySort(TzbvSortComboBox *SortBox)
{
    const QString sortText = SortBox->currentText();
    if (!sortText.isEmpty() && sortText != sortcombo_messages::SDefaultItem)
        SortBox->Sort(sortText);
}

void SortByTitle(TzbvSortComboBox *SortBox, const QString &FieldName)
{
    if (SortBox->count() == 0)
        SortBox->InitCombo();
    const int index = SortBox->findText(FieldName.toUpper());
    if (index >= 0)
        SortBox->setCurrentIndex(index);
    SortBox->Sort(FieldName);
}

} // namespace entryviews
