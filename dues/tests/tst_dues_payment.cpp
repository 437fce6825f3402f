// The payment window's plain rules: the proposed paid-from and paid-through dates of a dues
// payment, which members may pay into which batch, what the save does with each charge line, and
// the order of the checks before a save.

#include "dues/engine/PaymentFormRules.h"

#include <QtTest>

using namespace dues;

// Both types travel through QtTest's data tables as QVariant values, which needs them declared as
// metatypes. The macro specialises a Qt template, so it stands at global scope, before the first
// addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(dues::TUpdateType)
Q_DECLARE_METATYPE(dues::PaymentCheckFocus)

namespace {

// Turns a table cell into the date type the rules take. An empty cell becomes a default TDateTime,
// which stands for no date; a filled one must be ISO text such as 2024-01-15.
TDateTime payDay(const QString &text)
{
    return text.isEmpty() ? TDateTime() : TDateTime::fromDate(QDate::fromString(text, Qt::ISODate));
}

// The way back, for comparing results: an empty date becomes an empty string, so an expected cell
// of "" means that the rule must give no date.
QString payDayText(TDateTime value)
{
    return DateIsEmpty(value) ? QString() : value.toDate().toString(Qt::ISODate);
}

} // namespace

// Drives the rule functions with plain values, without a window or a database. QtTest calls a slot
// ending in _data first and then runs its partner once per row. The partner finds a column by the
// exact string given to addColumn, so the two must be renamed together.
class DuesPaymentRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void paidDates_data();
    void paidDates();
    void memberStatus_data();
    void memberStatus();
    void batchDivision_data();
    void batchDivision();
    void chargeUpdateType_data();
    void chargeUpdateType();
    void checksInOrder_data();
    void checksInOrder();
    void lateFeeTwiceLeavesOneLine();
    void gridListsOwedAmountsAndLateFees();
};

