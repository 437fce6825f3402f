/*
 * Turns field types into names and back and sorts them into blob and numeric groups. One name
 * table, indexed by the enum's ordinal, serves both directions, so its order must match TFieldType
 * entry for entry.
 */
#include "platform/dataset/FieldType.h"

namespace {
// FieldTypeCount fixes the length: one name too many fails to compile, but one too few leaves a
// null pointer at the end.
const char *const FieldTypeNames[FieldTypeCount] = {
    "ftUnknown",      "ftString",      "ftSmallint", "ftInteger",       "ftWord",
    "ftBoolean",      "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
    "ftTime",         "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
    "ftBlob",         "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
    "ftDBaseOle",     "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
    "ftLargeint",     "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
    "ftOraBlob",      "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
    "ftGuid",         "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint",      "ftByte",
    "ftExtended",     "ftConnection",  "ftParams",   "ftStream",        "ftTimeStampOffset",
    "ftObject",       "ftSingle"};
}

QString FieldTypeName(TFieldType type)
{
    // A type cast from a plain number can lie outside the enum, so both ends are checked before
    // indexing.
    if (int(type) < 0 || int(type) >= FieldTypeCount)
        return QString();
    return QString::fromLatin1(FieldTypeNames[type]);
}

bool FieldTypeFromName(const QString &name, TFieldType &type)
{
    for (int i = 0; i < FieldTypeCount; ++i) {
        if (name.compare(QLatin1String(FieldTypeNames[i]), Qt::CaseInsensitive) == 0) {
            type = TFieldType(i);
            return true;
        }
    }
    // `type` keeps the caller's value when nothing matched.
    return false;
}

bool IsBlobType(TFieldType type)
{
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return true;
    // A newly added type is no blob until it gets a case above.
    default:
        return false;
    }
}

bool IsNumericType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftExtended:
    case ftSingle:
        return true;
    // Booleans, dates and times end here too, although they have an order.
    default:
        return false;
    }
}
