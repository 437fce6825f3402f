/*
 * Runs a data-entry window around one primary dataset: searching, inserting, editing, saving and
 * deleting records, with address and division checks tied in. The constructor builds the controls
 * and wires their events; FormCreate then needs a dataset already bound to PrimaryDataSource, and
 * FormShow starts the form inactive. Searches go through GetMainRecord and saves through
 * ApplyAllDatasetUpdates, whose exceptions also stop the action that asked for the save.
 * SetFormActive and SetFormInactive switch the pages on and off, and UpdateButtonState derives the
 * buttons from that flag, the dataset assistant and query mode. Query mode adds the filter, count,
 * sort and grid controls over the same data source.
 */
#include "framework/CustYvqMainEntry.h"

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvNoticeMemo.h"
#include "controls/zbvPageAssistant.h"
#include "controls/zbvSortCombo.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/EntryViews.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QScopedValueRollback>

using namespace framework;
using namespace Genutil;
using namespace custyvqmainentry_messages;

namespace {

const QString SMemberTableId = QStringLiteral("MEMBER_TABLE_ID");
const QString SCountryUSA = QStringLiteral("USA");
const QString SDivisionDatabase = QStringLiteral("Tallyhall32Q");
// The parameter has the name of the master field that FormShow links, so the detail query follows
// the current member.
const QString SMemberDivisionSQL =
    QStringLiteral("Select * from Member_Division\nwhere Member_Table_ID=:Member_Table_ID");
const QString SFIPSCountySQL = QStringLiteral("select county, fips from county");
const QString SCountryStateSQL = QStringLiteral(
    "select country_code, state_Code from political_division\nwhere division_type_code = :Type");
// The state and type are bound, never pasted into the text.
const QString SDivisionTypeDescriptionSQL =
    QStringLiteral("select description from political_division_type where state_code = "
                   ":STATE_CODE and division_type_code = :DIVISION_TYPE_CODE");
// Key value that GetMainRecord searches for when its target is NONE; it is meant to match no
// record, which gives an open but empty dataset to insert into.
const QString SNoneKey = QStringLiteral("-999");
/// Flash intervals in milliseconds.
constexpr int FlashFirstInterval = 400;
constexpr int FlashShownInterval = 400;
constexpr int FlashHiddenInterval = 200;
constexpr int FlashLongPause = 8000;
// Number of the tick that gets the long pause. The message starts visible and every tick toggles
// it, so even ticks show it; an odd number here would spend the long pause with the message
// hidden.
constexpr int FlashLongPauseTick = 10;

/// The connection the primary dataset reads through, when it has one.
TSQLConnection *readConnectionOf(TDataSet *dataSet)
{
    // A dataset of this kind names its connection, which is looked up in the session; a blank name
    // ends the search with null. A null dataset fails both casts and also gives null, so callers
    // must accept that.
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(dataSet))
        return sql->DatabaseName().isEmpty() ? nullptr : Session.FindDatabase(sql->DatabaseName());
    if (auto *driver = qobject_cast<TSQLDataSet *>(dataSet))
        return driver->SQLConnection();
    return nullptr;
}

template <class T> T *namedChild(QWidget *parent, const char *name)
{
    // The parent owns the new control through the Qt object tree, so the pointer returned must not
    // be deleted by the caller.
    auto *component = new T(parent);
    component->setObjectName(QLatin1String(name));
    return component;
}

TBitBtn *taggedColumnButton(QWidget *parent, const char *name, const QString &caption, int tag,
                            const QString &hint = QString())
{
    auto *button = namedChild<TBitBtn>(parent, name);
    button->SetCaption(caption);
    if (!hint.isEmpty())
        button->SetHint(hint);
    button->SetTag(tag);
    button->SetAlign(alTop);
    button->SetHeight(25);
    return button;
}

bool isEditing(const TDataSet *dataSet)
{
    // True for an insert as well as an edit; SaveButtonClick relies on this when it tests for
    // dsInsert afterwards.
    return dataSet && dataSet->IsEditing();
}

