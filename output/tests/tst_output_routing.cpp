// The printer routing against a scripted machine: the PDF job type, the web-server switch, a job
// without set-up (the dialog accepted or cancelled, never twice), a stored printer that is gone,
// always-same and always-default mode, the duplex mapping, a busy printer, the ini switches.

#include "output/core/zbvPrintDlgModel.h"
#include "output/core/zbvPrinter.h"
#include "output/tests/FakePrinterSystem.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using outputtest::FakePrinterSystem;
using namespace devmode;

namespace {

/// A routing with the main window's job types whose files live in a fresh folder; the set-up
/// dialog is scripted.
struct RoutingFixture
{
    // Declared before routing, so it is destroyed after it: the folder and its files go only when
    // the routing that uses them is gone.
    QTemporaryDir folder;
    FakePrinterSystem system;
    ScriptedPromptService prompts;
    std::unique_ptr<output::TzbvPrinter> routing;
    // Counts the runs of the dialog, accepted or cancelled. makeRouting() does not reset it.
    int dialogs = 0;
    /// What the scripted dialog does; false is Cancel.
    std::function<bool(output::TzbvPrintDlgModel &)> dialog = [](output::TzbvPrintDlgModel &) {
        return false;
    };

    // The arguments stand in for the program's command line. The printer state they set up is
    // reset for each fixture, before the routing is created, so a test does not run with the
    // arguments of an earlier one.
    explicit RoutingFixture(const QStringList &arguments = {})
    {
        SetPromptService(&prompts);
        output::ResetPrinterProcessState(arguments);
        makeRouting();
    }
    // The prompt service is a member of this fixture, so the global pointer to it has to be
    // cleared before the members are destroyed.
    ~RoutingFixture() { SetPromptService(nullptr); }

    // Can be called again to get a new routing over the same folder, as a restart of the program
    // would; the ini test does so. The folder has to be set before ReadIniSettings(), which would
    // otherwise look elsewhere.
    void makeRouting()
    {
        routing = std::make_unique<output::TzbvPrinter>();
        routing->SetIniDirectory(folder.path());
        routing->ReadIniSettings();
        routing->SetDirectoryName(folder.path());
        routing->PrinterList = MainWindowJobTypes();
        // Calls through the member dialog at run time, so a test may replace dialog after the
        // fixture is built. The captured this ties the routing to this fixture.
        routing->DialogRunner = [this](output::TzbvPrintDlgModel &model) {
            ++dialogs;
            return dialog(model);
        };
    }

    /// Stores a record for the job type.
    void store(const QString &jobType, const QString &printer, int orientation, int paper, int bin,
               int duplex = 1, int copies = 1)
    {
        // Edits the record if the job type has one and appends it otherwise, so a job type never
        // gets two. After Post() the table stands on the stored record, which duplexMapping()
        // relies on for its own Edit().
        TClientDataSet *table = routing->PrinterCDS();
        if (table->Locate(QStringLiteral("JobType"), Variant(jobType), {}))
            table->Edit();
        else
            table->Append();
        table->FieldByName(QStringLiteral("JobType"))->SetAsString(jobType);
        table->FieldByName(QStringLiteral("PrinterName"))->SetAsString(printer);
        table->FieldByName(QStringLiteral("Orientation"))->SetAsInteger(orientation);
        table->FieldByName(QStringLiteral("PaperSize"))->SetAsInteger(paper);
        table->FieldByName(QStringLiteral("PaperSource"))->SetAsInteger(bin);
        table->FieldByName(QStringLiteral("DuplexMode"))->SetAsInteger(duplex);
        table->FieldByName(QStringLiteral("Copies"))->SetAsInteger(copies);
        table->Post();
    }

