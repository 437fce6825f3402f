// The self-update in temporary folders. The package update downloads from a local HTTPS server
// with a certificate made by the test, and its packages are signed with a key the test makes:
// a good package installs, tampered, wrongly signed, unsigned and escaping packages change
// nothing, and a failure part-way restores what was replaced. The folder update offers only
// newer files, backs up the running program's file and offers the restart, closes the open
// windows first, keeps its debug log without the command line's secrets, and gives the
// companion program the update folder's parameter file.

#include "admin/YvqUpdateDlg.h"
#include "admin/core/SelfUpdate.h"
#include "controls/core/zbvHttpSend.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSslKey>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <openssl/evp.h>
#include <zip.h>

namespace tst_admin_selfupdate {

// One file to be packed. The time goes into the archive, and the updater compares it with the
// installed file's time.
struct Entry
{
    QString name;
    QByteArray content;
    QDateTime modified;
};

// Builds the archive as made.zip in the given folder and returns its bytes, so that a test can
// sign, alter or serve them from memory. Calling it again with the same folder replaces the
// earlier archive.
QByteArray makeZip(const QList<Entry> &entries, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("made.zip"));
    // ZIP_CREATE opens an existing archive instead of emptying it, so without this a second call
    // would try to add to the first call's entries.
    QFile::remove(path);
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &error);
    for (const Entry &e : entries) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them in zip_close(),
        // so the entries must stay alive until then.
        zip_source_t *source =
            zip_source_buffer(archive, e.content.constData(), zip_uint64_t(e.content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.toUtf8().constData(), source, 0);
        // The classic zip time field counts in steps of two seconds. The test times all fall on
        // 08:00:00, so they come back unchanged.
        zip_file_set_mtime(archive, zip_uint64_t(index), time_t(e.modified.toSecsSinceEpoch()), 0);
    }
    // The archive is written here and not earlier, so the file can be read back only after this
    // call.
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

/// An Ed25519 key made for the test.
struct SigningKey
{
    // Null at the start, which makes EVP_PKEY_keygen() allocate the key. The object owns it and
    // frees it in the destructor, so it is used as a member or a temporary and not copied.
    EVP_PKEY *key = nullptr;
    SigningKey()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(key); }
    // Returns the raw 32-byte key without any PEM or DER wrapping, the form in which runPackage()
    // hands it to the updater.
    QByteArray publicKey() const
    {
        QByteArray raw(32, 0);
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length);
        return raw;
    }
    // Signs the whole buffer in one call and returns the raw 64-byte signature. Ed25519 does its
    // own hashing, so the digest argument stays null and there is no separate update step.
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, 0);
        size_t length = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }
};

/// Names, contents and times of a folder's files (the backup folder aside).
QStringList snapshot(const QString &folder)
{
    // One line per file, such as "a.exe|old a|" followed by the time in seconds. Comparing two
    // snapshots therefore catches a changed name, content or time. The sort by name makes the
    // order stable, and subfolders are left out by QDir::Files.
    QStringList lines;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        file.open(QIODevice::ReadOnly);
        lines << info.fileName() + u'|' + QString::fromUtf8(file.readAll()) + u'|' +
                     QString::number(info.lastModified().toSecsSinceEpoch());
    }
    return lines;
}

// Creates or overwrites a file and sets its time, which most update decisions here hang on. A
// failing QVERIFY marks the test as failed but returns from this helper alone; the calling test
// runs on.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // The content must reach the disk before the time is set, as a later write would move the time
    // to the present.
    file.flush();
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The three times are in rising order. Installed files mostly carry Old and offered ones New;
// Newest is for a file that must beat New.
const QDateTime Old(QDate(2024, 1, 1), QTime(8, 0));
const QDateTime New(QDate(2024, 6, 1), QTime(8, 0));
const QDateTime Newest(QDate(2025, 1, 1), QTime(8, 0));

} // namespace tst_admin_selfupdate

using namespace tst_admin_selfupdate;

// The package tests go through runPackage() against a local server, while the folder tests call
// UpdateYvqApp() with hooks or the admin functions directly. The certificate and the signing key
// last for the whole run; the folders, the settings file and the server are made anew for each
// test.
class AdminSelfUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void goodPackageInstalls();
    void refusedPackagesChangeNothing_data();
    void refusedPackagesChangeNothing();
    void failureAtTheSecondFileRestoresTheFirst();
    void incompleteSettingsAreReported();
    void backupNamesAndPathEncoding();
    void sameOrOlderFilesAreNotOffered();
    void runningProgramIsBackedUpAndRestartOffered();
    void updateIniTakesPlainMasksOnly();
    void twoRunsInOneSecondKeepBothBackups();
    void debugLogRecordsTheRunWithoutSecrets();
    void visualDebugShowsEachLine();
    void childWindowsAreClosedBeforeTheCopy_data();
    void childWindowsAreClosedBeforeTheCopy();
    void companionProgramTakesTheParameterFile_data();
    void companionProgramTakesTheParameterFile();
    void dialogShowsTheFiles();

