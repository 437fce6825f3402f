/*
 * Tests the print grid end to end by printing small in-memory tables and checking what lands in a
 * PDF or a text file. Each Grid chains a dataset through a data source to the grid, while init()
 * gives each test a fresh global printer aimed at the same PDF path. PDFs are turned back into
 * text with the external pdftotext program, which must therefore be installed. Text files are
 * compared as raw bytes, and the dialog test swaps the print dialog and the prompts for scripted
 * answers.
 */
#include "controls/Prtgrid.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace prtgrid_messages;

namespace {

/// Members with a hidden field; `count` rows named M1, M2, ...
struct Grid
{
    // Members are destroyed in reverse order, so the grid goes before the source it points to, and
    // the source before the dataset.
    TClientDataSet ds;
    TDataSource source;
    TPrintGrid grid;
    explicit Grid(int count)
    {
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 12);
        ds.FieldDefs().Add(QStringLiteral("SECRET"), ftString, 8);
        ds.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
        ds.CreateDataSet();
        // The hidden field still gets a value, hush, in each record, so a test can show that it
        // stays off the pages.
        ds.FieldByName(QStringLiteral("SECRET"))->SetVisible(false);
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Member"));
        for (int i = 1; i <= count; ++i)
            ds.AppendRecord({Variant(QStringLiteral("M%1").arg(i)), Variant(QStringLiteral("hush")),
                             Variant(i * 10)});
        source.SetDataSet(&ds);
        grid.SetGridDataSource(&source);
        grid.SetHeader(QStringLiteral("Members Table Print"));
        grid.SetDateLabel(QStringLiteral("01/31/2024"));
    }
};

/// Pages of a PDF as text, split at form feeds.
QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A timeout, a program that cannot start or a non-zero exit code comes back as one page of
    // error text, which then fails the caller's content checks.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("pdftotext failed: ") +
                QString::fromLocal8Bit(p.readAllStandardError())};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    // The tool ends each page with a form feed, so two pages split into three pieces. Only the
    // last blank piece is dropped, which keeps a blank page in the count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

class PrintGridTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scale_data();
    void scale();
    void printsPagesToPdf();
    void pageRangeLaysOutEarlierPagesWithoutPrinting();
    void emptyDatasetPrintsNoHeader();
    void textFileRepeatsHeaderEvery66Records();
    void misuseRaises();
    void dialogChoosesFileAndAsksBeforeOverwrite();

private:
    QTemporaryDir m_dir;
    QString pdf() const { return m_dir.filePath(QStringLiteral("grid.pdf")); }
};

void PrintGridTest::init()
{
    SetPrinter(std::make_unique<TPrinter>());
    Printer()->SetOutputFileName(pdf());
}

void PrintGridTest::scale_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pct");
    QTest::addColumn<int>("scaled");
    QTest::addColumn<int>("centerY");
    QTest::newRow("20%") << 100 << 20 << 120 << 10;
    QTest::newRow("0%") << 100 << 0 << 100 << 0;
    QTest::newRow("above 100 acts as 100") << 50 << 150 << 100 << 25;
    QTest::newRow("below 0 acts as 0") << 50 << -5 << 50 << 0;
    // 10% of 25 is 2.5, which rounds to the even 2 and gives 27. In the next row 10% of 15 is 1.5,
    // which also rounds to 2 and gives 17.
    QTest::newRow("half to even, down") << 25 << 10 << 27 << 1;
    QTest::newRow("half to even, up") << 15 << 10 << 17 << 1;
}

void PrintGridTest::scale()
{
    QFETCH(int, value);
    QFETCH(int, pct);
    QFETCH(int, scaled);
    QFETCH(int, centerY);
    QCOMPARE(Scale(value, pct), scaled);
    // The offset is half of what scaling adds: 100 at 20% grows by 20 and moves by 10.
    QCOMPARE(CenterY(0, value, pct), centerY);
}

void PrintGridTest::printsPagesToPdf()
{
    Grid g(400);
    // Starts on the last record, so the checks below show both that printing begins at M1 and that
    // the cursor returns to M400.
    g.ds.Last();
    g.grid.Print();
    QVERIFY(g.grid.PagesPrinted() > 1);
    QCOMPARE(g.ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("M400"));
    const QStringList pages = pdfPages(pdf());
    QCOMPARE(pages.size(), g.grid.PagesPrinted());
    QVERIFY2(pages[0].contains(QStringLiteral("Members Table Print")), qPrintable(pages[0]));
    QVERIFY(pages[0].contains(QStringLiteral("01/31/2024")));
    QVERIFY(pages[0].contains(QStringLiteral("Page: 1")));
    QVERIFY(pages[0].contains(QStringLiteral("Member")));
    QVERIFY(pages[0].contains(QStringLiteral("AMOUNT")));
    // The blank after M1 matters, since M10 and M100 would match without it.
    QVERIFY(pages[0].contains(QStringLiteral("M1 ")));
    QVERIFY(pages.last().contains(QStringLiteral("M400")));
    QVERIFY(pages.last().contains(QStringLiteral("Page: %1").arg(pages.size())));
    for (const QString &page : pages)
        QVERIFY(!page.contains(QStringLiteral("hush")));
}

