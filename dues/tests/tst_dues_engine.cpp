// The charge calculation engine on one member: items per period, the charge-thru date moving
// forward and back, recomputing and deleting, the item and charge rules of the charge set-up,
// the payment-date checks, and the save points on a failing calc.

#include "dues/data/Flags.h"
#include "dues/engine/CustomChargeCalcForm.h"
#include "framework/core/GlobalOptionsAdapter.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace engine_messages;

namespace {

Decimal engDec(const QString &text)
{
    return Decimal::fromString(text);
}

TDateTime engDate(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

const int engMember = 7;
// Charge items and history rows carry this id, and a test uses the next number when it needs a row
// that belongs to a different charge.
const int engChargeId = 100;

/// One member, a charge set-up of several codes and the calcs they name.
struct engFixture
{
    // The calcs are created with the engine as their parent, and charge items refer to them by
    // object name.
    TCustomChargeCalcForm engine;
    ChargeSetup setup;
    PaidThruStore paidThru;
    MemberRecord member;
    MemberRecord work;
    ChargeRow charge;
    std::vector<ChargeItemRow> items;
    // Receives the history rows of codes with a FIELD_CODE; deletingOnlyReverses and
    // failingCalcRestoresTheSavePoints check it.
    std::vector<MemberHistoryValueRow> history;

    // Sets up one charge code for each rule under test. Nearly all of them use DuesCalc, worth 10
    // a step, so an amount shows directly how many steps were charged. No payment-date rows are
    // made here; a test adds those it needs.
    engFixture()
    {
        // Matters when the engine has to start a payment-date row by itself, as it does for code D
        // in paidThruRowChecks.
        engine.Today = [] { return engDate(2024, 6, 15); };
        constant(QStringLiteral("DuesCalc"), QStringLiteral("10"));
        constant(QStringLiteral("ZeroCalc"), QStringLiteral("0"));
        // Unrounded, so the item's own rounding to cents is what the test sees.
        constant(QStringLiteral("Eighth"), QStringLiteral("0.0625"))->RoundOffMethod = rmNone;
        constant(QStringLiteral("ThirteenFive"), QStringLiteral("0.0675"))->RoundOffMethod = rmNone;
        type(QStringLiteral("A"), QStringLiteral("M"));
        item(QStringLiteral("A"), 1, QStringLiteral("DuesCalc"), QStringLiteral("M"));
        // The code counts months but its item counts quarters, so the charge and its item get
        // different quantities.
        type(QStringLiteral("AQ"), QStringLiteral("M"));
        item(QStringLiteral("AQ"), 1, QStringLiteral("DuesCalc"), QStringLiteral("Q"));
        // The second item is inactive and must add nothing, while B1 below has an inactive item as
        // its only one.
        type(QStringLiteral("B2"), QStringLiteral("M"));
        item(QStringLiteral("B2"), 1, QStringLiteral("DuesCalc"), QStringLiteral("M"));
        item(QStringLiteral("B2"), 2, QStringLiteral("DuesCalc"), QStringLiteral("M"), false);
        type(QStringLiteral("B1"), QStringLiteral("M"));
        item(QStringLiteral("B1"), 1, QStringLiteral("DuesCalc"), QStringLiteral("M"), false);
        type(QStringLiteral("H1"), QStringLiteral("N"));
        item(QStringLiteral("H1"), 1, QStringLiteral("Eighth"), QStringLiteral("N"));
        type(QStringLiteral("H2"), QStringLiteral("N"));
        item(QStringLiteral("H2"), 1, QStringLiteral("ThirteenFive"), QStringLiteral("N"));
        // Z0, ZP and ZD all compute to zero and differ in flags: Z0 has none, ZP keeps its zero
        // item, and ZD lets the whole charge be dropped.
        type(QStringLiteral("Z0"), QStringLiteral("M"));
        item(QStringLiteral("Z0"), 1, QStringLiteral("ZeroCalc"), QStringLiteral("M"));
        type(QStringLiteral("ZP"), QStringLiteral("M")).PAID_THRU_FLAGS = flPreserveZeroChargeItem;
        item(QStringLiteral("ZP"), 1, QStringLiteral("ZeroCalc"), QStringLiteral("M"));
        type(QStringLiteral("ZD"), QStringLiteral("N")).PAID_THRU_FLAGS = flDeleteZeroCharge;
        item(QStringLiteral("ZD"), 1, QStringLiteral("ZeroCalc"), QStringLiteral("N"));
        // The cost entered on the charge replaces the 10 of DuesCalc.
        type(QStringLiteral("U"), QStringLiteral("M")).USER_INPUTS_COST = QStringLiteral("T");
        item(QStringLiteral("U"), 1, QStringLiteral("DuesCalc"), QStringLiteral("M"));
        type(QStringLiteral("RY"), QStringLiteral("M")).RESTRICTION_PERIOD = QStringLiteral("Y");
        item(QStringLiteral("RY"), 1, QStringLiteral("DuesCalc"), QStringLiteral("M"));
        // A discontinuous code gets its payment-date row from the engine when the member has none;
        // code A, without the flag, is refused in that case.
        type(QStringLiteral("D"), QStringLiteral("M")).PAID_THRU_FLAGS = flDiscontinuous;
        item(QStringLiteral("D"), 1, QStringLiteral("DuesCalc"), QStringLiteral("M"));
        type(QStringLiteral("QY"), QStringLiteral("Q"));
        item(QStringLiteral("QY"), 1, QStringLiteral("DuesCalc"), QStringLiteral("Q"));
        type(QStringLiteral("YY"), QStringLiteral("Y"));
        item(QStringLiteral("YY"), 1, QStringLiteral("DuesCalc"), QStringLiteral("Y"));
        type(QStringLiteral("DQ"), QStringLiteral("Q")).PAID_THRU_FLAGS = flDiscontinuous;
        item(QStringLiteral("DQ"), 1, QStringLiteral("DuesCalc"), QStringLiteral("Q"));

        member.Fields.insert(QStringLiteral("MEMBER_TABLE_ID"), QString::number(engMember));
        member.Fields.insert(QStringLiteral("JOB_CLASS_CODE"), QStringLiteral("JW"));
        charge.CHARGE_TABLE_ID = engChargeId;
        charge.Editing = true;
    }

    // Creates a calc that items can name through CALC_NAME. The pointer is returned so that the
    // caller can still change the rounding; the caller must not delete it, as the engine is its
    // parent.
    TzbvConstantCalc *constant(const QString &name, const QString &value)
    {
        auto *calc = new TzbvConstantCalc(&engine);
        calc->setObjectName(name);
        calc->ConstantValue = engDec(value);
        return calc;
    }
    // Returns a reference into the vector, which the next call may move to new storage. Use it at
    // once, in the same statement, as the callers do.
    ChargeTypeRow &type(const QString &code, const QString &dateType)
    {
        ChargeTypeRow row;
        row.CHARGE_CODE = code;
        row.DATE_VARIABLE_TYPE = dateType;
        setup.Types.push_back(row);
        return setup.Types.back();
    }
    // Items are active unless the last argument says otherwise.
    void item(const QString &code, int number, const QString &calc, const QString &dateType,
              bool active = true)
    {
        ChargeTypeItemRow row;
        row.CHARGE_CODE = code;
        row.ITEM_NUMBER = number;
        row.CALC_NAME = calc;
        row.DATE_VARIABLE_TYPE = dateType;
        row.ACTIVE_CHARGE = active ? QStringLiteral("T") : QStringLiteral("F");
        setup.Items.push_back(row);
    }
    // Gives the member a row for the code with both dates set. The paid-thru date is needed as
    // well: paidThruRowChecks shows a row without one being refused.
    void chargedThru(const QString &code, TDateTime date)
    {
        PaidThruRow &row = paidThru.Insert(engMember, code);
        row.CHARGE_THRU_DATE = date;
        row.PAID_THRU_DATE = date;
    }
    // A member without a row yields an empty date, which is what newCharge expects for codes of
    // date type N.
    TDateTime chargeThru(const QString &code)
    {
        PaidThruRow *row = paidThru.Find(engMember, code);
        return row ? row->CHARGE_THRU_DATE : TDateTime();
    }
    // The struct is returned by value but points into the fixture, so what the engine changes is
    // seen in the members here, and the fixture must outlive its use.
    ChargeCalcData data()
    {
        ChargeCalcData d;
        d.Charge = &charge;
        d.ChargeItems = &items;
        d.Setup = &setup;
        d.PaidThru = &paidThru;
        d.Member = &member;
        d.MemberWork = &work;
        d.MemberHistoryValues = &history;
        return d;
    }
    // An empty old code with quantity 0 means a new charge. Giving the same code twice recomputes,
    // with oldQty as the quantity to take back first. With deleting set the old effect is just
    // reversed.
    int compute(const QString &oldCode, const QString &code, int oldQty, int qty,
                bool deleting = false)
    {
        return engine.ComputeCharge(engMember, oldCode, code, oldQty, qty, deleting, data());
    }
    // Adds up all the items in the list, whichever charge they belong to, so it equals the charge
    // amount only while the list holds items of one charge.
    Decimal itemSum() const
    {
        Decimal sum;
        for (const ChargeItemRow &row : items)
            sum += row.ITEM_AMOUNT;
        return sum;
    }
};

/// Options by name, for the engine's creation.
struct eng2Options : IOptionsAdapter
{
    QVariantMap values;
    bool HasOption(const QString &name) const override { return values.contains(name); }
    QVariant Value(const QString &name) const override { return values.value(name); }
    // The default comes back for a name that is missing, so an empty map behaves like a program
    // without options.
    QVariant ValueDef(const QString &name, const QVariant &defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
};

/// The fixture with calcs that note what the engine hands them: "Counter" (10 a step, notes
/// EffectiveCount), "ByPeriod" (10 a step, notes EffectiveDate and the date calc's look-up).
struct eng2Fixture : engFixture
{
    // One entry for each evaluation of Counter, in order, so the list shows how often the calc ran
    // as well as with which counts.
    QList<int> counts;
    // One entry for each evaluation of ByPeriod: the engine's date, a bar, then the date that
    // PeriodCalc looks up, as in 2023-03-31|03/31/2023.
    QStringList periods;
    // Kept so that ByPeriod can ask it for its look-up value while the engine is computing. The
    // engine is its parent.
    TzbvCaseCalc *periodCalc;

    // Both method calcs return 10 whatever the step, so amounts still count steps while the notes
    // show what each step was given.
    eng2Fixture()
    {
        periodCalc = new TzbvCaseCalc(&engine);
        periodCalc->setObjectName(QStringLiteral("PeriodCalc"));
        auto *counter = new TzbvMethodCalc(&engine);
        counter->setObjectName(QStringLiteral("Counter"));
        counter->OnGetValue = [this](TzbvCustomCalc *, Decimal &value) {
            counts << engine.EffectiveCount;
            value = 10;
        };
        auto *byPeriod = new TzbvMethodCalc(&engine);
        byPeriod->setObjectName(QStringLiteral("ByPeriod"));
        // Noting both dates proves that the item's date calc was set to the same period as the
        // engine before the value was asked for.
        byPeriod->OnGetValue = [this](TzbvCustomCalc *, Decimal &value) {
            periods << engine.EffectiveDate.toDate().toString(Qt::ISODate) + QLatin1Char('|') +
                           periodCalc->LookUpValue();
            value = 10;
        };
    }
    // Adds item 1 and then names its date calc. This relies on item having just put the new row at
    // the back of the list.
    void datedItem(const QString &code, const QString &calc, const QString &dateType,
                   const QString &dateCalc)
    {
        item(code, 1, calc, dateType);
        setup.Items.back().DATE_VARIABLE_CALC_NAME = dateCalc;
    }
};

} // namespace

// The plain tests use engFixture; those with eng2 in their name cover options, counts, date type
// E, partial pay and override periods, most of them with the noting calcs. A fixture lives for one
// data row or less, so the order of the tests does not matter.
class DuesEngineTest : public QObject
{
    Q_OBJECT
private slots:
    void newCharge_data();
    void newCharge();
    void recomputeReplacesTheOldEffect();
    void deletingOnlyReverses();
    void zeroChargeRule_data();
    void zeroChargeRule();
    void paidThruRowChecks();
    void failingCalcRestoresTheSavePoints();
    void reversibilityProperty();
    void eng2OptionsReadAtCreation_data();
    void eng2OptionsReadAtCreation();
    void eng2CountCharge_data();
    void eng2CountCharge();
    void eng2DateTypeE();
    void eng2PartialPay_data();
    void eng2PartialPay();
    void eng2OverrideChargePeriod_data();
    void eng2OverrideChargePeriod();
};

// An invalid chargedThru means that the member has no payment-date row, which suits the codes of
// date type N. An empty unitCost leaves the charge's unit cost unset.
void DuesEngineTest::newCharge_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("chargedThru");
    QTest::addColumn<int>("qty");
    QTest::addColumn<QString>("unitCost");
    QTest::addColumn<int>("result");
    QTest::addColumn<QDate>("newChargeThru");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<int>("itemQty");

    const QDate jan31(2023, 1, 31);
    // Three months from 31 January end on 30 April: the date goes to the end of the month, not to
    // the same day number. The amount is 3 x 10.
    QTest::newRow("qty 3 from 31 January")
        << "A" << jan31 << 3 << "" << 0 << QDate(2023, 4, 30) << "30" << 1 << 3;
    // A negative quantity moves the date back and makes both the amount and the item quantity
    // negative: 30 April less two months is 28 February.
    QTest::newRow("negative qty reverses two months")
        << "A" << QDate(2023, 4, 30) << -2 << "" << 0 << QDate(2023, 2, 28) << "-20" << 1 << -2;
    // Six months hold two quarters, so the item has quantity 2 and costs 20, while the member's
    // date moves by the six months of the code.
    QTest::newRow("quarterly item on a monthly code")
        << "AQ" << jan31 << 6 << "" << 0 << QDate(2023, 7, 31) << "20" << 1 << 2;
    QTest::newRow("inactive second item skipped")
        << "B2" << jan31 << 1 << "" << 0 << QDate(2023, 2, 28) << "10" << 1 << 1;
    // The inactive mark is disregarded when the item is the only one of its code; compare the row
    // above, where an active item stands beside it.
    QTest::newRow("single inactive item computed")
        << "B1" << jan31 << 1 << "" << 0 << QDate(2023, 2, 28) << "10" << 1 << 1;
    // Twice 0.0625 is 0.125, halfway between two cents, and the even cent is 0.12.
    QTest::newRow("half cent to even, down")
        << "H1" << QDate() << 2 << "" << 0 << QDate() << "0.12" << 1 << 2;
    // Twice 0.0675 is 0.135, and here the even cent lies above, so it becomes 0.14. Together the
    // two rows rule out always rounding a half up or always down.
    QTest::newRow("half cent to even, up")
        << "H2" << QDate() << 2 << "" << 0 << QDate() << "0.14" << 1 << 2;
    // The item disappears but the period still counts as charged, so the date moves on to 28
    // February.
    QTest::newRow("zero item dropped")
        << "Z0" << jan31 << 1 << "" << 0 << QDate(2023, 2, 28) << "0" << 0 << 0;
    QTest::newRow("zero item kept with 0x200")
        << "ZP" << jan31 << 1 << "" << 0 << QDate(2023, 2, 28) << "0" << 1 << 1;
    // The entered 12.50 is a cost for each month, so two months make 25.
    QTest::newRow("user inputs cost")
        << "U" << jan31 << 2 << "12.50" << 0 << QDate(2023, 3, 31) << "25" << 1 << 2;
    // Three months from 30 November would run into the next year. The engine answers 1 and leaves
    // the date, the amount and the items as they were.
    QTest::newRow("restriction Y refuses year end")
        << "RY" << QDate(2023, 11, 30) << 3 << "" << 1 << QDate(2023, 11, 30) << "0" << 0 << 0;
    // Ending exactly on 31 December still counts as the same year.
    QTest::newRow("restriction Y within the year")
        << "RY" << QDate(2023, 9, 30) << 3 << "" << 0 << QDate(2023, 12, 31) << "30" << 1 << 3;
}

// Computes one new charge from a table row and checks the three places where it leaves its effect:
// the member's payment-date row, the items and the charge itself.
void DuesEngineTest::newCharge()
{
    QFETCH(QString, code);
    QFETCH(QDate, chargedThru);
    QFETCH(int, qty);
    QFETCH(QString, unitCost);
    QFETCH(int, result);
    QFETCH(QDate, newChargeThru);
    QFETCH(QString, amount);
    QFETCH(int, itemCount);
    QFETCH(int, itemQty);

    engFixture f;
    // The row must exist before the computation, because a continuous dated code is refused
    // without one.
    if (chargedThru.isValid())
        f.chargedThru(code, TDateTime::fromDate(chargedThru));
    if (!unitCost.isEmpty())
        f.charge.CHARGE_UNIT_COST = engDec(unitCost);
    QCOMPARE(f.compute(QString(), code, 0, qty), result);

    const TDateTime expectedThru =
        newChargeThru.isValid() ? TDateTime::fromDate(newChargeThru) : TDateTime();
    QCOMPARE(f.chargeThru(code).value(), expectedThru.value());
    QCOMPARE(f.charge.CHARGE_AMOUNT, engDec(amount));
    QCOMPARE(int(f.items.size()), itemCount);
    // Holds for empty item lists too, where both sides are zero.
    QCOMPARE(f.itemSum(), f.charge.CHARGE_AMOUNT);
    if (itemCount == 1)
        QCOMPARE(f.items.front().ITEM_QUANTITY, itemQty);
    // A refused charge must not even take on the code, while an accepted one carries the member's
    // new charge-thru date and the full quantity.
    if (result == 1) {
        QVERIFY(f.charge.CHARGE_CODE.isEmpty());
        QCOMPARE(f.charge.PAID_THRU_DATE, TDateTime());
    } else {
        QCOMPARE(f.charge.PAID_THRU_DATE.value(), expectedThru.value());
        QCOMPARE(f.charge.CHARGE_QUANTITY, qty);
    }
}

// A recompute first takes back the old quantity and then charges the new one, so the effects do
// not add up.
void DuesEngineTest::recomputeReplacesTheOldEffect()
{
    engFixture f;
    f.chargedThru(QStringLiteral("A"), engDate(2023, 1, 31));
    f.compute(QString(), QStringLiteral("A"), 0, 3);
    QCOMPARE(f.chargeThru(QStringLiteral("A")).toDate(), QDate(2023, 4, 30));

    // The same quantity again goes from 30 April back to 31 January and forward to 30 April.
    // Without the step back it would end on 31 July with two items.
    f.compute(QStringLiteral("A"), QStringLiteral("A"), 3, 3);
    QCOMPARE(f.chargeThru(QStringLiteral("A")).toDate(), QDate(2023, 4, 30));
    QCOMPARE(int(f.items.size()), 1);
    QCOMPARE(f.charge.CHARGE_AMOUNT, Decimal(30));

    // From 30 April three months back and two forward give 31 March, and the old item of 30 is
    // replaced by one of 20.
    f.compute(QStringLiteral("A"), QStringLiteral("A"), 3, 2);
    QCOMPARE(f.chargeThru(QStringLiteral("A")).toDate(), QDate(2023, 3, 31));
    QCOMPARE(f.charge.PAID_THRU_DATE.toDate(), QDate(2023, 3, 31));
    QCOMPARE(int(f.items.size()), 1);
    QCOMPARE(f.charge.CHARGE_AMOUNT, Decimal(20));
}

// Deleting undoes what the charge did to the member and removes its items and history rows, but
// leaves the fields of the charge record alone.
void DuesEngineTest::deletingOnlyReverses()
{
    engFixture f;
    // The FIELD_CODE together with an item of date type T is what makes this code write member
    // history; the three months below leave one history row.
    f.type(QStringLiteral("HM"), QStringLiteral("M")).FIELD_CODE = QStringLiteral("CLASS");
    f.item(QStringLiteral("HM"), 1, QStringLiteral("DuesCalc"), QStringLiteral("T"));
    f.chargedThru(QStringLiteral("HM"), engDate(2023, 1, 31));
    f.compute(QString(), QStringLiteral("HM"), 0, 3);
    QCOMPARE(int(f.history.size()), 1);
    // An item of another charge stays.
    f.items.push_back(ChargeItemRow{QStringLiteral("A"), engChargeId + 1, engMember, 1, 1, 10});
    // A copy taken before the deletion, to compare the charge's own fields with afterwards.
    const ChargeRow before = f.charge;

    // The charge is no longer being edited when it is deleted, so the engine has to manage without
    // writing to it.
    f.charge.Editing = false;
    QCOMPARE(f.compute(QStringLiteral("HM"), QStringLiteral("HM"), 3, 0, true), 0);
    QCOMPARE(f.chargeThru(QStringLiteral("HM")).toDate(), QDate(2023, 1, 31));
    QCOMPARE(int(f.items.size()), 1);
    // The item that remains is the one with the other charge id, so items are removed by charge
    // and not by clearing the list.
    QCOMPARE(f.items.front().CHARGE_TABLE_ID, engChargeId + 1);
    QVERIFY(f.history.empty());
    QCOMPARE(f.charge.CHARGE_AMOUNT, before.CHARGE_AMOUNT);
    QCOMPARE(f.charge.PAID_THRU_DATE, before.PAID_THRU_DATE);
    QCOMPARE(f.charge.CHARGE_QUANTITY, before.CHARGE_QUANTITY);
    QCOMPARE(f.charge.CONTROL_FLAG, before.CONTROL_FLAG);
}

// Code ZD has the delete-zero flag throughout. What varies is the charge's control flag: the
// charge is dropped only if an activity created it and no override is set.
void DuesEngineTest::zeroChargeRule_data()
{
    QTest::addColumn<int>("controlFlag");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("activity-created zero charge dropped") << flActivityCreatedCharge << true;
    QTest::newRow("other zero charge kept") << 0 << false;
    QTest::newRow("override keeps it")
        << (flActivityCreatedCharge | flOverrideDeleteZeroCharge) << false;
}

// The items are empty in all cases, since a zero item goes even when its charge stays.
void DuesEngineTest::zeroChargeRule()
{
    QFETCH(int, controlFlag);
    QFETCH(bool, deleted);
    engFixture f;
    f.charge.CONTROL_FLAG = controlFlag;
    f.compute(QString(), QStringLiteral("ZD"), 0, 1);
    QCOMPARE(f.charge.Deleted, deleted);
    QVERIFY(f.items.empty());
    // The code's flags reach only a charge that stays.
    QCOMPARE(bool(f.charge.CONTROL_FLAG & flDeleteZeroCharge), !deleted);
}

// Covers the three states of the payment-date row: missing for a continuous code, missing for a
// discontinuous one, and present without a paid-thru date.
void DuesEngineTest::paidThruRowChecks()
{
    engFixture f;
    QVERIFY_THROWS_EXCEPTION(Exception, f.compute(QString(), QStringLiteral("A"), 0, 1));
    // Runs the refused charge once more to read its message. The line above has already shown that
    // it throws, and the refusal left nothing that could change the second try.
    try {
        f.compute(QString(), QStringLiteral("A"), 0, 1);
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoPaidThru + "\"7\"" + SForChargeCode + "\"A\"");
    }
    QVERIFY(f.items.empty());

