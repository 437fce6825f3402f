/*
 * Implements the printer interface in memory and registers itself as the program's printer system
 * while it lives. Tests fill it through add and script it by setting the public fields; `current`
 * decides which printer the mode and capability calls act on. Device modes are kept by printer
 * name, seeded from that printer's defaults at the first fetch. Counters such as busyLooks and
 * missingDeviceModes run down as the code under test asks.
 */
#pragma once

// A scripted machine of printers for the routing's tests: printers with their papers, bins,
// duplex and device modes; which is current; a busy state that clears after a number of looks;
// printers that refuse to be selected or give no device mode for a number of fetches.

#include "platform/core/PrinterSystem.h"
#include "platform/core/Exception.h"

#include <QHash>
#include <QSet>

namespace outputtest {

// What one printer offers. The paper numbers must be known to devmode::PaperByNumber, because
// Capabilities dereferences its result.
struct FakePrinter
{
    QString name;
    QList<int> bins{devmode::DMBIN_AUTO};
    QList<int> papers{devmode::DMPAPER_LETTER, devmode::DMPAPER_LEGAL, devmode::DMPAPER_A4};
    bool duplex = false;
    int maxCopies = 99;
    TDeviceMode defaults;
};

class FakePrinterSystem : public IPrinterSystem
{
public:
    FakePrinterSystem() { SetPrinterSystem(this); }
    // Clears the registration whichever object holds it, so two of these must not overlap in one
    // test.
    ~FakePrinterSystem() override { SetPrinterSystem(nullptr); }

    /// Adds a printer whose driver defaults are Letter, the given bin, simplex.
    FakePrinter &add(const QString &name, QList<int> bins = {devmode::DMBIN_AUTO},
                     bool duplex = false)
    {
        FakePrinter printer;
        printer.name = name;
        printer.bins = bins;
        printer.duplex = duplex;
        printer.defaults.DeviceName = name;
        printer.defaults.dmFields = devmode::DM_ORIENTATION | devmode::DM_PAPERSIZE |
                                    devmode::DM_DEFAULTSOURCE | devmode::DM_COPIES;
        printer.defaults.dmDefaultSource = bins.isEmpty() ? 0 : bins.first();
        printer.defaults.dmYResolution = 600;
        m_printers.append(printer);
        // The reference points into the list, so a later add may leave it dangling; finish
        // adjusting one printer before adding the next.
        return m_printers.last();
    }

    QString defaultPrinter;
    // -1 means that no printer is selected: DeviceMode then answers none and setting or resetting
    // a mode does nothing.
    int current = -1;
    /// Looks at the busy state that still answer "printing".
    mutable int busyLooks = 0;
    /// Device-mode fetches that still answer none.
    int missingDeviceModes = 0;
    // Names that SetPrinterIndex refuses with an exception although the printers are still listed.
    QSet<QString> unusable;
    QHash<QString, TDeviceMode> modes;
    QStringList fonts{QStringLiteral("Arial"), QStringLiteral("Courier New")};
    int waits = 0;

    // Copies the defaults at the first fetch, so a later change to a printer's defaults shows only
    // after ResetDeviceMode. An unknown name without a stored mode throws.
    const TDeviceMode &modeOf(const QString &name)
    {
        if (!modes.contains(name))
            modes.insert(name, printerNamed(name).defaults);
        return modes[name];
    }
    FakePrinter &printerNamed(const QString &name)
    {
        for (FakePrinter &printer : m_printers)
            if (printer.name == name)
                return printer;
        throw Exception(QStringLiteral("no fake printer ") + name);
    }

    QStringList Printers() const override
    {
        QStringList names;
        for (const FakePrinter &printer : m_printers)
            names << printer.name;
        return names;
    }
    QString DefaultPrinterName() const override { return defaultPrinter; }
    int PrinterIndex() const override { return current; }
    void SetPrinterIndex(int Index) override
    {
        // -1 asks for the default printer. The selection changes only after the checks have
        // passed, so a refused printer leaves the former one current.
        if (Index == -1)
            Index = IndexOfPrinter(defaultPrinter);
        if (Index < -1 || Index >= m_printers.size())
            throw Exception(QStringLiteral("Printer index out of range"));
        if (Index >= 0 && unusable.contains(m_printers[Index].name))
            throw Exception(QStringLiteral("Printer selected is not valid"));
        current = Index;
    }
    std::optional<TDeviceMode> DeviceMode() override
    {
        if (current < 0)
            return std::nullopt;
        // Counts down only while a printer is selected; with 2, the first two fetches answer none
        // and the third gives the mode.
        if (missingDeviceModes > 0) {
            --missingDeviceModes;
            return std::nullopt;
        }
        return modeOf(m_printers[current].name);
    }
    void SetDeviceMode(const TDeviceMode &Mode) override
    {
        if (current >= 0)
            modes[m_printers[current].name] = Mode;
    }
    void ResetDeviceMode() override
    {
        if (current >= 0)
            modes[m_printers[current].name] = m_printers[current].defaults;
    }
    TPrinterCapabilities Capabilities() const override
    {
        TPrinterCapabilities caps;
        if (current < 0)
            return caps;
        const FakePrinter &printer = m_printers[current];
        for (const int bin : printer.bins)
            caps.Bins << TNamedNumber(devmode::BinName(bin), bin);
        for (const int paper : printer.papers)
            caps.Papers << TNamedNumber(devmode::PaperByNumber(paper)->Name, paper);
        // Added forms are numbered after the printer's own papers: with three papers the first
        // form gets 303, the next 304. The hash has no fixed order, so a form's number may change
        // when another is added.
        for (auto form = m_forms.constBegin(); form != m_forms.constEnd(); ++form)
            caps.Papers << TNamedNumber(form.key(), 300 + int(caps.Papers.size()));
        caps.Resolutions = {{300, 300}, {600, 600}};
        caps.Duplex = printer.duplex;
        caps.MaxCopies = printer.maxCopies;
        return caps;
    }
    bool Printing() const override
    {
        if (busyLooks <= 0)
            return false;
        // Asking uses up a look, which is why the counter is mutable: with 2, the answers are
        // true, true, false.
        --busyLooks;
        return true;
    }
    QString Title() const override { return m_title; }
    void SetTitle(const QString &Title) override { m_title = Title; }
    QStringList FontNames() const override { return fonts; }
    bool FormExists(const QString &FormName) const override { return m_forms.contains(FormName); }
    void AddForm(const QString &FormName, int WidthMicrons, int LengthMicrons) override
    {
        m_forms.insert(FormName, qMakePair(WidthMicrons, LengthMicrons));
    }
    // Returns at once and counts the call, so waiting loops cost the tests no time.
    void Wait(int) override { ++waits; }

    QHash<QString, QPair<int, int>> forms() const { return m_forms; }

private:
    QList<FakePrinter> m_printers;
    QHash<QString, QPair<int, int>> m_forms;
    mutable QString m_title;
};

} // namespace outputtest
