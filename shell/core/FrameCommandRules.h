#pragma once

// The decisions behind the main window's frame, edit and record commands that need no widget:
// their messages, the text-import answers, the outside-program result texts, the county key, and
// the enabling of the Records and Edit menus and where a splitter goes back to.

#include <QString>
#include <optional>

namespace framecmd {

/// Messages and fixed texts of the frame commands, byte for byte.
inline const QString SCloseFormsBeforeRoleChange =
    QStringLiteral("You must close all forms before changing roles. Close all forms and continue?");
inline const QString SCloseFormsBeforeFBManager = QStringLiteral(
    "You must close all forms before running the Firebird Manager. Close all forms and continue?");
inline const QString SSSNsAlreadyEncrypted = QStringLiteral(
    "SSNs have already been encrypted. Exiting process.  Please contact ZWQ support for more "
    "info.");
/// Asked before every member's government ID is converted; %1 is the number of members.
inline const QString SConvertSSNsQuestion = QStringLiteral(
    "Convert the government IDs of %1 members to encrypted form?\r\rEach plain ID is replaced "
    "by its encrypted form and a masked copy, and the IDs in the audit history are encrypted "
    "too. This cannot be undone: make a backup of the database first.\r\rConvert now?");
inline const QString SImportDialogTitle = QStringLiteral("Select file to be imported");
inline const QString SImportDefaultExt = QStringLiteral("CSV");
inline const QString SImportFilter =
    QStringLiteral("CSV Files (*.csv)|*.csv|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
inline const QString SDelimiterCaption = QStringLiteral("Delimitor");
inline const QString SDelimiterPrompt = QStringLiteral("Enter Delimitor");
inline const QString SNoDelimiter = QStringLiteral("No delimitor provided, canceling process.");
inline const QString SImportComplete = QStringLiteral("Import Complete.");
inline const QString SUpdateQuestion =
    QStringLiteral("Check for and apply a Tallyhall update now?");
inline const QString SUpdateRestart =
    QStringLiteral("The application will now restart to pick up the update.");
inline const QString SUpdateFailed = QStringLiteral("Update failed: ");
inline const QString SServerVersionLabel = QStringLiteral("Firebird Server Version: ");
inline const QString SEngineVersionSQL = QStringLiteral(
    "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') as version from rdb$database");
inline const QString SVersionHistoryFile = QStringLiteral("VersionHistory.RTF");
inline const QString SNoVersionHistory = QStringLiteral("Version history file is not available.");
inline const QString SPdfDriverFile = QStringLiteral("TallyhallPDF.exe");
/// The county of a ZIP code; the code is bound, never pasted into the text.
inline const QString SCountyFromZipSQL =
    QStringLiteral("Select first 1 COUNTY_NAME from CITY_STATE_ZIP WHERE ZIP = :ZIP");
inline const QString SCountyFipsSQL =
    QStringLiteral("select state, county_fips, county_name from county_fips");
inline const QString SConfirmDeletion = QStringLiteral("Confirm deletion of this record?");
inline const QString SCancelOrSaveBeforeRefresh =
    QStringLiteral("Cancel or Save changes before Refresh");
inline const QString SRefreshNotAvailable = QStringLiteral("Refresh not available.\n\r\n\r");
inline const QString SPrintFormCaption = QStringLiteral("Print Form");
inline const QString STablePrintSuffix = QStringLiteral(" Table Print");
/// The settings values that name the remote-assistance page and the support address; the
/// command is hidden while no page is set.
inline const QString RemoteAssistanceUrlValue = QStringLiteral("RemoteAssistanceURL");
inline const QString RemoteAssistanceEmailValue = QStringLiteral("RemoteAssistanceEmail");

/// The notice of "ZWQ Remote Assistance" naming the support address.
QString RemoteAssistanceMessage(const QString &supportEmail);

/// The message of "Database Connection Info": the connection's alias (or, when a connection
/// string given on the command line replaced the alias, the connection's name), " : ", its
/// database, a line break and the server version.
QString ConnectionInfoMessage(const QString &aliasName, const QString &connectionName,
                              const QString &database, const QString &serverVersion);

/// The delimiter of the text import: the answer's first character. An empty answer raises
/// Exception(SNoDelimiter).
QChar DelimiterFromAnswer(const QString &answer);

/// The table a text file is imported into: the file name without folder and extension, in
/// capitals. Raises Exception when that is not a plain SQL identifier, so that no file name
/// reaches statement text.
QString ImportTableName(const QString &fileName);

/// The message of "Use Default Height and Width Properties" after the switch became `on`.
QString SkipHeightWidthMessage(bool on);
/// The message of "Clear Form Settings" after the switch became `on`.
QString ClearFormSettingsMessage(bool on);
/// The success message of "Update Tallyhall" for the update's message text.
QString UpdateSucceededMessage(const QString &updateMessage);

/// The error text for a shell result code of ExecuteFile, or nothing for success (above 32).
std::optional<QString> ExecuteFileError(int result, const QString &programName,
                                        const QString &fileName);
/// The shell's result codes as ExecuteFile reports them.
inline constexpr int SeFileNotFound = 2;
inline constexpr int SePathNotFound = 3;
inline constexpr int SeNoMemory = 8;
inline constexpr int SeSuccess = 33;

/// The ZIP key of a county look-up: the first five characters of the code.
QString CountyZipKey(const QString &zipCode);

/// "Connected Users" shows for SYSDBA on a server of version 200 (2.0) or later.
bool ConnectedUsersVisible(int serverVersion, bool isSysdba);

/// What the Records menu knows of the active window's data source.
struct RecordSourceFacts
{
    bool navigation = false;
    bool editMode = false;
    bool readOnly = false;
    bool insertOn = true;
    bool deleteOn = true;
    bool updateOn = true;
    QString tableName;
    /// The screen has an active form and it is not the main window.
    bool otherFormActive = false;
};

/// The Records menu after it opened: what is enabled and the item captions.
struct RecordsMenuState
{
    bool move = false;
    bool refreshTable = false;
    bool insert = false;
    bool remove = false;
    bool saveOrCancel = false;
    bool refreshForm = false;
    QString nextCaption, previousCaption, firstCaption, lastCaption, insertCaption, deleteCaption;
};
RecordsMenuState RecordsMenuFor(const RecordSourceFacts &facts);

/// What the Edit menu knows of the focused control of the active child window.
struct EditTargetFacts
{
    bool activeChild = false;
    bool focusedControl = false;
    bool hasSelection = false;
    /// The target can change: an edit that is not read-only, a grid whose field can change.
    bool editable = false;
    bool clipboardHasText = false;
};
struct EditEnabling
{
    bool copy = false;
    bool cut = false;
    bool paste = false;
};
EditEnabling EditEnablingFor(const EditTargetFacts &facts);

/// The edges a control can be aligned to, as the splitter rules see them.
enum class Edge { None, Top, Bottom, Left, Right };

/// The other visible controls of a splitter's parent per edge.
struct EdgeCounts
{
    int top = 0, bottom = 0, left = 0, right = 0;
};
/// The edge "Restore Splitters" gives a splitter: its own edge when controls are aligned there,
/// else the opposite edge when controls are aligned there (top and bottom), else the opposite
/// one (left and right). Either way it then sits innermost, next to those controls.
Edge RestoredSplitterEdge(Edge splitterEdge, const EdgeCounts &counts);

} // namespace framecmd
