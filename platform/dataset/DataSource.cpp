/*
 * Carries dataset events through a data source to its attached links, which pass them on to
 * controls and detail datasets. The source keeps its own copy of the dataset's state, and links
 * derive their active and editing flags from that copy, so the source must be updated before they
 * are told. Events other than state changes stop at an inactive source or link. Field links answer
 * by reloading their control, master links by telling the detail to follow.
 */
#include "platform/dataset/DataSource.h"

#include "platform/core/ScopeGuards.h"

using namespace dataset_messages;

TDataSource::TDataSource(QObject *AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource()
{
    // Loops over a copy because SetDataSource(nullptr) calls back into RemoveDataLink, which
    // erases from m_links.
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        link->SetDataSource(nullptr);
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
    m_dataSet = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Checked before the old dataset is let go, so a refused assignment leaves the source attached
    // as it was.
    if (dataSet && dataSet->IsLinkedTo(this))
        throw EDatabaseError(SCircularDataLink);
    if (m_dataSet) {
        m_dataSet->RemoveDataSource(this);
        RemoveFreeNotification(m_dataSet);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->AddDataSource(this);
        m_dataSet->FreeNotification(this);
    }
    updateState();
}

void TDataSource::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_dataSet) {
        m_dataSet->RemoveDataSource(this);
        // Cleared before updateState, which then computes dsInactive without asking the departing
        // dataset for its state.
        m_dataSet = nullptr;
        updateState();
    }
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateState();
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_dataSet && m_dataSet->State() == dsBrowse)
        m_dataSet->Edit();
}

// Climbs from this source's dataset to that dataset's own source, and so on up the masters. If
// this source shows A and A's source shows B, both A and B give true. The climb ends at a missing
// source or dataset.
bool TDataSource::IsLinkedTo(TDataSet *dataSet) const
{
    for (TDataSource *s = const_cast<TDataSource *>(this); s && s->DataSet();
         s = s->DataSet()->GetDataSource()) {
        if (s->DataSet() == dataSet)
            return true;
    }
    return false;
}

void TDataSource::updateState()
{
    TDataSetState state = m_dataSet && m_enabled ? m_dataSet->State() : dsInactive;
    // An opening dataset counts as inactive, so links turn active only once it has left that
    // state.
    if (state == dsOpening)
        state = dsInactive;
    if (state == m_state)
        return;
    // Stored before the links are told, since each of them reads State() to work out its own
    // flags.
    m_state = state;
    notifyLinks(deUpdateState, nullptr);
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, const void *info)
{
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (m_state == dsInactive)
        return;
    // Links go first, so OnDataChange runs after the controls have had the event.
    notifyLinks(event, info);
    if ((event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
         event == deDataSetScroll || event == deLayoutChange) &&
        OnDataChange) {
        // Only deFieldChange carries a field in info; for the other events the handler gets
        // nullptr.
        TField *field =
            event == deFieldChange ? static_cast<TField *>(const_cast<void *>(info)) : nullptr;
        OnDataChange(this, field);
    } else if (event == deUpdateRecord && OnUpdateData) {
        OnUpdateData(this);
    }
}

void TDataSource::notifyLinks(TDataEvent event, const void *info)
{
    // Works on a copy because a callback may attach or detach links, which changes m_links.
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        link->DataEvent(event, info);
}

void TDataSource::AddDataLink(TDataLink *link)
{
    m_links.push_back(link);
}

void TDataSource::RemoveDataLink(TDataLink *link)
{
    std::erase(m_links, link);
}

// ---------------------------------------------------------------- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddDataLink(this);
    updateState();
}

TDataSet *TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool v)
{
    if (v == m_readOnly)
        return;
    m_readOnly = v;
    updateState();
}

int TDataLink::RecordCount() const
{
    return m_active && DataSet() && !DataSet()->IsEmpty() ? 1 : 0;
}

// Closing during an edit clears m_editing first, so only ActiveChanged is called. Going straight
// from inactive to insert calls ActiveChanged and then EditingChanged.
void TDataLink::updateState()
{
    const TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    const bool active = state != dsInactive;
    const bool editing = !m_readOnly && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (active != m_active) {
        m_active = active;
        if (!active)
            m_editing = false;
        ActiveChanged();
    }
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    // The flag is refreshed by the state event that the dataset's Edit sends back through the
    // source, not set here.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // While set, DataEvent holds back RecordChanged, so the link's own write to the field does not
    // reload the control halfway.
    const th::ValueRollback<bool> updating(m_updating, true);
    UpdateData();
}

