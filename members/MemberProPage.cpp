// The member window's PRO page: port-relief-officer registrations (90 days each) and PRO
// assignments, dispatched apart from the out-of-work lists. A PRO assignment and the
// registration it ends are written in one transaction after the dialog's OK.

#include "members/MemberProPage.h"
#include "members/MemberDispatchPage.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "members/MemberDispatchHelpers.h"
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
// Supplies the registration grid. Decisions about storing a registration rest on fresh queries
// instead, since the grid's rows may be out of date.
const QString SPRORegistrations = QStringLiteral("Select PR.* from PRO_REGISTRATION PR\n"
                                                 "WHERE  (PR.MEMBER_TABLE_ID = :MEMBER_TABLE_ID)\n"
                                                 "ORDER BY PR.REGISTRATION_DATE DESC");
// The rows come in no fixed order from this statement; the index chosen in buildProPage sorts them
// by dispatch date.
const QString SPROAssignments = QStringLiteral("Select * from PRO_ASSIGNMENTS\n"
                                               "where member_Table_ID = :MEMBER_TABLE_ID");
// Callers depend on the newest row being first: dispatching picks the first active one, and
// cancelling an assignment reactivates the first of the list.
const QString SProRegistrationsNewestFirst =
    QStringLiteral("select * from PRO_REGISTRATION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
                   "order by REGISTRATION_DATE DESC");
// Finds one registration by its key, so that editing starts from the stored values and the stored
// status.
const QString SProRegistrationByKey = QStringLiteral(
    "select * from PRO_REGISTRATION where PRO_REGISTRATION_TABLE_ID = :PRO_REGISTRATION_TABLE_ID");
const QString SProAssignmentRow = QStringLiteral(
    "select * from PRO_ASSIGNMENTS where PRO_ASSIGNMENTS_TABLE_ID = :PRO_ASSIGNMENTS_TABLE_ID");
// Removes the assignment row only. The registration that it ended is handled by a separate
// statement.
const QString SDeleteProAssignment = QStringLiteral(
    "delete from PRO_ASSIGNMENTS where PRO_ASSIGNMENTS_TABLE_ID = :PRO_ASSIGNMENTS_TABLE_ID");
// Sets the status back to A and leaves the other columns alone, including the expiry date.
const QString SReactivateProRegistration =
    QStringLiteral("update PRO_REGISTRATION set REGISTRATION_STATUS_CODE = 'A' where "
                   "PRO_REGISTRATION_TABLE_ID = :PRO_REGISTRATION_TABLE_ID");
} // namespace member_sql

namespace {

// Used as column names in rows and datasets and as parameter names in queries. A changed spelling
// here must also be made in the SQL above, where the same name follows the colon.
const QString SProRegistrationKey = QStringLiteral("PRO_REGISTRATION_TABLE_ID");
const QString SProAssignmentKey = QStringLiteral("PRO_ASSIGNMENTS_TABLE_ID");
const QString SProMemberKey = QStringLiteral("MEMBER_TABLE_ID");
const QString SProRegistrationDate = QStringLiteral("REGISTRATION_DATE");
const QString SProInactiveDate = QStringLiteral("INACTIVE_DATE");
const QString SProStatus = QStringLiteral("REGISTRATION_STATUS_CODE");

// Only the exact value A counts as active. A row marked D by a dispatch, or one with no status,
// gives false.
bool proActive(const TDispatchRow &registration)
{
    return registration.value(SProStatus).toString() == QLatin1String("A");
}

/// After a PRO registration dialog: a changed registration date moves the expiry with it.
void followRegistrationDate(const TDispatchRow &before, TDispatchRow &after)
{
    // Compares the date before and after the dialog. If it moved, the expiry is computed again and
    // overwrites whatever the dialog returned; if it is unchanged or invalid, the expiry is left
    // alone.
    const QDateTime date = after.value(SProRegistrationDate).toDateTime();
    if (date.isValid() && date != before.value(SProRegistrationDate).toDateTime())
        after.insert(SProInactiveDate, ProRegistrationExpiry(date));
}

} // namespace

