/*
 * Connects the program with the desktop and the file system: opening and printing, running
 * programs, mail, notifications, archives, standard folders, stored settings and file transfer.
 * Opening follows one path: the target is tested, handed to an installed handler or the built-in
 * opener, and the resulting number is turned into text for the user. Numbers above 32 mean
 * success, as with the Windows shell call. Three global hooks let other code take over opening,
 * mail and notifications. The functions in the framework namespace show no dialogs and report
 * through a bool and an optional error text.
 */
#include "framework/core/GenutilFiles.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <filesystem>
#include <system_error>

using namespace genutil_files_messages;

// Hooks assigned from elsewhere. Without the first two the built-in opener and mail start are
// used; without the third, notifications are dropped. They are read without a lock, so set them
// before other threads use this code.
TShellOpenHandler ShellOpenHandler;
TMailLauncher MailLauncher;
TNotificationPresenter NotificationPresenter;

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QString withSlash(const QString &path)
{
    // An empty path stays empty; a slash added to it would turn "no folder" into the root
    // directory.
    if (path.isEmpty() || ConfirmTrailingSlash(path))
        return path;
    return path + QLatin1Char('/');
}

// The built-in opener. Whatever goes wrong, it answers 31, which ShellErrorText words as a missing
// association. A verb other than print is treated as open.
int defaultShellOpen(const QString &fileName, const QString &verb, const QStringList &parameters)
{
    const bool print = verb.compare(QLatin1String("print"), Qt::CaseInsensitive) == 0;
    QStringList arguments = parameters;
    arguments.append(fileName);
    // Only a plain open goes through HandToDesktop, which can watch the opener's exit code.
    // Printing, or opening with parameters, is started detached, so only the start itself is
    // known.
    if (!print && parameters.isEmpty())
        return HandToDesktop(fileName) ? ShellSuccess : 31;
    const QString program = print ? QStringLiteral("lp") : QStringLiteral("xdg-open");
    if (QStandardPaths::findExecutable(program).isEmpty())
        return 31;
    return QProcess::startDetached(program, arguments) ? ShellSuccess : 31;
}

QString programBaseName()
{
    return QFileInfo(Environment().programFile()).completeBaseName();
}

// Each value has a key of its own, named after it: program app and value Width give the root
// followed by app\Width\. Reading and saving both build the path here, so they stay in step.
QString genericKey(const QString &valueName)
{
    return SRegistryRoot + programBaseName() + QLatin1Char('\\') + valueName + QLatin1Char('\\');
}

} // namespace

// True means that the opener was started, not that the file was shown. A later failure is known
// only through NotOpened, which runs after this function has returned.
bool HandToDesktop(const QString &FileName, std::function<void()> NotOpened)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    QCoreApplication *application = QCoreApplication::instance();
    // The process object below needs the application's thread for its parent and its finished
    // signal. Elsewhere the opener is detached, its exit code goes unseen and NotOpened is not
    // called.
    if (!application || QThread::currentThread() != application->thread())
        return QProcess::startDetached(opener, {FileName});
    if (!NotOpened)
        NotOpened = [FileName] { MessageDlg(SNoProgramOpened.arg(FileName), mtError, mbOK); };
    // xdg-open starts fine even when it then finds no program for the file: only its exit code
    // tells. It may run as long as the program it started, so it is not waited for.
    auto *process = new QProcess(application);
    // The lambda captures by value because it outlives this call, and uses deleteLater because it
    // runs inside a signal of the very object it disposes of.
    QObject::connect(process, &QProcess::finished, process,
                     [process, NotOpened](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             NotOpened();
                     });
    // Passes the opener's output on to the program's own streams instead of buffering it in an
    // object that nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {FileName});
    // A process that never started does not emit finished, so the handler will not run and the
    // object is deleted here.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

QString ShellErrorText(int shellResult)
{
    switch (shellResult) {
    case 0:
        return QStringLiteral("System is out of resources");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("\tThe operating system denied access to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)");
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 31:
        return QStringLiteral(
            "There is no application associated with the given filename extension.");
    // A number without a text of its own gives an empty string, which OpenOrPrintFile takes as
    // nothing to report.
    default:
        return QString();
    }
}

bool ConfirmTrailingSlash(const QString &Path)
{
    return !Path.isEmpty() && isSeparator(Path.back());
}

