// The program's PDF printer on the machine's real print support: a dues layout printed through
// the "Reports" job type lands in the file the PDF settings name, in the template's page size;
// without a set file the user is asked for one; on a machine without printers File -> Print
// Screen's job offers the PDF printer instead of failing; a real print queue where there is one.

#include "data/tests/FacadeTestSupport.h"
#include "output/CustReportManager.h"
#include "output/OutputInstall.h"
#include "output/QtPrinterSystem.h"
#include "output/core/zbvPrinter.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Printers.h"
#include "shell/FrameCommands.h"
#include "reportwriter/kzwReportPack.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

/// What pdfinfo says of a file: "Pages" and "Page size" lines.
QString pdfInfo(const QString &file)
{
    // A null string comes back both when pdfinfo cannot be started and when it runs longer than 30
    // seconds, so a machine without the tool fails the caller's comparison instead of hanging.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(30000))
        return QString();
    QStringList lines;
    // The simplified() call collapses the column padding pdfinfo prints after each label, so two
    // kept lines join to "Pages: 1; Page size: 612 x 792 pts (letter)" and can be compared
    // exactly.
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QStringLiteral("Pages:")) ||
            line.startsWith(QStringLiteral("Page size:")))
            lines << line.simplified();
    return lines.join(QStringLiteral("; "));
}

// Writes through TRegistry, so it must run after initTestCase has pointed the storage at the
// temporary folder. With bypass "1" the print goes to the given file unasked; with "0" the user is
// asked and the file is ignored. The values stay in force for later tests until written again.
void setPdfSettings(const QString &bypass, const QString &file)
{
    TRegistry registry;
    registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
    registry.WriteString(reportlauncher::ByPassSaveAsValue, bypass);
    registry.WriteString(reportlauncher::OutputFileValue, file);
}

} // namespace

class OutputPdfPrintDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void layoutThroughReportsLandsInNamedFile_data();
    void layoutThroughReportsLandsInNamedFile();
    void pdfPrinterAsksForFile_data();
    void pdfPrinterAsksForFile();
    void noPrinterOffersPdf();
    void reportPointedAtCurrentPrinter();
    void realQueueWhereThereIsOne();

private:
    // Declared before m_connected, which is built on it, so that destruction in reverse order also
    // ends the connection first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    // Holds the registry storage, the printer settings and the PDFs written by the tests;
    // QTemporaryDir removes it with the test object.
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    int m_batch = 0;
};

// The prompt service and registry storage are replaced before the database, output and report pack
// are set up, so nothing installed here can raise a real dialog or write to the user's own
// settings.
void OutputPdfPrintDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    TRegistry::SetStorageDirectory(m_dir.path());
    m_db = std::make_unique<TestDatabase>();
    // Must equal the TRANSACTION_BATCH_TABLE_ID in the INSERT below; the report is later given
    // this number as its parameter and finds its batch by it.
    m_batch = 4711;
    facadetest::run(*m_db,
                    QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                   "BATCH_CODE, BATCH_DATE, BATCH_OWNER) VALUES (4711, "
                                   "'PDF ROUTE', CURRENT_DATE, 'ANN')"));
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
    InstallOutput();
    InstallKzwReportPack();
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_dir.path());
    PrinterControl().SetIniDirectory(m_dir.path());
}

// Releases the connection before the database it refers to, then detaches the global prompt
// service from m_prompts, which dies with this object.
void OutputPdfPrintDbTest::cleanupTestCase()
{
    m_connected.reset();
    m_db.reset();
    TRegistry::SetStorageDirectory(QString());
    SetPromptService(nullptr);
}

// Qt Test calls this before each data row too, so prompts recorded by one row cannot upset the
// next row's check that none were raised.
void OutputPdfPrintDbTest::init()
{
    m_prompts.clear();
}

void OutputPdfPrintDbTest::layoutThroughReportsLandsInNamedFile_data()
{
    QTest::addColumn<bool>("namePrinter");
    QTest::newRow("the report names the current printer") << true;
    QTest::newRow("the report names none: the program's printer") << false;
}

void OutputPdfPrintDbTest::layoutThroughReportsLandsInNamedFile()
{
    QFETCH(bool, namePrinter);
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports,
                                          zbv_printer_files::DefaultPdfPrinter);
    // Each row gets its own file, transactions1.pdf or transactions2.pdf, so a PDF left by the
    // first row cannot satisfy the existence check of the second.
    const QString file =
        m_dir.filePath(QStringLiteral("transactions%1.pdf").arg(namePrinter ? 1 : 2));
    setPdfSettings(QStringLiteral("1"), file);
    QVERIFY(SelectRoutedPrinter(zbv_printer_jobs::Reports, true));
    QCOMPARE(ReportPrinting().CurrentPrinterName(), QStringLiteral("TallyhallPDF"));
    QVERIFY(ReportPrinting().InstalledPrinters().contains(QStringLiteral("TallyhallPDF")));

    auto report = ReportPackEngine().CreateReport();
    // The layout is read from the source tree, so TH_SOURCE_DIR has to be set in the environment;
    // unset, the path would start at "/dues".
    report->SetTemplateFileName(qEnvironmentVariable("TH_SOURCE_DIR") +
                                QStringLiteral("/dues/reports/BatchError.rtm"));
    report->LoadTemplate();
    report->SetParameter(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"), QString::number(m_batch));
    // In the second row the report keeps no printer name, so it has to fall back on the printer
    // SelectRoutedPrinter made current.
    if (namePrinter)
        report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    report->SetDeviceType(QStringLiteral("Printer"));
    // The print dialog is requested on purpose: the last check of this test shows that no prompt
    // appears even so.
    report->SetShowPrintDialog(true);
    report->Print();

    QVERIFY(QFile::exists(file));
    // A point is 1/72 inch, so the template's 8.5 x 11 inch page gives 8.5 * 72 = 612 by 11 * 72 =
    // 792.
    QCOMPARE(pdfInfo(file), QStringLiteral("Pages: 1; Page size: 612 x 792 pts (letter)"));
    QVERIFY2(m_prompts.prompts().isEmpty(), qPrintable(m_prompts.messageTexts().join('|')));
}

