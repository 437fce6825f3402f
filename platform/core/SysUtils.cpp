/*
 * Converts between text and the program's values: dates, times, numbers, encoded bytes, file names
 * and plain strings. Date output splits a TDateTime into DateTimeParts and walks the format once,
 * calling itself for nested formats; date input moves a Scanner over the text through scanDate and
 * scanTime. Number output turns a value into DecimalDigits, picks a format section, rounds, then
 * fills that section's placeholders. The Try functions write their result only on success, and the
 * matching StrTo functions throw EConvertError or return a default.
 */
#include "platform/core/SysUtils.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

// The code below reads separators, names and formats from the settings argument it is given and
// does not name this object itself, so a caller can format with its own settings.
TFormatSettings FormatSettings;

namespace {

// In these messages %1 takes the rejected text exactly as the caller passed it, before any
// trimming or change of separator.
const char *const InvalidDateMessage = "'%1' is not a valid date";
const char *const InvalidTimeMessage = "'%1' is not a valid time";
const char *const InvalidDateTimeMessage = "'%1' is not a valid date and time";
const char *const InvalidIntegerMessage = "'%1' is not a valid integer value";
const char *const InvalidFloatMessage = "'%1' is not a valid floating point value";

// ---- Windows-1252 ----------------------------------------------------------------------------

// 0x80..0x9F; zero marks the five bytes the code page leaves undefined.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Each byte becomes exactly one QChar, so the result can be sized first and filled in place. An
// undefined byte becomes U+FFFD, which append1252 writes as '?', so it does not survive a round
// trip.
QString decode1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        // Where char is signed, byte 0xE9 is -23; without the cast it would miss the table test
        // and end up as U+FFE9.
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b < 0xA0) {
            const char16_t mapped = Cp1252High[b - 0x80];
            *out++ = QChar(mapped ? mapped : char16_t(0xFFFD));
        } else {
            *out++ = QChar(char16_t(b));
        }
    }
    return text;
}

/// Appends `text` in Windows-1252, a character at a time: for text with characters beyond
/// Latin-1's one-byte range.
void append1252(QByteArray &bytes, QStringView text)
{
    // A UTF-16 unit yields at most one byte here, so this room is enough for the whole loop.
    bytes.reserve(bytes.size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // U+0080 to U+009F are left out because bytes of those values stand for other characters,
        // or for none, in the code page. They match no table entry and become '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes.append(char(c));
            continue;
        }
        char mapped = '?';
        for (int j = 0; j < 32; ++j) {
            if (Cp1252High[j] == c && c != 0) {
                mapped = char(0x80 + j);
                break;
            }
        }
        // A surrogate pair is one character and becomes one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
        bytes.append(mapped);
    }
}

// ---- Date formatting -------------------------------------------------------------------------

/// Appends `value` padded with zeros to `digits` digits, as arg(value, digits, 10, '0') writes
/// it, without the formatting machinery: a date or time of a row is formatted for every value
/// an edit keeps as text.
void appendNumber(QString &out, int value, int digits)
{
    // The digit loop below needs a non-negative value, since % on a negative int gives a negative
    // remainder.
    if (value < 0) {
        out += QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
        return;
    }
    // An int has at most ten digits, so sixteen places are enough; the padding loop also stops at
    // the end of the buffer.
    char16_t buffer[16];
    int length = 0;
    // Digits come out lowest first and are reversed afterwards. The do loop gives zero its one
    // digit. Value 5 with two digits is stored as 5, 0 and reversed to 05.
    do {
        buffer[length++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length < digits && length < int(std::size(buffer)))
        buffer[length++] = u'0';
    std::reverse(buffer, buffer + length);
    out.append(reinterpret_cast<const QChar *>(buffer), length);
}

// Compares through a view, without copying the rest of the format. A remainder shorter than the
// word does not match.
bool startsWithIgnoringCase(const QString &format, qsizetype at, QLatin1StringView word)
{
    return QStringView(format).mid(at).startsWith(word, Qt::CaseInsensitive);
}

// A date and time split into the fields that the format letters print. dayOfWeek runs from 1 for
// Sunday to 7 for Saturday, so dayOfWeek - 1 indexes the day names, as month - 1 does the month
// names.
struct DateTimeParts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0, dayOfWeek = 1;
};

