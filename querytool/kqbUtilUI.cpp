/*
 * Supplies the window-side helpers for message boxes, text drawing, property grids and grid
 * export. Property cells are painted by a delegate that calls DrawProperty, which writes through
 * WriteText, while combo and spin editors are laid over a cell as siblings of the grid. Each
 * export format starts from gridRows, which walks the dataset through the wanted rows, then puts
 * the current row and the selection back. The functions around it decide whether the selection
 * counts, and some change the grid's selection mode.
 */
#include "querytool/kqbUtilUI.h"

#include "platform/core/Captions.h"

#include "framework/core/GenutilFiles.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/kqbCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

namespace {

// Returns a * b / c rounded to the nearest whole number for non-negative input, by adding half of
// c before the division. mulDiv(19, 15, 8) is (285 + 4) / 8 = 36, where plain division gives 35.
// The 64-bit product keeps large factors from overflowing; c must not be zero.
int mulDiv(int a, int b, int c)
{
    return int((qint64(a) * b + c / 2) / c);
}

} // namespace

// Nothing is clamped: a dialog larger than the form starts outside it. A form at x 100, 200 wide,
// with a dialog 300 wide gives 100 + 100 - 150 = 50.
QPoint CentreOver(const QRect &form, const QSize &dialog)
{
    return {form.left() + form.width() / 2 - dialog.width() / 2,
            form.top() + form.height() / 2 - dialog.height() / 2};
}

QWidget *ActiveForm()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return nullptr;
    // The search covers nested MDI areas too, and the first one with an active child wins.
    for (auto *area : window->findChildren<QMdiArea *>()) {
        if (QMdiSubWindow *child = area->activeSubWindow())
            return child;
    }
    return window;
}

namespace {

/// Moves the next message box shown over the form that was active when it was asked for,
/// then leaves.
class CentreNextMessageBox : public QObject
{
public:
    // The application is the parent and also the filtered object, so the watcher sees the Show
    // event of a box that does not exist yet.
    explicit CentreNextMessageBox(QWidget *form) : QObject(qApp), m_form(form)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
            auto *box = static_cast<QMessageBox *>(watched);
            // The form may be destroyed before the box appears; the QPointer is then null and the
            // box stays where it was placed.
            if (m_form) {
                // An MDI child's own geometry is relative to its parent, so the corner is mapped
                // to screen coordinates before the box is moved.
                const QRect form(m_form->mapToGlobal(QPoint(0, 0)), m_form->size());
                box->move(CentreOver(form, box->frameGeometry().size()));
            }
            // Removing the filter first makes the watcher act on one box alone. It is still
            // running its own event handler here, so deletion is deferred.
            qApp->removeEventFilter(this);
            deleteLater();
        }
        // False lets the event go on to its receiver; true would swallow it.
        return false;
    }

private:
    QPointer<QWidget> m_form;
};

} // namespace

void InstallMsgBoxCentring()
{
    SetMsgBoxHandler([](const QString &message, TMsgDlgType type, TMsgDlgButtons buttons) {
        // ActiveForm is asked before the box opens, because afterwards the box itself would be the
        // active modal window.
        auto *centring = new CentreNextMessageBox(ActiveForm());
        // The watcher may be deleted through its own deleteLater while the box is up; the guard
        // then reads null, so it is not deleted twice.
        const QPointer<CentreNextMessageBox> guard(centring);
        const TModalResult result = MessageDlg(message, type, buttons);
        // A scripted answer shows no box: the watcher is not needed any more.
        if (guard) {
            qApp->removeEventFilter(guard);
            delete guard.data();
        }
        return result;
    });
}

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
    // X is a whole number with the fraction dropped: letters 390 pixels wide give 390 / 52 = 7,
    // not 7.5.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int X = metrics.horizontalAdvance(letters) / 52;
    const int Y = metrics.height();
    // Horizontal units are quarters of X and vertical units eighths of Y. With X = 7 and Y = 15
    // the client area is 315 by 118 pixels.
    form->SetClientWidth(mulDiv(180, X, 4));
    form->SetClientHeight(mulDiv(63, Y, 8));

    auto *label = new TLabel(form);
    label->setObjectName(QStringLiteral("Prompt"));
    label->SetCaption(prompt);
    label->move(mulDiv(8, X, 4), mulDiv(8, Y, 8));
    label->adjustSize();

    auto *edit = new TEdit(form);
    edit->setObjectName(QStringLiteral("Edit"));
    // The left edge comes from the label, so the label has to be moved into place first.
    edit->SetBounds(label->Left(), mulDiv(19, Y, 8), mulDiv(164, X, 4), edit->sizeHint().height());
    edit->SetMaxLength(255);
    edit->SetText(value);
    edit->SelectAll();

    // The buttons stand centred in the 180 units: 38 of margin, 50 for OK, a gap of 4, 50 for
    // Cancel and 38 left over.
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

    // The edit is a child of the form, so its text is read only if the guard still holds once the
    // modal loop has ended.
    if (form->ShowModal() == mrOk && guard) {
        value = edit->Text();
        return true;
    }
    return false;
}

