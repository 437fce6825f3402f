/*
 * Runs reports over in-memory rows into a TkzwPreview and checks what its stored pages look like
 * on screen, in print, as PDF and in an archive. PreviewRun holds the prompts, rows, preview and
 * report together; a layout helper fills it before run() executes the report. Other tests write
 * the store by hand, in the order BeginTempStore, BeginPage, SaveItem, EndPage, SaveGlobal,
 * ReopenStore. Results are read from the preview's bitmap, through the tools pdfinfo, pdftotext
 * and pdftoppm, or from a RecordingTarget, which keeps the texts drawn on each page.
 */
#include "ReportFixture.h"

#include "controls/core/DpiScaling.h"
#include "output/QtPrinterSystem.h"
#include "output/tests/FakePrinterSystem.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"
#include "querytool/kqbCtrls.h"
#include "reportwriter/core/kzwComp.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwPreviewToolbar.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextItem>

namespace tst_rw_preview {

using namespace reportwriter::testing;
using reportwriter::MemoryRows;

/// The fonts of the pictures compared with stored ones: a fixed installed family, so that the
/// text is laid out alike on every machine.
const QString kFixedFont = QStringLiteral("DejaVu Sans");

QString goldenDir()
{
    // TH_SOURCE_DIR has to be set: without it the path becomes /reportwriter/tests/golden/ at the
    // root of the file system.
    return qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/reportwriter/tests/golden/");
}

/// Goldens are rewritten (and the test then fails, to be looked at) with TH_UPDATE_GOLDENS=1.
bool updatingGoldens()
{
    // An unset variable or one that is not a number reads as 0, so comparing is the normal case.
    return qEnvironmentVariableIntValue("TH_UPDATE_GOLDENS") == 1;
}

/// A report over member rows run into a preview.
struct PreviewRun
{
    // The order of the members matters. They are destroyed from last to first, so the report goes
    // before the preview and the rows it was given, and the prompts outlive the other three.
    ScriptedPrompts prompts;
    MemoryRows rows;
    TkzwPreview preview;
    std::unique_ptr<TkzwReport> report = emptyReport();

    explicit PreviewRun(const QVector<QVector<QVariant>> &data) : rows(memberRows(data))
    {
        // Half an inch at top and bottom leaves 10 of the 11 inches, or 960 pixels at 96 per inch.
        // The layout tests reckon with that figure.
        report->Page->MarginTop = report->Page->MarginBottom = 0.5;
        report->SetPreview(&preview);
        report->SetDataQuery(&rows);
        // The values are added in the order of a row's cells: status, name, dues. Status alone is
        // sorted.
        addValue(*report, "Status", kqbSortAscending, 0);
        addValue(*report, "Name", kqbSortNone, 1);
        addValue(*report, "Dues", kqbSortNone, 2);
    }

    void sections(const QList<int> &slotList, const QMap<int, int> &heights = {})
    {
        // A slot number stands for both the type and the mode of a section. A height missing from
        // the map is 24, so {{12, 40}} makes slot 12 taller and leaves the others alone. Group
        // sections are tied to the Status value.
        for (int slot : slotList) {
            const TkqbSectionType type = SectionTypeOfSlot(slot);
            report->AddSection(type, SectionModeOfSlot(slot), heights.value(slot, 24),
                               type == kqbGroup ? QStringLiteral("Status") : QString());
        }
        startAtMargin(*report);
    }

    TkqbLabel *text(int slot, const QString &caption, int offset = 0, int left = 10,
                    int width = 400)
    {
        // addText takes no left position, so it is set afterwards. The label is handed back so
        // that callers can go on setting it up, as groupedReport does with its alignment.
        TkqbLabel *label = addText(*report, slot, caption, offset, 20, width);
        label->Left = left;
        label->Font->Name = kFixedFont;
        return label;
    }

    // The result is false when the layout is refused, which everyRowPrintsOnceOrTheLayoutIsRefused
    // relies on.
    bool run() { return report->Execute(QString()); }
};

QVector<QVector<QVariant>> memberList(const QString &status, int count)
{
    QVector<QVector<QVariant>> rows;
    // Names count from 1 and dues from 10, so six members carry the dues 10 to 15. Every call
    // starts both again.
    for (int i = 0; i < count; ++i)
        rows.append({status, QStringLiteral("%1 member %2").arg(status).arg(i + 1), 10 + i});
    return rows;
}

/// Rows of one status whose names are ROW-1 to ROW-count.
QVector<QVector<QVariant>> rowList(int count)
{
    // With a single status the rows form one group, so a change of group cannot cause a page
    // break.
    QVector<QVector<QVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("A"), QStringLiteral("ROW-%1").arg(i), i});
    return rows;
}

/// The numbers of the ROW-n texts in a document's text, in the order they appear.
QList<int> printedRows(const QString &text)
{
    // Order and repeats are kept: a row that is lost, doubled or out of place makes the list
    // differ from 1, 2, 3 and so on.
    QList<int> numbers;
    static const QRegularExpression row(QStringLiteral("\\bROW-(\\d+)\\b"));
    for (const QRegularExpressionMatch &match : row.globalMatch(text))
        numbers << match.captured(1).toInt();
    return numbers;
}

/// Three groups, each starting a page, with a header box, a rule and a page footer counting
/// the pages.
void groupedReport(PreviewRun &run)
{
    // Slots as used in these tests: 0 report header, 1 page header, 2 group header, 12 detail
    // band, 26 group footer, 28 page footer. The sections come first because bandTop, further
    // down, reads positions from the report.
    run.sections({0, 1, 2, 12, 26, 28});
    // A new page for each group turns the three statuses of groupedRows into the three pages the
    // PDF test expects.
    run.report->GetSections(2)->StartPage = true;
    run.text(0, "Membership by status");
    run.text(1, "Status report");
    run.text(2, "Status [Status]");
    // The box is 22 high in a band of 24, so it stays inside the group header.
    run.report->AddRectangle("Box", 6, bandTop(*run.report, 2), 22, 300);
    run.text(12, "[Name]", 0, 30, 250);
    TkqbLabel *dues = run.text(12, "[Dues]", 0, 300, 100);
    dues->Alignment = taRightJustify;
    run.text(26, "Total @Sum([Dues])", 0, 300, 200);
    run.report->AddLine("Rule", 10, bandTop(*run.report, 28), 2, 700);
    // The offset of 4 puts the text below the rule, which is 2 high and lies at the top of the
    // same band.
    run.text(28, "Page @PageNo of @PageCount", 4, 300, 200);
}

QVector<QVector<QVariant>> groupedRows()
{
    // Thirteen rows in all, already in ascending order of status.
    return memberList("Active", 6) + memberList("Retired", 4) + memberList("Suspended", 3);
}

