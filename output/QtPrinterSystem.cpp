/*
 * Answers questions about printers and applies print settings by combining the program's Printer()
 * object, which holds the current printer, with Qt's QPrinterInfo for the installed ones. The
 * program's PDF printer gets answers of its own, since isPdf() steers it past the QPrinterInfo
 * queries. Settings are kept as one device mode per printer name in m_modes; setting or resetting
 * a mode stores it and passes it to apply(), which translates it for the QPrinter. Selecting a
 * printer applies its stored mode again. Custom forms in m_forms reach the QPrinter through the
 * paper numbers that Capabilities() hands out.
 */
#include "output/QtPrinterSystem.h"

#include "platform/core/Exception.h"
#include "platform/ui/Printers.h"

#include <QFontDatabase>
#include <QPageSize>
#include <QPrinterInfo>
#include <QThread>

using namespace devmode;

namespace output {

namespace {

/// Device-mode bins and Qt's paper sources, one table both ways.
const QList<QPair<int, QPrinter::PaperSource>> &binTable()
{
    // Built on the first call and then shared. Both lookups walk it from the top and stop at the
    // first match, so if two rows ever share a bin or a source, the upper one wins.
    static const QList<QPair<int, QPrinter::PaperSource>> table = {
        {DMBIN_UPPER, QPrinter::Upper},
        {DMBIN_LOWER, QPrinter::Lower},
        {DMBIN_MIDDLE, QPrinter::Middle},
        {DMBIN_MANUAL, QPrinter::Manual},
        {DMBIN_ENVELOPE, QPrinter::Envelope},
        {DMBIN_ENVMANUAL, QPrinter::EnvelopeManual},
        {DMBIN_AUTO, QPrinter::Auto},
        {DMBIN_TRACTOR, QPrinter::Tractor},
        {DMBIN_SMALLFMT, QPrinter::SmallFormat},
        {DMBIN_LARGEFMT, QPrinter::LargeFormat},
        {DMBIN_LARGECAPACITY, QPrinter::LargeCapacity},
        {DMBIN_CASSETTE, QPrinter::Cassette},
        {DMBIN_FORMSOURCE, QPrinter::FormSource},
    };
    return table;
}

/// Numbers for papers outside the standard table start above the user-defined one.
constexpr int FirstCustomPaper = DMPAPER_USER + 1;

} // namespace

QPrinter::PaperSource PaperSourceOfBin(int Bin)
{
    for (const auto &[bin, source] : binTable())
        if (bin == Bin)
            return source;
    // A bin without a row, such as a driver's own tray number, falls back to automatic choice.
    return QPrinter::Auto;
}

int BinOfPaperSource(QPrinter::PaperSource Source)
{
    for (const auto &[bin, source] : binTable())
        if (source == Source)
            return bin;
    // A source without a row, such as QPrinter::CustomSource, becomes the automatic bin, so it
    // does not survive a round trip through the two functions.
    return DMBIN_AUTO;
}

QPrinter::DuplexMode DuplexOfMode(int Mode)
{
    switch (Mode) {
    // Vertical means the pages turn on the long edge, horizontal on the short edge: 2 gives
    // DuplexLongSide and 3 gives DuplexShortSide.
    case DMDUP_VERTICAL:
        return QPrinter::DuplexLongSide;
    case DMDUP_HORIZONTAL:
        return QPrinter::DuplexShortSide;
    default:
        return QPrinter::DuplexNone;
    }
}

int ModeOfDuplex(QPrinter::DuplexMode Duplex)
{
    switch (Duplex) {
    case QPrinter::DuplexLongSide:
        return DMDUP_VERTICAL;
    case QPrinter::DuplexShortSide:
        return DMDUP_HORIZONTAL;
    // DuplexAuto has no device-mode number and is stored as simplex too.
    default:
        return DMDUP_SIMPLEX;
    }
}

bool TQtPrinterSystem::HasSystemPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool TQtPrinterSystem::isPdf(const QString &Printer) const
{
    // The name is matched without regard to case, but an installed printer with exactly this name
    // takes precedence and is treated as a real one. An empty PDF name matches nothing, not even
    // an empty Printer.
    const QString pdf = LogicalPdfPrinter().Name;
    return !pdf.isEmpty() && Printer.compare(pdf, Qt::CaseInsensitive) == 0 &&
           !QPrinterInfo::availablePrinterNames().contains(Printer);
}

QStringList TQtPrinterSystem::Printers() const
{
    return Printer()->Printers();
}

QString TQtPrinterSystem::DefaultPrinterName() const
{
    const QString system = QPrinterInfo::defaultPrinterName();
    // With printers installed but none marked as default, the empty name is returned as it is; the
    // PDF printer steps in only when there is no printer at all.
    if (!system.isEmpty() || HasSystemPrinter())
        return system;
    return LogicalPdfPrinter().Name;
}

int TQtPrinterSystem::PrinterIndex() const
{
    return Printer()->PrinterIndex();
}

void TQtPrinterSystem::SetPrinterIndex(int Index)
{
    TPrinter *printer = Printer();
    // Index -1 asks for the default printer. When the system has neither a default nor any
    // printer, the PDF printer is selected by name instead.
    if (Index == -1 && QPrinterInfo::defaultPrinterName().isEmpty() &&
        !LogicalPdfPrinter().Name.isEmpty() && !HasSystemPrinter()) {
        printer->SetPrinterName(LogicalPdfPrinter().Name);
    } else {
        printer->SetPrinterIndex(Index);
    }
    // The name is read back after the switch because the index alone does not tell which mode to
    // use. A printer without a stored mode is left as the selection made it.
    const QString name = printer->PrinterName();
    if (m_modes.contains(name))
        apply(m_modes.value(name));
}

std::optional<TDeviceMode> TQtPrinterSystem::DeviceMode()
{
    const QString name = Printer()->PrinterName();
    if (name.isEmpty() || PrinterIndex() < 0)
        return std::nullopt;
    // Defaults are worked out on the first request and kept, so later calls return the same
    // settings. They are only stored here, not applied to the QPrinter.
    if (!m_modes.contains(name))
        m_modes.insert(name, defaults(name));
    return m_modes.value(name);
}

void TQtPrinterSystem::SetDeviceMode(const TDeviceMode &Mode)
{
    const QString name = Printer()->PrinterName();
    if (name.isEmpty())
        return;
    // Stored under the printer's name as well as applied, so that SetPrinterIndex can bring the
    // mode back after a switch to another printer.
    m_modes.insert(name, Mode);
    apply(Mode);
}

void TQtPrinterSystem::ResetDeviceMode()
{
    const QString name = Printer()->PrinterName();
    if (name.isEmpty())
        return;
    m_modes.insert(name, defaults(name));
    apply(m_modes.value(name));
}

TDeviceMode TQtPrinterSystem::defaults(const QString &PrinterName) const
{
    TDeviceMode mode;
    mode.DeviceName = PrinterName;
    // Marks which members of the mode carry a value, including those left at their initial value
    // below.
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX |
                    DM_YRESOLUTION | DM_COLLATE;
    // Letter stays in force for the PDF printer and for a printer whose default page size matches
    // no standard paper.
    mode.dmPaperSize = DMPAPER_LETTER;
    if (isPdf(PrinterName)) {
        mode.dmYResolution = Printer()->QtPrinter()->resolution();
        return mode;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(PrinterName);
    const QSizeF size = info.defaultPageSize().size(QPageSize::Millimeter);
    if (const TPaper *paper = PaperBySize(size.width(), size.height()))
        mode.dmPaperSize = paper->Number;
    mode.dmDuplex = ModeOfDuplex(info.defaultDuplexMode());
    mode.dmYResolution = Printer()->QtPrinter()->resolution();
    return mode;
}

void TQtPrinterSystem::apply(const TDeviceMode &Mode) const
{
    QPrinter *printer = Printer()->QtPrinter();
    // User-defined sizes are in tenths of a millimetre: a width of 2100 becomes 210.0 mm. Without
    // both measurements the number is looked up like any other.
    if (Mode.dmPaperSize == DMPAPER_USER && Mode.dmPaperWidth > 0 && Mode.dmPaperLength > 0) {
        printer->setPageSize(QPageSize(QSizeF(Mode.dmPaperWidth / 10.0, Mode.dmPaperLength / 10.0),
                                       QPageSize::Millimeter));
    } else if (const TPaper *paper = PaperByNumber(Mode.dmPaperSize)) {
        printer->setPageSize(
            QPageSize(QSizeF(paper->WidthMm, paper->HeightMm), QPageSize::Millimeter, paper->Name));
    } else if (Mode.dmPaperSize >= FirstCustomPaper) {
        // Numbers above the user-defined one mean something only within the list Capabilities()
        // builds for the current printer, so the number is first turned back into a name. A form
        // of that name is preferred to a page size of the printer. Form sizes are in micrometres:
        // 210000 becomes 210.0 mm.
        for (const TNamedNumber &entry : Capabilities().Papers) {
            if (entry.second != Mode.dmPaperSize)
                continue;
            const auto form = m_forms.constFind(entry.first);
            if (form != m_forms.constEnd())
                printer->setPageSize(QPageSize(QSizeF(form->first / 1000.0, form->second / 1000.0),
                                               QPageSize::Millimeter, entry.first));
            else
                for (const QPageSize &size :
                     QPrinterInfo::printerInfo(Printer()->PrinterName()).supportedPageSizes())
                    if (size.name() == entry.first)
                        printer->setPageSize(size);
        }
    }
    printer->setPageOrientation(Mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    // A mode with zero or negative copies still prints one.
    printer->setCopyCount(std::max(1, Mode.dmCopies));
    printer->setCollateCopies(Mode.dmCollate == DMCOLLATE_TRUE);
    // Tray and duplex are passed on only for real printers; for the PDF printer the QPrinter keeps
    // what it has.
    if (!isPdf(Printer()->PrinterName())) {
        printer->setPaperSource(PaperSourceOfBin(Mode.dmDefaultSource));
        printer->setDuplex(DuplexOfMode(Mode.dmDuplex));
    }
}

TPrinterCapabilities TQtPrinterSystem::Capabilities() const
{
    TPrinterCapabilities caps;
    const QString name = Printer()->PrinterName();
    if (name.isEmpty())
        return caps;
    if (isPdf(name)) {
        for (const TPaper &paper : StandardPapers())
            caps.Papers << TNamedNumber(paper.Name, paper.Number);
        caps.Bins << TNamedNumber(BinName(DMBIN_AUTO), DMBIN_AUTO);
        const int dpi = Printer()->QtPrinter()->resolution();
        caps.Resolutions << qMakePair(dpi, dpi);
        caps.MaxCopies = 1;
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // Sizes that match a standard paper take its number; the others are numbered upwards in
        // the order Qt lists them.
        int custom = FirstCustomPaper;
        for (const QPageSize &size : info.supportedPageSizes()) {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            const TPaper *paper = PaperBySize(mm.width(), mm.height());
            const int number = paper ? paper->Number : custom++;
            // Two of the printer's sizes can match the same standard paper; only the first is
            // listed, so a number stands for one entry.
            bool listed = false;
            for (const TNamedNumber &entry : caps.Papers)
                listed = listed || entry.second == number;
            if (!listed)
                caps.Papers << TNamedNumber(size.name(), number);
        }
        // The print system chooses the tray itself; Qt names no other on this platform.
        caps.Bins << TNamedNumber(BinName(DMBIN_AUTO), DMBIN_AUTO);
        for (const int dpi : info.supportedResolutions())
            caps.Resolutions << qMakePair(dpi, dpi);
        const QList<QPrinter::DuplexMode> duplex = info.supportedDuplexModes();
        caps.Duplex =
            duplex.contains(QPrinter::DuplexLongSide) || duplex.contains(QPrinter::DuplexShortSide);
        // The print system sets no limit of its own on copies.
        caps.MaxCopies = 999;
    }
    // Starting beyond the length of the list keeps form numbers clear of those given out above.
    // With Letter and two unmatched sizes, the sizes get FirstCustomPaper and FirstCustomPaper +
    // 1, and the first form gets FirstCustomPaper + 3.
    int custom = FirstCustomPaper + int(caps.Papers.size());
    for (auto form = m_forms.constBegin(); form != m_forms.constEnd(); ++form)
        caps.Papers << TNamedNumber(form.key(), custom++);
    return caps;
}

bool TQtPrinterSystem::Printing() const
{
    const QString name = Printer()->PrinterName();
    // The program's own job counts first, whatever the printer; after that only a real printer can
    // be busy, with work from any program.
    if (Printer()->Printing())
        return true;
    if (name.isEmpty() || isPdf(name))
        return false;
    return QPrinterInfo::printerInfo(name).state() == QPrinter::Active;
}

QString TQtPrinterSystem::Title() const
{
    return Printer()->Title();
}

void TQtPrinterSystem::SetTitle(const QString &Title)
{
    Printer()->SetTitle(Title);
}

QStringList TQtPrinterSystem::FontNames() const
{
    return QFontDatabase::families();
}

bool TQtPrinterSystem::FormExists(const QString &FormName) const
{
    return m_forms.contains(FormName);
}

void TQtPrinterSystem::AddForm(const QString &FormName, int WidthMicrons, int LengthMicrons)
{
    // A form added again under the same name replaces the earlier size.
    m_forms.insert(FormName, qMakePair(WidthMicrons, LengthMicrons));
}

void TQtPrinterSystem::Wait(int Milliseconds)
{
    // Blocks the calling thread, which handles no events until the time is up.
    QThread::msleep(ulong(Milliseconds));
}

} // namespace output
