#pragma once

#include "querytool/core/kqbSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

class TkqbModel;
class TkqbQuery;

namespace querytool {

/// What a query step needs of the query component that holds it: the data model its tables
/// stand for, and the step itself when a file is read.
class QueryOwner
{
public:
    virtual ~QueryOwner();
    virtual TkqbModel *QueryDataModel() const = 0;
    /// Takes a step read from a file (the component owns it from then on).
    virtual void LoadQuery(TkqbQuery *query) = 0;
};

} // namespace querytool

/// A table of a query step. `TableName` is the alias of the data-model table it stands for;
/// it has no fields of its own and answers every field question from that table.
class TkqbQueryTable : public TkqbTable
{
    Q_OBJECT

public:
    explicit TkqbQueryTable(QObject *AOwner = nullptr);

    /// Finds and keeps the data-model table; false when the step, its component, the model or
    /// the table is missing (the model's lookup raises while its ShowError is on).
    bool SetupTable();
    TkqbTable *DataModelTable();

    int GetFieldCount() const override;
    TkqbField *GetFields(int index) const override;
    void SetFields(int index, TkqbField *field) override;
    QString GetDatabaseName() const override;
    void SetDatabaseName(const QString &name) override;
    bool IsFieldIndex(int index) const override;
    TkqbField *Field(const QString &alias) const override;
    TkqbField *FieldByName(const QString &name) const override;
    TkqbField *FieldByAlias(const QString &alias) const override;
    int GetFieldNameIndex(const QString &name) const override;
    int GetFieldAliasIndex(const QString &alias) const override;
    void LoadField(TkqbField *) override {}
    int CreateField(const QString &, const QString &, TFieldType, int) override { return -1; }

    bool ReadState(QObject *parent) override;

    int fTableIndex = -1;
    TkqbModel *fDataModel = nullptr;
    int JoinTotal = 0;
    int LeftJoinTotal = 0;
    int RightJoinTotal = 0;

private:
    TkqbTable *modelTable() const;
};

/// The condition of a value in one criteria row: the values of `Filter` each end with "|".
class TkqbQueryFilter : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(TkqbFilterOper Operator READ Operator WRITE SetOperator)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool TruncateDates READ TruncateDates WRITE SetTruncateDates)

public:
    explicit TkqbQueryFilter(QObject *AOwner = nullptr);

    TkqbFilterPosition Position() const { return m_position; }
    void SetPosition(TkqbFilterPosition value) { m_position = value; }
    TkqbFilterOper Operator() const { return m_operator; }
    void SetOperator(TkqbFilterOper value) { m_operator = value; }
    QString Filter() const { return m_filter; }
    /// Stores the text with a final "|" (an empty text becomes "|").
    void SetFilter(const QString &value);
    bool TruncateDates() const { return m_truncateDates; }
    void SetTruncateDates(bool value) { m_truncateDates = value; }

    void SetParentComponent(QObject *parent) override { fParent = parent; }
    bool ReadState(QObject *parent) override;
    QStringList AlwaysStored() const override;

    QObject *fParent = nullptr;
    bool fBetweenStartShowAll = false;
    bool fBetweenEndShowAll = false;
    bool IsDeleted = false;

private:
    TkqbFilterPosition m_position = 1;
    TkqbFilterOper m_operator = kqbFilterEqual;
    QString m_filter;
    bool m_truncateDates = false;
};

