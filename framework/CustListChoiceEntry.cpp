/*
 * Shows a list of records with an edit menu, and swaps the list for a panel with a create button
 * when there is nothing to show. The constructor builds the controls and wires their events,
 * FormCreate loads the list once derived constructors have configured it, and FormShow settles the
 * rights and the choice between list and panel. After that the list's insert and deletion events
 * keep that choice current. Activation runs a separate one-time offer to create a record, tracked
 * by two flags and a timer.
 */
#include "framework/CustListChoiceEntry.h"

#include "controls/zbvDBListView.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/ChoiceServices.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using namespace framework;
using namespace framework::choice_messages;

TCustomListChoiceEntryForm::TCustomListChoiceEntryForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(SListChoiceCaption);
    SetFormStyle(fsMDIChild);
    SetHelpContext(20720);
    SetClientWidth(759);
    SetClientHeight(383);

    EditMenu = new TPopupMenu(this);
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    Edit1 = NewItem(this, QStringLiteral("&Edit"), QStringLiteral("Edit1"));
    New1 = NewItem(this, QStringLiteral("&New"), QStringLiteral("New1"));
    Delete1 = NewItem(this, QStringLiteral("&Delete"), QStringLiteral("Delete1"));
    Refresh1 = NewItem(this, SRefreshList, QStringLiteral("Refresh1"));
    Sort1 = NewItem(this, QStringLiteral("Sort"), QStringLiteral("Sort1"));
    Sort1->SetVisible(false);
    for (TMenuItem *item : {Edit1, New1, Delete1, Refresh1, Sort1})
        EditMenu->Items()->Add(item);
    ReportMenu = new TPopupMenu(this);
    ReportMenu->setObjectName(QStringLiteral("ReportMenu"));
    DetailFormTimer = new TTimer(this);
    DetailFormTimer->setObjectName(QStringLiteral("DetailFormTimer"));
    // Stays off until the activation offer is accepted; it then ticks once a second.
    DetailFormTimer->SetEnabled(false);
    DetailFormTimer->SetInterval(1000);

    InfoPanel = choiceparts::named<TPanel>(this, "InfoPanel");
    InfoPanel->SetAlign(alTop);
    InfoPanel->SetHeight(33);
    InfoLabel = choiceparts::named<TLabel>(InfoPanel, "InfoLabel");
    InfoLabel->SetWordWrap(true);
    InfoLabel->SetBounds(8, 8, 740, 17);

    ChoiceToolbar = choiceparts::named<TToolBar>(this, "ChoiceToolbar");
    ChoiceToolbar->SetAlign(alBottom);
    ChoiceToolbar->SetShowCaptions(true);
    ChoiceToolbar->SetHeight(30);
    EditTB = choiceparts::toolButton(ChoiceToolbar, "EditTB", QStringLiteral("Edit"));
    EditTB->SetStyle(tbsDropDown);
    // The same menu also serves as the list's popup, so its OnPopup handler prepares the items for
    // both ways of opening it.
    EditTB->SetDropdownMenu(EditMenu);
    ReportTB = choiceparts::toolButton(ChoiceToolbar, "ReportTB", QStringLiteral("Reports"));
    ReportTB->SetStyle(tbsDropDown);
    ReportTB->SetDropdownMenu(ReportMenu);
    ReportTB->SetHint(QStringLiteral("Choose a report for this list"));
    ReportTB->SetVisible(false);
    ToolButton3 = choiceparts::toolButton(ChoiceToolbar, "ToolButton3", QStringLiteral("Close"));

    DBListViewer = choiceparts::named<TzbvDBListView>(this, "DBListViewer");
    DBListViewer->SetAlign(alClient);
    DBListViewer->SetPopupMenu(EditMenu);

    NoItemsPanel = choiceparts::named<TPanel>(this, "NoItemsPanel");
    // The panel and the list both fill the client area, so only one of them may be visible at a
    // time; SetupNoItemsPanel keeps to that.
    NoItemsPanel->SetAlign(alClient);
    NoItemsPanel->SetVisible(false);
    NoItemsLabel = choiceparts::named<TLabel>(NoItemsPanel, "NoItemsLabel");
    NoItemsLabel->SetBounds(40, 60, 600, 17);
    NoItemsButton = choiceparts::named<TButton>(NoItemsPanel, "NoItemsButton");
    NoItemsButton->SetBounds(40, 90, 320, 25);

    NoItemsButton->OnClick = [this](TObject *Sender) { NoItemsButtonClick(Sender); };
    EditTB->OnClick = [this](TObject *Sender) { EditTBClick(Sender); };
    ReportTB->OnClick = [this](TObject *Sender) { ReportTBClick(Sender); };
    ToolButton3->OnClick = [this](TObject *Sender) { ToolButton3Click(Sender); };
    EditMenu->OnPopup = [this](TObject *Sender) { EditMenuPopup(Sender); };
    Edit1->OnClick = [this](TObject *) { DBListViewer->OpenDetailForm(); };
    New1->OnClick = [this](TObject *Sender) { DBListViewer->AddNewDetail(Sender); };
    Delete1->OnClick = [this](TObject *Sender) { DBListViewer->DeleteSelectedNode(Sender); };
    Refresh1->OnClick = [this](TObject *Sender) { RefreshDataProc(Sender); };
    DBListViewer->OnInsert = [this](TObject *Sender, TListItem *Item) {
        DBListViewerInsert(Sender, Item);
    };
    DBListViewer->OnDeletion = [this](TObject *Sender, TListItem *Item) {
        DBListViewerDeletion(Sender, Item);
    };
    DetailFormTimer->OnTimer = [this](TObject *Sender) { DetailFormTimerTimer(Sender); };
}

