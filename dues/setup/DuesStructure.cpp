/*
 * Builds two grid editors, one for dated dues amounts per division and one for dues structure
 * rows, and writes their contents back when the form closes. FormCreate loads the divisions first
 * and then the stored rows, because addRow fills each row's division combo from that list. From
 * then on the widgets hold the edits, and rowAt turns a grid row back into a record for
 * SaveChanges. Each form also keeps a list parallel to its grid (m_rows or m_ids), so both must
 * gain and lose rows together. Deletes reach the database at once, while inserts and edits wait
 * for FormCloseQuery.
 */
#include "dues/setup/DuesStructure.h"

#include "dues/engine/AdjustmentRules.h"
#include "framework/Formutil.h"
#include "platform/core/Exception.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridTitles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Used both to show an amount's date and to parse it back, so the text a row starts with, such as
// 1/1/1900, reads back as the same date.
const QString duesStructDateFormat = QStringLiteral("M/d/yyyy");

// The grid starts without rows, and its column count comes from the headers, so a column index
// elsewhere is a position in that list. Single row selection gives the Delete buttons one current
// row to work on. Sorting is not turned on; it would break the match between grid rows and the
// parallel lists.
QTableWidget *duesStructGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    FitSectionsToTitles(grid->horizontalHeader());
    return grid;
}

// The button gets its parent explicitly because the layout passed in has not yet been added to the
// form's outer layout.
QPushButton *duesStructButton(QWidget *parent, QBoxLayout *layout, const char *name,
                              const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(button);
    return button;
}

/// A combo of (caption, code) entries with an empty first entry; `code` selected when listed.
void duesStructFill(QComboBox *combo, const QVector<DuesStructureChoice> &choices,
                    const QString &code)
{
    // Holds back the combo's signals until return, so emptying and refilling it is not seen as a
    // change of selection.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString(), QString());
    for (const DuesStructureChoice &c : choices)
        combo->addItem(c.Caption.isEmpty() ? c.Code : c.Caption, c.Code);
    // A stored code outside the filter stays until the user picks another.
    if (!code.isEmpty() && combo->findData(code) < 0)
        combo->addItem(code, code);
    // An empty code matches the blank entry at index 0, and qMax turns a "not found" result of -1
    // into that same entry.
    combo->setCurrentIndex(qMax(0, combo->findData(code)));
}

// Returns an empty string when there is no combo or nothing is selected, the same value the blank
// entry carries.
QString duesStructCode(const QComboBox *combo)
{
    return combo ? combo->currentData().toString() : QString();
}

} // namespace

// ------------------------------------------------------------------ division dues amounts

TKrqManageChargeAmountsDlg::TKrqManageChargeAmountsDlg(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Manage Charge Amounts"));
    auto *outer = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *page = new QWidget(PageControl);
    auto *pageLayout = new QVBoxLayout(page);
    AmountsGrid = duesStructGrid(
        page, "AmountsGrid",
        {QStringLiteral("DIVISION"), QStringLiteral("EFFECTIVE DATE"), QStringLiteral("AMOUNT")});
    pageLayout->addWidget(AmountsGrid);
    PageControl->addTab(page, QStringLiteral("Basic Local Dues Amounts"));
    outer->addWidget(PageControl, 1);
    auto *buttons = new QHBoxLayout;
    InsertButton = duesStructButton(this, buttons, "InsertButton", QStringLiteral("Insert"));
    DeleteButton = duesStructButton(this, buttons, "DeleteButton", QStringLiteral("Delete"));
    buttons->addStretch();
    CloseButton = duesStructButton(this, buttons, "CloseButton", QStringLiteral("Close"));
    outer->addLayout(buttons);
    connect(InsertButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { InsertClick(); }); });
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DeleteClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    resize(520, 360);
}

