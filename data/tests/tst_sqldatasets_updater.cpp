// The row updater of the self-updating dataset against a second attachment to the same
// database playing the other user: merges, conflicts, a row deleted meanwhile, an uncommitted
// concurrent writer, key violations, joined tables and the caller's transaction.

#include "data/core/zbvConcurrency.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

using namespace facadetest;
using testsupport::TestDatabase;

// Posts edits through datasets that write their own SQL, and checks on separate attachments what
// reached the server. initTestCase creates the tables once, and init puts PERSON back to Ann and
// Bob before each run, data rows included, so a test may leave PERSON changed. The usual path is
// to open a dataset, edit a row, let other() commit a competing write, post, and then compare the
// prompts, the dataset state and serverText. Questions raised by a post are answered from the
// shared m_prompts, so an answer has to be queued before the post that asks.
class TestSqlDatasetsUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void otherUsersFieldIsMerged();
    void fieldChangedByBothAsks_data();
    void fieldChangedByBothAsks();
    void mergeAlwaysNeverAsks();
    void rowDeletedMeanwhileIsNotResurrected_data();
    void rowDeletedMeanwhileIsNotResurrected();
    void uncommittedWriterMakesPostFail();
    void keyViolationOnInsert();
    void insertKeepsDefaultsAndReadsThemBack();
    void joinInsertsMissingSecondRow();
    void neverRuleWritesNothing();
    void stringKeyWithQuotesIsBound();
    void callerTransactionIsLeftOpen();
    void deleteWritesAtOnce();
    void randomKeyRetriedAfterCollision();
    void keptStatementsServeLaterPosts();
    void keptRowFieldsReadEachPostsRow();
    void oldTextsAreThoseTheEditBeganWith();

private:
    // Datasets built outside personDataSet have to be given this name too, since they are meant to
    // work on the connection whose transactions are checked through m_c.
    static constexpr const char *Db = "Tallyhall32Q";
    /// The other user's write, committed.
    void other(const QString &sql) { run(*m_db, sql); }
    QString serverText(const QString &sql);
    std::unique_ptr<TzbvSQLDataSet> personDataSet(TReconcileRules rules = rrAlertConflictOnly);

    // Members are destroyed in reverse order of declaration, so even without cleanupTestCase the
    // connection goes before its database, and the prompt scope before the service it was built
    // on.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

