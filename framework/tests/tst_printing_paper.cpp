// What reaches paper: the quick address label, a grid as a table, pictures of a control and a
// form, all printed to PDF and read back; and the routing handed to the report printers.

#include "controls/zbvDBGrid.h"
#include "framework/GenutilPrinting.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "framework/Qcklabel.h"
#include "framework/ReportPrinter.h"
#include "platform/core/Exception.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "tst_printing_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// The PDF's text with its layout, or the reason it could not be read.
QString pdfText(const QString &pdf, const QStringList &extra = {})
{
    QProcess p;
    // The "-" as output name sends the text to standard output, so no second file has to be read
    // or removed. Options in extra go ahead of the file name.
    p.start(QStringLiteral("pdftotext"),
            extra + QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The reason for a failure is returned in place of the page text, so a caller's comparison
    // fails and shows it. The wait ends after 30 seconds, and a program that cannot start counts
    // as a failure too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") +
               QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Words of the PDF with their boxes in points: "word x y" per line, from pdftotext -bbox.
QMap<QString, QPointF> pdfWordPositions(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QMap<QString, QPointF> words;
    // Groups 1, 3 and 4 are used: the left edge, the bottom edge and the word. The bottom edge is
    // taken because it lies nearest the baseline, which is what the label code positions. If
    // pdftotext fails there is nothing to match and the map stays empty.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A word that occurs twice keeps the position of its first occurrence, so tests look up
        // words that are printed once.
        if (!words.contains(m.captured(4)))
            words.insert(m.captured(4),
                         QPointF(m.captured(1).toDouble(), m.captured(3).toDouble()));
    }
    return words;
}

// pdftotext ends a page with a form feed, so counting them counts pages. A PDF that cannot be read
// gives 0, because the failure text holds no form feed.
int pdfPageCount(const QString &pdf)
{
    return int(pdfText(pdf).count(u'\f'));
}

// Serves both as the input and as the expected output, so the order here must stay the printing
// order.
const QStringList SixLines{QStringLiteral("Jo Smith"),
                           QStringLiteral("Local 12"),
                           QStringLiteral("Apt 4"),
                           QStringLiteral("100 Main St"),
                           QStringLiteral("Springfield WA 98000"),
                           QStringLiteral("Zedland")};

} // namespace

// The tests share one global printer, which init() points at a file in a fresh folder. The code
// under test prints through that printer, and the test then reads the PDF back or checks that none
// was written.
class PrintingPaperTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sixLineLabelPrintsEveryLine();
    void labelPositionFollowsRoutingOffsets_data();
    void labelPositionFollowsRoutingOffsets();
    void labelBlankLinesLeaveNoGapAndCapitals();
    void labelDialogPrintsTheEditedAddress();
    void labelDialogCloseDoesNotPrint();
    void labelRoutingFailureAborts();
    void reportPrinterTakesTheJobOrientation_data();
    void reportPrinterTakesTheJobOrientation();
    void reportBuilderPrinter_data();
    void reportBuilderPrinter();
    void tableOfAGrid();
    void pictureOfAControlAndAForm();

private:
    // Lives from init() to cleanup(); dropping it deletes the folder with the PDF in it. pdf()
    // dereferences it, so it can be called only between those two.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString pdf() const { return m_dir->filePath(QStringLiteral("out.pdf")); }
};

void PrintingPaperTest::init()
{
    // The folder has to exist before pdf() is asked for the output path. The new printer comes
    // next, so that no orientation or file name is left over from the test before.
    m_dir = std::make_unique<QTemporaryDir>();
    SetPrinter(std::make_unique<TPrinter>());
    Printer()->SetOutputFileName(pdf());
}

void PrintingPaperTest::cleanup()
{
    // The global printer is replaced before the folder goes, so it does not keep the path of a
    // deleted file.
    SetPrinter(std::make_unique<TPrinter>());
    m_dir.reset();
}