// The expected days fit one reckoning: the amount buys quarters at the rate, a full quarter counts
// with its own number of days, and the money left over buys a share of the next quarter's days,
// with the fraction dropped.
void DuesPaymentRulesTest::paidDates_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("thru");
    QTest::addColumn<QString>("lastThru");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("expectedFrom");
    QTest::addColumn<QString>("expectedThru");
    // 150.00 pays 1 January to 31 March. The remaining 50.00 is a third of the next quarter's 91
    // days, 30.33, and 30 days end on 30 April. The start is the day after the last paid-through
    // date.
    QTest::newRow("200 at 150 from 1 Jan 2024: a 91-day quarter and 30 days") << "200.00"
                                                                              << "K"
                                                                              << ""
                                                                              << ""
                                                                              << "2023-12-31"
                                                                              << "2024-01-15"
                                                                              << "150.00"
                                                                              << "1"
                                                                              << "2024-01-01"
                                                                              << "2024-04-30";
    // Here 100.00 covers the whole October quarter although the rate says 150.00. The other 100.00
    // is measured at 150.00: two thirds of the 90 days of early 2023 are 60 days, 31 in January,
    // 28 in February and 1 March.
    QTest::newRow("flat 100.00 until the end of 2022, then the member's rate") << "200.00"
                                                                               << "K"
                                                                               << ""
                                                                               << ""
                                                                               << "2022-09-30"
                                                                               << "2022-10-15"
                                                                               << "150.00"
                                                                               << "1"
                                                                               << "2022-10-01"
                                                                               << "2023-03-01";
    // The inputs of the row before, but for the division. Now 150.00 goes to the October quarter
    // and the remaining 50.00 buys a third of 90 days, so the payment ends on 30 January.
    QTest::newRow("other divisions pay their own rate in 2022") << "200.00"
                                                                << "K"
                                                                << ""
                                                                << ""
                                                                << "2022-09-30"
                                                                << "2022-10-15"
                                                                << "150.00"
                                                                << "2"
                                                                << "2022-10-01"
                                                                << "2023-01-30";
    // Without a last paid-through date there is nothing to continue from, so Today decides: 20 May
    // lies in the quarter that starts on 1 April.
    QTest::newRow("no earlier payment in May: from the quarter's first day") << "150.00"
                                                                             << "K"
                                                                             << ""
                                                                             << ""
                                                                             << ""
                                                                             << "2025-05-20"
                                                                             << "150.00"
                                                                             << "1"
                                                                             << "2025-04-01"
                                                                             << "2025-06-30";
    // This row and the next differ by the year alone. With a fixed quarter length one of them
    // would miss 31 March by a day.
    QTest::newRow("leap-year first quarter has 91 days") << "150.00"
                                                         << "K"
                                                         << ""
                                                         << ""
                                                         << "2027-12-31"
                                                         << "2028-01-05"
                                                         << "150.00"
                                                         << "1"
                                                         << "2028-01-01"
                                                         << "2028-03-31";
    QTest::newRow("common-year first quarter has 90 days") << "150.00"
                                                           << "K"
                                                           << ""
                                                           << ""
                                                           << "2026-12-31"
                                                           << "2027-01-05"
                                                           << "150.00"
                                                           << "1"
                                                           << "2027-01-01"
                                                           << "2027-03-31";
    // The start lies in the first quarter, which has 90 days in 2025, yet the April quarter's 91
    // are counted: 12 in March, 30 in April, 31 in May and 18 in June. With 90 days the result
    // would be 17 June.
    QTest::newRow("after 15 March counts as the April quarter") << "150.00"
                                                                << "K"
                                                                << ""
                                                                << ""
                                                                << "2025-03-19"
                                                                << "2025-03-20"
                                                                << "150.00"
                                                                << "1"
                                                                << "2025-03-20"
                                                                << "2025-06-18";
    // Half a cent is treated as no payment, and the dates already entered are then removed, not
    // kept.
    QTest::newRow("half a cent clears both dates") << "0.005"
                                                   << "K"
                                                   << "2025-01-01"
                                                   << "2025-03-31"
                                                   << "2024-12-31"
                                                   << "2025-02-01"
                                                   << "150.00"
                                                   << "1"
                                                   << ""
                                                   << "";
    // The payment type alone decides here: with type K an amount of 200.00 would have left the
    // entered dates in place.
    QTest::newRow("check-off clears both dates") << "200.00"
                                                 << "DCKO"
                                                 << "2025-01-01"
                                                 << "2025-03-31"
                                                 << "2024-12-31"
                                                 << "2025-02-01"
                                                 << "150.00"
                                                 << "1"
                                                 << ""
                                                 << "";
    // Entered dates win over the proposal. From the last paid-through date the start would have
    // been 1 January, so 1 February shows that the entered pair was taken as it stood.
    QTest::newRow("dates already there are kept") << "200.00"
                                                  << "K"
                                                  << "2025-02-01"
                                                  << "2025-02-28"
                                                  << "2024-12-31"
                                                  << "2025-02-01"
                                                  << "150.00"
                                                  << "1"
                                                  << "2025-02-01"
                                                  << "2025-02-28";
    // A rate of 1.00 would stretch 200.00 over 200 quarters. The start still follows the last
    // payment, while the end stays empty.
    QTest::newRow("a rate of 1.00 proposes no paid-through date") << "200.00"
                                                                  << "K"
                                                                  << ""
                                                                  << ""
                                                                  << "2024-12-31"
                                                                  << "2025-02-01"
                                                                  << "1.00"
                                                                  << "1"
                                                                  << "2025-01-01"
                                                                  << "";
}

void DuesPaymentRulesTest::paidDates()
{
    QFETCH(QString, amount);
    QFETCH(QString, type);
    QFETCH(QString, from);
    QFETCH(QString, thru);
    QFETCH(QString, lastThru);
    QFETCH(QString, today);
    QFETCH(QString, rate);
    QFETCH(QString, division);
    QFETCH(QString, expectedFrom);
    QFETCH(QString, expectedThru);
    // A field left unset here keeps its default without notice, so a new input that the rule reads
    // needs both a column and a line below.
    PaidDatesInput input;
    input.PayAmount = Decimal::fromString(amount);
    input.PaymentTypeCode = type;
    input.PaidFrom = payDay(from);
    input.PaidThru = payDay(thru);
    input.LastPaidThru = payDay(lastThru);
    input.Today = QDate::fromString(today, Qt::ISODate);
    input.DuesAmount = Decimal::fromString(rate);
    input.DivisionCode = division;
    const PaidDates dates = ProposePaidDates(input);
    QCOMPARE(payDayText(dates.PaidFrom), expectedFrom);
    QCOMPARE(payDayText(dates.PaidThru), expectedThru);
}

