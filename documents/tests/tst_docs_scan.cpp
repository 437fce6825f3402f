// Scanning through SANE's test backend (SANE_CONFIG_DIR names only "test"): the resolution and
// colour rules, silent and two-page scans into one PDF, page sizes as pdfinfo reads them, the
// image kinds stored, and the panel's checks before any dialog.
#include "documents/SaneScanner.h"
#include "documents/ScanPageEdit.h"
#include "documents/ScanPdf.h"
#include "documents/core/DocumentNaming.h"
#include "documents/core/ScanRules.h"
#include "documents/tests/SaneTestBackend.h"
#include "documents/zbvDocumentManager.h"
#include "documents/zbvDocumentScanPreviewDlg.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace documents;

namespace docs_scan {

/// pdfinfo's answer for the file (all pages' sizes with -f and -l).
QString pdfInfo(const QString &file, int pages = 1)
{
    // Each wait ends after 30 seconds, so a stuck tool can't hang the run. A tool that fails to
    // start yields an empty string, and the caller's comparison then fails on that text.
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QString::number(pages), file});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// pdfimages' list of the file's images: one line per image after the two header lines.
QStringList pdfImages(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    process.waitForFinished(30000);
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    // The output ends in a line break, so split() leaves an empty last entry; it goes first so
    // that the list's size equals the number of images. mid(2) gives an empty list when there are
    // fewer than three lines.
    lines.removeAll(QString());
    return lines.mid(2);
}

// Reduces pdfinfo's text to the bare sizes. "Page    1 size:  612 x 792 pts (letter)" becomes "612
// x 792", and several pages are joined with "; ". The "Pages:" line also starts with "Page" but
// has no " size:", so it is passed over.
QString pageSizes(const QString &info)
{
    QStringList sizes;
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String(" size:")))
            sizes << line.section(u':', 1).simplified().section(QLatin1String(" pts"), 0, 0);
    return sizes.join(QLatin1String("; "));
}

} // namespace docs_scan

using namespace docs_scan;

// Qt Test runs the private slots in the order declared, between initTestCase and cleanupTestCase;
// a slot ending in _data supplies the rows for the test of the same name. The tests share the
// scripted prompts and the temporary folder, while each one builds its own panel or dialog.
class DocsScanTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void resolutionLists_data();
    void resolutionLists();
    void testBackendOffersItsRange();
    void scanningOffRaisesBeforeAnyDialog();
    void silentScanGivesPdf();
    void colourNotAllowedGivesGrey();
    void twoPagesMakeOneDocument();
    void pageSizesAndImageKinds_data();
    void pageSizesAndImageKinds();
    void missingScanSnapDevice();
    void selectionCropsThePageOnSave();
    void diagnosticsReadThePage();
    void resizeAdjustsThePage();

private:
    // Holds the registry storage and the PDF written by pageSizesAndImageKinds; the folder is
    // deleted with the test object.
    QTemporaryDir m_dir;
    // Installed application-wide by address in initTestCase, so it must stay alive until
    // cleanupTestCase takes it out again.
    ScriptedPromptService m_prompts;
};

void DocsScanTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so a machine without the tool reports
    // one clear cause instead of many odd sizes.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QFAIL("pdfinfo (poppler-utils) is needed to read the PDFs");
    docs_tests::UseSaneTestBackend();
    TRegistry::SetStorageDirectory(m_dir.filePath(QStringLiteral("registry")));
    SetPromptService(&m_prompts);
    // value(0) gives an empty string for an empty list, so having no device at all fails the
    // comparison instead of reading past the end.
    QCOMPARE(SaneDeviceNames().value(0), QStringLiteral("test:0"));
    docs_tests::KeepSaneTestBackendLoaded();
}

