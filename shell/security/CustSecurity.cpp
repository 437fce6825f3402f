/*
 * Builds and drives the window where roles, their users and sub-roles, and the rights stored per
 * role are shown and changed. The constructor creates the tabs; FormShow then loads RoleGrid,
 * which feeds the role pickers, and later tab or filter changes reload the visible tab through
 * SetupTab. Grid rows on the rights tabs carry their database id, and flag boxes their flag name,
 * in Qt::UserRole, which the update and delete code reads back. m_filling keeps a reload from
 * being written back as an edit. Rights and sub-roles are written through db(), while role and
 * user changes open a separate administrative attachment.
 */
#include "shell/security/CustSecurity.h"

#include "data/zbvDatabase.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Controls.h"
#include "shell/core/SecurityAdmin.h"
#include "shell/core/FrameCommandRules.h"
#include "shell/core/SecurityCodeRoles.h"
#include "shell/security/SecurityCodeTabs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace security;

namespace {

/// The tabs after "Roles", in order: rights tabs and code tabs.
const QStringList secFormTabs{
    QStringLiteral("Objects"),       QStringLiteral("Reminders"),
    QStringLiteral("Notices"),       QStringLiteral("Processing"),
    QStringLiteral("Tasks"),         QStringLiteral("Period"),
    QStringLiteral("Batches"),       QStringLiteral("Forms"),
    QStringLiteral("Tables"),        QStringLiteral("Fields"),
    QStringLiteral("Charges"),       QStringLiteral("Attendance Codes"),
    QStringLiteral("Auto Shutdown"), QStringLiteral("Admin Options"),
    QStringLiteral("Full SSN"),      QStringLiteral("IO Memos"),
    QStringLiteral("NotesTab"),      QStringLiteral("Documents"),
};

/// The flag columns a rights tab shows.
QStringList secFormFlagNames(const QString &tab)
{
    // A caption not listed below gets an empty list, so its grid shows rows without boxes. Each
    // name must match an entry of FlagColumns(), because refreshRights reads the bit through the
    // pointer secFormFlag returns.
    if (tab == QLatin1String("Objects")) {
        QStringList all;
        for (const FlagColumn &c : FlagColumns())
            all << QLatin1String(c.name);
        return all;
    }
    if (tab == QLatin1String("Period"))
        return {QStringLiteral("NonDefaultPeriod"), QStringLiteral("MultiplePeriods")};
    if (tab == QLatin1String("Batches"))
        return {QStringLiteral("ClosedBatch"), QStringLiteral("NonOwnedBatch"),
                QStringLiteral("ClosedPeriodBatch")};
    if (tab == QLatin1String("Forms"))
        return {QStringLiteral("NoUpdate"), QStringLiteral("NoInsert"), QStringLiteral("NoDelete")};
    if (tab == QLatin1String("Tables"))
        return {QStringLiteral("NoSelect"), QStringLiteral("NoUpdate"), QStringLiteral("NoDelete"),
                QStringLiteral("NoInsert"), QStringLiteral("ReadOnly")};
    if (tab == QLatin1String("Fields"))
        return {QStringLiteral("Hidden"), QStringLiteral("ReadOnly")};
    if (tab == QLatin1String("Auto Shutdown"))
        return {QStringLiteral("Disabled")};
    return {};
}

// The pointer refers into what FlagColumns() returns and is not the caller's to delete. Null means
// that no flag has this name, which rightsCellChanged uses to tell flag boxes from the other cells
// of a row.
const FlagColumn *secFormFlag(const QString &name)
{
    for (const FlagColumn &c : FlagColumns())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

/// The grid's caption of a flag: the column caption without its line-break marker.
QString secFormFlagCaption(const QString &name)
{
    const FlagColumn *c = secFormFlag(name);
    return c ? QString::fromLatin1(c->caption).replace(u'~', u' ') : name;
}

// Several places must agree on this answer: the header list and the object picker in
// buildRightsTab, and the cells refreshRights fills. If one of them used a different test, the
// cells would no longer stand under their headers.
bool secFormShowsObject(const QString &tab)
{
    return tab == QLatin1String("Objects") || tab == QLatin1String("Forms") ||
           tab == QLatin1String("Tables") || tab == QLatin1String("Fields");
}

QPushButton *secFormButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

TCustomSecurityForm::TCustomSecurityForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Security Settings"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    auto *display = new QGroupBox(QStringLiteral("Display settings for:"), this);
    auto *displayLayout = new QHBoxLayout(display);
    AllRolesRadio = new QRadioButton(QStringLiteral("All Roles"), display);
    AllRolesRadio->setObjectName(QStringLiteral("AllRolesRadio"));
    AllRolesRadio->setChecked(true);
    OneRoleRadio = new QRadioButton(QStringLiteral("One Role:"), display);
    OneRoleRadio->setObjectName(QStringLiteral("OneRoleRadio"));
    RoleDisplayLookup = new QComboBox(display);
    RoleDisplayLookup->setObjectName(QStringLiteral("RoleDisplayLookup"));
    RoleDisplayLookup->setEnabled(false);
    RoleDisplayLookup->setMinimumWidth(180);
    displayLayout->addWidget(AllRolesRadio);
    displayLayout->addWidget(OneRoleRadio);
    displayLayout->addWidget(RoleDisplayLookup);
    displayLayout->addStretch();
    layout->addWidget(display);

    csPageControl1 = new QTabWidget(this);
    csPageControl1->setObjectName(QStringLiteral("csPageControl1"));
    csPageControl1->addTab(buildRolesTab(), QStringLiteral("Roles"));
    // The caption is also the key: each page goes into CodeTabs or RightsGrids under it, and
    // SetupTab later finds the page by the tab's text. Changing a tab's text without changing the
    // keys would leave the tab unloaded.
    for (const QString &caption : secFormTabs)
        csPageControl1->addTab(FindCodeRoleTab(caption) ? buildCodeTab(caption)
                                                        : buildRightsTab(caption),
                               caption);
    layout->addWidget(csPageControl1);

    // The handler is connected only after the tabs exist. Adding the first tab already changes the
    // current index, so an earlier connection would start a database reload from within the
    // constructor.
    const auto rerun = [this] {
        RoleDisplayLookup->setEnabled(OneRoleRadio->isChecked());
        SetupTab(csPageControl1->tabText(csPageControl1->currentIndex()));
    };
    // Both radio buttons have the same parent and exclude each other, so this one toggles
    // whichever of them is chosen. Connecting the other as well would reload the tab twice per
    // click.
    connect(OneRoleRadio, &QRadioButton::toggled, this, rerun);
    connect(RoleDisplayLookup, &QComboBox::currentTextChanged, this, rerun);
    connect(csPageControl1, &QTabWidget::currentChanged, this, rerun);
}

QStringList TCustomSecurityForm::TabCaptions() const
{
    QStringList captions;
    for (int i = 0; i < csPageControl1->count(); ++i)
        captions << csPageControl1->tabText(i);
    return captions;
}

QWidget *TCustomSecurityForm::buildRolesTab()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    RoleGrid = SecurityGrid(page, QStringLiteral("RoleGrid"), {QStringLiteral("Role")});
    UserGrid = SecurityGrid(page, QStringLiteral("UserGrid"),
                           {QStringLiteral("User"), QStringLiteral("Grantor")});
    SubRoleGrid = SecurityGrid(page, QStringLiteral("SubRoleGrid"), {QStringLiteral("Sub-Role")});
    grid->addWidget(new QLabel(QStringLiteral("Roles"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Users for this role"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sub-Roles for this role"), page), 0, 2);
    grid->addWidget(RoleGrid, 1, 0);
    grid->addWidget(UserGrid, 1, 1);
    grid->addWidget(SubRoleGrid, 1, 2);
    AddRoleBtn = secFormButton(page, QStringLiteral("AddRoleBtn"), QStringLiteral("Add Role"));
    DeleteRoleBtn =
        secFormButton(page, QStringLiteral("DeleteRoleBtn"), QStringLiteral("Delete Role"));
    AddUserBtn =
        secFormButton(page, QStringLiteral("AddUserBtn"), QStringLiteral("Add User to Role"));
    DeleteUserBtn = secFormButton(page, QStringLiteral("DeleteUserBtn"),
                                  QStringLiteral("Delete User From Role"));
    auto *roleButtons = new QHBoxLayout;
    roleButtons->addWidget(AddRoleBtn);
    roleButtons->addWidget(DeleteRoleBtn);
    auto *userButtons = new QHBoxLayout;
    userButtons->addWidget(AddUserBtn);
    userButtons->addWidget(DeleteUserBtn);
    SubRolePicker = new QComboBox(page);
    SubRolePicker->setObjectName(QStringLiteral("SubRolePicker"));
    AddSubRoleBtn =
        secFormButton(page, QStringLiteral("AddSubRoleBtn"), QStringLiteral("Add Sub-Role"));
    DeleteSubRoleBtn =
        secFormButton(page, QStringLiteral("DeleteSubRoleBtn"), QStringLiteral("Delete Sub-Role"));
    auto *subRoleButtons = new QHBoxLayout;
    subRoleButtons->addWidget(SubRolePicker, 1);
    subRoleButtons->addWidget(AddSubRoleBtn);
    subRoleButtons->addWidget(DeleteSubRoleBtn);
    grid->addLayout(roleButtons, 2, 0);
    grid->addLayout(userButtons, 2, 1);
    grid->addLayout(subRoleButtons, 2, 2);
    connect(AddSubRoleBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { addSubRole(); }); });
    connect(DeleteSubRoleBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { deleteSubRole(); }); });
    connect(RoleGrid, &QTableWidget::itemSelectionChanged, this, [this] { refreshRoleDetail(); });
    connect(AddRoleBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { addRole(); }); });
    connect(DeleteRoleBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { deleteRole(); }); });
    connect(AddUserBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { addUserToRole(); }); });
    connect(DeleteUserBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { deleteUserFromRole(); }); });
    return page;
}

