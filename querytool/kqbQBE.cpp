/*
 * Runs the visual query designer: a diagram of table boxes joined by lines above a grid of query
 * values. Each box holds a field list, and drags between lists become joins in the schema, while
 * drags or double-clicks into the grid become value columns. The schema or query step is the
 * shared state: boxes refer to it by table index and alias, and join lines are recalculated from
 * box geometry after each move, scroll or removal. The panel connects the two halves through
 * callbacks, so that deleting or renaming a table reaches the grid and grid changes reach the
 * field marks. The data model must be set before the schema is loaded, because no box is made
 * without it. Saving first writes the grid into the step, then goes to a handler, a form or a
 * file.
 */
#include "querytool/kqbQBE.h"

#include "platform/core/Captions.h"

#include "controls/ImageMap.h"
#include "controls/core/DpiScaling.h"
#include "controls/frmValidatedPopup.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/kqbField.h"
#include "querytool/kqbJoin.h"
#include "querytool/kqbModel.h"
#include "querytool/kqbSave.h"
#include "querytool/kqbTable.h"
#include "querytool/kqbUtilUI.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The format marks a drag as coming from a field list. Its payload is the table alias, but the
// drop code reads the fields from dragSource, so both are tested before a drop is accepted.
const QString kFieldsMime = QStringLiteral("application/x-kqb-fields");
// The list a drag started from; drags never leave the program.
QPointer<TkqbTableList> dragSource;

// A function-local static is built on first use, so setting the source early does not depend on
// initialisation order. It is shared by all diagrams and stays empty until one is set.
std::function<int()> &storedPixelsPerInch()
{
    static std::function<int()> source;
    return source;
}

// Walks up the whole parent chain because the diagram is not the direct parent: a list sits in a
// box, the box on the canvas, and the canvas inside the scroll area. Gives null for a widget
// outside a diagram, which callers must check.
TkqbJoinsEditor *diagramOf(const QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *diagram = qobject_cast<TkqbJoinsEditor *>(parent))
            return diagram;
    }
    return nullptr;
}

// Finds the box around a list by the same climb; null when the list stands on its own.
TkqbTableForm *formOf(const QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *form = qobject_cast<TkqbTableForm *>(parent))
            return form;
    }
    return nullptr;
}

/// The values grid's in-place editors: typing for the header, a list for show and for sort.
class ValueCellDelegate : public QStyledItemDelegate
{
public:
    // The panel is both the QObject parent, which deletes the delegate, and the place where
    // CanShowList is looked up each time an editor opens.
    explicit ValueCellDelegate(TkqbQueryEditor *panel) : QStyledItemDelegate(panel), m_panel(panel)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Rows other than show and sort keep the standard editor. The two methods below therefore
        // tell the cases apart by casting the editor to a combo box, not by testing the row again.
        if (index.row() != kqbGridRowShow && index.row() != kqbGridRowSort)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *list = new QComboBox(parent);
        list->setObjectName(QStringLiteral("cmbValueCell"));
        // The choices are read when the editor opens, so a change of CanShowList takes effect at
        // the next edit without rebuilding the delegate.
        list->addItems(index.row() == kqbGridRowShow
                           ? TkqbValueGridModel::ShowChoices(m_panel->CanShowList)
                           : TkqbValueGridModel::SortChoices());
        list->setMaxVisibleItems(15);
        return list;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *list = qobject_cast<QComboBox *>(editor);
        if (!list) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        QString text = index.data(Qt::EditRole).toString();
        // An unsorted column may hold empty text, which would match no entry. It is turned into
        // the caption for "no sort", so that the list opens on that choice.
        if (index.row() == kqbGridRowSort && text.isEmpty())
            text = GetSort(kqbSortNone, true);
        // A text missing from the list gives -1 from findText, which leaves the combo box with
        // nothing chosen.
        list->setCurrentIndex(list->findText(text));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The model receives the caption text, not the list index, so the captions offered in
        // createEditor must be ones the model can read back.
        if (auto *list = qobject_cast<QComboBox *>(editor))
            model->setData(index, list->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TkqbQueryEditor *m_panel;
};

} // namespace

// ---- Field lists ------------------------------------------------------------------------------

TkqbTableList::TkqbTableList(QWidget *parent)
    : QListWidget(parent), FieldStatus(255, QLatin1Char('0'))
{
    setFrameShape(QFrame::NoFrame);
    // Single selection is what lets currentRow stand for the user's choice in SelectedFields and
    // FieldDropped. Choosing several fields at once is done through the "*" row.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setUniformItemSizes(true);
    setIconSize(QSize(12, 12));
}

// Shows the readable caption but keeps the raw alias under Qt::UserRole. Code that needs the field
// must go through FieldAliasAt, since the visible text can differ from the alias.
QListWidgetItem *TkqbTableList::AddRow(const QString &text)
{
    // Every row keeps the mark's room, so the names line up whether marked or not.
    static const QIcon blank = [] {
        QPixmap empty(12, 12);
        empty.fill(Qt::transparent);
        return QIcon(empty);
    }();
    auto *row = new QListWidgetItem(blank, ReadableCaption(text), this);
    row->setData(Qt::UserRole, text);
    // The width of 0 leaves the row width to the view. The height is the larger of 16 scaled
    // pixels and the font height plus one: unscaled, a 19 pixel font gives rows of 20, a 12 pixel
    // font rows of 16.
    row->setSizeHint(QSize(0, qMax(ScaleIntegerBeforeShow(16), fontMetrics().height() + 1)));
    return row;
}

// A row out of range, including -1 for no current row, gives an empty string.
QString TkqbTableList::FieldAliasAt(int row) const
{
    const QListWidgetItem *at = item(row);
    return at ? at->data(Qt::UserRole).toString() : QString();
}

// The list stores no table name itself; it asks the box around it, so a rename of the box is seen
// here at once. Outside a box the result is empty.
QString TkqbTableList::TableAlias() const
{
    const TkqbTableForm *form = formOf(this);
    return form ? form->Caption() : QString();
}

// Records the mark in FieldStatus and shows it as an icon. Row 0 is the "*" row and has no status,
// so field row 1 uses character 0 and row 255 uses character 254. Rows beyond 255 are ignored
// because the string has no place for them.
void TkqbTableList::SetMark(int row, bool on)
{
    if (row < 1 || row > 255 || row >= count())
        return;
    FieldStatus[row - 1] = on ? QLatin1Char('1') : QLatin1Char('0');
    static const QIcon blank = [] {
        QPixmap empty(12, 12);
        empty.fill(Qt::transparent);
        return QIcon(empty);
    }();
    item(row)->setIcon(on ? images::ThemeIcon("dialog-ok-apply", QStyle::SP_DialogApplyButton)
                          : blank);
}

// Turns the current row into the fields it stands for: none without a current row, one for a field
// row, and all fields for the "*" row. With rows "*", "ID", "Name", row 0 gives ID and Name, and
// row 2 gives Name alone.
QStringList TkqbTableList::SelectedFields() const
{
    const int row = currentRow();
    if (row < 0)
        return {};
    if (row > 0)
        return {FieldAliasAt(row)};
    QStringList fields;
    for (int r = 1; r < count(); ++r)
        fields << FieldAliasAt(r);
    return fields;
}

