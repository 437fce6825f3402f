/*
 * Lays out a dataset as a paged table and sends it to the printer or to a text file. PrintDialog
 * settles the page range and the output and then calls Print, which picks printToPrinter or
 * writeTextFile. Both walk the dataset from its first record inside a PrintScope, counting rows in
 * RecCounter and pages in tmpPageNo; pages outside the range are walked but not output. On the
 * printer path the line metrics must be set before computePositions, and drawPageHeader must run
 * before drawRecord, as it sets FirstRecordY.
 */
#include "controls/Prtgrid.h"

#include <limits>

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

using namespace prtgrid_messages;

int Scale(int Value, int Pct)
{
    Pct = std::clamp(Pct, 0, 100);
    if (Pct == 0)
        return Value;
    // A half goes to the even neighbour: Scale(25, 10) adds 2.5, rounded to 2, and gives 27, while
    // Scale(15, 20) gives 18.
    return Value + int(RoundHalfEven(double(Value) * Pct / 100.0));
}

int CenterY(int PosY, int TextHt, int Pct)
{
    // With a text height of 15 and 20 percent the row is 18 high, so the text starts 3 / 2 = 1
    // unit below PosY.
    return PosY + (Scale(TextHt, Pct) - TextHt) / 2;
}

bool FileNameExists(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly);
}

namespace {

/// Restores the cursor, the record and the controls whatever happens in between.
struct PrintScope
{
    TDataSet *ds;
    TBookmark mark;
    explicit PrintScope(TDataSet *d) : ds(d), mark(d->GetBookmark())
    {
        // The override cursor needs a GUI application, so it is left alone under a plain
        // QCoreApplication or none. The destructor makes the same test to keep set and restore
        // paired.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ds->DisableControls();
    }
    ~PrintScope()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
        // The record is restored before EnableControls, so the controls don't follow the move. An
        // Exception is caught here because one leaving a destructor would end the program.
        try {
            if (!mark.isEmpty() && ds->BookmarkValid(mark))
                ds->GotoBookmark(mark);
        } catch (const Exception &) {
            // Where the printing left the dataset is as good a place as any to stay.
        }
        ds->EnableControls();
    }
};

QString fieldText(TField *f)
{
    return f->IsBlob() ? f->AsString() : f->DisplayText();
}

} // namespace

TPrintGrid::TPrintGrid(QObject *AOwner) : TComponent(AOwner) {}

void TPrintGrid::SetName(const QString &name)
{
    const QString old = Name();
    TComponent::SetName(name);
    // The print title follows the component's name as long as the two are equal; a title set to
    // something else is kept.
    if (FPrintMgrTitle == old)
        FPrintMgrTitle = name;
}

void TPrintGrid::SetGridDataSource(TDataSource *v)
{
    FGridDataSource = v;
}

void TPrintGrid::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FGridDataSource.data())
        FGridDataSource = nullptr;
}

std::vector<TField *> TPrintGrid::visibleFields() const
{
    // Needs a data source with a dataset, which Print checks first. The order of this list fixes
    // the column numbers: field c lies between FPositions[c] and FPositions[c + 1].
    std::vector<TField *> out;
    for (TField *f : FGridDataSource->DataSet()->Fields())
        if (f->Visible())
            out.push_back(f);
    return out;
}

int TPrintGrid::AlignedX(int left, int right, int textWidth, int alignment) const
{
    // With edges 10 and 110, a gap of 2 and a text 30 wide, left gives 12, right gives 78 and
    // centre gives 60 - 15 = 45. A text wider than its column can start left of the edge, which is
    // why the callers that draw cells set a clip.
    switch (alignment) {
    case taLeftJustify:
        return left + FHorizGap;
    case taRightJustify:
        return right - FHorizGap - textWidth;
    case taCenter:
        return int(RoundHalfEven(left + (right - left) / 2.0)) - textWidth / 2;
    default:
        throw Exception(SBadAlign + Name());
    }
}

