/*
 * Keeps a grid of notes filtered by type, priority, hot flag and user role, fills in the defaults
 * of new notes and ties editing to a note's own author. SetActive checks the linked controls,
 * fills the combo, hooks the events and applies the first filter. From then on the hooked handlers
 * call the prior handler and then act, several of them by running ApplyFilter, which rebuilds the
 * whole filter from the shared FUse flags, the combo and the role dataset. The IsHooked flags
 * record what has to be unhooked later.
 */
#include "controls/zbvNotesHelper.h"

#include "controls/core/zbvNoticeRules.h"
#include "controls/core/zbvSafeHookEvents.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"

#include <QSignalBlocker>

namespace {

using DataSetSig = void(TDataSet *);
using NotifySig = void(TObject *);

const QString NoteTypeCodeField = QStringLiteral("Note_Type_Code");
const QString DescriptionField = QStringLiteral("Description");
const QString StaffCodeField = QStringLiteral("Staff_Code");
// Property of the grid, reached by name: HookEvents saves its value and DoAfterScroll then sets it
// for the current note.
const QString MemoViewOnlyProperty = QStringLiteral("MemoViewOnly");

void registerPublishedEvents()
{
    // The initialiser of a local static runs once per process, so every constructor may call this
    // function and the events are registered the first time.
    static const bool registered = [] {
        TEventProperties::Register<TzbvNotesHelper, DataSetSig>(
            QStringLiteral("InternalOnNewRecord"), &TzbvNotesHelper::InternalOnNewRecord);
        TEventProperties::Register<TzbvNotesHelper, DataSetSig>(
            QStringLiteral("InternalAfterOpen"), &TzbvNotesHelper::InternalAfterOpen);
        TEventProperties::Register<TzbvNotesHelper, DataSetSig>(
            QStringLiteral("InternalBeforeEdit"), &TzbvNotesHelper::InternalBeforeEdit);
        TEventProperties::Register<TzbvNotesHelper, DataSetSig>(
            QStringLiteral("InternalBeforeDelete"), &TzbvNotesHelper::InternalBeforeDelete);
        TEventProperties::Register<TzbvNotesHelper, DataSetSig>(
            QStringLiteral("InternalAfterScroll"), &TzbvNotesHelper::InternalAfterScroll);
        TEventProperties::Register<TzbvNotesHelper, NotifySig>(QStringLiteral("InternalOnChange"),
                                                               &TzbvNotesHelper::InternalOnChange);
        TEventProperties::Register<TzbvNotesHelper, NotifySig>(
            QStringLiteral("InternalPriorityOnClick"), &TzbvNotesHelper::InternalPriorityOnClick);
        TEventProperties::Register<TzbvNotesHelper, NotifySig>(
            QStringLiteral("InternalHotOnClick"), &TzbvNotesHelper::InternalHotOnClick);
        return true;
    }();
    (void)registered;
}

// Tells whether the dataset has the column without opening it: live fields are tried first, then
// the field definitions, which are loaded for a closed dataset. A dataset whose definitions cannot
// be loaded counts as not having the column, so the caller gets false and no exception.
bool hasField(TDataSet *dataSet, const QString &name)
{
    if (!dataSet)
        return false;
    if (dataSet->FindField(name))
        return true;
    // A closed dataset without persistent fields still knows its columns from its definitions.
    if (!dataSet->Active()) {
        try {
            dataSet->InitFieldDefs();
        } catch (const std::exception &) {
            return false;
        }
    }
    return dataSet->FieldDefs().IndexOf(name) >= 0;
}

} // namespace

TzbvNotesHelper::TzbvNotesHelper(QObject *AOwner) : TComponent(AOwner)
{
    registerPublishedEvents();
    // The handlers are kept in members because HookEvents passes their addresses to the hook
    // master; they have to be filled before anything is hooked.
    InternalOnNewRecord = [this](TDataSet *ds) { DoOnNewRecord(ds); };
    InternalAfterOpen = [this](TDataSet *ds) { DoAfterOpen(ds); };
    InternalBeforeEdit = [this](TDataSet *ds) { DoBeforeEdit(ds); };
    InternalBeforeDelete = [this](TDataSet *ds) { DoBeforeDelete(ds); };
    InternalAfterScroll = [this](TDataSet *ds) { DoAfterScroll(ds); };
    InternalOnChange = [this](TObject *sender) { DoOnChange(sender); };
    InternalPriorityOnClick = [this](TObject *sender) { DoPriorityOnClick(sender); };
    InternalHotOnClick = [this](TObject *sender) { DoHotOnClick(sender); };
}

