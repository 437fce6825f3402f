/*
 * Lists check-off members without a payment since a cutoff date, lets the user sort and trim the
 * list, and then clears the check-off of those left. The grid and the Members vector are two views
 * of the same list, and row i of the grid must belong to Members[i]: deleting removes by row
 * number and clearing works from Members alone. Refreshing loads both, sorting rearranges both and
 * deleting shortens both. Column order, widths and sort field are loaded when the form is created
 * and stored when it closes.
 */
#include "dues/yearend/DCOCleanup.h"

#include "dues/yearend/BalanceAdjustment.h"
#include "framework/csPropertySaver.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridTitles.h"
#include "shell/MAIN.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

using namespace yearend_messages;

namespace {

// Positions in this table are the grid's logical column numbers, which stay the same when the user
// drags columns about. The field names are also written into the saved layout, so renaming one
// makes its saved line unrecognised.
const QVector<TYearEndColumn> dcoColumns{{"FULL_NAME", "Name"},
                                         {"DIVISION_DESCRIPTION", "Division"},
                                         {"EMPLOYER_NAME", "Employer"},
                                         {"MEMBER_ID", "SSN"},
                                         {"MEMBER_TYPE_CODE", "Member Type"},
                                         {"CHARGE_BALANCE", "Dues Owed", true},
                                         {"DUES_AMOUNT", "Q. Dues Amt.", true},
                                         {"DUES_CHECK_OFF", "DCO"},
                                         {"LAST_DCO_PAYMENT_DATE", "Last DCO Payment"}};

// Answers -1 for an unknown name, which callers rely on to ignore stale saved fields and to mean
// "no sorting".
int columnOf(const QString &field)
{
    for (int c = 0; c < dcoColumns.size(); ++c)
        if (QLatin1String(dcoColumns[c].Field) == field)
            return c;
    return -1;
}

// Must stay below dcoColumns: globals in one source file are initialised in order of definition,
// and this one searches that table.
const int nameColumn = columnOf(QStringLiteral("FULL_NAME"));

/// Orders two sort keys: empty ones first, then by value (as text when they do not compare).
int compareKeys(const QVariant &a, const QVariant &b)
{
    const bool aEmpty = a.isNull();
    const bool bEmpty = b.isNull();
    // With only a empty this gives 0 - 1 = -1, so a comes first; with only b empty it gives 1, and
    // with both empty 0.
    if (aEmpty || bEmpty)
        return int(bEmpty) - int(aEmpty);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return a.toString().compare(b.toString());
}

/// The check-off column shows a tick box in place of the flag's letter; the list is read-only,
/// so the box cannot be toggled.
void showCheckOffAsTickBox(QTableWidget *grid, int column)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *item = grid->item(row, column);
        if (!item)
            continue;
        // Run this once after each fill. It reads the flag from the text and then blanks the text,
        // so a second run would find no "T" and untick every box. Sorting is not affected, since
        // it uses the stored sort key.
        item->setCheckState(item->text().trimmed() == QStringLiteral("T") ? Qt::Checked
                                                                          : Qt::Unchecked);
        item->setText(QString());
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
}

QPushButton *dcoButton(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

} // namespace

TDCOCleanupDlg::TDCOCleanupDlg(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Dues Check Off - Cleanup"));
    auto *outer = new QVBoxLayout(this);
    DCOCleanupGrid = new QTableWidget(0, int(dcoColumns.size()), this);
    DCOCleanupGrid->setObjectName(QStringLiteral("DCOCleanupGrid"));
    QStringList titles;
    for (const TYearEndColumn &c : dcoColumns)
        titles << QString::fromLatin1(c.Title);
    DCOCleanupGrid->setHorizontalHeaderLabels(titles);
    FitSectionsToTitles(DCOCleanupGrid->horizontalHeader());
    DCOCleanupGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DCOCleanupGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DCOCleanupGrid->verticalHeader()->hide();
    QHeaderView *header = DCOCleanupGrid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 shows no sort arrow until a sort field is set.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // The signal passes the logical column, which still matches dcoColumns after columns have been
    // moved. The grid's own sorting is not turned on, because it would move rows without moving
    // Members.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { RunGuarded(this, [this, column] { SortByColumn(column); }); });
    outer->addWidget(DCOCleanupGrid, 1);
    OpenMemberOnDoubleClick(DCOCleanupGrid);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Member Count"), this));
    MemberCountLabel = new QLabel(QStringLiteral("0"), this);
    MemberCountLabel->setObjectName(QStringLiteral("MemberCountLabel"));
    bottom->addWidget(MemberCountLabel);
    bottom->addWidget(new QLabel(QStringLiteral("DCO members with no DCO payment since"), this));
    CutoffDatePicker = new QDateEdit(this);
    CutoffDatePicker->setObjectName(QStringLiteral("CutoffDatePicker"));
    CutoffDatePicker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    CutoffDatePicker->setCalendarPopup(true);
    bottom->addWidget(CutoffDatePicker);
    bottom->addStretch();
    RefreshButton = dcoButton(this, bottom, "RefreshButton", QStringLiteral("Refresh"));
    ReportButton = dcoButton(this, bottom, "ReportButton", QStringLiteral("Report"));
    ClearDCOButton = dcoButton(this, bottom, "ClearDCOButton", QStringLiteral("Clear DCO"));
    CloseButton = dcoButton(this, bottom, "CloseButton", QStringLiteral("Close"));
    outer->addLayout(bottom);
    connect(RefreshButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { RefreshClick(); }); });
    connect(ReportButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ReportClick(); }); });
    connect(ClearDCOButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ClearDCOClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    csPropertySaver1 = new TcsPropertySaver(this);
    csPropertySaver1->setObjectName(QStringLiteral("csPropertySaver1"));
    csPropertySaver1->SetAppName(QStringLiteral("General"));
    // Automatic loading and storing are off, so FormCreate and FormClose call Load and Store
    // themselves at the points where they are needed.
    csPropertySaver1->SetAutoLoad(TcsAutoLoad::alNone);
    csPropertySaver1->SetAutoStore(TcsAutoSave::asNone);
    csPropertySaver1->SetItems(
        {QStringLiteral("TDCOCleanupDlg.GridLayout"), QStringLiteral("TDCOCleanupDlg.SortField")});
    resize(1000, 520);
}

