#include "controls/core/zbvConverterSQLWriterAdapter.h"

#include "data/core/zbvSQLWriter.h"
#include "platform/core/ScopeGuards.h"

TzbvConverterSQLWriterAdapter::TzbvConverterSQLWriterAdapter(TzbvSQLWriterDataset *dataset,
                                                             QObject *AOwner)
    : TzbvConverterSQLWriter(AOwner), m_dataset(dataset)
{
}

TzbvSQLWriterDataset *TzbvConverterSQLWriterAdapter::checked() const
{
    if (!m_dataset)
        throw Exception(converter_messages::SNoWriter);
    return m_dataset;
}

TField *TzbvConverterSQLWriterAdapter::writerField(TField *field) const
{
    TzbvSQLWriterDataset *ds = checked();
    if (!field)
        return nullptr;
    if (field->DataSet() == ds)
        return field;
    return ds->FindField(field->FieldName());
}

void TzbvConverterSQLWriterAdapter::Clear()
{
    checked()->SQLWriter()->Clear();
}

void TzbvConverterSQLWriterAdapter::SetField(TField *Field, const QString &Value)
{
    TField *target = writerField(Field);
    // A pair naming no column of the table must fail as that pair, not be dropped silently.
    if (!target)
        throw Exception(sqlwriter_messages::SFieldMustBeInDataset);
    // The writer marks the field before it takes the value: when the value is refused, the mark
    // must go again, or the field's value of the previous row would be written under it.
    const TProviderFlags before = target->ProviderFlags();
    th::ScopeGuard unmark([target, before] { target->SetProviderFlags(before); });
    if (m_keyFields.contains(target->FieldName(), Qt::CaseInsensitive))
        checked()->SQLWriter()->SetKeyField(target, Value);
    else
        checked()->SQLWriter()->SetField(target, Value);
    unmark.dismiss();
}

void TzbvConverterSQLWriterAdapter::Update()
{
    checked()->SQLWriter()->Update();
}

void TzbvConverterSQLWriterAdapter::Insert()
{
    checked()->SQLWriter()->Insert();
}

int TzbvConverterSQLWriterAdapter::InsertRandomInteger(TField *RandomField, bool AllowNegative)
{
    TField *target = writerField(RandomField);
    if (!target)
        throw Exception(sqlwriter_messages::SFieldMustBeInDataset);
    return checked()->SQLWriter()->InsertRandomInteger(target, AllowNegative);
}

void TzbvConverterSQLWriterAdapter::InsertElseUpdate()
{
    checked()->SQLWriter()->InsertElseUpdate();
}

void TzbvConverterSQLWriterAdapter::UpdateElseInsert()
{
    checked()->SQLWriter()->UpdateElseInsert();
}
