#include "controls/zbvDBPhoneEdits.h"

#include "controls/core/zbvSafeHookEvents.h"

#include <QApplication>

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

void TzbvDBPhoneMaskEdit::Loaded()
{
    fLoadEventCompleted = true;
    rebuildMask();
}

void TzbvDBPhoneMaskEdit::rebuildMask()
{
    if (!FAutoMaskEnabled || !fLoadEventCompleted)
        return;
    FExtLength = 0;
    if (FUseExtension && DataSource() && DataSource()->DataSet()) {
        if (TField *field = DataSource()->DataSet()->FindField(DataField()))
            FExtLength = field->Size() - 15;
    }
    FMask = PhoneMaskOf(FAreaCodeMode, FExtLength);
    SetPictureMask(FMask);
    SetHint(PhoneMaskHint(FAreaCodeMode, FDefaultAreaCode, FUseExtension, FExtLength));
}

void TzbvDBPhoneMaskEdit::SetDialingEnabled(bool enabled)
{
    if (enabled) {
        if (!FDialer)
            FDialer = new TDialer(this);
        FDialer->Mode = mTapi;
        if (!FPopupMenu) {
            FPopupMenu = new TPopupMenu(this);
            FDialItem = NewItem(this, QStringLiteral("Dial this number"), QString(),
                                [this](TObject *) { Dial(); });
            FPopupMenu->Items()->Add(FDialItem);
        }
        SetPopupMenu(FPopupMenu);
    } else {
        delete FDialer;
        FDialer = nullptr;
        if (FPopupMenu) {
            SetPopupMenu(nullptr);
            delete FPopupMenu;
        }
        FPopupMenu = nullptr;
        FDialItem = nullptr;
    }
    FDialingEnabled = enabled;
}

void TzbvDBPhoneMaskEdit::Dial()
{
    if (!FDialer || !Field())
        return;
    FDialer->NumberToDial = Field()->AsString();
    FDialer->Execute();
}

void TzbvDBPhoneMaskEdit::keyPressEvent(QKeyEvent *event)
{
    const bool wholeSelected = hasSelectedText() && selectedText() == text();
    if (event->key() == Qt::Key_Backspace && wholeSelected
        && (FAreaCodeMode == amAutoDefault || FAreaCodeMode == amOptionalDefault)) {
        QKeyEvent asDelete(event->type(), Qt::Key_Delete, event->modifiers());
        TDBEdit::keyPressEvent(&asDelete);
        return;
    }
    const QString typed = event->text();
    if (!FAutoMaskEnabled || !fLoadEventCompleted || typed.size() != 1 || !typed.at(0).isPrint()
        || isReadOnly()) {
        TDBEdit::keyPressEvent(event);
        return;
    }
    const PhoneKey action = PhoneKeyPress(FAreaCodeMode, FDefaultAreaCode,
                                          text().isEmpty() || wholeSelected, text().isEmpty(),
                                          typed.at(0));
    if (action.kind == PhoneKey::Drop) {
        event->accept();
        return;
    }
    if (action.kind == PhoneKey::Replace) {
        bool editable = !DataSource();
        RunGuarded(this, [&] {
            editable = editable || (Field() && DataLink().Edit() && DataLink().CanModify());
        });
        if (editable) {
            setText(action.text);
            setCursorPosition(action.caret);
            setModified(true);
            DataLink().SetModified();
        }
        event->accept();
        return;
    }
    TDBEdit::keyPressEvent(event);
    if (action.correctCaret)
        setCursorPosition(CorrectedCaret(cursorPosition()));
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
            if (text().isEmpty())
                showData();
        } else if (!FUpdating) {
            clear();
        }
    };
    InternalBeforePost = [this](TDataSet *dataSet) {
        if (auto prior = EventHookMaster->PriorHook<void(TDataSet *)>(this, dataSet,
                                                                       &dataSet->BeforePost))
            prior(dataSet);
        WriteData();
    };
    rebuildMask();
}

TzbvDBPostalEdit::~TzbvDBPostalEdit()
{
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
    if (m_hookedDataSet)
        EventHookMaster->UnhookProc<void(TDataSet *)>(this, m_hookedDataSet,
                                                      &m_hookedDataSet->BeforePost);
    m_hookedDataSet = nullptr;
}

void TzbvDBPostalEdit::WriteData()
{
    TField *codeField = FDataLinkPostalCode.Field();
    TDataSet *dataSet = codeField ? codeField->DataSet() : nullptr;
    if (!dataSet)
        return;
    QString postalCode;
    QString plusFour;
    SplitPostal(text(), FPostalCodeMode, postalCode, plusFour);
    FUpdating = true;
    try {
        if (codeField->AsString() != postalCode) {
            if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                dataSet->Edit();
            codeField->SetAsString(postalCode);
        }
        FPostalCode = postalCode;
        TField *plusField = FDataLinkPlusFour.Field();
        // A Canadian code has no plus four: the stored one is left alone.
        const bool usCode = FPostalCodeMode == pmUSA
            || (FPostalCodeMode == pmUSACanada && !postalCode.isEmpty() && postalCode.at(0).isDigit());
        if (plusField && (FPlusFourMode == pfRequired || FPlusFourMode == pfOptional) && usCode) {
            if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                dataSet->Edit();
            if (plusFour.trimmed().isEmpty()) {
                if (!plusField->IsNull())
                    plusField->Clear();
            } else if (plusField->AsString() != plusFour) {
                plusField->SetAsString(plusFour);
            }
            FPlusFour = plusFour;
        }
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TzbvDBPostalEdit::keyPressEvent(QKeyEvent *event)
{
    hookBeforePost();
    const QString typed = event->text();
    const bool editing = !typed.isEmpty() && (typed.at(0).isPrint() || event->key() == Qt::Key_Backspace);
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
    if (dataSet
        && (dataSet->State() == dsEdit || dataSet->State() == dsInsert
            || dataSet->State() == dsSetKey))
        RunGuarded(this, [this] { WriteData(); });
}

void TzbvDBPostalEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        RunGuarded(this, [this] { WriteData(); });
    TMaskEdit::focusOutEvent(event);
}
