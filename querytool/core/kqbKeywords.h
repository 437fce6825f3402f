#pragma once

#include "querytool/core/kqbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

/// The keyword table: entries 0 to 363 are the tool's symbols and SQL words (entries 0-23 are
/// the symbols the tokenizer knows, 0-30 the characters that force quoting of a name), 364 to
/// 379 the words the tool adds for its own filter forms. Built once, lives until the end.
const QStringList &KQB_Keywords();

/// Positions in the keyword table, by name. Only the positions the tool writes or tests by
/// number are named.
enum : int {
    kqbTokenLiteral = -1,
    kqbTokenSpacebar = 0,
    kqbTokenLessThan = 1,
    kqbTokenEqual = 2,
    kqbTokenGreaterThan = 3,
    kqbTokenLeftParenthesis = 4,
    kqbTokenRightParenthesis = 5,
    kqbTokenComma = 6,
    kqbTokenPeriod = 7,
    kqbTokenLeftBracket = 8,
    kqbTokenRightBracket = 9,
    kqbTokenQuote = 10,
    kqbTokenApostrophe = 11,
    kqbTokenAtSign = 12,
    kqbTokenColon = 13,
    kqbTokenPlus = 14,
    kqbTokenMinus = 15,
    kqbTokenMultiply = 16,
    kqbTokenDivide = 17,
    kqbTokenExclamation = 18,
    kqbTokenPound = 19,
    kqbTokenDollar = 20,
    kqbTokenPercent = 21,
    kqbTokenAmpersand = 22,
    kqbTokenSemiColon = 23,
    kqbTokenQuestion = 24,
    kqbTokenBackslash = 25,
    kqbTokenCaret = 26,
    kqbTokenLeftBrace = 27,
    kqbTokenRightBrace = 28,
    kqbTokenPipe = 29,
    kqbTokenTilde = 30,
    kqbTokenLessEqual = 31,
    kqbTokenGreaterEqual = 32,
    kqbTokenNotEqual = 33,
    kqbTokenOr = 34,
    kqbTokenIs = 35,
    kqbTokenAsc = 36,
    kqbTokenAs = 37,
    kqbTokenBy = 38,
    kqbTokenOn = 39,
    kqbTokenIn = 43,
    kqbTokenAnd = 47,
    kqbTokenAvg = 53,
    kqbTokenMax = 68,
    kqbTokenMin = 69,
    kqbTokenNot = 71,
    kqbTokenSum = 80,
    kqbTokenCast = 88,
    kqbTokenDesc = 91,
    kqbTokenFrom = 97,
    kqbTokenJoin = 101,
    kqbTokenLeft = 103,
    kqbTokenLike = 104,
    kqbTokenNull = 107,
    kqbTokenBlank = 136,
    kqbTokenCount = 142,
    kqbTokenGroup = 149,
    kqbTokenInner = 152,
    kqbTokenOrder = 164,
    kqbTokenOuter = 165,
    kqbTokenRight = 167,
    kqbTokenSpace = 169,
    kqbTokenToday = 172,
    kqbTokenWhere = 178,
    kqbTokenHaving = 198,
    kqbTokenSelect = 218,
    kqbTokenBetween = 229,
    kqbTokenDistinct = 285,
    kqbTokenContaining = 340,
    kqbTokenSmallDateTime = 363,
    kqbTokenZbvBlank = 364,
    kqbTokenZbvNull = 365,
    kqbTokenZbvBlankOrNull = 366,
    kqbTokenZbvDistinctFrom = 367,
    kqbTokenZbvNotDistinctFrom = 368,
    kqbTokenZbvFieldName = 369,
    kqbTokenZbvLiteral = 370,
    kqbTokenzbvCustom = 371,
    kqbTokenTomorrow = 372,
    kqbTokenYesterday = 373,
    kqbTokenNotContaining = 374,
    kqbTokenStartingWith = 375,
    kqbTokenNotStartingWith = 376,
    kqbTokenSimilarTo = 377,
    kqbTokenNotSimilarTo = 378,
    kqbTokenZbvEmpty = 379,
};

/// Number of entries that come from the keyword resource (0 to 363).
inline constexpr int kqbResourceKeywordCount = 364;

/// One token of an expression: a keyword-table position (a symbol or a keyword), or, with
/// `Token` == kqbTokenLiteral, a value whose text is `Count` characters of input line `Index`
/// from position `Start` (1-based).
struct TkqbToken
{
    int Token = kqbTokenLiteral;
    int Index = 0;
    int Start = 0;
    int Count = 0;

    bool IsValue() const { return Token == kqbTokenLiteral; }
    bool operator==(const TkqbToken &other) const = default;
};
using TkqbTokenList = QList<TkqbToken>;

/// The keyword-table position of `word` (upper-cased) among entries 0 to 363, or -1.
int KeywordIndex(const QString &word);

/// The text of a token: its keyword-table entry, or the value's characters of `lines`.
QString TokenText(const TkqbToken &token, const QStringList &lines);

/// Cuts `lines` into tokens (see the tokenizer notes in the .cpp). Returns the number of
/// tokens. Raises EkqbError for unbalanced parentheses, brackets or double quotes.
int Tokenize(const QStringList &lines, TkqbTokenList &tokens);
/// Empties a token list.
void ClearTokens(TkqbTokenList &tokens);

/// The name unchanged unless it holds a blank, symbol or quote character or is a keyword; then
/// quoted with `quoteType` (kqbQuoteNone leaves it unchanged).
QString CheckName(const QString &name, TkqbQuoteType quoteType);
/// CheckName for a table name: Sybase never quotes; Advantage, Apollo, dBase, DBISAM and
/// Paradox check the whole name; other dialects check each "."-separated part.
QString CheckTableName(const QString &name, TkqbDatabase database, TkqbQuoteType quoteType);