TzbvNotesHelper::~TzbvNotesHelper()
{
    // Unhooking and disconnecting happen here while the members still exist. QObject's own
    // destructor would drop the connections later, after the members the lambdas write to are
    // gone.
    UnhookEverything();
    QObject::disconnect(m_gridGone);
    QObject::disconnect(m_comboGone);
    QObject::disconnect(m_priorityGone);
    QObject::disconnect(m_hotGone);
}

TDataSet *TzbvNotesHelper::NoteRoleDataset() const
{
    return FNoteRoleDataset.get();
}

// ---- references --------------------------------------------------------------------------------

void TzbvNotesHelper::SetNotesGrid(TDBGrid *grid)
{
    // The old grid's connection goes first; otherwise the later destruction of that grid would
    // clear the pointer to the new one and end the active state.
    QObject::disconnect(m_gridGone);
    FNotesGrid = grid;
    if (grid)
        m_gridGone = connect(grid, &QObject::destroyed, this, [this] {
            FNotesGrid = nullptr;
            FActive = false;
        });
}

void TzbvNotesHelper::SetFilterCombo(TComboBox *combo)
{
    // The hook is taken off a combo that is being replaced; setting the same combo again keeps it.
    // A replacement is hooked by HookEvents at the next activation.
    if (FFilterCombo && FilterIsHooked && FFilterCombo != combo) {
        EventHookMaster->UnhookProc<NotifySig>(this, FFilterCombo, &FFilterCombo->OnChange);
        FilterIsHooked = false;
    }
    QObject::disconnect(m_comboGone);
    FFilterCombo = combo;
    if (!combo)
        return;
    // The combo's own destruction drops its chain; only the helper's state is left to clear.
    m_comboGone = connect(combo, &QObject::destroyed, this, [this] {
        FilterIsHooked = false;
        FFilterCombo = nullptr;
        FUseFilter = false;
    });
    // Assigning a combo switches the type filter on. The list is filled here if the helper is
    // already active; otherwise SetActive fills it.
    FUseFilter = true;
    if (FTypeDataset && FActive)
        FillCombo();
}

void TzbvNotesHelper::SetPriorityCheckBox(TCheckBox *box)
{
    // Follows the same steps as SetFilterCombo: unhook a box that is being replaced, drop its
    // destruction signal, then take the new one and switch the priority filter on.
    if (FPriorityCheckBox && PriorityIsHooked && FPriorityCheckBox != box) {
        EventHookMaster->UnhookProc<NotifySig>(this, FPriorityCheckBox,
                                               &FPriorityCheckBox->OnClick);
        PriorityIsHooked = false;
    }
    QObject::disconnect(m_priorityGone);
    FPriorityCheckBox = box;
    if (!box)
        return;
    m_priorityGone = connect(box, &QObject::destroyed, this, [this] {
        PriorityIsHooked = false;
        FPriorityCheckBox = nullptr;
        FUsePriority = false;
    });
    FUsePriority = true;
}

void TzbvNotesHelper::SetHotCheckBox(TCheckBox *box)
{
    if (FHotCheckBox && HotIsHooked && FHotCheckBox != box) {
        EventHookMaster->UnhookProc<NotifySig>(this, FHotCheckBox, &FHotCheckBox->OnClick);
        HotIsHooked = false;
    }
    QObject::disconnect(m_hotGone);
    FHotCheckBox = box;
    if (!box)
        return;
    // When the box is destroyed the hot filter is switched off with it, so ApplyFilter no longer
    // asks for a state that nobody can change.
    m_hotGone = connect(box, &QObject::destroyed, this, [this] {
        HotIsHooked = false;
        FHotCheckBox = nullptr;
        FUseHot = false;
    });
    FUseHot = true;
}

