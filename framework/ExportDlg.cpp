/*
 * Exports a data grid's rows to a file or the clipboard. ExportGrid and CopyGrid may first run
 * ShowDialog, which changes their local copies of type and delimiter, and then take the rows the
 * user selected, or the whole dataset when there are none. Text, HTML and XML are made from
 * GridExportTable, a snapshot of display texts; a workbook file is written from the grid itself,
 * or from a copy holding just the selected rows. Walking the rows moves the dataset's current
 * record, so position and selection are put back by scope guards.
 */
#include "framework/ExportDlg.h"

#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "framework/csPropertySaver.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPointer>
#include <algorithm>

using namespace export_dlg_messages;

TExportDialog::TExportDialog(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("ExportDialog"));
    SetCaption(QStringLiteral("Options"));
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(336);
    SetClientHeight(328);
    SetHelpContext(62330);

    // The item order is a contract: ShowDialog hands the item index to ExportFormatOfItem,
    // FileNameButtonClick hands it to GetFileExt, and the entries of SSaveFilter stand in the same
    // order. An item added or moved here must be added or moved there too.
    FormatRG = new TRadioGroup(this);
    FormatRG->setObjectName(QStringLiteral("FormatRG"));
    FormatRG->SetCaption(QStringLiteral("Format: "));
    FormatRG->SetItems({QStringLiteral("Tab-delimited text (.txt)"),
                        QStringLiteral("Comma-delimited (.csv)"),
                        QStringLiteral("Fixed-length text (.txt)"), QStringLiteral("HTML (.htm)"),
                        QStringLiteral("XML (.xml)"), QStringLiteral("Excel (.xlsx)")});
    FormatRG->SetBounds(12, 8, 312, 170);

    FileNameLabel = new TLabel(this);
    FileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    FileNameLabel->SetCaption(QStringLiteral("File Name"));
    FileNameLabel->SetBounds(12, 186, 120, 16);
    FileNameEdit = new TEdit(this);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FileNameEdit->SetBounds(12, 204, 280, 24);
    FileNameButton = new TButton(this);
    FileNameButton->setObjectName(QStringLiteral("FileNameButton"));
    FileNameButton->SetCaption(QStringLiteral("..."));
    FileNameButton->SetBounds(296, 204, 28, 24);
    FileNameButton->OnClick = [this](TObject *Sender) { FileNameButtonClick(Sender); };

    DisplayCB = new TCheckBox(this);
    DisplayCB->setObjectName(QStringLiteral("DisplayCB"));
    DisplayCB->SetCaption(QStringLiteral("Display after save"));
    DisplayCB->SetChecked(true);
    DisplayCB->SetBounds(12, 238, 150, 20);
    PrintCB = new TCheckBox(this);
    PrintCB->setObjectName(QStringLiteral("PrintCB"));
    PrintCB->SetCaption(QStringLiteral("Print after save"));
    PrintCB->SetBounds(170, 238, 150, 20);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetKind(bkOK);
    BitBtn1->SetCaption(QStringLiteral("Create"));
    BitBtn1->SetHint(QStringLiteral("Create the export file"));
    BitBtn1->SetBounds(136, 286, 90, 30);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->SetKind(bkCancel);
    BitBtn2->SetBounds(234, 286, 90, 30);

    SaveDialog = new TSaveDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->SetFilter(SSaveFilter);

    PropertySaver = new TcsPropertySaver(this);
    PropertySaver->setObjectName(QStringLiteral("PropertySaver"));
    // Automatic loading and saving are off because ShowDialog does both itself, at points where
    // their order matters.
    PropertySaver->SetAutoLoad(TcsAutoLoad::alNone);
    PropertySaver->SetAutoStore(TcsAutoSave::asNone);
    PropertySaver->SetItems(
        {QStringLiteral("SaveDialog.InitialDir"), QStringLiteral("FormatRG.ItemIndex")});
}

