// Keys for new rows: generators made on first use, gap searches that only move generators
// forward, random keys, and the library defaults that may override a dataset's generator type.

#include "data/core/zbvDefaults.h"
#include "data/core/zbvGenerators.h"
#include "data/tests/FacadeTestSupport.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Draws keys for new rows from generators and from random numbers, and checks each result against
// rows already stored. One database and one open connection serve all the slots. Generators keep
// their position from slot to slot, since cleanup() deletes rows only; a start value therefore has
// to lie ahead of where earlier slots left the same generator, which ties the slots to their
// declared order. Key functions are called both with the connection's name and with the database
// object.
class TestFacadeKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void generatorCreatedOnFirstUse();
    void ascendingSkipsUsedKeys();
    void descendingSkipsUsedKeys();
    void drawsInOneRunGetDifferentKeys_data();
    void drawsInOneRunGetDifferentKeys();
    void generatorNeverMovesBack();
    void randomKeyTries();
    void postRandomIntegerRetriesOnKeyViolation();
    void postRandomIntegerMisuse();
    void defaults();

private:
    // The name under which the key functions find m_c's open connection when they are given a
    // string instead of a database object.
    static constexpr const char *Db = "Tallyhall32Q";
    std::unique_ptr<TestDatabase> m_db;
    // Declared after m_db, so that implicit destruction too drops the connection before its
    // database.
    std::unique_ptr<Connected> m_c;
};

void TestFacadeKeys::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE KEY_TEST (KEY_TEST_ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    // Kept for generatorCreatedOnFirstUse() alone: that slot starts by checking that the key has
    // no generator yet.
    run(*m_db,
        QStringLiteral("CREATE TABLE FIRST_USE (FIRST_USE_ID INTEGER NOT NULL PRIMARY KEY)"));
    // Rows here stay for the whole run, because cleanup() does not clear this table. The two data
    // rows that use it take keys of opposite sign and so cannot collide.
    run(*m_db, QStringLiteral("CREATE TABLE RUN_TEST (RUN_TEST_ID INTEGER NOT NULL PRIMARY KEY)"));
    // A key no generator serves, for the random keys.
    run(*m_db,
        QStringLiteral("CREATE TABLE RANDOM_TEST (RANDOM_TEST_ID INTEGER NOT NULL PRIMARY KEY)"));
    // The key column is not named after the table, which shows that the generator goes by the
    // field name.
    run(*m_db,
        QStringLiteral("CREATE TABLE IN_TXN (IN_TRANSACTION_ID INTEGER NOT NULL PRIMARY KEY)"));
    m_c = std::make_unique<Connected>(*m_db);
}

void TestFacadeKeys::cleanupTestCase()
{
    // The connection has to go before the database it was opened on.
    m_c.reset();
    m_db.reset();
}

void TestFacadeKeys::cleanup()
{
    // Runs after failed slots too. The source set in randomKeyTries() refers to that slot's local
    // variables, so it must not outlive the slot.
    SetRandomSource(nullptr);
    m_c->database->ExecuteDirect(QStringLiteral("delete from KEY_TEST"));
    m_c->database->ExecuteDirect(QStringLiteral("delete from RANDOM_TEST"));
}

namespace {
// Stores rows that have only a key; NAME stays null.
void insertKeys(TDatabase &db, std::initializer_list<int> keys)
{
    for (int k : keys)
        db.ExecuteDirect(QStringLiteral("insert into KEY_TEST (KEY_TEST_ID) values (%1)").arg(k));
}
} // namespace

void TestFacadeKeys::generatorCreatedOnFirstUse()
{
    const QString db = QString::fromLatin1(Db);
    QVERIFY(!GeneratorExists(db, QStringLiteral("FIRST_USE_ID")));
    // The last argument picks the direction, true for upward. The field name is given in lower
    // case here and in upper case below, and the second call continues with 2, so both spellings
    // reach one generator.
    QCOMPARE(GenerateKey(db, QStringLiteral("FIRST_USE"), QStringLiteral("first_use_id"), true), 1);
    QVERIFY(GeneratorExists(m_c->database.get(), QStringLiteral("FIRST_USE_ID")));
    QCOMPARE(GenerateKey(db, QStringLiteral("FIRST_USE"), QStringLiteral("FIRST_USE_ID"), true), 2);
    // The downward direction has its own start: the first key is -1, although 1 and 2 were already
    // drawn upward.
    QCOMPARE(GenerateKey(db, QStringLiteral("FIRST_USE"), QStringLiteral("FIRST_USE_ID"), false),
             -1);
    // The lookup also accepts the suffixed generator name, again without regard to case.
    QVERIFY(GeneratorExists(db, QStringLiteral("first_use_id_gen")));

    // Inside the program's transaction the generator is still made and usable.
    m_c->database->StartTransaction();
    QCOMPARE(GenerateKey(db, QStringLiteral("IN_TXN"), QStringLiteral("IN_TRANSACTION_ID"), true),
             1);
    m_c->database->Rollback();
    // The generator outlives the rollback, so making it cannot be part of the work that the
    // program's transaction undoes.
    QVERIFY(GeneratorExists(db, QStringLiteral("IN_TRANSACTION_ID")));
}

