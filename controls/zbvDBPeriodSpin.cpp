/*
 * Keeps the edit text, the period kind and the bound field in step. Spin buttons, arrow keys,
 * period keys, assigned values and loss of focus all pass through CheckValue, which normalises and
 * bounds the text, tells the owner and writes a new period to the field. In the other direction
 * DataChange settles the kind and FieldText formats the field for display. The kind must be set
 * before the bounds, because setting it clears them.
 */
#include "controls/zbvDBPeriodSpin.h"

#include "platform/core/SysUtils.h"

#include <QApplication>

using namespace period_spin_messages;

namespace {

/// Whether `key`, typed after `before` (the text left of the caret), would make the month of a
/// monthly period impossible (13 to 19, or 00). The picture mask would otherwise end the month
/// early and carry the digit into the year ("13/2026" would become "1/3202").
bool makesImpossibleMonth(const QString &before, QChar key)
{
    // Only the second digit of the month is judged, so exactly one digit must stand left of the
    // caret. After "1", "2" gives 12 and passes while "3" gives 13 and is refused.
    if (!key.isDigit() || before.size() != 1 || !before.at(0).isDigit())
        return false;
    const int month = QString(before + key).toInt();
    return month == 0 || month > 12;
}

} // namespace

TzbvDBPeriodSpin::TzbvDBPeriodSpin(QWidget *parent)
    : TzbvDBCustomPeriodEdit(parent), FButton(new TzbvSpinButton(this))
{
    // Only the width of 15 lasts: placeButton reads it back and replaces the position and height.
    FButton->SetBounds(0, 0, 15, 17);
    FButton->setVisible(true);
    FButton->OnUpClick = [this](TObject *sender) { UpClick(sender); };
    FButton->OnDownClick = [this](TObject *sender) { DownClick(sender); };
    // The member already starts as ptMonthly; the call is needed to install the picture mask.
    SetPeriodType(ptMonthly);
    clear();
    SetAutoSelect(true);
    placeButton();
}

bool TzbvDBPeriodSpin::isDateBinding() const
{
    return IsDateEdit() || IsDateTimeEdit();
}

void TzbvDBPeriodSpin::SetPeriodType(TzbvPeriodType periodType)
{
    // ptNone leaves the previous mask in place. The bounds are texts in the old kind's format, so
    // they are dropped and have to be set again after a change of kind.
    FPeriodType = periodType;
    if (periodType != ptNone)
        SetPictureMask(period_spin::PictureMaskOf(periodType));
    FMinValue.clear();
    FMaxValue.clear();
}

void TzbvDBPeriodSpin::SetMinValue(const QString &value)
{
    // The bound is assigned only after CheckBound returns, so a rejected value leaves the old one
    // standing.
    FMinValue = period_spin::CheckBound(value, FPeriodType, FMaxValue, false);
}

void TzbvDBPeriodSpin::SetMaxValue(const QString &value)
{
    FMaxValue = period_spin::CheckBound(value, FPeriodType, FMinValue, true);
}

QString TzbvDBPeriodSpin::GetValue() const
{
    if (!isDateBinding())
        return QString();
    // Through this fallback, leaving an empty bound edit can write MinValue to the field.
    return text().isEmpty() ? FMinValue : text();
}

void TzbvDBPeriodSpin::SetValue(const QString &value)
{
    if (isDateBinding())
        setText(CheckValue(value));
}

// More than a check: with a field bound, a changed period is shown, reported and written. An empty
// result, or an edit without a field, returns before that.
QString TzbvDBPeriodSpin::CheckValue(const QString &NewValue)
{
    const QString result = period_spin::CheckValue(NewValue, FPeriodType, FMinValue, FMaxValue);
    if (result.isEmpty())
        return result;
    TField *field = Field();
    if (!field)
        return result;
    QString oldText;
    if (FPeriodType == ptCount) {
        oldText = field->AsString();
        if (!field->IsNull() && oldText == result)
            return result;
    } else {
        // Dates are compared by period, not by day: a field holding 15 March 2026 against
        // "03/2026" counts as unchanged and keeps its day. A date of 0.0 counts as no date, so the
        // period is written.
        const TDateTime fieldDate = field->IsNull() ? TDateTime() : field->AsDateTime();
        if (fieldDate.value() != 0.0 &&
            PeriodCount(fieldDate, PeriodToDate(result, FPeriodType), FPeriodType) == 0)
            return result; // same period: nothing to write
        oldText = DateToPeriod(fieldDate, FPeriodType);
    }
    // The owner is told while edit and field still hold the old value. The text and then the
    // modified flag must be set before UpdateRecord, since UpdateData reads the text and does
    // nothing on an unmodified edit.
    FireEvent(this, OnUserChangedPeriod, this, oldText, result);
    m_loading = true;
    setText(result);
    m_loading = false;
    SetModified(true);
    UpdateRecord();
    return result;
}