void TDCOCleanupDlg::FormCreate()
{
    // The order matters: the refresh reads the date set here, and the saved layout and sort field
    // must be in place before it so that the first list already follows them.
    CutoffDatePicker->setDate(yearend::DefaultDCOCutoff(QDate::currentDate()));
    csPropertySaver1->Load();
    RefreshClick();
}

void TDCOCleanupDlg::FormClose(TCloseAction &Action)
{
    TForm::FormClose(Action);
    csPropertySaver1->Store();
}

QStringList TDCOCleanupDlg::GridLayout() const
{
    const QHeaderView *header = DCOCleanupGrid->horizontalHeader();
    QStringList lines;
    // Walks the columns from left to right as shown, so the order of the lines records the order
    // on screen. A line is the field name, a tab and the width, such as "FULL_NAME", tab, "180".
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        lines << QLatin1String(dcoColumns[column].Field) + QLatin1Char('\t') +
                     QString::number(header->sectionSize(column));
    }
    return lines;
}

void TDCOCleanupDlg::SetGridLayout(const QStringList &Layout)
{
    QHeaderView *header = DCOCleanupGrid->horizontalHeader();
    // From now on RefreshClick puts the widths back after a fill and no longer leaves them fitted
    // to the contents.
    m_keepWidths = true;
    int visual = 0;
    for (const QString &line : Layout) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        const int column = columnOf(parts.value(0).trimmed());
        if (column < 0)
            continue;
        // The target position advances only for known fields, so a skipped line leaves no gap, and
        // columns not listed drift to the right. With the layout EMPLOYER_NAME, FULL_NAME, the
        // employer moves from 2 to 0 and the name, pushed to 1, stays there, ahead of the
        // division.
        header->moveSection(header->visualIndex(column), visual++);
        bool ok = false;
        const int width = parts.value(1).toInt(&ok);
        // A missing, unreadable or non-positive width leaves the column as wide as it is; its new
        // position still counts.
        if (ok && width > 0)
            header->resizeSection(column, width);
    }
}

void TDCOCleanupDlg::SetSortField(const QString &Field)
{
    // An unknown field becomes an empty one, which removes the arrow and leaves the rows in their
    // present order.
    m_sortField = columnOf(Field) < 0 ? QString() : Field;
    applySort();
}

void TDCOCleanupDlg::SortByColumn(int Column)
{
    if (Column < 0 || Column >= dcoColumns.size())
        return;
    // Sorting is ascending only, so clicking the same header again does not reverse it.
    SetSortField(QLatin1String(dcoColumns[Column].Field));
}