// Replaces the rows while keeping the marks by alias, not by position. This lets SortFieldNames
// reorder the list: a marked field that moves from row 5 to row 2 stays marked.
void TkqbTableList::SetFields(const QStringList &fields)
{
    // The marked aliases must be collected before clear(), as afterwards neither the rows nor
    // their aliases exist.
    QStringList marked;
    for (int r = 1; r < count() && r <= 255; ++r) {
        if (FieldStatus.at(r - 1) == u'1')
            marked << FieldAliasAt(r);
    }
    clear();
    // The statuses are reset together with the rows; otherwise old marks would belong to whatever
    // fields now stand at those positions.
    FieldStatus = QString(255, QLatin1Char('0'));
    AddRow(QStringLiteral("*"));
    for (const QString &field : fields)
        AddRow(field);
    // Row 1 is the first field after "*" and is set in bold. An empty field list leaves the "*"
    // row alone.
    if (count() > 1) {
        QFont bold = font();
        bold.setBold(true);
        item(1)->setFont(bold);
    }
    for (int r = 1; r < count(); ++r) {
        if (marked.contains(FieldAliasAt(r), Qt::CaseInsensitive))
            SetMark(r, true);
    }
}

void TkqbTableList::mousePressEvent(QMouseEvent *event)
{
    // The box comes to the front for any button, before the press is handled, so overlapping boxes
    // can be reached by clicking their lists.
    if (TkqbTableForm *form = formOf(this))
        form->raise();
    if (event->button() != Qt::RightButton) {
        QListWidget::mousePressEvent(event);
        return;
    }
    // A right click does not reach the base class, so focus and current row are set here. This has
    // to precede the menu, whose commands act on the selected box.
    setFocus(Qt::MouseFocusReason);
    const int row = indexAt(event->position().toPoint()).row();
    // A right click below the last row keeps the earlier current row.
    if (row >= 0)
        setCurrentRow(row);
    if (TkqbJoinsEditor *diagram = diagramOf(this))
        diagram->ShowPopupMenu(this, event->position().toPoint());
}

void TkqbTableList::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    // The user went on to another control of the designer: this box is no longer the one the
    // table commands act on. A dialog or popup opening over it keeps the choice.
    const Qt::FocusReason reason = event->reason();
    // Only the selection is cleared; the current row stays. That is why GetSelectedTableForm tests
    // for selected items as well as for a current row.
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
        reason == Qt::BacktabFocusReason)
        clearSelection();
}

// Runs the drag from start to finish. exec() returns once the drag has ended, so dragSource is set
// exactly while a drop can arrive and is emptied straight afterwards.
void TkqbTableList::startDrag(Qt::DropActions)
{
    const TkqbJoinsEditor *diagram = diagramOf(this);
    if (diagram && diagram->IsReadOnly)
        return;
    auto *mime = new QMimeData;
    mime->setData(kFieldsMime, TableAlias().toUtf8());
    dragSource = this;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
    dragSource = nullptr;
}

void TkqbTableList::dragEnterEvent(QDragEnterEvent *event)
{
    // Data in the right format is not enough: without a live dragSource there would be no list to
    // read the fields from.
    if (event->mimeData()->hasFormat(kFieldsMime) && dragSource)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TkqbTableList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(kFieldsMime) && dragSource)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TkqbTableList::dropEvent(QDropEvent *event)
{
    TkqbJoinsEditor *diagram = diagramOf(this);
    // A drop onto the list it came from is refused here, so dragging inside one box cannot join a
    // table to itself through the same box.
    if (!diagram || !dragSource || dragSource == this) {
        event->ignore();
        return;
    }
    // The row is -1 when the drop lands below the last field. FieldDropped refuses that, as well
    // as row 0.
    const int row = indexAt(event->position().toPoint()).row();
    diagram->FieldDropped(dragSource, this, row);
    event->acceptProposedAction();
}

void TkqbTableList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class goes first, so the current row is settled before the handler asks for
    // SelectedFields. A double-click on "*" thus passes on all fields.
    QListWidget::mouseDoubleClickEvent(event);
    TkqbJoinsEditor *diagram = diagramOf(this);
    if (diagram && diagram->OnDblClickField)
        diagram->OnDblClickField(this);
}

void TkqbTableList::keyPressEvent(QKeyEvent *event)
{
    TkqbJoinsEditor *diagram = diagramOf(this);
    // Delete removes the whole table, not the field, after the question asked in RemoveTableForm.
    // On a read-only diagram the key goes to the base class instead.
    if (event->key() == Qt::Key_Delete && diagram && !diagram->IsReadOnly) {
        if (TkqbTableForm *form = formOf(this))
            diagram->RemoveTableForm(form);
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---- Table boxes ------------------------------------------------------------------------------

TkqbTableForm::TkqbTableForm(TkqbJoinsEditor *diagram, const QString &alias, QWidget *parent)
    : QFrame(parent), m_diagram(diagram)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Caption"));
    SetCaption(alias);
    m_title->setContentsMargins(4, 2, 4, 2);
    m_title->setAutoFillBackground(true);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    m_title->setPalette(palette);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // The label has no drag handling of its own; its mouse events come to eventFilter, which moves
    // the box.
    m_title->installEventFilter(this);
    layout->addWidget(m_title);
    lstTable = new TkqbTableList(this);
    lstTable->setObjectName(QStringLiteral("lstTable"));
    layout->addWidget(lstTable, 1);
    // The corner grip lies over the list, as a sizeable border would.
    m_grip = new QSizeGrip(this);
    m_grip->resize(m_grip->sizeHint());
    // Scrolling the list changes which fields are in view, and Box() reports the top row, so the
    // line ends must be worked out again.
    connect(lstTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_diagram->CalcJoins(); });
}

// Returns the alias kept as a property, not the label's text, which is the readable caption.
// Lookups in the schema and among the boxes depend on this.
QString TkqbTableForm::Caption() const
{
    return m_title->property("tableAlias").toString();
}

void TkqbTableForm::SetCaption(const QString &caption)
{
    // The box is titled with the table's caption; the alias stays its name.
    m_title->setProperty("tableAlias", caption);
    m_title->setText(ReadableCaption(caption));
}

// The height taken by everything but the list: title, margins and frame. A box 150 high with a
// list of 124 gives 26.
int TkqbTableForm::FrameHeight() const
{
    return height() - lstTable->height();
}

// Takes a snapshot of the box for the line calculation, in canvas coordinates because the box is a
// child of the canvas. It holds values, not pointers, so it goes stale as soon as the box moves or
// scrolls.
kqbdiagram::TableBox TkqbTableForm::Box() const
{
    kqbdiagram::TableBox box;
    box.frame = geometry();
    for (int r = 0; r < lstTable->count(); ++r)
        box.rows << lstTable->FieldAliasAt(r);
    box.listHeight = lstTable->height();
    // The point (2, 2) lies inside the first visible row. An empty list gives -1 there, which is
    // raised to 0.
    box.topRow = qMax(0, lstTable->indexAt(QPoint(2, 2)).row());
    return box;
}