    // A discontinuous code starts the member at the end of the period before today's.
    f.compute(QString(), QStringLiteral("D"), 0, 1);
    const PaidThruRow *row = f.paidThru.Find(engMember, QStringLiteral("D"));
    QVERIFY(row);
    // Today is 15 June, so the row starts at 31 May, and the one month charged brings the
    // charge-thru date to 30 June.
    QCOMPARE(row->PAID_THRU_DATE.toDate(), QDate(2024, 5, 31));
    QCOMPARE(row->CHARGE_THRU_DATE.toDate(), QDate(2024, 6, 30));
    // The flag of the charge type is passed on to the charge's own control flag.
    QCOMPARE(f.charge.CONTROL_FLAG & flDiscontinuous, flDiscontinuous);

    // Sets just the charge-thru date; the paid-thru date stays empty and makes the row invalid.
    f.paidThru.Insert(engMember, QStringLiteral("A")).CHARGE_THRU_DATE = engDate(2023, 1, 31);
    try {
        f.compute(QString(), QStringLiteral("A"), 0, 1);
        QFAIL("a row without a paid-thru date was accepted");
    } catch (const Exception &e) {
        QVERIFY(e.Message().startsWith(SInvalidPaidThru));
    }
}

// A recompute from 1 to 3 fails while its second item is being evaluated. The payment-date row and
// the history must then look as they did before the call, with nothing half reversed or half
// charged.
void DuesEngineTest::failingCalcRestoresTheSavePoints()
{
    engFixture f;
    auto *failing = new TzbvMethodCalc(&f.engine);
    failing->setObjectName(QStringLiteral("FailsSecond"));
    TCustomChargeCalcForm *engine = &f.engine;
    // The first step succeeds with 5 and the second throws, so the failure comes when part of the
    // work is done.
    failing->OnGetValue = [engine](TzbvCustomCalc *, Decimal &value) {
        if (engine->Iteration == 2)
            throw Exception(QStringLiteral("no rate"));
        value = 5;
    };
    f.type(QStringLiteral("F"), QStringLiteral("M")).FIELD_CODE = QStringLiteral("CLASS");
    f.item(QStringLiteral("F"), 1, QStringLiteral("DuesCalc"), QStringLiteral("T"));
    f.item(QStringLiteral("F"), 2, QStringLiteral("FailsSecond"), QStringLiteral("M"));
    f.chargedThru(QStringLiteral("F"), engDate(2023, 1, 31));
    // The history row that the old charge of quantity 1 would have left. It carries this charge's
    // id, so the recompute has something of its own to take back.
    f.history.push_back(MemberHistoryValueRow{QStringLiteral("F"), engDate(2023, 1, 31), engMember,
                                              QStringLiteral("CLASS"), QStringLiteral("JW"),
                                              engChargeId});
    const auto historyBefore = f.history.size();

    // The calc throws a plain Exception, but the caller sees EzbvCalcError: the engine turns
    // errors from calcs into its own type.
    QVERIFY_THROWS_EXCEPTION(EzbvCalcError,
                             f.compute(QStringLiteral("F"), QStringLiteral("F"), 1, 3));
    QCOMPARE(f.chargeThru(QStringLiteral("F")).toDate(), QDate(2023, 1, 31));
    QCOMPARE(f.history.size(), historyBefore);
    // The number of rows alone would not show a row that had been replaced or cut off from its
    // charge, so its id and date are checked too.
    QCOMPARE(f.history.front().CHARGE_TABLE_ID, std::optional<int>(engChargeId));
    QCOMPARE(f.history.front().HISTORY_DATE, engDate(2023, 1, 31));
    // The engine must let go of its record source on the error path as well.
    QVERIFY(f.engine.RecordSource() == nullptr);
}