// The window is both the Qt parent, which deletes the page along with itself, and the target of
// m_form, through which the page reaches the member record. No controls are made here;
// buildProPage does that.
TMemberProPage::TMemberProPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Prepares the datasets and grids, creates the buttons and connects them. Call it once the two
// datasets and two grids have been assigned, because they are used without a null check, and the
// bars are placed in the grids' parent widgets.
void TMemberProPage::buildProPage()
{
    PRORegistrationsSDS->SQL().SetText(member_sql::SPRORegistrations);
    PROAssignmentHistory->SQL().SetText(member_sql::SPROAssignments);
    // These sets are for display. Changes are written by InsertDispatchRow, UpdateDispatchRow and
    // direct SQL, after which the dispatch page refreshes the datasets.
    PRORegistrationsSDS->TableList().Add(QStringLiteral("PRO_REGISTRATION"))->SetIgnoreTable(true);
    PROAssignmentHistory->TableList().Add(QStringLiteral("PRO_ASSIGNMENTS"))->SetIgnoreTable(true);
    for (TzbvSQLDataSet *set : {PRORegistrationsSDS, PROAssignmentHistory})
        set->SetReadOnly(true);
    // Defined first and then selected by name, so the two names must be the same. Descending order
    // brings the latest dispatch to the top.
    PROAssignmentHistory->IndexDefs().Add(QStringLiteral("ProAssnDescDate"),
                                          QStringLiteral("DISPATCH_DATE"), ixDescending);
    PROAssignmentHistory->SetIndexName(QStringLiteral("ProAssnDescDate"));

    // Every string is a field name, a width and a heading with tabs between them:
    // "INACTIVE_DATE\t12\tExpires" shows INACTIVE_DATE, 12 wide, under the heading Expires.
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

    // The bar goes into the same parent as the grid, so the registration commands stay with the
    // registrations; the second bar does the same for assignments.
    TPanel *registrationBar = dispatchBar(PRORegGrid->parentWidget(), "PRORegistrationButtonPanel");
    bbPRORegister = dispatchButton(registrationBar, "bbPRORegister", QStringLiteral("Register"));
    bbPROEdit = dispatchButton(registrationBar, "bbPROEdit", QStringLiteral("Edit"));
    bbPRODispatch = dispatchButton(registrationBar, "bbPRODispatch", QStringLiteral("Dispatch"));
    bbPROCard = dispatchButton(registrationBar, "bbPROCard", QStringLiteral("Card"));
    bbReportPROReg = dispatchButton(registrationBar, "bbReportPROReg", QStringLiteral("Report"));
    TPanel *assignmentBar = dispatchBar(PROAssnGrid->parentWidget(), "PROAssignmentButtonPanel");
    bbEditPRODispatch = dispatchButton(assignmentBar, "bbEditPRODispatch", QStringLiteral("Edit"));
    bbCancelPROAssn = dispatchButton(assignmentBar, "bbCancelPROAssn", QStringLiteral("Cancel"));
    bbPROAssignmentLetter = dispatchButton(assignmentBar, "bbPROAssignmentLetter",
                                           QStringLiteral("Assignment Letter"), 120);
    bbTimesheet =
        dispatchButton(assignmentBar, "bbTimesheet", QStringLiteral("PRO Timesheet"), 100);
    bbReportPROAssign =
        dispatchButton(assignmentBar, "bbReportPROAssign", QStringLiteral("Report"));
    // Clicks pass through GuardedClick with the window as its first argument, because the handlers
    // report a refused command by throwing Exception. A handler connected directly would let that
    // exception escape into the event code.
    bbPRORegister->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbPRORegisterClick);
    bbPROEdit->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbPROEditClick);
    bbPRODispatch->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbPRODispatchClick);
    bbPROCard->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbPROCardClick);
    bbReportPROReg->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbReportPRORegClick);
    bbCancelPROAssn->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbCancelPROAssnClick);
    bbPROAssignmentLetter->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbPROAssignmentLetterClick);
    bbTimesheet->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbTimesheetClick);
    bbReportPROAssign->OnClick = GuardedClick(m_form, this, &TMemberProPage::bbReportPROAssignClick);
    // EditPRODispatch has no Sender parameter, unlike the handlers given to GuardedClick, so a
    // lambda calls it under RunGuarded.
    bbEditPRODispatch->OnClick = [this](TObject *) {
        RunGuarded(m_form, [&] { EditPRODispatch(); });
    };
    // Double clicking repeats the Edit command of each grid, under the same guard as the button.
    PRORegGrid->OnDblClick = [this](TObject *Sender) {
        RunGuarded(m_form, [&] { bbPROEditClick(Sender); });
    };
    PROAssnGrid->OnDblClick = [this](TObject *) { RunGuarded(m_form, [&] { EditPRODispatch(); }); };
}

