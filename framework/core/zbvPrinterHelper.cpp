/*
 * Edits the current printer's settings in a cycle of fetch, change and write. mode() reloads
 * m_devMode from the printer system and returns a reference into that copy; a setter changes a
 * member, raises its dmFields bit to mark it as set, and write() hands the copy back. Another
 * fetch before write() replaces the copy and loses the edits. A fetch may put a question to the
 * user and raises when no device mode comes, so even plain getters can do both.
 */
#include "framework/core/zbvPrinterHelper.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"

#include <cmath>
#include <limits>

using namespace devmode;
namespace helpermsg = zbv_printer_helper_messages;

int InchesToMicrons(double Inches)
{
    // One inch is 25.4 mm, so 8.5 inches give 215900.
    return int(std::lround(Inches * 25.4 * 1000));
}

int InchesToTenthsMm(double Inches)
{
    const long value = std::lround(Inches * 254);
    // Paper sizes in a Windows DEVMODE are 16-bit: 8.5 inches give 2159, and 129 inches give
    // 32766, just under the limit of 32767.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw Exception(QStringLiteral("Range check error"));
    return int(value);
}

void TzbvPrinterHelper::debug(const QString &text) const
{
    if (OnDebug)
        OnDebug(text);
}

void TzbvPrinterHelper::GetPrinterInfo()
{
    IPrinterSystem &system = PrinterSystem();
    m_device = system.PrinterName();
    m_devMode = system.DeviceMode();
    // A printer that never answers must not keep the user (or an unattended run that answers
    // every question with its default, Retry) in the question for ever.
    constexpr int maxQuestions = 3;
    int questions = 0;
    int tries = 0;
    // After Cancel, tries stays at 4, so one last attempt follows, five in all. Retry sets it back
    // to 0; with three Retry answers the rounds run 4, 4, 4 and then 5 attempts, 17 in total,
    // because the last round asks nothing.
    while (!m_devMode && tries < 5) {
        ++tries;
        system.Wait(250);
        const int index = system.PrinterIndex();
        try {
            system.SetPrinterIndex(index);
        } catch (const Exception &) {
            // The fetch below says whether the printer came back.
        }
        m_device = system.PrinterName();
        m_devMode = system.DeviceMode();
        if (!m_devMode && tries == 4 && questions < maxQuestions) {
            ++questions;
            if (MessageDlg(helpermsg::SProblemInitializing, mtWarning,
                           TMsgDlgButtons(mbCancel | mbRetry)) == mrRetry)
                tries = 0;
        }
    }
    if (!m_devMode)
        throw Exception(helpermsg::SNotInitialized);
}

void TzbvPrinterHelper::ResetPrinter()
{
    PrinterSystem().ResetDeviceMode();
    // The fetch replaces m_devMode, which would otherwise still hold the settings from before the
    // reset.
    GetPrinterInfo();
}

TDeviceMode &TzbvPrinterHelper::mode()
{
    GetPrinterInfo();
    // Never empty here, because GetPrinterInfo has thrown in that case.
    return *m_devMode;
}

void TzbvPrinterHelper::write()
{
    PrinterSystem().SetDeviceMode(*m_devMode);
}

int TzbvPrinterHelper::GetOrientation()
{
    return mode().dmOrientation;
}

void TzbvPrinterHelper::SetOrientation(int Value)
{
    TDeviceMode &dm = mode();
    // Any value other than landscape, even an unknown one, becomes portrait.
    dm.dmOrientation = Value == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmFields |= DM_ORIENTATION;
    write();
}

int TzbvPrinterHelper::GetPaperName()
{
    return mode().dmPaperSize;
}

void TzbvPrinterHelper::SetPaperName(int Value)
{
    TDeviceMode &dm = mode();
    // Despite the method's name, Value is a paper number, such as the second member of a
    // PaperNamesList entry.
    dm.dmPaperSize = Value;
    dm.dmFields |= DM_PAPERSIZE;
    write();
}

int TzbvPrinterHelper::GetBinName()
{
    return mode().dmDefaultSource;
}

void TzbvPrinterHelper::SetBinName(int Value)
{
    TDeviceMode &dm = mode();
    if (dm.dmDefaultSource == Value)
        return;
    dm.dmDefaultSource = Value;
    dm.dmFields |= DM_DEFAULTSOURCE;
    write();
}

int TzbvPrinterHelper::GetDuplexMode()
{
    return mode().dmDuplex;
}

void TzbvPrinterHelper::SetDuplexMode(int Value)
{
    // Tested before mode(), so a value out of range does not even cause a fetch.
    if (Value < DMDUP_SIMPLEX || Value > DMDUP_HORIZONTAL)
        return;
    TDeviceMode &dm = mode();
    dm.dmDuplex = Value;
    dm.dmFields |= DM_DUPLEX;
    write();
}

int TzbvPrinterHelper::GetResolution()
{
    return mode().dmYResolution;
}

void TzbvPrinterHelper::SetResolution(int) {}

int TzbvPrinterHelper::GetPrintQuality()
{
    return mode().dmPrintQuality;
}

void TzbvPrinterHelper::SetPrintQuality(int Value)
{
    TDeviceMode &dm = mode();
    // Only the low 16 bits are kept: 600 stays 600, while 65532 becomes -4.
    dm.dmPrintQuality = qint16(Value);
    dm.dmFields |= DM_PRINTQUALITY;
    write();
}

bool TzbvPrinterHelper::GetCollate()
{
    return mode().dmCollate == DMCOLLATE_TRUE;
}

bool TzbvPrinterHelper::SupportCollate()
{
    return (mode().dmFields & DM_COLLATE) != 0;
}

