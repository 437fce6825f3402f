/*
 * Keeps the saved email lists in step with an outside mail service, SendGrid or Constant Contact,
 * and shows the members each list's query yields. FormCreate wires the handlers and picks the
 * service from the options; FormShow then loads the lists. The handlers share Helper, which is
 * null when no service can be used, and the cursor of ListsSDS, whose AfterScroll refills the
 * member grid. Code that walks or reopens the lists therefore detaches that handler and sets it
 * again afterwards. Reconciling and uploading are left to the email_sync functions; errors end in
 * emailSyncGuarded.
 */
#include "comms/EmailSync.h"

#include "controls/core/zbvCryptoUtil.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/CustomForm.h"
#include "framework/core/EntryServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace syncmsg = email_sync_messages;

namespace {

const QString SEmailSyncListsSQL = QStringLiteral("select * from email_sync_lists");

// The left edge and size are the same for each button, so callers choose only the top. In
// ButtonPanel the first five stand 32 pixels apart (8, 40, 72, 104, 136), which leaves a gap of 5
// below a height of 27.
TButton *syncButton(QWidget *parent, const char *name, const QString &caption, int top)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetBounds(8, top, 112, 27);
    return button;
}

/// Runs a handler; an error goes to the user instead of across the event loop, and a request
/// the user cancelled is noted in the window's log.
template <typename Handler> void emailSyncGuarded(TCustomEmailSyncForm *form, Handler &&handler)
{
    // The handler for a cancelled request has to stand first, because the first matching catch
    // wins and the general one would turn a cancel into an error dialog. Exceptions of other types
    // are not stopped here.
    try {
        handler();
    } catch (const EEmailProviderCancelled &e) {
        form->LogToMemo(e.Message());
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, mbOK);
    }
}

TEmailSyncServices &emailSyncServices()
{
    // A local static is built on first use, so the services can be installed or read at any time
    // during start-up. The setter and the getter below both reach this one object.
    static TEmailSyncServices installed;
    return installed;
}

} // namespace

// Replaces the whole set. A function left empty makes option(), queryFolder() or querySQL() fall
// back to the framework. ProviderHost is read when FormCreate chooses the provider, so a host
// installed later does not change the helper of a window already open.
void SetEmailSyncServices(TEmailSyncServices value)
{
    emailSyncServices() = std::move(value);
}

const TEmailSyncServices &GetEmailSyncServices()
{
    return emailSyncServices();
}

