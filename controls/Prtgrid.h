#pragma once

#include "platform/core/Component.h"
#include "platform/dataset/Field.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <vector>

class TDataSource;
class TDataSet;
class QPainter;
class QIODevice;

/// Where the page number or the date is printed.
enum TPageNumberPos {
    pnNone,
    pnTopLeft,
    pnTopCenter,
    pnTopRight,
    pnBotLeft,
    pnBotCenter,
    pnBotRight
};

namespace prtgrid_messages {
inline const QString SNoDataSource =
    QStringLiteral("PrintGrid.Datasource Property Was Not Specified.");
inline const QString SErrorCreating = QStringLiteral("Error Creating Report.");
inline const QString STooWide = QStringLiteral("Report Width Is Greater Than Paper Width.");
inline const QString SBadAlign =
    QStringLiteral("Undefined printer.canvas.align in prtgrid named: ");
inline const QString SBadPagePos =
    QStringLiteral("Undefined printer.canvas.pagepos in prtgrid named: ");
inline const QString SOverwrite =
    QStringLiteral(" Already Exists. Do You Want To Overwrite This File?");
inline const QString SSaveFilter = QStringLiteral("Text files (*.TXT)|*.TXT|Any file (*.*)|*.*");
} // namespace prtgrid_messages

/// Value plus Pct percent of it (Pct limited to 0..100), to the nearest integer.
int Scale(int Value, int Pct);
/// PosY plus half (truncated) of the extra height Scale(TextHt, Pct) - TextHt.
int CenterY(int PosY, int TextHt, int Pct);
/// True when the file can be opened for reading.
bool FileNameExists(const QString &FileName);
/// Records per page of the text-file output.
inline constexpr int TextFileLinesPerPage = 66;

/// Prints the records of a data source's dataset as a paged table (one row per record, one column
/// per visible field) on the program's printer, PDF output included, or writes the same table to
/// a tab-separated text file. Positions and sizes are in the printer's device units.
class TPrintGrid : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE SetLeftMargin)
    Q_PROPERTY(int TopMargin READ TopMargin WRITE SetTopMargin)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(int BottomMargin READ BottomMargin WRITE SetBottomMargin)
    Q_PROPERTY(QString PrintMgrTitle READ PrintMgrTitle WRITE SetPrintMgrTitle)
    Q_PROPERTY(QString Header READ Header WRITE SetHeader)
    Q_PROPERTY(bool PrintToFile READ PrintToFile WRITE SetPrintToFile)
    Q_PROPERTY(QString PrintFileName READ PrintFileName WRITE SetPrintFileName)
    Q_PROPERTY(int FromPage READ FromPage WRITE SetFromPage)
    Q_PROPERTY(int ToPage READ ToPage WRITE SetToPage)
    Q_PROPERTY(bool Border READ Border WRITE SetBorder)
    Q_PROPERTY(bool ColLines READ ColLines WRITE SetColLines)
    Q_PROPERTY(bool RowLines READ RowLines WRITE SetRowLines)
    Q_PROPERTY(int HorizontalGap READ HorizontalGap WRITE SetHorizontalGap)
    Q_PROPERTY(int VerticalGapPct READ VerticalGapPct WRITE SetVerticalGapPct)
    Q_PROPERTY(QString PageNumberLabel READ PageNumberLabel WRITE SetPageNumberLabel)
    Q_PROPERTY(QString DateLabel READ DateLabel WRITE SetDateLabel)

