// The floor bench_startup measures the program's start-up against: a bare Qt program that
// attaches the database named on its command line through the client library and shows an empty
// main window. Timed as bench_startup times the program: the engine already loaded and the
// database file read once (bench_startup has made it in the same process), then from before the
// attachment to the end of the window's first paint. Prints "floor: attach and empty main window
// shown <ms> ms"; exit 1 when the database cannot be attached.

#include "bench/BareAttachment.h"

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
        // As in bench_startup's process before its clock starts: the engine loaded and the file
        // read, no attachment left open.
        {
            bench::BareAttachment warm(database);
        }
        QElapsedTimer clock;
        clock.start();
        bench::BareAttachment attachment(database);
        QMainWindow window;
        window.resize(1024, 700);
        window.setWindowTitle(QStringLiteral("floor"));
        window.show();
        QCoreApplication::processEvents();
        const double shownMs = double(clock.nsecsElapsed()) / 1e6;
        QTextStream(stdout) << "floor: attach and empty main window shown "
                            << QString::number(shownMs, 'f', 1) << " ms\n";
        window.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "startup_floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
