#pragma once

// "Security Settings": the server's roles and memberships, the rights rows of ZBV_ROLE_DATA by
// kind, and (in TSecurityForm) the divisions each user may see and each staff user's port.
// Role and membership changes run on an administrative attachment of their own.

#include "framework/Entry.h"

#include <QPair>

class QTabWidget;
class QTableWidget;
class QRadioButton;
class QComboBox;
class QPushButton;
class QLabel;
class TCodeRoleTabPage;

namespace fb {
class Attachment;
}

class TCustomSecurityForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TCustomSecurityForm(QWidget *AOwner = nullptr);

    /// The tab captions in order.
    QStringList TabCaptions() const;

    QTabWidget *csPageControl1;
    QRadioButton *AllRolesRadio;
    QRadioButton *OneRoleRadio;
    QComboBox *RoleDisplayLookup;
    QTableWidget *RoleGrid;
    QTableWidget *UserGrid;
    QTableWidget *SubRoleGrid;
    QPushButton *AddRoleBtn;
    QPushButton *DeleteRoleBtn;
    QPushButton *AddUserBtn;
    QPushButton *DeleteUserBtn;
    QComboBox *SubRolePicker;
    QPushButton *AddSubRoleBtn;
    QPushButton *DeleteSubRoleBtn;
    /// The rights grid of each rights tab, by caption.
    QHash<QString, QTableWidget *> RightsGrids;
    /// The object chooser of the Objects, Forms, Tables and Fields tabs (form classes or
    /// tables), the Objects tab's component chooser and the Fields tab's field chooser.
    QHash<QString, QComboBox *> ObjectPickers;
    QComboBox *SubObjectPicker = nullptr;
    /// The role of a new rights row in "All Roles" mode, per rights tab.
    QHash<QString, QComboBox *> RightsRolePickers;
    QComboBox *FieldPicker = nullptr;
    /// The code tabs by caption.
    QHash<QString, TCodeRoleTabPage *> CodeTabs;

    /// The component names of a form class: of its open instance, else of a temporary one;
    /// empty when the class is unknown or cannot be made.
    static QStringList ComponentNamesOf(const QString &formClass);
    /// Whether the outside memo service is set up for this office (the "IO Memos" tab shows).
    bool IOMemosAvailable();

    QString ApplicationType;
    QString CurrentUser;

protected:
    void FormShow(TObject *Sender) override;
    /// Runs a tab's set-up (also on every return to it).
    virtual void SetupTab(const QString &caption);
    fb::Attachment &db();

    void refreshRoles();
    void refreshRoleDetail();
    void refillRoleLookup();
    void refreshRights(const QString &caption);
    QString currentRole() const;
    QString displayRole() const;

private:
    QWidget *buildRolesTab();
    QWidget *buildRightsTab(const QString &caption);
    QWidget *buildCodeTab(const QString &caption);
    void fillPickers();
    void addSubRole();
    void deleteSubRole();
    QStringList roleChoices() const;
    void addRole();
    void deleteRole();
    void addUserToRole();
    void deleteUserFromRole();
    void addRightsRow(const QString &caption);
    void deleteRightsRow(const QString &caption);
    void rightsCellChanged(const QString &caption, int row, int column);
    bool isSysdba() const;
    bool serverIsVersion3();

    bool m_filling = false;
};
