// The program does not link the libraries that only some of its actions need (HTTP, the MIME
// writer, PDF forms, scanning, spreadsheets, update packages): the first action that needs one
// loads it, so a start-up maps none of them (they cost every start-up tens of milliseconds before
// main()). Two of them come in modules built beside the program; one that cannot be loaded is
// said on the action that needed it.

#include "LinkedLibraries.h"
#include "RoadTestSupport.h"
#include "comms/core/MailMessage.h"
#include "comms/core/MimeWriterModule.h"
#include "controls/core/zbvHttpSend.h"
#include "imports/core/ImportContracts.h"
#include "imports/core/OnlineFormsPdf.h"
#include "imports/core/PdfFormModule.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/modules/ProgramModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// The libraries loaded on first use, and the ones only they bring.
const QRegularExpression RarelyUsed(QStringLiteral(
    "/(libcurl|libgnutls|libldap|libgmime|libgpgme|libpodofo|libsane|libusb|libxlsxwriter|"
    "libminizip|libzip)[-.]"));

/// The shared libraries mapped into this process, one path each.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (path.contains(QLatin1String(".so")) && !paths.contains(path))
            paths << path;
    }
    return paths;
}

} // namespace

class AppLazyLibrariesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programLinksNone();
    // Before any module of this process has loaded (a loaded one stays).
    void unloadableModuleIsSaid_data();
    void unloadableModuleIsSaid();
    void startUpMapsNone();
    void modulesLoadFromTheProgramFolder();

private:
    QString m_program;
};

void AppLazyLibrariesTest::initTestCase()
{
    m_program = apptest::builtProgram();
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
}

void AppLazyLibrariesTest::programLinksNone()
{
    const QStringList program = apptest::linkedLibraries(m_program);
    // An answer that lists the window toolkit is a real one.
    QVERIFY2(!program.filter(QStringLiteral("libQt6Widgets")).isEmpty(),
             qPrintable(program.join(u'\n')));
    const QStringList linked = program.filter(RarelyUsed);
    QVERIFY2(linked.isEmpty(), qPrintable(linked.join(u'\n')));
    // The same look finds them where they are linked: the modules beside the program.
    const QDir folder = QFileInfo(m_program).dir();
    const std::pair<QString, QString> modules[] = {
        {comms::MimeWriterModuleName, QStringLiteral("libgmime")},
        {imports::PdfFormModuleName, QStringLiteral("libpodofo")}};
    for (const auto &[name, library] : modules) {
        const QStringList module =
            apptest::linkedLibraries(folder.filePath(th::ProgramModuleFileName(name)));
        QVERIFY2(!module.filter(RarelyUsed).filter(library).isEmpty(),
                 qPrintable(name + u'\n' + module.join(u'\n')));
    }
}

void AppLazyLibrariesTest::unloadableModuleIsSaid_data()
{
    QTest::addColumn<QString>("module");
    QTest::newRow("e-mail") << comms::MimeWriterModuleName;
    QTest::newRow("PDF forms") << imports::PdfFormModuleName;
}

void AppLazyLibrariesTest::unloadableModuleIsSaid()
{
    QFETCH(QString, module);
    QTemporaryDir folder;
    const QString file = folder.filePath(th::ProgramModuleFileName(module));
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();
    SettableEnvironment environment;
    environment.setProgramFile(folder.filePath(QStringLiteral("tallyhall")));
    const EnvironmentScope scope(environment);

    QString said;
    QString expected;
    try {
        if (module == comms::MimeWriterModuleName) {
            expected = mail_message_messages::SMimeNotLoaded;
            TMailMessage message;
            message.From = QStringLiteral("office@example.org");
            message.To = QStringLiteral("member@example.org");
            MimeBytes(message, false);
        } else {
            expected = onlineformspdf_messages::SPdfNotLoaded;
            FillPdfForm(
                folder.filePath(QStringLiteral("form.pdf")),
                folder.filePath(QStringLiteral("out.pdf")),
                [](const QString &) { return std::optional<QString>(); },
                [] { return std::vector<TPdfImageStamp>(); });
        }
        QFAIL("the action went on without its library");
    } catch (const EOnlineFormsException &e) {
        QCOMPARE(module, imports::PdfFormModuleName);
        said = e.Message();
    } catch (const Exception &e) {
        said = e.Message();
    }
    // The loader's reason names the file it could not load.
    QVERIFY2(said.startsWith(expected.arg(QString())) && said.contains(file), qPrintable(said));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("out.pdf"))));
}

void AppLazyLibrariesTest::startUpMapsNone()
{
    QStringList atStart;
    {
        roadtest::ClerkProgram program;
        program.setUp();
        const bool reached = program.run([&](TMainForm &) { atStart = mappedLibraries(); });
        program.tearDown();
        QVERIFY(reached);
    }
    // A look that finds the window toolkit is a real one.
    QVERIFY2(!atStart.filter(QStringLiteral("libQt6Widgets")).isEmpty(),
             qPrintable(atStart.join(u'\n')));
    const QStringList mapped = atStart.filter(RarelyUsed);
    QVERIFY2(mapped.isEmpty(), qPrintable(mapped.join(u'\n')));
    qInfo("start-up maps %d shared libraries", int(atStart.size()));

    // The same look finds each once its action has run: a message written, a request made.
    TMailMessage message;
    message.From = QStringLiteral("office@example.org");
    message.To = QStringLiteral("member@example.org");
    QVERIFY(MimeBytes(message, false).contains("member@example.org"));
    QVERIFY(!mappedLibraries().filter(QStringLiteral("/libgmime")).isEmpty());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    TzbvHttpSend http;
    QVERIFY_THROWS_EXCEPTION(
        EzbvSocketError,
        http.HTTPMethod(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    QVERIFY(!mappedLibraries().filter(QStringLiteral("/libcurl")).isEmpty());
}

void AppLazyLibrariesTest::modulesLoadFromTheProgramFolder()
{
    const QString folder = QFileInfo(m_program).absolutePath();
    SettableEnvironment environment;
    environment.setProgramFile(m_program);
    const EnvironmentScope scope(environment);
    for (const QString &name : {comms::MimeWriterModuleName, imports::PdfFormModuleName}) {
        const QString file = QDir(folder).filePath(th::ProgramModuleFileName(name));
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(th::ProgramModuleSearchPath(name, folder).value(0), file);
        QString error;
        QVERIFY2(th::LoadProgramModule(name, &error), qPrintable(error));
    }
    QVERIFY(qobject_cast<comms::MimeWriterModule *>(
        th::LoadProgramModule(comms::MimeWriterModuleName, nullptr)));
    QVERIFY(qobject_cast<imports::PdfFormModule *>(
        th::LoadProgramModule(imports::PdfFormModuleName, nullptr)));
}

QTEST_MAIN(AppLazyLibrariesTest)
#include "tst_app_lazylibraries.moc"
