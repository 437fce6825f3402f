// Files, the desktop hand-off, programs run with argument lists, archives and per-program
// registry values. Nothing here launches a desktop program: the opener is a recorder.

#include "framework/core/GenutilFiles.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Replaces any earlier content but does not create folders, so the folder has to exist. A failed
// QVERIFY here marks the test as failed but returns only from this helper, and the caller goes on.
void writeFile(const QString &name, const QByteArray &content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A file that cannot be opened and an empty file both give an empty array, so callers compare with
// content that is not empty.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Records the requests and answers a fixed shell result.
struct OpenerRecorder
{
    QStringList files;
    QStringList verbs;
    // Read at the moment of each request, so a test may change it after creating the recorder.
    int result = ShellSuccess;
    OpenerRecorder()
    {
        // The handler keeps a pointer to this object, so the recorder has to stay where it was
        // created and must not be copied.
        ShellOpenHandler = [this](const QString &file, const QString &verb, const QStringList &) {
            files.append(file);
            verbs.append(verb);
            return result;
        };
    }
    // Clears the handler instead of bringing back an earlier one, so recorders cannot be nested.
    ~OpenerRecorder() { ShellOpenHandler = nullptr; }
};

} // namespace

// The registry folder and the program environment are set once for all the tests. What a single
// test replaces, such as the desktop opener, the prompts or PATH, is put back by an object that
// lives in that test, so an early return from a failed check does not spill over into the next
// one.
class TestUtilitiesFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registryValues();
    void copyMoveDelete();
    void copyKeepsFileDate();
    void openThroughDesktop();
    void openRefused();
    void openMissingFiles();
    void openWebAddressesAndUnsafeFiles_data();
    void openWebAddressesAndUnsafeFiles();
    void desktopWithoutProgramIsTold_data();
    void desktopWithoutProgramIsTold();
    void runPrograms();
    void zipSkipsMissingFiles();
    void zipCancelled();
    void rememberedFolder();

private:
    QTemporaryDir m_dir;
    SettableEnvironment m_env;
    // Refers to m_env and is declared after it, so it would end first even if cleanupTestCase did
    // not reset it.
    std::unique_ptr<EnvironmentScope> m_envScope;
};

void TestUtilitiesFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Sends registry values to a temporary folder before any test uses them, so the tests neither
    // read nor change the user's own settings.
    TRegistry::SetStorageDirectory(m_dir.filePath(QStringLiteral("registry")));
    // The program need not exist; its name is what counts, and it appears as the last program part
    // of the key checked in registryValues.
    m_env.setProgramFile(m_dir.filePath(QStringLiteral("bin/tallyhall")));
    m_envScope = std::make_unique<EnvironmentScope>(m_env);
}

void TestUtilitiesFiles::cleanupTestCase()
{
    m_envScope.reset();
    TRegistry::SetStorageDirectory(QString());
}

void TestUtilitiesFiles::registryValues()
{
    // Nothing has been saved under this name yet in the new storage folder, so the default comes
    // back.
    QCOMPARE(GetGenericRegistryKey(QStringLiteral("SavedStyleName"), QStringLiteral("Windows")),
             QStringLiteral("Windows"));
    SaveGenericRegistryKey(QStringLiteral("SavedStyleName"), QStringLiteral("Fusion, dark"));
    QCOMPARE(GetGenericRegistryKey(QStringLiteral("SavedStyleName"), QStringLiteral("Windows")),
             QStringLiteral("Fusion, dark"));
    // The name is found in any letter case. With an empty default, the text can come only from the
    // stored value.
    QCOMPARE(GetGenericRegistryKey(QStringLiteral("savedstylename"), QString()),
             QStringLiteral("Fusion, dark"));
    // Stored where other parts of the program look for it: a key per value under the program.
    TRegistry reg;
    // Reads the value by its full path and not through the helper, so a change of place would show
    // even if saving and reading still agreed with each other. The value's name serves both as the
    // last key and as the value inside it.
    QVERIFY(
        reg.OpenKeyReadOnly(QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\SavedStyleName")));
    QCOMPARE(reg.ReadString(QStringLiteral("SavedStyleName")), QStringLiteral("Fusion, dark"));
    // A saved empty value is a value, not a missing key.
    SaveGenericRegistryKey(QStringLiteral("Empty"), QString());
    // If the empty value were taken for a missing one, "dflt" would come back.
    QCOMPARE(GetGenericRegistryKey(QStringLiteral("Empty"), QStringLiteral("dflt")), QString());
}

void TestUtilitiesFiles::copyMoveDelete()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.txt"));
    writeFile(source, "alpha");
    QString error;
    // Neither "copies" nor "sub" exists yet; the copy has to create both.
    QVERIFY(
        framework::copyFileToFolder(source, dir.filePath(QStringLiteral("copies/sub")), &error));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("copies/sub/a.txt"))), QByteArray("alpha"));
    QVERIFY(QFile::exists(source));

    QVERIFY(framework::moveFileToFolder(source, dir.filePath(QStringLiteral("moved")), &error));
    QVERIFY(!QFile::exists(source));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("moved/a.txt"))), QByteArray("alpha"));

    // A move replaces a file of the same name.
    writeFile(source, "beta");
    QVERIFY(framework::moveFileToFolder(source, dir.filePath(QStringLiteral("moved")), &error));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("moved/a.txt"))), QByteArray("beta"));

    QVERIFY(framework::deleteFile(dir.filePath(QStringLiteral("moved/a.txt")), &error));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("moved/a.txt"))));

    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    QVERIFY(!framework::copyFileToFolder(missing, dir.path(), &error));
    // The error names the full path that was asked for.
    QCOMPARE(error, QStringLiteral("File not found: ") + missing);
    QVERIFY(!framework::moveFileToFolder(missing, dir.path(), &error));
    QVERIFY(!framework::deleteFile(missing, &error));
    QCOMPARE(error, QStringLiteral("File not found: ") + missing);
}

