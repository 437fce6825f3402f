#pragma once

// The member window's Dispatch and Course History pages: offshore registrations with their
// audit trail, dispatch to a job, the most recent assignment's edit and removal, the assignment
// letter with its e-mail, and the page reports.

#include "members/Member.h"

/// The Dispatch and Course History pages. A page of the member window: it holds the page's
/// controls, datasets and handlers; the window (its parent) builds the controls and keeps the
/// record.
class TMemberDispatchPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberDispatchPage(TMemberForm *Form);

    void bbRegistrationInsertClick(TObject *Sender);
    void bbRegistrationEditClick(TObject *Sender);
    void bbDispatchClick(TObject *Sender);
    void bbEditAssignmentClick(TObject *Sender);
    /// Edits the member's most recent assignment in the dispatch dialog.
    void EditDispatch();
    void bbCancelAssignmentClick(TObject *Sender);
    void bbPrintLetterClick(TObject *Sender);
    void bbCardClick(TObject *Sender);
    void PrintShippingCard();
    void bbRegistrationReportClick(TObject *Sender);
    void bbAssignmentReportClick(TObject *Sender);
    void bbCourseReportClick(TObject *Sender);
    /// E-mails the assignment letter of assignment TargetID (a PRO assignment when IsPro); true
    /// when it was sent or none was needed, false when the send was not confirmed.
    bool EmailThisDispatch(bool IsPro, int TargetID);
    /// Reviews the dates of the newest assignment before a new registration (only for the
    /// review users and employer of the dispatch settings); false when the review was
    /// cancelled. ActualDischargeDate is the date entered, 0 when none.
    bool ReviewLastDispatch(TDateTime &ActualDischargeDate);
    /// The list of the member's newest registration (empty: none).
    QString MostRecentRegistrationBook() const;
    void buildDispatchPages();
    /// Reads the registrations, assignments and PRO sets of the member again.
    void refreshDispatchSets();
    /// Runs a ".kzw" report filtered on one value; false when it could not be opened.
    bool runDispatchReport(const QString &FileName, const QString &FilterField, int Value,
                           bool PostMemberEdits, const QString &PdfFile = QString());
    /// Asks about the e-mail of a completed dispatch until it is sent or the user gives up.
    void confirmDispatchEmail(bool IsPro, int TargetID);
    /// The most recent row of an assignment set after asking, when another row is selected,
    /// whether to go on with it; false when there is none or the user said No.
    bool goToMostRecent(TDataSet *Assignments, const QString &KeyField, const QString &Question);

    TzbvDBGrid *RegGrid = nullptr, *AssignmentGrid = nullptr;
    TzbvDBGrid *MemberCourseGrid = nullptr;
    TzbvSQLDataSet *AppRegSDS = nullptr, *EmploymentHistorySDS = nullptr,
                   *MemberCourseSDS = nullptr;
    TBitBtn *bbRegistrationInsert = nullptr, *bbRegistrationEdit = nullptr, *bbDispatch = nullptr,
            *bbEditAssignment = nullptr, *bbCancelAssignment = nullptr, *bbPrintLetter = nullptr,
            *bbCard = nullptr, *bbRegistrationReport = nullptr, *bbAssignmentReport = nullptr,
            *bbCourseReport = nullptr, *bbAuditDispatch = nullptr;

private:
    TMemberForm *const m_form;
};