// Checks rules that hold for whatever is drawn, not single results. For code A from 31 January
// with 3 and then -2, the recompute goes to 30 April, back to 31 January and on to 30 November,
// just as -2 alone does.
void DuesEngineTest::reversibilityProperty()
{
    // Random codes, start dates and quantities: compute then delete restores the member,
    // compute(q1) then recompute(q2) equals compute(q2), and the items are whole cents summing
    // to the charge.
    QRandomGenerator random(20240615);
    // Code, its period letter, and whether it is discontinuous.
    const std::vector<std::tuple<QString, QString, bool>> codes = {
        {QStringLiteral("A"), QStringLiteral("M"), false},
        {QStringLiteral("AQ"), QStringLiteral("M"), false},
        {QStringLiteral("QY"), QStringLiteral("Q"), false},
        {QStringLiteral("YY"), QStringLiteral("Y"), false},
        {QStringLiteral("D"), QStringLiteral("M"), true},
        {QStringLiteral("DQ"), QStringLiteral("Q"), true}};
    // The generator has a fixed seed, so the 200 rounds draw the same cases on every run and a
    // failure can be repeated.
    for (int round = 0; round < 200; ++round) {
        const auto &[code, letter, discontinuous] = codes.at(random.bounded(int(codes.size())));
        // Brings the random month to a boundary of the code's own period. Going forward and back
        // could not return to a date inside a quarter or year.
        const TDateTime start = ForcePeriod(
            engDate(2015 + random.bounded(10), 1 + random.bounded(12), 1), StrToPeriodType(letter));
        // The upper bound is exclusive, so quantities run from -6 to 12. A zero is replaced below,
        // so that both steps really charge or reverse something.
        int q1 = random.bounded(-6, 13);
        int q2 = random.bounded(-6, 13);
        if (q1 == 0)
            q1 = 1;
        if (q2 == 0)
            q2 = 2;
        // Names the case in a failure message, since the rounds are not separate data rows.
        const QString what = QStringLiteral("%1 from %2, %3 then %4")
                                 .arg(code, start.toDate().toString(Qt::ISODate))
                                 .arg(q1)
                                 .arg(q2);

        // The reference: a fresh member charged q2 directly, without the detour through q1.
        engFixture once;
        once.chargedThru(code, start);
        once.compute(QString(), code, 0, q2);

        engFixture twice;
        twice.chargedThru(code, start);
        twice.compute(QString(), code, 0, q1);
        twice.compute(code, code, q1, q2);
        QVERIFY2(twice.chargeThru(code) == once.chargeThru(code), qPrintable(what));
        QVERIFY2(twice.charge.CHARGE_AMOUNT == once.charge.CHARGE_AMOUNT, qPrintable(what));
        QVERIFY2(twice.charge.PAID_THRU_DATE == once.charge.PAID_THRU_DATE, qPrintable(what));
        QVERIFY2(twice.items.size() == once.items.size(), qPrintable(what));
        // Compared within the same fixture, so a mistake shared by both computations would still
        // show.
        QVERIFY2(twice.itemSum() == twice.charge.CHARGE_AMOUNT, qPrintable(what));
        // An amount that rounding to two places does not change is a whole number of cents.
        for (const ChargeItemRow &row : twice.items)
            QVERIFY2(row.ITEM_AMOUNT == row.ITEM_AMOUNT.roundedHalfEven(2), qPrintable(what));

        // Deleting a discontinuous charge leaves the member's date where it is.
        twice.charge.Editing = false;
        // The quantity to take back is q2, because the recompute has already replaced q1.
        twice.compute(code, code, q2, 0, true);
        QVERIFY2(twice.chargeThru(code) == (discontinuous ? once.chargeThru(code) : start),
                 qPrintable(what));
    }
}

