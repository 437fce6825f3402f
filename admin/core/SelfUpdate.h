#pragma once

// The program's self-update without widgets: the folder update's parameters, file lists and
// date comparison, and the package update, which downloads a zip over HTTPS together with its
// detached Ed25519 signature, checks the signature against the key built into the program
// before anything is read from the zip, and replaces older files after backing them up. Names
// inside a package and masks of an update folder are base names only: nothing is written
// outside the folder that is updated.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace selfupdate_messages {
inline const QString SSettingsMissing =
    QStringLiteral("Update settings are not configured. Please add a [TallyhallUpdate] section "
                   "(Host, PathSpec, ZipFileName, DestFolder) to \"%1\".");
inline const QString SDownloadFailed = QStringLiteral("Update download failed for \"%1\". %2");
inline const QString SNoLocalZip =
    QStringLiteral("Update download did not produce a local zip file.");
inline const QString SNoSignature = QStringLiteral(
    "The update package \"%1\" has no signature (\"%1.sig\"). Update aborted, nothing was "
    "modified.");
inline const QString SBadSignature = QStringLiteral(
    "The signature of the update package \"%1\" does not match it. Update aborted, nothing was "
    "modified.");
inline const QString SBadEntry = QStringLiteral(
    "The update package \"%1\" holds the entry \"%2\", which is not a plain file name. Update "
    "aborted, nothing was modified.");
inline const QString SNoMatch = QStringLiteral("No entries in \"%1\" matched file mask \"%2\".");
inline const QString SNotExtracted = QStringLiteral(
    "Extraction did not produce expected file \"%1\". Update aborted, nothing was modified.");
inline const QString SNoDestination = QStringLiteral(
    "Destination folder \"%1\" does not exist and could not be created. Update aborted, nothing "
    "was modified.");
inline const QString SCannotBackUp = QStringLiteral("Could not back up existing file \"%1\".");
inline const QString SReplaceFailed = QStringLiteral(
    "Update failed during file replacement (manifest written to \"%1\"). The files already "
    "replaced were restored from their backups. %2");
inline const QString SComplete = QStringLiteral(
    "Update complete: %1 file(s) replaced (old versions backed up), %2 file(s) created, %3 "
    "file(s) already up to date. Manifest: %4");
/// %1 the loader's reason.
inline const QString SArchiveLibraryNotLoaded =
    QStringLiteral("The archive library could not be loaded: %1");
inline const QString SNoUpdates = QStringLiteral("No Updates are Available.");
inline const QString SUpdateComplete = QStringLiteral("Update is complete.");
inline const QString SRestartQuestion = QStringLiteral("This update requires a restart. Continue?");
inline const QString SCloseWindows =
    QStringLiteral("You must close all windows in the application before updating. Continue?");
} // namespace selfupdate_messages

/// The lines of the folder update's debug log.
namespace selfupdate_log {
inline const QString SUsingVercheckIni = QStringLiteral("Using Vercheck.ini file for parameters");
inline const QString SUsingParameterList = QStringLiteral("Using parameter list");
inline const QString SSourcePath = QStringLiteral("Sourcepath = ");
inline const QString STargetPath = QStringLiteral(" TargetPath = ");
inline const QString SVerifiedConnection =
    QStringLiteral("Successfully verified network connection to ");
inline const QString SUsingUpdateIni =
    QStringLiteral("Using Update.Ini file for determining files to compare");
inline const QString SGotFileList = QStringLiteral("Got file list from Update.Ini");
inline const QString SUsingSourceDirectory =
    QStringLiteral("Using source directory for determining files to compare");
inline const QString SStartingCheck = QStringLiteral("Starting to Check File Versions");
inline const QString SCheckingSource = QStringLiteral("Checking for Source file ");
inline const QString SSourceNotAvailable = QStringLiteral("Source File not available: ");
inline const QString SFileNotFound = QStringLiteral("File not found: ");
inline const QString SDatesDifferentBetween = QStringLiteral("Dates are different between: ");
inline const QString SAnd = QStringLiteral(" and ");
inline const QString SSourceFile = QStringLiteral("SourceFile : ");
inline const QString SWillBeCopied = QStringLiteral(" will be copied -");
inline const QString STargetOlder = QStringLiteral(" Target file is absent or older version");
inline const QString SNoFilesToCopy = QStringLiteral("no files to copy");
inline const QString SFileDatesDifferent = QStringLiteral("File dates are different: ");
inline const QString SErrorOpeningTarget = QStringLiteral("Error on opening target file ");
inline const QString SWillRequireRestart = QStringLiteral("File \"%1\" will require restart.");
inline const QString SCopyingFiles = QStringLiteral("Copying files");
inline const QString SDoneCopying = QStringLiteral("Done Copying files");
} // namespace selfupdate_log

