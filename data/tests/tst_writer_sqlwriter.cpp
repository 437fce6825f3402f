// The single-row writer: the statement texts it builds, the value rules of its marking
// operations, and its statements on a real database in its own and in the caller's
// transaction, with null keys refused and text values kept out of the SQL.

#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvSQLWriter.h"
#include "data/tests/FacadeTestSupport.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// The connection name shared by the fixture and its datasets: m_c is opened under it, and the
// writers and the checking queries find that connection through it. A query that named another one
// would look at a different transaction and could miss what the test has just written.
const QString Db = QStringLiteral("Tallyhall32Q");

/// A writer dataset with the columns of table WT: ID integer, NAME text, AMOUNT money, D date,
/// NOTE memo, LAST_NAME text.
struct Row
{
    TzbvSQLWriterDataset ds;
    TIntegerField *id;
    TStringField *name;
    TCurrencyField *amount;
    TDateField *d;
    TMemoField *note;
    TStringField *lastName;

    // Fields are added in the order in which the writer lists them in its statement texts, and the
    // writer gets its connection and table names last. Without either name a statement is refused,
    // as setupErrors shows.
    Row()
    {
        id = add<TIntegerField>(QStringLiteral("ID"));
        name = add<TStringField>(QStringLiteral("NAME"), 60);
        amount = add<TCurrencyField>(QStringLiteral("AMOUNT"));
        d = add<TDateField>(QStringLiteral("D"));
        note = add<TMemoField>(QStringLiteral("NOTE"));
        lastName = add<TStringField>(QStringLiteral("LAST_NAME"), 40);
        w()->SetDBName(Db);
        w()->SetTableName(QStringLiteral("WT"));
        w()->SetUseZBVDefaults(false);
    }
    TzbvCustomSQLWriter *w() { return ds.SQLWriter(); }
    template <class F> F *add(const QString &fieldName, int size = 0)
    {
        auto *f = new F(&ds);
        f->SetFieldName(fieldName);
        if (size)
            f->SetSize(size);
        f->SetDataSet(&ds);
        return f;
    }
    /// Starts a new statement as the program's data modules do.
    void reset()
    {
        w()->Clear();
        w()->ClearAllFieldValues();
    }
};

/// The fields of the statement-text examples: A integer, B text, K integer, DK date.
struct Small
{
    TzbvSQLWriterDataset ds;
    TField *a, *b, *k, *dk;
    // No connection name is given, because these examples ask for the text of a statement and
    // never run it. The order A, B, K, DK matters: it is the order of the columns in the expected
    // texts.
    Small()
    {
        a = make(new TIntegerField(&ds), "A");
        b = make(new TStringField(&ds), "B");
        k = make(new TIntegerField(&ds), "K");
        dk = make(new TDateTimeField(&ds), "DK");
        ds.SQLWriter()->SetTableName(QStringLiteral("T"));
        ds.SQLWriter()->Clear();
    }
    TField *make(TField *f, const char *n)
    {
        f->SetFieldName(QString::fromLatin1(n));
        f->SetDataSet(&ds);
        return f;
    }
};

/// The main connection's part as a test double: the update connection is a second connection
/// to the same database, and every lookup is counted.
struct UpdateConnectionServices : IzbvConnectionServices
{
    // Not owned; the test points it at the database object of m_update, which outlives the test.
    TDatabase *update = nullptr;
    // Set to false, it makes a writer that may use the update connection alone refuse its
    // statement; see updateOnlyNeedsMainConnection.
    bool mainConnection = true;
    int lookups = 0;

    // The connection passed in is ignored, as a test has one update connection at most. Counting
    // here shows whether the writer asks again for later statements or keeps the first answer.
    TDatabase *GetUpdateDataBase(TDatabase *) override
    {
        ++lookups;
        return update;
    }
    bool IsZBVDatabase(TDatabase *) override { return mainConnection; }
};

/// Installs the services for one test and puts the default back, also when the test fails.
struct ServicesScope
{
    // Declare the scope after the services object it installs. Locals are destroyed in reverse
    // order, so the default is back before the services object goes away, also when a failing
    // check returns early from the test.
    explicit ServicesScope(IzbvConnectionServices *services) { SetConnectionServices(services); }
    ~ServicesScope() { SetConnectionServices(nullptr); }
};

} // namespace

class TestWriterSQLWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before every test function and again before each of its data rows, so a
    // row of a data-driven test also starts with empty tables.
    void init();

    void statementTexts_data();
    void statementTexts();
    void valueRules();
    void saveAndRestoreMarks();
    void setupErrors();

    void statementsInOwnTransaction();
    void statementsInCallersTransaction();
    void failureInOwnTransactionCommitsNothing();
    void failureLeavesCallersTransactionOpen();
    void nullKeyRefused_data();
    void nullKeyRefused();
    void textValuesAreParameters();
    void combinedForms();
    void selectNotFoundAndTooMany();
    void generatedKeys();
    void connectionRouting_data();
    void connectionRouting();
    void updateOnlyNeedsMainConnection();
    void keptStatementsWriteAsTheLiteralText();
    void keptStatementsYieldToDdlAndSeeNewTriggers();
    void keptStatementsFollowEachRowsShape();
    void keptStatementsStayWithTheirAttachment();

private:
    // The condition is appended as it stands and must bring its own "where"; with no argument all
    // rows of WT are counted.
    int count(const QString &where = QString());
    QString nameOf(int id);

    // The declaration order gives the right teardown even without cleanupTestCase: members are
    // destroyed from the last to the first, so both connections go before the database they are
    // attached to.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    /// A second connection to the same database, standing in for the update connection.
    std::unique_ptr<Connected> m_update;
};

