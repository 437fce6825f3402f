#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(Decimal)

namespace {

// Builds a Decimal from a literal by way of fromString, so that dec("0.5") is exact and no double
// takes part.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with its table by name:
// rounding_data() fills the rows, then rounding() runs once for each row. Rename both together, or
// the test loses its rows.
class DecimalTest : public QObject
{
    Q_OBJECT

private slots:
    void rounding_data();
    void rounding();
    void parse_data();
    void parse();
    void parseErrors_data();
    void parseErrors();
    void format_data();
    void format();
    void arithmetic_data();
    void arithmetic();
    void overflow();
    void divisionByZero();
    void scaledValues_data();
    void scaledValues();
    void fromDouble_data();
    void fromDouble();
    void roundHalfEvenDouble_data();
    void roundHalfEvenDouble();
};

// Each value is rounded by three rules side by side. For 2.345 at 2 places, raw 23450 leaves 234
// and a remainder of 50, exactly half: half-even keeps the even 234, half-up gives 235, truncation
// drops the rest. Results are plain toString() text, so trailing zeros are absent.
void DecimalTest::rounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("halfEven");
    QTest::addColumn<QString>("halfUp");
    QTest::addColumn<QString>("truncated");

    QTest::newRow("2dp half to even down") << "2.345" << 2 << "2.34"
                                           << "2.35"
                                           << "2.34";
    QTest::newRow("2dp half to even up") << "2.355" << 2 << "2.36"
                                         << "2.36"
                                         << "2.35";
    QTest::newRow("2dp above half") << "2.3451" << 2 << "2.35"
                                    << "2.35"
                                    << "2.34";
    QTest::newRow("2dp below half") << "2.3449" << 2 << "2.34"
                                    << "2.34"
                                    << "2.34";
    // Half-up works on the magnitude: -2.345 becomes -2.35, away from zero, while truncation moves
    // toward zero.
    QTest::newRow("negative half to even") << "-2.345" << 2 << "-2.34"
                                           << "-2.35"
                                           << "-2.34";
    QTest::newRow("negative half odd") << "-2.355" << 2 << "-2.36"
                                       << "-2.36"
                                       << "-2.35";
    QTest::newRow("0dp half even") << "2.5" << 0 << "2"
                                   << "3"
                                   << "2";
    QTest::newRow("0dp half odd") << "3.5" << 0 << "4"
                                  << "4"
                                  << "3";
    // A result of zero prints without a minus, since the raw integer has no negative zero.
    QTest::newRow("0dp negative half") << "-0.5" << 0 << "0"
                                       << "-1"
                                       << "0";
    QTest::newRow("1dp") << "0.25" << 1 << "0.2"
                         << "0.3"
                         << "0.2";
    QTest::newRow("1dp odd") << "0.35" << 1 << "0.4"
                             << "0.4"
                             << "0.3";
    // Raw 10005 at 3 places is 1000 with a remainder of 5, a tie that stays on the even 1000 and
    // prints as "1".
    QTest::newRow("3dp") << "1.0005" << 3 << "1"
                         << "1.001"
                         << "1";
    QTest::newRow("3dp odd") << "1.0015" << 3 << "1.002"
                             << "1.002"
                             << "1.001";
    QTest::newRow("4dp unchanged") << "1.2345" << 4 << "1.2345"
                                   << "1.2345"
                                   << "1.2345";
    // The tie lifts 999 hundredths to 1000, so the carry has to run through both decimals into the
    // units.
    QTest::newRow("carry into units") << "9.995" << 2 << "10"
                                      << "10"
                                      << "9.99";
}

void DecimalTest::rounding()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    const Decimal d = Decimal::fromString(value);
    // QTEST compares with the row's column of the given name. The last check of this function
    // parses the toString(places) text back, because that text is padded, as in "10.00", and would
    // not match the plain form.
    QTEST(d.roundedHalfEven(places).toString(), "halfEven");
    QTEST(d.roundedHalfUp(places).toString(), "halfUp");
    QTEST(d.truncated(places).toString(), "truncated");
    // toString(places) rounds the same way as roundedHalfEven.
    QCOMPARE(Decimal::fromString(d.toString(places)), d.roundedHalfEven(places));
}

void DecimalTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("full") << "-1234.5678" << qint64(-12345678);
    QTest::newRow("thousands") << "1,234.56" << qint64(12345600);
    QTest::newRow("plus") << "+3" << qint64(30000);
    QTest::newRow("leading point") << ".5" << qint64(5000);
    QTest::newRow("negative leading point") << "-.5" << qint64(-5000);
    QTest::newRow("trailing point") << "7." << qint64(70000);
    // More than four decimals are accepted as long as the surplus digits are zeros; 1.23456 is
    // refused in parseErrors_data().
    QTest::newRow("extra zero decimals") << "1.230000" << qint64(12300);
    QTest::newRow("blanks around") << "  42  " << qint64(420000);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("largest") << "922337203685477.5807" << std::numeric_limits<qint64>::max();
    // The magnitude of the smallest value is one more than qint64 can hold as a positive number,
    // so parsing it as positive and negating afterwards would fail here.
    QTest::newRow("smallest") << "-922337203685477.5808" << std::numeric_limits<qint64>::min();
}

// The throwing and the non-throwing parser must agree on every row.
void DecimalTest::parse()
{
    QFETCH(QString, text);
    QFETCH(qint64, raw);
    QCOMPARE(Decimal::fromString(text).raw(), raw);
    Decimal out;
    QVERIFY(Decimal::tryFromString(text, out));
    QCOMPARE(out.raw(), raw);
}

// Two failures are told apart by message: text that is not a number, quoted in the message, and a
// well-formed number out of range.
void DecimalTest::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString invalid = QStringLiteral("'%1' is not a valid floating point value");
    // Each text also serves as its row name. The comma rows require digits on both sides of a
    // separator and none after the point, and "12 34" shows that blanks are tolerated around a
    // number but not inside it.
    for (const char *text : {"", "-", ".", "abc", "1.2.3", "1.23456", "1,,234", ",123", "123,",
                             "1e5", "12 34", "1.5-", "1,234.5,6"})
        QTest::newRow(text) << QString::fromLatin1(text) << invalid.arg(QString::fromLatin1(text));
    // One ten-thousandth above the largest value.
    QTest::newRow("too large") << "922337203685477.5808"
                               << "Decimal overflow";
    // These 23 digits exceed qint64 even before the scaling by 10000.
    QTest::newRow("far too large") << "99999999999999999999999"
                                   << "Decimal overflow";
}

void DecimalTest::parseErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        Decimal::fromString(text);
        // QFAIL returns from the function, so a parser that accepts the text cannot slip past the
        // catch block.
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), message);
    }
    // The preset 9 shows that a refused text leaves the caller's value as it was.
    Decimal out = Decimal(9);
    QVERIFY(!Decimal::tryFromString(text, out));
    QCOMPARE(out, Decimal(9));
}

void DecimalTest::format_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("plain");

    QTest::newRow("negative") << qint64(-12345000) << 2 << "-1234.50"
                              << "-1234.5";
    QTest::newRow("whole") << qint64(30000) << 0 << "3"
                           << "3";
    QTest::newRow("tiny negative") << qint64(-1) << 4 << "-0.0001"
                                   << "-0.0001";
    // The sign is decided after rounding: -0.0001 at 2 places is "0.00", not "-0.00".
    QTest::newRow("tiny negative rounds to zero") << qint64(-1) << 2 << "0.00"
                                                  << "-0.0001";
    QTest::newRow("below one") << qint64(500) << 3 << "0.050"
                               << "0.05";
    QTest::newRow("zero") << qint64(0) << 2 << "0.00"
                          << "0";
    // Negating this raw value in qint64 would overflow, so the digits must be obtained another
    // way.
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << 4 << "-922337203685477.5808"
                         << "-922337203685477.5808";
    // The rounded number, 922337203685478, would need raw 9223372036854780000, which is above the
    // qint64 limit. The text must still come out, although roundedHalfUp(0) on the same value
    // raises in overflow().
    QTest::newRow("max rounded") << std::numeric_limits<qint64>::max() << 0 << "922337203685478"
                                 << "922337203685477.5807";
    QTest::newRow("whole with zero places") << qint64(1230000) << 0 << "123"
                                            << "123";
    // Trimming zeros must stop at the point, or 100 would print as "1".
    QTest::newRow("trailing zeros of a whole") << qint64(1000000) << 4 << "100.0000"
                                               << "100";
    // The whole part is 0 and carries no sign itself, so the minus has to come from the raw value.
    // The tie at 0.45 stays on the even 4.
    QTest::newRow("negative below one") << qint64(-4500) << 1 << "-0.4"
                                        << "-0.45";
}