QWidget *TCustomSecurityForm::buildRightsTab(const QString &caption)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The header order must match the order in which refreshRights sets the cells: role, object,
    // sub-object, then the flags in the order of secFormFlagNames.
    QStringList headers{QStringLiteral("Role")};
    if (secFormShowsObject(caption))
        headers << (caption == QLatin1String("Fields") ? QStringLiteral("Table and Field")
                                                       : QStringLiteral("Object"));
    if (caption == QLatin1String("Objects"))
        headers << QStringLiteral("Sub-Object");
    for (const QString &flag : secFormFlagNames(caption))
        headers << secFormFlagCaption(flag);
    QString objectName = caption;
    objectName.remove(u' ');
    QTableWidget *grid = SecurityGrid(page, objectName + QStringLiteral("Grid"), headers);
    RightsGrids.insert(caption, grid);
    layout->addWidget(grid);
    if (caption == QLatin1String("Fields"))
        layout->addWidget(new QLabel(QStringLiteral("This works when the dataset on the form is a "
                                                    "zbvSQLDataset or a zbvBatchSQLDataset."),
                                     page));
    auto *buttons = new QHBoxLayout;
    // refillRoleLookup fills this list and refreshRights shows it only in "All Roles" mode;
    // addRightsRow reads it when no other source has given a role.
    auto *rolePicker = new QComboBox(page);
    rolePicker->setObjectName(objectName + QStringLiteral("RolePicker"));
    rolePicker->setMinimumWidth(140);
    RightsRolePickers.insert(caption, rolePicker);
    buttons->addWidget(rolePicker);
    if (secFormShowsObject(caption)) {
        auto *picker = new QComboBox(page);
        picker->setObjectName(objectName + QStringLiteral("ObjectPicker"));
        picker->setEditable(true);
        picker->setMinimumWidth(200);
        picker->setInsertPolicy(QComboBox::NoInsert);
        ObjectPickers.insert(caption, picker);
        buttons->addWidget(picker);
    }
    if (caption == QLatin1String("Objects") || caption == QLatin1String("Fields")) {
        auto *second = new QComboBox(page);
        second->setObjectName(objectName + (caption == QLatin1String("Fields")
                                                ? QStringLiteral("FieldPicker")
                                                : QStringLiteral("SubObjectPicker")));
        second->setEditable(true);
        second->setMinimumWidth(200);
        second->setInsertPolicy(QComboBox::NoInsert);
        buttons->addWidget(second);
        QComboBox *object = ObjectPickers.value(caption);
        if (caption == QLatin1String("Fields")) {
            FieldPicker = second;
            // The fields are listed anew on each change of the table text, typing included. An
            // empty table name or a lost connection leaves the list empty, and the field can still
            // be typed.
            connect(object, &QComboBox::currentTextChanged, this, [this](const QString &table) {
                FieldPicker->clear();
                if (AppDB && AppDB->Connected() && !table.trimmed().isEmpty())
                    RunGuarded(this,
                               [&] { FieldPicker->addItems(TableFieldNames(db(), table)); });
            });
        } else {
            SubObjectPicker = second;
            // This follows the chosen entry and not the text, because ComponentNamesOf may create
            // a whole form to list its components; listening to the text could do that work while
            // the user types.
            connect(object, &QComboBox::currentIndexChanged, this, [this, object](int) {
                SubObjectPicker->clear();
                SubObjectPicker->addItems(ComponentNamesOf(object->currentText().trimmed()));
            });
        }
    }
    QPushButton *add = secFormButton(page, objectName + QStringLiteral("AddBtn"),
                                     caption == QLatin1String("Fields")
                                         ? QStringLiteral("Add to List")
                                         : QStringLiteral("Add"));
    QPushButton *remove =
        secFormButton(page, objectName + QStringLiteral("DeleteBtn"), QStringLiteral("Delete"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this,
            [this, caption] { RunGuarded(this, [this, caption] { addRightsRow(caption); }); });
    connect(remove, &QPushButton::clicked, this,
            [this, caption] { RunGuarded(this, [this, caption] { deleteRightsRow(caption); }); });
    connect(grid, &QTableWidget::cellChanged, this, [this, caption](int row, int column) {
        RunGuarded(this, [&] { rightsCellChanged(caption, row, column); });
    });
    return page;
}