// Each turn of the loop handles one token, appends its text to out and moves on by count, the
// number of format characters the token took. Format letters work in either case, and a character
// without a meaning is copied. Nested formats are expanded by a recursive call with the same parts
// and a depth one higher.
void appendFormatted(QString &out, const QString &format, const DateTimeParts &parts,
                     const TFormatSettings &settings, int depth)
{
    // The nested formats (c, t, ddddd) cannot reasonably refer to themselves more than twice.
    if (depth > 2)
        return;
    QChar lastToken = u' ';
    // Stays set once an am/pm marker has been passed, so an hour written after the marker uses the
    // 12-hour clock too.
    bool use12Hour = false;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar starter = format.at(i);
        QChar token = starter.toUpper();
        if (token >= u'A' && token <= u'Z') {
            // M after an hour means minutes. Separators and quoted text between them do not
            // matter, because only unquoted letters set lastToken. In yyyy-mm-dd hh:mm the first
            // mm follows Y and prints the month, the second follows H and prints the minutes. The
            // token becomes N, so a further M is a month again.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        qsizetype count = 1;
        // Extends count over a run of the same character in the same case, so MMmm is two tokens.
        auto takeCount = [&] {
            while (i + count < n && format.at(i + count) == starter)
                ++count;
        };
        switch (token.unicode()) {
        case u'Y':
            takeCount();
            // One or two letters give the last two digits of the year, three or more give four:
            // 2007 prints as 07 or 2007.
            if (count <= 2)
                appendNumber(out, parts.year % 100, 2);
            else
                appendNumber(out, parts.year, 4);
            break;
        case u'M':
            takeCount();
            // March prints as 3 for m and 03 for mm. For the names, value() gives an empty string
            // when the index is outside the list, so a month of 0 adds nothing.
            if (count <= 2)
                appendNumber(out, parts.month, int(count));
            else if (count == 3)
                out += settings.ShortMonthNames.value(parts.month - 1);
            else
                out += settings.LongMonthNames.value(parts.month - 1);
            break;
        case u'D':
            takeCount();
            // Up to two letters give the day number, three or four its name, five the short date
            // format, and six or more the long one.
            if (count <= 2)
                appendNumber(out, parts.day, int(count));
            else if (count == 3)
                out += settings.ShortDayNames.value(parts.dayOfWeek - 1);
            else if (count == 4)
                out += settings.LongDayNames.value(parts.dayOfWeek - 1);
            else if (count == 5)
                appendFormatted(out, settings.ShortDateFormat, parts, settings, depth + 1);
            else
                appendFormatted(out, settings.LongDateFormat, parts, settings, depth + 1);
            break;
        case u'H': {
            takeCount();
            // A 12-hour clock when the next am/pm marker comes before the next hour.
            bool inQuotes = false;
            // The hour is written before its marker is reached, so the loop looks ahead, past
            // quoted text, to the next a or h. In h:nn am/pm it meets the marker and 15 prints as
            // 3; in hh:nn hh am/pm the first hour stops at the second h and keeps the 24-hour
            // clock.
            bool twelve = use12Hour;
            for (qsizetype p = i + count; p < n; ++p) {
                const QChar c = format.at(p);
                if (c == u'\'' || c == u'"') {
                    inQuotes = !inQuotes;
                } else if (!inQuotes && (c == u'a' || c == u'A')) {
                    // An a that starts none of the three markers, such as a day name token, ends
                    // the search without choosing the 12-hour clock.
                    twelve = twelve ||
                             startsWithIgnoringCase(format, p, QLatin1StringView("am/pm")) ||
                             startsWithIgnoringCase(format, p, QLatin1StringView("a/p")) ||
                             startsWithIgnoringCase(format, p, QLatin1StringView("ampm"));
                    break;
                } else if (!inQuotes && (c == u'h' || c == u'H')) {
                    break;
                }
            }
            int hour = parts.hour;
            // Midnight and noon both show as 12: hour 0 becomes 12, 12 stays, and 13 becomes 1.
            if (twelve)
                hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
            appendNumber(out, hour, count > 2 ? 2 : int(count));
            break;
        }
        case u'N':
            takeCount();
            appendNumber(out, parts.minute, count > 2 ? 2 : int(count));
            break;
        case u'S':
            takeCount();
            appendNumber(out, parts.second, count > 2 ? 2 : int(count));
            break;
        case u'Z':
            takeCount();
            // Seven milliseconds print as 7 for z and as 007 for zz or longer.
            appendNumber(out, parts.msec, count <= 1 ? 1 : 3);
            break;
        case u'T':
            takeCount();
            // One t nests the short time format, two or more the long one.
            appendFormatted(out, count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat,
                            parts, settings, depth + 1);
            break;
        case u'C':
            takeCount();
            appendFormatted(out, settings.ShortDateFormat, parts, settings, depth + 1);
            // At midnight the time is left out, so a pure date prints without zeros behind it.
            // Milliseconds do not count in this test.
            if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) {
                out += u' ';
                appendFormatted(out, settings.LongTimeFormat, parts, settings, depth + 1);
            }
            break;
        // The test for aaaa has to come before the one for aaa, which is its prefix. An a that
        // starts no known word is copied as text, with count still 1.
        case u'A': {
            const bool pm = parts.hour >= 12;
            if (startsWithIgnoringCase(format, i, QLatin1StringView("am/pm"))) {
                // The marker keeps the case it was written in.
                out += format.mid(pm ? i + 3 : i, 2);
                // The whole marker is consumed whichever half was printed; am starts at offset 0
                // and pm at offset 3.
                count = 5;
                use12Hour = true;
            } else if (startsWithIgnoringCase(format, i, QLatin1StringView("a/p"))) {
                out += format.at(pm ? i + 2 : i);
                count = 3;
                use12Hour = true;
            } else if (startsWithIgnoringCase(format, i, QLatin1StringView("ampm"))) {
                out += pm ? settings.TimePMString : settings.TimeAMString;
                count = 4;
                use12Hour = true;
            } else if (startsWithIgnoringCase(format, i, QLatin1StringView("aaaa"))) {
                out += settings.LongDayNames.value(parts.dayOfWeek - 1);
                count = 4;
            } else if (startsWithIgnoringCase(format, i, QLatin1StringView("aaa"))) {
                out += settings.ShortDayNames.value(parts.dayOfWeek - 1);
                count = 3;
            } else {
                out += starter;
            }
            break;
        }
        case u'/':
            // The slash and colon of a format stand for the configured separators, so a literal
            // one has to be quoted.
            out += settings.DateSeparator;
            break;
        case u':':
            out += settings.TimeSeparator;
            break;
        case u'\'':
        case u'"': {
            // Quoted text runs to the next quote of the same kind, so the other kind can appear
            // inside it. With no closing quote the rest of the format is text, and count reaches
            // the end of the loop.
            const qsizetype close = format.indexOf(starter, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += QStringView(format).mid(i + 1, end - i - 1);
            count = (close < 0 ? n : close + 1) - i;
            break;
        }
        default:
            out += starter;
            break;
        }
        i += count;
    }
}