bool hasRecords(TDataSet *dataSet)
{
    // The order matters: emptiness is asked of an open dataset only.
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

/// Whether the dataset has the field, also while closed (from its field definitions).
bool datasetHasField(TDataSet *dataSet, const QString &name)
{
    if (!dataSet)
        return false;
    // A field object already present settles the question, open or closed. An open dataset without
    // it is a definite no; a closed one still has its definitions to consult.
    if (dataSet->FindField(name))
        return true;
    if (dataSet->Active())
        return false;
    try {
        // Reading the definitions may fail, for instance when the database cannot be reached. That
        // counts as "no such field", so showing the form does not fail over it.
        dataSet->InitFieldDefs();
    } catch (const Exception &) {
        return false;
    }
    return dataSet->FieldDefs().IndexOf(name) >= 0;
}

QString fieldText(TDataSet *dataSet, const QString &name)
{
    // A null dataset, a blank name and a missing field give the same empty text as an empty value.
    // Callers that must tell these apart have to look up the field themselves.
    TField *field = dataSet && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

} // namespace

// The address corrector is created before the body runs. The dataset is not known yet at this
// point; FormCreate picks it up from PrimaryDataSource.
TCustomYvqMainEntryForm::TCustomYvqMainEntryForm(QWidget *AOwner)
    : TEntryForm(AOwner), MainAddressCorrector(CreateAddressCorrector())
{
    SetCaption(QStringLiteral("MainEntryForm"));
    SetFormStyle(fsMDIChild);
    SetClientWidth(801);
    SetClientHeight(545);
    SetHelpContext(20710);
    buildComponents();
}

TCustomYvqMainEntryForm::~TCustomYvqMainEntryForm()
{
    // The data source and the navigator go later, with the form's children; their last events
    // must not call into this part of the form, which is gone by then.
    MainNavigator->OnStateChange = nullptr;
    PrimaryDataSource->OnStateChange = nullptr;
    PrimaryDataSource->OnDataChange = nullptr;
}

void TCustomYvqMainEntryForm::buildComponents()
{
    // Built first because the navigator, the sort box, the grid, the search dialog and the
    // division link are all bound to it. The event handlers are attached at the end of this
    // method, so setting properties on the way cannot call into a half-built form.
    PrimaryDataSource = new TDataSource(this);
    PrimaryDataSource->setObjectName(QStringLiteral("PrimaryDataSource"));

    TopPanel = namedChild<TPanel>(this, "TopPanel");
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(0);
    TopPanel->SetBevelOuter(bvNone);
    NoticePanel = namedChild<TPanel>(TopPanel, "NoticePanel");
    NoticePanel->SetAlign(alClient);
    NoticePanel->SetVisible(false);
    NoticeMemo = namedChild<TzbvNoticeMemo>(NoticePanel, "NoticeMemo");
    NoticeMemo->SetAlign(alClient);
    NoticeMemo->SetNoticeGroup(QStringLiteral("M"));
    NoticeMemo->SetUseNotices(true);
    NoticeMemo->SetUseNotes(false);
    NoticeMemo->SetAutoHide(true);
    NoticeMemo->SetReadOnly(true);
    {
        QFont font = NoticeMemo->font();
        font.setBold(true);
        NoticeMemo->setFont(font);
        NoticeMemo->setStyleSheet(QStringLiteral("color: red"));
    }
    Button1 = namedChild<TBitBtn>(TopPanel, "Button1");
    Button1->SetCaption(QStringLiteral("State"));
    Button1->SetVisible(false);

    BottomPanel = namedChild<TPanel>(this, "BottomPanel");
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetBevelOuter(bvNone);
    BottomPanel->SetHeight(0);
    // Folded away until query mode: its controls are not there to use.
    BottomPanel->SetVisible(false);
    MainNavigator = namedChild<TzbvDBNavigator>(BottomPanel, "MainNavigator");
    MainNavigator->SetBounds(4, 4, 120, 25);
    MainNavigator->SetVisible(TzbvButtonSet{nbFirst, nbPrior, nbNext, nbLast});
    MainNavigator->SetDataSource(PrimaryDataSource);
    // With the bounds as set this is 4 + 120 + 8 = 132, so the Form button starts at 132, the
    // Table button at 196, the label at 268 and the sort box at 322.
    const int afterNavigator = MainNavigator->Left() + MainNavigator->Width() + 8;
    FormBtn = namedChild<TSpeedButton>(BottomPanel, "FormBtn");
    FormBtn->SetCaption(QStringLiteral("Form"));
    // Both view buttons share this group, so pressing one releases the other. Form starts pressed
    // to agree with TabSheet1 being the first active page.
    FormBtn->SetGroupIndex(1);
    FormBtn->SetDown(true);
    FormBtn->SetBounds(afterNavigator, 4, 60, 25);
    TableBtn = namedChild<TSpeedButton>(BottomPanel, "TableBtn");
    TableBtn->SetCaption(QStringLiteral("Table"));
    TableBtn->SetGroupIndex(1);
    TableBtn->SetBounds(afterNavigator + 64, 4, 60, 25);
    SortByLabel = namedChild<TLabel>(BottomPanel, "SortByLabel");
    SortByLabel->SetCaption(QStringLiteral("Sort by:"));
    SortByLabel->SetBounds(afterNavigator + 136, 9, 50, 16);
    SortByLabel->SetVisible(false);
    zbvSortComboBox1 = namedChild<TzbvSortComboBox>(BottomPanel, "zbvSortComboBox1");
    zbvSortComboBox1->SetBounds(afterNavigator + 190, 5, 160, 23);
    zbvSortComboBox1->SetDataSource(PrimaryDataSource);
    zbvSortComboBox1->SetHint(QStringLiteral("Sort records in order"));
    zbvSortComboBox1->SetVisible(false);
    SortByLabel->SetFocusControl(zbvSortComboBox1);

    Panel1 = namedChild<TPanel>(this, "Panel1");
    Panel1->SetAlign(alRight);
    Panel1->SetWidth(92);
    Panel1->SetBevelOuter(bvNone);
    FindButton = taggedColumnButton(Panel1, "FindButton", QStringLiteral("&Search"), 5114);
    InsertButton = taggedColumnButton(Panel1, "InsertButton", QStringLiteral("Insert"), 8063);
    DeleteButton = taggedColumnButton(Panel1, "DeleteButton", QStringLiteral("Delete"), 8036);
    SaveButton = taggedColumnButton(Panel1, "SaveButton", QStringLiteral("Save"), 5111,
                                    QStringLiteral("Save changes to all records"));
    CancelButton = taggedColumnButton(Panel1, "CancelButton", QStringLiteral("&Cancel"), 8003,
                                      QStringLiteral("Cancel unsaved changes to this record"));
    RevertButton = taggedColumnButton(Panel1, "RevertButton", QStringLiteral("Re&vert"), 8099,
                                      QStringLiteral("Cancel unsaved changes to all records"));
    QueryPanel = namedChild<TPanel>(Panel1, "QueryPanel");
    QueryPanel->SetAlign(alTop);
    QueryPanel->SetHeight(112);
    QueryCB = namedChild<TCheckBox>(QueryPanel, "QueryCB");
    QueryCB->SetCaption(QStringLiteral("Table"));
    QueryCB->SetHint(QStringLiteral("Check here to allow viewing of multiple records"));
    QueryCB->SetAlign(alTop);
    QueryCB->SetHeight(22);
    QuerySubPanel = namedChild<TPanel>(QueryPanel, "QuerySubPanel");
    QuerySubPanel->SetAlign(alClient);
    QuerySubPanel->SetBevelOuter(bvNone);
    // Enabled by QueryCBClick. UpdateButtonState reads this panel's state as "query mode is on",
    // so it is more than a visual setting.
    QuerySubPanel->SetEnabled(false);
    SetFilterButton =
        taggedColumnButton(QuerySubPanel, "SetFilterButton", QStringLiteral("&Set"), 0);
    ClearFilterButton =
        taggedColumnButton(QuerySubPanel, "ClearFilterButton", QStringLiteral("&Clear"), 0);
    CountRecordsButton =
        taggedColumnButton(QuerySubPanel, "CountRecordsButton", QStringLiteral("Count"), 0);
    LabelButton = taggedColumnButton(Panel1, "LabelButton", QStringLiteral("&Label"), 5090,
                                     QStringLiteral("Print a label for this record"));
    bbPhoto = taggedColumnButton(Panel1, "bbPhoto", QStringLiteral("Photo"), 8093);
    bbPhoto->SetVisible(false);
    VerifyAddressButton =
        taggedColumnButton(Panel1, "VerifyAddressButton", QStringLiteral("Address"), 6066);
    RefreshButton = taggedColumnButton(Panel1, "RefreshButton", QStringLiteral("Refresh"), 0,
                                       QStringLiteral("Refresh displayed data"));
    RefreshButton->SetVisible(false);
    PhotoButton = taggedColumnButton(Panel1, "PhotoButton", QStringLiteral("Not Used"), 0);
    PhotoButton->SetVisible(false);
    CloseBtn = namedChild<TBitBtn>(Panel1, "CloseBtn");
    CloseBtn->SetKind(bkClose);
    // The close kind closes the form; on a window that is not modal that is a plain close.
    CloseBtn->SetModalResult(mrNone);
    CloseBtn->SetAlign(alBottom);
    CloseBtn->SetHeight(25);

    NotebookPanel = namedChild<TPanel>(this, "NotebookPanel");
    NotebookPanel->SetAlign(alClient);
    NotebookPanel->SetBevelOuter(bvNone);
    MainPageControl = namedChild<TcsPageControl>(NotebookPanel, "MainPageControl");
    MainPageControl->SetAlign(alClient);
    TabSheet1 = new TcsTabSheet(MainPageControl);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->SetCaption(QStringLiteral("TabSheet1"));
    TableView = new TcsTabSheet(MainPageControl);
    TableView->setObjectName(QStringLiteral("TableView"));
    TableView->SetCaption(QStringLiteral("TableView"));
    // The grid page has no tab of its own; it is reached through the Table button or the query
    // check box, which keep FTableViewShowing in step.
    TableView->SetTabVisible(false);
    MainPageControl->SetActivePageDefault(TabSheet1);
    MainPageControl->SetActivePage(TabSheet1);
    MainGrid = namedChild<TzbvDBGrid>(TableView, "MainGrid");
    MainGrid->SetAlign(alClient);
    MainGrid->SetDataSource(PrimaryDataSource);
    MainGrid->SetHint(QStringLiteral("Rt-Click for options"));
    // The header reports sectionClicked for clickable sections only, and sorting by column title
    // depends on that signal.
    MainGrid->horizontalHeader()->setSectionsClickable(true);
    MainGridPopupMenu = new TPopupMenu(this);
    MainGridPopupMenu->setObjectName(QStringLiteral("MainGridPopupMenu"));
    ShowRecordInFormView1 = new TMenuItem(MainGridPopupMenu);
    ShowRecordInFormView1->SetName(QStringLiteral("ShowRecordInFormView1"));
    ShowRecordInFormView1->SetCaption(QStringLiteral("Show record in Form View (Dbl-Click)"));
    MainGridPopupMenu->Items()->Add(ShowRecordInFormView1);
    DisplayFieldEditor1 = new TMenuItem(MainGridPopupMenu);
    DisplayFieldEditor1->SetName(QStringLiteral("DisplayFieldEditor1"));
    DisplayFieldEditor1->SetCaption(QStringLiteral("Display Field Editor (Shift + Rt-Click)"));
    MainGridPopupMenu->Items()->Add(DisplayFieldEditor1);
    MainGrid->SetPopupMenu(MainGridPopupMenu);

    MainPageAssistant = new TzbvPageAssistant(this);
    MainPageAssistant->setObjectName(QStringLiteral("MainPageAssistant"));
    MainPageAssistant->SetPageControl(MainPageControl);
    MainSearchDlg = new TzbvDBLookupDlg(this);
    MainSearchDlg->setObjectName(QStringLiteral("MainSearchDlg"));
    MainSearchDlg->SetDataBaseName(QStringLiteral("tallyhall32q"));
    MainSearchDlg->SetDataSource(PrimaryDataSource);
    MainSearchDlg->SetDialogType(dtModal);
    MainSearchDlg->SetDefaultMatchType(TDefaultMatchType(0));
    MainSearchDlg->SetSearchFormType(sfMember);
    MainSearchDlg->SetSearchAction(saQuery);
    MainSearchDlg->SetShowStyleChoice(true);
    MainSearchDlg->SetShowDefaultMatchChoice(false);
    MainSearchDlg->SetShowSortFeature(false);
    MainQueryController = new TzbvSQLClauser(this);
    MainQueryController->setObjectName(QStringLiteral("MainQueryController"));
    MainDatasetAssistant = new TzbvDatasetAssistant(this);
    MainDatasetAssistant->setObjectName(QStringLiteral("MainDatasetAssistant"));

    MemberDivisionBDS = new TzbvBatchSQLDataset(this);
    MemberDivisionBDS->setObjectName(QStringLiteral("MemberDivisionBDS"));
    MemberDivisionBDS->SetDatabaseName(SDivisionDatabase);
    MemberDivisionBDS->SQL().SetText(SMemberDivisionSQL);
    // No key is generated for division rows. AddOrInsert fills in the country, state, type and
    // code columns itself.
    MemberDivisionBDS->TableList()
        .Add(QStringLiteral("MEMBER_DIVISION"))
        ->SetGeneratorType(gtNoGenerator);
    MemberDivisionBDS->SetIndexFieldNames(
        QStringLiteral("MEMBER_TABLE_ID;COUNTRY_CODE;STATE_CODE;DIVISION_TYPE_CODE;DIVISION_CODE"));
    MemberDivisionSource = new TDataSource(this);
    MemberDivisionSource->setObjectName(QStringLiteral("MemberDivisionSource"));
    MemberDivisionSource->SetDataSet(MemberDivisionBDS);
    FIPSCountySDS = new TzbvSQLDataSet(this);
    FIPSCountySDS->setObjectName(QStringLiteral("FIPSCountySDS"));
    FIPSCountySDS->SetDatabaseName(SDivisionDatabase);
    FIPSCountySDS->SQL().SetText(SFIPSCountySQL);
    FIPSCountySDS->SetIndexFieldNames(QStringLiteral("FIPS"));
    CountryStateSDS = new TzbvSQLDataSet(this);
    CountryStateSDS->setObjectName(QStringLiteral("CountryStateSDS"));
    CountryStateSDS->SetDatabaseName(SDivisionDatabase);
    CountryStateSDS->SQL().SetText(SCountryStateSQL);

    FlashTimer = new TTimer(this);
    FlashTimer->setObjectName(QStringLiteral("FlashTimer"));
    // The timer stays off until FlashAMessage starts it.
    FlashTimer->SetEnabled(false);

    FindButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::FindButtonClick);
    InsertButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::InsertButtonClick);
    DeleteButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::DeleteButtonClick);
    SaveButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::SaveButtonClick);
    CancelButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::CancelButtonClick);
    RevertButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::RevertButtonClick);
    QueryCB->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::QueryCBClick);
    SetFilterButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::SetFilterButtonClick);
    ClearFilterButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::ClearFilterButtonClick);
    CountRecordsButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::CountRecordsButtonClick);
    FormBtn->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::FormBtnClick);
    TableBtn->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::TableBtnClick);
    MainGrid->OnDblClick = GuardedClick(this, &TCustomYvqMainEntryForm::MainGridDblClick);
    // The menu item shares the double-click handler, so both ways lead from the grid to the form
    // view.
    ShowRecordInFormView1->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::MainGridDblClick);
    DisplayFieldEditor1->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::DisplayFieldEditor1Click);
    zbvSortComboBox1->OnDropDown = GuardedClick(this, &TCustomYvqMainEntryForm::zbvSortComboBox1DropDown);
    LabelButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::LabelButtonClick);
    bbPhoto->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::PhotoButtonClick);
    PhotoButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::PhotoButtonClick);
    VerifyAddressButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::VerifyAddressButtonClick);
    RefreshButton->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::RefreshButtonClick);
    Button1->OnClick = GuardedClick(this, &TCustomYvqMainEntryForm::Button1Click);
    // CloseBtnClick runs before Close, so work placed there is done while the form is still fully
    // open.
    CloseBtn->OnClick = [this](TObject *Sender) {
        CloseBtnClick(Sender);
        Close();
    };
    MainNavigator->OnStateChange = GuardedClick(this, &TCustomYvqMainEntryForm::MainNavigatorStateChange);
    PrimaryDataSource->OnStateChange =
        GuardedClick(this, &TCustomYvqMainEntryForm::PrimaryDataSourceStateChange);
    // This handler takes a field besides the sender, so a lambda passes both on instead of
    // GuardedClick. The page-changing handler below is adapted in the same way and drops the
    // integer it is given.
    PrimaryDataSource->OnDataChange = [this](TObject *Sender, TField *Field) {
        PrimaryDataSourceDataChange(Sender, Field);
    };
    MainPageControl->OnChange = GuardedClick(this, &TCustomYvqMainEntryForm::MainPageControlChange);
    MainPageControl->OnChanging = [this](TObject *Sender, int, bool &AllowChange) {
        MainPageControlChanging(Sender, AllowChange);
    };
    FlashTimer->SetOnTimer(GuardedClick(this, &TCustomYvqMainEntryForm::FlashTimerTimer));
    FlashTimer->SetEnabled(false);
    connect(MainGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        // The signal gives a logical column index, which stays the same when columns are dragged
        // to another place. A grid without a model, or a column without a field, is ignored.
        TField *field = MainGrid->Model() ? MainGrid->Model()->fieldAt(logical) : nullptr;
        if (!field)
            return;
        // The name is copied out before the handler runs. The handler saves first, which may close
        // and reopen the dataset, and the field pointer need not outlive that.
        const QString name = field->FieldName();
        RunGuarded(this, [&] { MainGridTitleButtonClick(MainGrid, name); });
    });
}

