/*
 * Checks FilterExpression, which compiles a textual row filter and decides whether a row matches
 * it. Tables of expressions run against one fixed row served by rowValue, with the clock pinned to
 * FixedNow so that date functions give repeatable answers. Malformed texts must fail at
 * construction with a one-based position, while an unknown field or an unreadable date surfaces
 * only when matches runs. Further tests cover the list of field names and move assignment.
 */
#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/dataset/FilterExpression.h"

#include <QHash>
#include <QTest>

namespace {

// One row of a notes-like dataset; names are looked up ignoring case, as FieldByName does.
QVariant rowValue(const QString &name)
{
    // CITY holds an invalid QVariant and plays NULL in the tests. Raw decimals count
    // ten-thousandths, so BALANCE is -12345.6789. RATE is a double sum that is not exactly 0.3,
    // yet RATE = 0.3 is expected to match.
    static const QHash<QString, QVariant> row = {
        {QStringLiteral("NAME"), QStringLiteral("Smith")},
        {QStringLiteral("CITY"), QVariant()},
        {QStringLiteral("AMOUNT"), QVariant::fromValue(Decimal::fromRaw(1000))}, // 0.1000
        {QStringLiteral("BALANCE"), QVariant::fromValue(Decimal::fromRaw(-123456789))},
        {QStringLiteral("QTY"), 5},
        {QStringLiteral("BIG"), qlonglong(9000000000000LL)},
        {QStringLiteral("PRICE"), 2.5},
        {QStringLiteral("RATE"), 0.1 + 0.2},
        {QStringLiteral("ACTIVE"), true},
        {QStringLiteral("HIRED"), QDate(2024, 3, 15)},
        {QStringLiteral("STAMP"), QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {QStringLiteral("PRIORITY"), QStringLiteral("T")},
        {QStringLiteral("HOT"), QStringLiteral("F")},
        {QStringLiteral("NOTE_TYPE_CODE"), QStringLiteral("GEN")},
        {QStringLiteral("LAST NAME"), QStringLiteral("O'Brien")},
        {QStringLiteral("CODE"), QStringLiteral("010")},
        {QStringLiteral("PADDED"), QStringLiteral("  x  ")},
    };
    // Keys are stored in upper case, so Priority finds PRIORITY and [Last Name] finds LAST NAME. A
    // key added here in mixed case would not be found.
    const auto it = row.constFind(name.toUpper());
    // A missing name must not pass for NULL: CITY is found and yields an empty variant, while an
    // unknown name throws.
    if (it == row.constEnd())
        throw Exception(QStringLiteral("Field '%1' not found").arg(name));
    return *it;
}

// Expected results depend on this moment: DATE() equals '01/02/2025', and YEAR(GETDATE()) -
// YEAR(HIRED) is 2025 - 2024 = 1.
const QDateTime FixedNow(QDate(2025, 1, 2), QTime(9, 0));

} // namespace

class TestFilterExpression : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs a slot with the one of the same name plus _data, and runs the test once for each
    // row that the _data slot adds.
    void evaluate_data();
    void evaluate();
    void malformed_data();
    void malformed();
    void fieldNames();
    void unknownFieldRaises();
    void badDateRaisesAtItsPosition();
    void moveKeepsCompiledTree();
};

