/*
 * Lists suspended members in a grid, lets the user give them effective dates and terminates the
 * dated ones. Members is the working copy: RefreshClick fills it from the database, the two date
 * methods change it, and showMembers redraws the grid from it. Row numbers of the grid serve as
 * indexes into Members, so both must keep the same order. TerminateMembersClick hands the list to
 * yearend::TerminateMembers, compares the processed flags before and after, and offers the newly
 * terminated members as a spreadsheet.
 */
#include "dues/yearend/TerminationProcessing.h"

#include "framework/core/GenutilExport.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace yearend_messages;

namespace {

const QString terminationDateFormat = QStringLiteral("MM/dd/yyyy");
// Position of the effective date in the grid. It must agree with the header labels in the
// constructor and the text list in showMembers, both of which have it tenth.
enum Column { cEffectiveDate = 9 };

QString terminationMoney(Decimal amount)
{
    // The sign goes before the dollar sign, so the absolute value is formatted: -12.5 reads
    // "-$12.50", and zero has no sign.
    return (amount < Decimal() ? QStringLiteral("-$") : QStringLiteral("$")) +
           amount.abs().toString(2);
}

QPushButton *terminationButton(QWidget *parent, QHBoxLayout *row, const char *name,
                               const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

/// The terminated members as the spreadsheet lists them.
void exportTerminated(const QVector<yearend::TSuspendedMember> &members)
{
    TClientDataSet report;
    const auto add = [&report](const char *name, TFieldType type) {
        TFieldDef &def = report.FieldDefs().AddFieldDef();
        def.Name = QString::fromLatin1(name);
        def.DataType = type;
        // Text columns need a length, here 60; the date and currency columns take 0.
        def.Size = type == ftString ? 60 : 0;
    };
    for (const char *name : {"KRQ_ID", "MEMBER_TYPE", "MEMBER_STATUS_CODE", "MEMBER_DIVISION_CODE",
                             "MEMBER_ID", "LAST_NAME", "FIRST_NAME"})
        add(name, ftString);
    add("TERMINATION_DATE", ftDate);
    add("DUES_BALANCE", ftCurrency);
    add("INIT_BALANCE", ftCurrency);
    // The columns must all be defined before the data set is created, and their order here is the
    // order of the columns in it.
    report.CreateDataSet();
    for (const yearend::TSuspendedMember &m : members) {
        report.Append();
        report.SetFieldValues(QStringLiteral("KRQ_ID"), m.KrqId);
        report.SetFieldValues(QStringLiteral("MEMBER_TYPE"), m.MemberType);
        // The status is a constant for each row, as the list passed in holds the members a run has
        // just terminated.
        report.SetFieldValues(QStringLiteral("MEMBER_STATUS_CODE"), QStringLiteral("Z"));
        report.SetFieldValues(QStringLiteral("MEMBER_DIVISION_CODE"), m.DivisionCode);
        report.SetFieldValues(QStringLiteral("MEMBER_ID"), m.MemberId);
        report.SetFieldValues(QStringLiteral("LAST_NAME"), m.LastName);
        report.SetFieldValues(QStringLiteral("FIRST_NAME"), m.FirstName);
        report.SetFieldValues(QStringLiteral("TERMINATION_DATE"), m.EffectiveDate);
        report.SetFieldValues(QStringLiteral("DUES_BALANCE"), m.DuesBalance);
        report.SetFieldValues(QStringLiteral("INIT_BALANCE"), m.InitBalance);
        report.Post();
    }
    ExportDatasetToMSExcel(&report, QString());
}

} // namespace

TTerminationProcessingForm::TTerminationProcessingForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Termination Processing"));
    auto *outer = new QVBoxLayout(this);
    // The ten columns match the ten texts showMembers writes per row. A new column has to be added
    // in both places, and cEffectiveDate moved if it comes before the date.
    SuspendedMembersGrid = new QTableWidget(0, 10, this);
    SuspendedMembersGrid->setObjectName(QStringLiteral("SuspendedMembersGrid"));
    SuspendedMembersGrid->setHorizontalHeaderLabels(
        {QStringLiteral("KRQ ID"), QStringLiteral("Member Type"), QStringLiteral("SSN"),
         QStringLiteral("Last Name"), QStringLiteral("First Name"), QStringLiteral("Division Code"),
         QStringLiteral("Suspension Date"), QStringLiteral("Dues Balance"),
         QStringLiteral("Init Balance"), QStringLiteral("Effective Date")});
    // Cells cannot be edited in place: a date typed there would not reach Members, from which the
    // termination is made.
    SuspendedMembersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selecting whole rows matters to ApplyEffectiveDateClick, because selectedRows reports a row
    // only when all its columns are selected.
    SuspendedMembersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SuspendedMembersGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SuspendedMembersGrid->verticalHeader()->hide();
    // With this policy the grid builds its context menu from the actions added to it below.
    SuspendedMembersGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The menu's export item has no action; the terminated list opens as a spreadsheet instead.
    auto *exportToExcel = new QAction(QStringLiteral("Export To Excel"), SuspendedMembersGrid);
    auto *selectAll = new QAction(QStringLiteral("Select All"), SuspendedMembersGrid);
    connect(selectAll, &QAction::triggered, SuspendedMembersGrid, &QTableWidget::selectAll);
    auto *unselectAll = new QAction(QStringLiteral("Unselect All"), SuspendedMembersGrid);
    connect(unselectAll, &QAction::triggered, SuspendedMembersGrid, &QTableWidget::clearSelection);
    SuspendedMembersGrid->addActions({exportToExcel, selectAll, unselectAll});
    outer->addWidget(SuspendedMembersGrid, 1);
    auto *bottom = new QHBoxLayout;
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    bottom->addWidget(CountLabel);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    bottom->addWidget(ProgressBar);
    bottom->addStretch();
    UseEffectiveDateBox = new QCheckBox(QStringLiteral("Effective Date"), this);
    UseEffectiveDateBox->setObjectName(QStringLiteral("UseEffectiveDateBox"));
    bottom->addWidget(UseEffectiveDateBox);
    EffectiveDatePicker = new QDateEdit(QDate::currentDate(), this);
    EffectiveDatePicker->setObjectName(QStringLiteral("EffectiveDatePicker"));
    EffectiveDatePicker->setDisplayFormat(terminationDateFormat);
    EffectiveDatePicker->setCalendarPopup(true);
    bottom->addWidget(EffectiveDatePicker);
    ApplyDefEffDateButton = terminationButton(this, bottom, "ApplyDefEffDateButton",
                                              QStringLiteral("Apply Def. Eff. Date"));
    ApplyEffectiveDateButton = terminationButton(this, bottom, "ApplyEffectiveDateButton",
                                                 QStringLiteral("Apply Effective Date"));
    ApplyEffectiveDateButton->hide();
    RefreshButton = terminationButton(this, bottom, "RefreshButton", QStringLiteral("Refresh"));
    TerminateButton =
        terminationButton(this, bottom, "TerminateButton", QStringLiteral("Terminate Members"));
    outer->addLayout(bottom);
    connect(RefreshButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { RefreshClick(); }); });
    connect(ApplyDefEffDateButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ApplyDefaultEffectiveDateClick(); }); });
    connect(ApplyEffectiveDateButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ApplyEffectiveDateClick(); }); });
    // The termination reports failures by throwing, so like the other buttons it goes through
    // RunGuarded rather than letting an exception out of the slot.
    connect(TerminateButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { TerminateMembersClick(); }); });
    resize(1100, 560);
}

