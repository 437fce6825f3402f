// The member window's PRO page: port-relief-officer registrations (90 days each) and PRO
// assignments, dispatched apart from the out-of-work lists. A PRO assignment and the
// registration it ends are written in one transaction after the dialog's OK.

#include "members/Member.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "members/MemberWindowServices.h"
#include "members/core/DispatchServices.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

using namespace members;
namespace dmsg = members::memberdispatch_messages;

namespace member_sql {
// Feeds the registration grid through PRORegistrationsSDS. The handlers query the table again
// before they write a registration, so a stale grid row doesn't decide what is stored.
const QString SPRORegistrations = QStringLiteral("Select PR.* from PRO_REGISTRATION PR\n"
                                                 "WHERE  (PR.MEMBER_TABLE_ID = :MEMBER_TABLE_ID)\n"
                                                 "ORDER BY PR.REGISTRATION_DATE DESC");
// Has no ORDER BY because buildProPage puts a descending DISPATCH_DATE index on the dataset, and
// that index sets the order the grid shows.
const QString SPROAssignments = QStringLiteral("Select * from PRO_ASSIGNMENTS\n"
                                               "where member_Table_ID = :MEMBER_TABLE_ID");
// The order is part of the contract: bbPRODispatchClick stops at the first active row and
// bbCancelPROAssnClick takes the first row, so another sort would make them act on a different
// registration.
const QString SProRegistrationsNewestFirst =
    QStringLiteral("select * from PRO_REGISTRATION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
                   "order by REGISTRATION_DATE DESC");
const QString SProRegistrationByKey = QStringLiteral(
    "select * from PRO_REGISTRATION where PRO_REGISTRATION_TABLE_ID = :PRO_REGISTRATION_TABLE_ID");
// Reads the whole assignment afresh for the edit dialog, so the dialog works on the stored row and
// not on the grid's copy.
const QString SProAssignmentRow = QStringLiteral(
    "select * from PRO_ASSIGNMENTS where PRO_ASSIGNMENTS_TABLE_ID = :PRO_ASSIGNMENTS_TABLE_ID");
const QString SDeleteProAssignment = QStringLiteral(
    "delete from PRO_ASSIGNMENTS where PRO_ASSIGNMENTS_TABLE_ID = :PRO_ASSIGNMENTS_TABLE_ID");
// Touches the status alone; the dates and the assignment number on the registration stay as they
// were.
const QString SReactivateProRegistration =
    QStringLiteral("update PRO_REGISTRATION set REGISTRATION_STATUS_CODE = 'A' where "
                   "PRO_REGISTRATION_TABLE_ID = :PRO_REGISTRATION_TABLE_ID");
} // namespace member_sql