void DocsScanTest::cleanupTestCase()
{
    // Done here, before the members are destroyed, so no pointer to m_prompts and no path into
    // m_dir is left behind.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DocsScanTest::resolutionLists_data()
{
    // "offered" is what the device reports and "saved" the remembered resolution; "items" and
    // "chosen" are the list expected from them and the entry expected to be selected.
    QTest::addColumn<QVector<int>>("offered");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("chosen");
    const QStringList fallback{"75", "100", "200", "300", "600"};
    // 300 is in the fall-back list, yet 100 is expected: the saved value counts only when the
    // device itself offers resolutions.
    QTest::newRow("none: fall-back, 100 whatever was saved")
        << QVector<int>() << 300 << fallback << "100";
    QTest::newRow("saved") << QVector<int>{150, 300, 600} << 600 << QStringList{"150", "300", "600"}
                           << "600";
    // 400 is not offered, so the choice falls to 300 rather than to the first entry, 150.
    QTest::newRow("300 without the saved one")
        << QVector<int>{150, 300, 600} << 400 << QStringList{"150", "300", "600"} << "300";
    QTest::newRow("else the first")
        << QVector<int>{150, 600} << 0 << QStringList{"150", "600"} << "150";
}

void DocsScanTest::resolutionLists()
{
    QFETCH(QVector<int>, offered);
    QFETCH(int, saved);
    QFETCH(QStringList, items);
    QFETCH(QString, chosen);
    const TScanResolutionList list = ScanResolutionList(offered, saved);
    QCOMPARE(list.Items, items);
    // Compares the text at the index rather than the index itself; an index outside the list gives
    // an empty string and fails.
    QCOMPARE(list.Items.value(list.ItemIndex), chosen);
}

void DocsScanTest::testBackendOffersItsRange()
{
    // The test backend's resolution is a range, 1 to 1200: the usual values within it.
    TSaneDevice device(QStringLiteral("test:0"));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(device.Resolutions(), (QVector<int>{75, 100, 200, 300, 600}));
    QVERIFY(!device.SupportsDuplex());
    QVERIFY_THROWS_EXCEPTION(Exception, TSaneDevice(QStringLiteral("nothing:9")));
}

void DocsScanTest::scanningOffRaisesBeforeAnyDialog()
{
    TzbvDocumentManager panel;
    panel.ScanningEnabled = false;
    try {
        panel.DoScan();
        // QFAIL leaves the function by returning, so the handler below sees only what DoScan
        // threw.
        QFAIL("scanning went on while switched off");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), documents_messages::SScanningNotEnabled);
    }
    // topLevelWidgets() also lists hidden windows, so a preview dialog that was created but not
    // shown, and still exists, would be found as well.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget *w) {
        return qobject_cast<TzbvDocumentScanPreviewDlg *>(w) != nullptr;
    }));
    // On, but without central storage: the built-in text, or the site's own.
    panel.ScanningEnabled = true;
    QVERIFY_THROWS_EXCEPTION(Exception, panel.DoScan());
    // The site's text is a list of lines; the exception carries them joined by a line break.
    panel.CentralDocsAlert = QStringList{QStringLiteral("Ask the office."), QStringLiteral("x")};
    try {
        panel.DoScan();
        QFAIL("scanned without storage");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Ask the office.\nx"));
    }
}

