/*
 * Builds the common record entry window: a button column at the right, a page control in the
 * middle and a strip for query mode at the bottom. The column buttons do not edit the dataset
 * themselves but press the matching button of MainNavigator, which works on the dataset of
 * PrimaryDataSource. The navigator reports its state changes, and UpdateButtonState copies its
 * enabled states to the column. The Query check box turns filtering on and switches between the
 * form view and the grid. Descendants supply the dataset, and the handlers allow for there being
 * none.
 */
#include "framework/MainEntry.h"

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvNoticeMemo.h"
#include "controls/zbvSortCombo.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/EntryViews.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>

namespace {

// The parent passed here also owns the component, so the pointers kept by the form need no
// deletion of their own.
template <class T> T *named(QWidget *parent, const char *name)
{
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

TBitBtn *columnButton(QWidget *parent, const char *name, const QString &caption,
                      const QString &hint = QString())
{
    auto *button = named<TBitBtn>(parent, name);
    button->SetCaption(caption);
    if (!hint.isEmpty())
        button->SetHint(hint);
    button->SetAlign(alTop);
    button->SetHeight(25);
    return button;
}

} // namespace

TMainEntryForm::TMainEntryForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(QStringLiteral("MainEntryForm"));
    SetFormStyle(fsMDIChild);
    SetClientWidth(647);

    PrimaryDataSource = new TDataSource(this);
    PrimaryDataSource->setObjectName(QStringLiteral("PrimaryDataSource"));

    TopPanel = named<TPanel>(this, "TopPanel");
    TopPanel->SetAlign(alTop);
    // The notice area starts folded, with no height and its inner panel hidden.
    TopPanel->SetHeight(0);
    TopPanel->SetBevelOuter(bvNone);
    NoticePanel = named<TPanel>(TopPanel, "NoticePanel");
    NoticePanel->SetAlign(alClient);
    NoticePanel->SetVisible(false);
    NoticeMemo = named<TzbvNoticeMemo>(NoticePanel, "NoticeMemo");
    NoticeMemo->SetAlign(alClient);
    NoticeMemo->SetNoticeGroup(QStringLiteral("M"));
    NoticeMemo->SetUseNotices(true);
    NoticeMemo->SetAutoHide(true);

    BottomPanel = named<TPanel>(this, "BottomPanel");
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetBevelOuter(bvNone);
    BottomPanel->SetHeight(0);
    // Folded away until query mode: its controls are not there to use.
    BottomPanel->SetVisible(false);
    MainNavigator = named<TzbvDBNavigator>(BottomPanel, "MainNavigator");
    MainNavigator->SetBounds(4, 4, 120, 25);
    // Only the four movement buttons are shown. Insert, delete, post, cancel, filter and count are
    // still pressed from code and their states read, so hiding them does not retire them.
    MainNavigator->SetVisible(TzbvButtonSet{nbFirst, nbPrior, nbNext, nbLast});
    MainNavigator->SetDataSource(PrimaryDataSource);
    FormBtn = named<TSpeedButton>(BottomPanel, "FormBtn");
    FormBtn->SetCaption(QStringLiteral("&Form"));
    // Form and Table share a group index, so pressing one releases the other; Form starts pressed
    // to match the view shown first.
    FormBtn->SetGroupIndex(1);
    FormBtn->SetDown(true);
    // The strip is laid out from the navigator's actual right edge. With the bounds set above this
    // is 4 + 120 + 8 = 132, which puts Form at 132, Table at 196, the label at 268 and the sort
    // box at 322.
    const int afterNavigator = MainNavigator->Left() + MainNavigator->Width() + 8;
    FormBtn->SetBounds(afterNavigator, 4, 60, 25);
    TableBtn = named<TSpeedButton>(BottomPanel, "TableBtn");
    TableBtn->SetCaption(QStringLiteral("&Table"));
    TableBtn->SetGroupIndex(1);
    TableBtn->SetBounds(afterNavigator + 64, 4, 60, 25);
    SortByLabel = named<TLabel>(BottomPanel, "SortByLabel");
    SortByLabel->SetCaption(QStringLiteral("Sort by:"));
    SortByLabel->SetBounds(afterNavigator + 136, 9, 50, 16);
    zbvSortComboBox1 = named<TzbvSortComboBox>(BottomPanel, "zbvSortComboBox1");
    zbvSortComboBox1->SetBounds(afterNavigator + 190, 5, 160, 23);
    zbvSortComboBox1->SetDataSource(PrimaryDataSource);
    SortByLabel->SetFocusControl(zbvSortComboBox1);

