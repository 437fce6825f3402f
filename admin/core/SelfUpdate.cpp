/*
 * Brings program files up to date by two routes. The folder route reads its parameters, lists the
 * files of a source folder, marks those that are missing or older at the target, and copies the
 * marked ones through a staging folder, collecting failures per file. The package route downloads
 * a zip and its signature, verifies the signature before opening the archive, extracts the
 * matching entries, and then replaces files one by one, undoing the earlier replacements when one
 * fails. Both routes accept plain file names only, compare modification times in whole seconds,
 * and keep the replaced files in the "Update Backup" folder of the destination.
 */
#include "admin/core/SelfUpdate.h"

#include "admin/core/FBManagerTools.h"
#include "controls/core/zbvHttpSend.h"
#include "documents/core/ShellFileOp.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/modules/LazyLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <filesystem>
#include <openssl/evp.h>
#include <zip.h>

namespace admin {

namespace umsg = selfupdate_messages;
namespace ulog = selfupdate_log;

namespace {

/// The largest file a package may hold; a larger entry is no program file.
constexpr zip_uint64_t MaxEntrySize = zip_uint64_t(1) << 30;
/// Raw Ed25519 public key of the update packages' signing key.
const char PublicKeyHex[] = "65d7f7a4ba475166f0d4c63b348732e9528c6f49da43da9f2644a6ad829a12cf";

// Used for the manifest; an invalid time gives empty text.
QString dateText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

/// The debug log's date and time: the program's date, the time with milliseconds.
QString logDateTime(const QDateTime &time)
{
    // Works on a copy, because changing the global FormatSettings would alter how times look in
    // the rest of the program. In this pattern "nn" stands for minutes.
    TFormatSettings settings = FormatSettings;
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    return DateTimeToStr(TDateTime::fromDateTime(time), settings);
}

// The log is optional along the whole folder route; a null pointer just drops the line.
void debugLine(const TUpdateDebugLog *log, const QString &text)
{
    if (log)
        log->LogDebugMessage(text);
}

/// Replaces `target` by `source` in one step (a rename on the same file system).
void renameOver(const QString &source, const QString &target)
{
    // The error_code overload does not throw, so a failure leaves here as the program's own
    // Exception, the type the copy loop and the rollback catch.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(source).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (error)
        throw Exception(QStringLiteral("Cannot replace \"%1\": %2")
                            .arg(target, QString::fromStdString(error.message())));
}

/// Copies `source` beside `target` under a temporary name and renames it into place, keeping
/// the source's modification time.
void placeFile(const QString &source, const QString &target)
{
    // The temporary name stands in the target's own folder, which keeps the later rename on one
    // file system. A leftover from an interrupted run is removed first, because QFile::copy
    // refuses to overwrite.
    const QString temporary = target + QStringLiteral(".update-tmp");
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        throw Exception(QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(source, temporary));
    QFile copied(temporary);
    if (copied.open(QIODevice::ReadWrite)) {
        // Set before the rename, so the file shows up under its final name with its final time.
        // Later update checks decide by that time.
        copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        copied.close();
    }
    try {
        renameOver(temporary, target);
    } catch (...) {
        // The target still has its old content here; only the temporary goes, and the caller sees
        // the original error.
        QFile::remove(temporary);
        throw;
    }
}

/// Copies a file and gives the copy the original's modification time (a backup restored later
/// must look as the file did).
bool copyKeepingTime(const QString &source, const QString &target)
{
    // QFile::copy fails when the target exists, so callers delete the old copy or pick an unused
    // name first.
    if (!QFile::copy(source, target))
        return false;
    QFile copied(target);
    if (copied.open(QIODevice::ReadWrite))
        copied.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// An unreadable file gives the same empty result as an empty one. For a signature that means
// refusal, since the length check fails; for a list it means no entries.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

/// The functions of libzip the update calls. The library is loaded by the first package read,
/// not linked, so the program does not map it at every start.
struct ZipFunctions
{
    // decltype takes the signatures from zip.h, so the pointers match the header without linking
    // the library.
    decltype(&zip_open) open;
    decltype(&zip_discard) discard;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_fclose) fclose;
};

/// Loaded once per process; raises when it cannot be.
const ZipFunctions &zipFunctions()
{
    // The static is built on the first call and reused afterwards. A pointer added to ZipFunctions
    // needs its resolve line here too, or it is never filled.
    static th::LazyLibrary<ZipFunctions> library(
        TH_ZIP_LIBRARY, [](ZipFunctions &f, th::FunctionResolver &resolve) {
            resolve(f.open, "zip_open");
            resolve(f.discard, "zip_discard");
            resolve(f.get_num_entries, "zip_get_num_entries");
            resolve(f.stat_init, "zip_stat_init");
            resolve(f.stat_index, "zip_stat_index");
            resolve(f.fopen_index, "zip_fopen_index");
            resolve(f.fread, "zip_fread");
            resolve(f.fclose, "zip_fclose");
        });
    return library.functions(umsg::SArchiveLibraryNotLoaded);
}

// Deleter for the archive's unique_ptr. It carries the function table because zip_discard is
// reachable only through the loaded library; discarding closes the archive without writing
// anything back.
struct ZipCloser
{
    const ZipFunctions *zip;
    void operator()(zip_t *archive) const
    {
        if (archive)
            zip->discard(archive);
    }
};

// An entry chosen in the first pass over the archive. The index reopens it for extraction, and
// `modified` stays invalid when the zip stores no time.
struct PackageEntry
{
    zip_uint64_t index = 0;
    QString name;
    QDateTime modified;
};

} // namespace

// ---------------------------------------------------------------------------------------------

QString GetUpdateBackupFolder(const QString &folder)
{
    const QString backup = QDir(folder).filePath(QStringLiteral("Update Backup"));
    QDir().mkpath(backup);
    return backup;
}

// Keeps a name joined to a folder inside that folder. "app.exe" passes; "sub/app.exe", "C:app.exe"
// and ".." do not. Wildcards are not refused, so masks such as "*.dll" pass as well.
bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    // Two dots in a row are refused anywhere in the name, so "a..b.dll" fails too.
    return !name.contains(QLatin1String(".."));
}