namespace {

// These names serve both as column names and as query parameter names, so each must match the text
// after the colon in the statements above, such as :PRO_REGISTRATION_TABLE_ID.
const QString SProRegistrationKey = QStringLiteral("PRO_REGISTRATION_TABLE_ID");
const QString SProAssignmentKey = QStringLiteral("PRO_ASSIGNMENTS_TABLE_ID");
const QString SProMemberKey = QStringLiteral("MEMBER_TABLE_ID");
const QString SProRegistrationDate = QStringLiteral("REGISTRATION_DATE");
const QString SProInactiveDate = QStringLiteral("INACTIVE_DATE");
const QString SProStatus = QStringLiteral("REGISTRATION_STATUS_CODE");

// A row being inserted counts as editing too. A null dataset gives false.
bool proEditing(TDataSet *dataSet)
{
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// The tests run from null to closed to empty, so IsEmpty is asked only of an open dataset.
bool proHasRows(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Zero stands for "no key": a null, closed or empty dataset, an unknown field and a null value all
// give 0. Callers test for 0 or pass it on, so a real key must never be 0.
int proKeyOf(TDataSet *dataSet, const QString &keyField)
{
    if (!proHasRows(dataSet))
        return 0;
    TField *field = dataSet->FindField(keyField);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// Left alignment lets several buttons share one bar without positions of their own. The default
// width of 88 suits short captions; longer ones such as "Assignment Letter" pass their own width.
TBitBtn *proButton(QWidget *bar, const char *name, const QString &caption, int width = 88)
{
    auto *button = new TBitBtn(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetAlign(alLeft);
    button->SetWidth(width);
    return button;
}

// Aligned to the bottom of the group that holds the grid, so the buttons sit under the rows they
// act on.
TPanel *proBar(QWidget *group, const char *name)
{
    auto *bar = new TPanel(group);
    bar->setObjectName(QString::fromLatin1(name));
    bar->SetAlign(alBottom);
    bar->SetHeight(31);
    bar->SetBevelOuter(bvNone);
    return bar;
}

// Compares with the exact capital letter. A row with no status value converts to an empty string
// and so counts as not active.
bool proActive(const TDispatchRow &registration)
{
    return registration.value(SProStatus).toString() == QLatin1String("A");
}

/// After a PRO registration dialog: a changed registration date moves the expiry with it.
void followRegistrationDate(const TDispatchRow &before, TDispatchRow &after)
{
    // An expiry typed in the dialog survives only while the registration date is unchanged; once
    // the date differs, the computed expiry replaces it. A cleared or invalid date leaves the
    // expiry as the dialog returned it.
    const QDateTime date = after.value(SProRegistrationDate).toDateTime();
    if (date.isValid() && date != before.value(SProRegistrationDate).toDateTime())
        after.insert(SProInactiveDate, ProRegistrationExpiry(date));
}

} // namespace

// Sets up the two datasets, their grids and the button bars, then connects the handlers. The
// datasets and grids must exist already, since they are used here without a null check; the
// buttons are created here.
void TMemberForm::buildProPage()
{
    PRORegistrationsSDS->SQL().SetText(member_sql::SPRORegistrations);
    PROAssignmentHistory->SQL().SetText(member_sql::SPROAssignments);
    // The datasets only display rows. Inserts, updates and deletes on this page go through
    // separate statements, so the tables are marked as ignored and both sets are read-only.
    PRORegistrationsSDS->TableList().Add(QStringLiteral("PRO_REGISTRATION"))->SetIgnoreTable(true);
    PROAssignmentHistory->TableList().Add(QStringLiteral("PRO_ASSIGNMENTS"))->SetIgnoreTable(true);
    for (TzbvSQLDataSet *set : {PRORegistrationsSDS, PROAssignmentHistory})
        set->SetReadOnly(true);
    // The index has to be defined before SetIndexName can select it by name. It puts the latest
    // dispatch at the top.
    PROAssignmentHistory->IndexDefs().Add(QStringLiteral("ProAssnDescDate"),
                                          QStringLiteral("DISPATCH_DATE"), ixDescending);
    PROAssignmentHistory->SetIndexName(QStringLiteral("ProAssnDescDate"));

    // Each entry holds the field name, the column width and the title, separated by tabs:
    // "PORT_CODE\t6\tPort" shows PORT_CODE in a column of width 6 headed Port. A misspelt field
    // name is not caught by the compiler.
    PRORegGrid->SetSelected({QStringLiteral("REGISTRATION_DATE\t16\tReg. Date"),
                             QStringLiteral("CONTACT_PHONE_NUMBER\t14\tContact #"),
                             QStringLiteral("PORT_CODE\t6\tPort"),
                             QStringLiteral("INACTIVE_DATE\t12\tExpires"),
                             QStringLiteral("REGISTERED_BY\t8\tStaff"),
                             QStringLiteral("REGISTRATION_STATUS_CODE\t6\tStatus"),
                             QStringLiteral("REMARKS\t24\tRemarks")});
    PROAssnGrid->SetSelected(
        {QStringLiteral("DISPATCH_DATE\t12\tDispatched"),
         QStringLiteral("START_DATE\t12\tStart Date"), QStringLiteral("START_TIME\t8\tStart Time"),
         QStringLiteral("END_TIME_STRING\t8\tEnd Time"), QStringLiteral("PORT_CODE\t6\tPort"),
         QStringLiteral("EMPLOYER_NAME\t20\tCompany"),
         QStringLiteral("VESSEL_DESCRIPTION\t20\tVessel"), QStringLiteral("BERTH\t8\tBerth"),
         QStringLiteral("REGISTRATION_TABLE_ID\t8\tRegist. ID"),
         QStringLiteral("DISPATCHED_BY\t8\tStaff"), QStringLiteral("REMARKS\t20\tRemarks"),
         QStringLiteral("ETA_DOCK\t12\tETA Dock"), QStringLiteral("ETD\t12\tETD")});
    for (TzbvDBGrid *grid : {PRORegGrid, PROAssnGrid})
        grid->SetReadOnly(true);

    // Routes a click through RunGuarded, because the handlers refuse a command by throwing
    // Exception. The method pointer is captured by value, so it stays valid after buildProPage has
    // returned.
    auto wire = [this](TBitBtn *button, void (TMemberForm::*method)(TObject *)) {
        button->OnClick = [this, method](TObject *Sender) {
            RunGuarded(this, [&] { (this->*method)(Sender); });
        };
    };
    TPanel *registrationBar = proBar(PRORegGrid->parentWidget(), "PRORegistrationButtonPanel");
    bbPRORegister = proButton(registrationBar, "bbPRORegister", QStringLiteral("Register"));
    bbPROEdit = proButton(registrationBar, "bbPROEdit", QStringLiteral("Edit"));
    bbPRODispatch = proButton(registrationBar, "bbPRODispatch", QStringLiteral("Dispatch"));
    bbPROCard = proButton(registrationBar, "bbPROCard", QStringLiteral("Card"));
    bbReportPROReg = proButton(registrationBar, "bbReportPROReg", QStringLiteral("Report"));
    TPanel *assignmentBar = proBar(PROAssnGrid->parentWidget(), "PROAssignmentButtonPanel");
    bbEditPRODispatch = proButton(assignmentBar, "bbEditPRODispatch", QStringLiteral("Edit"));
    bbCancelPROAssn = proButton(assignmentBar, "bbCancelPROAssn", QStringLiteral("Cancel"));
    bbPROAssignmentLetter =
        proButton(assignmentBar, "bbPROAssignmentLetter", QStringLiteral("Assignment Letter"), 120);
    bbTimesheet = proButton(assignmentBar, "bbTimesheet", QStringLiteral("PRO Timesheet"), 100);
    bbReportPROAssign = proButton(assignmentBar, "bbReportPROAssign", QStringLiteral("Report"));
    wire(bbPRORegister, &TMemberForm::bbPRORegisterClick);
    wire(bbPROEdit, &TMemberForm::bbPROEditClick);
    wire(bbPRODispatch, &TMemberForm::bbPRODispatchClick);
    wire(bbPROCard, &TMemberForm::bbPROCardClick);
    wire(bbReportPROReg, &TMemberForm::bbReportPRORegClick);
    wire(bbCancelPROAssn, &TMemberForm::bbCancelPROAssnClick);
    wire(bbPROAssignmentLetter, &TMemberForm::bbPROAssignmentLetterClick);
    wire(bbTimesheet, &TMemberForm::bbTimesheetClick);
    wire(bbReportPROAssign, &TMemberForm::bbReportPROAssignClick);
    // EditPRODispatch takes no Sender, so it doesn't fit the signature that wire expects and gets
    // its own guarded lambda.
    bbEditPRODispatch->OnClick = [this](TObject *) {
        RunGuarded(this, [&] { EditPRODispatch(); });
    };
    // A double click on a row does the same as the Edit button under that grid.
    PRORegGrid->OnDblClick = [this](TObject *Sender) {
        RunGuarded(this, [&] { bbPROEditClick(Sender); });
    };
    PROAssnGrid->OnDblClick = [this](TObject *) { RunGuarded(this, [&] { EditPRODispatch(); }); };
}

// ---------------------------------------------------------------------------------------------
// PRO registrations

void TMemberForm::bbPRORegisterClick(TObject *)
{
    // Registers the member in four stages: refuse if an active registration exists, check
    // eligibility, let the dialog edit a prefilled row, then insert it. Nothing is inserted until
    // the dialog is accepted.
    if (!proHasRows(MemberSDS))
        return;
    // All of the member's registrations are checked, not just the newest, so an older one that is
    // still active also blocks a new one. This comes first, so the eligibility check isn't run in
    // vain.
    const QString database = MemberSDS->DatabaseName();
    for (const TDispatchRow &registration :
         DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                       {{SProMemberKey, Variant(MemberTableID())}}, database))
        if (proActive(registration))
            throw Exception(dmsg::SExistingProRegistration);
    const TEligibility eligibility =
        DispatchSlot(GetDispatchServices().CheckEligibility)(this, TDispatchCheck::ProRegistration);

    // The key is drawn before the dialog opens, so cancelling leaves that number unused. Gaps in
    // the numbering are therefore normal.
    TDispatchRow row;
    row.insert(SProRegistrationKey, Genutil::GetNextGeneratedValue(
                                        QStringLiteral("GEN_PRO_REGISTRATION_TABLE_ID"), database));
    // Links the current row of AppRegSDS if there is one. A key of 0 becomes a null value, so the
    // column never stores 0 as if it were a registration.
    const int listRegistration = proKeyOf(AppRegSDS, QStringLiteral("REGISTRATION_TABLE_ID"));
    row.insert(QStringLiteral("REGISTRATION_TABLE_ID"),
               listRegistration ? QVariant(listRegistration) : QVariant());
    row.insert(SProMemberKey, MemberTableID());
    row.insert(QStringLiteral("CONTACT_PHONE_NUMBER"),
               ProContactPhone(memberValue(QStringLiteral("HOME_MOBILE_PHONE")),
                               memberValue(QStringLiteral("HOME_PHONE"))));
    const TDateTime server = DispatchServerTime(database);
    // The conversion to port time is optional. With none installed, the server's time is used as
    // it is.
    const auto &convert = GetDispatchServices().ToPortTime;
    const TDateTime port = convert ? convert(server) : server;
    // Only the SYSDBA login sees the two times side by side; other users go straight to the
    // dialog.
    if (MainIsSysdba())
        ShowMessage(dmsg::SCurrentTime + DateTimeToStr(server) + dmsg::SCurrentHQTime +
                    DateTimeToStr(port));
    row.insert(SProRegistrationDate, port.toDateTime());
    row.insert(SProInactiveDate, ProRegistrationExpiry(port.toDateTime()));
    row.insert(SProStatus, QStringLiteral("A"));
    row.insert(QStringLiteral("REGISTERED_BY"), DispatchCurrentUser(database));
    // The flag records whether the eligibility check came back with an override comment: an empty
    // comment stores F, and any text stores T.
    row.insert(QStringLiteral("DUES_BALANCE_OVERRIDE"),
               eligibility.DuesBalanceOverrideComment.isEmpty() ? QStringLiteral("F")
                                                                : QStringLiteral("T"));
    row.insert(QStringLiteral("PORT_CODE"), DispatchUserPort());

    // Copied after the row is prefilled and before the dialog changes it, so that
    // followRegistrationDate can tell whether the user moved the date.
    const TDispatchRow before = row;
    TProDialogRequest request;
    request.Owner = this;
    request.TopLabel = dmsg::SNewProRegistrationLabel;
    request.Row = &row;
    if (!DispatchSlot(GetDispatchServices().PRORegistrationDetail)(request))
        return;
    followRegistrationDate(before, row);
    {
        // The inner block ends the transaction's scope before the refresh and the print question,
        // so it isn't held open while the user decides. An exception before commit leaves the new
        // row uncommitted.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberSDS));
        InsertDispatchRow(QStringLiteral("PRO_REGISTRATION"), ProRegistrationColumns(), row,
                          database);
        unit.commit();
    }
    // Follows the commit so that the datasets can pick up the new registration.
    refreshDispatchSets();
    if (MessageDlg(dmsg::SPrintProRegistrationCard, mtConfirmation, mbYesNo) == mrYes)
        PrintPROShippingCard();
}

// Edits the registration under the grid's cursor, but reads it again by key and tests the stored
// status. A row that has ended since the grid was loaded is therefore refused.
void TMemberForm::bbPROEditClick(TObject *)
{
    const int key = proKeyOf(PRORegistrationsSDS, SProRegistrationKey);
    if (key == 0)
        return;
    const QString database = MemberSDS->DatabaseName();
    const QList<TDispatchRow> found = DispatchQuery(
        member_sql::SProRegistrationByKey, {{SProRegistrationKey, Variant(key)}}, database);
    // The row may have been deleted since the grid was loaded; the command then ends without a
    // message.
    if (found.isEmpty())
        return;
    if (!proActive(found.first()))
        throw Exception(dmsg::SOnlyActiveRegistration);
    // The dialog edits a copy, and found.first() keeps the old values for the date comparison
    // below. Columns the dialog leaves alone are written back with the values just read.
    TDispatchRow row = found.first();
    TProDialogRequest request;
    request.Owner = this;
    request.TopLabel = dmsg::SEditProRegistrationLabel;
    request.Row = &row;
    if (!DispatchSlot(GetDispatchServices().PRORegistrationDetail)(request))
        return;
    followRegistrationDate(found.first(), row);
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberSDS));
    UpdateDispatchRow(QStringLiteral("PRO_REGISTRATION"), SProRegistrationKey,
                      ProRegistrationColumns(), row, database);
    unit.commit();
    refreshDispatchSets();
    // Puts the cursor back on the edited registration, since the refresh may have moved it.
    PRORegistrationsSDS->Locate(SProRegistrationKey, Variant(key));
}

// ---------------------------------------------------------------------------------------------
// PRO dispatch

void TMemberForm::bbPRODispatchClick(TObject *)
{
    // Dispatches the member on the newest active registration. The assignment is prepared in
    // memory, completed in the dialog and then stored together with the registration's new status;
    // the timesheet and the e-mail question come after the commit.
    if (!proHasRows(MemberSDS))
        return;
    // Pending member changes are saved before the eligibility check. If saving throws, the
    // dispatch stops here with no assignment made.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    const TEligibility eligibility =
        DispatchSlot(GetDispatchServices().CheckEligibility)(this, TDispatchCheck::ProDispatch);
    const QString database = MemberSDS->DatabaseName();
    // Takes the first active row of a newest-first list. With rows dated 1 May (D), 1 April (A)
    // and 1 March (A), the April registration is used. The row stays empty when none is active,
    // which the test below relies on.
    TDispatchRow registration;
    for (const TDispatchRow &row :
         DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                       {{SProMemberKey, Variant(MemberTableID())}}, database))
        if (proActive(row)) {
            registration = row;
            break;
        }
    if (registration.isEmpty())
        throw Exception(dmsg::SNoActiveRegistration);

