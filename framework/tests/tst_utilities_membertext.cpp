// Member texts and government-ID formatting: names, headers and addresses over a member row,
// name splitting, postal codes, ID separators and masks, text cleaners and number patterns.

#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/zbvNumberGenerator.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtTest>

using namespace Genutil;

namespace {

/// A one-row member-like dataset with the given fields (all text).
std::unique_ptr<TClientDataSet> memberRow(const QList<QPair<QString, QString>> &values,
                                          const QStringList &extraFields = {})
{
    // Builds one posted row. Each name in values becomes a text column and gets its value; each
    // name in extraFields becomes an empty column for a Calc function to fill.
    auto ds = std::make_unique<TClientDataSet>();
    for (const auto &[name, value] : values)
        ds->FieldDefs().Add(name, ftString, 60);
    // These columns get no value below. They are twice as wide as the inputs because the texts
    // written to them join several inputs.
    for (const QString &name : extraFields)
        ds->FieldDefs().Add(name, ftString, 120);
    // The columns are created from FieldDefs, so each field must be defined before this call.
    ds->CreateDataSet();
    ds->Append();
    for (const auto &[name, value] : values)
        ds->FieldByName(name)->SetAsString(value);
    ds->Post();
    // The posted row is reopened for editing, so the Calc functions can write their result fields
    // into it.
    ds->Edit();
    return ds;
}

// Result columns handed to memberRow as extraFields. A Calc function writes into a column of the
// row it reads, so the column has to exist beforehand.
const QStringList CalcFields{
    QStringLiteral("FullName"),        QStringLiteral("FullNameAndID"),
    QStringLiteral("FullNameAndBook"), QStringLiteral("FullNameAndIDandBook"),
    QStringLiteral("IDandBook"),       QStringLiteral("FullAddress")};

} // namespace

// Qt Test runs a slot named x_data first and then calls x once for each row it added. The class
// has no fields, so the slots share nothing and can run alone or in another order; those that need
// a member row build their own.
class TestMemberText : public QObject
{
    Q_OBJECT

private slots:
    void fullNames_data();
    void fullNames();
    void mixedCaseAndMissingFields();
    void headers();
    void addresses();
    void splitNames_data();
    void splitNames();
    void zipCodes_data();
    void zipCodes();
    void canadaAndAbbreviation();
    void addDashes_data();
    void addDashes();
    void masks_data();
    void masks();
    void shapesAndCleaners();
    void patterns_data();
    void patterns();
};

// The four rows cover ID and book number both filled, one filled and none. Suffix "Jr" and initial
// "Q" are fixed in fullNames, which is why they show up in each expected name though no column
// supplies them.
void TestMemberText::fullNames_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("nameAndIdAndBook");
    QTest::addColumn<QString>("idAndBook");
    // The slash stands between ID and book only when both are filled, and the parentheses vanish
    // when both are empty. idAndBook starts with a blank, so in each row the combined text equals
    // fullName followed by idAndBook.
    QTest::newRow("all") << "Doe"
                         << "John"
                         << "123-45-6789"
                         << "4521"
                         << "Doe Jr, John Q"
                         << "Doe Jr, John Q (123-45-6789/4521)"
                         << " (123-45-6789/4521)";
    QTest::newRow("id only") << "Doe"
                             << "John"
                             << "123-45-6789"
                             << ""
                             << "Doe Jr, John Q"
                             << "Doe Jr, John Q (123-45-6789)"
                             << " (123-45-6789)";
    QTest::newRow("book only") << "Doe"
                               << "John"
                               << ""
                               << "4521"
                               << "Doe Jr, John Q"
                               << "Doe Jr, John Q (4521)"
                               << " (4521)";
    QTest::newRow("neither") << "Doe"
                             << "John"
                             << ""
                             << ""
                             << "Doe Jr, John Q"
                             << "Doe Jr, John Q"
                             << "";
}

