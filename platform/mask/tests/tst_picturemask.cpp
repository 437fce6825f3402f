/*
 * Exercises the picture mask through its public methods, using mask constants shared by several
 * tables. Most tests are table-driven: a _data function adds the rows, and QtTest calls the test
 * of the same name once for each. The tables cover whole and partial matches, case conversion,
 * single typed characters with and without filled-in literals, and the position reported for a
 * malformed mask. Each row builds its own PictureMask, so rows do not depend on one another.
 */
#include "platform/core/Exception.h"
#include "platform/mask/PictureMask.h"

#include <QTest>

namespace {

// The masks the period, phone, postal and prompt edits install.
const QString Monthly = QStringLiteral("{{{2,3,4,5,6,7,8,9},0#}/,1{/,0/,1/,2/}}####");
const QString Quarterly = QStringLiteral("Q#/####");
// Two words share the S, so typing it settles only that letter; P or U then decides the word.
const QString Season = QStringLiteral("{WINTER,S{PRING,UMMER},FALL}/####");
const QString Yearly = QStringLiteral("####");
const QString FiscalYearly = QStringLiteral("#[#]/####-####");
const QString Weekly = QStringLiteral("#[#]/#[#]/####");
const QString SemiMonthly = QStringLiteral("#[#]/P#/####");
// The star also allows no digits at all, so the empty text is already complete.
const QString Count = QStringLiteral("*#");
const QString BiAnnual = QStringLiteral("{1st HALF/####,2nd HALF/####}");
// The braces hold two alternatives, "1 (" and "("; the parentheses are plain literals.
const QString Phone = QStringLiteral("{1 (,(}###) ###-####");
// *5[#] is five optional digits, so the x may be followed by none up to five.
const QString PhoneExtension = QStringLiteral("{1 (,(}###) ###-####[x*5[#]]");
const QString PhoneNoAreaCode = QStringLiteral("###-####");
const QString PhoneOptionalArea = QStringLiteral("[(###) ]###-####");
// Here the star has no count, so any number of digits may follow the x.
const QString PhoneParts = QStringLiteral("###-###-####[x*[#]]");
const QString ZipPlusFour = QStringLiteral("#####-####");
const QString ZipOptional = QStringLiteral("{#####[-####]}");
const QString Canada = QStringLiteral("&#& #&#");
const QString UsaCanadaRequired = QStringLiteral("{&#& #&#,#####-####}");
const QString UsaCanadaOptional = QStringLiteral("{&#& #&#,{#####[-####]}}");

} // namespace

class TestPictureMask : public QObject
{
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void apply_data();
    void apply();
    void autoFill_data();
    void autoFill();
    void malformed_data();
    void malformed();
    void copiesKeepTheirProgram();
};