void TestFilterExpression::evaluate_data()
{
    // Names and types must agree with the QFETCH calls in evaluate, and each row must supply its
    // values in this order.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("expected");

    constexpr int CI = FilterExpression::CaseInsensitive;
    constexpr int NoPartial = FilterExpression::NoPartialCompare;
    // The expression doubles as the row's tag, so a failure names the filter that caused it.
    auto row = [](const char *expression, int options, bool expected) {
        QTest::newRow(expression) << QString::fromUtf8(expression) << options << expected;
    };
    // Takes a separate tag, needed where the same expression appears under different options, such
    // as NAME = 'smith' with and without CaseInsensitive.
    auto rowOpt = [](const char *name, const char *expression, int options, bool expected) {
        QTest::newRow(name) << QString::fromUtf8(expression) << options << expected;
    };

    // strings, case and partial compare
    row("NAME = 'Smith'", 0, true);
    row("NAME = \"Smith\"", 0, true);
    rowOpt("case-sensitive", "NAME = 'smith'", 0, false);
    rowOpt("case-insensitive", "NAME = 'smith'", CI, true);
    row("NAME <> 'Smith'", 0, false);
    row("NAME > 'Adams' and NAME < 'Zorn'", 0, true);
    // A trailing star in a literal compared with = makes it a prefix test, on either side of the
    // operator. With NoPartialCompare the star is an ordinary character, and without a star 'Sm'
    // has to equal the whole value.
    row("NAME = 'Sm*'", 0, true);
    rowOpt("partial compare off", "NAME = 'Sm*'", NoPartial, false);
    rowOpt("partial compare case-insensitive", "NAME = 'sm*'", CI, true);
    rowOpt("partial literal on the left", "'Sm*' = NAME", 0, true);
    row("NAME = 'Sm'", 0, false);
    row("NAME = 'X*'", 0, false);
    row("[Last Name] = 'O''Brien'", 0, true);
    row("(Priority = 'T') and (NOTE_TYPE_CODE = 'GEN')", 0, true);
    row("(Priority = 'T') and (Hot = 'T')", 0, false);
    // LIKE
    row("NAME LIKE 'S%h'", 0, true);
    row("NAME LIKE 'Smit_'", 0, true);
    row("NAME LIKE '%m%'", 0, true);
    row("NAME LIKE 'Smith%'", 0, true);
    // The pattern must cover the whole value: '_mit' describes four characters and Smith has five.
    row("NAME LIKE '_mit'", 0, false);
    rowOpt("like case-sensitive", "NAME LIKE 's%'", 0, false);
    rowOpt("like case-insensitive", "NAME LIKE 's%'", CI, true);
    row("NAME NOT LIKE '%x%'", 0, true);
    row("CITY LIKE '%'", 0, false);
    // NULL: unknown is never true, and NOT keeps it unknown
    row("CITY = 'X'", 0, false);
    row("CITY <> 'X'", 0, false);
    row("NOT (CITY = 'X')", 0, false);
    row("CITY IS NULL", 0, true);
    row("CITY is not null", 0, false);
    row("NAME IS NOT NULL", 0, true);
    row("CITY = 'X' OR NAME = 'Smith'", 0, true);
    row("CITY = 'X' AND NAME = 'Smith'", 0, false);
    // Three-valued logic: unknown AND false is false, so NOT makes it true. In the next row
    // unknown OR false stays unknown, NOT keeps it so, and the row does not match.
    row("NOT (CITY = 'X' AND QTY = 4)", 0, true);
    row("NOT (CITY = 'X' OR QTY = 4)", 0, false);
    row("CITY = NULL", 0, false);
    // numbers, exact against fixed point
    row("AMOUNT = 0.1", 0, true);
    row("AMOUNT = 0.10", 0, true);
    row("AMOUNT = .1", 0, true);
    row("AMOUNT = 0.1001", 0, false);
    // The fifth decimal has to count. Rounding 0.09999 or 0.10001 to the four decimals of AMOUNT
    // would give 0.1000, and both this row and the next would turn false.
    row("AMOUNT > 0.09999", 0, true);
    row("AMOUNT < 0.10001", 0, true);
    // In binary doubles 0.1 * 3 and 0.1 + 0.2 both come out slightly above 0.3, so these two rows
    // guard the decimal arithmetic.
    row("AMOUNT * 3 = 0.3", 0, true);
    row("AMOUNT + 0.2 = 0.3", 0, true);
    row("BALANCE = -12345.6789", 0, true);
    row("BALANCE < -12345", 0, true);
    row("RATE = 0.3", 0, true);
    row("PRICE = 2.5", 0, true);
    row("PRICE < 3", 0, true);
    row("QTY = 5", 0, true);
    row("QTY > 4.5", 0, true);
    row("QTY + 1 = 6", 0, true);
    row("-QTY = -5", 0, true);
    // Division of integers keeps the fraction: 5 / 2 is 2.5, not 2.
    row("QTY / 2 = 2.5", 0, true);
    row("BIG = 9000000000000", 0, true);
    // Text compared with a number is read as a number, so '010' equals 10. Text that is no number,
    // as in the next row, gives no match instead of an error.
    row("CODE = 10", 0, true);
    row("NAME = 10", 0, false);
    // IN
    row("QTY IN (1, 5, 9)", 0, true);
    row("QTY NOT IN (1, 2)", 0, true);
    // 5 = 1 is false but 5 = NULL is unknown, so the whole IN is unknown. NOT IN is then unknown
    // too, and neither row matches.
    row("QTY IN (1, NULL)", 0, false);
    row("QTY NOT IN (1, NULL)", 0, false);
    row("CITY IN ('a')", 0, false);
    row("CITY NOT IN ('a')", 0, false);
    rowOpt("in case-insensitive", "NOTE_TYPE_CODE IN ('gen', 'grv')", CI, true);
    row("AMOUNT IN (0.1, 0.2)", 0, true);
    // Booleans
    row("ACTIVE", 0, true);
    row("NOT ACTIVE", 0, false);
    row("ACTIVE = TRUE", 0, true);
    row("ACTIVE = 'T'", 0, true);
    row("ACTIVE = 'F'", 0, false);
    // dates
    row("HIRED = '03/15/2024'", 0, true);
    row("HIRED = '3/15/2024'", 0, true);
    row("HIRED = '2024-03-15'", 0, true);
    row("HIRED > '3/1/2024'", 0, true);
    row("'03/15/2024' = HIRED", 0, true);
    row("HIRED IN ('01/01/2024', '03/15/2024')", 0, true);
    // A date without a time counts as midnight, so 10:30 on the same day is later. STAMP > HIRED
    // rests on the same rule.
    row("STAMP > '03/15/2024'", 0, true);
    row("STAMP < '03/15/2024 11:00'", 0, true);
    row("STAMP = '2024-03-15 10:30:00'", 0, true);
    row("STAMP = '03/15/2024 10:30 AM'", 0, true);
    row("STAMP > HIRED", 0, true);
    // functions
    row("UPPER(NAME) = 'SMITH'", 0, true);
    row("lower(NAME) = 'smith'", 0, true);
    // Positions start at 1: the second character of Smith is m, and three characters from there
    // give mit. The comma form and the FROM ... FOR form must agree.
    row("SUBSTRING(NAME, 2, 3) = 'mit'", 0, true);
    row("SUBSTRING(NAME FROM 2 FOR 3) = 'mit'", 0, true);
    row("SUBSTRING(NAME FROM 3) = 'ith'", 0, true);
    row("SUBSTRING(NAME, 3) = 'ith'", 0, true);
    row("SUBSTRING(NAME, 10, 2) = ''", 0, true);
    row("TRIM(PADDED) = 'x'", 0, true);
    row("TRIMLEFT(PADDED) = 'x  '", 0, true);
    row("TRIMRIGHT(PADDED) = '  x'", 0, true);
    row("TRIM(CODE, '0') = '1'", 0, true);
    // A function applied to NULL yields NULL.
    row("UPPER(CITY) IS NULL", 0, true);
    row("YEAR(HIRED) = 2024", 0, true);
    row("MONTH(HIRED) = 3 AND DAY(HIRED) = 15", 0, true);
    row("HOUR(STAMP) = 10 AND MINUTE(STAMP) = 30", 0, true);
    row("DATE(STAMP) = HIRED", 0, true);
    row("HIRED < GETDATE()", 0, true);
    // Slashed dates are month first, so this is 2 January, the day of FixedNow.
    row("DATE() = '01/02/2025'", 0, true);
    row("YEAR(GETDATE()) - YEAR(HIRED) = 1", 0, true);
    // precedence and keywords in any case
    row("NAME = 'X' AND QTY = 1 OR QTY = 5", 0, true);
    row("NAME = 'X' AND (QTY = 1 OR QTY = 5)", 0, false);
    // NOT covers the whole comparison NAME = 'X' but stops before the AND.
    row("not NAME = 'X' and qty >= 5 and Qty <= 5", 0, true);
    row("NAME || '!' = 'Smith!'", 0, true);
    row("NAME + 'x' = 'Smithx'", 0, true);
}

