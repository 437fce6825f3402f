/*
 * Builds the event list and the event editor, and supplies free functions that wire shared roster
 * and event-name behaviour into a dataset, grid or data source handed in by the caller. The list
 * form owns a browsing query and a one-event editing query over UNION_EVENT and names the editor
 * by its class name. The editor takes its event from the list window when no dataset is bound yet,
 * and its roster is a detail of that event through EVENT_CODE. Much of the behaviour sits in
 * handlers stored on datasets and sources, so the order of installation matters: some installers
 * wrap the handler they find, others replace it.
 */
#include "organisation/EventChoice.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvSecurityBits.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilNames.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Error.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

using choiceparts::named;
using namespace organisation;
namespace emsg = organisation::event_messages;

namespace {

// Serves as field name, master-detail link and roster group key at once, so the parameter in the
// roster query has to keep the same name.
const QString SEventCode = QStringLiteral("EVENT_CODE");

// The inner join leaves out roster rows whose member does not exist. Only the ME columns belong to
// the written table; the M columns are there for the grid and the labels. The query has no ORDER
// BY because the order comes from the dataset's index fields.
const QString SEventRosterSQL = QStringLiteral(
    "SELECT ME.*, M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.MEMBER_ID, M.ADDRESS_1, "
    "M.ADDRESS_2, M.CITY, M.STATE, M.ZIP, M.PLUS_4, M.CARRIER_ROUTE, M.DELIVERY_POINT FROM "
    "MEMBER_EVENT ME JOIN MEMBER M ON M.MEMBER_TABLE_ID = ME.MEMBER_TABLE_ID WHERE ME.EVENT_CODE = "
    ":EVENT_CODE");

} // namespace