// Builds the datasets before the grids, because each grid is bound to its data source as it is
// made. Nothing is read from the database or the service yet, and apart from the widgets' own
// behaviour nothing reacts: the handlers are set in FormCreate.
TCustomEmailSyncForm::TCustomEmailSyncForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(syncmsg::SCaption);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    setFont(font);

    ListsSDS = new TzbvSQLDataSet(this);
    ListsSDS->setObjectName(QStringLiteral("ListsSDS"));
    ListsSDS->SetDatabaseName(framework::MainDatabaseName);
    ListsSDS->SQL().SetText(SEmailSyncListsSQL);
    ListsSDS->TableList()
        .Add(QStringLiteral("EMAIL_SYNC_LISTS"))
        ->SetGeneratorType(gtPositiveGenerator);
    ListsDS = new TDataSource(this);
    ListsDS->setObjectName(QStringLiteral("ListsDS"));
    ListsDS->SetDataSet(ListsSDS);

    ProviderListsCDS = new TClientDataSet(this);
    ProviderListsCDS->setObjectName(QStringLiteral("ProviderListsCDS"));
    email_sync::CreateProviderListsDataSet(*ProviderListsCDS);
    ProviderContactsCDS = new TClientDataSet(this);
    ProviderContactsCDS->setObjectName(QStringLiteral("ProviderContactsCDS"));
    email_sync::CreateProviderContactsDataSet(*ProviderContactsCDS);
    QueryMembersCDS = new TClientDataSet(this);
    QueryMembersCDS->setObjectName(QStringLiteral("QueryMembersCDS"));
    QueryMembersCDS->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 50);
    QueryMembersCDS->FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 50);
    QueryMembersCDS->FieldDefs().Add(QStringLiteral("HOME_E_MAIL"), ftString, 100);
    // The member a double click opens: the query's key, kept beside the shown columns.
    QueryMembersCDS->FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger);
    // The field definitions have to be complete before the dataset is created from them.
    // DisplayCurrentQueryList appends its values by position, so the order last name, first name,
    // email, key must match there.
    QueryMembersCDS->CreateDataSet();
    // The members are shown by last name, whatever order the query file asks for.
    QueryMembersCDS->SetIndexFieldNames(QStringLiteral("LAST_NAME"));
    QueryMembersDS = new TDataSource(this);
    QueryMembersDS->setObjectName(QStringLiteral("QueryMembersDS"));
    QueryMembersDS->SetDataSet(QueryMembersCDS);
    UpdateCDS = new TClientDataSet(this);
    UpdateCDS->setObjectName(QStringLiteral("UpdateCDS"));
    email_sync::CreateUpdateDataSet(*UpdateCDS);

    TopPanel = new TPanel(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(28);
    TopPanel->SetBevelOuter(bvNone);
    HintLbl = new TLabel(TopPanel);
    HintLbl->setObjectName(QStringLiteral("HintLbl"));
    HintLbl->SetCaption(syncmsg::SFieldsHint);
    HintLbl->setStyleSheet(QStringLiteral("color: red;"));
    HintLbl->SetBounds(8, 6, 900, 17);
    // The label runs from 26 to 60 in a panel that is only 28 high. It stays hidden until
    // chooseProvider finds no account, and the panel is then raised to 64 to make room for it.
    NotSetUpLbl = new TLabel(TopPanel);
    NotSetUpLbl->setObjectName(QStringLiteral("NotSetUpLbl"));
    NotSetUpLbl->SetAutoSize(false);
    NotSetUpLbl->SetWordWrap(true);
    NotSetUpLbl->SetBounds(8, 26, 1220, 34);
    NotSetUpLbl->setVisible(false);

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetHeight(150);
    BottomPanel->SetBevelOuter(bvNone);
    ProgressBar = new TProgressBar(BottomPanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->SetAlign(alBottom);
    ProgressBar->SetHeight(17);
    ProgressBar->SetHint(QStringLiteral("Loading..."));
    ProgressBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: blue; }"));
    LogMemo = new TMemo(BottomPanel);
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->SetAlign(alClient);
    LogMemo->SetReadOnly(true);
    ClearLog1 = new QAction(QStringLiteral("Clear"), LogMemo);
    ClearLog1->setObjectName(QStringLiteral("ClearLog1"));
    LogMemo->addAction(ClearLog1);
    LogMemo->setContextMenuPolicy(Qt::ActionsContextMenu);

    ListsGB = new TGroupBox(this);
    ListsGB->setObjectName(QStringLiteral("ListsGB"));
    ListsGB->SetCaption(QStringLiteral("Lists"));
    ListsGB->SetAlign(alLeft);
    ListsGB->SetWidth(600);
    ListsGrid = new TzbvDBGrid(ListsGB);
    ListsGrid->setObjectName(QStringLiteral("ListsGrid"));
    ListsGrid->SetAlign(alClient);
    ListsGrid->SetDataSource(ListsDS);
    // Each entry holds the field name, the column width and the heading, separated by tabs:
    // "QUERY_FILE", 18 and "Query File" for the second column.
    ListsGrid->SetSelected({QStringLiteral("EMAIL_SYNC_NAME\t26\tList"),
                            QStringLiteral("QUERY_FILE\t18\tQuery File"),
                            QStringLiteral("EMAIL_SYNC_LIST_ID\t26\tList ID")});
    DeleteList1 = new QAction(QStringLiteral("Delete List"), ListsGrid);
    DeleteList1->setObjectName(QStringLiteral("DeleteList1"));
    ListsGrid->addAction(DeleteList1);
    ListsGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *listsButtons = new TPanel(ListsGB);
    listsButtons->setObjectName(QStringLiteral("ListsButtonPanel"));
    listsButtons->SetAlign(alBottom);
    listsButtons->SetHeight(36);
    listsButtons->SetBevelOuter(bvNone);
    QueryFileBtn = syncButton(listsButtons, "QueryFileBtn", QStringLiteral("Query File..."), 4);

    Splitter1 = new TSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->SetAlign(alLeft);

    MembersGB = new TGroupBox(this);
    MembersGB->setObjectName(QStringLiteral("MembersGB"));
    MembersGB->SetCaption(QStringLiteral("Members"));
    MembersGB->SetAlign(alClient);
    ButtonPanel = new TPanel(MembersGB);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetAlign(alRight);
    ButtonPanel->SetWidth(144);
    ButtonPanel->SetBevelOuter(bvNone);
    RefreshBtn = syncButton(ButtonPanel, "RefreshBtn", QStringLiteral("Refresh"), 8);
    UpdateOneBtn = syncButton(ButtonPanel, "UpdateOneBtn", QStringLiteral("Update One"), 40);
    UpdateAllBtn = syncButton(ButtonPanel, "UpdateAllBtn", QStringLiteral("Update All"), 72);
    ClearListBtn = syncButton(ButtonPanel, "ClearListBtn", QStringLiteral("Clear List"), 104);
    ClearAllListsBtn =
        syncButton(ButtonPanel, "ClearAllListsBtn", QStringLiteral("Clear All Lists"), 136);
    // Both stay hidden from the start, although FormCreate connects them like the other buttons.
    ClearListBtn->setVisible(false);
    ClearAllListsBtn->setVisible(false);
    EmailWebViewBtn =
        syncButton(ButtonPanel, "EmailWebViewBtn", QStringLiteral("Email WebView"), 232);
    ImportStatusBtn =
        syncButton(ButtonPanel, "ImportStatusBtn", QStringLiteral("Import Status"), 264);
    LogAllRequestsCB = new TCheckBox(ButtonPanel);
    LogAllRequestsCB->setObjectName(QStringLiteral("LogAllRequestsCB"));
    LogAllRequestsCB->SetCaption(QStringLiteral("Log all Requests"));
    LogAllRequestsCB->SetBounds(8, 298, 132, 19);
    LoadingLbl = new TLabel(ButtonPanel);
    LoadingLbl->setObjectName(QStringLiteral("LoadingLbl"));
    LoadingLbl->SetCaption(QStringLiteral("Loading..."));
    QFont bold = LoadingLbl->font();
    bold.setBold(true);
    LoadingLbl->setFont(bold);
    LoadingLbl->SetBounds(8, 324, 112, 17);
    LoadingLbl->setVisible(false);
    MembersGrid = new TzbvDBGrid(MembersGB);
    MembersGrid->setObjectName(QStringLiteral("MembersGrid"));
    MembersGrid->SetAlign(alClient);
    MembersGrid->SetReadOnly(true);
    MembersGrid->SetDataSource(QueryMembersDS);
    MembersGrid->SetSelected({QStringLiteral("LAST_NAME\t18\tLast Name"),
                              QStringLiteral("FIRST_NAME\t14\tFirst Name"),
                              QStringLiteral("HOME_E_MAIL\t26\tEmail")});

    // Narrower than the 1328 it was drawn at, so that it fits a 1280-pixel screen.
    SetClientWidth(1240);
    SetClientHeight(619);
}