// ---------------------------------------------------------------------------------------------
// PRO registrations

void TMemberProPage::bbPRORegisterClick(TObject *)
{
    // Creates a registration from defaults that the dialog may change. The checks come first, the
    // insert comes last, and a cancelled dialog returns before anything is inserted. With no
    // member row loaded, the command does nothing.
    if (!dispatchHasRows(m_form->MemberSDS))
        return;
    // One active registration per member is the rule. The loop looks at every row because the
    // active one need not be the newest.
    const QString database = m_form->MemberSDS->DatabaseName();
    for (const TDispatchRow &registration :
         DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                       {{SProMemberKey, Variant(m_form->MemberTableID())}}, database))
        if (proActive(registration))
            throw Exception(dmsg::SExistingProRegistration);
    // The result is kept because its override comment decides the DUES_BALANCE_OVERRIDE flag
    // further down.
    const TEligibility eligibility = DispatchSlot(GetDispatchServices().CheckEligibility)(
        m_form, TDispatchCheck::ProRegistration);

    // The key is taken from the generator while the row is being filled. If the user cancels, the
    // number is simply skipped.
    TDispatchRow row;
    row.insert(SProRegistrationKey, Genutil::GetNextGeneratedValue(
                                        QStringLiteral("GEN_PRO_REGISTRATION_TABLE_ID"), database));
    // The out-of-work registration belongs to the dispatch page, so it is read from that page's
    // dataset. dispatchKeyOf giving 0 means there is none, and the column is then stored as null.
    const int listRegistration = dispatchKeyOf(m_form->memberPage<TMemberDispatchPage>()->AppRegSDS,
                                               QStringLiteral("REGISTRATION_TABLE_ID"));
    row.insert(QStringLiteral("REGISTRATION_TABLE_ID"),
               listRegistration ? QVariant(listRegistration) : QVariant());
    row.insert(SProMemberKey, m_form->MemberTableID());
    row.insert(QStringLiteral("CONTACT_PHONE_NUMBER"),
               ProContactPhone(m_form->memberValue(QStringLiteral("HOME_MOBILE_PHONE")),
                               m_form->memberValue(QStringLiteral("HOME_PHONE"))));
    const TDateTime server = DispatchServerTime(database);
    // ToPortTime may be unset; the registration then takes the server's time unconverted. Calling
    // an empty function object would throw, hence the test.
    const auto &convert = GetDispatchServices().ToPortTime;
    const TDateTime port = convert ? convert(server) : server;
    // Shown to the SYSDBA login only, as a way to compare the server's time with the converted
    // one.
    if (MainIsSysdba())
        ShowMessage(dmsg::SCurrentTime + DateTimeToStr(server) + dmsg::SCurrentHQTime +
                    DateTimeToStr(port));
    // The expiry is computed from the same converted time as the registration date, so the two
    // agree when the dialog opens.
    row.insert(SProRegistrationDate, port.toDateTime());
    row.insert(SProInactiveDate, ProRegistrationExpiry(port.toDateTime()));
    row.insert(SProStatus, QStringLiteral("A"));
    row.insert(QStringLiteral("REGISTERED_BY"), DispatchCurrentUser(database));
    row.insert(QStringLiteral("DUES_BALANCE_OVERRIDE"),
               eligibility.DuesBalanceOverrideComment.isEmpty() ? QStringLiteral("F")
                                                                : QStringLiteral("T"));
    row.insert(QStringLiteral("PORT_CODE"), DispatchUserPort());

    // Keeps the proposed values. The dialog writes into row through the pointer in the request, so
    // without this copy a changed date couldn't be detected.
    const TDispatchRow before = row;
    TProDialogRequest request;
    request.Owner = this;
    request.TopLabel = dmsg::SNewProRegistrationLabel;
    request.Row = &row;
    if (!DispatchSlot(GetDispatchServices().PRORegistrationDetail)(request))
        return;
    // Has to run before the insert, so that the stored expiry matches the date the user settled
    // on.
    followRegistrationDate(before, row);
    {
        // The transaction's scope closes before the refresh and the card question. No transaction
        // waits on the user's answer, and a failed insert never reaches the commit.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
        InsertDispatchRow(QStringLiteral("PRO_REGISTRATION"), ProRegistrationColumns(), row,
                          database);
        unit.commit();
    }
    m_form->memberPage<TMemberDispatchPage>()->refreshDispatchSets();
    if (MessageDlg(dmsg::SPrintProRegistrationCard, mtConfirmation, mbYesNo) == mrYes)
        PrintPROShippingCard();
}