void TestMemberText::fullNames()
{
    QFETCH(QString, last);
    QFETCH(QString, first);
    QFETCH(QString, id);
    QFETCH(QString, book);
    auto ds = memberRow({{"LAST_NAME", last},
                         {"NAME_SUFFIX", "Jr"},
                         {"FIRST_NAME", first},
                         {"MI", "Q"},
                         {"MEMBER_ID", id},
                         {"BOOK_NUMBER", book}},
                        CalcFields);
    // The three calls fill three different columns of the same row, so they can all run before the
    // first comparison.
    CalcFullMemberName(*ds);
    CalcFullMemberNameandIDandBook(*ds);
    CalcMemberIDAndBook(*ds);
    QTEST(ds->FieldByName("FullName")->AsString(), "fullName");
    QTEST(ds->FieldByName("FullNameAndIDandBook")->AsString(), "nameAndIdAndBook");
    QTEST(ds->FieldByName("IDandBook")->AsString(), "idAndBook");
}

// Here columns are absent from the row, not just empty, which is a separate case for the name
// functions.
void TestMemberText::mixedCaseAndMissingFields()
{
    // The comma belongs to the last name: with no first name it stays, giving "Doe,", and with no
    // last name it is dropped, giving "John".
    auto onlyLast = memberRow({{"LAST_NAME", "Doe"}});
    QCOMPARE(GetFullName(*onlyLast, false), QStringLiteral("Doe,"));
    auto onlyFirst = memberRow({{"FIRST_NAME", "John"}});
    QCOMPARE(GetFullName(*onlyFirst, false), QStringLiteral("John"));
    // The row has both spellings of the last name, but a first name only in FIRST_NAME_MIXED.
    // Passing true picks the mixed columns.
    auto mixed = memberRow({{"LAST_NAME", "MCALLISTER"},
                            {"LAST_NAME_MIXED", "McAllister"},
                            {"FIRST_NAME_MIXED", "Ann"},
                            {"MI", "B"}},
                           {"FullNameAndID"});
    QCOMPARE(GetFullName(*mixed, true), QStringLiteral("McAllister, Ann B"));
    // Without MEMBER_ID the field gets the plain full name; without FullName nothing happens.
    CalcFullMemberNameandID(*mixed);
    // The plain columns are used here: LAST_NAME gives "MCALLISTER," and the absent FIRST_NAME
    // leaves its place empty between two blanks, hence the double blank before "B".
    QCOMPARE(mixed->FieldByName("FullNameAndID")->AsString(), QStringLiteral("MCALLISTER,  B"));
    CalcFullMemberName(*mixed);
    // FindField gives null for an unknown name, so this shows that the call before neither failed
    // nor added the column.
    QCOMPARE(mixed->FindField("FullName"), nullptr);
}

// The row has CARD_NUMBER but no BOOK_NUMBER, so the book part of the texts has to come from the
// card number.
void TestMemberText::headers()
{
    auto ds = memberRow({{"LAST_NAME", "Doe"},
                         {"FIRST_NAME", "John"},
                         {"MEMBER_ID", ""},
                         {"CARD_NUMBER", "77"},
                         {"MEMBER_STATUS_CODE", "A"},
                         {"MEMBER_SUBSTATUS_CODE", "X"},
                         {"MEMBER_TYPE_CODE", "FULL"}});
    // A requested part that is empty still gets its separator: the empty MEMBER_ID leaves " / " at
    // the end.
    QCOMPARE(GetHeaderValue(*ds, {htName, htID}), QStringLiteral("Doe, John / "));
    // The order of the parts is fixed and does not follow the request: htType is listed first but
    // printed last. htStatus yields two parts, status "A" and substatus "X".
    QCOMPARE(GetHeaderValue(*ds, {htType, htBook, htStatus, htName}),
             QStringLiteral("Doe, John / 77 / A / X / FULL"));
    // Unlike the header, this text drops the separator when the ID is empty.
    QCOMPARE(GetIDAndBook(*ds), QStringLiteral("(77)"));
    // The stored ID ends in a blank, yet the result has just one blank on each side of the slash.
    // IDandBook, by contrast, is written with a bare slash.
    auto both = memberRow({{"MEMBER_ID", "123-45-6789 "}, {"BOOK_NUMBER", "4521"}});
    QCOMPARE(GetIDAndBook(*both), QStringLiteral("(123-45-6789 / 4521)"));
    // With both columns present, the description wins over the status code.
    auto described = memberRow({{"DESCRIPTION", "Active"}, {"MEMBER_STATUS_CODE", "A"}});
    QCOMPARE(GetStatus(*described), QStringLiteral("Active"));
}

