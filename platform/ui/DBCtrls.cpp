/*
 * Binds edit controls to dataset fields through a link: a change in the data reaches the widget
 * through OnDataChange, and the widget's content goes back to the field in OnUpdateData when
 * UpdateRecord is called. Before a user's change is taken, beginEdit asks the link for edit state;
 * SetModified then marks the change as pending. The text controls and the date picker write on
 * losing focus, while the check box and the combo boxes write at once. The flag m_loading marks a
 * load in progress, so that loading is not mistaken for user input. The grid works through a table
 * model instead and uses m_syncing to keep its current cell and the dataset's record from driving
 * each other in a loop.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/ui/Forms.h"

#include <QBuffer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QStyle>

TDataControlSurface::~TDataControlSurface() = default;

// An object of another class casts to nullptr, so the link is then given no data source at all.
void TDataControlSurface::SetDataSourceObject(QObject *source)
{
    m_link.SetDataSource(qobject_cast<::TDataSource *>(source));
}

namespace {

/// Typing starts an edit: true when the dataset is (now) editable through the link.
bool beginEdit(TFieldDataLink &link)
{
    // The order matters: without a field Edit is not tried, and CanModify is asked only once the
    // dataset had its chance to enter edit state. Edit may raise, so the event handlers call this
    // inside RunGuarded.
    return link.Field() && link.Edit() && link.CanModify();
}

// Tells keys that change the text from those that only move or copy, so that walking through a
// field with the arrow keys does not put the dataset into edit state.
bool isEditingKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    // A plain 'a' counts as typing; Ctrl+C does not, because of its modifier. Return carries a
    // control character, which is not printable, so a control that takes line breaks must test for
    // it separately.
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

/// A typed value the field cannot take.
const QString SFieldValueError = QStringLiteral("Invalid value for field '%1'");

/// `text` with a year of one or two digits written out as the picker would on leaving it.
QString withFullYear(const TDateTimePicker &picker, QString text)
{
    // Position of the year among the picker's sections, or -1 when its format shows none. For a
    // day/month/year format it is 2.
    int yearSection = -1;
    for (int i = 0; i < picker.sectionCount(); ++i)
        if (picker.sectionAt(i) == QDateTimeEdit::YearSection)
            yearSection = i;
    // Without a positive epoch or a year section there is nothing to expand, and the text is
    // returned as typed.
    if (picker.Epoch() <= 0 || yearSection < 0)
        return text;
    static const QRegularExpression digitRun(QStringLiteral("\\d+"));
    auto runs = digitRun.globalMatch(text);
    // Runs of digits are counted in step with the sections. With day/month/year and '5/3/24', the
    // runs are '5', '3' and '24'; run 2 is the year and has two digits, so only it is replaced by
    // the result of ExpandYear. A year typed as '2024' has four digits and stays.
    for (int section = 0; runs.hasNext(); ++section) {
        const QRegularExpressionMatch run = runs.next();
        if (section == yearSection) {
            if (run.capturedLength() <= 2)
                text.replace(run.capturedStart(), run.capturedLength(),
                             QString::number(TDateTimePicker::ExpandYear(run.captured().toInt(),
                                                                         int(run.capturedLength()),
                                                                         picker.Epoch())));
            // Only one run is the year. The captured positions also belong to the text before the
            // replacement, so they must not be used for another one.
            break;
        }
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget *parent) : TMaskEdit(parent)
{
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) { loadFromField(); };
    // The text is loaded again when editing starts or ends, because loadFromField chooses between
    // edit text and display text by that state.
    m_link.OnEditingChange = [this](TObject *) { loadFromField(); };
    // Throwing here is how a value is refused: the exception leaves UpdateRecord, and
    // focusOutEvent sees it as a failed RunGuarded.
    m_link.OnUpdateData = [this](TObject *) {
        TField *field = m_link.Field();
        if (!field)
            return;
        // A text the picture mask cannot complete is refused, never stored as typed.
        if (!IsValidText())
            throw EDatabaseError(SFieldValueError.arg(field->DisplayName()));
        field->SetText(text());
    };
    // QLineEdit emits textEdited for the user's input but not for setText, so loading a record
    // does not mark the link as modified.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_loading)
            m_link.SetModified();
    });
}

// Shows the field's edit text while the control has the focus and the link is editing, otherwise
// its formatted display text; without a field the control is emptied. Text typed but not yet
// stored is overwritten, so callers that must keep it check Modified() first.
void TDBEdit::loadFromField()
{
    m_loading = true;
    TField *field = m_link.Field();
    QString shown;
    if (field)
        shown = hasFocus() && m_link.Editing() ? field->Text() : field->DisplayText();
    // Setting the same text again would still move the cursor to the end and drop the selection
    // and the undo history.
    if (shown != text())
        setText(shown);
    // Typing stops at the column's width. Setting the length resets the selection, so only
    // when it changes.
    const bool fixedWidth = field && field->Size() > 0 &&
                            (field->DataType() == ftString || field->DataType() == ftFixedChar ||
                             field->DataType() == ftWideString);
    if (fixedWidth && MaxLength() != field->Size())
        SetMaxLength(field->Size());
    setModified(false);
    m_loading = false;
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape is taken only while there is a change to give up. Otherwise it goes on to the base
    // class, so it keeps its usual meaning there.
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        selectAll();
        event->accept();
        return;
    }
    if (isEditingKey(event) && m_link.DataSource()) {
        // Stays false when beginEdit raises, since the assignment is then never reached. A refusal
        // and an error thus both end in the key being swallowed, before the base class could
        // change the text.
        bool editable = false;
        RunGuarded(this, [&] { editable = beginEdit(m_link); });
        if (!editable) {
            event->accept();
            return;
        }
    }
    // The key is applied only after the edit has started, so a reload caused by starting it cannot
    // wipe out the typed character.
    TMaskEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    TMaskEdit::focusInEvent(event);
    // The edit text (rather than the display text) while the control has the focus.
    if (m_link.Field() && !m_link.Modified())
        loadFromField();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    // The field gets the text before OnExit runs; a refused text keeps the focus here.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // False means that storing the text raised; the error has already been reported by then,
        // so only the focus is left to deal with.
        if (!RunGuarded(this, [this] { m_link.UpdateRecord(); })) {
            // The focus change is still under way at this point, so taking the focus back is
            // queued until the event has been handled. The refused text stays and is selected,
            // ready to be corrected or typed over.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    selectAll();
                    setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        } else if (!m_link.Modified()) {
            // The text is stored and the focus is gone, so the control goes from the edit text
            // back to the display text.
            loadFromField();
        }
    }
    TMaskEdit::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget *parent) : TMemo(parent)
{
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) {
        m_loading = true;
        TField *field = m_link.Field();
        const QString value = field ? field->AsString() : QString();
        // Setting equal text is skipped because it would reset the cursor and the scroll position
        // of a memo that already shows the value.
        if (value != Text())
            SetText(value);
        m_loading = false;
    };
    m_link.OnUpdateData = [this](TObject *) {
        if (TField *field = m_link.Field())
            field->SetAsString(Text());
    };
    // Unlike a line edit's textEdited, textChanged is also emitted when the program sets the text.
    // Without the m_loading test, showing a record would mark it as modified.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_link.SetModified();
    });
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        event->accept();
        return;
    }
    // Return and Enter insert a line break here, so they need edit state too, although
    // isEditingKey does not count them as printable.
    const bool editing =
        isEditingKey(event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (editing && m_link.DataSource()) {
        bool editable = false;
        RunGuarded(this, [&] { editable = beginEdit(m_link); });
        if (!editable) {
            event->accept();
            return;
        }
    }
    TMemo::keyPressEvent(event);
}

// A refused value is reported, but the focus still moves on; unlike TDBEdit, the memo does not ask
// for it back.
void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        RunGuarded(this, [this] { m_link.UpdateRecord(); });
    TMemo::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget *parent) : TCheckBox(parent)
{
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) {
        m_loading = true;
        TField *field = m_link.Field();
        // No field or a null value shows as unchecked.
        bool checked = false;
        if (field && !field->IsNull()) {
            if (field->DataType() == ftBoolean)
                checked = field->AsBoolean();
            else
                checked = field->AsString().compare(m_valueChecked, Qt::CaseInsensitive) == 0;
        }
        SetChecked(checked);
        m_loading = false;
    };
    m_link.OnUpdateData = [this](TObject *) {
        TField *field = m_link.Field();
        if (!field)
            return;
        if (field->DataType() == ftBoolean)
            field->SetAsBoolean(Checked());
        else
            field->SetAsString(Checked() ? m_valueChecked : m_valueUnchecked);
    };
}

// Qt calls this when the user toggles the box, before the state has changed, so returning early
// leaves the box as it was. Without a data source it works as a plain check box.
void TDBCheckBox::nextCheckState()
{
    if (ReadOnly())
        return;
    if (m_link.DataSource()) {
        bool editable = false;
        RunGuarded(this, [&] { editable = beginEdit(m_link); });
        if (!editable)
            return;
    }
    // The new state is worked out after beginEdit, which may reload the box from the field, and
    // set before UpdateRecord, because OnUpdateData reads Checked() to fill the field.
    setCheckState(Checked() ? Qt::Unchecked : Qt::Checked);
    if (m_link.DataSource()) {
        m_link.SetModified();
        RunGuarded(this, [this] { m_link.UpdateRecord(); });
    }
}

// ---------------------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget *parent) : TComboBox(parent)
{
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) { loadFromField(); };
    m_link.OnUpdateData = [this](TObject *) {
        if (TField *field = m_link.Field())
            field->SetText(CurrentValue());
    };
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // loading a record does not come back through userChanged.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { userChanged(); });
}

// Splits the items present at the time of the call, so the list must be filled first. Turning the
// option off again leaves items that were already split as they are.
void TDBComboBox::SetMapList(bool mapList)
{
    m_mapList = mapList;
    if (!mapList)
        return;
    // Items "display<TAB>value" show their display part and keep the value beside it.
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        const int tab = item.indexOf(QLatin1Char('\t'));
        // An item made of 'Open', a tab and 'O' then shows 'Open' and stores 'O'. Only the first
        // tab divides; further ones stay in the value. An item without a tab keeps its text as its
        // value.
        if (tab >= 0) {
            setItemText(i, item.left(tab));
            SetItemValue(i, item.mid(tab + 1));
        }
    }
    // The field's content is now matched against the split-off values, so the item selected before
    // may no longer be the right one.
    loadFromField();
}

// Gives what is to be stored: the value kept beside the selected item if it has one, otherwise the
// text shown.
QString TDBComboBox::CurrentValue() const
{
    const int index = currentIndex();
    // In an editable box the index can still point to an item while the user has typed something
    // else. The item's value counts only when the text is still that item's.
    if (index >= 0 && currentText() == itemText(index)) {
        const QVariant value = ItemValue(index);
        if (value.isValid())
            return value.toString();
    }
    return currentText();
}

void TDBComboBox::loadFromField()
{
    m_loading = true;
    TField *field = m_link.Field();
    const QString value = field ? field->AsString() : QString();
    int found = -1;
    // The search stops at the first match, so of items with equal values the upper one is
    // selected. An item with a stored value is compared by that value and not by its visible text.
    for (int i = 0; i < count() && found < 0; ++i) {
        const QVariant mapped = ItemValue(i);
        if ((mapped.isValid() ? mapped.toString() : itemText(i))
                .compare(value, Qt::CaseInsensitive) == 0)
            found = i;
    }
    // A value missing from the list is still shown as text in an editable box. A box without an
    // edit line can only show that nothing is selected.
    if (found >= 0)
        setCurrentIndex(found);
    else if (isEditable())
        setEditText(value);
    else
        setCurrentIndex(-1);
    m_loading = false;
}

void TDBComboBox::userChanged()
{
    if (m_loading || !m_link.DataSource())
        return;
    // Starting the edit reloads the control from the field; the user's choice is put back.
    const int chosen = currentIndex();
    const QString typed = currentText();
    bool editable = false;
    RunGuarded(this, [&] { editable = beginEdit(m_link); });
    // The box already shows the user's choice at this point, so a refused edit must bring back the
    // field's value.
    if (!editable) {
        loadFromField();
        return;
    }
    m_loading = true;
    setCurrentIndex(chosen);
    // Selecting an item replaces the text in the edit line, so the typed text has to be restored
    // after the index and not before it.
    if (isEditable())
        setEditText(typed);
    m_loading = false;
    // The choice goes to the field at once, so other controls on the same field need not wait for
    // this one to lose the focus.
    m_link.SetModified();
    RunGuarded(this, [this] { m_link.UpdateRecord(); });
}

// ---------------------------------------------------------------------------------------------

void TDBLookupComboBox::ListLink::DataSetChanged()
{
    // RefreshList walks through the list dataset, which can itself cause this notification; the
    // flag stops the refill from starting over inside itself.
    if (!m_owner->m_filling)
        m_owner->RefreshList();
}

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : TComboBox(parent)
{
    // Only keys from the list may be stored, so free text is not accepted.
    SetStyle(csDropDownList);
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) { loadFromField(); };
    m_link.OnUpdateData = [this](TObject *) {
        if (TField *field = m_link.Field())
            field->SetValue(KeyValue());
    };
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { userChanged(); });
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

// This setter and those for the key field and the list field each refill the list. It stays empty
// until an active dataset and a key field are both there, so the properties can be set in any
// order.
void TDBLookupComboBox::SetListSource(::TDataSource *source)
{
    m_listLink.SetDataSource(source);
    RefreshList();
}

void TDBLookupComboBox::SetListSourceObject(QObject *source)
{
    SetListSource(qobject_cast<::TDataSource *>(source));
}

void TDBLookupComboBox::SetKeyField(const QString &name)
{
    m_keyField = name;
    RefreshList();
}

void TDBLookupComboBox::SetListField(const QString &name)
{
    m_listField = name;
    RefreshList();
}

// Entry i of m_keys belongs to item i of the box. With nothing selected the result is null, and
// OnUpdateData stores exactly that.
Variant TDBLookupComboBox::KeyValue() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_keys.size() ? m_keys.at(index) : Variant::null();
}

// Reads the texts and keys of the whole list dataset, replaces the items only if they differ, and
// then selects the one for the current field value. A closed dataset or an unknown field name
// gives an empty list.
void TDBLookupComboBox::RefreshList()
{
    if (m_filling)
        return;
    const th::ValueRollback<bool> filling(m_filling, true);
    // Clearing and filling the box changes its current index several times; listeners are not told
    // about these passing states.
    const QSignalBlocker blocker(this);
    QStringList texts;
    QList<Variant> keys;
    TDataSet *list = m_listLink.DataSet();
    if (list && list->Active() && !m_keyField.isEmpty()) {
        TField *key = list->FindField(m_keyField);
        // The list field may name several fields separated by semicolons, of which the first is
        // shown: 'Name;City' shows Name. When it is empty, the key itself is shown.
        TField *shown =
            list->FindField(m_listField.isEmpty() ? m_keyField : m_listField.section(u';', 0, 0));
        if (key && shown) {
            // Filling the list moves the dataset's cursor, so the place is remembered first and
            // restored after the loop. The controls scope lasts until the end of this block, so
            // controls on that dataset do not follow the scan or the jump back.
            const TBookmark mark = list->GetBookmark();
            const th::DisableControlsScope controls(list);
            for (list->First(); !list->Eof(); list->Next()) {
                texts.append(shown->DisplayText());
                keys.append(key->Value());
            }
            if (list->BookmarkValid(mark))
                list->GotoBookmark(mark);
        }
    }
    // A list filtered again for each record mostly comes back the same: the items stay.
    bool same = keys == m_keys && count() == texts.size();
    // Keys and count are compared first; the texts are only looked at while those agree. A changed
    // text with an unchanged key still leads to a refill.
    for (int i = 0; same && i < texts.size(); ++i)
        same = itemText(i) == texts.at(i);
    if (!same) {
        clear();
        addItems(texts);
        m_keys = std::move(keys);
    }
    // Needed even when the items stayed: clear() drops the selection, and a key that was missing
    // before may now be in the list.
    loadFromField();
}

void TDBLookupComboBox::loadFromField()
{
    m_loading = true;
    TField *field = m_link.Field();
    int found = -1;
    if (field && !field->IsNull()) {
        const Variant value = field->Value();
        for (int i = 0; i < m_keys.size() && found < 0; ++i) {
            // The text comparison lets keys of different types meet, such as the number 7 in one
            // dataset and the text '7' in the other.
            if (m_keys.at(i) == value || m_keys.at(i).toString() == value.toString())
                found = i;
        }
    }
    // A null field or a key that is not in the list gives -1, which shows an empty box without
    // changing the field.
    setCurrentIndex(found);
    m_loading = false;
}

void TDBLookupComboBox::userChanged()
{
    if (m_loading || !m_link.DataSource())
        return;
    // Starting the edit can reload the box from the field and so lose the selection; the index is
    // kept here and set again before KeyValue() is read for storing.
    const int chosen = currentIndex();
    bool editable = false;
    RunGuarded(this, [&] { editable = beginEdit(m_link); });
    if (!editable) {
        loadFromField();
        return;
    }
    m_loading = true;
    setCurrentIndex(chosen);
    m_loading = false;
    m_link.SetModified();
    RunGuarded(this, [this] { m_link.UpdateRecord(); });
}

// ---------------------------------------------------------------------------------------------

TDBDateTimePicker::TDBDateTimePicker(QWidget *parent) : TDateTimePicker(parent)
{
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) { loadFromField(); };
    m_link.OnUpdateData = [this](TObject *) {
        TField *field = m_link.Field();
        if (!field)
            return;
        // An impossible date is refused as typed, never taken as a neighbouring one.
        QString typed = withFullYear(*this, text());
        int pos = 0;
        // Blank text and pickers that do not show a date skip the check. The call names the base
        // class, so its own validation runs instead of an override further down. Text that could
        // still become a date is merely Intermediate and is refused as well.
        const bool valid = typed.trimmed().isEmpty() || Kind() != dtkDate ||
                           TControl<QDateTimeEdit>::validate(typed, pos) == QValidator::Acceptable;
        if (!valid)
            throw EDatabaseError(
                SFieldValueError.arg(field->DisplayName()) +
                QStringLiteral(": '%1' is not a valid date").arg(text().trimmed()));
        // A blank picker stores null, not a default date.
        if (IsBlank())
            field->Clear();
        else
            field->SetAsDateTime(Kind() == dtkTime ? Time() : Date());
    };
    // Typing that does not make a date yet changes no value, but it is a change to check.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_loading || !m_link.DataSource())
            return;
        bool editable = false;
        RunGuarded(this, [&] { editable = beginEdit(m_link); });
        if (editable)
            m_link.SetModified();
    });
    // Covers changes that do not come from typing, such as the arrows or the calendar. The value
    // is only marked as pending here; it reaches the field when the focus leaves.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &chosen) {
        if (m_loading || !m_link.DataSource())
            return;
        bool editable = false;
        RunGuarded(this, [&] { editable = beginEdit(m_link); });
        if (!editable) {
            loadFromField();
            return;
        }
        // Starting the edit may have put the field's old value back, so the chosen one is set
        // again, with the flag keeping this handler from running a second time.
        m_loading = true;
        setDateTime(chosen);
        m_loading = false;
        m_link.SetModified();
    });
}

void TDBDateTimePicker::loadFromField()
{
    m_loading = true;
    TField *field = m_link.Field();
    // Each record shown sets every picker: one showing the value already (most often a blank
    // one staying blank) is left alone, sparing the conversion to local time and the new text.
    // What is shown counts too: text typed and then cancelled is put back.
    if (!field || field->IsNull()) {
        if (!IsBlank() || text() != specialValueText())
            Clear();
    } else {
        const TDateTime value = field->AsDateTime();
        const QDate day = value.toDate();
        const QTime at = value.toTime();
        // The expected text is built from the date and time in UTC, where no change to summer time
        // can shift them, and compared with what is shown. A half-typed date that left the value
        // alone is noticed this way.
        if (IsBlank() || date() != day || time() != at ||
            text() != textFromDateTime(QDateTime(day, at, Qt::UTC)))
            SetDateTime(value);
    }
    m_loading = false;
}

void TDBDateTimePicker::focusOutEvent(QFocusEvent *event)
{
    // As the edit does: a refused date keeps the focus and its text, which leaving the spin box
    // would otherwise correct to a date that exists.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
        !RunGuarded(this, [this] { m_link.UpdateRecord(); })) {
        // The focus is asked for again once the current change is finished, as in TDBEdit.
        QMetaObject::invokeMethod(
            this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        // Going straight to QWidget skips the spin box, which would correct the text, and
        // TControl, which would fire OnExit although the focus is about to return.
        QWidget::focusOutEvent(event);
        return;
    }
    TDateTimePicker::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------

TDBText::TDBText(QWidget *parent) : TLabel(parent)
{
    // Only OnDataChange is set: the label shows the field and never writes to it.
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) {
        TField *field = m_link.Field();
        const QString caption = field ? field->DisplayText() : QString();
        // The same text again would only measure the label once more: each record shown
        // changes many of these, most of them to what they already show.
        if (caption == Caption() && caption == text() && !caption.contains(u'&'))
            return;
        SetCaption(caption);
    };
}

TDBImage::TDBImage(QWidget *parent) : TImage(parent)
{
    SetStretch(true);
    SetProportional(true);
    m_link.SetControl(this);
    m_link.OnDataChange = [this](TObject *) {
        TField *field = m_link.Field();
        QPixmap picture;
        // The image format is recognised from the bytes themselves. Null fields and data that
        // cannot be read leave the pixmap null, so the picture of the previous record does not
        // stay on view.
        if (field && !field->IsNull())
            picture.loadFromData(field->AsBytes());
        SetPicture(picture);
    };
    m_link.OnUpdateData = [this](TObject *) {
        TField *field = m_link.Field();
        if (!field)
            return;
        // Removing the picture stores null instead of an empty image.
        if (Picture().isNull()) {
            field->Clear();
            return;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The picture is written as PNG whatever format it was loaded from, so the stored bytes
        // can differ from those read even when the image looks the same.
        Picture().save(&buffer, "PNG");
        field->SetAsBytes(bytes);
    };
}

// Replaces the picture and stores it at once. Errors are not caught here but go to the caller. The
// edit must begin before the picture is set, since a reload from the field would replace it with
// the old one.
void TDBImage::StorePicture(const QPixmap &picture)
{
    if (!beginEdit(m_link))
        throw Exception(QStringLiteral("Cannot modify a read-only dataset"));
    SetPicture(picture);
    m_link.SetModified();
    m_link.UpdateRecord();
}

// ---------------------------------------------------------------------------------------------

namespace {
/// The grid's column widths just before the model's last reset.
const char *const ShownWidthsProperty = "thShownColumnWidths";
} // namespace

TDBGrid::TDBGrid(QWidget *parent)
    : TControl<QTableView>(parent), m_model(new DataSetTableModel(this))
{
    resize(320, 120);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The indicator column is as wide as the row numbers it shows.
    verticalHeader()->setMinimumWidth(12);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Set while the grid moves its own cell to match the dataset; reacting then would
                // move the dataset again.
                if (m_syncing || !current.isValid())
                    return;
                // Remembered because a change of record gives only a row, and the cell should stay
                // in the same column.
                m_column = current.column();
                if (current.column() != previous.column())
                    FireEvent(this, OnColEnter, this);
                // Moving sideways within the record must not cause a post.
                if (current.row() == m_model->currentRow())
                    return;
                // Leaving the row posts; a refusal keeps the grid on the dataset's record.
                m_syncing = true;
                const bool moved = m_model->setCurrentRow(current.row());
                // The row is taken from the model, not from the user's click. If leaving row 3 for
                // row 5 is refused, the model is still on row 3 and the cell goes back there.
                setCurrentIndex(m_model->index(m_model->currentRow(), m_column));
                m_syncing = false;
                if (!moved) {
                    const QString error = m_model->LastError();
                    if (!error.isEmpty())
                        HandleEventException(this, std::make_exception_ptr(Exception(error)));
                }
            });
    // The opposite direction: the dataset moved by other means and the grid follows. A negative
    // row stands for no current record and leaves the cell alone.
    connect(m_model, &DataSetTableModel::currentRowChanged, this, [this](int row) {
        if (m_syncing)
            return;
        m_syncing = true;
        if (row >= 0)
            setCurrentIndex(m_model->index(row, m_column));
        m_syncing = false;
    });
    connect(this, &QTableView::clicked, this, [this] { FireEvent(this, OnCellClick, this); });
    // The header resets every section to its default size with the model; the widths shown
    // before are kept to be put back when the same fields come again.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A closed dataset has no columns: the widths of its fields are kept for its reopening.
        if (m_model->columnCount() == 0)
            return;
        QVariantList widths;
        for (int c = 0; c < m_model->columnCount(); ++c)
            widths << columnWidth(c);
        // Kept as a dynamic property until sizeColumns reads it after the reset.
        setProperty(ShownWidthsProperty, widths);
    });
    // An editor that closes may have had its value refused by the model, which records the error
    // instead of raising it; it is reported here.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        const QString error = m_model->LastError();
        if (!error.isEmpty())
            HandleEventException(this, std::make_exception_ptr(Exception(error)));
    });
}

TDBGrid::~TDBGrid() = default;

::TDataSource *TDBGrid::DataSource() const
{
    return m_model->DataSource();
}

void TDBGrid::SetDataSource(::TDataSource *source)
{
    // Connected here rather than at construction: a grid that puts in a header of its own does
    // so in its constructor, and the sizing must follow that header's own reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::sizeColumns,
            Qt::UniqueConnection);
    // Comes after the connection, so that the reset caused by the new source already sizes the
    // columns. The unique connection keeps repeated calls from sizing them more than once per
    // reset.
    m_model->SetDataSource(source);
}

QObject *TDBGrid::DataSourceObject() const
{
    return m_model->DataSource();
}

void TDBGrid::SetDataSourceObject(QObject *source)
{
    SetDataSource(qobject_cast<::TDataSource *>(source));
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
}

TField *TDBGrid::SelectedField() const
{
    return m_model->fieldAt(currentIndex().column());
}

QString TDBGrid::ColumnTitle(int logicalColumn) const
{
    TField *field = m_model->fieldAt(logicalColumn);
    return field ? field->DisplayLabel() : QString();
}

// Width in pixels that a title needs: its widest line, the margins, and room for the sort mark if
// the header can show one. With lines of 60 and 40, a margin of 4 and a mark of 10, it is 60 + 10
// + 14 = 84.
int TDBGrid::TitleWidth(int logicalColumn) const
{
    const QHeaderView *header = horizontalHeader();
    const QStyle *style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int width = 0;
    for (const QString &line : ColumnTitle(logicalColumn).split(QLatin1Char('\n')))
        width = std::max(width, header->fontMetrics().horizontalAdvance(line));
    width += 2 * margin + 2;
    if (header->isSortIndicatorShown() || header->sectionsClickable())
        width += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
    return width;
}

// Runs after each model reset. The same fields in the same order get back the widths they had; a
// new set of fields gets widths worked out from display width and title.
void TDBGrid::sizeColumns()
{
    QStringList fields;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (TField *field = m_model->fieldAt(c))
            fields << field->FieldName();
    // A closed dataset has no fields. Returning before m_sizedFields is replaced lets the old
    // widths be recognised when it opens again.
    if (fields.isEmpty())
        return;
    const QVariantList shown = property(ShownWidthsProperty).toList();
    if (fields == m_sizedFields && shown.size() == fields.size()) {
        for (int c = 0; c < shown.size(); ++c)
            setColumnWidth(c, shown.at(c).toInt());
        return;
    }
    m_sizedFields = fields;
    const QHeaderView *header = horizontalHeader();
    // A display width counts characters as wide as a digit, so a date or an amount of that
    // many characters shows whole.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        TField *field = m_model->fieldAt(c);
        if (!field || header->isSectionHidden(c))
            continue;
        // A column a layout already sized keeps its width unless its title needs more.
        int width = columnWidth(c);
        // A width still equal to the header's default is taken as not set by anyone. With a
        // display width of 10 characters, under the cap, and digits 7 pixels wide, it becomes 10 *
        // 7 + 8 = 78; a title needing 84 then widens it to 84.
        if (width == header->defaultSectionSize())
            width = std::min(field->DisplayWidth(), MaxDefaultColumnChars) * charWidth + 8;
        setColumnWidth(c, std::max(width, TitleWidth(c)));
    }
}

// Puts the dataset on the clicked row and into edit state before the base class opens an editor.
// Calls that would not open a new editor go to the base class unchanged, without touching the
// dataset.
bool TDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!index.isValid() || m_readOnly || !(editTriggers() & trigger) || state() == EditingState)
        return TControl<QTableView>::edit(index, trigger, event);
    TDataSet *dataSet = m_model->DataSet();
    ::TDataSource *source = m_model->DataSource();
    TField *field = m_model->fieldAt(index.column());
    if (!dataSet || !source || !field)
        return false;
    const int row = index.row();
    const int column = index.column();
    // Stays false if anything in the guarded block raises, and then no editor opens.
    bool editing = false;
    // An editor opens only when the data source lets the dataset into edit state (its
    // AutoEdit); moving to another row first may post, and a post re-reads the rows.
    RunGuarded(this, [&] {
        // A refused move is raised as an exception so that the guard reports the model's message
        // and the steps below are skipped.
        if (row != m_model->currentRow() && !m_model->setCurrentRow(row))
            throw Exception(m_model->LastError());
        // A dataset already in edit or insert state is left there; only a browsing one has to be
        // started.
        if (dataSet->State() != dsEdit && dataSet->State() != dsInsert && field->CanModify())
            source->Edit();
        editing =
            (dataSet->IsEditing()) && field->CanModify();
    });
    if (!editing)
        return false;
    // The index passed in may no longer be valid after the rows were read again, so a new one is
    // made from the model's current row and the column number saved before.
    const QModelIndex fresh = m_model->index(m_model->currentRow(), column);
    // The dataset is already on this record; the flag keeps the change of cell from being handled
    // as a move by the user.
    m_syncing = true;
    setCurrentIndex(fresh);
    m_syncing = false;
    return TControl<QTableView>::edit(fresh, trigger, event);
}

void TDBGrid::changeEvent(QEvent *event)
{
    TControl<QTableView>::changeEvent(event);
    // The row height was worked out from the font in the constructor and does not follow a new
    // font by itself.
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    TDataSet *dataSet = m_model->DataSet();
    // Escape cancels the pending changes of the whole record, not only those of one cell. When
    // nothing is being edited, the key goes on to the base class.
    if (event->key() == Qt::Key_Escape && dataSet &&
        (dataSet->IsEditing())) {
        RunGuarded(this, [dataSet] { dataSet->Cancel(); });
        event->accept();
        return;
    }
    TControl<QTableView>::keyPressEvent(event);
}
