/*
 * Builds the event list and a multi-page event editor in which people are picked by conditions,
 * tracked, and marked for attendance at dated occurrences. Ticks in a condition box become a
 * condition list and then WhereClause, which either drives a bulk change of the event's members or
 * narrows the roster query. That order is fixed: the condition list and CombineStr have to be set
 * before CreateWhereClause. The roster and tracking pages share EventMemberSDS, and bulk changes
 * bypass it, so it is reopened or refreshed after them. Attendance rows are loaded after an
 * occurrence has been chosen.
 */
#include "organisation/OrganizingEventEdit.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "organisation/EventChoice.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using choiceparts::named;
using namespace organisation;
namespace omsg = organisation::organizing_messages;

namespace {

const QString SEventCode = QStringLiteral("EVENT_CODE");

// The text ends inside its WHERE clause and has no ORDER BY, so that SOrgDisplayFilter can be
// appended as one more AND. Sorting comes from the dataset's index fields instead. The inner join
// drops a MEMBER_EVENT row that has no matching member.
const QString SOrgRosterSQL = QStringLiteral(
    "SELECT ME.*, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.MEMBER_ID, M.ADDRESS_1, "
    "M.ADDRESS_2, M.CITY, M.STATE, M.ZIP, M.PLUS_4, M.CARRIER_ROUTE, M.DELIVERY_POINT FROM "
    "MEMBER_EVENT ME JOIN MEMBER M ON M.MEMBER_TABLE_ID = ME.MEMBER_TABLE_ID WHERE ME.EVENT_CODE = "
    ":EVENT_CODE");
// The display filter keeps the roster rows of members meeting the conditions.
const QString SOrgDisplayFilter = QStringLiteral(
    " AND ME.MEMBER_TABLE_ID IN (SELECT M.Member_Table_ID FROM Member M LEFT OUTER JOIN "
    "Member_Work MW ON MW.Member_Table_ID=M.Member_Table_ID LEFT OUTER JOIN Member_Union MU ON "
    "MU.Member_Table_ID=M.Member_Table_ID LEFT OUTER JOIN Work_Location WL ON "
    "WL.Building_Code=MW.Building_Code LEFT OUTER JOIN Account A ON "
    "A.Account_Table_ID=MW.Account_Table_ID LEFT OUTER JOIN Work_Location_Owner WLO ON "
    "WLO.Building_Code=WL.Building_Code AND WLO.Inactive_record='F' WHERE %1)");
// Newest dates come first, and the occurrence box on the attendance page is filled in this same
// order.
const QString SOccurrenceSQL = QStringLiteral(
    "SELECT * FROM EVENT_OCCURRENCE WHERE EVENT_CODE = :EVENT_CODE ORDER BY EVENT_CODE, "
    "EVENT_DATE DESC, LOCATION_CODE");
// The three parameters together name one occurrence. OccurrenceChoiceChange sets them, and the
// OnNewRecord handler copies them into added rows. The left join keeps an attendance row even when
// its member is absent.
const QString SAttendanceEntrySQL = QStringLiteral(
    "SELECT MEA.*, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.HOME_E_MAIL, M.HOME_PHONE, "
    "M.JOB_CLASS_CODE FROM MEMBER_EVENT_ATTENDANCE MEA LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "MEA.MEMBER_TABLE_ID WHERE MEA.EVENT_CODE = :EVENT_CODE AND MEA.EVENT_DATE = :EVENT_DATE AND "
    "MEA.LOCATION_CODE = :LOCATION_CODE");

TButton *orgButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint,
                   int Left, int Top, int Width = 110)
{
    return RosterButton(Parent, Name, Caption, Hint, Left, Top, Width);
}

TcsTabSheet *orgSheet(TcsPageControl *Pages, const char *Name, const QString &Caption)
{
    auto *sheet = new TcsTabSheet(Pages);
    sheet->setObjectName(QLatin1String(Name));
    sheet->SetCaption(Caption);
    return sheet;
}

// The item order matters to combineFrom, which reads index 1 as "Any Condition". "All Conditions"
// is preselected.
TRadioGroup *satisfyGroup(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *group = named<TRadioGroup>(Parent, Name);
    group->SetCaption(Caption);
    group->SetItems({QStringLiteral("All Conditions"), QStringLiteral("Any Condition")});
    group->SetItemIndex(0);
    return group;
}

// Anything but index 1 gives " and ", so a group with no selection (index -1) also asks for all
// conditions. The blanks on both sides are part of the joining text.
QString combineFrom(TRadioGroup *Group)
{
    return Group->ItemIndex() == 1 ? QStringLiteral(" or ") : QStringLiteral(" and ");
}

TzbvDBGrid *orgGrid(QWidget *Parent, const char *Name, TDataSource *Source,
                    const QStringList &Columns)
{
    auto *grid = named<TzbvDBGrid>(Parent, Name);
    grid->SetAlign(alClient);
    grid->SetDataSource(Source);
    grid->SetSelected(Columns);
    return grid;
}

// A blank picker becomes a null QDate, which lets the callers tell "no date entered" from whatever
// date the control still holds.
QDate pickerDate(const TDateTimePicker *Picker)
{
    return Picker->IsBlank() ? QDate() : Picker->Date().toDate();
}

// The guard restores the cursor even when Work throws; without it the wait cursor would stay over
// the whole application.
void withHourglass(const std::function<void()> &Work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    Work();
}

} // namespace

namespace organisation {

// Makes one list per entry of OrganizingConditionColumns, in the same order. Load matches lists to
// columns by index, while Tick and Conditions use the object name, so each list must keep its
// column as its name.
OrganizingConditionBox::OrganizingConditionBox(QWidget *Parent) : QWidget(Parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const OrganizingConditionColumn &column : OrganizingConditionColumns()) {
        auto *box = new QVBoxLayout();
        box->addWidget(new QLabel(column.Caption, this));
        auto *list = new QListWidget(this);
        list->setObjectName(column.Column);
        box->addWidget(list);
        layout->addLayout(box);
        Lists << list;
    }
}