    QString settingsFile() const { return QDir(folder.path()).filePath("ZBVPrint.cds"); }
    QString current() const { return system.PrinterName(); }
    // Returns a copy, which keeps its values when another printer is selected later. It
    // dereferences DeviceMode(), so call it after a successful SetCurrentPrinter().
    TDeviceMode currentMode() { return *system.DeviceMode(); }
};

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot once for each row of
// its _data function. Tests that need a routing build their own RoutingFixture, so records and
// printers do not pass from one row to the next.
class OutputRoutingTest : public QObject
{
    Q_OBJECT

private slots:
    void pdfJobTypeSelectsPdfPrinter_data();
    void pdfJobTypeSelectsPdfPrinter();
    void pdfPrinterMissing();
    void webServerSelectsNothing();
    void jobWithoutRecordOpensDialogOnce_data();
    void jobWithoutRecordOpensDialogOnce();
    void storedPrinterGoneUsesDefault();
    void alwaysSamePrinter_data();
    void alwaysSamePrinter();
    void alwaysDefaultAppliesJobsOwnRecord();
    void duplexMapping_data();
    void duplexMapping();
    void busyPrinterRetryThenCancel();
    void iniCheckedOnlyInCapitals_data();
    void iniCheckedOnlyInCapitals();
    void unknownJobTypeAndNoPrinters();
    void jobTypesOfMainWindow();
    void debugLogOnlyWhileSwitchedOn();
};

void OutputRoutingTest::pdfJobTypeSelectsPdfPrinter_data()
{
    QTest::addColumn<QString>("jobType");
    QTest::newRow("PDF") << "PDF";
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("Pdf") << "Pdf";
}

// Neither the spelling of the job type nor that of the installed printer matters: the rows vary
// the first, and the printer is listed in small letters. The result is false although the printer
// is selected, so false does not mean that nothing was changed.
void OutputRoutingTest::pdfJobTypeSelectsPdfPrinter()
{
    QFETCH(QString, jobType);
    RoutingFixture fx;
    fx.system.add("Laser");
    fx.system.add("tallyhallpdf");
    fx.system.defaultPrinter = "Laser";
    QCOMPARE(fx.routing->SetCurrentPrinter(jobType, true), false);
    QCOMPARE(fx.current(), QStringLiteral("tallyhallpdf"));
    QCOMPARE(fx.dialogs, 0);
    QVERIFY(fx.prompts.prompts().isEmpty());
    // Selecting the PDF printer stores no set-up.
    QVERIFY(!QFile::exists(fx.settingsFile()));
}

void OutputRoutingTest::pdfPrinterMissing()
{
    RoutingFixture fx;
    fx.system.add("Laser");
    try {
        // Laser is installed but must not be taken as a substitute. If the call returns without
        // throwing, QFAIL records the failure and ends the test.
        fx.routing->SetCurrentPrinter("PDF", true);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("TallyhallPDF printer is not installed.  PDF printer installation "
                                "is required for this feature. "));
    }
}

void OutputRoutingTest::webServerSelectsNothing()
{
    RoutingFixture fx({"tallyhall", "webserver"});
    fx.system.add("Laser");
    fx.system.add("TallyhallPDF");
    fx.system.defaultPrinter = "Laser";
    // This dialog would accept, so the results of false below cannot come from a cancelled dialog.
    fx.dialog = [](output::TzbvPrintDlgModel &) { return true; };
    QCOMPARE(fx.routing->SetCurrentPrinter("Reports", true), false);
    QCOMPARE(fx.routing->SetCurrentPrinter("Checks", true), false);
    QCOMPARE(fx.dialogs, 0);
    QCOMPARE(fx.current(), QString());
    // The web-server switch holds back the ordinary job types only; PDF still gets its printer.
    fx.routing->SetCurrentPrinter("PDF", true);
    QCOMPARE(fx.current(), QStringLiteral("TallyhallPDF"));
}

void OutputRoutingTest::jobWithoutRecordOpensDialogOnce_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("dialog accepted") << true;
    QTest::newRow("dialog cancelled") << false;
}