void WriteText(QPainter &painter, const QRect &rect, int DX, int DY, const QString &text,
               TAlignment alignment)
{
    // The background is filled before the text is drawn, so the caller must have set the brush. DX
    // matters for left alignment alone.
    painter.fillRect(rect, painter.brush());
    const QString shown = text.left(4096);
    const int width = painter.fontMetrics().horizontalAdvance(shown);
    int x = rect.left() + DX;
    // QRect::right() is the last pixel inside, hence the + 1. With left 10, width 100 and text 40
    // wide, x is 109 + 1 - 40 - 3 = 67 and the text ends 3 pixels short of 110.
    if (alignment == taRightJustify)
        x = rect.right() + 1 - width - 3;
    else if (alignment == taCenter)
        x = rect.left() + rect.width() / 2 - width / 2;
    // setClipRect replaces the clip already in force; save and restore give the caller's clip
    // back.
    painter.save();
    painter.setClipRect(rect);
    // drawText takes the baseline, so the ascent is added to make DY count from the top of the
    // text.
    painter.drawText(QPoint(x, rect.top() + DY + painter.fontMetrics().ascent()), shown);
    painter.restore();
}

void DrawTextAngle(QPainter &painter, int X, int Y, int angle, const QString &text)
{
    painter.save();
    // Moving the origin first makes the text turn about (X, Y). QPainter turns clockwise for
    // positive degrees, hence the minus: an angle of 900 becomes -90 and the text runs upward.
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
    // With no current cell currentRow() is -1, which would leave the grid without a current cell;
    // row 0 is taken instead. SetRow does the same for the column.
    setCurrentCell(qMax(0, currentRow()), col);
}

void TkqbStringGrid::SetRow(int row)
{
    setCurrentCell(row, qMax(0, currentColumn()));
}