TCustomEmailSyncForm::~TCustomEmailSyncForm()
{
    // The datasets close while the window's children go; their handlers must not reach this
    // half-destroyed window.
    if (ListsSDS) {
        ListsSDS->AfterScroll = {};
        ListsSDS->AfterPost = {};
    }
    if (SendGridHelper)
        SendGridHelper->OnStatus = {};
}

// An installed reader replaces the option store completely, even when it answers with an empty
// text. Otherwise a missing option gives an empty string; the existence test comes first because
// the found option is dereferenced.
QString TCustomEmailSyncForm::option(const QString &name) const
{
    if (emailSyncServices().ReadOption)
        return emailSyncServices().ReadOption(name);
    return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
}

// Without an installed function a builder is made just for this question, and it must be bound to
// the main window's services before it is asked. The result is empty when no builder can be made.
QString TCustomEmailSyncForm::queryFolder() const
{
    if (emailSyncServices().QueryFolder)
        return emailSyncServices().QueryFolder();
    std::unique_ptr<framework::IEntryQueryBuilder> builder = framework::CreateEntryQueryBuilder();
    if (!builder)
        return QString();
    if (const auto &bind = framework::GetEntryMainWindowServices().InitializeQueryBuilder)
        bind(*builder);
    return builder->QueryFolder();
}

// Turns a query file into SQL text. The name is given without a folder, as QueryFileBtnClick
// stores it, so path use is switched off before the name is set. The text is empty when there is
// no builder; DisplayCurrentQueryList treats that as a failed load.
QString TCustomEmailSyncForm::querySQL(const QString &queryFile) const
{
    if (emailSyncServices().QuerySQL)
        return emailSyncServices().QuerySQL(queryFile);
    std::unique_ptr<framework::IEntryQueryBuilder> builder = framework::CreateEntryQueryBuilder();
    if (!builder)
        return QString();
    const framework::EntryMainWindowServices &main = framework::GetEntryMainWindowServices();
    // The report viewer loads the data model the builder reads the query with.
    if (main.InitializeZorvanForm)
        main.InitializeZorvanForm();
    if (main.InitializeQueryBuilder)
        main.InitializeQueryBuilder(*builder);
    builder->SetUsePathInFilename(false);
    builder->SetFileName(queryFile);
    return builder->GetSQLText();
}

