#pragma once

#include "platform/dataset/FieldType.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace reportwriter {

/// The result rows a report runs over: the query's result dataset as the report writer sees
/// it. Columns are addressed by position; the current row moves with First/Next/Prior/Last.
/// The query tool's dataset is wired to it; tests use MemoryRows.
class ReportRows
{
public:
    virtual ~ReportRows();

    virtual int ColumnCount() const = 0;
    /// The column's display label (the query value's alias).
    virtual QString DisplayLabel(int column) const = 0;
    /// The data-type code the query stored for the column (its value's type, else its own).
    virtual TFieldType DataTypeCode(int column) const = 0;
    /// The column's own data type.
    virtual TFieldType DataType(int column) const = 0;
    virtual QString DisplayFormat(int column) const = 0;

    virtual bool IsNull(int column) const = 0;
    /// The value of the current row (a null QVariant for null).
    virtual QVariant Value(int column) const = 0;
    /// The column's display text for the current row (its display format applied).
    virtual QString DisplayText(int column) const = 0;

    /// The class library's cursor: Next on the last row and Last set Eof and leave the last
    /// row current; Prior and First clear it (an empty result is always at Eof).
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    virtual bool Eof() const = 0;
    /// Rows in the result; 0 or less when not known.
    virtual int RecordCount() const = 0;
    virtual void DisableControls() {}
    virtual void EnableControls() {}
};

/// Rows held in memory: typed columns and a list of rows of values.
class MemoryRows : public ReportRows
{
public:
    struct Column
    {
        QString label;
        TFieldType type = ftString;
        QString format;
        /// The stored data-type code; ftUnknown takes `type`.
        TFieldType code = ftUnknown;
    };

    MemoryRows() = default;
    MemoryRows(QVector<Column> columns, QVector<QVector<QVariant>> rows);

    int ColumnCount() const override { return int(m_columns.size()); }
    QString DisplayLabel(int column) const override;
    TFieldType DataTypeCode(int column) const override;
    TFieldType DataType(int column) const override;
    QString DisplayFormat(int column) const override;
    bool IsNull(int column) const override;
    QVariant Value(int column) const override;
    QString DisplayText(int column) const override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override { return m_eof; }
    int RecordCount() const override { return int(m_rows.size()); }

    int CurrentRow() const { return m_row; }

private:
    QVector<Column> m_columns;
    QVector<QVector<QVariant>> m_rows;
    int m_row = 0;
    bool m_eof = true;
};

/// A date, time or date-time value (QDate, QTime, QDateTime or a day count) as a TDateTime
/// day count.
double DateTimeValue(const QVariant &value);

/// A value's display text by data type: numbers and dates with `format` when given, else in
/// the general form; dates as TDateTime values or QDate/QDateTime.
QString FormatDisplayText(const QVariant &value, TFieldType type, const QString &format);

} // namespace reportwriter