void TestWriterSQLWriter::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral(
            "CREATE TABLE WT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
            "AMOUNT NUMERIC(18,4), D DATE, NOTE BLOB SUB_TYPE TEXT, LAST_NAME VARCHAR(40))"));
    // Values whose column type differs from the field's, where the engine converts.
    run(*m_db, QStringLiteral("CREATE TABLE WT_KEPT (ID INTEGER NOT NULL PRIMARY KEY, "
                              "A2 NUMERIC(18,2), N INTEGER, TS TIMESTAMP, D DATE, V VARCHAR(30), "
                              "F DOUBLE PRECISION)"));
    // Without a primary key this table accepts the same ID twice, which selectNotFoundAndTooMany
    // needs to get two rows for one key.
    run(*m_db, QStringLiteral("CREATE TABLE WT_DUP (ID INTEGER, NAME VARCHAR(60))"));
    // The tables are created before these two connections are opened, so both see them from their
    // first transaction on.
    m_c = std::make_unique<Connected>(*m_db, Db);
    m_update = std::make_unique<Connected>(*m_db, QStringLiteral("WriterUpdates"));
}

void TestWriterSQLWriter::cleanupTestCase()
{
    // Connections are released before the database, since the database cannot be removed cleanly
    // while something is still attached to it.
    m_update.reset();
    m_c.reset();
    m_db.reset();
}

void TestWriterSQLWriter::init()
{
    if (!m_c)
        return;
    // A failed check returns from the middle of a test and can leave its transaction open. Such a
    // transaction is rolled back first: the deletes below would otherwise run inside it on this
    // connection, or meet its pending rows on the other one.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
    if (m_update->database->InTransaction())
        m_update->database->Rollback();
    m_c->database->ExecuteDirect(QStringLiteral("delete from WT"));
    m_c->database->ExecuteDirect(QStringLiteral("delete from WT_DUP"));
    m_c->database->ExecuteDirect(QStringLiteral("delete from WT_KEPT"));
}

// Runs on the named connection, so it sees that connection's own work and whatever others have
// committed. connectionRouting relies on this to tell where a row was written. A count yields one
// row in every case, so there is no check for an empty result.
int TestWriterSQLWriter::count(const QString &where)
{
    TLiteQuery q;
    q.SetDatabaseName(Db);
    q.SQL().SetText(QStringLiteral("select count(*) from WT ") + where);
    q.Open();
    const int n = q.Fields()[0]->AsInteger();
    q.Close();
    return n;
}

QString TestWriterSQLWriter::nameOf(int id)
{
    TLiteQuery q;
    q.SetDatabaseName(Db);
    q.SQL().SetText(QStringLiteral("select NAME from WT where ID = :ID"));
    q.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    q.Open();
    // The marker keeps a missing row apart from a row whose name is empty.
    const QString n = q.Eof() ? QStringLiteral("<no row>") : q.Fields()[0]->AsString();
    q.Close();
    return n;
}

/// A writer dataset with the columns of table WT_KEPT, each field of another type than its
/// column where the table allows it.
struct KeptRow
{
    TzbvSQLWriterDataset ds;
    TField *id, *a2, *n, *ts, *d, *v, *fl;
    // The differences are deliberate: a money field on the INTEGER column N and on A2 with two
    // decimals, and an integer field on the VARCHAR column V. They force a conversion on the way
    // to the table, where a parameter and a literal could come out differently.
    KeptRow()
    {
        id = make(new TIntegerField(&ds), "ID");
        a2 = make(new TCurrencyField(&ds), "A2");
        n = make(new TCurrencyField(&ds), "N");
        ts = make(new TDateTimeField(&ds), "TS");
        d = make(new TDateField(&ds), "D");
        v = make(new TIntegerField(&ds), "V");
        fl = make(new TFloatField(&ds), "F");
        ds.SQLWriter()->SetDBName(Db);
        ds.SQLWriter()->SetTableName(QStringLiteral("WT_KEPT"));
        ds.SQLWriter()->SetUseZBVDefaults(false);
    }
    TzbvCustomSQLWriter *w() { return ds.SQLWriter(); }
    TField *make(TField *f, const char *name)
    {
        f->SetFieldName(QString::fromLatin1(name));
        f->SetDataSet(&ds);
        return f;
    }
};

// Gives one row as a single text, for example "1.25|<null>|..." for an amount followed by a null
// time stamp. ID is left out on purpose, so that a row and its twin under another key compare
// equal when all their other columns agree.
QString keptRowText(int id)
{
    TLiteQuery q;
    q.SetDatabaseName(Db);
    q.SQL().SetText(QStringLiteral("select A2, N, TS, D, V, F from WT_KEPT where ID = :ID"));
    q.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    q.Open();
    QStringList values;
    // The query is never advanced, so the loop reads the columns of the first row. When there is
    // no row, the list stays empty and becomes the "<no row>" text below.
    for (int i = 0; !q.Eof() && i < q.FieldCount(); ++i)
        values << (q.Fields()[i]->IsNull() ? QStringLiteral("<null>") : q.Fields()[i]->AsString());
    q.Close();
    return values.isEmpty() ? QStringLiteral("<no row>") : values.join(u'|');
}

// ---------------------------------------------------------------- text

void TestWriterSQLWriter::statementTexts_data()
{
    // A setup is a list of words separated by spaces, and statementTexts turns each word into one
    // marking call: "A5 Bx K7" marks A with 5, B with the text x, and K as the key 7. A new word
    // needs a branch there, or the row fails.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("update") << "A5 Bx K7"
                            << "update"
                            << "UPDATE T SET A=5, B= :B WHERE K=7";
    QTest::newRow("insert") << "A5 Bx K7"
                            << "insert"
                            << "INSERT INTO T ( A, B, K) VALUES( 5, :B, 7)";
    QTest::newRow("select") << "A5 Bx K7"
                            << "select"
                            << "SELECT  A, B, K FROM T WHERE K=7";
    QTest::newRow("delete") << "A5 Bx K7"
                            << "delete"
                            << "DELETE FROM T WHERE K=7";
    // A null value is written as the word NULL in the text and not as a parameter.
    QTest::newRow("null value") << "Anull K7"
                                << "update"
                                << "UPDATE T SET A=NULL WHERE K=7";
    // Numbers and dates are spelled into the WHERE clause, but a text key becomes a parameter, as
    // text values do. The spaces around its equals sign belong to the expected text, since the
    // comparison is exact.
    QTest::newRow("text key") << "A5 Bkey"
                              << "update"
                              << "UPDATE T SET A=5 WHERE B = :B";
    // The literal has the month first, so 1 March 2024 is 3/1/2024. At midnight the time is
    // dropped; the next row shows that any other time follows the date with its seconds.
    QTest::newRow("date key at midnight") << "A5 DKdate"
                                          << "update"
                                          << "UPDATE T SET A=5 WHERE DK='3/1/2024'";
    QTest::newRow("date-time key") << "A5 DKtime"
                                   << "update"
                                   << "UPDATE T SET A=5 WHERE DK='3/1/2024 14:05:09'";
    // The setup marks DK before K, yet the text lists K first: columns follow the order of the
    // dataset's fields, not the order of the marking calls.
    QTest::newRow("zero date nullified") << "DKzero K7"
                                         << "insert"
                                         << "INSERT INTO T ( K, DK) VALUES( 7, NULL)";
}

