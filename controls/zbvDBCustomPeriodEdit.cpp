#include "controls/zbvDBCustomPeriodEdit.h"

#include <QApplication>
#include <QTimer>

namespace masked_edit_messages {
QString PictureMismatch(const QString &text, const QString &mask)
{
    return QStringLiteral("Field value '%1' does not match the picture mask %2").arg(text, mask);
}
} // namespace masked_edit_messages

namespace {

bool isEditingKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut))
        return true;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        return true;
    if (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier))
        return true;
    const QString typed = event->text();
    return !typed.isEmpty() && typed.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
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
        if (!FDataLink.DataSource())
            return;
        setEditText(QString());
        return;
    }
    setEditText(FieldText(field));
    setModified(false);
}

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
    CheckPictureMask();
    if (TField *field = FDataLink.Field())
        field->SetText(text());
}

void TzbvDBCustomPeriodEdit::UpdateRecord()
{
    const bool wasModified = isModified();
    try {
        FDataLink.UpdateRecord();
    } catch (...) {
        selectAll();
        setFocus(Qt::OtherFocusReason);
        setModified(wasModified);
        if (wasModified)
            FDataLink.SetModified();
        throw;
    }
}

void TzbvDBCustomPeriodEdit::SetModified(bool modified)
{
    if (TField *field = FDataLink.Field(); field && field->ReadOnly())
        return;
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
    return !source->AutoEdit() && source->State() != dsEdit && source->State() != dsInsert;
}

bool TzbvDBCustomPeriodEdit::EditCanModify()
{
    if (!FDataLink.DataSource())
        return !m_readOnly;
    if (PreventEdit())
        return false;
    return FDataLink.Field() && FDataLink.Edit() && FDataLink.CanModify();
}

void TzbvDBCustomPeriodEdit::Reset()
{
    if (FDataLink.Field()) {
        FDataLink.Reset();
    } else {
        setEditText(StartValue);
    }
    selectAll();
    setModified(false);
}

void TzbvDBCustomPeriodEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isModified()) {
        Reset();
        event->accept();
        return;
    }
    if (isEditingKey(event) && !m_readOnly) {
        bool editable = false;
        RunGuarded(this, [&] { editable = EditCanModify(); });
        if (!editable) {
            event->accept();
            return;
        }
    }
    TMaskEdit::keyPressEvent(event);
}

void TzbvDBCustomPeriodEdit::focusInEvent(QFocusEvent *event)
{
    FFocused = true;
    if (FDataLink.Field()) {
        if (!FDataLink.Modified())
            DataChange();
    } else {
        StartValue = text();
    }
    TMaskEdit::focusInEvent(event);
    if (AutoSelect())
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TzbvDBCustomPeriodEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        // The record gets the text before OnExit runs; a refused text keeps the focus here.
        if (!RunGuarded(this, [this] { UpdateRecord(); })) {
            QMetaObject::invokeMethod(this, [this] {
                selectAll();
                setFocus(Qt::OtherFocusReason);
            }, Qt::QueuedConnection);
            TMaskEdit::focusOutEvent(event);
            return;
        }
        FFocused = false;
        if (!FDataLink.Modified() && FDataLink.Field())
            DataChange();
    }
    TMaskEdit::focusOutEvent(event);
}

void ResetMaxLength(TzbvDBCustomPeriodEdit *edit)
{
    TField *field = edit->Field();
    if (edit->MaxLength() > 0 && field && field->DataType() == ftString
        && field->Size() == edit->MaxLength())
        edit->SetMaxLength(0);
}
