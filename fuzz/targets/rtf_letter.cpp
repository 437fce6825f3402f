// Merged letters (RTF) laid into a text document for printing, PDF and e-mail text.

#include "fuzz/FuzzSupport.h"
#include "output/RtfReader.h"
#include "platform/core/Exception.h"

#include <QTextDocument>

int fuzz::rtf_letter::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    try {
        // Pictures named by file are looked for in the work folder, which holds none.
        output::TRtfReader::Read(Bytes(Data, Size), WorkFolder());
    } catch (const Exception &) {
    }
    return 0;
}
