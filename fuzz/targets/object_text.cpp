// Object text, the form of query, report and data-model files: any registered class read and
// written back, which must read again.

#include "fuzz/FuzzSupport.h"
#include "querytool/core/ObjectText.h"

#include <cstdio>
#include <memory>

int fuzz::object_text::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    std::unique_ptr<QObject> read;
    try {
        read.reset(querytool::ReadObjectText(Utf8(Data, Size)));
    } catch (const Exception &) {
        return 0;
    }
    if (read) {
        const QString written = querytool::WriteObjectText(read.get());
        try {
            std::unique_ptr<QObject> again(querytool::ReadObjectText(written));
        } catch (const Exception &error) {
            fprintf(stderr, "The written object text does not read again: %s\n%s\n",
                    qPrintable(error.Message()), qPrintable(written));
            abort();
        }
    }
    return 0;
}
