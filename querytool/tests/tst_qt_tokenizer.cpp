/*
 * Checks how Tokenize splits expression lines into keyword and value tokens, and when CheckName
 * and CheckTableName put a name in double quotes. The token constants are positions in the keyword
 * table, so keywordTable checks that link on its own. tokens compares readable text from describe,
 * valuePositions looks at the raw line, position and length, and unbalanced covers the errors
 * raised for unmatched brackets, parentheses and quotes. Expected results stand in the _data
 * methods, one row per case.
 */
#include "querytool/core/kqbKeywords.h"
#include "querytool/core/kqbUtil.h"

#include <QTest>

namespace tst_qt_tokenizer {

/// A token list written as text: keyword-table entries in angle brackets, values as they read.
QString describe(const TkqbTokenList &tokens, const QStringList &lines)
{
    QStringList parts;
    for (const TkqbToken &token : tokens) {
        // A symbol is wrapped like a word, so the less-than sign shows as <<> and the not-equal
        // sign as <<>>.
        parts << (token.IsValue() ? TokenText(token, lines)
                                  : u'<' + TokenText(token, lines) + u'>');
    }
    return parts.join(u'|');
}

} // namespace tst_qt_tokenizer

using namespace tst_qt_tokenizer;

// Qt Test runs a slot once for each row of the slot with the same name plus _data; the names must
// stay paired.
class TokenizerTest : public QObject
{
    Q_OBJECT

private slots:
    void keywordTable();
    void tokens_data();
    void tokens();
    void valuePositions();
    void unbalanced_data();
    void unbalanced();
    void checkName_data();
    void checkName();
    void checkTableName_data();
    void checkTableName();
};

void TokenizerTest::keywordTable()
{
    const QStringList &k = KQB_Keywords();
    QCOMPARE(k.size(), 380);
    // Each constant must equal its text's index in the table: an entry added or dropped ahead of
    // one of these shifts it and fails here. Position 360 is checked by number.
    const QList<QPair<int, QString>> positions = {{kqbTokenSpacebar, " "},
                                                  {kqbTokenLessThan, "<"},
                                                  {kqbTokenSemiColon, ";"},
                                                  {kqbTokenTilde, "~"},
                                                  {kqbTokenNotEqual, "<>"},
                                                  {kqbTokenOr, "OR"},
                                                  {kqbTokenAnd, "AND"},
                                                  {kqbTokenNot, "NOT"},
                                                  {kqbTokenSum, "SUM"},
                                                  {kqbTokenFrom, "FROM"},
                                                  {kqbTokenLike, "LIKE"},
                                                  {kqbTokenNull, "NULL"},
                                                  {kqbTokenBlank, "BLANK"},
                                                  {kqbTokenSpace, "SPACE"},
                                                  {kqbTokenToday, "TODAY"},
                                                  {kqbTokenWhere, "WHERE"},
                                                  {kqbTokenHaving, "HAVING"},
                                                  {kqbTokenSelect, "SELECT"},
                                                  {kqbTokenBetween, "BETWEEN"},
                                                  {kqbTokenDistinct, "DISTINCT"},
                                                  {kqbTokenContaining, "CONTAINING"},
                                                  {360, "RETURN_VALUE"},
                                                  {kqbTokenSmallDateTime, "SMALLDATETIME"},
                                                  {kqbTokenZbvBlank, "@BLANK"},
                                                  {kqbTokenZbvDistinctFrom, "IS DISTINCT FROM"},
                                                  {kqbTokenzbvCustom, "CUSTOM: "},
                                                  {kqbTokenZbvEmpty, "@EMPTY"}};
    for (const auto &[position, text] : positions)
        QCOMPARE(k.at(position), text);
    // The added entries are never read as keywords.
    QCOMPARE(KeywordIndex("TOMORROW"), -1);
    // Lookup ignores case: the table's GEN_ID is found from lower-case text.
    QCOMPARE(KeywordIndex("gen_id"), 196);
}

