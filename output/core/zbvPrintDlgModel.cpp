/*
 * Holds the state and rules behind a printer settings dialog, where a record of the component's
 * table keeps the settings of a job type. PrepareDialog must run first: it notes the savepoint and
 * printer that Cancel goes back to, then shows a job type. SetJobType finds or creates the record
 * and picks its printer; ChoosePrinter reloads the lists and visible groups from that printer.
 * Edits stay in the open record until Ok, CopyToAll or a change of job type posts it.
 */
#include "output/core/zbvPrintDlgModel.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"

#include <algorithm>

namespace dlgmsg = zbv_printdlg_messages;
using namespace devmode;

namespace output {

// Tries the device mode's bin, then DMBIN_AUTO, then DMBIN_UPPER, then the first listed: bins 300
// and DMBIN_AUTO with a device mode bin of 15 give DMBIN_AUTO. A single bin wins whatever the
// device mode says.
int DefaultBin(const QList<int> &Bins, int DeviceModeBin)
{
    if (Bins.isEmpty())
        return 0;
    if (Bins.size() == 1)
        return Bins.first();
    for (const int wanted : {DeviceModeBin, DMBIN_AUTO, DMBIN_UPPER})
        if (Bins.contains(wanted))
            return wanted;
    return Bins.first();
}

TzbvPrintDlgModel::TzbvPrintDlgModel(TzbvPrinter &Component) : m_component(Component) {}

TClientDataSet *TzbvPrintDlgModel::Table() const
{
    return m_component.PrinterCDS();
}

TField *TzbvPrintDlgModel::Field(const QString &FieldName) const
{
    return Table()->FieldByName(FieldName);
}

// An insert in progress must stay one, so Edit is called only when the record is in neither state.
void TzbvPrintDlgModel::edit()
{
    TClientDataSet *table = Table();
    if (table->State() != dsEdit && table->State() != dsInsert)
        table->Edit();
}

void TzbvPrintDlgModel::SetValue(const QString &FieldName, const Variant &Value)
{
    edit();
    Field(FieldName)->SetValue(Value);
}

void TzbvPrintDlgModel::PrepareDialog(const TzbvPrinterListItem &Item)
{
    IPrinterSystem &system = PrinterSystem();
    // While this is set, ChooseJobType does nothing, so a selection event during set-up cannot
    // switch the job type.
    m_setup = true;
    // These notes are taken before SetJobType, which may insert a record and switch the printer.
    m_savePoint = Table()->ChangeCount();
    m_startPrinterIndex = system.PrinterIndex();
    m_startDeviceMode = system.DeviceMode();
    m_printers = system.Printers();
    m_jobTypes.clear();
    for (int i = 0; i < m_component.PrinterList.Count(); ++i)
        m_jobTypes << m_component.PrinterList.Items(i).JobType;
    std::sort(m_jobTypes.begin(), m_jobTypes.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    SetJobType(Item);
    m_setup = false;
}

void TzbvPrintDlgModel::SetJobType(const TzbvPrinterListItem &Item)
{
    // Set first, because DefaultAdjust, ChoosePrinter and SetDefaultValues below read m_selected.
    m_selected = Item;
    TClientDataSet *table = Table();
    if (!table->Locate(QStringLiteral("JobType"), Variant(Item.JobType), {})) {
        table->Insert();
        Field(QStringLiteral("JobType"))->SetAsString(Item.JobType);
        Field(QStringLiteral("Integer1"))->SetAsInteger(0);
        DefaultAdjust();
    }
    IPrinterSystem &system = PrinterSystem();
    const QString stored = Field(QStringLiteral("PrinterName"))->AsString();
    // A stored printer the system does not list gives way to the default one, with fresh settings;
    // a listed one keeps its stored values.
    if (system.IndexOfPrinter(stored) < 0) {
        edit();
        const QString fallback = system.DefaultPrinterName();
        if (!fallback.isEmpty()) {
            // The printer comes first: SetDefaultValues uses the bins, fonts and device mode of
            // the printer now selected.
            ChoosePrinter(fallback);
            SetDefaultValues();
        }
    } else {
        ChoosePrinter(stored);
    }
    // Needed for the case without a default printer, where ChoosePrinter has not run.
    setGroupVisibility(Item);
}

void TzbvPrintDlgModel::SetDefaultValues()
{
    edit();
    TzbvPrinterHelper &helper = m_component.PrinterHelper();
    Field(QStringLiteral("Orientation"))->SetAsInteger(DMORIENT_PORTRAIT);
    Field(QStringLiteral("PaperSize"))->SetAsInteger(helper.GetPaperName());
    if (!m_binNumbers.isEmpty()) {
        int bin = 0;
        // If the helper cannot name a bin, 0 is asked for and DefaultBin finds a substitute when
        // the list lacks it.
        try {
            bin = helper.GetBinName();
        } catch (const Exception &) {
            bin = 0;
        }
        Field(QStringLiteral("PaperSource"))->SetAsInteger(DefaultBin(m_binNumbers, bin));
    }
    Field(QStringLiteral("DuplexMode"))->SetAsInteger(DMDUP_SIMPLEX);
    Field(QStringLiteral("ResolutionMode"))->SetAsInteger(helper.GetResolution());
    const std::optional<TDeviceMode> mode = PrinterSystem().DeviceMode();
    Field(QStringLiteral("Copies"))->SetAsInteger(mode ? mode->dmCopies : 1);
    if (m_selected.ShowFont) {
        // The job type brings two default fonts, chosen by GetTractor. A name the printer does not
        // list gives way to the first of the sorted list, but an empty list leaves it alone.
        const TPrinterFont &font =
            helper.GetTractor() ? m_selected.DefaultDMFont : m_selected.DefaultLaserFont;
        Field(QStringLiteral("Font"))->SetAsInteger(font.Size);
        const QStringList &fonts = m_choices.Fonts;
        Field(QStringLiteral("Text1"))
            ->SetAsString(fonts.contains(font.Name) || fonts.isEmpty() ? font.Name : fonts.first());
    }
}

// Orientation, copies and duplex need both the job type's flag and the printer's support; the
// other groups follow the flag alone. The capabilities are those of the selected printer, so call
// this after switching.
void TzbvPrintDlgModel::setGroupVisibility(const TzbvPrinterListItem &Item)
{
    const TPrinterCapabilities caps = PrinterSystem().Capabilities();
    TzbvPrinterHelper &helper = m_component.PrinterHelper();
    m_groups.Source = Item.ShowSource;
    m_groups.Size = Item.ShowSize;
    m_groups.Orientation = Item.ShowOrientation && caps.Orientation;
    m_groups.Copies = Item.ShowCopies && caps.Copies;
    m_groups.MaxCopies = std::max(1, caps.MaxCopies);
    m_groups.Resolution = Item.ShowResolution;
    bool duplex = false;
    try {
        duplex = helper.GetDuplexSupport();
    } catch (const Exception &) {
        duplex = false;
    }
    m_groups.Duplex = Item.ShowDuplex && duplex;
    m_groups.Test = Item.ShowTest;
    m_groups.Adjust = Item.ShowAdjust;
    m_groups.Font = Item.ShowFont;
}

void TzbvPrintDlgModel::ChooseJobType(const QString &JobType)
{
    if (m_setup || JobType.isEmpty())
        return;
    TClientDataSet *table = Table();
    // Posted before SetJobType moves to another record, so the edits of the old one are kept.
    if (table->IsEditing())
        table->Post();
    const TzbvPrinterListItem *item = m_component.PrinterList.ItemByName(JobType);
    if (item)
        SetJobType(*item);
}

void TzbvPrintDlgModel::ChoosePrinter(const QString &PrinterName)
{
    IPrinterSystem &system = PrinterSystem();
    // Writing only a changed name keeps a mere change of job type from putting the record into
    // edit.
    if (Field(QStringLiteral("PrinterName"))->AsString() != PrinterName)
        SetValue(QStringLiteral("PrinterName"), Variant(PrinterName));
    const int index = system.IndexOfPrinter(PrinterName);
    if (index >= 0)
        system.SetPrinterIndex(index);
    try {
        m_component.PrinterHelper().ResetPrinter();
    } catch (const Exception &) {
        // The lists stay empty for a printer that gives no device mode.
    }
    refreshChoices();
    setGroupVisibility(m_selected);
}

void TzbvPrintDlgModel::refreshChoices()
{
    const TPrinterCapabilities caps = PrinterSystem().Capabilities();
    m_choices.Papers = caps.Papers;
    m_choices.Bins = caps.Bins;
    m_binNumbers.clear();
    for (const TNamedNumber &bin : caps.Bins)
        m_binNumbers << bin.second;
    // A pair of 600 and 300 shows as "600 by 300" and stores 300.
    m_choices.Resolutions.clear();
    // Each entry stores its vertical resolution, the value a new record takes from the device
    // mode, so the list shows what the record holds.
    for (const auto &[horizontal, vertical] : caps.Resolutions)
        m_choices.Resolutions << TNamedNumber(QString::number(horizontal) + QStringLiteral(" by ") +
                                                  QString::number(vertical),
                                              vertical);
    m_choices.Fonts = PrinterSystem().FontNames();
    std::sort(m_choices.Fonts.begin(), m_choices.Fonts.end());
}

void TzbvPrintDlgModel::DefaultAdjust()
{
    edit();
    TField *top = Field(QStringLiteral("Top"));
    TField *left = Field(QStringLiteral("Left"));
    // A handler replaces the zero offsets entirely and writes into the two fields itself, which
    // the edit state opened above allows.
    if (m_component.OnDefaultAdjust) {
        m_component.OnDefaultAdjust(Field(QStringLiteral("JobType"))->AsString(), top, left,
                                    m_selected, Table());
        return;
    }
    top->SetAsFloat(0);
    left->SetAsFloat(0);
}

void TzbvPrintDlgModel::TestPrint()
{
    if (m_component.OnTestPrint)
        m_component.OnTestPrint(Field(QStringLiteral("JobType"))->AsString(),
                                Field(QStringLiteral("Top")), Field(QStringLiteral("Left")),
                                m_selected, Table());
}

void TzbvPrintDlgModel::SetFont(const QString &Name, int Size)
{
    edit();
    Field(QStringLiteral("Text1"))->SetAsString(Name);
    Field(QStringLiteral("Font"))->SetAsInteger(Size);
}

bool TzbvPrintDlgModel::CopyToAll()
{
    if (MessageDlg(dlgmsg::SCopyToAllQuestion, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) !=
        mrYes)
        return false;
    TClientDataSet *table = Table();
    if (table->IsEditing())
        table->Post();
    const QString shown = m_selected.JobType;
    // Copied out by field index, since the shown record is deleted with the rest below.
    QList<Variant> buffer;
    for (int i = 0; i < table->FieldCount(); ++i)
        buffer << table->Fields()[i]->Value();
    {
        table->DisableControls();
        // Turns the controls back on even if a step in this block throws.
        const th::ScopeGuard enable([table] { table->EnableControls(); });
        table->First();
        // There is no Next here: the loop relies on Delete bringing the following row under the
        // cursor.
        while (!table->Eof())
            table->Delete();
        for (const QString &jobType : m_jobTypes) {
            const TzbvPrinterListItem *item = m_component.PrinterList.ItemByName(jobType);
            // Settings whose group a job type does not show are cleared, not copied: without
            // ShowDuplex its DuplexMode stays empty.
            const auto hidden = [item](const QString &name) {
                return (name == QLatin1String("Orientation") && !item->ShowOrientation) ||
                       (name == QLatin1String("PaperSize") && !item->ShowSize) ||
                       (name == QLatin1String("PaperSource") && !item->ShowSource) ||
                       (name == QLatin1String("Copies") && !item->ShowCopies) ||
                       (name == QLatin1String("DuplexMode") && !item->ShowDuplex) ||
                       (name == QLatin1String("ResolutionMode") && !item->ShowResolution);
            };
            table->Insert();
            for (int i = 0; i < table->FieldCount(); ++i) {
                TField *field = table->Fields()[i];
                if (field->FieldName() == QLatin1String("JobType"))
                    field->SetAsString(jobType);
                else if (hidden(field->FieldName()))
                    field->Clear();
                else
                    field->SetValue(buffer[i]);
            }
            table->Post();
        }
        table->Locate(QStringLiteral("JobType"), Variant(shown), {});
    }
    ShowMessage(dlgmsg::SCopied);
    return true;
}

void TzbvPrintDlgModel::Cancel()
{
    TClientDataSet *table = Table();
    // The open edit is dropped first, then the changes posted since PrepareDialog are rolled back,
    // those of CopyToAll included.
    if (table->IsEditing())
        table->Cancel();
    table->SetSavePoint(m_savePoint);
    IPrinterSystem &system = PrinterSystem();
    try {
        // The printer goes back before the device mode, which was read with that printer selected.
        if (system.PrinterIndex() != m_startPrinterIndex) {
            system.SetPrinterIndex(m_startPrinterIndex);
        }
        if (m_startDeviceMode)
            system.SetDeviceMode(*m_startDeviceMode);
    } catch (const Exception &) {
        // The printer of the start went away while the dialog was open.
    }
}

// Only the record is posted; the printer picked in the dialog stays selected in the system.
void TzbvPrintDlgModel::Ok()
{
    TClientDataSet *table = Table();
    if (table->IsEditing())
        table->Post();
}

} // namespace output