    // Drawn ahead of the dialog because the same number is needed in three places: the assignment
    // row, the registration's link to it, and the later Locate and e-mail step.
    const int key =
        Genutil::GetNextGeneratedValue(QStringLiteral("GEN_PRO_ASSIGNMENTS_TABLE_ID"), database);
    // Both dates are set to midnight so they carry no time of day. The start date begins a week
    // after today: a dispatch on 28 March proposes 4 April, which the dialog can still change.
    const QDate today = Date().toDate();
    TDispatchRow assignment;
    assignment.insert(SProAssignmentKey, key);
    assignment.insert(SProMemberKey, MemberTableID());
    assignment.insert(SProRegistrationKey, registration.value(SProRegistrationKey));
    assignment.insert(QStringLiteral("DISPATCH_DATE"), QDateTime(today, QTime(0, 0)));
    assignment.insert(QStringLiteral("PORT_CODE"), DispatchUserPort());
    assignment.insert(QStringLiteral("START_DATE"), QDateTime(today.addDays(7), QTime(0, 0)));
    assignment.insert(QStringLiteral("DISPATCHED_BY"), DispatchCurrentUser(database));
    assignment.insert(QStringLiteral("DUES_BALANCE_OVERRIDE"),
                      eligibility.DuesBalanceOverrideComment.isEmpty() ? QStringLiteral("F")
                                                                       : QStringLiteral("T"));
    TProDialogRequest request;
    request.Owner = this;
    request.Row = &assignment;
    if (!DispatchSlot(GetDispatchServices().PRODispatchMember)(request))
        return;

