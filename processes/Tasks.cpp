/*
 * Shows tasks in a tree grouped by kind and lets the user edit, add, delete or follow them to a
 * related record. TaskSDS is the shared centre: readTasks copies its rows into m_tasks, BuildTree
 * groups and filters that copy into Kinds, and the tree nodes carry only task ids. The editor
 * binds to the same TaskSDS when it is shown, so the list has to locate or append the row before
 * opening it. A post fires AfterPost, which rebuilds the tree from the rows in memory, while
 * InProcess keeps the next activation of the list from reloading the dataset.
 */
#include "processes/Tasks.h"

#include "controls/CSPC.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/StringList.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"
#include "processes/ProcessConnection.h"
#include "processes/TreeFonts.h"
#include "shell/CustMAIN.h"

#include <QScopedValueRollback>

using choiceparts::named;
namespace taskmsg = processes::task_messages;

namespace {

const QString taskSQL = QStringLiteral("SELECT * FROM TASK\nORDER BY DUE_DATE");

TButton *taskButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = named<TButton>(parent, name);
    button->SetCaption(caption);
    // Buttons are 80 wide and placed 86 apart (8, 94, 180, 266, 352), which leaves a gap of 6.
    button->SetBounds(left, 8, 80, 27);
    return button;
}

// Gives no value both for a null field and for a column the dataset lacks, so callers can treat
// "no related record" as one case. A stored 0 still counts as an id.
std::optional<int> taskFieldId(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    if (!field || field->IsNull())
        return std::nullopt;
    return field->AsInteger();
}

// Shows a record form through the main window and asks it for the record of the line.
void taskShowRecord(const QString &formName, const QString &line)
{
    // A form name that is not registered ends the jump here without a message.
    const TFormType type = FindFormType(formName);
    if (!type)
        return;
    TForm *shown = nullptr;
    // The main window is asked to show the form when it is a TCustomMainForm; otherwise the
    // general form utility does it.
    if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm()))
        shown = main->ShowForm(type);
    else
        shown = TFormUtility::ShowForm(type);
    // A form that is not a TEntryForm is still shown, but no record is looked up in it. The search
    // line has the form FIELD=id, for example MEMBER_TABLE_ID=12.
    if (auto *form = qobject_cast<TEntryForm *>(shown)) {
        TStringList lines(QStringList{line});
        form->GetFormRecord(QStringLiteral("SEARCH"), &lines);
    }
}

} // namespace

TTaskForm::TTaskForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Tasks"));
    TaskSDS = new TzbvSQLDataSet(this);
    TaskSDS->setObjectName(QStringLiteral("TaskSDS"));
    TaskSDS->SetDatabaseName(framework::MainDatabaseName);
    TaskSDS->SQL().SetText(taskSQL);
    // NewBtnClick gives a new row no TASK_TABLE_ID of its own; the key is left to this setting.
    TaskSDS->TableList().Add(QStringLiteral("TASK"))->SetRandomIntegerKey(true);
    TaskDS = new TDataSource(this);
    TaskDS->setObjectName(QStringLiteral("TaskDS"));
    TaskDS->SetDataSet(TaskSDS);

    FilterPanel = named<TPanel>(this, "FilterPanel");
    FilterPanel->SetAlign(alTop);
    FilterPanel->SetHeight(64);
    FilterPanel->SetBevelOuter(bvNone);
    StaffGroup = named<TRadioGroup>(FilterPanel, "StaffGroup");
    StaffGroup->SetCaption(QStringLiteral("Show by Staff Assignment:"));
    StaffGroup->SetColumns(2);
    // BuildTree casts the chosen index straight to processes::TaskStaffFilter, so the order of
    // these items must follow the order of that enumeration.
    StaffGroup->SetItems({QStringLiteral("All Tasks"), QStringLiteral("My Tasks"),
                          QStringLiteral("Assigned Tasks"), QStringLiteral("Unassigned Tasks")});
    StaffGroup->SetItemIndex(0);
    StaffGroup->SetBounds(8, 4, 300, 56);
    IncludeCompletedBox = named<TCheckBox>(FilterPanel, "IncludeCompletedBox");
    IncludeCompletedBox->SetCaption(QStringLiteral("Include Completed"));
    IncludeCompletedBox->SetHint(QStringLiteral("Include completed tasks"));
    ShowAllStaffBox = named<TCheckBox>(FilterPanel, "ShowAllStaffBox");
    ShowAllStaffBox->SetCaption(QStringLiteral("Show All Staff"));
    ShowAllStaffBox->setVisible(false);

    auto *buttons = named<TPanel>(this, "ButtonPanel");
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    buttons->SetBevelOuter(bvNone);
    RefreshBtn = taskButton(buttons, "RefreshBtn", QStringLiteral("Refresh"), 8);
    DetailsBtn = taskButton(buttons, "DetailsBtn", QStringLiteral("Details"), 94);
    NewBtn = taskButton(buttons, "NewBtn", QStringLiteral("New"), 180);
    NewBtn->SetHint(QStringLiteral("Insert new misc. task"));
    GoToBtn = taskButton(buttons, "GoToBtn", QStringLiteral("Go to"), 266);
    DeleteBtn = taskButton(buttons, "DeleteBtn", QStringLiteral("Delete"), 352);

    TaskTree = named<TTreeView>(this, "TaskTree");
    TaskTree->SetReadOnly(true);
    TaskTree->SetAlign(alClient);
    SetClientWidth(480);
    SetClientHeight(460);
}

