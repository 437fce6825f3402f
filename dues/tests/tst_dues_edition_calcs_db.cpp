// The edition's calculations reading a real database: formula rows of last and next year, the
// unit cost over the row's constant, initiation fees of a job class, the apprentice subsidy
// from the monthly dues procedure, a first code "1" charge, and the offered look-ups.

#include "data/tests/FacadeTestSupport.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using facadetest::Connected;
using testsupport::TestDatabase;

namespace {

// The SQL in initTestCase writes this id as a literal 11, so both have to change together.
const int edDbMember = 11;

Decimal edDbDec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

// One test database serves all the tests and is filled once. The charge, item and payment-date
// records are locals of each test, so a computed charge does not show up in the next test's
// records.
class DuesEditionCalcsDbTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void edDbCharge_data();
    void edDbCharge();
    void edDbFirstMonthlyDuesCharge();
    void edDbLookups();

private:
    std::unique_ptr<TChargeCalcForm> calculator();
    // Declared before m_c, so even without cleanupTestCase the connection would be destroyed
    // before the database it uses.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

// Fills the database through an attachment of its own and then opens the connection that the
// calculators use. The amounts and dates in the rows are what the tests below expect, so a changed
// row changes their results.
void DuesEditionCalcsDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    {
        // The inner block ends the transaction and then the attachment before the shared
        // connection is opened.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // Rows that others refer to come first, such as the member before its codes and charges,
        // and the charge type before its items and their formulas.
        const char *const setup[] = {
            "insert into MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE) values (11, 'A')",
            "insert into CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) values ('F', 'N')",
            "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER) values ('F', 1)",
            "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER) values ('F', 2)",
            "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE, "
            "CONSTANT_AMOUNT, USE_MAX, MAX_AMT, ROUNDOFF_METHOD, ROUNDOFF_DECIMAL_PLACES) "
            "values ('F', 1, '2023-01-01', 12.01, 'T', 35, 'U', 0)",
            "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE, "
            "CONSTANT_AMOUNT) values ('F', 1, '2025-01-01', 99)",
            "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE, "
            "CONSTANT_AMOUNT) values ('F', 2, '2025-01-01', 99)",
            "insert into JOB_CLASS_CODE (JOB_CLASS_CODE, SHOP_INITIATION_FEE, "
            "FIELD_INITIATION_FEE) values ('AB', 150, 300)",
            "insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, FORMULA_LOOKUP_VALUE, "
            "EFFECTIVE_DATE, CONSTANT_AMOUNT) values ('S', 'OW', '2000-01-01', 30)",
            "insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, FORMULA_LOOKUP_VALUE, "
            "EFFECTIVE_DATE, CONSTANT_AMOUNT) values ('S', 'JW', '2000-01-01', 25)",
            "insert into CALC_FORMULA (FORMULA_CATEGORY_CODE, FORMULA_LOOKUP_VALUE, "
            "EFFECTIVE_DATE, CONSTANT_AMOUNT, MULTIPLIER) values ('BLD', 'DEFAULT', "
            "'2024-01-01', 17, 2)",
            "insert into CATEGORY_CODE (CATEGORY_CODE) values ('VET')",
            "insert into MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) values (11, 'VET')",
            "insert into CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) values ('K', 'N')",
            "insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_UNIT_COST, "
            "CHARGE_AMOUNT, APPLIED) values (501, 11, 'K', 10, 8, 'F')",
            "insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_UNIT_COST, "
            "CHARGE_AMOUNT, APPLIED) values (502, 11, 'K', 20, 5.5, 'F')",
            "insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_UNIT_COST, "
            "CHARGE_AMOUNT, APPLIED, PAID_THRU_DATE) values (503, 11, 'K', 40, 40, 'T', "
            "'2024-03-31')",
            "insert into MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
            "DEFAULT_CHARGE_AMOUNT) values (11, 'K', 12.5)",
        };
        for (const char *sql : setup)
            a.execute(t, QString::fromLatin1(sql));
        // Without the commit the rows would be rolled back with the transaction, and the
        // connection opened next would find none of them.
        t.commit();
    }
    m_c = std::make_unique<Connected>(*m_db);
}

// The connection goes first, since it is still attached to the database that the second line
// removes.
void DuesEditionCalcsDbTest::cleanupTestCase()
{
    m_c.reset();
    m_db.reset();
}

// Makes a fresh calculator whose look-ups read the test database, with today fixed at 15 June
// 2024. It needs m_c, so it can be called only after initTestCase.
std::unique_ptr<TChargeCalcForm> DuesEditionCalcsDbTest::calculator()
{
    auto calc = std::make_unique<TChargeCalcForm>();
    calc->Today = [] { return EncodeDate(2024, 6, 15); };
    BindChargeCalcToDatabase(*calc, m_c->database->DatabaseName());
    return calc;
}

