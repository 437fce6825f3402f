// The floor bench_startup measures the program's start-up against: a bare Qt program that
// attaches the database named on its command line through the client library and shows an empty
// main window. Timed as bench_startup times the program, in two ways, both to the end of the
// window's first paint: from the moment the benchmark launched the process, and inside the
// process from after the application object is made. The engine loads with the first attachment
// in both; the file has just been copied, so both read it from the system's cache. Prints
// "floor: attach and empty main window shown <ms> ms; from launch <ms> ms"; exit 1 when the
// database cannot be attached or the window does not paint.

#include "bench/BareAttachment.h"
#include "bench/StartupClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTextStream>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: startup_floor <database>\n");
        return 2;
    }
    const QString database = arguments.at(1);
    try {
        QElapsedTimer clock;
        clock.start();
        bench::BareAttachment attachment(database);
        QMainWindow window;
        window.resize(1024, 700);
        window.setWindowTitle(QStringLiteral("floor"));
        const bool painted = bench::showAndWaitForFirstPaint(&window, [&window] { window.show(); });
        const double shownMs = double(clock.nsecsElapsed()) / 1e6;
        const double fromLaunchMs = bench::msSinceLaunch();
        if (!painted) {
            std::fprintf(stderr, "startup_floor: the window did not paint\n");
            return 1;
        }
        QTextStream(stdout) << "floor: attach and empty main window shown "
                            << QString::number(shownMs, 'f', 1) << " ms; from launch "
                            << QString::number(fromLaunchMs, 'f', 1) << " ms\n";
        window.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "startup_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