QWidget *TCustomSecurityForm::buildCodeTab(const QString &caption)
{
    // The caption must be one that FindCodeRoleTab knows, which the constructor has tested before
    // calling. The page receives a function and not an attachment, so db() checks the connection
    // at each use instead of once while the form is built.
    auto *page = new TCodeRoleTabPage(*FindCodeRoleTab(caption),
                                      [this]() -> fb::Attachment & { return db(); });
    QString objectName = caption;
    page->setObjectName(objectName.remove(u' ') + QStringLiteral("Tab"));
    CodeTabs.insert(caption, page);
    return page;
}

QStringList TCustomSecurityForm::ComponentNamesOf(const QString &formClass)
{
    QStringList names;
    const auto collect = [&names](const QObject *form) {
        // findChildren searches the whole tree below the form, not just its direct children.
        // Unnamed objects are skipped, as are the "qt_" names Qt gives to its internal parts.
        for (const QObject *child : form->findChildren<QObject *>()) {
            const QString name = child->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                names << name;
        }
    };
    try {
        TScreen *screen = ScreenObject();
        // An open form is read as it stands. Otherwise a temporary one is created and freed after
        // its names have been copied; a class name that is not found gives an empty list.
        if (TForm *open = screen ? screen->FindForm(formClass) : nullptr) {
            collect(open);
        } else if (const TFormClass type = FindFormClass(formClass)) {
            TForm *temporary = CreateFormOf(type, nullptr);
            collect(temporary);
            temporary->Free();
        }
    } catch (...) {
        // Listing is only a help for typing: a form that cannot be made offers nothing.
        return {};
    }
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TCustomSecurityForm::fillPickers()
{
    const QStringList forms = RegisteredFormClassNames();
    const QStringList tables = DatabaseTableNames(db());
    for (auto it = ObjectPickers.cbegin(); it != ObjectPickers.cend(); ++it) {
        const bool formTab =
            it.key() == QLatin1String("Objects") || it.key() == QLatin1String("Forms");
        // Without the block, adding the first item would change the current index and text and set
        // off the dependent handlers, which query fields or create a form, although the user has
        // chosen nothing.
        const QSignalBlocker block(it.value());
        it.value()->clear();
        it.value()->addItems(formTab ? forms : tables);
        it.value()->setCurrentIndex(-1);
    }
}

// The form's own queries get their connection here, so a lost login ends in one exception before a
// statement runs. The reference belongs to AppDB, and callers fetch it anew for each operation
// instead of keeping it.
fb::Attachment &TCustomSecurityForm::db()
{
    if (!AppDB || !AppDB->Connected())
        throw Exception(msg::SReLogin);
    return AppDB->Attachment();
}

bool TCustomSecurityForm::isSysdba() const
{
    return CurrentUser.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

bool TCustomSecurityForm::serverIsVersion3()
{
    return IsVersion3OrLater(db().engineVersion());
}

void TCustomSecurityForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    // The order matters: refreshRoles filters by ApplicationType, so this must be known first, and
    // refillRoleLookup copies its entries from the RoleGrid that refreshRoles fills.
    if (AppDB) {
        ApplicationType = AppDB->GetApplicationTypeString();
        CurrentUser = AppDB->GetCurrentUserID();
    }
    refreshRoles();
    refillRoleLookup();
    if (AppDB && AppDB->Connected())
        fillPickers();
    const int ioMemos = TabCaptions().indexOf(QStringLiteral("IO Memos"));
    csPageControl1->setTabVisible(ioMemos, IOMemosAvailable());
}

bool TCustomSecurityForm::IOMemosAvailable()
{
    if (!AppDB || !AppDB->Connected())
        return false;
    try {
        fb::Attachment &a = db();
        fb::Transaction t(a);
        const int count =
            a.queryValue(t, QStringLiteral("select count(*) from endpoint e where e.service = "
                                           "'QORLMEMOS' AND E.PROGRAM = 'YVQ DUES' AND "
                                           "E.ENVIRONMENT = 'PROD' "))
                .toInt();
        t.commit();
        return count > 0;
    } catch (const std::exception &) {
        // No memo service set up here (or no endpoint table at all).
        return false;
    }
}

QString TCustomSecurityForm::currentRole() const
{
    const int row = RoleGrid->currentRow();
    return row >= 0 && RoleGrid->item(row, 0) ? RoleGrid->item(row, 0)->text() : QString();
}

// An empty text stands for "All Roles" and switches off the role filter in refreshRights; in "One
// Role" mode the result may also be "DEFAULT", which refillRoleLookup adds.
QString TCustomSecurityForm::displayRole() const
{
    return OneRoleRadio->isChecked() ? RoleDisplayLookup->currentText() : QString();
}

void TCustomSecurityForm::refreshRoles()
{
    const QString keep = currentRole();
    fb::Attachment &a = db();
    fb::Transaction t(a);
    std::vector<fb::Value> roles;
    // Without an application type every role not marked as a system role is listed, with coalesce
    // counting a null flag as 0. With one, the join limits the list to roles entered in
    // ZBV_APP_Role for that type.
    if (ApplicationType.isEmpty())
        roles =
            a.queryColumn(t, QStringLiteral("SELECT Trim(R.RDB$Role_Name) as RDB$Role_Name "
                                            "FROM RDB$Roles R where coalesce(R.RDB$SYSTEM_FLAG, "
                                            "0) = 0 order by 1"));
    else
        roles = a.queryColumn(t,
                              QStringLiteral("SELECT Trim(R.RDB$Role_Name) as RDB$Role_Name FROM "
                                             "RDB$Roles R JOIN ZBV_APP_Role A on "
                                             "A.Role_Name=R.RDB$Role_Name Where Application_Type=? "
                                             "order by 1"),
                              {fb::Value(ApplicationType)});
    t.commit();
    RoleGrid->setRowCount(int(roles.size()));
    // With roles A, B and C and B kept, the loop ends with 1; if B has gone, the first row stays
    // chosen, and an empty list gives -1 and no selection.
    int select = roles.empty() ? -1 : 0;
    for (int i = 0; i < int(roles.size()); ++i) {
        RoleGrid->setItem(i, 0, new QTableWidgetItem(roles[size_t(i)].toString()));
        if (roles[size_t(i)].toString() == keep)
            select = i;
    }
    if (select >= 0)
        RoleGrid->selectRow(select);
    DeleteRoleBtn->setEnabled(!roles.empty());
    // selectRow reports nothing when the row was already selected, and with no roles it is not
    // called, so the detail is refreshed here in any case.
    refreshRoleDetail();
}

void TCustomSecurityForm::refreshRoleDetail()
{
    const QString role = currentRole();
    // Everything is cleared before the early return, so that without a role or a connection no
    // users or sub-roles of the previous role remain on view.
    UserGrid->setRowCount(0);
    SubRoleGrid->setRowCount(0);
    SubRolePicker->clear();
    if (role.isEmpty() || !AppDB || !AppDB->Connected())
        return;
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // queryColumn delivers one column, so user and grantor travel in one text with '|' between
    // them: user X granted by SYSDBA arrives as "X|SYSDBA" and is split below. Privilege 'M' marks
    // role membership in Firebird, and any grantor other than SYSDBA, a null one included, reads
    // "ADM user".
    const auto users = a.queryColumn(
        t,
        QStringLiteral("SELECT Trim(RDB$USER) || '|' || iif(Trim(RDB$GRANTOR) = 'SYSDBA', "
                       "'SYSDBA', 'ADM user') FROM RDB$USER_PRIVILEGES WHERE RDB$PRIVILEGE = 'M' "
                       "and RDB$RELATION_NAME = ? ORDER BY RDB$USER"),
        {fb::Value(role)});
    t.commit();
    const QStringList subRoles = SubRolesOf(a, role);
    UserGrid->setRowCount(int(users.size()));
    for (int i = 0; i < int(users.size()); ++i) {
        const QStringList parts = users[size_t(i)].toString().split(u'|');
        UserGrid->setItem(i, 0, new QTableWidgetItem(parts.value(0)));
        UserGrid->setItem(i, 1, new QTableWidgetItem(parts.value(1)));
    }
    SubRoleGrid->setRowCount(int(subRoles.size()));
    for (int i = 0; i < int(subRoles.size()); ++i)
        SubRoleGrid->setItem(i, 0, new QTableWidgetItem(subRoles[i]));
    SubRolePicker->clear();
    SubRolePicker->addItems(SubRoleChoices(roleChoices(), role));
}

QStringList TCustomSecurityForm::roleChoices() const
{
    QStringList roles;
    for (int i = 0; i < RoleGrid->rowCount(); ++i)
        roles << RoleGrid->item(i, 0)->text();
    return roles;
}

void TCustomSecurityForm::addSubRole()
{
    const QString role = currentRole();
    const QString subRole = SubRolePicker->currentText();
    if (role.isEmpty() || subRole.isEmpty())
        return;
    AddSubRole(db(), role, subRole, roleChoices());
    refreshRoleDetail();
}

void TCustomSecurityForm::deleteSubRole()
{
    const QString role = currentRole();
    const int row = SubRoleGrid->currentRow();
    if (role.isEmpty() || row < 0 || !SubRoleGrid->item(row, 0))
        return;
    if (MessageDlg(framecmd::SConfirmDeletion, mtConfirmation,
                   mbOKCancel) != mrOk)
        return;
    DeleteSubRole(db(), role, SubRoleGrid->item(row, 0)->text());
    refreshRoleDetail();
}

void TCustomSecurityForm::refillRoleLookup()
{
    const QString keep = RoleDisplayLookup->currentText();
    // Clearing and refilling would change the current text several times, and each change would
    // reload the visible tab, so signals are held back until this method ends.
    const QSignalBlocker block(RoleDisplayLookup);
    RoleDisplayLookup->clear();
    for (int i = 0; i < RoleGrid->rowCount(); ++i)
        RoleDisplayLookup->addItem(RoleGrid->item(i, 0)->text());
    RoleDisplayLookup->addItem(QStringLiteral("DEFAULT"));
    // findText gives -1 for a role that has gone, and max turns that into the first entry.
    // "DEFAULT" was added last, so the list has at least one entry even without roles.
    RoleDisplayLookup->setCurrentIndex(std::max(0, RoleDisplayLookup->findText(keep)));
    // The role of new rights rows in "All Roles" mode: every role and "DEFAULT".
    for (QComboBox *picker : std::as_const(RightsRolePickers)) {
        const QString kept = picker->currentText();
        picker->clear();
        for (int i = 0; i < RoleDisplayLookup->count(); ++i)
            picker->addItem(RoleDisplayLookup->itemText(i));
        // An unfilled picker starts on "DEFAULT", and one whose role has gone falls back to the
        // last entry, which is "DEFAULT" as well.
        const int index = picker->findText(kept.isEmpty() ? QStringLiteral("DEFAULT") : kept);
        picker->setCurrentIndex(index >= 0 ? index : picker->count() - 1);
    }
}

void TCustomSecurityForm::SetupTab(const QString &caption)
{
    if (caption == QLatin1String("Roles"))
        refreshRoles();
    else if (RightsGrids.contains(caption))
        refreshRights(caption);
    else if (CodeTabs.contains(caption) && AppDB && AppDB->Connected())
        CodeTabs.value(caption)->Setup(displayRole(), roleChoices());
}

void TCustomSecurityForm::refreshRights(const QString &caption)
{
    if (!AppDB || !AppDB->Connected())
        return;
    QTableWidget *grid = RightsGrids.value(caption);
    const auto row = NewRowForTab(caption);
    // The constant condition lets every later part begin with "and". Each placeholder must get its
    // value in params at the same step, because values are matched by position.
    QString sql = QStringLiteral(" FROM ZBV_ROLE_DATA WHERE 1 = 1");
    std::vector<fb::Value> params;
    if (!ApplicationType.isEmpty()) {
        sql += QStringLiteral(" and SUPEROBJECT_NAME = ?");
        params.emplace_back(ApplicationType);
    }
    // NewRowForTab is the same pattern addRightsRow uses for new rows, so a tab lists the rows it
    // would itself create. Where the pattern has no sub-object name, the tab is not narrowed by
    // it.
    if (row && !row->subObjectName.isEmpty()) {
        sql += QStringLiteral(" and SUBOBJECT_NAME = ?");
        params.emplace_back(row->subObjectName);
        if (!row->objectName.isEmpty()) {
            sql += QStringLiteral(" and OBJECT_NAME = ?");
            params.emplace_back(row->objectName);
        }
    }
    const QString role = displayRole();
    RightsRolePickers.value(caption)->setVisible(role.isEmpty());
    if (!role.isEmpty()) {
        // The rows of "DEFAULT" are shown beside those of the chosen role. The brackets, closed
        // below, keep the "or" parts from overriding the application and object conditions before
        // them.
        sql += QStringLiteral(" and (ROLE_NAME = ? or ROLE_NAME = 'DEFAULT'");
        params.emplace_back(role);
        // A SUB_ROLE row with ROLE_NAME A and SUB_ROLE_NAME B makes the display of B include the
        // rows of A.
        if (caption == QLatin1String("Objects")) {
            sql += QStringLiteral(" or ROLE_NAME in (SELECT ROLE_NAME FROM SUB_ROLE WHERE "
                                  "SUB_ROLE_NAME = ?)");
            params.emplace_back(role);
        }
        sql += u')';
    }
    // Each order ends with the row id, which settles ties. Without it rows with equal names could
    // come in a different order in each column query, and the values would be joined to the wrong
    // rows below.
    sql += caption == QLatin1String("Objects")
               ? QStringLiteral(" ORDER BY ROLE_NAME, OBJECT_NAME, SUBOBJECT_NAME, "
                                "ZBV_ROLE_DATA_ID")
               : QStringLiteral(" ORDER BY OBJECT_NAME, SUBOBJECT_NAME, ROLE_NAME, "
                                "ZBV_ROLE_DATA_ID");
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // One column at a time, all in the same order and the same transaction.
    const auto column = [&](const char *name) {
        return a.queryColumn(t, QStringLiteral("SELECT ") + QLatin1String(name) + sql, params);
    };
    const auto ids = column("ZBV_ROLE_DATA_ID");
    const auto roles = column("ROLE_NAME");
    const auto objects = column("OBJECT_NAME");
    const auto subObjects = column("SUBOBJECT_NAME");
    const auto values = column("FLAGS");
    t.commit();

    // The flag is set for the rest of the method and restored on leaving it, even by an exception.
    // Every setItem below reports a changed cell, which would otherwise be treated as an edit by
    // the user.
    const QScopedValueRollback filling(m_filling, true);
    const QStringList flags = secFormFlagNames(caption);
    grid->setRowCount(0);
    for (size_t i = 0; i < ids.size(); ++i) {
        const fb::Value &idValue = ids[i];
        const QString roleName = roles[i].toString();
        const QString object = objects[i].toString();
        const QString subObject = subObjects[i].toString();
        const int value = values[i].toInt();
        const int r = grid->rowCount();
        grid->insertRow(r);
        auto *first = new QTableWidgetItem(roleName);
        // This id is the only link from the grid row to its database row; rightsCellChanged and
        // deleteRightsRow read it from here.
        first->setData(Qt::UserRole, idValue.toInt());
        grid->setItem(r, 0, first);
        int col = 1;
        if (secFormShowsObject(caption))
            grid->setItem(r, col++, new QTableWidgetItem(object));
        if (caption == QLatin1String("Objects"))
            grid->setItem(r, col++, new QTableWidgetItem(subObject));
        for (const QString &flag : flags) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // A value of 5 is binary 101, so the flags with bit 0 and bit 2 are ticked and the one
            // with bit 1 is not.
            item->setCheckState((value >> secFormFlag(flag)->bit) & 1 ? Qt::Checked
                                                                      : Qt::Unchecked);
            item->setData(Qt::UserRole, flag);
            grid->setItem(r, col++, item);
        }
    }
}