void TokenizerTest::tokens_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("tokens");
    // The keyword is typed in lower case but reads back as SUM, since a keyword's text comes from
    // the table.
    QTest::newRow("aggregate") << "sum(amount)"
                               << "<SUM>|<(>|amount|<)>";
    QTest::newRow("not equal") << "a<>b"
                               << "a|<<>>|b";
    // The blank keeps the two signs from joining into one operator, and is a token itself.
    QTest::newRow("split operator") << "a< >b"
                                    << "a|<<>|< >|<>>|b";
    QTest::newRow("two-character operators") << "a<=b>=c"
                                             << "a|<<=>|b|<>=>|c";
    // Between double quotes the text stays one value, blank included, while the quotes are tokens
    // of their own.
    QTest::newRow("double-quoted text with a blank") << "\"first name\""
                                                     << "<\">|first name|<\">";
    // Single quotes give no such shelter: the word or between them is still read as a keyword.
    QTest::newRow("single quotes are symbols") << "'a or b'"
                                               << "<'>|a|< >|<OR>|< >|b|<'>";
    QTest::newRow("bracketed alias") << "[Last Name]"
                                     << "<[>|Last Name|<]>";
    QTest::newRow("keywords only as whole words") << "ORDERS or x"
                                                  << "ORDERS|< >|<OR>|< >|x";
    QTest::newRow("underscore joins a word") << "GEN_ID(g,1)"
                                             << "<GEN_ID>|<(>|g|<,>|1|<)>";
    QTest::newRow("decimal number") << "x*1.5"
                                    << "x|<*>|1.5";
    // Comma and point belong to the value while the word so far is a number; elsewhere they split,
    // as in Member_1.LAST_NAME.
    QTest::newRow("thousands") << "1,000.25+2"
                               << "1,000.25|<+>|2";
    QTest::newRow("number ending the line with a point") << "x=1."
                                                         << "x|<=>|1.";
    QTest::newRow("alias ending in a digit") << "Member_1.[Last Name]"
                                             << "Member_1|<.>|<[>|Last Name|<]>";
    QTest::newRow("alias ending in a digit, plain field") << "Member_1.LAST_NAME"
                                                          << "Member_1|<.>|LAST_NAME";
    QTest::newRow("parameter mark") << "x = :id"
                                    << "x|< >|<=>|< >|<:>|id";
    QTest::newRow("comment marks are symbols") << "a--b"
                                               << "a|<->|<->|b";
    QTest::newRow("trailing keyword") << "x is null"
                                      << "x|< >|<IS>|< >|<NULL>";
    QTest::newRow("empty") << ""
                           << "";
    // Whether a word is a number so far follows each character added and each word ended.
    QTest::newRow("letter then digits") << "a1.5"
                                        << "a1|<.>|5";
    // The letter stops 1a from being a number, so the comma after it splits.
    QTest::newRow("digit then letter") << "1a,5"
                                       << "1a|<,>|5";
    // The blank ends the word a, so 1,5 starts afresh as a number and keeps its comma.
    QTest::newRow("number after a word") << "a 1,5"
                                         << "a|< >|1,5";
    // or1 is neither a keyword nor a number, so it stays whole and the comma splits.
    QTest::newRow("word ending in digits") << "or1,5"
                                           << "or1|<,>|5";
    QTest::newRow("number after a keyword") << "or 1,5"
                                            << "<OR>|< >|1,5";
}

void TokenizerTest::tokens()
{
    QFETCH(QString, expression);
    QFETCH(QString, tokens);
    TkqbTokenList list;
    const QStringList lines{expression};
    // Tokenize returns the number of tokens it put in the list; the two must agree.
    const int count = Tokenize(lines, list);
    QCOMPARE(count, list.size());
    QCOMPARE(describe(list, lines), tokens);
}

void TokenizerTest::valuePositions()
{
    const QStringList lines{"SUM(x)", "  total + 1"};
    TkqbTokenList tokens;
    Tokenize(lines, tokens);
    const TkqbToken total = tokens.at(6);
    QCOMPARE(total, (TkqbToken{kqbTokenLiteral, 1, 3, 5}));
    QCOMPARE(tokens.last(), (TkqbToken{kqbTokenLiteral, 1, 11, 1}));
    // A new run starts from an empty list.
    Tokenize({"a"}, tokens);
    QCOMPARE(tokens.size(), 1);
}

