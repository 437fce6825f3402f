// District tables for the address look-ups, comma-delimited or dBase: an input that starts as
// a dBase table does is read as one, anything else as comma-delimited text.

#include "fuzz/FuzzSupport.h"
#include "online/core/DistrictReload.h"

int fuzz::district::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const bool table = Size > 0 && (Data[0] == 0x03 || Data[0] == 0x83 || Data[0] == 0x8B);
    const QString path = WriteInput(table ? QStringLiteral("district.dbf")
                                          : QStringLiteral("district.csv"),
                                    Bytes(Data, Size));
    for (const online::TDistrictUpdateType &type : online::DistrictUpdateTypes()) {
        try {
            online::ReadDistrictFile(path, type.Width);
        } catch (const Exception &) {
            break;
        }
    }
    return 0;
}
