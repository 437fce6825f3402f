/*
 * Runs the address corrector against a local HTTP server with prepared replies and a test Firebird
 * database, and checks what reaches the record, the audit tables and the district look-ups. In a
 * typical test, record() builds a one-row dataset, configure() binds a corrector to it,
 * m_service.set() fixes the next replies, and the call under test sends its request to m_server.
 * The fixture starts database, connection and server once for the whole run, so rows, generator
 * values and logged requests carry over from test to test. Tests therefore use their own key
 * ranges and count from a starting point they read first.
 */
#include "AuditKeyRace.h"
#include "OnlineTestSupport.h"

#include "data/core/zbvSQLDataSet.h"
#include "online/OnlineInstall.h"
#include "online/core/OnlineAddressCorrector.h"
#include "online/core/OrvekClient.h"
#include "online/core/zbvAddressCorrector.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtTest>

using namespace onlinetest;

namespace tst_onl_corrector {

namespace correctormsg = addresscorrector_messages;

// The first name is only the default key column: record() swaps it for the key name it is given.
// The others are created under these names, so a name used in a test's value map has to be listed
// here, apart from KEY.
const char *const SColumns[] = {
    "MEMBER_TABLE_ID", "ORGANIZATION", "ADDRESS_1", "ADDRESS_2",           "CITY",
    "STATE",           "ZIP",          "PLUS_4",    "ADDRESS_STATUS_CODE", "CARRIER_ROUTE",
    "DELIVERY_POINT",  "COUNTY"};

/// A one-row in-memory record with the member's address columns and a change-date column.
std::unique_ptr<TClientDataSet> record(const QMap<QString, QString> &values,
                                       const QString &keyName = QStringLiteral("MEMBER_TABLE_ID"))
{
    // The dataset goes back to the caller posted and in browse state, standing on its only row, so
    // a test can tell whether the corrector opened an edit.
    auto ds = std::make_unique<TClientDataSet>();
    for (const char *c : SColumns) {
        // Swapping the name, instead of adding a second key, leaves a DIRECTORY_TABLE_ID record
        // with no MEMBER_TABLE_ID column at all.
        const QString name =
            QLatin1String(c) == QLatin1String("MEMBER_TABLE_ID") ? keyName : QLatin1String(c);
        ds->FieldDefs().Add(name, ftString, 50);
    }
    // This column never gets a value here and so starts null, which lets writeBack() tell by
    // IsNull() whether the corrector dated the change.
    ds->FieldDefs().Add(QStringLiteral("ADDRESS_CHANGE_DATE"), ftDateTime, 0);
    ds->CreateDataSet();
    ds->Append();
    // KEY in the map means whichever key column the record was built with, so the same values
    // serve member and directory records. Columns missing from the map are left unassigned.
    for (auto it = values.begin(); it != values.end(); ++it)
        ds->FieldByName(it.key() == QLatin1String("KEY") ? keyName : it.key())
            ->SetAsString(it.value());
    ds->Post();
    return ds;
}

// The starting address differs from the one in verified() in ways that show which columns were
// rewritten: "12 elm st" against "12 Elm Street", "ny" against "NY". PLUS_4 is not set, and status
// 21 is the code an earlier failed match would leave.
QMap<QString, QString> elmStreet()
{
    return {{QStringLiteral("KEY"), QStringLiteral("501")},
            {QStringLiteral("ADDRESS_1"), QStringLiteral("12 elm st")},
            {QStringLiteral("CITY"), QStringLiteral("Albany")},
            {QStringLiteral("STATE"), QStringLiteral("ny")},
            {QStringLiteral("ZIP"), QStringLiteral("12203")},
            {QStringLiteral("ADDRESS_STATUS_CODE"), QStringLiteral("21")},
            {QStringLiteral("CARRIER_ROUTE"), QStringLiteral("C001")},
            {QStringLiteral("DELIVERY_POINT"), QStringLiteral("12")}};
}

// The address part of a service reply. The city differs from elmStreet() in letter case only, and
// Address2 is a JSON null, so the write-back has to cope with a missing second line.
QJsonObject verified(const QString &zip = QStringLiteral("12203"),
                     const QString &plus4 = QStringLiteral("1234"))
{
    return {{QStringLiteral("Address1"), QStringLiteral("12 Elm Street")},
            {QStringLiteral("Address2"), QJsonValue::Null},
            {QStringLiteral("City"), QStringLiteral("ALBANY")},
            {QStringLiteral("State"), QStringLiteral("NY")},
            {QStringLiteral("PostalCode"), zip},
            {QStringLiteral("Zip4"), plus4},
            {QStringLiteral("CountryCode"), QStringLiteral("US")}};
}

// Has to run before SetActive(true) in each test, since activation already checks the set-up: a
// batch corrector with an empty key name is refused there. The dataset and the connection are
// handed over by address and stay the caller's.
void configure(TzbvAddressCorrector &c, TDataSet &ds, TSQLConnection &db,
               const QString &key = QStringLiteral("MEMBER_TABLE_ID"))
{
    c.Database = &db;
    c.DataSet = &ds;
    c.SourceOrganizationFieldName = QStringLiteral("ORGANIZATION");
    c.SourceAddress1FieldName = QStringLiteral("ADDRESS_1");
    c.SourceAddress2FieldName = QStringLiteral("ADDRESS_2");
    c.SourceCityFieldName = QStringLiteral("CITY");
    c.SourceStateFieldName = QStringLiteral("STATE");
    c.SourceZipFieldName = QStringLiteral("ZIP");
    c.SourcePlus4FieldName = QStringLiteral("PLUS_4");
    c.SourceStatusFieldName = QStringLiteral("ADDRESS_STATUS_CODE");
    c.SourceDateFieldName = QStringLiteral("ADDRESS_CHANGE_DATE");
    c.SourceCRFieldName = QStringLiteral("CARRIER_ROUTE");
    c.SourceDPFieldName = QStringLiteral("DELIVERY_POINT");
    c.SourceCountyFieldName = QStringLiteral("COUNTY");
    c.SourceKeyFieldName = key;
    c.DistrictTableName = QStringLiteral("District_Lookup");
}

QString field(TDataSet &ds, const char *name)
{
    return ds.FieldByName(QLatin1String(name))->AsString();
}

} // namespace tst_onl_corrector

