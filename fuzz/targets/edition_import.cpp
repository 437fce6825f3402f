// The edition's vacation, pension and contribution-fund files: the file as the imports read
// it, each line's columns, its ID dashed and its amount. Member look-ups need the database.

#include "framework/core/HarborneUtil.h"
#include "fuzz/FuzzSupport.h"
#include "shell/core/EditionImportReaders.h"

int fuzz::edition_import::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    QStringList lines;
    try {
        lines = edition_imports::ReadImportFile(WriteInput(QStringLiteral("import.csv"),
                                                           Bytes(Data, Size)));
    } catch (const Exception &) {
        return 0;
    }
    for (const QString &line : lines) {
        TStringList fields;
        ParseStringIntoStringList(line, fields, u',', false, false);
        const QStringList columns = fields.toQStringList();
        edition_imports::DashedGovId(columns.value(0));
        Decimal amount;
        edition_imports::ParseImportAmount(columns.value(1), amount);
        edition_imports::ParseImportAmount(columns.value(2), amount);
    }
    return 0;
}
