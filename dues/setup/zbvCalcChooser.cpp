/*
 * Lets the user pick an existing calc of MyCalcForm, create a constant, range or case calc, or
 * choose none, and leaves the answer in ResultCalc. The constructor builds three radio choices and
 * a stack of three pages whose indexes equal the Action values. Prepare then fills the calc list
 * from the form and drops the "No Calculation" choice when AllowNilCalc is false, so MyCalcForm
 * and AllowNilCalc must be set before it runs, at the latest before the first show. Nothing is
 * created while the user moves between choices; accept reads them and does the work.
 */
#include "dues/setup/zbvCalcChooser.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

TCalcChooserDlg::TCalcChooserDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose Calculation"));
    setObjectName(QStringLiteral("CalcChooserDlg"));
    CalcDS = new TzbvCalcDataset(this);
    CalcDS->setObjectName(QStringLiteral("CalcDS"));
    // With cemAll and itNone the dataset serves purely as a list here: rows are not filtered by
    // calc kind, and inserting a row would create no calc.
    CalcDS->CalcEditMode = cemAll;
    CalcDS->InsertType = itNone;
    CalcDS->CalcObjectFieldName = QStringLiteral("CALC_NAME");

    m_actionGroup = new QGroupBox(QStringLiteral("Action"), this);
    m_actions = new QButtonGroup(this);
    auto *actionLayout = new QVBoxLayout(m_actionGroup);
    const QStringList actions = {QStringLiteral("New Calculation"),
                                 QStringLiteral("Reuse Existing Calculation"),
                                 QStringLiteral("No Calculation")};
    // The loop index becomes the button id, so the order of the texts must match the Action enum;
    // checkedId() is later compared with those values.
    for (int i = 0; i < actions.size(); ++i) {
        auto *button = new QRadioButton(actions[i], m_actionGroup);
        m_actions->addButton(button, i);
        actionLayout->addWidget(button);
    }
    m_actions->button(NewCalculation)->setChecked(true);

    m_pages = new QStackedWidget(this);
    auto *newPage = new QGroupBox(QStringLiteral("Type of Calculation"));
    auto *kindLayout = new QVBoxLayout(newPage);
    m_kinds = new QButtonGroup(this);
    const QStringList kinds = {QStringLiteral("Constant Rate"), QStringLiteral("Range Lookup"),
                               QStringLiteral("Case Lookup")};
    // These ids follow NewKind in the same way, and accept uses them as an index into its own
    // array of insert types.
    for (int i = 0; i < kinds.size(); ++i) {
        auto *button = new QRadioButton(kinds[i], newPage);
        m_kinds->addButton(button, i);
        kindLayout->addWidget(button);
    }
    m_kinds->button(ConstantRate)->setChecked(true);
    m_pages->addWidget(newPage);

    auto *existingPage = new QGroupBox(QStringLiteral("Existing Calculations"));
    auto *existingLayout = new QVBoxLayout(existingPage);
    CalcGrid = new QTableView(existingPage);
    CalcGrid->setObjectName(QStringLiteral("CalcGrid"));
    CalcGrid->setModel(CalcDS);
    CalcGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CalcGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CalcGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    existingLayout->addWidget(CalcGrid);
    m_pages->addWidget(existingPage);
    // An empty page for NoCalculation keeps the page indexes in step with the action ids.
    m_pages->addWidget(new QWidget);

    // idClicked fires for user clicks only, not for setChecked, which is why SetAction and Prepare
    // switch the page themselves.
    connect(m_actions, &QButtonGroup::idClicked, m_pages, &QStackedWidget::setCurrentIndex);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCalcChooserDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TCalcChooserDlg::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_actionGroup);
    top->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(520, 300);
}

void TCalcChooserDlg::showEvent(QShowEvent *event)
{
    // A caller may run Prepare before showing, for example to call SelectCalcRow on the filled
    // list; the flag keeps the first show from refilling it and moving the selection back to row
    // 0.
    if (!m_prepared)
        Prepare();
    QDialog::showEvent(event);
}

void TCalcChooserDlg::Prepare()
{
    m_prepared = true;
    if (MyCalcForm) {
        // The form has to be set before the rows, because the dataset filters them and works out
        // its extra columns through it.
        CalcDS->SetCalcForm(MyCalcForm);
        std::vector<QVariantList> rows;
        for (TzbvCustomCalc *calc : MyCalcForm->Calcs())
            rows.push_back({calc->Name(), QVariant(), QVariant()});
        std::sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
            return a[0].toString().compare(b[0].toString(), Qt::CaseInsensitive) < 0;
        });
        // The form supplies only the names, so the other two columns stay empty and are hidden
        // below.
        CalcDS->SetRows({QStringLiteral("CALC_NAME"), QStringLiteral("ITEM_NUMBER"),
                         QStringLiteral("CHARGE_CODE")},
                        rows);
        CalcDS->SetLabel(QStringLiteral("CALC_NAME"), QStringLiteral("Name"));
        CalcDS->SetLabel(QStringLiteral("CalcDescription"), QStringLiteral("Description"));
        // Column 0 (the name) stays visible. With three table columns CalcDescription is column 3,
        // so 1, 2 and everything from 4 on are hidden.
        for (int c = 1; c < CalcDS->columnCount(); ++c)
            CalcGrid->setColumnHidden(c, c != CalcDS->ColumnOf(QStringLiteral("CalcDescription")));
        if (CalcDS->rowCount() > 0)
            SelectCalcRow(0);
    }
    if (!AllowNilCalc) {
        // The check moves to another button before the checked one is removed; otherwise the group
        // would have no checked id to choose the page by.
        if (QAbstractButton *nil = m_actions->button(NoCalculation)) {
            if (nil->isChecked())
                m_actions->button(NewCalculation)->setChecked(true);
            m_actions->removeButton(nil);
            delete nil;
        }
    }
    m_pages->setCurrentIndex(m_actions->checkedId());
}

bool TCalcChooserDlg::HasAction(Action action) const
{
    return m_actions->button(action) != nullptr;
}

void TCalcChooserDlg::SetAction(Action action)
{
    if (QAbstractButton *button = m_actions->button(action)) {
        button->setChecked(true);
        m_pages->setCurrentIndex(action);
    }
}

void TCalcChooserDlg::SetNewKind(NewKind kind)
{
    m_kinds->button(kind)->setChecked(true);
}

void TCalcChooserDlg::SelectCalcRow(int row)
{
    CalcGrid->setCurrentIndex(CalcDS->index(row, 0));
    CalcGrid->selectRow(row);
}

void TCalcChooserDlg::accept()
{
    switch (m_actions->checkedId()) {
    case ReuseExistingCalculation: {
        // Without a current row, row is -1 and the result is none.
        const int row = CalcGrid->currentIndex().row();
        ResultCalc =
            MyCalcForm && row >= 0
                ? MyCalcForm->FindCalc(CalcDS->Value(row, QStringLiteral("CALC_NAME")).toString())
                : nullptr;
        break;
    }
    case NoCalculation:
        ResultCalc = nullptr;
        break;
    default: {
        // Must stay in NewKind order. The bound turns the group's "nothing checked" id of -1 into
        // 0, a constant calc.
        const TzbvInsertType kinds[] = {itConstant, itRange, itCase};
        ResultCalc = ::CreateNewCalc(MyCalcForm, kinds[qBound(0, m_kinds->checkedId(), 2)]);
        break;
    }
    }
    QDialog::accept();
}
