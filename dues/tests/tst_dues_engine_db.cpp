// The engine's procedures on a real database: the formula row in force for a period, the
// look-up amount, the bounds, every item of a code at once, one month's dues and the
// duplicate-charge test; the engine's generic item calc and all-items query on them.

#include "data/tests/FacadeTestSupport.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using facadetest::Connected;
using testsupport::TestDatabase;

// Runs the charge procedures and the engine's own calculation against one shared test database, so
// that both are checked on the same rows. initTestCase fills and commits the fixture, and then
// every test opens its own attachment or goes through the connection held in m_c. The first tests
// select straight from the stored procedures. The eng2 tests drive TCustomChargeCalcForm with
// charge code EA, member 7 and class JW. The expected amounts are worked out from the fixture's
// dated formula rows, so changing an insert means recalculating them.
class DuesEngineDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void itemAmount_data();
    void itemAmount();
    void allItemAmounts();
    void monthlyDuesAndDuplicates();
    void eng2GenericItemCalc_data();
    void eng2GenericItemCalc();
    void eng2AllItemAmountsQuery();

private:
    Decimal query(const QString &sql);
    // Declared ahead of m_c because members are destroyed in reverse order: the connection built
    // on this database then goes first even if cleanupTestCase never runs.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

// Qt Test calls this once before the first test. The rows are shared, so a row added for one test
// can change another's result, above all in the all-items lists.
void DuesEngineDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // Item 1 has two dated formulas, item 2 takes a look-up amount, and items 3 and 4 are
    // inactive. CALC_FORMULA holds the look-up amount under category EA and the monthly dues under
    // category S, both keyed by JW.
    const char *const setup[] = {
        "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE) values (7, 'A')",
        "insert into CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) values ('EA', 'M')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, USE_LOOKUP_VALUE) "
        "values ('EA', 1, 'F')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, USE_LOOKUP_VALUE) "
        "values ('EA', 2, 'T')",
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, ACTIVE_CHARGE) "
        "values ('EA', 3, 'F')",
        "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE, "
        "CONSTANT_AMOUNT) values ('EA', 1, '2000-01-01', 10)",
        "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE, "
        "CONSTANT_AMOUNT, PERCENTAGE, USE_MAX, MAX_AMT) values ('EA', 1, '2023-07-01', 12, 10, "
        "'T', 50)",
        "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE, "
        "CONSTANT_AMOUNT, USE_MIN, MIN_AMT) values ('EA', 2, '2000-01-01', 1, 'T', 3)",
        "insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, FORMULA_LOOKUP_VALUE, EFFECTIVE_DATE, "
        "CONSTANT_AMOUNT) values ('EA', 'JW', '2000-01-01', 7.5)",
        "insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, FORMULA_LOOKUP_VALUE, EFFECTIVE_DATE, "
        "CONSTANT_AMOUNT) values ('S', 'JW', '2023-01-01', 40)",
        "insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, FORMULA_LOOKUP_VALUE, EFFECTIVE_DATE, "
        "CONSTANT_AMOUNT) values ('S', 'JW', '2024-01-01', 42)",
        "insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, PAID_THRU_DATE) "
        "values (100, 7, 'EA', '2023-04-30')",
        // A formula row without an amount: the typed unit cost stands in.
        "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, ACTIVE_CHARGE) "
        "values ('EA', 4, 'F')",
        "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE) "
        "values ('EA', 4, '2000-01-01')",
    };
    for (const char *sql : setup)
        a.execute(t, QString::fromLatin1(sql));
    // The tests read through other attachments and transactions, which can't see these rows until
    // they are committed. The connection in m_c is therefore opened only afterwards.
    t.commit();
    m_c = std::make_unique<Connected>(*m_db);
}

void DuesEngineDbTest::cleanupTestCase()
{
    // Connected was built from *m_db, so it is released before the database it refers to.
    m_c.reset();
    m_db.reset();
}

