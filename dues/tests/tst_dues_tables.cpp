// The financial tables on a real database: the flag routines, the key sources, the writer's
// amount and date rule on CHARGE, the member's charge status against a model of the balance
// rule over random writes, closed batches, and the status, history, late-fee, tax, transfer and
// deletion procedures.

#include "data/core/zbvSQLWriter.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/data/Flags.h"
#include "dues/data/KeySources.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>
#include <memory>
#include <optional>

using testsupport::TestDatabase;

namespace {

using Params = std::vector<fb::Value>;

/// Statements on one attachment, each in a transaction of its own that commits.
struct Sql
{
    // Every helper here works on this one attachment, so a change must be committed before the
    // next helper's own transaction can count on seeing it. That is why exec commits, while the
    // read helpers don't need to.
    fb::Attachment a;

    explicit Sql(const TestDatabase &db) : a(db.attach()) {}

    // Returns the count that the engine's execute reports. If the statement throws, the commit
    // isn't reached and the exception ends the calling test.
    std::int64_t exec(const QString &sql, const Params &params = {})
    {
        fb::Transaction t(a);
        const std::int64_t n = a.execute(t, sql, params);
        t.commit();
        return n;
    }
    // Leaves its transaction uncommitted, so it suits reads. Drawing a key through it still works,
    // because Firebird generators advance outside transaction control and a drawn number is not
    // handed back.
    fb::Value value(const QString &sql, const Params &params = {})
    {
        fb::Transaction t(a);
        return a.queryValue(t, sql, params);
    }
    /// Every row of a query, as values.
    std::vector<std::vector<fb::Value>> rows(const QString &sql, const Params &params = {})
    {
        // The declaration order matters at the end of the scope: the cursor is destroyed first,
        // then the statement, then the transaction that both ran in. The values are copied into
        // the result before that happens.
        fb::Transaction t(a);
        fb::Statement st(a, t, sql);
        st.setValues(params);
        fb::ResultSet rs = st.openCursor();
        std::vector<std::vector<fb::Value>> out;
        while (rs.fetchNext())
            out.push_back(rs.values());
        return out;
    }
    /// The rows of a query as column name -> value maps.
    std::vector<std::map<QString, fb::Value>> records(const QString &sql, const Params &params = {})
    {
        fb::Transaction t(a);
        fb::Statement st(a, t, sql);
        st.setValues(params);
        fb::ResultSet rs = st.openCursor();
        std::vector<std::map<QString, fb::Value>> out;
        while (rs.fetchNext()) {
            std::map<QString, fb::Value> r;
            // A column is filed under its alias, or under its plain name when it has none. Two
            // columns with the same label would share one map entry and the later one would win,
            // so a query joining tables needs an alias for its computed columns.
            for (int i = 0; i < rs.columnCount(); ++i)
                r[st.column(i).alias.isEmpty() ? st.column(i).name : st.column(i).alias] =
                    rs.value(i);
            out.push_back(std::move(r));
        }
        return out;
    }
    /// The engine's message when the statement fails, else empty (the write is rolled back
    /// either way, so the fixture stays as it was).
    QString refusal(const QString &sql)
    {
        fb::Transaction t(a);
        try {
            a.execute(t, sql);
        } catch (const fb::Error &e) {
            return e.Message();
        }
        // Reached only when the engine accepted the statement. The transaction ends here
        // uncommitted, so callers can try a destructive statement on the shared fixture and read
        // an empty string as "accepted".
        return {};
    }
    // Draws the next key by selecting from a procedure. The name is pasted into the text because a
    // table or procedure name can't be a statement parameter, so callers pass fixed names. Each
    // call uses up a number.
    int next(const QString &procedure)
    {
        return value(QStringLiteral("SELECT NEXT_VALUE FROM %1").arg(procedure)).toInt();
    }
};

// Builds the amount from text, so a figure such as 33.33 is exact and doesn't pass through binary
// floating point before it is compared.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// Fixes the time at ten in the morning, so stored dates carry a time of day. Checks on dates read
// back therefore compare only the date part.
QDateTime tableAt(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(10, 0));
}

// Fixtures and the model both measure "this year" and "last year" from today's date, because the
// balance rule splits rows at 1 January of the current year.
int thisYear()
{
    return QDate::currentDate().year();
}

// The caller chooses the id. All tests share one database, so each takes ids of its own: 101 to
// 105, 300 and 301, 400, 500 and 501, 600 and 601, 700 and 701, and 900. The last name is built
// from the id, which is how the tax test can expect MEMBER600.
void addMember(Sql &sql, int id, const char *division = "1", const char *status = "A")
{
    sql.exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                            "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (?, ?, 'ANN', ?, ?)"),
             {id, QStringLiteral("MEMBER%1").arg(id), division, status});
}

// Returns the new batch's key. Passing closed as true inserts the row already reconciled; a batch
// that must hold rows first has to be inserted open and closed afterwards with an update.
int addBatch(Sql &sql, const char *type = "PAYMENTS", bool closed = false)
{
    const int id = sql.next(QStringLiteral("GENERATE_TRANS_BATCH_TABLE_ID"));
    sql.exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                            "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, PORT_CODE, BATCH_DATE, "
                            "DEPOSIT_NUMBER) VALUES (?, ?, ?, ?, 'HQ', CURRENT_TIMESTAMP, ?)"),
             {id, QStringLiteral("B%1").arg(id), type, closed ? "T" : "F",
              sql.next(QStringLiteral("GENERATE_DEPOSIT_NUMBER"))});
    return id;
}

/// A transaction (with a payment of the same key unless it is a waiver) in a batch.
int addTransaction(Sql &sql, int member, int batch, const char *adjustment, Decimal amount,
                   const QDateTime &when, const char *paymentType = "K")
{
    // One number serves as transaction key, payment key, transaction number and receipt number.
    // That lets callers put the returned value into both the transaction and the payment of a
    // charge row.
    const int id = sql.next(QStringLiteral("GENERATE_TRANSACTION_TABLE_ID"));
    sql.exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                            "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE, "
                            "ADJUSTMENT_CODE, TRANSACTION_DATE, EFFECTIVE_DATE, "
                            "TRANSACTION_NUMBER, USER_CODE, MEMBER_DIVISION_CODE, EMPLOYER_CODE) "
                            "VALUES (?, ?, ?, 'X', ?, ?, ?, ?, 'CLERK', '1', 'ACME')"),
             {id, member, batch, adjustment, when, when, QString::number(id)});
    // The wrapper makes this a comparison of text; two plain character pointers would be compared
    // by address. For a waiver the amount argument goes unused here, so the waived sum exists only
    // in the charge lines the caller adds.
    if (QByteArray(adjustment) != "W")
        sql.exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                                "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, PAYMENT_TYPE_CODE, "
                                "PAYMENT_DATE, RECEIPT_NUMBER) VALUES (?, ?, ?, 0, 'T', ?, ?, ?)"),
                 {id, id, amount, paymentType, when, id});
    return id;
}

// One CHARGE row to be inserted, with defaults for a ledger row of dues. The sign of the amount
// depends on the origin: a ledger debt is negative and a ledger payment positive, while an open
// item ('O') holds a positive amount that is owed. An optional left empty is stored as NULL.
struct TableChargeRow
{
    int member = 0;
    QString code = QStringLiteral("A");
    char origin = 'L';
    Decimal amount;
    bool applied = false;
    std::optional<int> transaction;
    std::optional<int> payment;
    QDateTime date;
    std::optional<QDateTime> paidThru;
};

// Inserts the row as given, without rounding or checking it, and returns its new key.
int addCharge(Sql &sql, const TableChargeRow &c)
{
    const int id = sql.next(QStringLiteral("GENERATE_CHARGE_TABLE_ID"));
    // The subcode is fixed at '1' here. The transfer test relies on that when it expects the moved
    // line to show '7'.
    sql.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_ORIGIN, CHARGE_AMOUNT, APPLIED, TRANSACTION_TABLE_ID, "
                            "PAYMENT_TABLE_ID, CHARGE_DATE, PAID_THRU_DATE, CHARGE_SUBCODE) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1')"),
             {id, c.member, c.code, QString(QChar::fromLatin1(c.origin)), c.amount,
              c.applied ? "T" : "F", c.transaction ? fb::Value(*c.transaction) : fb::Value(),
              c.payment ? fb::Value(*c.payment) : fb::Value(), c.date,
              c.paidThru ? fb::Value(*c.paidThru) : fb::Value()});
    return id;
}