// Runs once for the whole class. The tables exist before the program's connection is opened, and
// the prompt scope comes last because no dataset is posted before that.
void TestSqlDatasetsUpdater::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // CITY has a default so that a test can tell a column left out of an insert from one written
    // as NULL: the first gives 'Springfield', the second would give NULL.
    run(*m_db,
        QStringLiteral("CREATE TABLE PERSON (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                       "PHONE VARCHAR(20), CITY VARCHAR(30) DEFAULT 'Springfield')"));
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE PERSON_EXTRA (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(40))"));
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE CODES (CODE VARCHAR(20) NOT NULL PRIMARY KEY, DESCR VARCHAR(40))"));
    // init does not reset KEPT. Its one test adds a column to it, so that test can run once per
    // database.
    run(*m_db,
        QStringLiteral("CREATE TABLE KEPT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    run(*m_db, QStringLiteral("insert into KEPT values (1, 'one')"));
    // The check lets NULL through, as SQL checks do when their result is unknown, and refuses -1.
    // The scale of 4 is why 7.25 reads back as 7.2500 later. SPARE is there to be dropped.
    run(*m_db, QStringLiteral("CREATE TABLE POSTED (ID INTEGER NOT NULL PRIMARY KEY, "
                              "NAME VARCHAR(20), AMOUNT NUMERIC(18,4) CHECK (AMOUNT >= 0), "
                              "BORN DATE, SPARE VARCHAR(10))"));
    run(*m_db, QStringLiteral("insert into POSTED values (1, 'one', 1.5, '2001-02-03', 'x')"));
    run(*m_db, QStringLiteral("insert into POSTED values (2, 'two', NULL, NULL, NULL)"));
    // One column for each kind of value whose text is compared: string, exact number, date,
    // timestamp and floating point. The test that uses the table puts in the rows itself.
    run(*m_db, QStringLiteral("CREATE TABLE TYPED (ID INTEGER NOT NULL PRIMARY KEY, "
                              "NAME VARCHAR(20), AMOUNT NUMERIC(18,4), BORN DATE, "
                              "SEEN TIMESTAMP, RATE DOUBLE PRECISION, SPARE VARCHAR(10))"));
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestSqlDatasetsUpdater::cleanupTestCase()
{
    // The reverse of the set-up order: the prompt scope first, then the connection, and the
    // database it is attached to last.
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

void TestSqlDatasetsUpdater::init()
{
    // Prompts recorded by the previous test would otherwise be counted here, and tests compare the
    // count with exactly 0 or 1.
    m_prompts.clear();
    run(*m_db, QStringLiteral("delete from PERSON_EXTRA"));
    run(*m_db, QStringLiteral("delete from PERSON"));
    run(*m_db, QStringLiteral("delete from CODES"));
    // CITY is given a value in both rows, so a 'Springfield' found in a test can only come from a
    // row that a dataset inserted.
    run(*m_db, QStringLiteral("insert into PERSON values (1, 'Ann', '111', 'Oslo')"));
    run(*m_db, QStringLiteral("insert into PERSON values (2, 'Bob', '222', 'Rome')"));
}

// Reads one value on an attachment and a transaction of its own, so it sees what is committed and
// not what the program's connection still holds open. The transaction is declared after the
// attachment and therefore ends before it.
QString TestSqlDatasetsUpdater::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // A NULL gets a text of its own, so it cannot pass for an empty string in a comparison.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Returns an open dataset standing on ID 1, Ann, because of the order by; tests edit or delete at
// once and rely on that. CITY is not selected. The caller owns the dataset, and the rules are set
// before it opens.
std::unique_ptr<TzbvSQLDataSet> TestSqlDatasetsUpdater::personDataSet(TReconcileRules rules)
{
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->setObjectName(QStringLiteral("qryPerson"));
    ds->SetDatabaseName(QString::fromLatin1(Db));
    ds->SQL().SetText(QStringLiteral("select ID, NAME, PHONE from PERSON order by ID"));
    ds->SetReconcileRules(rules);
    ds->Open();
    return ds;
}

// The edit begins with Ann/111, the other user then commits PHONE 999, and the post writes NAME
// alone: the server ends with Annie/999. Writing back the whole row as it was read would give
// Annie/111.
void TestSqlDatasetsUpdater::otherUsersFieldIsMerged()
{
    auto ds = personDataSet();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Annie"));
    other(QStringLiteral("update PERSON set PHONE = '999' where ID = 1"));
    ds->Post();
    QCOMPARE(m_prompts.prompts().size(), 0);
    QCOMPARE(serverText(QStringLiteral("select NAME || '/' || PHONE from PERSON where ID = 1")),
             QStringLiteral("Annie/999"));
    // The other user's value reaches the form as well.
    QCOMPARE(ds->FieldByName(QStringLiteral("PHONE"))->AsString(), QStringLiteral("999"));
    // Compared for equality and not by mask, so any further error bit, such as one for a conflict
    // on the same field, would fail the test.
    QVERIFY(ds->SQLUpdater().PostErrorSet() == PostErrorBit(peDiffFieldChange));
}

void TestSqlDatasetsUpdater::fieldChangedByBothAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("aborted");
    // Both outcomes start from the same conflict. The middle column is the NAME expected on the
    // server, the last one whether Post ends in EAbort.
    QTest::newRow("OK takes the preselected merge") << mrOk << "Mine" << false;
    QTest::newRow("Cancel keeps the other user's value") << mrCancel << "Theirs" << true;
}

// NAME goes from Ann to Mine here and to Theirs at the other user, while PHONE changes to 777 on
// the other side only. So a single post holds a real conflict and a harmless difference, and the
// question must come up once, for NAME.
void TestSqlDatasetsUpdater::fieldChangedByBothAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, serverName);
    QFETCH(bool, aborted);
    auto ds = personDataSet();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Mine"));
    other(QStringLiteral("update PERSON set NAME = 'Theirs', PHONE = '777' where ID = 1"));
    // Queued before Post because the question is raised and answered inside that call.
    m_prompts.expectMessage(answer, QStringLiteral("Theirs"));
    bool abort = false;
    // EAbort alone stands for a cancelled post. An engine error is not caught, so it cannot be
    // mistaken for one.
    try {
        ds->Post();
    } catch (const EAbort &) {
        abort = true;
    }
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.prompts().size(), 1);
    QCOMPARE(abort, aborted);
    // The field is listed after either answer, so the list tells what was in conflict, not whether
    // the post failed.
    QCOMPARE(ds->SQLUpdater().BadFieldList().IndexOf(QStringLiteral("NAME")) >= 0, true);
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 1")), serverName);
    // The phone only the other user changed is never lost.
    QCOMPARE(serverText(QStringLiteral("select PHONE from PERSON where ID = 1")),
             QStringLiteral("777"));
    // A refused post leaves the record in edit, for the user to correct.
    QCOMPARE(ds->State(), aborted ? dsEdit : dsBrowse);
}

