/*
 * Carries the state machine of a dataset: opening, field binding, moving, editing, searching and
 * filtering over rows that a descendant supplies through the Internal virtuals. An operation that
 * moves the cursor first calls CheckBrowseMode to settle a pending edit, then lets the virtual do
 * the move, refreshes the bof/eof flags and calculated fields, and sends a DataEvent to the linked
 * data sources. Field reads end in FieldValueRef, which chooses between m_calcBuffer,
 * m_readOverride, m_editBuffer, a key buffer and the cursor's row by field kind and m_state.
 * Changing m_state or m_readOverride for a moment therefore changes what fields return, and
 * filtering, calculating and reading other rows are built on that. Edits are made in m_editBuffer
 * and reach the descendant only when Post calls InternalPost.
 */
#include "platform/dataset/DataSet.h"

#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/FilterExpression.h"

using namespace dataset_messages;

namespace {

// In these two states data fields are read from and written to m_editBuffer; dsSetKey is left out
// because it works on a key buffer.
bool isEditState(TDataSetState s)
{
    return s == dsEdit || s == dsInsert;
}

} // namespace

TDataSet::TDataSet(QObject *AOwner) : TComponent(AOwner), m_fieldDefs(this) {}

TDataSet::~TDataSet()
{
    // Holders of a QPointer<TDataSet> are told while this is still a dataset.
    notifyRemoval();
    // Descendants close in their own destructors; here only the links and fields are let go.
    for (TDataSource *source : std::vector<TDataSource *>(m_dataSources))
        source->SetDataSet(nullptr);
    // The loop runs over a copy of the list. Dynamic fields are deleted, while the others are only
    // detached.
    for (TField *f : std::vector<TField *>(m_fields.begin(), m_fields.end())) {
        f->m_dataSet = nullptr;
        if (f->IsDynamic())
            delete f;
    }
    m_fields.Clear();
}

// ---------------------------------------------------------------- open and close

void TDataSet::SetActive(bool value)
{
    // Opening an open dataset or closing a closed one runs no hooks and sends no events.
    if (value == Active())
        return;
    if (value) {
        DoBeforeOpen();
        // DoBeforeOpen has already run while the dataset was inactive, so an exception from it
        // needs no unwinding.
        SetState(dsOpening);
        {
            // A failed open leaves the dataset closed; the failure to open is the one reported.
            th::ScopeGuard markInactive([this] {
                m_state = dsInactive;
                DataEvent(deUpdateState);
            });
            // Declared after markInactive and so unwound before it: the cursor is closed and the
            // dynamic fields are destroyed while the state is still dsOpening, and then the
            // sources hear that the dataset is inactive.
            th::ScopeGuard dropCursor([this] { CloseCursor(); });
            OpenCursor();
            dropCursor.dismiss();
            markInactive.dismiss();
        }
        SetState(dsBrowse);
        // InternalFirst leaves the cursor before the first row and InternalNextRecord steps onto
        // it. When that step fails there are no rows, and bof and eof are both true.
        InternalFirst();
        const bool got = InternalNextRecord();
        m_bof = true;
        m_eof = !got;
        CalculateFields();
        DataEvent(deDataSetChange);
        DoAfterOpen();
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        DoBeforeClose();
        // An edit still pending after DoBeforeClose is dropped, not posted.
        m_editBuffer.clear();
        // The state changes before the cursor closes, so a control that reacts to the event reads
        // nulls from FieldValueRef and does not touch rows about to go away.
        SetState(dsInactive);
        CloseCursor();
        m_bof = m_eof = true;
        DoAfterClose();
    }
}

// The order matters: BindFields matches fields against m_fieldDefs, which must be filled when
// InternalOpen returns, and OpenCursorComplete can count on bound fields.
void TDataSet::OpenCursor()
{
    InternalOpen();
    BindFields();
    OpenCursorComplete();
}

// Also runs when OpenCursor threw part of the way through, so InternalClose has to cope with a
// cursor that was only partly opened.
void TDataSet::CloseCursor()
{
    InternalClose();
    DestroyFields();
}

void TDataSet::InitFieldDefs()
{
    // With an open cursor the fields are already bound to definitions by index, so the definitions
    // are left as they are.
    if (IsCursorOpen())
        return;
    InternalInitFieldDefs();
    m_fieldDefs.SetUpdated(true);
}

void TDataSet::CreateFields()
{
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        const TFieldDef &def = m_fieldDefs[i];
        // A name that already has a field is skipped, whatever the kind of that field, so
        // definitions A, B, A give two fields.
        if (m_fields.FindField(def.Name))
            continue;
        TField *f = def.CreateField(this, this);
        f->SetDynamic(true);
    }
}