using namespace tst_onl_corrector;

// Qt Test runs the slots in the order they are declared, with init() before each test and each
// data row. The audit tests restart the same generator at 1000, 2000 and 3000 in that order, so
// their keys do not meet.
class OnlineCorrectorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void writeBack_data();
    void writeBack();
    void failuresLeaveTheRecord_data();
    void failuresLeaveTheRecord();
    void datasetNotReady();
    void returnDescriptions();
    void auditRowsWithTheVerification();
    void auditSkipsTakenKeysAndOtherRecords();
    void auditKeyDrawnWhileAnotherWorkstationWrites();
    void batchWritesOnlyChangedColumns();
    void addressChangeSeen();
    void districtTable();
    void districtService();
    void districtServiceFailure();
    void installedCorrector();

private:
    int count(const QString &sql);
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    QString requestZip(qsizetype index) const;

    // Members are destroyed in reverse order, so the connection goes before the database it was
    // built on, and the server before m_service, which its handler reads.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
    FakeService m_service;
    std::unique_ptr<HttpTestServer> m_server;
};

void OnlineCorrectorTest::initTestCase()
{
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_connection = std::make_unique<facadetest::Connected>(*m_db);
    // The handler asks m_service on each request, so a test changes the replies with
    // m_service.set() while the server keeps running on the same address.
    m_server = std::make_unique<HttpTestServer>(
        [this](const TestRequest &r) { return m_service.answer(r); });
    // The endpoints are stored in the test database and need the server's URL, so the server has
    // to exist by now.
    setEndpoint(*m_db, QStringLiteral("ORVEK_VERIFY"), QStringLiteral("ADDRESS_VERIFICATION"),
                endpointData(m_server->url(QStringLiteral("/verify"))));
    setEndpoint(*m_db, QStringLiteral("ORVEK_DISTRICTS"), QStringLiteral("POLITICAL_DISTRICT"),
                endpointData(m_server->url(QStringLiteral("/districts"))));
    // installedCorrector() depends on this call: it expects the framework's factory to hand out
    // the online corrector.
    InstallOnlineServices();
}

// Takes the fixture down in the reverse of the order it was built, so nothing still uses the
// database when it goes.
void OnlineCorrectorTest::cleanupTestCase()
{
    m_server.reset();
    m_connection.reset();
    m_db.reset();
}

// Two tests cut the shared client timeout to 300 ms. Setting it back before each test keeps a slow
// but good reply from failing in the tests after them.
void OnlineCorrectorTest::init()
{
    online::OrvekClientSettings().TimeoutMs = 30000;
}

// Returns the first value of the query as an integer, so it also serves to read a generator and
// not just to count rows.
int OnlineCorrectorTest::count(const QString &sql)
{
    return m_db->queryValue(sql).toInt();
}

// Works on its own attachment and commits before returning, so transactions that the corrector's
// connection starts afterwards see the change. The transaction is declared after the attachment
// and so ends before it.
void OnlineCorrectorTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(t, sql, params);
    t.commit();
}