    // Done only after the dialog's OK, so cancelling leaves the registration active. The link
    // column is named PRO_ASSIGNMENT_TABLE_ID, without the S of SProAssignmentKey, so that
    // constant can't be used here.
    registration.insert(SProStatus, QStringLiteral("D"));
    registration.insert(QStringLiteral("PRO_ASSIGNMENT_TABLE_ID"), key);
    {
        // The assignment and the registration it ends are one unit.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberSDS));
        InsertDispatchRow(QStringLiteral("PRO_ASSIGNMENTS"), ProAssignmentColumns(), assignment,
                          database);
        UpdateDispatchRow(QStringLiteral("PRO_REGISTRATION"), SProRegistrationKey,
                          ProRegistrationColumns(), registration, database);
        unit.commit();
    }
    refreshDispatchSets();
    // Must come before the timesheet, because bbTimesheetClick prints whichever assignment is
    // current in PROAssignmentHistory.
    PROAssignmentHistory->Locate(SProAssignmentKey, Variant(key));

    // The assignment is already committed, so a timesheet that fails must not keep the e-mail step
    // from running. The exception is held and rethrown afterwards, so the user still hears of it.
    std::exception_ptr timesheetFailure;
    try {
        bbTimesheetClick(bbTimesheet);
    } catch (...) {
        timesheetFailure = std::current_exception();
    }
    confirmDispatchEmail(true, key);
    if (timesheetFailure)
        std::rethrow_exception(timesheetFailure);
}