// Meets the same conflict on NAME as fieldChangedByBothAsks, but with no answer queued. This
// user's Mine replaces Theirs, while the phone, which was not edited here, keeps the other user's
// 5.
void TestSqlDatasetsUpdater::mergeAlwaysNeverAsks()
{
    auto ds = personDataSet(rrMergeAlways);
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Mine"));
    other(QStringLiteral("update PERSON set NAME = 'Theirs', PHONE = '5' where ID = 1"));
    ds->Post();
    QCOMPARE(m_prompts.prompts().size(), 0);
    QCOMPARE(serverText(QStringLiteral("select NAME || '/' || PHONE from PERSON where ID = 1")),
             QStringLiteral("Mine/5"));
}

void TestSqlDatasetsUpdater::rowDeletedMeanwhileIsNotResurrected_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rowsAfter");
    // rowsAfter counts the dataset's own records, not the server's. After a refresh Ann is gone
    // and 1 is left; after Cancel the dataset still holds her record beside Bob's, which makes 2.
    QTest::newRow("OK refreshes") << mrOk << 1;
    QTest::newRow("Cancel stays in edit") << mrCancel << 2;
}

// The update finds no row for ID 1. Whichever answer is given, Post ends in EAbort and the server
// keeps just Bob, so the edited record is not inserted again in place of the deleted one.
void TestSqlDatasetsUpdater::rowDeletedMeanwhileIsNotResurrected()
{
    QFETCH(int, answer);
    QFETCH(int, rowsAfter);
    auto ds = personDataSet();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Gone"));
    other(QStringLiteral("delete from PERSON where ID = 1"));
    m_prompts.expectMessage(answer, concurrency_messages::SRecordDeleted);
    QVERIFY_THROWS_EXCEPTION(EAbort, ds->Post());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(serverText(QStringLiteral("select count(*) from PERSON")), QStringLiteral("1"));
    QCOMPARE(ds->RecordCount(), rowsAfter);
    // Tested by mask, so other bits may be set beside this one.
    QVERIFY(ds->SQLUpdater().PostErrorSet() & PostErrorBit(peRecordDeleted));
}

// The row is changed by a transaction that is still open when Post runs, so there is no committed
// value to merge with and the engine reports a lock conflict. The error must reach the caller as
// an engine error, with no question asked.
void TestSqlDatasetsUpdater::uncommittedWriterMakesPostFail()
{
    auto ds = personDataSet();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Mine"));
    fb::Attachment b = m_db->attach();
    // Held by pointer so that the transaction can be ended and destroyed at a chosen point, ahead
    // of the attachment it runs on.
    auto t = std::make_unique<fb::Transaction>(b);
    b.executeImmediate(*t, QStringLiteral("update PERSON set NAME = 'Pending' where ID = 1"));
    bool conflict = false;
    try {
        ds->Post();
    } catch (const EDBEngineError &e) {
        // EngineError() is tested before use because an EDBEngineError can come without one; such
        // an error would leave conflict false.
        conflict = e.EngineError() && e.EngineError()->isLockConflict();
    }
    QVERIFY(conflict);
    QCOMPARE(ds->State(), dsEdit);
    // A failed post has to end the transaction it started. Left open, it would swallow the next
    // post as if the caller had begun it.
    QVERIFY(!m_c->database->InTransaction());
    // Committed after the refused post. That the server then shows Pending proves that nothing of
    // Mine was written, at once or later.
    t->commit();
    t.reset();
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 1")),
             QStringLiteral("Pending"));
}

