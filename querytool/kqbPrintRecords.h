#pragma once

// Record-list printing: a query's open result as a plain list (title on the first page, header,
// bold underlined column captions and a footer on every page) on the program's printer, in the
// page size, margins, captions and fonts of the query's page settings.

#include <QFont>
#include <QLine>
#include <QRect>
#include <QString>
#include <QVector>

class QPaintDevice;
class QPainter;
class TDataSet;
class TkqbBriskQuery;
class TkqbPage;

/// One thing drawn on a page of a record list: a text in its rectangle (clipped, one line) or a
/// line.
struct TRecordListItem
{
    enum Font { TitleFont, HeaderFont, CaptionFont, RecordFont, FooterFont };
    Font font = RecordFont;
    QRect rect;
    QString text;
    int flags = 0;
    /// Drawn when `text` is empty and the line is not null.
    QLine line;
};

/// A record list laid out for one paint device: its pages and fonts, and the print fields the
/// list ends with.
struct TRecordListLayout
{
    QVector<QVector<TRecordListItem>> pages;
    QFont fonts[5];
    int pixelsPerInch = 0;
    int footerStart = 0;
    /// Columns that fit across the page (the others are left out on every page).
    int columnsShown = 0;
};

/// Lays the rows of `rows` out on pages of `device` as the page settings say; each field's Tag
/// becomes the x of its column. The cursor ends on the first row.
TRecordListLayout LayoutRecordList(TDataSet &rows, const TkqbPage &page, QPaintDevice &device);
/// Draws page `index` (0-based) of the layout.
void DrawRecordListPage(QPainter &painter, const TRecordListLayout &layout, int index);

/// Prints the open result of `query` as a record list on the program's printer (Printer()),
/// asking for the printer with the print dialog when `showDialog`. The two numbers are taken and
/// not used: the whole result prints. False when the printer is busy, the dialog is cancelled
/// or the query has no open result with rows; true after printing.
bool PrintRecords(TkqbBriskQuery &query, int iStart, int iFinish, bool showDialog = true);
/// The same for any open dataset with the page settings given.
bool PrintRecords(TDataSet &rows, const TkqbPage &page, bool showDialog);