// The reversal option is a number that has to be exactly 1, so 2 leaves the mode off; the other
// option is a plain switch. Missing options leave both off.
void DuesEngineTest::eng2OptionsReadAtCreation_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<bool>("reversal");
    QTest::addColumn<bool>("newCharge");
    const QString rev = QStringLiteral("DiscChargeReversalMode");
    const QString cur = QStringLiteral("DiscNewChargeSetToCurrent");
    QTest::newRow("options missing") << QVariantMap() << false << false;
    QTest::newRow("both on") << QVariantMap{{rev, 1}, {cur, true}} << true << true;
    QTest::newRow("reversal mode other than 1")
        << QVariantMap{{rev, 2}, {cur, false}} << false << false;
}

void DuesEngineTest::eng2OptionsReadAtCreation()
{
    QFETCH(QVariantMap, options);
    QFETCH(bool, reversal);
    QFETCH(bool, newCharge);
    eng2Options adapter;
    adapter.values = options;
    // The options are read by the constructor, so the adapter has to be filled before this line.
    TCustomChargeCalcForm engine(nullptr, &adapter);
    QCOMPARE(engine.SpecialReversalMode, reversal);
    QCOMPARE(engine.SpecialDiscNewChargeMode, newCharge);
    // Without an adapter the program's options are read; none are loaded here.
    QVERIFY(!TCustomChargeCalcForm().SpecialReversalMode);
}