void DecimalTest::format()
{
    QFETCH(qint64, raw);
    QFETCH(int, places);
    QTEST(Decimal::fromRaw(raw).toString(places), "fixed");
    QTEST(Decimal::fromRaw(raw).toString(), "plain");
}

void DecimalTest::arithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quotient");

    QTest::newRow("simple") << "1.5"
                            << "2.25"
                            << "3.75"
                            << "-0.75"
                            << "3.375"
                            << "0.6667";
    // Raw 5 times raw 5000 is 25000; divided by 10000 that is 2.5, a tie that goes to 2. The next
    // row gives 7.5, which goes to 8.
    QTest::newRow("product half to even") << "0.0005"
                                          << "0.5"
                                          << "0.5005"
                                          << "-0.4995"
                                          << "0.0002"
                                          << "0.001";
    QTest::newRow("product half odd") << "0.0015"
                                      << "0.5"
                                      << "0.5015"
                                      << "-0.4985"
                                      << "0.0008"
                                      << "0.003";
    QTest::newRow("signs") << "-10"
                           << "3"
                           << "-7"
                           << "-13"
                           << "-30"
                           << "-3.3333";
    QTest::newRow("both negative") << "-10"
                                   << "-4"
                                   << "-14"
                                   << "-6"
                                   << "40"
                                   << "2.5";
    // Raw 1 times 10000 divided by raw 20000 is 0.5, which goes to the even 0. The next row gives
    // 1.5, which goes to 2.
    QTest::newRow("quotient half to even") << "0.0001"
                                           << "2"
                                           << "2.0001"
                                           << "-1.9999"
                                           << "0.0002"
                                           << "0";
    QTest::newRow("quotient half odd") << "0.0003"
                                       << "2"
                                       << "2.0003"
                                       << "-1.9997"
                                       << "0.0006"
                                       << "0.0002";
    // The product fits, at raw 900000000000, but the quotient would be raw 90000000000000000000,
    // above the qint64 limit of about 9.22e18. Its long text in the last column marks the row as
    // one that must raise.
    QTest::newRow("large product exact") << "900000000000"
                                         << "0.0001"
                                         << "900000000000.0001"
                                         << "899999999999.9999"
                                         << "90000000"
                                         << "9000000000000000"
                                            ".0000";
}

void DecimalTest::arithmetic()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const Decimal x = Decimal::fromString(a);
    const Decimal y = Decimal::fromString(b);
    QFETCH(QString, quotient);
    QTEST((x + y).toString(), "sum");
    QTEST((x - y).toString(), "difference");
    QTEST((x * y).toString(), "product");
    // The length of the expected text selects the branch, so a row whose quotient is in range must
    // keep it to 18 characters or fewer.
    if (quotient.size() > 18) {
        // Beyond the range: the quotient must raise, not wrap.
        QVERIFY_THROWS_EXCEPTION(EConvertError, x / y);
    } else {
        QCOMPARE((x / y).toString(), quotient);
    }
}

void DecimalTest::overflow()
{
    const Decimal max = Decimal::fromRaw(std::numeric_limits<qint64>::max());
    const Decimal min = Decimal::fromRaw(std::numeric_limits<qint64>::min());
    // Yields true for an EConvertError with exactly the overflow message and false when nothing is
    // thrown or the message differs. An exception of another type passes through and fails the
    // test.
    auto expectOverflow = [](auto operation) {
        try {
            operation();
            return false;
        } catch (const EConvertError &e) {
            return e.Message() == QLatin1String("Decimal overflow");
        }
    };
    QVERIFY(expectOverflow([&] { return max + Decimal::fromRaw(1); }));
    QVERIFY(expectOverflow([&] { return min - Decimal::fromRaw(1); }));
    QVERIFY(expectOverflow([&] { return max * Decimal(2); }));
    QVERIFY(expectOverflow([&] { return dec("1000000000") * dec("1000000000"); }));
    QVERIFY(expectOverflow([&] { return max / dec("0.5"); }));
    QVERIFY(expectOverflow([&] { return Decimal::fromDouble(1e16); }));
    // Going from 2 decimals to 4 multiplies by 100, which the largest qint64 cannot take.
    QVERIFY(
        expectOverflow([&] { return Decimal::fromScaled(std::numeric_limits<qint64>::max(), 2); }));
    QVERIFY(expectOverflow([&] { return max.roundedHalfUp(0); }));
    // qint64 reaches one further below zero than above it, so the smallest value has no positive
    // counterpart; abs() meets the same limit.
    QVERIFY(expectOverflow([&] { return -min; }));
    QVERIFY(expectOverflow([&] { return min.abs(); }));
    QVERIFY(expectOverflow([&] { return Decimal::fromScaled(1, -16); }));
    // A negative scale multiplies: -12 at scale -3 is -12 times 1000.
    QCOMPARE(Decimal::fromScaled(-12, -3).toString(), QStringLiteral("-12000"));
    QCOMPARE((-max).abs(), max);
    // Within range the same operations are exact.
    QCOMPARE((max - Decimal::fromRaw(1) + Decimal::fromRaw(1)), max);
    // Dividing scales the dividend by 10000 first, which for this value needs more than 64 bits
    // even though the result fits.
    QCOMPARE(min / Decimal(1), min);
}