// Reads address.zipCode from the JSON body of a logged request. The index must be within the log,
// while a missing member in the body gives an empty string.
QString OnlineCorrectorTest::requestZip(qsizetype index) const
{
    return QJsonDocument::fromJson(m_server->requests().at(index).body)
        .object()
        .value(QStringLiteral("address"))
        .toObject()
        .value(QStringLiteral("zipCode"))
        .toString();
}

void OnlineCorrectorTest::writeBack_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("plus4");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("sentZip");
    // Expected: ZIP, PLUS_4, ADDRESS_1, CITY, STATE, CARRIER_ROUTE, status, date set.
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("dated");

    // A full match rewrites the street in capitals, fills PLUS_4, clears the old carrier route and
    // sets the date. The city stays "Albany", as "ALBANY" differs in case only.
    QTest::newRow("corrected address")
        << "12203"
        << "" << 31 << "12203"
        << QStringList{"12203", "1234", "12 ELM STREET", "Albany", "NY", "", "31"} << true;
    // Only the five digits are sent, and the new extension goes back to where the old one stood:
    // "12203-9999" becomes "12203-1234" and PLUS_4 stays empty.
    QTest::newRow("zip+4 in the zip column")
        << "12203-9999"
        << "" << 31 << "12203"
        << QStringList{"12203-1234", "", "12 ELM STREET", "Albany", "NY", "", "31"} << true;
    // Without a hyphen the nine digits are not split: they go out whole, and with reply 21 they
    // stay in ZIP as they were.
    QTest::newRow("nine digits sent unchanged")
        << "122031234"
        << "" << 21 << "122031234"
        << QStringList{"122031234", "", "12 elm st", "Albany", "ny", "C001", "21"} << false;
    // Code 32 counts as a success in ReturnIsSuccess(), yet the address, the route and the date
    // stay as they are. Only the status changes, and the old extension 5555 is cleared.
    QTest::newRow("more specific address exists")
        << "12203"
        << "5555" << 32 << "12203"
        << QStringList{"12203", "", "12 elm st", "Albany", "ny", "C001", "32"} << false;
    // In contrast to code 32, a failed match keeps the extension 5555 that was on the record.
    QTest::newRow("address not found")
        << "12203"
        << "5555" << 21 << "12203"
        << QStringList{"12203", "5555", "12 elm st", "Albany", "ny", "C001", "21"} << false;
    // The stored status goes from 21 to 13 while the address columns keep their text, so the code
    // is recorded for a failure too.
    QTest::newRow("invalid city") << "12203"
                                  << "" << 13 << "12203"
                                  << QStringList{"12203", "",     "12 elm st", "Albany",
                                                 "ny",    "C001", "13"}
                                  << false;
}

void OnlineCorrectorTest::writeBack()
{
    QFETCH(QString, zip);
    QFETCH(QString, plus4);
    QFETCH(int, reply);
    QFETCH(QString, sentZip);
    QFETCH(QStringList, after);
    QFETCH(bool, dated);

    QMap<QString, QString> values = elmStreet();
    values[QStringLiteral("ZIP")] = zip;
    values[QStringLiteral("PLUS_4")] = plus4;
    const auto ds = record(values);
    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database);
    c.SetActive(true);
    m_service.set(json(verifyReply(reply, verified())), json("{}"));
    // The server's log keeps growing over rows and tests, so its size before the call is the index
    // of the request this call sends. With 4 requests logged, the new one is at index 4.
    const qsizetype before = m_server->requests().size();

    QCOMPARE(c.VerifyDatasetAddress(), reply);
    QCOMPARE(requestZip(before), sentZip);
    // The values are read as the corrector left them, with no Post by the test in between.
    const QStringList got{field(*ds, "ZIP"),
                          field(*ds, "PLUS_4"),
                          field(*ds, "ADDRESS_1"),
                          field(*ds, "CITY"),
                          field(*ds, "STATE"),
                          field(*ds, "CARRIER_ROUTE"),
                          field(*ds, "ADDRESS_STATUS_CODE")};
    QCOMPARE(got, after);
    QCOMPARE(ds->FieldByName(QStringLiteral("ADDRESS_CHANGE_DATE"))->IsNull(), !dated);
}

void OnlineCorrectorTest::failuresLeaveTheRecord_data()
{
    QTest::addColumn<int>("status"); // 0: no answer
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("server error") << 500 << QByteArray("{}");
    QTest::newRow("timeout") << 0 << QByteArray();
    // This row and the next answer with HTTP 200 but an incomplete body, first without the
    // verification object and then without the address in it. Both must end in the corrector's own
    // message.
    QTest::newRow("no verification in reply") << 200 << QByteArray(R"({"result":"ok"})");
    QTest::newRow("no address in reply") << 200 << QByteArray(R"({"verification":{"Status":31}})");
}