// Seeds the save dialog from the chosen format and the typed name. A cancel leaves the name and
// the remembered folder as they were.
void TExportDialog::FileNameButtonClick(TObject *)
{
    // With no format chosen the item index is -1 and counts as 0, the first format. Filter entries
    // count from 1 and items from 0, so comma-delimited is item 1 and filter entry 2.
    const int item = std::max(0, FormatRG->ItemIndex());
    SaveDialog->SetFilterIndex(item + 1);
    SaveDialog->SetDefaultExt(GetFileExt(item));
    SaveDialog->SetFileName(FileNameEdit->Text());
    if (!SaveDialog->Execute())
        return;
    FileNameEdit->SetText(SaveDialog->FileName());
    SaveDialog->SetInitialDir(QFileInfo(SaveDialog->FileName()).absolutePath());
}

// The reference arguments carry the caller's choices in and the user's out. They are written only
// after OK, so a cancel leaves them untouched.
bool ShowDialog(TExportDialogMode Mode, int &ExportType, QString &Delimiter,
                const QString &DefaultFolder, bool &DoPrint, bool &DoDisplay, QString &FileName)
{
    auto *dialog = TForm::Create<TExportDialog>(nullptr);
    const th::FormGuard guard(dialog);
    bool result = false;
    // The user's remembered folder and format come first; a folder the caller names and,
    // when nothing was remembered, the caller's type decide otherwise.
    dialog->FormatRG->SetItemIndex(-1);
    // When no format was stored, the item index stays at the -1 set above, which is how the test
    // below knows to fall back to ExportType.
    dialog->PropertySaver->Load();
    // Set after the load, so the caller's folder wins over the remembered one.
    if (!DefaultFolder.isEmpty())
        dialog->SaveDialog->SetInitialDir(ExpandEnvVars(DefaultFolder));
    if (dialog->FormatRG->ItemIndex() < 0)
        dialog->FormatRG->SetItemIndex(PreselectedFormatItem(ExportType, Mode));

    const bool toFile = Mode == edmExport;
    dialog->FileNameLabel->SetVisible(toFile);
    dialog->FileNameEdit->SetVisible(toFile);
    dialog->FileNameButton->SetVisible(toFile);
    dialog->DisplayCB->SetVisible(toFile);
    dialog->PrintCB->SetVisible(toFile);
    dialog->DisplayCB->SetChecked(DoDisplay);
    dialog->PrintCB->SetChecked(DoPrint);
    dialog->FileNameEdit->SetText(FileName);

    if (dialog->ShowModal() == mrOk && guard) {
        const int item = dialog->FormatRG->ItemIndex();
        const TExportFormat format = ExportFormatOfItem(item);
        ExportType = format.Type;
        // Some formats leave the caller's delimiter alone; the others replace it, and an empty one
        // then stands for fixed-length text.
        if (!format.KeepDelimiter)
            Delimiter = format.Delimiter;
        if (toFile) {
            DoDisplay = dialog->DisplayCB->Checked();
            DoPrint = dialog->PrintCB->Checked();
            const QString typed = dialog->FileNameEdit->Text().trimmed();
            FileName = typed.isEmpty() ? NewExportFileName(DefaultFolder, format.Extension)
                                       : WithExtension(typed, format.Extension);
        }
        result = true;
    }
    // Runs after a cancel too, so a format or folder picked before cancelling is still remembered.
    if (guard)
        guard->PropertySaver->Store();
    return result;
}

