#pragma once

#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Variant.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class FilterExpression;

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange
};

enum TDataAction { daFail, daAbort, daRetry };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
/// A set of update statuses (bit 1 << status), the class library's TUpdateStatusSet.
using TUpdateStatusSet = unsigned;
inline constexpr TUpdateStatusSet UpdateStatusBit(TUpdateStatus s)
{
    return 1u << unsigned(s);
}
inline constexpr TUpdateStatusSet AllUpdateStatuses = 0xF;

/// A position in a dataset that survives scrolling; empty means none.
using TBookmark = QByteArray;

/// A failure of a dataset operation: the class library's EDatabaseError.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet *DataSet, EDatabaseError &E, TDataAction &Action)>;
using TFilterRecordEvent = std::function<void(TDataSet *DataSet, bool &Accept)>;

/// Messages raised by the dataset layer.
namespace dataset_messages {
inline const QString SDataSetClosed =
    QStringLiteral("Cannot perform this operation on a closed dataset");
inline const QString SDataSetOpen =
    QStringLiteral("Cannot perform this operation on an open dataset");
inline const QString SNotEditing = QStringLiteral("Dataset not in edit or insert mode");
inline const QString SDataSetReadOnly = QStringLiteral("Cannot modify a read-only dataset");
inline const QString SDataSetEmpty =
    QStringLiteral("Cannot perform this operation on an empty dataset");
inline const QString SFieldNotFound = QStringLiteral("Field '%1' not found");
inline const QString SFieldRequired = QStringLiteral("Field '%1' must have a value");
inline const QString SFieldReadOnly = QStringLiteral("Field '%1' cannot be modified");
inline const QString SFieldTypeMismatch =
    QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3");
inline const QString SFieldSizeMismatch =
    QStringLiteral("Size mismatch for field '%1', expecting: %2 actual: %3");
inline const QString SFieldRangeError =
    QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4");
inline const QString SRecordNotFound = QStringLiteral("Record not found");
inline const QString SBookmarkNotFound = QStringLiteral("Bookmark not found");
inline const QString SNoFieldDefs = QStringLiteral("Missing data provider or data packet");
inline const QString SDuplicateFieldName = QStringLiteral("Duplicate field name '%1'");
inline const QString SCircularDataLink = QStringLiteral("Circular datalinks are not allowed");
} // namespace dataset_messages

/// The class library's dataset: a cursor over records with fields, a state machine (browse,
/// edit, insert, set key, ...), events around every operation and data-event notification of
/// the data sources linked to it.
///
/// Descendants supply the records through the protected Internal... virtuals; the public
/// operations call them in the class library's order. Values of data fields sit in one vector per
/// record in field-definition order (TField::ValueIndex), so reading a field is an index.
class TDataSet : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE SetAutoCalcFields)