void TestFacadeKeys::ascendingSkipsUsedKeys()
{
    const QString db = QString::fromLatin1(Db);
    InitGenerator(db, QStringLiteral("KEY_TEST_ID"), 9, true); // next value 10
    // The draw gives 10, which is taken, as are 11 and 12. The search stops at the gap, 13, and
    // does not look for a key above the highest row, 14.
    insertKeys(*m_c->database, {10, 11, 12, 14});
    QCOMPARE(GenerateKey(db, QStringLiteral("KEY_TEST"), QStringLiteral("KEY_TEST_ID"), true), 13);
    // A plain read hands out 14 although a row has it: only the searching functions look at the
    // table.
    QCOMPARE(ReadGenerator(db, QStringLiteral("KEY_TEST_ID"), true),
             14); // the generator stood at 13
}

void TestFacadeKeys::descendingSkipsUsedKeys()
{
    const QString db = QString::fromLatin1(Db);
    InitGenerator(db, QStringLiteral("KEY_TEST_ID"), -4, false); // next value -5
    // The mirror of the upward case: -5 and -6 are taken, so the key is -7 and the generator is
    // left there, ready to give -8.
    insertKeys(*m_c->database, {-5, -6});
    QCOMPARE(GenerateKey(db, QStringLiteral("KEY_TEST"), QStringLiteral("KEY_TEST_ID"), false), -7);
    QCOMPARE(ReadGenerator(db, QStringLiteral("KEY_TEST_ID"), false), -8);
}

void TestFacadeKeys::drawsInOneRunGetDifferentKeys_data()
{
    QTest::addColumn<bool>("ascending");
    // Listed in drawing order, because the first two entries are also the values that the two
    // draws must return.
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<QList<int>>("keys");
    // Two workstations drew the first two keys of a run of taken keys; each looks for a free one.
    QTest::newRow("upward") << true << QList<int>{10, 11, 12, 14} << QList<int>{13, 15};
    // The draws give -5 and -6. The first search ends at -7; the second must pass -7 and the
    // stored -8, and ends at -9.
    QTest::newRow("downward") << false << QList<int>{-5, -6, -8} << QList<int>{-7, -9};
}

void TestFacadeKeys::drawsInOneRunGetDifferentKeys()
{
    QFETCH(bool, ascending);
    QFETCH(QList<int>, taken);
    QFETCH(QList<int>, keys);
    const QString db = QString::fromLatin1(Db);
    const QString table = QStringLiteral("RUN_TEST");
    const QString field = QStringLiteral("RUN_TEST_ID");
    // Starts one step before the first taken key: 9 leads to 10, -4 leads to -5.
    InitGenerator(db, field, ascending ? 9 : -4, ascending);
    for (int k : taken)
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into RUN_TEST (RUN_TEST_ID) values (%1)").arg(k));
    // Both draws come before either search, as when two workstations save at the same moment.
    const int first = ReadGenerator(db, field, ascending);
    const int second = ReadGenerator(db, field, ascending);
    QCOMPARE(first, taken[0]);
    QCOMPARE(second, taken[1]);

    // Upward, the search from 10 passes 11 and 12 and gives 13. No row is stored for it, so the
    // table still shows 13 as free.
    const int a = ascending ? FindAscendingID(db, table, field, first)
                            : FindDescendingID(db, table, field, first);
    // Upward, this one starts from 11 and would also find 13 free in the table. Only the
    // generator, moved on by the first search, tells it that 13 is gone; 14 is stored, so it gives
    // 15.
    const int b = ascending ? FindAscendingID(db, table, field, second)
                            : FindDescendingID(db, table, field, second);
    QCOMPARE((QList<int>{a, b}), keys);
    // The generator stands past both keys: its next draw is neither.
    const int next = ReadGenerator(db, field, ascending);
    // 16 upward, -10 downward.
    QCOMPARE(next, keys[1] + (ascending ? 1 : -1));
}

