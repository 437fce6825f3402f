#pragma once

// Organising events: the list ("Edit Event") and the editor that builds an event's target list
// of workers from conditions, tracks each worker's contact status, keeps the event's
// occurrences at meeting locations, takes attendance per occurrence and shows attendance
// across occurrences.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"
#include "organisation/core/EventRecords.h"
#include "organisation/core/OrganizingEvents.h"

#include <memory>

class QComboBox;
class QListWidget;
class QStandardItemModel;
class QTableView;
class TButton;
class TCheckBox;
class TDateTimePicker;
class TLabel;
class TRadioGroup;
class TzbvSQLDataSet;

namespace organisation {
struct EventInfoControls;

/// Check lists of codes, one per condition column (OrganizingConditionColumns).
class OrganizingConditionBox : public QWidget
{
    Q_OBJECT
public:
    explicit OrganizingConditionBox(QWidget *Parent);
    /// Fills the lists from their code tables (a missing table leaves its list empty).
    void Load();
    /// Unticks every code.
    void Clear();
    /// Ticks `Code` in the list of `Column`; false when there is no such code.
    bool Tick(const QString &Column, const QString &Code);
    QList<OrganizingCondition> Conditions() const;
    QList<QListWidget *> Lists;
};
} // namespace organisation

/// The list of organising events.
class TCustomOrgEventChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomOrgEventChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

private:
    std::shared_ptr<organisation::EventNameRefusals> m_refusals;
};

class TOrgEventChoiceForm : public TCustomOrgEventChoiceForm
{
    Q_OBJECT
public:
    using TCustomOrgEventChoiceForm::TCustomOrgEventChoiceForm;
};

enum TEventEditMode { eemSimple, eemTracking, eemOccurrence, eemCombined };

/// The organising event editor. Which tabs show depends on `EventEditMode`, read when the
/// editor is shown. The condition hooks of the base accept nothing and make no condition; the
/// concrete editor offers conditions on where members work.
class TCustomOrgEventEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
    Q_PROPERTY(int EventEditMode READ EventEditModeValue WRITE SetEventEditModeValue)

public:
    explicit TCustomOrgEventEditForm(QWidget *AOwner = nullptr);
    ~TCustomOrgEventEditForm() override;

    TEventEditMode EventEditMode = eemSimple;
    int EventEditModeValue() const { return int(EventEditMode); }
    void SetEventEditModeValue(int Value) { EventEditMode = TEventEditMode(Value); }

    organisation::OrganizingWhere WhereClause;
    QString CombineStr = QStringLiteral(" and ");
    bool DisplayQueryOn = false;

    virtual void CreateAddParameterLists() {}
    virtual void CreateDisplayParameterLists() {}
    virtual void ClearLookups() {}
    virtual void ClearDisplaySQL();
    virtual bool CreateConditionsOK() { return true; }
    virtual bool DisplayConditionsOK() { return true; }
    virtual void CreateWhereClause() { WhereClause = {}; }
    virtual void ClearCreateConditions() {}
    virtual void ClearDisplayConditions() {}

    QString EventCode() const;
    void ApplyEditMode();
    void PageControl1Change(TObject *Sender);
    void UpdateCount();
    void CreateAddClick(TObject *Sender);
    void ReduceListClick(TObject *Sender);
    void ClearListClick(TObject *Sender);
    void ClearConditionsClick(TObject *Sender);
    void SetFilterClick(TObject *Sender);
    void ClearFilterClick(TObject *Sender);
    void ShowFiltersClick(TObject *Sender);
    void LabelClick(TObject *Sender);
    void PrintTableClick(TObject *Sender);
    void UpdateGenerateButton();
    void AllLocationsClick(TObject *Sender);
    void ClearLocationsClick(TObject *Sender);
    void GenerateClick(TObject *Sender);
    /// Reloads the occurrence choice of "Attendance Entry".
    void LoadOccurrenceChoice();
    void OccurrenceChoiceChange();
    /// Opens the member form at the attendance row's member.
    void AttendanceGridDblClick();
    void DisplayClick(TObject *Sender);

    TcsTabSheet *TargetSheet;
    TcsTabSheet *TrackingSheet;
    TcsTabSheet *OccurrencesSheet;
    TcsTabSheet *AttendanceEntrySheet;
    TcsTabSheet *AttendanceViewSheet;
    std::unique_ptr<organisation::EventInfoControls> Info;
    TButton *LabelButton;
    // Member Tracking
    TzbvDBGrid *TrackingGrid;
    TzbvDBNavigator *TrackingNavigator;
    TPanel *TrackingPanel;
    TLabel *CountLabel;
    TButton *WorkerInfoButton;
    TButton *PrintTableButton;
    TCheckBox *ShowFiltersCheck;
    TButton *TrackingLabelButton;
    TRadioGroup *DisplaySatisfyGroup;
    organisation::OrganizingConditionBox *DisplayConditions;
    TButton *SetFilterButton;
    TButton *ClearFilterButton;
    // Target
    TRadioGroup *TargetSatisfyGroup;
    organisation::OrganizingConditionBox *TargetConditions;
    TButton *ClearConditionsButton;
    TButton *ClearListButton;
    TButton *CreateAddButton;
    TButton *ReduceListButton;
    // Occurrences
    TzbvDBGrid *OccurrenceGrid;
    TzbvDBNavigator *OccurrenceNavigator;
    TDateTimePicker *FromDatePicker;
    TDateTimePicker *ToDatePicker;
    QListWidget *LocationList;
    TButton *AllLocationsButton;
    TButton *ClearLocationsButton;
    TButton *GenerateButton;
    // Attendance Entry
    QComboBox *OccurrenceCombo;
    TzbvDBGrid *AttendanceGrid;
    TzbvDBNavigator *AttendanceNavigator;
    TzbvDBLookupDlg *AttendanceLookupDlg;
    // Attendance View
    TDateTimePicker *ViewFromPicker;
    TDateTimePicker *ViewToPicker;
    TRadioGroup *ShowInGridGroup;
    TRadioGroup *ShowLocationsGroup;
    QComboBox *ViewLocationCombo;
    TButton *DisplayButton;
    QTableView *AttendanceViewGrid;
    QStandardItemModel *AttendanceViewModel;

    TzbvSQLDataSet *EventMemberSDS;
    TzbvSQLDataSet *OccurrenceSDS;
    TzbvSQLDataSet *AttendanceEntrySDS;
    TDataSource *OccurrenceSource;
    TDataSource *AttendanceEntrySource;

protected:
    void FormShow(TObject *Sender) override;

private:
    void freezeAndReopenRoster();
    void postRoster();
};

/// The organising event editor of the program: target lists and display filters choose
/// members by employer, member status, member type and building.
class TOrgEventEditForm : public TCustomOrgEventEditForm
{
    Q_OBJECT
public:
    using TCustomOrgEventEditForm::TCustomOrgEventEditForm;

    void CreateAddParameterLists() override;
    void CreateDisplayParameterLists() override;
    void ClearLookups() override;
    bool CreateConditionsOK() override { return hasCodes(m_conditions); }
    bool DisplayConditionsOK() override { return hasCodes(m_conditions); }
    void CreateWhereClause() override;
    void ClearCreateConditions() override;
    void ClearDisplayConditions() override;

private:
    static bool hasCodes(const QList<organisation::OrganizingCondition> &Conditions);
    QList<organisation::OrganizingCondition> m_conditions;
    bool m_display = false;
};

void InstallOrganizingEventForms();