namespace organisation {

// Takes over the roster's OnCalcFields, so a calculation handler set earlier is lost and one set
// later removes the full name again.
void AddRosterFullName(TDataSet *Roster, int Size, bool EmptyWithoutLastName)
{
    auto *name = new TStringField(Roster);
    // The object name is made unique per roster: EventMemberSDS gets a field object called
    // EventMemberSDSFullName.
    name->setObjectName(Roster->objectName() + QStringLiteral("FullName"));
    name->SetFieldName(QStringLiteral("FullName"));
    name->SetSize(Size);
    name->SetFieldKind(fkCalculated);
    // The field joins the dataset last, when its name, size and kind are already settled.
    name->SetDataSet(Roster);
    Roster->OnCalcFields = [EmptyWithoutLastName](TDataSet *DataSet) {
        // With the flag set, a row without a last name gets a null FullName instead of one
        // composed from the remaining name parts.
        if (EmptyWithoutLastName &&
            DataSet->FieldByName(QStringLiteral("LAST_NAME"))->AsString().isEmpty())
            DataSet->FieldByName(QStringLiteral("FullName"))->Clear();
        else
            Genutil::CalcFullMemberName(*DataSet);
    };
}

// Only the FullName title needs special treatment; for other titles CanSort is left as the grid
// passed it in.
void InstallRosterTitleSort(TzbvDBGrid *Grid, TzbvSQLDataSet *Roster, const QString &GroupKey)
{
    Grid->SetSortButtons(true);
    // The grid takes this over as the form's own handler when it is loaded.
    Grid->OnCanSort = [Roster, GroupKey](TObject *, const QString &FieldName, bool, bool &CanSort) {
        if (FieldName.compare(QStringLiteral("FULLNAME"), Qt::CaseInsensitive) != 0)
            return;
        // FullName is calculated and not a column of the query, so the sort uses the stored name
        // parts. With the group key EVENT_CODE the index becomes
        // EVENT_CODE;LAST_NAME;FIRST_NAME;MI.
        Roster->SetIndexFieldNames(GroupKey + QStringLiteral(";LAST_NAME;FIRST_NAME;MI"));
        // The order is already set here, so the grid must not go on to sort by the title's own
        // field.
        CanSort = false;
    };
}

// Replaces both error handlers of the dataset. They share one counter through the shared pointer,
// so refusals in posting and in editing are counted together.
void InstallUniqueEventName(TDataSet *EventDataSet, std::shared_ptr<EventNameRefusals> Refusals)
{
    const auto handler = [Refusals](TDataSet *, EDatabaseError &, TDataAction &Action) {
        // The engine's error is taken from the exception in flight, so this works only while the
        // dataset calls the handler from inside its own catch block.
        const fb::Error *error = engineError(std::current_exception());
        // Any other failure leaves Action alone and takes the dataset's normal course.
        if (!error || !error->isUniqueViolation())
            return;
        // Set before the counter is asked, so the write is aborted even when the message is held
        // back.
        Action = daAbort;
        if (Refusals->ShowMessage())
            MessageDlg(emsg::SEventNameNotUnique, mtError, mbOK);
    };
    EventDataSet->OnPostError = handler;
    EventDataSet->OnEditError = handler;
}

// Works on the current row and does nothing until both type and date are filled. The present code
// is passed along, so DeriveEventCode can decide whether a name is still wanted.
void DeriveEventName(TDataSet *Event)
{
    if (!Event || !Event->Active())
        return;
    TField *code = Event->FieldByName(SEventCode);
    TField *type = Event->FieldByName(QStringLiteral("EVENT_TYPE_CODE"));
    TField *date = Event->FieldByName(QStringLiteral("EVENT_DATE"));
    if (type->IsNull() || date->IsNull())
        return;
    QString typeText = type->AsString().trimmed();
    const CodeList described =
        QueryCodes(QStringLiteral("SELECT EVENT_TYPE_CODE, DESCRIPTION FROM EVENT_TYPE_CODE WHERE "
                                  "EVENT_TYPE_CODE = :P"),
                   typeText);
    // The type code itself stands in when the type is unknown or has an empty description.
    if (!described.isEmpty() && !described.first().second.isEmpty())
        typeText = described.first().second;
    const QString name = DeriveEventCode(typeText, date->AsDateTime().toDate(), code->AsString());
    if (name.isEmpty())
        return;
    // Edit mode starts only once there is a name to write, so an event that needs none is not
    // marked as changed.
    if (Event->State() != dsEdit && Event->State() != dsInsert)
        Event->Edit();
    code->SetAsString(name);
}

// Keeps a handler that is already installed and calls it first. Writing EVENT_CODE raises another
// data change, but that field is not one of the two tested, so the derivation does not call
// itself.
void InstallEventNameDerivation(TDataSource *EventSource)
{
    auto previous = EventSource->OnDataChange;
    EventSource->OnDataChange = [EventSource, previous](TObject *Sender, TField *Field) {
        if (previous)
            previous(Sender, Field);
        // A null Field means the whole record changed, as on opening or scrolling; a name must not
        // be derived then.
        if (Field &&
            (Field->FieldName().compare(QStringLiteral("EVENT_TYPE_CODE"), Qt::CaseInsensitive) ==
                 0 ||
             Field->FieldName().compare(QStringLiteral("EVENT_DATE"), Qt::CaseInsensitive) == 0))
            DeriveEventName(EventSource->DataSet());
    };
}

// Lays the controls out at fixed positions and hands back pointers to the five that callers may
// need; the page is given as their parent.
EventInfoControls BuildEventInfo(QWidget *Page, TDataSource *Source)
{
    EventInfoControls c{};
    c.DescriptionEdit = processes::LabelledControl<TDBEdit>(
        Page, "DescriptionEdit", Source, "DESCRIPTION", QStringLiteral("Description:"), 8, 8, 360);
    c.EventNameEdit = processes::LabelledControl<TDBEdit>(
        Page, "EventNameEdit", Source, "EVENT_CODE", QStringLiteral("Event Name:"), 8, 56, 280);
    auto *note = named<TLabel>(Page, "EventNameNote");
    note->SetCaption(QStringLiteral("(Required, must be unique)"));
    note->SetBounds(296, 78, 200, 16);
    c.EventTypeCombo =
        NewCodeLookupCombo(Page, "EventTypeCombo", Source, QStringLiteral("EVENT_TYPE_CODE"),
                           QStringLiteral("EventTypeLookupSDS"), QStringLiteral("EVENT_TYPE_CODE"));
    c.EventTypeCombo->SetBounds(8, 122, 280, 23);
    auto *typeLabel = named<TLabel>(Page, "EventTypeLabel");
    typeLabel->SetCaption(QStringLiteral("Event Type:"));
    typeLabel->SetBounds(8, 104, 200, 16);
    c.EventDatePicker =
        processes::LabelledControl<TDBDateTimePicker>(Page, "EventDatePicker", Source, "EVENT_DATE",
                                                      QStringLiteral("Event Date:"), 296, 104, 140);
    c.EventNotesMemo = processes::LabelledControl<TDBMemo>(
        Page, "EventNotesMemo", Source, "EVENT_NOTES", QStringLiteral("Event Notes:"), 8, 152, 560);
    // The memo needs more height than a one-line control. It starts 18 below its top of 152, the
    // same step as from the type label at 104 to its combo at 122.
    c.EventNotesMemo->SetBounds(8, 170, 560, 120);
    return c;
}

// Needs the handler that InstallMemberInsertA puts on AfterInsert, which is then wrapped. Setting
// AfterInsert again afterwards would remove the member search.
void InstallEventMemberInsert(TDataSet *Roster, TzbvDBLookupDlg *Lookup,
                              std::function<void(TDataSet *)> AfterCopy)
{
    Lookup->SetCaption(emsg::SEventMemberCaption);
    Lookup->SetDataBaseName(framework::MainDatabaseName);
    InstallMemberInsertA(Roster, Lookup,
                         {QStringLiteral("LAST_NAME"), QStringLiteral("FIRST_NAME"),
                          QStringLiteral("MI"), QStringLiteral("NAME_SUFFIX"),
                          QStringLiteral("MEMBER_ID"), QStringLiteral("MEMBER_TABLE_ID")},
                         std::move(AfterCopy));
    auto chosen = Roster->AfterInsert;
    Roster->AfterInsert = [chosen](TDataSet *DataSet) {
        chosen(DataSet);
        // A cancelled search has already taken the row out of insert state. The silent exception
        // stops whatever asked for the insert from carrying on with a row that is gone.
        if (DataSet->State() != dsInsert)
            throw EAbort();
    };
}

TButton *RosterButton(QWidget *Parent, const char *Name, const QString &Caption,
                      const QString &Hint, int Left, int Top, int Width)
{
    auto *b = named<TButton>(Parent, Name);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->SetBounds(Left, Top, Width, 25);
    return b;
}

// A closed roster counts as 0 rows and is not opened for this. The answer about the list options
// is negated because the parameter asks for the opposite.
void PrintMemberRosterLabels(TDataSet *Roster)
{
    PrintRosterLabels(Roster, QStringLiteral("MemberLabelReport"),
                      !LabelListOptionsOffered(Roster->Active() ? Roster->RecordCount() : 0), true);
}

void LocateRosterMember(TDataSet *Roster)
{
    if (!Roster->Active())
        return;
    QString name;
    // Cancelling and leaving the name blank both end the search without a message.
    if (!InputQuery(QStringLiteral("Locate Member Record"), QStringLiteral("Last Name"), name) ||
        name.trimmed().isEmpty())
        return;
    // Partial and case-insensitive, so "smi" finds "Smith".
    if (!Roster->Locate(QStringLiteral("LAST_NAME"), Variant(name.trimmed()),
                        loCaseInsensitive | loPartialKey))
        ShowMessage(QStringLiteral("No matching record was found."));
}

} // namespace organisation