void TDataLink::DataEvent(TDataEvent event, const void *info)
{
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(event == deFieldChange ? static_cast<TField *>(const_cast<void *>(info))
                                                 : nullptr);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(info ? *static_cast<const int *>(info) : 0);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(static_cast<TField **>(const_cast<void *>(info)));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- TFieldDataLink

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    updateField();
}

// Without an active dataset or a field name the field becomes nullptr, and the control is still
// told to reload.
void TFieldDataLink::updateField()
{
    TField *field = nullptr;
    if (Active() && !m_fieldName.isEmpty() && DataSet())
        field = DataSet()->FindField(m_fieldName);
    // Always reload: a dataset that rebuilt its fields (closed and opened on another record)
    // may have put the new field where the old one was, so an equal pointer says nothing.
    m_field = field;
    Reset();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly() && m_field && m_field->CanModify();
}

void TFieldDataLink::Reset()
{
    // Reloading drops the mark of unwritten text, so a later UpdateRecord writes nothing until
    // SetModified is called again.
    m_modified = false;
    if (OnDataChange)
        OnDataChange(m_control);
}

void TFieldDataLink::ActiveChanged()
{
    // The field is looked up first, so OnDataChange fires before OnActiveChange and both see the
    // new field.
    updateField();
    if (OnActiveChange)
        OnActiveChange(m_control);
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange(m_control);
}

void TFieldDataLink::LayoutChanged()
{
    updateField();
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // A null field stands for the whole record; a change to some other field is ignored.
    if (!field || field == m_field)
        Reset();
}

void TFieldDataLink::UpdateData()
{
    if (m_modified) {
        if (m_field && OnUpdateData)
            OnUpdateData(m_control);
        // Cleared only after the handler returns: if it throws, the text still counts as
        // unwritten.
        m_modified = false;
    }
}

// Clearing the caller's pointer marks the request as taken, so links told afterwards no longer
// match and one control gets the focus.
void TFieldDataLink::FocusControl(TField **field)
{
    if (field && *field && *field == m_field && m_control) {
        if (m_control->isWidgetType())
            QMetaObject::invokeMethod(m_control, "setFocus");
        *field = nullptr;
    }
}

// ---------------------------------------------------------------- TMasterDataLink

void TMasterDataLink::SetFieldNames(const QString &names)
{
    m_fieldNames = names;
    resolveFields();
}

// Forgetting the last values along with the fields makes the next RecordChanged count as a change,
// whatever the record holds.
void TMasterDataLink::resolveFields()
{
    m_fields.clear();
    m_lastValues.clear();
    if (Active() && DataSet())
        for (const QString &n : SplitFieldNames(m_fieldNames))
            m_fields.push_back(DataSet()->FieldByName(n));
}

void TMasterDataLink::ActiveChanged()
{
    if (Active()) {
        resolveFields();
        if (OnMasterChange)
            OnMasterChange();
    } else {
        m_fields.clear();
        m_lastValues.clear();
        if (OnMasterDisable)
            OnMasterDisable();
    }
}

void TMasterDataLink::CheckBrowseMode()
{
    if (m_detail && m_detail->Active())
        m_detail->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged()
{
    // The layout event may mean new field objects, so the pointers are looked up again before
    // RecordChanged reads through them.
    resolveFields();
    RecordChanged(nullptr);
}

// Calls the detail only when it may have to follow. With master fields "A;B" last seen as 1 and 2,
// a scroll to another record holding 1 and 2 is skipped, while 1 and 3 calls OnMasterChange. A
// change to one named master field calls it without comparing, and with no master fields every
// whole-record event does.
void TMasterDataLink::RecordChanged(TField *field)
{
    if (field && std::find(m_fields.begin(), m_fields.end(), field) == m_fields.end())
        return;
    if (!OnMasterChange || !DataSet())
        return;
    // A master in insert state has no key yet; the detail follows once it posts.
    std::vector<Variant> values;
    values.reserve(m_fields.size());
    for (TField *f : m_fields)
        values.push_back(f->Value());
    if (field == nullptr && values == m_lastValues && !m_lastValues.empty())
        return;
    // Saved before the callback, so a whole-record event raised from within it finds equal values
    // and stops.
    m_lastValues = std::move(values);
    OnMasterChange();
}