void TzbvNotesHelper::SetTypeDataset(TDataSet *dataSet)
{
    FTypeDataset = dataSet;
    // Asks for Notification to be called when the dataset is destroyed, where FTypeDataset is
    // cleared.
    if (dataSet)
        dataSet->FreeNotification(this);
    if (FFilterCombo && FActive)
        FillCombo();
}

// Called while the removed component is being destroyed: its QPointer still names it here.
void TzbvNotesHelper::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove || !component)
        return;
    if (component == FDataset.data()) {
        // The dataset's events go with it; the chains are dropped by the event chaining.
        OnNewRecordIsHooked = AfterOpenIsHooked = AfterScrollIsHooked = false;
        BeforeEditIsHooked = BeforeDeleteIsHooked = false;
        FDataset = nullptr;
    }
    if (component == FTypeDataset.data()) {
        FTypeDataset = nullptr;
        // The type filter cannot work without its dataset; with the flag off, filterUsable passes
        // again.
        FUseFilter = false;
    }
}

// ---- checks ------------------------------------------------------------------------------------

TDataSet *TzbvNotesHelper::gridDataSet() const
{
    // Follows grid, data source and dataset anew at each call, so a source that was pointed at
    // another dataset is noticed at once. A missing link gives null.
    if (!FNotesGrid || !FNotesGrid->DataSource())
        return nullptr;
    return FNotesGrid->DataSource()->DataSet();
}

bool TzbvNotesHelper::gridUsable() const
{
    return gridDataSet() != nullptr;
}

bool TzbvNotesHelper::filterUsable()
{
    // A filter that is switched off counts as usable, so true does not mean that a combo exists.
    // Code that goes on to use the combo tests FUseFilter as well.
    return !FUseFilter ||
           (FFilterCombo && FTypeDataset && hasField(FTypeDataset, NoteTypeCodeField));
}

bool TzbvNotesHelper::descriptionsUsable()
{
    // Descriptions are optional: without that column the combo is still filled, from the codes
    // alone.
    return FUseFilter && FFilterCombo && FTypeDataset && hasField(FTypeDataset, DescriptionField);
}

// ---- activation --------------------------------------------------------------------------------

void TzbvNotesHelper::SetActive(bool value)
{
    if (!value) {
        FActive = false;
        return;
    }
    // The role dataset is prepared first because ApplyFilter reads it at the end. Names left empty
    // get their defaults before they are built into the SQL.
    if (FNoteSecurity) {
        if (FNoteRoleTableName.isEmpty())
            FNoteRoleTableName = QStringLiteral("NOTE_TYPE_ROLE");
        if (FUserRoleFieldName.isEmpty())
            FUserRoleFieldName = QStringLiteral("USER_ROLE");
        if (FNoteTypeFieldName.isEmpty())
            FNoteTypeFieldName = QStringLiteral("NOTE_TYPE_CODE");
        SetupNoteRoleDataset();
    }
    // HookEvents uses the grid's dataset without a null test and relies on this check.
    if (!gridUsable())
        throw Exception(notes_messages::SGridNeedsDataset);
    if (!filterUsable())
        throw Exception(notes_messages::SFilterNeedsCombo);
    if (FUseFilter) {
        FillCombo();
        // Index 0 is the entry for all types, so the search starts at 1, and a type that is not
        // found leaves all types shown. With the entries all, Progress (PR) and Phone (PH), an
        // FInitialFilterType of PH selects index 2.
        int index = 0;
        if (!FInitialFilterType.isEmpty()) {
            for (int i = 1; i < FFilterCombo->count(); ++i) {
                const QVariant itemValue = FFilterCombo->ItemValue(i);
                const QString stored =
                    itemValue.isValid() ? itemValue.toString() : FFilterCombo->itemText(i);
                if (stored == FInitialFilterType) {
                    index = i;
                    break;
                }
            }
        }
        FFilterCombo->SetItemIndex(index);
    }
    if (!priorityUsable())
        throw Exception(notes_messages::SPriorityNeedsBox);
    if (FUsePriority)
        FPriorityCheckBox->SetChecked(true);
    if (!hotUsable())
        throw Exception(notes_messages::SHotNeedsBox);
    if (FUseHot)
        FHotCheckBox->SetChecked(true);
    // Hooking comes after the combo and boxes are set, so on a first activation those settings
    // cannot reach the helper's handlers. The filter is then applied once, by the call below.
    HookEvents();
    FActive = true;
    ApplyFilter();
}