void TestPictureMask::matching_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("prefix");

    // A complete text is also a valid prefix, because reaching Match leaves a state alive; no row
    // can therefore have true followed by false. fromUtf8 matters for the rows with non-ASCII
    // digits.
    auto row = [](const char *name, const QString &mask, const char *text, bool complete,
                  bool prefix) {
        QTest::newRow(name) << mask << QString::fromUtf8(text) << complete << prefix;
    };
    row("monthly one digit", Monthly, "3/2024", true, true);
    row("monthly leading zero", Monthly, "03/2024", true, true);
    row("monthly ten", Monthly, "10/2024", true, true);
    row("monthly twelve", Monthly, "12/2024", true, true);
    row("monthly one", Monthly, "1/2024", true, true);
    row("monthly empty", Monthly, "", false, true);
    row("monthly after 1", Monthly, "1", false, true);
    row("monthly 12/", Monthly, "12/", false, true);
    row("monthly partial year", Monthly, "3/20", false, true);
    // After 1 the mask goes on with /, 0/, 1/ or 2/, so the 3 fits nowhere.
    row("monthly thirteen", Monthly, "13/2024", false, false);
    row("monthly zero month", Monthly, "0/2024", false, false);
    // After the fourth digit of the year only Match is left, so a fifth digit empties the state
    // list.
    row("monthly long year", Monthly, "3/20245", false, false);
    row("monthly letter", Monthly, "a", false, false);
    row("quarterly", Quarterly, "Q1/2024", true, true);
    row("quarterly lower-case literal", Quarterly, "q4/2024", true, true);
    row("quarterly no Q", Quarterly, "1/2024", false, false);
    row("season spring", Season, "SPRING/2024", true, true);
    row("season summer lower", Season, "summer/2024", true, true);
    row("season fall", Season, "FALL/2023", true, true);
    row("season S", Season, "S", false, true);
    row("season cut word", Season, "SPRIN/2024", false, false);
    row("season unknown", Season, "AUTUMN/2024", false, false);
    row("yearly", Yearly, "2024", true, true);
    row("yearly short", Yearly, "202", false, true);
    row("yearly long", Yearly, "20245", false, false);
    row("fiscal one digit", FiscalYearly, "7/2023-2024", true, true);
    row("fiscal two digits", FiscalYearly, "12/2023-2024", true, true);
    row("fiscal three digits", FiscalYearly, "123/2023-2024", false, false);
    row("fiscal no second year", FiscalYearly, "7/2023", false, true);
    row("weekly short", Weekly, "3/9/2024", true, true);
    row("weekly long", Weekly, "03/16/2024", true, true);
    row("weekly missing slash", Weekly, "03162024", false, false);
    row("semi-monthly", SemiMonthly, "03/P1/2024", true, true);
    row("semi-monthly lower p", SemiMonthly, "3/p2/2024", true, true);
    row("semi-monthly no P", SemiMonthly, "03/1/2024", false, false);
    row("count empty", Count, "", true, true);
    row("count digits", Count, "12345", true, true);
    row("count letter", Count, "12a", false, false);
    // These are digits to Unicode but not to the mask, which takes 0 to 9 only.
    row("count arabic-indic digits", Count, "١٢", false, false);
    row("phone fullwidth digits", Phone, "(５５５) 123-4567", false, false);
    row("zip devanagari digit", ZipOptional, "1234५", false, false);
    row("bi-annual first", BiAnnual, "1st HALF/2024", true, true);
    row("bi-annual second lower", BiAnnual, "2nd half/2024", true, true);
    row("bi-annual third", BiAnnual, "3rd HALF/2024", false, false);
    row("phone", Phone, "(555) 123-4567", true, true);
    row("phone with 1", Phone, "1 (555) 123-4567", true, true);
    row("phone partial", Phone, "(555) 12", false, true);
    row("phone digits only", Phone, "5551234567", false, false);
    row("phone extension none", PhoneExtension, "(555) 123-4567", true, true);
    row("phone extension x alone", PhoneExtension, "(555) 123-4567x", true, true);
    row("phone extension five", PhoneExtension, "(555) 123-4567x12345", true, true);
    row("phone extension six", PhoneExtension, "(555) 123-4567x123456", false, false);
    row("phone no area code", PhoneNoAreaCode, "555-1234", true, true);
    row("phone no area code given one", PhoneNoAreaCode, "(555) 555-1234", false, false);
    row("phone optional area without", PhoneOptionalArea, "555-1234", true, true);
    row("phone optional area with", PhoneOptionalArea, "(555) 555-1234", true, true);
    row("phone parts long extension", PhoneParts, "555-555-1234x1234567", true, true);
    row("zip plus four", ZipPlusFour, "12345-6789", true, true);
    row("zip plus four missing", ZipPlusFour, "12345", false, true);
    row("zip optional five", ZipOptional, "12345", true, true);
    row("zip optional nine", ZipOptional, "12345-6789", true, true);
    // Once the dash is typed, the optional part has begun and needs its four digits.
    row("zip optional dash only", ZipOptional, "12345-", false, true);
    row("canada", Canada, "K1A 0B1", true, true);
    row("canada lower", Canada, "k1a 0b1", true, true);
    row("canada digit for letter", Canada, "11A 0B1", false, false);
    row("usa-canada canadian", UsaCanadaRequired, "K1A 0B1", true, true);
    row("usa-canada zip", UsaCanadaRequired, "12345-6789", true, true);
    row("usa-canada zip short", UsaCanadaRequired, "12345", false, true);
    row("usa-canada optional zip", UsaCanadaOptional, "12345", true, true);
    // K1A leaves the Canadian form as the only reading, and that expects a space, not a dash.
    row("usa-canada optional mixed", UsaCanadaOptional, "K1A-6789", false, false);
    row("escape", QStringLiteral(";#*3#"), "#123", true, true);
    row("escape needs literal", QStringLiteral(";#*3#"), "1123", false, false);
    row("repeat exactly", QStringLiteral("*3#"), "1234", false, false);
    row("any character", QStringLiteral("@@"), "a-", true, true);
    row("optional alternatives", QStringLiteral("A[B,C]D"), "ACD", true, true);
    row("comma literal at top level", QStringLiteral("#,#"), "1,2", true, true);
    // The repeated item can match nothing, so the loop can return to its start without reading a
    // character; matching must still end.
    row("repeated empty-capable group", QStringLiteral("*[#]x"), "12x", true, true);
}