TDateTime TzbvDBPeriodSpin::GetDate() const
{
    if (!period_spin::IsDateKind(FPeriodType))
        throw Exception(SDateNeedsType);
    // An empty edit gives the date of MinValue here; the error is raised when that is empty too or
    // the field is not a date.
    const QString value = GetValue();
    if (value.isEmpty())
        throw Exception(SDateNeedsValue);
    return PeriodToDate(value, FPeriodType);
}

void TzbvDBPeriodSpin::SetDate(TDateTime date)
{
    if (!period_spin::IsDateKind(FPeriodType))
        throw Exception(SSetDateNeedsType);
    if (date.value() == 0.0)
        throw Exception(SSetDateNeedsDate);
    SetValue(DateToPeriod(date, FPeriodType));
}

void TzbvDBPeriodSpin::SetShowButton(bool show)
{
    FShowButton = show;
    FButton->setVisible(show);
    placeButton();
}

void TzbvDBPeriodSpin::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    FButton->setEnabled(enabled);
}

void TzbvDBPeriodSpin::changeEvent(QEvent *event)
{
    TzbvDBCustomPeriodEdit::changeEvent(event);
    // Catches changes that bypass SetEnabled, such as a disabled parent widget.
    if (event->type() == QEvent::EnabledChange)
        FButton->setEnabled(isEnabled());
}

void TzbvDBPeriodSpin::UpClick(QObject *Sender, int count)
{
    step(Sender, count);
}

void TzbvDBPeriodSpin::DownClick(QObject *Sender, int count)
{
    step(Sender, -count);
}

void TzbvDBPeriodSpin::step(QObject *Sender, int count)
{
    setFocus(Qt::OtherFocusReason);
    TField *field = Field();
    if (!EditCanModify() || isReadOnly() || (field && field->ReadOnly())) {
        QApplication::beep();
        return;
    }
    // For the button or the edit itself only the sign of count matters: with an Increment of 3,
    // Down turns -1 into -3. The fraction is cut off, so 2.5 steps by 2. Other senders, such as
    // the nullptr from handleSpinKey, keep their count.
    if (Sender == FButton || Sender == this)
        count = count < 0 ? -int(FIncrement) : int(FIncrement);
    if (FPeriodType == ptCount || isDateBinding()) {
        const QString stepped = period_spin::StepText(text(), FPeriodType, count, Date());
        const QString checked = CheckValue(stepped);
        // CheckValue returns early without touching the edit when there is no field or the period
        // is unchanged, so the text is set here as well.
        m_loading = true;
        setText(checked);
        m_loading = false;
    }
    SetModified(true);
}

bool TzbvDBPeriodSpin::IsValidChar(QChar Key) const
{
    const bool control = Key.category() == QChar::Other_Control;
    if (!FEditorEnabled)
        return control && Key != u'\b';
    if (isDateBinding() || IsTimeEdit())
        return true;
    return Key == u'+' || Key == u'-' || Key.isDigit() || Key == FormatSettings.DecimalSeparator ||
           control;
}

bool TzbvDBPeriodSpin::handleSpinKey(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar key = typed.at(0);
    // Typing replaces a selection, so the key lands at the selection's start, not at the caret.
    if (FPeriodType == ptMonthly &&
        makesImpossibleMonth(text().left(hasSelectedText() ? selectionStart() : cursorPosition()),
                             key)) {
        QApplication::beep();
        return true;
    }
    const period_spin::KeyAction action =
        period_spin::KeyActionOf(key, text(), FPeriodType, Date());
    switch (action.kind) {
    case period_spin::KeyAction::NotHandled:
        break;
    case period_spin::KeyAction::Nothing:
        return true;
    case period_spin::KeyAction::Steps:
        // The nullptr sender makes step use this number of periods instead of Increment.
        if (action.steps > 0)
            UpClick(nullptr, action.steps);
        else if (action.steps < 0)
            DownClick(nullptr, -action.steps);
        return true;
    case period_spin::KeyAction::Text: {
        TField *field = Field();
        if (!EditCanModify() || isReadOnly() || (field && field->ReadOnly())) {
            QApplication::beep();
            return true;
        }
        const QString checked = CheckValue(action.text);
        m_loading = true;
        setText(checked);
        m_loading = false;
        SetModified(true);
        return true;
    }
    }
    // Tested last, so the period keys still work when EditorEnabled is off.
    if (!IsValidChar(key)) {
        QApplication::beep();
        return true;
    }
    return false;
}

