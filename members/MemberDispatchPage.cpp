// The member window's Dispatch and Course History pages: offshore registrations with their
// audit trail, dispatch to a job, the most recent assignment's edit and removal, the assignment
// letter with its e-mail, and the page reports. A registration, its assignment and its audit
// rows are written in one transaction after the dialog's OK; the datasets only show them.

#include "members/MemberDispatchPage.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberNotesPage.h"
#include "members/MemberProPage.h"

#include "controls/core/zbvDatasetAssistant.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "members/MemberDispatchHelpers.h"
#include "members/MemberWindowServices.h"
#include "members/core/DispatchServices.h"
#include "members/core/MemberDispatchRules.h"
#include "platform/core/Colors.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"

#include <QDir>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

using namespace members;
namespace dmsg = members::memberdispatch_messages;

namespace member_sql {
// The left join keeps a registration whose employer code is empty or unknown;
// REGISTERED_EMPLOYER_NAME is then null. The test on BOOK_NAME also drops rows where it is null,
// because in SQL a comparison with null is not true.
const QString SAppReg =
    QStringLiteral("Select J.*, E.EMPLOYER_NAME REGISTERED_EMPLOYER_NAME\n"
                   "from JOB_REFERRAL_REGISTRATION J\n"
                   "LEFT JOIN EMPLOYER E on E.EMPLOYER_CODE = J.REGISTERED_EMPLOYER_CODE\n"
                   "WHERE  (J.MEMBER_TABLE_ID = :MEMBER_TABLE_ID) and (J.BOOK_NAME <> 'TRINITY')\n"
                   "ORDER BY J.REGISTRATION_DATE DESC");
// COALESCE falls back to the raw reason code when TERMINATION_REASON has no row for it. The
// statement has no ORDER BY: the newest-first order that goToMostRecent relies on comes from the
// descending index set in buildDispatchPages.
const QString SEmploymentHistory = QStringLiteral(
    "Select E.*, COALESCE(T.TERMINATION_REASON_DESCRIPTION, E.TERMINATION_REASON_CODE) as "
    "TERMINATION_REASON_DESCRIPTION\n"
    "from EMPLOYMENT_HISTORY e\n"
    "left join TERMINATION_REASON t on E.TERMINATION_REASON_CODE = T.TERMINATION_REASON_CODE\n"
    "where member_Table_ID = :MEMBER_TABLE_ID");
const QString SMemberCourse =
    QStringLiteral("Select MC.* , CC.COURSE_DESCRIPTION\n"
                   "FROM MEMBER_COURSE MC\n"
                   "LEFT JOIN COURSE_CODE CC on CC.COURSE_CODE = MC.COURSE_CODE\n"
                   "WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
// Uses the same list filter as SAppReg but no join, so the rows hold columns of the registration
// table alone. Callers take the first row as the member's latest registration; rows with an equal
// REGISTRATION_DATE come in no fixed order.
const QString SRegistrationsNewestFirst = QStringLiteral(
    "select * from JOB_REFERRAL_REGISTRATION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
    "and BOOK_NAME <> 'TRINITY' order by REGISTRATION_DATE DESC");
const QString SRegistrationByKey = QStringLiteral(
    "select * from JOB_REFERRAL_REGISTRATION where REGISTRATION_TABLE_ID = :REGISTRATION_TABLE_ID");
// ReviewLastDispatch takes the first row as the last dispatch, so the descending order is part of
// the meaning here.
const QString SAssignmentsNewestFirst =
    QStringLiteral("select * from EMPLOYMENT_HISTORY where MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
                   "order by DISPATCH_DATE DESC");
const QString SAssignmentByKey =
    QStringLiteral("select * from EMPLOYMENT_HISTORY where EMPLOYMENT_HISTORY_TABLE_ID = "
                   ":EMPLOYMENT_HISTORY_TABLE_ID");
const QString SDeleteAssignment =
    QStringLiteral("delete from EMPLOYMENT_HISTORY where EMPLOYMENT_HISTORY_TABLE_ID = "
                   ":EMPLOYMENT_HISTORY_TABLE_ID");
// Changes the status alone: the other columns named in the row, such as INACTIVE_DATE, are not
// touched by this statement.
const QString SReactivateRegistration =
    QStringLiteral("update JOB_REFERRAL_REGISTRATION set REGISTRATION_STATUS_CODE = 'A' where "
                   "REGISTRATION_TABLE_ID = :REGISTRATION_TABLE_ID");
const QString SBookExpireMonths =
    QStringLiteral("select EXPIRE_MONTHS from BOOK_NAME where BOOK_NAME = :BOOK_NAME");
const QString SStaffWorkEmail =
    QStringLiteral("select WORK_E_MAIL from STAFF where STAFF_CODE = :STAFF_CODE");
// Ordering by the key gives the contacts the same sequence on each run.
const QString SEmployerContactEmails =
    QStringLiteral("select EMAIL from EMPLOYER_CONTACT where EMPLOYER_CODE = :EMPLOYER_CODE "
                   "order by EMPLOYER_CONTACT_TABLE_ID");
const QString SJobRequestDate = QStringLiteral(
    "select REQUEST_DATE from JOB_REQUEST where JOB_REQUEST_TABLE_ID = :JOB_REQUEST_TABLE_ID");
const QString SProAssignmentByKey = QStringLiteral(
    "select * from PRO_ASSIGNMENTS where PRO_ASSIGNMENTS_TABLE_ID = :PRO_ASSIGNMENTS_TABLE_ID");
} // namespace member_sql

namespace {

const QString SDispatchReportsPrinter = QStringLiteral("Reports");
// These names serve at once as column, SQL parameter and report filter field, so they must stay
// equal to the `:NAME` placeholders in the statements above.
const QString SDispatchEmploymentKey = QStringLiteral("EMPLOYMENT_HISTORY_TABLE_ID");
const QString SDispatchRegistrationKey = QStringLiteral("REGISTRATION_TABLE_ID");
const QString SDispatchMemberKey = QStringLiteral("MEMBER_TABLE_ID");

/// Colours whole rows of a dispatch grid from values shown in the row.
class DispatchRowDelegate : public QStyledItemDelegate
{
public:
    using ValueOf = std::function<QString(const QString &FieldName)>;
    using ColorsFor = std::function<TCellColors(const ValueOf &Value, bool Highlighted)>;