void OutputRoutingTest::jobWithoutRecordOpensDialogOnce()
{
    QFETCH(bool, accept);
    RoutingFixture fx;
    fx.system.add("Laser", {DMBIN_UPPER, DMBIN_AUTO});
    fx.system.add("Inkjet");
    // The default differs from the printer chosen in the dialog, so ending on Laser shows that
    // neither outcome falls back to the default.
    fx.system.defaultPrinter = "Inkjet";
    fx.system.current = 0;
    // Chooses Laser in both rows. In the cancelled row this shows that the choice is not stored
    // for the job: no settings file appears and the job's printer name stays empty.
    fx.dialog = [accept](output::TzbvPrintDlgModel &model) {
        model.ChoosePrinter("Laser");
        return accept;
    };
    QCOMPARE(fx.routing->SetCurrentPrinter("Individual Labels", true), accept);
    QCOMPARE(fx.dialogs, 1);
    QCOMPARE(QFile::exists(fx.settingsFile()), accept);
    QCOMPARE(fx.routing->GetPrinterNameForJob("Individual Labels"),
             accept ? QStringLiteral("Laser") : QString());
    QCOMPARE(fx.current(), QStringLiteral("Laser"));
    // The title is the job type even when the dialog was cancelled.
    QCOMPARE(fx.system.Title(), QStringLiteral("Individual Labels"));
    if (accept) {
        // A second call finds the record: no dialog.
        QVERIFY(fx.routing->SetCurrentPrinter("Individual Labels", true));
        QCOMPARE(fx.dialogs, 1);
    }
}

void OutputRoutingTest::storedPrinterGoneUsesDefault()
{
    RoutingFixture fx;
    // Laser comes first in the list while Inkjet is the default, so the test tells the default
    // printer from the first one. Both printers have the lower bin that the record asks for.
    fx.system.add("Laser", {DMBIN_UPPER, DMBIN_LOWER});
    fx.system.add("Inkjet", {DMBIN_UPPER, DMBIN_LOWER});
    fx.system.defaultPrinter = "Inkjet";
    fx.store("Reports", "Gone Printer", DMORIENT_LANDSCAPE, DMPAPER_LEGAL, DMBIN_LOWER, 1, 3);
    QVERIFY(fx.routing->SetCurrentPrinter("Reports", true));
    QCOMPARE(fx.dialogs, 0);
    QCOMPARE(fx.current(), QStringLiteral("Inkjet"));
    // Only the printer is replaced. Orientation, paper, bin and the three copies still come from
    // the record of the missing printer.
    const TDeviceMode mode = fx.currentMode();
    QCOMPARE(mode.dmOrientation, DMORIENT_LANDSCAPE);
    QCOMPARE(mode.dmPaperSize, DMPAPER_LEGAL);
    QCOMPARE(mode.dmDefaultSource, DMBIN_LOWER);
    QCOMPARE(mode.dmCopies, 3);
}

void OutputRoutingTest::alwaysSamePrinter_data()
{
    QTest::addColumn<QString>("defaultPrinterName");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("dialogs");
    // Cutting "(redirected 3)" leaves "HP LaserJet", which is contained in "HP LaserJet
    // (Redirected 7)". Uncut, the name would be found in no installed printer, as the session
    // number differs.
    QTest::newRow("another session's suffix is cut") << "HP LaserJet (redirected 3)"
                                                     << "HP LaserJet (Redirected 7)" << true << 0;
    QTest::newRow("suffix in capitals") << "HP LaserJet (REDIRECTED 3)"
                                        << "HP LaserJet (Redirected 7)" << true << 0;
    QTest::newRow("a name without suffix: the first that contains it")
        << "LaserJet"
        << "HP LaserJet (Redirected 7)" << true << 0;
    // The fixture's dialog cancels unless a test replaces it, hence one dialog and a result of
    // false.
    QTest::newRow("nothing contains it") << "Plotter"
                                         << "" << false << 1;
    // An empty text is contained in every name, so a plain search would take the first printer.
    // The dialog is expected instead.
    QTest::newRow("no printer named") << ""
                                      << "" << false << 1;
}

