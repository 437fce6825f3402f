// Start-up to the main window's first paint, on an embedded demo database with the login answered
// automatically: the program's own parts installed, its start-up sequence and its main window, as
// the program's main() puts them together. The floor, measured in the same run on the same
// database, is a bare Qt program (startup_floor, beside this one) that attaches it through the
// client library and shows an empty main window. Goal: at most twice the floor, and under 300 ms
// on an idle machine. Exits non-zero when a run fails or the ratio of the medians is above 2 (or
// below 0.8: then the floor is wrong).
//
// Every start-up runs in a process of its own, and no two processes hold the database at once
// (an embedded engine keeps a database it has open to its own process): this process never
// attaches; it has one child make the demo database, then for each run copies it afresh and runs
// the floor, waits for it to end, then the program, and waits again. The copy before each run
// gives both the same file, read from the system's cache. One start-up runs untimed first, so the
// timed ones are a workstation's everyday start-up (its settings saved, the working period
// already moved). Two figures for each: from the moment this process launched the child (what a
// person waits for, loading the program's libraries included) and from after the child's
// application object is made. TH_BENCH_STARTUP_RUNS sets the number of runs (7 unless set);
// TH_STARTUP_TRACE=1 has each start-up write its steps with their times to the error output.

#include "app/ProgramInstall.h"
#include "bench/StartupClock.h"
#include "controls/ImageMap.h"
#include "data/zbvDatabase.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Attachment.h"
#include "schema/DatabaseBuilder.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"
#include "shell/zbvHtmlHelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

/// Set in a child: the folder of the run, and what the child does there.
const char *const MakeVariable = "TH_BENCH_STARTUP_MAKE";
const char *const OneRunVariable = "TH_BENCH_STARTUP_ONE";

const QString MadeDatabase = QStringLiteral("made.fdb");
const QString RunDatabase = QStringLiteral("run.fdb");

constexpr double RatioGoal = 2;
constexpr double FloorCheck = 0.8;

