#pragma once

// The class form's "&Attendance" page: one row per member, one column per session, ticks or
// attendance codes, saved in one batch.

#include "dispatch/ClassAttendanceGrid.h"
#include "dispatch/core/ClassAttendance.h"

#include <QWidget>

#include <memory>

class TButton;
class TLabel;
class TRadioButton;
class TzbvDBLookupDlg;
class TCustomClassSessionForm;

/// The attendance page's controls and commands; the class form owns it and calls Enter and
/// Leave as its pages change.
class TClassAttendancePage : public QWidget
{
    Q_OBJECT
public:
    TClassAttendancePage(TCustomClassSessionForm *Form, QWidget *Parent);
    ~TClassAttendancePage() override;

    /// "ClassAttendanceMode": 0 check boxes, 1 code drop-downs, anything else text.
    int AttendanceMode = 0;
    bool AttendanceRoles = false;
    bool EntryDaysRestriction = false;
    int EntryDays = 0;
    /// The fixed day tests put in place of today.
    QDate Today;

    /// Reads the options, the codes and the sessions and opens the list.
    void Enter();
    /// Saves pending changes and closes the list.
    void Leave();
    /// Rebuilds an open list (after the sessions changed), keeping its changes saved.
    void ResetAttendance();
    bool IsOpen() const { return m_pivot != nullptr; }
    dispatch::education::ClassValuePivot *Pivot() const { return m_pivot.get(); }
    const QList<dispatch::education::ClassSessionDate> &Sessions() const { return m_sessions; }
    const QList<dispatch::education::AttendanceCode> &Codes() const { return m_codes; }
    /// The column titles as the grid shows them.
    QStringList ColumnTitles() const;
    /// The sessions whose column is read-only by the entry window.
    QSet<int> ReadOnlyColumns() const;

    void SaveClick();
    void CancelClick();
    void DefaultClick();
    void CopyClick();
    void CountClick();
    /// Adds a member found with the member search (nothing when the class is read-only or the
    /// search is cancelled).
    void InsertClick();
    /// Lists a member chosen elsewhere.
    void AddMember(int MemberTableId);
    void DeleteClick();
    void SetAttendanceButtonStates();

    dispatch::education::ClassListView *AttendanceGrid;
    TButton *DefaultBtn;
    TButton *AttendanceCopyBtn;
    TButton *CountBtn;
    TButton *InsertBtn;
    TButton *DeleteBtn;
    TRadioButton *EnterRightRadio;
    TRadioButton *EnterDownRadio;
    TButton *AttendanceReportBtn;
    TButton *SaveBtn;
    TButton *CancelBtn;
    TLabel *CodeListLabel;
    TzbvDBLookupDlg *MemberAttendanceLookupDlg;
    /// The entry mask of the codes; no control of the form reads it.
    QString EntryMaskStr;

private:
    void readOptions();
    void open();
    void setupColumns();

    TCustomClassSessionForm *m_form;
    dispatch::education::ClassListModel *m_model;
    std::unique_ptr<dispatch::education::ClassValuePivot> m_pivot;
    QList<dispatch::education::ClassSessionDate> m_sessions;
    QList<dispatch::education::AttendanceCode> m_codes;
};
