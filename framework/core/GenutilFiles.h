#pragma once

// Paths, per-program registry values, hexadecimal text, and hand-offs to the desktop: opening
// files with their programs, running programs, and packing files into an archive. Nothing here
// goes through a shell: programs run with an argument list only.

#include <QString>
#include <QStringList>
#include <functional>

/// Messages of this unit, byte for byte.
namespace genutil_files_messages {
inline const QString SAdminDirectory =
    QStringLiteral("This program cannot be executed from the admin directory.");
inline const QString SNotAHexString = QStringLiteral("Not a hex string");
inline const QString SErrorExecuting = QStringLiteral("Error executing %1: \r  %2");
inline const QString SErrorPrefix = QStringLiteral("Error:  ");
inline const QString SFileNotFound = QStringLiteral("File not found: ");
inline const QString SSaveZipCaption = QStringLiteral("Save ZIP Archive");
inline const QString SZipFilter = QStringLiteral("ZIP Files (*.zip)");
inline const QString SZipDefaultName = QStringLiteral("Archive.zip");
inline const QString SZipCreated = QStringLiteral("ZIP file created successfully:");
inline const QString SZipError = QStringLiteral("Error creating ZIP: ");
inline const QString SRegistryRoot = QStringLiteral("Software\\ZBV\\Tallyhall\\");
inline const QString SEmailFailed = QStringLiteral("Error: Email failed due to: ");
inline const QString SNoProgramOpened =
    QStringLiteral("No program on this computer opened \"%1\".");
inline const QString SWordMissing =
    QStringLiteral("To use this feature, you must have Microsoft Word installed on your computer.");
} // namespace genutil_files_messages

/// The texts of the shell's error results (0 out of resources, 2 file not found, 3 path not
/// found, 5 access denied, 8 out of memory, 11 bad program, 27 incomplete association, 31 no
/// associated program); empty for a result that means success.
QString ShellErrorText(int shellResult);

/// Hands a file to the desktop for the verb ("open" or "print") with the parameters. Returns
/// the shell result code: 33 (any value above 32) for success, otherwise one of the codes of
/// ShellErrorText. The program installs the desktop's opener; tests install a recorder so that
/// nothing is ever launched. Without a handler "xdg-open" (HandToDesktop, for open) or "lp"
/// (print) are run with the file as their one argument.
using TShellOpenHandler =
    std::function<int(const QString &FileName, const QString &Verb, const QStringList &Parameters)>;
extern TShellOpenHandler ShellOpenHandler;
/// A result above 32 means the shell accepted the request.
inline constexpr int ShellSuccess = 33;

/// Hands a file or web address to the desktop's opener ("xdg-open") without waiting for it.
/// False when no opener could be started. The opener tells only by its exit code that it found
/// no program for the file (or the program failed): then `NotOpened` runs from the event loop,
/// or, without one, the user is told "No program on this computer opened "<file>".".
bool HandToDesktop(const QString &FileName, std::function<void()> NotOpened = {});

/// True when the path is not empty and ends with a folder separator.
bool ConfirmTrailingSlash(const QString &Path);
/// The full path relative to the default path when it starts with it (ignoring case), with one
/// leading separator removed; otherwise the full path.
QString RemoveDefaultPath(const QString &DefaultPath, const QString &FullPath);
/// The user folder for a shell folder identifier (5 documents, 26 application data, 28 local
/// application data, 16 desktop, 39 pictures, 13 music, 14 videos), with a trailing separator;
/// empty for other identifiers.
QString GetWindowsSpecialFolders(int FolderID);
QString GetUserApplicationFolder();
QString GetUserMydocumentsFolder();
/// The text with each %NAME% replaced by that environment variable; a reference to a variable
/// that is not set stays as it is, as the desktop's expansion does.
QString ExpandEnvVars(const QString &Text);
/// "major.minor.release.build" of a program file. Program files here carry no version resource,
/// so only the running program answers (from the application version); others give "" and 0s.
QString GetMeAFileVersion(const QString &FileName, int &Major, int &Minor, int &Release,
                          int &Build);

/// The string value `ValueName` under "Software\ZBV\Tallyhall\<program>\<ValueName>\" of the
/// current user's settings, or `Default` when that key does not exist.
QString GetGenericRegistryKey(const QString &ValueName, const QString &Default);
void SaveGenericRegistryKey(const QString &ValueName, const QString &Value);

