/*
 * Builds and runs two windows that list proposed balance adjustments and write them after a
 * confirmation, along with grid helpers that other windows can share. A refresh sends a statement
 * through FillYearEndGrid, which stores the shown text, a sort key and the row's member key in the
 * cells; the double-click handler later reads that key to load the member window. The year-end
 * window reads its controls through Selection() for the list, the write and the report's year. The
 * inactive window takes no selection; its write yields a charge batch, and the report shown
 * afterwards is opened for that batch.
 */
#include "dues/yearend/BalanceAdjustment.h"

#include "framework/Formutil.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridTitles.h"
#include "shell/CustYvqMAIN.h"
#include "shell/core/EditionMainRules.h"
#include "framework/core/ReportServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace yearend_messages;

namespace {

// The order here is the grid's column order. FillYearEndGrid looks up each field by name in the
// statement's result, so a new entry needs a matching field there. FULL_NAME is the exception: it
// is built from LAST_NAME, FIRST_NAME and MI, which the statement must return instead. The true
// flag turns on dollar text, right alignment and a numeric sort key.
const QVector<TYearEndColumn> yearEndColumns{{"MEMBER_DIVISION_CODE", "Division"},
                                             {"EMPLOYER_CODE", "Employer"},
                                             {"MEMBER_TYPE_CODE", "Member Type"},
                                             {"MEMBER_ID", "SSN"},
                                             {"FULL_NAME", "Name"},
                                             {"QUARTERLY_DUES", "Quarterly Dues", true},
                                             {"CURRENT_BALANCE", "Current Balance", true},
                                             {"BALANCE_AS_OF", "Year End Balance", true},
                                             {"NEW_BALANCE", "New Balance", true},
                                             {"ADJUSTMENT_AMOUNT", "Adjust Amount", true}};

// Column 0 also carries the row's member key, whatever field it shows, so the entries can change
// places without any change to the double-click handler.
const QVector<TYearEndColumn> inactiveColumns{{"MEMBER_DIVISION_CODE", "Division"},
                                              {"EMPLOYER_CODE", "Employer"},
                                              {"MEMBER_TYPE_CODE", "Member Type"},
                                              {"MEMBER_STATUS_CODE", "Member Status"},
                                              {"MEMBER_ID", "SSN"},
                                              {"CHARGE_CODE", "Charge Type"},
                                              {"QUARTERLY_DUES", "Quarterly Dues", true},
                                              {"CURRENT_BALANCE", "Current Balance", true},
                                              {"BALANCE_AS_OF", "Year End Balance", true},
                                              {"NEW_BALANCE", "New Balance", true},
                                              {"ADJUSTMENT_AMOUNT", "Adjust Amount", true},
                                              {"FULL_NAME", "Name"}};

// Makes an empty, read-only grid with one column per table entry. The same table must later go to
// FillYearEndGrid, because cells are placed by their index in it and would otherwise land under
// the wrong titles.
QTableWidget *listGrid(QWidget *parent, const char *name, const QVector<TYearEndColumn> &columns)
{
    auto *grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    QStringList titles;
    for (const TYearEndColumn &c : columns)
        titles << QString::fromLatin1(c.Title);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    FitSectionsToTitles(grid->horizontalHeader());
    return grid;
}

QPushButton *adjustmentButton(QWidget *parent, QHBoxLayout *row, const char *name,
                              const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

/// The buttons both windows end with: "Adjust", "Report", "Refresh" and "Close", wired to the
/// form.
template <class Form>
void addAdjustmentButtons(Form *form, QVBoxLayout *outer, QPushButton *&adjust,
                          QPushButton *&report, QPushButton *&refresh, QPushButton *&close)
{
    // The button pointers come in by reference, so the form's own members are set here. The
    // stretch keeps Close at the right edge, apart from the three working buttons.
    auto *buttons = new QHBoxLayout;
    adjust = adjustmentButton(form, buttons, "AdjustButton", QStringLiteral("Adjust"));
    report = adjustmentButton(form, buttons, "ReportButton", QStringLiteral("Report"));
    refresh = adjustmentButton(form, buttons, "RefreshButton", QStringLiteral("Refresh"));
    buttons->addStretch();
    close = adjustmentButton(form, buttons, "CloseButton", QStringLiteral("Close"));
    outer->addLayout(buttons);
    // The handlers are resolved on the concrete Form type, so each window using this template
    // needs accessible AdjustClick, ReportClick and RefreshClick methods of its own. Passing the
    // form as the context object ends the connections with it, so no lambda runs on a destroyed
    // form.
    QObject::connect(adjust, &QPushButton::clicked, form,
                     [form] { RunGuarded(form, [form] { form->AdjustClick(); }); });
    QObject::connect(report, &QPushButton::clicked, form,
                     [form] { RunGuarded(form, [form] { form->ReportClick(); }); });
    QObject::connect(refresh, &QPushButton::clicked, form,
                     [form] { RunGuarded(form, [form] { form->RefreshClick(); }); });
    QObject::connect(close, &QPushButton::clicked, form, [form] { form->Close(); });
}

/// The year, division and employer controls, in a panel of their own.
QWidget *addSelectionControls(QWidget *parent, QVBoxLayout *outer, QSpinBox *&year,
                              QComboBox *&division, QComboBox *&employer)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("SelectionPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    year = new QSpinBox(parent);
    year->setObjectName(QStringLiteral("YearSpinEdit"));
    // The spin box starts at 0, so setting this range lifts it to 1990; a later setValue outside
    // the range is clamped to the nearer end.
    year->setRange(1990, 2200);
    form->addRow(QStringLiteral("Year Ending"), year);
    division = new QComboBox(parent);
    division->setObjectName(QStringLiteral("DivisionLookupCombo"));
    form->addRow(QStringLiteral("Division"), division);
    employer = new QComboBox(parent);
    employer->setObjectName(QStringLiteral("EmployerLookupCombo"));
    form->addRow(QStringLiteral("Employer"), employer);
    // The row layout already belongs to the panel, so adding the form layout moves the controls
    // and their labels into the panel. Hiding the returned panel therefore takes all of them out
    // of view at once.
    row->addLayout(form);
    row->addStretch();
    outer->addWidget(panel);
    return panel;
}

QPushButton *hiddenButton(QWidget *parent, QHBoxLayout *row, const char *name,
                          const QString &caption)
{
    QPushButton *b = adjustmentButton(parent, row, name, caption);
    b->hide();
    return b;
}

/// The member controls both windows keep hidden; the check box refreshes the list.
template <class Form>
void addHiddenControls(Form *form, QVBoxLayout *outer, TAdjustmentHiddenControls &hidden)
{
    // Hidden widgets take up no room in a box layout, so this row adds none of them to the visible
    // window. Each one is hidden explicitly, which keeps it hidden when the form itself is shown.
    auto *row = new QHBoxLayout;
    hidden.SSNEdit = new QLineEdit(form);
    hidden.SSNEdit->setObjectName(QStringLiteral("SSNEdit"));
    hidden.SSNEdit->hide();
    row->addWidget(hidden.SSNEdit);
    hidden.AddButton = hiddenButton(form, row, "AddButton", QStringLiteral("&Add"));
    hidden.DeleteButton = hiddenButton(form, row, "DeleteButton", QStringLiteral("&Delete"));
    hidden.SearchButton = hiddenButton(form, row, "SearchButton", QStringLiteral("&Search"));
    hidden.ClearButton = hiddenButton(form, row, "ClearButton", QStringLiteral("&Clear"));
    hidden.NoMatchLabel = new QLabel(QStringLiteral("No matching member with this SIN"), form);
    hidden.NoMatchLabel->setObjectName(QStringLiteral("NoMatchLabel"));
    hidden.NoMatchLabel->hide();
    row->addWidget(hidden.NoMatchLabel);
    hidden.NonZeroCheckBox = new QCheckBox(QStringLiteral("Show only non-zero adjustments"), form);
    hidden.NonZeroCheckBox->setObjectName(QStringLiteral("NonZeroCheckBox"));
    hidden.NonZeroCheckBox->hide();
    row->addWidget(hidden.NonZeroCheckBox);
    QObject::connect(hidden.NonZeroCheckBox, &QCheckBox::toggled, form,
                     [form] { RunGuarded(form, [form] { form->RefreshClick(); }); });
    outer->addLayout(row);
}

QString adjustmentMoney(TField *field)
{
    // Null counts as zero and shows as "$0.00". The sign is taken off before formatting and put in
    // front of the dollar sign, so -12.5 becomes "-$12.50" and not "$-12.50".
    const Decimal amount = field->IsNull() ? Decimal() : field->AsCurrency();
    const QString text = amount.abs().toString(2);
    return (amount < Decimal() ? QStringLiteral("-$") : QStringLiteral("$")) + text;
}

/// Last, First MI, as the member lists show names.
QString fullName(TLiteQuery &q)
{
    // Parts are trimmed first so that padded or blank fields leave no stray comma or space: "Doe",
    // "John", "A" give "Doe, John A", and with a blank first name "Doe A".
    QString name = q.FieldByName(QStringLiteral("LAST_NAME"))->AsString().trimmed();
    const QString first = q.FieldByName(QStringLiteral("FIRST_NAME"))->AsString().trimmed();
    const QString mi = q.FieldByName(QStringLiteral("MI"))->AsString().trimmed();
    if (!first.isEmpty())
        name += QStringLiteral(", ") + first;
    if (!mi.isEmpty())
        name += QLatin1Char(' ') + mi;
    return name;
}

/// What a cell sorts by: money by its value, a name by its parts, any other field by its value.
QVariant sortKey(TLiteQuery &q, const QString &field, bool money)
{
    // FULL_NAME is answered before the field lookup below because the name is put together from
    // three fields and is not read as one.
    if (field == QStringLiteral("FULL_NAME")) {
        QStringList parts;
        for (const char *name : {"LAST_NAME", "FIRST_NAME", "MI"})
            parts << q.FieldByName(QLatin1String(name))->AsString().trimmed();
        // A separator below every printable character keeps "Doe" before "Doe-Smith".
        return parts.join(QChar(1));
    }
    TField *value = q.FieldByName(field);
    // An invalid variant marks a null, which lets a sort tell it from a real value. A null money
    // field thus shows as "$0.00" but has no sort key, unlike a stored zero.
    if (value->IsNull())
        return QVariant();
    // The scaled integer sorts by amount, where the shown text would not: as text "$100.00" comes
    // before "$20.00".
    if (money)
        return qlonglong(value->AsCurrency().raw());
    return value->AsVariant();
}

} // namespace

// Runs the statement and rebuilds the grid from its result. Besides the listed fields the result
// must hold MEMBER_TABLE_ID, and Columns must not be empty, since the first cell of each row
// carries that key.
int FillYearEndGrid(QTableWidget *Grid, const QVector<TYearEndColumn> &Columns, const QString &Sql,
                    const Genutil::TSQLParamValues &Params, const QString &DatabaseName)
{
    TLiteQuery q;
    q.SetDatabaseName(DatabaseName);
    q.SQL().Add(Sql);
    for (const auto &[name, value] : Params)
        q.ParamByName(name).SetValue(value);
    q.Open();
    // The old rows go only once the statement has opened, so a statement that fails with an
    // exception leaves the previous list in place.
    Grid->setRowCount(0);
    for (; !q.Eof(); q.Next()) {
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        for (int c = 0; c < Columns.size(); ++c) {
            const QString field = QString::fromLatin1(Columns[c].Field);
            QString text;
            if (field == QStringLiteral("FULL_NAME"))
                text = fullName(q);
            else if (Columns[c].Money)
                text = adjustmentMoney(q.FieldByName(field));
            else
                text = q.FieldByName(field)->AsString();
            auto *item = new QTableWidgetItem(text);
            // The sort key has a role of its own, so the text can be changed later without
            // affecting the order, and the member key under Qt::UserRole in column 0 is not
            // overwritten.
            item->setData(YearEndSortRole, sortKey(q, field, Columns[c].Money));
            if (Columns[c].Money)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(row, c, item);
        }
        // Storing the key on an item, not in a separate list by row number, means it moves along
        // when the rows are rearranged.
        Grid->item(row, 0)->setData(Qt::UserRole,
                                    q.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger());
    }
    q.Close();
    Grid->resizeColumnsToContents();
    return Grid->rowCount();
}

void OpenMemberWindow(int MemberTableID)
{
    // This has to be asked before ShowForm, which can bring the window into being; afterwards a
    // new window could not be told from one that was already open.
    const bool wasOpen = ScreenObject()->FindForm(QStringLiteral("TMemberForm")) != nullptr;
    TForm *form = TFormUtility::ShowForm(FindFormType(QStringLiteral("TMemberForm")));
    if (!form)
        return;
    // The load is skipped only for a window that was open before and already shows this member. A
    // newly opened window is loaded whatever member ID it reports.
    if (wasOpen && ReconcileWindows()->memberWindowMemberID(form) == MemberTableID)
        return;
    UnionWindowServices()->GetMemberRecord(form, QString::number(MemberTableID));
}

void OpenMemberOnDoubleClick(QTableWidget *Grid)
{
    // Call this once per grid, as a second call would connect a second handler and run it too. The
    // key is read at the moment of the click, so refilling or sorting the grid needs no new
    // connection. The clicked column does not matter.
    QObject::connect(Grid, &QTableWidget::cellDoubleClicked, Grid, [Grid](int row, int) {
        RunGuarded(Grid, [Grid, row] {
            if (QTableWidgetItem *first = Grid->item(row, 0))
                OpenMemberWindow(first->data(Qt::UserRole).toInt());
        });
    });
}

// ------------------------------------------------------------------------- year end

TBalanceAdjustmentForm::TBalanceAdjustmentForm(QWidget *AOwner) : TForm(AOwner)
{
    // Only widgets are built here and no query runs; the divisions and employers arrive in
    // FormCreate. The order of the calls is the order from top to bottom, and the grid's stretch
    // of 1 gives it the spare height.
    SetCaption(QStringLiteral("Year End Balance Adjustment"));
    auto *outer = new QVBoxLayout(this);
    addSelectionControls(this, outer, YearSpinEdit, DivisionLookupCombo, EmployerLookupCombo);
    BalanceAdjustmentGrid = listGrid(this, "BalanceAdjustmentGrid", yearEndColumns);
    outer->addWidget(BalanceAdjustmentGrid, 1);
    OpenMemberOnDoubleClick(BalanceAdjustmentGrid);
    addHiddenControls(this, outer, Hidden);
    addAdjustmentButtons(this, outer, AdjustButton, ReportButton, RefreshButton, CloseButton);
    resize(980, 520);
}

void TBalanceAdjustmentForm::FormCreate()
{
    // Going back 364 days proposes the year that has just ended for nearly the whole year: 15
    // March 2025 gives 2024, and so does 30 December 2025. Only at the very end does the current
    // year appear, as 31 December 2025 gives 1 January 2025.
    YearSpinEdit->setValue(QDate::currentDate().addDays(-364).year());
    // "ALL" is added without item data, and Selection() recognises it by that and not by its text
    // or position.
    DivisionLookupCombo->addItem(QStringLiteral("ALL"));
    TLiteQuery q;
    q.SetDatabaseName(DatabaseName);
    q.SQL().Add(yearend_sql::SDivisions);
    q.Open();
    for (; !q.Eof(); q.Next())
        DivisionLookupCombo->addItem(q.Fields()[1]->AsString(),
                                     q.Fields()[0]->AsString().trimmed());
    q.Close();
    // Starts on the first real division when there is one, so that "ALL" has to be chosen on
    // purpose.
    if (DivisionLookupCombo->count() > 1)
        DivisionLookupCombo->setCurrentIndex(1);
    // The employers are loaded by hand and the signal is connected afterwards, so filling the
    // combo and setting its index above does not run the employer query as well.
    DivisionChanged();
    connect(DivisionLookupCombo, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded(this, [this] { DivisionChanged(); }); });
}

