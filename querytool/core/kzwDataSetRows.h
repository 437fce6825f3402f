#pragma once

#include "querytool/core/kzwRows.h"

#include <QPointer>

class TDataSet;

namespace reportwriter {

/// The rows of a dataset (the query's result) as a report reads them. A column's data-type
/// code is the field's Tag when the query stored one there, else the field's own type.
class DataSetRows : public ReportRows
{
public:
    explicit DataSetRows(TDataSet *dataSet);

    int ColumnCount() const override;
    QString DisplayLabel(int column) const override;
    TFieldType DataTypeCode(int column) const override;
    TFieldType DataType(int column) const override;
    QString DisplayFormat(int column) const override;
    bool IsNull(int column) const override;
    /// Numbers as integers or doubles, dates as QDateTime, blobs as bytes, the rest as text.
    QVariant Value(int column) const override;
    QString DisplayText(int column) const override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override;
    int RecordCount() const override;
    void DisableControls() override;
    void EnableControls() override;

private:
    QPointer<TDataSet> m_dataSet;
};

} // namespace reportwriter