    // The grid is passed as the Qt parent and so owns the delegate; m_grid therefore stays valid
    // for as long as the delegate lives.
    DispatchRowDelegate(TzbvDBGrid *grid, ColorsFor colors)
        : QStyledItemDelegate(grid), m_grid(grid), m_colors(std::move(colors))
    {
    }

protected:
    // The base class fills the option first and the colour rule then overrides parts of it. In the
    // other order the base call would put the default brushes back.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        DataSetTableModel *model = m_grid->Model();
        if (!model)
            return;
        // Finds a field among the model's columns, ignoring case, and returns its text from the
        // row being painted. A field that is not a column gives an empty string, so a rule that
        // depends on it silently stops matching when the column is taken out of the grid.
        const ValueOf value = [model, &index](const QString &FieldName) {
            for (int column = 0; column < model->columnCount(); ++column)
                if (TField *field = model->fieldAt(column);
                    field && field->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
                    return model->data(index.sibling(index.row(), column)).toString();
            return QString();
        };
        const TCellColors colors = m_colors(value, option->state & QStyle::State_Selected);
        // clNone means the rule leaves this colour alone. When a background is given, the selected
        // state is cleared as well, since the style would otherwise paint its highlight over the
        // brush.
        if (colors.Background != clNone) {
            option->backgroundBrush = QBrush(ColorToQColor(colors.Background));
            option->state &= ~QStyle::State_Selected;
        }
        // Both palette roles are set because a row that keeps its selected state is drawn with
        // HighlightedText and other rows with Text.
        if (colors.Font != clNone) {
            option->palette.setColor(QPalette::Text, ColorToQColor(colors.Font));
            option->palette.setColor(QPalette::HighlightedText, ColorToQColor(colors.Font));
        }
    }

private:
    TzbvDBGrid *m_grid;
    ColorsFor m_colors;
};

/// Registration and assignment rows of the dispatch commands, with the database they live in.
struct DispatchData
{
    QString database;

