// The utility module gets a connection to the Firebird server back after the server ended it.

#include "data/tests/ModulesTestSupport.h"

using namespace facadetest;
using testsupport::TestDatabase;

class TestModulesServer : public QObject
{
    Q_OBJECT

private slots:
    void reconnectsToServer();
};

void TestModulesServer::reconnectsToServer()
{
    // A missing server is a failure, never a skip.
    TestDatabase db(TestDatabase::Where::OnServer);
    Connected c(db);
    modulestest::checkReconnect(db, c);
}

QTEST_GUILESS_MAIN(TestModulesServer)
#include "tst_modules_server.moc"
