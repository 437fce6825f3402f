/*
 * Connects a masked edit to a dataset field through FDataLink and lets it serve as an editor
 * inside a grid. The link's callbacks bring the field's text in through DataChange and take it out
 * through UpdateData, and losing the focus commits it through UpdateRecord. keyPressEvent offers
 * each key in a fixed order to Escape handling, the grid, the edit permission check and date
 * completion before the base class sees it. FFocused selects the editing or the display form of
 * the text, and m_loading keeps loaded text from counting as a user change.
 */
#include "controls/zbvDBCustomPeriodEdit.h"

#include "controls/core/zbvAutoFillDate.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/DBCtrls.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace masked_edit_messages {
QString PictureMismatch(const QString &text, const QString &mask)
{
    return QStringLiteral("Field value '%1' does not match the picture mask %2").arg(text, mask);
}
} // namespace masked_edit_messages

// A focused grid wins over everything, so even a disabled edit shows the highlight colours.
// Otherwise the grid's palette, or the edit's own without a grid, gives both colours, and being
// disabled changes only the text colour.
UnfocusedPaintColors UnfocusedColors(bool enabled, const QPalette &edit, const QPalette *grid,
                                     bool gridFocused)
{
    if (grid && gridFocused)
        return {grid->color(QPalette::Active, QPalette::Highlight),
                grid->color(QPalette::Active, QPalette::HighlightedText)};
    const QPalette &source = grid ? *grid : edit;
    const QColor background = source.color(QPalette::Active, QPalette::Base);
    if (!enabled)
        return {background, source.color(QPalette::Disabled, QPalette::Text)};
    return {background, source.color(QPalette::Active, QPalette::Text)};
}

namespace {

// Insert counts only with Shift, which pastes. Other Ctrl and Alt combinations are left out
// because they type no text.
bool isEditingKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut))
        return true;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        return true;
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier))
        return true;
    const QString typed = event->text();
    return !typed.isEmpty() && typed.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

TzbvDBCustomPeriodEdit::TzbvDBCustomPeriodEdit(QWidget *parent) : TMaskEdit(parent)
{
    FDataLink.SetControl(this);
    FDataLink.OnDataChange = [this](TObject *) { DataChange(); };
    FDataLink.OnEditingChange = [this](TObject *) { EditingChange(); };
    FDataLink.OnUpdateData = [this](TObject *) { UpdateData(); };
    FDataLink.OnActiveChange = [this](TObject *) { DataChange(); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_loading)
            FDataLink.SetModified();
    });
}

TzbvDBCustomPeriodEdit::~TzbvDBCustomPeriodEdit()
{
    // The link must not call back into a half-destroyed edit.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnEditingChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.OnActiveChange = nullptr;
    FDataLink.SetDataSource(nullptr);
}

void TzbvDBCustomPeriodEdit::SetDataSource(::TDataSource *source)
{
    FDataLink.SetDataSource(source);
}

void TzbvDBCustomPeriodEdit::SetDataSourceObject(QObject *source)
{
    SetDataSource(qobject_cast<::TDataSource *>(source));
}

void TzbvDBCustomPeriodEdit::SetDataField(const QString &name)
{
    // Must run before the new name is set, since the length is compared with the field bound until
    // now.
    if (m_loaded)
        ResetMaxLength(this);
    FDataLink.SetFieldName(name);
}

void TzbvDBCustomPeriodEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    FDataLink.SetReadOnly(readOnly);
    setReadOnly(readOnly);
}

// A bound field's type decides alone. FDataType counts only without a data source, so a source
// whose field is not found gives false. The two checks below follow the same rule.
bool TzbvDBCustomPeriodEdit::IsDateEdit() const
{
    if (TField *field = FDataLink.Field())
        return field->DataType() == ftDate;
    return !FDataLink.DataSource() && FDataType == wwEdtDate;
}

bool TzbvDBCustomPeriodEdit::IsDateTimeEdit() const
{
    if (TField *field = FDataLink.Field())
        return field->DataType() == ftDateTime || field->DataType() == ftTimeStamp;
    return !FDataLink.DataSource() && FDataType == wwEdtDateTime;
}