// Works on the registration selected in the grid, and does nothing if there is none. The status is
// tested on the row read back from the database, not on the grid's value.
void TMemberProPage::bbPROEditClick(TObject *)
{
    const int key = dispatchKeyOf(PRORegistrationsSDS, SProRegistrationKey);
    if (key == 0)
        return;
    const QString database = m_form->MemberSDS->DatabaseName();
    const QList<TDispatchRow> found = DispatchQuery(
        member_sql::SProRegistrationByKey, {{SProRegistrationKey, Variant(key)}}, database);
    // Ends quietly when the registration has gone since the grid was filled.
    if (found.isEmpty())
        return;
    if (!proActive(found.first()))
        throw Exception(dmsg::SOnlyActiveRegistration);
    // A second copy goes to the dialog while found keeps the original, which
    // followRegistrationDate needs for its comparison.
    TDispatchRow row = found.first();
    TProDialogRequest request;
    request.Owner = this;
    request.TopLabel = dmsg::SEditProRegistrationLabel;
    request.Row = &row;
    if (!DispatchSlot(GetDispatchServices().PRORegistrationDetail)(request))
        return;
    followRegistrationDate(found.first(), row);
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
    UpdateDispatchRow(QStringLiteral("PRO_REGISTRATION"), SProRegistrationKey,
                      ProRegistrationColumns(), row, database);
    // Commit comes before the refresh so that the datasets read the changed row. After that,
    // Locate returns the cursor to it.
    unit.commit();
    m_form->memberPage<TMemberDispatchPage>()->refreshDispatchSets();
    PRORegistrationsSDS->Locate(SProRegistrationKey, Variant(key));
}

// ---------------------------------------------------------------------------------------------
// PRO dispatch

