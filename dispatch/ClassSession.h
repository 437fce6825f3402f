#pragma once

// The class form: one class of the education tree with its basic record, weekly pattern and
// sessions, and roster. Attendance and evaluations have their pages here; their commands come
// with the attendance and evaluation windows.

#include "dispatch/core/ClassReportLayout.h"
#include "dispatch/core/ClassSchedule.h"
#include "framework/DetailEntry.h"

#include <QPointer>

#include <functional>

class QTableWidget;
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TDBCheckBox;
class TDBDateTimePicker;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDataSet;
class TEdit;
class TField;
class TMenuItem;
class TPopupMenu;
class TzbvDBGrid;
class TzbvDBLookupDlg;
class TzbvDBNavigator;
class TzbvDBPeriodSpin;
class TzbvSQLDataSet;
class EDatabaseError;
class TClassAttendancePage;
class TClassEvaluationSetupPage;
class TClassEvaluationPage;

/// Which attendance report layout runs.
enum TAttendancePrintMode { apmWeekly, apmSessionsOnly };

/// The class form. At show it takes the open education tree's `ClassSDS` as its record
/// (`ClassDS`); every other dataset is a detail of that record. Nothing here is shared between
/// two open class forms.
class TCustomClassSessionForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TCustomClassSessionForm(QWidget *AOwner = nullptr);
    ~TCustomClassSessionForm() override;

    /// The tree's class dataset, bound at show.
    TDataSet *ClassDS = nullptr;
    /// True while the class is marked complete and the user is not an administrator.
    bool IsReadOnly = false;

    /// Recomputes IsReadOnly from the class's GRADES_COMPLETE and applies it to every page.
    void SetReadOnly(TField *Field);

    // Session set-up.
    /// Loads the day table from the class record, or makes a fresh one (the user is told when
    /// the stored one could not be read).
    void CreateOrLoadSessionCDS();
    /// Writes the day table into the class record's SESSION_DATA.
    void SaveSessionCDS();
    /// The seven default days.
    virtual dispatch::education::SessionDayTable CreateNewSessionCDS();
    /// Sets both times on every meeting day.
    void CopyTimesToAll(const std::optional<QTime> &StartTime, const std::optional<QTime> &EndTime);
    /// "Generate Sessions"; with Ctrl held, the descriptions of all classes.
    void GenerateBtnClick(TObject *Sender);
    /// Generates this class's sessions from the day table (asks whether to delete the old ones).
    void GenerateSessions();
    /// Regenerates the schedule description of every class after a warning.
    void GenerateAllScheduleDescriptions();
    /// Copies the class type's default sessions, erasing the class's first when asked.
    virtual void CopySessionsFromClassType(bool ClearOld);
    void SessionDefaultBtnClick(TObject *Sender);
    void CopyBtnClick(TObject *Sender);
    void TimeSlotComboCloseUp(TObject *Sender);
    /// The day table as the page shows it.
    const dispatch::education::SessionDayTable &SessionDays() const { return FSessionDays; }
    void SetSessionDays(const dispatch::education::SessionDayTable &Days);
    bool SessionDaysLoaded() const { return FSessionDaysLoaded; }

    // Roster.
    /// Starts a roster addition: the member search; a cancelled search adds nobody.
    void AddRosterMember();
    /// Adds the member of the chosen row (MEMBER_TABLE_ID and the name columns) to the roster.
    virtual void RosterMemberChosen(TDataSet *Member);
    /// The steward rule of an edition; true to go on with the member.
    virtual bool AcceptRosterMember(int MemberTableId);
    /// Deletes the current roster row after the OK question (never while read-only).
    void DeleteRosterMember();
    void SendEmail(TObject *Sender);
    void EmailError(const QString &Address, const QString &Message, const QString &Name,
                    const QString &Status);
    /// Whether the two e-mail items are usable now.
    bool RosterEmailEnabled() const;
    /// "Count: n" of the roster.
    QString RosterCountText() const;

    void PageControl1Change(TObject *Sender);
    void NotEnabledClick(TObject *Sender);

    /// The class the form shows.
    dispatch::education::ClassKey CurrentClassKey() const { return classKey(); }

    // Reports.
    TAttendancePrintMode AttendancePrintMode = apmWeekly;
    /// "Report" on the Attendance page: asks up to which day and runs the chosen layout.
    void AttendanceReportButtonClick(TObject *Sender);
    /// Runs the attendance calendar (or session list) up to `EndDate`; false when cancelled or
    /// when the printer could not be chosen.
    bool CreateAndRunAttendanceReport(bool Preview, bool PrintDialog, const QDate &EndDate);
    bool CreateAndRunSessionAttendanceReport(bool Preview, bool PrintDialog, const QDate &EndDate);
    /// "Report" on the Evaluation page: the evaluation chart.
    void EvaluationReportButtonClick(TObject *Sender);
    /// "Ind. Rpt": the individual evaluation sheets.
    void IndividualReportButtonClick(TObject *Sender);
    /// "Final Roster" and "Current Roster".
    void RosterReportButtonClick(TObject *Sender);
    /// "Final Grades" and "Current Grades".
    void FinalGradeReportButtonClick(TObject *Sender);
    /// Where the report pages go instead of the printer (tests); empty prints.
    std::function<void(const QString &Title, int Pages)> OnReportRun;

    // Basic page.
    TLabel *SequenceCodeLabel;
    TDBEdit *SequenceCodeEdit;
    TComboBox *SequenceCombo;
    TLabel *ClassTypeCodeLabel;
    TDBEdit *ClassTypeCodeEdit;
    TComboBox *ClassTypeCombo;
    TLabel *ClassCodeLabel;
    TDBEdit *ClassCodeEdit;
    TLabel *LocationLabel;
    TDBLookupComboBox *LocationCombo;
    TLabel *InstructorLabel;
    TDBLookupComboBox *InstructorCombo;
    TLabel *Instructor2Label;
    TDBLookupComboBox *Instructor2Combo;
    TLabel *PeriodLabel;
    TzbvDBPeriodSpin *PeriodEdit;
    TLabel *ClassHoursLabel;
    TDBEdit *ClassHoursEdit;
    TLabel *ClassSizeLabel;
    TDBEdit *ClassSizeEdit;
    TLabel *ScheduleNotesLabel;
    TDBEdit *ScheduleNotesEdit;
    TLabel *ScheduleDescLabel;
    TDBEdit *ScheduleDescEdit;
    TLabel *NotesLabel;
    TDBMemo *NotesMemo;
    TDBCheckBox *GradesCompleteCheck;

    // Session set-up page.
    TcsTabSheet *SessionSheet;
    TLabel *StartDateLabel;
    TDBDateTimePicker *StartDatePicker;
    TLabel *EndDateLabel;
    TDBDateTimePicker *EndDatePicker;
    TLabel *RoomLabel;
    TEdit *RoomEdit;
    QTableWidget *DayGrid;
    TCheckBox *SkipHolidaysCheck;
    TCheckBox *AlternateWeeksCheck;
    TButton *CopyBtn;
    TLabel *TimeSlotLabel;
    TComboBox *TimeSlotCombo;
    TButton *GenerateBtn;
    TzbvDBGrid *SessionGrid;
    TzbvDBNavigator *SessionNavigator;
    TButton *SessionDefaultBtn;

    // Roster page.
    TcsTabSheet *RosterSheet;
    TzbvDBGrid *RosterGrid;
    TzbvDBNavigator *RosterNavigator;
    TLabel *RosterCountLabel;
    TButton *FinalRosterBtn;
    TButton *CurrentRosterBtn;
    TButton *FinalGradesBtn;
    TButton *CurrentGradesBtn;
    TPopupMenu *RosterPopupMenu;
    TMenuItem *Emailthisperson1;
    TMenuItem *Emailentirelist1;
    TMenuItem *Cut1;
    TMenuItem *Copy1;
    TMenuItem *Paste1;
    TzbvDBLookupDlg *MemberLookupDlg;

    // Evaluation set-up, attendance and evaluation pages.
    TcsTabSheet *EvaluationSetupSheet;
    TcsTabSheet *AttendanceSheet;
    TcsTabSheet *EvaluationSheet;
    TClassEvaluationSetupPage *EvaluationSetupPage = nullptr;
    TClassAttendancePage *AttendancePage = nullptr;
    TClassEvaluationPage *EvaluationPage = nullptr;

    TzbvSQLDataSet *MemberRosterSDS;
    TzbvSQLDataSet *SessionSDS;
    TzbvSQLDataSet *LocationLookupSDS;
    TzbvSQLDataSet *InstructorLookupSDS;
    TzbvSQLDataSet *TimeSlotLookupSDS;
    TDataSource *MemberRosterSource;
    TDataSource *SessionSource;