bool TzbvDBCustomPeriodEdit::IsTimeEdit() const
{
    if (TField *field = FDataLink.Field())
        return field->DataType() == ftTime;
    return !FDataLink.DataSource() && FDataType == wwEdtTime;
}

void TzbvDBCustomPeriodEdit::Loaded()
{
    m_loaded = true;
    ResetMaxLength(this);
    if (!FDataLink.DataSource() && !FDataLink.ReadOnly())
        setReadOnly(m_readOnly);
}

// Equal text is not set again, because setText would move the caret and drop the selection.
void TzbvDBCustomPeriodEdit::setEditText(const QString &value)
{
    m_loading = true;
    if (value != text())
        setText(value);
    m_loading = false;
}

void TzbvDBCustomPeriodEdit::DataChange()
{
    TField *field = FDataLink.Field();
    if (!field) {
        // Without a data source the text belongs to the user and stays. With a source but no field
        // there is nothing to show, so it is cleared.
        if (!FDataLink.DataSource())
            return;
        setEditText(QString());
        return;
    }
    FAlignment = field->Alignment();
    switch (FAlignment) {
    case taRightJustify:
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case taCenter:
        setAlignment(Qt::AlignCenter);
        break;
    default:
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    setEditText(FieldText(field));
    // Needed even though setText clears the flag, because setEditText skips setText when the text
    // is equal.
    setModified(false);
}

// The editing form is used only while the edit has the focus and the dataset is being edited; in
// any other state the formatted display text is shown.
QString TzbvDBCustomPeriodEdit::FieldText(TField *field) const
{
    return FFocused && FDataLink.Editing() ? field->Text() : field->DisplayText();
}

void TzbvDBCustomPeriodEdit::EditingChange()
{
    // Read-only while the dataset is not editing is handled key by key (PreventEdit).
}

void TzbvDBCustomPeriodEdit::CheckPictureMask() const
{
    if (!IsValidText())
        throw Exception(masked_edit_messages::PictureMismatch(text(), PictureMaskText()));
}

void TzbvDBCustomPeriodEdit::UpdateData()
{
    // Throws before the field is touched, so text that breaks the mask never reaches the record.
    CheckPictureMask();
    if (TField *field = FDataLink.Field())
        field->SetText(text());
}

void TzbvDBCustomPeriodEdit::UpdateRecord()
{
    // Taken before the update, since the flag may have changed by the time the guard runs.
    const bool wasModified = isModified();
    // A refused value keeps the edit focused and as modified as it was.
    th::ScopeGuard keepEditing([this, wasModified] {
        selectAll();
        setFocus(Qt::OtherFocusReason);
        setModified(wasModified);
        if (wasModified)
            FDataLink.SetModified();
    });
    FDataLink.UpdateRecord();
    // Reached only when the update did not throw; otherwise the guard runs on the way out.
    keepEditing.dismiss();
}

void TzbvDBCustomPeriodEdit::SetModified(bool modified)
{
    if (TField *field = FDataLink.Field(); field && field->ReadOnly())
        return;
    // Passing false clears only the edit's own flag; the link is told about changes, not about
    // their withdrawal.
    setModified(modified);
    if (modified)
        FDataLink.SetModified();
}

bool TzbvDBCustomPeriodEdit::PreventEdit()
{
    ::TDataSource *source = FDataLink.DataSource();
    if (!source)
        return false;
    if (FDataLink.ReadOnly() || (FDataLink.Field() && FDataLink.Field()->ReadOnly()))
        return true;
    // With AutoEdit on, a browsing dataset does not prevent editing, because EditCanModify can
    // still start it.
    return !source->AutoEdit() && source->State() != dsEdit && source->State() != dsInsert;
}

bool TzbvDBCustomPeriodEdit::EditCanModify()
{
    if (!FDataLink.DataSource())
        return !m_readOnly;
    if (PreventEdit())
        return false;
    // The order matters: Edit() asks the dataset to start editing, so it is called only after
    // PreventEdit has agreed and a field is known to exist.
    return FDataLink.Field() && FDataLink.Edit() && FDataLink.CanModify();
}

void TzbvDBCustomPeriodEdit::Reset()
{
    if (FDataLink.Field()) {
        FDataLink.Reset();
    } else {
        // Without a field the text goes back to what it was when the edit last got the focus.
        setEditText(StartValue);
    }
    selectAll();
    setModified(false);
}

void TzbvDBCustomPeriodEdit::keyPressEvent(QKeyEvent *event)
{
    // Must come before handOffToGrid: the first Escape undoes the change, and only an unmodified
    // edit passes Escape on to the grid.
    if (event->key() == Qt::Key_Escape && isModified()) {
        Reset();
        if (QAbstractItemView *grid = surroundingGrid())
            grid->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    if (handOffToGrid(event))
        return;
    if (auto *grid = qobject_cast<TDBGrid *>(surroundingGrid())) {
        // Keys the edit keeps still reach the grid's own key-down event.
        int key = event->key();
        FireEvent(grid, grid->OnKeyDown, grid, key, ShiftStateOf(event->modifiers()));
        // A grid handler that sets the key to 0 has used it up, so the edit must not act on it.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    if (isEditingKey(event) && !m_readOnly) {
        bool editable = false;
        // Starting the edit can raise an error. editable then stays false and the key is
        // swallowed.
        RunGuarded(this, [&] { editable = EditCanModify(); });
        if (!editable) {
            event->accept();
            return;
        }
    }
    // Placed after the permission check, so the completion cannot change a field that may not be
    // edited.
    if (event->key() == Qt::Key_Space && autoFillDateKey(event))
        return;
    TMaskEdit::keyPressEvent(event);
}

bool TzbvDBCustomPeriodEdit::autoFillDateKey(QKeyEvent *event)
{
    if (!FAutoFillDate || (event->modifiers() & Qt::ControlModifier))
        return false;
    // A picture mask that fills in its own literals completes the text itself.
    if (UsePictureMask() && !PictureMaskText().isEmpty() && AutoFillLiterals())
        return false;
    auto_fill_date::Kind kind;
    if (IsDateEdit())
        kind = auto_fill_date::Kind::Date;
    else if (IsDateTimeEdit())
        kind = auto_fill_date::Kind::DateTime;
    else if (IsTimeEdit())
        kind = auto_fill_date::Kind::Time;
    else
        return false;
    // With a selection the completion starts where the selection begins, as typed text would
    // replace it.
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const auto_fill_date::Completion done = auto_fill_date::Complete(
        text(), caret, Environment().now(), kind, FormatSettings.ShortDateFormat,
        FormatSettings.DateSeparator, FormatSettings.TimeSeparator, FormatSettings.TimeAMString,
        FormatSettings.TimePMString);
    event->accept();
    // Still reports the key as handled, so no space is typed into the date when there is nothing
    // to complete.
    if (!done.changed)
        return true;
    setText(done.text);
    setCursorPosition(done.caret);
    // setText emits no textEdited, so the modified flags and the signal that a typed change would
    // bring are raised by hand.
    SetModified(true);
    emit textEdited(done.text);
    return true;
}

// Finds the nearest enclosing TDBGrid. Other item views are not recognised, and an edit outside a
// grid gets nullptr.
QAbstractItemView *TzbvDBCustomPeriodEdit::surroundingGrid() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *grid = qobject_cast<TDBGrid *>(w))
            return grid;
    return nullptr;
}