// Refills the lists from the database. Each list is emptied first, so a second call adds no
// duplicates, but ticks made earlier are lost.
void OrganizingConditionBox::Load()
{
    for (int i = 0; i < Lists.size(); ++i) {
        QListWidget *list = Lists[i];
        list->clear();
        CodeList codes;
        try {
            codes = QueryCodes(OrganizingConditionColumns()[i].CodeStatement);
        } catch (const Exception &) {
            // A code table this office does not keep offers nothing to choose.
        }
        for (const auto &[code, description] : codes) {
            // The item shows code and description, for example "RN  Nurse", while the bare code
            // "RN" is kept under UserRole. Tick and Conditions read that stored code, so the
            // visible text can change without affecting them.
            auto *item = new QListWidgetItem(code + QStringLiteral("  ") + description, list);
            item->setData(Qt::UserRole, code);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
}

// Unticks the items but keeps them, so no code table has to be queried again as it would be with
// Load.
void OrganizingConditionBox::Clear()
{
    for (QListWidget *list : std::as_const(Lists))
        for (int r = 0; r < list->count(); ++r)
            list->item(r)->setCheckState(Qt::Unchecked);
}

// Ticks one code and leaves other ticks alone. The match is exact, including case, and false means
// that the column or the code is not in the box; before Load has run, no code can be found.
bool OrganizingConditionBox::Tick(const QString &Column, const QString &Code)
{
    for (QListWidget *list : std::as_const(Lists))
        if (list->objectName() == Column)
            for (int r = 0; r < list->count(); ++r)
                if (list->item(r)->data(Qt::UserRole).toString() == Code) {
                    list->item(r)->setCheckState(Qt::Checked);
                    return true;
                }
    return false;
}

// Returns one entry per column, ticked or not. With two ticks in the first list and none
// elsewhere, the first entry has two codes and the others have none, so the size of the result
// says nothing about whether a condition was chosen.
QList<OrganizingCondition> OrganizingConditionBox::Conditions() const
{
    QList<OrganizingCondition> conditions;
    for (QListWidget *list : Lists) {
        OrganizingCondition condition{list->objectName(), {}};
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->checkState() == Qt::Checked)
                condition.Codes << list->item(r)->data(Qt::UserRole).toString();
        conditions << condition;
    }
    return conditions;
}

} // namespace organisation