void TDataSet::DestroyFields()
{
    // Remove changes m_fields, hence the copy.
    for (TField *f : std::vector<TField *>(m_fields.begin(), m_fields.end())) {
        if (f->IsDynamic()) {
            m_fields.Remove(f);
            // The field is off the list and detached before deletion, so its destructor finds no
            // dataset.
            f->m_dataSet = nullptr;
            delete f;
        }
    }
    m_calcBuffer.clear();
}

// Gives each field the slot its value is read from. A data field gets the index of its definition,
// which is also its place in a row of values; the other kinds are numbered separately from 0 and
// index m_calcBuffer.
void TDataSet::BindFields()
{
    bool anyData = false;
    for (TField *f : m_fields)
        if (f->FieldKind() == fkData)
            anyData = true;
    // A single data field present before opening is enough to stop the creation of default fields;
    // calculated or lookup fields alone do not stop it.
    m_defaultFields = !anyData;
    if (m_defaultFields)
        CreateFields();
    int calcIndex = 0;
    // Default fields stand in the order of their definitions, so the next definition is tried
    // first. While every field before matched its place, a match there is the first definition
    // of that name (an earlier one of the same name would have made a duplicate field).
    int dataIndex = 0;
    bool inOrder = true;
    for (TField *f : m_fields) {
        if (f->FieldKind() == fkData) {
            int i = dataIndex++;
            // Once a field is out of place, inOrder stays false and the rest are looked up by
            // name. With definitions A, B, C and fields A, C, the first matches at 0; the second
            // tries 1, finds B, and IndexOf then gives 2.
            inOrder = inOrder && i < m_fieldDefs.Count() && !f->FieldName().isEmpty() &&
                      SameFieldName(m_fieldDefs[i].Name, f->FieldName());
            if (!inOrder)
                i = m_fieldDefs.IndexOf(f->FieldName());
            // A data field without a definition makes the whole open fail, and SetActive then
            // closes the cursor again.
            if (i < 0)
                throw EDatabaseError(SFieldNotFound.arg(f->FieldName()));
            TFieldDef &def = m_fieldDefs[i];
            CheckFieldCompatibility(f, def);
            f->SetValueIndex(i);
            // A definition without a number of its own gets its one-based place: index 2 with
            // FieldNo 0 gives 3.
            f->SetFieldNo(def.FieldNo > 0 ? def.FieldNo : i + 1);
            // An origin already set on the field wins over the one in the definition.
            if (f->Origin().isEmpty())
                f->SetOrigin(def.Origin);
        } else {
            f->SetValueIndex(calcIndex++);
            f->SetFieldNo(0);
        }
    }
    m_calcFieldCount = calcIndex;
    // Sized only after the loop has counted the fields that are not data; those fields index it
    // directly.
    m_calcBuffer.assign(size_t(calcIndex), Variant::null());
}

void TDataSet::CheckFieldCompatibility(TField *field, TFieldDef &fieldDef)
{
    // Types that can stand in for each other share a number. A type not listed gets 100 plus its
    // own value, so it matches only itself.
    auto family = [](TFieldType t) {
        switch (t) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
        case ftGuid:
            return 1;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftShortint:
        case ftByte:
            return 2;
        case ftLargeint:
        case ftLongWord:
            return 3;
        case ftFloat:
        case ftExtended:
        case ftSingle:
            return 4;
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            return 5;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
        case ftOraTimeStamp:
        case ftTimeStampOffset:
            return 6;
        case ftBoolean:
            return 7;
        case ftMemo:
        case ftWideMemo:
        case ftFmtMemo:
        case ftOraClob:
            return 8;
        default:
            return 100 + int(t);
        }
    };
    const int ff = family(field->DataType()), df = family(fieldDef.DataType);
    // ff is the field's family and df the definition's, and the pairs are not all symmetric. An
    // ftInteger field over ftLargeint passes (2 and 3), and an ftBCD field over ftInteger passes
    // (5 and 2), but an ftInteger field over ftBCD fails.
    const bool compatible = ff == df || (ff == 2 && df == 3) || (ff == 3 && df == 2) ||
                            (ff == 5 && (df == 2 || df == 3)) || (ff == 1 && df == 8) ||
                            (ff == 8 && df == 1) || (ff == 4 && df == 5) || (ff == 5 && df == 4) ||
                            field->DataType() == ftUnknown;
    if (!compatible)
        throw EDatabaseError(SFieldTypeMismatch.arg(field->FieldName(),
                                                    FieldTypeName(field->DataType()),
                                                    FieldTypeName(fieldDef.DataType)));
    // The size has to match exactly: a field of size 20 is refused over a definition of size 30 as
    // well as one of 10. A text field over a memo definition is family 8 and skips this check.
    if ((field->DataType() == ftString || field->DataType() == ftFixedChar ||
         field->DataType() == ftWideString) &&
        df == 1 && fieldDef.Size != field->Size())
        throw EDatabaseError(
            SFieldSizeMismatch.arg(field->FieldName()).arg(field->Size()).arg(fieldDef.Size));
}