void TCustomEmailSyncForm::FormCreate(TObject *Sender)
{
    TEntryForm::FormCreate(Sender);
    ListsGrid->Loaded();
    MembersGrid->Loaded();
    // Each button's work runs guarded, so an error shows in the window instead of escaping.
    const std::pair<TButton *, void (TCustomEmailSyncForm::*)()> buttons[] = {
        {RefreshBtn, &TCustomEmailSyncForm::RefreshBtnClick},
        {UpdateOneBtn, &TCustomEmailSyncForm::UpdateOneBtnClick},
        {UpdateAllBtn, &TCustomEmailSyncForm::UpdateAllBtnClick},
        {ClearListBtn, &TCustomEmailSyncForm::ClearListBtnClick},
        {ClearAllListsBtn, &TCustomEmailSyncForm::ClearAllListsBtnClick},
        {EmailWebViewBtn, &TCustomEmailSyncForm::EmailWebViewBtnClick},
        {ImportStatusBtn, &TCustomEmailSyncForm::ImportStatusBtnClick},
        {QueryFileBtn, &TCustomEmailSyncForm::QueryFileBtnClick},
    };
    // The member pointer is captured as a copy under its own name, since a structured binding
    // cannot be captured directly in C++17. The copy also outlives the local table, which is gone
    // when the button is clicked.
    for (const auto &[button, click] : buttons)
        button->OnClick = [this, click = click](TObject *) {
            emailSyncGuarded(this, [this, click] { (this->*click)(); });
        };
    connect(DeleteList1, &QAction::triggered, this,
            [this] { emailSyncGuarded(this, [this] { DeleteListClick(); }); });
    connect(ClearLog1, &QAction::triggered, this, [this] { LogMemo->SetText(QString()); });
    connect(MembersGrid, &QAbstractItemView::doubleClicked, this,
            [this] { emailSyncGuarded(this, [this] { MembersGridDblClick(); }); });
    LogAllRequestsCB->OnClick = [this](TObject *) {
        // Without a helper the tick is not lost: connectProvider copies the state of the box when
        // a helper is connected.
        if (Helper)
            Helper->IsLogAllRequests = LogAllRequestsCB->Checked();
    };
    ListsSDS->AfterPost = [this](TDataSet *) {
        emailSyncGuarded(this, [this] { listsAfterPost(); });
    };
    chooseProvider();
}

// With a helper the lists are refreshed from the service at once. With no account the saved lists
// are shown without asking it. In the remaining case, no usable provider at all, nothing is
// loaded.
void TCustomEmailSyncForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    if (!Helper) {
        if (FNoAccount)
            emailSyncGuarded(this, [this] { loadSavedLists(); });
        return;
    }
    emailSyncGuarded(this, [this] { RefreshBtnClick(); });
}

// The callbacks keep a pointer to this window, so the provider must not report anything after the
// window is gone.
void TCustomEmailSyncForm::connectProvider(TEmailProvider &provider)
{
    provider.OnStatus = [this](const QString &text) { LogToMemo(text); };
    provider.IsLogAllRequests = LogAllRequestsCB->Checked();
    provider.OnRequestStart = [this](TEmailProvider *) {
        LoadingLbl->setVisible(true);
        // Lets the "Loading..." label be painted before the request holds up the thread. User
        // input is held back, so that a second click cannot start another request from inside this
        // one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    provider.OnRequestEnd = [this](TEmailProvider *) { LoadingLbl->setVisible(false); };
}

// Sets Helper to the chosen service, or leaves it unset. The names are compared exactly, including
// case. A known provider whose token is empty or only blanks sets FNoAccount and shows the notice;
// an unknown name closes the window; an error while the helper is created is shown, and Helper
// stays unset. SendGridHelper and ConstantContactHelper own the objects, and Helper only points to
// the one in use.
void TCustomEmailSyncForm::chooseProvider()
{
    const QString token = SafeDecrypt(option(QStringLiteral("ExternalEmailAccessToken")));
    const QString key = SafeDecrypt(option(QStringLiteral("ExternalEmailAPIKey")));
    const QString provider = option(QStringLiteral("ExternalEmailProvider"));
    // Every request of either provider carries the access token: without one the service would
    // only refuse (or not be reached), so it is not asked at all.
    if ((provider == syncmsg::SSendGrid || provider == syncmsg::SConstantContact) &&
        token.trimmed().isEmpty()) {
        Provider = provider == syncmsg::SSendGrid ? espSendGrid : espConstantContact;
        FNoAccount = true;
        NotSetUpLbl->SetCaption(email_sync_window_messages::SNoAccount.arg(provider));
        NotSetUpLbl->setVisible(true);
        TopPanel->SetHeight(64);
        return;
    }
    try {
        if (provider == syncmsg::SSendGrid) {
            Provider = espSendGrid;
            SendGridHelper = TSendGridHelper::Create(key, token, emailSyncServices().ProviderHost);
            Helper = SendGridHelper.get();
        } else if (provider == syncmsg::SConstantContact) {
            Provider = espConstantContact;
            ConstantContactHelper =
                std::make_unique<TConstantContactHelper>(emailSyncServices().ProviderHost);
            ConstantContactHelper->AccessToken = token;
            ConstantContactHelper->APIKey = key;
            Helper = ConstantContactHelper.get();
        } else {
            ShowMessage(syncmsg::SNotConfigured);
            // Closing waits for the event loop, because this runs inside FormCreate and the window
            // is still being set up.
            QTimer::singleShot(0, this, [this] { Close(); });
            return;
        }
        connectProvider(*Helper);
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, mbOK);
    }
}

