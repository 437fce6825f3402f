// The printer settings helper on a scripted printer: changes that must leave the device mode
// alone, custom paper sizes in the units the device mode and the forms take, the retry while a
// printer gives no device mode, and a Retry that is always given ends all the same.

#include "framework/core/zbvPrinterHelper.h"
#include "output/tests/FakePrinterSystem.h"
#include "platform/core/ScriptedPromptService.h"

#include <QtTest>

using outputtest::FakePrinterSystem;
using namespace devmode;

namespace {

/// Answers every question with Retry, as an unattended run does with the default button; gives
/// up by raising once the questions clearly go on for ever.
class AlwaysRetry : public ScriptedPromptService
{
public:
    // Set far above the three questions that retryForeverEnds accepts, so a helper that never
    // stops asking ends as a failed comparison and not as a hung run.
    static constexpr int GiveUpAfter = 50;

    TModalResult messageDlg(const QString &caption, const QString &text, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        // The count is tested before the new question goes to the base class, so with fifty on
        // record the next one raises. The exception lands in the catch block of retryForeverEnds,
        // where its text differs from the expected one.
        if (prompts().size() >= GiveUpAfter)
            throw Exception(QStringLiteral("still asking"));
        // Called so that the question is on record for prompts() and messageTexts(). The answer it
        // returns is dropped, which is why no reply has to be scripted.
        ScriptedPromptService::messageDlg(caption, text, type, buttons, defaultButton);
        return mrRetry;
    }
};

} // namespace

// Printers, forms and wait counts start afresh in each test, because each builds its own
// FakePrinterSystem ahead of the helper. The slots ending in _data feed their rows to the slot of
// the same name.
class OutputHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void changesThatLeaveTheDeviceModeAlone_data();
    void changesThatLeaveTheDeviceModeAlone();
    void binPaperOrientationCopies();
    void customForms();
    void customPaperSizeInTenthsOfMillimetres();
    void printerWithoutDeviceMode();
    void retryForeverEnds_data();
    void retryForeverEnds();
    void lists();
};

void OutputHelperTest::changesThatLeaveTheDeviceModeAlone_data()
{
    // The number picks the setter in the switch of the test; 4 has no case of its own and reaches
    // the default branch.
    QTest::addColumn<int>("change");
    QTest::newRow("duplex 0") << 0;
    QTest::newRow("duplex 4") << 1;
    QTest::newRow("collate on a printer without collation") << 2;
    QTest::newRow("collate already on") << 3;
    QTest::newRow("the bin in force") << 4;
}

void OutputHelperTest::changesThatLeaveTheDeviceModeAlone()
{
    QFETCH(int, change);
    FakePrinterSystem system;
    system.add("Laser");
    system.current = 0;
    TDeviceMode mode = system.modeOf("Laser");
    // DM_DUPLEX stays out of the flags, so a setter that raises it for a refused value is noticed.
    // DM_COLLATE is present only for change 3; for change 2 its absence is what makes this a
    // printer that cannot collate.
    mode.dmFields = DM_PAPERSIZE | (change == 3 ? DM_COLLATE : 0);
    mode.dmCollate = DMCOLLATE_TRUE;
    mode.dmDuplex = DMDUP_VERTICAL;
    system.SetDeviceMode(mode);
    TzbvPrinterHelper helper;
    switch (change) {
    case 0:
        helper.SetDuplexMode(0);
        break;
    case 1:
        helper.SetDuplexMode(4);
        break;
    case 2:
        helper.SetCollate(false);
        break;
    case 3:
        helper.SetCollate(true);
        break;
    default:
        // Sets the very bin the mode already names, so there is nothing to change.
        helper.SetBinName(mode.dmDefaultSource);
    }
    // The modes are compared as wholes, not just in the field the setter deals with.
    QCOMPARE(*system.DeviceMode(), mode);
    // The change that applies does raise its flag.
    helper.SetDuplexMode(DMDUP_HORIZONTAL);
    // The mode started out vertical, so horizontal is a real change. Without this check a helper
    // that ignored every call would pass all five rows.
    QCOMPARE(system.DeviceMode()->dmDuplex, DMDUP_HORIZONTAL);
    QVERIFY(system.DeviceMode()->dmFields & DM_DUPLEX);
}