// ------------------------------------------------------------------ the model of the rule

struct ModelCharge
{
    // The amount held here is the one the column stores, already rounded to cents, not the one
    // that was sent. The paying payment is left out on purpose: in this rule only the row's own
    // transaction and its settled mark change what it counts.
    int member;
    QString code;
    char origin;
    Decimal amount;
    bool applied;
    std::optional<int> transaction;
    QDate date;
};

// The three figures kept for one member and one charge code. The balance sums all standing rows,
// ly only those dated before 1 January of this year, and ytd the debts dated since then, as a
// positive figure that payments do not reduce.
struct Status
{
    Decimal balance, ly, ytd;
    friend bool operator==(const Status &a, const Status &b)
    {
        return a.balance == b.balance && a.ly == b.ly && a.ytd == b.ytd;
    }
};

// Only used to word a failure, so that the stored and expected figures can be read side by side.
QString text(const Status &s)
{
    return QStringLiteral("balance %1, last year %2, this year owed %3")
        .arg(s.balance.toString(2), s.ly.toString(2), s.ytd.toString(2));
}

/// The balance rule, written again from its statement: a voided transaction's rows count
/// nothing; a ledger row counts its signed amount; an open item counts minus its amount until
/// settled, then nothing.
struct Model
{
    // Keyed by charge key. Ordered iteration also lets the random test pick a row by position and
    // reach the same one again when a seed is replayed with the same keys.
    std::map<int, ModelCharge> charges;
    // Keyed by transaction key. A transaction without an entry counts as standing.
    std::map<int, bool> voided;

    // Recomputes everything from the charge list on each call and keeps no running totals, so a
    // mistake in one step can't carry over into the next. A member without charges gives an empty
    // map.
    std::map<QString, Status> statusOf(int member) const
    {
        const QDate yearStart(thisYear(), 1, 1);
        std::map<QString, Status> out;
        for (const auto &[id, c] : charges) {
            if (c.member != member)
                continue;
            // The entry is created before the void check on purpose. A code whose rows are all
            // voided still appears with zeros, and the comparison by size then demands that the
            // stored table keeps such a zero row too.
            Status &s = out[c.code];
            // Only the transaction the row belongs to is looked at. An item that was settled by a
            // payment stays settled here even if that payment's transaction is voided later.
            const bool isVoid =
                c.transaction && voided.count(*c.transaction) && voided.at(*c.transaction);
            if (isVoid)
                continue;
            // Signed effect on the balance: a ledger row of -100 counts -100 and one of 80 counts
            // 80; an open item of 25 counts -25 until it is settled, then 0.
            const Decimal contribution =
                c.origin == 'O' ? (c.applied ? Decimal() : -c.amount) : c.amount;
            // What the row adds to the amount owed, regardless of payment. A ledger row of -30
            // gives 30 and a payment of 80 gives 0. An open item gives its full amount even after
            // it is settled.
            const Decimal debt =
                c.origin == 'O' ? c.amount : (c.amount < Decimal() ? -c.amount : Decimal());
            s.balance += contribution;
            // A row goes to one side of the year boundary only. With -100 and 80 last year and -30
            // this year, ly is -20, ytd is 30 and the balance is -50; a payment made this year
            // would change the balance but neither of the others.
            if (c.date < yearStart)
                s.ly += contribution;
            else
                s.ytd += debt;
        }
        return out;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, all on one database that is built
// once. Rows left by an earlier test are still there for later ones, so a new test needs members
// of its own and must not count whole tables.
class TestDuesTables : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Declared after the database so that it is destroyed before it, since its attachment comes
    // from that database.
    std::unique_ptr<Sql> m_sql;

    // The closed-batch fixture.
    int m_closedBatch = 0, m_openBatch = 0, m_memBatch = 0, m_closedTrans = 0, m_closedLine = 0;

    std::map<QString, Status> storedStatus(int member);
    std::map<QString, Status> calculatedStatus(int member);
    /// The dates and waiver mark of the status, stored and as calculated, one row per code.
    std::vector<std::vector<fb::Value>> statusDetails(int member, bool stored);

private slots:
    void initTestCase();
    void cleanupTestCase();

    void flagRoutines_data();
    void flagRoutines();
    void flagRoutinesOnFields();
    void keySources();
    void generatorNames_data();
    void generatorNames();
    void writerStoresTinyAmountsAsZeroAndDateZeroAsNull();

    void chargeStatusFollowsEveryWrite();

    void closedBatchWrites_data();
    void closedBatchWrites();

    void memberChargeStatusAndHistory();
    void lateFeeOwed_data();
    void lateFeeOwed();
    void taxStatement();
    void transferAndDeleteCharge();
};

void TestDuesTables::initTestCase()
{
    // The database has to exist before the attachment can be made from it.
    m_db = std::make_unique<TestDatabase>();
    m_sql = std::make_unique<Sql>(*m_db);
}

void TestDuesTables::cleanupTestCase()
{
    // The reverse of the setup: the attachment goes first, then the database it belongs to.
    m_sql.reset();
    m_db.reset();
}

// ------------------------------------------------------------------ flags and keys

void TestDuesTables::flagRoutines_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<int>("afterSet");
    QTest::addColumn<int>("afterRemove");
    // 7 is binary 111 and the flag 3 is 011, so both bits are present, setting changes nothing,
    // and removing leaves 100, which is 4.
    QTest::newRow("both bits set") << 7 << 3 << true << 7 << 4;
    // 5 is 101, which shares just one bit with 3. A flag of several bits counts as set only when
    // all of them are present, so a plain non-zero test of the masked value would fail here.
    // Setting gives 111 and removing gives 100.
    QTest::newRow("one of two bits") << 5 << 3 << false << 7 << 4;
    // A flag with no bits is trivially contained in any value, so the expected answer is true even
    // for 0.
    QTest::newRow("zero flag") << 0 << 0 << true << 0 << 0;
    // 5 is 101 and doesn't hold bit 2. Removal must mask the bit out and leave 5; subtracting the
    // flag would give 3 and alter unrelated bits.
    QTest::newRow("unset bit is not subtracted") << 5 << 2 << false << 7 << 5;
    QTest::newRow("high bit") << flNSFMustBePaidBit << flNSFMustBePaidBit << true
                              << flNSFMustBePaidBit << 0;
    // The year-end value combines two flags: it contains flCantEdit, and taking that one away must
    // leave exactly flCantUnPay.
    QTest::newRow("year-end applied")
        << cfYearEndApplied << flCantEdit << true << cfYearEndApplied << flCantUnPay;
}

void TestDuesTables::flagRoutines()
{
    QFETCH(int, value);
    QFETCH(int, flag);
    QFETCH(bool, isSet);
    QCOMPARE(IsFlagSet(value, flag), isSet);
    // The setter and the remover change their argument in place, so each gets a fresh copy of the
    // starting value and the two results don't depend on each other.
    int set = value;
    SetFlag(set, flag);
    QTEST(set, "afterSet");
    int removed = value;
    RemoveFlag(removed, flag);
    QTEST(removed, "afterRemove");
}

void TestDuesTables::flagRoutinesOnFields()
{
    // The overloads for fields need a real field on an open dataset with a record being edited.
    // The field is therefore named and attached before the dataset is created, and a record is
    // appended before the first write.
    TClientDataSet ds;
    auto *field = new TIntegerField(&ds);
    field->SetFieldName(QStringLiteral("CONTROL_FLAG"));
    field->SetDataSet(&ds);
    ds.CreateDataSet();
    ds.Append();
    SetFlag(field, flAllowPartial);
    QCOMPARE(field->AsInteger(), flAllowPartial);
    SetFlag(field, flPriorityPayment);
    // This flag was not set, so its removal must leave the two earlier ones untouched.
    RemoveFlag(field, flCantDelete);
    QCOMPARE(field->AsInteger(), flAllowPartial | flPriorityPayment);
    RemoveFlag(field, flAllowPartial);
    QCOMPARE(field->AsInteger(), flPriorityPayment);
    // Removing a flag from a NULL field must write a plain 0. The check for not NULL below is
    // needed because AsInteger alone could not tell the two apart.
    field->Clear();
    RemoveFlag(field, flPriorityPayment);
    QCOMPARE(field->AsInteger(), 0);
    QVERIFY(!field->IsNull());
}

