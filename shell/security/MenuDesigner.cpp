/*
 * Lets a user pick a role, edit the enabled and auto-start state of each menu item in a tree, and
 * see the result in a working copy of the menu bar. Choosing a role copies the source menu into a
 * flat item list, then works out each item's state from the role's rows, its master role's rows
 * and the default rows. The item list, tree nodes and copied actions share one index, so they must
 * be filled in the same order. Edits change only the list in memory until a save passes it to the
 * rights store with the rows it was loaded from.
 */
#include "shell/security/MenuDesigner.h"

#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace menudesigner;

namespace {

/// Tree columns: the caption; the row of the item list is kept in the item's user data.
constexpr int menuDesignerRowRole = Qt::UserRole + 1;

} // namespace

TMenuEditForm::TMenuEditForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("MenuEditForm"));
    SetCaption(SCaption);
    FDatabaseName = Genutil::MainDatabaseName;
    resize(560, 480);

    auto *layout = new QVBoxLayout(this);
    SimulatedMenu = new QMenuBar(this);
    SimulatedMenu->setObjectName(QStringLiteral("SimulatedMenu"));
    // Keeps the copy inside the form; on macOS a native menu bar would move to the top of the
    // screen.
    SimulatedMenu->setNativeMenuBar(false);
    layout->addWidget(SimulatedMenu);

    auto *roleRow = new QHBoxLayout;
    roleRow->addWidget(new QLabel(QStringLiteral("Role:"), this));
    RoleComboBox = new QComboBox(this);
    RoleComboBox->setObjectName(QStringLiteral("RoleComboBox"));
    roleRow->addWidget(RoleComboBox, 1);
    layout->addLayout(roleRow);
    SubRoleLabel = new QLabel(this);
    SubRoleLabel->setObjectName(QStringLiteral("SubRoleLabel"));
    layout->addWidget(SubRoleLabel);

    MenuTreeView = new QTreeWidget(this);
    MenuTreeView->setObjectName(QStringLiteral("MenuTreeView"));
    MenuTreeView->setHeaderHidden(true);
    MenuTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(MenuTreeView, 1);

    TreePopupMenu = new QMenu(this);
    TreePopupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
    Enabled1 = TreePopupMenu->addAction(SEnabledCaption);
    Enabled1->setObjectName(QStringLiteral("Enabled1"));
    Enabled1->setCheckable(true);
    Enabled1->setStatusTip(SEnabledHint);
    AutoStart1 = TreePopupMenu->addAction(SAutoStartCaption);
    AutoStart1->setObjectName(QStringLiteral("AutoStart1"));
    AutoStart1->setCheckable(true);
    AutoStart1->setStatusTip(SAutoStartHint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    // textActivated fires only on a user's choice, so setting the combo's index in SelectRole does
    // not call SelectRole again.
    connect(RoleComboBox, &QComboBox::textActivated, this,
            [this](const QString &role) { SelectRole(role); });
    connect(MenuTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *node = MenuTreeView->itemAt(pos);
        if (!node)
            return;
        // The pop-up's actions work on the tree's current item, so the clicked node has to become
        // current before their check marks are set.
        MenuTreeView->setCurrentItem(node);
        preparePopup();
        TreePopupMenu->popup(MenuTreeView->viewport()->mapToGlobal(pos));
    });
    // The actions are tied to triggered, not toggled: preparePopup sets the check marks by code,
    // and that must not flip the item's state.
    connect(Enabled1, &QAction::triggered, this, [this] { EnabledClick(); });
    connect(AutoStart1, &QAction::triggered, this, [this] { AutoStartClick(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveRoleSettings(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TMenuEditForm::~TMenuEditForm() = default;

// Looks the database up by name on each call, so a changed DatabaseName counts from the next call
// on. Throws when the session has no database of that name.
TDatabase &TMenuEditForm::database() const
{
    TDatabase *found = Session.FindDatabase(FDatabaseName);
    if (!found)
        throw Exception(QStringLiteral("No DataBase for ") + FDatabaseName);
    return *found;
}

void TMenuEditForm::FormShow()
{
    TForm::FormShow();
    // A menu given through SetSourceMenu wins; otherwise the first TMainMenu found under the main
    // form is used. With neither, the source stays null and CloneMenu yields an empty list.
    if (!FSourceMenu) {
        TForm *main = Application->MainForm();
        if (auto *menu = main ? main->findChild<TMainMenu *>() : nullptr)
            FSourceMenu = menu->Items();
    }
    TMenuRightsStore store(database(), FApplicationType);
    const QScopedValueRollback loading(m_loadingRoles, true);
    RoleComboBox->clear();
    RoleComboBox->addItems(store.Roles());
    // Filling an empty combo selects its first entry; -1 undoes that, so no role looks chosen
    // while the tree is still empty.
    RoleComboBox->setCurrentIndex(-1);
    m_defaultRows = store.DefaultRows();
    m_items.clear();
    rebuildTree();
}

// The order matters. The save question comes first because SaveRoleSettings writes under FOldRole,
// which is replaced just after. CloneMenu must precede RestoreRoleSettings, which fills the states
// of the rows the clone makes. Answering No drops the edits, as the list is rebuilt.
void TMenuEditForm::SelectRole(const QString &role)
{
    if (FChanged && !FOldRole.isEmpty() &&
        MessageDlg(SSaveChangesQuestion, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes)
        SaveRoleSettings();
    FChanged = false;
    FOldRole = role;
    if (RoleComboBox->currentText() != role) {
        const QScopedValueRollback loading(m_loadingRoles, true);
        RoleComboBox->setCurrentIndex(RoleComboBox->findText(role));
    }
    CloneMenu();
    RestoreRoleSettings();
    if (TMenuRightsStore(database(), FApplicationType).IsAdminRole(role))
        ShowMessage(AdminRoleNote(role));
}

void TMenuEditForm::CloneMenu()
{
    m_items.clear();
    SimulatedMenu->clear();
    m_simulated.clear();
    FSortCounter = 0;
    if (FSourceMenu)
        cloneItems(FSourceMenu, SMainMenuParent, nullptr);
    rebuildTree();
}

// Walks the menu depth first, adding a parent before its children. For File with child Open,
// followed by Edit, the sort orders are 1, 2 and 3. A null copyParent means the copy goes straight
// onto the menu bar.
void TMenuEditForm::cloneItems(TMenuItem *parent, const QString &parentName, QMenu *copyParent)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        // Separators and unnamed items get no row, since rights are looked up by item name. A
        // skipped item's children are skipped with it.
        if (item->Caption() == QLatin1String("-") || item->Name().isEmpty())
            continue;
        QString caption = item->Caption();
        // Only the first ampersand is removed, so "&File" is shown as "File".
        const int amp = caption.indexOf(QLatin1Char('&'));
        if (amp >= 0)
            caption.remove(amp, 1);
        QAction *copy = nullptr;
        QMenu *subMenu = nullptr;
        if (item->Count() > 0) {
            subMenu = copyParent ? copyParent->addMenu(caption) : SimulatedMenu->addMenu(caption);
            copy = subMenu->menuAction();
        } else {
            copy = copyParent ? copyParent->addAction(caption) : SimulatedMenu->addAction(caption);
        }
        copy->setObjectName(item->Name());
        // Pushed once for each row added below, which keeps m_simulated and m_items at equal
        // indexes.
        m_simulated.push_back(copy);

        TMenuItemRow row;
        row.ItemCaption = ItemCaption(item->Caption());
        row.SortOrder = ++FSortCounter;
        row.ItemName = item->Name();
        row.ParentName = parentName;
        m_items.push_back(row);
        if (subMenu)
            cloneItems(item, item->Name(), subMenu);
    }
}

void TMenuEditForm::RestoreRoleSettings()
{
    TMenuRightsStore store(database(), FApplicationType);
    FMasterRole = store.MasterRole(FOldRole);
    // Cleared first, so a role without a master does not inherit the rows of the role shown
    // before.
    m_masterRows.reset();
    if (!FMasterRole.isEmpty())
        m_masterRows = store.MasterRows(FMasterRole);
    SubRoleLabel->setText(SubRoleNote(FMasterRole));
    const bool isDefault = FOldRole.compare(SDefaultRole, Qt::CaseInsensitive) == 0;
    m_defaultRows = store.DefaultRows();
    // The default role has no separate rows of its own here: its own rows and the default rows are
    // the same set.
    m_roleRows = isDefault ? m_defaultRows : store.RoleRows(FOldRole);

    // Keeps "no row" apart from "row without a value": the first gives nullopt, the second 0.
    // Names are looked up in upper case, so "Open1" is sought as "OPEN1".
    auto flagsOf = [](const TRoleRows &rows, const QString &name) -> std::optional<int> {
        const auto it = rows.constFind(name.toUpper());
        return it == rows.constEnd() ? std::nullopt : std::optional<int>(it.value().value_or(0));
    };
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TMenuItemRow &row = m_items[i];
        row.State = ResolveState(flagsOf(m_roleRows, row.ItemName),
                                 m_masterRows ? flagsOf(*m_masterRows, row.ItemName) : std::nullopt,
                                 flagsOf(m_defaultRows, row.ItemName));
        showState(int(i));
    }
}

void TMenuEditForm::SaveRoleSettings()
{
    if (FOldRole.isEmpty())
        return;
    TMenuRightsStore store(database(), FApplicationType);
    store.Save(FOldRole, m_items, m_roleRows, m_masterRows, m_defaultRows);
    FChanged = false;
    // What was written is now what the next save compares against.
    m_defaultRows = store.DefaultRows();
    m_roleRows = FOldRole.compare(SDefaultRole, Qt::CaseInsensitive) == 0
                     ? m_defaultRows
                     : store.RoleRows(FOldRole);
}

void TMenuEditForm::CancelClick()
{
    if (FOldRole.isEmpty())
        return;
    RestoreRoleSettings();
    FChanged = false;
}

// One pass is enough because a parent's row comes before its children's. A parent name not met so
// far, as for the top items, puts the node at the root of the tree.
void TMenuEditForm::rebuildTree()
{
    MenuTreeView->clear();
    m_nodes.assign(m_items.size(), nullptr);
    QHash<QString, QTreeWidgetItem *> byName;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TMenuItemRow &row = m_items[i];
        QTreeWidgetItem *parent = byName.value(row.ParentName.toUpper());
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(MenuTreeView);
        node->setText(0, row.ItemCaption);
        // The node carries its index into m_items, which currentRow reads back to find the row to
        // edit.
        node->setData(0, menuDesignerRowRole, int(i));
        byName.insert(row.ItemName.toUpper(), node);
        m_nodes[i] = node;
        showState(int(i));
    }
}

// Shows a row's state in both views. A disabled item gets the cancel icon, an enabled auto-start
// item the play icon, any other none. Rows out of range are ignored.
void TMenuEditForm::showState(int row)
{
    if (row < 0 || std::size_t(row) >= m_items.size())
        return;
    const TItemState state = m_items[std::size_t(row)].State;
    if (std::size_t(row) < m_nodes.size() && m_nodes[std::size_t(row)]) {
        QIcon icon;
        if (!state.Enabled)
            icon = style()->standardIcon(QStyle::SP_DialogCancelButton);
        else if (state.AutoStart)
            icon = style()->standardIcon(QStyle::SP_MediaPlay);
        m_nodes[std::size_t(row)]->setIcon(0, icon);
    }
    // For an item with children this is the submenu's own action, so hiding it takes the whole
    // submenu out of the copy while the children's states stay as they were.
    if (std::size_t(row) < m_simulated.size())
        m_simulated[std::size_t(row)]->setVisible(state.Enabled);
}

int TMenuEditForm::currentRow() const
{
    QTreeWidgetItem *node = MenuTreeView->currentItem();
    return node ? node->data(0, menuDesignerRowRole).toInt() : -1;
}

void TMenuEditForm::preparePopup()
{
    const int row = currentRow();
    // Without a current item the menu shows the state of a default TItemState.
    const TItemState state = row >= 0 ? m_items[std::size_t(row)].State : TItemState();
    Enabled1->setChecked(state.Enabled);
    AutoStart1->setEnabled(state.Enabled);
    AutoStart1->setChecked(state.AutoStart);
}

// Applies the change to the current item's row, redraws it and marks the settings as unsaved. Does
// nothing without a current item.
void TMenuEditForm::changeState(const std::function<void(TItemState &)> &change)
{
    const int row = currentRow();
    if (row < 0)
        return;
    change(m_items[std::size_t(row)].State);
    showState(row);
    FChanged = true;
}

void TMenuEditForm::EnabledClick()
{
    changeState([](TItemState &state) {
        state.Enabled = !state.Enabled;
        // A disabled item may not auto-start. Disabling an auto-start item and enabling it again
        // therefore leaves auto-start off.
        if (!state.Enabled)
            state.AutoStart = false;
    });
}

void TMenuEditForm::AutoStartClick()
{
    changeState([](TItemState &state) {
        // Auto-start flips only on an enabled item, which keeps the same rule as EnabledClick.
        if (state.Enabled)
            state.AutoStart = !state.AutoStart;
    });
}

void RegisterMenuDesignerForm()
{
    RegisterFormType<TMenuEditForm>();
}
