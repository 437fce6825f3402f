#pragma once

// The printer routing per job type: which installed printer each job type prints on and with
// which paper settings, kept in the settings table "ZBVPrint.cds"; SetCurrentPrinter makes that
// printer the program's current printer with those settings, so whichever print engine runs next
// prints there. When a job type has no usable set-up the printer set-up dialog opens once.

#include "framework/core/PrinterRouting.h"
#include "framework/core/zbvPrinterHelper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TClientDataSet;
class TField;

/// Messages of the routing, byte for byte.
namespace zbv_printer_messages {
inline const QString SPdfNotInstalled = QStringLiteral(
    " printer is not installed.  PDF printer installation is required for this feature. ");
inline const QString SPriorJobPrinting =
    QStringLiteral("A prior print job is currently printing.  A new print job can not be "
                   "initiated until the current job is finished. ");
inline const QString SUnknownJobTypeForPrinter = QStringLiteral("Unknown Job Type for printer (");
inline const QString SUnknownJobTypeForSetup = QStringLiteral("Unknown Job Type for setup dialog");
inline const QString SNoPrintersInstalled =
    QStringLiteral("No printers are installed on this computer. Please install a printer.");
inline const QString SUnknownJobType = QStringLiteral("Unknown job type");
inline const QString SIllegalFieldName = QStringLiteral("Illegal field name");
/// "The printer configuration file could not be read." CR "The error was: " + error + CR
/// "You will have to make new printer configurations."
QString UnreadableSettingsFile(const QString &Error);
/// "Illegal folder name "<folder>" for Print Setup file."
QString IllegalFolder(const QString &Folder);
/// "Unable to save printer setup file at <file>.  The error message is: <error>"
QString UnableToSave(const QString &FileName, const QString &Error);
} // namespace zbv_printer_messages

/// Names of the routing's files and values.
namespace zbv_printer_files {
inline const QString SettingsFile = QStringLiteral("ZBVPrint.cds");
inline const QString IniFile = QStringLiteral("zbvPrinter.ini");
inline const QString DebugLogSuffix = QStringLiteral("_print_debug.txt");
inline const QString AlwaysUseSection = QStringLiteral("zbvPrintDlg\\cbAlwaysUseDefault");
inline const QString AlwaysUseKey = QStringLiteral("Checked");
inline const QString SamePrinterSection = QStringLiteral("zbvPrintDlg\\InvisiblePrinterLabel");
inline const QString SamePrinterKey = QStringLiteral("Caption");
inline const QString DefaultPdfPrinter = QStringLiteral("TallyhallPDF");
inline const QString WebServerSwitch = QStringLiteral("WEBSERVER");
} // namespace zbv_printer_files

/// A font by name and size in points.
struct TPrinterFont
{
    QString Name;
    int Size = 10;
};

/// One job type of the routing and what the set-up dialog shows for it.
struct TzbvPrinterListItem
{
    QString JobType;
    bool ShowSource = true;
    bool ShowSize = true;
    bool ShowOrientation = true;
    bool ShowCopies = true;
    bool ShowAdjust = false;
    bool ShowTest = false;
    bool ShowResolution = true;
    bool ShowDuplex = false;
    bool ShowFont = false;
    TPrinterFont DefaultDMFont{QStringLiteral("Roman 10cpi"), 10};
    TPrinterFont DefaultLaserFont{QStringLiteral("Arial"), 10};
    /// The job type, or the class name while it is empty.
    QString DisplayName() const;
};

/// The job types of a routing.
class TzbvPrinterList
{
public:
    TzbvPrinterListItem &Add(const TzbvPrinterListItem &Item);
    /// The first item whose job type equals the name ignoring case, or nullptr.
    TzbvPrinterListItem *ItemByName(const QString &JobType);
    const TzbvPrinterListItem *ItemByName(const QString &JobType) const;
    int Count() const { return int(m_items.size()); }
    const TzbvPrinterListItem &Items(int Index) const { return m_items.at(Index); }
    void Clear() { m_items.clear(); }

private:
    QList<TzbvPrinterListItem> m_items;
};

/// The eighteen job types of the main window's routing, in list order.
TzbvPrinterList MainWindowJobTypes();

/// The routing's event with a job's adjustment fields (the set-up dialog's "Default" and "Test
/// Print" buttons).
using TzbvAdjustEvent =
    std::function<void(const QString &JobType, TField *Top, TField *Left,
                       const TzbvPrinterListItem &PrinterListItem, TClientDataSet *PrinterCDS)>;