// Reads one value in an attachment and transaction of its own, so each call stands alone. The
// result is already a Decimal, so tests that must tell null from a number, or that read text, call
// queryValue themselves.
Decimal DuesEngineDbTest::query(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const Decimal value = a.queryValue(t, sql).toDecimal();
    t.commit();
    return value;
}

void DuesEngineDbTest::itemAmount_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("gross");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("amount");
    // The row dated 2023-07-01 is not yet in force on 2023-06-30, so the 2000 row gives its
    // constant 10. That row has no percentage, so the gross of 100 adds nothing.
    QTest::newRow("older row before its successor") << 1 << "2023-06-30"
                                                    << "100"
                                                    << "F"
                                                    << "10";
    // The newer row adds its percentage to its constant: 12 + 10% of 100 = 22.
    QTest::newRow("newer row with percentage") << 1 << "2023-07-31"
                                               << "100"
                                               << "F"
                                               << "22";
    // 12 + 10% of 1000 = 112, which the row's MAX_AMT cuts to 50.
    QTest::newRow("percentage held at max") << 1 << "2023-07-31"
                                            << "1000"
                                            << "F"
                                            << "50";
    // With the look-up flag T, the amount comes from the CALC_FORMULA row for EA and JW, 7.5, and
    // not from the item's own constant of 1.
    QTest::newRow("look-up amount") << 2 << "2023-07-31"
                                    << "0"
                                    << "T"
                                    << "7.5";
    // The same item without the look-up falls back to its constant 1, which MIN_AMT raises to 3.
    QTest::newRow("min without look-up") << 2 << "2023-07-31"
                                         << "0"
                                         << "F"
                                         << "3";
    // Item 9 is not in the fixture at all; the procedure is expected to answer zero for it and not
    // to fail.
    QTest::newRow("no formula row") << 9 << "2023-07-31"
                                    << "0"
                                    << "F"
                                    << "0";
}

void DuesEngineDbTest::itemAmount()
{
    QFETCH(int, item);
    QFETCH(QString, period);
    QFETCH(QString, gross);
    QFETCH(QString, lookup);
    QFETCH(QString, amount);
    // The first arg() call fills %1, the lowest marker, and the second fills %2 to %4 in one pass.
    // Gross goes in unquoted as a number, while the period and look-up flag sit inside SQL quotes.
    const QString sql =
        QStringLiteral("select CHARGE_ITEM_AMOUNT from GET_CHARGE_ITEM_AMOUNT('EA', %1, '%2', "
                       "'R', 'JW', 0, %3, 0, 0, 'T', '%4', 7, '', 100)")
            .arg(item)
            .arg(period, gross, lookup);
    QCOMPARE(query(sql), Decimal::fromString(amount));
}

void DuesEngineDbTest::allItemAmounts()
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // Each row is folded into one "item:amount" text, so a single column carries both values. The
    // database writes the amount with its two decimals, hence 22.00 and 7.50.
    const auto items = a.queryColumn(
        t, QStringLiteral("select ITEM_NUMBER || ':' || ITEM_AMT from GET_ALL_CHARGE_ITEM_AMOUNTS("
                          "'EA', 'R', '', 'JW', '2023-07-31', 100, 0, 0, 7, '')"));
    QStringList got;
    for (const auto &v : items)
        got << v.toString();
    // Items 3 and 4 are missing because their ACTIVE_CHARGE is F. Item 2 gives 7.50 because its
    // own USE_LOOKUP_VALUE is T; no flag is passed here. The comparison also fixes the order of
    // the rows.
    QCOMPARE(got, (QStringList{QStringLiteral("1:22.00"), QStringLiteral("2:7.50")}));
    t.commit();
}