void TestWriterSQLWriter::statementTexts()
{
    QFETCH(QString, setup);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    Small s;
    TzbvCustomSQLWriter *w = s.ds.SQLWriter();
    const TDateTime march1 = TDateTime::fromDate(QDate(2024, 3, 1));
    for (const QString &part : setup.split(u' ')) {
        // The last argument says whether the value is null. With false the number is taken as it
        // is; with true, as in the next branch, the 0 is ignored and the field becomes null.
        if (part == u"A5")
            w->SetField(s.a, 5, false);
        else if (part == u"Anull")
            w->SetField(s.a, 0, true);
        else if (part == u"Bx")
            w->SetField(s.b, QStringLiteral("x"));
        else if (part == u"Bkey")
            w->SetKeyField(s.b, QStringLiteral("key"));
        else if (part == u"K7")
            w->SetKeyField(s.k, 7);
        else if (part == u"DKdate")
            w->SetKeyField(s.dk, march1);
        else if (part == u"DKtime")
            w->SetKeyField(s.dk, TDateTime::fromDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)));
        else if (part == u"DKzero") {
            // SetField itself turns a zero date into null, which would hide the rule tested here.
            // The field is therefore marked with a real date first and its value is then set to
            // zero directly, so that InsertSQL has to produce the NULL.
            w->SetField(s.dk, TDateTime(1));
            s.dk->SetAsDateTime(TDateTime(0));
        } else
            QFAIL(qPrintable(part));
    }
    // The data rows use four statement words; whatever is not update, insert or select ends at the
    // delete text.
    const QString text = statement == u"update"   ? w->UpdateSQL()
                         : statement == u"insert" ? w->InsertSQL()
                         : statement == u"select" ? w->SelectSQL()
                                                  : w->DeleteSQL();
    QCOMPARE(text, expected);
}

void TestWriterSQLWriter::valueRules()
{
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    r.reset();
    // Null put into LAST_NAME stays a text, as it can be a person's surname, while the null put
    // into NAME below empties that field.
    w->SetField(r.lastName, QStringLiteral("Null"));
    QCOMPARE(r.lastName->AsString(), QStringLiteral("Null"));
    w->SetField(r.name, QStringLiteral("null"));
    QVERIFY(r.name->IsNull());
    // A date made of zeros counts as no value even when it arrives as text for a text field.
    w->SetField(r.name, QStringLiteral("0/0/0000"));
    QVERIFY(r.name->IsNull());
    w->SetKeyField(r.name, QStringLiteral("NULL"));
    QVERIFY(r.name->IsNull());
    // Day number 0 stands for an empty date and becomes null, and so does the far negative day
    // number that follows.
    w->SetField(r.d, TDateTime(0));
    QVERIFY(r.d->IsNull());
    w->SetField(r.d, TDateTime(-600001));
    QVERIFY(r.d->IsNull());
    w->SetField(r.name, true);
    QCOMPARE(r.name->AsString(), QStringLiteral("T"));
    // An explicit "not null" keeps zero as a value: the field reads 0 and is not null, unlike the
    // zero date above.
    w->SetField(r.id, 0, false);
    QCOMPARE(r.id->AsInteger(), 0);
    QVERIFY(!r.id->IsNull());
    // Amounts are compared in raw units, the smallest steps a Decimal holds. Nine of them are
    // flattened to zero and ten are kept, so the two calls pin both sides of the limit.
    w->SetCurrencyField(r.amount, Decimal::fromRaw(9));
    QCOMPARE(r.amount->AsCurrency(), Decimal());
    w->SetCurrencyField(r.amount, Decimal::fromRaw(10));
    QCOMPARE(r.amount->AsCurrency(), Decimal::fromRaw(10));
    w->SetMemoBlobField(r.note, QStringLiteral("bytes"));
    // The tag bit records that the memo was set as binary content, in addition to the usual update
    // mark.
    QVERIFY(r.note->Tag() & TzbvCustomSQLWriter::BinaryTagBit);
    QCOMPARE(r.note->ProviderFlags(), TProviderFlags(pfInUpdate));
    // The last marking call decides. NAME was made a key above and then set again by SetField, so
    // it is left with the update mark alone; ID goes the other way in the next lines, from a value
    // to a key.
    QCOMPARE(r.name->ProviderFlags(), TProviderFlags(pfInUpdate));
    w->SetKeyField(r.id, 3);
    QCOMPARE(r.id->ProviderFlags(), TProviderFlags(pfInWhere));

    // A field of another dataset cannot give a literal.
    Row other;
    // This field has the same name, type and mark as the writer's own, so the dataset it belongs
    // to is the one reason left for the refusal.
    other.w()->SetKeyField(other.id, 1);
    QVERIFY_THROWS_EXCEPTION(Exception, w->FieldLiteral(other.id));
}

void TestWriterSQLWriter::saveAndRestoreMarks()
{
    Row r;
    r.reset();
    r.w()->SetKeyField(r.id, 1);
    r.w()->SetField(r.name, QStringLiteral("a"));
    r.w()->SaveProviderFlags();
    // AMOUNT has no mark at this point and gets the key mark here. After the restore it must be
    // back to no mark at all, while NAME and ID must have kept the different marks they were saved
    // with.
    r.w()->IncludeAllFields();
    QCOMPARE(r.amount->ProviderFlags(), TProviderFlags(pfInWhere));
    r.w()->RestoreProviderFlags();
    QCOMPARE(r.amount->ProviderFlags(), TProviderFlags());
    QCOMPARE(r.name->ProviderFlags(), TProviderFlags(pfInUpdate));
    QCOMPARE(r.id->ProviderFlags(), TProviderFlags(pfInWhere));
}