void TPrintGrid::computePositions(QPainter *painter)
{
    // No fixed column table: every visible field gets its column, however many there are.
    FPositions.assign(1, FBorder ? 1 : 0);
    const QFontMetrics title(FTitleFont, painter->device());
    for (TField *f : visibleFields()) {
        // The wider of title and data decides. With a border, a title 50 wide, a display width of
        // 10, digits 8 wide and a gap of 2, the first column runs from 1 to 1 + 80 + 4 = 85.
        const int width =
            std::max(title.horizontalAdvance(f->DisplayLabel()), f->DisplayWidth() * LinesWidth);
        FPositions.push_back(FPositions.back() + width + 2 * FHorizGap);
    }
}

void TPrintGrid::drawPagePos(QPainter *p, TPageNumberPos pos, const QString &text, int pageHeight)
{
    if (pos == pnNone)
        return;
    const int left = FLeftMargin, right = FLeftMargin + FPositions.back();
    int align = 0;
    switch (pos) {
    case pnTopLeft:
    case pnBotLeft:
        align = taLeftJustify;
        break;
    case pnTopCenter:
    case pnBotCenter:
        align = taCenter;
        break;
    case pnTopRight:
    case pnBotRight:
        align = taRightJustify;
        break;
    default:
        throw Exception(SBadPagePos + Name());
    }
    const bool top = pos == pnTopLeft || pos == pnTopCenter || pos == pnTopRight;
    const QFontMetrics fm(p->font(), p->device());
    // A bottom text starts where the table ends and so stands inside the bottom margin. The width
    // is measured in the painter's current font, which the caller must have set.
    const int y = top ? FTopMargin : pageHeight - FBottomMargin;
    p->drawText(AlignedX(left, right, fm.horizontalAdvance(text), align), y + fm.ascent(), text);
}

void TPrintGrid::drawPageHeader(QPainter *p, int pageHeight)
{
    const bool draw = inRange(tmpPageNo);
    const QFontMetrics titleFm(FTitleFont, p->device());
    const QFontMetrics headerFm(FHeaderFont, p->device());
    const int titleHeight = Scale(titleFm.height(), FVertGap);
    // The range tests rely on the three top positions being consecutive in TPageNumberPos.
    const bool topTexts = !FHeader.isEmpty() || (FDatePos >= pnTopLeft && FDatePos <= pnTopRight) ||
                          (FPageNPos >= pnTopLeft && FPageNPos <= pnTopRight);
    const int tableRight = FLeftMargin + FPositions.back();
    if (draw && (!FHeader.isEmpty() || FDatePos != pnNone || FPageNPos != pnNone)) {
        p->setFont(FHeaderFont);
        drawPagePos(p, FDatePos, FDateLabel, pageHeight);
        if (!FHeader.isEmpty())
            p->drawText(AlignedX(FLeftMargin, tableRight, headerFm.horizontalAdvance(FHeader),
                                 FHeaderAlign),
                        FTopMargin + headerFm.ascent(), FHeader);
        drawPagePos(p, FPageNPos, FPageNLabel + QString::number(tmpPageNo), pageHeight);
    }
    // Worked out even for a page that isn't drawn, as printToPrinter needs it to find the page
    // breaks. With a top margin of 40 and title and header rows of 18 each, the records start at
    // 76; without top texts, at 58.
    FirstRecordY = FTopMargin + titleHeight + (topTexts ? Scale(headerFm.height(), FVertGap) : 0);
    if (!draw)
        return;
    const int bottom = pageHeight - FBottomMargin;
    if (FBorder)
        p->drawRect(
            QRect(QPoint(FLeftMargin, FirstRecordY - titleHeight), QPoint(tableRight, bottom)));
    // Only the inner edges get a line; the outer ones belong to the border. The lines start below
    // the titles.
    if (FColLines)
        for (size_t c = 1; c + 1 < FPositions.size(); ++c)
            p->drawLine(FLeftMargin + FPositions[c], FirstRecordY, FLeftMargin + FPositions[c],
                        bottom);
    p->setFont(FTitleFont);
    const std::vector<TField *> fields = visibleFields();
    const int top = CenterY(FirstRecordY - titleHeight, titleFm.height(), FVertGap);
    for (size_t c = 0; c < fields.size(); ++c) {
        const int left = FLeftMargin + FPositions[c], right = FLeftMargin + FPositions[c + 1];
        const QString label = fields[c]->DisplayLabel();
        p->save();
        p->setClipRect(QRect(QPoint(left + FHorizGap, top),
                             QPoint(right - FHorizGap, FirstRecordY + LinesHeight)));
        p->drawText(AlignedX(left, right, titleFm.horizontalAdvance(label), fields[c]->Alignment()),
                    top + titleFm.ascent(), label);
        p->restore();
    }
    p->drawLine(FLeftMargin, FirstRecordY, tableRight, FirstRecordY);
}