// All the rows use charge code F. The item number picks the formula rows: item 1 has one from 2023
// and one from 2025, item 2 only one from 2025.
void DuesEditionCalcsDbTest::edDbCharge_data()
{
    QTest::addColumn<QString>("calcName");
    QTest::addColumn<int>("itemNumber");
    QTest::addColumn<QString>("unitCost");
    QTest::addColumn<QString>("amount"); // or the error
    // The 2023 row holds 12.01 with method U and 0 places, which gives 13. Its maximum of 35 is
    // not reached, and the 99 of 2025 is not yet in force.
    QTest::newRow("last year's row, rounded up") << "" << 1 << ""
                                                 << "13";
    // The entered 40 takes the place of 12.01 and is then cut to the row's maximum of 35.
    QTest::newRow("unit cost 40 held at max") << "" << 1 << "40"
                                              << "35";
    QTest::newRow("only next year's row")
        << "" << 2 << ""
        << "No formula record is currently in effect for charge item: F-2";
    // Member type F and class AB lead to the FIELD_INITIATION_FEE of 300 in the job class row.
    QTest::newRow("field initiation fee") << "InitiationFeeCalc" << 1 << ""
                                          << "300";
    QTest::newRow("apprentice subsidy item 2") << "ApprSubsidyCalc" << 2 << ""
                                               << "-27.75";
}

// Builds the set-up, member and charge in memory, so the database supplies just the formulas, fees
// and rates. Either the amount or the message of the exception is compared.
void DuesEditionCalcsDbTest::edDbCharge()
{
    QFETCH(QString, calcName);
    QFETCH(int, itemNumber);
    QFETCH(QString, unitCost);
    QFETCH(QString, amount);
    auto calc = calculator();
    ChargeSetup setup;
    setup.Types.push_back({QStringLiteral("F"), QStringLiteral("N"), {}, {}, {}, {}, 0, 0});
    ChargeTypeItemRow item;
    item.CHARGE_CODE = QStringLiteral("F");
    item.ITEM_NUMBER = itemNumber;
    item.CALC_NAME = calcName;
    item.DATE_VARIABLE_TYPE = QStringLiteral("N");
    setup.Items.push_back(item);
    MemberRecord member, work;
    member.Fields.insert(QStringLiteral("MEMBER_TABLE_ID"), QString::number(edDbMember));
    member.Fields.insert(QStringLiteral("JOB_CLASS_CODE"), QStringLiteral("AB"));
    member.Fields.insert(QStringLiteral("MEMBER_TYPE_CODE"), QStringLiteral("F"));
    ChargeRow charge;
    charge.CHARGE_TABLE_ID = 600;
    charge.Editing = true;
    charge.SHOP_FIELD_CODE = QStringLiteral("S");
    charge.CHARGE_PERIOD = EncodeDate(2024, 5, 31);
    // An empty column leaves the unit cost unset, so that the constant of the formula row counts.
    if (!unitCost.isEmpty())
        charge.CHARGE_UNIT_COST = Decimal::fromString(unitCost);
    std::vector<ChargeItemRow> items;
    PaidThruStore paidThru;
    // Filled by position, so the order must follow the fields of ChargeCalcData. The last three
    // pointers are null, and the records pointed to must outlive the call.
    ChargeCalcData d{&charge, &items, &setup, &paidThru, &member, &work, nullptr, nullptr, nullptr};

    // Error texts begin with a letter. Testing for a digit would not do here, because the amount
    // -27.75 begins with a minus sign.
    if (amount.at(0).isLetter()) {
        try {
            calc->ComputeCharge(edDbMember, QString(), QStringLiteral("F"), 0, 1, false, d);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), amount);
        }
        return;
    }
    QCOMPARE(calc->ComputeCharge(edDbMember, QString(), QStringLiteral("F"), 0, 1, false, d), 0);
    QCOMPARE(charge.CHARGE_AMOUNT, Decimal::fromString(amount));
}

// Charges two months to a member without a payment-date row. The row is made as of today, 15 June,
// and the months charged are July and August, at the JW rate of 25 each.
void DuesEditionCalcsDbTest::edDbFirstMonthlyDuesCharge()
{
    auto calc = calculator();
    ChargeSetup setup;
    setup.Types.push_back({QStringLiteral("1"), QStringLiteral("M"), {}, {}, {}, {}, 0, 0});
    ChargeTypeItemRow item;
    item.CHARGE_CODE = QStringLiteral("1");
    item.CALC_NAME = QStringLiteral("MonthlyDuesCalc");
    item.DATE_VARIABLE_TYPE = QStringLiteral("M");
    setup.Items.push_back(item);
    MemberRecord member, work;
    member.Fields.insert(QStringLiteral("MEMBER_TABLE_ID"), QString::number(edDbMember));
    ChargeRow charge;
    charge.CHARGE_TABLE_ID = 601;
    charge.Editing = true;
    charge.SHOP_FIELD_CODE = QStringLiteral("S");
    charge.CHARGE_SUBCODE = QStringLiteral("JW");
    std::vector<ChargeItemRow> items;
    PaidThruStore paidThru;
    ChargeCalcData d{&charge, &items, &setup, &paidThru, &member, &work, nullptr, nullptr, nullptr};

    QCOMPARE(calc->ComputeCharge(edDbMember, QString(), QStringLiteral("1"), 0, 2, false, d), 0);
    const PaidThruRow *row = paidThru.Find(edDbMember, QStringLiteral("1"));
    QVERIFY(row);
    QCOMPARE(row->PAID_THRU_DATE.toDate(), QDate(2024, 6, 15));
    QCOMPARE(row->CHARGE_THRU_COUNT, std::optional<int>(0));
    // Two months after the current one end on 31 August. The paid-thru date above stays at 15
    // June, because charging is not paying.
    QCOMPARE(row->CHARGE_THRU_DATE.toDate(), QDate(2024, 8, 31));
    QCOMPARE(charge.CHARGE_AMOUNT, edDbDec("50"));
}