void TCustomSecurityForm::rightsCellChanged(const QString &caption, int row, int column)
{
    if (m_filling)
        return;
    QTableWidget *grid = RightsGrids.value(caption);
    // Object and sub-object cells carry no data under Qt::UserRole, so a change in them writes
    // nothing.
    if (!grid->item(row, 0) || grid->item(row, column)->data(Qt::UserRole).toString().isEmpty())
        return;
    // The flag word keeps the bits this tab does not show and takes every shown box.
    const int id = grid->item(row, 0)->data(Qt::UserRole).toInt();
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // The stored word is read again in the transaction that updates it, so the hidden bits come
    // from the database and not from the time the grid was filled.
    int value = a.queryValue(t,
                             QStringLiteral("SELECT FLAGS FROM ZBV_ROLE_DATA WHERE "
                                            "ZBV_ROLE_DATA_ID = ?"),
                             {fb::Value(id)})
                    .toInt();
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem *item = grid->item(row, c);
        const FlagColumn *flag = item ? secFormFlag(item->data(Qt::UserRole).toString()) : nullptr;
        if (!flag)
            continue;
        // If 9 (binary 1001) is stored and the tab shows bits 0 and 1, clearing the first and
        // ticking the second gives 8 and then 10; bit 3 stays set.
        if (item->checkState() == Qt::Checked)
            value |= 1 << flag->bit;
        else
            value &= ~(1 << flag->bit);
    }
    a.execute(t, QStringLiteral("UPDATE ZBV_ROLE_DATA SET FLAGS = ? WHERE ZBV_ROLE_DATA_ID = ?"),
              {fb::Value(value), fb::Value(id)});
    t.commit();
}

