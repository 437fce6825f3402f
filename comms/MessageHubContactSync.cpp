/*
 * Shows the message hub's contacts page by page, pairs them with members of the local database and
 * passes the ticked choices to the synchronization. FormCreate reads the account and makes the
 * client that Login, ListPage and SyncContacts use, so it has to run before them. ListPage fills
 * FRows, showRows draws it, and readGrid copies the check boxes back. Grid row i and FRows[i]
 * stand for the same contact, so sorting or removing rows in only one of them would break the
 * link.
 */
#include "comms/MessageHubContactSync.h"

#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Grid columns from left to right, numbered from 0. A new column goes before cColumnCount, which
// thereby stays equal to the number of columns, now 17, and needs a title at the same position in
// Titles.
enum Column {
    cId,
    cName,
    cEntityID,
    cApproved,
    cOptInPush,
    cOptInSms,
    cOptInEmail,
    cDevices,
    cMtid,
    cFirstName,
    cLastName,
    cEmail,
    cMobile,
    cBirthDate,
    cUnionId,
    cMemberEntityId,
    cSearch,
    cColumnCount
};

// In the order of Column. "Entity ID" occurs twice: column 2 shows the contact's EntityID, column
// 15 the MemberEntityId of the matched member.
const char *const Titles[] = {"Id",           "Name",       "Entity ID",         "Approved",
                              "Op-tIn Push",  "Opt-In Sms", "Opt-In Email",      "Devices",
                              "MTID",         "First Name", "Last Name",         "Email",
                              "Mobile Phone", "Birthdate",  "Union ID (Card #)", "Entity ID",
                              "Search"};

// True when the connection's user or its role is SYSDBA. RDB$DATABASE holds a single row, which
// makes it a handy source for selecting the two context values once.
bool databaseAdministrator(const QString &databaseName)
{
    try {
        TLiteQuery q;
        q.SetDatabaseName(databaseName);
        q.SQL().SetText(QStringLiteral("select CURRENT_USER, CURRENT_ROLE from RDB$DATABASE"));
        q.Open();
        const bool sysdba = !q.Eof() && (q.Fields()[0]->AsString().trimmed() == "SYSDBA" ||
                                         q.Fields()[1]->AsString().trimmed() == "SYSDBA");
        q.Close();
        return sysdba;
    } catch (const Exception &) {
        // A failed query counts as "not an administrator", so the window still opens, with its
        // Login and List buttons hidden.
        return false;
    }
}

// Returns the MEMBER_TABLE_ID of the selected member. The result stays 0 when no record is
// selected, the result set is empty or it lacks that field, and SearchMember takes 0 as "nothing
// chosen".
int searchMember(QWidget *owner)
{
    std::unique_ptr<TzbvDBLookupDlg> dialog(new TzbvDBLookupDlg(owner));
    dialog->setObjectName(QStringLiteral("MemberSearch"));
    dialog->SetCaption(QStringLiteral("Member Search"));
    dialog->SetDataBaseName(framework::MainDatabaseName);
    dialog->SetSearchAction(saDoNothing);
    int chosen = 0;
    dialog->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *result) {
        TField *key = result ? result->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
        chosen = key && !result->IsEmpty() ? key->AsInteger() : 0;
    };
    dialog->Execute();
    return chosen;
}

// A text cell that can be selected but not edited; the button colour sets it apart from the check
// box cells.
QTableWidgetItem *readOnly(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(QPalette().button());
    return item;
}

// A check box cell without text. A click changes only the cell; the row in FRows learns of it when
// readGrid runs.
QTableWidgetItem *flag(bool on)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