DateTimeParts partsOf(TDateTime value)
{
    DateTimeParts parts;
    // One conversion for the date and one for the time, as toDate and toTime make them.
    const QDate date = value.toDate();
    const int msecs = value.toTime().msecsSinceStartOfDay();
    date.getDate(&parts.year, &parts.month, &parts.day);
    // QDate counts Monday = 1 ... Sunday = 7; the class library Sunday = 1.
    parts.dayOfWeek = date.dayOfWeek() % 7 + 1;
    // The time is one count of milliseconds since midnight: 45296789 gives 12 hours, 34 minutes,
    // 56 seconds and 789 milliseconds.
    parts.hour = msecs / 3600000;
    parts.minute = msecs / 60000 % 60;
    parts.second = msecs / 1000 % 60;
    parts.msec = msecs % 1000;
    return parts;
}

// ---- Date parsing ----------------------------------------------------------------------------

class Scanner
{
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the scanner.
    explicit Scanner(const QString &text) : m_text(text) {}

    // Control characters count as blanks too, so tabs and line breaks are skipped like spaces.
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).unicode() <= u' ')
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype position() const { return m_pos; }
    // Lets a caller go back after a failed attempt, since the reading methods skip blanks even
    // when they then return false.
    void reset(qsizetype pos) { m_pos = pos; }

    // Reads at most nine digits; 999999999 fits an int, so the sum cannot overflow. A tenth digit
    // stays unread for the caller's next check. The digit count is handed back because the value
    // alone cannot tell 05 from 5, which matters for short years and fractions of a second.
    bool number(int &value, int &digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (m_pos < m_text.size() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9' &&
               digits < 9) {
            value = value * 10 + (m_text.at(m_pos).unicode() - u'0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }
    // Leaves the position at the first non-blank when the character differs, so another one can be
    // tried there.
    bool character(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool word(const QString &w)
    {
        skipBlanks();
        // An empty word has to be refused: any text starts with it, so an empty AM string in the
        // settings would match at once.
        if (!w.isEmpty() && QStringView(m_text).mid(m_pos).startsWith(w, Qt::CaseInsensitive)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

enum class DateOrder { MDY, DMY, YMD };

// The first of the letters D, M and Y in the short date format decides: dd/mm/yyyy gives DMY and
// yyyy-mm-dd gives YMD. A format that starts with M, or has none of these letters, gives MDY.
DateOrder dateOrder(const QString &shortDateFormat)
{
    QString letters;
    for (const QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !letters.contains(u))
            letters += u;
    }
    if (letters.startsWith(u'D'))
        return DateOrder::DMY;
    if (letters.startsWith(u'Y'))
        return DateOrder::YMD;
    return DateOrder::MDY;
}

// Reads two or three numbers joined by the date separator and leaves the scanner behind them, so
// that a time can follow. value is set only for a date that exists. After a failure the scanner
// may have moved, and a caller that wants to try something else must reset it.
bool scanDate(Scanner &scanner, const TFormatSettings &settings, TDateTime &value)
{
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    if (!scanner.number(numbers[0], digits[0]) || !scanner.character(settings.DateSeparator) ||
        !scanner.number(numbers[1], digits[1]))
        return false;
    int count = 2;
    const qsizetype afterTwo = scanner.position();
    if (scanner.character(settings.DateSeparator)) {
        // A separator with no number after it is given back, so the caller finds it as left-over
        // text.
        if (scanner.number(numbers[2], digits[2]))
            count = 3;
        else
            scanner.reset(afterTwo);
    }
    // The clock only when the text has no year: reading it costs a time zone look-up.
    int year = count == 2 ? Now().toDate().year() : 0;
    int month = 0;
    int day = 0;
    int yearDigits = 4;
    const DateOrder order = dateOrder(settings.ShortDateFormat);
    if (count == 2) {
        // With two numbers only the order of day and month matters; MDY and YMD both put the month
        // first.
        month = order == DateOrder::DMY ? numbers[1] : numbers[0];
        day = order == DateOrder::DMY ? numbers[0] : numbers[1];
    } else {
        switch (order) {
        case DateOrder::MDY:
            month = numbers[0], day = numbers[1], year = numbers[2], yearDigits = digits[2];
            break;
        case DateOrder::DMY:
            day = numbers[0], month = numbers[1], year = numbers[2], yearDigits = digits[2];
            break;
        case DateOrder::YMD:
            year = numbers[0], month = numbers[1], day = numbers[2], yearDigits = digits[0];
            break;
        }
        // The number of digits typed decides, not the value: 30 is completed with a century, while
        // 0030 stays the year 30.
        if (yearDigits <= 2) {
            const int currentYear = Now().toDate().year();
            // In 2025 with a window of 50 the start is 1975: 80 becomes 1980, while 30 first
            // becomes 1930, lies before the start and moves on to 2030. With a window of 0 the
            // year simply gets the current century.
            const int windowStart = currentYear - settings.TwoDigitYearCenturyWindow;
            year += windowStart / 100 * 100;
            if (settings.TwoDigitYearCenturyWindow > 0 && year < windowStart)
                year += 100;
        }
    }
    // The order of the tests matters: DaysInAMonth is reached only with a year and month already
    // known to be in range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        return false;
    value = EncodeDate(year, month, day);
    return true;
}

// Reads an hour with optional minutes, seconds, fraction and AM or PM word. Each part is looked
// for only when the one before it was there, and value is set only on success.
bool scanTime(Scanner &scanner, const TFormatSettings &settings, TDateTime &value)
{
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!scanner.number(hour, digits))
        return false;
    bool hasMinutes = false;
    if (scanner.character(settings.TimeSeparator)) {
        if (!scanner.number(minute, digits))
            return false;
        hasMinutes = true;
        if (scanner.character(settings.TimeSeparator)) {
            if (!scanner.number(second, digits))
                return false;
            if (scanner.character(settings.DecimalSeparator)) {
                // The fraction is scaled to three places by its digit count: 5 becomes 500, 05
                // becomes 50, and 1239 is cut to 123 without rounding.
                if (!scanner.number(msec, digits))
                    return false;
                // ".5" is half a second.
                while (digits < 3)
                    msec *= 10, ++digits;
                while (digits > 3)
                    msec /= 10, --digits;
            }
        }
    }
    // -1 means no marker, 0 morning and 1 afternoon. For each half the configured word is tried
    // before the English one.
    int half = -1;
    if (scanner.word(settings.TimeAMString) || scanner.word(QStringLiteral("AM")))
        half = 0;
    else if (scanner.word(settings.TimePMString) || scanner.word(QStringLiteral("PM")))
        half = 1;
    // A bare number is a time only with a marker: 5 PM is accepted, 5 is not.
    if (!hasMinutes && half < 0)
        return false;
    if (half >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 wraps to 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12 and 5 PM
        // gives 17.
        hour = hour % 12 + (half == 1 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    value = EncodeTime(hour, minute, second, msec);
    return true;
}

// ---- Number formatting -----------------------------------------------------------------------

/// A number as decimal digits: the magnitude is whole.fraction, without leading zeros.
struct DecimalDigits
{
    // The sign is kept apart from the digits, so rounding and layout work on the magnitude alone.
    bool negative = false;
    QString whole;
    QString fraction;

    // True also when both parts are empty, which is how digitsOf leaves a value of zero.
    bool isZero() const
    {
        for (const QChar c : whole + fraction) {
            if (c != u'0')
                return false;
        }
        return true;
    }

    // Rounds halves away from zero, as it sees only the magnitude: -2.5 becomes -3 at no places. A
    // fraction that is already short enough is not padded here; applySection adds the zeros.
    void roundTo(int places)
    {
        if (fraction.size() <= places)
            return;
        const bool up = fraction.at(places) >= u'5';
        fraction.truncate(places);
        if (!up)
            return;
        // Whole and fraction are joined so that a carry can cross the point. 9.96 at one place
        // drops the 6, turns 99 into 00, gets a 1 in front and is split again into 10 and 0.
        QString all = whole + fraction;
        qsizetype i = all.size() - 1;
        for (; i >= 0; --i) {
            if (all[i] == u'9') {
                all[i] = u'0';
            } else {
                all[i] = QChar(char16_t(all[i].unicode() + 1));
                break;
            }
        }
        // The carry has run off the front, either because all digits were 9 or because there were
        // none: 0.5 at no places has an empty string here and becomes 1.
        if (i < 0)
            all.prepend(u'1');
        whole = all.left(all.size() - places);
        fraction = all.right(places);
    }
};

// Takes the digits from exponent notation and places the point by the exponent. 1234.5 has the
// mantissa 123450000000000 and exponent 3, so four digits are whole; 0.05 has exponent -2, so one
// zero goes before the mantissa. The value must be finite, which FormatFloat checks first.
DecimalDigits digitsOf(double value)
{
    DecimalDigits d;
    // Negative zero counts as positive.
    d.negative = std::signbit(value) && value != 0;
    // Fifteen significant digits, as the class library reads a double.
    const QString sci = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = sci.indexOf(u'e');
    // The digits are already rounded to fifteen, which hides the binary error: 1.005 is stored
    // slightly below that value, yet reads as 1.00500000000000 here and rounds to 1.01 at two
    // places.
    const QString mantissa = sci.left(e).remove(u'.');
    const int exponent = sci.mid(e + 1).toInt();
    if (exponent >= 0) {
        // Large numbers need zeros up to the point: exponent 20 calls for 21 whole digits, and the
        // mantissa has 15.
        QString padded = mantissa;
        while (padded.size() < exponent + 1)
            padded += u'0';
        d.whole = padded.left(exponent + 1);
        d.fraction = padded.mid(exponent + 1);
    } else {
        d.whole.clear();
        d.fraction = QString(-exponent - 1, u'0') + mantissa;
    }
    // Whether a leading 0 shows is up to the placeholders of the format, so 0.5 has an empty whole
    // part.
    while (d.whole.startsWith(u'0'))
        d.whole.remove(0, 1);
    while (d.fraction.endsWith(u'0'))
        d.fraction.chop(1);
    return d;
}

// Uses the value's own text with Decimal::Scale places, so nothing passes through a double. The
// split relies on a point in that text: without one, left() and mid() would both return the whole
// string.
DecimalDigits digitsOf(Decimal value)
{
    DecimalDigits d;
    d.negative = value.isNegative();
    QString text = value.toString(Decimal::Scale);
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(u'.');
    d.whole = text.left(dot);
    d.fraction = text.mid(dot + 1);
    while (d.whole.startsWith(u'0'))
        d.whole.remove(0, 1);
    while (d.fraction.endsWith(u'0'))
        d.fraction.chop(1);
    return d;
}

// Splits a format at semicolons outside quotes. The quotes stay in the sections, because layoutOf
// and applySection interpret them again. Empty sections keep their place, since the index tells a
// section's role, and an empty format gives one empty section.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

// What a format section asks for, counted before anything is written. firstWholeZero is the index
// of the first 0 before the point, or -1 for none. minimumFraction is the position of the last 0
// after the point, counted from 1.
struct SectionLayout
{
    int wholePlaceholders = 0;
    int firstWholeZero = -1;
    int fractionPlaceholders = 0;
    int minimumFraction = 0;
    bool thousands = false;
    bool hasDecimalPoint = false;
};

// Counts placeholders outside quotes. #,##0.0# gives grouping, four whole placeholders with the
// first zero at index 3, and two fraction placeholders with a minimum of one.
SectionLayout layoutOf(const QString &section)
{
    SectionLayout layout;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'.') {
            layout.hasDecimalPoint = true;
        } else if (c == u'0' || c == u'#') {
            if (layout.hasDecimalPoint) {
                ++layout.fractionPlaceholders;
                if (c == u'0')
                    layout.minimumFraction = layout.fractionPlaceholders;
            } else {
                if (c == u'0' && layout.firstWholeZero < 0)
                    layout.firstWholeZero = layout.wholePlaceholders;
                ++layout.wholePlaceholders;
            }
        } else if (c == u',' && !layout.hasDecimalPoint) {
            // One comma before the point turns grouping on, wherever it stands.
            layout.thousands = true;
        }
    }
    return layout;
}

// Brings whole and fraction to their final text first, then copies the section with its
// placeholders replaced by digits. The digits must already be rounded to the section's fraction
// placeholders, because a surplus is cut off here. The sign comes from withSign, not from digits.
QString applySection(const QString &section, const SectionLayout &layout, DecimalDigits digits,
                     bool withSign, const TFormatSettings &settings)
{
    QString whole = digits.whole;
    const int minimumWhole =
        layout.firstWholeZero < 0 ? 0 : layout.wholePlaceholders - layout.firstWholeZero;
    // From the first 0 on, each whole placeholder must show a digit: 0## turns 7 into 007.
    while (whole.size() < minimumWhole)
        whole.prepend(u'0');
    QString fraction = digits.fraction.left(layout.fractionPlaceholders);
    // Rounding can leave zeros that only optional placeholders would show.
    while (fraction.size() > layout.minimumFraction && fraction.endsWith(u'0'))
        fraction.chop(1);
    while (fraction.size() < layout.minimumFraction)
        fraction += u'0';
    if (layout.thousands) {
        // Works from the right, so an insertion does not shift the places still to come: 1234567
        // becomes 1234,567 and then 1,234,567. The test at > 0 keeps 123456 from starting with a
        // separator.
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, settings.ThousandSeparator);
    }

    QString out;
    int wholeIndex = 0;
    int fractionIndex = 0;
    bool pastPoint = false;
    bool wholeWritten = false;
    const qsizetype wholeCount = whole.size();
    // A section such as .00 has no placeholder for the whole digits, so they are written when the
    // point is reached: 12.5 gives 12.50.
    auto writeWholeRemainder = [&] {
        if (!wholeWritten && layout.wholePlaceholders == 0)
            out += whole;
        wholeWritten = true;
    };
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'.' && !pastPoint) {
            writeWholeRemainder();
            pastPoint = true;
            // The separator appears only when a fraction digit follows, so 0.## shows 3 without a
            // trailing point.
            if (!fraction.isEmpty())
                out += settings.DecimalSeparator;
        } else if (c == u'0' || c == u'#') {
            if (pastPoint) {
                if (fractionIndex < fraction.size())
                    out += fraction.at(fractionIndex);
                ++fractionIndex;
            } else if (layout.thousands) {
                // whole already contains the separators here, so the first placeholder writes it
                // complete and the others write nothing.
                if (wholeIndex == 0)
                    out += whole;
                ++wholeIndex;
            } else {
                // Right-aligned: the first placeholder also takes any extra leading digits.
                const qsizetype offset = wholeCount - layout.wholePlaceholders;
                // For 00 and 12345 the offset is 3: the first placeholder writes 123 and then 4,
                // the second 5. For ### and 5 the offset is -2, so the first two placeholders have
                // no digit and the third writes 5.
                if (wholeIndex == 0 && offset > 0)
                    out += QStringView(whole).left(offset);
                const qsizetype at = offset + wholeIndex;
                if (at >= 0)
                    out += whole.at(at);
                ++wholeIndex;
            }
            wholeWritten = wholeWritten || !pastPoint;
        } else if (c == u',') {
            // Grouping marker (or, after the point, nothing at all).
        } else {
            out += c;
        }
    }
    // The minus goes before the whole section, text included: $0 shows -5 as -$5.
    if (withSign)
        out.prepend(u'-');
    return out;
}

// Chooses among the sections for positive, negative and zero values, rounds for the chosen one and
// applies it. A missing or empty section falls back to the first. general supplies the text for an
// empty format and is not called otherwise.
QString formatNumber(const QString &format, const DecimalDigits &value,
                     const TFormatSettings &settings, const std::function<QString()> &general)
{
    if (format.isEmpty())
        return general();
    const QStringList sections = splitSections(format);
    const bool zero = value.isZero();
    // The negative section gets no automatic minus, so its own text has to mark the value: 0;(0)
    // shows -5 as (5).
    int chosen = 0;
    if (zero && sections.size() >= 3 && !sections.at(2).isEmpty())
        chosen = 2;
    else if (value.negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        chosen = 1;
    SectionLayout layout = layoutOf(sections.at(chosen));
    // Rounding has to come before the final choice, because the section's placeholders say how
    // many places count.
    DecimalDigits digits = value;
    digits.roundTo(layout.fractionPlaceholders);
    // A value that rounds to zero shows as zero: the zero section, else the positive one.
    if (chosen != 2 && digits.isZero() && (chosen == 1 || sections.size() >= 3)) {
        // With 0.00;(0.00) the value -0.001 starts in the negative section, rounds to zero and
        // ends in the first one as 0.00.
        chosen = sections.size() >= 3 && !sections.at(2).isEmpty() ? 2 : 0;
        layout = layoutOf(sections.at(chosen));
        // roundTo has already dropped digits, so the new section, which may show more places,
        // starts again from the full value.
        digits = value;
        digits.roundTo(layout.fractionPlaceholders);
    }
    // Judged on the digits as finally rounded, so a value shown as zero has no minus.
    const bool withSign = chosen == 0 && value.negative && !digits.isZero();
    return applySection(sections.at(chosen), layout, digits, withSign, settings);
}

// Reads a decimal number, or a hexadecimal one after $ or 0x, with leading blanks and a sign
// allowed; trailing spaces are refused. Hexadecimal digits give a magnitude, not a bit pattern, so
// $FFFFFFFFFFFFFFFF is out of range rather than -1. value is set only on success.
bool parseInteger(const QString &text, qint64 &value)
{
    // Built once, on first use. Group 1 is the sign, 2 the hexadecimal prefix, 3 the digits after
    // it and 4 the decimal digits.
    static const QRegularExpression pattern(
        QStringLiteral("^[\\x01- ]*([+-]?)(?:(\\$|0[xX])([0-9A-Fa-f]+)|([0-9]+))$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const bool hex = !match.captured(2).isEmpty();
    const quint64 magnitude =
        hex ? match.captured(3).toULongLong(&ok, 16) : match.captured(4).toULongLong(&ok, 10);
    if (!ok)
        return false;
    const bool negative = match.captured(1) == QLatin1String("-");
    if (negative) {
        // The negative range reaches one further than the positive: 9223372036854775808 is
        // accepted with a minus and refused without, which is why the magnitude is unsigned.
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
        // Negating in unsigned arithmetic avoids signed overflow for the lowest value.
        value = qint64(0 - magnitude);
    } else {
        if (magnitude > quint64(std::numeric_limits<qint64>::max()))
            return false;
        value = qint64(magnitude);
    }
    return true;
}

// Both separators are recognised on every platform, not just the native one.
bool isDelimiter(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Gives -1 when there is none, so callers that add 1 get 0, the start of the name.
qsizetype lastDelimiter(const QString &fileName)
{
    return std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
}

} // namespace

// ---- Text encodings --------------------------------------------------------------------------

QString DecodeText(const QByteArray &bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return decode1252(bytes);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringDecoder decoder(encoding == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                 : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        return decoder(bytes);
    }
    case TextEncoding::Utf8:
        break;
    }
    // UTF-8 leaves the switch and is decoded here; an encoding added to the enum without its own
    // case would end up here too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

QByteArray EncodeText(const QString &text, TextEncoding encoding)
{
    QByteArray bytes;
    AppendEncodedText(bytes, text, encoding);
    return bytes;
}

void AppendEncodedText(QByteArray &bytes, QStringView text, TextEncoding encoding)
{
    // Exports and letters encode every value: the usual text is all characters that are one
    // byte of the same value (Latin-1 without 0x80..0x9F in Windows-1252, ASCII in UTF-8) and
    // goes straight into the bytes without a temporary array.
    const char16_t limit = encoding == TextEncoding::Windows1252 ? 0x100
                           : encoding == TextEncoding::Utf8      ? 0x80
                                                                 : 0;
    const auto *chars = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    // A limit of 0 turns this path off for UTF-16, where a character takes at least two bytes. One
    // character outside the range sends the whole text to the encoders below, with nothing
    // appended yet.
    if (limit != 0 && std::all_of(chars, chars + n, [limit](char16_t c) {
            return c < limit && (c < 0x80 || c >= 0xA0);
        })) {
        // The old size is where the new bytes start. data() is taken after the resize, which may
        // move the array.
        const qsizetype at = bytes.size();
        bytes.resize(at + n);
        char *out = bytes.data() + at;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(chars[i]);
        return;
    }
    switch (encoding) {
    case TextEncoding::Windows1252:
        append1252(bytes, text);
        return;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringEncoder encoder(encoding == TextEncoding::Utf16LE ? QStringEncoder::Utf16LE
                                                                 : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::Stateless);
        // No byte-order mark is added; the encoder writes one only with its WriteBom flag.
        bytes.append(encoder(text));
        return;
    }
    case TextEncoding::Utf8:
        break;
    }
    bytes.append(text.toUtf8());
}

// Stateless makes a sequence cut off at the end of the bytes count as an error too.
bool IsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError has to be asked after it.
    // The text itself is not needed.
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// ---- Dates -----------------------------------------------------------------------------------

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    QString out;
    out.reserve(32);
    // An empty format means c: the short date, followed by the time unless it is midnight.
    appendFormatted(out, format.isEmpty() ? QStringLiteral("c") : format, partsOf(value), settings,
                    0);
    return out;
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    // Five d's expand to the ShortDateFormat of the settings.
    return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    // Two t's expand to the LongTimeFormat of the settings.
    return FormatDateTime(QStringLiteral("tt"), value, settings);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scanner(text);
    TDateTime date;
    if (!scanDate(scanner, settings, date))
        return false;
    // Blanks may end the text, but other left-over characters make it invalid. The result sits in
    // a local until this is settled, so value keeps its old content on failure.
    scanner.skipBlanks();
    if (!scanner.atEnd())
        return false;
    value = date;
    return true;
}

TDateTime StrToDate(const QString &text, const TFormatSettings &settings)
{
    TDateTime value;
    if (!TryStrToDate(text, value, settings))
        throw EConvertError(QString::fromLatin1(InvalidDateMessage).arg(text));
    return value;
}

bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scanner(text);
    TDateTime time;
    if (!scanTime(scanner, settings, time))
        return false;
    scanner.skipBlanks();
    if (!scanner.atEnd())
        return false;
    value = time;
    return true;
}

TDateTime StrToTime(const QString &text, const TFormatSettings &settings)
{
    TDateTime value;
    if (!TryStrToTime(text, value, settings))
        throw EConvertError(QString::fromLatin1(InvalidTimeMessage).arg(text));
    return value;
}

// Accepts a date, a date with a time, or a time alone. A half that is absent comes from a
// default-constructed TDateTime.
bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &settings)
{
    Scanner scanner(text);
    TDateTime date;
    TDateTime time;
    if (scanDate(scanner, settings, date)) {
        scanner.skipBlanks();
        if (!scanner.atEnd() && !scanTime(scanner, settings, time))
            return false;
    } else {
        // scanDate may already have read the first number, such as the 10 of 10:30, so the time is
        // scanned from the beginning.
        scanner.reset(0);
        if (!scanTime(scanner, settings, time))
            return false;
    }
    scanner.skipBlanks();
    if (!scanner.atEnd())
        return false;
    value = TDateTime::fromDateTime(date.toDate(), time.toTime());
    return true;
}

TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    TDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError(QString::fromLatin1(InvalidDateTimeMessage).arg(text));
    return value;
}

// ---- Numbers ---------------------------------------------------------------------------------

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    // Infinities and NaN have no digits for digitsOf to split, so they are answered here, whatever
    // the format.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    return formatNumber(format, digitsOf(value), settings,
                        [&] { return FloatToStr(value, settings); });
}

QString FormatFloat(const QString &format, Decimal value, const TFormatSettings &settings)
{
    return formatNumber(format, digitsOf(value), settings, [&] {
        // An empty format gives the value as Decimal writes it, with only the point exchanged for
        // the configured separator.
        QString text = value.toString();
        text.replace(u'.', settings.DecimalSeparator);
        return text;
    });
}

QString FormatCurr(const QString &format, Decimal value, const TFormatSettings &settings)
{
    return FormatFloat(format, value, settings);
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    // Catches negative zero as well, which would otherwise print as -0.
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    // Rewrites the exponent without a plus sign or leading zeros: 1e+20 becomes 1E20 and 1e-07
    // becomes 1E-7.
    if (e >= 0) {
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + u'E' + QString::number(exponent);
    }
    text.replace(u'.', settings.DecimalSeparator);
    return text;
}

// Takes no settings, so the decimal point stays as Decimal writes it.
QString CurrToStr(Decimal value)
{
    return value.toString();
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

qint64 StrToInt64(const QString &text)
{
    qint64 value = 0;
    if (!parseInteger(text, value))
        throw EConvertError(QString::fromLatin1(InvalidIntegerMessage).arg(text));
    return value;
}

bool TryStrToInt(const QString &text, int &value)
{
    // Parsed in 64 bits first, so 3000000000 is recognised as too large for an int instead of
    // wrapping round.
    qint64 wide = 0;
    if (!parseInteger(text, wide) || wide < std::numeric_limits<int>::min() ||
        wide > std::numeric_limits<int>::max())
        return false;
    value = int(wide);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QString::fromLatin1(InvalidIntegerMessage).arg(text));
    return value;
}