void TCustomSecurityForm::addRightsRow(const QString &caption)
{
    const auto row = NewRowForTab(caption);
    if (!row)
        return;
    QString object = row->objectName;
    QString subObject = row->subObjectName;
    QString role = displayRole();
    QTableWidget *grid = RightsGrids.value(caption);
    if (caption == QLatin1String("Fields")) {
        const QString table = ObjectPickers.value(caption)->currentText().trimmed();
        if (table.isEmpty())
            throw Exception(msg::SChooseTable);
        const QString field = FieldPicker->currentText().trimmed();
        if (field.isEmpty())
            throw Exception(msg::SChooseField);
        object = table + u'.' + field;
        // The new field row belongs to the role of the row that was current.
        if (grid->currentRow() >= 0 && grid->item(grid->currentRow(), 0))
            role = grid->item(grid->currentRow(), 0)->text();
    } else if (object.isEmpty()) {
        // Only tabs accepted by secFormShowsObject have a picker in this map, so any other tab
        // needs an object name from NewRowForTab.
        object = ObjectPickers.value(caption)->currentText().trimmed();
        if (object.isEmpty())
            throw Exception(caption == QLatin1String("Tables") ? msg::SChooseTable
                                                               : msg::SChooseForm);
    }
    // SubObjectPicker sits on the "Objects" tab, so other tabs depend on NewRowForTab to supply
    // the sub-object name.
    if (subObject.isEmpty()) {
        subObject = SubObjectPicker->currentText().trimmed();
        if (subObject.isEmpty())
            throw Exception(msg::SChooseComponent);
    }
    // The role is settled in steps: the displayed role, or for "Fields" the role of the current
    // row, then this tab's picker, then "DEFAULT".
    if (role.isEmpty())
        role = RightsRolePickers.value(caption)->currentText();
    if (role.isEmpty())
        role = QStringLiteral("DEFAULT");
    fb::Attachment &a = db();
    fb::Transaction t(a);
    // The database generator supplies the id. Without an application type SUPEROBJECT_NAME is
    // stored as null, and refreshRights leaves out its filter on that column in the same case.
    a.execute(t,
              QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                             "SUPEROBJECT_NAME, OBJECT_NAME, SUBOBJECT_NAME, FLAGS) VALUES (NEXT "
                             "VALUE FOR ZBV_ROLE_DATA_ID, ?, ?, ?, ?, ?)"),
              {fb::Value(role),
               ApplicationType.isEmpty() ? fb::Value() : fb::Value(ApplicationType),
               fb::Value(object), fb::Value(subObject.trimmed()), fb::Value(row->flags)});
    t.commit();
    refreshRights(caption);
}

