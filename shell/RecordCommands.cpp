// The Edit and Records menus, the File menu's grid and form printing, export and copy, and the
// Advanced Screen Tools: all act on the active child window, its focused control, its grid or
// the data source behind the focused control. The grid of the data-grid pack is the project's
// TDBGrid (and its descendant TzbvDBGrid); its cell editor is the line edit Qt opens in it.

#include "controls/zbvDBGrid.h"
#include "data/core/DBUtility.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvParmDataset.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ExportDlg.h"
#include "framework/GenUtils.h"
#include "framework/GenutilPrinting.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GridExport.h"
#include "framework/core/PrinterRouting.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/FormPrinter.h"
#include "shell/FrameCommands.h"
#include "shell/core/FrameCommandRules.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>

namespace {

/// The cell editor of a grid: a line edit inside an item view.
bool isCellEditor(const QWidget *widget)
{
    // Only line edits qualify, so a memo inside a grid is not taken for a cell editor.
    if (!qobject_cast<const QLineEdit *>(widget))
        return false;
    // The whole parent chain is searched because Qt puts a cell editor inside the view's viewport,
    // not directly inside the view.
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(parent))
            return true;
    }
    return false;
}

bool isEditControl(const QWidget *widget)
{
    // These three Qt classes share no base class that offers the editing calls, so the helpers
    // below test for each in turn. A null widget fails all three casts and gives false.
    return qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

bool editIsReadOnly(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<const QTextEdit *>(widget))
        return rich->isReadOnly();
    // Anything that is not an edit control, null included, counts as read-only, so cut and paste
    // are not offered on the strength of this answer.
    return true;
}

bool editHasSelection(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->hasSelectedText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->textCursor().hasSelection();
    if (auto *rich = qobject_cast<const QTextEdit *>(widget))
        return rich->textCursor().hasSelection();
    return false;
}

enum class ClipOp { Copy, Cut, Paste };

// Runs one clipboard operation on whichever edit class the widget is, and does nothing for other
// widgets. With selectAll the whole text is selected first, so the operation covers all of it;
// without it the user's own selection is used.
void applyToEdit(QWidget *widget, ClipOp op, bool selectAll)
{
    // A generic lambda, because the three classes have copy, cut and paste under the same names
    // but not through a common base. It is instantiated once for each class.
    auto run = [op](auto *edit) {
        switch (op) {
        case ClipOp::Copy:
            edit->copy();
            break;
        case ClipOp::Cut:
            edit->cut();
            break;
        case ClipOp::Paste:
            edit->paste();
            break;
        }
    };
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        if (selectAll)
            line->selectAll();
        run(line);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        if (selectAll)
            plain->selectAll();
        run(plain);
    } else if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        if (selectAll)
            rich->selectAll();
        run(rich);
    }
}

/// The grid's open cell editor, or nullptr.
QLineEdit *cellEditorOf(TDBGrid *grid)
{
    // The focused line edit is preferred when it lies inside this grid, since that is the one the
    // user is typing in. Otherwise the first one not explicitly hidden is taken.
    auto *focus = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (focus && grid->isAncestorOf(focus))
        return focus;
    for (QLineEdit *edit : grid->findChildren<QLineEdit *>()) {
        if (!edit->isHidden())
            return edit;
    }
    return nullptr;
}

bool gridIsMultiSelect(const TDBGrid *grid)
{
    return grid->selectionMode() == QAbstractItemView::ExtendedSelection ||
           grid->selectionMode() == QAbstractItemView::MultiSelection;
}

// Turns a stored Align value into the edge that the framecmd rules work with; alignOf goes the
// other way. Values that name no single edge, such as a fill alignment, become None and are left
// alone by the callers.
framecmd::Edge edgeOf(int align)
{
    switch (align) {
    case alTop:
        return framecmd::Edge::Top;
    case alBottom:
        return framecmd::Edge::Bottom;
    case alLeft:
        return framecmd::Edge::Left;
    case alRight:
        return framecmd::Edge::Right;
    default:
        return framecmd::Edge::None;
    }
}

TAlign alignOf(framecmd::Edge edge)
{
    switch (edge) {
    case framecmd::Edge::Top:
        return alTop;
    case framecmd::Edge::Bottom:
        return alBottom;
    case framecmd::Edge::Left:
        return alLeft;
    case framecmd::Edge::Right:
        return alRight;
    case framecmd::Edge::None:
        break;
    }
    return alNone;
}