public:
    explicit TDataSet(QObject *AOwner = nullptr);
    ~TDataSet() override;

    // Opening and closing.
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return m_state != dsInactive && m_state != dsOpening; }
    virtual void SetActive(bool value);
    TDataSetState State() const { return m_state; }
    /// Whether the current record is being edited or inserted (its changes not yet posted).
    bool IsEditing() const { return m_state == dsEdit || m_state == dsInsert; }
    bool Modified() const { return m_modified; }
    bool CanModify() const { return GetCanModify(); }
    bool IsEmpty() const { return m_bof && m_eof && m_state != dsInsert; }
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    /// 1-based number of the current record, 0 when unknown or none.
    int RecNo() const;
    void SetRecNo(int value);
    int RecordCount() const;

    // Moving.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void InsertRecord(const TVariantArray &values);
    void AppendRecord(const TVariantArray &values);
    /// Assigns values to the fields in order; a NULL value clears, an unassigned one skips.
    void SetFields(const TVariantArray &values);
    void ClearFields();
    /// Posts a pending edit or insert (and tells the linked controls to write their text first).
    void CheckBrowseMode();
    /// Asks linked controls to write pending input into the fields.
    void UpdateRecord();
    void Refresh();
    /// Re-reads the current window of records after a change below the cursor.
    virtual void Resync();
    void CheckActive() const;
    void CheckInactive() const;

    // Bookmarks.
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    void FreeBookmark(TBookmark &bookmark) { bookmark.clear(); }
    virtual bool BookmarkValid(const TBookmark &bookmark) const;
    virtual int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark &b) { GotoBookmark(b); }

    // Controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Fields.
    TFields &Fields() { return m_fields; }
    const TFields &Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const { return m_fields.FindField(name); }
    Variant FieldValues(const QString &name) const { return FieldByName(name)->Value(); }
    void SetFieldValues(const QString &name, const Variant &v) { FieldByName(name)->SetValue(v); }
    /// Reads the definitions from the source without opening (the class library's
    /// FieldDefs.Update).
    void InitFieldDefs();
    bool DefaultFields() const { return m_defaultFields; }

    // Searching. keyFields "A;B"; one value per key field.
    virtual bool Locate(const QString &keyFields, const TVariantArray &keyValues,
                        TLocateOptions options = {});
    bool Locate(const QString &keyField, const Variant &keyValue, TLocateOptions options = {})
    {
        return Locate(keyField, TVariantArray{keyValue}, options);
    }
    /// The value of `resultField` in the first record whose key fields equal the values, without
    /// moving; NULL when none. Several result fields ("A;B") give the first one here; use
    /// LookupValues for all.
    virtual Variant Lookup(const QString &keyFields, const TVariantArray &keyValues,
                           const QString &resultField);
    TVariantArray LookupValues(const QString &keyFields, const TVariantArray &keyValues,
                               const QString &resultFields);

    // Filtering.
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value);
    /// Applies the filter again, for a filter whose condition reads values that changed;
    /// nothing while unfiltered or closed.
    void Refilter();
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool v) { m_autoCalcFields = v; }

    /// Sends a data event to the linked data sources (and runs the dataset's own reaction).
    virtual void DataEvent(TDataEvent event, const void *info = nullptr);

    /// Runs `body` with the fields reading record `recNo` (1-based) of the current view, without
    /// moving the cursor or firing events. Returns false when the dataset cannot address that
    /// record. Grids use it to paint rows other than the current one.
    bool WithRecord(int recNo, const std::function<void()> &body);
    /// Whether records can be addressed by number without scrolling (WithRecord works).
    virtual bool IsSequenced() const { return false; }

    /// While inserting: whether the new record goes to the end (Append) rather than before the
    /// current record (Insert).
    bool IsAppending() const { return m_appendMode; }
    /// Update status of the current record (usUnmodified unless the dataset keeps a change log).
    virtual TUpdateStatus UpdateStatus() const { return usUnmodified; }
    /// For data-aware controls: the list of linked data sources.
    const std::vector<TDataSource *> &DataSources() const { return m_dataSources; }
    /// The master's data source for a detail dataset (nullptr for none).
    virtual TDataSource *GetDataSource() const { return nullptr; }
    /// Whether `source` is this dataset's master (directly or further up), to refuse cycles.
    bool IsLinkedTo(TDataSource *source) const;

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;
    TFilterRecordEvent OnFilterRecord;

    // Used by TField.
    const Variant &FieldValueRef(const TField *field) const;
    void SetFieldValue(TField *field, const Variant &value);
    virtual Variant GetOldValue(const TField *field) const;
    virtual Variant GetNewValue(const TField *field) const;
    virtual void SetNewValue(TField *field, const Variant &value);
    virtual Variant GetCurValue(const TField *field) const;
    void AddField(TField *field);
    void RemoveField(TField *field);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);