void OutputPdfPrintDbTest::pdfPrinterAsksForFile_data()
{
    QTest::addColumn<QString>("answer");
    // The answer has no extension, which lets the test see ".pdf" being added: "asked" must end up
    // as asked.pdf.
    QTest::newRow("a file chosen") << "asked";
    QTest::newRow("cancelled") << "";
}

void OutputPdfPrintDbTest::pdfPrinterAsksForFile()
{
    QFETCH(QString, answer);
    // A file is set although bypass is "0"; it acts as a decoy, and the check near the end proves
    // it was not written.
    setPdfSettings(QStringLiteral("0"), m_dir.filePath(QStringLiteral("not-this.pdf")));
    const QString chosen = answer.isEmpty() ? QString() : m_dir.filePath(answer);
    m_prompts.expectFile(chosen);
    TPrinter *printer = Printer();
    printer->SetPrinterName(QStringLiteral("TallyhallPDF"));
    if (chosen.isEmpty()) {
        // Cancelling the file question aborts BeginDoc with EAbort, and the printer must not be
        // left in the printing state, or the next job could not start cleanly.
        QVERIFY_THROWS_EXCEPTION(EAbort, printer->BeginDoc());
        QVERIFY(!printer->Printing());
    } else {
        printer->BeginDoc();
        printer->Canvas()->drawText(100, 100, QStringLiteral("page"));
        printer->EndDoc();
        QVERIFY(QFile::exists(chosen + QStringLiteral(".pdf")));
    }
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("not-this.pdf"))));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

void OutputPdfPrintDbTest::noPrinterOffersPdf()
{
    // The offer of a PDF depends on the machine having no printer, which cannot be arranged from
    // here, so the test is skipped elsewhere.
    if (output::TQtPrinterSystem::HasSystemPrinter())
        QSKIP("this machine has a printer of its own");
    // Before: the job failed with "Printer selected is not valid". Now the user is asked.
    m_prompts.expectMessage(mrNo, QStringLiteral("No printer is installed on this computer."));
    // Answering No refuses the job and leaves it without a route, which is why the second call
    // below asks again.
    QVERIFY(!FrameCommandServices()->SetCurrentPrinter(zbv_printer_jobs::ScreenPrints));
    QCOMPARE(PrinterControl().GetPrinterNameForJob(zbv_printer_jobs::ScreenPrints), QString());

    m_prompts.expectMessage(mrYes, QStringLiteral("Save the print as a PDF file instead?"));
    QVERIFY(FrameCommandServices()->SetCurrentPrinter(zbv_printer_jobs::ScreenPrints));
    QCOMPARE(Printer()->PrinterName(), QStringLiteral("TallyhallPDF"));
    // Routed now: the next print asks nothing more than where the file goes.
    QVERIFY(FrameCommandServices()->SetCurrentPrinter(zbv_printer_jobs::ScreenPrints));
    // The route is stored, but the file question remains, since the bypass setting last written in
    // a full run is the "0" from pdfPrinterAsksForFile. This name already ends in .pdf and must be
    // used as it is, not extended again.
    const QString file = m_dir.filePath(QStringLiteral("screen.pdf"));
    m_prompts.expectFile(file);
    Printer()->BeginDoc();
    Printer()->EndDoc();
    QVERIFY(QFile::exists(file));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    // Complements the check above: unexpectedCount finds questions nobody scripted, pendingCount
    // finds scripted ones that were never asked.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void OutputPdfPrintDbTest::reportPointedAtCurrentPrinter()
{
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::BatchReports(3),
                                          zbv_printer_files::DefaultPdfPrinter);
    QVERIFY(SelectRoutedPrinter(zbv_printer_jobs::BatchReports(3), true));
    auto report = ReportPackEngine().CreateReport();
    // A name that differs from the current printer, so the comparison below can pass only if
    // SetRBPrinterToCurrent really overwrote it.
    report->SetPrinterName(QStringLiteral("Somewhere Else"));
    SetRBPrinterToCurrent(report.get());
    QCOMPARE(report->PrinterName(), QStringLiteral("TallyhallPDF"));
    // A null report must be tolerated; there is nothing to compare, the test just has to survive
    // the call.
    SetRBPrinterToCurrent(nullptr);
}

// Selects the first queue and compares names without beginning a document, so running the test
// uses no paper.
void OutputPdfPrintDbTest::realQueueWhereThereIsOne()
{
    const QStringList queues = QPrinterInfo::availablePrinterNames();
    if (queues.isEmpty())
        QSKIP("this machine has no print queue");
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Checks, queues.first());
    QVERIFY(SelectRoutedPrinter(zbv_printer_jobs::Checks, true));
    QCOMPARE(ReportPrinting().CurrentPrinterName(), queues.first());
}

// Runs the slots in the order they are declared, with a GUI application object, which drawing text
// and printing need. The moc include that follows is required because the Q_OBJECT class lives in
// a .cpp file.
QTEST_MAIN(OutputPdfPrintDbTest)
#include "tst_output_pdfprint_db.moc"