void TestFilterExpression::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(int, options);
    QFETCH(bool, expected);
    bool result = false;
    // Both compiling and matching can throw, so both stay inside the try and the message is
    // reported with the failing row.
    try {
        FilterExpression filter(expression, options);
        filter.setClock([] { return FixedNow; });
        result = filter.matches(rowValue);
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
    QCOMPARE(result, expected);
}

void TestFilterExpression::malformed_data()
{
    // The position is one-based and marks the offending token. If the text ends too early it is
    // one past the last character: "NAME = " has 7 characters and reports 8.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("position");

    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("missing value") << QStringLiteral("NAME = ") << 8;
    QTest::newRow("unterminated string") << QStringLiteral("NAME = 'Smith") << 8;
    QTest::newRow("missing parenthesis") << QStringLiteral("(NAME = 'a'") << 12;
    QTest::newRow("extra parenthesis") << QStringLiteral("NAME = 'a')") << 11;
    QTest::newRow("double operator") << QStringLiteral("NAME = = 'a'") << 8;
    QTest::newRow("open bracket") << QStringLiteral("[Last Name = 'a'") << 1;
    QTest::newRow("unknown function") << QStringLiteral("QTY = 1 AND FOO(NAME) = 1") << 13;
    QTest::newRow("argument count") << QStringLiteral("SUBSTRING(NAME) = 'a'") << 1;
    QTest::newRow("IS without NULL") << QStringLiteral("NAME IS 'x'") << 9;
    QTest::newRow("IN without list") << QStringLiteral("QTY IN 1") << 8;
    QTest::newRow("bad character") << QStringLiteral("NAME # 1") << 6;
    QTest::newRow("leading AND") << QStringLiteral("AND NAME = 1") << 1;
    QTest::newRow("bad number") << QStringLiteral("QTY = 12abc") << 9;
    QTest::newRow("dangling AND") << QStringLiteral("QTY = 1 AND") << 12;
    QTest::newRow("two values") << QStringLiteral("QTY 1") << 5;
    // The text parses as a value but is no condition, so the error points at the start of the
    // expression.
    QTest::newRow("not a condition") << QStringLiteral("QTY + 1") << 1;
}

