#pragma once

// The printers of the machine as the printer routing sees them: the list of installed printers,
// which one is the program's current printer, the paper settings of that printer (kept in the
// Windows device-mode numbers the settings file stores) and what the printer can do. The program
// installs one over Qt's print support (output/QtPrinterSystem.h); tests install a scripted one.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

/// Device-mode numbers as stored in the printer settings file.
namespace devmode {
inline constexpr int DM_ORIENTATION = 0x00000001;
inline constexpr int DM_PAPERSIZE = 0x00000002;
inline constexpr int DM_PAPERLENGTH = 0x00000004;
inline constexpr int DM_PAPERWIDTH = 0x00000008;
inline constexpr int DM_COPIES = 0x00000100;
inline constexpr int DM_DEFAULTSOURCE = 0x00000200;
inline constexpr int DM_PRINTQUALITY = 0x00000400;
inline constexpr int DM_DUPLEX = 0x00001000;
inline constexpr int DM_YRESOLUTION = 0x00002000;
inline constexpr int DM_COLLATE = 0x00008000;

inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;
inline constexpr int DMDUP_SIMPLEX = 1;
inline constexpr int DMDUP_VERTICAL = 2;
inline constexpr int DMDUP_HORIZONTAL = 3;
inline constexpr int DMCOLLATE_FALSE = 0;
inline constexpr int DMCOLLATE_TRUE = 1;

inline constexpr int DMBIN_UPPER = 1;
inline constexpr int DMBIN_ONLYONE = 1;
inline constexpr int DMBIN_LOWER = 2;
inline constexpr int DMBIN_MIDDLE = 3;
inline constexpr int DMBIN_MANUAL = 4;
inline constexpr int DMBIN_ENVELOPE = 5;
inline constexpr int DMBIN_ENVMANUAL = 6;
inline constexpr int DMBIN_AUTO = 7;
inline constexpr int DMBIN_TRACTOR = 8;
inline constexpr int DMBIN_SMALLFMT = 9;
inline constexpr int DMBIN_LARGEFMT = 10;
inline constexpr int DMBIN_LARGECAPACITY = 11;
inline constexpr int DMBIN_CASSETTE = 14;
inline constexpr int DMBIN_FORMSOURCE = 15;

inline constexpr int DMPAPER_LETTER = 1;
inline constexpr int DMPAPER_LEGAL = 5;
inline constexpr int DMPAPER_A4 = 9;
inline constexpr int DMPAPER_USER = 256;

/// A standard paper of the device-mode numbering with its size in millimetres (portrait).
struct TPaper
{
    int Number = 0;
    QString Name;
    double WidthMm = 0;
    double HeightMm = 0;
};
/// The standard papers the settings file may name.
const QList<TPaper> &StandardPapers();
/// The standard paper of that number, or nullptr.
const TPaper *PaperByNumber(int Number);
/// The standard paper within half a millimetre of that size (either way round), or nullptr.
const TPaper *PaperBySize(double WidthMm, double HeightMm);
/// The name the bin numbers are listed with ("Automatically Select" for DMBIN_AUTO, ...).
QString BinName(int Bin);
} // namespace devmode

/// The fixed part of a printer's device mode that the routing reads and writes.
struct TDeviceMode
{
    QString DeviceName;
    int dmFields = 0;
    int dmOrientation = devmode::DMORIENT_PORTRAIT;
    int dmPaperSize = devmode::DMPAPER_LETTER;
    int dmPaperLength = 0;
    int dmPaperWidth = 0;
    int dmDefaultSource = devmode::DMBIN_AUTO;
    int dmCopies = 1;
    int dmPrintQuality = 0;
    int dmYResolution = 0;
    int dmDuplex = devmode::DMDUP_SIMPLEX;
    int dmCollate = devmode::DMCOLLATE_FALSE;
    bool operator==(const TDeviceMode &) const = default;
};

/// A name with its device-mode number (a bin or a paper).
using TNamedNumber = QPair<QString, int>;

/// What the current printer can do.
struct TPrinterCapabilities
{
    QList<TNamedNumber> Bins;
    QList<TNamedNumber> Papers;
    /// Horizontal and vertical dots per inch.
    QList<QPair<int, int>> Resolutions;
    bool Duplex = false;
    int MaxCopies = 1;
    bool Orientation = true;
    bool Copies = true;
};

/// The installed printers and the program's current printer.
class IPrinterSystem
{
public:
    virtual ~IPrinterSystem();
    /// The installed printers in the system's order.
    virtual QStringList Printers() const = 0;
    /// The system's default printer (empty when there is none).
    virtual QString DefaultPrinterName() const = 0;
    /// The index of the current printer in Printers(); -1 when none is selected.
    virtual int PrinterIndex() const = 0;
    /// Makes the printer at that index current (-1: the system's default printer). Raises an
    /// Exception when the index is out of range or the printer cannot be used.
    virtual void SetPrinterIndex(int Index) = 0;
    /// The current printer's device mode; none when the printer has none to give.
    virtual std::optional<TDeviceMode> DeviceMode() = 0;
    /// Applies a device mode to the current printer.
    virtual void SetDeviceMode(const TDeviceMode &Mode) = 0;
    /// Gives the current printer a fresh device mode from its driver's defaults.
    virtual void ResetDeviceMode() = 0;
    virtual TPrinterCapabilities Capabilities() const = 0;
    /// The current printer is printing a job.
    virtual bool Printing() const = 0;
    /// The title of the next print job.
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString &Title) = 0;
    /// The font families text can be printed in.
    virtual QStringList FontNames() const = 0;
    /// Whether a paper form of that name is known to the current printer.
    virtual bool FormExists(const QString &FormName) const = 0;
    /// Adds a paper form of that size in thousandths of a millimetre.
    virtual void AddForm(const QString &FormName, int WidthMicrons, int LengthMicrons) = 0;
    /// Waits before the device mode is fetched again (the printer may still be starting up).
    virtual void Wait(int Milliseconds) = 0;

    /// The current printer's name; empty when none is selected.
    QString PrinterName() const;
    /// The index of the printer of that name (case ignored), or -1.
    int IndexOfPrinter(const QString &Name) const;
};

/// The installed system (never nullptr: until one is installed, a machine without printers).
IPrinterSystem &PrinterSystem();
/// Installs a system (not owned; nullptr restores the empty one).
void SetPrinterSystem(IPrinterSystem *System);
