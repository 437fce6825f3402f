#pragma once

// The grid of the class's attendance and score lists: a table model over a ClassValuePivot (the
// name and ID, one column per session or item, then any calculated columns) and a view whose
// Enter key moves right or down.

#include "dispatch/core/ClassAttendance.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>

class TzbvDBLookupDlg;

namespace dispatch::education {

/// The member search of the class lists: the member search form, nothing copied on choosing.
TzbvDBLookupDlg *NewClassMemberSearch(QObject *Owner, const char *Name, const QString &Caption);
/// Runs the search; the chosen member's MEMBER_TABLE_ID, 0 when the search was cancelled.
int ChooseClassMember(TzbvDBLookupDlg *Search);

/// Columns: 0 Student_Name, 1 Member_ID, then the pivot's columns, then the extra columns.
class ClassListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FixedColumns = 2;

    explicit ClassListModel(QObject *Parent = nullptr);

    /// Shows `Pivot` (not owned; nullptr shows nothing) with the titles of its columns ("~"
    /// breaks a title into two lines).
    void Reset(ClassValuePivot *Pivot, const QStringList &Titles);
    ClassValuePivot *Pivot() const { return m_pivot; }
    /// Repaints every cell after a change made to the pivot directly.
    void Refresh();

    void SetNameTitle(const QString &Title) { m_nameTitle = Title; }
    /// What the name column shows of a row (the student's name when not set).
    void SetNameText(std::function<QString(const PivotRow &)> Text)
    {
        m_nameText = std::move(Text);
    }
    /// Calculated columns after the pivot's: their titles and how a cell is shown.
    void SetExtraColumns(const QStringList &Titles,
                         std::function<QString(const PivotRow &, int Extra)> Text);
    /// Shows the pivot's cells as check boxes with the values "T" and "F".
    void SetCheckBoxes(bool On) { m_checkBoxes = On; }
    void SetReadOnly(bool On) { m_readOnly = On; }
    /// Pivot column indexes that may not be changed.
    void SetReadOnlyColumns(const QSet<int> &Columns) { m_readOnlyColumns = Columns; }
    /// Red text for cells in error.
    void SetErrorCheck(std::function<bool(int Row, int PivotColumn)> IsError)
    {
        m_isError = std::move(IsError);
    }
    /// The number format of the pivot's cells (MakeFloatFormat decimals), none for text.
    void SetDecimals(std::optional<int> Decimals) { m_decimals = Decimals; }

    /// Called after a cell was changed through the grid.
    std::function<void(int Row, int PivotColumn)> OnCellChanged;

    int PivotColumnOf(int Column) const;
    int ColumnOfPivot(int PivotColumn) const { return PivotColumn + FixedColumns; }

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    /// Writes the cell into the pivot; a refused value raises to the caller's guard.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

private:
    ClassValuePivot *m_pivot = nullptr;
    QStringList m_titles;
    QString m_nameTitle = QStringLiteral("Student Name");
    std::function<QString(const PivotRow &)> m_nameText;
    QStringList m_extraTitles;
    std::function<QString(const PivotRow &, int)> m_extraText;
    bool m_checkBoxes = false;
    bool m_readOnly = false;
    QSet<int> m_readOnlyColumns;
    std::function<bool(int, int)> m_isError;
    std::optional<int> m_decimals;
};

/// A drop-down of attendance codes in a cell, with an empty entry that clears it.
class AttendanceCodeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    AttendanceCodeDelegate(const QList<AttendanceCode> &Codes, QObject *Parent);
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model,
                      const QModelIndex &Index) const override;

private:
    QList<AttendanceCode> m_codes;
};

/// The list's view: Enter moves to the next column (EnterMovesRight) or the next row.
class ClassListView : public QTableView
{
    Q_OBJECT
public:
    explicit ClassListView(QWidget *Parent = nullptr);

    bool EnterMovesRight = false;
    /// Called when the grid gains or loses the focus, and when the current cell changes.
    std::function<void()> OnFocusOrCellChange;

    /// The next cell after `Index` in the Enter direction.
    QModelIndex NextCell(const QModelIndex &Index) const;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
};

} // namespace dispatch::education
