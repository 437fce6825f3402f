#include "platform/core/FileReaders.h"

#include <QFile>

// ---- Text files ------------------------------------------------------------------------------

TTextFileEncoding DetectTextFileEncoding(const QByteArray &Bytes)
{
    if (Bytes.startsWith(QByteArray(Utf8Bom)))
        return {TextEncoding::Utf8, 3};
    if (Bytes.startsWith(QByteArray("\xFF\xFE", 2)))
        return {TextEncoding::Utf16LE, 2};
    if (Bytes.startsWith(QByteArray("\xFE\xFF", 2)))
        return {TextEncoding::Utf16BE, 2};
    return {IsValidUtf8(Bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252, 0};
}

QString DecodeTextFile(const QByteArray &Bytes)
{
    const TTextFileEncoding encoding = DetectTextFileEncoding(Bytes);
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

QStringList DecodeTextFileLines(const QByteArray &Bytes)
{
    return SplitTextLines(DecodeTextFile(Bytes));
}

bool ReadTextFileLines(const QString &FileName, QStringList &Lines)
{
    Lines.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Lines = DecodeTextFileLines(bytes);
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