TTaskForm::~TTaskForm() = default;

// Wires the controls, then reads the roles, the staff code and the rights. The rights are loaded
// once here and reused by every later rebuild, so a change of rights in the database is not seen
// until a new form is created.
void TTaskForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    RefreshBtn->OnClick = [this](TObject *S) { RefreshBtnClick(S); };
    DetailsBtn->OnClick = [this](TObject *S) { DetailsBtnClick(S); };
    NewBtn->OnClick = [this](TObject *S) { NewBtnClick(S); };
    GoToBtn->OnClick = [this](TObject *S) { GoToBtnClick(S); };
    DeleteBtn->OnClick = [this](TObject *S) { DeleteBtnClick(S); };
    TaskTree->OnDblClick = [this](TObject *S) { GoToBtnClick(S); };
    TaskTree->OnChange = [this](TObject *, TTreeNode *) { UpdateButtons(); };
    // The filter controls rebuild from the open dataset without running the query again, so a
    // change of filter does not fetch other users' new tasks.
    StaffGroup->OnClick = [this](TObject *) { BuildTree(false); };
    IncludeCompletedBox->OnClick = [this](TObject *) { BuildTree(false); };
    ShowAllStaffBox->OnClick = [this](TObject *) { BuildTree(false); };
    // Every post from the editor refilters and rebuilds the tree.
    TaskSDS->AfterPost = [this](TDataSet *) { BuildTree(false); };
    if (auto *main =
            qobject_cast<TzbvDatabase *>(Session.FindDatabase(framework::MainDatabaseName))) {
        UserRole = main->GetCurrentRole();
        MasterRole = main->CurrentMasterRole();
    }
    // Without such a main window MyStaffCode is not set here, and while it is empty NewBtnClick
    // leaves a new task unassigned.
    if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm()))
        MyStaffCode = main->StaffCode;
    processes::TaskStore store(processes::UpdateConnection()->Attachment());
    Rights = store.Rights(UserRole, MasterRole);
    NewBtn->setEnabled(Rights.Misc);
    UpdateButtons();
}

void TTaskForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    // Places the boxes from the panel's width once the window is shown. With a panel 480 wide,
    // right is 380 and the left edge 320, so a box of 150 ends at 470, 10 short of the panel's
    // edge.
    const int right = FilterPanel->width() - 100;
    IncludeCompletedBox->SetBounds(right - 60, 12, 150, 20);
    ShowAllStaffBox->SetBounds(right - 60, 36, 150, 20);
}