// Changes the assignment row only; the registration it ended is not touched. It runs from both the
// Edit button and a double click on the assignment grid.
void TMemberForm::EditPRODispatch()
{
    // The key below is read from the dataset's current row, so it is taken only after
    // goToMostRecent has agreed to go on.
    if (!goToMostRecent(PROAssignmentHistory, SProAssignmentKey, dmsg::SEditMostRecentPro))
        return;
    const int key = proKeyOf(PROAssignmentHistory, SProAssignmentKey);
    const QString database = MemberSDS->DatabaseName();
    const QList<TDispatchRow> found =
        DispatchQuery(member_sql::SProAssignmentRow, {{SProAssignmentKey, Variant(key)}}, database);
    // Unlike the registration edit, a row that can no longer be found raises an error here.
    if (found.isEmpty())
        throw Exception(dmsg::SNoAssignment);
    TDispatchRow assignment = found.first();
    TProDialogRequest request;
    request.Owner = this;
    request.Row = &assignment;
    if (!DispatchSlot(GetDispatchServices().PRODispatchMember)(request))
        return;
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(MemberSDS));
    UpdateDispatchRow(QStringLiteral("PRO_ASSIGNMENTS"), SProAssignmentKey, ProAssignmentColumns(),
                      assignment, database);
    unit.commit();
    refreshDispatchSets();
    PROAssignmentHistory->Locate(SProAssignmentKey, Variant(key));
}

