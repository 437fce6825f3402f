#pragma once

// "Connected Users": who is connected to the database, from the engine's monitoring tables and
// the program's session table. The database administrator may log users off, end their
// statements and look at the login history; other users only see who is on.

#include "admin/core/MonitorQueries.h"
#include "data/core/NoBDE.h"
#include "framework/zbvScaledForm.h"

#include <QPointer>
#include <memory>

class QSplitter;
class QTableWidget;
class TButton;
class TCheckBox;

class TPageControl;
class TTabSheet;

class TCustMonitorForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustMonitorForm(QWidget *AOwner = nullptr);
    ~TCustMonitorForm() override;

    /// Points the window at the database (not owned), refreshes the users, sets the mode from
    /// the logged-in user and shows the "Active Users" page.
    void SetDatabase(TDatabase *Database);
    TDatabase *DB() const { return m_db; }

    TzbvMonitorMode FMonitorMode = mmUser;
    /// Shows and hides what the mode allows.
    void ResetAdminMode();

    void RefreshUsers();
    void RefreshStatements();
    void RefreshHistory();
    void LogOffUserClick();
    void LogOffAllUsersClick();
    void TerminateQueryClick();
    void TerminateAllQueriesClick();

    /// The monitoring reads and actions (exists once a database is set).
    admin::MonitorQueries *Queries() const { return m_queries.get(); }

    TPageControl *PageControl1;
    TTabSheet *UsersSheet, *HistorySheet;
    QTableWidget *UsersGrid, *StatementsGrid, *HistoryGrid;
    QSplitter *Splitter1;
    QWidget *StatementsPanel;
    TButton *LogOffUserBtn, *LogOffAllUsersBtn, *RefreshUsersBtn;
    TButton *TerminateQueryBtn, *TerminateAllQueriesBtn, *RefreshStatementsBtn;
    TCheckBox *ActiveOnlyCB;

protected:
    void FormClose(TCloseAction &Action) override;

private:
    void buildControls();
    /// The connection chosen in the users grid (0 when none).
    std::int64_t selectedConnection() const;
    std::int64_t selectedStatement() const;

    QPointer<TDatabase> m_db;
    std::unique_ptr<admin::MonitorQueries> m_queries;
    std::vector<admin::ConnectedUser> m_users;
    std::vector<admin::MonitoredStatement> m_statements;
};

class TMonitorForm : public TCustMonitorForm
{
    Q_OBJECT
public:
    explicit TMonitorForm(QWidget *AOwner = nullptr);
};

/// Opens (or brings forward) the window as a child of the main window on `Database`.
TCustMonitorForm *ShowMonitorForm(TDatabase *Database);