void TestDuesTables::keySources()
{
    // The key procedures and the client's generator of the same key share one series.
    Sql &sql = *m_sql;
    // The three draws must be consecutive, for example 41, 42 and 43. This holds only while
    // nothing else takes a key between them; a gap or a repeat would mean the procedure and the
    // generator count separately.
    const int first = sql.next(QStringLiteral("GENERATE_CHARGE_TABLE_ID"));
    const int viaGenerator =
        sql.value(QStringLiteral("SELECT GEN_ID(CHARGE_TABLE_ID, 1) FROM RDB$DATABASE")).toInt();
    QCOMPARE(viaGenerator, first + 1);
    QCOMPARE(sql.next(QStringLiteral("GENERATE_CHARGE_TABLE_ID")), first + 2);
    for (const char *procedure : {"GENERATE_TRANS_BATCH_TABLE_ID", "GENERATE_TRANSACTION_TABLE_ID",
                                  "GENERATE_DEPOSIT_NUMBER", "GENERATE_MEMBER_ACTIVITY_ID"}) {
        // The first draw is kept so that the second can be compared with it. Only the step of one
        // is checked, as earlier tests or fixtures may have moved the starting point.
        const int a = sql.next(QString::fromLatin1(procedure));
        QVERIFY2(a > 0 && sql.next(QString::fromLatin1(procedure)) == a + 1, procedure);
    }
    // Hidden-audit keys only go down from 0.
    const int hidden =
        sql.value(QStringLiteral("SELECT GEN_ID(TRANSACTION_TABLE_ID_GEN, -1) FROM RDB$DATABASE"))
            .toInt();
    // Negative keys from this separate generator can't meet the positive ones that the ordinary
    // transaction key procedure hands out.
    QVERIFY(hidden < 0);
}

void TestDuesTables::generatorNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sequence");
    // The prefix is dropped and the letter case doesn't matter: the mixed-case name becomes the
    // plain upper-case sequence name.
    QTest::newRow("charge") << "Gen_Charge_Table_Id"
                            << "CHARGE_TABLE_ID";
    QTest::newRow("charge batch") << "GEN_CHARGE_BATCH_TABLE_ID"
                                  << "CHARGE_BATCH_TABLE_ID";
    QTest::newRow("activity") << "GEN_MEMBER_ACTIVITY_TABLE_ID"
                              << "MEMBER_ACTIVITY_TABLE_ID";
    // Hidden payments and hidden transactions draw from one sequence, so the payment name has to
    // map to the transaction name and not merely lose a prefix.
    QTest::newRow("hidden payment") << "PAYMENT_TABLE_ID_GEN"
                                    << "TRANSACTION_TABLE_ID_GEN";
    QTest::newRow("hidden transaction") << "transaction_table_id_gen"
                                        << "TRANSACTION_TABLE_ID_GEN";
    // A name with no special form comes back unchanged.
    QTest::newRow("other") << "RECEIPT_NUMBER"
                           << "RECEIPT_NUMBER";
    // The empty expected sequence is this table's sign for "must throw". Text that isn't a plain
    // identifier has to be refused rather than passed on as a generator name.
    QTest::newRow("not a name") << "X,1) FROM RDB$DATABASE; --"
                                << "";
}

void TestDuesTables::generatorNames()
{
    QFETCH(QString, name);
    QFETCH(QString, sequence);
    if (sequence.isEmpty())
        QVERIFY_THROWS_EXCEPTION(Exception, dues::CanonicalGeneratorName(name));
    else
        QCOMPARE(dues::CanonicalGeneratorName(name), sequence);
}

void TestDuesTables::writerStoresTinyAmountsAsZeroAndDateZeroAsNull()
{
    Sql &sql = *m_sql;
    addMember(sql, 900);
    facadetest::Connected c(*m_db);
    TzbvSQLWriterDataset ds;
    // Names the field, attaches it to the dataset and returns it as the base type, so that each
    // field below can be created and registered in one expression.
    auto add = [&](TField *f, const char *name) {
        f->SetFieldName(QString::fromLatin1(name));
        f->SetDataSet(&ds);
        return f;
    };
    TField *id = add(new TIntegerField(&ds), "CHARGE_TABLE_ID");
    TField *member = add(new TIntegerField(&ds), "MEMBER_TABLE_ID");
    TField *code = add(new TStringField(&ds), "CHARGE_CODE");
    TField *amount = add(new TCurrencyField(&ds), "CHARGE_AMOUNT");
    TField *period = add(new TDateTimeField(&ds), "CHARGE_PERIOD");
    TzbvCustomSQLWriter *w = ds.SQLWriter();
    w->SetDBName(QStringLiteral("Tallyhall32Q"));
    w->SetTableName(QStringLiteral("CHARGE"));
    w->SetUseZBVDefaults(false);
    w->Clear();
    // Both calls clear the writer before the row is filled, so the insert carries only the five
    // fields set below.
    w->ClearAllFieldValues();
    const int key = sql.next(QStringLiteral("GENERATE_CHARGE_TABLE_ID"));
    w->SetField(id, key, false);
    w->SetField(member, 900, false);
    w->SetField(code, QStringLiteral("A"));
    // 0.0004 is below a tenth of a cent and must be read back as exactly zero.
    w->SetCurrencyField(amount, dec("0.0004"));
    // Day zero of TDateTime is 30 December 1899. It stands for "no date" here, so the column must
    // end up NULL and not hold that day.
    w->SetField(period, TDateTime(0));
    QVERIFY(w->Insert());
    const auto rows = sql.rows(
        QStringLiteral("SELECT CHARGE_AMOUNT, CHARGE_PERIOD FROM CHARGE WHERE CHARGE_TABLE_ID = ?"),
        {key});
    // The row count is checked before indexing, so a failed insert shows up as a failed comparison
    // and not as a read past the end.
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0][0].toDecimal(), Decimal());
    QVERIFY(rows[0][1].isNull());
    // The column keeps two decimals whatever the client sends.
    sql.exec(QStringLiteral("UPDATE CHARGE SET CHARGE_AMOUNT = ? WHERE CHARGE_TABLE_ID = ?"),
             {dec("-12.3456"), key});
    // -12.3456 rounded to cents is -12.35; cutting off the extra digits would have given -12.34.
    QCOMPARE(sql.value(QStringLiteral("SELECT CHARGE_AMOUNT FROM CHARGE WHERE CHARGE_TABLE_ID = ?"),
                       {key})
                 .toDecimal(),
             dec("-12.35"));
    // The database is shared with the tests that follow, so the charge is taken out again. The
    // member row stays.
    sql.exec(QStringLiteral("DELETE FROM CHARGE WHERE MEMBER_TABLE_ID = 900"));
}

// ------------------------------------------------------------------ the charge status

std::map<QString, Status> TestDuesTables::storedStatus(int member)
{
    // Reads the table that the triggers maintain. A code without a row there has no entry in the
    // map, which callers use to tell "no row" from a row of zeros.
    std::map<QString, Status> out;
    for (const auto &r :
         m_sql->rows(QStringLiteral("SELECT CHARGE_CODE, CHARGE_BALANCE, "
                                    "LY_BALANCE, YTD_OWED FROM "
                                    "MEMBER_CHARGE_STATUS WHERE MEMBER_TABLE_ID = ?"),
                     {member}))
        out[r[0].toString()] = {r[1].toDecimal(), r[2].toDecimal(), r[3].toDecimal()};
    return out;
}

