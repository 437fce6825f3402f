/*
 * Shows the reminders as a tree and opens the record behind a selected one. FormCreate wires the
 * controls and reads the user's roles, and FormShow then fills the window through RefreshBtnClick.
 * Each refresh has processes::ReminderTree build plain data, keeps its Targets and copies its
 * nodes into the tree view, where each node holds an index into Targets. EditBtnClick follows that
 * index back to a form and search fields, so the nodes and Targets must always come from the same
 * build.
 */
#include "processes/Reminders.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/EntryServices.h"
#include "platform/core/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/ProcessConnection.h"
#include "processes/ReminderSetup.h"
#include "processes/TreeFonts.h"

namespace remmsg = processes::reminder_messages;

namespace {

TButton *reminderButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    // Buttons are 90 wide, so the lefts in use, 8 and 106, leave a gap of 8.
    button->SetBounds(left, 8, 90, 27);
    return button;
}

} // namespace

TReminderForm::TReminderForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(remmsg::SReminders);
    auto *buttons = new TPanel(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    buttons->SetBevelOuter(bvNone);
    RefreshBtn = reminderButton(buttons, "RefreshBtn", QStringLiteral("Refresh"), 8);
    EditBtn = reminderButton(buttons, "EditBtn", QStringLiteral("Edit"), 106);
    EditBtn->SetHint(QStringLiteral("Jump to appropriate form to respond to reminder"));
    ReminderTree = new TTreeView(this);
    ReminderTree->setObjectName(QStringLiteral("ReminderTree"));
    ReminderTree->SetReadOnly(true);
    ReminderTree->SetAlign(alClient);
    SetClientWidth(480);
    SetClientHeight(420);
}

TReminderForm::~TReminderForm() = default;

void TReminderForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    RefreshBtn->OnClick = [this](TObject *S) { RefreshBtnClick(S); };
    EditBtn->OnClick = [this](TObject *S) { EditBtnClick(S); };
    ReminderTree->OnDblClick = [this](TObject *S) { EditBtnClick(S); };
    ReminderTree->OnChange = [this](TObject *, TTreeNode *) { UpdateButtons(); };
    // If the main database is not found as a TzbvDatabase, the roles stay empty and IsAdmin stays
    // false, and the tree is built with those values.
    if (auto *main =
            qobject_cast<TzbvDatabase *>(Session.FindDatabase(framework::MainDatabaseName))) {
        CurrentRole = main->GetCurrentRole();
        MasterRole = main->CurrentMasterRole();
        IsAdmin = main->IsAdminRole();
    }
    UpdateButtons();
}

// A broken reminder query raises its exception through here too, after the tree has been filled.
void TReminderForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    RefreshBtnClick(this);
}

// Falls back to the stored query text when no file is named or no query builder can be created.
QString TReminderForm::ReminderSQL(const QString &reminderQuery, const QString &queryFile)
{
    if (queryFile.isEmpty())
        return reminderQuery;
    std::unique_ptr<framework::IEntryQueryBuilder> builder = framework::CreateEntryQueryBuilder();
    if (!builder)
        return reminderQuery;
    // The main window's hook is optional. It runs first, so the builder is prepared before it is
    // given the file.
    if (const auto &init = framework::GetEntryMainWindowServices().InitializeQueryBuilder)
        init(*builder);
    builder->SetFileName(queryFile);
    return builder->GetSQLText();
}

// Adds a node and then, by recursion, its children. ReminderNode levels count from 1, while the
// tree view's Level() counts from 0, so a third-level reminder is Level() 2 in UpdateButtons and
// EditBtnClick.
void TReminderForm::addNodes(TTreeNode *parent, const processes::ReminderNode &node)
{
    TTreeNode *item = ReminderTree->AddChildObject(parent, node.Text, node.Target);
    QFont font = ReminderTree->font();
    if (node.Level == 1)
        font = processes::TopNodeFont(font);
    else if (node.Level == 2)
        font.setBold(true);
    item->setFont(0, font);
    for (const processes::ReminderNode &child : node.Children)
        addNodes(item, child);
}

void TReminderForm::RefreshBtnClick(TObject *)
{
    // Nodes and Targets are cleared together, so if the build throws, no old node is left pointing
    // into a missing list.
    ReminderTree->ClearNodes();
    Targets.clear();
    processes::ReminderTree builder(processes::UpdateConnection()->Attachment(), CurrentRole,
                                    MasterRole, IsAdmin);
    // Sends each query choice back through the virtual ReminderSQL, so a derived form can change
    // how the SQL is found.
    builder.QuerySQL = [this](const QString &query, const QString &file) {
        return ReminderSQL(query, file);
    };
    const processes::ReminderTreeData tree = builder.Build();
    Targets = tree.Targets;
    for (const processes::ReminderNode &node : tree.Nodes)
        addNodes(nullptr, node);
    SetCaption(tree.HasReminders() ? remmsg::SReminders : remmsg::SNoReminders);
    ReminderTree->FullExpand();
    UpdateButtons();
    // Raised last, so the reminders built before the failing query are already on screen and the
    // buttons match them.
    if (!tree.Error.isEmpty())
        throw Exception(tree.Error);
}

void TReminderForm::UpdateButtons()
{
    TTreeNode *node = ReminderTree->Selected();
    EditBtn->setEnabled(node && node->Level() == 2);
}

void TReminderForm::EditBtnClick(TObject *)
{
    TTreeNode *node = ReminderTree->Selected();
    // The double-click comes here as well, whatever the state of the Edit button, so the level is
    // checked again.
    if (!node || node->Level() != 2)
        return;
    const int index = node->Data().toInt();
    // The negative test comes first because a cast of -1 to size_t would give a huge number.
    if (index < 0 || size_t(index) >= Targets.size())
        return;
    const processes::ReminderTarget &target = Targets[size_t(index)];
    // A target whose form class is not registered is passed over without a message.
    const TFormType type = FindFormType(target.FormType);
    if (!type)
        return;
    try {
        auto *form = qobject_cast<TEntryForm *>(TFormUtility::ShowForm(type, wsNormal));
        if (!form)
            throw Exception(remmsg::SSearchRecordNotFound);
        TStringList lines(target.SearchFields);
        form->GetFormRecord(target.Action, &lines);
    } catch (const Exception &) {
        // Any Exception from opening or searching, including the one thrown above, reaches the
        // user as the same "not found" message, and its own text is dropped.
        throw Exception(remmsg::SSearchRecordNotFound);
    }
}

void InstallReminderForms()
{
    RegisterFormType<TReminderForm>();
    InstallReminderSetupForms();
}
