#pragma once

#include "platform/dataset/Field.h"

#include <QString>

namespace dues {

/// A field of class F made on `dataset` at run time, as the data module's datasets declare theirs.
template <class F> F *AddDatasetField(TDataSet *dataset, const QString &name, int size = 0)
{
    auto *field = new F(dataset);
    field->SetFieldName(name);
    if (size)
        field->SetSize(size);
    field->SetDataSet(dataset);
    return field;
}

} // namespace dues