bool TCustomYvqMainEntryForm::TableMode() const
{
    // The check box itself is the record of query mode. It is separate from FTableViewShowing: in
    // query mode the form view can be on screen.
    return QueryCB->Checked();
}

// ---------------------------------------------------------------- life cycle

void TCustomYvqMainEntryForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    NoAddressVerificationWarningGIven = false;
    // The flag is cleared below, so the scroll boxes are put in once at most.
    if (FAutoAddScrollBoxes)
        AddScrollBoxesToPageControlTabs(MainPageControl, false);
    FAutoAddScrollBoxes = false;
    DefaultSearchAction = QStringLiteral("SEARCH");
    UserPressedSave = false;
    // Read once here. Binding another dataset to PrimaryDataSource later does not change
    // FPrimaryDataset, so descendants must bind theirs before this runs.
    FPrimaryDataset = PrimaryDataSource->DataSet();
    FDefaultSearchDialog = MainSearchDlg;
    if (!FPrimaryDataset)
        throw Exception(SNoPrimaryDataset);
    MainQueryController->SetDataSet(FPrimaryDataset);
    // An assistant that already has a dataset keeps it. Its dataset can therefore differ from
    // FPrimaryDataset, which is why some methods ask the assistant and others use the member.
    if (!MainDatasetAssistant->Dataset())
        MainDatasetAssistant->SetDataset(FPrimaryDataset);
    MainAddressCorrector->SetDatabaseName(SDivisionDatabase);
    // Descendants bind the dataset after the navigator was made: bind again so the navigator
    // knows the dataset's kind.
    MainNavigator->SetDataSource(PrimaryDataSource);
}

void TCustomYvqMainEntryForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    // The form starts with its datasets closed and its pages disabled; a search or an insert
    // activates it.
    SetFormInactive();
    FAddressSettings = CurrentAddressVerificationSettings();
    MainAddressCorrector->SetUseGoogleAPI(FAddressSettings.VerifyWithGoogleAPI);
    // The services are optional hooks: each one is tested before it is called, and a hook that is
    // not set turns its feature off.
    const MemberStyleMainServices &services = GetMemberStyleMainServices();
    MainAddressCorrector->SetUseCountyLookupFromZip(services.UseCountyLookupFromZip &&
                                                    services.UseCountyLookupFromZip());
    // The built-in division dataset is used only when the primary dataset carries the member id,
    // since that field is the master link. Otherwise FDivisionDataset stays as it was, possibly
    // null, and the division code checks for that.
    if (datasetHasField(FPrimaryDataset, SMemberTableId)) {
        FDivisionDataset = MemberDivisionBDS;
        MemberDivisionBDS->SetMasterSource(PrimaryDataSource);
        MemberDivisionBDS->SetMasterFields(SMemberTableId);
        // FormShow can run more than once for a form, so the detail is added only if it is not in
        // the list yet.
        if (!MainDatasetAssistant->DetailDatasets().Contains(MemberDivisionBDS))
            MainDatasetAssistant->DetailDatasets().Add(MemberDivisionBDS);
    }
    bool verifyOn = verificationEnabled();
    if (FAddressSettings.InteractiveDivisionEnabled && !FAddressSettings.InteractiveAddressEnabled)
        verifyOn = datasetHasField(FDivisionDataset, SMemberTableId);
    VerifyAddressButton->SetEnabled(verifyOn);
    // The photo helper starts only if the button is shown, the option exists and its folder
    // exists. The blank test is needed because QDir takes an empty path as the current directory,
    // which would pass the existence check.
    if (bbPhoto->Visible() && OptionExists(QStringLiteral("PhotoStorageDirectory"))) {
        const QString folder =
            GlobalOptionByName(QStringLiteral("PhotoStorageDirectory"))->AsString().trimmed();
        if (!folder.isEmpty() && QDir(folder).exists() && services.ActivatePhotoHelper)
            services.ActivatePhotoHelper(this, folder);
    }
}

void TCustomYvqMainEntryForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    // Query mode is switched off before the base class decides about closing, and it is not
    // switched on again here if closing is refused.
    if (QueryCB->Checked())
        QueryCB->SetChecked(false);
    TEntryForm::FormCloseQuery(Sender, CanClose);
}

void TCustomYvqMainEntryForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TEntryForm::FormClose(Sender, Action);
    // Pending changes are written before the dataset closes. If the save throws, Close is not
    // reached, so the dataset and the pending edit stay open.
    if (FPrimaryDataset && FPrimaryDataset->Active())
        ApplyAllDatasetUpdates();
    if (FPrimaryDataset)
        FPrimaryDataset->Close();
}

void TCustomYvqMainEntryForm::FormDestroy(TObject *Sender)
{
    // Stopped before the base class takes the form down, so that no further tick is due during
    // that time.
    FlashTimer->SetEnabled(false);
    TEntryForm::FormDestroy(Sender);
}

// ---------------------------------------------------------------- operations

bool TCustomYvqMainEntryForm::PromptUserBeforeSaving()
{
    // False lets implicit saves go through without a question. A true answer makes
    // ApplyAllDatasetUpdates ask first, except when the user pressed Save or there is nothing to
    // apply.
    return false;
}

bool TCustomYvqMainEntryForm::verificationEnabled() const
{
    return FAddressSettings.InteractiveAddressEnabled ||
           FAddressSettings.InteractiveDivisionEnabled;
}

bool TCustomYvqMainEntryForm::plus4Empty() const
{
    // Also true when the dataset has no plus-four field, because fieldText gives empty text then.
    return fieldText(FPrimaryDataset, MainAddressCorrector->SourcePlus4FieldName()).isEmpty();
}

void TCustomYvqMainEntryForm::VerifyAddress()
{
    IAddressCorrector &corrector = *MainAddressCorrector;
    // An inactive corrector skips both the address and the division step; VerifyAddressButtonClick
    // is where this form activates it.
    if (!corrector.Active() || !FPrimaryDataset)
        return;
    // Taken before anything is corrected: verification may rewrite the address fields, and the
    // division step below still needs to know whether the user had changed them.
    const bool changed = corrector.DatasetAddressIsChanged(FPrimaryDataset);
    if (FAddressSettings.InteractiveAddressEnabled &&
        corrector.ProcessOptions().Contains(voAddress)) {
        // Mode 0 verifies a changed address, and an unchanged one that has not been verified in
        // this run. Mode 1 verifies changed addresses only. With an unchanged, unverified address,
        // mode 0 verifies and mode 1 does not; other modes do nothing here.
        const int mode = FAddressSettings.InteractiveAddressMode;
        if ((mode == 0 && (changed || !AddressVerifiedThisRun())) || (mode == 1 && changed)) {
            corrector.VerifyDatasetAddress(FPrimaryDataset);
            SetAddressVerifiedThisRun(true);
        }
    }
    // Mode 0 updates the divisions whether or not the address changed, mode 1 only after a change.
    // Other values leave them alone.
    const int divisionMode = FAddressSettings.InteractiveDivisionMode;
    if (FAddressSettings.InteractiveDivisionEnabled && FDivisionDataset &&
        (divisionMode == 0 || (divisionMode == 1 && changed))) {
        if (!FDivisionDataset->Active()) {
            if (auto *client = qobject_cast<TCustomClientDataSet *>(FDivisionDataset))
                client->SetFetchOnDemand(true);
            FDivisionDataset->Open();
        }
        // Without the Google lookup, a missing plus-four clears the stored divisions, so codes
        // found for an earlier address do not stay on the record.
        if (!corrector.GetUseGoogleAPI() && plus4Empty())
            DeleteDivisions();
        else
            UpdateDivisions();
    }
}

void TCustomYvqMainEntryForm::editPrimary()
{
    // Must come before a field is set. A record already in edit or insert state is left as it is,
    // so earlier changes are not disturbed. FPrimaryDataset must not be null.
    if (!isEditing(FPrimaryDataset))
        FPrimaryDataset->Edit();
}

void TCustomYvqMainEntryForm::UpdateDivisions()
{
    // The guard runs on the early returns and on exceptions too, so the buttons match the datasets
    // however this method ends. FPrimaryDataset must be set, which both callers check.
    const th::ScopeGuard buttons([this] { UpdateButtonState(); });
    // Cleared first so that the text describes this run alone. AddOrInsert appends to it and
    // VerifyAddressButtonClick shows it.
    FDivisionErrorMessage.clear();
    if (!FDivisionDataset)
        return;
    // An open dataset is refreshed unless it is a batch one, whose changed rows are applied in a
    // separate step, as VerifyAddressButtonClick does with daApplyUpdates.
    if (!FDivisionDataset->Active())
        FDivisionDataset->Open();
    else if (!qobject_cast<TzbvBatchSQLDataset *>(FDivisionDataset))
        FDivisionDataset->Refresh();

    IAddressCorrector &corrector = *MainAddressCorrector;
    const QString stateCode = fieldText(FPrimaryDataset, corrector.SourceStateFieldName());
    // For example, ZIP 12345 with plus-four 6789 goes to the lookups as 12345-6789, while a stored
    // 12345-6789 is passed on unchanged.
    QString zip = fieldText(FPrimaryDataset, corrector.SourceZipFieldName());
    TField *plus4 = FPrimaryDataset->FindField(corrector.SourcePlus4FieldName());
    // Only a plain five-digit ZIP takes the plus-four; a longer one already carries it.
    if (zip.length() == 5 && plus4 && !plus4->AsString().isEmpty())
        zip += QLatin1Char('-') + plus4->AsString();

    const TDistrictOptions districts = corrector.DistrictOptions();
    // An empty ZIP skips the lookups altogether, so existing division rows are kept instead of
    // being treated as unmatched.
    if (!zip.isEmpty()) {
        // The letter serves twice: as the kind passed to the district lookup and as the
        // DIVISION_TYPE_CODE stored in the table. The two must stay the same.
        const std::pair<TDistrictOption, const char *> kinds[] = {
            {doCongDist, "C"}, {doStateHouse, "H"}, {doStateSenate, "S"}};
        for (const auto &[option, kind] : kinds)
            if (districts.Contains(option)) {
                const QString type = QLatin1String(kind);
                // An empty district is passed on deliberately: AddOrInsert takes it as "no match"
                // and handles the old row and the message.
                AddOrInsert(type, corrector.GetDistrictFromDatasetZip(type, zip), stateCode);
            }
    }

    // From here on the method deals with the county name and its FIPS code, which need both this
    // option and a county field.
    if (!districts.Contains(doFIPS))
        return;
    TField *countyField = FPrimaryDataset->FindField(corrector.SourceCountyFieldName());
    if (!countyField)
        return;
    const MemberStyleMainServices &services = GetMemberStyleMainServices();
    // The corrector may return either a county name or a numeric code. An answer of 017 is kept as
    // the FIPS code, and the name is then looked up from it and the state; a name is used as it is
    // and leaves fips empty.
    QString county = corrector.GetCounty();
    QString fips;
    if (!county.isEmpty() && AllNumericString(county)) {
        fips = county;
        county = services.GetCountyFromLookupTable
                     ? services.GetCountyFromLookupTable(fips, stateCode)
                     : QString();
    }
    // The ZIP is the second source for the name, tried only while the county is still empty. It
    // does not change the FIPS code.
    if (county.isEmpty() && !zip.isEmpty() && services.UseCountyLookupFromZip &&
        services.UseCountyLookupFromZip() && services.GetCountyFromZip)
        county = services.GetCountyFromZip(zip);
    // Comparing first keeps an unchanged record out of edit state, which would otherwise make it
    // look as if it needed saving.
    if (county != countyField->AsString()) {
        editPrimary();
        countyField->SetAsString(county);
    }
    // The code is compared and written separately from the name. An empty value is written like
    // any other, so a stored code is cleared when this run produced none.
    if (TField *fipsField = FPrimaryDataset->FindField(corrector.SourceFIPSFieldName());
        fipsField && fipsField->AsString() != fips) {
        editPrimary();
        fipsField->SetAsString(fips);
    }
}