    Panel1 = named<TPanel>(this, "Panel1");
    Panel1->SetAlign(alRight);
    Panel1->SetWidth(92);
    Panel1->SetBevelOuter(bvNone);
    FindButton = columnButton(Panel1, "FindButton", QStringLiteral("&Search"));
    InsertButton = columnButton(Panel1, "InsertButton", QStringLiteral("Insert"));
    DeleteButton = columnButton(Panel1, "DeleteButton", QStringLiteral("Delete"));
    SaveButton = columnButton(Panel1, "SaveButton", QStringLiteral("Save"),
                              QStringLiteral("Save changes now"));
    CancelButton = columnButton(Panel1, "CancelButton", QStringLiteral("Re&vert"),
                                QStringLiteral("Cancel unsaved changes to this record"));
    QueryPanel = named<TPanel>(Panel1, "QueryPanel");
    QueryPanel->SetAlign(alTop);
    // The check box takes 22 and the three buttons 25 each, 97 together, so they fit in 112.
    QueryPanel->SetHeight(112);
    QueryCB = named<TCheckBox>(QueryPanel, "QueryCB");
    QueryCB->SetCaption(QStringLiteral("Query"));
    QueryCB->SetAlign(alTop);
    QueryCB->SetHeight(22);
    QuerySubPanel = named<TPanel>(QueryPanel, "QuerySubPanel");
    QuerySubPanel->SetAlign(alClient);
    QuerySubPanel->SetBevelOuter(bvNone);
    // This panel's enabled state also serves as the record of query mode that UpdateButtonState
    // reads, so it has to start in step with the unchecked box.
    QuerySubPanel->SetEnabled(false);
    SetFilterButton = columnButton(QuerySubPanel, "SetFilterButton", QStringLiteral("&Set"));
    ClearFilterButton = columnButton(QuerySubPanel, "ClearFilterButton", QStringLiteral("&Clear"));
    CountRecordsButton = columnButton(QuerySubPanel, "CountRecordsButton", QStringLiteral("Count"));
    CloseBtn = named<TBitBtn>(Panel1, "CloseBtn");
    CloseBtn->SetKind(bkClose);
    // The close kind closes the form; on a window that is not modal that is a plain close.
    CloseBtn->SetModalResult(mrNone);
    CloseBtn->OnClick = [this](TObject *) { Close(); };
    CloseBtn->SetAlign(alBottom);
    CloseBtn->SetHeight(25);

    NotebookPanel = named<TPanel>(this, "NotebookPanel");
    NotebookPanel->SetAlign(alClient);
    NotebookPanel->SetBevelOuter(bvNone);
    MainPageControl = named<TcsPageControl>(NotebookPanel, "MainPageControl");
    MainPageControl->SetAlign(alClient);
    TabSheet1 = new TcsTabSheet(MainPageControl);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->SetCaption(QStringLiteral("TabSheet1"));
    TableView = new TcsTabSheet(MainPageControl);
    TableView->setObjectName(QStringLiteral("TableView"));
    TableView->SetCaption(QStringLiteral("TableView"));
    // The tab stays hidden because the grid is reached through the Table button and not by
    // choosing a page.
    TableView->SetTabVisible(false);
    MainPageControl->SetActivePageDefault(TabSheet1);
    MainPageControl->SetActivePage(TabSheet1);
    MainGrid = named<TzbvDBGrid>(TableView, "MainGrid");
    MainGrid->SetAlign(alClient);
    MainGrid->SetDataSource(PrimaryDataSource);
    // Title buttons: a click sorts through this form, not through the grid's own local sort.
    MainGrid->horizontalHeader()->setSectionsClickable(true);

    // Turns a method into an event handler. The method pointer is captured by value, so the
    // handlers remain valid after this local helper is gone.
    auto handler = [this](void (TMainEntryForm::*method)(TObject *)) {
        return [this, method](TObject *Sender) { (this->*method)(Sender); };
    };
    InsertButton->OnClick = handler(&TMainEntryForm::InsertButtonClick);
    DeleteButton->OnClick = handler(&TMainEntryForm::DeleteButtonClick);
    SaveButton->OnClick = handler(&TMainEntryForm::SaveButtonClick);
    CancelButton->OnClick = handler(&TMainEntryForm::CancelButtonClick);
    QueryCB->OnClick = handler(&TMainEntryForm::QueryCBClick);
    SetFilterButton->OnClick = handler(&TMainEntryForm::SetFilterButtonClick);
    ClearFilterButton->OnClick = handler(&TMainEntryForm::ClearFilterButtonClick);
    CountRecordsButton->OnClick = handler(&TMainEntryForm::CountRecordsButtonClick);
    FormBtn->OnClick = handler(&TMainEntryForm::FormBtnClick);
    TableBtn->OnClick = handler(&TMainEntryForm::TableBtnClick);
    MainGrid->OnDblClick = handler(&TMainEntryForm::MainGridDblClick);
    zbvSortComboBox1->OnDropDown = handler(&TMainEntryForm::zbvSortComboBox1DropDown);
    MainNavigator->OnStateChange = handler(&TMainEntryForm::MainNavigatorStateChange);
    connect(MainGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        // A click on a column with no field behind it, or before the grid has a model, sorts
        // nothing.
        TField *field = MainGrid->Model() ? MainGrid->Model()->fieldAt(logical) : nullptr;
        if (!field)
            return;
        const QString name = field->FieldName();
        // This is a Qt signal and not one of the form's events, so the call is wrapped in
        // RunGuarded, with this form as its context.
        RunGuarded(this, [&] { MainGridTitleButtonClick(MainGrid, name); });
    });
}