/// True when the program file lies directly in a folder named ADMIN (any case).
bool IsInAdminDirectory(const QString &ProgramFile);
/// Outside an ADMIN folder true; inside one shows the error, asks the application to quit and
/// answers false so that the caller stops.
bool VerifyNotAdminDirectory();
/// True in a remote session (SSH, a remote desktop server, or a display on another host).
bool ThisIsRunningOnATerminalServer();

/// The value of hexadecimal text (either case); raises "Not a hex string" for other characters.
int HexStrToInt(const QString &HexText);

/// An "http" or "https" address with a host (any letter case of the scheme): the desktop opens
/// it in the browser.
bool IsDesktopWebAddress(const QString &Address);
/// A regular file that is neither executable nor a ".desktop" launcher.
bool IsSafeToOpenFile(const QString &FileName);
/// Opens or prints a file through ShellOpenHandler ("OPEN" in any case is the default verb).
/// A refusal shows "Error executing <file>: " with the shell's text and answers false; an
/// exception on the way is raised again with the prefix "Error:  ". A web address goes to the
/// handler as it is; a file that is not safe to open is refused as access denied.
bool OpenOrPrintFile(const QString &FileName, const QString &Verb, const QString &Parameters);
/// Runs a program with an argument list in a working folder. Without waiting, or when it cannot
/// start, the result is -1; with waiting, its exit code (events are processed meanwhile).
int FileExecute(const QString &FileName, const QStringList &Parameters, const QString &Folder,
                bool Wait);
/// Opens each existing file (or web address) with its program; a missing one shows "File not
/// found: " + name.
void OpenFilesFromArray(const QStringList &FileNames);
/// Asks for an archive name and packs the existing files into it, each under its own name
/// without folders; missing files are reported and skipped. The archive's path, or empty when
/// cancelled or failed (the error is shown).
QString ZipListOfFiles(const QStringList &FileNames);

/// Starts the desktop's mail program with an argument list; false with the reason in `Error`
/// when it cannot. The program installs none (the default runs the program found on the PATH);
/// tests install a recorder so that nothing is ever launched.
using TMailLauncher =
    std::function<bool(const QString &Program, const QStringList &Arguments, QString &Error)>;
extern TMailLauncher MailLauncher;
/// The program that hands a message to the desktop's mail program.
inline const QString MailProgram = QStringLiteral("xdg-email");
/// Addresses of a list separated by "," or ";", trimmed, blanks dropped.
QStringList SplitAddressList(const QString &Addresses);
/// The mail program's arguments: "--utf8", each CC and BCC address, the subject, the body, each
/// attachment (absolute path), then the recipients. Raises Exception for an address that starts
/// with "-" (it would be read as an option) and for a missing attachment.
QStringList EmailFileArguments(const QString &Recipients, const QString &Subject,
                               const QString &Message, const QString &CC, const QString &BCC,
                               const QStringList &AttachmentList);
/// Opens a new message in the desktop's mail program, filled in and with the attachments, for the
/// user to check and send. The mail program sends from its own account, so `Sender` is not used.
/// A failure raises "Error: Email failed due to: " + the reason.
void EmailFile(const QString &Recipients, const QString &Sender, const QString &Subject,
               const QString &Message, const QString &CC, const QString &BCC,
               const QStringList &AttachmentList);

/// Shows a desktop notification; installed by the widget side (a tray message), unset shows
/// nothing.
using TNotificationPresenter = std::function<void(const QString &Name, const QString &Title,
                                                  const QString &Message, const QString &AppID)>;
extern TNotificationPresenter NotificationPresenter;
/// Hands the notification to NotificationPresenter on the application's thread (callers may run
/// on a worker thread); errors are swallowed.
void ShowWindowsNotification(const QString &Name, const QString &Title, const QString &Message,
                             const QString &AppID);

/// The word processor that opens and converts documents (LibreOffice, run headless) found on the
/// environment's PATH, or empty.
QString FindWordProcessor();
/// True when the word processor is there; otherwise warns "To use this feature, you must have
/// Microsoft Word installed on your computer." and answers false.
bool WordIsOK();

namespace framework {
/// Moves a file into a folder (made when missing), replacing a file of the same name there.
/// False with the reason in `error` when the file is missing or cannot be moved.
bool moveFileToFolder(const QString &fileName, const QString &folder, QString *error = nullptr);
/// Copies a file into a folder (made when missing), replacing a file of the same name there.
bool copyFileToFolder(const QString &fileName, const QString &folder, QString *error = nullptr);
/// Deletes a file; false with the reason when it is missing or cannot be removed.
bool deleteFile(const QString &fileName, QString *error = nullptr);
} // namespace framework