void PrintingPaperTest::sixLineLabelPrintsEveryLine()
{
    // The fourth address line is followed by the capitals flag, and the last two lines come after
    // it. The true after the job name prints at once, without the dialog; the empty font name and
    // size 0 ask for the defaults.
    FakeRouting routing;
    CreateAddressLabel(&routing, SixLines[0], SixLines[1], SixLines[2], SixLines[3], false,
                       SixLines[4], SixLines[5], QStringLiteral("Individual Labels"), true,
                       QString(), 0, false);
    // The routing is asked once, for the label job. The entry ends in "/abort" here, while the
    // report builder calls further down record the bare job name.
    QCOMPARE(routing.setCalls, QStringList{QStringLiteral("Individual Labels/abort")});
    const QString text = pdfText(pdf());
    QStringList printed;
    // The layout text pads lines with spaces and adds blank ones to imitate the page, and ends
    // with a form feed. Trimming and skipping empty lines leaves just the printed text, in order.
    for (const QString &line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            printed << line.trimmed();
    QCOMPARE(printed, SixLines);
    QCOMPARE(pdfPageCount(pdf()), 1);
}

void PrintingPaperTest::labelPositionFollowsRoutingOffsets_data()
{
    // The offsets are text because that is how the routing job holds them; x and y are the
    // expected position in inches.
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("no offsets: 3.5 and 2.0 inches") << ""
                                                    << "" << 3.5 << 2.0;
    // The offsets are added to the base position: 3.5 + 0.5 = 4.0 across and 2.0 + 1 = 3.0 down,
    // which is 288 and 216 points in the PDF.
    QTest::newRow("offsets added") << "0.5"
                                   << "1" << 4.0 << 3.0;
}

void PrintingPaperTest::labelPositionFollowsRoutingOffsets()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(double, x);
    QFETCH(double, y);
    FakeRouting routing;
    routing.addJob(QStringLiteral("Individual Labels"), QStringLiteral("1"), left, top);
    CreateAddressLabel(&routing, QStringLiteral("Alpha"), QStringLiteral("Bravo"), QString(),
                       QString(), false, QString(), QString(), QStringLiteral("Individual Labels"),
                       true, QStringLiteral("Arial"), 12, false);
    const QMap<QString, QPointF> words = pdfWordPositions(pdf());
    QVERIFY2(words.contains(QStringLiteral("Alpha")), qPrintable(pdfText(pdf())));
    // Points: 72 to the inch; the text's baseline sits at the line's position, give or take the
    // font's descent, and each line is a fifth of an inch below the one before.
    QVERIFY2(qAbs(words[QStringLiteral("Alpha")].x() - x * 72) < 2,
             qPrintable(QString::number(words[QStringLiteral("Alpha")].x())));
    // The tolerance is wider than for x because the box's bottom edge lies below the baseline by
    // the font's descent.
    QVERIFY2(qAbs(words[QStringLiteral("Alpha")].y() - y * 72) < 5,
             qPrintable(QString::number(words[QStringLiteral("Alpha")].y())));
    // A fifth of an inch is 72 / 5 = 14.4 points. Both lines use the same font, so the descent
    // cancels out and the tolerance can be tight.
    QVERIFY(qAbs(words[QStringLiteral("Bravo")].y() - words[QStringLiteral("Alpha")].y() - 14.4) <
            0.5);
    QVERIFY(qAbs(words[QStringLiteral("Bravo")].x() - words[QStringLiteral("Alpha")].x()) < 0.5);
}

void PrintingPaperTest::labelBlankLinesLeaveNoGapAndCapitals()
{
    // Runs without a routing object, which the label code must accept. The second line holds
    // spaces rather than being empty, and must still count as blank.
    CreateAddressLabel(nullptr, QStringLiteral("Jo Smith"), QStringLiteral("   "),
                       QStringLiteral("100 Main St"), QString(), true, QString(),
                       QStringLiteral("Zedland"), QStringLiteral("Individual Labels"), true,
                       QString(), 3, false);
    const QStringList lines = pdfText(pdf()).split(u'\n');
    QStringList printed;
    // Positions of the first and last printed lines within the layout text, where a gap on paper
    // shows up as blank lines.
    int first = -1;
    int last = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) {
            printed << lines[i].trimmed();
            if (first < 0)
                first = i;
            last = i;
        }
    QCOMPARE(printed, (QStringList{QStringLiteral("JO SMITH"), QStringLiteral("100 MAIN ST"),
                                   QStringLiteral("ZEDLAND")}));
    // Three lines directly below one another span 2, for example indexes 4, 5 and 6. A gap left
    // for the blank second line would make the span larger.
    QCOMPARE(last - first, 2);
}

