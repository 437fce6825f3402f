/*
 * Adds two tabs to the inherited security form: one authorizes users for divisions through
 * checkboxes, the other assigns a port to each staff member. SetupTab fills a tab by its caption
 * and hands other captions to the base class. Division edits collect in the grid, and
 * m_divisionUser names the user whose rows it shows, so they must be saved before another user is
 * loaded. Port choices are written to the database as soon as they are made.
 */
#include "shell/security/Security.h"

#include "data/zbvDatabase.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Controls.h"
#include "shell/core/SecurityAdmin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TSecurityForm::TSecurityForm(QWidget *AOwner) : TCustomSecurityForm(AOwner)
{
    auto *divisions = new QWidget;
    auto *layout = new QHBoxLayout(divisions);
    DivisionUserList = new QListWidget(divisions);
    DivisionUserList->setObjectName(QStringLiteral("DivisionUserList"));
    DivisionUserList->setMaximumWidth(220);
    auto *right = new QVBoxLayout;
    DivisionCaption = new QLabel(divisions);
    DivisionCaption->setObjectName(QStringLiteral("DivisionCaption"));
    DivisionGrid = new QTableWidget(divisions);
    DivisionGrid->setObjectName(QStringLiteral("DivisionGrid"));
    DivisionGrid->setColumnCount(3);
    DivisionGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Authorized"), QStringLiteral("Division"), QStringLiteral("Name")});
    DivisionGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DivisionGrid->verticalHeader()->hide();
    DivisionGrid->horizontalHeader()->setStretchLastSection(true);
    right->addWidget(DivisionCaption);
    right->addWidget(DivisionGrid);
    layout->addWidget(DivisionUserList);
    layout->addLayout(right);
    csPageControl1->addTab(divisions, QStringLiteral("Divisions"));

    auto *ports = new QWidget;
    auto *portLayout = new QVBoxLayout(ports);
    PortGrid = new QTableWidget(ports);
    PortGrid->setObjectName(QStringLiteral("PortGrid"));
    PortGrid->setColumnCount(2);
    PortGrid->setHorizontalHeaderLabels({QStringLiteral("Staff"), QStringLiteral("Port")});
    PortGrid->verticalHeader()->hide();
    PortGrid->horizontalHeader()->setStretchLastSection(true);
    portLayout->addWidget(PortGrid);
    csPageControl1->addTab(ports, QStringLiteral("Port"));

    // When this signal arrives the list already stands on the new user, while m_divisionUser and
    // the grid still hold the previous one. Saving has to come before loading: in the other order
    // the previous user's unsaved ticks would be lost under the new user's rows.
    connect(DivisionUserList, &QListWidget::currentTextChanged, this, [this](const QString &) {
        RunGuarded(this, [this] {
            SaveDivisions(false);
            loadDivisions();
        });
    });
    // Only the checkbox column counts as an edit. loadDivisions blocks the grid's signals while it
    // fills the rows, so loading a user marks nothing as modified.
    connect(DivisionGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0)
            FDivisionModified = true;
    });
}

void TSecurityForm::SetupTab(const QString &caption)
{
    if (caption == QLatin1String("Divisions")) {
        // Every return to the tab writes the user's divisions as shown.
        if (!m_divisionUser.isEmpty())
            SaveDivisions(true);
        // The user list is read only while it is empty, so coming back to the tab keeps the
        // selected user and the ticks.
        if (DivisionUserList->count() == 0)
            loadDivisionUsers();
        return;
    }
    if (caption == QLatin1String("Port")) {
        loadPorts();
        return;
    }
    TCustomSecurityForm::SetupTab(caption);
}

void TSecurityForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    // Ticks made since the last save exist only in the grid, so they are written before the base
    // class handles the close.
    SaveDivisions(false);
    TCustomSecurityForm::FormClose(Sender, Action);
}

void TSecurityForm::loadDivisionUsers()
{
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // Finds the accounts holding a role named in ZBV_APP_ROLE, except SYSDBA and the CheckUser of
    // the login settings. DISTINCT keeps a user with two such roles from appearing twice.
    const auto users = a.queryColumn(
        t,
        QStringLiteral("SELECT DISTINCT TRIM(P.RDB$USER) FROM RDB$USER_PRIVILEGES P WHERE "
                       "P.RDB$PRIVILEGE = 'M' AND P.RDB$RELATION_NAME IN (SELECT ROLE_NAME "
                       "FROM ZBV_APP_ROLE) AND TRIM(P.RDB$USER) NOT IN ('SYSDBA', ?) ORDER BY "
                       "1"),
        {fb::Value(TLoginSettings::Load().CheckUser.trimmed().toUpper())});
    t.commit();
    // Clearing the list and setting the row would fire currentTextChanged, and with it a save and
    // a load. With the signals blocked, loadDivisions runs once at the end, also when no user was
    // found.
    const QSignalBlocker block(DivisionUserList);
    DivisionUserList->clear();
    for (const fb::Value &v : users)
        DivisionUserList->addItem(v.toString());
    if (DivisionUserList->count() > 0)
        DivisionUserList->setCurrentRow(0);
    loadDivisions();
}