// Moves the box by its title. The press stores the grab point, moves shift the box by the distance
// from that point, and the release ends the move. Returning true keeps these events from the
// label.
bool TkqbTableForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title) {
        if (event->type() == QEvent::MouseButtonPress) {
            raise();
            m_grab = static_cast<QMouseEvent *>(event)->position().toPoint();
            m_moving = true;
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_moving) {
            // The pointer position is relative to the title, which travels with the box, so the
            // difference from the grab point is the step still to make. A box at (100, 50),
            // grabbed at (10, 5) with the pointer now at (14, 5), goes to (104, 50).
            const QPoint to =
                mapToParent(static_cast<QMouseEvent *>(event)->position().toPoint() - m_grab);
            // Stops at 0 on both axes, since the canvas does not extend to negative coordinates
            // and a box there could not be scrolled to.
            move(qMax(0, to.x()), qMax(0, to.y()));
            m_diagram->boxMoved(this);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_moving = false;
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TkqbTableForm::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The grip is not in the layout, so it is placed by hand, and raised because the list would
    // otherwise cover it.
    m_grip->move(width() - m_grip->width() - 2, height() - m_grip->height() - 2);
    m_grip->raise();
    // Only a visible box reports its size. The geometry that AddTable sets before show() is
    // therefore not written back to the table.
    if (m_diagram && isVisible())
        m_diagram->boxResized(this);
}

// ---- The diagram ------------------------------------------------------------------------------

TkqbJoinsEditor::TkqbJoinsEditor(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("JoinsEditor"));
    setFrameShape(QFrame::NoFrame);
    // The canvas keeps its own size instead of following the view. adjustWorkspace can then
    // enlarge it, and the scroll bars cover the rest.
    setWidgetResizable(false);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("Canvas"));
    m_canvas->setAutoFillBackground(true);
    m_canvas->setBackgroundRole(QPalette::Button);
    m_canvas->resize(ScaleIntegerBeforeShow(2000), ScaleIntegerBeforeShow(2000));
    // The canvas is a plain QWidget; the lines are painted and the clicks on joins handled in this
    // class's eventFilter.
    m_canvas->installEventFilter(this);
    setWidget(m_canvas);
    horizontalScrollBar()->setSingleStep(32);
    verticalScrollBar()->setSingleStep(32);

    PopupMenu = new TPopupMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Makes one menu entry and adds it in call order, so the order of the calls below is the order
    // of the menu. Separators pass no action and get no OnClick.
    const auto item = [this](const QString &caption, const char *name,
                             std::function<void()> action = {}) {
        TMenuItem *made = NewItem(this, caption, QLatin1String(name));
        if (action)
            made->OnClick = [action](TObject *) { action(); };
        PopupMenu->Items()->Add(made);
        return made;
    };
    mnuAddTable =
        item(QStringLiteral("&Add Table"), "mnuAddTable", [this] { ShowAddTableDialog(); });
    mnuRemoveTable =
        item(QStringLiteral("&Remove Table"), "mnuRemoveTable", [this] { RemoveTable(); });
    mnuRenameTable =
        item(QStringLiteral("Rename &Table"), "mnuRenameTable", [this] { ShowRenameEditor(); });
    mnuSep1 = item(QStringLiteral("-"), "mnuSep1");
    mnuEditJoin =
        item(QStringLiteral("&Edit Join"), "mnuEditJoin", [this] { ShowJoinsEditor(true); });
    mnuRemoveJoin = item(QStringLiteral("Remove &Join"), "mnuRemoveJoin", [this] { RemoveJoin(); });
    mnuSep2 = item(QStringLiteral("-"), "mnuSep2");
    mnuEditFields =
        item(QStringLiteral("Edit &Fields"), "mnuEditFields", [this] { ShowFieldsEditor(); });
    mnuSep3 = item(QStringLiteral("-"), "mnuSep3");
    mnuFindTable = item(QStringLiteral("&Find Table"), "mnuFindTable",
                        [this] { FindTableForm(ChooseTable()); });
    mnuHelp = item(QStringLiteral("&Help"), "mnuHelp", [this] {
        if (m_model)
            m_model->ShowHelp(kqbHelpQuery, 1016);
    });
    mnuSortFields = item(QStringLiteral("Sort field names alphabetically"), "mnuSortFields",
                         [this] { SortFieldNames(); });
    mnuParameterList = item(QStringLiteral("Set Parameter List"), "mnuParameterList",
                            [this] { SetParameterList(); });
    // Comes last because it sets the visibility of menu items that must already exist.
    SetIsDataModel(false);
}

// Switches between editing a data model and editing a query. Editing fields belongs to the model,
// while sorting field names is offered for queries in updatePopupMenu.
void TkqbJoinsEditor::SetIsDataModel(bool value)
{
    m_isDataModel = value;
    mnuEditFields->SetVisible(value);
    mnuSep3->SetVisible(value);
}

// Brings the sort entry in line with the selected table just before the menu opens. Without a
// selected table it is hidden and unchecked.
void TkqbJoinsEditor::updatePopupMenu()
{
    const TkqbTableForm *selected = GetSelectedTableForm();
    const TkqbTable *table =
        selected && m_schema ? m_schema->GetTables(selected->TableIndex) : nullptr;
    mnuSortFields->SetVisible(!m_isDataModel && table);
    mnuSortFields->SetChecked(table && table->Sorted());
}

void TkqbJoinsEditor::ShowPopupMenu(QWidget *sender, const QPoint &at)
{
    if (IsReadOnly)
        return;
    updatePopupMenu();
    // The point is relative to the sender when there is one, otherwise to the diagram itself.
    const QPoint global = sender ? sender->mapToGlobal(at) : mapToGlobal(at);
    PopupMenu->Popup(global.x(), global.y());
}

void TkqbJoinsEditor::ShowFieldsEditor()
{
    if (!m_isDataModel || !m_schema || !m_model)
        return;
    TkqbTableForm *form = GetSelectedTableForm();
    if (!form) {
        MsgBox(QStringLiteral("Select a table to edit fields"), mtInformation,
               TMsgDlgButtons(mbOK));
        return;
    }
    auto *dialog = findChild<TfrmKqbField *>();
    // The dialog is a child of the diagram and is reused when found, so the callbacks are
    // connected once, at creation. SetUp runs each time to point it at the box now selected.
    if (!dialog) {
        dialog = TForm::Create<TfrmKqbField>(this);
        dialog->OnRenameTable = [this] { ShowRenameEditor(); };
        dialog->OnFieldsSaved = [this] { CalcJoins(); };
    }
    dialog->SetUp(m_model, form->TableIndex, form->lstTable);
    dialog->LoadFields();
    dialog->ShowModal();
    IsChanged = true;
}

// Lets the user pick one of the boxes by alias. Cancelling gives an empty string, which
// FindTableForm treats as nothing to find, so the menu can pass the result straight on.
QString TkqbJoinsEditor::ChooseTable()
{
    auto *dialog = TForm::Create<TfrmKqbChooseTable>(this);
    const th::FormGuard guard(dialog);
    for (const TkqbTableForm *form : std::as_const(m_forms))
        dialog->TableNameCombo->addItem(form->Caption());
    // The list is sorted: its entries are put in order once they are all there.
    dialog->TableNameCombo->SetSorted(true);
    dialog->TableNameCombo->SetItemIndex(m_forms.isEmpty() ? -1 : 0);
    // The guard is tested after the modal loop and before the combo box is read, as the dialog
    // might not have outlived the loop.
    if (dialog->ShowModal() != mrOk || !guard)
        return QString();
    return dialog->TableNameCombo->currentText();
}