void TestUtilitiesFiles::copyKeepsFileDate()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.dat"));
    writeFile(source, "content");
    QFile f(source);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // A date long past cannot be confused with the time of the copy, and it has no fraction of a
    // second that a file system might round off.
    const QDateTime old = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    // Closed before copying, so that the file is no longer held open with the changed date.
    f.close();

    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    const QString destination = dir.filePath(QStringLiteral("d.dat"));
    // The old content has 24 characters and the new one 7, so a copy that wrote over it without
    // shortening the file would leave a tail behind.
    writeFile(destination, "older content to replace");
    QVERIFY(ZBVCopyFileWithMode(source, destination));
    QCOMPARE(readFile(destination), QByteArray("content"));
    QCOMPARE(QFileInfo(destination).lastModified(), old);

    prompts.expectMessage(mrOk, QStringLiteral("File Copy Error"));
    QVERIFY(!ZBVCopyFileWithMode(dir.filePath(QStringLiteral("none")), destination));
    prompts.expectMessage(mrOk, QStringLiteral("File Copy Error"));
    // Unlike copyFileToFolder, this copy does not create a missing folder: it shows the error and
    // returns false.
    QVERIFY(!ZBVCopyFileWithMode(source, dir.filePath(QStringLiteral("no/such/folder/d.dat"))));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
}

void TestUtilitiesFiles::openThroughDesktop()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    writeFile(file, "%PDF");
    OpenerRecorder opener;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    QVERIFY(OpenOrPrintFile(file, QStringLiteral("Open"), QString()));
    QVERIFY(OpenOrPrintFile(file, QStringLiteral("print"), QString()));
    // The verb was given as "Open" and reaches the desktop in lower case.
    QCOMPARE(opener.verbs, (QStringList{QStringLiteral("open"), QStringLiteral("print")}));
    QCOMPARE(opener.files, (QStringList{file, file}));
    QVERIFY(prompts.messageTexts().isEmpty());
}

void TestUtilitiesFiles::openRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.xyz"));
    writeFile(file, "x");
    OpenerRecorder opener;
    // An answer other than ShellSuccess makes the call fail; this one leads to the message about
    // the missing association compared below.
    opener.result = 31;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(mrOk);
    QVERIFY(!OpenOrPrintFile(file, QStringLiteral("print"), QString()));
    QCOMPARE(
        prompts.messageTexts(),
        QStringList{
            QStringLiteral("Error executing ") + file +
            QStringLiteral(
                ": \r  There is no application associated with the given filename extension.")});
    QCOMPARE(prompts.prompts().front().type, mtError);

    // A missing file never reaches the desktop.
    prompts.clear();
    prompts.expectMessage(mrOk, QStringLiteral("The specified file was not found."));
    QVERIFY(!OpenOrPrintFile(dir.filePath(QStringLiteral("gone.txt")), QStringLiteral("open"),
                             QString()));
    // The message depends on what is missing: "gone.txt" in an existing folder is a file not
    // found, while "no/gone.txt" lacks its folder and is a path not found.
    prompts.expectMessage(mrOk, QStringLiteral("The specified path was not found."));
    QVERIFY(!OpenOrPrintFile(dir.filePath(QStringLiteral("no/gone.txt")), QStringLiteral("open"),
                             QString()));
    // The one entry is from the refused print request above; neither of the missing files was
    // handed on.
    QCOMPARE(opener.files.size(), 1);

    // An exception on the way is raised again with its prefix.
    ShellOpenHandler = [](const QString &, const QString &, const QStringList &) -> int {
        // This handler takes the place of the recorder's own; the recorder's destructor clears it
        // all the same at the end of the test.
        throw Exception(QStringLiteral("desktop gone"));
    };
    try {
        OpenOrPrintFile(file, QStringLiteral("open"), QString());
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The prefix ends in two spaces, and both belong to the expected text.
        QCOMPARE(e.Message(), QStringLiteral("Error:  desktop gone"));
    }
}