    QList<TDispatchRow> rows(const QString &sql, const QString &param, const Variant &value) const
    {
        return DispatchQuery(sql, {{param, value}}, database);
    }
    // Answers the first row found, or an empty row when there is none; callers test isEmpty() or
    // read empty values from it.
    TDispatchRow row(const QString &sql, const QString &param, const Variant &value) const
    {
        const QList<TDispatchRow> found = rows(sql, param, value);
        return found.isEmpty() ? TDispatchRow() : found.first();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Building the pages

TMemberDispatchPage::TMemberDispatchPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Needs the window's datasets and grids to exist, as they are used unchecked. SQL, fields and
// indexes are set first, then colours, buttons and handlers, and the open hooks last. It is meant
// to run once per window: a second run would add another set of buttons and wrap the chained
// handlers again.
void TMemberDispatchPage::buildDispatchPages()
{
    AppRegSDS->SQL().SetText(member_sql::SAppReg);
    EmploymentHistorySDS->SQL().SetText(member_sql::SEmploymentHistory);
    MemberCourseSDS->SQL().SetText(member_sql::SMemberCourse);
    for (auto [set, tables] :
         {std::pair{AppRegSDS, QStringList{QStringLiteral("JOB_REFERRAL_REGISTRATION"),
                                           QStringLiteral("EMPLOYER")}},
          {EmploymentHistorySDS,
           {QStringLiteral("EMPLOYMENT_HISTORY"), QStringLiteral("TERMINATION_REASON")}},
          {MemberCourseSDS, {QStringLiteral("MEMBER_COURSE"), QStringLiteral("COURSE_CODE")}}}) {
        for (const QString &table : tables)
            set->TableList().Add(table)->SetIgnoreTable(true);
        // Grid edits are shut off here; the commands write through InsertDispatchRow,
        // UpdateDispatchRow or a statement of their own and then call refreshDispatchSets to show
        // the result.
        set->SetReadOnly(true);
    }
    auto *status = new TStringField(AppRegSDS);
    status->setObjectName(QStringLiteral("AppRegSDSStatusDescription"));
    status->SetFieldName(QStringLiteral("StatusDescription"));
    status->SetSize(20);
    // The query does not return this column. Its value comes from OnCalcFields below, and
    // AppRegSDS owns the field object.
    status->SetFieldKind(fkCalculated);
    status->SetDataSet(AppRegSDS);
    // Turns the row's status code into the text shown in the grid, with the field's present text
    // passed along as second argument. The row colours of RegGrid compare with this text, so both
    // must go through RegistrationStatusDescription.
    AppRegSDS->OnCalcFields = [](TDataSet *DataSet) {
        TField *description = DataSet->FieldByName(QStringLiteral("StatusDescription"));
        description->SetAsString(RegistrationStatusDescription(
            DataSet->FieldByName(QStringLiteral("REGISTRATION_STATUS_CODE"))->AsString(),
            description->AsString()));
    };
    // Puts the newest dispatch on the first row. goToMostRecent depends on it: with another index,
    // First() would land on some other assignment, and Edit and Cancel would act on that one.
    EmploymentHistorySDS->IndexDefs().Add(QStringLiteral("EmpHisDescDate"),
                                          QStringLiteral("DISPATCH_DATE"), ixDescending);
    EmploymentHistorySDS->SetIndexName(QStringLiteral("EmpHisDescDate"));
    MemberCourseSDS->IndexDefs().Add(QStringLiteral("CourseDescDate"),
                                     QStringLiteral("DATE_COMPLETED"), ixDescending);
    MemberCourseSDS->SetIndexName(QStringLiteral("CourseDescDate"));

    // Each entry holds field name, width and heading, parted by tabs. StatusDescription has to
    // stay in the list because the row colours read it through the delegate, which looks only at
    // the model's columns.
    RegGrid->SetSelected({QStringLiteral("BOOK_NAME\t10\tList"),
                          QStringLiteral("REGISTRATION_DATE\t16\tReg. Date"),
                          QStringLiteral("PORT_CODE\t6\tPort"),
                          QStringLiteral("RETURN_TO_WORK_DATE\t12\tReturn-to-Work"),
                          QStringLiteral("LAST_DISCHARGE_DATE\t12\tLast Discharged"),
                          QStringLiteral("REGISTRATION_COMMENT\t20\tRemarks"),
                          QStringLiteral("RETURN_TO_USA_DATE\t12\tReturn-To-USA"),
                          QStringLiteral("CLASSIFICATION_CODE\t6\tClass"),
                          QStringLiteral("INACTIVE_DATE\t12\tExpires"),
                          QStringLiteral("REGISTRATION_TABLE_ID\t8\tRegist. ID"),
                          QStringLiteral("REGISTERED_BY\t8\tStaff"),
                          QStringLiteral("StatusDescription\t10\tStatus "),
                          QStringLiteral("REGISTERED_EMPLOYER_NAME\t20\tRegistered Employer")});
    // REGISTRATION_TABLE_ID is needed for more than display: the delegate reads it to mark the
    // assignments of the selected registration.
    AssignmentGrid->SetSelected(
        {QStringLiteral("DISPATCH_DATE\t12\tDispatched"),
         QStringLiteral("START_DATE\t12\tPay Start"),
         QStringLiteral("PORT_CODE_ASSIGNED\t6\tPort From"),
         QStringLiteral("PORT_CODE\t6\tPort To"), QStringLiteral("EMPLOYER_NAME\t20\tCompany"),
         QStringLiteral("VESSEL_DESCRIPTION\t20\tVessel"),
         QStringLiteral("ASSIGNMENT_DAYS\t6\tAssn. Days"),
         QStringLiteral("ASSIGNMENT_TYPE_CODE\t6\tAssn. Type"),
         QStringLiteral("PERSON_REPLACED\t16\tTo Relieve"),
         QStringLiteral("TERMINATION_REASON_DESCRIPTION\t16\tReason"),
         QStringLiteral("RATING_CODE\t6\tRating"),
         QStringLiteral("REGISTRATION_TABLE_ID\t8\tRegist. ID"),
         QStringLiteral("DISPATCHED_BY\t8\tStaff"), QStringLiteral("START_COMMENT\t20\tRemarks"),
         QStringLiteral("DISCHARGE_DOCUMENT_PATH\t20\tDischarge")});
    AssignmentGrid->SetCurrentGridVersion(QStringLiteral("TERM_REASON"));
    for (TzbvDBGrid *grid : {RegGrid, AssignmentGrid})
        grid->SetReadOnly(true);
    // The raw status code is not among this grid's columns, so an active row is recognised by its
    // description: the shown text is compared with the description that code "A" gives.
    RegGrid->setItemDelegate(new DispatchRowDelegate(
        RegGrid, [](const DispatchRowDelegate::ValueOf &Value, bool Highlighted) {
            return RegistrationRowColors(
                Value(QStringLiteral("StatusDescription")) ==
                    RegistrationStatusDescription(QStringLiteral("A"), QString()),
                Highlighted);
        }));
    // The selected registration is read again at each paint, so a repaint is enough to move the
    // marking. With registration 57 selected, rows whose ID column shows "57" match. Key 0 means
    // no registration is selected, and then no row matches.
    AssignmentGrid->setItemDelegate(new DispatchRowDelegate(
        AssignmentGrid, [this](const DispatchRowDelegate::ValueOf &Value, bool) {
            const int selected = dispatchKeyOf(AppRegSDS, SDispatchRegistrationKey);
            return AssignmentRowColors(selected != 0 && Value(SDispatchRegistrationKey) ==
                                                            QString::number(selected));
        }));
    // Here the rule compares the status code itself, not a description, so
    // REGISTRATION_STATUS_CODE must be a column of the PRO grid for active rows to be coloured.
    m_form->memberPage<TMemberProPage>()->PRORegGrid->setItemDelegate(new DispatchRowDelegate(
        m_form->memberPage<TMemberProPage>()->PRORegGrid,
        [](const DispatchRowDelegate::ValueOf &Value, bool Highlighted) {
            return RegistrationRowColors(Value(QStringLiteral("REGISTRATION_STATUS_CODE")) ==
                                             QLatin1String("A"),
                                         Highlighted);
        }));
    // The assignments show which belong to the registration selected above.
    AppRegSDS->AfterScroll = [this, previous = AppRegSDS->AfterScroll](TDataSet *DataSet) {
        // A handler that was set earlier still runs, and runs first; replacing it outright would
        // drop what it does.
        if (previous)
            previous(DataSet);
        const int selected = dispatchKeyOf(AppRegSDS, SDispatchRegistrationKey);
        // Repaints when the selected key has really changed. While the assignments are closed the
        // key is not remembered, so the first scroll after they open still counts as a change.
        if (selected != m_form->FLastRegistrationID && EmploymentHistorySDS->Active()) {
            m_form->FLastRegistrationID = selected;
            AssignmentGrid->viewport()->update();
        }
    };

    // The registrations' buttons join the bar of their audit button.
    QWidget *registrationBar =
        m_form->findChild<TPanel *>(QStringLiteral("RegistrationButtonPanel"));
    // The panel is looked up by name, and a bar is made under RegGrid when the window has none, so
    // the buttons below always have a parent.
    if (!registrationBar)
        registrationBar = dispatchBar(RegGrid->parentWidget(), "RegistrationButtonPanel");
    bbRegistrationInsert =
        dispatchButton(registrationBar, "bbRegistrationInsert", QStringLiteral("Register"));
    bbRegistrationEdit =
        dispatchButton(registrationBar, "bbRegistrationEdit", QStringLiteral("Edit"));
    bbDispatch = dispatchButton(registrationBar, "bbDispatch", QStringLiteral("Dispatch"));
    bbCard = dispatchButton(registrationBar, "bbCard", QStringLiteral("Card"));
    bbRegistrationReport =
        dispatchButton(registrationBar, "bbRegistrationReport", QStringLiteral("Report"));
    TPanel *assignmentBar = dispatchBar(AssignmentGrid->parentWidget(), "AssignmentButtonPanel");
    bbEditAssignment = dispatchButton(assignmentBar, "bbEditAssignment", QStringLiteral("Edit"));
    bbCancelAssignment =
        dispatchButton(assignmentBar, "bbCancelAssignment", QStringLiteral("Cancel"));
    bbPrintLetter =
        dispatchButton(assignmentBar, "bbPrintLetter", QStringLiteral("Assignment Letter"));
    bbPrintLetter->SetWidth(120);
    bbAssignmentReport =
        dispatchButton(assignmentBar, "bbAssignmentReport", QStringLiteral("Report"));
    bbAuditDispatch = dispatchButton(assignmentBar, "bbAuditDispatch", QStringLiteral("Audit"));
    // The handlers refuse a command by throwing, so they are attached through GuardedClick or
    // RunGuarded and not called bare from the event.
    bbRegistrationInsert->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbRegistrationInsertClick);
    bbRegistrationEdit->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbRegistrationEditClick);
    bbDispatch->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbDispatchClick);
    bbCard->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbCardClick);
    bbRegistrationReport->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbRegistrationReportClick);
    bbEditAssignment->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbEditAssignmentClick);
    bbCancelAssignment->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbCancelAssignmentClick);
    bbPrintLetter->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbPrintLetterClick);
    bbAssignmentReport->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbAssignmentReportClick);
    // The audit command belongs to the notes page; this button just forwards the click to it.
    bbAuditDispatch->OnClick = [this](TObject *Sender) {
        RunGuarded(m_form, [&] { m_form->memberPage<TMemberNotesPage>()->bbAuditClick(Sender); });
    };
    RegGrid->OnDblClick = [this](TObject *Sender) {
        RunGuarded(m_form, [&] { bbRegistrationEditClick(Sender); });
    };
    AssignmentGrid->OnDblClick = [this](TObject *) { RunGuarded(m_form, [&] { EditDispatch(); }); };

    bbCourseReport = m_form->findChild<TBitBtn *>(QStringLiteral("CourseReportBtn"));
    // The course button is found by name and may be absent; the page then works without that
    // report.
    if (bbCourseReport)
        bbCourseReport->OnClick = GuardedClick(m_form, this, &TMemberDispatchPage::bbCourseReportClick);

    // Must come before the loop below. The loop captures the BeforeOpen handlers present at that
    // moment, so a handler the PRO page sets while building is chained; set later, it would
    // replace the hook that fills in the member key.
    m_form->memberPage<TMemberProPage>()->buildProPage();
    // The Dispatch, PRO and course pages open these lists themselves: whoever opens one, it
    // reads the loaded member's rows.
    for (TzbvSQLDataSet *set : {AppRegSDS, EmploymentHistorySDS, MemberCourseSDS,
                                m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS,
                                m_form->memberPage<TMemberProPage>()->PROAssignmentHistory})
        set->BeforeOpen = [this, previous = set->BeforeOpen](TDataSet *DataSet) {
            if (previous)
                previous(DataSet);
            // The cast holds because this handler is attached to nothing but the TzbvSQLDataSet
            // objects of the loop.
            auto *list = static_cast<TzbvSQLDataSet *>(DataSet);
            // The parameter may not exist yet when the set opens, so it is created on demand. It
            // is found by name and does not depend on its position.
            TParam *key = list->Params().FindParam(SDispatchMemberKey);
            if (!key)
                key = &list->Params().CreateParam(ftInteger, SDispatchMemberKey, ptInput);
            // The key is read when the set opens, not when the handler is attached; after the
            // window loads another member, the next open reads that member's rows.
            key->SetValue(Variant(m_form->MemberTableID()));
        };
}