void TBalanceAdjustmentForm::DivisionChanged()
{
    // The optional is empty for "ALL", and the loop below then lets every employer through.
    // Otherwise an employer is kept when its third field, trimmed, equals the division code.
    const std::optional<QString> division = Selection().DivisionCode;
    EmployerLookupCombo->clear();
    // The blank first entry means no particular employer. It is selected again at the end, so an
    // employer of the previous division cannot stay chosen.
    EmployerLookupCombo->addItem(QString());
    TLiteQuery q;
    q.SetDatabaseName(DatabaseName);
    q.SQL().Add(yearend_sql::SEmployers);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (!division || q.Fields()[2]->AsString().trimmed() == *division)
            EmployerLookupCombo->addItem(q.Fields()[0]->AsString(),
                                         q.Fields()[1]->AsString().trimmed());
    q.Close();
    EmployerLookupCombo->setCurrentIndex(0);
}

yearend::TBalanceSelection TBalanceAdjustmentForm::Selection() const
{
    yearend::TBalanceSelection selection;
    // The year is carried as its last day, so 2024 becomes 2024-12-31.
    selection.Year = QDate(YearSpinEdit->value(), 12, 31);
    const QVariant division = DivisionLookupCombo->currentData();
    if (division.isValid())
        selection.DivisionCode = division.toString();
    const QVariant employer = EmployerLookupCombo->currentData();
    // The blank entry has no data and yields no employer; an employer whose code is empty is
    // treated the same way, so an empty code never reaches EmployerCode.
    if (employer.isValid() && !employer.toString().isEmpty())
        selection.EmployerCode = employer.toString();
    return selection;
}