void TestUtilitiesFiles::desktopWithoutProgramIsTold_data()
{
    QTest::addColumn<int>("exitCode"); // of the stand-in xdg-open
    QTest::addColumn<bool>("told");
    QTest::newRow("a program took it") << 0 << false;
    QTest::newRow("no method available") << 3 << true;
    QTest::newRow("the program failed") << 4 << true;
}

// The desktop's opener starts fine and only its exit code says that nothing opened the file:
// that end is told to the user, naming the file.
void TestUtilitiesFiles::desktopWithoutProgramIsTold()
{
    QFETCH(int, exitCode);
    QFETCH(bool, told);
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
    // Closing writes the script out and releases it; Linux refuses to run a file that is still
    // open for writing.
    script.close();
    // Without the owner's execute permission the script could not be started.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    // Holds its own copy of the old path and restores it on every way out, including a failed
    // check.
    const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
    const QString file = m_dir.filePath(QStringLiteral("letter.odt"));
    writeFile(file, "text");
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    if (told)
        prompts.expectMessage(mrOk, file);
    // The result is true even for exit codes 3 and 4: the opener did start, and its exit code
    // arrives only after the call has returned.
    QVERIFY(OpenOrPrintFile(file, QStringLiteral("open"), QString()));
    // The call does not hand out its process, so it is looked up among the application object's
    // children. QPointer turns null if the process object is deleted, which makes the wait below
    // safe to evaluate at any time.
    QPointer<QProcess> process = QCoreApplication::instance()->findChildren<QProcess *>().value(0);
    QVERIFY(process);
    bool finished = false;
    connect(process, &QProcess::finished, this, [&finished] { finished = true; });
    // Ends when the signal has been seen or the object is gone, whichever is noticed first, and
    // fails after ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(finished || !process, 10000);
    // Lets events still in the queue run before the messages are compared.
    QCoreApplication::processEvents();
    QCOMPARE(prompts.messageTexts(),
             told ? QStringList{genutil_files_messages::SNoProgramOpened.arg(file)}
                  : QStringList());
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void TestUtilitiesFiles::openWebAddressesAndUnsafeFiles_data()
{
    // A file's name is relative to a temporary folder, made with the given mode.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.org/c" << false << false << true;
    // The scheme is recognised in any letter case, and the address is passed on exactly as typed.
    QTest::newRow("http any case") << "HTTP://example.org/a?b=1" << false << false << true;
    QTest::newRow("other scheme") << "ftp://example.org/c" << false << false << false;
    // The scheme is right but no host follows it, so this is not accepted as a web address.
    QTest::newRow("no host") << "https:c" << false << false << false;
    QTest::newRow("document") << "letter.pdf" << true << false << true;
    QTest::newRow("executable") << "run.sh" << true << true << false;
    // Refused for its extension alone, since this file has no execute permission.
    QTest::newRow("launcher") << "start.desktop" << true << false << false;
    QTest::newRow("launcher upper case") << "START.DESKTOP" << true << false << false;
}

void TestUtilitiesFiles::openWebAddressesAndUnsafeFiles()
{
    QFETCH(QString, target);
    QFETCH(bool, isFile);
    QFETCH(bool, executable);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    if (isFile) {
        target = dir.filePath(target);
        // Every file gets the same content, so a different outcome can come only from its name or
        // its permissions.
        writeFile(target, "#!/bin/sh\n");
        if (executable)
            QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    }
    OpenerRecorder opener;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // Each refusal has to show one message. Its wording is left open here because the reasons
    // differ from row to row.
    if (!opened)
        prompts.expectMessage(mrOk);
    QCOMPARE(OpenOrPrintFile(target, QStringLiteral("open"), QString()), opened);
    QCOMPARE(opener.files, opened ? QStringList{target} : QStringList());
    // The Document Manager's list opens web addresses too.
    opener.files.clear();
    // The first refusal used up its queued answer, so the second call needs one of its own.
    if (!opened)
        prompts.expectMessage(mrOk);
    OpenFilesFromArray({target});
    QCOMPARE(opener.files, opened ? QStringList{target} : QStringList());
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
}

void TestUtilitiesFiles::openMissingFiles()
{
    QTemporaryDir dir;
    const QString here = dir.filePath(QStringLiteral("here.txt"));
    writeFile(here, "x");
    OpenerRecorder opener;
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(mrOk);
    // The missing file comes first on purpose: it is reported, and the list still goes on to the
    // file that exists.
    OpenFilesFromArray({dir.filePath(QStringLiteral("gone.txt")), here});
    QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("File not found: ") +
                                                 dir.filePath(QStringLiteral("gone.txt"))});
    QCOMPARE(opener.files, QStringList{here});
}