void TCustomYvqMainEntryForm::AddOrInsert(const QString &DivisionType, const QString &DivisionCode,
                                          const QString &StateCode)
{
    TDataSet *divisions = FDivisionDataset;
    const Variant key = FPrimaryDataset->FieldByName(SMemberTableId)->Value();
    if (!DivisionCode.isEmpty()) {
        // The division code is left out of the search, so a member has one row per state and type.
        // If a C row holds 05 and the lookup gives 07, that row is edited; if it already holds 07,
        // nothing is touched; if there is no row, one is inserted.
        if (divisions->Locate(QStringLiteral("MEMBER_TABLE_ID;COUNTRY_CODE;STATE_CODE;"
                                             "DIVISION_TYPE_CODE"),
                              TVariantArray{key, Variant(SCountryUSA), Variant(StateCode),
                                            Variant(DivisionType)})) {
            if (divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->AsString() == DivisionCode)
                return;
            divisions->Edit();
        } else {
            divisions->Insert();
            divisions->FieldByName(QStringLiteral("COUNTRY_CODE"))->SetAsString(SCountryUSA);
            divisions->FieldByName(QStringLiteral("STATE_CODE"))->SetAsString(StateCode);
            divisions->FieldByName(QStringLiteral("DIVISION_TYPE_CODE"))->SetAsString(DivisionType);
        }
        divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->SetAsString(DivisionCode);
        // The row is posted at once so that the next division type can be located and edited in
        // the same dataset.
        divisions->Post();
        return;
    }
    IAddressCorrector &corrector = *MainAddressCorrector;
    // The state is left out of this search, so a row of the same type is found even if it was
    // stored under the state of an earlier address. At most one row is removed per call, and only
    // if the corrector asks for it.
    if (corrector.DeleteDivisionIfNoMatch() &&
        divisions->Locate(QStringLiteral("MEMBER_TABLE_ID;COUNTRY_CODE;DIVISION_TYPE_CODE"),
                          TVariantArray{key, Variant(SCountryUSA), Variant(DivisionType)}))
        divisions->Delete();
    // The description is read just for the message below; state and type reach the query as bound
    // parameters.
    const QString description = GetThisGenericSQLReturnValue(
        SDivisionTypeDescriptionSQL,
        TSQLParamValues{{QStringLiteral("STATE_CODE"), Variant(StateCode)},
                        {QStringLiteral("DIVISION_TYPE_CODE"), Variant(DivisionType)}},
        SDivisionDatabase);
    // Several types can fail in one run, so a line break separates this entry from the one before.
    // A type C described as Congress would read "C (Congress)".
    if (!FDivisionErrorMessage.isEmpty())
        FDivisionErrorMessage += QStringLiteral("\r\n");
    FDivisionErrorMessage += DivisionType + QStringLiteral(" (") + description + QLatin1Char(')');
    // A nonzero corrector status adds its explanation on a line of its own under the division
    // type.
    if (corrector.Status() != 0)
        FDivisionErrorMessage +=
            QStringLiteral("\r\n") + corrector.GetReturnDescription(corrector.Status());
    NoticeMemo->SetVisible(true);
}