// Divisions must be read before the rows are added. Each stored row also records the division and
// date it was read with, which remain its database key while the user edits the cells.
void TKrqManageChargeAmountsDlg::FormCreate()
{
    m_divisions = DivisionChoices(DatabaseName);
    for (const DivisionDuesAmount &row : ReadDivisionDuesAmounts(DatabaseName))
        addRow(AmountRow{row, row.FORMULA_LOOKUP_VALUE, row.EFFECTIVE_DATE, true});
}

// Appends to the grid and to m_rows in one step, so index r means the same row in both.
void TKrqManageChargeAmountsDlg::addRow(const AmountRow &Row)
{
    const int r = AmountsGrid->rowCount();
    AmountsGrid->insertRow(r);
    auto *division = new QComboBox(AmountsGrid);
    duesStructFill(division, m_divisions, Row.row.FORMULA_LOOKUP_VALUE);
    AmountsGrid->setCellWidget(r, 0, division);
    AmountsGrid->setItem(
        r, 1, new QTableWidgetItem(Row.row.EFFECTIVE_DATE.toString(duesStructDateFormat)));
    AmountsGrid->setItem(r, 2, new QTableWidgetItem(u'$' + Row.row.CONSTANT_AMOUNT.toString(2)));
    m_rows << Row;
}

QComboBox *TKrqManageChargeAmountsDlg::divisionCombo(int Row) const
{
    return qobject_cast<QComboBox *>(AmountsGrid->cellWidget(Row, 0));
}

// Starts from the held record so that the fields without a column (category, calculation type,
// multiplier) keep their values. The division, date and amount are then taken from the widgets.
DivisionDuesAmount TKrqManageChargeAmountsDlg::rowAt(int Row) const
{
    DivisionDuesAmount row = m_rows[Row].row;
    row.FORMULA_LOOKUP_VALUE = duesStructCode(divisionCombo(Row));
    const QDate date =
        QDate::fromString(AmountsGrid->item(Row, 1)->text().trimmed(), duesStructDateFormat);
    // Text that does not parse, such as 13/45/2020, leaves the date the row already held.
    if (date.isValid())
        row.EFFECTIVE_DATE = date;
    // The cell text normally still has the dollar sign addRow put in front, so 25 arrives here as
    // "$25.00".
    row.CONSTANT_AMOUNT = dues::TypedAmount(AmountsGrid->item(Row, 2)->text(),
                                            QStringLiteral("AMOUNT"));
    return row;
}

void TKrqManageChargeAmountsDlg::InsertClick()
{
    // A new amount starts at 1/1/1900, category "QD", type "A", multiplier 1.
    addRow(AmountRow{DivisionDuesAmount(), QString(), QDate(), false});
    AmountsGrid->selectRow(AmountsGrid->rowCount() - 1);
}

void TKrqManageChargeAmountsDlg::DeleteClick()
{
    const int r = AmountsGrid->currentRow();
    if (r < 0)
        return;
    // Deletes by the key the row was stored under, not by what the cells show now, since an edited
    // division or date has not been written yet. A row never saved only leaves the grid. The
    // database goes first, so if that call raises, the row stays on screen.
    if (m_rows[r].stored)
        DeleteDivisionDuesAmount(DatabaseName, m_rows[r].oldDivision, m_rows[r].oldDate);
    m_rows.remove(r);
    AmountsGrid->removeRow(r);
}

// Posts each row under its current key, then removes the old key if it differs. For a row stored
// as division A, 1/1/2020 and re-dated 1/1/2021, the 2021 row is written before the 2020 row is
// deleted, so a failed post leaves the stored amount in place. A row with no division raises here
// and ends the loop, with the rows above it already posted.
void TKrqManageChargeAmountsDlg::SaveChanges()
{
    for (int r = 0; r < m_rows.size(); ++r) {
        const DivisionDuesAmount row = rowAt(r);
        AmountRow &held = m_rows[r];
        PostDivisionDuesAmount(DatabaseName, row);
        // A changed division or date is a new key: the row moves rather than being copied.
        if (held.stored &&
            (held.oldDivision != row.FORMULA_LOOKUP_VALUE || held.oldDate != row.EFFECTIVE_DATE))
            DeleteDivisionDuesAmount(DatabaseName, held.oldDivision, held.oldDate);
        // The key just written becomes the old key, so a later save or delete addresses the row
        // where it now is.
        held = AmountRow{row, row.FORMULA_LOOKUP_VALUE, row.EFFECTIVE_DATE, true};
    }
}