bool TkqbJoinsEditor::FindTableForm(const QString &tableName)
{
    if (IsBlank(tableName))
        return false;
    TkqbTableForm *form = GetTableForm(tableName);
    if (!form)
        return false;
    // GetSelectedTableForm returns the first box with a selection, so an older selection elsewhere
    // would win over the table just found.
    for (TkqbTableForm *other : std::as_const(m_forms)) {
        if (other != form)
            other->lstTable->clearSelection();
    }
    form->raise();
    ensureWidgetVisible(form);
    // Row 0 is "*", so the table is selected as a whole.
    form->lstTable->setCurrentRow(0);
    form->lstTable->setFocus();
    return true;
}

// Flips the table's sort flag and refills its list to match. SetFields carries the marks over, and
// the current field is looked up again by alias because its row number may have changed.
void TkqbJoinsEditor::SortFieldNames()
{
    if (m_isDataModel || !m_schema)
        return;
    TkqbTableForm *form = GetSelectedTableForm();
    TkqbTable *table = form ? m_schema->GetTables(form->TableIndex) : nullptr;
    if (!table)
        return;
    table->SetSorted(!table->Sorted());
    mnuSortFields->SetChecked(table->Sorted());
    IsChanged = true;
    QStringList fields;
    m_schema->ListFields(table->TableAlias(), fields);
    // When sorting is switched off, the order from ListFields stands, so the same refill serves
    // both directions.
    if (table->Sorted())
        fields.sort(Qt::CaseInsensitive);
    const QString current = form->lstTable->FieldAliasAt(form->lstTable->currentRow());
    form->lstTable->SetFields(fields);
    for (int r = 0; r < form->lstTable->count(); ++r) {
        if (!current.isEmpty() && form->lstTable->FieldAliasAt(r) == current) {
            form->lstTable->setCurrentRow(r);
            break;
        }
    }
    // Fields now sit at other rows, so lines drawn to the old positions would end beside the wrong
    // names.
    CalcJoins();
}

void TkqbJoinsEditor::SetParameterList()
{
    TkqbTableForm *form = m_schema ? GetSelectedTableForm() : nullptr;
    TkqbTable *table = form ? m_schema->GetTables(form->TableIndex) : nullptr;
    if (!table) {
        MsgBox(QStringLiteral("Select a stored procedure first."), mtInformation,
               TMsgDlgButtons(mbOK));
        return;
    }
    QString text = table->ParameterList();
    // A list already stored in the table takes precedence. Test parameters are fetched only when
    // it is empty and the model is a TkqbDataModel.
    if (text.isEmpty()) {
        if (auto *bound = dynamic_cast<TkqbDataModel *>(m_model.data()))
            text = bound->GetTestParamStr(table->GetDatabaseName(), table->TableName());
    }
    auto *popup = TForm::Create<TfrmValidatedPopup>(this);
    const th::FormGuard guard(popup);
    popup->SetCaption(QStringLiteral("Parameter List"));
    auto *edit = new TEdit(popup);
    edit->setObjectName(QStringLiteral("edtParameterList"));
    edit->SetText(text);
    edit->SetWidth(ScaleIntegerBeforeShow(200));
    popup->SetUseDefaultFontForControls(true);
    popup->AddQuestion(QStringLiteral("Enter list of values enclosed in parentheses:"), edit);
    // Cancelling throws EAbort instead of returning, so a caller does not get to the code after
    // this call. The table and IsChanged are untouched at that point.
    if (popup->ShowModal() != mrOk || !guard)
        throw EAbort();
    table->SetParameterList(edit->Text());
    IsChanged = true;
}

void TkqbJoinsEditor::SetStoredPixelsPerInch(std::function<int()> source)
{
    storedPixelsPerInch() = std::move(source);
}

// The boxes go first because their TableIndex values refer to the old schema. A null schema leaves
// an empty canvas.
void TkqbJoinsEditor::SetSchema(TkqbSchema *schema)
{
    ClearTables();
    m_schema = schema;
    if (schema)
        LoadSchema();
}

// The canvas grows but does not shrink, and each side is handled separately. At 2000 by 2000, a
// request for 2100 by 500 gives 2100 by 2000.
void TkqbJoinsEditor::adjustWorkspace(int right, int bottom)
{
    if (m_canvas->width() < right || m_canvas->height() < bottom)
        m_canvas->resize(qMax(m_canvas->width(), right), qMax(m_canvas->height(), bottom));
}

// Puts a table box on the canvas. For a new table tableName is the table's name and a schema entry
// is created; otherwise it is the alias of an existing entry. Returns null without a model or
// schema, or when the table cannot be created or found.
TkqbTableForm *TkqbJoinsEditor::AddTable(const QString &tableName, bool isNew, int left, int top,
                                         int height, int width)
{
    if (!m_model || !m_schema)
        return nullptr;
    if (width == 0)
        width = kqbdiagram::kDefaultWidth;
    int index = -1;
    auto *step = qobject_cast<TkqbQuery *>(m_schema.data());
    if (isNew) {
        const QString database =
            step && m_model->DatabaseType() == kqbParadox ? QStringLiteral("PARADOX") : QString();
        index = m_schema->CreateTable(database, tableName, QString(), false);
        if (index < 0)
            return nullptr;
        TkqbTable *table = m_schema->GetTables(index);
        // The position (10, 10) means that the caller has no place in mind, as with the Add Table
        // dialog. The box is then cascaded by its index.
        if (left == 10 && top == 10) {
            const QPoint place = kqbdiagram::CascadePosition(index);
            left = place.x();
            top = place.y();
        }
        // A new table takes its height from its number of fields, whatever height was passed.
        // Width and height are scaled for the screen and stored in the table, so schema and box
        // start out equal.
        height = kqbdiagram::NewTableHeight(table->GetFieldCount());
        width = ScaleIntegerBeforeShow(width);
        height = ScaleIntegerBeforeShow(height);
        table->SetTop(top);
        table->SetLeft(left);
        table->SetWidth(width);
        table->SetHeight(height);
    } else {
        index = WithoutErrors(*m_schema, [&] { return m_schema->GetTableAliasIndex(tableName); });
        if (index < 0)
            return nullptr;
        // A stored height of 0 means that no size is known, and the box gets the greatest height.
        if (height == 0)
            height = kqbdiagram::kMaxHeight;
    }
    TkqbTable *table = m_schema->GetTables(index);
    auto *form = new TkqbTableForm(this, table->TableAlias(), m_canvas);
    form->setObjectName(QStringLiteral("TableForm_%1").arg(index));
    // The index ties the box to its schema entry and is used to write moves, sizes and renames
    // back. It comes from the schema, not from the position in m_forms.
    form->TableIndex = index;
    form->setGeometry(left, top, width, height);
    QStringList fields;
    m_schema->ListFields(table->TableAlias(), fields);
    if (table->Sorted())
        fields.sort(Qt::CaseInsensitive);
    form->lstTable->SetFields(fields);
    m_forms << form;
    form->show();
    adjustWorkspace(left + width, top + height);
    // Automatic joins exist for query steps only; a plain schema leaves step null. The lines are
    // calculated afterwards, so that joins added here get their points too.
    if (step)
        step->AutoJoinTables(table->TableName(), table->TableAlias());
    CalcJoins();
    if (isNew)
        IsChanged = true;
    return form;
}