// Child controls are deleted by the base destructors, after this body has run, so this is the last
// point where the list can be detached from the form's handlers.
TCustomListChoiceEntryForm::~TCustomListChoiceEntryForm()
{
    // The list's handlers reach into panels that go before it.
    DBListViewer->OnInsert = nullptr;
    DBListViewer->OnDeletion = nullptr;
}

// Read from the list at each use, so captions follow a description that a derived constructor sets
// later.
QString TCustomListChoiceEntryForm::description() const
{
    return DBListViewer->DataSetDescription();
}

void TCustomListChoiceEntryForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    DBListViewer->Loaded();
}

void TCustomListChoiceEntryForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    DBListViewer->AdjustColumnWidths();
    // Starts on the first row, so the keyboard and the Edit command have an item to work on.
    if (DBListViewer->ItemCount() > 0) {
        DBListViewer->setCurrentItem(DBListViewer->Items(0));
        DBListViewer->setFocus();
    }
    // Without an edit dataset the rights stay as the properties left them.
    if (TDataSet *edit = DBListViewer->EditDataSet()) {
        const TChoiceRights rights =
            ListChoiceRights({FAllowEdit, FAllowInsert, FAllowDelete}, edit);
        FAllowInsert = rights.Insert;
        FAllowDelete = rights.Delete;
    }
    // One right is enough to keep the button usable; the menu items are enabled one by one in
    // EditMenuPopup.
    EditTB->SetEnabled(FAllowEdit || FAllowInsert || FAllowDelete);
    SetupInfoPanel();
    // Both flags false makes this query the view dataset, so the panel reflects the data and not
    // the item count.
    SetupNoItemsPanel(false, false);
}

void TCustomListChoiceEntryForm::SetupInfoPanel()
{
    InfoLabel->SetCaption(ListChoiceInfoText(description()));
}

// The flags give three paths: (true, false) shows the panel, (false, true) hides it, and (false,
// false) decides by reopening the view. If both are true, showing wins.
void TCustomListChoiceEntryForm::SetupNoItemsPanel(bool SetVisible, bool SetInvisible)
{
    bool show = SetVisible;
    if (!SetVisible && !SetInvisible) {
        // This value stands when there is no view dataset or when reopening throws; only a
        // successful reopen can turn it to false.
        show = true;
        if (TDataSet *view = DBListViewer->ViewDataSet()) {
            try {
                // Closing first makes Open run the query again, so records added since the last
                // read are counted.
                view->Close();
                view->Open();
                show = !view->Active() || view->IsEmpty();
            } catch (const Exception &) {
                // A list that cannot be read offers to start one, as an empty one does.
            }
        }
    }
    // The texts are refreshed only when the panel is about to appear.
    if (show) {
        NoItemsLabel->SetCaption(NoItemsLabelText(description()));
        NoItemsButton->SetCaption(NoItemsButtonText(description()));
    }
    NoItemsPanel->SetVisible(show);
    DBListViewer->SetVisible(!show);
}

void TCustomListChoiceEntryForm::RefreshDataProc(TObject *)
{
    DBListViewer->RefreshData();
}

void TCustomListChoiceEntryForm::NoItemsButtonClick(TObject *Sender)
{
    DBListViewer->AddNewDetail(Sender);
}

void TCustomListChoiceEntryForm::EditTBClick(TObject *)
{
    // Only the first click on the button shows the menu unconditionally; later clicks run a
    // command directly when one is enabled.
    if (MenuFirstTime) {
        MenuFirstTime = false;
        choiceparts::dropMenuDown(EditTB, EditMenu);
        return;
    }
    // The items' state follows the selection, as when the menu opens.
    EditMenuPopup(EditMenu);
    // With nothing selected, Edit is disabled even if editing is allowed, so the click falls
    // through to New.
    if (Edit1->Enabled())
        Edit1->Click();
    else if (New1->Enabled())
        New1->Click();
    else
        choiceparts::dropMenuDown(EditTB, EditMenu);
}

void TCustomListChoiceEntryForm::ReportTBClick(TObject *)
{
    choiceparts::dropMenuDown(ReportTB, ReportMenu);
}

