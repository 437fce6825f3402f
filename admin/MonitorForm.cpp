/*
 * Shows the users, statements and login history of one database in three grids and passes log-off
 * and terminate requests to its query object. SetDatabase has to come first: it creates that
 * object, which the refreshes and actions test for, and derives the mode that decides what is
 * visible. Users and statements are kept in vectors whose index equals the grid row, so a
 * selection becomes an id through the vector and not through cell text. Refreshing the users also
 * refreshes the statements of the selected one, and a confirmed action ends with a refresh.
 */
#include "admin/MonitorForm.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilControls.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column order of the users grid. It must match the title list in buildControls, because
// RefreshUsers and ResetAdminMode address the columns by these values.
enum UserColumn {
    ucLogin,
    ucConnectedAt,
    ucActive,
    ucFbUser,
    ucConnectionId,
    ucProtocol,
    ucAddress
};

QTableWidget *monitorGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *table = new QTableWidget(0, int(titles.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(titles);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

TButton *monitorButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    return b;
}

QTableWidgetItem *monitorCell(const QString &text)
{
    return new QTableWidgetItem(text);
}

// An invalid time gives an empty cell; a valid one is written in the short format of the user's
// locale.
QString monitorTime(const QDateTime &at)
{
    return at.isValid() ? QLocale().toString(at, QLocale::ShortFormat) : QString();
}

/// Refills the rows of a grid, keeping the selected row where it still exists.
void refill(QTableWidget *table, int rows, const std::function<void(int)> &row)
{
    // Read before the rows go, since emptying the table also loses its current row.
    const int current = table->currentRow();
    // Holds back itemSelectionChanged while the grid is being rebuilt; on the users grid that
    // signal would start a statement refresh in the middle of the work. In return, callers must
    // refresh dependent data themselves, as RefreshUsers does.
    const QSignalBlocker quiet(table);
    // Going through zero rows discards the old cells, so nothing from the previous read can remain
    // in a row.
    table->setRowCount(0);
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        row(r);
    // The selection is kept by position: with row 4 current and three new rows, row 2 is selected,
    // and with no current row (-1) row 0 is. The test on rows keeps the upper bound from falling
    // to -1, below the lower one.
    if (rows > 0)
        table->selectRow(qBound(0, current, rows - 1));
    table->resizeColumnsToContents();
}

} // namespace

TCustMonitorForm::TCustMonitorForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("MonitorForm"));
    SetCaption(QStringLiteral("Connected Users"));
    // The controls come first, because ResetAdminMode shows and hides widgets that buildControls
    // creates.
    buildControls();
    ResetAdminMode();
}

TCustMonitorForm::~TCustMonitorForm() = default;

void TCustMonitorForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new TPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    UsersSheet = new TTabSheet(PageControl1);
    UsersSheet->setObjectName(QStringLiteral("UsersSheet"));
    UsersSheet->SetCaption(QStringLiteral("Active Users"));
    HistorySheet = new TTabSheet(PageControl1);
    HistorySheet->setObjectName(QStringLiteral("HistorySheet"));
    HistorySheet->SetCaption(QStringLiteral("Login History"));

    auto *usersLayout = new QVBoxLayout(UsersSheet);
    Splitter1 = new QSplitter(Qt::Vertical, UsersSheet);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    usersLayout->addWidget(Splitter1);

    // A widget created with the splitter as its parent becomes the next pane. The creation order
    // therefore puts the users above the statements and makes handle 1 the bar between them, which
    // ResetAdminMode relies on.
    auto *usersPanel = new QWidget(Splitter1);
    auto *usersPanelLayout = new QVBoxLayout(usersPanel);
    usersPanelLayout->setContentsMargins(0, 0, 0, 0);
    UsersGrid = monitorGrid(usersPanel, "UsersGrid",
                            {"Login Name", "Connected at", "Active", "FB User", "Connection ID",
                             "Protocol", "Address"});
    usersPanelLayout->addWidget(UsersGrid);
    auto *userButtons = new QHBoxLayout;
    LogOffUserBtn = monitorButton(usersPanel, "LogOffUserBtn", QStringLiteral("Log off User"));
    LogOffAllUsersBtn =
        monitorButton(usersPanel, "LogOffAllUsersBtn", QStringLiteral("Log off All Users"));
    RefreshUsersBtn = monitorButton(usersPanel, "RefreshUsersBtn", QStringLiteral("Refresh"));
    for (QWidget *w :
         {static_cast<QWidget *>(LogOffUserBtn), static_cast<QWidget *>(LogOffAllUsersBtn)})
        userButtons->addWidget(w);
    userButtons->addStretch();
    userButtons->addWidget(RefreshUsersBtn);
    usersPanelLayout->addLayout(userButtons);

    StatementsPanel = new QWidget(Splitter1);
    StatementsPanel->setObjectName(QStringLiteral("StatementsPanel"));
    auto *statementsLayout = new QVBoxLayout(StatementsPanel);
    statementsLayout->setContentsMargins(0, 0, 0, 0);
    StatementsGrid = monitorGrid(StatementsPanel, "StatementsGrid",
                                 {"SQL", "State", "Timestamp", "Attachment", "Statement"});
    statementsLayout->addWidget(StatementsGrid);
    auto *statementButtons = new QHBoxLayout;
    TerminateQueryBtn =
        monitorButton(StatementsPanel, "TerminateQueryBtn", QStringLiteral("Terminate Query"));
    TerminateAllQueriesBtn = monitorButton(StatementsPanel, "TerminateAllQueriesBtn",
                                           QStringLiteral("Terminate All Queries"));
    RefreshStatementsBtn =
        monitorButton(StatementsPanel, "RefreshStatementsBtn", QStringLiteral("Refresh"));
    ActiveOnlyCB = new TCheckBox(StatementsPanel);
    ActiveOnlyCB->setObjectName(QStringLiteral("ActiveOnlyCB"));
    ActiveOnlyCB->SetCaption(QStringLiteral("Show active queries only"));
    ActiveOnlyCB->SetChecked(true);
    statementButtons->addWidget(TerminateQueryBtn);
    statementButtons->addWidget(TerminateAllQueriesBtn);
    statementButtons->addWidget(ActiveOnlyCB);
    statementButtons->addStretch();
    statementButtons->addWidget(RefreshStatementsBtn);
    statementsLayout->addLayout(statementButtons);

    auto *historyLayout = new QVBoxLayout(HistorySheet);
    HistoryGrid =
        monitorGrid(HistorySheet, "HistoryGrid", {"Login Name", "Connect Time", "Connection ID"});
    historyLayout->addWidget(HistoryGrid);

    // The handlers are attached after the controls have their initial states, so ticking
    // ActiveOnlyCB above cannot start a refresh.
    LogOffUserBtn->OnClick = [this](TObject *) { LogOffUserClick(); };
    LogOffAllUsersBtn->OnClick = [this](TObject *) { LogOffAllUsersClick(); };
    RefreshUsersBtn->OnClick = [this](TObject *) { RefreshUsers(); };
    TerminateQueryBtn->OnClick = [this](TObject *) { TerminateQueryClick(); };
    TerminateAllQueriesBtn->OnClick = [this](TObject *) { TerminateAllQueriesClick(); };
    RefreshStatementsBtn->OnClick = [this](TObject *) { RefreshStatements(); };
    ActiveOnlyCB->OnClick = [this](TObject *) { RefreshStatements(); };
    // The history is read from the page's OnShow handler; SetDatabase and RefreshUsers do not load
    // it.
    HistorySheet->OnShow = [this](TObject *) { RefreshHistory(); };
    // The statements follow the chosen user, so each change of selection in the users grid reads
    // them again.
    connect(UsersGrid, &QTableWidget::itemSelectionChanged, this,
            [this] { RunGuarded(this, [this] { RefreshStatements(); }); });
    resize(760, 520);
}