void DocsScanTest::silentScanGivesPdf()
{
    const QString file = GetMeAScannedDocument(QString(), true, true, nullptr);
    QVERIFY(QFileInfo(file).isFile());
    // In a folder of its own that only the user may read.
    QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    // The line break at the end of the pattern keeps "1" from matching a count such as 12.
    QVERIFY(pdfInfo(file).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    QFile::remove(file);
}

void DocsScanTest::colourNotAllowedGivesGrey()
{
    auto *dialog = TForm::Create<TzbvDocumentScanPreviewDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->EnableColorScanning = false;
    dialog->show();
    QCOMPARE(dialog->cmbColors->Text(), QStringLiteral("8 bit GrayScale"));
    QVERIFY(dialog->cbBlackWhite->Checked());
    QVERIFY(!dialog->cbBlackWhite->Enabled());
    // Colour chosen anyway: the scan is grey.
    dialog->cmbColors->SetItemIndex(sptColor);
    // The page itself is examined afterwards, because the combo box may say colour while the scan
    // must still obey EnableColorScanning.
    dialog->NewScanClick();
    QCOMPARE(dialog->Pages().size(), 1);
    QVERIFY(dialog->Pages().front().isGrayscale());
}

void DocsScanTest::twoPagesMakeOneDocument()
{
    auto *dialog = TForm::Create<TzbvDocumentScanPreviewDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->show();
    QCOMPARE(dialog->ScannerSourceCombo->Text(), QStringLiteral("test:0"));
    QVERIFY(!dialog->FinishButton->Enabled());
    dialog->ResolutionCombo->SetItemIndex(dialog->ResolutionCombo->IndexOf(QStringLiteral("75")));
    dialog->cmbColors->SetItemIndex(sptColor);
    dialog->NewScanClick();
    // Each call adds one page to the same dialog, so the second scan must not replace the first.
    dialog->NewScanClick();
    QCOMPARE(dialog->ImageEnMView1->count(), 2);
    QVERIFY(dialog->FinishButton->Enabled());
    QVERIFY(!dialog->AbortScanButton->Enabled());
    // Without the variable no picture is taken; the advanced settings are opened only for the
    // picture.
    const QString shots = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        dialog->cbAdvancedSettings->SetChecked(true);
        dialog->grab().save(QDir(shots).filePath(QStringLiteral("scan-preview.png")));
    }
    // Removing a page asks first; a "No" keeps it.
    m_prompts.expectMessage(mrNo, scan_messages::SRemoveImage);
    dialog->DeleteImageClick();
    QCOMPARE(dialog->Pages().size(), 2);
    dialog->FinishClick();
    QCOMPARE(dialog->ModalResult(), mrOk);
    const QString info = pdfInfo(dialog->ResultFileName, 2);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    // The test backend's 80 x 100 mm at 75 dpi: 236 x 295 pixels, 227 x 283 points.
    const QSize pixels = dialog->Pages().front().size();
    // A point is 1/72 inch, so a pixel at 75 dpi is 0.96 points: 236 x 0.96 = 226.56 and 295 x
    // 0.96 = 283.2. The 75 must match the resolution chosen in the combo box above.
    const QSize points = ScanPageSizePoints(pixels, 75);
    const QString one = QStringLiteral("%1 x %2").arg(points.width()).arg(points.height());
    QCOMPARE(pageSizes(info), one + QStringLiteral("; ") + one);
    QFile::remove(dialog->ResultFileName);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void DocsScanTest::pageSizesAndImageKinds_data()
{
    // The image format travels as an int and is cast back in the test. "encoding" is pdfimages'
    // word: "jpeg" for a JPEG stream, "image" for plain raster data, so line art must stay free of
    // JPEG's blurring.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("colour") << int(QImage::Format_RGB888) << "jpeg";
    QTest::newRow("grey") << int(QImage::Format_Grayscale8) << "jpeg";
    QTest::newRow("line art") << int(QImage::Format_Mono) << "image";
}

void DocsScanTest::pageSizesAndImageKinds()
{
    QFETCH(int, format);
    QFETCH(QString, encoding);
    QImage page(2550, 3300, QImage::Format(format));
    // A new QImage holds uninitialised memory, so it is filled before use.
    page.fill(Qt::white);
    // WriteScanPdf gets no resolution of its own; it comes with the page. 2550 / 300 = 8.5 inches
    // or 612 points, and 3300 / 300 = 11 inches or 792 points.
    SetPageDotsPerInch(page, 300);
    const QString file = m_dir.filePath(QStringLiteral("letter.pdf"));
    WriteScanPdf({page}, file);
    QCOMPARE(pageSizes(pdfInfo(file)), QStringLiteral("612 x 792"));
    const QStringList images = pdfImages(file);
    QCOMPARE(images.size(), 1);
    // "page num type width height color comp bpc enc ..."
    QCOMPARE(images.front().simplified().section(u' ', 8, 8), encoding);
    // Fields count from 0, so width and height are 3 and 4, and enc is 8; simplified() first
    // reduces the column padding to single spaces. The pixels must be stored at full size, not
    // scaled down.
    QCOMPARE(images.front().simplified().section(u' ', 3, 4), QStringLiteral("2550 3300"));
}

void DocsScanTest::missingScanSnapDevice()
{
    TzbvDocumentManager panel;
    try {
        panel.GetMeAScanSnapDocument();
        QFAIL("a ScanSnap device was found among the test devices");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), documents_messages::SScanSnapConfigurationError);
    }
}

