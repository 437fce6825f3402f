#pragma once

// The data-aware masked edit the period edit is built on: binds to one field through a field
// data link, lets the dataset into edit state only when its data source allows it, validates the
// picture mask when the record is written, and Escape undoes the typing.

#include "platform/dataset/DataSource.h"
#include "platform/ui/Mask.h"

namespace masked_edit_messages {
/// "Invalid input value.  Use escape key to abandon changes" style message of a text that does
/// not fit the picture mask when the record is written.
QString PictureMismatch(const QString &text, const QString &mask);
} // namespace masked_edit_messages

/// Colours of the edit's own painting when it is not being edited.
struct UnfocusedPaintColors
{
    QColor background;
    QColor text;
};
/// Grey text when disabled; inside a grid the grid's own colours, the highlight colours while
/// the grid has the focus; otherwise the edit's palette.
UnfocusedPaintColors UnfocusedColors(bool enabled, const QPalette &edit, const QPalette *grid,
                                     bool gridFocused);

/// The edit's data kinds: a date edit when bound to a date field or, unbound, by its data type.
enum TwwEditDataType { wwDefault, wwEdtDate, wwEdtDateTime, wwEdtTime };

class TzbvDBCustomPeriodEdit : public TMaskEdit
{
    Q_OBJECT
    Q_PROPERTY(QObject *DataSource READ DataSourceObject WRITE SetDataSourceObject)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool AutoFillDate READ AutoFillDate WRITE SetAutoFillDate)

public:
    explicit TzbvDBCustomPeriodEdit(QWidget *parent = nullptr);
    ~TzbvDBCustomPeriodEdit() override;

    TFieldDataLink &DataLink() { return FDataLink; }
    TField *Field() const { return FDataLink.Field(); }
    ::TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(::TDataSource *source);
    QObject *DataSourceObject() const { return FDataLink.DataSource(); }
    void SetDataSourceObject(QObject *source);
    QString DataField() const { return FDataLink.FieldName(); }
    /// A change after loading first runs ResetMaxLength.
    void SetDataField(const QString &name);
    /// The user's read-only flag, kept on the data link and the edit together.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool AutoFillDate() const { return FAutoFillDate; }
    void SetAutoFillDate(bool on) { FAutoFillDate = on; }
    bool HasFocus() const { return FFocused; }
    /// The bound field's alignment (left while unbound).
    TAlignment Alignment() const { return FAlignment; }
    TwwEditDataType DataType() const { return FDataType; }
    void SetDataType(TwwEditDataType type) { FDataType = type; }

    /// Date (or date-time, time) edit: bound to such a field, or unbound with that data type.
    bool IsDateEdit() const;
    bool IsDateTimeEdit() const;
    bool IsTimeEdit() const;

    /// Called once the owner has set the properties: an unbound edit starts writable.
    virtual void Loaded();
    /// Writes the record through the data link; on failure selects the text, keeps the focus
    /// and the modified flag, and raises on.
    void UpdateRecord();
    /// Refused for a read-only field; true tells the data link the record is modified.
    virtual void SetModified(bool modified);
    /// True when typing must be dropped: the data source does not edit automatically and is
    /// neither editing nor inserting, or the binding is read-only.
    virtual bool PreventEdit();
    /// Back to the field's value (or the value at entry, unbound), all selected, unmodified.
    virtual void Reset();
    virtual bool EditCanModify();

    /// Text when focus arrived, for an unbound edit's Escape.
    QString StartValue;
    /// While set, the spin button halves neither paint nor erase.
    bool SkipUpdate = false;

protected:
    virtual void DataChange();
    /// Validates the picture mask and writes the text to the field.
    virtual void UpdateData();
    /// Raises when the dataset validates masks and the text does not fit the picture mask.
    void CheckPictureMask() const;
    virtual void EditingChange();
    virtual QString GetStoredText() const { return text(); }
    /// The text the edit shows for its field.
    virtual QString FieldText(TField *field) const;
    /// Shows `value` (unchanged text keeps the selection) without marking the edit modified.
    void setEditText(const QString &value);

    void keyPressEvent(QKeyEvent *event) override;
    /// Space with AutoFillDate on a date, date-time or time edit: completes the part under the
    /// caret from today. False when the key is left to the edit.
    bool autoFillDateKey(QKeyEvent *event);
    /// The grid the edit works in as a cell editor, if any.
    class QAbstractItemView *surroundingGrid() const;
    /// Navigation keys inside a grid go to the grid; true when the key was handed over.
    bool handOffToGrid(QKeyEvent *event);
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    /// Not being edited, the edit draws its text itself (see PaintsOwnText).
    void paintEvent(QPaintEvent *event) override;
    /// True when the edit paints its own text: whenever it has no focus (in a form or in a grid).
    /// A focused edit keeps the standard painting for its caret and selection.
    bool PaintsOwnText() const;

    TFieldDataLink FDataLink;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoFillDate = false;
    TwwEditDataType FDataType = wwEdtDate;
    bool FFocused = false;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_readOnly = false;
};

/// When the edit's MaxLength equals the size of its bound string field, MaxLength becomes 0 (the
/// field's size then limits the text).
void ResetMaxLength(TzbvDBCustomPeriodEdit *edit);
