// The ENDPOINT look-up on an embedded database with encrypted rows: the environment, the
// development placeholders, missing, undecryptable and doubled rows.

#include "comms/core/DevCheck.h"
#include "comms/core/EndpointUtils.h"
#include "controls/core/zbvCryptoUtil.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QtTest>

namespace tst_comms_endpoint {

// These three, with the program YVQEXP and an environment, form the key of a row. Role and context
// have different values so that a swap of the two is noticed.
const QString SService = QStringLiteral("MEMBER_DUES");
const QString SContext = QStringLiteral("DEFAULT");
const QString SRole = QStringLiteral("STAFF");

/// Adds a row for `service` in `environment` whose INTERACTION_DATA is `stored` as it is.
void addStoredRow(const testsupport::TestDatabase &db, const QString &service,
                  const QString &environment, const QString &stored)
{
    // The row is written through an attachment of its own and committed, so that the connection
    // under test, which has its own transactions, can see it.
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    a.execute(t,
              QStringLiteral("INSERT INTO ENDPOINT (SERVICE, PROGRAM, ENVIRONMENT, CONTEXT, ROLE, "
                             "INTERACTION_DATA) VALUES (?, 'YVQEXP', ?, ?, ?, ?)"),
              {service, environment, SContext, SRole, stored});
    t.commit();
}

// Stores the data the way the look-up expects it, encrypted; rows that must fail to decrypt go
// through addStoredRow directly.
void addRow(const testsupport::TestDatabase &db, const QString &service, const QString &environment,
            const QString &data)
{
    addStoredRow(db, service, environment, Encrypt(data));
}

} // namespace tst_comms_endpoint

using namespace tst_comms_endpoint;
using namespace endpoint_messages;

class CommsEndpointTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    // What the installed debugger probe answers, so a test can play either case whether or not it
    // is being debugged.
    bool m_debugger = false;

    TSQLConnection &db() { return *m_c->database; }
    /// The environment the connection's program folder installed.
    SettableEnvironment &env() { return m_c->folder.environment; }

    // A null value removes the variable, which is different from setting it to an empty text.
    // SetEnvCode comes last because it works out the code from the variable and the probe; a
    // change made after it would not show in EnvCode.
    void setEnvironment(const QString &value, bool debugger)
    {
        if (value.isNull())
            env().unsetVariable(QStringLiteral("ZWQ_ENVIRONMENT"));
        else
            env().setVariable(QStringLiteral("ZWQ_ENVIRONMENT"), value);
        m_debugger = debugger;
        SetEnvCode();
    }