private:
    // The flag is optional, as the tests of refused packages look at the exception instead.
    QString runPackage(bool *succeeded = nullptr);

    QTemporaryDir m_certificates;
    QString m_certificate, m_key;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_dest, m_temp, m_ini;
    // Its public half is the key the updater checks against, so a package signed with another key
    // must be refused.
    SigningKey m_signer;
    // The keys are percent-encoded as they arrive in the request, for example
    // "/updates/Tallyhall%20Update.zip" for a file name with a space.
    QMap<QByteArray, QByteArray> m_files; // path -> body served
    std::unique_ptr<HttpTestServer> m_server;
    // The certificate file the downloader trusts. Normally it is the server's own certificate;
    // empty, it makes the connection fail.
    QString m_caFile;
    // A fixed clock, so backup and manifest names can be written out in the tests: this time gives
    // the stamp 20240701_093015.
    QDateTime m_now = QDateTime(QDate(2024, 7, 1), QTime(9, 30, 15));
    // Called with the index and name of a file about to be replaced. Throwing from it imitates a
    // failure part-way.
    std::function<void(int, const QString &)> m_beforeReplace;
    ScriptedPromptService m_prompts;
};

void AdminSelfUpdateTest::initTestCase()
{
    m_certificate = m_certificates.filePath(QStringLiteral("server.pem"));
    m_key = m_certificates.filePath(QStringLiteral("server.key"));
    // Made once for the run; init() reads both files again for each server.
    QVERIFY(MakeTestCertificate(m_certificate, m_key));
    SetPromptService(&m_prompts);
}

void AdminSelfUpdateTest::init()
{
    // Assigning a new folder destroys the previous one, and QTemporaryDir then removes it with all
    // its content.
    m_work = std::make_unique<QTemporaryDir>();
    m_dest = m_work->filePath(QStringLiteral("dest"));
    m_temp = m_work->filePath(QStringLiteral("temp"));
    QDir().mkpath(m_dest);
    QDir().mkpath(m_temp);
    m_ini = m_work->filePath(QStringLiteral("tallyhall_data.ini"));
    // These members outlive a test, and some tests change them, such as the failure hook or the
    // emptied CA file. They are set back here so that no test depends on the one before.
    m_files.clear();
    m_beforeReplace = nullptr;
    m_caFile = m_certificate;
    QFile c(m_certificate), k(m_key);
    QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(c.readAll()));
    // The algorithm is named because QSslKey does not work it out from the data. It has to agree
    // with the kind of key MakeTestCertificate() writes.
    tls.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
    // This concerns the server's side alone: it asks for no client certificate. The downloader
    // still checks the server against its CA file.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server = std::make_unique<HttpTestServer>(
        [this](const TestRequest &request) {
            // The map is read at the time of the request, so tests can add files after the server
            // has started. A path that was not added gives 404, which is how an absent signature
            // shows itself.
            TestResponse response;
            if (!m_files.contains(request.path)) {
                response.status = 404;
                response.reason = "Not Found";
                return response;
            }
            response.body = m_files.value(request.path);
            return response;
        },
        tls);
    // Written after the server is up, because the port is part of the Host value and is not known
    // before.
    writeFile(m_ini,
              QStringLiteral("[TallyhallUpdate]\nHost=127.0.0.1:%1\nPathSpec=/updates/\n"
                             "ZipFileName=Tallyhall Update.zip\nFileMask=*\nDestFolder=%2\n")
                  .arg(m_server->port())
                  .arg(m_dest)
                  .toUtf8(),
              Old);
}

void AdminSelfUpdateTest::cleanup()
{
    // Stopped first, because a failing QVERIFY2 below returns from this method at once.
    m_server.reset();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    m_prompts.clear();
}

// Runs the package update with the members as its surroundings. Incomplete settings come back as
// false with a message, but a refused package or a failed replacement leaves as an exception, so
// callers that expect one must catch it.
QString AdminSelfUpdateTest::runPackage(bool *succeeded)
{
    admin::TPackageUpdateEnvironment environment;
    environment.dataIniFile = m_ini;
    environment.temporaryFolder = m_temp;
    environment.now = m_now;
    environment.publicKey = m_signer.publicKey();
    environment.beforeReplace = m_beforeReplace;
    // The real downloader is used, with nothing changed but its CA file, so the certificate check
    // takes part in the test.
    environment.download = [this](const QString &url, const QString &, const QString &file) {
        TzbvHTTPFileDownloader downloader;
        downloader.CAFile = m_caFile;
        downloader.DownloadFile(url, file);
    };
    QString message;
    const bool ok = admin::RunTallyhallUpdate(message, environment);
    if (succeeded)
        *succeeded = ok;
    return message;
}