void TestFacadeKeys::generatorNeverMovesBack()
{
    const QString db = QString::fromLatin1(Db);
    InitGenerator(db, QStringLiteral("AHEAD_ID"), 500, true);
    // Asks for a lower start than the generator already has. The request changes nothing, so the
    // next value is 501 and not 21.
    InitGenerator(db, QStringLiteral("AHEAD_ID"), 20, true);
    QCOMPARE(ReadGenerator(db, QStringLiteral("AHEAD_ID"), true), 501);
    // Downward, forward means lower: after -500, a start of -20 would be a step back and is
    // ignored.
    InitGenerator(db, QStringLiteral("AHEAD_ID"), -500, false);
    InitGenerator(db, QStringLiteral("AHEAD_ID"), -20, false);
    QCOMPARE(ReadGenerator(db, QStringLiteral("AHEAD_ID"), false), -501);
    // A name that is no plain identifier raises an exception.
    QVERIFY_THROWS_EXCEPTION(Exception, InitGenerator(db, QStringLiteral("BAD; DROP"), 1, true));
}

void TestFacadeKeys::randomKeyTries()
{
    const QString db = QString::fromLatin1(Db);
    // Where the key has a generator of its own, the next key is drawn from it.
    InitGenerator(db, QStringLiteral("KEY_TEST_ID"), 40, true);
    // Earlier slots leave this generator below 40, so the start value takes effect and the draws
    // give 41, then 42. No random number is involved.
    QCOMPARE(GenerateRandomKey(db, QStringLiteral("KEY_TEST"), QStringLiteral("KEY_TEST_ID")), 41);
    QCOMPARE(GenerateRandomKey(m_c->database.get(), QStringLiteral("KEY_TEST"),
                               QStringLiteral("KEY_TEST_ID")),
             42);

    for (int k : {1, 2, 3, 4, 5})
        m_c->database->ExecuteDirect(
            QStringLiteral("insert into RANDOM_TEST (RANDOM_TEST_ID) values (%1)").arg(k));
    // Four taken keys, then a free one: the search has to go on to its fifth try to reach 77.
    std::vector<int> script{1, 2, 3, 4, 77};
    size_t next = 0;
    // Captures by reference, so that resetting next or replacing script below changes what the
    // installed source gives. The modulo starts the script over when a search asks for more
    // numbers than it holds.
    SetRandomSource([&] { return script[next++ % script.size()]; });
    QCOMPARE(GenerateRandomKey(db, QStringLiteral("RANDOM_TEST"), QStringLiteral("RANDOM_TEST_ID")),
             77);
    next = 0;
    QCOMPARE(GenerateRandomKey(m_c->database.get(), QStringLiteral("RANDOM_TEST"),
                               QStringLiteral("RANDOM_TEST_ID")),
             77);
    next = 0;
    // A null query is accepted: the function then searches by table and field name alone.
    QCOMPARE(GuaranteeUniqueKeyValue(nullptr, QStringLiteral("RANDOM_TEST"),
                                     QStringLiteral("RANDOM_TEST_ID")),
             77);

    // Now each number the source can give is taken, so the search has to give up with an exception
    // instead of returning a used key.
    script = {1, 2, 3, 4, 5};
    next = 0;
    try {
        GenerateRandomKey(db, QStringLiteral("RANDOM_TEST"), QStringLiteral("RANDOM_TEST_ID"));
        QFAIL("a taken key was given");
    } catch (const Exception &e) {
        // The call by name and the call by database object fail with different messages. Here just
        // the start is compared; below, the whole text ends with the table name.
        QVERIFY(e.Message().startsWith(generator_messages::SRandomKeyError));
    }
    next = 0;
    try {
        GenerateRandomKey(m_c->database.get(), QStringLiteral("RANDOM_TEST"),
                          QStringLiteral("RANDOM_TEST_ID"));
        QFAIL("a taken key was given");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 generator_messages::SCannotCreateRandomKey + QStringLiteral("RANDOM_TEST"));
    }

    // A search query needs a parameter to receive the key under test; this one has none and is
    // refused.
    TQuery bad;
    bad.SetDatabaseName(db);
    bad.SQL().SetText(QStringLiteral("select * from KEY_TEST"));
    try {
        GuaranteeUniqueKeyValue(&bad, QStringLiteral("KEY_TEST"), QStringLiteral("KEY_TEST_ID"));
        QFAIL("a query without parameters was taken");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), generator_messages::SBadSearchQuery);
    }
    SetRandomSource(nullptr);
    const int r = GetRandom();
    // The top of the range is one below the largest 32-bit int.
    QVERIFY(r >= 0 && r <= 2147483646);
}