void OnlineCorrectorTest::failuresLeaveTheRecord()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The silent reply never completes, so the test waits for the whole timeout; 300 ms keeps that
    // wait short.
    if (status == 0)
        online::OrvekClientSettings().TimeoutMs = 300;
    const auto ds = record(elmStreet());
    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database);
    c.SetActive(true);
    m_service.set(status == 0 ? silent() : json(body, status, "Internal Server Error"), json("{}"));
    // QFAIL leaves the test function, so the checks below the try block run only once an exception
    // was caught.
    try {
        c.VerifyDatasetAddress();
        QFAIL("a failed verification came back as success");
    } catch (const Exception &e) {
        QVERIFY(!e.Message().isEmpty());
        // Only the incomplete 200 replies have one fixed message. For a server error or a timeout
        // the text just has to be non-empty.
        if (status == 200)
            QCOMPARE(e.Message(), correctormsg::SCannotDetermine);
    }
    // A failed call must not leave the record in edit state, where a later Post could save half a
    // result; the old status and street must also still be there.
    QCOMPARE(ds->State(), dsBrowse);
    QCOMPARE(field(*ds, "ADDRESS_STATUS_CODE"), QStringLiteral("21"));
    QCOMPARE(field(*ds, "ADDRESS_1"), QStringLiteral("12 elm st"));
}

// Three states are told apart: a corrector never activated returns 0 quietly, one switched off
// again throws SDatasetNotReady, and an active one on a closed dataset throws as well.
void OnlineCorrectorTest::datasetNotReady()
{
    const auto ds = record(elmStreet());
    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database);
    QCOMPARE(c.VerifyDatasetAddress(), 0); // never activated
    c.SetActive(true);
    c.SetActive(false);
    try {
        c.VerifyDatasetAddress();
        QFAIL("an inactive corrector verified");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), correctormsg::SDatasetNotReady);
    }

    const auto closed = record(elmStreet());
    closed->Close();
    TzbvAddressCorrector d;
    configure(d, *closed, *m_connection->database);
    // Activation accepts the closed dataset; only the verification itself raises the error.
    d.SetActive(true);
    QVERIFY_THROWS_EXCEPTION(Exception, d.VerifyDatasetAddress());
}

void OnlineCorrectorTest::returnDescriptions()
{
    QCOMPARE(TzbvAddressCorrector::GetReturnDescription(31),
             QStringLiteral("Address successfully verified"));
    QCOMPARE(TzbvAddressCorrector::GetReturnDescription(21),
             QStringLiteral("No match found using input address"));
    // A code without a text of its own falls back to the general failure message.
    QCOMPARE(TzbvAddressCorrector::GetReturnDescription(99),
             QStringLiteral("Address verification unsuccessful"));
    // The code is passed as text here, the form in which the status column holds it.
    QVERIFY(TzbvAddressCorrector::ReturnIsSuccess(QStringLiteral("32")));
    QVERIFY(!TzbvAddressCorrector::ReturnIsSuccess(QStringLiteral("21")));
}