/// Aligns the control to `align` and puts it outermost (first of its edge) or innermost (after
/// the other controls of its parent), then lets the parent lay it out again.
void placeAligned(QWidget *control, TAlign align, bool outermost)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    // Set before the layout is looked at, so the control remembers its edge even if its parent has
    // no TAlignLayout.
    control->setProperty("Align", int(align));
    auto *layout = qobject_cast<TAlignLayout *>(parent->layout());
    if (!layout)
        return;
    // Taken out first, so the control is not in the layout twice when it is added again.
    layout->removeWidget(control);
    if (outermost) {
        // The layout is emptied and refilled because position is decided by order and addWidget
        // only appends. With A, B and C in the layout, making C outermost gives C, A, B: the
        // others keep their order. The items taken out belong to this code until addItem gives
        // them back.
        QList<QLayoutItem *> others;
        while (layout->count() > 0)
            others << layout->takeAt(0);
        layout->addWidget(control);
        for (QLayoutItem *item : others)
            layout->addItem(item);
    } else {
        layout->addWidget(control);
    }
    // The cached geometry is dropped and the layout run at once, so the controls have their new
    // places before the caller goes on.
    layout->invalidate();
    layout->activate();
    parent->update();
}

/// Gives back their room to the panes of a splitter that were dragged shut.
void restoreCollapsedPanes(QSplitter *splitter)
{
    QList<int> sizes = splitter->sizes();
    bool changed = false;
    for (int i = 0; i < sizes.size(); ++i) {
        QWidget *pane = splitter->widget(i);
        // A pane hidden on purpose also has size 0 and must stay that way; only visible panes with
        // no room are reopened.
        if (sizes[i] > 0 || !pane || pane->isHidden())
            continue;
        const QSize hint = pane->sizeHint().expandedTo(pane->minimumSizeHint());
        // Only the size along the splitter's direction matters. An invalid hint is -1, so at least
        // 1 is used to keep the pane from staying shut. Sizes of 0 and 400 with a hint of 120
        // become 120 and 400, and QSplitter then fits them to the space it really has.
        sizes[i] = qMax(1, splitter->orientation() == Qt::Vertical ? hint.height() : hint.width());
        changed = true;
    }
    if (changed)
        splitter->setSizes(sizes);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Wiring

void TCustomMainForm::wireRecordCommands()
{
    // Menu items, actions and toolbar buttons lead to the same Click methods, so a command behaves
    // the same however it is started. Those methods therefore cannot rely on their menu having
    // been opened first.
    wireMenuItem(Next1, &TCustomMainForm::Next1Click);
    wireMenuItem(Previous1, &TCustomMainForm::Previous1Click);
    wireMenuItem(First1, &TCustomMainForm::First1Click);
    wireMenuItem(Last1, &TCustomMainForm::Last1Click);
    wireMenuItem(Insert1, &TCustomMainForm::Insert1Click);
    wireMenuItem(Delete1, &TCustomMainForm::Delete1Click);
    wireMenuItem(Save1, &TCustomMainForm::Save1Click);
    wireMenuItem(Cancelchanges1, &TCustomMainForm::Cancelchanges1Click);
    wireMenuItem(RefreshTable1, &TCustomMainForm::RefreshTable1Click);
    wireMenuItem(RefreshForm1, &TCustomMainForm::RefreshForm1Click);
    wireMenuItem(SelectColumns1, &TCustomMainForm::SelectColumns1Click);
    wireMenuItem(AllowMultipleRecordSelection1,
                 &TCustomMainForm::AllowMultipleRecordSelection1Click);
    wireMenuItem(PrintScreen1, &TCustomMainForm::PrintScreen1Click);
    wireMenuItem(PrintForm1, &TCustomMainForm::PrintForm1Click);
    wireMenuItem(PrintTable1, &TCustomMainForm::PrintTable1Click);
    wireMenuItem(ExportTable1, &TCustomMainForm::ExportTable1Click);
    wireMenuItem(CopyTable1, &TCustomMainForm::CopyTable1Click);
    wireMenuItem(OpenTableasSpreadsheet1, &TCustomMainForm::OpenTableasSpreadsheet1Click);
    wireMenuItem(menuItemNamed("MoveToTop1"), &TCustomMainForm::MoveToTop1Click);
    wireMenuItem(menuItemNamed("MoveToBottom1"), &TCustomMainForm::MoveToBottom1Click);
    wireMenuItem(menuItemNamed("MoveToLeft1"), &TCustomMainForm::MoveToLeft1Click);
    wireMenuItem(menuItemNamed("MoveToRight1"), &TCustomMainForm::MoveToRight1Click);
    wireMenuItem(menuItemNamed("RestoreSplitters1"), &TCustomMainForm::RestoreSplitters1Click);
    Next->OnExecute = [this](TObject *Sender) { Next1Click(Sender); };
    Previous->OnExecute = [this](TObject *Sender) { Previous1Click(Sender); };
    First->OnExecute = [this](TObject *Sender) { First1Click(Sender); };
    Last->OnExecute = [this](TObject *Sender) { Last1Click(Sender); };
    EditCopy1->OnExecute = [this](TObject *Sender) { EditCopy1Execute(Sender); };
    EditCut1->OnExecute = [this](TObject *Sender) { EditCut1Execute(Sender); };
    EditPaste1->OnExecute = [this](TObject *Sender) { EditPaste1Execute(Sender); };
    // The casts give the list a single element type, as the three actions are of different
    // classes. Any one action's update refreshes all three, since they depend on the same focused
    // control.
    for (TAction *action : {static_cast<TAction *>(EditCopy1), static_cast<TAction *>(EditCut1),
                            static_cast<TAction *>(EditPaste1)})
        action->OnUpdate = [this](TObject *) { UpdateEditCommands(); };

    // The toolbars' Print Form buttons print a picture of the form, as Print Screen does.
    for (const char *name : {"PrintFormButton", "PrintFormButton1"}) {
        // A button that this main form does not have is skipped.
        if (auto *button = findChild<TToolButton *>(QString::fromLatin1(name)))
            button->OnClick = [this](TObject *Sender) { PrintScreen1Click(Sender); };
    }

    // aboutToShow fires before the menu appears, so enabled states and captions are worked out
    // from the focus of that moment and need not be kept up to date in between.
    connect(Records1->SubMenu(), &QMenu::aboutToShow, this, [this] { Records1Click(Records1); });
    connect(Edit1->SubMenu(), &QMenu::aboutToShow, this, [this] { Edit1Click(Edit1); });
    connect(File1->SubMenu(), &QMenu::aboutToShow, this, [this] { File1Click(File1); });
    connect(AdvancedScreenTools1->SubMenu(), &QMenu::aboutToShow, this,
            [this] { AdvancedScreenTools1Click(AdvancedScreenTools1); });
}

namespace {
/// The form the commands work on: the screen's active form, or the active child window while
/// the main window itself is active.
TForm *workForm(TCustomMainForm *mainForm)
{
    // A separate window that is active wins over the child windows. With no child open this gives
    // back the main form itself, or null when no form is active, so callers that need a real work
    // form must test for both.
    TForm *active = Screen->ActiveForm();
    if (!active || active == mainForm) {
        if (TForm *child = mainForm->ActiveMDIChild())
            return child;
    }
    return active;
}

QWidget *focusedControlOf(TForm *form)
{
    return form ? form->ActiveControl() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Records

TDataSource *TCustomMainForm::GetActiveDataSource()
{
    TForm *form = workForm(this);
    // Only entry forms take part in record navigation; on any other form the record commands find
    // no data source.
    if (!form || form == this || !form->inherits("TEntryForm"))
        return nullptr;
    QWidget *control = focusedControlOf(form);
    if (!control)
        return nullptr;
    // Read as a Qt property, so any data-aware control works without its class being known here. A
    // control without the property gives an empty value, and the cast then returns nullptr.
    return qobject_cast<TDataSource *>(control->property("DataSource").value<QObject *>());
}

void TCustomMainForm::Records1Click(TObject *)
{
    // The result is kept in members because the record commands use it later through
    // recordDataSet, including after the menu has closed.
    SourceVar = GetActiveDataSource();
    TDataSet *dataSet = SourceVar ? SourceVar->DataSet() : nullptr;
    TForm *form = workForm(this);
    auto *grid = qobject_cast<TDBGrid *>(focusedControlOf(form));

    framecmd::RecordSourceFacts facts;
    facts.navigation = dataSet != nullptr;
    NavigationOn = facts.navigation;
    EditModeOn = dataSet && dataSet->IsEditing();
    // Either side can forbid editing: the dataset itself, or a grid that is read-only or has no
    // way to start its cell editor.
    ReadOnlyOn =
        (dataSet && !dataSet->CanModify()) ||
        (grid && (grid->ReadOnly() || grid->editTriggers() == QAbstractItemView::NoEditTriggers));
    // Reset on each call, so that the limits of a client dataset looked at earlier do not carry
    // over to the next one. Datasets of other classes keep all three.
    InsertOn = DeleteOn = UpdateOn = true;
    if (auto *client = qobject_cast<TzbvCustomClientDataset *>(dataSet)) {
        InsertOn = client->AllowInserts();
        DeleteOn = client->AllowDeletes();
        UpdateOn = client->AllowUpdates();
    }
    facts.editMode = EditModeOn;
    facts.readOnly = ReadOnlyOn;
    facts.insertOn = InsertOn;
    facts.deleteOn = DeleteOn;
    facts.updateOn = UpdateOn;
    // A table name is asked for only when there is a dataset behind the source.
    if (NavigationOn)
        facts.tableName = TDBUtility::ExtractTableName(SourceVar);
    facts.otherFormActive = form && form != this;

    // The decision is made in one place from plain facts; the rest of this method only copies the
    // answer to the menu items. A new condition belongs in the facts and the rule, not in the
    // lines below.
    const framecmd::RecordsMenuState state = framecmd::RecordsMenuFor(facts);
    for (TMenuItem *item : {Next1, Previous1, First1, Last1})
        item->SetEnabled(state.move);
    RefreshTable1->SetEnabled(state.refreshTable);
    Insert1->SetEnabled(state.insert);
    Delete1->SetEnabled(state.remove);
    Save1->SetEnabled(state.saveOrCancel);
    Cancelchanges1->SetEnabled(state.saveOrCancel);
    RefreshForm1->SetEnabled(state.refreshForm);
    Next1->SetCaption(state.nextCaption);
    Previous1->SetCaption(state.previousCaption);
    First1->SetCaption(state.firstCaption);
    Last1->SetCaption(state.lastCaption);
    Insert1->SetCaption(state.insertCaption);
    Delete1->SetCaption(state.deleteCaption);
}

namespace {
/// The Records menu's dataset, read again when the menu has not been opened.
TDataSet *recordDataSet(TCustomMainForm *mainForm)
{
    // Toolbar buttons and shortcuts can arrive before the menu was ever opened. Running its
    // handler fills NavigationOn and SourceVar and sets the enabled states that Insert, Delete,
    // Save and Cancel test afterwards.
    if (!mainForm->NavigationOn)
        mainForm->Records1Click(mainForm->Records1);
    if (!mainForm->NavigationOn || !mainForm->SourceVar)
        return nullptr;
    return mainForm->SourceVar->DataSet();
}
} // namespace

void TCustomMainForm::Next1Click(TObject *)
{
    if (TDataSet *dataSet = recordDataSet(this))
        dataSet->Next();
}

void TCustomMainForm::Previous1Click(TObject *)
{
    if (TDataSet *dataSet = recordDataSet(this))
        dataSet->Prior();
}

void TCustomMainForm::First1Click(TObject *)
{
    if (TDataSet *dataSet = recordDataSet(this))
        dataSet->First();
}

void TCustomMainForm::Last1Click(TObject *)
{
    if (TDataSet *dataSet = recordDataSet(this))
        dataSet->Last();
}

void TCustomMainForm::Insert1Click(TObject *)
{
    TDataSet *dataSet = recordDataSet(this);
    // The enabled state is tested after recordDataSet, which may have just refreshed it. That
    // keeps a dataset which refuses inserts protected when the call does not come from the menu.
    if (dataSet && Insert1->Enabled())
        dataSet->Insert();
}

void TCustomMainForm::Delete1Click(TObject *)
{
    // The order matters: find the dataset, check that deletion is allowed, and only then ask. The
    // user is not asked to confirm something that cannot be done.
    TDataSet *dataSet = recordDataSet(this);
    if (!dataSet || !Delete1->Enabled())
        return;
    if (MessageDlg(framecmd::SConfirmDeletion, mtConfirmation, mbOKCancel) == mrOk)
        dataSet->Delete();
}

void TCustomMainForm::Save1Click(TObject *)
{
    TDataSet *dataSet = recordDataSet(this);
    // Save1 and Cancelchanges1 share one state from the menu rules, so posting and cancelling are
    // allowed at the same times.
    if (dataSet && Save1->Enabled())
        dataSet->Post();
}

void TCustomMainForm::Cancelchanges1Click(TObject *)
{
    TDataSet *dataSet = recordDataSet(this);
    if (dataSet && Cancelchanges1->Enabled())
        dataSet->Cancel();
}

void TCustomMainForm::RefreshTable1Click(TObject *)
{
    if (TDataSet *dataSet = recordDataSet(this))
        RefreshDataset(dataSet, true);
}

// Refreshes one dataset in the way its class needs. With ShowExceptions false, a refused refresh
// and a failed one both pass without a message, so the caller does not learn that the data is
// unchanged.
void TCustomMainForm::RefreshDataset(TDataSet *DataSet, bool ShowExceptions)
{
    if (!DataSet)
        return;
    try {
        // This class is closed and opened again instead of refreshed, so its query is run anew.
        if (qobject_cast<TzbvParmDataset *>(DataSet)) {
            DataSet->Close();
            DataSet->Open();
        } else if (auto *batch = qobject_cast<TzbvBatchSQLDataset *>(DataSet)) {
            // A refresh would throw away what the user has not saved yet.
            if (batch->ChangeCount() == 0 && batch->State() != dsEdit && batch->State() != dsInsert)
                batch->Refresh();
            else if (ShowExceptions)
                MessageDlg(framecmd::SCancelOrSaveBeforeRefresh, mtError, TMsgDlgButtons(mbOK));
        } else {
            // All other classes use the plain refresh, and whatever it throws is dealt with below.
            DataSet->Refresh();
        }
    } catch (const EAbort &) {
        // Caught ahead of the general handler so that a silent abort reaches the caller instead of
        // being shown as an error. It also ends a loop over several datasets.
        throw;
    } catch (const Exception &E) {
        if (ShowExceptions)
            MessageDlg(framecmd::SRefreshNotAvailable + E.Message(), mtError, TMsgDlgButtons(mbOK));
    }
}

void TCustomMainForm::RefreshForm1Click(TObject *)
{
    TForm *form = workForm(this);
    if (!form || form == this)
        return;
    // The service gets the first chance; true means it has refreshed the form itself and the
    // general way below must not run as well.
    if (FrameCommandServices()->RefreshMemberStyleForm(form))
        return;
    // The search covers children at any depth. Closed datasets are skipped, as refreshing is not
    // meant to open them. A failure is reported inside RefreshDataset, so the remaining datasets
    // still get their turn.
    for (TDataSet *dataSet : form->findChildren<TDataSet *>()) {
        if (dataSet->Active())
            RefreshDataset(dataSet, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Edit

bool TCustomMainForm::ControlHasSelection(QWidget *Control)
{
    if (!Control)
        return false;
    if (isEditControl(Control))
        return editHasSelection(Control);
    // In a grid the current cell counts as the selection, as copying takes the whole cell. An
    // empty cell has nothing to copy and gives false.
    if (auto *grid = qobject_cast<TDBGrid *>(Control)) {
        TField *field = grid->SelectedField();
        return field && !field->AsString().isEmpty();
    }
    return false;
}

void TCustomMainForm::UpdateEditCommands()
{
    // Looks at the active child window and not at workForm, just as clipboardCommand does, so what
    // is enabled matches what the command will act on.
    TForm *child = ActiveMDIChild();
    QWidget *control = focusedControlOf(child);
    framecmd::EditTargetFacts facts;
    facts.activeChild = child != nullptr;
    facts.focusedControl = control != nullptr;
    facts.hasSelection = ControlHasSelection(control);
    // For a control that is neither an edit nor a grid, editable keeps its default. A null control
    // falls through both tests in the same way.
    if (isEditControl(control)) {
        facts.editable = !editIsReadOnly(control);
    } else if (auto *grid = qobject_cast<TDBGrid *>(control)) {
        TField *field = grid->SelectedField();
        facts.editable = field && !field->ReadOnly();
    }
    facts.clipboardHasText = !QApplication::clipboard()->text().isEmpty();
    const framecmd::EditEnabling enabling = framecmd::EditEnablingFor(facts);
    EditCopy1->SetEnabled(enabling.copy);
    EditCut1->SetEnabled(enabling.cut);
    EditPaste1->SetEnabled(enabling.paste);
    // The menu items are set along with the actions, so menu and toolbar show the same state.
    Copy1->SetEnabled(enabling.copy);
    Cut1->SetEnabled(enabling.cut);
    Paste1->SetEnabled(enabling.paste);
}

void TCustomMainForm::Edit1Click(TObject *)
{
    TForm *form = workForm(this);
    // The main form is passed on as null, so its own focused control is never taken for the one to
    // edit.
    QWidget *control = focusedControlOf(form && form != this ? form : nullptr);
    // Remembered for the edit commands; it is cleared when the focus is on something else, so an
    // earlier control is not kept.
    EditControl = isEditControl(control) ? control : nullptr;
    // The line edit knows its own undo state, while the two text editors keep it in their
    // document. With no edit control it stays false.
    bool canUndo = false;
    if (auto *line = qobject_cast<QLineEdit *>(EditControl.data()))
        canUndo = line->isUndoAvailable();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(EditControl.data()))
        canUndo = plain->document()->isUndoAvailable();
    else if (auto *rich = qobject_cast<QTextEdit *>(EditControl.data()))
        canUndo = rich->document()->isUndoAvailable();
    Undo1->SetEnabled(canUndo);
    auto *zbvGrid = qobject_cast<TzbvDBGrid *>(control);
    // Columns can be chosen only in the project's own grid class, and only when it already has a
    // column list.
    SelectColumns1->SetEnabled(zbvGrid && !zbvGrid->Selected().isEmpty());
    auto *grid = qobject_cast<TDBGrid *>(control);
    AllowMultipleRecordSelection1->SetEnabled(grid != nullptr);
    // The check mark is read from the grid, as each grid has its own selection mode. Without a
    // grid the old mark stays, but the item is disabled.
    if (grid)
        AllowMultipleRecordSelection1->SetChecked(gridIsMultiSelect(grid));
    UpdateEditCommands();
}

namespace {
void clipboardCommand(TCustomMainForm *mainForm, ClipOp op)
{
    TForm *child = mainForm->ActiveMDIChild();
    QWidget *control = focusedControlOf(child);
    if (!control)
        return;
    // The focus can be on the grid itself while no cell editor is open, so this case comes first
    // and opens one if needed.
    if (auto *grid = qobject_cast<TDBGrid *>(control)) {
        try {
            if (!cellEditorOf(grid)) {
                // F2 opens the cell editor, as the user would.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
                // sendEvent handles the key before it returns, so the editor can be looked up
                // straight after. If the cell refused to open, the second lookup finds nothing and
                // the command does nothing.
                QApplication::sendEvent(grid, &press);
            }
            if (QLineEdit *editor = cellEditorOf(grid))
                applyToEdit(editor, op, true);
        } catch (const Exception &) {
            // A cell that cannot be edited leaves the clipboard as it was.
        }
        return;
    }
    // Tested before the general edit case, as a cell editor is also a line edit. In a cell the
    // whole text is used; in an ordinary edit only what the user selected.
    if (isCellEditor(control)) {
        applyToEdit(control, op, true);
        return;
    }
    if (isEditControl(control)) {
        applyToEdit(control, op, false);
        return;
    }
    // Other controls may offer slots with these names. If the control has none, invokeMethod
    // reports failure and nothing else happens.
    const char *slot = op == ClipOp::Copy ? "copy" : op == ClipOp::Cut ? "cut" : "paste";
    QMetaObject::invokeMethod(control, slot);
}
} // namespace

void TCustomMainForm::EditCopy1Execute(TObject *)
{
    clipboardCommand(this, ClipOp::Copy);
}

void TCustomMainForm::EditCut1Execute(TObject *)
{
    clipboardCommand(this, ClipOp::Cut);
}

void TCustomMainForm::EditPaste1Execute(TObject *)
{
    clipboardCommand(this, ClipOp::Paste);
}

void TCustomMainForm::SelectColumns1Click(TObject *Sender)
{
    // The cast covers every way this can go wrong: no form, no focus and a different kind of grid
    // all give null.
    if (auto *grid = qobject_cast<TzbvDBGrid *>(focusedControlOf(workForm(this))))
        grid->EditSelectedFields(Sender);
}

void TCustomMainForm::AllowMultipleRecordSelection1Click(TObject *)
{
    auto *grid = qobject_cast<TDBGrid *>(focusedControlOf(workForm(this)));
    if (!grid)
        return;
    // The check mark stands for multiple selection being on, so a checked item switches it off.
    // Rows chosen until then are unselected, as single selection could not have produced them.
    if (AllowMultipleRecordSelection1->Checked()) {
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        AllowMultipleRecordSelection1->SetChecked(false);
        grid->clearSelection();
    } else {
        // Extended selection: a click alone unselects the others, Shift extends the range.
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        AllowMultipleRecordSelection1->SetChecked(true);
    }
}

// ---------------------------------------------------------------------------------------------
// File: printing, export and copy of grids

TDataSource *TCustomMainForm::GetDatasourceFromControl(QWidget *Control)
{
    // Gives a data source only if a dataset is really behind the grid, so callers can use
    // DataSet() on the result without another test.
    auto *grid = qobject_cast<TDBGrid *>(Control);
    if (!grid || !grid->DataSource() || !grid->DataSource()->DataSet())
        return nullptr;
    // The dataset's visible fields follow the columns the user chose.
    if (auto *zbvGrid = qobject_cast<TzbvDBGrid *>(grid); zbvGrid && !zbvGrid->Selected().isEmpty())
        zbvGrid->UpdateSelectedStrings();
    return grid->DataSource();
}

void TCustomMainForm::File1Click(TObject *)
{
    TForm *form = workForm(this);
    if (!form || form == this) {
        // The caption is put back as well, so the name of a form that has since closed does not
        // stay in the menu.
        PrintForm1->SetEnabled(false);
        PrintForm1->SetCaption(framecmd::SPrintFormCaption);
        PrintTable1->SetEnabled(false);
    } else {
        // A form captioned "Members" adds ": Members" to the item, which tells the user what will
        // be printed.
        PrintForm1->SetEnabled(true);
        PrintForm1->SetCaption(framecmd::SPrintFormCaption + QStringLiteral(": ") +
                               form->Caption());
        PrintTable1->SetEnabled(qobject_cast<TDBGrid *>(focusedControlOf(form)) != nullptr);
    }
    // Done last, because these three items copy the state just given to PrintTable1: they all need
    // a focused grid.
    for (TMenuItem *item : {ExportTable1, CopyTable1, OpenTableasSpreadsheet1})
        item->SetEnabled(PrintTable1->Enabled());
}

void TCustomMainForm::PrintScreen1Click(TObject *)
{
    // The wait cursor lasts until this object goes out of scope, so each early return restores the
    // old one too.
    TWaitCursor hourglass(crHourGlass);
    // The main window is not ruled out here. With no child open, workForm may return it, and then
    // the main window is what gets printed.
    TForm *form = workForm(this);
    // The printer is chosen before anything is drawn; false means none was set and the print is
    // dropped.
    if (!form || !FrameCommandServices()->SetCurrentPrinter(zbv_printer_jobs::ScreenPrints))
        return;
    // An option picks the slower printing routine; the other one is the default.
    if (OptionOn(QStringLiteral("SpecialFormPrinting")))
        VeryGoodButSlowFormPrinter(form, false);
    else
        PrettyGoodFormPrinter(form, false, nullptr);
}

void TCustomMainForm::PrintForm1Click(TObject *)
{
    TWaitCursor hourglass(crHourGlass);
    TForm *form = workForm(this);
    if (form && FrameCommandServices()->SetCurrentPrinter(zbv_printer_jobs::ScreenPrints))
        PrintAForm(form, 0);
}

void TCustomMainForm::PrintTable1Click(TObject *)
{
    PrintTable(focusedControlOf(workForm(this)), QString());
}

// Prints a grid by writing it to an HTML file and passing that on with the "print" verb. Anything
// else goes to the free function of the same name, where the leading :: keeps this method from
// calling itself.
void TCustomMainForm::PrintTable(QWidget *Control, const QString &TitleText)
{
    if (!FrameCommandServices()->SetCurrentPrinter(zbv_printer_jobs::ScreenPrints))
        return;
    TForm *form = workForm(this);
    if (auto *grid = qobject_cast<TDBGrid *>(Control)) {
        // A title given by the caller wins. Otherwise the form's caption and a suffix are used, or
        // the suffix alone when there is no form.
        const QString title = !TitleText.isEmpty() ? TitleText
                                                   : (form ? form->Caption() : QString()) +
                                                         framecmd::STablePrintSuffix;
        // A new name in the temporary folder, so the print does not touch the user's own export
        // files.
        const QString file = NewExportFileName(QDir::tempPath(), QStringLiteral("htm"));
        WriteGridExportFile(GridExportTable(grid, title), etHTML, QString(), file);
        OpenOrPrintFile(file, QStringLiteral("print"), QString());
        return;
    }
    ::PrintTable(Control, TitleText);
}

void TCustomMainForm::ExportTable1Click(TObject *)
{
    QWidget *control = focusedControlOf(workForm(this));
    auto *grid = qobject_cast<TDBGrid *>(control);
    // A control that is not a grid takes the older route through ExportTable, which also deals
    // with a null control. Only grids get the file prompt below.
    if (!grid) {
        ExportTable(control);
        return;
    }
    const QString file =
        Prompts().chooseSaveFile(ExportSaveDialog->Title(), ImportExportPath,
                                 QStringLiteral("Comma-delimited files (*.csv);;All files (*)"));
    // An empty name means that the user chose no file, so nothing is written.
    if (file.isEmpty())
        return;
    ExportGrid(grid, false, etText, ImportExportPath, false, false, file, QStringLiteral(","));
}

void TCustomMainForm::ExportTable(QWidget *Control)
{
    // The utility object may not exist, in which case nothing is exported. The folder comes from
    // the options each time, so a change there takes effect at once.
    if (GenUtils)
        GenUtils->ExportTable(Control, OptionText(QStringLiteral("ImportExportDirectory")));
}

void TCustomMainForm::CopyTable1Click(TObject *)
{
    // The same text format and comma separator as the grid export, but sent to the clipboard
    // instead of a file.
    if (auto *grid = qobject_cast<TDBGrid *>(focusedControlOf(workForm(this))))
        CopyGrid(grid, false, etText, QStringLiteral(","));
}

void TCustomMainForm::OpenTableasSpreadsheet1Click(TObject *)
{
    // Unlike ExportTable1Click there is no prompt: the temporary folder is used and the file name
    // is left empty.
    if (auto *grid = qobject_cast<TDBGrid *>(focusedControlOf(workForm(this))))
        ExportGrid(grid, false, etExcel, QDir::tempPath(), false, true, QString(), QString());
}

// ---------------------------------------------------------------------------------------------
// Advanced Screen Tools

void TCustomMainForm::AdvancedScreenTools1Click(TObject *)
{
    // The service decides which control the tools act on. None gives Edge::None, which makes both
    // flags below false and hides all four items.
    QWidget *control = FrameCommandServices()->AlignedControlForMenu(workForm(this));
    const framecmd::Edge edge =
        control ? edgeOf(control->property("Align").toInt()) : framecmd::Edge::None;
    // Controls move only along their own axis: one aligned to the top is offered Top and Bottom,
    // never Left or Right.
    const bool vertical = edge == framecmd::Edge::Top || edge == framecmd::Edge::Bottom;
    const bool horizontal = edge == framecmd::Edge::Left || edge == framecmd::Edge::Right;
    for (const auto &[name, visible] :
         {std::pair{"MoveToTop1", vertical}, std::pair{"MoveToBottom1", vertical},
          std::pair{"MoveToLeft1", horizontal}, std::pair{"MoveToRight1", horizontal}}) {
        // Looked up by name, so a main form without one of these items is no error.
        if (auto *item = findChild<TMenuItem *>(QString::fromLatin1(name)))
            item->SetVisible(visible);
    }
}

namespace {
void moveAlignedControl(TCustomMainForm *mainForm, TAlign align)
{
    TForm *form = workForm(mainForm);
    // Placed outermost, so the control lies against the edge of its parent and ahead of the others
    // on that side.
    if (QWidget *control = FrameCommandServices()->AlignedControlForMenu(form))
        placeAligned(control, align, true);
    // Has to follow the move: a splitter keeps its old edge when its panel leaves, and this brings
    // it back beside the aligned controls. It also runs when there was no control to move.
    mainForm->RestoreSplitters1Click(mainForm);
}
} // namespace

void TCustomMainForm::MoveToTop1Click(TObject *)
{
    moveAlignedControl(this, alTop);
}

void TCustomMainForm::MoveToBottom1Click(TObject *)
{
    moveAlignedControl(this, alBottom);
}

void TCustomMainForm::MoveToLeft1Click(TObject *)
{
    moveAlignedControl(this, alLeft);
}

void TCustomMainForm::MoveToRight1Click(TObject *)
{
    moveAlignedControl(this, alRight);
}

// Puts splitters back where they can be used, in two passes: the aligned TSplitter controls are
// placed again by what stands around them, then the panes of QSplitter widgets that were dragged
// shut get room again.
void TCustomMainForm::RestoreSplitters1Click(TObject *)
{
    TForm *form = workForm(this);
    if (!form || form == this)
        return;
    for (TSplitter *splitter : form->findChildren<TSplitter *>()) {
        QWidget *parent = splitter->parentWidget();
        // Hidden splitters are left alone, and without a parent there are no neighbours to count.
        if (splitter->isHidden() || !parent)
            continue;
        // Counted anew for each splitter. As one splitter may have just been given a new Align, a
        // later one on the same parent sees that new value.
        framecmd::EdgeCounts counts;
        for (QObject *child : parent->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // Hidden widgets and separate windows take no room in the parent, so they must not
            // influence the choice of edge; nor may the splitter count itself.
            if (!widget || widget == splitter || widget->isHidden() || widget->isWindow())
                continue;
            switch (edgeOf(widget->property("Align").toInt())) {
            case framecmd::Edge::Top:
                ++counts.top;
                break;
            case framecmd::Edge::Bottom:
                ++counts.bottom;
                break;
            case framecmd::Edge::Left:
                ++counts.left;
                break;
            case framecmd::Edge::Right:
                ++counts.right;
                break;
            case framecmd::Edge::None:
                break;
            }
        }
        // A splitter with no edge of its own is not moved, as there is no axis to decide on.
        const framecmd::Edge own = edgeOf(splitter->property("Align").toInt());
        if (own == framecmd::Edge::None)
            continue;
        // The rule gets the splitter's own edge and the counts. After a panel moved from top to
        // bottom, for instance, it sees Top with 0 controls on top and 1 at the bottom. Passing
        // false puts the splitter innermost, after the controls it has to resize.
        placeAligned(splitter, alignOf(framecmd::RestoredSplitterEdge(own, counts)), false);
        parent->repaint();
    }
    for (QSplitter *splitter : form->findChildren<QSplitter *>()) {
        // The panes are reopened by size alone; their order in the splitter does not change.
        if (!splitter->isHidden())
            restoreCollapsedPanes(splitter);
    }
}