// Guards the handlers that need the service. The user is told the reason only when the account is
// missing, by repeating the notice from the top panel; otherwise the answer is a silent false.
bool TCustomEmailSyncForm::serviceReady()
{
    if (Helper)
        return true;
    if (FNoAccount)
        ShowMessage(NotSetUpLbl->Caption());
    return false;
}

// Shows the stored rows without any request. The scroll handler is off while the set is reopened,
// sorted and moved, so the member query runs once, through the direct call, and not for each of
// these steps. It is attached again last.
void TCustomEmailSyncForm::loadSavedLists()
{
    ListsSDS->AfterScroll = {};
    if (ListsSDS->Active())
        ListsSDS->Close();
    ListsSDS->Open();
    ListsSDS->SetIndexFieldNames(QStringLiteral("EMAIL_SYNC_NAME"));
    ListsSDS->First();
    DisplayCurrentQueryList();
    ListsSDS->AfterScroll = [this](TDataSet *) { DisplayCurrentQueryList(); };
}

void TCustomEmailSyncForm::LogToMemo(const QString &text)
{
    LogMemo->AddLine(text);
    LogMemo->AddLine(QString(76, QLatin1Char('-')));
}

// Each call with false needs a later call with true, or the grids stay frozen. Disabling
// ProviderContactsCDS also has a second effect: MembersGridDblClick does nothing while its
// controls are off.
void TCustomEmailSyncForm::setControlsEnabled(bool enabled)
{
    if (enabled) {
        ListsSDS->EnableControls();
        ProviderContactsCDS->EnableControls();
    } else {
        ListsSDS->DisableControls();
        ProviderContactsCDS->DisableControls();
    }
}

// Copies the values out of the current record, so they stay usable after the cursor moves or the
// set is refreshed. ListsSDS must be open and on a row. ListId is the service's identifier, RowKey
// the local one used to find the row again.
email_sync::TSyncListRow TCustomEmailSyncForm::currentRow() const
{
    email_sync::TSyncListRow row;
    row.ListId = ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_LIST_ID"))->AsString();
    row.QueryFile = ListsSDS->FieldByName(QStringLiteral("QUERY_FILE"))->AsString();
    row.RowKey = ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"))->AsInteger();
    row.Name = ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_NAME"))->AsString();
    return row;
}