void TTerminationProcessingForm::FormShow()
{
    // The list is read each time the form is shown, which discards dates entered before.
    RefreshClick();
}

std::optional<QDate> TTerminationProcessingForm::pickerDate() const
{
    // No value means the user has not ticked the box. The picker always holds some date, so the
    // box alone tells whether that date counts.
    if (!UseEffectiveDateBox->isChecked())
        return std::nullopt;
    return EffectiveDatePicker->date();
}

void TTerminationProcessingForm::RefreshClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back on every way out, including a failed read.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Hidden until the new list is in, so a failed read does not leave the old count standing.
    CountLabel->hide();
    // Replaces the whole list: effective dates and processed flags kept in the window are lost,
    // and members appear as the database now has them.
    Members = yearend::ReadSuspendedMembers(DatabaseName);
    showMembers();
    CountLabel->setText(QStringLiteral("Count: ") + QString::number(Members.size()));
    CountLabel->show();
}

void TTerminationProcessingForm::showMembers()
{
    // Sets the row count to the size of the list, so rows left from a longer list disappear before
    // the cells are filled.
    SuspendedMembersGrid->setRowCount(int(Members.size()));
    for (int row = 0; row < Members.size(); ++row) {
        const yearend::TSuspendedMember &m = Members[row];
        // The order follows the header labels. An invalid date gives an empty text, so an undated
        // member shows an empty last cell.
        const QStringList texts{m.KrqId,
                                m.MemberType,
                                m.MemberId,
                                m.LastName,
                                m.FirstName,
                                m.DivisionCode,
                                m.SuspensionDate.toString(terminationDateFormat),
                                terminationMoney(m.DuesBalance),
                                terminationMoney(m.InitBalance),
                                m.EffectiveDate.toString(terminationDateFormat)};
        // The grid takes ownership of each new item and deletes the one it replaces, so repeated
        // redraws need no clean-up.
        for (int c = 0; c < texts.size(); ++c)
            SuspendedMembersGrid->setItem(row, c, new QTableWidgetItem(texts[c]));
        // A row that will be terminated stands out by its dated cell.
        if (m.EffectiveDate.isValid()) {
            QTableWidgetItem *cell = SuspendedMembersGrid->item(row, cEffectiveDate);
            cell->setBackground(QColor(0xFA, 0x80, 0x72));
            cell->setForeground(Qt::black);
        }
    }
    SuspendedMembersGrid->resizeColumnsToContents();
}