// The refusal counter is made in the initialiser list because the handlers installed in the body
// share it.
TCustomEventChoiceForm::TCustomEventChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner), m_refusals(std::make_shared<EventNameRefusals>())
{
    SetCaption(QStringLiteral("Edit Event"));
    ViewDataSet = NewCodeGroupDataSet(
        this, "ViewDataSet",
        QStringLiteral("SELECT * FROM UNION_EVENT ORDER BY EVENT_DATE DESC, EVENT_TYPE_CODE, "
                       "EVENT_CODE"));
    // Holds the single event with the given code, and UNION_EVENT is the table it writes to; the
    // browsing query above stays separate.
    EditDataSet = NewCodeGroupDataSet(
        this, "EditDataSet",
        QStringLiteral("SELECT * FROM UNION_EVENT WHERE EVENT_CODE = :EVENT_CODE"),
        QStringLiteral("UNION_EVENT"));
    InstallUniqueEventName(EditDataSet, m_refusals);
    DBListViewer->SetDataSetDescription(QStringLiteral("Event"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("Event_Code"));
    DBListViewer->SetDisplayFields(
        TStringList(QStringList{QStringLiteral("EVENT_DATE"), QStringLiteral("Event_Type_Code"),
                                QStringLiteral("DESCRIPTION")}));
    // Must match the class name that InstallEventForms registers for the editor.
    DBListViewer->SetEditFormType(QStringLiteral("TEventEditForm"));
    DBListViewer->SetSortType(stData);
}

// The base constructor has already made the roster grid, its source and the member search used
// here.
TCustomEventEditForm::TCustomEventEditForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Event"));
    resize(720, 480);
    DBText1->SetDataField(SEventCode);
    DBText2->SetVisible(false);
    Info = BuildEventInfo(BasicSheet, DetailEditSource);
    EventMemberSDS =
        NewCodeGroupDataSet(this, "EventMemberSDS", SEventRosterSQL, QStringLiteral("MEMBER_EVENT"),
                            DetailEditSource, SEventCode);
    // The member columns in the roster query are for display, and this keeps posts from trying to
    // write them to MEMBER.
    EventMemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    // The index starts with the master key, as a detail's index must, and then orders the members
    // by name.
    EventMemberSDS->SetIndexFieldNames(QStringLiteral("EVENT_CODE;LAST_NAME;FIRST_NAME;MI"));
    // FullName has to exist before the grid selects it below.
    AddRosterFullName(EventMemberSDS, 50, false);
    RosterSource->SetDataSet(EventMemberSDS);
    // Each entry holds field, width and title separated by tabs: ATTENDEE_COUNT is 6 wide under "#
    // Attendees".
    RosterGrid->SetSelected({QStringLiteral("MEMBER_ID\t11\tSSN"),
                             QStringLiteral("FullName\t25\tName"),
                             QStringLiteral("EVENT_ATTENDANCE_CODE\t8\tAttendance Code"),
                             QStringLiteral("ATTENDEE_COUNT\t6\t# Attendees"),
                             QStringLiteral("MEMBER_EVENT_NOTE\t25\tNotes")});
    InstallRosterTitleSort(RosterGrid, EventMemberSDS, SEventCode);
    MemberButton->SetVisible(false);
    LabelButton = RosterButton(RosterPanel, "LabelButton", QStringLiteral("&Label"),
                               QStringLiteral("Print labels for this event"), 418);
    LocateButton = RosterButton(RosterPanel, "LocateButton", QStringLiteral("Locate"),
                                QStringLiteral("Locate members by name or other field"), 516);
    // An empty handler takes the place of any navigator handler set before.
    RosterNavigator->OnNavBtnClick = [](QObject *, TzbvNavigateBtn) {};
    // A newly chosen member counts as one attendee until the user enters another number.
    InstallEventMemberInsert(EventMemberSDS, MemberLookupDlg, [](TDataSet *Roster) {
        Roster->FieldByName(QStringLiteral("ATTENDEE_COUNT"))->SetValue(Variant(1));
    });
    // The event name follows a chosen type or date while it is still empty.
    InstallEventNameDerivation(DetailEditSource);
    LabelButton->OnClick = [this](TObject *Sender) { LabelButtonClick(Sender); };
    LocateButton->OnClick = [this](TObject *Sender) { LocateButtonClick(Sender); };
}

