// The migration service client against a local HTTPS server with a certificate made by the
// test: what is sent, which steps are stored and under which ids, and that stored steps wait
// for an administrator.

#include "admin/core/WebDBMaintenanceRestClient.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/Exception.h"
#include "platform/fb/Transaction.h"
#include "schema/SchemaMaintenance.h"
#include "testsupport/TestDatabase.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_admin_webdbmaint {

TestResponse json(const QByteArray &body)
{
    TestResponse r;
    r.body = body;
    r.headers.append("Content-Type: application/json");
    return r;
}

/// Migration 12 (two steps: id 0 order 3, and id 7) and migration 13 that needs build 99999.
// clang-format off
const QByteArray Pending = R"json({"clientId":"4","programGroupId":"2","includeDevelopment":"TRUE",
 "migrations":[
  {"databaseMigrationId":12,"migrationCode":"M12","checksum":"abc","minRequiredBuild":"",
   "steps":[{"databaseMigrationStepId":0,"stepOrder":3,"stepName":"",
             "sqlStatement":"INSERT INTO WEB_T VALUES (1)^INSERT INTO WEB_T VALUES (2)",
             "entityType":"","maintenanceAction":""},
            {"databaseMigrationStepId":7,"stepOrder":4,"stepName":"second",
             "sqlStatement":"INSERT INTO WEB_T VALUES (4)","entityType":"script",
             "maintenanceAction":"execute","replaceIfExists":"x"}]},
  {"databaseMigrationId":13,"migrationCode":"M13","minRequiredBuild":"99999",
   "steps":[{"databaseMigrationStepId":8,"stepOrder":1,"sqlStatement":"DROP TABLE WEB_T"}]}]})json";
// clang-format on

TestResponse service(const TestRequest &request)
{
    // The sign-in path must match exactly, while the pending path is matched by its start, so a
    // query after it is allowed. The reports on migrations all get an empty object.
    if (request.path == "/api/v1/desktop/authenticate")
        return json(R"({"token":"tok-9"})");
    if (request.path.startsWith("/api/v1/migrations/pending"))
        return json(Pending);
    return json("{}");
}

// Names the program group by code and gives no id. The machine name and key are made up for the
// test, and the key is looked for again in the sign-in body.
admin::TWebDbDesktopContext context()
{
    admin::TWebDbDesktopContext c;
    c.ClientCode = QStringLiteral("C1");
    c.ProgramGroupCode = QStringLiteral("G1");
    c.ApiKey = QStringLiteral("secret-key");
    c.MachineName = QStringLiteral("desk");
    return c;
}

// Builds the server's side of the connection. The key is read as an elliptic-curve key, so the
// files must hold that kind.
QSslConfiguration serverTls(const QString &certificate, const QString &key)
{
    QFile c(certificate), k(key);
    c.open(QIODevice::ReadOnly);
    k.open(QIODevice::ReadOnly);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(c.readAll()));
    tls.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
    // The server asks the client for no certificate. The client's own check of the server is not
    // affected by this setting.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

QStringList paths(const HttpTestServer &server)
{
    QStringList result;
    // Cuts each path at its query, so "/a?b=1" becomes "/a". An indexOf result of -1 means there
    // is no query and the whole path is kept.
    for (const TestRequest &r : server.requests())
        result << QString::fromLatin1(
            r.path.left(r.path.indexOf('?') < 0 ? r.path.size() : r.path.indexOf('?')));
    return result;
}

} // namespace tst_admin_webdbmaint

using namespace tst_admin_webdbmaint;

class AdminWebDBMaintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noContextWithoutCodeGroupOrKey_data();
    void noContextWithoutCodeGroupOrKey();
    void addressMustBeHttps();
    void stepsStoredOnceAndRunOnlyWhenConfirmed();
    void untrustedCertificateIsRefused();

private:
    QTemporaryDir m_dir;
    // Set in initTestCase, which Qt Test runs before the other tests.
    // stepsStoredOnceAndRunOnlyWhenConfirmed starts its server with them.
    QString m_certificate, m_key;
};

