// The date readers of the imports: the payment import's "mm/dd/yyyy" and the short-date
// reader the course and online-form imports use.

#include "dues/batches/PaymentImportRules.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/SysUtils.h"

int fuzz::date::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QString text = Utf8(Data, Size);
    QDate date;
    if (dues::ParseImportDate(text, date) && !text.trimmed().isEmpty() && !date.isValid())
        abort();
    TDateTime value;
    TryStrToDate(text, value);
    TryStrToDateTime(text, value);
    return 0;
}