void TTerminationProcessingForm::ApplyDefaultEffectiveDateClick()
{
    const std::optional<QDate> picked = pickerDate();
    // Covers all rows whatever the selection, and replaces dates set earlier. For example, with
    // the box unticked a suspension on 03/15/2024 gives 03/15/2025. With it ticked, every row gets
    // the picker's date.
    for (yearend::TSuspendedMember &m : Members)
        m.EffectiveDate = picked ? *picked : yearend::DefaultEffectiveDate(m.SuspensionDate);
    showMembers();
    SuspendedMembersGrid->setCurrentCell(0, 0);
}

void TTerminationProcessingForm::ApplyEffectiveDateClick()
{
    const std::optional<QDate> picked = pickerDate();
    // Checked before the loop, so no row is changed when there is no date to give.
    if (!picked)
        throw Exception(SNoDateSelected);
    // The grid row is used directly as the index into Members. This holds because showMembers
    // fills rows in list order and the grid is not sorted; turning sorting on would date the wrong
    // members.
    for (const QModelIndex &index : SuspendedMembersGrid->selectionModel()->selectedRows())
        Members[index.row()].EffectiveDate = *picked;
    showMembers();
}

void TTerminationProcessingForm::TerminateMembersClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Serves the failure path: if the termination throws, the bar, the count and the cursor are
    // put back before the error leaves this method.
    auto restore = qScopeGuard([this] {
        ProgressBar->hide();
        CountLabel->setText(QStringLiteral("Count: ") + QString::number(Members.size()));
        QApplication::restoreOverrideCursor();
    });
    // The range is the size of the whole list, because the callback reports a row's position in
    // the list and not the number of members done.
    ProgressBar->setRange(0, int(Members.size()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    CountLabel->setText(SProcessingTerminations);
    // Remembers which rows were processed already. Such rows stay in the list after a run until
    // the next refresh, and would otherwise be exported again.
    QVector<bool> before;
    for (const yearend::TSuspendedMember &m : Members)
        before << m.Processed;
    yearend::TerminateMembers(
        Members,
        [this](int position) {
            ProgressBar->setValue(position);
            // The run keeps the event loop busy, so the form is repainted at once instead of
            // waiting for a paint event.
            repaint();
        },
        DatabaseName);
    // Reached only after a successful run, so a failed one leaves the list of the previous run in
    // place.
    Terminated.clear();
    // Takes rows whose flag went from false to true. If rows 1 and 4 are flagged now and row 1 was
    // before, only row 4 is exported.
    for (int i = 0; i < Members.size(); ++i)
        if (Members[i].Processed && !before[i])
            Terminated << Members[i];
    // The guard is dismissed and its work done by hand here, so that the question below appears
    // with the normal cursor. Letting it run as well would restore the override cursor twice.
    restore.dismiss();
    ProgressBar->hide();
    CountLabel->setText(QStringLiteral("Count: ") + QString::number(Members.size()));
    QApplication::restoreOverrideCursor();
    if (MessageDlg(SOpenSpreadsheet, mtConfirmation, mbYesNo) == mrYes)
        exportTerminated(Terminated);
    SuspendedMembersGrid->clearSelection();
}
