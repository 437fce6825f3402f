/*
 * Helpers for assembling SQL text: they qualify a field name through its dataset, cut a delimited
 * list into names and strip spaces, and keep no state between calls.
 */
#include "data/core/SQLBuild.h"

#include "platform/dataset/DataSet.h"

QString GetQualifiedFieldName(const QString &FieldName, const TDataSet *DataSet)
{
    if (!DataSet)
        return FieldName;
    const TField *field = DataSet->FindField(FieldName);
    if (!field)
        return FieldName;
    const QString origin = field->Origin();
    if (origin.isEmpty() || origin == QLatin1String("NONE"))
        return FieldName;
    return origin;
}

void ParseFields(QChar Delimiter, const QString &Text, TStrings &List)
{
    List.Clear();
    for (const QString &piece : Text.split(Delimiter)) {
        if (!piece.isEmpty())
            List.Add(piece);
    }
}

QString RemoveBlanks(const QString &Text)
{
    QString result = Text;
    // Only the space character goes; tabs and line breaks stay.
    result.remove(u' ');
    return result;
}
