// The edition's calculations on one member: the formula row in force today, the unit cost over
// the row's constant, initiation fees, the apprentice subsidy, the payment-date row a first
// monthly dues charge makes, and the dues-owed look-up giving up on a missing rate.

#include "dues/engine/ChargeCalcForm.h"

#include <QtTest>

using namespace edition_messages;

namespace {

// Has to agree with the MEMBER_TABLE_ID that edFixture stores in the member record, because
// compute passes this id beside that record.
const int edMember = 9;

TDateTime edDate(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Expected amounts are given as decimal text, so a value such as 27.75 is compared as a decimal
// and not as a binary floating-point literal.
Decimal edDec(const QString &text)
{
    return Decimal::fromString(text);
}

/// One member and a calculator whose today is 15 June 2024.
struct edFixture
{
    // The callbacks set in the constructor capture this, so a fixture has to stay where it was
    // built; a copy would keep reading the formulas of the first one.
    TChargeCalcForm calc;
    ChargeSetup setup;
    PaidThruStore paidThru;
    MemberRecord member;
    MemberRecord work;
    ChargeRow charge;
    std::vector<ChargeItemRow> items;
    // Read through LoadItemFormulas at the time of the call, so a test may add rows after the
    // fixture is built and before it computes.
    std::vector<ChargeTypeItemFormulaRow> formulas;
    // The months asked of MonthlyDuesAmount, in call order, including those for which it had no
    // rate.
    QList<QDate> duesMonths;

    edFixture()
    {
        // A fixed day keeps the choice of formula row and the months charged the same whenever the
        // tests run.
        calc.Today = [] { return edDate(2024, 6, 15); };
        calc.LoadItemFormulas = [this] { return formulas; };
        // One job class, filled by position: the last two values are the fees that edInitiationFee
        // sees as 150 for member type S and 300 for F. Any other class code has no row.
        calc.LoadJobClasses = [] {
            return std::vector<JobClassRow>{{QStringLiteral("AB"),
                                             {},
                                             {},
                                             edDec(QStringLiteral("150")),
                                             edDec(QStringLiteral("300"))}};
        };
        // Stands in for the dues look-up. Months before May 2024 have no rate; from then on class
        // OW costs 30 and every other class, an empty one included, 25.
        calc.MonthlyDuesAmount = [this](TDateTime month, const QString &jobClass,
                                        const QString &) -> std::optional<Currency> {
            duesMonths << month.toDate();
            if (month < edDate(2024, 5, 1))
                return std::nullopt;
            return jobClass == QLatin1String("OW") ? edDec(QStringLiteral("30"))
                                                   : edDec(QStringLiteral("25"));
        };
        member.Fields.insert(QStringLiteral("MEMBER_TABLE_ID"), QString::number(edMember));
        charge.CHARGE_TABLE_ID = 200;
        charge.Editing = true;
    }
    // Adds one charge type and one item with the same date type. A second call with the same code
    // adds the type again, which edMasterAmountOfItemOne has to undo.
    void code(const QString &code, const QString &dateType, int itemNumber, const QString &calcName)
    {
        ChargeTypeRow type;
        type.CHARGE_CODE = code;
        type.DATE_VARIABLE_TYPE = dateType;
        setup.Types.push_back(type);
        ChargeTypeItemRow item;
        item.CHARGE_CODE = code;
        item.ITEM_NUMBER = itemNumber;
        item.CALC_NAME = calcName;
        item.DATE_VARIABLE_TYPE = dateType;
        setup.Items.push_back(item);
    }
    // Computes a new charge: the old code is empty and the old quantity 0, so there is no earlier
    // effect to take back. The data holds pointers into the fixture, so results are read from
    // charge, items and paidThru afterwards.
    int compute(const QString &code, int qty)
    {
        ChargeCalcData d;
        d.Charge = &charge;
        d.ChargeItems = &items;
        d.Setup = &setup;
        d.PaidThru = &paidThru;
        d.Member = &member;
        d.MemberWork = &work;
        return calc.ComputeCharge(edMember, QString(), code, 0, qty, false, d);
    }
};

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of its _data slot, if it has
// one. The tests build their own fixtures, so no state passes from one to the next.
class DuesEditionCalcsTest : public QObject
{
    Q_OBJECT
private slots:
    void edFormulaValue_data();
    void edFormulaValue();
    void edInitiationFee_data();
    void edInitiationFee();
    void edApprSubsidy_data();
    void edApprSubsidy();
    void edFirstMonthlyDuesChargeMakesItsRow();
    void edMasterAmountOfItemOne();
    void edDuesOwedStopsAtAMissingRate();
};

// Each row says which formula rows exist, one from 2023 with the given constant and one from 2025
// with 99, and what the item then costs on 15 June 2024.
void DuesEditionCalcsTest::edFormulaValue_data()
{
    QTest::addColumn<bool>("lastYear");
    QTest::addColumn<bool>("nextYear");
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("unitCost");
    QTest::addColumn<QString>("round");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("expected"); // amount, or the start of the error

    QTest::newRow("last year's row today") << true << true << "10"
                                           << ""
                                           << "N" << 2 << ""
                                           << "10";
    // The message ends in the charge code and the item number, here F-1. Rows that exist but start
    // later give a different message from having no rows.
    QTest::newRow("only next year's") << false << true << "10"
                                      << ""
                                      << "N" << 2 << "" << SNoFormulaInEffect + "F-1";
    QTest::newRow("no rows") << false << false << "10"
                             << ""
                             << "N" << 2 << "" << SNoFormulaRecord + "F-1";
    QTest::newRow("unit cost over constant") << true << false << "10"
                                             << "40"
                                             << "N" << 2 << ""
                                             << "40";
    // The maximum applies to the entered unit cost as well as to the constant: 40 is cut to 35.
    QTest::newRow("unit cost still capped") << true << false << "10"
                                            << "40"
                                            << "N" << 2 << "35"
                                            << "35";
    // Rounding up takes any fraction to the next unit, so 12.01 at 0 places becomes 13, where
    // rounding to nearest would give 12.
    QTest::newRow("up to whole") << true << false << "12.01"
                                 << ""
                                 << "U" << 0 << ""
                                 << "13";
    // Method N takes the half upwards: 12.50 becomes 13, while rounding half to even would give
    // 12.
    QTest::newRow("normal half") << true << false << "12.50"
                                 << ""
                                 << "N" << 0 << ""
                                 << "13";
    // With an empty method the decimal places have no effect, so 12.01 stays as it is although
    // places is 0.
    QTest::newRow("no method") << true << false << "12.01"
                               << ""
                               << "" << 0 << ""
                               << "12.01";
}

// The item names no calc, so its value comes from the formula rows. A row expects either an amount
// and one charge item, or an exception and no item at all.
void DuesEditionCalcsTest::edFormulaValue()
{
    QFETCH(bool, lastYear);
    QFETCH(bool, nextYear);
    QFETCH(QString, constant);
    QFETCH(QString, unitCost);
    QFETCH(QString, round);
    QFETCH(int, places);
    QFETCH(QString, max);
    QFETCH(QString, expected);

    edFixture f;
    f.code(QStringLiteral("F"), QStringLiteral("N"), 1, QString());
    // Builds a formula row for item 1 of code F. The maximum is switched on only when the test row
    // gives one; otherwise USE_MAX is F and the amount stays at its default.
    auto row = [&](TDateTime date, const QString &amount) {
        ChargeTypeItemFormulaRow r;
        r.CHARGE_CODE = QStringLiteral("F");
        r.ITEM_NUMBER = 1;
        r.EFFECTIVE_DATE = date;
        r.CONSTANT_AMOUNT = edDec(amount);
        r.ROUNDOFF_METHOD = round;
        r.ROUNDOFF_DECIMAL_PLACES = places;
        r.USE_MAX = max.isEmpty() ? QStringLiteral("F") : QStringLiteral("T");
        r.MAX_AMT = max.isEmpty() ? Decimal() : edDec(max);
        f.formulas.push_back(r);
    };
    // Next year's row goes in first, so taking simply the first row of the list would give 99
    // instead of the constant.
    if (nextYear)
        row(edDate(2025, 1, 1), QStringLiteral("99"));
    if (lastYear)
        row(edDate(2023, 1, 1), constant);
    // Left unset when the column is empty, which is what lets the constant of the row through.
    if (!unitCost.isEmpty())
        f.charge.CHARGE_UNIT_COST = edDec(unitCost);

    // The first character tells the two kinds of expectation apart, so expected must not be empty
    // and an error text must not begin with a digit.
    if (expected.at(0).isDigit()) {
        QCOMPARE(f.compute(QStringLiteral("F"), 1), 0);
        QCOMPARE(f.charge.CHARGE_AMOUNT, edDec(expected));
        QCOMPARE(f.items.size(), size_t(1));
    } else {
        try {
            f.compute(QStringLiteral("F"), 1);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), expected);
        }
        QVERIFY(f.items.empty());
    }
}

