/*
 * Lets a report read a dataset's fields and move through its records without owning it. Column
 * reads go through one checked lookup, and values come from the dataset's current record, so First
 * or Next decides what they return. If the dataset is destroyed, the guarded pointer becomes null
 * and the methods answer as for an empty result.
 */
#include "querytool/core/kzwDataSetRows.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

namespace reportwriter {

namespace {

// Columns count from 0. A lost dataset and an index outside the field list both give nullptr,
// which callers turn into empty text, ftUnknown or null.
TField *fieldAt(const QPointer<TDataSet> &dataSet, int column)
{
    if (!dataSet || column < 0 || column >= dataSet->FieldCount())
        return nullptr;
    return dataSet->Fields().Fields(column);
}

} // namespace

DataSetRows::DataSetRows(TDataSet *dataSet) : m_dataSet(dataSet) {}

int DataSetRows::ColumnCount() const
{
    return m_dataSet ? m_dataSet->FieldCount() : 0;
}

QString DataSetRows::DisplayLabel(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    return field ? field->DisplayLabel() : QString();
}

TFieldType DataSetRows::DataTypeCode(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    if (!field)
        return ftUnknown;
    // A Tag of 0 or less means no type was stored, so the field's own type is used.
    return field->Tag() > 0 ? TFieldType(field->Tag()) : field->DataType();
}

TFieldType DataSetRows::DataType(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    return field ? field->DataType() : ftUnknown;
}

QString DataSetRows::DisplayFormat(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    return field ? field->DisplayFormat() : QString();
}

bool DataSetRows::IsNull(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    return !field || field->IsNull();
}

// Converts by the field's own type, not by its Tag. A null field gives an invalid QVariant rather
// than 0 or empty text.
QVariant DataSetRows::Value(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    if (!field || field->IsNull())
        return {};
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return qlonglong(field->AsLargeInt());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return field->AsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return field->AsDateTime().toDateTime();
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes:
        return field->AsBytes();
    case ftBoolean:
        return field->AsBoolean();
    default:
        // Memos and types not listed above are read as text.
        return field->AsString();
    }
}

QString DataSetRows::DisplayText(int column) const
{
    const TField *field = fieldAt(m_dataSet, column);
    return field ? field->DisplayText() : QString();
}

void DataSetRows::First()
{
    if (m_dataSet)
        m_dataSet->First();
}

void DataSetRows::Next()
{
    if (m_dataSet)
        m_dataSet->Next();
}

void DataSetRows::Prior()
{
    if (m_dataSet)
        m_dataSet->Prior();
}

void DataSetRows::Last()
{
    if (m_dataSet)
        m_dataSet->Last();
}

bool DataSetRows::Eof() const
{
    // A lost dataset counts as finished, so a loop that runs until Eof still ends.
    return !m_dataSet || m_dataSet->Eof();
}

int DataSetRows::RecordCount() const
{
    return m_dataSet ? m_dataSet->RecordCount() : 0;
}

void DataSetRows::DisableControls()
{
    if (m_dataSet)
        m_dataSet->DisableControls();
}

void DataSetRows::EnableControls()
{
    if (m_dataSet)
        m_dataSet->EnableControls();
}

} // namespace reportwriter