// Gets the same three figures from the procedure that works them out from the charges, in the same
// shape as storedStatus, so both can be held against the model. With NULL as its second argument
// the procedure has to return every code the model expects.
std::map<QString, Status> TestDuesTables::calculatedStatus(int member)
{
    std::map<QString, Status> out;
    for (const auto &r : m_sql->rows(QStringLiteral("SELECT CODE, CHARGE_BALANCE, LY_BALANCE, "
                                                    "YTD_OWED FROM CALC_MEMBER_CHARGE_STATUS(?, "
                                                    "NULL)"),
                                     {member}))
        out[r[0].toString()] = {r[1].toDecimal(), r[2].toDecimal(), r[3].toDecimal()};
    return out;
}

// Both queries list their columns in the same order and sort by code, because the caller compares
// the two results row by row and value by value.
std::vector<std::vector<fb::Value>> TestDuesTables::statusDetails(int member, bool stored)
{
    return m_sql->rows(
        stored ? QStringLiteral("SELECT CHARGE_CODE, CHARGE_THRU_DATE, PAID_THRU_DATE, "
                                "LAST_PAYMENT_WAIVER FROM MEMBER_CHARGE_STATUS WHERE "
                                "MEMBER_TABLE_ID = ? ORDER BY 1")
               : QStringLiteral("SELECT CODE, CHARGE_THRU_DATE, PAID_THRU_DATE, "
                                "LAST_PAYMENT_WAIVER FROM CALC_MEMBER_CHARGE_STATUS(?, NULL) "
                                "ORDER BY 1"),
        {member});
}

// Makes 160 random writes, applies each to the database and to the model, and after each one
// compares every member's stored status, calculated status, summary and history. Checking at every
// step points to the write that caused a difference instead of only showing that the end state is
// wrong.
void TestDuesTables::chargeStatusFollowsEveryWrite()
{
    // Setting the variable to a logged seed repeats the same choices. Text that isn't a number
    // becomes seed 0, while an empty or unset variable takes the clock.
    const QByteArray seedText = qgetenv("TH_TEST_SEED");
    const quint32 seed =
        seedText.isEmpty() ? quint32(QDateTime::currentMSecsSinceEpoch()) : seedText.toUInt();
    QRandomGenerator rng(seed);
    // In the log up front, so an exception that ends the test still names its seed.
    qInfo("chargeStatusFollowsEveryWrite: seed %u (TH_TEST_SEED)", seed);
    Sql &sql = *m_sql;
    Model model;

    // Five members and four codes give only twenty combinations for up to 160 steps, so rows often
    // share a status row, which is where wrong increments would show.
    const std::vector<int> members{101, 102, 103, 104, 105};
    for (int m : members)
        addMember(sql, m);
    const QStringList codes{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("4")};
    const int batch = addBatch(sql);
    std::vector<int> transactions;

    // The list must not be empty, since there is no element to return then. Members and codes are
    // fixed lists; uses on the transactions check for empty first.
    auto pick = [&](const auto &list) { return list[rng.bounded(int(list.size()))]; };
    auto amount = [&]() {
        // Mostly cents; now and then four decimals or less than a tenth of a cent, which the
        // column stores rounded to the cent.
        const int kind = rng.bounded(10);
        // One raw unit is 0.0001 and the upper bound is excluded, so this gives 0.0001 to 0.0009,
        // which the column stores as 0.00. The row exists but adds nothing to any balance.
        if (kind == 0)
            return Decimal::fromRaw(rng.bounded(1, 10));
        // Four decimals, from 0.0001 to 499.9999.
        if (kind == 1)
            return Decimal::fromRaw(rng.bounded(1, 5000000));
        // A hundred raw units make a cent, so this gives whole cents from 0.01 to 499.99.
        return Decimal::fromRaw(qint64(rng.bounded(1, 50000)) * 100);
    };
    auto date = [&]() {
        // Half the rows fall in last year and half in this one, to exercise both sides of the year
        // boundary. The day stops at 28 so that it is valid in every month.
        return QDateTime(QDate(thisYear() - rng.bounded(2), rng.bounded(1, 13), rng.bounded(1, 29)),
                         QTime(9, 0));
    };
    // Returns the key of a random charge, or nothing when there are none. The update and delete
    // steps use the result without asking, because they are drawn only while at least six charges
    // exist.
    auto someCharge = [&]() -> std::optional<int> {
        if (model.charges.empty())
            return std::nullopt;
        auto it = model.charges.begin();
        std::advance(it, rng.bounded(int(model.charges.size())));
        return it->first;
    };
    // Records a row in the model as the column will hold it. Rounding must happen for each row
    // before adding up: two rows of 0.0040 count 0.00 together, while rounding their sum of 0.0080
    // would give 0.01.
    auto remember = [&](int id, const TableChargeRow &c) {
        model.charges[id] = {c.member,  c.code,        c.origin,     c.amount.roundedHalfEven(2),
                             c.applied, c.transaction, c.date.date()};
    };

    QString step;
    for (int i = 0; i < 160; ++i) {
        // With fewer than six charges only the three inserting steps can be drawn. This fills the
        // table at the start, refills it after deletions, and guarantees that steps 3 to 6 find a
        // charge.
        const int op = model.charges.size() < 6 ? rng.bounded(3) : rng.bounded(9);
        switch (op) {
        case 0: { // a ledger debt
            TableChargeRow c;
            c.member = pick(members);
            c.code = pick(codes);
            c.amount = -amount();
            c.date = date();
            // Two months past the charge date, so the status has thru dates to derive and the
            // comparison of dates has something to catch.
            c.paidThru = c.date.addMonths(2);
            remember(addCharge(sql, c), c);
            step = QStringLiteral("ledger debt");
            break;
        }
        case 1: { // an open item
            TableChargeRow c;
            c.member = pick(members);
            c.code = pick(codes);
            c.origin = 'O';
            c.amount = amount();
            c.date = date();
            // About half the items are tied to a transaction once there is one. Voiding that
            // transaction must then drop the item as well. The transaction is picked freely, so it
            // may belong to a different member than the item.
            if (!transactions.empty() && rng.bounded(2))
                c.transaction = pick(transactions);
            remember(addCharge(sql, c), c);
            step = QStringLiteral("open item");
            break;
        }
        case 2: { // a payment or waiver with its lines
            const int member = pick(members);
            const bool waiver = rng.bounded(4) == 0;
            const Decimal total = amount();
            const QDateTime when = date();
            const int t = addTransaction(sql, member, batch, waiver ? "W" : "P", total, when);
            transactions.push_back(t);
            // Entered as standing at once, so that every known transaction has a mark for the void
            // step to flip.
            model.voided[t] = false;
            // One or two lines, as the upper bound is excluded.
            const int lines = rng.bounded(1, 3);
            for (int l = 0; l < lines; ++l) {
                TableChargeRow c;
                c.member = member;
                c.code = pick(codes);
                // The first line takes the whole sum and a second one gets an amount of its own,
                // so the lines need not add up to the payment. That is fine here, because the
                // status is built from the charge lines.
                c.amount = l == 0 ? total : amount();
                c.applied = true;
                c.transaction = t;
                // A waiver has no PAYMENT row, so its lines must leave the payment empty.
                if (!waiver)
                    c.payment = t;
                c.date = when;
                c.paidThru = when.addMonths(3);
                remember(addCharge(sql, c), c);
            }
            step = QStringLiteral("payment");
            break;
        }
        case 3: { // a new amount
            const int id = *someCharge();
            ModelCharge &c = model.charges[id];
            // An open item keeps a positive amount. A ledger row may change sign, which turns a
            // payment into a debt or back and must move the owed figure as well as the balance.
            const Decimal a = c.origin == 'O' ? amount() : (rng.bounded(2) ? amount() : -amount());
            sql.exec(
                QStringLiteral("UPDATE CHARGE SET CHARGE_AMOUNT = ? WHERE CHARGE_TABLE_ID = ?"),
                {a, id});
            c.amount = a.roundedHalfEven(2);
            step = QStringLiteral("amount of %1").arg(id);
            break;
        }
        case 4: { // settle or reopen an item, paid by a payment or from the credit balance
            const int id = *someCharge();
            ModelCharge &c = model.charges[id];
            // Applies to ledger rows too. For those the model expects no change in the figures,
            // since the settled mark only matters for an open item.
            c.applied = !c.applied;
            sql.exec(QStringLiteral("UPDATE CHARGE SET APPLIED = ?, PAYMENT_TABLE_ID = ? "
                                    "WHERE CHARGE_TABLE_ID = ?"),
                     {c.applied ? "T" : "F",
                      c.applied ? fb::Value(transactions.empty() ? -2 : pick(transactions))
                                : fb::Value(),
                      id});
            step = QStringLiteral("applied of %1").arg(id);
            break;
        }
        case 5: { // to another member, code or both
            const int id = *someCharge();
            ModelCharge &c = model.charges[id];
            // The new member may be the old one, and the code changes half the time. When the old
            // pairing loses its last row, the model has no entry for it any more, so the stored
            // status row must disappear as well.
            c.member = pick(members);
            if (rng.bounded(2))
                c.code = pick(codes);
            sql.exec(QStringLiteral("UPDATE CHARGE SET MEMBER_TABLE_ID = ?, CHARGE_CODE = ? "
                                    "WHERE CHARGE_TABLE_ID = ?"),
                     {c.member, c.code, id});
            step = QStringLiteral("move of %1").arg(id);
            break;
        }
        case 6: { // removed
            const int id = *someCharge();
            sql.exec(QStringLiteral("EXECUTE PROCEDURE DELETE_THIS_CHARGE(?)"), {id});
            // Once the last charge of a code is gone the model expects no status row at all,
            // unlike a void, which leaves a row of zeros.
            model.charges.erase(id);
            step = QStringLiteral("delete of %1").arg(id);
            break;
        }
        case 7:
        case 8: { // a void, or its undoing
            // Nothing was written, so the loop goes straight on to the next step and skips the
            // comparison; inside a switch, continue still belongs to the loop.
            if (transactions.empty())
                continue;
            // Only the void mark is flipped and the adjustment code stays as it was, so the status
            // has to follow the mark by itself. A second pick of the same transaction must bring
            // all its rows back.
            const int t = pick(transactions);
            model.voided[t] = !model.voided[t];
            sql.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = ? "
                                    "WHERE TRANSACTION_TABLE_ID = ?"),
                     {model.voided[t] ? "T" : "F", t});
            step = QStringLiteral("void of %1").arg(t);
            break;
        }
        }

        // All members are checked, not just the one written to. A move touches two of them, and a
        // void can reach open items of members other than the payer.
        for (int m : members) {
            const auto expected = model.statusOf(m);
            const auto stored = storedStatus(m);
            const auto calculated = calculatedStatus(m);
            const QString where = QStringLiteral("seed %1 (TH_TEST_SEED), step %2: %3, member %4")
                                      .arg(seed)
                                      .arg(i)
                                      .arg(step)
                                      .arg(m);
            // The sizes are compared first, because the loop below walks only the expected codes
            // and would not notice a stored row too many.
            QVERIFY2(stored.size() == expected.size(), qPrintable(where));
            for (const auto &[code, want] : expected) {
                const QString at = where + QStringLiteral(", code ") + code;
                // Checked before the lookup, so that a missing row is reported with its seed and
                // step and doesn't end the test with an exception.
                QVERIFY2(stored.count(code), qPrintable(at));
                QVERIFY2(stored.at(code) == want,
                         qPrintable(at + QStringLiteral(": stored ") + text(stored.at(code)) +
                                    QStringLiteral(", expected ") + text(want)));
                QVERIFY2(calculated.at(code) == want, qPrintable(at));
            }
            // Covers what the model leaves out, the thru dates and the waiver mark. Whole row
            // lists are compared, so this also fails if the procedure returns a code that the
            // table lacks.
            QVERIFY2(statusDetails(m, true) == statusDetails(m, false),
                     qPrintable(where + QStringLiteral(": dates or waiver mark")));
            const auto summary =
                sql.records(QStringLiteral("SELECT * FROM GET_MEMBER_CHARGE_STATUS(?)"), {m});
            // One row is expected even for a member who has no charges yet, as is the case for
            // most of them after the first step.
            QVERIFY2(summary.size() == 1, qPrintable(where));
            // The summary has a fixed column for each code, so a code without a status is expected
            // as zero there and not as missing.
            auto balanceOf = [&](const char *c) {
                const auto it = expected.find(QString::fromLatin1(c));
                return it == expected.end() ? Decimal() : it->second.balance;
            };
            QVERIFY2(
                summary[0].at(QStringLiteral("DUES_BALANCE")).toDecimal() == balanceOf("A") &&
                    summary[0].at(QStringLiteral("LATE_FEE_BALANCE")).toDecimal() ==
                        balanceOf("1") &&
                    summary[0].at(QStringLiteral("INIT_BALANCE")).toDecimal() == balanceOf("2") &&
                    summary[0].at(QStringLiteral("PERMIT_BALANCE")).toDecimal() == balanceOf("4"),
                qPrintable(where));
            // The history's running dues balance ends where the status stands.
            const auto history = sql.rows(
                QStringLiteral("SELECT DUES_BALANCE FROM GET_SORTED_PAYMENT_HISTORY(?)"), {m});
            // A member without any rows has an empty history, which has no last balance to
            // compare.
            if (!history.empty())
                QVERIFY2(history.back()[0].toDecimal() == balanceOf("A"),
                         qPrintable(where + QStringLiteral(": history ends at ") +
                                    history.back()[0].toDecimal().toString(2)));
        }
    }
    // The recalculation rebuilds what the triggers keep.
    const auto before = storedStatus(members.front());
    // Spoils every member's stored balance on purpose, so the comparison below can only succeed if
    // the recalculation really rewrites the rows.
    sql.exec(QStringLiteral("UPDATE MEMBER_CHARGE_STATUS SET CHARGE_BALANCE = 999"));
    sql.exec(QStringLiteral("EXECUTE PROCEDURE RECALC_ALL_MEMBER_CHARGE_STATUS"));
    QVERIFY(storedStatus(members.front()) == before);
}