void OutputRoutingTest::alwaysSamePrinter()
{
    QFETCH(QString, defaultPrinterName);
    QFETCH(QString, chosen);
    QFETCH(bool, result);
    QFETCH(int, dialogs);
    RoutingFixture fx;
    fx.system.add("Inkjet");
    fx.system.add("HP LaserJet (Redirected 7)");
    // "HP LaserJet" is contained in this name too, so the order of the list decides: the printer
    // added before it wins.
    fx.system.add("HP LaserJet Color (Redirected 7)");
    fx.system.defaultPrinter = "Inkjet";
    fx.routing->AlwaysUseSamePrinter = true;
    fx.routing->DefaultPrinterName = defaultPrinterName;
    // No record is stored for "Reports", so a result of true without a dialog shows that this mode
    // needs none.
    QCOMPARE(fx.routing->SetCurrentPrinter("Reports", true), result);
    QCOMPARE(fx.dialogs, dialogs);
    // An empty name means that the row makes no statement about the printer left selected.
    if (!chosen.isEmpty())
        QCOMPARE(fx.current(), chosen);
}

void OutputRoutingTest::alwaysDefaultAppliesJobsOwnRecord()
{
    RoutingFixture fx;
    fx.system.add("Inkjet", {DMBIN_UPPER, DMBIN_LOWER});
    fx.system.add("Laser", {DMBIN_UPPER, DMBIN_LOWER});
    fx.system.defaultPrinter = "Inkjet";
    fx.store("Reports", "Laser", DMORIENT_LANDSCAPE, DMPAPER_LEGAL, DMBIN_LOWER);
    fx.store("Checks", "Laser", DMORIENT_PORTRAIT, DMPAPER_A4, DMBIN_UPPER);
    fx.routing->AlwaysUseDefaultPrinter = true;
    // "Checks" is the table's current record.
    QVERIFY(fx.routing->LocatePrinterRecord("Checks"));
    // The routing has to move to the record of "Reports" itself. If it used the current one, A4
    // portrait from "Checks" would be applied instead of legal landscape. The record's printer,
    // Laser, is ignored in favour of the default.
    QVERIFY(fx.routing->SetCurrentPrinter("Reports", true));
    QCOMPARE(fx.current(), QStringLiteral("Inkjet"));
    QCOMPARE(fx.currentMode().dmPaperSize, DMPAPER_LEGAL);
    QCOMPARE(fx.currentMode().dmOrientation, DMORIENT_LANDSCAPE);
    // A job with no set-up of its own prints on the default printer as it is.
    QVERIFY(fx.routing->SetCurrentPrinter("Form Letters", true));
    QCOMPARE(fx.dialogs, 0);
}

void OutputRoutingTest::duplexMapping_data()
{
    QTest::addColumn<bool>("duplexPrinter");
    QTest::addColumn<QVariant>("duplexMode");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("expected");
    // Landscape turns on the short edge and portrait on the long one, so in both cases the sheets
    // turn like the pages of a book.
    QTest::newRow("duplex, landscape: horizontal") << true << QVariant(2) << 2 << DMDUP_HORIZONTAL;
    QTest::newRow("duplex, portrait: vertical") << true << QVariant(2) << 1 << DMDUP_VERTICAL;
    // The stored number is not passed on as it is: 3 is the value of DMDUP_HORIZONTAL, yet a
    // portrait job gets DMDUP_VERTICAL. It only says duplex or not; the orientation picks the
    // edge.
    QTest::newRow("3 counts as duplex") << true << QVariant(3) << 1 << DMDUP_VERTICAL;
    QTest::newRow("simplex") << true << QVariant(1) << 2 << DMDUP_SIMPLEX;
    QTest::newRow("empty is simplex") << true << QVariant() << 2 << DMDUP_SIMPLEX;
    QTest::newRow("a printer without duplex is left alone")
        << false << QVariant(2) << 2 << DMDUP_VERTICAL;
}