// An empty list means no restriction, and callers then take every row. Grids in other selection
// modes also give it, so a single highlighted row there does not cut the export down to itself.
QList<int> SelectedGridRows(TDBGrid *Grid)
{
    QList<int> rows;
    if (!Grid || !Grid->selectionModel())
        return rows;
    const auto mode = Grid->selectionMode();
    if (mode != QAbstractItemView::MultiSelection && mode != QAbstractItemView::ExtendedSelection)
        return rows;
    const QModelIndexList selected = Grid->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows << index.row();
    // The selection model promises no order. Sorting makes the export follow the grid: rows picked
    // as 7, 2, 5 come out as 2, 5, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

/// Puts a multi-select grid's selection back when the scope ends, after the export walked its
/// dataset (the grid follows the dataset's record and is refreshed when its controls come back).
auto keepSelection(TDBGrid *grid, const QList<int> &rows)
{
    // The row numbers are copied and the grid is held through a QPointer, so nothing happens if
    // the grid was destroyed in the meantime.
    return th::ScopeGuard([target = QPointer<TDBGrid>(grid), rows] {
        if (!target || rows.isEmpty() || !target->selectionModel())
            return;
        QItemSelection selection;
        for (int row : rows) {
            const QModelIndex index = target->model()->index(row, 0);
            if (index.isValid())
                selection.select(index, index);
        }
        // One index per row is enough, because the Rows flag widens it to the whole row;
        // ClearAndSelect drops whatever the walk left selected.
        target->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    });
}

// Throws for a missing grid, data source or dataset and for a closed dataset alike, so callers
// need no check of their own.
TDataSet *gridDataSet(TDBGrid *Grid)
{
    TDataSource *source = Grid ? Grid->DataSource() : nullptr;
    TDataSet *ds = source ? source->DataSet() : nullptr;
    if (!ds || !ds->Active())
        throw Exception(genutil_widgets_messages::SGridCannotBeExported);
    return ds;
}

QString gridTitle(TDBGrid *Grid)
{
    TForm *form = GetParentForm(Grid);
    return form ? form->Caption() : QString();
}

/// Writes a workbook of only the selected rows: they are copied into a dataset of their own so
/// the spreadsheet export writes exactly them.
QString exportSelectedRowsToWorkbook(TDBGrid *Grid, const QList<int> &rows, const QString &FileName)
{
    TDataSet *ds = gridDataSet(Grid);
    const QVector<TSpreadsheetColumn> columns = GridExportColumns(Grid);
    CheckSpreadsheetColumnCount(int(columns.size()));
    TClientDataSet copy;
    QVector<TField *> sources;
    for (const TSpreadsheetColumn &column : columns) {
        TField *field = ds->FindField(column.FieldName);
        // A column without a field is left out of the copy, and a field shown in two columns is
        // defined once, since field names in the copy must be unique.
        if (!field || copy.FieldDefs().IndexOf(column.FieldName) >= 0)
            continue;
        copy.FieldDefs().Add(field->FieldName(), field->DataType(), field->Size());
        sources << field;
    }
    copy.CreateDataSet();
    {
        // Locals are destroyed in reverse order: the position keeper ends first, then the
        // selection is put back. Swapped, the return to the old record could disturb the restored
        // selection. The block ends both before the workbook is written.
        const auto selection = keepSelection(Grid, rows);
        DataSetPositionKeeper walk(ds);
        for (int row : rows) {
            // Grid rows count from 0 and record numbers from 1, so row 4 is record 5.
            ds->SetRecNo(row + 1);
            copy.Append();
            for (TField *field : sources)
                copy.FieldByName(field->FieldName())->SetValue(field->Value());
            copy.Post();
        }
    }
    return ExportColumnsToSpreadsheet(&copy, columns, FileName, true);
}

} // namespace

