// thdb: makes databases from the schema scripts.
//   thdb create PATH [--demo] [--members N] [--user NAME] [--password-env VAR]
// PATH is a connection string: a file path (embedded engine) or host[/port]:path (server).
// The password is read from the environment variable named by --password-env, never from the
// command line, so it does not show in process lists.

#include "platform/fb/Error.h"
#include "schema/DatabaseBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

static int usage()
{
    QTextStream(stderr) << "usage: thdb create PATH [--demo] [--members N] [--user NAME] "
                           "[--password-env VAR]\n";
    return 2;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.at(0) != QLatin1String("create"))
        return usage();

    fb::ConnectionParams params;
    params.database = args.at(1);
    bool demo = false;
    schema::DemoOptions demoOptions;
    for (int i = 2; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--demo")) {
            demo = true;
        } else if (arg == QLatin1String("--members") && i + 1 < args.size()) {
            bool ok = false;
            demoOptions.members = args.at(++i).toInt(&ok);
            if (!ok || demoOptions.members < 0)
                return usage();
        } else if (arg == QLatin1String("--user") && i + 1 < args.size()) {
            params.user = args.at(++i);
        } else if (arg == QLatin1String("--password-env") && i + 1 < args.size()) {
            params.password = qEnvironmentVariable(qPrintable(args.at(++i)));
        } else {
            return usage();
        }
    }

    try {
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        if (demo) {
            schema::loadDemoData(attachment, demoOptions);
            schema::loadDemoStaff(attachment);
        }
        attachment.detach();
    } catch (const std::exception &error) {
        QTextStream(stderr) << "thdb: " << QString::fromUtf8(error.what()) << "\n";
        return 1;
    }
    QTextStream(stdout) << "created " << params.database
                        << (demo ? " with demo data and the demo user DEMO" : "") << "\n";
    return 0;
}
