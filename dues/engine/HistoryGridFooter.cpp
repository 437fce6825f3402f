/*
 * Paints one text under each column of a grid, kept in step with the grid's header. The
 * constructor hooks the header, model and scroll bar signals to a repaint, and paintEvent then
 * works out each cell from the header's current geometry and looks its text up in Texts. Texts is
 * a plain map, so writing to it schedules no repaint by itself.
 */
#include "dues/engine/HistoryGridFooter.h"

#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace {

/// Orange as the grids draw it.
constexpr TColor clFooterOrange = 0x0080FF;

TColor footerColor(const QString &text)
{
    TColor color = clActiveCaption;
    // The minus is tested last and so wins over the dollar sign: "$12.00" gives lime, "-$12.00"
    // holds both and gives orange.
    if (text.contains(u'$'))
        color = clLime;
    if (text.contains(u'-'))
        color = clFooterOrange;
    return color;
}

} // namespace

THistoryGridFooter::THistoryGridFooter(QWidget *parent, TDBGrid *grid)
    : TPanel(parent), m_grid(grid)
{
    QHeaderView *header = grid->horizontalHeader();
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->Model(), &QAbstractItemModel::modelReset, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void THistoryGridFooter::paintEvent(QPaintEvent *event)
{
    TPanel::paintEvent(event);
    QPainter painter(this);
    QHeaderView *header = m_grid->horizontalHeader();
    const int offset =
        m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
    // The first column is the one shown leftmost, so it changes when the user moves sections.
    const int first = header->logicalIndex(0);
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        TField *field = m_grid->Model()->fieldAt(logical);
        const QString key = field && logical != first ? field->FieldName().toUpper() : QString();
        // The leftmost column is looked up under the empty key, and by its field name only if that
        // gives nothing.
        QString text = Texts.value(key);
        if (logical == first && text.isEmpty() && field)
            text = Texts.value(field->FieldName().toUpper());
        if (text.isEmpty())
            continue;
        // The section position already includes horizontal scrolling, but not the row header and
        // frame to its left.
        const QRect cell(offset + m_grid->frameWidth() + header->sectionViewportPosition(logical),
                         0, header->sectionSize(logical), height());
        if (logical == first) {
            // The caption may run on under the next columns, which have none.
            painter.drawText(cell.adjusted(3, 0, 200, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
            continue;
        }
        painter.fillRect(cell.adjusted(0, 1, -1, -1), ColorToQColor(footerColor(text)));
        painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, text);
    }
}