// ID 2 belongs to Bob, so the insert breaks the primary key. The record must stay in insert state,
// since the test then changes the ID to 3 and posts the same record without a new Append.
void TestSqlDatasetsUpdater::keyViolationOnInsert()
{
    auto ds = personDataSet();
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Dup"));
    // Stays empty when nothing is thrown, so the comparison below also fails if the duplicate is
    // accepted.
    QString message;
    try {
        ds->Post();
    } catch (const EDBEngineError &e) {
        message = e.Message();
    }
    QCOMPARE(message, nobde_messages::SConflictingID);
    QCOMPARE(ds->State(), dsInsert);
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 2")),
             QStringLiteral("Bob"));
    // Corrected and posted again.
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
    ds->Post();
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 3")),
             QStringLiteral("Dup"));
}

// CITY is selected but never set. It must be left out of the insert, because an explicit NULL
// would override the column default, and the value the server chose must then appear in the open
// dataset without a reopen.
void TestSqlDatasetsUpdater::insertKeepsDefaultsAndReadsThemBack()
{
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->SetDatabaseName(QString::fromLatin1(Db));
    ds->SQL().SetText(QStringLiteral("select ID, NAME, CITY from PERSON"));
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(10);
    // Holds a single and a double quote, so the text survives only if it is passed as a value or
    // quoted correctly.
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("O'Neil \"Jr\""));
    ds->Post();
    QCOMPARE(serverText(QStringLiteral("select NAME || '/' || CITY from PERSON where ID = 10")),
             QStringLiteral("O'Neil \"Jr\"/Springfield"));
    QCOMPARE(ds->FieldByName(QStringLiteral("CITY"))->AsString(), QStringLiteral("Springfield"));
}

// Bob has a PERSON_EXTRA row and Ann has none, so one query gives both cases: Ann's NOTE is NULL
// because the left join found nothing, and her post must update PERSON and insert into
// PERSON_EXTRA.
void TestSqlDatasetsUpdater::joinInsertsMissingSecondRow()
{
    run(*m_db, QStringLiteral("insert into PERSON_EXTRA values (2, 'old')"));
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->setObjectName(QStringLiteral("qryJoin"));
    ds->SetDatabaseName(QString::fromLatin1(Db));
    ds->SQL().SetText(
        QStringLiteral("select P.ID, P.NAME, X.NOTE from PERSON P left join PERSON_EXTRA X "
                       "on X.ID = P.ID order by P.ID"));
    ds->TableList().Add(QStringLiteral("PERSON"));
    // Set on the second table alone, as it is the one whose row can be missing from the join.
    ds->TableList().Add(QStringLiteral("PERSON_EXTRA"))->SetInsertOnJoinUpdate(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Ann2"));
    // The query selects P.ID and not X.ID, so the key of the new row has to be taken from the
    // PERSON side of the join; the check below finds the row under ID 1.
    ds->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("new"));
    ds->Post();
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 1")),
             QStringLiteral("Ann2"));
    QCOMPARE(serverText(QStringLiteral("select NOTE from PERSON_EXTRA where ID = 1")),
             QStringLiteral("new"));
    // An existing second row is updated by its own key.
    ds->Next();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("changed"));
    ds->Post();
    QCOMPARE(serverText(QStringLiteral("select NOTE from PERSON_EXTRA where ID = 2")),
             QStringLiteral("changed"));
    // NOTE alone was edited on this record, so PERSON must be left as it was.
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 2")),
             QStringLiteral("Bob"));
}