// One row is laid out in three ways: parts split by " / ", by carriage returns, and as a single
// line with a comma before the city. All three put two blanks before the ZIP and join PLUS_4 with
// a dash.
void TestMemberText::addresses()
{
    auto ds = memberRow({{"ADDRESS_1", "12 Main St"},
                         {"ADDRESS_2", "Apt 4"},
                         {"CITY", "Toledo"},
                         {"STATE", "OH"},
                         {"ZIP", "43604"},
                         {"PLUS_4", "1234"}},
                        {"FullAddress"});
    CalcFullMemberAddressField(*ds);
    QCOMPARE(ds->FieldByName("FullAddress")->AsString(),
             QStringLiteral("12 Main St / Apt 4 / Toledo, OH  43604-1234"));
    // This overwrites the FullAddress just checked, so the earlier comparison has to stay ahead of
    // this call.
    CalcFullMemberAddress(*ds);
    QCOMPARE(ds->FieldByName("FullAddress")->AsString(),
             QStringLiteral("12 Main St\rApt 4\rToledo, OH  43604-1234"));
    QCOMPARE(GetFullAddressStr(*ds), QStringLiteral("12 Main St Apt 4, Toledo, OH  43604-1234"));
    // The mailing address reads its fields strictly.
    QVERIFY_THROWS_EXCEPTION(Exception, GetFullMailingAddressStr(*ds));
}

// A suffix such as "Jr." or "III" is dropped from the result, as SplitNames has no output for it.
// It counts only as a word of its own.
void TestMemberText::splitNames_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("mi");
    // The two blanks before "Q" act as one separator; otherwise the initial would come out empty.
    QTest::newRow("suffix, two blanks") << "Smith Jr., John  Q"
                                        << "Smith"
                                        << "John"
                                        << "Q";
    // "Srinivasan" begins with the letters of "Sr", so matching a suffix by its letters alone
    // would damage the name. "Giiles" below does the same for "II".
    QTest::newRow("suffix inside a name stays") << "Srinivasan, Ravi"
                                                << "Srinivasan"
                                                << "Ravi"
                                                << "";
    QTest::newRow("roman numeral word") << "Gates III, Bill H"
                                        << "Gates"
                                        << "Bill"
                                        << "H";
    QTest::newRow("II inside a name stays") << "Giiles, Ann"
                                            << "Giiles"
                                            << "Ann"
                                            << "";
    // Here the suffix sits between two commas, where the first name would be expected; it is
    // skipped and "John" is taken.
    QTest::newRow("first-name suffix") << "Doe, Jr., John"
                                       << "Doe"
                                       << "John"
                                       << "";
    // With no comma to mark a last name, the whole text becomes the first name and last stays
    // empty.
    QTest::newRow("no comma") << "Madonna"
                              << ""
                              << "Madonna"
                              << "";
}

void TestMemberText::splitNames()
{
    QFETCH(QString, full);
    QString last, first, mi;
    SplitNames(full, last, first, mi);
    QTEST(last, "last");
    QTEST(first, "first");
    QTEST(mi, "mi");
}

// An empty expected value means that the ZIP was refused; the other rows show what is trimmed,
// joined or left off.
void TestMemberText::zipCodes_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("plus4");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zip with dash") << "43604-1234"
                                   << ""
                                   << "43604-1234";
    // A plus-four part of only two digits is left off, while the ZIP itself is kept.
    QTest::newRow("short plus four") << "43604"
                                     << "12"
                                     << "43604";
    QTest::newRow("blanks around") << " 43604 "
                                   << " 1234 "
                                   << "43604-1234";
    QTest::newRow("canadian") << "K1A 0B1"
                              << ""
                              << "K1A 0B1";
    QTest::newRow("canadian with plus four") << "K1A 0B1"
                                             << "1234"
                                             << "K1A 0B1-1234";
    // This differs from the accepted "K1A 0B1" in two ways, lower case and no blank, and gives an
    // empty text.
    QTest::newRow("canadian lower case") << "k1a0b1"
                                         << ""
                                         << "";
    // Nine digits in a row are not split into five and four; the dash must already be there or the
    // last four must come separately.
    QTest::newRow("nine digits") << "123456789"
                                 << ""
                                 << "";
}

