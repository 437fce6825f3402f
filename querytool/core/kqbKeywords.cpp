/*
 * Cuts expression text into tokens, turns tokens back into text, and decides when a name has to be
 * quoted. Everything rests on the order of one keyword table: a token number is a position in it,
 * and the tokenizer and the quoting test read its opening entries as single characters. The full
 * list and the lookup hash are built on first use and shared from then on. A value token holds a
 * position and no text, so TokenText needs the same unchanged lines that Tokenize was given.
 */
#include "querytool/core/kqbKeywords.h"

#include "querytool/core/kqbUtil.h"

#include <QHash>

namespace {

// The keyword resource's 364 records in record order (position = record number - 1).
// clang-format off
const char *const kResourceKeywords[] = {
    " ", "<", "=", ">", "(", ")", ",", ".", "[", "]", "\"", "'", "@", ":", "+", "-",
    "*", "/", "!", "#", "$", "%", "&", ";", "?", "\\", "^", "{", "}", "|", "~", "<=",
    ">=", "<>", "OR", "IS", "ASC", "AS", "BY", "ON", "AT", "DO", "IF", "IN", "NO",
    "OF", "TO", "AND", "ABS", "ADD", "ALL", "ANY", "ARE", "AVG", "BIT", "CHR", "DAY",
    "DBA", "DEC", "DIV", "END", "FOR", "GET", "IIF", "INT", "KEY", "LEN", "LOG",
    "MAX", "MIN", "MOD", "NOT", "NOW", "PAD", "PLI", "POS", "ROW", "SET", "SQL",
    "STR", "SUM", "VAL", "VAR", "AUTO", "BASE", "BLOB", "BOTH", "BYTE", "CAST",
    "CHAR", "DATE", "DESC", "DROP", "ELSE", "EXEC", "EXIT", "FILE", "FROM", "FULL",
    "HOUR", "INTO", "JOIN", "LAST", "LEFT", "LIKE", "LONG", "NEXT", "NULL", "ODBC",
    "ONLY", "OPEN", "PAGE", "PLAN", "READ", "REAL", "ROWS", "SIZE", "SOME", "SORT",
    "TEXT", "THEN", "TIME", "TRIM", "TRUE", "USER", "VIEW", "WAIT", "WEEK", "WHEN",
    "WITH", "WORK", "YEAR", "ZONE", "AFTER", "ALTER", "BEGIN", "BLANK", "BYTES",
    "CACHE", "CHECK", "CLOSE", "COBOL", "COUNT", "DEBUG", "FALSE", "FETCH", "FIRST",
    "FLOAT", "GRANT", "GROUP", "IMAGE", "INDEX", "INNER", "INPUT", "INSTR", "LEVEL",
    "LOCAL", "LOWER", "MATCH", "MERGE", "MONEY", "MONTH", "NAMES", "NCHAR", "ORDER",
    "OUTER", "PRIOR", "RIGHT", "ROWID", "SPACE", "START", "TABLE", "TODAY", "UNION",
    "UPPER", "USAGE", "USING", "VALUE", "WHERE", "WHILE", "WRITE", "ACTION",
    "ACTIVE", "BEFORE", "BINARY", "COLUMN", "COMMIT", "CREATE", "CURSOR", "DELETE",
    "DOMAIN", "DOUBLE", "ENDING", "ESCAPE", "EXISTS", "FILTER", "GEN_ID", "GLOBAL",
    "HAVING", "INSERT", "ISDATE", "ISNULL", "LENGTH", "MANUAL", "MINUTE", "MODULE",
    "OPTION", "OUTPUT", "PASCAL", "PUBLIC", "RECORD", "RETAIN", "RETURN", "REVOKE",
    "ROW_ID", "ROWNUM", "SCHEMA", "SECOND", "SELECT", "SHADOW", "SHARED", "STARTS",
    "SUBSTR", "SYSTEM", "UNIQUE", "UPDATE", "VALUES", "VOLUME", "AUTOINC", "BETWEEN",
    "BOOLEAN", "CASCADE", "CATALOG", "COLLATE", "CONNECT", "CONVERT", "CSTRING",
    "CURRENT", "DATEADD", "DECIMAL", "DECLARE", "DEFAULT", "EXECUTE", "EXPLAIN",
    "EXTRACT", "FOREIGN", "FORTRAN", "GETDATE", "INTEGER", "LEADING", "LOGFILE",
    "LOGICAL", "MAXIMUM", "MESSAGE", "MINIMUM", "NATURAL", "NUMERIC", "PARTIAL",
    "PREPARE", "PRIMARY", "RESERVE", "RETURNS", "SEGMENT", "SESSION", "SUSPEND",
    "SYSDATE", "SYSNAME", "TINYINT", "TRIGGER", "UNKNOWN", "VARCHAR", "VARYING",
    "ABSOLUTE", "ALLOCATE", "CASCADED", "COMPUTED", "CONTAINS", "CURRENCY",
    "DATABASE", "DATEDIFF", "DATENAME", "DATEPART", "DATETIME", "DEFERRED",
    "DESCRIBE", "DISTINCT", "EXTERNAL", "FUNCTION", "IDENTITY", "INACTIVE",
    "INTERVAL", "LANGUAGE", "NATIONAL", "OVERFLOW", "OVERLAPS", "PASSWORD",
    "POSITION", "PRESERVE", "RELATIVE", "RESERVED", "RESTRICT", "ROLLBACK",
    "SEQUENCE", "SINGULAR", "SMALLINT", "SNAPSHOT", "SQLSTATE", "STARTING",
    "TRAILING", "TRIMLEFT", "VARBYTES", "VARIABLE", "WHENEVER", "ASCENDING",
    "ASSERTION", "CHARACTER", "COLLATION", "COMMITTED", "EXCEPTION", "GENERATOR",
    "IMMEDIATE", "INITIALLY", "ISNUMERIC", "ISOLATION", "PAGE_SIZE", "PARAMETER",
    "PRECISION", "PROCEDURE", "PROTECTED", "RESERVING", "STABILITY", "SUBSTRING",
    "TIMESTAMP", "TRANSLATE", "TRIMRIGHT", "USER_NAME", "USER_TYPE", "VARBINARY",
    "CONNECTION", "CONSTRAINT", "CONTAINING", "DEFERRABLE", "DESCRIPTOR",
    "DISCONNECT", "EXPIREDATE", "PRIVILEGES", "REFERENCES", "SMALLFLOAT",
    "SMALLMONEY", "STATISTICS", "VARGRAPHIC", "CONDITIONAL", "CONSTRAINTS",
    "DIAGNOSTICS", "ENTRY_POINT", "MODULE_NAME", "OUTPUT_TYPE", "TRANSACTION",
    "TRANSLATION", "UNCOMMITTED", "RETURN_VALUE", "AUTHORIZATION", "CORRESPONDING",
    "SMALLDATETIME"
};
// clang-format on
static_assert(sizeof(kResourceKeywords) / sizeof(kResourceKeywords[0]) == kqbResourceKeywordCount);

// Entries the tool adds after the resource, in this order.
const char *const kAddedKeywords[] = {"@BLANK",
                                      "@NULL",
                                      "@BLANK_OR_NULL",
                                      "IS DISTINCT FROM",
                                      "IS NOT DISTINCT FROM",
                                      "@FIELD(",
                                      "@LITERAL(",
                                      "CUSTOM: ",
                                      "TOMORROW",
                                      "YESTERDAY",
                                      "NOT CONTAINING",
                                      "STARTING WITH",
                                      "NOT STARTING WITH",
                                      "SIMILAR TO",
                                      "NOT SIMILAR TO",
                                      "@EMPTY"};

// Both limits count from the start of the table, whose opening entries must stay single characters
// because just their first character is compared. Entries 24 to 30, such as "?" and "|", force
// quoting but do not end a word in Tokenize.
constexpr int kTokenizerSymbols = 24;  // entries 0 to 23
constexpr int kQuotingCharacters = 31; // entries 0 to 30

// Covers the resource entries and not the added ones, so a word such as TOMORROW is not found here
// and Tokenize leaves it as a value.
const QHash<QString, int> &keywordIndexes()
{
    static const QHash<QString, int> indexes = [] {
        QHash<QString, int> result;
        for (int i = 0; i < kqbResourceKeywordCount; ++i)
            result.insert(QString::fromLatin1(kResourceKeywords[i]), i);
        return result;
    }();
    return indexes;
}

// The position found is used directly as the token number: "(" is entry 4, which is
// kqbTokenLeftParenthesis.
int symbolOf(QChar ch)
{
    for (int i = 0; i < kTokenizerSymbols; ++i) {
        if (ch == QLatin1Char(kResourceKeywords[i][0]))
            return i;
    }
    return -1;
}

// Accepts the separators too, so a buffer holding "1,000." still counts as a number when the next
// digit arrives.
bool isNumberCharacter(QChar ch)
{
    return ch.isDigit() || ch == u',' || ch == u'.';
}

// ORDER_ID passes unquoted, since the underscore is not in the table and the whole word is no
// keyword. "ORDER ID" is caught by its blank, and Order by the keyword lookup. An empty name needs
// no quoting.
bool needsQuoting(const QString &name)
{
    const QString upper = name.toUpper();
    for (int i = 0; i < kQuotingCharacters; ++i) {
        if (upper.contains(QLatin1Char(kResourceKeywords[i][0])))
            return true;
    }
    return KeywordIndex(upper) >= 0;
}

} // namespace