void TestWriterSQLWriter::setupErrors()
{
    // Returns the message of the exception, or an empty text when nothing is thrown, so that a
    // call which wrongly succeeds shows up as a difference in the comparison.
    auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    // This writer has neither a connection name nor a dataset. The first message is about the
    // name, so that check comes first; once the name is given, the missing dataset is reported.
    TzbvCustomSQLWriter bare;
    QCOMPARE(message([&] { bare.Insert(); }), sqlwriter_messages::SNeedsDatabaseName);
    bare.SetDBName(Db);
    QCOMPARE(message([&] { bare.Insert(); }), sqlwriter_messages::SMustSetDataset);

    Row r;
    r.reset();
    r.w()->SetField(r.name, QStringLiteral("a"));
    // The table name is set here and the key is missing; the next case reverses this, so each
    // message has a single possible cause.
    QCOMPARE(message([&] { r.w()->Update(); }), sqlwriter_messages::SMustProvideKeys);
    r.w()->SetKeyField(r.id, 1);
    r.w()->SetTableName(QString());
    QCOMPARE(message([&] { r.w()->Update(); }), sqlwriter_messages::SMustSetTableName);
}

// ---------------------------------------------------------------- on the database

void TestWriterSQLWriter::statementsInOwnTransaction()
{
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    r.reset();
    w->SetKeyField(r.id, 1);
    w->SetField(r.name, QStringLiteral("first"));
    w->SetCurrencyField(r.amount, Decimal::fromString(QStringLiteral("12.34")));
    w->SetField(r.d, TDateTime::fromDate(QDate(2024, 3, 1)));
    w->SetMemoBlobField(r.note, QStringLiteral("long text"));
    QVERIFY(w->Insert());
    // With no transaction open beforehand, the writer starts one and must also end it. A
    // transaction left open would turn the following statements into statements in a caller's
    // transaction.
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(nameOf(1), QStringLiteral("first"));
    QCOMPARE(count(QStringLiteral("where D = '2024-03-01' and AMOUNT = 12.34")), 1);

    r.reset();
    w->SetKeyField(r.id, 1);
    w->SetField(r.name, QStringLiteral("second"));
    QVERIFY(w->Update());
    QCOMPARE(nameOf(1), QStringLiteral("second"));

    r.reset();
    // The marks made here choose the columns that Select reads; the values are placeholders.
    // ClearAllFieldValues then empties the fields but keeps the marks, so whatever is compared
    // afterwards came from the table. It empties the key too, which is why the key is set once
    // more.
    w->SetKeyField(r.id, 1);
    w->SetField(r.name, QStringLiteral("x"));
    w->SetCurrencyField(r.amount, Decimal(1));
    w->SetField(r.d, TDateTime(1));
    w->SetField(r.note, QStringLiteral("x"));
    w->ClearAllFieldValues();
    w->SetKeyField(r.id, 1);
    w->Select();
    QCOMPARE(w->State(), swSelect);
    QCOMPARE(r.name->AsString(), QStringLiteral("second"));
    QCOMPARE(r.amount->AsCurrency(), Decimal::fromString(QStringLiteral("12.34")));
    QCOMPARE(r.d->AsDateTime().toDate(), QDate(2024, 3, 1));
    QCOMPARE(r.note->AsString(), QStringLiteral("long text"));

    r.reset();
    w->SetKeyField(r.id, 1);
    w->Delete();
    QCOMPARE(count(), 0);
    r.reset();
    w->SetKeyField(r.id, 1);
    w->SetField(r.name, QStringLiteral("gone"));
    // An update that finds no row is no error: it returns false. UpdateElseInsert can then go on
    // to insert.
    QVERIFY(!w->Update());
}

void TestWriterSQLWriter::statementsInCallersTransaction()
{
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    // A transaction opened by the caller is joined: each statement leaves it open, and ending it
    // remains the caller's task.
    m_c->database->StartTransaction();
    r.reset();
    w->SetKeyField(r.id, 2);
    w->SetField(r.name, QStringLiteral("in caller's"));
    QVERIFY(w->Insert());
    QVERIFY(m_c->database->InTransaction());
    r.reset();
    w->SetKeyField(r.id, 2);
    w->SetField(r.name, QStringLiteral("changed"));
    QVERIFY(w->Update());
    r.reset();
    w->SetKeyField(r.id, 2);
    w->SetField(r.name, QStringLiteral("x"));
    // Reads the changed name although nothing is committed yet, so the select runs inside the same
    // transaction as the writes.
    w->Select();
    QCOMPARE(r.name->AsString(), QStringLiteral("changed"));
    r.reset();
    w->SetKeyField(r.id, 2);
    w->Delete();
    r.reset();
    w->SetKeyField(r.id, 3);
    QVERIFY(w->Insert());
    QVERIFY(m_c->database->InTransaction());
    // Row 2 was deleted again, but row 3 is still pending. A count of zero after the rollback
    // shows that none of the writer's statements committed on its own.
    m_c->database->Rollback();
    QCOMPARE(count(), 0);

    // The counterpart: the caller commits, and the row stays.
    m_c->database->StartTransaction();
    r.reset();
    w->SetKeyField(r.id, 4);
    QVERIFY(w->Insert());
    m_c->database->Commit();
    QCOMPARE(count(), 1);
}

void TestWriterSQLWriter::failureInOwnTransactionCommitsNothing()
{
    m_c->database->ExecuteDirect(QStringLiteral("insert into WT (ID) values (5)"));
    Row r;
    r.reset();
    r.w()->SetKeyField(r.id, 5);
    r.w()->SetField(r.name, QStringLiteral("dup"));
    try {
        r.w()->Insert();
        QFAIL("a duplicate key must fail");
    } catch (const EDatabaseError &e) {
        // The writer adds the statement to the engine's message. The name appears there as :NAME
        // and not as its value "dup", while the integer key is spelled out.
        QVERIFY(e.Message().contains(
            QStringLiteral("\n\rSQL Text: INSERT INTO WT ( ID, NAME) VALUES( 5, :NAME)")));
    }
    QVERIFY(!m_c->database->InTransaction());
    QCOMPARE(count(), 1);
    QCOMPARE(count(QStringLiteral("where NAME is not null")), 0);
}

