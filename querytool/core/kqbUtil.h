#pragma once

#include "platform/core/PromptService.h"
#include "querytool/core/kqbTypes.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// ---- Messages --------------------------------------------------------------------------------

/// A message box of the query tool; returns the modal result of the button pressed.
TModalResult MsgBox(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons);
/// Shows MsgBox's boxes (the windows install one that centres them over the active form);
/// until one is installed they go to MessageDlg.
using TkqbMsgBoxHandler =
    std::function<TModalResult(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)>;
void SetMsgBoxHandler(TkqbMsgBoxHandler handler);
/// True when every character is a space (code 32); an empty text is blank.
bool IsBlank(const QString &text);

/// Shows collected messages together under the caption `subject` + " Messages" without
/// waiting, empties `list` and returns true; an empty list hides the messages and gives false.
bool ShowErrorList(QStringList &list, const QString &subject);
/// Shows (or, with no lines, hides) the tool's messages window. Until the window is
/// installed, the lines are shown in one error message box.
using TkqbErrorListHandler = std::function<void(const QStringList &lines, const QString &caption)>;
void SetErrorListHandler(TkqbErrorListHandler handler);

// ---- Words for the designer's grids ----------------------------------------------------------

QString GetShow(TkqbShow show);
/// "Ascending", "Descending"; for kqbSortNone "Unsorted" with `showNone`, else empty.
QString GetSort(TkqbSort sort, bool showNone);
QString GetBoolean(bool value);
QString GetAlignment(TAlignment alignment);
/// Clears `list` and adds the names of the enumeration's values in order, each without its
/// first (start - 1) characters.
void GetEnums(QMetaType enumeration, int start, QStringList &list);

// ---- Words for SQL ---------------------------------------------------------------------------

/// The aggregate opening ("SUM(", "CAST(LIST("); hidden aggregates only with `having`.
QString GetShowSQL(TkqbShow show, bool having);
/// The comparison text of a filter. `firebirdVersion` is the engine version of the query's
/// connection when that is the program's own connection (GetFBVersion), otherwise 0: from
/// version 2 on not-equal is written "IS DISTINCT FROM".
QString GetFilterOper(TkqbFilterOper oper, int firebirdVersion);
/// " = ", " > ", ... (low seven bits of the value).
QString GetJoinOper(int oper);
/// "INNER JOIN ", "LEFT OUTER JOIN ", "RIGHT OUTER JOIN ".
QString GetJoinType(TkqbJoinType type);

// ---- Field types -----------------------------------------------------------------------------

bool IsQuoted(TFieldType type);
bool IsNumeric(TFieldType type);
bool IsDate(TFieldType type);

// ---- Quoting ---------------------------------------------------------------------------------

/// none: as is; single: in single quotes, inner ones doubled; double: in double quotes, inner
/// ones doubled; bracket: in "[" and "]", inner "]" doubled.
QString QuoteValue(const QString &text, TkqbQuoteType quoteType);
/// The name with `apply` done to each "."-separated part, the dots kept.
QString MapNameParts(const QString &name, const std::function<QString(const QString &)> &apply);
/// Sybase quotes nothing; file dialects quote the whole name; others each "."-separated part.
QString QuoteTableName(const QString &name, TkqbDatabase database, TkqbQuoteType quoteType);
/// The date text between the date quote's parts: "a;b" puts a before and b after,
/// anything else goes on both sides. A single or double quote that closes the literal is
/// doubled inside the text.
QString QuoteDate(const QString &date, const QString &quote);
/// A date typed by the user as the dialect's date literal in `result`: NOW, TODAY, TOMORROW
/// and YESTERDAY stay words; other text is read as a date and written with `dateFormat`, or
/// with `dateTimeFormat` when it has a time of day. A two-digit year of 50 to 99 means 1950 to
/// 1999. Text that is no date is kept and the reason shown in a message box. The result is
/// always wrapped by QuoteDate.
void CheckDate(const QString &dateFormat, const QString &dateTimeFormat, const QString &quote,
               QString &result, const QString &date);

// ---- Dates -----------------------------------------------------------------------------------

/// The order of the short date format: 0 month-day-year, 1 day-month-year, 2 year-month-day.
int GetDateOrder();
/// A date written in `order` with `separator`, rebuilt in the current order with the current
/// separator; a time after the date is dropped.
QString TranslateDate(const QString &date, const QString &separator, int order);

// ---- Text and geometry -----------------------------------------------------------------------

/// `ch` repeated `count` times (empty for a count of 0 or less).
QString RepeatChar(QChar ch, int count);
int GetMin(int a, int b);
int GetMax(int a, int b);
/// True when X1 <= X <= X2 and Y1 <= Y <= Y2 (the bounds belong to the rectangle).
bool PointInRect(int X, int Y, int X1, int Y1, int X2, int Y2);
/// The text-drawing flag of an alignment: left 0, right 2, centre 1.
int AlignmentToWinDT(TAlignment alignment);
/// A number typed under either decimal separator, made to use the locale's: "0" for a blank
/// text; a text without the locale separator has its first "." (locale ",") or first ","
/// (locale ".") replaced by it.
QString CheckFloatDecimal(const QString &text);

// ---- String grids ----------------------------------------------------------------------------

