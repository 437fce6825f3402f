// Flexible import: the file as the import reads it, each line split at the layout's delimiter
// (the first byte of the input picks one of the delimiters layouts use) and its member number
// formatted and checked. Looking members up and writing them need the database.

#include "framework/core/GenutilGovId.h"
#include "framework/core/HarborneUtil.h"
#include "fuzz/FuzzSupport.h"
#include "imports/core/FlexImportEngine.h"

int fuzz::flex_import::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    static const char delimiters[] = {',', '\t', '|', ';'};
    const QChar delimiter = QLatin1Char(Size > 0 ? delimiters[Data[0] % 4] : ',');
    QStringList lines;
    try {
        lines = ReadFlexImportFile(WriteInput(QStringLiteral("flex.txt"), Bytes(Data, Size)));
    } catch (const Exception &) {
        return 0;
    }
    for (const QString &line : lines) {
        TStringList fields;
        ParseStringIntoStringList(line, fields, delimiter, false, false);
        for (int i = 0; i < fields.Count() && i < 4; ++i)
            Genutil::IsValidSSN(TFlexImportRun::FormatMemberId(fields[i].trimmed()));
    }
    return 0;
}