// CanClose is set only once SaveChanges has returned; an exception skips that line.
void TKrqManageChargeAmountsDlg::FormCloseQuery(bool &CanClose)
{
    SaveChanges();
    CanClose = true;
}

// The base constructor has already built the page control, so the tab at index 0 exists and only
// its title changes.
TManageChargeAmountsDlg::TManageChargeAmountsDlg(QWidget *AOwner)
    : TKrqManageChargeAmountsDlg(AOwner)
{
    PageControl->setTabText(0, QStringLiteral("Basic Local Dues"));
}

// ------------------------------------------------------------------------- dues structure

TDuesStructureSetup::TDuesStructureSetup(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Dues Structure Setup"));
    auto *outer = new QVBoxLayout(this);
    DuesStructureGrid =
        duesStructGrid(this, "DuesStructureGrid",
                       {QStringLiteral("Division"), QStringLiteral("Member Rate Type"),
                        QStringLiteral("Employer"), QStringLiteral("Position"),
                        QStringLiteral("Dues Type Code"), QStringLiteral("Dues Amount")});
    outer->addWidget(DuesStructureGrid, 1);
    auto *buttons = new QHBoxLayout;
    InsertButton = duesStructButton(this, buttons, "InsertButton", QStringLiteral("Insert"));
    DeleteButton = duesStructButton(this, buttons, "DeleteButton", QStringLiteral("Delete"));
    buttons->addStretch();
    CloseButton = duesStructButton(this, buttons, "CloseButton", QStringLiteral("Close"));
    outer->addLayout(buttons);
    connect(InsertButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { InsertClick(); }); });
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DeleteClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    resize(820, 400);
}

void TDuesStructureSetup::FormCreate()
{
    m_divisions = DivisionChoices(DatabaseName);
    for (const DuesStructureRow &row : ReadDuesStructure(DatabaseName))
        addRow(row);
}

// Columns count from 1 here, while the grid counts from 0: column 1 is the division in cell 0, and
// column 5 is the dues type in cell 4.
QComboBox *TDuesStructureSetup::RowCombo(int Row, int Column) const
{
    return qobject_cast<QComboBox *>(DuesStructureGrid->cellWidget(Row, Column - 1));
}

// The steps depend on their order. Each combo first gets its stored code as a single entry, which
// becomes current; then the division is filled; then fillFiltered reads that division and refills
// the other four around their codes.
void TDuesStructureSetup::addRow(const DuesStructureRow &Row)
{
    const int r = DuesStructureGrid->rowCount();
    DuesStructureGrid->insertRow(r);
    m_ids << Row.DUES_STRUCTURE_TABLE_ID;
    // Same order as the grid columns, and as the column numbers rowAt reads back.
    const QString codes[] = {Row.MEMBER_DIVISION_CODE, Row.DUES_RATE_CODE, Row.EMPLOYER_CODE,
                             Row.WORKING_AS_POSITION, Row.DUES_TYPE_CODE};
    for (int c = 0; c < 5; ++c) {
        auto *combo = new QComboBox(DuesStructureGrid);
        // The code rides along until the row's look-up is filled.
        combo->addItem(codes[c], codes[c]);
        DuesStructureGrid->setCellWidget(r, c, combo);
    }
    duesStructFill(RowCombo(r, 1), m_divisions, Row.MEMBER_DIVISION_CODE);
    fillFiltered(r);
    DuesStructureGrid->setItem(r, 5, new QTableWidgetItem(Row.DUES_AMOUNT.toString(2)));
    QComboBox *division = RowCombo(r, 1);
    // The handler captures the combo and searches for its row, because deleting a row shifts the
    // ones below it and a stored index would go stale. The activated signal comes only from a
    // user's choice, so setting the index in code does not run this.
    connect(division, &QComboBox::activated, this, [this, division] {
        RunGuarded(this, [this, division] {
            for (int row = 0; row < DuesStructureGrid->rowCount(); ++row)
                if (RowCombo(row, 1) == division)
                    SetRowDivision(row, duesStructCode(division));
        });
    });
}