// Asks two questions, one about removing the assignment and one about reactivating a registration.
// Each has its own statement and its own refresh.
void TMemberForm::bbCancelPROAssnClick(TObject *)
{
    if (!goToMostRecent(PROAssignmentHistory, SProAssignmentKey, dmsg::SCancelMostRecent))
        return;
    const QString database = MemberSDS->DatabaseName();
    // Read before the delete and the refresh, after which the cursor no longer stands on this
    // assignment.
    const int key = proKeyOf(PROAssignmentHistory, SProAssignmentKey);
    if (MessageDlg(dmsg::SRemoveAssignment, mtConfirmation, mbYesNo) == mrYes) {
        Genutil::RunThisGenericSQLStatement(member_sql::SDeleteProAssignment,
                                            {{SProAssignmentKey, Variant(key)}}, database);
        refreshDispatchSets();
    }
    if (MessageDlg(dmsg::SReactivateRegistration, mtConfirmation, mbYesNo) == mrYes) {
        const QList<TDispatchRow> newest =
            DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                          {{SProMemberKey, Variant(MemberTableID())}}, database);
        // A member with no registrations has nothing to update. Row values are QVariant while
        // statement parameters are Variant, hence the conversion.
        if (!newest.isEmpty())
            Genutil::RunThisGenericSQLStatement(
                member_sql::SReactivateProRegistration,
                {{SProRegistrationKey,
                  Variant::fromQVariant(newest.first().value(SProRegistrationKey))}},
                database);
        refreshDispatchSets();
    }
}

