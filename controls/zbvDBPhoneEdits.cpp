/*
 * Shows phone numbers and postal codes from dataset fields as masked text, and dials the phone
 * numbers. One phone edit works on a single field and screens keys before the mask sees them; the
 * other joins up to four part fields into one text, and the postal edit does the same for a code
 * and its plus four. In these two, data links bring field changes into the text and WriteData
 * splits the text back into the fields. FUpdating is set around their own writes, so that these
 * don't come back as data changes and overwrite what was typed.
 */
#include "controls/zbvDBPhoneEdits.h"

#include "controls/core/zbvSafeHookEvents.h"
#include "platform/core/ScopeGuards.h"

#include <QApplication>

namespace {

/// Both phone edits dial the same way: a dialer and a pop-up menu with "Dial this number",
/// made when dialling is switched on and freed when it is switched off.
template <class Edit>
void setDialing(Edit *edit, bool enabled, TDialer *&dialer, TPopupMenu *&menu, TMenuItem *&item)
{
    // The dialer and the menu are made once and then reused, so switching on twice only sets the
    // mode and attaches the same menu again. Both get the edit as owner, and the menu handler
    // relies on the edit outliving them.
    if (enabled) {
        if (!dialer)
            dialer = new TDialer(edit);
        dialer->Mode = mTapi;
        if (!menu) {
            menu = new TPopupMenu(edit);
            item = NewItem(edit, QStringLiteral("Dial this number"), QString(),
                           [edit](TObject *) { edit->Dial(); });
            menu->Items()->Add(item);
        }
        edit->SetPopupMenu(menu);
    } else {
        // Deleting a null dialer does nothing, so switching off twice is allowed. The caller's
        // pointers are references and are reset here, which lets the next switch-on build new
        // objects.
        delete dialer;
        dialer = nullptr;
        if (menu) {
            // The menu is detached first, so that the edit doesn't keep a pointer to a deleted
            // menu.
            edit->SetPopupMenu(nullptr);
            delete menu;
        }
        menu = nullptr;
        item = nullptr;
    }
}

} // namespace

using namespace phone_rules;

// ---- TzbvDBPhoneMaskEdit ------------------------------------------------------------------------

TzbvDBPhoneMaskEdit::TzbvDBPhoneMaskEdit(QWidget *parent) : TDBEdit(parent) {}

void TzbvDBPhoneMaskEdit::SetAreaCodeMode(TzbvAreaCodeMode mode)
{
    FAreaCodeMode = mode;
    rebuildMask();
}

void TzbvDBPhoneMaskEdit::SetDefaultAreaCode(const QString &code)
{
    FDefaultAreaCode = code;
    rebuildMask();
}

void TzbvDBPhoneMaskEdit::SetUseExtension(bool use)
{
    FUseExtension = use;
    rebuildMask();
}

// Opens the gate for rebuildMask and the key screening. Setters called earlier only stored their
// values, in whatever order, and this one call turns them into a mask and a hint.
void TzbvDBPhoneMaskEdit::Loaded()
{
    fLoadEventCompleted = true;
    rebuildMask();
}

// Derives the mask and the hint from the current settings and the bound field. With the automatic
// mask off it returns at once and leaves the present mask in place.
void TzbvDBPhoneMaskEdit::rebuildMask()
{
    if (!FAutoMaskEnabled || !fLoadEventCompleted)
        return;
    // Reset first, so that a length from an earlier field doesn't survive when extensions are off
    // or the field can't be found.
    FExtLength = 0;
    if (FUseExtension && DataSource() && DataSource()->DataSet()) {
        // The extension gets what the field holds beyond 15 characters: a field of size 20 leaves
        // 5.
        if (TField *field = DataSource()->DataSet()->FindField(DataField()))
            FExtLength = field->Size() - 15;
    }
    FMask = PhoneMaskOf(FAreaCodeMode, FExtLength);
    SetPictureMask(FMask);
    SetHint(PhoneMaskHint(FAreaCodeMode, FDefaultAreaCode, FUseExtension, FExtLength));
}

void TzbvDBPhoneMaskEdit::SetDialingEnabled(bool enabled)
{
    setDialing(this, enabled, FDialer, FPopupMenu, FDialItem);
    FDialingEnabled = enabled;
}

