#pragma once

#include "platform/core/Component.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QToolButton;
class TkqbJoinsEditor;
class TkqbModel;
class TPanel;

namespace kqbmodel_messages {
inline const QString SDataModelCaption = QStringLiteral("Data Model");
inline const QString SSaveDataModel = QStringLiteral("Save changes to the current Data Model?");
inline const QString SReadOnlySuffix = QStringLiteral(" (Read-Only)");
} // namespace kqbmodel_messages

/// The data model window: a tool bar over the table and join diagram in data-model mode. It is
/// hidden on close, not freed; its creator takes the edited model back on OK.
class TfrmKqbDataModel : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbDataModel(QWidget *AOwner = nullptr);

    TPanel *panToolbar;
    QToolButton *cmdAddTable, *cmdRemoveTable, *cmdEditJoin, *cmdRemoveJoin, *cmdRenameTable,
        *cmdRenameFields, *cmdFindTable, *cmdHelp;
    TkqbJoinsEditor *JoinsEditor;

protected:
    void FormCloseQuery(bool &CanClose) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void help();
};

/// "Rename Table": a data-model table's alias, name and database, none of them blank.
class TfrmKqbRename : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbRename(QWidget *AOwner = nullptr);

    /// The first blank field in the order alias, name, database gives "Error: <label> cannot be
    /// blank" and false (the dialog stays open).
    bool CheckFields();

    TEdit *txtTableAlias, *txtTableName, *txtDatabase;
    TButton *cmdOK, *cmdCancel, *cmdHelp;
    QPointer<TkqbModel> HelpModel;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

/// Opens the data model window modally on a copy of `DataModel`; the model takes the copy back
/// only on OK of a dialog that is not read-only.
class TkqbDataModelDialog : public TComponent
{
    Q_OBJECT

public:
    using TComponent::TComponent;
    ~TkqbDataModelDialog() override;

    QPointer<TkqbModel> DataModel;
    bool ReadOnly = false;
    TNotifyEvent OnBeforeExecute;
    TNotifyEvent OnAfterExecute;
    bool IsChanged = false;
    QStringList fErrorList;
    /// Called with the window once it is set up, before it runs (tests drive it from here).
    std::function<void(TfrmKqbDataModel *)> OnShowWindow;

    /// False when the checks fail (the messages shown together), else true once the window
    /// closed. The file name is not used.
    bool Execute(const QString &fileName = QString());

private:
    std::unique_ptr<TkqbModel> m_copy;
};
