/*
 * Answers option queries by looking each name up in the global option list and wrapping the typed
 * value in a QVariant.
 */
#include "framework/core/GlobalOptionsAdapter.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"

#include <QDateTime>

IOptionsAdapter::~IOptionsAdapter() = default;

bool TGlobalOptionsAdapter::HasOption(const QString &name) const
{
    return OptionExists(name);
}

QVariant TGlobalOptionsAdapter::Value(const QString &name) const
{
    TzbvNoFormOptionItem *item = GlobalOptionByName(name);
    // DummyOption is the marker for an unknown name, so it is compared by address before its type
    // is read.
    if (item == DummyOption())
        return QString();
    switch (item->DataType()) {
    case odtInteger:
        return item->AsInteger();
    case odtFloat:
        return item->AsFloat();
    case odtBoolean:
        return item->AsBoolean();
    case odtDate:
        // Dates and times also leave as QDateTime, so callers handle one type for all three kinds.
        return item->AsDate().toDateTime();
    case odtTime:
        return item->AsTime().toDateTime();
    case odtDateTime:
        return item->AsDateTime().toDateTime();
    case odtString:
        break;
    }
    return item->AsString();
}

QVariant TGlobalOptionsAdapter::ValueDef(const QString &name, const QVariant &defaultValue) const
{
    // Testing first keeps an unknown name away from Value, which would answer an empty text
    // instead of the default.
    return HasOption(name) ? Value(name) : defaultValue;
}