void TSecurityForm::loadDivisions()
{
    // From here on SaveDivisions writes for this user. Without a current item the name is empty
    // and SaveDivisions does nothing.
    m_divisionUser =
        DivisionUserList->currentItem() ? DivisionUserList->currentItem()->text() : QString();
    DivisionCaption->setText(
        QStringLiteral("Divisions Authorized for user %1").arg(m_divisionUser));
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // The three column queries share this tail, so that entry i of each result describes the same
    // division. The code as second sort key fixes the order of divisions with equal names. The
    // LEFT JOIN keeps divisions the user has no row for; they come out as 0 and are shown
    // unchecked.
    const QString from = QStringLiteral(
        " FROM MEMBER_DIVISION_CODE D LEFT JOIN USER_DIVISION_CODE U ON U.MEMBER_DIVISION_CODE = "
        "D.MEMBER_DIVISION_CODE AND U.RDB$USER = ? ORDER BY D.DIVISION_NAME, "
        "D.MEMBER_DIVISION_CODE");
    const std::vector<fb::Value> user{fb::Value(m_divisionUser)};
    const auto codes =
        a.queryColumn(t, QStringLiteral("SELECT D.MEMBER_DIVISION_CODE") + from, user);
    const auto names = a.queryColumn(t, QStringLiteral("SELECT D.DIVISION_NAME") + from, user);
    const auto authorized =
        a.queryColumn(t, QStringLiteral("SELECT IIF(U.RDB$USER IS NULL, 0, 1)") + from, user);
    t.commit();
    const QSignalBlocker block(DivisionGrid);
    DivisionGrid->setRowCount(int(codes.size()));
    for (int i = 0; i < int(codes.size()); ++i) {
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(authorized[size_t(i)].toInt() ? Qt::Checked : Qt::Unchecked);
        DivisionGrid->setItem(i, 0, check);
        DivisionGrid->setItem(i, 1, new QTableWidgetItem(codes[size_t(i)].toString()));
        DivisionGrid->setItem(i, 2, new QTableWidgetItem(names[size_t(i)].toString()));
    }
    FDivisionModified = false;
}

void TSecurityForm::SaveDivisions(bool force)
{
    if (m_divisionUser.isEmpty() || !(FDivisionModified || force))
        return;
    // The codes of all checked rows are collected, not just the changed ones: with A and C ticked
    // out of A, B and C, the list is A, C.
    QStringList checked;
    for (int i = 0; i < DivisionGrid->rowCount(); ++i)
        if (DivisionGrid->item(i, 0)->checkState() == Qt::Checked)
            checked << DivisionGrid->item(i, 1)->text();
    security::RewriteUserDivisions(db(), m_divisionUser, checked);
    // Cleared only after the write has returned: if it raises, the ticks stay marked as unsaved
    // and the next save includes them again.
    FDivisionModified = false;
}

void TSecurityForm::loadPorts()
{
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // The results are matched by index: staff and staffPorts are both ordered by STAFF_CODE,
    // portCodes and portNames by PORT_CODE. The LEFT JOIN keeps staff without a port in the second
    // list, so that it stays in step with the first.
    const auto staff = a.queryColumn(t, QStringLiteral("SELECT STAFF_CODE FROM STAFF ORDER BY "
                                                       "STAFF_CODE"));
    const auto staffPorts = a.queryColumn(
        t, QStringLiteral("SELECT COALESCE(P.PORT_DESCRIPTION, '') FROM STAFF S LEFT JOIN "
                          "PORT_CODE P ON P.PORT_CODE = S.PORT_CODE ORDER BY S.STAFF_CODE"));
    const auto portCodes =
        a.queryColumn(t, QStringLiteral("SELECT PORT_CODE FROM PORT_CODE ORDER BY PORT_CODE"));
    const auto portNames = a.queryColumn(
        t, QStringLiteral("SELECT PORT_DESCRIPTION FROM PORT_CODE ORDER BY PORT_CODE"));
    t.commit();
    PortGrid->setRowCount(int(staff.size()));
    for (int i = 0; i < int(staff.size()); ++i) {
        const QString code = staff[size_t(i)].toString();
        PortGrid->setItem(i, 0, new QTableWidgetItem(code));
        auto *combo = new QComboBox(PortGrid);
        combo->addItem(QString(), QString());
        for (size_t p = 0; p < portCodes.size(); ++p)
            combo->addItem(portNames[p].toString(), portCodes[p].toString());
        // The port is looked up by its description. A staff member without one has an empty text,
        // which finds the blank entry; a text not in the list gives -1, which max turns into 0,
        // the blank entry again.
        combo->setCurrentIndex(std::max(0, combo->findText(staffPorts[size_t(i)].toString())));
        // Connected after the initial index is set, so that filling the grid writes nothing. Each
        // later choice is a transaction of its own.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, code](int) {
            RunGuarded(this, [this, combo, code] {
                const QString port = combo->currentData().toString();
                fb::Attachment &at = db();
                fb::Transaction w(at);
                // The blank entry is stored as NULL, not as an empty code.
                at.execute(w, QStringLiteral("UPDATE STAFF SET PORT_CODE = ? WHERE STAFF_CODE = ?"),
                           {port.isEmpty() ? fb::Value() : fb::Value(port), fb::Value(code)});
                w.commit();
            });
        });
        PortGrid->setCellWidget(i, 1, combo);
    }
}