// The steps column lists the counts the calc sees. Forward they begin after the start count;
// backward they begin with the start count itself, the last one charged.
void DuesEngineTest::eng2CountCharge_data()
{
    QTest::addColumn<int>("startCount");
    QTest::addColumn<int>("qty");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("newCount");
    QTest::addColumn<QString>("amount");
    QTest::newRow("three counts after 5") << 5 << 3 << QList<int>{6, 7, 8} << 8 << "30";
    // Counts 8 and 7 are taken back, which leaves 6 as the last count charged.
    QTest::newRow("two back from 8") << 8 << -2 << QList<int>{8, 7} << 6 << "-20";
    QTest::newRow("back to none") << 2 << -2 << QList<int>{2, 1} << 0 << "-20";
}

// A code of date type C moves a count instead of a date. The row gets no dates at all here, and
// the charge ends without a paid-thru date.
void DuesEngineTest::eng2CountCharge()
{
    QFETCH(int, startCount);
    QFETCH(int, qty);
    QFETCH(QList<int>, steps);
    QFETCH(int, newCount);
    QFETCH(QString, amount);
    eng2Fixture f;
    f.type(QStringLiteral("CC"), QStringLiteral("C"));
    f.item(QStringLiteral("CC"), 1, QStringLiteral("Counter"), QStringLiteral("C"));
    f.paidThru.Insert(engMember, QStringLiteral("CC")).CHARGE_THRU_COUNT = startCount;

    QCOMPARE(f.compute(QString(), QStringLiteral("CC"), 0, qty), 0);
    QCOMPARE(f.counts, steps);
    QCOMPARE(f.paidThru.Find(engMember, QStringLiteral("CC"))->CHARGE_THRU_COUNT,
             std::optional<int>(newCount));
    // When the count is back at 0 the charge holds no count, while the payment-date row holds a
    // real 0.
    QCOMPARE(f.charge.CHARGE_COUNT,
             newCount == 0 ? std::optional<int>() : std::optional<int>(newCount));
    QCOMPARE(f.charge.CHARGE_AMOUNT, engDec(amount));
    QCOMPARE(f.charge.PAID_THRU_DATE, TDateTime());

    // Recomputed as one count: the old quantity is taken back first.
    f.counts.clear();
    // For the first row 8 goes back to 5 and then on to 6. The one entry noted shows that taking
    // back the old quantity does not evaluate the calc; only the new step does.
    f.compute(QStringLiteral("CC"), QStringLiteral("CC"), qty, 1);
    QCOMPARE(f.counts, QList<int>{startCount + 1});
    QCOMPARE(f.charge.CHARGE_COUNT, std::optional<int>(startCount + 1));
    QCOMPARE(int(f.items.size()), 1);
}