// Malformed text and a number outside the int range both give the default.
int StrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

// Allows blanks at both ends, a sign and an exponent, but no thousand separators. value is set
// only on success.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    QString plain = Trim(text);
    if (settings.DecimalSeparator != u'.') {
        // With another separator configured a point is refused, so 1.234 is not silently read as a
        // fraction where the comma is the decimal separator.
        if (plain.contains(u'.'))
            return false;
        plain.replace(settings.DecimalSeparator, u'.');
    }
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!pattern.match(plain).hasMatch())
        return false;
    bool ok = false;
    const double parsed = plain.toDouble(&ok);
    // Numbers too large for a double, such as 1e999, fail here.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QString::fromLatin1(InvalidFloatMessage).arg(text));
    return value;
}

double StrToFloatDef(const QString &text, double defaultValue, const TFormatSettings &settings)
{
    double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

// ---- File names ------------------------------------------------------------------------------

QString IncludeTrailingPathDelimiter(const QString &path)
{
    // Either separator counts as already present; an empty path gets the delimiter and becomes
    // just that.
    if (!path.isEmpty() && isDelimiter(path.back()))
        return path;
    return path + PathDelim;
}

QString ExcludeTrailingPathDelimiter(const QString &path)
{
    QString result = path;
    // The root folder keeps its only separator.
    if (result.size() > 1 && isDelimiter(result.back()))
        result.chop(1);
    return result;
}

QString ExtractFilePath(const QString &fileName)
{
    // Keeps the last separator, and gives an empty string for a bare file name because left(0) is
    // empty.
    return fileName.left(lastDelimiter(fileName) + 1);
}

QString ExtractFileDir(const QString &fileName)
{
    const qsizetype at = lastDelimiter(fileName);
    if (at < 0)
        return QString();
    // Leaves the separator out, except in the root: /a gives / and /usr/a gives /usr.
    return at == 0 ? fileName.left(1) : fileName.left(at);
}

QString ExtractFileName(const QString &fileName)
{
    return fileName.mid(lastDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: dir.d/file has no extension. Otherwise
    // the result includes the dot, so a.tar.gz gives .gz.
    if (dot < 0 || dot < lastDelimiter(fileName))
        return QString();
    return fileName.mid(dot);
}

// The extension must bring its own dot; an empty one removes the present extension. A name without
// an extension gets the new one appended.
QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot < lastDelimiter(fileName))
        return fileName + extension;
    return fileName.left(dot) + extension;
}