void OnlineCorrectorTest::auditRowsWithTheVerification()
{
    // Fixes the generator so that the key is known beforehand: the one draw expected below gives
    // 1001.
    exec(QStringLiteral("ALTER SEQUENCE TRANSACTION_TABLE_ID RESTART WITH 1000"));
    TzbvAddressCorrector c;
    QMap<QString, QString> values = elmStreet();
    // From here on the record is set to what the reply would write, except for city and ZIP. Just
    // two columns can then change: "Troy" to "ALBANY" and "12180" to "12203".
    values[QStringLiteral("ADDRESS_1")] = QStringLiteral("12 ELM STREET");
    values[QStringLiteral("STATE")] = QStringLiteral("NY");
    values[QStringLiteral("CITY")] = QStringLiteral("Troy");
    values[QStringLiteral("ZIP")] = QStringLiteral("12180");
    values[QStringLiteral("PLUS_4")] = QStringLiteral("1234");
    values[QStringLiteral("ADDRESS_STATUS_CODE")] = QStringLiteral("31");
    // A successful match clears the route, as writeBack() shows, so a route left in place would
    // add to the two changes counted below.
    values[QStringLiteral("CARRIER_ROUTE")].clear();
    values[QStringLiteral("DELIVERY_POINT")].clear();
    const auto ds = record(values);
    configure(c, *ds, *m_connection->database);
    c.SetProcessOptions({framework::voAddress, framework::voAudit});
    c.AuditActivityCode = QStringLiteral("CN");
    c.SetActive(true);
    m_service.set(json(verifyReply(31, verified())), json("{}"));

    QCOMPARE(c.VerifyDatasetAddress(), 31);
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = 1001 AND "
                   "TABLE_NAME = 'MEMBER' AND FIELD_NAME IN ('CITY', 'ZIP')"),
             2);
    // The same count without a field filter shows that no column besides CITY and ZIP was audited
    // under this key.
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = 1001"), 2);
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = 1001 AND "
                   "FIELD_NAME = 'CITY' AND OLD_VALUE = 'Troy' AND NEW_VALUE = 'ALBANY'"),
             1);
    // The two field rows share one transaction row, which ties them to member 501 and carries the
    // activity code set above.
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = 1001 "
                   "AND MEMBER_TABLE_ID = 501 AND ACTIVITY_CODE = 'CN' AND "
                   "TRANSACTION_BATCH_TABLE_ID = -1 AND USER_CODE = 'Address Verification'"),
             1);
    // GEN_ID with a step of 0 reads the generator without moving it, so 1001 means that a single
    // key was drawn for both changed columns.
    QCOMPARE(count("SELECT GEN_ID(TRANSACTION_TABLE_ID, 0) FROM RDB$DATABASE"), 1001);

    // Nothing left to change: no rows, and the next prepared key waits for the next record.
    ds->Post();
    // The first call has brought the record in line with the reply, so the same reply now changes
    // nothing. The code is still 31, but no transaction row is added and the last used key stays
    // 1001.
    const int transactions = count("SELECT COUNT(*) FROM MEMBER_TRANSACTION");
    QCOMPARE(c.VerifyDatasetAddress(), 31);
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_TRANSACTION"), transactions);
    QCOMPARE(c.LastTTIDUsed(), 1001);
}

void OnlineCorrectorTest::auditSkipsTakenKeysAndOtherRecords()
{
    exec(QStringLiteral("ALTER SEQUENCE TRANSACTION_TABLE_ID RESTART WITH 2000"));
    // Occupies 2001, the first key the generator will give. The corrector has to notice the row
    // and move on, which is why 2002 is expected.
    exec(QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME) "
                        "VALUES (2001, 'MEMBER', 'X')"));
    const auto member = record(elmStreet());
    TzbvAddressCorrector c;
    configure(c, *member, *m_connection->database);
    c.SetProcessOptions({framework::voAddress, framework::voAudit});
    c.SetActive(true);
    m_service.set(json(verifyReply(31, verified())), json("{}"));
    c.VerifyDatasetAddress();
    QCOMPARE(c.LastTTIDUsed(), 2002);
    QVERIFY(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = 2002") > 0);

    // A directory record is verified without any audit row.
    const int audits = count("SELECT COUNT(*) FROM AUTO_AUDIT");
    // The same address under a directory key: it is still corrected, although the audit option is
    // on and no audit row may appear.
    const auto entry = record(elmStreet(), QStringLiteral("DIRECTORY_TABLE_ID"));
    TzbvAddressCorrector d;
    configure(d, *entry, *m_connection->database, QStringLiteral("DIRECTORY_TABLE_ID"));
    d.SetProcessOptions({framework::voAddress, framework::voAudit});
    d.SetActive(true);
    QCOMPARE(d.VerifyDatasetAddress(), 31);
    QCOMPARE(field(*entry, "ADDRESS_1"), QStringLiteral("12 ELM STREET"));
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT"), audits);
}

