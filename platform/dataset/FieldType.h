#pragma once

#include <QString>

/// The class library's field data types, with their ordinal values: tables and files store these
/// numbers and names, so the order must never change.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};

inline constexpr int FieldTypeCount = int(ftSingle) + 1;

/// "ftString" for ftString; "" for a value out of range.
QString FieldTypeName(TFieldType type);
/// The type named `name` ("ftInteger", case-insensitive); false when no type has that name.
bool FieldTypeFromName(const QString &name, TFieldType &type);

/// The types whose values are held as blobs (bytes or long text).
bool IsBlobType(TFieldType type);
/// The types whose values are numbers: integers of every width, floats and fixed decimals
/// (money among them). Exports align and write these as numbers, not text.
bool IsNumericType(TFieldType type);