void TestFacadeKeys::postRandomIntegerRetriesOnKeyViolation()
{
    // 42 is the key the first post starts with, 7 the one that the second source keeps giving.
    insertKeys(*m_c->database, {42, 7});
    TQuery q;
    q.SetDatabaseName(QString::fromLatin1(Db));
    // Makes the result updatable, which Append and the post depend on.
    q.SetRequestLive(true);
    q.SQL().SetText(QStringLiteral("select KEY_TEST_ID, NAME from KEY_TEST"));
    q.Open();

    SetRandomSource([] { return 99; });
    q.Append();
    q.FieldByName(QStringLiteral("KEY_TEST_ID"))->SetAsInteger(42);
    q.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("kept"));
    // The row enters with the taken key 42 and ends up stored under 99; the return value is the
    // key in use.
    QCOMPARE(PostRandomInteger(q.FieldByName(QStringLiteral("KEY_TEST_ID"))), 99);
    // Reads the row back through a second query, to show that the other field values came through
    // the change of key.
    TLiteQuery check;
    check.SetDatabaseName(QString::fromLatin1(Db));
    check.SQL().SetText(QStringLiteral("select NAME from KEY_TEST where KEY_TEST_ID = 99"));
    check.Open();
    QCOMPARE(check.Fields()[0]->AsString(), QStringLiteral("kept"));

    // Every try taken: the fourth key violation reaches the caller.
    SetRandomSource([] { return 7; });
    q.Append();
    // The engine's own error type arrives, not a generic message about random keys.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError,
                             PostRandomInteger(q.FieldByName(QStringLiteral("KEY_TEST_ID"))));
}

void TestFacadeKeys::postRandomIntegerMisuse()
{
    try {
        PostRandomInteger(nullptr);
        QFAIL("no field accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), generator_messages::SNoField);
    }
    TQuery q;
    q.SetDatabaseName(QString::fromLatin1(Db));
    q.SQL().SetText(QStringLiteral("select KEY_TEST_ID from KEY_TEST"));
    // Opened but not put into insert state, so the post must be refused before anything is
    // written.
    q.Open();
    try {
        PostRandomInteger(q.Fields()[0]);
        QFAIL("browse state accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), generator_messages::SMustBeInsert);
    }
}

void TestFacadeKeys::defaults()
{
    // zbvAppDefaults is shared by the whole program. While no component is active, the functions
    // below return the value passed in.
    QVERIFY(!zbvAppDefaults.Active());
    QCOMPARE(GetActualGeneratorType(gtRandomGenerator), gtRandomGenerator);
    QCOMPARE(GetActualHintType(htBalloon), htBalloon);
    QCOMPARE(GetActualHintImage(hiHelp), hiHelp);
    QCOMPARE(GetActualDelay(300), 300);
    QCOMPARE(GetActualHideAfter(700), 700);

    TzbvDefaults component;
    TzbvGeneratorSettings generators;
    generators.RandomGenerator = gsNegativeGenerator;
    component.SetGeneratorSettings(generators);
    TzbvHintSettings hints;
    hints.Delay = 900;
    component.SetHintSettings(hints);
    // Activation puts the component's settings in force for the GetActual functions.
    component.SetActive(true);
    // Overrides work per generator type: random becomes negative, while positive has no override
    // set and passes through.
    QCOMPARE(GetActualGeneratorType(gtRandomGenerator), gtNegativeGenerator);
    QCOMPARE(GetActualGeneratorType(gtPositiveGenerator), gtPositiveGenerator);
    QCOMPARE(GetActualDelay(300), 300); // the image setting still says "use the form's"
    hints.HintImageSetting = hisZoom;
    // Setting the hints on a component that is already active takes effect at once. With an image
    // setting of its own, the delay of 900 now counts.
    component.SetHintSettings(hints);
    QCOMPARE(GetActualDelay(300), 900);
    QCOMPARE(GetActualHintImage(hiHelp), hiZoom);

    TzbvGeneratorSettings copy;
    copy.Assign(generators);
    QCOMPARE(copy.RandomGenerator, gsNegativeGenerator);
    QCOMPARE(copy.NoGenerator, gsNoGenerator);
    // Withdraws the overrides from the shared defaults, so that the dataset's own type counts
    // again.
    component.SetActive(false);
    QCOMPARE(zbvAppDefaults.RandomGeneratorOverride(), gsUseDatasetProperty);
}

QTEST_GUILESS_MAIN(TestFacadeKeys)
#include "tst_facade_keys.moc"
