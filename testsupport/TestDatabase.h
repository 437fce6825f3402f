#pragma once

#include "platform/fb/Attachment.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

/// A fresh database made from the schema scripts, for one test executable.
///
/// Embedded by default: a file in a temporary folder that goes away with the object. When
/// `OnServer` is asked for, the database is made on the Firebird server named by the
/// environment (TH_TEST_SERVER, TH_TEST_SERVER_USER, TH_TEST_SERVER_PASSWORD, TH_TEST_SERVER_DIR,
/// set by scripts/firebird-server.sh) and dropped again; a missing server raises, it never skips.
/// With TH_TEST_ON_SERVER=1 every database goes to the server, so the same suites check what the
/// engine several workstations share does with them.
class TestDatabase
{
public:
    enum class Where { Embedded, OnServer };

    explicit TestDatabase(Where where = Where::Embedded, bool demoData = false,
                          int demoMembers = 200);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    /// Connection parameters for further attachments to the same database.
    const fb::ConnectionParams &params() const { return m_params; }
    /// A new attachment to the database.
    fb::Attachment attach() const;
    /// The first column of the first row of `sql`, read in a transaction of its own.
    fb::Value queryValue(const QString &sql) const;
    /// Every row of `sql` as texts, read in a transaction of its own; a null reads as `nullText`.
    QList<QStringList> queryRows(const QString &sql, const QString &nullText = {}) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    fb::ConnectionParams m_params;
    Where m_where;
};

/// True when the server variables are set; `why` says which one is missing.
bool testServerConfigured(QString *why = nullptr);

/// True when TH_TEST_ON_SERVER asks for every test database on the server.
bool allDatabasesOnServer();

} // namespace testsupport
