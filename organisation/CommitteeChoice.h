#pragma once

// The committee list ("Committees") and the committee editor ("Edit Committee") with its
// officers, meetings, roster and attendance list.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"

#include <memory>

class QTableView;
class TButton;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TzbvSQLDataSet;

namespace organisation {
class CommitteeAttendance;
class CommitteeAttendanceModel;
} // namespace organisation

/// The list of committees.
class TCustomCommitteeChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomCommitteeChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;
};

class TCommitteeChoiceForm : public TCustomCommitteeChoiceForm
{
    Q_OBJECT
public:
    using TCustomCommitteeChoiceForm::TCustomCommitteeChoiceForm;
};

/// How attendance cells are entered; the program uses plain text cells (aemNone).
enum TAttendanceEntryMode { aemCheckbox, aemLookup, aemNone };

/// One committee: its fields and officers on "&Basic", its roster on "&Members" (insert
/// protocol A), and on "Attendance" one row per listed member and one column per meeting.
class TCustomCommitteeEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
    Q_PROPERTY(bool HideAttendanceSSN READ HideAttendanceSSN WRITE SetHideAttendanceSSN)

public:
    explicit TCustomCommitteeEditForm(QWidget *AOwner = nullptr);
    ~TCustomCommitteeEditForm() override;

    bool HideAttendanceSSN() const { return FHideAttendanceSSN; }
    void SetHideAttendanceSSN(bool Value) { FHideAttendanceSSN = Value; }

    /// Builds the attendance list, or reuses the open one unless meetings or the roster
    /// changed since.
    virtual void SetupAttendanceTable();
    /// Hook for descendants after the columns are known.
    virtual void AfterSetupStructureTable() {}

    void PageControl1Change(TObject *Sender);
    /// Lists every roster member not yet on the attendance list.
    void AddButtonClick(TObject *Sender);
    /// Lists one member chosen in the member search.
    void InsertAttendanceClick(TObject *Sender);
    /// Removes the current attendance row after the typed "YES".
    void DeleteAttendanceClick(TObject *Sender);
    void LabelButtonClick(TObject *Sender);
    void FindButtonClick(TObject *Sender);
    QString CommitteeCode() const;

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBLookupComboBox *CommitteeTypeCombo;
    TDBEdit *SortEdit;
    TDBMemo *MeetingInfoMemo;
    TzbvDBGrid *OfficersGrid;
    TzbvDBGrid *MeetingsGrid;
    TzbvDBNavigator *MeetingNavigator;
    TButton *LabelButton;
    TButton *FindButton;
    TcsTabSheet *AttendanceSheet;
    QTableView *AttendanceGrid;
    TButton *AddButton;
    TButton *InsertAttendanceButton;
    TButton *DeleteAttendanceButton;
    TzbvSQLDataSet *CommitteeOfficerSDS;
    TzbvSQLDataSet *MeetingSDS;
    TzbvSQLDataSet *CommitteeMemberSDS;
    TDataSource *OfficerSource;
    TDataSource *MeetingSource;
    TzbvDBLookupDlg *AttendanceLookupDlg;
    /// The member-in-committee search of Find.
    TzbvDBLookupDlg *FindLookupDlg;

    TAttendanceEntryMode AttendanceEntryMode = aemNone;
    bool UseCheckboxForAttendance = false;
    bool MeetingsChanged = false;
    /// A roster member was added since the attendance list was built (per window).
    bool RosterInsert = false;

    organisation::CommitteeAttendance *Attendance() const { return m_attendance.get(); }
    organisation::CommitteeAttendanceModel *AttendanceModel() const { return m_model; }

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    void postPending(TDataSet *DataSet);
    void reloadAttendance();

    bool FHideAttendanceSSN = false;
    std::unique_ptr<organisation::CommitteeAttendance> m_attendance;
    organisation::CommitteeAttendanceModel *m_model = nullptr;
};

class TCommitteeEditForm : public TCustomCommitteeEditForm
{
    Q_OBJECT
public:
    using TCustomCommitteeEditForm::TCustomCommitteeEditForm;
};

void InstallCommitteeForms();