// Date type E evaluates the item once at the member's charge-thru date and multiplies by the
// quantity. The date does not move, though the charge takes it as its paid-thru date.
void DuesEngineTest::eng2DateTypeE()
{
    eng2Fixture f;
    f.type(QStringLiteral("EE"), QStringLiteral("E"));
    f.datedItem(QStringLiteral("EE"), QStringLiteral("ByPeriod"), QStringLiteral("E"),
                QStringLiteral("PeriodCalc"));
    f.type(QStringLiteral("EN"), QStringLiteral("E"));
    // Names a date calc that does not exist; the second half of the test expects this to be an
    // error rather than an item computed without it.
    f.datedItem(QStringLiteral("EN"), QStringLiteral("ByPeriod"), QStringLiteral("E"),
                QStringLiteral("Nope"));
    f.chargedThru(QStringLiteral("EE"), engDate(2023, 3, 31));
    f.chargedThru(QStringLiteral("EN"), engDate(2023, 3, 31));

    QCOMPARE(f.compute(QString(), QStringLiteral("EE"), 0, 2), 0);
    // One evaluation at the charge-thru date, which stays where it is.
    QCOMPARE(f.periods, QStringList{QStringLiteral("2023-03-31|03/31/2023")});
    // Two times the single value of 10; evaluating twice would have left two notes in periods.
    QCOMPARE(f.charge.CHARGE_AMOUNT, Decimal(20));
    QCOMPARE(f.items.front().ITEM_QUANTITY, 2);
    QCOMPARE(f.chargeThru(QStringLiteral("EE")).toDate(), QDate(2023, 3, 31));
    QCOMPARE(f.charge.PAID_THRU_DATE.toDate(), QDate(2023, 3, 31));

    try {
        f.compute(QString(), QStringLiteral("EN"), 0, 1);
        QFAIL("an item without its date calc was computed");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SDateCalcNotFound + QStringLiteral("Nope"));
    }
}

