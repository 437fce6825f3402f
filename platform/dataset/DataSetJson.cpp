/*
 * Renders a dataset as a JSON array by walking its cursor once from the first row to the last.
 * Each row becomes an object built from its visible fields, and each value is written as null,
 * number, boolean or escaped string. The walk moves the dataset's own cursor and leaves it at the
 * end, and a dataset opened here stays open.
 */
#include "platform/dataset/DataSetJson.h"

#include "platform/core/JsonEscapeString.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldType.h"

#include <QLocale>

namespace {

// Every code unit up to 32 counts as blank, so tabs and line breaks go as well as spaces: " a b\n"
// gives "a b". Text made only of blanks comes out empty, because begin runs up to end.
QString withoutOuterBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QString rowJson(TDataSet &dataSet)
{
    QStringList members;
    for (TField *field : dataSet.Fields())
        if (field->Visible())
            members << u'"' + EscapeJsonString(field->FieldName()) + QStringLiteral("\": ") +
                           FieldJsonValue(*field);
    return QStringLiteral("{ ") + members.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

} // namespace

QString JsonNumberText(const Variant &Value)
{
    switch (Value.kind()) {
    case Variant::Int32:
        return QString::number(Value.toInt());
    case Variant::Int64:
        return QString::number(Value.toInt64());
    case Variant::DecimalKind:
        return Value.toDecimal().toString();
    case Variant::Double:
        // Writes the fewest digits that read back as the same double, so 0.1 stays 0.1.
        return QString::number(Value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return Value.toString();
    }
}

QString FieldJsonValue(const TField &Field, bool TrimText)
{
    // Null is tested before the type, so a null number or boolean also gives null.
    if (Field.IsNull())
        return QStringLiteral("null");
    if (IsNumericType(Field.DataType()))
        return JsonNumberText(Field.Value());
    if (Field.DataType() == ftBoolean)
        return Field.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    const QString text = Field.AsString();
    return u'"' + EscapeJsonString(TrimText ? withoutOuterBlanks(text) : text) + u'"';
}

QString DataSetRowsToJson(TDataSet &DataSet)
{
    if (!DataSet.Active())
        DataSet.Open();
    QStringList rows;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
        rows << rowJson(DataSet);
    return QStringLiteral("[ ") + rows.join(QStringLiteral(" , ")) + QStringLiteral(" ]");
}
