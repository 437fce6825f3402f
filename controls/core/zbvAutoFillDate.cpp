/*
 * Completes one part of a typed date or time. It first lists the parts the edit consists of, each
 * with its current value and the separator behind it, then counts separators up to the caret to
 * find the part to replace. It works on text and a clock value passed in, so it touches neither a
 * widget nor the system time.
 */
#include "controls/core/zbvAutoFillDate.h"

#include <QList>

namespace auto_fill_date {

namespace {

struct Part
{
    QString value;
    QChar separatorAfter; ///< null for the last part
};

/// The parts of the edit, in the order they are typed, with today's values.
QList<Part> partsOf(const QDateTime &now, Kind kind, const QString &shortDateFormat,
                    QChar dateSeparator, QChar timeSeparator, const QString &amString,
                    const QString &pmString)
{
    QList<Part> parts;
    if (kind != Kind::Time) {
        // The order of day, month and year as the short date format gives it.
        QString order;
        // The first occurrence of each letter sets the order: "dd.MM.yyyy" gives "dmy". A format
        // lacking one of the three falls back to "mdy".
        for (const QChar c : shortDateFormat.toLower())
            if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
                order += c;
        if (order.size() != 3)
            order = QStringLiteral("mdy");
        for (const QChar c : order) {
            const QDate date = now.date();
            const QString value =
                c == u'd'   ? QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0'))
                : c == u'm' ? QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0'))
                            : QString::number(date.year());
            parts.append({value, dateSeparator});
        }
        // The last date part leads on to the hours with a space, or ends the edit with a null
        // separator.
        parts.last().separatorAfter = kind == Kind::DateTime ? QChar(u' ') : QChar();
    }
    if (kind != Kind::Date) {
        const QTime time = now.time();
        // Hours 0 and 12 both show as 12; 15 becomes "03".
        const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        parts.append({QStringLiteral("%1").arg(hour12, 2, 10, QChar(u'0')), timeSeparator});
        parts.append({QStringLiteral("%1").arg(time.minute(), 2, 10, QChar(u'0')), timeSeparator});
        parts.append({QStringLiteral("%1").arg(time.second(), 2, 10, QChar(u'0')), u' '});
        parts.append({time.hour() < 12 ? amString : pmString, QChar()});
    }
    return parts;
}

} // namespace

Completion Complete(const QString &text, int caret, const QDateTime &now, Kind kind,
                    const QString &shortDateFormat, QChar dateSeparator, QChar timeSeparator,
                    const QString &amString, const QString &pmString)
{
    const QList<Part> parts =
        partsOf(now, kind, shortDateFormat, dateSeparator, timeSeparator, amString, pmString);
    caret = qBound(0, caret, int(text.size()));
    // Walk the typed text part by part up to the caret.
    int index = 0;
    int start = 0;
    for (int i = 0; i < caret; ++i) {
        // Only the separator the current part expects moves on. In "12/3" with the caret at 4, the
        // slash sets index 1 and start 3.
        if (index < parts.size() - 1 && text.at(i) == parts.at(index).separatorAfter) {
            ++index;
            start = i + 1;
        }
    }
    if (index >= parts.size())
        return {};
    // The rest of the part under the caret, up to its separator, is replaced too.
    int end = caret;
    const QChar separator = parts.at(index).separatorAfter;
    while (end < text.size() && (separator.isNull() || text.at(end) != separator))
        ++end;
    Completion result;
    const Part &part = parts.at(index);
    QString replacement = part.value;
    // In March, with month first, "3" and caret 1 become "03/" and caret 3. For "3/12" the slash
    // is already there, so none is added, but the caret still steps behind it: "03/12", caret 3.
    int caretAfter = start + replacement.size();
    const bool hasSeparator = !part.separatorAfter.isNull();
    const bool separatorFollows = end < text.size();
    if (hasSeparator) {
        if (!separatorFollows)
            replacement += part.separatorAfter;
        caretAfter += 1;
    }
    result.text = text.left(start) + replacement + text.mid(end);
    result.caret = caretAfter;
    // A caret that merely moves also counts as a change.
    result.changed = result.text != text || result.caret != caret;
    return result;
}

} // namespace auto_fill_date