void TCustomSecurityForm::deleteRightsRow(const QString &caption)
{
    QTableWidget *grid = RightsGrids.value(caption);
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, 0))
        return;
    if (MessageDlg(framecmd::SConfirmDeletion, mtConfirmation,
                   mbOKCancel) != mrOk)
        return;
    fb::Attachment &a = db();
    fb::Transaction t(a);
    a.execute(t, QStringLiteral("DELETE FROM ZBV_ROLE_DATA WHERE ZBV_ROLE_DATA_ID = ?"),
              {fb::Value(grid->item(row, 0)->data(Qt::UserRole).toInt())});
    t.commit();
    refreshRights(caption);
}

// ---------------------------------------------------------------------------------------------
// Roles and memberships: every change on an administrative attachment of its own.

namespace {
// Returned by value, the attachment belongs to the caller and lives as long as the caller's
// variable. It uses the connection parameters of AppDB, which must therefore be set before this is
// called.
fb::Attachment secFormAdmin()
{
    auto *main = Application->MainForm();
    const int localNumber = main ? main->property("LocalNumber").toString().toInt() : 0;
    return OpenAdminAttachment(
        AppDB->Attachment().params(),
        SiteAdminLoginSources(AppDB->GetCurrentUserID(), AppDB->CurrentPassword(), localNumber));
}
} // namespace

