#pragma once

#include "controls/core/zbvDatasetConverter.h"
#include "data/core/zbvSQLWriter.h"

#include <QPointer>
#include <QStringList>

/// Lets the converter write through the single-row writer of a writer dataset. Fields of another
/// dataset are matched to the writer dataset's fields by name, so pairs may name either side.
/// The writer dataset is not owned; once it is gone every call is refused.
class TzbvConverterSQLWriterAdapter : public TzbvConverterSQLWriter
{
    Q_OBJECT
public:
    explicit TzbvConverterSQLWriterAdapter(TzbvSQLWriterDataset *dataset,
                                           QObject *AOwner = nullptr);

    TzbvSQLWriterDataset *Dataset() const { return m_dataset; }
    void SetDataset(TzbvSQLWriterDataset *dataset) { m_dataset = dataset; }

    /// Names of the writer dataset's fields that a pair marks as keys of the WHERE clause
    /// (compared ignoring case). Empty: every pair marks a column to write, and keys come from
    /// the pairs' convert events.
    const QStringList &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QStringList &names) { m_keyFields = names; }

    /// Removes the writer's marks; the values stay, as the writer's own Clear leaves them.
    void Clear() override;
    void SetField(TField *Field, const QString &Value) override;
    void Update() override;
    void Insert() override;
    int InsertRandomInteger(TField *RandomField, bool AllowNegative) override;
    void InsertElseUpdate() override;
    void UpdateElseInsert() override;

private:
    TzbvSQLWriterDataset *checked() const;
    /// `field` itself when it belongs to the writer dataset, else the writer dataset's field of
    /// the same name; null when there is none.
    TField *writerField(TField *field) const;

    QPointer<TzbvSQLWriterDataset> m_dataset;
    QStringList m_keyFields;
};