protected:
    // The class library's Do... steps: each fires its event.
    virtual void DoBeforeOpen()
    {
        if (BeforeOpen)
            BeforeOpen(this);
    }
    virtual void DoAfterOpen()
    {
        if (AfterOpen)
            AfterOpen(this);
    }
    virtual void DoBeforeClose()
    {
        if (BeforeClose)
            BeforeClose(this);
    }
    virtual void DoAfterClose()
    {
        if (AfterClose)
            AfterClose(this);
    }
    virtual void DoBeforeInsert()
    {
        if (BeforeInsert)
            BeforeInsert(this);
    }
    virtual void DoAfterInsert()
    {
        if (AfterInsert)
            AfterInsert(this);
    }
    virtual void DoBeforeEdit()
    {
        if (BeforeEdit)
            BeforeEdit(this);
    }
    virtual void DoAfterEdit()
    {
        if (AfterEdit)
            AfterEdit(this);
    }
    virtual void DoBeforePost()
    {
        if (BeforePost)
            BeforePost(this);
    }
    virtual void DoAfterPost()
    {
        if (AfterPost)
            AfterPost(this);
    }
    virtual void DoBeforeCancel()
    {
        if (BeforeCancel)
            BeforeCancel(this);
    }
    virtual void DoAfterCancel()
    {
        if (AfterCancel)
            AfterCancel(this);
    }
    virtual void DoBeforeDelete()
    {
        if (BeforeDelete)
            BeforeDelete(this);
    }
    virtual void DoAfterDelete()
    {
        if (AfterDelete)
            AfterDelete(this);
    }
    virtual void DoBeforeScroll()
    {
        if (BeforeScroll)
            BeforeScroll(this);
    }
    virtual void DoAfterScroll()
    {
        if (AfterScroll)
            AfterScroll(this);
    }
    virtual void DoBeforeRefresh()
    {
        if (BeforeRefresh)
            BeforeRefresh(this);
    }
    virtual void DoAfterRefresh()
    {
        if (AfterRefresh)
            AfterRefresh(this);
    }
    virtual void DoOnNewRecord()
    {
        if (OnNewRecord)
            OnNewRecord(this);
    }
    virtual void DoOnCalcFields()
    {
        if (OnCalcFields)
            OnCalcFields(this);
    }

    // What descendants supply.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual bool IsCursorOpen() const = 0;
    /// Positions on the crack before the first record.
    virtual void InternalFirst() = 0;
    /// Positions on the crack after the last record.
    virtual void InternalLast() = 0;
    /// Moves to the next (prior) record and returns true; false leaves the position as it was.
    virtual bool InternalNextRecord() = 0;
    virtual bool InternalPriorRecord() = 0;
    /// The current record's data values in field-definition order, nullptr on a crack.
    virtual const Variant *ActiveValues() const = 0;
    virtual int GetRecordCount() const { return -1; }
    /// 1-based; 0 when unknown.
    virtual int GetRecNo() const { return 0; }
    virtual void InternalSetRecNo(int recNo);
    virtual TBookmark InternalGetBookmark() const { return {}; }
    virtual void InternalGotoBookmark(const TBookmark &bookmark);
    /// Values of record `recNo` (1-based) without moving, for WithRecord; nullptr if unsupported.
    virtual const Variant *RecordValuesAt(int recNo) const;
    virtual void InternalInitRecord(std::vector<Variant> &buffer);
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    /// Writes EditBuffer() as the new or changed record and leaves the cursor on it.
    virtual void InternalPost() = 0;
    virtual void InternalCancel() {}
    /// Removes the current record and leaves the cursor on the next (or the new last) one.
    virtual void InternalDelete() = 0;
    virtual void InternalRefresh() {}
    virtual void InternalHandleException() {}
    virtual bool GetCanModify() const { return true; }
    /// Checks that a persistent field fits its definition; raises EDatabaseError.
    virtual void CheckFieldCompatibility(TField *field, TFieldDef &fieldDef);
    /// Re-applies the filter after Filter, Filtered or FilterOptions changed.
    virtual void FilterChanged() {}
    virtual void SetFilterText(const QString &text);
    virtual void OpenCursor();
    virtual void CloseCursor();
    /// Called after the fields are bound and before the first record is read.
    virtual void OpenCursorComplete() {}

    // Helpers for descendants.
    void SetState(TDataSetState value);
    std::vector<Variant> &EditBuffer() { return m_editBuffer; }
    const std::vector<Variant> &EditBuffer() const { return m_editBuffer; }
    /// True while an Append (not an Insert) is being posted.
    bool InsertIsAppend() const { return m_appendMode; }
    /// Whether the record's values pass Filter and OnFilterRecord (true when not Filtered).
    bool RecordPassesFilter(const Variant *values);
    bool HasFilter() const;
    /// Tells the cursor flags and calculated fields about a new position (after Locate, range
    /// changes, sorting): Bof/Eof from whether a record is current.
    void ResyncCursorFlags();
    void CalculateFields();
    int DataFieldCount() const { return m_fieldDefs.Count(); }
    /// Binds fields to definitions: creates dynamic ones when no persistent data fields exist.
    void BindFields();
    void CreateFields();
    void DestroyFields();
    /// Reads the values of record `values` into fields while `body` runs.
    void WithValues(const Variant *values, const std::function<void()> &body);
    bool KeyMatches(const Variant *values, const std::vector<TField *> &fields,
                    const TVariantArray &keys, TLocateOptions options) const;
    std::vector<TField *> FieldList(const QString &names) const;
    const std::vector<Variant> *m_keyBuffer = nullptr;
    std::vector<Variant> *m_writableKeyBuffer = nullptr;

private:
    void checkOperation(const std::function<void()> &operation, TDataSetErrorEvent &event);
    void beginInsertAppend();
    void endInsertAppend();
    void checkRequiredFields();
    void setEof(bool eof) { m_eof = eof; }
    void compileFilter();

    TDataSetState m_state = dsInactive;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_appendMode = false;
    bool m_defaultFields = true;
    bool m_autoCalcFields = true;
    bool m_filtered = false;
    bool m_inFilterState = false;
    int m_calcFieldCount = 0;
    int m_disableCount = 0;
    TDataSetState m_disableState = dsInactive;
    /// What waking controls are told: a layout change when the dataset closed or its fields
    /// were rebuilt meanwhile, else a data change.
    TDataEvent m_enableEvent = deDataSetChange;
    TFields m_fields;
    TFieldDefs m_fieldDefs;
    std::vector<Variant> m_editBuffer;
    std::vector<Variant> m_calcBuffer;
    const Variant *m_readOverride = nullptr;
    std::vector<TDataSource *> m_dataSources;
    QString m_filterText;
    TFilterOptions m_filterOptions;
    std::shared_ptr<FilterExpression> m_filterExpr;
};