// One table is ignored and the other has the rule urNever, so an edit of NAME has nowhere to go.
// Post still succeeds, and writes nothing.
void TestSqlDatasetsUpdater::neverRuleWritesNothing()
{
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->SetDatabaseName(QString::fromLatin1(Db));
    ds->SQL().SetText(
        QStringLiteral("select P.ID, P.NAME, X.NOTE from PERSON P left join PERSON_EXTRA X "
                       "on X.ID = P.ID order by P.ID"));
    ds->TableList().Add(QStringLiteral("PERSON"))->SetIgnoreTable(true);
    ds->TableList().Add(QStringLiteral("PERSON_EXTRA"))->SetUpdateRules(urNever);
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Nope"));
    ds->Post();
    // An unchanged NAME alone would not show that no statement was run, for instance one that
    // wrote the old value again.
    QVERIFY(ds->SQLUpdater().LastStatements().isEmpty());
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 1")),
             QStringLiteral("Ann"));
}

// If the key were pasted between quotes into a where clause, the condition would hold for both
// rows and both DESCR values would change. Bound as a parameter, it matches its own row alone.
void TestSqlDatasetsUpdater::stringKeyWithQuotesIsBound()
{
    const QString key = QStringLiteral("x' OR '1'='1\"");
    // The same text as key, with every single quote doubled because here it is part of an SQL
    // literal.
    run(*m_db, QStringLiteral("insert into CODES values ('x'' OR ''1''=''1\"', 'a')"));
    run(*m_db, QStringLiteral("insert into CODES values ('other', 'b')"));
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->SetDatabaseName(QString::fromLatin1(Db));
    // Descending order puts the key that starts with x ahead of 'other', so the quoted key is the
    // current row after Open.
    ds->SQL().SetText(QStringLiteral("select CODE, DESCR from CODES order by CODE desc"));
    ds->Open();
    QCOMPARE(ds->FieldByName(QStringLiteral("CODE"))->AsString(), key);
    ds->Edit();
    ds->FieldByName(QStringLiteral("DESCR"))->SetAsString(QStringLiteral("changed"));
    ds->Post();
    // Lists both rows by CODE: 'other' first with b, then the quoted key with changed. An update
    // that reached both rows would give changed,changed.
    QCOMPARE(serverText(
                 QStringLiteral("select list(DESCR) from (select DESCR from CODES order by CODE)")),
             QStringLiteral("b,changed"));
}

// When the caller already has a transaction, Post works inside it and must not end it. Both events
// still fire once, so handlers run whether or not the updater owns the transaction.
void TestSqlDatasetsUpdater::callerTransactionIsLeftOpen()
{
    auto ds = personDataSet();
    int started = 0, committed = 0;
    bool sawOpen = false;
    ds->AfterTransStarted = [&](TzbvSQLDataSet *, TzbvSQLTransactionMode, bool inTrans) {
        ++started;
        sawOpen = inTrans;
    };
    ds->BeforeTransCommitted = [&](TzbvSQLDataSet *, TzbvSQLTransactionMode, bool) { ++committed; };
    m_c->database->StartTransaction();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("InTxn"));
    ds->Post();
    QVERIFY(m_c->database->InTransaction());
    QVERIFY(sawOpen);
    QCOMPARE(started, 1);
    QCOMPARE(committed, 1);
    // The rollback takes the posted name back to Ann, which shows that the post was written in the
    // caller's transaction and not in one of its own.
    m_c->database->Rollback();
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 1")),
             QStringLiteral("Ann"));
}

// Delete needs no Post: Ann's row is gone from the server when the call returns, and the dataset
// is left with Bob.
void TestSqlDatasetsUpdater::deleteWritesAtOnce()
{
    auto ds = personDataSet();
    ds->Delete();
    QCOMPARE(serverText(QStringLiteral("select count(*) from PERSON where ID = 1")),
             QStringLiteral("0"));
    QCOMPARE(ds->RecordCount(), 1);
}