void TCustomSecurityForm::addRole()
{
    // The server version is asked first, and that call throws when there is no connection, before
    // the user has typed anything. The warning needs both conditions, a version 3 server or later
    // and the SYSDBA login.
    if (serverIsVersion3() && isSysdba() &&
        MessageDlg(msg::SAddRoleSysdbaWarning, mtWarning, mbOKCancel) != mrOk)
        return;
    QString role;
    if (!InputQuery(msg::SAddRoleCaption, msg::SRoleNamePrompt, role))
        return;
    const QString name = CheckedName(role);
    fb::Attachment admin = secFormAdmin();
    // An existing role is reported but does not end the method, so the list is still refreshed and
    // that role selected when it is listed.
    if (!CreateRole(admin, name, ApplicationType))
        MessageDlg(msg::SRoleExists, mtWarning, mbOK);
    refreshRoles();
    // The search uses the name from CheckedName and needs the rows refreshRoles has just built;
    // refillRoleLookup follows because it copies them.
    for (int i = 0; i < RoleGrid->rowCount(); ++i)
        if (RoleGrid->item(i, 0)->text() == name)
            RoleGrid->selectRow(i);
    refillRoleLookup();
}

void TCustomSecurityForm::deleteRole()
{
    const QString role = currentRole();
    if (role.isEmpty())
        return;
    if (MessageDlg(DeleteRoleConfirmation(role, UserGrid->rowCount()), mtConfirmation,
                   mbOKCancel) != mrOk)
        return;
    QString answer;
    if (!InputQuery(msg::SConfirmation, msg::STypeYes, answer)) {
        ShowMessage(msg::SRoleNotDeleted);
        return;
    }
    // The comparison is exact, so "yes" is refused. Cancelling the prompt and typing something
    // else end with different messages, and neither deletes anything.
    if (answer != QLatin1String("YES")) {
        ShowMessage(msg::SRoleYesRequired);
        return;
    }
    {
        // The inner block ends the life of the administrative attachment before the lists are read
        // again through db().
        fb::Attachment admin = secFormAdmin();
        DeleteRole(admin, role, ApplicationType);
    }
    refreshRoles();
    refillRoleLookup();
    ShowMessage(msg::SRoleDeleted);
}