// Date type Z keeps amounts on the payment-date row instead of moving a date. Without the
// cumulative flag a new charge replaces the 50 owed by 20 and resets the 30 paid to 0; a recompute
// as 10 then leaves 10.
void DuesEngineTest::eng2PartialPay_data()
{
    QTest::addColumn<bool>("cumulative");
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QString>("rowAmount"); // after the new charge of 20
    QTest::addColumn<QString>("rowPaid");
    QTest::addColumn<QString>("recomputedAmount"); // after recomputing it as 10
    // The row starts at 50 owed, 30 paid.
    QTest::newRow("replaces the amount") << false << true << true << "20"
                                         << "0"
                                         << "10";
    // The new charge adds to the row, 50 + 20 = 70, and the paid 30 stays. The recompute takes the
    // old 20 out before adding 10: 70 - 20 + 10 = 60.
    QTest::newRow("cumulative adds up") << true << true << true << "70"
                                        << "30"
                                        << "60";
    QTest::newRow("row made when missing") << false << true << false << "20"
                                           << "0"
                                           << "10";
    // A charge that belongs to another master does not touch the row, so 50 and 30 survive both
    // computations even with the cumulative flag.
    QTest::newRow("not a master") << true << false << true << "50"
                                  << "30"
                                  << "50";
}

void DuesEngineTest::eng2PartialPay()
{
    QFETCH(bool, cumulative);
    QFETCH(bool, master);
    QFETCH(bool, hasRow);
    QFETCH(QString, rowAmount);
    QFETCH(QString, rowPaid);
    QFETCH(QString, recomputedAmount);
    engFixture f;
    f.type(QStringLiteral("ZZ"), QStringLiteral("Z")).SPLIT_CHARGE_FLAGS =
        cumulative ? flAllowMultiple : 0;
    f.item(QStringLiteral("ZZ"), 1, QStringLiteral("DuesCalc"), QStringLiteral("Z"));
    if (hasRow) {
        PaidThruRow &row = f.paidThru.Insert(engMember, QStringLiteral("ZZ"));
        row.CHARGE_AMOUNT = Decimal(50);
        row.PAID_AMOUNT = Decimal(30);
    }
    // Pointing the charge at another charge's id is what makes it not a master; when left unset it
    // counts as its own master.
    if (!master)
        f.charge.MASTER_CHARGE_TABLE_ID = engChargeId + 1;
    // Allows the engine to fill MASTER_CHARGE_AMOUNT, which it then does for a master charge and
    // leaves empty for the other.
    f.charge.HasMasterChargeAmount = true;

    QCOMPARE(f.compute(QString(), QStringLiteral("ZZ"), 0, 2), 0);
    const PaidThruRow *row = f.paidThru.Find(engMember, QStringLiteral("ZZ"));
    QVERIFY(row);
    QCOMPARE(row->CHARGE_AMOUNT, std::optional(engDec(rowAmount)));
    QCOMPARE(row->PAID_AMOUNT, std::optional(engDec(rowPaid)));
    QCOMPARE(row->CHARGE_THRU_DATE, TDateTime());
    QCOMPARE(f.charge.CHARGE_AMOUNT, Decimal(20));
    QCOMPARE(f.charge.PAID_THRU_DATE, TDateTime());
    QCOMPARE(f.charge.MASTER_CHARGE_AMOUNT,
             master ? std::optional(Decimal(20)) : std::optional<Decimal>());
    // The code's flag reaches the charge only if the charge is a master.
    QCOMPARE(bool(f.charge.CONTROL_FLAG & flAllowMultiple), cumulative && master);

    f.compute(QStringLiteral("ZZ"), QStringLiteral("ZZ"), 2, 1);
    // The pointer was fetched before the recompute, so this also expects the existing row to be
    // updated in place and not replaced by a new one.
    QCOMPARE(row->CHARGE_AMOUNT, std::optional(engDec(recomputedAmount)));
    QCOMPARE(f.charge.CHARGE_AMOUNT, Decimal(10));
}