void TCustMonitorForm::SetDatabase(TDatabase *Database)
{
    m_db = Database;
    // Dropped before the new one is made, so a null database leaves no query object, which is how
    // the other methods recognise that they have nothing to work on.
    m_queries.reset();
    if (m_db)
        m_queries = std::make_unique<admin::MonitorQueries>(m_db->Attachment());
    QString user;
    // A TzbvDatabase supplies its current user itself; any other database falls back on the
    // User_Name connection parameter. With no database the name stays empty.
    if (auto *main = qobject_cast<TzbvDatabase *>(m_db.data()))
        user = main->GetCurrentUserID();
    else if (m_db)
        user = m_db->Params().Values(QStringLiteral("User_Name"));
    // Must precede RefreshUsers, which goes on to RefreshStatements, and that reads statements
    // only in a mode with system controls.
    FMonitorMode = admin::ModeForUser(user);
    RefreshUsers();
    ResetAdminMode();
    PageControl1->SetActivePage(UsersSheet);
}

void TCustMonitorForm::ResetAdminMode()
{
    // Two separate flags apply: adminControls rules the log-off buttons, four of the user columns
    // and the splitter bar, while systemControls rules the statements panel and the history page.
    // Login name, connect time and the active mark stay visible whatever the mode. Hidden columns
    // are still filled, so a change of mode needs no new read.
    const admin::MonitorModeView view = admin::ViewForMode(FMonitorMode);
    LogOffUserBtn->setVisible(view.adminControls);
    LogOffAllUsersBtn->setVisible(view.adminControls);
    for (int column : {ucFbUser, ucConnectionId, ucProtocol, ucAddress})
        UsersGrid->setColumnHidden(column, !view.adminControls);
    Splitter1->handle(1)->setVisible(view.adminControls);
    StatementsPanel->setVisible(view.systemControls);
    HistorySheet->SetTabVisible(view.systemControls);
}

void TCustMonitorForm::RefreshUsers()
{
    if (!m_queries)
        return;
    // Replaced before the grid is refilled, since the lambda reads its rows from here. Grid
    // sorting is left off because reordered rows would no longer match the vector index.
    m_users = m_queries->users();
    refill(UsersGrid, int(m_users.size()), [this](int r) {
        const admin::ConnectedUser &user = m_users[std::size_t(r)];
        UsersGrid->setItem(r, ucLogin, monitorCell(user.loginName));
        UsersGrid->setItem(r, ucConnectedAt, monitorCell(monitorTime(user.connectedAt)));
        auto *active = monitorCell(QString());
        active->setCheckState(user.active ? Qt::Checked : Qt::Unchecked);
        // Without the user-checkable flag the box shows the state but a click cannot change it.
        active->setFlags(active->flags() & ~Qt::ItemIsUserCheckable);
        UsersGrid->setItem(r, ucActive, active);
        UsersGrid->setItem(r, ucFbUser, monitorCell(user.fbUser));
        UsersGrid->setItem(r, ucConnectionId, monitorCell(QString::number(user.connectionId)));
        UsersGrid->setItem(r, ucProtocol, monitorCell(user.protocol));
        UsersGrid->setItem(r, ucAddress, monitorCell(user.address));
    });
    // Called explicitly because refill held back the selection signal that would otherwise do it.
    RefreshStatements();
}

void TCustMonitorForm::RefreshStatements()
{
    // Cleared first, so with no user selected, no database or a mode without system controls the
    // grid ends up empty instead of keeping the former user's statements.
    m_statements.clear();
    const std::int64_t connection = selectedConnection();
    if (m_queries && connection != 0 && admin::ViewForMode(FMonitorMode).systemControls)
        m_statements = m_queries->statements(connection, ActiveOnlyCB->Checked());
    refill(StatementsGrid, int(m_statements.size()), [this](int r) {
        const admin::MonitoredStatement &statement = m_statements[std::size_t(r)];
        // simplified() turns line breaks and runs of blanks into single spaces, so a query written
        // over several lines fits one row.
        StatementsGrid->setItem(r, 0, monitorCell(statement.sql.simplified()));
        StatementsGrid->setItem(r, 1, monitorCell(QString::number(statement.state)));
        StatementsGrid->setItem(r, 2, monitorCell(monitorTime(statement.timestamp)));
        StatementsGrid->setItem(r, 3, monitorCell(QString::number(statement.attachmentId)));
        StatementsGrid->setItem(r, 4, monitorCell(QString::number(statement.statementId)));
    });
}

