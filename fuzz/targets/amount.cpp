// The strict amount reader of every import, under each format the imports use: the first byte
// picks the decimals, negatives and empty-column rule, the rest is the column's text.

#include "fuzz/FuzzSupport.h"
#include "platform/core/FileReaders.h"

int fuzz::amount::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    if (Size == 0)
        return 0;
    TAmountFormat format;
    format.Decimals = Data[0] % 5;
    format.Negatives = (Data[0] & 0x10) != 0;
    format.EmptyIsZero = (Data[0] & 0x20) != 0;
    const QString text = Utf8(Data + 1, Size - 1);
    Decimal amount;
    if (ReadFileAmount(text, format, amount)) {
        // What it accepts it must accept again written back in its own notation.
        Decimal again;
        if (!ReadFileAmount(amount.toString(format.Decimals), format, again) ||
            !(again == amount))
            abort();
    }
    ReadFileAmount(text, amount);
    return 0;
}