// The resource entries must go in first: that puts the added ones at 364 to 379, where the
// constants from kqbTokenZbvBlank to kqbTokenZbvEmpty expect them.
const QStringList &KQB_Keywords()
{
    static const QStringList keywords = [] {
        QStringList result;
        for (const char *word : kResourceKeywords)
            result << QString::fromLatin1(word);
        for (const char *word : kAddedKeywords)
            result << QString::fromLatin1(word);
        return result;
    }();
    return keywords;
}

int KeywordIndex(const QString &word)
{
    return keywordIndexes().value(word.toUpper(), -1);
}

QString TokenText(const TkqbToken &token, const QStringList &lines)
{
    // QList::value gives an empty string for a position outside the list, so neither a token
    // number nor a line index out of range fails here.
    if (!token.IsValue())
        return KQB_Keywords().value(token.Token);
    // Start counts from 1 and mid from 0, hence the subtraction.
    return lines.value(token.Index).mid(token.Start - 1, token.Count);
}

void ClearTokens(TkqbTokenList &tokens)
{
    tokens.clear();
}

// Symbols (entries 0-23) end words and are tokens of their own, so every blank is a token.
// Text between double quotes and between "[" and "]" is one value. A word that begins with a
// digit keeps "," and "." (1.5, 1,000); a word that only ends in a digit does not, so
// Member_1.LAST_NAME stays an alias, a period and a field. Keywords are found only as whole
// words that end before a symbol or at the end of the line.
int Tokenize(const QStringList &lines, TkqbTokenList &tokens)
{
    // Cleared before anything can raise, so after an error the list holds tokens of the new input
    // and none of the old.
    ClearTokens(tokens);
    QString buffer;
    // Whether the buffer holds only digits, "," and "." so far, kept as characters are added so
    // that a long run of digits is not scanned again for every character.
    bool bufferIsNumber = true;
    const auto addToBuffer = [&](QChar c) {
        buffer += c;
        bufferIsNumber = bufferIsNumber && isNumberCharacter(c);
    };
    // The flag has to go back to true with the buffer, or a number following a word would no
    // longer take in its comma or period.
    const auto clearBuffer = [&] {
        buffer.clear();
        bufferIsNumber = true;
    };
    // These states outlive a line. Quoted text that runs over two lines is literal on both, but
    // becomes one value per line because the buffer is saved at each line end.
    bool inQuote = false;
    bool inNumber = false;
    bool inField = false;
    int parenthesisDepth = 0;
    int bracketDepth = 0;
    // The position passed in is the 1-based column just after the value. In AB=1 the "=" stands at
    // 3 and the buffer holds two characters, so the value gets Start 1 and Count 2. This needs the
    // buffer to hold adjacent characters of the current line.
    const auto saveValue = [&](int lineIndex, int position) {
        tokens.append(TkqbToken{kqbTokenLiteral, lineIndex, position - int(buffer.size()),
                                int(buffer.size())});
        clearBuffer();
    };

    for (int lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const QString &line = lines.at(lineIndex);
        const int length = int(line.size());
        // Runs one step past the last character, so that a value still in the buffer at the line's
        // end is saved.
        for (int p = 1; p <= length + 1; ++p) {
            const bool atEnd = p == length + 1;
            if (atEnd) {
                if (!buffer.isEmpty())
                    saveValue(lineIndex, p);
                break;
            }
            const QChar c = line.at(p - 1);
            const QChar next = p < length ? line.at(p) : QChar(u' ');
            // Comes before the symbol and keyword tests, so operators, brackets and words such as
            // ORDER inside quotes stay plain text. Just the closing character gets through to end
            // the state.
            if ((inQuote && c != u'"') || (inNumber && (c == u',' || c == u'.')) ||
                (inField && c != u']')) {
                addToBuffer(c);
                continue;
            }
            // Looks at the buffer before c joins it. In 12A.B the letter A turns the flag off, so
            // the period after it is a token again.
            inNumber = c.isDigit() && bufferIsNumber;
            const int symbol = symbolOf(c);
            if (symbol >= 0) {
                // The pending value goes in first to keep the tokens in reading order.
                if (!buffer.isEmpty())
                    saveValue(lineIndex, p);
                int token = symbol;
                // The symbol lookup knows single characters only, so the pairs are recognised
                // here. Stepping p over the second character keeps it from becoming a token as
                // well: a<=b gives a value, token 31 and a value.
                if (c == u'<' && next == u'=') {
                    token = kqbTokenLessEqual;
                    ++p;
                } else if (c == u'<' && next == u'>') {
                    token = kqbTokenNotEqual;
                    ++p;
                } else if (c == u'>' && next == u'=') {
                    token = kqbTokenGreaterEqual;
                    ++p;
                } else if (c == u'(') {
                    ++parenthesisDepth;
                } else if (c == u')') {
                    --parenthesisDepth;
                } else if (c == u'[') {
                    ++bracketDepth;
                    inField = true;
                } else if (c == u']') {
                    --bracketDepth;
                    inField = false;
                } else if (c == u'"') {
                    inQuote = !inQuote;
                }
                // Symbols and keywords keep their position fields at zero, so two of the same kind
                // compare equal wherever they stood.
                tokens.append(TkqbToken{token, 0, 0, 0});
                continue;
            }
            addToBuffer(c);
            // The lookup waits until the word is complete; otherwise INNER would be cut after IN.
            // A word that is no keyword stays in the buffer and is saved at the next symbol or the
            // line's end.
            if (symbolOf(next) >= 0 || p == length) {
                const int keyword = KeywordIndex(buffer);
                if (keyword >= 0) {
                    tokens.append(TkqbToken{keyword, 0, 0, 0});
                    clearBuffer();
                }
            }
        }
    }

    // The depths are net totals over the whole input, so a pair may open on one line and close on
    // another.
    if (parenthesisDepth > 0)
        throw EkqbError(QStringLiteral("Error: Insufficient closing parenthesis"));
    if (parenthesisDepth < 0)
        throw EkqbError(QStringLiteral("Error: Insufficient opening parenthesis"));
    if (bracketDepth > 0)
        throw EkqbError(QStringLiteral("Error: Insufficient closing brackets"));
    if (bracketDepth < 0)
        throw EkqbError(QStringLiteral("Error: Insufficient opening brackets"));
    if (inQuote)
        throw EkqbError(QStringLiteral("Error: Insufficient closing quotes"));
    return int(tokens.size());
}

// A period is itself a quoting character, so a dotted name passed whole is quoted as one name.
// CheckTableName splits first where the parts are to be judged apart.
QString CheckName(const QString &name, TkqbQuoteType quoteType)
{
    return needsQuoting(name) ? QuoteValue(name, quoteType) : name;
}

QString CheckTableName(const QString &name, TkqbDatabase database, TkqbQuoteType quoteType)
{
    // Changing the quote type instead of returning early keeps this dialect on the common path
    // below.
    if (database == kqbSybase)
        quoteType = kqbQuoteNone;
    switch (database) {
    // For these dialects a period is part of the name: ORDERS.DBF is checked, and quoted, as one
    // piece.
    case kqbAdvantage:
    case kqbApollo:
    case kqbDbase:
    case kqbDBISAM:
    case kqbParadox:
        return CheckName(name, quoteType);
    default:
        break;
    }
    // DBO.ORDER has its second part quoted, as ORDER is a keyword, while DBO stays as it is.
    return MapNameParts(name, [&](const QString &part) { return CheckName(part, quoteType); });
}
