/*
 * Runs a form whose tree shows records of several levels and whose edit menu acts on the selected
 * node. FormCreate makes the tree; FormShow builds the menu, lets the connected database apply the
 * role's rights to it, and turns the enabled states that remain into the three permission flags.
 * Those flags then gate the double-click and the item states set when the menu pops up. A node's
 * level doubles as the index into the tree's Source list, which supplies the level's description
 * and edit dataset.
 */
#include "framework/TreeChoiceEntry.h"

#include "controls/zbvDBTreeView.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/ChoiceServices.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"

using namespace framework;
using namespace framework::choice_messages;

namespace {

/// The first connected main connection, whose role rights apply to the form.
TzbvDatabase *treeRightsDatabase()
{
    // The session may hold databases of other classes; the cast gives null for them and they are
    // passed over, as closed connections are.
    for (int i = 0; i < Session.DatabaseCount(); ++i) {
        auto *database = qobject_cast<TzbvDatabase *>(Session.Databases(i));
        if (database && database->Connected())
            return database;
    }
    return nullptr;
}

} // namespace

TTreeChoiceEntryForm::TTreeChoiceEntryForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(STreeChoiceCaption);
    SetFormStyle(fsMDIChild);
    SetHelpContext(20730);

    EditMenu = new TPopupMenu(this);
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    ReportMenu = new TPopupMenu(this);
    ReportMenu->setObjectName(QStringLiteral("ReportMenu"));

    ChoiceToolbar = new TToolBar(this);
    ChoiceToolbar->setObjectName(QStringLiteral("ChoiceToolbar"));
    ChoiceToolbar->SetAlign(alBottom);
    ChoiceToolbar->SetShowCaptions(true);
    ChoiceToolbar->SetHeight(30);
    EditTB = choiceparts::toolButton(ChoiceToolbar, "EditTB", QStringLiteral("&Edit"));
    EditTB->SetHint(QStringLiteral("Edit Choices|Edit, Delete, or add items to this list"));
    EditTB->SetStyle(tbsDropDown);
    EditTB->SetDropdownMenu(EditMenu);
    ReportTB = choiceparts::toolButton(ChoiceToolbar, "ReportTB", QStringLiteral("&Reports"));
    ReportTB->SetStyle(tbsDropDown);
    ReportTB->SetDropdownMenu(ReportMenu);
    // Starts hidden with an empty menu; this class itself neither fills nor shows it.
    ReportTB->SetVisible(false);
    ToolButton3 = choiceparts::toolButton(ChoiceToolbar, "ToolButton3", QStringLiteral("Close"));

    EditTB->OnClick = [this](TObject *Sender) { EditTBClick(Sender); };
    ReportTB->OnClick = [this](TObject *Sender) { ReportTBClick(Sender); };
    ToolButton3->OnClick = [this](TObject *Sender) { ToolButton3Click(Sender); };
    EditMenu->OnPopup = [this](TObject *Sender) { EditMenuPopup(Sender); };
}

TTreeChoiceEntryForm::~TTreeChoiceEntryForm() = default;

void TTreeChoiceEntryForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    FTreeView = new TzbvDBTreeView(this);
    FTreeView->setObjectName(QStringLiteral("TestTreeView"));
    FTreeView->SetBounds(10, 10, FTreeView->Width(), FTreeView->Height());
    FTreeView->SetAlign(alClient);
    FAllowEdit = true;
    FAllowInsert = true;
    FAllowDelete = true;
    // The Edit button and the tree share this one menu, so a change to its items shows in both
    // places.
    FTreeView->SetPopupMenu(EditMenu);
}

int TTreeChoiceEntryForm::levelCount() const
{
    // Zero until FormCreate has made the tree, which also keeps levelDescription from reaching
    // through a null pointer.
    return FTreeView ? FTreeView->Source().Count() : 0;
}

QString TTreeChoiceEntryForm::levelDescription(int Level) const
{
    // Callers do pass levels outside the tree: EditMenuPopup asks for -1 without a selection and
    // for one past the end on the deepest node. Both give an empty text.
    if (Level < 0 || Level >= levelCount())
        return QString();
    return FTreeView->Source().Items(Level)->DataSetDescription();
}

void TTreeChoiceEntryForm::SetupEditMenu()
{
    TMenuItem *root = EditMenu->Items();
    // FormShow runs this each time the form is shown; without the clearing, the items would pile
    // up.
    root->Clear();
    const auto add = [this, root](TMenuItem *item) {
        root->Add(item);
        return item;
    };
    Edit1 = add(NewItem(this, QStringLiteral("&Edit"), QStringLiteral("Edit1"),
                        [this](TObject *Sender) { treeDoubleClick(Sender); }));
    add(NewLine(this));
    // One handler serves the three New items; EditNewRecord tells them apart by comparing Sender
    // with the item pointers.
    const auto newRecord = [this](TObject *Sender) { EditNewRecord(Sender); };
    NewRoot = add(NewItem(this, ChoiceMenuCaption(QStringLiteral("&New"), levelDescription(0)),
                          QStringLiteral("NewRoot"), newRecord));
    NewSibling =
        add(NewItem(this, QStringLiteral("New "), QStringLiteral("NewSibling"), newRecord));
    NewChild = add(NewItem(this, QStringLiteral("New "), QStringLiteral("NewChild"), newRecord));
    add(NewLine(this));
    Delete1 = add(NewItem(this, QStringLiteral("&Delete "), QStringLiteral("Delete1"),
                          [this](TObject *Sender) { FTreeView->DeleteSelectedNode(Sender); }));
    Sort1 = add(NewItem(this, QStringLiteral("Sort"), QStringLiteral("Sort1")));
    Sort1->SetVisible(false);
    for (int level = 0; level < levelCount(); ++level) {
        TMenuItem *by = NewItem(this, QStringLiteral("by ") + levelDescription(level));
        by->SetEnabled(false);
        Sort1->Add(by);
    }
}

void TTreeChoiceEntryForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    SetupEditMenu();
    // This has to come after the menu is built, since it works on the items, and before the flags
    // are read from them. With no connected database the items keep the state they were built
    // with.
    if (TzbvDatabase *database = treeRightsDatabase())
        database->SetDataControls(this, false, AllDatasetsReadOnly());
    // Values set earlier through SetAllowEdit and its siblings are overwritten here. NewChild
    // alone decides the insert right, which then governs NewRoot and NewSibling as well.
    FAllowEdit = Edit1->Enabled();
    FAllowDelete = Delete1->Enabled();
    FAllowInsert = NewChild->Enabled();
    EditTB->SetEnabled(FAllowEdit || FAllowDelete || FAllowInsert);
    if (FTreeView)
        FTreeView->OnDblClick = [this](TObject *Source) { treeDoubleClick(Source); };
}

void TTreeChoiceEntryForm::treeDoubleClick(TObject *Sender)
{
    // The flag is read at the moment of the click, so a later SetAllowEdit(false) stops both the
    // double-click and the Edit item, which shares this handler.
    if (FAllowEdit && FTreeView)
        FTreeView->NewDblClick(Sender);
}

void TTreeChoiceEntryForm::EditMenuPopup(TObject *)
{
    // If the menu opens before FormShow has built it, it is built now, because the code below uses
    // the item pointers unchecked.
    if (!Edit1)
        SetupEditMenu();
    TTreeNode *node = FTreeView ? FTreeView->Selected() : nullptr;
    // With no selection the level is -1, so level + 1 is 0 and NewChild gets the root level's
    // name; it stays hidden, as hasNext also needs a node.
    const int level = node ? node->Level() : -1;
    const QString selected = levelDescription(level);
    NewRoot->SetCaption(ChoiceMenuCaption(QStringLiteral("&New"), levelDescription(0)));
    NewRoot->SetEnabled(FAllowInsert);
    Edit1->SetCaption(QStringLiteral("&Edit ") + selected);
    Edit1->SetEnabled(FAllowEdit && node);
    Delete1->SetCaption(QStringLiteral("&Delete ") + selected);
    Delete1->SetEnabled(FAllowDelete && node);
    NewSibling->SetCaption(QStringLiteral("New ") + selected);
    // A sibling of a root is what NewRoot already makes, so this item starts at level 1. In a
    // three-level tree, level 0 shows only NewChild of the two, level 1 shows both, and level 2
    // only NewSibling, since 2 + 1 is not below 3.
    NewSibling->SetVisible(node && level > 0);
    NewSibling->SetEnabled(node && level > 0 && FAllowInsert);
    const bool hasNext = node && level + 1 < levelCount();
    NewChild->SetCaption(QStringLiteral("New ") + levelDescription(level + 1));
    NewChild->SetVisible(hasNext);
    NewChild->SetEnabled(hasNext && FAllowInsert);
}

void TTreeChoiceEntryForm::SpecialMenuSecurity()
{
    if (!Edit1 || !FTreeView)
        return;
    TTreeNode *node = FTreeView->Selected();
    // Without a selection this assumes level 0, unlike EditMenuPopup with its -1, so the datasets
    // of the first two levels decide.
    const int level = node ? node->Level() : 0;
    // A level past the end yields a null dataset, which the insert and delete checks refuse; that
    // disables NewChild on the deepest level.
    const auto editSet = [this](int at) -> TDataSet * {
        return at >= 0 && at < levelCount() ? FTreeView->Source().Items(at)->EditDataSet()
                                            : nullptr;
    };
    Edit1->SetEnabled(true);
    NewSibling->SetEnabled(FAllowInsert && DataSetAllowsInsert(editSet(level)));
    Delete1->SetEnabled(FAllowDelete && DataSetAllowsDelete(editSet(level)));
    NewChild->SetEnabled(FAllowInsert && DataSetAllowsInsert(editSet(level + 1)));
}

void TTreeChoiceEntryForm::EditNewRecord(TObject *Sender)
{
    if (!FTreeView)
        return;
    TTreeNode *node = FTreeView->Selected();
    // Without a selected node any sender starts a root, which keeps the branches below from using
    // a null node. For a node at level 1, NewSibling passes level 1 with the node's parent, and
    // NewChild passes level 2 with the node itself.
    if (Sender == NewRoot || !node) {
        FTreeView->AddNewDetail(0, nullptr);
    } else if (Sender == NewSibling) {
        FTreeView->AddNewDetail(node->Level(), node->Parent());
    } else if (Sender == NewChild) {
        FTreeView->AddNewDetail(node->Level() + 1, node);
    }
}

void TTreeChoiceEntryForm::EditTBClick(TObject *)
{
    choiceparts::dropMenuDown(EditTB, EditMenu);
}

void TTreeChoiceEntryForm::ReportTBClick(TObject *)
{
    choiceparts::dropMenuDown(ReportTB, ReportMenu);
}

void TTreeChoiceEntryForm::ToolButton3Click(TObject *)
{
    Close();
}
