/*
 * Builds a dialog that lists a data model's tables and hands the chosen one to a callback.
 * FillForQuery has to run first: it fills the list and stores the model the Help button asks. A
 * double click and the default button both go through AddSelected, which passes on the alias kept
 * behind the caption, not the caption itself.
 */
#include "querytool/kqbTable.h"

#include "platform/core/Captions.h"

#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/kqbUtilUI.h"

#include <QListWidget>

TfrmKqbAddTable::TfrmKqbAddTable(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbAddTable"));
    SetCaption(QStringLiteral("Add Table"));
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(412);
    SetClientHeight(300);

    lblDatabase = new TLabel(this);
    lblDatabase->SetCaption(QStringLiteral("&Database"));
    lblDatabase->SetBounds(8, 8, 200, 16);
    cmbDatabase = new TComboBox(this);
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    cmbDatabase->SetStyle(csDropDownList);
    cmbDatabase->SetBounds(8, 26, 220, 23);
    lblDatabase->SetFocusControl(cmbDatabase);
    lblTables = new TLabel(this);
    lblTables->SetCaption(QStringLiteral("&Tables"));
    lblTables->SetBounds(8, 58, 200, 16);
    lstTables = new QListWidget(this);
    lstTables->setObjectName(QStringLiteral("lstTables"));
    lstTables->setSortingEnabled(true);
    lstTables->setSelectionMode(QAbstractItemView::SingleSelection);
    lstTables->setGeometry(8, 76, 220, 216);
    lblTables->SetFocusControl(lstTables);
    connect(lstTables, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    rgpShow = new TRadioGroup(this);
    rgpShow->setObjectName(QStringLiteral("rgpShow"));
    rgpShow->SetCaption(QStringLiteral("Show:"));
    rgpShow->SetItems({QStringLiteral("User Tables"), QStringLiteral("System Tables"),
                       QStringLiteral("Stored Procedures")});
    rgpShow->SetItemIndex(0);
    rgpShow->SetBounds(236, 130, 168, 100);

    const auto button = [this](const QString &name, const QString &caption, int top) {
        return MakeDialogButton(this, name, caption, QRect(236, top, 116, 25));
    };
    // No modal result is set on this button, so a press adds a table and leaves the dialog open;
    // cmdClose carries mrCancel to end it.
    cmdAdd = button(QStringLiteral("cmdAdd"), QStringLiteral("&Add Table"), 26);
    cmdAdd->SetDefault(true);
    cmdAdd->OnClick = [this](TObject *) { AddSelected(); };
    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), 58);
    cmdClose->SetCancel(true);
    cmdClose->SetModalResult(mrCancel);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), 90);
    cmdHelp->OnClick = [this](TObject *) {
        // The model is null until FillForQuery has run with one, and Help does nothing until then.
        if (m_model)
            m_model->ShowHelp(kqbHelpQuery, 1015);
    };
}

void TfrmKqbAddTable::FillForQuery(TkqbModel *model)
{
    m_model = model;
    cmbDatabase->clear();
    // A name of blanks alone counts as missing and gives "Data Model"; any other name is shown
    // untrimmed.
    const QString name = model && !model->ModelName.trimmed().isEmpty()
                             ? model->ModelName
                             : QStringLiteral("Data Model");
    cmbDatabase->addItem(name);
    cmbDatabase->SetItemIndex(0);
    lstTables->clear();
    QStringList tables;
    if (model)
        model->ListTables(tables);
    // Each table shows its caption; its alias is what is added.
    for (const QString &table : std::as_const(tables)) {
        // The list sorts itself by caption, so a row's position says nothing about its place in
        // `tables`; the alias therefore travels with the item. The list owns the item and clear()
        // deletes it.
        auto *row = new QListWidgetItem(ReadableCaption(table), lstTables);
        row->setData(Qt::UserRole, table);
    }
    rgpShow->SetItemIndex(0);
    rgpShow->setVisible(false);
}

void TfrmKqbAddTable::AddSelected()
{
    const QListWidgetItem *item = lstTables->currentItem();
    // An item can be current without being selected, so both are checked. An unset callback also
    // ends here, since calling an empty std::function throws.
    if (!item || !item->isSelected() || !OnAddTable)
        return;
    OnAddTable(item->data(Qt::UserRole).toString());
}
