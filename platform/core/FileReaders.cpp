#include "platform/core/FileReaders.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <optional>

// ---- Text files ------------------------------------------------------------------------------

namespace {

/// The five bytes Windows-1252 gives no character; text of another code page (the DOS ones put
/// letters there) or binary data has them.
bool undefinedInWindows1252(unsigned char byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

/// The length of the well-formed UTF-8 sequence of two to four bytes at `p` (no overlong forms,
/// no surrogates, nothing beyond U+10FFFF), 0 when there is none.
int utf8SequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return length;
}

} // namespace

QString TTextFileEncoding::Name() const
{
    switch (Encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case TextEncoding::Windows1252:
        break;
    }
    return QStringLiteral("Windows-1252");
}

ETextFileEncoding::ETextFileEncoding(int Line)
    : Exception(filereaders_messages::UnknownEncoding(Line)), m_line(Line)
{
}

QString filereaders_messages::UnknownEncoding(int Line)
{
    return QStringLiteral("The file cannot be read: line %1 is not UTF-8 text, and the file is "
                          "not Windows-1252 text either. Save it as UTF-8 and try again.")
        .arg(Line);
}

QString filereaders_messages::ReadAs(const TTextFileEncoding &Encoding)
{
    return QStringLiteral("Read as ") + Encoding.Name() + QLatin1Char('.');
}

TTextFileEncoding DetectTextFileEncoding(const QByteArray &Bytes)
{
    if (Bytes.startsWith(QByteArray(Utf8Bom)))
        return {TextEncoding::Utf8, 3};
    if (Bytes.startsWith(QByteArray("\xFF\xFE", 2)))
        return {TextEncoding::Utf16LE, 2};
    if (Bytes.startsWith(QByteArray("\xFE\xFF", 2)))
        return {TextEncoding::Utf16BE, 2};

    const auto *bytes = reinterpret_cast<const unsigned char *>(Bytes.constData());
    const qsizetype size = Bytes.size();
    int line = 1;
    bool multiByte = false;
    int firstInvalid = 0;
    int firstUndefined = 0;
    for (qsizetype i = 0; i < size;) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            // Lines end as SplitTextLines ends them, so the number is the line the user sees.
            if (byte == '\n' || (byte == '\r' && (i + 1 >= size || bytes[i + 1] != '\n')))
                ++line;
            ++i;
            continue;
        }
        if (const int length = utf8SequenceLength(bytes + i, size - i)) {
            multiByte = true;
            i += length;
            continue;
        }
        if (!firstInvalid)
            firstInvalid = line;
        if (!firstUndefined && undefinedInWindows1252(byte))
            firstUndefined = line;
        ++i;
    }
    if (!firstInvalid)
        return {TextEncoding::Utf8, 0};
    if (!multiByte && !firstUndefined)
        return {TextEncoding::Windows1252, 0};
    // UTF-8 characters beside bytes that are not: a UTF-8 file with damage, or a file pieced
    // together from both. Neither reading is right for the whole file.
    return {TextEncoding::Windows1252, 0, multiByte ? firstInvalid : firstUndefined};
}

QString DecodeTextFile(const QByteArray &Bytes, TTextFileEncoding *Used)
{
    const TTextFileEncoding encoding = DetectTextFileEncoding(Bytes);
    if (Used)
        *Used = encoding;
    if (encoding.BadLine)
        throw ETextFileEncoding(encoding.BadLine);
    return DecodeText(Bytes.mid(encoding.ByteOrderMarkSize), encoding.Encoding);
}