/// Ten records on a sheet of labels three across.
void labelSheet(PreviewRun &run)
{
    // This layout adds no sections. Three widths of 2.5 and two gutters of 0.1 make 7.7 of the
    // page's 8.5 across; ten heights of 1 make the 10 that the margins leave down the page.
    run.report->Labels->Active = true;
    run.report->Labels->NumberAcross = 3;
    run.report->Labels->NumberDown = 10;
    run.report->Labels->LabelHeight = 1;
    run.report->Labels->LabelWidth = 2.5;
    run.report->Labels->GutterAcross = 0.1;
    // What AddLabel returns is looked up with GetObjects, and the cast is needed to reach the
    // label's own Font.
    TkqbLabel *name = qobject_cast<TkqbLabel *>(
        run.report->GetObjects(run.report->AddLabel("Name", "[Name]", 60, 60, 20, 200)));
    name->Font->Name = kFixedFont;
    TkqbLabel *status = qobject_cast<TkqbLabel *>(
        run.report->GetObjects(run.report->AddLabel("Status", "[Status] & co", 60, 80, 20, 200)));
    status->Font->Name = kFixedFont;
}

/// A memo longer than a page, continued below the next page's header.
void longMemo(PreviewRun &run)
{
    // The memo and its band start only 40 high, so the text has to stretch them. Header and footer
    // take 48 of the 960 pixels; 80 lines would fit in the other 912 only at 11.4 pixels a line,
    // so the memo runs on to a second page.
    run.sections({1, 12, 28}, {{12, 40}});
    run.text(1, "Notes page @PageNo");
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Note line %1 of the minutes").arg(i);
    TkqbMemo *memo = qobject_cast<TkqbMemo *>(run.report->GetObjects(
        run.report->AddMemo("Notes", lines, 10, bandTop(*run.report, 12), 40, 500)));
    memo->Font->Name = kFixedFont;
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that is not installed, takes more than 60 seconds or ends with an error does not
    // raise anything: the returned text starts with "failed: " and then fails the caller's check
    // on its content. Callers that ignore the text notice the failure by the picture that was not
    // written.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + program + u' ' + process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Pixels of two grey pictures that differ by more than 32 levels; -1 when the sizes differ.
int differingPixels(const QImage &a, const QImage &b)
{
    // An unreadable file gives a null picture of size 0 x 0, so a missing stored picture ends here
    // with -1 too.
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage right = b.convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = 0; y < left.height(); ++y) {
        // Rows are fetched one at a time because a QImage may pad its lines, so the pixels need
        // not follow on from row to row.
        const uchar *l = left.constScanLine(y);
        const uchar *r = right.constScanLine(y);
        // The comparison adds 0 or 1. A difference of exactly 32 levels still counts as equal,
        // which leaves room for slightly different smoothing of edges.
        for (int x = 0; x < left.width(); ++x)
            count += qAbs(int(l[x]) - int(r[x])) > 32;
    }
    return count;
}

int redPixels(const QImage &image)
{
    int count = 0;
    // RGB32 stores one QRgb per pixel, which makes the cast of the scan line below valid.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        // Clear red is counted and paler mixtures are not: (255, 0, 0) counts, (255, 128, 128)
        // does not.
        for (int x = 0; x < rgb.width(); ++x)
            count += qRed(line[x]) > 200 && qGreen(line[x]) < 90 && qBlue(line[x]) < 90;
    }
    return count;
}

/// Records what is drawn on it: the texts of each page.
class RecordingEngine : public QPaintEngine
{
public:
    // With AllFeatures claimed, QPainter has no reason to imitate a missing feature by other
    // drawing calls, so texts arrive at drawTextItem.
    explicit RecordingEngine(QList<QStringList> &pages) : QPaintEngine(AllFeatures), m_pages(pages)
    {
    }
    // QPainter gives up on a device whose engine answers false here.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // State changes, pictures and shapes are accepted and dropped; texts alone are recorded.
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        // A text drawn before a page was opened is dropped, since last() needs a list that is not
        // empty.
        if (!m_pages.isEmpty())
            m_pages.last() << item.text();
    }
    Type type() const override { return User; }

private:
    // The list belongs to the creator of the engine and has to outlive it.
    QList<QStringList> &m_pages;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QList<QStringList> &pages) : m_engine(pages) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The values describe one letter sheet at 100 dots per inch: 850 x 1100 dots, 216 x 279
        // mm. They have to agree with each other and with the resolution that RecordingTarget
        // reports, or positions worked out from one would not fit the other.
        switch (metric) {
        case PdmWidth:
            return 850;
        case PdmHeight:
            return 1100;
        case PdmWidthMM:
            return 216;
        case PdmHeightMM:
            return 279;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 100;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            // The largest int stands for the colours of 32-bit depth, whose number does not fit an
            // int.
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects the ratio multiplied by its own fixed scale here; this is the ratio 1
            // given above in that form.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // paintEngine() is const but has to hand out an engine that can be changed, hence mutable.
    mutable RecordingEngine m_engine;
};

/// A printer that records pages and what happened to the document.
class RecordingTarget : public TkzwPrintTarget
{
public:
    // Declared before m_device, which keeps a reference to this list down to the engine. It
    // therefore exists before the device and is destroyed after it.
    QList<QStringList> pages;
    QStringList events;

    void BeginDoc() override
    {
        events << "begin";
        // Starting the document opens the first page as well, so a document of n pages shows n - 1
        // "new page" events.
        pages.append(QStringList());
        m_painter = std::make_unique<QPainter>(&m_device);
    }
    // Null until BeginDoc has made the painter.
    QPainter *Canvas() override { return m_painter.get(); }
    void NewPage() override
    {
        events << "new page";
        // The same painter goes on; texts drawn from now on are added to the new list.
        pages.append(QStringList());
    }
    void EndDoc() override
    {
        events << "end";
        m_painter->end();
    }
    void Abort() override
    {
        // The pages recorded so far are kept, so a test can see how far a cancelled job came.
        events << "abort";
        m_painter->end();
    }
    int ResolutionX() const override { return 100; }
    int ResolutionY() const override { return 100; }

private:
    // The painter is declared after the device and so is destroyed before it: a QPainter must not
    // outlive what it paints on.
    RecordingDevice m_device{pages};
    std::unique_ptr<QPainter> m_painter;
};

/// The page numbers of the recorded pages, read from their "Page n of m" footers.
QList<int> printedPages(const RecordingTarget &target)
{
    QList<int> numbers;
    // The total of 5 is part of the pattern, so this fits the reports made by fivePages.
    static const QRegularExpression footer(QStringLiteral("^Page (\\d+) of 5$"));
    for (const QStringList &page : target.pages) {
        // A page without such a footer gives 0, which keeps one entry for each recorded page.
        int number = 0;
        for (const QString &text : page) {
            const QRegularExpressionMatch match = footer.match(text.trimmed());
            if (match.hasMatch())
                number = match.captured(1).toInt();
        }
        numbers << number;
    }
    return numbers;
}

