/*
 * Shows the charge types in one grid and the items of the current charge in a second, and lets the
 * user change two flag words per charge and correct the letter case of stored calc names. The
 * constructor builds widgets and connections without touching the database, so Open must run
 * before the grids hold rows or a repair has names to work from. After a flag edit the charges are
 * read again, and SelectCharge then reloads the items; a repair reloads the items alone.
 */
#include "dues/setup/ChargePropertyManager.h"

#include "data/core/NoBDE.h"
#include "dues/setup/ChargeSetupRules.h"
#include "dues/setup/FlagConverter.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The column order must match the header labels set in the constructor, since cells are filled by
// position. Column 0 must stay the charge code, which loadItems and EditFlags read back.
const QString propMgrCharges = QStringLiteral(
    "Select CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE, CHARGE_GROUP_CODE, PAID_THRU_FLAGS, "
    "SPLIT_CHARGE_FLAGS, RESTRICTION_PERIOD, ACTIVE_CHARGE, USER_INPUTS_COST, PRIORITY "
    "from Charge_Type order by CHARGE_CODE");
const QString propMgrItems = QStringLiteral(
    "Select ITEM_NUMBER, DESCRIPTION, ACTIVE_CHARGE, CALC_NAME, DATE_VARIABLE_TYPE, "
    "DATE_VARIABLE_CALC_NAME, IO_CODE, LOCAL_CODE, TAX_RELATED from Charge_Type_ITEM "
    "where Charge_Code = :Charge_Code order by Charge_Code, Item_Number");

void propMgrLoad(QStandardItemModel *model, const QString &sql, const QString &chargeCode)
{
    // Removing the rows, rather than clearing the model, keeps the header labels.
    model->removeRows(0, model->rowCount());
    TQuery query;
    query.SetDatabaseName(framework::MainDatabaseName);
    query.SQL().Add(sql);
    // The charge list has no such parameter, so its chargeCode argument is ignored. The test is
    // case-sensitive and needs the spelling used in propMgrItems.
    if (sql.contains(QLatin1String(":Charge_Code")))
        query.ParamByName(QStringLiteral("Charge_Code")).SetAsString(chargeCode);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        QList<QStandardItem *> row;
        for (int i = 0; i < query.FieldCount(); ++i) {
            auto *item = new QStandardItem(query.Fields()[i]->AsString());
            item->setEditable(false);
            row << item;
        }
        model->appendRow(row);
    }
}

QTableView *propMgrGrid(QStandardItemModel *model, const QString &name)
{
    // Made without a parent: the dialog takes ownership when its layout adopts the grid.
    auto *grid = new QTableView;
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

TDatabase *propMgrDatabase()
{
    TDatabase *database = Session.FindDatabase(framework::MainDatabaseName);
    if (!database)
        throw Exception(QStringLiteral("No database ") + framework::MainDatabaseName);
    return database;
}

} // namespace

TCustChargePropertyManagerDlg::TCustChargePropertyManagerDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChargePropertyManagerDlg"));
    setWindowTitle(QStringLiteral("Charge Property Manager"));
    ChargeTypePropertySDS = new QStandardItemModel(this);
    ChargeTypePropertySDS->setHorizontalHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Date Type"),
         QStringLiteral("Group"), QStringLiteral("Pd Thru Flags"),
         QStringLiteral("Split Chg Flags"), QStringLiteral("Rstrct. Prd"), QStringLiteral("Active"),
         QStringLiteral("Input Cost"), QStringLiteral("Priority")});
    ChargeTypeItemSDS = new QStandardItemModel(this);
    ChargeTypeItemSDS->setHorizontalHeaderLabels(
        {QStringLiteral("Item #"), QStringLiteral("Description"), QStringLiteral("Active"),
         QStringLiteral("Calc Name"), QStringLiteral("Date Var Type"),
         QStringLiteral("Date Var Calc Name"), QStringLiteral("IO Code"),
         QStringLiteral("Local Code"), QStringLiteral("Tax Related")});
    ChargeGrid = propMgrGrid(ChargeTypePropertySDS, QStringLiteral("ChargeGrid"));
    ChargeItemGrid = propMgrGrid(ChargeTypeItemSDS, QStringLiteral("ChargeItemGrid"));
    PaidThruFlagsButton = new QPushButton(QStringLiteral("Pd Thru Flags..."));
    SplitFlagsButton = new QPushButton(QStringLiteral("Split Chg Flags..."));
    CalcNamesButton = new QPushButton(QStringLiteral("Calc Names"));

    const auto runFlagManager = [](int &value, const QString &filter) {
        return GetMeAFlagValue(value, filter);
    };
    // The outer lambda copies runFlagManager, because the constructor's local is gone by the time
    // of a click. The inner one may capture by reference, since guarded runs its action before it
    // returns.
    connect(PaidThruFlagsButton, &QPushButton::clicked, this,
            [this, runFlagManager] { guarded([&] { EditFlags(false, runFlagManager); }); });
    connect(SplitFlagsButton, &QPushButton::clicked, this,
            [this, runFlagManager] { guarded([&] { EditFlags(true, runFlagManager); }); });
    connect(CalcNamesButton, &QPushButton::clicked, this,
            [this] { guarded([this] { RepairCalcNames(); }); });
    connect(ChargeGrid, &QTableView::clicked, this,
            [this](const QModelIndex &index) { SelectCharge(index.row()); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(PaidThruFlagsButton);
    buttons->addWidget(SplitFlagsButton);
    buttons->addStretch();
    buttons->addWidget(CalcNamesButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Charges")));
    layout->addWidget(ChargeGrid, 1);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("Charge Items")));
    layout->addWidget(ChargeItemGrid, 1);
    resize(820, 520);
}

