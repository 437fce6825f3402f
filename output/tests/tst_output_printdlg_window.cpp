// The "Printer Setup" window driven as a user would: the parts a job type and a printer show, a
// printer and a job type chosen in the lists, the adjustment edited and reset, OK saving what
// was chosen; a picture of the window for a person to look at.

#include "output/core/zbvPrinter.h"
#include "output/tests/FakePrinterSystem.h"
#include "output/zbvPrintDlg.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QtTest>

using outputtest::FakePrinterSystem;
using namespace devmode;

namespace {

// Picks an entry as a user would. In Qt, setCurrentIndex() does not emit activated(), which is
// kept for a user's own choice, so the signal is sent by hand. A text that is not in the list
// fails the test but returns only from this helper.
void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

class OutputPrintDlgWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void userSetsUpReceipts();
};

void OutputPrintDlgWindowTest::userSetsUpReceipts()
{
    // Declared first so that it is destroyed last: the folder stays on disk as long as the routing
    // object that reads and writes its settings there.
    QTemporaryDir folder;
    FakePrinterSystem system;
    system.add("HP LaserJet 4250 (Front Desk)", {DMBIN_UPPER, DMBIN_LOWER, DMBIN_AUTO}, true);
    system.add("Epson Dot Matrix", {DMBIN_TRACTOR});
    system.add("TallyhallPDF");
    system.defaultPrinter = "HP LaserJet 4250 (Front Desk)";
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    output::ResetPrinterProcessState({});
    output::TzbvPrinter routing;
    routing.SetIniDirectory(folder.path());
    routing.ReadIniSettings();
    routing.SetDirectoryName(folder.path());
    routing.PrinterList = MainWindowJobTypes();
    routing.ShowDebugButton = true;

    bool ran = false;
    // Stands in for the modal run of the dialog. Its result plays the part of the button pressed:
    // true counts as OK, and the values checked after ShowSetupDialog() depend on it.
    routing.DialogRunner = [&](output::TzbvPrintDlgModel &model) {
        ran = true;
        auto *dialog = TForm::Create<output::TzbvPrintDlg>(nullptr);
        dialog->SetModel(&model);
        dialog->show();
        const bool exposed = QTest::qWaitForWindowExposed(dialog);
        bool ok = false;
        // The checks sit in a lambda of their own because QVERIFY and QCOMPARE leave the enclosing
        // function on failure. Here they leave only this inner one, so the dialog is still freed
        // and ok stays false.
        [&] {
            QVERIFY(exposed);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Printer Setup"));
            QCOMPARE(dialog->JobTypeCombo->currentText(), QStringLiteral("Reports"));
            QCOMPARE(dialog->PrinterCombo->currentText(),
                     QStringLiteral("HP LaserJet 4250 (Front Desk)"));
            QVERIFY(dialog->DuplexGroup->isVisible());
            QVERIFY(!dialog->AdjustGroup->isVisible() && !dialog->TestPrintBtn->isVisible());
            QVERIFY(dialog->CopyToAllBtn->isVisible() && dialog->DebugBtn->isVisible());
            // One entry for each of the three bins given to the LaserJet above. The dot-matrix
            // printer was added with one bin, so its count further down is 1.
            QCOMPARE(dialog->SourceCombo->count(), 3);
            QCOMPARE(dialog->SourceCombo->currentText(), QStringLiteral("Upper Tray"));
            QVERIFY(dialog->PortraitRadio->isChecked());
            QCOMPARE(dialog->ResolutionCombo->currentText(), QStringLiteral("600 by 600"));
            QVERIFY(dialog->width() >= 566 && dialog->height() >= 425);
            const QString picture = QDir(QDir::tempPath()).filePath("output-printer-setup.png");
            QVERIFY(dialog->grab().save(picture));

            // Landscape, duplex, then the dot-matrix printer: no duplex there.
            QTest::mouseClick(dialog->LandscapeRadio, Qt::LeftButton);
            QTest::mouseClick(dialog->DuplexCheck, Qt::LeftButton);
            QCOMPARE(model.Field("Orientation")->AsInteger(), 2);
            QCOMPARE(model.Field("DuplexMode")->AsInteger(), 2);
            choose(dialog->PrinterCombo, "Epson Dot Matrix");
            QCOMPARE(model.Field("PrinterName")->AsString(), QStringLiteral("Epson Dot Matrix"));
            QVERIFY(!dialog->DuplexGroup->isVisible());
            QCOMPARE(dialog->SourceCombo->count(), 1);

            // Receipts: adjustment and test print, no orientation.
            choose(dialog->JobTypeCombo, "Individual Receipts");
            QVERIFY(dialog->AdjustGroup->isVisible() && dialog->TestPrintBtn->isVisible());
            QVERIFY(!dialog->OrientationGroup->isVisible());
            QCOMPARE(model.Field("JobType")->AsString(), QStringLiteral("Individual Receipts"));
            dialog->TopEdit->setValue(0.25);
            QCOMPARE(model.Field("Top")->AsFloat(), 0.25);
            dialog->LeftEdit->setValue(0.5);
            QVERIFY(dialog->grab().save(
                QDir(QDir::tempPath()).filePath("output-printer-setup-receipts.png")));
            // The reset must clear both edits, 0.25 at the top and 0.5 at the left. The 0.1 typed
            // afterwards differs from the reset value and from the first entry, so the saved
            // figure shows which edit won.
            QTest::mouseClick(dialog->DefaultBtn, Qt::LeftButton);
            QCOMPARE(dialog->TopEdit->value(), 0.0);
            QCOMPARE(model.Field("Left")->AsFloat(), 0.0);
            dialog->TopEdit->setValue(0.1);
            ok = true;
        }();
        dialog->Free();
        return ok;
    };
    routing.ShowSetupDialog("Reports", true);
    // Without this check, a setup call that skipped the runner would also skip every check made
    // inside it.
    QVERIFY(ran);
    QCOMPARE(routing.GetFieldValue("Reports", "Orientation"), QStringLiteral("2"));
    // The duplex choice made for the LaserJet is still saved for Reports, although the Epson
    // chosen later hides the duplex group.
    QCOMPARE(routing.GetFieldValue("Reports", "DuplexMode"), QStringLiteral("2"));
    QCOMPARE(routing.GetPrinterNameForJob("Reports"), QStringLiteral("Epson Dot Matrix"));
    QCOMPARE(routing.GetFieldValue("Individual Receipts", "Top").toDouble(), 0.1);
    QVERIFY(QFile::exists(QDir(folder.path()).filePath("ZBVPrint.cds")));
    QCOMPARE(prompts.unexpectedCount(), 0);
    // The prompt service is a local object reached through a global pointer, so the pointer is
    // cleared before the object goes out of scope.
    SetPromptService(nullptr);
}

QTEST_MAIN(OutputPrintDlgWindowTest)
#include "tst_output_printdlg_window.moc"