void TestSqlDatasetsUpdater::randomKeyRetriedAfterCollision()
{
    // The key given at insert is taken by another user before the post.
    std::vector<int> randoms{5, 6};
    size_t next = 0;
    // The first draw gives 5 and the next 6; the index then stays on the last element, so further
    // draws repeat 6 and do not run off the vector. The lambda refers to locals, so it is usable
    // only while this test runs.
    SetRandomSource([&] { return randoms[std::min(next++, randoms.size() - 1)]; });
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->setObjectName(QStringLiteral("qryPerson"));
    ds->SetDatabaseName(QString::fromLatin1(Db));
    ds->SQL().SetText(QStringLiteral("select ID, NAME, CITY from PERSON"));
    // With this set, Append fills in ID by itself, which is why 5 is there before any field is
    // assigned.
    ds->TableList().Add(QStringLiteral("PERSON"))->SetRandomIntegerKey(true);
    ds->Open();
    ds->Append();
    QCOMPARE(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Cat"));
    other(QStringLiteral("insert into PERSON values (5, 'Other', '555', 'Rome')"));
    // ID 5 is now taken, so the insert breaks the key, a new key is drawn and the insert is tried
    // again with 6. No exception reaches the caller, and the other user's row 5 is left alone.
    ds->Post();
    SetRandomSource({});
    QCOMPARE(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 6);
    QCOMPARE(serverText(QStringLiteral("select NAME || '/' || CITY from PERSON where ID = 6")),
             QStringLiteral("Cat/Springfield"));
    QCOMPARE(ds->FieldByName(QStringLiteral("CITY"))->AsString(), QStringLiteral("Springfield"));
    QCOMPARE(serverText(QStringLiteral("select NAME from PERSON where ID = 5")),
             QStringLiteral("Other"));
    // The failed first try must not leave a transaction behind.
    QVERIFY(!m_c->database->InTransaction());
}

void TestSqlDatasetsUpdater::keptStatementsServeLaterPosts()
{
    // The updater keeps its statements prepared from one post to the next: a post after a
    // failed one, and a post after the table changed on the program's connection, go through.
    TzbvSQLDataSet ds;
    ds.setObjectName(QStringLiteral("qryKept"));
    ds.SetDatabaseName(QString::fromLatin1(Db));
    ds.SQL().SetText(QStringLiteral("select ID, NAME from KEPT"));
    ds.Open();
    // After a refused post the record is still in edit, so Edit is called only when the dataset is
    // in another state. That lets 'third' be posted straight after 'refused'.
    auto post = [&ds](const QString &name) {
        if (ds.State() != dsEdit)
            ds.Edit();
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        ds.Post();
    };
    const QString serverName = QStringLiteral("select NAME from KEPT where ID = 1");
    post(QStringLiteral("first"));
    post(QStringLiteral("second"));
    QCOMPARE(serverText(serverName), QStringLiteral("second"));

    // A second attachment holds the row by an uncommitted update, which makes the next post fail
    // on a statement already used twice.
    fb::Attachment b = m_db->attach();
    auto t = std::make_unique<fb::Transaction>(b);
    b.executeImmediate(*t, QStringLiteral("update KEPT set NAME = 'Pending' where ID = 1"));
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, post(QStringLiteral("refused")));
    // Rolling back frees the row and leaves 'second' on the server, so the post of 'third' has no
    // foreign change to merge. The transaction is gone before its attachment is detached.
    t->rollback();
    t.reset();
    b.detach();
    post(QStringLiteral("third"));
    QCOMPARE(serverText(serverName), QStringLiteral("third"));

    // Changes the table while the dataset is open and its statements are prepared. The next post
    // must still work, and leave the new column NULL.
    ds.RunSQL(QStringLiteral("ALTER TABLE KEPT ADD NOTE VARCHAR(10)"));
    post(QStringLiteral("fourth"));
    QCOMPARE(serverText(serverName), QStringLiteral("fourth"));
    QCOMPARE(serverText(QStringLiteral("select coalesce(NOTE, '-') from KEPT where ID = 1")),
             QStringLiteral("-"));
}