void TMemberProPage::bbPRODispatchClick(TObject *)
{
    // Turns the member's newest active registration into an assignment. It saves the member,
    // checks eligibility, fills in an assignment, shows the dialog and stores both rows; printing
    // and e-mail follow once the data is committed.
    if (!dispatchHasRows(m_form->MemberSDS))
        return;
    // An enabled Save button is taken as the sign of unsaved changes. They are stored first, so
    // the checks that follow don't run ahead of the member's record.
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    const TEligibility eligibility =
        DispatchSlot(GetDispatchServices().CheckEligibility)(m_form, TDispatchCheck::ProDispatch);
    const QString database = m_form->MemberSDS->DatabaseName();
    // The list is sorted newest first and the loop stops at the first row with status A. If the
    // newest row is D and the next is A, the second is chosen. An empty row afterwards means no
    // active registration was found.
    TDispatchRow registration;
    for (const TDispatchRow &row :
         DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                       {{SProMemberKey, Variant(m_form->MemberTableID())}}, database))
        if (proActive(row)) {
            registration = row;
            break;
        }
    if (registration.isEmpty())
        throw Exception(dmsg::SNoActiveRegistration);

    // One number ties the steps together: it becomes the assignment's key, is written into the
    // registration, and later finds the row again for printing and e-mail.
    const int key =
        Genutil::GetNextGeneratedValue(QStringLiteral("GEN_PRO_ASSIGNMENTS_TABLE_ID"), database);
    // Proposes today as the dispatch date and seven days later as the start, both at midnight.
    // Dispatching on 27 December proposes 3 January; addDays carries over the month and the year.
    const QDate today = Date().toDate();
    TDispatchRow assignment;
    assignment.insert(SProAssignmentKey, key);
    assignment.insert(SProMemberKey, m_form->MemberTableID());
    assignment.insert(SProRegistrationKey, registration.value(SProRegistrationKey));
    assignment.insert(QStringLiteral("DISPATCH_DATE"), QDateTime(today, QTime(0, 0)));
    assignment.insert(QStringLiteral("PORT_CODE"), DispatchUserPort());
    assignment.insert(QStringLiteral("START_DATE"), QDateTime(today.addDays(7), QTime(0, 0)));
    assignment.insert(QStringLiteral("DISPATCHED_BY"), DispatchCurrentUser(database));
    assignment.insert(QStringLiteral("DUES_BALANCE_OVERRIDE"),
                      eligibility.DuesBalanceOverrideComment.isEmpty() ? QStringLiteral("F")
                                                                       : QStringLiteral("T"));
    // The dialog edits the assignment in place through this pointer. Anything but acceptance
    // returns here, with both tables unchanged by the dispatch.
    TProDialogRequest request;
    request.Owner = this;
    request.Row = &assignment;
    if (!DispatchSlot(GetDispatchServices().PRODispatchMember)(request))
        return;

    // Marks the registration as used and links it to the assignment, so it no longer counts as
    // active in later checks. The column name here is singular, unlike the assignment table's own
    // key column.
    registration.insert(SProStatus, QStringLiteral("D"));
    registration.insert(QStringLiteral("PRO_ASSIGNMENT_TABLE_ID"), key);
    {
        // The assignment and the registration it ends are one unit.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
        InsertDispatchRow(QStringLiteral("PRO_ASSIGNMENTS"), ProAssignmentColumns(), assignment,
                          database);
        UpdateDispatchRow(QStringLiteral("PRO_REGISTRATION"), SProRegistrationKey,
                          ProRegistrationColumns(), registration, database);
        unit.commit();
    }
    m_form->memberPage<TMemberDispatchPage>()->refreshDispatchSets();
    // The timesheet is printed for the dataset's current row, so the cursor must be on the new
    // assignment before the next step.
    PROAssignmentHistory->Locate(SProAssignmentKey, Variant(key));

    // Printing comes after the commit, so its failure can't undo the dispatch. Any exception is
    // stored, the e-mail step runs regardless, and then the exception is thrown again for the
    // guard around the click.
    std::exception_ptr timesheetFailure;
    try {
        bbTimesheetClick(bbTimesheet);
    } catch (...) {
        timesheetFailure = std::current_exception();
    }
    m_form->memberPage<TMemberDispatchPage>()->confirmDispatchEmail(true, key);
    if (timesheetFailure)
        std::rethrow_exception(timesheetFailure);
}

// Edits an assignment without changing its registration. The dispatch page supplies
// goToMostRecent, and a false result ends the command before any key is read.
void TMemberProPage::EditPRODispatch()
{
    if (!m_form->memberPage<TMemberDispatchPage>()->goToMostRecent(
            PROAssignmentHistory, SProAssignmentKey, dmsg::SEditMostRecentPro))
        return;
    const int key = dispatchKeyOf(PROAssignmentHistory, SProAssignmentKey);
    const QString database = m_form->MemberSDS->DatabaseName();
    const QList<TDispatchRow> found =
        DispatchQuery(member_sql::SProAssignmentRow, {{SProAssignmentKey, Variant(key)}}, database);
    // The grid showed a row that the database no longer has. This is reported as an error, where
    // editing a registration would just return.
    if (found.isEmpty())
        throw Exception(dmsg::SNoAssignment);
    TDispatchRow assignment = found.first();
    TProDialogRequest request;
    request.Owner = this;
    request.Row = &assignment;
    if (!DispatchSlot(GetDispatchServices().PRODispatchMember)(request))
        return;
    // A single update, yet it still needs the explicit commit, which must come before the refresh
    // below.
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
    UpdateDispatchRow(QStringLiteral("PRO_ASSIGNMENTS"), SProAssignmentKey, ProAssignmentColumns(),
                      assignment, database);
    unit.commit();
    m_form->memberPage<TMemberDispatchPage>()->refreshDispatchSets();
    PROAssignmentHistory->Locate(SProAssignmentKey, Variant(key));
}

