// thdb: makes databases from the schema scripts.
//   thdb create PATH [--demo] [--members N] [--user NAME] [--password-env VAR]
//   thdb fill-metaphone PATH [--user NAME] [--password-env VAR]
//   thdb data-model PATH FILE [--user NAME] [--password-env VAR]
// PATH is a connection string: a file path (embedded engine) or host[/port]:path (server).
// The password is read from the environment variable named by --password-env, never from the
// command line, so it does not show in process lists. fill-metaphone gives every member with a
// last name and no sound-alike code its code (a database made before the program wrote them).
// data-model writes the report wizard's data model of the database's tables to FILE, as the
// program's Recreate Data Model does (the demo's stored reports need their tables in it).

#include "data/core/NoBDE.h"
#include "members/core/MemberWrite.h"
#include "platform/fb/Error.h"
#include "platform/sql/SQLConnection.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "schema/DatabaseBuilder.h"
#include "framework/core/ReportLauncherRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

static int usage()
{
    QTextStream(stderr) << "usage: thdb create PATH [--demo] [--members N] [--user NAME] "
                           "[--password-env VAR]\n"
                           "       thdb fill-metaphone PATH [--user NAME] [--password-env VAR]\n"
                           "       thdb data-model PATH FILE [--user NAME] [--password-env VAR]\n";
    return 2;
}

static int fillMetaphones(const fb::ConnectionParams &params)
{
    TSQLConnection connection;
    connection.SetLoginPrompt(false);
    connection.Params().SetValues(QStringLiteral("Database"), params.database);
    connection.Params().SetValues(QStringLiteral("User_Name"), params.user);
    connection.Params().SetValues(QStringLiteral("Password"), params.password);
    connection.Open();
    const int written = members::fillMemberMetaphones(connection);
    connection.Close();
    return written;
}

static void writeDataModel(const fb::ConnectionParams &params, const QString &file)
{
    // The model names its tables' database as the program's report connection does.
    TDatabase database;
    database.SetDatabaseName(reportlauncher::ReportDatabaseName);
    database.SetLoginPrompt(false);
    database.Params().SetValues(QStringLiteral("Database"), params.database);
    database.Params().SetValues(QStringLiteral("User_Name"), params.user);
    database.Params().SetValues(QStringLiteral("Password"), params.password);
    database.Open();
    TkqbQorlDataModel model;
    model.AutoLoad(reportlauncher::ReportDatabaseName, reportlauncher::DataModelExcludedTables, {});
    model.SaveToFile(file);
    database.Close();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const bool create = args.at(0) == QLatin1String("create");
    const bool dataModel = args.at(0) == QLatin1String("data-model");
    if (!create && !dataModel && args.at(0) != QLatin1String("fill-metaphone"))
        return usage();
    if (dataModel && args.size() < 3)
        return usage();

    fb::ConnectionParams params;
    params.database = args.at(1);
    bool demo = false;
    schema::DemoOptions demoOptions;
    demoOptions.soundCode = members::lastNameMetaphone;
    for (int i = dataModel ? 3 : 2; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (create && arg == QLatin1String("--demo")) {
            demo = true;
        } else if (create && arg == QLatin1String("--members") && i + 1 < args.size()) {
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

    QElapsedTimer timer;
    timer.start();
    int coded = 0;
    try {
        if (dataModel) {
            writeDataModel(params, args.at(2));
            QTextStream(stdout) << "wrote the data model of " << params.database << " to "
                                << args.at(2) << " (" << timer.elapsed() << " ms)\n";
            return 0;
        }
        if (create) {
            fb::Attachment attachment;
            schema::createDatabase(attachment, params);
            if (demo) {
                // An embedded demo gets its office folders beside the file; a server's
                // folders are the site's own.
                if (!params.database.contains(QLatin1Char(':')))
                    demoOptions.folderRoot =
                        QFileInfo(params.database).absoluteDir().filePath(QStringLiteral("office"));
                schema::loadDemoData(attachment, demoOptions);
                schema::loadDemoStaff(attachment);
            }
            attachment.detach();
        }
        if (!create || demo)
            coded = fillMetaphones(params);
    } catch (const std::exception &error) {
        QTextStream(stderr) << "thdb: " << QString::fromUtf8(error.what()) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    if (create)
        out << "created " << params.database
            << (demo ? QStringLiteral(" with %1 demo members and the demo user DEMO")
                           .arg(demoOptions.members)
                     : QString());
    else
        out << "gave " << coded << " members their sound-alike code in " << params.database;
    out << " (" << timer.elapsed() << " ms)\n";
    return 0;
}