void TestFilterExpression::malformed()
{
    QFETCH(QString, expression);
    QFETCH(int, position);
    try {
        // Construction alone must throw; matches is not called here.
        FilterExpression filter(expression, 0);
        QFAIL("no exception");
    } catch (const Exception &e) {
        const QString prefix =
            QStringLiteral("Filter expression error at position %1: ").arg(position);
        QVERIFY2(e.Message().startsWith(prefix), qPrintable(e.Message()));
        // Some explanation has to follow the position prefix.
        QVERIFY(e.Message().size() > prefix.size());
    }
}

void TestFilterExpression::fieldNames()
{
    const FilterExpression filter(
        QStringLiteral("(Priority = 'T') and [Last Name] like 'O%' or priority is null "
                       "or UPPER(NOTE_TYPE_CODE) IN ('GEN', CITY)"),
        0);
    // Each field is listed once, in order of first appearance and in its first spelling, so the
    // later priority adds nothing. Brackets are dropped, and fields inside function arguments and
    // IN lists count.
    QCOMPARE(filter.fieldNames(),
             QStringList({QStringLiteral("Priority"), QStringLiteral("Last Name"),
                          QStringLiteral("NOTE_TYPE_CODE"), QStringLiteral("CITY")}));
}

void TestFilterExpression::unknownFieldRaises()
{
    // Built outside the throwing check on purpose: compiling does not look fields up, so only
    // matches may raise.
    const FilterExpression filter(QStringLiteral("NOPE = 1"), 0);
    QVERIFY_THROWS_EXCEPTION(Exception, filter.matches(rowValue));
}

void TestFilterExpression::badDateRaisesAtItsPosition()
{
    // NAME = 'x' is false for Smith, so the right side of the OR decides and the date gets read.
    // Position 21 is the second equals sign, not the literal, which starts at 23.
    const FilterExpression filter(QStringLiteral("NAME = 'x' OR HIRED = 'soon'"), 0);
    try {
        filter.matches(rowValue);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Filter expression error at position 21:")),
                 qPrintable(e.Message()));
    }
}

void TestFilterExpression::moveKeepsCompiledTree()
{
    FilterExpression moved(QStringLiteral("QTY = 1"), 0);
    {
        // The source dies at the end of this block, before matches runs, so the moved tree must
        // not depend on it. QTY is 5, so the replaced filter QTY = 1 would return false.
        FilterExpression source(QStringLiteral("QTY = 5"), FilterExpression::CaseInsensitive);
        moved = std::move(source);
    }
    QVERIFY(moved.matches(rowValue));
    QCOMPARE(moved.options(), int(FilterExpression::CaseInsensitive));
}

// Runs the tests without a GUI application object. The moc include below is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
