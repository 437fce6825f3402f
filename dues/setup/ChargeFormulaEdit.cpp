/*
 * Lists every dated amount of the charge items in a grid and writes one row at a time back to the
 * database. load() fills two parallel lists, the grid's rows and m_rows, and the same index must
 * mean the same charge in both. An edit lives only in the grid cells until PostClick() reads them
 * through rowAt(), so m_rows keeps the values last stored. Each held row also carries the date it
 * is stored under, because the date is part of its key and can be edited. The flat-rate form
 * reuses all of this and differs in its local code and in what the grid shows.
 */
#include "dues/setup/ChargeFormulaEdit.h"

#include "controls/GetMeAStringDlg.h"
#include "data/core/NoBDE.h"
#include "dues/engine/AdjustmentRules.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// showRow() writes dates with this format and rowAt() parses them with it, so both must use the
// same one. 5 March 2024 is shown as 3/5/2024.
const QString chargeFormulaDateFormat = QStringLiteral("M/d/yyyy");

QTableWidgetItem *chargeFormulaCell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The item can be ticked but not typed into. Only "T" is shown ticked; an empty flag is shown
// unticked and is read back as "F".
QTableWidgetItem *chargeFormulaCheck(const QString &flag)
{
    auto *item = new QTableWidgetItem;
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(flag == QLatin1String("T") ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString chargeFormulaFlag(const QTableWidgetItem *item)
{
    return item && item->checkState() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
}

} // namespace

TStandardChargeForm::TStandardChargeForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Create and Edit Standard Charges"));
    // Held in a function member so that a caller can supply the code without a dialog. The code is
    // cleared first, so the prompt does not start with an earlier answer.
    AskForChargeCode = [](QString &Code) {
        Code.clear();
        return GetMeAFrikkenString(dues_setup_messages::SNewChargeCodeCaption,
                                   dues_setup_messages::SNewChargeCodePrompt, Code, true, true,
                                   false, QString());
    };
    auto *outer = new QVBoxLayout(this);
    // The nine columns and their headings follow the Column enum, from colCode at 0 to colActive
    // at 8. A new column has to be added to the enum, the headings, showRow() and, if it can be
    // edited, rowAt() and rowEdited().
    ChargeGrid = new QTableWidget(0, 9, this);
    ChargeGrid->setObjectName(QStringLiteral("ChargeGrid"));
    ChargeGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Charge Code"), QStringLiteral("Item"), QStringLiteral("Effect Date"),
         QStringLiteral("Description"), QStringLiteral("IO Code"), QStringLiteral("Local Code"),
         QStringLiteral("Flat Amount"), QStringLiteral("User Can Edit Amount"),
         QStringLiteral("Active")});
    ChargeGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ChargeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ChargeGrid->verticalHeader()->hide();
    outer->addWidget(ChargeGrid, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    NewButton = button("NewButton", QStringLiteral("New"));
    DeleteButton = button("DeleteButton", QStringLiteral("Delete"));
    PostButton = button("PostButton", QStringLiteral("Post"));
    ChangeCodeButton = button("ChangeCodeButton", QStringLiteral("..."));
    ChangeCodeButton->setToolTip(QStringLiteral("Press me to change Code"));
    buttons->addStretch();
    outer->addLayout(buttons);
    connect(NewButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { NewClick(); }); });
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DeleteClick(); }); });
    connect(PostButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { PostClick(); }); });
    connect(ChangeCodeButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ChangeCodeClick(); }); });
    resize(900, 420);
}

void TStandardChargeForm::FormCreate()
{
    load();
    // The first row gives the starting values of the first new one.
    if (!m_rows.isEmpty())
        m_defaults.remember(m_rows.first().row);
}