// ------------------------------------------------------------------ closed batches

void TestDuesTables::closedBatchWrites_data()
{
    Sql &sql = *m_sql;
    // The fixture is built in the data function because the statements below need its real keys in
    // their text. The zero key doubles as "not built yet".
    if (!m_closedBatch) {
        addMember(sql, 300);
        addMember(sql, 301, "7");
        m_openBatch = addBatch(sql);
        m_closedBatch = addBatch(sql);
        // The transaction and its line must go in while the batch is still open; the update
        // further down then closes it. In the opposite order the fixture itself would be refused.
        m_closedTrans = addTransaction(sql, 300, m_closedBatch, "P", dec("50"), tableAt(2024, 5, 1));
        TableChargeRow line;
        line.member = 300;
        line.amount = dec("50");
        line.applied = true;
        line.transaction = m_closedTrans;
        line.payment = m_closedTrans;
        line.date = tableAt(2024, 5, 1);
        m_closedLine = addCharge(sql, line);
        sql.exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T', "
                                "RECONCILE_DATE = CURRENT_TIMESTAMP "
                                "WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                 {m_closedBatch});
        // Inserted closed from the start. Its type MEM is what should exempt it from the rule that
        // closed batches take no transactions.
        m_memBatch = addBatch(sql, "MEM", true);
    }
    // The keys are turned into text because the test hands each statement to refusal, which takes
    // no parameters.
    const QString cb = QString::number(m_closedBatch), ob = QString::number(m_openBatch),
                  mb = QString::number(m_memBatch), ct = QString::number(m_closedTrans),
                  cl = QString::number(m_closedLine);
    auto insertTransaction = [](const QString &batch) {
        return QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                              "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID) VALUES "
                              "(GEN_ID(TRANSACTION_TABLE_ID, 1), 300, %1)")
            .arg(batch);
    };
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    // Each statement runs in a transaction that is not committed, so the rows don't affect one
    // another: the line deleted by one of them is still there for the next.
    QTest::newRow("transaction into a closed batch") << insertTransaction(cb) << true;
    QTest::newRow("transaction into an open batch") << insertTransaction(ob) << false;
    QTest::newRow("transaction into a hidden-audit batch") << insertTransaction(mb) << false;
    // No batch has the key -99, so there is nothing to be closed and the insert must pass.
    QTest::newRow("transaction of a waiver (no batch row)") << insertTransaction("-99") << false;
    QTest::newRow("payment line into a closed batch")
        << QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                          "CHARGE_AMOUNT, APPLIED, TRANSACTION_TABLE_ID) VALUES "
                          "(GEN_ID(CHARGE_TABLE_ID, 1), 300, '2', 5, 'T', %1)")
               .arg(ct)
        << true;
    // Differs from the refused line above only in its origin and its settled mark. An unsettled
    // open item is a debt and not part of the money received, so it may still be added to the
    // closed transaction.
    QTest::newRow("open item of a closed batch's transaction")
        << QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                          "CHARGE_AMOUNT, APPLIED, TRANSACTION_TABLE_ID, CHARGE_ORIGIN) VALUES "
                          "(GEN_ID(CHARGE_TABLE_ID, 1), 300, '2', 5, 'F', %1, 'O')")
               .arg(ct)
        << false;
    QTest::newRow("payment amount")
        << QStringLiteral("UPDATE PAYMENT SET PAYMENT_AMOUNT = 60 WHERE PAYMENT_TABLE_ID = %1")
               .arg(ct)
        << true;
    QTest::newRow("line amount")
        << QStringLiteral("UPDATE CHARGE SET CHARGE_AMOUNT = 60 WHERE CHARGE_TABLE_ID = %1").arg(cl)
        << true;
    // Clearing the transaction would take the line out of the closed batch just as deleting it
    // would, so it is refused as well.
    QTest::newRow("line moved to another transaction")
        << QStringLiteral(
               "UPDATE CHARGE SET TRANSACTION_TABLE_ID = NULL WHERE CHARGE_TABLE_ID = %1")
               .arg(cl)
        << true;
    // The target batch is open. The refusal therefore has to come from the batch the transaction
    // leaves.
    QTest::newRow("transaction moved out")
        << QStringLiteral("UPDATE MEMBER_TRANSACTION SET TRANSACTION_BATCH_TABLE_ID = %1 "
                          "WHERE TRANSACTION_TABLE_ID = %2")
               .arg(ob, ct)
        << true;
    QTest::newRow("transaction deleted")
        << QStringLiteral("DELETE FROM MEMBER_TRANSACTION WHERE TRANSACTION_TABLE_ID = %1").arg(ct)
        << true;
    QTest::newRow("payment deleted")
        << QStringLiteral("DELETE FROM PAYMENT WHERE PAYMENT_TABLE_ID = %1").arg(ct) << true;
    // Goes through the procedure to show that the rule also holds for a delete made there and not
    // just for direct statements.
    QTest::newRow("line deleted")
        << QStringLiteral("EXECUTE PROCEDURE DELETE_THIS_CHARGE(%1)").arg(cl) << true;
    // Voiding stays possible after closing: the update touches the void mark, the adjustment code
    // and the edit stamp, but neither the amount nor the batch.
    QTest::newRow("void")
        << QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', ADJUSTMENT_CODE = 'V', "
                          "LAST_EDIT_USER = 'CLERK', LAST_EDIT_DATE = CURRENT_TIMESTAMP "
                          "WHERE TRANSACTION_TABLE_ID = %1")
               .arg(ct)
        << false;
    QTest::newRow("void details")
        << QStringLiteral("INSERT INTO PAYMENT_OTHER (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                          "VOIDED_BY, DATE_VOID_ADJUST) VALUES (%1, %1, 'CLERK', "
                          "CURRENT_TIMESTAMP)")
               .arg(ct)
        << false;
    // Unlike the payment amount above, the credit and the applied mark may still change, since
    // they say how the money was used and not how much came in.
    QTest::newRow("applier's payment columns")
        << QStringLiteral("UPDATE PAYMENT SET CREDIT_AMOUNT = 0, APPLIED = 'T' "
                          "WHERE PAYMENT_TABLE_ID = %1")
               .arg(ct)
        << false;
    QTest::newRow("applier's charge columns")
        << QStringLiteral("UPDATE CHARGE SET APPLIED = 'F', PAYMENT_TABLE_ID = -2, "
                          "CHARGE_BALANCE = 1 WHERE CHARGE_TABLE_ID = %1")
               .arg(cl)
        << false;
    // The transfer changes the member of a transaction in a closed batch but leaves it in that
    // batch, and is expected to pass.
    QTest::newRow("transfer of a closed payment")
        << QStringLiteral("EXECUTE PROCEDURE TRANSFER_MEMBER_TRANSACTION(%1, 300, 301, '1', '7')")
               .arg(ct)
        << false;
}