void OutputHelperTest::binPaperOrientationCopies()
{
    FakePrinterSystem system;
    system.add("Laser", {DMBIN_UPPER, DMBIN_LOWER});
    system.current = 0;
    TzbvPrinterHelper helper;
    // The two numbers are the copies and then the orientation, against the order in the method's
    // name: 4 comes back in dmCopies, and 7, which is no orientation, ends as portrait.
    helper.SetBinPaperOrientationCopies(DMBIN_LOWER, DMPAPER_LEGAL, 4, 7);
    const TDeviceMode mode = *system.DeviceMode();
    QCOMPARE(mode.dmDefaultSource, DMBIN_LOWER);
    QCOMPARE(mode.dmPaperSize, DMPAPER_LEGAL);
    QCOMPARE(mode.dmOrientation, DMORIENT_PORTRAIT);
    QCOMPARE(mode.dmCopies, 4);
    QCOMPARE(helper.GetBinNameString(), QStringLiteral("Lower Tray"));
    QVERIFY(!helper.GetTractor());
    // The tractor bin is not among the two this printer lists, so GetTractor has to go by the
    // device mode and not by the list.
    helper.SetBinName(DMBIN_TRACTOR);
    QVERIFY(helper.GetTractor());
    // A bin the printer does not list shows as its first bin.
    QCOMPARE(helper.GetBinNameString(), QStringLiteral("Upper Tray"));
}

void OutputHelperTest::customForms()
{
    FakePrinterSystem system;
    system.add("Dot Matrix", {DMBIN_TRACTOR});
    system.current = 0;
    TzbvPrinterHelper helper;
    // An inch is 25,400 microns: 8.5 x 25400 = 215900 and 11 x 25400 = 279400.
    QCOMPARE(InchesToMicrons(8.5), 215900);
    QCOMPARE(InchesToMicrons(11), 279400);
    QVERIFY(!helper.PrnFormExists("Check Form"));
    // Length comes before width in the call, while the stored form holds width first. The result
    // is false although the form is added and selected, so success has to be read from the forms
    // and the device mode.
    QCOMPARE(helper.SetCustomFormSize("Check Form", 11, 8.5), false);
    QCOMPARE(system.forms().value("Check Form"), qMakePair(215900, 279400));
    // A form made here gets a number above DMPAPER_USER, and that number is what selects it in
    // dmPaperSize. It is kept to recognise the form later.
    const int number = system.DeviceMode()->dmPaperSize;
    QVERIFY(number > DMPAPER_USER);
    // Known already: only selected.
    helper.SetPaperName(DMPAPER_LETTER);
    // Selecting Letter just before makes the renewed selection visible. The 3 by 3 inches must not
    // replace the size stored under the known name.
    helper.SetCustomFormSize("Check Form", 3, 3);
    QCOMPARE(system.forms().value("Check Form"), qMakePair(215900, 279400));
    QCOMPARE(system.DeviceMode()->dmPaperSize, number);
}

void OutputHelperTest::customPaperSizeInTenthsOfMillimetres()
{
    FakePrinterSystem system;
    system.add("Dot Matrix");
    system.current = 0;
    TzbvPrinterHelper helper;
    // The device mode counts tenths of a millimetre, 254 to the inch: 11 inches give 2794 and 8.5
    // inches give 2159.
    helper.SetCustomPaperSize(11, 8.5);
    const TDeviceMode mode = *system.DeviceMode();
    QCOMPARE(mode.dmPaperSize, DMPAPER_USER);
    QCOMPARE(mode.dmPaperWidth, 2159);
    QCOMPARE(mode.dmPaperLength, 2794);
    QVERIFY(mode.dmFields & DM_PAPERLENGTH);
    // 130 inches would be 33020 tenths of a millimetre, more than the 32767 that the signed 16-bit
    // length of a Windows device mode can hold.
    QVERIFY_THROWS_EXCEPTION(Exception, helper.SetCustomPaperSize(130, 8.5));
    // The refusal has to come before anything is written, so the earlier length is still there.
    QCOMPARE(system.DeviceMode()->dmPaperLength, 2794);
}

