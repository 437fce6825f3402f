// The one text decoder of outside files: encoding detection, decoding and line splitting.

#include "fuzz/FuzzSupport.h"
#include "platform/core/FileReaders.h"

int fuzz::text_decoder::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QByteArray bytes = Bytes(Data, Size);
    const TTextFileEncoding detected = DetectTextFileEncoding(bytes);
    try {
        TTextFileEncoding used;
        const QString text = DecodeTextFile(bytes, &used);
        // A file the detector passes is decoded, and in the encoding it named.
        if (detected.BadLine != 0 || used.Encoding != detected.Encoding)
            abort();
        SplitTextLines(text);
    } catch (const ETextFileEncoding &refused) {
        if (detected.BadLine == 0 || refused.Line() != detected.BadLine)
            abort();
    }
    return 0;
}