public:
    explicit TPrintGrid(QObject *AOwner = nullptr);

    void SetName(const QString &name) override;

    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int v) { FLeftMargin = v; }
    int TopMargin() const { return FTopMargin; }
    void SetTopMargin(int v) { FTopMargin = v; }
    int RightMargin() const { return FRightMargin; }
    void SetRightMargin(int v) { FRightMargin = v; }
    int BottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(int v) { FBottomMargin = v; }
    const QFont &TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont &f) { FTitleFont = f; }
    const QFont &HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const QFont &f) { FHeaderFont = f; }
    const QFont &LinesFont() const { return FLinesFont; }
    void SetLinesFont(const QFont &f) { FLinesFont = f; }
    TDataSource *GridDataSource() const { return FGridDataSource; }
    void SetGridDataSource(TDataSource *v);
    const QString &PrintMgrTitle() const { return FPrintMgrTitle; }
    void SetPrintMgrTitle(const QString &v) { FPrintMgrTitle = v; }
    const QString &Header() const { return FHeader; }
    void SetHeader(const QString &v) { FHeader = v; }
    TAlignment HeaderAlignment() const { return FHeaderAlign; }
    void SetHeaderAlignment(TAlignment v) { FHeaderAlign = v; }
    bool PrintToFile() const { return FToPrint; }
    void SetPrintToFile(bool v) { FToPrint = v; }
    /// The file proposed when printing to a file; also the file written when PrintToFile is set
    /// in code and no dialog chose one.
    const QString &PrintFileName() const { return FPrintFileName; }
    void SetPrintFileName(const QString &v) { FPrintFileName = v; }
    int FromPage() const { return FFromPage; }
    void SetFromPage(int v) { FFromPage = v; }
    int ToPage() const { return FToPage; }
    void SetToPage(int v) { FToPage = v; }
    bool Border() const { return FBorder; }
    void SetBorder(bool v) { FBorder = v; }
    bool ColLines() const { return FColLines; }
    void SetColLines(bool v) { FColLines = v; }
    bool RowLines() const { return FRowLines; }
    void SetRowLines(bool v) { FRowLines = v; }
    int HorizontalGap() const { return FHorizGap; }
    void SetHorizontalGap(int v) { FHorizGap = v; }
    int VerticalGapPct() const { return FVertGap; }
    void SetVerticalGapPct(int v) { FVertGap = v; }
    TPageNumberPos PageNumberPos() const { return FPageNPos; }
    void SetPageNumberPos(TPageNumberPos v) { FPageNPos = v; }
    const QString &PageNumberLabel() const { return FPageNLabel; }
    void SetPageNumberLabel(const QString &v) { FPageNLabel = v; }
    TPageNumberPos DatePos() const { return FDatePos; }
    void SetDatePos(TPageNumberPos v) { FDatePos = v; }
    const QString &DateLabel() const { return FDateLabel; }
    void SetDateLabel(const QString &v) { FDateLabel = v; }

    /// Prints (or writes the file) with the current settings.
    void Print();
    /// Asks for the pages and the output (the print dialog's "print to file" writes the text
    /// file, chosen in a save dialog), then prints.
    void PrintDialog();

    /// Pages started on the printer by the last Print (for callers and tests).
    int PagesPrinted() const { return FPagesPrinted; }
    /// Column edges of the last Print: entry 0 the table's left edge, entry c the right edge of
    /// column c, relative to the left margin.
    const std::vector<int> &Positions() const { return FPositions; }
    /// X where a text of `textWidth` starts between the edges for an alignment; raises for an
    /// alignment outside the three.
    int AlignedX(int left, int right, int textWidth, int alignment) const;

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    std::vector<TField *> visibleFields() const;
    void computePositions(QPainter *painter);
    void printToPrinter(TDataSet *ds);
    void writeTextFile(TDataSet *ds);
    void drawPageHeader(QPainter *p, int pageHeight);
    void drawRecord(QPainter *p);
    void drawPagePos(QPainter *p, TPageNumberPos pos, const QString &text, int pageHeight);
    bool inRange(int page) const { return page >= FFromPage && page <= FToPage; }

    QString tmpFileName;
    QPointer<TDataSource> FGridDataSource;
    TAlignment FHeaderAlign = taCenter;
    QFont FLinesFont, FHeaderFont, FTitleFont;
    QString FPageNLabel = QStringLiteral("Page: ");
    QString FDateLabel;
    TPageNumberPos FPageNPos = pnTopRight;
    TPageNumberPos FDatePos = pnTopLeft;
    QString FPrintFileName;
    QString FHeader;
    QString FPrintMgrTitle;
    int FirstRecordY = 0, LinesWidth = 0, LinesHeight = 0, RecCounter = 0;
    bool FToPrint = false;
    int tmpPageNo = 0, FFromPage = 1, FToPage = 1000;
    int FTopMargin = 40, FBottomMargin = 40, FLeftMargin = 30, FRightMargin = 30;
    std::vector<int> FPositions;
    bool FColLines = true, FRowLines = false, FBorder = true;
    int FHorizGap = 2;
    int FVertGap = 20;
    int FPagesPrinted = 0;
};
