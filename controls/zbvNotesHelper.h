#pragma once

#include "controls/core/zbvNoticeRules.h"
#include "platform/core/Component.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TzbvSQLDataSet;

/// Wires a notes grid: a note-type filter combo ("(All)" and one item per type), check boxes that
/// show only priority or only hot notes, defaults for new notes, author security (only the author
/// may edit or delete a note) and note-type security by role. The events of the dataset, the
/// combo and the boxes are chained through EventHookMaster, so the form's own handlers keep
/// running first.
///
/// Inert until `Active` is set true (after `DefaultUser`). Activation raises the setup errors of
/// notes_messages; note-type security that cannot be set up shows an error box and goes off.
/// The grid's memo column follows the dynamic property "MemoViewOnly" (true: the note text can
/// be read, not changed); author security sets it per row.
class TzbvNotesHelper : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool UseFilter READ UseFilter WRITE SetUseFilter)
    Q_PROPERTY(bool UsePriority READ UsePriority WRITE SetUsePriority)
    Q_PROPERTY(bool UseHot READ UseHot WRITE SetUseHot)
    Q_PROPERTY(bool UseTimeStamp READ UseTimeStamp WRITE SetUseTimeStamp)
    Q_PROPERTY(bool AuthorSecurity READ AuthorSecurity WRITE SetAuthorSecurity)
    Q_PROPERTY(bool NoteSecurity READ NoteSecurity WRITE SetNoteSecurity)
    Q_PROPERTY(QString DefaultType READ DefaultType WRITE SetDefaultType)
    Q_PROPERTY(QString DefaultUser READ DefaultUser WRITE SetDefaultUser)
    Q_PROPERTY(QString InitialFilterType READ InitialFilterType WRITE SetInitialFilterType)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString UserRoleFieldName READ UserRoleFieldName WRITE SetUserRoleFieldName)
    Q_PROPERTY(QString NoteRoleTableName READ NoteRoleTableName WRITE SetNoteRoleTableName)
    Q_PROPERTY(QString NoteTypeFieldName READ NoteTypeFieldName WRITE SetNoteTypeFieldName)
    Q_PROPERTY(QString UserRole READ UserRole WRITE SetUserRole)
    Q_PROPERTY(QString MasterRole READ MasterRole WRITE SetMasterRole)