void PrintingPaperTest::labelDialogPrintsTheEditedAddress()
{
    FakeRouting routing;
    // CreateAddressLabel blocks while its dialog is open, so the steps are queued first. The timer
    // fires in the dialog's own event loop, where the form is the active modal widget.
    QTimer::singleShot(0, qApp, [] {
        auto *form = qobject_cast<TAddressLabelForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        QCOMPARE(form->Caption(), QStringLiteral("Address"));
        QCOMPARE(form->Memo1->Lines(),
                 (QStringList{QStringLiteral("Jo Smith"), QStringLiteral("Main St")}));
        // The whole address is selected when the dialog opens. Lengths are compared, 8 + 1 + 7 =
        // 16, because Qt's selected text has a paragraph separator where the string has a line
        // feed.
        QCOMPARE(form->Memo1->textCursor().selectedText().size(),
                 QStringLiteral("Jo Smith\nMain St").size());
        // The call passes an empty font name and size 0; the form already holds the defaults that
        // replace them.
        QCOMPARE(form->MyFontName, QStringLiteral("Times"));
        QCOMPARE(form->MyFontSize, 12);
        // The extra line is in none of the arguments, so finding it in the PDF proves that
        // printing reads the edited memo.
        form->Memo1->SetLines(
            {QStringLiteral("Jo Smith"), QStringLiteral("Main St"), QStringLiteral("Added Line")});
        form->EnvelopeButton->Click();
    });
    CreateAddressLabel(&routing, QStringLiteral("Jo Smith"), QString(), QStringLiteral("Main St"),
                       QString(), false, QString(), QString(), QStringLiteral("Individual Labels"),
                       false, QString(), 0, false);
    QVERIFY(pdfText(pdf()).contains(QStringLiteral("Added Line")));
}

void PrintingPaperTest::labelDialogCloseDoesNotPrint()
{
    // Queued before the call for the same reason as in the test above; this button closes the form
    // without printing.
    QTimer::singleShot(0, qApp, [] {
        auto *form = qobject_cast<TAddressLabelForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        form->BitBtn1->Click();
    });
    CreateAddressLabel(nullptr, QStringLiteral("Jo Smith"), QString(), QString(), QString(), false,
                       QString(), QString(), QStringLiteral("Individual Labels"), false, QString(),
                       0, false);
    // The PDF comes into being when something is printed, so a missing file shows that no print
    // job ran.
    QVERIFY(!QFileInfo::exists(pdf()));
}

void PrintingPaperTest::labelRoutingFailureAborts()
{
    FakeRouting routing;
    // Makes the fake refuse the job. The label code must then raise EAbort before it prints, so
    // nothing goes to a wrong printer.
    routing.canSet = false;
    QVERIFY_THROWS_EXCEPTION(EAbort, CreateAddressLabel(&routing, QStringLiteral("Jo"), QString(),
                                                        QString(), QString(), false, QString(),
                                                        QString(), QStringLiteral("Batch Labels"),
                                                        true, QString(), 0, false));
    QVERIFY(!QFileInfo::exists(pdf()));
}

void PrintingPaperTest::reportPrinterTakesTheJobOrientation_data()
{
    // Orientations travel as int, which test columns can hold without registering the enum as a
    // metatype.
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("routed");
    QTest::addColumn<int>("result");
    // The routed text "2" means landscape and "1" portrait. The printer starts the other way round
    // in both rows, so the result can only come from the job.
    QTest::newRow("landscape job") << int(poPortrait) << "2" << int(poLandscape);
    QTest::newRow("portrait job") << int(poLandscape) << "1" << int(poPortrait);
    // Text that is not a number is read as 1, hence portrait. A number other than 1 and 2, such as
    // 7 in the next row, leaves the printer's own orientation in force.
    QTest::newRow("unreadable means portrait") << int(poLandscape) << "wide" << int(poPortrait);
    QTest::newRow("other values keep the printer's") << int(poLandscape) << "7" << int(poLandscape);
}

void PrintingPaperTest::reportPrinterTakesTheJobOrientation()
{
    QFETCH(int, current);
    QFETCH(QString, routed);
    FakeRouting routing;
    routing.addJob(QStringLiteral("Reports"), routed, QString(), QString());
    Printer()->SetOrientation(TPrinterOrientation(current));
    TReportPrinter report;
    SetRPProPrinterToCurrent(&report, &routing, QStringLiteral("Reports"));
    QTEST(int(report.Orientation()), "result");
}

void PrintingPaperTest::reportBuilderPrinter_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<bool>("canSet");
    QTest::addColumn<int>("duplex");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("reportDuplex");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("routed, vertical") << "Reports" << true << 2 << true << int(dpVertical)
                                      << QStringList{QStringLiteral("Reports")};
    QTest::newRow("routed, horizontal") << "Reports" << true << 3 << true << int(dpHorizontal)
                                        << QStringList{QStringLiteral("Reports")};
    // When the routing refuses, the function returns false and the report stays as it was: duplex
    // mode 2 is not applied and the printer name is not set.
    QTest::newRow("routing fails")
        << "Checks" << false << 2 << false << int(dpNone) << QStringList{QStringLiteral("Checks")};
    // An empty job name skips the routing. No call is recorded and the result is true although
    // canSet is false, because the current printer is used as it is.
    QTest::newRow("no job: current printer")
        << "" << false << 1 << true << int(dpNone) << QStringList();
}