// Compares text only and does not touch the disk. Taking /Data from /data/docs/a.txt leaves
// /docs/a.txt, then docs/a.txt; one separator at most is dropped, so the rest reads as a relative
// path.
QString RemoveDefaultPath(const QString &DefaultPath, const QString &FullPath)
{
    if (DefaultPath.isEmpty() || !FullPath.startsWith(DefaultPath, Qt::CaseInsensitive))
        return FullPath;
    QString rest = FullPath.mid(DefaultPath.size());
    if (!rest.isEmpty() && isSeparator(rest.front()))
        rest.remove(0, 1);
    return rest;
}

// An unlisted number gives an empty string. Other results end in a slash, so a file name can be
// appended directly; the folder itself is not created and may not exist yet.
QString GetWindowsSpecialFolders(int FolderID)
{
    QStandardPaths::StandardLocation location;
    switch (FolderID) {
    case 5:
        location = QStandardPaths::DocumentsLocation;
        break;
    case 13:
        location = QStandardPaths::MusicLocation;
        break;
    case 14:
        location = QStandardPaths::MoviesLocation;
        break;
    case 16:
        location = QStandardPaths::DesktopLocation;
        break;
    case 26:
        location = QStandardPaths::GenericDataLocation;
        break;
    case 28:
        location = QStandardPaths::GenericCacheLocation;
        break;
    case 39:
        location = QStandardPaths::PicturesLocation;
        break;
    default:
        return QString();
    }
    return withSlash(QStandardPaths::writableLocation(location));
}

QString GetUserApplicationFolder()
{
    return GetWindowsSpecialFolders(26);
}

QString GetUserMydocumentsFolder()
{
    return GetWindowsSpecialFolders(5);
}

// Copies the text between references and replaces each one once; an inserted value is not searched
// again. An unknown name keeps its percent signs: with HOME set to /home/u, %HOME%/x %NOPE%
// becomes /home/u/x %NOPE%.
QString ExpandEnvVars(const QString &Text)
{
    static const QRegularExpression reference(QStringLiteral("%([^%]+)%"));
    QString result;
    qsizetype from = 0;
    auto it = reference.globalMatch(Text);
    while (it.hasNext()) {
        const auto m = it.next();
        result += Text.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        result += Environment().hasVariable(name) ? Environment().variable(name) : m.captured(0);
        from = m.capturedEnd();
    }
    result += Text.mid(from);
    return result;
}

QString GetMeAFileVersion(const QString &FileName, int &Major, int &Minor, int &Release, int &Build)
{
    // Zeroed first, so that the early returns leave all four outputs defined.
    Major = Minor = Release = Build = 0;
    const QString program = Environment().programFile();
    // Only the running program's version can be answered. Absolute paths are compared as text, so
    // a relative name matches too, but links are not resolved.
    if (program.isEmpty() ||
        QFileInfo(FileName).absoluteFilePath() != QFileInfo(program).absoluteFilePath())
        return QString();
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    if (parts.size() < 1 || parts.front().isEmpty())
        return QString();
    int *targets[] = {&Major, &Minor, &Release, &Build};
    // Missing parts keep their zero: version 2.5 gives 2.5.0.0. Parts after the fourth are
    // ignored.
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *targets[i] = parts.at(i).toInt();
    return QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

QString GetGenericRegistryKey(const QString &ValueName, const QString &Default)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The default covers only a key that cannot be opened; after that, the answer of ReadString is
    // returned as it is.
    if (!registry.OpenKeyReadOnly(genericKey(ValueName)))
        return Default;
    const QString value = registry.ReadString(ValueName);
    registry.CloseKey();
    return value;
}

void SaveGenericRegistryKey(const QString &ValueName, const QString &Value)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKey(genericKey(ValueName), true)) {
        registry.WriteString(ValueName, Value);
        registry.CloseKey();
    }
}

bool IsInAdminDirectory(const QString &ProgramFile)
{
    // The name is taken from the upper-cased path, so both sides of the test ignore case:
    // /opt/Admin/tool becomes /OPT/ADMIN/TOOL and contains ADMIN/TOOL.
    const QString upper = QDir::fromNativeSeparators(ProgramFile).toUpper();
    const QString name = QFileInfo(upper).fileName();
    // An empty name is ruled out first, since the search would then match any path containing
    // ADMIN/.
    return !name.isEmpty() && upper.contains(QStringLiteral("ADMIN/") + name);
}

bool VerifyNotAdminDirectory()
{
    if (!IsInAdminDirectory(Environment().programFile()))
        return true;
    MessageDlg(SAdminDirectory, mtError, mbOK);
    // quit only asks a running event loop to end, so the caller must still stop its own work when
    // it gets false.
    if (QCoreApplication::instance())
        QCoreApplication::quit();
    return false;
}