void TDataSet::AddField(TField *field)
{
    // Fields without a name are let through, so several can be present at once. The check comes
    // before the list is changed.
    if (m_fields.FindField(field->FieldName()) && !field->FieldName().isEmpty())
        throw EDatabaseError(SDuplicateFieldName.arg(field->FieldName()));
    m_fields.Add(field);
    field->m_dataSet = this;
}

// Only detaches the field; deleting it is left to the caller.
void TDataSet::RemoveField(TField *field)
{
    m_fields.Remove(field);
    field->m_dataSet = nullptr;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const
{
    if (Active())
        throw EDatabaseError(SDataSetOpen);
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = m_fields.FindField(name);
    // Never returns nullptr, so callers can use the result directly. The message starts with the
    // dataset's object name when it has one.
    if (!f)
        throw EDatabaseError(
            (objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ")) +
            SFieldNotFound.arg(name));
    return f;
}

// ---------------------------------------------------------------- state and events

void TDataSet::SetState(TDataSetState value)
{
    // Setting the current state again keeps m_modified and sends nothing.
    if (m_state == value)
        return;
    m_state = value;
    // Each real change of state starts with an unmodified record. CalculateFields and
    // RecordPassesFilter assign m_state directly through a rollback, so they neither lose this
    // flag nor send events.
    m_modified = false;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, const void *info)
{
    // This part runs even while controls are disabled, so m_modified and OnChange do not depend on
    // DisableControls.
    if (event == deFieldChange) {
        auto *field = static_cast<TField *>(const_cast<void *>(info));
        if (field && field->FieldKind() == fkData && isEditState(m_state)) {
            m_modified = true;
            if (m_autoCalcFields && m_calcFieldCount > 0)
                CalculateFields();
        }
        if (field && field->OnChange)
            field->OnChange(field);
    }
    if (m_disableCount > 0) {
        // Closed, or fields rebuilt, while the controls slept: their links must find their
        // fields again when the controls wake, not merely refresh what they hold.
        if ((event == deUpdateState && m_state == dsInactive) || event == deLayoutChange)
            m_enableEvent = deLayoutChange;
        // Events are dropped here, not queued; EnableControls sends a summary later.
        // deUpdateRecord is dropped too, so a Post in this time takes the edit buffer as it
        // stands.
        return;
    }
    // A source may attach or detach while it handles the event, so the loop runs over a copy.
    for (TDataSource *source : std::vector<TDataSource *>(m_dataSources))
        source->DataEvent(event, info);
}

void TDataSet::DisableControls()
{
    // Only the outermost call records the state and resets the wake-up event; nested calls just
    // count.
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = deDataSetChange;
    }
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    // After two calls of DisableControls the first EnableControls stays silent and the second one
    // reports.
    if (--m_disableCount == 0) {
        if (m_disableState != m_state)
            DataEvent(deUpdateState);
        // A dataset closed and reopened meanwhile ends in the state it began in, so no
        // deUpdateState is sent, but DataEvent has left deLayoutChange here and the links are
        // rebuilt. If it was inactive at either end, only the state event goes out.
        if (m_disableState != dsInactive && m_state != dsInactive)
            DataEvent(m_enableEvent);
    }
}

void TDataSet::AddDataSource(TDataSource *source)
{
    m_dataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    std::erase(m_dataSources, source);
}

// Climbs from this dataset to its master and on to that master's own master. If items follow a
// source over orders, and orders one over customers, items are linked to both sources.
bool TDataSet::IsLinkedTo(TDataSource *source) const
{
    for (TDataSource *s = GetDataSource(); s;
         s = s->DataSet() ? s->DataSet()->GetDataSource() : nullptr) {
        if (s == source)
            return true;
        if (!s->DataSet())
            break;
    }
    return false;
}

// ---------------------------------------------------------------- field values

const Variant &TDataSet::FieldValueRef(const TField *field) const
{
    // The function returns a reference, so the null it hands out has to outlive the call.
    static const Variant nullValue = Variant::null();
    const int idx = field->ValueIndex();
    if (idx < 0)
        return nullValue;
    // Calculated and lookup values come from m_calcBuffer even under a read override, so whoever
    // shows another row must call CalculateFields for it.
    if (field->FieldKind() != fkData)
        return size_t(idx) < m_calcBuffer.size() ? m_calcBuffer[size_t(idx)] : nullValue;
    // The override goes before the state, so a pending edit does not hide the row being shown. The
    // index is not checked: the row must have a value for every data field.
    if (m_readOverride)
        return m_readOverride[idx];
    switch (m_state) {
    case dsEdit:
    case dsInsert:
        return size_t(idx) < m_editBuffer.size() ? m_editBuffer[size_t(idx)] : nullValue;
    case dsSetKey:
        return m_keyBuffer && size_t(idx) < m_keyBuffer->size() ? (*m_keyBuffer)[size_t(idx)]
                                                                : nullValue;
    case dsInactive:
    case dsOpening:
        return nullValue;
    default: {
        const Variant *values = ActiveValues();
        return values ? values[idx] : nullValue;
    }
    }
}

void TDataSet::SetFieldValue(TField *field, const Variant &value)
{
    const int idx = field->ValueIndex();
    if (field->FieldKind() != fkData) {
        // Fields that are not data can also be written while calculating, editing or filtering.
        if (m_state != dsCalcFields && m_state != dsInternalCalc && !isEditState(m_state) &&
            m_state != dsFilter)
            throw EDatabaseError(SNotEditing);
        // The value is stored without a deFieldChange, so writing such a field neither marks the
        // record as modified nor fires OnChange.
        if (idx >= 0 && size_t(idx) < m_calcBuffer.size())
            m_calcBuffer[size_t(idx)] =
                value.isUnassigned() ? Variant::null() : field->Coerce(value);
        return;
    }
    if (m_state == dsSetKey) {
        // A key buffer can be readable without being writable. Field ReadOnly is not asked here,
        // so a read-only field can still be given a search value.
        if (!m_writableKeyBuffer)
            throw EDatabaseError(SNotEditing);
        (*m_writableKeyBuffer)[size_t(idx)] =
            value.isNull() ? Variant::null() : field->Coerce(value);
        DataEvent(deFieldChange, field);
        return;
    }
    if (!isEditState(m_state))
        throw EDatabaseError(SNotEditing);
    if (field->ReadOnly())
        throw EDatabaseError(SFieldReadOnly.arg(field->DisplayName()));
    // Coercion comes before the slot is touched, so a value that cannot be converted leaves the
    // buffer unchanged.
    Variant coerced = value.isNull() ? Variant::null() : field->Coerce(value);
    Variant &slot = m_editBuffer[size_t(idx)];
    if (field->OnValidate) {
        // A value the handler refuses does not stay in the buffer.
        th::ScopeGuard refuse([&slot, previous = slot] { slot = previous; });
        // The value is stored before validation so that the handler sees it through the field. The
        // slot refers into m_editBuffer, so the handler must leave the edit open.
        slot = coerced;
        field->OnValidate(field);
        refuse.dismiss();
    } else {
        slot = std::move(coerced);
    }
    DataEvent(deFieldChange, field);
}

Variant TDataSet::GetOldValue(const TField *field) const
{
    if (field->FieldKind() != fkData)
        return FieldValueRef(field);
    const Variant *values = ActiveValues();
    // A new row has no stored values, so its old values are null. In dsEdit the stored row is
    // read, not the edit buffer.
    if (m_state == dsInsert || !values)
        return Variant::null();
    return values[field->ValueIndex()];
}

Variant TDataSet::GetNewValue(const TField *field) const
{
    if (isEditState(m_state)) {
        const Variant &v = FieldValueRef(field);
        if (m_state == dsEdit) {
            const Variant *values = ActiveValues();
            // An unchanged field gives an unassigned value, which differs from null: null means
            // the field was cleared. The kind is compared too, so a value that compares equal but
            // has another kind counts as a change.
            if (values && field->FieldKind() == fkData && values[field->ValueIndex()] == v &&
                values[field->ValueIndex()].kind() == v.kind())
                return Variant();
        }
        return v;
    }
    return FieldValueRef(field);
}

void TDataSet::SetNewValue(TField *field, const Variant &value)
{
    SetFieldValue(field, value);
}

Variant TDataSet::GetCurValue(const TField *) const
{
    // Unassigned says that no current value is known; a descendant that has one overrides this.
    return Variant();
}

void TDataSet::WithValues(const Variant *values, const std::function<void()> &body)
{
    // Only data fields follow the given row; calculated fields keep their present values. The row
    // must stay alive until the body returns.
    const th::ValueRollback<const Variant *> restore(m_readOverride, values);
    body();
}

bool TDataSet::WithRecord(int recNo, const std::function<void()> &body)
{
    const Variant *values = RecordValuesAt(recNo);
    // Without a row at that number the body does not run and the caller gets false.
    if (!values)
        return false;
    // For the current row during an edit the body sees the edit buffer, with changes not yet
    // posted. Outside an edit, calculated fields still send the current row through the
    // recalculation below.
    if (recNo == RecNo() && (isEditState(m_state) || m_calcFieldCount == 0)) {
        body();
        return true;
    }
    if (m_calcFieldCount == 0) {
        WithValues(values, body);
        return true;
    }
    std::vector<Variant> savedCalc = m_calcBuffer;
    const Variant *saved = m_readOverride;
    m_readOverride = values;
    // Puts back both the override and the calculated values, also when the calculation or the body
    // throws.
    const th::ScopeGuard restore([&] {
        m_readOverride = saved;
        m_calcBuffer.swap(savedCalc);
    });
    CalculateFields();
    body();
    return true;
}

const Variant *TDataSet::RecordValuesAt(int) const
{
    return nullptr;
}

void TDataSet::CalculateFields()
{
    if (m_calcFieldCount == 0)
        return;
    // In this state SetFieldValue accepts calculated fields and refuses data fields, so a
    // calculation cannot alter the record.
    const th::ValueRollback<TDataSetState> restore(m_state, dsCalcFields);
    // Cleared first, so a field that the handler leaves alone does not keep the value of the
    // previous row.
    for (Variant &v : m_calcBuffer)
        v = Variant::null();
    // Lookups are filled in field order; one keyed on another lookup sees its value only if that
    // other field comes earlier. With a missing or closed lookup dataset the value stays null.
    for (TField *f : m_fields) {
        if (f->FieldKind() != fkLookup || !f->LookupDataSet() || !f->LookupDataSet()->Active())
            continue;
        TVariantArray keys;
        bool anyNull = false;
        for (TField *k : FieldList(f->KeyFields())) {
            keys.push_back(k->Value());
            anyNull = anyNull || k->IsNull();
        }
        // KeyMatches treats two nulls as equal, so a null key would find a row whose key is null.
        // Such a lookup is skipped and gives null.
        if (!anyNull && !keys.empty())
            m_calcBuffer[size_t(f->ValueIndex())] =
                f->LookupDataSet()->Lookup(f->LookupKeyFields(), keys, f->LookupResultField());
    }
    // Runs last, so the handler can use the lookup values and overwrite them.
    DoOnCalcFields();
}

// ---------------------------------------------------------------- moving

int TDataSet::RecNo() const
{
    if (!Active())
        return 0;
    // A new row has no number until it is posted.
    if (m_state == dsInsert)
        return 0;
    return GetRecNo();
}

void TDataSet::SetRecNo(int value)
{
    CheckBrowseMode();
    // Compared only after CheckBrowseMode, because posting a pending edit can move the current
    // row.
    if (value == RecNo())
        return;
    DoBeforeScroll();
    InternalSetRecNo(value);
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::InternalSetRecNo(int recNo)
{
    // Walks from the start, since the base class has no direct access: number 3 takes three steps,
    // and a number past the end stops when no next row is found.
    InternalFirst();
    for (int i = 0; i < recNo; ++i)
        if (!InternalNextRecord())
            break;
}

int TDataSet::RecordCount() const
{
    CheckActive();
    return GetRecordCount();
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalFirst();
    const bool got = InternalNextRecord();
    m_bof = true;
    m_eof = !got;
    CalculateFields();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // The mirror of First: the cursor goes behind the last row and steps back onto it.
    InternalLast();
    const bool got = InternalPriorRecord();
    m_eof = true;
    m_bof = !got;
    CalculateFields();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    DoBeforeScroll();
    // A move towards an end already flagged returns 0, although DoBeforeScroll has run by then.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        // Reaching the last row does not set eof; only a step that fails does. From row 8 of 10,
        // MoveBy(5) takes two steps, fails on the third, sets eof and returns 2.
        m_bof = false;
        m_eof = false;
        while (distance > 0) {
            if (!InternalNextRecord()) {
                m_eof = true;
                break;
            }
            --distance;
            ++moved;
        }
        while (distance < 0) {
            if (!InternalPriorRecord()) {
                m_bof = true;
                break;
            }
            ++distance;
            --moved;
        }
        if (ActiveValues() == nullptr)
            m_bof = m_eof = true;
        CalculateFields();
        // The signed number of steps travels by address and is valid only during the event.
        DataEvent(deDataSetScroll, &moved);
        DoAfterScroll();
    }
    return moved;
}

// Used after moves other than First, Last and MoveBy. The flags then only say whether there is a
// row: landing on the first row does not set bof.
void TDataSet::ResyncCursorFlags()
{
    const bool has = ActiveValues() != nullptr;
    m_bof = !has;
    m_eof = !has;
    CalculateFields();
}

void TDataSet::Resync()
{
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    InternalRefresh();
    Resync();
    DoAfterRefresh();
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    // With no current row, or on a new one, the bookmark is empty, and GotoBookmark ignores an
    // empty bookmark.
    if (!Active() || ActiveValues() == nullptr || m_state == dsInsert)
        return {};
    return InternalGetBookmark();
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    if (bookmark.isEmpty())
        return;
    CheckBrowseMode();
    // Checked before DoBeforeScroll, so a bookmark that is no longer valid leaves the cursor where
    // it was.
    if (!BookmarkValid(bookmark))
        throw EDatabaseError(SBookmarkNotFound);
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::InternalGotoBookmark(const TBookmark &)
{
    throw EDatabaseError(SBookmarkNotFound);
}

// Bookmarks are off by default: a descendant has to override both this and InternalGotoBookmark
// before GotoBookmark can succeed.
bool TDataSet::BookmarkValid(const TBookmark &) const
{
    return false;
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    // An empty bookmark sorts before any other, and two empty ones are equal.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- editing

void TDataSet::checkOperation(const std::function<void()> &operation, TDataSetErrorEvent &event)
{
    // An action other than daFail and daAbort runs the operation again, so it must be repeatable
    // after a failure. Without a handler the action stays daFail and the same exception goes on.
    // Exceptions that are not EDatabaseError skip the handler.
    for (;;) {
        try {
            operation();
            return;
        } catch (EDatabaseError &e) {
            TDataAction action = daFail;
            if (event)
                event(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void TDataSet::InternalInitRecord(std::vector<Variant> &buffer)
{
    buffer.assign(size_t(DataFieldCount()), Variant::null());
}

void TDataSet::Edit()
{
    if (isEditState(m_state))
        return;
    CheckActive();
    // Editing an empty dataset starts a new row.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(SDataSetReadOnly);
    DoBeforeEdit();
    checkOperation([this] { InternalEdit(); }, OnEditError);
    // Copied after InternalEdit, so the buffer takes the row as that call leaves it. If the call
    // fails, the dataset is still browsing.
    const Variant *values = ActiveValues();
    m_editBuffer.assign(values, values + DataFieldCount());
    // The buffer is filled before the state changes, because controls told of dsEdit read their
    // values from it.
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::beginInsertAppend()
{
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(SDataSetReadOnly);
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::endInsertAppend()
{
    InternalInitRecord(m_editBuffer);
    SetState(dsInsert);
    // If the calculation or the new-record handler throws, the insert is taken back and the
    // dataset browses again.
    th::ScopeGuard cancelInsert([this] {
        InternalCancel();
        m_editBuffer.clear();
        SetState(dsBrowse);
        ResyncCursorFlags();
        DataEvent(deDataSetChange);
    });
    CalculateFields();
    DoOnNewRecord();
    cancelInsert.dismiss();
    // Values set by the new-record handler do not count as changes, so CheckBrowseMode cancels a
    // new row nobody touched.
    m_modified = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert()
{
    CheckActive();
    beginInsertAppend();
    // Set only after beginInsertAppend, which may post a pending row; that post still has to see
    // the mode its own insert began with.
    m_appendMode = false;
    InternalInsert();
    endInsertAppend();
}

void TDataSet::Append()
{
    CheckActive();
    beginInsertAppend();
    m_appendMode = true;
    InternalInsert();
    endInsertAppend();
}

void TDataSet::checkRequiredFields()
{
    for (TField *f : m_fields) {
        // A text of blanks is as missing as a null one.
        const bool blank =
            f->IsNull() || ((f->DataType() == ftString || f->DataType() == ftFixedChar ||
                             f->DataType() == ftWideString) &&
                            f->AsString().trimmed().isEmpty());
        // Read-only fields are exempt, since SetFieldValue would refuse a value for them. The
        // check stops at the first missing field and focuses it.
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && blank) {
            f->FocusControl();
            throw EDatabaseError(SFieldRequired.arg(f->DisplayName()));
        }
    }
}

void TDataSet::UpdateRecord()
{
    if (!isEditState(m_state))
        throw EDatabaseError(SNotEditing);
    // Asks the linked controls to write what they hold into the fields.
    DataEvent(deUpdateRecord);
}

void TDataSet::Post()
{
    if (m_state == dsSetKey) {
        // In key entry there is no record to write, so posting just ends it.
        SetState(dsBrowse);
        return;
    }
    // Comes first so that the values still held by controls are in the buffer before anything is
    // checked. It also throws when nothing is being edited.
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    checkOperation(
        [this] {
            // Being inside the operation, the check is repeated on a retry, so OnPostError can
            // fill in a missing value and ask for another try.
            checkRequiredFields();
            InternalPost();
        },
        OnPostError);
    // Reached only on success. A failed post leaves the buffer and the edit state as they were, so
    // the values can be corrected.
    m_editBuffer.clear();
    SetState(dsBrowse);
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (!isEditState(m_state) && m_state != dsSetKey)
        return;
    if (m_state == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    InternalCancel();
    // Dropping the buffer is all it takes to undo the edit: in dsBrowse the fields read the stored
    // row again.
    m_editBuffer.clear();
    SetState(dsBrowse);
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // A new row is not stored yet, so deleting it is the same as cancelling it.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError(SDataSetEmpty);
    if (!CanModify())
        throw EDatabaseError(SDataSetReadOnly);
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    checkOperation([this] { InternalDelete(); }, OnDeleteError);
    // Delete does not go through CheckBrowseMode, so changes pending in dsEdit are thrown away
    // with the row and never posted.
    m_editBuffer.clear();
    SetState(dsBrowse);
    ResyncCursorFlags();
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (isEditState(m_state)) {
        // Must precede the test of m_modified, since a control may write its text into a field
        // only now. If the Post below fails, its exception also stops the operation that called
        // this method.
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    } else if (m_state == dsSetKey) {
        SetState(dsBrowse);
    }
}

void TDataSet::SetFields(const TVariantArray &values)
{
    // Values go to the fields by position, calculated ones included; with three values and five
    // fields the last two are left alone. An unassigned value skips its field, while a null clears
    // it.
    const int n = std::min<int>(int(values.size()), m_fields.Count());
    for (int i = 0; i < n; ++i) {
        if (values[size_t(i)].isUnassigned())
            continue;
        m_fields[i]->SetValue(values[size_t(i)]);
    }
}

void TDataSet::ClearFields()
{
    if (!isEditState(m_state))
        throw EDatabaseError(SNotEditing);
    // Goes through the virtual, so a descendant's initial values are set again instead of plain
    // nulls.
    InternalInitRecord(m_editBuffer);
    DataEvent(deDataSetChange);
}

void TDataSet::InsertRecord(const TVariantArray &values)
{
    Insert();
    // If a value is refused here, the exception leaves the new row open in dsInsert for the caller
    // to finish or cancel.
    SetFields(values);
    Post();
}

void TDataSet::AppendRecord(const TVariantArray &values)
{
    Append();
    SetFields(values);
    Post();
}

// ---------------------------------------------------------------- searching

std::vector<TField *> TDataSet::FieldList(const QString &names) const
{
    std::vector<TField *> out;
    for (const QString &n : SplitFieldNames(names))
        out.push_back(FieldByName(n));
    return out;
}

bool TDataSet::KeyMatches(const Variant *values, const std::vector<TField *> &fields,
                          const TVariantArray &keys, TLocateOptions options) const
{
    const bool ci = options.testFlag(loCaseInsensitive);
    for (size_t i = 0; i < fields.size(); ++i) {
        // A field with no key value given is compared with null.
        const Variant &key = i < keys.size() ? keys[i] : Variant::null();
        const TField *f = fields[i];
        // A field that is not data is read from m_calcBuffer, so the caller must have calculated
        // the row being tested.
        const Variant &v = f->FieldKind() == fkData ? values[f->ValueIndex()] : f->Value();
        if (key.isNull() || v.isNull()) {
            if (key.isNull() != v.isNull())
                return false;
            continue;
        }
        if (const QString *s = v.stringPtr()) {
            const QString k = key.toString();
            // The partial option applies to text only: with it the key "Smi" finds "Smith",
            // without it the whole text must be equal.
            if (options.testFlag(loPartialKey)) {
                if (!s->startsWith(k, ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (s->compare(k, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0) {
                return false;
            }
            continue;
        }
        if (Variant::compare(v, key, ci) != 0)
            return false;
    }
    return true;
}

bool TDataSet::Locate(const QString &keyFields, const TVariantArray &keyValues,
                      TLocateOptions options)
{
    CheckBrowseMode();
    const std::vector<TField *> fields = FieldList(keyFields);
    const TBookmark saved = InternalGetBookmark();
    bool found = false;
    DoBeforeScroll();
    // The scan uses the internal moves, so data sources hear nothing until a match is found.
    InternalFirst();
    while (InternalNextRecord()) {
        bool match = false;
        const Variant *values = ActiveValues();
        bool needCalc = false;
        for (TField *f : fields)
            needCalc = needCalc || f->FieldKind() != fkData;
        // Calculating every row is costly, so it is done only when a key field needs it.
        if (needCalc)
            CalculateFields();
        match = KeyMatches(values, fields, keyValues, options);
        if (match) {
            found = true;
            break;
        }
    }
    if (found) {
        ResyncCursorFlags();
        DataEvent(deDataSetChange);
        DoAfterScroll();
    } else {
        // Without a match the cursor returns to its old row, and the calculated fields, which the
        // scan may have overwritten, are worked out again.
        if (!saved.isEmpty())
            InternalGotoBookmark(saved);
        CalculateFields();
    }
    return found;
}

TVariantArray TDataSet::LookupValues(const QString &keyFields, const TVariantArray &keyValues,
                                     const QString &resultFields)
{
    CheckBrowseMode();
    const std::vector<TField *> fields = FieldList(keyFields);
    const std::vector<TField *> results = FieldList(resultFields);
    // The nulls stay when no row matches; otherwise the first match supplies the values.
    TVariantArray out(results.size(), Variant::null());
    const TBookmark saved = InternalGetBookmark();
    const std::vector<Variant> savedCalc = m_calcBuffer;
    InternalFirst();
    while (InternalNextRecord()) {
        // Done for each row, because the key fields as well as the result fields may be
        // calculated.
        if (m_calcFieldCount > 0)
            CalculateFields();
        if (KeyMatches(ActiveValues(), fields, keyValues, {})) {
            for (size_t i = 0; i < results.size(); ++i)
                out[i] = results[i]->Value();
            break;
        }
    }
    if (!saved.isEmpty())
        InternalGotoBookmark(saved);
    else
        InternalFirst();
    // With the cursor back and this buffer restored, the lookup needs no event to the controls.
    m_calcBuffer = savedCalc;
    return out;
}

Variant TDataSet::Lookup(const QString &keyFields, const TVariantArray &keyValues,
                         const QString &resultField)
{
    TVariantArray v = LookupValues(keyFields, keyValues, resultField);
    return v.empty() ? Variant::null() : v.front();
}

// ---------------------------------------------------------------- filtering

bool TDataSet::HasFilter() const
{
    return m_filtered && (m_filterExpr || OnFilterRecord);
}

void TDataSet::compileFilter()
{
    // Dropped before compiling, so no expression belonging to an older text stays when the new one
    // fails. Blank text means no expression.
    m_filterExpr.reset();
    if (m_filterText.trimmed().isEmpty())
        return;
    int options = 0;
    if (m_filterOptions.testFlag(foCaseInsensitive))
        options |= FilterExpression::CaseInsensitive;
    if (m_filterOptions.testFlag(foNoPartialCompare))
        options |= FilterExpression::NoPartialCompare;
    m_filterExpr = std::make_shared<FilterExpression>(m_filterText, options);
}

void TDataSet::SetFilterText(const QString &text)
{
    m_filterText = text;
    compileFilter();
}

void TDataSet::SetFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    // If the new text does not compile, both the old text and its compiled form come back before
    // the error goes on.
    th::ScopeGuard keepPrevious([this, previous = m_filterText] {
        m_filterText = previous;
        compileFilter();
    });
    SetFilterText(text);
    keepPrevious.dismiss();
    if (m_filtered && Active()) {
        CheckBrowseMode();
        FilterChanged();
    }
}

void TDataSet::SetFiltered(bool value)
{
    if (value == m_filtered)
        return;
    // Runs before m_filtered changes, so a pending edit is posted under the old setting.
    if (Active())
        CheckBrowseMode();
    m_filtered = value;
    if (Active())
        FilterChanged();
}

void TDataSet::Refilter()
{
    // For reapplying an unchanged filter, for instance when values that OnFilterRecord depends on
    // are now different.
    if (!m_filtered || !Active())
        return;
    CheckBrowseMode();
    FilterChanged();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == m_filterOptions)
        return;
    m_filterOptions = options;
    // The options are built into the expression, so it has to be compiled again.
    compileFilter();
    if (m_filtered && Active()) {
        CheckBrowseMode();
        FilterChanged();
    }
}

bool TDataSet::RecordPassesFilter(const Variant *values)
{
    if (!m_filtered)
        return true;
    bool accept = true;
    // In dsFilter with the override set, data fields give the row under test, wherever the cursor
    // stands. Both are put back even if the filter throws.
    const th::ValueRollback<TDataSetState> restoreState(m_state, dsFilter);
    const th::ValueRollback<const Variant *> restoreOverride(m_readOverride, values);
    if (m_filterExpr) {
        // Names are resolved while rows are tested, so an unknown field raises its error from
        // here.
        accept = m_filterExpr->matches(
            [this](const QString &name) { return FieldByName(name)->Value().toQVariant(); });
    }
    // The handler sees only rows the expression accepted, so with both in place a row has to pass
    // both.
    if (accept && OnFilterRecord)
        OnFilterRecord(this, accept);
    return accept;
}
