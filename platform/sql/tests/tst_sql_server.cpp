// Two workstations on a Firebird server: each edits the same row through its own connection,
// client dataset and provider; under where-changed the second apply meets the first one's change
// as an error, not as a lost update.

#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/tests/SqlTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using testsupport::TestDatabase;

namespace {

// Each member holds a pointer to the one declared before it, so the order matters: destruction
// runs backwards and takes down the client dataset first and the connection last.
struct Workstation
{
    TSQLConnection connection;
    TSQLQuery query;
    TDataSetProvider provider;
    TClientDataSet cds;

    explicit Workstation(const fb::ConnectionParams &params)
    {
        sqltest::configure(connection, params);
        query.SetSQLConnection(&connection);
        // MEMBER_TABLE_ID has to be selected along with the names, since the provider can only
        // address the row in an update by columns it has fetched.
        query.SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME "
                                           "from MEMBER where MEMBER_TABLE_ID = 1"));
        provider.SetDataSet(&query);
        provider.SetUpdateMode(upWhereChanged);
        cds.SetProvider(&provider);
    }
};

} // namespace

class TestSqlServer : public QObject
{
    Q_OBJECT

private slots:
    void whereChangedConflictBetweenTwoConnections();
};

void TestSqlServer::whereChangedConflictBetweenTwoConnections()
{
    // A missing server is a failure, never a skip.
    TestDatabase db(TestDatabase::Where::OnServer);
    {
        fb::Attachment a = db.attach();
        sqltest::run(a,
                     QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME) "
                                    "values (1, 'Smith', 'Ann')"));
    }
    Workstation first(db.params());
    Workstation second(db.params());
    // Both datasets load the row before either one edits it, so both remember 'Smith' as the old
    // LAST_NAME. Opening the second after the first apply would fetch 'Jones' and leave no
    // conflict to test.
    first.cds.Open();
    second.cds.Open();

    first.cds.Edit();
    first.cds.FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Jones"));
    first.cds.Post();
    second.cds.Edit();
    second.cds.FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("Brown"));
    second.cds.Post();

    QCOMPARE(first.cds.ApplyUpdates(0), 0);
    QString message;
    Variant onServer;
    // The handler only copies what it is given into locals; the comparisons come after
    // ApplyUpdates returns. CurValue is the value found on the server, as opposed to the 'Brown'
    // being sent.
    second.cds.OnReconcileError = [&](TCustomClientDataSet *delta, EReconcileError &e, TUpdateKind,
                                      TReconcileAction &action) {
        message = e.Message();
        onServer = delta->FieldByName(QStringLiteral("LAST_NAME"))->CurValue();
        action = raSkip;
    };
    // The update looks for LAST_NAME 'Smith', but the row now holds 'Jones', so nothing matches
    // and one error is counted.
    QCOMPARE(second.cds.ApplyUpdates(0), 1);
    QCOMPARE(message, provider_messages::SRecordChanged);
    QCOMPARE(onServer.toString(), QStringLiteral("Jones"));
    // raSkip leaves the rejected edit pending in the change log, hence one change remains.
    QCOMPARE(second.cds.ChangeCount(), 1);

    TSQLQuery check;
    check.SetSQLConnection(&second.connection);
    check.SQL().SetText(QStringLiteral("select LAST_NAME from MEMBER where MEMBER_TABLE_ID = 1"));
    check.Open();
    QCOMPARE(check.Fields()[0]->AsString(), QStringLiteral("Jones"));
    check.Close();
    first.connection.Close();
    second.connection.Close();
}

QTEST_GUILESS_MAIN(TestSqlServer)
#include "tst_sql_server.moc"
