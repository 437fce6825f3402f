/*
 * Supplies report rows from memory and turns raw values into display text. MemoryRows keeps a row
 * index and a separate end flag, which the cursor methods move together and the value methods read
 * through. DisplayText passes the current value, its type and its format to FormatDisplayText,
 * which brings dates to day counts through DateTimeValue.
 */
#include "querytool/core/kzwRows.h"

#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

#include <QDateTime>

namespace reportwriter {

ReportRows::~ReportRows() = default;

MemoryRows::MemoryRows(QVector<Column> columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)), m_eof(m_rows.isEmpty())
{
}

QString MemoryRows::DisplayLabel(int column) const
{
    // An out-of-range column yields a default Column here: empty label, type ftString.
    return m_columns.value(column).label;
}

TFieldType MemoryRows::DataTypeCode(int column) const
{
    const Column c = m_columns.value(column);
    return c.code == ftUnknown ? c.type : c.code;
}

TFieldType MemoryRows::DataType(int column) const
{
    return m_columns.value(column).type;
}

QString MemoryRows::DisplayFormat(int column) const
{
    return m_columns.value(column).format;
}

bool MemoryRows::IsNull(int column) const
{
    return Value(column).isNull();
}

QVariant MemoryRows::Value(int column) const
{
    // at() needs a valid index, and m_row is 0 even with no rows. A row shorter than the column
    // list gives a null value.
    if (m_rows.isEmpty())
        return {};
    return m_rows.at(m_row).value(column);
}

QString MemoryRows::DisplayText(int column) const
{
    return FormatDisplayText(Value(column), DataType(column), DisplayFormat(column));
}

void MemoryRows::First()
{
    m_row = 0;
    m_eof = m_rows.isEmpty();
}

void MemoryRows::Next()
{
    // The index stays on the last row when the end is reached. With three rows, the third Next
    // from row 0 leaves m_row at 2 and sets the flag.
    if (m_row + 1 < m_rows.size())
        ++m_row;
    else
        m_eof = true;
}

void MemoryRows::Prior()
{
    if (m_row > 0)
        --m_row;
    // Cleared even when the index could not move, but an empty result stays at its end.
    m_eof = m_rows.isEmpty();
}

void MemoryRows::Last()
{
    m_row = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
    m_eof = true;
}

double DateTimeValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return TDateTime::fromDate(value.toDate());
    case QMetaType::QTime:
        return TDateTime::fromTime(value.toTime());
    case QMetaType::QDateTime:
        return TDateTime::fromDateTime(value.toDateTime());
    default:
        // Anything else is taken as a day count already.
        return value.toDouble();
    }
}

namespace {

TDateTime toDateTime(const QVariant &value)
{
    return TDateTime(DateTimeValue(value));
}

} // namespace

QString FormatDisplayText(const QVariant &value, TFieldType type, const QString &format)
{
    // Tested first, since a null number would otherwise convert to 0 and print as "0".
    if (value.isNull())
        return QString();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return format.isEmpty() ? QString::number(value.toLongLong())
                                : FormatFloat(format, value.toDouble());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return format.isEmpty() ? FloatToStr(value.toDouble())
                                : FormatFloat(format, value.toDouble());
    case ftDate:
        return format.isEmpty() ? DateToStr(toDateTime(value))
                                : FormatDateTime(format, toDateTime(value));
    case ftTime:
        return format.isEmpty() ? TimeToStr(toDateTime(value))
                                : FormatDateTime(format, toDateTime(value));
    case ftDateTime:
        return format.isEmpty() ? DateTimeToStr(toDateTime(value))
                                : FormatDateTime(format, toDateTime(value));
    case ftBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace reportwriter