void OnlineCorrectorTest::auditKeyDrawnWhileAnotherWorkstationWrites()
{
    // Where audit rows have a unique key, a row another workstation wrote under its own key
    // must never be overwritten by this audit.
    exec(QStringLiteral("ALTER SEQUENCE TRANSACTION_TABLE_ID RESTART WITH 3000"));
    // With this index a second row for the same key, table and field is rejected by the database,
    // so two writers sharing a key could not go unnoticed.
    exec(QStringLiteral("CREATE UNIQUE INDEX UX_AUTO_AUDIT_CHANGE ON AUTO_AUDIT "
                        "(TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME)"));
    // Drops the index from a destructor because a failing QCOMPARE returns from the middle of the
    // test. Left in place, the index would apply to the tests that follow.
    struct DropIndex
    {
        OnlineCorrectorTest *test;
        ~DropIndex() { test->exec(QStringLiteral("DROP INDEX UX_AUTO_AUDIT_CHANGE")); }
    } dropIndex{this};

    // Runs one audited verification for member 601 while another workstation draws three keys.
    const auditrace::Outcome o =
        auditrace::verifyWhileAnotherDraws(*m_db, *m_connection->database, 601, 3);
    // The audit draws first and gets 3001; the other workstation's three draws follow as 3002 to
    // 3004, and the generator must stand at the last of them.
    QCOMPARE(o.auditKey, 3001);
    QCOMPARE(o.othersKeys, (std::vector<qint64>{3002, 3003, 3004}));
    QCOMPARE(o.generatorAfter, 3004);
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID = 3001 AND "
                   "FIELD_NAME IN ('CITY', 'ZIP') AND OLD_VALUE IN ('Troy', '12180')"),
             2);
    QCOMPARE(count("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = 3001 "
                   "AND MEMBER_TABLE_ID = 601"),
             1);
    // The other workstation's ZIP rows must still hold their own old value, which an overwrite by
    // the audit would have replaced.
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID BETWEEN 3002 AND "
                   "3004 AND FIELD_NAME = 'ZIP' AND OLD_VALUE = 'Other old'"),
             3);
    // Two rows from the audit and three from the other workstation make five, so neither side
    // wrote extra rows under these keys.
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT WHERE TRANSACTION_TABLE_ID BETWEEN 3001 AND "
                   "3004"),
             5);
}

void OnlineCorrectorTest::batchWritesOnlyChangedColumns()
{
    exec(QStringLiteral("INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, ADDRESS_1, CITY, STATE, ZIP, "
                        "ADDRESS_STATUS_CODE) VALUES (77, '12 elm st', 'ALBANY', 'NY', '12203', "
                        "'21')"));
    // The record repeats the table row and already agrees with the reply on city, state and ZIP.
    // What is left to write is the street, the extension and the status.
    QMap<QString, QString> values = elmStreet();
    values[QStringLiteral("KEY")] = QStringLiteral("77");
    values[QStringLiteral("CITY")] = QStringLiteral("ALBANY");
    values[QStringLiteral("STATE")] = QStringLiteral("NY");
    values[QStringLiteral("CARRIER_ROUTE")].clear();
    values[QStringLiteral("DELIVERY_POINT")].clear();
    const auto ds = record(values, QStringLiteral("DIRECTORY_TABLE_ID"));
    // Changed behind the record: an UPDATE that wrote the city would undo this.
    exec(QStringLiteral("UPDATE DIRECTORY SET CITY = 'COHOES' WHERE DIRECTORY_TABLE_ID = 77"));

    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database, QStringLiteral("DIRECTORY_TABLE_ID"));
    c.SourceDateFieldName.clear();
    // In batch mode the result goes straight to the row of UpdateTableName that has the record's
    // key, and the dataset is left alone. That is why the record is expected in browse state with
    // its old street below.
    c.AddressMode = amBatch;
    c.UpdateTableName = QStringLiteral("DIRECTORY");
    c.SetActive(true);
    m_service.set(json(verifyReply(31, verified())), json("{}"));
    QCOMPARE(c.VerifyDatasetAddress(), 31);

    QCOMPARE(ds->State(), dsBrowse);
    QCOMPARE(field(*ds, "ADDRESS_1"), QStringLiteral("12 elm st"));
    // One row matches only if the three changed columns arrived and the city is still the "COHOES"
    // written behind the record's back.
    QCOMPARE(count("SELECT COUNT(*) FROM DIRECTORY WHERE DIRECTORY_TABLE_ID = 77 AND ADDRESS_1 = "
                   "'12 ELM STREET' AND PLUS_4 = '1234' AND ADDRESS_STATUS_CODE = '31' AND CITY = "
                   "'COHOES'"),
             1);

    // Without a key column a batch corrector never activates.
    TzbvAddressCorrector keyless;
    configure(keyless, *ds, *m_connection->database, QString());
    keyless.AddressMode = amBatch;
    QVERIFY_THROWS_EXCEPTION(Exception, keyless.SetActive(true));
    QVERIFY(!keyless.Active());
}