// Runs the query of the current list and copies its rows into QueryMembersCDS. The old members go
// first, so every early return leaves an empty grid and not the members of another list. A list
// without a query file is normal and is not logged; a missing file is.
void TCustomEmailSyncForm::DisplayCurrentQueryList()
{
    QueryMembersCDS->EmptyDataSet();
    if (!ListsSDS->Active() || ListsSDS->IsEmpty())
        return;
    const QString file = ListsSDS->FieldByName(QStringLiteral("QUERY_FILE"))->AsString();
    if (file.trimmed().isEmpty())
        return;
    const QString folder = queryFolder();
    if (!QFileInfo::exists(QDir(folder).filePath(file))) {
        LogToMemo(syncmsg::SCannotLoadQueryLog.arg(file));
        return;
    }
    try {
        const QString sql = querySQL(file);
        // This exception is caught at the end of this same method, so an empty query text is
        // logged like a query that fails to run.
        if (sql.trimmed().isEmpty())
            throw Exception(syncmsg::SCannotLoadQuery + file);
        TLiteQuery query;
        query.SetDatabaseName(framework::MainDatabaseName);
        query.SQL().SetText(sql);
        query.Open();
        // The query may lack any of these columns. The missing value is then stored as null and
        // the row is still shown; a query without FIRST_NAME, for example, lists last names and
        // addresses only.
        TField *last = query.FindField(QStringLiteral("LAST_NAME"));
        TField *first = query.FindField(QStringLiteral("FIRST_NAME"));
        TField *email = query.FindField(QStringLiteral("HOME_E_MAIL"));
        TField *key = query.FindField(QStringLiteral("MEMBER_TABLE_ID"));
        QueryMembersCDS->DisableControls();
        // Appending with the controls off spares the grid a redraw for each row. The guard
        // switches them on again even when reading a row throws.
        const auto enable = qScopeGuard([this] { QueryMembersCDS->EnableControls(); });
        for (; !query.Eof(); query.Next())
            QueryMembersCDS->AppendRecord({last ? Variant(last->AsString()) : Variant(),
                                           first ? Variant(first->AsString()) : Variant(),
                                           email ? Variant(email->AsString()) : Variant(),
                                           key ? Variant(key->AsInteger()) : Variant()});
        query.Close();
        QueryMembersCDS->First();
    } catch (const Exception &) {
        // Since this also runs on scrolling, a query that cannot be loaded costs a line in the log
        // and not a dialog on each move through the lists. Rows copied before the error stay in
        // the grid.
        LogToMemo(syncmsg::SCannotLoadQueryLog.arg(file));
    }
}