void TestPictureMask::matching()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(bool, complete);
    QFETCH(bool, prefix);
    const PictureMask picture(mask);
    QCOMPARE(picture.isComplete(text), complete);
    QCOMPARE(picture.isValidPrefix(text), prefix);
}

void TestPictureMask::apply_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("literal case") << Quarterly << "q1/2024"
                                  << "Q1/2024";
    QTest::newRow("season") << Season << "winter/2024"
                            << "WINTER/2024";
    // Literals change case both ways: ND is lowered and half raised, as the mask spells them.
    QTest::newRow("bi-annual") << BiAnnual << "2ND half/2024"
                               << "2nd HALF/2024";
    QTest::newRow("canada upper") << Canada << "k1a 0b1"
                                  << "K1A 0B1";
    // One character per case rule: ~ turns A into a, ! turns b into B, @ leaves C alone.
    QTest::newRow("lower and upper") << QStringLiteral("~!@") << "AbC"
                                     << "aBC";
    // k1a has no complete reading, so the second, prefix pass of apply supplies K1A.
    QTest::newRow("prefix") << Canada << "k1a"
                            << "K1A";
    QTest::newRow("not matching") << Canada << "123"
                                  << "123";
}

void TestPictureMask::apply()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PictureMask(mask).apply(text), expected);
}

void TestPictureMask::autoFill_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expected");

    // expected is the text after typing, or the unchanged text where accepted is false.
    auto row = [](const char *name, const QString &mask, const char *text, char typed, bool fill,
                  bool accepted, const char *expected) {
        QTest::newRow(name) << mask << QString::fromUtf8(text) << QChar::fromLatin1(typed) << fill
                            << accepted << QString::fromUtf8(expected);
    };
    // "(" is the shortest run that lets the 5 in; "1 (" would also lead to a digit but is longer.
    row("phone opens parenthesis", Phone, "", '5', true, true, "(5");
    row("phone closes area code", Phone, "(555", '1', true, true, "(555) 1");
    row("phone dash", Phone, "(555) 123", '4', true, true, "(555) 123-4");
    row("phone area code end fills", Phone, "(55", '5', true, true, "(555) ");
    row("phone leading 1", Phone, "", '1', true, true, "1 (");
    row("phone typed parenthesis", Phone, "", '(', true, true, "(");
    // The typed space is itself a literal of the mask, so only the parenthesis before it is
    // inserted.
    row("phone space before prefix", Phone, "(555", ' ', true, true, "(555) ");
    row("phone full", Phone, "(555) 123-4567", '8', true, false, "(555) 123-4567");
    row("phone letter", Phone, "(555", 'a', true, false, "(555");
    row("phone without fill", Phone, "", '5', false, false, "");
    // Without filling, the typed parenthesis is taken but the space behind it is not added.
    row("phone without fill typed literal", Phone, "(555", ')', false, true, "(555)");
    row("phone extension optional", PhoneExtension, "(555) 123-4567", 'x', true, true,
        "(555) 123-4567x");
    row("seven digits", PhoneNoAreaCode, "555", '1', true, true, "555-1");
    row("monthly one digit", Monthly, "", '3', true, true, "3/");
    // After 1 the next character may be /, 0, 1 or 2, so no literal is forced and nothing is
    // appended.
    row("monthly ambiguous 1", Monthly, "", '1', true, true, "1");
    row("monthly two digits", Monthly, "0", '5', true, true, "05/");
    row("monthly twelve", Monthly, "1", '2', true, true, "12/");
    // Of the four literals possible after 1, only the slash leads straight to a digit, so the 3
    // starts the year.
    row("monthly 1 then year", Monthly, "1", '3', true, true, "1/3");
    row("quarterly Q filled", Quarterly, "", '2', true, true, "Q2/");
    row("quarterly q typed", Quarterly, "", 'q', true, true, "Q");
    row("season word", Season, "", 'w', true, true, "WINTER/");
    row("season ambiguous", Season, "", 's', true, true, "S");
    row("season second letter", Season, "S", 'u', true, true, "SUMMER/");
    row("bi-annual", BiAnnual, "", '2', true, true, "2nd HALF/");
    row("fiscal slash inserted", FiscalYearly, "12", '2', true, true, "12/2");
    row("fiscal dash inserted", FiscalYearly, "12/2023", '2', true, true, "12/2023-2");
    // P goes in front of the typed 1 and the slash behind it.
    row("semi-monthly P inserted", SemiMonthly, "03/", '1', true, true, "03/P1/");
    row("canada upper-cases", Canada, "K1", 'a', true, true, "K1A ");
    // The text could end here as well as go on with a dash, so the dash is left to be typed.
    row("zip optional dash not forced", ZipOptional, "1234", '5', true, true, "12345");
    row("count", Count, "12", '3', true, true, "123");
    // 20a already fails the mask, so the call returns before it looks at the typed character.
    row("invalid text", Yearly, "20a", '1', true, false, "20a");
    // x5 and y5 are equally short, so the choice is open and the character is refused.
    row("two literal runs fit", QStringLiteral("{x,y}#"), "", '5', true, false, "");
    // Inserting a or b leads back to the starting states, so the search runs out of new branches
    // at once instead of repeating literals up to its limit.
    row("endless literal loop", QStringLiteral("*{a,b}#"), "", '!', true, false, "");
}