void OutputRoutingTest::duplexMapping()
{
    QFETCH(bool, duplexPrinter);
    QFETCH(QVariant, duplexMode);
    QFETCH(int, orientation);
    QFETCH(int, expected);
    RoutingFixture fx;
    // The printer starts with DMDUP_VERTICAL in each row. The simplex rows therefore have to
    // change it, and the printer without duplex has to keep it.
    fx.system.add("Laser", {DMBIN_AUTO}, duplexPrinter).defaults.dmDuplex = DMDUP_VERTICAL;
    fx.system.defaultPrinter = "Laser";
    fx.store("Reports", "Laser", orientation, DMPAPER_LETTER, DMBIN_AUTO);
    TClientDataSet *table = fx.routing->PrinterCDS();
    table->Edit();
    // store() can only write a number, so the empty value is set here by clearing the field.
    if (duplexMode.isNull())
        table->FieldByName("DuplexMode")->Clear();
    else
        table->FieldByName("DuplexMode")->SetAsInteger(duplexMode.toInt());
    table->Post();
    QVERIFY(fx.routing->SetCurrentPrinter("Reports", true));
    QCOMPARE(fx.currentMode().dmDuplex, expected);
    QCOMPARE(fx.routing->GetDuplexMode(), expected);
}

void OutputRoutingTest::busyPrinterRetryThenCancel()
{
    RoutingFixture fx;
    fx.system.add("Laser");
    fx.system.defaultPrinter = "Laser";
    fx.store("Reports", "Laser", 1, DMPAPER_LETTER, DMBIN_AUTO);
    // Enough busy looks that the printer is still busy after Retry, which brings the second
    // message.
    fx.system.busyLooks = 5;
    fx.prompts.expectMessage(mrRetry, "A prior print job is currently printing.");
    fx.prompts.expectMessage(mrCancel, "A prior print job is currently printing.");
    // Cancel leaves through EAbort, not through a result of false, so a caller's code after the
    // call does not run.
    QVERIFY_THROWS_EXCEPTION(EAbort, fx.routing->SetCurrentPrinter("Reports", true));
    QCOMPARE(fx.prompts.prompts().size(), 2);
    QCOMPARE(fx.prompts.unexpectedCount(), 0);
    QCOMPARE(fx.prompts.prompts().first().buttons, TMsgDlgButtons(mbCancel | mbRetry));
    QCOMPARE(fx.dialogs, 0);
    // Once the job is done the printer is set.
    fx.system.busyLooks = 1;
    // With one busy look a single Retry is enough: the next look finds the printer free and the
    // call returns true.
    fx.prompts.expectMessage(mrRetry);
    QVERIFY(fx.routing->SetCurrentPrinter("Reports", true));
}

void OutputRoutingTest::iniCheckedOnlyInCapitals_data()
{
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("alwaysDefault");
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("True") << "True" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("FALSE") << "FALSE" << false;
}

// Only the exact text "TRUE" switches the mode on; "True" and "1" leave it off. The printer name
// is read from the label's caption whatever the check box says.
void OutputRoutingTest::iniCheckedOnlyInCapitals()
{
    QFETCH(QString, checked);
    QFETCH(bool, alwaysDefault);
    RoutingFixture fx;
    QFile ini(QDir(fx.folder.path()).filePath("zbvPrinter.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[zbvPrintDlg\\cbAlwaysUseDefault]\r\nChecked=%1\r\n"
                             "[zbvPrintDlg\\InvisiblePrinterLabel]\r\nCaption=Front Desk\r\n")
                  .arg(checked)
                  .toUtf8());
    // Closing writes out the buffered text, so the new routing finds the whole file.
    ini.close();
    // The routing built by the fixture read its settings before this file existed, so a new one is
    // needed.
    fx.makeRouting();
    QCOMPARE(fx.routing->AlwaysUseDefaultPrinter, alwaysDefault);
    QCOMPARE(fx.routing->DefaultPrinterName, QStringLiteral("Front Desk"));
}