void TestWriterSQLWriter::failureLeavesCallersTransactionOpen()
{
    m_c->database->ExecuteDirect(QStringLiteral("insert into WT (ID) values (6)"));
    Row r;
    m_c->database->StartTransaction();
    r.reset();
    r.w()->SetKeyField(r.id, 7);
    QVERIFY(r.w()->Insert());
    r.reset();
    r.w()->SetKeyField(r.id, 6);
    // The failed insert undoes its own work and nothing else. Row 7, written earlier in the same
    // transaction, survives the commit, which gives two rows together with row 6.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.w()->Insert());
    QVERIFY(m_c->database->InTransaction());
    m_c->database->Commit();
    QCOMPARE(count(), 2);
}

void TestWriterSQLWriter::nullKeyRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("update") << "update";
    QTest::newRow("delete") << "delete";
    QTest::newRow("select") << "select";
    QTest::newRow("update-else-insert") << "updateElseInsert";
}

void TestWriterSQLWriter::nullKeyRefused()
{
    QFETCH(QString, statement);
    m_c->database->ExecuteDirect(QStringLiteral("insert into WT (ID, NAME) values (8, 'kept')"));
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    r.reset();
    w->SetKeyField(r.id, 8);
    // ID 8 alone would match the row. If the null key were just left out of the WHERE clause, the
    // statement would hit a row that the caller did not fully identify, so the whole statement has
    // to be refused.
    w->SetKeyField(r.name, QStringLiteral("NULL"));
    w->SetField(r.lastName, QStringLiteral("Smith"));
    // The macro takes one expression, so the choice of statement is wrapped in a lambda that is
    // called on the spot.
    QVERIFY_THROWS_EXCEPTION(Exception, [&] {
        if (statement == u"update")
            w->Update();
        else if (statement == u"delete")
            w->Delete();
        else if (statement == u"select")
            w->Select();
        else
            w->UpdateElseInsert();
    }());
    // Still one row, so update-else-insert did not go on to insert after the refusal; the next
    // check shows that the existing row is unchanged.
    QCOMPARE(count(), 1);
    QCOMPARE(count(QStringLiteral("where LAST_NAME is null and NAME = 'kept'")), 1);
}

void TestWriterSQLWriter::textValuesAreParameters()
{
    // Holds the characters that would end or alter a literal: a single quote, a semicolon, a
    // comment sign, double quotes and backticks. It must come back from the table character for
    // character.
    const QString nasty = QStringLiteral("O'Brien'); DELETE FROM WT; -- \"quoted\" `tick`");
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    r.reset();
    w->SetKeyField(r.id, 10);
    w->SetField(r.name, nasty);
    w->SetMemoBlobField(r.note, nasty);
    QVERIFY(w->Insert());
    QVERIFY(!w->InsertSQL().contains(QStringLiteral("Brien")));
    QCOMPARE(nameOf(10), nasty);

    r.reset();
    // A second row, so that a condition matching more than it should would show in the counts
    // below.
    w->SetKeyField(r.id, 11);
    w->SetField(r.name, QStringLiteral("other"));
    QVERIFY(w->Insert());

    // A text key that tries to widen the WHERE clause matches nothing.
    r.reset();
    w->SetKeyField(r.name, QStringLiteral("x' OR '1'='1"));
    w->SetField(r.lastName, QStringLiteral("hit"));
    // Update reports that no row was touched. The delete has no result checked here, so the count
    // of two stands in for it.
    QVERIFY(!w->Update());
    w->Delete();
    QCOMPARE(count(), 2);
    QCOMPARE(count(QStringLiteral("where LAST_NAME is not null")), 0);

    // The same text as a real key finds its row.
    r.reset();
    w->SetKeyField(r.name, nasty);
    w->SetField(r.lastName, QStringLiteral("D'Arcy"));
    QVERIFY(w->Update());
    r.reset();
    w->SetKeyField(r.id, 10);
    w->SetField(r.lastName, QStringLiteral("x"));
    w->SetMemoBlobField(r.note, QStringLiteral("x"));
    w->Select();
    QCOMPARE(r.lastName->AsString(), QStringLiteral("D'Arcy"));
    QCOMPARE(r.note->AsString(), nasty);
}

void TestWriterSQLWriter::combinedForms()
{
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    r.reset();
    w->SetKeyField(r.id, 20);
    w->SetField(r.name, QStringLiteral("new"));
    QVERIFY(w->UpdateElseInsert());
    QCOMPARE(nameOf(20), QStringLiteral("new"));
    // No reset here: the key and the marks outlast a statement, so changing one value is enough to
    // write the row again. The first call inserted row 20, and this one finds it and updates.
    w->SetField(r.name, QStringLiteral("again"));
    QVERIFY(w->UpdateElseInsert());
    QCOMPARE(count(), 1);
    QCOMPARE(nameOf(20), QStringLiteral("again"));

    w->SetField(r.name, QStringLiteral("by insert-else-update"));
    // Row 20 exists, so the insert fails on the primary key and the writer goes on to the update.
    // The caller sees success and no exception.
    QVERIFY(w->InsertElseUpdate());
    QCOMPARE(count(), 1);
    QCOMPARE(nameOf(20), QStringLiteral("by insert-else-update"));

    r.reset();
    w->SetKeyField(r.id, 21);
    w->SetField(r.name, QStringLiteral("inserted"));
    QVERIFY(w->InsertElseUpdate());
    QCOMPARE(count(), 2);

    // Any other failure than a key violation propagates.
    r.reset();
    w->SetKeyField(r.id, 22);
    w->SetField(r.name, QStringLiteral("x"));
    w->SetTableName(QStringLiteral("NO_SUCH_TABLE"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, w->InsertElseUpdate());
    w->SetTableName(QStringLiteral("WT"));
    QCOMPARE(count(), 2);
}

void TestWriterSQLWriter::selectNotFoundAndTooMany()
{
    Row r;
    r.reset();
    r.w()->SetKeyField(r.id, 99);
    r.w()->SetField(r.name, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EzbvRecordNotFoundException, r.w()->Select());

    m_c->database->ExecuteDirect(QStringLiteral("insert into WT_DUP (ID, NAME) values (1, 'a')"));
    m_c->database->ExecuteDirect(QStringLiteral("insert into WT_DUP (ID, NAME) values (1, 'b')"));
    r.w()->SetTableName(QStringLiteral("WT_DUP"));
    r.reset();
    r.w()->SetKeyField(r.id, 1);
    r.w()->SetField(r.name, QStringLiteral("x"));
    // The exception for a missing row is caught first, so that the general handler below sees
    // other failures and can compare the message. A caller has to be able to tell "none" from "too
    // many".
    try {
        r.w()->Select();
        QFAIL("two rows must be refused");
    } catch (const EzbvRecordNotFoundException &) {
        QFAIL("two rows are not a missing row");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), sqlwriter_messages::STooManyRecords);
    }
}