/// A store of one page written by hand through the engine's calls.
void handStore(TkzwPreview &preview, int density, quint8 paperType, float width, float height,
               const QList<TKzwItemRecord> &items)
{
    // The store is opened, filled and closed in the order a report run would need: page, items,
    // global record, then reopened for reading. Callers whose items hold strings cannot use this
    // helper, since SaveString has to run while the store is open.
    preview.BeginTempStore();
    TKzwPageRecord page;
    page.PageNumber = 1;
    preview.BeginPage(page);
    for (const TKzwItemRecord &item : items)
        preview.SaveItem(item);
    // The count goes in before EndPage, which is given the finished page record.
    page.NumberOfObjects = qint32(items.size());
    preview.EndPage(page);
    // The global record has the same type as a page record and is told apart by its PageType.
    // Paper sizes are in inches, and density is the number of pixels per inch in which the items'
    // positions are counted.
    TKzwPageRecord global;
    global.PageType = kzwPageGlobal;
    global.PaperType = paperType;
    global.PaperHeight = height;
    global.PaperWidth = width;
    global.PageCount = 1;
    global.PixelsPerInch = qint16(density);
    global.Options = kzwOptionUtf8;
    preview.SaveGlobal(global);
    preview.ReopenStore();
}

/// A five-page report: one member row per page.
void fivePages(PreviewRun &run)
{
    // The footer leaves 936 of the 960 pixels. One band of 900 fits and a second does not, so five
    // rows give five pages.
    run.sections({12, 28}, {{12, 900}});
    run.text(12, "[Name]");
    run.text(28, "Page @PageNo of @PageCount");
}

} // namespace tst_rw_preview

using namespace tst_rw_preview;

