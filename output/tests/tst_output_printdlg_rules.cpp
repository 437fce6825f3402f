// What the printer set-up dialog decides: the default bin of a new printer, a new record's
// defaults, a vanished printer replaced, "Copy to All" and how Cancel undoes it and the printer
// chosen, the always-same printer stored before the dialog shows.

#include "output/core/zbvPrintDlgModel.h"
#include "output/core/zbvPrinter.h"
#include "output/tests/FakePrinterSystem.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>
#include <QtTest>

using outputtest::FakePrinterSystem;
using namespace devmode;

namespace {

// Builds a fresh routing, fake printer system and scripted prompts for one test, all on a
// temporary folder. A test assigns dialog, calls ShowSetupDialog and then inspects the table; the
// function plays the user, returning true for OK and false for Cancel.
struct DialogFixture
{
    QTemporaryDir folder;
    FakePrinterSystem system;
    ScriptedPromptService prompts;
    output::TzbvPrinter routing;
    // Must be assigned before ShowSetupDialog is called, because invoking an empty std::function
    // throws std::bad_function_call.
    std::function<bool(output::TzbvPrintDlgModel &)> dialog;

    DialogFixture()
    {
        SetPromptService(&prompts);
        output::ResetPrinterProcessState({});
        // The directory has to be set before ReadIniSettings, so the settings are read from the
        // empty temporary folder and not from elsewhere.
        routing.SetIniDirectory(folder.path());
        routing.ReadIniSettings();
        routing.SetDirectoryName(folder.path());
        routing.PrinterList = MainWindowJobTypes();
        // Captures this and looks up dialog at call time, so tests can assign it after
        // construction. For the same reason a fixture must not be copied or moved: the lambda
        // would still point at the old object.
        routing.DialogRunner = [this](output::TzbvPrintDlgModel &model) { return dialog(model); };
        system.add("Laser", {DMBIN_UPPER, DMBIN_LOWER, DMBIN_AUTO}, true);
        system.add("Inkjet", {DMBIN_AUTO});
        system.defaultPrinter = "Inkjet";
        // Index 1 is Inkjet, the second printer added, so the current printer and the default
        // printer agree at the start.
        system.current = 1;
    }
    // Detaches the global prompt service while prompts still exists; the members are destroyed
    // after this body has run.
    ~DialogFixture() { SetPromptService(nullptr); }

    TClientDataSet *table() { return routing.PrinterCDS(); }
    // Gives a null QVariant for a missing field as well as for a null one, and text for anything
    // else. Expected values are therefore strings such as "9", and a stored 0 can be told apart
    // from no value.
    QVariant value(const QString &jobType, const char *field)
    {
        TField *f = routing.FieldByName(jobType, QString::fromLatin1(field));
        return !f || f->IsNull() ? QVariant() : f->Value().toString();
    }
};

} // namespace

class OutputPrintDlgRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultBin_data();
    void defaultBin();
    void newRecordDefaults();
    void vanishedPrinterReplacedAndCancelled();
    void copyToAll_data();
    void copyToAll();
    void copyToAllNotConfirmed();
    void choosingPrinterThenCancelChangesNothing();
    void alwaysSamePrinterStoredBeforeShowing();
};

// The rows fix an order of preference: the device mode's bin if listed, then automatic (7), then
// bin 1, then the first in the list. For {1, 7, 15} with 4, bin 4 is not listed, so 7 wins over 1.
// For {3, 1} with 4 there is no 7, so 1 wins although 3 comes first. An empty list gives 0 even
// when the device mode says 7.
void OutputPrintDlgRulesTest::defaultBin_data()
{
    QTest::addColumn<QList<int>>("bins");
    QTest::addColumn<int>("deviceModeBin");
    QTest::addColumn<int>("expected");
    QTest::newRow("the device mode's bin when listed") << QList<int>{1, 7, 15} << 15 << 15;
    QTest::newRow("else automatic") << QList<int>{1, 7, 15} << 4 << 7;
    QTest::newRow("else the first bin: 2 and 3") << QList<int>{2, 3} << 4 << 2;
    QTest::newRow("else bin 1") << QList<int>{3, 1} << 4 << 1;
    QTest::newRow("a single bin always") << QList<int>{5} << 8 << 5;
    QTest::newRow("a device mode that could not be read") << QList<int>{3, 4} << 0 << 3;
    QTest::newRow("no bins") << QList<int>{} << 7 << 0;
}