// Reopens the lists after a command has written. Closed sets are skipped, since BeforeOpen gives
// them the right key when they are opened. Reopening loses the current row, so callers that need
// it call Locate afterwards. The courses are left out because no command here changes them.
void TMemberDispatchPage::refreshDispatchSets()
{
    const int key = m_form->MemberTableID();
    for (TzbvSQLDataSet *set : {AppRegSDS, EmploymentHistorySDS,
                                m_form->memberPage<TMemberProPage>()->PRORegistrationsSDS,
                                m_form->memberPage<TMemberProPage>()->PROAssignmentHistory}) {
        if (!set->Active())
            continue;
        set->Close();
        if (set->Params().Count() == 0)
            set->Params().CreateParam(ftInteger, SDispatchMemberKey, ptInput);
        // Fills the first parameter by position, which holds as long as the member key is the
        // first, or sole, parameter of these statements.
        set->Params()[0].SetValue(Variant(key));
        set->Open();
    }
}

// Reads the table, not the grid's set, so it works while the registrations are closed. The newest
// registration counts whatever its status; a member without one gives an empty string.
QString TMemberDispatchPage::MostRecentRegistrationBook() const
{
    const DispatchData rows{m_form->MemberSDS->DatabaseName()};
    const TDispatchRow newest = rows.row(member_sql::SRegistrationsNewestFirst, SDispatchMemberKey,
                                         Variant(m_form->MemberTableID()));
    return newest.value(QStringLiteral("BOOK_NAME")).toString();
}

// ---------------------------------------------------------------------------------------------
// New registration

bool TMemberDispatchPage::ReviewLastDispatch(TDateTime &ActualDischargeDate)
{
    // Zero stands for "no discharge date known". The caller stores LAST_DISCHARGE_DATE only for a
    // value above zero, so the early returns below need no special handling.
    ActualDischargeDate = 0;
    const QString database = m_form->MemberSDS->DatabaseName();
    const DispatchData rows{database};
    const TDispatchRow last = rows.row(member_sql::SAssignmentsNewestFirst, SDispatchMemberKey,
                                       Variant(m_form->MemberTableID()));
    // True means the registration may go on: either there is no earlier assignment, or its
    // employer, termination date and the current user call for no review.
    if (last.isEmpty() ||
        !ReviewLastDispatchNeeded(
            DispatchCurrentUser(database), last.value(QStringLiteral("EMPLOYER_CODE")).toString(),
            last.value(QStringLiteral("TERMINATION_EFFECTIVE_DATE")).toDateTime(), Date().toDate(),
            DispatchSettings()))
        return true;
    // The dialog edits this copy. When it is cancelled the method returns false, the registration
    // stops, and nothing has been written.
    TDispatchRow assignment = last;
    if (!DispatchSlot(GetDispatchServices().ReviewAssignmentDates)(m_form, assignment))
        return false;
    // This is a unit of its own, committed before the registration dialog opens. Corrected dates
    // therefore stay stored even if the user then cancels the registration.
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
    UpdateDispatchRow(QStringLiteral("EMPLOYMENT_HISTORY"), SDispatchEmploymentKey,
                      AssignmentColumns(), assignment, database);
    unit.commit();
    const QDateTime discharge =
        assignment.value(QStringLiteral("ACTUAL_DISCHARGE_DATE")).toDateTime();
    // A discharge date left empty in the dialog converts to an invalid QDateTime; the out
    // parameter then keeps its zero.
    if (discharge.isValid())
        ActualDischargeDate = TDateTime::fromDateTime(discharge);
    refreshDispatchSets();
    return true;
}