// Dials what the field holds, so typing that hasn't reached the field yet is not dialled. Without
// a dialer, as when dialling is off, or without a field it does nothing.
void TzbvDBPhoneMaskEdit::Dial()
{
    if (!FDialer || !Field())
        return;
    FDialer->NumberToDial = Field()->AsString();
    FDialer->Execute();
}

// After the Backspace case, keys that aren't one printable character go straight to the base
// class, as do keys typed while the edit is read-only or has no automatic mask. For the rest
// PhoneKeyPress decides: the key is dropped, the whole text is replaced, or the base class handles
// it, with a caret correction if asked for.
void TzbvDBPhoneMaskEdit::keyPressEvent(QKeyEvent *event)
{
    // The first test matters for an empty text, which equals an empty selection and would
    // otherwise count as wholly selected.
    const bool wholeSelected = hasSelectedText() && selectedText() == text();
    if (event->key() == Qt::Key_Backspace && wholeSelected &&
        (FAreaCodeMode == amAutoDefault || FAreaCodeMode == amOptionalDefault)) {
        // A second event with the same type and modifiers replaces the Backspace. It carries no
        // text, so the base class sees a plain Delete.
        QKeyEvent asDelete(event->type(), Qt::Key_Delete, event->modifiers());
        TDBEdit::keyPressEvent(&asDelete);
        return;
    }
    const QString typed = event->text();
    if (!FAutoMaskEnabled || !fLoadEventCompleted || typed.size() != 1 || !typed.at(0).isPrint() ||
        isReadOnly()) {
        TDBEdit::keyPressEvent(event);
        return;
    }
    // A full selection counts like an empty text in the third argument, because the key then
    // starts the number afresh. The fourth argument is true for a really empty text only.
    const PhoneKey action =
        PhoneKeyPress(FAreaCodeMode, FDefaultAreaCode, text().isEmpty() || wholeSelected,
                      text().isEmpty(), typed.at(0));
    if (action.kind == PhoneKey::Drop) {
        // Accepting the event without calling the base class swallows the key and keeps Qt from
        // offering it to the parent widget.
        event->accept();
        return;
    }
    if (action.kind == PhoneKey::Replace) {
        // Without a data source the text may be replaced at once. With one, the field must exist
        // and the link must enter edit state; an exception on the way leaves this false and the
        // text unchanged.
        bool editable = !DataSource();
        RunGuarded(this, [&] {
            editable = editable || (Field() && DataLink().Edit() && DataLink().CanModify());
        });
        if (editable) {
            // QLineEdit's setText moves the caret to the end and clears the modified flag, so both
            // are set after it. The link is told as well, since this text didn't pass through the
            // base class's key handling.
            setText(action.text);
            setCursorPosition(action.caret);
            setModified(true);
            DataLink().SetModified();
        }
        event->accept();
        return;
    }
    TDBEdit::keyPressEvent(event);
    // The caret can be corrected only now, after the base class has inserted the character and
    // moved it.
    if (action.correctCaret)
        setCursorPosition(CorrectedCaret(cursorPosition()));
}

// ---- TzbvDBPhoneEdit ----------------------------------------------------------------------------

namespace {

/// Puts the field's dataset in edit state when needed and assigns the value when it differs.
void writePart(TField *field, const QString &value)
{
    // Equal values return before Edit is reached, so WriteData on an unchanged number doesn't put
    // the dataset in edit state.
    if (!field || field->AsString() == value)
        return;
    TDataSet *dataSet = field->DataSet();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    field->SetAsString(value);
}

} // namespace