TCustomOrgEventChoiceForm::TCustomOrgEventChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner), m_refusals(std::make_shared<EventNameRefusals>())
{
    SetCaption(QStringLiteral("Edit Event"));
    ViewDataSet = NewCodeGroupDataSet(
        this, "ViewDataSet", QStringLiteral("SELECT * FROM UNION_EVENT ORDER BY EVENT_CODE"));
    EditDataSet = NewCodeGroupDataSet(
        this, "EditDataSet",
        QStringLiteral("SELECT * FROM UNION_EVENT WHERE EVENT_CODE = :EVENT_CODE"),
        QStringLiteral("UNION_EVENT"));
    // The name check is installed on the dataset that edits a single event, not on the one that
    // feeds the list.
    InstallUniqueEventName(EditDataSet, m_refusals);
    DBListViewer->SetDataSetDescription(QStringLiteral("Event"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("Event_Code"));
    DBListViewer->SetDisplayFields(
        TStringList(QStringList{QStringLiteral("Description"), QStringLiteral("Event_Type_Code")}));
    // The editor is referred to by class name, which has to agree with the registration in
    // InstallOrganizingEventForms.
    DBListViewer->SetEditFormType(QStringLiteral("TOrgEventEditForm"));
}

// Datasets and sources are made first, then the pages and controls that refer to them, and the
// handlers near the end, once the controls they use exist. Moving a block upwards can leave it
// using a pointer that has not been set yet.
TCustomOrgEventEditForm::TCustomOrgEventEditForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Event"));
    resize(900, 600);
    DBText1->SetDataField(SEventCode);
    DBText2->SetVisible(false);
    BasicSheet->SetCaption(QStringLiteral("Event Info"));
    Info = std::make_unique<EventInfoControls>(BuildEventInfo(BasicSheet, DetailEditSource));
    InstallEventNameDerivation(DetailEditSource);

    EventMemberSDS =
        NewCodeGroupDataSet(this, "EventMemberSDS", SOrgRosterSQL, QStringLiteral("MEMBER_EVENT"),
                            DetailEditSource, SEventCode);
    EventMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    // These fields supply the order that the roster query leaves open: last name, first name and
    // middle initial within the event.
    EventMemberSDS->SetIndexFieldNames(QStringLiteral("EVENT_CODE;LAST_NAME;FIRST_NAME;MI"));
    AddRosterFullName(EventMemberSDS, 50, false);
    RosterSource->SetDataSet(EventMemberSDS);
    OccurrenceSDS =
        NewCodeGroupDataSet(this, "OccurrenceSDS", SOccurrenceSQL,
                            QStringLiteral("EVENT_OCCURRENCE"), DetailEditSource, SEventCode);
    // EVENT_OCCURRENCE rows are given a Description by calculation, so the field is created by
    // hand. Its name, size and kind are set before it is attached to the dataset.
    auto *description = new TStringField(OccurrenceSDS);
    description->setObjectName(QStringLiteral("OccurrenceSDSDescription"));
    description->SetFieldName(QStringLiteral("Description"));
    description->SetSize(50);
    description->SetFieldKind(fkCalculated);
    description->SetDataSet(OccurrenceSDS);
    // Builds the description from location, date and note. LoadOccurrenceChoice uses the result as
    // the text of its choices, so a change here also changes what the occurrence box shows.
    OccurrenceSDS->OnCalcFields = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("Description"))
            ->SetAsString(OccurrenceDescription(
                DataSet->FieldByName(QStringLiteral("LOCATION_CODE"))->AsString(),
                DataSet->FieldByName(QStringLiteral("EVENT_DATE"))->AsDateTime().toDate(),
                DataSet->FieldByName(QStringLiteral("EVENT_NOTE"))->AsString()));
    };
    OccurrenceSource = new TDataSource(this);
    OccurrenceSource->setObjectName(QStringLiteral("OccurrenceSource"));
    OccurrenceSource->SetDataSet(OccurrenceSDS);
    // Unlike the two datasets above, this one is not linked to DetailEditSource: its key also
    // needs a date and a location, which come from the chosen occurrence.
    AttendanceEntrySDS = NewCodeGroupDataSet(this, "AttendanceEntrySDS", SAttendanceEntrySQL,
                                             QStringLiteral("MEMBER_EVENT_ATTENDANCE"));
    AttendanceEntrySDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    AttendanceEntrySDS->SetIndexFieldNames(QStringLiteral("LAST_NAME;NAME_SUFFIX;FIRST_NAME;MI"));
    AddRosterFullName(AttendanceEntrySDS, 75, false);
    AttendanceEntrySource = new TDataSource(this);
    AttendanceEntrySource->setObjectName(QStringLiteral("AttendanceEntrySource"));
    AttendanceEntrySource->SetDataSet(AttendanceEntrySDS);

    // Members
    RosterGrid->SetSelected({QStringLiteral("MEMBER_ID\t11\tSSN"),
                             QStringLiteral("FullName\t30\tName"),
                             QStringLiteral("EVENT_ATTENDANCE_CODE\t12\tAttendance")});
    InstallRosterTitleSort(RosterGrid, EventMemberSDS, SEventCode);
    MemberButton->SetVisible(false);
    LabelButton = orgButton(RosterPanel, "LabelButton", QStringLiteral("&Label"),
                            QStringLiteral("Print labels for this event"), 418, 4, 90);
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // The count is updated through a queued call, so it runs from the event loop after the insert
    // handling has returned. With the form as the receiver, a call still waiting when the form is
    // destroyed is dropped.
    InstallEventMemberInsert(EventMemberSDS, MemberLookupDlg, [this](TDataSet *) {
        QMetaObject::invokeMethod(
            this, [this] { UpdateCount(); }, Qt::QueuedConnection);
    });
    // Opening, deleting and posting all go through this dataset and refresh the count here. Bulk
    // statements run on the connection do not trigger the delete and post handlers, so the count
    // has to be brought up to date by reopening or by calling UpdateCount.
    EventMemberSDS->AfterOpen = [this](TDataSet *) { UpdateCount(); };
    EventMemberSDS->AfterDelete = [this](TDataSet *) { UpdateCount(); };
    EventMemberSDS->AfterPost = [this](TDataSet *) { UpdateCount(); };

    TargetSheet = orgSheet(PageControl1, "TargetSheet", QStringLiteral("Target"));
    TrackingSheet = orgSheet(PageControl1, "TrackingSheet", QStringLiteral("Member Tracking"));
    OccurrencesSheet = orgSheet(PageControl1, "OccurrencesSheet", QStringLiteral("Occurrences"));
    AttendanceEntrySheet =
        orgSheet(PageControl1, "AttendanceEntrySheet", QStringLiteral("Attendance Entry"));
    AttendanceViewSheet =
        orgSheet(PageControl1, "AttendanceViewSheet", QStringLiteral("Attendance View"));

    // Member Tracking
    TrackingPanel = named<TPanel>(TrackingSheet, "TrackingPanel");
    TrackingPanel->SetAlign(alTop);
    TrackingPanel->SetHeight(284);
    TrackingNavigator = named<TzbvDBNavigator>(TrackingPanel, "TrackingNavigator");
    TrackingNavigator->SetDataSource(RosterSource);
    TrackingNavigator->SetBounds(4, 4, 200, 25);
    // There is no insert button: on this page people come from the bulk actions of the Target
    // page, and the navigator just moves, removes, posts and cancels.
    TrackingNavigator->SetVisible({nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbPost, nbCancel});
    TrackingNavigator->SetConfirmDelete(false);
    QStringList trackingHints = zbvNavDefaultHints();
    // Hints are addressed by button number, so the size is checked before writing to the delete
    // button's place.
    if (trackingHints.size() > nbDelete)
        trackingHints[nbDelete] = QStringLiteral("Remove record");
    TrackingNavigator->SetHints(TStringList(trackingHints));
    CountLabel = named<TLabel>(TrackingPanel, "CountLabel");
    CountLabel->SetBounds(256, 8, 120, 16);
    WorkerInfoButton = orgButton(TrackingPanel, "WorkerInfoButton", QStringLiteral("Worker Info"),
                                 QStringLiteral("Show member form"), 380, 4, 90);
    PrintTableButton = orgButton(TrackingPanel, "PrintTableButton", QStringLiteral("PrintTable"),
                                 QStringLiteral("Print a quick report of the table"), 474, 4, 90);
    TrackingLabelButton = orgButton(TrackingPanel, "TrackingLabelButton", QStringLiteral("&Label"),
                                    QStringLiteral("Print labels for this list"), 568, 4, 90);
    ShowFiltersCheck = named<TCheckBox>(TrackingPanel, "ShowFiltersCheck");
    ShowFiltersCheck->SetCaption(QStringLiteral("Show Filters"));
    ShowFiltersCheck->SetChecked(true);
    ShowFiltersCheck->SetBounds(664, 8, 110, 18);
    auto *displayBox = named<TGroupBox>(TrackingPanel, "DisplayBox");
    displayBox->SetCaption(QStringLiteral("Display only Members:"));
    displayBox->SetBounds(4, 36, 860, 240);
    DisplaySatisfyGroup =
        satisfyGroup(displayBox, "DisplaySatisfyGroup", QStringLiteral("Members must satisfy:"));
    DisplaySatisfyGroup->SetBounds(8, 20, 150, 70);
    SetFilterButton =
        orgButton(displayBox, "SetFilterButton", QStringLiteral("Set"),
                  QStringLiteral("Restrict worksites to indicated settings"), 8, 100, 70);
    ClearFilterButton =
        orgButton(displayBox, "ClearFilterButton", QStringLiteral("Clear"),
                  QStringLiteral("Clear restrictions and display all workers"), 84, 100, 70);
    // This box narrows what the roster shows, while TargetConditions picks people to add or
    // remove. Each box keeps its own ticks, but both feed the same m_conditions list.
    DisplayConditions = new OrganizingConditionBox(displayBox);
    DisplayConditions->setObjectName(QStringLiteral("DisplayConditions"));
    DisplayConditions->setGeometry(166, 20, 686, 212);
    // The grid uses the same source as the roster grid on the Members page, so the two share the
    // current row, the sort order and any display filter.
    TrackingGrid = orgGrid(TrackingSheet, "TrackingGrid", RosterSource,
                           {QStringLiteral("FullName\t30\tName"),
                            QStringLiteral("MEMBER_EVENT_STATUS_CODE\t16\tContact Status"),
                            QStringLiteral("EVENT_ATTENDANCE_CODE\t12\tAttendance")});
    TrackingGrid->SetHint(
        QStringLiteral("Dbl-Click to see worker screen, click on column titles to sort"));
    InstallRosterTitleSort(TrackingGrid, EventMemberSDS, SEventCode);
    AddGridCodePicker(TrackingGrid, QStringLiteral("MEMBER_EVENT_STATUS_CODE"), [] {
        return QueryCodes(QStringLiteral("SELECT MEMBER_EVENT_STATUS_CODE, DESCRIPTION FROM "
                                         "MEMBER_EVENT_STATUS_CODE ORDER BY 1"));
    });

    // Target
    auto *chooseBox = named<TGroupBox>(TargetSheet, "ChooseBox");
    chooseBox->SetCaption(QStringLiteral("Choose Members:"));
    chooseBox->SetBounds(4, 4, 870, 330);
    TargetSatisfyGroup =
        satisfyGroup(chooseBox, "TargetSatisfyGroup", QStringLiteral("Member must satisfy:"));
    TargetSatisfyGroup->SetBounds(8, 20, 160, 70);
    ClearConditionsButton =
        orgButton(chooseBox, "ClearConditionsButton", QStringLiteral("Clear Conditions"),
                  QStringLiteral("Clear conditions and start over"), 8, 100);
    TargetConditions = new OrganizingConditionBox(chooseBox);
    TargetConditions->setObjectName(QStringLiteral("TargetConditions"));
    TargetConditions->setGeometry(176, 20, 686, 300);
    auto *actionsBox = named<TGroupBox>(TargetSheet, "ListActionsBox");
    actionsBox->SetCaption(QStringLiteral("List Actions:"));
    actionsBox->SetBounds(4, 340, 400, 60);
    ClearListButton = orgButton(actionsBox, "ClearListButton", QStringLiteral("Clear List"),
                                QStringLiteral("Remove all people from this list"), 8, 24);
    CreateAddButton =
        orgButton(actionsBox, "CreateAddButton", QStringLiteral("Create/Add to list"),
                  QStringLiteral("Add new people to list from conditions above"), 124, 24, 130);
    ReduceListButton = orgButton(
        actionsBox, "ReduceListButton", QStringLiteral("Reduce List"),
        QStringLiteral("Reduce list and eliminate people meeting above conditions"), 260, 24);

    // Occurrences
    auto *occurrencePanel = named<TPanel>(OccurrencesSheet, "GeneratePanel");
    occurrencePanel->SetAlign(alRight);
    occurrencePanel->SetWidth(330);
    auto *generateBox = named<TGroupBox>(occurrencePanel, "GenerateBox");
    generateBox->SetCaption(QStringLiteral("Generate New Occurrences"));
    generateBox->SetBounds(4, 4, 320, 420);
    auto *fromLabel = named<TLabel>(generateBox, "FromLabel");
    fromLabel->SetCaption(QStringLiteral("From Date:"));
    fromLabel->SetBounds(8, 24, 80, 16);
    FromDatePicker = named<TDateTimePicker>(generateBox, "FromDatePicker");
    FromDatePicker->SetBounds(90, 20, 120, 23);
    auto *toLabel = named<TLabel>(generateBox, "ToLabel");
    toLabel->SetCaption(QStringLiteral("To Date:"));
    toLabel->SetBounds(8, 54, 80, 16);
    ToDatePicker = named<TDateTimePicker>(generateBox, "ToDatePicker");
    ToDatePicker->SetBounds(90, 50, 120, 23);
    auto *atLabel = named<TLabel>(generateBox, "AtLocationsLabel");
    atLabel->SetCaption(QStringLiteral("At Locations:"));
    atLabel->SetBounds(8, 82, 100, 16);
    // The list starts empty; ClearLocationsClick fills it each time the Occurrences page is shown
    // for an open event.
    LocationList = named<QListWidget>(generateBox, "LocationList");
    LocationList->setGeometry(8, 100, 304, 270);
    AllLocationsButton =
        orgButton(generateBox, "AllLocationsButton", QStringLiteral("All"), QString(), 8, 380, 60);
    ClearLocationsButton = orgButton(generateBox, "ClearLocationsButton", QStringLiteral("Clear"),
                                     QString(), 72, 380, 60);
    GenerateButton = orgButton(generateBox, "GenerateButton", QStringLiteral("Generate"),
                               QStringLiteral("Create new occurrence records"), 212, 380, 100);
    auto *occurrenceTop = named<TPanel>(OccurrencesSheet, "OccurrenceNavPanel");
    occurrenceTop->SetAlign(alBottom);
    occurrenceTop->SetHeight(33);
    OccurrenceNavigator = named<TzbvDBNavigator>(occurrenceTop, "OccurrenceNavigator");
    OccurrenceNavigator->SetDataSource(OccurrenceSource);
    OccurrenceNavigator->SetBounds(4, 4, 260, 25);
    OccurrenceGrid = orgGrid(
        OccurrencesSheet, "OccurrenceGrid", OccurrenceSource,
        {QStringLiteral("EVENT_DATE\t10\tDate"), QStringLiteral("LOCATION_CODE\t12\tLocation Code"),
         QStringLiteral("Description\t30\tDescription"), QStringLiteral("EVENT_NOTE\t20\tNote")});
    AddGridCodePicker(OccurrenceGrid, QStringLiteral("LOCATION_CODE"), [] {
        return QueryCodes(
            QStringLiteral("SELECT LOCATION_CODE, DESCRIPTION FROM MEETING_LOCATION ORDER BY 1"));
    });

    // Attendance Entry
    auto *entryTop = named<TPanel>(AttendanceEntrySheet, "AttendanceEntryPanel");
    entryTop->SetAlign(alTop);
    entryTop->SetHeight(37);
    auto *occurrenceLabel = named<TLabel>(entryTop, "OccurrenceLabel");
    occurrenceLabel->SetCaption(QStringLiteral("Event Occurrence"));
    occurrenceLabel->SetBounds(4, 10, 110, 16);
    OccurrenceCombo = named<QComboBox>(entryTop, "OccurrenceCombo");
    OccurrenceCombo->setGeometry(118, 6, 300, 25);
    AttendanceNavigator = named<TzbvDBNavigator>(entryTop, "AttendanceNavigator");
    AttendanceNavigator->SetDataSource(AttendanceEntrySource);
    AttendanceNavigator->SetBounds(426, 6, 240, 25);
    AttendanceGrid = orgGrid(
        AttendanceEntrySheet, "AttendanceGrid", AttendanceEntrySource,
        {QStringLiteral("FullName\t25\tName"), QStringLiteral("INVITE\t8\tInvite"),
         QStringLiteral("ATTENDANCE_CODE\t6\tAttend"),
         QStringLiteral("ATTENDANCE_STATUS_CODE\t10\tStatus"),
         QStringLiteral("START_TIME_STAMP\t10\tStart Time"),
         QStringLiteral("END_TIME_STAMP\t10\tEnd Time"),
         QStringLiteral("HOME_E_MAIL\t18\tHome e-mail"), QStringLiteral("HOME_PHONE\t12\tHome Ph"),
         QStringLiteral("ATTENDANCE_NOTE\t20\tDescription")});
    AttendanceGrid->SetHint(QStringLiteral("Dbl-Click to see writer form. F2 to edit note."));
    AttendanceLookupDlg = new TzbvDBLookupDlg(this);
    AttendanceLookupDlg->setObjectName(QStringLiteral("AttendanceLookupDlg"));
    AttendanceLookupDlg->SetSearchFormType(sfMember);
    AttendanceLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    InstallMemberInsertA(AttendanceEntrySDS, AttendanceLookupDlg,
                         {QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("LAST_NAME"),
                          QStringLiteral("FIRST_NAME"), QStringLiteral("MI"),
                          QStringLiteral("NAME_SUFFIX"), QStringLiteral("HOME_E_MAIL"),
                          QStringLiteral("HOME_PHONE")});
    AttendanceLookupDlg->SetCaption(omsg::SAttendanceMemberCaption);
    {
        // InstallMemberInsertA has already set AfterInsert, so this block has to come after that
        // call: it keeps the installed handler and wraps it. If the handler leaves the dataset
        // outside insert state, as when the insert was cancelled during the member search, EAbort
        // stops the operation there.
        auto chosen = AttendanceEntrySDS->AfterInsert;
        AttendanceEntrySDS->AfterInsert = [chosen](TDataSet *DataSet) {
            chosen(DataSet);
            if (DataSet->State() != dsInsert)
                throw EAbort();
        };
    }
    // A new row takes its key from the parameters of the open query, so it belongs to the
    // occurrence on screen. With the query open for event E1 on 2 May at HALL, the row gets
    // exactly those three values, and its attendance code starts as "Y".
    AttendanceEntrySDS->OnNewRecord = [this](TDataSet *DataSet) {
        for (const char *key : {"EVENT_CODE", "EVENT_DATE", "LOCATION_CODE"})
            DataSet->FieldByName(QLatin1String(key))
                ->SetValue(
                    AttendanceEntrySDS->QueryParams().ParamByName(QLatin1String(key)).Value());
        DataSet->FieldByName(QStringLiteral("ATTENDANCE_CODE"))->SetAsString(QStringLiteral("Y"));
    };

    // Attendance View
    auto *viewTop = named<TPanel>(AttendanceViewSheet, "AttendanceViewPanel");
    viewTop->SetAlign(alTop);
    viewTop->SetHeight(110);
    auto *rangeBox = named<TGroupBox>(viewTop, "RangeBox");
    rangeBox->SetCaption(QStringLiteral("Show Date Range:"));
    rangeBox->SetBounds(4, 4, 200, 96);
    ViewFromPicker = named<TDateTimePicker>(rangeBox, "ViewFromPicker");
    ViewFromPicker->SetBounds(8, 24, 120, 23);
    ViewToPicker = named<TDateTimePicker>(rangeBox, "ViewToPicker");
    ViewToPicker->SetBounds(8, 58, 120, 23);
    ShowInGridGroup = named<TRadioGroup>(viewTop, "ShowInGridGroup");
    ShowInGridGroup->SetCaption(QStringLiteral("Show in Grid:"));
    // The order of these items has to match the values array in DisplayClick, which is indexed by
    // the selected item.
    ShowInGridGroup->SetItems({QStringLiteral("Attendance"), QStringLiteral("Start Time"),
                               QStringLiteral("End Time"), QStringLiteral("Location")});
    ShowInGridGroup->SetItemIndex(0);
    ShowInGridGroup->SetBounds(210, 4, 150, 96);
    ShowLocationsGroup = named<TRadioGroup>(viewTop, "ShowLocationsGroup");
    ShowLocationsGroup->SetCaption(QStringLiteral("Show Locations:"));
    ShowLocationsGroup->SetItems({QStringLiteral("All"), QStringLiteral("One:")});
    ShowLocationsGroup->SetItemIndex(0);
    ShowLocationsGroup->SetBounds(366, 4, 100, 96);
    ViewLocationCombo = named<QComboBox>(viewTop, "ViewLocationCombo");
    ViewLocationCombo->setGeometry(472, 60, 160, 25);
    // Disabled to agree with the preselected "All"; choosing "One:" enables it through the
    // ShowLocationsGroup handler.
    ViewLocationCombo->setEnabled(false);
    DisplayButton =
        orgButton(viewTop, "DisplayButton", QStringLiteral("Display"),
                  QStringLiteral("Click to display a view of the attendance"), 640, 60, 90);
    AttendanceViewModel = new QStandardItemModel(this);
    auto *viewPanel = named<TPanel>(AttendanceViewSheet, "AttendanceViewGridPanel");
    viewPanel->SetAlign(alClient);
    viewPanel->SetBevelOuter(bvNone);
    auto *viewLayout = new QVBoxLayout(viewPanel);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    AttendanceViewGrid = named<QTableView>(viewPanel, "AttendanceViewGrid");
    viewLayout->addWidget(AttendanceViewGrid);
    AttendanceViewGrid->setModel(AttendanceViewModel);
    AttendanceViewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AttendanceViewGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    PageControl1->OnChange = [this](TObject *Sender) { PageControl1Change(Sender); };
    LabelButton->OnClick = [this](TObject *Sender) { LabelClick(Sender); };
    TrackingLabelButton->OnClick = [this](TObject *Sender) { LabelClick(Sender); };
    WorkerInfoButton->OnClick = [this](TObject *Sender) { MemberButtonClick(Sender); };
    TrackingGrid->OnDblClick = [this](TObject *Sender) { MemberButtonClick(Sender); };
    AttendanceGrid->OnDblClick = [this](TObject *) { AttendanceGridDblClick(); };
    PrintTableButton->OnClick = [this](TObject *Sender) { PrintTableClick(Sender); };
    ShowFiltersCheck->OnClick = [this](TObject *Sender) { ShowFiltersClick(Sender); };
    SetFilterButton->OnClick = [this](TObject *Sender) { SetFilterClick(Sender); };
    ClearFilterButton->OnClick = [this](TObject *Sender) { ClearFilterClick(Sender); };
    ClearConditionsButton->OnClick = [this](TObject *Sender) { ClearConditionsClick(Sender); };
    ClearListButton->OnClick = [this](TObject *Sender) { ClearListClick(Sender); };
    CreateAddButton->OnClick = [this](TObject *Sender) { CreateAddClick(Sender); };
    ReduceListButton->OnClick = [this](TObject *Sender) { ReduceListClick(Sender); };
    // Each picker is blanked before its handler is attached, so this first clearing does not call
    // UpdateGenerateButton. The two view pickers share the handler, though the button depends only
    // on the From and To dates of the Occurrences page.
    for (TDateTimePicker *picker : {FromDatePicker, ToDatePicker, ViewFromPicker, ViewToPicker}) {
        picker->Clear();
        picker->OnChange = [this](TObject *) { UpdateGenerateButton(); };
    }
    AllLocationsButton->OnClick = [this](TObject *Sender) { AllLocationsClick(Sender); };
    ClearLocationsButton->OnClick = [this](TObject *Sender) { ClearLocationsClick(Sender); };
    GenerateButton->OnClick = [this](TObject *Sender) { GenerateClick(Sender); };
    // QComboBox emits activated for a choice made by the user, not for changes made by code.
    // Filling the box and setting its index to -1 in LoadOccurrenceChoice therefore opens no
    // attendance rows.
    connect(OccurrenceCombo, &QComboBox::activated, this, [this] { OccurrenceChoiceChange(); });
    ShowLocationsGroup->OnClick = [this](TObject *) {
        ViewLocationCombo->setEnabled(ShowLocationsGroup->ItemIndex() == 1);
    };
    DisplayButton->OnClick = [this](TObject *Sender) { DisplayClick(Sender); };
    UpdateGenerateButton();
}