void AdminWebDBMaintTest::initTestCase()
{
    m_certificate = m_dir.filePath(QStringLiteral("trusted.pem"));
    m_key = m_dir.filePath(QStringLiteral("trusted.key"));
    QVERIFY(MakeTestCertificate(m_certificate, m_key));
    // The test's certificate stands in for a real authority's.
    QFile file(m_certificate);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The default configuration applies to the whole process, so it has to be extended before a
    // client connects. Without the added certificate the storing test would fail at sign-in.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(QSslCertificate(file.readAll()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

void AdminWebDBMaintTest::noContextWithoutCodeGroupOrKey_data()
{
    QTest::addColumn<QStringList>("options"); // name=value
    QTest::addColumn<bool>("context");
    // The rows below pick from this list by position: 0 the switch, 1 the client code, 2 the group
    // code, 3 the key.
    const QStringList full{"WebDBMaintenanceEnabled=Yes", "WebDBMaintenanceClientCode=C1",
                           "WebDBMaintenanceProgramGroupCode=G1", "WebDBMaintenanceApiKey=k"};
    QTest::newRow("all set") << full << true;
    // Leaves out the switch itself, so a missing switch counts as off even when everything else is
    // set.
    QTest::newRow("off") << QStringList{full.mid(1)} << false;
    QTest::newRow("blank code") << QStringList{full[0], full[2], full[3]} << false;
    // The key is present but is only a space, which the reader below trims to an empty text. That
    // must count the same as no key.
    QTest::newRow("blank key") << QStringList{full[0], full[1], full[2], "WebDBMaintenanceApiKey= "}
                               << false;
    // The group code is left out, and an id of 0 does not replace it.
    QTest::newRow("group id 0") << QStringList{full[0], full[1], full[3],
                                               "WebDBMaintenanceProgramGroupId=0"}
                                << false;
    // A group id of 5 is enough without a group code.
    QTest::newRow("group id") << QStringList{full[0], full[1], full[3],
                                             "WebDBMaintenanceProgramGroupId=5"}
                              << true;
}

void AdminWebDBMaintTest::noContextWithoutCodeGroupOrKey()
{
    QFETCH(QStringList, options);
    QFETCH(bool, context);
    // Stands in for the program's options. An absent name gives nullopt and a blank one gives an
    // empty text, so the rows can test both. Only the first "=" separates, so a value may contain
    // more of them.
    auto read = [&](const QString &name) -> std::optional<QString> {
        for (const QString &o : options)
            if (o.section(u'=', 0, 0) == name)
                return o.section(u'=', 1).trimmed();
        return std::nullopt;
    };
    const auto c = admin::BuildWebDbContext(read, QStringLiteral("1.48"), QStringLiteral("1.47"),
                                            QStringLiteral("desk"), QStringLiteral("ann"));
    QCOMPARE(bool(c), context);
    // The two version arguments differ, so this catches them being swapped.
    if (c)
        QCOMPARE(c->DatabaseVersion, QStringLiteral("1.47"));
}

// The address is refused by the constructor, before any request could carry the key.
void AdminWebDBMaintTest::addressMustBeHttps()
{
    QVERIFY_THROWS_EXCEPTION(
        Exception, admin::TWebDBMaintenanceRestClient(QStringLiteral("http://example.org")));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             admin::TWebDBMaintenanceRestClient(QStringLiteral("ftp://x")));
    // The slash at the end is dropped, so a path that begins with a slash can be appended without
    // doubling it.
    const admin::TWebDBMaintenanceRestClient client(QStringLiteral("https://example.org/base/"));
    QCOMPARE(client.FBaseUrl(), QStringLiteral("https://example.org/base"));
}