void AdminSelfUpdateTest::goodPackageInstalls()
{
    // The three files cover the three outcomes: an older program is replaced, an absent library is
    // created, and a file newer than the packaged one is left alone.
    writeFile(QDir(m_dest).filePath(QStringLiteral("tallyhall.exe")), "old program", Old);
    writeFile(QDir(m_dest).filePath(QStringLiteral("notes.txt")), "newer here", Newest);
    const QByteArray zip = makeZip({{QStringLiteral("tallyhall.exe"), "new program", New},
                                    {QStringLiteral("helper.dll"), "helper", New},
                                    {QStringLiteral("notes.txt"), "packaged notes", New}},
                                   m_work->path());
    m_files.insert("/updates/Tallyhall%20Update.zip", zip);
    // The signature covers the exact bytes of the archive and is served under the archive's name
    // with ".sig" added.
    m_files.insert("/updates/Tallyhall%20Update.zip.sig", m_signer.sign(zip));
    bool ok = false;
    QString message;
    // Caught here so that the exception's message appears in the test report.
    try {
        message = runPackage(&ok);
    } catch (const Exception &error) {
        QFAIL(qPrintable(error.Message()));
    }
    QVERIFY2(ok, qPrintable(message));
    const QString backupFolder = QDir(m_dest).filePath(QStringLiteral("Update Backup"));
    const QString manifest =
        QDir(backupFolder)
            .filePath(QStringLiteral("TALLYHALL_UPDATE_MANIFEST_20240701_093015.log"));
    // Each outcome happened to one file, hence the three counts of 1 ahead of the manifest's path.
    QCOMPARE(message, selfupdate_messages::SComplete.arg(1).arg(1).arg(1).arg(manifest));
    const QString backup =
        QDir(backupFolder).filePath(QStringLiteral("tallyhall.exe.20240701_093015.bak"));
    // The installed files must carry the time from the package, not the time of the copy.
    // notes.txt keeps its own content and time.
    QStringList expected{"tallyhall.exe|new program|" + QString::number(New.toSecsSinceEpoch()),
                         "helper.dll|helper|" + QString::number(New.toSecsSinceEpoch()),
                         "notes.txt|newer here|" + QString::number(Newest.toSecsSinceEpoch())};
    // snapshot() lists by name, so helper.dll comes first there.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(snapshot(m_dest), expected);
    QFile saved(backup);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("old program"));
    QFile log(manifest);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The manifest ends its lines with CR LF on every platform the test runs on, so it is split on
    // both characters.
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
    const QString dest = [this](const char *name) {
        return QDir(m_dest).filePath(QLatin1String(name));
    }("tallyhall.exe");
    QCOMPARE(lines.mid(0, 6),
             (QStringList{"Tallyhall Update Manifest", "Run Date: 2024-07-01 09:30:15",
                          "Source Zip: Tallyhall Update.zip", "File Mask: *",
                          "Destination Folder: " + m_dest, ""}));
    // The lines follow the order of the package, with the fields action, target and detail. The
    // backup is recorded before the replacement it protects. A created file has no backup line,
    // since there was nothing to save.
    QCOMPARE(lines.at(6), "BACKED_UP|" + dest + "|" + backup);
    QCOMPARE(lines.at(7), "REPLACED|" + dest + "|");
    QCOMPARE(lines.at(8), "CREATED|" + QDir(m_dest).filePath(QStringLiteral("helper.dll")) + "|");
    QCOMPARE(lines.at(9), "SKIPPED|" + QDir(m_dest).filePath(QStringLiteral("notes.txt")) +
                              "|up to date (source 2024-06-01 08:00:00, dest 2025-01-01 08:00:00)");
    // The work folder is gone.
    QVERIFY(QDir(m_temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void AdminSelfUpdateTest::refusedPackagesChangeNothing_data()
{
    // The kind selects what is spoiled in the test body, and the message is a fragment that the
    // exception must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("tampered zip") << "tampered"
                                  << "does not match it";
    QTest::newRow("wrong signature") << "wrong key"
                                     << "does not match it";
    QTest::newRow("no signature") << "unsigned"
                                  << "has no signature";
    QTest::newRow("entry leaving the folder") << "escape"
                                              << "\"../x\", which is not a plain";
    QTest::newRow("entry with a folder") << "folder"
                                         << "\"sub/x.dll\", which is not a plain";
    QTest::newRow("mask without match") << "mask"
                                        << "matched file mask \"*.exe\"";
    QTest::newRow("untrusted certificate") << "untrusted"
                                           << "Update download failed for";
}

void AdminSelfUpdateTest::refusedPackagesChangeNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Older than the packaged program, so a package taken by mistake would show up in the
    // snapshot.
    writeFile(QDir(m_dest).filePath(QStringLiteral("tallyhall.exe")), "old program", Old);
    QList<Entry> entries{{QStringLiteral("tallyhall.exe"), "new program", New}};
    if (kind == QLatin1String("escape"))
        entries << Entry{QStringLiteral("../x"), "outside", New};
    if (kind == QLatin1String("folder"))
        entries << Entry{QStringLiteral("sub/x.dll"), "inside", New};
    // Replaces the list instead of adding to it, so that nothing in the package fits the mask
    // "*.exe".
    if (kind == QLatin1String("mask"))
        entries = {{QStringLiteral("helper.dll"), "helper", New}};
    QByteArray zip = makeZip(entries, m_work->path());
    // Signed before any tampering. The "escape", "folder" and "mask" packages thus carry a valid
    // signature, and their refusal must come from the checks on the entries.
    QByteArray signature = m_signer.sign(zip);
    // Flips a single bit in the middle, which leaves the size as it was but no longer fits the
    // signature.
    if (kind == QLatin1String("tampered"))
        zip[zip.size() / 2] = char(zip.at(zip.size() / 2) ^ 0x01);
    // A correct signature over the same bytes, but from a throwaway key; the updater is still
    // given m_signer's public key.
    if (kind == QLatin1String("wrong key"))
        signature = SigningKey().sign(zip);
    if (kind == QLatin1String("mask")) {
        QString ini;
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Turns "FileMask=*" into "FileMask=*.exe" and leaves the other settings, among them the
        // server's port, as init() wrote them.
        ini = QString::fromUtf8(file.readAll())
                  .replace(QStringLiteral("FileMask=*"), QStringLiteral("FileMask=*.exe"));
        file.close();
        writeFile(m_ini, ini.toUtf8(), Old);
    }
    // The server's certificate is vouched for by nobody but itself, so without this file the
    // download has to fail.
    if (kind == QLatin1String("untrusted"))
        m_caFile.clear();
    m_files.insert("/updates/Tallyhall%20Update.zip", zip);
    if (kind != QLatin1String("unsigned"))
        m_files.insert("/updates/Tallyhall%20Update.zip.sig", signature);
    const QStringList before = snapshot(m_dest);
    try {
        runPackage();
        // QFAIL records the failure and returns; it does not throw, so the handler below cannot
        // swallow it.
        QFAIL("the package was taken");
    } catch (const Exception &error) {
        QVERIFY2(error.Message().contains(message), qPrintable(error.Message()));
    }
    QCOMPARE(snapshot(m_dest), before);
    // "../x" seen from the destination folder would be this path, one level up in the work folder.
    QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral("x"))));
    // A refusal must come before the replacing starts, so not even an empty backup folder may be
    // left.
    QVERIFY(!QFileInfo::exists(QDir(m_dest).filePath(QStringLiteral("Update Backup"))));
}