void TCustomSecurityForm::addUserToRole()
{
    const QString role = currentRole();
    if (role.isEmpty())
        return;
    QString user;
    if (!InputQuery(msg::SAddUserToRoleCaption + u'"' + role + u'"', msg::SUserNamePrompt, user))
        return;
    CheckedName(user);
    if (serverIsVersion3() && isSysdba() &&
        MessageDlg(msg::SAddUserSysdbaWarning, mtWarning, mbOKCancel) != mrOk)
        return;
    {
        fb::Attachment admin = secFormAdmin();
        AddUserToRole(admin, role, user);
    }
    refreshRoleDetail();
}

void TCustomSecurityForm::deleteUserFromRole()
{
    const QString role = currentRole();
    const int row = UserGrid->currentRow();
    if (role.isEmpty() || row < 0)
        return;
    const QString user = UserGrid->item(row, 0)->text();
    // This text is written by the query in refreshRoleDetail; rewording it there would make this
    // comparison fail and pass the wrong value to DeleteUserFromRole.
    const bool bySysdba = UserGrid->item(row, 1)->text() == QLatin1String("SYSDBA");
    if (MessageDlg(DeleteUserFromRoleConfirmation(user, role), mtConfirmation, mbOKCancel) != mrOk)
        return;
    QString answer;
    if (!InputQuery(msg::SConfirmation, msg::SDeleteUserYesPrompt, answer)) {
        ShowMessage(msg::SUserNotDeleted);
        return;
    }
    if (answer != QLatin1String("YES")) {
        ShowMessage(msg::SUserYesRequired);
        return;
    }
    {
        fb::Attachment admin = secFormAdmin();
        // The question is handed over as a callback, so DeleteUserFromRole decides whether and
        // when to ask it. user is captured by reference, so the callback must not be kept after
        // this method returns.
        DeleteUserFromRole(admin, role, user, bySysdba, [&user] {
            return MessageDlg(msg::SDropLastLogin.arg(user), mtConfirmation, mbYesNo) == mrYes;
        });
    }
    refreshRoleDetail();
    ShowMessage(msg::SUserDeletedFromRole);
}