protected:
    void FormShow(TObject *Sender) override;
    /// Refuses to close a class without a code; posts the class and writes the day table.
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;
    void FormDestroy(TObject *Sender) override;

private:
    void buildBasicPage();
    void buildSessionPage();
    void buildRosterPage();
    TcsTabSheet *resultPage(const char *name, const QString &caption);
    /// Saves and closes the lists of the pages that are not shown.
    void leaveResultPages(TcsTabSheet *shown);
    bool runReportPages(const QString &Title, const QList<dispatch::education::ReportPage> &Pages,
                        const dispatch::education::ReportRows &Rows, bool Preview,
                        bool PrintDialog);
    void bindToTree();
    void pageChanged();
    /// Posts the class record; one without a class code raises SMustHaveClassCode.
    void postClass();
    dispatch::education::ClassKey classKey() const;
    void reopen(TDataSet *DataSet);
    void fillDayGrid();
    void dayGridChanged(int Row, int Column);
    void loadTimeSlots();
    void adminSequenceChosen();
    void adminClassTypeChosen();
    void fillClassTypeCombo(const QString &Sequence);
    void rosterPostError(TDataSet *DataSet, EDatabaseError &E, int &Action);
    void updateRosterCount();
    void rosterBeforeInsert(TDataSet *DataSet);
    void rosterBeforeDelete(TDataSet *DataSet);
    void clipboardAction(int Which);

    dispatch::education::SessionDayTable FSessionDays;
    bool FSessionDaysLoaded = false;
    /// The class whose record the day table was read from.
    dispatch::education::ClassKey FSessionDaysClass;
    bool FFillingDayGrid = false;
    bool FAddingRosterMember = false;
    QList<std::pair<std::optional<QTime>, std::optional<QTime>>> FTimeSlots;
    QPointer<TField> FGradesCompleteField;
};

/// The class form of this edition: the roster shows each member's home e-mail, and a member who
/// already took a steward class (sequence "G", class type "ST") is added only after a question.
class TClassSessionForm : public TCustomClassSessionForm
{
    Q_OBJECT

public:
    explicit TClassSessionForm(QWidget *AOwner = nullptr);

    bool AcceptRosterMember(int MemberTableId) override;
};
