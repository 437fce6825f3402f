#pragma once

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/MemoryProvider.h"

// A provider of `count` rows: ID 1..count (key), NAME "Name <id>", AMOUNT id.25 exactly,
// DUE 1 Jan 2024 + id days.
inline void fillProvider(TMemoryProvider &provider, int count)
{
    provider.AddField(QStringLiteral("ID"), ftInteger, 0,
                      TProviderFlags(pfInUpdate | pfInWhere | pfInKey));
    provider.AddField(QStringLiteral("NAME"), ftString, 30);
    provider.AddField(QStringLiteral("AMOUNT"), ftBCD, 4).Precision = 18;
    provider.AddField(QStringLiteral("DUE"), ftDate);
    for (int i = 1; i <= count; ++i)
        provider.AddRow({Variant(i), Variant(QStringLiteral("Name %1").arg(i)),
                         Variant(Decimal::fromRaw(qint64(i) * 10000 + 2500)),
                         Variant(TDateTime(EncodeDate(2024, 1, 1).value() + i))});
}
