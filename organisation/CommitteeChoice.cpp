/*
 * Builds the committee list window and the committee editor, which shows the committee with its
 * officers and meetings, its member roster and its attendance grid. The detail datasets follow the
 * record of DetailEditSource, which FormShow binds to the list window before it opens them.
 * Attendance runs beside these datasets: m_attendance loads it by committee code and m_model shows
 * it. Dataset events raise MeetingsChanged and RosterInsert, and SetupAttendanceTable posts
 * pending edits, then reloads if either flag is set or the committee is another one.
 */
#include "organisation/CommitteeChoice.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilNames.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "organisation/CommitteeAttendanceModel.h"
#include "organisation/core/CommitteeAttendance.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

#include <QDateTime>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

using choiceparts::named;
using namespace organisation;
namespace cmsg = organisation::committee_messages;

namespace {

const QString SCommitteeCode = QStringLiteral("COMMITTEE_CODE");

// The left join keeps a roster row whose member record is missing; its name columns are then null.
// The M columns serve the grid and the labels, and only MEMBER_COMMITTEE is written.
const QString SCommitteeRosterSQL = QStringLiteral(
    "SELECT MC.*, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.ADDRESS_1, "
    "M.ADDRESS_2, M.CITY, M.STATE, M.ZIP, M.PLUS_4, M.CARRIER_ROUTE, M.DELIVERY_POINT, "
    "M.HOME_E_MAIL FROM MEMBER_COMMITTEE MC LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "MC.MEMBER_TABLE_ID WHERE MC.COMMITTEE_CODE = :COMMITTEE_CODE ORDER BY M.LAST_NAME, "
    "M.FIRST_NAME");

/// A calculated FullName (50) filled with the member's full name, empty without a last name.
void addCommitteeFullName(TDataSet *Roster)
{
    auto *name = new TStringField(Roster);
    name->setObjectName(Roster->objectName() + QStringLiteral("FullName"));
    name->SetFieldName(QStringLiteral("FullName"));
    name->SetSize(50);
    // A calculated field has no column in the SQL, so its value comes from OnCalcFields below.
    name->SetFieldKind(fkCalculated);
    name->SetDataSet(Roster);
    Roster->OnCalcFields = [](TDataSet *DataSet) {
        // The last name is empty for a new row before a member is chosen, and for a row without a
        // member record.
        if (DataSet->FieldByName(QStringLiteral("LAST_NAME"))->AsString().isEmpty())
            DataSet->FieldByName(QStringLiteral("FullName"))->Clear();
        else
            Genutil::CalcFullMemberName(*DataSet);
    };
}

TButton *committeeButton(QWidget *Parent, const char *Name, const QString &Caption,
                         const QString &Hint, int Left, int Top, int Width = 90)
{
    auto *b = named<TButton>(Parent, Name);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->SetBounds(Left, Top, Width, 25);
    return b;
}

} // namespace

TCustomCommitteeChoiceForm::TCustomCommitteeChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Committees"));
    // No table to write is named here: the list only reads, and changes go through EditDataSet.
    ViewDataSet = NewCodeGroupDataSet(this, "ViewDataSet",
                                      QStringLiteral("SELECT * FROM COMMITTEE ORDER BY "
                                                     "COMMITTEE_CODE"));
    // Holds the single committee given by its parameter. It has no master source, so the value has
    // to come from the list view, which is told the key field below.
    EditDataSet = NewCodeGroupDataSet(
        this, "EditDataSet",
        QStringLiteral("SELECT * FROM COMMITTEE WHERE COMMITTEE_CODE = :COMMITTEE_CODE"),
        QStringLiteral("COMMITTEE"));
    DBListViewer->SetDataSetDescription(QStringLiteral("Committee"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("Committee_Code"));
    DBListViewer->SetDisplayFields(TStringList(
        QStringList{QStringLiteral("Description"), QStringLiteral("Committee_Type_Code")}));
    // The editor is opened by class name, so this text must match a class registered in
    // InstallCommitteeForms.
    DBListViewer->SetEditFormType(QStringLiteral("TCommitteeEditForm"));
}

