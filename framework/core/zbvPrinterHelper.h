#pragma once

// The paper settings of the program's current printer: read and change its device mode, ask what
// it can do, and add custom paper forms. It always works on the current printer of the installed
// printer system; whoever wants another printer selects it there first.

#include "platform/core/PrinterSystem.h"

#include <QString>
#include <QStringList>
#include <functional>

/// Messages of the helper, byte for byte.
namespace zbv_printer_helper_messages {
inline const QString SProblemInitializing = QStringLiteral("Problem initializing Printer. ");
inline const QString SNotInitialized =
    QStringLiteral("Printer could not be initialized (TDeviceMode)");
inline const QString SNoDevModeSet =
    QStringLiteral("Could not set printer properties, device mode is null.");
inline const QString SNoDevModeGet =
    QStringLiteral("Could not get devmode characteristics, device mode is null.");
inline const QString SCustomFormMissing = QStringLiteral("Error:  Custom paper form named ");
} // namespace zbv_printer_helper_messages

/// Reads and changes the current printer's device mode. A plain object; the creator frees it.
class TzbvPrinterHelper
{
public:
    TzbvPrinterHelper() = default;

    /// Fetches the current printer's name and device mode, retrying while the printer gives
    /// none: five more tries, a Retry/Cancel question after the fourth (Retry starts the tries
    /// again, at most three questions per call); raises SNotInitialized when none came.
    void GetPrinterInfo();
    /// Gives the current printer a fresh device mode from its driver's defaults.
    void ResetPrinter();

    int GetOrientation();
    void SetOrientation(int Value);
    int GetPaperName();
    void SetPaperName(int Value);
    int GetBinName();
    /// Only when the bin differs from the one in force.
    void SetBinName(int Value);
    int GetDuplexMode();
    /// 1 simplex, 2 vertical, 3 horizontal; any other value changes nothing.
    void SetDuplexMode(int Value);
    int GetResolution();
    /// The vertical resolution is the driver's; this does nothing.
    void SetResolution(int Value);
    int GetPrintQuality();
    void SetPrintQuality(int Value);
    bool GetCollate();
    /// Only when the printer declares collation and the state differs.
    void SetCollate(bool Value);
    bool SupportCollate();
    bool GetTractor();
    /// Bin, paper, copies and orientation at once (copies without raising DM_COPIES).
    void SetBinPaperOrientationCopies(int BinValue, int PaperValue, int Copies,
                                      int OrientationValue);

    bool GetDuplexSupport();
    int GetMaxCopies();
    /// Bin names with their numbers.
    QList<TNamedNumber> BinNamesList();
    /// Paper names with their numbers.
    QList<TNamedNumber> PaperNamesList();
    /// "<horizontal> by <vertical>" per resolution.
    QStringList ResolutionsList();
    /// The bin list's name of the bin in force; the first bin's name when that bin is not
    /// listed; empty without bins.
    QString GetBinNameString();

    bool PrnFormExists(const QString &FormName);
    /// Adds a form of that size in inches (stored in thousandths of a millimetre).
    void PrnAddForm(const QString &FormName, double InchLength, double InchWidth);
    /// Selects a custom paper of that size in inches, adding the form first when it is missing;
    /// raises when the printer does not then list it. Always false.
    bool SetCustomFormSize(const QString &FormName, double FHeight, double FWidth);
    /// A user-defined paper size in the device mode (tenths of a millimetre; raises when a
    /// value does not fit 16 bits).
    void SetCustomPaperSize(double FHeight, double FWidth);
    QString GetDevModeSettings();

    /// The diagnostics' receiver (none: no diagnostics).
    std::function<void(const QString &DebugString)> OnDebug;

    QString Device() const { return m_device; }

private:
    /// The device mode after GetPrinterInfo; raises SNotInitialized without one.
    TDeviceMode &mode();
    void write();
    void debug(const QString &text) const;

    QString m_device;
    std::optional<TDeviceMode> m_devMode;
};

/// Thousandths of a millimetre of a length in inches, rounded.
int InchesToMicrons(double Inches);
/// Tenths of a millimetre of a length in inches, rounded; raises when it does not fit 16 bits.
int InchesToTenthsMm(double Inches);
