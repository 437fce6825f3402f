#pragma once

// Shared fixture of the facade tests: a program path in a temporary folder (so the alias file
// beside it is the test's own) and a connection opened through an alias.

#include "data/core/NoBDE.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace facadetest {

struct ProgramFolder
{
    QTemporaryDir dir;
    SettableEnvironment environment;
    EnvironmentScope scope{environment};

    ProgramFolder() { environment.setProgramFile(dir.filePath(QStringLiteral("tallyhall"))); }

    QString runTimeFile() const { return dir.filePath(QStringLiteral("tallyhall_data.ini")); }

    static void write(const QString &fileName, const QString &text)
    {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
};

/// Runs DDL or a write through its own attachment and commits (Firebird uses new metadata only
/// after a commit).
inline void run(const testsupport::TestDatabase &db, const QString &sql)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    a.executeImmediate(t, sql);
    t.commit();
}

/// A connection named `databaseName` opened through the alias FACADE_TEST of the program's alias
/// file (dialect 3, as the project's alias files set).
struct Connected
{
    ProgramFolder folder;
    std::unique_ptr<TDatabase> database;

    Connected(const testsupport::TestDatabase &db,
              const QString &databaseName = QStringLiteral("Tallyhall32Q"))
    {
        ProgramFolder::write(folder.runTimeFile(),
                             QStringLiteral("[Aliases]\nFACADE_TEST=%1\n[Dialect]\nFACADE_TEST=3\n")
                                 .arg(db.params().database));
        database = std::make_unique<TDatabase>();
        database->SetAliasName(QStringLiteral("FACADE_TEST"));
        database->SetDatabaseName(databaseName);
        database->Params().SetValues(QStringLiteral("User_Name"), db.params().user);
        database->Params().SetValues(QStringLiteral("Password"), db.params().password);
        database->Params().SetValues(QStringLiteral("RoleName"), QString());
        database->Open();
    }
};

} // namespace facadetest