TMessageHubContactSyncForm::TMessageHubContactSyncForm(QWidget *AOwner)
    : TForm(AOwner), DatabaseName(framework::MainDatabaseName)
{
    setObjectName(QStringLiteral("MessageHubContactSyncForm"));
    SetFormStyle(fsMDIChild);
    SetCaption(QStringLiteral("Message Hub Contact Sync"));
    // Both functions are kept in members, so they can be replaced. The administrator check reads
    // DatabaseName when it is called, not here, so a name assigned before that call counts.
    ChooseMember = [this] { return searchMember(this); };
    IsAdministrator = [this] { return databaseAdministrator(DatabaseName); };

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnLogin = new QPushButton(QStringLiteral("Login"), this);
    btnList = new QPushButton(QStringLiteral("List"), this);
    cbListOptions = new QComboBox(this);
    // Pending approval first: it is what the window lists when it opens.
    cbListOptions->addItems({QStringLiteral("Pending Approval"), QStringLiteral("All")});
    btnPrior = new QPushButton(QStringLiteral("<"), this);
    btnNext = new QPushButton(QStringLiteral(">"), this);
    lblPage = new QLabel(this);
    btnSync = new QPushButton(QStringLiteral("Sync Contacts"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{btnLogin, btnList, cbListOptions, btnPrior,
                                                       btnNext, lblPage})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(btnSync);
    layout->addLayout(bar);
    grdContacts = new QTableWidget(0, cColumnCount, this);
    QStringList titles;
    for (const char *t : Titles)
        titles << QString::fromLatin1(t);
    grdContacts->setHorizontalHeaderLabels(titles);
    // Before the first page arrives the columns are as wide as their titles.
    grdContacts->resizeColumnsToContents();
    layout->addWidget(grdContacts, 3);
    grdDevices = new QTableWidget(0, 2, this);
    grdDevices->setHorizontalHeaderLabels({QStringLiteral("Identifier"), QStringLiteral("Token")});
    grdDevices->horizontalHeader()->setStretchLastSection(true);
    grdDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grdDevices, 1);
    pbGauge = new QProgressBar(this);
    layout->addWidget(pbGauge);
    mmLog = new QPlainTextEdit(this);
    mmLog->setReadOnly(true);
    layout->addWidget(mmLog, 1);
    resize(1200, 640);

    connect(btnLogin, &QPushButton::clicked, this, [this] { Login(); });
    connect(btnList, &QPushButton::clicked, this, [this] { ListPage(1); });
    connect(cbListOptions, &QComboBox::currentIndexChanged, this, [this] {
        // Before a login a changed filter asks the hub for nothing. Afterwards the listing
        // restarts at page 1, because a page number of one filter means nothing in the other.
        if (FMsgHubClient && !FMsgHubClient->Token().isEmpty())
            ListPage(1);
    });
    connect(btnPrior, &QPushButton::clicked, this, [this] { ListPage(FCurrentPage - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { ListPage(FCurrentPage + 1); });
    connect(btnSync, &QPushButton::clicked, this, [this] { SyncContacts(); });
    connect(grdContacts, &QTableWidget::currentCellChanged, this,
            [this](int row) { showDevices(row); });
    // The "Search..." cell is ordinary text that acts as a button, so the click is recognized by
    // its column.
    connect(grdContacts, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == cSearch)
            SearchMember(row);
    });
}

TMessageHubContactSyncForm::~TMessageHubContactSyncForm() = default;

void TMessageHubContactSyncForm::log(const QString &line)
{
    mmLog->appendPlainText(line);
}

void TMessageHubContactSyncForm::FormCreate()
{
    FAccount = ReadPushAccount(DatabaseName);
    // The account's password and the hub's token stay out of the log.
    log(QStringLiteral("%1: %2").arg(QStringLiteral("Message Sender"), FAccount.MessageSenderId));
    log(QStringLiteral("%1: %2").arg(QStringLiteral("Base Url"), FAccount.BaseUrl));
    log(QStringLiteral("%1: %2").arg(QStringLiteral("Username"), FAccount.UserName));
    FMsgHubClient = std::make_unique<TMessageHubRestClient>(FAccount.BaseUrl);
    // The handler is set before the first login, which FormShow starts, so that login already
    // reaches the log and the caption.
    FMsgHubClient->OnLogin = [this](TMessageHubRestClient *client) {
        log(QStringLiteral("Logged in"));
        SetCaption(QStringLiteral("User: %1 | Organization: %2 - (%3/%4)")
                       .arg(client->User().name, client->Organization().name,
                            client->Organization().union_, client->Organization().local));
    };
    FCurrentPage = 1;
    // Only the two buttons depend on this: FormShow logs in and lists the first page for other
    // users too.
    const bool administrator = IsAdministrator && IsAdministrator();
    btnLogin->setVisible(administrator);
    btnList->setVisible(administrator);
}

void TMessageHubContactSyncForm::FormShow()
{
    // The login comes before the listing, just as the filter's handler lists only once the client
    // has a token.
    Login();
    ListPage(1);
}

void TMessageHubContactSyncForm::Login()
{
    FMsgHubClient->login(FAccount.UserName, FAccount.Password);
}

void TMessageHubContactSyncForm::ListPage(int page)
{
    // Pages count from 1. Pressing "<" on page 1 asks for 1 - 1 = 0, which ends here without a
    // request and leaves the rows on screen.
    if (page <= 0) {
        FCurrentPage = 1;
        return;
    }
    // Index 0 is "Pending Approval", so this argument depends on the order of the items added in
    // the constructor. FRows is cleared only after the call returns; if it throws, the present
    // rows and page number stay.
    const QList<TContactMessageDto> contacts =
        FMsgHubClient->ListContacts(cbListOptions->currentIndex() == 0, page, 1000);
    // The rows are rebuilt from the hub's answer, so ticks that were not synchronized are dropped
    // when the page changes.
    FRows.clear();
    for (const TContactMessageDto &contact : contacts)
        FRows.append(ContactRow(DatabaseName, contact));
    FCurrentPage = page;
    lblPage->setText(QStringLiteral("Current Page: %1").arg(page));
    btnPrior->setEnabled(page > 1);
    showRows();
}

