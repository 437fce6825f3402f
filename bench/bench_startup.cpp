// Start-up to the main window shown, on an embedded demo database with the login answered
// automatically: the program's own start-up sequence and main window, timed from the first step
// to the end of the main window's first show. The floor, measured in the same run on the same
// database, is a bare Qt program (startup_floor, beside this one) that attaches it through the
// client library and shows an empty main window; the goal is at most twice the floor, and under
// 300 ms on an idle machine. Prints the figures; asserts nothing, as one busy moment of a shared
// machine moves a start-up more than any change to it.
//
// The start-up keeps one-per-process state (the main window, the services), so one run is
// measured per process: the benchmark starts itself TH_BENCH_STARTUP_RUNS times (7 unless set),
// shows the first run's steps and prints the median, which one slow run on a busy machine does
// not move.

#include "data/core/zbvNoBdeQueryFactory.h"
#include "data/zbvDatabase.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Attachment.h"
#include "schema/DatabaseBuilder.h"
#include "shell/MAIN.h"
#include "shell/ProgramServices.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

const char *const OneRunVariable = "TH_BENCH_STARTUP_ONE";

/// Runs this program once per start-up and prints the median of their figures.
int runSeveral(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = qEnvironmentVariableIsSet("TH_BENCH_STARTUP_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("TH_BENCH_STARTUP_RUNS"))
                         : 7;
    static const QRegularExpression shown(
        QStringLiteral("start-up to main window shown ([0-9.]+) ms"));
    static const QRegularExpression floorShown(
        QStringLiteral("floor: attach and empty main window shown ([0-9.]+) ms"));
    QList<double> figures;
    QList<double> floors;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(OneRunVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            out << "bench_startup: run " << run + 1 << " failed\n"
                << QString::fromLocal8Bit(child.readAllStandardOutput());
            return 1;
        }
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        if (run == 0)
            out << output;
        const QRegularExpressionMatch match = shown.match(output);
        if (!match.hasMatch()) {
            out << "bench_startup: run " << run + 1 << " printed no figure\n" << output;
            return 1;
        }
        figures.append(match.captured(1).toDouble());
        const QRegularExpressionMatch floorMatch = floorShown.match(output);
        if (!floorMatch.hasMatch()) {
            out << "bench_startup: run " << run + 1 << " printed no floor\n" << output;
            return 1;
        }
        floors.append(floorMatch.captured(1).toDouble());
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.size() % 2
                   ? values[values.size() / 2]
                   : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    };
    const auto joined = [](const QList<double> &values) {
        QStringList each;
        for (double value : values)
            each << QString::number(value, 'f', 1);
        return each.join(QStringLiteral(", "));
    };
    const double programMedian = median(figures);
    const double floorMedian = median(floors);
    out << "bench_startup: median of " << runs << " start-ups to the main window shown "
        << QString::number(programMedian, 'f', 1)
        << " ms (goal: under 300 ms idle); each run: " << joined(figures) << " ms\n"
        << "  (each includes the login dialog's 100 ms wait before it presses OK by itself for "
           "an automatic login)\n"
        << "bench_startup: floor (bare Qt program: attach, empty main window shown) median "
        << QString::number(floorMedian, 'f', 1) << " ms; each run: " << joined(floors) << " ms\n"
        << "bench_startup: start-up / floor = "
        << QString::number(floorMedian > 0 ? programMedian / floorMedian : 0, 'f', 2)
        << " (goal: at most 2)\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet(OneRunVariable))
        return runSeveral(argc, argv);
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZBV"));
    QApplication::setApplicationName(QStringLiteral("Tallyhall"));
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench-demo.fdb"));
    {
        fb::ConnectionParams params;
        params.database = database;
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        schema::loadDemoData(attachment, {});
        schema::loadDemoStaff(attachment);
        attachment.detach();
    }
    // The same site settings file the demo script writes, in a folder of this run; the user's
    // own settings go to the run's folder too.
    QDir(dir.path()).mkpath(QStringLiteral("site/ZBV"));
    QDir(dir.path()).mkpath(QStringLiteral("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       dir.filePath(QStringLiteral("site")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir.filePath(QStringLiteral("user")));
    {
        QSettings site(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZBV"),
                       QStringLiteral("Tallyhall"));
        site.setValue(QStringLiteral("Software/ZBV/Tallyhall/TechnicalUser"),
                      QStringLiteral("SYSDBA"));
        site.setValue(QStringLiteral("Software/ZBV/Tallyhall/TechnicalPassword"),
                      QStringLiteral("embedded-not-checked"));
    }

    QElapsedTimer bare;
    bare.start();
    {
        fb::ConnectionParams params;
        params.database = database;
        fb::Attachment attachment;
        attachment.attach(params);
        attachment.detach();
    }
    const double bareMs = double(bare.nsecsElapsed()) / 1e6;

    // The floor runs now, while no attachment of this process holds the file (an embedded engine
    // keeps a database it has open to its own process).
    {
        QProcess floor;
        floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        floor.start(QDir(QCoreApplication::applicationDirPath())
                        .filePath(QStringLiteral("startup_floor")),
                    {database});
        if (!floor.waitForFinished(60000) || floor.exitStatus() != QProcess::NormalExit ||
            floor.exitCode() != 0) {
            out << "bench_startup: the floor program (startup_floor) failed\n";
            return 1;
        }
        out << QString::fromLocal8Bit(floor.readAllStandardOutput());
    }

    InstallNoBdeQueryFactory();
    // Nothing may wait for a person: every question is answered by the scripted service.
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    RegisterMainWindowClasses();
    InstallProgramMainWindowServices();
    SetMainDatabaseOverride(database);
    SetMainConnectionPreparer([](TzbvDatabase *db) {
        db->SetAutoLogin(true);
        db->Params().SetValues(QStringLiteral("AUTO USER NAME"), QStringLiteral("DEMO"));
        db->Params().SetValues(QStringLiteral("AUTO PASSWORD"), QStringLiteral("demo"));
        db->Params().SetValues(QStringLiteral("AUTO ROLE"), QStringLiteral("CLERK"));
    });

    QElapsedTimer clock;
    double shownMs = -1;
    QString caption;
    StartupSequence startup({QStringLiteral("tallyhall")});
    startup.steps().createMainWindow = [] {
        TMainForm *form = nullptr;
        Application->CreateForm(form);
        return form;
    };
    startup.steps().setTitle = [](TForm *form) {
        static_cast<TCustomMainForm *>(form)->SetTitle();
    };
    startup.steps().runMessageLoop = [&] {
        TForm *window = startup.mainWindow();
        window->Show();
        // The first show runs inside Show(); the loop only lets the window paint once.
        QCoreApplication::processEvents();
        shownMs = double(clock.nsecsElapsed()) / 1e6;
        caption = window->Caption();
        window->Close();
        QCoreApplication::processEvents();
        return 0;
    };
    clock.start();
    const int result = startup.Run();
    SetPromptService(nullptr);

    out << "bench_startup: start-up to main window shown " << QString::number(shownMs, 'f', 1)
        << " ms (goal: under 300 ms); bare attachment " << QString::number(bareMs, 'f', 1)
        << " ms; ratio " << QString::number(bareMs > 0 ? shownMs / bareMs : 0, 'f', 1) << "\n";
    // Where the time goes: each start-up step with the time it began.
    for (const auto &logged : startup.log())
        out << "  step " << logged.name << " at " << logged.atMs << " ms\n";
    out << "bench_startup: caption \"" << caption << "\", exit " << result << ", "
        << prompts.prompts().size() << " message(s)";
    for (const QString &text : prompts.messageTexts())
        out << "\n  " << text;
    out << "\n";
    return shownMs < 0 ? 1 : 0;
}