// Detaches the model while grid and model both still exist. The model is a child of the form and
// is deleted after this body has run, and by then the grid no longer refers to it.
TCustomOrgEventEditForm::~TCustomOrgEventEditForm()
{
    AttendanceViewGrid->setModel(nullptr);
}

// Takes the dataset from the list window if none was supplied, runs the base class, and then opens
// the roster, whose query needs the event code. The pages are set last, when the event is already
// bound.
void TCustomOrgEventEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet())
        BindToListWindow(DetailEditSource, this, QStringLiteral("TOrgEventChoiceForm"));
    TDetailRosterEntryForm::FormShow(Sender);
    if (DetailEditSource->DataSet() && DetailEditSource->DataSet()->Active() &&
        !EventMemberSDS->Active())
        EventMemberSDS->Open();
    ApplyEditMode();
}

// Tracking mode shows Target and Member Tracking in place of Members; occurrence mode keeps
// Members and adds the three occurrence pages; combined mode shows the tracking and occurrence
// pages and hides Members. In any other mode, Members is the one page left visible of these six.
void TCustomOrgEventEditForm::ApplyEditMode()
{
    const bool tracking = EventEditMode == eemTracking || EventEditMode == eemCombined;
    const bool occurrence = EventEditMode == eemOccurrence || EventEditMode == eemCombined;
    TargetSheet->SetTabVisible(tracking);
    TrackingSheet->SetTabVisible(tracking);
    MemberSheet->SetTabVisible(!tracking);
    OccurrencesSheet->SetTabVisible(occurrence);
    AttendanceEntrySheet->SetTabVisible(occurrence);
    AttendanceViewSheet->SetTabVisible(occurrence);
    // The condition lists are queried just for the modes that show them. As Load drops ticks,
    // showing the form again starts with nothing ticked.
    if (tracking) {
        TargetConditions->Load();
        DisplayConditions->Load();
    }
}

