/*
 * Chooses, prepares and later restores the printer for each job type of the program, from a
 * settings table with one record per job type. SetCurrentPrinter drives the work: it first makes
 * sure that a usable printer is selected, finds the job's record, selects its printer and applies
 * its paper settings, and falls back to the setup dialog when that fails. The table opens on first
 * use through PrinterCDS and goes back to disk through SavePrinterFile; the two options on default
 * printers live in a separate ini file. One process-wide state, shared by all components,
 * remembers the printer found at the start so that ResetCurrentPrinterBack can select it again.
 */
#include "output/core/zbvPrinter.h"

#include "output/core/zbvPrintDlgModel.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace routingmsg = zbv_printer_messages;
namespace routingfiles = zbv_printer_files;

QString zbv_printer_messages::UnreadableSettingsFile(const QString &Error)
{
    return QStringLiteral("The printer configuration file could not be read.\rThe error was: ") +
           Error + QStringLiteral("\rYou will have to make new printer configurations.");
}

QString zbv_printer_messages::IllegalFolder(const QString &Folder)
{
    return QStringLiteral("Illegal folder name \"") + Folder +
           QStringLiteral("\" for Print Setup file.");
}

QString zbv_printer_messages::UnableToSave(const QString &FileName, const QString &Error)
{
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a file name holding "%2" would have the error text put inside it.
    return QStringLiteral("Unable to save printer setup file at %1.  The error message is: %2")
        .arg(FileName, Error);
}

// ---------------------------------------------------------------------------------------------
// Job types

QString TzbvPrinterListItem::DisplayName() const
{
    return JobType.isEmpty() ? QStringLiteral("TzbvPrinterListItem") : JobType;
}

TzbvPrinterListItem &TzbvPrinterList::Add(const TzbvPrinterListItem &Item)
{
    // The list keeps a copy, so changes after the call must be made through the returned
    // reference, not on the argument.
    m_items.append(Item);
    return m_items.last();
}