void TestWriterSQLWriter::generatedKeys()
{
    Row r;
    TzbvCustomSQLWriter *w = r.w();
    r.reset();
    w->SetField(r.name, QStringLiteral("positive"));
    // The writer picks the key, stores it in the field and returns it. The field ends up marked as
    // both where and key, which SetKeyField does not do: it sets the where mark alone.
    const int p = w->InsertPositiveKey(r.id);
    QVERIFY(p > 0);
    QCOMPARE(r.id->ProviderFlags(), TProviderFlags(pfInWhere | pfInKey));
    QCOMPARE(nameOf(p), QStringLiteral("positive"));

    r.reset();
    w->SetField(r.name, QStringLiteral("negative"));
    const int n = w->InsertNegativeKey(r.id);
    QVERIFY(n < 0);
    QCOMPARE(nameOf(n), QStringLiteral("negative"));

    // A usable key is tried first; a taken one falls back to a generated key.
    r.reset();
    w->SetGeneratorType(gtPositiveGenerator);
    w->SetField(r.name, QStringLiteral("given"));
    // The key is proposed by setting the field's value directly, without a marking call. The first
    // call finds 500 free and uses it; the second finds it taken and must return another positive
    // number.
    r.id->SetAsInteger(500);
    QCOMPARE(w->InsertRandomInteger(r.id, false), 500);
    r.id->SetAsInteger(500);
    const int fallback = w->InsertRandomInteger(r.id, false);
    QVERIFY(fallback != 500 && fallback > 0);
    // One row each from the positive key, the negative key, the given 500 and the fallback.
    QCOMPARE(count(), 4);
}

// ---------------------------------------------------------------- connections

// Which connection a statement ran on shows through the update connection's open transaction:
// a write there joins it (invisible elsewhere until it commits, gone after a rollback), a write
// on the named connection commits in the writer's own transaction.
void TestWriterSQLWriter::connectionRouting_data()
{
    // The first two columns are the writer's switches and the other three the outcome. A lookup
    // count of 1 covers several statements, so the writer asks for the update connection once and
    // keeps the answer; it does not ask at all when it is told to ignore that connection.
    QTest::addColumn<bool>("ignoreUpdateDatabase");
    QTest::addColumn<bool>("updateDatabaseOnly");
    QTest::addColumn<bool>("writesOnUpdate");
    QTest::addColumn<bool>("selectsOnUpdate");
    QTest::addColumn<int>("lookups");
    QTest::newRow("default: writes switch, select stays") << false << false << true << false << 1;
    QTest::newRow("IgnoreUpdateDatabase: all on the named") << true << false << false << false << 0;
    QTest::newRow("UseUpdateDatabaseOnly: all on the update") << false << true << true << true << 1;
    QTest::newRow("both: the update connection wins") << true << true << true << true << 1;
}

void TestWriterSQLWriter::connectionRouting()
{
    QFETCH(bool, ignoreUpdateDatabase);
    QFETCH(bool, updateDatabaseOnly);
    QFETCH(bool, writesOnUpdate);
    QFETCH(bool, selectsOnUpdate);
    QFETCH(int, lookups);

    UpdateConnectionServices services;
    services.update = m_update->database.get();
    ServicesScope scope(&services);
    TDatabase *update = m_update->database.get();

    Row r;
    TzbvCustomSQLWriter *w = r.w();
    w->SetIgnoreUpdateDatabase(ignoreUpdateDatabase);
    w->SetUseUpdateDatabaseOnly(updateDatabaseOnly);
    // Database() names the update connection when the writer is limited to it. In the default case
    // it still reports the named connection, although the writes go elsewhere.
    QCOMPARE(w->Database(), writesOnUpdate && updateDatabaseOnly ? update : m_c->database.get());

    // Opened before the writer runs, so that a write on this connection joins it and stays
    // pending. Without it the writer would commit there by itself, and the count below could not
    // tell the two connections apart.
    update->StartTransaction();
    r.reset();
    w->SetKeyField(r.id, 10);
    w->SetField(r.name, QStringLiteral("routed"));
    QVERIFY(w->Insert());
    QVERIFY(update->InTransaction());
    QVERIFY(!m_c->database->InTransaction());
    // A row pending on the update connection is invisible to the named one and counts 0; a row
    // written on the named connection is already committed and counts 1.
    QCOMPARE(count(), writesOnUpdate ? 0 : 1);

    r.reset();
    w->SetKeyField(r.id, 10);
    w->SetField(r.name, QStringLiteral("again"));
    QVERIFY(w->Update());
    // The write query goes back to the named connection after each switched statement.
    QCOMPARE(w->WriteQuery()->DatabaseName(), updateDatabaseOnly ? update->DatabaseName() : Db);

    r.reset();
    w->SetKeyField(r.id, 10);
    w->SetField(r.name, QStringLiteral("x"));
    if (writesOnUpdate && !selectsOnUpdate) {
        // The named connection cannot see the uncommitted row.
        QVERIFY_THROWS_EXCEPTION(EzbvRecordNotFoundException, w->Select());
    } else {
        w->Select();
        QCOMPARE(r.name->AsString(), QStringLiteral("again"));
    }

    // Takes back what was written on the update connection. The count must be the same as before,
    // since a row on the named connection was never part of this transaction.
    update->Rollback();
    QCOMPARE(count(), writesOnUpdate ? 0 : 1);
    QCOMPARE(services.lookups, lookups);
}