void TPrintGrid::drawRecord(QPainter *p)
{
    if (!inRange(tmpPageNo))
        return;
    p->setFont(FLinesFont);
    const QFontMetrics fm(FLinesFont, p->device());
    // RecCounter is the row's number on this page, from 0: row 2 with a line height of 18 and
    // records starting at 76 lies at 112.
    const int posY = RecCounter * LinesHeight + FirstRecordY;
    const int top = CenterY(posY, fm.height(), FVertGap);
    const std::vector<TField *> fields = visibleFields();
    for (size_t c = 0; c < fields.size(); ++c) {
        const int left = FLeftMargin + FPositions[c], right = FLeftMargin + FPositions[c + 1];
        const QString text = fieldText(fields[c]);
        // Save and restore confine the clip to this cell; the clip keeps a long text out of the
        // next column.
        p->save();
        p->setClipRect(
            QRect(QPoint(left + FHorizGap, top), QPoint(right - FHorizGap, posY + LinesHeight)));
        p->drawText(AlignedX(left, right, fm.horizontalAdvance(text), fields[c]->Alignment()),
                    top + fm.ascent(), text);
        p->restore();
    }
    // Drawn along the top of the row, so the first row's line falls on the one under the titles.
    if (FRowLines)
        p->drawLine(FLeftMargin, posY, FLeftMargin + FPositions.back(), posY);
}

void TPrintGrid::printToPrinter(TDataSet *ds)
{
    TPrinter *printer = Printer();
    printer->SetTitle(FPrintMgrTitle);
    printer->BeginDoc();
    FPagesPrinted = 1;
    // Declared before PrintScope and so run after it: the dataset is restored first, then the
    // document ends, also when an exception cuts the printing short.
    const th::ScopeGuard endDoc([printer] { printer->EndDoc(); });
    QPainter *p = printer->Canvas();
    // Measured on the canvas's device, so that line heights and column widths come out in printer
    // units.
    const QFontMetrics lines(FLinesFont, p->device());
    LinesHeight = Scale(lines.height(), FVertGap);
    LinesWidth = lines.horizontalAdvance(u'0');
    PrintScope scope(ds);
    ds->First();
    RecCounter = 0;
    tmpPageNo = 1;
    computePositions(p);
    // Only a notice; printing goes on and the columns keep their widths.
    if (printer->PageWidth() - FLeftMargin - FRightMargin < FPositions.back())
        ShowMessage(STooWide);
    const int pageHeight = printer->PageHeight();
    while (!ds->Eof()) {
        if (RecCounter == 0)
            drawPageHeader(p, pageHeight);
        drawRecord(p);
        ++RecCounter;
        ds->Next();
        // RecCounter already counts the row just drawn, so this tests the lower edge of the next
        // one. With records from 76, a line height of 18 and a limit of 960, row 49 would end at
        // 976, so the page closes after 49 rows. The Eof test avoids an empty last page.
        if ((RecCounter + 1) * LinesHeight + FirstRecordY >= pageHeight - FBottomMargin &&
            !ds->Eof()) {
            RecCounter = 0;
            // The sheet opened by BeginDoc serves the first page in range, so skipped pages ask
            // for none. For pages 3 to 4, only the step from 3 to 4 calls NewPage.
            if (tmpPageNo >= FFromPage && tmpPageNo < FToPage) {
                printer->NewPage();
                ++FPagesPrinted;
            }
            ++tmpPageNo;
            if (tmpPageNo > FToPage)
                break;
        }
    }
}

