/*
 * Lets the user replace table or field aliases in a query that the data model does not know.
 * TkqbAliasRemapper::Execute hands its rows to the form, which keeps a working copy in fRows,
 * shows it in a grid and offers a combo box of replacements per row. Each choice goes straight
 * into the working copy, OK closes the form only when CheckReplacements passes, and Execute then
 * copies the choices back to the caller. InstallAliasRemapper registers the remapper with the
 * query code.
 */
#include "querytool/kqbSync.h"

#include "platform/ui/FormGuard.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>

TfrmKqbSync::TfrmKqbSync(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbSync"));
    SetCaption(QStringLiteral(" Data Model Synchronization"));
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetClientWidth(430);
    SetClientHeight(330);

    MessageLabel = new TLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->SetBounds(10, 8, 410, 54);
    MessageLabel->setWordWrap(true);

    Grid = new QTableWidget(0, 4, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(10, 66, 320, 254);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setColumnWidth(0, 150);
    Grid->setColumnWidth(1, 150);
    Grid->setColumnHidden(2, true);
    // The hidden columns still receive their row's values; in field mode entry 2 of a row is the
    // key by which SetRows finds the query table.
    Grid->setColumnHidden(3, true);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    OKButton = new TButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetCaption(QStringLiteral("&OK"));
    OKButton->SetDefault(true);
    OKButton->SetBounds(340, 66, 80, 25);
    // The modal result is set only after the check passes, so a missing replacement leaves the
    // dialog open for correction.
    OKButton->OnClick = [this](TObject *) {
        if (CheckReplacements())
            SetModalResult(mrOk);
    };
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("&Cancel"));
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetBounds(340, 98, 80, 25);
    HelpButton = new TButton(this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->SetCaption(QStringLiteral("&Help"));
    HelpButton->SetBounds(340, 130, 80, 25);
    HelpButton->OnClick = [this](TObject *) {
        if (Model)
            Model->ShowHelp(kqbHelpQuery, 59);
    };
}

// The query pointer selects the mode: null means the rows are table aliases and share one list of
// the model's tables, while a query means they are field aliases and each row gets its own list.
void TfrmKqbSync::SetRows(TkqbModel *model, TkqbQuery *query, const QList<QStringList> &rows)
{
    Model = model;
    Query = query;
    fRows = rows;
    MessageLabel->SetCaption(
        (query ? QStringLiteral("Field") : QStringLiteral("Table")) +
        QStringLiteral(" aliases in the query do not match the Data Model.\n"
                       "The left column below displays the unmatched aliases.\n"
                       "Use the right column to select their replacement."));
    Grid->setRowCount(int(rows.size()));
    QStringList tables;
    if (model && !query)
        model->ListTables(tables);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(row.value(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            Grid->setItem(r, c, item);
        }
        QStringList choices = tables;
        if (query) {
            // Field mode offers the current field aliases of the row's table.
            auto *table = dynamic_cast<TkqbQueryTable *>(
                WithoutErrors(*query, [&] { return query->Table(row.value(2)); }));
            if (TkqbTable *modelTable = table ? table->DataModelTable() : nullptr) {
                if (model)
                    model->ListFields(modelTable->TableAlias(), choices);
            }
        }
        auto *combo = new QComboBox;
        combo->addItems(choices);
        // findText gives -1 for a name that is not among the choices, which leaves the combo box
        // with no selection rather than on its first item.
        combo->setCurrentIndex(combo->findText(row.value(1)));
        const int rowIndex = r;
        // Connected after the filling and the preset above, because both can change the current
        // text and would write to fRows before the user has chosen anything. The row number is
        // captured by value, as r moves on with the loop.
        connect(combo, &QComboBox::currentTextChanged, this, [this, rowIndex](const QString &text) {
            fRows[rowIndex][1] = text;
            Grid->item(rowIndex, 1)->setText(text);
        });
        Grid->setCellWidget(r, 1, combo);
    }
}

QComboBox *TfrmKqbSync::Choice(int row) const
{
    return qobject_cast<QComboBox *>(Grid->cellWidget(row, 1));
}

QList<QStringList> TfrmKqbSync::Rows() const
{
    return fRows;
}

// Stops at the first row that has an alias but no replacement: a row starting "Cust", "" is
// reported as [Cust] and gives false. A row whose alias is blank needs no replacement.
bool TfrmKqbSync::CheckReplacements()
{
    for (const QStringList &row : std::as_const(fRows)) {
        if (!IsBlank(row.value(0)) && IsBlank(row.value(1))) {
            MsgBox(QStringLiteral("Error: The new name for [") + row.value(0) +
                       QStringLiteral("] has not been assigned"),
                   mtError, TMsgDlgButtons(mbOK));
            return false;
        }
    }
    return true;
}

// Only entry 1 of a row is changed, and only after OK: "Cust", "" with Customers chosen becomes
// "Cust", "Customers". On false the caller's rows are untouched.
bool TkqbAliasRemapper::Execute(TkqbModel *model, TkqbQuery *step, QList<QStringList> &rows)
{
    auto *form = TForm::Create<TfrmKqbSync>(nullptr);
    const th::FormGuard guard(form);
    form->SetRows(model, step, rows);
    if (form->ShowModal() != mrOk || !guard)
        return false;
    const QList<QStringList> chosen = form->Rows();
    for (int r = 0; r < rows.size() && r < chosen.size(); ++r) {
        // Pads a short row so that index 1 exists before it is assigned.
        while (rows[r].size() < 2)
            rows[r].append(QString());
        rows[r][1] = chosen.at(r).value(1);
    }
    return true;
}

void InstallAliasRemapper()
{
    // The pointer handed over must outlive this call; a function static lasts until the program
    // ends, and repeated calls register the same object.
    static TkqbAliasRemapper remapper;
    querytool::SetAliasRemapper(&remapper);
}