public:
    using TDataSetHandler = std::function<void(TDataSet *DataSet)>;

    explicit TzbvNotesHelper(QObject *AOwner = nullptr);
    ~TzbvNotesHelper() override;

    TDBGrid *NotesGrid() const { return FNotesGrid; }
    void SetNotesGrid(TDBGrid *grid);
    TComboBox *FilterCombo() const { return FFilterCombo; }
    /// A combo switches UseFilter on (and is filled when active with a type dataset).
    void SetFilterCombo(TComboBox *combo);
    TCheckBox *PriorityCheckBox() const { return FPriorityCheckBox; }
    /// A box switches UsePriority on.
    void SetPriorityCheckBox(TCheckBox *box);
    TCheckBox *HotCheckBox() const { return FHotCheckBox; }
    /// A box switches UseHot on.
    void SetHotCheckBox(TCheckBox *box);
    TDataSet *TypeDataset() const { return FTypeDataset; }
    void SetTypeDataset(TDataSet *dataSet);

    bool Active() const { return FActive; }
    /// True activates (see the class comment); false only clears the flag.
    void SetActive(bool value);
    bool UseFilter() const { return FUseFilter; }
    void SetUseFilter(bool v) { FUseFilter = v; }
    bool UsePriority() const { return FUsePriority; }
    void SetUsePriority(bool v) { FUsePriority = v; }
    bool UseHot() const { return FUseHot; }
    void SetUseHot(bool v) { FUseHot = v; }
    bool UseTimeStamp() const { return FUseTimeStamp; }
    void SetUseTimeStamp(bool v) { FUseTimeStamp = v; }
    bool AuthorSecurity() const { return FAuthorSecurity; }
    void SetAuthorSecurity(bool v) { FAuthorSecurity = v; }
    bool NoteSecurity() const { return FNoteSecurity; }
    void SetNoteSecurity(bool v) { FNoteSecurity = v; }
    QString DefaultType() const { return FDefaultType; }
    void SetDefaultType(const QString &v) { FDefaultType = v; }
    QString DefaultUser() const { return FDefaultUser; }
    void SetDefaultUser(const QString &v) { FDefaultUser = v; }
    QString InitialFilterType() const { return FInitialFilterType; }
    void SetInitialFilterType(const QString &v) { FInitialFilterType = v; }
    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &v) { FDatabaseName = v; }
    QString UserRoleFieldName() const { return FUserRoleFieldName; }
    void SetUserRoleFieldName(const QString &v) { FUserRoleFieldName = v; }
    QString NoteRoleTableName() const { return FNoteRoleTableName; }
    void SetNoteRoleTableName(const QString &v) { FNoteRoleTableName = v; }
    QString NoteTypeFieldName() const { return FNoteTypeFieldName; }
    void SetNoteTypeFieldName(const QString &v) { FNoteTypeFieldName = v; }
    QString UserRole() const { return FUserRole; }
    void SetUserRole(const QString &v) { FUserRole = v; }
    QString MasterRole() const { return FMasterRole; }
    void SetMasterRole(const QString &v) { FMasterRole = v; }

    /// Applies the filter again.
    void Refresh() { ApplyFilter(); }
    /// The note role dataset while note-type security is on (owned by the helper).
    TDataSet *NoteRoleDataset() const;

    // The chained handlers, published by name for the event chaining (assigning them does not
    // change what the helper hooks).
    TDataSetHandler InternalOnNewRecord;
    TDataSetHandler InternalAfterOpen;
    TDataSetHandler InternalBeforeEdit;
    TDataSetHandler InternalBeforeDelete;
    TDataSetHandler InternalAfterScroll;
    TNotifyEvent InternalOnChange;
    TNotifyEvent InternalPriorityOnClick;
    TNotifyEvent InternalHotOnClick;

    // What the helper has hooked, and the rights author security restores.
    bool OnNewRecordIsHooked = false;
    bool AfterOpenIsHooked = false;
    bool FilterIsHooked = false;
    bool PriorityIsHooked = false;
    bool HotIsHooked = false;
    bool AfterScrollIsHooked = false;
    bool BeforeEditIsHooked = false;
    bool BeforeDeleteIsHooked = false;
    bool UpdatesWereAllowed = false;
    bool DeletesWereAllowed = false;
    bool MemoWasViewOnly = false;

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    bool gridUsable() const;
    bool filterUsable();
    bool priorityUsable() const { return !FUsePriority || FPriorityCheckBox; }
    bool hotUsable() const { return !FUseHot || FHotCheckBox; }
    bool descriptionsUsable();
    TDataSet *gridDataSet() const;
    void FillCombo();
    QString comboStoredValue() const;
    void ApplyFilter();
    void SetupNoteRoleDataset();
    void HookEvents();
    void UnhookDataSet();
    void UnhookEverything();

    void DoOnNewRecord(TDataSet *DataSet);
    void DoAfterOpen(TDataSet *DataSet);
    void DoBeforeEdit(TDataSet *DataSet);
    void DoBeforeDelete(TDataSet *DataSet);
    void DoAfterScroll(TDataSet *DataSet);
    void DoOnChange(TObject *Sender);
    void DoPriorityOnClick(TObject *Sender);
    void DoHotOnClick(TObject *Sender);

    bool FUseTimeStamp = false;
    bool FActive = false;
    bool FUsePriority = false;
    bool FUseFilter = false;
    bool FUseHot = false;
    bool FAuthorSecurity = false;
    bool FNoteSecurity = false;
    QString FDefaultType;
    QString FDefaultUser;
    QString FInitialFilterType;
    QString FUserRoleFieldName;
    QString FNoteTypeFieldName;
    QString FMasterRole;
    QString FNoteRoleTableName;
    QString FUserRole;
    QString FDatabaseName;
    QPointer<TCheckBox> FPriorityCheckBox;
    QPointer<TCheckBox> FHotCheckBox;
    QPointer<TComboBox> FFilterCombo;
    QPointer<TDataSet> FTypeDataset;
    QPointer<TDBGrid> FNotesGrid;
    QPointer<TDataSet> FDataset;
    std::unique_ptr<TzbvSQLDataSet> FNoteRoleDataset;
    QMetaObject::Connection m_gridGone, m_comboGone, m_priorityGone, m_hotGone;
};
