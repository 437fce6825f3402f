#pragma once

// The code tabs of the security settings: for each list of codes, the roles linked to a code
// ("All Roles") or the link rows of one role and "DEFAULT" ("One Role:").

#include "shell/core/SecurityCodeRoles.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTableWidget;

/// A read-only, row-selecting grid of the security settings.
QTableWidget *SecurityGrid(QWidget *parent, const QString &name, const QStringList &headers);

/// One level of a code tab: the code grid, the link grid and the pickers of a new link row.
class TCodeRoleLevelPanel : public QWidget
{
    Q_OBJECT

public:
    TCodeRoleLevelPanel(const security::CodeRoleLevel &level,
                        std::function<fb::Attachment &()> database, QWidget *parent = nullptr);

    /// Re-reads the level for a display role (empty: all roles), the role choices (without
    /// "DEFAULT") and the parent code (levels below another).
    void Setup(const QString &oneRole, const QStringList &roles, const QString &parent = {});
    /// The code the level stands on: the code grid's row, or in one-role mode the link row's.
    QString CurrentCode() const;
    /// Adds a link row from the pickers (the current code with the chosen role, or in one-role
    /// mode the chosen code with the display role).
    void AddLink();
    /// Removes the current link row.
    void DeleteLink();
    /// Asks for a new code and its description and adds them to the code table (note types).
    void NewCode();

    const security::CodeRoleLevel &Level;
    QGroupBox *Box;
    QTableWidget *CodeGrid;
    QTableWidget *LinkGrid;
    QComboBox *CodePicker;
    QComboBox *RolePicker;
    QPushButton *AddButton;
    QPushButton *DeleteButton;
    QPushButton *NewCodeButton;

    /// Runs when CurrentCode may have changed.
    std::function<void()> OnCurrentCodeChanged;

private:
    void reloadLinks();
    void flagChanged(int row, int column);
    bool hasCodeGrid() const;

    std::function<fb::Attachment &()> m_database;
    QString m_oneRole;
    QStringList m_roles;
    QString m_parent;
    bool m_filling = false;
};

/// A code tab: its levels, the second hanging below the first where the tab nests them.
class TCodeRoleTabPage : public QWidget
{
    Q_OBJECT

public:
    TCodeRoleTabPage(const security::CodeRoleTab &tab, std::function<fb::Attachment &()> database,
                     QWidget *parent = nullptr);

    void Setup(const QString &oneRole, const QStringList &roles);

    const security::CodeRoleTab &Tab;
    std::vector<TCodeRoleLevelPanel *> Levels;

private:
    QString m_oneRole;
    QStringList m_roles;
};