void TCustomYvqMainEntryForm::DeleteDivisions()
{
    if (!FDivisionDataset)
        return;
    if (!FDivisionDataset->Active())
        FDivisionDataset->Open();
    // Deletes every row the dataset shows, so it must be limited to the current member beforehand.
    // For the built-in dataset the master link set in FormShow does that.
    FDivisionDataset->First();
    // The loop tests for an empty dataset, not for its end, because deleting a row moves the
    // cursor on to another one.
    while (!FDivisionDataset->IsEmpty())
        FDivisionDataset->Delete();
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::ApplyAllDatasetUpdates()
{
    // The question is asked only for a save the user did not start with the Save button, and only
    // if there is something to apply. Abort leaves by exception, so refusing also stops the
    // search, close or other action that needed the save.
    if (!UserPressedSave && PromptUserBeforeSaving() && MainDatasetAssistant->CanApplyUpdates() &&
        MessageDlg(SSaveChanges, mtConfirmation, mbOKCancel) != mrOk)
        Abort();
    TDataSet *master = MainDatasetAssistant->Dataset();
    // The primary record posts inside the transaction; when a later step fails, the transaction
    // rolls back but the record would show as saved and a retry would not write it again. Its
    // edit is put back as it was, so the cached changes stay for another try.
    const QList<QPair<QString, Variant>> pendingEdit = PendingEditOf(master);
    try {
        MainDatasetAssistant->ApplyUpdates();
    } catch (...) {
        // Browse state means the record was posted before the failure and its edit has to be
        // rebuilt. If it is still in edit state the changes are there already, and the list is
        // empty for an insert.
        if (!pendingEdit.isEmpty() && master->State() == dsBrowse)
            RestorePendingEditAfterRollback(master, pendingEdit);
        // Rethrown so that the caller does not go on as if the save had worked.
        throw;
    }
}

QList<QPair<QString, Variant>> TCustomYvqMainEntryForm::PendingEditOf(TDataSet *master) const
{
    QList<QPair<QString, Variant>> values;
    // Covers edits of an existing record only; an insert, a browsing dataset or a null one gives
    // an empty list.
    if (master && master->State() == dsEdit)
        for (int i = 0; i < master->FieldCount(); ++i) {
            TField *field = master->Fields().Fields(i);
            // Calculated and look-up fields are left out because they are not stored data. If only
            // the city was changed, the list holds just that pair, so restoring does not overwrite
            // other columns.
            if (field->FieldKind() == fkData && field->Value() != field->OldValue())
                values.append({field->FieldName(), field->Value()});
        }
    return values;
}

void TCustomYvqMainEntryForm::RestorePendingEditAfterRollback(
    TDataSet *master, const QList<QPair<QString, Variant>> &values)
{
    TSQLConnection *connection = TzbvDatasetAssistant::TransactionConnection(master);
    // With no transaction open there is no rollback left to wait for, so the edit can go back at
    // once.
    if (!connection || !connection->InTransaction()) {
        restorePendingEdit(master, values);
        return;
    }
    // Inside a transaction the row stays written until it is rolled back: the edit goes back
    // over the row as the rollback leaves it, once, however many save steps ask for it.
    if (FRestoreAtRollback)
        return;
    // Stays set until the transaction ends; later failures in the same transaction then return
    // early, and the first set of values is the one restored.
    FRestoreAtRollback = true;
    // The callback can run after the form or the dataset has been destroyed. QPointer turns null
    // in that case, while the values are held as a copy.
    QPointer<TCustomYvqMainEntryForm> form(this);
    QPointer<TDataSet> guarded(master);
    connection->AtTransactionEnd([form, guarded, values](bool committed) {
        if (!form)
            return;
        // Reset before the other checks, so that the next transaction can register a restore
        // whether this one committed or not.
        form->FRestoreAtRollback = false;
        if (committed || !guarded)
            return;
        try {
            // An edit begun in the meantime is dropped first, since the record is about to be
            // re-read and edited again with the saved values.
            if (guarded->State() == dsEdit)
                guarded->Cancel();
            form->restorePendingEdit(guarded, values);
        } catch (...) {
            // The rolled-back row stays shown; the error that ended the save is the one the
            // user sees.
        }
    });
}

void TCustomYvqMainEntryForm::restorePendingEdit(TDataSet *master,
                                                 const QList<QPair<QString, Variant>> &values)
{
    // Strips a table prefix: MEMBER.ID becomes ID. Without a dot, indexOf gives -1, so mid starts
    // at 0 and the whole name is kept.
    const QString keyName = FPrimaryKeyField.mid(FPrimaryKeyField.indexOf(QLatin1Char('.')) + 1);
    TField *keyField = keyName.isEmpty() ? nullptr : master->FindField(keyName);
    // Read before the refresh, which may leave the cursor on another record.
    const Variant key = keyField ? keyField->Value() : Variant();
    // The server still holds the record as it was before the failed save.
    master->Refresh();
    // If the record is gone, the method stops here so that the saved values do not land in some
    // other record. Without a key field this check is skipped and the current record is used.
    if (keyField && !master->Locate(keyName, key))
        return;
    // The dataset is left in edit state without posting, so the values count as unsaved changes
    // and can be saved again.
    master->Edit();
    for (const auto &[name, value] : values)
        master->FieldByName(name)->SetValue(value);
}

void TCustomYvqMainEntryForm::RefreshData()
{
    // Saving comes first because closing the dataset would lose pending changes. If it throws,
    // nothing is closed.
    ApplyAllDatasetUpdates();
    if (TDataSet *dataSet = MainDatasetAssistant->Dataset()) {
        dataSet->Close();
        dataSet->Open();
    }
    // The details are re-read last, once the master they depend on is open again.
    MainPageAssistant->RefreshAllOpenDetailDatasets();
}

void TCustomYvqMainEntryForm::GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                                            const QString &Target)
{
    // The flag is put back to its earlier value on every way out, exceptions included.
    const QScopedValueRollback<bool> searching(IsSearching, true);
    // The record and every detail and look-up its pages open read in one transaction.
    const ReadTransactionScope reading(readConnectionOf(FPrimaryDataset));
    BeforeSearch();
    // SEARCH and SEARCHANDGO run the dialog, and an empty target counts as SEARCHANDGO. Other text
    // is a key value: field MEMBER.ID with target 42 searches for MEMBER.ID=42, and NONE searches
    // for the key that matches no record.
    const QString action = Target.isEmpty() ? QStringLiteral("SEARCHANDGO") : Target;
    bool found = false;
    if (action == QLatin1String("SEARCH")) {
        found = SearchDialog->Execute();
    } else if (action == QLatin1String("SEARCHANDGO")) {
        found = SearchDialog->SearchAndGo();
    } else {
        // Conditions from an earlier search are cleared, otherwise they would narrow this one too.
        MainQueryController->FieldValuesList().Clear();
        MainQueryController->FieldValuesList().Add(
            FieldName + QLatin1Char('=') + (action == QLatin1String("NONE") ? SNoneKey : action));
        found = MainQueryController->ApplySQLSearch();
    }
    if (found)
        AfterSearch();
    // Checked apart from the result: after a search that found nothing, records may still be
    // loaded, and then the form remains usable. The method does not deactivate the form; that is
    // left to the callers.
    if (hasRecords(FPrimaryDataset))
        SetFormActive();
    AfterGetMainRecord();
}

// Empty step that GetMainRecord runs last, whether or not a record was found.
void TCustomYvqMainEntryForm::AfterGetMainRecord() {}

void TCustomYvqMainEntryForm::AfterSearch()
{
    SetFormActive();
    // BeforeSearch switched off the details of the other pages. The visible page is activated
    // here, and the rest follow in MainPageControlChange when the user goes to them.
    MainPageAssistant->ActivatePage(MainPageControl->ActivePage());
    RefreshCaption();
    const MemberStyleMainServices &services = GetMemberStyleMainServices();
    // Unlocks once, and only when a lock is held and both hooks are set, so the lock count is not
    // pushed below zero.
    if (services.ClientWindowUpdateLockCount && services.UnlockClientWindowUpdate &&
        services.ClientWindowUpdateLockCount() > 0)
        services.UnlockClientWindowUpdate();
}

void TCustomYvqMainEntryForm::BeforeSearch()
{
    // Details on hidden pages are switched off first, so the search does not have to load their
    // data for the new record.
    MainPageAssistant->DeactivateAllDetailsExcept(MainPageControl->ActivePage());
}

// Does nothing here. It runs on every data change of the primary source, so code placed in it
// should be quick and must not change the dataset.
void TCustomYvqMainEntryForm::RefreshCaption() {}

void TCustomYvqMainEntryForm::SetFormActive()
{
    MainPageControl->SetEnabled(true);
    // Set before UpdateButtonState, which reads it.
    FFormActive = true;
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::SetFormInactive()
{
    MainPageControl->SetEnabled(false);
    // Nothing is saved here: changes that are to be kept must be applied before this call.
    if (FPrimaryDataset)
        FPrimaryDataset->Close();
    MainPageAssistant->CloseAllDetailDatasets();
    FFormActive = false;
    // Closing the datasets may already have updated the buttons while the active flag was still
    // set, so this last call is the one that counts.
    UpdateButtonState();
}

bool TCustomYvqMainEntryForm::navigatorButtonEnabled(int button) const
{
    return MainNavigator->Button(TzbvNavigateBtn(button))->OwnEnabled();
}

void TCustomYvqMainEntryForm::UpdateButtonState()
{
    TzbvDatasetAssistant &assistant = *MainDatasetAssistant;
    // Insert does not depend on the active flag, because InsertButtonClick can open an empty
    // dataset and activate the form itself.
    InsertButton->SetEnabled(assistant.Dataset() != nullptr);
    CancelButton->SetEnabled(FFormActive && assistant.CanCancel());
    RevertButton->SetEnabled(FFormActive && assistant.CanCancelUpdates());
    // For a dataset of this SQL kind the read-only setting alone decides; for other kinds the
    // assistant is asked.
    bool canDelete = false;
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(FPrimaryDataset))
        canDelete = !sql->ReadOnly();
    else
        canDelete = assistant.CanDelete();
    DeleteButton->SetEnabled(FFormActive && canDelete);
    SaveButton->SetEnabled(FFormActive && assistant.CanApplyUpdates());
    LabelButton->SetEnabled(FFormActive);
    RefreshButton->SetEnabled(FFormActive);
    PhotoButton->SetEnabled(FFormActive);
    VerifyAddressButton->SetEnabled(FFormActive && verificationEnabled());
    // Query mode is read from the panel, so QueryCBClick has to set the panel before it calls this
    // method.
    const bool queryOn = QuerySubPanel->Enabled();
    SetFilterButton->SetEnabled(queryOn);
    ClearFilterButton->SetEnabled(queryOn);
    CountRecordsButton->SetEnabled(navigatorButtonEnabled(nbCount) && queryOn);
}