// Rebuilds the grid and m_rows from the database. The joins are inner, so a dated amount whose
// charge type or item is absent is not listed. An item with three effective dates gives three
// rows, oldest first, which share the description, IO code and flags of their charge type and
// item.
void TStandardChargeForm::load()
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(DatabaseName);
    q->SQL().Add(QStringLiteral(
        "Select CF.*, C.DESCRIPTION, C.USER_INPUTS_COST, C.CHARGE_GROUP_CODE, CI.IO_CODE, "
        "CI.LOCAL_CODE, CI.ACTIVE_CHARGE, CI.CALC_NAME from CHARGE_TYPE_ITEM_FORMULA CF join "
        "CHARGE_TYPE C on C.CHARGE_CODE = CF.CHARGE_CODE join CHARGE_TYPE_ITEM CI on "
        "CI.CHARGE_CODE = CF.CHARGE_CODE and CI.ITEM_NUMBER = CF.ITEM_NUMBER order by "
        "CF.CHARGE_CODE, CF.ITEM_NUMBER, CF.EFFECTIVE_DATE"));
    q->Open();
    const auto text = [&q](const char *field) {
        return q->FieldByName(QString::fromLatin1(field))->AsString().trimmed();
    };
    m_rows.clear();
    ChargeGrid->setRowCount(0);
    for (; !q->Eof(); q->Next()) {
        StandardChargeRow row;
        row.CHARGE_CODE = text("CHARGE_CODE");
        row.ITEM_NUMBER = q->FieldByName(QStringLiteral("ITEM_NUMBER"))->AsInteger();
        row.EFFECTIVE_DATE =
            q->FieldByName(QStringLiteral("EFFECTIVE_DATE"))->AsDateTime().toDate();
        row.DESCRIPTION = text("DESCRIPTION");
        row.IO_CODE = text("IO_CODE");
        row.LOCAL_CODE = text("LOCAL_CODE");
        row.FORMULA_CODE = text("FORMULA_CODE");
        row.CONSTANT_AMOUNT = q->FieldByName(QStringLiteral("CONSTANT_AMOUNT"))->AsCurrency();
        row.PERCENTAGE = q->FieldByName(QStringLiteral("PERCENTAGE"))->AsFloat();
        row.USE_MIN = text("USE_MIN");
        row.USE_MAX = text("USE_MAX");
        row.MIN_AMT = q->FieldByName(QStringLiteral("MIN_AMT"))->AsCurrency();
        row.MAX_AMT = q->FieldByName(QStringLiteral("MAX_AMT"))->AsCurrency();
        row.REQUIRED_FIELDS = text("REQUIRED_FIELDS");
        row.ROUNDOFF_METHOD = text("ROUNDOFF_METHOD");
        row.ROUNDOFF_DECIMAL_PLACES =
            q->FieldByName(QStringLiteral("ROUNDOFF_DECIMAL_PLACES"))->AsInteger();
        row.ACTIVE_CHARGE = text("ACTIVE_CHARGE");
        row.CALC_NAME = text("CALC_NAME");
        row.USER_INPUTS_COST = text("USER_INPUTS_COST");
        row.CHARGE_GROUP_CODE = text("CHARGE_GROUP_CODE");
        const int r = ChargeGrid->rowCount();
        ChargeGrid->insertRow(r);
        // The date is held twice: the one in the row can be replaced by an edit, while storedDate
        // goes on naming the record in the table.
        m_rows << HeldRow{row, row.EFFECTIVE_DATE};
        showRow(r, row);
    }
}

// Replaces all nine cells, so text typed by the user comes back in the standard form after a post.
// Charge code and item number are read-only because they are key fields; a code is changed through
// ChangeCodeClick(). The grid owns the new items and deletes the ones they replace.
void TStandardChargeForm::showRow(int Row, const StandardChargeRow &Data)
{
    ChargeGrid->setItem(Row, colCode, chargeFormulaCell(Data.CHARGE_CODE, false));
    ChargeGrid->setItem(Row, colItem, chargeFormulaCell(QString::number(Data.ITEM_NUMBER), false));
    ChargeGrid->setItem(
        Row, colDate,
        chargeFormulaCell(Data.EFFECTIVE_DATE.toString(chargeFormulaDateFormat), true));
    ChargeGrid->setItem(Row, colDescription, chargeFormulaCell(Data.DESCRIPTION, true));
    ChargeGrid->setItem(Row, colIoCode, chargeFormulaCell(Data.IO_CODE, true));
    ChargeGrid->setItem(Row, colLocalCode, chargeFormulaCell(Data.LOCAL_CODE, true));
    ChargeGrid->setItem(Row, colAmount, chargeFormulaCell(Data.CONSTANT_AMOUNT.toString(2), true));
    ChargeGrid->setItem(Row, colUserInputsCost, chargeFormulaCheck(Data.USER_INPUTS_COST));
    ChargeGrid->setItem(Row, colActive, chargeFormulaCheck(Data.ACTIVE_CHARGE));
}

// Starts from the held row and overlays the editable cells. Fields with no column, such as the
// minimum, maximum and rounding values, therefore reach the database as they were loaded.
StandardChargeRow TStandardChargeForm::rowAt(int Row) const
{
    StandardChargeRow row = m_rows[Row].row;
    const QDate date = QDate::fromString(ChargeGrid->item(Row, colDate)->text().trimmed(),
                                         chargeFormulaDateFormat);
    // Text that does not parse as a date leaves the held date in place, and the next showRow()
    // puts that date back in the cell.
    if (date.isValid())
        row.EFFECTIVE_DATE = date;
    row.DESCRIPTION = ChargeGrid->item(Row, colDescription)->text().trimmed();
    row.IO_CODE = ChargeGrid->item(Row, colIoCode)->text().trimmed();
    row.LOCAL_CODE = ChargeGrid->item(Row, colLocalCode)->text().trimmed();
    row.CONSTANT_AMOUNT =
        dues::TypedAmount(ChargeGrid->item(Row, colAmount)->text(), QStringLiteral("Flat Amount"));
    row.USER_INPUTS_COST = chargeFormulaFlag(ChargeGrid->item(Row, colUserInputsCost));
    row.ACTIVE_CHARGE = chargeFormulaFlag(ChargeGrid->item(Row, colActive));
    return row;
}

