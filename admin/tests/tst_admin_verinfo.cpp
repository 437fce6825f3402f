// The version resource of a file: files with and without one, the program's own, a damaged root
// block, translations and strings.

#include "admin/core/VerInfo.h"
#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_admin_verinfo {

/// A file with some bytes around the block, as a program file has.
QString writeVersionBlock(const QTemporaryDir &dir, const QString &name, const QByteArray &block)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The block starts at offset 1000, so the reader has to search for it and cannot expect it at
    // the start or the end. The file is closed when the function returns, before a caller opens it
    // by the returned path.
    file.write(QByteArray(1000, '\x7f') + block + QByteArray(300, '\0'));
    return path;
}

} // namespace tst_admin_verinfo

using namespace tst_admin_verinfo;

class AdminVerInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void versionOfFiles_data();
    void versionOfFiles();
    void programFileCarriesBuiltVersion();
    void translationsAndStrings();
    void damagedRootBlock_data();
    void damagedRootBlock();

private:
    // Holds the files of all rows, named after the row tags or with a fixed name. The directory is
    // deleted together with the test object.
    QTemporaryDir m_dir;
};

void AdminVerInfoTest::versionOfFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("has");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("build");
    QTest::newRow("program of 4.1.0.2745")
        << admin::MakeVersionResource({4, 1, 0, 2745}, {{0x0409, 0x04E4}}, {}) << true
        << "Version 4.1.0.2745" << 2745;
    // 65535 is a valid build here and also the value reported when there is no version, so only
    // the returned flag tells the two apart. The 65534 shows that the release is not mixed up with
    // its neighbours.
    QTest::newRow("largest numbers") << admin::MakeVersionResource({65535, 1, 65534, 65535}, {}, {})
                                     << true << "Version 65535.1.65534.65535" << 65535;
    QTest::newRow("no resource") << QByteArray("just some text") << false
                                 << "No version information" << 65535;
    // Only the block is empty. The file still has the 1300 filler bytes that writeVersionBlock
    // puts around it.
    QTest::newRow("empty file") << QByteArray() << false << "No version information" << 65535;
}

void AdminVerInfoTest::versionOfFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, has);
    QFETCH(QString, text);
    QFETCH(int, build);
    const QString path = writeVersionBlock(m_dir, QString::fromLatin1(QTest::currentDataTag()), content);
    // Starting from 0 makes it visible that GetVersion writes its outputs even when it returns
    // false: all four numbers must then be 65535.
    int major = 0, minor = 0, release = 0, b = 0;
    QString versionText;
    QCOMPARE(GetVersion(path, major, minor, release, b, versionText), has);
    QCOMPARE(versionText, text);
    QCOMPARE(b, build);
    QCOMPARE(GetBuild(path), build);
    if (!has)
        QCOMPARE(QList<int>({major, minor, release}), QList<int>({65535, 65535, 65535}));
    // A file that does not exist gives the same number as one without a version, and no exception.
    QCOMPARE(GetBuild(m_dir.filePath(QStringLiteral("missing file"))), 65535);
}

void AdminVerInfoTest::programFileCarriesBuiltVersion()
{
    // This executable links the version unit, so it carries the block the build wrote.
    int major = 0, minor = 0, release = 0, build = 0;
    QString text;
    QVERIFY(
        GetVersion(QCoreApplication::applicationFilePath(), major, minor, release, build, text));
    // Only major and minor are compared with the project's version. Release and build are read but
    // not checked.
    QCOMPARE(QStringLiteral("%1.%2").arg(major).arg(minor), QStringLiteral(TH_PROJECT_VERSION));
    const TVerInfo info(QCoreApplication::applicationFilePath());
    QCOMPARE(info.GetTranslationCount(), 1);
    QCOMPARE(info.GetString(info.GetTranslation(0), QStringLiteral("ProductName")),
             QStringLiteral("Tallyhall"));
}

void AdminVerInfoTest::translationsAndStrings()
{
    // The second language has an accented string, which shows that text outside ASCII survives
    // writing and reading.
    const QString path = writeVersionBlock(
        m_dir, QStringLiteral("strings"),
        admin::MakeVersionResource({1, 2, 3, 4}, {{0x0409, 0x04E4}, {0x0c0c, 0x04b0}},
                                   {{"\\StringFileInfo\\040904E4\\FileDescription", "Union office"},
                                    {"\\StringFileInfo\\0c0c04b0\\FileDescription",
                                     QStringLiteral("Bureau syndical é")}}));
    const TVerInfo info(path);
    QVERIFY(info.HasVerInfo());
    QCOMPARE(info.GetTranslationCount(), 2);
    // Language and code page are joined as eight lower-case hex digits: 0x0409 and 0x04E4 give
    // 040904e4.
    QCOMPARE(info.GetTranslation(0), QStringLiteral("040904e4"));
    QCOMPARE(info.GetTranslation(1), QStringLiteral("0c0c04b0"));
    // The string was stored under 040904E4 and is asked for as 040904e4, so the lookup must ignore
    // case.
    QCOMPARE(info.GetString(info.GetTranslation(0), QStringLiteral("FileDescription")),
             QStringLiteral("Union office"));
    QCOMPARE(info.GetString(info.GetTranslation(1), QStringLiteral("FileDescription")),
             QStringLiteral("Bureau syndical é"));
    // A string that is not in the block gives an empty text, not an error.
    QCOMPARE(info.GetString(info.GetTranslation(0), QStringLiteral("LegalCopyright")), QString());
}

void AdminVerInfoTest::damagedRootBlock_data()
{
    QTest::addColumn<int>("fixedSize");
    QTest::addColumn<QString>("message");
    // A length of 0 means that the root block has no record at all, which has its own message,
    // apart from a record of the wrong length.
    QTest::newRow("no fixed information") << 0 << verinfo_messages::SCantReadFixed;
    QTest::newRow("short record") << 48 << verinfo_messages::SWrongSize;
}

// A block that is found but damaged throws from the constructor, unlike a file without any block,
// for which GetVersion just returns false.
void AdminVerInfoTest::damagedRootBlock()
{
    QFETCH(int, fixedSize);
    QFETCH(QString, message);
    // The record's length field follows the 16-byte marker and the block's 32-bit length.
    QByteArray block = admin::MakeVersionResource({1, 0, 0, 1}, {}, {});
    // The offset is 16 + 4 = 20 and the low byte comes first, so 48 is written as 30 00. Only the
    // length changes, and the rest of the block stays valid.
    block[20] = char(fixedSize & 0xff);
    block[21] = char(fixedSize >> 8);
    const QString path = writeVersionBlock(m_dir, QString::fromLatin1(QTest::currentDataTag()), block);
    try {
        TVerInfo info(path);
        QFAIL("a damaged block must not load");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
}

// No window is needed, but an application object is, because applicationFilePath depends on it.
QTEST_GUILESS_MAIN(AdminVerInfoTest)
#include "tst_admin_verinfo.moc"