// FieldNames, Titles, Numeric and the values of each row are filled in step, so one position means
// the same column in all of them. A column without a field is skipped everywhere.
TGridExportTable GridExportTable(TDBGrid *Grid, const QString &Title)
{
    TDataSet *ds = gridDataSet(Grid);
    TGridExportTable table;
    table.Title = Title;
    QVector<TField *> fields;
    for (const TSpreadsheetColumn &column : GridExportColumns(Grid)) {
        TField *field = ds->FindField(column.FieldName);
        if (!field)
            continue;
        fields << field;
        table.FieldNames << field->FieldName();
        table.Titles << column.Title;
        table.Numeric << IsNumericType(field->DataType());
    }
    auto takeRow = [&] {
        QStringList values;
        for (TField *field : fields)
            values << field->DisplayText();
        table.Rows << values;
    };
    const QList<int> rows = SelectedGridRows(Grid);
    // Declared before the position keeper so that it acts after it, as in
    // exportSelectedRowsToWorkbook.
    const auto selection = keepSelection(Grid, rows);
    DataSetPositionKeeper walk(ds);
    if (!rows.isEmpty()) {
        for (int row : rows) {
            ds->SetRecNo(row + 1);
            takeRow();
        }
    } else {
        ds->First();
        while (!ds->Eof()) {
            takeRow();
            ds->Next();
        }
    }
    return table;
}

// An error derived from Exception is shown to the user and gives an empty result, while EAbort
// passes on to the caller without a message.
QString ExportGrid(TDBGrid *Grid, bool UseDialog, int ExportType, const QString &DefaultFolder,
                   bool DoPrint, bool DoDisplay, const QString &FileName, const QString &Delimiter)
{
    if (!Grid)
        return QString();
    int type = ExportType;
    QString delimiter = Delimiter;
    QString fileName = FileName;
    bool doPrint = DoPrint;
    bool doDisplay = DoDisplay;
    try {
        if (UseDialog) {
            if (!ShowDialog(edmExport, type, delimiter, DefaultFolder, doPrint, doDisplay,
                            fileName))
                return QString();
        } else if (fileName.isEmpty()) {
            fileName = NewExportFileName(DefaultFolder, ExtensionOfType(type, delimiter));
        }
        // Created after the dialog has closed and destroyed before a catch block runs, so the
        // hourglass covers neither the dialog nor the error message below.
        TWaitCursor hourglass;
        if (type == etExcel) {
            const QList<int> rows = SelectedGridRows(Grid);
            fileName = rows.isEmpty() ? ExportGridDataToMSExcel(Grid, fileName, doDisplay)
                                      : exportSelectedRowsToWorkbook(Grid, rows, fileName);
            // The spreadsheet export has shown its own message when it failed.
            if (fileName.isEmpty())
                return QString();
        } else {
            WriteGridExportFile(GridExportTable(Grid, gridTitle(Grid)), type, delimiter, fileName);
        }
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // A file that was not written is neither shown nor printed.
        ShowMessage(SErrorCreatingExport + e.Message());
        return QString();
    }
    if (doDisplay)
        OpenOrPrintFile(fileName, QStringLiteral("open"), QString());
    if (doPrint)
        OpenOrPrintFile(fileName, QStringLiteral("print"), QString());
    return fileName;
}

// Unlike ExportGrid this catches nothing: an export error, such as a closed dataset, reaches the
// caller.
bool CopyGrid(TDBGrid *Grid, bool UseDialog, int ExportType, const QString &Delimiter)
{
    if (!Grid)
        return false;
    int type = ExportType;
    QString delimiter = Delimiter;
    if (UseDialog) {
        bool doPrint = false;
        bool doDisplay = false;
        QString fileName;
        if (!ShowDialog(edmClipboard, type, delimiter, QString(), doPrint, doDisplay, fileName))
            return false;
    }
    const TGridExportTable table = GridExportTable(Grid, gridTitle(Grid));
    auto *data = new QMimeData;
    switch (type) {
    case etHTML:
        data->setHtml(HtmlExportText(table));
        // The plain text beside the page serves paste targets that do not take HTML.
        data->setText(DelimitedExportText(table, QStringLiteral("\t")));
        break;
    case etXML:
        data->setText(XmlExportText(table));
        break;
    case etExcel:
        data->setText(DelimitedExportText(table, QStringLiteral("\t")));
        break;
    default:
        data->setText(DelimitedExportText(table, delimiter));
        break;
    }
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}