// Calls the look-ups directly, without a charge, and pairs most of them with a case that finds
// nothing, to fix what a caller then gets.
void DuesEditionCalcsDbTest::edDbLookups()
{
    auto calc = calculator();
    // No row for the job class: the "DEFAULT" row; before it takes effect nothing.
    QCOMPARE(calc->GetGenericBasicLocalDues(QStringLiteral("JW"), EncodeDate(2024, 6, 30)),
             edDbDec("17"));
    // The multiplier comes from the same DEFAULT row as the 17, since category BLD has no row for
    // JW.
    QCOMPARE(calc->GetGenericFormulaMultiplier(QStringLiteral("BLD"), QStringLiteral("JW"),
                                               EncodeDate(2024, 6, 30)),
             2.0);
    // One day before the row takes effect on 1 January 2024 there is no formula, and the dues
    // amount built on it is zero rather than an error.
    QVERIFY(!calc->FindGenericFormula(QStringLiteral("BLD"), QStringLiteral("JW"),
                                      EncodeDate(2023, 12, 31)));
    QCOMPARE(calc->GetGenericBasicLocalDues(QStringLiteral("JW"), EncodeDate(2023, 12, 31)),
             Decimal());
    // A category without rows answers false; the DEFAULT row of BLD does not serve other
    // categories.
    QVERIFY(!calc->PrepareFormulaTable(QStringLiteral("NONE"), QStringLiteral("JW"),
                                       EncodeDate(2024, 6, 30)));

    QVERIFY(calc->MemberHasThisCode(edDbMember, QStringLiteral("VET")));
    QVERIFY(!calc->MemberHasThisCode(edDbMember, QStringLiteral("XX")));
    QVERIFY(calc->GetClassRecord(QStringLiteral("AB")));
    QVERIFY(!calc->GetClassRecord(QStringLiteral("ZZ")));

    Currency unpaid, original;
    // Sums the charges of code K that are not applied. Charges 501 and 502 give 8 + 5.5 = 13.5
    // unpaid and 10 + 20 = 30 original; 503 is applied and stays out of both.
    calc->GetUnpaidChargeAmountForMember(QStringLiteral("K"), edDbMember, unpaid, original);
    QCOMPARE(unpaid, edDbDec("13.5"));
    QCOMPARE(original, edDbDec("30"));
    // The default comes from the member's payment-date row for K. Code Q has no such row and gives
    // zero.
    QCOMPARE(calc->GetDefaultChargeAmountForMember(QStringLiteral("K"), edDbMember),
             edDbDec("12.5"));
    QCOMPARE(calc->GetDefaultChargeAmountForMember(QStringLiteral("Q"), edDbMember), Decimal());
    // Charge 503 matches on code, member and paid-thru date; being applied does not keep it from
    // counting as a duplicate.
    QVERIFY(calc->DuplicateChargeExists(QStringLiteral("K"), EncodeDate(2024, 3, 31), edDbMember));
    QVERIFY(!calc->DuplicateChargeExists(QStringLiteral("K"), EncodeDate(2024, 4, 30), edDbMember));

    // Owed dues: 3 months after 31 March, 1 of them at the apprentice amount.
    const TChargeOwedRecord owed = calc->GetDuesOwedInfo(
        EncodeDate(2024, 3, 31), QStringLiteral("JW"), QStringLiteral("S"), 1, edDbDec("2.5"));
    // From 31 March to today's June the months owed are April, May and June.
    QCOMPARE(owed.QuantityOwed, 3);
    // Two months at the JW rate and one at the apprentice amount: 2 x 25 + 2.5 = 52.5.
    QCOMPARE(owed.AmountOwed, edDbDec("52.5"));
    // The quantity is the difference of the two counts, 7 - 4 = 3, and the 15 owed means 5 for
    // each.
    const TChargeOwedRecord dbs = TChargeCalcForm::GetDBsOwedInfo(7, 4);
    QCOMPARE(dbs.QuantityOwed, 3);
    QCOMPARE(dbs.AmountOwed, edDbDec("15"));
    // A negative second count gives nothing owed, not the difference of 8.
    QCOMPARE(TChargeCalcForm::GetDBsOwedInfo(7, -1).QuantityOwed, 0);
}

QTEST_GUILESS_MAIN(DuesEditionCalcsDbTest)
#include "tst_dues_edition_calcs_db.moc"