TCustomCommitteeEditForm::TCustomCommitteeEditForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Committee"));
    resize(760, 560);
    DBText1->SetDataField(SCommitteeCode);
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));

    // The three detail datasets share one master and one key field. They are only built here,
    // since DetailEditSource may have no dataset until FormShow.
    CommitteeOfficerSDS = NewCodeGroupDataSet(
        this, "CommitteeOfficerSDS",
        QStringLiteral("SELECT * FROM COMMITTEE_OFFICE WHERE COMMITTEE_CODE = :COMMITTEE_CODE "
                       "ORDER BY OFFICE_CODE"),
        QStringLiteral("COMMITTEE_OFFICE"), DetailEditSource, SCommitteeCode);
    MeetingSDS = NewCodeGroupDataSet(
        this, "MeetingSDS",
        QStringLiteral("SELECT * FROM MEETING WHERE COMMITTEE_CODE = :COMMITTEE_CODE ORDER BY "
                       "MEETING_DATE DESC"),
        QStringLiteral("MEETING"), DetailEditSource, SCommitteeCode);
    CommitteeMemberSDS =
        NewCodeGroupDataSet(this, "CommitteeMemberSDS", SCommitteeRosterSQL,
                            QStringLiteral("MEMBER_COMMITTEE"), DetailEditSource, SCommitteeCode);
    // MEMBER is listed but ignored, so posting a roster row does not try to write the joined
    // member columns.
    CommitteeMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    addCommitteeFullName(CommitteeMemberSDS);
    RosterSource->SetDataSet(CommitteeMemberSDS);
    OfficerSource = new TDataSource(this);
    OfficerSource->setObjectName(QStringLiteral("OfficerSource"));
    OfficerSource->SetDataSet(CommitteeOfficerSDS);
    MeetingSource = new TDataSource(this);
    MeetingSource->setObjectName(QStringLiteral("MeetingSource"));
    MeetingSource->SetDataSet(MeetingSDS);

    // Basic
    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    CodeEdit = processes::LabelledControl<TDBEdit>(page, "CodeEdit", s, "COMMITTEE_CODE",
                                                   QStringLiteral("Code"), 8, 8, 150);
    DescriptionEdit = processes::LabelledControl<TDBEdit>(
        page, "DescriptionEdit", s, "DESCRIPTION", QStringLiteral("Description"), 166, 8, 300);
    CommitteeTypeCombo = NewCodeLookupCombo(
        page, "CommitteeTypeCombo", s, QStringLiteral("COMMITTEE_TYPE_CODE"),
        QStringLiteral("CommitteeTypeSDS"), QStringLiteral("COMMITTEE_TYPE_CODE"));
    // This combo gets its label by hand: the label is at 8 and the combo 18 lower at 26, the same
    // step as from 56 to 74 for the memo below.
    CommitteeTypeCombo->SetBounds(474, 26, 200, 23);
    auto *typeLabel = named<TLabel>(page, "CommitteeTypeLabel");
    typeLabel->SetCaption(QStringLiteral("CommitteeType"));
    typeLabel->SetBounds(474, 8, 200, 16);
    SortEdit = processes::LabelledControl<TDBEdit>(page, "SortEdit", s, "SORT_ORDER",
                                                   QStringLiteral("Sort"), 682, 8, 50);
    MeetingInfoMemo = processes::LabelledControl<TDBMemo>(
        page, "MeetingInfoMemo", s, "MEETING_INFO", QStringLiteral("Meeting Info"), 8, 56, 724);
    MeetingInfoMemo->SetBounds(8, 74, 724, 50);
    auto *officersLabel = named<TLabel>(page, "OfficersLabel");
    officersLabel->SetCaption(QStringLiteral("Officers"));
    officersLabel->SetBounds(8, 132, 200, 16);
    OfficersGrid = named<TzbvDBGrid>(page, "OfficersGrid");
    OfficersGrid->SetDataSource(OfficerSource);
    // Each entry holds the field name, the column width and the title, separated by tabs.
    OfficersGrid->SetSelected(
        {QStringLiteral("OFFICE_CODE\t10\tCode"), QStringLiteral("DESCRIPTION\t20\tDescription"),
         QStringLiteral("TERM\t10\tTerm"), QStringLiteral("NO_OCCUPANTS\t8\tNo. of Occupants")});
    OfficersGrid->SetBounds(8, 150, 440, 250);
    auto *meetingsLabel = named<TLabel>(page, "MeetingsLabel");
    meetingsLabel->SetCaption(QStringLiteral("Meetings"));
    meetingsLabel->SetBounds(456, 132, 200, 16);
    MeetingsGrid = named<TzbvDBGrid>(page, "MeetingsGrid");
    MeetingsGrid->SetDataSource(MeetingSource);
    MeetingsGrid->SetSelected(
        {QStringLiteral("MEETING_DATE\t10\tDate"), QStringLiteral("LOCATION_CODE\t14\tLocation")});
    MeetingsGrid->SetBounds(456, 150, 276, 220);
    MeetingNavigator = named<TzbvDBNavigator>(page, "MeetingNavigator");
    MeetingNavigator->SetDataSource(MeetingSource);
    MeetingNavigator->SetBounds(456, 374, 276, 25);

    // Members
    MemberButton->SetVisible(true);
    // FullName is the calculated field added above. The status and office columns get code
    // drop-downs further down.
    RosterGrid->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("FullName\t25\tName"),
         QStringLiteral("MEMBER_NOTES\t20\tNotes"), QStringLiteral("MEMBER_DATE\t10\tDate"),
         QStringLiteral("SORT_ORDER\t5\tSort"), QStringLiteral("COMMITTEE_STATUS_CODE\t10\tStatus"),
         QStringLiteral("OFFICE_CODE\t10\tOffice")});
    RosterGrid->SetHint(roster_messages::SRosterInsertHint);
    LabelButton = committeeButton(RosterPanel, "LabelButton", QStringLiteral("&Label"),
                                  QStringLiteral("Print labels for this committee"), 418, 4);
    FindButton =
        committeeButton(RosterPanel, "FindButton", QStringLiteral("&Find"),
                        QStringLiteral("Search for existing member committee record"), 516, 4);
    MemberLookupDlg->SetCaption(QStringLiteral("Search for member"));
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);

    // Attendance
    AttendanceSheet = new TcsTabSheet(PageControl1);
    AttendanceSheet->setObjectName(QStringLiteral("AttendanceSheet"));
    AttendanceSheet->SetCaption(QStringLiteral("Attendance"));
    auto *attendancePanel = named<TPanel>(AttendanceSheet, "AttendancePanel");
    attendancePanel->SetAlign(alBottom);
    attendancePanel->SetHeight(33);
    AddButton = committeeButton(attendancePanel, "AddButton", QStringLiteral("Add"),
                                QStringLiteral("Add all names from committee roster"), 4, 4);
    InsertAttendanceButton =
        committeeButton(attendancePanel, "InsertAttendanceButton", QStringLiteral("+"),
                        roster_messages::SRosterInsertHint, 100, 4, 30);
    DeleteAttendanceButton = committeeButton(attendancePanel, "DeleteAttendanceButton",
                                             QStringLiteral("-"), QString(), 134, 4, 30);
    // The grid of one column per meeting sits in a panel that fills the page.
    auto *gridPanel = named<TPanel>(AttendanceSheet, "AttendanceGridPanel");
    gridPanel->SetAlign(alClient);
    gridPanel->SetBevelOuter(bvNone);
    auto *gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto *grid = named<QTableView>(gridPanel, "AttendanceGrid");
    gridLayout->addWidget(grid);
    grid->setToolTip(roster_messages::SRosterInsertHint);
    grid->setWordWrap(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    AttendanceGrid = grid;
    // The model starts with no attendance, so the grid has no columns until the page is first
    // opened.
    m_model = new CommitteeAttendanceModel(this);
    AttendanceGrid->setModel(m_model);
    // Attendance and Find have dialogs of their own because MemberLookupDlg's selection handler is
    // taken for good by the roster's insert protocol, while these two set and clear theirs on
    // every use.
    AttendanceLookupDlg = new TzbvDBLookupDlg(this);
    AttendanceLookupDlg->setObjectName(QStringLiteral("AttendanceLookupDlg"));
    AttendanceLookupDlg->SetSearchFormType(sfMember);
    AttendanceLookupDlg->SetSearchAction(saDoNothing);
    AttendanceLookupDlg->SetCaption(cmsg::SAddSearchCaption);
    AttendanceLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    FindLookupDlg = new TzbvDBLookupDlg(this);
    FindLookupDlg->setObjectName(QStringLiteral("FindLookupDlg"));
    // This search form looks among committee membership records, not among all members.
    FindLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvMemberCommitteeSearchForm"));
    FindLookupDlg->SetSearchAction(saDoNothing);
    FindLookupDlg->SetDataBaseName(framework::MainDatabaseName);

    AddGridCodePicker(RosterGrid, QStringLiteral("COMMITTEE_STATUS_CODE"), [] {
        return QueryCodes(QStringLiteral("SELECT COMMITTEE_STATUS_CODE, DESCRIPTION FROM "
                                         "COMMITTEE_STATUS_CODE ORDER BY 1"));
    });
    // The committee code is read when the drop-down opens, not now, so the offices offered are
    // those of the committee then shown.
    AddGridCodePicker(RosterGrid, QStringLiteral("OFFICE_CODE"), [this] {
        return QueryCodes(QStringLiteral("SELECT OFFICE_CODE, DESCRIPTION FROM COMMITTEE_OFFICE "
                                         "WHERE COMMITTEE_CODE = :P ORDER BY OFFICE_CODE"),
                          CommitteeCode());
    });
    AddGridCodePicker(MeetingsGrid, QStringLiteral("LOCATION_CODE"), [] {
        return QueryCodes(
            QStringLiteral("SELECT LOCATION_CODE, DESCRIPTION FROM MEETING_LOCATION ORDER BY 1"));
    });
    // The roster's own navigator insert is a plain insert; protocol A takes it from there.
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // MEMBER_TABLE_ID links the row to the member. The name and address fields belong to the
    // joined table and are copied so that the new row shows them before the roster is read again.
    InstallMemberInsertA(CommitteeMemberSDS, MemberLookupDlg,
                         {QStringLiteral("LAST_NAME"), QStringLiteral("FIRST_NAME"),
                          QStringLiteral("MI"), QStringLiteral("NAME_SUFFIX"),
                          QStringLiteral("MEMBER_ID"), QStringLiteral("MEMBER_TABLE_ID"),
                          QStringLiteral("ADDRESS_1"), QStringLiteral("ADDRESS_2"),
                          QStringLiteral("CITY"), QStringLiteral("STATE"), QStringLiteral("ZIP"),
                          QStringLiteral("PLUS_4"), QStringLiteral("CARRIER_ROUTE"),
                          QStringLiteral("DELIVERY_POINT")},
                         [this](TDataSet *Roster) {
                             // Today's date is only a starting value; the row is still in insert
                             // state and the user can change it.
                             Roster->FieldByName(QStringLiteral("MEMBER_DATE"))
                                 ->SetAsDateTime(TDateTime::fromDate(QDate::currentDate()));
                             // Raised as soon as a member is chosen. If the row is then cancelled,
                             // the cost is one needless reload of the attendance.
                             RosterInsert = true;
                         });
    // A meeting refers to its committee by code, so a new or changed committee is posted before a
    // meeting row is begun.
    MeetingSDS->BeforeInsert = [this](TDataSet *) { postPending(DetailEditSource->DataSet()); };
    // Meetings are the columns of the attendance grid, so any insert, edit or delete makes it
    // stale. Insert and edit raise the flag before the post, and cancelling them does not lower
    // it.
    const auto meetingsChanged = [this](TDataSet *) { MeetingsChanged = true; };
    MeetingSDS->AfterInsert = meetingsChanged;
    MeetingSDS->AfterEdit = meetingsChanged;
    MeetingSDS->AfterPost = meetingsChanged;
    MeetingSDS->AfterDelete = meetingsChanged;
    PageControl1->OnChange = [this](TObject *Sender) { PageControl1Change(Sender); };
    AddButton->OnClick = [this](TObject *Sender) { AddButtonClick(Sender); };
    InsertAttendanceButton->OnClick = [this](TObject *Sender) { InsertAttendanceClick(Sender); };
    DeleteAttendanceButton->OnClick = [this](TObject *Sender) { DeleteAttendanceClick(Sender); };
    LabelButton->OnClick = [this](TObject *Sender) { LabelButtonClick(Sender); };
    FindButton->OnClick = [this](TObject *Sender) { FindButtonClick(Sender); };
}