// Only the button handlers go through this wrapper, so direct callers of EditFlags or
// RepairCalcNames receive the exceptions themselves. EAbort ends the action without a message.
void TCustChargePropertyManagerDlg::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, TMsgDlgButtons(mbOK));
    }
}

void TCustChargePropertyManagerDlg::Open()
{
    TChargeCalcCatalogue calcForm;
    // Without a stored form the catalogue stays as constructed, and the name list holds whatever
    // that provides.
    if (const auto stored = framework::ReadCustomFormResource(SChargeCalcFormClassName))
        calcForm.LoadJson(*stored);
    m_calcNames.clear();
    for (const TzbvCustomCalc *calc : calcForm.Calcs())
        m_calcNames << calc->Name();
    m_calcNames.sort(Qt::CaseInsensitive);
    loadCharges();
}

void TCustChargePropertyManagerDlg::loadCharges()
{
    // Read before the reload, because removing the rows invalidates the current index. The
    // position is restored by row number, not by charge code: row 7 of a list that now has 5 rows
    // becomes row 4, and no current row (-1) becomes row 0.
    const int current = ChargeGrid->currentIndex().row();
    propMgrLoad(ChargeTypePropertySDS, propMgrCharges, QString());
    SelectCharge(qBound(0, current, ChargeTypePropertySDS->rowCount() - 1));
}

// An out-of-range row leaves the current charge as it is, but the items are still reloaded for it.
void TCustChargePropertyManagerDlg::SelectCharge(int row)
{
    if (row >= 0 && row < ChargeTypePropertySDS->rowCount())
        ChargeGrid->setCurrentIndex(ChargeTypePropertySDS->index(row, 0));
    loadItems();
}

void TCustChargePropertyManagerDlg::loadItems()
{
    const int row = ChargeGrid->currentIndex().row();
    const QString code = row >= 0 ? ChargeTypePropertySDS->item(row, 0)->text() : QString();
    propMgrLoad(ChargeTypeItemSDS, propMgrItems, code);
}

void TCustChargePropertyManagerDlg::EditFlags(
    bool split, const std::function<bool(int &, const QString &)> &ask)
{
    const int row = ChargeGrid->currentIndex().row();
    if (row < 0)
        return;
    const QString code = ChargeTypePropertySDS->item(row, 0)->text();
    const TChargeFlagWord word = split ? TChargeFlagWord::Split : TChargeFlagWord::PaidThru;
    // Read from the database instead of the grid, so the editor starts from the stored value even
    // if the grid is out of date.
    int value = ChargeTypeFlags(code, word);
    // ask changes value in place; false means nothing is written.
    if (!ask(value, split ? flagmanager::SSplitFilter : flagmanager::SPaidThruFilter))
        return;
    SetChargeTypeFlags(code, word, value, propMgrDatabase());
    loadCharges();
}

void TCustChargePropertyManagerDlg::RepairCalcNames()
{
    // Works from the names Open collected. The charge grid shows no calc names, so the items alone
    // are read again.
    RepairCalcNameCase(m_calcNames, propMgrDatabase());
    loadItems();
}
