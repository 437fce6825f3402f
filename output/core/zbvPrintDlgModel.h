#pragma once

// What the "Printer Setup" dialog decides, apart from its widgets: it edits the routing's
// settings table's current record (one per job type), fills its choice lists from the printer
// chosen, gives a new record its defaults and copies one set-up to every job type. The dialog
// (output/zbvPrintDlg.h) shows the model and hands it every user action.

#include "output/core/zbvPrinter.h"
#include "platform/dataset/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// Texts of the dialog, byte for byte.
namespace zbv_printdlg_messages {
inline const QString SCopyToAllQuestion =
    QStringLiteral("You are about to copy this printer setting to all job types. Continue?");
inline const QString SCopied = QStringLiteral("Printer setup was copied");
inline const QString SDebugCaption = QStringLiteral("Contents of Printer Setup File: ");
} // namespace zbv_printdlg_messages

namespace output {

/// Which parts of the dialog show for a job type on the chosen printer.
struct TzbvPrintDlgGroups
{
    bool Source = false;
    bool Size = false;
    bool Orientation = false;
    bool Copies = false;
    int MaxCopies = 1;
    bool Resolution = false;
    bool Duplex = false;
    bool Test = false;
    bool Adjust = false;
    bool Font = false;
};

/// The choice lists of the chosen printer: display text and stored value.
struct TzbvPrintDlgChoices
{
    QList<TNamedNumber> Papers;
    QList<TNamedNumber> Bins;
    QList<TNamedNumber> Resolutions;
    QStringList Fonts;
};

/// The dialog's logic over the routing's settings table.
class TzbvPrintDlgModel
{
public:
    explicit TzbvPrintDlgModel(TzbvPrinter &Component);

    bool ShowDebugButton = false;
    bool ShowCopyButton = false;
    /// The "Always Use" box and whether it (with its label) shows.
    bool AlwaysUseDefault = false;
    bool AlwaysUseVisible = true;

    /// Fills the printer and job-type lists and selects the job type.
    void PrepareDialog(const TzbvPrinterListItem &Item);
    /// Selects a job type: positions its record (a new one gets the defaults), replaces a printer
    /// that is no longer installed with the default printer.
    void SetJobType(const TzbvPrinterListItem &Item);
    /// The defaults for a new printer on the current record.
    void SetDefaultValues();
    /// The user chose a job type in the list.
    void ChooseJobType(const QString &JobType);
    /// The user chose a printer: stored in the record and made current (until Cancel).
    void ChoosePrinter(const QString &PrinterName);
    /// "Default": the adjustment handler, or Top and Left 0.
    void DefaultAdjust();
    /// "Test Print": the routing's handler, if any.
    void TestPrint();
    /// "Set Font ..." accepted with that font.
    void SetFont(const QString &Name, int Size);
    /// "Copy to All": asks, then gives every job type the current record's settings (a field the
    /// target job type hides stays empty). False when the user did not confirm.
    bool CopyToAll();
    /// Stores a value in the current record (edit mode first).
    void SetValue(const QString &FieldName, const Variant &Value);
    /// "Cancel": drops every change made since the dialog was prepared and puts the program's
    /// current printer back.
    void Cancel();
    /// "OK": posts the pending edit.
    void Ok();

    // ---- what the dialog shows
    const QStringList &Printers() const { return m_printers; }
    /// The job types, sorted.
    const QStringList &JobTypes() const { return m_jobTypes; }
    QString SelectedJobType() const { return m_selected.JobType; }
    const TzbvPrinterListItem &SelectedItem() const { return m_selected; }
    const TzbvPrintDlgGroups &Groups() const { return m_groups; }
    const TzbvPrintDlgChoices &Choices() const { return m_choices; }
    /// The bin numbers of the chosen printer.
    const QList<int> &BinNumbers() const { return m_binNumbers; }
    TClientDataSet *Table() const;
    TzbvPrinter &Component() { return m_component; }
    /// A field of the current record.
    TField *Field(const QString &FieldName) const;

private:
    void edit();
    void refreshChoices();
    void setGroupVisibility(const TzbvPrinterListItem &Item);

    TzbvPrinter &m_component;
    QStringList m_printers;
    QStringList m_jobTypes;
    TzbvPrinterListItem m_selected;
    TzbvPrintDlgGroups m_groups;
    TzbvPrintDlgChoices m_choices;
    QList<int> m_binNumbers;
    bool m_setup = true;
    int m_savePoint = 0;
    int m_startPrinterIndex = -1;
    std::optional<TDeviceMode> m_startDeviceMode;
};

/// The bin a new printer record gets: the only bin; else the device mode's bin when listed;
/// else DMBIN_AUTO when listed; else bin 1 when listed; else the first. 0 without bins.
int DefaultBin(const QList<int> &Bins, int DeviceModeBin);

} // namespace output