void TestSqlDatasetsUpdater::keptRowFieldsReadEachPostsRow()
{
    // The row statement keeps its fields from one post to the next: each post must still
    // compare with and write its own row, NULLs included, also after a refused post and after
    // the table lost a column the kept fields had.
    TzbvSQLDataSet ds;
    ds.setObjectName(QStringLiteral("qryPosted"));
    ds.SetDatabaseName(QString::fromLatin1(Db));
    ds.SQL().SetText(QStringLiteral("select ID, NAME, AMOUNT, BORN from POSTED order by ID"));
    ds.Open();
    // These pointers are fetched once and used to the end, which works as long as the dataset is
    // not closed and its fields are not made anew.
    TField *name = ds.FieldByName(QStringLiteral("NAME"));
    TField *amount = ds.FieldByName(QStringLiteral("AMOUNT"));
    TField *born = ds.FieldByName(QStringLiteral("BORN"));
    // Gives a row as name/amount/date from committed data. Each part has its own coalesce because
    // joining a NULL with || would make the whole text NULL.
    const auto row = [this](int id) {
        return serverText(QStringLiteral("select coalesce(NAME, '-') || '/' || "
                                         "coalesce(cast(AMOUNT as varchar(30)), '-') || '/' || "
                                         "coalesce(cast(BORN as varchar(10)), '-') from POSTED "
                                         "where ID = %1")
                              .arg(id));
    };
    const auto go = [&ds](int id) {
        QVERIFY(ds.Locate(QStringLiteral("ID"), TVariantArray{Variant(id)}, TLocateOptions()));
    };

    // Two posts on different rows, one after the other. Row 1 writes a NULL amount and leaves its
    // date alone; row 2 begins with NULL in both and writes both. A value or NULL flag kept from
    // row 1 would show up as a false conflict or a wrong column in row 2.
    go(1);
    ds.Edit();
    name->SetAsString(QStringLiteral("uno"));
    amount->Clear();
    ds.Post();
    go(2);
    ds.Edit();
    amount->SetAsString(QStringLiteral("7.25"));
    born->SetAsDateTime(TDateTime::fromDate(QDate(1999, 12, 31)));
    ds.Post();
    QCOMPARE(row(1), QStringLiteral("uno/-/2001-02-03"));
    QCOMPARE(row(2), QStringLiteral("two/7.2500/1999-12-31"));

    // Another user's change to a column this user left alone reaches the form, on the row
    // read by the kept fields, not on the row read before it.
    other(QStringLiteral("update POSTED set BORN = '1980-05-06' where ID = 1"));
    // The dataset still shows 2001-02-03 for this row, since the other user's change came after
    // the last read. Posting the cleared NAME must bring in 1980-05-06.
    go(1);
    ds.Edit();
    name->Clear();
    ds.Post();
    QCOMPARE(row(1), QStringLiteral("-/-/1980-05-06"));
    QCOMPARE(born->AsDateTime().toDate(), QDate(1980, 5, 6));

    // Refused by the table's check; the next post of the same row goes through.
    go(2);
    ds.Edit();
    amount->SetAsString(QStringLiteral("-1"));
    // The amount -1 breaks the check AMOUNT >= 0. The record stays in edit, so the corrected
    // values below are set without another Edit.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, ds.Post());
    QCOMPARE(ds.State(), dsEdit);
    amount->SetAsString(QStringLiteral("3"));
    name->SetAsString(QStringLiteral("dos"));
    ds.Post();
    QCOMPARE(row(2), QStringLiteral("dos/3.0000/1999-12-31"));

    // A column of the kept fields is dropped on the program's connection.
    ds.RunSQL(QStringLiteral("ALTER TABLE POSTED DROP SPARE"));
    // The dataset never selected SPARE, so its own query is still valid after the drop and the
    // post needs no reopen.
    go(1);
    ds.Edit();
    name->SetAsString(QStringLiteral("again"));
    ds.Post();
    QCOMPARE(row(1), QStringLiteral("again/-/1980-05-06"));
    QCOMPARE(row(2), QStringLiteral("dos/3.0000/1999-12-31"));
}