TCustomCommitteeEditForm::~TCustomCommitteeEditForm()
{
    // m_attendance is freed before the form's child widgets are, so the grid must let go of the
    // model that points to it first.
    AttendanceGrid->setModel(nullptr);
}

void TCustomCommitteeEditForm::FormCreate(TObject *Sender)
{
    TDetailRosterEntryForm::FormCreate(Sender);
    // Set after the base class has run, so these starting values are the ones that stand.
    UseCheckboxForAttendance = false;
    AttendanceEntryMode = aemNone;
}

void TCustomCommitteeEditForm::FormShow(TObject *Sender)
{
    // A dataset bound earlier is kept. Binding comes before the base FormShow and before the
    // details open, because both may need the master's record.
    if (!DetailEditSource->DataSet())
        BindToListWindow(DetailEditSource, this, QStringLiteral("TCommitteeChoiceForm"));
    TDetailRosterEntryForm::FormShow(Sender);
    // Without a master dataset there is no committee code to select by, so the details stay
    // closed.
    for (TDataSet *detail :
         {static_cast<TDataSet *>(CommitteeOfficerSDS), static_cast<TDataSet *>(MeetingSDS),
          static_cast<TDataSet *>(CommitteeMemberSDS)})
        if (!detail->Active() && DetailEditSource->DataSet())
            detail->Open();
}