// The event is bound before the base class shows the form, and a dataset assigned earlier is kept.
// The roster opens last because its query takes EVENT_CODE from the open event.
void TCustomEventEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet())
        BindToListWindow(DetailEditSource, this, QStringLiteral("TEventChoiceForm"));
    TDetailRosterEntryForm::FormShow(Sender);
    if (TDataSet *event = DetailEditSource->DataSet())
        if (event->Active() && !EventMemberSDS->Active())
            EventMemberSDS->Open();
}

// Answers an empty string when no event is bound, when it is closed and when the code is null, so
// callers need not test for these.
QString TCustomEventEditForm::EventCode() const
{
    TDataSet *event = DetailEditSource->DataSet();
    return event && event->Active() ? event->FieldByName(SEventCode)->AsString().trimmed()
                                    : QString();
}

void TCustomEventEditForm::LabelButtonClick(TObject *)
{
    PrintMemberRosterLabels(EventMemberSDS);
}

void TCustomEventEditForm::LocateButtonClick(TObject *)
{
    LocateRosterMember(EventMemberSDS);
}

// Registers the derived classes, whose names are the strings that the list and the editor use to
// find each other.
void InstallEventForms()
{
    RegisterFormType<TEventChoiceForm>();
    RegisterFormType<TEventEditForm>();
}