void TestDuesTables::closedBatchWrites()
{
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    const QString message = m_sql->refusal(statement);
    // A refusal must name the closed batch. Any other error, such as a misspelled column, would
    // also give a message, and must not pass for the rule at work.
    if (refused)
        QVERIFY2(message.contains(QStringLiteral("Batch %1 is closed").arg(m_closedBatch)),
                 qPrintable(message.isEmpty() ? QStringLiteral("accepted") : message));
    else
        QVERIFY2(message.isEmpty(), qPrintable(message));
}

// ------------------------------------------------------------------ procedures

void TestDuesTables::memberChargeStatusAndHistory()
{
    // Builds one small account by hand, with figures that can be added up on paper, and checks the
    // summary and the payment history against it.
    Sql &sql = *m_sql;
    const int ly = thisYear() - 1;
    addMember(sql, 400);
    const int batch = addBatch(sql);
    TableChargeRow debt;
    debt.member = 400;
    debt.amount = dec("-100");
    debt.date = tableAt(ly, 3, 31);
    debt.paidThru = tableAt(ly, 3, 31);
    addCharge(sql, debt);
    // The same struct is reused for this year's dues; only the amount and the two dates change.
    // Its thru date of 31 March this year is the one expected later as the end of the charged
    // period.
    debt.amount = dec("-30");
    debt.date = tableAt(thisYear(), 1, 2);
    debt.paidThru = tableAt(thisYear(), 3, 31);
    const int thisYearsDues = addCharge(sql, debt);
    TableChargeRow permit;
    permit.member = 400;
    permit.code = QStringLiteral("4");
    permit.origin = 'O';
    // An open item, so its positive 25 must show up as a permit balance of -25.
    permit.amount = dec("25");
    permit.date = tableAt(ly, 6, 1);
    addCharge(sql, permit);

    // A check-off payment last year, paying 80 of dues.
    const int dco = addTransaction(sql, 400, batch, "P", dec("80"), tableAt(ly, 6, 15), "DCKO");
    TableChargeRow line;
    line.member = 400;
    line.amount = dec("80");
    line.applied = true;
    line.transaction = dco;
    line.payment = dco;
    line.date = tableAt(ly, 6, 15);
    line.paidThru = tableAt(ly, 12, 31);
    const int dcoLine = addCharge(sql, line);
    // A voided cash payment: counts nothing.
    const int voided = addTransaction(sql, 400, batch, "P", dec("10"), tableAt(ly, 7, 1));
    line.amount = dec("10");
    line.transaction = voided;
    line.payment = voided;
    line.date = tableAt(ly, 7, 1);
    // Deliberately later than the thru date of the standing payment. If the voided payment were
    // counted, the paid-thru check below would find 30 June of this year instead of 31 December of
    // last year.
    line.paidThru = tableAt(thisYear(), 6, 30);
    addCharge(sql, line);
    sql.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' "
                            "WHERE TRANSACTION_TABLE_ID = ?"),
             {voided});

    const auto s = sql.records(QStringLiteral("SELECT * FROM GET_MEMBER_CHARGE_STATUS(400)")).at(0);
    QCOMPARE(s.at(QStringLiteral("MEMBER_TABLE_ID")).toInt(), 400);
    // -100 and -30 charged plus 80 paid gives -50. Last year's part is -100 + 80 = -20, and this
    // year's debt is 30. The voided 10 would have made the first two -40 and -10.
    QCOMPARE(s.at(QStringLiteral("DUES_BALANCE")).toDecimal(), dec("-50"));
    QCOMPARE(s.at(QStringLiteral("PERMIT_BALANCE")).toDecimal(), dec("-25"));
    QCOMPARE(s.at(QStringLiteral("DUES_LY_BALANCE")).toDecimal(), dec("-20"));
    QCOMPARE(s.at(QStringLiteral("YTD_DUES_OWED")).toDecimal(), dec("30"));
    QCOMPARE(s.at(QStringLiteral("LAST_YEAR_DUES_OWED")).toDecimal(), dec("100"));
    QCOMPARE(s.at(QStringLiteral("LAST_YEAR_DCO_DUES_PAID")).toDecimal(), dec("80"));
    // The only payment last year that wasn't check-off is the voided 10, so zero is expected here.
    QCOMPARE(s.at(QStringLiteral("LAST_YEAR_NON_DCO_DUES_PAID")).toDecimal(), Decimal());
    QCOMPARE(s.at(QStringLiteral("DUES_CHARGE_THRU_DATE")).toDateTime().date(),
             QDate(thisYear(), 3, 31));
    QCOMPARE(s.at(QStringLiteral("GOOD_STANDING")).toString(), QStringLiteral("F"));
    // Paid through what the last payment that stands paid; the voided one does not count.
    QCOMPARE(sql.value(QStringLiteral("SELECT PAID_THRU_DATE FROM MEMBER_CHARGE_STATUS WHERE "
                                      "MEMBER_TABLE_ID = 400 AND CHARGE_CODE = 'A'"))
                 .toDateTime()
                 .date(),
             QDate(ly, 12, 31));

    // The columns the member window reads, in date order with the dues balance after each row.
    const auto h = sql.records(
        QStringLiteral("SELECT PH.*, COALESCE(PTC.DESCRIPTION, PH.PAYMENT_TYPE_CODE) AS "
                       "PAYMENT_TYPE FROM GET_SORTED_PAYMENT_HISTORY(400) PH LEFT JOIN "
                       "PAYMENT_TYPE PTC ON PH.PAYMENT_TYPE_CODE = PTC.PAYMENT_TYPE_CODE"));
    // A missing label is reported by name, so a renamed or dropped procedure column is easy to
    // find.
    for (const char *column : {"PORT_CODE",
                               "ADJUSTMENT_CODE",
                               "TRANSACTION_DATE",
                               "RECONCILE_DATE",
                               "DUES_AMOUNT",
                               "DUES_PAID_THRU_DATE",
                               "DUES_PAID_FROM_DATE",
                               "DCO_AMOUNT",
                               "INITIATION_FEE_AMOUNT",
                               "LATE_FEE_AMOUNT",
                               "OTHER_AMOUNT",
                               "TOTAL_PAYMENT_AMOUNT",
                               "RECEIPT_NUMBER",
                               "PAYMENT_TYPE_CODE",
                               "USER_CODE",
                               "CHECK_NUMBER",
                               "VOIDED",
                               "PAYMENT_NOTE",
                               "TRANSACTION_TABLE_ID",
                               "TRANSACTION_BATCH_TABLE_ID",
                               "MEMBER_TABLE_ID",
                               "PAYMENT_TABLE_ID",
                               "RECONCILED",
                               "MEMBER_DIVISION_CODE",
                               "DUES_BALANCE",
                               "DEPOSIT_DATE",
                               "TRANSACTION_NUMBER",
                               "DEPOSIT_NUMBER",
                               "DUES_CHARGE_TABLE_ID",
                               "EFFECTIVE_DATE",
                               "EMPLOYER_NAME",
                               "LAST_DCO_BALANCE_CTID",
                               "SECONDARY_ORDER_BY",
                               "PERMIT_AMOUNT",
                               "PERMIT_EXPIRE_DATE",
                               "DCKO_PAY_PERIOD_START",
                               "DCKO_PAY_PERIOD_END",
                               "PAYMENT_TYPE"})
        QVERIFY2(h.at(0).count(QString::fromLatin1(column)), column);
    QStringList kinds;
    QStringList balances;
    for (const auto &r : h) {
        kinds << r.at(QStringLiteral("ADJUSTMENT_CODE")).toString();
        balances << r.at(QStringLiteral("DUES_BALANCE")).toDecimal().toString(2);
    }
    // The order is by date: the dues of 31 March, the permit of 1 June, the payments of 15 June
    // and 1 July, then this year's dues. The stored adjustment code P reads as PAYMENT here, but
    // as V once the transaction is voided.
    QCOMPARE(kinds, QStringList({"CHARGE", "CHARGE", "PAYMENT", "V", "CHARGE"}));
    // The running dues balance moves only with standing rows of dues. The permit leaves it at
    // -100, the payment of 80 brings it to -20, the voided one changes nothing, and the new charge
    // of 30 ends it at -50.
    QCOMPARE(balances, QStringList({"-100.00", "-100.00", "-20.00", "-20.00", "-50.00"}));
    const auto &paid = h.at(2);
    QCOMPARE(paid.at(QStringLiteral("DUES_AMOUNT")).toDecimal(), dec("80"));
    QCOMPARE(paid.at(QStringLiteral("PAYMENT_TYPE")).toString(), QStringLiteral("Dues check-off"));
    QCOMPARE(paid.at(QStringLiteral("DUES_CHARGE_TABLE_ID")).toInt(), dcoLine);
    // There is just one check-off payment, so its dues line is also the last check-off line.
    QCOMPARE(paid.at(QStringLiteral("LAST_DCO_BALANCE_CTID")).toInt(), dcoLine);
    QCOMPARE(paid.at(QStringLiteral("RECONCILED")).toString(), QStringLiteral("F"));
    QCOMPARE(paid.at(QStringLiteral("EMPLOYER_NAME")).toString(), QStringLiteral("ACME"));
    QCOMPARE(h.at(1).at(QStringLiteral("PERMIT_AMOUNT")).toDecimal(), dec("-25"));
    QCOMPARE(h.at(4).at(QStringLiteral("DUES_CHARGE_TABLE_ID")).toInt(), thisYearsDues);
}