void TkqbJoinsEditor::LoadSchema()
{
    if (!m_schema)
        return;
    // Without a source for the stored resolution, 0 is passed to ConvertPixels.
    const int stored = storedPixelsPerInch() ? storedPixelsPerInch()() : 0;
    const int current = zbvPixelsPerInch;
    const auto convert = [&](int value) {
        return kqbdiagram::ConvertPixels(value, stored, current);
    };
    for (TkqbTable *table : m_schema->fTables) {
        // Deleted tables remain in fTables with a flag, so the list position cannot be used as a
        // count of boxes. AddTable looks the index up by alias, which skipping does not disturb.
        if (table->IsDeleted)
            continue;
        AddTable(table->TableAlias(), false, convert(table->Left()), convert(table->Top()),
                 convert(table->Height()), convert(table->Width()));
    }
    CalcJoins();
    // Reset last, so that building the boxes does not count as a change by the user.
    IsChanged = false;
}

void TkqbJoinsEditor::ClearTables()
{
    // Each box leaves the list before it is deleted, so m_forms holds no dangling pointer while a
    // destructor runs.
    while (!m_forms.isEmpty())
        delete m_forms.takeLast();
}

// Gathers the geometry of all boxes, hands it to the line calculation and repaints the canvas.
// Call it after anything that moves a box, a row or a join, since painting uses the stored points
// and works nothing out.
void TkqbJoinsEditor::CalcJoins()
{
    if (!m_schema)
        return;
    QHash<QString, kqbdiagram::TableBox> boxes;
    int frameHeight = 0;
    int rowHeight = 16;
    for (const TkqbTableForm *form : std::as_const(m_forms)) {
        // Frame and row height are measured on the first box and used for all, which relies on the
        // boxes being built alike. Without boxes the starting values 0 and 16 stand.
        if (boxes.isEmpty()) {
            frameHeight = form->FrameHeight();
            rowHeight = qMax(1, form->lstTable->sizeHintForRow(0));
        }
        // Keys are upper-cased here and in the lookup below, so an alias is found whatever its
        // case.
        boxes.insert(form->Caption().toUpper(), form->Box());
    }
    kqbdiagram::CalcJoins(
        *m_schema,
        [&](const QString &alias) -> const kqbdiagram::TableBox * {
            const auto found = boxes.constFind(alias.toUpper());
            // The pointer leads into the hash, which stays valid because boxes is not changed
            // until the calculation returns. An alias without a box gives null.
            return found == boxes.cend() ? nullptr : &found.value();
        },
        frameHeight, rowHeight);
    m_canvas->update();
}

TkqbTableForm *TkqbJoinsEditor::GetTableForm(const QString &alias) const
{
    for (TkqbTableForm *form : m_forms) {
        if (SameText(form->Caption(), alias))
            return form;
    }
    return nullptr;
}

// A box counts as selected when its list has a current row and a selection. The first one in the
// order of creation is returned, so code that selects a box must clear the others.
TkqbTableForm *TkqbJoinsEditor::GetSelectedTableForm() const
{
    for (TkqbTableForm *form : m_forms) {
        if (form->lstTable->currentRow() >= 0 && !form->lstTable->selectedItems().isEmpty())
            return form;
    }
    return nullptr;
}

// Sets or clears the mark of one field, found by table and field alias. Blank names and unknown
// tables are ignored, so the grid can report columns that have no field.
void TkqbJoinsEditor::UpdateFieldStatus(const QString &tableAlias, const QString &fieldAlias,
                                        bool active)
{
    if (IsBlank(tableAlias) || IsBlank(fieldAlias))
        return;
    TkqbTableForm *form = GetTableForm(tableAlias);
    if (!form)
        return;
    // Starts after the "*" row and ends at 255, the range for which SetMark keeps a status.
    for (int r = 1; r < form->lstTable->count() && r <= 255; ++r) {
        if (SameText(form->lstTable->FieldAliasAt(r), fieldAlias)) {
            form->lstTable->SetMark(r, active);
            return;
        }
    }
}

bool TkqbJoinsEditor::RemoveTable()
{
    if (!m_schema)
        return false;
    TkqbTableForm *form = GetSelectedTableForm();
    if (!form) {
        MsgBox(QStringLiteral("Select a table to remove"), mtInformation, TMsgDlgButtons(mbOK));
        return false;
    }
    return RemoveTableForm(form);
}

// Asks, then removes the table from the schema, the box list and the screen, in that order.
// Returns false when the user declines, and nothing has been changed then.
bool TkqbJoinsEditor::RemoveTableForm(TkqbTableForm *form)
{
    if (!m_schema || !form)
        return false;
    if (MsgBox(QStringLiteral("Delete the [") + form->Caption() + QStringLiteral("] table?"),
               mtConfirmation, mbYesNo) != mrYes)
        return false;
    m_schema->RemoveTable(form->Caption());
    // The box leaves m_forms before the lines are calculated, so no line can be tied to it.
    m_forms.removeAll(form);
    CalcJoins();
    IsChanged = true;
    // The handler receives the box while it still exists; the panel reads its caption to remove
    // the table's values from the grid.
    if (OnDeleteTable)
        OnDeleteTable(form);
    // Deletion is deferred because the call can come from the key handler of the list inside this
    // very box. Hiding it makes it vanish at once.
    form->deleteLater();
    form->hide();
    return true;
}

void TkqbJoinsEditor::ShowRenameEditor()
{
    TkqbTableForm *form = GetSelectedTableForm();
    if (!form) {
        MsgBox(QStringLiteral("Select a table to rename"), mtInformation, TMsgDlgButtons(mbOK));
        return;
    }
    // A data model also lets the table name and database be changed, so it has its own dialog.
    if (m_isDataModel) {
        renameModelTable(form);
        return;
    }
    QString alias = form->Caption();
    if (!MsgInput(QStringLiteral("Rename Table"), QStringLiteral("Enter new table name"), alias))
        return;
    // The schema decides first. If it refuses the new alias, neither the grid nor the box title is
    // touched.
    if (!m_schema->RenameTable(form->TableIndex, alias))
        return;
    // The old alias is copied before SetCaption overwrites it, as the grid needs both names to
    // find the columns concerned.
    const QString old = form->Caption();
    if (OnRenameTable)
        OnRenameTable(old, alias);
    form->SetCaption(alias);
    IsChanged = true;
}

void TkqbJoinsEditor::renameModelTable(TkqbTableForm *form)
{
    TkqbTable *table = m_schema->GetTables(form->TableIndex);
    if (!table)
        return;
    auto *dialog = TForm::Create<TfrmKqbRename>(this);
    const th::FormGuard guard(dialog);
    dialog->HelpModel = m_model;
    dialog->txtTableAlias->setText(form->Caption());
    dialog->txtTableName->setText(table->TableName());
    dialog->txtDatabase->setText(table->GetDatabaseName());
    if (dialog->ShowModal() != mrOk || !guard)
        return;
    const QString alias = dialog->txtTableAlias->text();
    // The alias is the part that can be refused, so it is applied before the table name and
    // database. A refusal thus leaves all three as they were.
    if (!m_schema->RenameTable(form->TableIndex, alias))
        return;
    form->SetCaption(alias);
    table->SetTableName(dialog->txtTableName->text());
    table->SetDatabaseName(dialog->txtDatabase->text());
    IsChanged = true;
}