TzbvDBPhoneEdit::TzbvDBPhoneEdit(QWidget *parent) : TMaskEdit(parent)
{
    for (TFieldDataLink *link : {&FDataLinkAreaCode, &FDataLinkPrefix, &FDataLinkBody,
                                 &FDataLinkExtension, &FDataLinkDisplay})
        link->SetControl(this);
    FDataLinkAreaCode.OnDataChange = [this](TObject *) {
        partChanged(FDataLinkAreaCode, FAreaCode);
    };
    FDataLinkPrefix.OnDataChange = [this](TObject *) { partChanged(FDataLinkPrefix, FPrefix); };
    FDataLinkBody.OnDataChange = [this](TObject *) { partChanged(FDataLinkBody, FBody); };
    FDataLinkExtension.OnDataChange = [this](TObject *) {
        partChanged(FDataLinkExtension, FExtension);
    };
    // The area code link speaks for all four parts, as they share one data source. An insert, an
    // empty text or a lone "(" calls for the insert mask, other cases for the edit mask.
    FDataLinkAreaCode.OnEditingChange = [this](TObject *) {
        const bool inserting = FDataSource && FDataSource->State() == dsInsert;
        useMask(!(inserting || text().isEmpty() || text() == QStringLiteral("(")));
    };
    // The display link isn't loaded into the text. It passes on its field's read-only state and
    // clears the text when its dataset closes.
    FDataLinkDisplay.OnActiveChange = [this](TObject *) {
        if (FDataLinkDisplay.Active()) {
            if (TField *field = FDataLinkDisplay.Field())
                setReadOnly(field->ReadOnly());
        } else if (!FUpdating) {
            clear();
        }
    };
    rebuildMasks();
}

TzbvDBPhoneEdit::~TzbvDBPhoneEdit()
{
    // The handlers capture this edit, so they are removed before the links are detached; detaching
    // then can't call into an object being destroyed.
    for (TFieldDataLink *link : {&FDataLinkAreaCode, &FDataLinkPrefix, &FDataLinkBody,
                                 &FDataLinkExtension, &FDataLinkDisplay}) {
        link->OnDataChange = nullptr;
        link->OnEditingChange = nullptr;
        link->OnActiveChange = nullptr;
        link->SetDataSource(nullptr);
    }
}

void TzbvDBPhoneEdit::SetAreaCodeMode(TzbvAreaCodeMode mode)
{
    // Set before loading finishes: the hint the form gave so far is the base hint.
    if (!m_loaded && !m_hintTaken) {
        FHint = Hint();
        m_hintTaken = true;
    }
    FAreaCodeMode = mode;
    rebuildMasks();
}

void TzbvDBPhoneEdit::SetUseExtension(bool use)
{
    FUseExtension = use;
    rebuildMasks();
}

// This field decides whether the masks have an extension and how long it is, so a new name needs
// new masks.
void TzbvDBPhoneEdit::SetDataFieldExtension(const QString &name)
{
    FDataLinkExtension.SetFieldName(name);
    rebuildMasks();
}

void TzbvDBPhoneEdit::SetDataFieldDisplay(const QString &name)
{
    FDataFieldDisplay = name;
    FDataLinkDisplay.SetFieldName(name);
}

// The display link is left out because it has a source of its own. The masks follow because the
// extension's size can be read only through a bound field.
void TzbvDBPhoneEdit::SetDataSource(::TDataSource *source)
{
    FDataSource = source;
    for (TFieldDataLink *link :
         {&FDataLinkAreaCode, &FDataLinkPrefix, &FDataLinkBody, &FDataLinkExtension})
        link->SetDataSource(source);
    rebuildMasks();
}

void TzbvDBPhoneEdit::SetDisplayDataSource(::TDataSource *source)
{
    FDisplayDataSource = source;
    FDataLinkDisplay.SetDataSource(source);
}

void TzbvDBPhoneEdit::Loaded()
{
    if (!m_hintTaken) {
        FHint = Hint();
        m_hintTaken = true;
    }
    // Must be set before the masks are rebuilt, since rebuildHint returns early without it.
    m_loaded = true;
    rebuildMasks();
}

// Gives the size of the extension field, or 0 when it is unbound or not of type ftString.
int TzbvDBPhoneEdit::extensionDigits() const
{
    TField *field = FDataLinkExtension.Field();
    return field && field->DataType() == ftString ? field->Size() : 0;
}

// Rebuilds both masks and installs the one in use again, so a changed setting doesn't switch a
// user from the insert mask to the edit mask.
void TzbvDBPhoneEdit::rebuildMasks()
{
    const bool withExtension = FUseExtension && !FDataLinkExtension.FieldName().isEmpty();
    FEditMask = PhoneEditMask(withExtension, extensionDigits());
    FInsertMask = PhoneInsertMask(FAreaCodeMode, withExtension, extensionDigits());
    useMask(m_editMaskActive);
}

// Masks are switched only here, which keeps the flag in step with the installed mask. The hint and
// the completion on leaving both depend on that flag.
void TzbvDBPhoneEdit::useMask(bool editMask)
{
    m_editMaskActive = editMask;
    SetPictureMask(editMask ? FEditMask : FInsertMask);
    rebuildHint();
}