// The dues rows start on 2023-01-01 (40) and 2024-01-01 (42), so December 2023 and January 2024
// fall on either side of the change.
void DuesEngineDbTest::monthlyDuesAndDuplicates()
{
    QCOMPARE(query(QStringLiteral(
                 "select DUES_AMOUNT from GET_MONTHLY_DUES_AMOUNT('2023-12-31', 'JW', 'S')")),
             Decimal(40));
    QCOMPARE(query(QStringLiteral(
                 "select DUES_AMOUNT from GET_MONTHLY_DUES_AMOUNT('2024-01-31', 'JW', 'S')")),
             Decimal(42));
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // December 2022 lies before the first dues row. The answer is null and not zero, which is why
    // query() isn't used here.
    QVERIFY(a.queryValue(t, QStringLiteral("select DUES_AMOUNT from "
                                           "GET_MONTHLY_DUES_AMOUNT('2022-12-31', 'JW', 'S')"))
                .isNull());
    // The fixture's charge for member 7 is paid through 2023-04-30, so that date counts as a
    // duplicate and the following month end does not.
    QCOMPARE(a.queryValue(t, QStringLiteral("select CHARGE_EXISTS from "
                                            "DUPLICATE_CHARGE_EXISTS('EA', '2023-04-30', 7)"))
                 .toString(),
             QStringLiteral("T"));
    QCOMPARE(a.queryValue(t, QStringLiteral("select CHARGE_EXISTS from "
                                            "DUPLICATE_CHARGE_EXISTS('EA', '2023-05-31', 7)"))
                 .toString(),
             QStringLiteral("F"));
    t.commit();
}

// Each case charges a quantity of 2. Item 1 gives 10 for June plus 12 for July, 22 in all; item 2
// gives 2 x 7.5 = 15; item 4 gives 2 x 4.25 = 8.5. The last case has a unit cost of 3 but expects
// 0: the typed cost replaces a missing amount in a formula row, not a missing row.
void DuesEngineDbTest::eng2GenericItemCalc_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("dateType");
    QTest::addColumn<QString>("useEffectiveDate");
    QTest::addColumn<QString>("useLookup");
    QTest::addColumn<QString>("unitCost"); // empty: null
    QTest::addColumn<QString>("amount");
    // Charged through May 2023, two months: June at the old row, July at the newer one.
    QTest::newRow("each period at its own date") << 1 << "M"
                                                 << "T"
                                                 << "F"
                                                 << ""
                                                 << "22";
    QTest::newRow("member's class as look-up") << 2 << "N"
                                               << "F"
                                               << "T"
                                               << ""
                                               << "15";
    QTest::newRow("typed unit cost stands in") << 4 << "N"
                                               << "F"
                                               << "F"
                                               << "4.25"
                                               << "8.5";
    QTest::newRow("null unit cost, no amount") << 4 << "N"
                                               << "F"
                                               << "F"
                                               << ""
                                               << "0";
    QTest::newRow("no formula row") << 9 << "M"
                                    << "T"
                                    << "F"
                                    << "3"
                                    << "0";
}