/// One output column of a step: a field of a query table, or a free expression when
/// `TableAlias` is blank. Owns its filters.
class TkqbQueryValue : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString ValueAlias READ ValueAlias WRITE SetValueAlias)
    Q_PROPERTY(QString TableAlias READ TableAlias WRITE SetTableAlias)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(TkqbShow Show READ Show WRITE SetShow)
    Q_PROPERTY(TkqbSort Sort READ Sort WRITE SetSort)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
    Q_PROPERTY(TFieldType DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit TkqbQueryValue(QObject *AOwner = nullptr);
    ~TkqbQueryValue() override;

    QString ValueAlias() const { return m_valueAlias; }
    /// Raises "Error: Header cannot be blank" for an empty or all-blank header.
    void SetValueAlias(const QString &value);
    QString TableAlias() const { return m_tableAlias; }
    void SetTableAlias(const QString &value) { m_tableAlias = value; }
    QString Expression() const { return m_expression; }
    void SetExpression(const QString &value) { m_expression = value; }
    TkqbShow Show() const { return m_show; }
    void SetShow(TkqbShow value) { m_show = value; }
    TkqbSort Sort() const { return m_sort; }
    void SetSort(TkqbSort value) { m_sort = value; }
    QString Format() const { return m_format; }
    void SetFormat(const QString &value) { m_format = value; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType value) { m_dataType = value; }
    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = quint16(value); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value) { m_alignment = value; }
    int Position() const { return m_position; }
    void SetPosition(int value) { m_position = value; }

    /// Filters, deleted ones included.
    int GetFilterCount() const { return int(fFilters.size()); }
    bool IsFilterIndex(int index) const;
    TkqbQueryFilter *GetFilters(int index) const;
    void SetFilters(int index, TkqbQueryFilter *filter);
    /// Sets the filter of criteria row `position`: the live filter of that row is reused, else
    /// the first deleted one, else a new one. Returns its index.
    int AddFilter(TkqbFilterPosition position, TkqbFilterOper oper, const QString &filter,
                  bool truncateDates);
    void DeleteFilters();
    void LoadFilter(TkqbQueryFilter *filter);

    void SetParentComponent(QObject *parent) override { fParent = parent; }
    bool ReadState(QObject *parent) override;
    QList<QObject *> StreamChildren() const override;
    QStringList AlwaysStored() const override;

    QObject *fParent = nullptr;
    QList<TkqbQueryFilter *> fFilters;
    bool IsDeleted = false;
    mutable bool ShowError = true;

private:
    QString m_valueAlias;
    QString m_tableAlias;
    QString m_expression;
    TkqbShow m_show = kqbShow;
    TkqbSort m_sort = kqbSortNone;
    QString m_format;
    TFieldType m_dataType = ftString;
    quint16 m_width = 25;
    TAlignment m_alignment = taLeftJustify;
    int m_position = 0;
};

/// A query step: tables taken from the data model, the joins between them and the values
/// (output columns) with their show mode, sort and filter rows.
class TkqbQuery : public TkqbSchema
{
    Q_OBJECT
    Q_PROPERTY(QString QueryName READ QueryName WRITE SetQueryName)
    Q_PROPERTY(TkqbQueryType QueryType READ QueryType WRITE SetQueryType)
    Q_PROPERTY(bool IsDistinct READ IsDistinct WRITE SetIsDistinct)

public:
    explicit TkqbQuery(QObject *AOwner = nullptr);
    ~TkqbQuery() override;

    QString QueryName() const { return m_queryName; }
    void SetQueryName(const QString &value) { m_queryName = value; }
    TkqbQueryType QueryType() const { return m_queryType; }
    void SetQueryType(TkqbQueryType value) { m_queryType = value; }
    bool IsDistinct() const { return m_isDistinct; }
    void SetIsDistinct(bool value) { m_isDistinct = value; }

    /// The data model of the component that holds this step, or nullptr.
    TkqbModel *DataModel() const;

    void ClearValues();
    int GetValueCount() const { return int(fValues.size()); }
    TkqbQueryValue *GetValues(int index) const { return fValues.value(index); }
    void SetValues(int index, TkqbQueryValue *value);

    int CreateTable(const QString &databaseName, const QString &tableName,
                    const QString &tableAlias, bool hasParams) override;
    int AddTable(const QString &tableName, const QString &tableAlias, bool hasParams);
    /// Copies the data model's standing joins between the new table and the step's other
    /// tables, when the model's AutoJoin is set.
    void AutoJoinTables(const QString &dataModelTableAlias, const QString &newTableAlias);
    bool RemoveTable(const QString &alias) override;
    bool RenameTable(int tableIndex, const QString &newAlias) override;
    QString GetUniqueValueAlias(const QString &header);
    int GetValueAliasIndex(const QString &header) const;
    int AddValue(const QString &tableAlias, const QString &expression, const QString &header);
    void ListValues(QStringList &list) const;
    void Assign(const QObject *source) override;
    void LoadValue(TkqbQueryValue *value);

    bool ReadState(QObject *parent) override;
    QList<QObject *> StreamChildren() const override;
    QStringList AlwaysStored() const override { return {QStringLiteral("QueryType")}; }

    QList<TkqbQueryValue *> fValues;
    bool IsDeleted = false;

private:
    QString m_queryName;
    TkqbQueryType m_queryType = kqbSelect;
    bool m_isDistinct = false;
};