void TzbvDBPhoneEdit::rebuildHint()
{
    // Until loading ends the hint is the form's own, which becomes the base hint.
    if (!m_loaded)
        return;
    const int digits = extensionDigits();
    // When the extension's length isn't known, the hint names 15 digits.
    SetHint(PhoneEditHint(FHint, FAreaCodeMode, m_editMaskActive, FDefaultAreaCode, FUseExtension,
                          digits > 0 ? QString::number(digits) : QStringLiteral("15")));
}

// Takes over one field's value and composes the whole text again. A data change with the value
// already stored leaves the text alone, and a link without a field counts as empty.
void TzbvDBPhoneEdit::partChanged(TFieldDataLink &link, QString &part)
{
    if (FUpdating)
        return;
    TField *field = link.Field();
    const QString value = field ? field->AsString() : QString();
    if (value == part)
        return;
    part = value;
    // Each link reports for itself, so after a move to another record the text may mix old and new
    // parts until the last link has reported.
    setText(ComposePhone({FAreaCode, FPrefix, FBody, FExtension}, FUseExtension));
}

void TzbvDBPhoneEdit::WriteData()
{
    const PhoneParts parts = SplitPhone(text());
    // Raised before the first write, because a write can fire data changes that would compose the
    // text from parts not all stored yet. The text was split before that, so each part comes from
    // the same number.
    const th::ValueRollback<bool> updating(FUpdating, true);
    struct Target
    {
        TFieldDataLink *link;
        const QString *value;
        QString *stored;
    };
    for (const Target &target : {Target{&FDataLinkAreaCode, &parts.areaCode, &FAreaCode},
                                 Target{&FDataLinkPrefix, &parts.prefix, &FPrefix},
                                 Target{&FDataLinkBody, &parts.body, &FBody},
                                 Target{&FDataLinkExtension, &parts.extension, &FExtension}}) {
        if (!target.link->Field())
            continue;
        // The stored copy gets the same value as the field, so a later data change for it finds no
        // difference.
        writePart(target.link->Field(), *target.value);
        *target.stored = *target.value;
    }
    if (TField *display = FDataLinkDisplay.Field()) {
        FDisplay = PhoneDisplay(parts, FUseExtension);
        writePart(display, FDisplay);
    } else {
        FDisplay.clear();
    }
}

void TzbvDBPhoneEdit::focusInEvent(QFocusEvent *event)
{
    TMaskEdit::focusInEvent(event);
    // An existing number opens under the edit mask, an empty edit under the insert mask.
    useMask(!text().isEmpty());
}

void TzbvDBPhoneEdit::focusOutEvent(QFocusEvent *event)
{
    // A switch to another window or an opened popup is no real exit: the number is neither
    // completed nor written, and the mask stays for the typing to go on.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // Only a number typed under the insert mask is completed. This comes before useMask, which
        // changes the flag tested here, and before WriteData, so that the fields get the completed
        // number.
        if (!m_editMaskActive && !text().isEmpty() &&
            (FAreaCodeMode == amAutoDefault || FAreaCodeMode == amOptionalDefault))
            setText(CompleteOnExit(FAreaCodeMode, FDefaultAreaCode, text()));
        useMask(true);
        RunGuarded(this, [this] { WriteData(); });
    }
    TMaskEdit::focusOutEvent(event);
}

void TzbvDBPhoneEdit::keyPressEvent(QKeyEvent *event)
{
    // The dataset goes into edit state before the character reaches the text, so that the
    // editing change still sees an empty text and keeps the insert mask.
    const QString typed = event->text();
    const bool editing =
        event->key() == Qt::Key_Backspace || (typed.size() == 1 && typed.at(0).isPrint());
    TDataSet *dataSet = FDataLinkAreaCode.DataSet();
    if (editing && dataSet && FDataSource) {
        const TDataSetState state = FDataSource->State();
        if (!isReadOnly() || FDataSource->AutoEdit() || state == dsEdit || state == dsInsert) {
            // Going into edit state can raise data changes; the flag keeps partChanged from
            // replacing the text before the key is handled.
            FUpdating = true;
            RunGuarded(this, [&] {
                if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                    dataSet->Edit();
            });
            FUpdating = false;
        }
    }
    TMaskEdit::keyPressEvent(event);
}

