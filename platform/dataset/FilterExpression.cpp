/*
 * Compiles a filter condition written as text and tests records against it. The constructor runs
 * the text through tokenize() and a recursive-descent Parser, which yields a Node tree and the
 * list of field names. matches() then walks that tree with a new Evaluator, which fetches field
 * values through the caller's callback and turns them into Value objects. Conditions use
 * three-valued logic, and only a definite True counts as a match. Syntax errors surface when the
 * object is built, errors that depend on the data during matches(); both go through raiseAt() with
 * a 1-based position in the text.
 */
#include "platform/dataset/FilterExpression.h"

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <vector>

namespace dataset::filter {

// Common exit for parse and evaluation errors. Being [[noreturn]], it can end a branch or a
// non-void function without a dummy return after it.
[[noreturn]] void raiseAt(int position, const QString &what)
{
    // The position goes in before `what`, because `what` can quote the user's own text: a "%1"
    // inside it would be taken for a placeholder if another arg() followed.
    throw Exception(
        QStringLiteral("Filter expression error at position %1: %2").arg(position).arg(what));
}

// ---------------------------------------------------------------------------------------------
// Values met while evaluating

struct Value
{
    // Says which of the fields below holds the value; the others keep their defaults and carry no
    // meaning. The factories set tag and field together, so build values through them. A
    // default-built Value is Null.
    enum Kind : unsigned char { Null, Bool, Int, Dec, Dbl, Str, Date, DateTime };
    Kind kind = Null;
    bool b = false;
    qint64 i = 0;
    Decimal dec;
    double dbl = 0.0;
    QString s;
    QDate date;
    QDateTime dateTime;

    static Value ofBool(bool v)
    {
        Value r;
        r.kind = Bool;
        r.b = v;
        return r;
    }
    static Value ofInt(qint64 v)
    {
        Value r;
        r.kind = Int;
        r.i = v;
        return r;
    }
    static Value ofDec(Decimal v)
    {
        Value r;
        r.kind = Dec;
        r.dec = v;
        return r;
    }
    static Value ofDouble(double v)
    {
        Value r;
        r.kind = Dbl;
        r.dbl = v;
        return r;
    }
    static Value ofString(const QString &v)
    {
        Value r;
        r.kind = Str;
        r.s = v;
        return r;
    }
    static Value ofDate(const QDate &v)
    {
        Value r;
        r.kind = Date;
        r.date = v;
        return r;
    }
    static Value ofDateTime(const QDateTime &v)
    {
        Value r;
        r.kind = DateTime;
        r.dateTime = v;
        return r;
    }