// Ignores case and returns the first match, or null when no entry has that job type. The pointer
// refers to the entry in the list itself, so callers edit the list through it.
TzbvPrinterListItem *TzbvPrinterList::ItemByName(const QString &JobType)
{
    for (TzbvPrinterListItem &item : m_items)
        if (item.JobType.compare(JobType, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

const TzbvPrinterListItem *TzbvPrinterList::ItemByName(const QString &JobType) const
{
    // Casting const away is harmless here because the other overload only reads; its result
    // becomes a pointer to const again on return.
    return const_cast<TzbvPrinterList *>(this)->ItemByName(JobType);
}

// Builds the job type list in three steps: the fixed rows with the form font, then the numbered
// batch reports, then PDF. The flags decide which parts of the setup dialog a job type offers.
TzbvPrinterList MainWindowJobTypes()
{
    namespace jobs = zbv_printer_jobs;
    // source, size, orientation, copies, resolution, duplex, adjust, test, font
    struct Row
    {
        QString jobType;
        // Rows are filled by position and all nine flags are bool, so a changed order here still
        // compiles and silently swaps meanings. Note that adjust comes before test.
        bool source, size, orientation, copies, resolution, duplex, adjust, test, font;
    };
    const QList<Row> rows = {
        {jobs::IndividualReceipts, true, true, false, true, true, false, true, true, false},
        {jobs::Reports, true, true, true, true, true, true, false, false, false},
        {jobs::IndividualLabels, true, true, true, true, true, false, true, false, false},
        {jobs::BatchLabels, true, true, true, false, true, false, false, false, false},
        {jobs::Checks, true, true, true, false, true, false, false, false, false},
        {jobs::BatchReceipts, true, true, false, false, true, true, true, true, false},
        {jobs::FormLetters, true, true, true, false, true, false, false, false, false},
        {jobs::ScreenPrints, true, true, true, true, true, false, false, false, false},
    };
    const TPrinterFont formFont{QStringLiteral("MS Sans Serif"), 8};
    TzbvPrinterList list;
    const auto add = [&list](const Row &row, const TPrinterFont &dm, const TPrinterFont &laser) {
        TzbvPrinterListItem item;
        item.JobType = row.jobType;
        item.ShowSource = row.source;
        item.ShowSize = row.size;
        item.ShowOrientation = row.orientation;
        item.ShowCopies = row.copies;
        item.ShowResolution = row.resolution;
        item.ShowDuplex = row.duplex;
        item.ShowAdjust = row.adjust;
        item.ShowTest = row.test;
        item.ShowFont = row.font;
        item.DefaultDMFont = dm;
        item.DefaultLaserFont = laser;
        list.Add(item);
    };
    for (const Row &row : rows)
        add(row, formFont, formFont);
    // A fresh item supplies the fonts for the batch reports and PDF, so these keep the defaults of
    // the item type instead of formFont.
    const TzbvPrinterListItem defaults;
    for (int n = 1; n <= jobs::BatchReportsCount; ++n)
        add({jobs::BatchReports(n), true, true, true, true, true, false, false, false, false},
            defaults.DefaultDMFont, defaults.DefaultLaserFont);
    add({jobs::PDF, true, true, true, true, true, false, false, false, false},
        defaults.DefaultDMFont, defaults.DefaultLaserFont);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Process-wide state and the debug log

namespace {

// One instance serves the whole process, whichever TzbvPrinter object is in use.
// previousPrinterIndex is -1 until a printer is recorded and -2 when the printer found at the
// start was not usable. arguments, once set, replaces the real command line, even with an empty
// list.
struct ProcessState
{
    bool webServer = false;
    bool legalDone = false;
    int previousPrinterIndex = -1;
    QString previousCurrentPrinterName;
    std::optional<TDeviceMode> deviceMode;
    bool inRetryMode = false;
    bool debugLog = false;
    std::optional<QStringList> arguments;
    std::function<void()> saveHook;
};

ProcessState &state()
{
    // A local static is built at the first call, so the state is ready even when it is first used
    // while other static objects are being constructed.
    static ProcessState value;
    return value;
}

QStringList commandLine()
{
    if (state().arguments)
        return *state().arguments;
    // The application's arguments can only be read while an application object exists; before that
    // the list is empty and no switch is found.
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

/// The user's configuration folder, made when missing.
QString configFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return folder;
}

QString withSeparator(const QString &folder)
{
    // Either kind of slash counts as an ending: "data\" stays as it is and "data" becomes "data/".
    // An empty folder would become "/", the root, so callers must deal with empty names first.
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
               ? folder
               : folder + QLatin1Char('/');
}

} // namespace

bool PrinterDebugLog()
{
    return state().debugLog;
}

void SetPrinterDebugLog(bool On)
{
    state().debugLog = On;
}

QString PrinterDebugLogFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // completeBaseName drops only the last suffix, so a program file "app.v2.exe" gives a log name
    // that starts with "app.v2".
    const QString program = QFileInfo(Environment().programFile()).completeBaseName();
    return QDir(folder).filePath(program + routingfiles::DebugLogSuffix);
}

// Opens, appends and closes the file for each message, so earlier lines are already on disk if the
// program stops during a later printer call. A log that cannot be opened is ignored, so logging
// does not stop a print job.
void LogDebugMessage(const QString &Message)
{
    if (!state().debugLog)
        return;
    const QString fileName = PrinterDebugLogFile();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << Environment().now().toString(QStringLiteral("MM/dd hh:mm:ss")) << ' ' << Message << '\n';
}

namespace output {

// Puts everything back to its starting values except the debug log switch. Because legalDone is
// cleared, the next job looks for a usable printer again; the save hook is dropped as well and
// must be set anew.
void ResetPrinterProcessState(const QStringList &Arguments)
{
    const bool debugLog = state().debugLog;
    state() = ProcessState();
    state().arguments = Arguments;
    state().debugLog = debugLog;
}

// The hook runs inside SavePrinterFile after the data is written but before the file is committed.
// An Exception thrown from it therefore makes the save fail and leaves the old file in place.
void SetSettingsSaveHook(std::function<void()> Hook)
{
    state().saveHook = std::move(Hook);
}

void ResetCurrentPrinterBack()
{
    ProcessState &s = state();
    const bool webServer =
        commandLine().contains(routingfiles::WebServerSwitch, Qt::CaseInsensitive);
    // Restores only what was really taken over: not for the web server, not before the first
    // search for a usable printer, and not when that search marked the original printer as
    // unusable with -2.
    if (!webServer && s.legalDone && s.previousPrinterIndex != -2) {
        try {
            IPrinterSystem &system = PrinterSystem();
            // Looks the printer up by name because its index may have moved since it was recorded.
            // The device mode follows afterwards, since it belongs to the printer that is then
            // selected.
            system.SetPrinterIndex(system.IndexOfPrinter(s.previousCurrentPrinterName));
            if (s.deviceMode)
                system.SetDeviceMode(*s.deviceMode);
        } catch (const Exception &) {
            // The program is ending; a printer that went away needs no restoring.
        }
    }
    s.previousCurrentPrinterName.clear();
}

// ---------------------------------------------------------------------------------------------
// The component

TzbvPrinter::TzbvPrinter() : m_cds(std::make_unique<TClientDataSet>())
{
    m_cds->setObjectName(QStringLiteral("PrinterCDS"));
    defineFields();
    // Runs for each inserted record, before the inserting code fills its fields, so Integer1
    // starts as 0 and not as null.
    m_cds->AfterInsert = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("Integer1"))->SetAsInteger(0);
    };
    // Only the ini options are read here. The settings table stays closed until PrinterCDS is
    // first called, which leaves the caller time to set the folder and the file name.
    ReadIniSettings();
}

TzbvPrinter::~TzbvPrinter() = default;

namespace {

struct FieldSpec
{
    QString name;
    TFieldType type;
    int size;
};

/// The settings table's fields, in their order.
const QList<FieldSpec> &settingsFields()
{
    static const QList<FieldSpec> fields = [] {
        QList<FieldSpec> list{{QStringLiteral("JobType"), ftString, 255},
                              {QStringLiteral("PrinterName"), ftString, 255}};
        for (const char *name :
             {"Orientation", "PaperSize", "PaperSource", "Copies", "DuplexMode", "ResolutionMode"})
            list.append({QString::fromLatin1(name), ftInteger, 0});
        list.append({QStringLiteral("Top"), ftFloat, 0});
        list.append({QStringLiteral("Left"), ftFloat, 0});
        list.append({QStringLiteral("Font"), ftInteger, 0});
        for (int i = 1; i <= 4; ++i)
            list.append({QStringLiteral("Text%1").arg(i), ftString, 50});
        for (int i = 1; i <= 4; ++i)
            list.append({QStringLiteral("Integer%1").arg(i), ftInteger, 0});
        for (int i = 1; i <= 4; ++i)
            list.append({QStringLiteral("Float%1").arg(i), ftFloat, 0});
        return list;
    }();
    return fields;
}

/// Whether a loaded table has the settings fields, in this order and with these types.
bool hasSettingsFields(TDataSet &table)
{
    const QList<FieldSpec> &wanted = settingsFields();
    if (table.FieldCount() != wanted.size())
        return false;
    for (int i = 0; i < wanted.size(); ++i) {
        const TField *field = table.Fields()[i];
        // Sizes are compared for text fields only; the number fields are listed with size 0, which
        // says nothing about the size a loaded field reports.
        if (field->FieldName() != wanted[i].name || field->DataType() != wanted[i].type ||
            (wanted[i].type == ftString && field->Size() != wanted[i].size))
            return false;
    }
    return true;
}

} // namespace

void TzbvPrinter::defineFields()
{
    TFieldDefs &defs = m_cds->FieldDefs();
    // Definitions may be left from an earlier call or from a file that was loaded and refused, so
    // they are cleared before the list is added. JobType is the only required field, as each
    // record is found by it.
    defs.Clear();
    for (const FieldSpec &field : settingsFields())
        defs.Add(field.name, field.type, field.size, field.name == QLatin1String("JobType"));
}

void TzbvPrinter::SetDirectoryName(const QString &Value)
{
    // An empty value stays empty, which lets SetupDirectoryAndFileName choose the configuration
    // folder. Other values end in a separator because SetupPrinterCDS joins folder and file name
    // directly. Set the folder before the table opens, as the full path is worked out then.
    m_directoryName = Value.isEmpty() ? Value : withSeparator(Value);
}

QString TzbvPrinter::IniDirectory() const
{
    return m_iniDirectory.isEmpty() ? configFolder() : m_iniDirectory;
}

void TzbvPrinter::SetIniDirectory(const QString &Value)
{
    // Only stores the folder. The constructor has already read the options, so ReadIniSettings
    // must be called again for those in the new folder to take effect.
    m_iniDirectory = Value;
}

void TzbvPrinter::ReadIniSettings()
{
    QString fileName = QDir(IniDirectory()).filePath(routingfiles::IniFile);
    // The copy in the program folder is read only when no ini folder was set and the user has no
    // file yet. WriteIniSettings writes to IniDirectory, so after the first write the user's own
    // file is the one read.
    if (!QFile::exists(fileName) && m_iniDirectory.isEmpty())
        fileName = QDir(Environment().programDirectory()).filePath(routingfiles::IniFile);
    // The values are reset first, so a missing file gives false and an empty name instead of
    // keeping what was read before.
    AlwaysUseDefaultPrinter = false;
    DefaultPrinterName.clear();
    if (!QFile::exists(fileName))
        return;
    const TMemIniFile ini(fileName);
    // The comparison is exact: "TRUE" turns the option on, while "true", "1" or a missing key
    // leave it off. WriteIniSettings writes the same spelling.
    AlwaysUseDefaultPrinter =
        ini.ReadString(routingfiles::AlwaysUseSection, routingfiles::AlwaysUseKey, QString()) ==
        QLatin1String("TRUE");
    DefaultPrinterName =
        ini.ReadString(routingfiles::SamePrinterSection, routingfiles::SamePrinterKey, QString());
}

void TzbvPrinter::WriteIniSettings()
{
    TMemIniFile ini(QDir(IniDirectory()).filePath(routingfiles::IniFile));
    ini.WriteString(routingfiles::AlwaysUseSection, routingfiles::AlwaysUseKey,
                    AlwaysUseDefaultPrinter ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    ini.WriteString(routingfiles::SamePrinterSection, routingfiles::SamePrinterKey,
                    DefaultPrinterName);
    // The ini object holds its changes in memory; without this call nothing reaches the disk.
    ini.UpdateFile();
}

void TzbvPrinter::busy(bool on)
{
    if (OnBusyCursor)
        OnBusyCursor(on);
}

// Opens the table on first use. Methods that work on m_cds directly rely on this call, or on
// LocatePrinterRecord which makes it, having come first. The component keeps ownership of the
// table.
TClientDataSet *TzbvPrinter::PrinterCDS()
{
    if (!m_cds->Active())
        SetupPrinterCDS();
    return m_cds.get();
}

void TzbvPrinter::SetupDirectoryAndFileName()
{
    if (m_directoryName.isEmpty())
        m_directoryName = withSeparator(configFolder());
    if (m_fileName.isEmpty())
        m_fileName = routingfiles::SettingsFile;
    // A folder that does not exist is reported and then replaced by the configuration folder. The
    // message comes first because it needs the refused name.
    if (!QFileInfo(m_directoryName).isDir()) {
        MessageDlg(routingmsg::IllegalFolder(m_directoryName), mtError, TMsgDlgButtons(mbOK));
        m_directoryName = withSeparator(configFolder());
    }
}

// Returns true when settings were loaded and false when the table starts empty. The table is open
// and usable in both cases.
bool TzbvPrinter::SetupPrinterCDS()
{
    SetupDirectoryAndFileName();
    SetCurrentPrinterToSomethingLegalEx();
    // Remembers the user's own path even when the data is then read from the program folder, so
    // saving never writes to the copy there.
    m_settingsFile = m_directoryName + m_fileName;
    QString source = m_settingsFile;
    // A copy beside the program serves until the user saves one of their own.
    const QString programCopy = QDir(Environment().programDirectory()).filePath(m_fileName);
    // Only the standard file name falls back to the program folder; a file name set by the caller
    // that does not exist gives an empty table.
    if (!QFile::exists(source) && QFile::exists(programCopy) &&
        m_fileName == routingfiles::SettingsFile)
        source = programCopy;
    if (!QFile::exists(source)) {
        defineFields();
        m_cds->CreateDataSet();
        return false;
    }
    try {
        m_cds->LoadFromFile(source);
        // The check sits inside the try block so that a readable file with other fields gets the
        // same treatment as a damaged one.
        if (!hasSettingsFields(*m_cds))
            throw EDatabaseError(
                QStringLiteral("The file's fields are not those of the printer settings."));
        return true;
    } catch (const Exception &e) {
        m_cds->Close();
        // Only the user's own file is deleted, so the next start does not fail on it again. A copy
        // in the program folder is left alone.
        if (source == m_settingsFile)
            QFile::remove(source);
        defineFields();
        m_cds->CreateDataSet();
        MessageDlg(routingmsg::UnreadableSettingsFile(e.Message()), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
}

void TzbvPrinter::SavePrinterFile()
{
    // Called for its effect: it opens the table if needed, and opening is what fills
    // m_settingsFile.
    PrinterCDS();
    if (m_cds->IsEditing())
        m_cds->Post();
    // Makes the changes so far the new base state: ChangeCount returns to 0 and the file is stored
    // without a change log. These changes can no longer be undone through the log.
    m_cds->MergeChangeLog();
    // QSaveFile writes to a temporary file and replaces the real one only in commit. When an
    // exception leaves this method earlier, the previous settings file is untouched.
    QSaveFile file(m_settingsFile);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(routingmsg::UnableToSave(m_settingsFile, file.errorString()));
    try {
        m_cds->SaveToStream(file);
        if (state().saveHook)
            state().saveHook();
    } catch (const Exception &e) {
        throw Exception(routingmsg::UnableToSave(m_settingsFile, e.Message()));
    }
    if (!file.commit())
        throw Exception(routingmsg::UnableToSave(m_settingsFile, file.errorString()));
}

// Runs once per process. It records the current printer for ResetCurrentPrinterBack and, if that
// printer is unusable, tries the default printer and then each printer in turn.
void TzbvPrinter::SetCurrentPrinterToSomethingLegalEx()
{
    ProcessState &s = state();
    if (s.legalDone)
        return;
    // The guard sets the flag on every way out, including exceptions, so a failed search is not
    // repeated by later calls.
    const th::ScopeGuard done([&s] { s.legalDone = true; });
    for (const QString &argument : commandLine())
        if (argument.compare(routingfiles::WebServerSwitch, Qt::CaseInsensitive) == 0)
            s.webServer = true;
    if (s.webServer)
        return;
    IPrinterSystem &system = PrinterSystem();
    const QStringList printers = system.Printers();
    if (printers.isEmpty())
        return;
    LogDebugMessage(QStringLiteral("There are ") + QString::number(printers.size()) +
                    QStringLiteral(" printers in list"));
    LogDebugMessage(QStringLiteral("Current index is ") + QString::number(system.PrinterIndex()));
    LogDebugMessage(QStringLiteral("Initializing printer"));
    try {
        LogDebugMessage(QStringLiteral("Saving Current printer name"));
        s.previousCurrentPrinterName = system.PrinterName();
        LogDebugMessage(QStringLiteral("Saving Printer Index"));
        s.previousPrinterIndex = system.PrinterIndex();
        LogDebugMessage(QStringLiteral("Saving Dev Mode"));
        s.deviceMode = system.DeviceMode();
        // A negative index or a missing device mode raises the same exception type that a printer
        // call may throw, so the handler below deals with all these cases in one place.
        if (s.previousPrinterIndex < 0 || !s.deviceMode)
            throw Exception(QStringLiteral("No usable current printer"));
    } catch (const Exception &) {
        LogDebugMessage(QStringLiteral("Problem with current printer, setting previous printer to "
                                       "-2 (current printer is no good)"));
        s.previousPrinterIndex = -2;
        s.previousCurrentPrinterName.clear();
    }
    if (s.previousPrinterIndex != -2)
        return;
    bool defaultGood = true;
    LogDebugMessage(QStringLiteral("Setting current printer to -1"));
    try {
        // Index -1 asks for the default printer. It counts as good only if the index read back is
        // 0 or higher.
        system.SetPrinterIndex(-1);
        defaultGood = system.PrinterIndex() >= 0;
    } catch (const Exception &e) {
        LogDebugMessage(QStringLiteral("Exception setting index to -1: ") + e.Message());
        defaultGood = false;
    }
    if (defaultGood)
        return;
    LogDebugMessage(QStringLiteral("Fishing for good printer"));
    for (int i = 0; i < printers.size(); ++i) {
        try {
            system.SetPrinterIndex(i);
            LogDebugMessage(QStringLiteral("Found valid printer at printerindex: ") +
                            QString::number(i));
            return;
        } catch (const Exception &e) {
            // Failures are only logged until the last printer is reached. With three printers, an
            // error at index 0 or 1 moves on to the next, and an error at index 2 is thrown to the
            // caller.
            if (i == printers.size() - 1) {
                LogDebugMessage(QStringLiteral("Could not find valid printer: ") + e.Message());
                throw Exception(QStringLiteral("Exception: Could not find any valid printer. ") +
                                e.Message());
            }
            LogDebugMessage(QStringLiteral("Exception during fishing expedition: ") + e.Message());
        }
    }
}

// Cuts off the redirection suffix and returns the first printer whose name contains the rest,
// ignoring case. "Front Desk (redirected 3)" is cut at position 10 to "Front Desk", which also
// finds "Front Desk (redirected 7)". An empty name would match the first printer, so the caller
// checks for that. Nothing is selected here; -1 means not found.
int TzbvPrinter::FindPrinterIndexForPartialPrinterName(const QString &FullPrinterName)
{
    const int cut = FullPrinterName.toUpper().indexOf(QStringLiteral(" (REDIRECT"));
    const QString partial = cut >= 0 ? FullPrinterName.left(cut) : FullPrinterName;
    LogDebugMessage(QStringLiteral("Full printer name = ") + FullPrinterName +
                    QStringLiteral("; Partial Printer name = ") + partial);
    const QStringList printers = PrinterSystem().Printers();
    for (int i = 0; i < printers.size(); ++i) {
        if (printers.at(i).toUpper().contains(partial.toUpper())) {
            LogDebugMessage(QStringLiteral("printer index located : ") + QString::number(i));
            LogDebugMessage(QStringLiteral("Attempt to set Printer to ") + printers.at(i));
            return i;
        }
    }
    LogDebugMessage(QStringLiteral("Printer : ") + partial +
                    QStringLiteral(" was not found in list of current printers."));
    return -1;
}

// Returns the entry inside PrinterList, whose spelling of the job type is the one used for
// records, and throws when the job type is unknown.
TzbvPrinterListItem &TzbvPrinter::itemForPrinter(const QString &JobType)
{
    TzbvPrinterListItem *item = PrinterList.ItemByName(JobType);
    if (!item)
        throw Exception(routingmsg::SUnknownJobTypeForPrinter + JobType + QLatin1Char(')'));
    return *item;
}

bool TzbvPrinter::LocatePrinterRecord(const QString &JobType)
{
    // Moves the table to the job type's record, and the field reads that follow depend on that
    // position. The search has no options, so upper and lower case must match.
    return PrinterCDS()->Locate(QStringLiteral("JobType"), Variant(JobType), {});
}

// Applies the table's current record to the selected printer, so both must be in place before the
// call. Failures up to the reset are logged and give false, which makes SetCurrentPrinter open the
// setup dialog.
bool TzbvPrinter::SetCurrentPrinterProperties()
{
    IPrinterSystem &system = PrinterSystem();
    if (system.PrinterIndex() == -1) {
        LogDebugMessage(QStringLiteral("Printer Setup Error in Printer Object."));
        return false;
    }
    if (!m_cds->Active()) {
        LogDebugMessage(QStringLiteral("Printer File Setup Error."));
        return false;
    }
    try {
        m_helper.ResetPrinter();
    } catch (const Exception &e) {
        LogDebugMessage(QStringLiteral("Error reseting printer:  ") + e.Message());
        return false;
    }
    const auto value = [this](const char *name) {
        TField *field = m_cds->FieldByName(QString::fromLatin1(name));
        return field->IsNull() ? 0 : field->AsInteger();
    };
    const int orientation = value("Orientation");
    LogDebugMessage(QStringLiteral("Attempting to set printer source: ") +
                    QString::number(value("PaperSource")) + QStringLiteral(", papersize: ") +
                    QString::number(value("PaperSize")) + QStringLiteral(", orientation: ") +
                    QString::number(orientation) + QStringLiteral("."));
    m_helper.SetBinPaperOrientationCopies(value("PaperSource"), value("PaperSize"), value("Copies"),
                                          orientation);
    if (m_helper.GetDuplexSupport()) {
        // Only "below 2" or "2 and above" matters; the binding edge comes from the orientation. A
        // stored 3 gives DMDUP_VERTICAL on a portrait page and DMDUP_HORIZONTAL on a landscape
        // page, while an empty field reads as 0 and gives single-sided printing.
        if (value("DuplexMode") < 2)
            m_helper.SetDuplexMode(devmode::DMDUP_SIMPLEX);
        else
            m_helper.SetDuplexMode(orientation == devmode::DMORIENT_LANDSCAPE
                                       ? devmode::DMDUP_HORIZONTAL
                                       : devmode::DMDUP_VERTICAL);
    }
    return true;
}

bool TzbvPrinter::SetCurrentPrinter(const QString &JobType, bool AbortOnNoPrinters)
{
    IPrinterSystem &system = PrinterSystem();
    bool result = false;
    // PDF jobs use neither the settings table nor the setup dialog; a missing PDF printer is an
    // exception.
    if (JobType.compare(zbv_printer_jobs::PDF, Qt::CaseInsensitive) == 0) {
        const int index = system.IndexOfPrinter(PreferredPDFPrinterName);
        if (index < 0)
            throw Exception(PreferredPDFPrinterName + routingmsg::SPdfNotInstalled);
        system.SetPrinterIndex(index);
        return result;
    }
    SetCurrentPrinterToSomethingLegalEx();
    if (state().webServer)
        return false;

    LogDebugMessage(QStringLiteral("Set Current Printer: Job Type = ") + JobType);
    busy(false);
    // Retry checks the printer again and any other answer ends the job with EAbort. The busy
    // cursor is off while the question may show.
    while (system.Printing()) {
        if (MessageDlg(routingmsg::SPriorJobPrinting, mtWarning,
                       TMsgDlgButtons(mbCancel | mbRetry)) != mrRetry)
            throw EAbort();
    }
    busy(true);
    const th::ScopeGuard normalCursor([this] { busy(false); });

    PrinterCDS();
    TzbvPrinterListItem &item = itemForPrinter(JobType);
    if (system.Printers().isEmpty() && AbortOnNoPrinters)
        throw Exception(routingmsg::SNoPrintersInstalled);

    // attempt says whether index should be selected at all, and an index of -1 then means the
    // default printer. A job type without a record leaves attempt false, which leads to the setup
    // dialog.
    bool attempt = false;
    bool hasRecord = true;
    int index = -1;
    // AlwaysUseSamePrinter wins when both options are on. If its printer is not named or not
    // found, attempt stays false, so the user is asked instead of printing on another printer.
    if (AlwaysUseDefaultPrinter || AlwaysUseSamePrinter) {
        LogDebugMessage(QStringLiteral("Setting Printer to default printer: "));
        attempt = true;
        if (AlwaysUseSamePrinter) {
            attempt = false;
            if (!DefaultPrinterName.isEmpty()) {
                index = FindPrinterIndexForPartialPrinterName(DefaultPrinterName);
                attempt = index >= 0;
            }
        } else {
            // The job's own paper settings apply on the default printer, not whichever record
            // an earlier call left current.
            hasRecord = LocatePrinterRecord(item.JobType);
        }
    } else if (LocatePrinterRecord(item.JobType)) {
        LogDebugMessage(QStringLiteral("Printer record located for job type: ") + JobType);
        const QString name = m_cds->FieldByName(QStringLiteral("PrinterName"))->AsString();
        // A recorded printer that is gone gives -1, so the job goes to the default printer with
        // the paper settings of its record.
        index = system.IndexOfPrinter(name);
        if (index < 0)
            LogDebugMessage(QStringLiteral("Printer : ") + name +
                            QStringLiteral(" not found in list of current printers."));
        else
            LogDebugMessage(QStringLiteral("Printer index being set to ") + QString::number(index));
        attempt = true;
    }

    if (attempt) {
        try {
            system.SetPrinterIndex(index);
            LogDebugMessage(QStringLiteral("Printer index: ") +
                            QString::number(system.PrinterIndex()));
            // The fixed printer is used as it stands; no paper settings from the table are applied
            // to it.
            if (AlwaysUseSamePrinter) {
                result = true;
            } else if (!hasRecord) {
                // Always-default with no set-up for the job: its printer is all there is to set.
                result = system.PrinterIndex() >= 0;
            } else {
                LogDebugMessage(QStringLiteral("Setting printer properties"));
                result = SetCurrentPrinterProperties();
            }
        } catch (const Exception &e) {
            LogDebugMessage(QStringLiteral("Error setting printer or properties.  ") + e.Message());
            result = false;
        }
    }

    // The flag keeps the repeated call below from opening a second dialog, so the user is asked
    // once per job. That call passes true and so throws if there is still no printer installed.
    if (!result && !state().inRetryMode) {
        state().inRetryMode = true;
        const th::ScopeGuard retryOff([] { state().inRetryMode = false; });
        busy(false);
        ShowSetupDialog(item.JobType, false);
        if (SetCurrentPrinter(JobType, true))
            result = true;
    }
    // A title set by the caller before this point is kept.
    if (system.Title().isEmpty())
        system.SetTitle(JobType);
    return result;
}

// Runs the dialog on the table's data and saves only what changed: the options to the ini file,
// the records to the settings file. Without a DialogRunner the result counts as Cancel.
void TzbvPrinter::ShowSetupDialog(const QString &JobType, bool ShowCopyButton)
{
    SetCurrentPrinterToSomethingLegalEx();
    busy(true);
    TzbvPrintDlgModel model(*this);
    model.ShowDebugButton = ShowDebugButton;
    model.ShowCopyButton = ShowCopyButton;
    TClientDataSet *table = PrinterCDS();
    busy(false);
    const TzbvPrinterListItem *item = PrinterList.ItemByName(JobType);
    if (!item)
        throw Exception(routingmsg::SUnknownJobTypeForSetup);

    model.AlwaysUseDefault = AlwaysUseDefaultPrinter;
    // The box is hidden only while its option is off, so a user who has it on can still turn it
    // off.
    model.AlwaysUseVisible = AlwaysUseDefaultPrinter || !HideUseDefaultPrinterOption;

    // Brings the record at the table's current position in line with the fixed printer, or creates
    // a Reports record in an empty table. This is saved before the model is prepared, so Cancel
    // does not undo it.
    if (AlwaysUseSamePrinter && !DefaultPrinterName.isEmpty()) {
        bool change = true;
        if (table->RecordCount() == 0) {
            table->Insert();
            table->FieldByName(QStringLiteral("JobType"))->SetAsString(zbv_printer_jobs::Reports);
        } else if (table->FieldByName(QStringLiteral("PrinterName"))->AsString() ==
                   DefaultPrinterName) {
            change = false;
        } else {
            table->Edit();
        }
        if (change) {
            table->FieldByName(QStringLiteral("PrinterName"))->SetAsString(DefaultPrinterName);
            table->Post();
            SavePrinterFile();
        }
    }

    model.PrepareDialog(*item);
    const bool ok = DialogRunner ? DialogRunner(model) : false;
    if (!ok) {
        model.Cancel();
        return;
    }
    model.Ok();
    bool iniChanged = false;
    if (model.AlwaysUseDefault != AlwaysUseDefaultPrinter) {
        AlwaysUseDefaultPrinter = model.AlwaysUseDefault;
        iniChanged = true;
    }
    // With one fixed printer for all jobs, the printer on the record left current by the dialog
    // becomes the new fixed one.
    if (AlwaysUseSamePrinter) {
        const QString name = table->FieldByName(QStringLiteral("PrinterName"))->AsString();
        if (name != DefaultPrinterName) {
            DefaultPrinterName = name;
            iniChanged = true;
        }
    }
    if (iniChanged)
        WriteIniSettings();
    if (table->IsEditing())
        table->Post();
    if (table->ChangeCount() > 0)
        SavePrinterFile();
}

// Returns null both for a job type without a record and for an unknown field name. The field
// belongs to the table, not to the record, so its value changes when another call moves the table.
TField *TzbvPrinter::FieldByName(const QString &JobType, const QString &FieldName)
{
    if (!LocatePrinterRecord(JobType))
        return nullptr;
    return m_cds->FindField(FieldName);
}

int TzbvPrinter::GetDuplexMode()
{
    try {
        return m_helper.GetDuplexMode();
    } catch (const Exception &) {
        // A printer that cannot be asked is reported as single-sided instead of passing the error
        // on.
        return devmode::DMDUP_SIMPLEX;
    }
}

// Unlike FieldByName, throws for a missing record or field, so an empty result means that the
// field itself is empty.
QString TzbvPrinter::GetFieldValue(const QString &JobType, const QString &FieldName)
{
    if (!LocatePrinterRecord(JobType))
        throw Exception(routingmsg::SUnknownJobType);
    TField *field = m_cds->FindField(FieldName);
    if (!field)
        throw Exception(routingmsg::SIllegalFieldName);
    return field->AsString();
}

QString TzbvPrinter::GetFontName(const QString &JobType)
{
    // The font name is kept in the general field Text1 and its size in the field Font.
    return GetFieldValue(JobType, QStringLiteral("Text1"));
}

int TzbvPrinter::GetFontSize(const QString &JobType)
{
    bool ok = false;
    const int size = GetFieldValue(JobType, QStringLiteral("Font")).toInt(&ok);
    // An empty Font field gives an empty text that does not convert, so the size is 0.
    return ok ? size : 0;
}

QString TzbvPrinter::GetPrinterNameForJob(const QString &JobType)
{
    SetCurrentPrinterToSomethingLegalEx();
    // Called only for its check: an unknown job type throws, while a known one without a record
    // gives an empty name below.
    itemForPrinter(JobType);
    if (!LocatePrinterRecord(JobType))
        return QString();
    return m_cds->FieldByName(QStringLiteral("PrinterName"))->AsString();
}

bool TzbvPrinter::SetPrinterNameForJob(const QString &JobType, const QString &PrinterName)
{
    const TzbvPrinterListItem &item = itemForPrinter(JobType);
    if (!LocatePrinterRecord(JobType)) {
        m_cds->Insert();
        // Stores the spelling from PrinterList, not the caller's, because later searches compare
        // the exact text.
        m_cds->FieldByName(QStringLiteral("JobType"))->SetAsString(item.JobType);
    } else {
        m_cds->Edit();
    }
    m_cds->FieldByName(QStringLiteral("PrinterName"))->SetAsString(PrinterName);
    m_cds->Post();
    // Writes the whole table at once, so other changes still waiting in it are saved too.
    SavePrinterFile();
    return true;
}

} // namespace output
