#pragma once

#include "platform/core/Component.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbTypes.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>

class TkqbSchema;

/// One field of a table. Lives in its table's list; removal only marks it deleted.
class TkqbField : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString FieldAlias READ FieldAlias WRITE SetFieldAlias)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(TFieldType DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(int DataSize READ DataSize WRITE SetDataSize)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
    Q_PROPERTY(QString Lookup READ Lookup WRITE SetLookup)
    Q_PROPERTY(bool IsKey READ IsKey WRITE SetIsKey)
    Q_PROPERTY(bool IsReadOnly READ IsReadOnly WRITE SetIsReadOnly)
    Q_PROPERTY(bool IsNullable READ IsNullable WRITE SetIsNullable)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit TkqbField(QObject *AOwner = nullptr);

    QString FieldAlias() const { return m_fieldAlias; }
    /// Raises "Error: Field Alias cannot be blank." for an empty or all-blank alias.
    void SetFieldAlias(const QString &value);
    QString FieldName() const { return m_fieldName; }
    /// Raises "Error: Field Name cannot be blank." for an empty or all-blank name.
    void SetFieldName(const QString &value);
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType value) { m_dataType = value; }
    int DataSize() const { return m_dataSize; }
    void SetDataSize(int value) { m_dataSize = quint16(value); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value) { m_alignment = value; }
    QString Format() const { return m_format; }
    void SetFormat(const QString &value) { m_format = value; }
    QString Lookup() const { return m_lookup; }
    void SetLookup(const QString &value) { m_lookup = value; }
    bool IsKey() const { return m_isKey; }
    void SetIsKey(bool value) { m_isKey = value; }
    bool IsReadOnly() const { return m_isReadOnly; }
    void SetIsReadOnly(bool value) { m_isReadOnly = value; }
    bool IsNullable() const { return m_isNullable; }
    void SetIsNullable(bool value) { m_isNullable = value; }
    int Position() const { return m_position; }
    void SetPosition(int value) { m_position = quint16(value); }

    bool HasParent() const { return true; }
    QObject *GetParentComponent() const { return fParent; }
    void SetParentComponent(QObject *parent) override { fParent = parent; }
    QStringList AlwaysStored() const override { return {QStringLiteral("Position")}; }

    QObject *fParent = nullptr;
    bool IsDeleted = false;

private:
    QString m_fieldAlias;
    QString m_fieldName;
    TFieldType m_dataType = ftString;
    quint16 m_dataSize = 0;
    TAlignment m_alignment = taLeftJustify;
    QString m_format;
    QString m_lookup;
    bool m_isKey = false;
    bool m_isReadOnly = false;
    bool m_isNullable = true;
    quint16 m_position = 0;
};

/// A table of a schema. The data model's tables own their fields; a query step's tables
/// answer field questions from the data model.
class TkqbTable : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString TableAlias READ TableAlias WRITE SetTableAlias)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(bool HasParams READ HasParams WRITE SetHasParams)
    Q_PROPERTY(QString ParameterList READ ParameterList WRITE SetParameterList)

public:
    explicit TkqbTable(QObject *AOwner = nullptr);

    QString TableAlias() const { return m_tableAlias; }
    /// Raises "Error: Table Alias cannot be blank." for an empty alias (blanks are accepted).
    void SetTableAlias(const QString &value);
    QString TableName() const { return m_tableName; }
    /// Raises "Error: Table Name cannot be blank." for an empty name.
    void SetTableName(const QString &value);
    int Left() const { return m_left; }
    void SetLeft(int value) { m_left = value; }
    int Top() const { return m_top; }
    void SetTop(int value) { m_top = value; }
    int Height() const { return m_height; }
    void SetHeight(int value) { m_height = value; }
    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = value; }
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool value) { m_sorted = value; }
    bool HasParams() const { return m_hasParams; }
    void SetHasParams(bool value) { m_hasParams = value; }
    QString ParameterList() const { return m_parameterList; }
    void SetParameterList(const QString &value) { m_parameterList = value; }

    virtual int GetFieldCount() const = 0;
    virtual TkqbField *GetFields(int index) const = 0;
    virtual void SetFields(int index, TkqbField *field) = 0;
    virtual QString GetDatabaseName() const = 0;
    virtual void SetDatabaseName(const QString &name) = 0;
    virtual bool IsFieldIndex(int index) const = 0;
    virtual TkqbField *Field(const QString &alias) const = 0;
    virtual TkqbField *FieldByName(const QString &name) const = 0;
    virtual TkqbField *FieldByAlias(const QString &alias) const = 0;
    virtual int GetFieldNameIndex(const QString &name) const = 0;
    virtual int GetFieldAliasIndex(const QString &alias) const = 0;
    virtual void LoadField(TkqbField *field) = 0;
    virtual int CreateField(const QString &fieldName, const QString &fieldAlias,
                            TFieldType dataType, int dataSize) = 0;

    bool HasParent() const { return true; }
    QObject *GetParentComponent() const { return fParent; }
    void SetParentComponent(QObject *parent) override { fParent = parent; }

    QObject *fParent = nullptr;
    bool IsDeleted = false;
    mutable bool ShowError = true;

