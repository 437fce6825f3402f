#pragma once

// The rights of the logged-in role, applied to forms: hides, disables or makes read-only the
// controls, fields, menu items and tab sheets a role may not use, and withdraws insert, update
// and delete rights from the form's datasets. What the security changed is recorded in each
// component's Tag, so that securing the same form for another role (or clearing it) restores
// exactly that.

#include "data/core/zbvSecurityBits.h"
#include "platform/core/TagBits.h" // SetTagBit, used with the markers below

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TDatabase;
class TMainMenu;
class TMenuItem;
class TDataSet;
class TDataSource;
class TField;
class TzbvCustomSQLDataset;

/// Owned by the main connection, which delegates its rights calls here. The form passed to
/// SetDataControls is any QObject that owns components (a TForm or a data module).
class TzbvRoleRights : public QObject
{
    Q_OBJECT

public:
    /// `database` is the connection the rights are read through (not owned).
    explicit TzbvRoleRights(TDatabase *database, QObject *parent = nullptr);
    ~TzbvRoleRights() override;

    /// The application type string (SUPEROBJECT_NAME filter when the column exists).
    QString ApplicationTypeString;
    /// Rights are applied even to the role "ADM".
    bool InDebug = false;
    TzbvSecurityType SecurityType = stTable;
    std::function<void(QObject *form, bool clearAll)> OnCustomSetDataControls;
    std::function<void(TMainMenu *menu)> OnCustomResetMenu;

    /// Loads the rights of `role` (own, master and DEFAULT rows) and gives the master role.
    /// Sets CurrentRole and CurrentMasterRole and runs the administrator test again.
    /// Database errors other than a missing SUB_ROLE table propagate.
    void LoadRoles(const QString &role, QString &masterRole);
    /// The FLAGS that apply to (object, sub-object), or -1 for none.
    int GetRoleProps(const QString &objectName, const QString &subObjectName) const;
    /// Whether the current role is an administrator ("ADM", or a role holding the row
    /// ("OPTION", "$ADMINOPTION")). The answer is kept for GetRoleProps.
    bool IsAdminRole() const;
    /// Secures `form` for the current role; `clearAll` restores everything the security
    /// changed; `setDatasetsReadOnly` makes every data source of the form read-only. A form the
    /// security changed before (for another role) is first restored, so that only the current
    /// role's rights stay, also where it has no row of its own. Errors
    /// while securing one component ask Continue (Yes) or Exit (Cancel); Cancel terminates the
    /// application.
    void SetDataControls(QObject *form, bool clearAll, bool setDatasetsReadOnly);
    /// Makes every item of `menu` visible except those whose Tag has bit 0, and enables again
    /// the items the security disabled.
    void ResetMenu(TMainMenu *menu);

    QString CurrentRole() const { return m_currentRole; }
    /// Stores the trimmed role (the main connection keeps it in step with its own).
    void SetCurrentRole(const QString &role) { m_currentRole = role.trimmed(); }
    QString CurrentMasterRole() const { return m_currentMasterRole; }
    bool HasSubRoleTable() const { return m_data.HasSubRoleTable; }
    /// The loaded rights, for the security forms and tests.
    const TzbvRoleRightsData &RightsData() const { return m_data; }

private:
    QString databaseName() const;
    /// False when the application is to end (Cancel on an error).
    bool securePasses(QObject *form, const QList<QPointer<QObject>> &components, bool clearAll,
                      bool readOnly);
    void secureComponent(const QString &formClass, QObject *component, bool clearAll, bool readOnly,
                         int pass);
    void dataSourceSecurity(TDataSource *source, bool clearAll, bool readOnly);
    void fieldSecurity(TField *field, QObject *control, bool clearAll, bool readOnly);
    void clientDataSetSecurity(const QString &formClass, TzbvCustomSQLDataset *dataSet,
                               bool clearAll);
    void menuSecurity(const QString &formClass, TMenuItem *item, bool clearAll);
    void controlSecurity(const QString &formClass, QObject *control, bool clearAll);
    void navigatorSecurity(QObject *control);
    void clearComponent(QObject *component);
    void applyControlFlags(QObject *control, int flags);

    QPointer<TDatabase> m_database;
    mutable TzbvRoleRightsData m_data;
    QString m_currentRole;
    QString m_currentMasterRole;
};
