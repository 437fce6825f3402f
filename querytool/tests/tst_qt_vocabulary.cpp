/*
 * Checks the words and SQL fragments the query tool builds from its enums, and the way it quotes
 * values, table names and dates. Most checks are tables: a _data slot lists inputs with the
 * expected text, and the test of the same name makes one call per row. The date checks also depend
 * on the global FormatSettings, which decides how a typed date is read and in which order a date
 * is written. Tests that change it first create a guard that puts the old settings back. The one
 * test that expects a message installs a scripted prompt service and removes it before comparing
 * anything.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbUtil.h"

#include <QTest>

namespace tst_qt_vocabulary {

/// Puts the program's date settings back after a test changes them.
struct DateSettingsRestore
{
    // The copy is taken when the guard is created, so the guard must be declared before the first
    // change to FormatSettings. A failing QCOMPARE returns from the test function, and the
    // destructor restores the settings on that path too.
    TFormatSettings saved = FormatSettings;
    ~DateSettingsRestore() { FormatSettings = saved; }
};

} // namespace tst_qt_vocabulary

using namespace tst_qt_vocabulary;

// The slots run in the order declared here. Apart from the enum registration in gridWords, what
// they change globally is undone before they end, so a new test can go anywhere in the list.
class VocabularyTest : public QObject
{
    Q_OBJECT

private slots:
    void gridWords();
    void showSql_data();
    void showSql();
    void filterOperators_data();
    void filterOperators();
    void joinWords();
    void fieldTypes();
    void quoteValue_data();
    void quoteValue();
    void quoteTableName_data();
    void quoteTableName();
    void quoteDate_data();
    void quoteDate();
    void quoteDateDoublesClosingQuote();
    void checkDate_data();
    void checkDate();
    void checkDateRefusesText();
    void dateOrder_data();
    void dateOrder();
    void translateDate_data();
    void translateDate();
};

void VocabularyTest::gridWords()
{
    QCOMPARE(GetShow(kqbShow), "Show");
    QCOMPARE(GetShow(kqbHideGroup), "Group (Hide)");
    QCOMPARE(GetShow(kqbHideAverage), "Average (Hide)");
    QCOMPARE(GetShow(kqbShowList), "List");
    // A value outside the enum falls back to the word for plain showing instead of giving an empty
    // text.
    QCOMPARE(GetShow(TkqbShow(99)), "Show");
    // The flag decides whether an unsorted column is named: false leaves the text empty, true
    // gives Unsorted. A null and an empty QString compare equal.
    QCOMPARE(GetSort(kqbSortNone, false), QString());
    QCOMPARE(GetSort(kqbSortNone, true), "Unsorted");
    QCOMPARE(GetSort(kqbSortDescending, false), "Descending");
    QCOMPARE(GetAlignment(taCenter), "Center");
    RegisterKqbEnums();
    QStringList names;
    // With 3 as the start position, counted from one, the two-letter prefix is cut off, so
    // ftString is listed as String. The list follows the enum's order, which is why index 1 is the
    // second type, and its size must keep up with FieldTypeCount.
    GetEnums(QMetaType::fromType<TFieldType>(), 3, names);
    QCOMPARE(names.value(1), "String");
    QCOMPARE(names.size(), FieldTypeCount);
}

// The fragments end with their parenthesis open, and the caller has to close it after the column
// name. LIST opens two, one for the cast and one for the function.
void VocabularyTest::showSql_data()
{
    QTest::addColumn<int>("show");
    QTest::addColumn<bool>("having");
    QTest::addColumn<QString>("sql");
    QTest::newRow("sum") << int(kqbShowSum) << false << "SUM(";
    QTest::newRow("average") << int(kqbShowAverage) << false << "AVG(";
    // A hidden aggregate still needs its function when the HAVING clause is built, but must give
    // nothing in the select list. The sum is therefore tested with the flag both ways.
    QTest::newRow("hidden sum, having") << int(kqbHideSum) << true << "SUM(";
    QTest::newRow("hidden sum, select") << int(kqbHideSum) << false << "";
    QTest::newRow("hidden count, having") << int(kqbHideCount) << true << "COUNT(";
    // Grouping is not a function call, so shown or hidden it gives no prefix, even for HAVING.
    QTest::newRow("group") << int(kqbShowGroup) << true << "";
    QTest::newRow("hidden group") << int(kqbHideGroup) << true << "";
    QTest::newRow("list") << int(kqbShowList) << false << "CAST(LIST(";
}

void VocabularyTest::showSql()
{
    QFETCH(int, show);
    QFETCH(bool, having);
    QFETCH(QString, sql);
    QCOMPARE(GetShowSQL(TkqbShow(show), having), sql);
}

void VocabularyTest::filterOperators_data()
{
    QTest::addColumn<int>("oper");
    QTest::addColumn<int>("firebirdVersion");
    QTest::addColumn<QString>("text");
    QTest::newRow("equal") << int(kqbFilterEqual) << 0 << "=";
    QTest::newRow("greater or equal") << int(kqbFilterGE) << 0 << ">=";
    QTest::newRow("less or equal") << int(kqbFilterLE) << 0 << "<=";
    QTest::newRow("between") << int(kqbFilterBetween) << 0 << "BETWEEN";
    QTest::newRow("not between") << int(kqbFilterNotBetween) << 0 << "NOT BETWEEN";
    QTest::newRow("not like") << int(kqbFilterNotLike) << 0 << "NOT LIKE";
    QTest::newRow("starting with") << int(kqbFilterStartingWith) << 0 << "STARTING WITH";
    QTest::newRow("containing") << int(kqbFilterContaining) << 0 << "CONTAINING";
    QTest::newRow("not similar") << int(kqbFilterNotSimilarTo) << 0 << "NOT SIMILAR TO";
    // The custom entry is a label and not an SQL operator, and its trailing space is part of the
    // expected text.
    QTest::newRow("custom") << int(kqbFilterCustom) << 0 << "CUSTOM: ";
    // The engine version changes the operator for not equal: 0 and 1 give <>, 307 gives IS
    // DISTINCT FROM. The two differ on nulls, since <> with a null is unknown and drops the row,
    // while IS DISTINCT FROM counts a null as different from a value.
    QTest::newRow("not equal elsewhere") << int(kqbFilterNotEqual) << 0 << "<>";
    QTest::newRow("not equal on old engine") << int(kqbFilterNotEqual) << 1 << "<>";
    QTest::newRow("not equal on Firebird 3") << int(kqbFilterNotEqual) << 307 << "IS DISTINCT FROM";
    QTest::newRow("not distinct") << int(kqbFilterNotDistinctFrom) << 0 << "IS NOT DISTINCT FROM";
}

void VocabularyTest::filterOperators()
{
    QFETCH(int, oper);
    QFETCH(int, firebirdVersion);
    QFETCH(QString, text);
    QCOMPARE(GetFilterOper(TkqbFilterOper(oper), firebirdVersion), text);
}

void VocabularyTest::joinWords()
{
    // Operators come with a space on both sides and join types with one at the end, so they can be
    // put straight between names.
    QCOMPARE(GetJoinOper(kqbJoinEqual), " = ");
    QCOMPARE(GetJoinOper(kqbJoinNotEqual), " <> ");
    // The 0x80 bit is set on top of the operator and must be masked off before the lookup, so the
    // result is the same as for kqbJoinGE alone.
    QCOMPARE(GetJoinOper(0x80 | kqbJoinGE), " >= ");
    QCOMPARE(GetJoinType(kqbJoinLeft), "LEFT OUTER JOIN ");
    QCOMPARE(GetJoinType(kqbJoinInner), "INNER JOIN ");
}

void VocabularyTest::fieldTypes()
{
    // An unknown type counts as quoted text. The three predicates are separate lists and not
    // opposites: a timestamp is neither quoted nor a date here, and ftBCD is numeric while
    // ftFMTBcd is not. Code that picks a branch by one of them must not assume another.
    QVERIFY(IsQuoted(ftUnknown));
    QVERIFY(IsQuoted(ftWideString));
    QVERIFY(!IsQuoted(ftInteger));
    QVERIFY(!IsQuoted(ftTimeStamp));
    QVERIFY(!IsQuoted(ftWideMemo));
    QVERIFY(IsNumeric(ftLargeint));
    QVERIFY(IsNumeric(ftBCD));
    QVERIFY(!IsNumeric(ftFMTBcd));
    QVERIFY(IsDate(ftTime));
    QVERIFY(!IsDate(ftTimeStamp));
}

void VocabularyTest::quoteValue_data()
{
    QTest::addColumn<int>("quote");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("none") << int(kqbQuoteNone) << "O'Brien"
                          << "O'Brien";
    QTest::newRow("single doubles apostrophes") << int(kqbQuoteSingle) << "O'Brien"
                                                << "'O''Brien'";
    // Two apostrophes are doubled to four and wrapped in two more, six in all.
    QTest::newRow("single, several") << int(kqbQuoteSingle) << "''"
                                     << "''''''";
    QTest::newRow("double") << int(kqbQuoteDouble) << "Last Name"
                            << "\"Last Name\"";
    QTest::newRow("bracket") << int(kqbQuoteBracket) << "Last Name"
                             << "[Last Name]";
    // The closing character inside the text is doubled, so the four inner quotes become eight and
    // the whole text stays one name.
    QTest::newRow("double, inner quote doubled") << int(kqbQuoteDouble) << "a\" OR \"1\"=\"1"
                                                 << "\"a\"\" OR \"\"1\"\"=\"\"1\"";
    // Of the two brackets the closing one ends the name, so that is the one doubled: a]b becomes
    // [a]]b].
    QTest::newRow("bracket, inner bracket doubled") << int(kqbQuoteBracket) << "a]b"
                                                    << "[a]]b]";
}

void VocabularyTest::quoteValue()
{
    QFETCH(int, quote);
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteValue(text, TkqbQuoteType(quote)), quoted);
}

// The same two-part name is quoted in three ways depending on the database: part by part, as one
// name with the dot inside the quotes, or not at all. For Sybase the requested quote type is
// ignored.
void VocabularyTest::quoteTableName_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<int>("quote");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("server: each part")
        << int(kqbOracle) << int(kqbQuoteSingle) << "'SYSDBA'.'MEMBER'";
    QTest::newRow("Paradox: whole name")
        << int(kqbParadox) << int(kqbQuoteSingle) << "'SYSDBA.MEMBER'";
    QTest::newRow("TurboDB: whole name")
        << int(kqbTurboDB) << int(kqbQuoteDouble) << "\"SYSDBA.MEMBER\"";
    QTest::newRow("Sybase: none") << int(kqbSybase) << int(kqbQuoteDouble) << "SYSDBA.MEMBER";
}

void VocabularyTest::quoteTableName()
{
    QFETCH(int, database);
    QFETCH(int, quote);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteTableName("SYSDBA.MEMBER", TkqbDatabase(database), TkqbQuoteType(quote)), quoted);
}

// The quote setting has two forms. Without a semicolon it is put on both sides of the date; with
// one, the text before it goes in front and the text after it goes behind. An empty setting leaves
// the date bare.
void VocabularyTest::quoteDate_data()
{
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("both sides") << "\""
                                << "\"12/31/1999\"";
    QTest::newRow("before and after") << "TO_DATE(';', 'dd-mon-yyyy')"
                                      << "TO_DATE('12/31/1999', 'dd-mon-yyyy')";
    QTest::newRow("empty") << ""
                           << "12/31/1999";
}

// The character that ends the literal is doubled inside the date text. For the TO_DATE form that
// is the apostrophe opening the part after the semicolon, so x'y becomes x''y. With # as the quote
// an apostrophe cannot end the literal and stays single.
void VocabularyTest::quoteDateDoublesClosingQuote()
{
    QCOMPARE(QuoteDate("1/1' OR '1'='1", "'"), "'1/1'' OR ''1''=''1'");
    QCOMPARE(QuoteDate("x\"y", "\""), "\"x\"\"y\"");
    QCOMPARE(QuoteDate("x'y", "TO_DATE(';', 'dd-mon-yyyy')"), "TO_DATE('x''y', 'dd-mon-yyyy')");
    QCOMPARE(QuoteDate("x'y", "#"), "#x'y#");
}

void VocabularyTest::quoteDate()
{
    QFETCH(QString, quote);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteDate("12/31/1999", quote), quoted);
}

void VocabularyTest::checkDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("literal");
    // A day word is passed on as typed, in its own case and with its spaces, and is only quoted.
    QTest::newRow("word kept") << " today "
                               << "' today '";
    QTest::newRow("yesterday") << "YESTERDAY"
                               << "'YESTERDAY'";
    QTest::newRow("four-digit year") << "2/3/1999"
                                     << "'02/03/1999'";
    // A two-digit year is placed in a century, so 60 becomes 1960, while a year typed with four
    // digits is left alone, even 2060.
    QTest::newRow("two-digit year 60 is 1960") << "12/31/60"
                                               << "'12/31/1960'";
    QTest::newRow("four-digit 2060 stays") << "12/31/2060"
                                           << "'12/31/2060'";
    // A time of day switches the output to the second format, which adds the seconds: 10:30
    // becomes 10:30:00.
    QTest::newRow("time of day") << "1/5/2024 10:30"
                                 << "'01/05/2024 10:30:00'";
    QTest::newRow("two-digit year with a time") << "1/5/75 10:30"
                                                << "'01/05/1975 10:30:00'";
}

void VocabularyTest::checkDate()
{
    QFETCH(QString, typed);
    QFETCH(QString, literal);
    DateSettingsRestore restore;
    // The typed text is read with these settings, so they are fixed here. Month first makes
    // 2/3/1999 the third of February, on a machine with any locale.
    FormatSettings.ShortDateFormat = "m/d/yyyy";
    FormatSettings.DateSeparator = u'/';
    QString result;
    CheckDate("mm/dd/yyyy", "mm/dd/yyyy hh:nn:ss", "'", result, typed);
    QCOMPARE(result, literal);
}

void VocabularyTest::checkDateRefusesText()
{
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    prompts.expectMessage(mrOk);
    QString result;
    // No order of day, month and year makes 31/31/1999 a date, so this test does not need to set
    // FormatSettings. The text still comes back quoted after the message, so a caller cannot take
    // a filled result as proof of a valid date.
    CheckDate("mm/dd/yyyy", "mm/dd/yyyy hh:nn:ss", "\"", result, "31/31/1999");
    // The service is a local object and the pointer to it is global. It is cleared before the
    // comparisons because a failing one returns at once and would leave the pointer dangling.
    SetPromptService(nullptr);
    QCOMPARE(result, "\"31/31/1999\"");
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().type, mtError);
}

// The first date letter of the format decides: m gives 0, d gives 1, y or e gives 2, and a capital
// M counts as m. A format without date letters falls back to 0.
void VocabularyTest::dateOrder_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("order");
    QTest::newRow("month first") << "M/d/yyyy" << 0;
    QTest::newRow("day first") << "dd.mm.yyyy" << 1;
    QTest::newRow("year first") << "yyyy-mm-dd" << 2;
    QTest::newRow("era letter") << "ee/mm/dd" << 2;
    QTest::newRow("no letters") << "//" << 0;
}

void VocabularyTest::dateOrder()
{
    QFETCH(QString, format);
    QFETCH(int, order);
    DateSettingsRestore restore;
    FormatSettings.ShortDateFormat = format;
    QCOMPARE(GetDateOrder(), order);
}

void VocabularyTest::translateDate_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("storedOrder");
    QTest::addColumn<QString>("localFormat");
    QTest::addColumn<QString>("localSeparator");
    QTest::addColumn<QString>("translated");
    // The stored order names the places of the parts: 0 is month, day, year, 1 is day, month,
    // year, and 2 is year, month, day. Here 12, 31 and 1999 are moved to 31, 12 and 1999 and
    // joined with the local separator.
    QTest::newRow("mdy to dmy") << "12/31/1999" << 0 << "dd.mm.yyyy"
                                << "."
                                << "31.12.1999";
    QTest::newRow("mdy to ymd") << "12/31/1999" << 0 << "yyyy-mm-dd"
                                << "-"
                                << "1999-12-31";
    QTest::newRow("dmy to mdy") << "31/12/1999" << 1 << "mm/dd/yyyy"
                                << "/"
                                << "12/31/1999";
    QTest::newRow("dmy to ymd") << "31/12/1999" << 1 << "yyyy-mm-dd"
                                << "-"
                                << "1999-12-31";
    QTest::newRow("ymd to mdy") << "1999/12/31" << 2 << "mm/dd/yyyy"
                                << "/"
                                << "12/31/1999";
    QTest::newRow("ymd to dmy") << "1999/12/31" << 2 << "dd.mm.yyyy"
                                << "."
                                << "31.12.1999";
    QTest::newRow("same order") << "12/31/1999" << 0 << "mm/dd/yyyy"
                                << "/"
                                << "12/31/1999";
    // Text after the date is cut off, so a caller that needs the time must keep it separately.
    QTest::newRow("time dropped") << "12/31/1999 10:30" << 0 << "dd.mm.yyyy"
                                  << "."
                                  << "31.12.1999";
}

void VocabularyTest::translateDate()
{
    QFETCH(QString, stored);
    QFETCH(int, storedOrder);
    QFETCH(QString, localFormat);
    QFETCH(QString, localSeparator);
    QFETCH(QString, translated);
    DateSettingsRestore restore;
    // The target order comes from the short date format and the joining character from
    // DateSeparator, so both must be set before the call. DateSeparator is a single character,
    // hence the first one of the column.
    FormatSettings.ShortDateFormat = localFormat;
    FormatSettings.DateSeparator = localSeparator.at(0);
    QCOMPARE(TranslateDate(stored, "/", storedOrder), translated);
}

// These tests need no application object, so none is created. The moc output is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(VocabularyTest)
#include "tst_qt_vocabulary.moc"