private:
    QString m_tableAlias;
    QString m_tableName;
    int m_left = 0;
    int m_top = 0;
    int m_height = 165;
    int m_width = 115;
    bool m_sorted = false;
    bool m_hasParams = false;
    QString m_parameterList;
};

/// One compared field pair of a join.
class TkqbJoinField : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString LeftFieldAlias READ GetLeftFieldAlias WRITE SetLeftFieldAlias)
    Q_PROPERTY(QString RightFieldAlias READ GetRightFieldAlias WRITE SetRightFieldAlias)
    Q_PROPERTY(TkqbJoinOper JoinOper READ JoinOper WRITE SetJoinOper)

public:
    explicit TkqbJoinField(QObject *AOwner = nullptr);

    QString GetLeftFieldAlias() const { return m_leftFieldAlias; }
    void SetLeftFieldAlias(const QString &value) { m_leftFieldAlias = value; }
    QString GetRightFieldAlias() const { return m_rightFieldAlias; }
    void SetRightFieldAlias(const QString &value) { m_rightFieldAlias = value; }
    TkqbJoinOper JoinOper() const { return m_joinOper; }
    void SetJoinOper(TkqbJoinOper value) { m_joinOper = value; }

    void SetParentComponent(QObject *parent) override { fParent = parent; }
    bool ReadState(QObject *parent) override;
    QStringList AlwaysStored() const override { return {QStringLiteral("JoinOper")}; }

    QObject *fParent = nullptr;
    bool IsDeleted = false;
    bool IsSelected = false;
    /// The four screen points of the drawn join line.
    std::array<QPoint, 4> JoinPoints{};

private:
    QString m_leftFieldAlias;
    QString m_rightFieldAlias;
    TkqbJoinOper m_joinOper = kqbJoinEqual;
};

/// A join between two tables of one schema, by table alias, with its field pairs (owned).
class TkqbJoin : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString LeftTableAlias READ GetLeftTableAlias WRITE SetLeftTableAlias)
    Q_PROPERTY(QString RightTableAlias READ GetRightTableAlias WRITE SetRightTableAlias)
    Q_PROPERTY(TkqbJoinType JoinType READ JoinType WRITE SetJoinType)
    Q_PROPERTY(int Sequence READ Sequence WRITE SetSequence)
    Q_PROPERTY(QString AddedJoinCondition READ AddedJoinCondition WRITE SetAddedJoinCondition)
    Q_PROPERTY(
        bool NoDefaultJoinCondition READ NoDefaultJoinCondition WRITE SetNoDefaultJoinCondition)

public:
    explicit TkqbJoin(QObject *AOwner = nullptr);
    ~TkqbJoin() override;

    QString GetLeftTableAlias() const { return m_leftTableAlias; }
    void SetLeftTableAlias(const QString &value) { m_leftTableAlias = value; }
    QString GetRightTableAlias() const { return m_rightTableAlias; }
    void SetRightTableAlias(const QString &value) { m_rightTableAlias = value; }
    TkqbJoinType JoinType() const { return m_joinType; }
    void SetJoinType(TkqbJoinType value) { m_joinType = value; }
    int Sequence() const { return m_sequence; }
    void SetSequence(int value) { m_sequence = quint8(value); }
    QString AddedJoinCondition() const { return m_addedJoinCondition; }
    void SetAddedJoinCondition(const QString &value) { m_addedJoinCondition = value; }
    bool NoDefaultJoinCondition() const { return m_noDefaultJoinCondition; }
    void SetNoDefaultJoinCondition(bool value) { m_noDefaultJoinCondition = value; }

    /// Join fields, deleted ones included.
    int GetFieldCount() const { return int(fFields.size()); }
    /// True for an index below the count; otherwise raises "Error: Join Field Index [n] does
    /// not exist" while ShowError is on, else false.
    virtual bool IsFieldIndex(int index) const;
    TkqbJoinField *GetFields(int index) const;
    void SetFields(int index, TkqbJoinField *field);
    int AddField(const QString &leftFieldAlias, TkqbJoinOper joinOper,
                 const QString &rightFieldAlias);
    /// The first live pair of the two aliases in either orientation; -1 or the error.
    int GetFieldIndex(const QString &leftFieldAlias, const QString &rightFieldAlias) const;
    /// Marks the field deleted; a join left with no live field is marked deleted too.
    void RemoveJoinField(int index);
    void LoadField(TkqbJoinField *field);

    void SetParentComponent(QObject *parent) override { fParent = parent; }
    bool ReadState(QObject *parent) override;
    QList<QObject *> StreamChildren() const override;
    QStringList AlwaysStored() const override;

    QObject *fParent = nullptr;
    QList<TkqbJoinField *> fFields;
    bool IsDeleted = false;
    mutable bool ShowError = true;
    bool IsProcessed = false;