void DocsScanTest::selectionCropsThePageOnSave()
{
    auto *dialog = TForm::Create<TzbvDocumentScanPreviewDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->show();
    dialog->ResolutionCombo->SetItemIndex(dialog->ResolutionCombo->IndexOf(QStringLiteral("75")));
    // isVisibleTo() tells whether the panel itself is hidden within the dialog, whatever the state
    // of the dialog's own window.
    QVERIFY(!dialog->SelectionPanel->isVisibleTo(dialog));
    QCOMPARE(dialog->SelectionNoteLabel->Caption(),
             QStringLiteral("Note:  Document will be cropped"));
    QCOMPARE(dialog->SelectionNoteLabel2->Caption(),
             QStringLiteral("to selection area when saved"));
    QCOMPARE(dialog->ClearSelectionButton->Caption(), QStringLiteral("Clear Selection"));
    QCOMPARE(dialog->Select85x11Button->Caption(), QStringLiteral("Select 8.5 x 11"));
    dialog->NewScanClick();
    QCOMPARE(dialog->Pages().front().size(), QSize(236, 295));

    // A drag over the page in view selects; the panel shows while there is a selection.
    QLabel *view = dialog->ImageEnView1->findChild<QLabel *>();
    const QPoint middle = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, middle);
    QTest::mouseMove(view, middle + QPoint(40, 60));
    QTest::mouseRelease(view, Qt::LeftButton, {}, middle + QPoint(40, 60));
    QVERIFY(!dialog->Selection().isEmpty());
    // The drag is in view coordinates and the selection in page pixels, so only its bounds are
    // checked, not an exact size.
    QVERIFY(dialog->Selection().width() < 236 && dialog->Selection().height() < 295);
    QVERIFY(dialog->SelectionPanel->isVisibleTo(dialog));
    dialog->ClearSelectionClick();
    QVERIFY(dialog->Selection().isEmpty());
    QVERIFY(!dialog->SelectionPanel->isVisibleTo(dialog));
    // (0, 0) to 8.5 x 75 rounded and 11 x 75.
    dialog->Select85x11Click();
    // 8.5 x 75 = 637.5 becomes 638. The rectangle is built from two corner points, which QRect
    // counts as inside, so its width() is 639. It may reach beyond the 236 x 295 page.
    QCOMPARE(dialog->Selection(), QRect(QPoint(0, 0), QPoint(638, 825)));
    QCOMPARE(LetterSelection(300), QRect(QPoint(0, 0), QPoint(2550, 3300)));

    // Saving crops the page in view to the selection.
    dialog->SetSelection(QRect(10, 20, 150, 200));
    dialog->FinishClick();
    QCOMPARE(dialog->Pages().front().size(), QSize(150, 200));
    // The crop must keep the resolution, or the PDF page would get the wrong size; at 75 dpi it is
    // 144 x 192 points.
    QCOMPARE(PageDotsPerInch(dialog->Pages().front()), 75);
    const QSize points = ScanPageSizePoints(QSize(150, 200), 75);
    QCOMPARE(pageSizes(pdfInfo(dialog->ResultFileName)),
             QStringLiteral("%1 x %2").arg(points.width()).arg(points.height()));
    QFile::remove(dialog->ResultFileName);
}

void DocsScanTest::diagnosticsReadThePage()
{
    QImage page(3, 2, QImage::Format_RGB888);
    page.fill(QColor(10, 20, 30));
    page.setPixel(2, 1, qRgb(200, 100, 50));
    const QStringList lines = PixelColourLines(page);
    // Two runs of 51 lines, at indexes 0 to 50 and 51 to 101. A line holds x, y, red, green and
    // blue separated by tabs, with -1 for the colours where the position is off the page.
    QCOMPARE(lines.size(), 102);
    QCOMPARE(lines.at(0), QStringLiteral("0\t0\t10\t20\t30"));
    QCOMPARE(lines.at(2), QStringLiteral("2\t0\t10\t20\t30"));
    QCOMPARE(lines.at(3), QStringLiteral("3\t0\t-1\t-1\t-1"));
    QCOMPARE(lines.at(50), QStringLiteral("50\t0\t-1\t-1\t-1"));
    // The second run starts at the page's height: below the page.
    QCOMPARE(lines.at(51), QStringLiteral("0\t2\t-1\t-1\t-1"));

    auto *dialog = TForm::Create<TzbvDocumentScanPreviewDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->show();
    const QStringList items{"Get Auto Crop Dimensions", "Get Colors For Pixels", "Show Scan",
                            "Show Tree View"};
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(dialog->RightPanelMenu->Items()->Items(i)->Caption(), items.at(i));
    QVERIFY(dialog->GetColorsForPixels1->Visible() && !dialog->ShowScan1->Visible() &&
            !dialog->ShowTreeView1->Visible());
    dialog->ResolutionCombo->SetItemIndex(dialog->ResolutionCombo->IndexOf(QStringLiteral("75")));
    dialog->NewScanClick();
    // Empties the record so that the counts below start at this double click.
    m_prompts.clear();
    QTest::mouseDClick(dialog->RightPanel, Qt::LeftButton, {}, QPoint(120, 660));
    QCOMPARE(m_prompts.messageTexts(),
             (QStringList{QStringLiteral("Bitmap Width: 236 Bitmap Height: 295"),
                          QStringLiteral("Layer Width: 236 Layer Height: 295")}));
    dialog->GetColorsForPixels1->Click();
    QCOMPARE(m_prompts.messageTexts().size(), 3);
    // Exactly 102 parts also means that the text has no line break at its end, which would add an
    // empty one.
    QCOMPARE(m_prompts.messageTexts().last().split(u'\n').size(), 102);
    m_prompts.clear();
}

