#include "querytool/kqbUtilUI.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/kqbCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

int mulDiv(int a, int b, int c)
{
    return int((qint64(a) * b + c / 2) / c);
}

} // namespace

bool MsgInput(const QString &caption, const QString &prompt, QString &value)
{
    auto *form = TForm::Create<TKzwScaledForm>(nullptr);
    const th::FormGuard guard(form);
    form->setObjectName(QStringLiteral("MsgInputForm"));
    form->SetFormStyle(fsStayOnTop);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    form->setFont(font);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    // Dialog units as the class library measures them: the average width of the 52 letters
    // and the height of that text.
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int X = metrics.horizontalAdvance(letters) / 52;
    const int Y = metrics.height();
    form->SetClientWidth(mulDiv(180, X, 4));
    form->SetClientHeight(mulDiv(63, Y, 8));

    auto *label = new TLabel(form);
    label->setObjectName(QStringLiteral("Prompt"));
    label->SetCaption(prompt);
    label->move(mulDiv(8, X, 4), mulDiv(8, Y, 8));
    label->adjustSize();

    auto *edit = new TEdit(form);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->SetBounds(label->Left(), mulDiv(19, Y, 8), mulDiv(164, X, 4), edit->sizeHint().height());
    edit->SetMaxLength(255);
    edit->SetText(value);
    edit->SelectAll();

    const int buttonTop = mulDiv(41, Y, 8);
    auto *ok = new TButton(form);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->SetCaption(QStringLiteral("&OK"));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(mulDiv(38, X, 4), buttonTop, mulDiv(50, X, 4), mulDiv(14, Y, 8));
    auto *cancel = new TButton(form);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->SetCaption(QStringLiteral("&Cancel"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(mulDiv(92, X, 4), buttonTop, mulDiv(50, X, 4), mulDiv(14, Y, 8));
    form->SetActiveControl(edit);

    if (form->ShowModal() == mrOk && guard) {
        value = edit->Text();
        return true;
    }
    return false;
}

void WriteText(QPainter &painter, const QRect &rect, int DX, int DY, const QString &text,
               TAlignment alignment)
{
    painter.fillRect(rect, painter.brush());
    const QString shown = text.left(4096);
    const int width = painter.fontMetrics().horizontalAdvance(shown);
    int x = rect.left() + DX;
    if (alignment == taRightJustify)
        x = rect.right() + 1 - width - 3;
    else if (alignment == taCenter)
        x = rect.left() + rect.width() / 2 - width / 2;
    painter.save();
    painter.setClipRect(rect);
    painter.drawText(QPoint(x, rect.top() + DY + painter.fontMetrics().ascent()), shown);
    painter.restore();
}

void DrawTextAngle(QPainter &painter, int X, int Y, int angle, const QString &text)
{
    painter.save();
    painter.translate(X, Y);
    painter.rotate(-angle / 10.0);
    painter.drawText(QPoint(0, painter.fontMetrics().ascent()), text);
    painter.restore();
}

void FlattenSpeedButtons(QWidget *control)
{
    if (!control)
        return;
    for (TSpeedButton *button : control->findChildren<TSpeedButton *>(Qt::FindDirectChildrenOnly))
        button->SetFlat(true);
}

// ---- Property-sheet grids ----------------------------------------------------------------------

TkqbStringGrid::TkqbStringGrid(QWidget *parent) : TControl<QTableWidget>(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetReadMode(this);
}

void TkqbStringGrid::SetCol(int col)
{
    setCurrentCell(qMax(0, currentRow()), col);
}

void TkqbStringGrid::SetRow(int row)
{
    setCurrentCell(row, qMax(0, currentColumn()));
}

QString TkqbStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem *cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TkqbStringGrid::SetCells(int col, int row, const QString &text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    if (QTableWidgetItem *cell = item(row, col))
        cell->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

QRect TkqbStringGrid::CellRect(int col, int row) const
{
    const QRect inViewport = visualRect(model()->index(row, col));
    return QRect(viewport()->mapTo(this, inViewport.topLeft()), inViewport.size());
}

bool DrawProperty(QPainter &painter, const TkqbStringGrid *grid, int col, int row, bool selected,
                  const QRect &rect)
{
    if (!grid || IsBlank(grid->Cells(0, row)))
        return false;
    const bool heading = col == 0 && grid->Cells(2, row) == u"-1";
    painter.save();
    QFont font = grid->font();
    font.setBold(heading);
    painter.setFont(font);
    const QPalette &palette = grid->palette();
    painter.setBrush(selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    painter.setPen(heading    ? QColor(Qt::darkBlue)
                   : selected ? QColor(Qt::white)
                              : QColor(Qt::black));
    WriteText(painter, rect, 2, 3, grid->Cells(col, row), taLeftJustify);
    painter.restore();
    return true;
}

namespace {

class PropertyDelegate : public QStyledItemDelegate
{
public:
    PropertyDelegate(TkqbStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!DrawProperty(*painter, m_grid, index.column(), index.row(),
                          option.state.testFlag(QStyle::State_Selected), option.rect))
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TkqbStringGrid *m_grid;
};

QPoint besideGrid(const TkqbStringGrid *grid, const QRect &rect)
{
    return grid->mapTo(grid->parentWidget() ? grid->parentWidget() : grid->window(),
                       rect.topLeft());
}

void placeCombo(TkqbStringGrid *grid, int col, int row, QComboBox *combo, const QRect &rect, int dx,
                int dw, int dh)
{
    if (!grid || !combo)
        return;
    SetReadMode(grid);
    const QPoint at = besideGrid(grid, rect);
    combo->setGeometry(at.x() + dx, at.y(), rect.width() + dw, rect.height() + dh);
    combo->setCurrentIndex(combo->findText(grid->Cells(col, row), Qt::MatchExactly));
    combo->show();
    combo->raise();
}

} // namespace

void UsePropertyDrawing(TkqbStringGrid *grid)
{
    if (grid)
        grid->setItemDelegate(new PropertyDelegate(grid));
}

void SetEditMode(TkqbStringGrid *grid)
{
    if (grid)
        grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void SetReadMode(TkqbStringGrid *grid)
{
    if (grid)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void PositionCombo(TkqbStringGrid *grid, int col, int row, QComboBox *combo, const QRect &rect)
{
    placeCombo(grid, col, row, combo, rect, 0, 2, 0);
}

void PositionComboSpecial(TkqbStringGrid *grid, int col, int row, QComboBox *combo,
                          const QRect &rect)
{
    placeCombo(grid, col, row, combo, rect, 2, 1, -1);
}

void PositionSpin(TkqbStringGrid *grid, int col, int row, TkqbSpinEdit *spin, const QRect &rect)
{
    if (!grid || !spin)
        return;
    SetReadMode(grid);
    const QPoint at = besideGrid(grid, rect);
    spin->setGeometry(at.x(), at.y(), rect.width(), rect.height());
    if (IsBlank(grid->Cells(col, row)))
        grid->SetCells(col, row, QStringLiteral("1"));
    bool ok = false;
    const int value = grid->Cells(col, row).trimmed().toInt(&ok);
    spin->SetValue(ok ? value : 0);
    spin->show();
    spin->raise();
}