bool TkqbJoinsEditor::RemoveJoin()
{
    if (!m_schema)
        return false;
    // The selection comes as a point: x is the join's index and y the field pair within that join.
    // A result of (2, 1) means pair 1 of join 2, and a negative x means that nothing is selected.
    const QPoint selected = m_schema->GetSelectedJoin(false);
    if (selected.x() < 0) {
        MsgBox(QStringLiteral("Select a join to remove"), mtInformation, TMsgDlgButtons(mbOK));
        return false;
    }
    if (MsgBox(QStringLiteral("Remove the selected join?"), mtConfirmation, mbYesNo) != mrYes)
        return false;
    // Only the selected field pair is taken out, not the other pairs of the same join.
    m_schema->GetJoins(selected.x())->RemoveJoinField(selected.y());
    CalcJoins();
    IsChanged = true;
    return true;
}

// The flag decides whether a missing selection is worth a message: the menu passes true, while a
// double-click on empty canvas passes false and does nothing.
void TkqbJoinsEditor::ShowJoinsEditor(bool showMessage)
{
    if (!m_schema)
        return;
    const QPoint selected = m_schema->GetSelectedJoin(false);
    if (selected.x() < 0) {
        if (showMessage)
            MsgBox(QStringLiteral("Select a join to edit"), mtInformation, TMsgDlgButtons(mbOK));
        return;
    }
    TkqbJoin *join = m_schema->GetJoins(selected.x());
    TkqbJoinField *pair = join->GetFields(selected.y());
    auto *dialog = findChild<TfrmKqbJoin *>();
    if (!dialog) {
        dialog = TForm::Create<TfrmKqbJoin>(this);
        // The dialog's delete button goes through RemoveJoin, so it asks the same question and
        // recalculates the lines.
        dialog->OnDelete = [this] { return RemoveJoin(); };
    }
    dialog->SetUp(m_model, join->GetLeftTableAlias(), pair->GetLeftFieldAlias(),
                  int(pair->JoinOper()), join->GetRightTableAlias(), pair->GetRightFieldAlias(),
                  int(join->JoinType()), join->AddedJoinCondition(),
                  join->NoDefaultJoinCondition());
    if (dialog->ShowModal() != mrOk)
        return;
    // The join type and the conditions belong to the join and so apply to all its field pairs; the
    // operator belongs to the selected pair alone.
    join->SetJoinType(TkqbJoinType(dialog->JoinType));
    join->SetAddedJoinCondition(dialog->memCondition->toPlainText());
    join->SetNoDefaultJoinCondition(dialog->chkNoDefault->Checked());
    pair->SetJoinOper(TkqbJoinOper(dialog->cmbOperator->ItemIndex()));
    IsChanged = true;
}

void TkqbJoinsEditor::ShowAddTableDialog()
{
    if (!m_model || !m_schema)
        return;
    auto *dialog = findChild<TfrmKqbAddTable *>();
    if (!dialog) {
        dialog = TForm::Create<TfrmKqbAddTable>(this);
        // Passes (10, 10) and zero sizes, which AddTable reads as "choose place and size
        // yourself".
        dialog->OnAddTable = [this](const QString &name) { AddTable(name, true, 10, 10, 0, 0); };
    }
    dialog->FillForQuery(m_model);
    dialog->ShowModal();
}

// Makes a join from a field dragged onto another. Row 0 is refused on both sides because "*" is
// not a field, and a negative row means that no field was hit or chosen.
void TkqbJoinsEditor::FieldDropped(TkqbTableList *source, TkqbTableList *target, int targetRow)
{
    if (!m_schema || source == target || targetRow <= 0 || targetRow >= target->count())
        return;
    const int sourceRow = source->currentRow();
    if (sourceRow <= 0)
        return;
    target->setCurrentRow(targetRow);
    // The diagram counts as changed only if the drop was accepted as a join.
    if (kqbdiagram::DropFieldOnField(*m_schema, source->TableAlias(),
                                     source->FieldAliasAt(sourceRow), target->TableAlias(),
                                     target->FieldAliasAt(targetRow))) {
        CalcJoins();
        IsChanged = true;
    }
}

void TkqbJoinsEditor::boxMoved(TkqbTableForm *form)
{
    if (!m_schema)
        return;
    if (TkqbTable *table = m_schema->GetTables(form->TableIndex)) {
        // The table's stored position follows each step of the move, so the schema is up to date
        // even if the release is not seen here.
        table->SetLeft(form->x());
        table->SetTop(form->y());
    }
    CalcJoins();
    IsChanged = true;
    // The canvas grows when a box is pushed past its edge, so the box stays within reach of the
    // scroll bars.
    adjustWorkspace(form->geometry().right(), form->geometry().bottom());
}

void TkqbJoinsEditor::boxResized(TkqbTableForm *form)
{
    if (!m_schema)
        return;
    if (TkqbTable *table = m_schema->GetTables(form->TableIndex)) {
        table->SetWidth(form->width());
        table->SetHeight(form->height());
    }
    CalcJoins();
}