void TCustMonitorForm::RefreshHistory()
{
    if (!m_queries)
        return;
    // A local vector is enough, as no action works on a history row. The lambda may hold it by
    // reference because refill calls it before returning.
    const std::vector<admin::LoginHistoryEntry> history = m_queries->loginHistory();
    refill(HistoryGrid, int(history.size()), [this, &history](int r) {
        const admin::LoginHistoryEntry &entry = history[std::size_t(r)];
        HistoryGrid->setItem(r, 0, monitorCell(entry.loginName));
        HistoryGrid->setItem(r, 1, monitorCell(monitorTime(entry.connectTime)));
        HistoryGrid->setItem(r, 2, monitorCell(QString::number(entry.connectionId)));
    });
}

std::int64_t TCustMonitorForm::selectedConnection() const
{
    // The range check matters after FormClose, which empties m_users while the grid keeps its
    // rows; the result is then 0, which callers take as nothing selected.
    const int row = UsersGrid->currentRow();
    return row >= 0 && row < int(m_users.size()) ? m_users[std::size_t(row)].connectionId : 0;
}

std::int64_t TCustMonitorForm::selectedStatement() const
{
    const int row = StatementsGrid->currentRow();
    return row >= 0 && row < int(m_statements.size()) ? m_statements[std::size_t(row)].statementId
                                                      : 0;
}

void TCustMonitorForm::LogOffUserClick()
{
    // Fetched before the question, so the answer applies to the user who was selected at the
    // click. The tests run left to right, so the question appears only when there is a connection
    // to log off.
    const std::int64_t connection = selectedConnection();
    if (!m_queries || connection == 0 || !ConfirmGeneric(monitor_messages::SLogOffUser))
        return;
    m_queries->logOffUser(connection);
    RefreshUsers();
}

void TCustMonitorForm::LogOffAllUsersClick()
{
    if (!m_queries || !ConfirmGeneric(monitor_messages::SLogOffAllUsers))
        return;
    m_queries->logOffAllUsers();
    RefreshUsers();
}

void TCustMonitorForm::TerminateQueryClick()
{
    // Works as in LogOffUserClick, but only the statements are read again afterwards, since the
    // list of users is not what changed.
    const std::int64_t statement = selectedStatement();
    if (!m_queries || statement == 0 || !ConfirmDelete(monitor_messages::SThisQuery))
        return;
    m_queries->terminateQuery(statement);
    RefreshStatements();
}

void TCustMonitorForm::TerminateAllQueriesClick()
{
    // The selected statement only supplies the attachment whose queries are to be ended, so a
    // statement has to be listed and selected even though the action reaches beyond it.
    const int row = StatementsGrid->currentRow();
    if (!m_queries || row < 0 || row >= int(m_statements.size()) ||
        !ConfirmDelete(monitor_messages::SAllQueries))
        return;
    m_queries->terminateAllQueries(m_statements[std::size_t(row)].attachmentId);
    RefreshStatements();
}

void TCustMonitorForm::FormClose(TCloseAction &Action)
{
    // The base class chooses the action first. A choice of caHide is respected; every other one
    // becomes caFree, so the form is released instead of staying in memory.
    TScaledForm::FormClose(Action);
    m_statements.clear();
    m_users.clear();
    if (Action != caHide)
        Action = caFree;
}

TMonitorForm::TMonitorForm(QWidget *AOwner) : TCustMonitorForm(AOwner) {}

TCustMonitorForm *ShowMonitorForm(TDatabase *Database)
{
    // The form is requested by its class name as a string, so renaming TMonitorForm means changing
    // this text too.
    const TFormType type = FindFormType(QStringLiteral("TMonitorForm"));
    auto *mainForm = qobject_cast<TCustomMainForm *>(Application->MainForm());
    TForm *form = mainForm ? mainForm->ShowForm(type) : TFormUtility::ShowForm(type);
    auto *monitor = qobject_cast<TCustMonitorForm *>(form);
    // SetDatabase runs on every call, so a window that was already open is pointed at the given
    // database as well. If the form is of another type, the caller gets null.
    if (monitor)
        monitor->SetDatabase(Database);
    return monitor;
}
