#include "controls/zbvIndxComb.h"

#include "controls/core/DPIUtil.h"
#include "controls/core/zbvIndexComboFields.h"
#include "platform/core/Exception.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

QPixmap drawMark(const QColor &colour)
{
    // Red is the transparent colour of the marks, so the background starts out transparent.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return pixmap;
}

/// Paints an item with its mark at 2 pixels from the left and the text after it.
class MarkDelegate : public QStyledItemDelegate
{
public:
    MarkDelegate(TzbvIndexCombo *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyledItemDelegate::paint(painter, opt, index);
        const auto mark = TzbvIndexCombo::TIndexMark(index.data(TzbvIndexCombo::MarkRole).toInt());
        int textLeft = 2;
        if (mark != TzbvIndexCombo::imNone && !m_combo->ShowOnlyFast()) {
            const QPixmap &pixmap =
                mark == TzbvIndexCombo::imFast ? m_combo->FastBitmap() : m_combo->SlowBitmap();
            const int height = ScaleInteger(pixmap.height());
            const QRect target(option.rect.left() + 2,
                               option.rect.top() + (option.rect.height() - height) / 2,
                               pixmap.width(), height);
            painter->drawPixmap(target, pixmap);
            textLeft = pixmap.width() + 6;
        }
        painter->save();
        painter->setPen(opt.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(textLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          text);
        painter->restore();
    }

private:
    TzbvIndexCombo *m_combo;
};

} // namespace

TzbvIndexCombo::TzbvIndexCombo(QWidget *parent) : TComboBox(parent)
{
    SetStyle(csOwnerDrawFixed);
    fSlowBitmap = drawMark(QColor(160, 160, 160));
    fFastBitmap = drawMark(QColor(40, 170, 60));
    setItemDelegate(new MarkDelegate(this));
}

void TzbvIndexCombo::SetDataSource(TDataSource *value)
{
    fDataSource = value;
    fAlreadySet = false;
}

TzbvIndexCombo::TIndexMark TzbvIndexCombo::ItemMark(int index) const
{
    if (index < 0 || index >= count())
        return imNone;
    return TIndexMark(itemData(index, MarkRole).toInt());
}

bool TzbvIndexCombo::SelectedFast() const
{
    if (count() == 0)
        return false;
    return ItemMark(findText(currentText(), Qt::MatchExactly)) == imFast;
}

bool TzbvIndexCombo::InitCombo()
{
    TDataSet *dataSet = fDataSource ? fDataSource->DataSet() : nullptr;
    if (!dataSet)
        throw Exception(indexcombo_messages::SNoDataSource + ClassNameOf(this));
    clear();
    const std::vector<TIndexComboEntry> entries =
        IndexComboEntries(dataSet, fShowOnlyFast, ClassNameOf(this));
    for (const TIndexComboEntry &entry : entries) {
        addItem(entry.FieldName);
        setItemData(count() - 1, entry.Fast ? imFast : imSlow, MarkRole);
    }
    fAlreadySet = true;
    AfterInit();
    return true;
}

void TzbvIndexCombo::DropDown()
{
    if (fAlreadySet && count() == 0)
        fAlreadySet = false;
    if (!fAlreadySet)
        InitCombo();
}

void TzbvIndexCombo::showPopup()
{
    if (!RunGuarded(this, [this] { DropDown(); }))
        return;
    if (QAbstractItemView *list = view())
        list->setMinimumWidth(ScaleInteger(200));
    TComboBox::showPopup();
}