// Saves pending edits, refuses a second active registration, checks eligibility, reviews the last
// dispatch, and only then shows the dialog and writes. The questions that can end the command come
// first, so that stopping at one of them leaves no registration behind.
void TMemberDispatchPage::bbRegistrationInsertClick(TObject *)
{
    if (!dispatchHasRows(m_form->MemberSDS))
        return;
    // An enabled Save button is taken as the sign of unsaved member edits. They are saved first
    // because the queries below read the database, not the controls.
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    // An endorsement row still being edited is posted for the same reason, before eligibility is
    // checked.
    if (dispatchEditing(m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS))
        m_form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->Post();
    const QString database = m_form->MemberSDS->DatabaseName();
    const DispatchData rows{database};
    const QList<TDispatchRow> registrations =
        rows.rows(member_sql::SRegistrationsNewestFirst, SDispatchMemberKey,
                  Variant(m_form->MemberTableID()));
    // The whole list is searched, not just the newest row: an older registration that is still
    // active also blocks a new one. Rows of the list the query leaves out do not count.
    for (const TDispatchRow &registration : registrations)
        if (registration.value(QStringLiteral("REGISTRATION_STATUS_CODE")).toString() ==
            QLatin1String("A"))
            throw Exception(dmsg::SExistingRegistration);

    // No refusal is tested on the result, so a check that wants to stop the registration has to
    // throw. The result supplies the rating tested below and the dues override comment for the
    // audit row.
    const TEligibility eligibility =
        DispatchSlot(GetDispatchServices().CheckEligibility)(m_form, TDispatchCheck::Registration);
    const QString memberType = m_form->memberValue(QStringLiteral("MEMBER_TYPE_CODE"));
    const QString classification = m_form->memberValue(QStringLiteral("CLASSIFICATION_CODE"));
    // All three conditions are needed: a rated person of type MEMBER without a classification is
    // refused, while another member type in the same state goes on and is stored with a null
    // classification.
    if (!eligibility.LicensedRating.isEmpty() && classification.isEmpty() &&
        memberType == QLatin1String("MEMBER"))
        throw Exception(dmsg::SMissingClassification);
    // The rows come newest first, so first() is the latest registration's list. An empty list is
    // guarded because first() must not be called on it.
    const QString defaultList = DefaultRegistrationList(
        memberType, registrations.isEmpty()
                        ? QString()
                        : registrations.first().value(QStringLiteral("BOOK_NAME")).toString());

    TDateTime actualDischarge = 0;
    if (!ReviewLastDispatch(actualDischarge))
        return;

    TDispatchRow row;
    // The key is drawn before the dialog so that the registration and its audit row can share it.
    // A cancelled dialog leaves a gap in the numbers, which does no harm to a surrogate key.
    row.insert(
        SDispatchRegistrationKey,
        Genutil::GetNextGeneratedValue(QStringLiteral("GEN_REGISTRATION_TABLE_ID"), database));
    row.insert(SDispatchMemberKey, m_form->MemberTableID());
    if (!defaultList.isEmpty())
        row.insert(QStringLiteral("BOOK_NAME"), defaultList);
    row.insert(QStringLiteral("BOOK_PRIORITY_NUMBER"), 1);
    // The port's time is read once and used for both the registration date and the expiry, so the
    // two cannot drift apart.
    const QDateTime registered = DispatchPortTime(database).toDateTime();
    row.insert(QStringLiteral("REGISTRATION_DATE"), registered);
    row.insert(QStringLiteral("REGISTRATION_STATUS_CODE"), QStringLiteral("A"));
    row.insert(QStringLiteral("REGISTERED_BY"), DispatchCurrentUser(database));
    // An empty classification is stored as null and not as an empty string.
    row.insert(QStringLiteral("CLASSIFICATION_CODE"),
               classification.isEmpty() ? QVariant() : QVariant(classification));
    row.insert(QStringLiteral("PORT_CODE"), DispatchUserPort());
    if (actualDischarge > 0)
        row.insert(QStringLiteral("LAST_DISCHARGE_DATE"), actualDischarge.toDateTime());
    if (!defaultList.isEmpty()) {
        const int months = Genutil::GetGenericSQLCount(
            member_sql::SBookExpireMonths, {{QStringLiteral("BOOK_NAME"), Variant(defaultList)}},
            database);
        // A list without a positive month count gets no expiry date. addMonths keeps to the end of
        // a short month: registered on 30 November with 3 months, the date becomes the last day of
        // February.
        if (months > 0)
            row.insert(QStringLiteral("INACTIVE_DATE"), registered.addMonths(months));
    }

    TRegistrationDialogRequest request;
    request.Owner = this;
    request.TopLabel = dmsg::SNewRegistrationLabel;
    request.PermitOnly = defaultList == QLatin1String("PERMIT");
    request.Inserting = true;
    request.MostRecentRegistrationBook = defaultList;
    // The dialog works on the local row through this pointer. What it leaves there on OK is what
    // is inserted, so the row must outlive the call.
    request.Row = &row;
    if (!DispatchSlot(GetDispatchServices().RegistrationDetail)(request))
        return;

    {
        // The registration and its first audit row are written together: if CreateRegAudit throws,
        // commit is not reached and the registration is not kept either.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
        InsertDispatchRow(QStringLiteral("JOB_REFERRAL_REGISTRATION"), RegistrationColumns(), row,
                          database);
        m_form->memberPage<TMemberNotesPage>()->CreateRegAudit(
            row.value(SDispatchRegistrationKey).toInt(), dmsg::SInitialRegistration, QString(),
            QString(), QStringLiteral("REGISTRATION_DATE"), eligibility.DuesBalanceOverrideComment,
            Now());
        unit.commit();
    }
    // Runs after the commit, so the grids reload the stored rows. The card is also offered after
    // it: a failure in printing cannot undo the registration.
    refreshDispatchSets();
    if (MessageDlg(dmsg::SPrintRegistrationCard, mtConfirmation, mbYesNo) == mrYes)
        PrintShippingCard();
}

// ---------------------------------------------------------------------------------------------
// Editing a registration