bool ThisIsRunningOnATerminalServer()
{
    const EnvironmentService &env = Environment();
    if (env.hasVariable(QStringLiteral("SSH_CONNECTION")) ||
        env.hasVariable(QStringLiteral("SSH_CLIENT")) ||
        env.hasVariable(QStringLiteral("XRDP_SESSION")))
        return true;
    // A display on another host ("host:0") is a remote X session.
    const QString display = env.variable(QStringLiteral("DISPLAY"));
    // ":0" and a socket path are local displays; "host:0" counts as remote, and so does
    // "localhost:10.0", the form used by SSH forwarding.
    return !display.isEmpty() && !display.startsWith(QLatin1Char(':')) &&
           !display.startsWith(QLatin1Char('/')) && display.contains(QLatin1Char(':'));
}

// Each digit moves the earlier ones up by a factor of 16: "1F" gives 1, then 1 * 16 + 15 = 31.
// Empty text gives 0, while a sign, a blank or the x of "0x" raises. The largest value an int can
// carry is 7FFFFFFF.
int HexStrToInt(const QString &HexText)
{
    int value = 0;
    for (const QChar c : HexText.toUpper()) {
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            throw Exception(SNotAHexString);
        value = value * 16 + digit;
    }
    return value;
}

// Decides whether OpenOrPrintFile skips its file tests. Other schemes, such as mailto, and
// addresses without a host answer false and are then treated as file names.
bool IsDesktopWebAddress(const QString &Address)
{
    const QUrl url(Address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool IsSafeToOpenFile(const QString &FileName)
{
    // The desktop's opener runs executables and ".desktop" launchers: a stored document must
    // never start a program.
    const QFileInfo info(FileName);
    // The suffix is tested separately because a launcher need not have its executable bit set.
    // Folders fail isFile, so OpenOrPrintFile answers 5 for them.
    return info.isFile() && !info.isExecutable() &&
           !FileName.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

bool OpenOrPrintFile(const QString &FileName, const QString &Verb, const QString &Parameters)
{
    try {
        const QString verb = Verb.compare(QLatin1String("OPEN"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("open")
                                 : Verb;
        const QStringList parameters = QProcess::splitCommand(Parameters);
        int result;
        // The tests go from folder to file to access, so the message names the first thing that is
        // missing. They answer with the shell's own numbers 3, 2 and 5 and share the reporting
        // below with the opener.
        const QFileInfo info(FileName);
        if (IsDesktopWebAddress(FileName))
            // A web address has no folder to test: the desktop's browser takes it as it is.
            result = ShellOpenHandler ? ShellOpenHandler(FileName, verb, parameters)
                                      : defaultShellOpen(FileName, verb, parameters);
        else if (!info.dir().exists())
            result = 3;
        else if (!info.exists())
            result = 2;
        else if (!info.isReadable() || !IsSafeToOpenFile(FileName))
            result = 5;
        else
            result = ShellOpenHandler ? ShellOpenHandler(FileName, verb, parameters)
                                      : defaultShellOpen(FileName, verb, parameters);
        const QString text = ShellErrorText(result);
        if (result > 32 || text.isEmpty())
            return true;
        MessageDlg(SErrorExecuting.arg(FileName, text), mtError, mbOK);
        return false;
    } catch (const EAbort &) {
        // An abort passes through unchanged; other exceptions are raised again with the error
        // prefix.
        throw;
    } catch (const std::exception &e) {
        throw Exception(SErrorPrefix + QString::fromUtf8(e.what()));
    }
}

// -1 stands for a program not waited for as well as for one that failed to start or crashed; a
// real exit code needs Wait and a normal end.
int FileExecute(const QString &FileName, const QStringList &Parameters, const QString &Folder,
                bool Wait)
{
    if (!Wait) {
        QProcess::startDetached(FileName, Parameters, Folder);
        return -1;
    }
    QProcess process;
    process.setProgram(FileName);
    process.setArguments(Parameters);
    if (!Folder.isEmpty())
        process.setWorkingDirectory(Folder);
    process.start();
    if (!process.waitForStarted())
        return -1;
    // Keep the program responsive while waiting, as the program's users expect.
    while (!process.waitForFinished(50)) {
        // waitForFinished also answers false for a process that has already ended, for instance
        // while events were being handled; without this test the loop would not stop.
        if (process.state() == QProcess::NotRunning)
            break;
        // Leaving here destroys the QProcess object, which kills a program that is still running.
        if (QCoreApplication::closingDown())
            return -1;
        // The user can act during the wait, so callers must expect other code of the program to
        // run before this function returns.
        QCoreApplication::processEvents();
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void OpenFilesFromArray(const QStringList &FileNames)
{
    for (const QString &name : FileNames) {
        // A missing file costs one message and the loop goes on with the next name.
        if (IsDesktopWebAddress(name) || (QFileInfo::exists(name) && QFileInfo(name).isFile()))
            OpenOrPrintFile(name, QStringLiteral("open"), QString());
        else
            ShowMessage(SFileNotFound + name);
    }
}

QString ZipListOfFiles(const QStringList &FileNames)
{
    QString archive = Prompts().chooseSaveFile(SSaveZipCaption, SZipDefaultName, SZipFilter);
    if (archive.isEmpty())
        return QString();
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".zip");
    archive = QFileInfo(archive).absoluteFilePath();
    // -j stores files without their folders, so their names must differ even when they come from
    // different places; -q keeps zip quiet and -X leaves out extra file attributes.
    QStringList arguments{QStringLiteral("-j"), QStringLiteral("-q"), QStringLiteral("-X"),
                          archive};
    for (const QString &name : FileNames) {
        if (QFileInfo(name).isFile())
            // Absolute names never start with '-', so none is read as an option.
            arguments.append(QFileInfo(name).absoluteFilePath());
        else
            ShowMessage(SFileNotFound + name);
    }
    // zip adds to an archive that already exists, so an old one is removed first or its entries
    // would remain.
    QFile::remove(archive);
    QProcess zip;
    zip.start(QStringLiteral("zip"), arguments);
    QString error;
    // The three stages are a failed start, an abnormal end and a non-zero exit code; the last two
    // take their text from zip's error output. The wait has no time limit and blocks the calling
    // thread.
    if (!zip.waitForStarted())
        error = zip.errorString();
    else if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit ||
             zip.exitCode() != 0)
        error = QString::fromLocal8Bit(zip.readAllStandardError()).trimmed();
    // Catches a run that gave no error text but left no archive; otherwise the success message
    // would name a file that is not there.
    if (error.isEmpty() && !QFileInfo::exists(archive))
        error = QStringLiteral("nothing to archive");
    if (!error.isEmpty()) {
        ShowMessage(SZipError + error);
        return QString();
    }
    ShowMessage(SZipCreated + QLatin1Char('\n') + archive);
    return archive;
}

QStringList SplitAddressList(const QString &Addresses)
{
    QStringList result;
    // Commas and semicolons count alike and empty parts vanish: "a; ,b" gives a and b.
    for (const QString &part : Addresses.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            result.append(address);
    }
    return result;
}

// Builds the mail program's command line without starting anything. Options come first; the
// recipients follow as the only bare arguments.
QStringList EmailFileArguments(const QString &Recipients, const QString &Subject,
                               const QString &Message, const QString &CC, const QString &BCC,
                               const QStringList &AttachmentList)
{
    // The mail program would read an address with a leading dash as an option, so it raises
    // instead.
    auto checked = [](const QStringList &addresses) {
        for (const QString &address : addresses)
            if (address.startsWith(QLatin1Char('-')))
                throw Exception(QStringLiteral("Invalid e-mail address: ") + address);
        return addresses;
    };
    QStringList arguments{QStringLiteral("--utf8")};
    for (const QString &address : checked(SplitAddressList(CC)))
        arguments << QStringLiteral("--cc") << address;
    for (const QString &address : checked(SplitAddressList(BCC)))
        arguments << QStringLiteral("--bcc") << address;
    if (!Subject.isEmpty())
        arguments << QStringLiteral("--subject") << Subject;
    if (!Message.isEmpty())
        arguments << QStringLiteral("--body") << Message;
    for (const QString &file : AttachmentList) {
        // Blank entries are skipped, but a named file that does not exist raises, so no mail is
        // prepared without it.
        if (file.trimmed().isEmpty())
            continue;
        const QFileInfo info(file);
        if (!info.isFile())
            throw Exception(SFileNotFound + file);
        // An absolute path does not depend on the working directory of the mail program.
        arguments << QStringLiteral("--attach") << info.absoluteFilePath();
    }
    arguments << checked(SplitAddressList(Recipients));
    return arguments;
}

void EmailFile(const QString &Recipients, const QString &Sender, const QString &Subject,
               const QString &Message, const QString &CC, const QString &BCC,
               const QStringList &AttachmentList)
{
    Q_UNUSED(Sender);
    try {
        const QStringList arguments =
            EmailFileArguments(Recipients, Subject, Message, CC, BCC, AttachmentList);
        QString error;
        bool started;
        // Both routes set started and error, so the single throw below serves either. A successful
        // start means only that the mail program was launched, not that a message was sent.
        if (MailLauncher) {
            started = MailLauncher(MailProgram, arguments, error);
        } else {
            const QString program = QStandardPaths::findExecutable(MailProgram);
            started = !program.isEmpty() && QProcess::startDetached(program, arguments);
            if (!started)
                error = program.isEmpty() ? MailProgram + QStringLiteral(" was not found")
                                          : MailProgram + QStringLiteral(" could not be started");
        }
        if (!started)
            throw Exception(error);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        throw Exception(SEmailFailed + QString::fromUtf8(e.what()));
    }
}

void ShowWindowsNotification(const QString &Name, const QString &Title, const QString &Message,
                             const QString &AppID)
{
    // Works on a copy of the hook, so a queued call still has its presenter if the hook is changed
    // meanwhile.
    const TNotificationPresenter presenter = NotificationPresenter;
    if (!presenter)
        return;
    auto present = [presenter, Name, Title, Message, AppID] {
        try {
            presenter(Name, Title, Message, AppID);
        } catch (...) {
            // A notification that cannot be shown is not worth disturbing the user about.
        }
    };
    QCoreApplication *app = QCoreApplication::instance();
    // From another thread the call is queued to the application's thread and this function returns
    // at once; the lambda holds its own copies of the texts for that reason.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, present, Qt::QueuedConnection);
    else
        present();
}

QString FindWordProcessor()
{
    const QStringList paths =
        Environment().variable(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // With an empty list findExecutable would search the process's own PATH and so bypass the
    // environment service.
    if (paths.isEmpty())
        return QString();
    // The name outranks the folder order: soffice anywhere in the path is preferred to
    // libreoffice.
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name, paths);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool WordIsOK()
{
    if (!FindWordProcessor().isEmpty())
        return true;
    MessageDlg(SWordMissing, mtWarning, mbOK);
    return false;
}

namespace framework {

namespace {

// Lets a caller set the text and return false in one statement; with a null error the text is
// dropped.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Shared by move and copy. Missing folders are created along with their parents, and a file of the
// same name in the target folder is replaced.
bool transfer(const QString &fileName, const QString &folder, bool move, QString *error)
{
    namespace fs = std::filesystem;
    const QFileInfo source(fileName);
    if (!source.isFile())
        return fail(error, SFileNotFound + fileName);
    const fs::path from(QFile::encodeName(fileName).toStdString());
    // The filesystem calls below take this code and report through it instead of throwing, so
    // every failure comes back as false with a text.
    std::error_code ec;
    const fs::path target = fs::path(QFile::encodeName(folder).toStdString());
    fs::create_directories(target, ec);
    if (ec)
        return fail(error, QString::fromStdString(ec.message()));
    const fs::path destination = target / QFile::encodeName(source.fileName()).toStdString();
    if (move) {
        fs::rename(from, destination, ec);
        // A rename cannot cross file systems, so the move becomes a copy followed by a removal.
        if (ec == std::errc::cross_device_link) {
            ec.clear();
            fs::copy_file(from, destination, fs::copy_options::overwrite_existing, ec);
            // The source goes only after a complete copy. If its removal fails, the result is
            // false although the copy already stands in the target folder.
            if (!ec)
                fs::remove(from, ec);
        }
    } else {
        fs::copy_file(from, destination, fs::copy_options::overwrite_existing, ec);
    }
    if (ec)
        return fail(error, QString::fromStdString(ec.message()));
    return true;
}

} // namespace

bool moveFileToFolder(const QString &fileName, const QString &folder, QString *error)
{
    return transfer(fileName, folder, true, error);
}

bool copyFileToFolder(const QString &fileName, const QString &folder, QString *error)
{
    return transfer(fileName, folder, false, error);
}

bool deleteFile(const QString &fileName, QString *error)
{
    // Folders are refused here too, with the same message as a missing file.
    if (!QFileInfo(fileName).isFile())
        return fail(error, SFileNotFound + fileName);
    QFile file(fileName);
    if (!file.remove())
        return fail(error, file.errorString());
    return true;
}

} // namespace framework