// Empty when no event dataset is attached or open, so callers that pass the code on have to expect
// an empty string. Padding around the stored code is trimmed.
QString TCustomOrgEventEditForm::EventCode() const
{
    TDataSet *event = DetailEditSource->DataSet();
    return event && event->Active() ? event->FieldByName(SEventCode)->AsString().trimmed()
                                    : QString();
}

// Loads what a page needs when it is entered, and does nothing until an event is open.
// OccurrenceSDS is opened by whichever of its two pages is visited first and then stays open.
void TCustomOrgEventEditForm::PageControl1Change(TObject *)
{
    TcsTabSheet *page = PageControl1->ActivePage();
    const bool haveEvent = DetailEditSource->DataSet() && DetailEditSource->DataSet()->Active();
    if (!haveEvent)
        return;
    if (page == OccurrencesSheet) {
        if (!OccurrenceSDS->Active())
            OccurrenceSDS->Open();
        // This handler also serves as the loader: it queries the locations again and drops their
        // ticks on each visit.
        ClearLocationsClick(nullptr);
    } else if (page == AttendanceEntrySheet) {
        if (!OccurrenceSDS->Active())
            OccurrenceSDS->Open();
        LoadOccurrenceChoice();
    } else if (page == AttendanceViewSheet) {
        ViewLocationCombo->clear();
        // The code is used as the visible text, without the description, because DisplayClick
        // passes the current text on as the location code.
        for (const auto &[code, description] : QueryCodes(QStringLiteral(
                 "SELECT LOCATION_CODE, DESCRIPTION FROM MEETING_LOCATION ORDER BY 1")))
            ViewLocationCombo->addItem(code, code);
    }
}