// ---- folder update

void LogActivity(const QString &UserName, const QString &FileName, const QString &Text)
{
    Q_UNUSED(UserName);
    QFile file(FileName);
    // A log that cannot be opened loses the line quietly, so logging does not stop an update.
    // Append mode keeps the earlier lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    file.write(
        (logDateTime(Environment().now()) + QStringLiteral(":  ") + RedactLogMessage(Text) + u'\n')
            .toUtf8());
}

void TUpdateDebugLog::LogDebugMessage(const QString &Text, bool OverrideDebug) const
{
    // OverrideDebug forces the line into the file even with Debug off, but it has no effect on the
    // message box below. An empty FileName turns the file log off.
    if ((Debug || OverrideDebug) && !FileName.isEmpty())
        LogActivity(QStringLiteral("Vercheck"), FileName, Text);
    if (VisualDebug)
        ShowMessage(RedactLogMessage(Text));
}

// Tries the exact spelling first and scans the folder only when that fails, which matters on
// case-sensitive file systems. The returned path has the spelling found on disk; no match gives an
// empty string.
QString FindFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

// Parameters come either from the command line or from the ini file, one per line; the two are
// never merged. NOVERCHECKINI is looked for on the command line alone, because it decides whether
// the ini file is read at all.
TFolderUpdateParameters ReadUpdateParameters(const QStringList &commandLine,
                                             const QString &programFolder, bool *fromIni)
{
    QStringList params = commandLine;
    const bool noIni = std::any_of(params.begin(), params.end(), [](const QString &p) {
        return p.trimmed().compare(QLatin1String("NOVERCHECKINI"), Qt::CaseInsensitive) == 0;
    });
    const QString ini = FindFileIgnoringCase(programFolder, VercheckIniName);
    const bool useIni = !noIni && !ini.isEmpty();
    if (useIni) {
        params = QString::fromUtf8(readAll(ini)).split(QRegularExpression(QStringLiteral("\r?\n")));
    }
    if (fromIni)
        *fromIni = useIni;
    TFolderUpdateParameters result;
    // Recorded from the command line, as the loop below does not look for this switch.
    result.NoVercheckIni = noIni;
    QStringList kept;
    for (const QString &raw : params) {
        const QString p = raw.trimmed();
        if (p.isEmpty())
            continue;
        kept << p;
        const QString upper = p.toUpper();
        // Cuts the value out of the original text, since `upper` would lose the letter case that
        // paths need on some file systems. A missing trailing separator is added:
        // "SourcePath=/srv/upd" gives "/srv/upd/". Both keys are 11 characters long with the "=",
        // hence the argument below.
        auto folder = [&p](int prefix) {
            QString f = p.mid(prefix);
            while (f.endsWith(u' '))
                f.chop(1);
            if (!f.endsWith(u'/') && !f.endsWith(u'\\'))
                f += QDir::separator();
            return f;
        };
        if (upper.startsWith(QLatin1String("SOURCEPATH=")))
            result.SourcePath = folder(11);
        else if (upper.startsWith(QLatin1String("TARGETPATH=")))
            result.TargetPath = folder(11);
        else if (upper == QLatin1String("DEBUG"))
            result.Debug = true;
        else if (upper == QLatin1String("VISUALDEBUG"))
            result.VisualDebug = true;
        else if (upper == QLatin1String("NOPROMPT"))
            result.NoPrompt = true;
        else if (upper == QLatin1String("SIMPLEPROMPT"))
            result.SimplePrompt = true;
    }
    // Without a TARGETPATH the program's own folder is the one updated, with the same trailing
    // separator a given path gets.
    if (result.TargetPath.isEmpty())
        result.TargetPath = QDir(programFolder).absolutePath() + QDir::separator();
    // With an ini file this holds the original command line, not the ini's lines; otherwise it
    // holds the trimmed, non-empty arguments.
    result.ParamListStr = useIni ? commandLine.join(u' ') : kept.join(u' ');
    return result;
}

