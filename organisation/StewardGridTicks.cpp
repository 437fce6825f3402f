/*
 * Draws flag fields as check boxes and flips them in place, without an editor widget. The
 * installed delegate asks isTick about a cell: those of the named fields get a check mark and
 * react to the mouse and space bar, the others keep Qt's standard behaviour. A flip puts the
 * dataset into edit but does not post, so saving is left to the code that uses the grid.
 */
#include "organisation/StewardGridTicks.h"

#include "controls/zbvDBGrid.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Text fields hold T or F, while a Boolean value reads as true or false; anything else, null
// included, counts as unticked.
bool stewardTickSet(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

StewardGridTicks::StewardGridTicks(TzbvDBGrid *Grid, const QStringList &FieldNames)
    : QStyledItemDelegate(Grid), m_grid(Grid), m_fields(FieldNames)
{
    Grid->setItemDelegate(this);
}

bool StewardGridTicks::isTick(const QModelIndex &index) const
{
    TField *field = m_grid->Model()->fieldAt(index.column());
    return field && m_fields.contains(field->FieldName(), Qt::CaseInsensitive);
}

void StewardGridTicks::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!isTick(index))
        return;
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = stewardTickSet(index.data(Qt::EditRole)) ? Qt::Checked : Qt::Unchecked;
    option->text.clear();
}

void StewardGridTicks::Toggle(const QModelIndex &Index)
{
    DataSetTableModel *model = m_grid->Model();
    TField *field = model->fieldAt(Index.column());
    if (!field || m_grid->ReadOnly() || field->ReadOnly())
        return;
    // The row has to be current before Edit, because the field gives access to the current record
    // only.
    if (Index.row() != model->currentRow() && !model->setCurrentRow(Index.row()))
        throw Exception(model->LastError());
    TDataSet *dataSet = field->DataSet();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    const bool ticked = !stewardTickSet(Index.data(Qt::EditRole));
    if (field->DataType() == ftBoolean)
        field->SetAsBoolean(ticked);
    else
        field->SetAsString(ticked ? QStringLiteral("T") : QStringLiteral("F"));
}

bool StewardGridTicks::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!isTick(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const bool click = event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    const bool space = event->type() == QEvent::KeyPress &&
                       static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    // A double click sends a press first, which flips the flag, and is then swallowed here, so it
    // flips once.
    if (!click && !space)
        return event->type() == QEvent::MouseButtonDblClick;
    RunGuarded(m_grid, [&] { Toggle(index); });
    return true;
}

QWidget *StewardGridTicks::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    // No editor for a tick cell: a text editor would let values other than T and F be typed.
    return isTick(index) ? nullptr : QStyledItemDelegate::createEditor(parent, option, index);
}