void DocsScanTest::resizeAdjustsThePage()
{
    QImage page(200, 100, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    SetPageDotsPerInch(page, 300);
    TScanPageAdjustDlg adjust(page);
    // Proportions kept: the height follows the width.
    adjust.WidthEdit->setValue(100);
    // The page is 200 x 100, so a width of 100 gives a height of 50.
    QCOMPARE(adjust.HeightEdit->value(), 50);
    adjust.ResizeApplyClick();
    QCOMPARE(adjust.Result().size(), QSize(100, 50));
    adjust.CropLeftEdit->setValue(10);
    adjust.CropRightEdit->setValue(20);
    adjust.CropTopEdit->setValue(5);
    // The crop works on the resized 100 x 50 page: 100 - 10 - 20 = 70 wide and 50 - 5 = 45 high,
    // with the bottom edit left untouched.
    adjust.CropApplyClick();
    QCOMPARE(adjust.Result().size(), QSize(70, 45));
    adjust.RotateClick();
    adjust.SharpenClick();
    // The steps build on one another: the turn swaps 70 x 45 to 45 x 70 and sharpening leaves the
    // size alone. Greyness and the 300 dpi must survive them all.
    QCOMPARE(adjust.Result().size(), QSize(45, 70));
    QVERIFY(adjust.Result().isGrayscale());
    QCOMPARE(PageDotsPerInch(adjust.Result()), 300);
    // Sharpening lifts an edge: a grey step gets darker on its dark side.
    QImage step(4, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 4; ++x)
        step.setPixel(x, 0, x < 2 ? qRgb(100, 100, 100) : qRgb(200, 200, 200));
    const QImage sharp = SharpenScanPage(step);
    // Pixels 1 and 2 lie on either side of the step from 100 to 200, so the dark one must fall
    // below 100 and the light one rise above 200.
    QVERIFY(qGray(sharp.pixel(1, 0)) < 100 && qGray(sharp.pixel(2, 0)) > 200);

    // "Re-size" works on the page in view and replaces it with the adjusted one.
    auto *dialog = TForm::Create<TzbvDocumentScanPreviewDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->show();
    QVERIFY(!dialog->ResizeButton->Enabled());
    dialog->ResolutionCombo->SetItemIndex(dialog->ResolutionCombo->IndexOf(QStringLiteral("75")));
    dialog->NewScanClick();
    QVERIFY(dialog->ResizeButton->Enabled());
    // The handler stands in for the adjusting dialog, so the test needs no modal window. It
    // changes the page through the reference, and returning true accepts the result.
    dialog->OnAdjustPage = [](QImage &Page) {
        Page = ResizeScanPage(Page, QSize(118, 148));
        return true;
    };
    dialog->ResizeButton->Click();
    QCOMPARE(dialog->Pages().front().size(), QSize(118, 148));
    // Returning false means cancelled: even though the handler empties its image, the dialog must
    // keep the page at 118 x 148.
    dialog->OnAdjustPage = [](QImage &Page) {
        Page = QImage();
        return false;
    };
    dialog->ResizeButton->Click();
    QCOMPARE(dialog->Pages().front().size(), QSize(118, 148));
}

// QTEST_MAIN creates the QApplication that the widgets need. The .moc file is included because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(DocsScanTest)
#include "tst_docs_scan.moc"