void TestDuesTables::lateFeeOwed_data()
{
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("checkOff");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("fee");
    // The fee is held as text with two decimals because the test compares it with the printed
    // amount. Division, check-off and status are passed to the procedure as arguments; the stored
    // member stays the same for all rows.
    QTest::newRow("active offshore member") << "1"
                                            << "F"
                                            << "A"
                                            << "12.50";
    // The empty check-off text is sent as NULL, which must count as not being on check-off.
    QTest::newRow("probationary") << "1"
                                  << ""
                                  << "P"
                                  << "12.50";
    QTest::newRow("on check-off") << "1"
                                  << "T"
                                  << "A"
                                  << "0.00";
    QTest::newRow("inactive") << "1"
                              << "F"
                              << "I"
                              << "0.00";
    QTest::newRow("other division") << "7"
                                    << "F"
                                    << "A"
                                    << "0.00";
}

void TestDuesTables::lateFeeOwed()
{
    QFETCH(QString, division);
    QFETCH(QString, checkOff);
    QFETCH(QString, status);
    QFETCH(QString, fee);
    Sql &sql = *m_sql;
    // The function runs once for each data row, so the members and charges are added only the
    // first time. Repeating this would add another -12.50 to the fee owed on every run.
    if (!sql.value(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_TABLE_ID = 500"))
             .toInt()) {
        addMember(sql, 500);
        addMember(sql, 501);
        TableChargeRow late;
        late.member = 500;
        late.code = QStringLiteral("1");
        late.amount = dec("-12.50");
        late.date = tableAt(thisYear(), 1, 5);
        addCharge(sql, late);
        // A settled late fee of another member leaves nothing owed.
        late.member = 501;
        // The struct still holds the first member's fee, so origin, amount and settled mark are
        // all replaced. Note the sign: an open item is positive where the ledger debt was
        // negative.
        late.origin = 'O';
        late.amount = dec("12.50");
        late.applied = true;
        addCharge(sql, late);
    }
    const auto r =
        sql.records(QStringLiteral("SELECT * FROM GET_LATE_FEE_OWED(500, ?, ?, ?)"),
                    {division, checkOff.isEmpty() ? fb::Value() : fb::Value(checkOff), status});
    QCOMPARE(r.size(), size_t(1));
    QCOMPARE(r[0].at(QStringLiteral("LATE_FEE_AMOUNT")).toDecimal().toString(2), fee);
    QCOMPARE(r[0].at(QStringLiteral("MEMBER_TABLE_ID")).toInt(), 500);
    // Follows the status alone. A member on check-off or in the other division owes no fee here
    // but still counts as active.
    QCOMPARE(r[0].at(QStringLiteral("ACTIVE_REG")).toString(),
             status == QLatin1String("I") ? QStringLiteral("F") : QStringLiteral("T"));
    QCOMPARE(sql.value(QStringLiteral("SELECT LATE_FEE_AMOUNT FROM GET_LATE_FEE_OWED(501, '1', "
                                      "'F', 'A')"))
                 .toDecimal(),
             Decimal());
}

void TestDuesTables::taxStatement()
{
    Sql &sql = *m_sql;
    // Division 9 is used by this test only, so the query over the whole division at the end sees
    // no members of other tests.
    addMember(sql, 600, "9");
    const int batch = addBatch(sql);
    const int ty = thisYear() - 1;
    // Makes a transaction with a single line of the same amount and returns its key, so that the
    // caller can void it. A waiver's line gets no payment, matching addTransaction, which writes
    // none for it.
    auto pay = [&](const char *code, const char *amount, const QDateTime &when, const char *adj) {
        const int t = addTransaction(sql, 600, batch, adj, dec(amount), when);
        TableChargeRow line;
        line.member = 600;
        line.code = QString::fromLatin1(code);
        line.amount = dec(amount);
        line.applied = true;
        line.transaction = t;
        if (QByteArray(adj) != "W")
            line.payment = t;
        line.date = when;
        addCharge(sql, line);
        return t;
    };
    pay("A", "40", tableAt(ty, 2, 1), "P");
    pay("A", "60", tableAt(ty, 11, 1), "P");
    pay("A", "15", tableAt(ty, 12, 1), "W");    // a waiver pays nothing
    pay("A", "99", tableAt(ty + 1, 1, 1), "P"); // next year
    pay("2", "200", tableAt(ty, 3, 1), "P");
    const int v = pay("4", "70", tableAt(ty, 4, 1), "P");
    sql.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' "
                            "WHERE TRANSACTION_TABLE_ID = ?"),
             {v});
    // There is no column list, so the values must follow the table's column order: member, amount,
    // date.
    sql.exec(QStringLiteral("INSERT INTO MEMBER_VACATION_DUES_PAYMENT VALUES (600, 33.33, ?)"),
             {QDate(ty, 12, 31)});

    const auto one = sql.records(
        QStringLiteral("SELECT * FROM GET_TAX_STATEMENT_DATA('9', ?, 600)"), {tableAt(ty, 12, 31)});
    QCOMPARE(one.size(), size_t(1));
    // 40 + 60 from last year. The waiver of 15 and the 99 dated 1 January of the next year must
    // both be left out.
    QCOMPARE(one[0].at(QStringLiteral("TOTAL_DUES_PAID")).toDecimal(), dec("100"));
    QCOMPARE(one[0].at(QStringLiteral("TOTAL_INITIATION_PAID")).toDecimal(), dec("200"));
    // The only permit payment, 70, was voided.
    QCOMPARE(one[0].at(QStringLiteral("TOTAL_PERMIT_FEES_PAID")).toDecimal(), Decimal());
    QCOMPARE(one[0].at(QStringLiteral("VACATION_DUES_AMT")).toDecimal(), dec("33.33"));
    QCOMPARE(one[0].at(QStringLiteral("TAX_YEAR")).toInt(), ty);
    QCOMPARE(one[0].at(QStringLiteral("YEAR_AFTER")).toInt(), ty + 1);
    QCOMPARE(one[0].at(QStringLiteral("LAST_NAME")).toString(), QStringLiteral("MEMBER600"));
    // The whole division: only members with money in the year.
    addMember(sql, 601, "9");
    // With NULL for the member the procedure covers the division. Member 601 has no payments, so
    // one row is expected, not two.
    QCOMPARE(sql.rows(QStringLiteral("SELECT MEMBER_TABLE_ID FROM GET_TAX_STATEMENT_DATA('9', ?, "
                                     "NULL)"),
                      {tableAt(ty, 12, 31)})
                 .size(),
             size_t(1));
}