// Writing on each release keeps the fields level with the typing. Once the last character is
// deleted, the insert mask returns for a new number.
void TzbvDBPhoneEdit::keyReleaseEvent(QKeyEvent *event)
{
    TMaskEdit::keyReleaseEvent(event);
    if (text().isEmpty())
        useMask(false);
    RunGuarded(this, [this] { WriteData(); });
}

void TzbvDBPhoneEdit::SetDialingEnabled(bool enabled)
{
    setDialing(this, enabled, FDialer, FPopupMenu, FDialItem);
    FDialingEnabled = enabled;
}

// Dials the formatted number that WriteData built last, not the text on screen.
void TzbvDBPhoneEdit::Dial()
{
    if (!FDialer)
        return;
    FDialer->NumberToDial = FDisplay;
    FDialer->Execute();
}

// ---- TzbvDBPostalEdit ---------------------------------------------------------------------------

TzbvDBPostalEdit::TzbvDBPostalEdit(QWidget *parent) : TMaskEdit(parent)
{
    FDataLinkPostalCode.SetControl(this);
    FDataLinkPlusFour.SetControl(this);
    FDataLinkPostalCode.OnDataChange = [this](TObject *) {
        if (FUpdating)
            return;
        TField *field = FDataLinkPostalCode.Field();
        const QString value = field ? field->AsString() : QString();
        if (value != FPostalCode) {
            FPostalCode = value;
            showData();
        }
    };
    FDataLinkPlusFour.OnDataChange = [this](TObject *) {
        // In the other modes the plus four is not shown, so its changes are passed over.
        if (FUpdating || (FPlusFourMode != pfRequired && FPlusFourMode != pfOptional))
            return;
        TField *field = FDataLinkPlusFour.Field();
        const QString value = field ? field->AsString() : QString();
        if (value != FPlusFour) {
            FPlusFour = value;
            showData();
        }
    };
    FDataLinkPostalCode.OnActiveChange = [this](TObject *) {
        if (FDataLinkPostalCode.Active()) {
            if (TField *field = FDataLinkPostalCode.Field())
                setReadOnly(field->ReadOnly());
            // Closing cleared the text, and the data change handler skips a value equal to the
            // stored one. Reopening on the same code could thus leave the edit empty without this.
            if (text().isEmpty())
                showData();
        } else if (!FUpdating) {
            clear();
        }
    };
    // Handlers that were there before run first. The text is then written, because a post can come
    // while the edit still has the focus.
    InternalBeforePost = [this](TDataSet *dataSet) {
        EventHookMaster->CallPriorHook(this, dataSet, &dataSet->BeforePost, dataSet);
        WriteData();
    };
    rebuildMask();
}

TzbvDBPostalEdit::~TzbvDBPostalEdit()
{
    // The hook refers to InternalBeforePost, a member of this edit, so it must go before the
    // members do.
    unhookBeforePost();
    FDataLinkPostalCode.OnDataChange = nullptr;
    FDataLinkPlusFour.OnDataChange = nullptr;
    FDataLinkPostalCode.OnActiveChange = nullptr;
    FDataLinkPostalCode.SetDataSource(nullptr);
    FDataLinkPlusFour.SetDataSource(nullptr);
}

void TzbvDBPostalEdit::SetPostalCodeMode(TzbvPostalCodeMode mode)
{
    FPostalCodeMode = mode;
    rebuildMask();
}

void TzbvDBPostalEdit::SetPlusFourMode(TzbvPlusFourMode mode)
{
    FPlusFourMode = mode;
    rebuildMask();
}

// Only the old dataset's hook is dealt with here; the new dataset is hooked at the next key press.
void TzbvDBPostalEdit::SetDataSource(::TDataSource *source)
{
    unhookBeforePost();
    FDataSource = source;
    FDataLinkPostalCode.SetDataSource(source);
    FDataLinkPlusFour.SetDataSource(source);
}

void TzbvDBPostalEdit::rebuildMask()
{
    SetPictureMask(PostalMaskOf(FPostalCodeMode, FPlusFourMode));
}

void TzbvDBPostalEdit::showData()
{
    setText(PostalText(FPostalCode, FPlusFour, FPlusFourMode));
}