void OutputPrintDlgRulesTest::defaultBin()
{
    QFETCH(QList<int>, bins);
    QFETCH(int, deviceModeBin);
    QFETCH(int, expected);
    QCOMPARE(output::DefaultBin(bins, deviceModeBin), expected);
}

void OutputPrintDlgRulesTest::newRecordDefaults()
{
    DialogFixture fx;
    // Paper size and copies are given values that the checks below can trace to the printer's own
    // device mode: A4 and 2 must appear in the new record.
    fx.system.printerNamed("Inkjet").defaults.dmPaperSize = DMPAPER_A4;
    fx.system.printerNamed("Inkjet").defaults.dmCopies = 2;
    // Guards against a false pass: if the dialog function were never called, none of the checks
    // inside it would run.
    bool shown = false;
    fx.dialog = [&](output::TzbvPrintDlgModel &model) {
        shown = true;
        TClientDataSet *table = model.Table();
        // QCOMPARE and QVERIFY leave the enclosing function with a bare return, which a lambda
        // returning bool cannot contain. The inner void lambda absorbs that, and the outer one
        // still returns its answer after a failure. The other tests use the same pattern.
        [&] {
            QCOMPARE(table->State(), dsInsert);
            QCOMPARE(model.SelectedJobType(), QStringLiteral("Individual Receipts"));
            QCOMPARE(model.Field("PrinterName")->AsString(), QStringLiteral("Inkjet"));
            QCOMPARE(model.Field("Orientation")->AsInteger(), 1);
            QCOMPARE(model.Field("PaperSize")->AsInteger(), DMPAPER_A4);
            QCOMPARE(model.Field("PaperSource")->AsInteger(), DMBIN_AUTO);
            QCOMPARE(model.Field("DuplexMode")->AsInteger(), 1);
            QCOMPARE(model.Field("Copies")->AsInteger(), 2);
            QCOMPARE(model.Field("ResolutionMode")->AsInteger(), 600);
            // AsInteger alone could not show the difference between a null field and a stored 0,
            // so null is ruled out first.
            QVERIFY(!model.Field("Integer1")->IsNull());
            QCOMPARE(model.Field("Integer1")->AsInteger(), 0);
            QCOMPARE(model.Field("Top")->AsFloat(), 0.0);
            QCOMPARE(model.Field("Left")->AsFloat(), 0.0);
            // Receipts hide orientation and show adjustment and the test print.
            QVERIFY(!model.Groups().Orientation && model.Groups().Adjust && model.Groups().Test);
            QVERIFY(!model.Groups().Duplex);
            QCOMPARE(model.JobTypes().first(), QStringLiteral("Batch Labels"));
        }();
        return true;
    };
    fx.routing.ShowSetupDialog("Individual Receipts", true);
    QVERIFY(shown);
    QCOMPARE(fx.value("Individual Receipts", "PaperSize"), QVariant("9"));
    // Saved: a new routing reads the record back.
    output::TzbvPrinter again;
    // Reading through a second routing on the same folder proves the record reached the disk and
    // not just the first routing's table. Integer1 must come back as "0", not as an empty value.
    again.SetDirectoryName(fx.folder.path());
    again.PrinterList = MainWindowJobTypes();
    QCOMPARE(again.GetPrinterNameForJob("Individual Receipts"), QStringLiteral("Inkjet"));
    QCOMPARE(again.GetFieldValue("Individual Receipts", "Integer1"), QStringLiteral("0"));
}