// Code 7 costs 500 whatever the member type and job class. For code 6 type F takes the field fee
// and type S the shop fee, and a class without a row gives 0 rather than an error.
void DuesEditionCalcsTest::edInitiationFee_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("memberType");
    QTest::addColumn<QString>("jobClass");
    QTest::addColumn<QString>("fee");
    QTest::newRow("code 7 fixed") << "7"
                                  << "F"
                                  << "AB"
                                  << "500";
    QTest::newRow("code 7 unknown class") << "7"
                                          << "S"
                                          << "ZZ"
                                          << "500";
    QTest::newRow("field fee") << "6"
                               << "F"
                               << "AB"
                               << "300";
    QTest::newRow("shop fee") << "6"
                              << "S"
                              << "AB"
                              << "150";
    QTest::newRow("unknown class") << "6"
                                   << "F"
                                   << "ZZ"
                                   << "0";
}

// The type and class come from the member's fields, not from the charge. Date type N needs no
// payment-date row, so paidThru stays empty here.
void DuesEditionCalcsTest::edInitiationFee()
{
    QFETCH(QString, code);
    QFETCH(QString, memberType);
    QFETCH(QString, jobClass);
    QFETCH(QString, fee);
    edFixture f;
    f.code(code, QStringLiteral("N"), 1, QStringLiteral("InitiationFeeCalc"));
    f.member.Fields.insert(QStringLiteral("MEMBER_TYPE_CODE"), memberType);
    f.member.Fields.insert(QStringLiteral("JOB_CLASS_CODE"), jobClass);
    QCOMPARE(f.compute(code, 1), 0);
    QCOMPARE(f.charge.CHARGE_AMOUNT, edDec(fee));
}