void DuesEngineDbTest::eng2GenericItemCalc()
{
    QFETCH(int, item);
    QFETCH(QString, dateType);
    QFETCH(QString, useEffectiveDate);
    QFETCH(QString, useLookup);
    QFETCH(QString, unitCost);
    QFETCH(QString, amount);
    TCustomChargeCalcForm engine;
    engine.DatabaseName = m_c->database->DatabaseName();
    // The engine's clock is pinned so that the result can't depend on the day the test runs.
    engine.Today = [] { return EncodeDate(2024, 6, 15); };
    ChargeSetup setup;
    setup.Types.push_back({});
    setup.Types.back().CHARGE_CODE = QStringLiteral("EA");
    setup.Types.back().DATE_VARIABLE_TYPE = QStringLiteral("M");
    ChargeTypeItemRow row;
    row.CHARGE_CODE = QStringLiteral("EA");
    row.ITEM_NUMBER = item;
    // The engine picks the item's calculation by this name, so the text must match the one it
    // knows.
    row.CALC_NAME = QStringLiteral("GenericChargeItemMethodCalc");
    row.DATE_VARIABLE_TYPE = dateType;
    row.USE_EFFECTIVE_DATE = useEffectiveDate;
    row.USE_LOOKUP_VALUE = useLookup;
    setup.Items.push_back(row);
    PaidThruStore paidThru;
    PaidThruRow &pt = paidThru.Insert(7, QStringLiteral("EA"));
    // Both dates stand at the end of May 2023, which makes June the first month to be charged and
    // puts the two months on either side of the 2023-07-01 formula.
    pt.CHARGE_THRU_DATE = pt.PAID_THRU_DATE = EncodeDate(2023, 5, 31);
    MemberRecord member;
    member.Fields.insert(QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("7"));
    // JW reaches the look-up through the member's fields here; the procedure tests pass it as an
    // argument instead.
    member.Fields.insert(QStringLiteral("JOB_CLASS_CODE"), QStringLiteral("JW"));
    member.Fields.insert(QStringLiteral("MEMBER_TYPE_CODE"), QStringLiteral("R"));
    MemberRecord work;
    ChargeRow charge;
    charge.CHARGE_TABLE_ID = 100;
    charge.Editing = true;
    // An empty column leaves the unit cost unset, which keeps the null case apart from a typed
    // cost of zero.
    if (!unitCost.isEmpty())
        charge.CHARGE_UNIT_COST = Decimal::fromString(unitCost);
    std::vector<ChargeItemRow> items;
    // Holds plain pointers to the locals above, which must therefore outlive the ComputeCharge
    // call. The result is read back from charge.
    ChargeCalcData d;
    d.Charge = &charge;
    d.ChargeItems = &items;
    d.Setup = &setup;
    d.PaidThru = &paidThru;
    d.Member = &member;
    d.MemberWork = &work;
    // The 2 is the quantity: months for date type M, a plain multiplier in the N cases. The return
    // value is checked first, so a failed calculation isn't mistaken for a wrong amount.
    QCOMPARE(engine.ComputeCharge(7, QString(), QStringLiteral("EA"), 0, 2, false, d), 0);
    QCOMPARE(charge.CHARGE_AMOUNT, Decimal::fromString(amount));
}

// Asks for the same items, date and gross as allItemAmounts, but through the engine's typed rows.
void DuesEngineDbTest::eng2AllItemAmountsQuery()
{
    TCustomChargeCalcForm engine;
    engine.DatabaseName = m_c->database->DatabaseName();
    AllChargeItemAmountsParams p;
    p.CHARGE_CODE = QStringLiteral("EA");
    p.MEMBER_TYPE_CODE = QStringLiteral("R");
    p.CATEGORY_CODE = QStringLiteral("JW");
    p.CHARGE_DATE = EncodeDate(2023, 7, 31);
    p.GROSS = Decimal(100);
    p.MTID = 7;
    QStringList got;
    for (const ChargeItemAmountRow &r : engine.GetAllChargeItemAmounts(p))
        got << QStringLiteral("%1:%2").arg(r.ITEM_NUMBER).arg(r.ITEM_AMT.toString());
    // The amounts match the procedure test, but Decimal's own text has no trailing zeros: 22 and
    // 7.5 in place of 22.00 and 7.50.
    QCOMPARE(got, (QStringList{QStringLiteral("1:22"), QStringLiteral("2:7.5")}));
    // Values are bound, never spliced into the statement.
    p.CHARGE_CODE = QStringLiteral("EA' or 'x'='x");
    // The whole text, quotes included, is compared with CHARGE_CODE. No such code exists, so the
    // list is empty and EA's items don't appear.
    QVERIFY(engine.GetAllChargeItemAmounts(p).empty());
}

// Builds a main() without a GUI application, so the test needs no display. The .moc include below
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DuesEngineDbTest)
#include "tst_dues_engine_db.moc"