void AdminSelfUpdateTest::failureAtTheSecondFileRestoresTheFirst()
{
    writeFile(QDir(m_dest).filePath(QStringLiteral("a.exe")), "old a", Old);
    writeFile(QDir(m_dest).filePath(QStringLiteral("b.dll")), "old b", Old);
    const QByteArray zip =
        makeZip({{QStringLiteral("a.exe"), "new a", New}, {QStringLiteral("b.dll"), "new b", New}},
                m_work->path());
    m_files.insert("/updates/Tallyhall%20Update.zip", zip);
    m_files.insert("/updates/Tallyhall%20Update.zip.sig", m_signer.sign(zip));
    const QStringList before = snapshot(m_dest);
    // The index counts from 0 in package order, so a.exe is already replaced when the failure
    // strikes before b.dll.
    m_beforeReplace = [](int index, const QString &) {
        if (index == 1)
            throw Exception(QStringLiteral("disk full"));
    };
    try {
        runPackage();
        QFAIL("no failure");
    } catch (const Exception &error) {
        // The manifest's path stands in the middle of the message, so the start and the original
        // reason at the end are checked separately.
        QVERIFY2(error.Message().startsWith(
                     QStringLiteral("Update failed during file replacement (manifest written to")),
                 qPrintable(error.Message()));
        QVERIFY(error.Message().endsWith(QStringLiteral("disk full")));
    }
    // The snapshot includes the times, so a.exe must get back its old time as well as its old
    // content.
    QCOMPARE(snapshot(m_dest), before);
    const QString manifest = QDir(m_dest).filePath(
        QStringLiteral("Update Backup/TALLYHALL_UPDATE_MANIFEST_20240701_093015.log"));
    QFile log(manifest);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The manifest records the steps as they happened. Undoing a replacement adds a RESTORED line
    // and keeps the REPLACED one.
    QVERIFY(text.contains("REPLACED|" + QDir(m_dest).filePath(QStringLiteral("a.exe"))));
    QVERIFY(text.contains("RESTORED|" + QDir(m_dest).filePath(QStringLiteral("a.exe"))));
}

void AdminSelfUpdateTest::incompleteSettingsAreReported()
{
    writeFile(m_ini, "[TallyhallUpdate]\nHost=example.org\n", Old);
    // Starts as true, so the false checked below must come from the call.
    bool ok = true;
    const QString message = runPackage(&ok);
    QVERIFY(!ok);
    QCOMPARE(message,
             selfupdate_messages::SSettingsMissing.arg(QStringLiteral("tallyhall_data.ini")));
}

void AdminSelfUpdateTest::backupNamesAndPathEncoding()
{
    // Two runs in the same second keep both backups.
    const QString first =
        admin::YvqUpdateUtilsUniqueBackupFileName(m_dest, "a.exe", "20240701_093015");
    QVERIFY(first.endsWith(QStringLiteral("a.exe.20240701_093015.bak")));
    // The name counts as taken once a file bears it. Writing the file is what makes the second
    // call move on to "_2".
    writeFile(first, "one", Old);
    const QString second =
        admin::YvqUpdateUtilsUniqueBackupFileName(m_dest, "a.exe", "20240701_093015");
    QVERIFY(second.endsWith(QStringLiteral("a.exe.20240701_093015.bak_2")));
    // Slashes separate the segments and stay, as do letters, digits and "-", "_", ".", "~". The
    // space becomes %20.
    QCOMPARE(admin::YvqUpdateUtilsURLEncodePathSegments(QStringLiteral("/up dates/A-z_0.9~/x.zip")),
             QStringLiteral("/up%20dates/A-z_0.9~/x.zip"));
    // Characters past Latin-1 go as their UTF-8 bytes.
    QCOMPARE(admin::YvqUpdateUtilsURLEncodePathSegments(QString::fromUtf8("/ä€")),
             QStringLiteral("/%C3%A4%E2%82%AC"));
}