void TTaskForm::FormActivate()
{
    TEntryForm::FormActivate();
    // The flag is good for one activation. Opening the editor sets it, so coming back does not
    // close and reopen the TaskSDS that the editor is bound to; the activation after that reloads
    // as usual.
    if (InProcess) {
        InProcess = false;
        return;
    }
    BuildTree(true);
}

// Copies all rows of TaskSDS into plain structures. The walk leaves the dataset at its end, so
// code that needs a certain row must locate it afterwards, as the button handlers do through
// LocateTask.
std::vector<processes::TaskRow> TTaskForm::readTasks()
{
    std::vector<processes::TaskRow> rows;
    TaskSDS->DisableControls();
    // The guard turns the bound controls back on even if reading a field throws.
    const auto enable = qScopeGuard([this] { TaskSDS->EnableControls(); });
    for (TaskSDS->First(); !TaskSDS->Eof(); TaskSDS->Next()) {
        processes::TaskRow row;
        row.TaskTableId = TaskSDS->FieldByName(QStringLiteral("TASK_TABLE_ID"))->AsInteger();
        row.MemberTableId = taskFieldId(TaskSDS, "MEMBER_TABLE_ID");
        row.GrievanceTableId = taskFieldId(TaskSDS, "GRIEVANCE_TABLE_ID");
        row.DirectoryTableId = taskFieldId(TaskSDS, "DIRECTORY_TABLE_ID");
        row.Title = TaskSDS->FieldByName(QStringLiteral("TASK_TITLE"))->AsString();
        row.StaffCode = TaskSDS->FieldByName(QStringLiteral("STAFF_CODE"))->AsString().trimmed();
        row.Completed = TaskSDS->FieldByName(QStringLiteral("COMPLETED"))->AsString().trimmed() ==
                        QStringLiteral("T");
        TField *due = TaskSDS->FieldByName(QStringLiteral("DUE_DATE"));
        // A null due date leaves DueDate invalid, which the sort below relies on.
        if (!due->IsNull())
            row.DueDate = due->AsDateTime().toDateTime();
        rows.push_back(row);
    }
    // Tasks added or changed in memory keep the due-date order of the list.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        // Tasks without a due date come first, then the others from earliest to latest. Rows due 5
        // May, none and 2 May end up as none, 2 May, 5 May. The stable sort keeps rows with the
        // same date in the order they were read.
        if (a.DueDate.isValid() != b.DueDate.isValid())
            return !a.DueDate.isValid();
        return a.DueDate < b.DueDate;
    });
    return rows;
}

// Rebuilds the tree from TaskSDS. With reload the query runs again and picks up other users'
// changes; without it the rows in memory are used, unless the dataset is not open yet.
void TTaskForm::BuildTree(bool reload)
{
    if (reload || !TaskSDS->Active()) {
        TaskSDS->Close();
        TaskSDS->Open();
    }
    m_tasks = readTasks();
    // An ItemIndex of -1, meaning nothing is chosen, becomes 0, the "All Tasks" entry.
    Kinds = processes::BuildTaskTree(m_tasks, Rights, IncludeCompletedBox->Checked(),
                                     processes::TaskStaffFilter(qMax(0, StaffGroup->ItemIndex())),
                                     MyStaffCode);
    TaskTree->ClearNodes();
    const QFont top = processes::TopNodeFont(TaskTree->font());
    for (size_t k = 0; k < Kinds.size(); ++k) {
        // Kind nodes have no task, so they carry -1. Other methods tell them from task nodes by
        // their missing parent, not by this number.
        TTreeNode *kindNode = TaskTree->AddChildObject(nullptr, Kinds[k].Text, -1);
        kindNode->setFont(0, top);
        for (const processes::TaskRow &task : Kinds[k].Tasks) {
            TTreeNode *node =
                TaskTree->AddChildObject(kindNode, processes::TaskNodeText(task), task.TaskTableId);
            node->SetImageIndex(task.Completed ? 1 : 0);
        }
    }
    TaskTree->FullExpand();
    // Clearing the nodes dropped the old selection, so the buttons have to be set again.
    UpdateButtons();
}