void AdminWebDBMaintTest::stepsStoredOnceAndRunOnlyWhenConfirmed()
{
    testsupport::TestDatabase db;
    fb::Attachment attachment = db.attach();
    {
        // The table is created in its own committed transaction, because the stored steps run
        // later in other transactions and must find it.
        fb::Transaction t(attachment);
        attachment.executeImmediate(t, QStringLiteral("CREATE TABLE WEB_T (X INTEGER)"));
        t.commit();
    }
    HttpTestServer server(service, serverTls(m_certificate, m_key));
    admin::TWebDBMaintenanceRestClient client(server.url(QStringLiteral("/")));
    schema::ModificationEngine engine(attachment);
    int pending = 0;
    // The result counts the steps newly stored, both from migration 12. Migration 13 adds none,
    // because build 2745 is below the required 99999.
    QCOMPARE(admin::StorePendingWebMigrations(engine, client, context(), 2745, &pending), 2);
    QCOMPARE(pending, 2);
    // The order is part of the check: sign in, fetch, then one report for each migration, stored
    // or skipped.
    QCOMPARE(paths(server),
             (QStringList{"/api/v1/desktop/authenticate", "/api/v1/migrations/pending",
                          "/api/v1/migrations/12/stored-local", "/api/v1/migrations/13/skipped"}));
    const QList<TestRequest> requests = server.requests();
    // The token comes from the body of the sign-in answer and must be sent with the next request.
    QCOMPARE(requests[1].header("Authorization"), QByteArray("Bearer tok-9"));
    const QJsonObject login = QJsonDocument::fromJson(requests[0].body).object();
    QCOMPARE(login.value(QLatin1String("apiKey")).toString(), QStringLiteral("secret-key"));
    const QJsonObject skipped = QJsonDocument::fromJson(requests[3].body).object();
    QCOMPARE(skipped.value(QLatin1String("errorCode")).toString(),
             QStringLiteral("MIN_BUILD_NOT_MET"));
    QCOMPARE(skipped.value(QLatin1String("errorMessage")).toString(),
             QStringLiteral("Local executable build (2745) does not satisfy remote minimum "
                            "required build (99999)."));

    // Step id 0 of migration 12, order 3, prefers -12003; step id 7 prefers -7.
    const std::optional<schema::ModificationRow> first = engine.row(-12003);
    QVERIFY(first);
    // The name is built from the migration id and the step id, here 12 and 0, not from the step
    // order 3.
    QCOMPARE(first->entityName, QStringLiteral("WDBM:12:0"));
    // The service sent blank texts for type, action and step name. They become SCRIPT, EXECUTE
    // and, in the description, "Step 3" from the step order.
    QCOMPARE(first->entityType, QStringLiteral("SCRIPT"));
    QCOMPARE(first->action, QStringLiteral("EXECUTE"));
    QCOMPARE(first->group, schema::SWebGroup);
    QCOMPARE(first->description, QStringLiteral("M12 - Step 3"));
    // The service sent "x", which is not taken over but stored as "F".
    QCOMPARE(engine.row(-7)->replaceIfExists, QStringLiteral("F"));
    QVERIFY(!engine.row(-8)); // the skipped migration stored nothing

    // Asked again: nothing new, no second report of storing.
    QCOMPARE(admin::StorePendingWebMigrations(engine, client, context(), 2745), 0);
    QCOMPARE(paths(server).count(QStringLiteral("/api/v1/migrations/12/stored-local")), 1);

    // An automatic run leaves them; a confirmed run applies them and reports it.
    QCOMPARE(engine.runIncomplete().remoteSkipped, 1 + 1);
    QCOMPARE(db.queryValue(QStringLiteral("select count(*) from WEB_T")).toInt(), 0);
    // Naming the ids is the confirmation. The engine calls back with the id and outcome of a step,
    // and the callback passes them on to the service.
    engine.runIncomplete({-12003, -7}, [&](int id, bool ok) {
        admin::ReportRemoteOutcome(engine, client, context(), id, ok);
    });
    // The first step holds two statements separated by "^", inserting 1 and 2, and the second step
    // inserts 4. The sum is 1 + 2 + 4 = 7, so one statement left out or run twice would show.
    QCOMPARE(db.queryValue(QStringLiteral("select sum(X) from WEB_T")).toInt(), 7);
    QVERIFY(paths(server).contains(QStringLiteral("/api/v1/migrations/12/applied")));
}

void AdminWebDBMaintTest::untrustedCertificateIsRefused()
{
    const QString certificate = m_dir.filePath(QStringLiteral("other.pem"));
    const QString key = m_dir.filePath(QStringLiteral("other.key"));
    // A second certificate, made in the same way but never added to the default configuration, so
    // the client has no reason to accept it.
    QVERIFY(MakeTestCertificate(certificate, key));
    HttpTestServer server(service, serverTls(certificate, key));
    admin::TWebDBMaintenanceRestClient client(server.url(QString()));
    QVERIFY_THROWS_EXCEPTION(Exception, client.EnsureAuthenticated(context()));
    QVERIFY(client.FToken().isEmpty());
    // The connection must fail during the TLS handshake. The server has then seen no HTTP request,
    // and so the key in the sign-in body was not sent.
    QVERIFY(server.requests().isEmpty());
}

QTEST_GUILESS_MAIN(AdminWebDBMaintTest)
#include "tst_admin_webdbmaint.moc"
