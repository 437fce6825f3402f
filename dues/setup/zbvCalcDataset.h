#pragma once

// Item models that make the calcs of the charge calculation form editable in grids: rows that
// name a calc (with columns mirroring its common properties), the items of one case or range
// calc, and the creation of new calcs with generated names.

#include "dues/setup/zbvCustomCalc.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <functional>
#include <vector>

enum TzbvCalcEditMode { cemAll, cemRange, cemCase, cemConstant };
enum TzbvInsertType { itNone, itRange, itCase, itConstant };

/// Handler taking the calc just created (nullptr when a row was added without one).
using TzbvNewCalcNotify = std::function<void(TzbvCustomCalc *Calc)>;

/// A new calc of `kind` owned by `calcForm`: "RangeLookup_", "CaseLookup_" or "ConstantRate_"
/// followed by a random number; itNone creates nothing and returns nullptr. A number already
/// taken on the form is drawn again, so two calcs never share a name.
TzbvCustomCalc *CreateNewCalc(TzbvCalcOwner *calcForm, TzbvInsertType kind);

/// The kind text of a calc: "Range Lookup", "Case Lookup", "Constant Rate", "Programmed",
/// "Unknown" (also for none).
QString CalcKindText(const TzbvCustomCalc *calc);

/// Rows that each name a calc of `CalcForm` in the column CalcObjectFieldName, followed by the
/// eleven columns that show and edit that calc's common properties. Editing one of those columns
/// writes into the calc at once. Rows whose calc is missing or of another kind than CalcEditMode
/// asks for (or not final while FinalCalcsOnly) are not shown.
class TzbvCalcDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// The extra columns, in order, after the row columns.
    static const QStringList &ExtraFieldNames();

    explicit TzbvCalcDataset(QObject *parent = nullptr);

    TzbvCalcEditMode CalcEditMode = cemConstant;
    TzbvInsertType InsertType = itCase;
    QString CalcObjectFieldName;
    bool FinalCalcsOnly = false;
    TzbvNewCalcNotify OnNewCalc;

    TzbvCalcOwner *CalcForm() const { return m_calcForm; }
    void SetCalcForm(TzbvCalcOwner *form);

    /// Replaces the rows (values in the order of `columns`) and applies the filter.
    void SetRows(const QStringList &columns, const std::vector<QVariantList> &rows);
    /// Loads the rows of a query on the named database.
    void Open(const QString &sql, const QString &databaseName);
    /// Applies the filter again (after calcs changed).
    void Refilter();

    QStringList Columns() const { return m_columns; }
    int ColumnOf(const QString &fieldName) const;
    /// The value of a row column or an extra column of a shown row.
    QVariant Value(int row, const QString &fieldName) const;
    /// Sets a row or extra column; an extra column writes into the row's calc.
    void SetValue(int row, const QString &fieldName, const QVariant &value);
    /// The calc the row names; nullptr when the form has none of that name.
    TzbvCustomCalc *CalcOfRow(int row) const;

    /// Appends a row; unless InsertType is itNone a calc of that kind is created, its name put
    /// into the calc name column, and OnNewCalc called once with it. Returns the new row.
    int InsertRow();
    /// Creates a calc on the calc form (see CreateNewCalc).
    TzbvCustomCalc *CreateNewCalc(TzbvInsertType kind) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Removes shown rows (their calcs stay on the form).
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    /// The column title of a row or extra column (the field name until set).
    void SetLabel(const QString &fieldName, const QString &label);

private:
    QString fieldOfColumn(int column) const;
    QHash<QString, QString> m_labels;
    bool accepts(const QVariantList &row) const;
    QVariant extraValue(TzbvCustomCalc *calc, const QString &field) const;
    void setExtraValue(TzbvCustomCalc *calc, const QString &field, const QVariant &value);

    QPointer<TzbvCalcOwner> m_calcForm;
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    // Indexes into m_rows of the rows that pass the filter, in order.
    std::vector<int> m_shown;
};

/// The items of one case or range calc, one row each, bound to the item itself: deleting a row
/// leaves every other row editing its own item. Columns: "CaseValue" (case) or "RangeFrom" and
/// "RangeTo" (range), then "Constant", "Calc" and "ListIndex".
class TzbvCalcListDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TzbvCalcListDataset(QObject *parent = nullptr);

    TzbvInsertType InsertType = itCase;
    TzbvNewCalcNotify OnNewCalc;

    TzbvCustomLookupListCalc *CalcObject() const { return m_calc; }
    /// Rebuilds the rows from the calc (a calc that is no case or range calc leaves none).
    void SetCalcObject(TzbvCustomCalc *calc);
    void MakeDataset();

    QStringList Columns() const { return m_columns; }
    QVariant Value(int row, const QString &fieldName) const;
    /// Writes into the row's item; the value columns go through the item's checking setters and
    /// raise their messages.
    void SetValue(int row, const QString &fieldName, const QVariant &value);
    TzbvCustomCalcListItem *ItemOfRow(int row) const { return m_items.at(size_t(row)); }
    /// Gives the row's item a sub-calc (its object and name), or clears it.
    void UpdateListCalc(int row, TzbvCustomCalc *calc);

    /// Adds an item with a sub-calc made after InsertType (itRange, itCase; none otherwise),
    /// named after the parent calc, and calls OnNewCalc once. Returns the new row.
    int InsertRow();
    /// Frees the row's item.
    void DeleteRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    int listIndexOf(const TzbvCustomCalcListItem *item) const;

    QPointer<TzbvCustomLookupListCalc> m_calc;
    QStringList m_columns;
    std::vector<TzbvCustomCalcListItem *> m_items;
};

/// One row showing the common properties of one calc. Edits are held in the row until Post
/// writes them into the calc; Cancel drops them. Columns: "Description", "Constant", "Min",
/// "Max", "UseMin", "UseMax", "RoundOffMethod", "RoundOffDecimalPlaces", "LookupType",
/// "DatasourceName1", "FieldName1".
class TzbvOneCalcDataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    static const QStringList &FieldNames();

    explicit TzbvOneCalcDataset(QObject *parent = nullptr);

    TzbvCustomCalc *CalcObject() const { return m_calc; }
    /// Shows the calc (none leaves the dataset without a row).
    void SetCalcObject(TzbvCustomCalc *calc);
    /// Reloads the row from the calc, dropping unposted edits.
    void MakeDataset();

    QVariant Value(const QString &fieldName) const;
    void SetValue(const QString &fieldName, const QVariant &value);
    bool Modified() const { return m_modified; }
    /// Writes the row into the calc. "Constant" sets a constant calc's amount; for a lookup calc
    /// a LookupType of 0 keeps the calc's type.
    void Post();
    void Cancel() { MakeDataset(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QPointer<TzbvCustomCalc> m_calc;
    QVariantList m_row;
    bool m_modified = false;
};
