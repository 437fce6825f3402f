#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

class TkqbQuery;

// The designer's values grid without its widget: one column per value of the query step, the
// visible rows (header, table, field, show, sort, 20 filters) and the hidden rows that carry
// the value's index, numbers and filter definitions. A QTableView shows it with rows
// kqbFirstHiddenRow and below hidden.

inline constexpr int kqbGridRowHeader = 0;
inline constexpr int kqbGridRowTable = 1;
inline constexpr int kqbGridRowField = 2;
inline constexpr int kqbGridRowShow = 3;
inline constexpr int kqbGridRowSort = 4;
/// Row of the display text of filter 1 (filter n at kqbGridRowSort + n).
inline constexpr int kqbGridRowFilter1 = 5;
inline constexpr int kqbFirstHiddenRow = 25;
inline constexpr int kqbGridRowIndex = 25;
inline constexpr int kqbGridRowShowNumber = 26;
inline constexpr int kqbGridRowSortNumber = 27;
inline constexpr int kqbGridRowAlign = 28;
inline constexpr int kqbGridRowType = 29;
inline constexpr int kqbGridRowFormat = 30;
inline constexpr int kqbGridRowWidth = 31;
inline constexpr int kqbGridRowPosition = 32;
/// Filter n's definition ("T" or "F", operator number, "|", filter text) at row 32 + n.
inline constexpr int kqbGridRowCount = 53;
/// The index row of a value defined in the value editor and not yet in the step.
inline const QString kqbNewValueIndex = QStringLiteral("-2");

/// Splits a filter definition: the operator number before the first "|", then every piece
/// followed by a "|" (text after the last "|" is ignored). Blank: operator 0, no values.
int ParseGridFilter(const QString &definition, QStringList &values);
/// The visible text of a filter definition: the operator's text and the values joined by
/// " AND " (between and the negated operators) or " OR "; quoted types show each value in
/// double quotes unless it is a keyword (BLANK, TODAY, TOMORROW, YESTERDAY, SPACE) or a
/// question in brackets. Nothing when there are no values.
QString ShowGridFilter(const QString &definition, int fieldType);
/// `expression` with every table-alias token `oldAlias` (the whole word before a ".") made
/// `newAlias`; other words that merely contain it stay.
QString RenameAliasTokens(const QString &expression, const QString &oldAlias,
                          const QString &newAlias);

/// The values grid: column 0 holds the row captions, columns 1 and up the values.
class TkqbValueGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Sets or clears the check mark of a field in its table box (table alias, field alias).
    using FieldMark = std::function<void(const QString &, const QString &, bool)>;

    explicit TkqbValueGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    /// Header, show and sort of a value column can be edited in place (show and sort write
    /// their numbers too); everything else is read only, hidden rows cannot be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    /// Value columns (columns 1 and up), empty ones included.
    int ValueColumns() const { return int(m_columns.size()); }

    /// The step's values in position order, from column 1; check marks set through `mark`.
    void LoadQuery(TkqbQuery &step, const FieldMark &mark = {});
    /// Writes the columns into the step. A header used twice asks whether to delete the left
    /// column: OK deletes it and goes on, Cancel returns false with nothing written.
    bool SaveQuery(TkqbQuery &step, const FieldMark &mark = {});
    /// Fields of one table dropped at `column` (0 or beyond the values: the first blank
    /// column, else new columns at the end). Each becomes a value of the step and a column;
    /// the fields' marks are set. Returns the number of values added.
    int DropFields(TkqbQuery &step, int column, const QString &tableAlias,
                   const QStringList &fieldAliases, const FieldMark &mark = {});
    /// An empty column before `column`.
    void InsertValue(int column);
    /// The user moved a column to another place.
    void MoveValue(int from, int to);
    /// The value of `column` marked deleted and its column removed; its field's mark is cleared
    /// unless another column shows the same field.
    void DeleteValue(TkqbQuery &step, int column, const FieldMark &mark = {});
    /// Columns on a table the diagram removed are deleted.
    void RemoveTable(const QString &tableAlias);
    /// A table renamed in the diagram: its columns and the alias tokens of free expressions.
    void RenameTable(const QString &oldAlias, const QString &newAlias);
    /// Set by every edit; cleared by loading and saving.
    bool IsChanged = false;
    /// The show texts in `TkqbShow` order; "List" only for a database that can aggregate a
    /// list.
    static QStringList ShowChoices(bool withList);
    /// "Unsorted", "Ascending", "Descending" in `TkqbSort` order.
    static QStringList SortChoices();

private:
    QStringList emptyColumn() const;
    void keepMinimum();
    QList<QStringList> m_columns;
};