void OnlineCorrectorTest::addressChangeSeen()
{
    exec(QStringLiteral("INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, ADDRESS_1, CITY, ZIP) VALUES "
                        "(78, '1 Oak Ave', 'TROY', '12180')"));
    online::TOnlineAddressCorrector corrector;
    corrector.SetActive(true);
    TzbvSQLDataSet sql;
    // This dataset finds its connection by name, unlike the correctors above, which get theirs by
    // address.
    sql.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    sql.SQL().SetText(QStringLiteral("select DIRECTORY_TABLE_ID, ADDRESS_1, CITY, ZIP, PLUS_4 "
                                     "from DIRECTORY where DIRECTORY_TABLE_ID = 78"));
    sql.Open();
    QVERIFY(!corrector.DatasetAddressIsChanged(&sql));
    // Opening an edit is not yet a change; the answer turns true only when an address column
    // differs from its text at the start of the edit, here "TROY" against "Cohoes".
    sql.Edit();
    QVERIFY(!corrector.DatasetAddressIsChanged(&sql));
    sql.FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Cohoes"));
    QVERIFY(corrector.DatasetAddressIsChanged(&sql));
    sql.Cancel();

    // Other datasets keep no text from the start of an edit, and an inserted record is new.
    const auto ds = record(elmStreet());
    ds->Edit();
    ds->FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Cohoes"));
    QVERIFY(!corrector.DatasetAddressIsChanged(ds.get()));
    ds->Cancel();
    ds->Append();
    ds->FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Cohoes"));
    QVERIFY(!corrector.DatasetAddressIsChanged(ds.get()));
}

void OnlineCorrectorTest::districtTable()
{
    // Two extension ranges of one ZIP code lead to different districts: 0000 to 4999 gives 03, and
    // 5000 to 9999 gives 10.
    exec(QStringLiteral("INSERT INTO DISTRICT_LOOKUP VALUES ('C', '12203', '0000', '4999', '03')"));
    exec(QStringLiteral("INSERT INTO DISTRICT_LOOKUP VALUES ('C', '12203', '5000', '9999', '10')"));
    const auto ds = record(elmStreet());
    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database);
    c.SetProcessOptions({framework::voAddress, framework::voDistrict});
    c.SetActive(true);
    // With the API switch off, activation sets up the query on the district table;
    // districtService() checks the opposite case.
    QVERIFY(c.HasDistrictQuery());

    QCOMPARE(
        c.GetDistrictFromZip(QStringLiteral("C"), QStringLiteral("12203"), QStringLiteral("5001")),
        QStringLiteral("10"));
    QCOMPARE(
        c.GetDistrictFromZip(QStringLiteral("C"), QStringLiteral("12203"), QStringLiteral("0100")),
        QStringLiteral("03"));
    // An extension inside the ZIP text wins over the separate argument: 5001 is looked up and
    // gives 10, where 0100 would give 03.
    QCOMPARE(c.GetDistrictFromZip(QStringLiteral("C"), QStringLiteral("12203-5001"),
                                  QStringLiteral("0100")),
             QStringLiteral("10"));
    // The table has rows for type C only, so another type gives an empty string and no exception.
    QCOMPARE(
        c.GetDistrictFromZip(QStringLiteral("H"), QStringLiteral("12203"), QStringLiteral("5001")),
        QString());
    // This variant reads InputAddress instead of the dataset. Without an extension no range can be
    // chosen, so the result is empty.
    c.InputAddress.ZipCode = QStringLiteral("12203");
    c.InputAddress.Plus4.clear();
    QCOMPARE(c.GetDistrictFromInternalZip(QStringLiteral("C")), QString());
    // The look-up uses the unposted text of the open edit: ZIP 12203 with 6000 falls into the
    // upper range and gives 10.
    ds->Edit();
    ds->FieldByName(QStringLiteral("PLUS_4"))->SetAsString(QStringLiteral("6000"));
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("C")), QStringLiteral("10"));
    QCOMPARE(c.GetCounty(), QString()); // the table gives no county
}

void OnlineCorrectorTest::districtService()
{
    // One reply holds several divisions, and the look-up type picks one by its path: C takes
    // cd:20, H takes sldl:108 and S takes sldu:44. The county comes as "albany_county" and is
    // returned in capitals with a space.
    m_service.set(json("{}"), json(R"({"divisions":{
        "ocd-division/country:us/state:ny/cd:20":{},
        "ocd-division/country:us/state:ny/sldl:108":{},
        "ocd-division/country:us/state:ny/sldu:44":{},
        "county":"albany_county",
        "ocd-division/country:us/state:ny/place:albany":{}}})"));
    QMap<QString, QString> values = elmStreet();
    values[QStringLiteral("PLUS_4")] = QStringLiteral("1234");
    const auto ds = record(values);
    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database);
    c.SetUseOrvekAPI(true);
    c.SetProcessOptions({framework::voDistrict});
    c.SetActive(true);
    QVERIFY(!c.HasDistrictQuery());

    const qsizetype before = m_server->requests().size();
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("C")), QStringLiteral("20"));
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("H")), QStringLiteral("108"));
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("S")), QStringLiteral("44"));
    // The reply names a place but no ward, and both types come back empty; neither counts as an
    // error, as Status() is still 0 below.
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("CITY")), QString());
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("WARD")), QString());
    QCOMPARE(c.GetCounty(), QStringLiteral("ALBANY COUNTY"));
    // All the look-ups above, the county included, were answered from a single request, so the
    // reply is kept as long as the record stays the same.
    QCOMPARE(m_server->requests().size(), before + 1);
    // The address travels in the query string, so it is decoded before comparing. ZIP and
    // extension are joined as 12203-1234.
    const QUrlQuery query(QUrl(QString::fromUtf8(m_server->requests().at(before).path)).query());
    QCOMPARE(query.queryItemValue(QStringLiteral("address"), QUrl::FullyDecoded),
             QStringLiteral("12 elm st ,Albany, ny, 12203-1234"));
    QCOMPARE(c.Status(), 0);

    // The key changes along with the ZIP, so the reply kept for record 501 does not apply. The
    // missing ZIP must then raise an error before anything is sent.
    ds->Edit();
    ds->FieldByName(QStringLiteral("ZIP"))->SetAsString(QString());
    ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsString(QStringLiteral("502"));
    try {
        c.GetDistrictFromDatasetZip(QStringLiteral("C"));
        QFAIL("a look-up without a ZIP code was sent");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), correctormsg::SMissingZip);
    }
}