void TestSqlDatasetsUpdater::oldTextsAreThoseTheEditBeganWith()
{
    // An edit keeps the old values as values and makes their texts only when asked: the texts
    // must be those the fields gave when the edit began, whatever the edit, a cancel or a post
    // did to the fields since, for every kind of value and for NULLs; and a date both users
    // changed is still caught by comparing those texts.
    run(*m_db, QStringLiteral("delete from TYPED"));
    // Row 1 has a value everywhere but in SPARE, and row 2 is NULL everywhere but in ID and SPARE.
    // The same edits therefore replace values, fill NULLs and, with SEEN, clear a value in one row
    // and a NULL in the other.
    run(*m_db, QStringLiteral("insert into TYPED values (1, 'one', 1.5, '2001-02-03', "
                              "'2020-01-02 03:04:05.678', 0.125, NULL)"));
    run(*m_db, QStringLiteral("insert into TYPED values (2, NULL, NULL, NULL, NULL, NULL, 'x')"));
    TzbvSQLDataSet ds;
    ds.setObjectName(QStringLiteral("qryTyped"));
    ds.SetDatabaseName(QString::fromLatin1(Db));
    ds.SQL().SetText(QStringLiteral(
        "select ID, NAME, AMOUNT, BORN, SEEN, RATE, SPARE from TYPED order by ID"));
    ds.Open();
    // Gives the text of every field in field order, so index i here is also the index used with
    // OldFieldText and OldFieldValues.
    const auto texts = [&ds] {
        QStringList t;
        for (TField *f : ds.Fields())
            t << f->AsString();
        return t;
    };
    // Touches every column but the key, so no old text can come out right merely because its field
    // was left alone.
    const auto change = [&ds] {
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("changed"));
        ds.FieldByName(QStringLiteral("AMOUNT"))->SetAsString(QStringLiteral("7.25"));
        ds.FieldByName(QStringLiteral("BORN"))
            ->SetAsDateTime(TDateTime::fromDate(QDate(1999, 12, 31)));
        ds.FieldByName(QStringLiteral("SEEN"))->Clear();
        ds.FieldByName(QStringLiteral("RATE"))->SetAsFloat(2.5);
        ds.FieldByName(QStringLiteral("SPARE"))->SetAsString(QStringLiteral("new"));
    };
    const auto go = [&ds](int id) {
        QVERIFY(ds.Locate(QStringLiteral("ID"), TVariantArray{Variant(id)}, TLocateOptions()));
    };
    // Texts as they stood just before each post, by ID, kept to be compared with the server after
    // the reopen.
    std::map<int, QStringList> written;
    for (int id : {1, 2}) {
        go(id);
        const QStringList before = texts();
        // Index 1 is NAME, NULL in row 2 alone. This makes sure that the two passes really differ.
        QCOMPARE(before[1].isEmpty(), id == 2);
        ds.Edit();
        change();
        // The texts are asked for after the fields have changed, which is when they could wrongly
        // be made from the new values. No field has the text "?", so getting it back would fail
        // the comparison.
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(ds.OldFieldText(i, QStringLiteral("?")), before[i]);
        ds.Cancel();
        QCOMPARE(texts(), before);

        ds.Edit();
        change();
        written[id] = texts();
        ds.Post();
        // The old values are still those from before the edit even after the post, so code that
        // runs after Post can compare the two.
        QCOMPARE(ds.OldFieldValues().Count(), int(before.size()));
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(ds.OldFieldValues()[i], before[i]);
        // The next edit begins from what was posted.
        ds.Edit();
        QCOMPARE(ds.OldFieldValues().Count(), int(before.size()));
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(ds.OldFieldValues()[i], written[id][i]);
        // Drops the empty edit, so the record is in browse state for the next Locate or Close.
        ds.Cancel();
    }
    // What was posted reads back the same from the server.
    ds.Close();
    ds.Open();
    for (int id : {1, 2}) {
        go(id);
        QCOMPARE(texts(), written[id]);
    }

    // Row 1 now has the date 1999-12-31 from the loop. This user sets 2010-10-10 and the other
    // commits 1980-05-06, so old, new and server value all differ and the post has to ask.
    go(1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("BORN"))->SetAsDateTime(TDateTime::fromDate(QDate(2010, 10, 10)));
    other(QStringLiteral("update TYPED set BORN = '1980-05-06' where ID = 1"));
    m_prompts.expectMessage(mrCancel);
    bool aborted = false;
    try {
        ds.Post();
    } catch (const EAbort &) {
        aborted = true;
    }
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY(aborted);
    QVERIFY(ds.SQLUpdater().BadFieldList().IndexOf(QStringLiteral("BORN")) >= 0);
    // The refused post left the record in edit; the edit is given up so that the other user's date
    // is what remains.
    ds.Cancel();
    QCOMPARE(serverText(QStringLiteral("select BORN from TYPED where ID = 1")),
             QStringLiteral("1980-05-06"));
}

QTEST_GUILESS_MAIN(TestSqlDatasetsUpdater)
#include "tst_sqldatasets_updater.moc"
