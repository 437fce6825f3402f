#pragma once

// The machine's printers through Qt's print support (CUPS), with the program's own PDF printer
// listed after them. The current printer is the program's printer (Printer()); the device-mode
// numbers of the settings file are mapped to Qt's page sizes, paper sources and duplex modes in
// one place here.

#include "platform/core/PrinterSystem.h"

#include <QHash>
#include <QPrinter>

class QPageSize;

namespace output {

class TQtPrinterSystem : public IPrinterSystem
{
public:
    QStringList Printers() const override;
    /// The system's default printer; the program's PDF printer when the machine has no printer.
    QString DefaultPrinterName() const override;
    int PrinterIndex() const override;
    void SetPrinterIndex(int Index) override;
    std::optional<TDeviceMode> DeviceMode() override;
    void SetDeviceMode(const TDeviceMode &Mode) override;
    void ResetDeviceMode() override;
    TPrinterCapabilities Capabilities() const override;
    bool Printing() const override;
    QString Title() const override;
    void SetTitle(const QString &Title) override;
    QStringList FontNames() const override;
    bool FormExists(const QString &FormName) const override;
    void AddForm(const QString &FormName, int WidthMicrons, int LengthMicrons) override;
    void Wait(int Milliseconds) override;

    /// Whether the machine has a printer of its own (not counting the program's PDF printer).
    static bool HasSystemPrinter();

private:
    TDeviceMode defaults(const QString &Printer) const;
    void apply(const TDeviceMode &Mode) const;
    bool isPdf(const QString &Printer) const;

    QHash<QString, TDeviceMode> m_modes;
    /// Custom paper forms by name (micrometres, width then length).
    QHash<QString, QPair<int, int>> m_forms;
};

/// The Qt paper source of a device-mode bin number, and back.
QPrinter::PaperSource PaperSourceOfBin(int Bin);
int BinOfPaperSource(QPrinter::PaperSource Source);
/// The Qt duplex mode of a device-mode duplex number (1, 2, 3), and back.
QPrinter::DuplexMode DuplexOfMode(int Mode);
int ModeOfDuplex(QPrinter::DuplexMode Duplex);

} // namespace output
