#pragma once

// Reading rows and binding parameters in the stores that write payments and batches on the
// main connection: a missing or null field reads as empty, an empty date binds as null.

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/engine/PaymentFormRules.h"

#include <QString>
#include <memory>

namespace dues::storefields {

inline std::unique_ptr<TLiteQuery> MainQuery(const QString &sql)
{
    auto query = std::make_unique<TLiteQuery>();
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

inline QString Text(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field ? field->AsString().trimmed() : QString();
}

inline Currency Money(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsCurrency() : Currency();
}

inline TDateTime Date(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsDateTime() : TDateTime();
}

inline int Integer(const TDataSet &data, const char *name)
{
    const TField *field = data.FindField(QLatin1String(name));
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

inline void SetDate(TLiteQuery &query, const char *name, TDateTime value)
{
    TParam &param = query.ParamByName(QLatin1String(name));
    if (DateIsEmpty(value)) {
        param.SetDataType(ftDateTime);
        param.Clear();
    } else {
        param.SetAsDateTime(value);
    }
}

} // namespace dues::storefields