bool FileExists(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A folder of that name does not count as a file.
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const QString &directory)
{
    return !directory.isEmpty() && QFileInfo(directory).isDir();
}

bool ForceDirectories(const QString &directory)
{
    if (directory.isEmpty())
        return false;
    // Creates missing parent folders as well, and succeeds when the folder is already there.
    return QDir().mkpath(directory);
}

bool DeleteFile(const QString &fileName)
{
    // Returns false for a missing file and for a folder, not only when the removal fails.
    return FileExists(fileName) && QFile::remove(fileName);
}

// ---- Strings ---------------------------------------------------------------------------------

QString QuotedStr(const QString &text)
{
    return AnsiQuotedStr(text, u'\'');
}

// Quotes inside the text are doubled before the outer ones are added, so the outer pair stays
// single: it's becomes 'it''s'.
QString AnsiQuotedStr(const QString &text, QChar quote)
{
    QString doubled = text;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

QString AnsiUpperCase(const QString &text)
{
    return text.toUpper();
}

QString AnsiLowerCase(const QString &text)
{
    return text.toLower();
}

// Strips control characters along with spaces, but not a no-break space, whose code is above the
// space.
QString TrimLeft(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).unicode() <= u' ')
        ++start;
    return text.mid(start);
}

QString TrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.left(end);
}