void TBalanceAdjustmentForm::RefreshClick()
{
    // The statement's parameters are made from the controls as they stand now. Changing a control
    // does not reload the list by itself, and the grid stays empty until the first refresh or
    // adjustment.
    FillYearEndGrid(BalanceAdjustmentGrid, yearEndColumns, yearend_sql::SBalanceAdjustmentQuery,
                    yearend::BalanceAdjustmentParams(Selection()), DatabaseName);
}

void TBalanceAdjustmentForm::AdjustClick()
{
    // Taken once, before the question, so the write uses the same selection that the user is asked
    // to confirm.
    const yearend::TBalanceSelection selection = Selection();
    // Words the selection for the question, for example "Create balance adjustments for the year
    // 2024 for All Divisions: all employers?".
    QString text = selection.DivisionCode
                       ? DivisionLookupCombo->currentText() + QStringLiteral(" Division")
                       : QStringLiteral("All Divisions");
    text += selection.EmployerCode
                ? QStringLiteral(", Employer: ") + EmployerLookupCombo->currentText()
                : QStringLiteral(": all employers");
    if (MessageDlg(QStringLiteral("Create balance adjustments for the year ") +
                       QString::number(selection.Year.year()) + QStringLiteral(" for ") + text +
                       QLatin1Char('?'),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // The write is given the selection, not the rows in the grid. If it throws, the refresh and
    // the completion message are both skipped; otherwise the list is read again before the message
    // appears.
    yearend::CreateBalanceAdjustments(selection, DatabaseName);
    RefreshClick();
    ShowMessage(SBalanceAdjustmentsComplete);
}

void TBalanceAdjustmentForm::ReportClick()
{
    const std::shared_ptr<IReportPackReport> report =
        yearend::OpenYearEndReport(yearend_reports::SBalanceAdjustmentReport, ReportOutput);
    // The report receives the year-end date as ISO text, such as "2024-12-31".
    report->SetParameter(QStringLiteral("ppYear"), Selection().Year.toString(Qt::ISODate));
    yearend::ShowYearEndReport(*report, ReportOutput, QStringLiteral("Screen"));
}

// ------------------------------------------------------------------------- inactive

TInactiveBalanceAdjustmentForm::TInactiveBalanceAdjustmentForm(QWidget *AOwner) : TForm(AOwner)
{
    // Uses the same building blocks as the year-end window but fills none of the selection
    // controls: the combos stay empty and the year stays at the bottom of its range.
    SetCaption(QStringLiteral("Inactive Balance Adjustment"));
    auto *outer = new QVBoxLayout(this);
    // The selection takes no part in the inactive list.
    addSelectionControls(this, outer, YearSpinEdit, DivisionLookupCombo, EmployerLookupCombo)
        ->hide();
    // Hiding the panel already takes these out of view. Hiding each one as well means they would
    // stay hidden even if the panel were shown.
    for (QWidget *control :
         {static_cast<QWidget *>(YearSpinEdit), static_cast<QWidget *>(DivisionLookupCombo),
          static_cast<QWidget *>(EmployerLookupCombo)})
        control->hide();
    InactiveBalanceAdjustmentGrid =
        listGrid(this, "InactiveBalanceAdjustmentGrid", inactiveColumns);
    outer->addWidget(InactiveBalanceAdjustmentGrid, 1);
    OpenMemberOnDoubleClick(InactiveBalanceAdjustmentGrid);
    addHiddenControls(this, outer, Hidden);
    addAdjustmentButtons(this, outer, AdjustButton, ReportButton, RefreshButton, CloseButton);
    resize(1080, 520);
}

void TInactiveBalanceAdjustmentForm::RefreshClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard puts the cursor back on every way out, including an exception from the query.
    // Override cursors stack, so each set call needs exactly one restore.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    FillYearEndGrid(InactiveBalanceAdjustmentGrid, inactiveColumns,
                    yearend_sql::SInactiveBalanceAdjustmentQuery, {}, DatabaseName);
}