// Counts the rows the roster holds at the moment, so with a display filter on it gives the
// filtered number, and 0 while the roster is closed.
void TCustomOrgEventEditForm::UpdateCount()
{
    CountLabel->SetCaption(
        OrganizingCountText(EventMemberSDS->Active() ? EventMemberSDS->RecordCount() : 0));
}

// Saves a row still being edited before the roster is closed or its rows are changed in bulk.
// Calling it with no edit pending does nothing.
void TCustomOrgEventEditForm::postRoster()
{
    if (EventMemberSDS->IsEditing())
        EventMemberSDS->Post();
}

// Runs the query again to bring in rows changed directly through the connection. Controls are
// frozen so the grids do not redraw for the closed state, and the guard releases them even if Open
// throws.
void TCustomOrgEventEditForm::freezeAndReopenRoster()
{
    EventMemberSDS->DisableControls();
    const auto thaw = qScopeGuard([this] { EventMemberSDS->EnableControls(); });
    EventMemberSDS->Close();
    EventMemberSDS->Open();
}

// Adds the people who meet the ticked conditions to the event. Conditions are checked before any
// question is asked, and the ticks are cleared only after success, so a refused or failed run can
// be repeated with the same choice.
void TCustomOrgEventEditForm::CreateAddClick(TObject *)
{
    TDataSet *event = DetailEditSource->DataSet();
    // The event is posted first so that its row and code are stored before member rows refer to
    // them. This happens even if the user cancels one of the questions below.
    if (event && event->IsEditing())
        event->Post();
    CreateAddParameterLists();
    if (!CreateConditionsOK())
        throw Exception(omsg::SNoCondition);
    const QString code = EventCode();
    // The number is asked from the database and not from EventMemberSDS, which may be narrowed by
    // a display filter.
    const int listed = CountEventMembers(CodeGroupConnection(), code);
    bool clearFirst = false;
    if (listed > 0) {
        // Yes empties the list first, No adds to it, and Cancel leaves it as it is. With 12 people
        // listed the question appears; with 0 it is skipped and clearFirst stays false.
        const TModalResult answer = MessageDlg(omsg::SListContains + QString::number(listed) +
                                                   omsg::SListPeople + omsg::SClearFirst,
                                               mtConfirmation, mbYesNoCancel);
        if (answer == mrCancel)
            throw EAbort();
        clearFirst = answer == mrYes;
    }
    if (MessageDlg(omsg::SAboutToAdd, mtConfirmation, mbOKCancel) != mrOk)
        return;
    postRoster();
    // CombineStr has to be set before CreateWhereClause, which joins the conditions with it; in
    // the other order the clause would use the setting of an earlier run.
    CombineStr = combineFrom(TargetSatisfyGroup);
    CreateWhereClause();
    AddListResult result = AddListResult::Added;
    try {
        // The rows are written through the connection, past EventMemberSDS, so the roster does not
        // know of them until it is reopened below.
        result = AddEventMembers(CodeGroupConnection(), code, WhereClause, clearFirst);
    } catch (const EAbort &) {
        // EAbort is passed on before the general handler can catch it, so a deliberate stop is not
        // reported as a failure.
        throw;
    } catch (const Exception &E) {
        MessageDlg(omsg::SFailedWith + E.Message(), mtError, mbOK);
        return;
    }
    // An overlap ends the action before the roster is reopened, and the ticks stay so that the
    // user can change them.
    if (result == AddListResult::Overlap) {
        MessageDlg(omsg::SOverlap, mtError, mbOK);
        return;
    }
    withHourglass([this] { freezeAndReopenRoster(); });
    ClearConditionsClick(nullptr);
    // Reopens the roster with its unfiltered query, so the number in the message below covers the
    // whole list and not just the rows of a former filter.
    ClearFilterClick(nullptr);
    // Cuts as many characters from the front of the count text as SCountPrefix has, so the number
    // can follow the completion message without its usual prefix.
    ShowMessage(omsg::SAddComplete +
                OrganizingCountText(EventMemberSDS->RecordCount()).mid(omsg::SCountPrefix.size()));
}

// Uses the ticks of the Target page, as CreateAddClick does, but passes the clause to
// ReduceEventMembers. With "Any Condition" and two columns ticked the two conditions are joined by
// or, which reaches more people than "All Conditions" would.
void TCustomOrgEventEditForm::ReduceListClick(TObject *)
{
    CreateAddParameterLists();
    if (!CreateConditionsOK())
        throw Exception(omsg::SNoCondition);
    if (MessageDlg(omsg::SAboutToReduce, mtConfirmation, mbOKCancel) != mrOk)
        return;
    CombineStr = combineFrom(TargetSatisfyGroup);
    CreateWhereClause();
    postRoster();
    ReduceEventMembers(CodeGroupConnection(), EventCode(), WhereClause);
    ClearConditionsClick(nullptr);
    // Besides dropping a display filter, this closes and reopens the roster, which is how the
    // effect of the bulk change reaches the grids.
    ClearFilterClick(nullptr);
    ShowMessage(omsg::SReduced);
    UpdateCount();
}

void TCustomOrgEventEditForm::ClearListClick(TObject *)
{
    if (MessageDlg(omsg::SAboutToClear, mtConfirmation, mbOKCancel) != mrOk)
        return;
    ClearEventMembers(CodeGroupConnection(), EventCode());
    // A pending edit is cancelled and not posted, because the list it belongs to has just been
    // cleared in the database and the edit must not be written back.
    if (EventMemberSDS->IsEditing())
        EventMemberSDS->Cancel();
    RefreshDataSet(EventMemberSDS);
    ShowMessage(omsg::SCleared);
    UpdateCount();
}

