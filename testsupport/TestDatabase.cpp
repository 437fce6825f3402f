#include "testsupport/TestDatabase.h"

#include "platform/core/Exception.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"
#include "schema/SchemaMaintenance.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace testsupport {

bool testServerConfigured(QString *why)
{
    for (const char *name : {"TH_TEST_SERVER", "TH_TEST_SERVER_USER", "TH_TEST_SERVER_PASSWORD",
                             "TH_TEST_SERVER_DIR"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            if (why)
                *why = QStringLiteral("%1 is not set: start the test server with "
                                      "scripts/firebird-server.sh start")
                           .arg(QLatin1String(name));
            return false;
        }
    }
    return true;
}

bool allDatabasesOnServer()
{
    return qEnvironmentVariable("TH_TEST_ON_SERVER") == QLatin1String("1");
}

namespace {

/// Makes the database at `params`, with the demo office when asked.
void makeDatabase(const fb::ConnectionParams &params, bool demoData, int demoMembers)
{
    fb::Attachment attachment;
    schema::createDatabase(attachment, params);
    if (demoData) {
        schema::DemoOptions options;
        options.members = demoMembers;
        schema::loadDemoData(attachment, options);
    }
    attachment.detach();
}

/// An embedded database made once from the schema scripts (and the demo office) and copied for
/// each test: running every script statement by statement takes far longer than a file copy.
/// The file is named after a digest of the scripts, the demo generator's sources, the demo size
/// and the day (the demo office's dates follow today), so a changed schema or demo makes a new one.
QString templateDatabase(bool demoData, int demoMembers)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(QDate::currentDate().toString(Qt::ISODate).toLatin1());
    digest.addData(demoData ? QByteArray::number(demoMembers) : QByteArrayLiteral("empty"));
    // Databases made through the modification table differ from those made before it.
    digest.addData(QByteArrayLiteral("modification-table ") + schema::schemaVersion().toUtf8());
    digest.addData(QByteArrayLiteral("no forced writes"));
    if (demoData)
        digest.addData(QByteArrayLiteral(TH_DEMO_DIGEST));
    const QDir scripts(QStringLiteral(":/schema/sql"));
    for (const QString &name : scripts.entryList(QDir::Files, QDir::Name)) {
        QFile script(scripts.filePath(name));
        if (script.open(QIODevice::ReadOnly)) {
            digest.addData(name.toUtf8());
            digest.addData(script.readAll());
        }
    }
    const QString folder = qEnvironmentVariableIsEmpty("TH_TEST_TEMPLATE_DIR")
                               ? QDir::tempPath()
                               : qEnvironmentVariable("TH_TEST_TEMPLATE_DIR");
    const QString path =
        QDir(folder).filePath(QStringLiteral("th-template-%1.fdb")
                                  .arg(QString::fromLatin1(digest.result().toHex().left(16))));
    if (QFileInfo::exists(path))
        return path;
    // Made under a name of its own and renamed when complete, so that a test running at the
    // same time never copies a half-made file; when two make it at once, the first one stays.
    fb::ConnectionParams making;
    making.database =
        QDir(folder).filePath(QStringLiteral("th-making-%1.fdb")
                                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    try {
        makeDatabase(making, demoData, demoMembers);
        // A test's commits need not reach the disk before they return: without forced writes
        // an embedded test database works from the file cache, tens of times faster on a busy
        // disk. A test server's databases keep its default.
        fb::setForcedWrites(making, false);
    } catch (...) {
        QFile::remove(making.database);
        throw;
    }
    if (!QFile::rename(making.database, path))
        QFile::remove(making.database);
    return path;
}

} // namespace

TestDatabase::TestDatabase(Where where, bool demoData, int demoMembers)
    : m_where(allDatabasesOnServer() ? Where::OnServer : where)
{
    const QString fileName =
        QStringLiteral("th-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (m_where == Where::OnServer) {
        QString why;
        if (!testServerConfigured(&why))
            throw Exception(why);
        m_params.database = qEnvironmentVariable("TH_TEST_SERVER") + u':' +
                            qEnvironmentVariable("TH_TEST_SERVER_DIR") + u'/' + fileName;
        m_params.user = qEnvironmentVariable("TH_TEST_SERVER_USER");
        m_params.password = qEnvironmentVariable("TH_TEST_SERVER_PASSWORD");
    } else {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            throw Exception(QStringLiteral("Cannot make a temporary folder: ") +
                            m_dir->errorString());
        m_params.database = m_dir->filePath(fileName);
    }

    if (m_where == Where::OnServer) {
        makeDatabase(m_params, demoData, demoMembers);
        return;
    }
    const QString pristine = templateDatabase(demoData, demoMembers);
    if (!QFile::copy(pristine, m_params.database))
        throw Exception(QStringLiteral("Cannot copy the test database %1 to %2")
                            .arg(pristine, m_params.database));
    QFile::setPermissions(m_params.database, QFile::ReadOwner | QFile::WriteOwner);
}

TestDatabase::~TestDatabase()
{
    try {
        fb::Attachment attachment;
        attachment.attach(m_params);
        attachment.dropDatabase();
    } catch (...) {
        // The temporary folder goes anyway; a server file left behind dies with the server's
        // folder.
    }
}

fb::Value TestDatabase::queryValue(const QString &sql) const
{
    fb::Attachment attachment = attach();
    fb::Transaction transaction(attachment);
    return attachment.queryValue(transaction, sql);
}

QList<QStringList> TestDatabase::queryRows(const QString &sql, const QString &nullText) const
{
    fb::Attachment attachment = attach();
    fb::Transaction transaction(attachment);
    fb::Statement statement(attachment, transaction, sql);
    fb::ResultSet cursor = statement.openCursor();
    QList<QStringList> result;
    while (cursor.fetchNext()) {
        QStringList row;
        for (int i = 0; i < cursor.columnCount(); ++i)
            row << (cursor.isNull(i) ? nullText : cursor.asString(i));
        result << row;
    }
    return result;
}

fb::Attachment TestDatabase::attach() const
{
    fb::Attachment attachment;
    attachment.attach(m_params);
    return attachment;
}

} // namespace testsupport