QString TCustomCommitteeEditForm::CommitteeCode() const
{
    // An empty result stands for "no committee" and is what reloadAttendance tests. Trimming keeps
    // padding from making two equal codes look different.
    TDataSet *committee = DetailEditSource->DataSet();
    return committee && committee->Active()
               ? committee->FieldByName(SCommitteeCode)->AsString().trimmed()
               : QString();
}

void TCustomCommitteeEditForm::postPending(TDataSet *DataSet)
{
    // A dataset that is null or not being edited is left alone, so callers need not check. If Post
    // raises, the caller's remaining steps do not run.
    if (DataSet && DataSet->IsEditing())
        DataSet->Post();
}

void TCustomCommitteeEditForm::PageControl1Change(TObject *)
{
    // Entering the member page only saves a pending meeting; entering the attendance page saves
    // everything and rebuilds the grid if needed. Other pages do nothing.
    TcsTabSheet *page = PageControl1->ActivePage();
    if (page == MemberSheet)
        postPending(MeetingSDS);
    else if (page == AttendanceSheet)
        SetupAttendanceTable();
}

void TCustomCommitteeEditForm::reloadAttendance()
{
    const QString code = CommitteeCode();
    // The model must be detached before the object it points to is freed on the next line.
    m_model->Reset(nullptr);
    m_attendance.reset();
    // With no committee, m_attendance stays null and the grid empty, which the button handlers
    // check for.
    if (code.isEmpty())
        return;
    m_attendance = std::make_unique<CommitteeAttendance>(CodeGroupConnection(), code);
    m_attendance->Load();
    // Called with the data loaded but the model still detached, so the views see nothing until it
    // has finished.
    AfterSetupStructureTable();
    m_model->Reset(m_attendance.get());
    // Widths in characters: SSN 12, names 20 and 15, MI 2, each meeting 6.
    const int ch = AttendanceGrid->fontMetrics().averageCharWidth();
    // These widths follow the order of the four fixed columns. Two characters are added to each:
    // with an average character of 7 pixels the SSN gets 12 * 7 + 14 = 98 pixels and a meeting 6 *
    // 7 + 14 = 56.
    const int fixed[] = {12, 20, 15, 2};
    // This has to follow the Reset above, since the model has no columns before it.
    for (int column = 0; column < m_model->columnCount(); ++column)
        AttendanceGrid->setColumnWidth(
            column,
            (column < CommitteeAttendanceModel::FixedColumns ? fixed[column] : 6) * ch + 2 * ch);
    // Column 0 is the SSN; the setting is applied anew after each reload.
    AttendanceGrid->setColumnHidden(0, FHideAttendanceSSN);
}

