/*
 * Runs modal editing of a data model on a private copy, and supplies the small dialog that asks
 * for a table's alias, name and database. Execute checks the source model, copies it, hands the
 * copy to the diagram as both model and schema, and runs the window. Toolbar clicks act on that
 * diagram, so edits go to the copy. The modal result links the parts: closing with changes pending
 * turns the user's answer into OK or Cancel, and Execute assigns the copy back only on OK.
 */
#include "querytool/kqbModel.h"

#include "controls/ImageMap.h"
#include "platform/ui/ExtCtrls.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbUtilUI.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kqbmodel_messages;

TfrmKqbDataModel::TfrmKqbDataModel(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbDataModel"));
    SetCaption(SDataModelCaption);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    SetClientWidth(760);
    SetClientHeight(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panToolbar = new TPanel(this);
    panToolbar->setObjectName(QStringLiteral("panToolbar"));
    // The 25 high buttons plus the layout's margin of 1 above and below need 27, which leaves 2 of
    // the 29 for the frame.
    panToolbar->setFixedHeight(29);
    panToolbar->setFrameShape(QFrame::Panel);
    panToolbar->setFrameShadow(QFrame::Raised);
    auto *buttons = new QHBoxLayout(panToolbar);
    buttons->setContentsMargins(2, 1, 2, 1);
    buttons->setSpacing(1);
    JoinsEditor = new TkqbJoinsEditor(this);
    JoinsEditor->setObjectName(QStringLiteral("JoinsEditor"));
    JoinsEditor->setFrameShape(QFrame::NoFrame);
    JoinsEditor->horizontalScrollBar()->setSingleStep(32);
    JoinsEditor->verticalScrollBar()->setSingleStep(32);
    JoinsEditor->SetIsDataModel(true);
    // Each click handler keeps its own copy of the action, so the lambdas passed below may be
    // temporaries. They read JoinsEditor when clicked, which is why it has to stay valid as long
    // as the buttons do.
    const auto button = [this, buttons](const char *name, const QString &hint, const char *glyph,
                                        std::function<void()> action) {
        auto *made = new QToolButton(panToolbar);
        made->setObjectName(QLatin1String(name));
        made->setToolTip(hint);
        made->setAutoRaise(true);
        made->setFixedSize(25, 25);
        made->setIcon(images::NamedIcon(QLatin1String(glyph)));
        // A refusal of the model (a duplicate alias, say) is shown, not thrown into Qt.
        connect(made, &QToolButton::clicked, this, [this, action] { RunGuarded(this, action); });
        buttons->addWidget(made);
        return made;
    };
    cmdAddTable = button("cmdAddTable", QStringLiteral("Add Table"), "KQB_TOOLBAR_ADD_TABLE",
                         [this] { JoinsEditor->ShowAddTableDialog(); });
    cmdRemoveTable = button("cmdRemoveTable", QStringLiteral("Remove Table"),
                            "KQB_TOOLBAR_REMOVE_TABLE", [this] { JoinsEditor->RemoveTable(); });
    cmdEditJoin = button("cmdEditJoin", QStringLiteral("Edit Join"), "KQB_TOOLBAR_EDIT_JOIN",
                         [this] { JoinsEditor->ShowJoinsEditor(true); });
    cmdRemoveJoin = button("cmdRemoveJoin", QStringLiteral("Remove Join"),
                           "KQB_TOOLBAR_REMOVE_JOIN", [this] { JoinsEditor->RemoveJoin(); });
    cmdRenameTable =
        button("cmdRenameTable", QStringLiteral("Rename Table"), "KQB_TOOLBAR_RENAME_TABLE",
               [this] { JoinsEditor->ShowRenameEditor(); });
    cmdRenameFields =
        button("cmdRenameFields", QStringLiteral("Rename Fields"), "KQB_TOOLBAR_RENAME_FIELDS",
               [this] { JoinsEditor->ShowFieldsEditor(); });
    // The table picked in ChooseTable is handed straight on to the search, so both steps run under
    // one RunGuarded call.
    cmdFindTable =
        button("cmdFindTable", QStringLiteral("Find a table that is already in the model"),
               "KQB_TOOLBAR_FIND_TABLE",
               [this] { JoinsEditor->FindTableForm(JoinsEditor->ChooseTable()); });
    cmdHelp = button("cmdHelp", QStringLiteral("Help"), "KQB_TOOLBAR_HELP", [this] { help(); });
    buttons->addStretch(1);
    FlattenSpeedButtons(panToolbar);
    layout->addWidget(panToolbar);
    // The stretch of 1 gives the diagram all the height the fixed toolbar leaves.
    layout->addWidget(JoinsEditor, 1);
}

// Help is shown by the model, which Execute attaches after construction; without one the request
// is dropped.
void TfrmKqbDataModel::help()
{
    if (JoinsEditor->DataModel())
        JoinsEditor->DataModel()->ShowHelp(kqbHelpQuery, 5);
}

void TfrmKqbDataModel::keyPressEvent(QKeyEvent *event)
{
    // F1 is consumed here even when there is no model to show help, so it does not reach the base
    // form.
    if (event->key() == Qt::Key_F1) {
        help();
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

// Closes without a question when nothing changed, when the diagram is read-only, or when the
// result is already OK. CanClose is left as it came in, except when the user backs out of the
// question.
void TfrmKqbDataModel::FormCloseQuery(bool &CanClose)
{
    if (!JoinsEditor->IsChanged || JoinsEditor->IsReadOnly || ModalResult() == mrOk)
        return;
    // Yes and No both let the window close and differ only in the modal result: Execute takes the
    // copy back on mrOk and leaves the source model alone on mrCancel. Any other answer keeps the
    // window open with the edits still in it.
    switch (MsgBox(SSaveDataModel, mtConfirmation, mbYesNoCancel)) {
    case mrYes:
        SetModalResult(mrOk);
        break;
    case mrNo:
        SetModalResult(mrCancel);
        break;
    default:
        CanClose = false;
        break;
    }
}

TfrmKqbRename::TfrmKqbRename(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbRename"));
    SetCaption(QStringLiteral("Rename Table"));
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetFormStyle(fsStayOnTop);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(340);
    SetClientHeight(110);
    // Places one label and edit pair and ties them together, so the label's accelerator key moves
    // the focus to the edit. Rows are 32 apart: tops of 10, 42 and 74 put the last edit's bottom
    // at 97, inside the client height of 110.
    const auto edit = [this](const char *name, const QString &caption, int top) {
        auto *label = new TLabel(this);
        label->SetCaption(caption);
        label->SetBounds(8, top + 3, 90, 16);
        auto *made = new TEdit(this);
        made->setObjectName(QLatin1String(name));
        made->SetBounds(100, top, 130, 23);
        label->SetFocusControl(made);
        return made;
    };
    txtTableAlias = edit("txtTableAlias", QStringLiteral("Table &Alias"), 10);
    txtTableName = edit("txtTableName", QStringLiteral("Table &Name"), 42);
    txtDatabase = edit("txtDatabase", QStringLiteral("&Database"), 74);
    cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"),
                             QRect(244, 10, 88, 25));
    cmdOK->SetDefault(true);
    // OK carries no modal result of its own; it is set only once CheckFields passes, which is what
    // keeps the dialog open on a blank field. Cancel below has a fixed result and skips the check.
    cmdOK->OnClick = [this](TObject *) {
        if (CheckFields())
            SetModalResult(mrOk);
    };
    cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                                 QRect(244, 42, 88, 25));
    cmdCancel->SetCancel(true);
    cmdCancel->SetModalResult(mrCancel);
    cmdHelp = MakeDialogButton(this, QStringLiteral("cmdHelp"), QStringLiteral("&Help"),
                               QRect(244, 74, 88, 25));
    cmdHelp->OnClick = [this](TObject *) {
        if (HelpModel)
            HelpModel->ShowHelp(kqbHelpQuery, 4);
    };
}

bool TfrmKqbRename::CheckFields()
{
    // The order of this list decides which blank field is reported, since the loop stops at the
    // first one.
    const QList<QPair<TEdit *, QString>> fields = {{txtTableAlias, QStringLiteral("Table Alias")},
                                                   {txtTableName, QStringLiteral("Table Name")},
                                                   {txtDatabase, QStringLiteral("Database")}};
    for (const auto &[edit, label] : fields) {
        if (IsBlank(edit->text())) {
            MsgBox(QStringLiteral("Error: ") + label + QStringLiteral(" cannot be blank"),
                   mtConfirmation, TMsgDlgButtons(mbOK));
            return false;
        }
    }
    return true;
}

void TfrmKqbRename::keyPressEvent(QKeyEvent *event)
{
    // Without a help model F1 goes on to the base form like any other key.
    if (event->key() == Qt::Key_F1 && HelpModel) {
        HelpModel->ShowHelp(kqbHelpQuery, 4);
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

TkqbDataModelDialog::~TkqbDataModelDialog() = default;

bool TkqbDataModelDialog::Execute(const QString &)
{
    fErrorList.clear();
    // The second test reads the model, so it may run only when there is one. A run therefore
    // reports one of the two errors, not both.
    if (!DataModel)
        fErrorList << QStringLiteral("Error 1: The DataModel property of ") + objectName() +
                          QStringLiteral(" has not been assigned");
    else if (DataModel->DatabaseType() == kqbUnknown)
        fErrorList << QStringLiteral("Error 2: The DatabaseType property of ") +
                          DataModel->objectName() + QStringLiteral(" = kqbUnknown");
    if (!fErrorList.isEmpty()) {
        ShowErrorList(fErrorList, QStringLiteral("TkqbDataModelDialog"));
        return false;
    }
    if (OnBeforeExecute)
        OnBeforeExecute(this);
    // Declared before the window, so it is destroyed after it: OnAfterExecute runs once the window
    // is gone, and also when an exception leaves this method. The early return above comes before
    // OnBeforeExecute, so a failed check calls neither handler.
    auto afterExecute = qScopeGuard([this] {
        if (OnAfterExecute)
            OnAfterExecute(this);
    });
    std::unique_ptr<TfrmKqbDataModel> window(TForm::Create<TfrmKqbDataModel>(nullptr));
    // A copy of the model's own class, so that a bound model keeps reading the database.
    if (qobject_cast<TkqbDataModel *>(DataModel.data()))
        m_copy = std::make_unique<TkqbDataModel>();
    else
        m_copy = std::make_unique<TkqbModel>();
    m_copy->SetDatabaseType(DataModel->DatabaseType());
    m_copy->Assign(DataModel);
    // Set after Assign, so the copy ends up with the source model's database list whatever Assign
    // did with it.
    m_copy->fDatabases = DataModel->fDatabases;
    TkqbJoinsEditor *diagram = window->JoinsEditor;
    // The copy is a member and the window a local, so the window is destroyed first and the
    // diagram's model outlives the diagram.
    diagram->SetDataModel(m_copy.get());
    diagram->SetSchema(m_copy.get());
    if (ReadOnly) {
        window->panToolbar->setVisible(false);
        diagram->IsReadOnly = true;
        window->SetCaption(window->Caption() + SReadOnlySuffix);
    } else {
        diagram->IsReadOnly = false;
    }
    diagram->LoadSchema();
    // Cleared after the load, so that the question in FormCloseQuery depends only on what happens
    // from here on.
    diagram->IsChanged = false;
    if (OnShowWindow)
        OnShowWindow(window.get());
    // ReadOnly is tested again here, so a read-only run never writes to the source model, even if
    // the window ends with mrOk.
    if (window->ShowModal() == mrOk && !ReadOnly) {
        IsChanged = true;
        DataModel->Assign(m_copy.get());
    }
    return true;
}