// Paints the joins and handles clicks for the canvas. Painting on m_canvas from outside is allowed
// here because the filter runs during the canvas's own paint event.
bool TkqbJoinsEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && m_schema) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(m_canvas);
            for (const TkqbJoin *join : m_schema->fJoins) {
                if (join->IsDeleted)
                    continue;
                for (const TkqbJoinField *pair : join->fFields) {
                    // Four points at (0, 0) are the starting state of a pair that has no line yet;
                    // drawing it would leave a dot in the corner.
                    if (pair->IsDeleted || pair->JoinPoints == std::array<QPoint, 4>{})
                        continue;
                    painter.setPen(QPen(Qt::black, pair->IsSelected ? 2 : 1));
                    // Four points make three connected segments. A selected pair is drawn 2 wide,
                    // the others 1.
                    painter.drawPolyline(pair->JoinPoints.data(), 4);
                }
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The first press of the double-click has already selected the join under the pointer,
            // so the editor finds it through GetSelectedJoin.
            ShowJoinsEditor(false);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            // The selection is made before the menu opens, so Edit Join and Remove Join act on the
            // line that was right-clicked.
            kqbdiagram::SelectJoinAt(*m_schema, press->position().toPoint());
            m_canvas->update();
            if (press->button() == Qt::RightButton)
                ShowPopupMenu(m_canvas, press->position().toPoint());
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// ---- The panel --------------------------------------------------------------------------------

TkqbQueryEditor::TkqbQueryEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QueryEditor"));
    resize(625, 353);
    AskSaveMethodDialog = AskSaveMethodInDialog;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(6);
    layout->addWidget(Splitter);
    // The order of creation under the splitter sets the layout: diagram on top at index 0, grid
    // below at index 1. The stretch factors further down rely on it.
    Joins = new TkqbJoinsEditor(Splitter);
    Values = new TkqbValueGridModel(this);
    Grid = new QTableView(Splitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(Values);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setDefaultSectionSize(100);
    Grid->verticalHeader()->setDefaultSectionSize(qMax(17, Grid->fontMetrics().height() + 4));
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->setColumnWidth(0, 80);
    Grid->setAcceptDrops(true);
    Grid->viewport()->setAcceptDrops(true);
    // Drops and double-clicks arrive at the viewport, key presses at the grid itself, so the
    // filter is installed on both.
    Grid->viewport()->installEventFilter(this);
    Grid->installEventFilter(this);
    Grid->setItemDelegate(new ValueCellDelegate(this));
    // A double-click belongs to the value editor; typing or F2 edits the cell in place.
    Grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                          QAbstractItemView::SelectedClicked);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model has more rows than the user is meant to see. They stay in the model and are merely
    // hidden in the view.
    for (int r = kqbFirstHiddenRow; r < kqbGridRowCount; ++r)
        Grid->setRowHidden(r, true);
    GridPopupMenu = new TPopupMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    const auto item = [this](const QString &caption, const char *name,
                             std::function<void()> action = {}) {
        TMenuItem *made = NewItem(this, caption, QLatin1String(name));
        if (action)
            made->OnClick = [action](TObject *) { action(); };
        GridPopupMenu->Items()->Add(made);
        return made;
    };
    mnuInsertValue =
        item(QStringLiteral("&Insert Value"), "mnuInsertValue", [this] { InsertValue(); });
    mnuRemoveValue =
        item(QStringLiteral("&Remove Value"), "mnuRemoveValue", [this] { DeleteValue(); });
    mnuEditProperties =
        item(QStringLiteral("Edit Properties"), "mnuEditProperties", [this] { ShowValueEditor(); });
    mnuGridSep = item(QStringLiteral("-"), "mnuGridSep");
    mnuGridHelp = item(QStringLiteral("&Help"), "mnuGridHelp", [this] {
        if (Joins->DataModel())
            Joins->DataModel()->ShowHelp(kqbHelpQuery, 34);
    });
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex cell = Grid->indexAt(at);
        // The clicked cell becomes current first, because the menu commands work on the current
        // column. A click outside the cells keeps the earlier one.
        if (cell.isValid() && cell.row() < kqbFirstHiddenRow)
            Grid->setCurrentIndex(cell);
        const QPoint global = Grid->viewport()->mapToGlobal(at);
        GridPopupMenu->Popup(global.x(), global.y());
    });
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 1);

    const auto mark = [this](const QString &table, const QString &field, bool on) {
        Joins->UpdateFieldStatus(table, field, on);
    };
    // Joins and Values do not know each other; these handlers keep them in step, so a table
    // removed or renamed in the diagram does the same to its grid columns.
    Joins->OnDeleteTable = [this](TkqbTableForm *form) { Values->RemoveTable(form->Caption()); };
    Joins->OnRenameTable = [this](const QString &old, const QString &renamed) {
        Values->RenameTable(old, renamed);
    };
    Joins->OnDblClickField = [this, mark](TkqbTableList *list) {
        // A double-click has no target column and passes 0, whereas a drop passes the column under
        // the pointer.
        if (m_step)
            Values->DropFields(*m_step, 0, list->TableAlias(), list->SelectedFields(), mark);
    };
}

void TkqbQueryEditor::SetQuery(TkqbQuery *step, TkqbModel *model)
{
    m_step = step;
    // The model must be set before LoadQuery: AddTable returns null without it, and the diagram
    // would stay empty.
    Joins->SetDataModel(model);
    LoadQuery();
}

// Shows the current step afresh. The diagram is filled before the grid, because the grid's loading
// sets marks on field lists that must already exist. A null step clears the diagram and stops
// there.
void TkqbQueryEditor::LoadQuery()
{
    Joins->SetSchema(m_step);
    Joins->horizontalScrollBar()->setValue(0);
    Joins->verticalScrollBar()->setValue(0);
    if (!m_step)
        return;
    Values->LoadQuery(*m_step, [this](const QString &table, const QString &field, bool on) {
        Joins->UpdateFieldStatus(table, field, on);
    });
    Grid->setColumnWidth(0, 80);
    m_isChanged = false;
    Joins->IsChanged = false;
}

bool TkqbQueryEditor::SaveQuery()
{
    // Without a step there is nothing to write.
    if (!m_step)
        return true;
    return Values->SaveQuery(*m_step, [this](const QString &table, const QString &field, bool on) {
        Joins->UpdateFieldStatus(table, field, on);
    });
}

void TkqbQueryEditor::InsertValue()
{
    // Column 0 holds the row captions, so values start at 1. Without a current cell the column is
    // -1, which also becomes 1.
    const int column = qMax(1, Grid->currentIndex().column());
    Values->InsertValue(column);
    Grid->setCurrentIndex(Values->index(0, column));
    m_isChanged = true;
}

void TkqbQueryEditor::DeleteValue()
{
    if (!m_step)
        return;
    const int column = Grid->currentIndex().column();
    Values->DeleteValue(*m_step, column,
                        [this](const QString &table, const QString &field, bool on) {
                            Joins->UpdateFieldStatus(table, field, on);
                        });
    m_isChanged = true;
}

// Starts over, first offering to save when confirm is set. Returns false if the user cancels, the
// save fails or the handler refuses; the file name is then kept.
bool TkqbQueryEditor::FileNew(bool confirm, bool clear)
{
    if (confirm && !FileSave(false, true))
        return false;
    if (FileNewHandler && !FileNewHandler(clear))
        return false;
    // The step is read again after the handler has run, so the display shows what the handler left
    // in it.
    LoadQuery();
    if (clear) {
        FileName.clear();
        if (OnUpdateCaption)
            OnUpdateCaption();
    }
    SetIsChanged(false);
    return true;
}

bool TkqbQueryEditor::FileOpen()
{
    // Unsaved changes come first, before the handler can replace the step they belong to.
    if (!FileSave(false, true))
        return false;
    if (!FileOpenHandler || !FileOpenHandler())
        return false;
    // When queries are being saved to the form, the next save asks again where the opened one
    // should go.
    if (SaveMethod == kqbSaveForm)
        AskSaveMethod = true;
    SetIsChanged(false);
    if (OnUpdateCaption)
        OnUpdateCaption();
    LoadQuery();
    return true;
}