void TestUtilitiesFiles::runPrograms()
{
    QTemporaryDir dir;
    // Without waiting the answer is -1 even though the program starts.
    QCOMPARE(FileExecute(QStringLiteral("true"), {}, dir.path(), false), -1);
    // When the call waits, the program's own exit code comes back, here 3.
    QCOMPARE(FileExecute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")},
                         dir.path(), true),
             3);
    // Arguments are never read by a shell: the text arrives as one argument.
    const QString marker = dir.filePath(QStringLiteral("m"));
    // A shell would have split this text at the semicolon, creating "m" and running a second
    // command. A file carrying the whole text as its name proves that it stayed one argument.
    QCOMPARE(FileExecute(QStringLiteral("touch"), {marker + QStringLiteral("; rm -rf x")},
                         dir.path(), true),
             0);
    QVERIFY(QFile::exists(marker + QStringLiteral("; rm -rf x")));
    // A program that cannot be started also gives -1, even when waiting was asked for.
    QCOMPARE(FileExecute(dir.filePath(QStringLiteral("no-such-program")), {}, dir.path(), true),
             -1);
}

void TestUtilitiesFiles::zipSkipsMissingFiles()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("one.txt")), "first");
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("sub/two.txt")), "second");
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    const QString archive = dir.filePath(QStringLiteral("out/Archive"));
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    // The answers are queued in the order the prompts are expected: the archive's name, the one
    // missing file, then the success message.
    prompts.expectFile(archive);
    prompts.expectMessage(mrOk, QStringLiteral("File not found: "));
    prompts.expectMessage(mrOk, QStringLiteral("ZIP file created successfully:"));
    const QString result = ZipListOfFiles({dir.filePath(QStringLiteral("one.txt")),
                                           dir.filePath(QStringLiteral("gone.txt")),
                                           dir.filePath(QStringLiteral("sub/two.txt"))});
    // The chosen name had no extension, so ".zip" was added to it.
    QCOMPARE(result, archive + QStringLiteral(".zip"));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.prompts().front().caption, QStringLiteral("Save ZIP Archive"));
    // For a file prompt the recorded text is the suggested name.
    QCOMPARE(prompts.prompts().front().text, QStringLiteral("Archive.zip"));

    QProcess unzip;
    // The -Z1 option lists the entry names alone, one per line.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), result});
    QVERIFY(unzip.waitForFinished());
    // Entries carry no folder, so "sub/two.txt" is stored as "two.txt". The missing file leaves no
    // entry and does not stop the ones after it.
    QCOMPARE(QString::fromUtf8(unzip.readAllStandardOutput())
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
}

void TestUtilitiesFiles::zipCancelled()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectFile(QString());
    // The file does not exist, yet no message about it follows: cancelling the choice ends the
    // call before the list is looked at.
    QCOMPARE(ZipListOfFiles({QStringLiteral("whatever")}), QString());
    QVERIFY(prompts.messageTexts().isEmpty());
}

void TestUtilitiesFiles::rememberedFolder()
{
    QTemporaryDir dir;
    // The test does not create the "cfg" folder, so storing the choice has to do it.
    const QString ini = dir.filePath(QStringLiteral("cfg/tallyhall.INI"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    QString folder;
    prompts.expectFile(dir.filePath(QStringLiteral("exports")));
    // The chosen folder comes back through the first argument and is also stored in the ini file
    // under the given name.
    QVERIFY(GetAndSaveDirectoryPath(folder, QStringLiteral("LastExportDir"), ini, false));
    QCOMPARE(folder, dir.filePath(QStringLiteral("exports")));

    // The next time starts from the remembered folder; Cancel keeps it.
    folder.clear();
    prompts.expectFile(QString());
    QVERIFY(!GetAndSaveDirectoryPath(folder, QStringLiteral("LastExportDir"), ini, false));
    QCOMPARE(prompts.prompts().last().text, dir.filePath(QStringLiteral("exports")));
    TIniFile file(ini);
    // Read straight from the file's "Paths" section, to show that the cancelled prompt did not
    // overwrite the stored folder.
    QCOMPARE(file.ReadString(QStringLiteral("Paths"), QStringLiteral("LastExportDir"), QString()),
             dir.filePath(QStringLiteral("exports")));
}

QTEST_GUILESS_MAIN(TestUtilitiesFiles)
#include "tst_utilities_files.moc"