void TestDuesTables::transferAndDeleteCharge()
{
    Sql &sql = *m_sql;
    addMember(sql, 700);
    // The receiving member is in division 7, so the transfer has to change the division as well as
    // the member.
    addMember(sql, 701, "7");
    const int batch = addBatch(sql);
    const int t = addTransaction(sql, 700, batch, "P", dec("45"), tableAt(thisYear(), 2, 1));
    TableChargeRow line;
    line.member = 700;
    line.amount = dec("45");
    line.applied = true;
    line.transaction = t;
    line.payment = t;
    line.date = tableAt(thisYear(), 2, 1);
    const int lineId = addCharge(sql, line);
    // The item row carries a member key of its own, which the transfer must change together with
    // the one on the transaction.
    sql.exec(QStringLiteral("INSERT INTO CHARGE_ITEM (CHARGE_TABLE_ID, ITEM_NUMBER, ITEM_AMOUNT, "
                            "MEMBER_TABLE_ID) VALUES (?, 1, 45, 700)"),
             {lineId});
    sql.exec(QStringLiteral("INSERT INTO CHARGE_NOTE VALUES (?, 'moved')"), {lineId});

    sql.exec(QStringLiteral("EXECUTE PROCEDURE TRANSFER_MEMBER_TRANSACTION(?, 700, 701, '1', '7')"),
             {t});
    // The giver had nothing but this line, so the status row must be gone and not stay behind with
    // a zero balance.
    QCOMPARE(storedStatus(700).size(), size_t(0));
    QCOMPARE(storedStatus(701).at(QStringLiteral("A")).balance, dec("45"));
    const auto moved =
        sql.rows(QStringLiteral("SELECT T.MEMBER_TABLE_ID, T.MEMBER_DIVISION_CODE, "
                                "C.CHARGE_SUBCODE, I.MEMBER_TABLE_ID FROM "
                                "MEMBER_TRANSACTION T JOIN CHARGE C ON "
                                "C.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
                                "JOIN CHARGE_ITEM I ON I.CHARGE_TABLE_ID = "
                                "C.CHARGE_TABLE_ID WHERE T.TRANSACTION_TABLE_ID = ?"),
                 {t});
    // One line joined to one item gives exactly one row; more would mean that the transfer had
    // copied rows instead of changing them.
    QCOMPARE(moved.size(), size_t(1));
    QCOMPARE(moved[0][0].toInt(), 701);
    QCOMPARE(moved[0][1].toString(), QStringLiteral("7"));
    // The helpers wrote '1' for both the transaction's division and the charge's subcode, so a '7'
    // in each shows that the procedure updated both tables.
    QCOMPARE(moved[0][2].toString(), QStringLiteral("7"));
    QCOMPARE(moved[0][3].toInt(), 701);
    // A second run with the old member no longer matches and changes nothing.
    QVERIFY(m_sql
                ->refusal(QStringLiteral("EXECUTE PROCEDURE TRANSFER_MEMBER_TRANSACTION(%1, 700, "
                                         "701, '1', '7')")
                              .arg(t))
                .contains(QStringLiteral("does not belong to member 700")));

    sql.exec(QStringLiteral("EXECUTE PROCEDURE DELETE_THIS_CHARGE(?)"), {lineId});
    // Adds the two counts, so a single zero proves that neither the item nor the note outlived the
    // charge.
    QCOMPARE(sql.value(QStringLiteral("SELECT (SELECT COUNT(*) FROM CHARGE_ITEM WHERE "
                                      "CHARGE_TABLE_ID = ?) + (SELECT COUNT(*) FROM CHARGE_NOTE "
                                      "WHERE CHARGE_TABLE_ID = ?) FROM RDB$DATABASE"),
                       {lineId, lineId})
                 .toInt(),
             0);
    QCOMPARE(storedStatus(701).size(), size_t(0));
}

// The guiless form starts the tests with a QCoreApplication, so no display is needed. The moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDuesTables)
#include "tst_dues_tables.moc"