void TestPictureMask::autoFill()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QChar, typed);
    QFETCH(bool, fill);
    QFETCH(bool, accepted);
    QFETCH(QString, expected);
    const PictureMask picture(mask);
    const PictureMask::AutoFill result = picture.autoFill(text, typed, fill);
    QCOMPARE(result.accepted, accepted);
    QCOMPARE(result.text, expected);
    // Checked on refusal too: the caret then stays at the end of the unchanged text.
    QCOMPARE(result.caret, int(expected.size()));
    // An accepted result has to serve as the text for the next typed character.
    if (accepted)
        QVERIFY(picture.isValidPrefix(result.text));
}

void TestPictureMask::malformed_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("position");

    // Positions are 1-based, and an unclosed group is reported one past the last character: 5
    // characters give 6.
    QTest::newRow("open brace") << QStringLiteral("{ab,c") << 6;
    QTest::newRow("open bracket") << QStringLiteral("#[#") << 4;
    QTest::newRow("stray bracket") << QStringLiteral("##]") << 3;
    QTest::newRow("stray brace") << QStringLiteral("a}") << 2;
    QTest::newRow("crossed") << QStringLiteral("{a]") << 3;
    QTest::newRow("star at end") << QStringLiteral("##*") << 3;
    // The position reported is that of the star, not the end of its count.
    QTest::newRow("star count at end") << QStringLiteral("*12") << 1;
    QTest::newRow("star before comma") << QStringLiteral("{a,*,b}") << 4;
    QTest::newRow("escape at end") << QStringLiteral("ab;") << 3;
}

void TestPictureMask::malformed()
{
    QFETCH(QString, mask);
    QFETCH(int, position);
    try {
        PictureMask picture(mask);
        // QFAIL records the failure and returns from the function, so it does not end up in the
        // catch below.
        QFAIL("no exception");
    } catch (const Exception &e) {
        // The colon closes the number, so an expected position of 1 does not match a reported 12.
        QVERIFY2(e.Message().contains(QStringLiteral("at position %1:").arg(position)),
                 qPrintable(e.Message()));
    }
}

// The copy starts with another mask, and its source is destroyed before use. It passes only if
// assignment replaced both the mask and the program and the copy does not lean on the original.
void TestPictureMask::copiesKeepTheirProgram()
{
    PictureMask copy(Yearly);
    {
        const PictureMask original(Phone);
        copy = original;
    }
    QVERIFY(copy.isComplete(QStringLiteral("(555) 123-4567")));
    QCOMPARE(copy.mask(), Phone);
}

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPictureMask)
#include "tst_picturemask.moc"