void TMemberDispatchPage::bbRegistrationEditClick(TObject *)
{
    const int key = dispatchKeyOf(AppRegSDS, SDispatchRegistrationKey);
    // Key 0 means the grid has no current registration; a double-click on an empty grid ends here.
    if (key == 0)
        return;
    if (dispatchEditing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
    const QString database = m_form->MemberSDS->DatabaseName();
    const DispatchData rows{database};
    // The stored row is read again by its key, because the grid's set may be out of date and also
    // carries joined and calculated columns. If someone has deleted the row meanwhile, the command
    // ends without a message.
    const TDispatchRow before =
        rows.row(member_sql::SRegistrationByKey, SDispatchRegistrationKey, Variant(key));
    if (before.isEmpty())
        return;
    // A registration that is no longer active can be edited only under the OFFSHORE_REMOTE role or
    // as SYSDBA. The role is trimmed and compared without regard to case; for anyone else the edit
    // is refused.
    if (before.value(QStringLiteral("REGISTRATION_STATUS_CODE")).toString() != QLatin1String("A") &&
        MainDatabaseRole().trimmed().compare(QStringLiteral("OFFSHORE_REMOTE"),
                                             Qt::CaseInsensitive) != 0 &&
        !MainIsSysdba())
        throw Exception(dmsg::SOnlyActiveRegistration);

    // The dialog changes this copy, while `before` stays as read. RegistrationChanges needs both
    // to find what was altered.
    TDispatchRow after = before;
    TRegistrationDialogRequest request;
    request.Owner = this;
    request.TopLabel = dmsg::SEditRegistrationLabel;
    // This is the list of the member's newest registration, which need not be the one being
    // edited.
    request.MostRecentRegistrationBook = MostRecentRegistrationBook();
    request.Row = &after;
    if (!DispatchSlot(GetDispatchServices().RegistrationDetail)(request))
        return;

    const QList<TRegistrationChange> changes = RegistrationChanges(before, after);
    QString comment;
    // Cancelling the comment prompt does not cancel the edit: the changes are still saved, with an
    // empty audit comment. With no changes there is no question and no audit row.
    if (!changes.isEmpty() &&
        !InputQuery(dmsg::SAuditCommentTitle, dmsg::SAuditCommentPrompt, comment))
        comment.clear();
    {
        // The edit and its audit rows are one unit.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
        UpdateDispatchRow(QStringLiteral("JOB_REFERRAL_REGISTRATION"), SDispatchRegistrationKey,
                          RegistrationColumns(), after, database);
        // One timestamp is taken for the whole edit, so the audit rows of fields changed together
        // carry the same time. Three changed fields give three rows with one time.
        const TDateTime now = Now();
        for (const TRegistrationChange &change : changes)
            m_form->memberPage<TMemberNotesPage>()->CreateRegAudit(
                key, dmsg::SChange, change.NewValue, change.PriorValue, change.FieldName, comment,
                now);
        unit.commit();
    }
    refreshDispatchSets();
    // Reopening the set moved it off the edited row; this brings the selection back, and with it
    // the marking of the assignments.
    AppRegSDS->Locate(SDispatchRegistrationKey, Variant(key));
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void TMemberDispatchPage::bbDispatchClick(TObject *)
{
    // Without a loaded member there is nobody to dispatch. Pending member edits are then saved
    // before the eligibility check, as for a new registration.
    if (!dispatchHasRows(m_form->MemberSDS))
        return;
    if (m_form->SaveButton->Enabled())
        m_form->SaveButtonClick(m_form->SaveButton);
    const TEligibility eligibility =
        DispatchSlot(GetDispatchServices().CheckEligibility)(m_form, TDispatchCheck::ListDispatch);
    const QString database = m_form->MemberSDS->DatabaseName();
    const DispatchData rows{database};
    TDispatchRow registration;
    // Takes the first active row in newest-first order. Should there be several, the most recent
    // one is used up by this dispatch and the others stay active.
    for (const TDispatchRow &row : rows.rows(member_sql::SRegistrationsNewestFirst,
                                             SDispatchMemberKey, Variant(m_form->MemberTableID())))
        if (row.value(QStringLiteral("REGISTRATION_STATUS_CODE")).toString() ==
            QLatin1String("A")) {
            registration = row;
            break;
        }
    if (registration.isEmpty())
        throw Exception(dmsg::SNoActiveRegistration);

    // The key is fixed before the dialog because it is needed in several places afterwards: in the
    // assignment, in the registration that points to it, for finding the row in the grid, and for
    // the e-mail.
    const int key = Genutil::GetNextGeneratedValue(SDispatchEmploymentKey, database);
    const QDate today = Date().toDate();
    const QString user = DispatchCurrentUser(database);
    const QString port = DispatchUserPort();
    TDispatchRow assignment;
    assignment.insert(SDispatchEmploymentKey, key);
    assignment.insert(SDispatchMemberKey, m_form->MemberTableID());
    assignment.insert(SDispatchRegistrationKey, registration.value(SDispatchRegistrationKey));
    assignment.insert(QStringLiteral("DISPATCH_DATE"), QDateTime(today, QTime(0, 0)));
    assignment.insert(QStringLiteral("RATING_CODE"), eligibility.LicensedRating);
    // Pay start is proposed a week ahead: a dispatch on 1 March suggests 8 March. The value stands
    // in the row before the dialog opens, so it is a default the dialog can change.
    assignment.insert(QStringLiteral("START_DATE"), QDateTime(today.addDays(7), QTime(0, 0)));
    assignment.insert(QStringLiteral("DISPATCHED_BY"), user);
    assignment.insert(QStringLiteral("PORT_CODE_ASSIGNED"), port);
    assignment.insert(QStringLiteral("PORT_CODE"), port);

    TDispatchDialogRequest request;
    request.Owner = this;
    // The target list and the company requests are set for a new dispatch only; EditDispatch opens
    // the same dialog without them.
    request.TargetList = registration.value(QStringLiteral("BOOK_NAME")).toString();
    request.MemberLicenseRating = eligibility.LicensedRating;
    // The earliest pay start handed to the dialog lies 1000 days back, a little under two years
    // and nine months.
    request.MinPayStart = today.addDays(-1000);
    request.LoadCompanyRequests = true;
    request.Row = &assignment;
    if (!DispatchSlot(GetDispatchServices().DispatchMember)(request))
        return;

    // Worked out after the dialog, because the user may have changed the start date or the number
    // of days there.
    assignment.insert(
        QStringLiteral("TERMINATION_EFFECTIVE_DATE"),
        TerminationEffectiveDate(assignment.value(QStringLiteral("START_DATE")),
                                 assignment.value(QStringLiteral("ASSIGNMENT_DAYS"))));
    // Closes the registration with status "D" and links it to the new assignment. These changes
    // are still only in memory; cancelling the dialog above has already returned before this
    // point.
    registration.insert(QStringLiteral("REGISTRATION_STATUS_CODE"), QStringLiteral("D"));
    registration.insert(SDispatchEmploymentKey, key);
    {
        // The assignment, the registration it ends and the audit row are one unit: a failure
        // in any of them leaves nothing written and sends nothing.
        TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
        InsertDispatchRow(QStringLiteral("EMPLOYMENT_HISTORY"), AssignmentColumns(), assignment,
                          database);
        UpdateDispatchRow(QStringLiteral("JOB_REFERRAL_REGISTRATION"), SDispatchRegistrationKey,
                          RegistrationColumns(), registration, database);
        // No field value is recorded as old or new here. The action text carries the dues override
        // comment, and the comment argument names the job as employer, colon, vessel.
        m_form->memberPage<TMemberNotesPage>()->CreateRegAudit(
            registration.value(SDispatchRegistrationKey).toInt(),
            dmsg::SDispatched + eligibility.DuesBalanceOverrideComment, QString(), QString(),
            QStringLiteral("REGISTRATION_STATUS_CODE"),
            assignment.value(QStringLiteral("EMPLOYER_NAME")).toString() + QStringLiteral(": ") +
                assignment.value(QStringLiteral("VESSEL_DESCRIPTION")).toString(),
            Now());
        unit.commit();
    }
    refreshDispatchSets();
    // Needed for more than the display: bbPrintLetterClick prints the current row of this set, so
    // the new assignment must be selected before the letter is run.
    EmploymentHistorySDS->Locate(SDispatchEmploymentKey, Variant(key));

    // The letter's failure is reported after the e-mail, which goes out in any case.
    std::exception_ptr letterFailure;
    try {
        bbPrintLetterClick(bbPrintLetter);
    } catch (...) {
        // The exception is held, not shown, so that confirmDispatchEmail still runs. It is thrown
        // again afterwards and reaches the click's guard as if nothing had come between. The
        // dispatch itself is already committed.
        letterFailure = std::current_exception();
    }
    confirmDispatchEmail(false, key);
    if (letterFailure)
        std::rethrow_exception(letterFailure);
}

// ---------------------------------------------------------------------------------------------
// The most recent assignment

bool TMemberDispatchPage::goToMostRecent(TDataSet *Assignments, const QString &KeyField,
                                         const QString &Question)
{
    // Moves to the newest assignment, asking first if another one was selected. It trusts the
    // dataset's order to have the newest on top. On true the cursor stands on that row, so callers
    // must read the key after this call, not before.
    if (!dispatchHasRows(Assignments))
        throw Exception(dmsg::SNoAssignment);
    const int selected = dispatchKeyOf(Assignments, KeyField);
    Assignments->First();
    // With key 12 selected and 40 on the first row, the question appears: Yes stays on 40, No goes
    // back to 12 and answers false. If 40 was already selected, nothing is asked.
    if (dispatchKeyOf(Assignments, KeyField) == selected)
        return true;
    if (MessageDlg(Question, mtConfirmation, mbYesNo) == mrYes)
        return true;
    Assignments->Locate(KeyField, Variant(selected));
    return false;
}

void TMemberDispatchPage::bbEditAssignmentClick(TObject *)
{
    EditDispatch();
}

// Serves both the Edit button and a double-click in the grid. Whichever row was selected, the most
// recent assignment is the one edited.
void TMemberDispatchPage::EditDispatch()
{
    if (!goToMostRecent(EmploymentHistorySDS, SDispatchEmploymentKey, dmsg::SEditMostRecent))
        return;
    // Read after goToMostRecent, which may have moved the cursor.
    const int key = dispatchKeyOf(EmploymentHistorySDS, SDispatchEmploymentKey);
    const TEligibility eligibility = DispatchSlot(GetDispatchServices().CheckEligibility)(
        m_form, TDispatchCheck::EditAssignment);
    const QString database = m_form->MemberSDS->DatabaseName();
    // The dialog gets the stored row, not the grid's, which also has the joined reason text. A row
    // deleted since the grid was loaded is reported as no assignment.
    TDispatchRow assignment = DispatchData{database}.row(member_sql::SAssignmentByKey,
                                                         SDispatchEmploymentKey, Variant(key));
    if (assignment.isEmpty())
        throw Exception(dmsg::SNoAssignment);
    TDispatchDialogRequest request;
    request.Owner = this;
    request.MemberLicenseRating = eligibility.LicensedRating;
    request.MinPayStart = Date().toDate().addDays(-1000);
    request.Row = &assignment;
    if (!DispatchSlot(GetDispatchServices().DispatchMember)(request))
        return;
    const QVariant termination =
        TerminationEffectiveDate(assignment.value(QStringLiteral("START_DATE")),
                                 assignment.value(QStringLiteral("ASSIGNMENT_DAYS")));
    // The stored value is replaced only when the recomputed date differs from it, so an edit that
    // leaves the end date as it was keeps the original value in the row.
    if (assignment.value(QStringLiteral("TERMINATION_EFFECTIVE_DATE")).toDateTime() !=
        termination.toDateTime())
        assignment.insert(QStringLiteral("TERMINATION_EFFECTIVE_DATE"), termination);
    TransactionScope unit(*TzbvDatasetAssistant::TransactionConnection(m_form->MemberSDS));
    UpdateDispatchRow(QStringLiteral("EMPLOYMENT_HISTORY"), SDispatchEmploymentKey,
                      AssignmentColumns(), assignment, database);
    unit.commit();
    refreshDispatchSets();
    // The reload left the set on another row or may have; this selects the edited assignment
    // again.
    EmploymentHistorySDS->Locate(SDispatchEmploymentKey, Variant(key));
}

void TMemberDispatchPage::bbCancelAssignmentClick(TObject *)
{
    if (dispatchEditing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
    if (!goToMostRecent(EmploymentHistorySDS, SDispatchEmploymentKey, dmsg::SCancelMostRecent))
        return;
    const QString database = m_form->MemberSDS->DatabaseName();
    // The key is taken now because refreshDispatchSets reopens the set after the delete, and the
    // current row is then a different one.
    const int key = dispatchKeyOf(EmploymentHistorySDS, SDispatchEmploymentKey);
    // The two questions are independent, and each answer is carried out by its own statement.
    // Answering No to the removal does not end the command: the reactivation is still offered.
    if (MessageDlg(dmsg::SRemoveAssignment, mtConfirmation, mbYesNo) == mrYes) {
        Genutil::RunThisGenericSQLStatement(member_sql::SDeleteAssignment,
                                            {{SDispatchEmploymentKey, Variant(key)}}, database);
        refreshDispatchSets();
    }
    if (MessageDlg(dmsg::SReactivateRegistration, mtConfirmation, mbYesNo) == mrYes) {
        // The registration set active again is the member's newest by date. With no registration
        // at all the step does nothing beyond the reload.
        const TDispatchRow newest =
            DispatchData{database}.row(member_sql::SRegistrationsNewestFirst, SDispatchMemberKey,
                                       Variant(m_form->MemberTableID()));
        if (!newest.isEmpty())
            Genutil::RunThisGenericSQLStatement(
                member_sql::SReactivateRegistration,
                {{SDispatchRegistrationKey,
                  Variant::fromQVariant(newest.value(SDispatchRegistrationKey))}},
                database);
        refreshDispatchSets();
    }
}

// ---------------------------------------------------------------------------------------------
// The assignment letter e-mail

namespace {

// The caller's reaction hangs on these three: confirmDispatchEmail reports Sent, ends silently on
// NotNeeded and offers a retry on Failed. EmailThisDispatch counts NotNeeded as success.
enum class EmailOutcome { Sent, NotNeeded, Failed };

/// The e-mail of one assignment letter. Raises only for the refusal of a missing list
/// assignment; a send that is not confirmed is Failed.
EmailOutcome emailAssignmentLetter(TMemberForm *form, bool IsPro, int TargetID)
{
    const QString database = form->MemberSDS->DatabaseName();
    const DispatchData rows{database};
    // The same name selects the assignment row and filters the report, so letter and e-mail are
    // about the same assignment.
    const QString keyField =
        IsPro ? QStringLiteral("PRO_ASSIGNMENTS_TABLE_ID") : SDispatchEmploymentKey;
    const TDispatchRow assignment =
        rows.row(IsPro ? member_sql::SProAssignmentByKey : member_sql::SAssignmentByKey, keyField,
                 Variant(TargetID));
    // The two kinds differ when the row is gone: a list assignment throws, while a PRO assignment
    // shows a message with both IDs and answers Failed.
    if (assignment.isEmpty()) {
        if (!IsPro)
            throw Exception(dmsg::SCannotLocateDispatch);
        ShowMessage(dmsg::SProEmailNotFound + QString::number(TargetID) +
                    QStringLiteral(" MemberID: ") + QString::number(form->MemberTableID()));
        return EmailOutcome::Failed;
    }
    const QString employer = assignment.value(QStringLiteral("EMPLOYER_CODE")).toString();
    const QVariant request = assignment.value(QStringLiteral("JOB_REQUEST_TABLE_ID"));
    // Without an employer there are no contacts to look up, and without a job request there is no
    // request date for the text; such an assignment needs no e-mail.
    if (employer.isEmpty() || request.isNull())
        return EmailOutcome::NotNeeded;

    // The letter is written where only this user can read it, and goes with the folder.
    QTemporaryDir folder(QDir(GetWindowsTempPath()).filePath(QStringLiteral("tallyhall-XXXXXX")));
    // The folder and the PDF in it are deleted when this function returns, so SendEmail must have
    // finished with the attachment by the time it comes back.
    if (!folder.isValid())
        return EmailOutcome::Failed;
    TKzwReportRun run;
    run.FileName =
        IsPro ? QStringLiteral("PROAssignmentLetter.kzw") : QStringLiteral("AssignmentLetter.kzw");
    run.FilterField = keyField;
    run.FilterValue = TargetID;
    run.PrinterGroup = QStringLiteral("PDF");
    run.PdfFile = folder.filePath(AssignmentLetterPdfName(IsPro, TargetID));
    // A report that answers false ends as NotNeeded, not Failed, so the user is not asked to try
    // again.
    if (!DispatchSlot(GetDispatchServices().RunReport)(run))
        return EmailOutcome::NotNeeded;

    QStringList contacts;
    for (const TDispatchRow &contact :
         rows.rows(member_sql::SEmployerContactEmails, QStringLiteral("EMPLOYER_CODE"),
                   Variant(employer)))
        contacts << contact.value(QStringLiteral("EMAIL")).toString();
    const QString staffEmail = Genutil::GetThisGenericSQLReturnValue(
        member_sql::SStaffWorkEmail,
        {{QStringLiteral("STAFF_CODE"), Variant(DispatchCurrentUser(database))}}, database);
    // If the job request no longer exists, the empty row yields an invalid QDate, and that is what
    // AssignmentLetterBody receives.
    const QDate requested =
        rows.row(member_sql::SJobRequestDate, QStringLiteral("JOB_REQUEST_TABLE_ID"),
                 Variant::fromQVariant(request))
            .value(QStringLiteral("REQUEST_DATE"))
            .toDate();
    const QString vessel = assignment.value(QStringLiteral("VESSEL_DESCRIPTION")).toString();

    TDispatchEmail email;
    // The staff address, the contacts, the debug mode and the settings all go into the choice of
    // recipients; the decision is made there and not here.
    email.Recipients =
        DispatchEmailRecipients(staffEmail, contacts, MainDebugModeOn(), DispatchSettings());
    email.Subject = AssignmentLetterSubject(vessel, IsPro);
    email.Body = AssignmentLetterBody(vessel, IsPro, requested);
    email.AttachmentFile = run.PdfFile;
    // An Exception from the mail service becomes Failed, which leads to the retry question. Its
    // message is not passed on, and other exception types go through to the caller.
    try {
        DispatchSlot(GetDispatchServices().SendEmail)(email);
    } catch (const Exception &) {
        return EmailOutcome::Failed;
    }
    return EmailOutcome::Sent;
}

} // namespace

bool TMemberDispatchPage::EmailThisDispatch(bool IsPro, int TargetID)
{
    // Makes a single attempt without a retry. False means Failed alone; a missing list assignment
    // still throws, so callers have to allow for that.
    return emailAssignmentLetter(m_form, IsPro, TargetID) != EmailOutcome::Failed;
}

void TMemberDispatchPage::confirmDispatchEmail(bool IsPro, int TargetID)
{
    // A fault that stays (no mail server, no letter) would ask for ever: a few retries, then
    // the clerk is told once that it was not sent.
    constexpr int MaxRetries = 3;
    // Counts retries, not attempts: the first try runs with 0, so at most four attempts are made
    // and three questions asked. When the attempt with 3 fails too, the user gets the final
    // message and the loop ends.
    for (int retries = 0;; ++retries) {
        // Starts as Failed so that an exception, once its message has been shown, takes the same
        // retry path as a send that failed.
        EmailOutcome outcome = EmailOutcome::Failed;
        try {
            outcome = emailAssignmentLetter(m_form, IsPro, TargetID);
        } catch (const Exception &E) {
            ShowMessage(E.Message());
        }
        if (outcome == EmailOutcome::NotNeeded)
            return;
        if (outcome == EmailOutcome::Sent) {
            MessageDlg(dmsg::SEmailSent, mtInformation, mbOK);
            return;
        }
        if (retries == MaxRetries) {
            MessageDlg(dmsg::SEmailNotSent, mtError, mbOK);
            return;
        }
        if (MessageDlg(dmsg::SEmailNotSent + QLatin1Char('\n') + dmsg::SEmailRetry, mtError,
                       mbYesNo) != mrYes)
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Letters and reports

bool TMemberDispatchPage::runDispatchReport(const QString &FileName, const QString &FilterField,
                                            int Value, bool PostMemberEdits, const QString &PdfFile)
{
    // A report reads the database, so an open member edit would be missing from it unless posted
    // first. Callers that pass false either need no posting or have done it themselves.
    if (PostMemberEdits && dispatchEditing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
    TKzwReportRun run;
    run.FileName = FileName;
    run.FilterField = FilterField;
    run.FilterValue = Value;
    run.PrinterGroup = SDispatchReportsPrinter;
    run.PdfFile = PdfFile;
    return DispatchSlot(GetDispatchServices().RunReport)(run);
}

void TMemberDispatchPage::bbPrintLetterClick(TObject *)
{
    // Prints the current row of the assignments, whichever is selected. Without a current row the
    // filter value is 0.
    runDispatchReport(QStringLiteral("AssignmentLetter.kzw"), SDispatchEmploymentKey,
                      dispatchKeyOf(EmploymentHistorySDS, SDispatchEmploymentKey), true);
}

void TMemberDispatchPage::bbCardClick(TObject *)
{
    // Posts here because PrintShippingCard does not; the other caller, a new registration, has
    // already saved the member at its start.
    if (dispatchEditing(m_form->MemberSDS))
        m_form->MemberSDS->Post();
    PrintShippingCard();
}

void TMemberDispatchPage::PrintShippingCard()
{
    // The card is filtered by the member and not by a registration, so it needs no selected row in
    // the grid.
    runDispatchReport(QStringLiteral("Shipping Card.kzw"), SDispatchMemberKey,
                      m_form->MemberTableID(), false);
}

void TMemberDispatchPage::bbRegistrationReportClick(TObject *)
{
    // The final true posts an open member edit before the report runs; the assignment report below
    // does the same.
    runDispatchReport(QStringLiteral("Member Registrations.kzw"), SDispatchMemberKey,
                      m_form->MemberTableID(), true);
}

void TMemberDispatchPage::bbAssignmentReportClick(TObject *)
{
    runDispatchReport(QStringLiteral("Member Assignments.kzw"), SDispatchMemberKey,
                      m_form->MemberTableID(), true);
}

void TMemberDispatchPage::bbCourseReportClick(TObject *)
{
    // Passes false: the course report runs without posting a member edit that is still open, so
    // such an edit stays open in the window.
    runDispatchReport(QStringLiteral("CourseHistory.kzw"), SDispatchMemberKey,
                      m_form->MemberTableID(), false);
}