void OutputPrintDlgRulesTest::vanishedPrinterReplacedAndCancelled()
{
    DialogFixture fx;
    TClientDataSet *table = fx.table();
    // Stores a record for a printer the fixture does not have, with legal paper and orientation 2,
    // so that each replaced value differs from what the dialog should show.
    table->Append();
    table->FieldByName("JobType")->SetAsString("Reports");
    table->FieldByName("PrinterName")->SetAsString("Old Printer");
    table->FieldByName("PaperSize")->SetAsInteger(DMPAPER_LEGAL);
    table->FieldByName("Orientation")->SetAsInteger(2);
    table->Post();
    fx.routing.SavePrinterFile();
    // While the dialog is open the record already carries Inkjet's values, orientation 1 and
    // letter paper. Cancel must then bring back all of the old record, so paper size reads "5"
    // (legal) again afterwards.
    fx.dialog = [](output::TzbvPrintDlgModel &model) {
        [&] {
            QCOMPARE(model.Field("PrinterName")->AsString(), QStringLiteral("Inkjet"));
            QCOMPARE(model.Field("Orientation")->AsInteger(), 1);
            QCOMPARE(model.Field("PaperSize")->AsInteger(), DMPAPER_LETTER);
        }();
        return false;
    };
    fx.routing.ShowSetupDialog("Reports", true);
    QCOMPARE(fx.value("Reports", "PrinterName"), QVariant("Old Printer"));
    QCOMPARE(fx.value("Reports", "PaperSize"), QVariant("5"));
}

void OutputPrintDlgRulesTest::copyToAll_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("kept with OK") << true;
    QTest::newRow("lost with Cancel") << false;
}

void OutputPrintDlgRulesTest::copyToAll()
{
    QFETCH(bool, ok);
    DialogFixture fx;
    fx.dialog = [ok, &fx](output::TzbvPrintDlgModel &model) {
        model.ChoosePrinter("Laser");
        model.SetValue("Orientation", Variant(2));
        model.SetValue("PaperSize", Variant(DMPAPER_LEGAL));
        model.SetValue("DuplexMode", Variant(2));
        model.SetValue("Copies", Variant(3));
        // The two answers are queued in the order CopyToAll needs them: first the confirmation,
        // then the notice that the copy was made.
        fx.prompts.expectMessage(mrYes, "copy this printer setting to all job types");
        fx.prompts.expectMessage(mrOk, "Printer setup was copied");
        [&] {
            QVERIFY(model.CopyToAll());
            // One record for each of the 18 job types, the edited one included. The next check
            // makes sure the table is back on "Reports", so further edits in the dialog would not
            // land in another job's record.
            QCOMPARE(model.Table()->RecordCount(), 18);
            QCOMPARE(model.Field("JobType")->AsString(), QStringLiteral("Reports"));
        }();
        return ok;
    };
    fx.routing.ShowSetupDialog("Reports", true);
    QCOMPARE(fx.prompts.unexpectedCount(), 0);
    // Cancel removes the record being edited along with the copies, hence 0 and not 1, and no
    // settings file may be left in the folder.
    QCOMPARE(fx.table()->RecordCount(), ok ? 18 : 0);
    QCOMPARE(QFile::exists(QDir(fx.folder.path()).filePath("ZBVPrint.cds")), ok);
    if (!ok)
        return;
    // Receipts hide orientation, copies show: copied; duplex only where the job shows it.
    QCOMPARE(fx.value("Individual Receipts", "Orientation"), QVariant());
    // Copying works field by field: a setting the target job does not show stays null, while the
    // others arrive. Individual Receipts thus gets legal paper ("5"), Laser and 3 copies, but
    // neither orientation nor duplex.
    QCOMPARE(fx.value("Individual Receipts", "PaperSize"), QVariant("5"));
    QCOMPARE(fx.value("Individual Receipts", "PrinterName"), QVariant("Laser"));
    QCOMPARE(fx.value("Individual Receipts", "Copies"), QVariant("3"));
    QCOMPARE(fx.value("Individual Receipts", "DuplexMode"), QVariant());
    QCOMPARE(fx.value("Batch Receipts", "DuplexMode"), QVariant("2"));
    QCOMPARE(fx.value("Batch Labels", "Copies"), QVariant());
    QCOMPARE(fx.value("PDF", "Orientation"), QVariant("2"));
}