void TestMemberText::zipCodes()
{
    QFETCH(QString, zip);
    QFETCH(QString, plus4);
    QTEST(FormatZipCode(zip, plus4), "expected");
}

// The province check is case-sensitive: "ON" matches and "on" does not.
void TestMemberText::canadaAndAbbreviation()
{
    QVERIFY(AreTheyInCanada(QStringLiteral("ON")));
    QVERIFY(!AreTheyInCanada(QStringLiteral("on")));
    QVERIFY(!AreTheyInCanada(QStringLiteral("OH")));
    // Several words are cut to one letter each, followed by a dot and a blank, so the result ends
    // in a blank. A single word keeps its first three letters instead.
    QCOMPARE(AbbreviateString(QStringLiteral("Port Authority Board"), 1, 3),
             QStringLiteral("P. A. B. "));
    QCOMPARE(AbbreviateString(QStringLiteral("Harbor"), 1, 3), QStringLiteral("Har"));
    // The empty word between the two blanks still gets its dot and blank: "A. ", ". " and "B. "
    // together.
    QCOMPARE(AbbreviateString(QStringLiteral("A  B"), 1, 3), QStringLiteral("A. . B. "));
}

// Nine digits are grouped 3-2-4 with dashes, or 3-3-3 with blanks for Canada. The fix flag decides
// whether a shorter run of digits is padded first.
void TestMemberText::addDashes_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("canada");
    QTest::addColumn<bool>("fix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nine digits") << "123456789" << false << false << "123-45-6789";
    QTest::newRow("nine digits canada") << "123456789" << true << false << "123 456 789";
    // Padded to 001234567 and then grouped. Seven digits are enough for this, while the six of
    // "below minimum" come back as they were.
    QTest::newRow("short fixed") << "1234567" << false << true << "001-23-4567";
    QTest::newRow("short unfixed") << "1234567" << false << false << "1234567";
    QTest::newRow("below minimum") << "123456" << false << true << "123456";
    // Eight digits that already carry dashes get their leading zero back even with fix off, unlike
    // the undashed "1234567" above.
    QTest::newRow("lost leading zero") << "12-34-5678" << false << false << "012-34-5678";
    QTest::newRow("too long") << "1234567890" << false << true << "1234567890";
}

void TestMemberText::addDashes()
{
    QFETCH(QString, input);
    QFETCH(bool, canada);
    QFETCH(bool, fix);
    QTEST(AddSSNDashes(input, canada, fix), "expected");
}

// Four digits stay visible in the Canadian form too: 123456789 becomes 000006789, which grouped by
// threes reads "000 006 789". Shorter numbers are filled with zeros on the left.
void TestMemberText::masks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("canada");
    QTest::addColumn<QString>("masked");
    QTest::newRow("us") << "123-45-6789" << false << "000-00-6789";
    QTest::newRow("us short") << "12" << false << "000-00-0012";
    QTest::newRow("canada") << "123 456 789" << true << "000 006 789";
    QTest::newRow("canada short") << "12" << true << "000 000 012";
    QTest::newRow("canada four") << "1234" << true << "000 001 234";
}

void TestMemberText::masks()
{
    QFETCH(QString, number);
    QFETCH(bool, canada);
    QTEST(ConvertRealMemberIDToLast4(number, canada), "masked");
    // These two checks do not use the data row and simply repeat for each one. This function keeps
    // three digits, not four, and groups with dashes, not blanks.
    QCOMPARE(ConvertSINToLast3(QStringLiteral("123 456 789"), u'0'), QStringLiteral("000-000-789"));
    QCOMPARE(ConvertSINToLast3(QStringLiteral("7"), u'0'), QStringLiteral("000-000-007"));
}

