/*
 * Connects stored option values to the widgets that edit them. TzbvOptionItem handles one option:
 * WriteToControl shows its stored text, ReadFromControl turns the widget back into text and stores
 * it, and StyleControl sets visibility, enabling, colours and fonts. TzbvOptions runs these over
 * its form items, checks typed values before storing any, and gathers store failures into one
 * message. Reading the form also queues options that need a folder or file check in
 * FValidationList, which PerformValidations works through later. The free functions at the end set
 * up period, phone and postal edits from global options.
 */
#include "framework/zbvOptions.h"

#include "controls/core/zbvCryptoUtil.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/zbvDBPeriodSpin.h"
#include "controls/zbvDBPhoneEdits.h"
#include "data/core/NoBDE.h"
#include "framework/core/OptionUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QDoubleSpinBox>
#include <QTabWidget>
#include <cmath>

using namespace zbvoptions;

namespace {

// Tag bits recording the visibility the form designed for an option's control.
constexpr int DesignedHiddenBit = 0;
// While neither bit is set, the design has not been recorded yet; StyleControl sets one of the two
// once and relies on it from then on.
constexpr int DesignedVisibleBit = 1;

// A control never hidden on purpose counts as visible, even before its form is first shown.
bool visibleByDesign(const QWidget *control)
{
    // isHidden is also true for a widget that has merely not been shown yet. The attribute marks
    // an explicit show or hide, so only the two together mean hidden on purpose.
    return !control->isHidden() || !control->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool isCheckLike(const QWidget *control)
{
    return qobject_cast<const TCheckBox *>(control) || qobject_cast<const TRadioGroup *>(control);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

/// The stored value of a data-aware combo's item (its map value, or its text).
QString mapValueOf(const TDBComboBox &box, const QString &item)
{
    if (box.MapList()) {
        const int tab = item.indexOf(u'\t');
        // An item of a mapped combo is the shown text, a tab and the stored value: "Open", tab,
        // "O" gives "O". An item without a tab is its own value.
        if (tab >= 0)
            return item.mid(tab + 1);
    }
    return item;
}

TDateTime parseDateOrTime(const QString &text)
{
    // A date is tried first, then a bare time. Text that is neither gives 0, which WriteToControl
    // shows as an empty period edit.
    TDateTime value;
    if (ParseOptionDate(text, value))
        return value;
    if (TryStrToTime(text, value))
        return value;
    return TDateTime(0);
}

/// The tab page the control lies on, if any.
QWidget *tabPageOf(QWidget *control)
{
    // The search starts at the control itself and climbs through its parents, so the innermost
    // page wins when tabs are nested.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (qobject_cast<TTabSheet *>(w) || w->inherits("TcsTabSheet"))
            return w;
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
        // grandparent, not its parent.
        if (w->parentWidget() && qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
            return w;
    }
    return nullptr;
}

bool pageIsUsable(QWidget *page)
{
    // A page without a TabVisible property gives an invalid variant and counts as visible, so
    // isEnabled alone decides for it.
    const QVariant tabVisible = page->property("TabVisible");
    return page->isEnabled() && (!tabVisible.isValid() || tabVisible.toBool());
}

void showPage(QWidget *page)
{
    if (auto *sheet = qobject_cast<TTabSheet *>(page)) {
        if (TPageControl *pages = sheet->PageControl())
            pages->setCurrentWidget(sheet);
        return;
    }
    if (page->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
            tabs->setCurrentWidget(page);
    // Also reached when no QTabWidget was found, so a page held in some other way is at least made
    // visible.
    page->setVisible(true);
}

} // namespace

// ---------------------------------------------------------------- item

TzbvOptionItem::TzbvOptionItem(QObject *AOwner) : TzbvNoFormOptionItem(AOwner) {}

TzbvOptionItem::~TzbvOptionItem() = default;

TzbvOptions *TzbvOptionItem::FormOptions() const
{
    // Null when the owner is not a TzbvOptions; AsString and StyleControl test for that before
    // they use its handlers and colours.
    return qobject_cast<TzbvOptions *>(Options());
}

void TzbvOptionItem::SetWinControl(QWidget *control)
{
    FWinControl = control;
    auto *combo = qobject_cast<TComboBox *>(control);
    // The pick list only fills an empty combo: items it already has are kept, and a lookup combo
    // is left alone.
    if (combo && !qobject_cast<TDBLookupComboBox *>(control) && combo->count() == 0 &&
        !PickList().isEmpty())
        combo->SetItems(PickList());
}

QString TzbvOptionItem::AsString() const
{
    // Starts from the stored value and lets the owner's handlers replace it. The generic handler
    // goes first and, if it overrides, ends the method; otherwise a folder option is offered to
    // the directory handler, which may change the value in place.
    QString value = AsStringNoOverride();
    TzbvOptions *owner = FormOptions();
    if (!owner)
        return value;
    auto *self = const_cast<TzbvOptionItem *>(this);
    if (owner->OnGenericOverrideOption) {
        // The handler works on a copy, so whatever it writes there is dropped unless it also sets
        // overridden.
        QString answer = value;
        bool overridden = false;
        owner->OnGenericOverrideOption(self, answer, overridden);
        if (overridden)
            return answer;
    }
    if (IsFolderOption() && owner->OnOverideDirectoryOption)
        owner->OnOverideDirectoryOption(self, value);
    return value;
}

void TzbvOptionItem::SetAsString(const QString &value)
{
    // Empty text is stored as it is, so a cleared encrypted option still reads as empty and not as
    // cipher text.
    if (Encrypted() && !value.isEmpty())
        TzbvNoFormOptionItem::SetAsString(Encrypt(value));
    else
        TzbvNoFormOptionItem::SetAsString(value);
}

QString TzbvOptionItem::PlainText() const
{
    // Reads past the override handlers, so the edit form gets what is stored. Text that cannot be
    // decrypted is returned unchanged.
    const QString stored = AsStringNoOverride();
    if (!Encrypted())
        return stored;
    QString plain;
    return TryDecryptOptionValue(stored, plain) ? plain : stored;
}

void TzbvOptionItem::dateProblem(const QString &message) const
{
    // AsDate clears this flag before it calls the base and reads it afterwards; that is how a
    // problem reported here turns the result into today's date.
    m_dateProblem = true;
    ShowMessage(message);
}

TDateTime TzbvOptionItem::AsDate() const
{
    // Bad dates show up in two ways, as a call to dateProblem or as an exception. Both end in a
    // message and today's date, so callers get a usable date in either case.
    m_dateProblem = false;
    try {
        const TDateTime value = TzbvNoFormOptionItem::AsDate();
        return m_dateProblem ? Date() : value;
    } catch (const Exception &e) {
        ShowMessage(SCannotReadDate + objectName() + QStringLiteral(".  Value = ") + AsString() +
                    QStringLiteral(".  Please call ZBV support. Setting option to todays date.") +
                    u'\n' + e.Message());
        return Date();
    }
}

void TzbvOptionItem::SetAsDate(TDateTime value)
{
    // Goes through the text setter, so a date in an encrypted option is encrypted like other
    // values.
    SetAsString(DateTimeToStr(value));
}

void TzbvOptionItem::SetCanOverride(bool value)
{
    TzbvNoFormOptionItem::SetCanOverride(value);
    // The look depends on CanOverride, so the control is styled again as soon as that changes.
    StyleControl();
}

QString TzbvOptionItem::controlText(bool &known) const
{
    // The order of the tests matters: specific kinds such as the data-aware combos come before the
    // plain TComboBox they could also match. known turns false only when no kind fits, so empty
    // text with known still true is a real, empty value.
    known = true;
    QWidget *c = FWinControl;
    if (auto *period = qobject_cast<TzbvDBPeriodSpin *>(c)) {
        // An empty edit has no period to convert: it stands for no date.
        if (period->GetValue().trimmed().isEmpty())
            return QString();
        // Only the date part is kept, and a zero date becomes empty text, the same as an empty
        // edit.
        const TDateTime end = period->GetDate();
        return end.value() == 0 ? QString() : FormatOptionDateTime(end.dateOnly());
    }
    if (auto *edit = qobject_cast<TEdit *>(c))
        return edit->Text();
    if (auto *check = qobject_cast<TCheckBox *>(c))
        return boolText(check->Checked());
    if (auto *radio = qobject_cast<TRadioButton *>(c))
        return boolText(radio->Checked());
    if (auto *group = qobject_cast<TRadioGroup *>(c))
        return QString::number(group->ItemIndex());
    // A multi-select list has no single index to store, so it gives "-1", the same as no choice.
    if (auto *list = qobject_cast<TListBox *>(c))
        return QString::number(list->MultiSelect() ? -1 : list->ItemIndex());
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(c))
        return lookup->KeyValue().toString();
    if (auto *dbCombo = qobject_cast<TDBComboBox *>(c))
        return dbCombo->CurrentValue();
    // An integer option stores the position of the choice and other types store its text;
    // WriteToControl makes the same split.
    if (auto *combo = qobject_cast<TComboBox *>(c))
        return DataType() == odtInteger ? QString::number(combo->ItemIndex()) : combo->Text();
    if (auto *picker = qobject_cast<TDateTimePicker *>(c)) {
        // A data-aware picker gives date and time whatever the option's type, and does so ahead of
        // the zero-date test below.
        if (qobject_cast<TDBDateTimePicker *>(c))
            return FormatOptionDateTime(picker->DateTime());
        if (DataType() == odtTime)
            return FormatOptionTime(picker->Time());
        const TDateTime date = picker->Date();
        if (date.value() == 0)
            return QString();
        return DataType() == odtDateTime ? FormatOptionDateTime(picker->DateTime())
                                         : FormatOptionDateTime(date.dateOnly());
    }
    if (auto *spin = qobject_cast<TSpinEdit *>(c))
        return QString::number(spin->Value());
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(c))
        return SpinValueText(spin->value());
    if (auto *memo = qobject_cast<TMemo *>(c))
        return memo->Text();
    known = false;
    return QString();
}

QString TzbvOptionItem::ControlValueProblem() const
{
    // Only typed values can be of the wrong kind; a choice list's "no choice" (-1) is a value.
    QWidget *c = FWinControl;
    if (!c || !(qobject_cast<TEdit *>(c) || qobject_cast<TSpinEdit *>(c) ||
                qobject_cast<QDoubleSpinBox *>(c) || qobject_cast<TzbvDBPeriodSpin *>(c)))
        return QString();
    // Only looks and stores nothing, which lets ReadFromOptionForm check the whole form first. An
    // empty result means there is no problem.
    bool known = false;
    const QString text = controlText(known);
    if (!known)
        return QString();
    const QString problem = OptionValueProblem(*this, text);
    return problem.isEmpty() ? QString() : OptionValueProblemLine(*this, text, problem);
}

bool TzbvOptionItem::ReadFromControl()
{
    // False means there is no control, or one of a kind controlText does not know; the stored
    // value is then left untouched. True says that the widget was read.
    if (!FWinControl)
        return false;
    bool known = false;
    const QString text = controlText(known);
    if (!known)
        return false;
    if (Encrypted()) {
        // Keep the cipher text when the plain text is unchanged: encrypting again would give new
        // cipher text and a needless write.
        QString plain;
        const QString stored = AsStringNoOverride();
        // The old cipher text goes to SetStoredValue because SetAsString would encrypt it a second
        // time.
        if (!stored.isEmpty() && TryDecryptOptionValue(stored, plain) && plain == text)
            SetStoredValue(stored);
        else
            SetAsString(text);
        return true;
    }
    SetAsString(text);
    return true;
}

void TzbvOptionItem::WriteToControl()
{
    // Tests the widget kinds in the same order as controlText, so a value is shown by the same
    // rule by which it is read back. A control of another kind is left as it is.
    QWidget *c = FWinControl;
    if (!c)
        return;
    // The stored value: a mapped folder shown here would be stored back on OK.
    const QString value = Encrypted() ? PlainText() : AsStringNoOverride();
    if (auto *period = qobject_cast<TzbvDBPeriodSpin *>(c)) {
        const TDateTime date = parseDateOrTime(value);
        // Zero stands for no date, so the edit is blanked and does not show the period that day 0
        // falls in.
        if (date.value() == 0)
            period->SetText(QString());
        else
            period->SetDate(date);
        return;
    }
    if (auto *edit = qobject_cast<TEdit *>(c)) {
        edit->SetText(value);
        return;
    }
    if (auto *check = qobject_cast<TCheckBox *>(c)) {
        check->SetChecked(OptionTextIsTrue(value));
        return;
    }
    if (auto *radio = qobject_cast<TRadioButton *>(c)) {
        radio->SetChecked(OptionTextIsTrue(value));
        return;
    }
    if (auto *group = qobject_cast<TRadioGroup *>(c)) {
        // The index counts from 0, so "2" selects the third button. Empty text or text that is not
        // a number gives -1, no choice.
        group->SetItemIndex(StrToIntDef(value.trimmed(), -1));
        return;
    }
    if (auto *list = qobject_cast<TListBox *>(c)) {
        list->SetItemIndex(StrToIntDef(value.trimmed(), -1));
        return;
    }
    if (qobject_cast<TDBLookupComboBox *>(c))
        return; // shows its data field's key; nothing to set by value
    if (auto *dbCombo = qobject_cast<TDBComboBox *>(c)) {
        const QStringList items = dbCombo->Items();
        int index = -1;
        // Compares stored values, not shown text, and stops at the first match. With the items
        // "Open", tab, "O" and "Closed", tab, "C", the value "C" selects index 1; an unknown value
        // leaves -1, no choice.
        for (int i = 0; i < items.size() && index < 0; ++i)
            if (mapValueOf(*dbCombo, items.at(i)) == value)
                index = i;
        dbCombo->SetItemIndex(index);
        return;
    }
    if (auto *combo = qobject_cast<TComboBox *>(c)) {
        if (DataType() == odtInteger)
            combo->SetItemIndex(StrToIntDef(value.trimmed(), -1));
        else
            combo->SetText(value);
        return;
    }
    if (auto *picker = qobject_cast<TDateTimePicker *>(c)) {
        const TDateTime date = parseDateOrTime(value);
        // Writes only the part that the option's type holds. Text that cannot be read arrives here
        // as 0 and is passed to the picker like other values.
        if (DataType() == odtTime)
            picker->SetTime(date);
        else if (DataType() == odtDateTime)
            picker->SetDateTime(date);
        else
            picker->SetDate(date);
        return;
    }
    // For example "2.6" shows as 3 and "-2.5" as -3, since lround takes halves away from zero.
    // Text that is not a number shows as 0.
    if (auto *spin = qobject_cast<TSpinEdit *>(c)) {
        // A whole-number edit shows a decimal value rounded, not dropped to 0.
        spin->SetValue(int(std::lround(StrToFloatDef(value.trimmed(), 0.0))));
        return;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(c)) {
        spin->setValue(StrToFloatDef(value.trimmed(), 0.0));
        return;
    }
    if (auto *memo = qobject_cast<TMemo *>(c))
        memo->SetText(value);
}

void TzbvOptionItem::StyleControl()
{
    QWidget *c = FWinControl;
    TzbvOptions *owner = FormOptions();
    if (!c || !owner)
        return;
    // Must be recorded before setVisible runs below. Afterwards a control hidden by its look could
    // no longer be told from one the form designed as hidden.
    if (!IsTagBitSet(c, DesignedVisibleBit) && !IsTagBitSet(c, DesignedHiddenBit))
        SetTagBit(c, visibleByDesign(c) ? DesignedVisibleBit : DesignedHiddenBit);
    const bool designedVisible = IsTagBitSet(c, DesignedVisibleBit);
    // LookFor makes all the decisions and the rest of the method only applies them.
    // WA_ForceDisabled is set when the widget itself was disabled, whereas isEnabled would also be
    // false because of a disabled parent.
    const ControlLook look =
        LookFor(owner->AdminSetupMode(), OptionType(), CanOverride(), WhenReadOnly(),
                isCheckLike(c), designedVisible, !c->testAttribute(Qt::WA_ForceDisabled),
                visibleByDesign(c), owner->DisableControlColors);
    c->setEnabled(look.enabled);
    c->setVisible(look.visible);
    switch (look.colour) {
    case LookColour::Keep:
        break;
    case LookColour::Admin:
        c->setProperty("Color", owner->AdminControlColor);
        break;
    case LookColour::AdminOverride:
        c->setProperty("Color", owner->AdminOverRideControlColor);
        break;
    case LookColour::AdminNoOverride:
        c->setProperty("Color", owner->AdminNoOverRideControlColor);
        break;
    case LookColour::Personal:
        c->setProperty("Color", owner->PersonalControlColor);
        break;
    case LookColour::ButtonFace:
        c->setProperty("Color", clBtnFace);
        break;
    case LookColour::Window:
        c->setProperty("Color", clWindow);
        break;
    }
    switch (look.font) {
    case LookFont::Keep:
        break;
    case LookFont::Admin:
        c->setFont(owner->AdminControlFont);
        break;
    case LookFont::AdminOverride:
        c->setFont(owner->AdminOverRideControlFont);
        break;
    case LookFont::AdminNoOverride:
        c->setFont(owner->AdminNoOverRideControlFont);
        break;
    case LookFont::Personal:
        c->setFont(owner->PersonalControlFont);
        break;
    }
    if (look.windowTextColour) {
        // A default QPalette carries the application's colours. setColor without a group changes
        // the disabled group too, so the text keeps its normal colour even when the control is
        // disabled.
        QPalette palette = c->palette();
        palette.setColor(QPalette::Text, QPalette().color(QPalette::Text));
        palette.setColor(QPalette::WindowText, QPalette().color(QPalette::WindowText));
        c->setPalette(palette);
    }
}

// ---------------------------------------------------------------- owner

TzbvOptions::TzbvOptions(QObject *AOwner) : TzbvNoFormOptions(AOwner) {}

TzbvOptions::~TzbvOptions() = default;

TComponentClass TzbvOptions::GetSheepClass() const
{
    return &TzbvOptionItem::staticMetaObject;
}

TzbvStorageType TzbvOptions::StorageType() const
{
    // UserINIFileName tests the same flag, so the storage type and the file name switch together.
    // Change one only with the other.
    if (MasterProperties.Active)
        return stpIniFile;
    return TzbvNoFormOptions::StorageType();
}

QString TzbvOptions::UserINIFileName() const
{
    if (MasterProperties.Active)
        return MasterProperties.IniFileName(PropertySaverType);
    return TzbvNoFormOptions::UserINIFileName();
}

QList<TzbvOptionItem *> TzbvOptions::FormItems() const
{
    // Builds a new list on each call and leaves out items that are not TzbvOptionItem, so callers
    // need no cast of their own.
    QList<TzbvOptionItem *> items;
    for (TzbvNoFormOptionItem *item : Items())
        if (auto *formItem = qobject_cast<TzbvOptionItem *>(item))
            items.append(formItem);
    return items;
}

TzbvOptionItem *TzbvOptions::OptionByName(const QString &name)
{
    // An option without validation, or one already queued for PerformValidations, is returned at
    // once. For the others ValidateFolder runs no new check and speaks up only if a failure is
    // already recorded on the item.
    auto *item = qobject_cast<TzbvOptionItem *>(TzbvNoFormOptions::OptionByName(name));
    if (!item || item->ValidationType() == ovtNone ||
        FValidationList.contains(item->objectName().toUpper()))
        return item;
    const bool allowBlank = item->ValidationType() == ovtFolderAllowBlank ||
                            item->ValidationType() == ovtFileAllowBlank;
    ValidateFolder(item, item->AsString(), allowBlank);
    return item;
}

TzbvOptionItem *TzbvOptions::GetItemFromControl(const QObject *control) const
{
    if (!control)
        return nullptr;
    for (TzbvOptionItem *item : FormItems())
        if (item->WinControl() == control)
            return item;
    return nullptr;
}

bool TzbvOptions::userMayWrite(const TzbvOptionItem &item) const
{
    // An administrator has to be in setup mode to write every option; outside it the item's own
    // CanOverride decides, as for other users.
    return (IsAdministrator() && AdminSetupMode()) || item.CanOverride();
}

bool TzbvOptions::ReadFromOptionForm()
{
    // Works in two passes. The first collects all invalid values and returns before anything is
    // stored, so one bad entry cannot leave the form half saved.
    QStringList invalid;
    for (TzbvOptionItem *item : FormItems()) {
        // The same test as in the storing pass, so the user is not stopped by a value that would
        // not be written anyway.
        if (item->WinControl() && userMayWrite(*item)) {
            const QString line = item->ControlValueProblem();
            if (!line.isEmpty())
                invalid << line;
        }
    }
    if (!invalid.isEmpty()) {
        MessageDlg(SOptionValuesInvalid + u'\n' + invalid.join(u'\n'), mtError, mbOK);
        return false;
    }
    ClearValidationList();
    FStoreFailures.clear();
    {
        // A control whose value cannot be read must not leave later stores silently collected.
        const th::ValueRollback<bool> collecting(m_collectingFailures, true);
        // A failed store is added to FStoreFailures and the loop goes on, so a false result can
        // still mean that other items were stored.
        for (TzbvOptionItem *item : FormItems()) {
            if (item->WinControl() && userMayWrite(*item))
                item->ReadFromControl();
            // Queued whether or not the option has a control or may be written by this user.
            if (item->ValidationType() != ovtNone)
                AddToValidationList(item->objectName());
        }
    }
    if (FStoreFailures.isEmpty())
        return true;
    MessageDlg(SStoreFailed + u'\n' + FStoreFailures.join(u'\n'), mtError, mbOK);
    return false;
}

void TzbvOptions::WriteToOptionForm()
{
    for (TzbvOptionItem *item : FormItems())
        item->WriteToControl();
}

void TzbvOptions::ShowValues()
{
    WriteToOptionForm();
    SetControls();
}

void TzbvOptions::SetAdminSetupMode(bool value)
{
    // The base takes the new mode first because StyleControl asks the owner for AdminSetupMode.
    TzbvNoFormOptions::SetAdminSetupMode(value);
    SetControls();
}

void TzbvOptions::SetControls()
{
    for (TzbvOptionItem *item : FormItems())
        item->StyleControl();
}

void TzbvOptions::StoreFailed(TzbvNoFormOptionItem &item, const QString &message)
{
    const QString line = item.objectName() + QStringLiteral(": ") + message;
    // While ReadFromOptionForm is storing, failures wait for its single message; at other times
    // each one is shown at once.
    if (m_collectingFailures) {
        FStoreFailures.append(line);
        return;
    }
    MessageDlg(SStoreFailed + u'\n' + line, mtError, mbOK);
}

void TzbvOptions::AddToValidationList(const QString &name)
{
    // Names are kept in upper case and once each. OptionByName and ValidateFolder convert a name
    // the same way before they look for it.
    const QString upper = name.toUpper();
    if (!FValidationList.contains(upper))
        FValidationList.append(upper);
}

void TzbvOptions::SmartCheck(TzbvOptionItem *option, const QString &path, bool fileMode)
{
    const bool allowBlank = option->ValidationType() == ovtFolderAllowBlank ||
                            option->ValidationType() == ovtFileAllowBlank;
    const QString display =
        option->Description().isEmpty() ? option->objectName() : option->Description();
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    const SmartCheckResult result = zbvoptions::SmartCheck(
        display, option->AsString(), path, fileMode, allowBlank, FGoodHosts, FBadHosts);
    option->SetFailedValidation(result.failed);
    if (!result.failed)
        return;
    // Set only on failure, so the failure type means something only while FailedValidation is
    // true.
    option->SetValidationFailureType(result.failure);
    // Messages build up across options, with the separator only between them, until
    // PerformValidations clears the text.
    if (!FValidationMessage.isEmpty())
        FValidationMessage += QStringLiteral("\n\r");
    FValidationMessage += result.message;
}

void TzbvOptions::ValidateFolder(TzbvOptionItem *option, const QString &path, bool allowBlank)
{
    Q_UNUSED(allowBlank);
    if (!ValidationOn || !option)
        return;
    // An empty path is replaced by the option's current default; other paths get a trailing
    // delimiter before the check.
    const QString checked = path.isEmpty() ? option->CurrentDefault() : WithTrailingDelimiter(path);
    // Only a queued option is checked afresh here. For the others the result recorded earlier
    // decides whether there is anything to report.
    const bool listed = FValidationList.contains(option->objectName().toUpper());
    if (listed)
        SmartCheck(option, checked, false);
    if (!option->FailedValidation())
        return;
    if (DebugMode)
        ShowMessage(SBadDirectoryOption + option->objectName() + QStringLiteral(": value: ") +
                    checked);
    // No dialog for a path that contains a percent sign, nor for a queued option, whose text is
    // already in FValidationMessage. Both still count as failed.
    if (checked.contains(u'%') || listed)
        return;
    MessageDlg(SAdminFolderStart + option->objectName() +
                   (checked.isEmpty() ? SHasNotBeenSet : SIsInvalid) + u'\n' + SCorrectIn +
                   OptionsMenuName,
               mtError, mbOK);
}

void TzbvOptions::ValidateFile(TzbvOptionItem *option, const QString &path, bool allowBlank)
{
    if (!ValidationOn || !option)
        return;
    // Unlike ValidateFolder, this checks the file whether or not the option is queued.
    SmartCheck(option, path, true);
    if (!option->FailedValidation() || path.contains(u'%'))
        return;
    const QString name = option->objectName();
    // When the value can be changed on the form, the user is led to its control; otherwise only
    // the message at the end appears.
    if (option->OptionType() == otPersonalOverrideOK || AdminSetupMode()) {
        QWidget *control = option->WinControl();
        QWidget *page = control ? tabPageOf(control) : nullptr;
        // A control on no page, or on a disabled or hidden one, cannot be shown to the user, so
        // the method ends without a message. The option stays marked as failed.
        if (!page || !pageIsUsable(page))
            return;
        if (path.isEmpty() && !allowBlank) {
            MessageDlg(SAdminLocationStart + name + QStringLiteral(" has not been set.  ") + u'\n' +
                           SCorrectIn + OptionsMenuName,
                       mtError, mbOK);
            return;
        }
        if (MessageDlg(QStringLiteral("The option value \"") + path +
                           QStringLiteral("\" for file \"") + name +
                           QStringLiteral("\"  is not valid. Please choose a valid file."),
                       mtWarning, mbOKCancel) != mrOk)
            return;
        // The page has to come to the front first, as a control on a hidden page cannot take the
        // focus.
        showPage(page);
        control->setFocus();
        // Abort is called only while the control's window is active; otherwise the focus request
        // stands and the method returns normally.
        if (control->window()->isActiveWindow())
            Abort();
        return;
    }
    MessageDlg(SAdminFileStart + name + (path.isEmpty() ? SHasNotBeenSet : SIsInvalid) + u'\n' +
                   SCorrectIn + OptionsMenuName,
               mtError, mbOK);
}

bool TzbvOptions::PerformValidations()
{
    FValidationMessage.clear();
    bool passed = true;
    for (const QString &name : FValidationList) {
        // Uses the base lookup, so finding an option does not set off the reporting built into
        // this class's OptionByName. Names that match no option are skipped.
        auto *item = qobject_cast<TzbvOptionItem *>(TzbvNoFormOptions::OptionByName(name));
        if (!item)
            continue;
        switch (item->ValidationType()) {
        case ovtFolder:
        case ovtFolderAllowBlank:
            ValidateFolder(item, item->AsString(), item->ValidationType() == ovtFolderAllowBlank);
            break;
        case ovtFile:
        case ovtFileAllowBlank:
            ValidateFile(item, item->AsString(), item->ValidationType() == ovtFileAllowBlank);
            break;
        case ovtNone:
            continue;
        }
        // One failure makes the result false for good, but the loop goes on so that the remaining
        // options are checked too.
        passed = passed && !item->FailedValidation();
    }
    return passed;
}

QString TzbvOptions::auditUser() const
{
    // The handler, if set, has the final say, even when it returns empty text. Without it the user
    // is looked up through the database that the audit table names, and an empty result means none
    // was found.
    if (OnGetAuditUser)
        return OnGetAuditUser();
    if (!FOptionAuditTable)
        return QString();
    const QString databaseName = FOptionAuditTable->property("DatabaseName").toString();
    TDatabase *database = databaseName.isEmpty() ? nullptr : Session.FindDatabase(databaseName);
    if (!database)
        return QString();
    // The main connection publishes who logged in; any other connection has its user parameter.
    const QVariant current = database->property("CurrentUserID");
    if (current.isValid())
        return current.toString();
    return database->Params().Values(QStringLiteral("USER_NAME"));
}

void TzbvOptions::AuditOptionChange(const QString &optionName, const QString &oldValue,
                                    const QString &newValue, TDateTime changeTime)
{
    if (!FOptionAuditTable)
        return;
    // Encrypted values never reach the audit, not even as cipher text.
    const TzbvNoFormOptionItem *item = TzbvNoFormOptions::OptionByName(optionName);
    const bool secret = item && item->Encrypted();
    // Only values that are not empty are masked, so the row still shows whether a secret was set
    // or cleared: from empty to a new value gives an empty old value and the mask as the new one.
    WriteOptionAuditRow(*FOptionAuditTable, auditUser(), optionName,
                        secret && !oldValue.isEmpty() ? SMaskedValue : oldValue,
                        secret && !newValue.isEmpty() ? SMaskedValue : newValue, changeTime);
}

// ---------------------------------------------------------------------------------------------
// Controls set up from options

void SetupPeriodSpinner(TzbvDBPeriodSpin *PeriodSpinner, bool SetActualValue)
{
    if (!PeriodSpinner)
        return;
    TDateTime workingPeriod;
    TDateTime firstOpenPeriod;
    // Fills both dates through its arguments; they are declared empty above and must not be read
    // before this call.
    CheckWorkingPeriodIsKosher(workingPeriod, firstOpenPeriod);
    const TDateTime lastOpenPeriod =
        GlobalOptionByName(QStringLiteral("LastOpenPeriod"), true)->AsDate();
    // Without SetActualValue the spinner keeps its own date and only its limits and enabled state
    // are set.
    if (SetActualValue)
        PeriodSpinner->SetDate(workingPeriod);
    // The limits are passed as period text, so both dates are converted with the spinner's own
    // period type.
    const TzbvPeriodType kind = PeriodSpinner->PeriodType();
    // Cleared first so that the new minimum is never checked against the old maximum.
    PeriodSpinner->SetMaxValue(QString());
    PeriodSpinner->SetMinValue(DateToPeriod(firstOpenPeriod, kind));
    PeriodSpinner->SetMaxValue(DateToPeriod(lastOpenPeriod, kind));
    // Both options must be true; either one alone leaves the spinner disabled.
    PeriodSpinner->SetEnabled(
        GlobalOptionByName(QStringLiteral("AllowMultiplePeriods"))->AsBoolean() &&
        GlobalOptionByName(QStringLiteral("UserIsMultiple"))->AsBoolean());
}

void SetPhoneMaskEditProps(TzbvDBPhoneMaskEdit *PhoneEdit)
{
    if (!PhoneEdit)
        return;
    // The option holds the enum's number, so reordering TzbvAreaCodeMode would change the meaning
    // of values already stored.
    PhoneEdit->SetAreaCodeMode(
        TzbvAreaCodeMode(GlobalOptionByName(QStringLiteral("AreaCodeMode"))->AsInteger()));
    PhoneEdit->SetDefaultAreaCode(
        GlobalOptionByName(QStringLiteral("DefaultAreaCode"))->AsString());
    PhoneEdit->SetDialingEnabled(GlobalOptionByName(QStringLiteral("DialingEnabled"))->AsBoolean());
}

void SetPostalEditProps(TzbvDBPostalEdit *PostalEdit)
{
    if (!PostalEdit)
        return;
    // Both modes are stored as enum numbers here too, so the order of the two enums has to stay as
    // it is.
    PostalEdit->SetPostalCodeMode(
        TzbvPostalCodeMode(GlobalOptionByName(QStringLiteral("PostalCodeMode"))->AsInteger()));
    PostalEdit->SetPlusFourMode(
        TzbvPlusFourMode(GlobalOptionByName(QStringLiteral("PlusFourMode"))->AsInteger()));
}