// Clears both the collected conditions and the ticks on the Target page. The display filter and
// its ticks are left alone.
void TCustomOrgEventEditForm::ClearConditionsClick(TObject *)
{
    withHourglass([this] {
        ClearLookups();
        ClearCreateConditions();
    });
}

// Puts back the unfiltered text and nothing more; the rows change when the caller closes and opens
// the dataset.
void TCustomOrgEventEditForm::ClearDisplaySQL()
{
    EventMemberSDS->SQL().SetText(SOrgRosterSQL);
}

// Narrows the roster to members who meet the ticks of the display box, by appending a subquery to
// the roster text. The MEMBER_EVENT rows that are hidden stay in the database, and each call
// starts from the unfiltered text, so filters do not pile up.
void TCustomOrgEventEditForm::SetFilterClick(TObject *)
{
    CreateDisplayParameterLists();
    if (!DisplayConditionsOK()) {
        // Setting a filter with nothing ticked is an error when none is active. When one is active
        // it is taken as a wish to remove it, and EAbort then ends the action without setting a
        // new one.
        if (!DisplayQueryOn)
            throw Exception(omsg::SNoCondition);
        ClearFilterClick(nullptr);
        throw EAbort();
    }
    CombineStr = combineFrom(DisplaySatisfyGroup);
    CreateWhereClause();
    ClearDisplaySQL();
    postRoster();
    EventMemberSDS->Close();
    if (!WhereClause.IsEmpty()) {
        // The clause replaces %1 in the subquery, and its values travel as parameters. They are
        // set after the text, by position: with two values, Params[0] goes to W0 and Params[1] to
        // W1.
        EventMemberSDS->SQL().SetText(SOrgRosterSQL + SOrgDisplayFilter.arg(WhereClause.Sql));
        for (int i = 0; i < WhereClause.Params.size(); ++i)
            EventMemberSDS->QueryParams()
                .ParamByName(QStringLiteral("W%1").arg(i))
                .SetValue(WhereClause.Params[i]);
    }
    EventMemberSDS->Open();
    // Reached only when Open succeeded, so a failed query does not mark a filter as newly active.
    DisplayQueryOn = true;
}

// Returns the roster to the full list. It also serves as the reload step after CreateAddClick and
// ReduceListClick, so it has to work when no filter is active.
void TCustomOrgEventEditForm::ClearFilterClick(TObject *)
{
    // Created first, so the flag is reset on any way out, even when posting or reopening throws.
    const auto off = qScopeGuard([this] { DisplayQueryOn = false; });
    withHourglass([this] {
        postRoster();
        EventMemberSDS->DisableControls();
        const auto thaw = qScopeGuard([this] { EventMemberSDS->EnableControls(); });
        // The text is exchanged while the dataset is closed, and Open then runs the unfiltered
        // query.
        EventMemberSDS->Close();
        ClearDisplaySQL();
        EventMemberSDS->Open();
        ClearLookups();
        ClearDisplayConditions();
    });
}

// Height 284 holds the whole panel, whose display box ends at 36 + 240 = 276. Height 37 leaves the
// navigator row, which ends at 4 + 25 = 29, and cuts off the box below it. Hiding the box does not
// lift a filter that is set.
void TCustomOrgEventEditForm::ShowFiltersClick(TObject *)
{
    TrackingPanel->SetHeight(ShowFiltersCheck->Checked() ? 284 : 37);
}

// Serves the label buttons of both the Members and the Member Tracking page. It prints from the
// shared roster, so an active display filter also limits the labels.
void TCustomOrgEventEditForm::LabelClick(TObject *)
{
    PrintRosterLabels(EventMemberSDS, QStringLiteral("MemberLabelReport"), true, true);
}

void TCustomOrgEventEditForm::PrintTableClick(TObject *)
{
    // The table report belongs to the main window, so without one there is nothing to print with
    // and the user is told so.
    if (!MainForm) {
        ShowMessage(QStringLiteral("Feature not enabled"));
        return;
    }
    MainForm->PrintTable(TrackingGrid, Caption());
}

// Judges the two dates of the Occurrences page, with a blank picker passed as a null date. It runs
// on picker changes and again after GenerateClick has blanked the pickers.
void TCustomOrgEventEditForm::UpdateGenerateButton()
{
    GenerateButton->SetEnabled(
        GenerateEnabled(pickerDate(FromDatePicker), pickerDate(ToDatePicker)));
}

void TCustomOrgEventEditForm::AllLocationsClick(TObject *)
{
    for (int r = 0; r < LocationList->count(); ++r)
        LocationList->item(r)->setCheckState(Qt::Checked);
}