/// What the property-sheet routines need of a string grid: its cells by (column, row), its size
/// and its current cell. Rows and columns count from 0.
class IkqbStringGrid
{
public:
    virtual ~IkqbStringGrid();
    virtual int ColCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int count) = 0;
    virtual int Col() const = 0;
    virtual void SetCol(int col) = 0;
    virtual int Row() const = 0;
    virtual void SetRow(int row) = 0;
    virtual QString Cells(int col, int row) const = 0;
    virtual void SetCells(int col, int row, const QString &text) = 0;
};

/// A string grid held in memory (the grid routines' own fixture, and a grid without a window).
class TkqbStringCells : public IkqbStringGrid
{
public:
    TkqbStringCells(int colCount, int rowCount);
    int ColCount() const override { return m_colCount; }
    void SetColCount(int count) override;
    int RowCount() const override { return int(m_rows.size()); }
    void SetRowCount(int count) override;
    int Col() const override { return m_col; }
    void SetCol(int col) override { m_col = col; }
    int Row() const override { return m_row; }
    void SetRow(int row) override { m_row = row; }
    QString Cells(int col, int row) const override;
    void SetCells(int col, int row, const QString &text) override;

private:
    int m_colCount;
    QList<QStringList> m_rows;
    int m_col = 0;
    int m_row = 0;
};

/// Adds a row. With `move` the current row first moves down one; every row from the last up to
/// the current one takes the contents of the row above; columns 1 onwards of the current row
/// are cleared (column 0 keeps the text of the row above).
void InsertRow(IkqbStringGrid *grid, bool move);
/// Adds a column; with `move` the current column becomes `index`. Columns from `index` on move
/// one to the right and the column at `index` is cleared.
void InsertCol(IkqbStringGrid *grid, int index, bool move);
/// Removes the current row; the rows below move up one.
void DeleteRow(IkqbStringGrid *grid);
/// Removes column `index`; the later columns move left one.
void DeleteCol(IkqbStringGrid *grid, int index);
/// Empties every cell at or right of `firstCol` and at or below `firstRow`.
void ClearGrid(IkqbStringGrid *grid, int firstCol, int firstRow);
/// Moves row `source` to position `target`, shifting the rows between, and leaves it current.
void MoveRow(IkqbStringGrid *grid, int source, int target);

// ---- Files, help and settings ----------------------------------------------------------------

/// True for a drive path ("C:\..."), a network path ("\\server\...") or an absolute POSIX path.
bool IsFilePath(const QString &path);
/// The path with a closing separator when IsFilePath holds ("\" for a Windows path, "/" for a
/// POSIX one).
QString CheckFilePath(const QString &path);
/// The first existing of the program's folder plus `fileName` and the user's configuration
/// folder plus `fileName`; the bare name when neither exists.
QString FindInitFile(const QString &fileName);
/// `fileName` looked up in the folder the "HELP" value of section "Settings" of "ZORVAN.INI"
/// names; the name unchanged when there is no such file or value.
QString FindHelpFile(const QString &fileName);
/// Rewrites the lines of a query file being saved: drops the lines the tool re-creates, and
/// gives page and label measures a decimal point (see the .cpp).
void CorrectFileItems(QStringList &lines);

// ---- Component properties by name ------------------------------------------------------------

/// The dataset's published object property "SQL", or nullptr.
QObject *FindSQLProperty(const QObject *dataset);
/// False only for a dataset whose string property "DatabaseName" is empty.
bool ConfirmDatabaseName(const QObject *dataset);
/// The dataset's string property "DatabaseName"; empty when it has none.
QString ReadDatabaseName(const QObject *dataset);

// ---- Spreadsheets ----------------------------------------------------------------------------

class TDataSet;
/// Writes the visible fields and rows of `dataset` to a new workbook in a folder of this
/// program's own, removed when the program ends, and hands it to the desktop to open. The
/// dataset's position is kept. Returns the workbook's path, empty when it could not be written
/// (the reason was shown).
QString OpenAsSpreadsheet(TDataSet *dataset);

/// One cell of a SYLK sheet: a number (written bare) or a text (quoted).
struct TkqbSylkCell
{
    QString Text;
    bool IsNumber = false;
};
/// A SYLK sheet of a heading row and the rows under it, lines ending in CR LF. A number cell
/// that is no plain decimal number is written as text; semicolons in texts are doubled and line
/// breaks become blanks, so no cell can start a record of its own.
QString SylkText(const QStringList &headings, const QList<QList<TkqbSylkCell>> &rows);

// ---- String resources ------------------------------------------------------------------------

/// The object words of 3.x files, numbered from 0.
extern const std::array<const char *, 23> TKZWOBJECTS;
/// The property words of 3.x files, numbered from 0. Words 0 to 101 are those older files were
/// written with; 103 to 105 and 108 name what older readers asked for without a word (a
/// table's sorted and parameter settings, a section's repeated group header), so such values
/// in files are honoured. Numbers without a word are empty and never match.
extern const std::array<const char *, 109> TKZWPROPERTIES;

/// The tool's word lists, "TKQBKEYWORDS" (364 words), "TKZWOBJECTS" (23) and "TKZWPROPERTIES"
/// (102), by record identifier (1 upwards). With `list` every record is appended to it in
/// order (item k holds identifier k + 1); otherwise `text` receives record `identifier`.
/// Raises "Error: Cannot find string resource [name]" for an unknown name; a missing
/// identifier is shown in an error box and gives an empty text.
void LoadZorvanResource(const QString &resourceName, int identifier, QStringList *list,
                        QString &text);
