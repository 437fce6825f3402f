// Year-end adjustment file: each line's columns and its two amount columns (the adjustment may
// be a credit, a dues rate never is). Matching members and writing charges need the database.

#include "dues/yearend/core/YearEndRules.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/FileReaders.h"

int fuzz::yearend_import::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    QStringList lines;
    try {
        lines = DecodeTextFileLines(Bytes(Data, Size));
    } catch (const ETextFileEncoding &) {
        return 0;
    }
    for (const QString &text : lines) {
        const yearend::TYearEndLine line = yearend::SplitYearEndLine(text);
        TAmountFormat credit;
        TAmountFormat rate;
        rate.Negatives = false;
        Decimal amount;
        ReadFileAmount(line.AdjustText, credit, amount);
        ReadFileAmount(line.DuesText, rate, amount);
    }
    return 0;
}