// The row without a code matters as much as the named ones: a member with no status is refused,
// not let through.
void DuesPaymentRulesTest::memberStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("mayPay");
    QTest::newRow("active") << "A" << true;
    QTest::newRow("probationary") << "P" << true;
    QTest::newRow("suspended") << "S" << false;
    QTest::newRow("deceased") << "D" << false;
    QTest::newRow("none") << "" << false;
}

void DuesPaymentRulesTest::memberStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, mayPay);
    QCOMPARE(MemberMayPay(status), mayPay);
}

// The first and third rows hold the same two divisions and differ in the batch type: DUES
// CHECK-OFF refuses the mismatch, PAYMENTS takes it. The database test stores the same type texts
// in BATCH_TYPE_CODE, so the spelling matters.
void DuesPaymentRulesTest::batchDivision_data()
{
    QTest::addColumn<QString>("batchType");
    QTest::addColumn<QString>("batchDivision");
    QTest::addColumn<QString>("memberDivision");
    QTest::addColumn<bool>("fits");
    QTest::newRow("check-off of division 2, member of 1") << "DUES CHECK-OFF"
                                                          << "2"
                                                          << "1" << false;
    QTest::newRow("check-off of the member's division") << "DUES CHECK-OFF"
                                                        << "1"
                                                        << "1" << true;
    QTest::newRow("payments batch of division 2") << "PAYMENTS"
                                                  << "2"
                                                  << "1" << true;
    // This row uses PAYMENTS, so it says nothing about a check-off batch without a division.
    QTest::newRow("batch without division") << "PAYMENTS"
                                            << ""
                                            << "1" << true;
}

void DuesPaymentRulesTest::batchDivision()
{
    QFETCH(QString, batchType);
    QFETCH(QString, batchDivision);
    QFETCH(QString, memberDivision);
    QFETCH(bool, fits);
    QCOMPARE(ValidBatchForPayment(batchType, batchDivision, memberDivision), fits);
}

// The outcome depends on whether the line has a row already (ChargeTableID 7 against 0), whether
// the amount differs from the original, whether a date was edited, and the charge code. The column
// writesDates belongs to WritesPaidDates, a separate question that does not follow the outcome: an
// ignored line of code A still answers true.
void DuesPaymentRulesTest::chargeUpdateType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("chargeTableID");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("datesEdited");
    QTest::addColumn<dues::TUpdateType>("type");
    QTest::addColumn<bool>("writesDates");
    // An existing row whose amount goes from 50 to 0 is removed, not updated to a zero amount.
    QTest::newRow("paid line set to 0 is deleted") << "A" << 7 << "50"
                                                   << "0" << false << utDelete << true;
    QTest::newRow("new amount is updated") << "1" << 7 << "25"
                                           << "20" << false << utUpdate << false;
    QTest::newRow("dues dates alone") << "A" << 7 << "50"
                                      << "50" << true << utUpdate << true;
    QTest::newRow("vacation dues dates alone keep their dates") << "V" << 7 << "50"
                                                                << "50" << true << utUpdate << true;
    QTest::newRow("permit dates alone are rewritten") << "4" << 7 << "150"
                                                      << "150" << true << utUpdate << true;
    // Code 1 writes no paid dates, so an edited date has nothing to save. The same edit updates
    // codes A, V and 4 in the rows above.
    QTest::newRow("late fee dates alone are ignored") << "1" << 7 << "25"
                                                      << "25" << true << utIgnore << false;
    QTest::newRow("unchanged") << "A" << 7 << "50"
                               << "50" << false << utIgnore << true;
    // ChargeTableID 0 marks a line that has no row yet. With an amount it is inserted; without
    // one, as in the next row, it leaves no trace in the table.
    QTest::newRow("new line with an amount") << "1" << 0 << "0"
                                             << "25" << false << utInsert << false;
    QTest::newRow("new line without amount") << "4" << 0 << "0"
                                             << "0" << false << utIgnore << true;
}