// ---------------------------------------------------------------------------------------------
// PRO letters, card and reports

void TMemberForm::bbPROAssignmentLetterClick(TObject *)
{
    // Prints for the assignment under the cursor; with no current row the key passed is 0. The
    // last argument is true for the two reports keyed by assignment and false for those keyed by
    // member.
    runDispatchReport(QStringLiteral("PROAssignmentLetter.kzw"), SProAssignmentKey,
                      proKeyOf(PROAssignmentHistory, SProAssignmentKey), true);
}

// Also called by bbPRODispatchClick straight after a dispatch, so it has to keep working from the
// dataset's current row.
void TMemberForm::bbTimesheetClick(TObject *)
{
    runDispatchReport(QStringLiteral("PRO Timesheet.kzw"), SProAssignmentKey,
                      proKeyOf(PROAssignmentHistory, SProAssignmentKey), true);
}

// Prints the card only if the member has an active registration. PrintPROShippingCard makes no
// such check, so calls from elsewhere must be sure of it themselves.
void TMemberForm::bbPROCardClick(TObject *)
{
    // An edit in progress is posted first, so that the member row is no longer half edited when
    // the card is printed.
    if (proEditing(MemberSDS))
        MemberSDS->Post();
    bool active = proHasRows(PRORegistrationsSDS) &&
                  PRORegistrationsSDS->FieldByName(SProStatus)->AsString() == QLatin1String("A");
    // The cursor may stand on an ended registration while another one is active, so the table is
    // searched before the card is refused.
    if (!active)
        for (const TDispatchRow &registration :
             DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                           {{SProMemberKey, Variant(MemberTableID())}}, MemberSDS->DatabaseName()))
            active = active || proActive(registration);
    if (!active)
        throw Exception(dmsg::SNoActiveProRegistration);
    PrintPROShippingCard();
}

// Keyed by member, not by registration. bbPRORegisterClick calls it directly, having just stored
// an active registration.
void TMemberForm::PrintPROShippingCard()
{
    runDispatchReport(QStringLiteral("PRO Shipping Card.kzw"), SProMemberKey, MemberTableID(),
                      false);
}

void TMemberForm::bbReportPRORegClick(TObject *)
{
    runDispatchReport(QStringLiteral("Member PRO Registrations.kzw"), SProMemberKey,
                      MemberTableID(), false);
}

void TMemberForm::bbReportPROAssignClick(TObject *)
{
    runDispatchReport(QStringLiteral("Member PRO Assignments.kzw"), SProMemberKey, MemberTableID(),
                      false);
}