void OutputHelperTest::printerWithoutDeviceMode()
{
    FakePrinterSystem system;
    system.add("Laser");
    system.current = 0;
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    TzbvPrinterHelper helper;
    // Comes back on the third try: no question.
    system.missingDeviceModes = 3;
    QCOMPARE(helper.GetOrientation(), DMORIENT_PORTRAIT);
    // One wait for each missing device mode shows that the helper tried again quietly and did not
    // ask.
    QCOMPARE(system.waits, 3);
    QVERIFY(prompts.prompts().isEmpty());
    // Never comes: asked after the fourth try; Retry starts over, Cancel gives up.
    system.missingDeviceModes = 100;
    prompts.expectMessage(mrRetry, "Problem initializing Printer.");
    prompts.expectMessage(mrCancel, "Problem initializing Printer.");
    try {
        helper.GetOrientation();
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Printer could not be initialized (TDeviceMode)"));
    }
    QCOMPARE(prompts.unexpectedCount(), 0);
    // The counter runs on through the test: 3 waits from the first part, 4 before the first
    // question and 5 more between Retry and the second question.
    QCOMPARE(system.waits, 3 + 4 + 5);
    prompts.expectMessage(mrCancel, "Problem initializing Printer.");
    // Unlike GetOrientation, this call reports a cancelled question in its text and raises
    // nothing.
    QCOMPARE(helper.GetDevModeSettings(),
             QStringLiteral("Could not get devmode characteristics, device mode is null."));
    SetPromptService(nullptr);
}

void OutputHelperTest::retryForeverEnds_data()
{
    QTest::addColumn<bool>("printerInstalled");
    // Road 0 sets a custom form, 1 a custom paper size and 2 the orientation.
    QTest::addColumn<int>("road");
    QTest::newRow("custom paper, no printer installed") << false << 0;
    QTest::newRow("user paper size, no printer installed") << false << 1;
    QTest::newRow("custom paper, printer without device mode") << true << 0;
    QTest::newRow("orientation, printer without device mode") << true << 2;
}

void OutputHelperTest::retryForeverEnds()
{
    QFETCH(bool, printerInstalled);
    QFETCH(int, road);
    FakePrinterSystem system;
    if (printerInstalled) {
        system.add("Dot Matrix");
        system.current = 0;
        // More missing modes than the retries can use up before AlwaysRetry raises, so the printer
        // never recovers during the test.
        system.missingDeviceModes = 1000000;
    }
    AlwaysRetry prompts;
    // Declared after the prompts, so the scope ends before the service it refers to is destroyed.
    PromptServiceScope scope(prompts);
    TzbvPrinterHelper helper;
    // Stays empty when nothing is raised, which then fails the comparison below just as the wrong
    // error would.
    QString error;
    try {
        if (road == 0)
            helper.SetCustomFormSize(QStringLiteral("Zorv850X1100"), 11, 8.5);
        else if (road == 1)
            helper.SetCustomPaperSize(11, 8.5);
        else
            helper.SetOrientation(DMORIENT_LANDSCAPE);
    } catch (const Exception &e) {
        error = e.Message();
    }
    QCOMPARE(error, zbv_printer_helper_messages::SNotInitialized);
    const QStringList asked = prompts.messageTexts();
    // At least one question shows that the user was asked at all; at most three shows that
    // constant Retry answers run into a limit.
    QVERIFY2(!asked.isEmpty() && asked.size() <= 3, qPrintable(QString::number(asked.size())));
    for (const QString &text : asked)
        QCOMPARE(text, zbv_printer_helper_messages::SProblemInitializing);
}

void OutputHelperTest::lists()
{
    FakePrinterSystem system;
    system.add("Laser", {DMBIN_UPPER});
    system.current = 0;
    TzbvPrinterHelper helper;
    QCOMPARE(helper.BinNamesList(), (QList<TNamedNumber>{{"Upper Tray", DMBIN_UPPER}}));
    QCOMPARE(helper.PaperNamesList().first(), TNamedNumber("Letter", DMPAPER_LETTER));
    QCOMPARE(helper.ResolutionsList(), (QStringList{"300 by 300", "600 by 600"}));
    system.add("Plotter", {});
    system.current = 1;
    QVERIFY(helper.BinNamesList().isEmpty());
    // The rule of showing the first bin for an unlisted one has no bin to show here, so the name
    // is empty.
    QCOMPARE(helper.GetBinNameString(), QString());
}

// Nothing here shows a widget, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(OutputHelperTest)
#include "tst_output_helper.moc"