QString Trim(const QString &text)
{
    return TrimLeft(TrimRight(text));
}

// Positions count from 1. A failed search gives -1 from indexOf and so 0 here; an empty substring
// is answered with 0 first, since indexOf would find it at the start.
int Pos(const QString &substring, const QString &text)
{
    if (substring.isEmpty())
        return 0;
    return int(text.indexOf(substring)) + 1;
}

QString Copy(const QString &text, int index, int count)
{
    // An index below 1 is moved to 1 without shortening count: Copy("abc", -1, 2) gives "ab". A
    // count past the end is cut off by mid().
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return QString();
    return text.mid(index - 1, count);
}

QString StringReplace(const QString &text, const QString &oldPattern, const QString &newPattern,
                      TReplaceFlags flags)
{
    // An empty pattern would match between all characters, so the text is returned unchanged.
    if (oldPattern.isEmpty())
        return text;
    const Qt::CaseSensitivity cs =
        flags.testFlag(rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags.testFlag(rfReplaceAll)) {
        QString result = text;
        return result.replace(oldPattern, newPattern, cs);
    }
    const qsizetype at = text.indexOf(oldPattern, 0, cs);
    if (at < 0)
        return text;
    // Without rfReplaceAll only the first match is replaced.
    return text.left(at) + newPattern + text.mid(at + oldPattern.size());
}

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Only the sign of the result has meaning. The order follows the character codes after case
// folding, not the rules of a language.
int CompareText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive);
}