void AdminSelfUpdateTest::sameOrOlderFilesAreNotOffered()
{
    const QString source = m_work->filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    struct Case
    {
        const char *name;
        QDateTime sourceTime;
        QDateTime targetTime; // invalid: missing on the workstation
        bool offered;
    };
    // Equal times count as up to date, so a file must be strictly newer, or absent from the
    // target, to be offered.
    const Case cases[] = {{"same.dll", New, New, false},
                          {"older.dll", Old, New, false},
                          {"newer.dll", New, Old, true},
                          {"missing.dll", New, QDateTime(), true}};
    QStringList names;
    for (const Case &c : cases) {
        writeFile(QDir(source).filePath(QLatin1String(c.name)), "s", c.sourceTime);
        if (c.targetTime.isValid())
            writeFile(QDir(m_dest).filePath(QLatin1String(c.name)), "t", c.targetTime);
        names << QLatin1String(c.name);
    }
    // Files that are not offered are returned too, with DoUpdate false, and in the order of the
    // names. That lets the loop below match results to cases by index.
    const QList<admin::TUpdateCandidate> found =
        admin::CheckFileVersions(names, source, m_dest, QStringLiteral("tallyhall"));
    QCOMPARE(found.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(found.at(i).DoUpdate == cases[i].offered, cases[i].name);
    // A library without a description of its own gets this general one.
    QCOMPARE(found.at(0).Description, QStringLiteral("Misc. library"));
}

void AdminSelfUpdateTest::runningProgramIsBackedUpAndRestartOffered()
{
    const QString source = m_work->filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    writeFile(QDir(source).filePath(QStringLiteral("fakeprog")), "new build", New);
    writeFile(QDir(source).filePath(QStringLiteral("extra.dll")), "extra", New);
    writeFile(QDir(m_dest).filePath(QStringLiteral("fakeprog")), "running build", Old);
    TFolderUpdateHooks hooks;
    // No target folder is given on the command line; the files go to the folder of the running
    // program.
    hooks.runningProgram = QDir(m_dest).filePath(QStringLiteral("fakeprog"));
    hooks.commandLine = {QStringLiteral("SOURCEPATH=") + source, QStringLiteral("NOVERCHECKINI"),
                         QStringLiteral("NOPROMPT")};
    QStringList restarted;
    int terminated = 0;
    // The hooks record the restart and the exit instead of carrying them out, as either would end
    // the test itself.
    hooks.restart = [&](const QString &program, const QString &) { restarted << program; };
    hooks.terminate = [&] { ++terminated; };
    hooks.askWithDialog = [](auto &, const auto &, const auto &, auto) { return true; };
    // Expected in this order: the copy is reported first, then the restart is offered. OK to the
    // second leads to the restart and terminate hooks.
    m_prompts.expectMessage(mrOk, selfupdate_messages::SUpdateComplete);
    m_prompts.expectMessage(mrOk, selfupdate_messages::SRestartQuestion);
    const admin::TFolderCopyResult result = UpdateYvqApp(yvqupdate::TUpdateMode::umUser, hooks);
    QVERIFY(result.ExeNeedsRestart);
    // Both files are copied, but it is fakeprog, the running program's own file, that makes the
    // restart necessary.
    QCOMPARE(result.copied.size(), 2);
    QCOMPARE(restarted, QStringList{QDir(m_dest).filePath(QStringLiteral("fakeprog"))});
    QCOMPARE(terminated, 1);
    // The folder update names its backup with ".old" and no time stamp, unlike the ".bak" files of
    // the package update.
    QFile old(QDir(m_dest).filePath(QStringLiteral("Update Backup/fakeprog.old")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("running build"));
    QFile now(hooks.runningProgram);
    QVERIFY(now.open(QIODevice::ReadOnly));
    QCOMPARE(now.readAll(), QByteArray("new build"));
    // A second run finds nothing newer.
    m_prompts.expectMessage(mrOk, selfupdate_messages::SNoUpdates);
    QVERIFY(!UpdateYvqApp(yvqupdate::TUpdateMode::umUser, hooks).ExeNeedsRestart);
}

void AdminSelfUpdateTest::updateIniTakesPlainMasksOnly()
{
    const QString source = m_work->filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    writeFile(QDir(source).filePath(QStringLiteral("Update.Ini")),
              "[Files]\n*.dll\n../*\n/etc/*\nsub/*.exe\n", Old);
    writeFile(QDir(source).filePath(QStringLiteral("a.dll")), "a", New);
    writeFile(QDir(source).filePath(QStringLiteral("b.exe")), "b", New);
    bool fromIni = false;
    QCOMPARE(admin::GetUpdateFileList(source, &fromIni), QStringList{QStringLiteral("a.dll")});
    // Tells that the list was taken from the ini file's masks and not from a plain listing of the
    // folder.
    QVERIFY(fromIni);
}

void AdminSelfUpdateTest::twoRunsInOneSecondKeepBothBackups()
{
    writeFile(QDir(m_dest).filePath(QStringLiteral("a.exe")), "first", Old);
    // Archive and signature are always replaced together, since the signature fits one archive
    // only.
    const auto publish = [this](const QByteArray &content, const QDateTime &time) {
        const QByteArray zip = makeZip({{QStringLiteral("a.exe"), content, time}}, m_work->path());
        m_files.insert("/updates/Tallyhall%20Update.zip", zip);
        m_files.insert("/updates/Tallyhall%20Update.zip.sig", m_signer.sign(zip));
    };
    publish("second", New);
    QString message = runPackage();
    QVERIFY2(message.startsWith(QStringLiteral("Update complete: 1 file(s) replaced")),
             qPrintable(message));
    // The first run left a.exe with the time New, so the next package needs a later time to be
    // taken. The clock does not move, so both runs use the same stamp.
    publish("third", Newest);
    message = runPackage();
    QVERIFY2(message.startsWith(QStringLiteral("Update complete: 1 file(s) replaced")),
             qPrintable(message));
    const QDir backups(QDir(m_dest).filePath(QStringLiteral("Update Backup")));
    const auto content = [&backups](const QString &name) {
        QFile file(backups.filePath(name));
        // A missing backup gives a readable text in place of an empty result, so the failed
        // comparison shows what is wrong.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    QCOMPARE(content(QStringLiteral("a.exe.20240701_093015.bak")), QByteArray("first"));
    // The second run saves what the first one installed, and the plain ".bak" still holds the
    // original content.
    QCOMPARE(content(QStringLiteral("a.exe.20240701_093015.bak_2")), QByteArray("second"));
    QCOMPARE(snapshot(m_dest),
             QStringList{"a.exe|third|" + QString::number(Newest.toSecsSinceEpoch())});
}

void AdminSelfUpdateTest::debugLogRecordsTheRunWithoutSecrets()
{
    SettableEnvironment environment;
    // The clock is fixed to the millisecond because the log prints it: 9:30:15 and 250 ms appear
    // as "09:30:15.250".
    environment.setNow(QDateTime(QDate(2024, 7, 1), QTime(9, 30, 15, 250)));
    EnvironmentScope scope(environment);
    const QString source = m_work->filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    writeFile(QDir(source).filePath(QStringLiteral("fakeprog")), "new build", New);
    // The same time on both sides, so this file is checked and logged but not copied.
    writeFile(QDir(source).filePath(QStringLiteral("same.dll")), "same", Old);
    writeFile(QDir(m_dest).filePath(QStringLiteral("fakeprog")), "running build", Old);
    writeFile(QDir(m_dest).filePath(QStringLiteral("same.dll")), "same", Old);
    const QString secret = QStringLiteral("Hunter-2");
    TFolderUpdateHooks hooks;
    hooks.runningProgram = QDir(m_dest).filePath(QStringLiteral("fakeprog"));
    // The log switch is given in lower case here and has to work all the same.
    hooks.commandLine = {QStringLiteral("SOURCEPATH=") + source, QStringLiteral("NOVERCHECKINI"),
                         QStringLiteral("NOPROMPT"), QStringLiteral("debug"),
                         QStringLiteral("PASSWORD=") + secret};
    QString restartArguments;
    hooks.restart = [&](const QString &, const QString &arguments) {
        restartArguments = arguments;
    };
    hooks.terminate = [] {};
    m_prompts.expectMessage(mrOk, selfupdate_messages::SUpdateComplete);
    m_prompts.expectMessage(mrOk, selfupdate_messages::SRestartQuestion);
    QVERIFY(UpdateYvqApp(yvqupdate::TUpdateMode::umUser, hooks).ExeNeedsRestart);
    // The restart keeps the whole command line; the log keeps none of it.
    QVERIFY(restartArguments.contains(secret));
    QFile file(QDir(m_dest).filePath(admin::UpdateDebugLogName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(!text.contains(secret), qPrintable(text));
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    const QString stamp = QStringLiteral("07/01/2024 09:30:15.250:  ");
    // Every line must carry the stamp. It is then cut off, so the rest can be compared with the
    // message texts.
    for (QString &line : lines) {
        QVERIFY2(line.startsWith(stamp), qPrintable(line));
        line = line.mid(stamp.size());
    }
    namespace ulog = selfupdate_log;
    const QString sourceProgram = QDir(source).filePath(QStringLiteral("fakeprog"));
    const QString targetProgram = QDir(m_dest).filePath(QStringLiteral("fakeprog"));
    const QString sourceDll = QDir(source).filePath(QStringLiteral("same.dll"));
    QCOMPARE(lines.mid(0, 6),
             (QStringList{ulog::SUsingParameterList,
                          ulog::SSourcePath + source + u'/' + ulog::STargetPath + m_dest + u'/',
                          ulog::SVerifiedConnection + source + u'/', ulog::SUsingSourceDirectory,
                          ulog::SStartingCheck, ulog::SCheckingSource + sourceProgram}));
    // Only the beginning is compared, up to the source file's date, which is that of New.
    QVERIFY2(lines.at(6).startsWith(ulog::SFileDatesDifferent + sourceProgram + " = 06/01/2024"),
             qPrintable(lines.at(6)));
    // fakeprog takes several lines because it is newer and gets copied. same.dll has a single
    // line, as nothing follows from its check.
    QCOMPARE(
        lines.mid(7),
        (QStringList{ulog::SDatesDifferentBetween + targetProgram + ulog::SAnd + sourceProgram,
                     ulog::SSourceFile + sourceProgram + ulog::SWillBeCopied, ulog::STargetOlder,
                     ulog::SCheckingSource + sourceDll, ulog::SCopyingFiles,
                     ulog::SWillRequireRestart.arg(targetProgram), ulog::SDoneCopying}));

    // Without DEBUG nothing is written.
    QVERIFY(file.remove());
    hooks.commandLine.removeAll(QStringLiteral("debug"));
    // The first run already brought fakeprog up to date, so this one ends with the message that
    // there are no updates.
    m_prompts.expectMessage(mrOk, selfupdate_messages::SNoUpdates);
    UpdateYvqApp(yvqupdate::TUpdateMode::umUser, hooks);
    QVERIFY(!file.exists());
}

void AdminSelfUpdateTest::visualDebugShowsEachLine()
{
    // The log is used on its own here, without an update run, so its file name is set by hand.
    admin::TUpdateDebugLog log;
    log.FileName = m_work->filePath(admin::UpdateDebugLogName);
    log.VisualDebug = true;
    // Shown, masked as the file would be, and not written without DEBUG.
    m_prompts.expectMessage(mrOk, QStringLiteral("Checking password=*****"));
    log.LogDebugMessage(QStringLiteral("Checking password=Hunter-2"));
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QVERIFY(!m_prompts.messageTexts().constFirst().contains(QStringLiteral("Hunter-2")));
    QVERIFY(!QFileInfo::exists(log.FileName));
    // An overriding line is written all the same.
    m_prompts.expectMessage(mrOk, QStringLiteral("forced"));
    log.LogDebugMessage(QStringLiteral("forced"), true);
    QFile file(log.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the end is compared, because this test does not fix the clock and the stamp in front
    // varies.
    QVERIFY(file.readAll().endsWith(":  forced\n"));
}

void AdminSelfUpdateTest::childWindowsAreClosedBeforeTheCopy_data()
{
    QTest::addColumn<QString>("prompt"); // the switch: dialog, SIMPLEPROMPT or NOPROMPT
    QTest::addColumn<int>("openWindows");
    QTest::addColumn<int>("answer"); // to the question about the windows; 0: not asked
    QTest::addColumn<bool>("copied");
    QTest::newRow("dialog, windows open, OK") << "" << 2 << int(mrOk) << true;
    QTest::newRow("dialog, windows open, Cancel") << "" << 2 << int(mrCancel) << false;
    // With no window open the dialog's path does not ask about closing, so the answer is 0.
    QTest::newRow("dialog, no windows") << "" << 0 << 0 << true;
    // The simple prompt does ask the question even when no window is open, and OK lets the copy go
    // ahead.
    QTest::newRow("simple prompt, no windows") << "SIMPLEPROMPT" << 0 << int(mrOk) << true;
    QTest::newRow("simple prompt, Cancel") << "SIMPLEPROMPT" << 1 << int(mrCancel) << false;
    // Nothing is asked although a window is open. The copy is made and the window stays.
    QTest::newRow("no prompt") << "NOPROMPT" << 1 << 0 << true;
}

void AdminSelfUpdateTest::childWindowsAreClosedBeforeTheCopy()
{
    QFETCH(QString, prompt);
    QFETCH(int, openWindows);
    QFETCH(int, answer);
    QFETCH(bool, copied);
    const QString source = m_work->filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    writeFile(QDir(source).filePath(QStringLiteral("a.dll")), "new", New);
    const QString target = QDir(m_dest).filePath(QStringLiteral("a.dll"));
    writeFile(target, "old", Old);
    TFolderUpdateHooks hooks;
    hooks.runningProgram = QDir(m_dest).filePath(QStringLiteral("fakeprog"));
    hooks.commandLine = {QStringLiteral("SOURCEPATH=") + source, QStringLiteral("NOVERCHECKINI")};
    if (!prompt.isEmpty())
        hooks.commandLine << prompt;
    int asked = 0;
    hooks.askWithDialog = [&](auto &, const auto &, const auto &, auto) {
        ++asked;
        return true;
    };
    hooks.terminate = [] {};
    // Stands for the number of open windows. The count hook reads it and the close hook sets it to
    // 0, both through the same reference.
    int open = openWindows;
    QByteArray targetWhenClosed;
    hooks.childWindowCount = [&open] { return open; };
    // Reads the target at the moment of closing. Finding "old" there proves that the copy had not
    // begun yet.
    hooks.closeChildWindows = [&] {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly))
            targetWhenClosed = file.readAll();
        open = 0;
    };
    if (prompt == QLatin1String("SIMPLEPROMPT"))
        m_prompts.expectMessage(mrOk, QStringLiteral("Application updates are available."));
    // The prompts are queued in the order of the run: the notice of updates, the question about
    // the windows, then the completion message.
    if (answer != 0)
        m_prompts.expectMessage(TModalResult(answer), selfupdate_messages::SCloseWindows);
    // No restart question follows, as a.dll is not the running program's file.
    if (copied)
        m_prompts.expectMessage(mrOk, selfupdate_messages::SUpdateComplete);
    const admin::TFolderCopyResult result = UpdateYvqApp(yvqupdate::TUpdateMode::umUser, hooks);
    // The dialog comes up once when no prompt switch is given; either switch takes its place.
    QCOMPARE(asked, prompt.isEmpty() ? 1 : 0);
    QCOMPARE(result.copied.size(), copied ? 1 : 0);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), copied ? QByteArray("new") : QByteArray("old"));
    // Windows close only on OK, and while the old file is still in place.
    const bool closed = answer == int(mrOk) && openWindows > 0;
    // With no prompt the window must still be open afterwards. With OK but no windows the close
    // hook must not run at all, or targetWhenClosed would hold "old".
    QCOMPARE(open, closed ? 0 : openWindows);
    QCOMPARE(targetWhenClosed, closed ? QByteArray("old") : QByteArray());
}

void AdminSelfUpdateTest::companionProgramTakesTheParameterFile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("programInTarget");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("offered");
    // The file is offered when the companion runs and is itself absent from the target. Program
    // and file name are matched without regard to case, and the program's extension may be
    // missing.
    QTest::newRow("companion, absent from the target")
        << "YVQQORLEXP.EXE" << false << "Vercheck.Ini" << true;
    QTest::newRow("companion without extension") << "yvqqorlexp" << false << "VERCHECK.INI" << true;
    // Once the companion is in the target folder, the usual comparison of times applies, and equal
    // times offer nothing.
    QTest::newRow("companion present in the target")
        << "YVQQORLEXP.EXE" << true << "Vercheck.Ini" << false;
    QTest::newRow("the main program") << "tallyhall" << false << "Vercheck.Ini" << false;
    QTest::newRow("another file") << "YVQQORLEXP.EXE" << false << "other.ini" << false;
}

void AdminSelfUpdateTest::companionProgramTakesTheParameterFile()
{
    QFETCH(QString, program);
    QFETCH(bool, programInTarget);
    QFETCH(QString, file);
    QFETCH(bool, offered);
    const QString source = m_work->filePath(QStringLiteral("source"));
    const QString elsewhere = m_work->filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(source);
    QDir().mkpath(elsewhere);
    // The same time on both sides: only the companion rule can offer it.
    writeFile(QDir(source).filePath(file), "SOURCEPATH=x", Old);
    writeFile(QDir(m_dest).filePath(file), "SOURCEPATH=x", Old);
    if (programInTarget)
        writeFile(QDir(m_dest).filePath(program), "program", Old);
    // The running program's path lies outside the target folder, so programInTarget alone decides
    // whether the target has a copy.
    const QList<admin::TUpdateCandidate> found =
        admin::CheckFileVersions({file}, source, m_dest, QDir(elsewhere).filePath(program));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst().DoUpdate, offered);
}