// The row is stored before it enters the grid, so an exception from the check or the write leaves
// grid and m_rows as they were. The new row goes to the end; the order by charge code returns at
// the next load().
void TStandardChargeForm::NewClick()
{
    QString code;
    if (!AskForChargeCode || !AskForChargeCode(code))
        return;
    code = CheckNewChargeCode(DatabaseName, code);
    StandardChargeRow row =
        NewStandardChargeRow(code, m_defaults, Date().toDate(), !LocalCodeFollowsCode());
    PostStandardCharge(DatabaseName, row);
    m_defaults.remember(row);
    const int r = ChargeGrid->rowCount();
    ChargeGrid->insertRow(r);
    m_rows << HeldRow{row, row.EFFECTIVE_DATE};
    showRow(r, row);
    ChargeGrid->setCurrentCell(r, colDate);
}

void TStandardChargeForm::PostClick()
{
    const int r = ChargeGrid->currentRow();
    if (r < 0)
        return;
    StandardChargeRow row = rowAt(r);
    HeldRow &held = m_rows[r];
    TDatabase *database = Session.FindDatabase(DatabaseName);
    if (!database)
        return;
    // The write under the new date and the removal of the old one share a transaction. Moving an
    // amount from 1/1/2024 to 7/1/2024 first posts the July row and then deletes the January one.
    TransactionScope scope(*database);
    PostStandardCharge(DatabaseName, row);
    // A changed date is a new key: the dated row moves rather than being copied.
    if (held.storedDate != row.EFFECTIVE_DATE)
        DeleteStandardChargeFormula(DatabaseName, row.CHARGE_CODE, row.ITEM_NUMBER,
                                    held.storedDate);
    scope.commit();
    // Replaced only after the commit, so that an exception before it leaves storedDate naming the
    // record still in the table.
    held = HeldRow{row, row.EFFECTIVE_DATE};
    m_defaults.remember(row);
    showRow(r, row);
}

// Deletes by storedDate rather than by the date in the cell, which may hold an edit not yet
// posted. The database comes first; grid and m_rows then drop the same index together.
void TStandardChargeForm::DeleteClick()
{
    const int r = ChargeGrid->currentRow();
    if (r < 0)
        return;
    const HeldRow &held = m_rows[r];
    DeleteStandardChargeFormula(DatabaseName, held.row.CHARGE_CODE, held.row.ITEM_NUMBER,
                                held.storedDate);
    m_rows.remove(r);
    ChargeGrid->removeRow(r);
}

// Compares the cells with the held values, field by field for the editable columns only. The date
// is compared with storedDate.
bool TStandardChargeForm::rowEdited(int Row) const
{
    const StandardChargeRow shown = rowAt(Row);
    const StandardChargeRow &held = m_rows[Row].row;
    return shown.EFFECTIVE_DATE != m_rows[Row].storedDate ||
           shown.DESCRIPTION != held.DESCRIPTION || shown.IO_CODE != held.IO_CODE ||
           shown.LOCAL_CODE != held.LOCAL_CODE || shown.CONSTANT_AMOUNT != held.CONSTANT_AMOUNT ||
           shown.USER_INPUTS_COST != held.USER_INPUTS_COST ||
           shown.ACTIVE_CHARGE != held.ACTIVE_CHARGE;
}

void TStandardChargeForm::ChangeCodeClick()
{
    const int r = ChargeGrid->currentRow();
    if (r < 0) {
        NewClick();
        return;
    }
    // Pending edits are posted first because the code change below works from the held row and
    // would otherwise lose them.
    if (rowEdited(r))
        PostClick();
    QString code;
    if (!AskForChargeCode || !AskForChargeCode(code))
        return;
    HeldRow &held = m_rows[r];
    // The typed code is trimmed and put in upper case for this test, so " dues " matches DUES. It
    // comes before CheckNewChargeCode() to give the row's own code its own message.
    if (code.trimmed().toUpper() == held.row.CHARGE_CODE)
        throw Exception(SameChargeCodeMessage(held.row.CHARGE_CODE));
    code = CheckNewChargeCode(DatabaseName, code);
    StandardChargeRow row = held.row;
    row.CHARGE_CODE = code;
    // The local code follows the code on this form; the flat-rate form's account is chosen anew.
    row.LOCAL_CODE = LocalCodeFollowsCode() ? code : QString();
    // The old code and storedDate identify the stored record, while the row carries the new code.
    ChangeStandardChargeCode(DatabaseName, row, held.row.CHARGE_CODE, held.storedDate);
    held = HeldRow{row, row.EFFECTIVE_DATE};
    showRow(r, row);
}

TFlatRateChargeSetupForm::TFlatRateChargeSetupForm(QWidget *AOwner) : TStandardChargeForm(AOwner)
{
    SetCaption(QStringLiteral("Flat Rate Charge Setup"));
    ChargeGrid->horizontalHeaderItem(colLocalCode)->setText(QStringLiteral("GL Account"));
    // The IO code is not asked for here.
    ChargeGrid->setColumnHidden(colIoCode, true);
}