QStringList SplitTextLines(const QString &Text)
{
    QStringList lines;
    const qsizetype size = Text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = Text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(Text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && Text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(Text.mid(start));
    return lines;
}

QStringList DecodeTextFileLines(const QByteArray &Bytes, TTextFileEncoding *Used)
{
    return SplitTextLines(DecodeTextFile(Bytes, Used));
}

bool ReadTextFileLines(const QString &FileName, QStringList &Lines, TTextFileEncoding *Used)
{
    Lines.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Lines = DecodeTextFileLines(bytes, Used);
    return true;
}

// ---- Amounts ---------------------------------------------------------------------------------

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/// The digits of "1,250.00" or "1250.5" without separators, or a null string when the text is
/// not such a number.
QString plainNumber(QStringView text, int decimals)
{
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (point >= 0 && (fraction.isEmpty() || fraction.size() > decimals))
        return QString();
    for (const QChar c : fraction)
        if (!isAsciiDigit(c))
            return QString();
    QString digits;
    digits.reserve(text.size());
    if (whole.contains(u',')) {
        // Separators stand between groups of three, the first group holding one to three.
        const QList<QStringView> groups = whole.split(u',');
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const QStringView group = groups.at(g);
            if (g == 0 ? group.isEmpty() || group.size() > 3 : group.size() != 3)
                return QString();
            for (const QChar c : group) {
                if (!isAsciiDigit(c))
                    return QString();
                digits.append(c);
            }
        }
    } else {
        for (const QChar c : whole) {
            if (!isAsciiDigit(c))
                return QString();
            digits.append(c);
        }
    }
    if (digits.isEmpty() && fraction.isEmpty())
        return QString();
    if (point >= 0)
        digits += u'.' + fraction.toString();
    return digits;
}

/// "1250" or "1250.5": ASCII digits, at most twelve before the point and one to `decimals`
/// after it, read straight into an amount; nothing when the text has any other shape.
std::optional<Decimal> plainDigits(QStringView text, int decimals)
{
    std::int64_t scaled = 0;
    int whole = 0;
    int fraction = -1;
    for (const QChar c : text) {
        if (c == u'.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (!isAsciiDigit(c))
            return std::nullopt;
        if (fraction < 0 ? ++whole > 12 : ++fraction > 4)
            return std::nullopt; // longer numbers take the full path, which checks the range
        scaled = scaled * 10 + (c.unicode() - u'0');
    }
    if (whole == 0 || fraction == 0 || fraction > decimals)
        return std::nullopt;
    return Decimal::fromScaled(scaled, std::max(fraction, 0));
}

} // namespace

bool ReadFileAmount(const QString &Text, const TAmountFormat &Format, Decimal &Amount)
{
    QStringView text = QStringView(Text).trimmed();
    if (text.isEmpty()) {
        if (!Format.EmptyIsZero)
            return false;
        Amount = Decimal();
        return true;
    }
    bool negative = false;
    bool currency = false;
    const auto takeCurrency = [&] {
        if (!currency && text.startsWith(u'$')) {
            text = text.mid(1);
            currency = true;
        }
    };
    const auto takeMinus = [&](bool leading) {
        if (negative || text.isEmpty())
            return;
        if (leading && text.front() == u'-') {
            text = text.mid(1);
            negative = true;
        } else if (!leading && text.back() == u'-') {
            text.chop(1);
            negative = true;
        }
    };
    // "-$5", "$-5", "($5)", "$(5)", "5-" and "$5-"; a second sign of any kind is refused below.
    takeMinus(true);
    takeCurrency();
    if (text.size() >= 2 && text.front() == u'(' && text.back() == u')') {
        if (negative)
            return false;
        text = text.mid(1, text.size() - 2);
        negative = true;
    }
    takeCurrency();
    takeMinus(true);
    takeMinus(false);
    if (negative && !Format.Negatives)
        return false;
    // The usual column, plain digits with a short fraction, is read without building a copy.
    if (const std::optional<Decimal> plain = plainDigits(text, Format.Decimals)) {
        Amount = negative ? -*plain : *plain;
        return true;
    }
    const QString digits = plainNumber(text, Format.Decimals);
    if (digits.isNull())
        return false;
    Decimal value;
    if (!Decimal::tryFromString(digits, value))
        return false;
    Amount = negative ? -value : value;
    return true;
}

bool ReadFileAmount(const QString &Text, Decimal &Amount)
{
    return ReadFileAmount(Text, TAmountFormat(), Amount);
}