void PrintGridTest::pageRangeLaysOutEarlierPagesWithoutPrinting()
{
    Grid g(400);
    g.grid.Print();
    const int all = g.grid.PagesPrinted();
    // At least five pages are needed so that the range 3 to 4 has pages on both sides of it.
    QVERIFY(all >= 5);
    g.grid.SetFromPage(3);
    g.grid.SetToPage(4);
    g.grid.Print();
    QCOMPARE(g.grid.PagesPrinted(), 2);
    const QStringList pages = pdfPages(pdf());
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains(QStringLiteral("Page: 3")));
    QVERIFY(pages[1].contains(QStringLiteral("Page: 4")));
    QVERIFY(!pages[1].contains(QStringLiteral("Page: 5")));
}

void PrintGridTest::emptyDatasetPrintsNoHeader()
{
    Grid g(0);
    g.grid.Print();
    const QStringList pages = pdfPages(pdf());
    QVERIFY(pages.size() <= 1);
    // An error text from pdfPages() would pass the size check above but not this one.
    QVERIFY(pages.join(QString()).trimmed().isEmpty());
}

void PrintGridTest::textFileRepeatsHeaderEvery66Records()
{
    Grid g(70);
    g.ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Mémber"));
    const QString file = m_dir.filePath(QStringLiteral("grid.txt"));
    g.grid.SetPrintToFile(true);
    g.grid.SetPrintFileName(file);
    g.grid.Print();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines[0], QByteArray("Members Table Print\r"));
    // The file holds one byte per character, E9 for é, where UTF-8 would need two. The hex escape
    // ends before m, which is not a hex digit.
    QCOMPARE(lines[1], QByteArray("M\xE9mber\tAMOUNT\t\r"));
    QCOMPARE(lines[2], QByteArray("M1\t10\t\r"));
    QCOMPARE(lines[68], QByteArray("Members Table Print\r"));
    QCOMPARE(lines[70], QByteArray("M67\t670\t\r"));
    // Two header lines and 66 records, then two header lines and 4 records, make 74 lines. The
    // break after the last one adds an empty piece, so the split gives 75.
    QCOMPARE(lines.size(), 2 + 66 + 2 + 4 + 1);

    // Page 2 starts at M67. The count of 7 also shows that the second run replaces the file
    // instead of adding to it.
    g.grid.SetFromPage(2);
    g.grid.Print();
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().split('\n').size(), 2 + 4 + 1);
}

void PrintGridTest::misuseRaises()
{
    TPrintGrid grid;
    try {
        grid.Print();
        QFAIL("no data source");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoDataSource);
    }
    grid.SetName(QStringLiteral("PrintGrid1"));
    QCOMPARE(grid.PrintMgrTitle(), QStringLiteral("PrintGrid1"));
    try {
        grid.AlignedX(0, 10, 2, 7);
        QFAIL("bad alignment");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SBadAlign + QStringLiteral("PrintGrid1"));
    }
    Grid g(1);
    g.grid.SetPrintToFile(true);
    g.grid.SetPrintFileName(m_dir.filePath(QStringLiteral("no/such/folder/x.txt")));
    try {
        g.grid.Print();
        QFAIL("bad file");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SErrorCreating);
    }
}

void PrintGridTest::dialogChoosesFileAndAsksBeforeOverwrite()
{
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    Grid g(3);
    const QString file = m_dir.filePath(QStringLiteral("chosen.txt"));
    // Creates the file empty, so a size of 0 after the answer No shows that nothing was written.
    QFile(file).open(QIODevice::WriteOnly);
    SetPrintDialogHook([&](QPrinter *printer) {
        printer->setOutputFileName(m_dir.filePath(QStringLiteral("dialog.pdf")));
        return true;
    });
    prompts.expectFile(file);
    prompts.expectMessage(mrNo, file + SOverwrite);
    g.grid.PrintDialog();
    QCOMPARE(QFileInfo(file).size(), 0);

    prompts.expectFile(file);
    prompts.expectMessage(mrYes, SOverwrite);
    g.grid.PrintDialog();
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(g.grid.PrintToFile());
    // The file name that the hook set on its QPrinter has not stayed on the global printer.
    QCOMPARE(Printer()->OutputFileName(), pdf());
    SetPrintDialogHook(nullptr);
    // The service is a local object, so its registered pointer must be dropped before the function
    // ends.
    SetPromptService(nullptr);
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
}

QTEST_MAIN(PrintGridTest)
#include "tst_filer_printgrid.moc"
