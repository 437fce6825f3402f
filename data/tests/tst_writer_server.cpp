// Two workstations on one Firebird server write the same key with insert-else-update: the
// first insert wins, the other's insert fails on the key and it updates, so the row exists
// once and holds what both wrote.

#include "data/core/zbvSQLWriter.h"
#include "data/tests/FacadeTestSupport.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

/// One workstation's writer dataset on table WS_RACE: ID key, NAME and NOTE_TEXT columns.
struct Workstation
{
    TzbvSQLWriterDataset ds;
    TIntegerField *id;
    TStringField *name;
    TStringField *noteText;

    explicit Workstation(const QString &databaseName)
    {
        id = add<TIntegerField>(QStringLiteral("ID"));
        name = add<TStringField>(QStringLiteral("NAME"), 60);
        noteText = add<TStringField>(QStringLiteral("NOTE_TEXT"), 60);
        ds.SQLWriter()->SetDBName(databaseName);
        ds.SQLWriter()->SetTableName(QStringLiteral("WS_RACE"));
        ds.SQLWriter()->SetUseZBVDefaults(false);
    }
    template <class F> F *add(const QString &fieldName, int size = 0)
    {
        auto *f = new F(&ds);
        f->SetFieldName(fieldName);
        if (size)
            f->SetSize(size);
        f->SetDataSet(&ds);
        return f;
    }
    /// Writes one column of row `key`; true when a row was touched.
    bool write(int key, TField *column, const QString &value)
    {
        TzbvCustomSQLWriter *w = ds.SQLWriter();
        w->Clear();
        w->ClearAllFieldValues();
        w->SetKeyField(id, key);
        w->SetField(column, value);
        return w->InsertElseUpdate();
    }
};

int countOn(TDatabase &db, int key)
{
    TLiteQuery q;
    q.SetDatabaseName(db.DatabaseName());
    q.SQL().SetText(QStringLiteral("select count(*) from WS_RACE where ID = :ID"));
    q.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(key);
    q.Open();
    const int n = q.Fields()[0]->AsInteger();
    q.Close();
    return n;
}

} // namespace

class TestWriterServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void insertElseUpdateRace_data();
    void insertElseUpdateRace();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_first;
    std::unique_ptr<Connected> m_second;
};

void TestWriterServer::initTestCase()
{
    // A missing server is a failure, never a skip.
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::OnServer);
    run(*m_db, QStringLiteral("CREATE TABLE WS_RACE (ID INTEGER NOT NULL PRIMARY KEY, "
                              "NAME VARCHAR(60), NOTE_TEXT VARCHAR(60))"));
    // Two attachments, as two workstations have.
    m_first = std::make_unique<Connected>(*m_db, QStringLiteral("Workstation1"));
    m_second = std::make_unique<Connected>(*m_db, QStringLiteral("Workstation2"));
}

void TestWriterServer::cleanupTestCase()
{
    m_second.reset();
    m_first.reset();
    m_db.reset();
}

void TestWriterServer::insertElseUpdateRace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("firstWins");
    QTest::newRow("first workstation inserts") << 1 << true;
    QTest::newRow("second workstation inserts") << 2 << false;
}

void TestWriterServer::insertElseUpdateRace()
{
    QFETCH(int, key);
    QFETCH(bool, firstWins);
    Workstation one(m_first->database->DatabaseName());
    Workstation two(m_second->database->DatabaseName());
    Workstation &winner = firstWins ? one : two;
    Workstation &loser = firstWins ? two : one;

    // Neither has seen the row: both try to insert it.
    QVERIFY(winner.write(key, winner.name, QStringLiteral("name from the winner")));
    QCOMPARE(winner.ds.SQLWriter()->State(), swInsert);
    QVERIFY(loser.write(key, loser.noteText, QStringLiteral("note from the loser")));
    // The loser's insert failed on the key, so its last statement is the update.
    QCOMPARE(loser.ds.SQLWriter()->State(), swUpdate);

    QVERIFY(!m_first->database->InTransaction());
    QVERIFY(!m_second->database->InTransaction());
    QCOMPARE(countOn(*m_first->database, key), 1);
    QCOMPARE(countOn(*m_second->database, key), 1);

    // No value is lost: each workstation's column holds what it wrote.
    Workstation check(m_first->database->DatabaseName());
    check.ds.SQLWriter()->Clear();
    check.ds.SQLWriter()->ClearAllFieldValues();
    check.ds.SQLWriter()->SetKeyField(check.id, key);
    check.ds.SQLWriter()->SetField(check.name, QStringLiteral("?"));
    check.ds.SQLWriter()->SetField(check.noteText, QStringLiteral("?"));
    check.ds.SQLWriter()->Select();
    QCOMPARE(check.name->AsString(), QStringLiteral("name from the winner"));
    QCOMPARE(check.noteText->AsString(), QStringLiteral("note from the loser"));
}

QTEST_GUILESS_MAIN(TestWriterServer)
#include "tst_writer_server.moc"
