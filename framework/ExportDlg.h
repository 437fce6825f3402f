#pragma once

// Grid export: the rows of a data grid to a tab-, comma- or fixed-width text file, HTML, XML or
// a workbook, optionally after the "Options" dialog, then shown or printed; and the same rows
// on the clipboard. The formats and writers live in framework/core/GridExport.h.

#include "framework/core/GridExport.h"
#include "framework/zbvScaledForm.h"

#include <QList>

class TBitBtn;
class TButton;
class TCheckBox;
class TDBGrid;
class TEdit;
class TLabel;
class TRadioGroup;
class TSaveDialog;
class TcsPropertySaver;

namespace export_dlg_messages {
inline const QString SSaveFilter =
    QStringLiteral("Text Files|*.txt|Comma-delimited files|*.csv|Fixed-length files|*.txt|"
                   "HTML files|*.htm|XML files|*.xml|Excel XLSX files|*.xlsx");
} // namespace export_dlg_messages

/// The "Options" dialog of the grid export. The save dialog's folder and the chosen format are
/// remembered per user.
class TExportDialog : public TScaledForm
{
    Q_OBJECT

public:
    explicit TExportDialog(QWidget *AOwner = nullptr);

    TRadioGroup *FormatRG;
    TLabel *FileNameLabel;
    TEdit *FileNameEdit;
    TButton *FileNameButton;
    TCheckBox *DisplayCB;
    TCheckBox *PrintCB;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;
    TSaveDialog *SaveDialog;
    TcsPropertySaver *PropertySaver;

    /// Chooses the file in the save dialog, filtered to the chosen format; the file's folder
    /// becomes the next initial folder.
    void FileNameButtonClick(TObject *Sender);
};

/// Runs the options dialog. In clipboard mode the file name, display and print choices are
/// hidden. On OK the type and delimiter follow the chosen format; in export mode the file name,
/// display and print choices are taken, a name without extension gets the format's, and an
/// empty name becomes a new file of random name in the default folder (or the temporary
/// folder). True on OK.
bool ShowDialog(TExportDialogMode Mode, int &ExportType, QString &Delimiter,
                const QString &DefaultFolder, bool &DoPrint, bool &DoDisplay, QString &FileName);

/// The rows the export takes: the selected rows of a multi-select grid that has a selection,
/// in grid order, otherwise none (meaning every row).
QList<int> SelectedGridRows(TDBGrid *Grid);
/// The grid's shown columns and the display texts of the rows the export takes.
TGridExportTable GridExportTable(TDBGrid *Grid, const QString &Title);

/// Writes the grid's rows to a file of the type (0 text with the delimiter: tab, comma, or
/// fixed-length when empty; 1 HTML; 2 workbook; 3 XML). Without a file name a new file of
/// random name in the default folder (or the temporary folder) is used. With UseDialog the
/// options dialog decides first; Cancel stops. An error shows "Error creating export: " + the
/// message and stops; otherwise the file is opened with DoDisplay and printed with DoPrint.
/// Returns the file written, or empty when nothing was written.
QString ExportGrid(TDBGrid *Grid, bool UseDialog, int ExportType, const QString &DefaultFolder,
                   bool DoPrint, bool DoDisplay, const QString &FileName, const QString &Delimiter);
/// Puts the grid's rows on the clipboard in the type's format (a workbook as tab-delimited
/// text, HTML also as tab-delimited text beside the page). False when the dialog was
/// cancelled or there is no grid.
bool CopyGrid(TDBGrid *Grid, bool UseDialog, int ExportType, const QString &Delimiter);