// Both items come to the same 27.75; the item number decides the sign, with item 2 as the
// deduction.
void DuesEditionCalcsTest::edApprSubsidy_data()
{
    QTest::addColumn<int>("itemNumber");
    QTest::addColumn<QString>("amount");
    QTest::newRow("item 2 negated") << 2 << "-27.75";
    QTest::newRow("item 4") << 4 << "27.75";
}

void DuesEditionCalcsTest::edApprSubsidy()
{
    QFETCH(int, itemNumber);
    QFETCH(QString, amount);
    edFixture f;
    f.code(QStringLiteral("AP"), QStringLiteral("N"), itemNumber,
           QStringLiteral("ApprSubsidyCalc"));
    // May 2024 is the earliest month for which the fixture has a rate; an earlier period would
    // find none.
    f.charge.CHARGE_PERIOD = edDate(2024, 5, 31);
    f.charge.SHOP_FIELD_CODE = QStringLiteral("S");
    QCOMPARE(f.compute(QStringLiteral("AP"), 1), 0);
    QCOMPARE(f.charge.CHARGE_AMOUNT, edDec(amount));
    QCOMPARE(f.items.at(0).ITEM_NUMBER, itemNumber);
}

// For code 1 a missing payment-date row is made on the fly, starting from today, and then moved
// forward by the charge; for code 2 the missing row is an error.
void DuesEditionCalcsTest::edFirstMonthlyDuesChargeMakesItsRow()
{
    edFixture f;
    f.code(QStringLiteral("1"), QStringLiteral("M"), 1, QStringLiteral("MonthlyDuesCalc"));
    f.charge.CHARGE_SUBCODE = QStringLiteral("JW");
    QVERIFY(!f.paidThru.Find(edMember, QStringLiteral("1")));

    QCOMPARE(f.compute(QStringLiteral("1"), 1), 0);
    const PaidThruRow *row = f.paidThru.Find(edMember, QStringLiteral("1"));
    QVERIFY(row);
    // The new row is paid through today itself, 15 June, and not through a month end. The charge
    // then moves only the charge-thru date.
    QCOMPARE(row->PAID_THRU_DATE.toDate(), QDate(2024, 6, 15));
    QCOMPARE(row->CHARGE_THRU_COUNT, std::optional<int>(0));
    // The first month charged is the one after the current month.
    QCOMPARE(row->CHARGE_THRU_DATE.toDate(), QDate(2024, 7, 31));
    QCOMPARE(f.charge.PAID_THRU_DATE.toDate(), QDate(2024, 7, 31));
    // One month charged means one look-up, made with the month's last day. Subcode JW is not OW,
    // so the rate is 25.
    QCOMPARE(f.duesMonths, QList<QDate>{QDate(2024, 7, 31)});
    QCOMPARE(f.charge.CHARGE_AMOUNT, edDec(QStringLiteral("25")));

    // A code without the rule still needs its row.
    edFixture g;
    g.code(QStringLiteral("2"), QStringLiteral("M"), 1, QStringLiteral("MonthlyDuesCalc"));
    QVERIFY_THROWS_EXCEPTION(Exception, g.compute(QStringLiteral("2"), 1));
    // The refused charge must not leave a half-made row behind.
    QVERIFY(g.paidThru.Rows.empty());
}