void TCustomYvqMainEntryForm::VerifyAddressAndApplyUpdates()
{
    if (!FPrimaryDataset || !FPrimaryDataset->Active())
        return;
    // The address is checked before the save, so corrected values are written together with the
    // user's changes. A record that is not being edited is not checked.
    if (isEditing(FPrimaryDataset))
        VerifyAddress();
    ApplyAllDatasetUpdates();
}

// ---------------------------------------------------------------- buttons

void TCustomYvqMainEntryForm::FindButtonClick(TObject *)
{
    // The current record is saved before another one is fetched. If that fails, the exception
    // leaves before the search and the record stays on screen.
    VerifyAddressAndApplyUpdates();
    // An old filter would hide records the new search finds, so it is cleared first in table mode.
    if (TableMode())
        ClearFilterButtonClick(ClearFilterButton);
    GetMainRecord(FDefaultSearchDialog, FPrimaryKeyField, DefaultSearchAction);
    IsInserting = false;
    // GetMainRecord only ever activates the form, so an empty result has to be handled here.
    if (!hasRecords(FPrimaryDataset))
        SetFormInactive();
}

void TCustomYvqMainEntryForm::InsertButtonClick(TObject *)
{
    IsInserting = true;
    // An open dataset has its changes saved. A closed one is opened through the NONE key, which
    // gives Insert an empty dataset to work on.
    if (FPrimaryDataset && FPrimaryDataset->Active())
        ApplyAllDatasetUpdates();
    else
        GetMainRecord(FDefaultSearchDialog, FPrimaryKeyField, QStringLiteral("NONE"));
    MainDatasetAssistant->Insert();
    // The empty set has no record, so the search did not activate the form.
    if (!FFormActive)
        SetFormActive();
    // A new record is filled in on the form pages, so the grid is left if it is showing.
    if (FTableViewShowing)
        FormBtnClick(FormBtn);
    MainPageControl->SetActivePage(
        MainPageControl->ActivePageDefault() ? MainPageControl->ActivePageDefault() : TabSheet1);
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::DeleteButtonClick(TObject *)
{
    const QScopedValueRollback<bool> deleting(IsDeleting, true);
    MainDatasetAssistant->Delete();
    // The deletion is written straight away instead of waiting for a later save.
    ApplyAllDatasetUpdates();
    // Outside table mode the deleted record was the one on view, so an empty set is loaded and the
    // form goes inactive. In table mode the form stays active as long as other rows remain.
    if (!TableMode())
        GetMainRecord(FDefaultSearchDialog, FPrimaryKeyField, QStringLiteral("NONE"));
    else if (hasRecords(FPrimaryDataset))
        return;
    SetFormInactive();
}

void TCustomYvqMainEntryForm::SaveButtonClick(TObject *Sender)
{
    // Noted before saving, because posting takes the dataset out of insert state.
    if (isEditing(MainDatasetAssistant->Dataset()) &&
        MainDatasetAssistant->Dataset()->State() == dsInsert)
        IsInserting = true;
    // Other handlers call this method with their own control as the sender. The flag is then
    // false, so ApplyAllDatasetUpdates may ask before saving; a press on Save itself is not
    // questioned.
    const QScopedValueRollback<bool> pressed(UserPressedSave, Sender == SaveButton);
    if (FPrimaryDataset && FPrimaryDataset->Active() && FPrimaryDataset->State() != dsInsert) {
        // In table mode, or after a key change, the changes are applied without closing and
        // reopening the dataset; otherwise RefreshData saves and re-reads the record.
        if (TableMode() || KeyChanged)
            ApplyAllDatasetUpdates();
        else
            RefreshData();
    } else {
        ApplyAllDatasetUpdates();
    }
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::CancelButtonClick(TObject *)
{
    // Read before Cancel, which ends the insert state. Cancelling a new record makes the form
    // inactive even if the dataset holds other records.
    const TDataSetState state = FPrimaryDataset ? FPrimaryDataset->State() : dsInactive;
    MainDatasetAssistant->Cancel();
    if (!hasRecords(FPrimaryDataset) || state == dsInsert)
        SetFormInactive();
    else
        UpdateButtonState();
}

void TCustomYvqMainEntryForm::RevertButtonClick(TObject *)
{
    // The state is read first for the same reason as in CancelButtonClick; CancelUpdates drops the
    // cached changes as well.
    const TDataSetState state = FPrimaryDataset ? FPrimaryDataset->State() : dsInactive;
    MainDatasetAssistant->CancelUpdates();
    if (!hasRecords(FPrimaryDataset) || state == dsInsert)
        SetFormInactive();
    else
        UpdateButtonState();
}

void TCustomYvqMainEntryForm::QueryCBClick(TObject *)
{
    const bool on = QueryCB->Checked();
    // Set before the steps below, since they update the buttons and those depend on this panel.
    QuerySubPanel->SetEnabled(on);
    if (on) {
        entryviews::FitBottomPanel(this, BottomPanel, ScaleInteger(YvqMainEntryBottomPanelHeight));
        ClearFilterButtonClick(ClearFilterButton);
        TableBtnClick(TableBtn);
    } else {
        // The form view is shown before the bottom panel folds away, as the view buttons sit on
        // that panel.
        FormBtnClick(FormBtn);
        entryviews::FitBottomPanel(this, BottomPanel, 0);
    }
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::settleActivity()
{
    // Brings the active flag in line with the data after a filter change, which may have left no
    // records.
    if (hasRecords(FPrimaryDataset))
        SetFormActive();
    else
        SetFormInactive();
}

void TCustomYvqMainEntryForm::SetFilterButtonClick(TObject *)
{
    if (FPrimaryDataset && !FPrimaryDataset->Active() && PrimaryDataSource->DataSet())
        FPrimaryDataset->Open();
    // Settles the form also when the save throws, so the pages do not stay enabled over an empty
    // dataset.
    const th::ScopeGuard settle([this] { settleActivity(); });
    // Passing this button as the sender marks the save as implicit, so the user may be asked about
    // pending changes.
    SaveButtonClick(SetFilterButton);
    // Filter is not among the buttons the navigator shows, so it is started from code;
    // CountRecordsButtonClick does the same for the count.
    MainNavigator->BtnClick(nbFilter);
}

void TCustomYvqMainEntryForm::ClearFilterButtonClick(TObject *)
{
    // Runs after the filter is cleared, or after an exception: the chosen sort order is applied
    // again first, then the activity is settled on the resulting rows.
    const th::ScopeGuard settle([this] {
        entryviews::ReapplySort(zbvSortComboBox1);
        settleActivity();
    });
    SaveButtonClick(ClearFilterButton);
    entryviews::ClearFilter(MainNavigator, FPrimaryDataset);
}

void TCustomYvqMainEntryForm::CountRecordsButtonClick(TObject *)
{
    MainNavigator->BtnClick(nbCount);
}

void TCustomYvqMainEntryForm::showFormView()
{
    // This flag follows the view on screen, not the check box: a double click on a grid row shows
    // the form while TableMode stays true. InsertButtonClick uses it to decide whether to leave
    // the grid.
    FTableViewShowing = false;
    entryviews::ShowFormView(MainGrid, TableView, MainPageControl, FormBtn);
}

void TCustomYvqMainEntryForm::showTableView()
{
    FTableViewShowing = true;
    entryviews::ShowTableView(MainGrid, NotebookPanel, MainPageControl, TableBtn);
}

void TCustomYvqMainEntryForm::FormBtnClick(TObject *)
{
    showFormView();
}

void TCustomYvqMainEntryForm::TableBtnClick(TObject *)
{
    showTableView();
}

void TCustomYvqMainEntryForm::MainGridDblClick(TObject *)
{
    // Grid and form pages read the same data source, so the row that was double-clicked is already
    // the current record there.
    FormBtnClick(FormBtn);
}

void TCustomYvqMainEntryForm::MainGridTitleButtonClick(TObject *, const QString &AFieldName)
{
    // Pending edits are saved before the rows are put in another order. If the save is refused or
    // fails, the order does not change.
    SaveButtonClick(MainGrid);
    entryviews::SortByTitle(zbvSortComboBox1, AFieldName);
}

void TCustomYvqMainEntryForm::zbvSortComboBox1DropDown(TObject *)
{
    // Saving happens as the list opens, so the edit is settled before a new order can be picked.
    SaveButtonClick(zbvSortComboBox1);
}

void TCustomYvqMainEntryForm::DisplayFieldEditor1Click(TObject *)
{
    ShowMessage(memberstyle_messages::SFeatureNotEnabled);
}

void TCustomYvqMainEntryForm::LabelButtonClick(TObject *)
{
    if (!FPrimaryDataset)
        return;
    const MemberStyleMainServices &services = GetMemberStyleMainServices();
    if (services.RunIndLabel)
        services.RunIndLabel(FPrimaryDataset);
    else
        ShowMessage(memberstyle_messages::SFeatureNotEnabled);
}

void TCustomYvqMainEntryForm::PhotoButtonClick(TObject *)
{
    // Both the dataset and the field name must be set; otherwise the click does nothing.
    if (!FPhotoDataset || FPhotoDataField.isEmpty())
        return;
    const MemberStyleMainServices &services = GetMemberStyleMainServices();
    if (!services.ShowPhotoDisplay) {
        ShowMessage(memberstyle_messages::SFeatureNotEnabled);
        return;
    }
    if (!FPhotoDataset->Active())
        FPhotoDataset->Open();
    services.ShowPhotoDisplay(FPhotoDataset, FPhotoDataField);
}

void TCustomYvqMainEntryForm::VerifyAddressButtonClick(TObject *)
{
    // With neither verification turned on the button would do nothing: say what is missing.
    if (!FAddressSettings.InteractiveAddressEnabled &&
        !FAddressSettings.InteractiveDivisionEnabled) {
        ShowMessage(SAddressVerificationNotSetUp);
        return;
    }
    IAddressCorrector &corrector = *MainAddressCorrector;
    // The Google lookup is activated without a status check. For the other service a failed status
    // asks the user whether to try again, an unknown one is tried directly, and any other status
    // leaves the corrector as it is.
    if (FAddressSettings.VerifyWithGoogleAPI) {
        corrector.SetActive(true);
    } else if (corrector.EndiciaStatus() == esFailed) {
        if (MessageDlg(SVerificationServerProblem, mtConfirmation, mbYesNo) == mrYes)
            corrector.SetActive(true);
    } else if (corrector.EndiciaStatus() == esUnknown) {
        corrector.SetActive(true);
    }
    if (!corrector.Active() || !FPrimaryDataset)
        return;
    QString message;
    {
        // The block limits the wait cursor to the lookups, so the normal cursor is back when the
        // message is shown.
        const TWaitCursor wait;
        if (FAddressSettings.InteractiveAddressEnabled &&
            corrector.ProcessOptions().Contains(voAddress)) {
            message = corrector.VerifyDatasetAddress(FPrimaryDataset).Description;
            // Recorded so that a save in mode 0 does not verify the same unchanged address again.
            // The modes themselves do not apply to this button.
            SetAddressVerifiedThisRun(true);
        }
        if (FAddressSettings.InteractiveDivisionEnabled) {
            if (!corrector.GetUseGoogleAPI() && plus4Empty())
                DeleteDivisions();
            else
                UpdateDivisions();
            // Division rows in a batch dataset are written at once and then read back. The primary
            // record is not saved here, so corrections to it still wait for a save.
            if (auto *batch = qobject_cast<TzbvBatchSQLDataset *>(FDivisionDataset);
                batch && batch->Active()) {
                TzbvDatasetAssistant::DoDatasetAction(batch, daApplyUpdates);
                batch->Close();
                batch->Open();
            }
            message += QStringLiteral("\r") + SDistrictsUpdated;
            if (!FDivisionErrorMessage.isEmpty())
                message += SDistrictExceptions + QStringLiteral("\r\n\r\n") + FDivisionErrorMessage;
        }
    }
    if (!message.isEmpty())
        ShowMessage(message);
}

void TCustomYvqMainEntryForm::RefreshButtonClick(TObject *)
{
    TDataSet *dataSet = MainDatasetAssistant->Dataset();
    if (!dataSet || !dataSet->Active() || FPrimaryKeyField.isEmpty())
        return;
    const QString keyName = FPrimaryKeyField.mid(FPrimaryKeyField.indexOf(QLatin1Char('.')) + 1);
    TField *keyField = dataSet->FindField(keyName);
    // A record without a key value, such as a new one, has nothing stored to read back.
    if (!keyField || keyField->AsString().isEmpty())
        return;
    // An enabled Save button means there are changes to apply; they are saved before the datasets
    // are closed below.
    if (SaveButton->Enabled())
        SaveButtonClick(SaveButton);
    // The search covers the form's whole object tree, so detail datasets are included. Closed ones
    // are skipped and stay closed.
    for (TzbvCustomSQLDataset *sql : findChildren<TzbvCustomSQLDataset *>()) {
        if (!sql->Active())
            continue;
        sql->Close();
        sql->Open();
    }
    // Reopening is treated like a finished search: the visible page is activated again and the
    // caption updated.
    AfterSearch();
}

void TCustomYvqMainEntryForm::MainPageControlChange(TObject *)
{
    MainPageAssistant->ActivatePage(MainPageControl->ActivePage());
}

void TCustomYvqMainEntryForm::MainPageControlChanging(TObject *, bool &AllowChange)
{
    // Moving the focus to the page control makes the control being edited finish its input before
    // the page changes. If that throws, the focus goes back to it and the exception carries on, so
    // AllowChange is not set here. There may have been no focused control, hence the null test.
    QWidget *previous = focusWidget();
    try {
        MainPageControl->SetVisible(true);
        MainPageControl->setFocus();
        AllowChange = true;
    } catch (...) {
        if (previous)
            previous->setFocus();
        throw;
    }
}

void TCustomYvqMainEntryForm::PrimaryDataSourceStateChange(TObject *)
{
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::PrimaryDataSourceDataChange(TObject *, TField *)
{
    // Runs when the user moves to another record as well as on field changes, so the caption
    // follows the current record.
    RefreshCaption();
}

void TCustomYvqMainEntryForm::MainNavigatorStateChange(TObject *)
{
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::Button1Click(TObject *)
{
    UpdateButtonState();
}

void TCustomYvqMainEntryForm::CloseBtnClick(TObject *) {}

// ---------------------------------------------------------------- flashing notice

void TCustomYvqMainEntryForm::FlashAMessage(const QString &Message)
{
    FFlashCount = 0;
    FNoticeMemoSaved = NoticeMemo->Lines();
    NoticePanel->SetVisible(true);
    NoticeMemo->SetText(Message);
    NoticeMemo->SetVisible(true);
    // Turning the timer off and on again restarts the interval, also when an earlier message was
    // still flashing.
    FlashTimer->SetEnabled(false);
    FlashTimer->SetInterval(FlashFirstInterval);
    FlashTimer->SetEnabled(true);
}

void TCustomYvqMainEntryForm::FlashTimerTimer(TObject *)
{
    // Starting from a visible message, tick 1 hides it for 200 ms, tick 2 shows it for 400 ms, and
    // so on until tick 10 shows it for 8000 ms. Tick 11 ends the run, about 11 seconds after the
    // start: 400 + 5 x 200 + 4 x 400 + 8000 ms.
    ++FFlashCount;
    NoticeMemo->SetVisible(!NoticeMemo->Visible());
    if (FFlashCount <= FlashLongPauseTick) {
        int interval = NoticeMemo->Visible() ? FlashShownInterval : FlashHiddenInterval;
        if (FFlashCount == FlashLongPauseTick)
            interval = FlashLongPause;
        FlashTimer->SetEnabled(false);
        FlashTimer->SetInterval(interval);
        FlashTimer->SetEnabled(true);
        return;
    }
    FlashTimer->SetEnabled(false);
    // Tick 11 has just toggled the memo to hidden, so it is shown again before its saved lines
    // return.
    NoticeMemo->SetVisible(true);
    NoticeMemo->SetLines(FNoticeMemoSaved);
    // The refresh this starts can save pending changes. It passes SaveButton as the sender, so no
    // question is asked first.
    RefreshButton->Click();
}