void TestMemberText::shapesAndCleaners()
{
    // Blanks around the number are accepted, but a null string is not a valid number.
    QVERIFY(IsValidSSN(QStringLiteral(" 123-45-6789 ")));
    QVERIFY(!IsValidSSN(QString()));
    // This check looks at the kind of characters and not at the length: seven digits with a dash
    // pass, a blank inside does not.
    QVERIFY(LegitSSNString(QStringLiteral("123-4567")));
    QVERIFY(!LegitSSNString(QStringLiteral("123 4567")));
    QVERIFY(!AllNumericString(QString()));
    QCOMPARE(StripCurrencyFormattingCharacters(QStringLiteral("$1,234.50")),
             QStringLiteral("1234.50"));
    QCOMPARE(StripCurrencyFormattingCharacters(QString()), QStringLiteral("0"));
    // Only an empty input stands for 0; text without a number gives nothing.
    for (const char *noNumber : {"abc", "$", " "})
        QCOMPARE(StripCurrencyFormattingCharacters(QString::fromLatin1(noNumber)), QString());
    // The flag decides about the minus sign: true drops it, false keeps it. The currency sign goes
    // in both cases.
    QCOMPARE(RemoveNonCurrencyChars(QStringLiteral("-$5.00"), true), QStringLiteral("5.00"));
    QCOMPARE(RemoveNonCurrencyChars(QStringLiteral("-$5.00"), false), QStringLiteral("-5.00"));
    // With false the decimal point is removed like any other character, so 1.5 turns into 15.
    QCOMPARE(RemoveNonNumericChars(QStringLiteral(" 1.5a "), false), QStringLiteral("15"));
    // The second argument names the side to fill, in whatever case these calls write it. A text
    // longer than the width, with the last argument true, is cut to its first characters.
    QCOMPARE(PadString(QStringLiteral("42"), QStringLiteral("Begin"), 5, u'0', false),
             QStringLiteral("00042"));
    QCOMPARE(PadString(QStringLiteral("123456"), QStringLiteral("end"), 4, u'0', true),
             QStringLiteral("1234"));
    // Matches do not overlap: "aaaaa" holds two separate pairs, though "aa" starts at four
    // positions.
    QCOMPARE(Occurrences(QStringLiteral("aa"), QStringLiteral("aaaaa")), 2);
    // Digits and blanks do not count against upper case; one small letter does.
    QVERIFY(IsUppercase(QStringLiteral("ABC 1")));
    QVERIFY(!IsUppercase(QStringLiteral("AbC")));
}

// useDate switches on a pass that replaces date letters in the pattern. Quoted text is taken
// literally, and its quotes disappear with or without that pass.
void TestMemberText::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<bool>("useDate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << qint64(42) << true << "42";
    QTest::newRow("zero padded") << "00000" << qint64(42) << false << "00042";
    // Too few places do not cut the number; all six digits are printed.
    QTest::newRow("wider than places") << "000" << qint64(123456) << false << "123456";
    // A "#" prints nothing where the number has no digit, whereas "0" prints a zero.
    QTest::newRow("optional places") << "###0" << qint64(7) << false << "7";
    QTest::newRow("quoted date letters, no date pass")
        << "yy-\"INV\"-0000" << qint64(42) << false << "yy-INV-0042";
    QTest::newRow("quoted literal with date")
        << "yy-\"INV\"-0000" << qint64(42) << true << "26-INV-0042";
    // Without quotes the "N" is replaced by the minutes, which are 0 at midnight, so "INV" turns
    // into "I0V".
    QTest::newRow("unquoted N is minutes") << "yy-INV-0000" << qint64(42) << true << "26-I0V-0042";
    // Single quotes protect text as double quotes do. Here "mm" after the year gives the month,
    // 03.
    QTest::newRow("four-digit year, month") << "yyyymm'-'000" << qint64(5) << true << "202603-005";
}

void TestMemberText::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(qint64, number);
    QFETCH(bool, useDate);
    // A fixed moment makes the date rows repeatable: year 26 or 2026, month 03, minutes 0.
    const QDateTime midnight(QDate(2026, 3, 14), QTime(0, 0));
    QTEST(ApplyPattern(pattern, number, useDate, midnight), "expected");
}

QTEST_GUILESS_MAIN(TestMemberText)
#include "tst_utilities_membertext.moc"