void TDuesStructureSetup::fillFiltered(int Row)
{
    const QString division = duesStructCode(RowCombo(Row, 1));
    // Entry i belongs to column i + 2, so this order must follow the grid: member rate in 2,
    // employer in 3, position in 4, dues type in 5.
    const DuesStructureLookup lookups[] = {
        DuesStructureLookup::MemberRate, DuesStructureLookup::Employer,
        DuesStructureLookup::Position, DuesStructureLookup::DuesType};
    for (int i = 0; i < 4; ++i) {
        QComboBox *combo = RowCombo(Row, i + 2);
        // The current code is read before the fill clears the combo, so the selection survives a
        // change of division. If employer E1 is not listed for the new division, it stays selected
        // as an extra entry.
        duesStructFill(combo, DuesStructureChoices(DatabaseName, lookups[i], division),
                       duesStructCode(combo));
    }
}

// A code that is not in the division combo selects the blank entry, and the other look-ups are
// then filtered as for no division. When called from the combo's own handler, the index is already
// right and only the refill matters.
void TDuesStructureSetup::SetRowDivision(int Row, const QString &DivisionCode)
{
    QComboBox *division = RowCombo(Row, 1);
    division->setCurrentIndex(qMax(0, division->findData(DivisionCode)));
    fillFiltered(Row);
}

DuesStructureRow TDuesStructureSetup::rowAt(int Row) const
{
    DuesStructureRow row;
    row.DUES_STRUCTURE_TABLE_ID = m_ids[Row];
    row.MEMBER_DIVISION_CODE = duesStructCode(RowCombo(Row, 1));
    row.DUES_RATE_CODE = duesStructCode(RowCombo(Row, 2));
    row.EMPLOYER_CODE = duesStructCode(RowCombo(Row, 3));
    row.WORKING_AS_POSITION = duesStructCode(RowCombo(Row, 4));
    row.DUES_TYPE_CODE = duesStructCode(RowCombo(Row, 5));
    row.DUES_AMOUNT =
        dues::TypedAmount(DuesStructureGrid->item(Row, 5)->text(), QStringLiteral("Dues Amount"));
    return row;
}

// The key is drawn from the generator as soon as the row appears, so a new row has its final id
// before it is first posted.
void TDuesStructureSetup::InsertClick()
{
    DuesStructureRow row;
    row.DUES_STRUCTURE_TABLE_ID = NextDuesStructureTableId(DatabaseName);
    addRow(row);
    DuesStructureGrid->selectRow(DuesStructureGrid->rowCount() - 1);
}

// No stored flag is kept here, so the delete is also issued for a row that was inserted but never
// posted. m_ids and the grid drop the same index afterwards.
void TDuesStructureSetup::DeleteClick()
{
    const int r = DuesStructureGrid->currentRow();
    if (r < 0)
        return;
    DeleteDuesStructureRow(DatabaseName, m_ids[r]);
    m_ids.remove(r);
    DuesStructureGrid->removeRow(r);
}

// Posts all rows, changed or not. The id stays fixed whatever is edited, so unlike the division
// amounts there is no old key to remove.
void TDuesStructureSetup::SaveChanges()
{
    for (int r = 0; r < DuesStructureGrid->rowCount(); ++r)
        PostDuesStructureRow(DatabaseName, rowAt(r));
}

void TDuesStructureSetup::FormCloseQuery(bool &CanClose)
{
    SaveChanges();
    CanClose = true;
}

// Registers the derived amounts dialog, not its base, so the form created through the registry has
// the shorter tab title.
void InstallDuesStructureForms()
{
    RegisterFormType<TManageChargeAmountsDlg>();
    RegisterFormType<TDuesStructureSetup>();
}