class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The pixel positions expected below are worked out for 96 per inch. When a check in
        // initTestCase fails, Qt Test runs none of the test functions.
        QCOMPARE(zbvPixelsPerInch, 96);
        // QFontInfo tells the family really used, so a substitute for a font that is not there is
        // noticed.
        QVERIFY2(QFontInfo(QFont(kFixedFont)).family() == kFixedFont,
                 "the DejaVu Sans font (fonts-dejavu-core) is not installed");
    }

    void frameGeometry_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("frameHeight");
        QTest::addColumn<QSize>("zoomed");
        QTest::addColumn<int>("verticalMaximum");
        // 204.5 and 264.5 go to the even neighbour.
        QTest::newRow("25%") << int(kzwZoom025) << 640 << QSize(204, 264) << 1177;
        // At 96 per inch the letter page is 816 x 1056, and the frame adds 2 each way. In these
        // rows the scroll bar's maximum is 1817 less the frame's height and not below 0, whatever
        // the zoom: 1817 - 640 = 1177, and 2000 gives 0.
        QTest::newRow("100%") << int(kzwZoom100) << 1817 << QSize(818, 1058) << 0;
        QTest::newRow("200% tall") << int(kzwZoom200) << 2000 << QSize(1636, 2116) << 0;
        // 613.5 and 793.5 go to the even neighbour as well, which here lies above: 614 and 794.
        QTest::newRow("75%") << int(kzwZoom075) << 1816 << QSize(614, 794) << 1;
    }

    void frameGeometry()
    {
        QFETCH(int, zoom);
        QFETCH(int, frameHeight);
        QFETCH(QSize, zoomed);
        QFETCH(int, verticalMaximum);
        TkzwFrame frame;
        frame.resize(700, frameHeight);
        frame.SetZoom(TKzwZoom(zoom));
        QCOMPARE(frame.PixelWidth(), 818);
        QCOMPARE(frame.PixelHeight(), 1058);
        QCOMPARE(QSize(frame.ZoomWidth(), frame.ZoomHeight()), zoomed);
        QCOMPARE(frame.Page->size(), zoomed);
        QCOMPARE(frame.barPageVert->maximum(), verticalMaximum);
        QCOMPARE(frame.barPageHorz->height(), 17);
    }

    void zoomScrollsBackAndRulersOnlyAtFullSize()
    {
        TkzwFrame frame;
        frame.resize(700, 500);
        frame.barPageVert->setValue(300);
        // The page rests 8 pixels below the top of its area, and the scroll value moves it up from
        // there.
        QCOMPARE(frame.Page->y(), 8 - 300);
        // The ruler's inside is white; without a ruler the work area is the button face.
        const QPoint rulerInside(TkzwFrame::CalcPixels(52) + 20, TkzwFrame::CalcPixels(4) + 15);
        // grab() draws the widget into a picture without its being shown.
        QCOMPARE(frame.grab().toImage().pixelColor(rulerInside), QColor(Qt::white));
        int zoomChanges = 0;
        frame.OnZoomChange = [&](TkzwFrame *) { ++zoomChanges; };
        frame.SetZoom(kzwZoom050);
        QCOMPARE(zoomChanges, 1);
        QCOMPARE(frame.barPageVert->value(), 0);
        QCOMPARE(frame.Page->pos(), QPoint(8, 8));
        QVERIFY(frame.grab().toImage().pixelColor(rulerInside) != QColor(Qt::white));
        // Scrolling at half size must not bring the ruler back.
        frame.barPageHorz->setValue(100);
        QVERIFY(frame.grab().toImage().pixelColor(rulerInside) != QColor(Qt::white));
    }

    void statusLine()
    {
        TkzwFrame frame;
        frame.SetStatusMode(kzwStatusPreview);
        // The arguments are the message, the two positions and the progress. Dots are added to a
        // message with text in it; an empty one stays empty.
        frame.UpdateStatus("Printing page 2", 0, 0, 40);
        QCOMPARE(frame.labMsg->text(), QString("Printing page 2..."));
        frame.UpdateStatus(QString(), 0, 0, 70);
        QCOMPARE(frame.labMsg->text(), QString());
        QCOMPARE(frame.panGauge->Progress(), 70);
        // isHidden() is asked because the frame is never shown: isVisible() would be false for
        // each of its parts and prove nothing.
        QVERIFY(frame.labX->isHidden());
        frame.SetStatusMode(kzwStatusLayout);
        frame.UpdateStatus("Moving", 12, 34, 0);
        QCOMPARE(frame.labX->text(), QString("X: 12"));
        QCOMPARE(frame.labY->text(), QString("Y: 34"));
        QVERIFY(frame.panGauge->isHidden());
        frame.SetStatusMode(kzwStatusNone);
        QVERIFY(frame.panStatus->isHidden());
    }

    void pdfMatchesTheStoredPages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::newRow("grouped") << "grouped" << 3;
        QTest::newRow("labels") << "labels" << 1;
        QTest::newRow("memo") << "memo" << 2;
    }

    void pdfMatchesTheStoredPages()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);
        // One row is enough for the memo, which is drawn with the detail band and would otherwise
        // be repeated for each row. The label sheet takes ten.
        PreviewRun run(name == "grouped" ? groupedRows()
                                         : memberList("Active", name == "memo" ? 1 : 10));
        if (name == "grouped")
            groupedReport(run);
        else if (name == "labels")
            labelSheet(run);
        else
            longMemo(run);
        QVERIFY(run.run());
        QCOMPARE(run.preview.PageCount(), pages);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(name + ".pdf");
        // Messages are looked at before printing, so a complaint from the run itself is shown in
        // its own words.
        QVERIFY2(run.prompts.service.messageTexts().isEmpty(),
                 qPrintable(run.prompts.service.messageTexts().join(u'|')));
        QVERIFY(run.report->PrintReport(true, 0, 0, pdf));
        QCOMPARE(run.prompts.service.messageTexts(), QStringList());
        QVERIFY(!run.preview.IsPDFReport);

        // Given a range of pages, pdfinfo prints a size for each page in it. The line end in the
        // pattern keeps a total of 1 from matching 10, and 612 x 792 points are 8.5 x 11 inches at
        // 72 per inch.
        const QString info = runTool("pdfinfo", {"-f", "1", "-l", QString::number(pages), pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\n").arg(pages))),
                 qPrintable(info));
        QCOMPARE(info.count(QRegularExpression("size:\\s+612 x 792 pts \\(letter\\)")), pages);

        const QString text = runTool("pdftotext", {pdf, "-"});
        QFile goldenText(goldenDir() + name + ".txt");
        if (updatingGoldens()) {
            QVERIFY(goldenText.open(QIODevice::WriteOnly));
            goldenText.write(text.toUtf8());
        } else {
            // A stored text that cannot be opened fails the test with its file name.
            QVERIFY2(goldenText.open(QIODevice::ReadOnly), qPrintable(goldenText.fileName()));
            QCOMPARE(text, QString::fromUtf8(goldenText.readAll()));
        }

        const QString prefix = folder.filePath(name);
        // At 100 dots per inch a letter page becomes 850 x 1100 pixels. With fewer than ten pages
        // the files are numbered -1, -2, -3 without leading zeros, which the name built below
        // relies on.
        runTool("pdftoppm", {"-r", "100", "-gray", "-png", pdf, prefix});
        for (int page = 1; page <= pages; ++page) {
            const QImage drawn(QStringLiteral("%1-%2.png").arg(prefix).arg(page));
            QCOMPARE(drawn.size(), QSize(850, 1100));
            const QString golden = goldenDir() + QStringLiteral("%1-%2.png").arg(name).arg(page);
            if (updatingGoldens()) {
                // Sixteen greys keep the stored pictures small and well inside the tolerance.
                QVector<QRgb> greys;
                // The levels run from 0 to 15 x 17 = 255. The nearest of them is at most 8 away
                // from a grey, well below the 32 at which a pixel counts as different.
                for (int level = 0; level < 16; ++level)
                    greys << qRgb(level * 17, level * 17, level * 17);
                QVERIFY(drawn.convertToFormat(QImage::Format_Indexed8, greys).save(golden));
                continue;
            }
            // Half a percent of the page may differ, 4675 of 935000 pixels. The test for zero or
            // more catches the -1 of a stored picture that is missing or of another size.
            const int differing = differingPixels(drawn, QImage(golden));
            QVERIFY2(
                differing >= 0 && differing <= drawn.width() * drawn.height() / 200,
                qPrintable(QStringLiteral("page %1: %2 pixels differ").arg(page).arg(differing)));
        }
        QVERIFY2(!updatingGoldens(), "goldens rewritten: look at them and run again");
    }

    void everyRowPrintsOnceOrTheLayoutIsRefused_data()
    {
        // A letter page with half-inch margins: 960 pixels between them. Sections other than
        // the detail band are 24 pixels high. The detail band is the tallest that the page
        // takes `perPage` times, plus `extra` pixels.
        QTest::addColumn<QList<int>>("slotList");
        QTest::addColumn<bool>("repeatHeader");
        QTest::addColumn<int>("textSlot");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        const bool no = false;
        // No pages means that the run is refused.
        const int refused = 0;
        QTest::newRow("just fits") << QList<int>{} << no << 12 << 1 << 0 << 3 << 3;
        QTest::newRow("one pixel too tall") << QList<int>{} << no << 12 << 1 << 1 << 3 << refused;
        // 959 / 2 gives bands of 479, so five rows lie on the pages as 2, 2 and 1.
        QTest::newRow("fits twice") << QList<int>{} << no << 12 << 2 << 0 << 5 << 3;
        QTest::newRow("page header and footer: just fits")
            << QList<int>{1, 28} << no << 12 << 1 << 0 << 3 << 3;
        QTest::newRow("page header and footer: one pixel too tall")
            << QList<int>{1, 28} << no << 12 << 1 << 1 << 3 << refused;
        // Header and footer leave 911. In the empty-band row that follows, 911 / 2 + 1 = 456, and
        // twice 456 is 912, one pixel too many, so a band described as fitting twice fits once.
        QTest::newRow("page header and footer: fits twice")
            << QList<int>{1, 28} << no << 12 << 2 << 0 << 5 << 3;
        // An empty band that fits once: the page header names the row each page starts with.
        QTest::newRow("empty band, once a page")
            << QList<int>{1, 28} << no << 1 << 2 << 1 << 3 << 3;
        // The detail band fills a whole page, so the 24 pixels of the report header leave no room
        // beside it. Page 1 stays without a row and the two rows take pages 2 and 3.
        QTest::newRow("report header moves the first row on")
            << QList<int>{0, 1, 28} << no << 12 << 1 << 0 << 2 << 3;
        QTest::newRow("group header moves the first row on")
            << QList<int>{2} << no << 12 << 1 << 0 << 2 << 3;
        // The group header stands on page 1, the rows fill pages 2 and 3, and the footer finds
        // room on page 4.
        QTest::newRow("group footer after the last row")
            << QList<int>{2, 26} << no << 12 << 1 << 0 << 2 << 4;
        // A header repeated on each page takes its 24 pixels from all of them: 960 - 72 - 1 = 887
        // are left for the band.
        QTest::newRow("repeated group header: just fits")
            << QList<int>{1, 2, 28} << true << 12 << 1 << 0 << 3 << 3;
        QTest::newRow("repeated group header: one pixel too tall")
            << QList<int>{1, 2, 28} << true << 12 << 1 << 1 << 3 << refused;
    }

    void everyRowPrintsOnceOrTheLayoutIsRefused()
    {
        QFETCH(QList<int>, slotList);
        QFETCH(bool, repeatHeader);
        QFETCH(int, textSlot);
        QFETCH(int, perPage);
        QFETCH(int, extra);
        QFETCH(int, rows);
        QFETCH(int, pages);
        // A band fits when it ends above the page footer's top.
        const int room =
            960 -
            24 * (int(slotList.contains(1)) + int(slotList.contains(28)) + int(repeatHeader)) - 1;
        // Slot 12 is added to every layout and sorted into place, so {1, 28} becomes {1, 12, 28}
        // and the sections are added from the top of the page down.
        QList<int> layout = slotList + QList<int>{12};
        std::sort(layout.begin(), layout.end());
        PreviewRun run(rowList(rows));
        // The division rounds down, so with extra 0 perPage bands fit. One pixel more on a band
        // that fits once goes over the room.
        run.sections(layout, {{12, room / perPage + extra}});
        run.report->GetSections(2)->RepeatGroupHeader = repeatHeader;
        // The row's name stands in one slot alone, so a row is counted once however many sections
        // the page has. When that slot is not 12, the detail band stays without text.
        for (int slot : slotList + QList<int>{12}) {
            if (slot == textSlot)
                run.text(slot, "[Name]");
            else if (slot == 26)
                run.text(slot, "Total @Count([Name])");
            else if (slot != 12)
                run.text(slot, "Section " + QString::number(slot));
        }

        const bool ran = run.run();
        QCOMPARE(ran, pages != 0);
        if (!ran) {
            // A refusal gives exactly one message and leaves no half-made pages behind.
            QCOMPARE(run.prompts.service.messageTexts(), QStringList{SKzwSectionsTooTall});
            QCOMPARE(run.preview.PageCount(), 0);
            return;
        }
        QCOMPARE(run.prompts.service.messageTexts(), QStringList());
        QTemporaryDir folder;
        const QString pdf = folder.filePath("rows.pdf");
        QVERIFY(run.report->PrintReport(false, 0, 0, pdf));
        const QString text = runTool("pdftotext", {pdf, "-"});
        QList<int> expected;
        for (int row = 1; row <= rows; ++row)
            expected << row;
        QCOMPARE(printedRows(text), expected);
        // pdftotext ends each page with a form feed, so their number is the number of pages,
        // including pages without a row.
        QCOMPARE(int(text.count(u'\f')), pages);
        if (slotList.contains(26))
            QVERIFY2(text.contains(QStringLiteral("Total %1").arg(rows)), qPrintable(text));
    }

    void labelCellsOnScreenOnly()
    {
        PreviewRun run(memberList("Active", 4));
        labelSheet(run);
        QVERIFY(run.run());
        // The red outlines of the label cells are a help on screen; the same store printed to PDF
        // must show none of them.
        QVERIFY(redPixels(run.preview.Bitmap()) > 500);
        QTemporaryDir folder;
        const QString pdf = folder.filePath("labels.pdf");
        QVERIFY(run.report->PrintReport(false, 0, 0, pdf));
        // Drawn in colour, without -gray, because red is what is looked for.
        runTool("pdftoppm", {"-r", "100", "-png", pdf, folder.filePath("labels")});
        const QImage paper(folder.filePath("labels-1.png"));
        // A null picture has no red pixels and would pass the next check, so it is ruled out
        // first.
        QVERIFY(!paper.isNull());
        QCOMPARE(redPixels(paper), 0);
        // The names are there, black on white.
        QVERIFY(differingPixels(paper, QImage(paper.size(), QImage::Format_RGB32)) > 0);
    }

    /// A label's background covers what was drawn before it where its text lies, in its own
    /// colour; elsewhere the page stays as it was. On screen and on paper alike.
    void labelBackgroundCoversWhatLiesBelowIt_data()
    {
        QTest::addColumn<bool>("onPaper");
        QTest::newRow("screen") << false;
        QTest::newRow("pdf") << true;
    }

    void labelBackgroundCoversWhatLiesBelowIt()
    {
        QFETCH(bool, onPaper);
        ScriptedPrompts prompts;
        TkzwPreview preview;
        // The store is written out here and not by handStore, because the font name and the label
        // texts go in through SaveString after the store is opened and before their items are
        // saved.
        preview.BeginTempStore();
        TKzwPageRecord page;
        page.PageNumber = 1;
        preview.BeginPage(page);
        QList<TKzwItemRecord> items;
        TKzwItemRecord box;
        box.ItemType = kzwItemShape;
        box.ShapeType = u'R';
        box.Left = box.Top = 100;
        box.Right = 500;
        box.Bottom = 160;
        // Brush colour 0 with style 0 fills the box solid black, so whatever a label covers can be
        // told from what it leaves.
        box.BrushColor = 0;
        box.BrushStyle = 0;
        box.PenWidth = 1;
        items << box;
        TKzwItemRecord font;
        font.ItemType = kzwItemFont;
        font.FontSize = 9;
        // SaveString returns where the text starts in the store and puts its length into the
        // second argument. The font item comes before the labels that are drawn with it.
        font.FontStart = preview.SaveString(kFixedFont, font.FontLength);
        items << font;
        // Spaces between two strokes: the text's area is wide, its ink narrow.
        const auto label = [&](int top, quint32 background) {
            TKzwItemRecord text;
            text.ItemType = kzwItemLabel;
            text.Left = 100;
            text.Top = qint16(top);
            text.Right = 500;
            text.Bottom = qint16(top + 20);
            // Colours are stored with red in the lowest byte: 0x00ffff has red and green full and
            // no blue, which is yellow.
            text.BackgroundColor = background;
            text.LineWrap = kzwLineWrapWords;
            text.LabelStart =
                preview.SaveString(QStringLiteral("|") + QString(30, u' ') + u'|', text.LabelLength);
            return text;
        };
        // The first label lies across the black box, the other two on bare paper. The box was put
        // in the list earlier, so it is drawn first.
        items << label(110, 0xffffff) << label(300, 0x00ffff) << label(400, 0xffffff);
        for (const TKzwItemRecord &item : items)
            preview.SaveItem(item);
        page.NumberOfObjects = qint32(items.size());
        preview.EndPage(page);
        TKzwPageRecord global;
        global.PageType = kzwPageGlobal;
        global.PaperType = kqbPageLetter;
        global.PaperHeight = 11;
        global.PaperWidth = 8.5f;
        global.PageCount = 1;
        // The store has the screen's own density, so the positions of the items are the pixels
        // checked below.
        global.PixelsPerInch = qint16(zbvPixelsPerInch);
        global.Options = kzwOptionUtf8;
        preview.SaveGlobal(global);
        preview.ReopenStore();
        QCOMPARE(preview.PageNumber(), 1);

        QImage drawn = preview.Bitmap();
        QTemporaryDir folder;
        if (onPaper) {
            const QString pdf = folder.filePath("background.pdf");
            QVERIFY(preview.PrintPages(false, 0, 0, pdf));
            // Turning the PDF into a picture at the screen's density lets the same pixel positions
            // serve both cases.
            runTool("pdftoppm", {"-r", QString::number(zbvPixelsPerInch), "-png", pdf,
                                 folder.filePath("background")});
            drawn = QImage(folder.filePath("background-1.png"));
            QVERIFY(!drawn.isNull());
        }
        // Between the strokes: white over the box, yellow where the yellow label stands.
        QCOMPARE(drawn.pixelColor(130, 116), QColor(Qt::white));
        QCOMPARE(drawn.pixelColor(130, 306), QColor(Qt::yellow));
        QCOMPARE(drawn.pixelColor(130, 406), QColor(Qt::white));
        // Outside the texts' areas the box stays black and the paper white.
        QCOMPARE(drawn.pixelColor(450, 116), QColor(Qt::black));
        // Straight below the first label, which ends at 130, and still inside the box, which ends
        // at 160.
        QCOMPARE(drawn.pixelColor(130, 150), QColor(Qt::black));
        // This point is within the yellow label's bounds, 100 to 500, but past the end of its
        // text. The background follows the width of the text and not that of the label.
        QCOMPARE(drawn.pixelColor(450, 306), QColor(Qt::white));
        QCOMPARE(prompts.service.messageTexts(), QStringList());
    }

    void storeOfAnotherDensityIsScaledOnScreen()
    {
        ScriptedPrompts prompts;
        TkzwPreview preview;
        TKzwItemRecord box;
        box.ItemType = kzwItemShape;
        box.ShapeType = u'R';
        box.Left = box.Top = 100;
        box.Right = box.Bottom = 200;
        box.PenWidth = 1;
        handStore(preview, 120, kqbPageLetter, 8.5f, 11, {box});
        QCOMPARE(preview.PageNumber(), 1);
        const QImage &shown = preview.Bitmap();
        // 100 and 200 at 120 pixels per inch are 80 and 160 at 96.
        QCOMPARE(shown.pixelColor(80, 120), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(120, 80), QColor(Qt::black));
        // The right edge is drawn just inside 160.
        QCOMPARE(shown.pixelColor(159, 120), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(79, 120), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(165, 120), QColor(Qt::white));
        // Without scaling the lower edge of the box would lie here.
        QCOMPARE(shown.pixelColor(120, 199), QColor(Qt::white));
        QCOMPARE(prompts.service.messageTexts(), QStringList());
    }

    void storeGoesWithThePreview()
    {
        ScriptedPrompts prompts;
        auto preview = std::make_unique<TkzwPreview>();
        handStore(*preview, 96, kqbPageLetter, 8.5f, 11, {});
        // The path is copied before the preview goes, since the store that knows it goes too.
        const QString folder = preview->TempStore()->Names().FilePath;
        // The file has to be there first, or its absence later would prove nothing.
        QVERIFY(QFileInfo::exists(folder + preview->TempStore()->Names().PageFileName));
        preview.reset();
        // The folder itself is removed, not just the file in it.
        QVERIFY(!QFileInfo::exists(folder));
    }

    /// A run archived from the tool bar's button opens in another preview with the same pages;
    /// a wrong password leaves that preview empty.
    void archivedRunOpensInAnotherPreview()
    {
        PreviewRun run(memberList("Active", 5));
        fivePages(run);
        QVERIFY(run.run());
        QTemporaryDir dir;
        const QString archive = dir.filePath("run.QXV");
        TkzwPreviewToolbar toolbar;
        toolbar.SetPreview(&run.preview);
        // A tool bar given a preview offers opening and saving without further settings.
        QVERIFY(toolbar.EnableOpen() && toolbar.EnableSave());
        // The answer to the file prompt has no extension, yet run.QXV is written: the ending is
        // added on the way.
        run.prompts.service.expectFile(dir.filePath("run"));
        toolbar.cmdSave->click();
        QVERIFY(QFileInfo::exists(archive));
        QCOMPARE(run.preview.PageCount(), 5);
        // Locked with "key" here and opened with "KEY" further down: the case of a password does
        // not count.
        QVERIFY(run.preview.ExportReport(dir.filePath("locked.QXV"), "key"));

        TkzwPreview opened;
        int openEvents = 0;
        opened.OnOpenReport = [&](TkzwPreview *) { ++openEvents; };
        QVERIFY(opened.OpenReport(archive, QString()));
        QCOMPARE(openEvents, 1);
        QCOMPARE(opened.PageCount(), 5);
        QCOMPARE(opened.PageNumber(), 1);
        for (int page = 1; page <= 5; ++page) {
            // Both previews are set to the same page before their pictures are compared.
            run.preview.SetPageNumber(page);
            opened.SetPageNumber(page);
            QCOMPARE(opened.Bitmap(), run.preview.Bitmap());
        }
        QVERIFY(opened.OpenReport(dir.filePath("locked.QXV"), "KEY"));
        run.prompts.service.expectMessage(mrOk, SKzwCompEncrypted);
        QVERIFY(!opened.OpenReport(dir.filePath("locked.QXV"), "door"));
        // The pages of the archive opened just before are gone as well: a failed opening does not
        // leave the former report on view.
        QCOMPARE(opened.PageCount(), 0);
        QVERIFY(!opened.TempStore());
    }

    void customPaperPrintsOnAFormOfItsSize()
    {
        ScriptedPrompts prompts;
        // The fake records forms and modes, so no installed printer is touched. The target below
        // takes the drawing while the paper is still set through Printer().
        outputtest::FakePrinterSystem printers;
        printers.add("Labels");
        printers.current = 0;
        TkzwPreview preview;
        handStore(preview, 96, kqbPageCustom, 4, 6, {});
        preview.PrinterTarget = [] { return std::make_unique<RecordingTarget>(); };
        QString formOfTheJob;
        int paperOfTheJob = 0;
        // The paper has to be read while the job is running, because it is put back when the job
        // ends.
        preview.OnPagePrinted = [&](int) {
            formOfTheJob = Printer()->QtPrinter()->pageLayout().pageSize().name();
            paperOfTheJob = printers.modes.value("Labels").dmPaperSize;
        };
        QVERIFY(preview.PrintReport(false, 0, 0, QString()));
        // Named width first, in hundredths of an inch; the form's width is the page's.
        QCOMPARE(printers.forms().value("Zorv400X600"), qMakePair(101600, 152400));
        // The form's 4 x 6 inches are held in thousandths of a millimetre: 4 x 25.4 mm = 101600.
        // During the job the printer's mode points at this form.
        QCOMPARE(paperOfTheJob, 303);
        QCOMPARE(formOfTheJob, QString("Zorv400X600"));
        // The printer's own paper is back once the job is over.
        QCOMPARE(printers.modes.value("Labels").dmPaperSize, int(devmode::DMPAPER_LETTER));
    }

    void customPaperLeavesTheSharedPrinterAsItWas_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("jobStarts");
        QTest::newRow("letter") << int(QPageSize::Letter) << int(QPageLayout::Portrait) << true;
        QTest::newRow("A4 landscape") << int(QPageSize::A4) << int(QPageLayout::Landscape) << true;
        QTest::newRow("job cannot start")
            << int(QPageSize::A4) << int(QPageLayout::Portrait) << false;
    }

    void customPaperLeavesTheSharedPrinterAsItWas()
    {
        QFETCH(int, paper);
        QFETCH(int, orientation);
        QFETCH(bool, jobStarts);
        // The program's PDF printer through the machine's printer system, as the program
        // sets it up.
        output::TQtPrinterSystem printers;
        SetPrinterSystem(&printers);
        QTemporaryDir folder;
        // The folder "missing" is never made, so a file in it cannot be opened and the job fails
        // at its start.
        const QString pdf = folder.filePath(jobStarts ? "labels.pdf" : "missing/labels.pdf");
        SetLogicalPdfPrinter({"Office PDF", [pdf] { return pdf; }});
        // SetPrinter hands back the printer it replaces, kept here to be put back by the guard.
        std::unique_ptr<TPrinter> previous = SetPrinter(std::make_unique<TPrinter>());
        // A failed check leaves the function at once, and the guard still runs then. It is
        // declared after the printer system and so runs before that is destroyed; it gives the
        // printer back first and takes the system away last.
        const auto restore = qScopeGuard([&] {
            SetPrinter(std::move(previous));
            SetLogicalPdfPrinter({});
            SetPrinterSystem(nullptr);
        });
        Printer()->SetPrinterName("Office PDF");
        // The print job and this test work on the same QPrinter, so a change left behind by the
        // job would show in its layout.
        QPrinter *shared = Printer()->QtPrinter();
        shared->setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
        shared->setPageOrientation(QPageLayout::Orientation(orientation));
        const QPageLayout before = shared->pageLayout();

        PreviewRun run(rowList(3));
        run.report->Page->PageSize = kqbPageCustom;
        run.report->Page->PageWidth = 4;
        run.report->Page->PageHeight = 6;
        run.sections({12});
        run.text(12, "[Name]", 0, 10, 200);
        QVERIFY(run.run());
        QSizeF paperOfTheJob;
        // Read during the job, since the layout is back to its former state afterwards.
        run.preview.OnPagePrinted = [&](int) {
            paperOfTheJob = shared->pageLayout().fullRect(QPageLayout::Point).size();
        };
        // The warning is expected in this case, and the test also fails if it does not come.
        if (!jobStarts)
            QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        // The result is kept and checked later, so the layout is compared first for jobs that fail
        // as well.
        const bool printed = run.preview.PrintReport(false, 0, 0, QString());

        QCOMPARE(shared->pageLayout(), before);
        QCOMPARE(printed, jobStarts);
        if (!jobStarts) {
            QCOMPARE(run.prompts.service.messageTexts(),
                     QStringList{"Printer selected is not valid"});
            return;
        }
        // 4 x 6 inches at 72 points per inch.
        QCOMPARE(paperOfTheJob, QSizeF(288, 432));
        QCOMPARE(printedRows(runTool("pdftotext", {pdf, "-"})), (QList<int>{1, 2, 3}));
        QVERIFY(runTool("pdfinfo", {pdf}).contains(QRegularExpression("size:\\s+288 x 432 pts")));
    }

    void printedPageRanges_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("printed");
        // -1 means that no dialog is asked for and the range goes straight to PrintReport.
        const int none = -1;
        QTest::newRow("0 to 0 is all") << none << 0 << 0 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("999 is the last") << none << 0 << 999 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("2 to 3") << none << 2 << 3 << QList<int>{2, 3};
        // A last page of 0 means the end of the report, and a first page of 0 or less means its
        // start: from 4 gives 4 and 5, and -1 to 2 gives 1 and 2.
        QTest::newRow("from 4") << none << 4 << 0 << QList<int>{4, 5};
        QTest::newRow("negative first") << none << -1 << 2 << QList<int>{1, 2};
        QTest::newRow("dialog: all")
            << int(QPrinter::AllPages) << 0 << 0 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("dialog: range") << int(QPrinter::PageRange) << 2 << 4 << QList<int>{2, 3, 4};
        // Selection and current page both stand for the page on view, which the test sets to 3.
        QTest::newRow("dialog: selection") << int(QPrinter::Selection) << 0 << 0 << QList<int>{3};
        QTest::newRow("dialog: current page")
            << int(QPrinter::CurrentPage) << 0 << 0 << QList<int>{3};
    }

    void printedPageRanges()
    {
        QFETCH(int, dialog);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, printed);
        outputtest::FakePrinterSystem printers;
        // The field flag marks collation as a setting that this printer has.
        printers.add("Office").defaults.dmFields |= devmode::DM_COLLATE;
        printers.current = 0;
        PreviewRun run(memberList("Active", 5));
        fivePages(run);
        QVERIFY(run.run());
        QCOMPARE(run.preview.PageCount(), 5);
        // Page 3 is on view so that the current page cannot be mistaken for the first or the last.
        run.preview.SetPageNumber(3);
        run.preview.PrinterTarget = [] { return std::make_unique<RecordingTarget>(); };
        if (dialog >= 0) {
            // The hook takes the dialog's place: it fills in the choices and answers true as if
            // they were accepted.
            SetPrintDialogHook([&](QPrinter *printer) {
                printer->setPrintRange(QPrinter::PrintRange(dialog));
                printer->setFromTo(first, last);
                printer->setCollateCopies(true);
                return true;
            });
        }
        QList<int> seen;
        run.preview.OnPagePrinted = [&](int page) { seen << page; };
        const bool printedOk = run.preview.PrintReport(dialog >= 0, first, last, QString());
        // The hook refers to locals of this function, so it is removed before the checks, which
        // may leave early.
        SetPrintDialogHook(nullptr);
        QVERIFY(printedOk);
        QCOMPARE(seen, printed);
        // Printing goes through the pages, but the one that was on view has to come back.
        QCOMPARE(run.preview.PageNumber(), 3);
        QCOMPARE(run.preview.Bitmap().isNull(), false);
        // The choice made in the dialog reaches the printer's mode; without a dialog it stays off.
        QCOMPARE(printers.modes.value("Office").dmCollate,
                 dialog >= 0 ? devmode::DMCOLLATE_TRUE : devmode::DMCOLLATE_FALSE);
    }

    void printRecordsEveryPageAndCancelStopsAfterTheCurrentOne()
    {
        PreviewRun run(memberList("Active", 5));
        fivePages(run);
        QVERIFY(run.run());
        run.preview.SetPageNumber(4);
        QList<QStringList> pages;
        QStringList events;
        run.preview.PrinterTarget = [&] {
            // The preview receives the target as its own, so the target may be gone when the
            // results are wanted. Its destructor therefore copies them out, while the lists it
            // inherits still exist. A second job overwrites what the first one left.
            struct Keeping : RecordingTarget
            {
                QList<QStringList> *pagesOut;
                QStringList *eventsOut;
                ~Keeping() override
                {
                    *pagesOut = pages;
                    *eventsOut = events;
                }
            };
            auto made = std::make_unique<Keeping>();
            made->pagesOut = &pages;
            made->eventsOut = &events;
            // Turned into a pointer to the base class by hand, so that the lambda returns that
            // type.
            return std::unique_ptr<TkzwPrintTarget>(std::move(made));
        };
        QVERIFY(run.preview.PrintReport(false, 0, 0, QString()));
        // Five pages: begin opens the first and four more follow.
        QCOMPARE(events,
                 (QStringList{"begin", "new page", "new page", "new page", "new page", "end"}));
        RecordingTarget all;
        // printedPages reads from a target, so the pages that were kept are put into a fresh one.
        all.pages = pages;
        QCOMPARE(printedPages(all), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(pages.at(1).contains("Active member 2"));
        QCOMPARE(run.preview.PageNumber(), 4);

        // Page 2 is finished before the cancel takes effect, and page 3 is not begun.
        run.preview.OnPagePrinted = [&](int page) {
            if (page == 2)
                run.preview.Cancel();
        };
        // A cancelled job still counts as a success: true is returned and the abort shows in the
        // events.
        QVERIFY(run.preview.PrintReport(false, 0, 0, QString()));
        QCOMPARE(events, (QStringList{"begin", "new page", "abort"}));
        all.pages = pages;
        QCOMPARE(printedPages(all), (QList<int>{1, 2}));
        QCOMPARE(run.preview.labMsg->text(), QString("Canceling document..."));
        QCOMPARE(run.preview.PageNumber(), 4);
        // The message stays in its label although the status panel is hidden again.
        QVERIFY(run.preview.panStatus->isHidden());
    }

    void cancelledPdfIsNotWritten()
    {
        PreviewRun run(memberList("Active", 5));
        fivePages(run);
        QVERIFY(run.run());
        run.preview.OnPagePrinted = [&](int page) {
            if (page == 2)
                run.preview.Cancel();
        };
        QTemporaryDir folder;
        QVERIFY(run.report->PrintReport(false, 0, 0, folder.filePath("cancelled.pdf")));
        // Not even the two finished pages are left as a file, although PrintReport returned true.
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }

    void toolbarPlacesItsLeftButtons_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("openAt");
        QTest::addColumn<int>("saveAt");
        QTest::addColumn<int>("printAt");
        // Buttons that are offered move up from the left: the first stands at 8 and the second at
        // 36. Saving without opening takes the place at 8, and printing follows whatever is there.
        // -1 marks a button whose place is not checked.
        QTest::newRow("both") << true << true << 8 << 36 << 65;
        QTest::newRow("open only") << true << false << 8 << -1 << 36;
        QTest::newRow("save only") << false << true << -1 << 8 << 36;
        QTest::newRow("neither") << false << false << -1 << -1 << 8;
    }

    void toolbarPlacesItsLeftButtons()
    {
        QFETCH(bool, open);
        QFETCH(bool, save);
        QFETCH(int, openAt);
        QFETCH(int, saveAt);
        QFETCH(int, printAt);
        TkzwPreviewToolbar toolbar;
        toolbar.SetEnableOpen(open);
        toolbar.SetEnableSave(save);
        QCOMPARE(toolbar.EnableOpen(), open);
        QCOMPARE(toolbar.EnableSave(), save);
        if (openAt >= 0)
            QCOMPARE(toolbar.cmdOpen->x(), openAt);
        if (saveAt >= 0)
            QCOMPARE(toolbar.cmdSave->x(), saveAt);
        QCOMPARE(toolbar.cmdPrint->x(), printAt);
        // The page buttons keep their places however many buttons stand to their left.
        QCOMPARE(toolbar.cmdFirst->x(), 176);
        QCOMPARE(toolbar.cmdLast->x(), 408);
    }

    void toolbarFollowsItsPreview()
    {
        ScriptedPrompts prompts;
        TkzwPreviewToolbar toolbar;
        QVERIFY(!toolbar.isEnabled());
        // Made without a parent, because the test deletes it itself to see how the tool bar takes
        // the loss.
        auto *preview = new TkzwPreview;
        toolbar.SetPreview(preview);
        QVERIFY(toolbar.isEnabled());
        // Setting the same preview again must not undo the link between the two.
        toolbar.SetPreview(preview);
        QCOMPARE(preview->Toolbar(), &toolbar);
        preview->SetZoom(kzwZoom050);
        QCOMPARE(toolbar.cmbZoom->currentText(), QString("50%"));
        toolbar.cmbZoom->setCurrentIndex(0);
        // setCurrentIndex does not send activated, which stands for a choice by the user, so the
        // signal is sent by hand.
        emit toolbar.cmbZoom->activated(0);
        QCOMPARE(preview->Zoom(), kzwZoom025);
        delete preview;
        QVERIFY(!toolbar.isEnabled());
        QCOMPARE(toolbar.Preview(), nullptr);
        // click() does nothing on a disabled button, so no call reaches the deleted preview.
        toolbar.cmdNext->click();
        QCOMPARE(prompts.service.messageTexts(), QStringList());
    }

    void toolbarPagesAndReenablesAfterARaisedPrint()
    {
        PreviewRun run(memberList("Active", 5));
        fivePages(run);
        TkzwPreviewToolbar toolbar;
        // Without the setup dialog a click on the print button starts the job directly.
        toolbar.ShowPrintSetupDialog = false;
        toolbar.SetPreview(&run.preview);
        QVERIFY(run.run());
        QCOMPARE(toolbar.labPage->text(), QString("Page 1 of 5"));
        toolbar.cmdLast->click();
        QCOMPARE(toolbar.labPage->text(), QString("Page 5 of 5"));
        toolbar.cmdPrev->click();
        QCOMPARE(run.preview.PageNumber(), 4);

        bool lockedWhilePrinting = false;
        // The state of the buttons can be seen only during the job, so it is noted in the page
        // handler. The exception then ends the job from within.
        run.preview.OnPagePrinted = [&](int) {
            lockedWhilePrinting = !toolbar.cmdFirst->isEnabled() &&
                                  !toolbar.cmdPrint->isEnabled() && toolbar.cmbZoom->isHidden() &&
                                  !toolbar.cmdCancel->isHidden();
            throw std::runtime_error("the printer went away");
        };
        run.preview.PrinterTarget = [] { return std::make_unique<RecordingTarget>(); };
        toolbar.cmdPrint->click();
        QVERIFY(lockedWhilePrinting);
        // The tool bar is usable again although printing ended by an exception, and the
        // exception's text reached the user as a message.
        QVERIFY(toolbar.cmdFirst->isEnabled());
        QVERIFY(toolbar.cmdPrint->isEnabled());
        QVERIFY(!toolbar.cmbZoom->isHidden());
        QVERIFY(toolbar.cmdCancel->isHidden());
        QCOMPARE(run.preview.PageNumber(), 4);
        QVERIFY(run.prompts.service.messageTexts().join(' ').contains("the printer went away"));
    }

    void mouseZoomsWithinItsSteps()
    {
        ScriptedPrompts prompts;
        TkzwPreview preview;
        preview.SetZoom(kzwZoom025);
        // The left button zooms out and the right one in. At the smallest and the largest step a
        // further click changes nothing.
        QTest::mouseClick(preview.pntPage, Qt::LeftButton);
        QCOMPARE(preview.Zoom(), kzwZoom025);
        QTest::mouseClick(preview.pntPage, Qt::RightButton);
        QCOMPARE(preview.Zoom(), kzwZoom050);
        preview.SetZoom(kzwZoom200);
        QTest::mouseClick(preview.pntPage, Qt::RightButton);
        QCOMPARE(preview.Zoom(), kzwZoom200);
    }

    /// Pictures of the preview for a person to look at, when TH_RW_SHOTS names a folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TH_RW_SHOTS");
        if (folder.isEmpty())
            QSKIP("TH_RW_SHOTS is not set");
        PreviewRun run(groupedRows());
        groupedReport(run);
        QWidget window;
        window.setWindowTitle("Report preview");
        window.resize(1000, 760);
        auto *toolbar = new TkzwPreviewToolbar(&window);
        toolbar->setGeometry(0, 0, 1000, 34);
        auto *preview = new TkzwPreview(&window);
        preview->setGeometry(0, 34, 1000, 726);
        toolbar->SetPreview(preview);
        // The report is pointed at the preview in the window in place of the one PreviewRun made.
        run.report->SetPreview(preview);
        window.show();
        // The window has to be on screen before the report is run and pictures are taken.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(run.run());
        // The event loop gets 200 milliseconds to paint before the window is grabbed.
        QTest::qWait(200);
        QVERIFY(window.grab().save(folder + "/preview-100.png"));
        preview->SetZoom(kzwZoom025);
        QTest::qWait(200);
        QVERIFY(window.grab().save(folder + "/preview-25.png"));
    }
};

// PreviewTest has Q_OBJECT and is defined in a .cpp, so its moc file is included after the class.
QTEST_MAIN(PreviewTest)
#include "tst_rw_preview.moc"