// Without an update.ini the folder's files are offered in name order. With one, its masks decide,
// and the files come in the order of the masks.
QStringList GetUpdateFileList(const QString &sourceFolder, bool *fromIni)
{
    const QDir source(sourceFolder);
    QString iniName;
    // Looks through the listing rather than for a fixed name, so any letter case counts and the
    // spelling on disk is kept for opening the file.
    for (const QString &name : source.entryList(QDir::Files))
        if (name.compare(QLatin1String("update.ini"), Qt::CaseInsensitive) == 0)
            iniName = name;
    if (fromIni)
        *fromIni = !iniName.isEmpty();
    QStringList names;
    if (iniName.isEmpty()) {
        for (const QString &name : source.entryList(QDir::Files, QDir::Name))
            if (name.compare(QLatin1String("update.ini"), Qt::CaseInsensitive) != 0)
                names << name;
        return names;
    }
    // The share's own list, unsigned: only masks of plain names in the folder itself count.
    const QStringList masks =
        QString::fromUtf8(readAll(source.filePath(iniName))).split(QRegularExpression("\r?\n"));
    for (const QString &raw : masks) {
        const QString mask = raw.trimmed();
        // Section headings such as "[Files]" are skipped, as are masks with a path in them.
        if (mask.isEmpty() || mask.startsWith(u'[') || !IsPlainFileName(mask))
            continue;
        // A file that matches two masks is listed once, at its first match: "*.exe" and then
        // "app.*" over app.exe and app.chm give app.exe, app.chm. The list file itself is left out
        // even when a mask covers it.
        for (const QString &name : source.entryList({mask}, QDir::Files, QDir::Name))
            if (!names.contains(name, Qt::CaseInsensitive) &&
                name.compare(iniName, Qt::CaseInsensitive) != 0)
                names << name;
    }
    return names;
}