void DecimalTest::divisionByZero()
{
    try {
        // Decimal() is zero. The exception type is the one used for overflow, so the message is
        // what separates the two cases.
        Decimal(1) / Decimal();
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Division by zero"));
    }
}

// A scaled value is an integer with an implied number of decimals: 12345 at scale 2 is 123.45. The
// last column is the same number asked for again in hundredths.
void DecimalTest::scaledValues_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<qint64>("backAtScale2");

    QTest::newRow("scale 2") << qint64(12345) << 2 << "123.45" << qint64(12345);
    QTest::newRow("scale 0") << qint64(-7) << 0 << "-7" << qint64(-700);
    QTest::newRow("scale 4") << qint64(12345) << 4 << "1.2345" << qint64(123);
    QTest::newRow("scale 4 half even") << qint64(12350) << 4 << "1.235" << qint64(124);
    // At scale 6 two digits are lost on the way in: 1234550 is 12345.5 ten-thousandths, a tie that
    // goes to the even 12346. The next row has 12344.5, which stays on 12344.
    QTest::newRow("scale 6 rounds") << qint64(1234550) << 6 << "1.2346" << qint64(123);
    QTest::newRow("scale 6 half even") << qint64(1234450) << 6 << "1.2344" << qint64(123);
    QTest::newRow("scale 6 negative") << qint64(-1234550) << 6 << "-1.2346" << qint64(-123);
}

void DecimalTest::scaledValues()
{
    QFETCH(qint64, value);
    QFETCH(int, scale);
    const Decimal d = Decimal::fromScaled(value, scale);
    QTEST(d.toString(), "decimal");
    QTEST(qint64(d.toScaled(2)), "backAtScale2");
    // The round trip holds only while no digit was dropped on entry; at scale 6, 1234550 is
    // already stored as 1.2346.
    if (scale <= Decimal::Scale)
        QCOMPARE(qint64(d.toScaled(scale)), value);
}

void DecimalTest::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("exact") << 1.25 << qint64(12500);
    QTest::newRow("binary fraction") << 0.1 << qint64(1000);
    // Neither 0.00005 nor 0.00015 has an exact binary form, yet both must behave as the ties they
    // are in decimal: 0.5 units goes to 0 and 1.5 units to 2.
    QTest::newRow("half to even down") << 0.00005 << qint64(0);
    QTest::newRow("half to even up") << 0.00015 << qint64(2);
    QTest::newRow("negative") << -19.99 << qint64(-199900);
}

void DecimalTest::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    QCOMPARE(Decimal::fromDouble(value).raw(), raw);
    // QCOMPARE allows doubles a tiny relative difference, so this does not demand bit equality.
    QCOMPARE(Decimal::fromRaw(raw).toDouble(), double(raw) / 10000.0);
}

void DecimalTest::roundHalfEvenDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("-3.5") << -3.5 << qint64(-4);
    // Just above the tie, so the even rule no longer applies and 3 is nearest.
    QTest::newRow("2.50001") << 2.50001 << qint64(3);
    QTest::newRow("-0.4") << -0.4 << qint64(0);
}

void DecimalTest::roundHalfEvenDouble()
{
    QFETCH(double, value);
    // The cast matches the qint64 column, since QTEST needs equal types, and turns a negative zero
    // from -0.4 into plain 0.
    QTEST(qint64(RoundHalfEven(value)), "rounded");
}

QTEST_APPLESS_MAIN(DecimalTest)
#include "tst_decimal.moc"
