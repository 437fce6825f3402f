#pragma once

// The menu designer: per role, which items of the main window's menu the role sees and which
// open by themselves at start-up, stored as the role's differences in ZBV_ROLE_DATA.

#include "platform/ui/Forms.h"
#include "shell/core/MenuDesignerStore.h"

#include <QPointer>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMenuItem;

class TMenuEditForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(int ApplicationType READ ApplicationType WRITE SetApplicationType)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)

public:
    explicit TMenuEditForm(QWidget *AOwner = nullptr);
    ~TMenuEditForm() override;

    int ApplicationType() const { return FApplicationType; }
    /// 1 "DUES", 2 "REFERRAL", 3 "APPRENTICE", other values none.
    void SetApplicationType(int Value) { FApplicationType = Value; }
    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &Value) { FDatabaseName = Value; }
    /// The menu copied (its root item); the main window's main menu unless set.
    void SetSourceMenu(TMenuItem *root) { FSourceMenu = root; }

    /// Chooses `role` as the combo does: asks to save unsaved changes of the previous role,
    /// loads the role's settings and warns when the role bypasses menu security.
    void SelectRole(const QString &role);
    void CloneMenu();
    void RestoreRoleSettings();
    void SaveRoleSettings();
    /// The pop-up's "Enabled" and "Auto Start" on the tree's current item.
    void EnabledClick();
    void AutoStartClick();
    /// Reloads the role's stored settings.
    void CancelClick();

    const std::vector<menudesigner::TMenuItemRow> &Items() const { return m_items; }
    bool SettingsChanged() const { return FChanged; }
    QString OldRole() const { return FOldRole; }

    QComboBox *RoleComboBox = nullptr;
    QLabel *SubRoleLabel = nullptr;
    QMenuBar *SimulatedMenu = nullptr;
    QTreeWidget *MenuTreeView = nullptr;
    QMenu *TreePopupMenu = nullptr;
    QAction *Enabled1 = nullptr;
    QAction *AutoStart1 = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void FormShow() override;

private:
    TDatabase &database() const;
    void cloneItems(TMenuItem *parent, const QString &parentName, QMenu *copyParent);
    void rebuildTree();
    void showState(int row);
    int currentRow() const;
    void changeState(const std::function<void(menudesigner::TItemState &)> &change);
    void preparePopup();

    int FApplicationType = 1;
    QString FDatabaseName;
    QPointer<TMenuItem> FSourceMenu;
    QString FOldRole;
    QString FMasterRole;
    bool FChanged = false;
    int FSortCounter = 0;
    std::vector<menudesigner::TMenuItemRow> m_items;
    std::vector<QTreeWidgetItem *> m_nodes;
    std::vector<QAction *> m_simulated;
    menudesigner::TRoleRows m_roleRows;
    std::optional<menudesigner::TRoleRows> m_masterRows;
    menudesigner::TRoleRows m_defaultRows;
    bool m_loadingRoles = false;
};

/// Registers the form class the main window's "&Menu Designer" command opens.
void RegisterMenuDesignerForm();