void TCustomCommitteeEditForm::SetupAttendanceTable()
{
    // Attendance is read from the database, so edits still held in the datasets must be posted
    // first. If one of these posts raises, nothing is reloaded and the flags keep their state.
    postPending(CommitteeMemberSDS);
    postPending(MeetingSDS);
    postPending(DetailEditSource->DataSet());
    // Moving to another committee is noticed here by its code, without any flag.
    const bool stale = !m_attendance || m_attendance->CommitteeCode() != CommitteeCode();
    if (stale || MeetingsChanged || RosterInsert) {
        const TWaitCursor wait;
        reloadAttendance();
        // Cleared only after the reload has succeeded; if it raises, a flag that was set stays set
        // and the next call loads again.
        MeetingsChanged = false;
        RosterInsert = false;
    }
    // Goes to the first row and the last column: with three meetings that is column 6. With no
    // rows the index is invalid and no cell becomes current.
    if (m_model->columnCount() > 0)
        AttendanceGrid->setCurrentIndex(m_model->index(0, m_model->columnCount() - 1));
}

void TCustomCommitteeEditForm::AddButtonClick(TObject *)
{
    // Brings the saved meetings and roster up to date before the checks below rely on them.
    SetupAttendanceTable();
    // No committee and a committee without meetings end in the same message, since there is no
    // column to enter attendance in.
    if (!m_attendance || m_attendance->Meetings().isEmpty())
        throw Exception(cmsg::SNoMeetings);
    if (MessageDlg(cmsg::SAddFromRoster, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
        return;
    bool erase = false;
    // The question about existing rows is asked only when there are some. Yes erases them, No
    // keeps them and adds the roster, and any other answer stops before a change is made.
    if (!m_attendance->Rows().isEmpty()) {
        const TModalResult answer = MessageDlg(cmsg::SEraseExisting, mtWarning, mbYesNoCancel);
        if (answer != mrYes && answer != mrNo)
            return;
        erase = answer == mrYes;
    }
    const TWaitCursor wait;
    // The rows are about to change under the model, so it is detached and the views cannot read
    // them halfway.
    m_model->Reset(nullptr);
    // Attaches the model again on every way out, also when AddFromRoster raises. Declared after
    // the wait cursor, it runs before the cursor is restored.
    const auto show = qScopeGuard([this] { m_model->Reset(m_attendance.get()); });
    m_attendance->AddFromRoster(erase);
}

void TCustomCommitteeEditForm::InsertAttendanceClick(TObject *)
{
    SetupAttendanceTable();
    if (!m_attendance)
        return;
    // Zero means that nothing was chosen; it stays so if the result has no MEMBER_TABLE_ID field.
    int chosen = 0;
    AttendanceLookupDlg->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *key = Result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
            chosen = key->AsInteger();
    };
    // The handler refers to the local variable chosen, so it must be removed before this method
    // returns, whichever way it does.
    const auto forget =
        qScopeGuard([this] { AttendanceLookupDlg->OnAfterRecordSelection = nullptr; });
    if (!AttendanceLookupDlg->Execute() || chosen == 0)
        return;
    m_model->Reset(nullptr);
    const auto show = qScopeGuard([this] { m_model->Reset(m_attendance.get()); });
    // False means that the member is already on the list, so only the message follows.
    if (!m_attendance->AddMember(chosen))
        MessageDlg(roster_messages::SMemberAlreadyAdded, mtError, mbOK);
}

void TCustomCommitteeEditForm::DeleteAttendanceClick(TObject *)
{
    // The row number in this copy can still be read after the reset below, and it matches the
    // position in Rows() because the grid shows the model directly, without sorting in between.
    const QModelIndex current = AttendanceGrid->currentIndex();
    if (!m_attendance || !current.isValid())
        return;
    // The user has to type the expected answer; otherwise the row stays.
    if (!ConfirmByTyping(cmsg::SDeleteCaption, cmsg::SDeletePrompt, cmsg::SDeleteAnswer))
        return;
    m_model->Reset(nullptr);
    const auto show = qScopeGuard([this] { m_model->Reset(m_attendance.get()); });
    m_attendance->DeleteRow(current.row());
}

void TCustomCommitteeEditForm::LabelButtonClick(TObject *)
{
    // Posts a roster row still being edited, so that its values are saved before the labels are
    // made.
    postPending(CommitteeMemberSDS);
    // A closed roster counts as 0 rows. When the list options are not offered for this number, the
    // labels are run as a single one.
    const int rows = CommitteeMemberSDS->Active() ? CommitteeMemberSDS->RecordCount() : 0;
    PrintRosterLabels(CommitteeMemberSDS, QStringLiteral("MemberLabelReport"),
                      !LabelListOptionsOffered(rows), true);
}

void TCustomCommitteeEditForm::FindButtonClick(TObject *)
{
    // The dialog is reused, so the code left from an earlier search is removed before the current
    // one is added as a name=value pair.
    FindLookupDlg->ExtraFieldValues().Clear();
    FindLookupDlg->ExtraFieldValues().Add(QStringLiteral("Committee_Code=") + CommitteeCode());
    int chosen = 0;
    FindLookupDlg->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *Result) {
        if (TField *key = Result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
            chosen = key->AsInteger();
    };
    const auto forget = qScopeGuard([this] { FindLookupDlg->OnAfterRecordSelection = nullptr; });
    // The search only yields a key; Locate then moves the roster to that member's row. If the
    // roster does not hold the member, nothing is reported.
    if (FindLookupDlg->Execute() && chosen != 0)
        CommitteeMemberSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), {Variant(chosen)});
}

void InstallCommitteeForms()
{
    // Both class names are also used as text, in SetEditFormType and BindToListWindow, so a
    // renamed class must be changed there too.
    RegisterFormType<TCommitteeChoiceForm>();
    RegisterFormType<TCommitteeEditForm>();
}
