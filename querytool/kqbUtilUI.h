#pragma once

#include "controls/zbvDBGrid.h"
#include "platform/ui/Controls.h"
#include "querytool/core/kqbTypes.h"
#include "querytool/core/kqbUtil.h"

#include <QRect>
#include <QString>
#include <QTableWidget>

#include <functional>

class QComboBox;
class TDBGrid;
class QPainter;
class QWidget;
class TButton;
class TkqbSpinEdit;

// The window side of the tool's utilities: the input box and the drawing routines.

/// Where a box of `dialog`'s size goes to stand centred over `form`: half the form's width
/// and height in from its corner, less half the box's, each half rounded toward zero.
QPoint CentreOver(const QRect &form, const QSize &dialog);
/// The form the user works in: the active modal window, else the active MDI child of the
/// active window, else the active window; nullptr when none is active.
QWidget *ActiveForm();
/// Has MsgBox centre its boxes over the active form.
void InstallMsgBoxCentring();
/// A push button of the tool's dialogs: named, captioned and placed on `parent`.
TButton *MakeDialogButton(QWidget *parent, const QString &name, const QString &caption,
                          const QRect &bounds);

/// A modal one-line input box on a bare TKzwScaledForm, laid out in dialog units of 9-point
/// "Segoe UI". True when the user pressed OK; `value` then holds the edit's text (at most 255
/// characters); Cancel or closing the box leave it unchanged.
bool MsgInput(const QString &caption, const QString &prompt, QString &value);

/// Fills `rect` with the painter's brush and draws `text` clipped to it, DY below its top: DX
/// from the left for left alignment, 3 pixels short of the right edge for right alignment,
/// centred otherwise. At most 4096 characters are drawn.
void WriteText(QPainter &painter, const QRect &rect, int DX, int DY, const QString &text,
               TAlignment alignment);
/// Draws `text` at (X, Y) in the painter's font turned by `angle` tenths of a degree
/// (anticlockwise, as the screen's escapement counts).
void DrawTextAngle(QPainter &painter, int X, int Y, int angle, const QString &text);
/// Makes every speed button among the direct children of `control` flat.
void FlattenSpeedButtons(QWidget *control);

// ---- Property-sheet grids ----------------------------------------------------------------------

/// A grid of text cells for the tool's property sheets: column 0 names a property, column 1
/// holds its value and column 2 (hidden) holds "-1" for a heading row and "0" for a property
/// row. Cells are addressed (column, row) as the grid routines expect.
class TkqbStringGrid : public TControl<QTableWidget>, public IkqbStringGrid
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES

public:
    explicit TkqbStringGrid(QWidget *parent = nullptr);

    int ColCount() const override { return columnCount(); }
    void SetColCount(int count) override { setColumnCount(qMax(0, count)); }
    int RowCount() const override { return rowCount(); }
    void SetRowCount(int count) override { setRowCount(qMax(0, count)); }
    int Col() const override { return currentColumn(); }
    void SetCol(int col) override;
    int Row() const override { return currentRow(); }
    void SetRow(int row) override;
    QString Cells(int col, int row) const override;
    void SetCells(int col, int row, const QString &text) override;
    /// The cell's rectangle in the grid's own coordinates.
    QRect CellRect(int col, int row) const;
};

/// Draws a property-sheet cell: nothing (false, the grid draws it) when column 0 of the row is
/// blank; a heading's name in bold navy; other cells plain, white on the selection colour when
/// selected. The text goes through WriteText, 2 pixels in and 3 down.
bool DrawProperty(QPainter &painter, const TkqbStringGrid *grid, int col, int row, bool selected,
                  const QRect &rect);
/// Has `grid` draw its cells through DrawProperty.
void UsePropertyDrawing(TkqbStringGrid *grid);
/// Switches the grid's in-place editing on / off (nothing for nullptr).
void SetEditMode(TkqbStringGrid *grid);
void SetReadMode(TkqbStringGrid *grid);
/// Read mode; the combo box (a sibling of the grid) covers the cell, 2 pixels wider, selects
/// the item equal to the cell's text (none when absent) and shows.
void PositionCombo(TkqbStringGrid *grid, int col, int row, QComboBox *combo, const QRect &rect);
/// As PositionCombo, 2 pixels further right, 1 pixel less high and only 1 pixel wider.
void PositionComboSpecial(TkqbStringGrid *grid, int col, int row, QComboBox *combo,
                          const QRect &rect);
/// Read mode; the spin edit covers the cell exactly and takes its whole number (a blank cell
/// becomes "1" first) and shows.
void PositionSpin(TkqbStringGrid *grid, int col, int row, TkqbSpinEdit *spin, const QRect &rect);

// ---- Grids to the spreadsheet ------------------------------------------------------------------

/// The grid's visible columns under their titles as a SYLK sheet: the selected rows when
/// `selectedOnly` and some are selected, otherwise every row. Numbers go in as numbers.
QString GridSylkText(TDBGrid *grid, bool selectedOnly);
/// The grid's visible columns under their titles as delimited text (a field holding the
/// delimiter, a double quote or a line break is quoted, quotes doubled), or as an HTML table;
/// rows as GridSylkText chooses them. Lines end in CR LF.
QString GridDelimitedText(TDBGrid *grid, bool selectedOnly, QChar delimiter);
QString GridHtmlText(TDBGrid *grid, bool selectedOnly);
/// Runs `write` over the grid's rows: `selectedOnly` when the grid allows several rows and some
/// are selected. The grid allows several rows again afterwards only with `allowSelection`.
void WithGridSelection(TDBGrid *grid, bool allowSelection,
                       const std::function<void(bool selectedOnly)> &write);
/// Saves the grid's rows, chosen as WithGridSelection does, as comma-separated text with a
/// byte-order mark or as an HTML table; false when the file could not be written.
bool SaveGridRows(TDBGrid *grid, bool allowSelection, const QString &fileName, bool html);
/// Asks for the file a grid is saved to as CSV or HTML, adding the extension when none is
/// typed; empty when the user cancels.
QString ChooseGridFileName(bool html);
/// Puts the grid's rows on the clipboard as a SYLK sheet (and as tab-separated text for
/// programs that take only text).
void CopyGridAsSylk(TDBGrid *grid);
/// Writes the grid's rows (the selected ones when several are selected and the grid allows
/// it) to a SYLK file in a folder of the program's own and hands it to the desktop to open.
/// With `allowSelection` the grid allows selecting several rows again afterwards; otherwise
/// it is left at single selection. Returns the file's path, empty when it could not be written.
QString OpenAsSpreadsheet(TDBGrid *grid, bool allowSelection);
/// The clipboard format spreadsheet programs read SYLK sheets from.
inline const QString SylkMimeType =
    QStringLiteral("application/x-openoffice-sylk;windows_formatname=\"Sylk\"");

/// A grid of a query's result rows. Its titles are the captions a clerk reads for the value
/// headers (ReadableCaption); the fields keep the headers, which reports and files name.
class TkqbResultGrid : public TzbvDBGrid
{
    Q_OBJECT

public:
    using TzbvDBGrid::TzbvDBGrid;
    QString ColumnTitle(int logicalColumn) const override;
};

/// Makes a plain result grid's title row show captions in place of the value headers.
void ShowCaptionTitles(TDBGrid *grid);