QString TkqbStringGrid::Cells(int col, int row) const
{
    // QTableWidget addresses cells row first, the reverse of this method's arguments. A cell that
    // never got an item reads as empty.
    const QTableWidgetItem *cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TkqbStringGrid::SetCells(int col, int row, const QString &text)
{
    // Cells outside the grid are ignored. Inside it, a cell without an item gets a new one, which
    // the table then owns.
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    if (QTableWidgetItem *cell = item(row, col))
        cell->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

QRect TkqbStringGrid::CellRect(int col, int row) const
{
    // visualRect counts from the viewport, which can be offset inside the grid by its frame;
    // besideGrid expects the grid's own coordinates.
    const QRect inViewport = visualRect(model()->index(row, col));
    return QRect(viewport()->mapTo(this, inViewport.topLeft()), inViewport.size());
}

bool DrawProperty(QPainter &painter, const TkqbStringGrid *grid, int col, int row, bool selected,
                  const QRect &rect)
{
    // Column 0 decides for the whole row, so a value beside a blank name is also left to the
    // default drawing.
    if (!grid || IsBlank(grid->Cells(0, row)))
        return false;
    // Just the name cell of a heading row is styled as a heading; its value cell is drawn like any
    // other.
    const bool heading = col == 0 && grid->Cells(2, row) == u"-1";
    painter.save();
    QFont font = grid->font();
    font.setBold(heading);
    painter.setFont(font);
    const QPalette &palette = grid->palette();
    painter.setBrush(selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    // The heading colour is tested first, so a selected heading stays dark blue on the selection
    // colour.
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
        // False means DrawProperty has painted nothing, so the standard delegate draws the cell.
        if (!DrawProperty(*painter, m_grid, index.column(), index.row(),
                          option.state.testFlag(QStyle::State_Selected), option.rect))
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TkqbStringGrid *m_grid;
};

// Takes `rect` in the grid's coordinates, as CellRect returns it, and gives its corner in those of
// the parent, where a sibling editor is placed.
QPoint besideGrid(const TkqbStringGrid *grid, const QRect &rect)
{
    return grid->mapTo(grid->parentWidget() ? grid->parentWidget() : grid->window(),
                       rect.topLeft());
}

// `dx` shifts the combo and `dw` and `dh` change its size. For a 100 by 20 cell at x 50,
// PositionCombo gives x 50, width 102, height 20, and PositionComboSpecial gives x 52, width 101,
// height 19.
void placeCombo(TkqbStringGrid *grid, int col, int row, QComboBox *combo, const QRect &rect, int dx,
                int dw, int dh)
{
    if (!grid || !combo)
        return;
    SetReadMode(grid);
    const QPoint at = besideGrid(grid, rect);
    combo->setGeometry(at.x() + dx, at.y(), rect.width() + dw, rect.height() + dh);
    // A change of index emits currentIndexChanged, so a connected handler can run before the combo
    // is shown for this cell.
    combo->setCurrentIndex(combo->findText(grid->Cells(col, row), Qt::MatchExactly));
    combo->show();
    // Grid and combo are siblings, so without this the grid could cover the combo.
    combo->raise();
}

} // namespace

void UsePropertyDrawing(TkqbStringGrid *grid)
{
    // setItemDelegate does not take ownership; the delegate is freed because the grid is also its
    // parent.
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
    // The "1" is written into the grid itself, so merely opening the spin edit changes a blank
    // cell.
    if (IsBlank(grid->Cells(col, row)))
        grid->SetCells(col, row, QStringLiteral("1"));
    bool ok = false;
    const int value = grid->Cells(col, row).trimmed().toInt(&ok);
    // Text that is no whole number, such as "abc", shows as 0 while the cell keeps its text.
    spin->SetValue(ok ? value : 0);
    spin->show();
    spin->raise();
}

// ---- Grids to the spreadsheet ------------------------------------------------------------------

namespace {

// Cell k of each row belongs to heading k, because gridRows builds both from the same column list.
struct GridRows
{
    QStringList headings;
    QList<QList<TkqbSylkCell>> rows;
};

// A field type counts as numeric when its standard alignment is to the right; a null field does
// not.
bool isNumberField(const TField *field)
{
    return field && AlignmentOfFieldType(field->DataType()) == taRightJustify;
}

// Gathers headings and cells for all the export formats. A null grid, or one without a model,
// gives no headings and no rows.
GridRows gridRows(TDBGrid *grid, bool selectedOnly)
{
    GridRows out;
    DataSetTableModel *model = grid ? grid->Model() : nullptr;
    if (!model)
        return out;
    // The model loads rows on demand and rowCount() covers those loaded so far; without this loop
    // a long result would be cut short.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || !model->fieldAt(c))
            continue;
        columns.append(c);
        out.headings.append(grid->ColumnTitle(c));
    }
    // Visiting the rows moves the grid's current row, which changes its selection: the user's
    // selected rows are selected again afterwards.
    QList<int> selected;
    if (grid->selectionModel()) {
        for (const QModelIndex &index : grid->selectionModel()->selectedRows())
            selected.append(index.row());
        // The selection model promises no order, so rows picked as 5 then 2 are sorted to go out
        // as 2, 5.
        std::sort(selected.begin(), selected.end());
    }
    QList<int> rows;
    if (selectedOnly)
        rows = selected;
    // Reached when all rows were asked for and also when the selection is empty, so an export is
    // not blank for want of a selection.
    if (rows.isEmpty()) {
        for (int r = 0; r < model->rowCount(); ++r)
            rows.append(r);
    }
    // Numbers are read from the fields (the grid shows them formatted), so the dataset visits
    // each row and comes back to where it was.
    const int current = model->currentRow();
    for (int r : std::as_const(rows)) {
        // A row the dataset cannot move to is left out.
        if (!model->setCurrentRow(r))
            continue;
        QList<TkqbSylkCell> cells;
        for (int c : std::as_const(columns)) {
            const TField *field = model->fieldAt(c);
            if (isNumberField(field))
                cells.append({field->IsNull() ? QString() : field->AsString(), true});
            else
                cells.append({field->DisplayText(), false});
        }
        out.rows.append(cells);
    }
    if (current >= 0)
        model->setCurrentRow(current);
    // This has to follow the return to the former row, since that move changes the selection too.
    // Each range spans the first to the last column to select whole rows, and an empty list clears
    // what the visits selected.
    if (QItemSelectionModel *selection = grid->selectionModel()) {
        QItemSelection again;
        for (int r : std::as_const(selected))
            again.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
        selection->select(again, QItemSelectionModel::ClearAndSelect);
    }
    return out;
}

bool multiSelect(const TDBGrid *grid)
{
    const auto mode = grid->selectionMode();
    return mode == QAbstractItemView::ExtendedSelection ||
           mode == QAbstractItemView::MultiSelection;
}

} // namespace

QString GridDelimitedText(TDBGrid *grid, bool selectedOnly, QChar delimiter)
{
    const GridRows rows = gridRows(grid, selectedOnly);
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b". Text with no
    // delimiter, quote or line break passes unchanged.
    const auto quoted = [delimiter](QString text) {
        if (!text.contains(delimiter) && !text.contains(u'"') && !text.contains(u'\n') &&
            !text.contains(u'\r'))
            return text;
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    };
    QStringList lines;
    QStringList heading;
    for (const QString &title : rows.headings)
        heading << quoted(title);
    lines << heading.join(delimiter);
    for (const QList<TkqbSylkCell> &row : rows.rows) {
        QStringList cells;
        for (const TkqbSylkCell &cell : row)
            cells << quoted(cell.Text);
        lines << cells.join(delimiter);
    }
    // The join puts line ends between lines, and the last one is added to close the final line. A
    // null grid therefore yields a lone CR LF.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString GridHtmlText(TDBGrid *grid, bool selectedOnly)
{
    const GridRows rows = gridRows(grid, selectedOnly);
    QString html = QStringLiteral("<html>\r\n<body>\r\n<table border=\"1\">\r\n<tr>");
    for (const QString &title : rows.headings)
        html += QStringLiteral("<th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
    // Headings and cells are escaped, so a less-than sign or ampersand in the data shows as text
    // and does not break the table.
    html += QStringLiteral("</tr>\r\n");
    for (const QList<TkqbSylkCell> &row : rows.rows) {
        html += QStringLiteral("<tr>");
        for (const TkqbSylkCell &cell : row)
            html += QStringLiteral("<td>") + cell.Text.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\r\n");
    }
    return html + QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
}

QString GridSylkText(TDBGrid *grid, bool selectedOnly)
{
    const GridRows rows = gridRows(grid, selectedOnly);
    // The cells go over with their number flags, which the delimited and HTML forms do not use.
    return SylkText(rows.headings, rows.rows);
}

void CopyGridAsSylk(TDBGrid *grid)
{
    if (!grid)
        return;
    // A single selected row may be no more than the cursor, so at least two are needed; otherwise
    // the whole grid is copied.
    const bool selected = multiSelect(grid) && grid->selectionModel() &&
                          grid->selectionModel()->selectedRows().size() > 1;
    const GridRows rows = gridRows(grid, selected);
    QStringList lines{rows.headings.join(u'\t')};
    for (const QList<TkqbSylkCell> &cells : rows.rows) {
        QStringList texts;
        for (const TkqbSylkCell &cell : cells)
            texts.append(cell.Text);
        lines.append(texts.join(u'\t'));
    }
    // One clipboard entry carries both formats and the pasting program takes the one it knows. The
    // clipboard owns the data after setMimeData.
    auto *data = new QMimeData;
    data->setData(SylkMimeType, SylkText(rows.headings, rows.rows).toUtf8());
    data->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QGuiApplication::clipboard()->setMimeData(data);
}

void WithGridSelection(TDBGrid *grid, bool allowSelection,
                       const std::function<void(bool selectedOnly)> &write)
{
    // `grid` must not be null here. One selected row is enough to count as a selection, where
    // CopyGridAsSylk needs two.
    const bool multi = grid->selectionMode() == QAbstractItemView::ExtendedSelection;
    const bool selected =
        multi && grid->selectionModel() && !grid->selectionModel()->selectedRows().isEmpty();
    if (!selected)
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    write(selected);
    if (allowSelection)
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

bool SaveGridRows(TDBGrid *grid, bool allowSelection, const QString &fileName, bool html)
{
    bool written = false;
    // The lambda runs before WithGridSelection returns, so it can capture locals by reference.
    // `written` stays false when the file does not open.
    WithGridSelection(grid, allowSelection, [&](bool selectedOnly) {
        const QString text =
            html ? GridHtmlText(grid, selectedOnly) : GridDelimitedText(grid, selectedOnly, u',');
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        QByteArray bytes = text.toUtf8();
        // Spreadsheet programs take a CSV file for UTF-8 only with the mark.
        if (!html)
            bytes.prepend("\xEF\xBB\xBF");
        written = file.write(bytes) == bytes.size();
    });
    return written;
}

QString ChooseGridFileName(bool html)
{
    QString name =
        Prompts().chooseSaveFile(QStringLiteral("Save As"), QString(),
                                 html ? QStringLiteral("HTML (*.html);;All Files (*.*)")
                                      : QStringLiteral("Comma Delimited (*.csv);;All Files (*.*)"));
    // An empty name means the user cancelled and must stay empty. "report" becomes "report.csv",
    // but "report.v2" is kept, since "v2" counts as a suffix.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += html ? QStringLiteral(".html") : QStringLiteral(".csv");
    return name;
}

QString OpenAsSpreadsheet(TDBGrid *grid, bool allowSelection)
{
    if (!grid)
        return QString();
    const bool selected = multiSelect(grid) && grid->selectionModel() &&
                          grid->selectionModel()->selectedRows().size() > 1;
    if (!selected)
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    const QByteArray sheet = GridSylkText(grid, selected).toUtf8();
    if (allowSelection)
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The desktop's program reads the sheet after we return, so the folder lives as long as
    // this program; no other user can read it meanwhile.
    static std::unique_ptr<QTemporaryDir> folder;
    // The folder is made on first use and tried again on a later call if it could not be created.
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>();
    // The counter gives each sheet its own name, Grid1.slk, then Grid2.slk, so one still open in
    // another program is not overwritten.
    static int number = 0;
    const QString fileName = folder->filePath(QStringLiteral("Grid%1.slk").arg(++number));
    QSaveFile file(fileName);
    // QSaveFile puts the file under its final name at commit(), so a failed or short write leaves
    // no partial sheet there. The steps run in order and the first failure stops the rest.
    if (!folder->isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(sheet) != sheet.size() || !file.commit()) {
        MsgBox(QStringLiteral("Error: The spreadsheet file could not be written: %1")
                   .arg(folder->isValid() ? file.errorString() : folder->errorString()),
               mtError, TMsgDlgButtons(mbOK));
        return QString();
    }
    OpenOrPrintFile(fileName, QStringLiteral("open"), QString());
    return fileName;
}

TButton *MakeDialogButton(QWidget *parent, const QString &name, const QString &caption,
                          const QRect &bounds)
{
    // The parent owns the button; the click handler and modal result are left to the caller.
    auto *made = new TButton(parent);
    made->setObjectName(name);
    made->SetCaption(caption);
    made->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    return made;
}

QString TkqbResultGrid::ColumnTitle(int logicalColumn) const
{
    return ReadableCaption(TzbvDBGrid::ColumnTitle(logicalColumn));
}

namespace {

/// A title row that shows each header's caption.
class CaptionHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        // The base class fills in the option, text included, so it has to run before the text is
        // replaced.
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->text = ReadableCaption(option->text);
    }
};

} // namespace

void ShowCaptionTitles(TDBGrid *grid)
{
    // setHorizontalHeader deletes the grid's old header, so its settings are copied first and
    // `old` must not be used after that call. Column widths and hidden columns are also kept in
    // the header but are not copied; set them after this function.
    const QHeaderView *old = grid->horizontalHeader();
    auto *header = new CaptionHeader(Qt::Horizontal, grid);
    header->setFont(old->font());
    header->setStyleSheet(old->styleSheet());
    // A new QHeaderView is not clickable by default, unlike the one a table view makes for itself.
    header->setSectionsClickable(old->sectionsClickable());
    header->setHighlightSections(old->highlightSections());
    header->setStretchLastSection(old->stretchLastSection());
    header->setDefaultAlignment(old->defaultAlignment());
    grid->setHorizontalHeader(header);
}