void OutputPrintDlgRulesTest::copyToAllNotConfirmed()
{
    DialogFixture fx;
    fx.dialog = [&fx](output::TzbvPrintDlgModel &model) {
        // Only the question is scripted. If the copy went ahead anyway, its closing notice would
        // count as unexpected and fail the last check.
        fx.prompts.expectMessage(mrCancel, "copy this printer setting");
        [&] { QVERIFY(!model.CopyToAll()); }();
        return true;
    };
    fx.routing.ShowSetupDialog("Reports", true);
    // The dialog itself ends with OK, so the edited "Reports" record is kept; one record means no
    // other job type received one.
    QCOMPARE(fx.table()->RecordCount(), 1);
    QCOMPARE(fx.prompts.unexpectedCount(), 0);
}

void OutputPrintDlgRulesTest::choosingPrinterThenCancelChangesNothing()
{
    DialogFixture fx;
    fx.system.SetPrinterIndex(1);
    // Sets A4 on the current device mode without touching Inkjet's defaults. Cancel therefore has
    // to restore the saved device mode as well; selecting Inkjet again by name would not be enough
    // to prove that.
    fx.system.SetDeviceMode([&] {
        TDeviceMode mode = fx.system.modeOf("Inkjet");
        mode.dmPaperSize = DMPAPER_A4;
        return mode;
    }());
    fx.dialog = [](output::TzbvPrintDlgModel &model) {
        model.ChoosePrinter("Laser");
        [&] {
            // Choosing a printer in the model switches the current printer at once, before OK,
            // which is why Cancel has something to undo.
            QCOMPARE(PrinterSystem().PrinterName(), QStringLiteral("Laser"));
            // The lists follow the printer chosen.
            QCOMPARE(model.BinNumbers(), (QList<int>{DMBIN_UPPER, DMBIN_LOWER, DMBIN_AUTO}));
            QVERIFY(model.Groups().Duplex);
        }();
        return false;
    };
    fx.routing.ShowSetupDialog("Reports", true);
    QCOMPARE(fx.system.PrinterName(), QStringLiteral("Inkjet"));
    QCOMPARE(fx.system.DeviceMode()->dmPaperSize, DMPAPER_A4);
    // The new record opened for "Reports" must vanish as well, leaving the table as empty as it
    // was before.
    QCOMPARE(fx.table()->RecordCount(), 0);
}

void OutputPrintDlgRulesTest::alwaysSamePrinterStoredBeforeShowing()
{
    DialogFixture fx;
    fx.routing.AlwaysUseSamePrinter = true;
    // Laser differs from the fixture's current printer, Inkjet, so finding it in the table shows
    // that it came from this setting.
    fx.routing.DefaultPrinterName = "Laser";
    fx.dialog = [](output::TzbvPrintDlgModel &model) {
        model.ChoosePrinter("Inkjet");
        return true;
    };
    fx.routing.ShowSetupDialog("Checks", false);
    // The dialog was opened for "Checks" and ended on Inkjet, yet the "Reports" record holds
    // Laser: it was written before the dialog ran, and OK did not overwrite it.
    QCOMPARE(fx.value("Reports", "PrinterName"), QVariant("Laser"));
    // OK with another printer makes it the always-same printer, in the ini too.
    QCOMPARE(fx.routing.DefaultPrinterName, QStringLiteral("Inkjet"));
    // Clearing the name first makes the next comparison meaningful: Inkjet can then come only from
    // the ini file that ReadIniSettings loads.
    fx.routing.DefaultPrinterName.clear();
    fx.routing.ReadIniSettings();
    QCOMPARE(fx.routing.DefaultPrinterName, QStringLiteral("Inkjet"));
    QVERIFY(!fx.routing.AlwaysUseDefaultPrinter);
}

// A core application is enough here, since DialogRunner stands in for the window and the printers
// are fake; the test needs neither a display nor a print system.
QTEST_GUILESS_MAIN(OutputPrintDlgRulesTest)
#include "tst_output_printdlg_rules.moc"