// Finds the copied row for a task node by its id, and gives null for no node, a kind node or an id
// no longer in m_tasks. The pointer leads into m_tasks, so it must not be kept past the next
// readTasks.
const processes::TaskRow *TTaskForm::NodeTask(TTreeNode *node) const
{
    if (!node || !node->Parent())
        return nullptr;
    const int id = node->Data().toInt();
    for (const processes::TaskRow &task : m_tasks)
        if (task.TaskTableId == id)
            return &task;
    return nullptr;
}

void TTaskForm::UpdateButtons()
{
    TTreeNode *node = TaskTree->Selected();
    const bool task = node && node->Parent();
    DetailsBtn->setEnabled(task);
    DeleteBtn->setEnabled(task);
    // The node does not store its kind, so the miscellaneous group is recognised by its caption,
    // which must stay equal to SMiscTasks.
    GoToBtn->setEnabled(task && node->Parent()->Text() != taskmsg::SMiscTasks);
    NewBtn->setEnabled(Rights.Misc);
}

// Makes the node's task the current record of TaskSDS. It throws the caller's message when the
// node is missing or is a kind node, or when the row is no longer in the dataset, so callers can
// rely on the current record afterwards.
void TTaskForm::LocateTask(TTreeNode *node, const QString &error)
{
    if (!node || !node->Parent() ||
        !TaskSDS->Locate(QStringLiteral("TASK_TABLE_ID"), Variant(node->Data().toInt())))
        throw Exception(error);
}

void TTaskForm::RefreshBtnClick(TObject *)
{
    BuildTree(true);
}

void TTaskForm::DetailsBtnClick(TObject *)
{
    // Comes before InProcess is set, so a task that cannot be found does not suppress the next
    // reload.
    LocateTask(TaskTree->Selected(), taskmsg::SRecordError);
    InProcess = true;
    TFormUtility::ShowForm<TTaskEditForm>();
}

// Appends a row and opens the editor on it. The row is not posted here: TaskSDS stays in insert
// state with the defaults below, and the editor picks up the same dataset.
void TTaskForm::NewBtnClick(TObject *)
{
    if (!Rights.Misc)
        return;
    TaskSDS->Append();
    if (!MyStaffCode.isEmpty())
        TaskSDS->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(MyStaffCode);
    // Written out so that a new task reads as open; readTasks counts "T" as completed.
    TaskSDS->FieldByName(QStringLiteral("COMPLETED"))->SetAsString(QStringLiteral("F"));
    InProcess = true;
    TFormUtility::ShowForm<TTaskEditForm>();
}

void TTaskForm::GoToBtnClick(TObject *)
{
    TTreeNode *node = TaskTree->Selected();
    // The double-click also lands here, on kind nodes too, so the selection is checked without
    // relying on the button state.
    if (!node || !node->Parent())
        return;
    LocateTask(node, taskmsg::SRecordError);
    const processes::TaskRow *task = NodeTask(node);
    if (!task)
        throw Exception(taskmsg::SRecordError);
    // The kind is found again through the parent's caption, and gives both the form and the layout
    // of the search line. A kind without a form name opens nothing.
    for (const processes::TaskKindNode &kind : Kinds)
        if (kind.Text == node->Parent()->Text() && !kind.FormName.isEmpty())
            taskShowRecord(kind.FormName, processes::TaskSearchLine(kind, *task));
}

void TTaskForm::DeleteBtnClick(TObject *)
{
    TTreeNode *node = TaskTree->Selected();
    if (!node || !node->Parent())
        return;
    if (MessageDlg(taskmsg::SConfirmDelete, mtConfirmation, mbOKCancel) != mrOk)
        return;
    // Done after the confirmation and just before the delete, so that Delete acts on the chosen
    // row and not on wherever the cursor was left.
    LocateTask(node, taskmsg::STreeError);
    TaskSDS->Delete();
    // Taking out the single node instead of rebuilding leaves the rest of the tree as the user
    // arranged it. Reading m_tasks again then drops the deleted row from the copy.
    TaskTree->Delete(node);
    m_tasks = readTasks();
    UpdateButtons();
}

// ---- Editor -----------------------------------------------------------------------------------