void OutputRoutingTest::unknownJobTypeAndNoPrinters()
{
    RoutingFixture fx;
    try {
        // No printer is installed either, so this message shows that the job type is checked
        // before the printer list.
        fx.routing->SetCurrentPrinter("Envelopes", true);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unknown Job Type for printer (Envelopes)"));
    }
    try {
        fx.routing->SetCurrentPrinter("Reports", true);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No printers are installed on this computer. "
                                             "Please install a printer."));
    }
    try {
        fx.routing->ShowSetupDialog("Envelopes", true);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unknown Job Type for setup dialog"));
    }
    QVERIFY_THROWS_EXCEPTION(Exception, fx.routing->GetPrinterNameForJob("Envelopes"));
    try {
        // "Reports" is a known job type, as the call above got past that check, but it has no
        // stored record here. GetFieldValue() reports this with the same words as for an unknown
        // type.
        fx.routing->GetFieldValue("Reports", "Top");
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unknown job type"));
    }
}

void OutputRoutingTest::jobTypesOfMainWindow()
{
    const TzbvPrinterList list = MainWindowJobTypes();
    QCOMPARE(list.Count(), 18);
    // The nine batch reports fill positions 8 to 16 and PDF is last at 17. An entry inserted
    // before them shifts these positions and the count of 18.
    QCOMPARE(list.Items(8).JobType, QStringLiteral("Batch Reports 1"));
    QCOMPARE(list.Items(16).JobType, QStringLiteral("Batch Reports 9"));
    QCOMPARE(list.Items(17).JobType, QStringLiteral("PDF"));
    // The name is found without regard to capitals.
    const TzbvPrinterListItem *receipts = list.ItemByName("individual receipts");
    QVERIFY(receipts);
    QVERIFY(!receipts->ShowOrientation && receipts->ShowAdjust && receipts->ShowTest);
    QCOMPARE(receipts->DefaultLaserFont.Name, QStringLiteral("MS Sans Serif"));
    QCOMPARE(list.ItemByName("PDF")->DefaultDMFont.Name, QStringLiteral("Roman 10cpi"));
    QVERIFY(list.ItemByName("Reports")->ShowDuplex &&
            list.ItemByName("Batch Receipts")->ShowDuplex);
}

void OutputRoutingTest::debugLogOnlyWhileSwitchedOn()
{
    // Has to come before the log path is first asked for, so that Qt's standard folders lead to
    // the test location and not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    RoutingFixture fx;
    fx.system.add("Laser");
    fx.system.defaultPrinter = "Laser";
    fx.store("Reports", "Gone", 1, DMPAPER_LETTER, DMBIN_AUTO);
    // A log left by an earlier run would make the check for a missing file fail.
    QFile::remove(PrinterDebugLogFile());
    QVERIFY(PrinterDebugLogFile().endsWith("_print_debug.txt"));
    fx.routing->SetCurrentPrinter("Reports", true);
    QVERIFY(!QFile::exists(PrinterDebugLogFile()));
    SetPrinterDebugLog(true);
    fx.routing->SetCurrentPrinter("Reports", true);
    // The switch is a free function and outlives the fixture, so it is turned off before the
    // checks, which may leave the test early.
    SetPrinterDebugLog(false);
    QFile log(PrinterDebugLogFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 4);
    // A line starts like "03/14 09:26:53 ": two pairs of digits with a slash, then the time and a
    // space.
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    QVERIFY2(stamp.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith("Set Current Printer: Job Type = Reports"));
    // Searches all lines, so the order and number of the other entries may change.
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.endsWith("Printer : Gone not found in list of current printers.");
    }));
    log.remove();
}

// No GUI application is created; the tests can do without one because printers, prompts and the
// dialog are all scripted.
QTEST_GUILESS_MAIN(OutputRoutingTest)
#include "tst_output_routing.moc"
