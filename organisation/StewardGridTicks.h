#pragma once

// Check boxes in the cells of flag columns ('T'/'F' text or Boolean fields) of the steward,
// month chooser and gift grids: a click or the space bar flips the flag of that row.

#include <QStringList>
#include <QStyledItemDelegate>

class TzbvDBGrid;

class StewardGridTicks : public QStyledItemDelegate
{
public:
    /// Shows the named fields of the grid as check boxes; installs itself as the grid's delegate.
    StewardGridTicks(TzbvDBGrid *Grid, const QStringList &FieldNames);

    /// Flips the flag of the row and column (the dataset moves to the row and goes into edit).
    void Toggle(const QModelIndex &Index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    bool isTick(const QModelIndex &index) const;
    TzbvDBGrid *m_grid;
    QStringList m_fields;
};