// Called on each key press, so it also notices when the source has been given another dataset. An
// already hooked dataset returns at once, which keeps the handler from being chained twice.
void TzbvDBPostalEdit::hookBeforePost()
{
    TDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    if (!dataSet || m_hookedDataSet == dataSet)
        return;
    unhookBeforePost();
    EventHookMaster->HookProc<void(TDataSet *)>(this, dataSet, &dataSet->BeforePost, QString(),
                                                &InternalBeforePost);
    m_hookedDataSet = dataSet;
}

void TzbvDBPostalEdit::unhookBeforePost()
{
    // The QPointer turns null when the dataset is destroyed, and then there is nothing left to
    // unhook.
    if (m_hookedDataSet)
        EventHookMaster->UnhookProc<void(TDataSet *)>(this, m_hookedDataSet,
                                                      &m_hookedDataSet->BeforePost);
    m_hookedDataSet = nullptr;
}

// Does nothing without a postal code field, whose dataset also serves the plus four. The text is
// split by the mode before a field is touched.
void TzbvDBPostalEdit::WriteData()
{
    TField *codeField = FDataLinkPostalCode.Field();
    TDataSet *dataSet = codeField ? codeField->DataSet() : nullptr;
    if (!dataSet)
        return;
    QString postalCode;
    QString plusFour;
    SplitPostal(text(), FPostalCodeMode, postalCode, plusFour);
    const th::ValueRollback<bool> updating(FUpdating, true);
    if (codeField->AsString() != postalCode) {
        if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
            dataSet->Edit();
        codeField->SetAsString(postalCode);
    }
    FPostalCode = postalCode;
    TField *plusField = FDataLinkPlusFour.Field();
    // A Canadian code has no plus four: the stored one is left alone.
    const bool usCode =
        FPostalCodeMode == pmUSA ||
        (FPostalCodeMode == pmUSACanada && !postalCode.isEmpty() && postalCode.at(0).isDigit());
    // In the mixed mode the first character decides: "10001" starts with a digit and counts as a
    // US code, "K1A 0B1" does not.
    if (plusField && (FPlusFourMode == pfRequired || FPlusFourMode == pfOptional) && usCode) {
        if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
            dataSet->Edit();
        // A blank plus four is stored as null, not as spaces or an empty string.
        if (plusFour.trimmed().isEmpty()) {
            if (!plusField->IsNull())
                plusField->Clear();
        } else if (plusField->AsString() != plusFour) {
            plusField->SetAsString(plusFour);
        }
        FPlusFour = plusFour;
    }
}

void TzbvDBPostalEdit::keyPressEvent(QKeyEvent *event)
{
    // Done before the text changes, so that a post right after this key finds the handler in
    // place.
    hookBeforePost();
    const QString typed = event->text();
    const bool editing =
        !typed.isEmpty() && (typed.at(0).isPrint() || event->key() == Qt::Key_Backspace);
    if (editing && FDataSource) {
        TDataSet *dataSet = FDataSource->DataSet();
        // A dataset that cannot be modified swallows the key silently.
        if (!dataSet || !dataSet->Active() || !dataSet->CanModify() || isReadOnly()) {
            event->accept();
            return;
        }
    }
    TMaskEdit::keyPressEvent(event);
    if (editing && FDataSource && FDataSource->DataSet()) {
        TDataSet *dataSet = FDataSource->DataSet();
        // The character is already in the text but not in the field. Without the flag, a data
        // change raised by Edit could put the old value back over it.
        FUpdating = true;
        RunGuarded(this, [&] {
            if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                dataSet->Edit();
        });
        FUpdating = false;
    }
}

void TzbvDBPostalEdit::keyReleaseEvent(QKeyEvent *event)
{
    TMaskEdit::keyReleaseEvent(event);
    TDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    // Releasing a key over a record that is only being browsed, such as the Tab that brought the
    // focus here, must not start an edit.
    if (dataSet && (dataSet->IsEditing() ||
                    dataSet->State() == dsSetKey))
        RunGuarded(this, [this] { WriteData(); });
}

void TzbvDBPostalEdit::focusOutEvent(QFocusEvent *event)
{
    // Changing windows or opening a popup doesn't count as leaving, so nothing is written then.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        RunGuarded(this, [this] { WriteData(); });
    TMaskEdit::focusOutEvent(event);
}
