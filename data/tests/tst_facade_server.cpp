// A connection through an alias to the Firebird server on this machine: the quick check reaches
// the server once, and two connections see each other's committed writes.

#include "data/tests/FacadeTestSupport.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Opens two named connections to one server database and passes a row between them. The first
// comes from the Connected helper, the second is set up by hand from an alias, and the queries
// pick their connection by database name. The first keeps its transaction open across the insert,
// so the second counts 0 rows before the commit and 1 after it.
class TestFacadeServer : public QObject
{
    Q_OBJECT

private slots:
    void connectsThroughAliasToServer();
};

void TestFacadeServer::connectsThroughAliasToServer()
{
    // A missing server is a failure, never a skip.
    TestDatabase db(TestDatabase::Where::OnServer);
    const TServerAddress address = ParseConnectionString(db.params().database);
    QVERIFY(address.Remote);
    // A loopback host still makes the address remote, so the connection goes through the server
    // and not directly to a file.
    QCOMPARE(address.Host, QStringLiteral("127.0.0.1"));

    Connected first(db, QStringLiteral("First"));
    QVERIFY(first.database->Connected());
    QVERIFY(first.database->BasicConnectionCheckDone());
    QVERIFY(first.database->FBVersion() >= 3000);

    auto second = std::make_unique<TDatabase>();
    second->SetAliasName(QStringLiteral("FACADE_TEST"));
    second->SetDatabaseName(QStringLiteral("Second"));
    second->Params().SetValues(QStringLiteral("User_Name"), db.params().user);
    second->Params().SetValues(QStringLiteral("Password"), db.params().password);
    second->Params().SetValues(QStringLiteral("RoleName"), QString());
    second->Open();

    first.database->StartTransaction();
    TQuery q;
    // Spelled unlike the name given to the connection: the lookup ignores case.
    q.SetDatabaseName(QStringLiteral("first"));
    q.SetRequestLive(true);
    q.SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME from MEMBER"));
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsInteger(1);
    q.FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Smith"));
    q.Post();

    TLiteQuery other;
    other.SetDatabaseName(QStringLiteral("SECOND"));
    other.SQL().SetText(QStringLiteral("select count(*) from MEMBER"));
    other.Open();
    QCOMPARE(other.Fields()[0]->AsInteger(), 0);
    other.Close();
    first.database->Commit();
    // Opened afresh to run the count again; the earlier result was read before the commit.
    other.Open();
    QCOMPARE(other.Fields()[0]->AsInteger(), 1);
    other.Close();
    q.Close();
    second->Close();
    first.database->Close();
}

QTEST_GUILESS_MAIN(TestFacadeServer)
#include "tst_facade_server.moc"