TCustomTaskEditForm::TCustomTaskEditForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Task"));
    resize(560, 460);
    QuerySourceGroup->setVisible(false);
    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    TitleEdit = processes::LabelledControl<TDBEdit>(page, "TitleEdit", s, "TASK_TITLE",
                                                    QStringLiteral("Title"), 8, 8, 400);
    DescriptionMemo = processes::LabelledControl<TDBMemo>(
        page, "DescriptionMemo", s, "TASK_DESCRIPTION", QStringLiteral("Description"), 8, 56, 520);
    DescriptionMemo->setFixedHeight(90);
    TypeCombo = processes::LabelledControl<TDBComboBox>(page, "TypeCombo", s, "TASK_TYPE_CODE",
                                                        QStringLiteral("Type"), 8, 176, 200);
    StaffCombo = processes::LabelledControl<TDBComboBox>(
        page, "StaffCombo", s, "STAFF_CODE", QStringLiteral("Staff assigned"), 216, 176, 200);
    CompletedBox = named<TDBCheckBox>(page, "CompletedBox");
    CompletedBox->SetCaption(QStringLiteral("Completed?"));
    CompletedBox->SetDataSource(s);
    CompletedBox->SetDataField(QStringLiteral("COMPLETED"));
    CompletedBox->SetBounds(8, 232, 120, 20);
    DueDatePicker = processes::LabelledControl<TDBDateTimePicker>(
        page, "DueDatePicker", s, "DUE_DATE", QStringLiteral("Due"), 136, 224, 130);
    CompletedDatePicker = processes::LabelledControl<TDBDateTimePicker>(
        page, "CompletedDatePicker", s, "COMPLETED_DATE", QStringLiteral("Completed"), 276, 224,
        130);
    // The label and combo share a panel of their own, so FormShow can hide both with one call.
    IssuedByPanel = named<TPanel>(page, "IssuedByPanel");
    IssuedByPanel->SetBevelOuter(bvNone);
    IssuedByPanel->SetBounds(8, 272, 260, 48);
    IssuedByCombo = processes::LabelledControl<TDBComboBox>(IssuedByPanel, "IssuedByCombo", s,
                                                            "ISSUING_STAFF_CODE",
                                                            QStringLiteral("Issued by"), 0, 0, 200);
    GoToBtn = named<TButton>(page, "GoToBtn");
    GoToBtn->SetCaption(QStringLiteral("Go to"));
    GoToBtn->SetHint(QStringLiteral("Jump to related record"));
    GoToBtn->SetBounds(440, 8, 80, 27);
    GoToBtn->OnClick = [this](TObject *) { GoToRelatedRecord(); };
}

// Fills the code combos, attaches the editor to the dataset of the task list and hooks the two
// completion fields. The column checks can be made once the dataset is known, which is why they
// are here and not in the constructor.
void TCustomTaskEditForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    const QString staffSQL =
        QStringLiteral("select Staff_Code, Staff_Name from STAFF order by STAFF_CODE");
    StaffCombo->SetItems(processes::CodeItems(staffSQL, true));
    StaffCombo->SetMapList(true);
    // Both combos list staff, so the second takes over the items of the first and STAFF is read
    // once.
    IssuedByCombo->SetItems(StaffCombo->Items());
    IssuedByCombo->SetMapList(true);
    TypeCombo->SetItems(processes::CodeItems(
        QStringLiteral(
            "select Task_Type_Code, Description from TASK_TYPE_CODE order by TASK_TYPE_CODE"),
        true));
    TypeCombo->SetMapList(true);
    // With no task list open, the source keeps the dataset it already had; if it has none, the
    // method stops below.
    if (auto *list = TFormUtility::GetForm<TTaskForm>())
        DetailEditSource->SetDataSet(list->TaskSDS);
    TDataSet *tasks = DetailEditSource->DataSet();
    if (!tasks)
        return;
    TField *issued = tasks->FindField(QStringLiteral("ISSUING_STAFF_CODE"));
    // Shows "Issued by" when the column is a stored field of the dataset, and hides it when the
    // column is missing or merely calculated.
    IssuedByPanel->setVisible(issued && issued->FieldKind() == fkData);
    // The handlers hang on the fields, not on the controls, so the tick and the date stay in step
    // however the values are changed.
    if (TField *completed = tasks->FindField(QStringLiteral("COMPLETED")))
        completed->OnChange = [this](TField *) { CompletedBoxClick(CompletedBox); };
    if (TField *date = tasks->FindField(QStringLiteral("COMPLETED_DATE")))
        date->OnChange = [this](TField *) { CompletedDateChange(CompletedDatePicker); };
}