// The periods column holds what the calc was evaluated for, and newChargeThru where the member
// ends up. An override changes the first and not the second.
void DuesEngineTest::eng2OverrideChargePeriod_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("override");
    QTest::addColumn<int>("qty");
    QTest::addColumn<bool>("reversalMode");
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<QDate>("newChargeThru");
    // Charged through May 2024.
    const QDate july31(2024, 7, 31);
    const QStringList ownPeriods{QStringLiteral("2024-06-30|06/30/2024"),
                                 QStringLiteral("2024-07-31|07/31/2024")};
    // The override names the last of the two periods, so February and March 2023 are evaluated,
    // while the member still moves from 31 May to 31 July 2024.
    QTest::newRow("discontinuous, last period is the override")
        << "DL" << QDate(2023, 3, 31) << 2 << false
        << QStringList{QStringLiteral("2023-02-28|02/28/2023"),
                       QStringLiteral("2023-03-31|03/31/2023")}
        << july31;
    QTest::newRow("discontinuous without override")
        << "DL" << QDate() << 2 << false << ownPeriods << july31;
    // The same override has no effect without the discontinuous flag: the months after the
    // charge-thru date, June and July, are evaluated.
    QTest::newRow("ignored on a continuous code")
        << "AL" << QDate(2023, 3, 31) << 2 << false << ownPeriods << july31;
    // A reversal evaluates the periods ending at the charge-thru date; in the special reversal
    // mode a discontinuous code's reversal starts one period earlier.
    const QStringList endingAtMay{QStringLiteral("2024-05-31|05/31/2024"),
                                  QStringLiteral("2024-04-30|04/30/2024")};
    QTest::newRow("reversal") << "DL" << QDate() << -2 << false << endingAtMay
                              << QDate(2024, 3, 31);
    // The calc sees April and March instead of May and April, yet the member still goes back two
    // months to 31 March, as in the row above.
    QTest::newRow("special reversal mode") << "DL" << QDate() << -2 << true
                                           << QStringList{QStringLiteral("2024-04-30|04/30/2024"),
                                                          QStringLiteral("2024-03-31|03/31/2024")}
                                           << QDate(2024, 3, 31);
    QTest::newRow("special reversal mode, continuous code")
        << "AL" << QDate() << -2 << true << endingAtMay << QDate(2024, 3, 31);
}

// Sets up both the discontinuous DL and the continuous AL with the same noting calc, so that a
// difference between them comes from the flag alone. The chosen code is the one that gets a
// payment-date row.
void DuesEngineTest::eng2OverrideChargePeriod()
{
    QFETCH(QString, code);
    QFETCH(QDate, override);
    QFETCH(int, qty);
    QFETCH(bool, reversalMode);
    QFETCH(QStringList, periods);
    QFETCH(QDate, newChargeThru);
    eng2Fixture f;
    // Set directly on the engine instead of through an options adapter, and before the computation
    // that depends on it.
    f.engine.SpecialReversalMode = reversalMode;
    f.type(QStringLiteral("DL"), QStringLiteral("M")).PAID_THRU_FLAGS = flDiscontinuous;
    f.datedItem(QStringLiteral("DL"), QStringLiteral("ByPeriod"), QStringLiteral("M"),
                QStringLiteral("PeriodCalc"));
    f.type(QStringLiteral("AL"), QStringLiteral("M"));
    f.datedItem(QStringLiteral("AL"), QStringLiteral("ByPeriod"), QStringLiteral("M"),
                QStringLiteral("PeriodCalc"));
    f.chargedThru(code, engDate(2024, 5, 31));

    // An invalid date in the table becomes an empty one, which stands for no override.
    const TDateTime overridePeriod =
        override.isValid() ? TDateTime::fromDate(override) : TDateTime();
    // Calls the engine itself, because the fixture's compute has no argument for the override
    // period.
    QCOMPARE(
        f.engine.ComputeCharge(engMember, QString(), code, 0, qty, false, f.data(), overridePeriod),
        0);
    QCOMPARE(f.periods, periods);
    // The member's own dates move as always.
    QCOMPARE(f.chargeThru(code).toDate(), newChargeThru);
    // The charge follows the member's date and not the override, so a charge evaluated for March
    // 2023 still reads 31 July 2024.
    QCOMPARE(f.charge.PAID_THRU_DATE.toDate(), newChargeThru);
}

QTEST_GUILESS_MAIN(DuesEngineTest)
#include "tst_dues_engine.moc"