void TPrintGrid::writeTextFile(TDataSet *ds)
{
    QFile file(tmpFileName);
    // Checked before the dataset is touched. Opening empties an existing file, so any question
    // about overwriting has to come earlier.
    if (tmpFileName.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(SErrorCreating);
    PrintScope scope(ds);
    const std::vector<TField *> fields = visibleFields();
    QString titles;
    for (TField *f : fields)
        titles += f->DisplayLabel() + u'\t';
    QString out;
    ds->First();
    RecCounter = 0;
    tmpPageNo = 1;
    while (!ds->Eof() && tmpPageNo <= FToPage) {
        const bool write = inRange(tmpPageNo);
        // The header and titles open each written page; an empty header still takes a line. An
        // empty dataset yields an empty file.
        if (RecCounter == 0 && write)
            out += FHeader + QStringLiteral("\r\n") + titles + QStringLiteral("\r\n");
        if (write) {
            for (TField *f : fields)
                out += fieldText(f) + u'\t';
            out += QStringLiteral("\r\n");
        }
        ++RecCounter;
        ds->Next();
        // Pages are counted in records here: page 2 holds records 67 to 132.
        if (RecCounter >= TextFileLinesPerPage) {
            RecCounter = 0;
            ++tmpPageNo;
        }
    }
    file.write(EncodeText(out, TextEncoding::Windows1252));
}

void TPrintGrid::Print()
{
    if (!FGridDataSource || !FGridDataSource->DataSet())
        throw Exception(SNoDataSource);
    TDataSet *ds = FGridDataSource->DataSet();
    FPagesPrinted = 0;
    if (FToPrint) {
        // A name already chosen in the dialog comes before FPrintFileName.
        if (tmpFileName.isEmpty())
            tmpFileName = FPrintFileName;
        writeTextFile(ds);
    } else {
        printToPrinter(ds);
    }
}

void TPrintGrid::PrintDialog()
{
    TPrintDialog dialog;
    dialog.SetFromPage(1);
    dialog.SetToPage(1000);
    FFromPage = 1;
    FToPage = 1000;
    QPrinter *qprinter = Printer()->QtPrinter();
    // Taken before the dialog runs, as a changed name afterwards is the sign that a file was asked
    // for.
    const QString previousOutput = qprinter->outputFileName();
    if (!dialog.Execute())
        return;
    if (qprinter->printRange() == QPrinter::PageRange && qprinter->fromPage() > 0) {
        FFromPage = qprinter->fromPage();
        FToPage = qprinter->toPage();
    } else {
        // "All pages" means all: a long table must not stop silently after page 1000.
        FToPage = std::numeric_limits<int>::max();
    }
    // Qt's dialog offers print to file as a PDF output name; here that choice writes the table
    // as a text file, chosen next.
    const bool toFile =
        !qprinter->outputFileName().isEmpty() && qprinter->outputFileName() != previousOutput;
    if (toFile) {
        // Takes the dialog's PDF name back off the shared printer, so it doesn't redirect later
        // print jobs.
        qprinter->setOutputFileName(previousOutput);
        FToPrint = true;
        QString filter = SSaveFilter;
        if (!FPrintFileName.isEmpty()) {
            // For a proposed file "list.csv" this adds the choice "This file (*.csv)|*.csv".
            const QString ext = u'.' + QFileInfo(FPrintFileName).suffix();
            filter += QStringLiteral("|This file (*") + ext + QStringLiteral(")|*") + ext;
        }
        const QString chosen =
            Prompts().chooseSaveFile(QString(), FPrintFileName, QtFilterOf(filter));
        if (chosen.isEmpty())
            return;
        if (FileNameExists(chosen) &&
            MessageDlg(chosen + SOverwrite, mtConfirmation, mbYesNo) == mrNo)
            return;
        tmpFileName = chosen;
        Print();
        return;
    }
    FToPrint = false;
    Print();
}