void TCustomTaskEditForm::CompletedBoxClick(TObject *)
{
    TDataSet *tasks = DetailEditSource->DataSet();
    // Acts while the row is being edited or inserted. The flag stops the two handlers from calling
    // each other in a circle, since setting the date fires CompletedDateChange, which would set
    // COMPLETED again.
    if (m_inCompletedHandler || !tasks || (tasks->State() != dsEdit && tasks->State() != dsInsert))
        return;
    // The flag returns to its old value on leaving, even when a field access throws.
    QScopedValueRollback<bool> busy(m_inCompletedHandler, true);
    TField *date = tasks->FieldByName(QStringLiteral("COMPLETED_DATE"));
    const bool ticked = tasks->FieldByName(QStringLiteral("COMPLETED"))->AsString().trimmed() ==
                        QStringLiteral("T");
    const QDateTime current = date->IsNull() ? QDateTime() : date->AsDateTime().toDateTime();
    const QDateTime next = processes::CompletedDateOnTick(ticked, current, Environment().now());
    // Written when the date really differs, so an unchanged date causes no further change event.
    if (next != current)
        date->SetAsDateTime(TDateTime::fromDateTime(next));
}

void TCustomTaskEditForm::CompletedDateChange(TObject *)
{
    TDataSet *tasks = DetailEditSource->DataSet();
    // Unlike the tick handler, this one acts in edit state and not during insert, so on a new task
    // a date alone does not set the tick.
    if (m_inCompletedHandler || !tasks || tasks->State() != dsEdit)
        return;
    QScopedValueRollback<bool> busy(m_inCompletedHandler, true);
    const bool set = !tasks->FieldByName(QStringLiteral("COMPLETED_DATE"))->IsNull();
    // Picking a date gives "T" and clearing it gives "F". This fires CompletedBoxClick, which
    // returns at once because the flag is set, so the date just picked is not replaced.
    tasks->FieldByName(QStringLiteral("COMPLETED"))
        ->SetAsString(set ? QStringLiteral("T") : QStringLiteral("F"));
}

// Jumps to the first related record the task names, trying member, then directory, then grievance.
// With no member id, directory id 42 and grievance id 7, it opens TDirectoryForm with
// DIRECTORY_TABLE_ID=42 and the grievance is not looked at.
void TCustomTaskEditForm::GoToRelatedRecord()
{
    TDataSet *tasks = DetailEditSource->DataSet();
    if (!tasks)
        return;
    const std::pair<const char *, const char *> order[] = {
        {"MEMBER_TABLE_ID", "TMemberForm"},
        {"DIRECTORY_TABLE_ID", "TDirectoryForm"},
        {"GRIEVANCE_TABLE_ID", "TGrievanceForm"}};
    for (const auto &[field, form] : order) {
        if (const std::optional<int> id = taskFieldId(tasks, field)) {
            taskShowRecord(QLatin1String(form),
                           QLatin1String(field) + QLatin1Char('=') + QString::number(*id));
            break;
        }
    }
    // Runs whether or not an id was found above, but not when there is no dataset.
    DoAdditionalGoTo();
}

// Does nothing here; it marks the point after the built-in jump where further jumps belong.
void TCustomTaskEditForm::DoAdditionalGoTo() {}

// Makes both windows known by class name; the concrete TTaskEditForm is registered, not its
// TCustom base.
void InstallTaskForms()
{
    RegisterFormType<TTaskForm>();
    RegisterFormType<TTaskEditForm>();
}
