// Payment import: the file's lines, the format guessed from them, and each line read in every
// format the format list offers.

#include "dues/batches/PaymentImportRules.h"
#include "fuzz/FuzzSupport.h"

int fuzz::payment_import::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    QStringList lines;
    try {
        lines = dues::DecodeImportFile(Bytes(Data, Size));
    } catch (const Exception &) {
        return 0;
    }
    dues::GuessImportFileFormat(lines);
    for (dues::TImportFileFormat format : dues::ImportListFormats()) {
        dues::ImportContext context;
        context.Format = format;
        context.ReceivedDate = QDate(2024, 3, 1);
        for (int i = 0; i < lines.size(); ++i) {
            dues::ImportLine line;
            try {
                dues::ParseImportLine(context, lines[i], i + 1, line);
            } catch (const Exception &) {
            }
            dues::NormaliseImportID(line.LookupText);
        }
    }
    return 0;
}