void TestWriterSQLWriter::updateOnlyNeedsMainConnection()
{
    UpdateConnectionServices services;
    services.update = m_update->database.get();
    services.mainConnection = false;
    ServicesScope scope(&services);

    Row r;
    r.w()->SetUseUpdateDatabaseOnly(true);
    r.reset();
    r.w()->SetKeyField(r.id, 11);
    try {
        r.w()->Insert();
        QFAIL("a connection that is not a main connection must be refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), sqlwriter_messages::SMustBeZbvDatabase);
    }
    // The refusal also switches the option off again, so the writer is not left limited to a
    // connection it may not use.
    QVERIFY(!r.w()->UseUpdateDatabaseOnly());
    QCOMPARE(count(), 0);
}

void TestWriterSQLWriter::keptStatementsWriteAsTheLiteralText()
{
    struct Case
    {
        // Held as text because a value such as 1.005 has no exact form as a double and could round
        // differently before it reaches the table.
        const char *amount;
        TDateTime stamp;
        int number;
    };
    const TDateTime day = TDateTime::fromDate(QDate(2025, 6, 17));
    // Rounding to the column's scale, sub-second times and midnight, negative and large numbers.
    const Case cases[] = {
        {"1.005", TDateTime::fromDateTime(QDateTime(QDate(2025, 6, 17), QTime(10, 11, 12, 789))),
         7},
        {"-2.345", day, -42},
        {"2.5", TDateTime::fromDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))), 0},
        {"1234567.8951", TDateTime::fromDateTime(QDateTime(QDate(2000, 2, 29), QTime(0, 0, 1))),
         2147483647},
    };
    KeptRow r;
    TzbvCustomSQLWriter *w = r.w();
    // One transaction around all cases, so that a statement prepared for the first case can be
    // used again for the later ones.
    m_c->database->StartTransaction();
    int id = 0;
    for (const Case &c : cases) {
        // The writer's kept statement for one key, its literal text for the twin key.
        w->Clear();
        w->ClearAllFieldValues();
        w->SetKeyField(r.id, ++id);
        w->SetCurrencyField(r.a2, Decimal::fromString(QString::fromLatin1(c.amount)));
        w->SetCurrencyField(r.n, Decimal::fromString(QString::fromLatin1(c.amount)));
        w->SetField(r.ts, c.stamp);
        w->SetField(r.d, c.stamp);
        w->SetField(r.v, c.number, false);
        QVERIFY(w->Insert());
        // Changing the value directly leaves the marks alone, so InsertSQL gives the same
        // statement for the twin key. Case 1 writes rows 1 and 101, case 2 rows 2 and 102, and
        // each pair must read the same.
        r.id->SetAsInteger(100 + id);
        m_c->database->ExecuteDirect(w->InsertSQL());
        QCOMPARE(keptRowText(id), keptRowText(100 + id));

        // An update by an integer key, and one by a date key, alike. The new number differs in
        // its lowest bit, so the largest one does not overflow.
        w->Clear();
        w->SetKeyField(r.id, id);
        w->SetField(r.v, c.number ^ 1, false);
        w->SetField(r.ts, c.stamp);
        QVERIFY(w->Update());
        r.id->SetAsInteger(100 + id);
        m_c->database->ExecuteDirect(w->UpdateSQL());
        w->Clear();
        // Three of the four stamps carry a time of day while the column D holds a date alone. The
        // key must still match the row written above, both as a parameter and as a literal.
        w->SetKeyField(r.d, TDateTime(c.stamp.value()));
        w->SetKeyField(r.id, id);
        w->SetCurrencyField(r.n, Decimal::fromString(QStringLiteral("9")));
        QVERIFY(w->Update());
        r.id->SetAsInteger(100 + id);
        m_c->database->ExecuteDirect(w->UpdateSQL());
        QCOMPARE(keptRowText(id), keptRowText(100 + id));
    }
    m_c->database->Commit();
}

void TestWriterSQLWriter::keptStatementsYieldToDdlAndSeeNewTriggers()
{
    KeptRow r;
    TzbvCustomSQLWriter *w = r.w();
    // Writes ID and A2 alone, so successive calls have the same shape and differ just in their
    // values, which lets the writer use a kept statement again.
    const auto insert = [&](int id, const char *amount) {
        w->Clear();
        w->ClearAllFieldValues();
        w->SetKeyField(r.id, id);
        w->SetCurrencyField(r.a2, Decimal::fromString(QString::fromLatin1(amount)));
        return w->Insert();
    };
    m_c->database->StartTransaction();
    QVERIFY(insert(1, "1"));
    QVERIFY(insert(2, "2"));
    m_c->database->Commit();

    // DDL on the writer's own connection: the kept statements must not hold the table.
    TLiteQuery ddl;
    ddl.SetDatabaseName(Db);
    ddl.SQL().SetText(QStringLiteral("ALTER TABLE WT_KEPT ADD EXTRA INTEGER"));
    ddl.ExecSQL();
    ddl.SQL().SetText(QStringLiteral("ALTER TABLE WT_KEPT DROP EXTRA"));
    ddl.ExecSQL();
    // The table has been altered twice since the last insert, so this also shows that the writer
    // can still write after the change.
    QVERIFY(insert(3, "3"));

    // A trigger another workstation commits fires for the writer's next transaction.
    m_c->database->StartTransaction();
    QVERIFY(insert(4, "4"));
    m_c->database->Commit();
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_WT_KEPT 'refused'"));
    run(*m_db, QStringLiteral("CREATE TRIGGER WT_KEPT_REFUSE FOR WT_KEPT BEFORE INSERT AS BEGIN "
                              "IF (NEW.A2 = 5) THEN EXCEPTION E_WT_KEPT; END"));
    m_c->database->StartTransaction();
    // The trigger refuses an amount of 5. The insert has the same shape as the one before, so a
    // statement prepared earlier that still ran without the trigger would let the row in.
    QVERIFY_THROWS_EXCEPTION(Exception, insert(5, "5"));
    m_c->database->Rollback();
    // The trigger goes first, because Firebird does not drop an exception that a trigger still
    // uses. Both must go, as the other tests write to this table too.
    run(*m_db, QStringLiteral("DROP TRIGGER WT_KEPT_REFUSE"));
    run(*m_db, QStringLiteral("DROP EXCEPTION E_WT_KEPT"));
    QCOMPARE(keptRowText(5), QStringLiteral("<no row>"));
}