// The order of the tests matters: exact names come before the suffix that would also match them,
// so fbclient.dll gets its own text and not the general one for ".dll". The running program is
// tested before ".exe" for the same reason.
QString GetFileDescription(const QString &fileName, const QString &runningProgram)
{
    const QString lower = fileName.toLower();
    const QString program = QFileInfo(runningProgram).fileName();
    if (fileName.compare(program, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Main application executable");
    if (lower.endsWith(QLatin1String(".exe")))
        return QStringLiteral("Misc. executable");
    if (lower == QLatin1String("fbclient.dll"))
        return QStringLiteral("Firebird client library");
    if (lower == QLatin1String("dbexpida40.dll"))
        return QStringLiteral("Devart client library");
    if (lower == QLatin1String("midas.dll"))
        return QStringLiteral("Midas client library");
    if (lower.endsWith(QLatin1String(".dll")))
        return QStringLiteral("Misc. library");
    if (lower == QLatin1String("kzwlabel.zlq"))
        return QStringLiteral("Zorvan label formats");
    if (lower.endsWith(QLatin1String(".chm")))
        return QStringLiteral("HTML help");
    if (lower.endsWith(QLatin1String(".chw")))
        return QStringLiteral("Misc. Help file");
    if (lower.endsWith(QLatin1String(".hlp")))
        return QStringLiteral("Windows Help file");
    if (lower.endsWith(QLatin1String(".pdf")))
        return QStringLiteral("Document");
    // The name is derived from the running program: for Tool.exe this matches "tool_data.ini" in
    // any letter case.
    if (lower ==
        (QFileInfo(runningProgram).completeBaseName() + QStringLiteral("_Data.ini")).toLower())
        return QStringLiteral("Data location");
    if (lower == QLatin1String("update.ini"))
        return QStringLiteral("Update filter");
    return QStringLiteral("Other file type");
}

// Despite the name the test has one direction: true when the source is newer, or when the target's
// time cannot be read. An older source never replaces a newer target.
bool AreFileDatesDifferent(const QString &TargetFile, const QString &SourceFile,
                           const TUpdateDebugLog *log)
{
    const QDateTime target = QFileInfo(TargetFile).lastModified();
    const QDateTime source = QFileInfo(SourceFile).lastModified();
    if (!target.isValid()) {
        debugLine(log, ulog::SErrorOpeningTarget + TargetFile);
        return true;
    }
    // With no readable source there is nothing to copy, so the answer is false.
    if (!source.isValid()) {
        debugLine(log, ulog::SErrorOpeningTarget + SourceFile);
        return false;
    }
    // Whole seconds: copies keep times to the second on some file systems.
    if (source.toSecsSinceEpoch() <= target.toSecsSinceEpoch())
        return false;
    debugLine(log, ulog::SFileDatesDifferent + SourceFile + QStringLiteral(" = ") +
                       logDateTime(source) + QStringLiteral("; ") + TargetFile +
                       QStringLiteral(" = ") + logDateTime(target));
    return true;
}

// Returns an entry for each usable name, marked or not, so the caller can show files that are
// current as well. Names that are not plain, or that are no file in the source folder, are logged
// and left out.
QList<TUpdateCandidate> CheckFileVersions(const QStringList &names, const QString &sourceFolder,
                                          const QString &targetFolder,
                                          const QString &runningProgram, const TUpdateDebugLog *log)
{
    // The companion program run from a folder without its own copy takes the update folder's
    // parameter file whatever its date.
    const QString localAppName = QFileInfo(runningProgram).fileName();
    QString fileName = localAppName;
    // Lets a program name without a suffix compare equal: "Tool" becomes "Tool.EXE".
    if (!fileName.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".EXE");
    const bool siblingMissing =
        fileName.compare(SiblingProgramFileName, Qt::CaseInsensitive) == 0 &&
        FindFileIgnoringCase(targetFolder, localAppName).isEmpty();
    QList<TUpdateCandidate> candidates;
    int marked = 0;
    for (const QString &name : names) {
        const QString sourceFile = QDir(sourceFolder).filePath(name);
        debugLine(log, ulog::SCheckingSource + sourceFile);
        const QFileInfo source(sourceFile);
        if (!IsPlainFileName(name) || !source.isFile()) {
            debugLine(log, ulog::SSourceNotAvailable + sourceFile);
            continue;
        }
        const QString targetFile = QDir(targetFolder).filePath(name);
        const QFileInfo target(targetFile);
        TUpdateCandidate c;
        c.FileName = name;
        c.UpdateSourceDateTime = source.lastModified();
        // A new file has no workstation date; the field keeps its default.
        if (target.exists())
            c.WorkstationDateTime = target.lastModified();
        c.Description = GetFileDescription(name, runningProgram);
        if (!target.exists()) {
            debugLine(log, ulog::SFileNotFound + targetFile);
            c.DoUpdate = true;
        } else if (AreFileDatesDifferent(targetFile, sourceFile, log)) {
            debugLine(log, ulog::SDatesDifferentBetween + targetFile + ulog::SAnd + sourceFile);
            c.DoUpdate = true;
        } else {
            // Reached for a file that is current by date; the one exception is the parameter file
            // when the companion program has no copy of its own in the target folder.
            c.DoUpdate = siblingMissing &&
                         name.compare(QLatin1String("VERCHECK.INI"), Qt::CaseInsensitive) == 0;
        }
        if (c.DoUpdate) {
            ++marked;
            debugLine(log, ulog::SSourceFile + sourceFile + ulog::SWillBeCopied);
            debugLine(log, ulog::STargetOlder);
        }
        candidates << c;
    }
    if (marked == 0)
        debugLine(log, ulog::SNoFilesToCopy);
    return candidates;
}

// Copies the marked files and reports per name: a failure is added to the result and the loop goes
// on, so some files can be updated while others are not.
TFolderCopyResult CopyUpdateFiles(const QList<TUpdateCandidate> &candidates,
                                  const QString &sourceFolder, const QString &targetFolder,
                                  const QString &runningProgram, const TUpdateDebugLog *log)
{
    TFolderCopyResult result;
    const QString backup = GetUpdateBackupFolder(targetFolder);
    // The shell's copy brings the files beside the target first; each is then renamed into
    // place, so a file is never seen half written.
    const QString incoming = QDir(backup).filePath(QStringLiteral("incoming"));
    // Staged files left by an interrupted run must go first, or the existence check below would
    // take them for freshly copied ones.
    QDir(incoming).removeRecursively();
    QDir().mkpath(incoming);
    // Clears the staging folder on every way out, including the early return and an exception.
    const th::ScopeGuard clean([incoming] { QDir(incoming).removeRecursively(); });
    TShellFileOp copy;
    copy.SetNoConfirmation(true);
    copy.SetAnimate(true);
    copy.SetProgressTitle(QStringLiteral("Updating Workstation..."));
    QStringList marked;
    for (const TUpdateCandidate &c : candidates)
        if (c.DoUpdate && IsPlainFileName(c.FileName)) {
            // The name is checked again at this point because the candidates come from the caller,
            // and the name is joined to three folders below.
            copy.AddTarget(QDir(sourceFolder).filePath(c.FileName));
            marked << c.FileName;
        }
    if (marked.isEmpty())
        return result;
    debugLine(log, ulog::SCopyingFiles);
    copy.CopyFiles(incoming);
    const QString program = QFileInfo(runningProgram).fileName();
    for (const QString &name : marked) {
        const QString staged = QDir(incoming).filePath(name);
        const QString target = QDir(targetFolder).filePath(name);
        try {
            // Here a copy that failed or was cancelled shows up for this one file, before its
            // target is touched.
            if (!QFileInfo::exists(staged))
                throw Exception(QStringLiteral("File \"%1\" cannot be updated.").arg(target));
            if (QFileInfo::exists(target)) {
                // One ".old" copy is kept per file. The previous one is deleted first because the
                // copy does not overwrite.
                const QString old = QDir(backup).filePath(name + QStringLiteral(".old"));
                QFile::remove(old);
                if (!copyKeepingTime(target, old))
                    throw Exception(QStringLiteral("File \"%1\" cannot be updated.").arg(target));
                // A running program goes on with the code it was started from, so the caller is
                // told that a restart is needed.
                if (name.compare(program, Qt::CaseInsensitive) == 0) {
                    debugLine(log, ulog::SWillRequireRestart.arg(target));
                    result.ExeNeedsRestart = true;
                }
            }
            QFile staging(staged);
            if (staging.open(QIODevice::ReadWrite)) {
                // Gives the staged file the source's time. Had it the time of copying, the target
                // would look newer than it is and the next check could pass over a later source
                // file.
                staging.setFileTime(QFileInfo(QDir(sourceFolder).filePath(name)).lastModified(),
                                    QFileDevice::FileModificationTime);
                staging.close();
            }
            // The staging folder lies below the target folder, so this is normally a rename on one
            // file system.
            renameOver(staged, target);
            result.copied << name;
        } catch (const Exception &error) {
            result.failures << error.Message();
        }
    }
    debugLine(log, ulog::SDoneCopying);
    return result;
}

// ---- package update

TTallyhallUpdateSettings GetTallyhallUpdateSettings(const QString &dataIniFile)
{
    TTallyhallUpdateSettings s;
    // A missing ini file returns the default settings; callers go by `complete`.
    if (!QFileInfo::exists(dataIniFile))
        return s;
    const TMemIniFile ini(dataIniFile);
    const QString section = QStringLiteral("TallyhallUpdate");
    auto read = [&](const char *key, const QString &fallback = {}) {
        return ini.ReadString(section, QLatin1String(key), fallback).trimmed();
    };
    s.Host = read("Host");
    s.PathSpec = read("PathSpec");
    s.ZipFileName = read("ZipFileName");
    s.FileMask = read("FileMask", QStringLiteral("*"));
    // The fallback above covers a missing key; this covers a key that is present but blank.
    if (s.FileMask.isEmpty())
        s.FileMask = QStringLiteral("*");
    s.DestFolder = read("DestFolder");
    s.UserAgent = read("UserAgent");
    // The mask has a default and the user agent may be blank, so neither counts towards
    // completeness.
    s.complete = !s.Host.isEmpty() && !s.PathSpec.isEmpty() && !s.ZipFileName.isEmpty() &&
                 !s.DestFolder.isEmpty();
    return s;
}

// Encodes the parts between slashes separately, so the slashes survive: "/a b/c#1.zip" becomes
// "/a%20b/c%231.zip". The input must not be encoded already, or its percent signs are encoded
// again.
QString YvqUpdateUtilsURLEncodePathSegments(const QString &path)
{
    QStringList segments = path.split(u'/');
    for (QString &segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment, {}, {}));
    return segments.join(u'/');
}

// The first choice is like "app.exe.20240102_030405.bak"; when that exists, "_2", "_3" and so on
// are added until a name is unused. An earlier backup is therefore not overwritten.
QString YvqUpdateUtilsUniqueBackupFileName(const QString &folder, const QString &name,
                                           const QString &stamp)
{
    const QString base = QDir(folder).filePath(name + u'.' + stamp + QStringLiteral(".bak"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("_%1").arg(n);
    return candidate;
}

// Checks an Ed25519 signature over the whole data. The key must be 32 raw bytes and the signature
// 64; other lengths, an empty signature file among them, return false before OpenSSL is called.
bool VerifyPackageSignature(const QByteArray &data, const QByteArray &signature,
                            const QByteArray &publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Registered before the context is tested, so the key is released on that failure too;
    // EVP_MD_CTX_free accepts null.
    const th::ScopeGuard free([key, context] {
        EVP_MD_CTX_free(context);
        EVP_PKEY_free(key);
    });
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL rejects a
    // digest here.
    if (!context || EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) != 1)
        return false;
    // Ed25519 works with the one-shot call and not with piecewise updates, so the package has to
    // be in memory as a whole. Only 1 means a match: 0 is a mismatch and other values are errors,
    // so a plain truth test would accept some errors.
    return EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size())) == 1;
}