void DuesPaymentRulesTest::chargeUpdateType()
{
    QFETCH(QString, code);
    QFETCH(int, chargeTableID);
    QFETCH(QString, original);
    QFETCH(QString, amount);
    QFETCH(bool, datesEdited);
    QFETCH(dues::TUpdateType, type);
    QFETCH(bool, writesDates);
    PaymentLine line;
    line.ChargeCode = code;
    line.ChargeTableID = chargeTableID;
    line.OriginalAmount = Decimal::fromString(original);
    line.ChargeAmount = Decimal::fromString(amount);
    // The dates start equal to their originals, so an edit exists only when datesEdited moves the
    // paid-through date from 31 March to 30 June.
    line.PaidFrom = line.OriginalPaidFrom = payDay(QStringLiteral("2025-01-01"));
    line.PaidThru = line.OriginalPaidThru = payDay(QStringLiteral("2025-03-31"));
    if (datesEdited)
        line.PaidThru = payDay(QStringLiteral("2025-06-30"));
    QCOMPARE(ChargeUpdateType(line), type);
    QCOMPARE(WritesPaidDates(line, QStringLiteral("K")), writesDates);
    // The check runs one way: under DCKO a code other than V must not write dates, while a V line
    // may but is not required to.
    QVERIFY(!WritesPaidDates(line, QStringLiteral("DCKO")) || code == QLatin1String("V"));
}

// Some rows leave several things wrong at once to pin the order: the first lacks type, number and
// dates and must report the type, the second lacks number and dates and must report the number.
// Focus names the entry the message is about.
void DuesPaymentRulesTest::checksInOrder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("checkOff");
    QTest::addColumn<bool>("requiresNumber");
    QTest::addColumn<QString>("checkNumber");
    QTest::addColumn<QString>("duesAmount");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("thru");
    QTest::addColumn<QString>("message");
    QTest::addColumn<dues::PaymentCheckFocus>("focus");
    using enum PaymentCheckFocus;
    // One text serves a missing start and a missing end; the focus is what tells those two rows
    // apart.
    const QString noDates = paymentform_messages::SDuesNeedDates;
    QTest::newRow("type first, before number and dates")
        << "" << false << true << ""
        << "50"
        << ""
        << "" << paymentform_messages::STypeRequired << PaymentType;
    // The check number is a single space, so a blank text has to count as missing. The quoted word
    // in the message comes from TypeDescription, which checksInOrder sets.
    QTest::newRow("number before dates")
        << "K" << false << true << " "
        << "50"
        << ""
        << "" << QStringLiteral("The payment type \"Check\" requires a value in the Check # field.")
        << CheckNumber;
    QTest::newRow("both dates missing: focus on from") << "K" << false << true << "1001"
                                                       << "50"
                                                       << ""
                                                       << "" << noDates << PaidFrom;
    // The type in this row needs no number, so the empty check number passes and the missing end
    // date is reached.
    QTest::newRow("paid-through missing") << "C" << false << false << ""
                                          << "50"
                                          << "2025-01-01"
                                          << "" << noDates << PaidThru;
    QTest::newRow("no dues, no dates needed") << "C" << false << false << ""
                                              << "0"
                                              << ""
                                              << ""
                                              << "" << None;
    // Dues of 50 without dates would be refused for another type. Lifting that demand fits
    // ProposePaidDates, which clears both dates for DCKO.
    QTest::newRow("check-off needs neither type choice nor dates") << "DCKO" << true << false << ""
                                                                   << "50"
                                                                   << ""
                                                                   << ""
                                                                   << "" << None;
    QTest::newRow("all there") << "K" << false << true << "1001"
                               << "50"
                               << "2025-01-01"
                               << "2025-03-31"
                               << "" << None;
}