void AdminSelfUpdateTest::dialogShowsTheFiles()
{
    // The form is filled by hand, without an update run, so the folders need not exist.
    TYvqUpdateDlgForm form;
    form.SetFolders(QStringLiteral("/srv/updates/tallyhall/"), QStringLiteral("/opt/tallyhall/"));
    // Two files are offered, one of them missing on the workstation and so without a target time.
    // The third is up to date.
    QList<admin::TUpdateCandidate> candidates;
    candidates << admin::TUpdateCandidate{"tallyhall", New, Old, "Main application executable",
                                          true}
               << admin::TUpdateCandidate{"fbclient.dll", New, QDateTime(),
                                          "Firebird client library", true}
               << admin::TUpdateCandidate{"Yvqhelp.chm", Old, Old, "HTML help", false};
    form.SetCandidates(candidates, yvqupdate::TUpdateMode::umUser);
    // User mode lists just the two offered files, hides column 4 with its check boxes, and keeps
    // the whole grid out of sight.
    QCOMPARE(form.FilesGrid->rowCount(), 2);
    QVERIFY(form.FilesGrid->isColumnHidden(4));
    QVERIFY(form.FilesGrid->isHidden());
    const QString shots = qEnvironmentVariable("TH_SHOTS");
    // Pictures are saved only when the variable names a folder; otherwise the form is not shown at
    // this point.
    if (!shots.isEmpty()) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.grab().save(QDir(shots).filePath(QStringLiteral("updates-are-available-user.png")));
        form.hide();
    }
    form.SetCandidates(candidates, yvqupdate::TUpdateMode::umAdmin);
    // The administrator sees all three files, including the one that is up to date, and may choose
    // among them.
    QCOMPARE(form.FilesGrid->rowCount(), 3);
    QVERIFY(!form.FilesGrid->isHidden());
    // The tick in the grid must reach the candidate itself, since Candidates() is where the choice
    // is read back. Here the row number equals the candidate's index.
    form.FilesGrid->item(1, 4)->setCheckState(Qt::Unchecked);
    QCOMPARE(form.Candidates().at(1).DoUpdate, false);
    // Column 1 shows the source file's time, here New, without leading zeros and with two spaces
    // before the hour.
    QCOMPARE(form.FilesGrid->item(0, 1)->text(), QStringLiteral("6/1/2024  8:00 AM"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Hiding the details takes the grid's height off the window; showing them puts it back.
    const int withDetails = form.height();
    QTest::mouseClick(form.DetailsBtn, Qt::LeftButton);
    QVERIFY(form.FilesGrid->isHidden());
    // The exact grid height depends on the style, so a drop of more than 150 pixels is enough
    // here. The way back below must be exact.
    QVERIFY2(form.height() < withDetails - 150, qPrintable(QString::number(form.height())));
    QTest::mouseClick(form.DetailsBtn, Qt::LeftButton);
    QVERIFY(!form.FilesGrid->isHidden());
    QCOMPARE(form.height(), withDetails);
    if (!shots.isEmpty()) {
        form.grab().save(QDir(shots).filePath(QStringLiteral("updates-are-available.png")));
    }
}

// The test class has Q_OBJECT in a source file, so the moc output is included after it.
QTEST_MAIN(AdminSelfUpdateTest)
#include "tst_admin_selfupdate.moc"