// Clears the ticks by rebuilding the list from MEETING_LOCATION, so locations added since the last
// load appear as well. PageControl1Change relies on this to fill the list for the first time.
void TCustomOrgEventEditForm::ClearLocationsClick(TObject *)
{
    LocationList->clear();
    for (const auto &[code, description] : QueryCodes(QStringLiteral(
             "SELECT LOCATION_CODE, DESCRIPTION FROM MEETING_LOCATION ORDER BY 1"))) {
        auto *item = new QListWidgetItem(code + QStringLiteral("  ") + description, LocationList);
        item->setData(Qt::UserRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Creates occurrences for the ticked locations over the entered dates, then brings the page back
// to a state ready for the next run.
void TCustomOrgEventEditForm::GenerateClick(TObject *)
{
    QStringList locations;
    for (int r = 0; r < LocationList->count(); ++r)
        if (LocationList->item(r)->checkState() == Qt::Checked)
            locations << LocationList->item(r)->data(Qt::UserRole).toString();
    const GenerateOutcome outcome =
        GenerateOccurrences(CodeGroupConnection(), EventCode(), pickerDate(FromDatePicker),
                            pickerDate(ToDatePicker), locations);
    // Only finished locations lose their tick. If A, B and C were ticked and LocationsDone holds A
    // and B, C stays ticked and can be tried again.
    for (int r = 0; r < LocationList->count(); ++r)
        if (outcome.LocationsDone.contains(LocationList->item(r)->data(Qt::UserRole).toString()))
            LocationList->item(r)->setCheckState(Qt::Unchecked);
    if (!outcome.Error.isEmpty())
        MessageDlg(outcome.Error, mtError, mbOK);
    FromDatePicker->Clear();
    ToDatePicker->Clear();
    UpdateGenerateButton();
    LocationList->setCurrentRow(0);
    // The new rows were not entered through OccurrenceSDS, so it has to be refreshed before the
    // grid can show them.
    RefreshDataSet(OccurrenceSDS);
    if (OccurrenceSDS->Active())
        OccurrenceSDS->First();
    ShowMessage(omsg::SOccurrencesInserted);
}

// Walks through OccurrenceSDS and stores date and location behind each description, because the
// description alone is no key. The walk moves the dataset's current row, so it is set back to the
// first row at the end.
void TCustomOrgEventEditForm::LoadOccurrenceChoice()
{
    OccurrenceCombo->clear();
    if (!OccurrenceSDS->Active())
        return;
    for (OccurrenceSDS->First(); !OccurrenceSDS->Eof(); OccurrenceSDS->Next())
        OccurrenceCombo->addItem(
            OccurrenceSDS->FieldByName(QStringLiteral("Description"))->AsString(),
            QVariantList{
                OccurrenceSDS->FieldByName(QStringLiteral("EVENT_DATE"))->AsDateTime().toDate(),
                OccurrenceSDS->FieldByName(QStringLiteral("LOCATION_CODE"))->AsString()});
    OccurrenceSDS->First();
    // Nothing is preselected, so the user has to pick an occurrence before attendance rows are
    // loaded for it.
    OccurrenceCombo->setCurrentIndex(-1);
}

// Turns the stored pair into query parameters: position 0 is the date and position 1 the location,
// in the order LoadOccurrenceChoice put them. The dataset is closed first, so that Open runs the
// query with the new values.
void TCustomOrgEventEditForm::OccurrenceChoiceChange()
{
    const QVariantList key = OccurrenceCombo->currentData().toList();
    // With no current choice the data converts to an empty list, and the rows already shown are
    // left as they are.
    if (key.size() != 2)
        return;
    AttendanceEntrySDS->Close();
    AttendanceEntrySDS->QueryParams()
        .ParamByName(QStringLiteral("EVENT_CODE"))
        .SetValue(EventCode());
    AttendanceEntrySDS->QueryParams()
        .ParamByName(QStringLiteral("EVENT_DATE"))
        .SetValue(Variant(key[0].toDate()));
    AttendanceEntrySDS->QueryParams()
        .ParamByName(QStringLiteral("LOCATION_CODE"))
        .SetValue(key[1].toString());
    AttendanceEntrySDS->Open();
}

void TCustomOrgEventEditForm::AttendanceGridDblClick()
{
    if (!AttendanceEntrySDS->Active() || AttendanceEntrySDS->IsEmpty())
        return;
    // The member form is looked up by name, so this code does not depend on its class; if that
    // form is not registered, the user gets a message.
    const TFormType memberForm = FindFormType(QStringLiteral("TMemberForm"));
    if (!memberForm) {
        ShowMessage(QStringLiteral("Feature not enabled"));
        return;
    }
    // The key and the form are kept in fields because the move to the member happens later, when
    // the base's timer fires.
    FMemberTableId =
        AttendanceEntrySDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    FMemberForm = TFormUtility::ShowForm(memberForm);
    // The member form finishes opening before the base's timer moves it to the member.
    Timer1->SetEnabled(true);
}

// Loads the attendance for the date range and location and rebuilds the grid from it, with one row
// per person and one column per date. Blank pickers are passed on as null dates.
void TCustomOrgEventEditForm::DisplayClick(TObject *)
{
    static const AttendanceValue values[] = {AttendanceValue::Attendance,
                                             AttendanceValue::StartTime, AttendanceValue::EndTime,
                                             AttendanceValue::Location};
    // Keeps the index inside the four-element array; with no item selected, -1 becomes 0 and the
    // grid shows attendance.
    const int shown = std::clamp(ShowInGridGroup->ItemIndex(), 0, 3);
    // An empty location stands for "All"; the box's text is used just when "One:" is selected.
    const QString location =
        ShowLocationsGroup->ItemIndex() == 1 ? ViewLocationCombo->currentText() : QString();
    const AttendanceView view =
        LoadAttendanceView(CodeGroupConnection(), EventCode(), pickerDate(ViewFromPicker),
                           pickerDate(ViewToPicker), location, values[shown]);
    // QStandardItemModel::clear removes the headers and columns along with the rows, so all of
    // them are set again below.
    AttendanceViewModel->clear();
    // One column is added for the name: five dates give six columns, and the date at index c goes
    // to column c + 1.
    AttendanceViewModel->setColumnCount(int(view.Dates.size()) + 1);
    AttendanceViewModel->setHorizontalHeaderItem(0, new QStandardItem(QStringLiteral("Name")));
    // A tilde in the title marks a line break, which lets a date heading fit the narrow columns.
    for (int c = 0; c < view.Dates.size(); ++c)
        AttendanceViewModel->setHorizontalHeaderItem(
            c + 1, new QStandardItem(AttendanceColumnTitle(view.Dates[c].startOfDay(), false)
                                         .replace(QLatin1Char('~'), QLatin1Char('\n'))));
    for (const AttendanceViewRow &row : view.Rows) {
        // Values are placed by position, so row.Values has to follow the order of view.Dates. The
        // model takes ownership of the items with appendRow.
        QList<QStandardItem *> items{new QStandardItem(row.FullName)};
        for (const QString &value : row.Values) {
            auto *item = new QStandardItem(value);
            item->setTextAlignment(Qt::AlignCenter);
            items << item;
        }
        AttendanceViewModel->appendRow(items);
    }
    // Widths are set after the model is filled, because clearing it also removed the columns they
    // apply to.
    AttendanceViewGrid->setColumnWidth(0, 200);
    for (int c = 1; c < AttendanceViewModel->columnCount(); ++c)
        AttendanceViewGrid->setColumnWidth(c, 44);
}

// True as soon as one column has a ticked code. It looks at the codes and not at the list's size,
// as OrganizingConditionBox::Conditions also returns columns without ticks; an empty list gives
// false.
bool TOrgEventEditForm::hasCodes(const QList<OrganizingCondition> &Conditions)
{
    return std::any_of(Conditions.cbegin(), Conditions.cend(),
                       [](const OrganizingCondition &c) { return !c.Codes.isEmpty(); });
}

// Takes a copy of the Target page's ticks, replacing any conditions collected for the display
// filter. Ticks changed afterwards have no effect until this runs again.
void TOrgEventEditForm::CreateAddParameterLists()
{
    m_conditions = TargetConditions->Conditions();
    m_display = false;
}

// The counterpart for the display box. m_display records which box the shared m_conditions list
// came from.
void TOrgEventEditForm::CreateDisplayParameterLists()
{
    m_conditions = DisplayConditions->Conditions();
    m_display = true;
}

// Drops the collected copy but leaves the ticks in the boxes, so one of the two collecting methods
// has to run before the next CreateWhereClause.
void TOrgEventEditForm::ClearLookups()
{
    m_conditions.clear();
}

// Works from m_conditions and CombineStr as they stand, so both have to be set for the current
// action first. The result replaces the previous WhereClause.
void TOrgEventEditForm::CreateWhereClause()
{
    WhereClause = BuildOrganizingWhere(m_conditions, CombineStr);
}

void TOrgEventEditForm::ClearCreateConditions()
{
    TargetConditions->Clear();
}

// Unticks the display box without touching the roster; ClearFilterClick pairs it with reopening
// the unfiltered query.
void TOrgEventEditForm::ClearDisplayConditions()
{
    DisplayConditions->Clear();
}

// Registers the two concrete classes, whose names the list and the editor use to find each other.
void InstallOrganizingEventForms()
{
    RegisterFormType<TOrgEventChoiceForm>();
    RegisterFormType<TOrgEventEditForm>();
}