private slots:
    void initTestCase()
    {
        // Installed first, so that no code is worked out from the real debugger state.
        SetDebuggerProbe([this] { return m_debugger; });
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db);
        // This row has {MachineName} once and {port} twice, which lets placeholders tell a single
        // replacement from a complete one. The \/ pairs are JSON escapes for plain slashes.
        addRow(*m_db, SService, QStringLiteral("PROD"),
               QStringLiteral(
                   "{\"url\":\"http:\\/\\/{MachineName}{port}/dues{port}\",\"apiKey\":\"k1\"}"));
        // A different apiKey and url in the same key, apart from the environment, show which of
        // the two rows was read.
        addRow(*m_db, SService, QStringLiteral("STAGING"),
               QStringLiteral("{\"url\":\"https:\\/\\/staging.example/dues\",\"apiKey\":\"k2\"}"));
        // Stored without encryption, so the row exists but decrypting it fails.
        addStoredRow(*m_db, QStringLiteral("BROKEN"), QStringLiteral("PROD"),
                     QStringLiteral("not a ciphertext"));
        // Decrypts well and is valid JSON, but it is an array where an object is needed.
        addRow(*m_db, QStringLiteral("NOT_JSON"), QStringLiteral("PROD"), QStringLiteral("[1]"));
        // A key value with a quote travels as a parameter.
        addRow(*m_db, QStringLiteral("O'QUOTE"), QStringLiteral("PROD"), QStringLiteral("{}"));
    }

    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
        // The probe refers to this object and has to go before it does; SetEnvCode then works out
        // the code again without it.
        SetDebuggerProbe({});
        SetEnvCode();
    }

    void statusTextNamesTracer_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("traced");
        // On Linux a TracerPid of 0 means that no process is tracing this one.
        QTest::newRow("no tracer") << QByteArray("Name:\tx\nTracerPid:\t0\nUid:\t1\n") << false;
        QTest::newRow("tracer") << QByteArray("Name:\tx\nTracerPid:\t4711\n") << true;
        QTest::newRow("no such line") << QByteArray("Name:\tx\n") << false;
        // A number that cannot be read counts as no tracer.
        QTest::newRow("unreadable number") << QByteArray("TracerPid:\tabc\n") << false;
    }

    void statusTextNamesTracer()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, traced);
        QCOMPARE(StatusNamesTracer(status), traced);
    }

    void environment_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("debugger");
        QTest::addColumn<QString>("code");
        // Known words match in any case and are returned in capitals.
        QTest::newRow("staging in lower case") << "staging" << false << "STAGING";
        QTest::newRow("qa under a debugger") << "Qa" << true << "QA";
        // A known word takes precedence over the debugger, which decides just when the word is
        // unknown or missing: DEV with a debugger, PROD without.
        QTest::newRow("prod under a debugger") << "PROD" << true << "PROD";
        QTest::newRow("unknown word") << "live" << false << "PROD";
        QTest::newRow("unknown word under a debugger") << "live" << true << "DEV";
        QTest::newRow("unset") << QString() << false << "PROD";
        QTest::newRow("unset under a debugger") << QString() << true << "DEV";
        // The word is not trimmed: " dev " is unknown and falls back to PROD.
        QTest::newRow("blanks around a known word are no match") << " dev " << false << "PROD";
    }

    void environment()
    {
        QFETCH(QString, variable);
        QFETCH(bool, debugger);
        QFETCH(QString, code);
        setEnvironment(variable, debugger);
        QCOMPARE(EnvCode(), code);
    }

    void environmentPicksTheRow()
    {
        setEnvironment(QStringLiteral("staging"), false);
        // Role comes before context here, while ApiInteractionData on the next line takes context
        // before role. Both are texts, so the compiler does not notice a swap.
        QVERIFY(HasApiEndpoint(db(), SService, pcYvqExp, SRole, SContext));
        TDispatchJsonObject data = ApiInteractionData(db(), SService, pcYvqExp, SContext, SRole);
        QCOMPARE(data.Get(QStringLiteral("apiKey")).value().toString(), QStringLiteral("k2"));
        // Member names are case-sensitive: a row holding "url" does not answer "URL".
        QVERIFY(data.Get(QStringLiteral("URL")).value().isNull());
        QCOMPARE(data.Get(QStringLiteral("url")).value().toString(),
                 QStringLiteral("https://staging.example/dues"));
        // The same row through the routines that take the texts (role and context swapped
        // between Has and the rest, as their callers pass them).
        QVERIFY(HasEndpoint(db(), SService, QStringLiteral("YVQEXP"), QStringLiteral("STAGING"),
                            SRole, SContext));
        // With the two exchanged the look-up asks for context STAFF and role DEFAULT, and no such
        // row exists.
        QVERIFY(!HasEndpoint(db(), SService, QStringLiteral("YVQEXP"), QStringLiteral("STAGING"),
                             SContext, SRole));
    }

    void placeholders_data()
    {
        QTest::addColumn<bool>("debugger");
        QTest::addColumn<QString>("port"); // null: unset
        QTest::addColumn<QString>("url");
        // Without a debugger the port variable is ignored, although it is set.
        QTest::newRow("no debugger: untouched") << false << "8080"
                                                << "http://{MachineName}{port}/dues{port}";
        // The machine name WS-07 is put in lower case. With no port the first {port} becomes empty
        // and the second stays as it is.
        QTest::newRow("debugger, port unset") << true << QString() << "http://ws-07/dues{port}";
        // The port is inserted with its colon, so {MachineName}{port} becomes ws-07:8080.
        QTest::newRow("debugger, port set: the first occurrence only")
            << true << "8080"
            << "http://ws-07:8080/dues{port}";
    }

    void placeholders()
    {
        QFETCH(bool, debugger);
        QFETCH(QString, port);
        QFETCH(QString, url);
        setEnvironment(QStringLiteral("PROD"), debugger);
        env().setMachineName(QStringLiteral("WS-07"));
        // The variable outlives a data row, so a null port has to remove what an earlier row may
        // have set.
        if (port.isNull())
            env().unsetVariable(QStringLiteral("ZBVWEBDEVPORT"));
        else
            env().setVariable(QStringLiteral("ZBVWEBDEVPORT"), port);
        TDispatchJsonObject data = ApiInteractionData(db(), SService, pcYvqExp, SContext, SRole);
        QCOMPARE(data.Get(QStringLiteral("url")).value().toString(), url);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("error");
        QTest::newRow("no row") << "NOWHERE" << false << SNoEndpoint;
        // The row is reported as present although it cannot be read: the existence check does not
        // decrypt the data.
        QTest::newRow("undecryptable data")
            << "BROKEN" << true << SUnableToDecrypt.arg(QStringLiteral("Invalid file format"));
        QTest::newRow("data that is no object")
            << "NOT_JSON" << true << "Error in StrToJsonObject(): Unable to parse Json";
        // An empty error text means that the read must succeed. A quote pasted into the SQL text
        // would break the statement.
        QTest::newRow("a quote in a key value") << "O'QUOTE" << true << "";
    }

    void failures()
    {
        QFETCH(QString, service);
        QFETCH(bool, has);
        QFETCH(QString, error);
        setEnvironment(QStringLiteral("PROD"), false);
        QCOMPARE(HasApiEndpoint(db(), service, pcYvqExp, SRole, SContext), has);
        // Both outcomes are checked against the same text. Without an exception the expected error
        // must be empty, so a missing failure is caught by the first comparison; with one, its
        // message must match exactly.
        try {
            TDispatchJsonObject data = ApiInteractionData(db(), service, pcYvqExp, SContext, SRole);
            QCOMPARE(QString(), error);
            QCOMPARE(data.toString(), QStringLiteral("{}"));
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), error);
        }
    }

    void twoRowsForOneKey()
    {
        // A database of its own, because dropping the primary key and doubling a row would spoil
        // the shared one.
        testsupport::TestDatabase doubled;
        facadetest::run(doubled,
                        QStringLiteral("ALTER TABLE ENDPOINT DROP CONSTRAINT PK_ENDPOINT"));
        addRow(doubled, SService, QStringLiteral("PROD"), QStringLiteral(R"({"apiKey":"first"})"));
        addRow(doubled, SService, QStringLiteral("PROD"), QStringLiteral(R"({"apiKey":"second"})"));
        // The code is worked out before the second connection is made and stays in force for the
        // look-ups below.
        setEnvironment(QStringLiteral("PROD"), false);
        facadetest::Connected c(doubled);
        try {
            HasApiEndpoint(*c.database, SService, pcYvqExp, SRole, SContext);
            QFAIL("no error");
        } catch (const EEndpoint &e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("Error in EndpointUtils, function HasEndpoint():  2 records "
                                    "returned for Service \"MEMBER_DUES\", Program \"YVQEXP\",  "
                                    "Environment \"PROD\", Context \"DEFAULT\" and Role "
                                    "\"STAFF\""));
        }
        // The read does not refuse a doubled key as the existence check does; it returns the row
        // that was added first.
        TDispatchJsonObject data =
            ApiInteractionData(*c.database, SService, pcYvqExp, SContext, SRole);
        QCOMPARE(data.Get(QStringLiteral("apiKey")).value().toString(), QStringLiteral("first"));
    }
};

// No widgets are used here, so an application object without a user interface is enough.
QTEST_GUILESS_MAIN(CommsEndpointTest)
#include "tst_comms_endpoint.moc"