// Two items make up the charge: 25 of monthly dues and, for code 2, 5 from the second item, 30 in
// all. Code 2 records the amount of item 1 as the master amount, while code 4 leaves that field
// empty.
void DuesEditionCalcsTest::edMasterAmountOfItemOne()
{
    for (const QString &code : {QStringLiteral("2"), QStringLiteral("4")}) {
        edFixture f;
        f.code(code, QStringLiteral("N"), 1, QStringLiteral("MonthlyDuesCalc"));
        f.code(code, QStringLiteral("N"), 2, QStringLiteral("DeathBenniesMethodCalc"));
        // The two calls to code added the type twice; one of them goes, so that the code has one
        // type with two items.
        f.setup.Types.pop_back();
        f.charge.CHARGE_PERIOD = edDate(2024, 5, 31);
        QCOMPARE(f.compute(code, 1), 0);
        QCOMPARE(f.charge.CHARGE_AMOUNT, edDec(QStringLiteral("30")));
        QCOMPARE(f.charge.MASTER_CHARGE_AMOUNT, code == QLatin1String("2")
                                                    ? std::optional(edDec(QStringLiteral("25")))
                                                    : std::nullopt);
    }
}

// The same gap in the rates has two outcomes: the direct look-up reports it and returns what it
// has summed so far, while a charge computation throws.
void DuesEditionCalcsTest::edDuesOwedStopsAtAMissingRate()
{
    edFixture f;
    QStringList reported;
    f.calc.ReportError = [&](const QString &message) { reported << message; };
    // June and May have rates, April has none.
    QCOMPARE(f.calc.GetMonthlyDuesOwed(3, QStringLiteral("S"), QStringLiteral("JW")),
             edDec(QStringLiteral("50")));
    // The look-up stops at April, so there is one report and the sum stays at June plus May, 25 +
    // 25 = 50.
    QCOMPARE(reported, QStringList{SDuesOwed});

    // Inside a computation a missing rate is an error and the payment-date rows stay as they were.
    f.code(QStringLiteral("1"), QStringLiteral("M"), 1, QStringLiteral("MonthlyDuesCalc"));
    PaidThruRow &row = f.paidThru.Insert(edMember, QStringLiteral("1"));
    row.CHARGE_THRU_DATE = row.PAID_THRU_DATE = edDate(2024, 1, 31);
    // Charged through January, two more months are February and March 2024, both before the first
    // rate in May.
    QVERIFY_THROWS_EXCEPTION(Exception, f.compute(QStringLiteral("1"), 2));
    QCOMPARE(f.paidThru.Find(edMember, QStringLiteral("1"))->CHARGE_THRU_DATE.toDate(),
             QDate(2024, 1, 31));
}

// The tests need no GUI, so a core application is enough. The moc include after it supplies the
// meta-object code of the Q_OBJECT class declared in this source.
QTEST_GUILESS_MAIN(DuesEditionCalcsTest)
#include "tst_dues_edition_calcs.moc"