void TMessageHubContactSyncForm::showRows()
{
    // Filling the grid and setting the current cell would otherwise run showDevices through
    // currentCellChanged. The signals stay blocked to the end of the method, which is why it calls
    // showDevices itself.
    QSignalBlocker blocker(grdContacts);
    grdContacts->setRowCount(int(FRows.size()));
    for (int i = 0; i < FRows.size(); ++i) {
        const TSyncContactRow &r = FRows[i];
        grdContacts->setItem(i, cId, readOnly(r.Id));
        grdContacts->setItem(i, cName, readOnly(r.Name));
        grdContacts->setItem(i, cEntityID, readOnly(r.EntityID));
        grdContacts->setItem(i, cApproved, flag(r.Approved));
        grdContacts->setItem(i, cOptInPush, flag(r.OptInPush));
        grdContacts->setItem(i, cOptInSms, flag(r.OptInSms));
        grdContacts->setItem(i, cOptInEmail, flag(r.OptInEmail));
        grdContacts->setItem(i, cDevices, readOnly(QString::number(r.Devices.size())));
        // A MemberTableId of 0 is shown as an empty cell.
        grdContacts->setItem(
            i, cMtid, readOnly(r.MemberTableId ? QString::number(r.MemberTableId) : QString()));
        grdContacts->setItem(i, cFirstName, readOnly(r.FirstName));
        grdContacts->setItem(i, cLastName, readOnly(r.LastName));
        grdContacts->setItem(i, cEmail, readOnly(r.Email));
        grdContacts->setItem(i, cMobile, readOnly(r.MobilePhone));
        grdContacts->setItem(i, cBirthDate,
                             readOnly(r.BirthDate.isValid()
                                          ? QLocale().toString(r.BirthDate, QLocale::ShortFormat)
                                          : QString()));
        grdContacts->setItem(i, cUnionId, readOnly(r.UnionId));
        grdContacts->setItem(i, cMemberEntityId, readOnly(r.MemberEntityId));
        grdContacts->setItem(i, cSearch, readOnly(QStringLiteral("Search...")));
    }
    grdContacts->resizeColumnsToContents();
    if (!FRows.isEmpty())
        grdContacts->setCurrentCell(0, cName);
    // With no rows, -1 empties the device list.
    showDevices(FRows.isEmpty() ? -1 : 0);
}

void TMessageHubContactSyncForm::showDevices(int row)
{
    // Clearing comes before the range check, so a row of -1, which Qt also reports when no cell is
    // current, leaves an empty list rather than the previous contact's devices.
    grdDevices->setRowCount(0);
    if (row < 0 || row >= FRows.size())
        return;
    for (const TDevice &d : FRows[row].Devices) {
        const int at = grdDevices->rowCount();
        grdDevices->insertRow(at);
        grdDevices->setItem(at, 0, new QTableWidgetItem(d.identifier));
        grdDevices->setItem(at, 1, new QTableWidgetItem(d.token));
    }
}

// Takes the four check boxes of each row over into FRows. It has to run before FRows is sent or
// drawn again, or the user's ticks are lost.
void TMessageHubContactSyncForm::readGrid()
{
    // The second bound keeps item() from returning null for a row the grid does not have.
    for (int i = 0; i < FRows.size() && i < grdContacts->rowCount(); ++i) {
        const auto on = [&](int column) {
            return grdContacts->item(i, column)->checkState() == Qt::Checked;
        };
        FRows[i].Approved = on(cApproved);
        FRows[i].OptInPush = on(cOptInPush);
        FRows[i].OptInSms = on(cOptInSms);
        FRows[i].OptInEmail = on(cOptInEmail);
    }
}

void TMessageHubContactSyncForm::SearchMember(int row)
{
    if (row < 0 || row >= FRows.size() || !ChooseMember)
        return;
    const int chosen = ChooseMember();
    if (chosen <= 0)
        return;
    // showRows redraws the whole grid from FRows, so the ticks are saved first; a box just ticked
    // in another row would otherwise jump back.
    readGrid();
    MatchMember(DatabaseName, chosen, FRows[row]);
    showRows();
    // showRows has made row 0 current. After a search in row 3 this moves back to row 3, and as
    // signals are no longer blocked, the change also brings up that row's devices.
    grdContacts->setCurrentCell(row, cName);
}

// Sends all rows of the current page, with progress in the gauge. The leading :: on the call below
// picks the free function; without it the name would find this method.
void TMessageHubContactSyncForm::SyncContacts()
{
    readGrid();
    pbGauge->setRange(0, int(FRows.size()));
    grdContacts->setUpdatesEnabled(false);
    // Covers an exception during the synchronization: painting is switched on again and the gauge
    // cleared. On success the guard is dismissed and the same two steps are done directly, so that
    // the grid can paint before ListPage reloads it and the message appears.
    auto restore = qScopeGuard([this] {
        grdContacts->setUpdatesEnabled(true);
        pbGauge->setValue(0);
    });
    ::SyncContacts(*FMsgHubClient, FRows, [this](int at) { pbGauge->setValue(at); });
    restore.dismiss();
    grdContacts->setUpdatesEnabled(true);
    pbGauge->setValue(0);
    // The first page is fetched again whichever page was open, so the grid shows what the hub
    // holds after the synchronization.
    ListPage(1);
    ShowMessage(contact_sync_messages::SSynchronized);
}

void InstallMessageHubContactSyncForm()
{
    RegisterFormType<TMessageHubContactSyncForm>();
}