// Returns true when the key is fully dealt with, in which case the caller must not process it
// further. With text "abc", Right at caret 3 goes to the grid, while at caret 1 it moves the
// caret.
bool TzbvDBCustomPeriodEdit::handOffToGrid(QKeyEvent *event)
{
    QAbstractItemView *grid = surroundingGrid();
    if (!grid)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    bool toGrid = false;
    switch (event->key()) {
    case Qt::Key_F2: {
        // The grid's key handler sees F2 (the view itself would open another editor); the edit
        // keeps the focus with the caret at the end.
        if (auto *dbGrid = qobject_cast<TDBGrid *>(grid)) {
            int key = event->key();
            // The handler may close the editor and delete this object, so no member may be touched
            // before this pointer is checked.
            QPointer<TzbvDBCustomPeriodEdit> self(this);
            FireEvent(dbGrid, dbGrid->OnKeyDown, dbGrid, key, ShiftStateOf(event->modifiers()));
            if (!self)
                return true;
        }
        deselect();
        end(false);
        event->accept();
        return true;
    }
    case Qt::Key_Escape:
        toGrid = !isModified();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        toGrid = !(mods & Qt::AltModifier);
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        toGrid = ctrl || (cursorPosition() == 0 && !hasSelectedText());
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        toGrid = ctrl || (cursorPosition() == text().size() && !hasSelectedText());
        break;
    case Qt::Key_Insert:
        // Shift+Insert pastes into the edit; plain Insert belongs to the grid.
        toGrid = !(mods & Qt::ShiftModifier);
        break;
    case Qt::Key_Delete:
        toGrid = ctrl;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toGrid = true;
        break;
    default:
        break;
    }
    if (!toGrid)
        return false;
    // The grid takes the focus (which closes and commits this editor) and then the key.
    QPointer<QAbstractItemView> target(grid);
    grid->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    if (target)
        QCoreApplication::sendEvent(target, &copy);
    event->accept();
    return true;
}