void OnlineCorrectorTest::districtServiceFailure()
{
    m_service.set(json("{}"),
                  json(R"({"divisions":{"ocd-division/country:us/state:ny/cd:20":{}}})"));
    const auto ds = record(elmStreet());
    TzbvAddressCorrector c;
    configure(c, *ds, *m_connection->database);
    c.SetUseOrvekAPI(true);
    c.SetActive(true);
    // Gets a good reply for record 501 first, so that there is an earlier district which the
    // failing look-ups below could wrongly return.
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("C")), QStringLiteral("20"));

    // The next record's request fails: the failure is kept in Status and nothing of the
    // earlier record answers for it.
    m_service.set(json("{}"), json("oops", 500, "Internal Server Error"));
    ds->Edit();
    // A new key makes this another record to the corrector, which has to ask the service again
    // instead of using the district 20 it holds.
    ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsString(QStringLiteral("777"));
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("C")), QString());
    QCOMPARE(c.Status(), 103);
    // A timeout must end like the server error: an empty district and 103 in Status(), with no
    // exception. The key changes once more so that a request is really made.
    online::OrvekClientSettings().TimeoutMs = 300;
    m_service.set(json("{}"), silent());
    ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsString(QStringLiteral("778"));
    QCOMPARE(c.GetDistrictFromDatasetZip(QStringLiteral("C")), QString());
    QCOMPARE(c.Status(), 103);
}

void OnlineCorrectorTest::installedCorrector()
{
    // The corrector comes from the framework's factory, so this also checks that
    // InstallOnlineServices() registered the online class there.
    std::unique_ptr<framework::IAddressCorrector> corrector = framework::CreateAddressCorrector();
    QVERIFY(dynamic_cast<online::TOnlineAddressCorrector *>(corrector.get()));
    corrector->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    // The automatic runs ask for an audit they write themselves.
    corrector->SetProcessOptions({framework::voAddress, framework::voAudit});
    corrector->SetActive(true);
    QVERIFY(corrector->Active());
    const auto ds = record(elmStreet());
    m_service.set(json(verifyReply(31, verified())), json("{}"));
    const int audits = count("SELECT COUNT(*) FROM AUTO_AUDIT");

    // No column names were set here: the installed corrector takes the dataset with the call and
    // finds the usual address columns by its own defaults, as the PLUS_4 check below shows.
    const framework::TAddressVerifyResult result = corrector->VerifyDatasetAddress(ds.get());
    QCOMPARE(result.Code, 31);
    QCOMPARE(result.Description, QStringLiteral("Address successfully verified"));
    QCOMPARE(field(*ds, "ADDRESS_1"), QStringLiteral("12 ELM STREET"));
    QCOMPARE(field(*ds, "PLUS_4"), QStringLiteral("1234"));
    QCOMPARE(count("SELECT COUNT(*) FROM AUTO_AUDIT"), audits);
    QCOMPARE(corrector->SourcePlus4FieldName(), QStringLiteral("PLUS_4"));

    m_service.set(json(verifyReply(21, verified())), json("{}"));
    // The first verification left its changes in an open edit; posting them gives the second call
    // a record in browse state.
    ds->Post();
    QCOMPARE(corrector->VerifyDatasetAddress(ds.get()).Description,
             QStringLiteral("No match found using input address"));
}

QTEST_GUILESS_MAIN(OnlineCorrectorTest)
#include "tst_onl_corrector.moc"