QByteArray UpdatePublicKey()
{
    return QByteArray::fromHex(PublicKeyHex);
}

// Supplies the real clock, folders, downloader and key. RunTallyhallUpdate takes these from the
// struct, so a caller can exchange each one.
TPackageUpdateEnvironment ProgramPackageUpdateEnvironment()
{
    TPackageUpdateEnvironment e;
    e.dataIniFile = ProgramDataIniFile();
    e.temporaryFolder = QDir::tempPath();
    e.now = Environment().now();
    // Turns the downloader's false into an Exception, the way RunTallyhallUpdate expects a failed
    // download to be reported. A blank user agent leaves the downloader's own in place.
    e.download = [](const QString &url, const QString &userAgent, const QString &file) {
        TzbvHTTPFileDownloader downloader;
        if (!userAgent.isEmpty())
            downloader.UserAgent = userAgent;
        if (!downloader.DownloadFile(url, file))
            throw Exception(QStringLiteral("The download of \"%1\" did not complete.").arg(url));
    };
    e.publicKey = UpdatePublicKey();
    return e;
}

// Returns false only for incomplete settings, with the reason in ReturnMessage; later failures
// throw. True also covers a run in which the files were already current and nothing was replaced.
bool RunTallyhallUpdate(QString &ReturnMessage, const TPackageUpdateEnvironment &environment)
{
    const TTallyhallUpdateSettings settings = GetTallyhallUpdateSettings(environment.dataIniFile);
    if (!settings.complete) {
        ReturnMessage = umsg::SSettingsMissing.arg(QFileInfo(environment.dataIniFile).fileName());
        return false;
    }
    // The work folder, the backups and the manifest share this stamp, so the traces of one run can
    // be matched to each other.
    const QString stamp = environment.now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString work =
        QDir(environment.temporaryFolder).filePath(QStringLiteral("TallyhallUpdate_") + stamp);
    QDir(work).removeRecursively();
    const QString extract = QDir(work).filePath(QStringLiteral("extract"));
    QDir().mkpath(extract);
    // The download and the extracted files go on success and on every exception; the backups and
    // the manifest lie elsewhere and stay.
    const th::ScopeGuard removeWork([work] { QDir(work).removeRecursively(); });

    // 1. The package and its signature; the signature is checked before the zip is opened.
    QString path = settings.PathSpec + settings.ZipFileName;
    // The path follows the host directly and so needs its leading slash: "updates/" and "app.zip"
    // give "/updates/app.zip". PathSpec must bring its own trailing slash, as none is put between
    // the two.
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    const QString url =
        QStringLiteral("https://") + settings.Host + YvqUpdateUtilsURLEncodePathSegments(path);
    // fileName() drops any folder part of the setting, so the download lands in the work folder
    // itself.
    const QString zipFile = QDir(work).filePath(QFileInfo(settings.ZipFileName).fileName());
    try {
        environment.download(url, settings.UserAgent, zipFile);
    } catch (const Exception &error) {
        throw Exception(umsg::SDownloadFailed.arg(settings.ZipFileName, error.Message()));
    }
    if (!QFileInfo(zipFile).isFile())
        throw Exception(umsg::SNoLocalZip);
    const QString signatureFile = zipFile + QStringLiteral(".sig");
    try {
        environment.download(url + QStringLiteral(".sig"), settings.UserAgent, signatureFile);
    } catch (const Exception &) {
        // Whatever stopped this download, the update ends here: a package without a signature is
        // not opened.
        throw Exception(umsg::SNoSignature.arg(settings.ZipFileName));
    }
    if (!QFileInfo(signatureFile).isFile())
        throw Exception(umsg::SNoSignature.arg(settings.ZipFileName));
    // Checks the bytes as they were saved to disk, the same file that libzip opens next.
    if (!VerifyPackageSignature(readAll(zipFile), readAll(signatureFile), environment.publicKey))
        throw Exception(umsg::SBadSignature.arg(settings.ZipFileName));

    // 2. The entries: plain names only; those matching the mask are extracted.
    const ZipFunctions &zip = zipFunctions();
    int zipError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip.open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY, &zipError), ZipCloser{&zip});
    if (!archive)
        throw Exception(umsg::SNoLocalZip);
    const zip_int64_t count = zip.get_num_entries(archive.get(), 0);
    QList<PackageEntry> selected;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip.stat_init(&stat);
        // An entry that cannot be described, or has no name, ends the run before anything is
        // extracted.
        if (zip.stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !stat.name)
            throw Exception(umsg::SNoLocalZip);
        const QString name = QString::fromUtf8(stat.name);
        // Comes before the mask test, so one name with a path refuses the whole package, even
        // where the mask would have skipped it. Folder entries such as "sub/" are refused too.
        if (!IsPlainFileName(name))
            throw Exception(umsg::SBadEntry.arg(settings.ZipFileName, name));
        if (!QDir::match(settings.FileMask, name))
            continue;
        PackageEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = name;
        if (stat.valid & ZIP_STAT_MTIME)
            entry.modified = QDateTime::fromSecsSinceEpoch(qint64(stat.mtime));
        // Applies to selected entries: the size must be known and at most 1 << 30, which is
        // 1,073,741,824 bytes.
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > MaxEntrySize)
            throw Exception(umsg::SBadEntry.arg(settings.ZipFileName, name));
        selected << entry;
    }
    if (selected.isEmpty())
        throw Exception(umsg::SNoMatch.arg(settings.ZipFileName, settings.FileMask));
    for (const PackageEntry &entry : selected) {
        const QString target = QDir(extract).filePath(entry.name);
        zip_file_t *file = zip.fopen_index(archive.get(), entry.index, 0);
        // QSaveFile gives the file its final name only on commit, so an extraction that breaks off
        // leaves no partial file under that name.
        QSaveFile out(target);
        bool ok = file && out.open(QIODevice::WriteOnly);
        char buffer[65536];
        zip_int64_t read = 0;
        while (ok && (read = zip.fread(file, buffer, sizeof buffer)) > 0)
            ok = out.write(buffer, read) == read;
        // The loop stops at 0 for the end of the entry and at a negative value for a read error
        // such as a bad checksum; only 0 counts as success.
        ok = ok && read == 0;
        // Closed before the throw below, as the entry handle has no guard of its own.
        if (file)
            zip.fclose(file);
        if (!ok || !out.commit())
            throw Exception(umsg::SNotExtracted.arg(entry.name));
        // The entry's stored time must be on the extracted file, because the replacement step
        // compares it with the destination's. Without a stored time the file keeps the time of
        // extraction and so counts as new.
        if (entry.modified.isValid()) {
            QFile written(target);
            if (written.open(QIODevice::ReadWrite))
                written.setFileTime(entry.modified, QFileDevice::FileModificationTime);
        }
    }
    archive.reset();
    // The whole selection must be on disk before the first destination file is touched; a package
    // that fails up to here changes no program file.
    for (const PackageEntry &entry : selected)
        if (!QFileInfo(QDir(extract).filePath(entry.name)).isFile())
            throw Exception(umsg::SNotExtracted.arg(entry.name));
    if (!QDir().mkpath(settings.DestFolder))
        throw Exception(umsg::SNoDestination.arg(settings.DestFolder));

    // 3. The replacement, recorded in the manifest.
    const QString backupFolder = GetUpdateBackupFolder(settings.DestFolder);
    const QString manifest = QDir(backupFolder)
                                 .filePath(QStringLiteral("TALLYHALL_UPDATE_MANIFEST_") + stamp +
                                           QStringLiteral(".log"));
    // The lines are gathered in memory and written once at the end, on success and on failure.
    // After this heading each line reads action, destination and a detail, separated by "|".
    QStringList lines{QStringLiteral("Tallyhall Update Manifest"),
                      QStringLiteral("Run Date: ") + dateText(environment.now),
                      QStringLiteral("Source Zip: ") + settings.ZipFileName,
                      QStringLiteral("File Mask: ") + settings.FileMask,
                      QStringLiteral("Destination Folder: ") + settings.DestFolder,
                      QString()};
    auto writeManifest = [&] {
        QSaveFile file(manifest);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
            file.commit();
        }
    };
    // One finished replacement, as the rollback needs it; the list is in the order the files were
    // placed.
    struct Done
    {
        QString destination;
        QString backup; ///< empty for a created file
    };
    QList<Done> done;
    int replaced = 0, created = 0, skipped = 0;
    try {
        for (int i = 0; i < selected.size(); ++i) {
            const QString source = QDir(extract).filePath(selected.at(i).name);
            const QString destination = QDir(settings.DestFolder).filePath(selected.at(i).name);
            const QFileInfo dest(destination);
            if (dest.exists()) {
                const QDateTime sourceTime = QFileInfo(source).lastModified();
                // Equal seconds count as current, so running the same package twice skips on the
                // second run the files whose entries carry a time.
                if (sourceTime.toSecsSinceEpoch() <= dest.lastModified().toSecsSinceEpoch()) {
                    lines << QStringLiteral("SKIPPED|%1|up to date (source %2, dest %3)")
                                 .arg(destination, dateText(sourceTime),
                                      dateText(dest.lastModified()));
                    ++skipped;
                    continue;
                }
                const QString backup =
                    YvqUpdateUtilsUniqueBackupFileName(backupFolder, selected.at(i).name, stamp);
                // No file is replaced before its backup exists; a failed backup throws and starts
                // the rollback of the earlier files.
                if (!copyKeepingTime(destination, backup))
                    throw Exception(umsg::SCannotBackUp.arg(destination));
                lines << QStringLiteral("BACKED_UP|%1|%2").arg(destination, backup);
                // Called with the old file still in place and its backup made. An Exception thrown
                // from it goes through the same rollback as a real failure.
                if (environment.beforeReplace)
                    environment.beforeReplace(i, destination);
                placeFile(source, destination);
                // Recorded only after placeFile has returned. When it throws, the destination
                // still has its old content, so there is nothing to undo for that file.
                done << Done{destination, backup};
                lines << QStringLiteral("REPLACED|%1|").arg(destination);
                ++replaced;
            } else {
                if (environment.beforeReplace)
                    environment.beforeReplace(i, destination);
                placeFile(source, destination);
                done << Done{destination, QString()};
                lines << QStringLiteral("CREATED|%1|").arg(destination);
                ++created;
            }
        }
    } catch (const Exception &error) {
        // Undo what was done, newest first: a replaced file gets its backup back, a created one
        // goes.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            // Each file has its own try block, so one that cannot be restored is noted in the
            // manifest and the others are still put back.
            try {
                if (it->backup.isEmpty()) {
                    QFile::remove(it->destination);
                    lines << QStringLiteral("REMOVED|%1|").arg(it->destination);
                } else {
                    // The backup is copied back and not moved, so it stays in the backup folder.
                    // It kept the old modification time, so the restored file again counts as
                    // older than the package's.
                    placeFile(it->backup, it->destination);
                    lines << QStringLiteral("RESTORED|%1|%2").arg(it->destination, it->backup);
                }
            } catch (const Exception &restoreError) {
                lines << QStringLiteral("NOT_RESTORED|%1|%2")
                             .arg(it->destination, restoreError.Message());
            }
        }
        // Written before the throw, because the message sends the reader to this file for what was
        // restored and what was not.
        writeManifest();
        throw Exception(umsg::SReplaceFailed.arg(manifest, error.Message()));
    }
    writeManifest();
    // The manifest path goes in last: a "%" and digit in it would otherwise be taken as a
    // placeholder by the following arg() calls.
    ReturnMessage = umsg::SComplete.arg(replaced).arg(created).arg(skipped).arg(manifest);
    return true;
}

} // namespace admin