void TzbvNotesHelper::SetupNoteRoleDataset()
{
    FNoteRoleDataset.reset();
    if (FNoteRoleTableName.isEmpty())
        return;
    // Common end of every failure. The dataset is dropped and FNoteSecurity cleared before the
    // message is shown, so ApplyFilter does not meet a half-prepared role dataset.
    auto fail = [this](const QString &reason) {
        FNoteRoleDataset.reset();
        FNoteSecurity = false;
        MessageDlg(reason + notes_messages::SSecurityOff, mtError, mbOK);
    };
    if (FDatabaseName.isEmpty()) {
        fail(notes_messages::SDatabaseNameRequired);
        return;
    }
    try {
        FNoteRoleDataset = std::make_unique<TzbvSQLDataSet>();
        FNoteRoleDataset->SetDatabaseName(FDatabaseName);
        FNoteRoleDataset->SetPacketRecords(-1);
        FNoteRoleDataset->SQL().SetText(SelectAllSQL(FNoteRoleTableName));
        FNoteRoleDataset->Open();
        // The dataset is opened twice. The first query gives access to the database from which the
        // roles are read, unless FUserRole was set beforehand; the second selects the rows for the
        // user role and the master role, passed as parameters.
        TDatabase *database = FNoteRoleDataset->Database();
        if (FUserRole.isEmpty())
            MainConnectionRoles(database, FUserRole, FMasterRole);
        FNoteRoleDataset->Close();
        FNoteRoleDataset->SQL().SetText(
            RoleSelectSQL(FNoteRoleTableName, FUserRoleFieldName, FNoteTypeFieldName));
        FNoteRoleDataset->QueryParams().ParamByName(RoleParamUser).SetAsString(FUserRole);
        FNoteRoleDataset->QueryParams().ParamByName(RoleParamMaster).SetAsString(FMasterRole);
        FNoteRoleDataset->Open();
        // Sorts the rows by note type, the order in which ApplyFilter collects them.
        FNoteRoleDataset->SetIndexFieldNames(FNoteTypeFieldName);
    } catch (const Exception &e) {
        fail(e.Message());
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void TzbvNotesHelper::FillCombo()
{
    if (!FFilterCombo || !FTypeDataset)
        return;
    // The dataset must be open before its fields are fetched. The loop below moves its cursor and
    // leaves it at the end.
    FTypeDataset->Open();
    const bool descriptions = descriptionsUsable();
    QStringList items{notes_messages::SAll};
    TField *code = FTypeDataset->FieldByName(NoteTypeCodeField);
    TField *description = descriptions ? FTypeDataset->FieldByName(DescriptionField) : nullptr;
    for (FTypeDataset->First(); !FTypeDataset->Eof(); FTypeDataset->Next())
        items << NoteTypeComboItem(code->AsString(),
                                   description ? description->AsString() : QString(), descriptions);
    // Items are "display<TAB>stored value": the combo shows the first part and keeps the second.
    const QSignalBlocker blocker(FFilterCombo.data());
    // Signals stay blocked until the method returns, so clearing and refilling the list does not
    // look like a choice by the user to code connected to the combo's signals.
    FFilterCombo->Clear();
    for (const QString &item : items) {
        // For "Progress", a tab and "PR", tab is 8: the first 8 characters are shown and the text
        // from position 9, "PR", is stored. An item without a tab stores no value, and readers
        // fall back on its text.
        const int tab = item.indexOf(QLatin1Char('\t'));
        const int index = FFilterCombo->AddItem(tab < 0 ? item : item.left(tab));
        if (tab >= 0)
            FFilterCombo->SetItemValue(index, item.mid(tab + 1));
    }
}

QString TzbvNotesHelper::comboStoredValue() const
{
    if (!FFilterCombo)
        return QString();
    // The displayed text decides, and the current index is used when that text is not in the list.
    // Index 0 (all types) and -1 (nothing selected) both give an empty string, which stands for no
    // type.
    int index = FFilterCombo->findText(FFilterCombo->currentText(), Qt::MatchExactly);
    if (index < 0)
        index = FFilterCombo->currentIndex();
    if (index <= 0)
        return QString();
    const QVariant value = FFilterCombo->ItemValue(index);
    return value.isValid() ? value.toString() : FFilterCombo->itemText(index);
}

void TzbvNotesHelper::ApplyFilter()
{
    TDataSet *dataSet = gridDataSet();
    if (!dataSet)
        return;
    // The old filter is switched off and emptied first, so a return further down for an empty
    // filter text leaves all notes visible. Whatever filter the dataset had before is replaced,
    // not extended.
    dataSet->SetFiltered(false);
    dataSet->SetFilter(QString());
    TNotesFilterParts parts;
    parts.Priority = priorityUsable() && FUsePriority;
    parts.Hot = hotUsable() && FUseHot;
    if (FUseFilter && filterUsable())
        parts.TypeCode = comboStoredValue();
    if (FNoteSecurity && FNoteRoleDataset && FNoteRoleDataset->Active()) {
        // Set apart from the list of types, so that a role with no permitted types, where
        // RoleTypes stays empty, differs from security being off.
        parts.RoleSecurity = true;
        TField *type = FNoteRoleDataset->FieldByName(FNoteTypeFieldName);
        for (FNoteRoleDataset->First(); !FNoteRoleDataset->Eof(); FNoteRoleDataset->Next())
            parts.RoleTypes << type->AsString();
    }
    const QString filter = NotesFilterText(parts);
    if (filter.isEmpty())
        return;
    dataSet->SetFilter(filter);
    dataSet->SetFiltered(true);
    // Goes to the first note that passes the filter; when none does, the cursor is left alone.
    if (!dataSet->Eof())
        dataSet->First();
}

// ---- hooks -------------------------------------------------------------------------------------

void TzbvNotesHelper::HookEvents()
{
    TDataSet *dataSet = gridDataSet();
    // The grid may show another dataset than at the last activation. The old one is unhooked while
    // FDataset still points to it, before the pointer is replaced.
    if (FDataset && FDataset != dataSet)
        UnhookDataSet();
    FDataset = dataSet;
    dataSet->FreeNotification(this);
    EventHookMaster->HookProc<DataSetSig>(this, dataSet, &dataSet->OnNewRecord, QString(),
                                          &InternalOnNewRecord);
    OnNewRecordIsHooked = true;
    EventHookMaster->HookProc<DataSetSig>(this, dataSet, &dataSet->AfterOpen, QString(),
                                          &InternalAfterOpen);
    AfterOpenIsHooked = true;
    if (FFilterCombo) {
        EventHookMaster->HookProc<NotifySig>(this, FFilterCombo, &FFilterCombo->OnChange, QString(),
                                             &InternalOnChange);
        FilterIsHooked = true;
    }
    if (FHotCheckBox) {
        EventHookMaster->HookProc<NotifySig>(this, FHotCheckBox, &FHotCheckBox->OnClick, QString(),
                                             &InternalHotOnClick);
        HotIsHooked = true;
    }
    if (FPriorityCheckBox) {
        EventHookMaster->HookProc<NotifySig>(this, FPriorityCheckBox, &FPriorityCheckBox->OnClick,
                                             QString(), &InternalPriorityOnClick);
        PriorityIsHooked = true;
    }
    // Author checks compare a note's staff code with FDefaultUser, so without a user the hooks
    // below are not set.
    if (!FAuthorSecurity || FDefaultUser.isEmpty())
        return;
    if (auto *rights = qobject_cast<TzbvCustomClientDataset *>(dataSet)) {
        // Remembers what was allowed before DoAfterScroll changes the rights note by note. When
        // both are off, the values remembered earlier are kept.
        if (rights->AllowUpdates() || rights->AllowDeletes()) {
            UpdatesWereAllowed = rights->AllowUpdates();
            DeletesWereAllowed = rights->AllowDeletes();
        }
    } else if (auto *client = qobject_cast<TCustomClientDataSet *>(dataSet);
               client && !client->ReadOnly()) {
        // This kind of dataset has no rights to switch per note, so the edit and delete handlers
        // refuse other authors' notes by throwing. A read-only one gets no such handlers.
        EventHookMaster->HookProc<DataSetSig>(this, dataSet, &dataSet->BeforeEdit, QString(),
                                              &InternalBeforeEdit);
        BeforeEditIsHooked = true;
        EventHookMaster->HookProc<DataSetSig>(this, dataSet, &dataSet->BeforeDelete, QString(),
                                              &InternalBeforeDelete);
        BeforeDeleteIsHooked = true;
    }
    // Hooked for every kind of dataset, since the grid's view-only state follows the current note
    // in all cases.
    EventHookMaster->HookProc<DataSetSig>(this, dataSet, &dataSet->AfterScroll, QString(),
                                          &InternalAfterScroll);
    AfterScrollIsHooked = true;
    MemoWasViewOnly = FNotesGrid && FNotesGrid->property(MemoViewOnlyProperty.toLatin1()).toBool();
}

void TzbvNotesHelper::UnhookDataSet()
{
    // FDataset is null if the dataset was destroyed or not yet hooked; then there is nothing to
    // unhook and the flags are just cleared. The flags limit unhooking to events that HookEvents
    // did hook, as the edit and delete hooks depend on the kind of dataset.
    if (TDataSet *ds = FDataset) {
        if (OnNewRecordIsHooked)
            EventHookMaster->UnhookProc<DataSetSig>(this, ds, &ds->OnNewRecord);
        if (AfterOpenIsHooked)
            EventHookMaster->UnhookProc<DataSetSig>(this, ds, &ds->AfterOpen);
        if (AfterScrollIsHooked)
            EventHookMaster->UnhookProc<DataSetSig>(this, ds, &ds->AfterScroll);
        if (BeforeEditIsHooked)
            EventHookMaster->UnhookProc<DataSetSig>(this, ds, &ds->BeforeEdit);
        if (BeforeDeleteIsHooked)
            EventHookMaster->UnhookProc<DataSetSig>(this, ds, &ds->BeforeDelete);
    }
    OnNewRecordIsHooked = AfterOpenIsHooked = AfterScrollIsHooked = false;
    BeforeEditIsHooked = BeforeDeleteIsHooked = false;
}

void TzbvNotesHelper::UnhookEverything()
{
    // Covers the dataset and the three controls. Controls that are already gone are skipped,
    // because their destruction signals have cleared both pointer and flag.
    UnhookDataSet();
    if (FFilterCombo && FilterIsHooked)
        EventHookMaster->UnhookProc<NotifySig>(this, FFilterCombo, &FFilterCombo->OnChange);
    if (FPriorityCheckBox && PriorityIsHooked)
        EventHookMaster->UnhookProc<NotifySig>(this, FPriorityCheckBox,
                                               &FPriorityCheckBox->OnClick);
    if (FHotCheckBox && HotIsHooked)
        EventHookMaster->UnhookProc<NotifySig>(this, FHotCheckBox, &FHotCheckBox->OnClick);
    FilterIsHooked = PriorityIsHooked = HotIsHooked = false;
}

// ---- chained handlers: the handler before ours (the form's) runs first -------------------------

void TzbvNotesHelper::DoOnNewRecord(TDataSet *DataSet)
{
    // With the form's handler run first, the defaults below overwrite what it put into the same
    // fields.
    EventHookMaster->CallPriorHook(this, DataSet, &DataSet->OnNewRecord, DataSet);
    if (!gridUsable())
        return;
    // FieldByName raises an exception for a missing field, so a dataset needs this column once a
    // default type is set; the same goes for the other defaults written this way.
    if (!FDefaultType.isEmpty())
        DataSet->FieldByName(NoteTypeCodeField)->SetAsString(FDefaultType);
    if (!FDefaultUser.isEmpty())
        DataSet->FieldByName(StaffCodeField)->SetAsString(FDefaultUser);
    if (FUseTimeStamp)
        DataSet->FieldByName(QStringLiteral("Note_Date"))->SetValue(Variant(Environment().now()));
    if (FUsePriority)
        DataSet->FieldByName(QStringLiteral("Priority"))->SetAsString(QStringLiteral("T"));
    // Has to follow the time stamp, since it copies Note_Date. Without FUseTimeStamp it copies
    // whatever the form's handler left there. Orig_Date itself is optional, hence FindField.
    if (TField *origDate = DataSet->FindField(QStringLiteral("Orig_Date")))
        origDate->SetValue(DataSet->FieldByName(QStringLiteral("Note_Date"))->Value());
    // A new note stays visible under the priority and hot filters in force.
    if (FUseHot)
        DataSet->FieldByName(QStringLiteral("Hot"))->SetAsString(QStringLiteral("T"));
}

void TzbvNotesHelper::DoAfterOpen(TDataSet *DataSet)
{
    EventHookMaster->CallPriorHook(this, DataSet, &DataSet->AfterOpen, DataSet);
    // Builds the filter again at each opening, from the combo, boxes and roles as they are now. It
    // is skipped if the grid has lost its dataset.
    if (gridUsable())
        ApplyFilter();
}

void TzbvNotesHelper::DoBeforeEdit(TDataSet *DataSet)
{
    EventHookMaster->CallPriorHook(this, DataSet, &DataSet->BeforeEdit, DataSet);
    // The exception stops the edit before the record changes state. The comparison is exact, so
    // "ab" and "AB" are different authors.
    if (DataSet->FieldByName(StaffCodeField)->AsString() != FDefaultUser)
        throw Exception(notes_messages::SCannotEdit);
}

void TzbvNotesHelper::DoBeforeDelete(TDataSet *DataSet)
{
    EventHookMaster->CallPriorHook(this, DataSet, &DataSet->BeforeDelete, DataSet);
    if (FAuthorSecurity && DataSet->FieldByName(StaffCodeField)->AsString() != FDefaultUser)
        throw Exception(notes_messages::SCannotDelete);
}

void TzbvNotesHelper::DoAfterScroll(TDataSet *DataSet)
{
    EventHookMaster->CallPriorHook(this, DataSet, &DataSet->AfterScroll, DataSet);
    TField *staff = DataSet->FindField(StaffCodeField);
    // A dataset without the staff column has no own notes, so all its notes are treated as another
    // author's.
    const bool ownNote = staff && staff->AsString() == FDefaultUser;
    if (auto *rights = qobject_cast<TzbvCustomClientDataset *>(DataSet)) {
        // Ownership can take a right away but not add one: an own note in a dataset that did not
        // allow updates stays closed to them.
        rights->SetUpdateOK(ownNote && UpdatesWereAllowed);
        rights->SetDeleteOK(ownNote && DeletesWereAllowed);
    }
    if (FNotesGrid)
        FNotesGrid->setProperty(MemoViewOnlyProperty.toLatin1(), !ownNote || MemoWasViewOnly);
}

void TzbvNotesHelper::DoOnChange(TObject *Sender)
{
    // The cast gives access to the event's address, by which the hook master finds the handler
    // that was there before.
    if (auto *combo = dynamic_cast<TComboBox *>(Sender)) {
        EventHookMaster->CallPriorHook(this, combo, &combo->OnChange, Sender);
    }
    if (filterUsable())
        ApplyFilter();
}

void TzbvNotesHelper::DoPriorityOnClick(TObject *Sender)
{
    if (auto *box = dynamic_cast<TCheckBox *>(Sender)) {
        EventHookMaster->CallPriorHook(this, box, &box->OnClick, Sender);
    }
    if (!FPriorityCheckBox)
        return;
    // The flag follows the box, so it also decides whether DoOnNewRecord marks new notes as
    // priority. It has to be updated before ApplyFilter reads it.
    FUsePriority = FPriorityCheckBox->Checked();
    ApplyFilter();
}

void TzbvNotesHelper::DoHotOnClick(TObject *Sender)
{
    if (auto *box = dynamic_cast<TCheckBox *>(Sender)) {
        EventHookMaster->CallPriorHook(this, box, &box->OnClick, Sender);
    }
    if (!FHotCheckBox)
        return;
    // As with the priority box, the flag governs both the filter and the mark given to new notes,
    // and is set before the filter is rebuilt.
    FUseHot = FHotCheckBox->Checked();
    ApplyFilter();
}