void TestWriterSQLWriter::keptStatementsFollowEachRowsShape()
{
    // Rows of one writer in one transaction whose statements differ only in what is NULL, in a
    // literal, or in which fields are marked: each must be written as its own literal text.
    struct Case
    {
        const char *amount; // nullptr: NULL
        double stamp;       // 0: NULL (the writer's rule for an empty date)
        const char *number; // nullptr: NULL, "-": not marked
        double floating;    // a value spelled into the text
    };
    // Kept as a day number, so that a fraction adds a time: half a day is noon and a quarter is
    // six in the morning.
    const double day = TDateTime::fromDate(QDate(2025, 6, 17)).value();
    // Neighbouring cases change shape, with a null amount, a null date or number, or V left out
    // altogether. The last case repeats the first, so a shape also has to work when it returns
    // after others.
    const Case cases[] = {
        {"1.25", day + 0.5, "7", 1.5},   {nullptr, day, "8", 1.5}, {"2.5", 0, nullptr, 2.25},
        {"3.75", day + 0.25, "-", 2.25}, {"-4", day, "9", -0.125}, {nullptr, 0, nullptr, 1.5},
        {"1.25", day + 0.5, "7", 1.5},
    };
    KeptRow r;
    TzbvCustomSQLWriter *w = r.w();
    m_c->database->StartTransaction();
    int id = 0;
    for (const Case &c : cases) {
        ++id;
        w->Clear();
        w->ClearAllFieldValues();
        w->SetKeyField(r.id, id);
        if (c.amount)
            w->SetCurrencyField(r.a2, Decimal::fromString(QString::fromLatin1(c.amount)));
        else
            w->SetField(r.a2, QStringLiteral("NULL"));
        w->SetField(r.ts, TDateTime(c.stamp));
        w->SetField(r.d, TDateTime(c.stamp));
        // The dash leaves V without a mark, so the column does not appear in the statement at all,
        // which is a different shape from V being set to NULL. The null pointer is replaced by an
        // empty text for this comparison and told apart again inside.
        if (QByteArray(c.number ? c.number : "") != "-") {
            if (c.number)
                w->SetField(r.v, QByteArray(c.number).toInt(), false);
            else
                w->SetField(r.v, 0, true);
        }
        w->SetFloatField(r.fl, c.floating);
        QVERIFY(w->Insert());
        r.id->SetAsInteger(100 + id);
        m_c->database->ExecuteDirect(w->InsertSQL());
        QCOMPARE(keptRowText(id), keptRowText(100 + id));

        // And an update whose key is a date: a NULL key is refused, a zero date compares as
        // NULL and finds nothing, as its literal text does.
        if (c.stamp == 0)
            continue;
        w->Clear();
        w->SetKeyField(r.d, TDateTime(c.stamp));
        w->SetKeyField(r.id, id);
        // The doubled value differs from the one inserted, since no case has zero here. An update
        // that wrote nothing to one of the twins would therefore show in the comparison.
        w->SetFloatField(r.fl, c.floating * 2);
        QVERIFY(w->Update());
        r.id->SetAsInteger(100 + id);
        m_c->database->ExecuteDirect(w->UpdateSQL());
        QCOMPARE(keptRowText(id), keptRowText(100 + id));
    }
    m_c->database->Commit();
}

void TestWriterSQLWriter::keptStatementsStayWithTheirAttachment()
{
    KeptRow r;
    TzbvCustomSQLWriter *w = r.w();
    // With the update connection ignored, the name given to SetDBName alone decides where a
    // statement runs.
    w->SetIgnoreUpdateDatabase(true);
    const auto insert = [&](int id) {
        w->Clear();
        w->ClearAllFieldValues();
        w->SetKeyField(r.id, id);
        w->SetCurrencyField(r.a2, Decimal::fromString(QStringLiteral("1")));
        return w->Insert();
    };
    // The same statement on another connection runs in that connection's transaction.
    m_c->database->StartTransaction();
    // Both transactions are open at once and end differently. Row 2 must vanish with the rollback
    // and row 1 must stay; had the second insert reused the statement of the first connection, row
    // 2 would have been committed along with row 1.
    m_update->database->StartTransaction();
    QVERIFY(insert(1));
    w->SetDBName(m_update->database->DatabaseName());
    QVERIFY(insert(2));
    m_update->database->Rollback();
    m_c->database->Commit();
    QVERIFY(keptRowText(1) != QStringLiteral("<no row>"));
    QCOMPARE(keptRowText(2), QStringLiteral("<no row>"));

    // A connection closed and opened again is a new attachment: the writer prepares anew.
    w->SetDBName(Db);
    m_c->database->StartTransaction();
    QVERIFY(insert(3));
    m_c->database->Commit();
    // A prepared statement belongs to its attachment and ends with it. The insert of row 4 has the
    // same text as that of row 3 apart from the key, so it would fail if the writer still held the
    // old statement.
    m_c->database->Close();
    m_c->database->Open();
    m_c->database->StartTransaction();
    QVERIFY(insert(4));
    m_c->database->Commit();
    QVERIFY(keptRowText(4) != QStringLiteral("<no row>"));
}

// Provides a main function with a core application and no GUI. The moc include after it is needed
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestWriterSQLWriter)
#include "tst_writer_sqlwriter.moc"
