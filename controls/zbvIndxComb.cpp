/*
 * Fills a combo box with a dataset's field names when it is opened and paints a fast or slow mark
 * beside them. showPopup runs DropDown, which calls InitCombo unless the list is already set;
 * InitCombo stores the marks under MarkRole, where MarkDelegate and ItemMark read them back. A new
 * data source clears fAlreadySet, so the next opening refills the list.
 */
#include "controls/zbvIndxComb.h"

#include "controls/ImageMap.h"
#include "controls/core/DpiScaling.h"
#include "controls/core/zbvIndexComboFields.h"
#include "platform/core/Exception.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int MarkSize = 16;

/// A mark of the list at its designed size, drawn for the screen's device-pixel ratio.
QPixmap markBitmap(const char *resource)
{
    const QIcon icon = images::NamedIcon(QString::fromLatin1(resource));
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    return icon.pixmap(QSize(MarkSize, MarkSize), ratio);
}

/// Paints an item with its mark at 2 pixels from the left and the text after it.
class MarkDelegate : public QStyledItemDelegate
{
public:
    // The combo is also the delegate's parent and destroys it, so m_combo stays valid while the
    // delegate paints.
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
            // Measured in logical pixels: a bitmap 32 pixels wide at ratio 2 counts as 16.
            const QSize size = pixmap.deviceIndependentSize().toSize();
            const int height = ScaleInteger(size.height());
            const QRect target(option.rect.left() + 2,
                               option.rect.top() + (option.rect.height() - height) / 2,
                               size.width(), height);
            painter->drawPixmap(target, pixmap);
            // Leaves 4 pixels after the mark: a 16-pixel mark drawn from 2 ends at 18, and the
            // text starts at 16 + 6 = 22. Without a mark it starts at 2.
            textLeft = size.width() + 6;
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
    fSlowBitmap = markBitmap("SLOW");
    fFastBitmap = markBitmap("FAST");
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
    // Looks the item up by its text; a text that is not in the list gives -1, which ItemMark turns
    // into imNone.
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
    // Set after the list is filled, so that a fill started by DropDown and ended by an exception
    // is tried again at the next opening.
    fAlreadySet = true;
    AfterInit();
    return true;
}

void TzbvIndexCombo::DropDown()
{
    // An empty list counts as not filled, so a dataset that had nothing to list before is asked
    // again.
    if (fAlreadySet && count() == 0)
        fAlreadySet = false;
    if (!fAlreadySet)
        InitCombo();
}

void TzbvIndexCombo::showPopup()
{
    // A false result keeps the popup closed, so no list opens after a failed fill.
    if (!RunGuarded(this, [this] { DropDown(); }))
        return;
    if (QAbstractItemView *list = view())
        list->setMinimumWidth(ScaleInteger(200));
    TComboBox::showPopup();
}