void TzbvPrinterHelper::SetCollate(bool Value)
{
    // Both tests can fetch the device mode again, so dm is taken only afterwards, from the newest
    // copy.
    if (!SupportCollate() || GetCollate() == Value)
        return;
    TDeviceMode &dm = mode();
    dm.dmCollate = Value ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm.dmFields |= DM_COLLATE;
    write();
}

bool TzbvPrinterHelper::GetTractor()
{
    return mode().dmDefaultSource == DMBIN_TRACTOR;
}

void TzbvPrinterHelper::SetBinPaperOrientationCopies(int BinValue, int PaperValue, int Copies,
                                                     int OrientationValue)
{
    // One fetch and one write cover the four settings, where single setters would repeat both for
    // each.
    GetPrinterInfo();
    if (!m_devMode) {
        debug(helpermsg::SNoDevModeSet);
        return;
    }
    TDeviceMode &dm = *m_devMode;
    dm.dmDefaultSource = BinValue;
    dm.dmPaperSize = PaperValue;
    dm.dmOrientation =
        OrientationValue == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE;
    dm.dmCopies = Copies;
    write();
}

bool TzbvPrinterHelper::GetDuplexSupport()
{
    // Fetched for its check: a printer without a device mode raises here, before its capabilities
    // are asked.
    GetPrinterInfo();
    return PrinterSystem().Capabilities().Duplex;
}

int TzbvPrinterHelper::GetMaxCopies()
{
    GetPrinterInfo();
    return PrinterSystem().Capabilities().MaxCopies;
}

QList<TNamedNumber> TzbvPrinterHelper::BinNamesList()
{
    GetPrinterInfo();
    return PrinterSystem().Capabilities().Bins;
}

QList<TNamedNumber> TzbvPrinterHelper::PaperNamesList()
{
    GetPrinterInfo();
    return PrinterSystem().Capabilities().Papers;
}

QStringList TzbvPrinterHelper::ResolutionsList()
{
    GetPrinterInfo();
    QStringList lines;
    for (const auto &[horizontal, vertical] : PrinterSystem().Capabilities().Resolutions)
        lines << QString::number(horizontal) + QStringLiteral(" by ") + QString::number(vertical);
    return lines;
}

QString TzbvPrinterHelper::GetBinNameString()
{
    try {
        const QList<TNamedNumber> bins = BinNamesList();
        if (bins.isEmpty())
            return QString();
        const int bin = GetBinName();
        for (const TNamedNumber &entry : bins)
            if (entry.second == bin)
                return entry.first;
        return bins.first().first;
    } catch (const Exception &) {
        return QString();
    }
}

bool TzbvPrinterHelper::PrnFormExists(const QString &FormName)
{
    return PrinterSystem().FormExists(FormName);
}

void TzbvPrinterHelper::PrnAddForm(const QString &FormName, double InchLength, double InchWidth)
{
    // AddForm takes width before length, the reverse of this method: length 11 and width 8.5 pass
    // 215900, then 279400.
    PrinterSystem().AddForm(FormName, InchesToMicrons(InchWidth), InchesToMicrons(InchLength));
}

bool TzbvPrinterHelper::SetCustomFormSize(const QString &FormName, double FHeight, double FWidth)
{
    // A form that already has this name is left as it is; FHeight and FWidth then go unused.
    if (!PrnFormExists(FormName))
        PrnAddForm(FormName, FHeight, FWidth);
    // The list is fetched after the form is added, so that it can include the new form. The name
    // must match exactly, case included.
    for (const TNamedNumber &paper : PaperNamesList()) {
        if (paper.first == FormName) {
            SetPaperName(paper.second);
            return false;
        }
    }
    const QChar cr(QLatin1Char('\r'));
    throw Exception(
        helpermsg::SCustomFormMissing + FormName + QStringLiteral(" not found.") + cr +
        QStringLiteral("This type of custom paper is generally only used on Dot-Matrix printers.") +
        cr +
        QStringLiteral("If this workstation is running NT, Windows 2000 or XP and the printer "
                       "server is NT, Windows2000 or XP, please try this:") +
        cr +
        QStringLiteral("Close this application.  Reboot your workstation. Run the application and "
                       "attempt to print the same report.") +
        cr +
        QStringLiteral("You should now be able to print the custom size you selected. If you have "
                       "more problems, please call support"));
}

void TzbvPrinterHelper::SetCustomPaperSize(double FHeight, double FWidth)
{
    debug(QStringLiteral("Setting custom paper size for Win 9x"));
    // Both conversions run before the reset, so a size out of range raises while the printer's
    // settings are still untouched.
    const int width = InchesToTenthsMm(FWidth);
    const int length = InchesToTenthsMm(FHeight);
    ResetPrinter();
    TDeviceMode &dm = *m_devMode;
    // DMPAPER_USER takes its size from the width and length members, so the three bits are raised
    // together; 11 by 8.5 inches become length 2794 and width 2159.
    dm.dmPaperSize = DMPAPER_USER;
    dm.dmPaperWidth = width;
    dm.dmPaperLength = length;
    dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    write();
}

QString TzbvPrinterHelper::GetDevModeSettings()
{
    // A failed fetch turns into the returned text, so asking for diagnostics does not raise.
    try {
        const TDeviceMode &dm = mode();
        return QStringLiteral("Device Name: ") + dm.DeviceName.left(32) +
               QStringLiteral(" Source: ") + QString::number(dm.dmDefaultSource) +
               QStringLiteral(" Papersize: ") + QString::number(dm.dmPaperSize);
    } catch (const Exception &) {
        return helpermsg::SNoDevModeGet;
    }
}