void TzbvDBCustomPeriodEdit::focusInEvent(QFocusEvent *event)
{
    // Set before DataChange, which reads it to choose between the editing and the display text.
    FFocused = true;
    if (FDataLink.Field()) {
        // Text not yet written to the record must not be overwritten by the field's value.
        if (!FDataLink.Modified())
            DataChange();
    } else {
        StartValue = text();
    }
    TMaskEdit::focusInEvent(event);
    // Deferred until the current event is done, because a mouse click that gives the focus would
    // otherwise clear the selection again.
    if (AutoSelect())
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TzbvDBCustomPeriodEdit::focusOutEvent(QFocusEvent *event)
{
    // Switching windows or opening a popup does not commit. FFocused stays true, so the edit
    // carries on where it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // The record gets the text before OnExit runs; a refused text keeps the focus here.
        if (!RunGuarded(this, [this] { UpdateRecord(); })) {
            // Queued because the focus change is still in progress; taking the focus back at once
            // would be undone by it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    selectAll();
                    setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
            TMaskEdit::focusOutEvent(event);
            return;
        }
        // Cleared before DataChange, so the text returns to its display format.
        FFocused = false;
        if (!FDataLink.Modified() && FDataLink.Field())
            DataChange();
    }
    TMaskEdit::focusOutEvent(event);
}

bool TzbvDBCustomPeriodEdit::PaintsOwnText() const
{
    return !hasFocus();
}

void TzbvDBCustomPeriodEdit::paintEvent(QPaintEvent *event)
{
    if (!PaintsOwnText()) {
        TMaskEdit::paintEvent(event);
        return;
    }
    QAbstractItemView *grid = surroundingGrid();
    const UnfocusedPaintColors colors = UnfocusedColors(
        isEnabled(), palette(), grid ? &grid->palette() : nullptr, grid && grid->hasFocus());
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The style would otherwise draw its focus frame from this state.
    option.state &= ~QStyle::State_HasFocus;
    option.palette.setColor(QPalette::Base, colors.background);
    // The style's own panel keeps the frame (when bordered) like the other edits'.
    if (hasFrame())
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    else
        painter.fillRect(rect(), colors.background);
    QRect textArea = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    textArea = textArea.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    painter.setPen(colors.text);
    painter.setFont(grid ? grid->font() : font());
    // displayText() keeps a password's echo characters.
    painter.drawText(textArea, int(alignment()) | Qt::TextSingleLine, displayText());
}

// Clears a limit that equals the string field's size, so it does not stay behind for another
// field. With a field size of 10, a limit of 10 becomes 0, while a limit of 6 is kept as a
// deliberate setting.
void ResetMaxLength(TzbvDBCustomPeriodEdit *edit)
{
    TField *field = edit->Field();
    if (edit->MaxLength() > 0 && field && field->DataType() == ftString &&
        field->Size() == edit->MaxLength())
        edit->SetMaxLength(0);
}
