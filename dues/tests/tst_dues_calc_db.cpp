// The calc catalogue stored in CUSTOM_FORM under "TChargeCalcForm", read back only with the
// "StreamDues" switch.

#include "data/tests/FacadeTestSupport.h"
#include "dues/setup/ChargeCalcCatalogue.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Writes a small calc catalogue to the test database, then reads it into two others that already
// hold the built-in calc, first without the switch and then with it. The database and connection
// are shared members, made once before the test and released after it.
class DuesCalcDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storedCatalogueBehindStreamDues();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
};

void DuesCalcDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db);
}

void DuesCalcDbTest::cleanupTestCase()
{
    // The connection was built on the database, so it goes first.
    m_c.reset();
    m_db.reset();
}

void DuesCalcDbTest::storedCatalogueBehindStreamDues()
{
    const QString db = m_c->database->DatabaseName();
    // The built-in calcs as the engine makes them in code.
    auto builtIn = [](TChargeCalcCatalogue &catalogue) {
        auto *method = new TzbvMethodCalc(&catalogue);
        method->SetName(QStringLiteral("GeneralMethodCalc"));
        // The value 40 comes from this handler, which is set in code on each catalogue.
        method->OnGetValue = [](TzbvCustomCalc *, Decimal &v) { v = 40; };
    };

    TChargeCalcCatalogue edited;
    builtIn(edited);
    auto *rate = new TzbvConstantCalc(&edited);
    rate->SetName(QStringLiteral("ConstantRate_12"));
    rate->ConstantValue = Decimal::fromString(QStringLiteral("27.75"));
    auto *range = new TzbvRangeCalc(&edited);
    range->SetName(QStringLiteral("RangeLookup_3"));
    range->LookupType = ftInteger;
    auto *item = static_cast<TzbvRangeCalcListItem *>(range->List().Add());
    // Both bounds belong to the range: 100 still gives the method calc's 40, while 101 falls to
    // ListElseCalc and gives 27.75.
    item->SetRangeFrom(QStringLiteral("0"));
    item->SetRangeTo(QStringLiteral("100"));
    item->SetCalc(edited.FindCalc(QStringLiteral("GeneralMethodCalc")));
    range->ListElseCalc = rate;
    SaveChargeCalcCatalogue(edited, db);
    SaveChargeCalcCatalogue(edited, db); // the one row is updated, not doubled

    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    QCOMPARE(a.queryValue(t, QStringLiteral("select count(*) from CUSTOM_FORM where "
                                            "FORM_CLASS_NAME = 'TChargeCalcForm'"))
                 .toInt(),
             1);
    t.commit();

    // Without the switch the engine sees only its built-in calcs.
    TChargeCalcCatalogue plain;
    builtIn(plain);
    QVERIFY(!ReadStoredChargeCalcCatalogue(plain, {QStringLiteral("/nosplash")}, db));
    QCOMPARE(plain.Calcs().size(), 1);

    TChargeCalcCatalogue streamed;
    builtIn(streamed);
    // The switch is accepted here in lower case and without a slash.
    QVERIFY(ReadStoredChargeCalcCatalogue(streamed, {QStringLiteral("streamdues")}, db));
    // One built-in calc plus ConstantRate_12 and RangeLookup_3 make three. The method calc was in
    // the saved catalogue too, but must not appear twice.
    QCOMPARE(streamed.Calcs().size(), 3);
    auto *loaded =
        qobject_cast<TzbvRangeCalc *>(streamed.FindCalc(QStringLiteral("RangeLookup_3")));
    QVERIFY(loaded);
    // The stored tree reaches the built-in handler and the user's constant.
    loaded->SetLookUpValue(QStringLiteral("100"));
    QCOMPARE(loaded->GetBaseValue(), Decimal(40));
    loaded->SetLookUpValue(QStringLiteral("101"));
    QCOMPARE(loaded->GetBaseValue(), Decimal::fromString(QStringLiteral("27.75")));
}

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(DuesCalcDbTest)
#include "tst_dues_calc_db.moc"