TMainEntryForm::~TMainEntryForm()
{
    // The data source and the navigator go later, with the form's children; the navigator's last
    // state change must not call into this part of the form, which is gone by then.
    MainNavigator->OnStateChange = nullptr;
}

// Tells whether query mode is on, not which view is visible: a double click in the grid returns to
// the form view while this stays true. The visible view is kept in m_tableViewShowing.
bool TMainEntryForm::TableMode() const
{
    return QueryCB->Checked();
}

TDataSet *TMainEntryForm::PrimaryDataset() const
{
    return PrimaryDataSource->DataSet();
}

void TMainEntryForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    // Descendants bind the dataset after the navigator was made: bind again so the navigator
    // knows the dataset's kind.
    MainNavigator->SetDataSource(PrimaryDataSource);
    UpdateButtonState();
}

void TMainEntryForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    m_formActive = true;
    UpdateButtonState();
}

// Reads the navigator button's own state, which is there for hidden buttons as well; the column
// buttons depend on that.
bool TMainEntryForm::navigatorButtonEnabled(int button) const
{
    return MainNavigator->Button(TzbvNavigateBtn(button))->OwnEnabled();
}

// Runs after each navigator state change and at the end of the methods that change query mode or
// activity. Set and Clear follow query mode alone, while Count also needs the navigator to allow
// counting.
void TMainEntryForm::UpdateButtonState()
{
    InsertButton->SetEnabled(navigatorButtonEnabled(nbInsert));
    CancelButton->SetEnabled(navigatorButtonEnabled(nbCancel));
    DeleteButton->SetEnabled(navigatorButtonEnabled(nbDelete));
    SaveButton->SetEnabled(navigatorButtonEnabled(nbPost));
    const bool queryOn = QuerySubPanel->Enabled();
    SetFilterButton->SetEnabled(queryOn);
    ClearFilterButton->SetEnabled(queryOn);
    CountRecordsButton->SetEnabled(navigatorButtonEnabled(nbCount) && queryOn);
}

void TMainEntryForm::SetFormActive()
{
    m_formActive = true;
    UpdateButtonState();
}

// Closes the dataset as part of becoming inactive, so a caller must have saved what it wants to
// keep. Without a dataset the flag and the buttons are still updated.
void TMainEntryForm::SetFormInactive()
{
    if (TDataSet *dataSet = PrimaryDataset())
        dataSet->Close();
    m_formActive = false;
    UpdateButtonState();
}

// Filtering, clearing the filter, sorting and opening the sort list all call this first, so that a
// pending edit is posted before the rows or their order change.
void TMainEntryForm::SaveButtonClick(TObject *)
{
    MainNavigator->BtnClick(nbPost);
}

void TMainEntryForm::CancelButtonClick(TObject *)
{
    MainNavigator->BtnClick(nbCancel);
}

