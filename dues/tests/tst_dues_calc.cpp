// Calculation components without a database: rounding and bounds, range and case matching by
// scan and by index, failures arriving as EzbvCalcError, the field list of a calc tree, and the
// JSON catalogue giving back equal calc trees.

#include "dues/setup/ChargeCalcCatalogue.h"
#include "dues/setup/zbvCustomCalc.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>

using namespace calc_messages;

namespace {

/// Member data by "TABLE.FIELD", all fields text.
class calcMapSource : public TzbvCalcRecordSource
{
public:
    std::map<QString, QString> fields;
    std::optional<QString> FieldText(const QString &tableField) const override
    {
        // A field that is not in the map gives no value at all, which is different from a field
        // holding an empty text.
        const auto it = fields.find(tableField);
        return it == fields.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    TFieldType FieldDataType(const QString &tableField) const override
    {
        // A field counts as text as soon as it is in the map, even if its value is empty.
        return fields.count(tableField) ? ftString : ftUnknown;
    }
};

Decimal calcDec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// The bounds are text because the list items take text. LookupType decides how they are compared.
struct calcRange
{
    const char *from;
    const char *to;
    int constant;
};

/// A range calc of integer type with the given items, else constant 9.
TzbvRangeCalc *calcMakeRange(QObject *owner, std::initializer_list<calcRange> ranges)
{
    // The owner deletes the calc, so callers keep a plain pointer and must not delete it
    // themselves.
    auto *calc = new TzbvRangeCalc(owner);
    calc->SetName(QStringLiteral("RangeLookup_1"));
    // As integers, 9 lies below 100, whereas as text "9" would sort after "100".
    calc->LookupType = ftInteger;
    calc->ListElseConstant = 9;
    for (const calcRange &r : ranges) {
        // Add returns the base item type. The list of a range calc creates range items, which is
        // what makes this cast valid.
        auto *item = static_cast<TzbvRangeCalcListItem *>(calc->List().Add());
        item->SetRangeFrom(QString::fromLatin1(r.from));
        item->SetRangeTo(QString::fromLatin1(r.to));
        item->Constant = r.constant;
    }
    return calc;
}

} // namespace

// Lets the enum be stored in a test data column. It has to stand outside the unnamed namespace, at
// global scope.
Q_DECLARE_METATYPE(TzbvRoundOffMethod)

class DuesCalcTest : public QObject
{
    Q_OBJECT

private slots:
    void roundOffMaxMin_data();
    void roundOffMaxMin();
    void rangeByScanAndIndex_data();
    void rangeByScanAndIndex();
    void caseMatchesUpperCasedLookupValue();
    void failuresArriveAsCalcErrors();
    void fieldListOnceEachAndCycleSafe();
    void finalCalcs();
    void jsonRoundTripGivesEqualTrees();
};

void DuesCalcTest::roundOffMaxMin_data()
{
    QTest::addColumn<TzbvRoundOffMethod>("method");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("min"); // empty: no bound
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("normal down") << rmNormal << 2 << ""
                                 << ""
                                 << "1.234"
                                 << "1.23";
    // A half is rounded away from zero, so 1.235 becomes 1.24 and, in the next row, -1.235 becomes
    // -1.24.
    QTest::newRow("normal half") << rmNormal << 2 << ""
                                 << ""
                                 << "1.235"
                                 << "1.24";
    QTest::newRow("normal negative half") << rmNormal << 2 << ""
                                          << ""
                                          << "-1.235"
                                          << "-1.24";
    // Rounding a half to the even neighbour would give 12 here, so this row tells the two rules
    // apart.
    QTest::newRow("normal 0 places") << rmNormal << 0 << ""
                                     << ""
                                     << "12.50"
                                     << "13";
    QTest::newRow("down") << rmDown << 2 << ""
                          << ""
                          << "1.239"
                          << "1.23";
    // Down means towards zero: -1.239 loses its last digit and becomes -1.23, not -1.24.
    QTest::newRow("down negative") << rmDown << 2 << ""
                                   << ""
                                   << "-1.239"
                                   << "-1.23";
    QTest::newRow("up") << rmUp << 2 << ""
                        << ""
                        << "1.231"
                        << "1.24";
    // Up means away from zero, so -1.231 becomes -1.24 and thus a smaller number.
    QTest::newRow("up negative") << rmUp << 2 << ""
                                 << ""
                                 << "-1.231"
                                 << "-1.24";
    // With nothing beyond the kept places, rounding up must not add a cent.
    QTest::newRow("up whole stays") << rmUp << 2 << ""
                                    << ""
                                    << "5.00"
                                    << "5.00";
    QTest::newRow("up 0 places") << rmUp << 0 << ""
                                 << ""
                                 << "12.01"
                                 << "13";
    // Without rounding the number of places is ignored, so all four decimals survive although 2 is
    // set.
    QTest::newRow("none") << rmNone << 2 << ""
                          << ""
                          << "1.2345"
                          << "1.2345";
    // Asking for more places than the value has must leave it alone.
    QTest::newRow("places beyond scale") << rmNormal << 6 << ""
                                         << ""
                                         << "1.2345"
                                         << "1.2345";
    QTest::newRow("min lifts") << rmNormal << 2 << "10"
                               << ""
                               << "7.5"
                               << "10";
    // The bounds contradict each other on purpose. 7.5 is first lifted to 10 and then cut to 5, so
    // the maximum is applied last.
    QTest::newRow("max wins over min") << rmNormal << 2 << "10"
                                       << "5"
                                       << "7.5"
                                       << "5";
    // Bounds work on their own: 7.1234 is cut to 5 even though rounding is off.
    QTest::newRow("bounds with none") << rmNone << 2 << ""
                                      << "5"
                                      << "7.1234"
                                      << "5";
    // Rounding down gives 7, which the minimum then lifts to 7.5. With the bounds applied first,
    // 7.9 would pass and end as 7. The bound itself is not rounded afterwards.
    QTest::newRow("min after rounding") << rmDown << 0 << "7.5"
                                        << ""
                                        << "7.9"
                                        << "7.5";
}

void DuesCalcTest::roundOffMaxMin()
{
    QFETCH(TzbvRoundOffMethod, method);
    QFETCH(int, places);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    TzbvConstantCalc calc;
    calc.SetName(QStringLiteral("ConstantRate_1"));
    calc.RoundOffMethod = method;
    calc.RoundOffDecimalPlaces = places;
    // An empty text in the data row switches the bound off, so it is not mistaken for a bound of
    // 0.
    calc.UseMin = !min.isEmpty();
    calc.UseMax = !max.isEmpty();
    if (calc.UseMin)
        calc.Min = Decimal::fromString(min);
    if (calc.UseMax)
        calc.Max = Decimal::fromString(max);
    calc.ConstantValue = Decimal::fromString(value);
    QCOMPARE(calc.GetBaseValue(), Decimal::fromString(expected));
}

void DuesCalcTest::rangeByScanAndIndex_data()
{
    QTest::addColumn<bool>("overlapping");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("elseCalc");
    QTest::addColumn<QString>("value");
    // A negative number stands for the unreadable value, whose outcome depends on the path taken.
    QTest::addColumn<int>("expected");

    // The rows run once for the scan and once for the index. With ranges that do not overlap, both
    // must give the same result for values that can be read as numbers.
    for (const bool fast : {false, true}) {
        const char *how = fast ? "index" : "scan";
        // Both ends belong to the range: 100 still falls in 0 to 100, and 101 is the start of the
        // next one.
        QTest::addRow("%s: 100 upper bound", how) << false << fast << false << "100" << 1;
        QTest::addRow("%s: 101 lower bound", how) << false << fast << false << "101" << 2;
        QTest::addRow("%s: 0 lowest", how) << false << fast << false << "0" << 1;
        QTest::addRow("%s: 250 else constant", how) << false << fast << false << "250" << 9;
        // The value 250 is in neither range. The else calc with 7 then wins over the else constant
        // 9.
        QTest::addRow("%s: 250 else calc", how) << false << fast << true << "250" << 7;
        QTest::addRow("%s: not a number", how) << false << fast << false << "x" << -1;
    }
    // The scan takes the first item that holds 50; the index takes the row with the greatest
    // lower bound (10), whose upper bound 20 is below 50.
    QTest::newRow("overlap: scan") << true << false << false << "50" << 1;
    QTest::newRow("overlap: index") << true << true << false << "50" << 9;
    // For 15 the greatest lower bound not above it is 10, and the upper bound 20 holds it, so the
    // result is 2. A scan would stop at 0 to 100 and give 1.
    QTest::newRow("overlap: index inside") << true << true << false << "15" << 2;
}

void DuesCalcTest::rangeByScanAndIndex()
{
    QFETCH(bool, overlapping);
    QFETCH(bool, fast);
    QFETCH(bool, elseCalc);
    QFETCH(QString, value);
    QFETCH(int, expected);

    // Owns the calcs made below, which are deleted with it at the end of the row.
    TzbvCalcOwner owner;
    TzbvRangeCalc *calc = overlapping ? calcMakeRange(&owner, {{"0", "100", 1}, {"10", "20", 2}})
                                      : calcMakeRange(&owner, {{"0", "100", 1}, {"101", "200", 2}});
    if (elseCalc) {
        auto *other = new TzbvConstantCalc(&owner);
        other->SetName(QStringLiteral("ConstantRate_7"));
        other->ConstantValue = 7;
        calc->ListElseCalc = other;
    }
    // Switched after the items are in the list, so the index has both ranges to work with.
    calc->SetFastLookup(fast);
    calc->SetLookUpValue(value);
    if (expected < 0) {
        // A text that does not convert never matches a scanned range, but the indexed path
        // converts it and fails.
        if (fast)
            QVERIFY_THROWS_EXCEPTION(EzbvCalcError, calc->GetBaseValue());
        else
            QCOMPARE(calc->GetBaseValue(), Decimal(9));
        // The comparison below expects a real result, and -1 is just a marker.
        return;
    }
    QCOMPARE(calc->GetBaseValue(), Decimal(expected));
}

void DuesCalcTest::caseMatchesUpperCasedLookupValue()
{
    // The case calc is built anew for each path, and the two must agree in what they match.
    for (const bool fast : {false, true}) {
        TzbvCalcOwner owner;
        auto *calc = new TzbvCaseCalc(&owner);
        calc->SetName(QStringLiteral("CaseLookup_1"));
        auto *sub = new TzbvConstantCalc(&owner);
        sub->SetName(QStringLiteral("ConstantRate_2"));
        sub->ConstantValue = calcDec("12.5");
        auto *dx = static_cast<TzbvCaseCalcListItem *>(calc->List().Add());
        dx->SetCaseValue(QStringLiteral("dx"));
        dx->Constant = 3;
        dx->SetCalc(sub); // the sub-calc wins over the item's constant
        auto *ab = static_cast<TzbvCaseCalcListItem *>(calc->List().Add());
        ab->SetCaseValue(QStringLiteral("AB"));
        ab->Constant = 4;
        calc->ListElseConstant = 1;
        calc->SetFastLookup(fast);

        // The item stores its value in upper case, and the calc name is given back in upper case
        // as well, although both were set otherwise.
        QCOMPARE(dx->CaseValue(), QStringLiteral("DX"));
        QCOMPARE(dx->CalcName(), QStringLiteral("CONSTANTRATE_2"));
        calc->SetLookUpValue(QStringLiteral("dx"));
        QCOMPARE(calc->GetBaseValue(), calcDec("12.5"));
        calc->SetLookUpValue(QStringLiteral("ab"));
        QCOMPARE(calc->GetBaseValue(), Decimal(4));
        // "D" is just the beginning of "DX". It must not match, so the else constant 1 comes back.
        calc->SetLookUpValue(QStringLiteral("d"));
        QCOMPARE(calc->GetBaseValue(), Decimal(1));

        // Without LookUpValue the member's field is read, upper-cased.
        calcMapSource source;
        owner.SetRecordSource(&source);
        // An empty lookup value is what makes the calc turn to the record source.
        calc->SetLookUpValue(QString());
        // The data source name without its DS ending gives the table, so the field is asked for as
        // "MEMBER.DUES_TYPE_CODE", the key used in the map.
        calc->LookupDatasource1 = QStringLiteral("MemberDS");
        calc->LookupFieldName1 = QStringLiteral("DUES_TYPE_CODE");
        source.fields[QStringLiteral("MEMBER.DUES_TYPE_CODE")] = QStringLiteral("dx");
        QCOMPARE(calc->GetBaseValue(), calcDec("12.5"));
    }
}

void DuesCalcTest::failuresArriveAsCalcErrors()
{
    TzbvCalcOwner owner;
    auto *calc = new TzbvCaseCalc(&owner);
    calc->SetName(QStringLiteral("CaseLookup_1"));
    auto *item = static_cast<TzbvCaseCalcListItem *>(calc->List().Add());
    item->SetCaseValue(QStringLiteral("A"));
    item->Constant = 1;

    // No lookup value at run time; at design time the else branch.
    try {
        calc->GetBaseValue();
        // Without this line the test would pass if no exception was thrown.
        QFAIL("no error");
    } catch (const EzbvCalcError &e) {
        QCOMPARE(e.Message(), SNoLookupValue1 + QStringLiteral("CaseLookup_1") + SNoLookupValue2);
        QCOMPARE(e.CalcObject.data(), calc);
    }
    // The same calc without a lookup value now gives 6, because at design time the missing value
    // leads to the else branch and not to an error.
    calc->ListElseConstant = 6;
    calc->SetComponentStateFlag(csDesigning, true);
    QCOMPARE(calc->GetBaseValue(), Decimal(6));
    calc->SetComponentStateFlag(csDesigning, false);

    // A calc that reaches itself fails instead of looping, and can be evaluated again later.
    calc->SetLookUpValue(QStringLiteral("NONE"));
    // "NONE" matches no item, so the evaluation goes to the else branch, which is the calc itself.
    calc->ListElseCalc = calc;
    for (int round = 0; round < 2; ++round) {
        try {
            calc->GetBaseValue();
            QFAIL("no error");
        } catch (const EzbvCalcError &e) {
            QCOMPARE(e.Message(), SRecursion + QStringLiteral("CaseLookup_1"));
            QCOMPARE(e.CalcObject.data(), calc);
        }
    }

    // Any other failure of a sub-calc arrives converted, naming the innermost calc.
    auto *method = new TzbvMethodCalc(&owner);
    method->SetName(QStringLiteral("GeneralMethodCalc"));
    // Replaces the reference to itself, so from here on the else branch leads to the method calc.
    calc->ListElseCalc = method;
    try {
        calc->GetBaseValue();
        QFAIL("no error");
    } catch (const EzbvCalcError &e) {
        // The method calc has no handler yet. The error must name it and not the case calc from
        // which the evaluation started.
        QCOMPARE(e.Message(), SNoOnGetValue + QStringLiteral("GeneralMethodCalc"));
        QCOMPARE(e.CalcObject.data(), method);
    }
    // An exception of another type is thrown inside the handler. It must come out as EzbvCalcError
    // with its text kept and its class name stored.
    method->OnGetValue = [](TzbvCustomCalc *, Decimal &) {
        throw EConvertError(QStringLiteral("bad"));
    };
    try {
        calc->GetBaseValue();
        QFAIL("no error");
    } catch (const EzbvCalcError &e) {
        QCOMPARE(e.Message(), QStringLiteral("bad"));
        QCOMPARE(e.OriginalExceptionClass, QStringLiteral("EConvertError"));
        QCOMPARE(e.CalcObject.data(), method);
    }
    method->OnGetValue = [](TzbvCustomCalc *, Decimal &v) { v = calcDec("2.345"); };
    // The value 2.345 comes back as 2.35, since neither calc has its rounding changed. It also
    // shows that the failed and recursive evaluations before have not left the calc blocked.
    QCOMPARE(calc->GetBaseValue(), calcDec("2.35"));

    // Scanning an empty list at run time.
    calc->List().Clear();
    // The else calc is still set, yet an empty list is an error in its own right and does not lead
    // to the else branch.
    QVERIFY_THROWS_EXCEPTION(EzbvCalcError, calc->GetBaseValue());
}

void DuesCalcTest::fieldListOnceEachAndCycleSafe()
{
    TzbvCalcOwner owner;
    auto *calc = new TzbvCaseCalc(&owner);
    calc->SetName(QStringLiteral("CaseLookup_1"));
    calc->LookupDatasource1 = QStringLiteral("MemberDS");
    calc->LookupFieldName1 = QStringLiteral("DUES_TYPE_CODE");
    // The second lookup differs from the first by its table, and its field is in lower case to
    // show that names are returned in upper case.
    calc->LookupDatasource2 = QStringLiteral("MEMBER_WORKDS");
    calc->LookupFieldName2 = QStringLiteral("dues_type_code");
    auto *method = new TzbvMethodCalc(&owner);
    method->SetName(QStringLiteral("GeneralMethodCalc"));
    // The second entry repeats the calc's own first lookup field in lower case, so duplicates have
    // to be recognised regardless of case.
    method->RequiredFields = {QStringLiteral("MEMBER.JOB_CLASS_CODE"),
                              QStringLiteral("member.dues_type_code")};
    // Both items share one method calc, whose fields must still be listed once.
    for (int i = 0; i < 2; ++i)
        calc->List().Add()->SetCalc(method);
    // A cycle through the else branch ends.
    auto *inner = new TzbvRangeCalc(&owner);
    inner->SetName(QStringLiteral("RangeLookup_1"));
    inner->LookupDatasource1 = QStringLiteral("Member_HistoryDS");
    inner->LookupFieldName1 = QStringLiteral("HISTORY_DATE");
    inner->ListElseCalc = calc;
    calc->ListElseCalc = inner;

    // Shows the order: the calc's own two lookup fields, then the field of the else branch, then
    // those of the items. The repeated DUES_TYPE_CODE of MEMBER is left out.
    QCOMPARE(GetCalcFieldList(calc), QStringList({QStringLiteral("MEMBER.DUES_TYPE_CODE"),
                                                  QStringLiteral("MEMBER_WORK.DUES_TYPE_CODE"),
                                                  QStringLiteral("MEMBER_HISTORY.HISTORY_DATE"),
                                                  QStringLiteral("MEMBER.JOB_CLASS_CODE")}));
}

void DuesCalcTest::finalCalcs()
{
    TzbvCalcOwner owner;
    TzbvRangeCalc *calc = calcMakeRange(&owner, {{"0", "100", 1}, {"101", "200", 2}});
    auto *sub = new TzbvConstantCalc(&owner);
    sub->SetName(QStringLiteral("ConstantRate_1"));
    calc->ListElseCalc = sub;
    // A sub-calc in the else branch does not stop the calc from being final, but one on a list
    // item does, as the next step shows.
    QVERIFY(calc->IsFinalCalc());
    calc->List().Add()->SetCalc(sub);
    QVERIFY(!calc->IsFinalCalc());
    // A removed sub-calc is forgotten, not called.
    delete sub;
    // Deleting the sub-calc clears both references to it, the one on the list item and the one in
    // the else branch.
    QVERIFY(calc->IsFinalCalc());
    QVERIFY(!calc->ListElseCalc);
}

namespace {

Decimal calcRandomAmount(QRandomGenerator &rng)
{
    // About one amount in three is zero, so the empty case comes up often. The others are drawn
    // from both signs, with the upper limit left out.
    return rng.bounded(3) == 0 ? Decimal() : Decimal::fromRaw(rng.bounded(-2000000, 2000000));
}

QString calcRandomText(QRandomGenerator &rng)
{
    return rng.bounded(3) == 0 ? QString() : QString::number(rng.bounded(1000));
}

/// A random catalogue of n calcs whose list items and else branches refer to earlier calcs.
void calcRandomCatalogue(TChargeCalcCatalogue &catalogue, QRandomGenerator &rng, int n)
{
    // Holds the finished calcs. A new one refers just to these and is added at the end of its
    // turn, so no cycle can arise.
    QList<TzbvCustomCalc *> made;
    for (int i = 0; i < n; ++i) {
        TzbvCustomCalc *calc = nullptr;
        // Draws 0 to 3. Two of the four values reach the default branch, so about half of the
        // calcs are lookup lists, the kind with most to save.
        switch (rng.bounded(4)) {
        case 0: {
            auto *c = new TzbvConstantCalc(&catalogue);
            c->ConstantValue = calcRandomAmount(rng);
            calc = c;
            break;
        }
        case 1: {
            auto *m = new TzbvMethodCalc(&catalogue);
            // Draws up to two field names, which may be the same, so the list must come back as it
            // was, with repeats.
            for (int k = rng.bounded(3); k > 0; --k)
                m->RequiredFields << QStringLiteral("MEMBER.F%1").arg(rng.bounded(10));
            calc = m;
            break;
        }
        default: {
            TzbvCustomLookupListCalc *l =
                rng.bounded(2)
                    ? static_cast<TzbvCustomLookupListCalc *>(new TzbvCaseCalc(&catalogue))
                    : new TzbvRangeCalc(&catalogue);
            l->LookupType = rng.bounded(2) ? ftString : ftInteger;
            l->LookupDatasource1 = rng.bounded(2) ? QStringLiteral("MemberDS") : QString();
            l->LookupFieldName1 = calcRandomText(rng);
            l->SetLookUpValue(rng.bounded(2) ? QStringLiteral("v") : QString());
            l->ListElseConstant = calcRandomAmount(rng);
            if (!made.isEmpty() && rng.bounded(2))
                l->ListElseCalc = made.at(rng.bounded(made.size()));
            // Zero to three items, so empty lists are covered as well.
            for (int k = rng.bounded(4); k > 0; --k) {
                TzbvCustomCalcListItem *item = l->List().Add();
                // The list creates the kind of item that fits its calc, so exactly the matching
                // one of these two casts succeeds.
                if (auto *ci = dynamic_cast<TzbvCaseCalcListItem *>(item))
                    ci->SetCaseValue(QString::number(rng.bounded(50)));
                if (auto *ri = dynamic_cast<TzbvRangeCalcListItem *>(item)) {
                    // The lower bound is at most 49 and the upper at least 50, so no range is
                    // upside down.
                    ri->SetRangeFrom(QString::number(rng.bounded(50)));
                    ri->SetRangeTo(QString::number(rng.bounded(50, 100)));
                }
                item->Constant = calcRandomAmount(rng);
                if (!made.isEmpty() && rng.bounded(2))
                    item->SetCalc(made.at(rng.bounded(made.size())));
            }
            l->SetFastLookup(rng.bounded(2));
            calc = l;
            break;
        }
        }
        // The running number keeps names unique within a catalogue, which the comparison needs
        // because it identifies references by name.
        calc->SetName(QStringLiteral("Calc_%1").arg(i));
        calc->Description = calcRandomText(rng);
        calc->Hint = calcRandomText(rng);
        calc->Master = rng.bounded(2);
        calc->RoundOffMethod = TzbvRoundOffMethod(rng.bounded(4));
        calc->RoundOffDecimalPlaces = rng.bounded(5);
        // Drawn independently, so the minimum may be above the maximum. That is no problem, as
        // these calcs are saved and loaded but not evaluated.
        calc->Min = calcRandomAmount(rng);
        calc->Max = calcRandomAmount(rng);
        calc->UseMin = rng.bounded(2);
        calc->UseMax = rng.bounded(2);
        made << calc;
    }
}

QString calcNameOf(const TzbvCustomCalc *calc)
{
    // A dash stands for no calc, so a reference lost in loading differs from one that is present.
    return calc ? calc->Name() : QStringLiteral("-");
}

/// Every persisted property of two calcs, references by name.
void calcCompare(const TzbvCustomCalc *a, const TzbvCustomCalc *b)
{
    QVERIFY(a && b);
    // Checked before the parts that depend on the type, because the casts of b below are used
    // without a test for null.
    QCOMPARE(QString::fromLatin1(b->metaObject()->className()),
             QString::fromLatin1(a->metaObject()->className()));
    QCOMPARE(b->Name(), a->Name());
    QCOMPARE(b->Description, a->Description);
    QCOMPARE(b->Hint, a->Hint);
    QCOMPARE(b->Master, a->Master);
    QCOMPARE(b->RoundOffMethod, a->RoundOffMethod);
    QCOMPARE(b->RoundOffDecimalPlaces, a->RoundOffDecimalPlaces);
    QCOMPARE(b->Min, a->Min);
    QCOMPARE(b->Max, a->Max);
    QCOMPARE(b->UseMin, a->UseMin);
    QCOMPARE(b->UseMax, a->UseMax);
    if (auto *ca = qobject_cast<const TzbvConstantCalc *>(a))
        QCOMPARE(qobject_cast<const TzbvConstantCalc *>(b)->ConstantValue, ca->ConstantValue);
    if (auto *ma = qobject_cast<const TzbvMethodCalc *>(a))
        QCOMPARE(qobject_cast<const TzbvMethodCalc *>(b)->RequiredFields, ma->RequiredFields);
    if (auto *la = qobject_cast<const TzbvCustomLookupListCalc *>(a)) {
        auto *lb = qobject_cast<const TzbvCustomLookupListCalc *>(b);
        QCOMPARE(lb->LookupType, la->LookupType);
        QCOMPARE(lb->LookupDatasource1, la->LookupDatasource1);
        QCOMPARE(lb->LookupFieldName1, la->LookupFieldName1);
        QCOMPARE(lb->LookUpValue(), la->LookUpValue());
        QCOMPARE(lb->ListElseConstant, la->ListElseConstant);
        // The two calcs belong to different catalogues, so their references are different objects
        // and can be compared just by name.
        QCOMPARE(calcNameOf(lb->ListElseCalc), calcNameOf(la->ListElseCalc));
        QCOMPARE(lb->FastLookup(), la->FastLookup());
        // A different count ends the comparison here, before the loop reads an item that the
        // second list does not have.
        QCOMPARE(lb->List().Count(), la->List().Count());
        for (int i = 0; i < la->List().Count(); ++i) {
            const TzbvCustomCalcListItem *ia = la->List().Items(i);
            const TzbvCustomCalcListItem *ib = lb->List().Items(i);
            QCOMPARE(ib->GetDisplayName(), ia->GetDisplayName());
            QCOMPARE(ib->Constant, ia->Constant);
            QCOMPARE(ib->CalcName(), ia->CalcName());
            QCOMPARE(calcNameOf(ib->Calc()), calcNameOf(ia->Calc()));
        }
    }
}

} // namespace

void DuesCalcTest::jsonRoundTripGivesEqualTrees()
{
    // The fixed seed gives the same catalogues in each run, so a failure can be repeated.
    QRandomGenerator rng(20240131);
    for (int round = 0; round < 40; ++round) {
        TChargeCalcCatalogue original;
        // Gives 1 to 8 calcs, so a catalogue is never empty.
        calcRandomCatalogue(original, rng, 1 + rng.bounded(8));
        TChargeCalcCatalogue copy;
        copy.LoadJson(original.ToJson());
        const auto a = original.Calcs();
        const auto b = copy.Calcs();
        // The loop below uses one index for both lists, so their sizes must agree first. It also
        // means that the order of the calcs has to survive.
        QCOMPARE(b.size(), a.size());
        for (int i = 0; i < a.size(); ++i) {
            calcCompare(a.at(i), b.at(i));
            // A failed check inside calcCompare returns from that function alone, so the test has
            // to look for the failure itself and stop.
            if (QTest::currentTestFailed())
                return;
        }
        // Loading onto the catalogue that already holds the calcs changes nothing.
        copy.LoadJson(original.ToJson());
        // The calcs must be updated in place. If the second load added them again, the text would
        // no longer be equal.
        QCOMPARE(copy.ToJson(), original.ToJson());
    }
    TChargeCalcCatalogue target;
    // Text written for another form class must be refused with an exception.
    QVERIFY_THROWS_EXCEPTION(Exception, target.LoadJson("{\"FormClass\":\"TOtherForm\"}"));
}

// No widgets are used here, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(DuesCalcTest)
#include "tst_dues_calc.moc"