/// The switch of the routing's debug log (off at start).
bool PrinterDebugLog();
void SetPrinterDebugLog(bool On);
/// The debug log's file: the user's data folder, the program's name + "_print_debug.txt".
QString PrinterDebugLogFile();
/// Appends a line to the debug log while the switch is on.
void LogDebugMessage(const QString &Message);

namespace output {

class TzbvPrintDlgModel;

/// The printer routing component (the main window's `PrinterControl`).
class TzbvPrinter : public ::TzbvPrinter
{
public:
    /// Reads the always-use settings from the ini file; defines the settings table.
    TzbvPrinter();
    ~TzbvPrinter() override;
    TzbvPrinter(const TzbvPrinter &) = delete;
    TzbvPrinter &operator=(const TzbvPrinter &) = delete;

    // ---- properties
    bool NTBugFix = false;
    bool AlwaysUseSamePrinter = false;
    bool HideUseDefaultPrinterOption = false;
    bool AlwaysUseDefaultPrinter = false;
    bool ShowDebugButton = false;
    int HelpContext = 0;
    /// The printer of always-same mode.
    QString DefaultPrinterName;
    QString PreferredPDFPrinterName = zbv_printer_files::DefaultPdfPrinter;
    TzbvPrinterList PrinterList;
    TzbvAdjustEvent OnTestPrint;
    TzbvAdjustEvent OnDefaultAdjust;
    std::function<void(const QString &DebugString)> OnDebug;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &Value) { m_fileName = Value; }
    QString DirectoryName() const { return m_directoryName; }
    /// Ends the folder with a separator.
    void SetDirectoryName(const QString &Value);
    /// The folder of "zbvPrinter.ini": the user's configuration folder unless set; the copy in
    /// the program's folder is read while that folder has none.
    QString IniDirectory() const;
    void SetIniDirectory(const QString &Value);
    /// Re-reads the always-use settings from the ini file.
    void ReadIniSettings();

    /// Runs the set-up dialog on a model and answers whether it closed with OK (none: Cancel).
    std::function<bool(TzbvPrintDlgModel &Model)> DialogRunner;
    /// Shows the busy cursor (true) or the normal one (false).
    std::function<void(bool Busy)> OnBusyCursor;

    TClientDataSet *PrinterCDS();
    TClientDataSet *GetPrinterCDS() { return PrinterCDS(); }
    TzbvPrinterHelper &PrinterHelper() { return m_helper; }
    /// The settings file in use: DirectoryName + FileName once the table is open.
    QString SettingsFileName() const { return m_settingsFile; }

    // ---- operations
    bool SetCurrentPrinter(const QString &JobType, bool AbortOnNoPrinters) override;
    void ShowSetupDialog(const QString &JobType, bool ShowCopyButton);
    TField *FieldByName(const QString &JobType, const QString &FieldName) override;
    int GetDuplexMode() override;
    QString GetFieldValue(const QString &JobType, const QString &FieldName);
    QString GetFontName(const QString &JobType);
    int GetFontSize(const QString &JobType);
    QString GetPrinterNameForJob(const QString &JobType);
    bool SetPrinterNameForJob(const QString &JobType, const QString &PrinterName);
    bool LocatePrinterRecord(const QString &JobType);
    void SetCurrentPrinterToSomethingLegalEx();
    /// The first listed printer whose name contains the name up to " (REDIRECT" (any case);
    /// -1 when none does.
    int FindPrinterIndexForPartialPrinterName(const QString &FullPrinterName);
    /// Writes the table to its file through a temporary file that replaces it only when whole.
    void SavePrinterFile();

private:
    /// Opens the table (from the file when there is one); false when it starts empty.
    bool SetupPrinterCDS();
    void SetupDirectoryAndFileName();
    bool SetCurrentPrinterProperties();
    void WriteIniSettings();
    TzbvPrinterListItem &itemForPrinter(const QString &JobType);
    void busy(bool on);
    void defineFields();

    std::unique_ptr<TClientDataSet> m_cds;
    TzbvPrinterHelper m_helper;
    QString m_fileName;
    QString m_directoryName;
    QString m_iniDirectory;
    QString m_settingsFile;
};

/// Process-wide state of the routing: the command line's "WEBSERVER", the legal-printer step's
/// once-flag, the printer current at start and the single retry. Tests start afresh with it.
void ResetPrinterProcessState(const QStringList &Arguments);
/// Puts the printer current at start back (the program's exit); nothing under "WEBSERVER" or
/// when the start printer was unusable.
void ResetCurrentPrinterBack();
/// Between writing a settings file and replacing the old one (tests stop a save there).
void SetSettingsSaveHook(std::function<void()> Hook);

} // namespace output