void TMainEntryForm::InsertButtonClick(TObject *)
{
    TDataSet *dataSet = PrimaryDataset();
    // A pending edit is posted before the new record begins; the Save button's state mirrors
    // whether the navigator can post.
    if (dataSet && dataSet->Active() && SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    MainNavigator->BtnClick(nbInsert);
    // A new record is filled in on the form, so the grid is left first. The page is chosen after
    // that, with TabSheet1 as the fallback when no default page is set.
    if (m_tableViewShowing)
        FormBtnClick(FormBtn);
    MainPageControl->SetActivePage(
        MainPageControl->ActivePageDefault() ? MainPageControl->ActivePageDefault() : TabSheet1);
}

void TMainEntryForm::DeleteButtonClick(TObject *)
{
    MainNavigator->BtnClick(nbDelete);
    // The Save button is looked at after the deletion, because the navigator's state change may
    // have altered it by then.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    TDataSet *dataSet = PrimaryDataset();
    // In query mode the remaining rows stay open: deleting one of three leaves two to browse.
    // After the last row, or outside query mode, the dataset is closed.
    if (TableMode() && dataSet && dataSet->Active() && !dataSet->IsEmpty())
        return;
    SetFormInactive();
}

void TMainEntryForm::QueryCBClick(TObject *)
{
    const bool on = QueryCB->Checked();
    // This comes first, because the handlers called below may refresh the buttons, and that
    // refresh reads the panel's state.
    QuerySubPanel->SetEnabled(on);
    if (on) {
        // The strip is unfolded to its scaled height, then an old filter is dropped, and only then
        // is the grid shown. Leaving query mode goes back to the form before folding the strip
        // away.
        entryviews::FitBottomPanel(this, BottomPanel, ScaleInteger(MainEntryBottomPanelHeight));
        ClearFilterButtonClick(ClearFilterButton);
        TableBtnClick(TableBtn);
    } else {
        FormBtnClick(FormBtn);
        entryviews::FitBottomPanel(this, BottomPanel, 0);
    }
    UpdateButtonState();
}

// Brings the form's activity in line with the outcome of a filter: rows present make it active,
// while no dataset, a closed one or an empty one makes it inactive and closed.
void TMainEntryForm::settleActivity()
{
    TDataSet *dataSet = PrimaryDataset();
    if (dataSet && dataSet->Active() && !dataSet->IsEmpty())
        SetFormActive();
    else
        SetFormInactive();
}

void TMainEntryForm::SetFilterButtonClick(TObject *)
{
    TDataSet *dataSet = PrimaryDataset();
    if (dataSet && !dataSet->Active())
        dataSet->Open();
    // The guard settles the state on every way out, including an exception from saving or
    // filtering. It is set up after the dataset has been opened, so a failure to open does not
    // reach it.
    const th::ScopeGuard settle([this] { settleActivity(); });
    SaveButtonClick(SaveButton);
    MainNavigator->BtnClick(nbFilter);
}

void TMainEntryForm::ClearFilterButtonClick(TObject *)
{
    TDataSet *dataSet = PrimaryDataset();
    // Should the clearing fail, its error is the one the user sees; the guard drops a failing
    // settle then.
    const th::ScopeGuard settle([this] {
        // The sort is applied again before the activity is judged, so that settleActivity sees the
        // dataset in its final state.
        entryviews::ReapplySort(zbvSortComboBox1);
        settleActivity();
    });
    SaveButtonClick(SaveButton);
    entryviews::ClearFilter(MainNavigator, dataSet);
}

void TMainEntryForm::CountRecordsButtonClick(TObject *)
{
    MainNavigator->BtnClick(nbCount);
}

void TMainEntryForm::showFormView()
{
    // The flag changes together with the view here and in showTableView, and InsertButtonClick
    // relies on it. A new way of switching views should go through these two methods.
    m_tableViewShowing = false;
    entryviews::ShowFormView(MainGrid, TableView, MainPageControl, FormBtn);
}

void TMainEntryForm::showTableView()
{
    m_tableViewShowing = true;
    entryviews::ShowTableView(MainGrid, NotebookPanel, MainPageControl, TableBtn);
}

void TMainEntryForm::FormBtnClick(TObject *)
{
    showFormView();
}

void TMainEntryForm::TableBtnClick(TObject *)
{
    showTableView();
}

void TMainEntryForm::MainGridDblClick(TObject *)
{
    FormBtnClick(FormBtn);
}

void TMainEntryForm::MainGridTitleButtonClick(TObject *, const QString &AFieldName)
{
    // Saving comes before the sort, so an error in the edited record stops the reordering.
    SaveButtonClick(SaveButton);
    entryviews::SortByTitle(zbvSortComboBox1, AFieldName);
}

void TMainEntryForm::zbvSortComboBox1DropDown(TObject *)
{
    SaveButtonClick(SaveButton);
}

void TMainEntryForm::MainNavigatorStateChange(TObject *)
{
    UpdateButtonState();
}

void TMainEntryForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    // Query mode is left only once the base class has agreed to close, so a refused close leaves
    // the user's filter and view alone.
    TEntryForm::FormCloseQuery(Sender, CanClose);
    if (CanClose && QueryCB->Checked())
        QueryCB->SetChecked(false);
}

void TMainEntryForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    // The base class handles the close while the dataset is still open; the dataset is closed
    // last.
    TEntryForm::FormClose(Sender, Action);
    if (TDataSet *dataSet = PrimaryDataset())
        dataSet->Close();
}
