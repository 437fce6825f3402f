#pragma once

// The member window's PRO page: port-relief-officer registrations and PRO assignments,
// dispatched apart from the out-of-work lists.

#include "members/Member.h"

/// The PRO page. A page of the member window: it holds the page's controls, datasets and
/// handlers; the window (its parent) builds the controls and keeps the record.
class TMemberProPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberProPage(TMemberForm *Form);

    void bbPRORegisterClick(TObject *Sender);
    void bbPROEditClick(TObject *Sender);
    void bbPRODispatchClick(TObject *Sender);
    /// Edits the member's most recent PRO assignment in the PRO dispatch dialog.
    void EditPRODispatch();
    void bbCancelPROAssnClick(TObject *Sender);
    void bbPROAssignmentLetterClick(TObject *Sender);
    void bbTimesheetClick(TObject *Sender);
    void bbPROCardClick(TObject *Sender);
    void PrintPROShippingCard();
    void bbReportPRORegClick(TObject *Sender);
    void bbReportPROAssignClick(TObject *Sender);
    void buildProPage();

    TzbvDBGrid *PRORegGrid = nullptr, *PROAssnGrid = nullptr;
    TzbvSQLDataSet *PRORegistrationsSDS = nullptr, *PROAssignmentHistory = nullptr;
    TBitBtn *bbPRORegister = nullptr, *bbPROEdit = nullptr, *bbPRODispatch = nullptr,
            *bbEditPRODispatch = nullptr, *bbCancelPROAssn = nullptr,
            *bbPROAssignmentLetter = nullptr, *bbTimesheet = nullptr, *bbPROCard = nullptr,
            *bbReportPROReg = nullptr, *bbReportPROAssign = nullptr;

private:
    TMemberForm *const m_form;
};