void TCustomEmailSyncForm::RefreshBtnClick()
{
    if (!Helper) {
        if (FNoAccount)
            loadSavedLists();
        return;
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool wasOpen = ListsSDS->Active();
    const Variant remembered =
        wasOpen && !ListsSDS->IsEmpty()
            ? ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"))->Value()
            : Variant();
    // Reconciling and sorting move the cursor, and with the handler attached each move could run a
    // member query.
    ListsSDS->AfterScroll = {};
    setControlsEnabled(false);
    {
        TWaitCursor wait;
        try {
            if (ListsSDS->Active())
                ListsSDS->Close();
            ListsSDS->Open();
            // The rows are handed to ReconcileLists in the order of the service's identifiers; the
            // order by name that the user sees is set again afterwards.
            ListsSDS->SetIndexFieldNames(QStringLiteral("EMAIL_SYNC_LIST_ID"));
            email_sync::ReconcileLists(*Helper, *ProviderListsCDS, *ListsSDS,
                                       [this](const QString &line) { LogToMemo(line); });
        } catch (const EEmailProviderCancelled &e) {
            LogToMemo(e.Message());
        } catch (const Exception &e) {
            MessageDlg(syncmsg::SCouldntGetLists + e.Message(), mtError, mbOK);
        }
    }
    // An error above can leave the set closed. It is opened here so that the saved lists are shown
    // even when the service could not be reached or the request was cancelled.
    if (!ListsSDS->Active())
        ListsSDS->Open();
    ListsSDS->SetIndexFieldNames(QStringLiteral("EMAIL_SYNC_NAME"));
    ListsSDS->First();
    if (!remembered.isNull())
        ListsSDS->Locate(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"), TVariantArray{remembered});
    DisplayCurrentQueryList();
    ListsSDS->First();
    setControlsEnabled(true);
    ListsSDS->AfterScroll = [this](TDataSet *) { DisplayCurrentQueryList(); };
    const QString listId =
        ListsSDS->IsEmpty()
            ? QString()
            : ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_LIST_ID"))->AsString();
    // A quote inside the identifier is doubled so that it does not end the filter's text early:
    // the identifier a'b gives list_id = 'a''b'.
    ProviderContactsCDS->SetFilter(
        QStringLiteral("list_id = '%1'")
            .arg(QString(listId).replace(QLatin1String("'"), QLatin1String("''"))));
    ProviderContactsCDS->SetFiltered(true);
    ProviderContactsCDS->First();
}

// Sends one list to the service. The caller must have checked that Helper is set and must have
// moved the cursor to this row, because the member grid is filled from the cursor and not from the
// argument. Errors go up to the caller.
void TCustomEmailSyncForm::updateList(const email_sync::TSyncListRow &row)
{
    email_sync::TSyncUpdateContext context;
    context.DatabaseName = framework::MainDatabaseName;
    context.QuerySQL = [this](const QString &file) { return querySQL(file); };
    // Each list starts the progress again from zero with its own maximum, so in Update All the bar
    // runs through once for every list that reports a start.
    context.ProgressStart = [this](int maximum) {
        ProgressSteps = 0;
        ProgressBar->SetMin(0);
        ProgressBar->SetMax(maximum);
        ProgressBar->SetPosition(0);
    };
    context.ProgressStep = [this] {
        ++ProgressSteps;
        ProgressBar->SetPosition(ProgressBar->Position() + 1);
    };
    DisplayCurrentQueryList();
    email_sync::UpdateThisList(*Helper, row, *UpdateCDS, context);
}

void TCustomEmailSyncForm::UpdateOneBtnClick()
{
    if (!serviceReady() || !ListsSDS->Active() || ListsSDS->IsEmpty())
        return;
    TWaitCursor wait;
    setControlsEnabled(false);
    // Declared after the wait cursor, so it runs before the cursor is restored, and it also runs
    // when the update throws.
    const auto enable = qScopeGuard([this] { setControlsEnabled(true); });
    // Taken before the update, since the refresh below reads the set anew and the key is needed to
    // return to the same row.
    const email_sync::TSyncListRow row = currentRow();
    updateList(row);
    ListsSDS->Refresh();
    ListsSDS->Locate(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"),
                     TVariantArray{Variant(row.RowKey)});
    DisplayCurrentQueryList();
}

void TCustomEmailSyncForm::UpdateAllBtnClick()
{
    if (!serviceReady() || !ListsSDS->Active())
        return;
    TWaitCursor wait;
    QList<email_sync::TSyncListRow> rows;
    const Variant remembered =
        ListsSDS->IsEmpty()
            ? Variant()
            : ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"))->Value();
    // The rows are collected before any is updated, so the scan does not depend on where the
    // updates leave the cursor. Only rows with both a query file and a list identifier count: of
    // three lists, one complete, one without a file and one with a blank identifier, only the
    // first is updated.
    for (ListsSDS->First(); !ListsSDS->Eof(); ListsSDS->Next()) {
        const email_sync::TSyncListRow row = currentRow();
        if (!row.QueryFile.trimmed().isEmpty() && !row.ListId.trimmed().isEmpty())
            rows.append(row);
    }
    {
        ListsSDS->AfterScroll = {};
        setControlsEnabled(false);
        // Restores the controls and the scroll handler however the loop ends. An error in one list
        // leaves the loop, so the lists after it are not updated and the closing message is not
        // shown.
        const auto restore = qScopeGuard([this] {
            setControlsEnabled(true);
            ListsSDS->AfterScroll = [this](TDataSet *) { DisplayCurrentQueryList(); };
        });
        for (const email_sync::TSyncListRow &row : rows) {
            // updateList shows the members of the row under the cursor, so the cursor has to be
            // put there first.
            ListsSDS->Locate(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"),
                             TVariantArray{Variant(row.RowKey)});
            updateList(row);
        }
    }
    ListsSDS->Refresh();
    if (!remembered.isNull())
        ListsSDS->Locate(QStringLiteral("EMAIL_SYNC_LISTS_TABLE_ID"), TVariantArray{remembered});
    DisplayCurrentQueryList();
    ShowMessage(syncmsg::SAllListsUpdated);
}

// Creates the list at the service for a saved row that has no identifier yet and stores the one it
// gets. If the request fails, the row stays saved without an identifier, and the next time it is
// posted the creation is tried again. Without a helper the row is only kept locally.
void TCustomEmailSyncForm::listsAfterPost()
{
    if (FPosting || !Helper)
        return;
    TField *id = ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_LIST_ID"));
    if (!id->AsString().trimmed().isEmpty())
        return;
    // The Post below fires AfterPost again. The flag stops that inner call, which would create
    // another list if the answer had held no identifier. The guard clears it even when the request
    // throws.
    FPosting = true;
    const auto done = qScopeGuard([this] { FPosting = false; });
    const std::unique_ptr<TJSONObject> created =
        Helper->CreateList(ListsSDS->FieldByName(QStringLiteral("EMAIL_SYNC_NAME"))->AsString());
    ListsSDS->Edit();
    id->SetAsString(JsonGetString(created.get(), QStringLiteral("id")));
    ListsSDS->Post();
}

void TCustomEmailSyncForm::DeleteListClick()
{
    if (!serviceReady() || !ListsSDS->Active() || ListsSDS->IsEmpty())
        return;
    const email_sync::TSyncListRow row = currentRow();
    // Any answer but Yes leaves without a request. After Yes no local row is touched here; changes
    // to the saved lists come from the refresh that follows the request.
    if (MessageDlg(syncmsg::SDeleteListQuestion.arg(row.Name), mtConfirmation, mbYesNo) != mrYes)
        return;
    Helper->ClearList(row.ListId);
    RefreshBtnClick();
}

// Lets the user pick a query for the current list. The missing builder is raised as an exception,
// which emailSyncGuarded shows when the button is clicked.
void TCustomEmailSyncForm::QueryFileBtnClick()
{
    std::unique_ptr<framework::IEntryQueryBuilder> builder = framework::CreateEntryQueryBuilder();
    if (!builder)
        throw Exception(framework::choice_messages::SFeatureNotEnabled);
    const framework::EntryMainWindowServices &main = framework::GetEntryMainWindowServices();
    if (main.InitializeZorvanForm)
        main.InitializeZorvanForm();
    if (main.InitializeQueryBuilder)
        main.InitializeQueryBuilder(*builder);
    builder->SetUsePathInFilename(false);
    builder->SetFileName(QString());
    // Changes still being typed into the row are saved before the builder opens, so they are kept
    // even if no query is chosen. This Post runs listsAfterPost too, so a new row can get its
    // identifier at this point.
    if (ListsSDS->IsEditing())
        ListsSDS->Post();
    const QString chosen = builder->Activate(QString());
    if (chosen.isEmpty())
        return;
    ListsSDS->Edit();
    // Only the bare name is stored: a choice of queries/active.qry is kept as active.qry.
    // DisplayCurrentQueryList puts the query folder in front of it again when it looks for the
    // file.
    ListsSDS->FieldByName(QStringLiteral("QUERY_FILE"))->SetAsString(QFileInfo(chosen).fileName());
    ListsSDS->Post();
    DisplayCurrentQueryList();
}

void TCustomEmailSyncForm::ImportStatusBtnClick()
{
    if (!serviceReady())
        return;
    QString job;
    // Cancelling the prompt ends quietly, while confirming it with a blank job number brings a
    // message. Blanks around the number are removed before the service is asked.
    if (!InputQuery(syncmsg::SImportStatusCaption, syncmsg::SImportStatusPrompt, job))
        return;
    if (job.trimmed().isEmpty()) {
        ShowMessage(syncmsg::SNoJobId);
        return;
    }
    const std::unique_ptr<TJSONObject> status = Helper->CheckImportContactStatus(job.trimmed());
    ShowMessage(JsonGetString(status.get(), QStringLiteral("status")));
}

// Opens the address from the options through the desktop. It does not use Helper, so it also works
// when no account is set up.
void TCustomEmailSyncForm::EmailWebViewBtnClick()
{
    QDesktopServices::openUrl(QUrl(option(QStringLiteral("SendGridURL"))));
}

void TCustomEmailSyncForm::ClearListBtnClick()
{
    // The configured service and account, never a built-in one.
    if (Helper && !ProviderContactsCDS->IsEmpty() && ListsSDS->Active() && !ListsSDS->IsEmpty())
        Helper->ClearList(currentRow().ListId);
}

// Gathers the identifiers of all saved lists first and then passes them to the service in a single
// call. The cursor is left at the end of the lists.
void TCustomEmailSyncForm::ClearAllListsBtnClick()
{
    if (!Helper || !ListsSDS->Active())
        return;
    QStringList ids;
    for (ListsSDS->First(); !ListsSDS->Eof(); ListsSDS->Next())
        ids << currentRow().ListId;
    Helper->ClearLists(ids);
}

// Opens the member behind the double-clicked row. A key of 0 stands for no member: the provider's
// contact is tried first, then the current row of the query. With no provider contacts and a query
// row whose key is 512, member 512 is opened; if both give 0, nothing happens.
void TCustomEmailSyncForm::MembersGridDblClick()
{
    if (ProviderContactsCDS->ControlsDisabled())
        return;
    int member =
        ProviderContactsCDS->IsEmpty()
            ? 0
            : ProviderContactsCDS->FieldByName(QStringLiteral("member_table_id"))->AsInteger();
    if (!member && !QueryMembersCDS->IsEmpty())
        member = QueryMembersCDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    if (!member)
        return;
    const TFormType memberForm = FindFormType(QStringLiteral("TMemberForm"));
    const auto &getMemberRecord = framework::GetChoiceServices().GetMemberRecord;
    // Both the form and the function that moves it to a record are needed, so they are checked
    // before a window is shown; otherwise a member form could open on the wrong record.
    if (!memberForm || !getMemberRecord)
        throw Exception(framework::choice_messages::SFeatureNotEnabled);
    if (TForm *form = TFormUtility::ShowForm(memberForm))
        getMemberRecord(form, member);
}

void InstallEmailSyncForm()
{
    RegisterFormType<TEmailSyncForm>();
}