void TzbvDBPeriodSpin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        RunGuarded(this, [&] {
            if (event->key() == Qt::Key_Up)
                UpClick(this);
            else
                DownClick(this);
        });
        event->accept();
        return;
    }
    // Editing keys need their own tests: handleSpinKey passes Ctrl combinations through, and
    // IsValidChar admits control characters.
    if (event->key() == Qt::Key_Delete && !FEditorEnabled) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (!FEditorEnabled &&
        (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
         event->key() == Qt::Key_Backspace)) {
        QApplication::beep();
        event->accept();
        return;
    }
    bool handled = false;
    RunGuarded(this, [&] { handled = handleSpinKey(event); });
    if (handled) {
        event->accept();
        return;
    }
    TzbvDBCustomPeriodEdit::keyPressEvent(event);
}

void TzbvDBPeriodSpin::focusOutEvent(QFocusEvent *event)
{
    // Switching windows or opening a popup does not count as leaving the edit, so a half-typed
    // value is left alone.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        RunGuarded(this, [this] {
            const QString value = GetValue();
            // CheckValue may already have written the field; SetValue then shows the normalised
            // text.
            if (CheckValue(value) != value)
                SetValue(value);
        });
    }
    TzbvDBCustomPeriodEdit::focusOutEvent(event);
}

void TzbvDBPeriodSpin::DataChange()
{
    // The kind is settled before the base class runs because FieldText formats by it. A kind
    // changed for a record also clears both bounds.
    TField *field = Field();
    if (field && OverridePeriodType) {
        QString code = PeriodTypeToStr(FPeriodType);
        const QString before = code;
        FireEvent(this, OverridePeriodType, this, code);
        if (code != before)
            RunGuarded(this, [&] { SetPeriodType(StrToPeriodType(code)); });
    }
    TzbvDBCustomPeriodEdit::DataChange();
}

QString TzbvDBPeriodSpin::FieldText(TField *field) const
{
    if (FPeriodType == ptCount)
        return field->AsString();
    if (period_spin::IsDateKind(FPeriodType) && !field->IsNull())
        return DateToPeriod(field->AsDateTime(), FPeriodType);
    return QString();
}

void TzbvDBPeriodSpin::UpdateData()
{
    CheckPictureMask();
    TField *field = Field();
    if (!field || !isModified())
        return;
    TDataSet *dataSet = field->DataSet();
    // Outside an editing dataset only a calculated field is written.
    const bool editing = dataSet && dataSet->IsEditing();
    if (!editing && field->FieldKind() != fkCalculated)
        return;
    if (text().isEmpty())
        field->Clear();
    else if (FPeriodType == ptCount)
        field->SetAsString(text());
    else
        field->SetAsDateTime(PeriodToDate(text(), FPeriodType));
}

void TzbvDBPeriodSpin::Loaded()
{
    TzbvDBCustomPeriodEdit::Loaded();
    // "0" is no period text; once it is cleared, GetValue falls back to MinValue.
    if (!DataSource() && isDateBinding() && text() == QLatin1String("0"))
        clear();
}

void TzbvDBPeriodSpin::resizeEvent(QResizeEvent *event)
{
    TzbvDBCustomPeriodEdit::resizeEvent(event);
    placeButton();
}

void TzbvDBPeriodSpin::placeButton()
{
    const int buttonWidth = FButton->width();
    // In an edit 100 wide the 15 wide button starts at 83, leaving 2 pixels at the right, and the
    // text margin is 17. The height never drops below 2.
    FButton->SetBounds(width() - buttonWidth - 2, 1, buttonWidth, std::max(height() - 2, 2));
    // The text stops short of the buttons.
    setTextMargins(0, 0, FShowButton ? buttonWidth + 2 : 0, 0);
}
