/*
 * Looks up standard papers by number or size, names paper bins, and holds the one printer system
 * the program is using. The two look-ups of IPrinterSystem are built on its virtual Printers() and
 * PrinterIndex(), so an implementation supplies just the list and the index. A file-level pointer
 * selects the system that PrinterSystem() hands out; it starts at an object that reports no
 * printers, so callers get a usable reference before anything is installed.
 */
#include "platform/core/PrinterSystem.h"

#include "platform/core/Exception.h"

#include <cmath>

namespace devmode {

const QList<TPaper> &StandardPapers()
{
    // Built on the first call and kept from then on, which is why the look-ups below can return
    // pointers into it. The order matters to PaperBySize, which takes the first match.
    static const QList<TPaper> papers = {
        {1, QStringLiteral("Letter"), 215.9, 279.4},
        {3, QStringLiteral("Tabloid"), 279.4, 431.8},
        {5, QStringLiteral("Legal"), 215.9, 355.6},
        {6, QStringLiteral("Statement"), 139.7, 215.9},
        {7, QStringLiteral("Executive"), 184.15, 266.7},
        {8, QStringLiteral("A3"), 297, 420},
        {9, QStringLiteral("A4"), 210, 297},
        {11, QStringLiteral("A5"), 148, 210},
        {12, QStringLiteral("B4 (JIS)"), 257, 364},
        {13, QStringLiteral("B5 (JIS)"), 182, 257},
        {14, QStringLiteral("Folio"), 215.9, 330.2},
        {16, QStringLiteral("10x14"), 254, 355.6},
        {19, QStringLiteral("Envelope #9"), 98.4, 225.4},
        {20, QStringLiteral("Envelope #10"), 104.8, 241.3},
        {27, QStringLiteral("Envelope DL"), 110, 220},
        {28, QStringLiteral("Envelope C5"), 162, 229},
        {30, QStringLiteral("Envelope C4"), 229, 324},
        {31, QStringLiteral("Envelope C6"), 114, 162},
        {34, QStringLiteral("Envelope B5"), 176, 250},
        {37, QStringLiteral("Envelope Monarch"), 98.4, 190.5},
        {39, QStringLiteral("US Std Fanfold"), 377.8, 279.4},
        {40, QStringLiteral("German Std Fanfold"), 215.9, 304.8},
        {41, QStringLiteral("German Legal Fanfold"), 215.9, 330.2},
    };
    return papers;
}

const TPaper *PaperByNumber(int Number)
{
    for (const TPaper &paper : StandardPapers())
        if (paper.Number == Number)
            return &paper;
    return nullptr;
}

const TPaper *PaperBySize(double WidthMm, double HeightMm)
{
    // The half millimetre is inclusive and absorbs rounded sizes: 216 x 279 finds Letter (215.9 x
    // 279.4), being off by 0.1 and 0.4.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 0.5; };
    for (const TPaper &paper : StandardPapers()) {
        // A turned sheet gives the same entry, so 297 x 210 finds A4 and the orientation is lost
        // to the caller. Of two papers with equal sizes the earlier wins: 215.9 x 330.2 gives 14,
        // not 41.
        if ((near(paper.WidthMm, WidthMm) && near(paper.HeightMm, HeightMm)) ||
            (near(paper.WidthMm, HeightMm) && near(paper.HeightMm, WidthMm)))
            return &paper;
    }
    return nullptr;
}

QString BinName(int Bin)
{
    switch (Bin) {
    // DMBIN_ONLYONE has the same value, 1, so a case of its own would be a duplicate and not
    // compile.
    case DMBIN_UPPER:
        return QStringLiteral("Upper Tray");
    case DMBIN_LOWER:
        return QStringLiteral("Lower Tray");
    case DMBIN_MIDDLE:
        return QStringLiteral("Middle Tray");
    case DMBIN_MANUAL:
        return QStringLiteral("Manual Feed");
    case DMBIN_ENVELOPE:
        return QStringLiteral("Envelope Feed");
    case DMBIN_ENVMANUAL:
        return QStringLiteral("Envelope Manual Feed");
    case DMBIN_AUTO:
        return QStringLiteral("Automatically Select");
    case DMBIN_TRACTOR:
        return QStringLiteral("Tractor Feed");
    case DMBIN_SMALLFMT:
        return QStringLiteral("Small Format");
    case DMBIN_LARGEFMT:
        return QStringLiteral("Large Format");
    case DMBIN_LARGECAPACITY:
        return QStringLiteral("Large Capacity");
    case DMBIN_CASSETTE:
        return QStringLiteral("Cassette");
    case DMBIN_FORMSOURCE:
        return QStringLiteral("Form Source");
    default:
        // A number without a name here still gets a distinct text, for example "Bin 12".
        return QStringLiteral("Bin %1").arg(Bin);
    }
}

} // namespace devmode

IPrinterSystem::~IPrinterSystem() = default;

QString IPrinterSystem::PrinterName() const
{
    const int index = PrinterIndex();
    const QStringList names = Printers();
    // The check covers both -1 for no selection and an index past the end of the list.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

int IPrinterSystem::IndexOfPrinter(const QString &Name) const
{
    const QStringList names = Printers();
    // Names that differ only in case count as equal, and the first in list order is returned.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

/// A machine without printers.
class NoPrinters : public IPrinterSystem
{
public:
    QStringList Printers() const override { return {}; }
    QString DefaultPrinterName() const override { return {}; }
    int PrinterIndex() const override { return -1; }
    void SetPrinterIndex(int Index) override
    {
        // With an empty list no real index is valid, so even 0 raises; -1 asks for the default
        // printer and is accepted without effect.
        if (Index != -1)
            throw Exception(QStringLiteral("Printer index out of range"));
    }
    std::optional<TDeviceMode> DeviceMode() override { return std::nullopt; }
    void SetDeviceMode(const TDeviceMode &) override {}
    void ResetDeviceMode() override {}
    TPrinterCapabilities Capabilities() const override { return {}; }
    bool Printing() const override { return false; }
    QString Title() const override { return m_title; }
    void SetTitle(const QString &Title) override { m_title = Title; }
    QStringList FontNames() const override { return {}; }
    bool FormExists(const QString &) const override { return false; }
    void AddForm(const QString &, int, int) override {}
    void Wait(int) override {}

private:
    // The one thing this class remembers, so a title that was set reads back.
    QString m_title;
};

NoPrinters noPrinters;
IPrinterSystem *installed = &noPrinters;

} // namespace

IPrinterSystem &PrinterSystem()
{
    return *installed;
}

void SetPrinterSystem(IPrinterSystem *System)
{
    // Mapping nullptr to the empty system keeps the pointer non-null, which PrinterSystem() relies
    // on when it dereferences it. As the system is not owned, whoever installed it must replace it
    // here before destroying it.
    installed = System ? System : &noPrinters;
}