// Offers to delete the assignment and then to make a registration active again. Each answer is
// acted on at once, with its own statement and refresh.
void TMemberProPage::bbCancelPROAssnClick(TObject *)
{
    if (!m_form->memberPage<TMemberDispatchPage>()->goToMostRecent(
            PROAssignmentHistory, SProAssignmentKey, dmsg::SCancelMostRecent))
        return;
    const QString database = m_form->MemberSDS->DatabaseName();
    // Kept in a variable because the refresh after the delete reloads the rows that the key came
    // from.
    const int key = dispatchKeyOf(PROAssignmentHistory, SProAssignmentKey);
    if (MessageDlg(dmsg::SRemoveAssignment, mtConfirmation, mbYesNo) == mrYes) {
        Genutil::RunThisGenericSQLStatement(member_sql::SDeleteProAssignment,
                                            {{SProAssignmentKey, Variant(key)}}, database);
        m_form->memberPage<TMemberDispatchPage>()->refreshDispatchSets();
    }
    if (MessageDlg(dmsg::SReactivateRegistration, mtConfirmation, mbYesNo) == mrYes) {
        const QList<TDispatchRow> newest =
            DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                          {{SProMemberKey, Variant(m_form->MemberTableID())}}, database);
        // The list can be empty, and first() must not be called on an empty list. The refresh
        // below runs in either case.
        if (!newest.isEmpty())
            Genutil::RunThisGenericSQLStatement(
                member_sql::SReactivateProRegistration,
                {{SProRegistrationKey,
                  Variant::fromQVariant(newest.first().value(SProRegistrationKey))}},
                database);
        m_form->memberPage<TMemberDispatchPage>()->refreshDispatchSets();
    }
}

// ---------------------------------------------------------------------------------------------
// PRO letters, card and reports

void TMemberProPage::bbPROAssignmentLetterClick(TObject *)
{
    // The report is chosen by file name and runs for the selected assignment. When no row is
    // current, dispatchKeyOf passes 0 as the key.
    m_form->memberPage<TMemberDispatchPage>()->runDispatchReport(
        QStringLiteral("PROAssignmentLetter.kzw"), SProAssignmentKey,
        dispatchKeyOf(PROAssignmentHistory, SProAssignmentKey), true);
}

// Serves both the button and the end of bbPRODispatchClick, which moves the cursor to the new
// assignment first. A change that stops reading the current row would affect both.
void TMemberProPage::bbTimesheetClick(TObject *)
{
    m_form->memberPage<TMemberDispatchPage>()->runDispatchReport(
        QStringLiteral("PRO Timesheet.kzw"), SProAssignmentKey,
        dispatchKeyOf(PROAssignmentHistory, SProAssignmentKey), true);
}

// Refuses to print unless an active registration is found. The selected row is tried first, and
// the database is queried only when that row isn't active.
void TMemberProPage::bbPROCardClick(TObject *)
{
    // Posts a member edit or insert that is still in progress before the card is run.
    if (dispatchEditing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
    // dispatchHasRows guards the field access: with the dataset missing, closed or empty,
    // FieldByName is not reached.
    bool active = dispatchHasRows(PRORegistrationsSDS) &&
                  PRORegistrationsSDS->FieldByName(SProStatus)->AsString() == QLatin1String("A");
    if (!active)
        for (const TDispatchRow &registration :
             DispatchQuery(member_sql::SProRegistrationsNewestFirst,
                           {{SProMemberKey, Variant(m_form->MemberTableID())}},
                           m_form->MemberSDS->DatabaseName()))
            active = active || proActive(registration);
    if (!active)
        throw Exception(dmsg::SNoActiveProRegistration);
    PrintPROShippingCard();
}

// Takes the member's key and makes no status check of its own; bbPROCardClick checks beforehand,
// and bbPRORegisterClick calls it after storing a registration.
void TMemberProPage::PrintPROShippingCard()
{
    m_form->memberPage<TMemberDispatchPage>()->runDispatchReport(
        QStringLiteral("PRO Shipping Card.kzw"), SProMemberKey, m_form->MemberTableID(), false);
}

// Covers the member and not the selected row, so the grid's cursor has no effect on it. The same
// holds for the assignments report below.
void TMemberProPage::bbReportPRORegClick(TObject *)
{
    m_form->memberPage<TMemberDispatchPage>()->runDispatchReport(
        QStringLiteral("Member PRO Registrations.kzw"), SProMemberKey, m_form->MemberTableID(),
        false);
}

void TMemberProPage::bbReportPROAssignClick(TObject *)
{
    m_form->memberPage<TMemberDispatchPage>()->runDispatchReport(
        QStringLiteral("Member PRO Assignments.kzw"), SProMemberKey, m_form->MemberTableID(),
        false);
}