void TCustomListChoiceEntryForm::ToolButton3Click(TObject *)
{
    Close();
}

// Edit and Delete need both the right and a selected item, while New needs only the right.
// EditTBClick calls this directly and then reads the enabled states, so they decide what a plain
// button click does as well.
void TCustomListChoiceEntryForm::EditMenuPopup(TObject *)
{
    const QString desc = description();
    const bool selected = DBListViewer->Selected() != nullptr;
    Edit1->SetCaption(ChoiceMenuCaption(QStringLiteral("&Edit"), desc));
    Edit1->SetEnabled(FAllowEdit && selected);
    New1->SetCaption(ChoiceMenuCaption(QStringLiteral("&New"), desc));
    New1->SetEnabled(FAllowInsert);
    Delete1->SetCaption(ChoiceMenuCaption(QStringLiteral("&Delete"), desc));
    Delete1->SetEnabled(FAllowDelete && selected);
    Refresh1->SetCaption(SRefreshList);
    Refresh1->SetEnabled(true);
    Sort1->SetEnabled(true);
}

// Passes the hide flag so that the view dataset is not closed and reopened in the middle of an
// insertion. While the panel is hidden there is nothing to do.
void TCustomListChoiceEntryForm::DBListViewerInsert(TObject *, TListItem *)
{
    if (NoItemsPanel->Visible() && DBListViewer->ItemCount() > 0)
        SetupNoItemsPanel(false, true);
}

// The count still includes the departing item: deleting one of two sees 2 and changes nothing,
// deleting the last sees 1 and shows the panel. The show flag avoids asking the dataset, which
// need not reflect the deletion yet.
void TCustomListChoiceEntryForm::DBListViewerDeletion(TObject *, TListItem *)
{
    // Called before the item goes: one item left means the list becomes empty.
    if (DBListViewer->ItemCount() <= 1)
        SetupNoItemsPanel(true, false);
}

void TCustomListChoiceEntryForm::DetailFormTimerTimer(TObject *)
{
    // While there is no detail form the timer stays on, so the next tick tries again; once found,
    // the form is raised a single time.
    TForm *detail = DBListViewer->DetailForm();
    if (!detail)
        return;
    DetailFormTimer->SetEnabled(false);
    detail->BringToFront();
}

// Works across two activations. The first one on an empty list asks the question and, on yes,
// starts a record and sets AutoShowOn; the next one clears that flag and raises the detail form. A
// list with items leaves the offer unused, so it can still be made if a later activation finds the
// list empty.
void TCustomListChoiceEntryForm::FormActivate(TObject *)
{
    if (AutoShowOn) {
        AutoShowOn = false;
        if (TForm *detail = DBListViewer->DetailForm()) {
            detail->Show();
            detail->BringToFront();
        }
        return;
    }
    if (AutoShowDone || DBListViewer->ItemCount() > 0)
        return;
    // Set before the dialog opens, because closing it can activate this form again, and that
    // activation must not repeat the question.
    AutoShowDone = true;
    if (MessageDlg(NoItemsOfferText(description()), mtConfirmation, mbYesNo) != mrYes)
        return;
    // Set before the record is started, so that an activation caused by the new detail form
    // already takes the branch above.
    AutoShowOn = true;
    DBListViewer->AddNewDetail(this);
    SetupNoItemsPanel(false, false);
    DetailFormTimer->SetEnabled(true);
}

// The match is exact and case-sensitive, unlike the search in GetFormRecord: with items AB1 and
// AB2, the code "ab" finds nothing here, while the key "ab" selects AB1 there. On a failed search
// the selection is left alone.
bool TCustomListChoiceEntryForm::SetSelection(const QString &Code)
{
    for (int i = 0; i < DBListViewer->ItemCount(); ++i) {
        TListItem *item = DBListViewer->Items(i);
        if (item->Caption() == Code) {
            DBListViewer->SetSelected(item);
            DBListViewer->scrollToItem(item);
            return true;
        }
    }
    return false;
}

void TCustomListChoiceEntryForm::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    bool ok = false;
    const QString key = ChoiceSearchKey(Action, ValueList, ok);
    // A request without a usable key leaves the selection unchanged.
    if (!ok)
        return;
    for (int i = 0; i < DBListViewer->ItemCount(); ++i) {
        TListItem *item = DBListViewer->Items(i);
        if (!item->Caption().startsWith(key, Qt::CaseInsensitive))
            continue;
        // The item is selected before the action is checked, so that an opening action finds it as
        // the current selection.
        DBListViewer->SetSelected(item);
        DBListViewer->scrollToItem(item);
        if (ChoiceActionOpens(Action))
            DBListViewer->OpenDetailForm();
        return;
    }
}

void TCustomListChoiceEntryForm::ShowRecordDetails(const QString &Action, TStrings *ValueList)
{
    GetFormRecord(Action, ValueList);
    DBListViewer->NewDblClick(DBListViewer);
}