void TDCOCleanupDlg::applySort()
{
    const int column = columnOf(m_sortField);
    DCOCleanupGrid->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    // Without a sort field the grid and Members both stay in the order in which they were read.
    if (column < 0)
        return;
    const int rows = DCOCleanupGrid->rowCount();
    auto key = [this](int row, int c) {
        const QTableWidgetItem *item = DCOCleanupGrid->item(row, c);
        return item ? item->data(YearEndSortRole) : QVariant();
    };
    QVector<int> order(rows);
    // Row numbers are sorted, not rows: order[0] == 2 means that old row 2 becomes row 0. Ties go
    // by name, and rows still equal keep their earlier order because the sort is stable.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int byColumn = compareKeys(key(a, column), key(b, column));
        return byColumn != 0 ? byColumn < 0
                             : compareKeys(key(a, nameColumn), key(b, nameColumn)) < 0;
    });
    // The rows are taken out and put back in the new order; the members follow their rows.
    QHash<int, yearend::TDCOMember> byKey;
    for (const yearend::TDCOMember &member : Members)
        byKey.insert(member.MemberTableID, member);
    // Every item is taken out before any is put back, since setItem deletes an item already in the
    // cell. takeItem hands ownership to this code and setItem returns it to the grid, so no item
    // may be dropped in between.
    QVector<QVector<QTableWidgetItem *>> taken(rows);
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < dcoColumns.size(); ++c)
            taken[row] << DCOCleanupGrid->takeItem(row, c);
    QVector<yearend::TDCOMember> members;
    for (int row = 0; row < rows; ++row) {
        const QVector<QTableWidgetItem *> &items = taken[order[row]];
        for (int c = 0; c < items.size(); ++c)
            DCOCleanupGrid->setItem(row, c, items[c]);
        // Members is rebuilt through the member key in column 0, so it follows the grid's new
        // order even if it was in a different order before.
        const int memberKey = items[0] ? items[0]->data(Qt::UserRole).toInt() : 0;
        if (byKey.contains(memberKey))
            members << byKey.value(memberKey);
    }
    Members = members;
}

void TDCOCleanupDlg::RefreshClick()
{
    const QDate cutoff = CutoffDatePicker->date();
    // Filling fits the columns to their contents; widths the user has (or had saved) stay.
    const QStringList layout = GridLayout();
    // The members and the grid rows come from two separate reads, both given the one cutoff taken
    // above. Rows the user had deleted come back if they still qualify.
    Members = yearend::ReadDCOCleanup(cutoff, DatabaseName);
    FillYearEndGrid(DCOCleanupGrid, dcoColumns, yearend_sql::SDCOCleanup,
                    {{QStringLiteral("CutoffDate"), Variant(cutoff)}}, DatabaseName);
    showCheckOffAsTickBox(DCOCleanupGrid, columnOf(QStringLiteral("DUES_CHECK_OFF")));
    // While no widths are to be kept, the fitted ones from the fill stand; after the first refresh
    // the user's widths are always restored.
    if (m_keepWidths)
        SetGridLayout(layout);
    m_keepWidths = true;
    // The fill leaves the rows in the statement's order, so the chosen sort has to be applied
    // again. Tick boxes move with their items.
    applySort();
    MemberCountLabel->setText(QString::number(Members.size()));
}

void TDCOCleanupDlg::ReportClick()
{
    const std::shared_ptr<IReportPackReport> report =
        yearend::OpenYearEndReport(yearend_reports::SDCOCleanupReport, ReportOutput);
    // The report is given the cutoff date, not the listed rows. Its label is left empty when there
    // is no main form to take the local number from.
    report->SetParameter(QStringLiteral("CutoffDate"),
                         CutoffDatePicker->date().toString(Qt::ISODate));
    report->SetParameter(QStringLiteral("LocalLabel"),
                         MainForm ? reportlauncher::LocalUnionPrefix + MainForm->LocalNumber
                                  : QString());
    yearend::ShowYearEndReport(*report, ReportOutput, QStringLiteral("Printer"));
}

// Takes the selected rows off the list without touching the database, which spares those members
// from a following Clear DCO.
void TDCOCleanupDlg::DeleteSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex &index : DCOCleanupGrid->selectionModel()->selectedRows())
        rows << index.row();
    // Removing from the bottom up keeps the remaining row numbers right: with rows 2 and 5
    // selected, removing 2 first would turn row 5 into row 4. The same number is used for both the
    // grid and Members.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        DCOCleanupGrid->removeRow(row);
        Members.removeAt(row);
    }
    MemberCountLabel->setText(QString::number(Members.size()));
}

void TDCOCleanupDlg::keyPressEvent(QKeyEvent *Event)
{
    // The key counts only while the grid has the focus, so pressing Delete in the date field does
    // not remove rows.
    if (Event->key() == Qt::Key_Delete && DCOCleanupGrid->hasFocus()) {
        DeleteSelectedRows();
        return;
    }
    TForm::keyPressEvent(Event);
}

void TDCOCleanupDlg::ClearDCOClick()
{
    if (MessageDlg(SClearDCOQuestion, mtConfirmation, mbYesNo) != mrYes)
        return;
    // Passes on the members still listed, so rows deleted beforehand are left out. The list is not
    // read again here and stays as it is until the next refresh.
    yearend::ClearDuesCheckOff(Members, QDateTime::currentDateTime(), DatabaseName);
    ShowMessage(SClearDCODone);
}