namespace admin {

// ---- shared by both updates

/// The folder's backup folder ("Update Backup" inside it), made when missing.
QString GetUpdateBackupFolder(const QString &folder);
/// Whether a name is a plain file name: no folder part, no "..", not absolute.
bool IsPlainFileName(const QString &name);

// ---- folder update

/// The folder update's debug log, beside the program.
inline const QString UpdateDebugLogName = QStringLiteral("Vercheck_Debug_Log.txt");
/// The parameter file beside the program.
inline const QString VercheckIniName = QStringLiteral("Vercheck.Ini");
/// The companion program of the installation. When it runs from a folder that does not hold it,
/// the update folder's "Vercheck.Ini" is always copied, so the folder gets its parameters.
inline const QString SiblingProgramFileName = QStringLiteral("YVQQORLEXP.EXE");

/// Appends the line "<date time>:  <text>" (time with milliseconds) to the file, made when
/// missing. Passwords, keys and IDs in the text are masked before anything is written.
void LogActivity(const QString &UserName, const QString &FileName, const QString &Text);

/// Where the folder update's debug lines go.
struct TUpdateDebugLog
{
    /// The log file ("Vercheck_Debug_Log.txt" beside the program).
    QString FileName;
    /// DEBUG: lines are written.
    bool Debug = false;
    /// VISUALDEBUG: every line is also shown.
    bool VisualDebug = false;
    /// Writes the line when Debug or `OverrideDebug` is set, shows it when VisualDebug is set
    /// (masked as the file's lines are).
    void LogDebugMessage(const QString &Text, bool OverrideDebug = false) const;
};

struct TFolderUpdateParameters
{
    QString SourcePath;
    QString TargetPath;
    bool NoVercheckIni = false;
    bool Debug = false;
    bool VisualDebug = false;
    bool NoPrompt = false;
    bool SimplePrompt = false;
    /// The parameters joined by blanks (the restart's command line).
    QString ParamListStr;
};
/// The parameters: the command line, or the lines of "Vercheck.Ini" in the program's folder
/// unless the command line holds NOVERCHECKINI. TargetPath defaults to the program's folder.
TFolderUpdateParameters ReadUpdateParameters(const QStringList &commandLine,
                                             const QString &programFolder, bool *fromIni = nullptr);

/// The names to compare: the masks of "Update.Ini" in the source folder (base-name masks only;
/// others are left out), or every file of the folder except "update.ini".
QStringList GetUpdateFileList(const QString &sourceFolder, bool *fromIni = nullptr);
/// The file of that name in the folder, whatever the case of its letters; empty when none.
QString FindFileIgnoringCase(const QString &folder, const QString &name);

/// One file of the update dialog.
struct TUpdateCandidate
{
    QString FileName;
    QDateTime UpdateSourceDateTime;
    QDateTime WorkstationDateTime; ///< invalid when the workstation has no such file
    QString Description;
    bool DoUpdate = false;
};
/// True when the source file is later than the target (whole seconds), or the target's time
/// cannot be read; false when the source's cannot.
bool AreFileDatesDifferent(const QString &TargetFile, const QString &SourceFile,
                           const TUpdateDebugLog *log = nullptr);
/// Compares the listed files of the source with the target: a file is marked when the target's
/// is missing or older (same or older source times are not offered), and "Vercheck.Ini" when
/// the running program is the companion program and the target folder does not hold it.
QList<TUpdateCandidate> CheckFileVersions(const QStringList &names, const QString &sourceFolder,
                                          const QString &targetFolder,
                                          const QString &runningProgram,
                                          const TUpdateDebugLog *log = nullptr);
/// The description of a file in the update dialog.
QString GetFileDescription(const QString &fileName, const QString &runningProgram);

/// What copying the marked files did.
struct TFolderCopyResult
{
    QStringList copied;
    /// The running program's own file was replaced: the program must restart.
    bool ExeNeedsRestart = false;
    QStringList failures;
};
/// Copies every marked candidate into the target folder. A file that exists is first saved in
/// the backup folder under its name with ".old" appended; the running program's file is
/// replaced the same way and asks for a restart. Each file goes to a temporary name first and
/// is renamed into place; the shell's file copy brings them over.
TFolderCopyResult CopyUpdateFiles(const QList<TUpdateCandidate> &candidates,
                                  const QString &sourceFolder, const QString &targetFolder,
                                  const QString &runningProgram,
                                  const TUpdateDebugLog *log = nullptr);

// ---- package update

struct TTallyhallUpdateSettings
{
    QString Host, PathSpec, ZipFileName, FileMask = QStringLiteral("*"), DestFolder, UserAgent;
    bool complete = false;
};
/// Section [TallyhallUpdate] of the data ini file, values trimmed.
TTallyhallUpdateSettings GetTallyhallUpdateSettings(const QString &dataIniFile);
/// Each "/"-separated segment percent-encoded over its UTF-8 bytes (A-Z a-z 0-9 - . _ ~ stay).
QString YvqUpdateUtilsURLEncodePathSegments(const QString &path);
/// "<name>.<stamp>.bak" in the folder, or with "_2", "_3", ... appended when taken.
QString YvqUpdateUtilsUniqueBackupFileName(const QString &folder, const QString &name,
                                           const QString &stamp);
/// True when `signature` is a valid Ed25519 signature of `data` under the raw 32-byte key.
bool VerifyPackageSignature(const QByteArray &data, const QByteArray &signature,
                            const QByteArray &publicKey);
/// The public key built into the program (raw 32 bytes); the release script signs with its
/// private half.
QByteArray UpdatePublicKey();

/// Where the package update reads and writes; the program's own by default, tests their own.
struct TPackageUpdateEnvironment
{
    QString dataIniFile;
    QString temporaryFolder;
    QDateTime now;
    /// Downloads the address into the file; raises with the downloader's text on failure.
    std::function<void(const QString &url, const QString &userAgent, const QString &file)> download;
    QByteArray publicKey;
    /// Called before each file is put in place (tests inject a failure).
    std::function<void(int index, const QString &destination)> beforeReplace;
};
/// The program's environment: its data ini file, the user's temporary folder, the clock, the
/// file downloader with certificate checks, the built-in key.
TPackageUpdateEnvironment ProgramPackageUpdateEnvironment();
/// The package update: true with a summary, false with the reason when the settings are
/// incomplete; raises for every other failure (nothing modified before the replacement step;
/// a failure during it restores the files already replaced).
bool RunTallyhallUpdate(QString &ReturnMessage, const TPackageUpdateEnvironment &environment);

} // namespace admin