/// The site and user settings of a run folder: the site's as the demo script writes them.
void useSettingsOf(const QDir &folder)
{
    folder.mkpath(QStringLiteral("site/ZBV"));
    folder.mkpath(QStringLiteral("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       folder.filePath(QStringLiteral("site")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       folder.filePath(QStringLiteral("user")));
}

/// Child: makes the demo database of the runs.
int makeDatabase(const QDir &folder)
{
    useSettingsOf(folder);
    QSettings site(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZBV"),
                   QStringLiteral("Tallyhall"));
    site.setValue(QStringLiteral("Software/ZBV/Tallyhall/TechnicalUser"), QStringLiteral("SYSDBA"));
    site.setValue(QStringLiteral("Software/ZBV/Tallyhall/TechnicalPassword"),
                  QStringLiteral("embedded-not-checked"));
    fb::ConnectionParams params;
    params.database = folder.filePath(MadeDatabase);
    fb::Attachment attachment;
    schema::createDatabase(attachment, params);
    schema::loadDemoData(attachment, {});
    schema::loadDemoStaff(attachment);
    attachment.detach();
    return 0;
}

/// Child: one start-up of the program on the run's database, to the main window's first paint.
int runProgramOnce(const QDir &folder)
{
    QElapsedTimer clock;
    clock.start();
    StartupTraceMark(QStringLiteral("application object made"));
    images::InstallIconTheme();
    InstallProgramParts();
    StartupTraceMark(QStringLiteral("parts installed"));
    // Nothing may wait for a person: every question is answered by the scripted service.
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    SetMainDatabaseOverride(folder.filePath(RunDatabase));
    SetMainConnectionPreparer([](TzbvDatabase *db) {
        db->SetAutoLogin(true);
        db->Params().SetValues(QStringLiteral("AUTO USER NAME"), QStringLiteral("DEMO"));
        db->Params().SetValues(QStringLiteral("AUTO PASSWORD"), QStringLiteral("demo"));
        db->Params().SetValues(QStringLiteral("AUTO ROLE"), QStringLiteral("CLERK"));
    });

    double shownMs = -1;
    double fromLaunchMs = -1;
    QString caption;
    StartupSequence startup({QStringLiteral("tallyhall")});
    UseProgramMainWindow(startup);
    startup.steps().createMainWindow = [create = startup.steps().createMainWindow] {
        TForm *form = create();
        InstallDesktopHelp(form);
        return form;
    };
    startup.steps().runMessageLoop = [&] {
        TForm *window = startup.mainWindow();
        // The first show runs inside Show(); the loop lets the window paint once.
        if (bench::showAndWaitForFirstPaint(window, [window] { window->Show(); })) {
            shownMs = double(clock.nsecsElapsed()) / 1e6;
            fromLaunchMs = bench::msSinceLaunch();
            StartupTraceMark(QStringLiteral("main window painted"));
        }
        caption = window->Caption();
        window->Close();
        QCoreApplication::processEvents();
        return 0;
    };
    const int result = startup.Run();
    SetPromptService(nullptr);

    QTextStream out(stdout);
    out << "program: start-up to main window shown " << QString::number(shownMs, 'f', 1)
        << " ms; from launch " << QString::number(fromLaunchMs, 'f', 1) << " ms\n";
    // Where the time goes: each start-up step with the time it began.
    for (const auto &logged : startup.log())
        out << "  step " << logged.name << " at " << logged.atMs << " ms\n";
    out << "program: caption \"" << caption << "\", exit " << result << ", "
        << prompts.prompts().size() << " message(s)";
    for (const QString &text : prompts.messageTexts())
        out << "\n  " << text.left(100).replace(u'\n', u' ');
    out << "\n";
    return shownMs < 0 || result != 0 ? 1 : 0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

/// Runs `program` with `arguments` (a mode variable set to the run folder when given) and waits
/// for it to end; answers its standard output, or an empty string after a failure (said on
/// `out`).
QString runChild(QTextStream &out, const QString &program, const QStringList &arguments,
                 const char *mode, const QString &folder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QString::fromLatin1(MakeVariable));
    environment.remove(QString::fromLatin1(OneRunVariable));
    if (mode)
        environment.insert(QString::fromLatin1(mode), folder);
    environment.insert(QString::fromLatin1(bench::LaunchedVariable),
                       QString::number(bench::monotonicNs()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    const bool finished = child.waitForFinished(600000);
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        out << "bench_startup: " << QFileInfo(program).fileName() << " failed\n" << output;
        out.flush();
        return QString();
    }
    return output.isEmpty() ? QStringLiteral("\n") : output;
}

struct Figures
{
    QList<double> inProcess;
    QList<double> fromLaunch;
};

/// Reads "<text> <ms> ms; from launch <ms> ms" from a child's output.
bool readFigures(const QString &output, const QString &text, Figures &into)
{
    const QRegularExpression line(QRegularExpression::escape(text) +
                                  QStringLiteral(" ([0-9.]+) ms; from launch ([0-9.]+) ms"));
    const QRegularExpressionMatch match = line.match(output);
    if (!match.hasMatch())
        return false;
    into.inProcess << match.captured(1).toDouble();
    into.fromLaunch << match.captured(2).toDouble();
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString summary(const QList<double> &values)
{
    QStringList each;
    for (double value : values)
        each << QString::number(value, 'f', 1);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("median %1 ms (%2-%3); each run: %4 ms")
        .arg(QString::number(median(values), 'f', 1), QString::number(*low, 'f', 1),
             QString::number(*high, 'f', 1), each.join(QStringLiteral(", ")));
}

/// The benchmark itself: never attaches the database, only its children do, one at a time.
int runSeveral(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = qEnvironmentVariableIsSet("TH_BENCH_STARTUP_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("TH_BENCH_STARTUP_RUNS"))
                         : 7;
    const QString self = QCoreApplication::applicationFilePath();
    const QString floorProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup_floor"));
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString loadBefore = loadAverage();

    if (runChild(out, self, {}, MakeVariable, dir.path()).isEmpty())
        return 1;
    const auto copyDatabase = [&] {
        QFile::remove(folder.filePath(RunDatabase));
        return QFile::copy(folder.filePath(MadeDatabase), folder.filePath(RunDatabase));
    };
    // The workstation's first start-up, untimed; what it changed in the database is kept for the
    // timed ones.
    if (!copyDatabase() || runChild(out, self, {}, OneRunVariable, dir.path()).isEmpty())
        return 1;
    QFile::remove(folder.filePath(MadeDatabase));
    if (!QFile::rename(folder.filePath(RunDatabase), folder.filePath(MadeDatabase)))
        return 1;

    Figures program;
    Figures floor;
    for (int run = 0; run < runs; ++run) {
        if (!copyDatabase()) {
            out << "bench_startup: cannot copy the database\n";
            return 1;
        }
        const QString floorOutput =
            runChild(out, floorProgram, {folder.filePath(RunDatabase)}, nullptr, QString());
        if (floorOutput.isEmpty())
            return 1;
        if (!readFigures(floorOutput, QStringLiteral("floor: attach and empty main window shown"),
                         floor)) {
            out << "bench_startup: run " << run + 1 << ": the floor printed no figure\n"
                << floorOutput;
            return 1;
        }
        const QString output = runChild(out, self, {}, OneRunVariable, dir.path());
        if (output.isEmpty())
            return 1;
        if (!readFigures(output, QStringLiteral("program: start-up to main window shown"),
                         program)) {
            out << "bench_startup: run " << run + 1 << " printed no figure\n" << output;
            return 1;
        }
        if (run == 0)
            out << floorOutput << output;
    }

    const double ratio = median(program.fromLaunch) / std::max(0.001, median(floor.fromLaunch));
    const double inProcessRatio =
        median(program.inProcess) / std::max(0.001, median(floor.inProcess));
    out << "bench_startup: " << runs << " runs; load average " << loadBefore << " before, "
        << loadAverage() << " after\n"
        << "bench_startup: start-up to the main window's first paint, from launch: "
        << summary(program.fromLaunch) << " (goal: under 300 ms idle)\n"
        << "bench_startup: floor (bare Qt program: attach, empty main window shown), from launch: "
        << summary(floor.fromLaunch) << "\n"
        << "bench_startup: after the application object: start-up " << summary(program.inProcess)
        << "; floor " << summary(floor.inProcess) << "\n"
        << "bench_startup: start-up / floor = " << QString::number(ratio, 'f', 2)
        << " from launch (goal: at most " << RatioGoal << "), "
        << QString::number(inProcessRatio, 'f', 2) << " after the application object\n";
    if (ratio > RatioGoal) {
        out << "bench_startup: missed the goal\n";
        return 1;
    }
    if (ratio < FloorCheck) {
        out << "bench_startup: the floor takes longer than the program: the floor is wrong\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString makeFolder = qEnvironmentVariable(MakeVariable);
    const QString runFolder = qEnvironmentVariable(OneRunVariable);
    if (makeFolder.isEmpty() && runFolder.isEmpty())
        return runSeveral(argc, argv);
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZBV"));
    QApplication::setApplicationName(QStringLiteral("Tallyhall"));
    if (!makeFolder.isEmpty())
        return makeDatabase(QDir(makeFolder));
    useSettingsOf(QDir(runFolder));
    return runProgramOnce(QDir(runFolder));
}
