#include "platform/dataset/DataSetJson.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldType.h"

#include <QLocale>

namespace {

/// Whatever the workstation's separators, JSON numbers use the C locale's.
QString numberJson(const Variant &value)
{
    switch (value.kind()) {
    case Variant::Int32:
        return QString::number(value.toInt());
    case Variant::Int64:
        return QString::number(value.toInt64());
    case Variant::DecimalKind:
        return value.toDecimal().toString();
    case Variant::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

QString withoutOuterBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString fieldJson(const TField &field)
{
    if (field.IsNull())
        return QStringLiteral("null");
    if (IsNumericType(field.DataType()))
        return numberJson(field.Value());
    if (field.DataType() == ftBoolean)
        return field.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    return u'"' + JsonStringText(withoutOuterBlanks(field.AsString())) + u'"';
}

QString rowJson(TDataSet &dataSet)
{
    QStringList members;
    for (TField *field : dataSet.Fields())
        if (field->Visible())
            members << u'"' + JsonStringText(field->FieldName()) + QStringLiteral("\": ") +
                           fieldJson(*field);
    return QStringLiteral("{ ") + members.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

QString hexEscape(char16_t c)
{
    return QStringLiteral("\\u") + QString::number(uint(c), 16).rightJustified(4, u'0').toUpper();
}

} // namespace

QString DataSetRowsToJson(TDataSet &DataSet)
{
    if (!DataSet.Active())
        DataSet.Open();
    QStringList rows;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
        rows << rowJson(DataSet);
    return QStringLiteral("[ ") + rows.join(QStringLiteral(" , ")) + QStringLiteral(" ]");
}

QString JsonStringText(const QString &Text)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text.at(i).unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < Text.size() && Text.at(i + 1) == u'\n')
                ++i;
            out += QLatin1String("\\n");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c < 32 || c > 127 ? hexEscape(c) : QString(QChar(c));
        }
    }
    return out;
}