void TInactiveBalanceAdjustmentForm::AdjustClick()
{
    if (MessageDlg(QStringLiteral("Create balance adjustments for ") +
                       QString::number(InactiveBalanceAdjustmentGrid->rowCount()) +
                       QStringLiteral(" members?"),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    {
        // The inner block ends the wait cursor before the refresh, which sets its own, and before
        // the message box, where the user has to click.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        yearend::CreateInactiveBalanceAdjustments(LastChargeBatch, DatabaseName);
    }
    RefreshClick();
    ShowMessage(SInactiveComplete);
    const std::shared_ptr<IReportPackReport> report =
        yearend::OpenYearEndReport(yearend_reports::SInactiveChargesReport, ReportOutput);
    // LastChargeBatch holds the batch of the adjustment just made, so this part must stay after
    // the write; the report then covers that batch alone.
    report->SetParameter(QStringLiteral("Charge_batch_table_id"), QString::number(LastChargeBatch));
    yearend::ShowYearEndReport(*report, ReportOutput, QStringLiteral("Screen"));
}

void TInactiveBalanceAdjustmentForm::ReportClick()
{
    // No parameter is set, as this report does not depend on a batch or on the hidden selection.
    const std::shared_ptr<IReportPackReport> report =
        yearend::OpenYearEndReport(yearend_reports::SInactiveBalanceAdjustmentReport, ReportOutput);
    yearend::ShowYearEndReport(*report, ReportOutput, QStringLiteral("Screen"));
}