void TokenizerTest::unbalanced_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    QTest::newRow("open bracket") << "[Member No"
                                  << "Error: Insufficient closing brackets";
    QTest::newRow("close parenthesis") << "a)"
                                       << "Error: Insufficient opening parenthesis";
    QTest::newRow("open parenthesis") << "sum(a"
                                      << "Error: Insufficient closing parenthesis";
    QTest::newRow("close bracket") << "a]"
                                   << "Error: Insufficient opening brackets";
    QTest::newRow("open quote") << "\"abc"
                                << "Error: Insufficient closing quotes";
    // Both are left open; the parenthesis is reported, though the bracket was opened last.
    QTest::newRow("parenthesis before bracket") << "(a [b"
                                                << "Error: Insufficient closing parenthesis";
}

void TokenizerTest::unbalanced()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    TkqbTokenList tokens;
    try {
        Tokenize({expression}, tokens);
        // QFAIL leaves the method, so text that is wrongly accepted can't pass unnoticed.
        QFAIL("no error raised");
    } catch (const EkqbError &error) {
        QCOMPARE(error.Message(), message);
    }
}

void TokenizerTest::checkName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("checked");
    QTest::newRow("keyword") << "ORDER"
                             << "\"ORDER\"";
    // Keywords match in any case, and the name keeps its own spelling inside the quotes.
    QTest::newRow("keyword any case") << "Order"
                                      << "\"Order\"";
    // Underscore joins the word, so ORDER inside the name does not count as a keyword.
    QTest::newRow("word with underscore") << "Order_Date"
                                          << "Order_Date";
    QTest::newRow("blank inside") << "Last Name"
                                  << "\"Last Name\"";
    QTest::newRow("first four-letter entry") << "AUTO"
                                             << "\"AUTO\"";
    QTest::newRow("longest entry") << "SMALLDATETIME"
                                   << "\"SMALLDATETIME\"";
    // Unquoted, SQL would read this as E minus MAIL.
    QTest::newRow("hyphen") << "E-MAIL"
                            << "\"E-MAIL\"";
    QTest::newRow("tilde forces quoting") << "A~B"
                                          << "\"A~B\"";
    QTest::newRow("plain") << "LAST_NAME"
                           << "LAST_NAME";
}

void TokenizerTest::checkName()
{
    QFETCH(QString, name);
    QFETCH(QString, checked);
    QCOMPARE(CheckName(name, kqbQuoteDouble), checked);
    // Without a quote style the name comes back unchanged, even when it is a keyword.
    QCOMPARE(CheckName(name, kqbQuoteNone), name);
}

void TokenizerTest::checkTableName_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("checked");
    // The name is split at the point and each part judged alone, so only the keyword ORDER gets
    // quotes.
    QTest::newRow("each part") << int(kqbOracle) << "SYSDBA.ORDER"
                               << "SYSDBA.\"ORDER\"";
    // Here the point is part of one name, so both parts share a single pair of quotes.
    QTest::newRow("whole name") << int(kqbParadox) << "SYSDBA.ORDER"
                                << "\"SYSDBA.ORDER\"";
    // ORDER stays bare although the test asks for double quotes.
    QTest::newRow("Sybase never") << int(kqbSybase) << "SYSDBA.ORDER"
                                  << "SYSDBA.ORDER";
    QTest::newRow("plain") << int(kqbInterBase) << "MEMBER"
                           << "MEMBER";
}

void TokenizerTest::checkTableName()
{
    QFETCH(int, database);
    QFETCH(QString, name);
    QFETCH(QString, checked);
    QCOMPARE(CheckTableName(name, TkqbDatabase(database), kqbQuoteDouble), checked);
}

QTEST_APPLESS_MAIN(TokenizerTest)
#include "tst_qt_tokenizer.moc"
