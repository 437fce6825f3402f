#include "testsupport/TestDatabase.h"

#include "platform/core/Exception.h"
#include "schema/DatabaseBuilder.h"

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

    fb::Attachment attachment;
    schema::createDatabase(attachment, m_params);
    if (demoData) {
        schema::DemoOptions options;
        options.members = demoMembers;
        schema::loadDemoData(attachment, options);
    }
    attachment.detach();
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

fb::Attachment TestDatabase::attach() const
{
    fb::Attachment attachment;
    attachment.attach(m_params);
    return attachment;
}

} // namespace testsupport