void DuesPaymentRulesTest::checksInOrder()
{
    QFETCH(QString, type);
    QFETCH(bool, checkOff);
    QFETCH(bool, requiresNumber);
    QFETCH(QString, checkNumber);
    QFETCH(QString, duesAmount);
    QFETCH(QString, from);
    QFETCH(QString, thru);
    QFETCH(QString, message);
    QFETCH(dues::PaymentCheckFocus, focus);
    PaymentCheckInput input;
    input.PaymentTypeCode = type;
    input.DuesCheckOff = checkOff;
    input.TypeRequiresNumber = requiresNumber;
    input.TypeDescription = QStringLiteral("Check");
    input.CheckNumber = checkNumber;
    PaymentLine dues;
    dues.ChargeCode = QStringLiteral("A");
    dues.ChargeAmount = Decimal::fromString(duesAmount);
    dues.PaidFrom = payDay(from);
    dues.PaidThru = payDay(thru);
    // Assigned once the amount and dates are in; later changes to the local line would not reach
    // the input.
    input.Dues = dues;
    const PaymentCheckResult result = CheckPaymentEntries(input);
    // An empty expected message doubles as the sign that the entries must pass.
    QCOMPARE(result.Ok, message.isEmpty());
    QCOMPARE(result.Message, message);
    QCOMPARE(result.Focus, focus);
}

// EnsureChargeLine returns a position in the vector, of the line it found or of the one it added.
// A position stays good when the vector grows, where a reference to a line might not.
void DuesPaymentRulesTest::lateFeeTwiceLeavesOneLine()
{
    // One dues line is there first, so a count of 2 below means one late fee, not two.
    std::vector<PaymentLine> lines(1);
    lines[0].ChargeCode = QStringLiteral("A");
    const size_t first = EnsureChargeLine(lines, SLateFeeCode, SLateFeeDescription, "1");
    lines[first].ChargeAmount = Currency(25);
    // This call comes after the amount was set, and it has to leave that amount alone. The dues
    // line has none, so a reset late fee would bring the total to 0.
    const size_t second = EnsureChargeLine(lines, SLateFeeCode, SLateFeeDescription, "1");
    QCOMPARE(second, first);
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[first].Description, QStringLiteral("Late Fee"));
    QCOMPARE(lines[first].ChargeSubcode, QStringLiteral("1"));
    QCOMPARE(lines[first].Applied, QStringLiteral("F"));
    QCOMPARE(lines[first].ChargeAmount, Currency(25));
    QCOMPARE(PaymentTotal(lines), Currency(25));
}

// The second argument of LineListed overrides the figures: a line with nothing owed and nothing
// paid is hidden without it and shown with it.
void DuesPaymentRulesTest::gridListsOwedAmountsAndLateFees()
{
    PaymentLine settled;
    settled.ChargeCode = QStringLiteral("2");
    QVERIFY(!LineListed(settled, false));
    QVERIFY(LineListed(settled, true));
    // Half a cent is enough to list the line, although ProposePaidDates treats the same amount as
    // no payment.
    settled.ChargeAmount = Decimal::fromString(QStringLiteral("0.005"));
    QVERIFY(LineListed(settled, false));
    PaymentLine owed = settled;
    // The copy carries the half cent, so the amount goes back to zero and the balance of -10 is
    // the one reason left to list the line. Owed balances are negative.
    owed.ChargeAmount = Currency();
    owed.ChargeBalance = Currency(-10);
    QVERIFY(LineListed(owed, false));
    // Amount and balance are at their defaults, so the code alone keeps the line listed. A late
    // fee just added would otherwise be hidden before its amount could be typed.
    PaymentLine lateFee;
    lateFee.ChargeCode = SLateFeeCode;
    QVERIFY(LineListed(lateFee, false));
}

// A guiless main creates a core application without widget support, which is enough for plain
// values. The moc file is included here because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(DuesPaymentRulesTest)
#include "tst_dues_payment.moc"