void PrintingPaperTest::reportBuilderPrinter()
{
    QFETCH(QString, job);
    QFETCH(bool, canSet);
    QFETCH(int, duplex);
    FakeRouting routing;
    routing.canSet = canSet;
    routing.duplex = duplex;
    TRBPrinterSetup report;
    // A marker that no printer name would match, so the last check can tell a name that was set
    // from one left alone.
    report.PrinterName = QStringLiteral("<unset>");
    QTEST(SetRBPrinterToCurrentPrinter(report, &routing, job), "result");
    QTEST(int(report.Duplex), "reportDuplex");
    QTEST(routing.setCalls, "calls");
    QCOMPARE(report.PrinterName,
             canSet || job.isEmpty() ? Printer()->PrinterName() : QStringLiteral("<unset>"));
}

void PrintingPaperTest::tableOfAGrid()
{
    // Fixes the clock while the scope lives, so the date on the printed page can be compared. The
    // environment is declared first and so outlives the scope that refers to it.
    SettableEnvironment environment;
    environment.setNow(QDateTime(QDate(2024, 1, 31), QTime(9, 0)));
    EnvironmentScope scope(environment);

    TForm form;
    form.SetCaption(QStringLiteral("Members"));
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    ds.CreateDataSet();
    for (int i = 1; i <= 3; ++i)
        ds.AppendRecord({Variant(QStringLiteral("Member%1").arg(i))});
    TDataSource source;
    source.SetDataSet(&ds);
    auto *grid = new TzbvDBGrid(&form);
    grid->SetDataSource(&source);
    // One entry per column: field name, width and heading, separated by tabs. The heading differs
    // from the field name, so the check below shows which of them is printed.
    grid->SetSelected({QStringLiteral("NAME\t20\tMember name")});

    PrintTable(grid, QStringLiteral("Dues Table"));
    QString text = pdfText(pdf());
    QVERIFY2(text.contains(QStringLiteral("Dues Table")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("01/31/2024")));
    QVERIFY(text.contains(QStringLiteral("Member name")));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(text.contains(QStringLiteral("Member%1").arg(i)));

    // The record picker's Print button prints its dataset as it is, titled by the caption.
    QFile::remove(pdf());
    // There is no grid selection here, so the heading comes from the field's display label. A new
    // label keeps it apart from the grid's "Member name".
    ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Who"));
    std::unique_ptr<TGetMeADatasetRecordDlg> picker(
        TForm::Create<TGetMeADatasetRecordDlg>(nullptr));
    picker->SetCaption(QStringLiteral("Pick one"));
    picker->MyDataSource->SetDataSet(&ds);
    // The handler is called directly, so the dialog need not be shown.
    picker->bbPrintClick(picker.get());
    text = pdfText(pdf());
    QVERIFY2(text.contains(QStringLiteral("Pick one")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Who")));
    QVERIFY(text.contains(QStringLiteral("Member3")));
    // Printing must leave the caller's dataset as it found it, with the field still visible.
    QVERIFY(ds.FieldByName(QStringLiteral("NAME"))->Visible());

    // A control without data prints nothing.
    QFile::remove(pdf());
    TEdit edit;
    PrintTable(&edit, QString());
    QVERIFY(!QFileInfo::exists(pdf()));
}

void PrintingPaperTest::pictureOfAControlAndAForm()
{
    TForm form;
    form.resize(400, 200);
    auto *button = new TButton(&form);
    button->SetCaption(QStringLiteral("Wide Button"));
    button->SetBounds(10, 10, 300, 60);
    // Starts in portrait so that two things can be seen: the wide button, 300 by 60, turns its
    // page to landscape, and the printer's orientation is put back afterwards.
    Printer()->SetOrientation(poPortrait);
    PrintWinControl(button);
    QCOMPARE(Printer()->Orientation(), poPortrait);
    QCOMPARE(pdfPageCount(pdf()), 1);
    // The page was landscape: wider than high.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf()});
    QVERIFY(info.waitForFinished(30000));
    const QString details = QString::fromUtf8(info.readAllStandardOutput());
    // Matches a line such as "Page size: 792 x 612 pts", which is Letter paper in landscape.
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    const auto m = size.match(details);
    QVERIFY2(m.hasMatch(), qPrintable(details));
    QVERIFY(m.captured(1).toDouble() > m.captured(2).toDouble());

    // Without this the page count could come from the button's PDF.
    QFile::remove(pdf());
    PrintAForm(&form, 0);
    QCOMPARE(pdfPageCount(pdf()), 1);
}

// Creates a QApplication, which the forms, the dialog and the printer need.
QTEST_MAIN(PrintingPaperTest)
#include "tst_printing_paper.moc"