private:
    QString m_leftTableAlias;
    QString m_rightTableAlias;
    TkqbJoinType m_joinType = kqbJoinInner;
    quint8 m_sequence = 0;
    QString m_addedJoinCondition;
    bool m_noDefaultJoinCondition = false;
};

/// Tables and joins, the shared base of the data model and of a query step. Objects are never
/// removed from the lists, only marked deleted, so indexes handed out stay valid; lookups skip
/// deleted objects and compare names ignoring case. While ShowError is on, a failed lookup
/// raises EkqbError; otherwise it answers -1, nullptr or false.
class TkqbSchema : public TComponent, public querytool::Streamed
{
    Q_OBJECT

public:
    explicit TkqbSchema(QObject *AOwner = nullptr);
    ~TkqbSchema() override;

    void ClearTables();
    void ClearJoins();
    int GetTableCount() const { return int(fTables.size()); }
    int GetJoinCount() const { return int(fJoins.size()); }
    bool IsTableIndex(int index) const;
    bool IsJoinIndex(int index) const;
    TkqbTable *GetTables(int index) const;
    void SetTables(int index, TkqbTable *table);
    TkqbJoin *GetJoins(int index) const;
    void SetJoins(int index, TkqbJoin *join);
    int GetTableNameIndex(const QString &name) const;
    int GetTableAliasIndex(const QString &alias) const;
    TkqbTable *Table(const QString &alias) const;
    TkqbTable *TableByAlias(const QString &alias) const { return Table(alias); }
    TkqbTable *TableByName(const QString &name) const;
    int GetJoinIndex(const QString &leftTableAlias, const QString &rightTableAlias) const;
    int AddJoin(const QString &leftTableAlias, TkqbJoinType joinType,
                const QString &rightTableAlias, int sequence, const QString &addedJoinCondition,
                bool noDefaultJoinCondition);
    /// With `clear` false: (join index, field index) of the selected live join field, or
    /// (-1, -1). With `clear` true: resets the selection and answers (-1, -1).
    QPoint GetSelectedJoin(bool clear);
    void ListTables(QStringList &list) const;
    void ListFields(const QString &tableAlias, QStringList &list) const;
    QString GetUniqueTableAlias(const QString &tableName);
    QString GetUniqueQueryTableAlias(const QString &tableName);

    virtual int CreateTable(const QString &databaseName, const QString &tableName,
                            const QString &tableAlias, bool hasParams) = 0;
    virtual bool RemoveTable(const QString &alias);
    virtual bool RenameTable(int tableIndex, const QString &newAlias);
    virtual void Assign(const QObject *source);

    void LoadTable(TkqbTable *table);
    void LoadJoin(TkqbJoin *join);

    void SetParentComponent(QObject *parent) override { fParent = parent; }
    QList<QObject *> StreamChildren() const override;

    QObject *fParent = nullptr;
    /// Tables are appended; other changes to the list go through ClearTables and SetTables, a
    /// table's removal through RemoveTable (the alias index below relies on it).
    QList<TkqbTable *> fTables;
    QList<TkqbJoin *> fJoins;
    mutable bool ShowError = true;

protected:
    QString uniqueAlias(const QString &tableName, bool bareNameFirst);

private:
    friend class TkqbTable;

    /// The live tables' aliases, folded for case, so that finding a unique alias looks
    /// candidates up instead of scanning every table: a file of many tables of one name would
    /// cost the square of their count. Tables appended to fTables are counted at the next
    /// search; a renamed or removed table updates it at once.
    struct AliasIndex
    {
        qsizetype counted = 0;                  // fTables before this position are counted
        QHash<const TkqbTable *, QString> keys; // each counted table's folded alias
        QHash<QString, int> holders;            // folded alias -> live tables holding it
        QHash<QString, qsizetype> freeFrom;     // folded name -> its suffixes below are taken
    };
    AliasIndex m_aliases;

    void countNewTables();
    void forgetAliases();
    void tableAliasChanged(const TkqbTable *table, const QString &alias);
    void tableRemoved(const TkqbTable *table);
};

/// MEMBER becomes Member, member_dues Member_dues; text with both cases or no letter stays.
QString ProperCaseAlias(const QString &text);

/// Runs `attach`, the step that hangs an object read from a file into its parent's list; any
/// failure is raised again as EkqbError with "Error: " before its message.
template <class Attach> void AttachReadObject(Attach attach)
{
    try {
        attach();
    } catch (const std::exception &error) {
        throw EkqbError(QStringLiteral("Error: ") + QString::fromUtf8(error.what()));
    }
}

/// Runs `probe` with `object.ShowError` off and switches it back on afterwards.
template <class Object, class Probe> auto WithoutErrors(Object &object, Probe probe)
{
    object.ShowError = false;
    struct Restore
    {
        Object &object;
        ~Restore() { object.ShowError = true; }
    } restore{object};
    return probe();
}