namespace {

// Compares in upper case with forward slashes, so "C:\App\Standard\Sales.kzw" matches. The folder
// name needs a slash on both sides, which keeps "/MyStandard/" from matching.
bool inStandardFolder(const QString &fileName)
{
    QString path = fileName.toUpper();
    path.replace(u'\\', u'/');
    return path.contains(QStringLiteral("/STANDARD/"));
}

QString bareName(const QString &fileName)
{
    QString path = fileName;
    path.replace(u'\\', u'/');
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString TkqbQueryEditor::ProposedFileName() const
{
    return DoStandardReportNameFix && inStandardFolder(FileName) ? bareName(FileName) : FileName;
}

// Saves the query and tells the caller whether to go on. True covers a finished save, nothing to
// save and the answer No; false means that the user cancelled or writing failed. FileNew and
// FileOpen stop on false.
bool TkqbQueryEditor::FileSave(bool saveAs, bool confirm)
{
    if (!EnableSave)
        return true;
    // Writing the grid into the step clears the grid's flag, not the panel's changes.
    const bool changed = IsChanged();
    if (!SaveQuery())
        return false;
    const auto throughHandler = [this](bool asNew) {
        // The lowest bit of Tag tells the handler whether to save under a new name; the other bits
        // are kept. A Tag of 6 becomes 7 for a new name, and 7 becomes 6 otherwise.
        Tag = asNew ? (Tag | 1) : (Tag & ~1);
        if (CopyToSource)
            CopyToSource();
        OnSaveDialog();
        if (OnUpdateCaption)
            OnUpdateCaption();
        SetIsChanged(false);
        return true;
    };
    const auto askToSave = [](const QString &name) {
        return MsgBox(QStringLiteral("Save changes to ") + name + u'?', mtConfirmation,
                      mbYesNoCancel);
    };
    // An explicit Save As skips both the check for changes and the question. Without OnSaveDialog
    // it goes on to the file dialog below.
    if (saveAs) {
        if (OnSaveDialog)
            return throughHandler(true);
    } else {
        if (!changed)
            return true;
        if (OnSaveDialog) {
            if (confirm) {
                const TModalResult answer =
                    askToSave(FileName.isEmpty() ? QStringLiteral("Untitled") : FileName);
                if (answer == mrCancel)
                    return false;
                if (answer == mrNo)
                    return true;
            }
            return throughHandler(false);
        }
        if (AskSaveMethod) {
            bool toForm = SaveMethod == kqbSaveForm;
            // Without a dialog to ask, the answer counts as Cancel, so nothing is written to a
            // place the user did not choose.
            const TModalResult answer =
                AskSaveMethodDialog ? AskSaveMethodDialog(toForm) : mrCancel;
            if (answer == mrCancel)
                return false;
            if (answer == mrNo)
                return true;
            // The choice is remembered, so later saves do not ask again until FileOpen sets the
            // flag anew.
            AskSaveMethod = false;
            SaveMethod = toForm ? kqbSaveForm : kqbSaveFile;
            if (toForm)
                FileName.clear();
        } else if (confirm || DoStandardReportNameFix) {
            QString name = SaveMethod == kqbSaveForm ? QStringLiteral("Form")
                           : FileName.isEmpty()      ? QStringLiteral("Untitled")
                                                     : FileName;
            // A standard report is never overwritten: it is saved under a name of one's own.
            if (inStandardFolder(FileName)) {
                saveAs = true;
                if (DoStandardReportNameFix)
                    name = bareName(FileName);
            }
            const TModalResult answer = askToSave(name);
            if (answer == mrCancel)
                return false;
            if (answer == mrNo)
                return true;
        }
    }
    bool saved = false;
    if (saveAs || (SaveMethod == kqbSaveFile && FileName.isEmpty())) {
        const QString extensions =
            DefaultExtension.trimmed().isEmpty() ? QStringLiteral("kqb;kzw") : DefaultExtension;
        const int semicolon = int(extensions.indexOf(u';'));
        // The extension list is "query;report". For "kqb;kzw" the semicolon is at 3, so a query
        // takes "kqb" and a report "kzw". A list without a semicolon serves both.
        const QString extension = semicolon < 0 ? extensions
                                  : IsReport    ? extensions.mid(semicolon + 1)
                                                : extensions.left(semicolon);
        QString filter = (IsReport ? QStringLiteral("Report") : QStringLiteral("Query")) +
                         QStringLiteral(" (*.") + extension + QStringLiteral(")");
        if (!IsReport)
            filter += QStringLiteral(";;Convert To Report (*.kzw)");
        filter += QStringLiteral(";;All Files (*.*)");
        QString proposed = ProposedFileName();
        // A bare name is put into the default folder, so "Sales.kqb" with "D:/Reports" becomes
        // "D:/Reports/Sales.kqb". A name that already has a path is left as it is.
        if (!proposed.contains(u'/') && !proposed.contains(u'\\') && !DefaultFolder.isEmpty())
            proposed = DefaultFolder + u'/' + proposed;
        const QString chosen =
            Prompts().chooseSaveFile(QStringLiteral("Save As"), proposed, filter);
        if (chosen.isEmpty())
            return false;
        // The new name is adopted only after a successful write, so a failed Save As leaves the
        // panel tied to its earlier file.
        saved = SaveToFile && SaveToFile(chosen);
        if (saved)
            FileName = chosen;
    } else if (SaveMethod == kqbSaveForm) {
        if (CopyToSource)
            CopyToSource();
        saved = true;
    } else {
        saved = SaveToFile && SaveToFile(FileName);
    }
    if (OnUpdateCaption)
        OnUpdateCaption();
    // A failed write sets all the change flags again, including the one that SaveQuery has already
    // cleared, so the work still counts as unsaved.
    SetIsChanged(!saved);
    return SaveMethod == kqbSaveForm ? true : saved;
}

void TkqbQueryEditor::ShowValueEditor()
{
    // Without a current cell the editor opens on (-1, -1).
    const QModelIndex at = Grid->currentIndex();
    if (OnShowValueEditor)
        OnShowValueEditor(at.column(), at.row());
}

void TkqbQueryEditor::SetShowJoins(bool show)
{
    Joins->setVisible(show);
}

bool TkqbQueryEditor::ShowJoins() const
{
    // isHidden reports the diagram's own setting, so the answer is right even while the panel
    // itself is not on screen; isVisible would be false then.
    return !Joins->isHidden();
}

// Changes are tracked in three places: the panel, the grid model and the diagram. Any one of them
// makes the query unsaved, so SetIsChanged below must write all three.
bool TkqbQueryEditor::IsChanged() const
{
    return m_isChanged || Values->IsChanged || Joins->IsChanged;
}

void TkqbQueryEditor::SetIsChanged(bool changed)
{
    m_isChanged = changed;
    Values->IsChanged = changed;
    Joins->IsChanged = changed;
}

// Handles the grid's keys, drops and double-clicks for the panel. Events used here return true and
// do not reach the grid; the rest go on as usual.
bool TkqbQueryEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert) {
            InsertValue();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteValue();
            return true;
        }
    }
    if (watched == Grid->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // One cast serves both events, since QDragEnterEvent derives from QDragMoveEvent.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasFormat(kFieldsMime) && dragSource) {
                drag->acceptProposedAction();
                return true;
            }
        }
        if (event->type() == QEvent::Drop && m_step && dragSource) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QModelIndex at = Grid->indexAt(drop->position().toPoint());
            // The column under the pointer tells the model where the fields should go; -1 says
            // that the drop hit no cell. Dragging the "*" row brings all fields of the table.
            Values->DropFields(*m_step, at.isValid() ? at.column() : -1, dragSource->TableAlias(),
                               dragSource->SelectedFields(),
                               [this](const QString &table, const QString &field, bool on) {
                                   Joins->UpdateFieldStatus(table, field, on);
                               });
            drop->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            ShowValueEditor();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TkqbQueryEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Splits the height evenly, giving an odd pixel to the diagram: 353 becomes 177 and 176. This
    // runs on each resize of the panel, so a division set by hand lasts until the next one.
    const int half = (height() + 1) / 2;
    Splitter->setSizes({half, height() - half});
    Grid->setColumnWidth(0, 80);
}