    bool isNull() const { return kind == Null; }
    // The kinds compareNumbers() can order. Text that merely reads as a number is not among them
    // and has to pass through parseNumber() first.
    bool isNumber() const { return kind == Int || kind == Dec || kind == Dbl; }
    bool isTemporal() const { return kind == Date || kind == DateTime; }
};

// Expects a temporal value. A plain date becomes midnight of its day, so 01/15/2024 sorts before
// 01/15/2024 10:30 and is not equal to it.
QDateTime asDateTime(const Value &v)
{
    return v.kind == Value::Date ? QDateTime(v.date, QTime(0, 0)) : v.dateTime;
}

// Gives the text that LIKE, partial compares, `||` and the text functions work on, besides the
// text quoted in errors. Changing a format here therefore changes which records a filter such as
// LIKE '01/%' finds.
QString toText(const Value &v)
{
    switch (v.kind) {
    case Value::Null:
        return QString();
    case Value::Bool:
        return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Int:
        return QString::number(v.i);
    case Value::Dec:
        return v.dec.toString();
    case Value::Dbl:
        // Fifteen significant digits hide binary noise: 0.1 gives "0.1", where seventeen would
        // give "0.10000000000000001".
        return QString::number(v.dbl, 'g', 15);
    case Value::Str:
        return v.s;
    case Value::Date:
        return v.date.toString(QStringLiteral("MM/dd/yyyy"));
    case Value::DateTime:
        // The time is written even at midnight, so such a value ends in "00:00:00" and differs as
        // text from a plain date.
        return v.dateTime.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    }
    return QString();
}

// Folds the many variant types into the few kinds that comparison and arithmetic know. All integer
// widths become Int, so the later code needs no case for each width.
Value fromVariant(const QVariant &variant)
{
    if (!variant.isValid() || variant.isNull())
        return Value();
    const int type = variant.typeId();
    // Tested ahead of the switch because a registered type gets its id at run time and cannot be a
    // case label.
    if (type == qMetaTypeId<Decimal>())
        return Value::ofDec(variant.value<Decimal>());
    switch (type) {
    case QMetaType::Bool:
        return Value::ofBool(variant.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Value::ofInt(variant.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = variant.toULongLong();
        // Unsigned values above 9223372036854775807 do not fit Int. They go on as doubles, at the
        // price of their lowest digits.
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? Value::ofDouble(double(u))
                                                                  : Value::ofInt(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Value::ofDouble(variant.toDouble());
    case QMetaType::QString:
        return Value::ofString(variant.toString());
    case QMetaType::QByteArray:
        return Value::ofString(QString::fromUtf8(variant.toByteArray()));
    case QMetaType::QChar:
        return Value::ofString(QString(variant.toChar()));
    case QMetaType::QDate:
        return Value::ofDate(variant.toDate());
    case QMetaType::QDateTime:
        return Value::ofDateTime(variant.toDateTime());
    case QMetaType::QTime:
        // A bare time gets a fixed day. Two times then order by time of day alone, and HOUR() and
        // its siblings work on them.
        return Value::ofDateTime(QDateTime(QDate(1899, 12, 30), variant.toTime()));
    default:
        return Value::ofString(variant.toString());
    }
}

// Integer, fixed point when the decimals fit four places, else double.
std::optional<Value> parseNumber(const QString &text)
{
    // Serves number literals and also text met during evaluation, hence the trimming and the
    // optional sign, which the tokenizer never puts into a number.
    const QString t = text.trimmed();
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(t);
    // Both digit groups are optional in the pattern, so a lone "." or "-" matches it; at least one
    // digit is demanded here.
    if (m.hasMatch() && (m.capturedLength(2) > 0 || m.capturedLength(3) > 0)) {
        const bool negative = m.captured(1) == u'-';
        const QString whole = m.captured(2);
        QString fraction = m.captured(3);
        const bool hasPoint = t.contains(u'.');
        // Surplus zeros cost no precision: "1.50000" is cut to "1.5000" and stays fixed point,
        // while "1.23456" keeps five places and ends as a double.
        while (fraction.size() > 4 && fraction.endsWith(u'0'))
            fraction.chop(1);
        if (!hasPoint) {
            bool ok = false;
            // Converts the digits without their sign. A whole number too long for 64 bits fails
            // here and drops to the double conversion below.
            const qint64 v = whole.toLongLong(&ok);
            if (ok)
                return Value::ofInt(negative ? -v : v);
        } else if (fraction.size() <= 4 && whole.size() <= 14) {
            // The limit of 14 whole digits keeps the scaled value within 64 bits. "-12.5" gives
            // units 12 and decimals "5000"; the sign goes on the combined value, since on the
            // units alone it would be lost for "-0.5".
            const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong();
            const qint64 decimals = fraction.leftJustified(4, u'0').toLongLong();
            const qint64 raw = units * Decimal::Factor + decimals;
            return Value::ofDec(Decimal::fromRaw(negative ? -raw : raw));
        }
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d))
        return Value::ofDouble(d);
    return std::nullopt;
}

// 'mm/dd/yyyy' or 'yyyy-mm-dd', each with an optional time of day.
std::optional<Value> parseDate(const QString &text)
{
    // One layout needs slashes and the other dashes, so at most one can match and the order of the
    // two attempts does not matter. Groups 4 to 6 are hour, minute and second in both, which lets
    // the code below share them.
    static const QRegularExpression american(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/"
                       "(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?)?\\s*$"));
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    QRegularExpressionMatch m = american.match(text);
    int year = 0, month = 0, day = 0;
    // Stays empty for the ISO layout, which has no AM/PM group; the hour is then taken as written.
    QString meridian;
    if (m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
        meridian = m.captured(7).toUpper();
    } else {
        m = iso.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    }
    // The patterns only count digits. Impossible days such as 02/30/2024 are caught by QDate.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    // Without an hour the result stays a Date, so that two plain dates are later compared by day
    // with no time involved.
    if (m.capturedLength(4) == 0)
        return Value::ofDate(date);
    int hour = m.captured(4).toInt();
    // 1:30 PM becomes 13:30, 12 PM stays 12 and 12 AM becomes 0.
    if (meridian == u"PM" && hour < 12)
        hour += 12;
    else if (meridian == u"AM" && hour == 12)
        hour = 0;
    // A missing seconds group converts to 0. An hour such as 25 makes the time invalid, and then
    // the whole text counts as no date.
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt());
    if (!time.isValid())
        return std::nullopt;
    return Value::ofDateTime(QDateTime(date, time));
}

// An empty result means the text is neither a yes nor a no word; the caller decides what that
// means, and both callers raise an error.
std::optional<bool> parseBool(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *yes : {"T", "TRUE", "Y", "YES", "1"}) {
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char *no : {"F", "FALSE", "N", "NO", "0"}) {
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

// Orders the 128-bit raw units of compareNumbers(). A plain function is preferred over an equally
// good template, so such arguments land here.
int sign(__int128 a, __int128 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares instead of subtracting, since the difference of two distant integers could overflow.
template <typename T> int sign(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Exact ordering of two numbers: integers and fixed point in 128-bit raw units. A double
// holds a decimal fraction only approximately (0.1 is 0.1000000000000000055...), so against
// another kind it is equal when within its own representation error of the exact value.
int compareNumbers(const Value &a, const Value &b)
{
    // Equal kinds are ordered directly. Two doubles get no tolerance; that is kept for a double
    // against an exact kind.
    if (a.kind == Value::Int && b.kind == Value::Int)
        return sign(a.i, b.i);
    if (a.kind == Value::Dbl && b.kind == Value::Dbl)
        return sign(a.dbl, b.dbl);
    // Brings Int and Dec to the same unit. The cast has to come before the multiplication, or a
    // large integer would overflow 64 bits.
    auto raw = [](const Value &v) -> __int128 {
        return v.kind == Value::Int ? static_cast<__int128>(v.i) * Decimal::Factor
                                    : static_cast<__int128>(v.dec.raw());
    };
    if (a.kind == Value::Dbl || b.kind == Value::Dbl) {
        const Value &d = a.kind == Value::Dbl ? a : b;
        const Value &o = a.kind == Value::Dbl ? b : a;
        // The order below is worked out as double against exact value, so it is reversed when the
        // double was `b`.
        const int flip = a.kind == Value::Dbl ? 1 : -1;
        const long double scaled = static_cast<long double>(d.dbl) * Decimal::Factor;
        const long double exact = static_cast<long double>(raw(o));
        // Measured in raw units. Double 0.1 against fixed-point 0.1 compares about 1000 with 1000
        // under a tolerance of 1e-9, so they are equal. Beyond 100000 raw units (10.0) the
        // relative term is the larger one and grows with the value.
        const long double tolerance = std::max(1e-9L, std::fabs(scaled) * 1e-14L);
        if (std::fabs(scaled - exact) <= tolerance)
            return 0;
        return flip * (scaled < exact ? -1 : 1);
    }
    return sign(raw(a), raw(b));
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok {
    // Closes every token list, which gives the parser something to look at after the last real
    // token.
    End,
    Name,
    String,
    Number,
    LParen,
    RParen,
    Comma,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Concat
};

struct Token
{
    Tok kind = Tok::End;
    QString text; // name (without brackets), string contents, number text
    // Set for names written in brackets. isKeyword() refuses these, so a field called [Like] or
    // [Order Date] can be used.
    bool bracketed = false;
    int position = 0; // 1-based
};

// Splits the text in one pass from left to right. Each branch fills `token` and moves `i` past
// what it consumed; a branch that failed to advance would loop forever.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token token;
        token.position = int(i) + 1;
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    raiseAt(token.position, QStringLiteral("unterminated string"));
                // A doubled quote stands for one quote character, so 'it''s' yields it's. The
                // other kind of quote needs no doubling, because only the opening character `c`
                // can end the string.
                if (text.at(j) == c) {
                    if (j + 1 < n && text.at(j + 1) == c) {
                        token.text.append(c);
                        j += 2;
                        continue;
                    }
                    break;
                }
                token.text.append(text.at(j++));
            }
            token.kind = Tok::String;
            i = j + 1;
        } else if (c == u'[') {
            // Everything up to the next ']' is the name, spaces and punctuation included, so a
            // name cannot itself hold a ']'.
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close < 0)
                raiseAt(token.position, QStringLiteral("']' expected"));
            token.kind = Tok::Name;
            token.bracketed = true;
            token.text = text.mid(i + 1, close - i - 1).trimmed();
            if (token.text.isEmpty())
                raiseAt(token.position, QStringLiteral("field name expected"));
            i = close + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            // Reads digits, an optional fraction and an optional exponent. A sign in front is left
            // as a token of its own, so that "a-1" splits into three tokens.
            qsizetype j = i;
            while (j < n && text.at(j).isDigit())
                ++j;
            if (j < n && text.at(j) == u'.') {
                ++j;
                while (j < n && text.at(j).isDigit())
                    ++j;
            }
            if (j < n && (text.at(j) == u'e' || text.at(j) == u'E')) {
                // `k` looks ahead and `j` moves only once a digit is found. For "1e" the number
                // therefore ends before the "e", which the next check rejects.
                qsizetype k = j + 1;
                if (k < n && (text.at(k) == u'+' || text.at(k) == u'-'))
                    ++k;
                if (k < n && text.at(k).isDigit()) {
                    while (k < n && text.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            // Keeps "12abc" from being read as 12 followed by a name. The error points at the
            // first offending letter instead of the start of the number.
            if (j < n && (text.at(j).isLetter() || text.at(j) == u'_'))
                raiseAt(int(j) + 1, QStringLiteral("invalid number"));
            token.kind = Tok::Number;
            token.text = text.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            // The dot belongs to the name, so Orders.Total comes out as a single Name token.
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'_' ||
                             text.at(j) == u'$' || text.at(j) == u'.'))
                ++j;
            token.kind = Tok::Name;
            token.text = text.mid(i, j - i);
            i = j;
        } else {
            // At the end of the text `next` is a null character, which equals none of the second
            // characters tested below.
            const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
            int length = 1;
            switch (c.unicode()) {
            case '(':
                token.kind = Tok::LParen;
                break;
            case ')':
                token.kind = Tok::RParen;
                break;
            case ',':
                token.kind = Tok::Comma;
                break;
            case '=':
                token.kind = Tok::Eq;
                break;
            case '+':
                token.kind = Tok::Plus;
                break;
            case '-':
                token.kind = Tok::Minus;
                break;
            case '*':
                token.kind = Tok::Star;
                break;
            case '/':
                token.kind = Tok::Slash;
                break;
            case '<':
                if (next == u'>') {
                    token.kind = Tok::Ne;
                    length = 2;
                } else if (next == u'=') {
                    token.kind = Tok::Le;
                    length = 2;
                } else {
                    token.kind = Tok::Lt;
                }
                break;
            case '>':
                if (next == u'=') {
                    token.kind = Tok::Ge;
                    length = 2;
                } else {
                    token.kind = Tok::Gt;
                }
                break;
            case '!':
                if (next != u'=')
                    raiseAt(token.position, QStringLiteral("unexpected character '!'"));
                token.kind = Tok::Ne;
                length = 2;
                break;
            case '|':
                if (next != u'|')
                    raiseAt(token.position, QStringLiteral("unexpected character '|'"));
                token.kind = Tok::Concat;
                length = 2;
                break;
            default:
                raiseAt(token.position, QStringLiteral("unexpected character '%1'").arg(c));
            }
            i += length;
        }
        tokens.push_back(token);
    }
    Token end;
    // One past the last character, so that errors about a missing piece still have a position to
    // report.
    end.position = int(n) + 1;
    tokens.push_back(end);
    return tokens;
}

enum class Function {
    Upper,
    Lower,
    Substring,
    Trim,
    TrimLeft,
    TrimRight,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    GetDate,
    DateOf
};

// Ties a name to its function and to the argument counts that parseCall() enforces.
// Evaluator::call() relies on those limits when it reads arguments by index.
struct FunctionInfo
{
    const char *name;
    Function function;
    int minArgs;
    int maxArgs;
};

// Names are matched without regard to case, and the spelling here is also the one shown in
// argument-count errors.
constexpr FunctionInfo Functions[] = {
    {"UPPER", Function::Upper, 1, 1},
    {"LOWER", Function::Lower, 1, 1},
    {"SUBSTRING", Function::Substring, 2, 3},
    {"TRIM", Function::Trim, 1, 2},
    {"TRIMLEFT", Function::TrimLeft, 1, 2},
    {"TRIMRIGHT", Function::TrimRight, 1, 2},
    {"YEAR", Function::Year, 1, 1},
    {"MONTH", Function::Month, 1, 1},
    {"DAY", Function::Day, 1, 1},
    {"HOUR", Function::Hour, 1, 1},
    {"MINUTE", Function::Minute, 1, 1},
    {"SECOND", Function::Second, 1, 1},
    {"GETDATE", Function::GetDate, 0, 0},
    {"DATE", Function::DateOf, 0, 1},
};

// Keywords are plain Name tokens told apart by their text, so what counts as a keyword depends on
// where the parser asks.
bool isKeyword(const Token &token, const char *keyword)
{
    return token.kind == Tok::Name && !token.bracketed &&
           token.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------------------------
// The tree

struct Node
{
    // Literal, Field, Arith, Negate and Call yield values and are handled in Evaluator::eval();
    // the other kinds yield conditions and are handled in truth(). A new kind must get a case in
    // one of the two.
    enum Kind { Literal, Field, Not, And, Or, Compare, IsNull, Like, In, Arith, Negate, Call };
    Kind kind = Literal;
    int position = 1;
    Tok op = Tok::End;    // Compare and Arith
    bool negated = false; // IS NOT NULL, NOT LIKE, NOT IN
    Function function = Function::Upper;
    // Null by default, so a Literal node straight from make() already stands for NULL.
    Value literal;
    std::optional<Value> literalAsDate; // a quoted literal that reads as a date
    QString name;                       // Field
    std::optional<QString> prefix;      // Compare: partial compare against 'text*'
    // Operands in source order, except that a Compare with a prefix holds the tested value in
    // args[0]. For In, args[0] is the left side and the list starts at index 1.
    std::vector<std::unique_ptr<Node>> args;
};

// Recursive descent with one method for each precedence level, loosest first: OR, AND, NOT,
// predicate, additive, multiplicative, sign, primary. Each level gets its operands from the next
// tighter one, so a OR b AND c groups as a OR (b AND c). An instance serves one parse, as the
// token index never goes back.
class Parser
{
public:
    Parser(const QString &text, int options, QStringList &fieldNames)
        : m_tokens(tokenize(text)), m_options(options), m_fieldNames(fieldNames)
    {
    }

    std::unique_ptr<Node> parse()
    {
        if (peek().kind == Tok::End)
            raiseAt(peek().position, QStringLiteral("expression expected"));
        auto root = parseOr();
        // parseOr() stops at the first token it cannot use. Anything left over, such as the second
        // "=" in a = b = c, is an error.
        if (peek().kind != Tok::End)
            raiseAt(peek().position, QStringLiteral("unexpected '%1'").arg(describe(peek())));
        switch (root->kind) {
        case Node::Literal:
            // TRUE, FALSE and NULL can stand alone as a condition, and so can a field, whose type
            // is known only when a record is tested.
            if (root->literal.kind == Value::Bool || root->literal.isNull())
                break;
            // Any other literal is a plain value and is refused like arithmetic or a call. Only
            // the root is checked here; operands of AND, OR and NOT are judged in
            // Evaluator::truth().
            [[fallthrough]];
        case Node::Arith:
        case Node::Negate:
        case Node::Call:
            raiseAt(m_tokens.front().position, QStringLiteral("condition expected"));
        default:
            break;
        }
        return root;
    }

private:
    const Token &peek(int ahead = 0) const
    {
        // An index past the end is held at the End token, so looking ahead needs no bounds check
        // in the callers.
        const std::size_t index = std::min(m_index + std::size_t(ahead), m_tokens.size() - 1);
        return m_tokens[index];
    }
    // The reference stays valid for the parser's lifetime, since m_tokens is not changed after
    // construction.
    const Token &take() { return m_tokens[std::min(m_index++, m_tokens.size() - 1)]; }

    static QString describe(const Token &token)
    {
        switch (token.kind) {
        case Tok::End:
            return QStringLiteral("end of expression");
        case Tok::String:
            return QLatin1Char('\'') + token.text + QLatin1Char('\'');
        case Tok::Name:
            return token.bracketed ? QLatin1Char('[') + token.text + QLatin1Char(']') : token.text;
        case Tok::Number:
            return token.text;
        case Tok::LParen:
            return QStringLiteral("(");
        case Tok::RParen:
            return QStringLiteral(")");
        case Tok::Comma:
            return QStringLiteral(",");
        case Tok::Eq:
            return QStringLiteral("=");
        case Tok::Ne:
            return QStringLiteral("<>");
        case Tok::Lt:
            return QStringLiteral("<");
        case Tok::Gt:
            return QStringLiteral(">");
        case Tok::Le:
            return QStringLiteral("<=");
        case Tok::Ge:
            return QStringLiteral(">=");
        case Tok::Plus:
            return QStringLiteral("+");
        case Tok::Minus:
            return QStringLiteral("-");
        case Tok::Star:
            return QStringLiteral("*");
        case Tok::Slash:
            return QStringLiteral("/");
        case Tok::Concat:
            return QStringLiteral("||");
        }
        return QString();
    }

    // Consumes the token if it has the wanted kind, and otherwise raises at that token; `what` is
    // the wording for the message.
    void expect(Tok kind, const char *what)
    {
        if (peek().kind != kind) {
            if (peek().kind == Tok::End)
                raiseAt(peek().position, QStringLiteral("%1 expected").arg(QLatin1String(what)));
            // Both texts go in through one arg() call, so a percent sign in the quoted token is
            // not mistaken for a placeholder.
            raiseAt(peek().position, QStringLiteral("%1 expected, found '%2'")
                                         .arg(QLatin1String(what), describe(peek())));
        }
        take();
    }

    static std::unique_ptr<Node> make(Node::Kind kind, int position)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->position = position;
        return node;
    }

    // `position` is that of the operator, which is where later errors about the two operands will
    // point.
    std::unique_ptr<Node> binary(Node::Kind kind, int position, std::unique_ptr<Node> left,
                                 std::unique_ptr<Node> right)
    {
        auto node = make(kind, position);
        node->args.push_back(std::move(left));
        node->args.push_back(std::move(right));
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (isKeyword(peek(), "OR")) {
            // Read before binary() is called: the order in which arguments are evaluated is
            // unspecified, and parseAnd() moves on through the tokens.
            const int position = take().position;
            left = binary(Node::Or, position, std::move(left), parseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        // The loop makes chains lean left, so a AND b AND c becomes (a AND b) AND c and is tested
        // in reading order.
        while (isKeyword(peek(), "AND")) {
            const int position = take().position;
            left = binary(Node::And, position, std::move(left), parseNot());
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        // NOT binds looser than a comparison: NOT a = 1 means NOT (a = 1). The call to itself
        // allows NOT NOT a.
        if (isKeyword(peek(), "NOT")) {
            auto node = make(Node::Not, take().position);
            node->args.push_back(parseNot());
            return node;
        }
        return parsePredicate();
    }

    static bool isComparison(Tok kind)
    {
        return kind == Tok::Eq || kind == Tok::Ne || kind == Tok::Lt || kind == Tok::Gt ||
               kind == Tok::Le || kind == Tok::Ge;
    }

    std::unique_ptr<Node> parsePredicate()
    {
        // Reads one operand and at most one test after it. With no test, the bare operand is
        // returned, which is how a Boolean field or a parenthesised condition gets through.
        auto left = parseAdditive();
        const Token &next = peek();
        if (isComparison(next.kind)) {
            const Token op = take();
            auto node = binary(Node::Compare, op.position, std::move(left), parseAdditive());
            node->op = op.kind;
            prepareComparison(*node);
            return node;
        }
        if (isKeyword(next, "IS")) {
            auto node = make(Node::IsNull, take().position);
            if (isKeyword(peek(), "NOT")) {
                take();
                node->negated = true;
            }
            if (!isKeyword(peek(), "NULL"))
                raiseAt(peek().position, QStringLiteral("NULL expected"));
            take();
            node->args.push_back(std::move(left));
            return node;
        }
        bool negated = false;
        // NOT is consumed only when LIKE or IN follows. Otherwise it stays in place and ends up as
        // an unexpected token. From here on peek() is used, since `next` still refers to the NOT.
        if (isKeyword(next, "NOT") && (isKeyword(peek(1), "LIKE") || isKeyword(peek(1), "IN"))) {
            take();
            negated = true;
        }
        if (isKeyword(peek(), "LIKE")) {
            const int position = take().position;
            auto node = binary(Node::Like, position, std::move(left), parseAdditive());
            node->negated = negated;
            return node;
        }
        if (isKeyword(peek(), "IN")) {
            auto node = make(Node::In, take().position);
            node->negated = negated;
            node->args.push_back(std::move(left));
            expect(Tok::LParen, "'('");
            for (;;) {
                // Reading an item before looking for the bracket means an empty list, IN (), is an
                // error.
                node->args.push_back(parseAdditive());
                if (peek().kind == Tok::Comma) {
                    take();
                    continue;
                }
                expect(Tok::RParen, "')'");
                break;
            }
            // Starts at 1, as only the list items are looked up through operand() when the node is
            // evaluated.
            for (std::size_t i = 1; i < node->args.size(); ++i)
                prepareLiteralDate(*node->args[i]);
            return node;
        }
        return left;
    }

    // Parses the date once here instead of for each record. The literal keeps its text as well,
    // because only the value on the other side decides which form applies; operand() makes that
    // choice.
    static void prepareLiteralDate(Node &node)
    {
        if (node.kind == Node::Literal && node.literal.kind == Value::Str)
            node.literalAsDate = parseDate(node.literal.s);
    }

    void prepareComparison(Node &node)
    {
        prepareLiteralDate(*node.args[0]);
        prepareLiteralDate(*node.args[1]);
        // Only "=" can be a partial compare. For other operators, or with NoPartialCompare set, a
        // trailing '*' is an ordinary character.
        if (node.op != Tok::Eq || (m_options & FilterExpression::NoPartialCompare))
            return;
        // The right side is looked at first, so if both literals end in '*' the right one is the
        // pattern.
        for (int side = 1; side >= 0; --side) {
            const Node &operand = *node.args[side];
            if (operand.kind == Node::Literal && operand.literal.kind == Value::Str &&
                operand.literal.s.endsWith(u'*')) {
                // Name = 'Sm*' stores the prefix "Sm". For 'Sm*' = Name the operands are then
                // swapped, because compareNode() tests args[0] against the prefix.
                node.prefix = operand.literal.s.chopped(1);
                if (side == 0)
                    std::swap(node.args[0], node.args[1]);
                return;
            }
        }
    }

    std::unique_ptr<Node> parseAdditive()
    {
        auto left = parseMultiplicative();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus ||
               peek().kind == Tok::Concat) {
            const Token op = take();
            // The tree leans left, so 10 - 4 - 3 is (10 - 4) - 3 = 3. The operator is stored
            // afterwards, when `left` already points at the new node.
            left = binary(Node::Arith, op.position, std::move(left), parseMultiplicative());
            left->op = op.kind;
        }
        return left;
    }

    std::unique_ptr<Node> parseMultiplicative()
    {
        auto left = parseUnary();
        while (peek().kind == Tok::Star || peek().kind == Tok::Slash) {
            const Token op = take();
            left = binary(Node::Arith, op.position, std::move(left), parseUnary());
            left->op = op.kind;
        }
        return left;
    }

    std::unique_ptr<Node> parseUnary()
    {
        if (peek().kind == Tok::Minus) {
            const int position = take().position;
            auto operand = parseUnary();
            // A minus before a number is folded into the literal, so -5 needs no Negate node at
            // evaluation. Tokens carry no sign, so an Int literal is at most 9223372036854775807
            // in size and can be negated.
            if (operand->kind == Node::Literal && operand->literal.isNumber()) {
                Value &v = operand->literal;
                if (v.kind == Value::Int)
                    v.i = -v.i;
                else if (v.kind == Value::Dec)
                    v.dec = -v.dec;
                else
                    v.dbl = -v.dbl;
                operand->position = position;
                return operand;
            }
            auto node = make(Node::Negate, position);
            node->args.push_back(std::move(operand));
            return node;
        }
        // A plus sign changes nothing and leaves no node, not even a check that its operand is a
        // number.
        if (peek().kind == Tok::Plus) {
            take();
            return parseUnary();
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        const Token token = peek();
        switch (token.kind) {
        case Tok::Number: {
            take();
            auto node = make(Node::Literal, token.position);
            const std::optional<Value> number = parseNumber(token.text);
            if (!number)
                raiseAt(token.position, QStringLiteral("invalid number"));
            node->literal = *number;
            return node;
        }
        case Tok::String: {
            take();
            auto node = make(Node::Literal, token.position);
            node->literal = Value::ofString(token.text);
            return node;
        }
        case Tok::LParen: {
            take();
            // Starts again at the loosest level, so brackets can hold a whole condition that is
            // then used as a value, as in (a = 1) = TRUE. No node records the brackets.
            auto inner = parseOr();
            expect(Tok::RParen, "')'");
            return inner;
        }
        case Tok::Name:
            take();
            if (!token.bracketed) {
                if (isKeyword(token, "TRUE") || isKeyword(token, "FALSE")) {
                    auto node = make(Node::Literal, token.position);
                    node->literal = Value::ofBool(isKeyword(token, "TRUE"));
                    return node;
                }
                if (isKeyword(token, "NULL"))
                    return make(Node::Literal, token.position);
                // Without this check, a missing operand as in a = AND b would turn AND into a
                // field name. In brackets these words remain usable as names.
                for (const char *reserved : {"AND", "OR", "NOT", "IS", "LIKE", "IN"}) {
                    if (isKeyword(token, reserved))
                        raiseAt(token.position,
                                QStringLiteral("value expected, found '%1'").arg(token.text));
                }
                // The bracket alone separates a call from a field: DATE() is a function, while
                // DATE without brackets is a field of that name.
                if (peek().kind == Tok::LParen)
                    return parseCall(token);
            }
            {
                auto node = make(Node::Field, token.position);
                node->name = token.text;
                // The list holds each field once, ignoring case, in the spelling met first. The
                // node keeps its own spelling, so the callback may be asked for the same field as
                // "City" and "CITY".
                if (!m_fieldNames.contains(token.text, Qt::CaseInsensitive))
                    m_fieldNames.append(token.text);
                return node;
            }
        case Tok::End:
            raiseAt(token.position, QStringLiteral("unexpected end of expression"));
        default:
            raiseAt(token.position,
                    QStringLiteral("value expected, found '%1'").arg(describe(token)));
        }
    }

    // Expects the opening bracket to be the next token, which parsePrimary() has checked. The
    // field list is not touched, as the function's name is no field.
    std::unique_ptr<Node> parseCall(const Token &name)
    {
        const FunctionInfo *info = nullptr;
        for (const FunctionInfo &candidate : Functions) {
            if (name.text.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0)
                info = &candidate;
        }
        if (!info)
            raiseAt(name.position, QStringLiteral("unknown function '%1'").arg(name.text));
        auto node = make(Node::Call, name.position);
        node->function = info->function;
        take(); // (
        if (peek().kind != Tok::RParen) {
            node->args.push_back(parseAdditive());
            // SUBSTRING(Name FROM 2 FOR 3) fills args exactly as SUBSTRING(Name, 2, 3) does, so
            // evaluation sees no difference. FROM and FOR are keywords at this spot only.
            if (info->function == Function::Substring && isKeyword(peek(), "FROM")) {
                take();
                node->args.push_back(parseAdditive());
                if (isKeyword(peek(), "FOR")) {
                    take();
                    node->args.push_back(parseAdditive());
                }
            } else {
                while (peek().kind == Tok::Comma) {
                    take();
                    node->args.push_back(parseAdditive());
                }
            }
        }
        expect(Tok::RParen, "')'");
        const int count = int(node->args.size());
        // Checked while parsing so that call() may read its required arguments without testing the
        // size. SUBSTRING(Name) fails here with "takes 2 to 3".
        if (count < info->minArgs || count > info->maxArgs) {
            const QString expected =
                info->minArgs == info->maxArgs
                    ? QString::number(info->minArgs)
                    : QStringLiteral("%1 to %2").arg(info->minArgs).arg(info->maxArgs);
            raiseAt(
                name.position,
                QStringLiteral("%1 takes %2 argument(s)").arg(QLatin1String(info->name), expected));
        }
        for (auto &arg : node->args)
            prepareLiteralDate(*arg);
        return node;
    }

    std::vector<Token> m_tokens;
    std::size_t m_index = 0;
    int m_options;
    // Belongs to the caller and is filled during parsing, so it has to outlive the parser.
    QStringList &m_fieldNames;
};

// ---------------------------------------------------------------------------------------------
// Evaluation

enum class Truth { False, True, Unknown };

// Lives for a single matches() call. It keeps references to the caller's value callback and clock,
// and caches the current time, so it must not outlive the first two or be reused where time should
// move on.
class Evaluator
{
public:
    Evaluator(const std::function<QVariant(const QString &)> &value, int options,
              const std::function<QDateTime()> &clock)
        : m_value(value),
          m_sensitivity((options & FilterExpression::CaseInsensitive) ? Qt::CaseInsensitive
                                                                      : Qt::CaseSensitive),
          m_clock(clock)
    {
    }

    // Result of a node as a condition. Unknown comes from NULL operands and passes through NOT
    // unchanged, so neither a condition on NULL nor its opposite matches.
    Truth truth(const Node &node)
    {
        switch (node.kind) {
        case Node::Not: {
            const Truth t = truth(*node.args[0]);
            return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
        }
        case Node::And: {
            const Truth a = truth(*node.args[0]);
            // False settles the AND, and the right side is then not evaluated: its fields are not
            // fetched and it cannot raise. An Unknown left side does not settle it, as False on
            // the right would still win.
            if (a == Truth::False)
                return a;
            const Truth b = truth(*node.args[1]);
            if (b == Truth::False)
                return b;
            return a == Truth::True && b == Truth::True ? Truth::True : Truth::Unknown;
        }
        case Node::Or: {
            const Truth a = truth(*node.args[0]);
            // The mirror image of AND: True settles it at once, while Unknown still needs the
            // right side, which may turn it into True.
            if (a == Truth::True)
                return a;
            const Truth b = truth(*node.args[1]);
            if (b == Truth::True)
                return b;
            return a == Truth::False && b == Truth::False ? Truth::False : Truth::Unknown;
        }
        case Node::Compare:
            return compareNode(node);
        case Node::IsNull: {
            // The one test that answers True or False for NULL, which makes it the way to select
            // such records.
            const bool isNull = eval(*node.args[0]).isNull();
            return isNull != node.negated ? Truth::True : Truth::False;
        }
        case Node::Like: {
            const Value text = eval(*node.args[0]);
            const Value pattern = eval(*node.args[1]);
            if (text.isNull() || pattern.isNull())
                return Truth::Unknown;
            // Numbers and dates are matched by their toText() form, so a date can be tested with
            // LIKE '01/%'.
            const bool hit = like(toText(text), toText(pattern));
            return hit != node.negated ? Truth::True : Truth::False;
        }
        case Node::In: {
            const Value left = eval(*node.args[0]);
            if (left.isNull())
                return Truth::Unknown;
            bool sawNull = false;
            for (std::size_t i = 1; i < node.args.size(); ++i) {
                const std::optional<int> order = compare(left, *node.args[i], node.position);
                // A NULL item does not end the search, because a later item may still be equal. 5
                // IN (NULL, 5) is True.
                if (!order)
                    sawNull = true;
                else if (*order == 0)
                    return node.negated ? Truth::False : Truth::True;
            }
            // With no match, a NULL in the list leaves the answer open: 5 IN (1, NULL) and 5 NOT
            // IN (1, NULL) are both Unknown.
            if (sawNull)
                return Truth::Unknown;
            return node.negated ? Truth::True : Truth::False;
        }
        default: {
            // A value used as a condition has to be Boolean, NULL or text such as 'Y' or 'False'.
            // Numbers raise an error, even 1 and 0.
            const Value v = eval(node);
            switch (v.kind) {
            case Value::Null:
                return Truth::Unknown;
            case Value::Bool:
                return v.b ? Truth::True : Truth::False;
            case Value::Str: {
                const std::optional<bool> b = parseBool(v.s);
                if (b)
                    return *b ? Truth::True : Truth::False;
                break;
            }
            default:
                break;
            }
            raiseAt(node.position, QStringLiteral("'%1' is not a condition").arg(toText(v)));
        }
        }
    }

private:
    // Result of a node as a value. NULL operands give NULL in arithmetic and negation instead of
    // an error.
    Value eval(const Node &node)
    {
        switch (node.kind) {
        case Node::Literal:
            return node.literal;
        case Node::Field:
            return fromVariant(m_value(node.name));
        case Node::Arith:
            return arith(node);
        case Node::Negate: {
            Value v = eval(*node.args[0]);
            if (v.isNull())
                return v;
            if (v.kind == Value::Str) {
                // Text that reads as a number can be negated: '5' becomes the integer -5.
                const std::optional<Value> n = parseNumber(v.s);
                if (!n)
                    raiseAt(node.position, QStringLiteral("'%1' is not a number").arg(v.s));
                v = *n;
            }
            if (v.kind == Value::Int)
                v.i = -v.i;
            else if (v.kind == Value::Dec)
                v.dec = -v.dec;
            else if (v.kind == Value::Dbl)
                v.dbl = -v.dbl;
            else
                raiseAt(node.position, QStringLiteral("number expected"));
            return v;
        }
        case Node::Call:
            return call(node);
        default: {
            // Conditions used as values go to truth(), while truth() sends value nodes here. The
            // two switches split the node kinds between them; a kind handled by neither would
            // bounce back and forth without end.
            const Truth t = truth(node);
            return t == Truth::Unknown ? Value() : Value::ofBool(t == Truth::True);
        }
        }
    }

    // The value of a literal operand as the other side needs it: a quoted date against a date.
    Value operand(const Node &node, const Value &other)
    {
        // Against anything but a date, the literal stays text. '01/02/2024' compared with a text
        // field is thus matched character by character.
        if (node.kind == Node::Literal && node.literalAsDate && other.isTemporal())
            return *node.literalAsDate;
        return eval(node);
    }

    std::optional<int> compare(const Value &left, const Node &rightNode, int position)
    {
        return compareValues(left, operand(rightNode, left), position);
    }

    // Gives a negative, zero or positive order, or nothing when either side is NULL. The tests run
    // from like kinds to mixed ones, and each later branch counts on the earlier ones having
    // returned or raised.
    std::optional<int> compareValues(const Value &a, const Value &b, int position)
    {
        if (a.isNull() || b.isNull())
            return std::nullopt;
        if (a.isNumber() && b.isNumber())
            return compareNumbers(a, b);
        // sign() reduces the result of QString::compare(), whose size has no meaning, to -1, 0 or
        // 1.
        if (a.kind == Value::Str && b.kind == Value::Str)
            return sign(QString::compare(a.s, b.s, m_sensitivity), 0);
        if (a.isTemporal() && b.isTemporal()) {
            if (a.kind == Value::Date && b.kind == Value::Date)
                return sign(a.date.toJulianDay(), b.date.toJulianDay());
            // At least one side has a time here, so a plain date counts as midnight. A field
            // holding 01/15/2024 10:30 is greater than '01/15/2024', not equal to it.
            const QDateTime x = asDateTime(a), y = asDateTime(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        if (a.isTemporal() || b.isTemporal()) {
            const Value &text = a.isTemporal() ? b : a;
            if (text.kind == Value::Str) {
                const std::optional<Value> date = parseDate(text.s);
                if (!date)
                    raiseAt(position, QStringLiteral("'%1' is not a valid date").arg(text.s));
                // Now both sides are temporal, so the second call ends in the branch above. The
                // operands keep their order, so the sign needs no reversal.
                return a.isTemporal() ? compareValues(a, *date, position)
                                      : compareValues(*date, b, position);
            }
            raiseAt(position,
                    QStringLiteral("cannot compare '%1' with '%2'").arg(toText(a), toText(b)));
        }
        if (a.kind == Value::Bool || b.kind == Value::Bool) {
            // Any nonzero Int is True. Other kinds must read as a yes or no word through
            // parseBool(), so the text 'Y' works and 'maybe' raises. False orders before True.
            auto asBool = [&](const Value &v) -> bool {
                if (v.kind == Value::Bool)
                    return v.b;
                if (v.kind == Value::Int)
                    return v.i != 0;
                const std::optional<bool> parsed = parseBool(toText(v));
                if (!parsed)
                    raiseAt(position, QStringLiteral("'%1' is not a Boolean value").arg(toText(v)));
                return *parsed;
            };
            return sign(int(asBool(a)), int(asBool(b)));
        }
        // A number against text: numerically when the text reads as a number.
        const Value &text = a.kind == Value::Str ? a : b;
        // '10' against 9 compares as 10 > 9; as text, "10" would come before "9".
        if (const std::optional<Value> number = parseNumber(text.s)) {
            return a.kind == Value::Str ? compareNumbers(*number, b) : compareNumbers(a, *number);
        }
        // Reached when the text is no number, so 7 against 'abc' is settled as "7" against "abc"
        // and raises nothing.
        return sign(QString::compare(toText(a), toText(b), m_sensitivity), 0);
    }

    Truth compareNode(const Node &node)
    {
        // The prefix is tested on the value's text, so a partial compare works on numbers too: 125
        // = '12*' is True.
        if (node.prefix) {
            const Value v = eval(*node.args[0]);
            if (v.isNull())
                return Truth::Unknown;
            return toText(v).startsWith(*node.prefix, m_sensitivity) ? Truth::True : Truth::False;
        }
        const Node &leftNode = *node.args[0];
        const Node &rightNode = *node.args[1];
        // A quoted literal on the left meets the right-hand value as the right-hand one would.
        Value left;
        Value right;
        // The right side has to be known before it is clear whether the literal on the left should
        // be a date or text. Only the order of evaluation changes; left and right stay in place
        // for the comparison below.
        if (leftNode.kind == Node::Literal && leftNode.literalAsDate) {
            right = eval(rightNode);
            left = operand(leftNode, right);
        } else {
            left = eval(leftNode);
            right = operand(rightNode, left);
        }
        const std::optional<int> order = compareValues(left, right, node.position);
        // A NULL on either side makes all six operators Unknown, "<>" included.
        if (!order)
            return Truth::Unknown;
        bool result = false;
        switch (node.op) {
        case Tok::Eq:
            result = *order == 0;
            break;
        case Tok::Ne:
            result = *order != 0;
            break;
        case Tok::Lt:
            result = *order < 0;
            break;
        case Tok::Gt:
            result = *order > 0;
            break;
        case Tok::Le:
            result = *order <= 0;
            break;
        case Tok::Ge:
            result = *order >= 0;
            break;
        default:
            break;
        }
        return result ? Truth::True : Truth::False;
    }

    // `%` any run, `_` one character; the last `%` is the backtracking point.
    bool like(const QString &text, const QString &pattern) const
    {
        // `t` and `p` walk text and pattern. starP is the place after the last '%', or -1 before
        // the first, and starT is where the text covered by that '%' currently ends.
        qsizetype t = 0, p = 0, starP = -1, starT = 0;
        const bool fold = m_sensitivity == Qt::CaseInsensitive;
        auto same = [fold](QChar a, QChar b) {
            return a == b || (fold && a.toCaseFolded() == b.toCaseFolded());
        };
        while (t < text.size()) {
            // Tested before the literal match, so that '%' in the pattern is a wildcard even when
            // the text has a '%' at this place. It starts out covering nothing.
            if (p < pattern.size() && pattern.at(p) == u'%') {
                starP = ++p;
                starT = t;
            } else if (p < pattern.size() &&
                       (pattern.at(p) == u'_' || same(pattern.at(p), text.at(t)))) {
                ++p;
                ++t;
            } else if (starP >= 0) {
                // On a mismatch the last '%' takes in one more character and the rest is tried
                // again. For "abcbd" and 'a%bd', the first "b" is followed by "c", so '%' grows to
                // "bc" and "bd" then fits.
                p = starP;
                t = ++starT;
            } else {
                return false;
            }
        }
        // The text is used up, and what remains of the pattern may only be '%', which can match
        // nothing.
        while (p < pattern.size() && pattern.at(p) == u'%')
            ++p;
        return p == pattern.size();
    }

    // Accepts numbers and numeric text. Booleans, dates and NULL raise an error, so callers that
    // want NULL to pass through must test for it first.
    Value number(const Value &v, int position)
    {
        if (v.isNumber())
            return v;
        if (v.kind == Value::Str) {
            if (const std::optional<Value> n = parseNumber(v.s))
                return *n;
        }
        raiseAt(position, QStringLiteral("'%1' is not a number").arg(toText(v)));
    }

    Value arith(const Node &node)
    {
        const Value a = eval(*node.args[0]);
        const Value b = eval(*node.args[1]);
        // Applies to all operators, `||` included: joining text with NULL gives NULL, not the
        // text.
        if (a.isNull() || b.isNull())
            return Value();
        // "+" joins only when both sides are text: '1' + '2' is '12', but '1' + 2 is 3. `||` joins
        // whatever it gets by way of toText().
        if (node.op == Tok::Concat ||
            (node.op == Tok::Plus && a.kind == Value::Str && b.kind == Value::Str))
            return Value::ofString(toText(a) + toText(b));
        const Value x = number(a, node.position);
        const Value y = number(b, node.position);
        try {
            // One double operand takes the whole operation to double, giving up the exactness of
            // the other side.
            if (x.kind == Value::Dbl || y.kind == Value::Dbl) {
                auto d = [](const Value &v) {
                    return v.kind == Value::Dbl   ? v.dbl
                           : v.kind == Value::Int ? double(v.i)
                                                  : v.dec.toDouble();
                };
                switch (node.op) {
                case Tok::Plus:
                    return Value::ofDouble(d(x) + d(y));
                case Tok::Minus:
                    return Value::ofDouble(d(x) - d(y));
                case Tok::Star:
                    return Value::ofDouble(d(x) * d(y));
                // Only division is left here, since `||` has returned above.
                default:
                    if (d(y) == 0.0)
                        raiseAt(node.position, QStringLiteral("division by zero"));
                    return Value::ofDouble(d(x) / d(y));
                }
            }
            // Division is kept out of the integer branch and done in fixed point, where 7 / 2 need
            // not be cut to a whole number.
            if (x.kind == Value::Int && y.kind == Value::Int && node.op != Tok::Slash) {
                qint64 r = 0;
                const bool overflow = node.op == Tok::Plus ? __builtin_add_overflow(x.i, y.i, &r)
                                      : node.op == Tok::Minus
                                          ? __builtin_sub_overflow(x.i, y.i, &r)
                                          : __builtin_mul_overflow(x.i, y.i, &r);
                // On overflow the wrapped result is dropped and the fixed-point code below takes
                // the operands instead.
                if (!overflow)
                    return Value::ofInt(r);
            }
            auto dec = [&](const Value &v) {
                if (v.kind == Value::Dec)
                    return v.dec;
                // Checked before scaling, because v.i * Factor would otherwise overflow 64 bits.
                // Only Int and Dec get this far, so v.i is valid when the kind is not Dec.
                if (v.i > std::numeric_limits<qint64>::max() / Decimal::Factor ||
                    v.i < std::numeric_limits<qint64>::min() / Decimal::Factor)
                    raiseAt(node.position, QStringLiteral("numeric overflow"));
                return Decimal::fromRaw(v.i * Decimal::Factor);
            };
            switch (node.op) {
            case Tok::Plus:
                return Value::ofDec(dec(x) + dec(y));
            case Tok::Minus:
                return Value::ofDec(dec(x) - dec(y));
            case Tok::Star:
                return Value::ofDec(dec(x) * dec(y));
            default:
                if (dec(y).isZero())
                    raiseAt(node.position, QStringLiteral("division by zero"));
                return Value::ofDec(dec(x) / dec(y));
            }
        } catch (const EConvertError &e) {
            // Gives an EConvertError from the arithmetic above the operator's position, in the
            // same form as other filter errors.
            raiseAt(node.position, e.Message());
        }
    }

    // Reads an argument as a date or date and time, parsing text when needed. NULL is handed back
    // for the caller to test; a number or Boolean raises an error at the argument, not at the
    // function name.
    Value temporal(const Node &node, std::size_t index)
    {
        const Value v = eval(*node.args[index]);
        if (v.isNull() || v.isTemporal())
            return v;
        if (v.kind == Value::Str) {
            if (const std::optional<Value> date = parseDate(v.s))
                return *date;
        }
        raiseAt(node.args[index]->position,
                QStringLiteral("'%1' is not a valid date").arg(toText(v)));
    }

    // Drops any fraction toward zero, so 2.9 counts as 2 and -2.9 as -2. A NULL argument raises
    // here, as number() does not accept it.
    qint64 integer(const Node &node, std::size_t index)
    {
        const Value v = number(eval(*node.args[index]), node.args[index]->position);
        if (v.kind == Value::Int)
            return v.i;
        if (v.kind == Value::Dec)
            return v.dec.raw() / Decimal::Factor;
        return qint64(v.dbl);
    }

    Value call(const Node &node)
    {
        switch (node.function) {
        case Function::GetDate:
            return Value::ofDateTime(now());
        case Function::DateOf: {
            // DATE() without an argument is today's date; with one, it strips the time, which lets
            // DATE(Created) = '01/15/2024' find records from any hour of that day.
            if (node.args.empty())
                return Value::ofDate(now().date());
            const Value v = temporal(node, 0);
            if (v.isNull())
                return v;
            return Value::ofDate(v.kind == Value::Date ? v.date : v.dateTime.date());
        }
        case Function::Year:
        case Function::Month:
        case Function::Day:
        case Function::Hour:
        case Function::Minute:
        case Function::Second: {
            const Value v = temporal(node, 0);
            if (v.isNull())
                return v;
            // Makes the time functions work on plain dates too: HOUR() of one is 0.
            const QDateTime t = asDateTime(v);
            switch (node.function) {
            case Function::Year:
                return Value::ofInt(t.date().year());
            case Function::Month:
                return Value::ofInt(t.date().month());
            case Function::Day:
                return Value::ofInt(t.date().day());
            case Function::Hour:
                return Value::ofInt(t.time().hour());
            case Function::Minute:
                return Value::ofInt(t.time().minute());
            default:
                return Value::ofInt(t.time().second());
            }
        }
        default:
            break;
        }

        // The remaining functions all take text as their first argument and give NULL for NULL.
        // Other kinds are converted, so UPPER(TRUE) is "TRUE".
        const Value v = eval(*node.args[0]);
        if (v.isNull())
            return v;
        const QString s = toText(v);
        switch (node.function) {
        case Function::Upper:
            return Value::ofString(s.toUpper());
        case Function::Lower:
            return Value::ofString(s.toLower());
        case Function::Substring: {
            // Positions count from 1 in the filter and from 0 in QString. A missing length means
            // the size of the whole text, and mid() stops at the end of the text by itself.
            const qint64 from = integer(node, 1);
            const qint64 length = node.args.size() > 2 ? integer(node, 2) : s.size();
            qint64 start = from - 1;
            qint64 count = length;
            // Places before the first character use up part of the length: SUBSTRING('abcdef', 0,
            // 3) has start -1, so the count drops to 2 and the result is "ab".
            if (start < 0) {
                count += start;
                start = 0;
            }
            // A count used up entirely, or a start beyond the text, gives empty text and no error.
            if (count <= 0 || start >= s.size())
                return Value::ofString(QString());
            return Value::ofString(s.mid(start, count));
        }
        case Function::Trim:
        case Function::TrimLeft:
        case Function::TrimRight: {
            // A null character means "strip white space". It stays that way when the second
            // argument is absent, NULL or empty.
            QChar strip;
            if (node.args.size() > 1) {
                const Value c = eval(*node.args[1]);
                const QString t = toText(c);
                if (!t.isEmpty())
                    strip = t.at(0);
            }
            auto drop = [&](QChar c) { return strip.isNull() ? c.isSpace() : c == strip; };
            qsizetype first = 0, last = s.size();
            if (node.function != Function::TrimRight) {
                // The test against `last` guards text made up wholly of stripped characters:
                // `first` meets `last`, the second loop has nothing to do and the result is empty.
                while (first < last && drop(s.at(first)))
                    ++first;
            }
            if (node.function != Function::TrimLeft) {
                while (last > first && drop(s.at(last - 1)))
                    --last;
            }
            return Value::ofString(s.mid(first, last - first));
        }
        default:
            return Value();
        }
    }

    QDateTime now()
    {
        // Fetched on first use and then kept, so that every GETDATE() and DATE() in one evaluation
        // sees the same moment, even across midnight.
        if (!m_now.isValid())
            m_now = m_clock ? m_clock() : QDateTime::currentDateTime();
        return m_now;
    }

    const std::function<QVariant(const QString &)> &m_value;
    Qt::CaseSensitivity m_sensitivity;
    const std::function<QDateTime()> &m_clock;
    // Invalid until now() is first called, which is how that method tells that the clock has not
    // been read yet.
    QDateTime m_now;
};

} // namespace dataset::filter

using namespace dataset::filter;

// Holds what outlives parsing: the tree, the options it was built with and the field list. The
// tree depends on the options, because partial compares are decided while parsing.
struct FilterExpression::Private
{
    QString text;
    int options = 0;
    std::unique_ptr<Node> root;
    QStringList fieldNames;
    // While empty, the evaluator uses the system time.
    std::function<QDateTime()> clock;
};

// Raises an exception for invalid text, so an object that was built has a complete tree and
// matches() need not test for a missing root.
FilterExpression::FilterExpression(const QString &text, int options) : d(new Private)
{
    d->text = text;
    d->options = options;
    // The temporary parser writes straight into d->fieldNames, which is why that list is passed by
    // reference and belongs to `d`.
    d->root = Parser(text, options, d->fieldNames).parse();
}

// These are defaulted here, below the definition of Private, so that code which destroys or moves
// `d` can see the complete type.
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&other) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&other) noexcept = default;

const QString &FilterExpression::text() const
{
    return d->text;
}

int FilterExpression::options() const
{
    return d->options;
}

// Collected while parsing, in order of first appearance. It therefore includes fields that a given
// evaluation may skip because AND or OR was settled early.
QStringList FilterExpression::fieldNames() const
{
    return d->fieldNames;
}

// Calls `value` for a field each time evaluation reaches it, so possibly several times or not at
// all. Unknown counts as no match, and data that cannot be converted, such as text that is no date
// against a date field, raises an exception.
bool FilterExpression::matches(const std::function<QVariant(const QString &)> &value) const
{
    Evaluator evaluator(value, d->options, d->clock);
    return evaluator.truth(*d->root) == Truth::True;
}

// Replaces the time source for later matches() calls, for example with a fixed time to get
// repeatable results. An empty function brings back the system time.
void FilterExpression::setClock(std::function<QDateTime()> clock)
{
    d->clock = std::move(clock);
}
